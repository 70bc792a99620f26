/*
 * Turns the text of a script or an expression into a flat list of tokens in one pass from left to
 * right. A single index moves over the text, while the line number and the offset of the line's
 * start give each token its position. Blanks and comments are dropped, and the first thing that
 * fits no rule raises EfsScriptError, so a caller gets either the full list or none. The list
 * closes with an End token. One last pass corrects a token kind that depends on the token after
 * it.
 */
#include "platform/script/fsLexer.h"

#include "platform/script/fsScript.h"
#include "platform/os/Translation.h"

#include <QSet>

#include <cmath>

namespace fs {

// Expects lower-cased text: "begin" is found, "Begin" is not. The tokenizer therefore lowers each
// word first, which makes keywords independent of case.
bool isKeyword(const QString& low)
{
    static const QSet<QString> words = {
        QStringLiteral("and"),      QStringLiteral("array"),     QStringLiteral("begin"),
        QStringLiteral("case"),     QStringLiteral("const"),     QStringLiteral("div"),
        QStringLiteral("do"),       QStringLiteral("downto"),    QStringLiteral("else"),
        QStringLiteral("end"),      QStringLiteral("except"),    QStringLiteral("finally"),
        QStringLiteral("for"),      QStringLiteral("function"),  QStringLiteral("if"),
        QStringLiteral("in"),       QStringLiteral("mod"),       QStringLiteral("nil"),
        QStringLiteral("not"),      QStringLiteral("of"),        QStringLiteral("or"),
        QStringLiteral("procedure"), QStringLiteral("program"),  QStringLiteral("record"),
        QStringLiteral("repeat"),   QStringLiteral("set"),       QStringLiteral("shl"),
        QStringLiteral("shr"),      QStringLiteral("then"),      QStringLiteral("to"),
        QStringLiteral("try"),      QStringLiteral("type"),      QStringLiteral("until"),
        QStringLiteral("uses"),     QStringLiteral("var"),       QStringLiteral("while"),
        QStringLiteral("with"),     QStringLiteral("xor"),       QStringLiteral("raise"),
        QStringLiteral("on"),       QStringLiteral("forward"),   QStringLiteral("is"),
        QStringLiteral("as"),       QStringLiteral("constructor"),
    };
    return words.contains(low);
}

namespace {

// Letters are those of Unicode, so accented names are accepted; a digit may only follow the first
// character, which leaves a leading digit to the number branch.
bool identStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
bool identPart(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

} // namespace

// The expression flag changes just the reading of names, which may then end in "#". In each token
// pos and endPos are offsets into src, with endPos one past the last character.
std::vector<Token> tokenize(const QString& src, bool expression)
{
    std::vector<Token> out;
    const qsizetype n = src.size();
    qsizetype i = 0;
    int line = 1;
    qsizetype lineStart = 0;
    // Columns count from 1: with a line starting at offset 10, offset 12 is column 3.
    auto fail = [&](const QString& msg, qsizetype at) {
        throw EfsScriptError(msg, line, int(at - lineStart) + 1);
    };
    // Has to be called for each line break that is passed, also inside comments, or the positions
    // of all later tokens would be wrong.
    auto newline = [&](qsizetype at) {
        ++line;
        lineStart = at + 1;
    };
    // A quoted text with the quote doubled inside; it may not cross a line.
    auto readQuoted = [&](QChar quote) {
        const qsizetype start = i;
        ++i;
        QString value;
        for (;;) {
            if (i >= n || src.at(i) == QLatin1Char('\n'))
                fail(_(QStringLiteral("Neukončený řetězec")), start);
            // A quote directly followed by another adds one quote to the value and skips both; a
            // single one ends the text. So '' is an empty string and '''' is one quote. On return
            // i stands after the closing quote.
            if (src.at(i) == quote) {
                if (i + 1 < n && src.at(i + 1) == quote) {
                    value += quote;
                    i += 2;
                    continue;
                }
                ++i;
                return value;
            }
            value += src.at(i);
            ++i;
        }
    };
    while (i < n) {
        const QChar c = src.at(i);
        if (c == QLatin1Char('\n')) {
            newline(i);
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments.
        if (c == QLatin1Char('{')) {
            // Comments do not nest; the first closing brace ends the comment, whatever was opened
            // inside.
            const qsizetype start = i;
            while (i < n && src.at(i) != QLatin1Char('}')) {
                if (src.at(i) == QLatin1Char('\n'))
                    newline(i);
                ++i;
            }
            if (i >= n)
                fail(_(QStringLiteral("Neukončený komentář")), start);
            ++i;
            continue;
        }
        // Tested before the operators, which would otherwise take "(" and "*" as two tokens.
        if (c == QLatin1Char('(') && i + 1 < n && src.at(i + 1) == QLatin1Char('*')) {
            const qsizetype start = i;
            i += 2;
            while (i + 1 < n && !(src.at(i) == QLatin1Char('*') && src.at(i + 1) == QLatin1Char(')'))) {
                if (src.at(i) == QLatin1Char('\n'))
                    newline(i);
                ++i;
            }
            if (i + 1 >= n)
                fail(_(QStringLiteral("Neukončený komentář")), start);
            i += 2;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && src.at(i + 1) == QLatin1Char('/')) {
            // Stops at the line break without consuming it, so that the main loop counts the line.
            while (i < n && src.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        Token t;
        t.line = line;
        t.col = int(i - lineStart) + 1;
        t.pos = int(i);
        if (identStart(c)) {
            const qsizetype start = i;
            while (i < n && identPart(src.at(i)))
                ++i;
            // In an expression PAGE# is one name. A "#" followed by a digit or "$" is left alone,
            // because it starts a character code: A#13 gives the name A and then a string.
            if (expression && i < n && src.at(i) == QLatin1Char('#')
                && !(i + 1 < n && (src.at(i + 1).isDigit() || src.at(i + 1) == QLatin1Char('$'))))
                ++i;
            t.text = src.mid(start, i - start);
            t.low = t.text.toLower();
            t.t = isKeyword(t.low) ? Tk::Keyword : Tk::Ident;
        } else if (c.isDigit() || (c == QLatin1Char('$') && i + 1 < n && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(src.at(i + 1)))) {
            const qsizetype start = i;
            if (c == QLatin1Char('$')) {
                ++i;
                quint64 v = 0;
                while (i < n && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(src.at(i))) {
                    // Tested before the next digit is shifted in, so no bits are lost: sixteen
                    // significant digits fit, a seventeenth raises. The value is then taken as
                    // signed, so $FFFFFFFFFFFFFFFF becomes -1.
                    if (v >> 60)
                        fail(_(QStringLiteral("Číslo je příliš velké")), start);
                    v = v * 16 + quint64(QString(src.at(i)).toUInt(nullptr, 16));
                    ++i;
                }
                t.t = Tk::Int;
                t.iv = qint64(v);
            } else {
                while (i < n && src.at(i).isDigit())
                    ++i;
                bool isFloat = false;
                // The point belongs to the number only when a digit follows. That keeps the range
                // 1..5 as 1, ".." and 5.
                if (i + 1 < n && src.at(i) == QLatin1Char('.') && src.at(i + 1).isDigit()) {
                    isFloat = true;
                    ++i;
                    while (i < n && src.at(i).isDigit())
                        ++i;
                }
                if (i < n && (src.at(i) == QLatin1Char('e') || src.at(i) == QLatin1Char('E'))) {
                    // Looks ahead with j and moves i only once a digit of the exponent is certain:
                    // "1e-3" is one number, while "2e" gives the integer 2 and the name e.
                    qsizetype j = i + 1;
                    if (j < n && (src.at(j) == QLatin1Char('+') || src.at(j) == QLatin1Char('-')))
                        ++j;
                    if (j < n && src.at(j).isDigit()) {
                        isFloat = true;
                        i = j;
                        while (i < n && src.at(i).isDigit())
                            ++i;
                    }
                }
                const QString text = src.mid(start, i - start);
                if (isFloat) {
                    t.t = Tk::Float;
                    t.fv = text.toDouble();
                    // A literal such as 1e400 exceeds the range of a double and converts to
                    // infinity, which is refused here.
                    if (!std::isfinite(t.fv))
                        fail(_(QStringLiteral("Číslo je příliš velké")), start);
                } else {
                    bool ok = false;
                    t.iv = text.toLongLong(&ok);
                    // Whole numbers beyond 64 bits become floats: 9223372036854775807 is still an
                    // integer, 9223372036854775808 is not.
                    if (!ok) {
                        t.t = Tk::Float;
                        t.fv = text.toDouble();
                    } else {
                        t.t = Tk::Int;
                    }
                }
            }
            t.text = src.mid(start, i - start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'it''s'#13#10'next' is one string.
            QString value;
            while (i < n && (src.at(i) == QLatin1Char('\'') || src.at(i) == QLatin1Char('#'))) {
                if (src.at(i) == QLatin1Char('\'')) {
                    value += readQuoted(QLatin1Char('\''));
                } else {
                    const qsizetype start = i;
                    ++i;
                    quint32 code = 0;
                    int digits = 0;
                    if (i < n && src.at(i) == QLatin1Char('$')) {
                        ++i;
                        while (i < n && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(src.at(i))) {
                            code = code * 16 + QString(src.at(i)).toUInt(nullptr, 16);
                            ++digits;
                            ++i;
                            // Checking after each digit keeps code from overflowing on long input
                            // and makes sure it fits one char16_t: #65535 passes, #65536 raises.
                            if (code > 0xFFFF)
                                fail(_(QStringLiteral("Neplatný znak")), start);
                        }
                    } else {
                        while (i < n && src.at(i).isDigit()) {
                            code = code * 10 + quint32(src.at(i).digitValue());
                            ++digits;
                            ++i;
                            if (code > 0xFFFF)
                                fail(_(QStringLiteral("Neplatný znak")), start);
                        }
                    }
                    // A "#" or "#$" without digits is an error, not a character with code zero.
                    if (!digits)
                        fail(_(QStringLiteral("Neplatný znak")), start);
                    value += QChar(char16_t(code));
                }
            }
            t.t = Tk::Str;
            t.text = value;
        } else if (c == QLatin1Char('"')) {
            // Double-quoted text gets its own kind, so the compiler can tell it from a string;
            // unlike single-quoted pieces it is not joined with a following character code.
            const QString value = readQuoted(QLatin1Char('"'));
            t.t = Tk::DQStr;
            t.text = value;
        } else {
            // Pairs are tried before single characters, otherwise "<=" would come out as "<" and
            // "=".
            static const char* const two[] = {":=", "<=", ">=", "<>", "..", "(.", ".)"};
            QString op;
            if (i + 1 < n) {
                const QString pair = src.mid(i, 2);
                for (const char* o : two)
                    if (pair == QLatin1String(o))
                        op = pair;
            }
            if (op.isEmpty()) {
                if (!QString(QStringLiteral("+-*/=<>()[],;:.^@")).contains(c))
                    fail(_(QStringLiteral("Neočekávaný znak '%1'")).arg(c), i);
                op = QString(c);
            }
            // Must advance by the length in the source, before "(." and ".)" are replaced by the
            // shorter brackets they stand for.
            i += op.size();
            if (op == QLatin1String("(."))
                op = QStringLiteral("[");
            else if (op == QLatin1String(".)"))
                op = QStringLiteral("]");
            t.t = Tk::Op;
            t.text = op;
        }
        t.endPos = int(i);
        out.push_back(std::move(t));
    }
    Token end;
    // Gives errors at the end of the text a position, one column past the last character.
    end.t = Tk::End;
    end.line = line;
    end.col = int(n - lineStart) + 1;
    end.pos = end.endPos = int(n);
    out.push_back(end);
    // Set('Name', Value) of report scripts is a call, never the start of a set type.
    for (size_t k = 0; k + 1 < out.size(); ++k)
        if (out[k].t == Tk::Keyword && out[k].low == QLatin1String("set") && out[k + 1].t == Tk::Op &&
            out[k + 1].text == QLatin1String("("))
            out[k].t = Tk::Ident;
    return out;
}

} // namespace fs
