/*
 * Starts child programs with posix_spawn, exchanges bytes with them over pipes and collects their
 * exit codes. Both ways of starting end in spawn(), which stores the pid and the parent's pipe
 * ends for the later calls. Waiting happens in exitCode(), which kill() and the destructor also
 * use, and its result is kept because a child can be reaped only once. The two devices wrap
 * descriptors they do not close. Children nobody waits for go to background threads, kept in a
 * list under a mutex until they are joined.
 */
#include "ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

void IgnoreBrokenPipeSignal()
{
    // The setting holds for the whole process and is made once, so later calls do not override a
    // handler installed since.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

QString SystemErrorText(int errorCode)
{
    // strerror_r: the text is asked for from several threads (writers, launchers).
    char buffer[512] = {};
    // This form of strerror_r may return a fixed text and leave the buffer untouched, so the
    // returned pointer is what counts.
    const char* text = ::strerror_r(errorCode, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text ? text : buffer);
}

TChildProcess::TChildProcess() = default;

TChildProcess::~TChildProcess()
{
    int ignored = 0;
    closePipes(ignored);
    // Reap a finished child so that it does not linger as a zombie; a running
    // one is left alone (its owner decides whether to kill it).
    if (m_pid > 0 && !m_reaped)
        exitCode(false);
}

// Without pipes the child shares all three of the parent's standard handles, standard error
// included.
bool TChildProcess::start(const QString& program, const QStringList& arguments, bool withPipes, QString& error)
{
    return spawn(program, arguments, withPipes ? Handles::Pipes : Handles::Inherited, {}, error);
}

bool TChildProcess::startDetached(
    const QString& program, const QStringList& arguments, const QStringList& extraEnvironment, QString& error)
{
    return spawn(program, arguments, Handles::Null, extraEnvironment, error);
}

// On failure the members stay as they were and only the error text is set; pid, flags and pipe
// ends are stored after a successful start.
bool TChildProcess::spawn(const QString& program, const QStringList& arguments, Handles handles,
                          const QStringList& extraEnvironment, QString& error)
{
    const bool withPipes = handles == Handles::Pipes;
    IgnoreBrokenPipeSignal();
    // -1 marks an end that was not opened, so closeAll() also works when only the first pipe could
    // be created.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    auto closeAll = [&] {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            if (fd >= 0)
                ::close(fd);
    };
    if (withPipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) {
        // errno is read before closeAll(), because a close may overwrite it.
        error = SystemErrorText(errno);
        closeAll();
        return false;
    }
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argBytes;
    argBytes.push_back(path);
    for (const QString& a : arguments)
        argBytes.push_back(a.toLocal8Bit());
    // These pointers refer to the bytes in argBytes, which must therefore live until the spawn
    // call returns.
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withPipes) {
        // The copy made by dup2 does not carry the close-on-exec flag, so it stays open in the
        // child while the original ends close.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (handles == Handles::Null) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<QByteArray> envBytes;
    std::vector<char*> envp;
    if (!extraEnvironment.isEmpty()) {
        QList<QByteArray> names;
        for (const QString& e : extraEnvironment) {
            envBytes.push_back(e.toLocal8Bit());
            // The equals sign is part of the compared prefix: "LANG=cs" gives "LANG=", which
            // replaces LANG but leaves LANGUAGE alone.
            names << envBytes.back().left(envBytes.back().indexOf('=') + 1);
        }
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            bool replaced = false;
            for (const QByteArray& name : names)
                replaced = replaced || entry.startsWith(name);
            if (!replaced)
                envBytes.push_back(entry);
        }
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    // Nothing but the standard handles reaches the child: libraries that open
    // sockets without close-on-exec (libcurl) would otherwise hand them on.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with no blocked signal and default dispositions, so a
    // parent that handles signals on a thread of its own can still stop it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed. The reset of the others also
    // undoes the ignored SIGPIPE, which the child would otherwise inherit through exec.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // An empty envp means that no variables were added, and the parent's environment is passed on
    // as it is. The call returns its error number, so rc and not errno is reported below.
    const int rc = (m_pathLookup ? posix_spawnp : posix_spawn)(
        &pid, path.constData(), &actions, &attr, argv.data(), envp.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = SystemErrorText(rc);
        closeAll();
        return false;
    }
    m_pid = pid;
    m_reaped = false;
    m_killed = false;
    // The parent must drop the child's ends. With its own copy of the write end open it would
    // never see the end of the child's output, and with the read end open a dead child would not
    // cause EPIPE.
    if (withPipes) {
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_writeFd = toChild[1];
        m_readFd = fromChild[0];
    }
    return true;
}

