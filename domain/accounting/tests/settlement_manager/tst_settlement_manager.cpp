// The settlement manager: which employments a period concerns, all open
// periods and one period, the months without a period row, the hand-written
// month through the manager, a database without global settings, the error
// list offered in the viewer, and two settlements of one employment at once
// (also on Firebird).

#include "client/core/ApplicationSettingsTable.h"
#include "client/core/GlobalSettingsReader.h"
#include "database/DBPublicVariables.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ui/UctovaniStravyUI.h"
#include "domain/testing/CanteenFixture.h"
#include "domain/testing/GoldenMonth.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace refektatest;

using TPP = TMgr_UctovaniStravy_PracovniPomer;

namespace {

// The start lies more than a year before the tested March 2024, so the start date never decides a
// row of concerned(); the case itself creates the person and the employment.
const TEmployment kOther { QStringLiteral("9001019999"), QStringLiteral("201"), QDate(2023, 1, 1) };
// The last line of an error block, compared as a list element of its own.
const QString kDashes38 = QString(38, QLatin1Char('-'));

// Converts the date as it stands and does not move it to the first of the month. Callers that mean
// a period must pass its first day; concerned() also passes an end date through it.
TDateTime first(const QDate& d)
{
    return EncodeDateTime(d);
}

} // namespace

// What the two test classes below share: the fixture, its connection and the counting queries. It
// has no Q_OBJECT because it declares no slots of its own; each derived class decides how long the
// database lives and whether its cases run in a transaction.
class TManagerTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    // Comes from m_f and is not deleted here. It may be null after createOrSkip, and it is cleared
    // before the fixture is reset so that it never points into a destroyed one.
    TADOConnection* c = nullptr;

    // Returns the first column of the first row, or -1 when the statement fails or gives no row.
    // As the expected counts are 0 or more, a broken query fails the comparison instead of passing
    // as an empty table.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Counts the account rows of one employment and period. A settled period must give exactly 1,
    // also after several runs; the date of entry is not part of the condition.
    qint64 rows(const TEmployment& e, const QDate& period)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE rc = ? AND osobniCislo = ? AND "
                                    "obdobi = ?"),
            { e.RC, e.OsobniCislo, period });
    }
    // A negative result means that the day has no such menu item; concerned() relies on that to
    // decide whether it must create a menu.
    int item(const QDate& d, const QString& type, int offer) { return m_f->itemAt(d, type, offer); }
};

