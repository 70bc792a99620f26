// The on-line agent's canteen events: each stored dispense once, with the handlers or the writer thread storing it.
#include <QStringList>

int RunOnLineNotificationCases(int argc, char** argv, const QStringList& cases);

int main(int argc, char** argv)
{
    return RunOnLineNotificationCases(argc, argv, { QStringLiteral("storedDispensesOnly") });
}
