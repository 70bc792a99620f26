// The on-line agent's canteen events: none for a dispense that was not stored, and no terminal held up by a silent
// server.
#include <QStringList>

int RunOnLineNotificationCases(int argc, char** argv, const QStringList& cases);

int main(int argc, char** argv)
{
    return RunOnLineNotificationCases(
        argc, argv, { QStringLiteral("failedWriteSendsNothing"), QStringLiteral("silentServerHoldsUpNothing") });
}
