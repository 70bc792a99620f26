// The on-line agent's framing, its dispatch of requests by code and
// sub-code, the terminal settings it serves, and the simulated terminal.
// Expected packets are written out byte by byte from the terminal's tables.

#include "OnLineTerminalSimulator.h"

#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ThreadedLogWriter.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestHandler.h"
#include "terminal-agents/online/TerminalSettingsList.h"
#include "terminal-agents/online/ZeltOnlineUtils.h"

#include <QBuffer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace refektatest;
using Sim = OnLineTerminalSimulator;

namespace {

// Hex text to bytes, blanks ignored; padded with zeros to 62 bytes when asked.
QByteArray hex(const char* text, bool pad = true)
{
    QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    if (pad && b.size() < 62)
        b.append(QByteArray(62 - b.size(), '\0'));
    return b;
}

// Keeps the records in memory as "description|comment" for exact comparison. Execute() is empty,
// so nothing is written anywhere and records grows only in the calls of addLogRecord.
class RecordingLogWriter : public TAbstractThreadedLogWriter {
public:
    explicit RecordingLogWriter(int level) : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), level) {}
    using TAbstractThreadedLogWriter::addLogRecord;
    // Declaring this overload hides the base's others; the using line above brings them back for
    // callers. The second argument is dropped and so never takes part in a comparison.
    void addLogRecord(const QString& description, const QString&, const QString& comment) override
    {
        records.append(description + QLatin1Char('|') + comment);
    }
    QStringList records;

protected:
    void Execute() override {}
};

// Reports every reconnect test as successful and counts them, which lets a test tell whether a
// request was treated as a failure.
class RecordingTester : public TOnLineConnectionTesterLink {
public:
    bool reconnectTest(TADOConnection*) override
    {
        ++reopens;
        return true;
    }
    void setConnectionFailure(const QString&) override {}
    int reopens = 0;
};

// Goes through a container because that is what the constructor reads. The defaults describe a
// terminal that passes the dispensing checks; tests change one argument to make it fail them.
std::unique_ptr<TTerminalSettings> settingsOf(const QString& id, const QString& host, const QString& type = "VT",
                                              const QString& driver = "Zelt_R", bool acs = false)
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    cc->setString(QStringLiteral("ID"), id, true);
    cc->setString(QStringLiteral("Name"), QStringLiteral("Výdej ") + id, true);
    cc->setString(QStringLiteral("Host"), host, true);
    cc->setString(QStringLiteral("Type"), type, true);
    cc->setString(QStringLiteral("Driver"), driver, true);
    // Kind 1 is read back as ktDispenseTerminal, which settingsContainer() checks.
    cc->setInteger(QStringLiteral("Kind"), 1, true);
    cc->setBoolean(QStringLiteral("UseACSLineIDFormat"), acs, true);
    return std::make_unique<TTerminalSettings>(*cc);
}

// Five different bytes, so a byte lost or moved shows in the decoded key.
const QByteArray Card = QByteArray::fromHex("123456789A");
const Sim::Moment Noon { 2024, 3, 5, 12, 30, 0 };

// Terminal T5 at 127.0.0.5, handled with writers of the given level.
struct Dispatch {
    // Both writers get the same level; levels() builds its own handler where they must differ. The
    // list is filled after the handler has been given its address, so the handler sees the
    // terminals only through that pointer.
    explicit Dispatch(int level = 2) : db(level), file(level), handler(&tester, &db, &file, &list)
    {
        list.add(settingsOf(QStringLiteral("T5"), QStringLiteral("127.0.0.5")));
        // T6 is listed but has another type, for the requests only a dispensing terminal may send.
        list.add(settingsOf(QStringLiteral("T6"), QStringLiteral("127.0.0.6"), QStringLiteral("OT")));
    }
    // The answer, or an empty array when there is none.
    QByteArray answer(const QByteArray& packet, const QString& from = QStringLiteral("127.0.0.5"))
    {
        TOnLineRequest request(from, 40000, packet);
        // The connection is null, so only requests that need no database can be answered here. A
        // refused request gives an empty array whatever its response packet holds.
        return handler.handleRequest(nullptr, request) ? request.responsePacket : QByteArray();
    }
    // Order matters: the handler keeps pointers to the members above it, so it must be declared
    // last, to be built after them and destroyed before them.
    TTerminalSettingsList list;
    RecordingLogWriter db, file;
    RecordingTester tester;
    TOnLineRequestHandler handler;
};

