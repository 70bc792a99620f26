/*
 * The entry point to scheduling: it owns the task catalogue, the schedule and the pending queue,
 * and carries changes across them. The schedule owns the scheduled tasks while the queue lists
 * pointers to them, so a task must leave the queue before it leaves the schedule. Calls that
 * change both take the queue's lock before the schedule's, and rewrite the journal while still
 * holding it. With a journal, the order is setPendingJournal, recoverPendingTasks, then
 * startThreads.
 */
#include "SCH_Scheduler.h"

#include "SCH_InternalScheduler.h"
#include "SCH_PendingTaskQueue.h"
#include "SchedulerErrorRecorder.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/ThreadedLogWriter.h"
#include "foundation/ui/AgentExecutor.h"

TTasksScheduler::TTasksScheduler(TAbstractThreadedLogWriter* logWriter, const QTimeZone& zone, bool startThreads)
    : logWriter(logWriter)
    , m_taskList(std::make_unique<TTaskList>())
    , m_pendingTaskQueue(std::make_unique<TPendingTaskQueue>(logWriter, m_taskList.get()))
    , m_internalScheduler(std::make_unique<TInternalScheduler>(m_pendingTaskQueue.get(), logWriter, zone))
{
    // Set before the threads start, so that no change made by the schedule's own thread is missed.
    m_internalScheduler->setChangedHook([this] { changedByItself(); });
    // The parameter hides the method of the same name, hence this->.
    if (startThreads)
        this->startThreads();
}

void TTasksScheduler::startThreads()
{
    m_pendingTaskQueue->Resume();
    m_internalScheduler->Resume();
}

// Has the owner's hook save a schedule that changed without a caller's request, then lets the
// journal forget the removals now saved. If the hook raises or is not set, scheduleSaved is not
// reached and the finished entries stay, so a restart does not run those tasks again.
void TTasksScheduler::changedByItself()
{
    setModified();
    std::function<void()> hook;
    {
        // Copied under the mutex but called without it, so a long save does not hold up
        // setScheduleChangedHook.
        std::lock_guard l(m_hookMutex);
        hook = m_changedHook;
    }
    if (!hook)
        return;
    try {
        hook();
        m_pendingTaskQueue->scheduleSaved(m_internalScheduler.get());
    } catch (const Exception& e) {
        if (logWriter)
            logWriter->addLogRecord(SaveErrorText, SchedulerCategory, e.Message());
    }
}

void TTasksScheduler::setPendingJournal(const QString& fileName)
{
    m_pendingTaskQueue->setJournal(std::make_unique<TPendingTaskJournal>(fileName));
}

void TTasksScheduler::recoverPendingTasks(const std::vector<TJournalEntry>& entries)
{
    // True means used immediate tasks were taken out of the schedule; saving it at once lets their
    // finished entries leave the journal.
    if (m_pendingTaskQueue->recover(m_internalScheduler.get(), entries))
        changedByItself();
}

TTasksScheduler::~TTasksScheduler()
{
    // The queue ends first, so that no task it lists is freed under it.
    m_pendingTaskQueue->Terminate();
    // Waits for a pass under way, which may be spawning an agent or writing the journal.
    m_pendingTaskQueue->WaitFor();
    // The schedule goes before the queue, to which it was given a pointer; the catalogue goes
    // last, as the queue holds a pointer to it.
    m_internalScheduler.reset();
    m_pendingTaskQueue.reset();
    m_taskList.reset();
}

// Throws whatever the code, which is why callers use the task right after their check for null.
void TTasksScheduler::notFound(const QString& code)
{
    throw Exception(Format(QStringLiteral("Naplánovaná úloha s kódem: \"%s\" nenalezena!"), {code}));
}

bool TTasksScheduler::IsRunningTask() const
{
    return m_pendingTaskQueue->isRunningTask();
}

bool TTasksScheduler::TasksExecutingSuspended() const
{
    return m_pendingTaskQueue->tasksExecutingSuspended();
}

bool TTasksScheduler::IsEmpty() const
{
    return m_internalScheduler->count() == 0;
}

void TTasksScheduler::setAgentFolder(const QString& folder)
{
    m_pendingTaskQueue->setAgentFolder(folder);
}

