// Prepared-report files, read as the preview loads them: what reads back
// writes again and reads back the same.
#include "platform/report/ReportPreparedFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    TfrxPreparedReport prepared;
    try {
        prepared = FrxReadPreparedReport(input);
    } catch (const EFrxPreparedFileError&) {
        return 0;
    }
    const QByteArray again = FrxWritePreparedReport(prepared);
    TfrxPreparedReport reread;
    try {
        reread = FrxReadPreparedReport(again);
    } catch (const EFrxPreparedFileError&) {
        std::abort(); // what the program writes it must read
    }
    if (reread.Pages.size() != prepared.Pages.size() || reread.Outline.size() != prepared.Outline.size()
        || reread.Name != prepared.Name)
        std::abort();
    return 0;
}
