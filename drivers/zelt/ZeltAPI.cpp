/*
 * Runs the exchanges with one terminal over UDP. A command body is composed into a packet of the
 * present length, numbered, finished and sent, and the answer passes checks of size, checksum,
 * identifier and refusal before a command sees it. beginCommunication has to come first, because
 * it opens the socket and learns the firmware and kind on which the packet length depends.
 * sendCommand and requestAnswer then repeat sending and receiving; a false from the receiving side
 * asks for another send, and an exception ends the exchange once the attempts are used up.
 */
#include "drivers/zelt/ZeltAPI.h"

#include "drivers/zelt/ZeltPacket.h"

#include "foundation/RegionalSettings.h"

namespace {
const QString kTimeout = QStringLiteral("Vypršel timeout!");
const QString kBadChecksum = QStringLiteral("Přijat paket s chybným kontrolním součtem!");
const QString kRefusal = QStringLiteral("Přijato chybové hlášení terminálu!\rText hlášení: ");
const QString kUnknownAnswer = QStringLiteral("Přijata naznámá odpověď!");
const QString kWrongAnswer = QStringLiteral("Přijata chybná odpověď terminálu!");

[[noreturn]] void wrongSize(int expected, qsizetype received)
{
    throw ZeltException(QStringLiteral("Přijat paket neočekávané velikosti!\rOčekávaná velikost paketu: ") +
                        IntToStr(expected) + QStringLiteral("\rVelikost přijatého pakretu: ") + IntToStr(received));
}

std::uint8_t byteAt(const QByteArray& bytes, int index)
{
    return std::uint8_t(bytes.at(index));
}
} // namespace

TZeltAPI::TZeltAPI(TTerminalParameters* _params) : params(_params) {}

TZeltAPI::~TZeltAPI() = default;

// Kinds 2 and 9 share one type code, and a number not listed gives an empty string, not an error.
QString TZeltAPI::kindOfProductAsTypeCode(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("DT");
    case 2: return QStringLiteral("RJ");
    case 3: return QStringLiteral("OT");
    case 4: return QStringLiteral("VT");
    case 6: return QStringLiteral("VBT");
    case 8: return QStringLiteral("FAB");
    case 9: return QStringLiteral("RJ");
    case 10: return QStringLiteral("RJ_VT");
    default: return QString();
    }
}

QString TZeltAPI::nakCodeText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Hodnota je mimo rozsah paměti v terminálu.");
    case 2: return QStringLiteral("Chyba kontrolního součtu příkazu přijatého terminálem.");
    case 3: return QStringLiteral("Chybný příkaz.");
    case 4: return QStringLiteral("V terminálu nejsou žádné další záznamy.");
    case 5:
        return QStringLiteral("Terminál nepřijal potvrzení přijetí předchozího odeslaného záznamu!\r\n"
                              "Data z terminálu vyčítá pravděpodobně jiný proces!");
    default: return QStringLiteral("Neznámá chyba.");
    }
}

std::uint8_t TZeltAPI::reverseBits(std::uint8_t value)
{
    return ZeltPacket::reverseBits(value);
}

void TZeltAPI::beginCommunication()
{
    UDPClient.open(params->IPAddress, params->UDPPort);
    // Numbering starts afresh, and an acknowledgement left from an earlier reading is dropped
    // before the first packet goes out.
    FPacketID = 0;
    pendingAcknowledgement.clear();
    readFirmawareVersion();
    // The packet length can be settled only after the firmware answer. Kind 2 with firmware 6 gets
    // the old size, the same kind with firmware 7 the current one.
    const bool oldController = (FKindOfProduct == 2 || FKindOfProduct == 9) && FFirmwareVersion <= 6;
    FPacketLength = oldController ? ZeltPacket::OldSize : ZeltPacket::CurrentSize;
}

void TZeltAPI::endCommunication()
{
    // A reading broken off without its end leaves its last record in the
    // terminal for the next reading.
    pendingAcknowledgement.clear();
    UDPClient.close();
}

