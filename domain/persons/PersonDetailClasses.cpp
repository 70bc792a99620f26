/*
 * Enters the person detail lists and two record forms in the frame's registry, so they can be
 * created by class name. Each template derives the name and the create function from the type
 * itself, so a new class needs just one more line in registerPersonDetailClasses.
 */
#include "domain/persons/PersonDetailClasses.h"

#include "domain/persons/BI_ObjednaneJidlo_Osoba.h"
#include "domain/persons/BI_PohybNaUctu_Osoba.h"
#include "domain/persons/BI_PuvodniOdber_Osoba.h"
#include "domain/persons/BI_UcetStravnikaZaObdobi_Osoba.h"
#include "domain/persons/F_PohybNaUctu.h"
#include "domain/persons/F_PuvodniOdber.h"
#include "frame/ClassRegistry.h"

namespace {

template <class T> void registerBrowser(TFrameClassRegistry& registry)
{
    const TNestedBrowserClass c = TNestedBrowserClass::of<T>();
    // The wrapper returns the browser as the TAbstractNonModalForm the registry expects. It
    // captures a copy of create, because c ends with this function.
    registry.registerNonModalForm(c.ClassName,
        [create = c.create](QWidget* owner, TGConfigurationContainer* ccf, const QString& id,
            void* extra) -> TAbstractNonModalForm* { return create(owner, ccf, id, extra); });
}

template <class T> void registerRecordForm(TFrameClassRegistry& registry)
{
    const TBrowserFormClass c = TBrowserFormClass::of<T>();
    registry.registerBrowserForm(c.ClassName, c.create);
}

} // namespace

void registerPersonDetailClasses(TFrameClassRegistry& registry)
{
    registerBrowser<TCSBI_ObjednaneJidlo_Osoba>(registry);
    registerBrowser<TCSBI_PohybNaUctu_Osoba>(registry);
    registerBrowser<TCSBI_PuvodniOdber_Osoba>(registry);
    registerBrowser<TCSBI_UcetStravnikaZaObdobi>(registry);
    registerRecordForm<TForm_PohybNaUctu>(registry);
    registerRecordForm<TForm_PuvodniOdber>(registry);
}
