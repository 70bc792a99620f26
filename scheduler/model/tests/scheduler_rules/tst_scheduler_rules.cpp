/*
 * Feeds made-up clock ticks to the scheduler's start rule and checks on which ticks each task
 * starts. A table of rows gives tasks, tick instants and expected starts; for each row the ticks
 * pass one by one through a tick window, and the window it returns goes to IsTimeToExecute
 * together with the task's last start. A hit is noted and becomes the new last start, so the order
 * of ticks matters. The ticks are absolute milliseconds while the tasks hold local times, which
 * lets rows cover the changes to and from summer time. A last test runs the same table in a child
 * process that takes the zone from the system.
 */
#include "scheduler/model/SCH_ScheduledTask.h"
#include "scheduler/model/SCH_TickWindow.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <set>

namespace {
// Set only in the child process's environment. It makes starts() take the system zone instead of
// naming Prague, and makes defaultZoneUnderTZ() skip, so the child cannot launch a further child.
const QByteArray DefaultZoneVariable = "SCHEDULER_RULES_DEFAULT_ZONE";

QTimeZone prague()
{
    return QTimeZone(QByteArrayLiteral("Europe/Prague"));
}

// Turns a Prague wall clock reading into milliseconds since the epoch. Use it only for readings
// that occur exactly once that day.
qint64 at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), prague()).toMSecsSinceEpoch();
}

// An instant given with its offset, for local times that occur twice.
qint64 atOffset(int offsetHours, int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    // The offset is in whole hours, 2 for CEST and 1 for CET. On 27 October 2024, 02:30 gives
    // 00:30 UTC with offset 2 and 01:30 UTC with offset 1.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone(offsetHours * 3600))
        .toMSecsSinceEpoch();
}

constexpr qint64 Minute = 60000;

// Ticks one minute apart, 30 seconds past each minute.
std::vector<qint64> minutes(qint64 from, qint64 to)
{
    std::vector<qint64> t;
    // Rounds down to the whole minute and adds 30 s, which can land before from; the check in the
    // loop drops that tick. From 23:49:59 the first candidate is 23:49:30, so the first tick kept
    // is 23:50:30.
    for (qint64 x = from - from % Minute + 30000; x <= to; x += Minute)
        if (x >= from)
            t.push_back(x);
    return t;
}

// Ticks 200 ms apart around a moment: ... m-0.1 s, m+0.1 s ...
std::vector<qint64> around(qint64 m)
{
    std::vector<qint64> t;
    // Gives twelve ticks from m - 1100 ms to m + 1100 ms and none at m itself. The first tick past
    // the moment is m + 100, which is why so many rows expect a start there.
    for (int k = -6; k < 6; ++k)
        t.push_back(m + 100 + 200 * k);
    return t;
}

// The set sorts the ticks and drops duplicates, so parts may overlap and come in any order. It
// therefore cannot build a run in which time goes back; row 22 appends its ticks by hand.
std::vector<qint64> merge(std::initializer_list<std::vector<qint64>> parts)
{
    std::set<qint64> all;
    for (const auto& p : parts)
        all.insert(p.begin(), p.end());
    return {all.begin(), all.end()};
}

// The result carries no offset, so 02:55 on 27 October 2024 reads the same in both passes through
// the repeated hour.
TDateTime local(int y, int mo, int d, int h, int mi)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi));
}

// A time of day is a fraction of a day: 08:00 is 28800 / 86400, one third.
TDateTime timeOfDay(int h, int mi, int s = 0)
{
    return (h * 3600 + mi * 60 + s) / 86400.0;
}

TScheduledTaskValues task(TTaskSchedulingType type, TDateTime time)
{
    TScheduledTaskValues v;
    v.schedulingType = type;
    v.exec_time = time;
    return v;
}

TScheduledTaskValues monthly(int from, int to, TDateTime time)
{
    TScheduledTaskValues v = task(schtMonthly, time);
    v.exec_day_from = quint16(from);
    v.exec_day_to = quint16(to);
    return v;
}

TScheduledTaskValues yearly(int month, int from, int to, TDateTime time)
{
    TScheduledTaskValues v = monthly(from, to, time);
    // Must follow the call to monthly(), which has set the type to schtMonthly.
    v.schedulingType = schtYearly;
    v.exec_month = quint16(month);
    return v;
}

