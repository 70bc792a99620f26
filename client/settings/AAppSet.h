#pragma once

#include "client/core/ApplicationSettingsTable.h"
#include "foundation/ConfigurationContainer.h"

#include <QString>

// The client's options in three scopes: local (this computer, a file in the
// common application-data folder), global (one BLOB variable of the
// application in the database) and user (inside the logged user's settings
// container). Setters change the containers in memory; the caller stores the
// scopes it changed.
class TAbstractApplicationSettings {
public:
    TAbstractApplicationSettings();
    virtual ~TAbstractApplicationSettings();
    TAbstractApplicationSettings(const TAbstractApplicationSettings&) = delete;
    TAbstractApplicationSettings& operator=(const TAbstractApplicationSettings&) = delete;

    // Binds the user scope to "UserApplicationSettings" of the logged user's
    // settings container, when a data module exists.
    void getCurrentUserSettings();
    void storeUserSettings();
    // A missing or unreadable file gives an empty local scope.
    void loadLocalSettings();
    // Raises when the folder cannot be made or the file cannot be written.
    void storeLocalSettings();
    // A missing variable gives an empty global scope; a database failure passes on.
    void loadGlobalSettings();
    void storeGlobalSettings();

    // <common application data>/<application ID>/<executable name>.CFG
    static QString localSettingsFileName();

    TGConfigurationContainer* FLocalSettingsCCF = nullptr;
    TGConfigurationContainer* FGlobalSettingsCCF = nullptr;
    // Null until getCurrentUserSettings has bound it.
    TGConfigurationContainer* FUserSettingsCCF = nullptr;

protected:
    // The container of a scope; null for the user scope before it is bound.
    TGConfigurationContainer* scopeContainer(TApplicationSettingScope scope) const;

private:
    TGContainerPtr m_ccf;
};
