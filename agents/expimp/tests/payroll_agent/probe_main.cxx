// The payroll agent as the tests start it: REFEKTA_TEST_NOW fixes the clock
// (a date-time number); REFEKTA_TEST_HOLD ("<point>#<n>:<fifo>") holds the
// agent at the n-th pass of a hold point, its progress message "held",
// until a byte arrives through the named pipe, or for good without one. The
// points: "person" (after the person of a file's line or a source record,
// n its number) and "employment" (after the n-th employment of an export).
#include "agents/expimp/ExportDoMezd.h"
#include "agents/expimp/ImportZMezd.h"
#include "agents/expimp/RefektaExpImpApp.h"
#include "agents/framework/AgentStatusNotificator.h"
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
    TRefektaExportImportAgentApplication* agent = nullptr;
    const QByteArray hold = qgetenv("REFEKTA_TEST_HOLD");
    if (!hold.isEmpty()) {
        const QByteArray where = hold.left(hold.indexOf(':'));
        const QString point = QString::fromLatin1(where.left(where.indexOf('#')));
        const int at = where.mid(where.indexOf('#') + 1).toInt();
        const QByteArray fifo = hold.mid(hold.indexOf(':') + 1);
        auto holdAt = [&agent, point, at, fifo](const QString& passed, int n) {
            if (passed != point || n != at)
                return;
            agent->statusNotificator().setProgressMessage(QStringLiteral("held"));
            if (fifo.isEmpty())
                for (;;)
                    ::pause();
            const int fd = ::open(fifo.constData(), O_RDONLY);
            char byte = 0;
            (void)!::read(fd, &byte, 1);
            ::close(fd);
        };
        TManagerImportuZMezd::SetImportSeam(holdAt);
        TManagerExportuDoMezd::SetExportSeam(holdAt);
    }
    return RunExportImportAgent(argc, argv, [&](TRefektaExportImportAgentApplication& a) { agent = &a; });
}
