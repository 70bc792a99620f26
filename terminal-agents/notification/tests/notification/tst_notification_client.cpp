// The notification client against a fake server on 127.0.0.1: what each
// remote function sends and reads, the answers it refuses, and its waits.
#include "terminal-agents/notification/NotificationClient.h"
#include "terminal-agents/notification/NotificationMessage.h"
#include "terminal-agents/notification/tests/FakeNotificationServer.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace notificationtest;

namespace {
const QString kSender = QStringLiteral("ZELT_ON_LINE");

// Builds the container a server function returns. A resultValue of -1 leaves the "result" key out,
// 0 stores false and 1 true; a non-empty text adds a _msg child of type ANSWER.
TGContainerPtr result(const QString& dumpOfMsg = QString(), int resultValue = -1)
{
    auto r = TGConfigurationContainer::Create();
    if (resultValue >= 0)
        r->currentSetBoolean(QStringLiteral("result"), resultValue == 1, true);
    if (!dumpOfMsg.isEmpty()) {
        TGConfigurationContainer* msg = NeedChildContainer(r.get(), QStringLiteral("_msg"));
        msg->currentSetString(QStringLiteral("_MessageType"), QStringLiteral("ANSWER"), true);
        msg->currentSetString(QStringLiteral("text"), dumpOfMsg, true);
    }
    return r;
}

// The message most tests send. Before the client touches it, it dumps as
// "_FilterTokens=t1,_MessageType=Q,n=5", so whatever else appears in an expectation was added by
// the client.
std::unique_ptr<TNotificationMessage> question()
{
    auto m = std::make_unique<TNotificationMessage>(QStringLiteral("Q"), QStringLiteral("t1"));
    m->currentSetInteger(QStringLiteral("n"), 5, true);
    return m;
}
} // namespace

// Each test function and each data row gets a new server from init(), so call indexes and exit
// counts start from zero.
class NotificationClientTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void functions();
    void requestAnswered_data();
    void requestAnswered();
    void failures_data();
    void failures();
    void silentServer();
    void disconnectWaitsForExitAnswer();
    void connectFailure();

private:
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<TNotificationClient> m_client;
    // The timeout serves for connecting and for each answer. A failed connection throws here,
    // before the check below.
    void connectClient(int timeout = 5000)
    {
        m_client
            = std::make_unique<TNotificationClient>(QStringLiteral("127.0.0.1"), m_server->port(), timeout, kSender);
        m_client->connect(true);
        QVERIFY(m_client->connected());
    }
};

void NotificationClientTest::init()
{
    m_server = std::make_unique<FakeNotificationServer>();
    QVERIFY(m_server->listen());
}

void NotificationClientTest::cleanup()
{
    // The client goes first, because its destructor sends EXIT and waits for the answer, which the
    // server must still be there to give.
    m_client.reset();
    m_server.reset();
}

void NotificationClientTest::functions()
{
    // Answers in order of the calls below.
    auto receives = std::make_shared<int>(0);
    // The counter sits behind a shared pointer because the lambda is not mutable and captures by
    // value.
    m_server->setScript([receives](const FakeCall& call) {
        // The first receiveMessage gets a message, the second an empty container, which the client
        // must turn into null.
        if (call.function == "receiveMessage")
            return FakeReply::ok(++*receives == 1 ? result("first") : nullptr);
        if (call.function == "sendAnswer")
            return FakeReply::ok(result(QString(), 1));
        return FakeReply::ok();
    });
    connectClient();
    m_client->setReceiverFlag(true);
    m_client->setMonitorFlag(false);
    m_client->clearReceivingFilterList();
    m_client->addReceivingFilter(QStringLiteral("CANTEEN_EVENT"), QStringLiteral("T1 T2"));
    auto simple = question();
    simple->setKind(nmkRequest); // sendMessage makes it simple again
    m_client->sendMessage(simple.get());
    std::unique_ptr<TNotificationMessage> received = m_client->receiveMessage();
    auto answer = question();
    // True comes from the "result" key the script sets for sendAnswer.
    QVERIFY(m_client->sendAnswer(answer.get(), QStringLiteral("R7")));
    QVERIFY(m_server->waitForCalls(7));

    // One entry per call in the order made, as function|parameters. sendMessage has no _Kind
    // because simple is the default and is not stored, while sendAnswer carries _Kind=2. The
    // receiver is a parameter beside _msg and not part of the message.
    const QStringList expected {
        "setReceiverFlag|_value=true",
        "setMonitorFlag|_value=false",
        "clearReceivingFilterList|",
        "addReceivingFilter|_messageType=CANTEEN_EVENT,_tokenList=T1 T2",
        "sendMessage|_msg{_FilterTokens=t1,_MessageType=Q,_SenderType=ZELT_ON_LINE,n=5}",
        "receiveMessage|",
        "sendAnswer|_msg{_FilterTokens=t1,_Kind=2,_MessageType=Q,_SenderType=ZELT_ON_LINE,n=5},_receiverID=R7",
    };
    QStringList got;
    for (int i = 0; i < m_server->callCount(); ++i)
        got << m_server->function(i) + QLatin1Char('|') + m_server->params(i);
    QCOMPARE(got, expected);
    // the caller's messages carry the kind and the sender type
    QCOMPARE(simple->kind(), nmkSimple);
    QCOMPARE(simple->senderType(), kSender);
    QCOMPARE(answer->kind(), nmkAnswer);
    QVERIFY(received);
    // The received message holds just what the server put into _msg; the client adds no sender
    // type of its own.
    QCOMPARE(dumpContainer(received.get()), QStringLiteral("_MessageType=ANSWER,text=first"));
    // a result without _msg: no message
    QVERIFY(!m_client->receiveMessage());
}

