// The stored filter: its operators and conjunctions, and its WHERE text.
#include "Editfilt.h"

#include "frame/ADModule.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// One row of the operator table. The row's place in kOperators is the operator's number, so
// FilterOperatorsOffered and the tests for 0 and 1 in getConditionSQLText depend on the order. In
// a template F stands for the field, $ for the value, TODAY and TOMORROW for date constants, and a
// pair of Q encloses what may have to become a quoted literal.
struct OperatorRow {
    const char* caption;
    const char* sqlTemplate;
    // Must agree with the presence of $ in the template, because getConditionSQLText looks for the
    // $ and not at this flag.
    bool takesValue;
};

// Operators 12 and 13 are written as 14 and 15: "F = NULL" matches no row on
// any engine, so the old filters that stored them found nothing.
const OperatorRow kOperators[FilterOperatorCount] = {
    { "=", "F = Q$Q", true },
    { "<>", "F <> Q$Q", true },
    { "<", "F < Q$Q", true },
    { "<=", "F <= Q$Q", true },
    { ">", "F > Q$Q", true },
    { ">=", "F >= Q$Q", true },
    { "začíná", "F LIKE Q$%Q", true },
    { "nezačíná", "F NOT LIKE Q$%Q", true },
    { "končí", "F LIKE Q%$Q", true },
    { "nekončí", "F NOT LIKE Q%$Q", true },
    { "obsahuje", "F LIKE Q%$%Q", true },
    { "neobsahuje", "F NOT LIKE Q%$%Q", true },
    { "je prázdné", "F IS NULL", false },
    { "není prázdné", "NOT(F IS NULL)", false },
    { "je prázdné ", "F IS NULL", false },
    { "není prázdné ", "NOT(F IS NULL)", false },
    { "= dnešní datum", "(F >= QTODAYQ) AND (F < (QTOMORROWQ))", false },
    { "<> dnešní datum", "(F < QTODAYQ) OR (F >= (QTOMORROWQ))", false },
    { "> dnešní datum", "F >= QTOMORROWQ", false },
    { ">= dnešní datum", "F >= QTODAYQ", false },
    { "< dnešní datum", "F < QTODAYQ", false },
    { "<= dnešní datum", "F < QTOMORROWQ", false },
};

// Runs parallel to kConjunctionSQL: the same index must name the same conjunction in both arrays.
const char* const kConjunctionCaptions[FilterConjunctionCount] = { "každá", "alespoň jedna", "žádná" };
const char* const kConjunctionSQL[FilterConjunctionCount] = { "AND", "OR", "AND NOT" };

// Prefix of the numbered children of a list: "Line0", "Line1" and so on. LoadToSQLExpr takes
// "Line0" of the filter as its top list.
const QString kLine = QStringLiteral("Line");
// Key that holds a list's conjunction. Its mere presence in a line also tells getListSQLText that
// the line is a nested list and not a condition.
const QString kSpojka = QStringLiteral("SpojkaSQL");

bool isQuotedStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar;
}

// ftTime is left out on purpose of the callers' logic: a time is written as a quoted string, or as
// a date-time constant on SQLite.
bool isDateType(TFieldType t)
{
    return t == ftDate || t == ftDateTime || t == ftTimeStamp;
}

// Only these types have the regional decimal separator turned into a dot; for other numeric types
// "1,5" stays as typed and is then refused.
bool isDecimalType(TFieldType t)
{
    return IsFloatType(t) || t == ftFMTBcd;
}

bool isNumberText(const QString& text)
{
    // Accepts "12", "5.", ".5" and "-1.5e3", but not an empty text, "1,5" or anything with a space
    // inside. Text that passes goes into the SQL without quotes, so loosening the pattern changes
    // what can get there.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// Lets a condition on a numeric column be read as a Boolean one when neither the dataset nor the
// structure reports the column as Boolean.
bool isTruthWord(const QString& text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

// "True"/"False", or a number: any non-zero value is true.
bool readTruth(const QString& value, bool& truth)
{
    // The result says whether the text could be read; truth is left untouched when it could not.
    // "-1" gives true, "0.0" gives false, and "yes" is refused.
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        truth = true;
        return true;
    }
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        truth = false;
        return true;
    }
    if (!isNumberText(v))
        return false;
    truth = v.toDouble() != 0.0;
    return true;
}

