/*
 * Adds per-table conditions to a SELECT by editing its text, and raises an Exception where the
 * text cannot be read. RestrictSQLSelectText turns away comments, then restrictSelect splits the
 * statement into clauses, recurses into bracketed SELECTs and the part after UNION, and asks the
 * callback about the tables FromParser found. FromParser reports ON conditions as offsets into the
 * FROM text, so edits are collected first and applied together while that text is still unchanged.
 * A changed flag handed through the recursion lets a statement with nothing to add come back
 * exactly as it was written.
 */
#include "database/DBSQLFromPart.h"

#include "database/DBSQLUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

[[noreturn]] void refuse(const QString& text)
{
    throw Exception(Format(QStringLiteral("Omezení záznamů nelze uplatnit na dotaz: jeho text se nepodařilo "
                                          "rozebrat u \"%s\"!"),
        { text.left(60) }));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Letters are tested by Unicode class, so an accented name stays one word. Digits count too, so a
// number also becomes a Word token.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The index after a literal or quoted identifier opening at i; -1 when it is
// never closed. A doubled closing character stands for itself.
qsizetype afterQuoted(const QString& s, qsizetype i)
{
    const QChar close = s.at(i) == QLatin1Char('[') ? QLatin1Char(']') : s.at(i);
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s.at(j) != close)
            continue;
        // Doubling is honoured for ', " and `, so 'it''s' is one literal. A name opened with [
        // ends at its first ].
        if (close != QLatin1Char(']') && j + 1 < s.size() && s.at(j + 1) == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

// The index after the bracket that closes the one at i; -1 when unbalanced.
qsizetype afterGroup(const QString& s, qsizetype i)
{
    int depth = 0;
    for (qsizetype j = i; j < s.size();) {
        const QChar c = s.at(j);
        // Quoted stretches are jumped over whole, so a bracket inside a literal such as ')' does
        // not change the depth.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            j = afterQuoted(s, j);
            if (j < 0)
                return -1;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return j + 1;
        ++j;
    }
    return -1;
}

// A span [start, end) of the scanned text. A Group covers a whole bracket including both
// parentheses, and its content is not split further, so a comma inside a function call is not seen
// as a Comma token.
struct Token {
    enum Kind { Word, Quoted, Literal, Dot, Comma, Group, Other } kind;
    qsizetype start, end;
};

QList<Token> tokens(const QString& s)
{
    QList<Token> out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (isBlank(c)) {
            ++i;
            continue;
        }
        Token t { Token::Other, i, i + 1 };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            t.kind = c == QLatin1Char('\'') ? Token::Literal : Token::Quoted;
            t.end = afterQuoted(s, i);
            if (t.end < 0)
                refuse(s.mid(i));
        } else if (c == QLatin1Char('(')) {
            t.kind = Token::Group;
            t.end = afterGroup(s, i);
            if (t.end < 0)
                refuse(s.mid(i));
        } else if (c == QLatin1Char(')')) {
            // afterGroup consumes the closing bracket of each group, so one met here has no
            // opening partner.
            refuse(s.mid(i));
        } else if (c == QLatin1Char('.')) {
            t.kind = Token::Dot;
        } else if (c == QLatin1Char(',')) {
            t.kind = Token::Comma;
        } else if (isWordChar(c)) {
            t.kind = Token::Word;
            while (t.end < s.size() && isWordChar(s.at(t.end)))
                ++t.end;
        }
        out.append(t);
        i = t.end;
    }
    return out;
}

// The first word has to be exactly "select" in any case; "selected" does not match, nor does text
// that is empty or begins with a bracket.
bool startsWithSelect(QStringView text)
{
    qsizetype b = 0;
    while (b < text.size() && isBlank(text.at(b)))
        ++b;
    qsizetype e = b;
    while (e < text.size() && isWordChar(text.at(e)))
        ++e;
    return text.mid(b, e - b).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0;
}

