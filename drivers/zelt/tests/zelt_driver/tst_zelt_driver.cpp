/*
 * Calls the built driver library through its exported functions and checks the effect in a
 * simulated terminal that listens on the local host. Every test gets a new simulator, while the
 * loaded library is shared by all of them. A test normally opens a terminal with a chosen type,
 * role, product and firmware, which registers it, begins communication and forgets the packets
 * sent so far. It then runs sequences of begin, send or receive, and end, and compares returned
 * values, Czech error texts and the bytes stored in the simulator. Cleanup closes the handle
 * before the simulator goes away.
 */
#include "drivers/common/harness/DriverHarness.h"

#include "foundation/DateTimeValue.h"

#include "ZeltSimulator.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace DriverABI;
using Sim = ZeltSimulator;

namespace {
// fromHex skips characters that are not hex digits, so the blanks in the literals just group the
// fields.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Day zero of TDateTime is 30.12.1899, so at(1899, 12, 30, 11) is a bare time of day, 11:00, as
// the dispense times need it.
TDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, mi, s));
}
} // namespace

class ZeltDriverTest : public QObject {
    Q_OBJECT

private:
    DriverHarness driver;
    std::unique_ptr<Sim> sim;
    // Positive while a terminal is registered; close() puts it back to -1.
    int handle = -1;

    QString parameters(const QString& typeCode, const QString& extra = QString())
    {
        // The values are filled in before `extra` is appended, so a percent sign in `extra` would
        // not be taken for a placeholder. Entries are separated by a carriage return.
        return QStringLiteral("Type Code=%1\rIP address=127.0.0.1\rUDP port=%2\rComm timeout=400\rComm attempts=3\r")
                   .arg(typeCode)
                   .arg(sim->port()) +
               extra;
    }

    // Registers and opens a communication; false with the driver's error.
    bool open(const QString& typeCode, int kind, std::uint8_t product, std::uint8_t firmware,
              const QString& extra = QString(), int daysAhead = 0)
    {
        // Must come before beginCommunication, where the driver compares the terminal's product
        // with the configured type and role.
        sim->setProduct(product, firmware);
        QString err;
        handle = driver.registerTerminal_("T1", kind, daysAhead, parameters(typeCode, extra), &err);
        if (handle < 0) {
            qWarning("%s", qPrintable(err));
            return false;
        }
        // When this fails the handle stays registered, so the test can still ask for
        // lastError(handle).
        const bool ok = driver.beginCommunication(handle, 2, u"") == LB_TRUE;
        // Packet checks in the tests thus begin after the opening exchange.
        sim->clearRequests();
        return ok;
    }

    // Can be called twice or after a failed open, since without a positive handle it does nothing
    // but reset it.
    void close()
    {
        if (handle > 0) {
            driver.endCommunication(handle);
            driver.unRegisterTerminal(handle);
        }
        handle = -1;
    }

    template <class F>
    auto state(F&& f)
    {
        return sim->withState(std::forward<F>(f));
    }

