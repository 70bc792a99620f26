// The person list orders by the listed persons' meal plans once the ordering
// classes are registered.
#include "../OrderingUiFixture.h"

#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/persons/B_HierarchieOsobRefekta.h"
#include "database/DBPlatform.h"
#include "domain/persons/PersonListServices.h"
#include "foundation/DateTimeValue.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QtTest>

using namespace orderinguitest;

namespace {

// March 2024 as the current period.
class MarchPeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    // Reports itself loaded from the start, since loading does nothing here: the dates are
    // constants and need no database.
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDateTime(QDate(2024, 3, 1)); }
    TDateTime lastDay() const override { return EncodeDateTime(QDate(2024, 3, 31)); }
    QString description() const override { return QStringLiteral("3/2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Dereferences m_connection, so setConnection must have run before either SQL constant is
    // asked for. The plain dates work without it.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    // Borrowed, never deleted here; null until setConnection is called.
    TADOConnection* m_connection = nullptr;
};

// Handed to open() as the seed. Both plans get the same item and the same form of assignment, so
// of the plans' own values it is Typ, 2 against 7, that the differing order counts at the end rest
// on.
void seedPlans(TCanteenFixture& f)
{
    // A daily plan of OB 1 for the prepaid diner and the second person; a
    // plan of an unknown kind for the billed one.
    f.insert(QStringLiteral("StravovaciPlan"),
        { { "Id", 1 }, { "Popis", QStringLiteral("Denní") }, { "Typ", 2 }, { "Perioda", 1 }, { "Individualni", 0 } });
    f.insert(QStringLiteral("StravovaciPlan"),
        { { "Id", 2 }, { "Popis", QStringLiteral("Vadný") }, { "Typ", 7 }, { "Perioda", 1 }, { "Individualni", 0 } });
    for (int id : { 1, 2 })
        f.insert(QStringLiteral("PolozkaStravovacihoPlanu"),
            { { "IdPlanu", id }, { "IndexDne", 1 }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
                { "Pocet", 1 } });
    const std::pair<const TEmployment*, int> assigned[] = { { &kPrepaid, 1 }, { &kBilled, 2 }, { &kSecondNew, 1 } };
    // Each assignment is keyed by RC, OsobniCislo and DatumNastupu together. It is valid from 1
    // January, well before the week that is ordered in March.
    for (const auto& [e, planId] : assigned)
        f.insert(QStringLiteral("StravovaciPlanOsoby"),
            { { "RC", e->RC }, { "OsobniCislo", e->OsobniCislo }, { "DatumNastupu", e->DatumNastupu },
                { "PlatnostOd", QDate(2024, 1, 1) }, { "IdPlanu", planId }, { "KodTypuRozdeleni", 8 },
                { "KodRefekty", QStringLiteral("J1") } });
}

} // namespace

class TestMealPlanOrdering : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // These hooks are set through static or free functions and outlive the fixture. Qt Test
        // runs cleanup() even after a failed check has left the test early, so nothing set here
        // reaches a later test.
        THierarchieOsobRefektaBrowser::SetRangeDialog({});
        TMgr_Objednavani::SetServerClock({});
        SetPersonListOrdering(nullptr);
        SetPersonListAccounting(nullptr);
    }

    void thePersonListOrdersByThePlans()
    {
        Fixture f;
        // Ignores both arguments and makes a new March period on each call.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<MarchPeriod>(); });
        if (!f.open(seedPlans))
            QSKIP("no database");
        // This name is expected in Uzivatel of the new orders; the counting query below filters on
        // it.
        f.fakeSecurity()->userName = QStringLiteral("EVA");
        // A fixed clock makes DatumCasObjednani predictable. 1 March also lies before the ordered
        // days, 4 to 8 March.
        TMgr_Objednavani::SetServerClock(
            [](TADOConnection&) { return EncodeDateTime(QDate(2024, 3, 1), QTime(6, 45)); });
        TFrameClassRegistry accounting;
        registerAccountingClasses(accounting);
        // The registration installs the program's period; the case keeps March.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<MarchPeriod>(); });
        // Without an ordering service the list must hide its action. The inner block destroys this
        // first list before the service is registered.
        SetPersonListOrdering(nullptr);
        {
            std::unique_ptr<THierarchieOsobRefektaBrowser> list(
                TAbstractBrowser::Create<THierarchieOsobRefektaBrowser>(nullptr, f.ccf.get(), QString(), nullptr));
            QVERIFY(!list->A_ObjednaniPodlePlanu->isVisible());
        }
        TFrameClassRegistry ordering;
        registerOrderingClasses(ordering);
        // The registration alone has to install the service, as the test cleared it above.
        QVERIFY(PersonListOrdering());
        std::unique_ptr<THierarchieOsobRefektaBrowser> list(
            TAbstractBrowser::Create<THierarchieOsobRefektaBrowser>(nullptr, f.ccf.get(), QString(), nullptr));
        QVERIFY(list->A_ObjednaniPodlePlanu->isVisible());
        // Replaces the dialog for the date range. Both ends count: 4, 5, 6, 7 and 8 March make
        // five days.
        THierarchieOsobRefektaBrowser::SetRangeDialog([](TDateTime& from, TDateTime& to) {
            from = EncodeDateTime(QDate(2024, 3, 4));
            to = EncodeDateTime(QDate(2024, 3, 8));
            return true;
        });
        f.dialogs->answerMessage(mrYes); // order for all
        f.dialogs->answerMessage(mrNo); // no list of the errors
        // The answers must be queued before this call, because the questions are asked while it
        // runs.
        list->A_ObjednaniPodlePlanuExecute();
        QVERIFY(f.messageTexts().contains(
            QStringLiteral("Při objednávání se vyskytly chyby!\nPřejete si zobrazit seznam chyb?")));
        // Filtering by user and time stamp counts just the orders made in this run, and proves
        // both values were written.
        auto ordered = [&](const TEmployment& e) {
            return f.scalar(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE OsobniCislo = '%1' AND Uzivatel = "
                                           "'EVA' AND DatumCasObjednani = '2024-03-01 06:45:00'")
                                .arg(e.OsobniCislo))
                .toInt();
        };
        // One item a day over five days gives five rows.
        QCOMPARE(ordered(kPrepaid), 5);
        QCOMPARE(ordered(kBilled), 0);
        // The person after the failed one still gets the orders.
        QCOMPARE(ordered(kSecondNew), 5);
    }
};

QTEST_MAIN(TestMealPlanOrdering)
#include "tst_meal_plan_ordering.moc"
