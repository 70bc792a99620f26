/*
 * Exercises three steps around backing up a SQLite database file: taking a snapshot of a live
 * database, checking that a file is a database of the application, and writing a checked backup
 * over the live one. Each test builds its files in a temporary directory of its own, runs a step
 * and, where a database results, reads its marker rows back through a fresh connection. Refusals
 * are judged by the message text of the thrown exception.
 */
#include "admin/core/FileDatabaseBackup.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/SQLiteSessionLock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString text(const QString& file)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

// A database of the application: SYS_DDEF and a table of marker rows.
void makeDatabase(const QString& file, const QString& marker)
{
    TADOConnection c;
    c.setConnectionString(text(file));
    c.Open();
    c.Execute(QStringLiteral("CREATE TABLE SYS_DDEF (applicationID VARCHAR(15))"));
    c.Execute(QStringLiteral("CREATE TABLE ZNACKA (Nazev VARCHAR(40))"));
    c.Execute(QStringLiteral("INSERT INTO ZNACKA VALUES (?)"), { marker });
    // When the last connection to a database in write-ahead mode closes, SQLite normally folds the
    // log into the file, so callers start with their marker in the file itself.
    c.Close();
}

// Opens a connection of its own, so it shows what a newcomer to the file would read. The ORDER BY
// makes the result independent of insertion order.
QStringList markers(const QString& file)
{
    TADOConnection c;
    c.setConnectionString(text(file));
    c.Open();
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().Add(QStringLiteral("SELECT Nazev FROM ZNACKA ORDER BY Nazev"));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields()[0]->AsString();
    q.Close();
    c.Close();
    return out;
}

