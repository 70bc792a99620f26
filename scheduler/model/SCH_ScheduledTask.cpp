/*
 * Keeps one schedule entry, decides when it is due and looks after the launcher of its agent. The
 * stored fields form one value struct that is saved, loaded, tested against a time window and
 * turned into a command line, so the due test and the command line also work without a task
 * object. A run begins with createAgentExecutor or adoptAgentExecutor, is polled with
 * canDestroyAgentExecutor and ends with destroyAgentExecutor; a second launcher is refused until
 * the first is gone. The task's lock guards fields, run-time marks and launcher, while the grace
 * period is one atomic value shared by all tasks.
 */
#include "SCH_ScheduledTask.h"

#include "SCH_TaskList.h"
#include "SchedulerClock.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/os/ChildProcess.h"

#include <atomic>
#include <cmath>

namespace {
// Atomic because a task's own lock cannot protect a value shared between tasks. The start value is
// 300000 ms.
std::atomic<qint64> g_graceMs{5 * 60 * 1000};

// A TDateTime counts days, so 0.25 is 06:00 or 21600000 ms. Rounding matters because a fraction
// such as 1/3 (08:00) has no exact binary form, and truncation could land one millisecond short.
qint64 toMSecs(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

// Day of the week as schedules count it: 1 Sunday ... 7 Saturday.
int scheduleDayOfWeek(const QDate& date)
{
    // Qt counts 1 Monday to 7 Sunday: Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6
    // % 7 + 1 = 7.
    return date.dayOfWeek() % 7 + 1;
}

// Judges the calendar day only; IsTimeToExecute adds the time of day.
bool dayQualifies(const TScheduledTaskValues& t, const QDate& d)
{
    switch (t.schedulingType) {
    case schtDaily: return true;
    case schtWeekly: return scheduleDayOfWeek(d) == t.exec_dayOfWeek;
    // Both ends count: 10 to 12 covers three days, and a single day needs both fields set to it.
    // Days a month lacks simply do not occur, so 30 to 31 gives only the 30th in April.
    case schtMonthly: return t.exec_day_from <= d.day() && d.day() <= t.exec_day_to;
    case schtYearly:
        return d.month() == t.exec_month && t.exec_day_from <= d.day() && d.day() <= t.exec_day_to;
    default: return false;
    }
}

// The longest window whose days are each looked at; a longer one (a computer
// asleep for years) is looked at over its last days only.
constexpr qint64 MaxWindowDays = 3660;
} // namespace

// ---------------------------------------------------------------- stored form

void TScheduledTaskValues::saveToCCF(TGConfigurationContainer* ccf) const
{
    // Keys and defaults must agree with loadFromCCF. A taskID of -1 is left out here and comes
    // back as -1 only because the reader names the same default; changing one side alone would
    // alter entries already stored.
    ccf->currentSetIntegerDefault(QStringLiteral("TaskID"), taskID, -1);
    ccf->currentSetStringDefault(QStringLiteral("Code"), code, QString());
    ccf->currentSetStringDefault(QStringLiteral("Parameters"), parameters, QString());
    ccf->currentSetBooleanDefault(QStringLiteral("Disabled"), disabled, false);
    ccf->currentSetBooleanDefault(QStringLiteral("ConcurentExecution"), concurentExecution, false);
    ccf->currentSetStringDefault(QStringLiteral("NonConcurentSchTasks"), nonConcurentSchTasks, QString());
    ccf->currentSetBooleanDefault(QStringLiteral("RepeatIfError"), repeatIfError, false);
    ccf->currentSetIntegerDefault(QStringLiteral("RepeatDelay"), repeatDelay, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("RepeatMaxCount"), repeatMaxCount, 0);
    ccf->currentSetBooleanDefault(QStringLiteral("LOGSuccessfulTask"), LOGSuccessfulTask, false);
    // Stored as the enumerator's number, so renumbering the enumeration would change the meaning
    // of saved entries.
    ccf->currentSetIntegerDefault(QStringLiteral("SchedulingType"), int(schedulingType), 0);
    // Passes through a signed number: 4294967295 is stored as -1, and the cast back to quint32 in
    // loadFromCCF restores it.
    ccf->currentSetIntegerDefault(QStringLiteral("exec_delay"), qint32(exec_delay), 0);
    ccf->currentSetDateTimeDefault(QStringLiteral("exec_time"), exec_time, 0);
    ccf->currentSetDateTimeDefault(QStringLiteral("exec_timeTo"), exec_timeTo, 0);
    ccf->currentSetDateTimeDefault(QStringLiteral("exec_date"), exec_date, 0);
    ccf->currentSetDateTimeDefault(QStringLiteral("exec_interval"), exec_interval, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("exec_dayOfWeek"), exec_dayOfWeek, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("exec_day_from"), exec_day_from, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("exec_day_to"), exec_day_to, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("exec_month"), exec_month, 0);
    ccf->currentSetIntegerDefault(QStringLiteral("EMailMessageType"), int(EMailMessageType), 0);
    ccf->currentSetStringDefault(QStringLiteral("EMailMessageRecepient"), EMailMessageRecepient, QString());
}

TScheduledTaskValues TScheduledTaskValues::loadFromCCF(TGConfigurationContainer* ccf)
{
    TScheduledTaskValues r;
    r.taskID = ccf->currentGetIntegerDefault(QStringLiteral("TaskID"), -1);
    r.code = ccf->currentGetStringDefault(QStringLiteral("Code"), QString());
    r.parameters = ccf->currentGetStringDefault(QStringLiteral("Parameters"), QString());
    r.disabled = ccf->currentGetBooleanDefault(QStringLiteral("Disabled"), false);
    r.concurentExecution = ccf->currentGetBooleanDefault(QStringLiteral("ConcurentExecution"), false);
    r.nonConcurentSchTasks = ccf->currentGetStringDefault(QStringLiteral("NonConcurentSchTasks"), QString());
    r.repeatIfError = ccf->currentGetBooleanDefault(QStringLiteral("RepeatIfError"), false);
    r.repeatDelay = ccf->currentGetIntegerDefault(QStringLiteral("RepeatDelay"), 0);
    r.repeatMaxCount = ccf->currentGetIntegerDefault(QStringLiteral("RepeatMaxCount"), 0);
    r.LOGSuccessfulTask = ccf->currentGetBooleanDefault(QStringLiteral("LOGSuccessfulTask"), false);
    // The number is not checked against the enumerators; a type for which IsTimeToExecute has no
    // case is never due.
    r.schedulingType = TTaskSchedulingType(ccf->currentGetIntegerDefault(QStringLiteral("SchedulingType"), 0));
    r.exec_delay = quint32(ccf->currentGetIntegerDefault(QStringLiteral("exec_delay"), 0));
    r.exec_time = ccf->currentGetDateTimeDefault(QStringLiteral("exec_time"), 0);
    r.exec_timeTo = ccf->currentGetDateTimeDefault(QStringLiteral("exec_timeTo"), 0);
    r.exec_date = ccf->currentGetDateTimeDefault(QStringLiteral("exec_date"), 0);
    r.exec_interval = ccf->currentGetDateTimeDefault(QStringLiteral("exec_interval"), 0);
    r.exec_dayOfWeek = ccf->currentGetIntegerDefault(QStringLiteral("exec_dayOfWeek"), 0);
    r.exec_day_from = quint16(ccf->currentGetIntegerDefault(QStringLiteral("exec_day_from"), 0));
    r.exec_day_to = quint16(ccf->currentGetIntegerDefault(QStringLiteral("exec_day_to"), 0));
    r.exec_month = quint16(ccf->currentGetIntegerDefault(QStringLiteral("exec_month"), 0));
    r.EMailMessageType = TTSEMailMessagetype(ccf->currentGetIntegerDefault(QStringLiteral("EMailMessageType"), 0));
    r.EMailMessageRecepient = ccf->currentGetStringDefault(QStringLiteral("EMailMessageRecepient"), QString());
    return r;
}

// ---------------------------------------------------------------- the due test

bool IsTimeToExecute(const TScheduledTaskValues& t, TDateTime lastExecutionDateTime, TDateTime intervalFrom,
                     TDateTime intervalTo)
{
    // Milliseconds, so that a start time of whole seconds compares exactly.
    const qint64 from = toMSecs(intervalFrom);
    const qint64 to = toMSecs(intervalTo);
    switch (t.schedulingType) {
    // Neither the window nor the last start is looked at, so the answer stays true however often
    // it is asked.
    case schtImmediately:
    case schtOnLine: return true;
    case schtOnce: {
        // Whole days plus a fraction of a day: date 45000 and time 0.5 give noon of that date.
        const qint64 at = toMSecs(t.exec_date + t.exec_time);
        // The start of the window is excluded and its end included, so of two adjoining windows,
        // 08:00 to 08:01 and 08:01 to 08:02, only the first catches a start at 08:01.
        return from < at && at <= to;
    }
    case schtInterval: {
        // Counted from the last start: 10:00 plus half an hour is not yet due at 10:29 but is at
        // 10:30. The start of the window plays no part, so an overdue entry stays due until its
        // last start is renewed, provided the time of day fits.
        if (toMSecs(lastExecutionDateTime + t.exec_interval) > to)
            return false;
        const qint64 start = toMSecs(t.exec_time);
        const qint64 end = toMSecs(t.exec_timeTo);
        // Both limits at zero mean no restriction to a part of the day.
        if (start == 0 && end == 0)
            return true;
        // The end of the window stands for the present moment. Both limits are inclusive, and
        // exec_timeTo must not lie before exec_time, or no time of day fits.
        const qint64 timeOfDay = TimeOf(intervalTo).msecsSinceStartOfDay();
        return start <= timeOfDay && timeOfDay <= end;
    }
    case schtDaily:
    case schtWeekly:
    case schtMonthly:
    case schtYearly: {
        // An empty or reversed window, as after the clock was set back, contains no start.
        if (from >= to)
            return false;
        // A start belongs to the date it falls on, also when the window
        // crosses midnight or spans several days.
        const QDate last = DateOf(intervalTo);
        QDate first = DateOf(intervalFrom);
        // A window of 5000 days is cut to the last day and the 3660 before it, which bounds the
        // loop below.
        if (first.daysTo(last) > MaxWindowDays)
            first = last.addDays(-MaxWindowDays);
        const qint64 startOfDay = toMSecs(t.exec_time);
        // Each date is paired with its own start time. For a window from Monday 23:50 to Tuesday
        // 00:10, a start at 00:05 is found on Tuesday; for one at 23:55, Tuesday's lies after the
        // window and Monday's is found.
        for (QDate d = last; d >= first; d = d.addDays(-1)) {
            if (!dayQualifies(t, d))
                continue;
            const qint64 at = toMSecs(EncodeDateTime(d)) + startOfDay;
            if (from < at && at <= to)
                return true;
        }
        return false;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- the task

TScheduledTask::TScheduledTask()
{
    initRunTime();
}

TScheduledTask::TScheduledTask(int taskID, const QString& code, const QString& parameters, bool disabled,
                               bool concurentExecution, const QString& nonConcurentSchTasks, bool repeatIfError,
                               int repeatDelay, int repeatMaxCount, bool LOGSuccessfulTask,
                               TTaskSchedulingType schedulingType, quint32 exec_delay, TDateTime exec_time,
                               TDateTime exec_timeTo, TDateTime exec_date, TDateTime exec_interval,
                               int exec_dayOfWeek, quint16 exec_day_from, quint16 exec_day_to, quint16 exec_month,
                               TTSEMailMessagetype EMailMessageType, const QString& EMailMessageRecepient)
{
    v.taskID = taskID;
    v.code = code;
    v.parameters = parameters;
    v.disabled = disabled;
    v.concurentExecution = concurentExecution;
    v.nonConcurentSchTasks = nonConcurentSchTasks;
    v.repeatIfError = repeatIfError;
    v.repeatDelay = repeatDelay;
    v.repeatMaxCount = repeatMaxCount;
    v.LOGSuccessfulTask = LOGSuccessfulTask;
    v.schedulingType = schedulingType;
    v.exec_delay = exec_delay;
    v.exec_time = exec_time;
    v.exec_timeTo = exec_timeTo;
    v.exec_date = exec_date;
    v.exec_interval = exec_interval;
    v.exec_dayOfWeek = exec_dayOfWeek;
    v.exec_day_from = exec_day_from;
    v.exec_day_to = exec_day_to;
    v.exec_month = exec_month;
    v.EMailMessageType = EMailMessageType;
    v.EMailMessageRecepient = EMailMessageRecepient;
    // Must come after the fields are set, because it reads the scheduling type to choose the last
    // start.
    initRunTime();
}

TScheduledTask::TScheduledTask(const TScheduledTaskValues& values) : v(values)
{
    initRunTime();
}

TScheduledTask::TScheduledTask(const TScheduledTask& source) : TObject()
{
    // Creates the copy's own status, which the container does not carry. The last start is 0 at
    // this point, so loadFromCCF sets it to the current time for an interval task and the copy
    // waits a full interval.
    initRunTime();
    auto ccf = TGConfigurationContainer::Create();
    source.saveToCCF(ccf.get());
    loadFromCCF(ccf.get());
}

TScheduledTask::~TScheduledTask()
{
    // The launcher goes before the status, to which createAgentExecutor gave it a raw pointer. The
    // destructor is defined here because deleting the launcher needs its full type, which the
    // header only declares.
    m_executor.reset();
}

// Takes no lock, as only constructors call it, before another thread can know the object.
void TScheduledTask::initRunTime()
{
    m_status = std::make_unique<TAgentStatus>();
    m_isPending = false;
    // An interval task counts from its creation: made at 10:00 with an interval of one hour, it is
    // first due at 11:00. With 0 it would count as long overdue.
    m_lastExecutionDateTime = v.schedulingType == schtInterval ? TSchedulerClock::now() : 0;
}

std::unique_ptr<TScheduledTask> TScheduledTask::Load(TGConfigurationContainer* ccf)
{
    auto task = std::make_unique<TScheduledTask>();
    task->loadFromCCF(ccf);
    return task;
}

// The getter returns a copy made under the read lock and the setter replaces the field under the
// write lock. Each call locks for itself, so fields read one after another may come from different
// states; values() and setValues() handle them together.
#define SCHEDULED_TASK_FIELD(Type, getter, setter, field)                                                          \
    Type TScheduledTask::getter() const                                                                            \
    {                                                                                                              \
        TReadLocker l(m_lock);                                                                                     \
        return field;                                                                                              \
    }                                                                                                              \
    void TScheduledTask::setter(Type value)                                                                        \
    {                                                                                                              \
        TWriteLocker l(m_lock);                                                                                    \
        field = std::move(value);                                                                                          \
    }

// The setters touch their own field only: changing the scheduling type, for instance, does not
// adjust the last start.
SCHEDULED_TASK_FIELD(TDateTime, lastExecutionDateTime, setLastExecutionDateTime, m_lastExecutionDateTime)
SCHEDULED_TASK_FIELD(bool, isPending, setIsPending, m_isPending)
SCHEDULED_TASK_FIELD(int, taskID, setTaskID, v.taskID)
SCHEDULED_TASK_FIELD(QString, code, setCode, v.code)
SCHEDULED_TASK_FIELD(QString, parameters, setParameters, v.parameters)
SCHEDULED_TASK_FIELD(bool, disabled, setDisabled, v.disabled)
SCHEDULED_TASK_FIELD(bool, concurentExecution, setConcurentExecution, v.concurentExecution)
SCHEDULED_TASK_FIELD(QString, nonConcurentSchTasks, setNonConcurentSchTasks, v.nonConcurentSchTasks)
SCHEDULED_TASK_FIELD(bool, repeatIfError, setRepeatIfError, v.repeatIfError)
SCHEDULED_TASK_FIELD(int, repeatDelay, setRepeatDelay, v.repeatDelay)
SCHEDULED_TASK_FIELD(int, repeatMaxCount, setRepeatMaxCount, v.repeatMaxCount)
SCHEDULED_TASK_FIELD(bool, LOGSuccessfulTask, setLOGSuccessfulTask, v.LOGSuccessfulTask)
SCHEDULED_TASK_FIELD(TTaskSchedulingType, schedulingType, setSchedulingType, v.schedulingType)
SCHEDULED_TASK_FIELD(quint32, exec_delay, setExec_delay, v.exec_delay)
SCHEDULED_TASK_FIELD(TDateTime, exec_time, setExec_time, v.exec_time)
SCHEDULED_TASK_FIELD(TDateTime, exec_timeTo, setExec_timeTo, v.exec_timeTo)
SCHEDULED_TASK_FIELD(TDateTime, exec_date, setExec_date, v.exec_date)
SCHEDULED_TASK_FIELD(TDateTime, exec_interval, setExec_interval, v.exec_interval)
SCHEDULED_TASK_FIELD(int, exec_dayOfWeek, setExec_dayOfWeek, v.exec_dayOfWeek)
SCHEDULED_TASK_FIELD(quint16, exec_day_from, setExec_day_from, v.exec_day_from)
SCHEDULED_TASK_FIELD(quint16, exec_day_to, setExec_day_to, v.exec_day_to)
SCHEDULED_TASK_FIELD(quint16, exec_month, setExec_month, v.exec_month)
SCHEDULED_TASK_FIELD(TTSEMailMessagetype, EMailMessageType, setEMailMessageType, v.EMailMessageType)
SCHEDULED_TASK_FIELD(QString, EMailMessageRecepient, setEMailMessageRecepient, v.EMailMessageRecepient)

#undef SCHEDULED_TASK_FIELD

TAgentExecutor* TScheduledTask::executor() const
{
    // The lock covers only the reading of the pointer. The launcher stays owned by the task, and
    // the pointer is dead after destroyAgentExecutor.
    TReadLocker l(m_lock);
    return m_executor.get();
}

TDateTime TScheduledTask::stillActiveFirstTestTime() const
{
    // 0 until canDestroyAgentExecutor has found the agent still active for the first time. This is
    // clock time for information; the grace is measured with m_stillActiveSince.
    TReadLocker l(m_lock);
    return FStillActivefirstTestTime;
}

TScheduledTaskValues TScheduledTask::values() const
{
    TReadLocker l(m_lock);
    return v;
}

void TScheduledTask::setValues(const TScheduledTaskValues& values)
{
    // Unlike loadFromCCF, this leaves the last start alone even when the entry becomes an interval
    // task.
    TWriteLocker l(m_lock);
    v = values;
}

void TScheduledTask::saveToCCF(TGConfigurationContainer* ccf) const
{
    // Held for the whole save, so that the written fields belong to one state of the entry.
    TReadLocker l(m_lock);
    v.saveToCCF(ccf);
}

void TScheduledTask::loadFromCCF(TGConfigurationContainer* ccf)
{
    // Read before locking, so other threads wait only for the exchange of values and not for the
    // reading.
    TScheduledTaskValues read = TScheduledTaskValues::loadFromCCF(ccf);
    TWriteLocker l(m_lock);
    v = std::move(read);
    // Runs after v is replaced, because it combines the new scheduling type with the old last
    // start.
    m_lastExecutionDateTime =
        v.schedulingType == schtInterval && m_lastExecutionDateTime == 0 ? TSchedulerClock::now() : 0;
}

bool TScheduledTask::isTimeToExecute(TDateTime intervalFrom, TDateTime intervalTo) const
{
    // Fields and last start are judged under one lock. The disabled flag and the pending mark are
    // not considered, so the answer concerns the schedule alone.
    TReadLocker l(m_lock);
    return IsTimeToExecute(v, m_lastExecutionDateTime, intervalFrom, intervalTo);
}

// ---------------------------------------------------------------- running the agent

void TScheduledTask::buildCommandLine(const TScheduledTaskValues& task, const TTask& catalogueTask,
                                      QString& program, QString& parameters)
{
    // The catalogue's default parameters come first, then the entry's own, then the switches added
    // below.
    QString text = catalogueTask.agentDefaultParams();
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += task.parameters;
    // Parameters may be entered on several lines; the launcher gets them as one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (task.LOGSuccessfulTask)
        text += QStringLiteral(" -alwaysLog");
    // Added only if the catalogue says the agent can repeat by itself: a count of 3 and a delay of
    // 60 give " -repeatCount:3 -repeatDelay:60".
    if (catalogueTask.errRepeatingImplemented() && task.repeatIfError)
        text += QStringLiteral(" -repeatCount:") + QString::number(task.repeatMaxCount)
            + QStringLiteral(" -repeatDelay:") + QString::number(task.repeatDelay);
    program = catalogueTask.agentName();
    // Without an agent name, the first word of the text is the program: " tool.exe /a b" gives
    // program "tool.exe" and parameters "/a b". Quotes have no special meaning, so that word must
    // not contain a space. Text of separators alone leaves both results empty.
    if (program.isEmpty()) {
        auto isSeparator = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' '); };
        qsizetype i = 0;
        while (i < text.size() && isSeparator(text.at(i)))
            ++i;
        const qsizetype wordStart = i;
        while (i < text.size() && !isSeparator(text.at(i)))
            ++i;
        program = text.mid(wordStart, i - wordStart);
        while (i < text.size() && isSeparator(text.at(i)))
            ++i;
        text = text.mid(i);
    }
    parameters = text;
}

void TScheduledTask::createAgentExecutor(TTaskList* taskList, const QString& agentFolder)
{
    // Held from the check to the assignment, so two threads cannot both find the place free and
    // create a launcher.
    TWriteLocker l(m_lock);
    if (m_executor)
        throw Exception(QStringLiteral("Agent executor je již vytvořen!"));
    // Clears the time marks so that the grace of an earlier run does not count against the new
    // one.
    FStillActivefirstTestTime = 0;
    m_stillActiveSince.reset();
    const TTask* task = taskList ? taskList->findByID(v.taskID) : nullptr;
    // A null list is treated like an unknown id. No launcher has been set yet, so the call can be
    // repeated once the definition exists.
    if (!task)
        throw Exception(Format(QStringLiteral("Nenalezena definice úlohu s id: %d !"), {v.taskID}));
    QString program, parameters;
    buildCommandLine(v, *task, program, parameters);
    // The command line is built from the fields as they are now; later changes to the entry take
    // effect with the next launcher.
    m_executor = std::make_unique<TAgentExecutor>(program, parameters, m_status.get(), agentFolder);
}

void TScheduledTask::adoptAgentExecutor(std::unique_ptr<TAgentExecutor> executor)
{
    TWriteLocker l(m_lock);
    // On refusal the launcher passed in is not handed back: it is destroyed along with the
    // parameter.
    if (m_executor)
        throw Exception(QStringLiteral("Agent executor je již vytvořen!"));
    FStillActivefirstTestTime = 0;
    m_stillActiveSince.reset();
    m_executor = std::move(executor);
}

bool TScheduledTask::canDestroyAgentExecutor()
{
    // A write lock although this is a question, because it may record the first test time and kill
    // the agent. The launcher itself stays until destroyAgentExecutor is called.
    TWriteLocker l(m_lock);
    if (!m_executor)
        return true;
    try {
        if (m_executor->getAgentExitCode(false) != TChildProcess::StillActive)
            return true;
        const auto now = std::chrono::steady_clock::now();
        // The first "still active" answer starts the grace. With five minutes, a question 299
        // seconds later still gets false, while one after 301 seconds kills the agent and gets
        // true. Even with a grace of 0 the first question gets false, since no time has passed
        // yet.
        if (FStillActivefirstTestTime == 0 || !m_stillActiveSince) {
            FStillActivefirstTestTime = TSchedulerClock::now();
            m_stillActiveSince = now;
        }
        if (now - *m_stillActiveSince <= stillActiveGrace())
            return false;
        m_executor->killAgent(false);
        return true;
    } catch (...) {
        // A launcher that cannot be questioned, or whose agent cannot be killed, counts as
        // removable; otherwise it would block every later run of this entry.
        return true;
    }
}

void TScheduledTask::destroyAgentExecutor()
{
    // Does not ask whether the agent has ended; that is for canDestroyAgentExecutor beforehand.
    // Without a launcher the call changes nothing that matters.
    TWriteLocker l(m_lock);
    m_executor.reset();
    FStillActivefirstTestTime = 0;
    m_stillActiveSince.reset();
}

void TScheduledTask::setStillActiveGrace(std::chrono::milliseconds grace)
{
    // Takes effect for all tasks at their next test, including those whose grace is already
    // running.
    g_graceMs = grace.count();
}

std::chrono::milliseconds TScheduledTask::stillActiveGrace()
{
    return std::chrono::milliseconds(g_graceMs.load());
}
