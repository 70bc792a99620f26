// SQL texts that users write (filters, browsers, reports) split into clauses.
#include "database/DBSQLUtils.h"
#include "foundation/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Fills the caller's seven parts and returns the text composed from them. The array is taken by
// reference so that its length is checked at compile time; an exception from either step is left
// to the caller.
QStringList split(const QStringList& sql, QString (&p)[7])
{
    DecomposeSQLSelectClause(sql, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    QStringList composed;
    ComposeSQLSelectClause(composed, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    return composed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList sql =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    QString first[7];
    QStringList composed;
    // A refusal here only means that the input cannot be split; the same refusal for the composed
    // text below is a failure.
    try {
        composed = split(sql, first);
    } catch (const Exception&) {
        return 0;
    }
    // Splitting what was composed gives the same parts.
    QString second[7];
    try {
        split(composed, second);
    } catch (const Exception&) {
        std::abort();
    }
    for (int k = 0; k < 7; ++k)
        if (first[k] != second[k])
            std::abort();
    // Both edits work in place, so each gets its own copy of the unsplit input.
    QStringList copy = sql;
    DeleteOrderByClauseInSQL(copy);
    (void)GetAliasFromTableName(sql, QStringLiteral("Osoba"));
    QStringList appended = sql;
    AppendToWherePartOfSQLSelectClause(appended, QStringLiteral("x = 1"));
    return 0;
}
