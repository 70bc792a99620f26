/*
 * Brings a connected database into the form described by configuration containers and keeps those
 * descriptions per application in SYS_DDEF. createDatabase picks the tables to work on and hands
 * them to SQL_restructureTable, which in a fast run first tries ALTER statements and otherwise
 * copies the rows through a work table prefixed TMP_. Row counts are compared before the original
 * table is dropped, and a work table that still holds rows stops the next rebuild. The two omit
 * methods query the live rows and take out of the new structure the foreign keys and unique
 * indexes those rows would violate, so they belong before the restructuring. The load, store and
 * merge methods exchange the containers with SYS_DDEF and combine the structures of several
 * applications in order of their version times.
 */
#include "database/DBStructureKeys.h"
#include "database/DBUtils.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "platform/os/Translation.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "database/DBInteraction.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <map>

namespace K = DBStructureKeys;

namespace {

// Returns false for a null parent, a missing key or a value that is not an integer. The output is
// then left untouched, so the value the caller initialised it with survives.
bool integerChild(const TGConfigurationContainer* parent, const QString& key, int& value)
{
    const TGConfigurationContainer* c = parent ? parent->currentFindElement(key) : nullptr;
    if (!c || !c->isInteger())
        return false;
    value = c->asInteger();
    return true;
}

// Zero passes as a number; what throws is a missing entry or one of another type. The result goes
// into the index statements, where a silent default would address the wrong index.
int requiredNumber(const QString& tableName, const TGConfigurationContainer* table)
{
    int number = 0;
    if (!integerChild(table, K::Number, number))
        throw EDatabseCreator(
            Format(QStringLiteral("Tabulka: \"%s\" namá v definici struktury databáze definováno číslo!"), { tableName }));
    return number;
}

// Both sides without the key count as equal; only containers are compared.
bool sameChild(const TGConfigurationContainer* a, const TGConfigurationContainer* b, const QString& key)
{
    const TGConfigurationContainer* x = ChildContainer(a, key);
    const TGConfigurationContainer* y = ChildContainer(b, key);
    // A key present on one side alone is a difference: with x set and y null, !x && !y gives
    // false.
    if (!x || !y)
        return !x && !y;
    return x->isEqual(y);
}

// Keeps the original exception as the inner one, so the outer text can name the table or command
// while the engine's own message stays available. It does not return, so a catch block that calls
// it needs no code after it.
[[noreturn]] void wrapped(const QString& message, const Exception& inner)
{
    EDatabseCreator failure(message);
    failure.setInner(inner);
    throw failure;
}

// Progress windows are freed when their operation ends, also on error.
struct ProgressWindow {
    explicit ProgressWindow(std::unique_ptr<IDBProgress> p)
        : window(std::move(p))
    {
    }
    // The body runs before the unique_ptr member is destroyed, so the window is hidden first and
    // freed afterwards. A null window is tolerated here, but operator-> needs a real one.
    ~ProgressWindow()
    {
        if (window)
            window->Hide();
    }
    std::unique_ptr<IDBProgress> window;
    IDBProgress* operator->() const { return window.get(); }
};

// Pairs BeginWait with EndWait by scope. The load and merge methods leave by return from inside a
// loop or by exception, and the wait state still ends.
struct Wait {
    Wait() { BeginWait(); }
    ~Wait() { EndWait(); }
};

const QString kDDEF = QStringLiteral("SYS_DDEF");
// Prefix of the work tables. It has to stay the same from run to run, because checkWorkTableEmpty
// finds the remains of a broken rebuild by this name.
const QString kTmp = QStringLiteral("TMP_");

} // namespace

// The result is never null, so callers dereference it without a test of their own. The connection
// stays owned elsewhere; callers must not delete it.
TADOConnection* TDatabaseCreator::requireConnection() const
{
    if (!m_connection)
        throw Exception(QStringLiteral("Databázový příkaz nelze provést bez spojení s databází!"));
    return m_connection;
}

// ---------------------------------------------------------------- foreign keys

void TDatabaseCreator::deleteForeignKeys(const TGConfigurationContainer* dbStructureCCF)
{
    // SQLite keeps the keys inside CREATE TABLE; a table whose keys changed is
    // rebuilt instead.
    if (m_databaseType == cdtSQLite || !dbStructureCCF)
        return;
    ProgressWindow progress(DBCreateProgressBar(QStringLiteral("Rušení cizích klíčů v databázi"), false, true, false));
    progress->SetMaxValue(dbStructureCCF->currentCount());
    progress->Show();
    for (qint32 i = 0; i < dbStructureCCF->currentCount(); ++i) {
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(i);
        // Entries of the structure that are not containers describe no table and are passed over.
        if (!table->isContainer())
            continue;
        const QString name = dbStructureCCF->currentNames(i);
        SQL_deleteTableForeignKeys(name, table);
        progress->SetDetailLabelCaption(QStringLiteral("Tabulka") + QStringLiteral(": ") + name);
        progress->Step();
    }
}

// Mirrors deleteForeignKeys, including the early exit for SQLite and for a null structure. A key
// refers to a second table, so the tables of the structure have to exist before this runs.
void TDatabaseCreator::createForeignKeys(const TGConfigurationContainer* dbStructureCCF)
{
    if (m_databaseType == cdtSQLite || !dbStructureCCF)
        return;
    ProgressWindow progress(DBCreateProgressBar(QStringLiteral("Vytváření cizích klíčů v databázi"), false, true, false));
    progress->SetMaxValue(dbStructureCCF->currentCount());
    progress->Show();
    for (qint32 i = 0; i < dbStructureCCF->currentCount(); ++i) {
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(i);
        if (!table->isContainer())
            continue;
        const QString name = dbStructureCCF->currentNames(i);
        // createDatabase leaves out tables marked OnlySQL on Access, so there is no table here to
        // attach keys to.
        if (!(m_databaseType == cdtAccess && table->currentGetBooleanDefault(K::OnlySQL, false)))
            SQL_createTableForeignKeys(name, table);
        progress->SetDetailLabelCaption(QStringLiteral("Tabulka") + QStringLiteral(": ") + name);
        progress->Step();
    }
}

// ---------------------------------------------------------------- database objects

namespace {
// Work key -> object, ordered by create_order and then by name.
std::map<QString, const TGConfigurationContainer*> orderedObjects(const TGConfigurationContainer* list)
{
    std::map<QString, const TGConfigurationContainer*> objects;
    for (qint32 i = 0; i < list->currentCount(); ++i) {
        const TGConfigurationContainer* object = list->currentItems(i);
        if (!object->isContainer())
            continue;
        const QString name = list->currentNames(i);
        int order = 0;
        // An object without an order stops the whole run before any command is executed, because
        // the callers build this map first.
        if (!integerChild(object, K::create_order, order))
            throw EDatabseCreator(
                Format(QStringLiteral("Objekt databáze: \"%s\" nemá zadáno pořadí vytváření (create_order)!"), { name }));
        // The zero padding makes text order equal number order: 9 and 10 become 00000009 and
        // 00000010, whereas plain "10" would sort before "9". An object vItems with order 12 gets
        // the key 00000012_VITEMS. This holds for orders from 0 to 99999999. If two objects yield
        // the same key, emplace keeps the first one. The pointers lead into the list, which must
        // outlive the map.
        objects.emplace(QStringLiteral("%1").arg(order, 8, 10, QLatin1Char('0')) + QLatin1Char('_') + name.toUpper(), object);
    }
    return objects;
}
} // namespace

