/*
 * Keeps one logical database connection that several threads can use: each thread gets a Qt
 * connection of its own, opened when it first needs one. Statements, transactions and metadata
 * reads find that connection through threadConnection(), which also holds the thread's transaction
 * level. Before a statement runs, Database() checks that the engine has not ended the transaction
 * by itself. Open reads are finished outside transactions, so that SQLite can retry a write on a
 * fresh snapshot. Close() undoes open work, drops every thread's connection and releases the
 * SQLite session lock last.
 */
#include "platform/data/ADOConnection.h"

#include "foundation/Format.h"
#include "foundation/GNumbers.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/SQLiteSessionLock.h"
#include "platform/data/StatementCache.h"
#include "foundation/SQLiteDateText.h"
#include "platform/os/Translation.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <ibase.h>
#include <mutex>
#include <sqlite3.h>

namespace {

// A static inside a function is built at its first use, so the hook can be set from another file's
// start-up code without depending on the order of initialisation. Reads and writes of it go
// through hookMutex().
TADOConnection::SQLiteHook& sqliteHook()
{
    static TADOConnection::SQLiteHook hook;
    return hook;
}
std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

QAtomicInt g_connectionCounter;

// The Firebird client, and the embedded engine it may load, run threads of
// their own that otherwise stop only while the process's libraries unload,
// after the last line of the program. The engine is shut down while the
// application ends instead: its databases are closed in order and no thread
// outlives the program's own end.
void shutdownFirebirdClientAtExit()
{
    // Each Firebird connection that is configured calls this, but the post routine may be added
    // only once. Qt runs it while the application object is being destroyed.
    static std::once_flag once;
    std::call_once(once, [] {
        qAddPostRoutine([] { fb_shutdown(0, fb_shutrsn_app_stopped); });
    });
}

std::function<void()>& journalModeBusySeam()
{
    static std::function<void()> seam;
    return seam;
}

// "host/port:path", "host:path" or a plain path; a single letter before ':'
// is a drive, not a host.
void splitFirebirdLocation(const QString& location, QString& host, int& port, QString& path)
{
    host.clear();
    port = 0;
    path = location;
    const int colon = int(location.indexOf(QLatin1Char(':')));
    // This one test covers three cases: -1 for no colon, 0 for an empty host and 1 for a drive
    // such as "C:". The whole text then stays the path. "srv/3051:/db/a.fdb" has its colon at 8
    // and gives host "srv", port 3051 and path "/db/a.fdb".
    if (colon <= 1)
        return;
    QString h = location.left(colon);
    path = location.mid(colon + 1);
    const int slash = int(h.indexOf(QLatin1Char('/')));
    if (slash >= 0) {
        port = h.mid(slash + 1).toInt();
        h = h.left(slash);
    }
    host = h;
}

} // namespace

