// The script agent as a program: a stored script run with the agent's
// variables and the functions of the client, a locked script under the
// installation's key byte, the option's forms and a missing option.

#include "ScriptAgentRunner.h"

class TestScriptAgent : public TScriptAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void runsTheScriptWithItsVariablesAndFunctions()
    {
        storeScript(QStringLiteral("Kat A"), QStringLiteral("Skript B"), variablesScript());
        // The quotes let category and name contain spaces. They are not part of the value, as the
        // final message shows.
        const TAgentRun r = run({ QStringLiteral("-script:\"Kat A/Skript B\""), QStringLiteral("-user:Planovac") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage, QStringLiteral("Skript \"Kat A/Skript B\" proveden úspěšně."));
        QCOMPARE(seen(QStringLiteral("UserName")), QStringLiteral("Planovac"));
        QCOMPARE(seen(QStringLiteral("IsExecutingByAgent")), QStringLiteral("ano"));
        // launch() sets the agent's clock to 15 February 2024, so the month runs from 1 to 29
        // February in this leap year.
        QCOMPARE(seen(QStringLiteral("PocatekAktObdobi")), QStringLiteral("1.2.2024"));
        QCOMPARE(seen(QStringLiteral("KonecAktObdobi")), QStringLiteral("29.2.2024"));
        QCOMPARE(seen(QStringLiteral("DecimalSeparator")), QStringLiteral(","));
        QCOMPARE(seen(QStringLiteral("DateSeparator")), QStringLiteral("."));
        QCOMPARE(seen(QStringLiteral("RIGHTS")), QStringLiteral("[]"));
        QCOMPARE(seen(QStringLiteral("DBUtils")), QStringLiteral("ano"));
        QCOMPARE(seen(QStringLiteral("GStrUtil")), QStringLiteral("a+b+c"));
        QCOMPARE(seen(QStringLiteral("GNumbers")), QStringLiteral("ano"));
        QCOMPARE(seen(QStringLiteral("GDatUtil")), QStringLiteral("1.3.2024"));
        QCOMPARE(seen(QStringLiteral("FormatFc")), QStringLiteral("ano"));
        // Only proves that the function could be called and its result stored; the value itself is
        // left open.
        QVERIFY(seen(QStringLiteral("GEventParameters")) != QLatin1String("?"));
        // The script passes "SELECT a FROM b WHERE c = 1", so the FROM part must name b.
        QVERIFY2(seen(QStringLiteral("GSQLUtils")).contains(QLatin1Char('b')), qPrintable(seen("GSQLUtils")));
    }

    // Locked with the installation's own byte, which only its REFEKTA.CCF
    // tells the agent.
    void lockedScriptUnderTheInstallationsKeyByte()
    {
        const quint8 key = 0x3C;
        // With the default byte the test would also pass if the agent ignored its configuration.
        QVERIFY(key != DefaultScriptKeyByte);
        // The byte scrambles the script here, in the test process. The agent is another process
        // and learns the same byte from the file configure() writes below.
        SetScriptKeyByte(key);
        storeScript(QStringLiteral("Kat"), QStringLiteral("Zamceny"),
            QStringLiteral("begin\n") + out(QStringLiteral("Zamceny"), QStringLiteral("'ano'")) + QStringLiteral("end."),
            QStringLiteral("heslo"));
        configure(m_f->database().connectionString(), key);
        const TAgentRun r = run({ QStringLiteral("-script:Kat/Zamceny") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(seen(QStringLiteral("Zamceny")), QStringLiteral("ano"));
    }

    void scriptNotFound_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("category");
        // Without "/" the name is empty; a leading "/" is skipped, so the
        // name becomes the category.
        QTest::newRow("category only") << QStringLiteral("Kat") << QStringLiteral("Kat");
        QTest::newRow("leading slash") << QStringLiteral("/Kat") << QStringLiteral("Kat");
    }
    void scriptNotFound()
    {
        QFETCH(QString, value);
        QFETCH(QString, category);
        // The category exists and holds a script, so the message comes from the empty name and not
        // from an empty table.
        storeScript(QStringLiteral("Kat"), QStringLiteral("Skript"), QStringLiteral("begin end."));
        const TAgentRun r = run({ QStringLiteral("-script:") + value });
        QCOMPARE(r.exitCode, 1);
        const QString first = QStringLiteral("Chyba při provedení skriptu \"%1\" !").arg(value);
        // The failure arises while the connection is open, so execute() sets the message that
        // names the script.
        QCOMPARE(r.finalMessage, first);
        QVERIFY2(r.log.contains(first + QStringLiteral("\r\n")
                     + QStringLiteral("Skript s názvem \"\" v kategorii \"%1\" nenalezen!").arg(category)),
            qPrintable(r.log));
    }

    void missingOption()
    {
        const TAgentRun r = run({});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.log.contains(QStringLiteral("\r\nNení zadán parametr -script: !")), qPrintable(r.log));
        // Here execute() stops before it connects and sets no final message, so the general text
        // of the agent appears.
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení úlohy agenta \"Refekta_Agent_Script\" !"));
    }

};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestScriptAgent agent;
    // qExec returns 0 only when no test failed, and that becomes the program's exit code.
    return QTest::qExec(&agent, argc, argv);
}

#include "tst_script_agent.moc"
