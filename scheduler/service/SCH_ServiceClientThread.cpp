/*
 * Serves one client connection. Each pass of the thread's loop reads a command line and, for CALL,
 * a blob that fills a container; the named function then runs against the scheduler connector and
 * the same container goes back as the reply. A function that raises still gets an OK reply whose
 * container carries the error, while protocol and transfer failures become an ERR reply. The
 * socket lives on the connection's own thread. Another thread ends the connection through the raw
 * descriptor, and m_closed, guarded by m_fdMutex, tells whether that number still belongs to this
 * connection.
 */
#include "SCH_ServiceClientThread.h"

#include "SCH_LocalSchedulerConnector.h"
#include "SCH_ServiceServerModule.h"

#include "scheduler/model/SCH_AbstractSchedulerConnector.h"
#include "scheduler/model/SchedulerDefaults.h"

#include "foundation/CommandWire.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ThreadedLogWriter.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString ccfItem = QStringLiteral("_ccf");

QString codeOf(TGConfigurationContainer* c)
{
    return c->currentGetString(QStringLiteral("_code"));
}

// The request's "_ccf" node; a missing one is the container's error.
TGConfigurationContainer* requestNode(TGConfigurationContainer* c)
{
    TGConfigurationContainer* node = c->setContext(ccfItem, false);
    c->setContext(QString(), false);
    return node;
}

// Adds the "_ccf" node when it is missing and sets the context back to the root, where the callers
// go on working. The pointer belongs to the container, so clearing the container after this call
// would leave it dangling.
TGConfigurationContainer* replyNode(TGConfigurationContainer* c)
{
    TGConfigurationContainer* node = c->setContext(ccfItem, true);
    c->setContext(QString(), false);
    return node;
}

// A request node taken out of the container, so that clearing the reply does
// not free it while the function reads it.
TGContainerPtr takeRequestNode(TGConfigurationContainer* c)
{
    // Called for its check alone: a missing node raises here, before anything is removed, and the
    // context is back at the root for the removal.
    requestNode(c);
    return c->currentRemoveItem(ccfItem);
}

// Marks the failures that a turn answers with ERR. Its own type keeps them apart from the
// Exception of a scheduler function, which travels inside the reply container.
class TTurnError : public Exception {
public:
    using Exception::Exception;
};

// Gates the connect, exit and disconnect records; failed turns are logged at any level. A null log
// gives false, so a caller may use the pointer after a true result without checking it again.
bool logsEverything(TAbstractThreadedLogWriter* log)
{
    return log && log->logLevel() > 1;
}
} // namespace

// The order inside a branch matters because c is both request and reply: arguments are read or
// taken out before currentClear, and a reply node is made after it. When the scheduler raises, a
// clear placed after the call is skipped, so the container may still hold request values when the
// caller adds the error to it.
void CallSchedulerFunction(const QString& name, TGConfigurationContainer* c, TAbstractSechdulerConnector* s)
{
    auto is = [&](const char* f) { return name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0; };
    if (is("getIsRunningTask")) {
        c->currentClear();
        c->currentSetBoolean(QStringLiteral("result"), s->isRunningTask(), true);
    } else if (is("getTasksExecutingSuspended")) {
        c->currentClear();
        c->currentSetBoolean(QStringLiteral("result"), s->tasksExecutingSuspended(), true);
    } else if (is("saveTaskListToCCF")) {
        c->currentClear();
        s->saveTaskListToCCF(replyNode(c));
    } else if (is("addScheduledTask")) {
        TGContainerPtr node = takeRequestNode(c);
        s->addScheduledTask(node.get());
        c->currentClear();
    } else if (is("updateScheduledTask")) {
        const QString code = codeOf(c);
        TGContainerPtr node = takeRequestNode(c);
        s->updateScheduledTask(code, node.get());
        c->currentClear();
    } else if (is("saveSheduledTaskToCCF")) {
        // The code is copied first, as the clear that follows removes "_code" with the rest of the
        // request.
        const QString code = codeOf(c);
        c->currentClear();
        s->saveSheduledTaskToCCF(code, replyNode(c));
    } else if (is("deleteScheduledTask")) {
        const QString code = codeOf(c);
        s->deleteScheduledTask(code);
        c->currentClear();
    } else if (is("moveScheduledTask")) {
        const QString code = codeOf(c);
        const bool up = c->currentGetBoolean(QStringLiteral("_up"));
        s->moveScheduledTask(code, up);
        c->currentClear();
    } else if (is("executeScheduledTask")) {
        const QString code = codeOf(c);
        s->executeScheduledTask(code);
        c->currentClear();
    } else if (is("requestAbortScheduledTask")) {
        const QString code = codeOf(c);
        s->requestAbortScheduledTask(code);
        c->currentClear();
    } else if (is("saveSheduledTaskListToCCF")) {
        s->saveSheduledTaskListToCCF(replyNode(c));
    } else if (is("loadSheduledTaskListFromCCF")) {
        TGContainerPtr node = takeRequestNode(c);
        s->loadSheduledTaskListFromCCF(node.get());
        c->currentClear();
    } else if (is("saveSMTPSettingsToCCF")) {
        TGConfigurationContainer* node = replyNode(c);
        // The request may have brought a "_ccf" node with content of its own, which must not be
        // mixed into the settings sent back.
        node->currentClear();
        s->saveSMTPSettingsToCCF(node);
        // The stored password never leaves the service.
        if (node->currentIndexOf(QStringLiteral("SMTP_Password")) >= 0)
            node->currentSetString(QStringLiteral("SMTP_Password"), SMTPPasswordPlaceholder, true);
    } else if (is("loadSMTPSettingsFromCCF")) {
        TGContainerPtr node = takeRequestNode(c);
        // A client that read the settings and sends them back unchanged returns the placeholder
        // instead of the password. The stored password is then fetched and put in its place, so
        // that editing another setting does not overwrite it. Any other text is passed on as the
        // new password.
        if (node->currentGetStringDefault(QStringLiteral("SMTP_Password"), QString()) == SMTPPasswordPlaceholder) {
            auto stored = TGConfigurationContainer::Create();
            s->saveSMTPSettingsToCCF(stored.get());
            node->currentSetString(QStringLiteral("SMTP_Password"),
                                   stored->currentGetStringDefault(QStringLiteral("SMTP_Password"), QString()), true);
        }
        s->loadSMTPSettingsFromCCF(node.get());
        c->currentClear();
    } else if (is("saveSheduledTaskStatusToCCF")) {
        const QString code = codeOf(c);
        c->currentClear();
        s->saveSheduledTaskStatusToCCF(code, replyNode(c));
    } else if (is("saveSheduledTaskStatusListToCCF")) {
        s->saveSheduledTaskStatusListToCCF(replyNode(c));
    } else if (is("suspendTasksExecuting")) {
        const bool waitFor = c->currentGetBoolean(QStringLiteral("_waitFor"));
        const bool withAbort = c->currentGetBoolean(QStringLiteral("_withAbortRequest"));
        s->suspendTasksExecuting(waitFor, withAbort);
        c->currentClear();
    } else if (is("resumeTasksExecuting")) {
        s->resumeTasksExecuting();
    } else {
        // Handled like an error of the scheduler itself, so the client finds it inside an OK reply
        // and not as ERR.
        throw Exception(QStringLiteral("Function ") + name + QStringLiteral(" is not supported!"));
    }
}

