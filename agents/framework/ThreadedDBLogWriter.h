#pragma once

#include "foundation/MultiReadSingleWriteLock.h"
#include "foundation/ThreadedLogWriter.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class TADOConnection;

// Writes the queued records as rows of the application log, over a
// connection of its own that is open only while records wait; each turn
// writes everything queued. A connection that cannot be opened keeps the
// records and is tried again after a pause that grows up to a few seconds;
// the failure is reported once (syslog). While it fails the queue keeps at
// most maxQueuedRecords records, dropping the oldest and queueing one warning
// record with their count. On destruction every queued record is written,
// the connection being tried once more when it failed; what still cannot be
// written is dropped and counted in a report. An empty connection string
// writes nothing and reports nothing.
class TThreadedDBLogWriter : public TAbstractThreadedLogWriter {
    Q_OBJECT
public:
    TThreadedDBLogWriter(bool CreateSuspended, const QString& _connectionString, const QString& _applicationID,
                         const QString& _userName);
    TThreadedDBLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                         const QString& _connectionString, const QString& _applicationID, const QString& _userName);
    ~TThreadedDBLogWriter() override;

    void setConnectionString(const QString& _connectionString);
    void setApplicationID(const QString& _applicationID);
    void setUserName(const QString& _userName);

    // Set before the thread starts.
    void setMaxQueuedRecords(int count) { m_maxQueued = count > 1 ? count : 1; }
    int maxQueuedRecords() const { return m_maxQueued; }
    // Records dropped unwritten so far (queue bound and destruction).
    qint64 droppedRecords() const { return m_droppedTotal.load(); }

    // Where the failures go: syslog, or a test's own receiver (null restores syslog).
    using TFailureReport = std::function<void(const QString& text)>;
    static void setFailureReport(TFailureReport report);

protected:
    void Execute() override;

private:
    struct Pending {
        std::unique_ptr<TPendingLOGRecord> record;
        qint64 droppedCount = 0; // a warning record standing for this many dropped ones
    };

    void takeQueued();
    void enforceBound();
    // Opens the connection, writes the backlog and closes; false when the
    // connection could not be opened.
    bool writeBacklog();
    std::unique_ptr<TADOConnection> openConnection(const QString& connectionString, QString& why) const;
    QString databaseName() const;

    TMultiReadSingleWriteLock settingAccessMutex;
    QString connectionString;
    QString applicationID;
    QString userName;

    int m_maxQueued = 100000;
    std::deque<Pending> m_backlog; // only the writer's thread touches it
    bool m_failing = false;
    std::atomic<qint64> m_droppedTotal{0};
};
