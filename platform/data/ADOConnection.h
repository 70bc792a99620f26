#pragma once

#include "foundation/LivenessToken.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataTypes.h"
#include "platform/data/Event.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

struct sqlite3;
class QSqlQuery;
class QThread;
class TCustomADODataSet;
struct TStatementLease;

// A database connection opened from an ADO connection text. Each thread that
// uses it gets its own Qt connection (Qt's connections are not shared between
// threads); transactions belong to the thread's connection.
class TADOConnection {
public:
    explicit TADOConnection(const QString& name = {});
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;
    ~TADOConnection();

    QString Name;
    int CommandTimeout = 30;
    int ConnectionTimeout = 15;
    bool LoginPrompt = false;
    bool KeepConnection = true;
    TCursorLocation CursorLocation = clUseClient;

    const QString& ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString& text); // closes an open connection
    TDBEngine Engine() const { return m_engine; }
    QString Provider() const;

    bool Connected() const;
    void setConnected(bool connected);
    void Open();
    void Open(const QString& userName, const QString& password);
    void Close();

    // The calling thread's Qt connection, opened on first use.
    QSqlDatabase Database() const;

    // A begin inside an open transaction joins it through a savepoint; the
    // matching commit releases the savepoint, the matching rollback undoes only
    // the work since it. Returns the nesting level reached (1 outermost).
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;
    int TransactionLevel() const;
    // True while the open transaction is one that SQLite ended by itself
    // after a failed statement (a full disk, an I/O error, an interrupt):
    // nothing of it can be kept, so a writer that notes a failed statement
    // and goes on must pass that statement's error on instead.
    bool TransactionEndedByEngine() const;

    // A statement without a result set; positional '?' values or :name
    // parameters (bound in order of appearance). Returns the rows affected.
    int Execute(const QString& sql, const QVariantList& values = {});

    // Whether a program in another process is connected to this SQLite file
    // (SQLiteSessionLock); this process's connections do not count.
    bool OtherSQLiteProcessConnected() const;

    // SQLite schema work runs with foreign keys off on its connection.
    void setForeignKeys(bool on);

    QStringList GetTableNames() const;
    QStringList GetFieldNames(const QString& tableName) const;
    // Column names of a table's primary key, cached per table.
    QStringList PrimaryKeyColumns(const QString& tableName) const;

    const QVector<TCustomADODataSet*>& DataSets() const { return m_dataSets; }
    int DataSetCount() const { return int(m_dataSets.size()); }

    TEvent<TADOConnection&> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    // A value as the engine stores it: on SQLite dates become the one text
    // form and Booleans 1 or 0; on Firebird dates stay native.
    QVariant bindValue(const QVariant& value, TFieldType type = ftUnknown) const;

    // Every new SQLite connection of every TADOConnection is handed to this hook
    // (the dialect registers its functions there).
    using SQLiteHook = std::function<void(sqlite3*)>;
    static void setSQLiteInitHook(SQLiteHook hook);
    static sqlite3* SQLiteHandle(const QSqlDatabase& db);
    // Tests only: called each time another connection's lock keeps a new
    // SQLite connection from turning to WAL, before it asks again.
    static void SetJournalModeBusySeam(std::function<void()> seam);
    // Tests only: called right after an outermost transaction has committed;
    // what it raises passes to the caller as the commit's own failure (a
    // connection lost before the engine's answer came back).
    static void SetCommitSeam(std::function<void()> seam);

    // Creates an empty Firebird database through the client library.
    static void CreateFirebirdDatabase(const QString& host, int port, const QString& path, const QString& user,
                                       const QString& password, const QString& charset = QStringLiteral("WIN1250"),
                                       const QString& collation = QStringLiteral("PXW_CSY"), int pageSize = 16384);

    // Used by the datasets.
    void registerDataSet(TCustomADODataSet* ds);
    void unregisterDataSet(TCustomADODataSet* ds);
    // Outside a transaction, every forward-only read of this thread's
    // connection takes its remaining rows into memory and ends its statement,
    // so that no read it still holds keeps a snapshot that fails the write
    // about to come. (Inside a write transaction the snapshot is the newest.)
    void finishReads();
    void readOpened(TCustomADODataSet* ds);
    void readFinished(TCustomADODataSet* ds);
    // A prepared statement of the text on the calling thread's connection:
    // one kept from before where the engine allows it (StatementCache.h),
    // otherwise a new one; a failed prepare raises. The lease says where it
    // goes back once its rows are read.
    std::unique_ptr<QSqlQuery> takeStatement(const QString& sql, TStatementLease& lease);
    void giveBackStatement(const QString& sql, const TStatementLease& lease, std::unique_ptr<QSqlQuery> q);

    TLivenessToken LivenessToken;

private:
    struct ThreadConnection {
        QString qtName;
        int level = 0;
        // SQLite ended the transaction by itself (a full disk, an I/O error,
        // an interrupt): what it said, until the outermost rollback.
        bool aborted = false;
        QString abortReason;
    };
    // Raises when SQLite has ended the open transaction by itself.
    void checkTransactionAlive(const QSqlDatabase& db, ThreadConnection& tc) const;
    ThreadConnection& threadConnection() const;
    void openQt(const QString& qtName) const;
    void configure(QSqlDatabase& db) const;
    void initialise(QSqlDatabase& db) const;
    void exec(QSqlDatabase& db, const QString& sql) const;
    // Runs attempt again while SQLite answers SQLITE_BUSY_SNAPSHOT outside a
    // transaction, for as long as the busy time-out would wait.
    template <typename F> void retryBusySnapshot(F&& attempt);
    void finishThreadReads();
    // The values, those bound to scaled decimal columns rounded to the scale.
    QVariantList roundedToColumnScales(const QString& sql, const QVariantList& values) const;

    QString m_connectionString;
    TDBEngine m_engine = TDBEngine::SQLite;
    QString m_user, m_password;
    bool m_connected = false;
    QString m_baseName;
    QString m_sessionLockFile;
    mutable std::mutex m_mutex;
    // Threads that share the connection make and free their datasets at once.
    mutable std::mutex m_dataSetsMutex;
    mutable std::map<QThread*, std::unique_ptr<ThreadConnection>> m_threads;
    mutable std::map<QString, QStringList> m_keyCache;
    // The scales of the DECIMAL and NUMERIC columns of SQLite tables.
    mutable std::map<QString, std::map<QString, int>> m_scaleCache;
    // A copy of the datasets, for walks that may free or close them.
    QVector<TCustomADODataSet*> dataSetsNow() const;
    QVector<TCustomADODataSet*> m_dataSets;
    // Datasets with a statement still stepping, and the thread it runs on.
    std::vector<std::pair<TCustomADODataSet*, QThread*>> m_openReads;
};
