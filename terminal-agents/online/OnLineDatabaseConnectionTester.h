#pragma once

#include "terminal-agents/online/OnLineConnectionTesterLink.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class TAbstractThreadedLogWriter;

// Watches the agent's database: a fresh connection every test interval, and
// the handlers' connections opened again after a failed request. Once the
// database is found lost it stays lost; the server loop then stops the
// agent, and the log writer given here has been asked to stop after writing
// what it holds.
class TOnLineDatabaseConnectionTester : public QThread, public TOnLineConnectionTesterLink {
    Q_OBJECT
public:
    // Starts at once unless createSuspended (tests drive testTurn themselves).
    TOnLineDatabaseConnectionTester(const QString& connectionString, TAbstractThreadedLogWriter* logWriter,
                                    int testIntervalSeconds, bool createSuspended = false);
    ~TOnLineDatabaseConnectionTester() override;

    bool reconnectTest(TADOConnection* connection) override;
    // Marks the database lost; the first message is kept.
    void setConnectionFailure(const QString& message) override;
    QString errorMessage() const;
    void setErrorMessage(const QString& message);
    // Read by the server loop each turn without the lock.
    bool connectionOK() const { return FConnectionOK.load(std::memory_order_acquire); }

    void Terminate();
    bool Terminated() const { return m_terminated.load(); }

    // One turn of the thread: a test when the interval has run out.
    void testTurn();

    // The stopwatch's clock in milliseconds, steady; tests advance their own.
    using TSteadyClock = std::function<qint64()>;
    static void SetSteadyClockForTests(TSteadyClock clock);

protected:
    void run() override;

private:
    // Under the lock.
    void markLost(const QString& message);

    QString connectionString;
    int testIntervalSeconds;
    TAbstractThreadedLogWriter* logWriter;
    std::atomic<bool> FConnectionOK{true};
    QString FErrorMessage;
    mutable std::recursive_mutex m_lock;
    qint64 m_stopwatchStart = -1; // -1: not running
    std::atomic<bool> m_terminated{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
};
