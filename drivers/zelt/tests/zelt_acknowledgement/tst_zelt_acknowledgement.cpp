// A record read from a Zelt terminal is acknowledged, and so removed from the
// terminal, only when the host asks for the next one or ends the reading.
#include "drivers/common/harness/DriverHarness.h"
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/tests/zelt/ZeltTestSupport.h"

#include "ZeltSimulator.h"

#include <QtTest>

#include <thread>
#include <vector>

using Sim = ZeltSimulator;

namespace {
// Dispense records: key, time stamp 30.5.2013 10:59:30, year 13 << 3 with the
// menu type, menu item, portions, a spare byte.
const QByteArray kDispense1 = QByteArray::fromHex("A8 0123456789 07955DBC 6B 0C 02 00");
// 0x69 is 13 << 3, which gives 0x68, with menu type 1 in the low three bits; item 3 and one
// portion follow. Keys and items differ between the three good records, so a lost, repeated or
// swapped record shows in the key list.
const QByteArray kDispense2 = QByteArray::fromHex("A8 0ABC0012FF 07955DBC 69 03 01 00");
const QByteArray kDispense3 = QByteArray::fromHex("A8 1122334455 07955DBC 6A 07 01 00");
// month 13 in the time stamp
const QByteArray kDispenseBadStamp = QByteArray::fromHex("A8 0123456789 07B55DBC 6B 0C 02 00");
// Orders: bit 6 of byte 7 marks a menu item; ordered for 31.5.2013.
const QByteArray kOrder1 = QByteArray::fromHex("A8 0123456789 47955DBC 6A 05 FA B4");
// Bit 6 of 0x07 is clear, so the item byte 9 does not count and the driver is expected to report
// item -1.
const QByteArray kOrder2 = QByteArray::fromHex("A8 0ABC0012FF 07955DBC 69 09 FA B4");
const QByteArray kOrder3 = QByteArray::fromHex("A8 1122334455 47955DBC 6B 08 FA B4");

// Upper-case hex pairs with blanks between, so packets are compared as text and a mismatch can be
// read in the test log.
QString spaced(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// What the terminal got: n, code and data, then the packet identifier.
QStringList wire(const Sim& sim)
{
    QStringList list;
    // The inner parentheses matter: code and data are joined to a QByteArray first. Without them
    // the two chars would be added as integers. A wrong checksum adds a suffix, so such a packet
    // can't equal an expected entry.
    for (const Sim::Request& r : sim.requests())
        list << spaced(char(r.n) + (char(r.command) + r.data)) + QStringLiteral(" #") + QString::number(r.id) +
                    (r.checksumOk ? QString() : QStringLiteral(" bad sum"));
    return list;
}

// A record request has no data, so its length byte 1 covers just the code 0xA8.
QString request(int id)
{
    return QStringLiteral("01 A8 #") + QString::number(id);
}

// The acknowledgement repeats the record's bytes 2 .. 14 behind 0xAA.
QString ack(const QByteArray& record, int id)
{
    // mid(1) drops the record's own 0xA8. The remaining 13 bytes and the code 0xAA make up the
    // length 0x0E, which is 14.
    return QStringLiteral("0E AA ") + spaced(record.mid(1)) + QStringLiteral(" #") + QString::number(id);
}

// Travels through the test table as an int and is cast back, so the enum needs no meta type
// registration.
enum Family { Orders, Dispenses, ControllerDispenses };

// Gives the three ways of reading one shape, so that a test can run the same steps on each. The
// api pointer is borrowed and must outlive the Reading.
struct Reading {
    TZeltAPI* api;
    Family family;

    // Returns the number of records the terminal reports, which the tests compare with what they
    // queued.
    int begin()
    {
        switch (family) {
        case Orders: return api->beginOrdersReceiving_OT();
        case Dispenses: return api->beginDispenseReceiving_VT();
        case ControllerDispenses: return api->beginDispenseReceiving_RJ_VT();
        }
        return 0;
    }
    // The key of the record; `last` as the driver tells it.
    QString next(bool& last, bool& canContinue)
    {
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        // Both flags belong to the caller. When the call raises, `last` keeps its old value, as
        // the assignment is never reached, while canContinue may already have been set through the
        // reference.
        switch (family) {
        case Orders: last = api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue); break;
        case Dispenses: last = api->receiveDispeseRecord_VT(key, item, type, count, day, stamp, canContinue); break;
        case ControllerDispenses:
            last = api->receiveDispeseRecord_RJ_VT(key, item, type, count, day, stamp, canContinue);
            break;
        }
        // The first dispense gives "0123456789/12", its item byte being 0x0C. Type, portions and
        // times are not compared in these tests.
        return key + QLatin1Char('/') + QString::number(item);
    }
    QString next()
    {
        bool last = false, canContinue = false;
        return next(last, canContinue);
    }
    // Acknowledges the record delivered last, which no further next() would do.
    void end()
    {
        switch (family) {
        case Orders: api->endOrdersReceiving_OT(); break;
        case Dispenses: api->endDispenseReceiving_VT(); break;
        case ControllerDispenses: api->endDispenseReceiving_RJ_VT(); break;
        }
    }
};
} // namespace

