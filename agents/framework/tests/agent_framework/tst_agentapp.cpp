/*
 * Tests an agent on two levels. Command-line parsing and the help text are checked in this process
 * on TProbeAgent, whose task is empty; whole runs start the sample agent as a child process in a
 * temporary folder. Each run goes through AgentFolder, which prepares the files, fixes the agent's
 * clock and removes the display, so that exit code, output and log rows can be compared word for
 * word. Extra SQL has to be executed before run, and rows are read after it.
 */
#include "LogTable.h"

#include "agents/framework/AbstractAgentApp.h"

#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An agent for reading the command line; it never runs.
class TProbeAgent : public TAbstractAgentApplication {
public:
    // The first argument is the program's path, from which the agent name is taken; the tests pass
    // it ahead of the options.
    explicit TProbeAgent(const QStringList& arguments)
        : TAbstractAgentApplication(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"), arguments)
    {
    }
    void execute() override {}
};

// Given to the agent through its environment and spelled out again in comment(), so the two must
// change together.
const TDateTime FixedNow = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));

// A folder of its own with the sample agent, its configuration file and its database.
struct AgentFolder {
    QTemporaryDir dir;
    QString agent, database;

    // The database is made in both cases, so a test without the configuration file can still show
    // that no row was written.
    explicit AgentFolder(bool withConfiguration = true)
    {
        agent = dir.filePath(QStringLiteral("Sample_Agent"));
        QFile::copy(QStringLiteral(REFEKTA_SAMPLE_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_SAMPLE_AGENT)));
        database = dir.filePath(QStringLiteral("refekta.db"));
        logtable::create(database);
        if (!withConfiguration)
            return;
        auto ccf = TGConfigurationContainer::Create();
        auto parameters = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true),
                                                                QString());
        parameters->setConnectionType(0);
        parameters->SetMDBDatabasePath(database);
        ccf->saveToFile(dir.filePath(QStringLiteral("REFEKTA.CCF")));
    }

    // Uses a connection that is closed again before the agent opens the same file.
    void execute(const QString& sql)
    {
        TADOConnection c;
        c.setConnectionString(logtable::connectionString(database));
        c.Open();
        c.Execute(sql);
        c.Close();
    }

    struct Result {
        // -1 stands for an agent that did not start, ran too long or crashed; no test expects it,
        // so such a run fails the comparison.
        int exitCode = -1;
        QString out;
    };
    // Runs the agent to its end; with master the abort request goes first.
    Result run(const QStringList& arguments, bool abortThroughMaster = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // 17 significant digits bring a double back exactly; fewer could shift the time and with
        // it the text 14:07:09.
        env.insert(QStringLiteral("REFEKTA_TEST_NOW"), QString::number(FixedNow, 'g', 17));
        // Without these variables the agent finds no display, so the runs do not depend on the
        // desktop of the machine.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(agent, arguments);
        if (!p.waitForStarted(30000))
            return {};
        if (abortThroughMaster) {
            // Request 2 aborts and request 3 ends the conversation. The abort may arrive before
            // the task has begun; the notificator keeps it, and the first step returns true.
            p.write("\x02\x03", 2);
            p.waitForBytesWritten(30000);
        }
        p.closeWriteChannel();
        // A run that hangs is killed and waited for, so no agent is left behind when the folder is
        // deleted.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                FromCP1250(p.readAllStandardOutput())};
    }

    QStringList rows() { return logtable::rows(database); }
};

// Builds the expected GComment: final message, command line, times, then the log lines. Start and
// end are equal because the clock stands still, hence a total of 0:00:00.
QString comment(const QString& finalMessage, const QString& commandLine, const QStringList& log)
{
    QString c = finalMessage + QStringLiteral("\r\rParametry agenta: ") + commandLine
                + QStringLiteral("\rČas počátku úlohy: 5.3.2024 14:07:09\rČas ukončení úlohy: 5.3.2024 14:07:09"
                                 "\rCelkový čas úlohy: 0:00:00\r\r");
    for (const QString& l : log)
        c += l + QStringLiteral("\r\n");
    return c;
}

} // namespace

