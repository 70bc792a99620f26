/*
 * Drives the scheduler with fake agents and checks when the pending queue starts, holds back,
 * aborts or drops a task, and how the schedule reacts to suspension, replacement and errors. Cases
 * reach the scheduler through its facade and then watch three sources: the records the agents
 * write, the state of the tasks and the log. Two loops run in the background, the schedule's
 * ticks, which make tasks due, and the queue's passes, which start them and take in their ends.
 * Cases wait for an event with a time limit, or let a number of passes or ticks go by to show that
 * something does not happen. Agents in "run" mode end only when released or aborted, which lets a
 * case hold a task in the running state.
 */
#include "scheduler/testsupport/SchedulerTestFixture.h"

#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"
#include "scheduler/service/SCH_InternalScheduler.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AgentExecutor.h"

#include <QtTest>

#include <csignal>
#include <thread>

namespace {
constexpr int Timeout = 20000;
} // namespace

class TstSchedulerQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void nonConcurrentListWaitsForReaping();
    void nonConcurrentTaskRunsAlone();
    void wordsSplitOnlyAtSemicolon();
    void startByHandOfQueuedAndRunning();
    void deleteQueuedAndRunning();
    void moveFirstUp();
    void replaceWhileRunning();
    void replaceWhileSuspended();
    void immediateRunsOnceAndLeaves();
    void onLineStartsAgain();
    void intervalLongerThanRun();
    void suspensionSkipsDailyStart();
    void resumeSetsIntervalLastStart();
    void facadeTexts();
    void missingProgram();
    void outlivingAgentKilled();
    void suspensionWithAbortAndWait();
    void twoNonConcurrentInOnePass();
    void requestAbort();
    void loadDuringOnLine();
    void damagedScheduleKeepsQueue();
    void passErrorRecordedOnce();
    void lockStress();

private:
    // Looks the task up anew on each call. A pointer kept by a case would dangle once the task has
    // been deleted or the schedule replaced.
    TScheduledTask* task(const QString& code) const
    {
        return m_scheduler->internalScheduler()->findByCode(code);
    }
    // Waits until the queue has run the given number of further passes.
    void passes(int n)
    {
        // The target is relative to the present count: with 40 passes done, passes(3) waits for
        // 43. Counting passes instead of sleeping keeps the negative checks meaningful on a slow
        // machine, because the queue really had its chances to start something.
        const int target = m_scheduler->pendingTaskQueue()->passes() + n;
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->pendingTaskQueue()->passes() >= target, Timeout);
    }
    void ticks(int n)
    {
        // Ticks belong to the schedule's loop and are counted apart from the queue's passes. A
        // case about a task becoming due waits for ticks; one about a queued task being started
        // waits for passes.
        const int target = m_scheduler->internalScheduler()->ticks() + n;
        QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->internalScheduler()->ticks() >= target, Timeout);
    }

    // Owns everything the raw pointers below refer to, so they are valid only between init() and
    // cleanup().
    std::unique_ptr<TSchedulerTestBed> m_bed;
    TAgentRecords* m_rec = nullptr;
    TMemoryLogWriter* m_log = nullptr;
    TTasksScheduler* m_scheduler = nullptr;
};

void TstSchedulerQueue::init()
{
    m_bed = std::make_unique<TSchedulerTestBed>();
    m_rec = &m_bed->rec;
    m_log = &m_bed->log;
    m_scheduler = m_bed->scheduler.get();
    // Short pauses: a wait for passes or ticks takes a few milliseconds. What
    // must not have started is checked on the queue's state as well, since an
    // agent may take longer than that to record its start.
    m_scheduler->pendingTaskQueue()->setIntervals(10, 10);
    m_scheduler->internalScheduler()->setTickInterval(20);
}

void TstSchedulerQueue::cleanup()
{
    // Whatever still runs is let go, so that the facade can end.
    for (const char* tag : {"A", "B", "C", "D", "E", "O", "X", "I", "N"})
        m_rec->release(QString::fromLatin1(tag));
    m_bed.reset();
    // The grace period is static and outlives the bed. outlivingAgentKilled shortens it to 300 ms;
    // without this line the cases after it would run with that value.
    TScheduledTask::setStillActiveGrace(std::chrono::minutes(5));
}

