/*
 * Carries scheduler commands to a service over a TCP socket and turns its replies into containers
 * or exceptions. Each command method builds a fresh container, adds its arguments and hands it to
 * call, which writes a CALL line and the container, then has ReadSchedulerReply read the answer
 * into that same container. Results are taken from it only after call returns, so a failed command
 * leaves the caller's node as it was. The connection must be opened with connect first; the socket
 * is shared by the commands, one request and one reply at a time.
 */
#include "SCH_ServiceClient.h"

#include "foundation/CommandWire.h"
#include "foundation/ConfigurationContainer.h"

#include <QStringList>
#include <QTcpSocket>

namespace {
// Throws the one exception type that the handlers in call and disconnect catch. The noreturn mark
// lets the cases in readReplyLine stand without a break or a return.
[[noreturn]] void fail(const QString& text)
{
    throw TSchedulerServiceClientException(text);
}

QByteArray readReplyLine(QIODevice& device, int timeoutMs)
{
    QByteArray line;
    switch (CommandWire::readLine(device, line, timeoutMs)) {
    case CommandWire::ReadResult::Ok: return line;
    case CommandWire::ReadResult::TooLong: fail(QStringLiteral("Odpověď služby obsahuje příliš dlouhý řádek."));
    case CommandWire::ReadResult::TimedOut: fail(QStringLiteral("Služba neodpověděla včas."));
    default: fail(QStringLiteral("Spojení se službou bylo ukončeno."));
    }
}

// The node's copy under "_ccf" of a request.
void putNode(TGConfigurationContainer* request, TGConfigurationContainer* node)
{
    // setContext moves the request into "_ccf" for the copy, and the context is set again
    // afterwards. Values that belong beside the node, such as "_code", are written before putNode
    // is called.
    node->currentCopyTo(request->setContext(QStringLiteral("_ccf"), true), true);
    request->setContext(QString(), false);
}

void takeNode(TGConfigurationContainer* reply, TGConfigurationContainer* node)
{
    const TGConfigurationContainer* ccf = ChildContainer(reply, QStringLiteral("_ccf"));
    // Checked before the copy, so a reply without the node raises an error and leaves the caller's
    // container untouched.
    if (!ccf)
        fail(QStringLiteral("Odpověď služby neobsahuje data."));
    ccf->currentCopyTo(node, true);
}
} // namespace

// Reads one reply, overwriting the role of the request container with that of the answer. inOrder,
// which may be null, tells the caller whether the reply was read to its end: it can be true even
// when this throws, because an error reported by the service is still a complete reply. The
// timeout is passed to each read separately and does not bound the whole reply.
void ReadSchedulerReply(QIODevice& device, TGConfigurationContainer* request, int timeoutMs, bool* inOrder)
{
    bool ignored = false;
    bool& ok = inOrder ? *inOrder : ignored;
    ok = false;
    const QByteArray head = readReplyLine(device, timeoutMs);
    // Only the first word decides, in either case of letters: "ok 12" is taken as OK. An empty
    // line gives an empty word and ends as an unknown reply.
    const QByteArray first = head.split(' ').first();
    if (first.compare("OK", Qt::CaseInsensitive) != 0) {
        if (first.compare("ERR", Qt::CaseInsensitive) == 0) {
            // The error text follows line by line up to a line holding just a dot. The lines "Disk
            // full", "Retry" and "." give "Chyba služby!", a CR, then "Disk full" and "Retry"
            // parted by CR LF. The rest of the ERR line itself is not used.
            QStringList lines;
            for (;;) {
                const QByteArray line = readReplyLine(device, timeoutMs);
                if (line == ".")
                    break;
                lines.append(QString::fromUtf8(line));
            }
            // Set only after the closing dot has been read; a timeout or a lost connection inside
            // the loop leaves it false, and call then drops the socket.
            ok = true;
            fail(QStringLiteral("Chyba služby!\r") + lines.join(QStringLiteral("\r\n")));
        }
        fail(QStringLiteral("Neznámá odpověď služby:\r") + QString::fromLatin1(head));
    }
    try {
        CommandWire::readBlob(device, *request, timeoutMs);
    } catch (const TSchedulerServiceClientException&) {
        // Passed on unchanged; other errors of the container reader are converted below, so that
        // the handlers in call see them too.
        throw;
    } catch (const Exception& e) {
        fail(e.Message());
    }
    // Must come before the ExceptionRaised test: the reply is fully read by now, so a failure it
    // reports does not cost the connection.
    ok = true;
    if (request->currentGetBooleanDefault(QStringLiteral("ExceptionRaised"), false))
        fail(request->currentGetStringDefault(QStringLiteral("E.message"), QString()));
}

TSchedulerServiceClient::TSchedulerServiceClient(const QString& host, int connectionTimeout, int port)
    : host(host), port(port), connectionTimeout(connectionTimeout)
{
}

// Says goodbye only on a live connection, which can wait for the answer as disconnect does;
// otherwise the owned socket is simply destroyed.
TSchedulerServiceClient::~TSchedulerServiceClient()
{
    if (connected())
        disconnect();
}

bool TSchedulerServiceClient::connected() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A connection the service closed shows only once the socket looks.
    m_socket->waitForReadyRead(0);
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// Drops the connection at once, without sending what is still buffered, and leaves the pointer
// null, which connected and call read as not connected. Calling it again does no harm.
void TSchedulerServiceClient::close()
{
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
}

// Replaces an existing connection and blocks until connected or until connectionTimeout
// milliseconds pass. With raiseExceptionIfError false a failure is silent, so the caller has to
// ask connected afterwards.
void TSchedulerServiceClient::connect(bool raiseExceptionIfError)
{
    close();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(host, quint16(port));
    if (!m_socket->waitForConnected(connectionTimeout)) {
        // Copied before close, which destroys the socket holding the text.
        const QString error = m_socket->errorString();
        close();
        if (raiseExceptionIfError)
            fail(error);
    }
}

