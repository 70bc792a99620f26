/*
 * Speaks a request and reply protocol with the notification server over one blocking TCP socket.
 * Each public operation packs its arguments into a container, and callFunction sends it as a CALL
 * line plus a blob, then has ReadNotificationReply read the answer back into the same container.
 * Failures surface as TNotificationClientException, and whether the reply was read to its end
 * decides if the connection survives them. connect() must have succeeded before an operation is
 * called, and calls must not overlap, since replies carry nothing here that matches them to
 * requests.
 */
#include "NotificationClient.h"

#include "terminal-agents/notification/NotificationMessage.h"

#include "foundation/CommandWire.h"
#include "foundation/ConfigurationContainer.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

namespace {
// Waits are cut into slices so that a sender being stopped need not wait for
// a server that has stopped answering.
constexpr int WaitSlice = 50;
// Milliseconds, applied separately to sending EXIT and to awaiting its answer, so a goodbye can
// take up to about 6000 in total.
constexpr int ExitAnswerWait = 3000;

[[noreturn]] void fail(const QString& text)
{
    throw TNotificationClientException(text);
}

// Reads the pieces of one reply under a single deadline, which starts at construction and is not
// renewed per line. With 5000 ms, a first line that takes 4000 leaves 1000 for everything after
// it.
class TReplyWait {
public:
    // A negative timeout means no deadline. A device that is not a socket is accepted too, but
    // then all the data must already be readable, because until() fails as soon as it would have
    // to wait.
    TReplyWait(QIODevice& device, int timeoutMs, const std::function<bool()>& stop)
        : m_device(device)
        , m_socket(qobject_cast<QAbstractSocket*>(&device))
        , m_deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs))
        , m_stop(stop)
    {
    }

    template <typename Ready> void until(const Ready& ready)
    {
        while (!ready()) {
            // Whatever a closed connection left in the buffer is read first.
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                fail(QStringLiteral("Spojení s notification serverem bylo ukončeno."));
            if (m_stop && m_stop())
                fail(QStringLiteral("Čekání na odpověď notification serveru bylo přerušeno."));
            if (m_deadline.hasExpired())
                fail(QStringLiteral("Notification server neodpověděl včas."));
            // A deadline that never expires reports -1 as its remaining time, which the clamp
            // would turn into 0 and a busy loop; hence the fixed slice. With 120 ms left, the
            // waits are at most 50, 50 and 20.
            const qint64 left = m_deadline.isForever() ? WaitSlice : m_deadline.remainingTime();
            m_socket->waitForReadyRead(int(std::clamp<qint64>(left, 0, WaitSlice)));
        }
    }

    QByteArray line()
    {
        // Also ends once too many bytes have arrived without a line end, so an endless line is
        // refused instead of being buffered until the deadline.
        until([this] { return m_device.canReadLine() || m_device.bytesAvailable() > CommandWire::MaxLineLength + 1; });
        QByteArray text;
        if (CommandWire::readLine(m_device, text, 0) != CommandWire::ReadResult::Ok)
            fail(QStringLiteral("Odpověď notification serveru obsahuje příliš dlouhý řádek."));
        return text;
    }

    void blob(TGConfigurationContainer& container)
    {
        until([this] { return m_device.bytesAvailable() >= 4; });
        // Peeking leaves the length prefix in the stream, where readBlob expects to find it. Bytes
        // 00 00 01 00 give 256, so the next wait is for 260 bytes, prefix included.
        const QByteArray head = m_device.peek(4);
        const qint32 length = qFromBigEndian<qint32>(head.constData());
        // A length the wire refuses fails in readBlob before anything is allocated.
        if (length >= 0 && length <= CommandWire::MaxBlobLength)
            until([this, length] { return m_device.bytesAvailable() >= 4 + qint64(length); });
        try {
            CommandWire::readBlob(m_device, container, 0);
        } catch (const Exception& e) {
            // Converted to the client's own exception type, the one callFunction catches in order
            // to drop the connection.
            fail(e.Message());
        }
    }

private:
    QIODevice& m_device;
    QAbstractSocket* m_socket;
    QDeadlineTimer m_deadline;
    // Held by reference, so the caller's function must outlive this object.
    const std::function<bool()>& m_stop;
};

void sendBytes(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs, const std::function<bool()>& stop)
{
    const QDeadlineTimer deadline(timeoutMs);
    socket.write(bytes);
    socket.flush(); // what fits goes out at once, even when the wait is cut short
    // An empty buffer means the system has taken the bytes, not that the server has read them.
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            fail(socket.errorString());
        if (stop && stop())
            fail(QStringLiteral("Odesílání na notification server bylo přerušeno."));
        if (deadline.hasExpired())
            fail(QStringLiteral("Notification server nepřijal data včas."));
        socket.waitForBytesWritten(int(std::clamp<qint64>(deadline.remainingTime(), 0, WaitSlice)));
    }
}
} // namespace

