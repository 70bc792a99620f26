/*
 * Turns a description of database tables, held in configuration container nodes, into SQL for
 * Access, SQL Server, Firebird, Oracle, Sybase or SQLite, and runs it. The analysis methods check
 * the description and return statement texts; the executing methods build on them and send the
 * text through executeSQL. The engine is settled in the constructor and steers the choice of
 * types, clauses and triggers. Names of keys, indexes and triggers are worked out from the table
 * number, so setStructureNames has to see the same structure before such objects are created or
 * later dropped by name. Foreign keys are a step after the tables, except on SQLite, where they
 * are part of CREATE TABLE.
 */
#include "database/DatabaseCreator.h"

#include "database/CzechNotation.h"
#include "database/DBSQLUtils.h"
#include "database/DBStructure.h"
#include "database/DBStructureKeys.h"
#include "database/FieldDefinitionText.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

namespace K = DBStructureKeys;

// Closing sentence of the failures that stop a table from being generated; it starts with its own
// line break, so it can be appended directly to a message.
const QString kCannotGenerate = QStringLiteral("\r\nTuto tabulku nelze vygenerovat!");
// Column added to the master table of a key kept by SQL Server triggers. The update trigger uses
// it to match a row before and after the change of its key.
const QString kIdentity = QStringLiteral("G_AUTO_SERIAL_ID");
// Counted in characters, prefix and table number included. A hashed name spends 7 of them on the
// underscore and the six hash digits.
constexpr int kNameLength = 25;
constexpr int kTriggerNameLength = 35;
// Counted in bytes of UTF-8, unlike the two lengths above: 25 characters of which 7 are accented
// two-byte letters take 32 bytes and do not fit.
constexpr int kFirebirdNameBytes = 31;

// For flaws in the description itself. It raises EDatabseCreator, whereas statementError raises a
// plain Exception.
[[noreturn]] void analysisError(const QString& message)
{
    throw EDatabseCreator(message + kCannotGenerate);
}

// A failure around an executed statement: a new failure that carries the
// statement, the engine's failure kept inside it.
[[noreturn]] void statementError(const QString& message, const Exception& inner)
{
    // The thrown object is a plain Exception even when the inner failure was an EDatabseCreator,
    // so a handler for the latter no longer catches it once it has been wrapped here.
    Exception e(message);
    e.setInner(inner);
    throw e;
}

// Columns of a foreign key are written "a, b".
const TSysCharSet& fieldListDelimiters()
{
    // Both the blank and the comma delimit, so the blank after a comma does not become part of the
    // next column name.
    static const TSysCharSet set { ' ', ',' };
    return set;
}

// Word positions count from 1, hence the loop from 1 to n inclusive. A text without words gives an
// empty list.
QStringList words(const QString& text, const TSysCharSet& delimiters)
{
    QStringList list;
    const int n = WordCount(text, delimiters);
    for (int i = 1; i <= n; ++i)
        list << ExtractWord(i, text, delimiters);
    return list;
}

// Reports unreadable text by false instead of raising, which leaves the reaction to the caller: a
// column size becomes a failure, a BLOB kind falls back to 0 and an Oracle version to 9.
bool readNumber(const QString& text, int& value)
{
    return TryStrToInt(text, value);
}

// Exact, case-sensitive comparison: a type name in another letter case is not found.
bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The number is part of each generated key, index and trigger name, so a table without an integer
// number cannot have them. The callers supply the text around the message, because the same lack
// stops a different operation in each of them.
int tableNumber(const QString& tableName, const TGConfigurationContainer* table, const QString& before,
    const QString& lastLine)
{
    const TGConfigurationContainer* number = table->currentFindElement(K::Number);
    if (!number || !number->isInteger())
        throw EDatabseCreator(before
            + Format(QStringLiteral("Tabulka: \"%s\" namá v definici struktury databáze definováno číslo!"), { tableName })
            + lastLine);
    return number->asInteger();
}

// A missing element and one that is not a container both give null, so callers treat a malformed
// section like an absent one.
const TGConfigurationContainer* childContainer(const TGConfigurationContainer* parent, const QString& key)
{
    const TGConfigurationContainer* c = parent->currentFindElement(key);
    return c && c->isContainer() ? c : nullptr;
}

// Six hexadecimal digits taken from the SHA-1 of the upper-cased name. The result depends on the
// name alone, so a later run gets the same digits and can find the object again; upper-casing
// makes spellings that differ only in letter case hash alike.
QString shortHash(const QString& name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUpper().toUtf8(), QCryptographicHash::Sha1).toHex().left(6).toUpper());
}

} // namespace

// ---------------------------------------------------------------- construction

namespace {
// The engine the connection really opened: a Jet connection text opens a
// local SQLite file here, and statements must be SQLite's.
TConnectedDatabaseType engineOf(const TADOConnection& connection)
{
    switch (connection.Engine()) {
    case TDBEngine::SQLite:
        return cdtSQLite;
    case TDBEngine::Firebird:
        return cdtFirebird;
    case TDBEngine::MSSQL:
        return cdtMSSQL;
    case TDBEngine::Oracle:
        return cdtOracle;
    case TDBEngine::Sybase:
        return cdtSybaseASA;
    // ODBC does not tell which database is behind it, so this case leaves the switch and the
    // connection is examined instead.
    case TDBEngine::ODBC:
        break;
    }
    return GetConnectedDatabaseType(connection);
}
} // namespace

// The connection is dereferenced at once to find the engine and must not be null. For Oracle the
// constructor also runs a query, so it can raise when the version cannot be read.
TDatabaseCreator::TDatabaseCreator(TADOConnection* connection, const QString& applicationID)
    : m_connection(connection)
    , m_applicationID(applicationID)
    , m_databaseType(engineOf(*connection))
{
    if (m_databaseType == cdtOracle)
        readOracleVersion();
}

// Sets no connection, so the methods that only build texts work, while executing needs m_executor.
// The version text is kept for Oracle only.
TDatabaseCreator::TDatabaseCreator(TConnectedDatabaseType databaseType, const QString& oracleVersion)
    : m_databaseType(databaseType)
    , m_oracleVersion(databaseType == cdtOracle ? oracleVersion : QString())
{
}

TDatabaseCreator::~TDatabaseCreator() = default;

// Asks the database directly instead of going through executeSQL, because a result is needed and
// the executor only takes a statement. An empty result counts as a failure just like a refused
// query.
void TDatabaseCreator::readOracleVersion()
{
    const QString sql = QStringLiteral("SELECT VERSION FROM V$INSTANCE");
    QSqlQuery q(m_connection->Database());
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        throw Exception(QStringLiteral("Get oracle version error!\r\nSQL command:\r\n\r\n") + sql + QStringLiteral("\r\n"));
    m_oracleVersion = q.value(QStringLiteral("VERSION")).toString();
}

// Takes the text before the first dot: "10.2.0.4.0" gives 10. An empty or unreadable version
// counts as 9, which makes SQL_deleteTable choose the statement without PURGE.
int TDatabaseCreator::oracleMajorVersion() const
{
    int major = 0;
    if (!readNumber(m_oracleVersion.section(QLatin1Char('.'), 0, 0), major))
        return 9;
    return major;
}

// The one way out for the statements that change the database. An executor takes precedence over
// the connection, so with both present the connection is not touched. Without either the call
// raises.
void TDatabaseCreator::executeSQL(const QString& sql)
{
    if (m_executor) {
        m_executor(sql);
        return;
    }
    if (!m_connection)
        throw Exception(QStringLiteral("Databázový příkaz nelze provést bez spojení s databází!"));
    m_connection->Execute(sql);
}

// ---------------------------------------------------------------- names

QString TDatabaseCreator::generatedName(const QString& name, int length) const
{
    // The key is the whole name in upper case, as setStructureNames stores it. A name without an
    // entry is merely cut: at 25 characters PK12_CUSTOMER_ORDER_ARCHIVE_ITEMS becomes
    // PK12_CUSTOMER_ORDER_ARCHI.
    const auto it = m_hashedNames.constFind(name.toUpper());
    return it != m_hashedNames.constEnd() ? *it : name.left(length);
}

// A dot in the table name would split the constraint name in two, so it becomes an underscore.
// setStructureNames makes the same replacement; if the two differed, the lookup of a hashed name
// would miss.
QString TDatabaseCreator::primaryKeyName(int tableNumber, const QString& tableName) const
{
    QString table = tableName;
    table.replace(QLatin1Char('.'), QLatin1Char('_'));
    return generatedName(QStringLiteral("PK") + QString::number(tableNumber) + QLatin1Char('_') + table, kNameLength);
}

