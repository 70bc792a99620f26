/*
 * Exercises the scheduler's TCP client over loopback in two ways. Some tests start the real server
 * module on a test scheduler in the same process, so the effect of a remote call can be read
 * straight from the scheduler object. The others talk to a small scripted server that sends back
 * canned bytes, which gives exact control over odd, broken or absent replies. A helper turns a
 * thrown exception into text, so error cases become plain string comparisons. Logs and folders are
 * renewed before each test, but the service runs only in tests that start it.
 */
#include "scheduler/testsupport/SchedulerTestFixture.h"

#include "scheduler/manager/SCH_RemoteSchedulerConnector.h"
#include "scheduler/manager/SCH_ServiceClient.h"
#include "scheduler/model/SchedulerDefaults.h"
#include "scheduler/service/SCH_InternalScheduler.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"
#include "scheduler/service/SCH_ServiceServerModule.h"

#include "foundation/ConfigurationContainer.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Upper bound in milliseconds for the QTRY waits; they return as soon as their condition holds.
constexpr int Timeout = 20000;

// Folds the outcome of a call into one string. The client's own exception gives its bare message,
// while the two other outcomes start with '<', so comparing with an expected text also checks the
// exception's type. Anything not derived from these two types passes through to the caller.
QString msgOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TSchedulerServiceClientException& e) {
        return e.Message();
    } catch (const Exception& e) {
        return QStringLiteral("<other exception> ") + e.Message();
    }
    return QStringLiteral("<no exception>");
}

// A server that answers the first request of each connection with fixed bytes.
class ScriptedServer {
public:
    // A silent server still accepts, reads and records, but never sends the reply.
    explicit ScriptedServer(QByteArray reply, bool silent = false) : m_reply(std::move(reply)), m_silent(silent)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves sin_port at 0, so bind() picks a free port and parallel test
        // runs do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        // getsockname() reads len as the buffer size before writing it, so it must be set first.
        // The call fetches the port the kernel chose.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The thread starts last because run() polls m_fd, which must already be listening.
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        // The flag has to be set before the join, or run() would not end. Its polls wait at most
        // 20 ms each, so it notices soon. The socket is closed only after the join, since the
        // thread still uses it until then.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    // Returns a copy taken under the lock, because the server thread may be appending. The bytes
    // of successive connections follow one another without a separator.
    QByteArray received() const
    {
        std::lock_guard l(m_mutex);
        return m_received;
    }
    // Becomes true once a read reports end of stream or an error, and is not reset. A connection
    // that the server itself ends at EXIT does not set it.
    bool peerClosed() const { return m_peerClosed.load(); }

private:
    // Serves one connection at a time; a second client waits in the listen backlog until the first
    // is finished.
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // Polling first keeps accept4() from blocking for good when no client comes, so m_stop
            // is looked at again after each 20 ms.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            bool answered = false;
            // Collected per connection, so that an EXIT split over two reads is still recognised
            // and one from an earlier connection is not.
            QByteArray connectionBytes;
            while (!m_stop) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0)
                    continue;
                char buf[4096];
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) {
                    m_peerClosed = true;
                    break;
                }
                {
                    std::lock_guard l(m_mutex);
                    m_received.append(buf, n);
                }
                connectionBytes.append(buf, n);
                // The service ends its turn at EXIT; a client waiting for the answer
                // would otherwise sit out its whole time-out in every case.
                if (answered && connectionBytes.endsWith("EXIT\r\n"))
                    break;
                // The reply goes out after the first chunk, whatever it holds; the request is not
                // parsed. As the EXIT test comes before this, a first chunk that is itself EXIT
                // does not end the turn.
                if (!answered && !m_silent) {
                    // MSG_NOSIGNAL below makes a send to a client that has already gone return an
                    // error instead of killing the test with SIGPIPE.
                    answered = true;
                    ::send(c, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
                }
            }
            ::close(c);
        }
    }

    QByteArray m_reply;
    bool m_silent;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_peerClosed{false};
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};

// Frames a container as it follows an OK line: a four-byte big-endian length, then the body. A
// body of 300 bytes is preceded by 00 00 01 2c.
QByteArray blobOf(const TGConfigurationContainer& c)
{
    const QByteArray body = c.saveToBytes();
    QByteArray len(4, '\0');
    qToBigEndian<qint32>(qint32(body.size()), len.data());
    return len + body;
}
} // namespace

class TstServiceClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void allFunctionsThroughConnector();
    void errReply();
    void unknownHead();
    void okInAnyCase();
    void functionError();
    void brokenLengths_data();
    void brokenLengths();
    void disconnectWithoutAnswer();
    void connectToClosedPort();
    void serviceRestarted();

private:
    // With port 0 the tests read the real port back from serverPort(); a fixed port is passed only
    // to bring the service back where it was.
    void startService(quint16 port = 0);

    // The order matters: members are destroyed from the last to the first, so the server goes
    // before the scheduler and the log whose raw pointers it was given.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TAgentRecords> m_rec;
    std::unique_ptr<TMemoryLogWriter> m_log;
    std::unique_ptr<TTasksScheduler> m_scheduler;
    std::unique_ptr<TSchedulerServiceServerModule> m_server;
};

void TstServiceClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_rec = std::make_unique<TAgentRecords>(m_dir->path());
    m_log = std::make_unique<TMemoryLogWriter>();
}

// Can be called again within a test, provided the old server and scheduler have been reset in that
// order.
void TstServiceClient::startService(quint16 port)
{
    m_scheduler = CreateTestScheduler(m_log.get());
    m_server = std::make_unique<TSchedulerServiceServerModule>(m_log.get(), m_scheduler.get());
    m_server->start(port);
}

void TstServiceClient::cleanup()
{
    // A test that fails half-way may leave task A running, so its agent is released before the
    // scheduler is torn down. The server goes next, as it points to the scheduler. Tests without a
    // service pass through here too, where both resets do nothing.
    m_rec->release(QStringLiteral("A"));
    m_server.reset();
    m_scheduler.reset();
}

