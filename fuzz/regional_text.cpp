// Numbers and dates typed by users or read from import files.
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"

#include <cstddef>
#include <cstdint>

// Puts one input through the number, date-time and integer parsers. A value that parses as a
// number or date-time is formatted back, and the raw text also serves as a FormatDateTime pattern.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    double f = 0;
    TDateTime dt = 0;
    int i = 0;
    if (TryStrToFloat(text, f))
        (void)FloatToStr(f);
    if (TryStrToDateTime(text, dt))
        (void)DateTimeToStr(dt);
    (void)TryStrToInt(text, i);
    try {
        (void)FormatDateTime(text, 46000.5);
    } catch (const Exception&) {
    }
    return 0;
}