// The table number keeps equally named indexes of two tables apart: index NAME of tables 5 and 6
// gives I5_NAME and I6_NAME.
QString TDatabaseCreator::indexName(int tableNumber, const QString& indexName) const
{
    return generatedName(QStringLiteral("I") + QString::number(tableNumber) + QLatin1Char('_') + indexName, kNameLength);
}

// The number is that of the detail table, the one that holds the key, not that of the master it
// refers to.
QString TDatabaseCreator::foreignKeyName(int tableNumber, const QString& keyName) const
{
    return generatedName(QStringLiteral("FK") + QString::number(tableNumber) + QLatin1Char('_') + keyName, kNameLength);
}

// Differs from the constraint's name only by the prefix, so both can be worked out from the same
// key definition when they are dropped.
QString TDatabaseCreator::oracleTriggerName(int tableNumber, const QString& keyName) const
{
    return generatedName(QStringLiteral("T_FK") + QString::number(tableNumber) + QLatin1Char('_') + keyName, kNameLength);
}

// The prefix alone takes 10 characters, and the cut is at 35 here: with table number 12 the start
// T_FKM_DEL_12_ uses 13 and leaves 22 for the key name.
QString TDatabaseCreator::mssqlMasterDeleteTriggerName(int tableNumber, const QString& keyName) const
{
    return generatedName(
        QStringLiteral("T_FKM_DEL_") + QString::number(tableNumber) + QLatin1Char('_') + keyName, kTriggerNameLength);
}

// Must keep its prefix different from the delete trigger's: both stand on the same master and are
// built from the same number and key name.
QString TDatabaseCreator::mssqlMasterUpdateTriggerName(int tableNumber, const QString& keyName) const
{
    return generatedName(
        QStringLiteral("T_FKM_UPD_") + QString::number(tableNumber) + QLatin1Char('_') + keyName, kTriggerNameLength);
}

// Belongs to the trigger on the detail table, which checks that a master record exists.
QString TDatabaseCreator::mssqlDetailTriggerName(int tableNumber, const QString& keyName) const
{
    return generatedName(
        QStringLiteral("T_FKD_") + QString::number(tableNumber) + QLatin1Char('_') + keyName, kTriggerNameLength);
}

// Finds generated names that would become equal after cutting and gives the later ones a hash. The
// first claimant keeps the plain cut, so the result depends on the order of tables, indexes and
// keys in the structure. Earlier entries are dropped at the start, and a null structure just
// leaves the map empty.
void TDatabaseCreator::setStructureNames(const TGConfigurationContainer* dbStructureCCF)
{
    m_hashedNames.clear();
    // Cut name -> the whole name that first gave it.
    QHash<QString, QString> taken;
    // Example: indexes CUSTOMER_ORDER_ARCHIVE and CUSTOMER_ORDER_ARCHIVED of table 12 are both cut
    // to I12_CUSTOMER_ORDER_ARCHIV. The first keeps that name; the second becomes
    // I12_CUSTOMER_ORDER, an underscore and six hash digits, which is 18 + 1 + 6 = 25 characters
    // again.
    auto claim = [&](const QString& whole, int length) {
        const QString upper = whole.toUpper();
        const QString cut = whole.left(length).toUpper();
        const auto it = taken.constFind(cut);
        if (it == taken.constEnd()) {
            taken.insert(cut, upper);
            return;
        }
        // The same whole name seen again is no collision, and a name that already has its hash
        // keeps it.
        if (*it == upper || m_hashedNames.contains(upper))
            return;
        // Seven characters are given up for the underscore and the hash, so the name stays within
        // the length it was cut to.
        const QString hashed = whole.left(length - 7) + QLatin1Char('_') + shortHash(whole);
        m_hashedNames.insert(upper, hashed);
        // The hashed name is reserved as well, so a later name whose cut equals it gets a hash of
        // its own.
        taken.insert(hashed.toUpper(), upper);
    };
    // Has to spell the names exactly as the name methods above do, because they look up the whole
    // text.
    auto prefixed = [](const char* prefix, int number, const QString& name) {
        return QLatin1String(prefix) + QString::number(number) + QLatin1Char('_') + name;
    };
    for (qint32 t = 0; dbStructureCCF && t < dbStructureCCF->currentCount(); ++t) {
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(t);
        if (!table->isContainer())
            continue;
        // Without a number no name can be formed. The table is passed over here; the methods that
        // build its statements raise for it.
        const TGConfigurationContainer* number = table->currentFindElement(K::Number);
        if (!number || !number->isInteger())
            continue;
        const int n = number->asInteger();
        QString tableName = dbStructureCCF->currentNames(t);
        tableName.replace(QLatin1Char('.'), QLatin1Char('_'));
        claim(prefixed("PK", n, tableName), kNameLength);
        if (const TGConfigurationContainer* indexes = childContainer(table, K::Indexes))
            for (qint32 i = 0; i < indexes->currentCount(); ++i)
                claim(prefixed("I", n, indexes->currentNames(i)), kNameLength);
        if (const TGConfigurationContainer* keys = childContainer(table, K::ForeignKeys))
            for (qint32 i = 0; i < keys->currentCount(); ++i) {
                const QString key = keys->currentNames(i);
                claim(prefixed("FK", n, key), kNameLength);
                // The trigger names are claimed whatever the engine, so the map does not depend on
                // the connected database.
                claim(prefixed("T_FK", n, key), kNameLength);
                claim(prefixed("T_FKM_DEL_", n, key), kTriggerNameLength);
                claim(prefixed("T_FKM_UPD_", n, key), kTriggerNameLength);
                claim(prefixed("T_FKD_", n, key), kTriggerNameLength);
            }
    }
}

// Refuses a structure whose names do not fit into Firebird, before any statement needs them. It
// uses the generated names and therefore has to run after setStructureNames. Trigger names are not
// checked, since the triggers made here are for Oracle and SQL Server only.
void TDatabaseCreator::checkObjectNameLengths(const TGConfigurationContainer* dbStructureCCF) const
{
    if (m_databaseType != cdtFirebird || !dbStructureCCF)
        return;
    auto check = [](const QString& name) {
        // Measured in UTF-8 bytes, because a name short enough in characters can still be too long
        // once accented letters take two bytes each.
        const qsizetype bytes = name.toUtf8().size();
        if (bytes > kFirebirdNameBytes)
            throw EDatabseCreator(Format(QStringLiteral("Název databázového objektu \"%s\" má %d bajtů, databáze "
                                                        "Firebird jich dovoluje nejvýše %d!\r\n"
                                                        "Databázi nelze restrukturalizovat!"),
                { name, int(bytes), kFirebirdNameBytes }));
    };
    for (qint32 t = 0; t < dbStructureCCF->currentCount(); ++t) {
        const QString tableName = dbStructureCCF->currentNames(t);
        const TGConfigurationContainer* table = dbStructureCCF->currentItems(t);
        check(tableName);
        // The prefixed form has to fit too, which leaves 31 - 4 = 27 bytes for the table name
        // itself.
        check(QStringLiteral("TMP_") + tableName);
        if (!table->isContainer())
            continue;
        if (const TGConfigurationContainer* fields = childContainer(table, K::Fields))
            for (qint32 i = 0; i < fields->currentCount(); ++i)
                check(fields->currentNames(i));
        const TGConfigurationContainer* number = table->currentFindElement(K::Number);
        // The names below need the number. Its absence is not reported here but when the table's
        // statements are built.
        if (!number || !number->isInteger())
            continue;
        const int n = number->asInteger();
        check(primaryKeyName(n, tableName));
        if (const TGConfigurationContainer* indexes = childContainer(table, K::Indexes))
            for (qint32 i = 0; i < indexes->currentCount(); ++i)
                check(indexName(n, indexes->currentNames(i)));
        if (const TGConfigurationContainer* keys = childContainer(table, K::ForeignKeys))
            for (qint32 i = 0; i < keys->currentCount(); ++i)
                check(foreignKeyName(n, keys->currentNames(i)));
    }
}

// ---------------------------------------------------------------- columns

