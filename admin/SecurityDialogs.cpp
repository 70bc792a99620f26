/*
 * Opens the modal dialogs of the security administration on one TSecurity object and carries out
 * the password change itself. RegisterSecurityDialogs hands the frame a factory for
 * TSecurityDialogs and a prompt for a new password, so it has to run before either is asked for.
 * The editors get a pointer back to the TSecurityDialogs object and reach the shared TSecurity
 * through it. A password change runs from the user's database row through the dialog and its
 * checks back to the row, and then updates the TSecurity in memory.
 */
#include "admin/SecurityDialogs.h"

#include "admin/DatabaseUsersEditorForm.h"
#include "admin/SecuritySetupForm.h"
#include "admin/changePasswordDlg.h"
#include "foundation/ConfigurationContainer.h"
#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityLogin.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QLineEdit>

#include <memory>

namespace {

const QString SystemCategory = QStringLiteral("Systém");

} // namespace

// Keeps the pointer without taking ownership, so the TSecurity has to outlive this object.
TSecurityDialogs::TSecurityDialogs(TSecurity* _security)
    : security(_security)
{
}

void TSecurityDialogs::editUsers(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems)
{
    // Without a security object or its user settings the editor is created with null settings.
    TGConfigurationContainer* settings = security && security->userSettingCCF
        ? security->userSettingCCF->setContext(QStringLiteral("\\SecurityDialogs\\UsersEditor"), true)
        : nullptr;
    // The user settings container is shared, so it is set to the root context again once the
    // editor's own context has been taken from it.
    if (settings)
        security->userSettingCCF->setContext(QStringLiteral("\\"), false);
    // The editor receives this object as a raw pointer, which therefore has to live until
    // execDialog returns.
    std::unique_ptr<TDatabaseUsersEditorForm> editor(
        TDatabaseUsersEditorForm::CreateCustom(owner, invisibleMenuItems, mainMenu, this, settings));
    DialogService().execDialog(editor.get(), mrCancel, editor->windowTitle());
}

bool TSecurityDialogs::securitySetupDialog(QMenuBar* mainMenu, const QStringList& invisibleMenuItems)
{
    // The form has the main form as its parent, yet the unique_ptr deletes it first; a QObject
    // removes itself from its parent when destroyed, so it is not deleted twice.
    std::unique_ptr<TSecuritySetupForm> form(
        TSecuritySetupForm::CreateCustom(ApplicationMainForm(), this, mainMenu, invisibleMenuItems));
    return DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) == mrOk;
}

// The hooks have empty bodies instead of being pure virtual, so this class can be created as it is
// and a derived one overrides just those it needs.
void TSecurityDialogs::user_onCreate(const QString&, bool, const QString&) { }
void TSecurityDialogs::user_onRename(const QString&, const QString&) { }
void TSecurityDialogs::user_onDelete(const QString&) { }
void TSecurityDialogs::user_onSetPassword(const QString&, const QString&) { }
void TSecurityDialogs::user_setTableRead(const QString&, const QString&, bool) { }
void TSecurityDialogs::user_setTableEdit(const QString&, const QString&, bool) { }
void TSecurityDialogs::user_setTableInsert(const QString&, const QString&, bool) { }
void TSecurityDialogs::user_setTableDelete(const QString&, const QString&, bool) { }
void TSecurityDialogs::user_OnAddToGroup(const QString&, const QString&) { }
void TSecurityDialogs::user_OnRemoveFromGroup(const QString&, const QString&) { }
void TSecurityDialogs::group_onCreate(const QString&, bool, const QString&) { }
void TSecurityDialogs::group_onRename(const QString&, const QString&) { }
void TSecurityDialogs::group_onDelete(const QString&) { }
void TSecurityDialogs::group_setTableRead(const QString&, const QString&, bool) { }
void TSecurityDialogs::group_setTableEdit(const QString&, const QString&, bool) { }
void TSecurityDialogs::group_setTableInsert(const QString&, const QString&, bool) { }
void TSecurityDialogs::group_setTableDelete(const QString&, const QString&, bool) { }

