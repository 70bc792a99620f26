/*
 * Runs one agent job from start to exit code: RunAgentProgram picks the application object,
 * creates the agent, calls construct and then run. Options are read again from the stored argument
 * list at each use, while the database connection text comes from the configuration container that
 * construct fills. run checks the database state, calls the derived class's execute and turns its
 * exceptions into a result held by the status notificator. The log record, the messages and the
 * exit code are all taken from that notificator afterwards, so construct has to come before run.
 */
#include "agents/framework/AbstractAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "agents/framework/ThreadedDBLogWriter.h"
#include "database/DBUtils.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "foundation/translationIgnores.h"
#include "foundation/translationUtils.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataErrors.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/os/Translation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>

namespace {

// Used when "ct:" is missing or its value is not a whole number.
constexpr int kDefaultConnectionTimeout = 15;
// In seconds, so a single command may take 15 minutes.
constexpr int kAgentCommandTimeout = 900;
const QString BuiltInUser = QStringLiteral("¤");

// The value part of an argument: double quotes switch quoting and are left out.
QString unquoted(const QString& text)
{
    // Quotes are dropped wherever they stand and need not be paired: "a b"c becomes a bc. A quote
    // can therefore not be part of a value.
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char('"'))
            out += c;
    return out;
}

} // namespace

// An empty list is replaced by the arguments of the running Qt application. Without an application
// object it stays empty, and agentName then falls back to the program's path. The container is
// created here but holds no settings until construct.
TAbstractAgentApplication::TAbstractAgentApplication(const QString& _applicationID, const QString& _CCFFileName,
                                                     const QStringList& arguments)
    : FApplicationID(_applicationID), m_ccfFileName(_CCFFileName),
      m_arguments(arguments.isEmpty() && QCoreApplication::instance() ? QCoreApplication::arguments() : arguments),
      m_ccf(TGConfigurationContainer::Create())
{
}

// The log writer goes while the configuration still exists. The resets follow the reverse order of
// the member declarations, so moving a member does not change the order of shutdown.
TAbstractAgentApplication::~TAbstractAgentApplication()
{
    m_statusNotificator.reset();
    m_dbLogWriter.reset(); // writes every queued record first
    m_ccf.reset();
}

// The configuration comes first because createLogWriter reads the connection string from it. The
// result of loading is not looked at: after a failed load the connection string is expected to be
// empty, which run reports. run uses the notificator without a test for null, so it must be made
// here.
void TAbstractAgentApplication::construct()
{
    loadConfiguration(m_ccfFileName);
    m_dbLogWriter = createLogWriter();
    m_statusNotificator = std::make_unique<TAgentStatusNotificator>(agentName(), showStatusWindow(), master());
}

// ---------------------------------------------------------------- properties

QString TAbstractAgentApplication::databaseConnectionString() const
{
    TGConfigurationContainer* context = m_ccf->setContext(QStringLiteral("\\Database"), true);
    // A failure here is not reported on its own; it becomes an empty text, which run treats as a
    // connection that is not set.
    try {
        auto parameters = TDatabaseConnectionParameters::Create(context, QString());
        return parameters->connectionString();
    } catch (const Exception&) {
        return QString();
    }
}

// "-ct:30" gives 30, while "-ct:30s" or no option gives 15. Zero and negative numbers are passed
// on as they are.
int TAbstractAgentApplication::databaseConnectionTimeout() const
{
    bool ok = false;
    const int seconds = getCommandLineParameter(QStringLiteral("ct:")).toInt(&ok);
    return ok ? seconds : kDefaultConnectionTimeout;
}

// "-user:" with nothing after the colon counts as not given.
QString TAbstractAgentApplication::userName() const
{
    const QString name = getCommandLineParameter(QStringLiteral("user:"));
    return name.isEmpty() ? BuiltInUser : name;
}

// Takes the file name up to its first dot, not its last: "/opt/import.v2.exe" gives "import". The
// result names the agent in the log and in the notificator.
QString TAbstractAgentApplication::agentName() const
{
    const QString program = m_arguments.isEmpty() ? OsProgramFilePath() : m_arguments.first();
    return QFileInfo(program).fileName().section(QLatin1Char('.'), 0, 0);
}

// A negative number is returned unchanged, but run waits only for values above zero.
int TAbstractAgentApplication::startDelay() const
{
    bool ok = false;
    const int ms = getCommandLineParameter(QStringLiteral("startDelay:")).toInt(&ok);
    return ok ? ms : 0;
}

