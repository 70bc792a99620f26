/*
 * Writes data changes as rows of the SYS_DB_LOG table. The data set writers describe the current
 * record, the SQL writers take the table and the kind of command from the statement, and both end
 * in WriteDBLogRecord. That function holds one mutex over the counter, clock, reporter and insert,
 * so rows go out one at a time. A failed row is reported and dropped, unless the engine has ended
 * the transaction.
 */
#include "database/DBLog.h"

#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"

#include <cstdio>
#include <mutex>

namespace {

// Serialises every row write of the process; the counter is stepped inside it.
std::mutex g_dbLogMutex;
// Runs on from row to row and is not reset when the time stamp changes, so rows of one stamp get
// different values.
int g_dbLogCounter = 0;

// Guarded by g_dbLogMutex.
TDBLogFailureReporter g_reporter;
// Set by the first lost row and cleared when a reporter is installed.
bool g_failureReported = false;
std::function<double()> g_clock;

// A row that meets another process's row of the same second and counter gets
// the next counter value; beyond these the row is given up.
constexpr int kCollisionRetries = 10;

void stepCounter()
{
    // The value 10000 still steps to 10001, and 10001 goes back to 0. The first row of a process
    // carries 1.
    g_dbLogCounter = g_dbLogCounter > 10000 ? 0 : g_dbLogCounter + 1;
}

void defaultReport(const QString& text)
{
    if (TAbstractThreadedLogWriter* writer = GetLogWriter()) {
        writer->addLogRecord(text, QStringLiteral("Systém"), QString());
        return;
    }
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

// Runs with g_dbLogMutex held by WriteDBLogRecord, so a reporter must not write log rows or call
// the setters here: the mutex is not recursive.
void reportLostRow(const QString& applicationID, const QString& user, const QString& table, const QString& eventType,
    const QString& why)
{
    if (g_failureReported)
        return;
    // Set before the reporter is called, so a reporter that throws still uses up the one report.
    g_failureReported = true;
    const QString text
        = Format(QStringLiteral("Záznam do DB LOG tabulky se nepodařilo uložit: aplikace \"%s\", uživatel \"%s\", "
                                "tabulka \"%s\", událost \"%s\".\rPříčina: %s"),
            { applicationID, user, table, eventType, why });
    // An exception from the reporter stops here, or it would reach the code whose change is being
    // logged.
    try {
        if (g_reporter)
            g_reporter(text);
        else
            defaultReport(text);
    } catch (...) {
    }
}

QVariant nullWhenEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// An Exception hands over its message as a QString; the text of other exceptions is decoded from
// the local 8-bit encoding.
QString errorText(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

QString recordDescription(const TCustomADODataSet& dataSet, bool withOldValues, bool onlyDataFields)
{
    QString text;
    GetRecordDescription(dataSet, 0, withOldValues, onlyDataFields, QString(), text);
    return text;
}

void writeDataSetRow(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription, const QString& eventType, bool withOldValues)
{
    QString table, comment;
    // The description is best effort. If reading the table name throws, both texts stay empty; if
    // only the description throws, the table name is kept. The row is written either way.
    try {
        table = GetDataSetTableName(dataSet);
        comment = recordDescription(dataSet, withOldValues, false);
    } catch (...) {
    }
    WriteDBLogRecord(connection, applicationID, userName, table, eventType, srcDescription, comment);
}

} // namespace

void SetDBLogFailureReporter(TDBLogFailureReporter reporter)
{
    std::lock_guard<std::mutex> lock(g_dbLogMutex);
    g_reporter = std::move(reporter);
    g_failureReported = false;
}

void SetDBLogClock(std::function<double()> clock)
{
    std::lock_guard<std::mutex> lock(g_dbLogMutex);
    g_clock = std::move(clock);
}

void WriteDBLogRecord(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& tableName, const QString& eventType, const QString& srcDescription, const QString& comment)
{
    std::lock_guard<std::mutex> lock(g_dbLogMutex);
    // An empty user is stored as a sign of its own, not as null like an empty table name. Names
    // are cut to 25 characters and the source description to 120, while the comment goes in whole.
    const QString user = userName.isEmpty() ? QStringLiteral("¤") : userName.left(25);
    const QString table = tableName.left(25);
    try {
        const QString computer = GetLocalComputerName().left(25);
        const QString netUser = GetCurrentUserName().left(25);
        const QString sql = QStringLiteral("insert into ") + SYS_DB_LOG
            + QStringLiteral(" (applicationID,GTimeStamp,GTimeStampAddValue,UserName,GComputerName,"
                             "GNetUser,GTableName,GEventType,GSrcDescription,GComment)\n"
                             "values (:applicationID,:GTimeStamp,:GTimeStampAddValue,:UserName,"
                             ":GComputerName,:GNetUser,:GTableName,:GEventType,:GSrcDescription,"
                             ":GComment)");
        // Taken once before the loop, so a retry changes only the counter: after a collision at
        // counter 7 the next try uses the same stamp with 8.
        const TDateTime stamp = g_clock ? g_clock() : Now();
        // Attempts run from 0 to kCollisionRetries, which makes at most 11 inserts.
        for (int attempt = 0;; ++attempt) {
            stepCounter();
            try {
                // The values must stay in the order of the placeholders in the statement above.
                connection.Execute(sql,
                    { applicationID, QDateTimeFromDateTime(stamp), g_dbLogCounter, user, computer, netUser,
                        nullWhenEmpty(table), eventType, nullWhenEmpty(srcDescription.left(120)),
                        nullWhenEmpty(comment) });
                return;
            } catch (const std::exception& e) {
                // Only a primary key collision is worth another counter value. Other errors, and
                // the last collision, go to the outer handler, which decides between reporting and
                // raising.
                if (attempt >= kCollisionRetries || ErrorKindOf(e) != TDBErrorKind::PrimaryKeyViolation)
                    throw;
            }
        }
    } catch (const std::exception& e) {
        // The caller's whole transaction is gone with the row: the change
        // being logged must not go on as if only the row were lost.
        if (connection.TransactionEndedByEngine())
            throw;
        reportLostRow(applicationID, user, table, eventType, errorText(e));
    } catch (...) {
        reportLostRow(applicationID, user, table, eventType, QString());
    }
}

void WriteDBLogInsert(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    writeDataSetRow(connection, applicationID, userName, dataSet, srcDescription, QStringLiteral("INSERT"), false);
}

void WriteDBLogUpdate(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    // Only the update asks for old values, since it alone has a state before and after to compare.
    writeDataSetRow(connection, applicationID, userName, dataSet, srcDescription, QStringLiteral("UPDATE"), true);
}

void WriteDBLogDelete(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    writeDataSetRow(connection, applicationID, userName, dataSet, srcDescription, QStringLiteral("DELETE"), false);
}

void WriteDBLogBeforePost(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const TCustomADODataSet& dataSet, const QString& srcDescription)
{
    // Call this before the post, while the data set's state still tells an insert from an edit.
    if (dataSet.State() == dsInsert)
        WriteDBLogInsert(connection, applicationID, userName, dataSet, srcDescription);
    else if (dataSet.State() == dsEdit)
        WriteDBLogUpdate(connection, applicationID, userName, dataSet, srcDescription);
}

void WriteDBLogExecute(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& SQLText, const QString& srcDescription)
{
    QString table;
    // A statement whose table cannot be read is still logged, with a null table name.
    try {
        table = GetTableNameFromSQL(SQLText);
    } catch (...) {
    }
    WriteDBLogRecord(connection, applicationID, userName, table, GetSQLCommandKind(SQLText), srcDescription, SQLText);
}

void WriteDBLogExecuteError(TADOConnection& connection, const QString& applicationID, const QString& userName,
    const QString& SQLText, const QString& ErrMsg, const QString& srcDescription)
{
    QString table;
    try {
        table = GetTableNameFromSQL(SQLText);
    } catch (...) {
    }
    // The event type ERROR takes the place of the command kind. The comment holds the error
    // message, a blank line and then the statement.
    WriteDBLogRecord(connection, applicationID, userName, table, QStringLiteral("ERROR"), srcDescription,
        ErrMsg + QStringLiteral("\r\n\r\n") + SQLText);
}

// Skips leading blanks and line breaks, then compares the first word regardless of case: "\r\n
// update T" gives UPDATE, while "exec P" and an empty text give EXECUTE.
QString GetSQLCommandKind(const QString& SQLText)
{
    auto separator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    qsizetype b = 0;
    while (b < SQLText.size() && separator(SQLText.at(b)))
        ++b;
    qsizetype e = b;
    while (e < SQLText.size() && !separator(SQLText.at(e)))
        ++e;
    const QString word = SQLText.mid(b, e - b).toUpper();
    for (const char* kind : { "INSERT", "UPDATE", "DELETE", "SELECT" })
        if (word == QLatin1String(kind))
            return word;
    return QStringLiteral("EXECUTE");
}

void PurgeDBLog(TADOConnection& connection, const QString& applicationID, const QString& userName)
{
    PurgeLogTable(connection, SYS_DB_LOG, 6, applicationID, userName,
        QStringLiteral("Proběhlo čištění db log tabulky. Byly vymazány záznamy s datem starším než: %s"));
}