// Returns false when the security type has no password, the user has no row or the dialog is
// cancelled. A wrong old password, a differing verification or a refusal by the policy throws
// TSecurityException before the row is touched.
bool TSecurityDialogs::changePasswordDialog()
{
    const TSecuritType type = security->typeOfSecurity;
    if (type != stSecurityByPassword && type != stSecurityByUsersAndRights)
        return false;
    const QString appID = security->structure ? security->structure->applicationID() : QString();
    TADOConnection* connection = security->connection;

    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.SQL().Add(QStringLiteral("select applicationID, UserName, Passwd, PasswdChangeTimeStamp from ") + SYS_USR);
    q.SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :UserName)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = appID;
    // The name is looked up in upper case: "anna" searches for "ANNA".
    q.Parameters().ParamByName(QStringLiteral("UserName")).Value = security->userName.toUpper();
    q.Open();
    if (q.IsEmpty())
        return false;
    TField& passwd = q.FieldByName(QStringLiteral("Passwd"));
    TField& changed = q.FieldByName(QStringLiteral("PasswdChangeTimeStamp"));
    // A NULL column, which is how an empty password is saved below, is passed to the check as an
    // empty array.
    const QByteArray stored = passwd.IsNull() ? QByteArray() : passwd.AsBytes();

    // True is passed here, where the old password is read from the dialog; the callers that pass
    // false read just the new one and its verification.
    std::unique_ptr<TChangePasswordDialogForm> dialog(
        TChangePasswordDialogForm::CreateCustom(ApplicationMainForm(), true));
    if (type == stSecurityByUsersAndRights)
        dialog->setWindowTitle(QStringLiteral("Změna hesla uživatele") + QStringLiteral(": ") + security->userName);
    if (DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle()) != mrOk)
        return false;
    const QString oldPassword = dialog->EditOldPassword->text();
    const QString newPassword = dialog->EditNewPassword->text();
    const QString verifyPassword = dialog->EditVerifyPassword->text();

    // Any result other than Refused lets the change go on. The old password is checked first, so a
    // wrong one is reported even when the verification differs too.
    if (CheckStoredPassword(stored, oldPassword, true) == TStoredPasswordMatch::Refused) {
        DB_AddRecordToLog(*connection, appID, security->userName,
            QStringLiteral("Chybný pokus o změnu hesla. Zadané původní heslo bylo chybné!"), SystemCategory);
        throw TSecurityException(QStringLiteral("Původní heslo je chybné. Heslo nebylo změněno!"));
    }
    if (newPassword != verifyPassword) {
        DB_AddRecordToLog(*connection, appID, security->userName,
            QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!"),
            SystemCategory);
        throw TSecurityException(
            QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
    }
    QString message;
    // The policy needs the password as typed, so it is asked before the stored form is made; its
    // message becomes the text of the exception.
    if (!security->passwordPolicyManager->ChceckPassword(newPassword, message))
        throw TSecurityException(message);

    q.Edit();
    // A failure while filling or posting the row cancels the edit and goes on to the caller, so
    // the fields of security below keep their old values.
    try {
        if (newPassword.isEmpty())
            passwd.Clear();
        else
            passwd.setAsBytes(MakeStoredPassword(newPassword));
        // The time stamp never moves back: with 10:00 stored and the clock at 9:55, 10:00 stays.
        const TDateTime now = Now();
        if (changed.IsNull() || now > changed.AsDateTime())
            changed.setAsDateTime(now);
        q.Post();
    } catch (...) {
        q.Cancel();
        throw;
    }
    // Reached after a successful Post, so memory follows the database. The time is read from the
    // field, as it may be the later stored one and not now.
    security->password = newPassword;
    security->passwordChangeTimestamp = changed.IsNull() ? 0.0 : changed.AsDateTime();

    DB_AddRecordToLog(*connection, appID, security->userName,
        type == stSecurityByUsersAndRights
            ? Format(QStringLiteral("Změněno heslo uživatele: %s"), { security->userName })
            : QStringLiteral("Změněno heslo pro přístup do systému"),
        SystemCategory);
    InfoMsg(Format(QStringLiteral("Heslo uživatele: \"%s\" bylo úspěšně změněno."), { security->userName }));
    return true;
}

void RegisterSecurityDialogs()
{
    // Every call of the factory makes a new object, owned by the caller, on the security object it
    // is given.
    SetSecurityDialogsFactory([](TSecurity* security) { return std::make_unique<TSecurityDialogs>(security); });
    // The two texts are filled in on OK alone and are returned without being compared, so
    // comparing and storing them is left to the caller.
    SetNewPasswordPrompt([](QWidget* owner, const QString& caption, QString& newPassword, QString& verifyPassword) {
        std::unique_ptr<TChangePasswordDialogForm> dialog(TChangePasswordDialogForm::CreateCustom(owner, false));
        dialog->setWindowTitle(caption);
        if (DialogService().execDialog(dialog.get(), mrCancel, caption) != mrOk)
            return false;
        newPassword = dialog->EditNewPassword->text();
        verifyPassword = dialog->EditVerifyPassword->text();
        return true;
    });
}