// A names B as a task it does not run beside, while B itself names nobody. The restriction has to
// work from the running task's side, and B may start only after A's end has been taken in.
void TstSchedulerQueue::nonConcurrentListWaitsForReaping()
{
    auto a = FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")));
    a.nonConcurentSchTasks = QStringLiteral("B");
    m_scheduler->scheduleTask(a);
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0);
    // B remains in the queue: it is held back, not refused. The missing executor shows this more
    // directly than the start count, since an agent's record may arrive late.
    QVERIFY(task(QStringLiteral("B"))->isPending());
    QVERIFY(!task(QStringLiteral("B"))->executor());
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("B")), 1, Timeout);
    // Compares places in the record, so the order is proved without relying on clock times: A's
    // end has to come before B's start.
    QVERIFY(m_rec->position(QStringLiteral("end"), QStringLiteral("A")) < m_rec->position(QStringLiteral("start"), QStringLiteral("B")));
}

// B is created with the concurrency flag off, and that has to hold in both directions. B waits
// while the ordinary task A runs, and later the ordinary task C waits while B runs.
void TstSchedulerQueue::nonConcurrentTaskRunsAlone()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"))));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("run")), schtNone, false));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("C"), m_rec->parameters(QStringLiteral("C"), QStringLiteral("run"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0); // waits while A runs
    QVERIFY(!task(QStringLiteral("B"))->executor());
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("B")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("C"));
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("C")), 0); // nothing starts while B runs
    QVERIFY(!task(QStringLiteral("C"))->executor());
    m_rec->release(QStringLiteral("B"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("C")), 1, Timeout);
}

// Pins down how the list of non-concurrent tasks is read. It is split at semicolons only, spaces
// are kept, and letter case is ignored.
void TstSchedulerQueue::wordsSplitOnlyAtSemicolon()
{
    auto a = FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")));
    // Gives the two entries "b" and " C". The first matches task B in spite of its case; the
    // second keeps its leading space and so does not match task C.
    a.nonConcurentSchTasks = QStringLiteral("b; C");
    m_scheduler->scheduleTask(a);
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("C"), m_rec->parameters(QStringLiteral("C"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    m_scheduler->executeScheduledTask(QStringLiteral("C"));
    // B was put in the queue before C. Once C has run to its end while A is still running, the
    // queue has passed B over, which makes the zero starts below a real result and not one read
    // too early.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("C")), 1, Timeout); // " C" is not "C"
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0);                          // "b" blocks "B"
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("B")), 1, Timeout);
}

// A second request for a task that is already queued or running is dropped, not stored for later.
// The case also shows that a disabled task can be started by hand.
void TstSchedulerQueue::startByHandOfQueuedAndRunning()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"))));
    auto b = FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish")));
    // The restriction is now on the waiting task's side, the reverse of
    // nonConcurrentListWaitsForReaping: B names A and has to wait although A names nobody.
    b.nonConcurentSchTasks = QStringLiteral("A");
    b.disabled = true; // a start by hand does not look at it
    m_scheduler->scheduleTask(b);
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("A")); // running
    m_scheduler->executeScheduledTask(QStringLiteral("B")); // queued behind A
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    // Four requests leave two entries: A, which still counts while it runs, and B once.
    QCOMPARE(m_scheduler->pendingTaskQueue()->count(), 2);
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("B")), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("B"))->isPending(), Timeout);
    // Gives a stored second request time to show itself before the start counts are compared with
    // 1.
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("A")), 1);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 1);
    QVERIFY(!task(QStringLiteral("A"))->isPending() && !task(QStringLiteral("B"))->isPending());
}