void TSchedulerServiceClient::disconnect()
{
    if (!connected()) {
        close();
        return;
    }
    m_socket->write("EXIT\r\n");
    m_socket->flush();
    try {
        readReplyLine(*m_socket, 3000); // the answer is not examined
    } catch (const TSchedulerServiceClientException&) {
    }
    close();
}

// Blocks until the whole reply is in. The container is both input and output, so the caller reads
// results from the object it passed. Errors are rethrown after deciding the socket's fate: it is
// kept after a complete reply on a live connection, so the next command can use it, and closed
// when the reply broke off.
void TSchedulerServiceClient::call(const QString& function, TGConfigurationContainer* request)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        fail(QStringLiteral("Spojení se službou není otevřeno."));
    try {
        // The container is turned into bytes before write is entered, so if that raises an error
        // nothing has been sent.
        m_socket->write("CALL " + function.toLatin1() + "\r\n" + CommandWire::blobBytes(*request));
        // The request has to leave completely before the reply is awaited; -1 sets no time limit.
        while (m_socket->bytesToWrite() > 0)
            if (!m_socket->waitForBytesWritten(-1))
                fail(m_socket->errorString());
        bool inOrder = false;
        try {
            ReadSchedulerReply(*m_socket, request, -1, &inOrder);
        } catch (const TSchedulerServiceClientException&) {
            // A reply the wire could not carry leaves nothing to trust on the stream.
            if (!inOrder || m_socket->state() != QAbstractSocket::ConnectedState)
                close();
            throw;
        }
    } catch (const TSchedulerServiceClientException&) {
        // Covers failures while sending as well. The null test is needed because the inner handler
        // may already have closed the socket.
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            close();
        throw;
    }
}

// The answer comes back as "result" in the container that was sent empty.
bool TSchedulerServiceClient::getIsRunningTask()
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("getIsRunningTask"), c.get());
    return c->currentGetBoolean(QStringLiteral("result"));
}

bool TSchedulerServiceClient::getTasksExecutingSuspended()
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("getTasksExecutingSuspended"), c.get());
    return c->currentGetBoolean(QStringLiteral("result"));
}

void TSchedulerServiceClient::saveTaskListToCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("saveTaskListToCCF"), c.get());
    takeNode(c.get(), ccf);
}

void TSchedulerServiceClient::addScheduledTask(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    putNode(c.get(), ccf);
    call(QStringLiteral("addScheduledTask"), c.get());
}

// The code travels as "_code" beside the new data under "_ccf", so the task to change is named
// apart from its contents.
void TSchedulerServiceClient::updateScheduledTask(const QString& code, TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    putNode(c.get(), ccf);
    call(QStringLiteral("updateScheduledTask"), c.get());
}

void TSchedulerServiceClient::saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    // The command name is text on the wire, spelled "Sheduled"; correcting it here alone would
    // send a different command.
    call(QStringLiteral("saveSheduledTaskToCCF"), c.get());
    takeNode(c.get(), ccf);
}

void TSchedulerServiceClient::deleteScheduledTask(const QString& code)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    call(QStringLiteral("deleteScheduledTask"), c.get());
}

// Sends just a direction, no position; the new order has to be fetched from the service
// afterwards.
void TSchedulerServiceClient::moveScheduledTask(const QString& code, bool up)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    c->currentSetBoolean(QStringLiteral("_up"), up, true);
    call(QStringLiteral("moveScheduledTask"), c.get());
}

void TSchedulerServiceClient::executeScheduledTask(const QString& code)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    call(QStringLiteral("executeScheduledTask"), c.get());
}

// Returns when the service has answered the request; nothing in the reply is examined here to
// learn whether the task has ended.
void TSchedulerServiceClient::requestAbortScheduledTask(const QString& code)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    call(QStringLiteral("requestAbortScheduledTask"), c.get());
}

void TSchedulerServiceClient::saveSheduledTaskListToCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("saveSheduledTaskListToCCF"), c.get());
    takeNode(c.get(), ccf);
}

void TSchedulerServiceClient::loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    putNode(c.get(), ccf);
    call(QStringLiteral("loadSheduledTaskListFromCCF"), c.get());
}

void TSchedulerServiceClient::saveSMTPSettingsToCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("saveSMTPSettingsToCCF"), c.get());
    takeNode(c.get(), ccf);
}

void TSchedulerServiceClient::loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    putNode(c.get(), ccf);
    call(QStringLiteral("loadSMTPSettingsFromCCF"), c.get());
}

void TSchedulerServiceClient::saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("_code"), code, true);
    call(QStringLiteral("saveSheduledTaskStatusToCCF"), c.get());
    takeNode(c.get(), ccf);
}

void TSchedulerServiceClient::saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf)
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("saveSheduledTaskStatusListToCCF"), c.get());
    takeNode(c.get(), ccf);
}

// Both flags are only passed on to the service. As call waits for the reply without a limit, the
// caller is held for as long as the service takes to answer.
void TSchedulerServiceClient::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetBoolean(QStringLiteral("_waitFor"), waitFor, true);
    c->currentSetBoolean(QStringLiteral("_withAbortRequest"), withAbortRequest, true);
    call(QStringLiteral("suspendTasksExecuting"), c.get());
}

void TSchedulerServiceClient::resumeTasksExecuting()
{
    auto c = TGConfigurationContainer::Create();
    call(QStringLiteral("resumeTasksExecuting"), c.get());
}
