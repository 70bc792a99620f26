/*
 * Turns the command line into one of three actions: running the service in the foreground, or
 * writing or removing its systemd unit. RefektaServiceMain parses the arguments and hands over to
 * install, uninstall or runForeground, whose result is the exit code. The foreground run takes the
 * notification socket from the environment, blocks its control signals, starts the service and
 * then turns each signal into a call on it until a stop. Errors of that run go to the event log,
 * while those of the unit commands go to stderr.
 */
#include "RefektaServiceProgram.h"

#include "S_Refekta.h"

#include "foundation/Exceptions.h"
#include "foundation/SafeFile.h"

#include "platform/os/ChildProcess.h"
#include "platform/os/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

// ---------------------------------------------------------------- event log

TSyslogEventLog::TSyslogEventLog(const QByteArray& ident) : m_ident(ident)
{
    ::openlog(m_ident.constData(), LOG_PID, LOG_DAEMON);
}

TSyslogEventLog::~TSyslogEventLog()
{
    ::closelog();
}

void TSyslogEventLog::writeError(const QString& text)
{
    // A syslog record is one line: a raw CR or LF would cut it for the
    // readers, so each line of the text goes as a record of its own, and any
    // other control character as a blank.
    for (const QString& line : SyslogRecordLines(text))
        writeRecord(line.toUtf8());
}

// The line is an argument of "%s" and not the format itself, so a percent sign in an error message
// is printed as it stands.
void TSyslogEventLog::writeRecord(const QByteArray& line)
{
    ::syslog(LOG_ERR, "%s", line.constData());
}

