// The utilities agent on SQLite, one database for every case: the options
// and their errors, task 0 and its failure, the properties and the help
// text.

#include "UtilsAgentRunner.h"

// The slots share one database, filled once in initTestCase, and Qt Test runs them in the order of
// their declaration. The option cases and missingSourceType change nothing, task0AccessGroups then
// writes the groups, and task0Refused needs those groups to be there. A new slot that changes rows
// has to respect that order or undo its change; properties and helpText only construct the agent
// and run no task.
class TestUtilsAgentOptions : public TUtilsAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Seeding goes on only after a successful setUp; on false no rows are written.
        if (!setUp(Engine::SQLite))
            return;
        sourceType();
        division(7, QStringLiteral("X"), QStringLiteral("x"));
    }
    void cleanupTestCase() { tearDown(); }

    // Each row holds the arguments after the program name and a text the log must contain. A value
    // that is missing or empty expects the parameter message alone, one that cannot be converted
    // expects a second line quoting the value.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("logged");
        QTest::newRow("task 3") << QStringList { "3", "-subDivType:20" } << "\r\nChybně zadáno číslo úlohy!";
        QTest::newRow("no task") << QStringList { "-subDivType:20" } << "\r\nChybně zadáno číslo úlohy!";
        QTest::newRow("no source type")
            << QStringList { "1" } << "\r\nNeplatná hodnota parametru: -subDivType: !";
        // The option is present here but nothing follows the colon, which has to be reported just
        // like an option left out.
        QTest::newRow("empty source type")
            << QStringList { "0", "-subDivType:" } << "\r\nNeplatná hodnota parametru: -subDivType: !";
        QTest::newRow("source type no number")
            << QStringList { "1", "-subDivType:x" }
            << "\r\nNeplatná hodnota parametru: -subDivType: !\r\n'x' není platná celočíselná hodnota";
        // The source type is valid in this row and the next, so the message can only come from the
        // destination type.
        QTest::newRow("no destination type")
            << QStringList { "2", "-subDivType:20" } << "\r\nNeplatná hodnota parametru: -dstSubDivType: !";
        // The leading digit of 2x is not enough: the whole text has to be a number.
        QTest::newRow("destination type no number")
            << QStringList { "2", "-subDivType:20", "-dstSubDivType:2x" }
            << "\r\nNeplatná hodnota parametru: -dstSubDivType: !\r\n'2x' není platná celočíselná hodnota";
    }
    // In the program's own process: every check fails before the agent
    // connects, so nothing else is needed.
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, logged);
        // The argument list starts with the program name, so kAgent goes before the row's
        // arguments; without it the task number would be taken for the name.
        TUtilsAgentApplication agent(QStringLiteral("REFEKTA"), m_dir->filePath(QStringLiteral("REFEKTA.CCF")),
            QStringList { kAgent } + arguments);
        agent.construct();
        agent.execute();
        QCOMPARE(agent.statusNotificator().agentResult(), 1);
        const QString log = agent.statusNotificator().getLogText();
        // The log may hold more than the expected text, hence contains; a failure prints the whole
        // log.
        QVERIFY2(log.contains(logged), qPrintable(log));
    }

    // Through the program: result 1, the framework's final message and no
    // change.
    void missingSourceType()
    {
        // The snapshot before the run is compared with one after it, so a failed run that still
        // wrote something is caught.
        const QStringList before = everything();
        const TAgentRun r = run({ QStringLiteral("1") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.log.contains(QStringLiteral("\r\nNeplatná hodnota parametru: -subDivType: !")), qPrintable(r.log));
        // A bad option ends with this general message, while a failure inside task 0 has its own,
        // naming the division type, as task0Refused expects.
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při provedení úlohy agenta \"Refekta_Agent_Utils\" !"));
        QCOMPARE(everything(), before);
    }

    // After the options, which changed nothing: the groups of source type
    // 20 replace the one there.
    void task0AccessGroups() { accessGroupsAsTheRoutineGives(false); }
    // A refused member insert keeps the groups of the last run.
    void task0Refused()
    {
        // RAISE(ABORT) fails the insert and undoes just that statement; what the run changed
        // earlier in its transaction stays until the agent rolls it back. The comparison of
        // snapshots at the end therefore tests the agent's rollback and not SQLite's.
        c->Execute(QStringLiteral("CREATE TRIGGER refuse_access BEFORE INSERT ON PrirazeniOsobDoPristSkup BEGIN "
                                  "SELECT RAISE(ABORT, 'nelze'); END"));
        const QStringList before = everything();
        const TAgentRun r = run({ QStringLiteral("0"), QStringLiteral("-subDivType:20") });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage,
            QStringLiteral("Při synchronizaci skupin osob pro zabezpečení v aplikaci podle typu rozdělení: 20 došlo k "
                           "chybám!"));
        QCOMPARE(everything(), before);
        // The trigger belongs to the shared database and would refuse member inserts in later
        // slots too.
        c->Execute(QStringLiteral("DROP TRIGGER refuse_access"));
    }

    // The getters are read straight after construction, without construct or execute. Task 2
    // without a destination type is an error when executed, as the option rows show, but here it
    // just reads as -1.
    void properties()
    {
        TUtilsAgentApplication agent(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"),
            { QStringLiteral("Refekta_Agent_Utils"), QStringLiteral("2"), QStringLiteral("-srcSubDivList:;A;;B c;"),
                QStringLiteral("-dstSubDiv:D"), QStringLiteral("-subDivType:7") });
        // Empty entries vanish and inner spaces stay: ;A;;B c; gives the two codes A and B c.
        QCOMPARE(agent.srcSubdivisionList(), (QStringList { "A", "B c" }));
        QCOMPARE(agent.dstSubdivision(), QStringLiteral("D"));
        QCOMPARE(agent.subdivisionType(), 7);
        QCOMPARE(agent.dstSubdivisionType(), -1);
    }

    // Pins the agent's own part of the help text to the character, tabs and line ends included.
    // The version is taken from GetOwnFileVersion, so a new version number does not break the
    // comparison.
    void helpText()
    {
        TUtilsAgentApplication agent(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"));
        const QString golden = QStringLiteral("Pomocný agent Refekty. ver. ") + GetOwnFileVersion()
            + QStringLiteral(
                "\r\n\r\nRefekta_Agent_Utils.exe <úloha> -subDivType:<typ rozdělení> [-srcSubDivList:<seznam "
                "rozdělení>] [-dstSubDivType:<typ rozdělení> [-dstSubDiv:<rozdělení>]] [... ostatní volby]\r\n\r\n"
                "<úloha>  - Určuje typ provedené úlohy:\r\n"
                "\t0 - Synchronizace skupin osob pro zabezpečení v aplikaci podle rozdělení.\r\n"
                "\t1 - Synchronizace skupin osob podle rozdělení.\r\n"
                "\t2 - Synchronizace typu rozdělení podle jiného typu rozdělení.\r\n\r\n"
                "-subDivType:<typ rozdělení>\t\t- Určuje kód zdrojového typu rozdělení pro které bude úloha "
                "provedena.\r\n"
                "-srcSubDivList:<seznam rozdělení>\t- Určuje zdrojový seznam kódů rozdělení, oddělený středníkem, "
                "pro které bude úloha 2 provedena.\r\n"
                "\t\t\t\t  Pokud není zadán zdrojový seznam rozdělení, pak jsou všechna rozdělení zdrojového typu\r\n"
                "\t\t\t\t  synchronizována do cílového typu.\r\n"
                "-dstSubDivType:<typ rozdělení>\t- Určuje kód cílového typu rozdělení pro které bude úloha 2 "
                "provedena.\r\n"
                "-dstSubDiv:<rozdělení>\t\t- Určuje kód cílového rozdělení pro které bude úloha 2 provedena.\r\n"
                "\t\t\t\t  Pokud je dáno cílové rozdělení budou všichni členové zdrojových rozdělení přiřazeni na "
                "toto cílové rozdělení.\r\n"
                "\t\t\t\t  Cílové rozdělení musí být předem vytvořeno a při synchronizaci se nemaže.\r\n"
                "\r\nOstatní volby:\r\n\r\n");
        // The qualified call skips the agent's override and gives the base class text, which must
        // follow the agent's part unchanged.
        QCOMPARE(agent.getHelpText(), golden + agent.TAbstractAgentApplication::getHelpText());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestUtilsAgentOptions test;
    // The arguments go to Qt Test, so a single slot can be named on the command line; initTestCase
    // still runs, but earlier slots do not, and task0Refused alone starts without the groups of a
    // previous run. The result is the number of failed cases, 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utils_agent_options.moc"
