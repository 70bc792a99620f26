#pragma once

#include "foundation/AgentStatus.h"
#include "foundation/DateTimeValue.h"
#include "foundation/MultiReadSingleWriteLock.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class TGConfigurationContainer;
class TProgressObject;
class TSplashWindow;

// The running agent's own state: progress, result, log. With -showStatus it
// shows a status window; with -master it answers the starting program over
// standard input and output (1 status, 2 abort, 3 end).
class TAgentStatusNotificator : public QThread {
    Q_OBJECT
public:
    TAgentStatusNotificator(const QString& _agentName, bool _showStatusWindow, bool _pipeServer);
    // The same on other handles than standard input and output.
    TAgentStatusNotificator(const QString& _agentName, bool _showStatusWindow, bool _pipeServer, int inputFd,
                            int outputFd);
    ~TAgentStatusNotificator() override;

    bool abortRequest() const;
    int statusType() const;
    QString currStatusWindowCaption() const;
    bool abortAvailable() const;
    TDateTime startTime() const;
    TDateTime endTime() const;
    bool isRunning() const;
    void setIsRunning(bool value);
    int agentResult() const;
    void setAgentResult(int value);
    int progressMax() const;
    void setProgressMax(int value);
    int progressCurr() const;
    void setProgressCurr(int value);
    QString progressMessage() const;
    void setProgressMessage(const QString& value);
    QString finalMessage() const;
    void setFinalMessage(const QString& value);

    void waitForCommunicationThread();
    void showStatus(int _statusType, bool _abortAvailable, const QString& _statusWindowCaption);
    void hideStatus();
    bool step(int _numOfSteps = 1);
    void abortAgent();
    void addToLog(const QString& _logMsg);
    void addStringsToLog(const QStringList& _strings);
    void getLog(QStringList& _log) const;
    QString getLogText() const;
    void showCompletionMsg();
    void sendCompletionMessageToStdOut();

    // The text sendCompletionMessageToStdOut writes.
    QString completionText() const;
    // Writes the twelve status values into the container.
    void fillStatusContainer(TGConfigurationContainer* ccf) const;

protected:
    void run() override; // the master protocol

private:
    void init();
    bool windowsAllowed() const;
    QString getAgentName() const { return AgentName; }

    mutable TMultiReadSingleWriteLock accessMutex;
    TSplashWindow* sw = nullptr;
    TProgressObject* po = nullptr;
    bool FAbortRequest = false;
    QString AgentName;
    bool ShowStatusWindow = false;
    bool PipeServer = false;
    TAgentStatusValues v;

    int m_inputFd = 0;
    int m_outputFd = 1;
    std::atomic<bool> m_outputClosed{false};
};
