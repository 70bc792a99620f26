// Datagrams that reach the on-line agent: the size, length and checksum
// checks, then the dispatch of a valid one over one fixed terminal, up to
// the first database call (there is no connection).
#include "foundation/ConfigurationContainer.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestHandler.h"
#include "terminal-agents/online/TerminalSettingsList.h"
#include "terminal-agents/online/ZeltOnlineUtils.h"

#include <cstddef>
#include <cstdint>

namespace {

const TTerminalSettingsList& terminals()
{
    static TTerminalSettingsList* list = [] {
        auto* l = new TTerminalSettingsList;
        TGContainerPtr cc = TGConfigurationContainer::Create();
        cc->setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
        cc->setString(QStringLiteral("Name"), QStringLiteral("Výdej"), true);
        cc->setString(QStringLiteral("Host"), QStringLiteral("127.0.0.5"), true);
        cc->setString(QStringLiteral("Type"), QStringLiteral("VT"), true);
        cc->setString(QStringLiteral("Driver"), QStringLiteral("Zelt_R"), true);
        cc->setInteger(QStringLiteral("Kind"), 1, true);
        l->add(std::make_unique<TTerminalSettings>(*cc));
        return l;
    }();
    return *list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)getPacketID(datagram);
    (void)packetChecksum(datagram);
    if (datagram.size() != OnLinePacketSize || !isPacketValid(datagram))
        return 0;
    TOnLineRequestHandler handler(nullptr, nullptr, nullptr, &terminals());
    TOnLineRequest request(QStringLiteral("127.0.0.5"), 40000, datagram);
    if (handler.handleRequest(nullptr, request)) {
        // every answer is a valid packet with the request's ID
        if (request.responsePacket.size() != OnLinePacketSize || !isPacketValid(request.responsePacket) ||
            getPacketID(request.responsePacket) != request.packetID)
            __builtin_trap();
    }
    return 0;
}