// One long scenario in which each step builds on the schedule left by the previous one: A is
// added, B is added and moved in front, A is deleted, then the list is replaced by B and N.
void TstServiceClient::allFunctionsThroughConnector()
{
    startService();
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, m_server->serverPort());
    client.connect(true);
    QVERIFY(client.connected());
    TRemoteSechdulerConnector c(&client);

    auto catalogue = TGConfigurationContainer::Create();
    c.saveTaskListToCCF(catalogue.get());
    QCOMPARE(catalogue->currentGetCountOfElements(), 2);
    QCOMPARE(catalogue->setContext(QStringLiteral("000001"), false)->currentGetString(QStringLiteral("AgentName")),
             QStringLiteral("scheduler_test_agent"));

    auto task = TGConfigurationContainer::Create();
    // The -abortable parameter is what the later abort request relies on.
    TScheduledTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"), QStringLiteral("-abortable"))))
        .saveToCCF(task.get());
    c.addScheduledTask(task.get());
    // The scheduler lives in this process, so the result of the remote call is checked without
    // going through the client again.
    QVERIFY(m_scheduler->internalScheduler()->findByCode(QStringLiteral("A")));
    auto back = TGConfigurationContainer::Create();
    c.saveSheduledTaskToCCF(QStringLiteral("A"), back.get());
    QCOMPARE(back->currentGetString(QStringLiteral("Code")), QStringLiteral("A"));
    // A fetched task is changed and sent back, which covers the round trip of a whole task and not
    // just the one field.
    back->currentSetString(QStringLiteral("NonConcurentSchTasks"), QStringLiteral("Q"), true);
    c.updateScheduledTask(QStringLiteral("A"), back.get());
    QCOMPARE(m_scheduler->internalScheduler()->findByCode(QStringLiteral("A"))->nonConcurentSchTasks(), QStringLiteral("Q"));
    TScheduledTask(FakeTask(QStringLiteral("B"), QString())).saveToCCF(task.get());
    c.addScheduledTask(task.get());
    c.moveScheduledTask(QStringLiteral("B"), true);
    // B was appended behind A at index 1, so index 0 shows that the move took place.
    QCOMPARE(m_scheduler->internalScheduler()->indexOfCode(QStringLiteral("B")), 0);

    QVERIFY(!c.isRunningTask());
    c.executeScheduledTask(QStringLiteral("A"));
    // The agent starts on its own time. Asking for the abort before it is available would race
    // with the start.
    QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->internalScheduler()->findByCode(QStringLiteral("A"))->status()->abortAvailable(), Timeout);
    QVERIFY(c.isRunningTask());
    auto status = TGConfigurationContainer::Create();
    c.saveSheduledTaskStatusToCCF(QStringLiteral("A"), status.get());
    QVERIFY(status->currentGetBoolean(QStringLiteral("IsRunning")));
    auto statuses = TGConfigurationContainer::Create();
    c.saveSheduledTaskStatusListToCCF(statuses.get());
    // One status for A and one for B, though only A has been run.
    QCOMPARE(statuses->currentGetCountOfElements(), 2);
    c.requestAbortScheduledTask(QStringLiteral("A"));
    // The abort is only a request, so the result may be read and the task deleted only after it
    // has stopped being pending.
    QTRY_VERIFY_WITH_TIMEOUT(!m_scheduler->internalScheduler()->findByCode(QStringLiteral("A"))->isPending(), Timeout);
    QCOMPARE(m_scheduler->internalScheduler()->findByCode(QStringLiteral("A"))->status()->agentResult(), 2);
    c.deleteScheduledTask(QStringLiteral("A"));
    QVERIFY(!m_scheduler->internalScheduler()->findByCode(QStringLiteral("A")));

    auto schedule = TGConfigurationContainer::Create();
    c.saveSheduledTaskListToCCF(schedule.get());
    QCOMPARE(schedule->currentGetCountOfElements(), 1);
    // Only B is in the list, so the key 000001 creates a second entry, which becomes index 1 after
    // loading.
    TScheduledTask(FakeTask(QStringLiteral("N"), QString())).saveToCCF(schedule->setContext(QStringLiteral("000001"), true));
    // The line above left the container positioned inside the new entry; it must be moved back
    // out, or only that entry would be sent as the list.
    schedule->setContext(QString(), false);
    c.loadSheduledTaskListFromCCF(schedule.get());
    QCOMPARE(m_scheduler->internalScheduler()->count(), 2);
    QCOMPARE(m_scheduler->internalScheduler()->items(1)->code(), QStringLiteral("N"));

    auto smtp = TGConfigurationContainer::Create();
    smtp->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail"), true);
    smtp->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("heslo"), true);
    c.loadSMTPSettingsFromCCF(smtp.get());
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().password, QStringLiteral("heslo"));
    auto smtpBack = TGConfigurationContainer::Create();
    c.saveSMTPSettingsToCCF(smtpBack.get());
    QCOMPARE(smtpBack->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("mail"));
    // The scheduler holds the real password, but a client reading the settings gets a placeholder
    // in its place.
    QCOMPARE(smtpBack->currentGetString(QStringLiteral("SMTP_Password")), SMTPPasswordPlaceholder);

    c.suspendTasksExecuting(true, true);
    QVERIFY(m_scheduler->TasksExecutingSuspended());
    QVERIFY(c.tasksExecutingSuspended());
    c.resumeTasksExecuting();
    QVERIFY(!m_scheduler->TasksExecutingSuspended());

    // An error raised inside the service arrives with the function's name in front, the parts
    // being separated by a bare CR.
    QCOMPARE(msgOf([&] { c.deleteScheduledTask(QStringLiteral("ZZ")); }),
             QStringLiteral("Function call error!\rFunction: deleteScheduledTask\rNaplánovaná úloha s kódem: \"ZZ\" nenalezena!"));
    QVERIFY(client.connected()); // a function's error keeps the connection
    client.disconnect();
    QVERIFY(!client.connected());
}

void TstServiceClient::errReply()
{
    // An ERR reply runs up to a line holding a single dot. The expected text keeps the CRLF
    // between lines, drops the last one, and treats the lone CR inside the second line as ordinary
    // text.
    ScriptedServer server("ERR\r\nprvní\r\ndruhý\rs CR\r\ntřetí\r\n.\r\n");
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    QCOMPARE(msgOf([&] { client.getIsRunningTask(); }),
             QStringLiteral("Chyba služby!\rprvní\r\ndruhý\rs CR\r\ntřetí"));
    QVERIFY(server.received().startsWith("CALL getIsRunningTask\r\n"));
}

void TstServiceClient::unknownHead()
{
    ScriptedServer server("HELLO\r\n");
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    // The unrecognised line is quoted in the message without its line end.
    QCOMPARE(msgOf([&] { client.resumeTasksExecuting(); }), QStringLiteral("Neznámá odpověď služby:\rHELLO"));
}

