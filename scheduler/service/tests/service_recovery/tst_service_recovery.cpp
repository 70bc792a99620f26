#include "scheduler/testsupport/ServiceDaemonFixture.h"
#include "scheduler/testsupport/SmtpSink.h"

#include "scheduler/service/SCH_AdoptedAgentExecutor.h"
#include "scheduler/service/SCH_PendingTaskJournal.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"

#include "foundation/AgentStatus.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString FaultPoint = QStringLiteral("REFEKTA_FAULT_POINT=");

TAgentStatusValues statusOf(TSchedulerServiceClient& c, const QString& code)
{
    auto node = TGConfigurationContainer::Create();
    c.saveSheduledTaskStatusToCCF(code, node.get());
    return TAgentStatusValues::loadFromCCF(node.get());
}

QStringList scheduleCodes(const TServiceDaemon& d)
{
    QStringList out;
    auto nsc = d.schedule();
    for (int i = 0; i < nsc->currentCount(); ++i)
        if (nsc->currentItems(i)->isContainer())
            out << nsc->currentItems(i)->currentGetString(QStringLiteral("Code"));
    return out;
}

void add(TSchedulerServiceClient& c, const TScheduledTaskValues& v)
{
    c.addScheduledTask(TServiceDaemon::taskNode(v).get());
}

// Every tag started at most once.
bool noCodeTwice(const TAgentRecords& rec)
{
    QStringList seen;
    for (const TAgentRecord& r : rec.all()) {
        if (r.kind != QLatin1String("start"))
            continue;
        if (seen.contains(r.tag))
            return false;
        seen << r.tag;
    }
    return true;
}

// Whether the journal shows the task's agent as started.
bool journalStarted(const TServiceDaemon& d, const QString& code)
{
    try {
        for (const TJournalEntry& e : TPendingTaskJournal(d.journalFile()).read())
            if (e.code == code && e.state == jsStarted)
                return true;
    } catch (const Exception&) {
    }
    return false;
}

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
    void faultPoints_data();
    void faultPoints();
    void changeSavedBeforeReply();
    void stopKeepsQueuedTask();
    void twoKillsInARow();
    void interruptedNotice();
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
        e.pid = ::getpid();
        e.processStart = ReadProcessIdentity(e.pid).startTime;
        QVERIFY(!e.processStart.isEmpty());
        if (Process(process) == Process::Reused)
            e.processStart = QString::number(e.processStart.toLongLong() - 1);
        if (Process(process) == Process::EarlierBoot)
            e.bootId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        break;
    case Process::Gone:
    case Process::Zombie:
        child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        e.pid = child;
        QVERIFY(WaitUntil([&] { return ReadProcessIdentity(child).zombie; }));
        e.processStart = ReadProcessIdentity(child).startTime;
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
    QVERIFY(journal.read().empty());
    TJournalEntry started = TJournalEntry::of(QStringLiteral("A"), jsStarted, 46000.5);
    started.pid = 4194303;
    started.processStart = QStringLiteral("123456789012");
    started.bootId = QStringLiteral("boot-1");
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
    add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone, QString(), false));
    add(*c, d.agentTask(QStringLiteral("B"), QStringLiteral("finish")));
    add(*c, d.agentTask(QStringLiteral("C"), QStringLiteral("finish")));
    c->executeScheduledTask(QStringLiteral("A"));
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
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("C")), 0);
    d.rec.release(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1 && d.rec.ends(QStringLiteral("C")) == 1; }));
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("C")), 1);
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("B")) > d.rec.position(QStringLiteral("end"), QStringLiteral("A")));
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("C")) > d.rec.position(QStringLiteral("end"), QStringLiteral("A")));
    const TAgentStatusValues reaped = statusOf(*c, QStringLiteral("A"));
    QCOMPARE(reaped.FIsRunning, false);
    QCOMPARE(reaped.FAgentResult, 1);
    QCOMPARE(reaped.FFinalMessage, TAdoptedAgentExecutor::UnknownResultText);
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
}