// Reads one reply and throws for any kind of error in it. inOrder, which may be null, tells the
// caller whether the reply was consumed completely, so that the next read starts at a new reply.
// params is touched only after an OK line and must not be null then.
void ReadNotificationReply(QIODevice& device, TGConfigurationContainer* params, int timeoutMs, bool* inOrder,
    const std::function<bool()>& stop)
{
    bool ignored = false;
    bool& ok = inOrder ? *inOrder : ignored;
    ok = false;
    TReplyWait wait(device, timeoutMs, stop);
    const QByteArray head = wait.line();
    const QByteArray first = head.split(' ').first();
    if (first.compare("OK", Qt::CaseInsensitive) != 0) {
        if (first.compare("ERR", Qt::CaseInsensitive) == 0) {
            // The error text runs up to a line holding a single dot. The lines a, b and the dot
            // give "Chyba služby!", a carriage return, then a and b joined by CR LF.
            QStringList lines;
            for (;;) {
                const QByteArray line = wait.line();
                if (line == ".")
                    break;
                lines.append(QString::fromUtf8(line));
            }
            // Set before throwing: the error block has been read to its end, so the connection
            // stays usable.
            ok = true;
            fail(QStringLiteral("Chyba služby!\r") + lines.join(QStringLiteral("\r\n")));
        }
        fail(QStringLiteral("Neznámá odpověď notification serveru:\r") + QString::fromLatin1(head));
    }
    wait.blob(*params);
    // The blob is complete here, so an exception reported inside it is an ordinary failed call and
    // does not cost the connection.
    ok = true;
    if (params->currentGetBooleanDefault(QStringLiteral("ExceptionRaised"), false))
        fail(params->currentGetStringDefault(QStringLiteral("E.message"), QString()));
}

TNotificationClient::TNotificationClient(
    const QString& host, int port, int connectionTimeout, const QString& senderType)
    : FHost(host)
    , FPort(port)
    , FConnectionTimeout(connectionTimeout)
    , FSenderType(senderType)
{
}

// Can block while the goodbye is sent and answered. The last close() also drops a socket that is
// no longer connected.
TNotificationClient::~TNotificationClient()
{
    if (connected())
        disconnect();
    close();
}

bool TNotificationClient::connected() const
{
    if (!idTCPClient || idTCPClient->state() != QAbstractSocket::ConnectedState)
        return false;
    // A connection the server closed shows only once the socket looks.
    idTCPClient->waitForReadyRead(0);
    return idTCPClient->state() == QAbstractSocket::ConnectedState;
}

// Discards unsent data at once and may be called repeatedly; afterwards callFunction throws until
// connect() succeeds again.
void TNotificationClient::close()
{
    if (idTCPClient)
        idTCPClient->abort();
    idTCPClient.reset();
}

// Drops any earlier connection first, without a goodbye. A failed attempt leaves no socket behind,
// and with raiseExceptionIfError false the caller learns of it only by asking connected().
void TNotificationClient::connect(bool raiseExceptionIfError)
{
    close();
    idTCPClient = std::make_unique<QTcpSocket>();
    idTCPClient->connectToHost(FHost, quint16(FPort));
    const QDeadlineTimer deadline(FConnectionTimeout);
    QString error;
    while (idTCPClient->state() != QAbstractSocket::ConnectedState) {
        if (idTCPClient->state() == QAbstractSocket::UnconnectedState) {
            error = idTCPClient->errorString();
            break;
        }
        if (m_stop && m_stop()) {
            error = QStringLiteral("Navazování spojení bylo přerušeno.");
            break;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("Spojení s notification serverem se nepodařilo navázat včas.");
            break;
        }
        idTCPClient->waitForConnected(int(std::clamp<qint64>(deadline.remainingTime(), 0, WaitSlice)));
    }
    if (error.isEmpty())
        return;
    close();
    if (raiseExceptionIfError)
        fail(error);
}

// Client exceptions are swallowed, because the connection is closed whether or not the goodbye
// gets through.
void TNotificationClient::disconnect()
{
    if (!connected()) {
        close();
        return;
    }
    try {
        // The goodbye goes out even while stopping (its own limit bounds it);
        // only the wait for its answer gives way to the stop.
        sendBytes(*idTCPClient, QByteArrayLiteral("EXIT\r\n"), ExitAnswerWait, {});
        TReplyWait(*idTCPClient, ExitAnswerWait, m_stop).line(); // the answer is not examined
    } catch (const TNotificationClientException&) {
    }
    close();
}