QByteArray TZeltAPI::newPacket() const
{
    return QByteArray(FPacketLength, '\0');
}

QByteArray TZeltAPI::newCommand(const QByteArray& body) const
{
    QByteArray packet;
    // A body that is too long is refused before anything is sent. The message shows its first byte
    // as two hexadecimal digits, its size and the limit.
    if (!ZeltPacket::compose(packet, FPacketLength, body)) {
        const QString code = QString::number(body.isEmpty() ? 0 : byteAt(body, 0), 16).toUpper().rightJustified(2, u'0');
        throw Exception(QStringLiteral("Příkaz 0x%1 se nevejde do paketu terminálu (%2 bajtů, nejvýše %3)!")
                            .arg(code)
                            .arg(body.size())
                            .arg(ZeltPacket::maxDataOffset(FPacketLength)));
    }
    return packet;
}

std::uint8_t TZeltAPI::packetChecksum(const QByteArray& bytes, int count)
{
    return ZeltPacket::checksum(bytes, count);
}

void TZeltAPI::finishPacket(QByteArray& packet)
{
    // The number grows with each finished packet, repeats included, so receivePacket can tell the
    // answer to the latest send from a late one. Packet forms without an identifier leave the
    // counter alone.
    if (ZeltPacket::hasIdentifier(int(packet.size())))
        ++FPacketID;
    ZeltPacket::finish(packet, FPacketID);
}

void TZeltAPI::sendPacket(QByteArray& packet)
{
    finishPacket(packet);
    UDPClient.send(packet);
}

bool TZeltAPI::checkPacketChecksum(const QByteArray& packet, int attempt)
{
    const ZeltPacket::Decoded decoded = ZeltPacket::decode(packet, FPacketLength);
    if (decoded.verdict == ZeltPacket::Verdict::Ok)
        return true;
    // Attempts count from 1, so with CommAttempts 3 the first two bad packets return false and the
    // third throws.
    if (attempt >= params->CommAttempts)
        throw ZeltException(kBadChecksum);
    return false;
}

bool TZeltAPI::checkPacketID(const QByteArray& packet, std::uint32_t identifier) const
{
    if (!ZeltPacket::hasIdentifier(FPacketLength))
        return true;
    return ZeltPacket::decode(packet, FPacketLength).identifier == identifier;
}

bool TZeltAPI::waitForDatagram(QByteArray& datagram, int& freshWaits)
{
    for (;;) {
        bool fromPeer = false;
        if (UDPClient.receive(datagram, fromPeer, params->CommTimeout) == ZeltUdpSocket::Result::Nothing)
            return false;
        if (fromPeer)
            return true;
        // The counter belongs to the caller and carries over between waits. With CommAttempts 3,
        // the fourth datagram from elsewhere ends the wait.
        if (++freshWaits > params->CommAttempts)
            return false;
    }
}

// False means "send again", true means that packet holds the answer. On the last attempt silence
// and damaged packets throw, so loops that count their attempts come to an end.
bool TZeltAPI::receivePacket(QByteArray& packet, int attempt)
{
    int freshWaits = 0;
    for (;;) {
        QByteArray datagram;
        if (!waitForDatagram(datagram, freshWaits)) {
            if (attempt < params->CommAttempts)
                return false;
            throw ZeltException(kTimeout);
        }
        // A wrong size throws at once, even with attempts left.
        if (datagram.size() != FPacketLength)
            wrongSize(FPacketLength, datagram.size());
        if (ZeltPacket::decode(datagram, FPacketLength).verdict != ZeltPacket::Verdict::Ok)
            return checkPacketChecksum(datagram, attempt);
        if (!checkPacketID(datagram, FPacketID)) {
            // A late answer to an earlier request: wait again, without
            // counting an attempt, but not for ever.
            if (++freshWaits > params->CommAttempts) {
                if (attempt < params->CommAttempts)
                    return false;
                throw ZeltException(kTimeout);
            }
            continue;
        }
        if (ZeltPacket::isRefusal(datagram)) {
            const int code = byteAt(datagram, 2);
            // Refusals 2 and 3 concern a command that arrived damaged or unrecognised, so while
            // attempts remain they are handed on as a packet; a caller that checks the answer's
            // shape then sends again. Other codes throw at once.
            if ((code == 2 || code == 3) && attempt < params->CommAttempts) {
                packet = datagram;
                return true;
            }
            throw ZeltException(kRefusal + nakCodeText(code));
        }
        packet = datagram;
        return true;
    }
}

