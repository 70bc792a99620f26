// Storing dispenses as pick-ups, the data log, the connection tester and a
// dispense event through the handler, on the canteen fixture on 5 March 2024
// at terminal T1 of J1 (terminal meal 1/1 is OB 1).

#include "OnLineTerminalSimulator.h"

#include "agents/framework/AgentSpool.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "terminal-agents/online/OnLineCanteenEventSender.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/OnLineDatabaseConnectionTester.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestHandler.h"
#include "terminal-agents/online/OnLineThreadedFileHistoryWriter.h"
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"
#include "terminal-agents/online/TerminalSettingsList.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace refektatest;
using Sim = OnLineTerminalSimulator;

namespace {

const QDate Day(2024, 3, 5);

// Builds an expected answer from spaced hex text and fills it with zero bytes up to 62. The 14
// bytes written out in the dispense tests, for instance, get 48 zeros appended, so a comparison
// also covers the unused tail of the packet.
QByteArray hex(const char* text)
{
    QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    b.append(QByteArray(62 - b.size(), '\0'));
    return b;
}

// Stands in for the log thread: Execute is empty, and each message is kept in memory as
// "description|comment". The middle argument is dropped, so tests that look for a text ending in
// "!|" are checking that the description ends there and the comment follows.
class RecordingLogWriter : public TAbstractThreadedLogWriter {
public:
    RecordingLogWriter() : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), 1) {}
    using TAbstractThreadedLogWriter::addLogRecord;
    void addLogRecord(const QString& description, const QString&, const QString& comment) override
    {
        // Writers report from their own threads, so appending is locked. Tests read records
        // directly, without the lock, which is sound only once the reporting thread has ended
        // through wait() or the writer's destructor.
        std::lock_guard lock(m_mutex);
        records.append(description + QLatin1Char('|') + comment);
    }
    QStringList taken()
    {
        std::lock_guard lock(m_mutex);
        return records;
    }
    QStringList records;

protected:
    void Execute() override {}

private:
    std::mutex m_mutex;
};

// Counts requests to reopen a connection and answers true without touching the connection, so the
// caller carries on after a failed write as if the reopening had worked. The counter is atomic and
// the messages are locked because a writer thread may call in while the test thread is running.
class RecordingTester : public TOnLineConnectionTesterLink {
public:
    bool reconnectTest(TADOConnection*) override
    {
        ++reopens;
        return true;
    }
    void setConnectionFailure(const QString& message) override
    {
        std::lock_guard lock(m_mutex);
        failures.append(message);
    }
    std::atomic<int> reopens{0};
    QStringList failures;

private:
    std::mutex m_mutex;
};

// Describes a successful dispense of count meals. The day serves both as the menu day and as the
// date part of the time stamp, and offer is passed twice, as the menu item and again as the last
// argument. Changing only the time gives a different event, while equal arguments give a repeat
// that the writers must recognise.
TOnLinePendingRecord dispenseOf(const TEmployment& e, const QTime& time, int count, int offer = 1,
                                const QString& terminal = QStringLiteral("T1"), const QDate& day = Day)
{
    return TOnLinePendingRecord(false, terminal, QStringLiteral("AA00000001"), offer, 1, count, EncodeDateTime(day),
                                EncodeDateTime(day, time), 0, true, e.RC, e.OsobniCislo,
                                EncodeDateTime(e.DatumNastupu), QStringLiteral("Jméno"), QStringLiteral("Příjmení"),
                                QStringLiteral("OB"), offer);
}

// The pick-ups of the employment: "ID|time|item|without order", by ID.
QStringList pickUps(TADOConnection* c, const TEmployment& e)
{
    // The filter uses RC and OsobniCislo but not DatumNastupu, so employments that differ only in
    // their start date would be listed together. Sorting by ID puts the newest pick-up last,
    // provided IDs grow, and callers rely on that when they look at rows.last().
    TADOQuery q;
    q.setConnection(c);
    q.SQL().Add(QStringLiteral("select ID, DatumCasOperace, IDPolozkyJidelnicku, OdberBezObjednavky from PuvodniOdber "
                               "where RC = :rc and OsobniCislo = :oc order by ID"));
    q.Parameters().ParamByName(QStringLiteral("rc")).Value = e.RC;
    q.Parameters().ParamByName(QStringLiteral("oc")).Value = e.OsobniCislo;
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.FieldByName(QStringLiteral("ID")).AsInteger())
                   .arg(TimeOf(q.FieldByName(QStringLiteral("DatumCasOperace")).AsDateTime()).toString())
                   .arg(q.FieldByName(QStringLiteral("IDPolozkyJidelnicku")).AsInteger())
                   .arg(q.FieldByName(QStringLiteral("OdberBezObjednavky")).AsInteger());
    return out;
}

// The order's pick-up ID, or -1; "cancelled" when cancelled.
QString orderState(TADOConnection* c, int id)
{
    TADOQuery q;
    q.setConnection(c);
    q.SQL().Add(QStringLiteral("select DatumCasZruseni, DatumCasVydani, IDPuvodnihoOdberu from ObjednaneJidlo where ID = :id"));
    q.Parameters().ParamByName(QStringLiteral("id")).Value = id;
    q.Open();
    // The tests run from strongest to weakest: a cancelled order is reported as such even if it
    // was also dispensed. After that, no DatumCasVydani means "open", a dispense time without
    // IDPuvodnihoOdberu means "taken", and with one the result names the pick-up, such as "pick-up
    // 12".
    if (!q.FieldByName(QStringLiteral("DatumCasZruseni")).IsNull())
        return QStringLiteral("cancelled");
    if (q.FieldByName(QStringLiteral("DatumCasVydani")).IsNull())
        return QStringLiteral("open");
    const TField& p = q.FieldByName(QStringLiteral("IDPuvodnihoOdberu"));
    return p.IsNull() ? QStringLiteral("taken") : QStringLiteral("pick-up %1").arg(p.AsInteger());
}

