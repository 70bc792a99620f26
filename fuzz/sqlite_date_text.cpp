// Date texts read back from SQLite files and the dialect's SQL functions.
#include "foundation/SQLiteDateText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TDateTime value = 0;
    if (!SQLiteDateTimeFromString(text, value))
        return 0;
    // What was read is written in the one form, which reads back to itself.
    const QString written = SQLiteDateTimeString(value);
    TDateTime again = 0;
    if (!SQLiteDateTimeFromString(written, again) || SQLiteDateTimeString(again) != written)
        std::abort();
    return 0;
}