// Runs the destroy commands in the reverse of the creation order. The whole list is checked for
// create_order before the first command is sent.
void TDatabaseCreator::deleteDBObjects(const TGConfigurationContainer* dbObjectList)
{
    if (!dbObjectList || dbObjectList->currentCount() == 0)
        return;
    const auto objects = orderedObjects(dbObjectList);
    ProgressWindow progress(DBCreateProgressBar(QStringLiteral("Rušení objektů v databázi"), false, true, false));
    progress->SetMaxValue(int(objects.size()));
    progress->Show();
    // Backwards, so that an object built on an earlier one goes first: with a view of order 2
    // reading a view of order 1, the one with order 2 is dropped before its base.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        progress->SetDetailLabelCaption(QStringLiteral("Objekt") + QStringLiteral(": ") + it->first);
        // An object without a destroy command is passed over and still counts as a step of the
        // progress bar.
        const QString command = it->second->currentGetStringDefault(K::destroy_command, QString()).trimmed();
        if (!command.isEmpty()) {
            try {
                executeSQL(command);
            } catch (const Exception&) {
                // An object that is already gone is what deleting wants.
            }
        }
        progress->Step();
    }
}

// Runs the create commands in ascending create_order, so an object may rely on those with lower
// numbers. Unlike deletion, the first failure ends the run; the objects created before it are not
// removed here.
void TDatabaseCreator::createDBObjects(const TGConfigurationContainer* dbObjectList)
{
    if (!dbObjectList || dbObjectList->currentCount() == 0)
        return;
    const auto objects = orderedObjects(dbObjectList);
    ProgressWindow progress(DBCreateProgressBar(QStringLiteral("Vytváření objektů v databázi"), false, true, false));
    progress->SetMaxValue(int(objects.size()));
    progress->Show();
    for (const auto& [key, object] : objects) {
        progress->SetDetailLabelCaption(QStringLiteral("Objekt") + QStringLiteral(": ") + key);
        const QString command = object->currentGetStringDefault(K::create_command, QString()).trimmed();
        if (!command.isEmpty()) {
            try {
                executeSQL(command);
            } catch (const Exception& e) {
                // The sort key and the complete command go into the message, since the engine's
                // own text need not say which object failed.
                wrapped(QStringLiteral("Chyba při vytváření objektu databáze") + QStringLiteral(": '") + key
                        + QStringLiteral("'\r\n\r\n") + command,
                    e);
            }
        }
        progress->Step();
    }
}

// ---------------------------------------------------------------- change detection

bool TDatabaseCreator::tableStructureChanged(const QString& tableName,
    const TGConfigurationContainer* newTableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF) const
{
    const TGConfigurationContainer* old = ChildContainer(originalDBStructureCCF, tableName);
    // A table the previous structure does not know counts as changed, which is how new tables
    // reach the restructuring.
    if (!old)
        return true;
    bool key = false;
    // Compares what SQL_analyseTableDefinition makes of both definitions instead of the containers
    // themselves, so a difference counts when it reaches that result. The key flag is a required
    // output and is not used here.
    if (SQL_analyseTableDefinition(tableName, newTableDefinitionCCF, key) != SQL_analyseTableDefinition(tableName, old, key))
        return true;
    // Indexes are compared as containers in addition, so a table whose columns are unchanged but
    // whose index differs is still reported as changed.
    return !sameChild(newTableDefinitionCCF, old, K::Indexes);
}

// Looks at the Indexes part alone, without the columns. A table missing from the previous
// structure counts as changed here too.
bool TDatabaseCreator::tableIndexesChanged(const QString& tableName,
    const TGConfigurationContainer* newTableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF) const
{
    const TGConfigurationContainer* old = ChildContainer(originalDBStructureCCF, tableName);
    if (!old)
        return true;
    return !sameChild(newTableDefinitionCCF, old, K::Indexes);
}

// ---------------------------------------------------------------- ALTER route

bool TDatabaseCreator::SQL_AlterTableStructure(const QString& tableName,
    const TGConfigurationContainer* newTableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF,
    QStringList& alterTableStatement_AddColumns, QStringList& alterTableStatement_DropColumns) const
{
    // This method only decides and collects; nothing is executed. The output lists are emptied
    // here and filled just before the successful return, so a false result leaves no partial list
    // behind. The add list holds complete column definitions, the drop list bare column names.
    alterTableStatement_AddColumns.clear();
    alterTableStatement_DropColumns.clear();
    const TGConfigurationContainer* old = ChildContainer(originalDBStructureCCF, tableName);
    const TGConfigurationContainer* newFields = ChildContainer(newTableDefinitionCCF, K::Fields);
    const TGConfigurationContainer* oldFields = ChildContainer(old, K::Fields);
    // False means that ALTER cannot express the change and the caller has to rebuild the table.
    // Without the previous fields there is nothing to compare with, so that is the answer here
    // too.
    if (!old || !newFields || !oldFields)
        return false;
    // SQLite's keys live in the table's own text; changed keys need a new table.
    if (m_databaseType == cdtSQLite && sqliteForeignKeys(tableName, newTableDefinitionCCF) != sqliteForeignKeys(tableName, old))
        return false;
    // Two definitions are the same when the generated column text and the primary key flag agree.
    // Both are analysed under the same table and column name, so the names cannot cause a
    // difference.
    auto same = [&](const QString& name, const TGConfigurationContainer* a, const TGConfigurationContainer* b) {
        QString ta, tb;
        bool ra = false, rb = false, pa = false, pb = false;
        SQL_analyseFieldDefinition(tableName, name, a, ta, ra, pa);
        SQL_analyseFieldDefinition(tableName, name, b, tb, rb, pb);
        return ta == tb && pa == pb;
    };
    // Local lists, because the checks below can still return false after some columns have been
    // collected.
    QStringList add, drop;
    for (qint32 i = 0; i < newFields->currentCount(); ++i) {
        const QString name = newFields->currentNames(i);
        const TGConfigurationContainer* field = newFields->currentItems(i);
        const TGConfigurationContainer* previous = ChildContainer(oldFields, name);
        if (!previous) {
            QString text;
            bool required = false, primary = false;
            SQL_analyseFieldDefinition(tableName, name, field, text, required, primary);
            // SQLite adds a NOT NULL column only with a default value, and
            // Firebird refuses one without a default once the table has rows;
            // the rebuild gives the rows a stand-in and reports it.
            const bool needsDefault = (m_databaseType == cdtSQLite || m_databaseType == cdtFirebird)
                && SQL_analyzeFieldDefaultValue(tableName, name, field).isEmpty();
            // A new key column means a rebuild on every engine. A new required column means one on
            // Access in any case, and on SQLite and Firebird when it has no default. With a
            // default value on SQLite the column is simply added. On SQL Server it goes into the
            // list either way, and should the engine refuse the statement, SQL_restructureTable
            // falls back to the rebuild.
            if (primary || (required && (m_databaseType == cdtAccess || needsDefault)))
                return false;
            add << text;
        } else if (!same(name, field, previous)) {
            // A column present in both forms with a different definition cannot be handled by
            // adding and dropping, since its values would be lost; the rebuild copies them.
            return false;
        }
    }
    // Second pass, for columns the new form no longer has. Columns are matched by name, so a
    // rename from A to B appears as adding B and dropping A, and the values of A are not carried
    // over.
    for (qint32 i = 0; i < oldFields->currentCount(); ++i) {
        const QString name = oldFields->currentNames(i);
        const TGConfigurationContainer* field = oldFields->currentItems(i);
        if (ChildContainer(newFields, name))
            continue;
        QString text;
        bool required = false, primary = false;
        SQL_analyseFieldDefinition(tableName, name, field, text, required, primary);
        // Dropping a column of the primary key would change the key itself, which needs a new
        // table.
        if (primary)
            return false;
        drop << name;
    }
    alterTableStatement_AddColumns = add;
    alterTableStatement_DropColumns = drop;
    return true;
}

