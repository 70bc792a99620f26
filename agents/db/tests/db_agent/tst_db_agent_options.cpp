// The database agent on one SQLite database for every case: the task and
// the options, their texts and final messages, and the help text.

#include "DBAgentRunner.h"

// Checks how the agent answers bad command lines and what its help says. Each row of options_data
// is one agent run through run(), judged by exit code, log and final message; helpText builds the
// application object directly and runs no task. The database is set up once before the first slot
// and torn down after the last, so the rows share it and none may depend on changes made by
// another.
class TestDBAgentOptions : public TDBAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUp(Engine::SQLite); }
    void cleanupTestCase() { tearDown(); }

    // Each row holds the arguments, a fragment the log must contain and the complete final
    // message. QTest needs the columns declared before the first row, and the values of a row in
    // the same order.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("finalMessage");
        // The help text knows tasks 0 and 1, so 2 is the first number past them.
        QTest::newRow("task 2") << QStringList { "2" } << "\r\nChybně zadáno číslo úlohy!"
                                << "Chyba při provedení úlohy agenta \"Refekta_Agent_DB\" !";
        // Without a script the final message still names one, as an empty pair of quotes.
        QTest::newRow("no script") << QStringList { "0" } << "\r\nNení zadán parametr -script: !"
                                   << "Chyba při provedení SQL skriptu \"\" !";
        // The log has to give both the failing step and its cause, the file that could not be
        // read, each on its own line.
        QTest::newRow("missing file")
            << QStringList { "0", "-script:/nonexistent/x.sql" }
            << "\r\nChyba při provedení SQL skriptu ze souboru: \"/nonexistent/x.sql\" !\r\nChyba při načtení "
               "souboru: /nonexistent/x.sql !\r\n"
            << "Chyba při provedení SQL skriptu \"/nonexistent/x.sql\" !";
        QTest::newRow("no destination") << QStringList { "1" } << "\r\nNení zadán parametr -destination: !"
                                        << "Chyba při zálohování databáze!.";
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, logged);
        QFETCH(QString, finalMessage);
        const TAgentRun r = run(arguments);
        QCOMPARE(r.exitCode, 1);
        // The log may hold other lines around the expected ones, so a fragment is enough here,
        // while the final message must match exactly.
        QVERIFY2(r.log.contains(logged), qPrintable(r.log));
        QCOMPARE(r.finalMessage, finalMessage);
    }

    void helpText()
    {
        // The version is asked for at run time, so the expected text stays valid when the version
        // number changes.
        TDBAgentApplication agent(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"));
        const QString golden = QStringLiteral("Agent pro práci s databází. ver. ") + GetOwnFileVersion()
            + QStringLiteral(
                "\r\n\r\nRefekta_Agent_DB.exe <úloha> [-script:<SQL soubor>] [-destination:<sobor/adresář>] [... "
                "ostatní volby]\r\n\r\n<úloha>  - Určuje typ provedené úlohy:\r\n\t0 - Provedení SQL skriptu.\r\n"
                "\t1 - Zálohování databáze.\r\n\r\n-script:<SQL soubor>\t  - Určuje soubor s SQL skriptem který "
                "bude proveden. Jednotlivé SQL příkazy v souboru jsou oddělené středníkem.\r\n"
                "-destination:<soubor/adresář>  - Určuje cílový soubor zálohy databáze (pro MSSQL/Firebird "
                "databázi), nebo cílový adresář pro MDB databázi.\r\n\t\t\t   Do názvu souboru/adresáře je možno "
                "vkládat proměnné formátující aktuální datum a čas mezi znaky: \"<\" a \">\",\r\n\t\t\t   např.: "
                "\"c:\\backup\\date<yyyymmdd>.bak\", \"c:\\bak\\day<dd>_time<hhnnss>.bak\", "
                "\"c:\\bak\\dayOfWeek<ddd>.bak\" .\r\n\r\nOstatní volby:\r\n\r\n");
        // The qualified call bypasses the override and gets the base class's part, which must
        // follow the agent's own text with nothing between.
        QCOMPARE(agent.getHelpText(), golden + agent.TAbstractAgentApplication::getHelpText());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDBAgentOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_agent_options.moc"