QString TDatabaseCreator::columnType(
    const QString& typeText, const QString& baseName, quint16 size, quint16 kind) const
{
    Q_UNUSED(kind);
    const QString n = QString::number(size);
    // Fixed-length text is declared as a variable-length type on each engine below, so values are
    // not padded with blanks up to the declared size.
    const bool charBase = isOneOf(baseName, { "CHAR", "CHARACTER" });
    // The BLOB texts are compared literally: BLOB(0,1) stands for long text, BLOB(0,0) and a bare
    // BLOB for binary data. A type that no line of its engine catches goes into the statement as
    // written, for example BLOB(0,1) on Firebird.
    switch (m_databaseType) {
    case cdtAccess:
        if (typeText == QLatin1String("BLOB(0,0)"))
            return QStringLiteral("IMAGE");
        if (typeText == QLatin1String("BLOB(0,1)"))
            return QStringLiteral("MEMO");
        if (typeText == QLatin1String("BLOB"))
            return QStringLiteral("IMAGE");
        if (baseName == QLatin1String("DATE") || baseName == QLatin1String("TIMESTAMP"))
            return QStringLiteral("DATETIME");
        if (charBase)
            return QStringLiteral("TEXT(") + n + QLatin1Char(')');
        return typeText;
    case cdtMSSQL:
        if (typeText == QLatin1String("BLOB(0,1)"))
            return QStringLiteral("NTEXT");
        if (typeText == QLatin1String("BLOB(0,0)") || typeText == QLatin1String("BLOB"))
            return QStringLiteral("IMAGE");
        // In SQL Server TIMESTAMP is a row version and not a point in time, so passing it through
        // would create a column of a different meaning.
        if (baseName == QLatin1String("TIMESTAMP") || baseName == QLatin1String("DATE"))
            return QStringLiteral("DATETIME");
        if (charBase)
            return QStringLiteral("NVARCHAR(") + n + QLatin1Char(')');
        return typeText;
    case cdtFirebird:
        // Firebird's FLOAT has single precision only; DOUBLE PRECISION keeps about 15 significant
        // digits.
        if (typeText == QLatin1String("FLOAT"))
            return QStringLiteral("DOUBLE PRECISION");
        // Firebird 3's own BOOLEAN takes neither -1 nor 1.
        if (baseName == QLatin1String("BOOLEAN"))
            return QStringLiteral("SMALLINT");
        if (charBase)
            return QStringLiteral("VARCHAR(") + n + QLatin1Char(')');
        return typeText;
    case cdtOracle:
        // The number in brackets is the count of decimal digits: NUMBER(9) holds values up to
        // 999999999, NUMBER(18) up to eighteen digits.
        if (isOneOf(typeText, { "INTEGER", "SMALLINT", "INT" }))
            return QStringLiteral("NUMBER(9)");
        if (typeText == QLatin1String("BIGINT"))
            return QStringLiteral("NUMBER(18)");
        if (typeText == QLatin1String("BLOB(0,1)"))
            return QStringLiteral("NCLOB");
        if (typeText == QLatin1String("BLOB(0,0)"))
            return QStringLiteral("BLOB");
        // Oracle's DATE carries the time of day to the second, so a date with time fits into it.
        if (baseName == QLatin1String("TIMESTAMP") || baseName == QLatin1String("DATETIME"))
            return QStringLiteral("DATE");
        // Here ordinary variable text moves to the national type as well, not only CHAR, so the
        // size counts characters and not bytes.
        if (charBase || isOneOf(baseName, { "VARCHAR", "VARCHAR2", "NVARCHAR" }))
            return QStringLiteral("NVARCHAR2(") + n + QLatin1Char(')');
        return typeText;
    case cdtSybaseASA:
        if (typeText == QLatin1String("BLOB(0,1)"))
            return QStringLiteral("LONG VARCHAR");
        if (typeText == QLatin1String("BLOB(0,0)") || typeText == QLatin1String("BLOB"))
            return QStringLiteral("LONG BINARY");
        if (baseName == QLatin1String("DATETIME") || baseName == QLatin1String("DATE"))
            return QStringLiteral("TIMESTAMP");
        if (charBase)
            return QStringLiteral("VARCHAR(") + n + QLatin1Char(')');
        return typeText;
    case cdtSQLite:
        // Names the data layer maps back to the column's kind.
        if (typeText == QLatin1String("BLOB(0,1)"))
            return QStringLiteral("TEXT");
        if (typeText == QLatin1String("BLOB(0,0)") || typeText == QLatin1String("BLOB"))
            return QStringLiteral("BLOB");
        // Stored as a small number, as on Firebird, so the two engines take the same kind of value
        // for a logical column.
        if (baseName == QLatin1String("BOOLEAN"))
            return QStringLiteral("SMALLINT");
        if (charBase)
            return QStringLiteral("VARCHAR(") + n + QLatin1Char(')');
        return typeText;
    }
    return typeText;
}

// Checks one field and builds its column text, as used in CREATE TABLE. The two flags are set
// first and the text last, so after a raised failure the flags may have changed while columnText
// has not. The primary flag adds nothing to the text; the caller collects such fields into one
// constraint.
void TDatabaseCreator::SQL_analyseFieldDefinition(const QString& tableName, const QString& fieldName,
    const TGConfigurationContainer* fieldDefinitionCCF, QString& columnText, bool& fieldRequired,
    bool& fieldPrimary) const
{
    fieldRequired = fieldDefinitionCCF->currentGetBooleanDefault(K::Required, false);
    fieldPrimary = fieldDefinitionCCF->currentGetBooleanDefault(K::Primary, false);
    const QString collation = fieldDefinitionCCF->currentGetStringDefault(K::Collation, QString()).trimmed();
    const QString characterSet = fieldDefinitionCCF->currentGetStringDefault(K::CharacterSet, QString()).trimmed();
    QString typeText = fieldDefinitionCCF->currentGetStringDefault(K::Type, QString());
    // A missing type gives the empty default, so this covers both an absent and an empty entry.
    if (typeText.isEmpty())
        analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" není zadán typ!"), { tableName, fieldName }));

    QString baseName = FieldTypeBaseName(typeText);
    QString parameters = FieldTypeParameters(typeText);
    if (!isOneOf(baseName,
            { "SMALLINT", "BIGINT", "INT", "INTEGER", "NUMBER", "DECIMAL", "NUMERIC", "FLOAT", "CHARACTER", "CHAR",
                "VARCHAR", "VARCHAR2", "NVARCHAR", "NCHAR", "NVARCHAR2", "DATETIME", "DATE", "TIMESTAMP", "MONEY",
                "BOOLEAN", "MEMO", "BLOB", "TIME", "CLOB", "BIT", "AUTOINC", "BYTES" }))
        analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" nelze rozeznat typ!"), { tableName, fieldName }));
    // Rewritten before the parameters are read, so MEMO runs through the same checks and type
    // choice as BLOB(0,1): its second parameter gives kind 1.
    if (baseName == QLatin1String("MEMO")) {
        typeText = QStringLiteral("BLOB(0,1)");
        baseName = QStringLiteral("BLOB");
        parameters = QStringLiteral("0,1");
    }

    int size = 0;
    int kind = 0;
    // Only types with a length need a size: VARCHAR(50) gives 50, VARCHAR without brackets is
    // refused. The limit of 65535 also keeps the later conversion to quint16 from cutting the
    // value. Precision and scale of DECIMAL and its like are not examined.
    if (isOneOf(baseName, { "CHARACTER", "CHAR", "VARCHAR", "BYTES", "NVARCHAR", "NCHAR", "VARCHAR2", "NVARCHAR2" })) {
        if (!readNumber(FieldTypeParameter(parameters, 1), size) || size < 1 || size > 65535)
            analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" je chybně zadaná velikost u typu \"%s\" !"),
                { tableName, fieldName, baseName }));
    } else if (baseName == QLatin1String("BLOB")) {
        // A BLOB without a readable second parameter counts as kind 0, so a bare BLOB is accepted.
        if (!readNumber(FieldTypeParameter(parameters, 2), kind))
            kind = 0;
        if (kind < 0 || kind > 5)
            analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\". Nelze rozeznat druh typu BLOB"),
                { tableName, fieldName }));
    }

    const QString type = columnType(typeText, baseName, quint16(size), quint16(kind));
    QString text = fieldName + QLatin1Char(' ') + type;
    // Jet stores text as Unicode with two bytes per character; this clause lets it keep characters
    // in one byte where possible. It belongs to the type and must stand directly behind it.
    if (m_databaseType == cdtAccess && (type.startsWith(QLatin1String("TEXT(")) || type == QLatin1String("MEMO")))
        text += QStringLiteral(" WITH COMPRESSION");
    // The order of the following parts is fixed by Firebird's grammar: character set, DEFAULT, NOT
    // NULL, COLLATE. An example is NAME VARCHAR(20) CHARACTER SET UTF8 DEFAULT 'x' NOT NULL
    // COLLATE UNICODE. Other engines get neither the character set nor the collation.
    if (m_databaseType == cdtFirebird && !characterSet.isEmpty())
        text += QStringLiteral(" CHARACTER SET ") + characterSet;
    const QString defaultValue = SQL_analyzeFieldDefaultValue(tableName, fieldName, fieldDefinitionCCF);
    if (!defaultValue.isEmpty())
        text += QStringLiteral(" DEFAULT ") + defaultValue;
    if (fieldRequired)
        text += QStringLiteral(" NOT NULL");
    if (m_databaseType == cdtFirebird && !collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + collation;
    columnText = text;
}

