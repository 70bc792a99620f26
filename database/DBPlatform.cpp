/*
 * Hides the differences between SQL dialects: it finds the engine from a connection text and then
 * writes literals, date expressions and concatenation in that engine's form. Each function takes
 * the engine as an argument and returns SQL text without running it. SQLite lacks month and year
 * arithmetic that clips to the month's end, so two functions of our own are registered on its
 * connections through a hook set at program start. The expressions for SQLite rely on that
 * registration.
 */
#include "DBPlatform.h"

#include "foundation/ConnectionStringText.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/SQLiteDateText.h"
#include "platform/data/ADOConnection.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cmath>

namespace {

bool has(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// Pads with zeros, 7 giving "07"; a longer number is not cut.
QString two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

QString four(int v)
{
    return QString::number(v).rightJustified(4, QLatin1Char('0'));
}

// Raises EConvertError for a value that cannot be split into date and time, so no literal is built
// from it.
void decoded(TDateTime value, QDate& d, QTime& t)
{
    if (!DecodeDateTime(value, d, t))
        throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
}

QString isoDate(const QDate& d)
{
    return four(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day());
}

QString clock(const QTime& t, QChar separator)
{
    return two(t.hour()) + separator + two(t.minute()) + separator + two(t.second());
}

QString usDate(const QDate& d)
{
    return QString::number(d.month()) + QLatin1Char('/') + QString::number(d.day()) + QLatin1Char('/') + four(d.year());
}

// Three digits are needed after the point: 5 ms must read ".005", since ".5" would mean 500 ms.
QString withMsecs(const QTime& t)
{
    return clock(t, QLatin1Char(':')) + QLatin1Char('.') + QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
}

// Doubling the inner apostrophes keeps the text one literal: O'Brien becomes 'O''Brien'.
QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Being noreturn, it can end a branch of DB_VariantToSQLConst without a return value.
[[noreturn]] void wrongType()
{
    throw Exception(QStringLiteral("Špatný datový typ v metodě VariantToSQLConst!"));
}

// One form per engine, %1 the date expression and %2 the count.
struct AddForms {
    const char* access;
    const char* msSqlAndSybase;
    const char* firebird;
    const char* oracle;
    const char* sqlite;
};

// Firebird 3's own DATEADD clips the day to the month's end; SQLite's month
// modifier would not, so months and years go through our functions there.
const AddForms kAddDay = {"DATEADD(\"d\",%2,%1)", "DATEADD(day,%2,%1)", "DATEADD(DAY,%2,%1)", "(%1+%2)",
                          "datetime(%1, (%2) || ' days')"};
const AddForms kAddMonth = {"DATEADD(\"m\",%2,%1)", "DATEADD(month,%2,%1)", "DATEADD(MONTH,%2,%1)",
                            "ADD_MONTHS(%1,%2)", "ADDMONTH(%1,%2)"};
const AddForms kAddYear = {"DATEADD(\"yyyy\",%2,%1)", "DATEADD(year,%2,%1)", "DATEADD(YEAR,%2,%1)",
                           "ADD_MONTHS(%1,12*%2)", "ADDYEAR(%1,%2)"};

// Both arguments are put in by one arg call, so a "%1" or "%2" inside the field expression is left
// alone; two chained calls would replace it. For Oracle, adding 5 days to D gives "(D+5)".
QString addForm(TConnectedDatabaseType db, const AddForms& forms, const QString& f, const QString& n)
{
    const char* form = "";
    switch (db) {
    case cdtAccess: form = forms.access; break;
    case cdtMSSQL:
    case cdtSybaseASA: form = forms.msSqlAndSybase; break;
    case cdtFirebird: form = forms.firebird; break;
    case cdtOracle: form = forms.oracle; break;
    case cdtSQLite: form = forms.sqlite; break;
    }
    return QString::fromLatin1(form).arg(f, n);
}

// Access, MSSQL and Sybase take the default branch, such as YEAR(D). Here too the single arg call
// matters, as the strftime format itself holds a percent sign.
QString extractForm(TConnectedDatabaseType db, const char* unit, const char* sqliteFormat, const QString& f)
{
    switch (db) {
    case cdtFirebird:
    case cdtOracle:
        return QStringLiteral("EXTRACT(%1 FROM %2)").arg(QLatin1String(unit), f);
    case cdtSQLite:
        // strftime gives text, which never equals a number.
        return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(sqliteFormat), f);
    default:
        return QStringLiteral("%1(%2)").arg(QLatin1String(unit), f);
    }
}

// ADDMONTH(date, n) and ADDYEAR(date, n) on the stored text form; NULL for a
// NULL argument, a text that is no date or a result outside years 1 to 9999.
void addToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Both SQL names share this function; the user data is null for ADDMONTH and the address of
    // yearsTag for ADDYEAR.
    const bool years = sqlite3_user_data(ctx) != nullptr;
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before the byte count, because fetching it may convert the value and
    // change its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 count = sqlite3_value_int64(argv[1]);
    TDateTime value = 0;
    // The bound makes the later narrowing to int lossless. It cuts off no useful month count:
    // 120000 months are 10000 years, more than the whole range of years.
    if (!text || !SQLiteDateTimeFromString(QString::fromUtf8(text, bytes), value) || count < -120000
        || count > 120000) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const TDateTime moved = years ? IncDate(value, 0, 0, int(count)) : IncDate(value, 0, int(count), 0);
        const QByteArray out = SQLiteDateTimeString(moved).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since out is gone when this block ends.
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    } catch (const Exception&) {
        // The exception must end here, as it may not unwind through SQLite's C code; the query
        // sees NULL instead.
        sqlite3_result_null(ctx);
    }
}