// Unquoted, these words cannot serve as a table name or alias, which is how source() knows that "a
// left join b" gives a no alias. A quoted "left" is still accepted as a name.
const std::array<QLatin1String, 10> kKeyWords = {
    QLatin1String("NATURAL"),
    QLatin1String("INNER"),
    QLatin1String("CROSS"),
    QLatin1String("LEFT"),
    QLatin1String("RIGHT"),
    QLatin1String("FULL"),
    QLatin1String("OUTER"),
    QLatin1String("JOIN"),
    QLatin1String("ON"),
    QLatin1String("USING"),
};

// Recursive-descent reader over the tokens, where i is the next unread one. It keeps a reference
// to the text, which must outlive the parser, and is meant for a single parse() call because i and
// part are not reset.
class FromParser {
public:
    explicit FromParser(const QString& text)
        : s(text)
        , t(tokens(text))
    {
    }

    TSQLFromPart parse()
    {
        // An empty FROM part, as in "select 1", is valid and gives no tables; source() would
        // refuse it.
        if (t.isEmpty())
            return part;
        source();
        qsizetype segmentStart = 0;
        while (i < t.size()) {
            if (t[i].kind == Token::Comma) {
                ++i;
                // A join reaches back to the last comma at most: in "x, a right join b on ..." the
                // RIGHT JOIN makes a optional but not x.
                segmentStart = part.tables.size();
                source();
                continue;
            }
            // The order matters: joinEnd produces these values by casting the numbers 0 to 3.
            enum { Inner, Left, Right, Full } kind = Inner;
            const qsizetype after = joinEnd(i, &kind);
            if (after < 0)
                refuse(s.mid(t[i].start));
            i = after;
            const qsizetype first = part.tables.size();
            source();
            const qsizetype last = part.tables.size();
            int onIndex = -1;
            if (is(i, "ON")) {
                ++i;
                const qsizetype condStart = i;
                // The condition runs to the next top-level comma or complete join operator. A call
                // such as LEFT(x, 2) does not end it, since no JOIN follows the word LEFT.
                while (i < t.size() && t[i].kind != Token::Comma && joinEnd(i, nullptr) < 0)
                    ++i;
                if (i == condStart)
                    refuse(s.mid(t[condStart - 1].start));
                // Inner joins need no span, because conditions on their tables can go to WHERE.
                // For "a left join b on a.x=b.x" the span is [17, 24).
                if (kind != Inner) {
                    onIndex = int(part.onConditions.size());
                    part.onConditions.append({ t[condStart].start, t[i - 1].end });
                }
            } else if (is(i, "USING")) {
                // USING leaves onIndex at -1, so an outer join written with it marks its optional
                // tables as optionalWithoutOn.
                if (i + 1 >= t.size() || t[i + 1].kind != Token::Group)
                    refuse(s.mid(t[i].start));
                i += 2;
            }
            // A table already made optional by an earlier join keeps that mark. In "a left join b
            // on P right join c on Q", b stays with P and a is assigned to Q.
            auto makeOptional = [&](qsizetype from, qsizetype to) {
                for (qsizetype k = from; k < to; ++k) {
                    TSQLFromTable& table = part.tables[k];
                    if (table.onJoin >= 0 || table.optionalWithoutOn)
                        continue;
                    if (onIndex >= 0)
                        table.onJoin = onIndex;
                    else
                        table.optionalWithoutOn = true;
                }
            };
            // LEFT makes the newly read table optional, RIGHT the ones before it in the segment,
            // FULL both sides. A derived table adds no entry, so first equals last and the LEFT
            // range is empty.
            if (kind == Left)
                makeOptional(first, last);
            else if (kind == Right)
                makeOptional(segmentStart, first);
            else if (kind == Full)
                for (qsizetype k = segmentStart; k < last; ++k)
                    if (part.tables[k].onJoin < 0 && !part.tables[k].optionalWithoutOn)
                        part.tables[k].fullJoin = true;
        }
        return part;
    }

private:
    // An index past the end gives false, so callers can look ahead without checking the range
    // themselves.
    bool is(qsizetype k, const char* word) const
    {
        return k < t.size() && t[k].kind == Token::Word
            && QStringView(s).mid(t[k].start, t[k].end - t[k].start).compare(QLatin1String(word), Qt::CaseInsensitive)
            == 0;
    }
    bool isKeyWord(qsizetype k) const
    {
        return std::any_of(kKeyWords.begin(), kKeyWords.end(), [&](QLatin1String w) { return is(k, w.data()); });
    }
    // An empty quoted identifier ("", [], ``) names nothing a restriction
    // could be given for.
    bool isName(qsizetype k) const
    {
        return k < t.size()
            && ((t[k].kind == Token::Quoted && t[k].end - t[k].start > 2) || (t[k].kind == Token::Word && !isKeyWord(k)));
    }
    QString text(qsizetype k) const { return s.mid(t[k].start, t[k].end - t[k].start); }

