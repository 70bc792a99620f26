/*
 * Checks what a restarted daemon does with the tasks its journal lists: queue them again, report
 * them as interrupted or adopt an agent that is still running. The first tests call the decision,
 * the executor and the journal directly in the test process. The next ones kill a daemon while an
 * agent runs and watch the following run through its client, its files and the agents' record;
 * there an agent in run mode is held until the test releases its tag. The last one writes the
 * files of a former run by hand.
 */
#include "RecoveryHelpers.h"

#include "scheduler/service/SCH_AdoptedAgentExecutor.h"
#include "scheduler/service/SCH_PendingTaskJournal.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// How the process named by a journal entry stands at the restart. Reused and EarlierBoot both use
// the living test process and falsify one part of its identity, the start time or the boot id.
enum class Process { Alive, Gone, Zombie, Reused, EarlierBoot };
} // namespace

class TstServiceRecovery : public QObject {
    Q_OBJECT
private slots:
    void recoveryDecision_data();
    void recoveryDecision();
    void journalRoundTrip();
    void adoptedNonConcurrentHoldsQueue();
    void adoptedAbortedThroughSignal();
    void adoptedImmediateTask();
    void adoptedOnLineTask();
    void journalOfAnEarlierRun();
};

void TstServiceRecovery::recoveryDecision_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("process");
    QTest::addColumn<int>("expected");
    const int again = int(TRecoveryAction::QueueAgain);
    const int interrupted = int(TRecoveryAction::Interrupted);
    const int adopted = int(TRecoveryAction::Adopt);
    const struct {
        const char* name;
        Process p;
    } processes[] = {{"alive", Process::Alive},
                     {"gone", Process::Gone},
                     {"zombie", Process::Zombie},
                     {"reused", Process::Reused},
                     {"earlier boot", Process::EarlierBoot}};
    // Three states times five processes make 15 rows, and the process matters to a started entry
    // only. A queued task has not been run, so it can be queued again. A starting one may or may
    // not have reached its agent, so running it again could run it twice and it counts as
    // interrupted.
    for (const auto& p : processes) {
        QTest::addRow("queued, %s", p.name) << int(jsQueued) << int(p.p) << again;
        QTest::addRow("starting, %s", p.name) << int(jsStarting) << int(p.p) << interrupted;
        QTest::addRow("started, %s", p.name) << int(jsStarted) << int(p.p) << (p.p == Process::Alive ? adopted : interrupted);
    }
}

void TstServiceRecovery::recoveryDecision()
{
    QFETCH(int, state);
    QFETCH(int, process);
    QFETCH(int, expected);
    const QString boot = CurrentBootId();
    QVERIFY(!boot.isEmpty());
    TJournalEntry e;
    e.code = QStringLiteral("A");
    e.state = TJournalState(state);
    e.bootId = boot;
    pid_t child = 0;
    switch (Process(process)) {
    case Process::Alive:
    case Process::Reused:
    case Process::EarlierBoot:
        // The test process itself serves as the agent: it is certain to be alive and its start
        // time can be read.
        e.pid = ::getpid();
        e.processStart = ReadProcessIdentity(e.pid).startTime;
        QVERIFY(!e.processStart.isEmpty());
        // A pid alone does not identify a process, since the system hands it out again. With a
        // real start time of 5000 the entry says 4999, so the same pid must be taken for a
        // stranger.
        if (Process(process) == Process::Reused)
            e.processStart = QString::number(e.processStart.toLongLong() - 1);
        if (Process(process) == Process::EarlierBoot)
            e.bootId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        break;
    case Process::Gone:
    case Process::Zombie:
        // The child ends at once and stays a zombie until this process waits for it, which gives
        // the test a dead process whose identity can still be read.
        child = ::fork();
        // _exit leaves without running the exit handlers and flushing the buffers that the child
        // has inherited from the test.
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        e.pid = child;
        // The fork returns before the child has ended, so the zombie state has to be waited for.
        QVERIFY(WaitUntil([&] { return ReadProcessIdentity(child).zombie; }));
        e.processStart = ReadProcessIdentity(child).startTime;
        // Gone is a zombie that has been reaped, so its start time had to be read before this.
        // Setting child to 0 keeps the end of the test from waiting for it a second time.
        if (Process(process) == Process::Gone) {
            ::waitpid(child, nullptr, 0);
            child = 0;
        }
        break;
    }
    const TProcessIdentity now = ReadProcessIdentity(e.pid);
    QCOMPARE(int(RecoveryDecision(e, now, boot)), expected);
    // Only a process that is the journal's own can be adopted.
    TAgentStatus status;
    auto standIn = TAdoptedAgentExecutor::adopt(e, &status);
    QCOMPARE(standIn != nullptr, Process(process) == Process::Alive || Process(process) == Process::EarlierBoot);
    if (standIn) {
        QCOMPARE(status.isRunning(), true);
        QCOMPARE(status.abortAvailable(), false);
        QCOMPARE(standIn->getAgentExitCode(false), 259);
    }
    standIn.reset();
    if (child > 0)
        ::waitpid(child, nullptr, 0);
}

