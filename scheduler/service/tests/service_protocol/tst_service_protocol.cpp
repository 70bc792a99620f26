/*
 * Runs a live service server on a test scheduler and checks, over loopback sockets, the bytes and
 * side effects of its line protocol. A request is a text line, followed for a named CALL by a
 * length-prefixed container; a call is answered with a status line and a container, or with a
 * plain ERR text. The free functions build containers by hand, so expected bytes do not come from
 * the program's own encoder, while callFunction uses TGConfigurationContainer where single items
 * matter. init gives each test a new bed and server, and cleanup takes the server down before the
 * bed it points into.
 */
#include "scheduler/testsupport/SchedulerTestFixture.h"

#include "scheduler/model/SchedulerDefaults.h"
#include "scheduler/service/SCH_InternalScheduler.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"
#include "scheduler/service/SCH_ServiceServerModule.h"

#include "foundation/ConfigurationContainer.h"

#include <QProcess>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <thread>
#include <unistd.h>

namespace {
// ---- the container stream form, byte by byte
QByteArray integer(int v)
{
    // Marker 0x02 and one signed byte, so the value must lie in -128..127; container() passes its
    // child count through here and is bound by the same limit.
    QByteArray b;
    b += char(0x02);
    b += char(qint8(v));
    return b;
}
// Short string form: marker 0x06, a one-byte length, then the bytes, so at most 255 of them.
// "result" becomes 06 06 72 65 73 75 6c 74.
QByteArray text(const QByteArray& ascii)
{
    return QByteArray(1, char(0x06)) + char(ascii.size()) + ascii;
}
QByteArray utf8Text(const QString& s)
{
    // The length counts UTF-8 bytes, not characters, so an accented letter adds two. It is
    // little-endian here, while the length in blob() is big-endian.
    const QByteArray u = s.toUtf8();
    QByteArray len(4, '\0');
    qToLittleEndian<qint32>(qint32(u.size()), len.data());
    return QByteArray(1, char(0x14)) + len + u;
}
QByteArray boolElem(bool v)
{
    // Type number 1, then the value as a marker of its own with no data byte: false is 02 01 08,
    // true is 02 01 09.
    return integer(1) + QByteArray(1, v ? char(0x09) : char(0x08));
}
// Takes a string that is already encoded, so the caller picks the form: text() for short ASCII,
// utf8Text() for accented letters.
QByteArray stringElem(const QByteArray& nameTextBytes)
{
    return integer(4) + nameTextBytes;
}
// A sorted container; the children given in their sorted order.
QByteArray container(const QList<QPair<QByteArray, QByteArray>>& children)
{
    // The header is 02 00 01 08 followed by the child count, and a single 00 closes the list. The
    // children are written in the order given; nothing is sorted here, so a wrong order in a test
    // shows up as a mismatch.
    QByteArray b = integer(0) + QByteArray(1, char(0x01)) + QByteArray(1, char(0x08)) + integer(int(children.size()));
    for (const auto& c : children)
        b += text(c.first) + c.second;
    return b + QByteArray(1, char(0x00));
}
QByteArray blob(const QByteArray& body)
{
    // The length does not count its own four bytes. A container holding one boolean named "result"
    // is 7 + 8 + 3 = 18 bytes, so its prefix is 00 00 00 12.
    QByteArray len(4, '\0');
    qToBigEndian<qint32>(qint32(body.size()), len.data());
    return len + body;
}
// The same seven bytes as container({}): the header with a count of 0, then the closing 00.
const QByteArray Empty = QByteArray::fromHex("02000108020000");

constexpr int Timeout = 20000;

// Reads until n bytes came, or the peer closed, or the time ran out.
QByteArray readBytes(QTcpSocket& s, qsizetype n, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (out.size() < n && t.elapsed() < ms) {
        // Waits in slices of 100 ms, so that a closed peer or the elapsed limit is noticed soon. A
        // short result is returned as it is and fails the caller's comparison instead of hanging
        // the run.
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(100)) {
            if (s.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        // Takes no more than is still missing. What follows stays in the socket's buffer, which
        // lets callFunction read status line, length and body one after another.
        out += s.read(n - out.size());
    }
    return out;
}

// True when the server closed the connection without sending anything.
bool closedWithoutBytes(QTcpSocket& s, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Data is looked for before the state, so a server that answers and then closes gives
        // false. A connection still open when the time runs out gives false too.
        if (s.bytesAvailable() > 0)
            return false;
        if (s.state() != QAbstractSocket::ConnectedState)
            return s.bytesAvailable() == 0;
        s.waitForReadyRead(100);
    }
    return false;
}
} // namespace