// A queued task can be deleted and leaves the queue with it; a running one refuses until it has
// ended. A is non-concurrent, which keeps B waiting in the queue for the first half.
void TstSchedulerQueue::deleteQueuedAndRunning()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")), schtNone, false));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    // The earlier calls may have set the flag already. Clearing it here ties the check below to
    // the deletion.
    m_scheduler->resetSchedulingModifiedStatus();
    m_scheduler->deleteScheduledTask(QStringLiteral("B"));
    QVERIFY(m_scheduler->SchedulingModified());
    // Only the running task A is left, so the deletion has taken B out of the queue as well as out
    // of the schedule.
    QCOMPARE(m_scheduler->pendingTaskQueue()->count(), 1);
    QCOMPARE(MessageOf([&] { m_scheduler->deleteScheduledTask(QStringLiteral("A")); }),
             QStringLiteral("Naplánovanou úlohu s kódem: \"A\" nelze zrušit, úloha je prováděna!"));
    m_rec->release(QStringLiteral("A"));
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("A"))->isPending(), Timeout);
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0);
    QCOMPARE(m_scheduler->pendingTaskQueue()->count(), 0);
    // The same call that was refused while A was running now succeeds, so the refusal depended on
    // the state and not on the task.
    m_scheduler->deleteScheduledTask(QStringLiteral("A"));
    QVERIFY(m_scheduler->IsEmpty());
}

// Traces the order A, B, C through moves at both ends. Moving past an end is accepted and leaves
// the task where it is; only an unknown code raises an error.
void TstSchedulerQueue::moveFirstUp()
{
    for (const char* code : {"A", "B", "C"})
        m_scheduler->scheduleTask(FakeTask(QString::fromLatin1(code), QString()));
    m_scheduler->resetSchedulingModifiedStatus();
    // A is already at index 0 and stays there, yet the schedule is marked as modified.
    m_scheduler->moveScheduledTask(QStringLiteral("A"), true);
    QVERIFY(m_scheduler->SchedulingModified());
    QCOMPARE(m_scheduler->internalScheduler()->indexOfCode(QStringLiteral("A")), 0);
    // The order becomes B, A, C, so A is at index 1.
    m_scheduler->moveScheduledTask(QStringLiteral("A"), false);
    QCOMPARE(m_scheduler->internalScheduler()->indexOfCode(QStringLiteral("A")), 1);
    m_scheduler->moveScheduledTask(QStringLiteral("C"), false);
    QCOMPARE(m_scheduler->internalScheduler()->indexOfCode(QStringLiteral("C")), 2);
    // C was at index 2 and changes places with A, which gives B, C, A.
    m_scheduler->moveScheduledTask(QStringLiteral("C"), true);
    QCOMPARE(m_scheduler->internalScheduler()->indexOfCode(QStringLiteral("C")), 1);
    QCOMPARE(MessageOf([&] { m_scheduler->moveScheduledTask(QStringLiteral("Q"), true); }),
             QStringLiteral("Naplánovaná úloha s kódem: \"Q\" nenalezena!"));
}

// Replacing the schedule waits for the running task and discards what is queued. The new list is
// first written to a container, because the facade loads a schedule in that form.
void TstSchedulerQueue::replaceWhileRunning()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")), schtNone, false));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    TThreadedScheduledTaskList replacement;
    replacement.add(new TScheduledTask(FakeTask(QStringLiteral("N"), QString())));
    auto ccf = TGConfigurationContainer::Create();
    replacement.saveToCCF(ccf.get());
    std::atomic<bool> returned{false};
    // The load blocks until A ends, and A ends only when this thread releases it, so the call
    // needs a thread of its own. The container and the flag are captured by reference and stay
    // alive until the join.
    std::thread loader([&] {
        m_scheduler->loadSheduledTaskListFromCCF(ccf.get());
        returned = true;
    });
    passes(3);
    QVERIFY(!returned);
    m_rec->release(QStringLiteral("A"));
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), Timeout);
    loader.join();
    QCOMPARE(m_scheduler->internalScheduler()->count(), 1);
    QCOMPARE(m_scheduler->pendingTaskQueue()->count(), 0);
    // Nothing had suspended the scheduler before the load, and nothing may be left suspended after
    // it.
    QVERIFY(!m_scheduler->TasksExecutingSuspended());
    passes(3);
    // B was queued when the load began, but it went with the old schedule and must not start
    // afterwards.
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0);
}