// Takes the untranslated message, which must have two %s: first the value, then the field's label.
// It never returns, so callers may go on as if the value were valid.
[[noreturn]] void badValue(const QString& format, const QString& value, const TField& field)
{
    throw EEditFilterError(Format(_(format), { value, field.DisplayLabel() }));
}

// The template with its placeholders filled in one pass, so that nothing put
// in (a field expression, a literal) is read as a placeholder again. A
// quoted part (between two Q) becomes one string literal of the dialect.
QString expandTemplate(const QString& tmpl, bool quoted, const QString& field, const QString& value,
    const QString& today, const QString& tomorrow, TConnectedDatabaseType db)
{
    // Text between two Q gathers in inQuote and the rest goes straight to out. For "F LIKE Q$%Q"
    // with the value ab, inQuote ends as "ab%" and is written as a single literal, so the wildcard
    // lands inside the quotes.
    QString out, inQuote;
    bool inside = false;
    auto put = [&](const QString& s) { (inside ? inQuote : out) += s; };
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl.at(i);
        if (c == QLatin1Char('Q')) {
            // With quoted false the Q marks simply vanish, and the value is pasted as it is; it
            // must then already be a complete constant.
            if (quoted) {
                // The closing Q turns the gathered text into a constant through
                // DB_VariantToSQLConst, which knows the dialect; the opening Q only starts the
                // gathering.
                if (inside)
                    out += DB_VariantToSQLConst(db, QVariant(inQuote), false);
                inQuote.clear();
                inside = !inside;
            }
        } else if (tmpl.mid(i, 8) == QLatin1String("TOMORROW")) {
            put(tomorrow);
            // Together with the loop's own ++i this steps over the eight letters of TOMORROW.
            i += 7;
        } else if (tmpl.mid(i, 5) == QLatin1String("TODAY")) {
            put(today);
            i += 4;
        } else if (c == QLatin1Char('F')) {
            // Every capital F of a template is replaced, so a template cannot hold an SQL word
            // containing that letter.
            put(field);
        } else if (c == QLatin1Char('$')) {
            put(value);
        } else {
            put(QString(c));
        }
    }
    return out;
}

} // namespace

// ---- conjunctions

QString FilterConjunctionCaption(int index)
{
    return index >= 0 && index < FilterConjunctionCount ? _(QString::fromUtf8(kConjunctionCaptions[index])) : QString();
}

QString FilterConjunctionSQL(int index)
{
    return index >= 0 && index < FilterConjunctionCount ? QString::fromLatin1(kConjunctionSQL[index]) : QString();
}

int FilterConjunctionIndex(const QString& sqlOrCaption)
{
    // Accepts the SQL word in any letter case, the translated caption or the untranslated one, so
    // " or " gives 1 and "žádná" gives 2. Captions must match in letter case.
    const QString s = sqlOrCaption.trimmed();
    for (int i = 0; i < FilterConjunctionCount; ++i)
        if (s.compare(QLatin1String(kConjunctionSQL[i]), Qt::CaseInsensitive) == 0 || s == FilterConjunctionCaption(i)
            || s == QString::fromUtf8(kConjunctionCaptions[i]))
            return i;
    return -1;
}

QString FilterConjunctionToSQL(const QString& stored)
{
    // An unknown conjunction raises an error; falling back to AND would silently change which rows
    // the filter finds.
    const int i = FilterConjunctionIndex(stored);
    if (i < 0)
        throw EEditFilterError(
            Format(_(QStringLiteral("Spojka \"%s\" seznamu podmínek filtru není známa!")), { stored }));
    return FilterConjunctionSQL(i);
}

QString FilterConjunctionCaptionOfSQL(const QString& stored)
{
    const int i = FilterConjunctionIndex(stored);
    if (i < 0)
        throw EEditFilterError(
            Format(_(QStringLiteral("Spojka \"%s\" seznamu podmínek filtru není známa!")), { stored }));
    return FilterConjunctionCaption(i);
}

// ---- operators

