#include "terminals/ui/TerminalClasses.h"

#include "frame/ABrForm.h"
#include "frame/ClassRegistry.h"
#include "terminals/ui/F_PrirazeniKarty.h"

void registerTerminalClasses(TFrameClassRegistry& registry)
{
    // The person's media page and the card's holders edit an assignment
    // through this form.
    registerBrowserFormClass(
        registry, QStringLiteral("TForm_PrirazeneIDMedium"), TBrowserFormClass::of<TForm_PrirazeneIDMedium>());
}
