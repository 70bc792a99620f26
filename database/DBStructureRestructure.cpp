/*
 * Brings a database to the structure in the shipped file, and restores shipped reports and
 * scripts. restructureDatabase merges the old and new descriptions with those of other
 * applications, sets a flag in the database, drops objects and foreign keys, rebuilds tables,
 * recreates what it dropped and deletes the flag. The restructure_ hooks run at fixed points of
 * that path and choose their upgrades by the old stamp. A flag left by a failed run is what
 * GetrestructuringUncompleted later finds. Restructuring and restoring each gather a log that goes
 * to the database after success and after failure.
 */
#include "database/DBStructure.h"

#include "database/DBInteraction.h"
#include "database/DBPlatform.h"
#include "database/DBPublicVariables.h"
#include "database/DBStructureFile.h"
#include "database/DBStructureKeys.h"
#include "database/DBStructureSupport.h"
#include "database/DBUtils.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <optional>

namespace K = DBStructureKeys;

namespace {

// Name of the variable that marks a started run. writeFlag, the query in
// GetrestructuringUncompleted and the delete at the end of restructureDatabase must agree on it,
// or an interrupted run goes unnoticed.
const QString kFlagName = QStringLiteral("UncompleteRestruct");
const QString kFlagComment = QStringLiteral("Uncomplete restructuring flag");
const QString kSysTablesStructure = QStringLiteral("DBSysTablesStructure");
const QString kDescriptions = QStringLiteral("DBObjectsDescriptions");
const QString kBreak = QStringLiteral("\r\n");
const QString kBuiltInUser = QStringLiteral("¤");

QString rule()
{
    return QString(80, QLatin1Char('-'));
}

using DBStructureSupport::messageOf;

// The connection text for the log: the value of every key whose name holds
// "Password" (any case) becomes asterisks, a quoted value whole.
QString maskedConnectionString(const QString& text)
{
    QString out;
    // Position up to which the source text has been passed on. Each masked item first appends the
    // untouched text before its value, then moves this past the value, so order and spacing
    // survive: "User=a;Password=xy;DB=b" becomes "User=a;Password=*****;DB=b". The number of
    // asterisks is fixed and does not tell the length of the value. The items must come in the
    // order of the text.
    qsizetype copied = 0;
    for (const TConnectionStringItem& item : ParseConnectionString(text)) {
        if (!item.hasValue || !item.key.contains(QLatin1String("password"), Qt::CaseInsensitive))
            continue;
        out += QStringView(text).mid(copied, item.valueStart - copied);
        out += QStringLiteral("*****");
        copied = item.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

void logConnectionHeader(QStringList& log, const TADOConnection* connection)
{
    log << QStringLiteral("Parametry databáze") + QStringLiteral(":");
    log << maskedConnectionString(connection->ConnectionString());
    log << QStringLiteral("Verze aplikace") + QStringLiteral(": ") + GetOwnFileVersion();
}

void logTimes(QStringList& log, TDateTime start, TDateTime end)
{
    log << kBreak + QStringLiteral("Čas počátku") + QStringLiteral(": ") + DateTimeToStr(start);
    log << QStringLiteral("Čas ukončení") + QStringLiteral(": ") + DateTimeToStr(end);
    log << QStringLiteral("Celkový čas") + QStringLiteral(": ") + TimeToStr(end - start);
}

using DBStructureSupport::raiseWithInner;

// A value of the top level of a shipped file; a missing one raises the
// message with the container's own failure inside.
QString requiredString(const TGConfigurationContainer& root, const QString& key, const QString& message)
{
    // raiseWithInner has to throw: control that left the handler would reach the end of the
    // function without a value to return. The same holds for requiredDateTime.
    try {
        return root.currentGetString(key);
    } catch (const Exception& e) {
        raiseWithInner(message, e);
    }
}

TDateTime requiredDateTime(const TGConfigurationContainer& root, const QString& key, const QString& message)
{
    try {
        return root.currentGetDateTime(key);
    } catch (const Exception& e) {
        raiseWithInner(message, e);
    }
}

const TGConfigurationContainer* requiredContainer(
    const TDBStructureFile& file, const QString& key, const QString& message)
{
    // A missing element and one of another type both come back as null, so there is no inner
    // failure to wrap and the message stands alone.
    const TGConfigurationContainer* c = file.topContainer(key);
    if (!c)
        throw Exception(message);
    return c;
}

void checkApplicationID(
    const TDBStructureFile& file, const QString& fileName, const QString& applicationID, const QString& missingMessage)
{
    // The identifier is compared exactly, case included. loadShippedFile makes this check before
    // it reads the stamp, so a file of another application is reported as such and not as one with
    // a bad stamp.
    const QString id = requiredString(file.root(), K::ApplicationID, missingMessage);
    if (id != applicationID)
        throw Exception(Format(QStringLiteral("Identifikátor aplikace v systémovém souboru: \"%s\" neodpovídá "
                                              "aktuální aplikaci.\r\nTento soubor je systémovým souborem aplikace "
                                              "s názvem: \"%s\"."),
            { fileName, file.applicationTitle() }));
}

// Loads a shipped file of this application and answers its stamp.
TDateTime loadShippedFile(TDBStructureFile& file, const QString& fileName, const QString& applicationID,
    const QString& noIDMessage, const QString& noStampMessage)
{
    file.loadFromFile(fileName);
    checkApplicationID(file, fileName, applicationID, noIDMessage);
    return requiredDateTime(file.root(), K::VersionTimeStamp, noStampMessage);
}

// Called before the first change to the structure and again from the error handler of
// restructureDatabase, so the flag is also attempted when a run fails before reaching the first
// call.
void writeFlag(TADOConnection* connection, const QString& applicationID)
{
    try {
        TDBPublicVariables::DBSetValue(connection, applicationID, kFlagName, QStringLiteral("1"), kFlagComment);
    } catch (const std::exception&) {
        // The run goes on; a later failure tries again.
    }
}

void pruneEmptyContainers(TGConfigurationContainer* c)
{
    // Runs from the last item down because a deletion shifts the items behind it. Children are
    // pruned before their count is tested, so emptiness travels upwards: in A holding only an
    // empty B, B goes first and then A. The container passed in by the caller is itself never
    // deleted.
    for (qint32 i = c->currentCount() - 1; i >= 0; --i) {
        TGConfigurationContainer* child = c->currentItems(i);
        if (!child->isContainer())
            continue;
        pruneEmptyContainers(child);
        if (child->currentCount() == 0)
            c->currentDelete(i);
    }
}

const TGConfigurationContainer* fieldsOf(const TGConfigurationContainer* table)
{
    // Accepts a null table and answers null for a missing or wrongly typed Fields, so that the
    // loops over columns need a single test.
    const TGConfigurationContainer* f = table ? table->currentFindElement(K::Fields) : nullptr;
    return f && f->isContainer() ? f : nullptr;
}

// Grants on the tables and columns that the new merged structure adds to
// the previous one; true when the rights changed.
bool grantNewTablesAndColumns(
    TGConfigurationContainer* rights, const TGConfigurationContainer* original, const TGConfigurationContainer* merged)
{
    const QString read = QStringLiteral("__READ__"), edit = QStringLiteral("__EDIT__"),
                  insert = QStringLiteral("__INSERT__"), remove = QStringLiteral("__DELETE__");
    // The loops below may create nodes that end up empty, so a change cannot be noted on the way.
    // The result is compared with this copy after the pruning instead.
    TGContainerPtr before = rights->clone();
    for (qint32 i = 0; i < merged->currentCount(); ++i) {
        const TGConfigurationContainer* table = merged->currentItems(i);
        if (!table->isContainer())
            continue;
        const QString tableName = merged->currentNames(i);
        // The node is created even for a table that gains nothing; pruneEmptyContainers takes such
        // a node out again before the comparison.
        TGConfigurationContainer* node = NeedChildContainer(rights, tableName);
        const TGConfigurationContainer* previous = original ? original->currentFindElement(tableName) : nullptr;
        const TGConfigurationContainer* fields = fieldsOf(table);
        // A table unknown to the previous structure gets all four rights, and each of its columns
        // read and edit. With no previous structure at all, every table counts as new.
        if (!previous || !previous->isContainer()) {
            for (const QString& key : { read, edit, insert, remove })
                node->currentSetBoolean(key, true, true);
            for (qint32 f = 0; fields && f < fields->currentCount(); ++f) {
                if (!fields->currentItems(f)->isContainer())
                    continue;
                TGConfigurationContainer* column = NeedChildContainer(node, fields->currentNames(f));
                column->currentSetBoolean(read, true, true);
                column->currentSetBoolean(edit, true, true);
            }
            continue;
        }
        // A new column of a table that existed before follows the rights on that table. If the
        // table may be read but not edited, the column gets read as true and edit as false.
        const bool canRead = node->currentGetBooleanDefault(read, false);
        const bool canEdit = node->currentGetBooleanDefault(edit, false);
        // A user or group with neither right on the table gains nothing from its new columns, even
        // where insert or delete is granted.
        if (!canRead && !canEdit)
            continue;
        const TGConfigurationContainer* previousFields = fieldsOf(previous);
        for (qint32 f = 0; fields && f < fields->currentCount(); ++f) {
            if (!fields->currentItems(f)->isContainer())
                continue;
            const QString columnName = fields->currentNames(f);
            // Columns that were there before are left alone, so a right someone has taken away is
            // not handed back by a restructuring.
            if (previousFields && previousFields->currentFindElement(columnName))
                continue;
            TGConfigurationContainer* column = NeedChildContainer(node, columnName);
            column->currentSetBooleanDefault(read, canRead, false);
            column->currentSetBooleanDefault(edit, canEdit, false);
        }
    }
    pruneEmptyContainers(rights);
    return !rights->isEqual(before.get());
}

void grantRightsInTable(TADOConnection* connection, const QString& sql, const TGConfigurationContainer* original,
    const TGConfigurationContainer* merged)
{
    TADOQuery q;
    q.setConnection(connection);
    // The rows are held on the client while the loop edits and posts them one at a time.
    q.CursorLocation = clUseClient;
    q.SQL().setText(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TField& field = q.FieldByName(QStringLiteral("DBRightsCCF"));
        TGContainerPtr rights = TGConfigurationContainer::Create();
        // A null blob leaves the container empty. Such a row gains rights on new tables only,
        // because the old ones read as neither readable nor editable.
        if (!field.IsNull())
            rights->loadFromBlobField(&field);
        // Rows whose rights did not change are not written.
        if (!grantNewTablesAndColumns(rights.get(), original, merged))
            continue;
        q.Edit();
        try {
            rights->storeToBlobField(&field);
            q.Post();
        } catch (...) {
            // Takes the data set out of its edit state before the failure leaves the function.
            q.Cancel();
            throw;
        }
    }
}

} // namespace

bool TDBStructure::commandLineSwitch(const QString& name) const
{
    // The rest after the first character must equal the name as a whole. For "NCUR" both "/ncur"
    // and "-NCUR" match, while "NCUR", "--NCUR" and "/NCUR=1" do not. A lone "/" is too short to
    // be looked at.
    for (const QString& argument : FCommandLine) {
        if (argument.size() < 2 || (argument[0] != QLatin1Char('/') && argument[0] != QLatin1Char('-')))
            continue;
        if (argument.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the flag

int TDBStructure::GetrestructuringUncompleted()
{
    // The answer is cached: -1 is not asked yet, 0 no unfinished run, 1 one of this application, 2
    // one of other applications only. Without an open connection -1 is returned and nothing is
    // cached, so a later call still asks.
    if (FRestructuringUncompleted != -1 || !connection || !connection->Connected())
        return FRestructuringUncompleted;
    // Set before the switch is tested, so that NCUR makes 0 the cached answer and the database is
    // not queried.
    FRestructuringUncompleted = 0;
    FUncompleteRestructuringApplicationCode.clear();
    if (commandLineSwitch(QStringLiteral("NCUR")))
        return FRestructuringUncompleted;
    try {
        TADOQuery q;
        q.setConnection(connection);
        q.SQL().setText(QStringLiteral("select applicationID from SYS_VAR where (Name = :name) and (Val = '1') "
                                       "order by applicationID"));
        q.Parameters().ParamByName(QStringLiteral("name")).Value = kFlagName;
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString id = q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed();
            // This application's own row outranks the others whatever the order. With rows "A" and
            // "B" in application "B", the first sets 2, the second raises it to 1, and the list of
            // codes reads "A, B". Once 1, the value does not fall back to 2.
            if (id.compare(FApplicationID, Qt::CaseInsensitive) == 0)
                FRestructuringUncompleted = 1;
            else if (FRestructuringUncompleted == 0)
                FRestructuringUncompleted = 2;
            if (!FUncompleteRestructuringApplicationCode.isEmpty())
                FUncompleteRestructuringApplicationCode += QStringLiteral(", ");
            FUncompleteRestructuringApplicationCode += id;
        }
    } catch (const std::exception&) {
        // A query that fails counts as an unfinished run of this application, not as none.
        FRestructuringUncompleted = 1;
    }
    return FRestructuringUncompleted;
}

void TDBStructure::reset_restructuringUncompleted()
{
    // restructureDatabase writes and deletes the flag row without touching the cached answer.
    // Resetting to -1 makes the getter ask the database again.
    FRestructuringUncompleted = -1;
    FUncompleteRestructuringApplicationCode.clear();
}

// ---------------------------------------------------------------- other sessions

TDBStructure::TOtherSessions TDBStructure::otherSessions(TADOConnection* _restructureConnection) const
{
    TWaitCursor wait;
    QStringList found;
    const QString computer = GetLocalComputerName();
    // On SQLite and Firebird a failed query becomes osUnknown, on which restructureDatabase asks
    // the user. On SQL Server a failure passes on to the caller. Database types without a branch
    // of their own, Access among them, answer osNone.
    switch (GetConnectedDatabaseType(*_restructureConnection)) {
    case cdtSQLite:
        try {
            return _restructureConnection->OtherSQLiteProcessConnected() ? osPresent : osNone;
        } catch (const std::exception&) {
            return osUnknown;
        }
    case cdtFirebird: {
        // Firebird shows a user who is neither SYSDBA, the database's owner
        // nor in the role RDB$ADMIN only his own attachments; an empty list
        // then says nothing about the others.
        try {
            TADOQuery who;
            who.setConnection(_restructureConnection);
            who.SQL().setText(QStringLiteral("select CURRENT_USER as U, CURRENT_ROLE as R, "
                                             "(select MON$OWNER from MON$DATABASE) as O from RDB$DATABASE"));
            who.Open();
            // The three names are trimmed and put in upper case, so that padding or case cannot
            // make the owner look like an ordinary user.
            const QString user = who.FieldByName(QStringLiteral("U")).AsString().trimmed().toUpper();
            const QString role = who.FieldByName(QStringLiteral("R")).AsString().trimmed().toUpper();
            const QString owner = who.FieldByName(QStringLiteral("O")).AsString().trimmed().toUpper();
            if (user != QLatin1String("SYSDBA") && user != owner && role != QLatin1String("RDB$ADMIN"))
                return osUnknown;
            TADOQuery q;
            q.setConnection(_restructureConnection);
            // The server's own attachments (garbage collector, cache writer)
            // are no sessions of users.
            q.SQL().setText(QStringLiteral("SELECT * FROM MON$ATTACHMENTS WHERE (MON$ATTACHMENT_ID <> "
                                           "CURRENT_CONNECTION) AND (MON$SYSTEM_FLAG = 0)"));
            q.Open();
            // Each attachment adds an entry, even one whose address is empty, so the test below
            // counts sessions and not addresses.
            for (q.First(); !q.Eof(); q.Next())
                found << q.FieldByName(QStringLiteral("MON$REMOTE_ADDRESS")).AsString().trimmed();
        } catch (const std::exception&) {
            return osUnknown;
        }
        return found.isEmpty() ? osNone : osPresent;
    }
    case cdtMSSQL: {
        TADOQuery q;
        q.setConnection(_restructureConnection);
        q.CursorLocation = clUseClient;
        q.LockType = ltReadOnly;
        q.SQL().setText(QStringLiteral("EXEC sp_who"));
        q.Open();
        const QString catalog
            = ConnectionStringValue(_restructureConnection->ConnectionString(), QStringLiteral("Initial Catalog"))
                  .trimmed();
        // sp_who lists the sessions of the whole server. Only those in the catalog of this
        // connection matter, and rows without a host name are passed over.
        for (q.First(); !q.Eof(); q.Next()) {
            if (q.FieldByName(QStringLiteral("dbname")).AsString().trimmed().compare(catalog, Qt::CaseInsensitive) != 0)
                continue;
            const QString host = q.FieldByName(QStringLiteral("hostname")).AsString().trimmed();
            if (host.isEmpty())
                continue;
            found << host;
            // A session from another computer settles the answer at once; the remaining rows need
            // not be read.
            if (host.compare(computer, Qt::CaseInsensitive) != 0)
                return osPresent;
        }
        // Only rows of this computer are left here, and the connection being used is one of them.
        // One row is therefore this connection alone, while two mean a further session on the same
        // machine.
        return found.size() > 1 ? osPresent : osNone;
    }
    default:
        return osNone;
    }
}

bool TDBStructure::isOtherUserConnected(TADOConnection* _restructureConnection) const
{
    // osUnknown gives false here just as osNone does. A caller that must tell them apart has to
    // use otherSessions, as restructureDatabase does.
    return otherSessions(_restructureConnection) == osPresent;
}

bool TDBStructure::isOnlyApplication() const
{
    TWaitCursor wait;
    try {
        TADOQuery q;
        q.setConnection(connection);
        q.CursorLocation = clUseClient;
        q.SQL().setText(QStringLiteral("select applicationID from SYS_DDEF where (applicationID <> :applicationID)"));
        q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = FApplicationID;
        q.Open();
        // True when SYS_DDEF holds no row of a different application; this application's own row
        // does not matter.
        return q.IsEmpty();
    } catch (const std::exception&) {
        // A SYS_DDEF that cannot be read is taken to hold no other application.
        return true;
    }
}

// ---------------------------------------------------------------- Firebird external functions

void TDBStructure::generateFirebirdUDFs(TADOConnection* _restructureConnection, const QString& _UDF_DefinitionFileName)
{
    QFile file(_UDF_DefinitionFileName);
    // A missing or unreadable definition file is no error; the declarations are then skipped.
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList kept;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a line that begins with two hyphens is dropped. A comment of that kind placed
        // behind a statement stays in the text and is sent along.
        if (!line.startsWith(QLatin1String("--")))
            kept << line;
    }
    const QString text = kept.join(kBreak);
    QString script;
    bool inComment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!inComment && text[i] == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
            inComment = true;
            ++i;
        } else if (inComment && text[i] == QLatin1Char('*') && i + 1 < text.size() && text[i + 1] == QLatin1Char('/')) {
            inComment = false;
            ++i;
        } else if (!inComment) {
            script += text[i];
        }
    }
    // Every remaining semicolon ends a statement, also one inside a quoted text or a trailing
    // hyphen comment, so the definition files must not have one there. Each piece is executed by
    // itself, and a refused one does not stop those after it.
    for (const QString& piece : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (piece.trimmed().isEmpty())
            continue;
        try {
            _restructureConnection->Execute(piece);
        } catch (const std::exception&) {
            // A declaration that is there already, or that this server refuses.
        }
    }
}

// ---------------------------------------------------------------- hooks

void TDBStructure::restructure_before(TADOConnection* _restructureConnection, TDatabaseCreator*, TDateTime, TDateTime,
    const TGConfigurationContainer*, const TGConfigurationContainer*)
{
    // Only Firebird has external functions to declare. The hook runs before the old objects are
    // dropped, and either script may be absent, since generateFirebirdUDFs then simply returns.
    if (GetConnectedDatabaseType(*_restructureConnection) != cdtFirebird)
        return;
    const QString folder = OsShippedFilesFolder() + QLatin1Char('/');
    generateFirebirdUDFs(_restructureConnection, folder + QStringLiteral("udf/fbudf.sql"));
    generateFirebirdUDFs(_restructureConnection, folder + QStringLiteral("udf/ib_udf2.sql"));
}

void TDBStructure::restructure_afterDeleteForeignKeys(TADOConnection* _restructureConnection,
    TDatabaseCreator* _DBCreator, TDateTime _oldVersionTimeStamp, TDateTime,
    const TGConfigurationContainer* _originalMergedDBStructureCCF,
    const TGConfigurationContainer* _newMergedDBStructureCCF)
{
    // An old stamp of 0 means that this application has never restructured the database, so there
    // are no old rows to mark. The upper bound is exclusive.
    if (!(_oldVersionTimeStamp > 0 && _oldVersionTimeStamp < EncodeDate(2007, 1, 23)))
        return;
    const struct {
        const char* table;
        const char* update;
    } steps[] = {
        { "SYS_RPT",
            "UPDATE SYS_RPT SET GSystem = 1 WHERE ((GModified <> 1) OR (GModified IS NULL)) AND "
            "(UserName = '¤')" },
        { "SYS_RMRC", "UPDATE SYS_RMRC SET GSystem = 1 WHERE (GModified <> 1) OR (GModified IS NULL) OR (GFixed = 1)" },
        { "SYS_RMRE", "UPDATE SYS_RMRE SET GSystem = 1 WHERE (GModified <> 1) OR (GModified IS NULL) OR (GFixed = 1)" },
    };
    // Each table is brought to its new definition before the update, because the update writes
    // GSystem, a column an older table may lack. This comes ahead of the general rebuild in
    // createDatabase and relies on the foreign keys being gone already.
    for (const auto& step : steps) {
        try {
            const QString table = QString::fromLatin1(step.table);
            const TGConfigurationContainer* definition = _newMergedDBStructureCCF->currentFindElement(table);
            if (definition && definition->isContainer())
                _DBCreator->SQL_restructureTable(nullptr, table, definition, _originalMergedDBStructureCCF, false);
            // The statement must be read as UTF-8: the user name in the first one is not ASCII and
            // would turn into two characters as Latin-1. The table names are plain ASCII, so
            // Latin-1 does for them.
            _restructureConnection->Execute(QString::fromUtf8(step.update));
        } catch (const std::exception&) {
            // Old databases differ; the next table is tried all the same.
        }
    }
}

void TDBStructure::restructure_beforeCreateForeignKeys(TADOConnection* _restructureConnection, TDatabaseCreator*,
    TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
    const TGConfigurationContainer* _originalMergedDBStructureCCF,
    const TGConfigurationContainer* _newMergedDBStructureCCF)
{
    // With no earlier version there are neither rights to extend nor reports to convert.
    if (!(_oldVersionTimeStamp > 0))
        return;
    // Rights are extended only when the version changes, for users and groups alike. A failure
    // here ends the restructuring, unlike the report conversion below, which is given up quietly.
    if (_oldVersionTimeStamp != _newVersionTimeStamp) {
        try {
            // The rows of every application sharing the database.
            grantRightsInTable(_restructureConnection,
                QStringLiteral("select * from SYS_USR where (UserName <> '") + kBuiltInUser + QStringLiteral("')"),
                _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
            grantRightsInTable(_restructureConnection, QStringLiteral("select * from SYS_GRP"),
                _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
        } catch (const std::exception& e) {
            raiseWithInner(QStringLiteral("Chyba při aktualizaci databázových práv!"), e);
        }
    }
    if (_oldVersionTimeStamp < EncodeDate(2012, 1, 11)) {
        try {
            TADOQuery q;
            q.setConnection(_restructureConnection);
            q.CursorLocation = clUseClient;
            q.SQL().setText(QStringLiteral("select * from SYS_RMRE where (applicationID = :applicationID) "
                                           "order by ManagerNumber, CategoryName, ReportName"));
            q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = FApplicationID;
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                // Each report has its own handler, so one that cannot be read or written is left
                // as it was and the loop goes on to the next.
                try {
                    TGContainerPtr report = TGConfigurationContainer::Create();
                    // Loaded before Edit, so a damaged report fails while the data set is still
                    // only browsing.
                    report->loadFromBlobField(&q.FieldByName(QStringLiteral("ReportCCF")));
                    q.Edit();
                    TDatabaseCreator::SetReportContentsToDataSet(report.get(), q);
                    q.Post();
                } catch (const std::exception&) {
                    // The failure may have come before Edit or after it; there is something to
                    // cancel only in the edit state.
                    if (q.State() == dsEdit)
                        q.Cancel();
                }
            }
        } catch (const std::exception&) {
            // The contents stay as they were.
        }
    }
}

void TDBStructure::restructure_after(TADOConnection* _restructureConnection, TDatabaseCreator*,
    TDateTime _oldVersionTimeStamp, TDateTime, const TGConfigurationContainer*, const TGConfigurationContainer*)
{
    // Applies to databases restructured before, with a stamp below the bound; a stamp of 0 is left
    // out.
    if (!(_oldVersionTimeStamp > 0 && _oldVersionTimeStamp < EncodeDate(2013, 3, 14)))
        return;
    try {
        // Copies the value stored under "SecurityType" to the name "ST" and keeps the old row.
        // When there is no such row, the statement inserts nothing and does not fail.
        _restructureConnection->Execute(QStringLiteral("INSERT INTO SYS_VAR (ApplicationID, Name, Val) SELECT "
                                                       "ApplicationID, 'ST', Val FROM SYS_VAR WHERE "
                                                       "(ApplicationID = ?) AND (Name = 'SecurityType')"),
            { FApplicationID });
    } catch (const std::exception&) {
        // "ST" is there already.
    }
}

// ---------------------------------------------------------------- restructuring

namespace {

void checkForeignKeysSQLite(TADOConnection* connection)
{
    QSqlQuery check(connection->Database());
    if (!check.exec(QStringLiteral("PRAGMA foreign_key_check")))
        throw Exception(QStringLiteral("PRAGMA foreign_key_check"));
    if (check.next())
        throw Exception(
            Format(QStringLiteral("Záznamy tabulky: \"%s\" porušují referenční integritu (tabulka: \"%s\")!"),
                { check.value(0).toString(), check.value(2).toString() }));
}

// The connection is open again afterwards, also when the compaction failed.
void compactAccessFile(TADOConnection* connection, const QString& file, const QString& password)
{
    // Jet compacts a file only while it is not open, so the connection has to be closed around the
    // call.
    connection->Close();
    try {
        CompactJetDatabase(file, password, false, true);
    } catch (...) {
        // Opened again before the failure goes on, because the error handler of
        // restructureDatabase writes its flag and log record through this same connection.
        connection->Open();
        throw;
    }
    connection->Open();
}

void reopen(TADOConnection* connection)
{
    connection->Close();
    connection->Open();
}

} // namespace

// Answers false when the user declines a warning and true after a complete run; failures are
// thrown. addingDefaultRecordsType is 0 for no default records, 1 for all of them and 2 for those
// meant for an upgrade.
bool TDBStructure::restructureDatabase(TADOConnection* restructureConnection, const QString& _userName,
    int addingDefaultRecordsType, bool storeDBStructureCCFToDatabase, bool storeUserDescriptionsCCFToDatabase,
    bool fastRestructuralization)
{
    TADOConnection* rc = restructureConnection;
    QStringList log, changedTables, overwrittenDefaultRecords;

    // Asked ahead of everything else and outside the try block, so a refusal or a declined warning
    // leaves neither a flag nor a log record in the database.
    switch (otherSessions(rc)) {
    case osPresent:
        // Known other sessions stop the run unless the program was started with the maintenance
        // switch, and even then the user has to confirm. In the unknown case below the
        // confirmation alone is enough.
        if (!commandLineSwitch(QStringLiteral("maintenance")))
            throw Exception(
                QStringLiteral("K databázi jsou připojeni jiní uživatelé!\r\nDatabázi nelze restrukturalizovat!"));
        if (!DBWarnQuestion(QStringLiteral("K databázi jsou připojeni jiní uživatelé, restrukturalizace může způsobit "
                                           "nekonzistenci dat v databázi!")
                    + kBreak + QStringLiteral("Přejete si přesto pokračovat v restrukturalizaci?"),
                false))
            return false;
        log << kBreak
                + QStringLiteral("Uživatel byl upozorněn že k databázi jsou připojeni jiní uživatele. Uživatel "
                                 "potvrdil restrukturalizaci!");
        break;
    case osUnknown:
        if (!DBWarnQuestion(QStringLiteral("Nelze zjistit, zda jsou k databázi připojeni jiní uživatelé (přihlášený "
                                           "uživatel nevidí jejich připojení), restrukturalizace může způsobit "
                                           "nekonzistenci dat v databázi!")
                    + kBreak + QStringLiteral("Přejete si přesto pokračovat v restrukturalizaci?"),
                false))
            return false;
        log << kBreak
                + QStringLiteral("Uživatel byl upozorněn že nelze zjistit, zda jsou k databázi připojeni jiní "
                                 "uživatelé. Uživatel potvrdil restrukturalizaci!");
        break;
    case osNone:
        break;
    }

    // Filled only when the checks of the shipped file are over, and emptied before the closing
    // window is shown. A failure in between restores the cursor as the stack unwinds.
    std::optional<TWaitCursor> wait;
    // The object is given a pointer to the local log, which must not outlive this call. The
    // destructor withdraws it on every way out. The log is declared earlier and so still exists
    // when that happens.
    struct LogScope {
        TDBStructure* owner;
        ~LogScope() { owner->setRestructureLog(nullptr, QString()); }
    } logScope { this };
    setRestructureLog(&log, _userName);
    TDateTime start = 0;
    bool logCompleted = false;
    // Appends the summary and the times. It runs after a failure too, so the record of a broken
    // run shows which tables had been changed by then. start must have been set before it is
    // called.
    auto completeLog = [&] {
        if (logCompleted)
            return;
        logCompleted = true;
        // When all default records are generated, the list of changed tables is left out, both
        // here and in the closing window.
        if (addingDefaultRecordsType != 1 && !changedTables.isEmpty())
            log << kBreak + QStringLiteral("Seznam změněných tabulek") + kBreak + rule() + kBreak
                    + changedTables.join(kBreak) + kBreak + rule() + kBreak
                    + QStringLiteral("Celkový počet změněných tabulek") + QStringLiteral(": ")
                    + QString::number(changedTables.size());
        if (!overwrittenDefaultRecords.isEmpty()) {
            // The rule is prepended first and the title second, so the title ends up on top. The
            // closing window shows this same list and gets the heading with it.
            overwrittenDefaultRecords.prepend(rule());
            overwrittenDefaultRecords.prepend(QStringLiteral("Přepsané implicitní záznamy"));
            log << kBreak + overwrittenDefaultRecords.join(kBreak);
        }
        logTimes(log, start, Now());
    };

    try {
        const TConnectedDatabaseType db = GetConnectedDatabaseType(*rc);
        logConnectionHeader(log, rc);
        log << QStringLiteral("Typ restrukturalizace") + QStringLiteral(" : ")
                + (fastRestructuralization ? QStringLiteral("Rychlá") : QStringLiteral("Úplná"));
        switch (addingDefaultRecordsType) {
        case 0:
            log << QStringLiteral("Typ generování implicitních záznamů") + QStringLiteral(" : 0 - ")
                    + QStringLiteral("Negenerovat implicitní záznamy");
            break;
        case 1:
            log << QStringLiteral("Typ generování implicitních záznamů") + QStringLiteral(" : 1 - ")
                    + QStringLiteral("Generovat všechny impicitní záznamy");
            break;
        case 2:
            log << QStringLiteral("Typ generování implicitních záznamů") + QStringLiteral(" : 2 - ")
                    + QStringLiteral("Generovat jen implicitní záznamy určené pro upgrade");
            break;
        default:
            break;
        }

        QString jetFile, jetPassword;
        // As the messages below show, type 1 is the master of a set of replicas and types 2 and 3
        // are replicas; none of them may be restructured. The file and password are noted here for
        // the compactions before and after the work.
        if (db == cdtAccess) {
            const int replica = GetJetReplicaType(*rc);
            if (replica == 2 || replica == 3)
                throw Exception(QStringLiteral("Aktuální databáze je replikou databáze.\r\nRepliku databáze nelze "
                                               "restrukturalizovat!"));
            if (replica == 1)
                throw Exception(QStringLiteral("Aktuální databáze je řídícím vzorem pro repliky.\r\nŘídící vrzor nelze "
                                               "restrukturalizovat!"));
            jetFile = ConnectionStringValue(rc->ConnectionString(), QStringLiteral("Data Source"));
            jetPassword = ConnectionStringValue(rc->ConnectionString(), QStringLiteral("Jet OLEDB:Database Password"));
        }

        const QString sdfName = StructureFileName();
        // The stamp and the required containers are all read before anything in the database is
        // changed, so an incomplete file stops the run early.
        TDBStructureFile file;
        const TDateTime newVersion = loadShippedFile(file, sdfName, FApplicationID,
            QStringLiteral("V systémovém souboru aplikace nenalezen identifikátor aplikace.\r\nDatabázi nelze "
                           "restrukturalizovat!"),
            QStringLiteral("V systémovém souboru aplikace nenalezeno časové razítko verze definice databáze "
                           "aplikace.\r\nDatabázi nelze restrukturalizovat!"));
        TGContainerPtr newStructure = requiredContainer(file, K::DatabaseStructure,
            QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s definicí struktury databáze.\r\n"
                           "Databázi nelze restrukturalizovat!"))
                                          ->clone();
        // Adds to the clone, not to the loaded file. From here on the system tables go through the
        // same merging, building and storing as the application's own.
        TDatabaseCreator::addSystemTablesDefinitions(newStructure.get());
        TGContainerPtr newObjects = requiredContainer(file, K::DBObjectList,
            QStringLiteral("V systémovém souboru aplikace nenalezen kontejner se seznamem objektů databáze.\r\n"
                           "Databázi nelze restrukturalizovat!"))
                                        ->clone();
        TGContainerPtr defaultRecords = TGConfigurationContainer::Create();
        // A file without DefaultRecords is refused only when records are to be generated; with
        // type 0 the container stays empty and is not used.
        if (addingDefaultRecordsType > 0) {
            defaultRecords = requiredContainer(file, K::DefaultRecords,
                QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s definicí implicitních záznamů.\r\n"
                               "Databázi nelze restrukturalizovat!"))
                                 ->clone();
            TDatabaseCreator::addSystemTablesRecordsDefinitions(FApplicationID, defaultRecords.get());
        }
        TGContainerPtr descriptions = TGConfigurationContainer::Create();
        if (storeUserDescriptionsCCFToDatabase)
            descriptions = requiredContainer(file, K::DBObjectsDescriptions,
                QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s uživatelskými popisy tabulek a "
                               "sloupců.\r\nDatabázi nelze restrukturalizovat!"))
                               ->clone();

