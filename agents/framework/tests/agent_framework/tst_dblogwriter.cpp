/*
 * Checks a threaded log writer against real database files: what reaches the table, in which
 * order, and what is reported when writing fails. Each test takes a path not used before, queues
 * records and ends the writer before it reads the table back as text rows. That order matters,
 * because the end of the writer is the point where the queue has been written out or given up, so
 * no test has to sleep and hope. Failure reports arrive through one static callback, which a
 * helper object holds for the length of a test.
 */
#include "LogTable.h"

#include "agents/framework/ThreadedDBLogWriter.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// Takes the writer's failure reports in place of the system log.
struct Reports {
    std::mutex mutex;
    QStringList texts;
    // Gains one permit per report, so a test can block until the writer has really failed once
    // instead of polling.
    QSemaphore arrived;
    Reports()
    {
        // The callback keeps a bare pointer to this object, so a Reports must be declared before
        // the writer it listens to; locals are destroyed in reverse order and the writer then goes
        // first.
        TThreadedDBLogWriter::setFailureReport([this](const QString& text) {
            {
                std::lock_guard lock(mutex);
                texts << text;
            }
            // Released after the text is stored and the lock is dropped, so whoever wakes up finds
            // the text already in the list.
            arrived.release();
        });
    }
    ~Reports() { TThreadedDBLogWriter::setFailureReport(nullptr); }
    QStringList taken()
    {
        // Returns a copy made under the lock and leaves the list as it is, so repeated calls see
        // the earlier reports too.
        std::lock_guard lock(mutex);
        return texts;
    }
};

} // namespace

class TestDBLogWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, giving log1.db, log2.db and so on; rows of one test can't turn up in
    // another.
    int m_files = 0;

    QString newDatabasePath() { return m_dir.filePath(QStringLiteral("log%1.db").arg(++m_files)); }
    static QString connectionString(const QString& path) { return logtable::connectionString(path); }
    static void createLogTable(const QString& path) { logtable::create(path); }
    static QStringList rows(const QString& path) { return logtable::rows(path); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Everything queued before the writer is freed is in the table; an empty
    // category takes the writer's default; a suspended writer writes then.
    void queuedRecordsWrittenWhenFreed_data()
    {
        QTest::addColumn<bool>("suspended");
        QTest::newRow("running") << false;
        QTest::newRow("suspended") << true;
    }
    void queuedRecordsWrittenWhenFreed()
    {
        QFETCH(bool, suspended);
        Reports reports;
        const QString path = newDatabasePath();
        createLogTable(path);
        auto writer = std::make_unique<TThreadedDBLogWriter>(suspended, QStringLiteral("TestAgent"), 0,
                                                             connectionString(path), QStringLiteral("APP"),
                                                             QStringLiteral("novak"));
        QStringList expected;
        for (int i = 1; i <= 30; ++i) {
            // Every third record brings its own category: record 3 is expected under "Úloha",
            // records 1 and 2 under the default "TestAgent".
            const bool own = i % 3 == 0;
            writer->addLogRecord(QStringLiteral("Záznam %1").arg(i), own ? QStringLiteral("Úloha") : QString(),
                                 QStringLiteral("poznámka %1").arg(i));
            expected << QStringLiteral("APP|novak|%1|Záznam %2|poznámka %2")
                            .arg(own ? QStringLiteral("Úloha") : QStringLiteral("TestAgent"))
                            .arg(i);
        }
        // Freeing the writer has to drain the queue, also when it was created suspended and nobody
        // resumed it; the rows are complete only after this.
        writer.reset();
        QCOMPARE(rows(path), expected);
        QCOMPARE(reports.taken(), QStringList());
    }

    // The next record written takes the settings as they are then.
    void settingsReplaced()
    {
        const QString path = newDatabasePath();
        createLogTable(path);
        // Starts suspended with settings that must not be used, so that all four can be replaced
        // before the thread touches the record.
        TThreadedDBLogWriter writer(true, QStringLiteral("missing.db"), QStringLiteral("X"), QStringLiteral("y"));
        writer.setConnectionString(connectionString(path));
        writer.setApplicationID(QStringLiteral("APP2"));
        writer.setUserName(QStringLiteral("svoboda"));
        writer.setDefaultCategory(QStringLiteral("Agent"));
        writer.addLogRecord(QStringLiteral("text"), QString());
        writer.Resume();
        // Terminate comes straight after Resume, with the record possibly still queued; it must be
        // written all the same, and WaitFor makes the table ready to read.
        writer.Terminate();
        writer.WaitFor();
        QCOMPARE(rows(path), QStringList{QStringLiteral("APP2|svoboda|Agent|text|")});
    }

    // No connection string: nothing is written and nothing reported.
    void emptyConnectionString()
    {
        Reports reports;
        auto writer = std::make_unique<TThreadedDBLogWriter>(false, QString(), QStringLiteral("APP"), QString());
        writer->addLogRecord(QStringLiteral("text"), QString());
        writer.reset();
        QCOMPARE(reports.taken(), QStringList());
    }

    // A database that cannot be opened at first gets the records once it
    // can; the failure is reported once, however many turns it lasts.
    void databaseAvailableLater()
    {
        Reports reports;
        const QString path = newDatabasePath();
        auto writer = std::make_unique<TThreadedDBLogWriter>(false, QStringLiteral("TestAgent"), 0,
                                                             connectionString(path), QStringLiteral("APP"),
                                                             QStringLiteral("u"));
        writer->addLogRecord(QStringLiteral("první"), QString());
        // Waits for the first failed attempt, up to 30 seconds, so the table is certainly created
        // after a failure and not before the writer's first try.
        QVERIFY(reports.arrived.tryAcquire(1, 30000));
        writer->addLogRecord(QStringLiteral("druhý"), QString());
        createLogTable(path);
        writer.reset();
        // Both records must be there in queue order, the one that met the failure and the one
        // added after it.
        QCOMPARE(rows(path), (QStringList{QStringLiteral("APP|u|TestAgent|první|"),
                                          QStringLiteral("APP|u|TestAgent|druhý|")}));
        const QStringList texts = reports.taken();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(path), qPrintable(texts[0]));
    }

    // A database that never opens: the records are dropped at the end and counted.
    void databaseNeverAvailable()
    {
        Reports reports;
        const QString path = newDatabasePath();
        auto writer = std::make_unique<TThreadedDBLogWriter>(true, connectionString(path), QStringLiteral("APP"),
                                                             QStringLiteral("u"));
        for (int i = 0; i < 3; ++i)
            writer->addLogRecord(QStringLiteral("x"), QString());
        writer.reset();
        const QStringList texts = reports.taken();
        // Two reports are expected although three records were lost: the loss is summed up in the
        // last text, not told per record.
        QCOMPARE(texts.size(), 2);
        // The blanks around the number keep a count such as 13 or 30 from passing as 3.
        QVERIFY2(texts[1].contains(QStringLiteral(" 3 ")), qPrintable(texts[1]));
        // A failed attempt to connect must not leave a new, empty database file behind.
        QVERIFY(!QFile::exists(path));
    }

    // A full queue keeps the newest records and one warning with the count.
    void fullQueueKeepsNewest()
    {
        const QString path = newDatabasePath();
        auto writer = std::make_unique<TThreadedDBLogWriter>(true, QStringLiteral("TestAgent"), 0,
                                                             connectionString(path), QStringLiteral("APP"),
                                                             QStringLiteral("u"));
        // The limit is set while the writer is suspended, so nothing leaves the queue during the
        // loop and the number of dropped records is exact.
        writer->setMaxQueuedRecords(5);
        for (int i = 1; i <= 12; ++i)
            writer->addLogRecord(QStringLiteral("r%1").arg(i), QString());
        createLogTable(path);
        writer.reset();
        // The warning takes one of the 5 places, which leaves 4 for records: of 12 queued, r9 to
        // r12 stay and 12 - 4 = 8 are counted as dropped. The warning stands first, where the lost
        // records would have been.
        QCOMPARE(rows(path),
                 (QStringList{QStringLiteral("APP|u|TestAgent|Záznamy logu byly zahozeny!|Do databáze \"%1\" se nedalo "
                                             "zapisovat, proto bylo zahozeno 8 nejstarších záznamů logu.")
                                  .arg(path),
                              QStringLiteral("APP|u|TestAgent|r9|"), QStringLiteral("APP|u|TestAgent|r10|"),
                              QStringLiteral("APP|u|TestAgent|r11|"), QStringLiteral("APP|u|TestAgent|r12|")}));
    }
};

QTEST_GUILESS_MAIN(TestDBLogWriter)
#include "tst_dblogwriter.moc"