QString FilterOperatorCaption(int index)
{
    return index >= 0 && index < FilterOperatorCount ? _(QString::fromUtf8(kOperators[index].caption)) : QString();
}

QString FilterOperatorTemplate(int index)
{
    // An index out of range gives an empty template, in step with the empty caption and the false
    // of FilterOperatorTakesValue.
    return index >= 0 && index < FilterOperatorCount ? QString::fromLatin1(kOperators[index].sqlTemplate) : QString();
}

bool FilterOperatorTakesValue(int index)
{
    return index >= 0 && index < FilterOperatorCount && kOperators[index].takesValue;
}

int FindFilterOperator(const QString& caption)
{
    // The comparison is exact and against the translated captions. It must not trim: "je prázdné"
    // and "je prázdné " differ only in the last space and lead to 12 and 14.
    for (int i = 0; i < FilterOperatorCount; ++i)
        if (caption == FilterOperatorCaption(i))
            return i;
    return -1;
}

QList<int> FilterOperatorsOffered(TFieldType type)
{
    // Both ends are included. Operators 12 and 13 appear in none of the lists below; 14 and 15
    // take their place, while 12 and 13 can still be found by caption in stored filters.
    auto range = [](int from, int to) {
        QList<int> r;
        for (int i = from; i <= to; ++i)
            r << i;
        return r;
    };
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return range(0, 11) << 14 << 15;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftLargeint:
        return range(0, 5) << 14 << 15;
    case ftBoolean:
        // Booleans get only equality and the two emptiness tests, with no ordering.
        return { 0, 1, 14, 15 };
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return range(0, 5) << range(14, 21);
    default:
        return range(0, 11) << range(14, 21);
    }
}

bool IsFilterBooleanField(const TField& field, const TDBStructure* structure)
{
    // The dataset's own type decides first. The structure is asked next, because a column it
    // describes as Boolean may reach the dataset as another type.
    if (field.DataType() == ftBoolean)
        return true;
    if (!structure || !field.DataSet())
        return false;
    // The lookup may throw for a computed column; that must end as "not Boolean" and not stop the
    // building of the filter.
    try {
        QString table, column;
        structure->getTableAndFieldNameFromField(&field, table, column);
        return structure->tableExists(table) && structure->getFieldType(table, column) == ftBoolean;
    } catch (const Exception&) {
        // A column the structure does not describe is no Boolean column.
        return false;
    }
}

// ---- the WHERE text

TFilterSQLContext TFilterSQLContext::ofDataSet(const TCustomADODataSet* dataSet)
{
    TFilterSQLContext c;
    TAbstractDataModule* module = MainDataModule();
    if (module) {
        // These are borrowed pointers: the module keeps ownership, so the context must not be used
        // after the module is gone.
        c.security = module->security.get();
        c.structure = module->structure.get();
        c.connection = module->Connection.get();
    }
    // The dataset's connection takes precedence over the module's, since the filter runs where the
    // dataset reads. The database type is then taken from that connection if it has a connection
    // string, else from the module.
    if (dataSet && dataSet->Connection())
        c.connection = dataSet->Connection();
    if (c.connection && !c.connection->ConnectionString().isEmpty())
        c.databaseType = GetConnectedDatabaseType(*c.connection);
    else if (module)
        c.databaseType = module->getDatabaseType();
    return c;
}

QString TEditFilterForm::LoadToSQLExpr(TCustomADODataSet* FilterDataSet,
    const TGConfigurationContainer* FilterContainer, const TGConfigurationContainer* SQLFilterParametersCCF)
{
    // The check must come before the call below, which dereferences the pointer.
    if (!FilterDataSet)
        throw EEditFilterError(_(QStringLiteral("Filtr nemá datovou sadu, nad jejímiž poli je sestaven!")));
    return LoadToSQLExpr(
        TFilterSQLContext::ofDataSet(FilterDataSet), *FilterDataSet, FilterContainer, SQLFilterParametersCCF);
}