// Counts the orders of one meal type on Day that are not cancelled. Dispensed orders are included,
// because DatumCasVydani is not part of the condition.
int openOrders(TADOConnection* c, const TEmployment& e, const QString& type)
{
    TADOQuery q;
    q.setConnection(c);
    q.SQL().Add(QStringLiteral("select count(*) as n from ObjednaneJidlo o join PolozkaJidelnicku p on p.ID = "
                               "o.IDPolozkyJidelnicku where o.RC = :rc and o.OsobniCislo = :oc and "
                               "o.DatumCasZruseni is null and p.Den = :day and p.TypDennihoJidla = :type"));
    q.Parameters().ParamByName(QStringLiteral("rc")).Value = e.RC;
    q.Parameters().ParamByName(QStringLiteral("oc")).Value = e.OsobniCislo;
    q.Parameters().ParamByName(QStringLiteral("day")).Value = Day;
    q.Parameters().ParamByName(QStringLiteral("type")).Value = type;
    q.Open();
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

// Announcements, each with the holder's pick-ups as another connection saw
// them at that moment: only what was committed.
class RecordingSender : public TOnLineCanteenEventSender {
public:
    explicit RecordingSender(std::unique_ptr<TADOConnection> other) : m_other(std::move(other)) {}
    void sendCanteenEvent(const TOnLinePendingRecord& r) override
    {
        // The employment is rebuilt from the record alone, which is enough for pickUps. Because
        // the count comes through a separate connection, an announcement made before the commit
        // would show a number that lacks the new row.
        TEmployment e { r.RC, r.OsobniCislo, DateOf(r.DatumNastupu) };
        events << QStringLiteral("%1 %2: %3").arg(r.keyID, TimeOf(r.timeStamp).toString()).arg(pickUps(m_other.get(), e).size());
    }
    QStringList events;

private:
    std::unique_ptr<TADOConnection> m_other;
};

} // namespace

// One fixture, settings list, log, tester and temporary folder serve all the slots, and init()
// clears only the log records. The order of the slots therefore matters: failureTexts expects
// kEnded to have no pick-ups, which holds only because threeWritersAtOnce, which stores one for
// kEnded, comes later. Tests that need a clean holder create their own employment.
class OnLineWritersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pickUps_twoMealsOneOrder();
    void failedOrderUpdateLeavesNothing();
    void failureTexts_data();
    void failureTexts();
    void duplicates_data();
    void duplicates();
    void duplicateWrittenAtOnce();
    void threeWritersAtOnce();
    void orderTakenMeanwhile();
    void orderRecords();
    void dataLog();
    void dataLogFailures();
    void writerThread();
    void writerThreadWithoutConnection();
    void tester();
    void dispenseEvent();
    void spoolReplay();
    void spoolKeptWhenDatabaseLost();
    void threadedDispenseSpooled();

private:
    // Creates the writer suspended and never resumes it, so no thread competes with the test. The
    // tests call writeHistoryRecord or replaySpools on it directly, with a connection of their
    // own, and see the result or the exception at once.
    std::unique_ptr<TOnLineThreadedHistoryWriter> syncWriter()
    {
        return std::make_unique<TOnLineThreadedHistoryWriter>(true, m_f->database().connectionString(), &m_tester,
                                                              &m_log, m_list.get());
    }

    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<TTerminalSettingsList> m_list;
    RecordingLogWriter m_log;
    RecordingTester m_tester;
    QTemporaryDir m_dir;
    int m_ob1 = 0;
};

void OnLineWritersTest::initTestCase()
{
    m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
    // Without a database the method returns early and leaves m_list empty; init() then skips each
    // test, so none of them gets to use the missing objects.
    c = m_f->createOrSkip(__FILE__, __LINE__);
    if (!c)
        return;
    // The clock is fixed at 12:45 so that the insertion time of a pick-up can be compared exactly;
    // it differs from the dispense times used, which keeps the two columns from being confused.
    SetClockForTests([] { return EncodeDateTime(Day, QTime(12, 45)); });
    // Pointing the common data folder at m_dir keeps files created below it out of the real system
    // folder, and they disappear with the temporary directory.
    SetOsCommonDataFolder(m_dir.path());
    m_list = std::make_unique<TTerminalSettingsList>(c);
    m_ob1 = m_f->itemAt(Day, QStringLiteral("OB"), 1);
}

void OnLineWritersTest::cleanupTestCase()
{
    // The hooks are process-wide, so they are put back to their defaults here. The writer seam is
    // cleared again as well because a failed check leaves its test at once, before that test's own
    // reset.
    SetClockForTests(nullptr);
    SetOnLineHistoryWriterSeam(nullptr);
    SetOsCommonDataFolder(QString());
}

void OnLineWritersTest::init()
{
    if (!c)
        QSKIP("no database");
    m_log.records.clear();
}