TADOConnection::TADOConnection(const QString& name) : Name(name)
{
    // The counter gives every object its own base name, "refekta_ado_0" for the first. Qt's
    // connection registry is shared by the whole process, so two objects with equal names would
    // replace each other's connections.
    m_baseName = QStringLiteral("refekta_ado_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

TADOConnection::~TADOConnection()
{
    // The data sets hear first that the connection is going, and the list is then emptied, so the
    // Close() below no longer reaches them. Nothing may be thrown out of a destructor, hence the
    // catch of everything.
    for (auto* ds : dataSetsNow())
        ds->connectionDestroyed();
    {
        std::lock_guard lock(m_dataSetsMutex);
        m_dataSets.clear();
    }
    try {
        Close();
    } catch (...) {
    }
}

void TADOConnection::setConnectionString(const QString& text)
{
    // An open connection is closed while the old text and engine still stand, because Close()
    // chooses its rollback by m_engine. The cached keys and scales describe the old database and
    // go with it.
    if (m_connected)
        Close();
    m_connectionString = text;
    m_engine = TConnectionString(text).engine();
    m_keyCache.clear();
    m_scaleCache.clear();
}

QString TADOConnection::Provider() const
{
    return TConnectionString(m_connectionString).value(QStringLiteral("Provider"));
}

bool TADOConnection::Connected() const
{
    return m_connected;
}

void TADOConnection::setConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TADOConnection::Open(const QString& userName, const QString& password)
{
    m_user = userName;
    m_password = password;
    Open();
}

void TADOConnection::Open()
{
    if (m_connected)
        return;
    BeforeConnect(*this);
    m_engine = TConnectionString(m_connectionString).engine();
    {
        std::lock_guard lock(m_mutex);
        m_threads.clear();
    }
    // The object counts as connected only at the end, so a failure here leaves it closed.
    threadConnection(); // opens this thread's connection, raises on failure
    QString lockedFile;
    if (m_engine == TDBEngine::SQLite) {
        lockedFile = TConnectionString(m_connectionString).value(QStringLiteral("Data Source"));
        try {
            SQLiteSessionLock::acquire(lockedFile);
        } catch (...) {
            // m_connected is still false, so Close() would return at once and leave the connection
            // just opened. It is taken down here instead, and the caller gets the original
            // exception.
            std::map<QThread*, std::unique_ptr<ThreadConnection>> threads;
            {
                std::lock_guard lock(m_mutex);
                threads.swap(m_threads);
            }
            for (auto& [thread, tc] : threads) {
                {
                    QSqlDatabase db = QSqlDatabase::database(tc->qtName, false);
                    db.close();
                }
                QSqlDatabase::removeDatabase(tc->qtName);
            }
            throw;
        }
    }
    m_sessionLockFile = lockedFile;
    m_connected = true;
    AfterConnect(*this);
}

bool TADOConnection::OtherSQLiteProcessConnected() const
{
    return SQLiteSessionLock::otherProcessConnected(
        TConnectionString(m_connectionString).value(QStringLiteral("Data Source")));
}

void TADOConnection::Close()
{
    if (!m_connected)
        return;
    BeforeDisconnect(*this);
    for (auto* ds : dataSetsNow())
        ds->Close();
    // The map is emptied under the lock and worked through outside it, so the mutex is not held
    // while drivers close their files.
    std::map<QThread*, std::unique_ptr<ThreadConnection>> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& [thread, tc] : threads) {
        // Cached statements hold on to the Qt connection, so they are dropped before it is removed
        // from the registry.
        StatementCache::Drop(tc->qtName);
        if (thread != QThread::currentThread()) {
            // A thread's connection can only be dropped from the registry here;
            // the driver closes it as it goes.
            QSqlDatabase::removeDatabase(tc->qtName);
            continue;
        }
        {
            // The inner block ends the life of db before removeDatabase(), which requires that no
            // QSqlDatabase object for that name is left.
            QSqlDatabase db = QSqlDatabase::database(tc->qtName, false);
            if (db.isOpen() && tc->level > 0) {
                // SQLite transactions are begun with a plain BEGIN IMMEDIATE and not through the
                // driver, so they are also undone with plain SQL.
                if (m_engine == TDBEngine::SQLite)
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                else
                    db.rollback();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(tc->qtName);
    }
    m_connected = false;
    // The session lock is given up only after the connections are closed. The file name was stored
    // by Open(), so the release names the same file as the acquire did.
    if (!m_sessionLockFile.isEmpty()) {
        SQLiteSessionLock::release(m_sessionLockFile);
        m_sessionLockFile.clear();
    }
    AfterDisconnect(*this);
}

// Gives the calling thread's connection and opens it when there is none. Even a question such as
// InTransaction() can therefore open a connection in a new thread. The reference stays good while
// other threads are added, since the map holds pointers, but it ends with Close().
TADOConnection::ThreadConnection& TADOConnection::threadConnection() const
{
    QThread* thread = QThread::currentThread();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_threads.find(thread);
        if (it != m_threads.end())
            return *it->second;
    }
    auto tc = std::make_unique<ThreadConnection>();
    tc->qtName = QStringLiteral("%1_%2").arg(m_baseName).arg(quintptr(thread), 0, 16);
    // Opening can take long, so it runs without the mutex. No other thread can fill the same slot
    // meanwhile, because the key is the current thread. If opening raises, nothing has been put
    // into the map.
    openQt(tc->qtName);
    std::lock_guard lock(m_mutex);
    auto& slot = m_threads[thread];
    slot = std::move(tc);
    return *slot;
}

void TADOConnection::configure(QSqlDatabase& db) const
{
    const TConnectionString cs(m_connectionString);
    // A name or password given to Open() goes before the one in the connection string; an empty
    // one falls back to the string.
    const QString user = !m_user.isEmpty() ? m_user : cs.value(QStringLiteral("User ID"));
    const QString password = !m_password.isEmpty() ? m_password : cs.value(QStringLiteral("Password"));
    switch (m_engine) {
    case TDBEngine::SQLite:
        db.setDatabaseName(cs.value(QStringLiteral("Data Source")));
        // The time-out is kept in seconds and SQLite wants milliseconds: 30 gives 30000, and 0 or
        // less is raised to one second.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, CommandTimeout) * 1000));
        break;
    case TDBEngine::Firebird: {
        shutdownFirebirdClientAtExit();
        QString location = cs.value(QStringLiteral("Location"));
        if (location.isEmpty())
            location = cs.value(QStringLiteral("Data Source"));
        QString host, path;
        int port = 0;
        splitFirebirdLocation(location, host, port, path);
        db.setHostName(host);
        // Without a port in the location the driver keeps its own default.
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(path);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        break;
    }
    default: {
        // The ODBC driver takes a connection text of its own.
        QString odbc;
        const QString source = cs.value(QStringLiteral("Data Source"));
        const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
        // A DSN in the connection string wins over the engine's driver text. For an engine without
        // a driver text here, the data source itself is taken as the DSN.
        if (cs.contains(QStringLiteral("DSN")))
            odbc = QStringLiteral("DSN=%1;").arg(cs.value(QStringLiteral("DSN")));
        else if (m_engine == TDBEngine::MSSQL)
            odbc = QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};SERVER=%1;").arg(source);
        else if (m_engine == TDBEngine::Oracle)
            odbc = QStringLiteral("DRIVER={Oracle};DBQ=%1;").arg(source);
        else
            odbc = QStringLiteral("DSN=%1;").arg(source);
        if (!catalog.isEmpty())
            odbc += QStringLiteral("DATABASE=%1;").arg(catalog);
        db.setDatabaseName(odbc);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(ConnectionTimeout));
        break;
    }
    }
}