void TstServiceClient::okInAnyCase()
{
    auto reply = TGConfigurationContainer::Create();
    reply->currentSetBoolean(QStringLiteral("result"), true, true);
    // The lower-case head must be accepted just like OK, and the result is then read from the
    // container behind it.
    ScriptedServer server("ok getIsRunningTask\r\n" + blobOf(*reply));
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    QVERIFY(client.getIsRunningTask());
}

void TstServiceClient::functionError()
{
    auto reply = TGConfigurationContainer::Create();
    // The head says OK, yet the container reports an exception. The client must raise E.message
    // unchanged, its CR included, and must not mind that the head names another function.
    reply->currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
    reply->currentSetString(QStringLiteral("E.message"), QStringLiteral("přesně\rtento text"), true);
    ScriptedServer server("OK whatever\r\n" + blobOf(*reply));
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    QCOMPARE(msgOf([&] { client.executeScheduledTask(QStringLiteral("X")); }), QStringLiteral("přesně\rtento text"));
}

void TstServiceClient::brokenLengths_data()
{
    // The first two rows are raw length fields: read as signed 32-bit numbers they are -1 and
    // 2147483647. The third is a head line of 66560 bytes.
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("-1") << QByteArray::fromHex("ffffffff");
    QTest::newRow("2^31-1") << QByteArray::fromHex("7fffffff");
    QTest::newRow("long line") << QByteArray(65 * 1024, 'x');
}

void TstServiceClient::brokenLengths()
{
    QFETCH(QByteArray, length);
    // The real length fields are exactly four bytes, so a longer value can only be the overlong
    // line.
    const bool line = length.size() > 4;
    ScriptedServer server(line ? length + "\r\n" : "OK getIsRunningTask\r\n" + length);
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    const QString msg = msgOf([&] { client.getIsRunningTask(); });
    // A leading '<' would mean that nothing was thrown or that the exception was not the client's
    // own.
    QVERIFY2(!msg.startsWith(QLatin1Char('<')), qPrintable(msg));
    // After a bad length the start of the next reply cannot be found, so the connection must be
    // dropped, unlike after a function's error.
    QVERIFY(!client.connected());
    QTRY_VERIFY_WITH_TIMEOUT(server.peerClosed(), Timeout);
}

void TstServiceClient::disconnectWithoutAnswer()
{
    ScriptedServer server(QByteArray(), true);
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, server.port());
    client.connect(true);
    QElapsedTimer t;
    t.start();
    client.disconnect();
    // The limit lies well above the client's 5000, so a slow machine passes but a disconnect that
    // hangs does not.
    QVERIFY(t.elapsed() < 10000);
    QVERIFY(!client.connected());
    QTRY_VERIFY_WITH_TIMEOUT(server.peerClosed(), Timeout);
    // Waiting for the close first ensures that all bytes have arrived. The exact match also shows
    // that connecting sends nothing by itself.
    QCOMPARE(server.received(), QByteArray("EXIT\r\n"));
}

void TstServiceClient::connectToClosedPort()
{
    quint16 port;
    {
        // The probe's destructor closes its socket at the end of the block, which leaves a port
        // that was just free. The braces are needed: with parentheses this would declare a
        // function.
        ScriptedServer probe{QByteArray()};
        port = probe.port();
    }
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 2000, port);
    // With false a failed connect is reported only through connected(); with true it throws.
    client.connect(false);
    QVERIFY(!client.connected());
    QVERIFY(msgOf([&] { client.connect(true); }) != QStringLiteral("<no exception>"));
}

void TstServiceClient::serviceRestarted()
{
    startService();
    const quint16 port = m_server->serverPort();
    TSchedulerServiceClient client(QStringLiteral("127.0.0.1"), 5000, port);
    client.connect(true);
    QVERIFY(!client.getIsRunningTask());
    // The client stays connected while the service behind it is replaced on the same port.
    m_server.reset();
    m_scheduler.reset();
    startService(port);
    // The first call on the stale connection must fail and mark the client as disconnected; it
    // does not reconnect by itself. Only the explicit connect() below makes it usable again.
    QVERIFY(msgOf([&] { client.getIsRunningTask(); }) != QStringLiteral("<no exception>"));
    QVERIFY(!client.connected());
    client.connect(true);
    QVERIFY(!client.getIsRunningTask());
}

// Nothing here needs a GUI, so a core application is enough and no display is required.
QTEST_GUILESS_MAIN(TstServiceClient)
#include "tst_service_client.moc"
