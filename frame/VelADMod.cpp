/*
 * Extends the frame's data module with the organisation profile, two contact cards and a registry
 * of connected computers. A program sets its type first; construction then runs the frame's part
 * and ends in finishConstruction, which publishes the module for VelMainDataModule. A connect that
 * returns 2 registers the computer and loads the profile, and a disconnect removes the
 * registration before the connection goes. Reports and scripts get the profile as COMPANY_
 * variables. The program type and the published pointer are shared by the whole process.
 */
#include "frame/VelADMod.h"

#include "database/DBPublicVariables.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/AdministrationInterface.h"
#include "platform/data/ADOConnection.h"
#include "platform/script/fsWellKnownObjects.h"
#include "platform/ui/DialogService.h"

#include <cmath>

namespace {

// 0 means "not set yet", which the constructor refuses, so no program may use it as its type.
quint8 s_typeOfProgram = 0;
// Not owned. finishConstruction overwrites it, so the module finished last is the one published.
TVelAbstractDataModule* s_velInstance = nullptr;

const QString CommonFooterTextKey = QStringLiteral("CommonFooterText");

} // namespace

TVelAbstractDataModule* VelMainDataModule()
{
    return s_velInstance;
}

TVelAbstractDataModule::TVelAbstractDataModule()
{
    if (s_typeOfProgram == 0) {
        ErrorMsg(QStringLiteral("V projektovém souboru není nastaven typ programu (metodou "
                                "TVelAbstractDataModule.setTypeOfProgram)!"));
        ExitApplication(1);
    }
    // Made here and not in finishConstruction, because constructInLibrary and connectToDatabase
    // use the profile without a null check, and constructInLibrary does so before
    // finishConstruction runs.
    ProcessedFirm = std::make_unique<TProcessedFirm>();
}

TVelAbstractDataModule::~TVelAbstractDataModule()
{
    // The disconnect still reaches this class's override.
    closeDown();
    // Another module may have been published since; its pointer must survive the end of this one.
    if (s_velInstance == this)
        s_velInstance = nullptr;
    // The entry refers to the picture inside ProcessedFirm, which is destroyed after this body, so
    // the entry has to go first.
    TfsWellKnownObjects::Unregister(LogoObjectName);
}

void TVelAbstractDataModule::constructInProgram()
{
    TAbstractDataModule::constructInProgram();
    finishConstruction();
}

void TVelAbstractDataModule::constructInLibrary(TGConfigurationContainer* globalCCF, const QString& connectionString)
{
    TAbstractDataModule::constructInLibrary(globalCCF, connectionString);
    // Loaded explicitly on this path; otherwise the profile is loaded by connectToDatabase after a
    // result of 2.
    ProcessedFirm->loadFromDatabase(Connection.get(), getApplicationID());
    finishConstruction();
}

void TVelAbstractDataModule::finishConstruction()
{
    // Published before the cards exist, so code reached through VelMainDataModule must check
    // DealerInfo and VyrobceHwInfo for null, as the about dialog does.
    s_velInstance = this;
    DealerInfo = std::make_unique<TDealerInfo>();
    DealerInfo->loadFromINIFile(QStringLiteral("Dealer"));
    VyrobceHwInfo = std::make_unique<TDealerInfo>();
    VyrobceHwInfo->loadFromINIFile(QStringLiteral("Hardware"));
}

void TVelAbstractDataModule::SetTypeOfProgram(quint8 typeOfPrg)
{
    s_typeOfProgram = typeOfPrg;
}

quint8 TVelAbstractDataModule::GetTypeOfProgram()
{
    return s_typeOfProgram;
}

TDateTime TVelAbstractDataModule::GetVersionDate()
{
    // The whole part of a TDateTime is the day and the fraction the time, so a stamp of 45000.75
    // gives 45000.
    return std::floor(TDBStructure::getVersionTimestampFromSDFFile());
}

QString TVelAbstractDataModule::GetApplicationIdForActualization()
{
    return getApplicationID();
}

TFirstStartCreationDatabaseType TVelAbstractDataModule::getFirstStartCreationDatabaseType()
{
    return fscdAccess;
}

