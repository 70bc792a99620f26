/*
 * Ties the meal and order windows to the frame's class registry, so that they are created by class
 * name. Registration stores factories and opens no window; each factory runs when its name is
 * requested. Browsers go through one template, two other non-modal forms have factories of their
 * own, and one modal entry runs its dialog and hands back the result. The same function also
 * installs the service through which the person lists generate orders.
 */
#include "domain/ordering/ui/OrderingClasses.h"

#include "database/DBSecurity.h"
#include "domain/ordering/StravovaciPlan.h"
#include "domain/ordering/ui/B_DruhJidla.h"
#include "domain/ordering/ui/B_Jidlo.h"
#include "domain/ordering/ui/B_MesicniDotace.h"
#include "domain/ordering/ui/B_ObjednaneJidlo.h"
#include "domain/ordering/ui/B_ObjednavkyJidel_PodleOsob.h"
#include "domain/ordering/ui/B_PrehledPodleOsob.h"
#include "domain/ordering/ui/B_PrehledPodleTypu.h"
#include "domain/ordering/ui/B_PuvodniOdber.h"
#include "domain/ordering/ui/B_SablonaJidelnicku.h"
#include "domain/ordering/ui/B_TypDennihoJidla.h"
#include "domain/ordering/ui/B_VydejniMisto.h"
#include "domain/ordering/ui/B_ZrusenyPuvodniOdber.h"
#include "domain/ordering/ui/F_Jidelnicek.h"
#include "domain/ordering/ui/F_StravovaciPlan.h"
#include "domain/ordering/ui/F_UzavreniObjednavek.h"
#include "domain/ordering/ui/SF_StravovaciPlanOsoby.h"
#include "frame/ABrowser.h"
#include "frame/AShiftForm.h"
#include "domain/persons/PersonListServices.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"

namespace {

// The registered name comes from the class's Q_CLASSINFO entry "ClassName", not from the C++ name.
// Qt's search includes base classes, so a browser without its own entry would be registered under
// an ancestor's name, or under an empty one if no ancestor has it.
template <class T> void registerBrowser(TFrameClassRegistry& registry)
{
    const QMetaObject& mo = T::staticMetaObject;
    registry.registerNonModalForm(QString::fromLatin1(mo.classInfo(mo.indexOfClassInfo("ClassName")).value()),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<T>(owner, ccf, id, extra);
        });
}

// The meal plans as the person lists order by them; a failure of one
// employment goes to the list's errors, and the list goes on.
class TPersonListOrdering : public IPersonListOrdering {
public:
    // Adds nothing to the error list itself: an exception from the plan passes on to the caller.
    // The orders are generated over the connection given by the caller, while the user name is
    // taken from the main data module and is empty when there is no module or no security object.
    void VygenerujObjednavkyOsoby(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, TDateTime od, TDateTime do_, QStringList&) override
    {
        TAbstractDataModule* dm = MainDataModule();
        TStravovaciPlan::VygenerujObjednavkyOsoby(&connection, RC, OsobniCislo, DatumNastupu, od, do_,
            dm && dm->security ? dm->security->userName : QString());
    }
};

} // namespace

void registerOrderingClasses(TFrameClassRegistry& registry)
{
    SetPersonListOrdering(std::make_shared<TPersonListOrdering>());
    // The main window's "Stravovací plány".
    registerBrowser<TStravovaciPlanBrowser>(registry);
    // The person form's page "Stravovací plán": the host hands its working
    // relation's data source in the extra data.
    registry.registerNonModalForm(QStringLiteral("TSForm_StravovaciPlanOsoby"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString&, void* extra) -> TAbstractNonModalForm* {
            // The cast is unchecked, so whoever opens this form must pass a TBrowserExtraData or
            // null. With null the form is created without a data source.
            auto* data = static_cast<TBrowserExtraData*>(extra);
            return TAbstractShiftForm::Create<TSForm_StravovaciPlanOsoby>(
                owner, ccf, data ? data->dataSource : nullptr);
        });
    registerBrowser<TCSB_Jidlo>(registry);
    registerBrowser<TCSB_TypDennihoJidla>(registry);
    registerBrowser<TDruhJidlaBrowser>(registry);
    registerBrowser<TVydejniMistoBrowser>(registry);
    registerBrowser<TSablonaJidelnickuBrowser>(registry);
    // The dialog is a local object that lives just for the call: it is shown, its result is
    // wrapped in a QVariant, and it is destroyed on return. The window title is read from the
    // finished form, so the dialog must be constructed first.
    registry.registerModalEntry(QStringLiteral("TForm_UzavreniObjednavek"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap&) {
            TForm_UzavreniObjednavek form(owner, nullptr, QString(), context);
            return QVariant(DialogService().execDialog(&form, mrCancel, form.windowTitle()));
        });
    registerBrowser<TPrehledDennichObjednavekBrowser>(registry);
    registerBrowser<TMesicniDotaceBrowser>(registry);
    registerBrowser<TCSB_PuvodniOdber>(registry);
    registerBrowser<TCSB_ZrusenyPuvodniOdber>(registry);
    registerBrowser<TCSB_ObjednaneJidlo>(registry);
    registerBrowser<TCSB_ObjednavkyJidel_PodleOsob>(registry);
    registerBrowser<TPrehledPodleOsobBrowser>(registry);
    // This form is built with plain new instead of a Create function, and it receives the id and
    // the extra data directly in its constructor.
    registry.registerNonModalForm(QStringLiteral("TForm_Jidelnicek"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return new TForm_Jidelnicek(owner, ccf, id, extra);
        });
}
