/*
 * Drives TZeltAPI against a simulated terminal and checks the exact bytes of set-up requests, the
 * decoding of answers, the refusal of out-of-range arguments and the text of the connection
 * report. A test connects as a given terminal kind and firmware, calls the API, then looks at the
 * simulator's request log or at the returned value or error. init() starts the link with canned
 * answers, and a test replaces single answers where it needs others. The log grows across calls,
 * so tests clear it before they check a further request.
 */
#include "drivers/zelt/ZeltAPI.h"

#include "ZeltSimulator.h"
#include "ZeltTestSupport.h"

#include <QtTest>

#include <memory>

using Sim = ZeltSimulator;

namespace {
// Report goldens: a value line with the tab count written out by hand.
QString L(const QString& label, int tabs, const QString& value)
{
    return label + QString(tabs, QLatin1Char('\t')) + value + QLatin1Char('\r');
}
// A section heading: the title and a rule of 93 dashes, both ended by CR alone.
QString S(const QString& title)
{
    return title + QLatin1Char('\r') + QString(93, QLatin1Char('-')) + QLatin1Char('\r');
}
const QString B = QStringLiteral("\r");

// Expected network section, shared by both full reports. The values mirror the canned network
// record that netParametersRoundTrip() sends back in binary, so a change to one has to be made in
// the other too.
QString netSection()
{
    return S("Síťové parametry terminálu:") + L("IP adresa: ", 3, "192.168.1.50") + L("UDP port: ", 3, "12346") +
           L("Maska: ", 3, "255.255.255.0") + L("Brána: ", 3, "192.168.1.1") +
           L("On-line server IP: ", 2, "192.168.1.10") + L("On-line server UDP port: ", 1, "12348") +
           L("MAC adresa: ", 3, "00-1A-2B-3C-4D-5E") + B;
}

// Shared by both full reports. The command behind this section is 0xB9, the one
// reportStopsAtTheFirstFailure() leaves unanswered.
QString resetSection()
{
    return S("Počty jednotlivých druhů resetů terminálu:") + L("Power fail reset:", 2, "3") +
           L("External reset:", 3, "1") + L("Watchdog reset:", 3, "0") + L("Crystal fail reset:", 2, "0") + B;
}
} // namespace

class ZeltSetupTest : public QObject {
    Q_OBJECT

private:
    // Holds the simulator, the parameters and the API object. It must stay declared before the
    // references below, which bind to its members during construction.
    ZeltLink link;
    // Refers to the unique_ptr itself and not to the simulator, so it stays valid even if the link
    // puts another object into the pointer.
    std::unique_ptr<Sim>& sim = link.sim;
    TTerminalParameters& params = link.params;
    std::unique_ptr<TZeltAPI>& api = link.api;

    // Kind and firmware together decide the record lengths and permitted ranges that the tests
    // look at. Tests that expect a silent terminal pass fewer attempts than the default 3.
    void connectTo(std::uint8_t kind, std::uint8_t firmware, int attempts = 3, int timeout = 400)
    {
        link.connectTo(kind, firmware, attempts, timeout);
    }

    // The returned bytes leave out the command byte, whereas a request's n counts it: 9 data bytes
    // go with n = 10 in clockBytes().
    QByteArray onlyRequest(std::uint8_t command) { return onlyRequestData(*sim, command); }

private Q_SLOTS:
    // QtTest calls this before each test function and, for data-driven ones, before each row, so
    // the canned answers are loaded anew every time.
    void init()
    {
        QVERIFY(link.start());
        sim->useCannedRecords();
    }

    void cleanup() { link.stop(); }

    // The clock goes out as BCD: day, month, century, year, hour, minute, second, so 31.12.2013
    // 23:59:58 is 31 12 20 13 23 59 58. The ID count follows in binary, low byte first: 0x1234
    // gives 34 12. With false as the second argument, the day and hour bytes are both sent as 80
    // and the rest stays the same.
    void clockBytes()
    {
        connectTo(4, 12);
        TTerminalInfoRec info;
        info.DateAndTime = EncodeDateTime(QDate(2013, 12, 31), QTime(23, 59, 58));
        info.IDCount = 0x1234;
        api->setTerminalInfo(info, true);
        QCOMPARE(onlyRequest(0xA5).toHex(' '), hex("31122013235958 3412").toHex(' '));
        QCOMPARE(sim->requests()[0].n, 10);
        sim->clearRequests();
        api->setTerminalInfo(info, false);
        QCOMPARE(onlyRequest(0xA5).toHex(' '), hex("80122013805958 3412").toHex(' '));
    }