// Two meals are dispensed against a single order. The first row uses the order and ends in 0, the
// second finds none left and ends in 1, and the order points to the first row's ID. Both rows
// carry the same dispense time, so one event may legitimately produce several rows and the
// duplicate test has to judge the event as a whole.
void OnLineWritersTest::pickUps_twoMealsOneOrder()
{
    const int order = m_f->order(kPrepaid, m_ob1);
    auto writer = syncWriter();
    QVERIFY(writer->writeHistoryRecord(c, dispenseOf(kPrepaid, QTime(12, 0), 2)));
    const QStringList rows = pickUps(c, kPrepaid);
    QCOMPARE(rows.size(), 2);
    const int first = rows[0].section('|', 0, 0).toInt();
    const int second = rows[1].section('|', 0, 0).toInt();
    QCOMPARE(rows[0], QStringLiteral("%1|12:00:00|%2|0").arg(first).arg(m_ob1));
    QCOMPARE(rows[1], QStringLiteral("%1|12:00:00|%2|1").arg(second).arg(m_ob1));
    QCOMPARE(orderState(c, order), QStringLiteral("pick-up %1").arg(first));

    TADOQuery q;
    q.setConnection(c);
    q.SQL().Add(QStringLiteral("select * from PuvodniOdber where ID = :id"));
    q.Parameters().ParamByName(QStringLiteral("id")).Value = first;
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("Terminal")).AsString(), QStringLiteral("T1"));
    QCOMPARE(q.FieldByName(QStringLiteral("Karta")).AsString(), QStringLiteral("AA00000001"));
    QCOMPARE(q.FieldByName(QStringLiteral("VlozenoManualne")).AsInteger(), 0);
    // A count of two is stored as two rows with a quantity of 1 each, not as one row with a
    // quantity of 2.
    QCOMPARE(q.FieldByName(QStringLiteral("Mnozstvi")).AsFloat(), 1.0);
    QCOMPARE(q.FieldByName(QStringLiteral("JeDotovano")).AsInteger(), 0);
    QCOMPARE(q.FieldByName(QStringLiteral("Zpracovano")).AsInteger(), 0);
    QCOMPARE(QDateTimeFromDateTime(q.FieldByName(QStringLiteral("DatumCasVlozeniZaznamu")).AsDateTime()),
             QDateTime(Day, QTime(12, 45)));
    QCOMPARE(DateOf(q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()), kPrepaid.DatumNastupu);
}

// The trigger makes every update of ObjednaneJidlo fail, so the write breaks when it tries to mark
// the order. No pick-up may remain and the order must still be open, which requires the inserts
// and the update to share one transaction. The later write at the same time, 12:05, also shows
// that the failed attempt is not taken for a stored duplicate.
void OnLineWritersTest::failedOrderUpdateLeavesNothing()
{
    const int order = m_f->order(kBilled, m_ob1);
    c->Execute(QStringLiteral("create trigger NoDispense before update on ObjednaneJidlo "
                              "begin select raise(abort, 'výdej zakázán'); end"));
    auto writer = syncWriter();
    const QString failure = failureOf([&] { writer->writeHistoryRecord(c, dispenseOf(kBilled, QTime(12, 5), 2)); });
    // Dropped before the first check, since a failing check returns from the method and would
    // leave the trigger in the shared database for all later tests.
    c->Execute(QStringLiteral("drop trigger NoDispense"));
    QVERIFY2(failure.contains(QStringLiteral("Chyba při vkládání záznamu výdeje do databáze!\r")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("výdej zakázán")), qPrintable(failure));
    QCOMPARE(pickUps(c, kBilled), QStringList());
    QCOMPARE(orderState(c, order), QStringLiteral("open"));
    // the same event goes in once the order can be marked
    QVERIFY(writer->writeHistoryRecord(c, dispenseOf(kBilled, QTime(12, 5), 1)));
    QCOMPARE(pickUps(c, kBilled).size(), 1);
    QCOMPARE(orderState(c, order).left(7), QStringLiteral("pick-up"));
}

void OnLineWritersTest::failureTexts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // Each message begins with this legend, then the record in the same text form as the data log,
    // then a carriage return and the reason. The last field of the record line follows
    // r.successful: 0 in the first row, 1 in the other two.
    const QString legend = QStringLiteral("Textový záznam (<Typ>;<Terminál>;<ID>;<číslo nabídky>;<Typ nabídky>;<Počet>;"
                                          "<Den>;<Datum objednání/výdeje>;<Čas objednání/výdeje>;<Přepisovat stejný "
                                          "typ pro den>):\r\n");
    QTest::newRow("unsuccessful") << "unsuccessful"
                                  << legend + "$;T1;AA00000001;1;1;1;20240305;20240305;13:00:00;0;0\rNeúspěšný výdej!";
    QTest::newRow("unknown terminal")
        << "terminal"
        << legend + "$;T9;AA00000001;1;1;1;20240305;20240305;13:00:00;0;1\rChyba při hledání odpovídajíciho záznamu "
                    "terminálu pro záznam objednávky/výdeje!\r\nTerminál s kódem: \"T9\" v seznamu terminálů nenalezen!";
    QTest::newRow("no menu item")
        << "item"
        << legend + "$;T1;AA00000001;3;1;1;20240305;20240305;13:00:00;0;1\rChyba při vkládání záznamu výdeje do "
                    "databáze!\rNenalezena položka jídelníčku pro refektu: J1, den: 5.3.2024, typ denního jídla: OB, "
                    "číslo nabídky 3 !";
}

// The value of what decides which single property of an otherwise good record is spoiled: the
// success flag, the terminal code (T9) or the offer number (3). The whole text is compared, so a
// change in wording or line ends shows up here, and no row may be stored in any of the cases.
void OnLineWritersTest::failureTexts()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    TOnLinePendingRecord r = dispenseOf(kEnded, QTime(13, 0), 1, what == "item" ? 3 : 1,
                                        what == "terminal" ? QStringLiteral("T9") : QStringLiteral("T1"));
    r.successful = what != "unsuccessful";
    auto writer = syncWriter();
    QCOMPARE(failureOf([&] { writer->writeHistoryRecord(c, r); }), expected);
    QCOMPARE(pickUps(c, kEnded), QStringList());
}

// Midnight has its own row because the time stamp then has no time part, and the duplicate test
// must still find the stored event.
void OnLineWritersTest::duplicates_data()
{
    QTest::addColumn<QTime>("time");
    QTest::newRow("12:10:00") << QTime(12, 10);
    QTest::newRow("00:00:00") << QTime(0, 0);
}

void OnLineWritersTest::duplicates()
{
    QFETCH(QTime, time);
    auto writer = syncWriter();
    // Taken as a base because the data rows run one after another on the same employment: the
    // second run already finds the two pick-ups of the first, so an absolute count would not work.
    const int before = pickUps(c, kSecondOld).size();
    // the same event twice, as two packets (a lost answer, a restarted agent)
    QVERIFY(writer->writeHistoryRecord(c, dispenseOf(kSecondOld, time, 2)));
    // A repeat is reported by the return value false, not by an exception, so a caller can tell it
    // apart from a failed write.
    QVERIFY(!writer->writeHistoryRecord(c, dispenseOf(kSecondOld, time, 2)));
    QCOMPARE(pickUps(c, kSecondOld).size(), before + 2);
}