void TADOConnection::exec(QSqlDatabase& db, const QString& sql) const
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        RaiseSqlError(m_engine, q.lastError(), sql);
}

// Prepares each new SQLite connection. These settings belong to a connection, not to the object,
// so every thread's connection passes through here before its first use. Other engines need
// nothing.
void TADOConnection::initialise(QSqlDatabase& db) const
{
    if (m_engine != TDBEngine::SQLite)
        return;
    sqlite3* handle = SQLiteHandle(db);
    if (handle)
        sqlite3_extended_result_codes(handle, 1);
    exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(qMax(1, CommandTimeout) * 1000));
    // The change to WAL takes the file's exclusive lock without waiting for
    // it: programs opening one file at the same moment, or a file that a copy
    // or restore left in rollback-journal mode, ask again for as long as the
    // busy time-out would wait.
    const QString walMode = QStringLiteral("PRAGMA journal_mode=WAL");
    QElapsedTimer waited;
    waited.start();
    int refused = 0;
    for (;;) {
        QSqlQuery q(db);
        if (q.exec(walMode))
            break;
        // The busy handler may have waited already: one more try is made
        // after it, further ones within the time-out.
        const int code = handle ? (sqlite3_extended_errcode(handle) & 0xff) : 0;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED)
            || (++refused > 1 && waited.elapsed() >= qint64(qMax(1, CommandTimeout)) * 1000))
            RaiseSqlError(m_engine, q.lastError(), walMode);
        q.finish();
        std::function<void()> seam;
        {
            std::lock_guard lock(hookMutex());
            seam = journalModeBusySeam();
        }
        // The seam takes the place of the pause. Otherwise the wait is 500 to 2499 microseconds,
        // random so that programs refused together do not all ask again together.
        if (seam)
            seam();
        else
            QThread::usleep(500 + QRandomGenerator::global()->bounded(2000));
    }
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    // The hook is copied under the lock and called after it, so a slow hook, or one that sets
    // another hook, does not meet the held mutex.
    SQLiteHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = sqliteHook();
    }
    if (hook && handle)
        hook(handle);
}

// Either leaves an opened and initialised connection registered under qtName or removes the name
// again and raises. The error is copied out first, and db is replaced by an empty object before
// removeDatabase(), which expects no object still using the connection.
void TADOConnection::openQt(const QString& qtName) const
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QtDriverName(m_engine), qtName);
        configure(db);
        if (!db.open()) {
            const QSqlError err = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            const QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
            throw EADOError(text.isEmpty() ? _(QStringLiteral("Neúspěšné připojení"))
                                           : _(QStringLiteral("Nelze se připojit k databázi.")) + QLatin1Char('\n') + text,
                            TDBErrorKind::ConnectionLost, err.nativeErrorCode());
        }
        try {
            initialise(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            throw;
        }
    }
}

QSqlDatabase TADOConnection::Database() const
{
    // Raising here keeps statements from opening a thread connection on an object that is closed.
    // The false below asks Qt for the registered connection without opening it.
    if (!m_connected)
        throw EDatabaseError(_(QStringLiteral("Připojení k databázi není otevřené")));
    ThreadConnection& tc = threadConnection();
    QSqlDatabase db = QSqlDatabase::database(tc.qtName, false);
    if (tc.level > 0 && m_engine == TDBEngine::SQLite)
        checkTransactionAlive(db, tc);
    return db;
}

void TADOConnection::checkTransactionAlive(const QSqlDatabase& db, ThreadConnection& tc) const
{
    // After a full disk, an I/O error or an interrupt SQLite rolls the whole
    // transaction back and runs each later statement on its own: none may run
    // until the caller has rolled back, or a part of the work would stay.
    if (!tc.aborted) {
        // SQLite leaves autocommit mode while a transaction is open. Being back in it although the
        // level is above 0 means that the engine ended the transaction.
        sqlite3* handle = SQLiteHandle(db);
        if (!handle || !sqlite3_get_autocommit(handle))
            return;
        // The mark and its reason are kept, because the connection's error text changes with later
        // calls. Every further check then raises the same message until RollbackTrans() has
        // brought the level down to 0.
        tc.aborted = true;
        tc.abortReason = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    throw EADOError(_(QStringLiteral("Databáze po chybě sama ukončila transakci: %1. Další příkazy transakce se "
                                     "neprovedou, dokud se transakce nevrátí zpět."))
                        .arg(tc.abortReason),
                    TDBErrorKind::Other);
}

// Repeats an attempt that SQLite refused because the thread's read snapshot is out of date. The
// attempt must be fit to run again from its start. Inside a transaction the snapshot cannot be
// renewed, so the error goes straight to the caller, as it does for other engines, other errors
// and after the time-out.
template <typename F> void TADOConnection::retryBusySnapshot(F&& attempt)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            attempt();
            return;
        } catch (const EADOError& e) {
            if (m_engine != TDBEngine::SQLite || !IsSQLiteBusySnapshot(e) || TransactionLevel() > 0
                || waited.elapsed() >= qint64(qMax(1, CommandTimeout)) * 1000)
                throw;
        }
        // Open reads of this thread keep the old snapshot alive; without ending them each further
        // attempt would fail the same way.
        finishReads();
        QThread::usleep(500 + QRandomGenerator::global()->bounded(2000));
    }
}

