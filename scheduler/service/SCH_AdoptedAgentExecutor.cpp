#include "SCH_AdoptedAgentExecutor.h"

#include "scheduler/model/SchedulerClock.h"

#include "foundation/GSysUtil.h"
#include "platform/os/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
int pidfdOpen(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

bool sameProcess(const TJournalEntry& entry)
{
    const TProcessIdentity now = ReadProcessIdentity(entry.pid);
    return now.exists && !now.zombie && now.startTime == entry.processStart;
}
} // namespace

std::unique_ptr<TAdoptedAgentExecutor> TAdoptedAgentExecutor::adopt(const TJournalEntry& entry, TAgentStatus* status)
{
    if (entry.pid <= 0 || !sameProcess(entry))
        return nullptr;
    const int fd = pidfdOpen(entry.pid);
    if (fd < 0)
        return nullptr;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The pid may have been reused between the first look and the open: the
    // handle is kept only when it still names the process of the journal.
    if (!sameProcess(entry)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TAdoptedAgentExecutor> e(new TAdoptedAgentExecutor(entry.code, status, entry.pid, fd));
    status->BeginWrite();
    status->setIsRunning(true);
    status->setAbortAvailable(false);
    status->setAgentResult(0);
    status->setFinalMessage(QString());
    status->setStartTime(entry.startTime);
    status->setEndTime(0);
    status->EndWrite();
    e->start();
    return e;
}

TAdoptedAgentExecutor::TAdoptedAgentExecutor(const QString& code, TAgentStatus* status, qint64 pid, int pidfd)
    : TAgentExecutor(code, QString(), status, QString()), m_pid(pid), m_pidfd(pidfd)
{
}

TAdoptedAgentExecutor::~TAdoptedAgentExecutor()
{
    m_stop = true;
    wait();
    ::close(m_pidfd);
}

bool TAdoptedAgentExecutor::gone(int waitMs)
{
    if (m_gone)
        return true;
    pollfd p{m_pidfd, POLLIN, 0};
    // A zombie counts as gone: the handle is readable once the process has ended.
    return ::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

void TAdoptedAgentExecutor::run()
{
    while (!m_stop) {
        if (!gone(100))
            continue;
        TAgentStatus* s = status();
        s->BeginWrite();
        s->setAgentResult(1);
        s->setFinalMessage(UnknownResultText);
        s->addToLog(UnknownResultText);
        s->setEndTime(TSchedulerClock::now());
        s->setIsRunning(false);
        s->EndWrite();
        m_gone = true;
        return;
    }
}

int TAdoptedAgentExecutor::getAgentExitCode(bool _waitFor)
{
    if (gone(_waitFor ? -1 : 0))
        return 1;
    return TChildProcess::StillActive;
}

bool TAdoptedAgentExecutor::sendSignal(int signalNumber)
{
    return ::syscall(SYS_pidfd_send_signal, m_pidfd, signalNumber, nullptr, 0) == 0 || errno == ESRCH;
}

void TAdoptedAgentExecutor::killAgent(bool _raiseExceptionIfError)
{
    if (!sendSignal(SIGKILL) && _raiseExceptionIfError)
        throw EOSError(SystemErrorText(errno));
}

void TAdoptedAgentExecutor::sendAbortRequest()
{
    // No pipe leads to it: it is asked to end by the signal agents take for a stop.
    if (AbortRequestSent)
        return;
    AbortRequestSent = true;
    sendSignal(SIGTERM);
}
