// The payroll agent's definitions as its command line names them.

#include "PayrollAgentRunner.h"

using namespace payrollagent;

// The first argument selects the task, 0 for export and 1 for import; -name: lists the
// definitions, separated by semicolons.
class TestPayrollAgent : public PayrollAgentTest {
    Q_OBJECT

private Q_SLOTS:
    // The rows are three spellings of the same two names, and each must import both 801 and 802.
    void importNames_data()
    {
        QTest::addColumn<QString>("names");
        QTest::newRow("a blank after the semicolon") << "A; B";
        QTest::newRow("an empty name between") << "A;;B";
        QTest::newRow("other letter case") << "a;b";
    }
    void importNames()
    {
        QFETCH(QString, names);
        importDefinitions();
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        const TAgentRun r = run(folder, { QStringLiteral("1"), QStringLiteral("-name:") + names });
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        // The message quotes the argument as it was given, with its blanks, empty names and letter
        // case.
        QCOMPARE(r.finalMessage, QStringLiteral("Import \"%1\" proběhl úspěšně.").arg(names));
        QCOMPARE(imported(), (QStringList { QStringLiteral("801"), QStringLiteral("802") }));
    }

    void missingDefinitions()
    {
        importDefinitions();
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        TAgentRun r = run(folder, { QStringLiteral("0"), QStringLiteral("-name:Nic") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.log, QStringLiteral("Při provedení exportu \"Nic\" došlo k chybám!\r\nExport s název \"Nic\" neexistuje!\r\r\n"));
        QCOMPARE(r.finalMessage, QStringLiteral("Při provedení exportu \"Nic\" došlo k chybám!"));
        // the others still run; the text keeps the word as given
        r = run(folder, { QStringLiteral("1"), QStringLiteral("-name: Nic ;B") });
        // One missing definition makes the whole run end with 1, even though B is imported.
        QCOMPARE(r.exitCode, 1);
        // The log names the single definition that failed, while the final message quotes the
        // whole list.
        QCOMPARE(r.log, QStringLiteral("Při provedení importu \" Nic \" došlo k chybám!\r\nImport s názvem \" Nic \" neexistuje!\r\r\n"));
        QCOMPARE(r.finalMessage, QStringLiteral("Při provedení importu \" Nic ;B\" došlo k chybám!"));
        QCOMPARE(imported(), QStringList { QStringLiteral("802") });
        // no name at all
        r = run(folder, { QStringLiteral("1") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.log, QStringLiteral("Při provedení importu \"\" došlo k chybám!\r\nNení zadán název importu parametrem -name: !\r\n"));
    }

};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestPayrollAgent)
#include "tst_payroll_agent.moc"
