#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QTcpSocket;
class TGConfigurationContainer;
class TNotificationMessage;

REFEKTA_DECLARE_EXCEPTION(TNotificationClientException, Exception)

// Reads the server's answer to one call into the parameter container: the
// head, then the result blob or the ERR lines. Raises the client exception for
// an ERR answer, an unknown head, a function's error, and for an answer the
// wire cannot carry (a line over CommandWire::MaxLineLength, a blob length
// below 0 or above CommandWire::MaxBlobLength, a connection closed, a wait
// longer than timeoutMs). inOrder tells whether the stream is fit for the next
// call; stop, when given, ends a wait early as a failure.
void ReadNotificationReply(QIODevice& device, TGConfigurationContainer* params, int timeoutMs, bool* inOrder = nullptr,
    const std::function<bool()>& stop = {});

// The client of the notification server: one TCP connection, one call at a
// time, used by one thread (the one that created it).
class TNotificationClient {
public:
    TNotificationClient(const QString& host, int port, int connectionTimeout, const QString& senderType);
    ~TNotificationClient();
    TNotificationClient(const TNotificationClient&) = delete;
    TNotificationClient& operator=(const TNotificationClient&) = delete;

    // False once the connection is closed, by either side.
    bool connected() const;
    void connect(bool raiseExceptionIfError);
    // "EXIT", one answer line waited for at most 3000 ms, and the connection closed.
    void disconnect();

    // One remote call: the parameters go out, the result comes back in them.
    void callFunction(const QString& functionName, TGConfigurationContainer* params);

    void setReceiverFlag(bool value);
    void setMonitorFlag(bool value);
    void clearReceivingFilterList();
    void addReceivingFilter(const QString& messageType, const QString& tokenList);
    // These set the kind and the sender type on the caller's message.
    void sendMessage(TNotificationMessage* msg);
    // Null when the server has no message.
    std::unique_ptr<TNotificationMessage> receiveMessage();
    // True: msg now holds the answer; false: msg stays as it was sent.
    bool sendRequest(TNotificationMessage* msg, int timeoutMS);
    bool sendAnswer(TNotificationMessage* msg, const QString& receiverID);

    // Ends waits for the server early (the sender's thread being stopped).
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    QString host() const { return FHost; }
    int port() const { return FPort; }

private:
    void close();
    void putMessage(TGConfigurationContainer* params, TNotificationMessage* msg, int kind);

    std::unique_ptr<QTcpSocket> idTCPClient;
    QString FHost;
    int FPort;
    int FConnectionTimeout; // milliseconds, for connecting and for each answer
    QString FSenderType;
    std::function<bool()> m_stop;
};
