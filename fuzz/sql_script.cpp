// SQL script files of the database agent: decoding, the date macros and the
// cutting into statements.
#include "agents/db/SqlScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = DecodeScriptFile(bytes);
    // 15 January 2024: the previous month lies in another year.
    const TDateTime today = EncodeDate(2024, 1, 15);
    QString text;
    for (const QString& line : ScriptLines(decoded)) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
        text += ReplaceDateMacros(line, cdtFirebird, today) + QStringLiteral("\r\n");
    }
    const QStringList statements = SplitSqlStatements(text);
    // Every statement is a part of the text in order, and none is empty.
    qsizetype from = 0;
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty())
            std::abort();
        const qsizetype at = text.indexOf(s, from);
        if (at < 0)
            std::abort();
        from = at + s.size();
    }
    return 0;
}