// Only its address is used, as a non-null mark; the value is never read.
int yearsTag;

} // namespace

TConnectedDatabaseType GetDatabaseTypeFromConnectionString(const QString& connectionString,
                                                           const QString& providerName)
{
    // The Provider key in the text wins; providerName counts only when that key is missing or
    // empty.
    QString provider = ConnectionStringValue(connectionString, QStringLiteral("Provider"));
    if (provider.isEmpty())
        provider = providerName;
    if (has(provider, "Microsoft.Jet.OLEDB.4.0"))
        return cdtAccess;
    if (has(provider, "SQLOLEDB"))
        return cdtMSSQL;
    if (has(provider, "IBProvider") || has(provider, "IBOLE") || has(provider, "sibprovider"))
        return cdtFirebird;
    if (has(provider, "oracle") || has(provider, "MSDAORA"))
        return cdtOracle;
    // MSDASQL is the general bridge to ODBC and does not tell the engine, so the connection text
    // must also mention SYBASE; without that it ends in the exception below.
    if ((has(provider, "MSDASQL") && has(connectionString, "SYBASE")) || has(provider, "ASAProv"))
        return cdtSybaseASA;
    if (has(provider, "SQLite"))
        return cdtSQLite;
    throw Exception(QStringLiteral("Nepodporovaná DB platforma, nebo řetězec spojení!\r")
                    + MaskConnectionStringPasswords(connectionString));
}

namespace {

// For 5 March 2024, 14:07:09, with time: Access gets #3/5/2024 14.07.09#, MSSQL { ts '2024-03-05
// 14:07:09.000'}, Firebird and Sybase '2024-03-05 14:07:09.000', and Oracle a TO_DATE call with
// its mask.
QString dateLiteral(TConnectedDatabaseType db, bool zeroToNull, TDateTime value, bool withTime)
{
    // Tested before decoding; without zeroToNull a 0 is written as the date it stands for.
    if (zeroToNull && value == 0)
        return QStringLiteral("NULL");
    QDate d;
    QTime t;
    decoded(value, d, t);
    // Two forms of the time: Oracle's mask below has no place for a fraction, so it gets the one
    // without milliseconds.
    const QString time = withTime ? QLatin1Char(' ') + clock(t, QLatin1Char(':')) : QString();
    const QString fullTime = withTime ? QLatin1Char(' ') + withMsecs(t) : QString();
    switch (db) {
    case cdtAccess:
        return QLatin1Char('#') + usDate(d) + (withTime ? QLatin1Char(' ') + clock(t, QLatin1Char('.')) : QString())
               + QLatin1Char('#');
    case cdtMSSQL:
        return (withTime ? QStringLiteral("{ ts '") : QStringLiteral("{ d '")) + isoDate(d) + fullTime
               + QStringLiteral("'}");
    case cdtFirebird:
    case cdtSybaseASA:
        return QLatin1Char('\'') + isoDate(d) + fullTime + QLatin1Char('\'');
    case cdtOracle:
        return QStringLiteral("TO_DATE('") + isoDate(d) + time
               + (withTime ? QStringLiteral("','YYYY-MM-DD HH24:MI:SS')") : QStringLiteral("','YYYY-MM-DD')"));
    case cdtSQLite:
        // Uses the same SQLiteDateTimeString as addToDate, so literals and computed dates have one
        // text form and compare correctly as text.
        return quoted(withTime ? SQLiteDateTimeString(value) : SQLiteDateString(value));
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace

QString DB_DateTimeToSQLConst(TConnectedDatabaseType db, bool zeroToNull, TDateTime value)
{
    return dateLiteral(db, zeroToNull, value, true);
}

QString DB_DateToSQLConst(TConnectedDatabaseType db, bool zeroToNull, TDateTime value)
{
    return dateLiteral(db, zeroToNull, value, false);
}

// Must name each type whose branch in DB_VariantToSQLConst looks at db. The connection overload
// asks here first and leaves the engine unset for other types, so a type missing here would be
// written as if no engine were known.
bool VariantNeedsDatabaseType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString DB_VariantToSQLConst(std::optional<TConnectedDatabaseType> db, const QVariant& value, bool emptyStringToNull)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString s = value.toString();
        // With emptyStringToNull off, an empty string is written as two apostrophes.
        if (s.isEmpty() && emptyStringToNull)
            return QStringLiteral("NULL");
        return quoted(s);
    }
    case QMetaType::Bool:
        // Access keeps its -1; every other engine, and a value without one, stores 1.
        return value.toBool() ? (db == cdtAccess ? QStringLiteral("-1") : QStringLiteral("1")) : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(value.toLongLong());
    // Kept apart from the signed types so that values above the signed 64-bit maximum do not turn
    // negative.
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // Date literals differ by engine, so there is no neutral form to fall back on.
        if (!db)
            wrongType();
        TDateTime v = 0;
        // A bare time is set on the base date, and a bare date is encoded by itself. All three
        // types then get a literal with a time part, and the false below keeps a 0 from becoming
        // NULL.
        if (value.typeId() == QMetaType::QTime)
            v = EncodeDateTime(DateTimeBaseDate(), value.toTime());
        else if (value.typeId() == QMetaType::QDate)
            v = EncodeDateTime(value.toDate());
        else
            v = DateTimeFromQDateTime(value.toDateTime());
        return DB_DateTimeToSQLConst(*db, false, v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN and the infinities have no numeric literal.
        if (!std::isfinite(d))
            wrongType();
        QString text = FloatToStr(d);
        // FloatToStr follows the regional settings; with a decimal comma, "1,5" must become "1.5",
        // or SQL would read two values.
        text.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        return text;
    }
    default:
        wrongType();
    }
}

