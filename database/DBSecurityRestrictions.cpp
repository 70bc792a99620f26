/*
 * Turns the restriction texts held by a security object into SQL conditions, and checks a record's
 * values against the same texts. A text is split at semicolons into elements, each being NULL, a
 * single value or an interval written with two dots; a value passes when one element admits it, so
 * elements are joined with "or" and columns with "and". Both paths share the splitting and the
 * value reading, and differ in what follows: one writes literals in the dialect of m_db, the other
 * compares in memory. Conditions are built for a data set's fields, for one table, or for the
 * tables named in a SELECT. An empty string stands for "no condition" throughout, so callers test
 * for it before joining.
 */
#include "database/DBSecurityRestrictions.h"

#include "database/DBPlatform.h"
#include "database/DBSQLFromPart.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <optional>

namespace {

const QString crlf = QStringLiteral("\r\n");

// Field types that share one notation and one way of comparing. None marks the types that cannot
// be restricted.
enum class Kind { None, Text, Integer, Largeint, Boolean, Real, Date, Time, DateTime };

Kind kindOf(TFieldType t)
{
    switch (t) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return Kind::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return Kind::Integer;
    case ftLargeint:
        return Kind::Largeint;
    case ftBoolean:
        return Kind::Boolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftExtended:
    case ftSingle:
        return Kind::Real;
    case ftDate:
        return Kind::Date;
    case ftTime:
        return Kind::Time;
    case ftDateTime:
    case ftTimeStamp:
        return Kind::DateTime;
    default:
        return Kind::None;
    }
}

// The type word of the messages, the end of the filter message and the end
// of the record-check message.
struct KindWords {
    const char* type;
    const char* filterTail;
    const char* checkTail;
};

// The default branch serves Boolean alone: reading Text does not fail, and callers turn None away
// before they read a value.
KindWords wordsOf(Kind k)
{
    switch (k) {
    case Kind::Integer:
    case Kind::Largeint:
        return { "celé číslo", "na celé číslo!", "na celé číslo, nebo interval čísel!" };
    case Kind::Real:
        return { "reálné číslo", "na reálné číslo!", "na reálné číslo nebo interval reálných čísel!" };
    case Kind::Date:
        return { "datum", "na datum!", "na datum nebo interval datumů!" };
    case Kind::Time:
        return { "čas", "na čas!", "na čas nebo interval časů!" };
    case Kind::DateTime:
        return { "datum a čas", "na datum a čas!", "na datum a čas nebo interval datumů a časů!" };
    default:
        return { "Logická hodnota", "na logickou hodnotu!", "na logickou hodnotu!" };
    }
}

// Does not return, which lets callers dereference their optional right after the test. The element
// shown differs by caller: for "1..x" the filter passes the bound "x", while the record check
// passes the whole "1..x".
[[noreturn]] void badElement(const QString& name, const QString& element, Kind k, bool check)
{
    const KindWords w = wordsOf(k);
    throw TSecurityException(Format(QStringLiteral("Omezení pole: \"%s\",\r\nkteré je typu: %s, je zadáno chybně!"),
                                 { name, QString::fromUtf8(w.type) })
        + crlf
        + Format(QStringLiteral("Prvek omezení: \"%s\" nelze převést %s"),
            { element, QString::fromUtf8(check ? w.checkTail : w.filterTail) }));
}

// Accepts Czech and English words in either case. An unknown word gives nothing rather than false,
// so a misspelling is reported instead of being read as a value.
std::optional<bool> booleanWord(const QString& element)
{
    const QString w = element.trimmed().toUpper();
    for (const char* t : { "TRUE", "T", "YES", "Y", "ANO", "A", "1" })
        if (w == QLatin1String(t))
            return true;
    for (const char* f : { "FALSE", "F", "NO", "NOT", "NE", "N", "0" })
        if (w == QLatin1String(f))
            return false;
    return std::nullopt;
}

// One value of a restriction read in the notation of its kind; nothing when
// it does not convert.
struct Value {
    // Only the member belonging to the kind read is filled, the others keep their defaults. Both
    // integer kinds use integer; real also holds dates and times.
    QString text;
    qint64 integer = 0;
    bool boolean = false;
    double real = 0;
};

