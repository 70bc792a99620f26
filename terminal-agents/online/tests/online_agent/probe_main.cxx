// The on-line agent as the tests start it: REFEKTA_TEST_NOW fixes the clock
// (a date-time number), REFEKTA_TEST_TESTER_INTERVAL shortens the connection
// tester's interval (seconds).
#include "foundation/ClockSeam.h"
#include "terminal-agents/online/ZeltOnlineAgentApp.h"

#include <QByteArray>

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
    return RunZeltOnlineAgent(argc, argv);
}
