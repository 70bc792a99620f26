/*
 * Exchanges UDP datagrams with one terminal through a plain IPv4 socket. Opening resolves the peer
 * and stores its address; sending uses that address for each datagram, and receiving compares it
 * with the source of what arrives. The socket is never connected, so datagrams from other hosts
 * can arrive too and are handed over with fromPeer set to false. Failures are raised as
 * ZeltException, except a refused port, which is left to show up as a missing answer.
 */
#include "drivers/zelt/ZeltUdpSocket.h"

#include "drivers/zelt/ZeltAPI.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
// The error number comes in as an argument so that it is read from errno before the string
// building here can overwrite it.
[[noreturn]] void systemError(const char* what, int error)
{
    throw ZeltException(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}
} // namespace

ZeltUdpSocket::~ZeltUdpSocket()
{
    close();
}

// The descriptor and peer are stored last, so an open that throws leaves the object closed, even
// if it was open before.
void ZeltUdpSocket::open(const QString& host, int port)
{
    close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    const QByteArray name = host.trimmed().toLocal8Bit();
    if (name.isEmpty())
        throw ZeltException(QStringLiteral("Není zadána IP adresa terminálu!"));
    // inet_pton returns 1 for a dotted IPv4 address, which needs no name lookup. Anything else
    // goes to the resolver, and the first IPv4 address it finds is used; the port set above stays.
    if (inet_pton(AF_INET, name.constData(), &peer.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int rc = getaddrinfo(name.constData(), nullptr, &hints, &found);
        if (rc != 0 || !found)
            throw ZeltException(QStringLiteral("Adresu terminálu \"%1\" nelze přeložit: %2")
                                    .arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
        peer.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        systemError("socket", errno);
    m_fd = fd;
    m_peer = peer;
}

void ZeltUdpSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a second close harmless, as when the destructor follows an explicit
    // close.
    m_fd = -1;
}

void ZeltUdpSocket::send(const QByteArray& datagram)
{
    if (m_fd < 0)
        throw ZeltException(QStringLiteral("Spojení s terminálem není otevřeno!"));
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
        if (sent >= 0)
            return;
        if (errno == EINTR)
            continue;
        // A refusal of an earlier datagram may surface here; the receive
        // attempts decide what it means.
        if (errno == ECONNREFUSED)
            return;
        systemError("sendto", errno);
    }
}

ZeltUdpSocket::Result ZeltUdpSocket::receive(QByteArray& datagram, bool& fromPeer, int timeoutMs)
{
    if (m_fd < 0)
        throw ZeltException(QStringLiteral("Spojení s terminálem není otevřeno!"));
    using Clock = std::chrono::steady_clock;
    // A fixed deadline on the steady clock keeps interrupted waits within the total: with 200 ms
    // and a signal after 50, the next poll gets about 150. A timeout of zero or less returns
    // Nothing without polling.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Result::Nothing;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            systemError("poll", errno);
        }
        if (ready == 0)
            return Result::Nothing;
        char buffer[2048];
        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        // MSG_TRUNC reports the datagram's real size even when it is longer
        // than the buffer, so an oversized packet is refused by its size.
        const ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&source),
                                       &sourceLength);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == ECONNREFUSED)
                return Result::Nothing;
            systemError("recvfrom", errno);
        }
        const qsizetype kept = std::min<qsizetype>(got, qsizetype(sizeof buffer));
        datagram = QByteArray(buffer, kept);
        if (got > kept)
            datagram.resize(got, '\0'); // only its size matters: it is refused
        // Only the address is compared, not the port, so an answer sent from another port of the
        // same host still counts as the peer's.
        fromPeer = source.sin_family == AF_INET && source.sin_addr.s_addr == m_peer.sin_addr.s_addr;
        return Result::Datagram;
    }
}
