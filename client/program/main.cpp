#include "admin/SecurityDialogs.h"
#include "client/RefektaProgram.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "frame/AAppMain.h"
#include "frame/ClassRegistry.h"

int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("REFEKTA"));
    RegisterSecurityDialogs();
    TFrameClassRegistry& registry = FrameClassRegistry();
    registerFrameClasses(registry);
    registerClientClasses(registry);
    registerAccountingClasses(registry);
    return RefektaProgramBlock();
}
