/*
 * Checks what the data commands put on the wire and what the received records decode to, against a
 * simulated terminal on the loopback address. Each test gets a fresh simulator and packet layer
 * from init(), connects as a given terminal kind and firmware, calls a method and compares the
 * request bytes the simulator logged. The receiving tests first queue raw records in the
 * simulator's state, then read them back through begin, receive and end calls. Kind and firmware
 * must be set before the call, because they decide which fields a command carries.
 */
#include "drivers/zelt/ZeltAPI.h"

#include "ZeltSimulator.h"
#include "ZeltTestSupport.h"

#include <QtTest>

using Sim = ZeltSimulator;

namespace {
// Builds the driver's date value; leaving out the time gives midnight. With 30.12.1899, day zero
// of this date type, the result is a pure time of day, which is how the tests below pass opening
// and closing times.
TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// Order record of an ordering terminal, byte by byte: key 0123456789, ordered
// on 30.5.2013 10:59:30 (time stamp 07 95 5D BC with bit 6 of byte 7 for a
// menu item), year byte 13 << 3 with menu type 2, item 5, ordered day
// 31.5.2013 (0xFA 0xB4).
const QByteArray kOrderWithItem = QByteArray::fromHex("A8 0123456789 47955DBC 6A 05 FA B4");
// Differs from the record above in the flag: the stamp starts with 07 instead of 47, so bit 6 is
// clear and the record stands for no menu item, even though its item byte holds 09. The byte 69 is
// 13 << 3 with menu type 1.
const QByteArray kOrderWithoutItem = QByteArray::fromHex("A8 0ABC0012FF 07955DBC 69 09 FA B4");
// month 13 in the time stamp
const QByteArray kOrderBadStamp = QByteArray::fromHex("A8 0123456789 47B55DBC 6A 05 FA B4");
} // namespace

// The _data slots supply rows for the slot of the same name; QtTest calls init() and cleanup()
// around every row, so no state of the terminal passes from one row to the next.
class ZeltDataTest : public QObject {
    Q_OBJECT

private:
    // Must stay above the two references, since members are initialised in order of declaration.
    // The references are bound to the smart pointers themselves, so they remain valid when start()
    // puts new objects into them and stop() empties them.
    ZeltLink link;
    std::unique_ptr<Sim>& sim = link.sim;
    std::unique_ptr<TZeltAPI>& api = link.api;

    // Opens the communication as the given product. The firmware query it causes is cleared from
    // the log, so the request counts and indexes in the tests start with the command under test.
    void connectTo(std::uint8_t kind, std::uint8_t firmware, int attempts = 3)
    {
        link.connectTo(kind, firmware, attempts, 400);
    }

    QByteArray onlyRequest(std::uint8_t command) { return onlyRequestData(*sim, command); }

    // Appends raw records, command byte 0xA8 included, to those the terminal has waiting. Order is
    // kept, and a second call adds to what is left rather than replacing it.
    void queue(const QList<QByteArray>& records)
    {
        sim->withState([&](Sim::State& s) {
            for (const QByteArray& r : records)
                s.records.push_back(r);
            return 0;
        });
    }

private Q_SLOTS:
    // A failed start leaves the function at QVERIFY, so the simulator is not touched then. The
    // stateful mode has to be on before a test queues records or looks at the terminal's orders
    // and acknowledgements.
    void init()
    {
        QVERIFY(link.start());
        sim->useStatefulTerminal();
    }

    void cleanup() { link.stop(); }

