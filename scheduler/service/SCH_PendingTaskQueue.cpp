/*
 * Runs the queued tasks from one thread, pass by pass: reap takes out the ended runs, then
 * startQueued starts what isBlocked lets through. A task stays in list from its queuing until its
 * run is reaped, unless it is taken out before; m_runs holds the journal entry of a run under way,
 * and m_finished the used immediate tasks whose removal is not yet saved. journalChanged writes
 * these three out together, and recover rebuilds the queue from that file before the thread
 * starts. Where several locks are taken, the queue's comes first, then the schedule's, then the
 * task's.
 */
#include "SCH_PendingTaskQueue.h"

#include "SCH_AdoptedAgentExecutor.h"

#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SchedulerClock.h"
#include "scheduler/model/SchedulerDefaults.h"

#include "foundation/ConfigurationContainer.h"

#include "foundation/Format.h"
#include "foundation/ThreadedLogWriter.h"
#include "foundation/ui/AgentExecutor.h"

#include <QThread>

TPendingTaskQueue::TPendingTaskQueue(TAbstractThreadedLogWriter* logWriter, TTaskList* taskList)
    : TThreadedScheduledTaskList(true, false)
    , logWriter(logWriter)
    , taskList(taskList)
    , FSMTP_Port(DefaultSMTPPort)
    , FSMTP_Sender(DefaultSMTPSender)
    , m_sender(std::make_unique<TMailNoticeSender>(logWriter))
{
}

TPendingTaskQueue::~TPendingTaskQueue()
{
    // The thread ends first, because a pass may still reap a task and hand its notice to m_sender.
    stopThread();
    // Sends what is still queued, each notice within its time-out.
    m_sender.reset();
}

void TPendingTaskQueue::saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) const
{
    TReadLocker l(listAccessMutex);
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Server"), FSMTP_Server, QString());
    ccf->currentSetIntegerDefault(QStringLiteral("SMTP_Port"), FSMTP_Port, DefaultSMTPPort);
    ccf->currentSetStringDefault(QStringLiteral("SMTP_User"), FSMTP_User, QString());
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Password"), FSMTP_Password, QString());
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Sender"), FSMTP_Sender, DefaultSMTPSender);
}

void TPendingTaskQueue::loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf)
{
    // Read into locals before the lock is taken: a value that raises leaves the old settings
    // whole, and readers see either the old set or the new one, not a mixture.
    const QString server = ccf->currentGetStringDefault(QStringLiteral("SMTP_Server"), QString());
    const int port = ccf->currentGetIntegerDefault(QStringLiteral("SMTP_Port"), DefaultSMTPPort);
    const QString user = ccf->currentGetStringDefault(QStringLiteral("SMTP_User"), QString());
    const QString password = ccf->currentGetStringDefault(QStringLiteral("SMTP_Password"), QString());
    const QString sender = ccf->currentGetStringDefault(QStringLiteral("SMTP_Sender"), DefaultSMTPSender);
    TWriteLocker l(listAccessMutex);
    FSMTP_Server = server;
    FSMTP_Port = port;
    FSMTP_User = user;
    FSMTP_Password = password;
    FSMTP_Sender = sender;
}

TSMTPSettings TPendingTaskQueue::smtpSettings() const
{
    TReadLocker l(listAccessMutex);
    return {FSMTP_Server, FSMTP_Port, FSMTP_User, FSMTP_Password, FSMTP_Sender};
}

void TPendingTaskQueue::setSMTPTimeout(int ms)
{
    m_sender->setTimeout(ms);
}

// Builds the mail for an ended run from the task's status, so the status must be complete before
// the call. tsemtTaskExecuted sends whatever the result; tsemtTaskError sends for a result such as
// 1 but not for 0; other types send nothing.
void TPendingTaskQueue::queueNotice(TScheduledTask* task)
{
    const TTSEMailMessagetype type = task->EMailMessageType();
    const int result = task->status()->agentResult();
    if (!(type == tsemtTaskExecuted || (type == tsemtTaskError && result != 0)))
        return;
    const QString code = task->code();
    // A task missing from the catalogue, or a queue made without one, still gets its notice, with
    // the bare code as title.
    const TTask* catalogueTask = taskList ? taskList->findByID(task->taskID()) : nullptr;
    const QString title = catalogueTask ? code + QStringLiteral(" - ") + catalogueTask->name() : code;
    TMailNotice notice;
    // The notice carries its own copy of the settings, so a later change does not touch it.
    // smtpSettings takes the queue's read lock while reap and recover hold the write lock, so the
    // lock has to let its writer read.
    notice.smtp = smtpSettings();
    notice.subject = Format(result != 0 ? QStringLiteral("Chyba při provedení úlohy \"%s\"!")
                                        : QStringLiteral("Provedena úloha \"%s\"."),
                            {title});
    notice.body = task->status()->finalMessage() + QStringLiteral("\r\n") + task->status()->getLogText();
    notice.recipients = task->EMailMessageRecepient();
    notice.date = QDateTime::fromMSecsSinceEpoch(TSchedulerClock::nowMSecs());
    m_sender->queue(std::move(notice));
}

