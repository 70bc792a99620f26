#pragma once

#include "drivers/zelt/ZeltTerminalParameters.h"
#include "drivers/zelt/ZeltUdpSocket.h"

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// A protocol fault of a Zelt terminal; the text is Czech, with the context of
// the failed command in front.
REFEKTA_DECLARE_EXCEPTION(ZeltException, Exception)

// One Zelt terminal over UDP: framing, numbering, checksums, the
// acknowledgement and refusal answers and the bounded retries of every
// exchange. One caller at a time.
class TZeltAPI {
public:
    explicit TZeltAPI(TTerminalParameters* params);
    ~TZeltAPI();
    TZeltAPI(const TZeltAPI&) = delete;
    TZeltAPI& operator=(const TZeltAPI&) = delete;

    void beginCommunication();
    void endCommunication();

    static QString kindOfProductAsTypeCode(int kind);
    void readFirmawareVersion();

    std::uint8_t FirmwareVersion() const { return FFirmwareVersion; }
    std::uint8_t KindOfProduct() const { return FKindOfProduct; }
    std::uint8_t PacketLength() const { return FPacketLength; }
    std::uint32_t PacketID() const { return FPacketID; }

    static QString nakCodeText(int code);
    static std::uint8_t reverseBits(std::uint8_t value);

    // The two exchanges every command is made of. `body` is the command code
    // followed by its data.
    // Sends until the terminal acknowledges.
    void sendCommand(const QByteArray& body);
    // Sends until an answer beginning with n = answerLength and the answer
    // code arrives, and returns the whole answer packet. `wrongAnswerText`
    // is raised when attempts run out on answers of another shape.
    QByteArray requestAnswer(const QByteArray& body, int answerLength, std::uint8_t answerCode,
                             const QString& wrongAnswerText = QString());

protected:
    QByteArray newPacket() const;
    // A packet of the present form holding the body; raises when it does not fit.
    QByteArray newCommand(const QByteArray& body) const;
    static std::uint8_t packetChecksum(const QByteArray& bytes, int count);
    void finishPacket(QByteArray& packet);
    void sendPacket(QByteArray& packet);
    bool checkPacketChecksum(const QByteArray& packet, int attempt);
    bool checkPacketID(const QByteArray& packet, std::uint32_t identifier) const;
    bool receivePacket(QByteArray& packet, int attempt);
    bool receiveAck(int attempt);

    // One wait for a datagram from the terminal's address. Datagrams from
    // elsewhere get a fresh wait, counted in `freshWaits`; once that exceeds
    // the attempts the wait ends as if nothing had arrived.
    bool waitForDatagram(QByteArray& datagram, int& freshWaits);

    TTerminalParameters* params;

    // record receiving (menus, orders, cards and records)
    std::int32_t currCountOfRecord = 0;
    std::int32_t indexOfLastRecord = 0;
    QString lastReceived_keyID;
    TDateTime lastReceived_timestamp = 0;
    std::int32_t lastReceived_operationID = 0;

private:
    ZeltUdpSocket UDPClient;
    std::uint8_t FFirmwareVersion = 0;
    std::uint8_t FKindOfProduct = 0;
    std::uint8_t FPacketLength = 62;
    std::uint32_t FPacketID = 0;
};
