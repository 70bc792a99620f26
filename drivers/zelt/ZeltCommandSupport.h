#pragma once

// Helpers of the command units of TZeltAPI.

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ZeltCommand {

// Runs an operation and puts its context in front of any failure's message,
// keeping the failure's class.
template <class Operation>
auto withContext(const QString& context, Operation&& operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (Exception& e) {
        e.prependContext(context, QString());
        throw;
    }
}

inline QByteArray command(std::uint8_t code)
{
    return QByteArray(1, char(code));
}

inline std::uint16_t word(const QByteArray& packet, int offset)
{
    return std::uint16_t(std::uint8_t(packet[offset]) | std::uint8_t(packet[offset + 1]) << 8);
}

inline QByteArray littleEndian16(unsigned value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

inline QString hex2(std::uint8_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

} // namespace ZeltCommand
