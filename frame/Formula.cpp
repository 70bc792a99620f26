/*
 * Turns the text of a formula into a tree of TEvaluatorElement nodes and computes its value, on
 * request again and again. TExpressionEvaluator::setFormula runs TEvaluatorParser, whose scanner
 * leaves the current symbol in fields of the evaluator while the parsing methods build nodes that
 * the evaluator owns and that point at each other with plain pointers. Evaluate then calls
 * GetValue on the root, which recurses through the tree with TEvaluatorValue as the common
 * currency. Variables are bound by pointer during parsing, so they must exist before setFormula,
 * and removing one makes the parsed formula invalid. Types are checked roughly while parsing and
 * converted precisely while evaluating.
 */
#include "frame/Formula.h"
#include "database/SqlScanner.h"

#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/Translation.h"

#include <cmath>
#include <limits>

namespace {

const QChar CR = QLatin1Char('\r');

QString noSuchVariable()
{
    return QStringLiteral("taková proměnná v seznamu proměnných neexistuje!");
}

// The position is 1-based in the formula text; 0 stands for an error with no place in it, as with
// those raised during evaluation.
[[noreturn]] void raiseAt(const QString& text, int position)
{
    throw TEvaluatorException(text, position);
}

[[noreturn]] void raiseNotNumeric()
{
    raiseAt(_(QStringLiteral("Výraz nemá číselnou hodnotu")), 0);
}

[[noreturn]] void raiseVariableNotFound(const QString& name)
{
    raiseAt(QStringLiteral("Chyba hledání proměnné:") + name + CR + noSuchVariable(), 0);
}

const char* kindName(TEvaluatorValue::Kind k)
{
    switch (k) {
    case TEvaluatorValue::Null: return "Null";
    case TEvaluatorValue::Boolean: return "Boolean";
    case TEvaluatorValue::Integer: return "Integer";
    case TEvaluatorValue::Float: return "Double";
    case TEvaluatorValue::DateTime: return "Date";
    case TEvaluatorValue::String: return "String";
    case TEvaluatorValue::Other: break;
    }
    return "Unknown";
}

[[noreturn]] void raiseCannotConvert(const TEvaluatorValue& v, const char* target)
{
    throw EConvertError(QStringLiteral("Nelze převést hodnotu typu (%1) na typ (%2)")
                            .arg(QLatin1String(kindName(v.kind)), QLatin1String(target)));
}

// Texts meeting numbers: the regional decimal mark first, then the dot that
// formulas themselves use.
bool tryTextToFloat(const QString& text, double& value)
{
    // Where the regional mark is a comma, "1,5" is accepted here and "1.5" by the second attempt.
    // The regional reading wins whenever it succeeds, so the order decides texts that both formats
    // would accept.
    if (TryStrToFloat(text, value))
        return true;
    TFormatSettings dot = FormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    return TryStrToFloat(text, value, dot);
}

double textToFloat(const QString& text)
{
    double v = 0;
    if (tryTextToFloat(text, v))
        return v;
    return StrToFloat(text); // raises the conversion error
}

// A text where a day count is due: a date (and time) in the regional form, or a number.
double textToDayCount(const QString& text)
{
    double v = 0;
    // The number is tried before the date, so a text that can be read both ways counts as a number
    // of days.
    if (tryTextToFloat(text, v))
        return v;
    TDateTime d = 0;
    if (TryStrToDateTime(text, d))
        return d;
    return StrToDateTime(text);
}

// Null counts as 0, a truth value as -1 or 0.
double asNumber(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Null: return 0;
    case TEvaluatorValue::Boolean: return v.b ? -1 : 0;
    case TEvaluatorValue::Integer: return double(v.i);
    case TEvaluatorValue::Float:
    case TEvaluatorValue::DateTime: return v.d;
    case TEvaluatorValue::String: return textToFloat(v.s);
    case TEvaluatorValue::Other: break;
    }
    raiseCannotConvert(v, "Double");
}

// Unlike asNumber, this refuses Null: a missing date raises an error instead of turning into the
// date of day count 0.
double asDayCount(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Boolean: return v.b ? -1 : 0;
    case TEvaluatorValue::Integer: return double(v.i);
    case TEvaluatorValue::Float:
    case TEvaluatorValue::DateTime: return v.d;
    case TEvaluatorValue::String: return textToDayCount(v.s);
    default: break;
    }
    raiseCannotConvert(v, "Date");
}

int roundToInt(double d)
{
    const double r = std::nearbyint(d); // ties to even, as the platform's Round
    // The test is written as a negated "in range" so that NaN, for which both comparisons are
    // false, also ends in the error and never reaches the cast. With the default rounding mode 2.5
    // gives 2 and 3.5 gives 4.
    if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
        throw EConvertError(QStringLiteral("Hodnota %1 je mimo rozsah celého čísla").arg(FloatToStr(d)));
    return int(r);
}

// An Integer is range-checked as it is, without a detour through double. Other kinds go through
// asNumber and are rounded, so the text "2.6" gives 3 and a true value -1; Null is refused
// although asNumber would make it 0.
int asWholeNumber(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Integer:
        if (v.i < std::numeric_limits<int>::min() || v.i > std::numeric_limits<int>::max())
            throw EConvertError(QStringLiteral("Hodnota %1 je mimo rozsah celého čísla").arg(v.i));
        return int(v.i);
    case TEvaluatorValue::Null: raiseCannotConvert(v, "Integer");
    default: return roundToInt(asNumber(v));
    }
}

// The rounding routine works on finite amounts; infinities and NaN stay as they are.
double roundToIncrement(double x, int direction, double increment)
{
    if (!std::isfinite(x) || !std::isfinite(increment))
        return x;
    return FltRoundToIncrement(x, direction, increment);
}

// Numbers come first, so "0" is false and "-1" or "2" true. Then the words True and False are
// accepted in any letter case with blanks around them, and other texts raise an error instead of
// counting as false.
bool truthOfText(const QString& s)
{
    double d = 0;
    if (tryTextToFloat(s, d))
        return d != 0;
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(QStringLiteral("Nelze převést text '%1' na logickou hodnotu").arg(s));
}

// Null has no truth value here and raises an error. EvaluateAsBoolean has its own rules for the
// final result, where Null is false.
bool asTruth(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Boolean: return v.b;
    case TEvaluatorValue::Integer: return v.i != 0;
    case TEvaluatorValue::Float:
    case TEvaluatorValue::DateTime: return v.d != 0;
    case TEvaluatorValue::String: return truthOfText(v.s);
    default: break;
    }
    raiseCannotConvert(v, "Boolean");
}

bool isArithmetic(TEvaluatorOperator op)
{
    return op == eoplus || op == eominus || op == eomult || op == eodiv;
}

// Operands of arithmetic and comparisons, as numbers. A date-time takes part
// as its day count; isDate remembers it so that date + days stays a date.
struct Num {
    bool isInt = false;
    bool isDate = false;
    qint64 i = 0;
    double d = 0;
    // A qint64 above 2^53 can lose digits here. That is why compareValues and arithmetic first
    // handle pairs of integers without calling it.
    double asDouble() const { return isInt ? double(i) : d; }
};

// The other operand matters just for a text: next to a date-time the text is read as a date or a
// day count, otherwise as a plain number. Null ends in the error, so callers have to replace or
// sort out Nulls beforehand.
Num toNum(const TEvaluatorValue& v, const TEvaluatorValue& other)
{
    Num n;
    switch (v.kind) {
    case TEvaluatorValue::Boolean:
        n.isInt = true;
        n.i = v.b ? -1 : 0;
        return n;
    case TEvaluatorValue::Integer:
        n.isInt = true;
        n.i = v.i;
        return n;
    case TEvaluatorValue::Float: n.d = v.d; return n;
    case TEvaluatorValue::DateTime:
        n.isDate = true;
        n.d = v.d;
        return n;
    case TEvaluatorValue::String:
        n.d = other.kind == TEvaluatorValue::DateTime ? textToDayCount(v.s) : textToFloat(v.s);
        return n;
    default: break;
    }
    raiseCannotConvert(v, "Double");
}