// Loading a schedule also ends a suspension that was in force before it. Even an empty container
// counts as a valid schedule and marks the scheduling as modified.
void TstSchedulerQueue::replaceWhileSuspended()
{
    m_scheduler->suspendTasksExecuting(false, false);
    auto ccf = TGConfigurationContainer::Create();
    m_scheduler->loadSheduledTaskListFromCCF(ccf.get());
    QVERIFY(!m_scheduler->TasksExecutingSuspended());
    QVERIFY(m_scheduler->SchedulingModified());
}

// An immediate task needs no start by hand: it runs once, removes itself from the schedule, marks
// the scheduling as modified and reports the change through the hook. The counter is atomic
// because the hook may be called from another thread.
void TstSchedulerQueue::immediateRunsOnceAndLeaves()
{
    std::atomic<int> hookCalls{0};
    m_scheduler->setScheduleChangedHook([&] { ++hookCalls; });
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("I"), m_rec->parameters(QStringLiteral("I"), QStringLiteral("finish")), schtImmediately));
    m_scheduler->resetSchedulingModifiedStatus();
    QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->IsEmpty(), Timeout);
    QCOMPARE(m_rec->starts(QStringLiteral("I")), 1);
    // A timed wait, since the hook may be called a moment after the schedule is seen to be empty.
    QTRY_COMPARE_WITH_TIMEOUT(hookCalls.load(), 1, Timeout);
    QVERIFY(m_scheduler->SchedulingModified());
}

// An on-line task is started again each time it ends. The wait for three starts covers two
// restarts; after that the records must not show two runs overlapping.
void TstSchedulerQueue::onLineStartsAgain()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("O"), m_rec->parameters(QStringLiteral("O"), QStringLiteral("finish")), schtOnLine));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->starts(QStringLiteral("O")) >= 3, Timeout);
    // One at a time: every start follows the previous end.
    const auto all = m_rec->all();
    int running = 0;
    for (const auto& r : all) {
        // Adds 1 for a start and takes 1 for an end, so the sum alternates between 1 and 0. An
        // overlap would give 2. The last value may be 1, because the task keeps restarting while
        // the records are read.
        running += r.kind == QLatin1String("start") ? 1 : -1;
        QVERIFY(running == 0 || running == 1);
    }
}

// Uses a clock moved by hand to show that intervals passed during a long run are not made up one
// by one: the late task gets a single start as soon as the run is over.
void TstSchedulerQueue::intervalLongerThanRun()
{
    const qint64 t0 = QDateTime(QDate(2024, 3, 4), QTime(10, 0)).toMSecsSinceEpoch();
    TManualClock clock(t0);
    auto v = FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")), schtInterval);
    // Intervals are given in days, so 10.0 / 1440 is ten minutes.
    v.exec_interval = 10.0 / 1440;
    TThreadedScheduledTaskList schedule;
    schedule.add(new TScheduledTask(v));
    auto ccf = TGConfigurationContainer::Create();
    schedule.saveToCCF(ccf.get());
    m_scheduler->loadSheduledTaskListFromCCF(ccf.get()); // the first interval counts from here
    ticks(3);
    QCOMPARE(m_rec->starts(QStringLiteral("A")), 0);
    QVERIFY(!task(QStringLiteral("A"))->isPending());
    clock.advance(10 * 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    // The run started at 10:10 and the clock now shows 10:35, so starts at 10:20 and 10:30 have
    // been missed.
    clock.advance(25 * 60000); // the run takes 25 minutes
    ticks(3);
    QFile::remove(m_rec->releaseFile(QStringLiteral("A")));
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 2, Timeout);
    ticks(5);
    // One start for both missed times, two starts in all. Making up each of them would have given
    // three. The clock stands still at 10:35, so no new interval can fall due during these ticks.
    QCOMPARE(m_rec->starts(QStringLiteral("A")), 2);
    // The second run ends although release is not called again: the earlier release is still in
    // place for the agent to find.
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("A"))->isPending(), Timeout);
    ticks(5);
    QVERIFY(!task(QStringLiteral("A"))->isPending());
    QCOMPARE(m_rec->starts(QStringLiteral("A")), 2);
}

