/*
 * Converts the data of an older database while its structure is upgraded. The three restructure
 * hooks call their base first and then compare the old version's date with the limit of each data
 * step. The steps go through runStep, which logs a failure and lets the following ones continue.
 * Some steps rebuild tables from the new merged structure, and one changes the column types in
 * that structure before tables are made from it. RebuildTablesForServer copies whole tables
 * through work tables and stops at the first failure.
 */
#include "client/RefektaDBStructure.h"

#include "database/DBInteraction.h"
#include "database/DBPasswordHash.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DBStructureKeys.h"
#include "database/DBUtils.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "frame/ADModule.h"
#include "frame/AHierarchy.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/CodePage1250.h"

#include <QDate>

#include <vector>

namespace K = DBStructureKeys;

namespace {

const QString kBreak = QStringLiteral("\r\n");
const QString kMemberships = QStringLiteral("PrirazeniOsobDoPristSkup");
// RebuildTablesForServer fills a table with this prefix and then renames it to the real name. A
// table of that name left by a broken run is deleted by the next one, so no real table may start
// with it.
const QString kWorkPrefix = QStringLiteral("tmpu_");

TRefektaDBStructure::TPersonPhotoMove& personPhotoMove()
{
    // Empty until SetPersonPhotoMove is called; the photo step then finds no function and moves
    // nothing.
    static TRefektaDBStructure::TPersonPhotoMove move;
    return move;
}

std::function<void(const char*)>& upgradeSeam()
{
    static std::function<void(const char*)> seam;
    return seam;
}

void atSeam(const char* point)
{
    // Without a seam the call does nothing. What a seam throws counts as a failure at that point:
    // runStep calls this inside its try block, and membershipsPerWorkingRelation inside the one
    // that rolls back.
    if (upgradeSeam())
        upgradeSeam()(point);
}

// The message with the failures it carries, outermost first.
QString fullMessage(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    // Other exceptions carry no inner ones, so their what() text, read in the local 8-bit
    // encoding, is the whole message.
    if (!ex)
        return QString::fromLocal8Bit(e.what());
    QStringList parts;
    // An outer message A with an inner message B gives two lines, A and then B. Levels without a
    // text are skipped and leave no blank line.
    for (const Exception* x = ex; x; x = x->inner())
        if (!x->Message().isEmpty())
            parts << x->Message();
    return parts.join(kBreak);
}

bool hasColumn(TADOConnection* connection, const QString& table, const QString& column)
{
    // Letter case is ignored because engines report names differently; Oracle, for one, turns
    // unquoted names into capitals.
    for (const QString& name : connection->GetFieldNames(table))
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool hasTable(TADOConnection* connection, const QString& table)
{
    for (const QString& name : connection->GetTableNames())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const TGConfigurationContainer* requiredDefinition(const TGConfigurationContainer* structure, const QString& table)
{
    const TGConfigurationContainer* definition = ChildContainer(structure, table);
    // A missing table throws here, so callers can use the result without a null check. The
    // definition still belongs to the structure passed in.
    if (!definition)
        throw Exception(Format(QStringLiteral("Tabulka: \"%s\" chybí v nové definici struktury databáze!"), { table }));
    return definition;
}

// A day of a date column, null for an empty one.
QVariant dayOf(const TField& field)
{
    // The null keeps the type QDate, so a missing date is still passed on as a date value and not
    // as an untyped variant.
    if (field.IsNull())
        return QVariant(QMetaType(QMetaType::QDate));
    const TDateTime value = field.AsDateTime();
    // A stored value of 0 counts as an empty date as well, so it goes back into the table as NULL.
    if (value == 0)
        return QVariant(QMetaType(QMetaType::QDate));
    return QDateTimeFromDateTime(value).date();
}

QString valueText(const QVariant& value)
{
    // These texts are for the log and not for SQL: 5 March 2012 becomes 5.3.2012, and a quote
    // inside a text is not doubled.
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("d.M.yyyy"));
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

const TSysCharSet& keyFieldDelimiters()
{
    static const TSysCharSet set { ' ', ',', ';' };
    return set;
}

QStringList keyFields(const QString& text)
{
    QStringList list;
    const int n = WordCount(text, keyFieldDelimiters());
    // Words are numbered from 1, hence the bounds of the loop. The text "KodTypu;Kod" gives the
    // two names KodTypu and Kod, in that order, which PropagateForeignKeyTypes relies on to pair
    // columns.
    for (int i = 1; i <= n; ++i)
        list << ExtractWord(i, text, keyFieldDelimiters()).trimmed();
    return list;
}

TGConfigurationContainer* childOf(TGConfigurationContainer* parent, const QString& name)
{
    // A null parent gives null again, so lookups can be nested and the caller checks the last
    // result.
    if (!parent || !parent->isContainer())
        return nullptr;
    TGConfigurationContainer* child = parent->currentFindElement(name);
    return child && child->isContainer() ? child : nullptr;
}

} // namespace

// ---------------------------------------------------------------- set-up

void TRefektaDBStructure::SetPersonPhotoMove(TPersonPhotoMove move)
{
    personPhotoMove() = std::move(move);
}

bool TRefektaDBStructure::HasPersonPhotoMove()
{
    return bool(personPhotoMove());
}

void TRefektaDBStructure::SetUpgradeSeam(std::function<void(const char* point)> seam)
{
    upgradeSeam() = std::move(seam);
}

TDateTime RefektaUpgradeDate20091208()
{
    // Two hooks share this limit, the table rebuild for the servers and the conversion of users,
    // so a change here moves both.
    static const TDateTime date = EncodeDate(2009, 12, 8);
    return date;
}

// ---------------------------------------------------------------- reporting

void TRefektaDBStructure::runStep(
    TADOConnection* connection, const QString& title, const char* point, const std::function<void()>& step)
{
    try {
        // The exception is not passed on. The step counts as failed, its text goes to the log, and
        // the hook continues with the next step, so a step must not rely on an earlier one having
        // succeeded.
        atSeam(point);
        step();
    } catch (const std::exception& e) {
        const QString text = Format(QStringLiteral("Krok upgradu dat: \"%s\" skončil chybou, jeho data nebyla "
                                                   "převedena!"),
                                 { title })
            + kBreak + fullMessage(e);
        DB_AddRecordToLog(*connection, FApplicationID, restructureUserName(),
            QStringLiteral("Chyba při upgrade dat databáze"), QStringLiteral("Systém"), text);
        // The log of the run is optional, while the record in the database is written in either
        // case.
        if (QStringList* log = restructureLog())
            *log << kBreak + QStringLiteral("Chyba při upgrade dat databáze") + kBreak + text;
    }
}

void TRefektaDBStructure::report(TADOConnection* connection, const QString& title, const QStringList& lines)
{
    // This is for rows that a step had to leave out; with none there is no record. It does not end
    // the step, and membershipsPerWorkingRelation calls it on success and on failure alike.
    if (lines.isEmpty())
        return;
    const QString text = Format(QStringLiteral("Krok upgradu dat: \"%s\""), { title }) + kBreak + lines.join(kBreak);
    DB_AddRecordToLog(*connection, FApplicationID, restructureUserName(),
        QStringLiteral("Upgrade dat databáze - nepřevedené záznamy"), QStringLiteral("Systém"), text);
    if (QStringList* log = restructureLog())
        *log << kBreak + QStringLiteral("Upgrade dat databáze - nepřevedené záznamy") + kBreak + text;
}

// ---------------------------------------------------------------- steps

void TRefektaDBStructure::numberRows(TADOConnection* connection, TDatabaseCreator* creator, const QString& table)
{
    // Oracle takes INTEGER as a number of 38 digits, so the nine-digit type is named there
    // explicitly.
    const QString type
        = creator->connectedDatabaseType() == cdtOracle ? QStringLiteral("NUMBER(9)") : QStringLiteral("INTEGER");
    creator->executeSQL(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ID ") + type);
    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.SQL().setText(QStringLiteral("SELECT * FROM ") + table);
    // The edits below are written back through the data set, and this names the table they go to.
    q.setUniqueTable(table);
    q.Open();
    // Three rows get the numbers 1, 2 and 3. The query has no ORDER BY, so the numbers tell rows
    // apart but say nothing about their order.
    int id = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        q.Edit();
        q.FieldByName(QStringLiteral("ID")).setAsInteger(++id);
        q.Post();
    }
}

void TRefektaDBStructure::copyPortalPasswords(TADOConnection* connection, TDatabaseCreator* creator,
    const TGConfigurationContainer* originalMerged, const TGConfigurationContainer* newMerged)
{
    const QString person = QStringLiteral("Osoba");
    // Osoba is brought to its new definition first, because the updates below write into its
    // column PortalisPassword.
    creator->SQL_restructureTable(nullptr, person, requiredDefinition(newMerged, person), originalMerged, false);
    // The rebuild turns SQLite's keys on again; the run works without them
    // until it creates them.
    if (creator->connectedDatabaseType() == cdtSQLite)
        connection->setForeignKeys(false);
    TADOQuery web;
    web.setConnection(connection);
    web.CursorLocation = clUseClient;
    web.SQL().setText(QStringLiteral("SELECT RC, VstupniUdaj FROM NastaveniOsobyProWeb"));
    web.Open();
    // The web portal reads the text in its own encoding: it goes over as
    // it is stored.
    for (web.First(); !web.Eof(); web.Next()) {
        const TField& value = web.FieldByName(QStringLiteral("VstupniUdaj"));
        if (value.IsNull())
            continue;
        // The condition fills in a value just where Osoba has none, so an existing one is kept.
        // With several rows for one RC the first that is not empty wins, and running the step
        // again does not replace it.
        connection->Execute(QStringLiteral("UPDATE Osoba SET PortalisPassword = ? WHERE (RC = ?) AND "
                                           "((PortalisPassword IS NULL) OR (PortalisPassword = ''))"),
            { value.AsString(), web.FieldByName(QStringLiteral("RC")).AsString() });
    }
}

void TRefektaDBStructure::membershipsPerWorkingRelation(TADOConnection* connection, TDatabaseCreator* creator,
    const TGConfigurationContainer* originalMerged, const TGConfigurationContainer* newMerged)
{
    // The column OsobniCislo marks the new form of the table. If it is there, the conversion is
    // done already and a repeated run leaves the rows alone.
    if (!hasTable(connection, kMemberships) || hasColumn(connection, kMemberships, QStringLiteral("OsobniCislo")))
        return;
    // The definition is fetched before anything is deleted, so if it is missing the step ends with
    // the old rows still in place.
    const TGConfigurationContainer* definition = requiredDefinition(newMerged, kMemberships);
    const QString title = QStringLiteral("Převod přiřazení osob do přístupových skupin na pracovní poměry");

    struct Row {
        // The order is that of the columns in the INSERT below and in the heading of text(): Kod,
        // RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo. All three have to change
        // together.
        QVariantList values;
        QString text() const
        {
            QStringList parts;
            for (const QVariant& v : values)
                parts << valueText(v);
            return QStringLiteral("Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo: ")
                + parts.join(QStringLiteral(", "));
        }
    };
    // The rows wait in memory, since the table they come from is emptied and rebuilt before they
    // go back.
    std::vector<Row> rows;
    QStringList lines;
    {
        // The inner block ends the life of both queries before the table is deleted, so no open
        // cursor holds it.
        TADOQuery q;
        q.setConnection(connection);
        q.CursorLocation = clUseClient;
        // Each membership is combined with each working relation of the same person: one
        // membership and two relations give two rows, with the same validity dates but a different
        // OsobniCislo or DatumNastupu.
        q.SQL().setText(QStringLiteral("SELECT P.Kod, P.RC, W.OsobniCislo, W.DatumNastupu, P.PlatnostOd, "
                                       "P.PlatnostDo FROM PrirazeniOsobDoPristSkup P, PracovniPomer W "
                                       "WHERE W.RC = P.RC"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            rows.push_back({ { q.Fields().Fields(0)->AsString(), q.Fields().Fields(1)->AsString(),
                q.Fields().Fields(2)->AsString(), dayOf(*q.Fields().Fields(3)), dayOf(*q.Fields().Fields(4)),
                dayOf(*q.Fields().Fields(5)) } });
        // A membership of a person without a working relation has no row
        // to go to; it is named, so that it can be entered again.
        TADOQuery lost;
        lost.setConnection(connection);
        lost.CursorLocation = clUseClient;
        lost.SQL().setText(QStringLiteral("SELECT P.Kod, P.RC, P.PlatnostOd, P.PlatnostDo FROM "
                                          "PrirazeniOsobDoPristSkup P WHERE NOT EXISTS (SELECT * FROM "
                                          "PracovniPomer W WHERE W.RC = P.RC)"));
        lost.Open();
        for (lost.First(); !lost.Eof(); lost.Next())
            lines << QStringLiteral("Osoba nemá pracovní poměr, přiřazení bylo zrušeno (Kod, RC, PlatnostOd, "
                                    "PlatnostDo: ")
                    + QStringList { valueText(lost.Fields().Fields(0)->AsString()),
                          valueText(lost.Fields().Fields(1)->AsString()), valueText(dayOf(*lost.Fields().Fields(2))),
                          valueText(dayOf(*lost.Fields().Fields(3))) }
                          .join(QStringLiteral(", "))
                    + QLatin1Char(')');
    }

    // SQLite changes its schema inside a transaction, so there the step is
    // one: a failure keeps the old rows. Elsewhere the emptied table may be
    // left behind, and every row that did not go back is written out whole.
    const bool transactional = creator->connectedDatabaseType() == cdtSQLite;
    // The counter lives outside the try block, so the handler below knows which rows had not been
    // dealt with when the failure came.
    size_t next = 0;
    bool emptied = false;
    if (transactional)
        connection->BeginTrans();
    try {
        connection->Execute(QStringLiteral("DELETE FROM ") + kMemberships);
        // Set after the DELETE has succeeded. If the DELETE itself fails the rows are still in the
        // table, and the handler must not report them as lost.
        emptied = true;
        if (transactional) {
            // Deleting and creating stay within the open transaction, so a rollback also brings
            // back the old form of the table with its rows.
            creator->SQL_deleteTable(kMemberships, true);
            creator->SQL_createTable(kMemberships, definition, true);
        } else {
            creator->SQL_restructureTable(nullptr, kMemberships, definition, originalMerged, false);
        }
        atSeam("memberships.reinsert");
        for (; next < rows.size(); ++next) {
            // A refused row is noted and the loop goes on, so one bad record does not cost the
            // others. The counter moves past it as well, which keeps it from being listed a second
            // time below.
            try {
                connection->Execute(QStringLiteral("INSERT INTO PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, "
                                                   "DatumNastupu, PlatnostOd, PlatnostDo) VALUES (?, ?, ?, ?, ?, ?)"),
                    rows[next].values);
            } catch (const std::exception& e) {
                lines << QStringLiteral("Záznam nelze vložit (") + rows[next].text() + QStringLiteral("): ")
                        + fullMessage(e);
            }
        }
        if (transactional)
            connection->CommitTrans();
    } catch (...) {
        if (transactional) {
            connection->RollbackTrans();
        } else if (emptied) {
            // If the rebuild fails before the first insert, next is still 0 and all rows are
            // listed; after a complete loop it equals the size and none are.
            for (; next < rows.size(); ++next)
                lines << QStringLiteral("Záznam nebyl vrácen do tabulky (") + rows[next].text() + QLatin1Char(')');
        }
        // The report comes after the rollback; a log record written earlier on this connection
        // would be undone with the rest.
        report(connection, title, lines);
        // Passed on so that runStep logs the step as failed, in addition to the rows reported
        // here.
        throw;
    }
    report(connection, title, lines);
}

void TRefektaDBStructure::convertUsers(TADOConnection* connection)
{
    const QString quickMenu = QStringLiteral("QuickMenu");
    QStringList lines;
    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.SQL().setText(QStringLiteral("SELECT * FROM SYS_USR WHERE (applicationID = :applicationID)"));
    // SYS_USR is filtered by application, so the accounts of other applications in the same table
    // are left as they are.
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = FApplicationID;
    q.setUniqueTable(QStringLiteral("SYS_USR"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // The try block is inside the loop: a user that cannot be converted is reported by name,
        // and the rest are still handled.
        try {
            q.Edit();
            TField& password = q.FieldByName(QStringLiteral("Passwd"));
            const QByteArray stored = password.IsNull() ? QByteArray() : password.AsBytes();
            // A login since the new program came writes the salted form
            // already; turned again it would lock the user out.
            if (!stored.isEmpty() && !IsHashedStoredPassword(stored)) {
                // The old bytes go through ScrambleAnsiPassword first and are then read as code
                // page 1250, because the scrambling works on bytes while MakeStoredPassword takes
                // text. Swapping the two would change the letters outside ASCII.
                const QByteArray converted = MakeStoredPassword(FromCP1250(ScrambleAnsiPassword(stored)));
                // An empty result is stored as NULL, the same as for a user who had nothing stored
                // before.
                if (converted.isEmpty())
                    password.Clear();
                else
                    password.setAsBytes(converted);
            }
            TField& settings = q.FieldByName(QStringLiteral("UserSettingCCF"));
            if (!settings.IsNull()) {
                TGContainerPtr container = TGConfigurationContainer::Create();
                container->loadFromBlobField(&settings);
                // The settings are written back just when the item was found, so other users keep
                // their stored blob byte for byte.
                if (container->currentFindElement(quickMenu)) {
                    container->currentDeleteItem(quickMenu);
                    container->storeToBlobField(&settings);
                }
            }
            q.Post();
        } catch (const std::exception& e) {
            // The failure may come before Edit or after Post, so the state is checked first.
            // Cancel drops the half-made change, and the loop moves on from a row that is not
            // being edited.
            if (q.State() == dsEdit)
                q.Cancel();
            lines << Format(QStringLiteral("Uživatel: \"%s\" nebyl převeden: "),
                         { q.FieldByName(QStringLiteral("UserName")).AsString() })
                    + fullMessage(e);
        }
    }
    report(connection, QStringLiteral("Převod hesel a nastavení uživatelů"), lines);
    // The settings of the signed-in user are also held in memory. Without this, saving them later
    // would write the removed item back.
    if (TAbstractDataModule* module = MainDataModule())
        if (module->security && module->security->userSettingCCF
            && module->security->userSettingCCF->currentFindElement(quickMenu))
            module->security->userSettingCCF->currentDeleteItem(quickMenu);
}

// ---------------------------------------------------------------- hooks

void TRefektaDBStructure::restructure_afterDeleteForeignKeys(TADOConnection* _restructureConnection,
    TDatabaseCreator* _DBCreator, TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
    const TGConfigurationContainer* _originalMergedDBStructureCCF,
    const TGConfigurationContainer* _newMergedDBStructureCCF)
{
    TDBStructure::restructure_afterDeleteForeignKeys(_restructureConnection, _DBCreator, _oldVersionTimeStamp,
        _newVersionTimeStamp, _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
    // Without an old version date above 0 there is no step to choose, and just the base class has
    // done its work.
    if (!(_oldVersionTimeStamp > 0))
        return;
    TADOConnection* c = _restructureConnection;
    // The limits are independent and each older step runs too: a database dated 10 January 2010
    // skips the first two steps and runs the last three, in this order.
    if (_oldVersionTimeStamp < EncodeDate(2008, 11, 4))
        runStep(c, QStringLiteral("Doplnění ID karet"), "afterDeleteForeignKeys.1",
            [&] { numberRows(c, _DBCreator, QStringLiteral("Karta")); });
    if (_oldVersionTimeStamp < EncodeDate(2010, 1, 1))
        runStep(c, QStringLiteral("Převzetí hesel portálu do osob"), "afterDeleteForeignKeys.2",
            [&] { copyPortalPasswords(c, _DBCreator, _originalMergedDBStructureCCF, _newMergedDBStructureCCF); });
    if (_oldVersionTimeStamp < EncodeDate(2010, 1, 27))
        runStep(c, QStringLiteral("Doplnění ID pracovních poměrů"), "afterDeleteForeignKeys.3",
            [&] { numberRows(c, _DBCreator, QStringLiteral("PracovniPomer")); });
    // This stands before the memberships step because that one creates its table from the same
    // structure and so gets the adjusted types.
    if (_oldVersionTimeStamp < EncodeDate(2012, 3, 28))
        runStep(c, QStringLiteral("Sjednocení typů sloupců cizích klíčů"), "afterDeleteForeignKeys.4", [&] {
            // The run owns the merged structure; its tables are made from it
            // right after this hook, so the types have to change in it.
            PropagateForeignKeyTypes(const_cast<TGConfigurationContainer*>(_newMergedDBStructureCCF));
        });
    if (_oldVersionTimeStamp < EncodeDate(2013, 6, 24))
        runStep(c, QStringLiteral("Převod přiřazení osob do přístupových skupin na pracovní poměry"),
            "afterDeleteForeignKeys.5", [&] {
                membershipsPerWorkingRelation(c, _DBCreator, _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
            });
}

void TRefektaDBStructure::restructure_beforeCreateForeignKeys(TADOConnection* _restructureConnection,
    TDatabaseCreator* _DBCreator, TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
    const TGConfigurationContainer* _originalMergedDBStructureCCF,
    const TGConfigurationContainer* _newMergedDBStructureCCF)
{
    TDBStructure::restructure_beforeCreateForeignKeys(_restructureConnection, _DBCreator, _oldVersionTimeStamp,
        _newVersionTimeStamp, _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
    const TConnectedDatabaseType db = _DBCreator->connectedDatabaseType();
    // The rebuild is limited to MSSQL and Oracle databases older than the shared date; on other
    // engines this hook adds nothing to the base class.
    if (!(_oldVersionTimeStamp > 0 && _oldVersionTimeStamp < RefektaUpgradeDate20091208()
            && (db == cdtMSSQL || db == cdtOracle)))
        return;
    TADOConnection* c = _restructureConnection;
    runStep(c, QStringLiteral("Upgrade struktury tabulek"), "beforeCreateForeignKeys", [&] {
        // The counting function is passed in, so RebuildTablesForServer needs no connection of its
        // own. It is called for the old table and for the work table, and both counts have to come
        // from the same connection as the copy.
        RebuildTablesForServer(*_DBCreator, _newMergedDBStructureCCF, [c](const QString& table) {
            TADOQuery q;
            q.setConnection(c);
            q.SQL().setText(QStringLiteral("SELECT COUNT(*) FROM ") + table);
            q.Open();
            return qint64(q.Fields().Fields(0)->Value().toLongLong());
        });
    });
}

void TRefektaDBStructure::restructure_after(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
    TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
    const TGConfigurationContainer* _originalMergedDBStructureCCF,
    const TGConfigurationContainer* _newMergedDBStructureCCF)
{
    TDBStructure::restructure_after(_restructureConnection, _DBCreator, _oldVersionTimeStamp, _newVersionTimeStamp,
        _originalMergedDBStructureCCF, _newMergedDBStructureCCF);
    TADOConnection* c = _restructureConnection;
    if (_oldVersionTimeStamp > 0) {
        if (_oldVersionTimeStamp < EncodeDate(2008, 5, 27))
            runStep(c, QStringLiteral("Přesun fotografií osob"), "after.1", [&] {
                // If no function was set the step ends without an error, so nothing is logged
                // about photos that were not moved.
                if (personPhotoMove())
                    personPhotoMove()(*c);
            });
        // The step runs once per upgrade from an older version, but convertUsers still checks each
        // password, as some may have the new form already.
        if (_oldVersionTimeStamp < RefektaUpgradeDate20091208())
            runStep(c, QStringLiteral("Převod hesel a nastavení uživatelů"), "after.2", [&] { convertUsers(c); });
        if (_oldVersionTimeStamp < EncodeDate(2011, 8, 31))
            runStep(c, QStringLiteral("Kopie práv portálu \"prohlizeni\" na \"prohl_refekta\""), "after.3", [&] {
                // The rows for 'prohlizeni' stay, and each gets a twin with 'prohl_refekta' and
                // the same values. Nothing here looks for existing twins; the version date alone
                // keeps the copy from being made again.
                c->Execute(QStringLiteral("INSERT INTO PravaProPortalis (RC, TypPrava, Hodnota, Osoby, Skupiny, "
                                          "Priznak) SELECT RC, 'prohl_refekta', Hodnota, Osoby, Skupiny, Priznak "
                                          "FROM PravaProPortalis WHERE TypPrava = 'prohlizeni'"));
            });
        if (_oldVersionTimeStamp < EncodeDate(2012, 1, 24))
            runStep(c, QStringLiteral("Čísla tlačítek v terminálech"), "after.4", [&] {
                // The statement has no WHERE: every row takes its button number from
                // kodVTerminalu, whatever the column held before.
                c->Execute(QStringLiteral("UPDATE MapovaniJidlaVTerminalu SET CisloTlacitkaVTerminalu = "
                                          "kodVTerminalu"));
            });
    }
    // This stands outside the version check and outside runStep: the hierarchy is rebuilt on each
    // call, also for an old date of 0, and a failure here leaves the hook as an exception.
    THierarchyList::RegenerateHierarchy(c, QStringLiteral("Rozdeleni"), QStringLiteral("KodTypuRozdeleni;Kod"),
        QStringLiteral("RozdeleniRodice;Rodic"), QStringLiteral("HierarchieRozdeleni"),
        QStringLiteral("TypNadrazene;KodNadrazene"), QStringLiteral("TypPodrizene;KodPodrizene"));
}

// ---------------------------------------------------------------- structure work

int PropagateForeignKeyTypes(TGConfigurationContainer* dbStructureCCF)
{
    if (!dbStructureCCF || !dbStructureCCF->isContainer())
        return 0;
    int changes = 0;
    // A chain of keys needs one pass per link; two keys that give one column
    // different types would otherwise swap them for ever.
    const int passes = dbStructureCCF->currentCount() + 1;
    // Take tables listed as C, B, A, where C refers to B and B to A. The first pass gives C the
    // old type of B and B the type of A, the second gives C the new type of B, and the third finds
    // no change and ends the loop. Three tables allow at most four passes.
    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (qint32 t = 0; t < dbStructureCCF->currentCount(); ++t) {
            TGConfigurationContainer* table = dbStructureCCF->currentItems(t);
            TGConfigurationContainer* fields = childOf(table, K::Fields);
            TGConfigurationContainer* keys = childOf(table, K::ForeignKeys);
            if (!fields || !keys)
                continue;
            for (qint32 k = 0; k < keys->currentCount(); ++k) {
                const TGConfigurationContainer* key = keys->currentItems(k);
                if (!key->isContainer())
                    continue;
                TGConfigurationContainer* masterFields = childOf(
                    childOf(dbStructureCCF, key->currentGetStringDefault(K::MasterTableName, QString()).trimmed()),
                    K::Fields);
                // A key whose master table is not in the structure, or has no fields there, is
                // passed over without an error.
                if (!masterFields)
                    continue;
                const QStringList master = keyFields(key->currentGetStringDefault(K::MasterTableFields, QString()));
                const QStringList detail = keyFields(key->currentGetStringDefault(K::DetailTableFields, QString()));
                // Columns are paired by position, the first master column with the first detail
                // column and so on. If one list is longer, its surplus names are ignored.
                for (qsizetype i = 0; i < master.size() && i < detail.size(); ++i) {
                    const TGConfigurationContainer* from = childOf(masterFields, master[i]);
                    TGConfigurationContainer* to = childOf(fields, detail[i]);
                    if (!from || !to)
                        continue;
                    const QString type = from->currentGetStringDefault(K::Type, QString());
                    // The type of the master column wins. An empty one is not passed on, and an
                    // equal one does not count as a change, which is what lets the outer loop end
                    // early.
                    if (type.isEmpty() || to->currentGetStringDefault(K::Type, QString()) == type)
                        continue;
                    to->currentSetString(K::Type, type, true);
                    // This counts assignments and not columns: a column corrected in two passes
                    // adds 2 to the result.
                    ++changes;
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
    return changes;
}

void RebuildTablesForServer(TDatabaseCreator& creator, const TGConfigurationContainer* dbStructureCCF,
    const std::function<qint64(const QString& table)>& rowCount)
{
    std::unique_ptr<IDBProgress> progress
        = DBCreateProgressBar(QStringLiteral("Upgrade struktury tabulek"), false, true, false);
    // Declared after progress, the guard is destroyed before it, so the window is hidden while its
    // object still exists, also when an exception leaves the loop.
    struct Hide {
        IDBProgress* p;
        ~Hide()
        {
            if (p)
                p->Hide();
        }
    } hide { progress.get() };
    progress->SetMaxValue(dbStructureCCF->currentCount());
    progress->Show();
    for (qint32 i = 0; i < dbStructureCCF->currentCount(); ++i) {
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(i);
        const QString name = dbStructureCCF->currentNames(i);
        if (!table->isContainer())
            continue;
        progress->SetDetailLabelCaption(QStringLiteral("Tabulka") + QStringLiteral(": ") + name);
        try {
            // The number is needed for the rename at the end. It is checked before any table is
            // touched, because by then the old table is already deleted.
            const TGConfigurationContainer* number = table->currentFindElement(K::Number);
            if (!number || !number->isInteger())
                throw Exception(Format(
                    QStringLiteral("Tabulka: \"%s\" namá v definici struktury databáze definováno číslo!"), { name }));
            const QString work = kWorkPrefix + name;
            // Removes what a broken earlier run may have left, since creating the work table needs
            // the name to be free.
            creator.SQL_deleteTable(work, false);
            creator.SQL_createTable(work, table, false);
            QStringList columns;
            if (const TGConfigurationContainer* fields = ChildContainer(table, K::Fields))
                for (qint32 f = 0; f < fields->currentCount(); ++f)
                    columns << fields->currentNames(f);
            const QString list = columns.join(QLatin1Char(','));
            // For table X with new columns A and B this runs INSERT INTO tmpu_X (A,B) SELECT A,B
            // FROM X. Naming the columns on both sides makes their order in the old table
            // irrelevant, but each new column has to exist there already, or the statement fails
            // with the old table untouched.
            creator.executeSQL(QStringLiteral("INSERT INTO ") + work + QStringLiteral(" (") + list
                + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + name);
            // The old table goes only once the copy holds all its rows.
            const qint64 rows = rowCount(name);
            const qint64 copied = rowCount(work);
            if (copied != rows)
                throw Exception(Format(QStringLiteral("Počet záznamů převedených do tabulky: \"%s\" nesouhlasí s "
                                                      "počtem záznamů tabulky: \"%s\"!"),
                    { work, name }));
            // The old table has to go before the rename, because the work table takes over its
            // name.
            creator.SQL_deleteTable(name, true);
            creator.SQL_renameTable(number->asInteger(), work, name, true);
            // The indexes are created after the rename, so they are made on the table under its
            // final name.
            creator.SQL_createScondaryIndexes(name, table);
        } catch (const std::exception& e) {
            Exception failure(Format(QStringLiteral("Chyba při upgrade tabulky %s !"), { name }));
            // The cause travels as the inner exception, so fullMessage prints the table first and
            // the reason below it. An exception of another type is wrapped first, as just an
            // Exception can be an inner one here.
            if (const auto* inner = dynamic_cast<const Exception*>(&e))
                failure.setInner(*inner);
            else
                failure.setInner(Exception(QString::fromLocal8Bit(e.what())));
            // The first failure ends the whole loop: tables before this one stay rebuilt, and
            // those after it keep their old form.
            throw failure;
        }
        progress->Step();
    }
}
