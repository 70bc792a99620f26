#include "domain/accounting/ui/AccountingClasses.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/VelPeriod.h"
#include "domain/accounting/ui/B_CenoveKategorie.h"
#include "domain/accounting/ui/B_DenniDotace.h"
#include "domain/accounting/ui/B_Dotace_PodleOsob.h"
#include "domain/accounting/ui/B_PohybNaUctu.h"
#include "domain/accounting/ui/B_UcetStravnikaZaObdobi.h"
#include "domain/accounting/ui/BankAccounts.h"
#include "domain/accounting/ui/BankCodeLists.h"
#include "domain/accounting/ui/F_CenovaKategorie.h"
#include "domain/accounting/ui/RefektaPeriodBrowser.h"
#include "domain/persons/PersonListServices.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "platform/data/DataSet.h"

#include <QPointer>

namespace {

// The meal accounting as the person lists settle and check periods.
class TPersonListAccounting : public IPersonListAccounting {
public:
    void Vyuctovani_PracovniPomer(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
        TDateTime DatumNastupu, QStringList& errors) override
    {
        // A manager reads the global settings as it is made, so each
        // relation is settled with the settings of the moment.
        std::unique_ptr<TMgr_UctovaniStravy> manager = TMgr_UctovaniStravy::Create(&connection);
        manager->Vyuctovani_PracovniPomer(RC, OsobniCislo, DatumNastupu, errors);
    }
    TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection& connection) override
    {
        return ::Get_PocatekPrvnihoOtevrenehoObdobi(&connection);
    }
    bool JeUzavreneObdobiVIntervalu(TADOConnection& connection, TDateTime od, TDateTime do_) override
    {
        return ::JeUzavreneObdobiVIntervalu(&connection, od, do_);
    }
};

} // namespace

void registerAccountingClasses(TFrameClassRegistry& registry)
{
    SetPersonListAccounting(std::make_shared<TPersonListAccounting>());
    const QString browserClass = QStringLiteral("TRefektaPeriodBrowser");
    // A program registers once; a test registers again for each case.
    UnregisterPeriodBrowserClass(browserClass);
    RegisterPeriodBrowserClass(browserClass, PeriodBrowserFactoryOf<TRefektaPeriodBrowser>());
    registry.registerNonModalForm(browserClass,
        [](QWidget*, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TRefektaPeriodBrowser::createCustom(TAbstractDataModule::getApplicationID(), ccf, id, extra);
        });
    // The period form over a dataset of the caller's ("dataSet", a pointer),
    // shown in the browser form mode "mode"; answers the modal result.
    registry.registerModalEntry(QStringLiteral("TObdobiFormular"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) -> QVariant {
            auto* dataSet = static_cast<TCustomADODataSet*>(args.value(QStringLiteral("dataSet")).value<void*>());
            if (!dataSet)
                return 0;
            std::unique_ptr<TObdobiFormular> form(
                TAbstractBrowserForm::Create<TObdobiFormular>(owner, context, dataSet));
            return form->showBrowserForm(args.value(QStringLiteral("mode"), 3).toInt());
        });

    // Lists created by class name only; no command of the main window opens them.
    registry.registerNonModalForm(QStringLiteral("TFiremniUcetBrowser"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TFiremniUcetBrowser>(owner, ccf, id, extra);
        });
    registry.registerNonModalForm(QStringLiteral("TKonstantniSymbolBrowser"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TKonstantniSymbolBrowser>(owner, ccf, id, extra);
        });

    // The main window's "Bankovní účty".
    registry.registerNonModalForm(QStringLiteral("TCSB_BankovniUcty"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_BankovniUcty>(owner, ccf, id, extra);
        });
    // The person form's page "Způsob platby", under the working relation
    // the form passes in the extra data.
    registry.registerNonModalForm(QStringLiteral("TPlatbaStravnehoBrowser"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TPlatbaStravnehoBrowser>(owner, ccf, id, extra);
        });

    // The main window's "Cenové kategorie"; the person wizard looks the
    // category form up by name for a new entry.
    registry.registerNonModalForm(QStringLiteral("TCSB_CenoveKategorie"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_CenoveKategorie>(owner, ccf, id, extra);
        });
    registerBrowserFormClass(
        registry, QStringLiteral("TFormMP_CenovaKategorie"), TBrowserFormClass::of<TFormMP_CenovaKategorie>());

    // The main window's "Pohyby na účtu" and "Salda strávníků".
    registry.registerNonModalForm(QStringLiteral("TCSB_PohybNaUctu"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_PohybNaUctu>(owner, ccf, id, extra);
        });
    registry.registerNonModalForm(QStringLiteral("TCSB_UcetStravnikaZaObdobi"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_UcetStravnikaZaObdobi>(owner, ccf, id, extra);
        });

    // The main window's "Denní dotace - seznam", and the editor of one claim
    // over a dataset of the caller's ("dataSet", a pointer, positioned by the
    // caller), which the overview by person opens; answers the modal result.
    registry.registerNonModalForm(QStringLiteral("TCSB_DenniDotace"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_DenniDotace>(owner, ccf, id, extra);
        });
    registry.registerModalEntry(QStringLiteral("TForm_DenniDotace"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) -> QVariant {
            auto* dataSet = static_cast<TCustomADODataSet*>(args.value(QStringLiteral("dataSet")).value<void*>());
            if (!dataSet)
                return 0;
            return TForm_DenniDotace::Execute(owner, context, dataSet);
        });

    // The main window's "Dotace - dle osob".
    registry.registerNonModalForm(QStringLiteral("TCSB_Dotace_PodleOsob"),
        [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra) -> TAbstractNonModalForm* {
            return TAbstractBrowser::Create<TCSB_Dotace_PodleOsob>(owner, ccf, id, extra);
        });

    TPeriodServices services;
    services.userSettings = []() -> TGConfigurationContainer* {
        TAbstractDataModule* m = MainDataModule();
        return m && m->security ? m->security->userSettingCCF : nullptr;
    };
    services.structureLoaded = [] {
        TAbstractDataModule* m = MainDataModule();
        return m && m->structure && m->structure->DBStructureCorrectlyLoadedFromDatabase();
    };
    services.warning = [](const QString& text) { WarnInfoMsg(text); };
    SetPeriodServices(std::move(services));
    SetRefektaPeriodFactory([](const QString& applicationID, const QString& browserClass) {
        return std::unique_ptr<IRefektaPeriod>(std::make_unique<TRefektaPeriod>(applicationID, nullptr, browserClass));
    });
}
