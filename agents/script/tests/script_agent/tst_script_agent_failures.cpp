// The script agent when a script fails, when an abort arrives during a
// script, without its database, and its help text.

#include "ScriptAgentRunner.h"

class TestScriptAgentFailures : public TScriptAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void compileAndRunTimeErrors_data()
    {
        QTest::addColumn<QString>("source");
        // The first source is refused before a line of it runs, the second compiles and fails
        // while running.
        QTest::newRow("compile error") << QStringLiteral("begin x := ; end.");
        QTest::newRow("division by zero") << QStringLiteral("var a, b: integer;\nbegin\n  b := 0;\n  a := 1 div b;\nend.");
    }
    void compileAndRunTimeErrors()
    {
        QFETCH(QString, source);
        storeScript(QStringLiteral("Kat"), QStringLiteral("Chyba"), source);
        const TAgentRun r = run({ QStringLiteral("-script:Kat/Chyba") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení skriptu \"Kat/Chyba\" !"));
        // Both kinds of failure give the same two lines: execute() logs the one with the script's
        // name, then the message of the exception, which begins with the general line.
        QVERIFY2(r.log.contains(QStringLiteral("Chyba při provedení skriptu \"Kat/Chyba\" !\r\nChyba při provedení "
                                               "skriptu!\r\n")),
            qPrintable(r.log));
    }

    // The abort arrives while the script waits for a public variable that
    // the test sets only afterwards: the script still ends its writes.
    void abortLetsTheScriptFinish()
    {
        // The loop ends only when Pokracuj has a value, so the script cannot finish before the
        // abort has been sent.
        storeScript(QStringLiteral("Kat"), QStringLiteral("Ceka"),
            QStringLiteral("begin\n  while GetPublicVarValueDefault(connection, '%1', 'Pokracuj', '') = '' do ;\n")
                    .arg(kOut)
                + out(QStringLiteral("Hotovo"), QStringLiteral("'ano'")) + QStringLiteral("end."));
        auto e = launch({ QStringLiteral("-script:Kat/Ceka") });
        e->sendAbortRequest();
        e->loadStatusFormAgent();
        // Lets the script go on. Set any earlier, the script could end first and the run would
        // count as a success.
        TDBPublicVariables::DBSetValue(c, kOut, QStringLiteral("Pokracuj"), QStringLiteral("ano"), QString());
        const TAgentRun r = finish(*e);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.finalMessage, QStringLiteral("Úloha agenta \"Refekta_Agent_Script\" přerušena uživatelem!"));
        // Written after the loop, so it shows that the script ran to its end despite the abort.
        QCOMPARE(seen(QStringLiteral("Hotovo")), QStringLiteral("ano"));
    }

    void unreachableDatabase()
    {
        QString missing = m_f->database().connectionString();
        // Points the connection string at a file in the test's folder that does not exist, and
        // keeps the rest of it.
        missing.replace(ConnectionStringValue(missing, QStringLiteral("Data Source")),
            m_dir->filePath(QStringLiteral("chybi.db")));
        configure(missing);
        const TAgentRun r = run({ QStringLiteral("-script:Kat/Skript") });
        QCOMPARE(r.exitCode, 1);
        // The connection is made before the inner try of execute(), so the text is the agent's
        // general one and not the one naming the script.
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení úlohy agenta \"Refekta_Agent_Script\" !"));
    }

    void helpText()
    {
        TAcriptAgentApplication agent(kApp, QStringLiteral("REFEKTA.CCF"));
        const QString golden = QStringLiteral("Agent pro spouštění skriptů. ver. ") + GetOwnFileVersion()
            + QStringLiteral("\r\n\r\nRefekta_Agent_Script.exe -script:<Název kategorie>/<Název skriptu> [... ostatní "
                             "volby]\r\n\r\n-script:<Název kategorie>/<Název skriptu> - Určuje název kategorie a "
                             "název skriptu který bude proveden.\r\n\r\nOstatní volby:\r\n\r\n");
        // The end comes from the base class, so its options are compared without being copied
        // here.
        QCOMPARE(agent.getHelpText(), golden + agent.TAbstractAgentApplication::getHelpText());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestScriptAgentFailures agent;
    return QTest::qExec(&agent, argc, argv);
}

#include "tst_script_agent_failures.moc"