// A UDP peer on 127.0.0.1 that answers through the handler, dropping the
// first `drop` datagrams.
class Responder {
public:
    // The port is left at zero in the address, so the system picks a free one and getsockname
    // reads it back. The thread starts last, when socket and port are already set.
    explicit Responder(int drop) : m_drop(drop)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed; otherwise it could poll a descriptor
    // already closed or given to someone else. The wait is short, as serve() looks at the flag at
    // least every 20 ms when idle.
    ~Responder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    std::uint16_t port = 0;
    // Counts every datagram that arrives, the dropped and the invalid ones included.
    std::atomic<int> received { 0 };

private:
    void serve()
    {
        // Handler, writers and list live on this thread alone and need no locking.
        Dispatch d;
        while (!m_stop) {
            pollfd p { m_socket, POLLIN, 0 };
            // The time limit lets the loop notice m_stop when nothing arrives; an interrupted or
            // failed poll just tries again.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            sockaddr_in from {};
            socklen_t len = sizeof from;
            const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // The counter moves only for real datagrams, as the left side is tested first. With
            // m_drop 1 the first compares 0 < 1 and is dropped, the second compares 1 < 1 and is
            // handled.
            if (got <= 0 || received++ < m_drop)
                continue;
            const QByteArray packet(buffer, qsizetype(got));
            // An invalid packet gets no answer at all, which simulatorOverSocket() relies on for
            // its last two requests.
            if (!isPacketValid(packet))
                continue;
            char ip[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            TOnLineRequest request(QString::fromLatin1(ip), ntohs(from.sin_port), packet);
            // The answer always goes out at the full packet size of 62 bytes, to the address and
            // port the request came from.
            if (d.handler.handleRequest(nullptr, request))
                ::sendto(m_socket, request.responsePacket.constData(), 62, 0, reinterpret_cast<sockaddr*>(&from),
                         len);
        }
    }
    int m_socket = -1;
    int m_drop;
    // Set by the destructor's thread and read by serve(), hence atomic.
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace

// The class has no fields: each test builds its own handler, writers and settings, so the tests do
// not depend on their order.
class OnLinePacketTest : public QObject {
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void checksumCarry();
    void connectionTestEcho();
    void keyID();
    void plainAcknowledgement_data();
    void plainAcknowledgement();
    void unansweredEvents_data();
    void unansweredEvents();
    void unknownRequests_data();
    void unknownRequests();
    void levels_data();
    void levels();
    void dispensingTerminalChecks_data();
    void dispensingTerminalChecks();
    void settingsFromRows();
    void settingsContainer();
    void simulatorOverSocket();
};

void OnLinePacketTest::framing_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("id");

    // Byte 0 holds n = 2 and counts A3 55; the ID follows, low byte first, then the checksum. 02 +
    // A3 + 55 + 07 = 0x101, and the carry added back gives 02.
    QTest::newRow("connection test n=2") << hex("02 A3 55 07 00 00 00 02") << true << 7u;
    // The ID is read without regard to the checksum, so 7 is still expected from a packet that is
    // not valid.
    QTest::newRow("wrong checksum") << hex("02 A3 55 07 00 00 00 03") << false << 7u;
    // n = 56: the data run to byte 56, the ID fills 57 .. 60, the checksum 61
    QByteArray full = hex("38 A3");
    full[57] = char(0x01);
    full[61] = char(0xDC); // 0x38 + 0xA3 + 0x01
    QTest::newRow("n=56") << full << true << 1u;
    // With n = 57 the ID would fill 58 .. 61 and the checksum would fall on byte 62, past the end.
    // No ID can be read, and 0 is given instead.
    QByteArray tooLong = hex("39 A3");
    QTest::newRow("n=57") << tooLong << false << 0u;
    // The same good bytes as in the first row, so the size alone makes this packet invalid; the ID
    // is still found.
    QTest::newRow("53 bytes") << hex("02 A3 55 07 00 00 00 02", false).leftJustified(53, '\0') << false << 7u;
}

void OnLinePacketTest::framing()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, valid);
    QFETCH(quint32, id);
    // Agent and simulator each have their own framing code. Both are held to the same written-out
    // values, so an error in one is not hidden by the other.
    QCOMPARE(isPacketValid(packet), valid);
    QCOMPARE(Sim::isValid(packet), valid);
    QCOMPARE(getPacketID(packet), id);
    QCOMPARE(Sim::idOf(packet), id);
}