class TestSettlementManager : public TManagerTest {
    Q_OBJECT

private Q_SLOTS:
    // One SQLite database serves all cases of this class. When the connection is missing, QVERIFY
    // fails here and QtTest runs none of the cases, so they need no null check.
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }
    // Each case works in a transaction that is rolled back; every settlement
    // joins it through a savepoint.
    void init() { c->BeginTrans(); }
    // Runs after a failed case too. The seam must go first of all because its lambda refers to
    // local variables of the finished case. The loop rolls back until no transaction is open, so a
    // level left behind by a failure cannot carry rows into the next case.
    void cleanup()
    {
        TPP::SetSettlementSeam({});
        SetDialogService(nullptr);
        while (c->InTransaction())
            c->RollbackTrans();
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    // Each of the four tests makes an employment concerned on its own.
    void concerned_data()
    {
        // A null end means an employment that still lasts. The column "from" is a day for
        // memberships and orders but a day with time for movements and pick-ups; "to" matters to
        // memberships alone, where empty means open-ended. The period asked about is March 2024 in
        // each row.
        QTest::addColumn<QVariant>("end");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("expected");
        // Before March, so the employment is no longer current and only an activity within March
        // can make it concerned.
        const QVariant ended = QDate(2024, 2, 10);
        QTest::newRow("nothing") << ended << ""
                                 << ""
                                 << "" << false;
        QTest::newRow("category, current") << QVariant() << "membership"
                                           << "2024-01-01"
                                           << "" << true;
        // 2024 is a leap year, so 29 February is the day just before the period.
        QTest::newRow("category ends on the last day before") << QVariant() << "membership"
                                                              << "2024-01-01"
                                                              << "2024-02-29" << false;
        QTest::newRow("category ends on the first day") << QVariant() << "membership"
                                                        << "2024-01-01"
                                                        << "2024-03-01" << true;
        QTest::newRow("category from the next month") << QVariant() << "membership"
                                                      << "2024-04-01"
                                                      << "" << false;
        // Both borders of a membership are inclusive: one shared day with the period, here 31
        // March, is enough, just as 1 March was in the row where the category ends.
        QTest::newRow("category from the last day") << QVariant() << "membership"
                                                    << "2024-03-31"
                                                    << "" << true;
        // The category alone does not count once the employment has ended, although the membership
        // itself is still open.
        QTest::newRow("category, ended employment") << ended << "membership"
                                                    << "2024-01-01"
                                                    << "" << false;
        // An employment that ends on 1 March still counts as current in March, so the comparison
        // with the first day must include equality.
        QTest::newRow("category, ended on the first day") << QVariant(QDate(2024, 3, 1)) << "membership"
                                                          << "2024-01-01"
                                                          << "" << true;
        // With the next two rows this fixes the interval for times: 1 March 00:00 belongs to the
        // period, 1 April 00:00 does not. A comparison with 31 March at midnight would lose this
        // movement of the last evening.
        QTest::newRow("movement") << ended << "movement"
                                  << "2024-03-31 23:59"
                                  << "" << true;
        QTest::newRow("movement of the next month") << ended << "movement"
                                                    << "2024-04-01 00:00"
                                                    << "" << false;
        QTest::newRow("movement of the month before") << ended << "movement"
                                                      << "2024-02-29 23:59"
                                                      << "" << false;
        // The lower border is inclusive: midnight of 1 March is already March.
        QTest::newRow("pick-up") << ended << "pickup"
                                 << "2024-03-01 00:00"
                                 << "" << true;
        QTest::newRow("pick-up of the next month") << ended << "pickup"
                                                   << "2024-04-01 00:00"
                                                   << "" << false;
        QTest::newRow("order") << ended << "order"
                               << "2024-03-04"
                               << "" << true;
        // A cancelled order makes the employment concerned as well, so the month is settled even
        // if nothing else happened in it.
        QTest::newRow("cancelled order") << ended << "cancelled"
                                         << "2024-03-08"
                                         << "" << true;
        QTest::newRow("order of the next month") << ended << "order"
                                                 << "2024-04-01"
                                                 << "" << false;
    }
    void concerned()
    {
        QFETCH(QVariant, end);
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, expected);
        m_f->person(kOther.RC, QStringLiteral("Další"), QStringLiteral("Jan"));
        m_f->employment(kOther, end);
        // Both conversions run on the same text and just the one whose format fits gives a valid
        // value. The branch taken for the kind uses the fitting one; the row "nothing" leaves both
        // invalid and takes no branch.
        const QDateTime at = QDateTime::fromString(from, QStringLiteral("yyyy-MM-dd HH:mm"));
        const QDate day = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
        if (kind == QLatin1String("membership"))
            m_f->membership(kOther, 10, QStringLiteral("ZAL"), day,
                to.isEmpty() ? QVariant() : QVariant(QDate::fromString(to, QStringLiteral("yyyy-MM-dd"))));
        else if (kind == QLatin1String("movement"))
            m_f->movement(kOther, TP_VkladHotovosti, 10, QVariant(), at);
        else if (kind == QLatin1String("pickup"))
            m_f->pickUp(kOther, at);
        else if (kind == QLatin1String("order") || kind == QLatin1String("cancelled")) {
            // An order needs a menu item. Where the day has none, a published-style menu of J1 is
            // added first and the item is looked up again, so the row does not depend on which
            // days the fixture has filled.
            int id = item(day, QStringLiteral("OB"), 1);
            if (id < 0) {
                m_f->menu(QStringLiteral("J1"), day, true);
                id = m_f->item(QStringLiteral("J1"), day, QStringLiteral("OB"), 1);
            }
            // A cancelled order differs only in having a time of cancellation, here 1 March at
            // 8:00.
            m_f->order(kOther, id,
                kind == QLatin1String("cancelled") ? QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0))) : QVariant());
        }
        // LzeUctovatPP takes the end as a plain date value, in which 0 stands for an employment
        // without an end.
        const TDateTime endDate = end.isNull() ? TDateTime(0) : first(end.toDate());
        QCOMPARE(TMgr_UctovaniStravy::LzeUctovatPP(
                     c, first(QDate(2024, 3, 1)), kOther.RC, kOther.OsobniCislo, entryOf(kOther), endDate),
            expected);
    }

    // An employment that begins within a month belongs to that whole period: asked with 1 March it
    // is concerned although it starts on the 20th, asked with 1 February it is not. The settlement
    // of March must then give it one account row.
    void startsOnThe20th()
    {
        const TEmployment e { QStringLiteral("9202029999"), QStringLiteral("202"), QDate(2024, 3, 20) };
        m_f->person(e.RC, QStringLiteral("Nový"), QStringLiteral("Petr"));
        m_f->employment(e);
        m_f->membership(e, 10, QStringLiteral("ZAL"), QDate(2024, 3, 20));
        QVERIFY(TMgr_UctovaniStravy::LzeUctovatPP(c, first(QDate(2024, 3, 1)), e.RC, e.OsobniCislo, entryOf(e), 0));
        QVERIFY(!TMgr_UctovaniStravy::LzeUctovatPP(c, first(QDate(2024, 2, 1)), e.RC, e.OsobniCislo, entryOf(e), 0));
        QStringList errors;
        TMgr_UctovaniStravy::Create(c)->Vyuctovani_Obdobi(first(QDate(2024, 3, 1)), errors);
        QCOMPARE(rows(e, QDate(2024, 3, 1)), 1);
    }

    // The seed's kEnded ended on 15 February.
    void endedEmployment()
    {
        // The same manager settles March twice. The first run must leave the ended employment out;
        // after a pick-up on 12 March the second run must include it, so the choice of employments
        // is made anew in each run and not remembered.
        auto mgr = TMgr_UctovaniStravy::Create(c);
        QStringList errors;
        mgr->Vyuctovani_Obdobi(first(QDate(2024, 3, 1)), errors);
        QCOMPARE(rows(kEnded, QDate(2024, 3, 1)), 0);
        m_f->pickUp(kEnded, QDateTime(QDate(2024, 3, 12), QTime(11, 30)));
        mgr->Vyuctovani_Obdobi(first(QDate(2024, 3, 1)), errors);
        QCOMPARE(rows(kEnded, QDate(2024, 3, 1)), 1);
    }

    // A current employment gets its account row even for a month in which nothing happened. The
    // sums are part of the condition, so a count of 1 proves both that the row exists and that its
    // amounts are zero.
    void currentWithoutActivityGetsZeroRow()
    {
        QStringList errors;
        TMgr_UctovaniStravy::Create(c)->Vyuctovani_Obdobi(first(QDate(2024, 4, 1)), errors);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE rc = ? AND obdobi = ? AND "
                                      "castka_Celkem = 0 AND castka_Dotace = 0 AND castka_Uhradit = 0 AND "
                                      "pocet_Odebrano = 0 AND castka_SumaOperaciHotove = 0"),
                     { kPrepaid.RC, QDate(2024, 4, 1) }),
            1);
    }

    void noOpenPeriodAfterTheLastClosed()
    {
        // February open but before the closed March: never settled.
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 1 WHERE pocatekObdobi >= ?"),
            { c->bindValue(QDate(2024, 3, 1)) });
        QStringList errors;
        // Settling everything starts after the last closed period, not at the first open one. With
        // March and all later periods closed nothing remains, and the open February gives neither
        // a row nor an error.
        TMgr_UctovaniStravy::Create(c)->Vyuctovani_Vse(errors);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 0);
        QVERIFY(errors.isEmpty());
    }

    void allOpenPeriodsOldestFirst()
    {
        // January open before the closed February; March and April open.
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 0 WHERE pocatekObdobi = ?"),
            { c->bindValue(QDate(2024, 1, 1)) });
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 1 WHERE pocatekObdobi = ?"),
            { c->bindValue(QDate(2024, 2, 1)) });
        // kEnded is concerned only by January, kSecondOld (ended in 2023) by
        // none of them.
        m_f->pickUp(kEnded, QDateTime(QDate(2024, 1, 12), QTime(11, 30)));
        QStringList settled;
        // The seam reports points within the settlement of one employment. Recording at "locked"
        // writes down the month and the personal number each time an employment is taken, which
        // shows the order of the work and not just its result.
        TPP::SetSettlementSeam([&](TPP& s, const QString& point) {
            if (point == QLatin1String("locked"))
                settled << DateOf(s.pocatekObdobi).toString(QStringLiteral("MM")) + QLatin1Char(' ') + s.osobniCislo;
        });
        QStringList errors;
        TMgr_UctovaniStravy::Create(c)->Vyuctovani_Vse(errors);
        // The periods form the outer loop and the employments the inner one, so all of March comes
        // before April. The parentheses keep the commas inside the braces from being read as
        // further arguments of the macro.
        QCOMPARE(settled, (QStringList { "03 101", "03 102", "03 105", "04 101", "04 102", "04 105" }));
        // January stays without rows despite the pick-up of kEnded, because the closed February
        // lies after it.
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE obdobi < ?"), { QDate(2024, 3, 1) }),
            0);
    }

    void goldenMonth()
    {
        const TGoldenMonth g = LoadGoldenMonth(*m_f);
        // The first run is compared with the hand-written month: error blocks, movements and
        // account row of each employment. The second run over the same data is compared with the
        // movements the first one left, so it proves that settling again neither adds, drops nor
        // changes a movement.
        auto mgr = TMgr_UctovaniStravy::Create(c);
        QStringList errors;
        mgr->Vyuctovani_Obdobi(first(g.month), errors);
        QCOMPARE(errors, g.blocks);
        QMap<QString, QStringList> after;
        for (const auto& [label, e] : g.employments) {
            after[label] = MonthMovements(c, *e, g.month, g.orders, g.pickUps);
            QCOMPARE(after[label], g.movements.value(label));
            QCOMPARE(AccountRow(c, *e, g.month), g.rows.value(label));
        }
        // Emptied so that the second comparison shows the blocks being reported again and not
        // those left over from the first run.
        errors.clear();
        mgr->Vyuctovani_Obdobi(first(g.month), errors);
        QCOMPARE(errors, g.blocks);
        for (const auto& [label, e] : g.employments) {
            QCOMPARE(MonthMovements(c, *e, g.month, g.orders, g.pickUps), after[label]);
            QCOMPARE(AccountRow(c, *e, g.month), g.rows.value(label));
        }
    }

    // March without its period row: the orders of two employments in it.
    void monthWithoutPeriod()
    {
        // Only the period row goes; the menus of March stay, so orders can still be placed in a
        // month that no period covers.
        c->Execute(QStringLiteral("DELETE FROM Obdobi WHERE pocatekObdobi = ?"), { c->bindValue(QDate(2024, 3, 1)) });
        const QDate d(2024, 3, 5);
        m_f->order(kPrepaid, item(d, QStringLiteral("OB"), 1));
        m_f->order(kPrepaid, item(d, QStringLiteral("VE"), 1));
        m_f->order(kBilled, item(d, QStringLiteral("OB"), 1));
        // This order is cancelled and must not raise the number of employments in the message.
        m_f->order(kSecondOld, item(d, QStringLiteral("PO"), 1), QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        QStringList errors;
        TMgr_UctovaniStravy::Create(c)->Vyuctovani_Vse(errors);
        // The two orders of kPrepaid count once and the one of kBilled once, which makes 2; the
        // cancelled order of kSecondOld adds nothing. The block begins with an empty line and ends
        // with the dashes.
        QCOMPARE(errors,
            (QStringList { QString(),
                "Pro měsíc od 01.03.2024 neexistuje účetní období, objednávky, odběry a pohyby na účtu v něm nebyly "
                "vyúčtovány.",
                "Počet dotčených pracovních poměrů: 2.", kDashes38 }));
        // The gap in March does not stop the run: the open April is settled as usual.
        QCOMPARE(rows(kPrepaid, QDate(2024, 4, 1)), 1);
    }

    void withoutGlobalSettings()
    {
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), GlobalApplicationSettingsVariable);
        m_f->order(kPrepaid, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        // The expected message is taken from the reader itself, so the test need not repeat its
        // wording. The check against "none" makes sure that the reader really failed; otherwise
        // the comparisons below would pass with no error anywhere.
        const QString readerError = failureOf([&] { TGlobalSettingsReader reader(c, QStringLiteral("REFEKTA")); });
        QVERIFY(readerError != QLatin1String("none"));
        QStringList errors;
        QCOMPARE(failureOf([&] { TMgr_UctovaniStravy::Create(c)->Vyuctovani_Vse(errors); }), readerError);
        QCOMPARE(failureOf([&] {
            TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), errors);
        }),
            readerError);
        // The failure comes before the first write: despite the waiting order there is neither an
        // account row nor a movement.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 0);
    }

    void oneEmploymentOfOneDay()
    {
        m_f->order(kPrepaid, item(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        QStringList errors;
        // Any moment within the month selects its period: 17 March at 15:00 settles the period of
        // 1 March and no other, hence a single row.
        TMgr_UctovaniStravy::Vyuctuj_PracovniPomer_Den(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid),
            EncodeDateTime(QDate(2024, 3, 17), QTime(15, 0)), errors);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 1);
        QCOMPARE(rows(kPrepaid, QDate(2024, 3, 1)), 1);
        // Without a day the same employment is settled in all its open periods. The row of March
        // is not doubled, so the count goes from 1 to 3.
        TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), errors);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 3); // February to April
        QVERIFY(errors.isEmpty());
    }

    void pricesShownWithoutProperties()
    {
        // Both flags start with the opposite of what is expected, so the test passes only if the
        // method writes both of them when there are no properties.
        bool full = false, subsidised = true;
        TMgr_UctovaniStravy::ZobrazitCeny(nullptr, QStringLiteral("OB"), full, subsidised);
        QVERIFY(full);
        QVERIFY(!subsidised);
    }

    // kSecondOld has no price category: its goods in March give a block.
    void errorListOffered_data()
    {
        QTest::addColumn<bool>("withErrors");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("viewers");
        // The answer in this row is never used, as no question is asked without errors.
        QTest::newRow("no errors") << false << int(mrOk) << QStringList {};
        QTest::newRow("errors, Cancel") << true << int(mrCancel) << QStringList {};
        QTest::newRow("errors, OK") << true << int(mrOk) << QStringList { "Chyby" };
    }
    void errorListOffered()
    {
        QFETCH(bool, withErrors);
        QFETCH(int, answer);
        QFETCH(QStringList, viewers);
        if (withErrors) {
            // The pick-up is rewritten to one piece of goods Z1 for 10 without an order. It is the
            // only activity that can fail here; without it the settlement of kSecondOld reports
            // nothing.
            const int id = m_f->pickUp(kSecondOld, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
            c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = 1, Cena = 10, "
                                      "KodZbozi = 'Z1' WHERE ID = ?"),
                { id });
        }
        auto service = std::make_shared<TScriptedDialogService>();
        // The scripted service answers the question with the row's button. If the viewer opens,
        // its text is read inside the callback, while the dialog still exists, and the viewer is
        // closed with Cancel.
        service->answerMessage(TModalResult(answer));
        QStringList viewerText;
        service->answerDialog([&](QDialog* d) {
            for (QPlainTextEdit* e : d->findChildren<QPlainTextEdit*>())
                viewerText << e->toPlainText();
            return int(mrCancel);
        });
        SetDialogService(service);
        VyuctujPracovniPomerSeSeznamemChyb(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld));
        // The viewer may appear only after OK, while the question itself appears whenever there
        // are errors; the two lists are therefore checked separately.
        QCOMPARE(service->dialogs, viewers);
        QCOMPARE(service->messages.size(), withErrors ? 1 : 0);
        if (withErrors) {
            const TMessageRequest& m = service->messages.first();
            QCOMPARE(m.type, TMsgDlgType::mtWarning);
            QCOMPARE(m.buttons, TMsgDlgButtons(mbOK | mbCancel));
            QCOMPARE(m.defaultResult, mrOk);
            QCOMPARE(m.text, QStringLiteral("Při vyúčtování se vyskytly chyby!\nPřejete si zobrazit seznam chyb?"));
        }
        if (!viewers.isEmpty())
            QVERIFY2(viewerText.join(QLatin1Char('\n'))
                         .contains(QStringLiteral("Pracovní poměr nemá přiřazenou cenovou kategorii.")),
                qPrintable(viewerText.join(QLatin1Char('\n'))));
        // The account row is written whatever the answer was, and also when the settlement
        // reported errors: the question comes on top of a finished settlement.
        QCOMPARE(rows(kSecondOld, QDate(2024, 3, 1)), 1);
    }
};