// The inner try blocks turn an error of their stage into a TTurnError whose prefix names the
// stage, and the outermost one logs it and sends ERR. For example, "CALL nosuch" with a valid blob
// gives "OK nosuch" and a container with ExceptionRaised set to true, while "FOO" gives ERR and
// the connection stays open.
TSchedulerServiceTurnResult SchedulerServiceTurn(QIODevice& in, QIODevice& out,
                                                 const TSchedulerServiceTurnContext& context)
{
    using Result = TSchedulerServiceTurnResult;
    QByteArray raw;
    switch (CommandWire::readLine(in, raw)) {
    case CommandWire::ReadResult::Ok: break;
    case CommandWire::ReadResult::TooLong:
        if (context.logWriter)
            context.logWriter->addLogRecord(QStringLiteral("Exception raised on client connection: ") + context.peer,
                                            QStringLiteral("Příkazový řádek je delší než 64 KiB."));
        return Result::Close;
    default: return Result::Close;
    }
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return Result::Continue;
    const QList<QByteArray> words = line.split(' ');
    const QString first = QString::fromLatin1(words.first());
    bool close = false;
    try {
        if (first.compare(QStringLiteral("EXIT"), Qt::CaseInsensitive) == 0) {
            if (logsEverything(context.logWriter))
                context.logWriter->addLogRecord(QStringLiteral("Client exiting... ") + context.peer, QString());
            CommandWire::writeLine(out, "OK.");
            return Result::Continue;
        }
        if (first.compare(QStringLiteral("CALL"), Qt::CaseInsensitive) != 0)
            throw TTurnError(QStringLiteral("Unknown command:\r\n") + QString::fromLatin1(line));
        QString function;
        // Repeated spaces produce empty words, so the first non-empty one is the name: "CALL
        // getIsRunningTask" splits into "CALL", an empty word and the name at index 2. Words after
        // the name are ignored.
        for (qsizetype i = 1; i < words.size() && function.isEmpty(); ++i)
            function = QString::fromLatin1(words.at(i));
        if (function.isEmpty())
            throw TTurnError(QStringLiteral("Function name is not specified!"));
        auto request = TGConfigurationContainer::Create();
        try {
            CommandWire::readBlob(in, *request, context.blobTimeoutMs);
        } catch (const Exception& e) {
            // What follows on the stream can no longer be told apart from the blob.
            close = true;
            throw TTurnError(QStringLiteral("Receive CCF error!\r") + e.Message());
        }
        try {
            try {
                CallSchedulerFunction(function, request.get(), context.connector);
                // Shares the handler of the function itself, so a failed save is reported as a
                // failed call even though the scheduler has already carried out the change.
                if (context.afterFunction)
                    context.afterFunction();
            } catch (const Exception& e) {
                // The function may have failed while the context was on an inner node, and the two
                // error fields have to go to the root.
                request->setContext(QString(), false);
                request->currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
                request->currentSetString(QStringLiteral("E.message"),
                                          QStringLiteral("Function call error!\rFunction: ") + function
                                              + QStringLiteral("\r") + e.Message(),
                                          true);
            }
        } catch (const Exception& e) {
            // Reached only when recording the error in the container fails as well.
            throw TTurnError(QStringLiteral("Function call error!\rFunction: ") + function + QStringLiteral("\r")
                             + e.Message());
        }
        try {
            CommandWire::writeLine(out, "OK " + function.toLatin1());
            CommandWire::writeBlob(out, *request);
        } catch (const Exception& e) {
            throw TTurnError(QStringLiteral("Send CCF error!\r") + e.Message());
        }
        return Result::Continue;
    } catch (const TTurnError& e) {
        if (context.logWriter)
            context.logWriter->addLogRecord(QStringLiteral("Exception raised on client connection: ") + context.peer,
                                            e.Message());
        if (out.isOpen()) {
            // The message may hold line breaks of its own, as it does for an unknown command, so a
            // line with a single dot marks its end.
            CommandWire::writeLine(out, "ERR");
            CommandWire::writeLine(out, e.Message().toUtf8());
            CommandWire::writeLine(out, ".");
        }
        return close ? Result::Close : Result::Continue;
    }
}