// Qt Test calls the private slots one by one, with init before and cleanup after each, so
// counters, peer rules and connections do not carry over between tests.
class TstServiceProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void goldenGetIsRunningTask();
    void goldenOtherCase();
    void goldenCallAlone();
    void goldenUnknownCommand();
    void goldenExit();
    void goldenEmptyLine();
    void goldenUnknownFunction();
    void goldenDeleteMissing();
    void missingCodeItem();
    void repliesKeepRequestItems();
    void saveHook();
    void peerFromOtherAddress();
    void peerUsers();
    void brokenLengthsAndLongLine();
    void concurrentConnections();
    void records();
    void smtpPassword();

private:
    // Port 0 stands for the port the current server listens on. A failed QVERIFY returns from this
    // helper alone; the calling test goes on to its next statement.
    void connectTo(QTcpSocket& s, quint16 port = 0)
    {
        s.connectToHost(QHostAddress::LocalHost, port ? port : m_server->serverPort());
        QVERIFY(s.waitForConnected(5000));
    }
    // replySize decides how much is compared. Passing 21 reads just "OK getIsRunningTask\r\n" (3 +
    // 16 + 2 bytes) and leaves the container unread, so such a socket should not be used for a
    // further exact comparison.
    QByteArray call(QTcpSocket& s, const QByteArray& line, const QByteArray& body, qsizetype replySize)
    {
        s.write(line + "\r\n" + blob(body));
        s.flush();
        return readBytes(s, replySize);
    }
    // Calls a function and reads its reply container.
    TGContainerPtr callFunction(QTcpSocket& s, const QByteArray& function, const TGConfigurationContainer& request);

    // Owns the records, the log and the scheduler that the three raw pointers below refer to; they
    // dangle once it is reset.
    std::unique_ptr<TSchedulerTestBed> m_bed;
    TAgentRecords* m_rec = nullptr;
    TMemoryLogWriter* m_log = nullptr;
    TTasksScheduler* m_scheduler = nullptr;
    // Declared after m_bed, so it is also destroyed first by default. It was given the bed's log
    // and scheduler as plain pointers.
    std::unique_ptr<TSchedulerServiceServerModule> m_server;
    // Successful saves only. Atomic, so the hook may change it on another thread than the one the
    // test reads it on.
    std::atomic<int> m_saves{0};
    std::atomic<bool> m_failSave{false};
};

void TstServiceProtocol::init()
{
    m_bed = std::make_unique<TSchedulerTestBed>();
    m_rec = &m_bed->rec;
    m_log = &m_bed->log;
    m_scheduler = m_bed->scheduler.get();
    m_server = std::make_unique<TSchedulerServiceServerModule>(m_log, m_scheduler);
    m_saves = 0;
    m_failSave = false;
    // Stands in for writing the configuration. The throw comes before the count, so a failed save
    // does not raise m_saves.
    m_server->setSaveHook([this](const TGConfigurationContainer&) {
        if (m_failSave)
            throw Exception(QStringLiteral("disk plný"));
        ++m_saves;
    });
    // Started last, when the hook and its flags are ready. Port 0 is a request for a free port,
    // which the tests then learn from serverPort().
    m_server->start(0);
}

