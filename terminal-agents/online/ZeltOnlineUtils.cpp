/*
 * Reads, checks and finishes the agent's packets, leaving the checksum arithmetic, the validity
 * test and the finishing to ZeltPacket; only finding the ID and clearing are done here.
 */
#include "terminal-agents/online/ZeltOnlineUtils.h"

#include "drivers/zelt/ZeltPacket.h"

std::uint8_t packetChecksum(const QByteArray& packet)
{
    if (packet.isEmpty())
        return 0;
    // n = 8 covers 13 bytes, 0 .. 12; a shorter packet is summed only to its end.
    const int count = int(std::uint8_t(packet[0])) + 5;
    return ZeltPacket::checksum(packet, count < packet.size() ? count : int(packet.size()));
}

bool isPacketValid(const QByteArray& packet)
{
    return ZeltPacket::decode(packet, OnLinePacketSize).verdict == ZeltPacket::Verdict::Ok;
}

std::uint32_t getPacketID(const QByteArray& packet)
{
    if (packet.isEmpty())
        return 0;
    const int n = std::uint8_t(packet[0]);
    if (n + 4 >= packet.size())
        return 0;
    std::uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id |= std::uint32_t(std::uint8_t(packet[n + 1 + i])) << (8 * i);
    return id;
}

void setPacketIDAndChecksum(QByteArray& packet, std::uint32_t ID)
{
    ZeltPacket::finish(packet, ID);
}

void clearPacket(QByteArray& packet)
{
    packet.fill('\0');
}