// Two managers work on two connections here, so the data cannot sit in an open transaction of one
// of them as in the class above. Each case gets a new database instead, and the engine is a
// parameter so that the same case runs on SQLite and Firebird.
class TestSettlementManagerTogether : public TManagerTest {
    Q_OBJECT
public:
    explicit TestSettlementManagerTogether(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;

private Q_SLOTS:
    // Does not insist on a connection: where the engine cannot be used, c stays null and the case
    // returns at once.
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(m_engine);
        c = m_f->createOrSkip(__FILE__, __LINE__);
    }
    void cleanup()
    {
        TPP::SetSettlementSeam({});
        c = nullptr;
        m_f.reset();
    }
    // The second manager starts while the first holds the employment; it
    // waits (or starts again on Firebird) and finds the orders charged.
    void eachOrderChargedOnce()
    {
        if (!c)
            return;
        const QDate d(2024, 3, 6);
        const int o1 = m_f->order(kPrepaid, item(d, QStringLiteral("OB"), 1));
        const int o2 = m_f->order(kPrepaid, item(d, QStringLiteral("VE"), 1));
        // A second connection to the same database. Each manager keeps to its own, which is also
        // how the seam tells them apart.
        const auto second = m_f->database().openAnother();
        auto mgr1 = TMgr_UctovaniStravy::Create(c);
        auto mgr2 = TMgr_UctovaniStravy::Create(second.get());
        std::mutex mutex;
        std::condition_variable changed;
        // This flag and secondPoints are written on the second thread, so they are touched under
        // the mutex as long as that thread runs.
        bool secondReported = false;
        QStringList secondPoints;
        std::thread other;
        // Called from both threads. The first manager stops here inside its own settlement until
        // the second one has met it, which makes the collision certain instead of a matter of
        // timing.
        TPP::SetSettlementSeam([&](TPP& s, const QString& point) {
            if (s.connection == c) {
                // Only the first "locked" starts the thread. Assigning to a std::thread that is
                // still joinable would end the program, so later points of the first manager pass
                // straight through.
                if (point != QLatin1String("locked") || other.joinable())
                    return;
                other = std::thread([&] {
                    QStringList errors;
                    mgr2->Vyuctovani_PracovniPomer_Obdobi(
                        kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), first(QDate(2024, 3, 1)), errors);
                });
                std::unique_lock lock(mutex);
                // The predicate covers the case in which the second manager reported before this
                // wait began; a bare wait would miss that notification.
                changed.wait(lock, [&] { return secondReported; });
                return;
            }
            std::lock_guard lock(mutex);
            secondPoints << point;
            // Either point proves that the second manager ran into the held employment: "waiting"
            // while it waits for it, "retry" when it starts again. From then on the first may
            // finish.
            if (point == QLatin1String("waiting") || point == QLatin1String("retry")) {
                secondReported = true;
                changed.notify_all();
            }
        });
        QStringList errors;
        mgr1->Vyuctovani_PracovniPomer_Obdobi(
            kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), first(QDate(2024, 3, 1)), errors);
        // Must come before secondPoints is read without the lock and before the locals used by the
        // thread go out of scope.
        other.join();
        // The second manager must get hold of the employment in the end and not just give up after
        // the collision.
        QVERIFY(secondPoints.contains(QStringLiteral("locked")));
        if (m_engine == Engine::Firebird)
            QVERIFY2(secondPoints.contains(QStringLiteral("retry")), qPrintable(secondPoints.join(QLatin1Char(' '))));
        // Each order has exactly one charge: 0 would mean that both managers skipped it, 2 that
        // the second charged it again from what it had read before the first finished.
        for (int order : { o1, o2 })
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE TypPohybu = 1 AND IDObjednavky = ?"),
                         { order }),
                1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi")), 1);
    }
};

int main(int argc, char** argv)
{
    // A full QApplication is needed because the error list opens a widget dialog.
    QApplication app(argc, argv);
    TestSettlementManager manager;
    TestSettlementManagerTogether onSQLite(Engine::SQLite);
    TestSettlementManagerTogether onFirebird(Engine::Firebird);
    // The operator | evaluates all three runs, whereas || would leave out the rest after the first
    // failure. The exit code is non-zero as soon as one of them fails.
    return QTest::qExec(&manager, argc, argv) | QTest::qExec(&onSQLite, argc, argv)
        | QTest::qExec(&onFirebird, argc, argv);
}

#include "tst_settlement_manager.moc"
