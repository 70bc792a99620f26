// The :name references of SQL texts that users write for their own browsers
// and quick filters, and of definitions imported from files.
#include "frame/UserBrowserParam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList names = TUserBrowserParameterList::GetParametersFromSQL(sql).split(QLatin1Char(';'));
    for (const QString& name : names) {
        if (names.size() > 1 && name.isEmpty())
            std::abort();
        for (const QChar c : name)
            if (!(c.isDigit() || c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter())))
                std::abort();
        // Every name is referenced by the text it came from.
        if (!name.isEmpty() && !sql.contains(QLatin1Char(':') + name))
            std::abort();
    }
    QStringList distinct = names;
    if (distinct.removeDuplicates() != 0)
        std::abort();
    return 0;
}
