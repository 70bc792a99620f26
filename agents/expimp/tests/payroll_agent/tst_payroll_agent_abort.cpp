// An abort sent to the payroll agent at a hold point: the loop over the
// definitions stops after the one in hand, and the job sets no final
// message.

#include "PayrollAgentRunner.h"

using namespace payrollagent;

class TestPayrollAgentAbort : public PayrollAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void noMessageAfterAnAbort_data()
    {
        QTest::addColumn<int>("task");
        QTest::newRow("export") << 0;
        QTest::newRow("import") << 1;
    }
    void noMessageAfterAnAbort()
    {
        QFETCH(int, task);
        importDefinitions();
        exportDefinition(QStringLiteral("A"), QStringLiteral("a.txt"));
        exportDefinition(QStringLiteral("B"), QStringLiteral("b.txt"));
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        const QString fifo = makeFifo();
        auto e = launch(folder, { QString::number(task), QStringLiteral("-name:A;B") },
            (task == 0 ? QStringLiteral("employment#1:") : QStringLiteral("person#1:")) + fifo);
        QVERIFY(waitUntilHeld(*e));
        e->sendAbortRequest();
        release(fifo);
        const TAgentRun r = finish(*e);
        QCOMPARE(r.exitCode, 2);
        // the framework's text: the job sets none
        QCOMPARE(r.finalMessage, QStringLiteral("Úloha agenta \"Refekta_Agent_ExpImp\" přerušena uživatelem!"));
        // the loop stops after the definition in hand
        if (task == 1)
            QCOMPARE(imported(), QStringList { QStringLiteral("801") });
        else
            QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("b.txt"))));
    }

};

QTEST_MAIN(TestPayrollAgentAbort)
#include "tst_payroll_agent_abort.moc"
