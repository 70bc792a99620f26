#include "terminal-agents/online/OnLineRequest.h"

#include "terminal-agents/online/ZeltOnlineUtils.h"

TOnLineRequest::TOnLineRequest(const QString& _peerIP, std::uint16_t _peerPort, const QByteArray& packet)
    : peerIP(_peerIP), peerPort(_peerPort), packetID(getPacketID(packet)), requestPacket(packet),
      responsePacket(OnLinePacketSize, '\0')
{
    // Shorter datagrams never get here; the padding only keeps every byte
    // index of the decoders inside the copy.
    if (requestPacket.size() < OnLinePacketSize)
        requestPacket.append(QByteArray(OnLinePacketSize - requestPacket.size(), '\0'));
    kindOfProduct = requestByte(2);
    firmwareVersion = requestByte(3);
}
