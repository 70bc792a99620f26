#pragma once

#include "SchedulerTestFixture.h"

#include "scheduler/manager/SCH_ServiceClient.h"

#include "foundation/ConfigurationContainer.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// One record of the service's text log.
struct TServiceLogRecord {
    QString category, description, comment;
};

// The real daemon in a folder of the test's own: the program and the fake
// agent hard-linked (or copied) into "bin", the state folder "state", the
// agents' record and release files in "agents". Started with --foreground on
// 127.0.0.1 and a port chosen here, stopped by its pid.
class TServiceDaemon {
public:
    static constexpr int WaitMs = 30000;

    TServiceDaemon();
    ~TServiceDaemon();
    TServiceDaemon(const TServiceDaemon&) = delete;
    TServiceDaemon& operator=(const TServiceDaemon&) = delete;

    QTemporaryDir dir;
    QString binFolder;
    QString stateFolder;
    TAgentRecords rec;
    quint16 port = 0;

    QString programPath() const;
    QString iniFile() const;
    QString logFile() const;
    QString scheduleFile() const;
    QString keyFile() const;
    QString journalFile() const;

    // The ini with the "Setup" values given (Port and LogLevel are added when missing).
    void writeIni(const QStringList& setupLines = {});

    // Starts the daemon; true once it reported READY=1 on the notify socket
    // made here. Extra environment entries are "NAME=value".
    bool start(const QStringList& environment = {}, const QStringList& extraArguments = {});
    // The first notification received since the start ("READY=1" ...), empty when none came.
    QByteArray notification() const { return m_notification; }
    // Further notifications up to now.
    QList<QByteArray> notifications(int waitMs = 0);
    qint64 pid() const;
    bool running();
    void signal(int signalNumber);
    // Waits for the end; the exit code, or -1 when it did not end (or crashed).
    int waitForExit(int ms = WaitMs);
    // SIGKILL and wait.
    void kill9();
    // SIGTERM and wait: the exit code.
    int stop(int ms = WaitMs);
    // Runs the program to its end with the arguments (install, uninstall).
    int runProgram(const QStringList& arguments, QByteArray* output = nullptr);

    // A connected client; raises when the daemon does not answer.
    std::unique_ptr<TSchedulerServiceClient> client() const;
    TGContainerPtr schedule() const;
    std::vector<TServiceLogRecord> logRecords() const;
    int logCount(const QString& description) const;

    // A task of the generic agent (catalogue 110) that runs the fake agent.
    TScheduledTaskValues agentTask(const QString& code, const QString& mode, TTaskSchedulingType type = schtNone,
                                   const QString& extra = QString(), bool concurrent = true) const;
    static TGContainerPtr taskNode(const TScheduledTaskValues& values);

private:
    bool waitReady(int ms);

    std::unique_ptr<QProcess> m_process;
    int m_notifyFd = -1;
    QString m_notifyPath;
    QByteArray m_notification;
};

// Polls the condition every 20 ms; false when it still fails after the time.
bool WaitUntil(const std::function<bool()>& condition, int ms = TServiceDaemon::WaitMs);
