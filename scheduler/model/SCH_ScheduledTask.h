#pragma once

#include "SCH_Task.h"

#include "foundation/AgentStatus.h"
#include "foundation/DateTimeValue.h"
#include "foundation/MultiReadSingleWriteLock.h"
#include "foundation/TObject.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class TAgentExecutor;
class TGConfigurationContainer;
class TTaskList;

// The stored fields of one schedule entry, in their stored order.
struct TScheduledTaskValues {
    int taskID = -1;
    QString code;
    QString parameters;
    bool disabled = false;
    bool concurentExecution = false;
    QString nonConcurentSchTasks;
    bool repeatIfError = false;
    int repeatDelay = 0;
    int repeatMaxCount = 0;
    bool LOGSuccessfulTask = false;
    TTaskSchedulingType schedulingType = schtNone;
    quint32 exec_delay = 0;
    TDateTime exec_time = 0;
    TDateTime exec_timeTo = 0;
    TDateTime exec_date = 0;
    TDateTime exec_interval = 0;
    int exec_dayOfWeek = 0;
    quint16 exec_day_from = 0;
    quint16 exec_day_to = 0;
    quint16 exec_month = 0;
    TTSEMailMessagetype EMailMessageType = tsemtNone;
    QString EMailMessageRecepient;

    // Values equal to their defaults are left out.
    void saveToCCF(TGConfigurationContainer* ccf) const;
    // Missing keys read as their defaults; a key of another type raises.
    static TScheduledTaskValues loadFromCCF(TGConfigurationContainer* ccf);
};

// Whether an entry with these fields and this last start is due in the window
// (from, to] of local date-times.
bool IsTimeToExecute(const TScheduledTaskValues& task, TDateTime lastExecutionDateTime, TDateTime intervalFrom,
                     TDateTime intervalTo);

// One entry of the schedule with its run-time state (last start, pending
// mark, status and launcher of the current run), all behind the task's lock.
class TScheduledTask : public TObject {
public:
    TScheduledTask();
    TScheduledTask(int taskID, const QString& code, const QString& parameters, bool disabled,
                   bool concurentExecution, const QString& nonConcurentSchTasks, bool repeatIfError, int repeatDelay,
                   int repeatMaxCount, bool LOGSuccessfulTask, TTaskSchedulingType schedulingType,
                   quint32 exec_delay, TDateTime exec_time, TDateTime exec_timeTo, TDateTime exec_date,
                   TDateTime exec_interval, int exec_dayOfWeek, quint16 exec_day_from, quint16 exec_day_to,
                   quint16 exec_month, TTSEMailMessagetype EMailMessageType, const QString& EMailMessageRecepient);
    explicit TScheduledTask(const TScheduledTaskValues& values);
    // A copy of the stored fields only.
    TScheduledTask(const TScheduledTask& source);
    TScheduledTask& operator=(const TScheduledTask&) = delete;
    ~TScheduledTask() override;

    static std::unique_ptr<TScheduledTask> Load(TGConfigurationContainer* ccf);

    // ---- run-time state
    TDateTime lastExecutionDateTime() const;
    void setLastExecutionDateTime(TDateTime value);
    bool isPending() const;
    void setIsPending(bool value);
    TAgentStatus* status() const { return m_status.get(); }
    TAgentExecutor* executor() const;
    TDateTime stillActiveFirstTestTime() const;

    // ---- stored fields
    TScheduledTaskValues values() const;
    // Every stored field at once (the run-time state stays).
    void setValues(const TScheduledTaskValues& values);
    int taskID() const;
    void setTaskID(int value);
    QString code() const;
    void setCode(QString value);
    QString parameters() const;
    void setParameters(QString value);
    bool disabled() const;
    void setDisabled(bool value);
    bool concurentExecution() const;
    void setConcurentExecution(bool value);
    QString nonConcurentSchTasks() const;
    void setNonConcurentSchTasks(QString value);
    bool repeatIfError() const;
    void setRepeatIfError(bool value);
    int repeatDelay() const;
    void setRepeatDelay(int value);
    int repeatMaxCount() const;
    void setRepeatMaxCount(int value);
    bool LOGSuccessfulTask() const;
    void setLOGSuccessfulTask(bool value);
    TTaskSchedulingType schedulingType() const;
    void setSchedulingType(TTaskSchedulingType value);
    quint32 exec_delay() const;
    void setExec_delay(quint32 value);
    TDateTime exec_time() const;
    void setExec_time(TDateTime value);
    TDateTime exec_timeTo() const;
    void setExec_timeTo(TDateTime value);
    TDateTime exec_date() const;
    void setExec_date(TDateTime value);
    TDateTime exec_interval() const;
    void setExec_interval(TDateTime value);
    int exec_dayOfWeek() const;
    void setExec_dayOfWeek(int value);
    quint16 exec_day_from() const;
    void setExec_day_from(quint16 value);
    quint16 exec_day_to() const;
    void setExec_day_to(quint16 value);
    quint16 exec_month() const;
    void setExec_month(quint16 value);
    TTSEMailMessagetype EMailMessageType() const;
    void setEMailMessageType(TTSEMailMessagetype value);
    QString EMailMessageRecepient() const;
    void setEMailMessageRecepient(QString value);

    void BeginRead() const { m_lock.BeginRead(); }
    void EndRead() const { m_lock.EndRead(); }
    bool BeginWrite() const { return m_lock.BeginWrite(); }
    void EndWrite() const { m_lock.EndWrite(); }
    TMultiReadSingleWriteLock* lock() const { return &m_lock; }

    void saveToCCF(TGConfigurationContainer* ccf) const;
    // Takes the node only when every key was read; then the last start is the
    // current time for an interval task that had none, and 0 otherwise.
    void loadFromCCF(TGConfigurationContainer* ccf);

    bool isTimeToExecute(TDateTime intervalFrom, TDateTime intervalTo) const;

    // Builds the agent's command line and a launcher for it. The launcher
    // starts the program from agentFolder, by default the program's own folder.
    void createAgentExecutor(TTaskList* taskList, const QString& agentFolder = QString());
    // Takes a launcher made elsewhere (one that stands in for a running agent).
    void adoptAgentExecutor(std::unique_ptr<TAgentExecutor> executor);
    // Whether the launcher may go: no process, or the process ended, or it has
    // outlived its reported end by more than the grace (then it is killed).
    bool canDestroyAgentExecutor();
    void destroyAgentExecutor();

    // The program and parameter text createAgentExecutor gives the launcher.
    static void buildCommandLine(const TScheduledTaskValues& task, const TTask& catalogueTask, QString& program,
                                 QString& parameters);

    // How long an agent may outlive its reported end; five minutes unless a test shortens it.
    static void setStillActiveGrace(std::chrono::milliseconds grace);
    static std::chrono::milliseconds stillActiveGrace();

private:
    void initRunTime();

    mutable TMultiReadSingleWriteLock m_lock;
    TDateTime m_lastExecutionDateTime = 0;
    bool m_isPending = false;
    std::unique_ptr<TAgentStatus> m_status;
    std::unique_ptr<TAgentExecutor> m_executor;
    TDateTime FStillActivefirstTestTime = 0;
    // The same moment on a clock that is never set back.
    std::optional<std::chrono::steady_clock::time_point> m_stillActiveSince;
    TScheduledTaskValues v;
};
