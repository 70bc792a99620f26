/*
 * Checks the packet layer itself: how a packet is composed, summed and decoded, and how a command
 * behaves when the answer is late, foreign, damaged, refused or missing. The static functions are
 * tested on plain bytes, the rest through a simulator that is told how to misbehave, by a script
 * for the next requests or by a standing reply for all of them. The tests then compare the error
 * text and the number of requests, which together show whether a failure was retried or ended the
 * command at once.
 */
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/ZeltPacket.h"

#include "ZeltSimulator.h"
#include "ZeltTestSupport.h"

#include <QtTest>

#include <memory>

using Sim = ZeltSimulator;

namespace {
// Fills a packet up with zeros to its fixed size, so the expected values need to spell out just
// the part up to the checksum.
QByteArray padded(const char* text, int size)
{
    QByteArray bytes = hex(text);
    bytes.resize(size, '\0');
    return bytes;
}

// The start of every message for a refusal; the text for the refusal code follows it.
const QString kRefusal = QStringLiteral("Přijato chybové hlášení terminálu!\rText hlášení: ");
} // namespace

// Shares the link set-up with the data tests but leaves the simulator in its plain mode, since the
// commands here are judged by their packets and not by their effect.
class ZeltPacketTest : public QObject {
    Q_OBJECT

private:
    ZeltLink link;
    std::unique_ptr<Sim>& sim = link.sim;
    TTerminalParameters& params = link.params;
    std::unique_ptr<TZeltAPI>& api = link.api;

    // The firmware query uses up identifier 1 and is then cleared from the log, so the first
    // command a test sends appears as request 0 with identifier 2.
    void connectTo(std::uint8_t kind, std::uint8_t firmware, int attempts = 5, int timeout = 400)
    {
        link.connectTo(kind, firmware, attempts, timeout);
    }

    // Sends a bare one-byte command that expects nothing but an acknowledgement, for tests where
    // the content does not matter.
    void ack() { api->sendCommand(hex("A1")); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(link.start());
    }

    void cleanup() { link.stop(); }

