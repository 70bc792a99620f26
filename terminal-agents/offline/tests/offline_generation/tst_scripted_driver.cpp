// The scripted test driver's behaviours that the terminal jobs' tests rely
// on, seen through the driver binding.
#include "terminal-agents/offline/tests/support/CallLog.h"

#include "client/core/TerminalDriverBinding.h"
#include "foundation/DateTimeValue.h"
#include "terminals/TerminalDriverInterface.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {

// Exercises a scripted driver library through TTerminalDriverInterface, steering it only by the
// parameter lines given at registration. A case first writes the record file if it needs one, then
// calls registerWith(), which fills the shared driver and handle that the later calls use. Effects
// are read back from the returned values, the call log and the lines still left in the record
// file. All cases share one temporary folder, so init() removes the files of the previous case and
// cleanup() unregisters before the driver is released.
const QString kOrderA = QStringLiteral("#;T1;K1;1;1;1;20240304;20240301;10:00:00;0;1");
const QString kOrderB = QStringLiteral("#;T1;K2;2;1;1;20240305;20240301;10:01:00;0;1");
// The first field separates the kinds: # is an order and $ a dispense. In all three lines the
// seventh field is the day, and the eighth and ninth together are the time stamp.
const QString kDispense = QStringLiteral("$;T1;K3;1;1;1;20240304;20240304;11:30:00;0;0");

// A failed QVERIFY returns from this helper only; the failure is recorded, but the calling test
// runs on.
void writeLines(const QString& file, const QStringList& lines)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// A file that cannot be opened gives an empty list, the same as a file with no records left.
// Skipping empty parts drops the piece after the final line break.
QStringList linesOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct TOrder {
    QString terminal, key;
    int item = 0, type = 0, count = 0, overrideType = 0;
    double day = 0, stamp = 0;
    bool canContinue = false;
};

class TestScriptedDriver : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TTerminalDriverInterface> driver;
    // Minus one means that nothing is registered, and cleanup() then leaves out the unregistering.
    int h = -1;

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Call it once in a case, after the record file is written: a second call would replace the
    // driver and overwrite the handle that cleanup() needs. The call log's path goes on a line of
    // its own ahead of the case's parameters.
    void registerWith(const QString& parameters)
    {
        driver = std::make_unique<TTerminalDriverInterface>(QStringLiteral("Scripted_R"));
        h = driver->registerTerminal(QStringLiteral("T1"), ktDispenseTerminal, 1,
            QStringLiteral("CallLog=%1\r\n").arg(path("calls.log")) + parameters);
    }

    // The message of the call's failure; empty when it succeeds.
    QString receiveOrder(TOrder& o)
    {
        try {
            driver->receiveOfOrderRecord(
                h, o.terminal, o.key, o.item, o.type, o.count, o.day, o.stamp, o.overrideType, o.canContinue);
        } catch (const Exception& e) {
            // The fields of the order are passed by reference, so canContinue can still be read
            // after the exception has been turned into text.
            return e.Message();
        }
        return QString();
    }

