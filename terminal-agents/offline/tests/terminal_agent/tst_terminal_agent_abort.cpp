// An abort request to the terminal agent: the job runs to its end, and only
// the result and the final message tell of the request.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

// Holds the agent inside its dispense reading at T1, asks it to abort, and lets it go on only when
// its status shows the request. Files in the fixture's folder keep the two processes in step: the
// agent's ".held" file says that it has arrived, and the test's "go" file frees it. Both terminals
// must still be worked through, whatever the result says.
class TestTerminalAgentAbort : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void abortWhileHeld_data()
    {
        QTest::addColumn<bool>("laterFailure");
        QTest::newRow("all else succeeds") << false;
        QTest::newRow("a later terminal fails") << true;
    }
    void abortWhileHeld()
    {
        QFETCH(bool, laterFailure);
        const QString go = m_dir->filePath(QStringLiteral("go"));
        setParameters(QStringLiteral("T1"), QStringLiteral("HoldAt=beginOfDispenseReceiving@1:%1").arg(go));
        if (laterFailure)
            setParameters(QStringLiteral("T2"), QStringLiteral("Fail=beginOfDispenseReceiving"));
        QFile::remove(callLog());
        TAgentExecutor e(QStringLiteral("Refekta_Agent_Terminal"), { QStringLiteral("2"), QStringLiteral("-noLog") },
            m_dir->path());
        e.setStatusReadTimeout(120000);
        e.launchAgent(true, false, 1);
        offlinetest::waitForFile(go + QStringLiteral(".held"));
        e.sendAbortRequest();
        // Result 2 shows that the request has been taken in. If T1 were released earlier, the job
        // could end before the request reached it.
        do
            e.loadStatusFormAgent();
        while (e.status()->agentResult() != 2);
        // The file only has to exist, so it is created empty.
        QFile release(go);
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        const int exitCode = e.getAgentExitCode(true);
        // Both terminals were still run to their end.
        QCOMPARE(registered(), (QStringList { QStringLiteral("T1"), QStringLiteral("T2") }));
        QVERIFY(!offlinetest::callsOf(offlinetest::readCallLog(callLog()), QStringLiteral("endOfDispenseReceiving")).isEmpty());
        if (laterFailure) {
            // A failure outranks the abort: the result was 2 while T1 was held, and T2's failure
            // turns it into 1, with the failure message and exit code 1.
            QCOMPARE(e.status()->agentResult(), 1);
            QCOMPARE(e.status()->finalMessage(), QStringLiteral("Při načítání výdejů jídla z terminálů došlo k chybám!"));
            QCOMPARE(exitCode, 1);
        } else {
            QCOMPARE(e.status()->agentResult(), 2);
            QVERIFY2(e.status()->finalMessage().endsWith(QStringLiteral("přerušena uživatelem!")),
                qPrintable(e.status()->finalMessage()));
            QCOMPARE(exitCode, 2);
        }
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentAbort)
#include "tst_terminal_agent_abort.moc"
