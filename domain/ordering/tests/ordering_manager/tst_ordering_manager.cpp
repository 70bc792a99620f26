// The ordering manager on the canteen fixture: the ordering and exchange
// rules, the questions of a press, and the writing and cancelling of orders;
// the cancel that meets a dispense also on Firebird.

#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <deque>

using namespace refektatest;

namespace {

// The time parts default to zero, so at(2024, 3, 1) is midnight at the start of 1 March, the form
// in which the cases compare whole dates and months.
TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// The touch dialogs, scripted: each question takes the next answer.
class TScriptedMgr : public TMgr_Objednavani {
public:
    using TMgr_Objednavani::TMgr_Objednavani;
    // Taken from the front, one per dialog. For ShowMessage the same number is the button pressed:
    // 1, 2 or 3 in the order of the captions, 0 for none of them.
    std::deque<int> answers; // Question: non-zero is yes
    // The expected strings in answers_data() and deadlinePassingBeforeThePress() repeat this
    // format character for character, so a change of the separators or of yes/no has to be made
    // there too.
    QStringList asked; // "Q|text|default" or "M|text|c1|c2|c3"

    // The preselected answer is recorded with the text, so a case also fails when the right
    // question comes up with the wrong default.
    bool Question(const QString& Text, bool AnoActive) override
    {
        asked << QStringLiteral("Q|%1|%2").arg(Text, AnoActive ? QStringLiteral("yes") : QStringLiteral("no"));
        return next() != 0;
    }
    // The answer goes back unchanged as the button number, while the three captions are logged in
    // order, so swapped buttons show up as a different string.
    int ShowMessage(const QString& Text, const QString& caption1, const QString& caption2,
        const QString& caption3) override
    {
        asked << QStringLiteral("M|%1|%2|%3|%4").arg(Text, caption1, caption2, caption3);
        return next();
    }

private:
    // An empty queue answers 0, that is "no" or no button at all. A question that a case did not
    // expect is therefore declined, and is still found in asked.
    int next()
    {
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

const QString kClosedWhat = QStringLiteral("Objednávky tohoto jídla jsou již uzavřeny. Co si přejete provést?");

} // namespace

// Holds the state and helpers that both test classes use. It has no Q_OBJECT and no slots, so
// QtTest runs cases only through the two derived classes.
class TOrderingTest : public QObject {
protected:
    // Owns the canteen database. The raw pointer c below comes from it, which is why the cleanups
    // set c to null before they reset the fixture.
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    // The server clock reads this member at each call, so a case can move the time under a manager
    // that already exists just by assigning here.
    TDateTime m_server = 0;
    // The client clock, kept apart from the server one: addingOrders() finds the server time on
    // new orders, cancellingOrders() the client time on cancelled ones.
    TDateTime m_client = 0;
    // The transaction depth that a change of orders must leave behind. The SQLite class sets it
    // after opening its outer transaction; the Firebird class opens none and leaves it at 0.
    int m_level = 0;