// A daily start that falls into a suspension is skipped, not made up after resuming; the task next
// runs on the following day. The clock goes from 07:58 to 08:01 while suspended, then to 08:02
// after the resume.
void TstSchedulerQueue::suspensionSkipsDailyStart()
{
    const qint64 t0 = QDateTime(QDate(2024, 3, 4), QTime(7, 58)).toMSecsSinceEpoch();
    TManualClock clock(t0);
    auto v = FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("finish")), schtDaily);
    // The time of day is a fraction of a day, so 8.0 / 24 is 08:00.
    v.exec_time = 8.0 / 24;
    m_scheduler->scheduleTask(v);
    // Lets the schedule see 07:58 before the suspension, so that the start time is really passed
    // while it is suspended.
    ticks(2);
    m_scheduler->suspendTasksExecuting(false, false);
    clock.set(t0 + 3 * 60000); // 08:01
    ticks(3);
    m_scheduler->resumeTasksExecuting();
    clock.advance(60000);
    ticks(3);
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("A")), 0);
    QVERIFY(!task(QStringLiteral("A"))->isPending());
    // One day and three minutes after 07:58. The task starts now, which shows that the skipped day
    // did not switch it off.
    clock.set(t0 + 24 * 3600000LL + 3 * 60000); // the next day, 08:01
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    QCOMPARE(m_log->count(QStringLiteral("Plánování úloh pozastaveno.")), 1);
    QCOMPARE(m_log->count(QStringLiteral("Plánování úloh obnoveno.")), 1);
}

// Resuming sets the last start of an interval task to the present, so the interval counts from the
// resume and time spent suspended does not make it due at once. A daily task keeps its last start,
// here the arbitrary value 1000.0.
void TstSchedulerQueue::resumeSetsIntervalLastStart()
{
    const qint64 t0 = QDateTime(QDate(2024, 3, 4), QTime(10, 0)).toMSecsSinceEpoch();
    TManualClock clock(t0);
    auto v = FakeTask(QStringLiteral("A"), QString(), schtInterval);
    v.exec_interval = 10.0 / 1440;
    // Keeps the task from starting by itself, so that only the resume can change its last start.
    // It also shows that a disabled task is updated too.
    v.disabled = true;
    m_scheduler->scheduleTask(v);
    auto d = FakeTask(QStringLiteral("D"), QString(), schtDaily);
    m_scheduler->scheduleTask(d);
    task(QStringLiteral("D"))->setLastExecutionDateTime(1000.0);
    m_scheduler->suspendTasksExecuting(false, false);
    clock.advance(3600000);
    m_scheduler->resumeTasksExecuting();
    // The values can be compared for equality because the manual clock does not move between the
    // resume and this line.
    QCOMPARE(task(QStringLiteral("A"))->lastExecutionDateTime(), TSchedulerClock::now());
    QCOMPARE(task(QStringLiteral("D"))->lastExecutionDateTime(), 1000.0);
}

// Facade calls that take a code report an unknown one with the same text. The calls are wrapped in
// functions so that one loop can collect each message.
void TstSchedulerQueue::facadeTexts()
{
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { m_scheduler->deleteScheduledTask(QStringLiteral("X1")); },
             [&] { m_scheduler->executeScheduledTask(QStringLiteral("X1")); },
             [&] { m_scheduler->requestAbortScheduledTask(QStringLiteral("X1")); },
             [&] { auto c = TGConfigurationContainer::Create(); m_scheduler->saveSheduledTaskToCCF(QStringLiteral("X1"), c.get()); },
             [&] { auto c = TGConfigurationContainer::Create(); m_scheduler->updateScheduledTask(QStringLiteral("X1"), c.get()); },
             [&] { auto c = TGConfigurationContainer::Create(); m_scheduler->saveSheduledTaskStatusToCCF(QStringLiteral("X1"), c.get()); }})
        QCOMPARE(MessageOf(call), QStringLiteral("Naplánovaná úloha s kódem: \"X1\" nenalezena!"));
    // The catalogue already holds this id, and a second entry with it is refused. The two spaces
    // before "číslem" belong to the expected text.
    QCOMPARE(MessageOf([&] { m_scheduler->addTask(FakeAgentTaskID, QString(), QString(), QString(), QString(), QString(), QString(), false); }),
             QStringLiteral("Chyba při vkládání úlohy do plánovače, úloha s  číslem: 1 (id) již v plánovači existuje!"));
}

