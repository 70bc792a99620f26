#pragma once

#include "foundation/DateTimeValue.h"

#include <QTimeZone>

#include <functional>

// The scheduler's one source of absolute time, milliseconds since the epoch.
// Tests replace it to put a tick across a start time without waiting; every
// time the scheduler reads (tick windows, last starts, resumes) comes from it.
class TSchedulerClock {
public:
    using Source = std::function<qint64()>;

    static qint64 nowMSecs();
    // The current time as a local date-time of the zone (the computer's by default).
    static TDateTime now();
    static TDateTime now(const QTimeZone& zone);
    static TDateTime localDateTime(qint64 msecs, const QTimeZone& zone);
    // An empty source restores the system clock.
    static void setSource(Source source);
};