void TstServiceRecovery::adoptedAbortedThroughSignal()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run")));
    c->executeScheduledTask(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return journalStarted(d, QStringLiteral("A")); }));
    c.reset();
    d.kill9();
    QVERIFY(d.start());
    c = d.client();
    QCOMPARE(c->getIsRunningTask(), true);
    c->requestAbortScheduledTask(QStringLiteral("A"));
    // SIGTERM ends the fake agent before it can write its end.
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(d.rec.ends(QStringLiteral("A")), 0);
    QCOMPARE(statusOf(*c, QStringLiteral("A")).FAgentResult, 1);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
}

void TstServiceRecovery::adoptedImmediateTask()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    add(*c, d.agentTask(QStringLiteral("IMM"), QStringLiteral("run"), schtImmediately));
    QVERIFY(WaitUntil([&] { return journalStarted(d, QStringLiteral("IMM")); }));
    c.reset();
    d.kill9();
    QCOMPARE(scheduleCodes(d), QStringList{"IMM"});
    QVERIFY(d.start());
    c = d.client();
    QCOMPARE(c->getIsRunningTask(), true);
    d.rec.release(QStringLiteral("IMM"));
    QVERIFY(WaitUntil([&] { return scheduleCodes(d).isEmpty(); }));
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
}

void TstServiceRecovery::adoptedOnLineTask()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    add(*c, d.agentTask(QStringLiteral("ONL"), QStringLiteral("run"), schtOnLine));
    QVERIFY(WaitUntil([&] { return journalStarted(d, QStringLiteral("ONL")); }));
    c.reset();
    d.kill9();
    QVERIFY(d.start());
    c = d.client();
    QVERIFY(statusOf(*c, QStringLiteral("ONL")).FIsRunning);
    // Many ticks pass while the adopted server lives: none starts a second one.
    QTest::qWait(1500);
    QCOMPARE(d.rec.starts(QStringLiteral("ONL")), 1);
    d.rec.release(QStringLiteral("ONL"));
    QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("ONL")) >= 2; }));
    QVERIFY(d.rec.position(QStringLiteral("start"), QStringLiteral("ONL"), 1)
            > d.rec.position(QStringLiteral("end"), QStringLiteral("ONL"), 0));
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
}

void TstServiceRecovery::faultPoints_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("startsOfA");
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("after the starting entry") << QStringLiteral("starting") << 0 << true;
    QTest::newRow("after spawning") << QStringLiteral("spawned") << 1 << true;
    QTest::newRow("after reaping") << QStringLiteral("reaped") << 1 << true;
}

void TstServiceRecovery::faultPoints()
{
    QFETCH(QString, point);
    QFETCH(int, startsOfA);
    QFETCH(bool, interrupted);
    TServiceDaemon d;
    d.writeIni();
    // Queued first with no fault point: the daemon dies at A's start or end.
    QVERIFY(d.start({FaultPoint + point}));
    {
        auto c = d.client();
        c->suspendTasksExecuting(false, false);
        for (const QString& code : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            add(*c, d.agentTask(code, QStringLiteral("finish"), schtNone, QString(), false));
            c->executeScheduledTask(code);
        }
        c->resumeTasksExecuting();
    }
    QCOMPARE(d.waitForExit(), -1); // killed by itself
    QVERIFY(d.start());
    auto c = d.client();
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1 && d.rec.ends(QStringLiteral("C")) == 1; }));
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QVERIFY(noCodeTwice(d.rec));
    QCOMPARE(d.rec.starts(QStringLiteral("A")), startsOfA);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("C")), 1);
    const TAgentStatusValues a = statusOf(*c, QStringLiteral("A"));
    if (interrupted) {
        QCOMPARE(a.FAgentResult, 1);
        QCOMPARE(a.FFinalMessage, TPendingTaskQueue::InterruptedText);
    }
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
    QVERIFY(noCodeTwice(d.rec));
}

