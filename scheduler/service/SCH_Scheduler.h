#pragma once

#include "scheduler/model/SCH_ScheduledTask.h"
#include "scheduler/model/SCH_TaskList.h"

#include "SCH_PendingTaskJournal.h"

#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TAbstractThreadedLogWriter;
class TGConfigurationContainer;
class TInternalScheduler;
class TPendingTaskQueue;

// The service's scheduler: the catalogue, the schedule, the scheduler thread
// and the pending queue, and every operation the command protocol needs.
// Lock order for every caller: the queue's list lock, then the schedule's,
// then a task's.
class TTasksScheduler {
public:
    // Without startThreads the threads wait for startThreads(), so that the
    // service can load its schedule and recover its queue before the first tick.
    explicit TTasksScheduler(TAbstractThreadedLogWriter* logWriter,
                             const QTimeZone& zone = QTimeZone::systemTimeZone(), bool startThreads = true);
    virtual ~TTasksScheduler();
    TTasksScheduler(const TTasksScheduler&) = delete;
    TTasksScheduler& operator=(const TTasksScheduler&) = delete;

    bool SchedulingModified() const { return m_modified.load(); }
    bool IsRunningTask() const;
    bool TasksExecutingSuspended() const;
    bool IsEmpty() const;

    void addTask(int id, const QString& agentName, const QString& agentDefaultParams, const QString& name,
                 const QString& parameterName, const QString& parameterDecription, const QString& preSetParameters,
                 bool errRepeatingImplemented);
    void saveTaskListToCCF(TGConfigurationContainer* ccf) const;
    void loadTaskListFromCCF(TGConfigurationContainer* ccf);

    void scheduleTask(const TScheduledTaskValues& values);
    void addScheduledTask(TGConfigurationContainer* ccf);
    void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf);
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) const;
    void deleteScheduledTask(const QString& code);
    void moveScheduledTask(const QString& code, bool up);
    void executeScheduledTask(const QString& code);
    void requestAbortScheduledTask(const QString& code);
    void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) const;
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf);
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) const;
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf);
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) const;
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) const;
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest);
    void resumeTasksExecuting();
    void resetSchedulingModifiedStatus();

    // ---- for the service and the tests
    void startThreads();
    // The file that keeps the queue across restarts (none by default).
    void setPendingJournal(const QString& fileName);
    // Before startThreads: the queue of a previous run from its journal.
    void recoverPendingTasks(const std::vector<TJournalEntry>& entries);
    static inline const QString SaveErrorText = QStringLiteral("Chyba při ukládání plánu úloh!");
    // Where agents start from; empty for the program's own folder.
    void setAgentFolder(const QString& folder);
    // Called, with no lock held, after the schedule changed by itself (a used
    // immediate task left it); SchedulingModified is already set. It saves
    // the schedule, raising when the save failed.
    void setScheduleChangedHook(std::function<void()> hook);
    TTaskList* taskList() const { return m_taskList.get(); }
    TPendingTaskQueue* pendingTaskQueue() const { return m_pendingTaskQueue.get(); }
    TInternalScheduler* internalScheduler() const { return m_internalScheduler.get(); }

protected:
    void setModified() { m_modified = true; }
    void changedByItself();
    [[noreturn]] static void notFound(const QString& code);

    TAbstractThreadedLogWriter* logWriter;

private:
    std::unique_ptr<TTaskList> m_taskList;
    std::unique_ptr<TPendingTaskQueue> m_pendingTaskQueue;
    std::unique_ptr<TInternalScheduler> m_internalScheduler;
    std::atomic<bool> m_modified{false};
    std::mutex m_hookMutex;
    std::function<void()> m_changedHook;
};