    // The sum is kept to one byte by adding the carry back in: FF + 02 = 0x101 gives 01 + 1 = 02,
    // and FF + FF = 0x1FE gives FF. A sum that just dropped the carry would give 01 and FE.
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sum");
        QTest::newRow("FF 02") << hex("FF02") << 0x02;
        QTest::newRow("80 80") << hex("8080") << 0x01;
        QTest::newRow("FF FF") << hex("FFFF") << 0xFF;
        QTest::newRow("empty") << QByteArray() << 0x00;
        QTest::newRow("ack id 1") << hex("010601000000") << 0x08;
        QTest::newRow("firmware id 1") << hex("01B801000000") << 0xBA;
    }

    void checksum()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sum);
        QCOMPARE(int(ZeltPacket::checksum(bytes, int(bytes.size()))), sum);
    }

    // The long form is the length byte, the body, a 4-byte identifier with the low byte first, the
    // checksum and zeros up to 62 bytes. The length counts the body alone, while the sum covers
    // the length and the identifier too: 01 + B8 + 01 = BA. The 53-byte form has no identifier, so
    // its sum is B9.
    void goldenPackets_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ack") << hex("06") << 62 << padded("01060100000008", 62);
        QTest::newRow("firmware") << hex("B8") << 62 << padded("01B801000000BA", 62);
        QTest::newRow("connection test") << hex("A37FFF001055AA") << 62 << padded("07A37FFF001055AA010000003B", 62);
        QTest::newRow("old firmware") << hex("B8") << 53 << padded("01B8B9", 53);
    }

    void goldenPackets()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        QByteArray packet;
        QVERIFY(ZeltPacket::compose(packet, size, body));
        ZeltPacket::finish(packet, 1);
        QCOMPARE(packet.toHex(' '), expected.toHex(' '));
    }

    // Each bad packet is a good one with a single thing changed, so the verdict can be blamed on
    // that change.
    void decodeRefusesBadPackets()
    {
        QByteArray good = padded("01060100000008", 62);
        QCOMPARE(ZeltPacket::decode(good, 62).verdict, ZeltPacket::Verdict::Ok);
        QCOMPARE(ZeltPacket::decode(good, 62).identifier, 1u);
        QCOMPARE(ZeltPacket::decode(good.left(53), 62).verdict, ZeltPacket::Verdict::WrongSize);
        QByteArray longN = good;
        longN[0] = char(200);
        QCOMPARE(ZeltPacket::decode(longN, 62).verdict, ZeltPacket::Verdict::BadLength);
        // 57 is the first length that cannot fit: 1 length byte + 56 body bytes + 4 for the
        // identifier + 1 for the checksum are already 62. Without this check the identifier and
        // sum would be read past the end.
        longN[0] = char(57);
        QCOMPARE(ZeltPacket::decode(longN, 62).verdict, ZeltPacket::Verdict::BadLength);
        QByteArray badSum = good;
        // Byte 6 holds the checksum of this packet: the length, one body byte and four identifier
        // bytes come before it.
        badSum[6] = char(0x09);
        QCOMPARE(ZeltPacket::decode(badSum, 62).verdict, ZeltPacket::Verdict::BadChecksum);
        QByteArray packet;
        QVERIFY(!ZeltPacket::compose(packet, 62, QByteArray(57, 'x')));
        QVERIFY(ZeltPacket::compose(packet, 62, QByteArray(56, 'x')));
        // The short form has room for 53 - 2 = 51 body bytes, so 52 must be refused.
        QVERIFY(!ZeltPacket::compose(packet, 53, QByteArray(52, 'x')));
    }

    void reverseBits()
    {
        QCOMPARE(int(TZeltAPI::reverseBits(0x01)), 0x80);
        QCOMPARE(int(TZeltAPI::reverseBits(0x80)), 0x01);
        QCOMPARE(int(TZeltAPI::reverseBits(0x0F)), 0xF0);
        QCOMPARE(int(TZeltAPI::reverseBits(0x06)), 0x60);
    }

    // The position in the list is the product kind. Kinds 2 and 9 share one code, and a number
    // without a product gives an empty string, not an error.
    void typeCodes()
    {
        const QStringList expected{"", "DT", "RJ", "OT", "VT", "", "VBT", "", "FAB", "RJ", "RJ_VT", ""};
        for (int kind = 0; kind < expected.size(); ++kind)
            QCOMPARE(TZeltAPI::kindOfProductAsTypeCode(kind), expected[kind]);
    }

    // Opening the communication costs a single request, the firmware query, whose answer fills in
    // kind, version and packet length. Identifiers go up by one per packet and restart at 1 with
    // each beginCommunication.
    void startOfCommunicationOnTheWire()
    {
        sim->setProduct(4, 12);
        api->beginCommunication();
        QCOMPARE(api->KindOfProduct(), 4);
        QCOMPARE(api->FirmwareVersion(), 12);
        QCOMPARE(api->PacketLength(), 62);
        const QList<Sim::Request> got = sim->requests();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].raw.toHex(' '), padded("01B801000000BA", 62).toHex(' '));
        ack();
        QCOMPARE(sim->requests().last().id, 2u);
        // a new communication numbers from 1 again
        api->endCommunication();
        api->beginCommunication();
        QCOMPARE(sim->requests().last().id, 1u);
    }

    // Kind 2 below firmware 7 and the kind 9 row use the 53-byte form. The long form is tried
    // first, so such a terminal gets two firmware requests.
    void packetForm_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("firmwareRequests");
        QTest::newRow("RJ fw 6") << 2 << 6 << 53 << 2;
        QTest::newRow("RJ fw 7") << 2 << 7 << 62 << 1;
        QTest::newRow("Mifare RJ fw 1") << 9 << 1 << 53 << 2;
        QTest::newRow("VT fw 3") << 4 << 3 << 62 << 1;
    }

    void packetForm()
    {
        QFETCH(int, kind);
        QFETCH(int, firmware);
        QFETCH(int, size);
        QFETCH(int, firmwareRequests);
        // one attempt only: the switch to the old form must not use it up
        sim->setProduct(std::uint8_t(kind), std::uint8_t(firmware));
        params.CommAttempts = 1;
        params.CommTimeout = 300;
        api->beginCommunication();
        QCOMPARE(int(api->PacketLength()), size);
        QCOMPARE(int(api->KindOfProduct()), kind);
        QCOMPARE(int(api->FirmwareVersion()), firmware);
        QCOMPARE(sim->requests().size(), firmwareRequests);
        if (firmwareRequests == 2) {
            QCOMPARE(sim->requests()[0].raw.size(), 62);
            QCOMPARE(sim->requests()[1].raw.toHex(' '), padded("01B8B9", 53).toHex(' '));
        }
        sim->clearRequests();
        api->sendCommand(hex("A5010203"));
        // value(0) gives an empty request when nothing arrived, so the comparison below fails
        // cleanly where an index would run out of range.
        const Sim::Request r = sim->requests().value(0);
        QCOMPARE(r.raw.size(), size);
        QVERIFY(r.checksumOk);
        QCOMPARE(r.data, hex("010203"));
        if (size == 53)
            QCOMPARE(r.raw.toHex(' '), padded("04A5010203AF", 53).toHex(' '));
        else
            QCOMPARE(r.id, 2u);
    }

    // One request is expected where the right answer still follows the unwanted datagram, since
    // that one is skipped and the wait goes on. Two are expected where no usable answer comes and
    // the command has to be repeated.
    void ignoredDatagrams_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("requests");
        QTest::newRow("late then answer") << int(Sim::Reply::LateThenNormal) << 1;
        QTest::newRow("late only") << int(Sim::Reply::LateOnly) << 2;
        QTest::newRow("foreign then answer") << int(Sim::Reply::ForeignThenNormal) << 1;
        QTest::newRow("foreign only") << int(Sim::Reply::ForeignOnly) << 2;
        QTest::newRow("corrupt checksum") << int(Sim::Reply::CorruptChecksum) << 2;
        QTest::newRow("length byte 200") << int(Sim::Reply::LengthByte) << 2;
        QTest::newRow("dropped") << int(Sim::Reply::Drop) << 2;
        QTest::newRow("refusal 2") << int(Sim::Reply::Nak) << 2;
        QTest::newRow("refusal 3") << int(Sim::Reply::Nak) << 2;
    }

    void ignoredDatagrams()
    {
        QFETCH(int, reply);
        QFETCH(int, requests);
        connectTo(4, 10);
        const QByteArray tag = QTest::currentDataTag();
        // The row name also carries the value for the reply: a name ending in 3 gives 3, one
        // ending in 200 gives 200 and the others give 2. Renaming a row can therefore change what
        // it tests.
        Sim::Action a{Sim::Reply(reply), tag.endsWith('3') ? 3 : tag.endsWith("200") ? 200 : 2, {}};
        // The script holds one action, so only the first request is disturbed and a repeated one
        // gets a normal answer.
        sim->script({a});
        api->sendCommand(hex("A1"));
        const QList<Sim::Request> got = sim->requests();
        QCOMPARE(got.size(), requests);
        // a repeated command is a new packet with the next identifier
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].id, std::uint32_t(2 + i));
    }

    // Codes 2 and 3 are repeated until the attempts run out, as the command may have been damaged
    // on the way. The other codes in the table end the command after one request, because sending
    // the same thing again would not change the answer.
    void refusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 at once") << 1 << 5 << 1 << "Hodnota je mimo rozsah paměti v terminálu.";
        QTest::newRow("3 on every attempt") << 3 << 5 << 5 << "Chybný příkaz.";
        QTest::newRow("2 on every attempt") << 2 << 3 << 3 << "Chyba kontrolního součtu příkazu přijatého terminálem.";
        QTest::newRow("4") << 4 << 5 << 1 << "V terminálu nejsou žádné další záznamy.";
        QTest::newRow("5") << 5 << 5 << 1
                           << "Terminál nepřijal potvrzení přijetí předchozího odeslaného záznamu!\r\n"
                              "Data z terminálu vyčítá pravděpodobně jiný proces!";
        QTest::newRow("9") << 9 << 5 << 1 << "Neznámá chyba.";
    }

    void refusals()
    {
        QFETCH(int, code);
        QFETCH(int, attempts);
        QFETCH(int, requests);
        QFETCH(QString, text);
        connectTo(4, 10, attempts);
        sim->setStandingReply({Sim::Reply::Nak, code, {}});
        QCOMPARE(failureOf([&] { ack(); }), kRefusal + text);
        QCOMPARE(sim->requests().size(), requests);
    }

    // The last two rows keep unwanted datagrams coming. They must neither extend the wait for ever
    // nor show up as an error of their own: the result is the same time-out as with a silent
    // terminal. A bad checksum, in contrast, is reported as such.
    void attemptBound_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent terminal") << int(Sim::Reply::Drop) << 0 << 3 << "Vypršel timeout!";
        QTest::newRow("one attempt") << int(Sim::Reply::Drop) << 0 << 1 << "Vypršel timeout!";
        QTest::newRow("bad checksums") << int(Sim::Reply::CorruptChecksum) << 0 << 2
                                       << "Přijat paket s chybným kontrolním součtem!";
        QTest::newRow("late flood") << int(Sim::Reply::LateFlood) << 20 << 2 << "Vypršel timeout!";
        QTest::newRow("foreign flood") << int(Sim::Reply::ForeignOnly) << 0 << 2 << "Vypršel timeout!";
    }

    void attemptBound()
    {
        QFETCH(int, reply);
        QFETCH(int, value);
        QFETCH(int, attempts);
        QFETCH(QString, text);
        connectTo(4, 10, attempts, 100);
        sim->setStandingReply({Sim::Reply(reply), value, {}});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf([&] { ack(); }), text);
        // The macro polls until the count fits, and that polling is part of the time measured
        // below. For three attempts the limit is 100 * 3 * 5 + 1000 = 2500 ms.
        QTRY_COMPARE(sim->requests().size(), attempts);
        // each attempt waits at most its own time-outs, bounded by the attempts
        QVERIFY(clock.elapsed() < 100 * attempts * (attempts + 2) + 1000);
    }

    // 53 is a valid size in the short form but not after a connection in the long one. 63 is one
    // byte too many, and 3000 shows that a large datagram is reported with its full size and not
    // cut to the expected one.
    void wrongSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("40") << 40;
        QTest::newRow("53") << 53;
        QTest::newRow("63") << 63;
        QTest::newRow("3000") << 3000;
    }

    void wrongSize()
    {
        QFETCH(int, size);
        connectTo(4, 10);
        sim->script({{Sim::Reply::WrongSize, size, {}}});
        QCOMPARE(failureOf([&] { ack(); }),
                 QStringLiteral("Přijat paket neočekávané velikosti!\rOčekávaná velikost paketu: 62\r"
                                "Velikost přijatého pakretu: %1")
                     .arg(size));
        // A wrong size ends the command after one request, even though five attempts are allowed.
        QCOMPARE(sim->requests().size(), 1);
    }

    // An intact packet that is neither an acknowledgement nor a refusal counts as a failed
    // attempt, so the command is sent twice here before the error is raised.
    void unknownAnswerToACommand()
    {
        connectTo(4, 10, 2);
        sim->setAnswer(0xA1, hex("A1FF"));
        QCOMPARE(failureOf([&] { ack(); }), QStringLiteral("Přijata naznámá odpověď!"));
        QCOMPARE(sim->requests().size(), 2);
    }

    // requestAnswer checks both the length and the code of the answer and hands back the packet
    // from its length byte on, so data starts at index 2. The caller may supply the text for a
    // mismatch. A command of 57 bytes fails as a general error, as it is the caller's fault and
    // not the terminal's.
    void answers()
    {
        connectTo(4, 10, 3);
        sim->setAnswer(0xA4, hex("A40102"));
        QCOMPARE(api->requestAnswer(hex("A4"), 3, 0xA4).left(4), hex("03A40102"));
        QCOMPARE(failureOf([&] { api->requestAnswer(hex("A4"), 4, 0xA4); }),
                 QStringLiteral("Přijata chybná odpověď terminálu!"));
        QCOMPARE(failureOf([&] { api->requestAnswer(hex("A4"), 3, 0xA5, "Jiný text!"); }),
                 QStringLiteral("Jiný text!"));
        QCOMPARE(failureOf([&] { api->sendCommand(QByteArray(57, '\x01')); }),
                 QStringLiteral("general: Příkaz 0x01 se nevejde do paketu terminálu (57 bajtů, nejvýše 56)!"));
    }

    // The firmware query follows the same rules for repeating as other commands: silence, refusal
    // 3 and bad checksums use all three attempts, while refusal 1 and a wrong size stop after one.
    void firmwareFailures_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent") << int(Sim::Reply::Drop) << 0 << 3 << "Vypršel timeout!";
        QTest::newRow("refusal 1") << int(Sim::Reply::Nak) << 1 << 1
                                   << kRefusal + "Hodnota je mimo rozsah paměti v terminálu.";
        QTest::newRow("refusal 3") << int(Sim::Reply::Nak) << 3 << 3 << kRefusal + "Chybný příkaz.";
        QTest::newRow("wrong size") << int(Sim::Reply::WrongSize) << 20 << 1
                                    << "Přijat paket neočekávané velikosti!\rOčekávaná velikost paketu: 62\r"
                                       "Velikost přijatého pakretu: 20";
        QTest::newRow("checksum") << int(Sim::Reply::CorruptChecksum) << 0 << 3
                                  << "Přijat paket s chybným kontrolním součtem!";
    }

    // The attempts and the time-out are set directly because the opening of the communication is
    // itself under test; connectTo would throw before the reply could be examined.
    void firmwareFailures()
    {
        QFETCH(int, reply);
        QFETCH(int, value);
        QFETCH(int, requests);
        QFETCH(QString, text);
        params.CommAttempts = 3;
        params.CommTimeout = 100;
        sim->setStandingReply({Sim::Reply(reply), value, {}});
        QCOMPARE(failureOf([&] { api->beginCommunication(); }),
                 QStringLiteral("Chyba při příjmu verze firmware. ") + text);
        QCOMPARE(sim->requests().size(), requests);
    }

    // init() creates the link without opening it, so a command has to raise instead of waiting for
    // an answer. Opening with an empty address has to raise too.
    void closedSocketRaises()
    {
        QVERIFY(!failureOf([&] { ack(); }).isEmpty());
        params.IPAddress.clear();
        QVERIFY(!failureOf([&] { api->beginCommunication(); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ZeltPacketTest)
#include "tst_zelt_packet.moc"
