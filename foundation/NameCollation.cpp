#include "NameCollation.h"

#include <QCollator>
#include <QLocale>

namespace {
const QCollator& nameCollator()
{
    // Built once; the first compare initialises it before any other thread
    // can see it, after which it is only read.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        (void)c.compare(QStringLiteral("a"), QStringLiteral("b"));
        (void)c.sortKey(QStringLiteral("a"));
        return c;
    }();
    return collator;
}
} // namespace

int CompareNames(const QString& a, const QString& b)
{
    const int r = nameCollator().compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool SameName(const QString& a, const QString& b)
{
    return CompareNames(a, b) == 0;
}

QCollatorSortKey NameSortKey(const QString& name)
{
    return nameCollator().sortKey(name);
}