void OnLinePacketTest::checksumCarry()
{
    // 0x01 + 0xFF = 0x100 becomes 0x01, plus 0x01: a packet of n = 1 with ID 1
    QCOMPARE(int(packetChecksum(hex("01 FF 01"))), 0x02);
    QCOMPARE(int(Sim::checksum(hex("01 FF 01"), 3)), 0x02);
    // With n = 1 the ID goes to bytes 2 .. 5 and the checksum to byte 6; the caller sets only the
    // length and the data.
    QByteArray p = hex("01 FF");
    setPacketIDAndChecksum(p, 1);
    QCOMPARE(p, hex("01 FF 01 00 00 00 02"));
    QCOMPARE(Sim::frame(QByteArray::fromHex("FF"), 1), hex("01 FF 01 00 00 00 02"));
    // Clearing sets the bytes to zero but keeps the size at 62.
    clearPacket(p);
    QCOMPARE(p, QByteArray(62, '\0'));
}

void OnLinePacketTest::connectionTestEcho()
{
    const QByteArray request = hex("02 A3 55 07 00 00 00 02");
    QCOMPARE(Sim::connectionTest(QByteArray::fromHex("55"), 7), request);
    Dispatch d;
    // from any address, listed or not
    QCOMPARE(d.answer(request, QStringLiteral("127.0.0.99")), hex("03 A3 55 02 07 00 00 00 05"));
    QCOMPARE(d.tester.reopens, 0);
    // The echo is one byte longer than the request: a full request (56 bytes)
    // has no room left for the echo's ID and checksum and goes unanswered.
    const QByteArray longest = d.answer(Sim::connectionTest(QByteArray(54, 'x'), 7), QStringLiteral("127.0.0.99"));
    // 54 bytes of data and the A3 make n = 55 in the request, so the echo has n = 56, the largest
    // that fits. One more byte would need 57.
    QCOMPARE(longest.size(), 62);
    QCOMPARE(int(std::uint8_t(longest[0])), 56);
    QVERIFY(d.answer(Sim::connectionTest(QByteArray(55, 'x'), 7), QStringLiteral("127.0.0.99")).isEmpty());
}

