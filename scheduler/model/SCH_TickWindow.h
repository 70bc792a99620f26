#pragma once

#include "foundation/DateTimeValue.h"

#include <QTimeZone>

// Turns the clock's absolute instants into the windows (from, to] of local
// date-times that the scheduler's ticks test. Taken on every tick, also while
// nothing is tested, so that a window never spans a suspension.
//
// The lower end of a window is the latest local time any earlier tick
// reached: when local time repeats (the end of summer time) windows stay empty
// until it passes that mark, so no fixed start time runs twice. When the
// absolute clock itself goes back (the computer's clock was set back), the
// windows start again from the new time.
class TSchedulerTickWindow {
public:
    struct Window {
        TDateTime from = 0;
        TDateTime to = 0;
    };

    explicit TSchedulerTickWindow(const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Before the first tick: the previous time is this instant.
    void start(qint64 nowMSecs);
    Window tick(qint64 nowMSecs);
    const QTimeZone& zone() const { return m_zone; }

private:
    QTimeZone m_zone;
    qint64 m_lastMSecs = 0;
    qint64 m_markLocal = 0; // local wall-clock milliseconds reached so far
    bool m_started = false;
};
