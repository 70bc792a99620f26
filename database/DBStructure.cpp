/*
 * Turns a stored description of a database's tables and columns into answers for callers, starting
 * with the parsing of type texts such as "VARCHAR(50)" into a field type and size. The object
 * holds one container tree (table, its fields, each field's properties), which is filled either
 * from the database through TDatabaseCreator or from another container. The query methods walk
 * that tree without touching the database. The dataset methods first trace a field back to its
 * table and column, then use the same queries to set defaults and required flags. Until a load has
 * succeeded the tree is empty, so lookups by name find nothing and the methods by index raise.
 */
#include "database/DBStructure.h"

#include "database/CzechNotation.h"
#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DBStructureFile.h"
#include "database/DBStructureKeys.h"
#include "database/DBStructureSupport.h"
#include "database/DBUtils.h"
#include "database/DatabaseCreator.h"
#include "database/FieldDefinitionText.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>

#include <limits>

namespace {

// A size or a second value; a text that is no number, or one that a 16-bit
// quantity cannot hold, is not read.
bool readParameter(const QString& text, quint16& value)
{
    int v = 0;
    // The number is parsed as an int and checked before it is narrowed: 65535 is accepted, while
    // 65536 is refused instead of wrapping to 0. On failure the caller's value is left as it was.
    if (!TryStrToInt(text, v) || v < 0 || v > std::numeric_limits<quint16>::max())
        return false;
    value = quint16(v);
    return true;
}

// The name must be written in upper case, because it is compared with the upper-cased result of
// FieldTypeBaseName.
struct TypeName {
    const char* name;
    TFieldType type;
};

// In the order in which the names are tried; BLOB takes its kind apart.
constexpr TypeName kTypeNames[] = {
    { "SMALLINT", ftSmallint },
    { "INTEGER", ftInteger },
    { "INT", ftInteger },
    { "BIGINT", ftLargeint },
    { "DECIMAL", ftBCD },
    { "NUMERIC", ftFloat },
    { "FLOAT", ftFloat },
    { "CHARACTER", ftWideString },
    { "CHAR", ftWideString },
    { "VARCHAR", ftWideString },
    { "VARCHAR2", ftWideString },
    { "NVARCHAR", ftWideString },
    { "NVARCHAR2", ftWideString },
    { "DATE", ftDate },
    { "BOOLEAN", ftBoolean },
    { "MEMO", ftMemo },
    { "BLOB", ftBlob },
    { "TIME", ftTime },
    { "TIMESTAMP", ftDateTime },
    { "DATETIME", ftDateTime },
    { "MONEY", ftCurrency },
    { "AUTOINC", ftAutoInc },
    { "BYTES", ftBytes },
};

// Tells for which types analyseFieldType refuses a size of 0. ftParadoxOle is reached through BLOB
// kind 4, so "BLOB(0,4)" is refused while "BLOB(0,5)" passes.
bool needsSize(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftBytes:
    case ftParadoxOle:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

// Being marked noreturn, it lets the callers go on after a failed check without a return or an
// else branch.
[[noreturn]] void fail(const QString& message)
{
    throw Exception(message);
}

} // namespace

// Cuts the text at the brackets and takes the first piece: "decimal(10,2)" gives "DECIMAL".
// FieldTypeParameters takes the second piece, here "10,2", and FieldTypeParameter then splits that
// at the commas.
QString FieldTypeBaseName(const QString& definition)
{
    static const TSysCharSet delimiters { '(', ')' };
    return ExtractWord(1, definition, delimiters).toUpper();
}

QString FieldTypeParameters(const QString& definition)
{
    static const TSysCharSet delimiters { '(', ')' };
    return ExtractWord(2, definition, delimiters);
}

// Parameters are counted from 1, so for "10,2" n = 1 gives "10" and n = 2 gives "2".
QString FieldTypeParameter(const QString& parameters, int n)
{
    static const TSysCharSet delimiters { ',' };
    return ExtractWord(n, parameters, delimiters);
}

void TDBStructure::analyseFieldType(const QString& tableName, const QString& fieldName,
    const QString& fielTypedDefinition, TFieldType& fieldType, quint16& fieldSize)
{
    const QString typeName = FieldTypeBaseName(fielTypedDefinition);
    const QString parameters = FieldTypeParameters(fielTypedDefinition);

    // Both stay 0 when the definition has no brackets. The second value serves only to choose the
    // kind of a BLOB: "DECIMAL(10,2)" returns the size 10, and the 2 is not passed on.
    quint16 size = 0;
    quint16 second = 0;
    if (!parameters.isEmpty()) {
        // The second parameter is looked at only when the first is a valid number. An unreadable
        // size therefore counts as a missing one, which is an error for VARCHAR but gives size 0
        // for INTEGER.
        if (readParameter(FieldTypeParameter(parameters, 1), size)) {
            if (!readParameter(FieldTypeParameter(parameters, 2), second))
                second = 0;
        } else {
            size = 0;
        }
    }

    TFieldType type = ftUnknown;
    // Whole names are compared, so "INT" cannot match the start of "INTEGER". A name that is not
    // in the table leaves ftUnknown, which raises below.
    for (const TypeName& t : kTypeNames) {
        if (typeName == QLatin1String(t.name)) {
            type = t.type;
            break;
        }
    }
    if (type == ftUnknown)
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" nelze rozeznat typ!"),
            { tableName, fieldName }));
    if (typeName == QLatin1String("BLOB")) {
        // The table gave plain ftBlob, and the second parameter now refines it. "BLOB" alone has
        // second = 0 and stays ftBlob, while "BLOB(80,1)" becomes ftMemo with size 80. A kind
        // above 5 raises.
        switch (second) {
        case 0:
        case 2:
            type = ftBlob;
            break;
        case 1:
            type = ftMemo;
            break;
        case 3:
            type = ftFmtMemo;
            break;
        case 4:
            type = ftParadoxOle;
            break;
        case 5:
            type = ftGraphic;
            break;
        default:
            fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\". Nelze rozeznat druh typu BLOB"),
                { tableName, fieldName }));
        }
    }

    // A memo without a size gets 1 instead of an error. This comes after the BLOB kinds so that it
    // covers "BLOB(0,1)" as well as "MEMO".
    if (type == ftMemo && size == 0)
        size = 1;
    if (needsSize(type) && size == 0)
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" je chybně zadaná velikost u typu \"%s\" !"),
            { tableName, fieldName, typeName }));
    // The results are assigned only after the last check, so a definition that raises leaves the
    // caller's type and size unchanged.
    fieldType = type;
    fieldSize = size;
}

