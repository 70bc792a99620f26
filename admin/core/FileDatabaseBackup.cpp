/*
 * Copies, checks and replaces SQLite database files over raw connections that live only as long as
 * the step that needs them. A snapshot runs copyPages into a new file and then reopens that file
 * to compact it; a restore runs copyPages from a checked file into the existing database.
 * ReplaceSQLiteDatabase does not test its source, so CheckSQLiteDatabaseFile has to be called on
 * that file first.
 */
#include "admin/core/FileDatabaseBackup.h"

#include "foundation/Format.h"
#include "platform/data/SQLiteSessionLock.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// One raw connection, closed with the object.
class TRawDatabase {
public:
    TRawDatabase(const QString& file, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
        // SQLite can hand out a handle even when opening fails, and its message must be copied
        // before the handle is closed. The destructor does not run after a throwing constructor,
        // so the handle is closed here.
        if (rc != SQLITE_OK) {
            const QString cause
                = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw EFileDatabaseBackup(Format(QStringLiteral("Soubor databáze \"%s\" nelze otevřít!"), { file })
                + QStringLiteral("\r") + cause);
        }
        // A lock held by another connection is waited for up to 5 seconds before SQLite reports it
        // as busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~TRawDatabase() { sqlite3_close(m_db); }
    TRawDatabase(const TRawDatabase&) = delete;
    TRawDatabase& operator=(const TRawDatabase&) = delete;
    sqlite3* handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    // The first column of the first row; raises on failure.
    QString scalar(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw EFileDatabaseBackup(error());
        QString value;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            // A NULL value and a result without rows both come back as an empty string, so a
            // caller cannot tell them apart.
            value = text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
        }
        const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        // Taken before sqlite3_finalize, which may change the connection's last error.
        const QString failure = ok ? QString() : error();
        sqlite3_finalize(stmt);
        if (!ok)
            throw EFileDatabaseBackup(failure);
        return value;
    }
    void execute(const char* sql) const
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QString failure = QString::fromUtf8(message ? message : "");
            sqlite3_free(message);
            throw EFileDatabaseBackup(failure);
        }
    }

private:
    sqlite3* m_db = nullptr;
};

// Every page of the source into the target in one step.
void copyPages(const TRawDatabase& source, const TRawDatabase& target)
{
    // SQLite leaves an error of the init call in the target connection, so the message is read
    // from there.
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        throw EFileDatabaseBackup(target.error());
    const int rc = sqlite3_backup_step(backup, -1);
    // Finishing comes before the test so that the backup object is released on failure too; an
    // incomplete copy is rolled back by it.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw EFileDatabaseBackup(QString::fromUtf8(sqlite3_errstr(rc)));
}

// A log or journal left from an older file of the same name could be replayed by SQLite into the
// new database, so the companions go together with the file. A file that does not exist is passed
// over.
void removeWithCompanions(const QString& file)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(file + QString::fromLatin1(suffix));
}

} // namespace

void SnapshotSQLiteDatabase(const QString& databaseFile, const QString& snapshotFile)
{
    if (!QFileInfo(databaseFile).isFile())
        throw EFileDatabaseBackup(Format(QStringLiteral("Databázový soubor \"%s\" neexistuje!"), { databaseFile }));
    removeWithCompanions(snapshotFile);
    try {
        {
            // The inner block closes both connections before the copy is reopened; leaving
            // write-ahead mode needs the file without other users.
            TRawDatabase source(databaseFile, SQLITE_OPEN_READONLY);
            TRawDatabase target(snapshotFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(source, target);
        }
        // The copy is the program's own file: compacted and left without a
        // write-ahead log, so that the file alone is the whole database.
        TRawDatabase snapshot(snapshotFile, SQLITE_OPEN_READWRITE);
        // Write-ahead mode is recorded in the database header and so arrives with the copied
        // pages.
        snapshot.execute("PRAGMA journal_mode=DELETE");
        snapshot.execute("VACUUM");
    } catch (const Exception& e) {
        // The connections of the try block are closed by now, so the files are no longer in use.
        removeWithCompanions(snapshotFile);
        Exception failure(Format(QStringLiteral("Kopii databáze \"%s\" nelze vytvořit!"), { databaseFile })
            + QStringLiteral("\r") + e.Message());
        failure.setInner(e);
        throw failure;
    }
}

void CheckSQLiteDatabaseFile(const QString& file)
{
    const QString refused = Format(QStringLiteral("Soubor \"%s\" není platnou databází aplikace!"), { file });
    QFile header(file);
    // SQLite takes an empty file for a valid empty database, so the header is tested before it is
    // opened as one.
    if (!header.open(QIODevice::ReadOnly) || !header.read(16).startsWith("SQLite format 3"))
        throw EFileDatabaseBackup(refused);
    header.close();
    QString integrity, structure;
    try {
        TRawDatabase db(file, SQLITE_OPEN_READONLY);
        // A sound database gives the single row "ok"; otherwise this is the first problem found,
        // which goes into the message.
        integrity = db.scalar("PRAGMA integrity_check");
        structure = db.scalar("SELECT name FROM sqlite_master WHERE type = 'table' AND upper(name) = 'SYS_DDEF'");
    } catch (const Exception& e) {
        throw EFileDatabaseBackup(refused + QStringLiteral("\r") + e.Message());
    }
    if (integrity != QLatin1String("ok"))
        throw EFileDatabaseBackup(refused + QStringLiteral("\r") + integrity);
    if (structure.isEmpty())
        throw EFileDatabaseBackup(
            refused + QStringLiteral("\r") + QStringLiteral("Soubor neobsahuje popis struktury databáze (SYS_DDEF)."));
}

void ReplaceSQLiteDatabase(const QString& checkedFile, const QString& databaseFile)
{
    if (SQLiteSessionLock::otherProcessConnected(databaseFile))
        throw EFileDatabaseBackup(
            Format(QStringLiteral("Databázi \"%s\" nelze přepsat: je k ní připojen jiný program."), { databaseFile }));
    TRawDatabase source(checkedFile, SQLITE_OPEN_READONLY);
    // Opened without SQLITE_OPEN_CREATE, so a missing target raises and is not created.
    TRawDatabase target(databaseFile, SQLITE_OPEN_READWRITE);
    // The backup API writes the target in one write transaction: a failure
    // rolls it back and leaves the database as it was.
    copyPages(source, target);
}