// Splits first and then cleans each piece. For example "a", CR LF, CR LF, "b", tab, "c" gives the
// two records "a" and "b c".
QStringList SyslogRecordLines(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    for (QString line : text.split(lineEnd)) {
        for (QChar& c : line)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char(' ');
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    // An empty or blank text still gives one empty record, so an error without a message leaves a
    // trace in the log.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// ---------------------------------------------------------------- systemd notification

TServiceManagerNotifier TServiceManagerNotifier::fromEnvironment()
{
    TServiceManagerNotifier n;
    // The path is copied into m_path before unsetenv, because the pointer from getenv need not
    // stay valid once the variable is gone.
    if (const char* path = ::getenv("NOTIFY_SOCKET"))
        n.m_path = path;
    ::unsetenv("NOTIFY_SOCKET");
    return n;
}

// Sends the state as a single datagram over a socket opened for this call alone. False means that
// there was no socket path, that it was too long or that sending failed; runForeground goes on in
// each case.
bool TServiceManagerNotifier::notify(const QByteArray& state) const
{
    if (m_path.isEmpty())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field. On Linux, where sun_path holds 108 bytes, 107 is
    // the longest accepted.
    if (size_t(m_path.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
    // "@" names a socket of the abstract namespace.
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0';
    // Counts just the bytes of the path, without the zeros behind it. In an abstract name every
    // byte counts, so passing the size of the whole structure would address another socket; "@ab"
    // gives the offset of sun_path plus 3.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(m_path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::sendto(fd, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), length)
        == state.size();
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------- the unit

namespace {
// The program of a unit's ExecStart=: quoted for the blanks, "%" doubled for
// the specifiers. systemd expands no variable in the executable, so "$"
// stays single, and it refuses an executable holding a quote or a backslash
// however escaped, so such a path cannot be written at all.
QString unitExecutable(const QString& path)
{
    QString out;
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            throw Exception(_(QStringLiteral("Cestu k programu nelze zapsat do jednotky systemd, obsahuje znak %1: \"%2\""))
                                .arg(c)
                                .arg(path));
        // Adds the extra percent sign; the line below adds the character itself, so "/opt/a%b"
        // becomes "/opt/a%%b".
        if (c == QLatin1Char('%'))
            out += c;
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}
} // namespace

QString RefektaServiceUnitText(const QString& programPath, const QString& user)
{
    static const QRegularExpression userPattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,31}$"));
    if (!userPattern.match(user).hasMatch())
        throw Exception(QStringLiteral("Chybné jméno uživatele služby: \"%1\"").arg(user));
    // A line feed in the path would end the ExecStart= line and start another setting.
    // unitExecutable does not look for control characters, so they must be refused here.
    for (const QChar c : programPath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw Exception(QStringLiteral("Cesta k programu obsahuje řídicí znak: \"%1\"").arg(programPath));
    if (!QDir::isAbsolutePath(programPath))
        throw Exception(QStringLiteral("Cesta k programu není úplná: \"%1\"").arg(programPath));
    // QString::arg replaces only numbered markers, so "%S" is left for systemd to expand.
    // Type=notify makes systemd wait for the READY=1 that runForeground sends. With KillMode=mixed
    // the first SIGTERM reaches the main process alone, which can then end its agents itself, and
    // the long stop time-out leaves room for that wait.
    return QStringLiteral("[Unit]\n"
                          "Description=REFEKTA Service\n"
                          "After=network.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=notify\n"
                          "NotifyAccess=main\n"
                          "User=%1\n"
                          "ExecStart=%2 --foreground --state-dir %S/RefektaService\n"
                          "StateDirectory=RefektaService\n"
                          "StateDirectoryMode=0700\n"
                          "Restart=on-failure\n"
                          "KillMode=mixed\n"
                          "TimeoutStopSec=1h\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(user, unitExecutable(programPath));
}

// ---------------------------------------------------------------- the program block

namespace {
// Filled by parseOptions. Once that has returned true, exactly one of the three flags is set, and
// user is not empty for an install.
struct TProgramOptions {
    bool foreground = false;
    bool install = false;
    bool uninstall = false;
    QString stateDir;
    QString user;
    QString unitDir = QStringLiteral("/etc/systemd/system");
};

const char* const Usage = "Usage: Refekta_Service --foreground [--state-dir DIR]\n"
                          "       Refekta_Service --install --user NAME [--unit-dir DIR]\n"
                          "       Refekta_Service --uninstall [--unit-dir DIR]\n";

// Accepts the options in any order, starting at index 1 because index 0 is the program's own name.
// When an option with a value is repeated, the last value wins. On false the options may be partly
// filled and must not be used.
bool parseOptions(const QStringList& arguments, TProgramOptions& o)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Takes the next argument as the value, whatever it looks like, and moves i past it:
        // "--user --install" gives the user "--install" and sets no flag.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments.at(++i);
            return true;
        };
        if (a == QLatin1String("--foreground"))
            o.foreground = true;
        else if (a == QLatin1String("--install"))
            o.install = true;
        else if (a == QLatin1String("--uninstall"))
            o.uninstall = true;
        else if (a == QLatin1String("--state-dir")) {
            if (!value(o.stateDir))
                return false;
        } else if (a == QLatin1String("--user")) {
            if (!value(o.user))
                return false;
        } else if (a == QLatin1String("--unit-dir")) {
            if (!value(o.unitDir))
                return false;
        } else
            return false;
    }
    // The sum is 1 for exactly one action, so no action (0) and a pair such as --install with
    // --uninstall (2) are both refused.
    return int(o.foreground) + int(o.install) + int(o.uninstall) == 1 && (!o.install || !o.user.isEmpty());
}

// Used by install and uninstall alike, so a unit written with --unit-dir is found again only when
// the same directory is given.
QString unitFileName(const TProgramOptions& o)
{
    return QDir(o.unitDir).filePath(ServiceUnitName + QStringLiteral(".service"));
}

int install(const TProgramOptions& o)
{
    try {
        // The text is built before the file is touched, so a refused user name or path leaves an
        // existing unit as it was. applicationFilePath needs a living QCoreApplication.
        const QByteArray text = RefektaServiceUnitText(QCoreApplication::applicationFilePath(), o.user).toUtf8();
        const QString fileName = unitFileName(o);
        ReplaceFile(fileName, [&](QIODevice& d) { d.write(text); });
        fprintf(stdout, "%s\n", QFile::encodeName(fileName).constData());
        return 0;
    } catch (const Exception& e) {
        fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
}

// A unit file that does not exist counts as a failure too: remove returns false, the reason goes
// to stderr and the result is 1.
int uninstall(const TProgramOptions& o)
{
    QFile f(unitFileName(o));
    if (!f.remove()) {
        fprintf(stderr, "%s: %s\n", QFile::encodeName(f.fileName()).constData(),
                f.errorString().toUtf8().constData());
        return 1;
    }
    return 0;
}

int runForeground(const TProgramOptions& o, TServiceEventLog& eventLog)
{
    // Comes before the service exists, so the variable is already out of the environment when
    // agents are started.
    const TServiceManagerNotifier notifier = TServiceManagerNotifier::fromEnvironment();
    // Blocked before any thread starts, so that every thread inherits the
    // mask and the signals reach only the wait below; agents start with an
    // empty mask of their own.
    sigset_t controls, previous;
    sigemptyset(&controls);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        sigaddset(&controls, s);
    pthread_sigmask(SIG_BLOCK, &controls, &previous);
    IgnoreBrokenPipeSignal();
    int rc = 0;
    {
        // The inner block destroys the service before the old signal mask returns, so a second
        // SIGTERM during the destruction stays blocked and cannot cut it short.
        TRefektaService service(TRefektaServiceFiles::forProgram(o.stateDir));
        try {
            bool started = false;
            service.ServiceStart(started);
            notifier.notify("READY=1");
            // This thread is the service's control thread: a pause or a stop
            // waits here for the agents while the command server goes on answering.
            for (;;) {
                int signal = 0;
                // A result other than 0 is an error number and no signal was taken, so the wait
                // simply starts again.
                if (sigwait(&controls, &signal) != 0)
                    continue;
                if (signal == SIGTERM || signal == SIGINT) {
                    // Sent before ServiceStop, which may wait a long time for agents, so that
                    // systemd learns of the stop at once.
                    notifier.notify("STOPPING=1");
                    bool stopped = false;
                    service.ServiceStop(stopped);
                    break;
                }
                // A pause or continue that fails is only logged and the service runs on. A failed
                // start or stop reaches the outer handler instead and makes the exit code 1, which
                // Restart=on-failure answers with a restart.
                try {
                    bool done = false;
                    if (signal == SIGUSR1)
                        service.ServicePause(done);
                    else
                        service.ServiceContinue(done);
                } catch (const Exception& e) {
                    // The CR is a line end for SyslogRecordLines, so the heading and the message
                    // become separate records.
                    eventLog.writeError(QStringLiteral("REFEKTA Service error!\r") + e.Message());
                }
            }
        } catch (const Exception& e) {
            eventLog.writeError(QStringLiteral("REFEKTA Service error!\r") + e.Message());
            rc = 1;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return rc;
}
} // namespace

// The exit code is 0 for success, 1 for an action that failed and 2 for a wrong command line.
// "--help" counts only as the sole argument; next to others parseOptions refuses it.
int RefektaServiceMain(const QStringList& arguments, TServiceEventLog& eventLog)
{
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--help")) {
        fputs(Usage, stdout);
        return 0;
    }
    TProgramOptions o;
    if (!parseOptions(arguments, o)) {
        fputs(Usage, stderr);
        return 2;
    }
    if (o.install)
        return install(o);
    if (o.uninstall)
        return uninstall(o);
    return runForeground(o, eventLog);
}
