// SELECT texts that users write, read for the tables their FROM parts name
// and given a restriction for each.
#include "database/DBSQLFromPart.h"
#include "database/DBSQLUtils.h"
#include "foundation/Exceptions.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)ParseSQLFromPart(text);
    } catch (const Exception&) {
    }
    QStringList given;
    QString restricted;
    try {
        restricted = RestrictSQLSelectText(text, [&](const QString& table, const QString& alias, int depth) {
            if (table.isEmpty() || alias.isEmpty())
                std::abort();
            const QString condition = QStringLiteral("(%1.R%2 = 1)").arg(alias).arg(depth);
            given.append(condition);
            return condition;
        });
    } catch (const Exception&) {
        return 0;
    }
    // Every table named got its condition into the text, which still splits.
    for (const QString& condition : given)
        if (!restricted.contains(condition))
            std::abort();
    try {
        QString p[7];
        DecomposeSQLSelectClause(restricted.split(QLatin1Char('\n')), p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    } catch (const Exception&) {
        std::abort();
    }
    return 0;
}