// -1, 0, 1; 2 when the values are unordered (NaN).
int compareValues(const TEvaluatorValue& l, const TEvaluatorValue& r)
{
    if (l.kind == TEvaluatorValue::String && r.kind == TEvaluatorValue::String) {
        // Texts are ordered by character code, not by the rules of a language: "Z" (90) comes
        // before "a" (97), and "A" and "a" differ.
        const int c = QString::compare(l.s, r.s, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const Num a = toNum(l, r);
    const Num b = toNum(r, l);
    // Integers are compared exactly. As doubles, 9007199254740993 and 9007199254740992 would come
    // out equal.
    if (a.isInt && b.isInt)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.asDouble();
    const double y = b.asDouble();
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    if (x == y)
        return 0;
    return 2;
}

// For the unordered result 2, each of the tests fails except eonotequal, which matches the usual
// behaviour of NaN.
bool comparisonResult(TEvaluatorOperator op, int c)
{
    switch (op) {
    case eoless: return c == -1;
    case eoeqless: return c == -1 || c == 0;
    case eogreater: return c == 1;
    case eoeqgreater: return c == 1 || c == 0;
    case eoequal: return c == 0;
    case eonotequal: return c != 0;
    default: return false;
    }
}

// Comparisons of a case, where Null is not replaced: two Nulls are equal, a
// Null and a value neither equal nor ordered.
bool caseCompare(TEvaluatorOperator op, const TEvaluatorValue& l, const TEvaluatorValue& r)
{
    if (l.isNull() || r.isNull()) {
        const bool both = l.isNull() && r.isNull();
        return both ? (op == eoequal || op == eoeqless || op == eoeqgreater) : op == eonotequal;
    }
    return comparisonResult(op, compareValues(l, r));
}

TEvaluatorValue arithmetic(TEvaluatorOperator op, const TEvaluatorValue& l, const TEvaluatorValue& r)
{
    // Plus joins just when both sides are texts. A text beside a number is converted, so "2" + 3
    // gives the Float 5, and "2" + "3" gives "23".
    if (op == eoplus && l.kind == TEvaluatorValue::String && r.kind == TEvaluatorValue::String)
        return TEvaluatorValue::ofString(l.s + r.s);
    const Num a = toNum(l, r);
    const Num b = toNum(r, l);
    // Division gives a Float even for integers: 6 / 2 is 3.0. A Null divisor beside a number has
    // become 0 by now and therefore raises the zero division too.
    if (op == eodiv) {
        const double y = b.asDouble();
        if (y == 0)
            throw EEvaluatorZeroDivide(QStringLiteral("Dělení nulou"));
        return TEvaluatorValue::ofFloat(a.asDouble() / y);
    }
    // Whole numbers stay Integer as long as the result fits. When it overflows, as with
    // 9223372036854775807 + 1, control falls through to the floating-point branch and gives
    // roughly 9.22e18 instead of a wrapped value.
    if (a.isInt && b.isInt) {
        qint64 res = 0;
        bool overflow = false;
        switch (op) {
        case eoplus: overflow = __builtin_add_overflow(a.i, b.i, &res); break;
        case eominus: overflow = __builtin_sub_overflow(a.i, b.i, &res); break;
        default: overflow = __builtin_mul_overflow(a.i, b.i, &res); break;
        }
        if (!overflow)
            return TEvaluatorValue::ofInt(res);
    }
    const double x = a.asDouble();
    const double y = b.asDouble();
    switch (op) {
    case eoplus:
        // Date plus days stays a date, in either order, while the sum of two dates is a plain
        // number. For minus, date less days is a date, but date less date is the number of days
        // between them.
        return (a.isDate != b.isDate) ? TEvaluatorValue::ofDateTime(x + y) : TEvaluatorValue::ofFloat(x + y);
    case eominus:
        return (a.isDate && !b.isDate) ? TEvaluatorValue::ofDateTime(x - y) : TEvaluatorValue::ofFloat(x - y);
    default: return TEvaluatorValue::ofFloat(x * y);
    }
}

bool isParamChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

// The text before a trailing ";" (outside literals and comments): engines
// that run one statement at a time refuse the separator and what follows it.
QString withoutTrailingSemicolon(const QString& sql)
{
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        // The result of skipSqlSpan is used in three ways: negative means give up and keep the
        // text whole, a different index means jump over a literal or comment, and the same index
        // means an ordinary character. Thus "select ';' ; -- end" is cut at the second semicolon,
        // not at the quoted one.
        const int j = skipSqlSpan(sql, i);
        if (j < 0)
            return sql;
        if (j != i) {
            i = j;
            continue;
        }
        if (sql[i] == QLatin1Char(';'))
            return sql.left(i);
        ++i;
    }
    return sql;
}

} // namespace

// ---------------------------------------------------------------- values

QVariant TEvaluatorValue::toVariant() const
{
    switch (kind) {
    case Null: return {};
    case Boolean: return QVariant(b);
    case Integer: return QVariant(qlonglong(i));
    case Float: return QVariant(d);
    case DateTime: return QVariant(QDateTimeFromDateTime(d));
    case String: return QVariant(s);
    case Other: return other;
    }
    return {};
}

// Maps the many Qt types onto the few kinds the formulas know. A null variant of whatever type
// becomes Null, so the type checks below see just real values.
TEvaluatorValue TEvaluatorValue::fromVariant(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return ofBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return ofInt(v.toLongLong());
    case QMetaType::ULong:
    // Values that fit qint64 stay exact. Larger ones become Float, which may lose their last
    // digits but keeps the sign and magnitude.
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return ofInt(qint64(u));
        return ofFloat(double(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return ofFloat(v.toDouble());
    case QMetaType::QDateTime: return ofDateTime(DateTimeFromQDateTime(v.toDateTime()));
    case QMetaType::QDate: return ofDateTime(EncodeDateTime(v.toDate()));
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A time alone becomes a fraction of a day, the same scale as date-times use: 06:00 is
        // 0.25.
        return ofDateTime(double(t.msecsSinceStartOfDay()) / MSecsPerDay);
    }
    case QMetaType::QString: return ofString(v.toString());
    case QMetaType::QChar: return ofString(QString(v.toChar()));
    default: break;
    }
    // Types without a matching kind are carried along untouched. They can be passed through as a
    // result, since toVariant gives the variant back, but arithmetic and comparisons raise a
    // conversion error on them.
    TEvaluatorValue r;
    r.kind = Other;
    r.other = v;
    return r;
}

// ---------------------------------------------------------------- variables

std::unique_ptr<TEvaluatorVariable> TEvaluatorVariable::CreateCustom(const QString& varName, const QVariant& varValue,
                                                                     TEvaluatorField* varField, const QString& varDesc)
{
    auto v = std::make_unique<TEvaluatorVariable>();
    v->name = varName;
    v->desc = varDesc;
    v->field = varField;
    v->setStoredValue(varValue);
    return v;
}

// A bound field takes precedence over the stored value, which is then not consulted.
QVariant TEvaluatorVariable::getValue() const
{
    return field ? field->currentValue() : m_stored;
}

// The variant and its converted form describe one value and must be replaced together, or formulas
// and getVariableValue would disagree.
void TEvaluatorVariable::setStoredValue(const QVariant& v)
{
    m_stored = v;
    m_value = TEvaluatorValue::fromVariant(v);
}

TEvaluatorVariablesList::~TEvaluatorVariablesList() = default;

// A duplicate name is not refused: the new entry goes to the end and IndexOf keeps finding the
// older one until that is removed. The generation stays the same because adding harms no parsed
// formula; the variables live behind unique_ptr, so their addresses survive the growth of the
// vector.
void TEvaluatorVariablesList::addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                                          TEvaluatorField* varField)
{
    m_items.push_back({varName.toUpper(), TEvaluatorVariable::CreateCustom(varName, value, varField, varDesc)});
}

