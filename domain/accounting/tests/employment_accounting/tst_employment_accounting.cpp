// The accounting of one employment: the credit rule, the price of a meal for
// an employment, the day's consumption, the account row's amounts and the
// portions of a pick-up.

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>

using namespace refektatest;

using TMgr = TMgr_UctovaniStravy_PracovniPomer;

namespace {

// Gives midnight of the calendar day, so it can stand for a day or for the first day of a period.
TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Amounts go through binary doubles, so sums and differences are compared by whether their
// difference counts as zero, not by exact equality.
bool same(double a, double b)
{
    return FltIsZero(a - b);
}

} // namespace

// One fixture database serves the whole class, and the cases share it through m_f and c. What a
// case inserts or updates is undone by the rollback in cleanup(), so cases can reuse the same
// keys, such as the February account row, in any order.
class TestEmploymentAccounting : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> m_f;
    // Borrowed from the fixture, which must outlive it; cleanupTestCase() clears this pointer
    // before it drops m_f.
    TADOConnection* c = nullptr;

    // Looks up the ID of the menu item of that day, meal type and offer number. The cases pass it
    // on to order() or to a pick-up.
    int itemOf(const QDate& d, const char* type, int offer)
    {
        return m_f->itemAt(d, QString::fromLatin1(type), offer);
    }
    // Writes one account row, keyed by the three parts of the employment and the first day of the
    // period. The method defaults to 1, the value the prepaid cases use; credit() passes 0 for the
    // billed employment.
    void account(const TEmployment& e, const QDate& period, double toPay, double balance, int method = 1)
    {
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
            { { "rc", e.RC }, { "osobniCislo", e.OsobniCislo }, { "datumNastupu", e.DatumNastupu },
                { "obdobi", period }, { "zpusobUctovani", method }, { "castka_Uhradit", toPay },
                { "castka_AktualniStav", balance } });
    }
    // A pick-up without an order: a menu meal (item) or goods (no item).
    int pickUpWithoutOrder(const TEmployment& e, const QDateTime& when, const QVariant& item, const QVariant& quantity,
        double price = 0, bool subsidised = false)
    {
        // The pick-up is first made as an ordinary one and then turned into one without an order.
        // An item leaves Cena and KodZbozi null, so the price argument counts for goods only,
        // which get the code R1.
        const int id = m_f->pickUp(e, when, item, QStringLiteral("odběr"));
        c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = ?, Cena = ?, "
                                  "JeDotovano = ?, KodZbozi = ? WHERE ID = ?"),
            { quantity, item.isNull() ? QVariant(price) : QVariant(), subsidised ? 1 : 0,
                item.isNull() ? QVariant(QStringLiteral("R1")) : QVariant(), id });
        return id;
    }
    // A category of its own for kSecondOld (who has none), with an optional
    // property from the day and a rule-2 subsidy of OB.
    void ownCategory(const QString& code, const QDate& propertyFrom, double subsidy)
    {
        // The category must exist before the employment joins it. The membership starts on 1 March
        // 2024, so cases using it ask for days from then on.
        m_f->insert(QStringLiteral("Rozdeleni"), { { "KodTypuRozdeleni", 10 }, { "Kod", code },
                                                     { "Popis", code }, { "DatumVytvoreni", QDate(2020, 1, 1) } });
        m_f->membership(kSecondOld, 10, code, QDate(2024, 3, 1));
        // An invalid date stops here and leaves a category that the employment belongs to but that
        // has no properties. pricing() needs exactly this state.
        if (!propertyFrom.isValid())
            return;
        // The property and its OB rule share the same PlatnostOd, so both start on the day the
        // case passes in.
        m_f->insert(QStringLiteral("VlastnostCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", code }, { "PlatnostOd", propertyFrom },
                { "ZpusobUctovani", 1 }, { "PravidloDotace", 2 }, { "MinimalniZustatek", 0.0 } });
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", code }, { "PlatnostOd", propertyFrom },
                { "TypDennihoJidla", QStringLiteral("OB") }, { "PravidloVypoctuDotace", 2 },
                { "Dotace_Castka", subsidy } });
    }
    void dayOf(const TEmployment& e, const QDate& d, double& full, double& price, double& subsidy)
    {
        // The manager stands for a whole period, so it is built with the first of the month of d,
        // while the day itself goes to the call. For 2 April 2024 the manager is that of 1 April.
        TMgr mgr(c, false, QStringLiteral("994"), e.RC, e.OsobniCislo, entryOf(e), day(d.year(), d.month(), 1));
        mgr.Get_SaldoOdberu_ProDen(EncodeDateTime(d), full, price, subsidy);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // A null connection fails initTestCase(), and Qt Test then runs none of the cases, so they
        // may use c without checking it.
        QVERIFY(c);
    }
    // Each case works in a transaction of its own that is rolled back.
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row too, so the rows of
        // credit_data() don't see each other's updates.
        c->BeginTrans();
    }
    void cleanup()
    {
        c->RollbackTrans();
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    // The period's bounds are derived from its first day alone. February 2024 shows the leap day,
    // with the end on the 29th, and December shows the step into the next year.
    void object()
    {
        TMgr mgr(c, true, QStringLiteral("994"), kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 2, 1));
        QCOMPARE(mgr.pocatekObdobi, day(2024, 2, 1));
        QCOMPARE(mgr.konecObdobi, day(2024, 2, 29));
        QCOMPARE(mgr.pocatekDalsihoObdobi, day(2024, 3, 1));
        QCOMPARE(mgr.casovaSlozkaProImportDotace, QStringLiteral("994"));
        QVERIFY(mgr.importovatDotaceZKORVA);
        auto december = TMgr::Create(c, false, {}, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2023, 12, 1));
        QCOMPARE(december->konecObdobi, day(2023, 12, 31));
        QCOMPARE(december->pocatekDalsihoObdobi, day(2024, 1, 1));
    }

    void credit_data()
    {
        QTest::addColumn<bool>("prepaid");
        QTest::addColumn<QVariant>("balance"); // null: never settled
        QTest::addColumn<double>("price"); // the full price of an OB meal, subsidised by 30 under rule 2
        QTest::addColumn<bool>("subsidised");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("allowed");
        // The remainder is rounded to cents before it is compared: 100.004 - 100 = 0.004 becomes
        // 0.00, which meets a minimum of 0. The next row asks for 0.01 and is refused with the
        // same remainder.
        QTest::newRow("100.004 - 100 rounds to 0") << true << QVariant(100.004) << 100.0 << false << 0.0 << true;
        QTest::newRow("100.004 - 100 below 0.01") << true << QVariant(100.004) << 100.0 << false << 0.01 << false;
        QTest::newRow("100 - 80 at 20") << true << QVariant(100.0) << 80.0 << false << 20.0 << true;
        QTest::newRow("100 - 80.01 at 20") << true << QVariant(100.0) << 80.01 << false << 20.0 << false;
        QTest::newRow("45.30 - 25.10 at 20.20") << true << QVariant(45.30) << 25.10 << false << 20.20 << true;
        // 20.125 is exact in binary, so this is a true tie; it must go up to 20.13 to reach the
        // minimum.
        QTest::newRow("20.125 ties up to 20.13") << true << QVariant(20.125) << 0.0 << false << 20.13 << true;
        // A billed employment may order whatever its balance: -500 - 80 is far below the minimum
        // of 0 and is still allowed.
        QTest::newRow("billed afterwards") << false << QVariant(-500.0) << 80.0 << false << 0.0 << true;
        // Without an account row the balance counts as 0, so a free meal passes and one at 0.01
        // does not.
        QTest::newRow("never settled, price 0") << true << QVariant() << 0.0 << false << 0.0 << true;
        QTest::newRow("never settled, price 0.01") << true << QVariant() << 0.01 << false << 0.0 << false;
        // The subsidy is taken off before the comparison: 50 - 30 = 20 leaves 5 of the 25. In the
        // next row the meal is not subsidised, and 25 - 50 = -25 is refused.
        QTest::newRow("25 against the subsidised 20") << true << QVariant(25.0) << 50.0 << true << 0.0 << true;
        QTest::newRow("25 against the full 50") << true << QVariant(25.0) << 50.0 << false << 0.0 << false;
    }
    void credit()
    {
        QFETCH(bool, prepaid);
        QFETCH(QVariant, balance);
        QFETCH(double, price);
        QFETCH(bool, subsidised);
        QFETCH(double, minimum);
        QFETCH(bool, allowed);
        const TEmployment& e = prepaid ? kPrepaid : kBilled;
        // No WHERE clause: the minimum is set for all categories, so it holds for both the prepaid
        // and the billed employment.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET MinimalniZustatek = ?"), { minimum });
        // Fixes the OB subsidy at 30 in the category of the employment under test, so the expected
        // results don't depend on the amounts the fixture starts with.
        c->Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET PravidloVypoctuDotace = 2, Dotace_Castka = 30 "
                                  "WHERE CenovaKategorie = ? AND TypDennihoJidla = 'OB'"),
            { prepaid ? QStringLiteral("ZAL") : QStringLiteral("SRA") });
        // A null balance writes no row at all, which is the never settled state and differs from a
        // row with a balance of 0.
        if (!balance.isNull()) {
            // An older row does not count: the latest period's balance does.
            account(e, QDate(2024, 1, 1), 0, 1000, prepaid ? 1 : 0);
            account(e, QDate(2024, 2, 1), 0, balance.toDouble(), prepaid ? 1 : 0);
        }
        // Starts as false, so a true in the prepaid rows must have been written by the call.
        bool isPrepaid = false;
        QVERIFY(same(TMgr::Get_MinimalniZustatek_ProPracovniPomer(c, e.RC, e.OsobniCislo, entryOf(e), day(2024, 3, 1),
                         isPrepaid),
            minimum));
        QCOMPARE(isPrepaid, prepaid);
        QCOMPARE(TMgr::JeKreditProObjednaniJidla(c, e.RC, e.OsobniCislo, entryOf(e), day(2024, 3, 1),
                     QStringLiteral("OB"), price, subsidised),
            allowed);
    }

    void creditWithoutCategory()
    {
        // No category: prepaid, a minimum of 0 and the full price.
        bool isPrepaid = false;
        QCOMPARE(TMgr::Get_MinimalniZustatek_ProPracovniPomer(c, kSecondOld.RC, kSecondOld.OsobniCislo,
                     entryOf(kSecondOld), day(2024, 3, 1), isPrepaid),
            0.0);
        QVERIFY(isPrepaid);
        // With no category there is no subsidy to take off, even though the calls below say the
        // meal is subsidised. Against 40 a price of 40 leaves 0 and passes, while 40.01 leaves
        // -0.01 and fails.
        account(kSecondOld, QDate(2024, 2, 1), 0, 40);
        QVERIFY(TMgr::JeKreditProObjednaniJidla(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld),
            day(2024, 3, 1), QStringLiteral("OB"), 40, true));
        QVERIFY(!TMgr::JeKreditProObjednaniJidla(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld),
            day(2024, 3, 1), QStringLiteral("OB"), 40.01, true));
    }

    // The bare rule on three numbers, without a database: balance minus price, rounded to cents,
    // must not be below the minimum.
    void creditRule_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("allowed");
        // As doubles, 45.30 - 25.10 comes out one step below 20.20. Without the rounding, a diner
        // with exactly enough would be refused.
        QTest::newRow("binary hair below the minimum") << 45.30 << 25.10 << 20.20 << true;
        QTest::newRow("a cent below") << 45.30 << 25.11 << 20.20 << false;
        // A negative minimum lets the balance go into debt down to that amount: 0 - 10 = -10 is
        // still allowed, -10.01 is not.
        QTest::newRow("negative minimum") << 0.0 << 10.0 << -10.0 << true;
        QTest::newRow("below a negative minimum") << 0.0 << 10.01 << -10.0 << false;
        QTest::newRow("half a cent rounds up") << 10.005 << 0.0 << 10.01 << true;
        QTest::newRow("under half a cent rounds down") << 10.004 << 0.0 << 10.01 << false;
    }
    void creditRule()
    {
        QFETCH(double, balance);
        QFETCH(double, price);
        QFETCH(double, minimum);
        QFETCH(bool, allowed);
        QCOMPARE(ZustatekPostacujeProObjednani(balance, price, minimum), allowed);
    }

    void pricing()
    {
        // Both outputs start at -1, a value no expected result has, so a subsidy of 0 shows that
        // the call wrote it.
        double price = -1, subsidy = -1;
        // No category.
        TMgr::VypocetCenyJidla_ProPracovniPomer(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld),
            day(2024, 3, 1), QStringLiteral("OB"), 60, price, subsidy);
        QVERIFY(same(price, 60) && same(subsidy, 0));
        // A category without properties for the month: no error.
        ownCategory(QStringLiteral("BEZ"), QDate(), 0);
        price = subsidy = -1;
        TMgr::VypocetCenyJidla_ProPracovniPomer(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld),
            day(2024, 3, 1), QStringLiteral("OB"), 60, price, subsidy);
        QVERIFY(same(price, 60) && same(subsidy, 0));
        price = subsidy = -1;
        // The same fallback to the full price, reached through the category code instead of the
        // employment.
        TMgr::VypocetCenyJidla_ProKategorii(c, QStringLiteral("BEZ"), day(2024, 3, 1), QStringLiteral("OB"), 60, price,
            subsidy);
        QVERIFY(same(price, 60) && same(subsidy, 0));
        // A null property is accepted and means no subsidy, which gives the full price.
        TMgr::VypocetCenyJidla_ProVlastnostCenoveKategorie(nullptr, QStringLiteral("OB"), 60, price, subsidy);
        QVERIFY(same(price, 60) && same(subsidy, 0));
        // The category of the employment: ZAL, OB subsidised by 25.
        TMgr::VypocetCenyJidla_ProPracovniPomer(c, kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), day(2024, 3, 1),
            QStringLiteral("OB"), 60, price, subsidy);
        // The fixed subsidy is taken off the full price: 60 - 25 = 35.
        QVERIFY(same(price, 35) && same(subsidy, 25));
    }

    void pricingErrorsPass()
    {
        // Only the missing properties are caught; a failing read is an error.
        c->Execute(QStringLiteral("ALTER TABLE PravidlaCenoveKategorie RENAME TO PravidlaJinde"));
        // With the rules table renamed the read fails inside the call. A fallback to the full
        // price here would hide the failure and charge a wrong amount.
        double price = 0, subsidy = 0;
        bool raised = false;
        try {
            TMgr::VypocetCenyJidla_ProKategorii(c, QStringLiteral("ZAL"), day(2024, 3, 1), QStringLiteral("OB"), 60,
                price, subsidy);
        } catch (const Exception&) {
            raised = true;
        }
        QVERIFY(raised);
        raised = false;
        // The day's figures price their items through the same rules, so the failure must come out
        // of them as well.
        try {
            double full = 0;
            dayOf(kPrepaid, QDate(2024, 3, 6), full, price, subsidy);
        } catch (const Exception&) {
            raised = true;
        }
        QVERIFY(raised);
        // Gives the table its name back for the later cases. If a check above fails, the case
        // returns before this line and the rollback undoes the rename, as SQLite can roll back
        // schema changes.
        c->Execute(QStringLiteral("ALTER TABLE PravidlaJinde RENAME TO PravidlaCenoveKategorie"));
    }

    // Properties are looked up for the month, not for the day: one valid from 20 March already
    // applies to a meal on 5 March, 60 - 12 = 48.
    void propertyStartingWithinTheMonth()
    {
        ownCategory(QStringLiteral("K20"), QDate(2024, 3, 20), 12);
        double price = 0, subsidy = 0;
        TMgr::VypocetCenyJidla_ProPracovniPomer(c, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld),
            day(2024, 3, 5), QStringLiteral("OB"), 60, price, subsidy);
        QVERIFY(same(price, 48) && same(subsidy, 12));
        // The day figures of the 5th too.
        m_f->order(kSecondOld, itemOf(QDate(2024, 3, 5), "OB", 1));
        double full = 0;
        dayOf(kSecondOld, QDate(2024, 3, 5), full, price, subsidy);
        QVERIFY(same(full, 60) && same(price, 48) && same(subsidy, 12));
    }

    void subsidisedGoods()
    {
        // ZB of ZAL: a rule-2 subsidy of 10 in March, of 4 from April.
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 1, 1) }, { "TypDennihoJidla", QStringLiteral("ZB") },
                { "PravidloVypoctuDotace", 2 }, { "Dotace_Castka", 10.0 } });
        // Same category and meal type with a later start, so the day of the pick-up decides which
        // of the two rules applies.
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 4, 1) }, { "TypDennihoJidla", QStringLiteral("ZB") },
                { "PravidloVypoctuDotace", 2 }, { "Dotace_Castka", 4.0 } });
        pickUpWithoutOrder(kPrepaid, QDateTime(QDate(2024, 3, 12), QTime(10, 0)), {}, 2.0, 15, true);
        pickUpWithoutOrder(kPrepaid, QDateTime(QDate(2024, 4, 2), QTime(10, 0)), {}, 2.0, 15, true);
        // Not subsidised goods: full price.
        pickUpWithoutOrder(kPrepaid, QDateTime(QDate(2024, 3, 13), QTime(10, 0)), {}, 2.0, 15, false);
        double full = 0, price = 0, subsidy = 0;
        dayOf(kPrepaid, QDate(2024, 3, 12), full, price, subsidy);
        // The subsidy is taken once from the whole line, not per piece: 2 x 15 = 30, less 10,
        // gives 20. Taken per piece it would leave 10.
        QVERIFY2(same(full, 30) && same(price, 20) && same(subsidy, 10),
            qPrintable(QStringLiteral("%1 %2 %3").arg(full).arg(price).arg(subsidy)));
        dayOf(kPrepaid, QDate(2024, 4, 2), full, price, subsidy);
        // In April the later rule applies: 30 - 4 = 26.
        QVERIFY(same(full, 30) && same(price, 26) && same(subsidy, 4));
        dayOf(kPrepaid, QDate(2024, 3, 13), full, price, subsidy);
        QVERIFY(same(full, 30) && same(price, 30) && same(subsidy, 0));
    }

    void dayConsumption()
    {
        const QDate d(2024, 3, 6);
        // OB 1 at 60 (subsidy 25), VE 1 at 55 (50 %), goods of 2 at 15.
        m_f->order(kPrepaid, itemOf(d, "OB", 1));
        m_f->order(kPrepaid, itemOf(d, "VE", 1));
        // The third argument marks the order as cancelled on the day before; it must add nothing
        // to the day.
        m_f->order(kPrepaid, itemOf(d, "OB", 2), QDateTime(QDate(2024, 3, 5), QTime(8, 0))); // cancelled
        m_f->order(kPrepaid, itemOf(QDate(2024, 3, 7), "OB", 1)); // another day
        m_f->order(kBilled, itemOf(d, "OB", 1)); // another diner
        pickUpWithoutOrder(kPrepaid, QDateTime(d, QTime(12, 0)), {}, 2.0, 15);
        // Midnight already belongs to the next day, so the upper bound of the day is exclusive.
        // The odd price of 99 would show at once in the sums.
        pickUpWithoutOrder(kPrepaid, QDateTime(d.addDays(1), QTime(0, 0)), {}, 1.0, 99); // the next day
        // This meal is already counted through its order; counting the pick-up too would charge it
        // twice.
        m_f->pickUp(kPrepaid, QDateTime(d, QTime(11, 30)), itemOf(d, "OB", 1)); // dispensing an order
        double full = 0, price = 0, subsidy = 0;
        dayOf(kPrepaid, d, full, price, subsidy);
        // Full 60 + 55 + 30 = 145, of which the diner pays 35 + 27.5 + 30 = 92.5 and the subsidy
        // covers 52.5. The goods are not subsidised and enter both full and price with 30.
        QVERIFY2(same(full, 60 + 55 + 30) && same(price, 35 + 27.5 + 30) && same(subsidy, 25 + 27.5),
            qPrintable(QStringLiteral("%1 %2 %3").arg(full).arg(price).arg(subsidy)));
        dayOf(kPrepaid, QDate(2024, 3, 8), full, price, subsidy);
        QVERIFY(same(full, 0) && same(price, 0) && same(subsidy, 0));
    }

    void menuPickUpPortions_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<int>("portions");
        QTest::newRow("empty") << QVariant() << 1;
        QTest::newRow("0 of the dispensing screen") << QVariant(0.0) << 1;
        QTest::newRow("2") << QVariant(2.0) << 2;
    }
    void menuPickUpPortions()
    {
        QFETCH(QVariant, quantity);
        QFETCH(int, portions);
        const QDate d(2024, 3, 7);
        // PO 1 at 15, subsidised by 5.
        pickUpWithoutOrder(kPrepaid, QDateTime(d, QTime(11, 0)), itemOf(d, "PO", 1), quantity);
        double full = 0, price = 0, subsidy = 0;
        dayOf(kPrepaid, d, full, price, subsidy);
        // For a menu meal the subsidy is per portion, unlike goods: two portions give 30 full, 10
        // subsidy and 20 to pay. It applies although the pick-up is stored with JeDotovano 0.
        QVERIFY(same(full, 15.0 * portions) && same(price, 10.0 * portions) && same(subsidy, 5.0 * portions));
    }

    void accountAmounts()
    {
        TMgr march(c, false, {}, kSecondOld.RC, kSecondOld.OsobniCislo, entryOf(kSecondOld), day(2024, 3, 1));
        // No account row yet, so both amounts are 0 and no error is raised.
        QCOMPARE(march.Get_Saldo_Uhradit(), 0.0);
        QCOMPARE(march.Get_Saldo_AktualniStav(), 0.0);
        account(kSecondOld, QDate(2024, 3, 1), 120.5, -80.25);
        account(kSecondNew, QDate(2024, 3, 1), 33, 17);
        account(kSecondOld, QDate(2024, 2, 1), 1, 2);
        // The manager was built before the rows were inserted, so the amounts are read at the call
        // and not kept from construction. The rows of the other employment and of February must
        // not be mixed in.
        QVERIFY(same(march.Get_Saldo_Uhradit(), 120.5));
        QVERIFY(same(march.Get_Saldo_AktualniStav(), -80.25));
        TMgr other(c, false, {}, kSecondNew.RC, kSecondNew.OsobniCislo, entryOf(kSecondNew), day(2024, 3, 1));
        QVERIFY(same(other.Get_Saldo_Uhradit(), 33));
        QVERIFY(same(other.Get_Saldo_AktualniStav(), 17));
        TMgr april(c, false, {}, kSecondNew.RC, kSecondNew.OsobniCislo, entryOf(kSecondNew), day(2024, 4, 1));
        // Only the row of the manager's own period counts: April has none and gives 0, not the 33
        // of March. The credit check differs, as it takes the latest period's balance.
        QCOMPARE(april.Get_Saldo_Uhradit(), 0.0);
    }

    void portions_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<int>("portions");
        QTest::newRow("empty") << QVariant() << 1;
        QTest::newRow("0") << QVariant(0.0) << 1;
        // 0.4 rounds to 0 and is lifted to the least result, 1. The same floor catches the
        // negative quantity.
        QTest::newRow("0.4") << QVariant(0.4) << 1;
        QTest::newRow("1") << QVariant(1.0) << 1;
        QTest::newRow("1.6") << QVariant(1.6) << 2;
        QTest::newRow("2") << QVariant(2.0) << 2;
        // Halves go up, so 2.5 gives 3; rounding to the even number would give 2.
        QTest::newRow("2.5") << QVariant(2.5) << 3;
        QTest::newRow("negative") << QVariant(-3.0) << 1;
        // NaN compares false with every number and has no defined conversion to int, so it needs
        // handling of its own to end as 1.
        QTest::newRow("no number") << QVariant(std::nan("")) << 1;
    }
    void portions()
    {
        QFETCH(QVariant, quantity);
        QFETCH(int, portions);
        QCOMPARE(PocetPorciOdberu(quantity), portions);
    }
};

// Written out by hand so that a QApplication exists while the cases run. The result of qExec is
// the number of failed tests, so the process ends with 0 only when none failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEmploymentAccounting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_employment_accounting.moc"
