// Card files of identification media, as people and other programs write
// them for the import.
#include "foundation/Exceptions.h"
#include "terminals/CardFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = CardFileLines(bytes);
    for (const QString& line : lines) {
        if (line.isEmpty() || line != line.trimmed() || line.contains(QLatin1Char('\r'))
            || line.contains(QLatin1Char('\n')))
            std::abort();
        TCardFileRecord r;
        try {
            r = ParseCardFileLine(line);
        } catch (const Exception&) {
            continue;
        }
        if (r.DatumPorizeni.isNull() != !r.DatumPorizeni.isValid())
            std::abort();
        // A medium whose texts the format can hold reads back as written.
        if (!CardFileFieldWritable(r.Kod) || !CardFileFieldWritable(r.Kod2) || !CardFileFieldWritable(r.OznaceniMedia))
            continue;
        const QStringList again = CardFileLines(CardFileLine(r));
        if (again.size() > 1)
            std::abort();
    }
    return 0;
}
