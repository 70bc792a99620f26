// The repeats of a terminal whose task fails, and their log lines.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

// Makes sending the date and time (task 4) fail at T1, for good or just once, and reads from
// registered() how often each terminal was attempted. The log and the result then show whether the
// last attempt or an earlier one decided the outcome.
class TestTerminalAgentRepeats : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void repeats_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<int>("repeatLines");
        // The line announcing a repeat is logged only when there is a delay, so two repeats
        // without one give 0 lines.
        QTest::newRow("no delay") << QStringLiteral("0") << 0;
        QTest::newRow("one second") << QStringLiteral("1") << 1;
    }

    // A terminal that keeps failing is attempted once more for each repeat.
    void repeats()
    {
        QFETCH(QString, delay);
        QFETCH(int, repeatLines);
        setParameters(QStringLiteral("T1"), QStringLiteral("Fail=sendCurrentDateTime"));
        // Two repeats without a delay, one after a second's delay.
        const QString count = repeatLines == 0 ? QStringLiteral("2") : QStringLiteral("1");
        const TAgentRun r = run({ QStringLiteral("4"), QStringLiteral("-terminals:T1;T2"),
            QStringLiteral("-repeatCount:") + count, QStringLiteral("-repeatDelay:") + delay });
        // The first attempt comes on top of the repeats: a count of 2 gives T1, T1, T1, T2. T1's
        // attempts are used up before T2 has its turn.
        QStringList expected(count.toInt() + 1, QStringLiteral("T1"));
        expected << QStringLiteral("T2");
        QCOMPARE(registered(), expected);
        QCOMPARE(r.log.count(QStringLiteral("Spuštěno opakování úlohy pro terminál: T1")), repeatLines);
        QCOMPARE(r.result, 1);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Při nastavení data a času do terminálů došlo k chybám!"));
        QVERIFY(r.log.contains(QStringLiteral("Úloha pro terminál: T2 provedena úspěšně.")));
        QVERIFY(!r.log.contains(QStringLiteral("Úloha pro terminál: T1 provedena úspěšně.")));
    }

    void repeatThatSucceeds()
    {
        setParameters(QStringLiteral("T1"),
            QStringLiteral("FailOnce=sendCurrentDateTime:%1").arg(m_dir->filePath(QStringLiteral("failed-once"))));
        const TAgentRun r = run({ QStringLiteral("4"), QStringLiteral("-terminals:T1"), QStringLiteral("-repeatCount:1") });
        QCOMPARE(registered(), (QStringList { QStringLiteral("T1"), QStringLiteral("T1") }));
        // A later success makes up for the failed attempt, so the result is 0, though the error
        // line of the first attempt stays in the log.
        QCOMPARE(r.result, 0);
        QVERIFY2(r.log.contains(QStringLiteral("Chyba při nastavení data a času terminálu: T1")), qPrintable(r.log));
        QVERIFY(r.log.contains(QStringLiteral("Úloha pro terminál: T1 provedena úspěšně.")));
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentRepeats)
#include "tst_terminal_agent_repeats.moc"