// Brings the indexes into line after the columns have been altered, so that a new index can name a
// column just added. It drops first and creates second, because an index whose definition changed
// may keep its name.
void TDatabaseCreator::SQL_AlterTableSecondaryIndexes(const QString& tableName,
    const TGConfigurationContainer* newTableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF)
{
    const TGConfigurationContainer* old = ChildContainer(originalDBStructureCCF, tableName);
    if (!old)
        return;
    // Both numbers are read before the first index is touched, so a definition without one throws
    // while the indexes are still as they were.
    const int newNumber = requiredNumber(tableName, newTableDefinitionCCF);
    const int oldNumber = requiredNumber(tableName, old);
    const TGConfigurationContainer* newIndexes = ChildContainer(newTableDefinitionCCF, K::Indexes);
    const TGConfigurationContainer* oldIndexes = ChildContainer(old, K::Indexes);
    // An index stays when the table number is unchanged and the other side holds an equal
    // definition under the same name. The number is part of what the index statements are built
    // from: if a table goes from 12 to 15, its indexes are dropped under 12 and created anew under
    // 15, even where their definitions are equal.
    auto kept = [&](const QString& name, const TGConfigurationContainer* index, const TGConfigurationContainer* other) {
        const TGConfigurationContainer* counterpart = ChildContainer(other, name);
        return newNumber == oldNumber && counterpart && counterpart->isEqual(index);
    };
    if (oldIndexes)
        for (qint32 i = 0; i < oldIndexes->currentCount(); ++i) {
            const TGConfigurationContainer* index = oldIndexes->currentItems(i);
            // The old number is passed, because the index in the database was made under it.
            if (index->isContainer() && !kept(oldIndexes->currentNames(i), index, newIndexes))
                SQL_dropIndex(tableName, oldNumber, oldIndexes->currentNames(i));
        }
    if (newIndexes)
        for (qint32 i = 0; i < newIndexes->currentCount(); ++i) {
            const TGConfigurationContainer* index = newIndexes->currentItems(i);
            if (!index->isContainer() || kept(newIndexes->currentNames(i), index, oldIndexes))
                continue;
            const QString sql = SQL_analyseIndexDefinition(tableName, newNumber, newIndexes->currentNames(i), index);
            try {
                executeSQL(sql);
            } catch (const Exception& e) {
                // Reached from the fast route, this exception is caught in SQL_restructureTable
                // and leads to a rebuild of the table, so it does not end the run there.
                wrapped(QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem:\r\n") + sql, e);
            }
        }
}

// ---------------------------------------------------------------- tables

void TDatabaseCreator::createDatabase(const TGConfigurationContainer* dbStructureCCF, bool fastCreating,
    const TGConfigurationContainer* originalDBStructureCCF, QStringList* changedTablesList)
{
    // A fast run skips unchanged tables and derives ALTER statements from the difference, and both
    // need the previous structure. A full run works without it and then treats each table as
    // changed.
    if (fastCreating && !originalDBStructureCCF)
        throw EDatabseCreator(MethodErrorText(QStringLiteral("TDatabaseCreator.createDatabase")) + QStringLiteral("\r\n")
            + QStringLiteral("Pro rychlé přegenerování tabulek je potřeba předat odkaz na kontejner s původní strukturou "
                             "databáze (parametr originalDBStructureCCF)!"));
    ProgressWindow progress(DBCreateProgressBars(QStringLiteral("Restrukturalizace databáze"), 2, false, true, false));
    progress->SetOneMaxValue(0, dbStructureCCF->currentCount());
    // Shows just the data source taken from the connection string, not the whole string. Without a
    // connection the name stays empty.
    progress->SetOneDetailLabelCaption(0,
        QStringLiteral("Databáze") + QStringLiteral(": ")
            + (m_connection ? ConnectionStringValue(m_connection->ConnectionString(), QStringLiteral("Data Source")) : QString()));
    progress->Show();
    for (qint32 i = 0; i < dbStructureCCF->currentCount(); ++i) {
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(i);
        const QString name = dbStructureCCF->currentNames(i);
        if (m_tableProgress)
            m_tableProgress(name, i + 1, dbStructureCCF->currentCount());
        if (table->isContainer() && !(m_databaseType == cdtAccess && table->currentGetBooleanDefault(K::OnlySQL, false))) {
            // Without a previous structure the comparison is skipped and the table counts as
            // changed.
            const bool changed = !originalDBStructureCCF || tableStructureChanged(name, table, originalDBStructureCCF);
            // The name is recorded before the work starts, so a table whose restructuring throws
            // is in the list as well.
            if (changed && changedTablesList)
                changedTablesList->append(name);
            // A full run processes unchanged tables too, though they are not entered in the list.
            // Of ten tables with two changed, a fast run handles two, a full run handles ten, and
            // both report two.
            if (changed || !fastCreating)
                SQL_restructureTable(progress.window.get(), name, table, originalDBStructureCCF, fastCreating);
        }
        progress->StepOneBar(0);
    }
}

// Handles one table, by ALTER when that is allowed and possible, by rebuild otherwise. The
// progress window may be null. A failure of the rebuild reaches the caller with the table's name
// in front of it.
void TDatabaseCreator::SQL_restructureTable(IDBProgress* progressWindow, const QString& tableName,
    const TGConfigurationContainer* tableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF,
    bool fastCreating)
{
    try {
        // The number is not used here. Asking for it makes an incomplete definition fail before
        // anything in the database is changed.
        requiredNumber(tableName, tableDefinitionCCF);
        if (progressWindow) {
            progressWindow->SetOneDetailLabelCaption(1, QStringLiteral("Tabulka : ") + tableName);
            // Bar 0 counts the tables and belongs to createDatabase; bar 1 shows the rows of the
            // current table and starts over here.
            progressWindow->SetOneMaxValue(1, 0);
            progressWindow->SetOneBarPosition(1, 0);
        }
        if (fastCreating) {
            QStringList add, drop;
            bool altered = false;
            try {
                if (SQL_AlterTableStructure(tableName, tableDefinitionCCF, originalDBStructureCCF, add, drop)) {
                    // Columns are added before others are dropped, so a table whose columns are
                    // all replaced is not left without one in between. The indexes come last
                    // because they may use the new columns.
                    SQL_addFields(tableName, add);
                    SQL_dropFields(tableName, drop);
                    SQL_AlterTableSecondaryIndexes(tableName, tableDefinitionCCF, originalDBStructureCCF);
                    // Set after the last step. An exception in any of the three leaves it false,
                    // and the rebuild then starts from whatever the earlier steps left, which
                    // works because rebuildTable reads the current column names from the database
                    // and not from the previous structure.
                    altered = true;
                }
            } catch (const Exception&) {
                // What ALTER cannot do, the rebuild does.
            }
            if (altered)
                return;
        }
        rebuildTable(progressWindow, tableName, tableDefinitionCCF);
    } catch (const Exception& e) {
        wrapped(QStringLiteral("Restrukturalizace tabulky") + QStringLiteral(": '") + tableName + QLatin1Char('\''), e);
    }
}

// Compares without regard to case, since the spelling in the database may differ from the
// definition. The list of names is fetched anew on each call, so tables just created or dropped
// are taken into account.
bool TDatabaseCreator::tableExists(const QString& tableName) const
{
    const QStringList names = requireConnection()->GetTableNames();
    for (const QString& n : names)
        if (n.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A count that cannot be read throws instead of returning 0. The callers decide by this number
// whether a table may be dropped, and a failed query must not look like an empty table.
qint64 TDatabaseCreator::rowCount(const QString& tableName)
{
    QSqlQuery q(requireConnection()->Database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + tableName) || !q.next())
        throw EDatabseCreator(Format(QStringLiteral("Nelze zjistit počet záznamů tabulky: \"%s\" !"), { tableName }));
    return q.value(0).toLongLong();
}

namespace {

// The order of the columns does not matter. An empty wanted list gives true, so the callers check
// for an empty list beforehand.
bool hasColumns(const QStringList& columns, const QStringList& wanted)
{
    for (const QString& w : wanted) {
        bool found = false;
        for (const QString& c : columns)
            found = found || c.compare(w, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

// Splits a comma separated list and strips the blanks: "ID, Year" gives ID and Year. An empty text
// gives an empty list, and adjacent commas add no entry.
QStringList columnList(const QString& text)
{
    QStringList out;
    for (const QString& c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

} // namespace

// Checks the foreign keys that are new against the rows now in the database and deletes from
// newStructure those that rows would violate. It returns one warning per key left out. It has to
// run before the tables are restructured, as it takes columns missing from the live table as new
// ones. previousStructure must not be null; alsoFrom names further structures from which the same
// keys are removed.
QStringList TDatabaseCreator::omitForeignKeysWithOrphans(TGConfigurationContainer* newStructure,
    const TGConfigurationContainer* previousStructure, const QList<TGConfigurationContainer*>& alsoFrom)
{
    QStringList warnings;
    TADOConnection* connection = requireConnection();
    for (qint32 t = 0; t < newStructure->currentCount(); ++t) {
        TGConfigurationContainer* table = newStructure->currentItems(t);
        const QString tableName = newStructure->currentNames(t);
        // Tables without keys are skipped, and so are tables not yet in the database, which have
        // no rows that could violate a key.
        TGConfigurationContainer* keys = table->isContainer() ? table->currentFindElement(K::ForeignKeys) : nullptr;
        if (!keys || !keys->isContainer() || keys->currentCount() == 0 || !tableExists(tableName))
            continue;
        const TGConfigurationContainer* previousTable = previousStructure->currentFindElement(tableName);
        const TGConfigurationContainer* previousKeys
            = previousTable && previousTable->isContainer() ? previousTable->currentFindElement(K::ForeignKeys) : nullptr;
        if (previousKeys && !previousKeys->isContainer())
            previousKeys = nullptr;
        const QStringList detailColumns = connection->GetFieldNames(tableName);
        QStringList omitted;
        for (qint32 k = 0; k < keys->currentCount(); ++k) {
            const QString keyName = keys->currentNames(k);
            const TGConfigurationContainer* key = keys->currentItems(k);
            // A key the previous structure already has under this name is not checked again; the
            // comparison is by name alone.
            if (!key->isContainer() || (previousKeys && previousKeys->currentFindElement(keyName)))
                continue;
            const QString master = key->currentGetStringDefault(K::MasterTableName, QString());
            const QStringList masterFields = columnList(key->currentGetStringDefault(K::MasterTableFields, QString()));
            const QStringList detailFields = columnList(key->currentGetStringDefault(K::DetailTableFields, QString()));
            // A column the table gets only now is empty in every row.
            if (master.isEmpty() || detailFields.isEmpty() || masterFields.size() != detailFields.size()
                || !hasColumns(detailColumns, detailFields))
                continue;
            // Builds the conditions column by column, pairing the lists by position; their equal
            // length was tested above. For a key from ITEM(OWNER) to PERSON(ID), filled gets
            // (d.OWNER IS NOT NULL) and matched gets (m.ID = d.OWNER).
            QStringList filled, matched;
            for (qsizetype i = 0; i < detailFields.size(); ++i) {
                filled << QStringLiteral("(d.") + detailFields[i] + QStringLiteral(" IS NOT NULL)");
                matched << QStringLiteral("(m.") + masterFields[i] + QStringLiteral(" = d.") + detailFields[i]
                        + QLatin1Char(')');
            }
            // A key with an empty column refers to nothing, so of a two-column key with one null
            // the row is not counted. This follows the usual SQL rule for composite keys.
            QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + tableName + QStringLiteral(" d WHERE ")
                + filled.join(QStringLiteral(" AND "));
            // When the master table or one of its key columns does not exist yet, there is nothing
            // to match, so this condition is left off and each row with a filled key counts as an
            // orphan.
            if (tableExists(master) && hasColumns(connection->GetFieldNames(master), masterFields))
                sql += QStringLiteral(" AND NOT EXISTS (SELECT * FROM ") + master + QStringLiteral(" m WHERE ")
                    + matched.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            QSqlQuery q(connection->Database());
            q.setForwardOnly(true);
            if (!q.exec(sql) || !q.next())
                throw EDatabseCreator(Format(QStringLiteral("Nelze ověřit cizí klíč \"%s\" tabulky \"%s\" !"),
                    { keyName, tableName }));
            const qint64 orphans = q.value(0).toLongLong();
            if (orphans == 0)
                continue;
            // Names are collected here and deleted after the loop, because removing an item while
            // counting through the container would shift the following positions.
            omitted << keyName;
            warnings << Format(QStringLiteral("Upozornění: cizí klíč \"%s\" tabulky \"%s\" nebyl vytvořen, protože "
                                              "%s záznamů tabulky neodkazuje na existující záznam tabulky \"%s\"."),
                { keyName, tableName, QString::number(orphans), master });
        }
        for (const QString& keyName : omitted) {
            keys->currentDeleteItem(keyName);
            // The caller may pass null entries, and a structure need not contain the table or the
            // key. Each level is tested before the deletion.
            for (TGConfigurationContainer* other : alsoFrom) {
                TGConfigurationContainer* otherTable = other ? other->currentFindElement(tableName) : nullptr;
                TGConfigurationContainer* otherKeys
                    = otherTable && otherTable->isContainer() ? otherTable->currentFindElement(K::ForeignKeys) : nullptr;
                if (otherKeys && otherKeys->isContainer() && otherKeys->currentFindElement(keyName))
                    otherKeys->currentDeleteItem(keyName);
            }
        }
    }
    return warnings;
}

// Works like omitForeignKeysWithOrphans, but for indexes that become unique over rows with equal
// values. The engine argument lets the check follow the null rule of another engine than the one
// connected; without it the current engine decides.
QStringList TDatabaseCreator::omitUniqueIndexesWithDuplicates(TGConfigurationContainer* newStructure,
    const TGConfigurationContainer* previousStructure, const QList<TGConfigurationContainer*>& alsoFrom,
    std::optional<TConnectedDatabaseType> engine)
{
    QStringList warnings;
    TADOConnection* connection = requireConnection();
    // SQL Server holds empty values equal in a unique index, so a second row
    // with an empty index column repeats the first; the other engines admit
    // any number of them.
    const bool emptyValuesRepeat = engine.value_or(m_databaseType) == cdtMSSQL;
    for (qint32 t = 0; t < newStructure->currentCount(); ++t) {
        TGConfigurationContainer* table = newStructure->currentItems(t);
        const QString tableName = newStructure->currentNames(t);
        TGConfigurationContainer* indexes = table->isContainer() ? table->currentFindElement(K::Indexes) : nullptr;
        // A table not yet in the database has no rows that could repeat.
        if (!indexes || !indexes->isContainer() || indexes->currentCount() == 0 || !tableExists(tableName))
            continue;
        const TGConfigurationContainer* previousTable = previousStructure->currentFindElement(tableName);
        const TGConfigurationContainer* previousIndexes
            = previousTable && previousTable->isContainer() ? previousTable->currentFindElement(K::Indexes) : nullptr;
        if (previousIndexes && !previousIndexes->isContainer())
            previousIndexes = nullptr;
        const QStringList columns = connection->GetFieldNames(tableName);
        // Index name -> the definition it had before (null: none, the index
        // is left out).
        QList<QPair<QString, const TGConfigurationContainer*>> omitted;
        for (qint32 i = 0; i < indexes->currentCount(); ++i) {
            const QString indexName = indexes->currentNames(i);
            const TGConfigurationContainer* index = indexes->currentItems(i);
            if (!index->isContainer() || !index->currentGetBooleanDefault(K::Unique, false))
                continue;
            // An index that was unique already holds over the rows.
            const TGConfigurationContainer* previous
                = previousIndexes ? previousIndexes->currentFindElement(indexName) : nullptr;
            // A previous entry that is no container is treated as absent, so it is not put back
            // later.
            if (previous && !previous->isContainer())
                previous = nullptr;
            // What remains after this test is either a new index or one that existed without being
            // unique. In the second case previous keeps its old definition.
            if (previous && previous->currentGetBooleanDefault(K::Unique, false))
                continue;
            const QStringList fields = columnList(index->currentGetStringDefault(K::indexFields, QString()));
            // A column the table gets only now is empty in every row.
            if (fields.isEmpty() || !hasColumns(columns, fields))
                continue;
            // Each inner group is a set of index values occurring more than once, and the sum adds
            // up their rows. Values A, A, A, B, B, C give groups of 3 and 2, so the result is 5,
            // with the first row of each group counted as well. The derived table carries the
            // alias D because SQL Server demands one.
            QString sql = QStringLiteral("SELECT SUM(N) FROM (SELECT COUNT(*) AS N FROM ") + tableName;
            if (!emptyValuesRepeat) {
                // Rows with an empty column do not repeat in a unique index.
                QStringList filled;
                for (const QString& f : fields)
                    filled << QStringLiteral("(") + f + QStringLiteral(" IS NOT NULL)");
                // With several columns, one empty column is enough to keep a row out of the check.
                sql += QStringLiteral(" WHERE ") + filled.join(QStringLiteral(" AND "));
            }
            const QString list = fields.join(QLatin1Char(','));
            sql += QStringLiteral(" GROUP BY ") + list + QStringLiteral(" HAVING COUNT(*) > 1) D");
            QSqlQuery q(connection->Database());
            q.setForwardOnly(true);
            if (!q.exec(sql) || !q.next())
                throw EDatabseCreator(Format(_(QStringLiteral("Nelze ověřit jedinečný index \"%s\" tabulky \"%s\" !")),
                    { indexName, tableName }));
            // SUM over no groups gives null, which toLongLong turns into 0, so a table without
            // repeats needs no separate case.
            const qint64 repeated = q.value(0).toLongLong();
            if (repeated == 0)
                continue;
            // The pointer leads into previousStructure, which must stay unchanged until the loop
            // below has cloned the definition.
            omitted.append({ indexName, previous });
            warnings << Format(_(QStringLiteral("Upozornění: jedinečný index \"%s\" tabulky \"%s\" nebyl vytvořen, "
                                                "protože %s záznamů tabulky má stejné hodnoty sloupců \"%s\".")),
                { indexName, tableName, QString::number(repeated), list });
        }
        // An index that only becomes unique keeps its previous form, so that
        // no index the database has is dropped.
        auto leaveOut = [&](TGConfigurationContainer* in, const QString& indexName,
                            const TGConfigurationContainer* previous) {
            // A structure that does not have the index is left as it is, so the previous form is
            // not added where the index was missing.
            if (!in->currentFindElement(indexName))
                return;
            in->currentDeleteItem(indexName);
            // Each structure receives its own clone, since the same previous definition can be put
            // into several of them.
            if (previous)
                in->currentAddItem(indexName, previous->clone());
        };
        for (const auto& [indexName, previous] : omitted) {
            leaveOut(indexes, indexName, previous);
            for (TGConfigurationContainer* other : alsoFrom) {
                TGConfigurationContainer* otherTable = other ? other->currentFindElement(tableName) : nullptr;
                TGConfigurationContainer* otherIndexes
                    = otherTable && otherTable->isContainer() ? otherTable->currentFindElement(K::Indexes) : nullptr;
                if (otherIndexes && otherIndexes->isContainer())
                    leaveOut(otherIndexes, indexName, previous);
            }
        }
    }
    return warnings;
}

// A work table with rows may hold the only copy of a table whose rebuild
// broke off; it is neither dropped nor left behind unnoticed.
void TDatabaseCreator::checkWorkTableEmpty(const QString& tableName)
{
    // An absent or empty work table passes, and the callers then remove what is left of it. With
    // rows in it the exception comes before anything has been dropped.
    const QString work = kTmp + tableName;
    if (!tableExists(work))
        return;
    if (rowCount(work) > 0)
        throw EDatabseCreator(Format(QStringLiteral("Pomocná tabulka: \"%s\" obsahuje záznamy z nedokončené "
                                                    "restrukturalizace tabulky: \"%s\"!\r\nTabulku nelze zrušit, "
                                                    "záznamy je nutné nejprve převést zpět do tabulky \"%s\"."),
            { work, tableName, tableName }));
}

// Copies the rows and returns how many were left out on the way. The callers add that number to
// the count of the work table and compare the sum with the old table, so a wrong return value
// would make the rebuild fail.
int TDatabaseCreator::transferRows(const QString& sourceTable, const QString& destinationTable,
    const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns, bool destinationHasKey,
    IDBProgress* progress)
{
    // A transfer function, when set, replaces both built-in ways. It gets the shared columns and
    // the bar index 1, and its result is taken as the number of rows left out.
    if (m_transfer)
        return m_transfer(sourceTable, destinationTable, columns, progress, 1);
    // With no shared columns nothing is copied and the result is 0. For a table of 5 rows the
    // caller then compares 0 + 0 with 5 and stops before the drop.
    if (!destinationHasKey) {
        // Rows of a table without a key cannot be written one by one; they
        // go over in one statement, which fails as a whole or not at all.
        if (columns.isEmpty())
            return 0;
        // The same list names the target and the source columns, so values go by name even when
        // the two tables have them in a different order.
        const QString list = columns.join(QLatin1Char(','));
        executeSQL(QStringLiteral("INSERT INTO ") + destinationTable + QStringLiteral(" (") + list
            + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + sourceTable);
        return 0;
    }
    TADOConnection* connection = requireConnection();
    const bool firebird = m_databaseType == cdtFirebird;
    TADOQuery source;
    source.setConnection(connection);
    source.setParamCheck(false);
    source.LockType = ltReadOnly;
    source.CommandTimeout = 900;
    // A client cursor holds the rows in memory, so that Firebird keeps no
    // cursor open on the table about to be dropped.
    source.CursorLocation = firebird ? clUseClient : clUseServer;
    source.CursorType = firebird ? ctStatic : ctOpenForwardOnly;
    source.SQL().Add(QStringLiteral("SELECT * FROM ") + sourceTable);
    source.Open();
    TADOQuery destination;
    destination.setConnection(connection);
    destination.setParamCheck(false);
    destination.LockType = ltOptimistic;
    destination.CommandTimeout = 900;
    destination.CursorLocation = clUseClient;
    destination.SQL().Add(QStringLiteral("SELECT * FROM ") + destinationTable);
    // The condition is false for every row, so the query opens empty but with the full set of
    // columns, ready for rows to be appended.
    destination.SQL().Add(QStringLiteral("WHERE (0=1)"));
    destination.setUniqueTable(destinationTable);
    destination.Open();
    setFieldsRequiredAndDefaultExpressionProperties(destination, tableDefinitionCCF, sourceTable);
    QStringList filled;
    // Only rows counted in the result may be missing from the destination; the notes on values put
    // in during the copy come back in filled.
    const int ignored = SQL_transferData(progress, 1, source, destination, 1000, false, nullptr, &filled);
    // Appended, not assigned, so the notes of several rebuilt tables gather in one report.
    m_transferReport += filled;
    // Both queries are closed here, because the caller goes on to drop or rename the tables they
    // read and write.
    destination.Close();
    source.Close();
    return ignored;
}

// Creates the table if it does not exist, otherwise works out the shared columns and passes on to
// the rebuild for the engine.
void TDatabaseCreator::rebuildTable(
    IDBProgress* progressWindow, const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF)
{
    TADOConnection* connection = requireConnection();
    if (!tableExists(tableName)) {
        // A missing table with a filled work table is what a rebuild leaves when it breaks off
        // between dropping the old table and copying the rows back. Creating an empty table now
        // would hide that, so this check stops first.
        checkWorkTableEmpty(tableName);
        SQL_deleteTable(kTmp + tableName, false);
        SQL_createTable(tableName, tableDefinitionCCF, true);
        if (progressWindow) {
            // There are no rows to copy for a new table, so its bar is shown as finished at once.
            progressWindow->SetOneMaxValue(1, 100);
            progressWindow->SetOneBarPosition(1, 100);
        }
        return;
    }
    // The columns both forms share are carried over by name.
    const QStringList oldColumns = connection->GetFieldNames(tableName);
    const TGConfigurationContainer* fields = ChildContainer(tableDefinitionCCF, K::Fields);
    QStringList columns;
    if (fields)
        for (qint32 i = 0; i < fields->currentCount(); ++i) {
            const QString name = fields->currentNames(i);
            for (const QString& o : oldColumns)
                if (o.compare(name, Qt::CaseInsensitive) == 0) {
                    // The spelling and order of the new definition are used. Old columns ID, NAME,
                    // NOTE and new fields Id, Name, Price give Id and Name; NOTE is dropped and
                    // Price is not part of the copy.
                    columns << name;
                    break;
                }
        }
    if (m_databaseType == cdtSQLite)
        rebuildTableSQLite(progressWindow, tableName, tableDefinitionCCF, columns);
    else
        rebuildTableInSteps(progressWindow, tableName, tableDefinitionCCF, columns);
}

// Does the whole rebuild in one transaction: a failure up to the commit rolls back to the old
// table with its rows. Key checking is off meanwhile and is switched on again on every way out
// after that point.
void TDatabaseCreator::rebuildTableSQLite(IDBProgress* progressWindow, const QString& tableName,
    const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns)
{
    TADOConnection* connection = requireConnection();
    const QString work = kTmp + tableName;
    // Inside an open transaction SQLite ignores switching the keys off, and
    // dropping the old table would then delete the rows of every detail
    // whose key cascades.
    if (connection->InTransaction() || !sqlite3_get_autocommit(TADOConnection::SQLiteHandle(connection->Database())))
        throw EDatabseCreator(Format(QStringLiteral("Tabulku: \"%s\" nelze přestavět uvnitř otevřené transakce, "
                                                    "záznamy podřízených tabulek by se ztratily!"),
            { tableName }));
    // Checked before the keys are switched off, so this exception leaves the connection's settings
    // as they were.
    checkWorkTableEmpty(tableName);
    // SQLite's order: keys off outside the transaction, the new table under a
    // work name, copy, drop the old, rename, indexes, key check, commit. The
    // old table is never renamed away, which would repoint the details' keys.
    connection->setForeignKeys(false);
    try {
        QSqlQuery keys(connection->Database());
        // SQLite reports no error when it ignores the switch, so the setting is read back.
        // Anything but 0 stops the rebuild before the old table is touched.
        if (!keys.exec(QStringLiteral("PRAGMA foreign_keys")) || !keys.next() || keys.value(0).toInt() != 0)
            throw EDatabseCreator(Format(QStringLiteral("Tabulku: \"%s\" nelze přestavět, kontrolu cizích klíčů se "
                                                        "nepodařilo vypnout!"),
                { tableName }));
        // Started outside the inner try: if this call itself fails there is nothing to roll back,
        // and the outer handler just restores the key checking.
        connection->BeginTrans();
        try {
            SQL_deleteTable(work, false);
            const bool hasKey = SQL_createTable(work, tableDefinitionCCF, false);
            const int ignored = transferRows(tableName, work, tableDefinitionCCF, columns, hasKey, progressWindow);
            // With 1000 old rows and 3 left out, the work table must hold 997. Any other count
            // rolls back before the old table is dropped.
            if (rowCount(work) + ignored != rowCount(tableName))
                throw EDatabseCreator(Format(QStringLiteral("Počet záznamů převedených do tabulky: \"%s\" nesouhlasí "
                                                            "s počtem záznamů tabulky: \"%s\"!"),
                    { work, tableName }));
            SQL_deleteTable(tableName, true);
            executeSQL(QStringLiteral("ALTER TABLE ") + work + QStringLiteral(" RENAME TO ") + tableName);
            // Made after the rename, so they are built for the final table name. Their names are
            // free by now, because SQLite drops the indexes of a table together with it.
            SQL_createScondaryIndexes(tableName, tableDefinitionCCF);
            QSqlQuery check(connection->Database());
            if (!check.exec(QStringLiteral("PRAGMA foreign_key_check")))
                throw EDatabseCreator(QStringLiteral("PRAGMA foreign_key_check"));
            // The check returns one row per violation, with the name of the offending table in its
            // first column. It covers the whole database, so a violation in a different table also
            // cancels the rebuild.
            if (check.next())
                throw EDatabseCreator(Format(QStringLiteral("Záznamy tabulky: \"%s\" porušují referenční integritu "
                                                            "(tabulka: \"%s\")!"),
                    { tableName, check.value(0).toString() }));
            // Ends the check statement, so that it is no longer active when the transaction
            // commits.
            check.finish();
            connection->CommitTrans();
        } catch (...) {
            // The rollback has to come before the outer handler, because the keys can be switched
            // on again only outside a transaction.
            connection->RollbackTrans();
            throw;
        }
    } catch (...) {
        connection->setForeignKeys(true);
        throw;
    }
    connection->setForeignKeys(true);
}

// Copies the rows twice, from the old table to the work table and from there into a newly created
// table of the final name. Until the old table is dropped it holds the full data; afterwards the
// work table does, until the last count has matched.
void TDatabaseCreator::rebuildTableInSteps(IDBProgress* progressWindow, const QString& tableName,
    const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns)
{
    // Each DDL step takes effect at its own commit (Firebird fills no table
    // made in the same open transaction); the counts guard every drop.
    const QString work = kTmp + tableName;
    checkWorkTableEmpty(tableName);
    SQL_deleteTable(work, false);
    const bool hasKey = SQL_createTable(work, tableDefinitionCCF, false);
    qint64 workRows = 0;
    try {
        const qint64 oldRows = rowCount(tableName);
        const int ignored = transferRows(tableName, work, tableDefinitionCCF, columns, hasKey, progressWindow);
        // Kept beyond the try block as the number the final table has to reach.
        workRows = rowCount(work);
        if (workRows + ignored != oldRows)
            throw EDatabseCreator(Format(QStringLiteral("Počet záznamů převedených do tabulky: \"%s\" nesouhlasí "
                                                        "s počtem záznamů tabulky: \"%s\"!"),
                { work, tableName }));
    } catch (...) {
        // The old table still holds every row; a part copy would only block
        // the next attempt.
        SQL_deleteTable(work, false);
        throw;
    }
    // From here on the work table is the full copy, so the steps below stand outside the try block
    // and do not remove it on failure. Its rows then make checkWorkTableEmpty stop the next
    // attempt.
    SQL_deleteTable(tableName, true);
    SQL_createTable(tableName, tableDefinitionCCF, true);
    SQL_appendData(work, tableName);
    // No rows may be left out on the way back, so the counts must be equal: if 997 rows reached
    // the work table, the final table must have 997.
    if (rowCount(tableName) != workRows)
        throw EDatabseCreator(Format(QStringLiteral("Počet záznamů převedených zpět do tabulky: \"%s\" nesouhlasí "
                                                    "s počtem záznamů tabulky: \"%s\"!"),
            { tableName, work }));
    SQL_deleteTable(work, false);
}

// ---------------------------------------------------------------- stored structures

namespace {

// Builds the query on SYS_DDEF and returns it unopened. The where argument is just the comparison
// operator, "=" for the own row or "<>" for those of the other applications. The application ID is
// bound as a parameter, while columns and order go into the text as they are and must come from
// the code.
std::unique_ptr<TADOQuery> ddefQuery(TADOConnection* connection, const QString& columns, const QString& where,
    const QString& applicationID, const QString& order = {})
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    // With a client-side cursor the number of records is known after opening; mergeAllApplications
    // uses it as the maximum of its progress bar.
    q->CursorLocation = clUseClient;
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + kDDEF + QStringLiteral(" where (applicationID ")
        + where + QStringLiteral(" :applicationID)");
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    q->SQL().setText(sql);
    q->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    return q;
}

// Adds the calling method and the table name to the engine's message.
void openOrFail(TADOQuery& q, const QString& method)
{
    try {
        q.Open();
    } catch (const Exception& e) {
        wrapped(MethodErrorText(method) + QLatin1Char(' ') + Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), { kDDEF }), e);
    }
}

// A missing field and one of another type give the same error. The reference belongs to the query
// and must not be used after it is gone.
TField& blobField(TADOQuery& q, const QString& name, const QString& method)
{
    TField* f = q.FindField(name);
    if (!f || !f->IsBlob())
        throw EDatabseCreator(MethodErrorText(method) + QLatin1Char(' ')
            + Format(QStringLiteral("Pole: \"%s\", v tabulce: \"%s\", není typu BLOB!"), { name, kDDEF }));
    return *f;
}

void loadContainer(TGConfigurationContainer* ccf, TField& field)
{
    try {
        ccf->loadFromBlobField(&field);
    } catch (const Exception& e) {
        wrapped(QStringLiteral("Chyba při načítání struktury databáze!"), e);
    }
}

// Moves to the row of the application (its stored key may carry blanks) or
// inserts one.
void editOrInsert(TADOQuery& q, const QString& applicationID)
{
    // The stored key is trimmed but the argument is not, so it has to come without surrounding
    // blanks. On return the query is in edit or insert mode, and the caller has to finish it,
    // which postOrCancel does.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed() == applicationID) {
            q.Edit();
            return;
        }
    q.Append();
    q.FieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
}

// Runs the assignments and posts the record. If either throws, the edit is cancelled and the
// exception passed on, so a partly filled record is not written.
void postOrCancel(TADOQuery& q, const std::function<void()>& set)
{
    try {
        set();
        q.Post();
    } catch (...) {
        q.Cancel();
        throw;
    }
}

} // namespace

// Writes the containers to the row of this application, adding the row if there is none. A null
// container leaves the stored column as it is, so structure and objects can be saved separately,
// while both time stamps are set on each call.
void TDatabaseCreator::storeDBStructureToDatabase(const TGConfigurationContainer* dbStructureCCF,
    const TGConfigurationContainer* dbObjectsCCF, TDateTime versionTimeStamp)
{
    Wait wait;
    const QString method = QStringLiteral("TDatabaseCreator.storeDBStructureAndRefIntegrityToDatabase");
    auto q = ddefQuery(requireConnection(), QStringLiteral("*"), QStringLiteral("="), m_applicationID);
    openOrFail(*q, method);
    editOrInsert(*q, m_applicationID);
    postOrCancel(*q, [&] {
        q->FieldByName(QStringLiteral("VersionTimeStamp")).setAsDateTime(versionTimeStamp);
        if (dbStructureCCF)
            dbStructureCCF->storeToBlobField(&blobField(*q, QStringLiteral("DatabaseStructureCCF"), method));
        if (dbObjectsCCF)
            dbObjectsCCF->storeToBlobField(&q->FieldByName(QStringLiteral("DatabaseObjectsCCF")));
        q->FieldByName(QStringLiteral("RestructTimeStamp")).setAsDateTime(Now());
    });
}

// Fills the containers from the row of this application and returns the version time stored with
// them. Either pointer may be null if that part is not wanted. Without a matching row it throws
// and leaves the containers untouched.
TDateTime TDatabaseCreator::loadDBStructureFromDatabase(
    TGConfigurationContainer* dbStructureCCF, TGConfigurationContainer* dbObjectsCCF)
{
    Wait wait;
    const QString method = QStringLiteral("TDatabaseCreator.loadDBStructureAndRefIntegrityFromDatabase");
    auto q = ddefQuery(requireConnection(), QStringLiteral("*"), QStringLiteral("="), m_applicationID);
    openOrFail(*q, method);
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->FieldByName(QStringLiteral("applicationID")).AsString().trimmed() != m_applicationID)
            continue;
        const TDateTime version = q->FieldByName(QStringLiteral("VersionTimeStamp")).AsDateTime();
        if (dbStructureCCF)
            loadContainer(dbStructureCCF, blobField(*q, QStringLiteral("DatabaseStructureCCF"), method));
        if (dbObjectsCCF) {
            if (TField* objects = q->FindField(QStringLiteral("DatabaseObjectsCCF")))
                loadContainer(dbObjectsCCF, *objects);
            else
                dbObjectsCCF->Clear();
        }
        return version;
    }
    throw EDatabseCreator(Format(QStringLiteral("Definice databáze pro danou aplikaci není v tabulce: \"%s\" uložena. "
                                                "Strukturu databáze nelze načíst!"),
        { kDDEF }));
}

// Tables missing in the destination are added whatever the times are. Tables in both are overlaid
// when the source is strictly newer; with equal times the destination stays. Tables found only in
// the destination remain, so merging does not remove a table.
void TDatabaseCreator::mergeDBStrucures(TGConfigurationContainer* destDBStructureCCF,
    const TGConfigurationContainer* sourceDBStructureCCF, TDateTime sourceVersionTimeStamp, TDateTime destVersionTimeStamp)
{
    for (qint32 i = 0; i < sourceDBStructureCCF->currentCount(); ++i) {
        const TGConfigurationContainer* source = sourceDBStructureCCF->currentItems(i);
        if (!source->isContainer())
            continue;
        const QString name = sourceDBStructureCCF->currentNames(i);
        TGConfigurationContainer* dest = destDBStructureCCF->currentFindElement(name);
        if (!dest)
            destDBStructureCCF->currentAddItem(name, source->clone());
        else if (sourceVersionTimeStamp > destVersionTimeStamp && dest->isContainer())
            source->copyTo(dest, true);
    }
}

// An object list has the same shape of named containers, so the rule for tables applies to it
// unchanged.
void TDatabaseCreator::mergeDBObjectLists(TGConfigurationContainer* destDBObjectsCCF,
    const TGConfigurationContainer* sourceDBObjectsCCF, TDateTime sourceVersionTimeStamp, TDateTime destVersionTimeStamp)
{
    mergeDBStrucures(destDBObjectsCCF, sourceDBObjectsCCF, sourceVersionTimeStamp, destVersionTimeStamp);
}

// Overlays the stored definitions of the other applications from oldest to newest and inserts the
// caller's own one at the place its time gives it. The own row is excluded from the query, since
// ownCCF stands for it and may differ from what is stored. With structures set, the merge order is
// written to the log as well.
std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::mergeAllApplications(QStringList& log,
    const TGConfigurationContainer* ownCCF, TDateTime versionTimeStamp, const QString& column, bool structures)
{
    Wait wait;
    TGContainerPtr result = TGConfigurationContainer::Create();
    const QString line(74, QLatin1Char('-'));
    auto q = ddefQuery(requireConnection(), QStringLiteral("applicationID, VersionTimeStamp, ") + column,
        QStringLiteral("<>"), m_applicationID, QStringLiteral("VersionTimeStamp"));
    bool opened = true;
    try {
        q->Open();
    } catch (const Exception& e) {
        // A failure to open is logged and not passed on; the result then consists of the own
        // definition alone.
        opened = false;
        log << QStringLiteral("Nelze otevřít tabulku: \"SYS_DDEF\" s definicí databáze pro jednotlivé aplikace "
                              "využívající akt. databázi!")
                + QStringLiteral("\r\n") + e.Message();
    }
    if (structures) {
        log << QStringLiteral("Seznam aplikací v pořadí sloučení") + QStringLiteral(":");
        log << line;
    }
    // Time of the latest definition merged so far. Zero makes the first one count as newer than
    // the still empty result.
    TDateTime last = 0;
    bool ownMerged = false;
    if (opened && !q->IsEmpty()) {
        ProgressWindow progress(DBCreateProgressBar(QStringLiteral("Slučování definic struktur databází"), false, true, false));
        progress->SetMaxValue(q->RecordCount());
        progress->Show();
        TGContainerPtr work = TGConfigurationContainer::Create();
        for (q->First(); !q->Eof(); q->Next()) {
            const QString app = q->FieldByName(QStringLiteral("applicationID")).AsString();
            progress->SetDetailLabelCaption(QStringLiteral("Aplikace") + QStringLiteral(": ") + app);
            const TDateTime t = q->FieldByName(QStringLiteral("VersionTimeStamp")).AsDateTime();
            // The structure column must be a BLOB; the objects column is taken as it is found.
            TField& field = structures ? blobField(*q, column, QStringLiteral("TDatabaseCreator.addDBStructuresFromOtherApplications"))
                                       : q->FieldByName(column);
            // The container is reused for each row, so the tables of the previous application have
            // to go before the next load.
            work->Clear();
            loadContainer(work.get(), field);
            progress->Step();
            // The own definition goes in just before the first newer one. With others at times 10
            // and 30 and the own at 20, the order is 10, 20, 30. An application with exactly the
            // own time is merged first, and the own definition then merely adds the tables that
            // are still missing.
            if (t > versionTimeStamp && !ownMerged) {
                mergeDBStrucures(result.get(), ownCCF, versionTimeStamp, last);
                last = versionTimeStamp;
                ownMerged = true;
                if (structures)
                    log << m_applicationID + QStringLiteral("   ->   č.r.: ") + DateTimeToStr(versionTimeStamp)
                            + QStringLiteral(" (akt. aplikace)");
            }
            mergeDBStrucures(result.get(), work.get(), t, last);
            last = t;
            if (structures)
                log << app + QStringLiteral("   ->   č.r.: ") + DateTimeToStr(t);
        }
    }
    // Reached when no other application is newer, when there are none, or when the table could not
    // be opened. The own definition is then merged last.
    if (!ownMerged) {
        mergeDBStrucures(result.get(), ownCCF, versionTimeStamp, last);
        if (structures)
            log << m_applicationID + QStringLiteral("   ->   ") + QStringLiteral("č.r.") + QStringLiteral(": ")
                    + DateTimeToStr(versionTimeStamp) + QStringLiteral(" (") + QStringLiteral("Akt. aplikace")
                    + QStringLiteral(")");
    }
    if (structures)
        log << QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
    return result;
}

std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::mergeDBStructuresOfAllApplications(
    QStringList& log, const TGConfigurationContainer* dbStructureCCF, TDateTime versionTimeStamp)
{
    return mergeAllApplications(log, dbStructureCCF, versionTimeStamp, QStringLiteral("DatabaseStructureCCF"), true);
}

// Passes false for structures, so no list of applications is logged; a failure to open SYS_DDEF is
// still entered in the log.
std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::mergeDBObjectsOfAllApplications(
    QStringList& log, const TGConfigurationContainer* dbObjectsCCF, TDateTime versionTimeStamp)
{
    return mergeAllApplications(log, dbObjectsCCF, versionTimeStamp, QStringLiteral("DatabaseObjectsCCF"), false);
}

// Returns 0 both when the application has no row and when its time stamp is null, so the caller
// cannot tell these cases apart.
TDateTime TDatabaseCreator::getReportsTimestampFromDatabase()
{
    Wait wait;
    auto q = ddefQuery(requireConnection(), QStringLiteral("applicationID,ReportsVersionTimeStamp"), QStringLiteral("="),
        m_applicationID);
    openOrFail(*q, QStringLiteral("TDatabaseCreator.getReportsTimestampFromDatabase"));
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->FieldByName(QStringLiteral("applicationID")).AsString().trimmed() != m_applicationID)
            continue;
        TField& f = q->FieldByName(QStringLiteral("ReportsVersionTimeStamp"));
        return f.IsNull() ? 0 : f.AsDateTime();
    }
    return 0;
}

// Touches just the reports time stamp and leaves the stored structure alone. If the application
// has no row yet, one is added with the ID and this time.
void TDatabaseCreator::setReportsTimestampToDatabase(TDateTime timestamp)
{
    Wait wait;
    auto q = ddefQuery(requireConnection(), QStringLiteral("*"), QStringLiteral("="), m_applicationID);
    openOrFail(*q, QStringLiteral("TDatabaseCreator.setReportsTimestampFromDatabase"));
    editOrInsert(*q, m_applicationID);
    postOrCancel(*q, [&] { q->FieldByName(QStringLiteral("ReportsVersionTimeStamp")).setAsDateTime(timestamp); });
}
