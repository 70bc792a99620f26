// Filter files (.flt) as the filter list takes them in: the container read
// from the stream, then its file keys checked and taken out. Refusals are
// fine, crashes are not.
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "frame/BrwsrFlt.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TGConfigurationContainer file;
    QBuffer stream;
    stream.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    stream.open(QIODevice::ReadOnly);
    try {
        file.loadFromStream(&stream);
    } catch (const Exception&) {
        return 0;
    }
    for (const bool mayOwnSQL : { false, true }) {
        for (const QString& extended : { QString(), QStringLiteral("Sestava") }) {
            try {
                const TFilterFileContent content
                    = TBrowserFilter::ReadFilterFile(file, QStringLiteral("TBrwOsoby"), extended, mayOwnSQL);
                (void)TBrowserFilter::HoldsOwnCondition(*content.filter);
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}
