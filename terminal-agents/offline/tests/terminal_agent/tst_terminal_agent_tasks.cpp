// The reading and generating tasks (0 to 3) of the terminal agent: their
// operations in order and their final messages.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

// Runs each reading or generating task on the terminal its row names, then compares the operations
// in their order, the result and the final message with that row. Tasks 1 and 3 also have to log
// their counts.
class TestTerminalAgentTasks : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void taskTable_data() { addTaskRows(0, 3); }

    void taskTable()
    {
        QFETCH(int, task);
        QFETCH(QString, terminal);
        QFETCH(QStringList, operations);
        const TAgentRun r = run({ QString::number(task), QStringLiteral("-terminals:") + terminal });
        QCOMPARE(TAgentFixture::operations(), operations);
        QCOMPARE(r.result, 0);
        // QTEST compares with the row's "finalMessage" column directly, so that column is not
        // fetched above.
        QTEST(r.finalMessage, "finalMessage");
        // These log lines name fixed terminals, so the row of task 1 has to use A and that of task
        // 3 T1.
        if (task == 1)
            QVERIFY2(r.log.contains(QStringLiteral("Terminál: A - počet ID médií: 0")), qPrintable(r.log));
        if (task == 3)
            QVERIFY2(r.log.contains(QStringLiteral("Terminál: T1 - počet ID médií: 0 - počet objednávek: 0")),
                qPrintable(r.log));
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentTasks)
#include "tst_terminal_agent_tasks.moc"
