// The sender thread against a fake server on 127.0.0.1: messages waiting for
// a server that is not up yet, a server restarted mid-send, a full queue, and
// a stop while the server keeps silent.
#include "terminal-agents/notification/NotificationMessage.h"
#include "terminal-agents/notification/OnLineNotificationSender.h"
#include "terminal-agents/notification/tests/FakeNotificationServer.h"

#include "foundation/ThreadedLogWriter.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace notificationtest;

namespace {
// A log that keeps its records in memory, so a test can wait for a line the sender thread writes.
// The mutex guards the list, which one thread fills while another reads it.
class RecordingLog : public TAbstractThreadedLogWriter {
public:
    explicit RecordingLog(int level)
        : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), level)
    {
    }
    using TAbstractThreadedLogWriter::addLogRecord;
    // Keeps the description and the comment, parted by a bar, and drops the middle argument. The
    // lock is released before the notification, so a woken waiter does not run straight into it.
    void addLogRecord(const QString& description, const QString&, const QString& comment) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_records << description + QLatin1Char('|') + comment;
        }
        m_changed.notify_all();
    }
    // Returns a copy made under the lock, so the caller can go through it while more records
    // arrive.
    QStringList records()
    {
        std::lock_guard lock(m_mutex);
        return m_records;
    }
    // Looks through the records already there before it sleeps, so a line logged before the call
    // counts too. The bar added to the prefix demands the whole description, not just its
    // beginning. False means the time ran out.
    bool waitFor(const QString& description, int ms = 8000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const QString& r : m_records)
                if (r.startsWith(description + QLatin1Char('|')))
                    return true;
            return false;
        });
    }

protected:
    // Nothing to run here: addLogRecord stores each record directly in the thread that calls it.
    void Execute() override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_records;
};

// Returns a bare pointer that the tests hand to addMessageToSend and do not delete themselves.
TNotificationMessage* numbered(int n)
{
    auto* m = new TNotificationMessage(QStringLiteral("N"), QString());
    m->currentSetInteger(QStringLiteral("n"), n, true);
    return m;
}

// The n of each call in the order of arrival, such as "1 2 3". A call without a _msg child gives a
// question mark instead of being skipped, so it still shows in the comparison.
QString sentNumbers(FakeNotificationServer& server)
{
    QStringList n;
    for (int i = 0; i < server.callCount(); ++i) {
        TGContainerPtr params = server.paramsCopy(i);
        const TGConfigurationContainer* msg = ChildContainer(params.get(), QStringLiteral("_msg"));
        n << (msg ? QString::number(msg->currentGetInteger(QStringLiteral("n"))) : QStringLiteral("?"));
    }
    return n.join(QLatin1Char(' '));
}

// A port with nobody listening now.
quint16 closedPort()
{
    QTcpServer s;
    // With no port named, the system picks a free one. The server is destroyed on return, which
    // leaves the port closed until a test lets the fake server listen on it.
    s.listen(QHostAddress(QHostAddress::LocalHost));
    return s.serverPort();
}
} // namespace

// Each test builds its own fake server and sender. The sender is often put in an inner block, so
// that its destructor, which stops it, runs before the last checks.
class NotificationSenderTest : public QObject {
    Q_OBJECT

private slots:
    void waitsForTheServer();
    void serverRestartedMidSend();
    void fullQueueDropsTheOldest();
    void stopsWhileTheServerIsSilent();
};

void NotificationSenderTest::waitsForTheServer()
{
    const quint16 port = closedPort();
    RecordingLog db(2), file(2);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    // Declared outside the block so that it outlives the sender and can still receive its goodbye.
    FakeNotificationServer fake;
    {
        TOnLineNotificationSender sender(
            &db, &file, QStringLiteral("127.0.0.1"), port, 2000, QStringLiteral("ZELT_ON_LINE"));
        // Waiting for the connection error first makes sure that the messages are queued after an
        // attempt has already failed.
        QVERIFY(db.waitFor(QStringLiteral("Chyba při navázání spojení s notification serverem %1 !").arg(server)));
        for (int n = 1; n <= 3; ++n)
            sender.addMessageToSend(numbered(n));
        QVERIFY(fake.listen(port));
        QVERIFY(fake.waitForCalls(3));
        QCOMPARE(sentNumbers(fake), QStringLiteral("1 2 3"));
        QCOMPARE(fake.function(0), QStringLiteral("sendMessage"));
        // numbered() sets no sender type; the sender adds it from its last argument here.
        QCOMPARE(fake.params(0), QStringLiteral("_msg{_MessageType=N,_SenderType=ZELT_ON_LINE,n=1}"));
        // one connection for all of them
        QCOMPARE(fake.connectionOf(2), 1);
        QVERIFY(file.waitFor(QStringLiteral("Spojení s notification serverem %1 úspěšně navázáno.").arg(server)));
    }
    // the stop says goodbye
    QVERIFY(fake.waitForExits(1));
}