QString TEditFilterForm::LoadToSQLExpr(const TFilterSQLContext& context, const TCustomADODataSet& FilterDataSet,
    const TGConfigurationContainer* FilterContainer, const TGConfigurationContainer* SQLFilterParametersCCF)
{
    // A structured filter wins over a simple one when both are stored. With neither, the result is
    // an empty text, that is, no restriction.
    if (const TGConfigurationContainer* top = ChildContainer(FilterContainer, kLine + QLatin1Char('0')))
        return getListSQLText(context, FilterDataSet, top, SQLFilterParametersCCF);
    if (const TGConfigurationContainer* simple = ChildContainer(FilterContainer, QStringLiteral("SimpleFilter")))
        return getSimpleFilterSQLText(context, FilterDataSet, simple);
    return QString();
}

QList<const TGConfigurationContainer*> TEditFilterForm::listLines(const TGConfigurationContainer* list)
{
    // The number is kept beside each child so that the lines can be sorted by value; sorted as
    // text, "Line10" would come before "Line2".
    QList<std::pair<qulonglong, const TGConfigurationContainer*>> numbered;
    if (!list || !list->isContainer())
        return {};
    for (qint32 i = 0; i < list->currentCount(); ++i) {
        const TGConfigurationContainer* child = list->currentItems(i);
        const QString name = list->currentNames(i);
        if (!child->isContainer() || name.size() <= kLine.size() || !name.startsWith(kLine, Qt::CaseInsensitive))
            continue;
        // The part after the prefix must be the canonical form of a number: it is parsed, written
        // back and compared, which also refuses a sign or a leading zero.
        const QString digits = name.mid(kLine.size());
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok);
        // Only the form the program writes: "Line5", never "Line05" or "Line+5".
        if (!ok || QString::number(n) != digits)
            continue;
        numbered.append({ n, child });
    }
    // The prefix is matched in any letter case, so "Line1" and "line1" may share a number; the
    // stable sort keeps such lines in their stored order.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<const TGConfigurationContainer*> lines;
    for (const auto& n : numbered)
        lines << n.second;
    return lines;
}

QString TEditFilterForm::getListSQLText(const TFilterSQLContext& context, const TCustomADODataSet& dataSet,
    const TGConfigurationContainer* list, const TGConfigurationContainer* SQLFilterParametersCCF)
{
    // A list without a stored conjunction joins its lines by AND. Nested lists come back here by
    // recursion, each with its own conjunction.
    const QString conjunction = FilterConjunctionToSQL(list->currentGetStringDefault(kSpojka, QStringLiteral("AND")));
    // "None of" needs a NOT before the first line too, where no conjunction is written. Lines (A)
    // and (B) give "NOT(A) AND NOT (B)".
    const bool negated = conjunction == QLatin1String("AND NOT");
    QString result;
    for (const TGConfigurationContainer* line : listLines(list)) {
        if (line->currentFindElement(kSpojka)) {
            const QString inner = getListSQLText(context, dataSet, line, SQLFilterParametersCCF);
            // A list without conditions restricts nothing; "()" would not parse.
            if (inner.isEmpty())
                continue;
            // The brackets keep the sublist's own conjunction apart from this one: (A) joined by
            // AND to an OR list of (B) and (C) gives "(A)AND((B) OR (C))".
            if (!result.isEmpty())
                result += conjunction + QLatin1Char('(') + inner + QLatin1Char(')');
            else
                result = (negated ? QStringLiteral("NOT(") : QStringLiteral("(")) + inner + QLatin1Char(')');
            continue;
        }
        QString text;
        if (line->currentGetBooleanDefault(QStringLiteral("IsOwnCondition"), false)) {
            // The user's own SQL is taken as written. The brackets keep an OR inside it from
            // mixing with the conjunctions around it.
            text = QLatin1Char('(') + line->currentGetString(QStringLiteral("OwnCondition")) + QLatin1Char(')');
            // Parameters are applied to the user's own conditions only, and only when there are
            // some; otherwise the text stays as it was stored.
            if (SQLFilterParametersCCF && SQLFilterParametersCCF->getCountOfElements() > 0) {
                QString applied;
                ApplyCCFParamsToSQL(context.connection, SQLFilterParametersCCF, text, applied, true);
                text = applied;
            }
        } else {
            text = getConditionSQLText(context, dataSet, line->currentGetString(QStringLiteral("FieldName")),
                line->currentGetString(QStringLiteral("Operator")),
                line->currentGetString(QStringLiteral("LeftOperand")));
        }
        if (!result.isEmpty())
            result += QLatin1Char(' ') + conjunction + QLatin1Char(' ') + text;
        else
            result = negated ? QStringLiteral("NOT") + text : text;
    }
    return result;
}