void NotificationClientTest::requestAnswered_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("after");
    QTest::newRow("result false: the request as sent")
        << false << "_FilterTokens=t1,_Kind=1,_MessageType=Q,_SenderType=ZELT_ON_LINE,n=5";
    QTest::newRow("result true: the answer") << true << "_MessageType=ANSWER,text=yes";
}

void NotificationClientTest::requestAnswered()
{
    QFETCH(bool, answered);
    QFETCH(QString, after);
    // Both rows return a _msg child, so the row with result false shows that the client goes by
    // the flag and leaves the request alone even when a message comes along.
    m_server->setScript([answered](const FakeCall&) { return FakeReply::ok(result("yes", answered ? 1 : 0)); });
    connectClient();
    auto request = question();
    QCOMPARE(m_client->sendRequest(request.get(), 2500), answered);
    // No waiting is needed: sendRequest() has returned, and the server records a call before
    // answering it.
    QCOMPARE(m_server->function(0), QStringLiteral("sendRequest"));
    // The 2500 given to sendRequest() reaches the server as _timeoutMS, outside the message.
    QCOMPARE(m_server->params(0),
        QStringLiteral("_msg{_FilterTokens=t1,_Kind=1,_MessageType=Q,_SenderType=ZELT_ON_LINE,n=5},_timeoutMS=2500"));
    QCOMPARE(dumpContainer(request.get()), after);
}

void NotificationClientTest::failures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("stillConnected");
    auto exception = TGConfigurationContainer::Create();
    exception->currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
    exception->currentSetString(QStringLiteral("E.message"), QStringLiteral("Zpráva nebyla doručena."), true);
    // The head says OK and the error is inside the blob. The answer has been read to its end, so
    // the connection can be kept.
    QTest::newRow("OK with ExceptionRaised")
        << "OK sendMessage\r\n" + blobOf(*exception) << "Zpráva nebyla doručena." << true;
    // The lines between ERR and the single dot form the error text, which the client puts after
    // its own heading and a CR.
    QTest::newRow("ERR, one line") << QByteArray("ERR\r\nUnknown command:\r\n.\r\n")
                                   << "Chyba služby!\rUnknown command:" << true;
    // Also covers a head in lower case ending in LF alone. The two lines stay separated by CR LF
    // in the text.
    QTest::newRow("ERR, two lines") << QByteArray("err\nFunction call error!\r\nFunction: x\r\n.\r\n")
                                    << "Chyba služby!\rFunction call error!\r\nFunction: x" << true;
    QTest::newRow("other head") << QByteArray("HELLO there\r\n") << "Neznámá odpověď notification serveru:\rHELLO there"
                                << false;
    // The head takes 16 bytes and the length 4, hence 20. Four ff bytes read as a signed number
    // give -1.
    QTest::newRow("blob length -1") << QByteArray("OK sendMessage\r\n\xff\xff\xff\xff", 20) << "Neplatná délka dat: -1"
                                    << false;
    // The bytes 04 00 00 01 make 67108865, one more than 64 MiB. The size is given explicitly
    // because the zero bytes would otherwise end the string.
    QTest::newRow("blob length above the bound")
        << QByteArray("OK sendMessage\r\n\x04\x00\x00\x01", 20) << "Neplatná délka dat: 67108865" << false;
    // The length promises 16 bytes but one follows, 21 in all with the head, so the client is
    // still waiting when the connection closes.
    QTest::newRow("connection closed mid-blob") << QByteArray("OK sendMessage\r\n\x00\x00\x00\x10\x00", 21)
                                                << "Spojení s notification serverem bylo ukončeno." << false;
}