void TDBStructure::analyseFieldDefinition(const QString& tableName, const QString& fieldName,
    const TGConfigurationContainer* fieldDefinitionCCF, TFieldType& fieldType, quint16& fieldSize,
    bool& fieldRequired, bool& fieldPrimary)
{
    // These two results are written before the type is checked, so they may already have changed
    // when this method raises. A caller that must keep its old values has to pass local variables,
    // as getFieldByIndex does.
    fieldRequired = fieldDefinitionCCF->currentGetBooleanDefault(DBStructureKeys::Required, false);
    fieldPrimary = fieldDefinitionCCF->currentGetBooleanDefault(DBStructureKeys::Primary, false);
    const QString type = fieldDefinitionCCF->currentGetStringDefault(DBStructureKeys::Type, QString());
    if (type.isEmpty())
        fail(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" není zadán typ!"), { tableName, fieldName }));
    analyseFieldType(tableName, fieldName, type, fieldType, fieldSize);
}

TDateTime TDBStructure::getVersionTimestampFromSDFFile()
{
    return VersionTimeStampOfFile(StructureFileName());
}

TDateTime TDBStructure::getVersionTimestampFromRDFFile()
{
    return VersionTimeStampOfFile(ReportsFileName());
}

// ---------------------------------------------------------------- the object