void TstServiceProtocol::cleanup()
{
    // concurrentConnections starts a task "A" that runs until released. If that test stops early,
    // this release still lets the task end before the server and the scheduler are taken down.
    m_rec->release(QStringLiteral("A"));
    m_server.reset();
    m_bed.reset();
}

// Returns null when the status line is not "OK " plus the name as sent, or when the length is cut
// short. An error inside the called function is not null: it arrives under OK, as the items
// ExceptionRaised and E.message.
TGContainerPtr TstServiceProtocol::callFunction(QTcpSocket& s, const QByteArray& function,
                                                const TGConfigurationContainer& request)
{
    s.write("CALL " + function + "\r\n" + blob(request.saveToBytes()));
    s.flush();
    // "OK " and the line end make 5 bytes; the rest is the echoed name.
    const QByteArray head = readBytes(s, 5 + function.size());
    if (head != "OK " + function + "\r\n")
        return nullptr;
    const QByteArray len = readBytes(s, 4);
    if (len.size() != 4)
        return nullptr;
    const QByteArray body = readBytes(s, qFromBigEndian<qint32>(len.constData()));
    auto reply = TGConfigurationContainer::Create();
    reply->loadFromBytes(body);
    return reply;
}

void TstServiceProtocol::goldenGetIsRunningTask()
{
    QTcpSocket s;
    connectTo(s);
    const QByteArray expected =
        "OK getIsRunningTask\r\n" + blob(container({{"result", boolElem(false)}}));
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, expected.size()), expected);
    // Ties the builders to literal bytes: length 0x12 = 18, header 02 00 01 08 02 01, the name as
    // 06 06 and six letters, the value 02 01 08, the closing 00.
    QCOMPARE(blob(container({{"result", boolElem(false)}})).toHex(), QByteArray("00000012020001080201060672657375") + "6c7402010800");
}

void TstServiceProtocol::goldenOtherCase()
{
    QTcpSocket s;
    connectTo(s);
    // The command word and the function name match in any case, and the reply repeats the name as
    // the client spelled it, not as the server knows it.
    const QByteArray expected = "OK GETISRUNNINGTASK\r\n" + blob(container({{"result", boolElem(false)}}));
    QCOMPARE(call(s, "call GETISRUNNINGTASK", Empty, expected.size()), expected);
}

void TstServiceProtocol::goldenCallAlone()
{
    QTcpSocket s;
    connectTo(s);
    s.write("CALL\r\n");
    // Protocol errors use this text frame: an ERR line, the message, then a line with a single
    // dot.
    const QByteArray err = "ERR\r\nFunction name is not specified!\r\n.\r\n";
    QCOMPARE(readBytes(s, err.size()), err);
    // No blob was read: the next call is answered as usual.
    const QByteArray expected = "OK getIsRunningTask\r\n" + blob(container({{"result", boolElem(false)}}));
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, expected.size()), expected);
}

void TstServiceProtocol::goldenUnknownCommand()
{
    QTcpSocket s;
    connectTo(s);
    // Blanks around the line are dropped before it is judged, so the error repeats plain HELLO.
    s.write("  HELLO  \r\n");
    const QByteArray err = "ERR\r\nUnknown command:\r\nHELLO\r\n.\r\n";
    QCOMPARE(readBytes(s, err.size()), err);
}

void TstServiceProtocol::goldenExit()
{
    QTcpSocket s;
    connectTo(s);
    s.write("EXIT\r\n");
    // EXIT is acknowledged but does not close the connection from the server's side; the call
    // below is served on the same socket.
    QCOMPARE(readBytes(s, 5), QByteArray("OK.\r\n"));
    const QByteArray expected = "OK getIsRunningTask\r\n" + blob(container({{"result", boolElem(false)}}));
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, expected.size()), expected);
}

