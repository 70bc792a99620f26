// Bytes a server sends back to one call of the scheduler's client.
#include "foundation/ConfigurationContainer.h"
#include "scheduler/manager/SCH_ServiceClient.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Reads the input as the reply to a request holding one `_code` value.
// TSchedulerServiceClientException is the accepted way to refuse it; an exception of an unrelated
// type escapes and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    auto request = TGConfigurationContainer::Create();
    request->currentSetString(QStringLiteral("_code"), QStringLiteral("X"), true);
    try {
        ReadSchedulerReply(in, request.get(), 0);
    } catch (const TSchedulerServiceClientException&) {
    }
    return 0;
}
