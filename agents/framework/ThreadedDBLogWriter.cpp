/*
 * Moves log records from the base class's queue into a backlog and writes them to the database on
 * the writer's own thread. Each turn of Execute takes what is queued, trims it to the bound and
 * hands it to writeBacklog, unless a pause after a failed connection is still running. The
 * settings are shared with callers through settingAccessMutex, and the receiver of failure texts
 * is one for the whole process under its own mutex. The destructor stops the thread, and Execute
 * then makes one last turn.
 */
#include "agents/framework/ThreadedDBLogWriter.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/LogBacklog.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/ConnectionString.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <mutex>

#include <syslog.h>

namespace {

std::mutex& reportMutex()
{
    static std::mutex m;
    return m;
}

// Created on first use, so the receiver can be set from another unit's static initialisation
// without depending on its order.
TThreadedDBLogWriter::TFailureReport& failureReport()
{
    static TThreadedDBLogWriter::TFailureReport report;
    return report;
}

void report(const QString& text)
{
    // The receiver is copied and called outside the lock, so it may itself call setFailureReport,
    // which takes the same mutex.
    TThreadedDBLogWriter::TFailureReport receiver;
    {
        std::lock_guard lock(reportMutex());
        receiver = failureReport();
    }
    if (receiver) {
        receiver(text);
        return;
    }
    // Agents run with standard error on /dev/null: the system log is where
    // an administrator finds this.
    syslog(LOG_WARNING, "%s", text.toUtf8().constData());
}

// The pause before the next try of a connection that failed: from a tenth
// of a second, doubling up to five seconds.
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 5000;

} // namespace

void TThreadedDBLogWriter::setFailureReport(TFailureReport receiver)
{
    std::lock_guard lock(reportMutex());
    failureReport() = std::move(receiver);
}

TThreadedDBLogWriter::TThreadedDBLogWriter(bool CreateSuspended, const QString& _connectionString,
                                           const QString& _applicationID, const QString& _userName)
    : TThreadedDBLogWriter(CreateSuspended, QString(), 0, _connectionString, _applicationID, _userName)
{
}

TThreadedDBLogWriter::TThreadedDBLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                                           const QString& _connectionString, const QString& _applicationID,
                                           const QString& _userName)
    : TAbstractThreadedLogWriter(CreateSuspended, _defaultCategory, _logLevel), connectionString(_connectionString),
      applicationID(_applicationID), userName(_userName)
{
    AfterConstruction();
}

TThreadedDBLogWriter::~TThreadedDBLogWriter()
{
    // Must happen here and not in the base destructor: Execute uses members of this class, which
    // are gone by then.
    stopThread();
}

// Waits while writeBacklog holds the read lock, which lasts through opening the connection and
// writing the backlog. The next write uses the new value.
void TThreadedDBLogWriter::setConnectionString(const QString& _connectionString)
{
    settingAccessMutex.BeginWrite();
    connectionString = _connectionString;
    settingAccessMutex.EndWrite();
}

void TThreadedDBLogWriter::setApplicationID(const QString& _applicationID)
{
    settingAccessMutex.BeginWrite();
    applicationID = _applicationID;
    settingAccessMutex.EndWrite();
}

void TThreadedDBLogWriter::setUserName(const QString& _userName)
{
    settingAccessMutex.BeginWrite();
    userName = _userName;
    settingAccessMutex.EndWrite();
}

// Ownership passes from the queue to the backlog; an object of another type is deleted here, since
// the backlog does not take it.
void TThreadedDBLogWriter::takeQueued()
{
    const QList<TObject*> taken = ExtractAll();
    for (TObject* object : taken) {
        if (auto* record = dynamic_cast<TPendingLOGRecord*>(object))
            m_backlog.push_back(Pending{std::unique_ptr<TPendingLOGRecord>(record), 0});
        else
            delete object;
    }
}

// The caller must hold settingAccessMutex, since this reads connectionString.
QString TThreadedDBLogWriter::databaseName() const
{
    const TConnectionString cs(connectionString);
    const QString location = cs.value(QStringLiteral("Location"));
    return location.isEmpty() ? cs.value(QStringLiteral("Data Source")) : location;
}