QString TDatabaseCreator::SQL_analyzeFieldDefaultValue(const QString& tableName, const QString& fieldName,
    const TGConfigurationContainer* fieldDefinitionCCF) const
{
    return defaultValueLiteral(m_databaseType, tableName, fieldName, fieldDefinitionCCF);
}

// Takes the engine as an argument and uses no member, so a default can be written for any engine
// without a connection. An empty result means that the column gets no DEFAULT clause, which also
// happens for field types that take none here.
QString TDatabaseCreator::defaultValueLiteral(TConnectedDatabaseType databaseType, const QString& tableName,
    const QString& fieldName, const TGConfigurationContainer* fieldDefinitionCCF)
{
    const QString value = fieldDefinitionCCF->currentGetStringDefault(K::DefaultValue, QString()).trimmed();
    if (value.isEmpty())
        return {};
    TFieldType type = ftUnknown;
    quint16 size = 0;
    // An EDatabseCreator passes through unchanged; another failure of the type analysis becomes
    // one, with the closing sentence added, so callers meet a single kind for a wrong description.
    try {
        TDBStructure::analyseFieldType(
            tableName, fieldName, fieldDefinitionCCF->currentGetStringDefault(K::Type, QString()), type, size);
    } catch (const EDatabseCreator&) {
        throw;
    } catch (const Exception& e) {
        analysisError(e.Message());
    }
    // Defaults are written in the fixed notation of structure descriptions,
    // never read by the regional settings of the machine.
    const TFormatSettings& notation = CzechNotation();
    switch (type) {
    // Text defaults are passed on as a string value, to be written as a constant of the given
    // engine; the description holds them without quotes of its own.
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftFmtMemo:
    case ftWideMemo:
        return DB_VariantToSQLConst(databaseType, QVariant(value), false);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftExtended:
    case ftSingle:
        return DB_VariantToSQLConst(databaseType, QVariant(StrToFloat(value, notation)));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        // Read as a number and written again, so text that is not a whole number cannot reach the
        // statement.
        return QString::number(StrToInt64(value));
    case ftDate:
        // On Access a date default is left out entirely, and so is a time default below; the
        // column is then created without DEFAULT.
        if (databaseType == cdtAccess)
            return {};
        return DB_DateToSQLConst(databaseType, false, StrToDate(value, notation));
    case ftTime:
    case ftDateTime: {
        if (databaseType == cdtAccess)
            return {};
        TDateTime v = 0;
        // A full date with time is tried first. Text that does not read as one is taken as a time
        // of day alone.
        if (!TryStrToDateTime(value, v, notation))
            v = StrToTime(value, notation);
        return DB_DateTimeToSQLConst(databaseType, false, v);
    }
    // Goes into the statement as written, so the description must hold a literal that fits the
    // type chosen by columnType, such as 0 or 1 for SMALLINT.
    case ftBoolean:
        return value;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- tables

QString TDatabaseCreator::ruleClauses(int updateRule, int deleteRule) const
{
    // Builds one ON clause. A null word for a rule means that the engine has no such clause, and
    // the rule then yields no text instead of a failure.
    auto clause = [](const char* action, int rule, const char* cascade, const char* noAction, const char* setNull) {
        const char* r = rule == K::frCascade ? cascade : rule == K::frNoAction ? noAction : rule == K::frSetNull ? setNull : nullptr;
        return r ? QLatin1String(" ON ") + QLatin1String(action) + QLatin1Char(' ') + QLatin1String(r) : QString();
    };
    switch (m_databaseType) {
    case cdtAccess:
    case cdtFirebird:
    case cdtSQLite:
        // With update rule cascade and delete rule set null the result is ON UPDATE CASCADE ON
        // DELETE SET NULL.
        return clause("UPDATE", updateRule, "CASCADE", "NO ACTION", "SET NULL")
            + clause("DELETE", deleteRule, "CASCADE", "NO ACTION", "SET NULL");
    case cdtMSSQL:
        // A set-null rule writes nothing here; on SQL Server it is carried out by the triggers
        // when the key asks for them. NOT FOR REPLICATION spares replicated rows the check.
        return clause("UPDATE", updateRule, "CASCADE", "NO ACTION", nullptr)
            + clause("DELETE", deleteRule, "CASCADE", "NO ACTION", nullptr) + QStringLiteral(" NOT FOR REPLICATION");
    case cdtOracle:
        // Oracle has no ON UPDATE clause, so the update rule is left to
        // SQL_ORA_CREATE_FK_Triggers. NO ACTION is its default for deleting and has no wording of
        // its own.
        return clause("DELETE", deleteRule, "CASCADE", nullptr, "SET NULL");
    case cdtSybaseASA:
        return clause("UPDATE", updateRule, "CASCADE", "RESTRICT", "SET NULL")
            + clause("DELETE", deleteRule, "CASCADE", "RESTRICT", "SET NULL");
    }
    return {};
}

QString TDatabaseCreator::SQL_analyseForeignKayDefinition(const QString& tableName, int tableNumber,
    const QString& foreignKeyName, const TGConfigurationContainer* foreignKeyDefinitionCCF) const
{
    // Names the key and its table in front of each complaint raised by the two readers below.
    const QString head = Format(QStringLiteral("Cizí klíč s názvem: \"%s\" u tabulky \"%s\"\r\n"), { foreignKeyName, tableName });
    auto text = [&](const QString& key, const char16_t* missing) {
        const TGConfigurationContainer* e = foreignKeyDefinitionCCF->currentFindElement(key);
        if (!e || !e->isString())
            analysisError(head + QString::fromUtf16(missing));
        return e->asString();
    };
    // Both integrity rules have to be present as integers; neither is assumed when missing.
    auto number = [&](const QString& key, const char16_t* missing) {
        const TGConfigurationContainer* e = foreignKeyDefinitionCCF->currentFindElement(key);
        if (!e || !e->isInteger())
            analysisError(head + QString::fromUtf16(missing));
        return e->asInteger();
    };
    const QString master = text(K::MasterTableName, u"nemá definovaný název master tabulky (proměnná MasterTableName)!");
    const QString masterFields
        = text(K::MasterTableFields, u"nemá definovaný seznam sloupců master tabulky (proměnná MasterTableFields)!");
    const QString detailFields
        = text(K::DetailTableFields, u"nemá definovaný seznam sloupců akt. tabulky (proměnná DetailTableFields)!");
    const int updateRule = number(K::UpdateRule,
        u"nemá definováno integritní pravidlo pro změnu klíče v záznamu master tabulky (proměnná UpdateRule)!");
    const int deleteRule = number(K::DeleteRule,
        u"nemá definováno integritní pravidlo pro rušení záznamu v master tabulce (proměnná DeleteRule)!");
    // Either flag is enough, the same test as in keyColumns. The two must agree, or a key would
    // end up with both a constraint and triggers, or with neither.
    const bool triggers = foreignKeyDefinitionCCF->currentGetBooleanDefault(K::GenerateTriggerForUpdate, false)
        || foreignKeyDefinitionCCF->currentGetBooleanDefault(K::GenerateTriggerForDelete, false);
    // An empty text tells SQL_createTableForeignKeys to skip ALTER TABLE, as triggers take over
    // the whole key. The definition has been checked by then, so its gaps are reported for such
    // keys too.
    if (m_databaseType == cdtMSSQL && triggers)
        return {};
    // The parameter hides the method of the same name, hence this->. The text starts at
    // CONSTRAINT, so it fits both behind ALTER TABLE ... ADD and inside CREATE TABLE.
    return QStringLiteral("CONSTRAINT ") + this->foreignKeyName(tableNumber, foreignKeyName) + QStringLiteral(" FOREIGN KEY (")
        + detailFields + QStringLiteral(") REFERENCES ") + master + QStringLiteral(" (") + masterFields + QLatin1Char(')')
        + ruleClauses(updateRule, deleteRule);
}

QString TDatabaseCreator::sqliteForeignKeys(
    const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF) const
{
    // SQLite can neither add nor drop a key of an existing table: the keys
    // stand inside CREATE TABLE, and a table whose keys change is rebuilt.
    const TGConfigurationContainer* keys = childContainer(tableDefinitionCCF, K::ForeignKeys);
    // Returns before the number is asked for, so a table without keys does not need one on this
    // account.
    if (!keys || keys->currentCount() == 0)
        return {};
    const int number = tableNumber(tableName, tableDefinitionCCF, QString(), kCannotGenerate);
    QString out;
    for (qint32 i = 0; i < keys->currentCount(); ++i) {
        const TGConfigurationContainer* key = keys->currentItems(i);
        if (!key->isContainer())
            continue;
        // Each key brings its own leading comma, which works because the text follows at least one
        // column.
        out += QStringLiteral(", ") + SQL_analyseForeignKayDefinition(tableName, number, keys->currentNames(i), key)
            + QLatin1Char('\r');
    }
    return out;
}

// Builds the whole CREATE TABLE text without running it. For table T with number 5, a primary
// field ID and a field NAME it gives, apart from line breaks: CREATE TABLE T (ID INTEGER NOT NULL,
// NAME VARCHAR(20), CONSTRAINT PK5_T PRIMARY KEY (ID)).
QString TDatabaseCreator::SQL_analyseTableDefinition(
    const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF, bool& hasPrimaryKey) const
{
    try {
        const int number = tableNumber(tableName, tableDefinitionCCF, QString(), kCannotGenerate);
        const TGConfigurationContainer* fields = childContainer(tableDefinitionCCF, K::Fields);
        if (!fields || fields->currentCount() == 0)
            analysisError(Format(QStringLiteral("Tabulka: \"%s\" nemá definovaná žádná pole!"), { tableName }));
        QString sql = QStringLiteral("CREATE TABLE ") + tableName + QStringLiteral(" (\r");
        QStringList primary;
        for (qint32 i = 0; i < fields->currentCount(); ++i) {
            const QString name = fields->currentNames(i);
            const TGConfigurationContainer* field = fields->currentItems(i);
            if (!field->isContainer())
                analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici pole \"%s\" není zadán typ!"), { tableName, name }));
            QString column;
            bool required = false;
            bool isPrimary = false;
            SQL_analyseFieldDefinition(tableName, name, field, column, required, isPrimary);
            sql += (i == 0 ? QString() : QStringLiteral(", ")) + column + QLatin1Char('\r');
            // The order of the columns in the primary key is the order of the fields in the
            // description.
            if (isPrimary)
                primary << name;
        }
        // Set only after each field has passed, so the caller's variable keeps its value when the
        // analysis raises.
        hasPrimaryKey = !primary.isEmpty();
        if (hasPrimaryKey)
            sql += QStringLiteral(", CONSTRAINT ") + primaryKeyName(number, tableName) + QStringLiteral(" PRIMARY KEY (")
                + primary.join(QLatin1Char(',')) + QStringLiteral(")\r");
        // The last chance to declare the keys on SQLite, since SQL_createTableForeignKeys does
        // nothing there.
        if (m_databaseType == cdtSQLite)
            sql += sqliteForeignKeys(tableName, tableDefinitionCCF);
        sql += QLatin1Char(')');
        if (m_databaseType == cdtOracle) {
            const QString space = tableDefinitionCCF->currentGetStringDefault(K::TableSpace, QString());
            if (!space.isEmpty())
                sql += QStringLiteral(" TABLESPACE ") + space;
        }
        return sql;
    } catch (Exception& e) {
        // Caught by reference and thrown on with a bare throw, so the failure keeps its type and
        // only gains the table name.
        e.prependContext(QStringLiteral("Chyba při analýze definice tabulky: '") + tableName + QLatin1Char('\''));
        throw;
    }
}