void NotificationSenderTest::serverRestartedMidSend()
{
    FakeNotificationServer fake;
    QVERIFY(fake.listen());
    // the second call finds the server gone: no answer, the connection closed
    fake.setScript([](const FakeCall& call) {
        // Only message 2 on the first connection is cut off. The count is checked first, so a call
        // without parameters does not reach the _msg lookup.
        return call.connection == 1 && call.params->currentCount() > 0
                && ChildContainer(call.params.get(), QStringLiteral("_msg"))->currentGetInteger(QStringLiteral("n"))
                    == 2
            ? FakeReply::close()
            : FakeReply::ok();
    });
    RecordingLog db(2);
    TOnLineNotificationSender sender(
        &db, nullptr, QStringLiteral("127.0.0.1"), fake.port(), 2000, QStringLiteral("ZELT_ON_LINE"));
    for (int n = 1; n <= 3; ++n)
        sender.addMessageToSend(numbered(n));
    // Message 2 counts as a call as well: the fake server received it, though it closed the
    // connection instead of answering.
    QVERIFY(fake.waitForCalls(3));
    sender.addMessageToSend(numbered(4));
    QVERIFY(fake.waitForCalls(4));
    // 2 is lost, not sent again; 3 and 4 came over a new connection
    QCOMPARE(sentNumbers(fake), QStringLiteral("1 2 3 4"));
    // Calls are counted from 0, so index 2 is message 3, the first one after the break.
    QCOMPARE(fake.connectionOf(2), 2);
    QVERIFY(db.waitFor(
        QStringLiteral("Chyba při odesílání zprávy na notification server 127.0.0.1:%1 !").arg(fake.port())));
}

void NotificationSenderTest::fullQueueDropsTheOldest()
{
    const quint16 port = closedPort();
    RecordingLog db(1), file(0);
    FakeNotificationServer fake;
    {
        // The last argument limits the queue to 3 messages. Five are added while nobody listens,
        // so 1 and 2 fall out and 3, 4 and 5 remain.
        TOnLineNotificationSender sender(
            &db, &file, QStringLiteral("127.0.0.1"), port, 2000, QStringLiteral("ZELT_ON_LINE"), 3);
        for (int n = 1; n <= 5; ++n)
            sender.addMessageToSend(numbered(n));
        QVERIFY(fake.listen(port));
        QVERIFY(fake.waitForCalls(3));
        QCOMPARE(sentNumbers(fake), QStringLiteral("3 4 5"));
        // The record is awaited inside the block, so it is in the list before the exact comparison
        // below.
        QVERIFY(db.waitFor(QStringLiteral("Zprávy pro notification server byly zahozeny!")));
    }
    // once, with the count; level 1 hears nothing of the connection, level 0 nothing at all
    QCOMPARE(db.records(),
        QStringList { QStringLiteral("Zprávy pro notification server byly zahozeny!|Fronta zpráv pro "
                                     "notification server 127.0.0.1:%1 byla plná, proto bylo "
                                     "zahozeno 2 nejstarších zpráv.")
                          .arg(port) });
    QCOMPARE(file.records(), QStringList());
}

void NotificationSenderTest::stopsWhileTheServerIsSilent()
{
    FakeNotificationServer fake;
    QVERIFY(fake.listen());
    fake.setScript([](const FakeCall&) { return FakeReply::silent(); });
    // The goodbye stays unanswered too, so the stop meets both waits.
    fake.setAnswerExit(false);
    QElapsedTimer t;
    {
        TOnLineNotificationSender sender(
            nullptr, nullptr, QStringLiteral("127.0.0.1"), fake.port(), 15000, QStringLiteral("ZELT_ON_LINE"));
        sender.addMessageToSend(numbered(1));
        sender.addMessageToSend(numbered(2));
        // The first call must have arrived, so that the stop hits a sender waiting for its answer
        // and not one still connecting.
        QVERIFY(fake.waitForCalls(1));
        // Started as the last step of the block, so the time measured is that of the sender's
        // destructor.
        t.start();
    }
    // neither the answer's 15 s nor the goodbye's 3 s are waited out
    QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    // The second message was still queued behind the unanswered one, and the stop does not send
    // it.
    QCOMPARE(fake.callCount(), 1);
}

QTEST_GUILESS_MAIN(NotificationSenderTest)
#include "tst_notification_sender.moc"
