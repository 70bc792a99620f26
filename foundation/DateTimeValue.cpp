#include "DateTimeValue.h"

#include "ClockSeam.h"
#include "Exceptions.h"

#include <QFile>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
// While TZ is unset, glibc looks at the zone file again on every local-time
// conversion (a stat per date value read or bound, most of a settlement's
// system time). Naming the system's zone file once lets it keep what it read.
// A zone given by the caller stays as it is.
[[maybe_unused]] const bool g_zoneFileNamed = [] {
    if (qEnvironmentVariableIsSet("TZ") || !QFile::exists(QStringLiteral("/etc/localtime")))
        return false;
    qputenv("TZ", ":/etc/localtime");
    return true;
}();
} // namespace

QDate DateTimeBaseDate()
{
    return QDate(1899, 12, 30);
}

TDateTime EncodeDateTime(const QDate& date, const QTime& time)
{
    const double days = static_cast<double>(DateTimeBaseDate().daysTo(date));
    const double frac = time.isValid() ? time.msecsSinceStartOfDay() / MSecsPerDay : 0.0;
    return days >= 0 ? days + frac : days - frac;
}

TDateTime DateTimeFromQDateTime(const QDateTime& value)
{
    return EncodeDateTime(value.date(), value.time());
}

namespace {
// Splits into whole days and milliseconds of the day, carrying a fraction that
// rounds up to a full day into the date.
void split(TDateTime value, qint64& days, qint64& msecs)
{
    double whole = std::trunc(value);
    msecs = std::llround(std::fabs(value - whole) * MSecsPerDay);
    days = static_cast<qint64>(whole);
    if (msecs >= static_cast<qint64>(MSecsPerDay)) {
        msecs -= static_cast<qint64>(MSecsPerDay);
        days += value >= 0 ? 1 : -1;
    }
}
} // namespace

QDate DateOf(TDateTime value)
{
    qint64 days, msecs;
    split(value, days, msecs);
    return DateTimeBaseDate().addDays(days);
}

QTime TimeOf(TDateTime value)
{
    qint64 days, msecs;
    split(value, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

QDateTime QDateTimeFromDateTime(TDateTime value)
{
    return QDateTime(DateOf(value), TimeOf(value));
}

namespace {
std::atomic<bool> g_clockFixed{false};
std::mutex& clockMutex()
{
    static std::mutex m;
    return m;
}
std::function<TDateTime()>& testClock()
{
    static std::function<TDateTime()> clock;
    return clock;
}
} // namespace

void SetClockForTests(std::function<TDateTime()> clock)
{
    std::lock_guard lock(clockMutex());
    g_clockFixed = bool(clock);
    testClock() = std::move(clock);
}

void SetClock(std::function<QDateTime()> clock)
{
    if (clock)
        SetClockForTests([clock = std::move(clock)] { return DateTimeFromQDateTime(clock()); });
    else
        SetClockForTests(nullptr);
}

TDateTime Now()
{
    if (g_clockFixed.load(std::memory_order_acquire)) {
        std::lock_guard lock(clockMutex());
        if (testClock())
            return testClock()();
    }
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    value = EncodeDateTime(date);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
    return value;
}

bool DecodeDateTime(TDateTime value, QDate& date, QTime& time)
{
    // Outside these bounds no day of years 1 to 9999 can result.
    if (!std::isfinite(value) || value < -693594.0 || value >= 2958466.0)
        return false;
    const QDate d = DateOf(value);
    if (d.year() < 1 || d.year() > 9999)
        return false;
    date = d;
    time = TimeOf(value);
    return true;
}