namespace {

namespace K = DBStructureKeys;

// storeToCCF writes under these keys and loadFromCCF reads them back. Changing one makes
// containers stored under the old key unreadable: a missing value raises, and a missing structure
// loads as an empty one.
const QString kStructureSub = QStringLiteral("dbStructureCCF");
const QString kReplicaType = QStringLiteral("FMDBReplicaType");
const QString kDatabaseStamp = QStringLiteral("FDatabaseVersionTimeStamp");
const QString kReportsStamp = QStringLiteral("FReportsVersionTimeStamp");
const QString kUncompleted = QStringLiteral("FRestructuringUncompleted");
const QString kApplicationCode = QStringLiteral("FUncompleteRestructuringApplicationCode");

// Finds a child and checks its kind with the given member function, e.g. isString. A null parent,
// a parent that is no container, a missing child and a child of another kind all give null, so
// callers can pass the result of a lookup without testing it first.
const TGConfigurationContainer* valueChild(const TGConfigurationContainer* parent, const QString& key,
    bool (TGConfigurationContainer::*is)() const)
{
    if (!parent || !parent->isContainer())
        return nullptr;
    const TGConfigurationContainer* c = parent->currentFindElement(key);
    return c && (c->*is)() ? c : nullptr;
}

using DBStructureSupport::messageOf;
using DBStructureSupport::raiseIn;
using DBStructureSupport::raiseWithInner;

QString defaultValueError(const QString& defaultText, const QString& fieldName, const QString& tableName)
{
    return Format(QStringLiteral("Chyba při nastavení implicitní hodnoty: \"%s\" pole: \"%s\" tabulky: \"%s\" podle "
                                 "definice struktury databáze!"),
        { defaultText, fieldName, tableName });
}

QString noFieldsError(const QString& tableName)
{
    return Format(QStringLiteral("Tabulka: \"%s\" v definici struktury databáze neexistuje, nebo nemá definovaná "
                                 "žádná pole!"),
        { tableName });
}

const QString kLineBreak = QStringLiteral("\r\n");
using DBStructureSupport::kBlank;

// Any failure in the chain that says the connection is gone.
bool connectionLostIn(const std::exception& e)
{
    if (IsConnectionLost(e))
        return true;
    // Only the program's own Exception carries a chain of inner exceptions; for other exceptions
    // the test above is the whole answer. The chain matters because a lost connection may be
    // wrapped in a more general error.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    for (const Exception* inner = ex ? ex->inner() : nullptr; inner; inner = inner->inner())
        if (IsConnectionLost(*inner))
            return true;
    return false;
}

// Whether SYS_DDEF holds a row of the application. Raises when that cannot
// be told (the table is there but cannot be read).
bool storedStructureRowExists(TADOConnection* connection, const QString& applicationID)
{
    bool tablePresent = false;
    for (const QString& name : connection->GetTableNames())
        if (name.compare(QLatin1String("SYS_DDEF"), Qt::CaseInsensitive) == 0)
            tablePresent = true;
    if (!tablePresent)
        return false;
    TADOQuery q;
    q.setConnection(connection);
    q.SQL().setText(QStringLiteral("select applicationID from SYS_DDEF where (applicationID = :applicationID)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    q.Open();
    // The value is compared again in the program with surrounding blanks trimmed, so a
    // blank-padded column still matches, and a row that the database matched by a looser
    // comparison, such as one ignoring case, does not count.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed() == applicationID)
            return true;
    return false;
}

} // namespace

// The container is created here and later emptied or replaced by another one, not set to null,
// because the queries use it without a check. The command line is read only when an application
// object exists, since QCoreApplication::arguments() depends on one.
TDBStructure::TDBStructure(TADOConnection* _connection, const QString& _applicationID)
    : connection(_connection)
    , FApplicationID(_applicationID)
    , dbStructureCCF(TGConfigurationContainer::Create())
    , FCommandLine(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList())
{
}

// Defined here, where TGConfigurationContainer is a complete type. The header only declares that
// class, and the unique_ptr member could not delete it there.
TDBStructure::~TDBStructure() = default;

void TDBStructure::storeToCCF(TGConfigurationContainer* _structureCCF) const
{
    // Whatever the target held is dropped first. The structure goes in as a clone, so later
    // changes to this object do not reach the receiver. The load error is not part of the stored
    // state.
    _structureCCF->currentClear();
    _structureCCF->currentAddItem(kStructureSub, dbStructureCCF->clone());
    _structureCCF->currentSetInteger(kReplicaType, FMDBReplicaType, true);
    _structureCCF->currentSetDateTime(kDatabaseStamp, FDatabaseVersionTimeStamp, true);
    _structureCCF->currentSetDateTime(kReportsStamp, FReportsVersionTimeStamp, true);
    _structureCCF->currentSetInteger(kUncompleted, FRestructuringUncompleted, true);
    _structureCCF->currentSetString(kApplicationCode, FUncompleteRestructuringApplicationCode, true);
}

void TDBStructure::loadFromCCF(TGConfigurationContainer* _structureCCF)
{
    // Every value is read before anything changes, so a container that lacks
    // one leaves the object as it was.
    const int replicaType = _structureCCF->currentGetInteger(kReplicaType);
    const TDateTime databaseStamp = _structureCCF->currentGetDateTime(kDatabaseStamp);
    const TDateTime reportsStamp = _structureCCF->currentGetDateTime(kReportsStamp);
    const int uncompleted = _structureCCF->currentGetInteger(kUncompleted);
    const QString applicationCode = _structureCCF->currentGetString(kApplicationCode);
    // Unlike the five values above, a missing structure is no error and becomes an empty
    // container. The clone is made before the members below are assigned, so an exception from it
    // also leaves the object unchanged.
    const TGConfigurationContainer* sub = ChildContainer(_structureCCF, kStructureSub);
    dbStructureCCF = sub ? sub->clone() : TGConfigurationContainer::Create();
    FMDBReplicaType = replicaType;
    FDatabaseVersionTimeStamp = databaseStamp;
    FReportsVersionTimeStamp = reportsStamp;
    FRestructuringUncompleted = uncompleted;
    FUncompleteRestructuringApplicationCode = applicationCode;
    // The state now comes from the container, so an error kept from an earlier database load no
    // longer applies.
    FDBStructureLoadError.clear();
}

// Runs three steps with separate handlers: the replica type, the stored structure and the reports
// stamp. A failure in one is turned into a neutral value and does not keep the later ones from
// running, except that without a connection or a creator there is nothing left to ask. Only a
// failure of the creator or of the structure is kept as the load error.
void TDBStructure::loadDBStructureFromDatabase()
{
    TWaitCursor wait;
    FDBStructureLoadError.clear();
    try {
        loadCurrentMDBReplicaType();
    } catch (const std::exception&) {
        FMDBReplicaType = 0;
    }
    std::unique_ptr<TDatabaseCreator> creator;
    // Having no connection is not a failed load: the structure is emptied and the error text stays
    // empty, so DBStructureLoadFailed() gives false.
    if (!connection) {
        dbStructureCCF->Clear();
        FDatabaseVersionTimeStamp = 0;
        FReportsVersionTimeStamp = 0;
        return;
    }
    try {
        creator = std::make_unique<TDatabaseCreator>(connection, FApplicationID);
    } catch (const std::exception& e) {
        dbStructureCCF->Clear();
        FDatabaseVersionTimeStamp = 0;
        FReportsVersionTimeStamp = 0;
        FDBStructureLoadError = messageOf(e);
        return;
    }
    try {
        // The load goes into a fresh container, and the member is replaced only after it has
        // succeeded, so a half-read structure does not become visible to the queries.
        TGContainerPtr loaded = TGConfigurationContainer::Create();
        TDateTime version = 0;
        if (loadStoredStructure(*creator, connection, FApplicationID, loaded.get(), nullptr, version)) {
            dbStructureCCF = std::move(loaded);
            FDatabaseVersionTimeStamp = version;
        } else {
            dbStructureCCF->Clear();
            FDatabaseVersionTimeStamp = 0;
        }
    } catch (const std::exception& e) {
        // A row that is there but cannot be read is not "no stored
        // structure": the restructuring for a database without one would run
        // over it.
        dbStructureCCF->Clear();
        FDatabaseVersionTimeStamp = 0;
        FDBStructureLoadError = messageOf(e);
    }
    // A missing or unreadable reports stamp counts as 0 and does not mark the load as failed,
    // because the structure itself may have been read correctly.
    try {
        FReportsVersionTimeStamp = creator->getReportsTimestampFromDatabase();
    } catch (const std::exception&) {
        FReportsVersionTimeStamp = 0;
    }
}

// Tries the load first and looks for the reason only when it fails. The exception then either
// means that nothing is stored, which gives false, or is passed on to the caller. Either container
// may be null when the caller does not need that part.
bool TDBStructure::loadStoredStructure(TDatabaseCreator& creator, TADOConnection* connection,
    const QString& applicationID, TGConfigurationContainer* structure, TGConfigurationContainer* objects,
    TDateTime& version)
{
    try {
        version = creator.loadDBStructureFromDatabase(structure, objects);
        return true;
    } catch (const std::exception& e) {
        // The failed load may have filled the containers in part, so they are emptied before the
        // outcome is decided. The caller gets no partial data with either false or an exception.
        if (structure)
            structure->Clear();
        if (objects)
            objects->Clear();
        version = 0;
        // With the connection gone, the check for the row below could not be answered either, so
        // the failure is passed on at once.
        if (connectionLostIn(e))
            throw;
        // Starts as true so that a check which itself fails leads to the rethrow below. Starting
        // with false would report a database whose state is unknown as one without a stored
        // structure.
        bool rowExists = true;
        try {
            rowExists = storedStructureRowExists(connection, applicationID);
        } catch (const std::exception&) {
            // Whether the row is there cannot be told: the first failure stands.
        }
        // The inner handler has ended by now, so this rethrows the exception of the load, not one
        // raised while looking for the row.
        if (rowExists)
            throw;
        return false;
    }
}

void TDBStructure::clearDBStructure()
{
    FMDBReplicaType = 0;
    FDatabaseVersionTimeStamp = 0;
    // Goes back to -1, the value for "not known". Setting 0 here would claim that no restructuring
    // had been broken off.
    FRestructuringUncompleted = -1;
    FUncompleteRestructuringApplicationCode.clear();
    FDBStructureLoadError.clear();
    dbStructureCCF->Clear();
}

// Judges by the content alone: a stored structure that was read without error but has no entries
// also gives false.
bool TDBStructure::DBStructureCorrectlyLoadedFromDatabase() const
{
    return dbStructureCCF->currentCount() > 0;
}

void TDBStructure::loadCurrentMDBReplicaType()
{
    // Reset before the database is asked, so an exception from the calls below leaves 0 and not
    // the type of an earlier connection. Databases other than Access keep 0.
    FMDBReplicaType = 0;
    if (connection && connection->Connected() && GetConnectedDatabaseType(*connection) == cdtAccess)
        FMDBReplicaType = GetJetReplicaType(*connection);
}

// ---------------------------------------------------------------- queries

const TGConfigurationContainer* TDBStructure::tableDefinition(const QString& tableName) const
{
    // First of three nested lookups: tableFields builds on this one and fieldDefinition on
    // tableFields. Each hands its result, null included, straight to the next, so callers test
    // only the final pointer.
    return ChildContainer(dbStructureCCF.get(), tableName);
}

const TGConfigurationContainer* TDBStructure::tableFields(const QString& tableName) const
{
    return ChildContainer(tableDefinition(tableName), K::Fields);
}

const TGConfigurationContainer* TDBStructure::fieldDefinition(const QString& tableName, const QString& fieldName) const
{
    return ChildContainer(tableFields(tableName), fieldName);
}

void TDBStructure::getListOfDBTables(QStringList& tablesList) const
{
    TWaitCursor wait;
    tablesList.clear();
    // Entries that are not containers are skipped here, while getCountOfTables counts them. The
    // list can therefore be shorter than the count, and a position in it need not be a valid index
    // for getTableByIndex.
    for (qint32 i = 0; i < dbStructureCCF->currentCount(); ++i)
        if (dbStructureCCF->currentItems(i)->isContainer())
            tablesList << dbStructureCCF->currentNames(i);
}

bool TDBStructure::tableExists(const QString& tableName) const
{
    return dbStructureCCF->currentFindElement(tableName) != nullptr;
}

int TDBStructure::getCountOfTables() const
{
    return dbStructureCCF->currentCount();
}

// Checks the index, the kind of entry, the title and the number in turn, and writes the four
// results only when all of them are in order. A missing System value is no error and means false.
void TDBStructure::getTableByIndex(int index, QString& tableName, QString& tabelTitle, int& tableNumber,
    bool& systemTable) const
{
    const QString method = QStringLiteral("getTableByIndex");
    if (index < 0 || index >= getCountOfTables())
        raiseIn(method, kBlank, QStringLiteral("Index tabulky mimo rozsah!"));
    const TGConfigurationContainer* table = dbStructureCCF->currentItems(index);
    if (!table->isContainer())
        raiseIn(method, kBlank,
            Format(QStringLiteral("Prvek s indexem: %d v ccf kontejneru se strukturou databáze není kontejner s "
                                  "definicí tabulky!"),
                { index }));
    const QString name = dbStructureCCF->currentNames(index);
    const TGConfigurationContainer* title = valueChild(table, K::Title, &TGConfigurationContainer::isString);
    if (!title)
        raiseIn(method, kBlank,
            Format(QStringLiteral("Tabulka: \"%s\" namá v definici struktury databáze definován titulek!"), { name }));
    const TGConfigurationContainer* number = valueChild(table, K::Number, &TGConfigurationContainer::isInteger);
    if (!number)
        raiseIn(method, kBlank,
            Format(QStringLiteral("Tabulka: \"%s\" namá v definici struktury databáze definováno číslo!"), { name }));
    tableName = name;
    tabelTitle = title->asString();
    tableNumber = number->asInteger();
    systemTable = table->currentGetBooleanDefault(K::System, false);
}

void TDBStructure::getListOfDBFields(const QString& tableName, QStringList& fieldsList,
    bool _onlyPrimaryKeyFields) const
{
    fieldsList.clear();
    const TGConfigurationContainer* fields = tableFields(tableName);
    // The null test is part of the loop condition, so an unknown table leaves the list empty.
    // getCountOfFields and getFieldByIndex raise in the same case.
    for (qint32 i = 0; fields && i < fields->currentCount(); ++i) {
        const TGConfigurationContainer* field = fields->currentItems(i);
        if (!field->isContainer())
            continue;
        if (_onlyPrimaryKeyFields && !field->currentGetBooleanDefault(K::Primary, false))
            continue;
        fieldsList << fields->currentNames(i);
    }
}

void TDBStructure::getListOfPrimaryKeyFieldsNames(QStringList& list, const QString& tableName) const
{
    getListOfDBFields(tableName, list, true);
}

int TDBStructure::getCountOfFields(const QString& tableName) const
{
    const TGConfigurationContainer* fields = tableFields(tableName);
    if (!fields)
        raiseIn(QStringLiteral("getCountOfFields"), kBlank,
            noFieldsError(tableName));
    return fields->currentCount();
}

void TDBStructure::getFieldByIndex(const QString& tableName, int index, QString& fieldName, QString& fieldTitle,
    TFieldType& fieldType, quint16& fieldSize, bool& fieldRequired, bool& fieldPrimary) const
{
    const QString method = QStringLiteral("getFieldByIndex");
    const TGConfigurationContainer* fields = tableFields(tableName);
    if (!fields)
        raiseIn(method, kBlank,
            noFieldsError(tableName));
    if (index < 0 || index >= fields->currentCount())
        raiseIn(method, kBlank, Format(QStringLiteral("Index pole tabulky: \"%s\" mimo rozsah!"), { tableName }));
    const TGConfigurationContainer* field = fields->currentItems(index);
    if (!field->isContainer())
        raiseIn(method, kBlank,
            Format(QStringLiteral("Prvek s indexem: %d v ccf kontejneru se seznamem sloupců tabulky: \"%s\" není "
                                  "kontejner s definicí pole!"),
                { index, tableName }));
    const QString name = fields->currentNames(index);
    const TGConfigurationContainer* title = valueChild(field, K::Title, &TGConfigurationContainer::isString);
    if (!title)
        raiseIn(method, kBlank,
            Format(QStringLiteral("Pole: \"%s\" Tabulky: \"%s\" namá v definici struktury databáze definován "
                                  "titulek!"),
                { name, tableName }));
    // The analysis writes into local variables because it may raise after having set some of them.
    // The caller's arguments are assigned together at the end, once nothing more is checked.
    TFieldType type = ftUnknown;
    quint16 size = 0;
    bool required = false;
    bool primary = false;
    try {
        analyseFieldDefinition(tableName, name, field, type, size, required, primary);
    } catch (const Exception& e) {
        // The error of the analysis is kept as the inner exception, so the new message adds the
        // method and the field without losing the actual cause.
        raiseWithInner(MethodErrorText(QStringLiteral("TDBStructure.") + method) + kBlank
                + Format(QStringLiteral("Chyba při analýze definice pole: \"%s\" ."), { name }),
            e);
    }
    fieldName = name;
    fieldTitle = title->asString();
    fieldType = type;
    fieldSize = size;
    fieldRequired = required;
    fieldPrimary = primary;
}

bool TDBStructure::isSystemTable(const QString& tableName) const
{
    // When the description has the table, its System value decides, even if it is false for a name
    // that is also in the built-in list. The list is asked only for tables that the description
    // lacks.
    if (const TGConfigurationContainer* table = tableDefinition(tableName))
        return table->currentGetBooleanDefault(K::System, false);
    for (const QString& name : TDatabaseCreator::systemTableNames())
        if (name.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TFieldType TDBStructure::getFieldType(const QString& tableName, const QString& fieldName) const
{
    const QString method = QStringLiteral("getFieldType");
    const TGConfigurationContainer* field = fieldDefinition(tableName, fieldName);
    if (!field)
        raiseIn(method, kLineBreak,
            Format(QStringLiteral("Tabulka: \"%s\", nebo pole: \"%s\" v definici struktury databáze neexistují!"),
                { tableName, fieldName }));
    // A missing type and a type of the wrong kind are reported here, before the analysis, so they
    // get their own message. The size that the analysis also returns is not used.
    const TGConfigurationContainer* type = valueChild(field, K::Type, &TGConfigurationContainer::isString);
    if (!type)
        raiseIn(method, kLineBreak,
            Format(QStringLiteral("Pole: \"%s\" tabulky: \"%s\" namá v definici struktury databáze definován typ!"),
                { fieldName, tableName }));
    TFieldType result = ftUnknown;
    quint16 size = 0;
    try {
        analyseFieldType(tableName, fieldName, type->asString(), result, size);
    } catch (const Exception& e) {
        raiseWithInner(MethodErrorText(QStringLiteral("TDBStructure.") + method) + kBlank
                + QStringLiteral("Chyba při analýze typu pole."),
            e);
    }
    return result;
}

bool TDBStructure::isFieldPrimary(const QString& tableName, const QString& fieldName) const
{
    const TGConfigurationContainer* field = fieldDefinition(tableName, fieldName);
    return field && field->currentGetBooleanDefault(K::Primary, false);
}

bool TDBStructure::isFieldRequired(const QString& tableName, const QString& fieldName) const
{
    const TGConfigurationContainer* field = fieldDefinition(tableName, fieldName);
    return field && field->currentGetBooleanDefault(K::Required, false);
}

QString TDBStructure::getTableFieldDefaultValue(const QString& tableName, const QString& fieldName) const
{
    const TGConfigurationContainer* field = fieldDefinition(tableName, fieldName);
    return field ? field->currentGetStringDefault(K::DefaultValue, QString()) : QString();
}

QString TDBStructure::getFieldDefaultValue(const TField* field) const
{
    QString tableName, fieldName;
    // The overloads that take a TField all resolve it to a table and column first, so they raise
    // for a null field or one without a dataset, where the overloads by name would give a neutral
    // answer.
    getTableAndFieldNameFromField(field, tableName, fieldName);
    return getTableFieldDefaultValue(tableName, fieldName);
}

QString TDBStructure::getTableTitle(const QString& tableName) const
{
    const TGConfigurationContainer* title
        = valueChild(tableDefinition(tableName), K::Title, &TGConfigurationContainer::isString);
    return title ? title->asString() : tableName;
}

QString TDBStructure::getDataSetTitle(const TCustomADODataSet* dataSet) const
{
    return getTableTitle(dataSet ? GetDataSetTableName(*dataSet) : QString());
}

QString TDBStructure::getTableFieldTitle(const QString& tableName, const QString& fieldName) const
{
    const TGConfigurationContainer* title
        = valueChild(fieldDefinition(tableName, fieldName), K::Title, &TGConfigurationContainer::isString);
    return title ? title->asString() : fieldName;
}

QString TDBStructure::getFieldTitle(const TField* field) const
{
    QString tableName, fieldName;
    getTableAndFieldNameFromField(field, tableName, fieldName);
    return getTableFieldTitle(tableName, fieldName);
}

// ---------------------------------------------------------------- datasets

void TDBStructure::getTableAndFieldNameFromField(const TField* field, QString& tableName, QString& fieldName) const
{
    if (!field || !field->DataSet())
        throw Exception(Format(QStringLiteral("Chyba ve funkci %s !"), { QStringLiteral("getTableAndFieldNameFromField") })
            + kLineBreak + Format(QStringLiteral("Parametr \"%s\" namá přiřazen DataSet!"), { QStringLiteral("field") }));
    const TCustomADODataSet& dataSet = *field->DataSet();
    // The origin is split at its first dot: "o.name" gives the table "o" and the column "name". An
    // origin without a dot is not used at all; the dataset's table and the field's own name are
    // taken instead.
    const int dot = field->Origin.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        tableName = GetDataSetTableName(dataSet);
        fieldName = field->FieldName();
        return;
    }
    QString table = field->Origin.left(dot);
    const QString column = field->Origin.mid(dot + 1);
    if (table.contains(QLatin1Char('"')) || column.contains(QLatin1Char('"')))
        throw Exception(Format(QStringLiteral("Pole se jménem: \"%s\" v DateSetu : \"%s\" má chybně nastavenou "
                                              "vlastnost origin.\r\nHodnota této vlastnosti nesmí obsahovat více "
                                              "teček, nebo znaky: \"  '  ;  !  (mezeru)."),
            { field->FieldName(), dataSet.Name }));
    const auto* query = dynamic_cast<const TADOQuery*>(&dataSet);
    // A name that the structure knows as a table is taken as it stands, so the query text is
    // searched only for other names. Datasets that are not a TADOQuery keep the name from the
    // origin.
    if (!tableExists(table) && query) {
        // The name is an alias of the query: the table stands before it in
        // the from clause, with or without AS between them.
        static const TSysCharSet delimiters { '\t', '\n', '\r', ' ', '(', ')', ',' };
        const QString fromPart = GetFromPartOfSQLSelectClause(query->SQL().lines());
        const int count = WordCount(fromPart, delimiters);
        int position = 0;
        // The first word equal to the alias wins, and here letter case matters. If none is found,
        // position stays 0 and the name is left unchanged.
        for (int i = 1; i <= count; ++i)
            if (ExtractWord(i, fromPart, delimiters) == table) {
                position = i;
                break;
            }
        // For "orders o" the word before the alias is the table. For "orders AS o" that word is
        // AS, so the one before it, orders, is taken. The position tests keep the lookups from
        // reaching before the first word.
        if (position > 1) {
            const QString before = ExtractWord(position - 1, fromPart, delimiters);
            if (before.compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
                table = before;
            else if (position > 2)
                table = ExtractWord(position - 2, fromPart, delimiters);
        }
    }
    tableName = table;
    fieldName = column;
}

void TDBStructure::setDefaultValuesToDataSetFields(TCustomADODataSet* dataSet, bool onlyToFieldWithNullValues) const
{
    TWaitCursor wait;
    // Defaults are read in the notation of structure descriptions; the
    // process-wide regional settings stay as they are.
    QString uniqueTable;
    // The unique table is asked for only with a client-side cursor. If it cannot be read, the name
    // stays empty and the defaults are not limited to one table.
    if (dataSet->CursorLocation == clUseClient) {
        try {
            uniqueTable = dataSet->UniqueTable().trimmed();
        } catch (const std::exception&) {
            uniqueTable.clear();
        }
    }
    for (TField* field : dataSet->Fields()) {
        if (onlyToFieldWithNullValues && !field->IsNull())
            continue;
        QString tableName, fieldName;
        getTableAndFieldNameFromField(field, tableName, fieldName);
        const QString defaultText = getTableFieldDefaultValue(tableName, fieldName);
        if (defaultText.isEmpty())
            continue;
        // tableName has already been traced back from an alias, so the unique table is compared
        // with the real table name. Fields of the other joined tables are left as they are.
        if (!uniqueTable.isEmpty() && uniqueTable.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        try {
            // The text is converted by the data type of the dataset's field, not by the type in
            // the description, so the value fits the field that receives it.
            field->setValue(CzechNotationValue(field->DataType(), defaultText));
        } catch (const std::exception& e) {
            raiseWithInner(defaultValueError(defaultText, fieldName, tableName),
                e);
        }
    }
}

void TDBStructure::setFieldsRequiredAndDefaultExpressionProperties(TCustomADODataSet* dataSet) const
{
    for (TField* field : dataSet->Fields()) {
        QString tableName, fieldName;
        getTableAndFieldNameFromField(field, tableName, fieldName);
        const QString defaultText = getTableFieldDefaultValue(tableName, fieldName);
        // The dataset reads a default expression as a literal ("1.5",
        // 'text'), so the text of the description is turned into one.
        if (!defaultText.isEmpty()) {
            try {
                // The SQLite form is requested whatever database is connected, because the literal
                // is read by the dataset and not sent to the server. The field definition cannot
                // be null here, since a default text was found in it.
                field->DefaultExpression = TDatabaseCreator::defaultValueLiteral(
                    cdtSQLite, tableName, fieldName, fieldDefinition(tableName, fieldName));
            } catch (const std::exception& e) {
                raiseWithInner(defaultValueError(defaultText, fieldName, tableName),
                    e);
            }
        }
        // Set for every field, including those without a default. A field that the description
        // does not know gets false, which replaces any earlier setting, whereas its
        // DefaultExpression is left alone.
        field->Required = isFieldRequired(tableName, fieldName);
    }
}

