// Agents killed while the terminal holds a record request.
#include "SpoolKillFixture.h"

using namespace spoolkilltest;

// Both tests run the same cycle: kill the agent at a chosen request, run it again unhindered, and
// check that each record was stored once.
class TestTerminalSpoolKill : public QObject, TSpoolKillFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { prepare(); }
    void cleanup() { tearDown(); }

    // Killed while the terminal holds the k-th request.
    void killAtTheTerminal_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::addColumn<int>("k");
        QTest::newRow("direct, 5th request") << false << 5;
        QTest::newRow("threaded, 7th request") << true << 7;
    }
    void killAtTheTerminal()
    {
        QFETCH(bool, threaded);
        QFETCH(int, k);
        // The k-th record request is held, and a file named after hold() with .held added tells
        // the test that the moment has come.
        setParameters(QStringLiteral("T1"), QStringLiteral("ThreadedWriting=%1\r\nHoldAt=receiveOfDispenseRecord@%2:%3")
                                                 .arg(threaded ? 1 : 0)
                                                 .arg(k)
                                                 .arg(hold()));
        killWhen(m_dir->path(), [this] { return QFile::exists(hold() + QStringLiteral(".held")); });
        // Direct writing stores each record before asking for the next, so with k = 5 exactly 4
        // rows exist. The threaded writer may lag behind the requests, so no count is checked
        // there.
        if (!threaded)
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")), k - 1);
        // Written again without HoldAt, or the second run would be held as well.
        setParameters(QStringLiteral("T1"), QStringLiteral("ThreadedWriting=%1").arg(threaded ? 1 : 0));
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-terminals:T1") });
        QVERIFY2(r.result == 0, qPrintable(r.log));
        checkEveryRecordOnce();
    }
};

QTEST_MAIN(TestTerminalSpoolKill)
#include "tst_terminal_spool_kill.moc"
