// The on-line agent as the tests start it: REFEKTA_TEST_NOW fixes the clock
// (a date-time number), REFEKTA_TEST_TESTER_INTERVAL shortens the connection
// tester's interval (seconds), and REFEKTA_TEST_HOLD ("point:n") holds the
// n-th pass of a named point of the write path for good, after telling the
// test through the FIFO REFEKTA_TEST_HOLD_FIFO; the test then kills the agent.
#include "foundation/ClockSeam.h"
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"
#include "terminal-agents/online/ZeltOnlineAgentApp.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const QByteArray now = qgetenv("REFEKTA_TEST_NOW");
    if (!now.isEmpty()) {
        const TDateTime fixed = now.toDouble();
        SetClockForTests([fixed] { return fixed; });
    }
    const int interval = qgetenv("REFEKTA_TEST_TESTER_INTERVAL").toInt();
    if (interval > 0)
        TZeltOnlineAgentApplication::SetTestIntervalForTests(interval);
    const QString hold = QString::fromLocal8Bit(qgetenv("REFEKTA_TEST_HOLD"));
    const QByteArray fifo = qgetenv("REFEKTA_TEST_HOLD_FIFO");
    if (!hold.isEmpty() && !fifo.isEmpty()) {
        const QString point = hold.section(QLatin1Char(':'), 0, 0);
        const int pass = hold.section(QLatin1Char(':'), 1, 1).toInt();
        static std::atomic<int> passes { 0 };
        SetOnLineHistoryWriterSeam([point, pass, fifo](const QString& reached) {
            if (reached != point || ++passes != pass)
                return;
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                const QByteArray line = point.toLatin1() + '\n';
                (void)!::write(fd, line.constData(), size_t(line.size()));
                ::close(fd);
            }
            for (;;)
                ::pause();
        });
    }
    return RunZeltOnlineAgent(argc, argv);
}
