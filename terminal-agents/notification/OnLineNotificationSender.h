#pragma once

#include "foundation/ThreadObjectList.h"

#include <QString>

class TAbstractThreadedLogWriter;
class TNotificationMessage;

// Delivers queued messages to the notification server on a thread of its
// own, oldest first, over one connection kept open; one connection attempt a
// second while the server cannot be reached. A message whose sending failed
// is dropped. The queue is bounded: when it is full the oldest messages give
// way, and their number is logged once the sender gets to send again (or
// stops).
class TOnLineNotificationSender : public TThreadObjectList {
    Q_OBJECT
public:
    // Starts at once.
    TOnLineNotificationSender(TAbstractThreadedLogWriter* logWriter, TAbstractThreadedLogWriter* fileLogWriter,
        const QString& _NSHost, int _NSPort, int _connectionTimeout, const QString& _senderType,
        int maxQueuedMessages = DefaultMaxQueuedMessages);
    ~TOnLineNotificationSender() override;

    static constexpr int DefaultMaxQueuedMessages = 10000;

    // The sender owns the message from now on.
    void addMessageToSend(TNotificationMessage* message);

    TAbstractThreadedLogWriter* const dbLogWriter;
    TAbstractThreadedLogWriter* const fileLogWriter;
    const QString NSHost;
    const int NSPort;
    const int connectionTimeout;
    const QString senderType;

protected:
    void Execute() override;

private:
    void log(int above, const QString& description, const QString& comment);
    TNotificationMessage* takeFirst();
    void reportDropped();

    const int m_maxQueued;
    qint64 m_dropped = 0; // guarded by the list's lock
};
