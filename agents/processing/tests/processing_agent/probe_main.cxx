// The processing agent as the tests start it: REFEKTA_TEST_NOW fixes the
// clock (a date-time number); REFEKTA_TEST_HOLD ("<n>:<fifo>") holds the n-th
// settlement inside its transaction, its progress message "held", until a
// byte arrives through the named pipe, or for good without one.
#include "agents/framework/AgentStatusNotificator.h"
#include "agents/processing/ProcessingAgentApp.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/ClockSeam.h"

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const QByteArray now = qgetenv("REFEKTA_TEST_NOW");
    if (!now.isEmpty()) {
        const TDateTime fixed = now.toDouble();
        SetClockForTests([fixed] { return fixed; });
    }
    TProcessingAgentApplication* agent = nullptr;
    const QByteArray hold = qgetenv("REFEKTA_TEST_HOLD");
    int settled = 0;
    if (!hold.isEmpty()) {
        const int at = hold.left(hold.indexOf(':')).toInt();
        const QByteArray fifo = hold.mid(hold.indexOf(':') + 1);
        TMgr_UctovaniStravy_PracovniPomer::SetSettlementSeam(
            [&, at, fifo](TMgr_UctovaniStravy_PracovniPomer&, const QString& point) {
                if (point != QLatin1String("locked") || ++settled != at)
                    return;
                agent->statusNotificator().setProgressMessage(QStringLiteral("held"));
                if (fifo.isEmpty())
                    for (;;)
                        ::pause();
                const int fd = ::open(fifo.constData(), O_RDONLY);
                char byte = 0;
                (void)!::read(fd, &byte, 1);
                ::close(fd);
            });
    }
    return RunProcessingAgent(argc, argv, [&](TProcessingAgentApplication& a) { agent = &a; });
}
