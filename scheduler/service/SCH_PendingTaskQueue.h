#pragma once

#include "SCH_MailNotice.h"
#include "SCH_PendingTaskJournal.h"
#include "SchedulerErrorRecorder.h"

#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
    // The pause before each pass (100 ms) and between the looks of
    // waitWhileRunning (500 ms); tests set them shorter.
    void setIntervals(int passMs, int waitMs);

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

    // The file that keeps the queue across restarts; none by default. Set
    // before the thread runs.
    void setJournal(std::unique_ptr<TPendingTaskJournal> journal);
    bool hasJournal() const { return m_journal != nullptr; }
    // Writes the journal from the queue as it stands. The caller holds the
    // queue's lock for writing (or is the queue's own thread). False after a
    // failed write, which is recorded once per run of failures.
    bool journalChanged();
    // After the schedule was saved: the used immediate tasks whose removal
    // the file now holds leave the journal.
    void scheduleSaved(TThreadedScheduledTaskList* schedule);
    // A new schedule replaced the old one: the removals waiting to be saved
    // mean nothing any more. Under the queue's write lock.
    void clearFinished() { m_finished.clear(); }
    // At the start, before the threads run: the journal's queued tasks are
    // queued again in its order, running agents adopted, interrupted runs
    // ended with their notice. True when tasks left the schedule (the caller
    // saves it).
    bool recover(TThreadedScheduledTaskList* schedule, const std::vector<TJournalEntry>& entries);

    static inline const QString InterruptedText
        = QStringLiteral("Úloha byla přerušena: služba skončila během jejího provádění.");
    static inline const QString JournalErrorText = QStringLiteral("Chyba při zápisu deníku nevyřízených úloh!");
    static inline const QString JournalDroppedText
        = QStringLiteral("Úloha s kódem \"%s\" z deníku nevyřízených úloh není v plánu, vynechána.");

protected:
    void Execute() override;

private:
    void pass();
    void reap();
    void startQueued();
    enum class TStartOutcome { Started, NoLauncher, Held };
    // Held: the journal could not record the start, so the task waits.
    TStartOutcome startTask(TScheduledTask* task);
    void reaped(TScheduledTask* task);
    void queueNotice(TScheduledTask* task);

    TAbstractThreadedLogWriter* logWriter;
    TTaskList* taskList;
    std::atomic<bool> FTasksExecutingSuspended{false};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_passInterval{100};
    std::atomic<int> m_waitInterval{500};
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
    // Journal state, changed only under the queue's write lock or by the
    // queue's thread under its read lock (every other writer takes the write lock).
    std::unique_ptr<TPendingTaskJournal> m_journal;
    std::map<const TScheduledTask*, TJournalEntry> m_runs; // starting and started runs
    std::vector<TJournalEntry> m_finished;
    bool m_journalFailing = false;
    QString m_bootId;
    TSchedulerErrorRecorder m_errors{QStringLiteral("Chyba fronty nevyřízených úloh!")};
};