bool TPendingTaskQueue::tasksExecutingSuspended() const
{
    return FTasksExecutingSuspended.load();
}

void TPendingTaskQueue::setTasksExecutingSuspended(bool value)
{
    FTasksExecutingSuspended = value;
}

void TPendingTaskQueue::setAgentFolder(const QString& folder)
{
    std::lock_guard l(m_settingsMutex);
    m_agentFolder = folder;
}

QString TPendingTaskQueue::agentFolder() const
{
    std::lock_guard l(m_settingsMutex);
    return m_agentFolder;
}

void TPendingTaskQueue::setReapedTaskHook(TReapedTaskHook hook)
{
    std::lock_guard l(m_settingsMutex);
    m_reapedHook = std::move(hook);
}

void TPendingTaskQueue::setPassHook(TPassHook hook)
{
    std::lock_guard l(m_settingsMutex);
    m_passHook = std::move(hook);
}

bool TPendingTaskQueue::isRunningTask() const
{
    TReadLocker l(listAccessMutex);
    // The executor, not the status, marks a run: an agent that has ended still counts until reap
    // destroys its executor.
    for (TObject* o : list)
        if (static_cast<TScheduledTask*>(o)->executor())
            return true;
    return false;
}

void TPendingTaskQueue::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    // Set before the abort requests go out, so that startQueued, which looks at the flag before
    // each task, does not start new runs behind them.
    FTasksExecutingSuspended = true;
    if (withAbortRequest) {
        TReadLocker l(listAccessMutex);
        for (TObject* o : list) {
            auto* task = static_cast<TScheduledTask*>(o);
            task->BeginRead();
            try {
                TAgentExecutor* e = task->executor();
                // An adopted agent has no pipe to offer abort through: it gets SIGTERM.
                if (e && (e->status()->abortAvailable() || dynamic_cast<TAdoptedAgentExecutor*>(e)))
                    e->sendAbortRequest();
            } catch (const Exception&) {
                // an agent that is gone no longer needs the request
            }
            task->EndRead();
        }
    }
    if (waitFor)
        waitWhileRunning(false);
}

// Returns once no listed task has an executor, with no limit on the wait. Executors go away in
// reap, on the queue's thread, so neither that thread nor a holder of the queue's lock may call
// this. Starting goes on unless it was suspended beforehand, and then the wait may not end.
void TPendingTaskQueue::waitWhileRunning(bool abortOnLine)
{
    for (;;) {
        bool running = false;
        {
            TReadLocker l(listAccessMutex);
            for (TObject* o : list) {
                auto* task = static_cast<TScheduledTask*>(o);
                task->BeginRead();
                TAgentExecutor* e = task->executor();
                if (e) {
                    running = true;
                    // An on-line server runs until asked to stop.
                    if (abortOnLine && task->schedulingType() == schtOnLine && e->status()->isRunning()) {
                        // A request that fails is dropped here: the next look sends it again if
                        // the agent still runs.
                        try {
                            e->sendAbortRequest();
                        } catch (const Exception&) {
                        }
                    }
                }
                task->EndRead();
            }
        }
        if (!running)
            return;
        // Slept outside the lock's scope, as reap needs the write lock to take the ended runs out.
        QThread::msleep(ulong(m_waitInterval.load()));
    }
}

void TPendingTaskQueue::setIntervals(int passMs, int waitMs)
{
    m_passInterval = passMs;
    m_waitInterval = waitMs;
}

void TPendingTaskQueue::resumeTasksExecuting()
{
    FTasksExecutingSuspended = false;
}