std::optional<Value> readValue(const QString& element, Kind k)
{
    Value v;
    const QString e = element.trimmed();
    switch (k) {
    case Kind::Text:
        // Text is taken untrimmed, unlike the other kinds: in "A; B" the second value begins with
        // a space.
        v.text = element;
        return v;
    case Kind::Integer: {
        // TryStrToInt fills an int, so the result is widened afterwards to let both integer kinds
        // share one member.
        int i = 0;
        if (!TryStrToInt(e, i))
            return std::nullopt;
        v.integer = i;
        return v;
    }
    case Kind::Largeint:
        if (!TryStrToInt64(e, v.integer))
            return std::nullopt;
        return v;
    case Kind::Boolean: {
        const std::optional<bool> b = booleanWord(e);
        if (!b)
            return std::nullopt;
        v.boolean = *b;
        return v;
    }
    case Kind::Real:
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime: {
        using Reader = bool (*)(const QString&, double&, const TFormatSettings&);
        // The four readers have the same signature and all deliver a double, so dates and times
        // can later be compared like plain numbers. They follow the regional settings, so the
        // decimal separator and date order of a restriction text must agree with those.
        const Reader reader = k == Kind::Real ? Reader(&TryStrToFloat)
            : k == Kind::Date                 ? Reader(&TryStrToDate)
            : k == Kind::Time                 ? Reader(&TryStrToTime)
                                              : Reader(&TryStrToDateTime);
        if (!reader(e, v.real, FormatSettings()))
            return std::nullopt;
        return v;
    }
    case Kind::None:
        break;
    }
    return std::nullopt;
}

// Both callers ask this before anything else, so NULL means the null value even for a text column.
// Bounds of an interval are not tested: "NULL..5" on an integer column fails to convert.
bool isNullElement(const QString& element)
{
    return element.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}

// Lower and upper bound of an interval element; false for a single value.
bool splitInterval(const QString& element, QString& lower, QString& upper)
{
    // The first pair of dots divides the element and either side may come out empty: "1..5" gives
    // "1" and "5", "..5" gives an empty lower bound. A text value containing two dots is therefore
    // also taken as an interval.
    const qsizetype at = element.indexOf(QLatin1String(".."));
    if (at < 0)
        return false;
    lower = element.left(at);
    upper = element.mid(at + 2);
    return true;
}

