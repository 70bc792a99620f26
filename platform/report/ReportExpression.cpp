/*
 * Evaluates the expressions of a report and expands the "[...]" segments of its texts.
 * FrxExpandText cuts out the segments and hands each to FrxEvaluate, which runs the built-in
 * Parser unless the context prefers the script and has a value. What the Parser cannot handle
 * makes it throw NeedHook; FrxEvaluate then asks the context's script, and at last passes the hook
 * a copy in which Rewrite has replaced the known references by literals. Fields, variables and
 * aggregates come from the TfrxExpressionContext. FrxFindAggregates and the Parser share
 * ParseAggregate, so the key found in advance is the key asked for later.
 */
#include "platform/report/ReportExpression.h"

#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "platform/report/ReportComponents.h"
#include "platform/os/Translation.h"

#include <cmath>

namespace {

// Limits two separate counts: nesting inside one expression (m_nest) and FrxEvaluate calls within
// each other (t_depth). Past 100 levels either one ends in ERepError.
constexpr int kMaxDepth = 100;

// Raised inside the engine's own evaluator when an expression needs the hook.
struct NeedHook {};

bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// '#' may follow but not start a name, so PAGE# is read as one name.
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

bool IsAggregateName(const QString& name)
{
    for (const char* f : {"SUM", "COUNT", "AVG", "MIN", "MAX"})
        if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Index of the closeChar that closes the openChar at open, skipping quoted
// texts and double-quoted field names; -1 when it is not closed.
qsizetype MatchClose(const QString& s, qsizetype open, QChar openChar, QChar closeChar)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        // A doubled apostrophe inside a text closes it and opens it again at once, so it needs no
        // case of its own.
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\''))
            quoted = true;
        else if (c == QLatin1Char('"')) {
            // A double-quoted name is jumped over whole, so an apostrophe or bracket inside it has
            // no effect.
            const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == openChar)
            ++depth;
        else if (c == closeChar && --depth == 0)
            return i;
    }
    return -1;
}

qsizetype PastClose(const QString& s, qsizetype open, QChar openChar, QChar closeChar)
{
    const qsizetype close = MatchClose(s, open, openChar, closeChar);
    return close < 0 ? -1 : close + 1;
}

