/*
 * Carries bytes to and from the terminal over a non-blocking socket, and makes each call look
 * blocking by waiting in poll. Connect and Write measure their own time, while the read methods
 * take a running clock from the caller, so that one deadline can span many reads. Received bytes
 * collect in m_pending; ReadLine cuts lines from it and leaves the rest for the next call.
 * Failures are raised as ESkaldaConnectionError.
 */
#include "drivers/skalda/SkaldaTcpClient.h"

#include <QFile>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Never negative, because poll takes a negative timeout as an endless wait. With a limit of 500 ms
// and 620 ms elapsed the result is 0, which only checks the present state.
int Remaining(const QElapsedTimer& started, int timeoutMs)
{
    const qint64 left = qint64(timeoutMs) - started.elapsed();
    return left > 0 ? int(left) : 0;
}

// poll() for one event until the deadline; EINTR does not shorten the wait.
int WaitFor(int fd, short events, const QElapsedTimer& started, int timeoutMs)
{
    // The result has three cases: the events that occurred, 0 when the time is up, or a negated
    // errno.
    for (;;) {
        pollfd p { fd, events, 0 };
        const int ready = ::poll(&p, 1, Remaining(started, timeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -errno;
        return ready > 0 ? p.revents : 0;
    }
}

[[noreturn]] void TimedOut(int timeoutMs)
{
    throw ESkaldaConnectionError(QStringLiteral("Terminál neodpověděl v časovém limitu %1 ms!").arg(timeoutMs));
}

} // namespace

TSkaldaTcpClient::~TSkaldaTcpClient()
{
    Disconnect();
}

void TSkaldaTcpClient::Connect(const QString& host, int port, int timeoutMs)
{
    // Closing first means that a failed attempt leaves the object disconnected, never on its
    // former peer.
    Disconnect();
    if (host.isEmpty())
        throw ESkaldaConnectionError(QStringLiteral("Není zadána IP adresa terminálu!"));
    const QString endpoint = host + QLatin1Char(':') + QString::number(port);

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc
        = ::getaddrinfo(QFile::encodeName(host).constData(), QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0)
        throw ESkaldaConnectionError(QStringLiteral("Adresu terminálu \"%1\" nelze přeložit: %2")
                                         .arg(host, QString::fromLocal8Bit(::gai_strerror(rc))));

    // One clock serves all addresses of the host: if the first uses 3000 of 5000 ms, 2000 ms
    // remain for the others.
    QElapsedTimer started;
    started.start();
    QString failure;
    for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            failure = SystemText(errno);
            continue;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const int ready = WaitFor(fd, POLLOUT, started, timeoutMs);
                if (ready == 0) {
                    error = ETIMEDOUT;
                } else {
                    // A socket also becomes writable when its connection attempt fails; only
                    // SO_ERROR tells the two apart.
                    socklen_t len = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                }
            }
        }
        if (error != 0) {
            // Each failed address overwrites the text, so the final exception reports the last one
            // tried.
            failure = SystemText(error);
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Setting m_fd also ends the loop, whose condition requires that no connection exists yet.
        m_fd = fd;
    }
    ::freeaddrinfo(found);
    if (m_fd < 0)
        throw ESkaldaConnectionError(QStringLiteral("Nelze se připojit k terminálu %1 - %2").arg(endpoint, failure));
}

// Can be called repeatedly. Unread bytes are dropped with the socket, otherwise they would be
// taken for the start of an answer on the next connection.
void TSkaldaTcpClient::Disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

void TSkaldaTcpClient::Write(const QByteArray& data, int timeoutMs)
{
    if (m_fd < 0)
        throw ESkaldaConnectionError(QStringLiteral("Spojení s terminálem není otevřeno!"));
    QElapsedTimer started;
    started.start();
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL: a peer that has gone fails this call with EPIPE
        // instead of killing the host.
        const ssize_t n = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            // send may accept only part of the data; the next round continues behind it.
            done += n;
            continue;
        }
        const int error = errno;
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            // Any result other than a time-out goes back to send, which reports the actual state
            // of the socket.
            const int ready = WaitFor(m_fd, POLLOUT, started, timeoutMs);
            if (ready == 0)
                throw ESkaldaConnectionError(
                    QStringLiteral("Příkaz nelze odeslat do terminálu v časovém limitu %1 ms!").arg(timeoutMs));
            continue;
        }
        // errno has no meaning when send returned 0, so that case is reported as EPIPE.
        throw ESkaldaConnectionError(
            QStringLiteral("Chyba při odesílání příkazu do terminálu: %1").arg(SystemText(n < 0 ? error : EPIPE)));
    }
}

bool TSkaldaTcpClient::Fill(const QElapsedTimer& started, int timeoutMs)
{
    if (m_fd < 0)
        throw ESkaldaConnectionError(QStringLiteral("Spojení s terminálem není otevřeno!"));
    char chunk[16384];
    for (;;) {
        // Reading comes before waiting: data that has already arrived is delivered even when the
        // deadline has just passed.
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_pending.append(chunk, qsizetype(n));
            return true;
        }
        if (n == 0)
            return false;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK)
            throw ESkaldaConnectionError(
                QStringLiteral("Chyba při čtení odpovědi terminálu: %1").arg(SystemText(error)));
        if (WaitFor(m_fd, POLLIN, started, timeoutMs) == 0)
            TimedOut(timeoutMs);
    }
}

QByteArray TSkaldaTcpClient::ReadLine(const QElapsedTimer& started, int timeoutMs, int64_t maxLength)
{
    // Remembers how far the buffer holds no LF, so a long line arriving in pieces is not searched
    // from its start each time.
    qsizetype searched = 0;
    for (;;) {
        const qsizetype lf = m_pending.indexOf('\n', searched);
        if (lf >= 0) {
            QByteArray line = m_pending.left(lf);
            m_pending.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            // The limit applies to the line without its CR and LF.
            if (line.size() > maxLength)
                break;
            return line;
        }
        // The extra byte allows for a CR whose LF has not arrived. With a limit of 10, 11 pending
        // bytes may still be a valid line, but 12 cannot.
        if (m_pending.size() > maxLength + 1)
            break;
        searched = m_pending.size();
        if (!Fill(started, timeoutMs))
            throw ESkaldaConnectionError(QStringLiteral("Terminál ukončil spojení před koncem odpovědi!"));
    }
    throw ESkaldaConnectionError(QStringLiteral("Řádek odpovědi terminálu je delší než %1 bajtů!").arg(maxLength));
}

// The close of the connection is the only end mark, so a time-out raises instead of returning a
// partial answer. Bytes left over from an earlier ReadLine come first in the result.
QByteArray TSkaldaTcpClient::ReadUntilClose(const QElapsedTimer& started, int timeoutMs, int64_t maxLength)
{
    while (Fill(started, timeoutMs)) {
        if (m_pending.size() > maxLength)
            throw ESkaldaConnectionError(
                QStringLiteral("Binární odpověď terminálu je delší než %1 bajtů!").arg(maxLength));
    }
    QByteArray all;
    all.swap(m_pending);
    return all;
}