// "1;;3;" yields "1" and "3". An element of blanks is not empty and stays in the list.
QStringList elementsOf(const QString& restriction)
{
    return restriction.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A missing entry and an entry that is not a container both give null, so the caller needs a
// single test.
const TGConfigurationContainer* childContainer(const TGConfigurationContainer* cc, const QString& name)
{
    if (!cc || !cc->isContainer())
        return nullptr;
    const TGConfigurationContainer* item = cc->currentFindElement(name);
    return item && item->isContainer() ? item : nullptr;
}

QString methodLine(const char* method)
{
    return MethodErrorText(QString::fromLatin1(method)) + crlf;
}

// The outer parentheses let the result be combined with other conditions without changing its
// meaning. No conditions give an empty string, not "()".
QString joined(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString()
                                : QLatin1Char('(') + conditions.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

// Failures of reading the text carry the method in front, as security failures.
template <typename F> auto asSecurityFailure(const char* method, F&& f)
{
    try {
        return f();
    } catch (const TSecurityException&) {
        // A security failure keeps its own text and gets no method line. This handler has to stay
        // ahead of the one for Exception, which takes the first handler that matches.
        throw;
    } catch (const Exception& e) {
        throw TSecurityException(methodLine(method) + e.Message());
    }
}

} // namespace

// Gives only the literal, without column or operator; the caller adds those. The name is used for
// messages alone.
QString TSecurityRestrictionBuilder::getFilterFromFieldRestrictionElement(
    const QString& filterFieldName, const QString& fieldRestrictionElement, TFieldType fieldType) const
{
    if (fieldRestrictionElement.isEmpty())
        return {};
    const Kind k = kindOf(fieldType);
    // Reached only by direct calls, since getFilterFromFieldRestriction returns before this for
    // such types.
    if (k == Kind::None)
        throw TSecurityException(Format(QStringLiteral("Pole: \"%s\" nemůže být omezeno!"), { filterFieldName }));
    const std::optional<Value> v = readValue(fieldRestrictionElement, k);
    if (!v)
        badElement(filterFieldName, fieldRestrictionElement, k, false);
    const TConnectedDatabaseType db = m_db;
    switch (k) {
    case Kind::Text:
        return DB_VariantToSQLConst(db, QVariant(v->text), false);
    case Kind::Integer:
    case Kind::Largeint:
        // Written from the parsed number and not from the element, so " 007 " becomes 7.
        return QString::number(v->integer);
    case Kind::Boolean:
        // The dialect's literal, so that it matches the SMALLINT columns.
        return DB_VariantToSQLConst(db, QVariant(v->boolean));
    case Kind::Real:
        return DB_VariantToSQLConst(db, QVariant(v->real));
    case Kind::Date:
        return DB_DateToSQLConst(db, false, v->real);
    case Kind::Time:
    case Kind::DateTime:
        return DB_DateTimeToSQLConst(db, false, v->real);
    case Kind::None:
        break;
    }
    return {};
}

// For column ID of an integer type, "1;5..9;NULL" becomes ((ID = 1) or ((ID >= 5) and (ID <= 9))
// or (ID is NULL)). The column name goes into the condition as given, so the caller must pass it
// in the form the query understands.
QString TSecurityRestrictionBuilder::getFilterFromFieldRestriction(
    const QString& filterFieldName, const QString& fieldRestriction, TFieldType fieldType) const
{
    if (fieldRestriction.isEmpty() || kindOf(fieldType) == Kind::None)
        return {};
    QStringList parts;
    for (const QString& element : elementsOf(fieldRestriction)) {
        QString lower, upper;
        // NULL needs its own form because a comparison with = is not true for a null in SQL.
        if (isNullElement(element)) {
            parts.append(QLatin1Char('(') + filterFieldName + QStringLiteral(" is NULL)"));
        } else if (!splitInterval(element, lower, upper)) {
            parts.append(QLatin1Char('(') + filterFieldName + QStringLiteral(" = ")
                + getFilterFromFieldRestrictionElement(filterFieldName, element, fieldType) + QLatin1Char(')'));
        } else if (!lower.isEmpty() && !upper.isEmpty()) {
            parts.append(QStringLiteral("((") + filterFieldName + QStringLiteral(" >= ")
                + getFilterFromFieldRestrictionElement(filterFieldName, lower, fieldType) + QStringLiteral(") and (")
                + filterFieldName + QStringLiteral(" <= ")
                + getFilterFromFieldRestrictionElement(filterFieldName, upper, fieldType) + QStringLiteral("))"));
        } else if (!lower.isEmpty()) {
            parts.append(QLatin1Char('(') + filterFieldName + QStringLiteral(" >= ")
                + getFilterFromFieldRestrictionElement(filterFieldName, lower, fieldType) + QLatin1Char(')'));
        } else if (!upper.isEmpty()) {
            parts.append(QLatin1Char('(') + filterFieldName + QStringLiteral(" <= ")
                + getFilterFromFieldRestrictionElement(filterFieldName, upper, fieldType) + QLatin1Char(')'));
        } else {
            throw TSecurityException(
                Format(QStringLiteral("Omezení pole: \"%s\" je zadáno chybně."), { filterFieldName }) + crlf
                + Format(QStringLiteral("Interval omezení: \"%s\" musí mít danou alespoň jednu mez (dolní nebo "
                                        "horní)!"),
                    { element }));
        }
    }
    // A text made only of semicolons has no elements and so restricts nothing; the record check
    // treats it the same way.
    if (parts.isEmpty())
        return {};
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// Works from the fields of the data set, not from its SQL, so a restricted column that is not
// among the fields adds no condition.
QString TSecurityRestrictionBuilder::getDataSetRestrictionFilter(
    const TSecurity& security, const TCustomADODataSet& dataSet) const
{
    const ISecurityStructure* structure = security.structure;
    if (security.admin || !structure)
        return {};
    QStringList conditions;
    for (const TField* field : dataSet.Fields()) {
        // Calculated and lookup fields have no column of their own that a condition could name.
        if (field->FieldKind() != fkData)
            continue;
        QString table, name;
        if (!structure->getTableAndFieldNameFromField(*field, table, name))
            continue;
        const QString restriction = security.getFieldRestrictionString(table, name);
        if (restriction.isEmpty())
            continue;
        // Origin is preferred because it can carry the name by which the query knows the column,
        // for instance one with an alias; table and column name are the fallback.
        const QString filterName
            = field->Origin.trimmed().isEmpty() ? table + QLatin1Char('.') + name : field->Origin.trimmed();
        const QString c = getFilterFromFieldRestriction(filterName, restriction, field->DataType());
        if (!c.isEmpty())
            conditions.append(c);
    }
    return joined(conditions);
}

namespace {

// The conditions of one table's columns, written with prefix before the
// column names. A restricted column that the structure does not describe
// raises when strict: a row filter is never dropped silently.
QString tableConditions(const TSecurityRestrictionBuilder& builder, const TSecurity& security, const QString& tableName,
    const QString& prefix, bool strict)
{
    const TGConfigurationContainer* table = childContainer(security.DBRightsCCF.get(), tableName);
    if (!table)
        return {};
    // Looks for one restricted column first, so a table without restrictions needs nothing from
    // the structure description and cannot raise below.
    bool restricted = false;
    for (qint32 i = 0; i < table->currentCount() && !restricted; ++i)
        restricted = table->currentItems(i)->isContainer()
            && !security.getFieldRestrictionString(tableName, table->currentNames(i)).isEmpty();
    if (!restricted)
        return {};
    // A null structure also ends up here, as the cast of a null pointer gives null.
    const auto* fields = dynamic_cast<const ISecurityStructureFields*>(security.structure);
    if (!fields)
        throw TSecurityException(Format(QStringLiteral("Popis struktury neposkytuje sloupce tabulky \"%s\", "
                                                       "omezení záznamů nelze sestavit!"),
            { tableName }));
    // The loop that builds the conditions walks the columns of the description, not those of the
    // rights, so a restricted column unknown to the description has to be caught here beforehand.
    if (strict)
        for (qint32 i = 0; i < table->currentCount(); ++i) {
            TFieldType type = ftUnknown;
            const QString name = table->currentNames(i);
            if (table->currentItems(i)->isContainer() && !security.getFieldRestrictionString(tableName, name).isEmpty()
                && !fields->getFieldType(tableName, name, type))
                throw TSecurityException(Format(QStringLiteral("Sloupec \"%s\" tabulky \"%s\" není v popisu "
                                                               "struktury, omezení záznamů nelze sestavit!"),
                    { name, tableName }));
        }
    QStringList conditions;
    const int count = fields->getCountOfFields(tableName);
    for (int i = 0; i < count; ++i) {
        TFieldType type = ftUnknown;
        const QString name = fields->getFieldByIndex(tableName, i, type);
        // An unrestricted column has an empty restriction text, which comes back as an empty
        // condition and is passed over.
        const QString c = builder.getFilterFromFieldRestriction(
            prefix + QLatin1Char('.') + name, security.getFieldRestrictionString(tableName, name), type);
        if (!c.isEmpty())
            conditions.append(c);
    }
    return joined(conditions);
}

} // namespace

QString TSecurityRestrictionBuilder::getTableRestrictionFilter(
    const TSecurity& security, const QString& tableName) const
{
    if (security.admin || (security.structure && security.structure->isSystemTable(tableName)))
        return {};
    // The table's own name serves as prefix, so the condition suits a query that uses the table
    // without an alias.
    return tableConditions(*this, security, tableName, tableName, false);
}

QString TSecurityRestrictionBuilder::getSQLRestrictionFiler(const TSecurity& security, const QString& SQLText) const
{
    return asSecurityFailure("TSecurity.getSQLRestrictionFiler", [&] {
        QStringList conditions;
        // RestrictSQLSelectText is used here only to visit the tables: the callback gathers the
        // conditions and returns empty strings, and the resulting text is discarded.
        RestrictSQLSelectText(SQLText, [&](const QString& table, const QString& alias, int depth) {
            // The alias is the prefix, because a query that gives a table an alias must address
            // its columns through it.
            const QString c = tableConditions(*this, security, table, alias, true);
            if (c.isEmpty())
                return QString();
            // Tested after the empty condition, so a nested table without restrictions does not
            // stop the whole query. The exception is a plain one and gets the method line in front
            // on its way out.
            if (depth > 0)
                throw Exception(Format(QStringLiteral("Omezení tabulky \"%s\" ve vnořeném dotazu nelze vyjádřit "
                                                      "jedinou podmínkou části WHERE!"),
                    { table }));
            conditions.append(c);
            return QString();
        });
        return joined(conditions);
    });
}

QString TSecurityRestrictionBuilder::getSQLRestrictedText(const TSecurity& security, const QString& SQLText) const
{
    return asSecurityFailure("TSecurity.setQuerySQLRestrictionFilter", [&] {
        // Here the condition is handed back for RestrictSQLSelectText to place, so nested tables
        // are allowed and the depth is ignored.
        return RestrictSQLSelectText(SQLText, [&](const QString& table, const QString& alias, int) {
            return tableConditions(*this, security, table, alias, true);
        });
    });
}

// Takes one element, not a whole restriction; splitting at semicolons is up to the caller. An
// empty element, or a type that cannot be restricted, accepts the value.
bool TSecurityRestrictionBuilder::checkFieldValueAccordingToRestrictionToken(
    const TField& field, const QString& fieldName, const QString& tableName, const QString& fieldRestrictionToken) const
{
    const Kind k = kindOf(field.DataType());
    if (fieldRestrictionToken.isEmpty() || k == Kind::None)
        return true;
    if (isNullElement(fieldRestrictionToken))
        return field.IsNull();
    // A null value is only what NULL admits, as in the SQL condition.
    if (field.IsNull())
        return false;
    const QString name = tableName + QLatin1Char('.') + fieldName;
    // Bounds are read only when needed. With "5..x" a value of 3 is rejected at the lower bound
    // and x is not looked at, while 7 gets as far as x and raises.
    auto read = [&](const QString& element) {
        const std::optional<Value> v = readValue(element, k);
        if (!v)
            badElement(name, fieldRestrictionToken, k, true);
        return *v;
    };
    // -1, 0 or 1 as the field's value is below, at or above v.
    auto compare = [&](const Value& v) -> int {
        switch (k) {
        case Kind::Text: {
            // The field's text is trimmed so that the padding of fixed-width columns does not
            // count. Case matters, and the order is that of character codes.
            const int c = field.AsString().trimmed().compare(v.text, Qt::CaseSensitive);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        case Kind::Integer: {
            const qint64 f = field.AsInteger();
            return f < v.integer ? -1 : f > v.integer ? 1 : 0;
        }
        case Kind::Largeint: {
            const qint64 f = field.AsLargeInt();
            return f < v.integer ? -1 : f > v.integer ? 1 : 0;
        }
        case Kind::Boolean:
            // Truth values have no order here: 1 means only "different", which is why intervals of
            // this kind are handled separately below.
            return field.AsBoolean() == v.boolean ? 0 : 1;
        default: {
            const double f = k == Kind::Real ? field.AsFloat() : field.AsDateTime();
            return f < v.real ? -1 : f > v.real ? 1 : 0;
        }
        }
    };
    QString lower, upper;
    if (!splitInterval(fieldRestrictionToken, lower, upper))
        return compare(read(fieldRestrictionToken)) == 0;
    // The lone ".." admits no value here, whereas building a filter from it raises.
    if (lower.isEmpty() && upper.isEmpty())
        return false;
    // The bounds act as a list of up to two values: "TRUE..FALSE" admits both, "TRUE.." only true.
    if (k == Kind::Boolean)
        return (!lower.isEmpty() && compare(read(lower)) == 0) || (!upper.isEmpty() && compare(read(upper)) == 0);
    // Both bounds belong to the interval, so 5 and 9 pass "5..9", matching the >= and <= of the
    // SQL condition.
    if (!lower.isEmpty() && compare(read(lower)) < 0)
        return false;
    if (!upper.isEmpty() && compare(read(upper)) > 0)
        return false;
    return true;
}

void TSecurityRestrictionBuilder::checkDataSetRecordValueAccordingToRestriction(
    const TSecurity& security, const TCustomADODataSet& dataSet) const
{
    const ISecurityStructure* structure = security.structure;
    if (security.admin || !structure)
        return;
    // In a join only the fields of the unique table are checked. Without that name a table
    // component supplies its own, and if none is known the fields of every table are checked.
    QString uniqueTable = dataSet.UniqueTable();
    if (uniqueTable.isEmpty())
        if (const auto* table = dynamic_cast<const TADOTable*>(&dataSet))
            uniqueTable = table->TableName();
    for (const TField* field : dataSet.Fields()) {
        if (field->FieldKind() != fkData)
            continue;
        QString table, name;
        if (!structure->getTableAndFieldNameFromField(*field, table, name))
            continue;
        if (!uniqueTable.isEmpty() && table.compare(uniqueTable, Qt::CaseInsensitive) != 0)
            continue;
        const QString restriction = security.getFieldRestrictionString(table, name);
        const QStringList elements = elementsOf(restriction);
        if (elements.isEmpty())
            continue;
        bool accepted = false;
        // Assigns and tests in one step, stopping at the first element that admits the value. With
        // "1;x" on an integer field, 1 passes without x being read, while 2 raises the conversion
        // message.
        for (const QString& element : elements)
            if ((accepted = checkFieldValueAccordingToRestrictionToken(*field, name, table, element)))
                break;
        // The first field that fails ends the check, and the message quotes its whole restriction
        // so that the user sees what is allowed.
        if (!accepted)
            throw TSecurityException(Format(QStringLiteral("Hodnota pole \"%s\" může nabývat jen hodnot: %s"),
                { field->DisplayLabel(), restriction }));
    }
}