        wait.emplace();
        start = Now();
        // This inner block exists for the log: any failure from here on first gets the summary and
        // the times, then goes to the outer handler, which adds the message after them.
        try {
            if (db == cdtAccess) {
                try {
                    compactAccessFile(rc, jetFile, jetPassword);
                } catch (const std::exception& e) {
                    raiseWithInner(QStringLiteral("Při komprimaci a opravě databáze nastala chyba!"), e);
                }
            }

            TDatabaseCreator creator(rc, FApplicationID);
            TGContainerPtr previousStructure = TGConfigurationContainer::Create();
            TGContainerPtr previousObjects = TGConfigurationContainer::Create();
            TDateTime oldVersion = 0;
            // No table or no row of the application is a database this
            // application never restructured; a row that cannot be read stops
            // the run rather than be taken for one.
            loadStoredStructure(
                creator, rc, FApplicationID, previousStructure.get(), previousObjects.get(), oldVersion);
            // Only a database newer than the file is refused. Equal stamps go on, so the same
            // version can be run again, for instance after an unfinished attempt.
            if (oldVersion > newVersion)
                throw Exception(Format(QStringLiteral("Databázi nelze restrukturalizovat.\r\nČasové razítko definice "
                                                      "databáze v systémovém souboru aplikace je starší\r\nnež časové "
                                                      "razítko verze struktury akt. databáze. Je potřeba nainstalovat "
                                                      "novější\r\nverzi systémového souboru aplikace: \"%s\" !"),
                    { sdfName }));

            TGContainerPtr previousSystemTables = TGConfigurationContainer::Create();
            // A stored structure that does not hold the system tables may have their old
            // definition in a blob variable instead. It is needed to drop their foreign keys
            // below. A failed load is cleared, so that half a definition is not acted on.
            if (!previousStructure->currentFindElement(QStringLiteral("SYS_DDEF"))) {
                try {
                    TDBPublicBlobVariables::DBLoadCCF(
                        rc, FApplicationID, kSysTablesStructure, previousSystemTables.get());
                } catch (const std::exception&) {
                    previousSystemTables->Clear();
                }
            }

            log << kBreak
                    + QStringLiteral(
                        "Sloučení definic databází ostatních aplikací s původní definicí struktury databáze "
                        "akt. aplikace.");
            // Both the old and the new structure are merged with those of the other applications
            // in the database. The old merge tells what to drop and what the tables looked like,
            // the new one what to build, so tables of other applications remain part of both.
            auto previousMerged = creator.mergeDBStructuresOfAllApplications(log, previousStructure.get(), oldVersion);
            log << kBreak
                    + QStringLiteral("Sloučení definic databází ostatních aplikací s novou definicí struktury databáze "
                                     "akt. aplikace.");
            auto newMerged = creator.mergeDBStructuresOfAllApplications(log, newStructure.get(), newVersion);
            // Old databases can hold rows of masters deleted before a key
            // existed; such a key waits for a later run, the database is
            // restructured all the same.
            for (const QString& warning :
                creator.omitForeignKeysWithOrphans(newMerged.get(), previousMerged.get(), { newStructure.get() }))
                log << kBreak + warning;
            for (const QString& warning :
                creator.omitUniqueIndexesWithDuplicates(newMerged.get(), previousMerged.get(), { newStructure.get() }))
                log << kBreak + warning;
            auto previousMergedObjects
                = creator.mergeDBObjectsOfAllApplications(log, previousObjects.get(), oldVersion);
            auto newMergedObjects = creator.mergeDBObjectsOfAllApplications(log, newObjects.get(), newVersion);

            // Written ahead of the first change to the structure. If the program dies from here
            // on, the row stays and the next start can tell.
            writeFlag(rc, FApplicationID);
            if (db == cdtFirebird) {
                rc->Close();
                QThread::msleep(10);
                rc->Open();
            }
            restructure_before(rc, &creator, oldVersion, newVersion, previousMerged.get(), newMerged.get());

            // SQLite cannot drop a foreign key: from the dropping of the keys
            // to their creation the run's connection works without them,
            // outside any transaction, and checks them all at the end.
            const bool sqlite = db == cdtSQLite;
            if (sqlite)
                rc->setForeignKeys(false);
            try {
                // Objects go before the foreign keys, and both before the tables change, because
                // they can depend on the tables. Below they are created in the opposite order:
                // tables, keys, then objects.
                creator.deleteDBObjects(previousMergedObjects.get());
                creator.deleteForeignKeys(previousMerged.get());
                if (previousSystemTables->currentCount() > 0)
                    creator.deleteForeignKeys(previousSystemTables.get());
                if (db == cdtAccess)
                    reopen(rc);
                // At this point the keys are gone and the general rebuild has not begun, so the
                // hook may restructure single tables and change rows that still have their old
                // contents.
                restructure_afterDeleteForeignKeys(
                    rc, &creator, oldVersion, newVersion, previousMerged.get(), newMerged.get());
                // Gets the new merge as the target and the old one for comparison, and collects
                // the names of the tables it changed for the log and the closing window.
                creator.createDatabase(newMerged.get(), fastRestructuralization, previousMerged.get(), &changedTables);
                if (sqlite)
                    rc->setForeignKeys(false); // each table rebuild turns them on again
                // A rebuilt table's required columns that had no source value
                // were filled with a stand-in; the log says where.
                if (!creator.transferReport().isEmpty())
                    log << kBreak + creator.transferReport().join(kBreak);
                // The foreign keys are still missing here, so records can be added without regard
                // to the order of masters and details.
                if (addingDefaultRecordsType > 0)
                    creator.addDefaultRecordsFromCCFFile(
                        defaultRecords.get(), newStructure.get(), addingDefaultRecordsType, overwrittenDefaultRecords);
                // The description is stored in two steps. The tables are recorded now, once they
                // are built; the objects are recorded after the key check, once they exist as
                // well.
                if (storeDBStructureCCFToDatabase)
                    creator.storeDBStructureToDatabase(newStructure.get(), nullptr, newVersion);
                TDBPublicBlobVariables::DBDeleteVariable(rc, FApplicationID, kSysTablesStructure);
                if (storeUserDescriptionsCCFToDatabase)
                    TDBPublicBlobVariables::DBStoreCCF(
                        rc, FApplicationID, kDescriptions, descriptions.get(), QString());
                // The last point at which rows can be changed without foreign keys in force; what
                // the hook writes must satisfy the keys created next.
                restructure_beforeCreateForeignKeys(
                    rc, &creator, oldVersion, newVersion, previousMerged.get(), newMerged.get());
                creator.createForeignKeys(newMerged.get());
                creator.createDBObjects(newMergedObjects.get());
                // Checked while enforcement is still off. A violation throws into the handler
                // below, which turns it on again and lets the run fail.
                if (sqlite)
                    checkForeignKeysSQLite(rc);
            } catch (...) {
                // The connection belongs to the caller and is used for the error record as well,
                // so it must not be left without foreign keys.
                if (sqlite)
                    rc->setForeignKeys(true);
                throw;
            }
            if (sqlite)
                rc->setForeignKeys(true);
            if (storeDBStructureCCFToDatabase)
                creator.storeDBStructureToDatabase(nullptr, newObjects.get(), newVersion);
            restructure_after(rc, &creator, oldVersion, newVersion, previousMerged.get(), newMerged.get());
            // Deleted only when the last hook has finished, so a failure anywhere before leaves
            // the flag in place. Should the compaction that follows fail, the outer handler sets
            // it again.
            TDBPublicVariables::DBDeleteVariable(rc, FApplicationID, kFlagName);

            if (db == cdtAccess)
                compactAccessFile(rc, jetFile, jetPassword);
        } catch (...) {
            completeLog();
            throw;
        }
        completeLog();
        DB_AddRecordToLog(*rc, FApplicationID, _userName, QStringLiteral("Restrukturalizace databáze"),
            QStringLiteral("Systém"), log.join(kBreak));
    } catch (const std::exception& e) {
        // Sets the flag, adds the message to the log already completed and stores it, then passes
        // the failure on. A failure of the success record itself also ends up here.
        writeFlag(rc, FApplicationID);
        log << kBreak + messageOf(e);
        DB_AddRecordToLog(*rc, FApplicationID, _userName, QStringLiteral("Chyba při restrukturalizaci databáze"),
            QStringLiteral("Systém"), log.join(kBreak));
        throw;
    }
    wait.reset();

    // After a run that generated all default records no window is shown. Otherwise it lists the
    // changed tables and the overwritten records, and stays away when both are empty.
    if (addingDefaultRecordsType != 1) {
        QStringList changes;
        if (!changedTables.isEmpty()) {
            changes << QStringLiteral("Seznam změněných tabulek") << rule() << changedTables << rule()
                    << QStringLiteral("Celkový počet změněných tabulek") + QStringLiteral(": ")
                    + QString::number(changedTables.size())
                    << QStringLiteral("Zkontrolujte nastavení práv uživatelů na tyto tabulky!") << kBreak + kBreak;
        }
        changes << overwrittenDefaultRecords;
        if (!changes.isEmpty())
            DBShowList(QStringLiteral("Změny v databázi"), changes);
    }
    return true;
}