bool TDatabaseCreator::SQL_createTable(
    const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF, bool createSecondaryIndexes)
{
    bool hasPrimaryKey = false;
    // Stands outside the try block: a wrong description is reported as such and not as a failed
    // statement.
    const QString sql = SQL_analyseTableDefinition(tableName, tableDefinitionCCF, hasPrimaryKey);
    try {
        executeSQL(sql);
    } catch (const Exception& e) {
        Exception failure(QStringLiteral("Chyba při vytváření tabulky: '") + tableName + QStringLiteral("'\r")
            + QStringLiteral("Chyba při vytváření tabulky SQL výrazem:\r\n\r\n") + sql);
        failure.setInner(e);
        throw failure;
    }
    // Indexes can only follow the table. A bulk load may pass false and call
    // SQL_createScondaryIndexes after the data is in. Foreign keys are not made here except on
    // SQLite.
    if (createSecondaryIndexes)
        SQL_createScondaryIndexes(tableName, tableDefinitionCCF);
    return hasPrimaryKey;
}

// ---------------------------------------------------------------- indexes

QString TDatabaseCreator::SQL_analyseIndexDefinition(const QString& tableName, int tableNumber,
    const QString& indexName, const TGConfigurationContainer* indexDefinitionCCF) const
{
    // A missing element, one of another type and an empty list are refused alike, since an index
    // needs at least one column.
    const TGConfigurationContainer* fields = indexDefinitionCCF->currentFindElement(K::indexFields);
    if (!fields || !fields->isString() || fields->asString().isEmpty())
        analysisError(Format(QStringLiteral("U tabulky \"%s\" v definici indexu \"%s\" chybí pole indexu!"), { tableName, indexName }));
    const bool unique = indexDefinitionCCF->currentGetBooleanDefault(K::Unique, false);
    const bool descending = indexDefinitionCCF->currentGetBooleanDefault(K::Descending, false);
    (void)indexDefinitionCCF->currentGetBooleanDefault(K::Case_insensitive, false);
    QString columns = fields->asString();
    QString sql = QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString());
    if (descending && m_databaseType == cdtSQLite) {
        // SQLite orders each column of the index, not the index.
        QStringList parts = columns.split(QLatin1Char(','));
        // The fields a,b become a DESC, b DESC. Marking only the end of the list would leave the
        // first column ascending.
        for (QString& p : parts)
            p = p.trimmed() + QStringLiteral(" DESC");
        columns = parts.join(QStringLiteral(", "));
    } else if (descending) {
        sql += QStringLiteral("DESC ");
    }
    return sql + QStringLiteral("INDEX ") + this->indexName(tableNumber, indexName) + QStringLiteral(" ON ") + tableName
        + QStringLiteral(" (") + columns + QLatin1Char(')');
}