void TTasksScheduler::setScheduleChangedHook(std::function<void()> hook)
{
    std::lock_guard l(m_hookMutex);
    m_changedHook = std::move(hook);
}

void TTasksScheduler::addTask(int id, const QString& agentName, const QString& agentDefaultParams,
                              const QString& name, const QString& parameterName, const QString& parameterDecription,
                              const QString& preSetParameters, bool errRepeatingImplemented)
{
    // Ids must be unique, as findByID is how the queue gets a task's name for its notices.
    if (m_taskList->findByID(id))
        throw Exception(Format(
            QStringLiteral("Chyba při vkládání úlohy do plánovače, úloha s  číslem: %d (id) již v plánovači existuje!"),
            {id}));
    m_taskList->add(new TTask(id, agentName, agentDefaultParams, name, parameterName, parameterDecription,
                              preSetParameters, errRepeatingImplemented));
}

void TTasksScheduler::saveTaskListToCCF(TGConfigurationContainer* ccf) const
{
    m_taskList->saveToCCF(ccf);
}

void TTasksScheduler::loadTaskListFromCCF(TGConfigurationContainer* ccf)
{
    m_taskList->loadFromCCF(ccf);
}

void TTasksScheduler::scheduleTask(const TScheduledTaskValues& values)
{
    m_internalScheduler->add(new TScheduledTask(values));
    setModified();
}

void TTasksScheduler::addScheduledTask(TGConfigurationContainer* ccf)
{
    m_internalScheduler->add(TScheduledTask::Load(ccf).release());
    setModified();
}

void TTasksScheduler::updateScheduledTask(const QString& code, TGConfigurationContainer* ccf)
{
    // The queue's lock too: a queued or running task's journal entry follows its code.
    TWriteLocker q(*m_pendingTaskQueue->lock());
    TReadLocker l(*m_internalScheduler->lock());
    TScheduledTask* task = m_internalScheduler->findByCode(code);
    if (!task)
        notFound(code);
    task->loadFromCCF(ccf);
    setModified();
    // The journal knows tasks by code: with the old code left in it, a restart would not find the
    // task and would drop it.
    if (task->isPending())
        m_pendingTaskQueue->journalChanged();
}

void TTasksScheduler::saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) const
{
    TReadLocker l(*m_internalScheduler->lock());
    TScheduledTask* task = m_internalScheduler->findByCode(code);
    if (!task)
        notFound(code);
    task->saveToCCF(ccf);
}

void TTasksScheduler::deleteScheduledTask(const QString& code)
{
    TWriteLocker q(*m_pendingTaskQueue->lock());
    TWriteLocker s(*m_internalScheduler->lock());
    const int i = m_internalScheduler->indexOfCode(code);
    if (i < 0)
        notFound(code);
    TScheduledTask* task = m_internalScheduler->items(i);
    // Refused while an executor exists, which includes an agent that has ended but is not yet
    // reaped. The queue's write lock keeps a new run from starting after this check.
    if (task->executor())
        throw Exception(
            Format(QStringLiteral("Naplánovanou úlohu s kódem: \"%s\" nelze zrušit, úloha je prováděna!"), {code}));
    // Taken out of the queue first, or the queue would be left with a pointer to a deleted task.
    const bool queued = m_pendingTaskQueue->extract(task) != nullptr;
    m_internalScheduler->Delete(i);
    setModified();
    if (queued)
        m_pendingTaskQueue->journalChanged();
}

void TTasksScheduler::moveScheduledTask(const QString& code, bool up)
{
    {
        TWriteLocker l(*m_internalScheduler->lock());
        const int i = m_internalScheduler->indexOfCode(code);
        if (i < 0)
            notFound(code);
        // At either end the task stays where it is: moving index 0 up gives -1, which the range
        // check turns away.
        const int to = up ? i - 1 : i + 1;
        if (to >= 0 && to < m_internalScheduler->count())
            m_internalScheduler->move(i, to);
    }
    setModified();
}

