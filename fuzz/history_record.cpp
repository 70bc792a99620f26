// Lines of a terminal's data log, each decoded as the log import decodes it:
// empty lines and lines of another first character are skipped; a line that
// decodes writes itself again as a line that decodes to the same fields.
#include "terminals/HistoryPendingRecord.h"

#include "foundation/Exceptions.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool same(const TPendingRecord& a, const TPendingRecord& b)
{
    return a.isOrderRec == b.isOrderRec && a.inTerminalID == b.inTerminalID && a.keyID == b.keyID
        && a.menuItem == b.menuItem && a.menuType == b.menuType && a.menuCount == b.menuCount && a.day == b.day
        && a.timeStamp == b.timeStamp && a.overrideSameMealType == b.overrideSameMealType
        && a.successful == b.successful;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TPendingRecord record;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.isEmpty() || (l.at(0) != QLatin1Char('#') && l.at(0) != QLatin1Char('$')))
            continue;
        try {
            record.setTextRecord(l);
        } catch (const Exception& e) {
            // A refused line says so, naming itself.
            if (!e.Message().startsWith(QStringLiteral("Chyba při dekódování textového záznamu objednávky/výdeje!"))
                || !e.Message().contains(l))
                std::abort();
            continue;
        }
        // Terminal and key texts holding ';' cannot come from a line.
        if (record.inTerminalID.contains(QLatin1Char(';')) || record.keyID.contains(QLatin1Char(';')))
            std::abort();
        const TPendingRecord again(record.getTextRecord());
        if (!same(again, record))
            std::abort();
    }
    return 0;
}