void OnLinePacketTest::keyID()
{
    QByteArray packet = Sim::event(3, Card, Noon, 1);
    // Without the ACS format the key is the card's five bytes as ten hex digits.
    QCOMPARE(TOnLineRequestHandler::getKeyID(*settingsOf("T", "h"), packet), QStringLiteral("123456789A"));
    // With the ACS format the first byte, 12, is left out and the rest is filled with zeros to
    // sixteen digits.
    QCOMPARE(TOnLineRequestHandler::getKeyID(*settingsOf("T", "h", "VT", "Zelt_R", true), packet),
             QStringLiteral("3456789A00000000"));

    TOnLinePendingRecord r;
    // Type, item and count are 1, 2 and 3, so fields read from each other's place would show. The
    // terminal ID comes from the settings, not from the packet.
    TOnLineRequestHandler::decodeEventRecord(*settingsOf("T9", "h"),
                                             Sim::dispense(2, Card, { 2024, 3, 5, 12, 30, 15 }, 1, 2, 3, 9), r);
    QCOMPARE(r.inTerminalID, QStringLiteral("T9"));
    QCOMPARE(r.keyID, QStringLiteral("123456789A"));
    QCOMPARE(r.menuType, 1);
    QCOMPARE(r.menuItem, 2);
    QCOMPARE(r.menuCount, 3);
    QCOMPARE(QDateTimeFromDateTime(r.timeStamp), QDateTime(QDate(2024, 3, 5), QTime(12, 30, 15)));
    // The day is the time stamp with its time cut off.
    QCOMPARE(QDateTimeFromDateTime(r.day), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QVERIFY(r.successful);
    QCOMPARE(r.overrideSameMealType, 0);
}

void OnLinePacketTest::plainAcknowledgement_data()
{
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QByteArray>("expected");
    // ID 0x01020304; checksum 08 + 06 + E0 + sub-code + 04 + 03 + 02 + 01
    QTest::newRow("3 link up") << 3 << hex("08 06 E0 03 00 00 00 00 00 04 03 02 01 FB");
    QTest::newRow("4 link down") << 4 << hex("08 06 E0 04 00 00 00 00 00 04 03 02 01 FC");
    QTest::newRow("5 power fail") << 5 << hex("08 06 E0 05 00 00 00 00 00 04 03 02 01 FD");
    QTest::newRow("6 watch dog") << 6 << hex("08 06 E0 06 00 00 00 00 00 04 03 02 01 FE");
    QTest::newRow("7 crystal") << 7 << hex("08 06 E0 07 00 00 00 00 00 04 03 02 01 FF");
    // The first sum to overflow: F6 + 0A = 0x100, and the carry makes it 01, not 00.
    QTest::newRow("8 external") << 8 << hex("08 06 E0 08 00 00 00 00 00 04 03 02 01 01");
    // A sub-code with no meaning to the agent is acknowledged like the known ones. EE + 63 = 0x151
    // becomes 52, and 0A more gives 5C.
    QTest::newRow("0x63 unknown") << 0x63 << hex("08 06 E0 63 00 00 00 00 00 04 03 02 01 5C");
}

void OnLinePacketTest::plainAcknowledgement()
{
    QFETCH(int, subCode);
    QFETCH(QByteArray, expected);
    Dispatch d;
    const QByteArray request = Sim::event(std::uint8_t(subCode), Card, Noon, 0x01020304);
    const QByteArray answer = d.answer(request);
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(answer.toHex(' '), expected.toHex(' '));
    QVERIFY(Sim::isValid(answer));
}

void OnLinePacketTest::unansweredEvents_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("comment");

    // Day 30 is a possible day number, so only a check against the month refuses it. The terminal
    // is listed, which leaves the date as the sole cause.
    QTest::newRow("30 February") << Sim::event(3, Card, { 2024, 2, 30, 12, 0, 0 }, 5) << QStringLiteral("127.0.0.5")
                                 << QStringLiteral("Chyba při dekódování přijatého datového záznamu!\r"
                                                   "Chybný argument pro převod datumu");
    QTest::newRow("unlisted address") << Sim::event(3, Card, Noon, 5) << QStringLiteral("127.0.0.7")
                                      << QStringLiteral("Nenalezen záznam terminálu s IP adresou: 127.0.0.7 !");
    QTest::newRow("reset, hour 25") << Sim::event(5, Card, { 2024, 3, 5, 25, 0, 0 }, 5)
                                    << QStringLiteral("127.0.0.5")
                                    << QStringLiteral("Chyba při dekódování přijatého datového záznamu!\r"
                                                      "Chybný argument pro převod času");
    QTest::newRow("card query, wrong type") << Sim::cardQuery(Card, Noon, 1, 1, 5) << QStringLiteral("127.0.0.6")
                                            << QStringLiteral("Terminál s kódem T6 a IP adresou: 127.0.0.6 nemá v "
                                                              "parametrech nastaven správný typ terminálu!");
    QTest::newRow("dispense, unlisted") << Sim::dispense(2, Card, Noon, 1, 1, 1, 5) << QStringLiteral("127.0.0.8")
                                        << QStringLiteral("Nenalezen záznam terminálu s IP adresou: 127.0.0.8 !");
}

void OnLinePacketTest::unansweredEvents()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, from);
    QFETCH(QString, comment);
    // Level 1 is enough for failures; the records of ordinary events need level 2.
    Dispatch d(1);
    QCOMPARE(d.answer(packet, from), QByteArray());
    const QString record = QStringLiteral("Chyba při zpracováni dat přijatého paketu z %1:40000 !|").arg(from) + comment;
    QCOMPARE(d.db.records, QStringList { record });
    QCOMPARE(d.file.records, QStringList { record });
    // Each failed request asks for one reconnect test, even when the cause is a bad date or
    // address and not the database.
    QCOMPARE(d.tester.reopens, 1);
}