void OnLineWritersTest::duplicateWrittenAtOnce()
{
    // The first writer is held right after its duplicate test while the
    // second one writes the same event: one set of rows.
    QSemaphore reached, release;
    std::atomic<bool> first { true };
    SetOnLineHistoryWriterSeam([&](const QString& point) {
        // The exchange holds back just the first writer to arrive. The second finds the flag
        // already false and runs through; if it stopped here too, it would take the permit meant
        // for the first.
        if (point == QLatin1String("duplicita") && first.exchange(false)) {
            reached.release();
            release.acquire();
        }
    });
    const TOnLinePendingRecord r = dispenseOf(kSecondNew, QTime(12, 20), 1);
    std::atomic<int> stored { 0 };
    QString failures;
    std::mutex failuresMutex;
    // Each thread opens its own connection and writer, so the two attempts are separate
    // transactions. Exceptions are caught inside the thread, because one that left the thread
    // function would end the whole program; their texts are checked afterwards.
    const auto write = [&] {
        auto connection = m_f->database().openAnother();
        auto writer = syncWriter();
        try {
            if (writer->writeHistoryRecord(connection.get(), r))
                ++stored;
        } catch (const std::exception& e) {
            std::lock_guard lock(failuresMutex);
            failures += ExceptionMessage(e);
        }
    };
    std::thread a(write);
    // Waits until the first writer has passed its duplicate test, so that the second is started
    // inside the critical gap and not before it.
    reached.acquire();
    std::thread b(write);
    // The first writer is let go without waiting for the second to finish. The second may be
    // blocked on the database until the first commits, and waiting for it here could then hang
    // both.
    release.release();
    a.join();
    b.join();
    // The seam refers to the local semaphores and the flag, so it is removed after both threads
    // have ended and before the checks, which may leave the method.
    SetOnLineHistoryWriterSeam(nullptr);
    QCOMPARE(failures, QString());
    QCOMPARE(stored.load(), 1);
    QCOMPARE(pickUps(c, kSecondNew).size(), 1);
}

// Three different holders at 14:00, 14:01 and 14:02 write at the same moment, so none is a
// duplicate and all three must succeed.
void OnLineWritersTest::threeWritersAtOnce()
{
    const TEmployment holders[] = { kPrepaid, kBilled, kEnded };
    std::vector<std::thread> threads;
    std::atomic<int> stored { 0 };
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            auto connection = m_f->database().openAnother();
            auto writer = syncWriter();
            if (writer->writeHistoryRecord(connection.get(), dispenseOf(holders[i], QTime(14, i), 1)))
                ++stored;
        });
    for (auto& t : threads)
        t.join();
    QCOMPARE(stored.load(), 3);
    QSet<QString> ids;
    for (const TEmployment& e : holders) {
        const QStringList rows = pickUps(c, e);
        QVERIFY(!rows.isEmpty());
        // kPrepaid and kBilled already have pick-ups from earlier tests, so only the last row, the
        // one with the highest ID, is expected to carry the new time.
        QVERIFY(rows.last().contains(QStringLiteral("|14:0")));
        for (const QString& row : rows)
            ids.insert(row.section('|', 0, 0));
    }
    TADOQuery q;
    q.setConnection(c);
    // Equal totals for all rows and for distinct IDs mean that no two writers were given the same
    // pick-up ID.
    q.SQL().Add(QStringLiteral("select count(*) as n, count(distinct ID) as d from PuvodniOdber"));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("n")).AsInteger(), q.FieldByName(QStringLiteral("d")).AsInteger());
}

void OnLineWritersTest::orderTakenMeanwhile()
{
    // Another writer marks the first open order while this one holds the
    // orders it read: the next open order is used, and with none left the
    // pick-up is one without an order.
    const TEmployment diner { QStringLiteral("9101010001"), QStringLiteral("301"), QDate(2022, 1, 1) };
    m_f->person(diner.RC, QStringLiteral("Hora"), QStringLiteral("Hugo"));
    m_f->employment(diner);
    const int o1 = m_f->order(diner, m_ob1);
    const int o2 = m_f->order(diner, m_ob1);
    // Names the order to be taken at the next stop, with 0 for none. The seam sets it back to 0
    // after one use, so if the writer reads the orders again and reaches this point a second time,
    // the remaining order is left for it.
    int takeNext = o1;
    SetOnLineHistoryWriterSeam([&](const QString& point) {
        if (point == QLatin1String("objednavky") && takeNext > 0) {
            // on SQLite the writer holds the write lock: the other writer's
            // statement runs on the same connection
            c->Execute(QStringLiteral("update ObjednaneJidlo set DatumCasVydani = ? where ID = ?"),
                       { QDateTime(Day, QTime(11, 59)), takeNext });
            takeNext = 0;
        }
    });
    auto writer = syncWriter();
    QVERIFY(writer->writeHistoryRecord(c, dispenseOf(diner, QTime(12, 0), 1)));
    // The order has a dispense time of 11:59 but no pick-up ID, hence "taken". The writer must not
    // overwrite that mark, and its pick-up is linked to o2 instead, still counted as one with an
    // order.
    QCOMPARE(orderState(c, o1), QStringLiteral("taken"));
    const QStringList rows = pickUps(c, diner);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(orderState(c, o2), QStringLiteral("pick-up %1").arg(rows[0].section('|', 0, 0)));
    QVERIFY(rows[0].endsWith(QStringLiteral("|0")));

    // o2 was used up by the first dispense, so o3 is the one open order, and the seam takes it
    // away as well. The time moves on to 12:01 because a second event at 12:00 would be refused as
    // a duplicate before any order mattered.
    const int o3 = m_f->order(diner, m_ob1);
    takeNext = o3;
    QVERIFY(writer->writeHistoryRecord(c, dispenseOf(diner, QTime(12, 1), 1)));
    SetOnLineHistoryWriterSeam(nullptr);
    QCOMPARE(orderState(c, o3), QStringLiteral("taken"));
    const QStringList after = pickUps(c, diner);
    QCOMPARE(after.size(), 2);
    QVERIFY2(after[1].endsWith(QStringLiteral("|1")), qPrintable(after[1]));
}