int TEvaluatorVariablesList::IndexOf(const QString& varName) const
{
    const QString upper = varName.toUpper();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].upperName.compare(upper, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TEvaluatorVariable* TEvaluatorVariablesList::Find(const QString& varName) const
{
    const int i = IndexOf(varName);
    return i < 0 ? nullptr : m_items[size_t(i)].variable.get();
}

void TEvaluatorVariablesList::removeVariable(const QString& varName)
{
    const int i = IndexOf(varName);
    if (i < 0)
        raiseAt(QStringLiteral("Chyba při rušení proměnné:") + varName + CR + noSuchVariable(), 0);
    m_items.erase(m_items.begin() + i);
    // Parsed nodes keep plain pointers to variables. Raising the generation makes hasFormula
    // false, so a tree that may point at the deleted variable is not evaluated; this applies even
    // if the formula did not use it.
    ++m_generation;
}

void TEvaluatorVariablesList::setVariableValue(const QString& varName, const QVariant& value)
{
    TEvaluatorVariable* v = Find(varName);
    if (!v)
        raiseAt(QStringLiteral("Chyba při nastavení hodnoty proměnné:") + varName + CR + noSuchVariable(), 0);
    // The generation is left alone, because nodes ask the variable for its value at each
    // evaluation. A formula can thus be parsed once and evaluated with many values.
    v->setStoredValue(value);
}

// Gives the stored value even for a variable bound to a field; TEvaluatorVariable::getValue is the
// method that asks the field.
QVariant TEvaluatorVariablesList::getVariableValue(const QString& varName) const
{
    const TEvaluatorVariable* v = Find(varName);
    if (!v)
        raiseVariableNotFound(varName);
    return v->storedValue();
}

TEvaluatorVariable* TEvaluatorVariablesList::getVariable(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Index seznamu je mimo rozsah (%1)").arg(index));
    return m_items[size_t(index)].variable.get();
}

void TEvaluatorVariablesList::Clear()
{
    m_items.clear();
    ++m_generation;
}

// ---------------------------------------------------------------- nodes

std::unique_ptr<TEvaluatorElement> TEvaluatorElement::Create(TEvaluatorElementType type)
{
    // The node counts as a number until the parser says otherwise. That is why date functions such
    // as incday can stand in sums without a type of their own.
    auto e = std::make_unique<TEvaluatorElement>();
    e->elementtype = type;
    e->dataType = edtnumber;
    return e;
}

// The operands are not owned. Either may be null: the sign minus has no left operand, and
// operators with one operand, such as not, have no right one.
std::unique_ptr<TEvaluatorElement> TEvaluatorElement::CreateOperator(TEvaluatorOperator op, TEvaluatorElement* left,
                                                                     TEvaluatorElement* right,
                                                                     TEvaluatorDataType dataType)
{
    auto e = std::make_unique<TEvaluatorElement>();
    e->elementtype = eetOperator;
    e->operator_ = op;
    e->left = left;
    e->right = right;
    e->dataType = dataType;
    return e;
}

std::unique_ptr<TEvaluatorElement> TEvaluatorElement::CreateConstant(const TEvaluatorValue& value,
                                                                     TEvaluatorDataType dataType)
{
    auto e = std::make_unique<TEvaluatorElement>();
    e->elementtype = eetConstant;
    e->value = value;
    e->dataType = dataType;
    return e;
}

// The type is fixed as number since the variable's value can change after parsing. A variable
// holding a text or a date therefore passes the parser's checks, and the conversion is settled
// during evaluation.
std::unique_ptr<TEvaluatorElement> TEvaluatorElement::CreateVariable(TEvaluatorVariable* variable)
{
    auto e = std::make_unique<TEvaluatorElement>();
    e->elementtype = eetVariable;
    e->variable = variable;
    e->dataType = edtnumber;
    return e;
}

// The node remembers the connection passed while parsing. A null one is accepted here and raises
// an error just when the node is evaluated, so a formula can be checked without a database.
std::unique_ptr<TEvaluatorElement> TEvaluatorElement::CreateSQL(const QString& sql, TEvaluatorConnection* connection,
                                                                TEvaluatorVariablesList* variables)
{
    auto e = std::make_unique<TEvaluatorElement>();
    e->elementtype = eetSQL;
    e->sql = sql;
    e->adoconnection = connection;
    e->variables = variables;
    e->dataType = edtnumber;
    return e;
}

// Despite the name the result is a neutral value, not Null: 0 for truth values, numbers and dates,
// an empty text for texts. Since false counts as 0 in comparisons, Null = false holds.
TEvaluatorValue TEvaluatorElement::GetNULLWithSameType(const TEvaluatorValue& v)
{
    switch (v.kind) {
    case TEvaluatorValue::Boolean:
    case TEvaluatorValue::Integer:
    case TEvaluatorValue::Float:
    case TEvaluatorValue::DateTime: return TEvaluatorValue::ofInt(0);
    case TEvaluatorValue::String: return TEvaluatorValue::ofString(QString());
    default: break;
    }
    raiseNotNumeric();
}

// Replaces a Null that meets a value; two Nulls are left as they are, because there is no kind to
// follow. EvaluateBinaryOperator deals with that pair before it calls this.
void TEvaluatorElement::ConvertOperands(TEvaluatorValue& l, TEvaluatorValue& r)
{
    if (l.isNull() && !r.isNull())
        l = GetNULLWithSameType(r);
    else if (r.isNull() && !l.isNull())
        r = GetNULLWithSameType(l);
}

TEvaluatorValue TEvaluatorElement::EvaluateBinaryOperator(const TEvaluatorValue& left,
                                                          const TEvaluatorValue& right) const
{
    // Two Nulls compare as equal, while arithmetic, max and min on them give Null.
    if (left.isNull() && right.isNull()) {
        switch (operator_) {
        case eoequal:
        case eoeqless:
        case eoeqgreater: return TEvaluatorValue::ofBool(true);
        case eonotequal:
        case eoless:
        case eogreater: return TEvaluatorValue::ofBool(false);
        default: return {};
        }
    }
    if (left.isNull() || right.isNull()) {
        TEvaluatorValue l = left;
        TEvaluatorValue r = right;
        // Afterwards neither side is Null, so the recursion goes just one level deep. A Null
        // variable plus 5 is computed as 0 + 5, and Null < 5 is true because 0 < 5.
        ConvertOperands(l, r);
        return EvaluateBinaryOperator(l, r);
    }
    if (isArithmetic(operator_))
        return arithmetic(operator_, left, right);
    const int c = compareValues(left, right);
    switch (operator_) {
    // The winner is returned in its own kind, without conversion. When the values are equal or
    // unordered, both max and min return the right operand.
    case eomax: return c == 1 ? left : right;
    case eomin: return c == -1 ? left : right;
    default: return TEvaluatorValue::ofBool(comparisonResult(operator_, c));
    }
}

double TEvaluatorElement::GetValueAsDouble() const
{
    return asNumber(GetValue());
}

// Tests one label against the selector, which GetCaseValue has already computed. A label is a
// single value or a range including both ends, so 'c'..'e' accepts 'c', 'd' and 'e'. A Null
// selector matches a single Null label but no range with a value as a bound, as Nulls are not
// replaced here.
bool TEvaluatorElement::FindCase(const TEvaluatorValue& selector) const
{
    if (elementtype != eetCaseLabel)
        throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.FindCase"));
    if (!condition)
        throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.FindCase - není spravně zadána podmínka"));
    if (!hascondition2)
        return caseCompare(eoequal, selector, condition->GetValue());
    if (!condition2)
        throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.FindCase - není zadána druhá podmínka"));
    return caseCompare(eoeqgreater, selector, condition->GetValue()) &&
           caseCompare(eoeqless, selector, condition2->GetValue());
}

// The selector is in left and the first branch in right. Branches are chained through falseexp,
// the labels of one branch through left, and the first label of a branch carries the result in
// trueexp. For case x of ('a', 'b': 1; 'c'..'e': 2), x = 'b' fails on 'a', matches the second
// label and gives 1; x = 'd' gives 2 and x = 'z' gives Null. The first match wins, and the results
// of other branches are not computed.
TEvaluatorValue TEvaluatorElement::GetCaseValue() const
{
    if (elementtype != eetCase || !left)
        throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.GetCaseValue!"));
    const TEvaluatorValue selector = left->GetValue();
    for (const TEvaluatorElement* branch = right; branch; branch = branch->falseexp) {
        for (const TEvaluatorElement* label = branch; label; label = label->left) {
            if (label->FindCase(selector)) {
                if (!branch->trueexp)
                    throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.GetCaseValue!"));
                return branch->trueexp->GetValue();
            }
        }
    }
    return {};
}

QString TEvaluatorElement::ReplaceParamsInSQL() const
{
    const int n = int(sql.size());
    QString out;
    out.reserve(n + 16);
    int i = 0;
    while (i < n) {
        // Literals, quoted names and comments are copied as written: a colon
        // inside them ('12:30') is no parameter.
        const int j = skipSqlSpan(sql, i);
        if (j != i) {
            const int end = j < 0 ? n : j;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (sql[i] != QLatin1Char(':')) {
            out += sql[i++];
            continue;
        }
        int e = i + 1;
        while (e < n && isParamChar(sql[e]))
            ++e;
        // The name is the longest run of ASCII letters, digits and underscores after the colon: in
        // "id = :code-1" it is "code", and "-1" is copied on. The value is written into the text
        // as a literal, so no parameters are left for the connection to bind.
        const QString name = sql.mid(i + 1, e - i - 1);
        const TEvaluatorVariable* v = variables ? variables->Find(name) : nullptr;
        if (!v)
            raiseVariableNotFound(name);
        // A variable bound to a field gives the field's current value, as it
        // does to the rest of the formula.
        out += adoconnection->SQLLiteral(v->getValue());
        i = e;
    }
    return out;
}

TEvaluatorValue TEvaluatorElement::GetSQLValue() const
{
    if (elementtype != eetSQL)
        throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.GetSQLValue!"));
    // This has to come before ReplaceParamsInSQL, which calls the connection for its literals
    // without a check.
    if (!adoconnection)
        raiseAt(_(QStringLiteral("Není nastavena ADOConnection")), 0);
    // The separator is cut after the parameters are filled in, so the scan runs over the very text
    // that will be executed.
    const QString text = withoutTrailingSemicolon(ReplaceParamsInSQL());
    int columns = 0;
    int rows = 0;
    QVariant first;
    auto wrap = [&](const QString& message) {
        QString m = _(QStringLiteral("Je zadán nesprávný SQL výraz")) + QLatin1String("\r\n") + message +
                    QLatin1String("\r\n") + _(QStringLiteral("SQL výraz")) + QLatin1String(":\r\n");
        QString t = text;
        // Pairs of CR LF are reduced first and lone CRs after them; the other way round one line
        // end would count as two. The message then gets CR LF throughout, and the empty piece
        // after a final line end is dropped.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(CR, QLatin1Char('\n'));
        QStringList lines = t.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QString& line : lines)
            m += line + QLatin1String("\r\n");
        return TEvaluatorException(m, 0);
    };
    try {
        // Evaluator errors pass through as they are. Others are wrapped with the SQL text, so that
        // the user sees which statement of the formula failed; for an Exception the cause is also
        // kept as the inner error.
        adoconnection->OpenQuery(text, columns, rows, first);
    } catch (const TEvaluatorException&) {
        throw;
    } catch (const Exception& e) {
        TEvaluatorException ex = wrap(e.Message());
        ex.setInner(e);
        throw ex;
    } catch (const std::exception& e) {
        throw wrap(QString::fromLocal8Bit(e.what()));
    }
    if (columns != 1)
        raiseAt(_(QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka musí mít jedno pole")), 0);
    if (rows > 1)
        raiseAt(_(QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka má více záznamů")), 0);
    // One row gives its field, which may be Null. No row at all gives the whole number 0, so the
    // two cases can be told apart in a formula.
    if (rows == 1)
        return TEvaluatorValue::fromVariant(first);
    return TEvaluatorValue::ofInt(0);
}

// Computes the node and, by recursion, the nodes below it. Nothing is cached, so a second call
// reads variables and runs SQL again. Combinations of type and operator that have no case here,
// including a case label asked for a value directly, end in the exception at the bottom.
TEvaluatorValue TEvaluatorElement::GetValue() const
{
    switch (elementtype) {
    case eetConstant: return value;
    case eetVariable: return variable->evaluatorValue();
    case eetSQL: return GetSQLValue();
    // Just the chosen branch is computed, so if(x = 0; 0; 10 / x) does not divide by zero. The
    // condition may be a number or text that asTruth can read; Null raises an error.
    case eetIf: return asTruth(condition->GetValue()) ? trueexp->GetValue() : falseexp->GetValue();
    case eetCase: return GetCaseValue();
    case eetCaseLabel: break;
    case eetFunc:
        switch (operator_) {
        case eofltround:
            return TEvaluatorValue::ofFloat(roundToIncrement(params[0]->GetValueAsDouble(),
                                                             asWholeNumber(params[1]->GetValue()),
                                                             params[2]->GetValueAsDouble()));
        case eodayofweek:
        case eodayof:
        case eomonthof:
        case eoyearof: {
            QDate date;
            QTime time;
            if (!DecodeDateTime(asDayCount(params[0]->GetValue()), date, time))
                throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
            switch (operator_) {
            // Qt counts Monday as 1 and Sunday as 7. The remainder makes Sunday 7 % 7 + 1 = 1,
            // Monday 2 and Saturday 7.
            case eodayofweek: return TEvaluatorValue::ofInt(date.dayOfWeek() % 7 + 1); // Sunday first
            case eodayof: return TEvaluatorValue::ofInt(date.day());
            case eomonthof: return TEvaluatorValue::ofInt(date.month());
            default: return TEvaluatorValue::ofInt(date.year());
            }
        }
        case eoincday:
        case eoincmonth:
        case eoincyear: {
            const double d = asDayCount(params[0]->GetValue());
            // The step is a whole number, rounded when needed: 1.6 months are 2, and a negative
            // step goes back in time. An infinite or NaN date is turned away before it reaches the
            // calendar routines.
            const int n = asWholeNumber(params[1]->GetValue());
            if (!std::isfinite(d))
                throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
            if (operator_ == eoincday)
                return TEvaluatorValue::ofDateTime(IncDay(d, n));
            return TEvaluatorValue::ofDateTime(operator_ == eoincmonth ? IncMonth(d, n) : IncYear(d, n));
        }
        default: break;
        }
        break;
    case eetOperator:
        switch (operator_) {
        case eoand:
            // The right side is computed just when the left one leaves the result open, so a test
            // on the left can protect a division on the right. Its value is returned as it is, not
            // turned into a Boolean.
            return asTruth(left->GetValue()) ? right->GetValue() : TEvaluatorValue::ofBool(false);
        case eoor:
            return asTruth(left->GetValue()) ? TEvaluatorValue::ofBool(true) : right->GetValue();
        case eonot: {
            const TEvaluatorValue v = left->GetValue();
            switch (v.kind) {
            case TEvaluatorValue::Null: return {};
            case TEvaluatorValue::Boolean: return TEvaluatorValue::ofBool(!v.b);
            // For numbers, not inverts the bits, which agrees with true being -1: not -1 is 0 and
            // not 0 is -1. But not 5 is -6, which still counts as true. Floats and numeric texts
            // are rounded first, so 2.5 becomes 2 and gives -3.
            case TEvaluatorValue::Integer: return TEvaluatorValue::ofInt(~v.i);
            case TEvaluatorValue::String: {
                double d = 0;
                // A text that is no number has to be True or False, and the answer is then a real
                // Boolean.
                if (!tryTextToFloat(v.s, d))
                    return TEvaluatorValue::ofBool(!truthOfText(v.s));
                return TEvaluatorValue::ofInt(~qint64(roundToInt(d)));
            }
            case TEvaluatorValue::Float:
            case TEvaluatorValue::DateTime: return TEvaluatorValue::ofInt(~qint64(roundToInt(v.d)));
            default: raiseCannotConvert(v, "Integer");
            }
        }
        case eoplus:
        case eominus:
        case eomult:
        case eodiv:
        case eoless:
        case eoeqless:
        case eogreater:
        case eoeqgreater:
        case eoequal:
        case eonotequal:
        case eomax:
        case eomin: {
            // A missing left operand is the sign minus. It enters as Null, which beside a number
            // becomes 0, so -5 is computed as 0 - 5.
            const TEvaluatorValue l = left ? left->GetValue() : TEvaluatorValue();
            const TEvaluatorValue r = right->GetValue();
            return EvaluateBinaryOperator(l, r);
        }
        // left holds the sum that listNode built, and count the number of arguments, which is at
        // least 1. For average(2; 4; 9) this is 15 / 3 = 5. A Null among numbers adds nothing to
        // the sum but still counts as an argument.
        case eoaverage: return TEvaluatorValue::ofFloat(left->GetValueAsDouble() / count);
        case eoint: return TEvaluatorValue::ofFloat(roundToIncrement(left->GetValueAsDouble(), -1, 1));
        // This cuts toward zero: -2.7 gives -2. Accordingly frac keeps the sign and gives -0.7 for
        // the same number, so the two parts add up to the original.
        case eocut: return TEvaluatorValue::ofFloat(std::trunc(left->GetValueAsDouble()));
        case eofrac: {
            const double x = left->GetValueAsDouble();
            return TEvaluatorValue::ofFloat(x - std::trunc(x));
        }
        case eoround: {
            const double x = left->GetValueAsDouble();
            if (!right)
                return TEvaluatorValue::ofFloat(roundToIncrement(x, 0, 1));
            const double digits = std::nearbyint(right->GetValueAsDouble());
            // Beyond a few hundred steps the increment is 0 or infinite anyway.
            const int steps = int(std::fmin(std::fabs(digits), 400.0));
            double increment = 1;
            for (int k = 0; k < steps; ++k)
                increment = digits > 0 ? increment / 10 : increment * 10;
            return TEvaluatorValue::ofFloat(roundToIncrement(x, 0, increment));
        }
        default: break;
        }
        break;
    }
    throw Exception(QStringLiteral("Chyba v metodě TEvaluatorElement.GetValue!"));
}

// ---------------------------------------------------------------- scanner and parser

struct TKeyword {
    const char* word;
    TLexSymbol symbol;
    TEvaluatorOperator op;
    // The number of arguments funcNode demands for an lsfunc word. For the other symbols it stays
    // 0, because their own parsing methods decide how many arguments they take.
    int params;
};

// Words must be in lower case, as the scanner lowers identifiers before the lookup. The table is
// searched before the variables, so each word in it, even a short one like "a" or "den", is
// reserved and cannot be reached as a variable name in a formula.
static const TKeyword kKeywords[] = {
    {"and", lsand, eoand, 0},
    {"a", lsand, eoand, 0},
    {"or", lsor, eoor, 0},
    {"nebo", lsor, eoor, 0},
    {"not", lsnot, eonot, 0},
    {"ne", lsnot, eonot, 0},
    {"sql", lssql, eonone, 0},
    {"if", lsif, eonone, 0},
    {"kdyz", lsif, eonone, 0},
    {"case", lscase, eonone, 0},
    {"of", lsof, eonone, 0},
    {"null", lsnull, eonone, 0},
    {"prumer", lsaverage, eonone, 0},
    {"average", lsaverage, eonone, 0},
    {"max", lsmanyparamfunc, eomax, 0},
    {"min", lsmanyparamfunc, eomin, 0},
    {"suma", lsmanyparamfunc, eoplus, 0},
    {"sum", lsmanyparamfunc, eoplus, 0},
    {"soucin", lsmanyparamfunc, eomult, 0},
    {"mult", lsmanyparamfunc, eomult, 0},
    {"celacast", lsoneparamfunc, eoint, 0},
    {"int", lsoneparamfunc, eoint, 0},
    {"frac", lsoneparamfunc, eofrac, 0},
    {"desetinnacast", lsoneparamfunc, eofrac, 0},
    {"useknout", lsoneparamfunc, eocut, 0},
    {"trunc", lsoneparamfunc, eocut, 0},
    {"round", ls1or2paramfunc, eoround, 0},
    {"zaokrouhlit", ls1or2paramfunc, eoround, 0},
    {"fltroundtoincrement", lsfunc, eofltround, 3},
    {"dayofweek", lsfunc, eodayofweek, 1},
    {"denvtydnu", lsfunc, eodayofweek, 1},
    {"dayof", lsfunc, eodayof, 1},
    {"den", lsfunc, eodayof, 1},
    {"monthof", lsfunc, eomonthof, 1},
    {"mesic", lsfunc, eomonthof, 1},
    {"yearof", lsfunc, eoyearof, 1},
    {"rok", lsfunc, eoyearof, 1},
    {"incday", lsfunc, eoincday, 2},
    {"incmonth", lsfunc, eoincmonth, 2},
    {"incyear", lsfunc, eoincyear, 2},
};

// A recursive-descent parser with one symbol of lookahead. Binding grows from or through and, not,
// comparison, sum and product to signs and single factors. Each parsing method expects its first
// symbol to be read already and returns with the symbol after its construct read. The state is in
// the evaluator, so two parsers must not work on the same one at once.
class TEvaluatorParser {
public:
    explicit TEvaluatorParser(TExpressionEvaluator& ev) : e(ev) {}

    TEvaluatorElement* parse()
    {
        e.lastlexpos = 1;
        // Needed after a failed parse too: a NestingGuard whose constructor throws has raised the
        // counter, but its destructor does not run to lower it.
        e.nesting = 0;
        next();
        TEvaluatorElement* root = expression();
        // Without this check a formula such as "1 2" would give 1 and ignore the rest. A second
        // comparison, as in 1 < 2 < 3, also ends here.
        if (e.lexsymbol != lseof)
            error(QStringLiteral("Očekává se konec vzorce"));
        return root;
    }

private:
    TExpressionEvaluator& e;

    // Reports at the end of the symbol just read. Checks made after reading further must save the
    // position first and use errorAt.
    [[noreturn]] void error(const QString& text) { raiseAt(_(text), e.symbolEnd); }
    [[noreturn]] void errorAt(const QString& text, int position) { raiseAt(_(text), position); }

    // Just ASCII letters form names, so a variable whose name has an accented letter cannot be
    // written in a formula; outside quotes such a letter is an unexpected character.
    static bool isIdentStart(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool isIdentChar(char16_t c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

    // Reads the next symbol; i is the 0-based index of the next character,
    // which makes it the 1-based position of the symbol's last character.
    void next()
    {
        const QString& f = e.func;
        const int n = int(f.size());
        int i = e.lastlexpos - 1;
        for (;;) {
            while (i < n && (f[i] == QLatin1Char(' ') || f[i] == QLatin1Char('\t') || f[i] == QLatin1Char('\n') ||
                             f[i] == QLatin1Char('\r')))
                ++i;
            // Two slashes start a comment up to the end of the line, and the loop then goes on
            // skipping blanks and further comments. Only one character of the line end is taken
            // here; the LF of a CR LF pair is skipped as a blank in the next round.
            if (i + 1 < n && f[i] == QLatin1Char('/') && f[i + 1] == QLatin1Char('/')) {
                i += 2;
                while (i < n && f[i] != QLatin1Char('\r') && f[i] != QLatin1Char('\n'))
                    ++i;
                if (i < n)
                    ++i;
                continue;
            }
            break;
        }
        // Cleared first, so that a symbol without an operator does not keep the one before it.
        // Parsing methods must therefore copy the operator before they call next again.
        e.operator_ = eonone;
        if (i >= n) {
            e.lexsymbol = lseof;
            // The position stays behind the text, so further calls keep returning lseof.
            e.lastlexpos = n + 1;
            e.symbolEnd = n + 1;
            return;
        }
        const char16_t c = f[i].unicode();
        const int start = i;
        ++i;
        auto follows = [&](char ch) {
            if (i < n && f[i] == QLatin1Char(ch)) {
                ++i;
                return true;
            }
            return false;
        };
        switch (c) {
        // The three kinds of bracket are one symbol, which means that they need not match: "(1 +
        // 2]" is accepted.
        case '(':
        case '[':
        case '{': e.lexsymbol = lsleftbr; break;
        case ')':
        case ']':
        case '}': e.lexsymbol = lsrightbr; break;
        case ';': e.lexsymbol = lssemicolon; break;
        case ',': e.lexsymbol = lscomma; break;
        case ':': e.lexsymbol = lscolon; break;
        case '+': setOp(lsaddop, eoplus); break;
        case '-': setOp(lsaddop, eominus); break;
        case '*': setOp(lsmultop, eomult); break;
        case '/': setOp(lsmultop, eodiv); break;
        case '=': setOp(lsrelop, eoequal); break;
        // The longer operators are tried first. follows consumes the character just when it
        // matches, so "<>" fails the test for "=" without losing the ">".
        case '<': setOp(lsrelop, follows('=') ? eoeqless : (follows('>') ? eonotequal : eoless)); break;
        case '>': setOp(lsrelop, follows('=') ? eoeqgreater : eogreater); break;
        case '.':
            // A dot counts just as half of the range sign "..". A number cannot begin with it: 0.5
            // is valid, .5 is not.
            if (!follows('.'))
                errorAt(QStringLiteral("Neočekávaný znak ve výrazu"), start + 1);
            e.lexsymbol = lsdots;
            break;
        case '"':
        case '\'': i = getString(i, QChar(c)); break;
        default:
            if (c >= '0' && c <= '9') {
                i = getNumber(start);
            } else if (isIdentStart(c)) {
                while (i < n && isIdentChar(f[i].unicode()))
                    ++i;
                // Names are passed on in lower case, which makes keywords independent of letter
                // case; variables are looked up without regard to case anyway. The returned index
                // replaces i because the word sql also takes its whole block.
                i = identifier(f.mid(start, i - start).toLower(), i);
            } else {
                errorAt(QStringLiteral("Neočekávaný znak ve výrazu"), start + 1);
            }
            break;
        }
        e.lastlexpos = i + 1;
        e.symbolEnd = i;
    }

    void setOp(TLexSymbol s, TEvaluatorOperator op)
    {
        e.lexsymbol = s;
        e.operator_ = op;
    }

    // i is the index of the first digit; the return value is the index after the number. Comma and
    // dot both serve as the decimal mark, whatever the regional settings: "12,50" becomes 12 +
    // 5/10 + 0/100 = 12.5. Without a digit after the mark the number stays Integer. More digits
    // than qint64 can hold make it a Float.
    int getNumber(int i)
    {
        const int start = i;
        const QString& f = e.func;
        const int n = int(f.size());
        qint64 whole = 0;
        double wholeF = 0;
        bool isFloat = false;
        while (i < n && f[i] >= QLatin1Char('0') && f[i] <= QLatin1Char('9')) {
            const int digit = f[i].unicode() - '0';
            wholeF = wholeF * 10 + digit;
            // Too many digits for a whole number: the value goes on as floating-point.
            if (!isFloat && (__builtin_mul_overflow(whole, qint64(10), &whole) ||
                             __builtin_add_overflow(whole, qint64(digit), &whole)))
                isFloat = true;
            ++i;
        }
        if (isFloat) // digit by digit would round at every step
            wholeF = QStringView(f).mid(start, i - start).toDouble();
        double value = wholeF;
        // In "1..5" the first dot belongs to the range sign, so the number ends at 1 and the dots
        // are left for the next symbol.
        const bool rangeFollows = i + 1 < n && f[i] == QLatin1Char('.') && f[i + 1] == QLatin1Char('.');
        if (!rangeFollows && i < n && (f[i] == QLatin1Char(',') || f[i] == QLatin1Char('.'))) {
            ++i;
            double divisor = 10;
            while (i < n && f[i] >= QLatin1Char('0') && f[i] <= QLatin1Char('9')) {
                value += double(f[i].unicode() - '0') / divisor;
                divisor *= 10;
                isFloat = true;
                ++i;
            }
        }
        e.lexsymbol = lsnumber;
        e.lexnumber = isFloat ? TEvaluatorValue::ofFloat(value) : TEvaluatorValue::ofInt(whole);
        return i;
    }

    // i: index after the opening quote; returns the index after the closing one.
    int getString(int i, QChar quote)
    {
        const QString& f = e.func;
        const int n = int(f.size());
        if (i < 1 || f[i - 1] != quote)
            throw Exception(QStringLiteral("Chyba v metodě TExpressionEvaluator.getString"));
        QString s;
        for (;;) {
            if (i >= n)
                errorAt(QStringLiteral("Neukončený řetězec"), n + 1);
            if (f[i] == quote) {
                // A doubled quote stands for one quote in the text: 'it''s' gives it's. The other
                // kind of quote needs no doubling, so "it's" gives the same.
                if (i + 1 < n && f[i + 1] == quote) {
                    s += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            s += f[i++];
        }
        e.lexsymbol = lsstring;
        e.lexstring = s;
        return i;
    }

    // Returns the index where scanning goes on: i itself for a plain word, the end of the block
    // for sql. An unknown word is no error here; factor raises it when no variable has that name.
    int identifier(const QString& word, int i)
    {
        for (const TKeyword& k : kKeywords) {
            if (word == QLatin1String(k.word)) {
                e.lexsymbol = k.symbol;
                e.operator_ = k.op;
                e.paramcount = k.params;
                if (k.symbol == lssql)
                    return sqlBlock(i);
                return i;
            }
        }
        e.lexsymbol = lsidentifier;
        e.lexstring = word;
        return i;
    }

    // The SQL text runs up to the end word SQLEND in any letter case.
    int sqlBlock(int i)
    {
        const QString& f = e.func;
        const int n = int(f.size());
        static const char end[] = "SQLEND";
        // The first occurrence ends the block, also inside a longer word or a quoted text, so the
        // statement itself cannot contain these letters in a row. The text handed over excludes
        // both sql and the end word.
        for (int k = i; k + 6 <= n; ++k) {
            bool match = true;
            for (int m = 0; m < 6 && match; ++m) {
                char16_t c = f[k + m].unicode();
                if (c >= 'a' && c <= 'z')
                    c = char16_t(c - 'a' + 'A');
                match = c == char16_t(end[m]);
            }
            if (match) {
                e.lexstring = f.mid(i, k - i);
                return k + 6;
            }
        }
        errorAt(QStringLiteral("Neukončený SQL výraz"), n + 1);
    }

    // ---- tree building

    TEvaluatorElement* add(std::unique_ptr<TEvaluatorElement> node)
    {
        // A node is one level deeper than its deepest child: in 1 + 2 + 3 the constants have depth
        // 1, the first sum 2 and the second 3. The limit protects GetValue, which recurses as deep
        // as the tree. The nesting counter alone would not do, since a long sum is parsed in a
        // loop yet grows a level with each operator.
        int d = 0;
        auto deeper = [&](const TEvaluatorElement* c) {
            if (c && c->depth > d)
                d = c->depth;
        };
        deeper(node->left);
        deeper(node->right);
        deeper(node->condition);
        deeper(node->condition2);
        deeper(node->trueexp);
        deeper(node->falseexp);
        for (const TEvaluatorElement* p : node->params)
            deeper(p);
        node->depth = d + 1;
        if (node->depth > TExpressionEvaluator::MaxTreeDepth)
            error(QStringLiteral("Výraz je příliš složitý"));
        return e.add(std::move(node));
    }

    TEvaluatorElement* op(TEvaluatorOperator o, TEvaluatorElement* l, TEvaluatorElement* r, TEvaluatorDataType t)
    {
        return add(TEvaluatorElement::CreateOperator(o, l, r, t));
    }

    // Limits the recursion of the parser itself, and must live as long as the method that declares
    // it. notLevel and unary both use it, so each pair of brackets costs two: an expression in a
    // bracket passes through both again.
    struct NestingGuard {
        TExpressionEvaluator& e;
        NestingGuard(TExpressionEvaluator& ev, TEvaluatorParser& p) : e(ev)
        {
            if (++e.nesting > TExpressionEvaluator::MaxNesting)
                p.error(QStringLiteral("Výraz je příliš složitý"));
        }
        ~NestingGuard() { --e.nesting; }
    };

    void requireBoolean(const TEvaluatorElement* x, int pos)
    {
        if (!boolean(x))
            errorAt(QStringLiteral("Výraz musí mít pravdivostní hodnotu"), pos);
    }
    void requireNumber(const TEvaluatorElement* x, int pos)
    {
        if (!numeric(x))
            errorAt(QStringLiteral("Výraz musí mít číselnou hodnotu"), pos);
    }

    void expect(TLexSymbol s, const char* text)
    {
        // On a mismatch the error points at the symbol found; on success the symbol is consumed,
        // so callers go straight on with what follows.
        if (e.lexsymbol != s)
            error(QString::fromUtf8(text));
        next();
    }

    static bool boolean(const TEvaluatorElement* x) { return x->dataType == edtboolean; }
    static bool comparable(const TEvaluatorElement* x)
    {
        // Null may be compared, so x = null is valid. A truth value may not: (a = b) = c is
        // rejected while parsing.
        return x->dataType == edtnull || x->dataType == edtnumber || x->dataType == edtstring;
    }
    static bool summable(const TEvaluatorElement* x) { return x->dataType == edtnumber || x->dataType == edtstring; }
    static bool numeric(const TEvaluatorElement* x) { return x->dataType == edtnumber; }

    // Operands of the next level joined by the symbol's operators, left to
    // right (only one operator when repeat is false); both operands of each
    // operator must pass accepts, else the error is reported at the operator.
    TEvaluatorElement* level(TLexSymbol symbol, TEvaluatorElement* (TEvaluatorParser::*operand)(),
                             bool (*accepts)(const TEvaluatorElement*), const char* text, TEvaluatorDataType type,
                             bool repeat = true)
    {
        // The node built so far becomes the left operand of the next operator, so 10 - 4 - 3 is
        // (10 - 4) - 3 = 3. Without an operator the single operand is returned unchecked and keeps
        // its type, which is how numbers and texts pass up through the logical levels.
        TEvaluatorElement* l = (this->*operand)();
        while (e.lexsymbol == symbol) {
            const TEvaluatorOperator o = e.operator_;
            // Saved before the right operand is read, because that moves symbolEnd on.
            const int pos = e.symbolEnd;
            if (!accepts(l))
                errorAt(QString::fromUtf8(text), pos);
            next();
            TEvaluatorElement* r = (this->*operand)();
            if (!accepts(r))
                errorAt(QString::fromUtf8(text), pos);
            l = op(o, l, r, type);
            if (!repeat)
                break;
        }
        return l;
    }

    static constexpr const char* kNeedsTruth = "Výraz musí mít pravdivostní hodnotu";
    static constexpr const char* kNeedsNumber = "Výraz musí mít číselnou hodnotu";

    TEvaluatorElement* expression()
    {
        // "a or b and c" groups as a or (b and c), since the operands of or are whole and-levels.
        return level(lsor, &TEvaluatorParser::andLevel, boolean, kNeedsTruth, edtboolean);
    }
    TEvaluatorElement* andLevel()
    {
        return level(lsand, &TEvaluatorParser::notLevel, boolean, kNeedsTruth, edtboolean);
    }

    TEvaluatorElement* notLevel()
    {
        NestingGuard guard(e, *this);
        // Not binds weaker than a comparison: not a = b means not (a = b). Its operand may be of a
        // type other than boolean, yet the node counts as boolean for the checks above it.
        if (e.lexsymbol == lsnot) {
            next();
            TEvaluatorElement* operand = notLevel();
            return op(eonot, operand, nullptr, edtboolean);
        }
        return comparison();
    }

    // Comparisons do not chain: a second operator is left to the caller.
    TEvaluatorElement* comparison()
    {
        return level(lsrelop, &TEvaluatorParser::sum, comparable, kNeedsNumber, edtboolean, false);
    }
    // Texts are allowed for plus to join them. The result is marked as a number even then, and as
    // summable accepts both types, 'a' + 'b' + 'c' still parses.
    TEvaluatorElement* sum() { return level(lsaddop, &TEvaluatorParser::product, summable, kNeedsNumber, edtnumber); }
    TEvaluatorElement* product() { return level(lsmultop, &TEvaluatorParser::unary, numeric, kNeedsNumber, edtnumber); }

    TEvaluatorElement* unary()
    {
        NestingGuard guard(e, *this);
        if (e.lexsymbol == lsaddop) {
            const TEvaluatorOperator o = e.operator_;
            const int pos = e.symbolEnd;
            next();
            // The recursion allows several signs in a row. A sign binds tighter than a product, so
            // -2 * 3 is (-2) * 3; a plus leaves no node behind.
            TEvaluatorElement* operand = unary();
            requireNumber(operand, pos);
            if (o == eoplus)
                return operand;
            return op(eominus, nullptr, operand, edtnumber);
        }
        return factor();
    }

    TEvaluatorElement* factor()
    {
        switch (e.lexsymbol) {
        case lsnumber: {
            // The constant must be made before next is called, since that may overwrite lexnumber.
            // The same holds for lexstring below.
            TEvaluatorElement* c = add(TEvaluatorElement::CreateConstant(e.lexnumber, edtnumber));
            next();
            return c;
        }
        case lsstring: {
            TEvaluatorElement* c = add(TEvaluatorElement::CreateConstant(TEvaluatorValue::ofString(e.lexstring), edtstring));
            next();
            return c;
        }
        case lsnull: {
            TEvaluatorElement* c = add(TEvaluatorElement::CreateConstant(TEvaluatorValue(), edtnull));
            next();
            return c;
        }
        case lsidentifier: {
            // The variable is bound here for good, so it has to be added before setFormula. A
            // later change of its value is seen by the node; its removal ends the life of the
            // formula.
            TEvaluatorVariable* v = e.variables.Find(e.lexstring);
            if (!v)
                raiseVariableNotFound(e.lexstring);
            TEvaluatorElement* c = add(TEvaluatorElement::CreateVariable(v));
            next();
            return c;
        }
        case lsleftbr: {
            next();
            TEvaluatorElement* x = expression();
            expect(lsrightbr, "Očekává se pravá závorka");
            return x;
        }
        case lssql: return sqlNode();
        case lsif: return ifNode();
        // In the place of an operand, and and or are list functions: and(a = 1; b = 2) equals a =
        // 1 and b = 2.
        case lsand:
        case lsor:
        case lsmanyparamfunc:
        case lsaverage: return listNode();
        case lsfunc: return funcNode();
        // The operand is read as a signed factor, so brackets are optional and the function binds
        // tighter than a product: "trunc 2.5 * 2" is trunc(2.5) * 2 = 4.
        case lsoneparamfunc: {
            const TEvaluatorOperator o = e.operator_;
            next();
            TEvaluatorElement* operand = unary();
            return op(o, operand, nullptr, edtnumber);
        }
        case ls1or2paramfunc: return roundNode();
        case lscase: return caseNode();
        default: break;
        }
        error(QStringLiteral("Očekává se číslo nebo proměnná"));
    }

    TEvaluatorElement* sqlNode()
    {
        // The statement is judged during parsing, with its parameters still as names; their values
        // are filled in at each evaluation.
        const QString text = e.lexstring;
        // One SELECT and nothing else: the text must not be able to change data.
        if (!IsSingleSelectStatement(text))
            throw Exception(_(QStringLiteral("Je zadán nesprávný SQL výraz - výraz musí začínat SELECT")));
        TEvaluatorElement* node = add(TEvaluatorElement::CreateSQL(text, e.adoconnection, &e.variables));
        next();
        return node;
    }

    TEvaluatorElement* ifNode()
    {
        next();
        expect(lsleftbr, "Očekává se levá závorka");
        auto node = TEvaluatorElement::Create(eetIf);
        node->condition = expression();
        expect(lssemicolon, "Očekává se středník");
        node->trueexp = expression();
        expect(lssemicolon, "Očekává se středník");
        node->falseexp = expression();
        // Operators around the if check its type while parsing, when nobody knows which result
        // will be used, so both must agree. Null is a type of its own here, which means that if(a
        // = 1; null; 5) is refused.
        if (node->trueexp->dataType != node->falseexp->dataType)
            error(QStringLiteral("Oba možné výsledky musí být stejného typu"));
        node->dataType = node->trueexp->dataType;
        expect(lsrightbr, "Očekává se pravá závorka");
        return add(std::move(node));
    }

    // Folds the arguments into a chain of two-operand nodes: max(1; 5; 3) becomes max(max(1; 5);
    // 3) and gives 5. A single argument is returned without a node of its own, except for the
    // average. The list needs at least one argument, since expression is called before a closing
    // bracket is looked for.
    TEvaluatorElement* listNode()
    {
        const TLexSymbol kind = e.lexsymbol;
        const TEvaluatorOperator o = e.operator_;
        const bool logical = kind == lsand || kind == lsor;
        next();
        expect(lsleftbr, "Očekává se levá závorka");
        TEvaluatorElement* chain = nullptr;
        int count = 0;
        for (;;) {
            TEvaluatorElement* arg = expression();
            if (logical)
                requireBoolean(arg, e.symbolEnd);
            else
                requireNumber(arg, e.symbolEnd);
            ++count;
            // The average collects a sum first; the node made after the loop divides it by the
            // count.
            chain = chain ? op(kind == lsaverage ? eoplus : o, chain, arg, logical ? edtboolean : edtnumber) : arg;
            if (e.lexsymbol == lssemicolon) {
                next();
                continue;
            }
            expect(lsrightbr, "Očekává se pravá závorka");
            break;
        }
        if (kind != lsaverage)
            return chain;
        TEvaluatorElement* avg = op(eoaverage, chain, nullptr, edtnumber);
        avg->count = count;
        return avg;
    }

    TEvaluatorElement* funcNode()
    {
        // Both values are copied before next, which clears the operator. paramcount would also be
        // overwritten by a function nested in the arguments, as in dayof(incday(d; 1)).
        const TEvaluatorOperator o = e.operator_;
        const int params = e.paramcount;
        next();
        expect(lsleftbr, "Očekává se levá závorka");
        auto node = TEvaluatorElement::Create(eetFunc);
        node->operator_ = o;
        for (int k = 0; k < params; ++k) {
            if (k > 0)
                expect(lssemicolon, "Očekává se středník");
            // The arguments are not checked for type here; GetValue converts each one as its
            // function needs and raises the error then.
            node->params[k] = expression();
        }
        expect(lsrightbr, "Očekává se pravá závorka");
        return add(std::move(node));
    }

    TEvaluatorElement* roundNode()
    {
        next();
        TEvaluatorElement* x = nullptr;
        TEvaluatorElement* digits = nullptr;
        // With a bracket, round takes the number and optionally the digits; without one it takes a
        // single signed factor. The missing digits remain null in the node, which GetValue reads
        // as rounding to a whole number.
        if (e.lexsymbol == lsleftbr) {
            next();
            x = expression();
            requireNumber(x, e.symbolEnd);
            if (e.lexsymbol == lssemicolon) {
                next();
                digits = expression();
                requireNumber(digits, e.symbolEnd);
            }
            expect(lsrightbr, "Očekává se pravá závorka");
        } else {
            x = unary();
            requireNumber(x, e.symbolEnd);
        }
        return op(eoround, x, digits, edtnumber);
    }

    TEvaluatorElement* caseNode()
    {
        next();
        auto node = TEvaluatorElement::Create(eetCase);
        // The case node itself counts as a number, whatever the results of its branches are;
        // unlike in ifNode, their types are not compared.
        node->left = expression();
        expect(lsof, "Očekává se \"of\"");
        expect(lsleftbr, "Očekává se levá závorka");
        TEvaluatorElement* lastBranch = nullptr;
        for (;;) {
            // The first label stands for its whole branch: it holds the result and the link to the
            // next branch, while further labels hang on its left. GetCaseValue relies on this
            // layout.
            TEvaluatorElement* branch = caseLabel();
            TEvaluatorElement* lastLabel = branch;
            while (e.lexsymbol == lscomma) {
                next();
                TEvaluatorElement* label = caseLabel();
                lastLabel->left = label;
                lastLabel = label;
            }
            expect(lscolon, "Očekává se dvojetčka");
            branch->trueexp = expression();
            // Has to follow as soon as trueexp is set. add computed the depth while the label had
            // just its conditions.
            updateDepth(branch);
            if (lastBranch)
                lastBranch->falseexp = branch;
            else
                node->right = branch;
            lastBranch = branch;
            if (e.lexsymbol == lssemicolon) {
                next();
                continue;
            }
            expect(lsrightbr, "Očekává se pravá závorka");
            break;
        }
        // Labels and branches are walked in loops, so the chains add no depth.
        return add(std::move(node));
    }

    // A branch got its result after it was made.
    void updateDepth(TEvaluatorElement* branch)
    {
        // The depth grows just when the result is deeper than the conditions: a label of depth 2
        // with a result of depth 5 becomes 6, with a result of depth 1 it stays 2.
        if (branch->trueexp->depth + 1 > branch->depth)
            branch->depth = branch->trueexp->depth + 1;
        if (branch->depth > TExpressionEvaluator::MaxTreeDepth)
            error(QStringLiteral("Výraz je příliš složitý"));
    }

    TEvaluatorElement* caseLabel()
    {
        auto label = TEvaluatorElement::Create(eetCaseLabel);
        label->condition = expression();
        if (e.lexsymbol == lsdots) {
            next();
            // Tells FindCase to test a range from condition to condition2 rather than equality.
            label->hascondition2 = true;
            label->condition2 = expression();
        }
        return add(std::move(label));
    }
};

// ---------------------------------------------------------------- evaluator

TExpressionEvaluator::TExpressionEvaluator() = default;

TExpressionEvaluator::~TExpressionEvaluator()
{
    clearElements();
}

void TExpressionEvaluator::clearElements()
{
    // The root points into elements, so it is dropped first. The nodes are freed one by one from
    // the list, not through the tree, so deep formulas need no deep recursion here.
    funcroot = nullptr;
    elements.clear();
}

TEvaluatorElement* TExpressionEvaluator::add(std::unique_ptr<TEvaluatorElement> e)
{
    // The list owns the nodes through unique_ptr. Its growth moves just the owners, so the
    // pointers between nodes stay valid.
    elements.push_back(std::move(e));
    return elements.back().get();
}

void TExpressionEvaluator::addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                                       TEvaluatorField* varField)
{
    variables.addVariable(varName, varDesc, value, varField);
}

void TExpressionEvaluator::removeVariable(const QString& varName)
{
    variables.removeVariable(varName);
}

void TExpressionEvaluator::clearListOfVariables()
{
    variables.Clear();
}

TEvaluatorVariable* TExpressionEvaluator::getVariable(const QString& varName) const
{
    TEvaluatorVariable* v = variables.Find(varName);
    if (!v)
        raiseVariableNotFound(varName);
    return v;
}

QVariant TExpressionEvaluator::getValueOfVariable(const QString& varName) const
{
    return variables.getVariableValue(varName);
}

void TExpressionEvaluator::setValueOfVariable(const QString& varName, const QVariant& value)
{
    variables.setVariableValue(varName, value);
}

void TExpressionEvaluator::setFormula(const QString& formula)
{
    // An empty text changes nothing: an earlier formula remains in place and can still be
    // evaluated.
    if (formula.isEmpty())
        return;
    clearElements();
    func = formula;
    try {
        TEvaluatorParser parser(*this);
        TEvaluatorElement* root = parser.parse();
        // The root is set just after the whole text has been accepted, together with the
        // generation of the variables it was bound to. On an error the nodes made so far are
        // freed, and the earlier formula is gone as well, so hasFormula is false until the next
        // success.
        funcroot = root;
        parsedGeneration = variables.generation();
    } catch (...) {
        clearElements();
        throw;
    }
}

bool TExpressionEvaluator::hasFormula() const
{
    // A formula whose variables went away is no formula any more.
    return funcroot && parsedGeneration == variables.generation();
}

TEvaluatorValue TExpressionEvaluator::Evaluate() const
{
    if (!hasFormula())
        raiseAt(_(QStringLiteral("Není zadán správný vzorec")), 0);
    return funcroot->GetValue();
}

QVariant TExpressionEvaluator::EvaluateAsVariant() const
{
    return Evaluate().toVariant();
}

// Stricter than the conversions inside a formula: a date, a text or a Null as the final result
// raises an error, even a text like "5". Truth values give -1 or 0.
double TExpressionEvaluator::getResultOfFormula() const
{
    const TEvaluatorValue v = Evaluate();
    switch (v.kind) {
    case TEvaluatorValue::Integer: return double(v.i);
    case TEvaluatorValue::Float: return v.d;
    case TEvaluatorValue::Boolean: return v.b ? -1 : 0;
    default: break;
    }
    raiseNotNumeric();
}

// A text is true when it is not empty, so "0" and "False" count as true here, whereas asTruth
// inside a formula takes both as false. Null is false, also in contrast to asTruth, which refuses
// it.
bool TExpressionEvaluator::EvaluateAsBoolean() const
{
    const TEvaluatorValue v = Evaluate();
    switch (v.kind) {
    case TEvaluatorValue::Integer: return v.i != 0;
    case TEvaluatorValue::Float:
    case TEvaluatorValue::DateTime: return v.d != 0;
    case TEvaluatorValue::Boolean: return v.b;
    case TEvaluatorValue::String: return !v.s.isEmpty();
    case TEvaluatorValue::Null: return false;
    default: break;
    }
    raiseNotNumeric();
}
