#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <optional>

struct sqlite3;

// Stored and compared by its ordinal; SQLite follows the five engines.
enum TConnectedDatabaseType : int {
    cdtAccess = 0,
    cdtMSSQL = 1,
    cdtFirebird = 2,
    cdtOracle = 3,
    cdtSybaseASA = 4,
    cdtSQLite = 5,
};

// The engine a connection text leads to: its Provider key, or the given
// provider name when the text has none. An unknown provider raises Exception
// "Nepodporovaná DB platforma, nebo řetězec spojení!" with the text, its
// passwords left out.
TConnectedDatabaseType GetDatabaseTypeFromConnectionString(const QString& connectionString,
                                                           const QString& providerName);

// Literals. zeroToNull turns the value 0 into NULL.
QString DB_DateTimeToSQLConst(TConnectedDatabaseType db, bool zeroToNull, TDateTime value);
QString DB_DateToSQLConst(TConnectedDatabaseType db, bool zeroToNull, TDateTime value);
// The engine is needed for dates and Booleans only; without it a date raises
// and a Boolean true is written as 1.
QString DB_VariantToSQLConst(std::optional<TConnectedDatabaseType> db, const QVariant& value,
                             bool emptyStringToNull = true);
// Whether DB_VariantToSQLConst needs the engine for this value.
bool VariantNeedsDatabaseType(const QVariant& value);

// Expressions; fieldName and count are SQL expressions put in unchanged.
QString SQLFunc_ExtractYear(TConnectedDatabaseType db, const QString& fieldName);
QString SQLFunc_ExtractMonth(TConnectedDatabaseType db, const QString& fieldName);
QString SQLFunc_ExtractDay(TConnectedDatabaseType db, const QString& fieldName);
QString SQLFunc_AddYear(TConnectedDatabaseType db, const QString& fieldName, const QString& count);
QString SQLFunc_AddMonth(TConnectedDatabaseType db, const QString& fieldName, const QString& count);
QString SQLFunc_AddDay(TConnectedDatabaseType db, const QString& fieldName, const QString& count);
QString SQL_StrConcatOperator(TConnectedDatabaseType db);
// Every "||" outside string literals becomes the engine's operator.
QString ReplaceConcatOperator(TConnectedDatabaseType db, const QString& sql);
void ReplaceConcatOperatorInList(TConnectedDatabaseType db, QStringList& sql);

// The SQLite functions the dialect's expressions call (ADDMONTH, ADDYEAR:
// the day clipped to the month's end). The data layer hands every new SQLite
// connection to this function before any statement runs. Returns the SQLite
// result code of the first registration that failed, or SQLITE_OK.
int RegisterSQLiteDialectFunctions(sqlite3* db);

// Any connection object that tells its connection text and provider name
// (the data layer's TADOConnection does).
template <class C>
concept DBConnection = requires(const C& c) {
    { c.ConnectionString() } -> std::convertible_to<QString>;
    { c.Provider() } -> std::convertible_to<QString>;
};

// The engine is found anew at every call; nothing is cached.
template <DBConnection C>
TConnectedDatabaseType GetConnectedDatabaseType(const C& connection)
{
    // A connection that opened a SQLite file speaks SQLite, whatever provider
    // its text names (Jet and ACE texts open SQLite files here).
    if constexpr (requires { connection.Engine() == decltype(connection.Engine())::SQLite; }) {
        if (connection.Engine() == decltype(connection.Engine())::SQLite)
            return cdtSQLite;
    }
    return GetDatabaseTypeFromConnectionString(connection.ConnectionString(), connection.Provider());
}

template <DBConnection C>
QString DB_DateTimeToSQLConst(const C& connection, bool zeroToNull, TDateTime value)
{
    return DB_DateTimeToSQLConst(GetConnectedDatabaseType(connection), zeroToNull, value);
}

template <DBConnection C>
QString DB_DateToSQLConst(const C& connection, bool zeroToNull, TDateTime value)
{
    return DB_DateToSQLConst(GetConnectedDatabaseType(connection), zeroToNull, value);
}

// The connection may be null unless the value is a date.
template <DBConnection C>
QString DB_VariantToSQLConst(const C* connection, const QVariant& value, bool emptyStringToNull = true)
{
    std::optional<TConnectedDatabaseType> db;
    if (connection && VariantNeedsDatabaseType(value))
        db = GetConnectedDatabaseType(*connection);
    return DB_VariantToSQLConst(db, value, emptyStringToNull);
}

#define REFEKTA_DB_FUNCTION_OF_CONNECTION(Name)                                              \
    template <DBConnection C>                                                               \
    QString Name(const C& connection, const QString& fieldName)                            \
    {                                                                                       \
        return Name(GetConnectedDatabaseType(connection), fieldName);                      \
    }
REFEKTA_DB_FUNCTION_OF_CONNECTION(SQLFunc_ExtractYear)
REFEKTA_DB_FUNCTION_OF_CONNECTION(SQLFunc_ExtractMonth)
REFEKTA_DB_FUNCTION_OF_CONNECTION(SQLFunc_ExtractDay)
#undef REFEKTA_DB_FUNCTION_OF_CONNECTION

#define REFEKTA_DB_ADD_FUNCTION_OF_CONNECTION(Name)                                          \
    template <DBConnection C>                                                               \
    QString Name(const C& connection, const QString& fieldName, const QString& count)      \
    {                                                                                       \
        return Name(GetConnectedDatabaseType(connection), fieldName, count);               \
    }
REFEKTA_DB_ADD_FUNCTION_OF_CONNECTION(SQLFunc_AddYear)
REFEKTA_DB_ADD_FUNCTION_OF_CONNECTION(SQLFunc_AddMonth)
REFEKTA_DB_ADD_FUNCTION_OF_CONNECTION(SQLFunc_AddDay)
#undef REFEKTA_DB_ADD_FUNCTION_OF_CONNECTION

template <DBConnection C>
QString SQL_StrConcatOperator(const C& connection)
{
    return SQL_StrConcatOperator(GetConnectedDatabaseType(connection));
}

template <DBConnection C>
QString ReplaceConcatOperator(const C& connection, const QString& sql)
{
    return ReplaceConcatOperator(GetConnectedDatabaseType(connection), sql);
}

template <DBConnection C>
void ReplaceConcatOperatorInList(const C& connection, QStringList& sql)
{
    ReplaceConcatOperatorInList(GetConnectedDatabaseType(connection), sql);
}
