#include "domain/ordering/ui/OrderingClasses.h"

#include "domain/ordering/ui/B_DruhJidla.h"
#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/B_MesicniDotace.h"
#include "domain/ordering/ui/B_PrehledPodleTypu.h"
#include "domain/ordering/ui/B_SablonaJidelnicku.h"
#include "domain/ordering/ui/B_TypDennihoJidla.h"
#include "domain/ordering/ui/B_VydejniMisto.h"
#include "domain/ordering/ui/F_Jidelnicek.h"
#include "frame/ClassRegistry.h"

namespace {

template <class T> void registerBrowser(TFrameClassRegistry& registry)
{
    const QMetaObject& mo = T::staticMetaObject;
    registry.registerNonModalForm(QString::fromLatin1(mo.classInfo(mo.indexOfClassInfo("ClassName")).value()),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<T>(owner, ccf, id, extra);
        });
}

} // namespace

void registerOrderingClasses(TFrameClassRegistry& registry)
{
    registerBrowser<TCSB_Jidlo>(registry);
    registerBrowser<TCSB_TypDennihoJidla>(registry);
    registerBrowser<TDruhJidlaBrowser>(registry);
    registerBrowser<TVydejniMistoBrowser>(registry);
    registerBrowser<TSablonaJidelnickuBrowser>(registry);
    registerBrowser<TPrehledDennichObjednavekBrowser>(registry);
    registerBrowser<TMesicniDotaceBrowser>(registry);
    registry.registerNonModalForm(QStringLiteral("TForm_Jidelnicek"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return new TForm_Jidelnicek(owner, ccf, id, extra);
        });
}