// A program that cannot be started has to end the task with an error and must not stop the queue.
// The failure shows in three places: the task's status, the task's own log and the common log.
void TstSchedulerQueue::missingProgram()
{
    auto m = FakeTask(QStringLiteral("M"), QString());
    // This catalogue entry names the program no_such_agent, as the final message checked below
    // shows.
    m.taskID = 2;
    m_scheduler->scheduleTask(m);
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("M"));
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("M"))->isPending(), Timeout);
    TAgentStatus* s = task(QStringLiteral("M"))->status();
    // No agent ran that could have reported a result, so the 1 was set by the scheduler itself.
    QCOMPARE(s->agentResult(), 1);
    QStringList log;
    s->getLog(log);
    QVERIFY(!log.isEmpty());
    QVERIFY2(log.last().startsWith(QStringLiteral("Chyba při provedení úlohy \"M\"!\r")), qPrintable(log.last()));
    QVERIFY(s->finalMessage().startsWith(QStringLiteral("Chyba při spuštění agenta no_such_agent !\r")));
    bool recorded = false;
    // Looks for a single record that has the right description and category and also a comment;
    // the three together make sure that the reason was kept with the message.
    for (const auto& r : m_log->records())
        recorded = recorded || (r.description == QStringLiteral("Chyba při provedení úlohy \"M\"!") && r.category == QStringLiteral("Plánovač") && !r.comment.isEmpty());
    QVERIFY(recorded);
    // B was queued behind the failing task and still runs to its end.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("B")), 1, Timeout);
}

// The agent records its end but its process lives on. After the grace period the scheduler has to
// kill it, otherwise the task would stay pending for as long as the process does.
void TstSchedulerQueue::outlivingAgentKilled()
{
    // Set before the start, so that the run is measured with 300 ms and not with the usual five
    // minutes.
    TScheduledTask::setStillActiveGrace(std::chrono::milliseconds(300));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("outlive"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("A")), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("A"))->isPending(), Timeout);
    // Never released, so it was killed; the launcher reaped it, so the pid is free.
    const qint64 pid = m_rec->all().front().pid;
    // Signal 0 sends nothing and only asks whether the process exists. A killed process that had
    // not been reaped would still be found, so ESRCH proves both steps.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
}

// Suspends with abort and wait while two agents run. A accepts the abort and ends with result 2; B
// offers none, so the call keeps waiting until B ends by itself.
void TstSchedulerQueue::suspensionWithAbortAndWait()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"), QStringLiteral("-abortable"))));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("run"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")) + m_rec->starts(QStringLiteral("B")), 2, Timeout);
    // The agent offers the abort some time after its start. Suspending earlier could find nothing
    // to abort in A and would then wait for a run that nobody releases.
    QTRY_VERIFY_WITH_TIMEOUT(task(QStringLiteral("A"))->status()->abortAvailable(), Timeout);
    std::atomic<bool> returned{false};
    // The call blocks until both agents are gone, and B is released from this thread, so the
    // suspension runs on another one.
    std::thread suspender([&] {
        m_scheduler->suspendTasksExecuting(true, true);
        returned = true;
    });
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("A")), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("A"))->isPending(), Timeout);
    QCOMPARE(task(QStringLiteral("A"))->status()->agentResult(), 2);
    passes(3);
    QVERIFY(!returned); // B offers no abort and is waited for
    m_rec->release(QStringLiteral("B"));
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), Timeout);
    suspender.join();
    QCOMPARE(m_log->count(QStringLiteral("Plánování úloh pozastaveno.")), 1);
    m_scheduler->resumeTasksExecuting();
    QCOMPARE(m_log->count(QStringLiteral("Plánování úloh obnoveno.")), 1);
}

// Both tasks are queued during a suspension, so the first pass after the resume finds them
// together. Once that pass has started A, it must take A into account before it decides about B.
void TstSchedulerQueue::twoNonConcurrentInOnePass()
{
    m_scheduler->suspendTasksExecuting(false, false);
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")), schtNone, false));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("run")), schtNone, false));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    m_scheduler->resumeTasksExecuting();
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 0);
    QVERIFY(!task(QStringLiteral("B"))->executor());
    m_rec->release(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("B")), 1, Timeout);
}

