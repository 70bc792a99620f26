/*
 * Splits the text of a SELECT statement into seven clause parts, lets callers read or replace one
 * part, and writes the statement back. Work on parts goes through decompose, which normalises
 * blanks, checks the brackets and locates the key words; compose then rebuilds the list from the
 * same array of parts. A setter therefore decomposes, changes one slot and composes, and a failed
 * split leaves before the list is assigned. Deleting ORDER BY takes a separate path over the raw
 * text, so that the remaining text keeps its layout. The alias look-up searches the from part for
 * a table name and reads the words behind it.
 */
#include "DBSQLUtils.h"

#include "foundation/Exceptions.h"

#include <array>

namespace {

// The order matters twice: the values index kKeyWords, kPrefixes and Parts, and decompose accepts
// key words only in rising order. UNION stands before ORDER BY because a final ORDER BY sorts the
// whole union.
enum Clause { cSelect, cFrom, cWhere, cGroupBy, cHaving, cUnion, cOrderBy, cCount };

const std::array<QLatin1String, cCount> kKeyWords = {
    QLatin1String("SELECT"), QLatin1String("FROM"),  QLatin1String("WHERE"),    QLatin1String("GROUP BY"),
    QLatin1String("HAVING"), QLatin1String("UNION"), QLatin1String("ORDER BY"),
};
const std::array<QLatin1String, cCount> kPrefixes = {
    QLatin1String("select "), QLatin1String("from "),  QLatin1String("where "),    QLatin1String("group by "),
    QLatin1String("having "), QLatin1String("union "), QLatin1String("order by "),
};

using Parts = std::array<QString, cCount>;

// The text of a list as its lines each followed by a line break.
QString listText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

// Lines broken at CR LF, LF or CR; a final break opens no further line.
void setListText(QStringList& lines, const QString& text)
{
    // Collected separately and assigned at the end. An empty line in the middle is kept: "a", LF,
    // LF, "b" gives three lines, the second one empty.
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.append(text.mid(start));
    lines = out;
}

bool isOpeningQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

// The index after a string literal or quoted identifier that opens at i (a
// doubled closing character stands for itself); the text's end when it is
// never closed.
qsizetype afterQuoted(const QString& s, qsizetype i)
{
    // Only the square bracket closes with a different character; the three quote marks close with
    // themselves.
    const QChar close = s.at(i) == QLatin1Char('[') ? QLatin1Char(']') : s.at(i);
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s.at(j) != close)
            continue;
        // In 'it''s' the pair at 3 and 4 is stepped over, the quote at 6 closes, and the result is
        // 7.
        if (j + 1 < s.size() && s.at(j + 1) == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

bool sameAscii(QStringView a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Blanks are enough here, because normalised has already turned tabs and line breaks outside
// quoted text into blanks.
QString trimmedBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b).toString();
}

[[noreturn]] void bracketError()
{
    throw Exception(QStringLiteral("Chyba ve funkci %1 ! chybný počet závorek v předaném SQL výrazu!")
                        .arg(QStringLiteral("decomposeSQLSelectClause")));
}

// Line breaks and tabs become blanks and runs of blanks one, outside literals
// and quoted identifiers, whose content stays as written.
QString normalised(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Tells whether the last piece written was quoted text. A blank at its end then belongs to the
    // literal, which matters when the literal is never closed, and is neither merged with the next
    // blank nor cut off.
    bool endsInQuote = false;
    for (qsizetype i = 0; i < text.size();) {
        QChar c = text.at(i);
        if (isOpeningQuote(c)) {
            const qsizetype j = afterQuoted(text, i);
            out += QStringView(text).mid(i, j - i);
            endsInQuote = true;
            i = j;
            continue;
        }
        ++i;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
        // Leading blanks and repeated ones are dropped, so a, two blanks, CR LF, tab, b becomes "a
        // b". Key words of two words rely on this: GROUP and BY on different lines still match
        // "GROUP BY".
        if (c == QLatin1Char(' ') && (out.isEmpty() || (!endsInQuote && out.endsWith(QLatin1Char(' ')))))
            continue;
        out += c;
        endsInQuote = false;
    }
    if (!endsInQuote)
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
    return out;
}

// Works in three passes over the normalised text: count the brackets, find where each key word
// starts, then cut out the text between the starts. Clauses that are absent stay empty strings,
// just like clauses without content.
Parts decompose(const QStringList& SQL)
{
    // Line breaks between the lines only: a literal left open at the end
    // must not take in a break that composing would add again.
    const QString text = normalised(SQL.join(QLatin1String("\r\n")));
    const qsizetype n = text.size();

    // The whole text is counted first, because the search below stops at ORDER BY and would not
    // see a bracket left open behind it.
    int balance = 0;
    for (qsizetype i = 0; i < n;) {
        if (isOpeningQuote(text.at(i))) {
            i = afterQuoted(text, i);
            continue;
        }
        if (text.at(i) == QLatin1Char('('))
            ++balance;
        else if (text.at(i) == QLatin1Char(')'))
            --balance;
        ++i;
    }
    if (balance != 0)
        bracketError();

    std::array<qsizetype, cCount> found;
    found.fill(-1);
    int depth = 0;
    int next = cSelect;
    // The earliest index at which a key word may begin. It moves past each quoted piece, bracket
    // and recognised key word, so that a match never reaches back into them.
    qsizetype bufferStart = 0;
    for (qsizetype i = 0; i < n && found[cOrderBy] < 0; ++i) {
        const QChar c = text.at(i);
        if (isOpeningQuote(c)) {
            // One less than the index after the quoted text, as the loop adds one itself.
            i = afterQuoted(text, i) - 1;
            bufferStart = i + 1;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            depth += c == QLatin1Char('(') ? 1 : -1;
            // Catches what the total cannot: ")(" has a balance of 0 but closes a bracket that was
            // never opened.
            if (depth < 0)
                bracketError();
            bufferStart = i + 1;
            continue;
        }
        if (depth > 0) {
            bufferStart = i + 1;
            continue;
        }
        // Key words are recognised at their last character, which must be followed by a blank, an
        // opening bracket or the end, as in "where(a = 1)".
        const bool endsWord = i + 1 == n || text.at(i + 1) == QLatin1Char(' ') || text.at(i + 1) == QLatin1Char('(');
        if (!endsWord)
            continue;
        // Starting at next skips clauses already passed. In "select a from t union select b from u
        // where c" nothing before ORDER BY can match after UNION, so the second select stays whole
        // inside the union part.
        for (int k = next; k < cCount; ++k) {
            const qsizetype start = i + 1 - kKeyWords[k].size();
            if (start < bufferStart || !sameAscii(QStringView(text).mid(start, kKeyWords[k].size()), kKeyWords[k]))
                continue;
            // The left edge of the word: "(a)from" counts, "xfrom" does not.
            if (start > 0 && text.at(start - 1) != QLatin1Char(' ') && text.at(start - 1) != QLatin1Char(')'))
                continue;
            found[k] = start;
            next = k + 1;
            bufferStart = i + 1;
            break;
        }
    }

    Parts parts;
    qsizetype end = n;
    // Cut from the back, so each clause ends where the following one begins. In "select a from t"
    // FROM starts at 9, which gives "t" from 13 to 15, and then "a" from 6 to 9.
    for (int k = cOrderBy; k >= cSelect; --k) {
        if (found[k] < 0)
            continue;
        const qsizetype from = found[k] + kKeyWords[k].size();
        parts[k] = trimmedBlanks(QStringView(text).mid(from, end - from));
        end = found[k];
    }
    return parts;
}

// Empty parts write no line, which is how setting an empty part removes a clause. The result is
// one line per clause, whatever the line layout was before.
void compose(QStringList& SQL, const Parts& parts)
{
    QStringList lines;
    for (int k = cSelect; k < cCount; ++k)
        if (!parts[k].isEmpty())
            lines.append(kPrefixes[k] + parts[k]);
    SQL = lines;
}

QString partOf(const QStringList& SQL, Clause clause)
{
    return decompose(SQL)[clause];
}

// decompose may raise the bracket error; SQL is assigned only in compose, after that point.
void setPart(QStringList& SQL, Clause clause, const QString& part)
{
    Parts parts = decompose(SQL);
    parts[clause] = part;
    compose(SQL, parts);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The words of a text separated by blanks, tabs and line breaks.
QStringList blankWords(QStringView text)
{
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isBlank(text.at(i)))
            ++i;
        if (i > start)
            words.append(text.mid(start, i - start).toString());
    }
    return words;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The first occurrence of name as a whole name, letter case ignored.
qsizetype findWholeName(const QString& text, const QString& name)
{
    // The search resumes one character after a rejected hit. For the name T in "T1, T" the hit at
    // 0 is followed by a name character, and the one at 4 is returned. The name must not be empty,
    // which GetAliasFromTableName ensures.
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + name.size();
        if ((at == 0 || !isNameChar(text.at(at - 1))) && (after == text.size() || !isNameChar(text.at(after))))
            return at;
    }
    return -1;
}

} // namespace

