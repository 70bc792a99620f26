/*
 * Builds and parses fixed-length packets that hold a length byte n, n body bytes, an optional
 * four-byte little-endian identifier and a one-byte checksum. compose() has to run before
 * finish(), which locates the trailer from the length byte already stored. decode() reads the same
 * layout back, and both directions infer the identifier's presence from the packet length alone.
 */
#include "drivers/zelt/ZeltPacket.h"

namespace ZeltPacket {

int maxDataOffset(int packetLength)
{
    return packetLength == OldSize ? 51 : 56;
}

bool hasIdentifier(int packetLength)
{
    return packetLength != OldSize;
}

std::uint8_t checksum(const std::uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += bytes[i];
        // The carry wraps back into the sum: 200 + 100 = 300 becomes 45, while exactly 255 stays
        // 255.
        if (sum > 255)
            sum = sum - 256 + 1;
    }
    return std::uint8_t(sum);
}

std::uint8_t checksum(const QByteArray& bytes, int count)
{
    return checksum(reinterpret_cast<const std::uint8_t*>(bytes.constData()), count);
}

std::uint8_t reverseBits(std::uint8_t value)
{
    std::uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit))
            result |= std::uint8_t(0x80u >> bit);
    }
    return result;
}

bool compose(QByteArray& packet, int packetLength, const QByteArray& body)
{
    // Rejecting an oversized body first leaves the caller's packet untouched on failure.
    if (body.size() > maxDataOffset(packetLength))
        return false;
    packet = QByteArray(packetLength, '\0');
    packet[0] = char(body.size());
    for (qsizetype i = 0; i < body.size(); ++i)
        packet[1 + i] = body[i];
    return true;
}

void finish(QByteArray& packet, std::uint32_t identifier)
{
    const int n = std::uint8_t(packet[0]);
    if (hasIdentifier(int(packet.size()))) {
        for (int i = 0; i < 4; ++i)
            packet[n + 1 + i] = char((identifier >> (8 * i)) & 0xFF);
        // The sum covers the length byte, body and identifier, so the identifier must be written
        // first.
        packet[n + 5] = char(checksum(packet, n + 5));
    } else {
        packet[n + 1] = char(checksum(packet, n + 1));
    }
}

Decoded decode(const QByteArray& datagram, int packetLength)
{
    Decoded d;
    if (datagram.size() != packetLength)
        return d;
    d.n = std::uint8_t(datagram[0]);
    d.code = std::uint8_t(datagram[1]);
    // Bounds the received length before it is used as an index for the trailer.
    if (d.n > maxDataOffset(packetLength)) {
        d.verdict = Verdict::BadLength;
        return d;
    }
    const int sumAt = hasIdentifier(packetLength) ? d.n + 5 : d.n + 1;
    if (std::uint8_t(datagram[sumAt]) != checksum(datagram, sumAt)) {
        d.verdict = Verdict::BadChecksum;
        return d;
    }
    if (hasIdentifier(packetLength)) {
        for (int i = 0; i < 4; ++i)
            d.identifier |= std::uint32_t(std::uint8_t(datagram[d.n + 1 + i])) << (8 * i);
    }
    // n includes the code byte, so n = 3 yields the two bytes at offsets 2 and 3.
    if (d.n >= 2)
        d.data = datagram.mid(2, d.n - 1);
    d.verdict = Verdict::Ok;
    return d;
}

bool isAcknowledgement(const QByteArray& packet)
{
    return packet.size() >= 2 && std::uint8_t(packet[0]) == 0x01 && std::uint8_t(packet[1]) == 0x06;
}

bool isRefusal(const QByteArray& packet)
{
    return packet.size() >= 3 && std::uint8_t(packet[0]) == 0x02 && std::uint8_t(packet[1]) == 0x15;
}

} // namespace ZeltPacket
