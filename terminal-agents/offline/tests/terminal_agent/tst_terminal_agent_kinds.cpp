// The kinds of terminals each task takes, and a reading that fails before
// a generation.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

class TestTerminalAgentKinds : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void kinds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("terminals");
        QTest::newRow("task 2 takes dispensing terminals")
            << QStringList { QStringLiteral("2") } << QStringList { QStringLiteral("T1"), QStringLiteral("T2") };
        QTest::newRow("task 0 takes ordering terminals")
            << QStringList { QStringLiteral("0"), QStringLiteral("-canteens:J1") }
            << QStringList { QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("a") };
    }

    void kinds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, terminals);
        const TAgentRun r = run(arguments);
        QCOMPARE(registered(), terminals);
        QVERIFY2(r.result == 0, qPrintable(r.log));
        QCOMPARE(r.exitCode, 0);
    }

    // The failed reading does not stop the generation of the same attempt;
    // the attempt is then repeated as a whole.
    void readingFailsGenerationRuns()
    {
        setParameters(QStringLiteral("A"), QStringLiteral("Fail=beginOfOredrsReceiving"));
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-terminals:A"), QStringLiteral("-repeatCount:1") });
        QCOMPARE(registered(), (QStringList { QStringLiteral("A"), QStringLiteral("A") }));
        const QStringList ops = operations();
        QCOMPARE(ops.count(QStringLiteral("userInformaitonsAreSupported")), 2);
        QCOMPARE(r.result, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Při generování jídelníčku do objednávacích terminálů došlo k chybám!"));
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentKinds)
#include "tst_terminal_agent_kinds.moc"
