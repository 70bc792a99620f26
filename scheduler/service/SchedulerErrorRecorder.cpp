/*
 * Compares each message with the last one recorded. A suppressed repeat does not restart the
 * minute, and the sequence A, B, A gives three records.
 */
#include "SchedulerErrorRecorder.h"

#include "foundation/ThreadedLogWriter.h"

void TSchedulerErrorRecorder::record(TAbstractThreadedLogWriter* logWriter, const QString& message)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_any && message == m_lastMessage && now - m_lastTime < std::chrono::minutes(1))
        return;
    m_any = true;
    m_lastMessage = message;
    m_lastTime = now;
    if (logWriter)
        logWriter->addLogRecord(m_description, SchedulerCategory, message);
}