// params is both input and output: its content goes out as the blob and the reply is read back
// into it. Sending and reading each get the full FConnectionTimeout, so with 5000 a call may last
// about 10000 ms.
void TNotificationClient::callFunction(const QString& functionName, TGConfigurationContainer* params)
{
    if (!idTCPClient || idTCPClient->state() != QAbstractSocket::ConnectedState)
        fail(QStringLiteral("Spojení s notification serverem není navázáno."));
    bool inOrder = false;
    try {
        sendBytes(*idTCPClient, "CALL " + functionName.toLatin1() + "\r\n" + CommandWire::blobBytes(*params),
            FConnectionTimeout, m_stop);
        ReadNotificationReply(*idTCPClient, params, FConnectionTimeout, &inOrder, m_stop);
    } catch (const TNotificationClientException&) {
        // An answer the wire could not carry leaves nothing to trust on the stream.
        if (!inOrder)
            close();
        throw;
    }
}

// Stamps kind and sender type on the caller's own message, which keeps them afterwards; this must
// precede the copy, or the copy would lack them.
void TNotificationClient::putMessage(TGConfigurationContainer* params, TNotificationMessage* msg, int kind)
{
    msg->setKind(TNotificationMessageKind(kind));
    msg->setSenderType(FSenderType);
    msg->currentCopyTo(NeedChildContainer(params, QStringLiteral("_msg")), true);
}

void TNotificationClient::setReceiverFlag(bool value)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetBoolean(QStringLiteral("_value"), value, true);
    callFunction(QStringLiteral("setReceiverFlag"), c.get());
}

void TNotificationClient::setMonitorFlag(bool value)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetBoolean(QStringLiteral("_value"), value, true);
    callFunction(QStringLiteral("setMonitorFlag"), c.get());
}

// The empty container is still needed, as callFunction sends one and reads the reply into it.
void TNotificationClient::clearReceivingFilterList()
{
    auto c = TGConfigurationContainer::Create();
    callFunction(QStringLiteral("clearReceivingFilterList"), c.get());
}

void TNotificationClient::addReceivingFilter(const QString& messageType, const QString& tokenList)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_messageType"), messageType, true);
    c->currentSetString(QStringLiteral("_tokenList"), tokenList, true);
    callFunction(QStringLiteral("addReceivingFilter"), c.get());
}

// Returning without an exception is the only sign of success; the reply's content is not examined.
void TNotificationClient::sendMessage(TNotificationMessage* msg)
{
    auto c = TGConfigurationContainer::Create();
    putMessage(c.get(), msg, nmkSimple);
    callFunction(QStringLiteral("sendMessage"), c.get());
}

// Null means the reply held no message; failures throw. The message is loaded while the container
// that owns its data still exists.
std::unique_ptr<TNotificationMessage> TNotificationClient::receiveMessage()
{
    auto c = TGConfigurationContainer::Create();
    callFunction(QStringLiteral("receiveMessage"), c.get());
    const TGConfigurationContainer* msg = ChildContainer(c.get(), QStringLiteral("_msg"));
    return msg ? TNotificationMessage::load(msg) : nullptr;
}

// On true, msg has been overwritten with the answer; on false it keeps its content apart from the
// kind and sender type. timeoutMS only travels to the server, while the local wait stays bound by
// FConnectionTimeout, so it should be the shorter of the two.
bool TNotificationClient::sendRequest(TNotificationMessage* msg, int timeoutMS)
{
    auto c = TGConfigurationContainer::Create();
    putMessage(c.get(), msg, nmkRequest);
    c->currentSetInteger(QStringLiteral("_timeoutMS"), timeoutMS, true);
    callFunction(QStringLiteral("sendRequest"), c.get());
    const bool result = c->currentGetBoolean(QStringLiteral("result"));
    if (result) {
        const TGConfigurationContainer* answer = ChildContainer(c.get(), QStringLiteral("_msg"));
        if (!answer)
            fail(QStringLiteral("Odpověď notification serveru neobsahuje zprávu!"));
        msg->assign(answer);
    }
    return result;
}

// A false result comes from the server's reply and leaves the connection open, whereas transport
// and service errors throw.
bool TNotificationClient::sendAnswer(TNotificationMessage* msg, const QString& receiverID)
{
    auto c = TGConfigurationContainer::Create();
    putMessage(c.get(), msg, nmkAnswer);
    c->currentSetString(QStringLiteral("_receiverID"), receiverID, true);
    callFunction(QStringLiteral("sendAnswer"), c.get());
    return c->currentGetBoolean(QStringLiteral("result"));
}