// An empty result means that nothing was thrown. Only Exception is caught; anything else passes
// through and fails the test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestBackupSteps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapshotHoldsRowsOfTheWriteAheadLog()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        makeDatabase(live, QStringLiteral("první"));
        // A second connection commits a row and stays open: the row is still
        // in the write-ahead log, not in the file.
        TADOConnection writer;
        writer.setConnectionString(text(live));
        writer.Open();
        writer.Execute(QStringLiteral("INSERT INTO ZNACKA VALUES ('druhá')"));
        // Guards the premise of the test. QFileInfo gives size 0 for a missing file too, so this
        // fails both when there is no log and when it is empty.
        QVERIFY(QFileInfo(live + QStringLiteral("-wal")).size() > 0);
        const QString snapshot = dir.filePath(QStringLiteral("snapshot/copy.db"));
        // SQLite creates a database file but not the directory above it, so the folder has to
        // exist before the snapshot.
        QDir().mkpath(dir.filePath(QStringLiteral("snapshot")));
        SnapshotSQLiteDatabase(live, snapshot);
        // The snapshot must be complete in one file. With a side file next to it, part of the
        // content could be lost when copy.db alone is moved.
        QVERIFY(!QFileInfo::exists(snapshot + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(snapshot + QStringLiteral("-journal")));
        CheckSQLiteDatabaseFile(snapshot);
        QCOMPARE(markers(snapshot), (QStringList { "druhá", "první" }));
        writer.Close();
    }

    void failedSnapshotLeavesNothing()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        makeDatabase(live, QStringLiteral("x"));
        // An ordinary file stands where the path needs a directory, so "plain/copy.db" cannot be
        // created whatever rights the user running the test has.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString snapshot = dir.filePath(QStringLiteral("plain/copy.db"));
        QVERIFY(!failureOf([&] { SnapshotSQLiteDatabase(live, snapshot); }).isEmpty());
        QVERIFY(!QFileInfo::exists(snapshot));
        QVERIFY(!failureOf([&] {
            SnapshotSQLiteDatabase(dir.filePath(QStringLiteral("chybi.db")), dir.filePath(QStringLiteral("c.db")));
        }).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("c.db"))));
    }

    void checkRefuses_data()
    {
        // The kind selects how checkRefuses prepares f.db. "missing" matches none of its branches,
        // so there the file is never created.
        QTest::addColumn<QString>("kind");
        QTest::newRow("not SQLite") << "text";
        QTest::newRow("without SYS_DDEF") << "foreign";
        QTest::newRow("a damaged page") << "damaged";
        QTest::newRow("missing") << "missing";
    }
    void checkRefuses()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f.db"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Standard Jet DB, not a database of ours");
        } else if (kind == QLatin1String("foreign")) {
            TADOConnection c;
            c.setConnectionString(text(file));
            c.Open();
            // A sound SQLite database that lacks only SYS_DDEF, so the refusal cannot come from
            // the file format.
            c.Execute(QStringLiteral("CREATE TABLE JINA (A INTEGER)"));
            c.Close();
        } else if (kind == QLatin1String("damaged")) {
            makeDatabase(file, QStringLiteral("x"));
            {
                TADOConnection c;
                c.setConnectionString(text(file));
                c.Open();
                c.Execute(QStringLiteral("CREATE TABLE VELKA (A VARCHAR(200))"));
                c.Execute(QStringLiteral("CREATE INDEX VELKA_A ON VELKA (A)"));
                // Each value has 151 to 153 characters, 45,790 bytes in all. Table and index both
                // hold them, which gives over 91,000 bytes and clears the 81,920 required below.
                for (int i = 0; i < 300; ++i)
                    c.Execute(QStringLiteral("INSERT INTO VELKA VALUES (?)"),
                        { QString(150, QChar('a' + i % 26)) + QString::number(i) });
                c.Close();
            }
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            QVERIFY(size > 20 * 4096);
            // Garbage over pages in the middle of the file.
            f.seek(size / 2);
            // The header at the start of the file stays intact, so the file still looks like
            // SQLite and only reading its pages can reveal the damage.
            f.write(QByteArray(3 * 4096, '\x5a'));
        }
        const QString failure = failureOf([&] { CheckSQLiteDatabaseFile(file); });
        // Only the start of the message is compared, as the rest may differ by cause. If nothing
        // was thrown the text is empty and this fails as well.
        QVERIFY2(failure.startsWith(
                     QStringLiteral("Soubor \"") + file + QStringLiteral("\" není platnou databází aplikace!")),
            qPrintable(failure));
    }

    void replaceWritesTheCheckedFile()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        makeDatabase(live, QStringLiteral("živá"));
        makeDatabase(backup, QStringLiteral("ze zálohy"));
        CheckSQLiteDatabaseFile(backup);
        ReplaceSQLiteDatabase(backup, live);
        // Only the backup's marker is left: the content is replaced, not merged.
        QCOMPARE(markers(live), QStringList { "ze zálohy" });
    }

    void replaceRefusedWhileAnotherProgramIsConnected()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        makeDatabase(live, QStringLiteral("živá"));
        makeDatabase(backup, QStringLiteral("ze zálohy"));
        // A helper process holds a session of the live database until told.
        int ready[2], release[2];
        // One pipe for each direction: the child reports on ready, the parent lets it go through
        // release.
        QVERIFY(pipe(ready) == 0 && pipe(release) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SQLiteSessionLock::acquire(live);
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            char answer = 0;
            (void)!read(release[0], &answer, 1);
            // Leaves without unwinding: returning from here would run the rest of the tests twice
            // and remove the parent's temporary directory.
            _exit(0);
        }
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        // The message is only kept for now. A failing QCOMPARE returns from the test at once,
        // which here would leave the child waiting in read, so the comparison follows waitpid.
        const QString failure = failureOf([&] { ReplaceSQLiteDatabase(backup, live); });
        (void)!write(release[1], &byte, 1);
        int status = 0;
        waitpid(child, &status, 0);
        for (int fd : { ready[0], ready[1], release[0], release[1] })
            close(fd);
        QCOMPARE(failure,
            QStringLiteral("Databázi \"") + live + QStringLiteral("\" nelze přepsat: je k ní připojen jiný program."));
        QCOMPARE(markers(live), QStringList { "živá" });
    }
};

QTEST_GUILESS_MAIN(TestBackupSteps)
#include "tst_backup_steps.moc"