void OnLinePacketTest::unknownRequests_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("record");
    QTest::newRow("0xE0 from an ordering terminal")
        << Sim::terminalRequest(1, Sim::eventRecord(Card, Noon, 1, 1, 1), 5, 3)
        << QStringLiteral("Přijat neznámý požadavek 0xE0 z 127.0.0.5:40000 !|");
    QTest::newRow("code 0x4B") << Sim::frame(QByteArray::fromHex("4B0401"), 5)
                               << QStringLiteral("Přijat neznámý požadavek 0x4B z 127.0.0.5:40000 !|");
}

void OnLinePacketTest::unknownRequests()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, record);
    // An unknown request is no failure: it is recorded at level 2 only, goes unanswered and asks
    // for no reconnect test.
    for (int level : { 0, 1, 2 }) {
        Dispatch d(level);
        QCOMPARE(d.answer(packet), QByteArray());
        const QStringList expected = level == 2 ? QStringList { record } : QStringList();
        QCOMPARE(d.db.records, expected);
        QCOMPARE(d.file.records, expected);
        QCOMPARE(d.tester.reopens, 0);
    }
}

void OnLinePacketTest::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("record"); // empty: none at that level

    // Day and month are written without leading zeros, the time with two digits in each part.
    const QString link = QStringLiteral("Obnoveno spojení s terminálem 127.0.0.5:40000.|Datum a čas na terminálu: "
                                        "5.3.2024 12:30:00");
    const QString reset = QStringLiteral("Reset (Watch dog) terminálu: 127.0.0.5:40000|Datum a čas na terminálu: "
                                         "5.3.2024 12:30:00");
    const QString failure = QStringLiteral("Chyba při zpracováni dat přijatého paketu z 127.0.0.5:40000 !|Chyba při "
                                           "dekódování přijatého datového záznamu!\rChybný argument pro převod datumu");
    const QByteArray linkPacket = Sim::event(3, Card, Noon, 1);
    const QByteArray resetPacket = Sim::event(6, Card, Noon, 1);
    // Month 13 makes the decoding fail before the event is recorded, so the failure record
    // replaces the usual one.
    const QByteArray failing = Sim::event(4, Card, { 2024, 13, 1, 0, 0, 0 }, 1);
    for (int level : { 0, 1, 2 }) {
        const QByteArray tag = QByteArray::number(level);
        QTest::newRow(("link, level " + tag).constData()) << level << linkPacket << (level > 1 ? link : QString());
        QTest::newRow(("reset, level " + tag).constData()) << level << resetPacket << (level > 1 ? reset : QString());
        QTest::newRow(("failure, level " + tag).constData()) << level << failing << (level > 0 ? failure : QString());
    }
}

void OnLinePacketTest::levels()
{
    QFETCH(int, level);
    QFETCH(QByteArray, packet);
    QFETCH(QString, record);
    // An empty record stands for an empty list, not for a list with one empty text.
    const QStringList expected = record.isEmpty() ? QStringList() : QStringList { record };
    // each writer by its own level: the other one stays at 0
    {
        TTerminalSettingsList list;
        list.add(settingsOf(QStringLiteral("T5"), QStringLiteral("127.0.0.5")));
        // If the handler used one writer's level for both, the writer at 0 would receive a record
        // or the other would lose its own.
        RecordingLogWriter db(level), file(0);
        RecordingTester tester;
        TOnLineRequestHandler handler(&tester, &db, &file, &list);
        TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000, packet);
        handler.handleRequest(nullptr, request);
        QCOMPARE(db.records, expected);
        QCOMPARE(file.records, QStringList());
    }
    {
        TTerminalSettingsList list;
        list.add(settingsOf(QStringLiteral("T5"), QStringLiteral("127.0.0.5")));
        RecordingLogWriter db(0), file(level);
        // No tester this time. The failing packet passes through here as well, so the handler must
        // cope with a null one.
        TOnLineRequestHandler handler(nullptr, &db, &file, &list);
        TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000, packet);
        handler.handleRequest(nullptr, request);
        QCOMPARE(db.records, QStringList());
        QCOMPARE(file.records, expected);
    }
}