void TstServiceProtocol::goldenEmptyLine()
{
    QTcpSocket s;
    connectTo(s);
    // Three lines to be ignored without a reply: an empty one, one of blanks, and one ended by a
    // bare line feed. An answer to any of them would come ahead of the expected bytes.
    s.write("\r\n   \r\n\n");
    const QByteArray expected = "OK getIsRunningTask\r\n" + blob(container({{"result", boolElem(false)}}));
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, expected.size()), expected);
    QVERIFY(!s.waitForReadyRead(300)); // nothing more came
}

void TstServiceProtocol::goldenUnknownFunction()
{
    QTcpSocket s;
    connectTo(s);
    // An unsupported function is still answered with OK; the failure is inside the container. The
    // message is 65 ASCII bytes, hence the short string form.
    const QByteArray expected =
        "OK foo\r\n"
        + blob(container({{"E.message", stringElem(text("Function call error!\rFunction: foo\rFunction foo is not supported!"))},
                          {"ExceptionRaised", boolElem(true)}}));
    QCOMPARE(call(s, "CALL foo", Empty, expected.size()), expected);
}

void TstServiceProtocol::goldenDeleteMissing()
{
    QTcpSocket s;
    connectTo(s);
    const QByteArray request = container({{"_code", stringElem(text("X"))}});
    // The request's _code stays in the reply beside the error items. It stands before E.message
    // although '_' (0x5F) follows 'E' (0x45) in ASCII, so the sorted order is not plain byte
    // order. The accented message needs the UTF-8 form.
    const QByteArray expected =
        "OK deleteScheduledTask\r\n"
        + blob(container({{"_code", stringElem(text("X"))},
                          {"E.message", stringElem(utf8Text(QStringLiteral(
                                            "Function call error!\rFunction: deleteScheduledTask\r"
                                            "Naplánovaná úloha s kódem: \"X\" nenalezena!")))},
                          {"ExceptionRaised", boolElem(true)}}));
    QCOMPARE(call(s, "CALL deleteScheduledTask", request, expected.size()), expected);
}

void TstServiceProtocol::missingCodeItem()
{
    QTcpSocket s;
    connectTo(s);
    auto request = TGConfigurationContainer::Create();
    // An empty request reaches the function, and the absent item comes back as a call error that
    // names it.
    auto reply = callFunction(s, "saveSheduledTaskToCCF", *request);
    QVERIFY(reply);
    QVERIFY(reply->currentGetBoolean(QStringLiteral("ExceptionRaised")));
    QCOMPARE(reply->currentGetString(QStringLiteral("E.message")),
             QStringLiteral("Function call error!\rFunction: saveSheduledTaskToCCF\r"
                            "Prvek: \"_code\" v daném kontextu neexistuje!"));
}

void TstServiceProtocol::repliesKeepRequestItems()
{
    QTcpSocket s;
    connectTo(s);
    // Suspended first, so that the check after the call proves that resuming took effect.
    m_scheduler->suspendTasksExecuting(false, false);
    const QByteArray request = container({{"x", stringElem(text("y"))}});
    // The function adds no items of its own, so the reply body equals the request byte for byte.
    const QByteArray expected = "OK resumeTasksExecuting\r\n" + blob(request);
    QCOMPARE(call(s, "CALL resumeTasksExecuting", request, expected.size()), expected);
    QVERIFY(!m_scheduler->TasksExecutingSuspended());

    m_scheduler->scheduleTask(FakeTask(QStringLiteral("T1"), QString()));
    auto r = TGConfigurationContainer::Create();
    r->currentSetString(QStringLiteral("x"), QStringLiteral("y"), true);
    auto reply = callFunction(s, "saveSheduledTaskListToCCF", *r);
    QVERIFY(reply);
    QCOMPARE(reply->currentGetString(QStringLiteral("x")), QStringLiteral("y"));
    // Listed tasks sit under _ccf in numbered nodes, the first being 000000, next to the item x
    // that the client sent.
    QCOMPARE(reply->setContext(QStringLiteral("_ccf/000000"), false)->currentGetString(QStringLiteral("Code")),
             QStringLiteral("T1"));
}

