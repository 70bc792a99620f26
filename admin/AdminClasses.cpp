#include "admin/AdminClasses.h"

#include "admin/Administration.h"
#include "admin/B_PristupoveSkupiny.h"
#include "admin/F_PristupovaSkupina.h"
#include "admin/RefektaSecurityDialogs.h"
#include "admin/SecurityDialogs.h"
#include "frame/ABrForm.h"
#include "frame/ClassRegistry.h"

void registerAdminClasses(TFrameClassRegistry& registry)
{
    SetAdministrationFactory([] { return std::make_unique<TAdministration>(); });
    RegisterSecurityDialogs();
    // The client's own in place of the plain ones.
    RegisterRefektaSecurityDialogs(registry);
    // The access groups of persons, which the main window opens by name.
    registry.registerNonModalForm(QStringLiteral("TCSB_PristupoveSkupiny"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_PristupoveSkupiny>(owner, ccf, id, extra);
        });
    registerBrowserFormClass(
        registry, QStringLiteral("TFormMP_PristupovaSkupina"), TBrowserFormClass::of<TFormMP_PristupovaSkupina>());
}