void DecomposeSQLSelectClause(const QStringList& SQL, QString& selectPart, QString& fromPart, QString& wherePart,
                              QString& groupByPart, QString& havingPart, QString& unionPart, QString& orderByPart)
{
    const Parts parts = decompose(SQL);
    selectPart = parts[cSelect];
    fromPart = parts[cFrom];
    wherePart = parts[cWhere];
    groupByPart = parts[cGroupBy];
    havingPart = parts[cHaving];
    unionPart = parts[cUnion];
    orderByPart = parts[cOrderBy];
}

void ComposeSQLSelectClause(QStringList& SQL, const QString& selectPart, const QString& fromPart,
                            const QString& wherePart, const QString& groupByPart, const QString& havingPart,
                            const QString& unionPart, const QString& orderByPart)
{
    // The braces fill the array by position, so they must follow the order of Clause.
    compose(SQL, {selectPart, fromPart, wherePart, groupByPart, havingPart, unionPart, orderByPart});
}

QString GetSelectPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cSelect); }
QString GetFromPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cFrom); }
QString GetWherePartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cWhere); }
QString GetGroupByPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cGroupBy); }
QString GetHavingPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cHaving); }
QString GetUnionPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cUnion); }
QString GetOrderByPartOfSQLSelectClause(const QStringList& SQL) { return partOf(SQL, cOrderBy); }

void SetSelectPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cSelect, part); }
void SetFromPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cFrom, part); }
void SetWherePartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cWhere, part); }
void SetGroupByPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cGroupBy, part); }
void SetHavingPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cHaving, part); }
void SetUnionPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cUnion, part); }
void SetOrderByPartOfSQLSelectClause(QStringList& SQL, const QString& part) { setPart(SQL, cOrderBy, part); }

void AppendToWherePartOfSQLSelectClause(QStringList& SQL, const QString& appendpart)
{
    Parts parts = decompose(SQL);
    // An existing where part W becomes ( W ) and ( C ). Appending D later wraps that again: ( ( W
    // ) and ( C ) ) and ( D ).
    parts[cWhere] = ConcatenateWherePartsOfSQL({parts[cWhere], appendpart});
    compose(SQL, parts);
}

void DeleteOrderByClauseInSQL(QStringList& SQL)
{
    // The raw text is used instead of decompose, because normalising would change the part that
    // stays. Brackets are only counted here and raise no error.
    const QString text = listText(SQL);
    int depth = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < text.size() && cut < 0; ++i) {
        const QChar c = text.at(i);
        if (isOpeningQuote(c)) {
            i = afterQuoted(text, i) - 1;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (c == QLatin1Char('O') || c == QLatin1Char('o'))
                 && sameAscii(QStringView(text).mid(i + 1, 4), QLatin1String("RDER"))) {
            // Splitting into words lets any run of blanks, tabs or line breaks stand between ORDER
            // and BY. The rest starts after the O, so BY is looked for as the second word.
            const QStringList words = blankWords(QStringView(text).mid(i + 1));
            if (words.size() >= 2 && sameAscii(words.at(1), QLatin1String("BY")))
                cut = i;
        }
    }
    // For the lines "select a from t" and "order by a" the cut is at 17, right after the first
    // line break, and one line remains.
    if (cut >= 0)
        setListText(SQL, text.left(cut));
}

// Brackets around each part keep an "or" inside it from reaching its neighbours: "a = 1 or b = 2",
// an empty part and "c = 3" give "( a = 1 or b = 2 ) and ( c = 3 )". With nothing but empty parts
// the result is empty.
QString ConcatenateWherePartsOfSQL(const QStringList& whereParts)
{
    QString out;
    for (const QString& p : whereParts) {
        if (p.isEmpty())
            continue;
        out += (out.isEmpty() ? QStringLiteral("( ") : QStringLiteral(" and ( ")) + p + QStringLiteral(" )");
    }
    return out;
}

QString GetAliasFromTableName(const QStringList& SQL, const QString& tableName)
{
    if (tableName.isEmpty())
        return tableName;
    const QString from = GetFromPartOfSQLSelectClause(SQL);
    const qsizetype at = findWholeName(from, tableName);
    if (at < 0)
        return tableName;
    // The entry of this table ends at a comma or bracket, so in "T, U X" the X is not taken for an
    // alias of T.
    qsizetype end = at;
    while (end < from.size() && from.at(end) != QLatin1Char('(') && from.at(end) != QLatin1Char(')')
           && from.at(end) != QLatin1Char(','))
        ++end;
    const QStringList words = blankWords(QStringView(from).mid(at, end - at));
    // The first word is the table itself. A word beyond the end comes back empty, which leads to
    // tableName below.
    QString alias = words.value(1);
    if (sameAscii(alias, QLatin1String("AS")))
        alias = words.value(2);
    // Words that continue a join rather than name the table: "T left join U" gives T, while "T as
    // X left join U" gives X.
    static const char* const notAliases[] = {"LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "JOIN", "ON"};
    for (const char* word : notAliases)
        if (sameAscii(alias, QLatin1String(word)))
            return tableName;
    return alias.isEmpty() ? tableName : alias;
}

QString GetAliasFromTableNameOfText(const QString& SQL, const QString& tableName)
{
    QStringList lines;
    setListText(lines, SQL);
    return GetAliasFromTableName(lines, tableName);
}