// Each test connects, queues records in the simulator, reads them through the API and then
// compares two things: how many records the terminal still holds and the exact list of packets it
// got.
class ZeltAcknowledgementTest : public QObject {
    Q_OBJECT

private:
    ZeltLink link;
    // References to the owning pointers inside link, not to the objects, so they stay good when
    // link puts in new ones. link has to be declared first.
    std::unique_ptr<Sim>& sim = link.sim;
    std::unique_ptr<TZeltAPI>& api = link.api;

    void queue(const QList<QByteArray>& records)
    {
        sim->withState([&](Sim::State& s) {
            for (const QByteArray& r : records)
                s.records.push_back(r);
            return 0;
        });
    }

    // Records the terminal has not yet been allowed to drop. It goes through withState, as the
    // simulator is also used while a reader thread runs.
    int held() { return sim->withState([](Sim::State& s) { return int(s.records.size()); }); }

private Q_SLOTS:
    // A failed QVERIFY here makes Qt Test skip the test function, so no test runs without a
    // started simulator.
    void init()
    {
        QVERIFY(link.start());
        sim->useStatefulTerminal();
    }

    void cleanup() { link.stop(); }

    void eachRecordLeavesAtTheNextCall_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("orders of an ordering terminal")
            << int(Orders) << 3 << 10 << QList<QByteArray>{kOrder1, kOrder2, kOrder3}
            << QStringList{"0123456789/5", "0ABC0012FF/-1", "1122334455/8"};
        QTest::newRow("dispenses of a dispensing terminal")
            << int(Dispenses) << 4 << 12 << QList<QByteArray>{kDispense1, kDispense2, kDispense3}
            << QStringList{"0123456789/12", "0ABC0012FF/3", "1122334455/7"};
        QTest::newRow("dispenses of a controller")
            << int(ControllerDispenses) << 10 << 20 << QList<QByteArray>{kDispense1, kDispense2, kDispense3}
            << QStringList{"0123456789/12", "0ABC0012FF/3", "1122334455/7"};
    }

    void eachRecordLeavesAtTheNextCall()
    {
        QFETCH(int, family);
        QFETCH(int, kind);
        QFETCH(int, firmware);
        QFETCH(QList<QByteArray>, records);
        QFETCH(QStringList, keys);
        link.connectTo(std::uint8_t(kind), std::uint8_t(firmware), 3, 400);
        queue(records);
        Reading reading{api.get(), Family(family)};
        QCOMPARE(reading.begin(), 3);
        QStringList got;
        QList<int> left;
        // The count is taken after each call: the first call removes nothing, the second removes
        // record one, the third record two. With the 0 after the end this gives 3, 2, 1, 0.
        for (int i = 0; i < 3; ++i) {
            bool last = false, canContinue = true;
            got << reading.next(last, canContinue);
            QCOMPARE(last, i == 2);
            left << held();
        }
        reading.end();
        left << held();
        QCOMPARE(got, keys);
        QCOMPARE(left, (QList<int>{3, 2, 1, 0}));
        // the firmware request of the start was packet 1
        QCOMPARE(wire(*sim), (QStringList{"01 A4 #2", request(3), ack(records[0], 4), request(5), ack(records[1], 6),
                                          request(7), ack(records[2], 8)}));
    }

    void aReadingBrokenOffKeepsItsLastRecord()
    {
        link.connectTo(4, 12, 3, 400);
        queue({kDispense1, kDispense2, kDispense3});
        Reading reading{api.get(), Dispenses};
        QCOMPARE(reading.begin(), 3);
        QCOMPARE(reading.next(), QStringLiteral("0123456789/12"));
        QCOMPARE(reading.next(), QStringLiteral("0ABC0012FF/3"));
        // The communication ends without reading.end(), so the second record was delivered but not
        // acknowledged: of three records two remain.
        api->endCommunication();
        QCOMPARE(held(), 2);
        QCOMPARE(wire(*sim), (QStringList{"01 A4 #2", request(3), ack(kDispense1, 4), request(5)}));

        api->beginCommunication();
        // Drops what the new start sent. Packet numbers begin again with it, so the count request
        // is number 2 once more.
        sim->clearRequests();
        // The second record is delivered twice over the two readings. A host that breaks off must
        // expect this repetition; in exchange no record is lost.
        QCOMPARE(reading.begin(), 2);
        QCOMPARE(reading.next(), QStringLiteral("0ABC0012FF/3"));
        QCOMPARE(reading.next(), QStringLiteral("1122334455/7"));
        reading.end();
        QCOMPARE(held(), 0);
        QCOMPARE(wire(*sim), (QStringList{"01 A4 #2", request(3), ack(kDispense2, 4), request(5),
                                          ack(kDispense3, 6)}));
    }

    void anUndecodableRecordLeavesBeforeTheCallRaises()
    {
        link.connectTo(4, 12, 3, 400);
        queue({kDispense1, kDispenseBadStamp, kDispense3});
        Reading reading{api.get(), Dispenses};
        QCOMPARE(reading.begin(), 3);
        QCOMPARE(reading.next(), QStringLiteral("0123456789/12"));
        // canContinue starts as false, so finding it true below proves that it was set although
        // the call raised.
        bool last = false, canContinue = false;
        const QString failure = failureOf([&] { reading.next(last, canContinue); });
        QVERIFY2(failure.startsWith("general: Chyba při příjmu záznamu výdeje z terminálu. "
                                    "Chyba při dekódovaní záznamu výdeje z terminálu!\r"),
                 qPrintable(failure));
        QVERIFY(canContinue);
        // The first record left by acknowledgement 4 and the bad one by 6, before the exception
        // reached the caller. Otherwise the terminal would offer the same bad record again.
        QCOMPARE(held(), 1);
        QCOMPARE(wire(*sim), (QStringList{"01 A4 #2", request(3), ack(kDispense1, 4), request(5),
                                          ack(kDispenseBadStamp, 6)}));
        // nothing is left to acknowledge for it
        QCOMPARE(reading.next(last, canContinue), QStringLiteral("1122334455/7"));
        QVERIFY(last);
        reading.end();
        QCOMPARE(held(), 0);
        // mid(5) skips the five packets compared above. Request 7 follows acknowledgement 6
        // directly, so the bad record is not acknowledged twice.
        QCOMPARE(wire(*sim).mid(5), (QStringList{request(7), ack(kDispense3, 8)}));
    }

    void aDroppedAcknowledgementStillDelivers()
    {
        link.connectTo(4, 12, 3, 400);
        queue({kDispense1, kDispense2});
        Reading reading{api.get(), Dispenses};
        QCOMPARE(reading.begin(), 2);
        QCOMPARE(reading.next(), QStringLiteral("0123456789/12"));
        // the acknowledgement sent by the next call gets no answer
        sim->script({{Sim::Reply::Drop, 0, {}}});
        bool last = false, canContinue = true;
        // the terminal still holds the first record and sends it again
        QCOMPARE(reading.next(last, canContinue), QStringLiteral("0123456789/12"));
        // `last` follows the count given at the start, not the content: two were announced and
        // this is the second call, though it brought the first record again.
        QVERIFY(last);
        reading.end();
        // Acknowledgement 4 is in the list once, so it was not repeated when its answer failed to
        // come. Number 6 then removes the first record, and the second, never delivered, waits for
        // the next reading.
        QCOMPARE(held(), 1);
        QCOMPARE(wire(*sim), (QStringList{"01 A4 #2", request(3), ack(kDispense1, 4), request(5),
                                          ack(kDispense1, 6)}));
        QCOMPARE(sim->withState([](Sim::State& s) { return s.records.front(); }), kDispense2);
    }

    void aHeldRequestIsAnsweredOnRelease()
    {
        // long enough that the held request is not sent again
        link.connectTo(4, 12, 3, 20000);
        queue({kDispense1, kDispense2, kDispense3});
        // Stops the second record request inside the terminal, so the state between
        // acknowledgement and delivery can be looked at.
        sim->holdRecordRequest(2);
        QStringList got;
        QString failure;
        // The reader needs its own thread because it blocks on the held request. failureOf turns
        // an exception into text; one leaving the thread function would end the program.
        std::thread reader([&] {
            failure = failureOf([&] {
                Reading reading{api.get(), Dispenses};
                reading.begin();
                bool last = false, canContinue = false;
                while (!last)
                    got << reading.next(last, canContinue);
                reading.end();
            });
        });
        // The state is stored and checked after the join. A failing check returns from the
        // function at once, and destroying a thread that is still joinable would terminate the
        // process.
        const bool sawHold = sim->waitForHold();
        const int heldAtHold = held();
        const QStringList wireAtHold = wire(*sim);
        sim->release();
        reader.join();
        QVERIFY(sawHold);
        QCOMPARE(heldAtHold, 2);
        QCOMPARE(wireAtHold, (QStringList{"01 A4 #2", request(3), ack(kDispense1, 4), request(5)}));
        QVERIFY(!sim->holding());
        QCOMPARE(failure, QString());
        QCOMPARE(got, (QStringList{"0123456789/12", "0ABC0012FF/3", "1122334455/7"}));
        QCOMPARE(held(), 0);
        // One count request and three pairs of request and acknowledgement make seven; a repeated
        // packet would raise the number.
        QCOMPARE(wire(*sim).size(), 7);
    }
};