    // QFAIL returns from this helper and not from the test, so the failure is recorded with the
    // driver's text but the test's next steps still run.
    void ok(LongBool result)
    {
        if (result != LB_TRUE)
            QFAIL(qPrintable(driver.lastError(handle)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(driver.load(QStringLiteral(ZELT_LIBRARY)), qPrintable(driver.error()));
    }

    void init()
    {
        sim = std::make_unique<Sim>();
        QVERIFY(sim->start());
        sim->useStatefulTerminal();
    }

    void cleanup()
    {
        // The communication is ended first, while the simulator can still answer.
        close();
        sim.reset();
    }

    void libraryExportsOnlyTheContract()
    {
        QProcess nm;
        nm.start("nm", {"-D", "--defined-only", QStringLiteral(ZELT_LIBRARY)});
        QVERIFY(nm.waitForFinished(10000));
        QStringList names;
        // A line of nm ends with the symbol name, after address and type. Both lists are sorted,
        // as the order carries no meaning; a surplus export fails the test just like a missing
        // one.
        for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            names << line.split(' ', Qt::SkipEmptyParts).last();
        names.sort();
        QStringList expected = DriverHarness::exportNames();
        expected.sort();
        QCOMPARE(names, expected);
        QVERIFY(QFileInfo(QStringLiteral(ZELT_LIBRARY)).fileName() == "libZelt_R.so");
        QVERIFY(driver.defaultParams().startsWith("Type Code=OT\rIP address=\r"));
    }

    // Product 3 reports itself as OT while the parameters say VT, so beginCommunication fails and
    // names both types.
    void typeMismatch()
    {
        QVERIFY(!open("VT", 1, 3, 10));
        QCOMPARE(driver.lastError(handle), QStringLiteral("Chybně nastaven typ terminálu!\rPři komunikaci zjištěn "
                                                          "terminál typu: OT.\rV nastavení terminálu je nastaven typ: VT !"));
    }

    // Here type and product agree, but the role does not: kind 1 asks for dispensing from an OT,
    // kind 0 for ordering from a VT.
    void roleMismatch()
    {
        QVERIFY(!open("OT", 1, 3, 10));
        QCOMPARE(driver.lastError(handle), QStringLiteral("Funkce výdejového terminálu je umožněna jen terminály typu: VT, "
                                                          "VBT, RJ !\rAktuální terminál je typu: OT !"));
        // Gives up the first registration before open() overwrites the handle.
        close();
        QVERIFY(!open("VT", 0, 4, 10));
        QCOMPARE(driver.lastError(handle), QStringLiteral("Funkce objednávacího terminálu je umožněna jen terminálem typu: "
                                                          "OT !\rAktuální terminál je typu: VT !"));
    }

    void keyReadingIsNotSupported()
    {
        QVERIFY(open("VT", 1, 4, 12));
        std::vector<char16_t> key(ShortTextCapacity + 1, u'\0');
        QCOMPARE(driver.readCurrentKeyID(handle, 2000, 0, key.data()), LB_FALSE);
        QCOMPARE(driver.lastError(handle),
                 QStringLiteral("Funkce čtení čísla naposleny načteného ID média není terminálem podporována!"));
    }

    void dispensingTerminalSession()
    {
        QVERIFY(open("VT", 1, 4, 12));
        ok(driver.sendTerminalSetting(handle, u"Výdej 1"));
        // Sending the setting takes three commands, and their order is checked too.
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xAE, 0xB6, 0xC8}));

        LongBool supported = 0;
        ok(driver.dispenseTimesSupported(handle, &supported));
        QCOMPARE(supported, -1);
        ok(driver.beginOfDispenseTimesSending(handle, 3));
        ok(driver.sendDispenseTime(handle, at(1899, 12, 30, 11), at(1899, 12, 30, 12), 1, 0, 0, 0));
        ok(driver.sendDispenseTime(handle, at(1899, 12, 30, 12), at(1899, 12, 30, 13), 2, 5, 6, 0));
        // The -1 marks the final entry, matching the count of 3 given at the beginning.
        ok(driver.sendDispenseTime(handle, at(1899, 12, 30, 17), at(1899, 12, 30, 18, 30), 3, 0, 0, -1));
        ok(driver.endOfDispenseTimesSending(handle));
        const auto times = state([](Sim::State& s) { return s.dispenseTimes; });
        QCOMPARE(int(times.size()), 10);
        // Start and end as hour and minute, the type, then the two values 5 and 6: 0C 00 0D 00 is
        // 12:00 to 13:00. In the next entry 11 00 12 1E is 17:00 to 18:30. Entries are numbered
        // from 1, and those not sent hold zeros, so no old times stay in force.
        QCOMPARE(times.at(2).toHex(' '), hex("0C 00 0D 00 02 05 06").toHex(' '));
        QCOMPARE(times.at(3).toHex(' '), hex("11 00 12 1E 03 00 00").toHex(' '));
        for (int i = 4; i <= 10; ++i)
            QCOMPARE(times.at(i), QByteArray(7, '\0'));