TSchedulerServiceClientThread::TSchedulerServiceClientThread(qintptr socketDescriptor,
                                                             TSchedulerServiceServerModule* serverModule,
                                                             TTasksScheduler* scheduler,
                                                             TAbstractThreadedLogWriter* logWriter)
    : serverModule(serverModule)
    , scheduler(scheduler)
    , logWriter(logWriter)
    , m_descriptor(socketDescriptor)
{
}

// Shutting the connection down first makes a blocked read return; without that, wait() could last
// as long as the client stays silent. A thread that has not reached its loop yet finds the flag
// set and does not enter it.
TSchedulerServiceClientThread::~TSchedulerServiceClientThread()
{
    shutdownConnection();
    wait();
}

void TSchedulerServiceClientThread::shutdownConnection()
{
    // shutdown() does not free the descriptor number, so closing it stays the task of run(). The
    // flag is needed too, for a call that comes between two turns.
    std::lock_guard l(m_fdMutex);
    m_shutdown = true;
    if (!m_closed)
        ::shutdown(int(m_descriptor), SHUT_RDWR);
}

void TSchedulerServiceClientThread::run()
{
    QTcpSocket socket;
    // Once this has run, shutdownConnection no longer touches the descriptor. abort() discards
    // unsent data, so replies have to be flushed before it.
    auto closeSocket = [&] {
        std::lock_guard l(m_fdMutex);
        m_closed = true;
        socket.abort();
    };
    // The socket is created in run() because a QTcpSocket belongs to the thread that makes it.
    // Until this call succeeds it does not own the descriptor, so the failure path closes the
    // number by hand.
    if (!socket.setSocketDescriptor(m_descriptor)) {
        std::lock_guard l(m_fdMutex);
        m_closed = true;
        ::close(int(m_descriptor));
        m_done = true;
        return;
    }
    const QString peer = TSchedulerServiceServerModule::peerText(socket.peerAddress(), socket.peerPort());
    // Checked before any command is read; a refused peer is disconnected without a reply.
    if (!serverModule->admits(socket)) {
        closeSocket();
        m_done = true;
        return;
    }
    if (logsEverything(logWriter))
        logWriter->addLogRecord(QStringLiteral("Client connected ") + peer, QString());
    TLocalSechdulerConnector connector(scheduler);
    TSchedulerServiceTurnContext context;
    context.connector = &connector;
    context.logWriter = logWriter;
    context.peer = peer;
    // Runs on this connection's thread before the reply is written, so the client's answer waits
    // for the save.
    context.afterFunction = [this] { serverModule->saveShedulerIfModified(); };
    context.blobTimeoutMs = serverModule->blobTimeoutMs();
    while (!m_shutdown && socket.state() == QAbstractSocket::ConnectedState) {
        if (SchedulerServiceTurn(socket, socket, context) == TSchedulerServiceTurnResult::Close)
            break;
        // No event loop runs on this thread, so the blocking calls here push the buffered reply
        // out. The wait repeats while data is moving and gives up when 10 seconds pass without a
        // write.
        socket.flush();
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
        }
    }
    // A turn that ended with Close may have left its ERR reply in the buffer, and closeSocket
    // would throw it away.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.flush();
        socket.waitForBytesWritten(1000);
    }
    closeSocket();
    if (logsEverything(logWriter))
        logWriter->addLogRecord(QStringLiteral("Client disconnected."), QString());
    // Set last, because reapFinished joins the thread while holding the module's lock: nothing
    // after this point may call back into the module.
    m_done = true;
}
