/*
 * Walks SQL text by index, without building tokens. The statement check calls the span skipper on
 * text outside white space: a larger index jumps over a span, an unchanged one means ordinary
 * text, and -1 rejects the whole text. The rest is read as words, semicolons and single
 * characters, while two flags remember whether the opening SELECT and a semicolon have passed.
 */
#include "database/SqlScanner.h"

namespace {

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// The caller must pass an i inside the text, since s[i] is read before any bounds check. For
// 'it''s' at 0, the quote at 3 is followed by another, so j moves to 5, and the quote at 6 gives
// 7.
int skipSqlSpan(const QString& s, int i)
{
    const int n = int(s.size());
    const QChar c = s[i];
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        int j = i + 2;
        while (j < n && s[j] != QLatin1Char('\n') && s[j] != QLatin1Char('\r'))
            ++j;
        return j;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
        return e < 0 ? -1 : e + 2;
    }
    QChar close;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
        close = c;
    else if (c == QLatin1Char('['))
        close = QLatin1Char(']');
    else
        return i;
    int j = i + 1;
    while (j < n) {
        if (s[j] == close) {
            if (j + 1 < n && s[j + 1] == close) { // doubled: one character of the text
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return -1;
}

bool IsSingleSelectStatement(const QString& sql)
{
    const int n = int(sql.size());
    bool seenFirstWord = false;
    bool afterSemicolon = false;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are recognised before the semicolon test below, so they may follow the final
        // ";", whereas a second ";" or other text there fails.
        const bool comment = (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) ||
                             (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*'));
        if (comment) {
            const int j = skipSqlSpan(sql, i);
            if (j < 0)
                return false;
            i = j;
            continue;
        }
        if (afterSemicolon)
            return false;
        const int j = skipSqlSpan(sql, i);
        if (j < 0)
            return false;
        if (j != i) {
            if (!seenFirstWord)
                return false;
            i = j;
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!seenFirstWord)
                return false;
            afterSemicolon = true;
            ++i;
            continue;
        }
        // A digit does not start a word, so "1INTO" passes over the 1 and still meets INTO as a
        // word.
        if (isSqlWordChar(c) && !c.isDigit()) {
            int e = i;
            while (e < n && isSqlWordChar(sql[e]))
                ++e;
            const QStringView word = QStringView(sql).mid(i, e - i);
            if (!seenFirstWord) {
                if (word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
                    return false;
                seenFirstWord = true;
            } else if (word.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0) {
                return false; // SELECT ... INTO creates a table on some engines
            }
            i = e;
            continue;
        }
        // Opening parentheses may precede the first word, so "(SELECT 1)" is accepted.
        if (!seenFirstWord && c != QLatin1Char('('))
            return false;
        ++i;
    }
    return seenFirstWord;
}