void TstServiceRecovery::changeSavedBeforeReply()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        add(*c, d.agentTask(QStringLiteral("NEW"), QStringLiteral("finish")));
        d.kill9();
    }
    QVERIFY(d.start());
    auto c = d.client();
    auto list = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(list.get());
    QCOMPARE(list->currentCount(), 1);
    QCOMPARE(list->currentItems(0)->currentGetString(QStringLiteral("Code")), QStringLiteral("NEW"));
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
}

void TstServiceRecovery::stopKeepsQueuedTask()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone, QStringLiteral("-abortable"), false));
        add(*c, d.agentTask(QStringLiteral("B"), QStringLiteral("finish")));
        c->executeScheduledTask(QStringLiteral("A"));
        QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("A")) == 1; }));
        c->executeScheduledTask(QStringLiteral("B"));
        c->disconnect();
    }
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
    QCOMPARE(d.rec.ends(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    QVERIFY(d.start());
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1; }));
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
}

void TstServiceRecovery::twoKillsInARow()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone, QString(), false));
        add(*c, d.agentTask(QStringLiteral("B"), QStringLiteral("finish")));
        add(*c, d.agentTask(QStringLiteral("IMM"), QStringLiteral("finish"), schtImmediately, QString(), false));
        c->executeScheduledTask(QStringLiteral("A"));
        QVERIFY(WaitUntil([&] { return journalStarted(d, QStringLiteral("A")); }));
        c->executeScheduledTask(QStringLiteral("B"));
    }
    d.kill9();
    // The second kill comes while the restart recovers the queue.
    QVERIFY(!d.start({FaultPoint + QStringLiteral("recovery")}));
    QCOMPARE(d.waitForExit(), -1);
    QVERIFY(d.start());
    auto c = d.client();
    QCOMPARE(c->getIsRunningTask(), true);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    d.rec.release(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1 && d.rec.ends(QStringLiteral("IMM")) == 1; }));
    QVERIFY(WaitUntil([&] { return !scheduleCodes(d).contains(QStringLiteral("IMM")); }));
    QVERIFY(noCodeTwice(d.rec));
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    c->disconnect();
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
}

void TstServiceRecovery::interruptedNotice()
{
    TSmtpSink sink(false);
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start({FaultPoint + QStringLiteral("starting")}));
    {
        auto c = d.client();
        auto smtp = TGConfigurationContainer::Create();
        smtp->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("127.0.0.1"), true);
        smtp->currentSetInteger(QStringLiteral("SMTP_Port"), sink.port(), true);
        c->loadSMTPSettingsFromCCF(smtp.get());
        TScheduledTaskValues a = d.agentTask(QStringLiteral("A"), QStringLiteral("finish"));
        a.EMailMessageType = tsemtTaskError;
        a.EMailMessageRecepient = QStringLiteral("spravce@example.test");
        add(*c, a);
        c->executeScheduledTask(QStringLiteral("A"));
    }
    QCOMPARE(d.waitForExit(), -1);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 0);
    QVERIFY(d.start());
    QVERIFY(WaitUntil([&] { return !sink.sessions().isEmpty() && !sink.sessions().at(0).data.isEmpty(); }));
    const TSmtpSink::Session s = sink.sessions().at(0);
    QCOMPARE(s.rcptTo, QStringList{"<spravce@example.test>"});
    QCOMPARE(DecodeEncodedWord(MessageHeader(s.data, QStringLiteral("Subject"))),
             QStringLiteral("Chyba při provedení úlohy \"A - Provedení agenta\"!"));
    QVERIFY(MessageBody(s.data).startsWith(TPendingTaskQueue::InterruptedText));
    d.signal(SIGTERM);
    QCOMPARE(d.waitForExit(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 0);
    QCOMPARE(sink.sessions().size(), 1);
}

QTEST_GUILESS_MAIN(TstServiceRecovery)
#include "tst_service_recovery.moc"
