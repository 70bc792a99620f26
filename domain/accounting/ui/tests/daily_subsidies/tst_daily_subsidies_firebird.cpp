/*
 * Runs the shared daily-subsidies conditions on a Firebird server, skips when that engine cannot
 * start, and drops the fixture state after every case.
 */
#include "DailySubsidiesFixture.h"

using namespace dailytest;

class TestDailySubsidiesFirebird : public QObject, DailyFixture {
    Q_OBJECT

private slots:
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    void conditionsOnFirebird()
    {
        if (!start(Engine::Firebird))
            QSKIP("no Firebird server");
        runConditions();
    }

};

QTEST_MAIN(TestDailySubsidiesFirebird)
#include "tst_daily_subsidies_firebird.moc"
