#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/ThreadObjectList.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

// One queued log record, stamped with the local time at its creation.
class TPendingLOGRecord : public TObject {
public:
    TDateTime timeStamp = 0;
    QString description;
    QString category;
    QString comment;
};

// Writers that other threads hand records to; the queue is the list, which
// owns its records. The log level is kept for the callers: the writer writes
// every record it is given.
class TAbstractThreadedLogWriter : public TThreadObjectList {
    Q_OBJECT
public:
    TAbstractThreadedLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel);
    ~TAbstractThreadedLogWriter() override;

    QString defaultCategory() const;
    void setDefaultCategory(const QString& category);
    int logLevel() const;
    void setLogLevel(int level);

    // An empty category is replaced by the default category.
    virtual void addLogRecord(const QString& description, const QString& category, const QString& comment);
    virtual void addLogRecord(const QString& description, const QString& comment);

protected:
    QString FDefaultCategory;
    int FLogLevel;

private:
    mutable std::mutex m_settingsMutex;
};

// Where the file writer's bytes go. The default is the log file itself;
// another output stands in where a test needs writes that fail.
class TLogFileOutput {
public:
    virtual ~TLogFileOutput();
    // Opens for appending, creating the file when it is missing.
    virtual bool open(QString* error) = 0;
    // Bytes written, -1 on failure (errorString tells why).
    virtual qint64 write(const char* data, qint64 size) = 0;
    virtual bool flush() = 0;
    virtual void close() = 0;
    virtual QString errorString() const = 0;
};

std::unique_ptr<TLogFileOutput> CreateLogFileOutput(const QString& fileName);

// Writes the records to a text file in code page 1250, one record being
// "<time stamp>: <<category>>\r<description>\r<comment>\r\r\n".
// Each turn writes everything queued. A write that fails keeps the records for
// the next turn and is reported once on standard error; while the file stays
// unwritable the queue keeps at most maxQueuedRecords records, dropping the
// oldest and putting a warning record with their count in their place. On
// destruction the writer tries once more, then drops what is left, counting it
// on standard error, so that a file that never becomes writable cannot hang
// the program.
class TThreadedFileLogWriter : public TAbstractThreadedLogWriter {
    Q_OBJECT
public:
    TThreadedFileLogWriter(bool CreateSuspended, const QString& _logFileName);
    TThreadedFileLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                           const QString& _logFileName);
    TThreadedFileLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                           const QString& _logFileName, std::unique_ptr<TLogFileOutput> output);
    ~TThreadedFileLogWriter() override;

    const QString& logFileName() const { return m_logFileName; }

    // Set before the thread starts.
    void setMaxQueuedRecords(int count) { m_maxQueued = count > 1 ? count : 1; }
    int maxQueuedRecords() const { return m_maxQueued; }
    // Records dropped unwritten so far (queue bound and destruction).
    qint64 droppedRecords() const { return m_droppedTotal.load(); }

    // The bytes of one record in the file.
    static QByteArray formatRecord(const TPendingLOGRecord& record);

protected:
    void Execute() override;

private:
    struct Pending {
        QByteArray bytes;
        qint64 droppedCount = 0; // a warning record standing for this many dropped ones
    };

    void takeQueued();
    void enforceBound();
    bool writeBacklog();
    void reportFailure(const QString& why);

    QString m_logFileName;
    std::unique_ptr<TLogFileOutput> m_output;
    int m_maxQueued = 100000;
    std::deque<Pending> m_backlog; // only the writer's thread touches it
    qint64 m_frontWritten = 0;     // bytes of the first backlog entry already in the file
    bool m_failing = false;
    std::atomic<qint64> m_droppedTotal{0};
};

// The program's common log writer: registering a second one while one is
// registered raises; registering none clears the registration.
void SetLogWriter(TAbstractThreadedLogWriter* writer);
TAbstractThreadedLogWriter* GetLogWriter();
// The file a program's common writer uses: the executable's name with ".LOG".
QString DefaultLogFileName();