// Only the argument right after the program is looked at, so the task has to come before the
// options: "agent 12 -noLog" gives 12, "agent -noLog 12" gives -1.
int TAbstractAgentApplication::taskNumber() const
{
    bool ok = false;
    const int task = m_arguments.size() > 1 ? m_arguments[1].trimmed().toInt(&ok) : 0;
    return ok ? task : -1;
}

// ---------------------------------------------------------------- operations

bool TAbstractAgentApplication::loadConfiguration(const QString& fileName)
{
    // A load that fails part way may have filled some of the container, so it is cleared before
    // false is returned.
    try {
        m_ccf->loadFromFile(OsConfigurationFile(fileName));
        return true;
    } catch (const std::exception&) {
        m_ccf->Clear();
        return false;
    }
}

QString TAbstractAgentApplication::getCommandLineParameter(const QString& name) const
{
    // Each option is read from its own argument, so that a value of one
    // option (a script's text) can never set another.
    for (const QChar lead : {QLatin1Char('-'), QLatin1Char('/')}) {
        // The dash pass goes through all arguments before the slash pass begins: "/ct:5 -ct:9"
        // gives 9 although the slash form stands first. The name must carry its colon, since a
        // bare "user" would also match "-username".
        const QString prefix = lead + name;
        for (int i = 1; i < m_arguments.size(); ++i)
            if (m_arguments[i].startsWith(prefix, Qt::CaseInsensitive))
                return unquoted(m_arguments[i].mid(prefix.size()));
    }
    return QString();
}

