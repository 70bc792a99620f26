/*
 * Builds Zelt requests and exchanges them with an agent over a loopback UDP socket.
 * connectionTest() and terminalRequest() both end in frame(), which lays out length, body, ID and
 * checksum; isValid() and idOf() read the same layout back from the answers. send() needs both
 * open() and setAgent() first, in either order. exchange() loops over send() and receive() and
 * picks its answer by the packet ID, while receive() keeps each datagram of the agent in
 * m_answers, also those exchange() passes over.
 */
#include "OnLineTerminalSimulator.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::uint32_t loopbackOf(int hostByte)
{
    return (127u << 24) | std::uint32_t(hostByte & 0xFF);
}

} // namespace

std::uint8_t OnLineTerminalSimulator::checksum(const QByteArray& bytes, int count)
{
    int sum = 0;
    for (int i = 0; i < count && i < bytes.size(); ++i) {
        sum += std::uint8_t(bytes[i]);
        // The carry goes back in at once, so sum stays within 0 .. 255: 0xF0 + 0x20 = 272 becomes
        // 17.
        if (sum > 255)
            sum = sum - 256 + 1;
    }
    return std::uint8_t(sum);
}

QByteArray OnLineTerminalSimulator::frame(const QByteArray& body, std::uint32_t id)
{
    QByteArray p(PacketSize, '\0');
    const int n = int(body.size());
    p[0] = char(n);
    for (int i = 0; i < n && 1 + i < PacketSize; ++i)
        p[1 + i] = body[i];
    // n = 56 is the longest body with room behind it: the ID in 57 .. 60, the checksum in 61. A
    // longer one gets neither, and its bytes beyond 61 are dropped.
    if (n + 5 < PacketSize) {
        p[n + 1] = char(id & 0xFF);
        p[n + 2] = char((id >> 8) & 0xFF);
        p[n + 3] = char((id >> 16) & 0xFF);
        p[n + 4] = char((id >> 24) & 0xFF);
        // Comes last because the sum covers n, the body and the ID.
        p[n + 5] = char(checksum(p, n + 5));
    }
    return p;
}

QByteArray OnLineTerminalSimulator::connectionTest(const QByteArray& data, std::uint32_t id)
{
    return frame(QByteArray(1, char(0xA3)) + data, id);
}

QByteArray OnLineTerminalSimulator::terminalRequest(std::uint8_t subCode, const QByteArray& fromByte5,
                                                    std::uint32_t id, std::uint8_t productKind,
                                                    std::uint8_t firmware)
{
    // Index i of the body becomes byte i + 1 of the packet, so the sub-code lands in byte 4 and
    // fromByte5 starts at byte 5.
    QByteArray body;
    body.append(char(0xE0));
    body.append(char(productKind));
    body.append(char(firmware));
    body.append(char(subCode));
    body.append(fromByte5);
    return frame(body, id);
}

QByteArray OnLineTerminalSimulator::eventRecord(const QByteArray& card, const Moment& at, std::uint8_t menuType,
                                                std::uint8_t menuItem, std::uint8_t count)
{
    // A short card is padded with zeros and a long one cut, so the day stays at packet byte 10.
    QByteArray r = card.left(5);
    while (r.size() < 5)
        r.append('\0');
    r.append(char(at.day));
    r.append(char(at.month));
    r.append(char(at.hour));
    r.append(char(at.minute));
    r.append(char(at.second));
    r.append(char(at.year - 2000));
    r.append(char(menuType));
    r.append(char(menuItem));
    r.append(char(count));
    return r;
}

QByteArray OnLineTerminalSimulator::cardQuery(const QByteArray& card, const Moment& at, std::uint8_t menuType,
                                              std::uint8_t menuItem, std::uint32_t id)
{
    return terminalRequest(1, eventRecord(card, at, menuType, menuItem, 1), id);
}

QByteArray OnLineTerminalSimulator::orderQuery(const QByteArray& card, const std::array<Slot, 3>& meals,
                                               std::uint32_t id)
{
    QByteArray r = card.left(5);
    while (r.size() < 5)
        r.append('\0');
    // slots at 10 .. 12, 14 .. 16 and 18 .. 20, one unused byte between
    for (int i = 0; i < 3; ++i) {
        r.append(char(meals[std::size_t(i)].menuType));
        r.append(char(meals[std::size_t(i)].menuItem));
        r.append(char(meals[std::size_t(i)].count));
        if (i < 2)
            r.append('\0');
    }
    // Card, three slots and two separators make 5 + 9 + 2 = 16 bytes; with the four in front of
    // them n is 20.
    return terminalRequest(12, r, id);
}

QByteArray OnLineTerminalSimulator::dispense(std::uint8_t subCode, const QByteArray& card, const Moment& at,
                                             std::uint8_t menuType, std::uint8_t menuItem, std::uint8_t count,
                                             std::uint32_t id)
{
    return terminalRequest(subCode, eventRecord(card, at, menuType, menuItem, count), id);
}

QByteArray OnLineTerminalSimulator::event(std::uint8_t subCode, const QByteArray& card, const Moment& at,
                                          std::uint32_t id)
{
    // No meal belongs to an event: type, item and count go as 0, which keeps the record at 14
    // bytes.
    return terminalRequest(subCode, eventRecord(card, at, 0, 0, 0), id);
}

