/*
 * Loads the stub driver library and checks its exported C interface from the caller's side:
 * handles, return values, error texts and buffer limits. One harness object serves all tests, and
 * each test steers the stub through the parameter text it registers with. Expected texts are
 * rebuilt here by the same rule the stub uses, and output goes into buffers with guard cells
 * behind them. Tests must release the handles they get, because the numbering test counts from an
 * empty table.
 */
#include "drivers/common/harness/DriverHarness.h"

#include <QtTest>

#include <vector>

using namespace DriverABI;

namespace {
// Text as the stub driver makes it: a first letter, then digits 1, 2, ... 9, 0, ...
QString sample(int length, QChar first)
{
    // Built separately from the stub's own generator, so both must change together if the pattern
    // does.
    QString text;
    for (int i = 0; i < length; ++i)
        text += i == 0 ? first : QChar(u'0' + i % 10);
    return text;
}

const char16_t* w(const QString& text)
{
    // The pointer refers to storage owned by the QString, so the string must outlive the call and
    // stay unchanged; pass a named variable rather than keep the result.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// A caller buffer of `capacity` plus the NUL, followed by guard cells that
// the library must never touch.
struct GuardedBuffer {
    // Every cell starts as '#'. For capacity 256 that makes 265 cells: 0 to 255 for text, 256 for
    // the NUL and 257 to 264 as guards.
    explicit GuardedBuffer(int capacity) : capacity(capacity), cells(size_t(capacity) + 1 + 8, u'#') {}
    char16_t* data() { return cells.data(); }
    // Reads up to the first NUL, so call it only after something has terminated the text; fresh
    // cells contain none.
    QString text() const { return QString::fromUtf16(cells.data()); }
    bool guardsIntact() const
    {
        // Starts one past the capacity, because the cell at index capacity may rightly hold the
        // NUL.
        for (size_t i = size_t(capacity) + 1; i < cells.size(); ++i)
            if (cells[i] != u'#')
                return false;
        return true;
    }
    int capacity;
    std::vector<char16_t> cells;
};
} // namespace

class DriverLibraryTest : public QObject {
    Q_OBJECT

private:
    DriverHarness driver;
    QString path;

    // Returns the new handle, or -1 with the message in err when registration fails.
    int reg(const QString& params, QString* err = nullptr, const QString& id = QStringLiteral("T1"))
    {
        return driver.registerTerminal_(id, 1, 0, params, err);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The library is looked up beside the test program, not in the working directory, so the
        // test can be started from anywhere.
        path = QCoreApplication::applicationDirPath() + "/drivers/libStub_R.so";
        QVERIFY2(driver.load(path), qPrintable(driver.error()));
    }

    // Qt Test runs this before every test function and every data row, so an editor name set by
    // one row can't reach the next.
    void init()
    {
        qunsetenv("STUB_PARAMS_EDITOR");
    }

    void exportsExactlyTheContract()
    {
        const QStringList names = DriverHarness::definedSymbols(path);
        QStringList expected = DriverHarness::exportNames();
        expected.sort();
        // Pins the size of the expected list itself; otherwise a name dropped from both the list
        // and the library would go unnoticed.
        QCOMPARE(expected.size(), 50);
        // List comparison depends on order, which is why the expected names are sorted first.
        QCOMPARE(names, expected);
    }

    void versionNeedsNoRegistration()
    {
        QCOMPARE(driver.terminalInterfaceVersion(), 8);
        QCOMPARE(driver.defaultParams(), QStringLiteral("Port=18000\r\nTextLength=10\r\nRecords=3\r\n"));
    }

    // Shows the numbering rule: a new handle is one above the highest in use, and numbering
    // returns to 1 once none are left. This needs an empty table at the start.
    void handleNumbering()
    {
        QString err;
        QCOMPARE(reg(""), 1);
        QCOMPARE(reg(""), 2);
        QCOMPARE(driver.unRegisterTerminal(1), LB_TRUE);
        QCOMPARE(driver.unRegisterTerminal(2), LB_TRUE);
        QCOMPARE(reg(""), 1);
        // A failed registration uses up no number: handle 1 is in use, and the next success gets
        // 2.
        QCOMPARE(reg("Port=0", &err), -1);
        QCOMPARE(err, QStringLiteral("Chybně zadán parametr: \"Port\"!\rHodnota parametru terminálu je mimo "
                                     "povolený rozsah (1 - ) !"));
        QCOMPARE(reg(""), 2);
        QCOMPARE(driver.unRegisterTerminal(1), LB_TRUE);
        // Handle 1 is free but 2 is still in use, so the new handle is 3; gaps are not filled.
        QCOMPARE(reg(""), 3);
        QCOMPARE(driver.unRegisterTerminal(42), LB_TRUE); // never registered
        QCOMPARE(driver.unRegisterTerminal(2), LB_TRUE);
        QCOMPARE(driver.unRegisterTerminal(3), LB_TRUE);
    }

