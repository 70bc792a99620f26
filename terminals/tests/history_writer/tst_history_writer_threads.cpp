// The history writer's own thread: a queue drained before the writer ends,
// a suspended writer, a connection that cannot open, and dispense records
// read off a simulated Zelt terminal through its driver.

#include "HistoryWriterFixture.h"

#include "drivers/zelt/simulator/ZeltSimulator.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "terminals/TerminalDriverInterface.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace historywriter;

// Runs history writer threads against a test database built anew for each case, and checks what
// they leave in the tables or in their error list. init() fixes the clock and builds the fixture,
// a case queues records with addHistoryRecord(), and the writer is ended by its destructor or by
// Terminate() and WaitFor(). The tables and errorList are read after that end, because the writer
// works on a thread of its own. The last case takes its records from a simulated terminal through
// the driver interface instead of composing them by hand.
class TestHistoryWriterThreads : public QObject {
    Q_OBJECT
public:
    explicit TestHistoryWriterThreads(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    std::unique_ptr<THistoryWriterFixture> h;
    // Raw pointer obtained from h->create(); it is set and cleared together with the fixture.
    TADOConnection* c = nullptr;

    // Returns true when the case has to stop. qSkip() only registers the skip and comes back, so
    // the caller must return by itself; the QSKIP macro would leave just this helper.
    bool sqliteOnly()
    {
        if (m_engine == Engine::SQLite)
            return false;
        QTest::qSkip("run on SQLite", __FILE__, __LINE__);
        return true;
    }
    // The first argument false starts the thread unsuspended. The writer gets plain pointers to
    // the fixture's mapping and terminals, so it has to be gone before cleanup() resets h.
    std::unique_ptr<TThreadedHistoryWriter> running()
    {
        return std::make_unique<TThreadedHistoryWriter>(
            false, h->f.database().connectionString(), h->mapping.get(), h->terminals.get());
    }

private Q_SLOTS:
    void init()
    {
        SetClockForTests([] { return at(5, 9, 30); });
        h = std::make_unique<THistoryWriterFixture>(m_engine);
        c = h->create(__FILE__, __LINE__);
    }
    // The seam and the clock outlive a single case, so both are taken back here, where QtTest also
    // comes after a failed or skipped case.
    void cleanup()
    {
        SetHistoryWriterSeam(nullptr);
        SetClockForTests(nullptr);
        c = nullptr;
        h.reset();
    }

    void queueDrainedBeforeTheEnd()
    {
        if (sqliteOnly())
            return;
        {
            auto writer = running();
            // Neighbouring records are one second apart, from 11:00:00 to 11:08:19 for i = 499.
            // The distinct times matter: a repeated dispense with the same time would count as a
            // duplicate and add no row.
            for (int i = 0; i < 500; ++i)
                writer->addHistoryRecord(dispenseRec(
                    i % 2 ? QStringLiteral("ABC123") : QStringLiteral("DEF456"), 1, 1, 1, 5, at(5, 11) + i / 86400.0));
            // No Terminate() or WaitFor() comes first: destroying the writer must by itself write
            // out what is still queued and wait for the thread.
            writer.reset();
        }
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), 500);
        // Together with the total of 500, this shows that no record was lost and another written
        // twice in its place.
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(DISTINCT DatumCasOperace) FROM PuvodniOdber")), 500);
    }

    void suspendedWriterWritesNothing()
    {
        if (sqliteOnly())
            return;
        // The argument true creates the writer suspended, so the record stays in the queue, as
        // Count() shows, and is dropped with the writer instead of being drained.
        auto writer = std::make_unique<TThreadedHistoryWriter>(
            true, h->f.database().connectionString(), h->mapping.get(), h->terminals.get());
        writer->addHistoryRecord(dispenseRec(QStringLiteral("ABC123"), 1, 1, 1, 5, at(5, 12)));
        QCOMPARE(writer->Count(), 1);
        writer.reset();
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), 0);
    }

    void connectionThatCannotOpen()
    {
        if (sqliteOnly())
            return;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("soubor")));
        // Opening for writing creates the file; it needs no content, it only has to occupy the
        // name that the path below uses as a directory.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A database "inside" a regular file cannot be made.
        const QString bad = QString(h->f.database().connectionString())
                                .replace(QRegularExpression(QStringLiteral("Data Source=[^;]*")),
                                    QStringLiteral("Data Source=") + dir.filePath(QStringLiteral("soubor/x.sqlite")));
        // Guards the replacement: with no "Data Source=" in the string, bad would equal the
        // working connection string and the case would test nothing.
        QVERIFY2(bad != h->f.database().connectionString(), qPrintable(bad));
        // Asked to end at once, a running writer still opens its connection.
        TThreadedHistoryWriter writer(false, bad, h->mapping.get(), h->terminals.get());
        writer.Terminate();
        writer.WaitFor();
        // The list holds an empty line and then the message of the failed opening.
        QCOMPARE(writer.errorList.size(), 2);
        QCOMPARE(writer.errorList[0], QString());
        QVERIFY(!writer.errorList[1].isEmpty());
    }

    // Dispense records of the diners' cards read off a Zelt terminal by its
    // driver and queued: each becomes a pick-up of the mapped meal.
    void zeltDispenses()
    {
        if (sqliteOnly())
            return;
        TTerminalDriverInterface::setDriverFolder(qEnvironmentVariable("REFEKTA_REAL_DRIVERS"));
        TTerminalDriverInterface driver(QStringLiteral("Zelt_R"));
        ZeltSimulator sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        // Both records are in the simulated terminal before communication begins, so the driver
        // can announce two of them below.
        sim.withState([](ZeltSimulator::State& s) {
            s.records.push_back(QByteArray::fromHex("A8001234ABCD07955DBC6B0C0200"));
            s.records.push_back(QByteArray::fromHex("A8001234ABCD07955DBC6B0D0200"));
            return 0;
        });
        const int handle = driver.registerTerminal(QStringLiteral("T1"), ktDispenseTerminal, 0,
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                           "ACS-Line id format=1")
                .arg(sim.port()));
        driver.beginCommunication(handle, 1, QString());
        bool threaded = true;
        QCOMPARE(driver.beginOfDispenseReceiving(handle, threaded), 2);
        std::vector<TPendingRecord> records;
        bool last = false;
        // The limit of 5 ends the loop if the driver never reports a last record; the size check
        // below then fails instead of the case hanging.
        while (!last && records.size() < 5) {
            TPendingRecord r;
            // A fresh TPendingRecord is an order, and the driver call does not receive this field,
            // so it has to be set by hand.
            r.isOrderRec = false;
            bool canContinue = false;
            last = driver.receiveOfDispenseRecord(handle, r.inTerminalID, r.keyID, r.menuItem, r.menuType, r.menuCount,
                r.day, r.timeStamp, r.successful, canContinue);
            records.push_back(r);
        }
        // The terminal is released before the number of records is compared, because a failing
        // QCOMPARE returns from the case at once.
        driver.endOfDispenseReceiving(handle);
        driver.endCommunication(handle);
        driver.unRegisterTerminal(handle);
        QCOMPARE(records.size(), std::size_t(2));

        // The card of the records belongs to kBilled; the terminal's items
        // 12 and 13 of its menu type are OB 1 and PO 1 of the record's day.
        // Both records are of two portions at one moment.
        const TPendingRecord& r = records.front();
        // The card is stored under the key exactly as the driver returned it, so that the writer
        // can find the diner by it.
        h->f.insert(QStringLiteral("Karta"),
            { { "Kod", r.keyID }, { "Kod2", r.keyID }, { "ID", 9 }, { "OznaceniMedia", QStringLiteral("Zelt") } });
        h->f.insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kBilled.RC }, { "OsobniCislo", kBilled.OsobniCislo }, { "DatumNastupu", kBilled.DatumNastupu },
                { "KodKarty", r.keyID }, { "DatumPrideleni", QDateTime(QDate(2000, 1, 1), QTime(0, 0)) } });
        const QDate day = DateOf(r.day);
        h->f.menu(QStringLiteral("J1"), day, true);
        const int ob1 = h->f.item(QStringLiteral("J1"), day, QStringLiteral("OB"), 1);
        const int po1 = h->f.item(QStringLiteral("J1"), day, QStringLiteral("PO"), 1);
        const int type = r.menuType;
        // Clears the terminal's existing mapping, so that the two rows inserted next are the only
        // ones for T1.
        c->Execute(QStringLiteral("DELETE FROM MapovaniJidlaVTerminalu WHERE Terminal = 'T1'"));
        for (const auto& [meal, terminalItem] : { std::pair { "OB", 12 }, std::pair { "PO", 13 } })
            h->f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
                { { "Terminal", QStringLiteral("T1") }, { "TypDennihoJidla", QString::fromLatin1(meal) },
                    { "CisloNabidky", 1 }, { "kodTypuVTerminalu", type }, { "kodVTerminalu", terminalItem } });
        // A single order for two portions of PO 1: the first pick-up uses it up and the second has
        // none left.
        h->f.order(kBilled, po1);
        // Has to follow the table changes above and precede running(), which hands the mapping and
        // the terminals to the writer.
        h->loadLists();
        {
            auto writer = running();
            for (const TPendingRecord& rec : records)
                writer->addHistoryRecord(rec);
            writer->Terminate();
            writer->WaitFor();
            QCOMPARE(writer->errorList, QStringList());
        }
        // Two records of two portions give four rows. Both of OB 1 are without an order (1, 1); of
        // PO 1 the first has the order (0) and the second does not (1).
        QCOMPARE(h->rows(QStringLiteral("SELECT RC, Terminal, Karta, IDPolozkyJidelnicku, OdberBezObjednavky FROM "
                                        "PuvodniOdber ORDER BY ID")),
            (QStringList { QStringLiteral("%1|T1|%2|%3|1").arg(kBilled.RC, r.keyID).arg(ob1),
                QStringLiteral("%1|T1|%2|%3|1").arg(kBilled.RC, r.keyID).arg(ob1),
                QStringLiteral("%1|T1|%2|%3|0").arg(kBilled.RC, r.keyID).arg(po1),
                QStringLiteral("%1|T1|%2|%3|1").arg(kBilled.RC, r.keyID).arg(po1) }));
    }
};

// The result of qExec() becomes the exit code, which is 0 when no case failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Firebird's cases run in a program of their own, so that each stays short.
    TestHistoryWriterThreads test(Engine::SQLite);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_writer_threads.moc"