// Days count from Sunday as 1, so Monday is 2; row 10 relies on this.
TScheduledTaskValues weekly(int day, TDateTime time)
{
    TScheduledTaskValues v = task(schtWeekly, time);
    v.exec_dayOfWeek = day;
    return v;
}

TScheduledTaskValues once(TDateTime date, TDateTime time)
{
    TScheduledTaskValues v = task(schtOnce, time);
    v.exec_date = date;
    return v;
}

// The start of the daily time span goes into exec_time, its end into exec_timeTo. Row 17 passes 0
// for both and still expects a start, while row 19 has 08:00 to 0 and expects none.
TScheduledTaskValues interval(TDateTime every, TDateTime from, TDateTime to)
{
    TScheduledTaskValues v = task(schtInterval, from);
    v.exec_interval = every;
    v.exec_timeTo = to;
    return v;
}

// Rows fill these fields by position, so a new field belongs at the end with a default value, as
// dueEveryTick has.
struct Row {
    const char* name;
    std::vector<TScheduledTaskValues> tasks;
    std::vector<TDateTime> lastStarts;      // per task; 0 when empty
    std::vector<std::vector<qint64>> runs;  // each run starts its own window
    // Pairs of first and last instant, both included, during which ticks are not checked for
    // starts.
    std::vector<std::pair<qint64, qint64>> suspended;
    // Names the tick on which the start is noticed, not the planned moment. Entries must be in the
    // order the ticks are fed and, within one tick, by task index, because the lists are compared
    // in order.
    std::vector<std::pair<int, qint64>> starts; // task, tick instant
    // When set, starts is ignored and only the number of starts is compared.
    bool dueEveryTick = false;
};

// Written in UTC so that the two passes through the repeated hour give different texts in a
// failure message.
QString describe(int taskIndex, qint64 ms)
{
    return QStringLiteral("task %1 at %2").arg(taskIndex).arg(
        QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'")));
}

// Ticks of a day at a time, for rows that look at many days.
std::vector<std::vector<qint64>> dailyRuns(QDate first, QDate last, int h, int mi)
{
    std::vector<std::vector<qint64>> runs;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const qint64 m = at(d.year(), d.month(), d.day(), h, mi);
        // Each day becomes a run of its own: ticks 30 s and 90 s either side of the time, plus the
        // dense ones around it.
        runs.push_back(merge({minutes(m - 2 * Minute, m + 2 * Minute), around(m)}));
    }
    return runs;
}