    void unknownHandleGivesFalse()
    {
        // An odd starting value, neither 0 nor -1, shows that a call with an unknown handle
        // doesn't write its output.
        LongBool supported = 5;
        QCOMPARE(driver.beginCommunication(99, 1, u"x"), LB_FALSE);
        QCOMPARE(driver.menuSupported(99, &supported), LB_FALSE);
        QCOMPARE(supported, 5);
        GuardedBuffer msg(MessageCapacity);
        QCOMPARE(driver.testOfConnection(99, msg.data()), LB_FALSE);
        QCOMPARE(driver.endCommunication(0), LB_FALSE);
        QCOMPARE(driver.endCommunication(-1), LB_FALSE);
        QCOMPARE(driver.lastError(99), QStringLiteral("API k danému handle (99) neexistuje!"));
        // null output pointers are no crash either
        driver.getLastErrorMsg(99, nullptr);
        driver.getDeafutParams(nullptr);
    }

    // The stub overrides neither the connection test nor the template reading, so these answers
    // come from the base class. The first counts as success with an explanatory text, the second
    // as failure with a last error.
    void defaultsThroughTheExports()
    {
        const int h = reg("");
        GuardedBuffer msg(MessageCapacity);
        QCOMPARE(driver.beginCommunication(h, 8, u"Provider=x"), LB_TRUE);
        QCOMPARE(driver.testOfConnection(h, msg.data()), LB_TRUE);
        QCOMPARE(msg.text(), QStringLiteral("Terminál nepodporuje test spojení!"));
        std::uint8_t bytes[16] = {};
        Integer size = 7;
        QCOMPARE(driver.readCurrentTemplate(h, bytes, &size), LB_FALSE);
        QCOMPARE(driver.lastError(h),
                 QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
        // the last error stays after a success
        QCOMPARE(driver.endCommunication(h), LB_TRUE);
        QCOMPARE(driver.lastError(h),
                 QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
        QCOMPARE(driver.unRegisterTerminal(h), LB_TRUE);
    }

    // LongBool true must arrive as -1, not 1. The return value says only that the call worked; the
    // answer itself comes in the output, so a "no" still returns LB_TRUE.
    void trueIsAllBitsSet()
    {
        const int h = reg("");
        // required starts at 5 so that the later 0 proves the library wrote it.
        LongBool supported = 0, required = 5, recOK = 0;
        Integer type = -7;
        QCOMPARE(driver.menuSupported(h, &supported), LB_TRUE);
        QCOMPARE(supported, -1);
        QCOMPARE(driver.userInformaitonsAreSupported(h, &supported, &required), LB_TRUE);
        QCOMPARE(supported, -1);
        QCOMPARE(required, 0);
        QCOMPARE(driver.ordersAreSupported(h, &supported, &type), LB_TRUE);
        QCOMPARE(type, 1);
        QCOMPARE(driver.sendExchangeOrder(h, u"0123456789", u"1", 1, 1, 1, 1, 0, 42000, 1, 1, &recOK), LB_TRUE);
        QCOMPARE(recOK, -1);
        // An empty key ID makes the stub refuse the order, which shows up in recOK and not as a
        // failed call.
        QCOMPARE(driver.sendExchangeOrder(h, u"", u"1", 1, 1, 1, 1, 0, 42000, 0, 1, &recOK), LB_TRUE);
        QCOMPARE(recOK, 0);
        QCOMPARE(driver.unRegisterTerminal(h), LB_TRUE);
        const int n = reg("Supported=0");
        supported = 9;
        QCOMPARE(driver.dispenseReceivingSupported(n, &supported), LB_TRUE);
        QCOMPARE(supported, 0);
        QCOMPARE(driver.unRegisterTerminal(n), LB_TRUE);
    }

    // The lengths lie just below, at and just above the two limits, 256 and 4096, and 9000 exceeds
    // both.
    void textsAreCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("255") << 255;
        QTest::newRow("256") << 256;
        QTest::newRow("257") << 257;
        QTest::newRow("4095") << 4095;
        QTest::newRow("4096") << 4096;
        QTest::newRow("4097") << 4097;
        QTest::newRow("9000") << 9000;
    }

    void textsAreCut()
    {
        QFETCH(int, length);
        // The terminal ID follows the stub's 'T' pattern, so LOG records, which generate it, and
        // order records, which return the registered one, can be checked against the same text.
        const int h = reg(QStringLiteral("TextLength=%1\r\nRecords=1").arg(length), nullptr,
                          sample(length, u'T'));
        QVERIFY(h > 0);
        GuardedBuffer key(ShortTextCapacity);
        QCOMPARE(driver.readCurrentKeyID(h, 2000, 0, key.data()), LB_TRUE);
        // With length 257 the last character is dropped and 256 remain; with 255 left() changes
        // nothing. The guards then show that the NUL also stayed inside the buffer.
        QCOMPARE(key.text(), sample(length, u'K').left(256));
        QVERIFY(key.guardsIntact());

        GuardedBuffer id(ShortTextCapacity), desc(ShortTextCapacity), cat(ShortTextCapacity), comment(MessageCapacity);
        Integer count = 0;
        LongBool threaded = 0, last = 0;
        QCOMPARE(driver.beginLOGMessagesReceiving(h, &count, &threaded), LB_TRUE);
        QCOMPARE(count, 1);
        QCOMPARE(threaded, -1);
        QCOMPARE(driver.receiveLOGMessage(h, id.data(), desc.data(), cat.data(), comment.data(), &last), LB_TRUE);
        // Records=1 makes the first record the last one as well.
        QCOMPARE(last, -1);
        QCOMPARE(id.text(), sample(length, u'T').left(256));
        QCOMPARE(desc.text(), sample(length, u'D').left(256));
        QCOMPARE(cat.text(), sample(length, u'C').left(256));
        // Only the comment has the larger limit, so at length 4096 it arrives whole while the
        // other three texts are cut to 256.
        QCOMPARE(comment.text(), sample(length, u'M').left(4096));
        QVERIFY(id.guardsIntact() && desc.guardsIntact() && cat.guardsIntact() && comment.guardsIntact());

        GuardedBuffer orderId(ShortTextCapacity), orderKey(ShortTextCapacity);
        Integer item = 0, type = 0, menuCount = 0, override_ = 9;
        TDateTime day = 0, stamp = 0;
        LongBool canContinue = 3;
        QCOMPARE(driver.beginOfOredrsReceiving(h, &count, &threaded), LB_TRUE);
        QCOMPARE(driver.receiveOfOrderRecord(h, orderId.data(), orderKey.data(), &item, &type, &menuCount, &day,
                                             &stamp, &override_, &canContinue, &last),
                 LB_TRUE);
        QCOMPARE(orderId.text(), sample(length, u'T').left(256));
        QCOMPARE(orderKey.text(), sample(length, u'K').left(256));
        QVERIFY(orderId.guardsIntact() && orderKey.guardsIntact());
        QCOMPARE(driver.unRegisterTerminal(h), LB_TRUE);

        // registration and last-error messages share the 4096 capacity
        GuardedBuffer err(MessageCapacity);
        const QString params = QStringLiteral("FailConstructor=1\r\nTextLength=%1").arg(length);
        // Registration fails on purpose, so there is no handle to release afterwards.
        QCOMPARE(driver.registerTerminal(u"T9", 0, 0, w(params), err.data()), -1);
        QCOMPARE(err.text(), sample(length, u'E').left(4096));
        QVERIFY(err.guardsIntact());
    }

    void failedReceiveKeepsCanContinue_data()
    {
        QTest::addColumn<bool>("dispense");
        QTest::newRow("orders") << false;
        QTest::newRow("dispense") << true;
    }

    // A failure in the middle of a group must report that reading can go on, and the next call
    // must then deliver the following record. Both groups go through the same steps.
    void failedReceiveKeepsCanContinue()
    {
        QFETCH(bool, dispense);
        const int h = reg("Records=3\r\nFailAtRecord=2\r\nValidFrom=24.12.2015 13:45", nullptr, "KIOSK");
        Integer count = 0;
        LongBool threaded = 0;
        QCOMPARE(dispense ? driver.beginOfDispenseReceiving(h, &count, &threaded)
                          : driver.beginOfOredrsReceiving(h, &count, &threaded),
                 LB_TRUE);
        QCOMPARE(count, 3);
        // Hides the different signatures of the two receive calls. Only the values the test
        // compares are passed out; the rest go into locals.
        auto receive = [&](LongBool& canContinue, LongBool& last, Integer& item, GuardedBuffer& id) {
            GuardedBuffer key(ShortTextCapacity);
            Integer type = 0, menuCount = 0, override_ = 0;
            TDateTime day = 0, stamp = 0;
            LongBool successful = 0;
            return dispense ? driver.receiveOfDispenseRecord(h, id.data(), key.data(), &item, &type, &menuCount, &day,
                                                             &stamp, &successful, &canContinue, &last)
                            : driver.receiveOfOrderRecord(h, id.data(), key.data(), &item, &type, &menuCount, &day,
                                                          &stamp, &override_, &canContinue, &last);
        };
        LongBool canContinue = 7, last = 7;
        Integer item = 0;
        GuardedBuffer id(ShortTextCapacity);
        QCOMPARE(receive(canContinue, last, item, id), LB_TRUE);
        QCOMPARE(last, 0);
        QCOMPARE(item, 1);
        QCOMPARE(id.text(), QStringLiteral("KIOSK"));

        // Both values are set so that a change shows: the failing call must turn canContinue from
        // 0 to -1 but leave last at 12345.
        last = 12345;
        canContinue = 0;
        QCOMPARE(receive(canContinue, last, item, id), LB_FALSE);
        QCOMPARE(canContinue, -1);
        QCOMPARE(last, 12345);
        QCOMPARE(driver.lastError(h), QStringLiteral("Záznam 2 nelze přečíst!"));

        QCOMPARE(receive(canContinue, last, item, id), LB_TRUE);
        QCOMPARE(last, -1);
        // The flag was -1 after the failure and the stub doesn't touch it on success, so the 0 is
        // written by the layer above the stub.
        QCOMPARE(canContinue, 0);
        // Record 2 was used up by the failure, so item goes from 1 to 3, which is also the last of
        // the three.
        QCOMPARE(item, 3);
        QCOMPARE(driver.unRegisterTerminal(h), LB_TRUE);
    }

    // Only the first row reaches a working editor, which appends its line and returns -1. In the
    // others, a missing file, a name with a path or something that isn't a library, the result is
    // 0 and the text must stay as it was.
    void editor_data()
    {
        QTest::addColumn<QString>("editor"); // empty: the stub's own name
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        QTest::newRow("present") << "" << -1 << "Port=1\r\nEdited=1";
        QTest::newRow("missing") << "libNone_PE_R.so" << 0 << "Port=1";
        QTest::newRow("path separator") << "../ParamsEd/libStub_PE_R.so" << 0 << "Port=1";
        QTest::newRow("backslash") << "ParamsEd\\libStub_PE_R.so" << 0 << "Port=1";
        QTest::newRow("not a library") << "." << 0 << "Port=1";
    }

    void editor()
    {
        QFETCH(QString, editor);
        QFETCH(int, result);
        QFETCH(QString, after);
        // For the empty row the variable stays unset, as init() left it, and the stub falls back
        // to its built-in name.
        if (!editor.isEmpty())
            qputenv("STUB_PARAMS_EDITOR", editor.toLocal8Bit());
        GuardedBuffer params(ParamsCapacity);
        const QString before = QStringLiteral("Port=1");
        // Copies one unit more than the size to include the NUL that utf16() guarantees: 7 units
        // for "Port=1". The editor finds the end of the text by it.
        std::copy(before.utf16(), before.utf16() + before.size() + 1, params.data());
        QCOMPARE(driver.editParams(params.data()), result);
        QCOMPARE(params.text(), after);
        QVERIFY(params.guardsIntact());
    }
};

// Creates a QCoreApplication without a GUI, which initTestCase() needs to find the program's
// directory.
QTEST_GUILESS_MAIN(DriverLibraryTest)
#include "tst_driver_library.moc"
