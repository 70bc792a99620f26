#pragma once

#include <QByteArray>

#include <cstdint>

// The framing of the on-line requests and answers, over the driver's own
// ZeltPacket (one implementation for both ends): 62 bytes, n in byte 0, the
// code in byte 1, the packet ID little-endian in bytes n+1 .. n+4, then the
// checksum.
inline constexpr int OnLinePacketSize = 62;
inline constexpr int OnLineMaxDataLength = 56;

// The end-around-carry sum of bytes 0 .. n+4 of the packet.
std::uint8_t packetChecksum(const QByteArray& packet);
// 62 bytes, n at most 56 and a matching checksum.
bool isPacketValid(const QByteArray& packet);
// The ID behind the data; 0 when n points beyond the packet.
std::uint32_t getPacketID(const QByteArray& packet);
// Writes the ID behind the data and then the checksum; the packet must be of
// 62 bytes with n at most 56.
void setPacketIDAndChecksum(QByteArray& packet, std::uint32_t ID);
// Every byte 0, the size kept.
void clearPacket(QByteArray& packet);
