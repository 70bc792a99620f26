// Bytes a notification server sends back to one call of the client.
#include "foundation/ConfigurationContainer.h"
#include "terminal-agents/notification/NotificationClient.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Reads the input as a server's reply to one prepared CANTEEN_EVENT message. A
// TNotificationClientException is an ordinary refusal; any other exception leaves the function and
// ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    auto params = TGConfigurationContainer::Create();
    // The message type is set before the read, which receives these parameters.
    NeedChildContainer(params.get(), QStringLiteral("_msg"))
        ->currentSetString(QStringLiteral("_MessageType"), QStringLiteral("CANTEEN_EVENT"), true);
    try {
        ReadNotificationReply(in, params.get(), 0);
    } catch (const TNotificationClientException&) {
    }
    return 0;
}