// An abort request reaches only a running task. For the idle B it is accepted without an error,
// and B neither starts nor becomes pending.
void TstSchedulerQueue::requestAbort()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"), QStringLiteral("-abortable"))));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), QString()));
    m_scheduler->requestAbortScheduledTask(QStringLiteral("B")); // idle: nothing happens
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    // Waits until the agent has announced that it can be aborted, since the request below is made
    // once and not repeated.
    QTRY_VERIFY_WITH_TIMEOUT(task(QStringLiteral("A"))->status()->abortAvailable(), Timeout);
    m_scheduler->requestAbortScheduledTask(QStringLiteral("A"));
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("A"))->isPending(), Timeout);
    QCOMPARE(task(QStringLiteral("A"))->status()->agentResult(), 2);
    QVERIFY(!task(QStringLiteral("B"))->isPending());
}

// An on-line task restarts after each end, so a load that merely waited for it could wait forever.
// The load therefore asks the agent to stop, and the agent has to end without being released.
void TstSchedulerQueue::loadDuringOnLine()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("O"), m_rec->parameters(QStringLiteral("O"), QStringLiteral("run"), QStringLiteral("-abortable")), schtOnLine));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("O")), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(task(QStringLiteral("O"))->status()->abortAvailable(), Timeout);
    auto ccf = TGConfigurationContainer::Create();
    m_scheduler->loadSheduledTaskListFromCCF(ccf.get()); // returns: the server was asked to stop
    QVERIFY(m_scheduler->IsEmpty());
    // The end is already recorded when the load returns, so the old schedule was not dropped while
    // its agent was still at work.
    QCOMPARE(m_rec->ends(QStringLiteral("O")), 1);
}

// A schedule that cannot be read must change nothing: the load reports the error, the two tasks
// stay, the queue goes on, and B, queued before the load, still runs exactly once.
void TstSchedulerQueue::damagedScheduleKeepsQueue()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run")), schtNone, false));
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("B"), m_rec->parameters(QStringLiteral("B"), QStringLiteral("finish"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("B"));
    auto bad = TGConfigurationContainer::Create();
    TGConfigurationContainer* node = bad->setContext(QStringLiteral("000000"), true);
    // The task id has to be a number. The error message must name the key, which lets the user
    // find the damaged entry.
    node->currentSetString(QStringLiteral("TaskID"), QStringLiteral("x"), true);
    bad->setContext(QString(), false);
    QString msg;
    std::thread loader([&] { msg = MessageOf([&] { m_scheduler->loadSheduledTaskListFromCCF(bad.get()); }); });
    passes(2);
    // A has to be released before the join, because the load may be waiting for it and the join
    // would then not return.
    m_rec->release(QStringLiteral("A"));
    loader.join();
    // The message was written by the other thread; after the join it can be read without a lock.
    QVERIFY(msg.contains(QStringLiteral("TaskID")));
    QCOMPARE(m_scheduler->internalScheduler()->count(), 2);
    QVERIFY(!m_scheduler->TasksExecutingSuspended());
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("B")), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!task(QStringLiteral("B"))->isPending(), Timeout);
    passes(3);
    QCOMPARE(m_rec->starts(QStringLiteral("B")), 1);
    QVERIFY(!task(QStringLiteral("B"))->isPending());
}

