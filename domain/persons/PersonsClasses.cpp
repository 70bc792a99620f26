#include "domain/persons/PersonsClasses.h"

#include "client/RefektaDBStructure.h"
#include "domain/persons/B_Fotografie.h"
#include "domain/persons/FotografieDB.h"
#include "frame/ClassRegistry.h"

void registerPersonsClasses(TFrameClassRegistry& registry)
{
    registry.registerNonModalForm(QStringLiteral("TFotografieBrowser"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TFotografieBrowser>(owner, ccf, id, extra);
        });
    TRefektaDBStructure::SetPersonPhotoMove(
        [](TADOConnection& connection) { ConvertFotkaOsobyToFotografie(connection); });
}
