#pragma once

#include <QString>

#include <functional>

class TADOConnection;
class TCustomADODataSet;

// Writers of the data-change log (SYS_DB_LOG). They take the connection, the
// application and the user explicitly and do not raise: a failing log write
// must not disturb the change being logged. The one exception is a failure
// that SQLite answered by ending the caller's transaction: its error passes
// on, since the change being logged is gone with it.

// Row keys are the time stamp and a per-process event counter; a row that
// meets another process's row of the same key is retried with the next
// counter value.
void WriteDBLogRecord(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& tableName, const QString& eventType, const QString& srcDescription, const QString& comment);
void WriteDBLogInsert(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription);
void WriteDBLogUpdate(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription);
void WriteDBLogDelete(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription);
// The insert row in insert state, the update row in edit state, nothing otherwise.
void WriteDBLogBeforePost(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription);
void WriteDBLogExecute(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& SQLText, const QString& srcDescription);
void WriteDBLogExecuteError(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& SQLText, const QString& ErrMsg, const QString& srcDescription);

// "INSERT", "UPDATE", "DELETE" or "SELECT" after the first word, anything
// else "EXECUTE".
QString GetSQLCommandKind(const QString& SQLText);

// Deletes the rows older than six months (of all applications) once the log
// has grown above the engine's bound, and notes it in the application log.
// Never raises.
void PurgeDBLog(TADOConnection& connection, const QString& applicationID, const QString& userName);

// Where a log row that could not be stored is reported, once per process (the
// first failure only). By default it goes to the program's text log when it
// has one (services and agents), else to standard error (the client).
// Installing a reporter arms the report again; an empty one restores the default.
// The clock that stamps the rows (the local time by default); tests set one
// to make two writers meet on one time stamp. An empty one restores the default.
void SetDBLogClock(std::function<double()> clock);

using TDBLogFailureReporter = std::function<void(const QString& text)>;
void SetDBLogFailureReporter(TDBLogFailureReporter reporter);