// Order records are applied one after another to the same day, and after each step the orders not
// cancelled are counted per meal type. The day starts with one dispensed VE order, which no step
// may cancel, so openVE never falls below 1.
void OnLineWritersTest::orderRecords()
{
    const TEmployment diner { QStringLiteral("9101010002"), QStringLiteral("302"), QDate(2022, 1, 1) };
    m_f->person(diner.RC, QStringLiteral("Iva"), QStringLiteral("Ivanová"));
    m_f->employment(diner);
    const int ve = m_f->itemAt(Day, QStringLiteral("VE"), 1);
    const int dispensedVE = m_f->order(diner, ve, {}, QDateTime(Day, QTime(8, 0)));
    auto writer = syncWriter();
    const auto orderOf = [&](const QString& type, int item, int count, const QTime& time, int override) {
        TOnLinePendingRecord r = dispenseOf(diner, time, count, item);
        r.isOrderRec = true;
        r.appMenuType = type;
        r.menuItem = count == 0 ? item : item;
        r.overrideSameMealType = override;
        return r;
    };
    // The steps build on each other. The first adds 2 orders to the dispensed one, giving 3; the
    // second is older than what is stored and changes nothing. Count 0 cancels both open VE orders
    // and leaves 1. With override 1 the new OB replaces the OB order and VE stays at 3, with
    // override 2 it replaces the open VE orders too, leaving 1 and 1. Item -1 cancels the OB
    // order, giving 0.
    struct Step {
        const char* what;
        const char* type;
        int item, count, hour, minute, override;
        int openVE, openOB;
    };
    // counts of not cancelled orders of the day (the dispensed one included)
    const Step steps[] = {
        { "2 of VE at 10:00", "VE", 1, 2, 10, 0, 0, 3, 0 },
        { "older: nothing", "VE", 1, 1, 9, 0, 0, 3, 0 },
        { "1 of OB at 10:05", "OB", 1, 1, 10, 5, 0, 3, 1 },
        { "cancel VE (count 0) at 10:10", "VE", 1, 0, 10, 10, 0, 1, 1 },
        { "2 of VE at 10:20", "VE", 1, 2, 10, 20, 0, 3, 1 },
        { "OB replacing OB at 10:30", "OB", 1, 1, 10, 30, 1, 3, 1 },
        { "OB replacing the day at 10:40", "OB", 2, 1, 10, 40, 2, 1, 1 },
        { "cancel OB (item -1) at 10:50", "OB", -1, 1, 10, 50, 0, 1, 0 },
    };
    // The return value is not looked at, since some steps are meant to change nothing; the counts
    // tell whether each step had the right effect.
    for (const Step& s : steps) {
        writer->writeHistoryRecord(c, orderOf(QString::fromLatin1(s.type), s.item, s.count, QTime(s.hour, s.minute),
                                              s.override));
        QCOMPARE(openOrders(c, diner, QStringLiteral("VE")), s.openVE);
        QCOMPARE(openOrders(c, diner, QStringLiteral("OB")), s.openOB);
    }
    // the dispensed order was never cancelled; PoradiVydani continued
    QCOMPARE(orderState(c, dispensedVE), QStringLiteral("taken"));
    TADOQuery q;
    q.setConnection(c);
    // Cancelled orders are not filtered out: both orders of 10:00 were cancelled at 10:10, but
    // their rows remain and still carry their numbers, here 2 and 3.
    q.SQL().Add(QStringLiteral("select max(PoradiVydani) as m from ObjednaneJidlo where RC = :rc and "
                               "IDPolozkyJidelnicku = :item and DatumCasObjednani = :at"));
    q.Parameters().ParamByName(QStringLiteral("rc")).Value = diner.RC;
    q.Parameters().ParamByName(QStringLiteral("item")).Value = ve;
    q.Parameters().ParamByName(QStringLiteral("at")).Value = QDateTime(Day, QTime(10, 0));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("m")).AsInteger(), 3); // after the dispensed one's 1
}