bool TDBStructure::restructureDatabaseWithoutStoredStructure(
    TADOConnection* restructureConnection, const QString& _userName)
{
    // A stored structure that is there but cannot be loaded is not the same as none. Treating it
    // as none would make existing tables look new, so the run is refused with the load error.
    if (DBStructureLoadFailed())
        throw Exception(Format(QStringLiteral("Uloženou definici struktury databáze aplikace v tabulce: \"SYS_DDEF\" "
                                              "nelze načíst!\r\n%s\r\nDatabázi nelze restrukturalizovat jako "
                                              "databázi bez uložené struktury!"),
            { FDBStructureLoadError }));
    // Generates all default records and stores both the structure and the descriptions. The fast
    // variant is used when other applications share the database, the full one when this
    // application is alone in it.
    return restructureDatabase(restructureConnection, _userName, 1, true, true, !isOnlyApplication());
}

// ---------------------------------------------------------------- shipped reports and scripts

void TDBStructure::restoreReportsAndScripts(
    TADOConnection* _connection, const QString& _userName, bool _raiseExceptionIfRDFFileNotExists)
{
    QStringList log;
    const QString rdfName = ReportsFileName();
    try {
        if (!QFileInfo::exists(rdfName)) {
            // Without the file the method returns quietly and leaves no log record, unless the
            // caller insists; then the exception is raised inside the try block and is logged like
            // any other failure.
            if (!_raiseExceptionIfRDFFileNotExists)
                return;
            throw Exception(
                Format(QStringLiteral("Chyba při obnově sestav/skriptů!\r\nSoubor: \"%s\" nenalezen!"), { rdfName }));
        }
        logConnectionHeader(log, _connection);
        TDBStructureFile file;
        // The file must carry this application's identifier and a stamp, by the same checks as the
        // structure file.
        const TDateTime stamp = loadShippedFile(file, rdfName, FApplicationID,
            QStringLiteral("V systémovém souboru sestav nenalezen identifikátor aplikace.\r\nSestavy a skripty nelze "
                           "obnovit!"),
            QStringLiteral("V systémovém souboru sestav nenalezeno časové razítko verze definice sestav.\r\nSestavy a "
                           "skripty nelze obnovit!"));
        // All three containers must be present before anything is written, so a file that lacks
        // one does not lead to a partial restore.
        const TGConfigurationContainer* reportManager = requiredContainer(file, K::ReportManagerStructure,
            QStringLiteral("V systémovém souboru sestav nenalezen kontejner s definicí struktury manažeru sestav.\r\n"
                           "Sestavy a skripty nelze obnovit!"));
        const TGConfigurationContainer* formReports = requiredContainer(file, K::FormReports,
            QStringLiteral("V systémovém souboru sestav nenalezen kontejner se seznamem formulářových sestav.\r\n"
                           "Sestavy a skripty nelze obnovit!"));
        const TGConfigurationContainer* scripts = requiredContainer(file, K::Scripts,
            QStringLiteral("V systémovém souboru sestav nenalezen kontejner se seznamem skriptů.\r\nSestavy a skripty "
                           "nelze obnovit!"));
        TWaitCursor wait;
        const TDateTime start = Now();
        try {
            TDatabaseCreator creator(_connection, FApplicationID);
            TDateTime databaseStamp = 0;
            // A stamp that cannot be read counts as 0, so the shipped file is then not held to be
            // too old.
            try {
                databaseStamp = creator.getReportsTimestampFromDatabase();
            } catch (const std::exception&) {
                databaseStamp = 0;
            }
            // An equal stamp is accepted, so the same file can be used again to restore its
            // contents.
            if (databaseStamp > stamp)
                throw Exception(Format(QStringLiteral("Sestavy a skripty nelze obnovit.\r\nČasové razítko definice v "
                                                      "systémovém souboru sestav je starší\r\nnež časové razítko "
                                                      "sestav v akt. databázi. Je potřeba nainstalovat novější\r\n"
                                                      "verzi systémového souboru aplikace: \"%s\" !"),
                    { rdfName }));
            creator.addReportManagerCategoriesAndReportsFromCCFFile(reportManager, &log);
            creator.addFormReportsFromCCFFile(formReports, &log);
            creator.addScriptsFromCCFFile(scripts, &log);
            // Stored last: if one of the three steps above fails, the database keeps its former
            // stamp and does not pass for up to date.
            creator.setReportsTimestampToDatabase(stamp);
        } catch (...) {
            // The times go into the log here because the outer handler no longer knows when the
            // work started; it appends only the message and stores the record.
            logTimes(log, start, Now());
            throw;
        }
        logTimes(log, start, Now());
        DB_AddRecordToLog(*_connection, FApplicationID, _userName, QStringLiteral("Obnova sestav/skriptů"),
            QStringLiteral("Systém"), log.join(kBreak));
    } catch (const std::exception& e) {
        // A failure before the work began, such as a missing file, leaves a shorter log without
        // times, but it is recorded all the same and then passed on.
        log << kBreak + messageOf(e);
        DB_AddRecordToLog(*_connection, FApplicationID, _userName, QStringLiteral("Chyba při obnově sestav/skriptů"),
            QStringLiteral("Systém"), log.join(kBreak));
        throw;
    }
}