// True when a running task with another code stands in the way: either of the two forbids
// concurrent execution, or either names the other in its list of codes. The caller holds the
// queue's lock, since list is walked here without taking it.
bool TPendingTaskQueue::isBlocked(TScheduledTask* task) const
{
    const QString code = task->code();
    const bool concurrent = task->concurentExecution();
    // Codes are compared in upper case: "b;C" becomes "B" and "C" and so blocks beside a running
    // "b". Empty parts are dropped, so an empty list names nobody.
    const QStringList words = task->nonConcurentSchTasks().toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (TObject* o : list) {
        auto* running = static_cast<TScheduledTask*>(o);
        if (running == task || !running->executor())
            continue;
        const QString runningCode = running->code();
        if (runningCode == code)
            continue;
        if (!concurrent || !running->concurentExecution())
            return true;
        if (words.contains(runningCode.toUpper()))
            return true;
        // The rule works both ways: it is enough that the running task names this one.
        const QStringList theirs =
            running->nonConcurentSchTasks().toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (theirs.contains(code.toUpper()))
            return true;
    }
    return false;
}

void TPendingTaskQueue::Execute()
{
    while (!Terminated()) {
        Sleep(m_passInterval.load());
        if (Terminated())
            break;
        // An exception ends this pass, not the thread; the next pass starts afresh after the
        // pause. A failed pass is counted in m_passes too.
        try {
            pass();
        } catch (const Exception& e) {
            m_errors.record(logWriter, e.Message());
        } catch (const std::exception& e) {
            m_errors.record(logWriter, QString::fromLocal8Bit(e.what()));
        }
        ++m_passes;
    }
}

void TPendingTaskQueue::pass()
{
    TPassHook hook;
    {
        // Copied under the mutex and called outside it, so that the hook may itself use the
        // setters that lock m_settingsMutex.
        std::lock_guard l(m_settingsMutex);
        hook = m_passHook;
    }
    if (hook)
        hook();
    // Reaping comes first, so a run that has just ended no longer blocks others in this pass. It
    // also goes on while starting is suspended; otherwise waitWhileRunning would wait for
    // executors that nobody destroys.
    reap();
    if (FTasksExecutingSuspended)
        return;
    startQueued();
}

// Closes a task's run: executor gone, no longer pending, notice queued, journal state moved on.
// Both callers hold the write locks of the queue and the task, and remove the task from list
// afterwards, so the hook still finds it listed. Writing the journal is also left to them, once
// for the whole batch.
void TPendingTaskQueue::reaped(TScheduledTask* task)
{
    task->destroyAgentExecutor();
    task->setIsPending(false);
    queueNotice(task);
    m_runs.erase(task);
    // Kept until its removal from the schedule is saved, or a restart would run it again.
    if (m_journal && task->schedulingType() == schtImmediately)
        m_finished.push_back(TJournalEntry::of(task->code(), jsFinished));
    TReapedTaskHook hook;
    {
        std::lock_guard l(m_settingsMutex);
        hook = m_reapedHook;
    }
    if (hook) {
        // A hook that raises is recorded here, so the caller still removes the task from list and
        // the other ended runs are still reaped.
        try {
            hook(task);
        } catch (const Exception& e) {
            m_errors.record(logWriter, e.Message());
        }
    }
}

void TPendingTaskQueue::reap()
{
    TWriteLocker l(listAccessMutex);
    bool any = false;
    // Walked from the end, because removeAt(i) shifts the later items, which have been visited
    // already.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        auto* task = static_cast<TScheduledTask*>(list.at(i));
        task->BeginWrite();
        try {
            TAgentExecutor* e = task->executor();
            if (e && !e->status()->isRunning() && task->canDestroyAgentExecutor()) {
                reaped(task);
                list.removeAt(i);
                any = true;
            }
        } catch (...) {
            task->EndWrite();
            throw;
        }
        task->EndWrite();
    }
    if (any && m_journal) {
        SchedulerFaultPoint("reaped");
        journalChanged();
    }
}