    // The token after a join operator beginning at k, or -1.
    template <typename Kind> qsizetype joinEnd(qsizetype k, Kind* kind) const
    {
        // Each optional word moves k on, and the operator counts only if JOIN follows. Without
        // JOIN the result is -1 and kind is left unwritten.
        Kind found = Kind(0);
        if (is(k, "NATURAL"))
            ++k;
        if (is(k, "INNER") || is(k, "CROSS")) {
            ++k;
        } else if (is(k, "LEFT") || is(k, "RIGHT") || is(k, "FULL")) {
            found = is(k, "LEFT") ? Kind(1) : is(k, "RIGHT") ? Kind(2) : Kind(3);
            ++k;
            if (is(k, "OUTER"))
                ++k;
        }
        if (!is(k, "JOIN"))
            return -1;
        if (kind)
            *kind = found;
        return k + 1;
    }
    // The template cannot deduce Kind from a bare nullptr, so this overload serves callers that
    // need just the position.
    qsizetype joinEnd(qsizetype k, std::nullptr_t) const { return joinEnd<int>(k, nullptr); }

    // Reads one table or derived table with its alias and leaves i on the comma or join word after
    // it, or at the end.
    void source()
    {
        if (i >= t.size())
            refuse(s.right(20));
        TSQLFromTable table;
        const bool derived = t[i].kind == Token::Group;
        if (derived) {
            // Taking 2 off the length drops both parentheses: "(select 1)" spans 10 characters and
            // its content is the 8 of "select 1". A bracketed join is refused here.
            if (!startsWithSelect(QStringView(s).mid(t[i].start + 1, t[i].end - t[i].start - 2)))
                refuse(text(i));
            ++i;
        } else {
            if (!isName(i))
                refuse(s.mid(t[i].start));
            const qsizetype nameStart = i;
            ++i;
            // Up to three name parts are taken: "db.dbo.T" gives tableName T and alias "db.dbo.T".
            // A fourth part leaves a dot unread, which the next check refuses.
            while (i + 1 < t.size() && t[i].kind == Token::Dot && isName(i + 1) && i - nameStart < 4)
                i += 2;
            if (i < t.size() && t[i].kind == Token::Dot)
                refuse(s.mid(t[nameStart].start));
            QString name = text(i - 1);
            if (t[i - 1].kind == Token::Quoted)
                name = name.mid(1, name.size() - 2);
            table.tableName = name;
            table.alias = s.mid(t[nameStart].start, t[i - 1].end - t[nameStart].start);
        }
        if (is(i, "AS")) {
            ++i;
            if (!isName(i))
                refuse(s.mid(t[i - 1].start));
            table.alias = text(i++);
        } else if (isName(i)) {
            table.alias = text(i++);
        }
        // Whatever follows must be a comma or a join word, so "a b c" is refused at c, and so is a
        // name followed by a bracket.
        if (i < t.size() && t[i].kind != Token::Comma && !isKeyWord(i))
            refuse(s.mid(t[i].start));
        // Derived tables are left out because their inner tables get conditions when
        // restrictSelect enters the bracket.
        if (!derived)
            part.tables.append(table);
    }

    const QString& s;
    QList<Token> t;
    qsizetype i = 0;
    TSQLFromPart part;
};

// Replaces [start, end) with text; equal ends make it a plain insertion.
struct Edit {
    qsizetype start, end;
    QString text;
};