// With a bound of 5 and 8 records waiting, the 4 newest stay and a warning for the other 4 goes to
// the front. setMaxQueuedRecords keeps the bound at 1 or more, so bound - 1 cannot wrap; at 1 the
// warning alone remains.
void TThreadedDBLogWriter::enforceBound()
{
    const size_t bound = size_t(m_maxQueued);
    if (m_backlog.size() <= bound)
        return;
    // The warning takes the place of one more record, so the queue stays within its bound.
    const TLogBacklogCount count = DropOldestLogEntries(m_backlog, 0, bound - 1);
    const qint64 dropped = count.lost;
    m_droppedTotal += count.records;
    auto warning = std::make_unique<TPendingLOGRecord>();
    warning->timeStamp = Now();
    warning->category = defaultCategory();
    warning->description = QStringLiteral("Záznamy logu byly zahozeny!");
    settingAccessMutex.BeginRead();
    const QString database = databaseName();
    settingAccessMutex.EndRead();
    warning->comment = Format(QStringLiteral("Do databáze \"%s\" se nedalo zapisovat, proto bylo zahozeno %d "
                                             "nejstarších záznamů logu."),
                              {database, dropped});
    // The count is kept with the warning, because the warning is then the oldest entry and may be
    // dropped in its turn.
    m_backlog.push_front(Pending{std::move(warning), dropped});
}

std::unique_ptr<TADOConnection> TThreadedDBLogWriter::openConnection(const QString& text, QString& why) const
{
    const TConnectionString cs(text);
    // A log row belongs in the program's database: a file that is not there
    // is a failure, not a new empty database.
    if (cs.engine() == TDBEngine::SQLite && !QFileInfo(cs.value(QStringLiteral("Data Source"))).isFile()) {
        why = QStringLiteral("soubor databáze neexistuje");
        return nullptr;
    }
    auto connection = std::make_unique<TADOConnection>();
    connection->KeepConnection = true;
    connection->LoginPrompt = false;
    try {
        connection->setConnectionString(text);
        connection->Open();
    } catch (const Exception& e) {
        why = e.Message();
        return nullptr;
    }
    return connection;
}

bool TThreadedDBLogWriter::writeBacklog()
{
    // One record is never written with a half-changed setting.
    TReadLocker settings(settingAccessMutex);
    QString why;
    std::unique_ptr<TADOConnection> connection = openConnection(connectionString, why);
    if (!connection) {
        // m_failing lets one report through per run of failures; a connection that opens clears
        // it, so a later failure is reported again.
        if (!m_failing)
            report(Format(QStringLiteral("Záznamy logu nelze zapsat do databáze \"%s\" (%s), čekají na další pokus."),
                          {databaseName(), why}));
        m_failing = true;
        return false;
    }
    m_failing = false;
    while (!m_backlog.empty()) {
        const TPendingLOGRecord& r = *m_backlog.front().record;
        DB_AddRecordToLog(*connection, applicationID, userName, r.description,
                          r.category.isEmpty() ? defaultCategory() : r.category, r.comment);
        // r refers to the front record, so the record may be removed only after the row is
        // written.
        m_backlog.pop_front();
    }
    connection->Close();
    return true;
}

void TThreadedDBLogWriter::Execute()
{
    QElapsedTimer sinceFailure;
    int pauseMs = 0;
    for (;;) {
        if (!Terminated())
            Sleep(10);
        // Once asked to end, one more turn writes what is queued, then the thread ends.
        const bool last = Terminated();
        // Taken after last was read, so what was queued before the request to end is still picked
        // up in the final turn.
        takeQueued();
        enforceBound();
        if (m_backlog.empty()) {
            if (last)
                return;
            continue;
        }
        settingAccessMutex.BeginRead();
        const bool nowhere = connectionString.trimmed().isEmpty();
        settingAccessMutex.EndRead();
        if (nowhere) {
            // No database to write to: nothing is written, nothing reported.
            if (last) {
                m_droppedTotal += qint64(m_backlog.size());
                m_backlog.clear();
                return;
            }
            continue;
        }
        // Records are still taken and trimmed during the pause; the last turn ignores it and tries
        // once more.
        if (!last && pauseMs > 0 && sinceFailure.elapsed() < pauseMs)
            continue;
        if (writeBacklog()) {
            pauseMs = 0;
        } else {
            // Gives 100, 200, 400, 800, 1600 and 3200 ms, then 5000, because 6400 is cut to the
            // limit.
            pauseMs = pauseMs == 0 ? kFirstRetryMs : qMin(pauseMs * 2, kLastRetryMs);
            sinceFailure.start();
        }
        if (last)
            break;
    }
    if (m_backlog.empty())
        return;
    const TLogBacklogCount count = CountLogBacklog(m_backlog);
    const qint64 lost = count.lost;
    m_droppedTotal += count.records;
    m_backlog.clear();
    settingAccessMutex.BeginRead();
    const QString database = databaseName();
    settingAccessMutex.EndRead();
    report(Format(QStringLiteral("Do databáze \"%s\" se nepodařilo zapsat %d záznamů logu, byly zahozeny."),
                  {database, lost}));
}
