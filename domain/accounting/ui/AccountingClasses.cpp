#include "domain/accounting/ui/AccountingClasses.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/accounting/VelPeriod.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "foundation/ui/GMessags.h"

void registerAccountingClasses(TFrameClassRegistry&)
{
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