QString applyEdits(const QString& text, QList<Edit> edits)
{
    // Working from the back keeps the offsets of the remaining edits valid. At equal starts the
    // longer span goes first, so an insertion lands in front of the replaced text. Spans must not
    // overlap.
    std::sort(edits.begin(), edits.end(),
        [](const Edit& a, const Edit& b) { return a.start != b.start ? a.start > b.start : a.end > b.end; });
    QString out = text;
    for (const Edit& e : edits)
        out.replace(e.start, e.end - e.start, e.text);
    return out;
}

QString restrictSelect(const QString& sql, const TSQLTableCondition& conditionOf, int depth, bool& changed);

// A bracket that reads tables other than through a SELECT at its start (a
// WITH, a SELECT after other words) cannot be restricted for certain.
void checkNoHiddenSelect(const QString& content)
{
    // Looks at this level only; a SELECT inside a further bracket is a Group here and is examined
    // when restrictNested reaches it.
    for (const Token& t : tokens(content))
        if (t.kind == Token::Word && startsWithSelect(QStringView(content).mid(t.start, t.end - t.start)))
            refuse(QLatin1Char('(') + content + QLatin1Char(')'));
}

// The restricted content of a bracket: a SELECT of its own, or an expression
// whose brackets are searched in turn.
QString restrictBracket(const QString& content, const TSQLTableCondition& conditionOf, int depth, bool& changed);

// The nested SELECTs of a clause: each top-level bracket's content.
QString restrictNested(const QString& text, const TSQLTableCondition& conditionOf, int depth, bool& changed)
{
    QList<Edit> edits;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const qsizetype j = afterQuoted(text, i);
            if (j < 0)
                refuse(text.mid(i));
            i = j;
            continue;
        }
        if (c == QLatin1Char(')'))
            refuse(text.mid(i));
        if (c != QLatin1Char('(')) {
            ++i;
            continue;
        }
        const qsizetype j = afterGroup(text, i);
        if (j < 0)
            refuse(text.mid(i));
        const QString content = text.mid(i + 1, j - i - 2);
        // A fresh flag per bracket, so a change in an earlier one does not cause a needless edit
        // here.
        bool inner = false;
        const QString restricted = restrictBracket(content, conditionOf, depth, inner);
        if (inner) {
            edits.append({ i + 1, j - 1, restricted });
            changed = true;
        }
        i = j;
    }
    return applyEdits(text, edits);
}

QString restrictBracket(const QString& content, const TSQLTableCondition& conditionOf, int depth, bool& changed)
{
    // Depth grows on entering a SELECT, not on plain brackets: the query in "x in ((select ...))"
    // still gets depth 1.
    if (startsWithSelect(content))
        return restrictSelect(content, conditionOf, depth + 1, changed);
    checkNoHiddenSelect(content);
    return restrictNested(content, conditionOf, depth, changed);
}

