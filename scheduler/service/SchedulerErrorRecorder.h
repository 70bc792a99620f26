#pragma once

#include <QString>

#include <chrono>

class TAbstractThreadedLogWriter;

// Records the error that ended a thread's pass, the same error at most once a
// minute, so that a pass failing on every tick cannot flood the log.
class TSchedulerErrorRecorder {
public:
    explicit TSchedulerErrorRecorder(const QString& description) : m_description(description) {}
    void record(TAbstractThreadedLogWriter* logWriter, const QString& message);

private:
    QString m_description;
    QString m_lastMessage;
    std::chrono::steady_clock::time_point m_lastTime{};
    bool m_any = false;
};

inline const QString SchedulerCategory = QStringLiteral("Plánovač");