    // Kind 2 with firmware 27 gets four bytes after the seven clock bytes instead of two, hence n
    // = 12 and not 10. IDCount isn't set here, and the four bytes are expected to be zero.
    void clockOfNewControllers()
    {
        connectTo(2, 27);
        TTerminalInfoRec info;
        info.DateAndTime = EncodeDateTime(QDate(2013, 12, 31), QTime(23, 59, 58));
        api->setTerminalInfo(info, true);
        QCOMPARE(sim->requests()[0].n, 12);
        QCOMPARE(onlyRequest(0xA5).toHex(' '), hex("31122013235958 0000 0000").toHex(' '));
    }

    void clockRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<QString>("error");
        // An answer starts by repeating the command byte. Then come day, month, two-digit year,
        // hour, minute and second in BCD, without the century that is sent when writing, and two
        // counts with the low byte first: 78 00 is 120 and 07 00 is 7.
        QTest::newRow("canned") << hex("A4241215134530 7800 0700") << QDateTime(QDate(2015, 12, 24), QTime(13, 45, 30))
                                << "";
        // The two-digit year turns over between 49 and 50: 49 is read as 2049 and 50 as 1950.
        QTest::newRow("year 49") << hex("A4010149000000 0000 0000") << QDateTime(QDate(2049, 1, 1), QTime(0, 0)) << "";
        QTest::newRow("year 50") << hex("A4010150000000 0000 0000") << QDateTime(QDate(1950, 1, 1), QTime(0, 0)) << "";
        // The low digit of 0A is above 9, so it can't be BCD; the message must name the byte.
        QTest::newRow("not BCD") << hex("A40A0115000000 0000 0000") << QDateTime() << "0x0A";
        // These digits are valid BCD, but the day doesn't exist, nor does the hour in the next
        // row. Decoding has to check the calendar and the clock as well.
        QTest::newRow("31 February") << hex("A4310215000000 0000 0000") << QDateTime() << "datum";
        QTest::newRow("hour 24") << hex("A4010115240000 0000 0000") << QDateTime() << "čas";
    }

    void clockRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QDateTime, expected);
        QFETCH(QString, error);
        connectTo(4, 12);
        sim->setAnswer(0xA4, answer);
        TTerminalInfoRec info;
        const QString failure = failureOf([&] { api->getTerminalInfo(info); });
        if (error.isEmpty()) {
            QCOMPARE(failure, QString());
            QCOMPARE(QDateTimeFromDateTime(info.DateAndTime), expected);
        } else {
            QVERIFY2(failure.startsWith("general: Chyba při příjmu stavových informací terminálu.\r"
                                        "Chyba při dekódovaní stavových informací terminálu!\r"),
                     qPrintable(failure));
            QVERIFY2(failure.contains(error), qPrintable(failure));
        }
        if (QTest::currentDataTag() == QByteArray("canned")) {
            QCOMPARE(info.IDCount, 120);
            QCOMPARE(info.RecordCount, 7);
        }
    }

    void operationNames_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QByteArray>("data"); // after operation and language
        const QByteArray zeros20(20, '\0');
        // Names that are sent as 20 zero bytes instead of blank-padded text: "disable" in lower or
        // upper case, a star, zeros in one or three digits, and blanks.
        QTest::newRow("disable") << 10 << "disable" << false << zeros20;
        QTest::newRow("DISABLE") << 10 << "DISABLE" << false << zeros20;
        QTest::newRow("star") << 10 << "*" << false << zeros20;
        QTest::newRow("000") << 10 << "000" << false << zeros20;
        QTest::newRow("0") << 10 << "0" << false << zeros20;
        QTest::newRow("blanks") << 10 << "   " << false << zeros20;
        QTest::newRow("Obed") << 10 << "Obed" << false << QByteArray("Obed") + QByteArray(16, ' ');
        // The name is sent in Windows-1250, where ě is the single byte EC. The literal is split
        // because a hex escape takes in the hex digits that follow it, and the d would otherwise
        // become part of it.
        QTest::newRow("Oběd in 1250") << 10 << "Oběd" << false << QByteArray("Ob\xEC" "d", 4) + QByteArray(16, ' ');
        // The 22 characters are cut to 20, right after "jíd"; an accented letter takes one byte.
        QTest::newRow("cut at 20") << 10 << "Polévka a hlavní jídlo" << false << QByteArray("Pol\xE9vka a hlavn\xED j\xED" "d");
        // With firmware 1 the field is 13 bytes wide: four letters and nine blanks.
        QTest::newRow("old firmware 13") << 1 << "Obed" << false << QByteArray("Obed") + QByteArray(9, ' ');
        // With firmware 17 one more byte follows the 20-byte name: 1 if this is the last
        // operation, 0 if it isn't.
        QTest::newRow("firmware 17 last") << 17 << "Obed" << true << QByteArray("Obed") + QByteArray(16, ' ') + '\x01';
        QTest::newRow("firmware 17 not last") << 17 << "*" << false << zeros20 + '\0';
    }

    void operationNames()
    {
        QFETCH(int, firmware);
        QFETCH(QString, name);
        QFETCH(bool, last);
        QFETCH(QByteArray, data);
        connectTo(3, std::uint8_t(firmware));
        api->writeOperation(7, 1, name, last);
        QCOMPARE(onlyRequest(0xAC).toHex(' '), (QByteArray("\x07\x01") + data).toHex(' '));
    }

    void operationRanges_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("error");
        // The highest code depends on the firmware: 15 for firmware 1, 35 for firmware 2. The rows
        // take the last accepted and the first refused code of both.
        QTest::newRow("old 15") << 1 << 15 << "";
        QTest::newRow("old 16") << 1 << 16 << "Chyba při zápisu názvu operace do terminálu. Kód opeace v terminálu musí být v rozsahu: 0-15 !";
        QTest::newRow("new 35") << 2 << 35 << "";
        QTest::newRow("new 36") << 2 << 36 << "Chyba při zápisu názvu operace do terminálu. Kód opeace v terminálu musí být v rozsahu: 0-35 !";
    }

    void operationRanges()
    {
        QFETCH(int, firmware);
        QFETCH(int, operation);
        QFETCH(QString, error);
        connectTo(3, std::uint8_t(firmware));
        QCOMPARE(failureOf([&] { api->writeOperation(std::uint8_t(operation), 1, "x", false); }), error);
        // A refused code must be caught before anything is sent, so the log has to stay empty.
        QCOMPARE(sim->requests().size(), error.isEmpty() ? 1 : 0);
    }

    // The request holds a count and then hour, minute and operation code per entry. These are
    // plain binary, unlike the BCD clock: 14:30:2 becomes 0E 1E 02.
    void defaultOperationTimes()
    {
        connectTo(4, 12);
        api->writeDefaultOperationTime("6:00:1;14:30:2");
        QCOMPARE(sim->requests()[0].n, 8);
        QCOMPARE(onlyRequest(0xB5).toHex(' '), hex("02 06 00 01 0E 1E 02").toHex(' '));
        sim->clearRequests();
        api->writeDefaultOperationTime("");
        QCOMPARE(sim->requests().size(), 0);
        QStringList entries;
        for (int i = 0; i < 19; ++i)
            entries << "6:00:1";
        // 18 entries make 1 + 18 * 3 = 55 data bytes and are accepted; the 19th no longer fits.
        QVERIFY(failureOf([&] { api->writeDefaultOperationTime(entries.mid(0, 18).join(';')); }).isEmpty());
        QVERIFY(failureOf([&] { api->writeDefaultOperationTime(entries.join(';')); }).contains("nevejde"));
        QCOMPARE(failureOf([&] { api->writeDefaultOperationTime("6:00:36"); }),
                 QStringLiteral("Chyba při zápisu časů implicitních operací do terminálu!"
                                "Kód implicitní opeace v záznamu musí být v rozsahu: 0-35 !"));
        QVERIFY(!failureOf([&] { api->writeDefaultOperationTime("6:x:1"); }).isEmpty());
        // Just the 18-entry call has reached the terminal since the last clear; the empty text and
        // the refused ones sent nothing.
        QCOMPARE(sim->requests().size(), 1);
    }

    // Reader relay masks and lock masks share command 0xB3 and pack two bits per entry, with entry
    // 0 in the top bits of a byte and 01 for an enabled one. Four entries fill a byte, so mask bit
    // 0 gives 40 in the first mask byte and bit 16, as 16 / 4 = 4, gives 40 in the fifth. Four
    // neighbouring bits make 55.
    void relayAndLockCodes()
    {
        connectTo(2, 10);
        api->writeReaderRelayMask(1, (1u << 0) | (1u << 16));
        QCOMPARE(onlyRequest(0xB3).toHex(' '), hex("01 40 00 00 00 40 00 00 00").toHex(' '));
        sim->clearRequests();
        api->writeReaderRelayMask(16, 0xF000000Fu);
        QCOMPARE(onlyRequest(0xB3).toHex(' '), hex("10 55 00 00 00 00 00 00 55").toHex(' '));
        sim->clearRequests();
        api->writeOperationLockMask(3, 3);
        QCOMPARE(onlyRequest(0xB3).toHex(' '), hex("03 50").toHex(' '));
        sim->clearRequests();
        // Mask bit 1 gives 10. Bit 2 leaves no trace in the lock byte, whereas the reader packing
        // would have turned it into a further 04.
        api->writeOperationLockMask(3, 2 | 4);
        QCOMPARE(onlyRequest(0xB3).toHex(' '), hex("03 10").toHex(' '));
        sim->clearRequests();
        // Buttons use a whole byte per relay, so mask bits 0, 2 and 31 become bytes 0, 2 and 31
        // after the button number.
        api->writeButtonRealyMask(2, 0x80000005u);
        QByteArray relays(32, '\0');
        relays[0] = 1;
        relays[2] = 1;
        relays[31] = 1;
        QCOMPARE(onlyRequest(0xBA).toHex(' '), (QByteArray("\x02") + relays).toHex(' '));
    }

    void refusedNumbers_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("error");
        QTest::newRow("reader 0") << "reader" << 0
                                  << "Chyba při zápisu masky spínaní relé pro čtečku: 0 do terminálu. Číslo čtečky musí "
                                     "být v rozsahu 1-16 !";
        QTest::newRow("reader 17") << "reader" << 17
                                   << "Chyba při zápisu masky spínaní relé pro čtečku: 17 do terminálu. Číslo čtečky "
                                      "musí být v rozsahu 1-16 !";
        QTest::newRow("button 0") << "button" << 0
                                  << "Chyba při zápisu masky spínaní relé pro tlačítko č.: 0 do terminálu. Číslo "
                                     "tlačítka musí být v rozsahu 1-2 !";
        QTest::newRow("button 3") << "button" << 3
                                  << "Chyba při zápisu masky spínaní relé pro tlačítko č.: 3 do terminálu. Číslo "
                                     "tlačítka musí být v rozsahu 1-2 !";
        // The number under test is the relay and not the event, which refusedNumbers() fixes at 1.
        // Relays 17-24 are permitted, so 16 is one too low.
        QTest::newRow("event relay 16") << "event" << 16
                                        << "Chyba při zápisu nastavení spínaní relé při interní události č.: 1 do "
                                           "terminálu. Číslo relé, pro spínání relé interní údálostí, musí být v "
                                           "rozsahu 17-24 !";
        // Locks have their own limit: with firmware 1 operation names stop at 15, yet lock masks
        // go up to 17.
        QTest::newRow("lock operation 18 old") << "lock" << 18
                                               << "Chyba při zápisu masky povolených zámků operace: 18 do terminálu. "
                                                  "Kód opeace v terminálu musí být v rozsahu: 0-17 !";
    }

    void refusedNumbers()
    {
        QFETCH(QString, what);
        QFETCH(int, number);
        QFETCH(QString, error);
        connectTo(3, 1);
        const auto n = std::uint8_t(number);
        // A value of what other than the three named ones falls through to the lock mask, so a new
        // kind of row needs its own branch before the else.
        QCOMPARE(failureOf([&] {
                     if (what == "reader")
                         api->writeReaderRelayMask(n, 1);
                     else if (what == "button")
                         api->writeButtonRealyMask(n, 1);
                     else if (what == "event")
                         api->writeEventRelayClosure(1, n, 1, 1);
                     else
                         api->writeOperationLockMask(n, 1);
                 }),
                 error);
        QCOMPARE(sim->requests().size(), 0);
    }

    void memoryAllocation_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("zones");
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("error");
        // The three sizes must add up to 100, and cards and events mustn't be 0. The sum is
        // checked first, which is why 0/0/0 reports the sum; the other zero rows keep it at 100 to
        // get past that check.
        QTest::newRow("40/40/20") << 40 << 40 << 20 << "";
        QTest::newRow("40/40/21") << 40 << 40 << 21 << "Součet všech alokovaných 8Kb bloků paměti musí být 100!";
        QTest::newRow("no cards") << 0 << 80 << 20 << "Velikost bloku paměti pro uložení karet nesmí být 0!";
        QTest::newRow("no events") << 60 << 40 << 0 << "Velikost bloku paměti pro uložení událostí nesmí být 0!";
        QTest::newRow("sum first") << 0 << 0 << 0 << "Součet všech alokovaných 8Kb bloků paměti musí být 100!";
    }

    void memoryAllocation()
    {
        QFETCH(int, cards);
        QFETCH(int, zones);
        QFETCH(int, events);
        QFETCH(QString, error);
        connectTo(10, 15);
        const QString failure = failureOf(
            [&] { api->sendMemoryAllocation(std::uint8_t(cards), std::uint8_t(zones), std::uint8_t(events)); });
        if (error.isEmpty()) {
            QCOMPARE(failure, QString());
            // Sizes travel as one byte each in argument order: 40, 40, 20 is 28 28 14.
            QCOMPARE(onlyRequest(0xD0).toHex(' '), hex("28 28 14").toHex(' '));
        } else {
            QCOMPARE(failure, QStringLiteral("general: Chyba při nastavení alokace paměti.\r") + error);
            QCOMPARE(sim->requests().size(), 0);
        }
    }

    void readersAndCounters()
    {
        connectTo(2, 10);
        // One number per reader, joined by semicolons; the controller report prints 255 as an
        // inactive reader.
        QCOMPARE(api->getReadersCommInfo(), QStringLiteral("0;255;3;255"));
        // An answer with nothing after the command byte is no error and gives an empty string.
        sim->setAnswer(0xBF, hex("BF"));
        QCOMPARE(api->getReadersCommInfo(), QString());

        params.readersMask = 0b101;
        params.retryCommWithReaderDelay = 12;
        sim->clearRequests();
        api->writeActiveReadersMask_and_retryCommDelay();
        // One byte per reader, 16 in all, then the retry delay: binary 101 switches on readers 1
        // and 3, and 0C is 12.
        QCOMPARE(onlyRequest(0xD2).toHex(' '), (hex("01 00 01") + QByteArray(13, '\0') + '\x0C').toHex(' '));

        sim->clearRequests();
        // Sends one request per reader for all 16. Reader 2 isn't in readersMask, yet it is
        // written too, with zeros. Readers 1 and 3 get the relay bits r - 1 and r + 15: for reader
        // 3 these are 2 and 18, which put 04 into the first and fifth mask bytes.
        api->writeAllReadersRelayMask();
        const QList<Sim::Request> got = sim->requests();
        QCOMPARE(got.size(), 16);
        QCOMPARE(got[0].data.toHex(' '), hex("01 40 00 00 00 40 00 00 00").toHex(' '));
        QCOMPARE(got[1].data.toHex(' '), hex("02 00 00 00 00 00 00 00 00").toHex(' '));
        QCOMPARE(got[2].data.toHex(' '), hex("03 04 00 00 00 04 00 00 00").toHex(' '));

        sim->clearRequests();
        // Commas, semicolons and blanks all separate numbers, and a run of them counts as one
        // separator. Six numbers pass, five are refused, and so is a sixth that isn't a number.
        api->sendReadersActivation("1, 2;3  4,5 6");
        QCOMPARE(onlyRequest(0xBE).toHex(' '), hex("01 02 03 04 05 06").toHex(' '));
        QVERIFY(failureOf([&] { api->sendReadersActivation("1 2 3 4 5"); }).startsWith("general: Chyba při aktivaci počtu čteček.\r"));
        QVERIFY(!failureOf([&] { api->sendReadersActivation("1 2 3 4 5 x"); }).isEmpty());

        // The answer carries the former reader number, 5, and in its last byte the reader's
        // firmware letter, 41 being 'A'.
        sim->setAnswer(0xD1, hex("D1 05 00 41"));
        std::uint8_t old = 0;
        char readerFirmware = 0;
        sim->clearRequests();
        api->changeReaderNumber(9, old, readerFirmware);
        QCOMPARE(onlyRequest(0xD1).toHex(' '), hex("01 03 03 09 33 F2").toHex(' '));
        QCOMPARE(old, 5);
        QCOMPARE(readerFirmware, 'A');
        // 77 serves as a marker. The set answer still says 5, so an unchanged 77 shows that the
        // output argument isn't written when the new number is 0.
        old = 77;
        api->changeReaderNumber(0, old, readerFirmware);
        QCOMPARE(old, 77);
    }

    // For kind 4 with firmware 5 both calls return without an error and without sending, while
    // kind 6 with the same firmware number does send 0xC8. A firmware number therefore has to be
    // judged together with the kind.
    void firmwareGates()
    {
        connectTo(4, 5);
        params.readersMask = 1;
        api->writeActiveReadersMask_and_retryCommDelay();
        api->resetInfoValuses_VT();
        QCOMPARE(sim->requests().size(), 0);
        api->endCommunication();
        connectTo(6, 5);
        api->resetInfoValuses_VT();
        QCOMPARE(sim->commands(), QList<std::uint8_t>{0xC8});
    }

    void configurationSizes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("bytes");
        // The record grows with the firmware, and the steps differ by kind: kind 4 has 27 bytes at
        // firmware 10 and 14 and reaches 31 at 15, whereas kind 6 has 31 at firmware 10 already.
        QTest::newRow("VT 9") << 4 << 9 << 26;
        QTest::newRow("VT 10") << 4 << 10 << 27;
        QTest::newRow("VT 14") << 4 << 14 << 27;
        QTest::newRow("VT 15") << 4 << 15 << 31;
        QTest::newRow("VBT 3") << 6 << 3 << 26;
        QTest::newRow("VBT 9") << 6 << 9 << 27;
        QTest::newRow("VBT 10") << 6 << 10 << 31;
    }

    void configurationSizes()
    {
        QFETCH(int, kind);
        QFETCH(int, firmware);
        QFETCH(int, bytes);
        connectTo(std::uint8_t(kind), std::uint8_t(firmware));
        TTerminalConfigurationRec_VT c;
        // Fills the struct with a non-zero pattern, so bytes the getter left alone would show up
        // as EE. The part beyond the received length must come back as 0.
        std::memset(&c, 0xEE, sizeof c);
        api->getConfigurationInfo_VT(c);
        const QByteArray image(reinterpret_cast<const char*>(&c), sizeof c);
        const QByteArray canned = hex("010203040500060708090A0B0C0003C80009050002000005010003010101 00");
        QCOMPARE(image.toHex(' '), (canned.left(bytes) + QByteArray(31 - bytes, '\0')).toHex(' '));
        sim->clearRequests();
        api->setConfigurationInfo_VT(c);
        // Writing uses the same length as reading, plus one for the command byte.
        QCOMPARE(sim->requests()[0].n, bytes + 1);
    }

    void controllerConfigurationWraps()
    {
        connectTo(10, 13, 1);
        TTerminalConfigurationRec_RJ c;
        api->getConfigurationInfo_RJ(c);
        QCOMPARE(c.numbycard, 5);
        QCOMPARE(c.recBegClient, 0); // firmware below 14 exchanges 33 bytes
        // From here on the simulator drops its replies, so the next call ends in a timeout.
        sim->setStandingReply({Sim::Reply::Drop, 0, {}});
        try {
            api->getConfigurationInfo_RJ(c);
            QFAIL("no failure");
        } catch (const ZeltException&) {
            // The API must hand out a general Exception here. Catching ZeltException separately,
            // and first, tells an unwrapped error apart from the wrapped one.
            QFAIL("the failure was not wrapped");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu."));
            // The cause stays reachable as the inner exception. The next check dereferences it, so
            // a null pointer has to end the test here.
            QVERIFY(e.inner());
            QCOMPARE(e.inner()->Message(), QStringLiteral("Vypršel timeout!"));
        }
        sim->setStandingReply({});
        // A single data byte is too short for the record and gives the same outer message as the
        // timeout.
        sim->setAnswer(0xB7, hex("B701"));
        QCOMPARE(failureOf([&] { api->getConfigurationInfo_RJ(c); }),
                 QStringLiteral("general: Chyba při příjmu konfiguračních dat z terminálu."));
    }

    void reportOfDispensingTerminal()
    {
        connectTo(4, 12);
        // Firmware 12 exchanges 27 configuration bytes, the last of which is timeSignal = 3. The
        // four values after it, from recResets on, are therefore printed as 0, although the full
        // canned record holds 1, 1, 1, 0 there.
        const QString expected =
            QStringLiteral("Test spojení proběhl v pořádku.\r\r") + L("Verze firmware: ", 2, "12") +
            "Druh produktu: \t\t\t4   (VT)\r\n\r\n" + L("Datum a čas: ", 3, "24.12.2015 13:45:30") + B +
            L("Počet karet: ", 3, "120") + B + L("Počet objednávek: ", 2, "500") + B +
            L("Počet datových záznamů: ", 1, "7") + B + netSection() + S("Stav externích zařízení:") +
            L("Externí snímač: ", 2, "OK") + L("1. Displej: ", 3, "OK\tfirmware ver.: 3") +
            L("2. Displej: ", 3, "Nepřipojeno") + B + S("Hodnoty funkčních proměnných terminálu:") +
            L("language:", 3, "1") + L("soundKey:", 3, "1") + L("cause2:", 3, "2") + L("allowing:", 3, "3") +
            L("allowing2:", 3, "4") + L("tiLock1:", 3, "5") + L("tiLock2:", 3, "6") + L("tidipscan:", 3, "20") +
            L("dayCh:", 3, "128") + L("monthCh:", 3, "0") + L("hourCh:", 3, "0") + L("checking:", 3, "1") + B +
            S("Hodnoty konfiguračních proměnných terminálu:") + L("selLockForBut:", 3, "1") +
            L("recOpenByButton:", 2, "2") + L("recCloseByButton:", 2, "3") + L("recOpenBox:", 3, "4") +
            L("recCloseBox:", 3, "5") + L("selLockForCheckedDoor:", 2, "0") + L("recOpenDoorViolent:", 2, "6") +
            L("recCloseDoorViolent:", 2, "7") + L("recOpenDoorByCard:", 2, "8") + L("recCloseAfterCard:", 2, "9") +
            L("maxTimeOfOpenningDoor:", 2, "10") + L("recMaxAllowedOpenning:", 2, "11") +
            L("recCloseAfterMaxTime:", 2, "12") + L("useClient:", 3, "0") + L("maxNotGoodAnswers:", 2, "3") +
            L("timeout:", 3, "200") + L("maxTimeForClient:", 2, "9") + L("periodicityCLientIsCon:", 2, "5") +
            L("periodicityCLientIsNotCon:", 1, "2") + L("wayOfReturn:", 3, "0") + L("numByCard:", 3, "5") +
            L("dispWeigh:", 3, "1") + L("needBut:", 3, "0") + L("timeSignal:", 3, "3") + L("recResets:", 3, "0") +
            L("recBegClient:", 3, "0") + L("recEndClient:", 3, "0") + L("checkOfflineIssuing:", 2, "0") + B +
            resetSection();
        const QString report = api->testOfConnection();
        // Compared as lists of lines, so a mismatch points to the first differing line instead of
        // two long strings.
        QCOMPARE(report.split('\r'), expected.split('\r'));
        // Fixes the order in which the report fetches its parts; the reset counters, 0xB9, come
        // last.
        QCOMPARE(sim->commands(), (QList<std::uint8_t>{0xA4, 0xC4, 0xA1, 0xC9, 0xAD, 0xB7, 0xB9}));
    }

    void reportOfDispensingController()
    {
        connectTo(10, 15);
        QString relays, doors;
        // The canned values rise by one: timeopenr1 is 10 and timeopenr32 is 41, and the doors
        // below run from 20 to 27, so a shifted index would show.
        for (int i = 1; i <= 32; ++i)
            relays += L(QStringLiteral("timeopenr%1:").arg(i), 3, QString::number(9 + i));
        for (int i = 1; i <= 8; ++i)
            doors += L(QStringLiteral("maxtimeofopeningdoor%1:").arg(i), 2, QString::number(19 + i));
        // Memory is given in 8 KB blocks: 8 blocks are 65536 bytes, and 65536 / 13 leaves 5041
        // whole records; 40 blocks at 26 bytes hold 12603, and 52 blocks at 13 bytes exactly
        // 32768. Together they make the 100 blocks sendMemoryAllocation() demands. The date 30.03
        // 02:00 goes with monthCh 3, hourCh 2 and dayCh 94, which is 64 + 30.
        const QString expected =
            QStringLiteral("Test spojení proběhl v pořádku.\r\r") + L("Verze firmware: ", 2, "15") +
            "Druh produktu: \t\t\t10   (RJ_VT)\r\n\r\n" + L("Datum a čas: ", 3, "24.12.2015 13:45:30") + B +
            L("Počet karet: ", 3, "120") + B + L("Počet objednávek: ", 2, "500") + B +
            L("Počet datových záznamů: ", 1, "7") + B + netSection() + L("Datum čas přechodu času: ", 1, "30.03 02:00") +
            "Posun o +1 hodinu\r" + B + S("Hodnoty funkčních proměnných řídící jednotky:") + relays +
            L("dayCh:", 3, "94") + L("monthCh:", 3, "3") + L("hourCh:", 3, "2") + doors + L("readerCount:", 3, "4") +
            L("orders:", 3, "8 (64 KB  ->  5041 záznamů 13B)") +
            L("tableOfCards:", 3, "40 (320 KB  ->  12603 záznamů 26B)") +
            L("events:", 3, "52 (416 KB  ->  32768 záznamů 13B)") + B +
            S("Hodnoty konfiguračních proměnných řídící jednotky:") + L("recDoInitNetPar:", 2, "1") +
            L("recOpenDoorViolent:", 2, "2") + L("recCloseDoorViolent:", 2, "3") + L("recOpenDoorByCard:", 2, "4") +
            L("recCloseAfterCard:", 2, "5") + L("recMaxAllowedOpenning:", 2, "6") + L("recCloseAfterMaxTime:", 2, "7") +
            L("recOpenDoorByButton:", 2, "8") + L("recCloseDoorByButton:", 2, "9") + L("recOpenDoorByTiZo:", 2, "10") +
            L("recCloseDoorByTiZo:", 2, "11") + L("recOpenDoorByPC:", 2, "12") + L("recCloseDoorByPC:", 2, "13") +
            L("recPushButton:", 3, "14") + L("recReleaseButton:", 2, "15") + L("recOpenTiZo:", 3, "16") +
            L("recCloseTiZo:", 3, "17") + L("recOpenByPC:", 3, "18") + L("recCloseByPC:", 3, "19") +
            L("recOpenBox:", 3, "20") + L("recCloseBox:", 3, "21") + L("useClient:", 3, "0") +
            L("maxNotGoodAnswers:", 2, "3") + L("timeout:", 3, "200") + L("maxTimeForClient:", 2, "9") +
            L("periodicityCLientIsCon:", 2, "5") + L("periodicityCLientIsNotCon:", 1, "2") + L("recResets:", 3, "1") +
            L("numChangesInputs:", 2, "50") + L("numByCard:", 3, "5") + L("recBegClient:", 3, "1") +
            L("recEndClient:", 3, "1") + B + S("Počty neúspěšných pokusů o komunikaci se čtečkama:") +
            L("1. čtečka: ", 3, "0") + L("2. čtečka: ", 3, "-   <neaktivní>") + L("3. čtečka: ", 3, "3") +
            L("4. čtečka: ", 3, "-   <neaktivní>") + B + resetSection();
        const QString report = api->testOfConnection();
        QCOMPARE(report.split('\r'), expected.split('\r'));
    }

    // The error text doubles as a partial report: a failure heading replaces the success line, the
    // sections fetched so far follow, and the failing step with its cause closes it. Data already
    // read isn't lost when a later request fails.
    void reportStopsAtTheFirstFailure()
    {
        connectTo(3, 10, 2);
        // An empty answer from the handler counts as no answer, so the request for the reset
        // counters runs into the timeout.
        sim->setHandler(0xB9, [](const Sim::Request&) { return QByteArray(); });
        const QString failure = failureOf([&] { api->testOfConnection(); });
        QVERIFY2(failure.startsWith("Chyba testu připojení terminálu!\r\r" + L("Verze firmware: ", 2, "10") +
                                    "Druh produktu: \t\t\t3   (OT)\r\n\r\n"),
                 qPrintable(failure));
        QVERIFY(failure.contains(S("Hodnoty konfiguračních proměnných terminálu:") + L("selLockForBut:", 3, "1")));
        QVERIFY(failure.contains(L("returntofbday:", 3, "1")));
        QVERIFY2(failure.endsWith(B + "\rChyba při příjmu počítadel jednotlivých druhů resetů! \rVypršel timeout!"),
                 qPrintable(failure));
    }

    void netParametersRoundTrip()
    {
        connectTo(3, 10);
        TTerminalNETParameters net;
        api->getNetParameters(net);
        QCOMPARE(net.UDP_PORT, 12346);
        QCOMPARE(net.MAC_LSB, 0x5E);
        sim->clearRequests();
        api->setNetParameters(net);
        QCOMPARE(onlyRequest(0xA2).toHex(' '),
                 hex("C0A80132 3A30 FFFFFF00 C0A80101 C0A8010A 3C30").toHex(' '));
    }
};

QTEST_GUILESS_MAIN(ZeltSetupTest)
#include "tst_zelt_setup.moc"