    // The refused rows with ten characters matter most: they pass a check of the length, so the
    // digits have to be checked one by one. QByteArray::fromHex would skip a blank or a G without
    // a word, and a number parser could accept the sign. The "longer" row shows that characters
    // after the tenth are dropped.
    void keyIDs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("0123456789") << "0123456789" << hex("0123456789");
        QTest::newRow("lower case") << "0abc0012ff" << hex("0ABC0012FF");
        QTest::newRow("longer") << "0123456789AB" << hex("0123456789");
        QTest::newRow("short") << "012345678" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("letter G") << "01234567G9" << QByteArray();
        QTest::newRow("blank") << "0123 56789" << QByteArray();
        QTest::newRow("sign") << "+123456789" << QByteArray();
    }

    // For a refused key encodeKeyID throws before the comparison inside the lambda is made, so
    // only the last check but one counts: a failure has to occur exactly when the row has no
    // expected bytes.
    void keyIDs()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, bytes);
        const QString failure = failureOf([&] { QCOMPARE(TZeltAPI::encodeKeyID(key), bytes); });
        QCOMPARE(failure.isEmpty(), !bytes.isEmpty());
        QCOMPARE(TZeltAPI::decodeKeyID(hex("0ABC0012FF")), QStringLiteral("0ABC0012FF"));
    }

    // The year comes from the separate byte, 0x68 >> 3 = 13. The four stamp bytes hold, from bit
    // 26 down, 5 bits of day, 4 of month, 5 of hour, 6 of minute and 6 of second: 07 95 5D BC
    // gives 30, 5, 10, 59, 30. Changing 95 to B5 sets the top bit of the month, 5 + 8 = 13, which
    // must raise.
    void timeStamp()
    {
        QCOMPARE(QDateTimeFromDateTime(TZeltAPI::decodeTimeStamp(hex("07955DBC"), 0x68)),
                 QDateTime(QDate(2013, 5, 30), QTime(10, 59, 30)));
        QVERIFY(!failureOf([] { TZeltAPI::decodeTimeStamp(hex("07B55DBC"), 0x68); }).isEmpty());
    }

    // Pins down truncation toward zero that still forgives binary rounding error. 0.29 * 100 is
    // 28.999999999999996 in a double, yet has to give 29, while 12.345 gives 1234 and 1.005 gives
    // 100 because a real third decimal is cut off.
    void amounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("hundredths");
        QTest::newRow("0.29") << 0.29 << qint64(29);
        QTest::newRow("-12.50") << -12.50 << qint64(-1250);
        QTest::newRow("12.345") << 12.345 << qint64(1234);
        QTest::newRow("-0.29") << -0.29 << qint64(-29);
        QTest::newRow("1.005") << 1.005 << qint64(100);
        QTest::newRow("0") << 0.0 << qint64(0);
    }

    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(qint64, hundredths);
        QCOMPARE(TZeltAPI::hundredths(amount), hundredths);
    }

    // Five prices of 16 bits in hundredths, low byte first: 25,50 is 2550 = 0x09F6, sent as F6 09.
    // Empty or absent entries become 0 and a sixth entry is ignored. The upper bound is 655,35 =
    // 0xFFFF; 655,36 would need a 17th bit and is refused.
    void prices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: refused
        QTest::newRow("decimal comma") << "25,50;30" << hex("F609 B80B 0000 0000 0000");
        QTest::newRow("decimal point") << "25.50;30" << hex("F609 B80B 0000 0000 0000");
        QTest::newRow("empty entries") << ";;0,29" << hex("0000 0000 1D00 0000 0000");
        QTest::newRow("all five") << "1;2;3;4;5;6" << hex("6400 C800 2C01 9001 F401");
        QTest::newRow("largest") << "655,35" << hex("FFFF 0000 0000 0000 0000");
        QTest::newRow("too large") << "655,36" << QByteArray();
        QTest::newRow("negative") << "-1" << QByteArray();
        QTest::newRow("unreadable") << "25 Kč" << QByteArray();
        QTest::newRow("letters") << "abc;30" << QByteArray();
    }

    void prices()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QByteArray got;
        const QString failure = failureOf([&] { got = TZeltAPI::encodePrices(text); });
        // A bad price is an input error and not a protocol fault, so it has to arrive as the
        // general exception class, which failureOf marks with the prefix.
        if (bytes.isEmpty()) {
            QVERIFY2(failure.startsWith("general: "), qPrintable(failure));
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(got.toHex(' '), bytes.toHex(' '));
        }
    }

    // Row 258 = 0x0102 goes low byte first, but the amounts go high byte first: -12.50 is -1250 =
    // 0xFFFFFB1E. The second amount loses its sign on the way, -500 being sent as 50000 =
    // 0x0000C350. The name is not part of this row, so the length is 1 command byte + 19 data
    // bytes = 20.
    void cardRowOfOrderingTerminal()
    {
        connectTo(3, 10);
        api->WriteIthRowOfTable_OT(258, "0123456789", "Jan Novák", 4, 3, at(2014, 3, 15), -12.50, -500);
        QCOMPARE(sim->requests()[0].n, 20);
        QCOMPARE(onlyRequest(0xA7).toHex(' '), hex("0201 0123456789 0F03 FFFFFB1E 0000C350 04 03").toHex(' '));
    }

    // The two-byte limit at the end exists from firmware 15 on kind 4 and from firmware 10 on kind
    // 6, hence the rows on both sides of each border. A limit of zero or below is sent as 99 =
    // 0x63.
    void cardRowOfDispensingTerminal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("maxDaily");
        QTest::addColumn<QByteArray>("tail"); // after the name
        QTest::newRow("VT 14 short") << 4 << 14 << 5 << QByteArray();
        QTest::newRow("VT 15 long") << 4 << 15 << 5 << hex("0500");
        QTest::newRow("VT 15 no limit") << 4 << 15 << 0 << hex("6300");
        QTest::newRow("VT 15 negative") << 4 << 15 << -3 << hex("6300");
        QTest::newRow("VBT 9 short") << 6 << 9 << 0 << QByteArray();
        QTest::newRow("VBT 10 long") << 6 << 10 << 0 << hex("6300");
    }

    void cardRowOfDispensingTerminal()
    {
        QFETCH(int, kind);
        QFETCH(int, firmware);
        QFETCH(int, maxDaily);
        QFETCH(QByteArray, tail);
        connectTo(std::uint8_t(kind), std::uint8_t(firmware));
        api->WriteIthRowOfTable_VT(1, "0123456789", "Jan Novák", 4, 3, at(2014, 3, 15), 0.29, 0, maxDaily);
        // The name takes a fixed 20 bytes, filled up with blanks, in a single-byte code page where
        // á is 0xE1. The optional limit follows directly, so a wrong name width would shift it.
        QCOMPARE(onlyRequest(0xA7).toHex(' '),
                 (hex("0100 0123456789 0F03 0000001D 00000000 04 03") + QByteArray("Jan Nov\xE1k           ") + tail)
                     .toHex(' '));
    }

    // The error column is searched for inside the message, so a row may give the whole sentence or
    // just the name of the offending field. The numeric rows lie just past a limit, such as 15 for
    // 0-14 or 256 for one byte; the credit of 3e7 is 3,000,000,000 hundredths, more than a signed
    // 32-bit number holds.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("error");
        QTest::newRow("card short key") << "card short" << "Chybná délka kódu identifikačního média: 012345678";
        QTest::newRow("card hex key") << "card hex" << "Kód identifikačního média není šestnáctkový: 012345678X";
        QTest::newRow("order short key") << "order short" << "Chybná délka kódu identifikačního média: 0123";
        QTest::newRow("order hex key") << "order hex" << "Kód identifikačního média není šestnáctkový: 01234567 9";
        QTest::newRow("cancel short key") << "cancel short" << "Chybná délka kódu identifikačního média: 12";
        QTest::newRow("category 256") << "category" << "kategorie";
        QTest::newRow("credit too large") << "credit" << "kredit";
        QTest::newRow("menu type 300") << "menu type" << "typ jídla";
        QTest::newRow("price") << "price" << "Chybně zadaná cena \"x\"";
        QTest::newRow("menu key 15") << "menu key" << "Povolený rozsah je 0-14! Aktuální hodnota je 15!";
        QTest::newRow("dispense index 11") << "dispense index" << "Povolený rozsah je 1-10! Aktuální hodnota je 11!";
        QTest::newRow("menu type text 9") << "type text" << "Povolený rozsah je 1-8! Aktuální hodnota je 9!";
        QTest::newRow("plan 255") << "plan" << "Chybné číslo přístupového plánu: 255! Povolená hodnota je (0 - 254)";
        QTest::newRow("portions 256") << "portions" << "počet porcí";
    }

    // Arguments have to be checked before anything goes out, so that a bad value cannot leave a
    // half-done operation in the terminal. The methods for other terminal kinds are called on kind
    // 4 as well, since the check comes first.
    void refusedBeforeSending()
    {
        QFETCH(QString, what);
        QFETCH(QString, error);
        connectTo(4, 20);
        const QString failure = failureOf([&] {
            if (what == "card short")
                api->WriteIthRowOfTable_OT(1, "012345678", "", 1, 1, at(2014, 1, 1), 0, 0);
            else if (what == "card hex")
                api->WriteIthRowOfTable_VT(1, "012345678X", "", 1, 1, at(2014, 1, 1), 0, 0, 1);
            else if (what == "order short")
                api->writeOrder_VT(1, "0123", 0, 1, 1, 1, 0, at(2014, 1, 1));
            else if (what == "order hex")
                api->writeOrder_VT(1, "01234567 9", 0, 1, 1, 1, 0, at(2014, 1, 1));
            else if (what == "cancel short")
                api->disableOrder_VT("12", 0, 1, 1, 1, 0, at(2014, 1, 1));
            else if (what == "category")
                api->WriteIthRowOfTable_OT(1, "0123456789", "", 256, 1, at(2014, 1, 1), 0, 0);
            else if (what == "credit")
                api->WriteIthRowOfTable_OT(1, "0123456789", "", 1, 1, at(2014, 1, 1), 3e7, 0);
            else if (what == "menu type")
                api->writeMenuItem_VT(at(2014, 1, 1), 1, 1, 300, "", "");
            else if (what == "price")
                api->writeMenuItem_VT(at(2014, 1, 1), 1, 1, 1, "", "1;x");
            else if (what == "menu key")
                api->writeMenuItem_OT(at(2014, 1, 1), at(2014, 1, 1), 15, 1, 1, "", "");
            else if (what == "dispense index")
                api->writeDispenseTime_VT(11, 0.25, 0.5, 1, 0, 0);
            else if (what == "type text")
                api->writeMenuTypeDescription_OT(9, "Polévka");
            else if (what == "plan")
                api->writeAccessPlan(255, 0.25, 0.5, 1);
            else
                api->writeOrder_VT(1, "0123456789", 0, 1, 1, 256, 0, at(2014, 1, 1));
        });
        // The last branch above also catches a row name without a branch of its own, so a new row
        // needs its own condition; otherwise it tests the portion count.
        QVERIFY2(failure.startsWith("general: "), qPrintable(failure));
        QVERIFY2(failure.contains(error), qPrintable(failure));
        // connectTo cleared the log, so zero means that the refused call sent nothing at all.
        QCOMPARE(sim->requests().size(), 0);
    }

    // Covers the menu item in its three layouts. The bytes after the key are menu type, then item,
    // although the arguments come as item, then type.
    void menuItems()
    {
        connectTo(4, 11);
        api->writeMenuItem_VT(at(2014, 3, 15), 2, 7, 1, "Guláš", "25,50;30");
        // 1 command byte + 3 + 2 for the date + 10 for prices + 40 for the name = 56, the most a
        // 62-byte packet can carry. Any wider field here would no longer fit.
        QCOMPARE(sim->requests()[0].n, 56);
        // 79 8E is 15.3.2014 packed into 16 bits: 01111 for the day, 0011 for the month and
        // 0001110 for the year 14. The š becomes 0x9A, its code in Windows-1250.
        QCOMPARE(onlyRequest(0xC5).toHex(' '),
                 (hex("02 01 07 79 8E F609 B80B 0000 0000 0000") + QByteArray("Gul\xE1\x9A") + QByteArray(35, ' '))
                     .toHex(' '));
        api->endCommunication();
        connectTo(4, 10);
        api->writeMenuItem_VT(at(2014, 3, 15), 2, 7, 1, "Guláš", "25.50");
        // Firmware 10 gets no date, hence 2 bytes less, and the prices start right after the item
        // number.
        QCOMPARE(sim->requests()[0].n, 54);
        QCOMPARE(onlyRequest(0xC5).left(5).toHex(' '), hex("02 01 07 F609").toHex(' '));
        api->endCommunication();
        connectTo(3, 10);
        api->writeMenuItem_OT(at(2014, 3, 15), at(2014, 3, 14, 13, 30), 14, 7, 2, "Řízek", "40");
        QCOMPARE(sim->requests()[0].n, 55);
        // Here both dates are sent unpacked, as day, month and a 16-bit year with the low byte
        // first (2014 = 0x07DE). The first is the menu day; the second, 14.3. at 13:30, is split,
        // with 0D 1E for the time placed before its date. The name field is 31 bytes wide, 9 fewer
        // than on the dispensing terminal.
        QCOMPARE(onlyRequest(0xC0).toHex(' '), (hex("0F 03 DE07 0E 02 07 0D 1E 0E 03 DE07 A00F 0000 0000 0000 0000") +
                                                QByteArray("\xD8\xEDzek") + QByteArray(26, ' '))
                                                   .toHex(' '));
        sim->clearRequests();
        api->writeMenuTypeDescription_OT(3, "Večeře");
        // The literal is broken up after \xE8 and \xF8 because the following e is a hexadecimal
        // digit and would be read as part of the escape.
        QCOMPARE(onlyRequest(0xAC).toHex(' '), (hex("03") + QByteArray("Ve\xE8" "e\xF8" "e?    ")).toHex(' '));
    }

    // The layout grows with the firmware of kind 4: the date comes with 11, the byte from the
    // third argument (05) with 19 in an order, but only with 20 in a cancellation. Firmware 19 is
    // therefore the one row where the two commands disagree about that byte. Kinds 10 and 6 keep
    // shorter forms whatever their firmware number in these rows.
    void ordersAndCancellations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QByteArray>("order");  // data after the row number
        QTest::addColumn<QByteArray>("cancel");
        const QByteArray common = hex("0123456789 02 07 01 03");
        QTest::newRow("VT 10") << 4 << 10 << common + hex("01") << common;
        QTest::newRow("VT 11") << 4 << 11 << common + hex("0F030E01") << common + hex("0F030E");
        QTest::newRow("VT 19") << 4 << 19 << common + hex("0F030E0501") << common + hex("0F030E");
        QTest::newRow("VT 20") << 4 << 20 << common + hex("0F030E0501") << common + hex("0F030E05");
        QTest::newRow("RJ_VT") << 10 << 15 << common + hex("0F030E01") << common + hex("0F030E");
        QTest::newRow("VBT") << 6 << 20 << common + hex("01") << common;
    }

    // A cancellation repeats the order's fields without the row number in front and without the
    // closing 01, so the terminal has to find the order by its contents. The final check confirms
    // that it did: the order written first is gone from its table.
    void ordersAndCancellations()
    {
        QFETCH(int, kind);
        QFETCH(int, firmware);
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, cancel);
        connectTo(std::uint8_t(kind), std::uint8_t(firmware));
        api->writeOrder_VT(7, "0123456789", 5, 7, 2, 1, 3, at(2014, 3, 15));
        QCOMPARE(onlyRequest(0xC3).toHex(' '), (hex("0700") + order).toHex(' '));
        sim->clearRequests();
        api->disableOrder_VT("0123456789", 5, 7, 2, 1, 3, at(2014, 3, 15));
        QCOMPARE(onlyRequest(0xC7).toHex(' '), cancel.toHex(' '));
        QCOMPARE(sim->withState([](Sim::State& s) { return int(s.orders.size()); }), 0);
    }

    // The balance is a fraction of days sent as decimal digits: 1.5 days are 36 hours, giving tens
    // 3 in one byte and units 6 in the upper half of the next (03 60). The plan list "0;1;x"
    // becomes 01 02 00, each number raised by one and the unreadable entry sent as 0.
    void timeBalanceRow()
    {
        connectTo(1, 10);
        api->WriteIthRowOfTable(3, "0123456789", "Jan Novák", at(2014, 12, 24), 1.5, 0x3, true, "0;1;x");
        QCOMPARE(sim->requests()[0].n, 51);
        QCOMPARE(onlyRequest(0xA7).toHex(' '), (hex("0300 0123456789 D2 24 03 60 0E FFFF 00") +
                                                QByteArray("Jan Nov\xE1k           ") + hex("010200") +
                                                QByteArray(9, '\0') + QByteArray(3, '\0'))
                                                   .toHex(' '));
        sim->clearRequests();
        api->WriteIthRowOfTable(3, "0123456789", "", at(2014, 1, 5), -0.75, 0, false, "");
        // 18 hours negative: 0x80 | tens 1; units 8, minutes 0
        QCOMPARE(onlyRequest(0xA7).mid(7, 5).toHex(' '), hex("01 05 81 80 00").toHex(' '));
    }

    // Plans are numbered from 0 for the caller and from 1 on the wire, which leaves 0 free for an
    // unused slot and explains why 254 is the highest plan accepted.
    void controllerRowAndPlans()
    {
        connectTo(2, 20);
        QStringList plans;
        for (int i = 0; i < 13; ++i)
            plans << QString::number(i);
        api->WriteIthRowOfTable_RJ(1, "0123456789", 0x00010001, 0x80000000, plans.join(';'));
        // The relay masks go out with all 32 bits mirrored: 0x00010001 becomes 80008000 and
        // 0x80000000 becomes 00000001. Of the 13 plans the row takes the first 12, sent as 01 to
        // 0C; the last one is left out.
        QCOMPARE(onlyRequest(0xA7).toHex(' '),
                 hex("0100 0123456789 80008000 00000001 80 0102030405060708090A0B0C").toHex(' '));
        sim->clearRequests();
        api->writeAdditionalAccessPlans(1, "0123456789", "5;6");
        QCOMPARE(onlyRequest(0xB4).toHex(' '), (hex("0100 0123456789 0607") + QByteArray(22, '\0')).toHex(' '));
        sim->clearRequests();
        api->writeAccessPlan_RJ(4, at(1899, 12, 30, 6, 30), at(1899, 12, 30, 14, 0), 0x1F, 0x0103);
        // The mirroring is by byte here, with the low byte first: the days 0x1F become F8, and
        // 0x0103 becomes C0 (from 03) and 80 (from 01).
        QCOMPARE(onlyRequest(0xB1).toHex(' '), hex("05 F8 06 1E 0E 00 C0 80").toHex(' '));
        sim->clearRequests();
        api->writeAccessPlansForRelay(2, {0, 4});
        QCOMPARE(onlyRequest(0xB2).toHex(' '), hex("02 01 05").toHex(' '));
        // The command byte, the relay and 54 plans fill the 56 bytes a packet can carry; the 55th
        // plan makes it 57 and has to be refused, not cut off.
        QList<int> many(55, 1);
        QVERIFY(failureOf([&] { api->writeAccessPlansForRelay(2, many); }).contains("nevejde"));
        QVERIFY(failureOf([&] { api->writeAccessPlansForRelay(2, many.mid(0, 54)); }).isEmpty());
    }

    // Follows a whole group: begin asks for the count, each receive call fetches one record and
    // acknowledges it, and the result turns true with the last one. canContinue stays false after
    // a success, as it only tells whether reading may go on after an exception. The end call sends
    // nothing, as the command list shows.
    void receivingOrders()
    {
        connectTo(3, 10);
        queue({kOrderWithItem, kOrderWithoutItem});
        QCOMPARE(api->beginOrdersReceiving_OT(), 2);
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        bool canContinue = true;
        QVERIFY(!api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue));
        QCOMPARE(key, QStringLiteral("0123456789"));
        QCOMPARE(item, 5);
        QCOMPARE(type, 2);
        QCOMPARE(count, 1);
        QCOMPARE(QDateTimeFromDateTime(day), QDateTime(QDate(2013, 5, 31), QTime(0, 0)));
        QCOMPARE(QDateTimeFromDateTime(stamp), QDateTime(QDate(2013, 5, 30), QTime(10, 59, 30)));
        QVERIFY(!canContinue);
        QVERIFY(api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue));
        QCOMPARE(key, QStringLiteral("0ABC0012FF"));
        // The clear flag bit wins over the item byte 09, giving item -1 and count 0, while the
        // menu type is still decoded.
        QCOMPARE(item, -1);
        QCOMPARE(count, 0);
        QCOMPARE(type, 1);
        api->endOrdersReceiving_OT();
        QCOMPARE(sim->withState([](Sim::State& s) { return s.acknowledged; }), 2);
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xA4, 0xA8, 0xAA, 0xA8, 0xAA}));
        // the acknowledgement echoes the record's bytes
        QCOMPARE(sim->requests()[2].data, kOrderWithItem.mid(1));
    }

    // A record that cannot be decoded must not block those behind it. It is acknowledged anyway,
    // the call throws with canContinue set to true, and the caller may go on reading.
    void recordThatFailsToDecode()
    {
        connectTo(3, 10);
        queue({kOrderBadStamp, kOrderWithItem});
        QCOMPARE(api->beginOrdersReceiving_OT(), 2);
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        bool canContinue = false;
        const QString failure =
            failureOf([&] { api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue); });
        QVERIFY2(failure.startsWith("general: Chyba při příjmu záznamu objednávky z terminálu. "
                                    "Chyba při dekódovaní záznamu objednávky přijatého z terminálu!\r"),
                 qPrintable(failure));
        // The raw packet bytes are kept in the message, since the terminal no longer has the
        // record. 0E is the length byte: 14 bytes from A8 to the end.
        QVERIFY2(failure.endsWith(" Data: 0E A8 01 23 45 67 89 47 B5 5D BC 6A 05 FA B4"), qPrintable(failure));
        QVERIFY(canContinue);
        // acknowledged all the same: the next record follows
        QVERIFY(api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue));
        QCOMPARE(item, 5);
        api->endOrdersReceiving_OT();
        QCOMPARE(sim->withState([](Sim::State& s) { return int(s.records.size()); }), 0);
    }

    // The counterpart of the test above: with no record left, the same decoding failure has to
    // clear canContinue, or a caller's loop would ask for a record that does not exist.
    void lastRecordFailingEndsTheGroup()
    {
        connectTo(3, 10);
        queue({kOrderBadStamp});
        api->beginOrdersReceiving_OT();
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        bool canContinue = true;
        QVERIFY(!failureOf([&] { api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue); })
                     .isEmpty());
        QVERIFY(!canContinue);
    }

    // The script answers the record request and drops the acknowledgement. The record is already
    // in hand by then, so it is delivered and the lost acknowledgement raises nothing. It is sent
    // once even though connectTo allowed three attempts.
    void failedAcknowledgementStillDelivers()
    {
        connectTo(3, 10);
        queue({kOrderWithItem});
        api->beginOrdersReceiving_OT();
        sim->clearRequests();
        sim->script({{Sim::Reply::Normal, 0, {}}, {Sim::Reply::Drop, 0, {}}});
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        bool canContinue = false;
        QVERIFY(api->receiveOrderRecord_OT(key, item, type, count, day, stamp, canContinue));
        QCOMPARE(item, 5);
        QCOMPARE(key, QStringLiteral("0123456789"));
        api->endOrdersReceiving_OT();
        // one attempt only for the acknowledgement
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xA8, 0xAA}));
    }

    // A dispense record has no day of its own: the day is the date part of the time stamp, set to
    // midnight. The byte after item 12 is the count, 2, and the item is valid without the flag bit
    // that orders need.
    void receivingDispenses()
    {
        connectTo(4, 12);
        queue({hex("A8 0123456789 07955DBC 6B 0C 02 00")});
        QCOMPARE(api->beginDispenseReceiving_VT(), 1);
        QString key;
        int item = 0, type = 0, count = 0;
        TDateTime day = 0, stamp = 0;
        bool canContinue = false;
        QVERIFY(api->receiveDispeseRecord_VT(key, item, type, count, day, stamp, canContinue));
        QCOMPARE(item, 12);
        QCOMPARE(type, 3);
        QCOMPARE(count, 2);
        QCOMPARE(QDateTimeFromDateTime(day), QDateTime(QDate(2013, 5, 30), QTime(0, 0)));
        api->endDispenseReceiving_VT();
    }

    // The result of the operation is bit 3 of the first stamp byte, above the day: 0F means
    // success and 07 does not. Unlike in orders, the operation number stands before the year byte.
    void controllerHistory()
    {
        connectTo(2, 20);
        queue({hex("A8 0123456789 0F955DBC 03 68"), hex("A8 0123456789 07955DBC 04 68")});
        QCOMPARE(api->beginHistoryReceiving(), 2);
        QString key;
        int operation = 0;
        TDateTime stamp = 0;
        bool success = false, canContinue = false;
        QVERIFY(!api->receiveOfHistoryRecord_RJ(key, operation, stamp, success, canContinue));
        QCOMPARE(operation, 3);
        QVERIFY(success);
        QVERIFY(api->receiveOfHistoryRecord_RJ(key, operation, stamp, success, canContinue));
        QCOMPARE(operation, 4);
        QVERIFY(!success);
        api->endHistoryReceiving();
        queue({hex("A8 0123456789 07B55DBC 04 68")});
        api->beginHistoryReceiving();
        // ZeltException gets its own handler ahead of the general one, because this failure has to
        // be an Exception that wraps the decoding error, reachable through inner(). failureOf
        // would give only the outer message.
        try {
            api->receiveOfHistoryRecord_RJ(key, operation, stamp, success, canContinue);
            QFAIL("decoded");
        } catch (const ZeltException&) {
            QFAIL("not wrapped");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Chyba při příjmu záznamu z terminálu. Data: 0C A8 01 23 45 67 89 07 B5 5D BC 04 68"));
            QVERIFY(e.inner()->Message().startsWith("Chyba při dekódovaní záznamu přijatého z terminálu!\r\n"));
        }
    }

    // A delayed copy of the previous record must not be delivered twice. a and b differ only in
    // the operation byte and share key and time, so the comparison has to cover the operation too.
    void timeBalanceHistorySkipsRepeats()
    {
        connectTo(1, 10);
        const QByteArray a = hex("A8 0123456789 07955DBC 01 68");
        const QByteArray b = hex("A8 0123456789 07955DBC 02 68");
        const QByteArray c = hex("A8 0ABC0012FF 07955DBC 01 68");
        queue({a, b, c});
        QCOMPARE(api->beginHistoryReceiving(), 3);
        sim->clearRequests();
        // the terminal answers the second and third request with its previous
        // answer first
        sim->script({{}, {}, {Sim::Reply::RepeatPrevious, 0, {}}, {}, {Sim::Reply::RepeatPrevious, 0, {}}, {}});
        QStringList got;
        QString key;
        int operation = 0;
        TDateTime stamp = 0;
        bool canContinue = false;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(api->receiveOfHistoryRecord(key, operation, stamp, canContinue), i == 2);
            got << key + ":" + QString::number(operation);
        }
        QCOMPARE(got, (QStringList{"0123456789:1", "0123456789:2", "0ABC0012FF:1"}));
        // There is one 0xA8 per record: the repeat is thrown away and the wait goes on for the
        // proper answer, without asking again.
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xA8, 0xAA, 0xA8, 0xAA, 0xA8, 0xAA}));
        QCOMPARE(sim->withState([](Sim::State& s) { return s.acknowledged; }), 3);
    }

    // Shows the price of skipping repeats: a genuine duplicate cannot be told from a delayed copy.
    // The call must then end with a time-out within the two attempts instead of waiting without
    // end, and clear canContinue.
    void timeBalanceHistoryOfAPeerThatOnlyRepeats()
    {
        connectTo(1, 10, 2);
        const QByteArray a = hex("A8 0123456789 07955DBC 01 68");
        // two identical records: the second is taken for a repeat of the first
        queue({a, a});
        QCOMPARE(api->beginHistoryReceiving(), 2);
        QString key;
        int operation = 0;
        TDateTime stamp = 0;
        bool canContinue = true;
        QVERIFY(!api->receiveOfHistoryRecord(key, operation, stamp, canContinue));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf([&] { api->receiveOfHistoryRecord(key, operation, stamp, canContinue); }),
                 QStringLiteral("Chyba při příjmu záznamu historie údálostí z terminálu. Vypršel timeout!"));
        QVERIFY(!canContinue);
        QVERIFY(clock.elapsed() < 5000);
        // not acknowledged: the terminal still holds it for the next reading
        QCOMPARE(sim->withState([](Sim::State& s) { return int(s.records.size()); }), 1);
    }

    // The times go as hour and minute bytes, 13:30 being 0D 1E. The count has 16 bits with the low
    // byte first, 600 = 0x0258, so 70000 is refused; reading it back shows that the terminal
    // stored the same number.
    void dispenseTimesAndCounts()
    {
        connectTo(4, 12);
        api->writeDispenseTime_VT(1, at(1899, 12, 30, 11, 0), at(1899, 12, 30, 13, 30), 2, 3, 4);
        QCOMPARE(onlyRequest(0xC2).toHex(' '), hex("01 0B 00 0D 1E 02 03 04").toHex(' '));
        sim->clearRequests();
        api->writeOrderCount_VT(600);
        QCOMPARE(onlyRequest(0xC1).toHex(' '), hex("5802").toHex(' '));
        QCOMPARE(api->readOrderCount_VT(), 600);
        QVERIFY(failureOf([&] { api->writeOrderCount_VT(70000); }).contains("velikost tabulky objednávek"));
    }
};

// The main function made here runs without a GUI. The .moc file has to be included below because
// the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ZeltDataTest)
#include "tst_zelt_data.moc"