void TTasksScheduler::executeScheduledTask(const QString& code)
{
    // For writing, because both add and journalChanged need it; the schedule is merely read.
    TWriteLocker q(*m_pendingTaskQueue->lock());
    TReadLocker s(*m_internalScheduler->lock());
    TScheduledTask* task = m_internalScheduler->findByCode(code);
    if (!task)
        notFound(code);
    TWriteLocker t(*task->lock());
    // A task already waiting or running is left alone without an error, so it is not listed twice.
    if (!task->isPending()) {
        task->setIsPending(true);
        m_pendingTaskQueue->add(task);
        m_pendingTaskQueue->journalChanged();
    }
}

void TTasksScheduler::requestAbortScheduledTask(const QString& code)
{
    // Reading is enough to keep the executor alive: reap destroys it under the queue's write lock.
    TReadLocker q(*m_pendingTaskQueue->lock());
    TReadLocker s(*m_internalScheduler->lock());
    TScheduledTask* task = m_internalScheduler->findByCode(code);
    if (!task)
        notFound(code);
    TWriteLocker t(*task->lock());
    TAgentExecutor* e = task->executor();
    if (e && e->status()->isRunning())
        e->sendAbortRequest();
}

void TTasksScheduler::saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) const
{
    m_internalScheduler->saveToCCF(ccf);
}

// Replaces the whole schedule once the running agents have ended. The wait holds no lock, since
// the queue's thread must go on reaping for it to finish, and the suspension keeps queued tasks
// from starting meanwhile.
void TTasksScheduler::loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf)
{
    m_pendingTaskQueue->suspendTasksExecuting(false, false);
    try {
        // Running on-line servers are asked to stop: they would never end by themselves.
        m_pendingTaskQueue->waitWhileRunning(true);
        // Read before anything is emptied: a damaged node leaves the queue and
        // the schedule as they were.
        auto tasks = TThreadedScheduledTaskList::readTasks(ccf);
        {
            // Both locks are held from the clearing to the journal write, so no pass sees a
            // half-replaced schedule.
            TWriteLocker q(*m_pendingTaskQueue->lock());
            TWriteLocker s(*m_internalScheduler->lock());
            // Emptied before replaceTasks, as the queue's pointers refer to the old tasks.
            m_pendingTaskQueue->clear();
            m_pendingTaskQueue->clearFinished();
            m_internalScheduler->replaceTasks(std::move(tasks));
            // Queue and finished list are empty now, so this writes a journal without entries and
            // a restart does not look for tasks of the old schedule.
            m_pendingTaskQueue->journalChanged();
        }
        setModified();
    } catch (...) {
        // Starting must go on after a failure too, or the old queue would stand still.
        m_pendingTaskQueue->resumeTasksExecuting();
        throw;
    }
    m_pendingTaskQueue->resumeTasksExecuting();
}

void TTasksScheduler::saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) const
{
    m_pendingTaskQueue->saveSMTPSettingsToCCF(ccf);
}

void TTasksScheduler::loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf)
{
    m_pendingTaskQueue->loadSMTPSettingsFromCCF(ccf);
    setModified();
}

void TTasksScheduler::saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) const
{
    // Held until the status is written out, so that deleteScheduledTask, which needs this lock for
    // writing, cannot remove the task meanwhile.
    TReadLocker l(*m_internalScheduler->lock());
    TScheduledTask* task = m_internalScheduler->findByCode(code);
    if (!task)
        notFound(code);
    task->status()->saveToCCF(ccf);
}

void TTasksScheduler::saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) const
{
    m_internalScheduler->saveSheduledTaskStatusListToCCF(ccf);
}

void TTasksScheduler::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    m_internalScheduler->suspendTasksExecuting(waitFor, withAbortRequest);
    if (logWriter)
        logWriter->addLogRecord(QStringLiteral("Plánování úloh pozastaveno."), SchedulerCategory, QString());
}

void TTasksScheduler::resumeTasksExecuting()
{
    m_internalScheduler->resumeTasksExecuting();
    if (logWriter)
        logWriter->addLogRecord(QStringLiteral("Plánování úloh obnoveno."), SchedulerCategory, QString());
}

void TTasksScheduler::resetSchedulingModifiedStatus()
{
    m_modified = false;
}
