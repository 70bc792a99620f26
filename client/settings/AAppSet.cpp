/*
 * Loads and stores the client's options, one configuration container for each scope. The
 * constructor makes the local and global containers empty inside one in-memory container, and they
 * get their values only when the load methods run. The user container is a branch of the settings
 * held by the data module's security object, so it can be bound only once that object has them.
 * Each store method writes what its container holds at that moment.
 */
#include "client/settings/AAppSet.h"

#include "database/DBPublicVariables.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "platform/os/OsEnvironment.h"

#include <QDir>
#include <QFileInfo>


TAbstractApplicationSettings::TAbstractApplicationSettings()
    : m_ccf(TGConfigurationContainer::Create())
{
    TWaitCursor wait;
    FLocalSettingsCCF = SettingsChildContainer(m_ccf.get(), QStringLiteral("LocalSettings"));
    FGlobalSettingsCCF = SettingsChildContainer(m_ccf.get(), QStringLiteral("GlobalSettings"));
}

TAbstractApplicationSettings::~TAbstractApplicationSettings() = default;

TGConfigurationContainer* TAbstractApplicationSettings::scopeContainer(TApplicationSettingScope scope) const
{
    switch (scope) {
    case assGlobal:
        return FGlobalSettingsCCF;
    case assLocal:
        return FLocalSettingsCCF;
    case assUser:
        return FUserSettingsCCF;
    }
    return nullptr;
}

// If the module, its security object or the settings container is missing, the method returns
// without touching FUserSettingsCCF, so an earlier binding stays.
void TAbstractApplicationSettings::getCurrentUserSettings()
{
    TAbstractDataModule* module = MainDataModule();
    if (!module || !module->security || !module->security->userSettingCCF)
        return;
    FUserSettingsCCF = SettingsChildContainer(module->security->userSettingCCF, QStringLiteral("UserApplicationSettings"));
}

// The user scope is a branch of the security object's container, so the whole container is
// written, not the branch alone.
void TAbstractApplicationSettings::storeUserSettings()
{
    if (TAbstractDataModule* module = MainDataModule())
        module->security->storeUserSettingCCFToDatabase();
}

// Only the last suffix of the program name is replaced: "Client.2.exe" gives "Client.2.CFG".
QString TAbstractApplicationSettings::localSettingsFileName()
{
    return GetSpecialFolderPath(CSIDL_COMMON_APPDATA, false) + QLatin1Char('/')
        + TAbstractDataModule::getApplicationID() + QLatin1Char('/')
        + QFileInfo(OsProgramFilePath()).completeBaseName() + QStringLiteral(".CFG");
}

void TAbstractApplicationSettings::loadLocalSettings()
{
    const QString fileName = localSettingsFileName();
    // Clearing comes before the existence test, so a missing file also removes values loaded
    // earlier.
    FLocalSettingsCCF->currentClear();
    if (!QFileInfo::exists(fileName))
        return;
    try {
        FLocalSettingsCCF->loadFromFile(fileName);
    } catch (const std::exception&) {
        // A load that failed midway may have left some items behind; they are dropped.
        FLocalSettingsCCF->currentClear();
    }
}

void TAbstractApplicationSettings::storeLocalSettings()
{
    const QString fileName = localSettingsFileName();
    const QString folder = QFileInfo(fileName).path();
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Exception(
            Format(QStringLiteral("Složku místního nastavení aplikace \"%s\" nelze vytvořit!"), { folder }));
    try {
        FLocalSettingsCCF->saveToFile(fileName);
    } catch (const Exception& e) {
        // The new text carries the original message, and the original exception stays attached as
        // the inner one.
        Exception failure(Format(QStringLiteral("Místní nastavení aplikace nelze uložit do souboru \"%s\"!"), { fileName })
            + QStringLiteral("\r\n") + e.Message());
        failure.setInner(e);
        throw failure;
    }
}

// The main data module must exist before this call, because the variable is read over its
// connection.
void TAbstractApplicationSettings::loadGlobalSettings()
{
    TAbstractDataModule* module = MainDataModule();
    try {
        TDBPublicBlobVariables::DBLoadCCF(module->Connection.get(), TAbstractDataModule::getApplicationID(),
            GlobalApplicationSettingsVariable, FGlobalSettingsCCF);
    } catch (const TDBPublicBlobVariablesException& e) {
        // Only a variable not stored yet means "all defaults".
        if (e.inner())
            throw;
        FGlobalSettingsCCF->currentClear();
    }
}

// The application ID and variable name must match those in loadGlobalSettings, or the next load
// will not find what was stored.
void TAbstractApplicationSettings::storeGlobalSettings()
{
    TAbstractDataModule* module = MainDataModule();
    TDBPublicBlobVariables::DBStoreCCF(module->Connection.get(), TAbstractDataModule::getApplicationID(),
        GlobalApplicationSettingsVariable, FGlobalSettingsCCF,
        QStringLiteral("Contents of the global application settings"));
}