    // Returns the first column of the first row, or -1 when the query fails or finds no row, so a
    // broken statement cannot pass for a count of zero. Values go through the connection's
    // bindValue before they are bound, in the order of the question marks.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    int itemOf(const QDate& d, const char* type, int offer)
    {
        return m_f->itemAt(d, QString::fromLatin1(type), offer);
    }
    // A rank that is NULL reads as 0 and an order that does not exist as -1, so neither can be
    // taken for a real rank, which starts at 1.
    int rankOf(int order)
    {
        return int(count(QStringLiteral("SELECT PoradiVydani FROM ObjednaneJidlo WHERE ID = ?"), { order }));
    }
    // False also for an order that does not exist, because the count is then 0; a negated check
    // says nothing about whether the row is there.
    bool cancelled(int order)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND DatumCasZruseni IS NOT NULL"),
                   { order })
            == 1;
    }
    // Matches the start of the comment only, as the rest holds details of the order. The text is a
    // LIKE pattern, so a percent sign or underscore in it would act as a wildcard. The description
    // 'Objednávání' is the one that manager() passes to the constructor.
    qint64 logRows(const QString& event, const QString& commentStart)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GEventType = ? AND GTableName = "
                                    "'ObjednaneJidlo' AND GSrcDescription = 'Objednávání' AND GComment LIKE ?"),
            { event, commentStart + QLatin1Char('%') });
    }
    // A null QVariant stores NULL and leaves that side of the ordering window without a limit.
    // Call it before manager(), which loads the item.
    void deadline(int item, const QVariant& from, const QVariant& to)
    {
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Od = ?, prijemObjednavek_Do = ? "
                                  "WHERE ID = ?"),
            { from, to, item });
    }
    // Inserts a new row for February 2024, the month before the meals of the cases; it does not
    // update an existing one. Cases in which credit is not the subject put 500 here so that a low
    // balance cannot decide their result.
    void balance(const TEmployment& e, double value)
    {
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                { "obdobi", QDate(2024, 2, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", value } });
    }
    // A manager of the person at J1 on the day, refreshed.
    std::unique_ptr<TScriptedMgr> manager(const TEmployment& e, const QDate& d, bool orderAfter = true,
        bool cancelAfter = true)
    {
        // The two flags are the separate rights to order and to cancel after the deadline; both
        // are granted unless a case says otherwise.
        auto m = std::make_unique<TScriptedMgr>(c, orderAfter, cancelAfter, QStringLiteral("Objednávání"),
            QStringLiteral("REFEKTA"), QStringLiteral("novak"));
        m->setRefekta(QStringLiteral("J1"));
        m->setAktualniDen(EncodeDateTime(d));
        // A person is chosen by three values together, the RC, the personal number and the day of
        // entry, because one person can have more than one employment.
        m->VyberOsobu(e.RC, e.OsobniCislo, entryOf(e));
        m->NactiTypyJidel();
        // Rows that a case writes before this call are seen by the refresh; whatever it changes
        // later needs another refresh or Load_PoctyJidelnicku(). With false instead of true only
        // the shown types are loaded, as counts() checks.
        m->RefreshData(true);
        return m;
    }
    // Both clocks start at 9:00 on 5 March 2024, the day before the meals that the cases order.
    // The lambdas capture this, so resetClocks() must run before the test object goes away.
    void setClocks()
    {
        m_server = at(2024, 3, 5, 9, 0);
        m_client = at(2024, 3, 5, 9, 0);
        TMgr_Objednavani::SetServerClock([this](TADOConnection&) { return m_server; });
        SetClockForTests([this] { return m_client; });
    }
    void resetClocks()
    {
        TMgr_Objednavani::SetServerClock({});
        SetClockForTests({});
    }
    // A dispense injected between the read and the cancel of the first
    // order to go; by another connection when one is given.
    void dispenseBetweenReadAndCancel(TADOConnection* other);
};

// All cases share one SQLite canteen, created once, so what keeps them apart is the rollback after
// each case and not a fresh database.
class TestOrderingManager : public TOrderingTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }
    // Each case works in a transaction of its own that is rolled back; the
    // changes join it through savepoints.
    void init()
    {
        setClocks();
        c->BeginTrans();
        // Read after BeginTrans, so it includes the outer transaction. A case that finds this
        // level again knows that the change closed the savepoints it opened.
        m_level = c->TransactionLevel();
    }
    void cleanup()
    {
        resetClocks();
        // A failed check leaves its case at once, possibly with further levels still open, so one
        // rollback might not be enough. Unwinding to the bottom gives the next case the untouched
        // canteen.
        while (c->InTransaction())
            c->RollbackTrans();
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    void person()
    {
        if (!c)
            return;
        auto m = manager(kPrepaid, QDate(2024, 3, 6));
        QCOMPARE(m->Jmeno(), QStringLiteral("Adam Adámek"));
        QCOMPARE(m->PocetPolozek(), 4);
        // Both clocks show 9:00 here, so this does not tell them apart; the cases that write
        // orders move one of them for that.
        QCOMPARE(m->AktDatumCas(), m_server);
        // The category's properties are kept by month: for 6 March the period is the first of
        // March at midnight.
        QCOMPARE(m->Obdobi_NacteniAtributu(), at(2024, 3, 1));
        QVERIFY(m->JeZalohoveUctovani());
        // A second choice on the same manager, without a refresh after it, shows what VyberOsobu
        // alone resets: the loaded period goes back to 0.
        m->VyberOsobu(kEnded.RC, kEnded.OsobniCislo, entryOf(kEnded));
        QCOMPARE(m->fDatumUkonceni, at(2024, 2, 15));
        // Another person's category is loaded even in the same month.
        QCOMPARE(m->Obdobi_NacteniAtributu(), 0.0);
    }

    void texts()
    {
        if (!c)
            return;
        // Built by hand, because manager() ends with a refresh and the last check here needs that
        // refresh to fail under its own eyes.
        auto m = std::make_unique<TScriptedMgr>(c, false, false, QStringLiteral("Objednávání"),
            QStringLiteral("REFEKTA"), QStringLiteral("novak"));
        QCOMPARE(failureOf([&] { m->VyberOsobu(QStringLiteral("0000000000"), QStringLiteral("1"), at(2020, 1, 1)); }),
            QStringLiteral("Chyba! Zadaný pracovní poměr nebyl nalezen!"));
        // The failed choice leaves the manager without a person and not with one half filled in.
        QCOMPARE(m->RC(), QString());
        m->NactiTypyJidel();
        QCOMPARE(failureOf([&] { m->ZobrazTypJidla(QStringLiteral("XX"), true); }),
            QStringLiteral("Chyba v metodě ZobrazTypJidla! Záznam se zadaným kódem neexistuje!"));
        // Asking about an unknown type just answers false, while setting its flag, as above, is an
        // error.
        QVERIFY(!m->ZobrazitTypJidla(QStringLiteral("XX")));
        // No category, so no properties: the refresh stops.
        m->setRefekta(QStringLiteral("J1"));
        m->setAktualniDen(at(2024, 3, 6));
        m->VyberOsobu(kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld));
        // The message begins with the person's name, so the choice itself worked and only the
        // category's properties are missing.
        QCOMPARE(failureOf([&] { m->RefreshData(true); }),
            QStringLiteral("Dana Dvořáková: Chyba - nejsou načteny vlastnosti cenové kategorie!"));
    }

    // The meal is on 6 March and the deadline at 14:00 on the day before. The rows sit one step on
    // either side of each limit: the deadline itself still counts as open, one second later it
    // does not.
    void orderingWindow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("state");
        const QDateTime deadline(QDate(2024, 3, 5), QTime(14, 0));
        QTest::newRow("deadline equal to now") << deadline << QVariant() << QVariant(deadline) << false
                                               << int(OBJEDNAVANI_POVOLENO);
        // The right turns a passed deadline into OBJEDNAVANI_POUZAVERCE, a state of its own, so
        // that the press can ask for a confirmation.
        QTest::newRow("a second later, with the right") << deadline.addSecs(1) << QVariant() << QVariant(deadline)
                                                        << true << int(OBJEDNAVANI_POUZAVERCE);
        QTest::newRow("a second later, without it") << deadline.addSecs(1) << QVariant() << QVariant(deadline) << false
                                                    << int(OBJEDNAVANI_NELZE);
        // The right covers only what comes after the deadline; it does not open an item whose
        // ordering has not begun.
        QTest::newRow("opening in the future") << deadline << QVariant(deadline.addSecs(60)) << QVariant() << true
                                               << int(OBJEDNAVANI_NELZE);
        QTest::newRow("opened") << deadline << QVariant(deadline.addSecs(-60)) << QVariant() << false
                                << int(OBJEDNAVANI_POVOLENO);
        // With no deadline the item stays open to the last second of its own day, 23:59:59 on the
        // 6th; one second later, in the next row, even the right does not help.
        QTest::newRow("the day itself, no deadline") << QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)) << QVariant()
                                                     << QVariant() << false << int(OBJEDNAVANI_POVOLENO);
        QTest::newRow("the next server day") << QDateTime(QDate(2024, 3, 7), QTime(0, 0)) << QVariant() << QVariant()
                                             << true << int(OBJEDNAVANI_NELZE);
    }
    void orderingWindow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(bool, right);
        QFETCH(int, state);
        const int item = itemOf(QDate(2024, 3, 6), "OB", 1);
        deadline(item, from, to);
        // A prepaid diner can be refused for lack of credit, as credit() shows; 500 keeps that
        // rule out of a case about time.
        balance(kPrepaid, 500);
        // Set before the manager is built, so the refresh inside manager() already works with the
        // time of the row.
        m_server = DateTimeFromQDateTime(now);
        auto m = manager(kPrepaid, QDate(2024, 3, 6), right, right);
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(item);
        QVERIFY(info);
        // The state of the window, the answer for ordering and the value kept in the item have to
        // agree, so a screen that reads the field sees what the press would decide.
        QCOMPARE(int(m->PolozkaJidelnicku_StavObjednavani(info)), state);
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Objednat(info)), state);
        QCOMPARE(int(info->lzeObjednat), state);
    }

    // The rule is balance minus price at least the minimum: 100 - 80 leaves 20 and passes, 100 -
    // 80.01 leaves 19.99 and fails.
    void credit_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("100 - 80 at 20") << 100.0 << 20.0 << 80.0 << true;
        QTest::newRow("100 - 80.01 at 20") << 100.0 << 20.0 << 80.01 << false;
        // In binary doubles 45.30 - 25.10 comes out just below 20.20, so a plain comparison would
        // refuse this order. The row keeps the test of money exact to the heller and not to the
        // last bit.
        QTest::newRow("45.30 - 25.10 at 20.20") << 45.30 << 20.20 << 25.10 << true;
    }
    void credit()
    {
        QFETCH(double, balance);
        QFETCH(double, minimum);
        QFETCH(double, price);
        QFETCH(bool, allowed);
        // There is no WHERE, so the minimum applies to the category of the billed diner too, which
        // the last check relies on. It must precede manager(), as the properties are read by its
        // refresh.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET MinimalniZustatek = ?"), { minimum });
        // The fetched variable balance hides the helper of the same name, hence the explicit this.
        this->balance(kPrepaid, balance);
        auto m = manager(kPrepaid, QDate(2024, 3, 6));
        QCOMPARE(m->Saldo_AktStav(), balance);
        QCOMPARE(m->MinimalniZustatek(), minimum);
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(itemOf(QDate(2024, 3, 6), "OB", 1));
        // The price is replaced in the loaded item only, so the check works with the number of the
        // row whatever the price rules gave.
        info->cenaJidlaDotovana = price;
        QCOMPARE(m->PolozkaJidelnicku_OsobaMuzeObjednat(info), allowed);
        // Billed afterwards: no balance, no test.
        auto billed = manager(kBilled, QDate(2024, 3, 6));
        // With a balance of 0 and a minimum of about 20 the credit rule would refuse any order, so
        // the permission below shows that it is not applied to this diner.
        QCOMPARE(billed->Saldo_AktStav(), 0.0);
        QVERIFY(billed->PolozkaJidelnicku_OsobaMuzeObjednat(billed->VratPolozkuJidelnicku(info->ID)));
    }

    void workingRelation()
    {
        // The relation ends on 5 March: no meal of the 6th, and no press either.
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET DatumUkonceni = ? WHERE RC = ?"),
            { QDate(2024, 3, 5), kBilled.RC });
        // The billed diner has no credit test, so the ended relation is what is left to refuse the
        // meal: the 6th lies after the last day, the 5th.
        auto m = manager(kBilled, QDate(2024, 3, 6));
        TInfoJidelnicku* info = m->Polozka(0);
        QVERIFY(!m->PolozkaJidelnicku_OsobaMuzeObjednat(info));
        // Starts as true so that OverObjednani has to clear it; a method that returned without
        // touching its outputs would fail here.
        bool ok = true, burza = false;
        m->OverObjednani(info, ok, burza);
        QVERIFY(!ok && !burza);
        QVERIFY(m->asked.isEmpty());
    }

    // Each limit is tried one order below and exactly at its value. It counts as reached when the
    // existing orders equal it, since the next one would exceed it.
    void limits_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reached");
        // The item allows 2 per person, the category 3 a day and 2 of OB.
        QTest::newRow("item, limit - 1") << "item" << 1 << false;
        QTest::newRow("item, at the limit") << "item" << 2 << true;
        QTest::newRow("day, limit - 1") << "day" << 2 << false;
        QTest::newRow("day, at the limit") << "day" << 3 << true;
        QTest::newRow("type, limit - 1") << "type" << 1 << false;
        QTest::newRow("type, at the limit") << "type" << 2 << true;
    }
    void limits()
    {
        QFETCH(QString, limit);
        // Hides the count() helper within this method; here it is the number of orders to place.
        QFETCH(int, count);
        QFETCH(bool, reached);
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        // Each case leaves only its own limit on.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET omezit_MaxPocetObjOsoby = ?, maxPocetObjOsoby = 2 "
                                  "WHERE ID = ?"),
            { limit == QLatin1String("item") ? 1 : 0, ob1 });
        // The day limit is filled with OB, PO and VE, one each, so that only the total over all
        // types can reach 3.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET Omezit_PocetObjDenCelkem = ?"),
            { limit == QLatin1String("day") ? 1 : 0 });
        // The type limit is filled from two different OB items. Each has a single order, so
        // reaching 2 shows that the sum runs over the type and not over the item.
        c->Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET Omezit_PocetObjDen = ?"),
            { limit == QLatin1String("type") ? 1 : 0 });
        QList<int> items;
        if (limit == QLatin1String("item"))
            items = { ob1, ob1 };
        else if (limit == QLatin1String("day"))
            items = { ob1, itemOf(d, "PO", 1), itemOf(d, "VE", 1) };
        else
            items = { ob1, itemOf(d, "OB", 2) };
        // The count of a row must not exceed the length of the list chosen above; the largest, 3
        // for the day, uses its list up.
        for (int n = 0; n < count; ++n)
            m_f->order(kPrepaid, items[n]);
        // A cancelled order does not count.
        m_f->order(kPrepaid, ob1, QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        balance(kPrepaid, 500);
        auto m = manager(kPrepaid, d);
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(ob1);
        QCOMPARE(m->LimitPoctuObjednavekOsobyDosazen(info), reached);
        // Reaching a limit is enough to refuse the person, and with 500 on the account and one
        // limit switched on nothing else does so.
        QCOMPARE(m->PolozkaJidelnicku_OsobaMuzeObjednat(info), !reached);
    }

    void counts()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1), ob2 = itemOf(d, "OB", 2), po = itemOf(d, "PO", 1);
        m_f->order(kPrepaid, ob1);
        // The third argument is the time of cancelling, left empty here, and the fourth the time
        // of dispensing.
        m_f->order(kPrepaid, ob1, {}, QDateTime(QDate(2024, 3, 6), QTime(11, 0)));
        m_f->order(kPrepaid, ob2, QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        m_f->order(kPrepaid, po);
        m_f->order(kBilled, ob1);
        const int offered = m_f->order(kBilled, ob1);
        // Puts the other diner's second order on the exchange, so that the total there and the
        // diner's own share can differ: 1 and 0.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = 3 WHERE "
                                  "ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(8, 0)), offered });
        auto m = manager(kPrepaid, d);
        m->setBurzaPovolena(true);
        // The exchange was switched on after manager() had refreshed, so the counts are loaded
        // again with it on.
        m->Load_PoctyJidelnicku();
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(ob1);
        // Two orders of OB 1, the dispensed one included; the two of the other diner do not count.
        QCOMPARE(info->pocetObjednavek_Osoba, 2);
        QCOMPARE(info->pocetVydanych_Osoba, 1);
        QCOMPARE(info->poradiVydani, QStringLiteral("1, 2"));
        // The day's total is the two of OB 1 and one PO. The cancelled order of OB 2 is left out
        // here, in the total of the type below, and in the count of OB 2 itself.
        QCOMPARE(info->pocetObjednavek_Osoba_Celkem, 3);
        QCOMPARE(info->pocetObjednavek_Osoba_CelkemZaTypJidla, 2);
        QCOMPARE(info->pocetVBurze_Celkem, 1);
        QCOMPARE(info->pocetVBurze_Osoba, 0);
        QCOMPARE(m->VratPolozkuJidelnicku(ob2)->pocetObjednavek_Osoba, 0);
        // Prices by the rules: OB subsidised by 25, shown both.
        QCOMPARE(info->cenaJidlaDotovana, 35.0);
        QCOMPARE(info->dotaceJidla, 25.0);
        QVERIFY(info->zobrazitPlnouCenu && info->zobrazitDotovanouCenu);
        // The shown flags of the types go to their items.
        m->ZobrazTypJidla(QStringLiteral("OB"), false);
        m->ZobrazTypJidla(QStringLiteral("PO"), true);
        m->ZobrazTypJidla(QStringLiteral("VE"), false);
        QVERIFY(m->ZobrazitTypJidla(QStringLiteral("PO")) && !m->ZobrazitTypJidla(QStringLiteral("OB")));
        // Setting the flag of a type does not yet touch the items; this call carries it over to
        // them, and only the PO item stays shown.
        m->NastavZobrazenePolozky();
        QCOMPARE(m->PocetZobrazenychPolozek(), 1);
        QVERIFY(m->VratPolozkuJidelnicku(po)->zobrazit && !info->zobrazit);
        // Only the shown types are loaded.
        m->RefreshData(false);
        QCOMPARE(m->PocetPolozek(), 1);
        // The day's total is still 3, though the OB items with two of those orders are no longer
        // loaded. The limits depend on this, as hiding a type must not free an order.
        QCOMPARE(m->Polozka(0)->pocetObjednavek_Osoba_Celkem, 3);
    }

    void cancelRules()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        m_f->order(kPrepaid, ob1);
        // One order is dispensed and the other is not, so there is still something to cancel and
        // the first check allows it.
        const int second = m_f->order(kPrepaid, ob1, {}, QDateTime(d, QTime(11, 0)));
        auto m = manager(kPrepaid, d);
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Zrusit_Objednani(m->VratPolozkuJidelnicku(ob1))),
            int(OBJEDNAVANI_POVOLENO));
        // Dispenses the remaining order directly in the database; the manager learns of it from
        // the reload of the counts that follows.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID <> ?"),
            { QDateTime(d, QTime(11, 0)), second });
        m->Load_PoctyJidelnicku();
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Zrusit_Objednani(m->VratPolozkuJidelnicku(ob1))),
            int(OBJEDNAVANI_NELZE));
        // The diner has no order of OB 2 at all, and with nothing to cancel the answer is the same
        // refusal.
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Zrusit_Objednani(m->VratPolozkuJidelnicku(itemOf(d, "OB", 2)))),
            int(OBJEDNAVANI_NELZE));
    }

    // Grants one right at a time, so a mix-up of the two in the manager would turn both rows
    // round.
    void cancelAfterDeadlineRight_data()
    {
        QTest::addColumn<bool>("orderRight");
        QTest::addColumn<bool>("cancelRight");
        QTest::newRow("ordering right only") << true << false;
        QTest::newRow("cancelling right only") << false << true;
    }
    void cancelAfterDeadlineRight()
    {
        QFETCH(bool, orderRight);
        QFETCH(bool, cancelRight);
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        deadline(ob1, QVariant(), QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
        m_f->order(kPrepaid, ob1);
        balance(kPrepaid, 500);
        // An hour after the deadline, so each of the two actions depends on its own right.
        m_server = at(2024, 3, 5, 15, 0);
        auto m = manager(kPrepaid, d, orderRight, cancelRight);
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(ob1);
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Objednat(info)),
            int(orderRight ? OBJEDNAVANI_POUZAVERCE : OBJEDNAVANI_NELZE));
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Zrusit_Objednani(info)),
            int(cancelRight ? OBJEDNAVANI_POUZAVERCE : OBJEDNAVANI_NELZE));
        // A yes is ready in both rows. Without the cancelling right it is not taken: the press
        // ends with ok false and without a question.
        m->answers = { 1 };
        bool ok = false, burza = false;
        m->OverZruseni(info, ok, burza);
        QCOMPARE(ok, cancelRight);
        QCOMPARE(m->asked.size(), cancelRight ? 1 : 0);
    }

    // The exchange opens when the ordering deadline has passed and closes before the dispensing
    // ends: 13:00 less 30 minutes is 12:30, which still counts as open, while 12:30:01 does not.
    void exchangeWindow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("open");
        // OB is dispensed 10:30 to 13:00 and its exchange ends 30 minutes before.
        const QDate d(2024, 3, 6);
        QTest::newRow("exactly konecBurzy before the end") << QDateTime(d, QTime(12, 30)) << "OB" << true << true;
        QTest::newRow("a second later") << QDateTime(d, QTime(12, 30, 1)) << "OB" << true << false;
        // An hour before the deadline of 14:00 the meal can still be ordered normally, so the
        // exchange is closed.
        QTest::newRow("before the deadline") << QDateTime(QDate(2024, 3, 5), QTime(13, 0)) << "OB" << true << false;
        QTest::newRow("no preset covers PO") << QDateTime(d, QTime(9, 0)) << "PO" << true << false;
        QTest::newRow("exchange off") << QDateTime(d, QTime(9, 0)) << "OB" << false << false;
        QTest::newRow("the next day") << QDateTime(d.addDays(1), QTime(0, 0)) << "OB" << true << false;
    }
    void exchangeWindow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        QFETCH(bool, open);
        const QDate d(2024, 3, 6);
        // The temporary from toLatin1() lives to the end of this statement, so the pointer stays
        // valid for the whole call.
        const int item = itemOf(d, type.toLatin1().constData(), 1);
        deadline(item, QVariant(), QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
        m_server = DateTimeFromQDateTime(now);
        auto m = manager(kPrepaid, d);
        m->setBurzaPovolena(enabled);
        QCOMPARE(m->PolozkaJidelnicku_BurzaPovolena(m->VratPolozkuJidelnicku(item)), open);
    }

    void propertiesReload()
    {
        auto m = manager(kPrepaid, QDate(2024, 3, 6));
        // Kept only to compare addresses: the same object after a refresh means that the
        // properties were not loaded again.
        const TVlastnostCenoveKategorie* march = m->vlastnostCenoveKategorie.get();
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET MinimalniZustatek = 33"));
        m->setAktualniDen(at(2024, 3, 7));
        m->RefreshData(true);
        QCOMPARE(m->vlastnostCenoveKategorie.get(), march);
        // The table already says 33, but within March the manager keeps the 0 it loaded first. A
        // change of the properties reaches a running manager with the next month.
        QCOMPARE(m->MinimalniZustatek(), 0.0);
        // Crossing into April changes the period, so this refresh reads the table again and picks
        // up the 33.
        m->setAktualniDen(at(2024, 4, 2));
        m->RefreshData(true);
        QCOMPARE(m->Obdobi_NacteniAtributu(), at(2024, 4, 1));
        QCOMPARE(m->MinimalniZustatek(), 33.0);
    }

    void deadlinePassingBeforeThePress_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("with the right") << true;
        QTest::newRow("without it") << false;
    }
    void deadlinePassingBeforeThePress()
    {
        QFETCH(bool, right);
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        deadline(ob1, QVariant(), QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
        balance(kPrepaid, 500);
        // One second before the deadline the item is loaded and ordering is allowed, which is what
        // the screen would show.
        m_server = at(2024, 3, 5, 13, 59, 59);
        auto m = manager(kPrepaid, d, right, right);
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(ob1);
        QCOMPARE(int(m->PolozkaJidelnicku_Lze_Objednat(info)), int(OBJEDNAVANI_POVOLENO));
        // Two seconds later, with no refresh between, the press must judge by the current server
        // time and not by the state stored in the item.
        m_server = at(2024, 3, 5, 14, 0, 1);
        m->answers = { 0 };
        bool ok = true, burza = false;
        m->OverObjednani(info, ok, burza);
        QVERIFY(!ok && !burza);
        // With the right, the late press asks first and its default is no; without it, the press
        // is refused in silence.
        QCOMPARE(m->asked,
            right ? QStringList { QStringLiteral("Q|Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto provést "
                                                 "objednávku?|no") }
                  : QStringList());
    }

    // One row for each button of each dialog. Which dialog appears depends on two things: with
    // both the right and the exchange there are three buttons, with one of them a yes/no question
    // about that one.
    void answers_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("burza");
        // Log rows expected for a confirmed action after the deadline: 1 where ok is true and 0
        // elsewhere, so a refusal or a move through the exchange leaves no such entry.
        QTest::addColumn<int>("rows");
        const QString order3 = QStringLiteral("M|") + kClosedWhat + QStringLiteral("|Objednat|Převzít z burzy|Storno");
        const QString cancel3
            = QStringLiteral("M|") + kClosedWhat + QStringLiteral("|Zrušit objednávku|Předat do burzy|Storno");
        QTest::newRow("order: Objednat") << false << true << true << 1 << order3 << true << false << 1;
        QTest::newRow("order: Převzít z burzy") << false << true << true << 2 << order3 << false << true << 0;
        QTest::newRow("order: Storno") << false << true << true << 3 << order3 << false << false << 0;
        // Closing the dialog without a choice has the same effect as Storno.
        QTest::newRow("order: none") << false << true << true << 0 << order3 << false << false << 0;
        const QString orderAnyway = QStringLiteral(
            "Q|Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto provést objednávku?|no");
        QTest::newRow("order after the deadline: yes") << false << true << false << 1 << orderAnyway << true << false
                                                       << 1;
        QTest::newRow("order after the deadline: no") << false << true << false << 0 << orderAnyway << false << false
                                                      << 0;
        // Taking a meal over has yes as its default, whereas offering one's own meal, further
        // down, has no.
        const QString take = QStringLiteral("Q|Chcete převzít jídlo z burzy?|yes");
        QTest::newRow("no ordering: take over, yes") << false << false << true << 1 << take << false << true << 0;
        QTest::newRow("no ordering: take over, no") << false << false << true << 0 << take << false << false << 0;
        QTest::newRow("cancel: Zrušit objednávku") << true << true << true << 1 << cancel3 << true << false << 1;
        QTest::newRow("cancel: Předat do burzy") << true << true << true << 2 << cancel3 << false << true << 0;
        QTest::newRow("cancel: Storno") << true << true << true << 3 << cancel3 << false << false << 0;
        const QString cancelAnyway = QStringLiteral(
            "Q|Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto zrušit objednávku?|no");
        QTest::newRow("cancel after the deadline: yes") << true << true << false << 1 << cancelAnyway << true << false
                                                        << 1;
        QTest::newRow("cancel after the deadline: no") << true << true << false << 0 << cancelAnyway << false << false
                                                       << 0;
        const QString offer = QStringLiteral("Q|Chcete předat jídlo do burzy?|no");
        QTest::newRow("no cancelling: offer, yes") << true << false << true << 1 << offer << false << true << 0;
        QTest::newRow("no cancelling: offer, no") << true << false << true << 0 << offer << false << false << 0;
    }
    void answers()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, right);
        QFETCH(bool, exchange);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, ok);
        QFETCH(bool, burza);
        QFETCH(int, rows);
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        deadline(ob1, QVariant(), QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
        // The diner's own order, and another diner's on the exchange.
        m_f->order(kPrepaid, ob1);
        // The diner's own order is needed for cancelling or offering, and this one for taking
        // over; both exist in each row, so the rows differ only in rights, exchange and answer.
        const int offered = m_f->order(kBilled, ob1);
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = 3 WHERE "
                                  "ID = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(15, 0)), offered });
        balance(kPrepaid, 500);
        // 11:00 on the day of the meal is past the deadline of the 5th and before the exchange
        // closes at 12:30, so both ways are open where the row allows them.
        m_server = at(2024, 3, 6, 11, 0);
        auto m = manager(kPrepaid, d, right, right);
        m->setBurzaPovolena(exchange);
        m->Load_PoctyJidelnicku();
        m->answers = { answer };
        // Starts as the opposite of the expected value, so the method has to write it for the row
        // to pass.
        bool isOk = !ok, isBurza = false;
        TInfoJidelnicku* info = m->VratPolozkuJidelnicku(ob1);
        if (cancel)
            m->OverZruseni(info, isOk, isBurza);
        else
            m->OverObjednani(info, isOk, isBurza);
        // Compares the whole list, so a second question would fail the row as well as a wrong one.
        QCOMPARE(m->asked, QStringList { asked });
        QCOMPARE(isOk, ok);
        QCOMPARE(isBurza, burza);
        QCOMPARE(logRows(QStringLiteral("UPDATE"),
                     cancel ? QStringLiteral("Potvrzeno zrušení objednávky po uzávěrce")
                            : QStringLiteral("Potvrzeno objednání jídla po uzávěrce")),
            rows);
    }

    // At 9:00 on the day before, both actions are plainly allowed, so neither press may ask, even
    // though the exchange is switched on.
    void allowedPress()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        m_f->order(kPrepaid, ob1);
        balance(kPrepaid, 500);
        auto m = manager(kPrepaid, d);
        m->setBurzaPovolena(true);
        bool ok = false, burza = false;
        m->OverObjednani(m->VratPolozkuJidelnicku(ob1), ok, burza);
        QVERIFY(ok && !burza);
        // Cleared between the two presses, otherwise the true from ordering would hide a cancel
        // that never set it.
        ok = false;
        m->OverZruseni(m->VratPolozkuJidelnicku(ob1), ok, burza);
        QVERIFY(ok && !burza);
        QVERIFY(m->asked.isEmpty());
    }

    void addingOrders()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1), ob2 = itemOf(d, "OB", 2);
        // The three live orders take the ranks 1 to 3 of the diner's day, across both OB items.
        m_f->order(kPrepaid, ob2);
        m_f->order(kPrepaid, ob2);
        m_f->order(kPrepaid, ob1);
        m_f->order(kPrepaid, ob2, QDateTime(QDate(2024, 3, 5), QTime(8, 0))); // cancelled, no rank
        m_server = at(2024, 3, 5, 10, 15);
        auto m = manager(kPrepaid, d);
        // Read before the change, so the two new orders are expected under this ID and the one
        // after it.
        const int before = m_f->nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
        // The number is the count wanted in the end and not an increase: one order of OB 1 exists,
        // so 3 adds two. They continue the day's ranks with 4 and 5, though they are only the
        // second and third of their item.
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 3);
        QCOMPARE(rankOf(before), 4);
        QCOMPARE(rankOf(before + 1), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID >= ? AND IDPolozkyJidelnicku = ? "
                                      "AND Uzivatel = 'novak' AND DatumCasObjednani = ? AND RC = ? AND "
                                      "DatumCasZruseni IS NULL"),
                     { before, ob1, QDateTime(QDate(2024, 3, 5), QTime(10, 15)), kPrepaid.RC }),
            2);
        // The log comment carries the ID of the order on a line of its own ended by CR LF, so this
        // finds the entry of the first new order only.
        QCOMPARE(logRows(QStringLiteral("INSERT"), QStringLiteral("Objednání jídla\r\nID: %1\r\n").arg(before)), 1);
        QCOMPARE(c->TransactionLevel(), m_level);
        // The same count changes nothing.
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 3);
        // The four orders placed at the start, the cancelled one included, and the two added make
        // 6.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")), 6);
    }

    void cancellingOrders()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        const int r1 = m_f->order(kPrepaid, ob1);
        const int r2 = m_f->order(kPrepaid, ob1);
        const int r3 = m_f->order(kPrepaid, ob1);
        const int r4 = m_f->order(kPrepaid, ob1, {}, QDateTime(d, QTime(10, 40))); // dispensed
        // Only the client clock moves, to 16:20, while the server stays at 9:00; the time found on
        // the cancelled rows below thus tells which clock was used.
        m_client = at(2024, 3, 5, 16, 20);
        auto m = manager(kPrepaid, d);
        // From four orders down to two. Cancelling goes from the highest rank and passes over the
        // dispensed r4, so r3 and r2 go and r1 stays.
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 2);
        QVERIFY(!cancelled(r1));
        QVERIFY(cancelled(r2) && cancelled(r3));
        QVERIFY(!cancelled(r4));
        QCOMPARE(rankOf(r1), 1);
        // The dispensed order keeps its rank 4 although 2 and 3 are gone; only orders not yet
        // dispensed can be renumbered.
        QCOMPARE(rankOf(r4), 4);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE DatumCasZruseni = ?"),
                     { QDateTime(QDate(2024, 3, 5), QTime(16, 20)) }),
            2);
        QCOMPARE(logRows(QStringLiteral("UPDATE"), QStringLiteral("Zrušení objednávky\r\n")), 2);
        // Nothing left that is not dispensed: nothing more goes.
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 0);
        QVERIFY(cancelled(r1) && !cancelled(r4));
    }

    void renumbering()
    {
        const QDate d(2024, 3, 6);
        const int a = itemOf(d, "OB", 1), b = itemOf(d, "OB", 2);
        const int a1 = m_f->order(kPrepaid, a);
        const int b2 = m_f->order(kPrepaid, b);
        const int a3 = m_f->order(kPrepaid, a);
        const int b4 = m_f->order(kPrepaid, b);
        // Ranks run through the day and not through the item: the second order of this item is the
        // diner's third.
        QCOMPARE(rankOf(a3), 3);
        auto m = manager(kPrepaid, d);
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(a), 0);
        QVERIFY(cancelled(a1) && cancelled(a3));
        // With ranks 1 and 3 cancelled, the orders of the other item close up from 2 and 4 to 1
        // and 2.
        QCOMPARE(rankOf(b2), 1);
        QCOMPARE(rankOf(b4), 2);
    }

    void dispenseBetweenReadAndCancel()
    {
        // The slot hides the base method of the same name, so the call must be qualified. Null
        // means that the dispense is written through the test's own connection.
        TOrderingTest::dispenseBetweenReadAndCancel(nullptr);
    }

    // The function cancels in a single guarded step and its result says whether it did. The
    // refusals cover an order already cancelled, one dispensed, one with IDPuvodnihoOdberu filled
    // in, and an ID that does not exist.
    void guardedCancel()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        const int open = m_f->order(kPrepaid, ob1);
        const int served = m_f->order(kPrepaid, ob1, {}, QDateTime(d, QTime(11, 0)));
        const int taken = m_f->order(kPrepaid, ob1);
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET IDPuvodnihoOdberu = 7 WHERE ID = ?"), { taken });
        const TDateTime when = at(2024, 3, 5, 12, 0);
        QVERIFY(ZrusNevydanouObjednavku(c, open, when));
        QVERIFY(!ZrusNevydanouObjednavku(c, open, when));
        QVERIFY(!ZrusNevydanouObjednavku(c, served, when));
        QVERIFY(!ZrusNevydanouObjednavku(c, taken, when));
        QVERIFY(!ZrusNevydanouObjednavku(c, 9999, when));
        QVERIFY(!cancelled(served) && !cancelled(taken));
    }

    void callerRollsBack()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        auto m = manager(kPrepaid, d);
        // Stands for a caller that has its own transaction open around the change.
        c->BeginTrans();
        m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 2);
        QCOMPARE(c->TransactionLevel(), m_level + 1); // the caller's, not committed by the change
        // The two orders are visible inside the caller's transaction, which shows that they were
        // written and that the rollback below is what removes them.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")), 2);
        c->RollbackTrans();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")), 0);
    }

    void failedInsert()
    {
        const QDate d(2024, 3, 6);
        const int ob1 = itemOf(d, "OB", 1);
        const int kept = m_f->order(kPrepaid, ob1);
        auto m = manager(kPrepaid, d);
        const qint64 logBefore = count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG"));
        // The kept order has rank 1, so the first new one gets 2 and is written, and the second
        // hits the trigger at 3. The failure thus comes halfway through the change. The trigger
        // itself vanishes with the rollback in cleanup().
        c->Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE INSERT ON ObjednaneJidlo WHEN NEW.PoradiVydani = 3 "
                                  "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
        QVERIFY(failureOf([&] { m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 3); })
                    .contains(QStringLiteral("injected failure")));
        // ABORT undoes only the failing statement and leaves the transaction open, so the manager
        // has to roll back its own level; the order with rank 2 and its log entry must go with it.
        QCOMPARE(c->TransactionLevel(), m_level);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")), 1);
        QVERIFY(!cancelled(kept));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG")), logBefore);
    }
};

