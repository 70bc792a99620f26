// The continuous reading at a terminal's reader: a read failure, and stopping it by the button, Storno and the dialog's
// end.
#include <QStringList>

int RunCardReadingContinuous(int argc, char** argv, const QStringList& cases);

int main(int argc, char** argv)
{
    return RunCardReadingContinuous(argc, argv,
        { QStringLiteral("aReadFailureEndsTheWorker"), QStringLiteral("stopWhileAPassIsHeld"),
            QStringLiteral("destroyingTheDialogEndsTheWorker"), QStringLiteral("cancelStopsTheWorker") });
}