        // a menu: the table is reset at the start
        ok(driver.beginOfMenuSending(handle, 1, 2));
        // The prices come once with a comma and once with a point; both must be accepted.
        ok(driver.sendMenuItem(handle, at(2014, 3, 15), 0, 1, 7, 1, u"Guláš", u"25,50", 0));
        ok(driver.sendMenuItem(handle, at(2014, 3, 15), 0, 2, 8, 2, u"Řízek", u"30.00", -1));
        ok(driver.endOfMenuSending(handle));
        const auto menu = state([](Sim::State& s) { return s.menu; });
        QCOMPARE(menu.size(), 2);
        // 79 8E packs the date with the high byte first: 15 << 11, plus 3 << 7, plus 14, is 0x798E
        // for 15.3.2014. The price has the low byte first: B8 0B is 0x0BB8, 3000, for 30.00.
        QCOMPARE(menu[1].left(7).toHex(' '), hex("02 02 08 79 8E B80B").toHex(' '));
    }

    void exchangeOfOrders()
    {
        QVERIFY(open("VT", 1, 4, 20));
        const QByteArray existing = hex("0123456789 01 07 01 00 0F030E 00 01");
        state([&](Sim::State& s) {
            // Ten rows, numbered from 0, of which row 3 alone matches the order to be deleted
            // below.
            s.orderCount = 10;
            for (int row = 0; row < 10; ++row)
                s.orders[row] = row == 3 ? existing : hex("0ABC0012FF 01 01 01 00 0F030E 00 01");
            return 0;
        });
        LongBool recOK = 0;
        ok(driver.beginOfExchangeOrdersSending(handle, 3));
        ok(driver.sendExchangeOrder(handle, u"1111111111", u"", 2, 9, 1, 1, 0, at(2014, 3, 15), 0, 0, &recOK));
        QCOMPARE(recOK, -1);
        // The first -1 asks for deletion. Key, item 7 and day match row 3, which is therefore
        // removed and not refilled: the new orders go to rows 10 and 11.
        ok(driver.sendExchangeOrder(handle, u"0123456789", u"", 0, 7, 1, 1, 0, at(2014, 3, 15), -1, 0, &recOK));
        QCOMPARE(recOK, -1);
        ok(driver.sendExchangeOrder(handle, u"2222222222", u"", 3, 9, 1, 1, 0, at(2014, 3, 15), 0, -1, &recOK));
        ok(driver.endOfExchangeOrdersSending(handle));
        QList<int> sizes;
        // The row count is in the first two data bytes, low byte first. The casts keep a byte
        // above 0x7F from becoming negative. Room is first made for all three announced orders, 10
        // + 3, and at the end cut to the 12 rows in use.
        for (const Sim::Request& r : sim->requests())
            if (r.command == 0xC1)
                sizes << (std::uint8_t(r.data[0]) | std::uint8_t(r.data[1]) << 8);
        QCOMPARE(sizes, (QList<int>{13, 12}));
        QCOMPARE(state([](Sim::State& s) { return s.orderCount; }), 12);
        const auto orders = state([](Sim::State& s) { return s.orders; });
        QVERIFY(!orders.count(3));
        QCOMPARE(orders.at(10).left(5), hex("1111111111"));
        QCOMPARE(orders.at(11).left(5), hex("2222222222"));
        QCOMPARE(orders.at(11).mid(12, 2).toHex(' '), hex("03 01").toHex(' '));
    }

    void controllerPlansFromOrders()
    {
        QVERIFY(open("RJ", 1, 2, 10, "Rights according to orders=1"));
        // Cuts off the time, since menu and orders are for whole days.
        const TDateTime today = std::floor(Now());
        // The second pass sends everything again and must give the same result, so plans left from
        // the first one may not add up or shift the numbers.
        for (int pass = 0; pass < 2; ++pass) {
            ok(driver.beginOfMenuSending(handle, 1, 4));
            ok(driver.sendMenuItem(handle, today, 0, 0, 1, 1, u"Polévka", u"", 0));
            ok(driver.sendMenuItem(handle, today, 0, 1, 2, 2, u"Guláš", u"", 0));
            ok(driver.sendMenuItem(handle, today, 0, 2, 3, 2, u"Řízek", u"", 0));
            // An item for tomorrow; it must get no plan, so four menu items lead to three plans.
            ok(driver.sendMenuItem(handle, today + 1, 0, 0, 4, 2, u"Zítra", u"", -1));
            ok(driver.beginOfDispenseTimesSending(handle, 2));
            ok(driver.sendDispenseTime(handle, at(1899, 12, 30, 11), at(1899, 12, 30, 12), 1, 0, 0, 0));
            ok(driver.sendDispenseTime(handle, at(1899, 12, 30, 11, 30), at(1899, 12, 30, 14), 2, 0, 0, -1));
            ok(driver.endOfDispenseTimesSending(handle));
            ok(driver.beginOfUserInfoSending(handle, 0, 2));
            ok(driver.sendUserInfo(handle, u"0123456789", u"1", u"Jan", u"Novák", 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0, 0));
            ok(driver.sendUserInfo(handle, u"0ABC0012FF", u"2", u"Eva", u"Malá", 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0, -1));
            ok(driver.endOfUserInfoSending(handle));
            ok(driver.beginOfOrdersSending(handle, 2));
            ok(driver.sendOrder(handle, u"0123456789", u"1", 1, 2, 2, 1, 0, today, 0));
            ok(driver.sendOrder(handle, u"0123456789", u"1", 2, 3, 2, 1, 0, today, -1));
            ok(driver.endOfOrdersSending(handle));

            const auto plans = state([](Sim::State& s) { return s.accessPlans; });
            QCOMPARE(int(plans.size()), 3);
            // One bit for the day of the week, from 0x80 for Monday down to 0x02 for Sunday. On a
            // Wednesday dayOfWeek() is 3, index 2, so 0x20.
            const QByteArray week(1, char(QByteArray::fromHex("80402010080402")[QDate::currentDate().dayOfWeek() - 1]));
            // plan 1 (sent as 2): reader 2, the meat dispense time 11:30 - 14:00
            QCOMPARE(plans.at(2).toHex(' '), (week + hex("0B 1E 0E 00 40 00")).toHex(' '));
            // plan 2 (sent as 3): reader 3
            QCOMPARE(plans.at(3).toHex(' '), (week + hex("0B 1E 0E 00 20 00")).toHex(' '));
            // The soup is type 1, so its plan has the first dispense time, 11:00 to 12:00. The
            // reader is a bit counted from the top: 0x80, 0x40, 0x20 for readers 1 to 3.
            QCOMPARE(plans.at(1).toHex(' '), (week + hex("0B 00 0C 00 80 00")).toHex(' '));
            const auto cards = state([](Sim::State& s) { return s.cards; });
            // the person with orders: full relay access off, plans 1 and 2
            QCOMPARE(cards.at(0).toHex(' '),
                     hex("0123456789 FFFFFFFF 00000000 00 0203 00000000000000000000").toHex(' '));
            // Nobody ordered for the second person, so the relay byte and the first plan byte are
            // both zero.
            QCOMPARE(cards.at(1).mid(13, 2).toHex(' '), hex("0000").toHex(' '));
        }
    }

    // With this format the 16-digit key 1234ABCD00000000 is kept in the terminal as the five bytes
    // 00 1234ABCD. The test checks both directions: sending a card and receiving a record.
    void acsLineKeys()
    {
        QVERIFY(open("VT", 1, 4, 12, "ACS-Line id format=1"));
        ok(driver.beginOfUserInfoSending(handle, 0, 1));
        ok(driver.sendUserInfo(handle, u"1234ABCD00000000", u"1", u"Jan", u"Novák", 1, 1, 2, 3, 0, 0, 0, 0, 10, -5,
                               nullptr, 0, -1));
        QCOMPARE(state([](Sim::State& s) { return s.cards.at(0).left(5); }).toHex(' '), hex("001234ABCD").toHex(' '));
        QCOMPARE(state([](Sim::State& s) { return s.idCount; }), 1);

        state([](Sim::State& s) {
            s.records.push_back(QByteArray::fromHex("A8 001234ABCD 07955DBC 6B 0C 02 00"));
            return 0;
        });
        Integer count = 0;
        // threaded starts as -1, so the 0 expected below must have been written by the driver.
        LongBool threaded = -1, last = 0, successful = 0, canContinue = 0;
        ok(driver.beginOfDispenseReceiving(handle, &count, &threaded));
        QCOMPARE(count, 1);
        QCOMPARE(threaded, 0);
        std::vector<char16_t> id(257), key(257);
        Integer item = 0, type = 0, portions = 0;
        TDateTime day = 0, stamp = 0;
        ok(driver.receiveOfDispenseRecord(handle, id.data(), key.data(), &item, &type, &portions, &day, &stamp,
                                          &successful, &canContinue, &last));
        QCOMPARE(DriverHarness::fromBuffer(key.data()), QStringLiteral("1234ABCD00000000"));
        QCOMPARE(DriverHarness::fromBuffer(id.data()), QStringLiteral("T1"));
        QCOMPARE(last, -1);
        QCOMPARE(successful, -1);
        QCOMPARE(item, 12);
        ok(driver.endOfDispenseReceiving(handle));
        // The single record leaves the terminal when the receiving is ended.
        QCOMPARE(state([](Sim::State& s) { return int(s.records.size()); }), 0);
    }

    void clockKeepsTheCardCount()
    {
        QVERIFY(open("VT", 1, 4, 12));
        ok(driver.sendCurrentDateTime(handle, at(2013, 12, 31, 23, 59, 58)));
        QCOMPARE(state([](Sim::State& s) { return s.idCount; }), 120);
        // Each byte reads as two decimal digits: 31 12 13 23 59 58 is 31.12.2013 23:59:58.
        QCOMPARE(state([](Sim::State& s) { return s.clock; }).toHex(' '), hex("311213235958").toHex(' '));
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xA4, 0xA5}));
    }

    void orderingTerminalSession()
    {
        QVERIFY(open("OT", 0, 3, 10));
        LongBool supported = 0;
        ok(driver.menuTypeDescriptionSupported(handle, &supported));
        QCOMPARE(supported, -1);
        ok(driver.sendMenuTypeDescriptionItem(handle, 1, u"Oběd", -1));
        // The literal is split because the letter d is a hex digit and would otherwise be read as
        // part of the escape \xEC, the single-byte code of ě.
        QCOMPARE(state([](Sim::State& s) { return s.menuTypes.at(1); }), QByteArray("Ob\xEC" "d?      "));
        ok(driver.beginOfMenuSending(handle, 1, 1));
        // In the bytes checked next, 10 03 is day 16 and month 3, and DE 07 with the low byte
        // first is 2014.
        ok(driver.sendMenuItem(handle, at(2014, 3, 15), 0, 3, 7, 1, u"Guláš", u"25", -1));
        // no deadline: midnight after the menu day
        QCOMPARE(state([](Sim::State& s) { return s.menu.at(0).mid(7, 6); }).toHex(' '),
                 hex("00 00 10 03 DE 07").toHex(' '));
        ok(driver.beginOfUserInfoSending(handle, 0, 1));
        // Amounts are stored in hundredths, high byte first. -12.5 becomes -1250, FFFFFB1E; -500
        // arrives with its sign turned, as 50000, 0000C350.
        ok(driver.sendUserInfo(handle, u"0123456789", u"1", u"Jan", u"Novák", 4, 1, 3, 1, 0, 0, 0, 0, -12.5, -500,
                               nullptr, 0, -1));
        QCOMPARE(state([](Sim::State& s) { return s.cards.at(0).mid(7, 10); }).toHex(' '),
                 hex("FFFFFB1E 0000C350 04 03").toHex(' '));

        state([](Sim::State& s) {
            s.records.push_back(QByteArray::fromHex("A8 0123456789 47955DBC 6A 05 FA B4"));
            // B5 in place of 95 makes the month 13, which cannot be decoded.
            s.records.push_back(QByteArray::fromHex("A8 0123456789 47B55DBC 6A 05 FA B4"));
            s.records.push_back(QByteArray::fromHex("A8 0ABC0012FF 07955DBC 69 09 FA B4"));
            return 0;
        });
        Integer count = 0;
        LongBool threaded = -1;
        ok(driver.beginOfOredrsReceiving(handle, &count, &threaded));
        QCOMPARE(count, 3);
        QStringList got;
        // Runs by the count, since a failed call need not end the reading. override_ starts as 7,
        // so the expected 1 shows that it was written.
        for (int i = 0; i < count; ++i) {
            std::vector<char16_t> id(257), key(257);
            Integer item = 0, type = 0, portions = 0, override_ = 7;
            TDateTime day = 0, stamp = 0;
            LongBool canContinue = 0, last = 0;
            const LongBool r = driver.receiveOfOrderRecord(handle, id.data(), key.data(), &item, &type, &portions,
                                                           &day, &stamp, &override_, &canContinue, &last);
            if (r == LB_TRUE)
                got << DriverHarness::fromBuffer(key.data()) + "/" + QString::number(item) + "/" +
                           QString::number(override_) + (last ? "/last" : "");
            else
                got << (canContinue ? "error, may continue" : "error");
        }
        QCOMPARE(got, (QStringList{"0123456789/5/1", "error, may continue", "0ABC0012FF/-1/1/last"}));
        // The error text ends with the raw packet and is still there after the third record was
        // received without error.
        QVERIFY(driver.lastError(handle).endsWith(" Data: 0E A8 01 23 45 67 89 47 B5 5D BC 6A 05 FA B4"));
        ok(driver.endOfOrderReceiving(handle));
        QCOMPARE(state([](Sim::State& s) { return int(s.records.size()); }), 0);
    }

    // 70000 is more than 16 bits can hold. The driver refuses it before sending anything, so the
    // request list emptied by open() stays empty.
    void oversizedCardCount()
    {
        QVERIFY(open("VT", 1, 4, 12));
        QCOMPARE(driver.beginOfUserInfoSending(handle, 0, 70000), LB_FALSE);
        QVERIFY(driver.lastError(handle).contains("70000"));
        QCOMPARE(sim->requests().size(), 0);
    }
};

// Supplies main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(ZeltDriverTest)
#include "tst_zelt_driver.moc"