// Drops blanks outside quotes and keeps those inside, so that two spellings of a call that differ
// just in spacing get the same aggregate key.
QString RemoveBlanks(const QString& s)
{
    QString out;
    bool single = false, dbl = false;
    for (const QChar c : s) {
        if (!dbl && c == QLatin1Char('\''))
            single = !single;
        else if (!single && c == QLatin1Char('"'))
            dbl = !dbl;
        if (!single && !dbl && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

// Splits at commas that are outside quotes and parentheses: "f(a, b), Band" gives "f(a, b)" and
// "Band". Quotes stay in the arguments, and an empty input yields one empty argument.
QStringList SplitArgs(const QString& inner)
{
    QStringList args;
    int depth = 0;
    bool single = false, dbl = false;
    QString cur;
    for (const QChar c : inner) {
        if (!dbl && c == QLatin1Char('\''))
            single = !single;
        else if (!single && c == QLatin1Char('"'))
            dbl = !dbl;
        else if (!single && !dbl) {
            // Only parentheses nest: '>' may also compare.
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char(',') && depth == 0) {
                args << cur.trimmed();
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    args << cur.trimmed();
    return args;
}

// "SUM(...)" starting at start (the function name); fills the call and
// returns the index past it, or -1.
qsizetype ParseAggregate(const QString& s, qsizetype start, qsizetype nameEnd, TfrxAggregateCall& call)
{
    qsizetype open = nameEnd;
    while (open < s.size() && s[open].isSpace())
        ++open;
    if (open >= s.size() || s[open] != QLatin1Char('('))
        return -1;
    const qsizetype end = PastClose(s, open, QLatin1Char('('), QLatin1Char(')'));
    if (end < 0)
        return -1;
    call.Function = s.mid(start, nameEnd - start).toUpper();
    // end is one past the closing parenthesis, hence the 2: in "SUM(a, B)" open is 3 and end is 9,
    // and the 4 characters between are "a, B".
    const QStringList args = SplitArgs(s.mid(open + 1, end - open - 2));
    QString flags;
    // COUNT has no expression, so its band comes first; the other functions have it second. An
    // argument left out reads as empty, which makes the flags 0.
    if (call.Function == QLatin1String("COUNT")) {
        call.BandName = args.value(0);
        flags = args.value(1);
    } else {
        call.Expression = args.value(0);
        call.BandName = args.value(1);
        flags = args.value(2);
    }
    call.Flags = flags.toInt();
    // The key is the function in capitals plus the argument list without blanks: "sum( a, B )"
    // becomes "SUM(a,B)". The case of the arguments is kept, so it makes a difference.
    call.Key = call.Function + RemoveBlanks(s.mid(open, end - open));
    return end;
}

enum class ValueKind { Null, Bool, Integer, Float, DateTime, Date, Time, Bytes, Text };

// Sorts a QVariant into the groups that the arithmetic and the conversions tell apart. An invalid
// or null value is Null whatever its type, and a type not listed counts as Text and is read
// through toString.
ValueKind KindOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return ValueKind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return ValueKind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Float;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QTime:
        return ValueKind::Time;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    default:
        return ValueKind::Text;
    }
}

// Booleans count as numbers here and in IsInteger. The Parser's arithmetic still does not see
// them, because CheckOperand sends them to the script first.
bool IsNumeric(const QVariant& v)
{
    const ValueKind k = KindOf(v);
    return k == ValueKind::Bool || k == ValueKind::Integer || k == ValueKind::Float;
}

bool IsInteger(const QVariant& v)
{
    const ValueKind k = KindOf(v);
    return k == ValueKind::Bool || k == ValueKind::Integer;
}

bool IsText(const QVariant& v) { return KindOf(v) == ValueKind::Text; }

// Gives a value as a floating-point number: null is 0, dates and times are day numbers, and text
// is parsed. Text that is no number raises ERepError.
double ToNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QDate)
        return EncodeDateTime(v.toDate());
    // A time is a fraction of a day: 6:00 is 21600000 / 86400000 = 0.25.
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    if (v.typeId() == QMetaType::QDateTime)
        return DateTimeFromQDateTime(v.toDateTime());
    if (IsNumeric(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return d;
    double f = 0;
    if (TryStrToFloat(v.toString().trimmed(), f))
        return f;
    throw ERepError(_(QStringLiteral("'%1' není číslo")).arg(v.toString()));
}

// A recursive descent parser in which Add calls Mul, Mul calls Unary and Unary calls Primary, so
// that products bind tighter than sums. Each takes its part of the text, moves m_pos past it and
// leaves in m_static whether the type of its result was fixed by the expression. NeedHook gives up
// the whole parse in favour of the script, while ERepError is final. The text and the context are
// held by reference and must outlive the parser, which serves for one Run.
class Parser {
public:
    Parser(const QString& s, TfrxExpressionContext& ctx, int depth) : m_s(s), m_ctx(ctx), m_depth(depth) {}

    QVariant Run()
    {
        if (m_depth > kMaxDepth)
            throw ERepError(_(QStringLiteral("výraz je vnořen příliš hluboko")));
        QVariant v = Add();
        Skip();
        // Text left over means syntax this grammar lacks, such as the comparison in "a > 1". The
        // values read so far are dropped, and Rewrite may ask the context for them again.
        if (m_pos < m_s.size())
            throw NeedHook{};
        return v;
    }

private:
    void Skip()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    bool Eat(QChar c)
    {
        Skip();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Takes the next operator when it is a or b.
    bool NextOperator(QChar a, QChar b, QChar& op)
    {
        Skip();
        if (m_pos >= m_s.size() || (m_s[m_pos] != a && m_s[m_pos] != b))
            return false;
        op = m_s[m_pos++];
        return true;
    }

    // The caller lowers m_nest again after the nested part. An exception skips that, but then the
    // parser is discarded as well.
    void Enter()
    {
        if (++m_nest > kMaxDepth)
            throw ERepError(_(QStringLiteral("výraz je vnořen příliš hluboko")));
    }

    // Operands that the script computes by rules of its own go to it:
    // Null spreads, a date plus a number stays a date and Booleans are no
    // numbers. Texts written in the expression have a fixed type, which the
    // script refuses next to a fixed number; with a value from data on the
    // other side it converts as a variant, as the engine does.
    static void CheckOperand(const QVariant& v)
    {
        const ValueKind k = KindOf(v);
        if (k != ValueKind::Integer && k != ValueKind::Float && k != ValueKind::Text)
            throw NeedHook{};
    }
    static void CheckOperands(const QVariant& l, bool staticL, const QVariant& r, bool staticR, bool concatenation)
    {
        CheckOperand(l);
        CheckOperand(r);
        const bool textL = KindOf(l) == ValueKind::Text, textR = KindOf(r) == ValueKind::Text;
        // 'a' + 'b' passes, while 'a' + 1 and '2' * 3 go to the script. Once one side comes from
        // data, text and number may mix.
        if (staticL && staticR && (textL || textR) && !(concatenation && textL && textR))
            throw NeedHook{};
    }

    QVariant Add()
    {
        QVariant v = Mul();
        // Saved at once, because the next Mul overwrites m_static with the state of its own
        // operand.
        bool st = m_static;
        QChar c;
        while (NextOperator(QLatin1Char('+'), QLatin1Char('-'), c)) {
            const QVariant r = Mul();
            const bool sr = m_static;
            CheckOperands(v, st, r, sr, c == QLatin1Char('+'));
            if (c == QLatin1Char('+') && IsText(v) && IsText(r)) {
                v = v.toString() + r.toString();
            } else {
                // Text on either side of '+' joins the two as text: a text field holding 5, plus
                // 3, gives "53". With '-' the same field is converted instead, and minus 3 gives
                // 2.
                if (c == QLatin1Char('+') && (IsText(v) || IsText(r)))
                    v = FrxValueToText(v) + FrxValueToText(r);
                else if (IsInteger(v) && IsInteger(r))
                    v = c == QLatin1Char('+') ? v.toLongLong() + r.toLongLong() : v.toLongLong() - r.toLongLong();
                else
                    v = c == QLatin1Char('+') ? ToNumber(v) + ToNumber(r) : ToNumber(v) - ToNumber(r);
            }
            // The result counts as fixed by the expression just as long as each operand so far
            // was.
            st = st && sr;
        }
        m_static = st;
        return v;
    }

    QVariant Mul()
    {
        QVariant v = Unary();
        bool st = m_static;
        QChar c;
        while (NextOperator(QLatin1Char('*'), QLatin1Char('/'), c)) {
            const QVariant r = Unary();
            CheckOperands(v, st, r, m_static, false);
            st = st && m_static;
            if (c == QLatin1Char('*'))
                v = IsInteger(v) && IsInteger(r) ? QVariant(v.toLongLong() * r.toLongLong())
                                                 : QVariant(ToNumber(v) * ToNumber(r));
            else {
                // Division yields a floating-point number even for integers, so 7 / 2 is 3.5. A
                // zero divisor is an error raised here and is not passed to the script.
                const double d = ToNumber(r);
                if (d == 0)
                    throw ERepError(_(QStringLiteral("dělení nulou")));
                v = ToNumber(v) / d;
            }
        }
        m_static = st;
        return v;
    }

    QVariant Unary()
    {
        // Calls itself, so "--5" is accepted, and each minus sign counts towards the nesting
        // limit.
        if (Eat(QLatin1Char('-'))) {
            Enter();
            const QVariant v = Unary();
            --m_nest;
            CheckOperand(v);
            // A minus before a quoted text goes to the script, but text from data is converted: a
            // field holding "5" becomes -5.
            if (m_static && KindOf(v) == ValueKind::Text)
                throw NeedHook{};
            return IsInteger(v) ? QVariant(-v.toLongLong()) : QVariant(-ToNumber(v));
        }
        return Primary();
    }

    // Sets m_static: whether the value's type is fixed by the expression's
    // text (a literal) rather than by data.
    QVariant Primary()
    {
        // Literals and constants leave this as true. The branches that ask the context set it to
        // false before they return.
        m_static = true;
        Skip();
        if (m_pos >= m_s.size())
            throw NeedHook{};
        const QChar c = m_s[m_pos];
        // Parentheses and angle brackets both just group here. m_static keeps what the inner Add
        // left, so a field in brackets still counts as data.
        if (c == QLatin1Char('(') || c == QLatin1Char('<')) {
            ++m_pos;
            Enter();
            QVariant v = Add();
            --m_nest;
            if (!Eat(c == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('>')))
                throw NeedHook{};
            return v;
        }
        if (c == QLatin1Char('\'')) {
            QString text;
            for (++m_pos;; ++m_pos) {
                if (m_pos >= m_s.size())
                    throw ERepError(_(QStringLiteral("neukončený text ve výrazu")));
                if (m_s[m_pos] == QLatin1Char('\'')) {
                    // Two apostrophes stand for one, so 'it''s' gives it's. A single one ends the
                    // text.
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    return text;
                }
                text += m_s[m_pos];
            }
        }
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            bool real = false;
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == QLatin1Char('.'))) {
                real = real || m_s[m_pos] == QLatin1Char('.');
                ++m_pos;
            }
            const QString n = m_s.mid(start, m_pos - start);
            bool ok = false;
            // An integer too large for 64 bits falls through and becomes a floating-point number.
            if (!real) {
                const qint64 i = n.toLongLong(&ok);
                if (ok)
                    return i;
            }
            const double d = n.toDouble(&ok);
            if (!ok)
                throw NeedHook{};
            return d;
        }
        if (IsIdentStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && IsIdentChar(m_s[m_pos]))
                ++m_pos;
            const QString name = m_s.mid(start, m_pos - start);
            // DataSet."Field"
            if (m_pos + 1 < m_s.size() && m_s[m_pos] == QLatin1Char('.') && m_s[m_pos + 1] == QLatin1Char('"')) {
                const qsizetype end = m_s.indexOf(QLatin1Char('"'), m_pos + 2);
                if (end < 0)
                    throw ERepError(_(QStringLiteral("neukončený název pole ve výrazu")));
                const QString field = m_s.mid(m_pos + 2, end - m_pos - 2);
                m_pos = end + 1;
                QVariant v;
                m_static = false;
                // An unknown field is an error at once; the script is not asked about it.
                if (!m_ctx.FieldValue(name, field, v))
                    throw ERepError(_(QStringLiteral("neznámé pole %1.\"%2\"")).arg(name, field));
                return v;
            }
            if (IsAggregateName(name)) {
                TfrxAggregateCall call;
                const qsizetype end = ParseAggregate(m_s, start, m_pos, call);
                // Without a complete argument list the word is treated like any other name, so a
                // variable called Max still works.
                if (end > 0) {
                    m_pos = end;
                    QVariant v;
                    m_static = false;
                    if (!m_ctx.AggregateValue(call.Key, v))
                        throw ERepError(_(QStringLiteral("agregační funkce %1 zde není k dispozici")).arg(call.Key));
                    return v;
                }
            }
            Skip();
            if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('('))
                throw NeedHook{}; // a function of the script engine
            // The constants are tested before NamedValue, so a variable of the same name cannot
            // replace them.
            if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
            if (name.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                return QVariant();
            QVariant v;
            m_static = false;
            if (m_ctx.NamedValue(name, v))
                return v;
            throw NeedHook{};
        }
        throw NeedHook{};
    }

    const QString& m_s;
    TfrxExpressionContext& m_ctx;
    int m_depth;
    int m_nest = 0;
    qsizetype m_pos = 0;
    bool m_static = true;
};