private Q_SLOTS:
    void init()
    {
        // The folder is a static setting and must be in place before registerWith() creates the
        // binding. The scripted library is looked for in a folder beside the test program.
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        QFile::remove(path("calls.log"));
        QFile::remove(path("records.txt"));
    }
    void cleanup()
    {
        // The handle belongs to this driver object, so it has to be given back before the object
        // is destroyed.
        if (driver && h >= 0)
            driver->unRegisterTerminal(h);
        driver.reset();
        h = -1;
        TTerminalDriverInterface::setDriverFolder(QString());
    }

    void capabilityAnswers_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("dispenseTimes");
        QTest::addColumn<int>("orderRecordType");
        QTest::addColumn<bool>("templateRequired");
        QTest::addColumn<bool>("threaded");
        QTest::newRow("defaults") << QString() << true << true << 2 << true << false;
        QTest::newRow("no menu") << QStringLiteral("Unsupported=menuSupported") << false << true << 2 << true << false;
        QTest::newRow("record type 1, no templates, threaded")
            << QStringLiteral("OrderRecordType=1\r\nTemplateRequired=0\r\nThreadedWriting=1") << true << true << 1
            << false << true;
        // Several names in one Unsupported line are separated by a comma, and the space after it
        // does no harm.
        QTest::newRow("two unsupported")
            << QStringLiteral("Unsupported=menuSupported, dispenseTimesSupported") << false << false << 2 << true
            << false;
    }
    void capabilityAnswers()
    {
        QFETCH(QString, parameters);
        registerWith(parameters);
        QFETCH(bool, menu);
        QCOMPARE(driver->menuSupported(h), menu);
        QFETCH(bool, dispenseTimes);
        QCOMPARE(driver->dispenseTimesSupported(h), dispenseTimes);
        int type = -1;
        QVERIFY(driver->ordersAreSupported(h, type));
        // QTEST compares with the column of that name in the current data row. The starting value
        // of -1 matches no row, so an answer that was never filled in would fail.
        QTEST(type, "orderRecordType");
        bool required = false;
        QVERIFY(driver->userInformaitonsAreSupported(h, required));
        QTEST(required, "templateRequired");
        bool threaded = false;
        driver->beginOfOredrsReceiving(h, threaded);
        QTEST(threaded, "threaded");
    }

    void nthFailure_data()
    {
        QTest::addColumn<bool>("canContinue");
        QTest::newRow("cannot continue") << false;
        QTest::newRow("can continue") << true;
    }
    void nthFailure()
    {
        QFETCH(bool, canContinue);
        writeLines(path("records.txt"), { kOrderA, kOrderB, kDispense });
        // With @2 the first receiving delivers K1 and the second one fails; CanContinue sets the
        // flag that this failure reports.
        registerWith(QStringLiteral("Records=%1\r\nFailAt=receiveOfOrderRecord@2\r\nCanContinue=%2")
                         .arg(path("records.txt"))
                         .arg(canContinue ? 1 : 0));
        bool threaded = true;
        // Three records are in the file, but only the two orders are counted for this receiving.
        QCOMPARE(driver->beginOfOredrsReceiving(h, threaded), 2);
        TOrder first, second;
        QCOMPARE(receiveOrder(first), QString());
        QCOMPARE(first.key, QStringLiteral("K1"));
        QCOMPARE(first.day, EncodeDateTime(QDate(2024, 3, 4)));
        QCOMPARE(first.stamp, EncodeDateTime(QDate(2024, 3, 1), QTime(10, 0)));
        // The binding puts its own sentence first and the driver's message after a lone \r.
        QCOMPARE(receiveOrder(second),
            QStringLiteral("Chyba při příjmu záznamu objednávky uživatele z terminálu!\rreceiveOfOrderRecord selhalo"));
        QCOMPARE(second.canContinue, canContinue);
        // The failed call cost its record; the dispense stays for its own
        // receiving.
        driver->endOfOrderReceiving(h);
        QCOMPARE(linesOf(path("records.txt")), QStringList { kDispense });
    }

    void deliveredRecordLeavesAtTheNextCall()
    {
        // The dispense lies between the two orders, so the second receiving has to step over it
        // without removing it.
        writeLines(path("records.txt"), { kOrderA, kDispense, kOrderB });
        registerWith(QStringLiteral("Records=%1").arg(path("records.txt")));
        bool threaded = true;
        QCOMPARE(driver->beginOfOredrsReceiving(h, threaded), 2);
        TOrder o;
        QCOMPARE(receiveOrder(o), QString());
        // A delivered record stays in the file until the next call shows that the caller moved on.
        // Here kOrderA is still there after its delivery, leaves when K2 is asked for, and kOrderB
        // leaves at the end of the receiving.
        QCOMPARE(linesOf(path("records.txt")).size(), 3);
        QCOMPARE(receiveOrder(o), QString());
        QCOMPARE(o.key, QStringLiteral("K2"));
        QCOMPARE(linesOf(path("records.txt")), (QStringList { kDispense, kOrderB }));
        driver->endOfOrderReceiving(h);
        QCOMPARE(linesOf(path("records.txt")), QStringList { kDispense });

        QCOMPARE(driver->beginOfDispenseReceiving(h, threaded), 1);
        QString terminal, key;
        int item = 0, type = 0, count = 0;
        double day = 0, stamp = 0;
        // Both flags start at the opposite of a plain success, so the false found in successful
        // below must have come from the record.
        bool successful = true, canContinue = false;
        QVERIFY(driver->receiveOfDispenseRecord(
            h, terminal, key, item, type, count, day, stamp, successful, canContinue));
        QCOMPARE(key, QStringLiteral("K3"));
        QVERIFY(!successful);
        driver->endOfDispenseReceiving(h);
        QVERIFY(linesOf(path("records.txt")).isEmpty());
    }

    void holdReleasedByItsFile()
    {
        // The directive names the call, its number and a file. The second call stops, creates the
        // file with .held added to its name, and goes on once the file itself exists.
        registerWith(QStringLiteral("HoldAt=sendTerminalSetting@2:%1").arg(path("go")));
        driver->sendTerminalSetting(h, QStringLiteral("první"));
        QVERIFY(!QFile::exists(path("go.held")));
        std::atomic<bool> done { false };
        // The held call blocks its thread, so it runs on a second one while the test thread checks
        // and releases it. The flag is atomic because both threads use it.
        std::unique_ptr<QThread> call(QThread::create([&] {
            driver->sendTerminalSetting(h, QStringLiteral("druhé"));
            done = true;
        }));
        call->start();
        // Without this wait the check of done could pass merely because the thread had not reached
        // the call yet.
        offlinetest::waitForFile(path("go.held"));
        QVERIFY(!done);
        QFile go(path("go"));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        // The thread must have ended before done is checked, the log is read and the QThread
        // object is destroyed.
        call->wait();
        QVERIFY(done);
        QCOMPARE(offlinetest::callsOf(offlinetest::readCallLog(path("calls.log")), QStringLiteral("sendTerminalSetting")),
            (QStringList { QStringLiteral("sendTerminalSetting(první)"), QStringLiteral("sendTerminalSetting(druhé)") }));
    }

    void refusedExchangeRecord()
    {
        registerWith(QStringLiteral("RefuseExchange=2"));
        QList<bool> taken;
        for (bool deleteOrder : { true, true, false })
            taken << driver->sendExchangeOrder(h, QStringLiteral("K"), QStringLiteral("1"), 1, 1, 1, 1, 1,
                EncodeDateTime(QDate(2024, 3, 4)), deleteOrder, false);
        // A refusal is a false return and not an exception. Only the second record is refused; the
        // third is taken again, though its delete flag differs.
        QCOMPARE(taken, (QList<bool> { true, false, true }));
    }
};

} // namespace

QTEST_MAIN(TestScriptedDriver)
#include "tst_scripted_driver.moc"