// Shared by reports and scripts, so both see the same names. ProcessedFirm must exist.
void TVelAbstractDataModule::addCompanyVariables(TGConfigurationContainer* v)
{
    const TProcessedFirm& f = *ProcessedFirm;
    SetStringVariable(v, QStringLiteral("COMPANY_NAME1"), f.nazev1);
    SetStringVariable(v, QStringLiteral("COMPANY_NAME2"), f.nazev2);
    SetIntegerVariable(v, QStringLiteral("COMPANY_TYPDS"), f.TypDS);
    SetStringVariable(v, QStringLiteral("COMPANY_STREET"), f.Ulice);
    SetStringVariable(v, QStringLiteral("COMPANY_TOWN"), f.Mesto);
    SetStringVariable(v, QStringLiteral("COMPANY_ZIP"), f.PSC);
    SetStringVariable(v, QStringLiteral("COMPANY_COUNTRY"), f.Stat);
    SetStringVariable(v, QStringLiteral("COMPANY_REG"), f.RegistraceUSoudu);
    SetStringVariable(v, QStringLiteral("COMPANY_PHONE"), f.Telefon);
    SetStringVariable(v, QStringLiteral("COMPANY_FAX"), f.Fax);
    SetStringVariable(v, QStringLiteral("COMPANY_EMAIL"), f.e_mail);
    SetStringVariable(v, QStringLiteral("COMPANY_WWW"), f.www);
    SetStringVariable(v, QStringLiteral("COMPANY_CONTACT"), f.kontaktniOsoba);
    SetStringVariable(v, QStringLiteral("COMPANY_ICO"), f.ICO);
    SetStringVariable(v, QStringLiteral("COMPANY_DIC"), f.DIC);
}

void TVelAbstractDataModule::addReportVariables(TGConfigurationContainer* repVar)
{
    TAbstractDataModule::addReportVariables(repVar);
    addCompanyVariables(repVar);
    // Report code reaches the logo through a handle of the scripts' table of
    // well-known objects, never through the picture's address.
    const qint64 logo = TfsWellKnownObjects::Register(LogoObjectName, &ProcessedFirm->Logo_picture,
        QStringLiteral("TPicture"), TfsLiveness(ProcessedFirm->LivenessToken.watch()));
    // The registration carries a watch on the profile's liveness token, which ties the handle to
    // the life of the profile that holds the picture.
    SetIntegerVariable(repVar, QStringLiteral("COMPANY_LOGO_POINTER"), qint32(logo));
    const TGConfigurationContainer* main = getMainConfigurationContainer();
    // The footer is an empty string when there is no main configuration or it is not a container,
    // so the variable is set in either case.
    SetStringVariable(repVar, QStringLiteral("COMMON_FOOTER_TEXT"),
        main && main->isContainer() ? main->currentGetStringDefault(CommonFooterTextKey, QString()) : QString());
}

void TVelAbstractDataModule::addScriptVariables(TGConfigurationContainer* scriptVariables)
{
    TAbstractDataModule::addScriptVariables(scriptVariables);
    addCompanyVariables(scriptVariables);
    SetBooleanVariable(scriptVariables, QStringLiteral("IsExecutingByAgent"), false);
}

int TVelAbstractDataModule::connectToDatabase(bool performLogin, bool lookupParams)
{
    const int result = TAbstractDataModule::connectToDatabase(performLogin, lookupParams);
    // Only 2 counts as connected here. Any other result goes back to the caller with the registry
    // and the profile untouched.
    if (result == 2) {
        CL_SetConnected();
        ProcessedFirm->loadFromDatabase(Connection.get(), getApplicationID());
    }
    return result;
}

void TVelAbstractDataModule::disconnectFromDatabase(bool storeUserSetting)
{
    // Must come before the base call: the row is deleted over the connection which that call
    // closes.
    CL_SetDisconnected();
    TAbstractDataModule::disconnectFromDatabase(storeUserSetting);
}

void TVelAbstractDataModule::CL_SetConnected()
{
    try {
        if (!structure || !structure->DBStructureCorrectlyLoadedFromDatabase())
            return;
        // The upper-cased computer name is the key; CL_SetDisconnected has to build it the same
        // way to find the row again.
        TDBPublicContextVariables::DBSetValue(Connection.get(), getApplicationID(), ConnectionContext,
            GetLocalComputerName().toUpper(), GetCurrentUserName(), DateTimeToStr(Now()));
    } catch (const std::exception&) {
        // A registry that cannot be written never stops a connect.
    }
}

void TVelAbstractDataModule::CL_SetDisconnected()
{
    try {
        // A disconnect can arrive with the connection already closed, for instance from the
        // destructor. The catch below matters there too, since an exception leaving a destructor
        // ends the program.
        if (!structure || !Connection->Connected() || !structure->DBStructureCorrectlyLoadedFromDatabase())
            return;
        TDBPublicContextVariables::DBDeleteVariable(
            Connection.get(), getApplicationID(), ConnectionContext, GetLocalComputerName().toUpper());
    } catch (const std::exception&) {
    }
}

bool TVelAbstractDataModule::processedFirmDialog()
{
    return ProcessedFirm->processedFirmDialog(ApplicationMainForm());
}

bool TVelAbstractDataModule::backupDialog()
{
    return administrationDialog([&](IAdministration& a) {
        // Backup and restore each pass their own settings context, so the choices of one do not
        // overwrite those of the other.
        return a.archivaceDialog(ApplicationMainForm(), settingsContext(QStringLiteral("BackupSetting")));
    });
}

bool TVelAbstractDataModule::restoreDialog()
{
    return administrationDialog([&](IAdministration& a) {
        return a.dearchivaceDialog(ApplicationMainForm(), settingsContext(QStringLiteral("RestoreSetting")));
    });
}