// Counts the FrxEvaluate calls active on this thread, including those that Rewrite makes for the
// parts of an expression.
thread_local int t_depth = 0;

struct DepthGuard {
    DepthGuard()
    {
        if (++t_depth > kMaxDepth) {
            // A constructor that throws gets no destructor call, so the count has to be taken back
            // here.
            --t_depth;
            throw ERepError(_(QStringLiteral("výraz je vnořen příliš hluboko")));
        }
    }
    ~DepthGuard() { --t_depth; }
};

// Tells whether a '<' that follows out opens a reference or compares. After nothing, an opening
// bracket, a comma or an operator an operand must come, so it is a reference; after "5" or ")" it
// is a comparison.
bool OperandPosition(const QString& out)
{
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        const QChar c = out[i];
        if (c.isSpace())
            continue;
        return QStringLiteral("(,+-*/=<>[").contains(c);
    }
    return true;
}

// Names that the script engine answers itself when they stand alone.
bool IsScriptWord(const QString& name)
{
    static const char* const words[] = {"DATE", "TIME", "PAGE", "TOTALPAGES", "LINE"};
    for (const char* w : words)
        if (name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The expression with every reference the engine resolves replaced by its
// literal, for the hook.
QString Rewrite(const QString& s, TfrxExpressionContext& ctx)
{
    QString out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        // Quoted texts are copied unchanged, doubled apostrophes included, so that names inside
        // them are not replaced.
        if (c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            while (end < s.size()) {
                if (s[end] == QLatin1Char('\'')) {
                    if (end + 1 < s.size() && s[end + 1] == QLatin1Char('\'')) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Takes in the closing apostrophe; a text that is not closed is copied to its end.
            end = qMin(end + 1, s.size());
            out += s.mid(i, end - i);
            i = end;
            continue;
        }
        // "<>" and "<=" are operators, so they never open a reference.
        if (c == QLatin1Char('<') && OperandPosition(out) && i + 1 < s.size() && s[i + 1] != QLatin1Char('>') &&
            s[i + 1] != QLatin1Char('=')) {
            const qsizetype end = PastClose(s, i, QLatin1Char('<'), QLatin1Char('>'));
            if (end > 0) {
                // The part in brackets is evaluated in full and put in as a literal: with a field
                // value of 7, <Q."a"> > 5 becomes 7 > 5.
                out += FrxValueToLiteral(FrxEvaluate(s.mid(i + 1, end - i - 2), ctx));
                i = end;
                continue;
            }
        }
        // A name starts just where no identifier character stands before it, so the "e" in "1e5"
        // is copied and not looked up.
        if (IsIdentStart(c) && (i == 0 || !IsIdentChar(s[i - 1]))) {
            qsizetype end = i;
            while (end < s.size() && IsIdentChar(s[end]))
                ++end;
            const QString name = s.mid(i, end - i);
            if (end + 1 < s.size() && s[end] == QLatin1Char('.') && s[end + 1] == QLatin1Char('"')) {
                const qsizetype close = s.indexOf(QLatin1Char('"'), end + 2);
                if (close > 0) {
                    out += FrxValueToLiteral(FrxEvaluate(s.mid(i, close + 1 - i), ctx));
                    i = close + 1;
                    continue;
                }
            }
            if (IsAggregateName(name)) {
                TfrxAggregateCall call;
                const qsizetype callEnd = ParseAggregate(s, i, end, call);
                if (callEnd > 0) {
                    out += FrxValueToLiteral(FrxEvaluate(s.mid(i, callEnd - i), ctx));
                    i = callEnd;
                    continue;
                }
            }
            // Report variables and PAGE# and its kin become their values too;
            // function calls, members and the script's own Date, Time ... stay.
            qsizetype after = end;
            while (after < s.size() && s[after].isSpace())
                ++after;
            // "Name (" with blanks is still a call, and a name right after a point belongs to the
            // object before it. Neither may be replaced by a variable's value.
            const bool call = after < s.size() && s[after] == QLatin1Char('(');
            const bool member = out.trimmed().endsWith(QLatin1Char('.'));
            QVariant v;
            if (!call && !member && !IsScriptWord(name) && ctx.NamedValue(name, v)) {
                out += FrxValueToLiteral(v);
                i = end;
                continue;
            }
            out += name;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

// Tries the cheaper-to-satisfy ways in a fixed order: the script if the context prefers it, the
// Parser, the script again after NeedHook, and last the hook. An ERepError from the Parser is not
// caught and goes to the caller.
QVariant FrxEvaluate(const QString& expression, TfrxExpressionContext& context)
{
    DepthGuard guard;
    if (context.PrefersScript(expression)) {
        QVariant value;
        if (context.ScriptValue(expression, value))
            return value;
    }
    try {
        return Parser(expression, context, t_depth).Run();
    } catch (const NeedHook&) {
        QVariant value;
        if (context.ScriptValue(expression, value))
            return value;
        // The hook gets values instead of references. Rewrite calls FrxEvaluate for each
        // reference, and each such call passes the depth guard again.
        return context.Hook(Rewrite(expression, context));
    }
}

namespace {

// Where the "[...]" segments of a text open and close.
QList<QPair<qsizetype, qsizetype>> Segments(const QString& text)
{
    QList<QPair<qsizetype, qsizetype>> list;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        // Nested brackets are counted and quoted ones skipped, so the ']' in ['a]b'] does not end
        // the segment.
        const qsizetype close = MatchClose(text, open, QLatin1Char('['), QLatin1Char(']'));
        // An opening bracket without its partner ends the search, and the rest of the text stays
        // as plain text.
        if (close < 0)
            break;
        list.append({open, close});
        pos = close + 1;
    }
    return list;
}

} // namespace

// Copies the plain text and puts the value of each segment in its place: "Total: [1+2] pcs"
// becomes "Total: 3 pcs". Values go through format when it is given, otherwise through
// FrxValueToText.
QString FrxExpandText(const QString& text, TfrxExpressionContext& context,
                      const std::function<void(const Exception&)>& onError,
                      const std::function<QString(const QVariant&)>& format)
{
    QString out;
    qsizetype pos = 0;
    for (const auto& [open, close] : Segments(text)) {
        out += text.mid(pos, open - pos);
        try {
            const QVariant v = FrxEvaluate(text.mid(open + 1, close - open - 1), context);
            out += format ? format(v) : FrxValueToText(v);
        } catch (const Exception& e) {
            // Without onError the first failure ends the whole expansion. With it, the failed
            // segment adds nothing and the following ones are still evaluated.
            if (!onError)
                throw;
            onError(e);
        }
        pos = close + 1;
    }
    // The tail after the last segment, or the whole text when there is none.
    out += text.mid(pos);
    return out;
}

// Lists the expressions that FrxExpandText would evaluate, found by the same Segments, without
// evaluating them.
QStringList FrxTextExpressions(const QString& text)
{
    QStringList list;
    for (const auto& [open, close] : Segments(text))
        list << text.mid(open + 1, close - open - 1);
    return list;
}

// The form shown to a reader, in which null and binary values give an empty text.
// FrxValueToLiteral is its counterpart for putting a value back into an expression.
QString FrxValueToText(const QVariant& value)
{
    switch (KindOf(value)) {
    case ValueKind::Null:
    case ValueKind::Bytes:
        return {};
    case ValueKind::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer:
        return IntToStr(value.toLongLong());
    case ValueKind::Float:
        return FloatToStr(value.toDouble());
    case ValueKind::DateTime:
        return DateTimeToStr(ToNumber(value));
    case ValueKind::Date:
        return DateToStr(ToNumber(value));
    case ValueKind::Time:
        return TimeToStr(ToNumber(value));
    case ValueKind::Text:
        break;
    }
    return value.toString();
}

// Doubles the apostrophes inside, which is how Primary reads them back: it's becomes 'it''s'.
QString FrxQuoteString(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString FrxValueToLiteral(const QVariant& value)
{
    switch (KindOf(value)) {
    case ValueKind::Null:
        return QStringLiteral("Null");
    case ValueKind::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer:
        return QString::number(value.toLongLong());
    case ValueKind::Float:
    case ValueKind::DateTime:
    case ValueKind::Date:
    case ValueKind::Time: {
        const double d = ToNumber(value);
        // 17 significant digits bring a double back unchanged. Dates and times take this way too,
        // so noon as a time is written as 0.5. Infinity and NaN have no literal and become 0.
        return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("0");
    }
    case ValueKind::Bytes:
    case ValueKind::Text:
        break;
    }
    return FrxQuoteString(value.toString());
}

// Collects the aggregate calls of an expression in the order they appear, without evaluating
// anything. A call that occurs twice is listed twice.
QList<TfrxAggregateCall> FrxFindAggregates(const QString& s)
{
    QList<TfrxAggregateCall> calls;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || !IsIdentStart(c) || (i > 0 && IsIdentChar(s[i - 1])))
            continue;
        qsizetype end = i;
        while (end < s.size() && IsIdentChar(s[end]))
            ++end;
        if (IsAggregateName(s.mid(i, end - i))) {
            TfrxAggregateCall call;
            // A name such as Sum without a complete argument list is no call and is left out.
            if (ParseAggregate(s, i, end, call) > 0)
                calls << call;
        }
        // Skips just the name, and the loop's own step makes up for the 1. The arguments are
        // scanned as well, so an aggregate inside another is listed after it.
        i = end - 1;
    }
    return calls;
}

double FrxToNumber(const QVariant& value) { return ToNumber(value); }

bool FrxIsInteger(const QVariant& value) { return IsInteger(value); }

// Null is false and a number is true unless it is 0. Text is true just for "True" in any case or
// "1", so the text "2" is false although the number 2 is true.
bool FrxIsTrue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (IsNumeric(value))
        return value.toDouble() != 0;
    const QString t = value.toString().trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
}
