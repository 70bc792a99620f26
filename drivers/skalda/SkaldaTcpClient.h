#pragma once

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

// Connection failures, time-outs, lost connections and oversized answers.
REFEKTA_DECLARE_EXCEPTION(ESkaldaConnectionError, Exception)

// One blocking TCP connection to the terminal application. Every wait is
// bounded, sends never raise SIGPIPE, and the host's signal handling and
// event loop are left alone: the driver may be called from any thread.
class TSkaldaTcpClient {
public:
    TSkaldaTcpClient() = default;
    ~TSkaldaTcpClient();
    TSkaldaTcpClient(const TSkaldaTcpClient&) = delete;
    TSkaldaTcpClient& operator=(const TSkaldaTcpClient&) = delete;

    void Connect(const QString& host, int port, int timeoutMs);
    void Disconnect();
    bool Connected() const { return m_fd >= 0; }

    void Write(const QByteArray& data, int timeoutMs);
    // One line ended by LF, without the LF and a CR before it. Raises when
    // the line grows beyond maxLength bytes or the deadline passes.
    QByteArray ReadLine(const QElapsedTimer& started, int timeoutMs, int64_t maxLength);
    // Every byte until the peer closes the connection.
    QByteArray ReadUntilClose(const QElapsedTimer& started, int timeoutMs, int64_t maxLength);

private:
    // Waits for data and appends what arrives to m_pending; false when the
    // peer has closed the connection.
    bool Fill(const QElapsedTimer& started, int timeoutMs);

    int m_fd = -1;
    QByteArray m_pending;
};