void TADOConnection::finishReads()
{
    // Inside a transaction the reads belong to it and stay open.
    if (TransactionLevel() == 0)
        finishThreadReads();
}

void TADOConnection::finishThreadReads()
{
    QThread* thread = QThread::currentThread();
    // The data sets are collected under the lock and finished outside it, because readFinished()
    // takes the same mutex and erases from the list being walked.
    std::vector<TCustomADODataSet*> mine;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [ds, t] : m_openReads)
            if (t == thread)
                mine.push_back(ds);
    }
    for (TCustomADODataSet* ds : mine)
        ds->finishStatement();
}

void TADOConnection::readOpened(TCustomADODataSet* ds)
{
    std::lock_guard lock(m_mutex);
    m_openReads.emplace_back(ds, QThread::currentThread());
}

void TADOConnection::readFinished(TCustomADODataSet* ds)
{
    std::lock_guard lock(m_mutex);
    m_openReads.erase(std::remove_if(m_openReads.begin(), m_openReads.end(),
                                     [ds](const auto& r) { return r.first == ds; }),
                      m_openReads.end());
}

// Opens a transaction or, inside one, a savepoint, and returns the new level. The first call sends
// BEGIN and gives 1; the second sets REFEKTA_SP1 and gives 2; the third sets REFEKTA_SP2 and gives
// 3. The level rises only after the engine has accepted the statement.
int TADOConnection::BeginTrans()
{
    StatementCache::NoteStatement();
    QSqlDatabase db = Database();
    ThreadConnection& tc = threadConnection();
    finishReads();
    if (tc.level == 0) {
        if (m_engine == TDBEngine::SQLite) {
            // A write transaction takes the lock at its start, so that two
            // writers never both read and then fail to upgrade.
            retryBusySnapshot([&] { exec(db, QStringLiteral("BEGIN IMMEDIATE")); });
        } else if (!db.transaction()) {
            RaiseSqlError(m_engine, db.lastError(), QStringLiteral("BEGIN"));
        }
    } else {
        exec(db, QStringLiteral("SAVEPOINT REFEKTA_SP%1").arg(tc.level));
    }
    return ++tc.level;
}

namespace {
// Holds a function that CommitTrans() calls after the outermost commit; empty means that nothing
// is called.
std::function<void()>& commitSeam()
{
    static std::function<void()> seam;
    return seam;
}
} // namespace

void TADOConnection::SetCommitSeam(std::function<void()> seam)
{
    commitSeam() = std::move(seam);
}

void TADOConnection::CommitTrans()
{
    StatementCache::NoteStatement();
    QSqlDatabase db = Database();
    ThreadConnection& tc = threadConnection();
    if (tc.level <= 0)
        throw EDatabaseError(_(QStringLiteral("Žádná transakce neprobíhá")));
    // A read begun inside the transaction would outlive it with a snapshot
    // of its own.
    if (tc.level == 1)
        finishThreadReads();
    if (tc.level > 1) {
        // A savepoint carries the level at which it was set, one below the current level: at level
        // 2 REFEKTA_SP1 is released.
        exec(db, QStringLiteral("RELEASE SAVEPOINT REFEKTA_SP%1").arg(tc.level - 1));
    } else if (m_engine == TDBEngine::SQLite) {
        exec(db, QStringLiteral("COMMIT"));
    } else {
        // The driver's prepared statements belong to the transaction.
        StatementCache::Drop(tc.qtName);
        if (!db.commit())
            RaiseSqlError(m_engine, db.lastError(), QStringLiteral("COMMIT"));
    }
    // A refused commit raises before this line, so the level stays and the caller can still roll
    // back.
    --tc.level;
    if (tc.level == 0 && commitSeam())
        commitSeam()();
}