// Starts one run; the caller holds the task's write lock. The journal moves from starting to
// started around the spawn, so a crash at any point between leaves an entry that is not queued
// again. Held and NoLauncher both leave the task without an executor: a held task is tried again
// in the next pass, while startQueued takes the other out.
TPendingTaskQueue::TStartOutcome TPendingTaskQueue::startTask(TScheduledTask* task)
{
    const TDateTime now = TSchedulerClock::now();
    if (m_journal) {
        // Written before the spawn: a restart never starts this run again.
        m_runs[task] = TJournalEntry::of(task->code(), jsStarting, now);
        // Without the starting entry on disk nothing is spawned. Dropping the run from m_runs
        // makes the next write show the task as queued again.
        if (!journalChanged()) {
            m_runs.erase(task);
            return TStartOutcome::Held;
        }
        SchedulerFaultPoint("starting");
    }
    // Set after the journal write, so a held task keeps its earlier time. It is the same moment as
    // in the entry, from which recover restores it.
    task->setLastExecutionDateTime(now);
    try {
        task->createAgentExecutor(taskList, agentFolder());
    } catch (const Exception& e) {
        const QString text = Format(QStringLiteral("Chyba při provedení úlohy \"%s\"!"), {task->code()});
        TAgentStatus* status = task->status();
        // No agent exists to report a result, so the status is filled in by hand. Result 1 makes
        // queueNotice treat the run as failed.
        status->BeginWrite();
        status->setAgentResult(1);
        status->setIsRunning(false);
        status->setFinalMessage(text);
        const TDateTime now = TSchedulerClock::now();
        status->setStartTime(now);
        status->setEndTime(now);
        status->addToLog(text + QStringLiteral("\r") + e.Message());
        status->EndWrite();
        if (logWriter)
            logWriter->addLogRecord(text, SchedulerCategory, e.Message());
        return TStartOutcome::NoLauncher;
    }
    try {
        // After a failed launch the executor stays on the task, so the outcome is still Started:
        // reap takes the task out once its status no longer says running.
        task->executor()->launchAgent(true, true, 50);
    } catch (const Exception& e) {
        const QString text = Format(QStringLiteral("Chyba při provedení úlohy \"%s\"!"), {task->code()});
        task->status()->addToLog(text + QStringLiteral("\r") + e.Message());
        if (logWriter)
            logWriter->addLogRecord(text, SchedulerCategory, e.Message());
    }
    if (m_journal) {
        SchedulerFaultPoint("spawned");
        const qint64 pid = task->executor()->agentProcessId();
        // Without a pid the entry stays starting, which a restart treats as interrupted.
        if (pid > 0) {
            TJournalEntry& entry = m_runs[task];
            entry.state = jsStarted;
            entry.pid = pid;
            // Read straight after the spawn. If /proc gives nothing, the start time stays empty
            // and RecoveryDecision will not adopt the agent.
            entry.processStart = ReadProcessIdentity(pid).startTime;
            entry.bootId = m_bootId;
            // The result may be ignored: the agent already runs, and if this write fails the file
            // still says starting, so the run is not repeated.
            journalChanged();
        }
    }
    return TStartOutcome::Started;
}

void TPendingTaskQueue::startQueued()
{
    QList<TScheduledTask*> failed;
    {
        TReadLocker l(listAccessMutex);
        for (TObject* o : list) {
            // Looked at before each task, so a suspension or the end of the thread takes effect in
            // the middle of a pass.
            if (Terminated() || FTasksExecutingSuspended)
                break;
            auto* task = static_cast<TScheduledTask*>(o);
            task->BeginRead();
            // Tasks started earlier in this loop already have executors and count here: of two
            // queued tasks that exclude each other, the first in the list starts and the second
            // waits.
            bool start = !task->executor() && !isBlocked(task);
            task->EndRead();
            if (!start)
                continue;
            // Another writer may have come in while the lock was taken for writing.
            if (!task->BeginWrite())
                start = !task->executor() && !isBlocked(task);
            try {
                // Collected for later, since list may not change while it is being walked under
                // the read lock.
                if (start && startTask(task) == TStartOutcome::NoLauncher)
                    failed.append(task);
            } catch (...) {
                task->EndWrite();
                throw;
            }
            task->EndWrite();
        }
    }
    if (failed.isEmpty())
        return;
    // A task whose launcher could not even be made has had its run: it
    // leaves the queue as a reaped run does, instead of failing every pass.
    TWriteLocker l(listAccessMutex);
    for (TScheduledTask* task : failed) {
        // The lock was let go in between, so the task may have left the queue or been deleted.
        // indexOf compares pointers alone and does not touch the task.
        const int i = int(list.indexOf(task));
        if (i < 0)
            continue;
        task->BeginWrite();
        reaped(task);
        task->EndWrite();
        list.removeAt(i);
    }
    journalChanged();
}

// ---------------------------------------------------------------- the journal

void TPendingTaskQueue::setJournal(std::unique_ptr<TPendingTaskJournal> journal)
{
    m_journal = std::move(journal);
    // Kept for the started entries and for recover. Without it recover would adopt nothing, so the
    // journal has to be set first.
    m_bootId = CurrentBootId();
}