void TstServiceProtocol::saveHook()
{
    QTcpSocket s;
    connectTo(s);
    auto empty = TGConfigurationContainer::Create();
    // Clears the mark left by the setup. With it still set, the first call would save and the
    // expected count of 0 would not hold.
    m_scheduler->resetSchedulingModifiedStatus();
    QVERIFY(callFunction(s, "getIsRunningTask", *empty));
    QCOMPARE(m_saves.load(), 0);
    auto add = TGConfigurationContainer::Create();
    TScheduledTask(FakeTask(QStringLiteral("T1"), QString())).saveToCCF(add->setContext(QStringLiteral("_ccf"), true));
    add->setContext(QString(), false);
    auto reply = callFunction(s, "addScheduledTask", *add);
    QVERIFY(reply);
    QCOMPARE(reply->currentGetCountOfElements(), 0);
    QCOMPARE(m_saves.load(), 1);
    QVERIFY(!m_scheduler->SchedulingModified());
    QVERIFY(m_scheduler->internalScheduler()->findByCode(QStringLiteral("T1")));
    // A failed save is the call's error and leaves the mark; the next call saves.
    m_failSave = true;
    auto move = TGConfigurationContainer::Create();
    move->currentSetString(QStringLiteral("_code"), QStringLiteral("T1"), true);
    move->currentSetBoolean(QStringLiteral("_up"), true, true);
    reply = callFunction(s, "moveScheduledTask", *move);
    QVERIFY(reply);
    QCOMPARE(reply->currentGetString(QStringLiteral("E.message")),
             QStringLiteral("Function call error!\rFunction: moveScheduledTask\rdisk plný"));
    QVERIFY(m_scheduler->SchedulingModified());
    m_failSave = false;
    QVERIFY(callFunction(s, "getIsRunningTask", *empty));
    // This call changes nothing itself; it saves because the failed move left the mark set. The
    // count goes from 1 to 2, whereas the same call with a clear mark saved nothing.
    QCOMPARE(m_saves.load(), 2);
    QVERIFY(!m_scheduler->SchedulingModified());
}

void TstServiceProtocol::peerFromOtherAddress()
{
    QTcpSocket s;
    QVERIFY(s.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    s.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(s.waitForConnected(5000));
    s.write("CALL getIsRunningTask\r\n" + blob(Empty));
    QVERIFY(closedWithoutBytes(s));
}

void TstServiceProtocol::peerUsers()
{
    // Switching to another user with setpriv requires root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        QSKIP("needs root to run a client as another user");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed");
    // The octal escapes are a length of 7 and the bytes of Empty (\010 is 8). head stops after the
    // 21 bytes of the status line, and timeout ends the wait if nothing comes.
    const QString script = QStringLiteral(
        "exec 3<>/dev/tcp/127.0.0.1/%1 || exit 9; printf 'CALL getIsRunningTask\\r\\n\\000\\000\\000\\007\\002\\000\\001\\010\\002\\000\\000' >&3; "
        "timeout 5 head -c 21 <&3")
                               .arg(m_server->serverPort());
    auto runAs = [&](const QStringList& who) {
        QProcess p;
        p.start(QStringLiteral("setpriv"), who + QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script});
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    };
    // Clearing the extra groups leaves nogroup as the client's one group, so the second run
    // depends on managerGroup alone.
    const QStringList nobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    QCOMPARE(runAs(nobody), QByteArray());
    TSchedulerPeerRules rules;
    rules.managerGroup = QStringLiteral("nogroup");
    // The rules are replaced while the server is running and apply to the next connection; the
    // same client that got nothing before is now answered.
    m_server->setPeerRules(rules);
    QCOMPARE(runAs(nobody), QByteArray("OK getIsRunningTask\r\n"));
    // root
    QTcpSocket s;
    connectTo(s);
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, 21), QByteArray("OK getIsRunningTask\r\n"));
}