void TADOConnection::RollbackTrans()
{
    StatementCache::NoteStatement();
    {
        // The rollback may bring back the keys of tables changed inside it.
        std::lock_guard lock(m_mutex);
        m_keyCache.clear();
        m_scaleCache.clear();
    }
    if (!m_connected)
        throw EDatabaseError(_(QStringLiteral("Připojení k databázi není otevřené")));
    ThreadConnection& tc = threadConnection();
    // Database() would raise for a transaction that the engine has ended, and rolling back is the
    // way out of that state. The connection is therefore fetched directly.
    QSqlDatabase db = QSqlDatabase::database(tc.qtName, false);
    if (tc.level <= 0)
        throw EDatabaseError(_(QStringLiteral("Žádná transakce neprobíhá")));
    if (m_engine == TDBEngine::SQLite && !tc.aborted) {
        try {
            // Called only for its effect: it sets tc.aborted when the engine has already ended the
            // transaction. The exception itself is of no use here.
            checkTransactionAlive(db, tc);
        } catch (const EADOError&) {
        }
    }
    if (tc.level == 1)
        finishThreadReads();
    StatementCache::Drop(tc.qtName);
    // level keeps the old number for choosing the savepoint, while the stored level falls before
    // any SQL runs, so it is lowered even when the rollback itself raises.
    const int level = tc.level--;
    // What SQLite ended has no savepoints left: the levels only unwind.
    if (tc.aborted) {
        // The mark is cleared only by the outermost rollback. After an abort at level 2 the first
        // call leaves level 1 with statements still refused, and the second reaches 0 and frees
        // the connection.
        if (tc.level == 0) {
            tc.aborted = false;
            tc.abortReason.clear();
        }
        return;
    }
    if (level > 1) {
        const QString sp = QStringLiteral("REFEKTA_SP%1").arg(level - 1);
        // ROLLBACK TO undoes the work but leaves the savepoint standing; the RELEASE after it
        // removes it, so that the name is free for the next BeginTrans() at this level.
        exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
        exec(db, QStringLiteral("RELEASE SAVEPOINT ") + sp);
    } else if (m_engine == TDBEngine::SQLite) {
        QSqlQuery q(db);
        // SQLite may already have rolled back by itself (after a full disk or an
        // interrupt); there is then nothing left to undo.
        if (!q.exec(QStringLiteral("ROLLBACK")) && !sqlite3_get_autocommit(SQLiteHandle(db)))
            RaiseSqlError(m_engine, q.lastError(), QStringLiteral("ROLLBACK"));
    } else if (!db.rollback()) {
        RaiseSqlError(m_engine, db.lastError(), QStringLiteral("ROLLBACK"));
    }
}

bool TADOConnection::InTransaction() const
{
    return m_connected && threadConnection().level > 0;
}

bool TADOConnection::TransactionEndedByEngine() const
{
    if (!m_connected || m_engine != TDBEngine::SQLite)
        return false;
    ThreadConnection& tc = threadConnection();
    if (tc.level <= 0)
        return false;
    try {
        // The check answers by raising. It also marks the transaction as aborted, so after a true
        // answer only rolling back helps.
        checkTransactionAlive(QSqlDatabase::database(tc.qtName, false), tc);
    } catch (const EADOError&) {
        return true;
    }
    return false;
}

int TADOConnection::TransactionLevel() const
{
    return m_connected ? threadConnection().level : 0;
}

namespace {

// fb_interpret() moves p on with each call and returns 0 when the vector holds no more messages;
// the messages are joined with " - ".
QString firebirdStatusText(const ISC_STATUS* status)
{
    char buf[512];
    const ISC_STATUS* p = status;
    QString msg;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty())
            msg += QLatin1String(" - ");
        msg += QString::fromUtf8(buf);
    }
    return msg;
}

[[noreturn]] void raiseFirebirdStatus(const ISC_STATUS* status, const QString& sql)
{
    RaiseSqlError(TDBEngine::Firebird,
        QSqlError(QString(), firebirdStatusText(status), QSqlError::StatementError,
            QString::number(isc_sqlcode(status))),
        sql);
}

// Firebird carries out a schema change when its transaction commits, and
// that is where it refuses one it cannot make (a table in use, a NOT NULL
// column added to rows without a value). The Qt driver's commit after each
// statement reports that refusal as a success and loses the still open
// transaction, which then holds the table; here the statement runs in a
// transaction of its own that is rolled back when the commit fails.
void executeFirebirdSchemaStatement(const QSqlDatabase& db, const QString& sql)
{
    const QVariant handle = db.driver()->handle();
    // The attachment stays the Qt driver's; it is only borrowed here and must not be detached.
    isc_db_handle attachment = *static_cast<const isc_db_handle*>(handle.constData());
    ISC_STATUS_ARRAY status, ignored;
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &attachment, 0, nullptr))
        raiseFirebirdStatus(status, sql);
    const QByteArray text = sql.toUtf8();
    // The commit is tried only when the statement succeeded. A successful commit sets transaction
    // to 0, so a handle other than 0 marks one to roll back. That rollback writes to its own
    // status array and leaves the first error to be reported.
    if (isc_dsql_execute_immediate(status, &attachment, &transaction, 0, text.constData(), 3, nullptr)
        || isc_commit_transaction(status, &transaction)) {
        if (transaction)
            isc_rollback_transaction(ignored, &transaction);
        raiseFirebirdStatus(status, sql);
    }
}

} // namespace

