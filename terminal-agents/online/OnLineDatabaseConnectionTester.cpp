/*
 * Keeps a one-way verdict on whether the agent's database can be reached. The thread wakes about
 * every 100 ms and calls testTurn, while other threads report through reconnectTest and
 * setConnectionFailure. Failures from all of these end in markLost, which clears the flag, ends
 * the thread and asks the log writer to stop. m_lock guards the verdict and its message;
 * m_sleepMutex serves only the thread's sleep.
 */
#include "terminal-agents/online/OnLineDatabaseConnectionTester.h"

#include "foundation/Exceptions.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "terminal-agents/online/OnLineConnections.h"

#include <QElapsedTimer>

namespace {

std::mutex g_clockMutex;
TOnLineDatabaseConnectionTester::TSteadyClock g_clock;

qint64 steadyNow()
{
    {
        std::lock_guard lock(g_clockMutex);
        // The test clock runs while g_clockMutex is held, so it must not call
        // SetSteadyClockForTests itself.
        if (g_clock)
            return g_clock();
    }
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

void TOnLineDatabaseConnectionTester::SetSteadyClockForTests(TSteadyClock clock)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

TOnLineDatabaseConnectionTester::TOnLineDatabaseConnectionTester(const QString& _connectionString,
                                                                 TAbstractThreadedLogWriter* _logWriter,
                                                                 int _testIntervalSeconds, bool createSuspended)
    : connectionString(_connectionString), testIntervalSeconds(_testIntervalSeconds), logWriter(_logWriter)
{
    if (!createSuspended)
        start();
}

TOnLineDatabaseConnectionTester::~TOnLineDatabaseConnectionTester()
{
    // The thread uses the members, so it has to be finished before they are destroyed.
    Terminate();
    wait();
}

void TOnLineDatabaseConnectionTester::Terminate()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check of the flag and its going to sleep.
        std::lock_guard lock(m_sleepMutex);
        m_terminated = true;
    }
    m_sleepWake.notify_all();
}

void TOnLineDatabaseConnectionTester::run()
{
    while (!m_terminated) {
        {
            std::unique_lock lock(m_sleepMutex);
            m_sleepWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_terminated.load(); });
        }
        if (m_terminated)
            break;
        try {
            testTurn();
        } catch (const std::exception& e) {
            std::lock_guard lock(m_lock);
            markLost(ExceptionMessage(e));
        }
    }
}

void TOnLineDatabaseConnectionTester::testTurn()
{
    const qint64 now = steadyNow();
    // The first turn only starts the stopwatch. With an interval of 30 s and a first turn at 5000
    // ms, the first test comes at 35000 ms.
    if (m_stopwatchStart < 0) {
        m_stopwatchStart = now;
        return;
    }
    if (now - m_stopwatchStart < qint64(testIntervalSeconds) * 1000)
        return;
    m_stopwatchStart = now;
    // Held during the whole connection attempt, so reconnectTest and errorMessage wait until a
    // slow test has ended.
    std::lock_guard lock(m_lock);
    if (!connectionOK() || m_terminated)
        return;
    try {
        std::unique_ptr<TADOConnection> c = openOnLineConnection(connectionString);
        c->Close();
    } catch (const std::exception& e) {
        markLost(ExceptionMessage(e));
    }
}

bool TOnLineDatabaseConnectionTester::reconnectTest(TADOConnection* connection)
{
    std::lock_guard lock(m_lock);
    if (!connectionOK())
        return false;
    try {
        // A missing connection counts as a lost database: the exception is caught below and passed
        // to markLost.
        if (!connection)
            throw Exception(QStringLiteral("Není otevřeno spojení k databázi!"));
        reopenOnLineConnection(*connection);
    } catch (const std::exception& e) {
        markLost(ExceptionMessage(e));
    }
    return connectionOK();
}

void TOnLineDatabaseConnectionTester::setConnectionFailure(const QString& message)
{
    std::lock_guard lock(m_lock);
    if (connectionOK())
        markLost(message);
}

void TOnLineDatabaseConnectionTester::markLost(const QString& message)
{
    if (!connectionOK())
        return;
    // The message is stored before the flag is cleared, so whoever sees the database as lost finds
    // the reason already there.
    FErrorMessage = message;
    FConnectionOK.store(false, std::memory_order_release);
    // This only sets a flag and wakes the sleeper without waiting for the thread, so the thread
    // may call it on itself.
    Terminate();
    if (logWriter)
        logWriter->Terminate();
}

QString TOnLineDatabaseConnectionTester::errorMessage() const
{
    std::lock_guard lock(m_lock);
    return FErrorMessage;
}

// Replaces the message even when one is kept already, and leaves the verdict as it is.
void TOnLineDatabaseConnectionTester::setErrorMessage(const QString& message)
{
    std::lock_guard lock(m_lock);
    FErrorMessage = message;
}
