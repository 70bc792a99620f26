#pragma once

#include "SchedulerErrorRecorder.h"

#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"
#include "scheduler/model/SCH_TickWindow.h"

#include <atomic>
#include <functional>
#include <mutex>

class TAbstractThreadedLogWriter;
class TPendingTaskQueue;

// Holds the schedule and every 200 ms moves the due tasks into the queue.
class TInternalScheduler : public TThreadedScheduledTaskList {
    Q_OBJECT
public:
    using TPassHook = std::function<void()>;
    // Called after a pass that changed the schedule by itself, with no lock held.
    using TChangedHook = std::function<void()>;

    TInternalScheduler(TPendingTaskQueue* pendingTaskQueue, TAbstractThreadedLogWriter* logWriter,
                       const QTimeZone& zone = QTimeZone::systemTimeZone());
    ~TInternalScheduler() override;

    void suspendTasksExecuting(bool waitFor, bool withAbortRequest);
    void resumeTasksExecuting();

    void setPassHook(TPassHook hook);
    void setChangedHook(TChangedHook hook);
    // The pause before each tick: 200 ms; tests set it shorter.
    void setTickInterval(int ms) { m_tickInterval = ms; }
    // Ticks taken so far, also those of a suspension.
    int ticks() const { return m_ticks.load(); }

protected:
    void Execute() override;

private:
    // True when used immediate tasks were removed.
    bool pass(const TSchedulerTickWindow::Window& window);

    TPendingTaskQueue* pendingTaskQueue;
    TAbstractThreadedLogWriter* logWriter;
    TSchedulerTickWindow m_window;
    TPassHook m_passHook;
    TChangedHook m_changedHook;
    std::mutex m_hookMutex;
    std::atomic<int> m_ticks{0};
    std::atomic<int> m_tickInterval{200};
    TSchedulerErrorRecorder m_errors{QStringLiteral("Chyba interního plánovače")};
};