bool TZeltAPI::receiveAck(int attempt)
{
    QByteArray packet = newPacket();
    if (!receivePacket(packet, attempt))
        return false;
    if (ZeltPacket::isAcknowledgement(packet))
        return true;
    if (attempt >= params->CommAttempts)
        throw ZeltException(kUnknownAnswer);
    return false;
}

void TZeltAPI::sendCommand(const QByteArray& body)
{
    QByteArray packet = newCommand(body);
    int attempt = 0;
    do {
        // The same packet is finished anew on each pass, so a repeat carries a fresh number where
        // the form has one.
        sendPacket(packet);
        ++attempt;
    } while (!receiveAck(attempt));
}

QByteArray TZeltAPI::requestAnswer(const QByteArray& body, int answerLength, int answerCode,
                                   const QString& wrongAnswerText)
{
    QByteArray request = newCommand(body);
    int attempt = 0;
    for (;;) {
        sendPacket(request);
        ++attempt;
        QByteArray answer = newPacket();
        if (!receivePacket(answer, attempt))
            continue;
        // A negative length or code switches that comparison off. An answer of another shape uses
        // up an attempt just as silence does.
        if ((answerLength >= 0 && byteAt(answer, 0) != answerLength) ||
            (answerCode >= 0 && byteAt(answer, 1) != answerCode)) {
            if (attempt >= params->CommAttempts)
                throw ZeltException(wrongAnswerText.isEmpty() ? kWrongAnswer : wrongAnswerText);
            continue;
        }
        return answer;
    }
}

void TZeltAPI::readFirmawareVersion()
{
    try {
        int attempt = 0;
        for (;;) {
            // The request is composed on each pass because the packet length may change within
            // this loop. receivePacket cannot serve here, as it refuses a datagram of another
            // size.
            QByteArray request = newCommand(QByteArray(1, char(0xB8)));
            sendPacket(request);
            ++attempt;
            QByteArray datagram;
            int freshWaits = 0;
            if (!waitForDatagram(datagram, freshWaits)) {
                if (attempt < params->CommAttempts)
                    continue;
                throw ZeltException(kTimeout);
            }
            if (datagram.size() == ZeltPacket::OldSize && FPacketLength == ZeltPacket::CurrentSize) {
                // An old controller answers in its own form: ask again in it.
                FPacketLength = ZeltPacket::OldSize;
                // The probe in the wrong form is not counted as an attempt. This cannot repeat,
                // since the length is now the old size and the condition no longer holds.
                --attempt;
                continue;
            }
            if (datagram.size() != FPacketLength)
                wrongSize(FPacketLength, datagram.size());
            if (!checkPacketChecksum(datagram, attempt))
                continue;
            // The expected answer is 3, 0xB8, firmware, kind; the last two decide the packet
            // length and the record forms used later.
            if (byteAt(datagram, 0) == 3 && byteAt(datagram, 1) == 0xB8) {
                FFirmwareVersion = byteAt(datagram, 2);
                FKindOfProduct = byteAt(datagram, 3);
                return;
            }
            const int code = byteAt(datagram, 2);
            if ((code == 2 || code == 3) && attempt < params->CommAttempts)
                continue;
            throw ZeltException(kRefusal + nakCodeText(code));
        }
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při příjmu verze firmware. "), QString());
        throw;
    }
}
