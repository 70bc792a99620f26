/*
 * Runs a small mail server on the loopback interface with one background thread. The constructor
 * opens the listening socket and starts the thread; the accept loop holds one SMTP dialogue at a
 * time, and each finished dialogue is appended to the session list under a mutex, which test
 * threads copy or wait on. Stop and hang-up requests are atomic flags that the loop polls. The
 * free functions at the end take a recorded message apart: headers, body and encoded words.
 */
#include "platform/os/testsupport/SmtpSink.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; otherwise SIGPIPE would end the whole test process.
bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

TSmtpSink::TSmtpSink(bool offerAuth, bool silent) : m_offerAuth(offerAuth), m_silent(silent)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() below reads back which one it was.
    a.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, because run() uses the listening socket as soon as it begins.
    m_thread = std::thread([this] { run(); });
}

TSmtpSink::~TSmtpSink()
{
    // The flag must be set before the join, and the socket closed after it, since the loop still
    // polls that socket. A dialogue waiting for a line sees the flag only when its own poll
    // returns, after at most ten seconds.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

QList<TSmtpSink::Session> TSmtpSink::sessions() const
{
    std::lock_guard l(m_mutex);
    return m_sessions;
}

bool TSmtpSink::waitForSessions(int n, int timeoutMs) const
{
    std::unique_lock l(m_mutex);
    // The predicate is tested before waiting too, so sessions recorded before the call count.
    return m_recorded.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return m_sessions.size() >= n; });
}

void TSmtpSink::run()
{
    std::vector<int> silentOnes;
    while (!m_stop) {
        // exchange() reads and clears the request in one step. The held descriptors belong to this
        // thread alone, so they need no lock.
        if (m_hangUp.exchange(false)) {
            for (int fd : silentOnes)
                ::close(fd);
            silentOnes.clear();
        }
        pollfd p{m_listen, POLLIN, 0};
        // The 20 ms limit bounds how long an idle loop takes to notice m_stop or m_hangUp.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted on accept, so connections() can be ahead of sessions(); silent connections are
        // counted but never recorded.
        ++m_connections;
        if (m_silent) {
            silentOnes.push_back(fd);
            continue;
        }
        serve(fd);
        ::close(fd);
    }
    for (int fd : silentOnes)
        ::close(fd);
}

void TSmtpSink::serve(int fd)
{
    Session s;
    QByteArray buffer;
    // Received bytes stay in buffer between calls, as one recv() may bring several lines or part
    // of one: "NOOP\r\nQU" yields "NOOP" and leaves "QU" for the next call. False means ten idle
    // seconds, a closed or failed connection, or a stop.
    auto readLine = [&](QByteArray& line) -> bool {
        for (;;) {
            const qsizetype nl = buffer.indexOf("\r\n");
            if (nl >= 0) {
                line = buffer.left(nl);
                buffer.remove(0, nl + 2);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0 || m_stop)
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
        }
    };
    sendAll(fd, "220 sink.test ESMTP\r\n");
    QByteArray line;
    while (readLine(line)) {
        s.commands.append(QString::fromUtf8(line));
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "EHLO") {
            sendAll(fd, m_offerAuth ? QByteArray("250-sink.test\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n")
                                    : QByteArray("250-sink.test\r\n250 8BITMIME\r\n"));
        } else if (verb == "HELO") {
            sendAll(fd, "250 sink.test\r\n");
        } else if (verb == "AUTH") {
            s.authenticated = true;
            // "AUTH PLAIN" alone has two words, so the credentials are asked for with 334 and read
            // as a line of their own; with a third word they came along. Their content is not
            // checked.
            if (line.split(' ').size() < 3) {
                sendAll(fd, "334 \r\n");
                QByteArray response;
                if (!readLine(response))
                    break;
            }
            sendAll(fd, "235 2.7.0 Authentication successful\r\n");
        } else if (verb == "MAIL") {
            // Keeps all that follows the first colon: "MAIL FROM:<a> SIZE=10" is recorded as "<a>
            // SIZE=10".
            s.mailFrom = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            sendAll(fd, "250 OK\r\n");
        } else if (verb == "RCPT") {
            s.rcptTo.append(QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed());
            sendAll(fd, "250 OK\r\n");
        } else if (verb == "DATA") {
            sendAll(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
            QByteArray dataLine;
            while (readLine(dataLine)) {
                // The end mark must be tested before a leading dot is removed: "." ends the
                // message, while "..x" is stored as ".x".
                if (dataLine == ".")
                    break;
                if (dataLine.startsWith('.'))
                    dataLine.remove(0, 1);
                s.data += dataLine + "\r\n";
            }
            sendAll(fd, "250 OK queued\r\n");
        } else if (verb == "QUIT") {
            sendAll(fd, "221 Bye\r\n");
            break;
        } else if (verb == "RSET" || verb == "NOOP") {
            sendAll(fd, "250 OK\r\n");
        } else {
            sendAll(fd, "502 Command not implemented\r\n");
        }
    }
    {
        // Reached however the dialogue ended, so a session broken off is recorded too. The block
        // releases the lock before the waiters are woken.
        std::lock_guard l(m_mutex);
        m_sessions.append(s);
    }
    m_recorded.notify_all();
}

QStringList MessageHeaders(const QByteArray& message)
{
    const qsizetype end = message.indexOf("\r\n\r\n");
    QStringList out;
    for (const QByteArray& l : message.left(end).split('\n')) {
        QString line = QString::fromUtf8(l);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A continuation line is joined with its leading blank kept: "Subject: a" and " b" become
        // "Subject: a b".
        if (!out.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))))
            out.last() += line;
        else
            out.append(line);
    }
    return out;
}

QString MessageHeader(const QByteArray& message, const QString& name)
{
    // The first header of that name wins; its value is all after the first colon, so "X: a:b"
    // gives "a:b".
    for (const QString& h : MessageHeaders(message))
        if (h.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return h.section(QLatin1Char(':'), 1).trimmed();
    return QString();
}

QString MessageBody(const QByteArray& message)
{
    const qsizetype end = message.indexOf("\r\n\r\n");
    QByteArray b64 = message.mid(end + 4);
    b64.replace("\r\n", "");
    return QString::fromUtf8(QByteArray::fromBase64(b64));
}

QString DecodeEncodedWord(const QString& text)
{
    // Blanks between encoded words (a folded header) are no part of the text.
    const QString prefix = QStringLiteral("=?utf-8?B?");
    // Bytes of all words are collected before decoding, so a UTF-8 character split across two
    // words comes out whole.
    QByteArray bytes;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts)) {
        // One word of another form replaces the whole result with this marker, dropping what was
        // decoded before it.
        if (!word.startsWith(prefix, Qt::CaseInsensitive) || !word.endsWith(QStringLiteral("?=")))
            return QStringLiteral("<not an encoded word: %1>").arg(word);
        // The 10 characters of the prefix and the 2 of "?=" are cut off: "=?utf-8?B?YQ==?=" leaves
        // "YQ==", which is "a".
        bytes += QByteArray::fromBase64(word.mid(prefix.size(), word.size() - prefix.size() - 2).toLatin1());
    }
    return QString::fromUtf8(bytes);
}