void TstServiceProtocol::brokenLengthsAndLongLine()
{
    QTcpSocket other;
    connectTo(other);
    // Read as signed numbers these are -1 and 2147483647. No body follows either, so the error
    // must come from the length itself.
    for (const QByteArray& length : {QByteArray::fromHex("ffffffff"), QByteArray::fromHex("7fffffff")}) {
        QTcpSocket s;
        connectTo(s);
        s.write("CALL getIsRunningTask\r\n" + length);
        // Asks for more than the reply holds, so reading ends when the server closes or after 3
        // seconds. Just the start and the end of the message are compared.
        const QByteArray reply = readBytes(s, 4096, 3000);
        QVERIFY2(reply.startsWith("ERR\r\nReceive CCF error!\r"), reply.constData());
        QVERIFY(reply.endsWith("\r\n.\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, Timeout);
    }
    QTcpSocket s;
    connectTo(s);
    // 65 KiB, or 66560 bytes, before the line end. Unlike a bad length, this gets no error text,
    // just a closed connection.
    s.write(QByteArray(65 * 1024, 'A') + "\r\n");
    QVERIFY(closedWithoutBytes(s));
    // Opened before the broken ones, so it shows that their closing left other connections alone.
    QCOMPARE(call(other, "CALL getIsRunningTask", Empty, 21), QByteArray("OK getIsRunningTask\r\n"));
}

void TstServiceProtocol::concurrentConnections()
{
    m_scheduler->scheduleTask(FakeTask(QStringLiteral("A"), m_rec->parameters(QStringLiteral("A"), QStringLiteral("run"))));
    m_scheduler->executeScheduledTask(QStringLiteral("A"));
    // The task must be running before the suspend call is sent, or that call would have nothing to
    // wait for.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("A")), 1, Timeout);
    QTcpSocket waiting;
    connectTo(waiting);
    const QByteArray suspend = container({{"_waitFor", boolElem(true)}, {"_withAbortRequest", boolElem(false)}});
    waiting.write("CALL suspendTasksExecuting\r\n" + blob(suspend));
    waiting.flush();
    // The scheduler is already suspended while the call is still waiting for "A". From here on the
    // first connection is held up, and the next one must be served regardless.
    QTRY_VERIFY_WITH_TIMEOUT(m_scheduler->TasksExecutingSuspended(), Timeout);
    QTcpSocket s;
    connectTo(s);
    QCOMPARE(call(s, "CALL getIsRunningTask", Empty, 21), QByteArray("OK getIsRunningTask\r\n"));
    QVERIFY(waiting.bytesAvailable() == 0);
    m_rec->release(QStringLiteral("A"));
    // The options _waitFor and _withAbortRequest are not echoed, so the reply container is empty.
    const QByteArray expected = "OK suspendTasksExecuting\r\n" + blob(Empty);
    QCOMPARE(readBytes(waiting, expected.size(), Timeout), expected);

    // 64 connections are served; a 65th is closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> many;
    many.push_back(std::make_unique<QTcpSocket>());
    for (int i = 0; i < 61; ++i) {
        auto c = std::make_unique<QTcpSocket>();
        connectTo(*c);
        many.push_back(std::move(c));
    }
    many.erase(many.begin());
    // With "waiting" and "s" that makes 63; one more is the 64th.
    QTcpSocket last;
    connectTo(last);
    // Waiting for this answer makes sure that the 64th connection is taken up before the next one
    // arrives.
    QCOMPARE(call(last, "CALL getIsRunningTask", Empty, 21), QByteArray("OK getIsRunningTask\r\n"));
    QTcpSocket extra;
    // Connecting still succeeds for the client; the refusal shows as a close without data, even
    // though a valid call was sent.
    connectTo(extra);
    extra.write("CALL getIsRunningTask\r\n" + blob(Empty));
    QVERIFY(closedWithoutBytes(extra));
}

void TstServiceProtocol::records()
{
    // Level 2 first: its disconnection record shows that its connection is over.
    for (int level : {2, 1}) {
        m_log->setLogLevel(level);
        // The log is not emptied between the two rounds, so new records are the ones from this
        // index on.
        const size_t before = m_log->records().size();
        {
            QTcpSocket s;
            connectTo(s);
            s.write("EXIT\r\n");
            QCOMPARE(readBytes(s, 5), QByteArray("OK.\r\n"));
            s.write("HELLO\r\n");
            readBytes(s, 31);
            // Taken before disconnecting, because a closed socket no longer reports its local
            // port.
            const QString peer = QStringLiteral("127.0.0.1:") + QString::number(s.localPort());
            s.disconnectFromHost();
            // The disconnection record is the last of the four at level 2. Level 1 writes no such
            // record, so there the wait is for exactly one new record, the error.
            if (level == 2)
                QTRY_VERIFY_WITH_TIMEOUT(m_log->count(QStringLiteral("Client disconnected.")) == 1, Timeout);
            else
                QTRY_VERIFY_WITH_TIMEOUT(m_log->records().size() == before + 1, Timeout);
            QStringList got;
            const auto all = m_log->records();
            for (size_t i = before; i < all.size(); ++i)
                got << all[i].description + QLatin1Char('|') + all[i].category + QLatin1Char('|') + all[i].comment;
            QStringList expected;
            if (level == 2)
                expected << QStringLiteral("Client connected %1|Scheduler Service|").arg(peer)
                         << QStringLiteral("Client exiting... %1|Scheduler Service|").arg(peer);
            // Written at both levels, between the exit and disconnect records at level 2. The
            // error text goes to the comment field, the peer's address to the description.
            expected << QStringLiteral("Exception raised on client connection: %1|Scheduler Service|Unknown command:\r\nHELLO").arg(peer);
            if (level == 2)
                expected << QStringLiteral("Client disconnected.|Scheduler Service|");
            QCOMPARE(got, expected);
        }
    }
}

void TstServiceProtocol::smtpPassword()
{
    QTcpSocket s;
    connectTo(s);
    auto in = TGConfigurationContainer::Create();
    TGConfigurationContainer* node = in->setContext(QStringLiteral("_ccf"), true);
    node->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail"), true);
    node->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("tajné"), true);
    in->setContext(QString(), false);
    QVERIFY(callFunction(s, "loadSMTPSettingsFromCCF", *in));
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().password, QStringLiteral("tajné"));
    auto empty = TGConfigurationContainer::Create();
    auto reply = callFunction(s, "saveSMTPSettingsToCCF", *empty);
    QVERIFY(reply);
    TGConfigurationContainer* settings = reply->setContext(QStringLiteral("_ccf"), false);
    QCOMPARE(settings->currentGetString(QStringLiteral("SMTP_Password")), SMTPPasswordPlaceholder);
    // Searches the whole encoded reply, so the password would be found under any other item too.
    QVERIFY(!reply->saveToBytes().contains(QStringLiteral("tajné").toUtf8()));
    // The placeholder sent back keeps the password; another value replaces it.
    settings->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail2"), true);
    reply->setContext(QString(), false);
    QVERIFY(callFunction(s, "loadSMTPSettingsFromCCF", *reply));
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().server, QStringLiteral("mail2"));
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().password, QStringLiteral("tajné"));
    // node still points into the first request, which is sent again with "mail" as server. An
    // empty password counts as a new value and clears the stored one; it is not taken as
    // "unchanged".
    node->currentSetString(QStringLiteral("SMTP_Password"), QString(), true);
    QVERIFY(callFunction(s, "loadSMTPSettingsFromCCF", *in));
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().password, QString());
}

// Gives the test a main with an application object but no GUI. The .moc include after it is needed
// because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstServiceProtocol)
#include "tst_service_protocol.moc"