void TDatabaseCreator::SQL_createScondaryIndexes(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF)
{
    const TGConfigurationContainer* indexes = childContainer(tableDefinitionCCF, K::Indexes);
    if (!indexes)
        return;
    // Asked for once before the loop, so a table lacking its number raises before any index has
    // been created.
    const int number = tableNumber(tableName, tableDefinitionCCF,
        QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem\r\n"), kCannotGenerate);
    for (qint32 i = 0; i < indexes->currentCount(); ++i) {
        const TGConfigurationContainer* index = indexes->currentItems(i);
        if (!index->isContainer())
            continue;
        const QString sql = SQL_analyseIndexDefinition(tableName, number, indexes->currentNames(i), index);
        try {
            executeSQL(sql);
        } catch (const Exception& e) {
            statementError(QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem:\r\n") + sql, e);
        }
    }
}

// Must arrive at the same name as the creation did, which needs the same table number and the same
// set of hashed names. On Access and SQL Server index names belong to their table, so the
// statement has to name it.
QString TDatabaseCreator::SQL_dropIndexDefinition(const QString& tableName, int tableNumber, const QString& indexName) const
{
    QString sql = QStringLiteral("DROP INDEX ") + this->indexName(tableNumber, indexName);
    if (m_databaseType == cdtAccess || m_databaseType == cdtMSSQL)
        sql += QStringLiteral(" ON ") + tableName;
    return sql;
}

void TDatabaseCreator::SQL_dropIndex(const QString& tableName, int tableNumber, const QString& indexName)
{
    const QString sql = SQL_dropIndexDefinition(tableName, tableNumber, indexName);
    try {
        executeSQL(sql);
    } catch (const Exception& e) {
        statementError(QStringLiteral("Chyba při rušení indexu tabulky SQL výrazem:\r\n") + sql, e);
    }
}

// ---------------------------------------------------------------- foreign keys

void TDatabaseCreator::SQL_createTableForeignKeys(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF)
{
    // On SQLite the keys were already written into CREATE TABLE by sqliteForeignKeys.
    if (m_databaseType == cdtSQLite)
        return;
    const TGConfigurationContainer* keys = childContainer(tableDefinitionCCF, K::ForeignKeys);
    if (!keys)
        return;
    try {
        const int number = tableNumber(tableName, tableDefinitionCCF, QString(),
            QStringLiteral("\r\nTéto tabulce nelze vygenerovat cizí klíče!"));
        for (qint32 i = 0; i < keys->currentCount(); ++i) {
            const QString keyName = keys->currentNames(i);
            const TGConfigurationContainer* key = keys->currentItems(i);
            if (!key->isContainer())
                continue;
            // Each failure is wrapped with the key's name here and gets the table's name in the
            // outer handler. The first failing key ends the loop, and later keys are not tried.
            try {
                const QString text = SQL_analyseForeignKayDefinition(tableName, number, keyName, key);
                // Empty for a SQL Server key that is kept by triggers, so such a key gets no
                // constraint at all.
                if (!text.isEmpty())
                    executeSQL(QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral(" ADD ") + text);
                // Comes in addition to the constraint, which lacks the update rule on Oracle.
                if (m_databaseType == cdtOracle)
                    SQL_ORA_CREATE_FK_Triggers(tableName, number, keyName, key);
                // Does nothing unless the key asks for triggers, so on SQL Server a key is kept
                // either by its constraint or by triggers, not by both.
                if (m_databaseType == cdtMSSQL)
                    SQL_MSSQL_CREATE_FK_Triggers(tableName, number, keyName, key);
            } catch (const Exception& e) {
                statementError(QStringLiteral("Chyba při vytváření cizího klíče: '") + keyName + QLatin1Char('\''), e);
            }
        }
    } catch (Exception& e) {
        e.prependContext(Format(QStringLiteral("Chyba při vytváření cizích klíčů tabulky: \"%s\" !"), { tableName }));
        throw;
    }
}

// Needs the definition the keys were created with: the number gives the names, and the rules and
// trigger flags decide which triggers are looked for. Passing a newer definition could leave old
// triggers standing.
void TDatabaseCreator::SQL_deleteTableForeignKeys(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF)
{
    if (m_databaseType == cdtSQLite)
        return;
    const TGConfigurationContainer* keys = childContainer(tableDefinitionCCF, K::ForeignKeys);
    if (!keys)
        return;
    try {
        const int number = tableNumber(tableName, tableDefinitionCCF, QString(),
            QStringLiteral("\r\nTéto tabulce nelze zrušit cizí klíče!"));
        for (qint32 i = 0; i < keys->currentCount(); ++i) {
            const QString keyName = keys->currentNames(i);
            const TGConfigurationContainer* key = keys->currentItems(i);
            try {
                // Also tried for SQL Server keys that exist only as triggers; the refusal is then
                // ignored like that of any missing constraint.
                executeSQL(QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral(" DROP CONSTRAINT ")
                    + foreignKeyName(number, keyName));
            } catch (const Exception&) {
                // a key that is not there is no failure of the removal
            }
            if (!key->isContainer())
                continue;
            if (m_databaseType == cdtOracle)
                SQL_ORA_DROP_FK_Triggers(tableName, number, keyName, key);
            if (m_databaseType == cdtMSSQL)
                SQL_MSSQL_DROP_FK_Triggers(tableName, number, keyName, key);
        }
    } catch (Exception& e) {
        e.prependContext(Format(QStringLiteral("Chyba při rušení cizích klíčů tabulky: \"%s\"!"), { tableName }));
        throw;
    }
}

namespace {

// A key definition taken apart for the trigger texts. Column i of m in the master corresponds to
// column i of d in the detail, so both lists are expected to have the same length.
struct KeyColumns {
    QString master;
    // The list as written in the definition, needed whole for Oracle's AFTER UPDATE OF.
    QString masterFields;
    QStringList m;
    QStringList d;
    int updateRule = 0;
    int deleteRule = 0;
    // True when either trigger flag is set; the delete and update triggers are not chosen one by
    // one.
    bool triggers = false;
};

// Reads with defaults instead of raising. The creating path has already had the definition checked
// by SQL_analyseForeignKayDefinition, while the dropping path has to cope with gaps.
KeyColumns keyColumns(const TGConfigurationContainer* key)
{
    KeyColumns k;
    k.master = key->currentGetStringDefault(K::MasterTableName, QString());
    k.masterFields = key->currentGetStringDefault(K::MasterTableFields, QString());
    k.m = words(k.masterFields, fieldListDelimiters());
    k.d = words(key->currentGetStringDefault(K::DetailTableFields, QString()), fieldListDelimiters());
    k.updateRule = key->currentGetIntegerDefault(K::UpdateRule, 0);
    k.deleteRule = key->currentGetIntegerDefault(K::DeleteRule, 0);
    k.triggers = key->currentGetBooleanDefault(K::GenerateTriggerForUpdate, false)
        || key->currentGetBooleanDefault(K::GenerateTriggerForDelete, false);
    return k;
}

// Past the end of a shorter detail list value() gives an empty text, where plain indexing would be
// invalid access.
QString detailColumn(const KeyColumns& k, qsizetype i)
{
    return k.d.value(i);
}

} // namespace

// Supplies the ON UPDATE that Oracle lacks. For master M with ID and detail D with M_ID under
// cascade, the trigger body is UPDATE D SET M_ID = :NEW.ID WHERE M_ID = :OLD.ID, run for each
// changed master row.
void TDatabaseCreator::SQL_ORA_CREATE_FK_Triggers(const QString& tableName, int tableNumber,
    const QString& foreignKeyName, const TGConfigurationContainer* foreignKeyDefinitionCCF)
{
    const KeyColumns k = keyColumns(foreignKeyDefinitionCCF);
    // With any other rule no trigger is needed, because the constraint itself refuses to change a
    // key that still has detail rows.
    if (k.updateRule != K::frCascade && k.updateRule != K::frSetNull)
        return;
    QString assignments;
    QString condition;
    for (qsizetype i = 0; i < k.m.size(); ++i) {
        const QString di = detailColumn(k, i);
        if (!assignments.isEmpty())
            assignments += QLatin1Char(',');
        // Cascade copies the new master value, set null clears the column. The condition below is
        // the same for both, as the detail rows still hold the old key.
        assignments += QLatin1Char(' ') + di
            + (k.updateRule == K::frCascade ? QStringLiteral(" = :NEW.") + k.m[i] : QStringLiteral(" = null"));
        condition = ConcatenateWherePartsOfSQL({ condition, di + QStringLiteral(" = :OLD.") + k.m[i] });
    }
    const QString crlf = QStringLiteral("\r\n");
    // CREATE OR REPLACE lets the trigger be made again over an existing one, so no drop has to
    // come first.
    const QString sql = QStringLiteral("CREATE OR REPLACE TRIGGER ") + oracleTriggerName(tableNumber, foreignKeyName) + crlf
        + QStringLiteral("AFTER UPDATE OF ") + k.masterFields + QStringLiteral(" ON ") + k.master
        + QStringLiteral(" FOR EACH ROW") + crlf + QStringLiteral("BEGIN") + crlf + QStringLiteral("     UPDATE ")
        + tableName + QStringLiteral(" SET ") + assignments + crlf + QStringLiteral("     WHERE ") + condition
        + QLatin1Char(';') + crlf + QStringLiteral("END;");
    try {
        executeSQL(sql);
    } catch (const Exception& e) {
        statementError(QStringLiteral("Chyba při vytváření triggeru: '") + foreignKeyName + QStringLiteral("'\r\n\r\n") + sql, e);
    }
}

void TDatabaseCreator::SQL_ORA_DROP_FK_Triggers(const QString& tableName, int tableNumber,
    const QString& foreignKeyName, const TGConfigurationContainer* foreignKeyDefinitionCCF)
{
    Q_UNUSED(tableName);
    const KeyColumns k = keyColumns(foreignKeyDefinitionCCF);
    // The same test as in the creating method, so a drop is tried only where a trigger would have
    // been made.
    if (k.updateRule != K::frCascade && k.updateRule != K::frSetNull)
        return;
    try {
        executeSQL(QStringLiteral("DROP TRIGGER ") + oracleTriggerName(tableNumber, foreignKeyName));
    } catch (const Exception&) {
        // the trigger may not be there
    }
}

// SQL Server fills the new column for existing rows by itself. Several keys may share one master,
// so from the second on the statement fails and is ignored. The unique constraint carries the
// table name, as constraint names may not repeat within a schema.
void TDatabaseCreator::SQL_MSSQL_addIdentityFieldToTable(const QString& masterTableName)
{
    try {
        executeSQL(QStringLiteral("ALTER TABLE ") + masterTableName + QStringLiteral(" ADD ") + kIdentity
            + QStringLiteral(" integer NOT NULL IDENTITY(1,1)") + QStringLiteral(" CONSTRAINT UIdent_") + masterTableName
            + QStringLiteral(" UNIQUE"));
    } catch (const Exception&) {
        // the column is there already
    }
}

// Replaces a foreign key constraint by three triggers: on delete and on update of the master,
// which carry out the rules, and on insert or update of the detail, which demands a master record.
// Either flag of the definition creates all three.
void TDatabaseCreator::SQL_MSSQL_CREATE_FK_Triggers(const QString& tableName, int tableNumber,
    const QString& foreignKeyName, const TGConfigurationContainer* foreignKeyDefinitionCCF)
{
    const KeyColumns k = keyColumns(foreignKeyDefinitionCCF);
    if (!k.triggers)
        return;
    // Has to come first, because the update trigger refers to this column.
    SQL_MSSQL_addIdentityFieldToTable(k.master);

    QString join;
    QStringList cascade, nulls, detailChanged, masterChanged, detailFilled;
    for (qsizetype i = 0; i < k.m.size(); ++i) {
        const QString di = detailColumn(k, i);
        const QString& mi = k.m[i];
        // The aliases let one join serve all three triggers. In the master's triggers M is the
        // deleted table with the old rows; in the detail's trigger D is the inserted table and M
        // the master itself.
        join = ConcatenateWherePartsOfSQL({ join, QStringLiteral("D.") + di + QStringLiteral(" = M.") + mi });
        cascade << QLatin1Char(' ') + di + QStringLiteral(" = I.") + mi;
        nulls << QLatin1Char(' ') + di + QStringLiteral(" = null");
        // UPDATE(column) is true when the statement sets the column at all, whether or not its
        // value changes.
        detailChanged << QStringLiteral("UPDATE(") + di + QLatin1Char(')');
        masterChanged << QStringLiteral("UPDATE(") + mi + QLatin1Char(')');
        // Rows with a null in the key need no master and are left out of the count. If three rows
        // are inserted and one has a null key, the count is 2; should only one of these find its
        // master, 1 differs from 2 and the transaction is rolled back. This relies on master keys
        // being unique, as a double match would raise the count.
        detailFilled << QLatin1Char('(') + di + QStringLiteral(" is not null)");
    }
    const QString& master = k.master;
    const QString& detail = tableName;
    const QString crlf = QStringLiteral("\r\n");
    // Ends each given line with a line break, so an empty text in the list gives a blank line.
    auto lines = [&](std::initializer_list<QString> list) {
        QString out;
        for (const QString& l : list)
            out += l + crlf;
        return out;
    };

    // Delete trigger on the master.
    QString del = lines({ QStringLiteral("CREATE TRIGGER ") + mssqlMasterDeleteTriggerName(tableNumber, foreignKeyName),
        QStringLiteral("ON ") + master + QStringLiteral(" FOR DELETE"), QStringLiteral("AS"), QStringLiteral("BEGIN"),
        QStringLiteral("     IF @@ROWCOUNT <> 0"), QStringLiteral("     BEGIN") });
    // @@ROWCOUNT is tested at the very start of the trigger because the next statement would
    // overwrite it. NOCOUNT keeps the row count of the inner statement from reaching the client as
    // an extra result.
    if (k.deleteRule == K::frCascade)
        del += lines({ QStringLiteral("        SET NOCOUNT ON"), QStringLiteral("        DELETE FROM ") + detail,
            QStringLiteral("        FROM ") + detail + QStringLiteral(" AS D"),
            QStringLiteral("             JOIN deleted AS M ON ") + join, QStringLiteral("        SET NOCOUNT OFF") });
    else if (k.deleteRule == K::frNoAction)
        del += lines({ QStringLiteral("        IF EXISTS (SELECT *"),
                   QStringLiteral("                   FROM ") + detail + QStringLiteral(" AS D"),
                   QStringLiteral("                       JOIN deleted AS M ON ") + join + QLatin1Char(')'),
                   QStringLiteral("        BEGIN"),
                   QStringLiteral("             RAISERROR('Table \"") + master
                       + QStringLiteral("\" has detail records in table \"") + detail
                       + QStringLiteral("\". TRANSACTION rolled back.',16,1)")
                       + QStringLiteral("             ROLLBACK TRANSACTION") })
            + QStringLiteral("        END");
    else if (k.deleteRule == K::frSetNull)
        del += lines({ QStringLiteral("        SET NOCOUNT ON"), QStringLiteral("        UPDATE ") + detail,
            QStringLiteral("        SET ") + nulls.join(QLatin1Char(',')),
            QStringLiteral("        FROM ") + detail + QStringLiteral(" AS D"),
            QStringLiteral("             JOIN deleted AS M ON ") + join, QStringLiteral("        SET NOCOUNT OFF") });
    // The leading empty line also ends the no-action text, whose last END has no line break of its
    // own; without it the two END words would stand on one line.
    del += lines({ QString(), QStringLiteral("     END") }) + QStringLiteral("END");

    // Update trigger on the master.
    QString upd = lines({ QStringLiteral("CREATE TRIGGER ") + mssqlMasterUpdateTriggerName(tableNumber, foreignKeyName),
        QStringLiteral("ON ") + master + QStringLiteral(" FOR UPDATE"), QStringLiteral("AS"),
        QStringLiteral("DECLARE @numrows int"), QStringLiteral("BEGIN"), QStringLiteral("     SET @numrows = @@ROWCOUNT"),
        QStringLiteral("     IF @numrows <> 0"), QStringLiteral("     BEGIN"), QString(),
        QStringLiteral("          IF UPDATE(") + kIdentity + QLatin1Char(')'), QStringLiteral("          BEGIN"),
        QStringLiteral("               RAISERROR('Update of field \"") + kIdentity + QStringLiteral("\" on table \"")
            + master + QStringLiteral("\" is not allowed. TRANSACTION rolled back.',16,1)"),
        QStringLiteral("               ROLLBACK TRANSACTION"), QStringLiteral("          END"),
        QStringLiteral("          ELSE IF ") + masterChanged.join(QStringLiteral(" OR ")),
        QStringLiteral("          BEGIN") });
    auto updateDetail = [&](const QStringList& assignments) {
        return lines({ QStringLiteral("        SET NOCOUNT ON"), QStringLiteral("        UPDATE ") + detail,
            QStringLiteral("        SET ") + assignments.join(QLatin1Char(',')),
            QStringLiteral("        FROM ") + detail + QStringLiteral(" AS D"),
            QStringLiteral("             JOIN deleted AS M ON ") + join,
            QStringLiteral("                 JOIN inserted AS I ON (M.") + kIdentity + QStringLiteral(" = I.") + kIdentity
                + QLatin1Char(')'),
            QStringLiteral("        SET NOCOUNT OFF") });
    };
    // No-action looks for detail rows that still carry the old key and rolls back if there are
    // any. Cascade and set null differ only in the assignments they pass.
    if (k.updateRule == K::frCascade)
        upd += updateDetail(cascade);
    else if (k.updateRule == K::frNoAction)
        upd += lines({ QStringLiteral("        IF EXISTS (SELECT *"),
                   QStringLiteral("                   FROM ") + detail + QStringLiteral(" AS D"),
                   QStringLiteral("                       JOIN deleted AS M ON ") + join + QLatin1Char(')'),
                   QStringLiteral("        BEGIN"),
                   QStringLiteral("             RAISERROR('Table \"") + master
                       + QStringLiteral("\" has detail records in table\"") + detail
                       + QStringLiteral("\". Primary key update is not allowed. TRANSACTION rolled back.',16,1)"),
                   QStringLiteral("             ROLLBACK TRANSACTION") })
            + QStringLiteral("        END");
    else if (k.updateRule == K::frSetNull)
        upd += updateDetail(nulls);
    upd += lines({ QString(), QStringLiteral("          END"), QStringLiteral("     END") }) + QStringLiteral("END");

    // Insert and update trigger on the detail.
    const QString det = lines({ QStringLiteral("CREATE TRIGGER ") + mssqlDetailTriggerName(tableNumber, foreignKeyName),
                            QStringLiteral("ON ") + detail + QStringLiteral(" FOR INSERT, UPDATE"), QStringLiteral("AS"),
                            QStringLiteral("BEGIN"), QStringLiteral("     DECLARE @numrows int"),
                            QStringLiteral("     IF (@@ROWCOUNT <> 0)"), QStringLiteral("     BEGIN"),
                            QStringLiteral("          IF ") + detailChanged.join(QStringLiteral(" OR ")),
                            QStringLiteral("          BEGIN"),
                            QStringLiteral("               SELECT @numrows = COUNT(*) from inserted where (")
                                + detailFilled.join(QStringLiteral(" AND ")) + QLatin1Char(')'),
                            QString(),
                            QStringLiteral("               IF @numrows <> (SELECT count(*) FROM ") + master
                                + QStringLiteral(" AS M"),
                            QStringLiteral("                                JOIN inserted D ON ") + join + QLatin1Char(')'),
                            QStringLiteral("               BEGIN"),
                            QStringLiteral("                    RAISERROR('Inserted/updated rows in table \"") + detail
                                + QStringLiteral("\" do not have master record in table \"") + master
                                + QStringLiteral("\". TRANSACTION rolled back.',16,1)"),
                            QStringLiteral("                    ROLLBACK TRANSACTION"), QStringLiteral("               END"),
                            QStringLiteral("          END"), QStringLiteral("     END") })
        + QStringLiteral("END");

    // Sent one at a time, because SQL Server requires CREATE TRIGGER to be the first statement of
    // its batch. The first failure ends the loop.
    for (const QString& sql : { del, upd, det }) {
        try {
            executeSQL(sql);
        } catch (const Exception& e) {
            statementError(QStringLiteral("Chyba při vytváření triggeru\r\n\r\n") + sql, e);
        }
    }
}

// The identity column stays on the master, as the triggers of another key to the same table may
// depend on it.
void TDatabaseCreator::SQL_MSSQL_DROP_FK_Triggers(const QString& tableName, int tableNumber,
    const QString& foreignKeyName, const TGConfigurationContainer* foreignKeyDefinitionCCF)
{
    Q_UNUSED(tableName);
    if (!keyColumns(foreignKeyDefinitionCCF).triggers)
        return;
    for (const QString& name : { mssqlMasterDeleteTriggerName(tableNumber, foreignKeyName),
             mssqlMasterUpdateTriggerName(tableNumber, foreignKeyName), mssqlDetailTriggerName(tableNumber, foreignKeyName) }) {
        try {
            executeSQL(QStringLiteral("DROP TRIGGER ") + name);
        } catch (const Exception&) {
            // each trigger may be missing on its own
        }
    }
}

// ---------------------------------------------------------------- other statements

void TDatabaseCreator::SQL_deleteTable(const QString& tableName, bool ifErrorRaiseException)
{
    QString sql = QStringLiteral("DROP TABLE ") + tableName;
    // Oracle refuses to drop a table that foreign keys refer to unless the constraints go with it.
    // From version 10 a dropped table goes to the recycle bin, and PURGE removes it at once; older
    // versions do not know the word.
    if (m_databaseType == cdtOracle)
        sql += oracleMajorVersion() < 10 ? QStringLiteral(" CASCADE CONSTRAINTS") : QStringLiteral(" CASCADE CONSTRAINTS PURGE");
    try {
        executeSQL(sql);
    } catch (const Exception& e) {
        // With false any failure is swallowed, not only that of a missing table, so the caller
        // cannot tell whether the table is gone.
        if (ifErrorRaiseException)
            statementError(QStringLiteral("Chyba při rušení tabulky SQL výrazem:\r\n") + sql, e);
    }
}

void TDatabaseCreator::SQL_renameTable(
    int tableNumber, const QString& sourceTableName, const QString& destinationTableName, bool renamePrimaryKey)
{
    switch (m_databaseType) {
    case cdtMSSQL:
        executeSQL(QStringLiteral("EXEC sp_rename '") + sourceTableName + QStringLiteral("','") + destinationTableName
            + QLatin1Char('\''));
        // The key's name contains the table name, so it has to follow: table 5 renamed from TMP_X
        // to X turns PK5_TMP_X into PK5_X. Otherwise a later statement that works the name out
        // again would not find it.
        if (renamePrimaryKey)
            executeSQL(QStringLiteral("EXEC sp_rename '") + primaryKeyName(tableNumber, sourceTableName)
                + QStringLiteral("','") + primaryKeyName(tableNumber, destinationTableName) + QLatin1Char('\''));
        return;
    case cdtOracle: {
        executeSQL(QStringLiteral("ALTER TABLE  ") + sourceTableName + QStringLiteral(" RENAME TO ") + destinationTableName);
        if (renamePrimaryKey) {
            const QString oldKey = primaryKeyName(tableNumber, sourceTableName);
            const QString newKey = primaryKeyName(tableNumber, destinationTableName);
            executeSQL(QStringLiteral("ALTER TABLE  ") + destinationTableName + QStringLiteral(" RENAME CONSTRAINT ")
                + oldKey + QStringLiteral(" TO ") + newKey);
            // Oracle keeps the index behind the primary key as an object with its own name, which
            // does not follow the constraint. Left as it was, it could clash with the next table
            // created under the old name.
            executeSQL(QStringLiteral("ALTER INDEX ") + oldKey + QStringLiteral(" RENAME TO ") + newKey);
        }
        return;
    }
    case cdtSQLite:
        // The key's name lives inside the table's text, which SQLite does not
        // look at; other tables' references follow the new name.
        executeSQL(QStringLiteral("ALTER TABLE ") + sourceTableName + QStringLiteral(" RENAME TO ") + destinationTableName);
        return;
    // Reached by Access, Firebird and Sybase. Raising here makes sure that a caller does not go on
    // as if the table had its new name.
    default:
        throw Exception(QStringLiteral("Přejmenování tabulek není na aktuální databázové platformě podporováno!"));
    }
}

// Columns are matched by position and not by name, so both tables need the same number of columns
// in the same order and with fitting types.
void TDatabaseCreator::SQL_appendData(const QString& sourceTableName, const QString& destinationTableName)
{
    executeSQL(QStringLiteral("INSERT INTO ") + destinationTableName + QStringLiteral(" SELECT * FROM ") + sourceTableName);
}

// Takes whole column definitions, name and type included, in the form SQL_analyseFieldDefinition
// gives. An empty list sends nothing, since ALTER TABLE without a column would be refused.
void TDatabaseCreator::SQL_addFields(const QString& tableName, const QStringList& columnTexts)
{
    if (columnTexts.isEmpty())
        return;
    const QString head = QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral(" ADD ");
    switch (m_databaseType) {
    // SQLite adds one column per ALTER TABLE, so each gets a statement of its own.
    case cdtSQLite:
        for (const QString& c : columnTexts)
            executeSQL(head + c);
        return;
    case cdtFirebird:
        // Firebird wants the verb repeated: for a INTEGER and b INTEGER the text ends with ADD a
        // INTEGER, ADD b INTEGER.
        executeSQL(head + columnTexts.join(QStringLiteral(", ADD ")));
        return;
    default:
        executeSQL(head + columnTexts.join(QLatin1Char(',')));
    }
}

// Takes bare column names. Indexes and keys that use a column are not removed here, so they have
// to be dropped beforehand where the engine insists on it.
void TDatabaseCreator::SQL_dropFields(const QString& tableName, const QStringList& fieldNames)
{
    if (fieldNames.isEmpty())
        return;
    const QString table = QStringLiteral("ALTER TABLE ") + tableName;
    switch (m_databaseType) {
    // As with adding, SQLite takes one column per statement.
    case cdtSQLite:
        for (const QString& f : fieldNames)
            executeSQL(table + QStringLiteral(" DROP COLUMN ") + f);
        return;
    case cdtFirebird:
        // Firebird's form has no word COLUMN and repeats the verb, as in DROP a, DROP b, while the
        // default below names COLUMN once in front of the list.
        executeSQL(table + QStringLiteral(" DROP ") + fieldNames.join(QStringLiteral(", DROP ")));
        return;
    default:
        executeSQL(table + QStringLiteral(" DROP COLUMN ") + fieldNames.join(QLatin1Char(',')));
    }
}
