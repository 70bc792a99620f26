// The database agent as the tests start it: REFEKTA_TEST_NOW fixes the
// clock (a date-time number).
#include "agents/db/DBAgentApp.h"
#include "foundation/ClockSeam.h"

int main(int argc, char** argv)
{
    const QByteArray now = qgetenv("REFEKTA_TEST_NOW");
    if (!now.isEmpty()) {
        const TDateTime fixed = now.toDouble();
        SetClockForTests([fixed] { return fixed; });
    }
    return RunDBAgent(argc, argv);
}