// An exception in a pass must not end its loop, and the same error repeated in later passes must
// not fill the log: three failures in each loop leave one record each.
void TstSchedulerQueue::passErrorRecordedOnce()
{
    // Each loop fails three passes of its own: on a busy machine the queue
    // may run all of its passes before the scheduler ticks once.
    std::atomic<int> failing{3}, schedulerFailing{3};
    // The hook is called from the queue's own loop while this thread reads the counter, hence the
    // atomics. Once the counter has reached 0 the hook does nothing and passes run normally.
    m_scheduler->pendingTaskQueue()->setPassHook([&] {
        if (failing > 0) {
            --failing;
            throw Exception(QStringLiteral("vložená chyba"));
        }
    });
    m_scheduler->internalScheduler()->setPassHook([&] {
        if (schedulerFailing > 0) {
            --schedulerFailing;
            throw Exception(QStringLiteral("vložená chyba plánovače"));
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(failing.load(), 0, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(schedulerFailing.load(), 0, Timeout);
    // An immediate task needs both loops, the schedule to make it due and the queue to start it.
    // Its end proves that both have survived their errors.
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("I"), m_rec->parameters(QStringLiteral("I"), QStringLiteral("finish")), schtImmediately));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ends(QStringLiteral("I")), 1, Timeout);
    QCOMPARE(m_log->count(QStringLiteral("Chyba fronty nevyřízených úloh!")), 1);
    QCOMPARE(m_log->count(QStringLiteral("Chyba interního plánovače")), 1);
    for (const auto& r : m_log->records())
        if (r.description == QStringLiteral("Chyba fronty nevyřízených úloh!"))
            QCOMPARE(r.comment, QStringLiteral("vložená chyba"));
    // The hooks hold references to the counters in this function, so they have to be removed
    // before it returns.
    m_scheduler->pendingTaskQueue()->setPassHook({});
    m_scheduler->internalScheduler()->setPassHook({});
}

// Four threads make 500 rounds of facade calls each, mixed so that they meet each other and both
// loops. It looks for deadlocks and overlapping runs, not for the outcome of a single call.
void TstSchedulerQueue::lockStress()
{
    // At the service's own pace: quicker passes start and end far more runs
    // of the same requests, and the case then waits for all of them.
    m_scheduler->pendingTaskQueue()->setIntervals(100, 500);
    m_scheduler->internalScheduler()->setTickInterval(200);
    const QStringList codes = {"S0", "S1", "S2", "S3"};
    for (const QString& c : codes)
        m_scheduler->scheduleTask(FakeTask(c, m_rec->parameters(c, QStringLiteral("finish"))));
    auto spare = TGConfigurationContainer::Create();
    // X is written to a container once, so that the threads can put it back from there after
    // deleting it.
    TScheduledTask(FakeTask(QStringLiteral("X"), m_rec->parameters(QStringLiteral("X"), QStringLiteral("finish")))).saveToCCF(spare.get());
    m_scheduler->addScheduledTask(spare.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread's number is copied because the loop variable changes and then goes away. The
        // rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // The code repeats every 4 rounds and the operation every 5, so within 20 rounds
                // each operation meets each code. For thread 1, round 5 gives 6: code S2 and
                // operation 1, a start.
                const QString code = codes[(i + t) % codes.size()];
                try {
                    switch ((i + t) % 5) {
                    case 0: {
                        auto c = TGConfigurationContainer::Create();
                        m_scheduler->saveSheduledTaskStatusListToCCF(c.get());
                        break;
                    }
                    case 1: m_scheduler->executeScheduledTask(code); break;
                    case 2: m_scheduler->requestAbortScheduledTask(code); break;
                    case 3: m_scheduler->moveScheduledTask(code, i % 2 == 0); break;
                    case 4:
                        // Another thread may have deleted X already, or it may be running. The
                        // exception then skips the add as well, and the round is simply lost.
                        m_scheduler->deleteScheduledTask(QStringLiteral("X"));
                        m_scheduler->addScheduledTask(spare.get());
                        break;
                    }
                } catch (const Exception&) {
                    // a running or missing task refuses; that is part of the load
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Requests made near the end may still be queued or running after the threads have finished.
    // The limit is longer than elsewhere because the queue works at its slower pace here.
    QTRY_VERIFY_WITH_TIMEOUT(!m_scheduler->IsRunningTask() && m_scheduler->pendingTaskQueue()->count() == 0, 60000);
    // Every start is followed by its end before the same task starts again.
    QMap<QString, int> running;
    // Counted for each tag, because different tasks may run side by side; only one task
    // overlapping itself is an error, which would give 2.
    for (const auto& r : m_rec->all()) {
        running[r.tag] += r.kind == QLatin1String("start") ? 1 : -1;
        QVERIFY2(running[r.tag] == 0 || running[r.tag] == 1, qPrintable(r.line));
    }
    for (const QString& c : codes)
        QVERIFY(m_rec->starts(c) >= 1);
}

QTEST_GUILESS_MAIN(TstSchedulerQueue)
#include "tst_scheduler_queue.moc"
