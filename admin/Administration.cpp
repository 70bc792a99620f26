/*
 * Opens the administration's dialogs and windows for the frame, in two ways. Connection, database
 * selection, backup, restore and user editing are dialogs built here, run modally through
 * DialogService and destroyed on return. Log browsers, the SQL terminal, the access groups and the
 * sample export and import are reached through the class registry by name, so they work only when
 * something has registered that name. Calls that lack what they need do not fail loudly: they
 * answer mrCancel, false, null or simply return.
 */
#include "admin/Administration.h"

#include "admin/DBBackup.h"
#include "admin/DBConnectionParametersDialog.h"
#include "admin/DBRestor.h"
#include "admin/DatabaseUsersEditorForm.h"
#include "admin/ExtendedDatabaseUsersEditorForm.h"
#include "admin/SecurityDialogs.h"
#include "admin/DatabaseSelectorDialogForm.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ANMForm.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace {

// A window that another library registered under its class name: shown as
// the main window's child where there is one.
QWidget* showRegisteredForm(TAdministrationEntry entry, QWidget* owner, TGConfigurationContainer* ccf)
{
    const QString name = TAdministration::registeredNameOf(entry);
    // Under a main window the form is shown by name and ccf is not handed on. The registration is
    // checked first, so an unknown name gives null.
    if (auto* window = dynamic_cast<TAbstractAppWindow*>(owner))
        return FrameClassRegistry().isRegistered(name) ? window->showNonModalForm(name) : nullptr;
    // With any other owner, null included, the form is made directly by its factory and receives
    // the caller's settings.
    const TNonModalFormFactory factory = FrameClassRegistry().nonModalFormFactory(name);
    if (!factory)
        return nullptr;
    TAbstractNonModalForm* form = factory(owner, ccf, QString(), nullptr);
    if (form)
        form->show();
    return form;
}

// Gives an invalid QVariant when no entry is registered, which toBool() turns into false. An owner
// that is not an application window reaches the entry as a null window.
QVariant runRegisteredEntry(TAdministrationEntry entry, QWidget* owner, QVariantMap& args)
{
    const TModalEntry run = FrameClassRegistry().modalEntry(TAdministration::registeredNameOf(entry));
    if (!run)
        return {};
    return run(dynamic_cast<TAbstractAppWindow*>(owner), nullptr, args);
}

} // namespace

// The strings are lookup keys and have to match the registered names character for character.
// Entries whose dialogs are built here have no such name and give an empty one.
QString TAdministration::registeredNameOf(TAdministrationEntry entry)
{
    switch (entry) {
    case TAdministrationEntry::LogBrowser:
        return QStringLiteral("TLogCSBrowser");
    case TAdministrationEntry::DBLogBrowser:
        return QStringLiteral("TDBLogCSBrowser");
    case TAdministrationEntry::SQLTerminal:
        return QStringLiteral("TSQLTerminalNMForm");
    case TAdministrationEntry::AccessGroupsBrowser:
        return QStringLiteral("TCSB_PristupoveSkupiny");
    case TAdministrationEntry::SampleExport:
        return QStringLiteral("TDBSampleExportForm");
    case TAdministrationEntry::SampleImport:
        return QStringLiteral("TDBSammpleImportForm");
    default:
        return {};
    }
}

// For the registered entries the registry is asked on each call, so the answer follows later
// registrations. True does not promise that a call gets through: BackupDatabase is available, yet
// backupDatabaseDialog still answers mrCancel without a data module.
bool TAdministration::isAvailable(TAdministrationEntry entry) const
{
    switch (entry) {
    case TAdministrationEntry::ConnectionParameters:
    case TAdministrationEntry::DatabaseSelector:
    case TAdministrationEntry::BackupDatabase:
    case TAdministrationEntry::RestoreDatabase:
    case TAdministrationEntry::UsersEditor:
    case TAdministrationEntry::SecuritySetup:
        return true;
    case TAdministrationEntry::LogBrowser:
    case TAdministrationEntry::DBLogBrowser:
    case TAdministrationEntry::SQLTerminal:
    case TAdministrationEntry::AccessGroupsBrowser:
    case TAdministrationEntry::SampleExport:
    case TAdministrationEntry::SampleImport:
        return FrameClassRegistry().isRegistered(registeredNameOf(entry));
    default:
        return false;
    }
}

int TAdministration::databaseConnectionParametersDialog(QWidget* owner, const QString& applicationID,
    TDatabaseConnectionParameters* connectionParameters, bool allowAndPerformCreateDatabase)
{
    // The dialog works on the caller's parameters, so without them it is not opened and the answer
    // equals a cancelled one.
    if (!connectionParameters)
        return mrCancel;
    std::unique_ptr<TDatabaseConnectionParametersDialog> dialog(TDatabaseConnectionParametersDialog::Create(
        owner, allowAndPerformCreateDatabase, connectionParameters, applicationID));
    return DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle());
}

int TAdministration::databaseSelectorDialog(QWidget* owner, TGConfigurationContainer* ccf,
    TDatabaseConnectionRestrictionType restrictionType, bool allowEditDBList, bool allowAndPerformCreateDatabase,
    int databaseMaxCount, const TStoreDatabaseParameters& storeDatabaseParameters)
{
    if (!ccf)
        return mrCancel;
    // The unique_ptr destroys the dialog on return even though it has an owner; a Qt child deleted
    // early takes itself out of its parent.
    std::unique_ptr<TDatabaseSelectorDialogForm> dialog(
        TDatabaseSelectorDialogForm::CreateCustom(owner, allowAndPerformCreateDatabase, allowEditDBList, ccf,
            storeDatabaseParameters, restrictionType, databaseMaxCount));
    return DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle());
}

