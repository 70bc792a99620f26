/*
 * Works out each tick's window of local time from the clock's absolute milliseconds.
 */
#include "SCH_TickWindow.h"

#include "SchedulerClock.h"

#include <cmath>

namespace {
qint64 localMSecs(qint64 absolute, const QTimeZone& zone)
{
    // Rounded, because a day fraction held as a double seldom gives whole milliseconds.
    return std::llround(TSchedulerClock::localDateTime(absolute, zone) * MSecsPerDay);
}
} // namespace

TSchedulerTickWindow::TSchedulerTickWindow(const QTimeZone& zone) : m_zone(zone) {}

void TSchedulerTickWindow::start(qint64 nowMSecs)
{
    m_lastMSecs = nowMSecs;
    m_markLocal = localMSecs(nowMSecs, m_zone);
    m_started = true;
}

TSchedulerTickWindow::Window TSchedulerTickWindow::tick(qint64 nowMSecs)
{
    if (!m_started || nowMSecs < m_lastMSecs)
        start(nowMSecs);
    const qint64 local = localMSecs(nowMSecs, m_zone);
    Window w;
    w.from = m_markLocal / MSecsPerDay;
    w.to = local / MSecsPerDay;
    // With the mark at 3:00 and local time back at 2:10, the window is empty and the mark stays.
    if (local > m_markLocal)
        m_markLocal = local;
    m_lastMSecs = nowMSecs;
    return w;
}