void NotificationClientTest::failures()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    QFETCH(bool, stillConnected);
    // The row's name decides whether the server closes the connection, so renaming that row
    // changes the test.
    const bool closeAfter = QByteArray(QTest::currentDataTag()).startsWith("connection closed");
    m_server->setScript([reply, closeAfter](const FakeCall& call) {
        // Answered normally in each row, so that the second call below tests the connection and
        // not the scripted error.
        if (call.function == "clearReceivingFilterList")
            return FakeReply::ok();
        return closeAfter ? FakeReply::bytesThenClose(reply) : FakeReply::bytes(reply);
    });
    connectClient();
    auto message = question();
    try {
        m_client->sendMessage(message.get());
        QFAIL("no error");
    } catch (const TNotificationClientException& e) {
        QCOMPARE(e.Message(), error);
    }
    // an answer in order leaves the connection usable; anything else closes it
    QCOMPARE(m_client->connected(), stillConnected);
    if (stillConnected) {
        m_client->clearReceivingFilterList();
        // Index 0 is the failed sendMessage. A correct name at index 1 shows that both sides still
        // agree on where a call begins.
        QCOMPARE(m_server->function(1), QStringLiteral("clearReceivingFilterList"));
    }
}

void NotificationClientTest::silentServer()
{
    m_server->setScript([](const FakeCall&) { return FakeReply::silent(); });
    // A short timeout keeps the test quick. The server accepts the connection, so it is the wait
    // for the answer that runs out.
    connectClient(300);
    auto message = question();
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(TNotificationClientException, m_client->sendMessage(message.get()));
    // Just a lower bound is checked, since a busy machine may take longer.
    QVERIFY(t.elapsed() >= 300);
    QVERIFY(!m_client->connected());
    // the error's text
    m_client->connect(true);
    try {
        m_client->sendMessage(message.get());
    } catch (const TNotificationClientException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Notification server neodpověděl včas."));
    }
}

void NotificationClientTest::disconnectWaitsForExitAnswer()
{
    // answered: closed at once
    connectClient();
    m_client->disconnect();
    QVERIFY(!m_client->connected());
    QVERIFY(m_server->waitForExits(1));
    // unanswered: EXIT sent, and back after 3000 ms
    m_server->setAnswerExit(false);
    m_client->connect(true);
    QElapsedTimer t;
    t.start();
    m_client->disconnect();
    // The client gives EXIT its own wait of 3000 ms, independent of the 5000 ms set for calls in
    // connectClient().
    QVERIFY(t.elapsed() >= 3000);
    QVERIFY(!m_client->connected());
    // The count runs across connections: one from the answered EXIT and one from this. The client
    // waited long enough for the server to have read it.
    QCOMPARE(m_server->exits(), 2);
    // the destructor disconnects
    m_server->setAnswerExit(true);
    m_client->connect(true);
    m_client.reset();
    QVERIFY(m_server->waitForExits(3));
    // Over all three connections the server saw no line other than EXIT, and no call was made.
    QCOMPARE(m_server->otherLines(), QStringList());
}

void NotificationClientTest::connectFailure()
{
    // The port is noted and the listener then closed, so the client is sent to a port where this
    // server no longer listens.
    const quint16 port = m_server->port();
    m_server->stop();
    TNotificationClient client(QStringLiteral("127.0.0.1"), port, 2000, kSender);
    // With false a failure shows in connected() alone; with true the same failure is raised as an
    // exception.
    client.connect(false);
    QVERIFY(!client.connected());
    QVERIFY_THROWS_EXCEPTION(TNotificationClientException, client.connect(true));
    auto message = question();
    // A call without a connection raises the client's exception too.
    QVERIFY_THROWS_EXCEPTION(TNotificationClientException, client.sendMessage(message.get()));
}

QTEST_GUILESS_MAIN(NotificationClientTest)
#include "tst_notification_client.moc"
