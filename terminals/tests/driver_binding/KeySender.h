/*
 * Delivers one key datagram over loopback UDP from a second thread, so that a test can block in a
 * read meanwhile. The ready socket is bound in the constructor, so readyPort() is valid before
 * start(); run() waits there for a datagram and then sends the key.
 */
#pragma once

#include <QByteArray>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Sends one key to the scripted driver's port once the driver says that
// it listens.
class KeySender : public QThread {
public:
    KeySender(quint16 keyPort, QByteArray key)
        : m_keyPort(keyPort)
        , m_key(std::move(key))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Port 0 let the system choose, so the real number is read back here.
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_readyPort = ntohs(address.sin_port);
        timeval limit { 10, 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~KeySender() override
    {
        // run() uses m_fd, so the thread must end before the descriptor is closed.
        wait();
        ::close(m_fd);
    }
    quint16 readyPort() const { return m_readyPort; }

protected:
    void run() override
    {
        char buffer[16];
        // After ten silent seconds recv fails and no key is sent.
        if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
            return;
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_keyPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_fd, m_key.constData(), size_t(m_key.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
    quint16 m_keyPort;
    quint16 m_readyPort = 0;
    QByteArray m_key;
};
