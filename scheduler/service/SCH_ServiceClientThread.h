#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

class QIODevice;
class TAbstractSechdulerConnector;
class TAbstractThreadedLogWriter;
class TGConfigurationContainer;
class TSchedulerServiceServerModule;
class TTasksScheduler;

// What one command turn needs besides its streams.
struct TSchedulerServiceTurnContext {
    TAbstractSechdulerConnector* connector = nullptr;
    TAbstractThreadedLogWriter* logWriter = nullptr;
    QString peer; // "address:port"
    // Called after every successful function (the schedule file save); its
    // error is the call's error.
    std::function<void()> afterFunction;
    // How long the request blob may take after its command line.
    int blobTimeoutMs = 60000;
};

enum class TSchedulerServiceTurnResult { Continue, Close };

// One turn of the service side: reads a command line, answers it. The input
// and the output are the same socket in the service; the fuzz target gives
// two buffers.
TSchedulerServiceTurnResult SchedulerServiceTurn(QIODevice& in, QIODevice& out,
                                                 const TSchedulerServiceTurnContext& context);
// Calls one of the 18 functions by name (any letter case) on the request
// container, which becomes the reply. Raises for an unknown name.
void CallSchedulerFunction(const QString& name, TGConfigurationContainer* ccf,
                           TAbstractSechdulerConnector* connector);

// One accepted connection, served on its own thread until either side closes it.
class TSchedulerServiceClientThread : public QThread {
    Q_OBJECT
public:
    TSchedulerServiceClientThread(qintptr socketDescriptor, TSchedulerServiceServerModule* serverModule,
                                  TTasksScheduler* scheduler, TAbstractThreadedLogWriter* logWriter);
    ~TSchedulerServiceClientThread() override;

    // Ends the connection from another thread: its reads return at once.
    void shutdownConnection();
    bool finishedServing() const { return m_done.load(); }

    TSchedulerServiceServerModule* serverModule;
    TTasksScheduler* scheduler;
    TAbstractThreadedLogWriter* logWriter;

protected:
    void run() override;

private:
    qintptr m_descriptor;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_shutdown{false};
    // The descriptor is closed under it, so that a late shutdown never hits
    // a number the system has given to another file meanwhile.
    std::mutex m_fdMutex;
    bool m_closed = false;
};
