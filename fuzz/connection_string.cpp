// Database connection texts ("Provider=...;Data Source=...") as users and
// settings files give them.
#include "foundation/ConnectionStringText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<TConnectionStringItem> items = ParseConnectionString(text);
    QList<QPair<QString, QString>> pairs;
    qsizetype last = -1;
    for (const TConnectionStringItem& item : items) {
        // the items lie in order inside the text
        if (item.start <= last || item.start > item.end || item.end > text.size()
            || (item.hasValue && (item.valueStart <= item.start || item.valueStart > item.end)))
            std::abort();
        last = item.end;
        (void)ConnectionStringValue(text, item.key);
        (void)ConnectionStringHasKey(text, item.key);
        // keys are written as they stand, so only keys a text can carry again
        if (item.hasValue && !item.key.contains(QLatin1Char(';')) && !item.key.contains(QLatin1Char('='))
            && !item.key.contains(QLatin1Char('"')) && !item.key.contains(QLatin1Char('\'')))
            pairs.append({ item.key, item.value });
    }
    (void)MaskConnectionStringPasswords(text);
    (void)MaskConnectionStringPasswords(text, QStringLiteral("***"));
    // what is composed from the values reads back to the same values
    const QString composed = ComposeConnectionString(pairs);
    const QList<TConnectionStringItem> again = ParseConnectionString(composed);
    qsizetype n = 0;
    for (const TConnectionStringItem& item : again) {
        if (item.key.isEmpty() && !item.hasValue)
            continue;
        if (n >= pairs.size() || item.key != pairs[n].first || item.value != pairs[n].second)
            std::abort();
        ++n;
    }
    if (n != pairs.size())
        std::abort();
    // a masked text keeps no password value
    for (const TConnectionStringItem& item : ParseConnectionString(MaskConnectionStringPasswords(composed)))
        if (item.key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 && !item.value.isEmpty())
            std::abort();
    return 0;
}