// Called once to name the rows and again for each row tested, so it must return the same rows in
// the same order each time.
std::vector<Row> rows()
{
    std::vector<Row> r;
    const qint64 m1 = at(2024, 3, 4, 8, 0);
    r.push_back({"1 daily 08:00", {task(schtDaily, timeOfDay(8, 0))}, {}, {merge({minutes(m1 - 60 * Minute, m1 + 60 * Minute), around(m1)})}, {}, {{0, m1 + 100}}});

    const qint64 m2 = at(2024, 2, 1, 0, 0);
    r.push_back({"2 daily 00:00 across midnight", {task(schtDaily, 0)}, {}, {merge({minutes(m2 - 30 * Minute, m2 + 30 * Minute), around(m2)})}, {}, {{0, m2 + 100}}});

    const qint64 m3 = at(2024, 3, 4, 23, 59, 59);
    // Planned one second before midnight, with ticks running on into the next day; the start must
    // still fall on the tick at 23:59:59.1.
    r.push_back({"3 daily 23:59:59", {task(schtDaily, timeOfDay(23, 59, 59))}, {},
                 {merge({minutes(m3 - 10 * Minute, m3 - 2000), around(m3), {m3 + 1500}, minutes(m3 + 2000, m3 + 10 * Minute)})},
                 {}, {{0, m3 + 100}}});

    {
        Row row{"4 monthly 29-31 at 10:00", {monthly(29, 31, timeOfDay(10, 0))}, {}, {}, {}, {}};
        // The dates are not in order of time: the last start is 30 April when 31 January is run,
        // and a start is still expected there. The two 28 February runs expect none.
        for (QDate d : {QDate(2023, 2, 28), QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 4, 29),
                        QDate(2024, 4, 30), QDate(2024, 1, 31)}) {
            const qint64 m = at(d.year(), d.month(), d.day(), 10, 0);
            row.runs.push_back(merge({minutes(m - 2 * Minute, m + 2 * Minute), around(m)}));
            if (d.day() >= 29)
                row.starts.push_back({0, m + 100});
        }
        r.push_back(row);
    }

    // A range whose first day is after its last matches no day; the ticks try 10:00 on each day of
    // 2024.
    r.push_back({"5 monthly 20-10 never", {monthly(20, 10, timeOfDay(10, 0))}, {}, dailyRuns(QDate(2024, 1, 1), QDate(2024, 12, 31), 10, 0), {}, {}});

    r.push_back({"6 monthly 1-1 at 00:00", {monthly(1, 1, 0)}, {}, {merge({minutes(m2 - 5 * Minute, m2 + 5 * Minute), around(m2)})}, {}, {{0, m2 + 100}}});

    {
        const qint64 may = at(2024, 5, 1, 0, 0);
        const qint64 jan = at(2024, 1, 31, 0, 0);
        // Midnight from 30 April to 1 May must not count as a 31st; midnight at the beginning of
        // 31 January must.
        r.push_back({"7 monthly 31-31 at 00:00", {monthly(31, 31, 0)}, {},
                     {merge({minutes(may - 5 * Minute, may + 5 * Minute), around(may)}),
                      merge({minutes(jan - 5 * Minute, jan + 5 * Minute), around(jan)})},
                     {}, {{0, jan + 100}}});
    }

    {
        Row row{"8 yearly 29 February at 12:00", {yearly(2, 29, 29, timeOfDay(12, 0))}, {}, {}, {}, {}};
        // 2100 is not a leap year but 2000 is. Running February and March whole shows that in
        // other years the task does not slide to 28 February or 1 March.
        for (int y : {2023, 2024, 2000, 2100}) {
            for (auto& run : dailyRuns(QDate(y, 2, 1), QDate(y, 3, 31), 12, 0))
                row.runs.push_back(run);
            if (QDate::isLeapYear(y))
                row.starts.push_back({0, at(y, 2, 29, 12, 0) + 100});
        }
        r.push_back(row);
    }

    const qint64 m9 = at(2025, 1, 1, 0, 0);
    r.push_back({"9 yearly 1 January at 00:00", {yearly(1, 1, 1, 0)}, {}, {merge({minutes(m9 - 5 * Minute, m9 + 5 * Minute), around(m9)})}, {}, {{0, m9 + 100}}});

    {
        const qint64 sun = at(2024, 3, 3, 8, 0);
        const qint64 mon = at(2024, 3, 4, 8, 0);
        r.push_back({"10 weekly Monday and Sunday", {weekly(2, timeOfDay(8, 0)), weekly(1, timeOfDay(8, 0))}, {},
                     {merge({minutes(sun - 5 * Minute, sun + 5 * Minute), around(sun)}),
                      merge({minutes(mon - 5 * Minute, mon + 5 * Minute), around(mon)})},
                     {}, {{1, sun + 100}, {0, mon + 100}}});
    }

    const qint64 m11 = at(2024, 3, 4, 0, 0);
    r.push_back({"11 weekly Monday at 00:00", {weekly(2, 0)}, {}, {merge({minutes(m11 - 5 * Minute, m11 + 5 * Minute), around(m11)})}, {}, {{0, m11 + 100}}});

    // Summer time begins: 02:00 CET is followed by 03:00 CEST.
    const qint64 spring = atOffset(2, 2024, 3, 31, 3, 0);
    // 02:30 does not exist on this day, so the start is expected on the first tick after the jump
    // to 03:00 CEST.
    r.push_back({"12 once in the missing hour", {once(EncodeDate(2024, 3, 31), timeOfDay(2, 30))}, {},
                 {merge({minutes(spring - 30 * Minute, spring + 30 * Minute), around(spring)})}, {}, {{0, spring + 100}}});
    // With minute ticks only, 01:59:30 is followed by 03:00:30, where the start is due. The ticks
    // go on to 23:59 to show that it happens once.
    r.push_back({"13 daily in the missing hour", {task(schtDaily, timeOfDay(2, 30))}, {},
                 {minutes(at(2024, 3, 31, 1, 59), at(2024, 3, 31, 23, 59))}, {}, {{0, spring + 30000}}});

    // Summer time ends: 03:00 CEST is followed by 02:00 CET.
    const qint64 autumn = atOffset(2, 2024, 10, 27, 3, 0);
    const qint64 first0230 = atOffset(2, 2024, 10, 27, 2, 30);
    const qint64 cet0300 = atOffset(1, 2024, 10, 27, 3, 0);
    const std::vector<qint64> autumnTicks =
        merge({minutes(atOffset(2, 2024, 10, 27, 1, 59), atOffset(1, 2024, 10, 27, 3, 30)), around(autumn),
               around(first0230), around(atOffset(1, 2024, 10, 27, 2, 30)), around(cet0300)});
    // 02:30 comes twice; only the first, in CEST, may start the task.
    r.push_back({"14 daily in the repeated hour", {task(schtDaily, timeOfDay(2, 30))}, {}, {autumnTicks}, {}, {{0, first0230 + 100}}});
    // At 03:00 CEST the clock goes back to 02:00, so 03:00 is first really reached in CET, an hour
    // later.
    r.push_back({"15 daily after the repeated hour", {task(schtDaily, timeOfDay(3, 0))}, {}, {autumnTicks}, {}, {{0, cet0300 + 100}}});
    r.push_back({"16 once in the repeated hour", {once(EncodeDate(2024, 10, 27), timeOfDay(2, 30))}, {}, {autumnTicks}, {}, {{0, first0230 + 100}}});
    {
        const qint64 next = atOffset(1, 2024, 10, 27, 3, 5);
        // The interval follows the wall clock: 02:55 plus ten minutes is 03:05, which is reached
        // only in CET, 70 real minutes after the first 02:55.
        r.push_back({"17 interval through the repeated hour", {interval(timeOfDay(0, 10), 0, 0)},
                     {local(2024, 10, 27, 2, 55)},
                     {merge({minutes(atOffset(2, 2024, 10, 27, 2, 55), atOffset(1, 2024, 10, 27, 3, 6)), around(autumn), around(next)})},
                     {}, {{0, next + 100}}});
    }

    {
        const qint64 eight = at(2024, 3, 5, 8, 0);
        // One hour after 16:30 is 17:30, outside the span of 08:00 to 17:00. The start waits
        // through the night for the first tick after 08:00.
        r.push_back({"18 interval window overnight", {interval(timeOfDay(1, 0), timeOfDay(8, 0), timeOfDay(17, 0))},
                     {local(2024, 3, 4, 16, 30)},
                     {{at(2024, 3, 4, 17, 30), at(2024, 3, 4, 23, 0), eight - 100, eight + 100}}, {}, {{0, eight + 100}}});
    }

    // Both last starts lie a full day back, so the ten minutes are long over and only the time
    // spans hold the tasks back.
    r.push_back({"19 interval windows that match nothing",
                 {interval(timeOfDay(0, 10), timeOfDay(8, 0), 0), interval(timeOfDay(0, 10), timeOfDay(17, 0), timeOfDay(8, 0))},
                 {local(2024, 3, 3, 0, 0), local(2024, 3, 3, 0, 0)},
                 {minutes(at(2024, 3, 4, 0, 0), at(2024, 3, 4, 23, 59))}, {}, {}});

    r.push_back({"20 once in the past", {once(EncodeDate(2024, 3, 1), timeOfDay(10, 0))}, {},
                 {minutes(at(2024, 3, 4, 0, 0), at(2024, 3, 4, 23, 59))}, {}, {}});

    // The second tick's window holds six 08:00 moments, from 5 to 10 March, yet gives one start,
    // on the tick that closes it.
    r.push_back({"21 one window of a week", {task(schtDaily, timeOfDay(8, 0))}, {},
                 {{at(2024, 3, 4, 9, 0), at(2024, 3, 11, 7, 0)}}, {}, {{0, at(2024, 3, 11, 7, 0)}}});

    r.push_back({"22 clock set back", {task(schtDaily, timeOfDay(8, 0))}, {},
                 {merge({minutes(at(2024, 3, 4, 7, 58), at(2024, 3, 4, 8, 5))}),
                  // the same run goes on after the clock went back ten minutes
                  {}},
                 {}, {{0, at(2024, 3, 4, 8, 0) + 30000}, {0, at(2024, 3, 4, 8, 0) + 30000}}});
    {
        // Row 22 is one run whose absolute time goes back.
        std::vector<qint64> ticks = minutes(at(2024, 3, 4, 7, 58), at(2024, 3, 4, 8, 5));
        for (qint64 t : minutes(at(2024, 3, 4, 7, 55), at(2024, 3, 4, 8, 10)))
            ticks.push_back(t);
        // Replaces the runs given above. Both passes stay in one run so that a single window
        // object sees the time go back, and the task is expected to start again at the second
        // 08:00:30.
        r.back().runs = {ticks};
    }

    // The ticks at 07:59:30 and 08:00:30 are suspended. The missed start is not made up at
    // 08:01:30; the next comes a day later.
    r.push_back({"23 suspension over the start", {task(schtDaily, timeOfDay(8, 0))}, {},
                 {minutes(at(2024, 3, 4, 7, 50), at(2024, 3, 5, 8, 10))},
                 {{at(2024, 3, 4, 7, 59), at(2024, 3, 4, 8, 1)}}, {{0, at(2024, 3, 5, 8, 0) + 30000}}});

    r.push_back({"24 on-line and immediate", {task(schtOnLine, 0), task(schtImmediately, 0)}, {}, {autumnTicks}, {}, {}, true});
    return r;
}
} // namespace

class TstSchedulerRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void starts_data();
    void starts();
    void defaultZoneUnderTZ();
};

void TstSchedulerRules::initTestCase()
{
    // A failure here keeps QtTest from running the other tests, whose instants depend on this
    // zone.
    QVERIFY2(prague().isValid(), "the time zone Europe/Prague cannot be loaded (tzdata)");
}

void TstSchedulerRules::starts_data()
{
    QTest::addColumn<int>("row");
    const std::vector<Row> all = rows();
    // Only the index is passed as test data; starts() builds the table again and picks its row
    // from it.
    for (size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << int(i);
}

void TstSchedulerRules::starts()
{
    QFETCH(int, row);
    const Row r = rows()[size_t(row)];
    const QTimeZone zone = qEnvironmentVariableIsSet(DefaultZoneVariable.constData()) ? QTimeZone::systemTimeZone() : prague();
    // Lives across the runs of a row, unlike the window, which is new for each run.
    std::vector<TDateTime> last(r.tasks.size(), 0);
    for (size_t i = 0; i < r.lastStarts.size(); ++i)
        last[i] = r.lastStarts[i];
    QStringList got, expected;
    int ticks = 0;
    for (const auto& run : r.runs) {
        if (run.empty())
            continue;
        TSchedulerTickWindow window(zone);
        // Opens the window 200 ms before the first tick, the same step as in around(). Time
        // between two runs is thus never checked.
        window.start(run.front() - 200);
        for (qint64 t : run) {
            // Must come before the suspension check, so that the window moves on during suspended
            // ticks too. Otherwise the 08:01:30 tick in row 23 could still cover 08:00.
            const TSchedulerTickWindow::Window w = window.tick(t);
            bool suspended = false;
            for (const auto& s : r.suspended)
                suspended = suspended || (s.first <= t && t <= s.second);
            if (suspended)
                continue;
            ++ticks;
            for (size_t i = 0; i < r.tasks.size(); ++i) {
                if (IsTimeToExecute(r.tasks[i], last[i], w.from, w.to)) {
                    got << describe(int(i), t);
                    // Later checks count from the end of this window, which keeps the ten-minute
                    // interval in row 17 from starting again on the next tick.
                    last[i] = w.to;
                }
            }
        }
    }
    if (r.dueEveryTick) {
        // Each task must start on each tick that was not suspended, so two tasks give twice the
        // tick count.
        QCOMPARE(got.size(), ticks * int(r.tasks.size()));
        return;
    }
    for (const auto& s : r.starts)
        expected << describe(s.first, s.second);
    QCOMPARE(got, expected);
}

// Repeats the table with the zone coming from TZ. A child process is used so that this process's
// own environment stays as it is.
void TstSchedulerRules::defaultZoneUnderTZ()
{
    if (qEnvironmentVariableIsSet(DefaultZoneVariable.constData()))
        QSKIP("already the run in the default zone");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Prague"));
    env.insert(QString::fromLatin1(DefaultZoneVariable), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The argument limits the child to starts(), with initTestCase() still run before it.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("starts")});
    // Waits up to four minutes; a timeout fails the test.
    QVERIFY(p.waitForFinished(240000));
    const QByteArray out = p.readAll();
    // A QtTest program exits with a code other than 0 when tests fail. The child's merged output
    // becomes the message, so its failing rows show up here.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
}

QTEST_GUILESS_MAIN(TstSchedulerRules)
#include "tst_scheduler_rules.moc"
