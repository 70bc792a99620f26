/*
 * Gives the scheduler its time from a replaceable source, or from the system clock when none is
 * set, and converts it to local date-times.
 */
#include "SchedulerClock.h"

#include <QDateTime>

#include <mutex>

namespace {
std::mutex& sourceMutex()
{
    static std::mutex m;
    return m;
}
TSchedulerClock::Source& source()
{
    static TSchedulerClock::Source s;
    return s;
}
} // namespace

qint64 TSchedulerClock::nowMSecs()
{
    Source s;
    {
        // The source is copied under the lock but called outside it, so a source may itself call
        // setSource.
        std::lock_guard lock(sourceMutex());
        s = source();
    }
    return s ? s() : QDateTime::currentMSecsSinceEpoch();
}

TDateTime TSchedulerClock::localDateTime(qint64 msecs, const QTimeZone& zone)
{
    return DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(msecs, zone));
}

TDateTime TSchedulerClock::now()
{
    return localDateTime(nowMSecs(), QTimeZone::systemTimeZone());
}

TDateTime TSchedulerClock::now(const QTimeZone& zone)
{
    return localDateTime(nowMSecs(), zone);
}

void TSchedulerClock::setSource(Source s)
{
    std::lock_guard lock(sourceMutex());
    source() = std::move(s);
}
