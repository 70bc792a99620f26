#include "platform/data/ADOConnection.h"

#include "foundation/Format.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/SQLiteSessionLock.h"
#include "foundation/SQLiteDateText.h"
#include "platform/os/Translation.h"

#include <QAtomicInt>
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
#include <sqlite3.h>

namespace {

// SQLite's statements of Execute by their text, per Qt connection, prepared
// once: the same few statements run for every row a procedure writes. Each
// inner map is used only by its connection's thread.
using TPreparedStatements = std::map<QString, std::unique_ptr<QSqlQuery>>;
std::mutex g_preparedMutex;
// Never destroyed: a connection left open at exit must not finalize its
// statements after the driver is gone.
auto& g_prepared = *new std::map<QString, TPreparedStatements>;

TPreparedStatements& preparedOf(const QString& qtName)
{
    std::lock_guard lock(g_preparedMutex);
    return g_prepared[qtName];
}

void dropPrepared(const QString& qtName)
{
    TPreparedStatements dropped;
    {
        std::lock_guard lock(g_preparedMutex);
        auto it = g_prepared.find(qtName);
        if (it == g_prepared.end())
            return;
        dropped.swap(it->second);
        g_prepared.erase(it);
    }
}

} // namespace

namespace {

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

// "host/port:path", "host:path" or a plain path; a single letter before ':'
// is a drive, not a host.
void splitFirebirdLocation(const QString& location, QString& host, int& port, QString& path)
{
    host.clear();
    port = 0;
    path = location;
    const int colon = int(location.indexOf(QLatin1Char(':')));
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
    m_baseName = QStringLiteral("refekta_ado_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

TADOConnection::~TADOConnection()
{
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
    if (m_connected)
        Close();
    m_connectionString = text;
    m_engine = TConnectionString(text).engine();
    m_keyCache.clear();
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
    threadConnection(); // opens this thread's connection, raises on failure
    QString lockedFile;
    if (m_engine == TDBEngine::SQLite) {
        lockedFile = TConnectionString(m_connectionString).value(QStringLiteral("Data Source"));
        try {
            SQLiteSessionLock::acquire(lockedFile);
        } catch (...) {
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
    std::map<QThread*, std::unique_ptr<ThreadConnection>> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& [thread, tc] : threads) {
        dropPrepared(tc->qtName);
        if (thread != QThread::currentThread()) {
            // A thread's connection can only be dropped from the registry here;
            // the driver closes it as it goes.
            QSqlDatabase::removeDatabase(tc->qtName);
            continue;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(tc->qtName, false);
            if (db.isOpen() && tc->level > 0) {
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
    if (!m_sessionLockFile.isEmpty()) {
        SQLiteSessionLock::release(m_sessionLockFile);
        m_sessionLockFile.clear();
    }
    AfterDisconnect(*this);
}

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
    openQt(tc->qtName);
    std::lock_guard lock(m_mutex);
    auto& slot = m_threads[thread];
    slot = std::move(tc);
    return *slot;
}

void TADOConnection::configure(QSqlDatabase& db) const
{
    const TConnectionString cs(m_connectionString);
    const QString user = !m_user.isEmpty() ? m_user : cs.value(QStringLiteral("User ID"));
    const QString password = !m_password.isEmpty() ? m_password : cs.value(QStringLiteral("Password"));
    switch (m_engine) {
    case TDBEngine::SQLite:
        db.setDatabaseName(cs.value(QStringLiteral("Data Source")));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, CommandTimeout) * 1000));
        break;
    case TDBEngine::Firebird: {
        QString location = cs.value(QStringLiteral("Location"));
        if (location.isEmpty())
            location = cs.value(QStringLiteral("Data Source"));
        QString host, path;
        int port = 0;
        splitFirebirdLocation(location, host, port, path);
        db.setHostName(host);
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

void TADOConnection::initialise(QSqlDatabase& db) const
{
    if (m_engine != TDBEngine::SQLite)
        return;
    sqlite3* handle = SQLiteHandle(db);
    if (handle)
        sqlite3_extended_result_codes(handle, 1);
    exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(qMax(1, CommandTimeout) * 1000));
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    SQLiteHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = sqliteHook();
    }
    if (hook && handle)
        hook(handle);
}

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
    if (!m_connected)
        throw EDatabaseError(_(QStringLiteral("Připojení k databázi není otevřené")));
    return QSqlDatabase::database(threadConnection().qtName, false);
}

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
        finishReads();
        QThread::usleep(500 + QRandomGenerator::global()->bounded(2000));
    }
}

void TADOConnection::finishReads()
{
    if (TransactionLevel() == 0)
        finishThreadReads();
}

void TADOConnection::finishThreadReads()
{
    QThread* thread = QThread::currentThread();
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

int TADOConnection::BeginTrans()
{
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

void TADOConnection::CommitTrans()
{
    QSqlDatabase db = Database();
    ThreadConnection& tc = threadConnection();
    if (tc.level <= 0)
        throw EDatabaseError(_(QStringLiteral("Žádná transakce neprobíhá")));
    // A read begun inside the transaction would outlive it with a snapshot
    // of its own.
    if (tc.level == 1)
        finishThreadReads();
    if (tc.level > 1) {
        exec(db, QStringLiteral("RELEASE SAVEPOINT REFEKTA_SP%1").arg(tc.level - 1));
    } else if (m_engine == TDBEngine::SQLite) {
        exec(db, QStringLiteral("COMMIT"));
    } else if (!db.commit()) {
        RaiseSqlError(m_engine, db.lastError(), QStringLiteral("COMMIT"));
    }
    --tc.level;
}

void TADOConnection::RollbackTrans()
{
    {
        // The rollback may bring back the keys of tables changed inside it.
        std::lock_guard lock(m_mutex);
        m_keyCache.clear();
    }
    QSqlDatabase db = Database();
    ThreadConnection& tc = threadConnection();
    if (tc.level <= 0)
        throw EDatabaseError(_(QStringLiteral("Žádná transakce neprobíhá")));
    if (tc.level == 1)
        finishThreadReads();
    const int level = tc.level--;
    if (level > 1) {
        const QString sp = QStringLiteral("REFEKTA_SP%1").arg(level - 1);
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

int TADOConnection::TransactionLevel() const
{
    return m_connected ? threadConnection().level : 0;
}

namespace {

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
    isc_db_handle attachment = *static_cast<const isc_db_handle*>(handle.constData());
    ISC_STATUS_ARRAY status, ignored;
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &attachment, 0, nullptr))
        raiseFirebirdStatus(status, sql);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &attachment, &transaction, 0, text.constData(), 3, nullptr)
        || isc_commit_transaction(status, &transaction)) {
        if (transaction)
            isc_rollback_transaction(ignored, &transaction);
        raiseFirebirdStatus(status, sql);
    }
}

} // namespace