int TChildProcess::exitCode(bool wait)
{
    // A child that was never started also gives 0; isStarted() tells the two apart.
    if (m_pid <= 0)
        return 0;
    if (m_reaped)
        return m_exitCode;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return StillActive;
    if (r < 0)
        return StillActive;
    m_reaped = true;
    // A kill through this class wins over the real status and gives 4 instead of 128 + 9 = 137.
    // Other signals keep the shell's convention, for example 139 for signal 11.
    if (m_killed)
        m_exitCode = KilledExitCode;
    else if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_exitCode = 128 + WTERMSIG(status);
    return m_exitCode;
}

bool TChildProcess::kill(QString& error)
{
    // Once the child is reaped the system may give its pid to another process, so no signal is
    // sent any more.
    if (m_pid <= 0 || m_reaped) {
        error = SystemErrorText(ESRCH);
        return false;
    }
    if (::kill(m_pid, SIGKILL) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    // The flag is set before the wait, because exitCode() reads it when it settles the final code.
    m_killed = true;
    exitCode(true);
    return true;
}

bool TChildProcess::writeBytes(const char* data, qsizetype size, int& errorCode)
{
    if (m_writeFd < 0) {
        errorCode = EBADF;
        return false;
    }
    // A pipe may take only part of the data, so the rest is offered again. After a failure the
    // caller does not learn how much had gone out.
    while (size > 0) {
        const ssize_t n = ::write(m_writeFd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errorCode = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Both fields become -1 even when a close fails, so a second call does nothing and cannot hit a
// reused number. If both fail, the later errno is reported.
bool TChildProcess::closePipes(int& errorCode)
{
    bool ok = true;
    for (int* fd : {&m_writeFd, &m_readFd}) {
        if (*fd >= 0 && ::close(*fd) != 0) {
            errorCode = errno;
            ok = false;
        }
        *fd = -1;
    }
    return ok;
}

TPipeReadDevice::TPipeReadDevice(int fd, int timeoutMs, QObject* parent)
    : QIODevice(parent)
    , m_fd(fd)
    , m_timeoutMs(timeoutMs)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TPipeReadDevice::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    pollfd p{m_fd, POLLIN, 0};
    int r;
    do {
        // A closed writer also wakes the poll, and the read below then returns 0. An interrupted
        // wait starts again with the full time-out.
        r = ::poll(&p, 1, m_timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        m_timedOut = true;
        setErrorString(QStringLiteral("timeout"));
        return -1;
    }
    if (r < 0) {
        setErrorString(SystemErrorText(errno));
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(m_fd, data, size_t(maxSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        setErrorString(SystemErrorText(errno));
        return -1;
    }
    // End of pipe, time-out and errors all return -1; atEndOfPipe() and timedOut() tell the first
    // two apart.
    if (n == 0) {
        m_eof = true;
        return -1;
    }
    return n;
}

TFdWriteDevice::TFdWriteDevice(int fd, QObject* parent)
    : QIODevice(parent)
    , m_fd(fd)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TFdWriteDevice::writeData(const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setErrorString(SystemErrorText(errno));
            // Bytes already written are reported as a short count, and -1 is returned only if
            // nothing went out.
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

namespace {
struct Reaper {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};
std::mutex g_reapersLock;
// Never destroyed: a reaper may still wait when the program ends.
std::vector<Reaper>& reapers()
{
    static auto* list = new std::vector<Reaper>;
    return *list;
}
} // namespace

// Takes ownership of the child and first clears away threads that have finished, so the list does
// not grow with every call. The parent's pipe ends stay open until the child ends; a child that
// waits for the end of its input needs closePipes() first.
void ReapWhenEnded(std::unique_ptr<TChildProcess> child)
{
    if (!child || !child->isStarted())
        return;
    std::lock_guard lock(g_reapersLock);
    auto& list = reapers();
    for (auto it = list.begin(); it != list.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t([c = std::shared_ptr<TChildProcess>(std::move(child)), done] {
        c->exitCode(true);
        // Set after the wait, so a join on a finished entry returns almost at once.
        done->store(true);
    });
    list.push_back({ std::move(t), done });
}

void JoinChildReapers()
{
    std::vector<Reaper> taken;
    {
        // The list is emptied under the lock but joined outside it; otherwise ReapWhenEnded()
        // would block for as long as a child runs. Children handed over after the swap are not
        // waited for.
        std::lock_guard lock(g_reapersLock);
        taken.swap(reapers());
    }
    for (Reaper& r : taken)
        r.thread.join();
}