QString TEditFilterForm::getConditionSQLText(const TFilterSQLContext& context, const TCustomADODataSet& dataSet,
    const QString& fieldName, const QString& operatorCaption, const QString& value)
{
    // The stored name only finds the field; what goes into SQL is the
    // dataset's own expression of it.
    const TField& field = dataSet.FieldByName(fieldName);
    // A field with an Origin is addressed by it, for instance a qualified column; without one, its
    // name serves.
    const QString expression = field.Origin.isEmpty() ? field.FieldName() : field.Origin;
    const int op = FindFilterOperator(operatorCaption);
    if (op < 0)
        throw EEditFilterError(Format(_(QStringLiteral("Operátor \"%s\" podmínky filtru pole \"%s\" není znám!")),
            { operatorCaption, field.DisplayLabel() }));
    const TConnectedDatabaseType db = context.databaseType;
    const QString tmpl = FilterOperatorTemplate(op);
    const TFieldType type = field.DataType();
    const bool usesValue = tmpl.contains(QLatin1Char('$'));
    // The trimmed text is used for Booleans, dates and numbers. String fields keep the untrimmed
    // value, so spaces in a search text count.
    const QString trimmed = value.trimmed();

    // Strings and times go between quotes. The branches below clear the flag whenever literal is
    // already a finished constant.
    bool quoted = isQuotedStringType(type) || type == ftTime;
    QString literal = value;
    if (usesValue) {
        bool truth = false;
        const bool boolean = IsFilterBooleanField(field, context.structure);
        if (boolean || (!quoted && !isDateType(type) && isTruthWord(trimmed))) {
            if (!readTruth(trimmed, truth))
                badValue(
                    QStringLiteral("Hodnota \"%s\" podmínky filtru pole \"%s\" není logická hodnota!"), value, field);
            // SMALLINT columns hold the Booleans, and readers take any
            // non-zero value as true.
            if (op == 0 || op == 1) {
                // "= True" and "<> False" both become "<> 0", while "= False" and "<> True" become
                // "= 0". For a column Active, "= True" gives "(Active <> 0)", which also finds a
                // stored -1.
                const bool equal = (op == 0) == truth;
                return QLatin1Char('(') + expression + (equal ? QStringLiteral(" <> 0") : QStringLiteral(" = 0"))
                    + QLatin1Char(')');
            }
            // The other operators compare with a plain 1 or 0, which must not be quoted even if
            // the dataset reports a string type.
            quoted = false;
            literal = truth ? QStringLiteral("1") : QStringLiteral("0");
        } else if (type == ftTime && db == cdtSQLite) {
            // SQLite keeps a time as the date-time of day 0.
            TDateTime t = 0;
            if (!TryStrToTime(trimmed, t))
                badValue(QStringLiteral("Hodnota \"%s\" podmínky filtru pole \"%s\" není platný čas!"), value, field);
            quoted = false;
            // Removing the whole days leaves the fraction of a day, which is a time on day 0: noon
            // is 0.5.
            literal = DB_DateTimeToSQLConst(db, false, t - std::trunc(t));
        } else if (isDateType(type)) {
            // A value that parses to exactly 0 is refused just like a text that does not parse.
            TDateTime d = 0;
            if (!TryStrToDateTime(trimmed, d) || d == 0)
                badValue(QStringLiteral("Hodnota \"%s\" podmínky filtru pole \"%s\" není platné datum!"), value, field);
            // A value without a time part becomes a date constant, any other a date-time constant:
            // 45000.0 is a date, 45000.5 the noon of that day.
            literal = d == std::trunc(d) ? DB_DateToSQLConst(db, false, d) : DB_DateTimeToSQLConst(db, false, d);
        } else if (!quoted) {
            // With a comma as the regional separator, "1,5" becomes "1.5" here for a decimal
            // field. The check after it is what allows the text into the SQL unquoted.
            literal = trimmed;
            if (isDecimalType(type))
                literal.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
            if (!isNumberText(literal))
                badValue(QStringLiteral("Hodnota \"%s\" podmínky filtru pole \"%s\" není číslo!"), value, field);
        }
    }
    // Stands outside the block above because operators without a value need it as well: the TODAY
    // and TOMORROW constants are complete and must not be quoted again.
    if (isDateType(type))
        quoted = false;
    // The day is fixed when the text is built, from this program's clock. "= dnešní datum" becomes
    // a range from today up to but not including tomorrow, so date-times with a time part match
    // too.
    const QString today = DB_DateToSQLConst(db, false, Date());
    const QString tomorrow = DB_DateToSQLConst(db, false, Date() + 1);
    return QLatin1Char('(') + expandTemplate(tmpl, quoted, expression, literal, today, tomorrow, db) + QLatin1Char(')');
}