// The contract's exports of libZelt_R.so read dispenses the same way.
class ZeltLibraryAcknowledgementTest : public QObject {
    Q_OBJECT

private:
    DriverHarness driver;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(driver.load(QStringLiteral(ZELT_LIBRARY)), qPrintable(driver.error())); }

    void dispensesLeaveAtTheNextCall()
    {
        Sim sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        const QString params =
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r")
                .arg(sim.port());
        QString err;
        // The product has to be set in the simulator before communication begins, since the driver
        // then checks the terminal's type against "Type Code".
        const int handle = driver.registerTerminal_("T1", 1, 0, params, &err);
        QVERIFY2(handle > 0, qPrintable(err));
        QCOMPARE(driver.beginCommunication(handle, 2, u""), DriverABI::LB_TRUE);
        sim.clearRequests();
        sim.withState([](Sim::State& s) {
            s.records = {kDispense1, kDispense2, kDispense3};
            return 0;
        });
        auto held = [&] { return sim.withState([](Sim::State& s) { return int(s.records.size()); }); };

        DriverABI::Integer count = 0;
        DriverABI::LongBool threaded = -1;
        QCOMPARE(driver.beginOfDispenseReceiving(handle, &count, &threaded), DriverABI::LB_TRUE);
        QCOMPARE(count, 3);
        QStringList got;
        QList<int> left;
        for (int i = 0; i < 3; ++i) {
            std::vector<char16_t> id(257), key(257);
            DriverABI::Integer item = 0, type = 0, portions = 0;
            TDateTime day = 0, stamp = 0;
            DriverABI::LongBool successful = 0, canContinue = 0, last = 0;
            QCOMPARE(driver.receiveOfDispenseRecord(handle, id.data(), key.data(), &item, &type, &portions, &day,
                                                    &stamp, &successful, &canContinue, &last),
                     DriverABI::LB_TRUE);
            // The suffix ties `last` to the third record: set too early or missing, it changes the
            // list.
            got << DriverHarness::fromBuffer(key.data()) + QLatin1Char('/') + QString::number(item) +
                       (last ? QStringLiteral("/last") : QString());
            left << held();
        }
        QCOMPARE(driver.endOfDispenseReceiving(handle), DriverABI::LB_TRUE);
        left << held();
        // Closed before the lists are compared, so a mismatch there does not leave the terminal
        // registered.
        driver.endCommunication(handle);
        driver.unRegisterTerminal(handle);
        QCOMPARE(got, (QStringList{"0123456789/12", "0ABC0012FF/3", "1122334455/7/last"}));
        QCOMPARE(left, (QList<int>{3, 2, 1, 0}));
        QCOMPARE(wire(sim), (QStringList{"01 A4 #2", request(3), ack(kDispense1, 4), request(5), ack(kDispense2, 6),
                                         request(7), ack(kDispense3, 8)}));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        ZeltAcknowledgementTest t;
        // The results are joined by or, so a failure in either class gives a non-zero exit status
        // and the second class runs even if the first failed.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        ZeltLibraryAcknowledgementTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_zelt_acknowledgement.moc"
