/*
 * Runs the schedule's thread: each tick takes the next time window and, unless execution is
 * suspended, queues the tasks due in it and drops immediate tasks that have run. Execute drives
 * the loop, and pass does the work and reports removals, so that the changed hook can be called
 * after the locks are released. A pass locks the queue first, then the list, then a single task;
 * other code that needs several of these locks must keep this order.
 */
#include "SCH_InternalScheduler.h"

#include "SCH_PendingTaskQueue.h"

#include "scheduler/model/SchedulerClock.h"

#include "foundation/ThreadedLogWriter.h"

TInternalScheduler::TInternalScheduler(TPendingTaskQueue* pendingTaskQueue, TAbstractThreadedLogWriter* logWriter,
                                       const QTimeZone& zone)
    : TThreadedScheduledTaskList(true, true)
    , pendingTaskQueue(pendingTaskQueue)
    , logWriter(logWriter)
    , m_window(zone)
{
}

// The thread works on members of this class, so it has to end before they are destroyed.
TInternalScheduler::~TInternalScheduler()
{
    stopThread();
}

// Execute and pass copy the hook under the mutex and call the copy outside it, so a replaced hook
// may still be called once more after this returns.
void TInternalScheduler::setPassHook(TPassHook hook)
{
    std::lock_guard l(m_hookMutex);
    m_passHook = std::move(hook);
}

void TInternalScheduler::setChangedHook(TChangedHook hook)
{
    std::lock_guard l(m_hookMutex);
    m_changedHook = std::move(hook);
}

void TInternalScheduler::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    pendingTaskQueue->suspendTasksExecuting(waitFor, withAbortRequest);
}

// Interval tasks get the current time as their last execution before the queue resumes, so the
// first pass afterwards already sees it. Tasks of other kinds keep theirs.
void TInternalScheduler::resumeTasksExecuting()
{
    {
        TReadLocker l(listAccessMutex);
        const TDateTime now = TSchedulerClock::now();
        for (TObject* o : list) {
            auto* task = static_cast<TScheduledTask*>(o);
            if (task->schedulingType() == schtInterval)
                task->setLastExecutionDateTime(now);
        }
    }
    pendingTaskQueue->resumeTasksExecuting();
}

void TInternalScheduler::Execute()
{
    m_window.start(TSchedulerClock::nowMSecs());
    while (!Terminated()) {
        Sleep(m_tickInterval.load());
        if (Terminated())
            break;
        // Taken on every tick, so that a window never spans a suspension.
        const TSchedulerTickWindow::Window window = m_window.tick(TSchedulerClock::nowMSecs());
        ++m_ticks;
        if (pendingTaskQueue->tasksExecutingSuspended())
            continue;
        bool changed = false;
        // An error ends only this pass: it is recorded and the loop goes on with the next tick.
        try {
            changed = pass(window);
        } catch (const Exception& e) {
            m_errors.record(logWriter, e.Message());
        } catch (const std::exception& e) {
            m_errors.record(logWriter, QString::fromLocal8Bit(e.what()));
        }
        if (changed) {
            TChangedHook hook;
            {
                std::lock_guard l(m_hookMutex);
                hook = m_changedHook;
            }
            if (hook)
                hook();
        }
    }
}

bool TInternalScheduler::pass(const TSchedulerTickWindow::Window& window)
{
    TPassHook hook;
    {
        std::lock_guard l(m_hookMutex);
        hook = m_passHook;
    }
    if (hook)
        hook();
    bool removed = false;
    bool queued = false;
    pendingTaskQueue->BeginWrite();
    listAccessMutex.BeginRead();
    try {
        for (TObject* o : list) {
            if (Terminated())
                break;
            auto* task = static_cast<TScheduledTask*>(o);
            task->BeginRead();
            bool queue = false;
            try {
                // A used immediate task is not queued again: it leaves the schedule below.
                const bool used = task->schedulingType() == schtImmediately && task->lastExecutionDateTime() != 0;
                // The pending test keeps a task that already waits from being queued twice.
                queue = !used && task->isTimeToExecute(window.from, window.to) && !task->isPending()
                    && !task->disabled();
                if (queue) {
                    // False means that another writer got in before the lock was granted, so the
                    // pending flag is read again. The write lock is held either way, which is why
                    // EndWrite follows in both cases.
                    if (!task->BeginWrite())
                        queue = !task->isPending();
                    if (queue) {
                        task->setIsPending(true);
                        pendingTaskQueue->add(task);
                        queued = true;
                    }
                    task->EndWrite();
                }
            } catch (...) {
                task->EndRead();
                throw;
            }
            task->EndRead();
        }
        // Called once for the whole pass, however many tasks were queued, and still under the
        // queue's lock.
        if (queued)
            pendingTaskQueue->journalChanged();
        // Used immediate tasks leave the schedule, from the last to the first.
        bool upgraded = false;
        // Going downwards, takeAt shifts only entries already tested, so no task is skipped.
        for (int i = int(list.size()) - 1; i >= 0; --i) {
            auto* task = static_cast<TScheduledTask*>(list.at(i));
            task->BeginRead();
            const bool used = task->schedulingType() == schtImmediately && !task->isPending()
                && task->lastExecutionDateTime() != 0;
            task->EndRead();
            if (!used)
                continue;
            if (!upgraded) {
                upgraded = true;
                // Taken at the first used task and kept until the loop ends. After the reset, the
                // loop's --i leads to the last index: with 3 tasks i becomes 3, then 2.
                if (!listAccessMutex.BeginWrite()) {
                    // Another writer came in: test again from the end.
                    i = int(list.size());
                    continue;
                }
            }
            delete list.takeAt(i);
            removed = true;
        }
        if (upgraded)
            listAccessMutex.EndWrite();
    } catch (...) {
        listAccessMutex.EndRead();
        pendingTaskQueue->EndWrite();
        throw;
    }
    listAccessMutex.EndRead();
    pendingTaskQueue->EndWrite();
    return removed;
}