void TEditFilterForm::getSimpleFieldExpression(
    const TFilterSQLContext& context, const TField& field, QString& expression, TFieldType& type)
{
    // Starts with the type the dataset reports; it is replaced below only if the structure knows
    // the table and the column.
    type = field.DataType();
    QString table, column;
    if (context.structure)
        context.structure->getTableAndFieldNameFromField(&field, table, column);
    else
        column = field.FieldName();
    // The order of choice is the trimmed Origin, then table.column, then the column alone when no
    // table was found.
    expression = field.Origin.trimmed().isEmpty() ? (table.isEmpty() ? column : table + QLatin1Char('.') + column)
                                                  : field.Origin.trimmed();
    // A column the structure does not describe (a computed column of a
    // query) keeps the type the dataset reports.
    if (context.structure && context.structure->tableExists(table)) {
        try {
            type = context.structure->getFieldType(table, column);
        } catch (const Exception&) {
        }
    }
}

QString TEditFilterForm::getSimpleFilterSQLText(
    const TFilterSQLContext& context, const TCustomADODataSet& dataSet, const TGConfigurationContainer* simple)
{
    QString result;
    for (qint32 i = 0; i < simple->currentCount(); ++i) {
        const TGConfigurationContainer* child = simple->currentItems(i);
        const TField& field = dataSet.FieldByName(simple->currentNames(i));
        if (!child->isContainer())
            continue;
        // 1 asks for empty, 2 for not empty, 3 for a range of values. Other numbers, and the
        // default 0, add no condition.
        const qint32 kind = child->currentGetIntegerDefault(QStringLiteral("TypPodminky"), 0);
        if (kind < 1 || kind > 3)
            continue;
        QString f;
        TFieldType type = ftUnknown;
        getSimpleFieldExpression(context, field, f, type);
        QString text;
        const bool stringType = isQuotedStringType(type);
        if (kind == 1) {
            // For string columns an empty text counts as empty as well as NULL: "(Name='') OR
            // (Name IS NULL)". The OR depends on the brackets added at the end of the loop.
            text = stringType ? QLatin1Char('(') + f + QStringLiteral("='') OR (") + f + QStringLiteral(" IS NULL)")
                              : QLatin1Char('(') + f + QStringLiteral(" IS NULL)");
        } else if (kind == 2) {
            text = stringType
                ? QStringLiteral("NOT((") + f + QStringLiteral("='') OR (") + f + QStringLiteral(" IS NULL))")
                : QStringLiteral("NOT(") + f + QStringLiteral(" IS NULL)");
        } else {
            // An empty range leaves text empty, so the field is skipped below instead of adding an
            // empty pair of brackets.
            const QString range = child->currentGetStringDefault(QStringLiteral("RozsahHodnotVycet"), QString());
            if (!range.isEmpty()) {
                if (!context.security)
                    throw EEditFilterError(
                        _(QStringLiteral("Rozsah hodnot filtru nelze sestavit bez objektu práv aplikace!")));
                text = context.security->getFilterFromFieldRestriction(f, range, type);
            }
        }
        if (text.isEmpty())
            continue;
        // Each field's condition gets its own brackets before the AND, since AND binds tighter
        // than an OR inside it. Two empty number fields give "((A IS NULL)) AND ((B IS NULL))".
        result += (result.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + text + QLatin1Char(')');
    }
    return result;
}
