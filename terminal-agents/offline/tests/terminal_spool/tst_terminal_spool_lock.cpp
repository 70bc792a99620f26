// Agents killed after spooling a record that the test's write lock keeps
// them from storing.
#include "SpoolKillFixture.h"

using namespace spoolkilltest;

class TestTerminalSpoolLock : public QObject, TSpoolKillFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { prepare(); }
    void cleanup() { tearDown(); }

    // Killed after the agent spooled a record it could not store yet: the
    // test holds the database's write lock.
    void killBeforeTheStore_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("direct") << false;
        QTest::newRow("threaded") << true;
    }
    void killBeforeTheStore()
    {
        QFETCH(bool, threaded);
        setParameters(QStringLiteral("T1"), QStringLiteral("ThreadedWriting=%1").arg(threaded ? 1 : 0));
        {
            TADOConnection lock;
            lock.setConnectionString(m_f->database().connectionString());
            lock.Open();
            lock.BeginTrans();
            lock.Execute(QStringLiteral("UPDATE Terminal SET Popis = Popis WHERE Kod = 'T2'"));
            killWhen(spoolFolder(), [this] { return firstRecordSpooled(); });
            lock.RollbackTrans();
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")), 0);
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-terminals:T1") });
        QVERIFY2(r.result == 0, qPrintable(r.log));
        checkEveryRecordOnce();
    }
};

QTEST_MAIN(TestTerminalSpoolLock)
#include "tst_terminal_spool_lock.moc"
