#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A mail server on 127.0.0.1 for tests, speaking just enough SMTP (RFC 5321,
// AUTH PLAIN of RFC 4954) to take messages; it records what each session sent.
// A silent sink accepts connections and never answers until it hangs up.
class TSmtpSink {
public:
    struct Session {
        QStringList commands; // every command line, as received
        QString mailFrom;
        QStringList rcptTo;
        QByteArray data; // the message, dot-stuffing undone
        bool authenticated = false;
    };

    explicit TSmtpSink(bool offerAuth = true, bool silent = false);
    ~TSmtpSink();
    quint16 port() const { return m_port; }
    QList<Session> sessions() const;
    // Waits until the sink has recorded n sessions (false after the time-out):
    // a client's end of a session comes before the sink's record of it.
    bool waitForSessions(int n, int timeoutMs) const;
    int connections() const { return m_connections.load(); }
    // A silent sink closes the connections it holds, as a server that gives
    // up on its clients, so that a test need not wait for their time-out.
    void hangUp() { m_hangUp = true; }

private:
    void run();
    void serve(int fd);

    int m_listen = -1;
    quint16 m_port = 0;
    bool m_offerAuth;
    bool m_silent;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hangUp{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    QList<Session> m_sessions;
    std::thread m_thread;
};

// The header lines of a message (before the blank line), unfolded.
QStringList MessageHeaders(const QByteArray& message);
QString MessageHeader(const QByteArray& message, const QString& name);
// The body, its base64 undone.
QString MessageBody(const QByteArray& message);
// RFC 2047 words of the B form in UTF-8 (one, or several separated by blanks), decoded.
QString DecodeEncodedWord(const QString& word);
