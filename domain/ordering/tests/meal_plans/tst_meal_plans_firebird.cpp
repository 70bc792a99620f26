// One employment's plan orders written all or none, on Firebird.
#include "MealPlansFixture.h"

using namespace mealplantest;

class TestMealPlansFirebird : public QObject, MealPlanFixture {
    Q_OBJECT

private slots:
    void init()
    {
        // The hook is set here as well, because this test is a program of its own.
        TMgr_Objednavani::SetServerClock([](TADOConnection&) { return kServer; });
    }
    void cleanup()
    {
        TStravovaciPlan::SetInsertSeamForTests({});
        TMgr_Objednavani::SetServerClock({});
        m_f.reset();
        c = nullptr;
    }

    void aFailureLeavesNoneOfTheEmploymentsOrders()
    {
        // Runs the shared scenario on Firebird, where the rollback and the repeated runs must give
        // the same orders as on SQLite.
        failureLeavesNoneOfTheEmploymentsOrders(Engine::Firebird);
    }
};

QTEST_MAIN(TestMealPlansFirebird)
#include "tst_meal_plans_firebird.moc"
