/*
 * Turns the raw bytes of a SQL script file into statements ready to run and fills in dates.
 * DecodeScriptFile comes first, since the other functions work on decoded text. The date macros
 * are replaced by literals of the connected engine, and the text is cut at semicolons with the
 * scanner's skipSqlSpan deciding what is a quoted or commented span. The functions keep no state
 * between calls and take the current time as a parameter, so a fixed clock gives repeatable
 * results.
 */
#include "agents/db/SqlScript.h"

#include "database/SqlScanner.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"

#include <QStringDecoder>

QString DecodeScriptFile(const QByteArray& bytes)
{
    // The mark is three bytes long and is cut off, so it can't end up in front of the first
    // statement.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    return FromCP1250(bytes);
}

QStringList ScriptLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one break: "a\r\nb" gives "a" and "b", while "a\n\nb" keeps the empty
        // line between them.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A closing line break adds no empty last line: "a\n" gives one line and an empty text gives
    // none.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString ReplaceDateMacros(const QString& line, TConnectedDatabaseType db, TDateTime today)
{
    // Going to the first of the month before stepping back keeps the day valid in the shorter
    // month: 31 March becomes 1 March, then 1 February.
    const TDateTime previous = IncMonth(FirstDayOfMonth(today), -1);
    const struct {
        const char* name;
        TDateTime day;
    } macros[] = {
        { ":PocatekMinulehoMesice", CutTime(FirstDayOfMonth(previous)) },
        { ":KonecMinulehoMesice", CutTime(LastDayOfMonth(previous)) },
        { ":PocatekAktualnihoMesice", CutTime(FirstDayOfMonth(today)) },
        { ":KonecAktualnihoMesice", CutTime(LastDayOfMonth(today)) },
    };
    QString out = line;
    for (const auto& m : macros)
        out.replace(QLatin1String(m.name), DB_DateToSQLConst(db, false, m.day), Qt::CaseInsensitive);
    return out;
}

namespace {

bool onlyBlanksAndComments(const QString& s)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // A quoted literal is a span for skipSqlSpan too, so the comment opening is tested here
        // first; otherwise a part holding just a literal would count as blank.
        const bool comment = (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/')) && i + 1 < n
            && s[i + 1] == (s[i] == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'));
        if (!comment)
            return false;
        const int j = skipSqlSpan(s, i);
        if (j < 0)
            return true;
        i = j;
    }
    return true;
}

} // namespace

QStringList SplitSqlStatements(const QString& text)
{
    QStringList statements;
    QString current;
    // Clears the part even when it is dropped, so a lone comment before ";" doesn't move into the
    // next statement.
    auto finish = [&] {
        if (!onlyBlanksAndComments(current))
            statements << current;
        current.clear();
    };
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const int j = skipSqlSpan(text, i);
        if (j < 0) {
            current += QStringView(text).mid(i);
            break;
        }
        // Copies a closed span whole, with its semicolons: "select ';'; select 2" gives "select
        // ';'" and " select 2".
        if (j != i) {
            current += QStringView(text).mid(i, j - i);
            i = j;
            continue;
        }
        if (text[i] == QLatin1Char(';'))
            finish();
        else
            current += text[i];
        ++i;
    }
    finish();
    return statements;
}

QString ExpandDateTimeSections(const QString& value, TDateTime now)
{
    QString out;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        if (value[i] != QLatin1Char('<')) {
            out += value[i++];
            continue;
        }
        const qsizetype close = value.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0)
            break;
        // With now in 2024, "a<yyyy>b" becomes "a2024b", while "a<yyyy" ends as "a".
        out += FormatDateTime(value.mid(i + 1, close - i - 1), now);
        i = close + 1;
    }
    return out;
}
