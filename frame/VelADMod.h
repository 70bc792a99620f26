#pragma once

#include "frame/ADModule.h"
#include "frame/VelDealerInfo.h"
#include "frame/VelProcessedFirm.h"

#include <memory>

// The data module layer that every program of the product line shares: the
// organisation profile and the two contact cards, the company variables of
// reports and scripts, the registry of connected computers, the program type
// and the version date.
class TVelAbstractDataModule : public TAbstractDataModule {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVelAbstractDataModule")
public:
    ~TVelAbstractDataModule() override;

    // ---- overrides of the frame module
    TFirstStartCreationDatabaseType getFirstStartCreationDatabaseType() override;
    void addReportVariables(TGConfigurationContainer* repVar) override;
    void addScriptVariables(TGConfigurationContainer* scriptVariables) override;
    // On a successful connect the computer is registered and the profile loaded.
    int connectToDatabase(bool performLogin, bool lookupParams) override;
    void disconnectFromDatabase(bool storeUserSetting) override;

    // ---- the connection registry: one row of the context "CONNECTION" per
    // computer (its upper-cased name, the user, the time of the connect),
    // kept only while the database has a valid structure. Errors are
    // swallowed: the registry never stops a connect or a disconnect.
    virtual void CL_SetConnected();
    virtual void CL_SetDisconnected();

    // Set by the program block before the module is made; 0 stops the start.
    static void SetTypeOfProgram(quint8 typeOfPrg);
    static quint8 GetTypeOfProgram();
    // The date of the structure file's version stamp; 0 without one.
    static TDateTime GetVersionDate();
    virtual QString GetApplicationIdForActualization();
    // True when the profile was changed and stored.
    virtual bool processedFirmDialog();
    // "Zálohování dat" and "Obnova dat ze zálohy" over "BackupSetting" and
    // "RestoreSetting"; true on OK, the main container then saved.
    virtual bool backupDialog();
    virtual bool restoreDialog();

    std::unique_ptr<TProcessedFirm> ProcessedFirm;
    std::unique_ptr<TDealerInfo> DealerInfo;
    std::unique_ptr<TDealerInfo> VyrobceHwInfo;

    static inline const QString ConnectionContext = QStringLiteral("CONNECTION");
    // The name of the logo in the scripts' table of well-known objects.
    static inline const QString LogoObjectName = QStringLiteral("COMPANY_LOGO");

protected:
    // Made through Create, as every data module is.
    friend class TAbstractDataModule;
    TVelAbstractDataModule();
    void constructInProgram() override;
    void constructInLibrary(TGConfigurationContainer* globalCCF, const QString& connectionString) override;

private:
    void finishConstruction();
    void addCompanyVariables(TGConfigurationContainer* variables);
};

// The maker-level module of the process (the main data module); null
// before one is made and after it is gone.
TVelAbstractDataModule* VelMainDataModule();