// The whole argument has to match, unlike the prefix search for options with a value, so "-helpMe"
// does not switch on "help". The length test comes first and keeps a[0] from being read on an
// empty argument.
bool TAbstractAgentApplication::hasSwitch(const QString& name) const
{
    for (int i = 1; i < m_arguments.size(); ++i) {
        const QString& a = m_arguments[i];
        if (a.size() == name.size() + 1 && (a[0] == QLatin1Char('-') || a[0] == QLatin1Char('/'))
            && a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Made for people to read in the log. Quotes inside an argument are kept without escaping, so the
// text cannot always be split back into the same arguments.
QString TAbstractAgentApplication::wholeCommandLine() const
{
    QStringList parts;
    for (const QString& a : m_arguments)
        parts << (a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('\t')) ? QLatin1Char('"') + a + QLatin1Char('"')
                                                                                 : a);
    return parts.join(QLatin1Char(' '));
}

// The connection string, agent name and user are read at this moment, so the configuration must be
// loaded already. An override may return null; writeResultToLog then adds no record.
std::unique_ptr<TAbstractThreadedLogWriter> TAbstractAgentApplication::createLogWriter()
{
    return std::make_unique<TThreadedDBLogWriter>(false, agentName(), 0, databaseConnectionString(), applicationID(),
                                                  userName());
}

QString TAbstractAgentApplication::getHelpText() const
{
    struct Line {
        const char* option;
        int tabs;
        const char* dash;
        const char* description;
    };
    // Each entry is put together as option, tabs, dash, description, and only the description goes
    // through translation. The first entry carries its tab and dash inside the option text, hence
    // the zero and the empty dash.
    static const Line lines[] = {
        {"-user:<user>\t- ", 0, "", "Název uživatele aplikace."},
        {"-master", 2, "- ", "kominukuje s master aplikací přes standardní vstup a výstup."},
        {"-ct:<sec>", 2, "- ", "Timeout pro připojení k databázi."},
        {"-showStatus", 1, " - ", "Zobrazí informace o průběhu činnosti agenta."},
        {"-showMessages", 1, " - ", "Zobrazí hlášení o úspěšném/neúspěšném provedení agenta."},
        {"-sendMessagesToStdOut", 1, " - ",
         "Pošle hlášení o úspěšném/neúspěšném provedení agenta na standardní výstup (stdout)."},
        {"-noLog", 2, " - ", "Nezapisovat do logu."},
        {"-alwaysLog", 1, " - ", "Logovat i úspěšné provedení úlohy agenta."},
        {"-startDelay:<ms>", 1, "- ", "Prodleva před provedením úlohy agenta v milisekundách."},
        {"-help", 2, " - ", "Zobrazí okno s popisem parametrů."},
    };
    QStringList out;
    for (const Line& l : lines)
        out << QString::fromUtf8(l.option) + QString(l.tabs, QLatin1Char('\t')) + QString::fromUtf8(l.dash)
                   + _(QString::fromUtf8(l.description));
    return out.join(QLatin1Char('\r'));
}

// The cast finds out which application object RunAgentProgram chose: a message box needs a
// QApplication, a plain QCoreApplication cannot show one.
void TAbstractAgentApplication::showHelp()
{
    // Without a screen the help goes to standard output, in the code page
    // of every text the agents write there.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QByteArray text = ToCP1250(getHelpText());
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    InfoMsg(getHelpText());
}

void CheckAgentDatabaseFile(const QString& connectionString)
{
    // The test is only for SQLite; connection texts of other engines pass without a look. isFile
    // also turns down a folder and an empty path.
    const TConnectionString cs(connectionString);
    // The agent works on the program's database: a file that is not there is
    // a failure, never a new empty database.
    if (cs.engine() == TDBEngine::SQLite && !QFileInfo(cs.value(QStringLiteral("Data Source"))).isFile())
        throw EDatabaseError(Format(QStringLiteral("Soubor databáze \"%s\" neexistuje."),
                                    {cs.value(QStringLiteral("Data Source"))}));
}

// The caller owns the connection and receives it open. The settings are made before Open so that
// they already apply to connecting. A missing SQLite file or a failed Open comes out as an
// exception.
std::unique_ptr<TADOConnection> TAbstractAgentApplication::createAgentConnection() const
{
    const QString text = databaseConnectionString();
    CheckAgentDatabaseFile(text);
    auto connection = std::make_unique<TADOConnection>();
    connection->setConnectionString(text);
    connection->ConnectionTimeout = databaseConnectionTimeout();
    connection->CommandTimeout = kAgentCommandTimeout;
    connection->KeepConnection = true;
    connection->LoginPrompt = false;
    connection->Open();
    return connection;
}

bool TAbstractAgentApplication::checkRestructuring(QString& applicationIDs)
{
    applicationIDs.clear();
    // With this switch the check opens no connection and reports nothing unfinished, so run goes
    // straight on to the job.
    if (hasSwitch(QStringLiteral("NCUR")))
        return false;
    try {
        std::unique_ptr<TADOConnection> connection;
        try {
            connection = createAgentConnection();
        } catch (const Exception& e) {
            // This exception is thrown inside the outer try, so it is wrapped once more below. A
            // failed connection thus reaches run as three levels: reading the state, connecting,
            // and the original error.
            Exception outer(_(QStringLiteral("Chyba připojení k databázi!")));
            outer.setInner(e);
            throw outer;
        }
        const bool unfinished = IsRestructuringUncompleted(*connection, applicationIDs);
        connection->Close();
        return unfinished;
    } catch (const Exception& e) {
        Exception outer(_(QStringLiteral("Chyba při čtení stavu dokončení restrukturalizace databáze!")));
        outer.setInner(e);
        throw outer;
    }
}

// Builds one record from the notificator's final state. Results 1 and 2 are logged unless "noLog"
// is given; any other result counts as success and is logged only with "alwaysLog". "noLog" wins
// when both are given.
void TAbstractAgentApplication::writeResultToLog()
{
    if (noLog())
        return;
    TAgentStatusNotificator& n = *m_statusNotificator;
    QStringList log;
    n.getLog(log);
    const TDateTime start = n.startTime(), end = n.endTime();
    QString comment = n.finalMessage();
    comment += QStringLiteral("\r\r") + _(QStringLiteral("Parametry agenta")) + QStringLiteral(": ") + wholeCommandLine();
    comment += QLatin1Char('\r') + _(QStringLiteral("Čas počátku úlohy")) + QStringLiteral(": ") + DateTimeToStr(start);
    comment += QLatin1Char('\r') + _(QStringLiteral("Čas ukončení úlohy")) + QStringLiteral(": ") + DateTimeToStr(end);
    comment += QLatin1Char('\r') + _(QStringLiteral("Celkový čas úlohy")) + QStringLiteral(": ") + TimeToStr(end - start);
    comment += QStringLiteral("\r\r");
    for (const QString& line : log)
        comment += line + QStringLiteral("\r\n");
    QString description;
    switch (n.agentResult()) {
    case 1:
        description = Format(_(QStringLiteral("Chyba při provedení úlohy agenta \"%s\" !")), {agentName()});
        break;
    case 2:
        description = Format(_(QStringLiteral("Úloha agenta \"%s\" přerušena uživatelem!")), {agentName()});
        break;
    default:
        if (!logSuccessfulExecution())
            return;
        description = Format(_(QStringLiteral("Úloha agenta \"%s\" provedena úspěšně.")), {agentName()});
        break;
    }
    // The record is only handed to the writer here; the queue is emptied at the latest when the
    // destructor releases the writer.
    if (m_dbLogWriter)
        m_dbLogWriter->addLogRecord(description, agentName(), comment);
}

int TAbstractAgentApplication::run()
{
    TAgentStatusNotificator& n = *m_statusNotificator;
    try {
        // Help is tested before the connection string, so it also works on a machine where no
        // database is set.
        if (hasSwitch(QStringLiteral("help")) || hasSwitch(QStringLiteral("?"))) {
            showHelp();
        } else if (databaseConnectionString().isEmpty() && requiresDatabase()) {
            // This sets the result without throwing, so the log and message steps after the try
            // block still run.
            n.setAgentResult(1);
            n.addToLog(_(QStringLiteral("Není nastaven řetězec spojení k databázi!")));
        } else {
            if (startDelay() > 0)
                QThread::msleep(ulong(startDelay()));
            // A failure of the check or of the job becomes result 1 and a line in the log here, so
            // the closing steps below run for failed jobs too.
            try {
                QString ids;
                if (checkRestructuring(ids))
                    throw Exception(Format(
                        _(QStringLiteral("Restrukturalizace aktuální databáze pro aplikaci: %s nebyla korektně "
                                         "dokončena!\r\nJe potřeba korektně dokončit restrukturalizaci dané "
                                         "aplikace na aktuální databázi!")),
                        {ids}));
                execute();
            } catch (const Exception& e) {
                n.addToLog(QLatin1Char('\r') + e.Message());
                n.setAgentResult(1);
            } catch (const std::exception& e) {
                n.addToLog(QLatin1Char('\r') + QString::fromLocal8Bit(e.what()));
                n.setAgentResult(1);
            }
        }
    } catch (...) {
        // Reached by failures outside the inner try and by exceptions of foreign types. The
        // running state is ended before the exception goes on to the caller; nothing is logged and
        // no exit code is set.
        n.setIsRunning(false);
        throw;
    }
    // The running state ends before the wait for the communication thread, and the result is read
    // for the log and messages only after that wait.
    n.setIsRunning(false);
    n.waitForCommunicationThread();
    writeResultToLog();
    if (showMessages())
        n.showCompletionMsg();
    // With -master standard output belongs to the protocol.
    if (sendMessagesToStdOut() && !master())
        n.sendCompletionMessageToStdOut();
    m_exitCode = n.agentResult();
    return m_exitCode;
}

// ---------------------------------------------------------------- program block

namespace {

// Works on the raw argv because its answer decides which application object to create, before any
// exists. It follows the same matching rule as hasSwitch. A new switch that opens a window has to
// be added to this list too, or the agent will run without widgets.
bool windowMayBeShown(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.size() < 2 || (a[0] != QLatin1Char('-') && a[0] != QLatin1Char('/')))
            continue;
        const QString name = a.mid(1);
        for (const char* s : {"showStatus", "showMessages", "help", "?"})
            if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// A QApplication ends the process when it finds no display, so this is tested beforehand. The
// offscreen platform needs none and is accepted by its name.
bool displayPresent()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
}

} // namespace

int RunAgentProgram(int argc, char** argv, const QString& title,
                    const std::function<std::unique_ptr<TAbstractAgentApplication>(
                        const QString& applicationID, const QString& ccfFileName)>& create)
{
    std::unique_ptr<QCoreApplication> app;
    if (windowMayBeShown(argc, argv) && displayPresent())
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // Language and translation set-up come before the agent is created, because its help, log and
    // error texts are translated as they are built.
    RegisterTranslationIgnores();
    SetLanguageFromCommandLine();
    QCoreApplication::setApplicationName(title);
    int exitCode = 1;
    {
        // The inner block destroys the agent, and with it writes out the queued log records, while
        // the application object still exists.
        std::unique_ptr<TAbstractAgentApplication> agent = create(QStringLiteral("REFEKTA"),
                                                                  QStringLiteral("REFEKTA.CCF"));
        agent->construct();
        exitCode = agent->run();
    }
    return exitCode;
}