void OnLinePacketTest::dispensingTerminalChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("VT, Zelt_R") << "VT" << "Zelt_R" << true;
    // Type and driver are compared without regard to case.
    QTest::newRow("vt, ZELT_R") << "vt" << "ZELT_R" << true;
    QTest::newRow("OT") << "OT" << "Zelt_R" << false;
    QTest::newRow("no type") << "" << "Zelt_R" << false;
    // The right type with another driver is refused: both conditions must hold.
    QTest::newRow("Skalda_R") << "VT" << "Skalda_R" << false;
}

void OnLinePacketTest::dispensingTerminalChecks()
{
    QFETCH(QString, type);
    QFETCH(QString, driver);
    QFETCH(bool, accepted);
    TTerminalSettingsList list;
    list.add(settingsOf(QStringLiteral("T5"), QStringLiteral("127.0.0.5"), type, driver));
    RecordingLogWriter db(1), file(0);
    TOnLineRequestHandler handler(nullptr, &db, &file, &list);
    TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000, Sim::cardQuery(Card, Noon, 1, 1, 3));
    QVERIFY(!handler.handleRequest(nullptr, request)); // no database: the holder look-up fails either way
    // Exactly one record in every row. As the return value is the same for all, only the text of
    // that record tells a refused terminal from one that passed and failed later.
    QCOMPARE(db.records.size(), 1);
    QCOMPARE(db.records.first().contains(QStringLiteral("nemá v parametrech nastaven správný typ")), !accepted);
}

void OnLinePacketTest::settingsFromRows()
{
    TCanteenFixture f(Engine::SQLite);
    if (!f.createOrSkip(__FILE__, __LINE__))
        return;
    const auto terminal = [&f](const QString& code, int kind, const QString& driver, const QString& params,
                               const QVariant& log = {}, int writeLog = 0) {
        f.insert(QStringLiteral("Terminal"),
                 { { "Kod", code }, { "Popis", QStringLiteral("Terminál ") + code }, { "Driver", driver },
                   { "KodUrceni", kind }, { "Parametry", params }, { "PouzitKodKarty2", 0 },
                   { "ZapisovatDoLOGSouboru", writeLog }, { "LOGSoubor", log }, { "GenerovatNastaveniBezCasu", 0 },
                   { "KodRozdeleni", QStringLiteral("J1") }, { "KodTypuRozdeleni", 8 } });
    };
    // Inserted before V1 so that the order by code is visible in the list. The port is no number,
    // and the value "ano" has blanks on both sides.
    terminal("V2", 4, "Zelt_R", "Type Code=VT\r\nIP address=10.0.0.9\r\nUDP port=x\r\nACS-Line id format= ano ");
    // Shares its address with V2 and repeats the address key. Writing to the log is switched on,
    // but the file name is blank.
    terminal("V1", 4, "Zelt_R", "IP address=10.0.0.9\r\nIP address=10.0.0.1\r\nType Code=VT", QStringLiteral("  "), 1);
    // Lines end with a bare line feed here, the port has blanks around it and there is no type
    // code.
    terminal("V3", 4, "Zelt_R", "IP address=10.0.0.3\nUDP port= 4001 \nACS-Line id format=no", "log.txt", 1);
    // O1 has another kind and S1 another driver; both have the address of V1 and V2 but must stay
    // out of the list.
    terminal("O1", 3, "Zelt_R", "IP address=10.0.0.9");
    terminal("S1", 4, "Skalda_R", "IP address=10.0.0.9");

    TTerminalSettingsList list(f.connection());
    QStringList codes;
    for (int i = 0; i < list.Count(); ++i)
        codes << list.Items(i)->FTerminalID;
    // the seed's T1 and T2, which have no parameters, and the three above, by code
    QCOMPARE(codes, (QStringList { "T1", "T2", "V1", "V2", "V3" }));
    // V1 and V2 have the same address; the look-up gives the first in code order.
    QCOMPARE(list.findByIP(QStringLiteral("10.0.0.9"))->FTerminalID, QStringLiteral("V1"));
    QCOMPARE(list.findByIP(QStringLiteral("10.0.0.1")), nullptr); // a repeated key takes its first line
    QCOMPARE(list.findByIP(QString()), nullptr); // T1 and T2 have no address
    QCOMPARE(list.findByID(QStringLiteral("O1")), nullptr);
    // Codes are matched with regard to case, unlike type and driver.
    QCOMPARE(list.findByID(QStringLiteral("v1")), nullptr);

    // The comparison of the codes above ends the test if one is absent, so these pointers are not
    // null.
    const TTerminalSettings& v1 = *list.findByID(QStringLiteral("V1"));
    // 12346 is the default, used when the port is absent and, as V2 shows, when it is no number.
    QCOMPARE(v1.FPort, 12346); // missing
    QVERIFY(!v1.FUseACSLineIDFormat);
    QVERIFY(!v1.FWriteToLOG); // blank file
    QCOMPARE(v1.FTypeCode, QStringLiteral("VT"));
    QCOMPARE(v1.FKindOfTerminal, ktDispenseTerminal);
    QCOMPARE(v1.FCanteenCode, QStringLiteral("J1"));
    QCOMPARE(v1.FDriverName, QStringLiteral("Zelt_R"));
    const TTerminalSettings& v2 = *list.findByID(QStringLiteral("V2"));
    QCOMPARE(v2.FPort, 12346); // "x"
    QVERIFY(v2.FUseACSLineIDFormat);
    QCOMPARE(v2.FHost, QStringLiteral("10.0.0.9"));
    const TTerminalSettings& v3 = *list.findByID(QStringLiteral("V3"));
    QCOMPARE(v3.FPort, 4001);
    QVERIFY(!v3.FUseACSLineIDFormat);
    QVERIFY(v3.FWriteToLOG);
    QCOMPARE(v3.FLOGFile, QStringLiteral("log.txt"));
    // An absent type code leaves the text empty and does not keep the terminal out of the list.
    QCOMPARE(v3.FTypeCode, QString());
}

