// The setting tasks (4 to 6) of the terminal agent: their operations in
// order and their final messages; a terminal that cannot be bound.
#include "AgentFixture.h"

using namespace agenttest;

namespace {

// Runs each setting task on the terminal its row names and compares the operations, result and
// final message with that row. A last case breaks T1's driver to show that one terminal's failure
// does not keep the next from being served.
class TestTerminalAgentSettings : public QObject, TAgentFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void taskTable_data() { addTaskRows(4, 6); }

    void taskTable()
    {
        QFETCH(int, task);
        QFETCH(QString, terminal);
        QFETCH(QStringList, operations);
        const TAgentRun r = run({ QString::number(task), QStringLiteral("-terminals:") + terminal });
        // The fetched variable hides the fixture's method of the same name, hence the qualified
        // call.
        QCOMPARE(TAgentFixture::operations(), operations);
        QCOMPARE(r.result, 0);
        QTEST(r.finalMessage, "finalMessage");
        if (task == 1)
            QVERIFY2(r.log.contains(QStringLiteral("Terminál: A - počet ID médií: 0")), qPrintable(r.log));
        if (task == 3)
            QVERIFY2(r.log.contains(QStringLiteral("Terminál: T1 - počet ID médií: 0 - počet objednávek: 0")),
                qPrintable(r.log));
    }

    void missingDriverLibrary()
    {
        // The change must be in the database before the agent starts. T1 then fails too early to
        // be registered, while T2 is still read and the result becomes 1.
        c->Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Missing_R' WHERE Kod = 'T1'"));
        const TAgentRun r = run({ QStringLiteral("2") });
        QCOMPARE(registered(), QStringList { QStringLiteral("T2") });
        QVERIFY2(r.log.contains(QStringLiteral("Chyba při provedení úlohy pro terminál: T1")), qPrintable(r.log));
        QCOMPARE(r.result, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Při načítání výdejů jídla z terminálů došlo k chybám!"));
    }
};

} // namespace

QTEST_MAIN(TestTerminalAgentSettings)
#include "tst_terminal_agent_settings.moc"