// Returns sql itself when nothing was added. The flag changed is set to true on a change and
// otherwise left alone, so the caller must initialise it.
QString restrictSelect(const QString& sql, const TSQLTableCondition& conditionOf, int depth, bool& changed)
{
    if (!startsWithSelect(sql))
        throw Exception(QStringLiteral("Omezení záznamů lze uplatnit jen na dotaz SELECT!"));
    std::array<QString, 7> p;
    DecomposeSQLSelectClause({ sql }, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    bool own = false;
    // The FROM part p[1] and the part after UNION p[5] are missing here because they are handled
    // separately below.
    for (int k : { 0, 2, 3, 4, 6 })
        p[k] = restrictNested(p[k], conditionOf, depth, own);

    if (!p[5].isEmpty()) {
        QString rest = p[5];
        QString prefix;
        for (const char* word : { "all", "distinct" }) {
            // A blank must follow the word. For "all select x" the prefix is "all " and the rest
            // "select x", which restrictSelect needs to begin with SELECT.
            if (rest.startsWith(QLatin1String(word), Qt::CaseInsensitive) && rest.size() > qsizetype(qstrlen(word))
                && isBlank(rest.at(qstrlen(word)))) {
                prefix = rest.left(qstrlen(word) + 1);
                rest = rest.mid(qstrlen(word) + 1);
                break;
            }
        }
        bool inner = false;
        const QString restricted = restrictSelect(rest, conditionOf, depth + 1, inner);
        if (inner) {
            p[5] = prefix + restricted;
            own = true;
        }
    }

    // Every offset below refers to this text, so p[1] must stay as it is until the edits are
    // applied.
    const QString& from = p[1];
    const TSQLFromPart part = ParseSQLFromPart(from);
    QList<Edit> edits;
    // Derived tables and the SELECTs of ON conditions.
    for (const Token& t : tokens(from)) {
        if (t.kind != Token::Group)
            continue;
        const QString content = from.mid(t.start + 1, t.end - t.start - 2);
        bool inner = false;
        const QString restricted = restrictBracket(content, conditionOf, depth, inner);
        if (inner) {
            edits.append({ t.start + 1, t.end - 1, restricted });
            own = true;
        }
    }
    QStringList whereConditions;
    QList<QStringList> onConditions(part.onConditions.size());
    for (const TSQLFromTable& table : part.tables) {
        // Asked once per occurrence: "T a, T b" gives two calls for T with different aliases, so
        // both sides of a self-join are restricted.
        const QString condition = conditionOf(table.tableName, table.alias, depth);
        if (condition.isEmpty())
            continue;
        // Tested before onJoin, because a table in a FULL JOIN can also be made optional by a
        // later join, and the refusal has to win.
        if (table.fullJoin)
            throw Exception(Format(QStringLiteral("Omezení záznamů nelze uplatnit na tabulku \"%s\" v úplném "
                                                  "vnějším spojení (FULL JOIN)!"),
                { table.tableName }));
        if (table.optionalWithoutOn)
            throw Exception(Format(QStringLiteral("Omezení záznamů nelze uplatnit na tabulku \"%s\" ve vnějším "
                                                  "spojení bez podmínky ON!"),
                { table.tableName }));
        if (table.onJoin >= 0)
            onConditions[table.onJoin].append(condition);
        else
            whereConditions.append(condition);
    }
    for (qsizetype k = 0; k < onConditions.size(); ++k) {
        if (onConditions[k].isEmpty())
            continue;
        const auto [start, end] = part.onConditions[k];
        // The brackets keep an OR in the existing condition together: "P or Q" becomes "(P or Q)
        // and C". The callback's conditions are joined as they stand, so each must be able to
        // stand in a chain of ANDs.
        edits.append({ start, start, QStringLiteral("(") });
        edits.append({ end, end, QStringLiteral(") and ") + onConditions[k].join(QStringLiteral(" and ")) });
        own = true;
    }
    if (!whereConditions.isEmpty()) {
        p[2] = ConcatenateWherePartsOfSQL({ p[2], whereConditions.join(QStringLiteral(" and ")) });
        own = true;
    }
    if (!own)
        return sql;
    changed = true;
    p[1] = applyEdits(from, edits);
    QStringList lines;
    ComposeSQLSelectClause(lines, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    // Nested statements are put on one line within the surrounding clause; the outermost one gets
    // a line per entry.
    return lines.join(depth == 0 ? QLatin1Char('\n') : QLatin1Char(' '));
}

} // namespace

TSQLFromPart ParseSQLFromPart(const QString& fromPart)
{
    return FromParser(fromPart).parse();
}

QString RestrictSQLSelectText(const QString& SQLText, const TSQLTableCondition& conditionOf)
{
    // Clauses are joined on one line, where a line comment would swallow the
    // conditions put after it.
    for (qsizetype i = 0; i + 1 < SQLText.size();) {
        const QChar c = SQLText.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const qsizetype j = afterQuoted(SQLText, i);
            if (j < 0)
                refuse(SQLText.mid(i));
            i = j;
            continue;
        }
        const QStringView two = QStringView(SQLText).mid(i, 2);
        if (two == QLatin1String("--") || two == QLatin1String("/*"))
            throw Exception(QStringLiteral("Omezení záznamů nelze uplatnit na dotaz, který obsahuje komentář!"));
        ++i;
    }
    bool changed = false;
    return restrictSelect(SQLText, conditionOf, 0, changed);
}
