#pragma once

#include "SCH_PendingTaskJournal.h"

#include "foundation/ui/AgentExecutor.h"

#include <atomic>
#include <memory>

// Stands in for the launcher of an agent that a previous run of the service
// started and that still runs. The process is no child of this one, so it is
// watched through a pidfd (opened once its start time showed it to be the
// same process, so a reused pid is never signalled) instead of waitpid, and
// it has no pipe: an abort request is SIGTERM. Once the process is gone the
// status reports the end with result 1, its result being unknown.
class TAdoptedAgentExecutor : public TAgentExecutor {
    Q_OBJECT
public:
    static inline const QString UnknownResultText
        = QStringLiteral("Výsledek úlohy není znám: agent byl spuštěn před restartem služby.");

    // The stand-in, watching already; none when the process is gone or is another one.
    static std::unique_ptr<TAdoptedAgentExecutor> adopt(const TJournalEntry& entry, TAgentStatus* status);
    ~TAdoptedAgentExecutor() override;

    int getAgentExitCode(bool _waitFor) override;
    void killAgent(bool _raiseExceptionIfError) override;
    void sendAbortRequest() override;
    qint64 pid() const { return m_pid; }

protected:
    void run() override;

private:
    TAdoptedAgentExecutor(const QString& code, TAgentStatus* status, qint64 pid, int pidfd);
    bool gone(int waitMs);
    bool sendSignal(int signalNumber);

    qint64 m_pid;
    int m_pidfd;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_gone{false};
};
