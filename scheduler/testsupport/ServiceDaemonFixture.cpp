/*
 * Runs the real scheduler daemon for a test inside a temporary folder and gives the test a hold on
 * its process, files and notifications. The constructor lays out the folders, places the programs
 * and picks a port; writeIni() writes the settings, and start() launches the process and waits for
 * its first message on a notify socket. After that the test signals or stops the daemon, talks to
 * it through client(), or reads the schedule and log it wrote to disk. The destructor ends the
 * daemon and then the agents still recorded as started.
 */
#include "ServiceDaemonFixture.h"

#include "platform/os/CodePage1250.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QString ProgramName = QStringLiteral("Refekta_Service");
const QString AgentName = QStringLiteral("scheduler_test_agent");

// A hard link where the folders share a file system, else a copy.
bool placeProgram(const QString& from, const QString& to)
{
    // link() fails across file systems and also when the target exists; QFile::copy() does not
    // overwrite either, so an existing target gives false.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, QFileInfo(from).permissions());
}

// The programs copied once per test process into the temporary folders'
// file system, so that each daemon folder only links them.
QString stagedProgram(const QString& source)
{
    // Created at the first call and removed when the process ends. Programs are staged under their
    // bare file name and an existing one is reused, so two sources must not share a file name.
    static QTemporaryDir staging;
    const QString target = staging.path() + QLatin1Char('/') + QFileInfo(source).fileName();
    if (!QFileInfo::exists(target))
        placeProgram(source, target);
    return target;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

bool WaitUntil(const std::function<bool()>& condition, int ms)
{
    // The condition is tested before the clock, so it runs at least once even with ms at 0, and a
    // condition that comes true during the last sleep still counts.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The paths are built from dir, so dir has to stay declared before them in the class. The folders
// must exist before the programs are placed, as neither link nor copy creates a missing folder.
TServiceDaemon::TServiceDaemon()
    : binFolder(dir.path() + QStringLiteral("/bin"))
    , stateFolder(dir.path() + QStringLiteral("/state"))
    , rec(dir.path() + QStringLiteral("/agents"))
{
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    QDir(dir.path()).mkpath(QStringLiteral("state"));
    QDir(dir.path()).mkpath(QStringLiteral("agents"));
    placeProgram(stagedProgram(QString::fromUtf8(SCHEDULER_SERVICE_PROGRAM)), programPath());
    placeProgram(stagedProgram(QString::fromUtf8(SCHEDULER_TEST_AGENT_DIR) + QLatin1Char('/') + AgentName),
                 binFolder + QLatin1Char('/') + AgentName);
    port = freePort();
}

TServiceDaemon::~TServiceDaemon()
{
    // The daemon goes first, so that it cannot start another agent while the recorded ones are
    // being ended.
    if (m_process && m_process->state() != QProcess::NotRunning)
        kill9();
    // Agents left running by a test must not outlive it (only those that
    // still are the fake agent of this folder: a pid may have been reused).
    for (const TAgentRecord& r : rec.all()) {
        if (r.kind != QLatin1String("start") || r.pid <= 0)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(r.pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(QFile::encodeName(rec.file())))
            ::kill(pid_t(r.pid), SIGKILL);
    }
    if (m_notifyFd >= 0)
        ::close(m_notifyFd);
}

QString TServiceDaemon::programPath() const
{
    return binFolder + QLatin1Char('/') + ProgramName;
}

QString TServiceDaemon::iniFile() const
{
    return binFolder + QLatin1Char('/') + ProgramName + QStringLiteral(".ini");
}

QString TServiceDaemon::logFile() const
{
    return stateFolder + QLatin1Char('/') + ProgramName + QStringLiteral(".LOG");
}

QString TServiceDaemon::scheduleFile() const
{
    return stateFolder + QLatin1Char('/') + ProgramName + QStringLiteral(".NSC");
}

QString TServiceDaemon::keyFile() const
{
    return stateFolder + QLatin1Char('/') + ProgramName + QStringLiteral(".key");
}

QString TServiceDaemon::journalFile() const
{
    return stateFolder + QLatin1Char('/') + ProgramName + QStringLiteral(".PND");
}

void TServiceDaemon::writeIni(const QStringList& setupLines)
{
    QStringList lines = setupLines;
    // Looks for a line that starts with the exact key, letter case included. With LogLevel=3 given
    // and port 40123, the file holds LogLevel=3 and then Port=40123. A test that gives its own
    // Port line must set port to match, because client() connects to that member.
    auto has = [&](const QString& key) {
        for (const QString& l : lines)
            if (l.startsWith(key + QLatin1Char('=')))
                return true;
        return false;
    };
    if (!has(QStringLiteral("Port")))
        lines.append(QStringLiteral("Port=%1").arg(port));
    if (!has(QStringLiteral("LogLevel")))
        lines.append(QStringLiteral("LogLevel=1"));
    QFile f(iniFile());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[Setup]\n%1\n").arg(lines.join(QLatin1Char('\n'))).toUtf8());
}

bool TServiceDaemon::start(const QStringList& environment, const QStringList& extraArguments)
{
    if (m_notifyFd >= 0)
        ::close(m_notifyFd);
    m_notifyFd = -1;
    m_notification.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NOTIFY_SOCKET"));
    // bind() refuses a path that already exists, so the socket file of an earlier start is removed
    // first. Binding before the process starts lets a READY=1 sent at once wait in the socket.
    m_notifyPath = dir.path() + QStringLiteral("/notify");
    ::unlink(QFile::encodeName(m_notifyPath).constData());
    m_notifyFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(m_notifyPath);
    memcpy(a.sun_path, p.constData(), std::min(sizeof a.sun_path - 1, size_t(p.size())));
    ::bind(m_notifyFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    env.insert(QStringLiteral("NOTIFY_SOCKET"), m_notifyPath);
    // Entries are split at the first equals sign only, so A=b=c sets A to b=c. Applied last, they
    // replace variables of the same name, NOTIFY_SOCKET included.
    for (const QString& e : environment)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setWorkingDirectory(dir.path());
    m_process->start(programPath(), QStringList{QStringLiteral("--foreground"), QStringLiteral("--state-dir"),
                                                stateFolder}
                                        + extraArguments);
    if (!m_process->waitForStarted(WaitMs))
        return false;
    return waitReady(WaitMs);
}

bool TServiceDaemon::waitReady(int ms)
{
    QElapsedTimer t;
    t.start();
    // Short polls of 50 ms let an early death of the daemon be noticed without waiting out ms. The
    // first message decides: anything but READY=1 gives false, though notification() still returns
    // it.
    while (t.elapsed() < ms) {
        pollfd p{m_notifyFd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[512];
            const ssize_t n = ::recv(m_notifyFd, buf, sizeof buf, 0);
            if (n > 0) {
                m_notification = QByteArray(buf, n);
                return m_notification == "READY=1";
            }
        }
        if (!running())
            return false;
    }
    return false;
}

QList<QByteArray> TServiceDaemon::notifications(int waitMs)
{
    QList<QByteArray> out;
    if (m_notifyFd < 0)
        return out;
    // waitMs applies to the first poll alone; after a message it drops to 0, so the loop just
    // empties the queue. With 200 and two messages queued, both are returned without a further
    // wait.
    for (;;) {
        pollfd p{m_notifyFd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return out;
        char buf[512];
        const ssize_t n = ::recv(m_notifyFd, buf, sizeof buf, 0);
        if (n > 0)
            out.append(QByteArray(buf, n));
        waitMs = 0;
    }
}

qint64 TServiceDaemon::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool TServiceDaemon::running()
{
    if (!m_process)
        return false;
    // A zero wait lets QProcess notice an exit without an event loop; state() alone could still
    // say running.
    m_process->waitForFinished(0);
    return m_process->state() != QProcess::NotRunning;
}

void TServiceDaemon::signal(int signalNumber)
{
    if (const qint64 p = pid())
        ::kill(pid_t(p), signalNumber);
}

int TServiceDaemon::waitForExit(int ms)
{
    if (!m_process)
        return -1;
    // A process already seen to have ended is not waited for, so the exit code can be asked for
    // again. Death by a signal counts as a crash and gives -1.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(ms))
        return -1;
    if (m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

void TServiceDaemon::kill9()
{
    signal(SIGKILL);
    if (m_process)
        m_process->waitForFinished(WaitMs);
}

int TServiceDaemon::stop(int ms)
{
    signal(SIGTERM);
    return waitForExit(ms);
}

int TServiceDaemon::runProgram(const QStringList& arguments, QByteArray* output)
{
    // A process of its own, so a running daemon in m_process is not touched. output is filled
    // after a finished run only; a timeout or failed start leaves it as it was.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programPath(), arguments);
    if (!p.waitForFinished(WaitMs))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<TSchedulerServiceClient> TServiceDaemon::client() const
{
    auto c = std::make_unique<TSchedulerServiceClient>(QStringLiteral("127.0.0.1"), 5000, port);
    c->connect(true);
    return c;
}

TGContainerPtr TServiceDaemon::schedule() const
{
    auto c = TGConfigurationContainer::Create();
    c->loadFromFile(scheduleFile());
    return c;
}

std::vector<TServiceLogRecord> TServiceDaemon::logRecords() const
{
    std::vector<TServiceLogRecord> out;
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QString text = FromCP1250(f.readAll());
    // Records end with CR CR LF and single CRs part their fields. A record with the fields "x:
    // <Service>", "Started", "a" and "b" gives category Service, description Started and comment a
    // CR b, since a comment may span several fields. Fewer than three fields are skipped.
    for (const QString& record : text.split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(QLatin1Char('\r'));
        if (parts.size() < 3)
            continue;
        TServiceLogRecord r;
        const QString head = parts.at(0);
        r.category = head.section(QStringLiteral(": <"), 1).chopped(1);
        r.description = parts.at(1);
        r.comment = parts.mid(2).join(QLatin1Char('\r'));
        out.push_back(r);
    }
    return out;
}

int TServiceDaemon::logCount(const QString& description) const
{
    int n = 0;
    for (const TServiceLogRecord& r : logRecords())
        n += r.description == description ? 1 : 0;
    return n;
}

TScheduledTaskValues TServiceDaemon::agentTask(const QString& code, const QString& mode, TTaskSchedulingType type,
                                               const QString& extra, bool concurrent) const
{
    TScheduledTaskValues v;
    v.taskID = 110;
    v.code = code;
    v.parameters = AgentName + QLatin1Char(' ') + rec.parameters(code, mode, extra);
    v.schedulingType = type;
    v.concurentExecution = concurrent;
    return v;
}

TGContainerPtr TServiceDaemon::taskNode(const TScheduledTaskValues& values)
{
    auto c = TGConfigurationContainer::Create();
    values.saveToCCF(c.get());
    return c;
}
