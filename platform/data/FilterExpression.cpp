/*
 * Turns a filter text into a tree of nodes and decides with it whether a row passes. The parser
 * descends by precedence, from OR through AND and NOT to comparisons and operands, and appends
 * nodes and field names to the expression it was given. Nodes refer to their children by index,
 * and the index of the root is kept for evaluation. Evaluate walks down from that root and asks
 * its caller for field values by their index in the name list. A text that cannot be parsed throws
 * EFilterError, while values that cannot be compared make a comparison false.
 */
#include "platform/data/FilterExpression.h"

#include "foundation/DateTimeValue.h"
#include "foundation/NameCollation.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataErrors.h"
#include "foundation/SQLiteDateText.h"
#include "platform/os/Translation.h"

#include <QDateTime>

#include <cmath>
#include <limits>

// Children are indexes into m_nodes, with -1 for none. Not and IsNull use only left, Field uses
// only field, an index into m_fieldNames, and Literal uses only value.
struct TFilterExpression::Node {
    enum Kind { Or, And, Not, Compare, Like, IsNull, Field, Literal } kind;
    int op = 0; // for Compare: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=; for IsNull/Like: 1 negated
    int left = -1, right = -1;
    int field = -1;
    QVariant value;
};

namespace {

// Each parenthesis or NOT adds one level of recursion, so this bounds the stack a nested text can
// use while it is parsed. Level 100 is still accepted and 101 fails.
constexpr int kMaxDepth = 100;

// Tries the SQLite form first, then month/day/year, then TryStrToDateTime. Filter literals and
// text values compared with dates both come through here, so the two are read alike.
bool parseDateLiteral(const QString& text, TDateTime& out)
{
    const QString t = text.trimmed();
    if (SQLiteDateTimeFromString(t, out))
        return true;
    // month/day/year, the form of the original providers
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Two slashes settle the form: a bad date here returns false and never reaches the last
    // attempt. 3/4/2024 is 4 March, and 13/4/2024 is refused because there is no month 13.
    if (!parts.isEmpty() && parts[0].count(QLatin1Char('/')) == 2) {
        const QStringList mdy = parts[0].split(QLatin1Char('/'));
        bool ok1, ok2, ok3;
        const int m = mdy[0].toInt(&ok1), d = mdy[1].toInt(&ok2), y = mdy[2].toInt(&ok3);
        const QDate date(y, m, d);
        if (!ok1 || !ok2 || !ok3 || !date.isValid())
            return false;
        QTime time(0, 0);
        if (parts.size() > 1) {
            time = QTime::fromString(parts[1], QStringLiteral("H:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(parts[1], QStringLiteral("H:mm"));
            // A third part, as in "3/4/2024 1:30 PM", is refused here rather than ignored, which
            // would shift the time by half a day.
            if (!time.isValid() || parts.size() > 2)
                return false;
        }
        out = EncodeDateTime(date, time);
        return true;
    }
    return TryStrToDateTime(t, out);
}

bool toNumber(const QVariant& v, double& out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = v.toDouble();
        return true;
    case QMetaType::Bool:
        out = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        out = s.toDouble(&ok);
        if (!ok)
            ok = TryStrToFloat(s, out);
        return ok;
    }
    default:
        return false;
    }
}

// Whole numbers compare as such: a double would take 2^53 + 1 for 2^53.
bool toInteger(const QVariant& v, qint64& out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out = v.toLongLong();
        return true;
    case QMetaType::ULongLong:
        // An unsigned value above the signed maximum would turn negative in the cast. Refusing it
        // sends the comparison on to toNumber instead.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(v.toULongLong());
        return true;
    case QMetaType::QString: {
        bool ok = false;
        out = v.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// A text must parse as a date, with no fallback to a number. Numbers themselves are taken as they
// stand, on the same scale as a TDateTime.
bool toDate(const QVariant& v, double& out)
{
    if (v.typeId() == QMetaType::QDateTime) {
        out = DateTimeFromQDateTime(v.toDateTime());
        return true;
    }
    if (v.typeId() == QMetaType::QDate) {
        out = EncodeDateTime(v.toDate());
        return true;
    }
    if (v.typeId() == QMetaType::QString)
        return parseDateLiteral(v.toString(), out);
    return toNumber(v, out);
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QTime;
}

// Texts and byte arrays are excluded explicitly because QVariant can convert them to double too.
// Without that, two texts would compare as numbers: '10' and '9' are compared as texts, but 10 and
// '9' as numbers.
bool isNumber(const QVariant& v)
{
    return v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray && !isDate(v) &&
           v.canConvert<double>();
}

int sign(double d)
{
    // date-times and floats count as equal within a millisecond's width
    if (std::fabs(d) < 1e-9)
        return 0;
    return d < 0 ? -1 : 1;
}

} // namespace

// Recursive descent parser that reads the text once from left to right. Each parse method leaves
// pos just after what it consumed and returns the index of the node for it.
class TFilterParser {
public:
    TFilterParser(const QString& text, TFilterExpression& e) : s(text), ex(e) {}

    int parse()
    {
        skip();
        if (pos >= s.size())
            fail(_(QStringLiteral("filtr je prázdný")));
        const int root = parseOr(0);
        skip();
        // Without this check "a = 1 b = 2" would be accepted as "a = 1" and the rest silently
        // dropped.
        if (pos < s.size())
            fail(_(QStringLiteral("nečekaný text")));
        return root;
    }

private:
    // Never returns, so callers may go on as if the checked condition held. The position reported
    // counts from 1, while pos counts from 0.
    [[noreturn]] void fail(const QString& what)
    {
        throw EFilterError(_(QStringLiteral("Chybný filtr \"%1\": %2 na pozici %3")).arg(s, what).arg(pos + 1));
    }
    void skip()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool keyword(const char* word)
    {
        skip();
        const int n = int(qstrlen(word));
        if (pos + n > s.size())
            return false;
        if (QStringView(s).mid(pos, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return false;
        // The word must end here, so that a longer name such as ORDER is not read as OR. "OR("
        // still matches. On a mismatch only white space has been skipped.
        if (pos + n < s.size() && (s[pos + n].isLetterOrNumber() || s[pos + n] == QLatin1Char('_')))
            return false;
        pos += n;
        return true;
    }
    // Returns an index and not a pointer, since a later push_back may move the nodes. Operands are
    // added before the node that joins them, so a child's index is lower than its parent's.
    int add(TFilterExpression::Node n)
    {
        ex.m_nodes.push_back(std::move(n));
        return int(ex.m_nodes.size()) - 1;
    }
    // AND is parsed one level below OR and so binds tighter: "a = 1 OR b = 2 AND c = 3" becomes a
    // = 1 OR (b = 2 AND c = 3). Equal operators group from the left.
    int parseOr(int depth)
    {
        if (depth > kMaxDepth)
            fail(_(QStringLiteral("příliš hluboké vnoření")));
        int left = parseAnd(depth);
        while (keyword("OR")) {
            const int right = parseAnd(depth);
            left = add({TFilterExpression::Node::Or, 0, left, right});
        }
        return left;
    }
    int parseAnd(int depth)
    {
        int left = parseFactor(depth);
        while (keyword("AND")) {
            const int right = parseFactor(depth);
            left = add({TFilterExpression::Node::And, 0, left, right});
        }
        return left;
    }
    int parseFactor(int depth)
    {
        if (depth > kMaxDepth)
            fail(_(QStringLiteral("příliš hluboké vnoření")));
        skip();
        // NOT takes only the next factor: "NOT a = 1 AND b = 2" means (NOT a = 1) AND b = 2.
        // Repeated NOTs nest, hence the deeper level.
        if (keyword("NOT")) {
            const int inner = parseFactor(depth + 1);
            return add({TFilterExpression::Node::Not, 0, inner, -1});
        }
        // Parentheses enclose whole conditions, not operands, so "(a) = 1" fails inside the
        // parentheses for want of a comparison.
        if (pos < s.size() && s[pos] == QLatin1Char('(')) {
            ++pos;
            const int inner = parseOr(depth + 1);
            skip();
            if (pos >= s.size() || s[pos] != QLatin1Char(')'))
                fail(_(QStringLiteral("očekává se ')'")));
            ++pos;
            return inner;
        }
        return parseComparison();
    }
    int parseComparison()
    {
        const int left = parseOperand();
        skip();
        if (keyword("IS")) {
            const bool negated = keyword("NOT");
            if (!keyword("NULL"))
                fail(_(QStringLiteral("očekává se NULL")));
            return add({TFilterExpression::Node::IsNull, negated ? 1 : 0, left, -1});
        }
        const int save = pos;
        bool notLike = false;
        if (keyword("NOT")) {
            if (!keyword("LIKE")) {
                // Goes back so that the error points at the NOT and not behind it: "a NOT b"
                // reports position 3.
                pos = save;
                fail(_(QStringLiteral("očekává se LIKE")));
            }
            notLike = true;
        }
        if (notLike || keyword("LIKE")) {
            const int right = parseOperand();
            return add({TFilterExpression::Node::Like, notLike ? 1 : 0, left, right});
        }
        int op = -1;
        skip();
        auto starts = [&](const char* t) {
            const int n = int(qstrlen(t));
            if (QStringView(s).mid(pos, n) == QLatin1String(t)) {
                pos += n;
                return true;
            }
            return false;
        };
        // The two-character operators must be tried before their first characters. Otherwise "<="
        // would match as "<" and leave "=" to be read as an operand.
        if (starts("<>") || starts("!="))
            op = 1;
        else if (starts("<="))
            op = 4;
        else if (starts(">="))
            op = 5;
        else if (starts("="))
            op = 0;
        else if (starts("<"))
            op = 2;
        else if (starts(">"))
            op = 3;
        else
            fail(_(QStringLiteral("očekává se porovnání")));
        const int right = parseOperand();
        return add({TFilterExpression::Node::Compare, op, left, right});
    }
    // Gives each distinct name one index, ignoring case and keeping the first spelling. In "Name =
    // 1 OR NAME = 2" both nodes refer to the same entry, and Evaluate passes that index to its
    // callback.
    int fieldRef(const QString& name)
    {
        if (name.isEmpty())
            fail(_(QStringLiteral("očekává se název pole")));
        int idx = -1;
        for (int i = 0; i < ex.m_fieldNames.size(); ++i)
            if (ex.m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
                idx = i;
        if (idx < 0) {
            ex.m_fieldNames << name;
            idx = int(ex.m_fieldNames.size()) - 1;
        }
        TFilterExpression::Node n{TFilterExpression::Node::Field};
        n.field = idx;
        return add(n);
    }
    int literal(const QVariant& v)
    {
        TFilterExpression::Node n{TFilterExpression::Node::Literal};
        n.value = v;
        return add(n);
    }
    int parseOperand()
    {
        skip();
        if (pos >= s.size())
            fail(_(QStringLiteral("očekává se operand")));
        const QChar c = s[pos];
        // Either quote may open a text and the same one must close it. Doubled, it stands for
        // itself, so 'it''s' gives it's, and the other kind of quote is an ordinary character.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString v;
            ++pos;
            while (true) {
                if (pos >= s.size())
                    fail(_(QStringLiteral("neukončený text")));
                if (s[pos] == c) {
                    if (pos + 1 < s.size() && s[pos + 1] == c) {
                        v += c;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                v += s[pos++];
            }
            return literal(v);
        }
        if (c == QLatin1Char('#')) {
            const int end = int(s.indexOf(QLatin1Char('#'), pos + 1));
            if (end < 0)
                fail(_(QStringLiteral("neukončené datum")));
            TDateTime dt;
            if (!parseDateLiteral(s.mid(pos + 1, end - pos - 1), dt))
                fail(_(QStringLiteral("chybné datum")));
            pos = end + 1;
            return literal(QDateTimeFromDateTime(dt));
        }
        // Brackets allow names with spaces or names that would otherwise be read as keywords.
        // Everything up to the first ']' belongs to the name.
        if (c == QLatin1Char('[')) {
            const int end = int(s.indexOf(QLatin1Char(']'), pos + 1));
            if (end < 0)
                fail(_(QStringLiteral("očekává se ']'")));
            const QString name = s.mid(pos + 1, end - pos - 1).trimmed();
            pos = end + 1;
            return fieldRef(name);
        }
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) &&
                            pos + 1 < s.size() && (s[pos + 1].isDigit() || s[pos + 1] == QLatin1Char('.')))) {
            int end = pos + 1;
            // A sign continues the number only straight after an exponent letter: "1e-3" is one
            // number, while "5-3" stops after 5 and the rest is rejected as unexpected text.
            while (end < s.size() && (s[end].isDigit() || s[end] == QLatin1Char('.') ||
                                      s[end] == QLatin1Char('e') || s[end] == QLatin1Char('E') ||
                                      ((s[end] == QLatin1Char('-') || s[end] == QLatin1Char('+')) &&
                                       (s[end - 1] == QLatin1Char('e') || s[end - 1] == QLatin1Char('E')))))
                ++end;
            bool ok = false;
            const QString text = s.mid(pos, end - pos);
            const double d = text.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                fail(_(QStringLiteral("chybné číslo")));
            pos = end;
            bool isInt = false;
            // Whole numbers stay qlonglong so that large keys compare exactly. "1.0", or digits
            // beyond the 64-bit range, fail this conversion and are kept as double.
            const qlonglong i = text.toLongLong(&isInt);
            return isInt ? literal(i) : literal(d);
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int end = pos;
            // The dot is part of the word, so "table.column" is a single field name.
            while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_') ||
                                      s[end] == QLatin1Char('.') || s[end] == QLatin1Char('$')))
                ++end;
            const QString word = s.mid(pos, end - pos);
            pos = end;
            if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                return literal(QVariant());
            if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                return literal(true);
            if (word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                return literal(false);
            return fieldRef(word);
        }
        fail(_(QStringLiteral("očekává se operand")));
    }

    const QString& s;
    TFilterExpression& ex;
    // Index of the next unread character.
    int pos = 0;
};

// Defined here because destroying the nodes needs the complete Node type.
TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(const QString& text)
{
    std::unique_ptr<TFilterExpression> e(new TFilterExpression);
    TFilterParser p(text, *e);
    // A parse error leaves by exception and frees the half-built expression, so a caller only
    // receives one with a valid root.
    e->m_root = p.parse();
    return e;
}

// Returns -1, 0 or 1, or -2 when the values cannot be compared. One date makes it a date
// comparison, otherwise one number makes it numeric, and only then are both taken as texts.
// Callers must test for -2 first, as it would also pass for "less".
int TFilterExpression::CompareValues(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return -2;
    double x, y;
    if (isDate(a) || isDate(b)) {
        if (toDate(a, x) && toDate(b, y))
            return sign(x - y);
        return -2;
    }
    if (isNumber(a) || isNumber(b)) {
        qint64 i, j;
        const bool ai = toInteger(a, i), bi = toInteger(b, j);
        if (ai && bi)
            return i < j ? -1 : (i > j ? 1 : 0);
        if (!toNumber(a, x) || !toNumber(b, y))
            return -2;
        if (ai || bi) {
            // long double holds every 64-bit integer and every double exactly
            const long double p = ai ? (long double)i : (long double)x;
            const long double q = bi ? (long double)j : (long double)y;
            return p < q ? -1 : (p > q ? 1 : 0);
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString sa = a.typeId() == QMetaType::QByteArray ? QString::fromUtf8(a.toByteArray()) : a.toString();
    const QString sb = b.typeId() == QMetaType::QByteArray ? QString::fromUtf8(b.toByteArray()) : b.toString();
    const int c = CompareNames(sa, sb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TFilterExpression::Like(const QString& value, const QString& pattern)
{
    // iterative wildcard match with one back-tracking point
    const QString v = value.toCaseFolded();
    // Both sides are folded, so matching ignores case. The variable star remembers the last
    // wildcard and mark the place in the value where its run ends.
    const QString p = pattern.toCaseFolded();
    int i = 0, j = 0, star = -1, mark = 0;
    while (i < v.size()) {
        if (j < p.size() && (p[j] == QLatin1Char('_') || p[j] == QLatin1Char('?') || p[j] == v[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && (p[j] == QLatin1Char('%') || p[j] == QLatin1Char('*'))) {
            star = j++;
            mark = i;
        } else if (star >= 0) {
            // On a mismatch the last wildcard swallows one more character and matching resumes
            // behind it. For 'abcbd' and 'a%bd' the first b is followed by c, so mark moves from 1
            // to 3, where "bd" fits.
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // The value is used up, so remaining wildcards match nothing: 'ab' fits 'ab%'.
    while (j < p.size() && (p[j] == QLatin1Char('%') || p[j] == QLatin1Char('*')))
        ++j;
    return j == p.size();
}

// The callback gets an index into m_fieldNames and must return the current row's value. AND and OR
// stop as soon as the result is known, so it may not be called for every field.
bool TFilterExpression::Evaluate(const std::function<QVariant(int)>& fieldValue) const
{
    std::function<QVariant(int)> operand = [&](int n) -> QVariant {
        const Node& node = m_nodes[size_t(n)];
        return node.kind == Node::Field ? fieldValue(node.field) : node.value;
    };
    std::function<bool(int)> eval = [&](int n) -> bool {
        const Node& node = m_nodes[size_t(n)];
        switch (node.kind) {
        case Node::Or:
            return eval(node.left) || eval(node.right);
        case Node::And:
            return eval(node.left) && eval(node.right);
        // Logic has two values, with no "unknown" as in SQL: for a null field "a < 5" is false and
        // "NOT a < 5" is true.
        case Node::Not:
            return !eval(node.left);
        case Node::IsNull: {
            const bool isNull = operand(node.left).isNull();
            return node.op ? !isNull : isNull;
        }
        case Node::Like: {
            const QVariant a = operand(node.left), b = operand(node.right);
            // Null fails both LIKE and NOT LIKE, so this test has to come before the negation.
            if (a.isNull() || b.isNull())
                return false;
            const bool m = Like(a.toString(), b.toString());
            return node.op ? !m : m;
        }
        case Node::Compare: {
            const QVariant a = operand(node.left), b = operand(node.right);
            if (a.isNull() || b.isNull()) {
                // "= NULL" and "<> NULL" test for null as the providers do
                if (node.op == 0)
                    return a.isNull() && b.isNull();
                if (node.op == 1)
                    return a.isNull() != b.isNull();
                return false;
            }
            const int c = CompareValues(a, b);
            // Values that cannot be compared fail every operator, even <>. Without this test -2
            // would count as true for <>, < and <=.
            if (c == -2)
                return false;
            switch (node.op) {
            case 0: return c == 0;
            case 1: return c != 0;
            case 2: return c < 0;
            case 3: return c > 0;
            case 4: return c <= 0;
            default: return c >= 0;
            }
        }
        case Node::Field:
        case Node::Literal: {
            const QVariant v = operand(n);
            return !v.isNull() && v.toBool();
        }
        }
        return false;
    };
    return eval(m_root);
}
