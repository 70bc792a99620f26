/*
 * Brings the records left in spool files into the database, and lets a replay that broke off go on
 * where it stopped. For each spool it reads the stored position, skips the records up to that
 * number and writes the others one by one. A record's rows and its number share a transaction, so
 * neither can be committed without the other. After the last record the position is deleted, and
 * the callback's result tells the spool code whether the file is done with.
 */
#include "terminal-agents/offline/OffLineSpool.h"

#include "agents/framework/AgentSpool.h"
#include "database/DBPublicVariables.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "terminals/HistoryPendingRecord.h"
#include "terminals/ThreadedHistoryWriter.h"

#include <QCryptographicHash>

namespace {

// One hook for the whole process, created at first use. It starts out empty, so a caller has to
// test it before calling it.
TSpoolAppendSeam& seam()
{
    static TSpoolAppendSeam s;
    return s;
}

// What SYS_VAR_CONTEXT.Val holds.
constexpr int kValueLength = 100;

} // namespace

void SetSpoolAppendSeam(TSpoolAppendSeam s)
{
    seam() = std::move(s);
}

const TSpoolAppendSeam& SpoolAppendSeam()
{
    return seam();
}

// A line of 100 characters is kept as it is; one of 101 becomes a hash of 64 hex digits, which
// fits the column. Both sides of a comparison must use this function.
QString SpoolLineKey(const QString& line)
{
    if (line.size() <= kValueLength)
        return line;
    return QString::fromLatin1(QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void StoreSpoolPosition(TADOConnection* connection, const QString& applicationID, const QString& spoolName, qint64 number)
{
    TDBPublicContextVariables::DBSetValue(
        connection, applicationID, kTerminalSpoolContext, spoolName, QString::number(number), QString());
}

bool ReplayTerminalSpools(TADOConnection* connection, const QString& applicationID, const QString& connectionString,
    TMenuItemMappingList* menuItemMappingList, TTerminalPropertiesInfoList* termPropInfoList, QStringList& log,
    int& written)
{
    bool ok = true;
    written = 0;
    TAgentSpool::replayFiles(kTerminalSpoolFolder, [&](const TAgentSpool::TContents& spool) {
        try {
            // Only the torn end is logged and left out; the complete records before it are still
            // written.
            if (!spool.torn.isEmpty())
                log << Format(_(QStringLiteral("Soubor \"%s\": neúplný poslední záznam nebyl zapsán: %s")),
                    { spool.fileName, spool.torn });
            // A spool with no stored position reads as 0. With position 5 and records 4 to 7, only
            // 6 and 7 are written.
            bool positionOk = false;
            const qint64 position
                = TDBPublicContextVariables::DBGetValueDefault(
                    connection, applicationID, kTerminalSpoolContext, spool.fileName, QStringLiteral("0"))
                      .toLongLong(&positionOk);
            TThreadedHistoryWriter writer(true, connectionString, menuItemMappingList, termPropInfoList);
            for (const auto& [number, text] : spool.records) {
                if (positionOk && number <= position)
                    continue;
                // Parsed before the transaction begins, so an error in the text leaves nothing to
                // roll back.
                const TPendingRecord record(text);
                connection->BeginTrans();
                try {
                    writer.writeHistoryRecord(connection, record);
                    StoreSpoolPosition(connection, applicationID, spool.fileName, number);
                } catch (...) {
                    // Undoes the rows and the position together, then passes the error to the
                    // outer handler, which ends this spool.
                    connection->RollbackTrans();
                    throw;
                }
                connection->CommitTrans();
                // Counted after the commit, so a record rolled back is not included.
                ++written;
            }
            // These errors were gathered by the writer without being raised, so they have to be
            // fetched here to reach the log and the result.
            if (!writer.errorList.isEmpty()) {
                ok = false;
                log << _(QStringLiteral("Chyby při vkládání záznamů z nedokončeného načítání do databáze:"))
                    << QString(81, QLatin1Char('-'));
                log << writer.errorList;
            }
            // The terminal may still hold the last record when it never heard
            // that it may drop it.
            if (!spool.ended && !spool.records.isEmpty()) {
                // Parsed again just for the terminal's ID, under which the key of the line is
                // stored.
                const TPendingRecord last(spool.records.last().second);
                TDBPublicContextVariables::DBSetValue(connection, applicationID, kTerminalSpoolLastContext,
                    last.inTerminalID, SpoolLineKey(spool.records.last().second), QString());
            }
            // Comes after all the records: an error before this point leaves the position in
            // place, and the next run continues behind the last committed record.
            TDBPublicContextVariables::DBDeleteVariable(connection, applicationID, kTerminalSpoolContext, spool.fileName);
            return true;
        } catch (const std::exception& e) {
            // Records committed before the error stay written, and their position keeps them from
            // being written again.
            ok = false;
            log << Format(_(QStringLiteral("Chyba při zápisu záznamů ze souboru \"%s\" do databáze:")), { spool.fileName })
                << ExceptionMessage(e);
            return false;
        }
    });
    return ok;
}
