#pragma once

#include "SCH_MailNotice.h"
#include "SchedulerErrorRecorder.h"

#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TAbstractThreadedLogWriter;
class TTaskList;

// The tasks waiting to run and running. Every 100 ms it reaps the agents that
// ended, then starts the queued tasks that no concurrency rule blocks. The
// tasks belong to the schedule; the queue only lists them.
class TPendingTaskQueue : public TThreadedScheduledTaskList {
    Q_OBJECT
public:
    // Called for each reaped task, under the queue's and the task's write locks.
    using TReapedTaskHook = std::function<void(TScheduledTask* task)>;
    // Called at the start of each pass (tests raise from it).
    using TPassHook = std::function<void()>;

    TPendingTaskQueue(TAbstractThreadedLogWriter* logWriter, TTaskList* taskList);
    ~TPendingTaskQueue() override;

    bool tasksExecutingSuspended() const;
    void setTasksExecutingSuspended(bool value);
    bool isRunningTask() const;
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest);
    void resumeTasksExecuting();
    // Polls every 500 ms until no queued task has a launcher; with
    // abortOnLine, running on-line tasks are asked to abort first.
    void waitWhileRunning(bool abortOnLine);

    // The folder agents start from; empty for the program's own folder.
    void setAgentFolder(const QString& folder);
    QString agentFolder() const;
    void setReapedTaskHook(TReapedTaskHook hook);
    void setPassHook(TPassHook hook);

    // Whether a queued task may start now (under the queue's read lock).
    bool isBlocked(TScheduledTask* task) const;
    // The SMTP settings, in their container form (defaults left out).
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) const;
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf);
    TSMTPSettings smtpSettings() const;
    // How long one notice may take, connecting included.
    void setSMTPTimeout(int ms);

    // Passes run so far.
    int passes() const { return m_passes.load(); }

protected:
    void Execute() override;

private:
    void pass();
    void reap();
    void startQueued();
    // False when no launcher could be made for the task.
    bool startTask(TScheduledTask* task);
    void reaped(TScheduledTask* task);
    void queueNotice(TScheduledTask* task);

    TAbstractThreadedLogWriter* logWriter;
    TTaskList* taskList;
    std::atomic<bool> FTasksExecutingSuspended{false};
    std::atomic<int> m_passes{0};
    QString m_agentFolder;
    mutable std::mutex m_settingsMutex;
    TReapedTaskHook m_reapedHook;
    TPassHook m_passHook;
    QString FSMTP_Server;
    int FSMTP_Port;
    QString FSMTP_User;
    QString FSMTP_Password;
    QString FSMTP_Sender;
    std::unique_ptr<TMailNoticeSender> m_sender;
    TSchedulerErrorRecorder m_errors{QStringLiteral("Chyba fronty nevyřízených úloh!")};
};
