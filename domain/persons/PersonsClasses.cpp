/*
 * Fills the frame's class registry with the lists, record forms, shift pages and modal dialogs for
 * persons and divisions, keyed by class name. The factories capture nothing: they get an owner, a
 * configuration container and an untyped argument, turn that argument into what the class needs,
 * and build the form when called. Modal entries differ in that they run to the end inside the call
 * and answer with a QVariant, and one also writes its result back into the argument map. The last
 * steps add the person detail classes and give the database upgrade its photo conversion.
 */
#include "domain/persons/PersonsClasses.h"

#include "client/RefektaDBStructure.h"
#include "domain/persons/BI_PracovniPomer.h"
#include "domain/persons/B_Fotografie.h"
#include "domain/persons/B_HierarchieOsob.h"
#include "domain/persons/B_HierarchieOsobRefekta.h"
#include "domain/persons/B_PrehledPracovnichPomeru.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/F_OsobaPruvodce.h"
#include "domain/persons/FotografieDB.h"
#include "domain/persons/PersonDetailClasses.h"
#include "domain/persons/divisions/BI_RozdeleniOsoby.h"
#include "domain/persons/divisions/B_HierarchieRozdeleni.h"
#include "domain/persons/divisions/B_Mena.h"
#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/B_Rozdeleni.h"
#include "domain/persons/divisions/B_TypRozdeleni.h"
#include "domain/persons/divisions/B_TypUmisteni.h"
#include "domain/persons/divisions/B_Umisteni.h"
#include "domain/persons/divisions/F_Refekta.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "domain/persons/divisions/F_SpravaPresunuNaRozdelenich.h"
#include "domain/persons/divisions/F_SynchronizacePristSkupin.h"
#include "domain/persons/divisions/F_VyberRozdeleni.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "domain/persons/divisions/SF_RozdeleniOsoby.h"
#include "frame/AAppMain.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace {

// A list the frame opens by class name.
template <class T> void registerList(TFrameClassRegistry& registry, const QString& className)
{
    // T is fixed when the template is instantiated, so the lambda needs no capture. The class name
    // is a separate argument that the compiler does not compare with T; when a list is renamed,
    // both spellings at the call must change together.
    registry.registerNonModalForm(className,
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<T>(owner, ccf, id, extra);
        });
}

} // namespace