QString SQLFunc_ExtractYear(TConnectedDatabaseType db, const QString& fieldName)
{
    return extractForm(db, "YEAR", "%Y", fieldName);
}

QString SQLFunc_ExtractMonth(TConnectedDatabaseType db, const QString& fieldName)
{
    return extractForm(db, "MONTH", "%m", fieldName);
}

QString SQLFunc_ExtractDay(TConnectedDatabaseType db, const QString& fieldName)
{
    return extractForm(db, "DAY", "%d", fieldName);
}

// On SQLite the result is always a date with time, even if the field holds a date alone, because
// datetime() returns both.
QString SQLFunc_AddDay(TConnectedDatabaseType db, const QString& fieldName, const QString& count)
{
    return addForm(db, kAddDay, fieldName, count);
}

// On SQLite this calls ADDMONTH, so the statement works only on a connection that has been through
// RegisterSQLiteDialectFunctions; the same holds for SQLFunc_AddYear and ADDYEAR.
QString SQLFunc_AddMonth(TConnectedDatabaseType db, const QString& fieldName, const QString& count)
{
    return addForm(db, kAddMonth, fieldName, count);
}

QString SQLFunc_AddYear(TConnectedDatabaseType db, const QString& fieldName, const QString& count)
{
    return addForm(db, kAddYear, fieldName, count);
}

QString SQL_StrConcatOperator(TConnectedDatabaseType db)
{
    switch (db) {
    case cdtFirebird:
    case cdtOracle:
    case cdtSQLite:
        return QStringLiteral("||");
    default:
        return QStringLiteral("+");
    }
}

// Copies the text character by character and tracks whether it is inside a literal. With "+" as
// the operator, a||'x||y' becomes a+'x||y'.
QString ReplaceConcatOperator(TConnectedDatabaseType db, const QString& sql)
{
    const QString op = SQL_StrConcatOperator(db);
    QString out;
    out.reserve(sql.size());
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!inLiteral && c == QLatin1Char('|') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('|')) {
            out += op;
            // Skips the second bar, which belongs to the operator just written.
            ++i;
            continue;
        }
        // A doubled apostrophe inside a literal flips the flag twice, so the scan is still inside
        // the literal after it.
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;
        out += c;
    }
    return out;
}

void ReplaceConcatOperatorInList(TConnectedDatabaseType db, QStringList& sql)
{
    // The whole text at once, so that a literal spanning lines stays a literal.
    if (sql.isEmpty())
        return;
    // Splitting at the same character restores the lines; an item that itself held a line feed
    // comes back as several items.
    sql = ReplaceConcatOperator(db, sql.join(QLatin1Char('\n'))).split(QLatin1Char('\n'));
}

int RegisterSQLiteDialectFunctions(sqlite3* db)
{
    // Deterministic lets SQLite reuse results for equal arguments and allow the functions in
    // indexes; innocuous lets views and triggers call them even where the schema is not trusted.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "ADDMONTH", 2, flags, nullptr, &addToDate, nullptr, nullptr, nullptr);
    // Tried only after the first succeeds, so rc keeps the code of the first failure.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "ADDYEAR", 2, flags, &yearsTag, &addToDate, nullptr, nullptr, nullptr);
    return rc;
}

namespace {
// Every program that speaks the dialect gets its functions on every SQLite
// connection it opens, before the connection's first statement.
void registerDialectOnConnections()
{
    TADOConnection::setSQLiteInitHook([](sqlite3* db) { RegisterSQLiteDialectFunctions(db); });
}
} // namespace
// Runs while the QCoreApplication object is being constructed, so a program needs no call of its
// own to install the hook.
Q_COREAPP_STARTUP_FUNCTION(registerDialectOnConnections)
