#include "terminals/ui/TerminalClasses.h"

#include "frame/ABrForm.h"
#include "frame/ClassRegistry.h"
#include "terminals/ui/B_Karta.h"
#include "terminals/ui/F_Karta.h"
#include "terminals/ui/F_PrirazeniKarty.h"

void registerTerminalClasses(TFrameClassRegistry& registry)
{
    // The person's media page and the card's holders edit an assignment
    // through this form.
    registerBrowserFormClass(
        registry, QStringLiteral("TForm_PrirazeneIDMedium"), TBrowserFormClass::of<TForm_PrirazeneIDMedium>());
    // The main window's "Identifikační média"; the person wizard and media
    // page edit a medium through its form.
    registry.registerNonModalForm(QStringLiteral("TCSB_Karta"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_Karta>(owner, ccf, id, extra);
        });
    registerBrowserFormClass(registry, QStringLiteral("TForm_Karta"), TBrowserFormClass::of<TForm_Karta>());
}
