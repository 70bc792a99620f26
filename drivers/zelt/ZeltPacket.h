#pragma once

#include <QByteArray>

#include <cstdint>

// Framing of Zelt packets, shared by the driver and by the on-line agent that
// answers terminals. Byte 0 is n, the offset of the last data byte; byte 1
// the command or answer code. The current form is 62 bytes and carries a
// 32-bit little-endian packet identifier after the data, then the checksum;
// the old form is 53 bytes with the checksum right after the data.
namespace ZeltPacket {

inline constexpr int CurrentSize = 62;
inline constexpr int OldSize = 53;

// The largest n of a form: 56 for 62 bytes, 51 for 53.
int maxDataOffset(int packetLength);
bool hasIdentifier(int packetLength);

// Sum with end-around carry: 0xFF + 0x02 is 0x02, 0x80 + 0x80 is 0x01.
std::uint8_t checksum(const std::uint8_t* bytes, int count);
std::uint8_t checksum(const QByteArray& bytes, int count);

// Bit 0 becomes bit 7 and so on.
std::uint8_t reverseBits(std::uint8_t value);

// A zero packet of the given form holding n = body size, then the body
// (command and data). False when the body does not fit the form.
bool compose(QByteArray& packet, int packetLength, const QByteArray& body);

// Writes the identifier (current form only) and the checksum behind the
// data offset n in byte 0. The packet must be of a known form with n in range.
void finish(QByteArray& packet, std::uint32_t identifier);

enum class Verdict {
    Ok,
    WrongSize,   // not the expected packet length
    BadLength,   // n beyond the form's maximum: nothing behind it is read
    BadChecksum,
};

struct Decoded {
    Verdict verdict = Verdict::WrongSize;
    int n = 0;
    std::uint8_t code = 0;       // byte 1
    std::uint32_t identifier = 0; // current form only
    QByteArray data;             // bytes 2 .. n
};

// Checks a received datagram against the expected form.
Decoded decode(const QByteArray& datagram, int packetLength);

// The answers common to every command.
bool isAcknowledgement(const QByteArray& packet); // 0x01, 0x06
bool isRefusal(const QByteArray& packet);         // 0x02, 0x15, code

} // namespace ZeltPacket
