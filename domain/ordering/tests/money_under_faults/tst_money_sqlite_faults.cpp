// SQLite's own ends of a transaction and of an open: a transaction that
// SQLite rolled back by itself (a full database) leaves the work exactly as
// before or exactly done, never a part of it, and the connection works
// afterwards; a first open waits for the lock that keeps it from WAL instead
// of failing.

#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

constexpr int kRows = 60;

QString sqliteConnectionText(const QString& file)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

qint64 scalar(TADOConnection& c, const QString& sql)
{
    QSqlQuery q(c.Database());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

class TestMoneySQLiteFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_file = 0;

    QString newFile() { return m_dir.filePath(QStringLiteral("db%1.db").arg(++m_file)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { TADOConnection::SetJournalModeBusySeam({}); }

    // A month's movements written one by one inside one transaction, each
    // failure noted and passed over as the settlement does, in a database
    // that can grow only by a few pages.
    void fullDatabase_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::addColumn<bool>("savepoints");
        for (int pages : { 1, 2, 3, 5, 8, 13 })
            for (bool savepoints : { false, true })
                QTest::addRow("%d pages, %s", pages, savepoints ? "each in a savepoint" : "plain")
                    << pages << savepoints;
    }
    void fullDatabase()
    {
        QFETCH(int, freePages);
        QFETCH(bool, savepoints);
        TADOConnection c;
        c.setConnectionString(sqliteConnectionText(newFile()));
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE Movement (ID INTEGER PRIMARY KEY, Amount REAL, Text VARCHAR(2000))"));
        c.Execute(QStringLiteral("CREATE TABLE Account (ID INTEGER PRIMARY KEY, Total REAL)"));
        c.Execute(QStringLiteral("INSERT INTO Account (ID, Total) VALUES (1, 0)"));
        const qint64 pages = scalar(c, QStringLiteral("PRAGMA page_count"));
        QVERIFY(pages > 0);
        c.Execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + freePages));

        const QString text(1500, QLatin1Char('x'));
        QStringList errors;
        c.BeginTrans();
        for (int i = 1; i <= kRows; ++i) {
            try {
                if (savepoints)
                    c.BeginTrans();
                try {
                    c.Execute(QStringLiteral("INSERT INTO Movement (ID, Amount, Text) VALUES (?, ?, ?)"),
                        { i, -50.0, text });
                    c.Execute(QStringLiteral("UPDATE Account SET Total = Total - 50 WHERE ID = 1"));
                } catch (...) {
                    if (savepoints)
                        c.RollbackTrans();
                    throw;
                }
                if (savepoints)
                    c.CommitTrans();
            } catch (const Exception& e) {
                errors << e.Message();
            }
        }
        QString commitError;
        try {
            c.CommitTrans();
        } catch (const Exception& e) {
            commitError = e.Message();
            c.RollbackTrans();
        }
        QCOMPARE(c.TransactionLevel(), 0);
        QVERIFY2(!errors.isEmpty(), "the database did not fill up");
        QVERIFY2(errors.first().contains(QStringLiteral("full")), qPrintable(errors.first()));
        QVERIFY2(!commitError.contains(QStringLiteral("no transaction is active")), qPrintable(commitError));
        QVERIFY2(commitError.contains(QStringLiteral("full")), qPrintable(commitError));
        // All or nothing: SQLite took the whole transaction back.
        c.Execute(QStringLiteral("PRAGMA max_page_count=1000000"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM Movement")), 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT Total FROM Account WHERE ID = 1")), 0);

        // The connection works afterwards, its transactions again holding
        // the write lock from their start.
        c.BeginTrans();
        c.Execute(QStringLiteral("INSERT INTO Movement (ID, Amount) VALUES (1, -50)"));
        {
            TADOConnection other;
            other.CommandTimeout = 1;
            other.setConnectionString(c.ConnectionString());
            other.Open();
            sqlite3* raw = TADOConnection::SQLiteHandle(other.Database());
            QVERIFY(raw);
            sqlite3_busy_timeout(raw, 0);
            QVERIFY(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY);
        }
        c.CommitTrans();
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM Movement")), 1);
    }

    // A statement inside the ended transaction is refused with its reason,
    // and the levels unwind without any savepoint.
    void refusedUntilRollback()
    {
        TADOConnection c;
        c.setConnectionString(sqliteConnectionText(newFile()));
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE Movement (ID INTEGER PRIMARY KEY, Text VARCHAR(4000))"));
        c.Execute(QStringLiteral("PRAGMA max_page_count=%1").arg(scalar(c, QStringLiteral("PRAGMA page_count")) + 1));
        c.BeginTrans();
        c.BeginTrans();
        QString first;
        for (int i = 1; i <= 20 && first.isEmpty(); ++i) {
            try {
                c.Execute(QStringLiteral("INSERT INTO Movement (ID, Text) VALUES (?, ?)"),
                    { i, QString(3000, QLatin1Char('y')) });
            } catch (const Exception& e) {
                first = e.Message();
            }
        }
        QVERIFY(first.contains(QStringLiteral("full")));
        QString refused;
        try {
            c.Execute(QStringLiteral("INSERT INTO Movement (ID) VALUES (100)"));
        } catch (const Exception& e) {
            refused = e.Message();
        }
        QVERIFY2(refused.contains(QStringLiteral("ukončila transakci")) && refused.contains(QStringLiteral("full")),
            qPrintable(refused));
        QVERIFY_THROWS_EXCEPTION(Exception, c.BeginTrans());
        QCOMPARE(c.TransactionLevel(), 2);
        c.RollbackTrans();
        QCOMPARE(c.TransactionLevel(), 1);
        QVERIFY_THROWS_EXCEPTION(Exception, c.Execute(QStringLiteral("INSERT INTO Movement (ID) VALUES (101)")));
        c.RollbackTrans();
        QCOMPARE(c.TransactionLevel(), 0);
        c.Execute(QStringLiteral("PRAGMA max_page_count=1000000"));
        c.Execute(QStringLiteral("INSERT INTO Movement (ID) VALUES (102)"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM Movement")), 1);
    }

    // A file in rollback-journal mode (as a copy or a restore leaves it)
    // that another program is reading: the open asks again until the reader
    // is done, here released by the seam at the first refusal.
    void firstOpenWaitsForTheLock_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("rollback-journal file") << false;
        QTest::newRow("fresh file") << true;
    }
    void firstOpenWaitsForTheLock()
    {
        QFETCH(bool, fresh);
        const QString file = newFile();
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &reader), SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader,
                     fresh ? "PRAGMA user_version=1" : "PRAGMA journal_mode=DELETE; CREATE TABLE T (ID INTEGER); "
                                                       "INSERT INTO T VALUES (1)",
                     nullptr, nullptr, nullptr),
            SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr),
            SQLITE_OK);
        int refusals = 0;
        TADOConnection::SetJournalModeBusySeam([&] {
            if (++refusals == 1)
                sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        });
        TADOConnection c;
        // The busy handler's own wait comes first: kept short.
        c.CommandTimeout = 1;
        c.setConnectionString(sqliteConnectionText(file));
        QString error;
        try {
            c.Open();
        } catch (const Exception& e) {
            error = e.Message();
        }
        sqlite3_close(reader);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(refusals, 1);
        QSqlQuery q(c.Database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    }
};

QTEST_GUILESS_MAIN(TestMoneySQLiteFaults)

#include "tst_money_sqlite_faults.moc"