void TstServiceRecovery::journalRoundTrip()
{
    QTemporaryDir dir;
    const TPendingTaskJournal journal(dir.path() + QStringLiteral("/x.PND"));
    // A journal file that does not exist yet reads as an empty queue, in contrast to the damaged
    // one below.
    QVERIFY(journal.read().empty());
    TJournalEntry started = TJournalEntry::of(QStringLiteral("A"), jsStarted, 46000.5);
    started.pid = 4194303;
    started.processStart = QStringLiteral("123456789012");
    started.bootId = QStringLiteral("boot-1");
    // One entry for each state, with and without a start time, and one with a full process
    // identity. Comparing the vectors checks the order too, B before A.
    const std::vector<TJournalEntry> entries{
        TJournalEntry::of(QStringLiteral("B"), jsQueued),
        started,
        TJournalEntry::of(QStringLiteral("C"), jsStarting, 46000.25),
        TJournalEntry::of(QStringLiteral("IMM"), jsFinished),
    };
    journal.write(entries);
    QCOMPARE(journal.read(), entries);
    // A damaged file is an error, not an empty queue.
    QFile f(journal.fileName());
    f.open(QIODevice::ReadWrite);
    // With half of the bytes gone, read must throw and not return the entries that stand before
    // the cut.
    f.resize(f.size() / 2);
    f.close();
    bool raised = false;
    try {
        journal.read();
    } catch (const Exception&) {
        raised = true;
    }
    QVERIFY(raised);
}

