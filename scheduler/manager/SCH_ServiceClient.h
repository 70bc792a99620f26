#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <memory>

class QIODevice;
class QTcpSocket;
class TGConfigurationContainer;

REFEKTA_DECLARE_EXCEPTION(TSchedulerServiceClientException, Exception)

// Reads the service's answer to one call into the request container: the
// head, then the reply blob or the ERR lines. Raises the client exception for
// an ERR reply, an unknown head, a function's error, and for a reply the wire
// cannot carry (a line over 64 KiB, a blob length below 0 or above 64 MiB, a
// closed connection).
// inOrder tells whether the stream is still fit for the next call.
void ReadSchedulerReply(QIODevice& device, TGConfigurationContainer* request, int timeoutMs = -1,
                        bool* inOrder = nullptr);

// The manager's side of the service command protocol: one call at a time,
// used by one thread.
class TSchedulerServiceClient {
public:
    TSchedulerServiceClient(const QString& host, int connectionTimeout, int port);
    ~TSchedulerServiceClient();
    TSchedulerServiceClient(const TSchedulerServiceClient&) = delete;
    TSchedulerServiceClient& operator=(const TSchedulerServiceClient&) = delete;

    QString host;
    int port;
    int connectionTimeout; // milliseconds
    // False once the connection is closed, by either side.
    bool connected() const;

    void connect(bool raiseExceptionIfError);
    void disconnect();

    bool getIsRunningTask();
    bool getTasksExecutingSuspended();
    void saveTaskListToCCF(TGConfigurationContainer* ccf);
    void addScheduledTask(TGConfigurationContainer* ccf);
    void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf);
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf);
    void deleteScheduledTask(const QString& code);
    void moveScheduledTask(const QString& code, bool up);
    void executeScheduledTask(const QString& code);
    void requestAbortScheduledTask(const QString& code);
    void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf);
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf);
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf);
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf);
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf);
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf);
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest);
    void resumeTasksExecuting();

private:
    void call(const QString& function, TGConfigurationContainer* request);
    void close();

    std::unique_ptr<QTcpSocket> m_socket;
};
