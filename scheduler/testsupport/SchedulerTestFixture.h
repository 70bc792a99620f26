#pragma once

#include "scheduler/model/SchedulerClock.h"
#include "scheduler/service/SCH_Scheduler.h"

#include "foundation/ThreadedLogWriter.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A log writer that keeps its records in memory.
class TMemoryLogWriter : public TAbstractThreadedLogWriter {
    Q_OBJECT
public:
    struct Record {
        QString description, category, comment;
    };
    TMemoryLogWriter() : TAbstractThreadedLogWriter(true, QStringLiteral("Scheduler Service"), 2) {}
    void addLogRecord(const QString& description, const QString& category, const QString& comment) override
    {
        std::lock_guard l(m_mutex);
        m_records.push_back({description, category.isEmpty() ? defaultCategory() : category, comment});
    }
    void addLogRecord(const QString& description, const QString& comment) override
    {
        addLogRecord(description, QString(), comment);
    }
    std::vector<Record> records() const
    {
        std::lock_guard l(m_mutex);
        return m_records;
    }
    int count(const QString& description) const
    {
        int n = 0;
        for (const Record& r : records())
            n += r.description == description ? 1 : 0;
        return n;
    }

protected:
    void Execute() override {}

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

// A clock the test moves by hand.
class TManualClock {
public:
    explicit TManualClock(qint64 start)
    {
        m_now = start;
        TSchedulerClock::setSource([this] { return m_now.load(); });
    }
    ~TManualClock() { TSchedulerClock::setSource({}); }
    void set(qint64 ms) { m_now = ms; }
    void advance(qint64 ms) { m_now += ms; }
    qint64 now() const { return m_now.load(); }

private:
    std::atomic<qint64> m_now{0};
};

// One run of the fake agent as its record file tells it.
struct TAgentRecord {
    QString kind; // "start" or "end"
    QString tag;
    qint64 pid = 0;
    QString line;
};

// The record file of the fake agents and the files that release them.
class TAgentRecords {
public:
    explicit TAgentRecords(const QString& folder) : m_folder(folder) {}
    QString file() const { return m_folder + QStringLiteral("/record.txt"); }
    QString releaseFile(const QString& tag) const { return m_folder + QStringLiteral("/release-") + tag; }
    void release(const QString& tag) const
    {
        QFile f(releaseFile(tag));
        f.open(QIODevice::WriteOnly);
    }
    // Parameters of a fake agent run identified by its tag.
    QString parameters(const QString& tag, const QString& mode, const QString& extra = QString()) const
    {
        return QStringLiteral("-mode:%1 -tag:%2 -release:%3 -record:%4 %5")
            .arg(mode, tag, releaseFile(tag), file(), extra)
            .trimmed();
    }
    std::vector<TAgentRecord> all() const;
    int starts(const QString& tag) const { return countOf(QStringLiteral("start"), tag); }
    int ends(const QString& tag) const { return countOf(QStringLiteral("end"), tag); }
    // Position of the n-th (from 0) record of that kind and tag; -1 when absent.
    int position(const QString& kind, const QString& tag, int n = 0) const;

private:
    int countOf(const QString& kind, const QString& tag) const;
    QString m_folder;
};

// The catalogue task of the fake agent.
inline constexpr int FakeAgentTaskID = 1;

std::unique_ptr<TTasksScheduler> CreateTestScheduler(TAbstractThreadedLogWriter* log);

// What a test of the scheduler works with: its own folder for the agents'
// records, an in-memory log and a facade with the fake agent's catalogue.
struct TSchedulerTestBed {
    QTemporaryDir dir;
    TAgentRecords rec{dir.path()};
    TMemoryLogWriter log;
    std::unique_ptr<TTasksScheduler> scheduler = CreateTestScheduler(&log);
};

// The message of the Exception the call raises; a marker text when it raises none.
QString MessageOf(const std::function<void()>& call);

TScheduledTaskValues FakeTask(const QString& code, const QString& parameters,
                              TTaskSchedulingType type = schtNone, bool concurrent = true);
