/*
 * Runs the sending loop on the object's own thread while other threads add messages to the
 * inherited list. Execute() connects when needed, takes the oldest message out of the list and
 * sends it, and after an error disconnects so that the next pass connects anew. The list's lock
 * guards both the queue and the drop counter, and is not held while sending or logging.
 */
#include "OnLineNotificationSender.h"

#include "terminal-agents/notification/NotificationClient.h"
#include "terminal-agents/notification/NotificationMessage.h"

#include "foundation/Format.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/os/Translation.h"

#include <memory>

TOnLineNotificationSender::TOnLineNotificationSender(TAbstractThreadedLogWriter* logWriter,
    TAbstractThreadedLogWriter* _fileLogWriter, const QString& _NSHost, int _NSPort, int _connectionTimeout,
    const QString& _senderType, int maxQueuedMessages)
    : TThreadObjectList(false)
    , dbLogWriter(logWriter)
    , fileLogWriter(_fileLogWriter)
    , NSHost(_NSHost)
    , NSPort(_NSPort)
    , connectionTimeout(_connectionTimeout)
    , senderType(_senderType)
    , m_maxQueued(maxQueuedMessages > 0 ? maxQueuedMessages : 1)
{
    // Comes last, because the thread may read the members set above as soon as it runs.
    AfterConstruction();
}

TOnLineNotificationSender::~TOnLineNotificationSender()
{
    // The thread must end before the members go, since Execute() uses them up to its last line.
    stopThread();
    // The unsent messages go with the list, which owns them.
}

void TOnLineNotificationSender::addMessageToSend(TNotificationMessage* message)
{
    Add(message);
    // The message under way is out of the list, so only waiting ones give way.
    writeLock();
    // With a limit of 10000 and 10001 messages waiting, the oldest one is deleted and m_dropped
    // grows by one.
    while (list.size() > m_maxQueued) {
        delete list.takeFirst();
        ++m_dropped;
    }
    writeUnlock();
}

TNotificationMessage* TOnLineNotificationSender::takeFirst()
{
    // The caller owns the message it gets; an empty list gives null.
    writeLock();
    TObject* first = list.isEmpty() ? nullptr : list.takeFirst();
    writeUnlock();
    return static_cast<TNotificationMessage*>(first);
}

void TOnLineNotificationSender::log(int above, const QString& description, const QString& comment)
{
    // A writer gets the record when its level is higher than the given number: log(0, ...) needs
    // level 1, log(1, ...) level 2. Either writer may be null.
    for (TAbstractThreadedLogWriter* writer : { dbLogWriter, fileLogWriter })
        if (writer && writer->logLevel() > above)
            writer->addLogRecord(description, comment);
}

void TOnLineNotificationSender::reportDropped()
{
    writeLock();
    // The count is taken and reset in one locked step, so a message dropped during the logging
    // below counts for the next report.
    const qint64 dropped = m_dropped;
    m_dropped = 0;
    writeUnlock();
    if (dropped > 0)
        log(0, _(QStringLiteral("Zprávy pro notification server byly zahozeny!")),
            Format(_(QStringLiteral("Fronta zpráv pro notification server %s byla plná, proto bylo zahozeno %d "
                                    "nejstarších zpráv.")),
                { NSHost + QLatin1Char(':') + QString::number(NSPort), dropped }));
}

void TOnLineNotificationSender::Execute()
{
    const QString server = NSHost + QLatin1Char(':') + QString::number(NSPort);
    try {
        auto client = std::make_unique<TNotificationClient>(NSHost, NSPort, connectionTimeout, senderType);
        // Lets a stop request end a wait for the server that is already under way inside the
        // client.
        client->setStopCheck([this] { return Terminated(); });
        while (!Terminated()) {
            if (!client->connected()) {
                try {
                    client->connect(true);
                    log(1,
                        Format(_(QStringLiteral("Spojení s notification serverem %s úspěšně navázáno.")), { server }),
                        QString());
                } catch (const std::exception& e) {
                    // An error that comes while the thread is being stopped ends the loop without
                    // a log record.
                    if (Terminated())
                        break;
                    log(1,
                        Format(
                            _(QStringLiteral("Chyba při navázání spojení s notification serverem %s !")), { server }),
                        ExceptionMessage(e));
                    Sleep(1000);
                    continue;
                }
            }
            // The message has left the list before it is sent, and the pointer frees it after
            // success and error alike, so it is not sent twice.
            if (std::unique_ptr<TNotificationMessage> message { takeFirst() }) {
                reportDropped();
                try {
                    client->sendMessage(message.get());
                } catch (const std::exception& e) {
                    // Makes connected() false, so the next pass starts on a new connection instead
                    // of one left in the middle of an answer.
                    client->disconnect();
                    if (Terminated())
                        break;
                    log(1,
                        Format(_(QStringLiteral("Chyba při odesílání zprávy na notification server %s !")), { server }),
                        ExceptionMessage(e));
                    Sleep(1000);
                }
                Sleep(1);
            } else {
                // Nothing to send: an added message ends the wait at once.
                Sleep(1000);
            }
        }
        client->disconnect();
    } catch (const std::exception& e) {
        log(0, _(QStringLiteral("Chyba odesílatele zpráv na notification server!")), ExceptionMessage(e));
    }
    // Also reached after an exception, and reports the drops that no later send would have
    // reported.
    reportDropped();
}