bool TAdministration::computerRosterDialog(
    QWidget*, TGConfigurationContainer*, TADOConnection*, const TComputerRosterColumnProvider&)
{
    // A fixed answer; none of the arguments is looked at.
    return false;
}

// Both dialogs work on the program's data module; without one, or without
// the caller's settings, there is nothing to back up or restore.
int TAdministration::backupDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf)
{
    if (!ccf || !MainDataModule())
        return mrCancel;
    std::unique_ptr<TBackupDatabaseForm> dialog(TBackupDatabaseForm::CreateCustom(owner, ccf));
    return DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle());
}

int TAdministration::restoreDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf)
{
    if (!ccf || !MainDataModule())
        return mrCancel;
    std::unique_ptr<TRestoreDatabaseForm> dialog(TRestoreDatabaseForm::CreateCustom(owner, ccf));
    return DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle());
}

// This and the three functions after it answer mrCancel at once, so a caller cannot tell them from
// a dialog that the user cancelled.
int TAdministration::createReplicaDialog(QWidget*, TGConfigurationContainer*)
{
    return mrCancel;
}

int TAdministration::synchronizeWithReplicaDialog(
    QWidget*, const QString&, const QString&, TADOConnection*, TGConfigurationContainer*)
{
    return mrCancel;
}

int TAdministration::archivaceDialog(QWidget*, TGConfigurationContainer*)
{
    return mrCancel;
}

int TAdministration::dearchivaceDialog(QWidget*, TGConfigurationContainer*)
{
    return mrCancel;
}

// The two flags travel to the registered entry under the keys "useTempFile" and "optimizeSize",
// which it has to read by exactly these names. The entry's result is dropped, so a missing
// registration goes unnoticed by the caller.
void TAdministration::dbSampleExport(QWidget* owner, bool useTempFile, bool optimizeSize)
{
    QVariantMap args { { QStringLiteral("useTempFile"), useTempFile },
        { QStringLiteral("optimizeSize"), optimizeSize } };
    runRegisteredEntry(TAdministrationEntry::SampleExport, owner, args);
}

bool TAdministration::dbSampleImport(QWidget* owner)
{
    QVariantMap args;
    // False stands both for an import that reported false and for no registered import.
    return runRegisteredEntry(TAdministrationEntry::SampleImport, owner, args).toBool();
}

// The hooks are those of the security dialogs that the caller holds; a
// caller without them gets an editor that tells nobody.
void TAdministration::usersEditor(QWidget* owner, TGConfigurationContainer* ccf, ISecurityDialogs* securityDialogs,
    QMenuBar* rMenu, const QStringList& invisibleMenuItems, const QString& onlyUserName)
{
    if (!MainDataModule())
        return;
    // The cast gives null for null and for any other implementation of ISecurityDialogs, and the
    // editor is then created without hooks.
    std::unique_ptr<TExtendedDatabaseUsersEditorForm> editor(TExtendedDatabaseUsersEditorForm::CreateCustom(
        owner, onlyUserName, invisibleMenuItems, rMenu, dynamic_cast<TSecurityDialogs*>(securityDialogs), ccf));
    DialogService().execDialog(editor.get(), mrCancel, editor->windowTitle());
}

// Through the program's security dialogs, so that a program with hooks of
// its own gets them in the editors opened from the set-up.
bool TAdministration::securitySetupDialog(
    QWidget*, TSecurity* security, QMenuBar* rMenu, const QStringList& invisibleMenuItems)
{
    if (!security)
        return false;
    // The unique_ptr keeps the dialogs alive until the set-up has returned; securityDialogs below
    // is only a view of the same object.
    std::unique_ptr<ISecurityDialogs> dialogs = CreateSecurityDialogs(security);
    auto* securityDialogs = dynamic_cast<TSecurityDialogs*>(dialogs.get());
    // False also when the factory returned nothing or an object that is not a TSecurityDialogs.
    return securityDialogs && securityDialogs->securitySetupDialog(rMenu, invisibleMenuItems);
}

// Null when no form is registered under the entry's name; the same holds for the three functions
// below.
QWidget* TAdministration::showLogBrowser(QWidget* owner, TGConfigurationContainer* ccf)
{
    return showRegisteredForm(TAdministrationEntry::LogBrowser, owner, ccf);
}

QWidget* TAdministration::showDBLogBrowser(QWidget* owner, TGConfigurationContainer* ccf)
{
    return showRegisteredForm(TAdministrationEntry::DBLogBrowser, owner, ccf);
}

QWidget* TAdministration::showSQLTerminal(QWidget* owner, TGConfigurationContainer* ccf)
{
    return showRegisteredForm(TAdministrationEntry::SQLTerminal, owner, ccf);
}

QWidget* TAdministration::showAccessGroupsBrowser(QWidget* owner, TGConfigurationContainer* ccf)
{
    return showRegisteredForm(TAdministrationEntry::AccessGroupsBrowser, owner, ccf);
}

void TAdministration::helpdesk(QWidget*, TGConfigurationContainer*, const QString&)
{
}