// Opening an existing file must keep its content, so the line written beforehand has to stay in
// front. The records are read back after the inner block because the writer's destructor finishes
// the queue first.
void OnLineWritersTest::dataLog()
{
    const QString file = m_dir.filePath(QStringLiteral("data.log"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    {
        TOnLineThreadedFileHistoryWriter writer(false, file, &m_log);
        writer.addHistoryRecord(dispenseOf(kPrepaid, QTime(12, 0, 5), 2));
        TOnLinePendingRecord other = dispenseOf(kBilled, QTime(0, 0), 1, 2);
        other.keyID = QStringLiteral("3456789A00000000");
        other.inTerminalID = QStringLiteral("Výdej");
        writer.addHistoryRecord(other);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The letter ý is expected as the single byte FD, not as two UTF-8 bytes. The literal is split
    // after it because the following "de" are hex digits and would otherwise be read as part of
    // the escape.
    QCOMPARE(f.readAll(), QByteArray("earlier\r\n"
                                     "$;T1;AA00000001;1;1;2;20240305;20240305;12:00:05;0;1\r\n"
                                     "$;V\xfd" "dej;3456789A00000000;2;1;1;20240305;20240305;00:00:00;0;1\r\n"));
    QCOMPARE(m_log.records, QStringList());
}

// Two kinds of failure are told apart. A file that cannot be opened makes the constructor throw,
// and missing folders are not created. A write that fails later cannot throw to the caller, so it
// is logged once and ends the thread.
void OnLineWritersTest::dataLogFailures()
{
    const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/data.log"));
    const QString failure = failureOf([&] { TOnLineThreadedFileHistoryWriter w(false, missing, &m_log); });
    QVERIFY2(failure.startsWith(QStringLiteral("Chyba při otevření/vytvoření Log souboru: %1 !\r").arg(missing)),
             qPrintable(failure));

    // On Linux this device can be opened, but writing to it fails for lack of space, which gives a
    // write error without filling a disk.
    TOnLineThreadedFileHistoryWriter full(false, QStringLiteral("/dev/full"), &m_log);
    full.addHistoryRecord(dispenseOf(kPrepaid, QTime(12, 0), 1));
    full.wait(); // a failed write ends the thread by itself
    QVERIFY(!full.writing());
    QCOMPARE(m_log.records.size(), 1);
    QVERIFY2(m_log.records.first().startsWith(
                 QStringLiteral("Chyba při zápisu datového záznamu do souboru: /dev/full !|")),
             qPrintable(m_log.records.first()));
    // After the thread has ended nobody would empty the queue, so a further record must be dropped
    // and not collected; Count stays 0.
    full.addHistoryRecord(dispenseOf(kPrepaid, QTime(12, 1), 1));
    QCOMPARE(full.Count(), 0);
}

// Five records are queued before the thread starts, so their order is fixed. The first is stored
// and the second skipped as equal to it. The third fails on terminal T9, which gives one log entry
// and one reopened connection but does not stop the thread. The fourth is stored. The fifth no
// longer equals the last one written, so it reaches the database and is refused there.
void OnLineWritersTest::writerThread()
{
    const TEmployment diner { QStringLiteral("9101010003"), QStringLiteral("303"), QDate(2022, 1, 1) };
    m_f->person(diner.RC, QStringLiteral("Janda"), QStringLiteral("Jan"));
    m_f->employment(diner);
    int transactions = 0;
    SetZmenaObjednavekSeam([&](const QString&) { ++transactions; });
    QStringList stored;
    // m_tester is shared with the earlier tests, so its counter is set to zero before the single
    // expected reopening is checked.
    m_tester.reopens = 0;
    {
        TOnLineThreadedHistoryWriter writer(true, m_f->database().connectionString(), &m_tester, &m_log,
                                            m_list.get());
        // Called on the writer's thread. The list needs no lock because it is read only after the
        // block, when the writer has been destroyed, and it is declared outside so that it
        // outlives the writer.
        writer.afterStored = [&](const TOnLinePendingRecord& r) { stored << TimeOf(r.timeStamp).toString(); };
        writer.addHistoryRecord(dispenseOf(diner, QTime(12, 0), 1));
        writer.addHistoryRecord(dispenseOf(diner, QTime(12, 0), 1)); // equal to the last written: skipped
        writer.addHistoryRecord(dispenseOf(diner, QTime(12, 1), 1, 1, QStringLiteral("T9"))); // fails
        writer.addHistoryRecord(dispenseOf(diner, QTime(12, 2), 1));
        writer.addHistoryRecord(dispenseOf(diner, QTime(12, 0), 1)); // a stored repeat: not announced
        writer.Resume();
        // freed at once: everything queued is written first
    }
    SetZmenaObjednavekSeam(nullptr);
    QCOMPARE(stored, (QStringList { "12:00:00", "12:02:00" }));
    QCOMPARE(pickUps(c, diner).size(), 2);
    QCOMPARE(transactions, 3); // 12:00, 12:02 and the repeat's duplicate test
    QCOMPARE(m_log.records.size(), 1);
    QVERIFY(m_log.records.first().startsWith(QStringLiteral("On-line zapisovač dat terminálu ukončen chybou!|")));
    QCOMPARE(m_tester.reopens.load(), 1);
}

// A connection that cannot be opened is reported twice, to the tester link with the path in the
// text and to the log, and the thread then ends by itself. The last check makes sure that the
// attempt did not create an empty database file, which would make the next attempt appear to
// succeed.
void OnLineWritersTest::writerThreadWithoutConnection()
{
    RecordingTester tester;
    const QString gone = m_dir.filePath(QStringLiteral("gone.sqlite"));
    TOnLineThreadedHistoryWriter writer(false, QStringLiteral("Provider=SQLite;Data Source=%1").arg(gone), &tester,
                                        &m_log, m_list.get());
    writer.wait(); // the thread ends when its connection cannot open
    QCOMPARE(tester.failures.size(), 1);
    QVERIFY2(tester.failures.first().contains(gone), qPrintable(tester.failures.first()));
    QVERIFY(m_log.records.first().startsWith(QStringLiteral("On-line zapisovač dat terminálu ukončen chybou!|")));
    QVERIFY(!QFile::exists(gone));
}

void OnLineWritersTest::tester()
{
    QString file;
    const QString connectionString = m_f->database().detachedCopy(file);
    // Time in milliseconds that the test moves by hand. The first turn happens at 1000, so with an
    // interval of 120 seconds the next test is due at 121000: at 120999 nothing is tried and the
    // state is still good, one millisecond later the missing file is noticed.
    qint64 now = 1000;
    TOnLineDatabaseConnectionTester::SetSteadyClockForTests([&now] { return now; });
    RecordingLogWriter log;
    TOnLineDatabaseConnectionTester t(connectionString, &log, 120, true);
    t.testTurn(); // starts the stopwatch
    auto handlerConnection = m_f->database().openAnother();
    QVERIFY(t.reconnectTest(handlerConnection.get()));
    QVERIFY(handlerConnection->Connected());

    // The tester works on a detached copy, so moving its file away simulates a lost database
    // without harming the fixture used by the other tests.
    QVERIFY(QFile::rename(file, file + QStringLiteral(".moved")));
    now += 119999;
    t.testTurn();
    QVERIFY(t.connectionOK());
    now += 1;
    t.testTurn();
    QVERIFY(!t.connectionOK());
    QVERIFY2(t.errorMessage().contains(file), qPrintable(t.errorMessage()));
    // A lost database ends both the log thread and the tester, not just the current test turn.
    QVERIFY(log.Terminated());
    QVERIFY(t.Terminated());
    QVERIFY(!QFile::exists(file)); // no new empty database

    // after the loss: no attempt, the first message kept
    handlerConnection->Close();
    QVERIFY(!t.reconnectTest(handlerConnection.get()));
    QVERIFY(!handlerConnection->Connected());
    const QString first = t.errorMessage();
    t.setConnectionFailure(QStringLiteral("později"));
    QCOMPARE(t.errorMessage(), first);
    TOnLineDatabaseConnectionTester::SetSteadyClockForTests(nullptr);
    QFile::remove(file + QStringLiteral(".moved"));
}

// Sends simulated packets through the handler and follows one dispense to the answer, the
// database, the announcement and the data log. The card is assigned to a new diner, and terminal
// T1 gets the address the requests come from, so that the handler can find both.
void OnLineWritersTest::dispenseEvent()
{
    const TEmployment diner { QStringLiteral("9101010004"), QStringLiteral("304"), QDate(2022, 1, 1) };
    m_f->person(diner.RC, QStringLiteral("Král"), QStringLiteral("Karel"));
    m_f->employment(diner);
    m_f->insert(QStringLiteral("Karta"), { { "Kod", QStringLiteral("AB00000009") }, { "ID", 900 },
                                           { "OznaceniMedia", QStringLiteral("AB9") }, { "Blokovana", 0 } });
    m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", diner.RC }, { "OsobniCislo", diner.OsobniCislo }, { "DatumNastupu", diner.DatumNastupu },
                  { "KodKarty", QStringLiteral("AB00000009") }, { "DatumPrideleni", QDateTime(QDate(2022, 1, 1), QTime(0, 0)) } });
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T1'"),
               { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.5") });
    // Created after the update of T1 so that it can take in the new parameters, unlike m_list,
    // which was created before the tests.
    TTerminalSettingsList list(c);
    const QString file = m_dir.filePath(QStringLiteral("events.log"));
    RecordingSender sender(m_f->database().openAnother());
    RecordingTester tester;
    {
        // This writer stays suspended, yet the announcement is checked straight after the packet
        // is sent: the dispense is stored during the request itself. The handler keeps pointers to
        // both writers and is declared last, so it is destroyed before them.
        TOnLineThreadedHistoryWriter db(true, m_f->database().connectionString(), &tester, &m_log, &list);
        TOnLineThreadedFileHistoryWriter dataLog(false, file, &m_log);
        TOnLineRequestHandler handler(&tester, &m_log, nullptr, &list);
        handler.setHistoryWriters(&db, &dataLog);
        handler.setNotificationSender(&sender);
        // An unanswered request gives an empty array, which cannot be mistaken for an answer of 62
        // bytes.
        const auto send = [&](const QByteArray& packet) {
            TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000, packet);
            return handler.handleRequest(c, request) ? request.responsePacket : QByteArray();
        };
        const QByteArray card = QByteArray::fromHex("AB00000009");
        const Sim::Moment at { 2024, 3, 5, 12, 30, 0 };
        // ID 0x01020304: 08 + 06 + E0 + 02 + 04 + 03 + 02 + 01
        QCOMPARE(send(Sim::dispense(2, card, at, 1, 1, 1, 0x01020304)).toHex(' '),
                 hex("08 06 E0 02 00 00 00 00 00 04 03 02 01 FA").toHex(' '));
        // The final 1 is the number of pick-ups the second connection saw, so the row had been
        // committed by the time the event was announced.
        QCOMPARE(sender.events, QStringList { QStringLiteral("AB00000009 12:30:00: 1") });
        // the repeat is acknowledged again, but stored and announced once
        QCOMPARE(send(Sim::dispense(2, card, at, 1, 1, 1, 0x01020305)).toHex(' '),
                 hex("08 06 E0 02 00 00 00 00 00 05 03 02 01 FB").toHex(' '));
        QCOMPARE(sender.events.size(), 1);
        // sub-code 11 on a day without a menu: the write fails, no answer
        const int before = tester.reopens;
        // No answer leaves the terminal without an acknowledgement for a dispense that was not
        // stored. The failure also asks for the connection to be reopened once.
        QCOMPARE(send(Sim::dispense(11, card, { 2024, 3, 9, 12, 0, 0 }, 1, 1, 1, 7)), QByteArray());
        QCOMPARE(sender.events.size(), 1);
        QCOMPARE(tester.reopens.load(), before + 1);
    }
    QCOMPARE(pickUps(c, diner).size(), 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The data log holds one line for three packets: neither the repeat nor the failed write was
    // logged.
    QCOMPARE(f.readAll(), QByteArray("$;T1;AB00000009;1;1;1;20240305;20240305;12:30:00;0;1\r\n"));
}

namespace {

// Creates a person with an employment used by one test alone, so its pick-ups can be counted
// without regard to what other tests stored. Both rc and number must be new to the fixture.
TEmployment newDiner(TCanteenFixture& f, const char* rc, const char* number)
{
    const TEmployment e { QString::fromLatin1(rc), QString::fromLatin1(number), QDate(2022, 1, 1) };
    f.person(e.RC, QStringLiteral("Lev"), QStringLiteral("Leoš"));
    f.employment(e);
    return e;
}

} // namespace

// A file left by a dead agent is replayed, while the spool of a running one is not touched. The
// return value counts the complete records handled, including the one already stored: r1, r2 and
// r3 make 3. The rows are 1 for r1, 2 for r2 and 1 for r3, so 4.
void OnLineWritersTest::spoolReplay()
{
    const TEmployment diner = newDiner(*m_f, "9101010005", "305");
    const QString folder = TAgentSpool::folderOf(TOnLineThreadedHistoryWriter::spoolFolderName());
    QVERIFY(QDir().mkpath(folder));
    auto writer = syncWriter();
    // stored before the agent died; acknowledged but not stored; torn
    const TOnLinePendingRecord r1 = dispenseOf(diner, QTime(11, 0), 1);
    const TOnLinePendingRecord r2 = dispenseOf(diner, QTime(11, 1), 2);
    const TOnLinePendingRecord r3 = dispenseOf(diner, QTime(11, 2), 1);
    const TOnLinePendingRecord r4 = dispenseOf(diner, QTime(11, 3), 1);
    QVERIFY(writer->writeHistoryRecord(c, r1));
    {
        QFile left(folder + QStringLiteral("/0-left.spool"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        // Each entry is a plus sign, a number, a tab, the record text and a line feed. The fourth
        // is cut after 20 bytes and has no line end, as if the agent had died while writing, and
        // it must be passed over without spoiling the three before it.
        left.write("+1\t" + r1.spoolText().toUtf8() + "\n+2\t" + r2.spoolText().toUtf8() + "\n+3\t" +
                   r3.spoolText().toUtf8() + "\n+4\t" + r4.spoolText().toUtf8().left(20));
    }
    // a running agent's own spool is left alone
    const TEmployment other = newDiner(*m_f, "9101010006", "306");
    auto running = std::make_unique<TAgentSpool>(TOnLineThreadedHistoryWriter::spoolFolderName());
    running->append(dispenseOf(other, QTime(11, 5), 1).spoolText());

    QCOMPARE(writer->replaySpools(c), 3);
    QCOMPARE(pickUps(c, diner).size(), 4); // r1 once, r2 twice, r3
    QVERIFY(!QFile::exists(folder + QStringLiteral("/0-left.spool")));
    QCOMPARE(pickUps(c, other), QStringList());
    QVERIFY(QFile::exists(running->fileName()));
    const QString runningFile = running->fileName();
    // Giving up the spool object with a record pending releases the file but does not delete it,
    // so the next replay accepts it as left over and stores its single record.
    running.reset(); // a record still pending: the file stays for the next start
    QVERIFY(QFile::exists(runningFile));
    QCOMPARE(writer->replaySpools(c), 1);
    QCOMPARE(pickUps(c, other).size(), 1);
    QVERIFY(!QFile::exists(runningFile));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

// When the database cannot be reached, the replay must handle nothing and leave the file byte for
// byte as it was, since it may be the only trace of an acknowledged dispense. With a working
// connection the same file is then replayed and removed.
void OnLineWritersTest::spoolKeptWhenDatabaseLost()
{
    const TEmployment diner = newDiner(*m_f, "9101010007", "307");
    const QString folder = TAgentSpool::folderOf(TOnLineThreadedHistoryWriter::spoolFolderName());
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/1-lost.spool");
    const QByteArray content = "+1\t" + dispenseOf(diner, QTime(11, 0), 1).spoolText().toUtf8() + "\n";
    {
        QFile left(file);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(content);
    }
    TADOConnection gone;
    gone.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_dir.filePath("gone.sqlite")));
    auto writer = syncWriter();
    QCOMPARE(writer->replaySpools(&gone), 0);
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    kept.close();
    QCOMPARE(writer->replaySpools(c), 1);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(pickUps(c, diner).size(), 1);
}

// Here the writer runs on its own thread, and the spool covers the time between the
// acknowledgement and the commit. The nested blocks fix the order of the end: the handler goes
// first, then the writer after emptying its queue, then the spool, which must outlive the writer
// that points to it.
void OnLineWritersTest::threadedDispenseSpooled()
{
    const TEmployment diner = newDiner(*m_f, "9101010008", "308");
    m_f->insert(QStringLiteral("Karta"), { { "Kod", QStringLiteral("AB00000010") }, { "ID", 910 },
                                           { "OznaceniMedia", QStringLiteral("AB10") }, { "Blokovana", 0 } });
    m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", diner.RC }, { "OsobniCislo", diner.OsobniCislo }, { "DatumNastupu", diner.DatumNastupu },
                  { "KodKarty", QStringLiteral("AB00000010") },
                  { "DatumPrideleni", QDateTime(QDate(2022, 1, 1), QTime(0, 0)) } });
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T1'"),
               { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.5") });
    TTerminalSettingsList list(c);
    RecordingTester tester;
    QString spoolFile;
    QStringList announced;
    {
        TAgentSpool spool(TOnLineThreadedHistoryWriter::spoolFolderName());
        spoolFile = spool.fileName();
        {
            TOnLineThreadedHistoryWriter db(false, m_f->database().connectionString(), &tester, &m_log, &list);
            db.setSpool(&spool);
            db.afterStored = [&](const TOnLinePendingRecord& r) { announced << r.keyID; };
            TOnLineRequestHandler handler(&tester, &m_log, nullptr, &list);
            handler.setHistoryWriters(&db, nullptr);
            TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000,
                                   Sim::dispense(9, QByteArray::fromHex("AB00000010"), { 2024, 3, 5, 12, 40, 0 }, 1, 1,
                                                 2, 0x01020304));
            QVERIFY(handler.handleRequest(c, request));
            // The bytes add up to 101 in hex (EE + 09 + 0A), so the expected check byte 02 is the
            // low byte 01 with the carry of 1 added to it.
            QCOMPARE(request.responsePacket.toHex(' '), hex("08 06 E0 09 00 00 00 00 00 04 03 02 01 02").toHex(' '));
            // The file is expected whether or not the thread has already stored the record,
            // because it is removed when the spool object goes, not when the last record is done.
            QVERIFY(QFile::exists(spoolFile));
        }
        // the writer has written its queue: nothing pending
        QCOMPARE(spool.pending(), 0);
    }
    QCOMPARE(announced, QStringList { QStringLiteral("AB00000010") });
    QCOMPARE(pickUps(c, diner).size(), 2);
    // With nothing pending the spool deletes its file on destruction, so the next start has
    // nothing to replay. Compare spoolReplay, where a pending record keeps the file.
    QVERIFY(!QFile::exists(spoolFile));
}

// Runs the slots with a core application and no GUI, so no display is needed. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(OnLineWritersTest)
#include "tst_online_writers.moc"