bool TPendingTaskQueue::journalChanged()
{
    if (!m_journal)
        return true;
    // Each write is the whole state, so a failed one is made good by the next. With A running, B
    // waiting and C in m_finished, the file holds A started, B queued and C finished.
    std::vector<TJournalEntry> entries;
    entries.reserve(list.size() + m_finished.size());
    for (TObject* o : list) {
        auto* task = static_cast<TScheduledTask*>(o);
        const auto run = m_runs.find(task);
        // A task without an entry in m_runs has not begun: the default entry says queued.
        TJournalEntry e = run != m_runs.end() ? run->second : TJournalEntry{};
        e.code = task->code(); // an update may have changed it
        entries.push_back(e);
    }
    entries.insert(entries.end(), m_finished.begin(), m_finished.end());
    try {
        m_journal->write(entries);
        m_journalFailing = false;
        return true;
    } catch (const Exception& e) {
        // Recorded at the first failure of a row: fail, fail, success, fail gives two records.
        if (!m_journalFailing && logWriter)
            logWriter->addLogRecord(JournalErrorText, SchedulerCategory, e.Message());
        m_journalFailing = true;
        return false;
    }
}

void TPendingTaskQueue::scheduleSaved(TThreadedScheduledTaskList* schedule)
{
    TWriteLocker q(listAccessMutex);
    if (m_finished.empty())
        return;
    TReadLocker s(*schedule->lock());
    const auto before = m_finished.size();
    // An entry stays while its code still names an immediate task in the schedule. With A and B
    // finished and only B still there, A leaves the journal and B remains, so a restart would
    // still not run B again.
    std::erase_if(m_finished, [&](const TJournalEntry& e) {
        TScheduledTask* task = schedule->findByCode(e.code);
        return !task || task->schedulingType() != schtImmediately;
    });
    if (m_finished.size() != before)
        journalChanged();
}

// Rebuilds list, m_runs and m_finished from the entries read at the start. The file keeps its old
// contents until the single write at the end, so a service that dies earlier finds the same
// entries again.
bool TPendingTaskQueue::recover(TThreadedScheduledTaskList* schedule, const std::vector<TJournalEntry>& entries)
{
    TWriteLocker q(listAccessMutex);
    TWriteLocker s(*schedule->lock());
    bool removed = false;
    auto removeUsedImmediate = [&](int index, const QString& code) {
        schedule->Delete(index);
        removed = true;
        m_finished.push_back(TJournalEntry::of(code, jsFinished));
    };
    for (const TJournalEntry& entry : entries) {
        // Looked up afresh for each entry, because removeUsedImmediate shifts the positions in the
        // schedule.
        const int index = schedule->indexOfCode(entry.code);
        TScheduledTask* task = index >= 0 ? schedule->items(index) : nullptr;
        if (entry.state == jsFinished) {
            // Its removal had not reached the schedule file.
            if (task && task->schedulingType() == schtImmediately && !task->isPending())
                removeUsedImmediate(index, entry.code);
            continue;
        }
        if (!task) {
            if (logWriter)
                logWriter->addLogRecord(Format(JournalDroppedText, {entry.code}), SchedulerCategory, QString());
            continue;
        }
        // A second entry for the same task is passed over, so the task is listed once.
        if (task->isPending())
            continue;
        TRecoveryAction action = RecoveryDecision(entry, ReadProcessIdentity(entry.pid), m_bootId);
        if (action == TRecoveryAction::Adopt) {
            std::unique_ptr<TAdoptedAgentExecutor> standIn = TAdoptedAgentExecutor::adopt(entry, task->status());
            if (standIn) {
                task->adoptAgentExecutor(std::move(standIn));
                task->setLastExecutionDateTime(entry.startTime);
                task->setIsPending(true);
                add(task);
                // Later writes need the pid, process start and boot id again, so that the agent
                // can be adopted after another restart too.
                m_runs[task] = entry;
                continue;
            }
            action = TRecoveryAction::Interrupted; // gone meanwhile
        }
        if (action == TRecoveryAction::QueueAgain) {
            // No entry goes into m_runs, so the journal shows the task as queued.
            task->setIsPending(true);
            add(task);
            continue;
        }
        // Filled in before queueNotice, which reads it: result 1 makes the notice one of failure.
        TAgentStatus* status = task->status();
        status->BeginWrite();
        status->setIsRunning(false);
        status->setAbortAvailable(false);
        status->setAgentResult(1);
        status->setFinalMessage(InterruptedText);
        status->addToLog(InterruptedText);
        status->setStartTime(entry.startTime);
        status->setEndTime(TSchedulerClock::now());
        status->EndWrite();
        task->setLastExecutionDateTime(entry.startTime);
        queueNotice(task);
        // Done last, since the schedule owns the task and Delete takes it out; task is not used
        // after this.
        if (task->schedulingType() == schtImmediately)
            removeUsedImmediate(index, entry.code);
    }
    SchedulerFaultPoint("recovery");
    journalChanged();
    return removed;
}