QByteArray OnLineTerminalSimulator::corruptChecksum(QByteArray packet)
{
    const int n = std::uint8_t(packet[0]);
    // XOR with a non-zero value changes the byte whatever it held. When n puts the checksum beyond
    // the packet, the packet comes back unchanged.
    if (n + 5 < packet.size())
        packet[n + 5] = char(std::uint8_t(packet[n + 5]) ^ 0x5A);
    return packet;
}

QByteArray OnLineTerminalSimulator::withDataLength(QByteArray packet, int n)
{
    // The ID and checksum stay where the old n put them, so a reader going by the new n looks for
    // them elsewhere.
    packet[0] = char(n);
    return packet;
}

bool OnLineTerminalSimulator::isValid(const QByteArray& packet)
{
    // Size and n are tested before the checksum is read: with n at most 56 its index n + 5 is at
    // most 61, inside the packet.
    if (packet.size() != PacketSize)
        return false;
    const int n = std::uint8_t(packet[0]);
    if (n > 56)
        return false;
    return std::uint8_t(packet[n + 5]) == checksum(packet, n + 5);
}

std::uint32_t OnLineTerminalSimulator::idOf(const QByteArray& packet)
{
    if (packet.isEmpty())
        return 0;
    const int n = std::uint8_t(packet[0]);
    if (n + 4 >= packet.size())
        return 0;
    return std::uint32_t(std::uint8_t(packet[n + 1])) | std::uint32_t(std::uint8_t(packet[n + 2])) << 8 |
           std::uint32_t(std::uint8_t(packet[n + 3])) << 16 | std::uint32_t(std::uint8_t(packet[n + 4])) << 24;
}

OnLineTerminalSimulator::OnLineTerminalSimulator(int hostByte) : m_hostByte(hostByte < 1 || hostByte > 254 ? 1 : hostByte)
{
}

OnLineTerminalSimulator::~OnLineTerminalSimulator()
{
    close();
}

bool OnLineTerminalSimulator::open(std::uint16_t localPort)
{
    // Opening again gives up the former socket and port first.
    close();
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(loopbackOf(m_hostByte));
    a.sin_port = htons(localPort);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    // With port 0 the system chooses the port at bind, so the number has to be read back from the
    // socket.
    socklen_t len = sizeof a;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
    m_localPort = ntohs(a.sin_port);
    return true;
}

void OnLineTerminalSimulator::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // -1 marks the socket as closed and makes a second close() harmless. The agent's address, the
    // answers and the repeat count are kept.
    m_socket = -1;
    m_localPort = 0;
}

QString OnLineTerminalSimulator::address() const
{
    return QStringLiteral("127.0.0.%1").arg(m_hostByte);
}

bool OnLineTerminalSimulator::setAgent(const QString& address, std::uint16_t port)
{
    in_addr a {};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &a) != 1)
        return false;
    const std::uint32_t host = ntohl(a.s_addr);
    if ((host >> 24) != 127)
        return false;
    // Stored only after both tests, so a refused address leaves the former agent in place.
    m_agentAddress = host;
    m_agentPort = port;
    return true;
}

void OnLineTerminalSimulator::setRetry(int timeoutMs, int attempts)
{
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : 1;
    m_attempts = attempts > 0 ? attempts : 1;
}

bool OnLineTerminalSimulator::send(const QByteArray& datagram)
{
    if (m_socket < 0 || m_agentPort == 0 || (m_agentAddress >> 24) != 127)
        return false;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_agentAddress);
    to.sin_port = htons(m_agentPort);
    return ::sendto(m_socket, datagram.constData(), std::size_t(datagram.size()), 0,
                    reinterpret_cast<sockaddr*>(&to), sizeof to) == datagram.size();
}

std::optional<QByteArray> OnLineTerminalSimulator::receive(int timeoutMs)
{
    if (m_socket < 0)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The limit holds for the whole call: interrupted polls and datagrams from other senders
        // use up the same time and do not restart it.
        const int left = timeoutMs - int(clock.elapsed());
        if (left < 0)
            return std::nullopt;
        pollfd p { m_socket, POLLIN, 0 };
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        // Larger than PacketSize, so an oversized answer shows its real length, up to 2048 bytes,
        // and fails isValid().
        char buffer[2048];
        sockaddr_in from {};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0)
            return std::nullopt;
        // Only the agent's datagrams count.
        if (ntohl(from.sin_addr.s_addr) != m_agentAddress || ntohs(from.sin_port) != m_agentPort)
            continue;
        QByteArray d(buffer, qsizetype(got));
        m_answers.append(d);
        return d;
    }
}

std::optional<QByteArray> OnLineTerminalSimulator::exchange(const QByteArray& packet)
{
    // Each attempt sends the same ID, so a late answer to the first attempt also serves the
    // second.
    const std::uint32_t id = idOf(packet);
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        if (attempt > 0)
            ++m_repeats;
        if (!send(packet))
            return std::nullopt;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Answers passed over do not extend the attempt: at 200 ms and 3 attempts an
            // unanswered exchange ends after about 600 ms.
            const int left = m_timeoutMs - int(clock.elapsed());
            if (left < 0)
                break;
            std::optional<QByteArray> answer = receive(left);
            if (!answer)
                break;
            // A late answer to an earlier packet is not this one's.
            if (isValid(*answer) && idOf(*answer) == id)
                return answer;
        }
    }
    return std::nullopt;
}
