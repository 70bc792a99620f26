#pragma once

#include "foundation/TObject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// One datagram a terminal sent and the answer built for it; it moves from the
// manager to one handler and then to the response queue, never shared.
class TOnLineRequest : public TObject {
public:
    TOnLineRequest(const QString& _peerIP, std::uint16_t _peerPort, const QByteArray& packet);

    QString peerIP;
    std::uint16_t peerPort = 0;
    std::uint32_t packetID = 0;
    std::uint8_t kindOfProduct = 0;
    std::uint8_t firmwareVersion = 0;
    QByteArray requestPacket;
    QByteArray responsePacket;
    // False when the handler built no answer (the request failed or is
    // not answered); the main loop then only learns the outcome.
    bool answered = false;

    std::uint8_t requestByte(int index) const
    {
        return index < requestPacket.size() ? std::uint8_t(requestPacket[index]) : 0;
    }
};
