#include "admin/AdminClasses.h"
#include "client/RefektaProgram.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/ordering/ui/OrderingClasses.h"
#include "domain/persons/PersonsClasses.h"
#include "client/core/SecurityKeys.h"
#include "client/mainWin.h"
#include "database/DBSecurityLogin.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptingServices.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/ui/TerminalClasses.h"

namespace {

// "ExitAfterStart": the program connects, shows its window, runs what the
// start posted (the START scripts among it) and closes again, so that an
// installation can be checked from a shell. "NEQ" spares the question.
bool exitAfterStart()
{
    for (const QString& a : LoginCommandLine())
        if ((a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))
            && a.mid(1).compare(QLatin1String("ExitAfterStart"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("REFEKTA"));
    TFrameClassRegistry& registry = FrameClassRegistry();
    registerFrameClasses(registry);
    registerAdminClasses(registry);
    registerClientClasses(registry);
    registerAccountingClasses(registry);
    registerOrderingClasses(registry);
    registerPersonsClasses(registry);
    registerTerminalClasses(registry);
    // The card code and template reads of the main data module bind the
    // terminal drivers through it.
    InstallTerminalDriverBinding();
    // Before the first window: the windows make their script event managers
    // when they are created.
    registerScriptingClasses();
    // Locked scripts and exported script files of the installation are
    // scrambled with its own byte.
    SetScriptKeyByte(ScriptKeyByte(TAbstractDataModule::getMainConfigurationContainer()));
    TRefektaProgramSeams seams;
    if (exitAfterStart())
        seams.messageLoop = [](TMainWindow& window) {
            // What the start posted runs without a hand at the screen: the
            // period choice a new installation asks for is answered as closed.
            SetDialogService(std::make_shared<THeadlessDialogService>());
            QCoreApplication::sendPostedEvents();
            window.close();
            return 0;
        };
    return RefektaProgramBlock(seams);
}