class TestAgentApp : public QObject {
    Q_OBJECT

private slots:
    // Each option from its own argument; the first occurrence wins, "-"
    // forms before "/" forms.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("no time-out") << QStringList{} << "ct" << "15";
        QTest::newRow("-ct:30") << QStringList{"-ct:30"} << "ct" << "30";
        // 15 is the time-out when no valid number is given, so a value that cannot be read ends
        // there too.
        QTest::newRow("-ct:abc") << QStringList{"-ct:abc"} << "ct" << "15";
        QTest::newRow("-CT:7") << QStringList{"-CT:7"} << "ct" << "7";
        // The whole string is one argument, so the -ct:5 within it belongs to the value of
        // -script.
        QTest::newRow("inside another value") << QStringList{"-script:x -ct:5"} << "ct" << "15";
        QTest::newRow("twice") << QStringList{"-ct:5", "-ct:9"} << "ct" << "5";
        QTest::newRow("- beats an earlier /") << QStringList{"/ct:5", "-ct:9"} << "ct" << "9";
        QTest::newRow("/ alone") << QStringList{"/ct:5"} << "ct" << "5";
        QTest::newRow("-startDelay:-5") << QStringList{"-startDelay:-5"} << "startDelay" << "-5";
        QTest::newRow("-startDelay:x") << QStringList{"-startDelay:x"} << "startDelay" << "0";
        // ¤ is the name used for a missing user; it shows up again in the log rows of
        // results_data.
        QTest::newRow("no user") << QStringList{} << "user" << "¤";
        QTest::newRow("empty user") << QStringList{"-user:"} << "user" << "¤";
        QTest::newRow("quoted user") << QStringList{"-user:\"Jan Novák\""} << "user" << "Jan Novák";
        QTest::newRow("user with blanks") << QStringList{"-user:Jan Novák"} << "user" << "Jan Novák";
        QTest::newRow("task") << QStringList{"2", "-noLog"} << "task" << "2";
        // -1 means no task. A first argument that is an option or not a number gives it as well.
        QTest::newRow("no task") << QStringList{"-noLog"} << "task" << "-1";
        QTest::newRow("task not a number") << QStringList{"x"} << "task" << "-1";
        QTest::newRow("/NOLOG") << QStringList{"/NOLOG"} << "noLog" << "1";
        QTest::newRow("-nolog") << QStringList{"-nolog"} << "noLog" << "1";
        // A switch has to match as a whole: with a value attached or without its sign it does not
        // count.
        QTest::newRow("-noLog:x") << QStringList{"-noLog:x"} << "noLog" << "0";
        QTest::newRow("noLog without a sign") << QStringList{"noLog"} << "noLog" << "0";
        QTest::newRow("-master") << QStringList{"-master"} << "master" << "1";
        QTest::newRow("command line") << QStringList{"0", "-user:Jan Novák"} << "line"
                                      << "/x/Sample_Agent 0 \"-user:Jan Novák\"";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, property);
        QFETCH(QString, value);
        TProbeAgent a(QStringList{QStringLiteral("/x/Sample_Agent")} + arguments);
        QString got;
        if (property == QLatin1String("ct"))
            got = QString::number(a.databaseConnectionTimeout());
        else if (property == QLatin1String("startDelay"))
            got = QString::number(a.startDelay());
        else if (property == QLatin1String("user"))
            got = a.userName();
        else if (property == QLatin1String("task"))
            got = QString::number(a.taskNumber());
        else if (property == QLatin1String("noLog"))
            got = QString::number(int(a.noLog()));
        else if (property == QLatin1String("master"))
            got = QString::number(int(a.master()));
        else
            got = a.wholeCommandLine();
        QCOMPARE(got, value);
        QCOMPARE(a.agentName(), QStringLiteral("Sample_Agent"));
    }

    void helpText()
    {
        TProbeAgent a({QStringLiteral("/x/Sample_Agent")});
        // Compared character by character, tabs and spelling included, so a change of the help
        // text has to be made here too.
        QCOMPARE(a.getHelpText(),
                 QStringLiteral("-user:<user>\t- Název uživatele aplikace.\r"
                                "-master\t\t- kominukuje s master aplikací přes standardní vstup a výstup.\r"
                                "-ct:<sec>\t\t- Timeout pro připojení k databázi.\r"
                                "-showStatus\t - Zobrazí informace o průběhu činnosti agenta.\r"
                                "-showMessages\t - Zobrazí hlášení o úspěšném/neúspěšném provedení agenta.\r"
                                "-sendMessagesToStdOut\t - Pošle hlášení o úspěšném/neúspěšném provedení agenta na "
                                "standardní výstup (stdout).\r"
                                "-noLog\t\t - Nezapisovat do logu.\r"
                                "-alwaysLog\t - Logovat i úspěšné provedení úlohy agenta.\r"
                                "-startDelay:<ms>\t- Prodleva před provedením úlohy agenta v milisekundách.\r"
                                "-help\t\t - Zobrazí okno s popisem parametrů."));
    }

    // Exit codes and the result row by the task's outcome.
    void results_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("rows");
        const QString ok = QStringLiteral("Úloha agenta \"Sample_Agent\" provedena úspěšně.");
        const QString failed = QStringLiteral("Chyba při provedení úlohy agenta \"Sample_Agent\" !");
        const QString aborted = QStringLiteral("Úloha agenta \"Sample_Agent\" přerušena uživatelem!");
        QTest::newRow("success, no row") << QStringList{"0"} << false << 0 << QStringList{};
        QTest::newRow("success, -alwaysLog")
            << QStringList{"0", "-alwaysLog", "-user:novak"} << false << 0
            << QStringList{QStringLiteral("REFEKTA|novak|Sample_Agent|%1|%2")
                               .arg(ok, comment(ok, QStringLiteral("%AGENT% 0 -alwaysLog -user:novak"),
                                                {QStringLiteral("Úloha 0 provedena.")}))};
        // The exception's message follows the task's own log line and starts with a carriage
        // return, unlike the line logged by addToLog.
        QTest::newRow("failure") << QStringList{"1"} << false << 1
                                 << QStringList{QStringLiteral("REFEKTA|¤|Sample_Agent|%1|%2")
                                                    .arg(failed, comment(failed, QStringLiteral("%AGENT% 1"),
                                                                         {QStringLiteral("Úloha 1 začala."),
                                                                          QStringLiteral("\rÚloha 1 selhala.")}))};
        // -noLog drops the row but leaves the exit code at 1.
        QTest::newRow("failure, -noLog") << QStringList{"1", "-noLog"} << false << 1 << QStringList{};
        QTest::newRow("aborted through the master")
            << QStringList{"2", "-master"} << true << 2
            << QStringList{QStringLiteral("REFEKTA|¤|Sample_Agent|%1|%2")
                               .arg(aborted, comment(aborted, QStringLiteral("%AGENT% 2 -master"),
                                                     {QStringLiteral("Úloha 2 čeká na přerušení.")}))};
    }
    void results()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, abort);
        QFETCH(int, exitCode);
        QFETCH(QStringList, rows);
        AgentFolder f;
        QCOMPARE(f.run(arguments, abort).exitCode, exitCode);
        // The folder's path is known only now, so the data rows carry %AGENT% in its place.
        for (QString& r : rows)
            r.replace(QStringLiteral("%AGENT%"), f.agent);
        QCOMPARE(f.rows(), rows);
    }

    void missingConfiguration()
    {
        AgentFolder f(false);
        // The agent finds no connection string and fails without a log row. Its result is
        // therefore checked on standard output: the final message, a carriage return and the log
        // text, as completionText joins them.
        const AgentFolder::Result r = f.run({QStringLiteral("0"), QStringLiteral("-sendMessagesToStdOut")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QStringLiteral("Chyba při provedení úlohy agenta \"Sample_Agent\" !\r"
                                       "Není nastaven řetězec spojení k databázi!\r\n"));
        QCOMPARE(f.rows(), QStringList());
    }

    void help_data()
    {
        QTest::addColumn<bool>("alwaysLog");
        QTest::newRow("help") << false;
        QTest::newRow("help, -alwaysLog") << true;
    }
    void help()
    {
        QFETCH(bool, alwaysLog);
        AgentFolder f;
        // Task 1 would end with exit code 1, so the 0 expected below shows that -help kept it from
        // running.
        QStringList arguments{QStringLiteral("1"), QStringLiteral("-help")};
        if (alwaysLog)
            arguments << QStringLiteral("-alwaysLog");
        const AgentFolder::Result r = f.run(arguments);
        QCOMPARE(r.exitCode, 0);
        // Just the start is compared, since the options of the base class follow.
        QVERIFY2(r.out.startsWith(QStringLiteral("Ukázkový agent ver. 1.0.0.0\r\n")), qPrintable(r.out));
        const QStringList rows = f.rows();
        // Comes before rows[0] is read: a failed QCOMPARE leaves the test function.
        QCOMPARE(rows.size(), alwaysLog ? 1 : 0);
        if (alwaysLog)
            QVERIFY(rows[0].startsWith(QStringLiteral("REFEKTA|¤|Sample_Agent|Úloha agenta \"Sample_Agent\" provedena úspěšně.|")));
    }

    void unfinishedRestructuring_data()
    {
        QTest::addColumn<QString>("skip");
        QTest::newRow("checked") << QString();
        QTest::newRow("-NCUR") << "-NCUR";
        QTest::newRow("/ncur") << "/ncur";
    }
    void unfinishedRestructuring()
    {
        QFETCH(QString, skip);
        AgentFolder f;
        // The entry belongs to POKLADNA while the agent runs as REFEKTA: another application's
        // unfinished restructuring in the same database is enough for a refusal.
        f.execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values ('POKLADNA', 'UncompleteRestruct', '1')"));
        // With -alwaysLog the successful runs leave a row as well, so both outcomes can be
        // compared on one row.
        QStringList arguments{QStringLiteral("0"), QStringLiteral("-alwaysLog")};
        if (!skip.isEmpty())
            arguments << skip;
        QCOMPARE(f.run(arguments).exitCode, skip.isEmpty() ? 1 : 0);
        const QStringList rows = f.rows();
        QCOMPARE(rows.size(), 1);
        const QString refusal = QStringLiteral("\rRestrukturalizace aktuální databáze pro aplikaci: POKLADNA nebyla "
                                               "korektně dokončena!\r\nJe potřeba korektně dokončit restrukturalizaci "
                                               "dané aplikace na aktuální databázi!\r\n");
        // Checks both directions: the refusal ends the row when the check ran and must be missing
        // when it was skipped.
        QCOMPARE(rows[0].endsWith(refusal), skip.isEmpty());
    }
};

// Creates a QCoreApplication, so the test program itself needs no display.
QTEST_GUILESS_MAIN(TestAgentApp)
#include "tst_agentapp.moc"
