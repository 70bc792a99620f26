#pragma once

#include "foundation/AgentStatus.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class TChildProcess;
class TProgressObject;
class TSplashWindow;

// Starts one agent program as a child process, asks it for its status over
// its standard input and output, shows that status and its result.
//
// The agent's answer to a status request is one configuration container in
// the stream form; requests are single bytes: 1 status, 2 abort, 3 end.
class TAgentExecutor : public QThread {
    Q_OBJECT
public:
    static constexpr int DefaultStatusReadTimeoutMs = 60000;

    TAgentExecutor(const QString& _agentFileName, const QString& _agentParameters, const QString& _agentPath);
    TAgentExecutor(const QString& _agentFileName, const QString& _agentParameters, TAgentStatus* _status,
                   const QString& _agentPath);
    // For callers that compose values (a user name with blanks or quotes):
    // each entry reaches the agent as one argument, whatever it holds.
    TAgentExecutor(const QString& _agentFileName, const QStringList& _agentArguments, const QString& _agentPath);
    ~TAgentExecutor() override;

    TAgentStatus* status() const { return FStatus; }

    void launchAgent(bool _pipeCLient, bool _automaticStatusRefresh, int _statusRefreshInterval);
    // Virtual for launchers that stand in for an agent they did not start.
    virtual int getAgentExitCode(bool _waitFor);
    virtual void killAgent(bool _raiseExceptionIfError);
    virtual void sendAbortRequest();
    // The agent's process id; 0 before the start.
    qint64 agentProcessId() const;
    void loadStatusFormAgent();
    void closeAgentCommunication();
    void showStatus();
    void hideStatus();
    void showCompletionMsg();
    void waitForAgent(bool _showStatus, bool _showMessages);

    // How long one status read may wait for the agent's answer.
    void setStatusReadTimeout(int ms) { m_statusReadTimeoutMs = ms; }
    // Whether the last status read gave up waiting.
    bool statusReadTimedOut() const { return m_timedOut.load(); }
    // The program and arguments of the last start.
    QString programPath() const;
    QStringList arguments() const;

    QString AgentFileName;
    QString AgentPath;
    QString AgentParameters;
    QStringList AgentArguments;
    bool StatusIsExternal = false;
    bool PipeClient = false;
    bool AutomaticStatusRefresh = false;
    int StatusRefreshInterval = 50;
    bool AbortRequestSent = false;
    int shownStatusType = 0;
    bool shownAbortAvailable = false;
    QString shownStatusWindowCaption;

protected:
    void run() override; // the polling thread

private:
    void init();
    void sendRequest(quint8 request);
    void stopPolling();
    bool havePollingThread() const;

    TAgentStatus* FStatus = nullptr;
    std::unique_ptr<TChildProcess> m_process;
    std::mutex m_pipeMutex; // requests and answers never interleave
    std::atomic<bool> m_terminate{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<int> m_statusReadTimeoutMs{DefaultStatusReadTimeoutMs};
    bool m_argumentList = false;
    TProgressObject* m_progress = nullptr;
    TSplashWindow* m_splash = nullptr;
};