int TADOConnection::Execute(const QString& sql, const QVariantList& values)
{
    // A schema statement may change a table's key: the keys known so far are
    // read again when next needed.
    static const QRegularExpression schemaStatement(QStringLiteral("^\\s*(CREATE|RECREATE|ALTER|DROP)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const bool schema = schemaStatement.match(sql).hasMatch();
    if (schema) {
        std::lock_guard lock(m_mutex);
        m_keyCache.clear();
    }
    QSqlDatabase db = Database();
    if (schema)
        dropPrepared(threadConnection().qtName);
    finishReads();
    if (schema && values.isEmpty() && m_engine == TDBEngine::Firebird && !InTransaction()
        && db.driver()->handle().isValid()) {
        executeFirebirdSchemaStatement(db, sql);
        return 0;
    }
    int affected = 0;
    if (!schema && !values.isEmpty() && m_engine == TDBEngine::SQLite) {
        constexpr std::size_t kPreparedLimit = 64;
        auto& prepared = preparedOf(threadConnection().qtName);
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            auto q = std::make_unique<QSqlQuery>(db);
            if (!q->prepare(ParseSQLParameters(sql).sql))
                RaiseSqlError(m_engine, q->lastError(), sql);
            if (prepared.size() >= kPreparedLimit)
                prepared.clear();
            it = prepared.emplace(sql, std::move(q)).first;
        }
        QSqlQuery& q = *it->second;
        retryBusySnapshot([&] {
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, bindValue(values[i]));
            const bool ok = q.exec();
            if (ok)
                affected = q.numRowsAffected();
            const QSqlError error = q.lastError();
            // Reset, so that the statement holds nothing until it runs again.
            q.finish();
            if (!ok)
                RaiseSqlError(m_engine, error, sql);
        });
        return affected;
    }
    retryBusySnapshot([&] {
        QSqlQuery q(db);
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            const TParsedSQL parsed = ParseSQLParameters(sql);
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

QVariant TADOConnection::bindValue(const QVariant& value, TFieldType type) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const int id = value.typeId();
    if (m_engine == TDBEngine::SQLite) {
        if (id == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            const TDateTime v = DateTimeFromQDateTime(dt);
            if (type == ftDate)
                return SQLiteDateString(v);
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

void TADOConnection::setSQLiteInitHook(SQLiteHook hook)
{
    std::lock_guard lock(hookMutex());
    sqliteHook() = std::move(hook);
}

sqlite3* TADOConnection::SQLiteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

void TADOConnection::CreateFirebirdDatabase(const QString& host, int port, const QString& path, const QString& user,
                                            const QString& password, const QString& charset,
                                            const QString& collation, int pageSize)
{
    auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''); };
    auto checkedName = [](const QString& s) {
        for (QChar c : s)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                throw EDatabaseError(_(QStringLiteral("Neplatná znaková sada nebo řazení: %1")).arg(s));
        return s;
    };
    QString target = path;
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
    ISC_STATUS_ARRAY status;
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
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void TADOConnection::unregisterDataSet(TCustomADODataSet* ds)
{
    std::lock_guard lock(m_dataSetsMutex);
    m_dataSets.removeAll(ds);
}

QVector<TCustomADODataSet*> TADOConnection::dataSetsNow() const
{
    std::lock_guard lock(m_dataSetsMutex);
    return m_dataSets;
}
