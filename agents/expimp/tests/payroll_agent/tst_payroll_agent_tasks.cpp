// The payroll agent's task check, its settings, the period, and the
// arguments the main window starts it with.

#include "PayrollAgentRunner.h"

using namespace payrollagent;

// Starts the agent as a separate run in a folder of its own and judges it by exit code, log, final
// message and the files and rows it leaves. The cases go from a wrong task number, through a bad
// and a missing period, to the argument lists of the main window. Each case stores the definitions
// it needs before it calls run(), and the agent works on the fixture's own database, so the test
// can query the results directly.
class TestPayrollAgentTasks : public PayrollAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void wrongTaskBeforeTheDatabase()
    {
        // With the settings gone, the wrong number must still get its own message, which shows
        // that it is checked before the settings are needed.
        TDBPublicBlobVariables::DBDeleteVariable(c, QStringLiteral("REFEKTA"), GlobalApplicationSettingsVariable);
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        TAgentRun r = run(folder, { QStringLiteral("2"), QStringLiteral("-name:A") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.log, QStringLiteral("\rChybně zadáno číslo úlohy!\r\n"));
        // the framework's text: the job sets none
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení úlohy agenta \"Refekta_Agent_ExpImp\" !"));
        // without stored settings a task fails with the reader's error
        r = run(folder, { QStringLiteral("1"), QStringLiteral("-name:A") });
        QCOMPARE(r.exitCode, 1);
        // The wrong-task message contains "úlohy", so its absence tells the two failures apart. A
        // leading \r and a closing \r\n make three characters, so more than three means there is a
        // message between them.
        QVERIFY2(r.log.startsWith(QLatin1Char('\r')) && !r.log.contains(QLatin1String("úlohy")), qPrintable(r.log));
        QVERIFY(r.log.size() > 3);
    }

    void period()
    {
        exportDefinition(QStringLiteral("M1"), QStringLiteral("m1_%yyyymm%.txt"));
        exportDefinition(QStringLiteral("M2"), QStringLiteral("m2_%yyyymm%.txt"));
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        // One bad period must be reported for both names: the failure of M1 does not keep M2 from
        // being tried.
        TAgentRun r = run(folder, { QStringLiteral("0"), QStringLiteral("-name:M1;M2"), QStringLiteral("-period:2024-13") });
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.log.split(QStringLiteral("\r\n"));
        // Two lines for each of the two exports, and the empty piece that split() leaves after the
        // last \r\n.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Při provedení exportu \"M1\" došlo k chybám!"));
        // The message has single \r characters inside, which do not split it, so it stays one
        // element. The start takes 39 characters; more than 40 with a closing \r leaves room for a
        // reason.
        QVERIFY2(lines[1].startsWith(QStringLiteral("Neplatná hodnota parametru: -period: !\r")) && lines[1].size() > 40
                && lines[1].endsWith(QLatin1Char('\r')),
            qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("Při provedení exportu \"M2\" došlo k chybám!"));
        QCOMPARE(lines[3], lines[1]);
        // Neither export may leave a file when its period is refused.
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("m?_*") }), QStringList());
        // without -period: the month of today
        r = run(folder, { QStringLiteral("0"), QStringLiteral("-name:m1") });
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.finalMessage, QStringLiteral("Export \"m1\" proběhl úspěšně."));
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("m?_*") }), QStringList { QStringLiteral("m1_202403.txt") });
    }

    void asTheMainWindowStartsIt()
    {
        importDefinitions();
        exportDefinition(QStringLiteral("Mzdy"), QStringLiteral("mzdy_%yyyymm%.txt"));
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        // An empty -SubDivList: must be accepted, and the user name has a blank and accented
        // letters that must reach SYS_LOG unharmed.
        TAgentRun r = run(folder,
            { QStringLiteral("0"), QStringLiteral("-name:Mzdy"), QStringLiteral("-period:2024-02"),
                QStringLiteral("-SubDivList:"), QStringLiteral("-alwaysLog"), QStringLiteral("-user:mzdová účetní"),
                QStringLiteral("-ct:15") },
            true);
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        // %yyyymm% takes the month of -period:, not today's.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("mzdy_202402.txt"))));
        // each result row has a moment of its own
        m_time = QTime(12, 1);
        r = run(folder,
            { QStringLiteral("1"), QStringLiteral("-name:A"), QStringLiteral("-alwaysLog"),
                QStringLiteral("-user:mzdová účetní"), QStringLiteral("-ct:15") },
            true);
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(imported(), QStringList { QStringLiteral("801") });
        // The closing % lets more text follow the message. A count of exactly 1 for each run shows
        // that it was logged once under the given user.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE UserName = 'mzdová účetní' AND "
                                      "GComment LIKE 'Export \"Mzdy\" proběhl úspěšně.%'")),
            1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE UserName = 'mzdová účetní' AND "
                                      "GComment LIKE 'Import \"A\" proběhl úspěšně.%'")),
            1);
    }
};

QTEST_MAIN(TestPayrollAgentTasks)
#include "tst_payroll_agent_tasks.moc"
