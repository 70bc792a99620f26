// Rowset XML files as other installations send them: the reader over any
// bytes, and what it accepts written and read back the same.
#include "foundation/Exceptions.h"
#include "frame/RowsetXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TRowset rowset;
    try {
        rowset = RowsetXml::Read(bytes);
    } catch (const Exception&) {
        return 0;
    }
    const QByteArray written = RowsetXml::Write(rowset);
    const TRowset again = RowsetXml::Read(written);
    if (again.columns.size() != rowset.columns.size() || again.rows.size() != rowset.rows.size()
        || RowsetXml::Write(again) != written)
        std::abort();
    return 0;
}