void OnLinePacketTest::settingsContainer()
{
    // only ID, Name and the texts that are not empty
    TTerminalSettings plain(*settingsOf(QStringLiteral("K1"), QString(), QString(), QStringLiteral("Zelt_R")));
    // Neither the kind nor a zero port may appear among the saved keys.
    plain.FKindOfTerminal = ktOrderTerminal;
    plain.FPort = 0;
    plain.FTerminalText = QStringLiteral("Oběd");
    TGContainerPtr cc = TGConfigurationContainer::Create();
    // A key already in the container must be gone afterwards: saving replaces the content and does
    // not add to it.
    cc->setString(QStringLiteral("Stale"), QStringLiteral("x"), true);
    plain.saveToCCF(*cc);
    QStringList keys;
    for (int i = 0; i < cc->count(); ++i)
        keys << cc->names(i);
    // Sorted, so the test does not depend on the order in which the keys are saved.
    keys.sort(Qt::CaseInsensitive);
    QCOMPARE(keys, (QStringList { "Driver", "ID", "Name", "TermText" }));

    // every field through the stream and the buffer
    TTerminalSettings full(*settingsOf(QStringLiteral("K2"), QStringLiteral("10.1.1.1"), QStringLiteral("VT"),
                                       QStringLiteral("Zelt_R"), true));
    // From here on each field gets a value other than empty, zero or false, so a field that is not
    // saved shows up in the comparison.
    full.FTerminalText = QStringLiteral("Výdej jídel");
    full.FComputerName = QStringLiteral("pc1");
    full.FLineCode = QStringLiteral("L1");
    full.FPort = 4000;
    full.FParameters = QStringLiteral("IP address=10.1.1.1\r\nType Code=VT");
    full.FUseKeyID2 = full.FUseOnlyPrimaryIDMediums = full.FGenerateWithoutDateTime = true;
    full.FNotGenerateTemplates = full.FWriteToLOG = true;
    full.FLOGFile = QStringLiteral("/var/log/k2.log");
    full.FCanteenCode = QStringLiteral("J2");
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        full.saveToStream(&out);
    }
    // A failing macro leaves only this lambda: the test is marked as failed, and the next way of
    // reading is still tried.
    const auto same = [&full](const TTerminalSettings& s) {
        QCOMPARE(s.FTerminalID, full.FTerminalID);
        QCOMPARE(s.FTerminalName, full.FTerminalName);
        QCOMPARE(s.FTerminalText, full.FTerminalText);
        QCOMPARE(s.FComputerName, full.FComputerName);
        QCOMPARE(s.FLineCode, full.FLineCode);
        QCOMPARE(s.FDriverName, full.FDriverName);
        QCOMPARE(s.FTypeCode, full.FTypeCode);
        QCOMPARE(s.FHost, full.FHost);
        QCOMPARE(s.FPort, 4000);
        QCOMPARE(s.FParameters, full.FParameters);
        QCOMPARE(s.FKindOfTerminal, ktDispenseTerminal);
        QVERIFY(s.FUseACSLineIDFormat && s.FUseKeyID2 && s.FUseOnlyPrimaryIDMediums && s.FGenerateWithoutDateTime &&
                s.FNotGenerateTemplates && s.FWriteToLOG);
        QCOMPARE(s.FLOGFile, full.FLOGFile);
        QCOMPARE(s.FCanteenCode, full.FCanteenCode);
    };
    {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        same(TTerminalSettings(&in));
    }
    // The same bytes through the other constructor, which takes a pointer and a size instead of a
    // device.
    same(TTerminalSettings(bytes.constData(), int(bytes.size())));

    // ID and Name are required
    TGContainerPtr noName = TGConfigurationContainer::Create();
    noName->setString(QStringLiteral("ID"), QStringLiteral("K3"), true);
    const QString failure = failureOf([&] { TTerminalSettings s(*noName); });
    QVERIFY2(failure.startsWith(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r")),
             qPrintable(failure));
    // The opening checked above has 56 characters, so the message must go on with the cause after
    // it.
    QVERIFY(failure.size() > 60);
    // Bytes that are no container at all fail with the same opening message as a container without
    // a name.
    QVERIFY(failureOf([] { TTerminalSettings s("junk", 4); })
                .startsWith(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r")));
}

void OnLinePacketTest::simulatorOverSocket()
{
    // a lost first datagram is sent again, and the answer with the packet's ID is taken
    Responder responder(1);
    Sim terminal(5);
    QVERIFY(terminal.open());
    QCOMPARE(terminal.address(), QStringLiteral("127.0.0.5"));
    // The simulator takes a loopback address as its agent and refuses 10.0.0.1.
    QVERIFY(!terminal.setAgent(QStringLiteral("10.0.0.1"), responder.port));
    QVERIFY(terminal.setAgent(QStringLiteral("127.0.0.1"), responder.port));
    terminal.setRetry(100, 3);
    const std::optional<QByteArray> echo = terminal.exchange(Sim::connectionTest(QByteArray::fromHex("55"), 7));
    QVERIFY(echo);
    QCOMPARE(*echo, hex("03 A3 55 02 07 00 00 00 05"));
    // The responder dropped the first datagram, so one repeat was needed. The counter runs on over
    // all exchanges: it is still 1 after the next one.
    QCOMPARE(terminal.repeats(), 1);
    const std::optional<QByteArray> ack = terminal.exchange(Sim::event(3, Card, Noon, 0x01020304));
    QVERIFY(ack);
    QCOMPARE(*ack, hex("08 06 E0 03 00 00 00 00 00 04 03 02 01 FB"));
    QCOMPARE(terminal.repeats(), 1);
    QCOMPARE(terminal.answers().size(), 2);

    // nothing answers a raw datagram of 57 or a damaged checksum; attempts are bounded
    terminal.setRetry(30, 2);
    QVERIFY(!terminal.exchange(Sim::withDataLength(Sim::connectionTest("A", 8), 57)));
    QVERIFY(!terminal.exchange(Sim::corruptChecksum(Sim::connectionTest("A", 9))));
    QCOMPARE(terminal.repeats(), 3);
    // Only the two real answers from above are kept; unanswered requests add nothing.
    QCOMPARE(terminal.answers().size(), 2);
}

// Runs without a graphical session, as no test here needs one.
QTEST_GUILESS_MAIN(OnLinePacketTest)
#include "tst_online_packet.moc"