// Builds a new database for its case and opens no outer transaction: the orders have to be
// committed for a second connection to see them, and the change has to run in a transaction of its
// own.
class TestOrderingConflictFirebird : public TOrderingTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::Firebird);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        setClocks();
    }
    void cleanup()
    {
        resetClocks();
        c = nullptr;
        m_f.reset();
    }
    void dispenseBetweenReadAndCancel()
    {
        if (!c)
            return;
        // The second connection is held here until the shared scenario has returned, since the
        // hook in it writes through the bare pointer.
        const auto other = m_f->database().openAnother();
        TOrderingTest::dispenseBetweenReadAndCancel(other.get());
    }
};

void TOrderingTest::dispenseBetweenReadAndCancel(TADOConnection* other)
{
    const QDate d(2024, 3, 6);
    const int ob1 = itemOf(d, "OB", 1);
    const int r1 = m_f->order(kPrepaid, ob1);
    const int r2 = m_f->order(kPrepaid, ob1);
    const int r3 = m_f->order(kPrepaid, ob1);
    auto m = manager(kPrepaid, d);
    // The hook runs again for the next order to go, so the flag limits the dispense to the first
    // one and lets the following cancel succeed.
    bool dispensed = false;
    m->PredZrusenimObjednavky = [&](int id) {
        if (dispensed)
            return;
        dispensed = true;
        // Cancelling starts from the highest rank. A failed check here leaves only the lambda, so
        // the checks after the change still run.
        QCOMPARE(id, r3);
        // The dispensing screen serves the order meanwhile: on SQLite
        // inside the write transaction, on Firebird committed by another
        // connection after the change's snapshot began.
        TADOConnection* writer = other ? other : c;
        writer->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID = ?"),
            { QDateTime(d, QTime(11, 5)), id });
    };
    // One of three orders is to go. r3 was picked but is dispensed by the time of the cancel, so
    // the guarded update refuses it and r2 goes instead; two orders are left, as asked.
    m->ZmenaPoctuObjednanychJidel(m->VratPolozkuJidelnicku(ob1), 2);
    QVERIFY(dispensed);
    QCOMPARE(c->TransactionLevel(), m_level);
    QVERIFY(!cancelled(r3));
    // The dispense written in between must survive the change, neither overwritten nor rolled back
    // with it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND DatumCasVydani IS NOT "
                                  "NULL"),
                 { r3 }),
        1);
    QVERIFY(cancelled(r2));
    QVERIFY(!cancelled(r1));
    QCOMPARE(rankOf(r1), 1);
    // r3 keeps its rank 3, leaving a gap after r1, because it was dispensed before the
    // renumbering.
    QCOMPARE(rankOf(r3), 3);
}


int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestOrderingManager sqlite;
    TestOrderingConflictFirebird firebird;
    // A single bar and not a double one, so both classes run even when the first has failures; any
    // failure in either makes the exit code non-zero.
    return QTest::qExec(&sqlite, argc, argv) | QTest::qExec(&firebird, argc, argv);
}

#include "tst_ordering_manager.moc"
