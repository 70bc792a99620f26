#pragma once

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <cstdint>

// A blocking UDP endpoint used synchronously by whichever thread drives the
// terminal. Plain POSIX so that the object does not belong to a thread the
// way a Qt socket does.
class ZeltUdpSocket {
public:
    ZeltUdpSocket() = default;
    ~ZeltUdpSocket();
    ZeltUdpSocket(const ZeltUdpSocket&) = delete;
    ZeltUdpSocket& operator=(const ZeltUdpSocket&) = delete;

    // Resolves the peer (IPv4 address or host name) and creates the socket.
    void open(const QString& host, int port);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    void send(const QByteArray& datagram);

    enum class Result { Datagram, Nothing };
    // Waits up to timeoutMs for one datagram. `fromPeer` tells whether its
    // source address is the peer's. A refused port (an ICMP answer) counts
    // as nothing arriving; other socket errors raise with the system's text.
    Result receive(QByteArray& datagram, bool& fromPeer, int timeoutMs);

private:
    int m_fd = -1;
    sockaddr_in m_peer{};
};