// Builds no form itself; it hands over factories and two callbacks. The strings are the keys under
// which other code asks for a form, so changing one breaks its callers without a compile error.
void registerPersonsClasses(TFrameClassRegistry& registry)
{
    registerList<TFotografieBrowser>(registry, QStringLiteral("TFotografieBrowser"));
    // The person lists open these record forms by class name.
    registerBrowserFormClass(registry, QStringLiteral("TFormMP_Osoba"), TBrowserFormClass::of<TFormMP_Osoba>());
    registerBrowserFormClass(registry, QStringLiteral("TFormMP_Rozdeleni"), TBrowserFormClass::of<TFormMP_Rozdeleni>());
    registerList<THierarchieOsobBrowser>(registry, QStringLiteral("THierarchieOsobBrowser"));
    registerList<THierarchieOsobRefektaBrowser>(registry, QStringLiteral("THierarchieOsobRefektaBrowser"));
    registerList<TPrehledPracovnichPomeruBrowser>(registry, QStringLiteral("TPrehledPracovnichPomeruBrowser"));
    registerList<TCSB_TypRozdeleni>(registry, QStringLiteral("TCSB_TypRozdeleni"));
    // The membership pages of the person form and of the division forms: the
    // host hands its record's data source in the extra data.
    registerList<TRozdeleniOsobyBrowser>(registry, QStringLiteral("TRozdeleniOsobyBrowser"));
    // A shift form takes a data source in place of the id and the raw extra data, so registerList
    // does not fit here and the id stays unnamed.
    registry.registerNonModalForm(QStringLiteral("TSForm_RozdeleniOsoby"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString&, void* extra) -> TAbstractNonModalForm* {
            // The cast is unchecked: whoever opens this page must pass a TBrowserExtraData pointer
            // or null. With null the form is created with a null data source.
            auto* data = static_cast<TBrowserExtraData*>(extra);
            return TAbstractShiftForm::Create<TSForm_RozdeleniOsoby>(owner, ccf, data ? data->dataSource : nullptr);
        });
    registry.registerNonModalForm(QStringLiteral("TSForm_ClenoveRozdeleni"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString&, void* extra) -> TAbstractNonModalForm* {
            // The same contract as for the page above: a TBrowserExtraData pointer or null.
            auto* data = static_cast<TBrowserExtraData*>(extra);
            return TAbstractShiftForm::Create<TSForm_ClenoveRozdeleni>(owner, ccf, data ? data->dataSource : nullptr);
        });
    registerList<TCSB_Rozdeleni>(registry, QStringLiteral("TCSB_Rozdeleni"));
    registerList<THierarchieRozdeleniBrowser>(registry, QStringLiteral("THierarchieRozdeleniBrowser"));
    registerList<TCSB_Umisteni>(registry, QStringLiteral("TCSB_Umisteni"));
    registerList<TCSB_TypUmisteni>(registry, QStringLiteral("TCSB_TypUmisteni"));
    registerList<TMenaBrowser>(registry, QStringLiteral("TMenaBrowser"));
    registerList<TCSB_Refekta>(registry, QStringLiteral("TCSB_Refekta"));
    // The person wizard's canteen look-up edits canteens by this name.
    registry.registerBrowserForm(QStringLiteral("TFormMP_Refekta"),
        [](QWidget* owner, TGConfigurationContainer* ccf, void* extra) -> TAbstractBrowserForm* {
            return TAbstractBrowserForm::Create<TFormMP_Refekta>(owner, ccf, extra);
        });
    // The payroll export asks which divisions to export.
    registry.registerModalEntry(QStringLiteral("TVyberRozdeleniForm"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) {
            // "kody" goes in and comes out: the caller's preselected codes are read here and the
            // dialog works on this local copy. Qt turns a missing "kody" into an empty string and
            // a missing "typRozdeleni" into 0.
            QString codes = args.value(QStringLiteral("kody")).toString();
            const bool chosen = TVyberRozdeleniForm::Execute(
                owner, context, args.value(QStringLiteral("typRozdeleni")).toInt(), codes);
            // Written back whatever the user answered, so a caller must look at the returned bool
            // before it uses the codes.
            args[QStringLiteral("kody")] = codes;
            return QVariant(chosen);
        });
    registry.registerModalEntry(QStringLiteral("TSynchronizacePristupovychSkupinForm"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap&) {
            // The form lives on the stack, so it exists just for the dialog's run; the entry
            // answers the dialog's result.
            TSynchronizacePristupovychSkupinForm form(owner, context);
            return QVariant(DialogService().execDialog(&form, mrCancel, form.windowTitle()));
        });
    registry.registerModalEntry(QStringLiteral("TSpravaPresunuNaRozdelenichForm"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap&) {
            // Execute's outcome is not passed on: the caller gets an invalid QVariant and cannot
            // tell from it what the user did.
            TSpravaPresunuNaRozdelenichForm::Execute(owner, context);
            return QVariant();
        });
    // The person form's working relations and its wizard for a new person
    // (args: "dataSet" the person dataset, "owner" the owning window, both
    // void*); the entry answers the wizard's modal result. The person form's
    // query runs the end-date cascade in its own BeforePost, so the list made
    // for it leaves the cascade alone.
    registry.registerNonModalForm(QStringLiteral("TCSBI_PracovniPomer"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            auto* list = TAbstractBrowser::Create<TCSBI_PracovniPomer>(owner, ccf, id, extra);
            // Set before the list goes back to the frame, so that no edit made in it can start the
            // cascade a second time.
            list->runsEndDateCascade = false;
            return list;
        });
    registry.registerModalEntry(QStringLiteral("TForm_OsobaPruvodce"),
        [](TAbstractAppWindow*, TGConfigurationContainer* context, QVariantMap& args) {
            // A void* drops the type, so the caller must store exactly a TCustomADODataSet* here
            // and a QWidget* under "owner"; a pointer to a derived class has to be converted
            // first. A missing key gives null, which for the dataset is answered as a cancelled
            // wizard.
            auto* person = static_cast<TCustomADODataSet*>(args.value(QStringLiteral("dataSet")).value<void*>());
            auto* owner = static_cast<QWidget*>(args.value(QStringLiteral("owner")).value<void*>());
            if (!person)
                return QVariant(int(mrCancel));
            // The wizard is owned here and destroyed once its modal result has been taken. The
            // person dataset stays the caller's and must outlive the call.
            std::unique_ptr<TForm_OsobaPruvodce> wizard(
                TAbstractBrowserForm::Create<TForm_OsobaPruvodce>(owner, context, person));
            return QVariant(wizard->showBrowserForm(TAbstractBrowserForm::bfmNew));
        });
    registerPersonDetailClasses(registry);
    // Passed as a callback, so the class that keeps the database structure can run the conversion
    // on the connection it supplies.
    TRefektaDBStructure::SetPersonPhotoMove(
        [](TADOConnection& connection) { ConvertFotkaOsobyToFotografie(connection); });
}
