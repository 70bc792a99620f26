/*
 * Ends the daemon at chosen moments and checks that the next run carries on with the queue and
 * starts no task twice. The moment is set either by kill9 or a stop from the test, or by a fault
 * point given to start, at which the daemon kills itself and waitForExit gives -1. The first run's
 * client lives in a block of its own, so it is gone before the next run starts. The agents' record
 * outlives the runs, so its counts cover all of them together.
 */
#include "RecoveryHelpers.h"

#include "platform/os/testsupport/SmtpSink.h"

#include "scheduler/service/SCH_PendingTaskJournal.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"

#include <QtTest>

#include <csignal>

namespace {
// The call that sets off a fault point may lose its reply: the daemon can
// reach the point and die before the answer leaves it. What counts is the
// recovery that follows, so a cut connection is accepted here.
template <typename Call>
void callBeforeFault(Call&& call)
{
    // Only the client's own exception is accepted; any other one still fails the test.
    try {
        call();
    } catch (const TSchedulerServiceClientException&) {
    }
}
} // namespace

class TstServiceRestart : public QObject {
    Q_OBJECT
private slots:
    void faultPoints_data();
    void faultPoints();
    void changeSavedBeforeReply();
    void stopKeepsQueuedTask();
    void twoKillsInARow();
    void interruptedNotice();
};

void TstServiceRestart::faultPoints_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("startsOfA");
    QTest::addColumn<bool>("interrupted");
    // At this point the agent has not been spawned, so A has no start at all. The two later points
    // come after the spawn and give one start. All three end as interrupted, even the reaped one,
    // whose agent had already finished.
    QTest::newRow("after the starting entry") << QStringLiteral("starting") << 0 << true;
    QTest::newRow("after spawning") << QStringLiteral("spawned") << 1 << true;
    QTest::newRow("after reaping") << QStringLiteral("reaped") << 1 << true;
}

void TstServiceRestart::faultPoints()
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
        // While execution is suspended, the three tasks only line up. Without this the daemon
        // could die on A before B and C were added, and there would be no queue to recover.
        c->suspendTasksExecuting(false, false);
        for (const QString& code : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            add(*c, d.agentTask(code, QStringLiteral("finish"), schtNone, QString(), false));
            c->executeScheduledTask(code);
        }
        // Resuming starts A, the first in the queue, and with it the fault.
        callBeforeFault([&] { c->resumeTasksExecuting(); });
    }
    QCOMPARE(d.waitForExit(), -1); // killed by itself
    QVERIFY(d.start());
    auto c = d.client();
    // B and C are not requested again: they have to come from the journal, behind the interrupted
    // A.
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
    QCOMPARE(d.stop(), 0);
    // Checked again after the stop, which must not have started anything either.
    QVERIFY(noCodeTwice(d.rec));
}

void TstServiceRestart::changeSavedBeforeReply()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        add(*c, d.agentTask(QStringLiteral("NEW"), QStringLiteral("finish")));
        // The kill follows directly on the answer to the add. The client already holds the reply,
        // so the task must be on disk by now; a daemon that saved later would lose it.
        d.kill9();
    }
    QVERIFY(d.start());
    auto c = d.client();
    auto list = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(list.get());
    QCOMPARE(list->currentCount(), 1);
    QCOMPARE(list->currentItems(0)->currentGetString(QStringLiteral("Code")), QStringLiteral("NEW"));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceRestart::stopKeepsQueuedTask()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        // A is never released, so the stop has to end it, and the extra parameter makes the fake
        // agent abortable. B waits behind it.
        add(*c, d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone, QStringLiteral("-abortable"), false));
        add(*c, d.agentTask(QStringLiteral("B"), QStringLiteral("finish")));
        c->executeScheduledTask(QStringLiteral("A"));
        QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("A")) == 1; }));
        c->executeScheduledTask(QStringLiteral("B"));
        c->disconnect();
    }
    QCOMPARE(d.stop(), 0);
    // Unlike an agent ended by a signal, A has written its end line, so it was aborted in an
    // orderly way. B must not use the gap to start during the stop.
    QCOMPARE(d.rec.ends(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    QVERIFY(d.start());
    // The second run starts B without a new request, so the stop has kept it in the queue.
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1; }));
    QCOMPARE(d.stop(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
}

void TstServiceRestart::twoKillsInARow()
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
    // A has outlived two daemons and is now adopted by the third, so it still holds back B.
    QCOMPARE(c->getIsRunningTask(), true);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    d.rec.release(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1 && d.rec.ends(QStringLiteral("IMM")) == 1; }));
    QVERIFY(WaitUntil([&] { return !scheduleCodes(d).contains(QStringLiteral("IMM")); }));
    QVERIFY(noCodeTwice(d.rec));
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceRestart::interruptedNotice()
{
    // Declared before the daemon, so it is destroyed after it and can take mail for as long as the
    // daemon lives. Its port is needed for the settings below.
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
        // Mail is asked for on an error only, so the notice also shows that an interrupted task
        // counts as a failed one.
        a.EMailMessageType = tsemtTaskError;
        a.EMailMessageRecepient = QStringLiteral("spravce@example.test");
        add(*c, a);
        callBeforeFault([&] { c->executeScheduledTask(QStringLiteral("A")); });
    }
    QCOMPARE(d.waitForExit(), -1);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 0);
    QVERIFY(d.start());
    // The notice comes from the second run, which must have kept both the SMTP settings and the
    // task's recipient. A session can be listed before its message has arrived, so the wait covers
    // the data too.
    QVERIFY(WaitUntil([&] { return !sink.sessions().isEmpty() && !sink.sessions().at(0).data.isEmpty(); }));
    const TSmtpSink::Session s = sink.sessions().at(0);
    QCOMPARE(s.rcptTo, QStringList{"<spravce@example.test>"});
    QCOMPARE(DecodeEncodedWord(MessageHeader(s.data, QStringLiteral("Subject"))),
             QStringLiteral("Chyba při provedení úlohy \"A - Provedení agenta\"!"));
    QVERIFY(MessageBody(s.data).startsWith(TPendingTaskQueue::InterruptedText));
    QCOMPARE(d.stop(), 0);
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 0);
    // Counted after the stop: one interruption gives one mail.
    QCOMPARE(sink.sessions().size(), 1);
}

QTEST_GUILESS_MAIN(TstServiceRestart)
#include "tst_service_restart.moc"
