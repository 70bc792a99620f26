#include "domain/persons/PersonsClasses.h"

#include "domain/persons/divisions/B_TypRozdeleni.h"
#include "frame/ClassRegistry.h"

void registerPersonsClasses(TFrameClassRegistry& registry)
{
    registry.registerNonModalForm(QStringLiteral("TCSB_TypRozdeleni"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_TypRozdeleni>(owner, ccf, id, extra);
        });
}
