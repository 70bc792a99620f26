// Settings-tree streams: configuration files, CCF columns, agent status.
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input("<");
    input.append(reinterpret_cast<const char*>(data), qsizetype(size));
    TGConfigurationContainer r;
    r.setUnSortedContext("keep/me", true)->currentSetInteger("v", 1, true);
    TGConfigurationContainer* context = r.currentContext();
    const QByteArray before = r.saveToBytes();

    QBuffer stream;
    stream.setData(input);
    stream.open(QIODevice::ReadOnly);
    stream.seek(1);
    try {
        r.loadFromStream(&stream);
    } catch (const Exception&) {
        // a failed load leaves the receiver and the stream as they were
        if (r.saveToBytes() != before || r.currentContext() != context || stream.pos() != 1)
            std::abort();
        return 0;
    }
    if (stream.pos() < 2 || r.currentContext() != &r)
        std::abort();
    // what was read writes and reads back the same
    const QByteArray written = r.saveToBytes();
    TGConfigurationContainer back;
    back.loadFromBytes(written);
    if (!back.currentIsEqual(&r) || back.saveToBytes() != written)
        std::abort();
    return 0;
}