void TstServiceRecovery::adoptedNonConcurrentHoldsQueue()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    // A must not run beside other tasks, so B and C, ordered while it runs, have to wait behind
    // it. The kill therefore finds one started and two queued entries.
    add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone, QString(), false));
    add(*c, d.agentTask(QStringLiteral("B"), QStringLiteral("finish")));
    add(*c, d.agentTask(QStringLiteral("C"), QStringLiteral("finish")));
    c->executeScheduledTask(QStringLiteral("A"));
    // The kill needs A to be journalled as started. A daemon killed earlier would leave A in a
    // state that is never adopted.
    QVERIFY(WaitUntil([&] { return journalStarted(d, QStringLiteral("A")); }));
    c->executeScheduledTask(QStringLiteral("B"));
    c->executeScheduledTask(QStringLiteral("C"));
    c.reset();
    d.kill9();

    QVERIFY(d.start());
    c = d.client();
    // A is adopted: its status says running without abort, and it holds the queue.
    const TAgentStatusValues a = statusOf(*c, QStringLiteral("A"));
    QCOMPARE(a.FIsRunning, true);
    QCOMPARE(a.FAbortAvailable, false);
    QCOMPARE(c->getIsRunningTask(), true);
    // Gives the refusal's text, or a marker that cannot match it when the delete goes through, so
    // that the check below fails with a readable message.
    const QString refused = [&] {
        try {
            c->deleteScheduledTask(QStringLiteral("A"));
        } catch (const TSchedulerServiceClientException& e) {
            return e.Message();
        }
        return QStringLiteral("<no exception>");
    }();
    QVERIFY2(refused.endsWith(QStringLiteral("Naplánovanou úlohu s kódem: \"A\" nelze zrušit, úloha je prováděna!")),
             qPrintable(refused));
    // The new run already knows of B and C but must not start them, as the adopted A still counts
    // as running.
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("C")), 0);
    d.rec.release(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1 && d.rec.ends(QStringLiteral("C")) == 1; }));
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("C")), 1);
    // Positions are indexes into the record file. With A's start at 0, its end at 1 and B's start
    // at 2, the check is 2 > 1. The counts above have made sure that both starts are there.
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("B")) > d.rec.position(QStringLiteral("end"), QStringLiteral("A")));
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("C")) > d.rec.position(QStringLiteral("end"), QStringLiteral("A")));
    // A ended by itself, but the new daemon is not its parent and cannot collect its exit code.
    // The status therefore holds result 1 with the text for an unknown result.
    const TAgentStatusValues reaped = statusOf(*c, QStringLiteral("A"));
    QCOMPARE(reaped.FIsRunning, false);
    QCOMPARE(reaped.FAgentResult, 1);
    QCOMPARE(reaped.FFinalMessage, TAdoptedAgentExecutor::UnknownResultText);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceRecovery::adoptedAbortedThroughSignal()
{
    TServiceDaemon d;
    d.writeIni();
    auto c = killedWhileRunning(d, d.agentTask(QStringLiteral("A"), QStringLiteral("run")));
    QVERIFY(c);
    QCOMPARE(c->getIsRunningTask(), true);
    // The request works although the status of an adopted agent reports no abort as available, as
    // adoptedNonConcurrentHoldsQueue checks.
    c->requestAbortScheduledTask(QStringLiteral("A"));
    // SIGTERM ends the fake agent before it can write its end.
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(d.rec.ends(QStringLiteral("A")), 0);
    // The result is the same 1 as for an adopted agent that ends by itself; only the lack of an
    // end line tells the two apart.
    QCOMPARE(statusOf(*c, QStringLiteral("A")).FAgentResult, 1);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceRecovery::adoptedImmediateTask()
{
    TServiceDaemon d;
    d.writeIni();
    // The task is not executed by hand, because an immediate one starts by itself and a request
    // would ask for a second run.
    auto c = killedWhileRunning(d, d.agentTask(QStringLiteral("IMM"), QStringLiteral("run"), schtImmediately), false);
    QVERIFY(c);
    // Its removal was not saved: the restart found it in the schedule, and did not run it.
    QCOMPARE(c->getIsRunningTask(), true);
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
    d.rec.release(QStringLiteral("IMM"));
    // The schedule is waited for first and the journal second. As long as the schedule file can
    // still list IMM, its journal entry is what keeps a restart from running it again;
    // journalOfAnEarlierRun checks that case.
    QVERIFY(WaitUntil([&] { return scheduleCodes(d).isEmpty(); }));
    // Once the schedule file holds the removal, the journal lets the task go.
    QVERIFY(WaitUntil([&] { return TPendingTaskJournal(d.journalFile()).read().empty(); }));
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // Counted once more after the stop, when no later start can slip in.
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
}

void TstServiceRecovery::adoptedOnLineTask()
{
    TServiceDaemon d;
    d.writeIni();
    auto c = killedWhileRunning(d, d.agentTask(QStringLiteral("ONL"), QStringLiteral("run"), schtOnLine), false);
    QVERIFY(c);
    QVERIFY(statusOf(*c, QStringLiteral("ONL")).FIsRunning);
    // Many ticks pass while the adopted server lives: none starts a second one.
    QTest::qWait(1500);
    QCOMPARE(d.rec.starts(QStringLiteral("ONL")), 1);
    d.rec.release(QStringLiteral("ONL"));
    // At least two and not exactly two, because the task keeps being started and a third run may
    // come before the count is read.
    QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("ONL")) >= 2; }));
    // Occurrences count from 0, so this compares the second start with the first end: start, end,
    // start gives 2 > 1.
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("ONL"), 1)
            > d.rec.position(QStringLiteral("end"), QStringLiteral("ONL"), 0));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceRecovery::journalOfAnEarlierRun()
{
    TServiceDaemon d;
    d.writeIni();
    {
        // No daemon runs yet, so both files can be written directly in the state that a killed run
        // would leave.
        auto nsc = TGConfigurationContainer::Create();
        d.agentTask(QStringLiteral("IMM"), QStringLiteral("finish"), schtImmediately)
            .saveToCCF(nsc->setContext(QStringLiteral("000000"), true));
        nsc->setContext(QString(), false);
        d.agentTask(QStringLiteral("Q"), QStringLiteral("finish")).saveToCCF(nsc->setContext(QStringLiteral("000001"), true));
        nsc->setContext(QString(), false);
        nsc->saveToFile(d.scheduleFile());
        // IMM ran and was reaped, its removal not saved; GONE has left the schedule; Q waits.
        TPendingTaskJournal(d.journalFile())
            .write({TJournalEntry::of(QStringLiteral("GONE"), jsQueued), TJournalEntry::of(QStringLiteral("Q"), jsQueued),
                    TJournalEntry::of(QStringLiteral("IMM"), jsFinished)});
    }
    QVERIFY(d.start());
    // No client asks for Q in this test; its journal entry alone makes the daemon run it.
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("Q")) == 1; }));
    // IMM has left the schedule without a run, since its finished entry says that it is done. GONE
    // is not added back. Q, not being an immediate task, stays after its run.
    QCOMPARE(scheduleCodes(d), QStringList{"Q"});
    QVERIFY(WaitUntil([&] { return TPendingTaskJournal(d.journalFile()).read().empty(); }));
    QCOMPARE(d.stop(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("Q")), 1);
    // Exactly one record is expected for GONE: the entry is dropped with a message, and only once.
    int dropped = 0;
    for (const TServiceLogRecord& r : d.logRecords())
        if (r.description == QStringLiteral("Úloha s kódem \"GONE\" z deníku nevyřízených úloh není v plánu, vynechána.")) {
            ++dropped;
            QCOMPARE(r.category, QStringLiteral("Plánovač"));
        }
    QCOMPARE(dropped, 1);

    // A damaged journal: one record, and the service starts.
    QFile f(d.journalFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\x02\x00\x01");
    f.close();
    QVERIFY(d.start());
    QCOMPARE(d.stop(), 0);
    QCOMPARE(d.logCount(QStringLiteral("Deník nevyřízených úloh nelze přečíst, úlohy z něj nebudou obnoveny!")), 1);
}

// The guiless main needs no display. The moc output has to be included because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstServiceRecovery)
#include "tst_service_recovery.moc"