namespace {

// The end of a quoted text or identifier that begins at i, or i + 1.
qsizetype skipQuoted(const QString& sql, qsizetype i)
{
    const QChar quote = sql.at(i);
    if (quote != QLatin1Char('\'') && quote != QLatin1Char('"') && quote != QLatin1Char('`'))
        return i + 1;
    for (qsizetype j = i + 1; j < sql.size(); ++j)
        if (sql.at(j) == quote) {
            // A doubled quote stands for the character itself and does not end the text: 'it''s'
            // is skipped as one piece. A text that is never closed runs to the end of the
            // statement.
            if (j + 1 < sql.size() && sql.at(j + 1) == quote)
                ++j;
            else
                return j + 1;
        }
    return sql.size();
}

QString bareIdentifier(QString name)
{
    name = name.trimmed();
    // Only the part behind the last dot counts, and one pair of quotes or brackets is taken off:
    // dbo.[Ceny] gives Ceny.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('`')
                                || name.front() == QLatin1Char('[')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// The columns that the '?' marks of an INSERT ... VALUES list or of the
// "column = ?" pieces of an UPDATE stand for, by the mark's number; the
// target table in table. Marks of anything else stand for no column.
QStringList columnsOfMarks(const QString& sql, QString& table)
{
    static const QRegularExpression insertInto(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+([\\w.\"`\\[\\]]+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+([\\w.\"`\\[\\]]+)\\s+SET\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression assigned(QStringLiteral("([\\w.\"`\\[\\]]+)\\s*=\\s*$"));
    QStringList columns;
    if (const QRegularExpressionMatch m = insertInto.match(sql); m.hasMatch()) {
        table = bareIdentifier(m.captured(1));
        const QStringList names = m.captured(2).split(QLatin1Char(','));
        // The values list, item by item at the top level.
        int item = 0, depth = 0;
        QString text;
        for (qsizetype i = m.capturedEnd(0); i < sql.size();) {
            const QChar ch = sql.at(i);
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
                const qsizetype end = skipQuoted(sql, i);
                text += sql.mid(i, end - i);
                i = end;
                continue;
            }
            if (ch == QLatin1Char('?'))
                columns << QString();
            if (ch == QLatin1Char('('))
                ++depth;
            if ((ch == QLatin1Char(',') && depth == 0) || (ch == QLatin1Char(')') && depth == 0)) {
                // Only an item that is a bare mark takes its column's name. For (a, b, c) VALUES
                // (?, 5, ?) the result is a and c; in (? + 1) the entry stays empty. Commas inside
                // brackets do not end an item, as depth is above 0 there.
                if (text.trimmed() == QLatin1String("?") && item < names.size())
                    columns.back() = bareIdentifier(names.at(item));
                text.clear();
                ++item;
                // The scan ends with the first row of values; marks of further rows have no entry
                // and their values are bound unrounded.
                if (ch == QLatin1Char(')'))
                    break;
            } else {
                if (ch == QLatin1Char(')'))
                    --depth;
                text += ch;
            }
            ++i;
        }
        return columns;
    }
    if (const QRegularExpressionMatch m = update.match(sql); m.hasMatch()) {
        table = bareIdentifier(m.captured(1));
        for (qsizetype i = 0; i < sql.size();) {
            const QChar ch = sql.at(i);
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
                i = skipQuoted(sql, i);
                continue;
            }
            if (ch == QLatin1Char('?')) {
                // The text before the mark must end in "name =". UPDATE T SET cena = ? WHERE id >
                // ? gives cena and an empty entry. An equality in the WHERE part matches as well,
                // so its value is rounded like the stored one.
                const QRegularExpressionMatch a = assigned.match(sql.left(i));
                columns << (a.hasMatch() ? bareIdentifier(a.captured(1)) : QString());
            }
            ++i;
        }
    }
    return columns;
}

} // namespace

QVariantList TADOConnection::roundedToColumnScales(const QString& sql, const QVariantList& values) const
{
    // Firebird stores a scaled decimal as the column says; SQLite keeps the
    // double as it comes, so the value is rounded here, as a field's is.
    if (m_engine != TDBEngine::SQLite || values.isEmpty())
        return values;
    // Only floating values can need rounding, so other statements are spared the parsing and the
    // look-up.
    bool anyDouble = false;
    for (const QVariant& v : values)
        anyDouble = anyDouble || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    if (!anyDouble)
        return values;
    QString table;
    const QStringList columns = columnsOfMarks(ParseSQLParameters(sql).sql, table);
    if (table.isEmpty())
        return values;
    std::map<QString, int> scales;
    bool known = false;
    {
        // The lock is released before the table is read, because Database() takes the same mutex
        // through threadConnection().
        std::lock_guard lock(m_mutex);
        auto it = m_scaleCache.find(table.toUpper());
        if (it != m_scaleCache.end()) {
            scales = it->second;
            known = true;
        }
    }
    if (!known) {
        // Only a type with both numbers counts: DECIMAL(10,2) gives scale 2, while DECIMAL(10) or
        // INTEGER leaves the column out of the map and its values untouched. A table with no such
        // column is remembered too, with an empty map.
        static const QRegularExpression decimal(
            QStringLiteral("^\\s*(DECIMAL|NUMERIC)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                if (const QRegularExpressionMatch m = decimal.match(q.value(1).toString()); m.hasMatch())
                    scales[q.value(0).toString().toUpper()] = m.captured(2).toInt();
        std::lock_guard lock(m_mutex);
        m_scaleCache[table.toUpper()] = scales;
    }
    QVariantList rounded = values;
    for (int i = 0; i < rounded.size() && i < columns.size(); ++i) {
        const QVariant& v = rounded.at(i);
        if (columns.at(i).isEmpty() || v.isNull() || (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float))
            continue;
        auto it = scales.find(columns.at(i).toUpper());
        if (it != scales.end())
            rounded[i] = FltRound(v.toDouble(), it->second);
    }
    return rounded;
}

// Runs one statement and returns the number of rows the driver reports. A lone Firebird schema
// statement goes its own way, statements with values on SQLite and Firebird reuse a prepared
// query, and the rest run on a query made for the occasion.
int TADOConnection::Execute(const QString& sql, const QVariantList& givenValues)
{
    // A schema statement may change a table's key: the keys known so far are
    // read again when next needed.
    static const QRegularExpression schemaStatement(QStringLiteral("^\\s*(CREATE|RECREATE|ALTER|DROP)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const bool schema = schemaStatement.match(sql).hasMatch();
    if (schema) {
        std::lock_guard lock(m_mutex);
        m_keyCache.clear();
        m_scaleCache.clear();
    }
    const QVariantList values = schema ? givenValues : roundedToColumnScales(sql, givenValues);
    QSqlDatabase db = Database();
    // Statements prepared before the change were made for the old tables.
    if (schema)
        StatementCache::Drop(threadConnection().qtName);
    finishReads();
    // The separate transaction is used only when the caller has none open; inside one, the schema
    // statement stays part of the caller's transaction and takes the common path below. No rows
    // are counted for it.
    if (schema && values.isEmpty() && m_engine == TDBEngine::Firebird && !InTransaction()
        && db.driver()->handle().isValid()) {
        executeFirebirdSchemaStatement(db, sql);
        return 0;
    }
    int affected = 0;
    if (!schema && !values.isEmpty() && (m_engine == TDBEngine::SQLite || m_engine == TDBEngine::Firebird)) {
        TStatementLease lease;
        std::unique_ptr<QSqlQuery> q = takeStatement(sql, lease);
        // Each attempt binds all values again. The row count and the error are read before
        // finish() resets the query. When an attempt raises for good, the query is not given back
        // for reuse but destroyed with q.
        retryBusySnapshot([&] {
            for (int i = 0; i < values.size(); ++i)
                q->bindValue(i, bindValue(values[i]));
            const bool ok = q->exec();
            if (ok)
                affected = q->numRowsAffected();
            const QSqlError error = q->lastError();
            // Reset, so that the statement holds nothing until it runs again.
            q->finish();
            if (!ok)
                RaiseSqlError(m_engine, error, sql);
        });
        giveBackStatement(sql, lease, std::move(q));
        return affected;
    }
    StatementCache::NoteStatement();
    retryBusySnapshot([&] {
        QSqlQuery q(db);
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            const TParsedSQL parsed = ParseSQLParameters(sql);
            StatementCache::NotePrepared();
            ok = q.prepare(parsed.sql);
            if (ok) {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, bindValue(values[i]));
                ok = q.exec();
            }
        }
        if (!ok)
            RaiseSqlError(m_engine, q.lastError(), sql);
        affected = q.numRowsAffected();
    });
    return affected;
}

void TADOConnection::setForeignKeys(bool on)
{
    if (m_engine != TDBEngine::SQLite)
        return;
    QSqlDatabase db = Database();
    exec(db, on ? QStringLiteral("PRAGMA foreign_keys=ON") : QStringLiteral("PRAGMA foreign_keys=OFF"));
}

QStringList TADOConnection::GetTableNames() const
{
    QStringList names = Database().tables(QSql::Tables);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList TADOConnection::GetFieldNames(const QString& tableName) const
{
    const QSqlRecord rec = Database().record(tableName);
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

QStringList TADOConnection::PrimaryKeyColumns(const QString& tableName) const
{
    // Keys are stored under the upper-case name, so "t" and "T" share an entry. An empty list is
    // kept as well. Schema statements, rollbacks and a new connection string clear the cache.
    const QString key = tableName.toUpper();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_keyCache.find(key);
        if (it != m_keyCache.end())
            return it->second;
    }
    const QSqlIndex index = Database().primaryIndex(tableName);
    QStringList cols;
    for (int i = 0; i < index.count(); ++i)
        cols << index.fieldName(i);
    std::lock_guard lock(m_mutex);
    m_keyCache[key] = cols;
    return cols;
}

// Turns a value into the form the engine stores. SQLite gets dates and times as text in the one
// format of SQLiteDateText; other engines get Qt's date types. The field type matters where the
// value alone does not say enough, as with a double that is really a date.
QVariant TADOConnection::bindValue(const QVariant& value, TFieldType type) const
{
    // An invalid QVariant is bound as NULL, whatever the field's type.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int id = value.typeId();
    if (m_engine == TDBEngine::SQLite) {
        if (id == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            const TDateTime v = DateTimeFromQDateTime(dt);
            if (type == ftDate)
                return SQLiteDateString(v);
            // A time is written as a fraction of a day without its date: 06:00 is 21600000
            // milliseconds, a quarter of the day.
            if (type == ftTime)
                return SQLiteDateTimeString(dt.time().msecsSinceStartOfDay() / MSecsPerDay);
            return SQLiteDateTimeString(v);
        }
        if (id == QMetaType::QDate)
            return SQLiteDateString(EncodeDateTime(value.toDate()));
        if (id == QMetaType::QTime)
            return SQLiteDateTimeString(value.toTime().msecsSinceStartOfDay() / MSecsPerDay);
        if (id == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        if (IsDateTimeType(type) && id == QMetaType::Double) {
            const double v = value.toDouble();
            if (type == ftDate)
                return SQLiteDateString(v);
            if (type == ftTime)
                return SQLiteDateTimeString(TimeOf(v).msecsSinceStartOfDay() / MSecsPerDay);
            return SQLiteDateTimeString(v);
        }
        // Any number other than 0 counts as true and is stored as 1. Strings are left out of this
        // and pass through as they are.
        if (type == ftBoolean && id != QMetaType::QString)
            return value.toDouble() != 0 ? 1 : 0;
        return value;
    }
    if (id == QMetaType::Bool || (type == ftBoolean && id != QMetaType::QString))
        return value.toDouble() != 0 ? 1 : 0;
    if (IsDateTimeType(type) && id == QMetaType::Double) {
        const double v = value.toDouble();
        if (type == ftDate)
            return DateOf(v);
        if (type == ftTime)
            return TimeOf(v);
        return QDateTimeFromDateTime(v);
    }
    return value;
}

void TADOConnection::SetJournalModeBusySeam(std::function<void()> seam)
{
    std::lock_guard lock(hookMutex());
    journalModeBusySeam() = std::move(seam);
}

void TADOConnection::setSQLiteInitHook(SQLiteHook hook)
{
    std::lock_guard lock(hookMutex());
    sqliteHook() = std::move(hook);
}

sqlite3* TADOConnection::SQLiteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is compared before the cast, since another driver's handle would be read as
    // the wrong pointer. The handle still belongs to the driver, so callers must not close it.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

void TADOConnection::CreateFirebirdDatabase(const QString& host, int port, const QString& path, const QString& user,
                                            const QString& password, const QString& charset,
                                            const QString& collation, int pageSize)
{
    // Values go into the statement as quoted texts with inner quotes doubled: O'Neil becomes
    // 'O''Neil'.
    auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''); };
    // A character set or collation is a bare name that cannot be quoted, so anything but letters,
    // digits and underscores is refused.
    auto checkedName = [](const QString& s) {
        for (QChar c : s)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                throw EDatabaseError(_(QStringLiteral("Neplatná znaková sada nebo řazení: %1")).arg(s));
        return s;
    };
    QString target = path;
    // With a host and port the target is "srv/3051:/db/a.fdb", without a port "srv:/db/a.fdb", and
    // without a host the path alone.
    if (!host.isEmpty())
        target = (port > 0 ? QStringLiteral("%1/%2:").arg(host).arg(port) : host + QLatin1Char(':')) + path;
    QString sql = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE %4")
                      .arg(quoted(target), quoted(user), quoted(password))
                      .arg(pageSize);
    if (!charset.isEmpty()) {
        sql += QStringLiteral(" DEFAULT CHARACTER SET ") + checkedName(charset);
        if (!collation.isEmpty())
            sql += QStringLiteral(" COLLATION ") + checkedName(collation);
    }
    const QByteArray text = sql.toUtf8();
    shutdownFirebirdClientAtExit();
    ISC_STATUS_ARRAY status;
    // Both handles start at 0: CREATE DATABASE needs no earlier attachment and makes one itself,
    // which is detached at the end because nothing here goes on using it.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 3, nullptr))
        throw EADOError(_(QStringLiteral("Databázi %1 nelze založit.")).arg(path) + QLatin1Char('\n') + firebirdStatusText(status),
                        TDBErrorKind::Other, QString::number(isc_sqlcode(status)));
    if (db)
        isc_detach_database(status, &db);
}

void TADOConnection::registerDataSet(TCustomADODataSet* ds)
{
    std::lock_guard lock(m_dataSetsMutex);
    // Registering twice keeps a single entry, so a data set is not closed or notified twice.
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void TADOConnection::unregisterDataSet(TCustomADODataSet* ds)
{
    std::lock_guard lock(m_dataSetsMutex);
    m_dataSets.removeAll(ds);
}

// Returns a copy, so callers can walk it without the lock while data sets register or leave. The
// list has a mutex of its own, apart from the one for threads and caches.
QVector<TCustomADODataSet*> TADOConnection::dataSetsNow() const
{
    std::lock_guard lock(m_dataSetsMutex);
    return m_dataSets;
}
