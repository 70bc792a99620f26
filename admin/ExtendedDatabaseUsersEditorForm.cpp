/*
 * Extends the users editor with an access groups page and with a mode that opens the editor on a
 * single user. When OnlyUserName is set, the list query returns just that row; if the logged-in
 * user is also not an administrator, limits apply. On his own row he may set his password but not
 * change his rights, and on another's row the reverse holds. updateActions shows these limits in
 * the controls, while storePage, the BeforePost handler and the action methods check them again
 * where data would change.
 */
#include "admin/ExtendedDatabaseUsersEditorForm.h"

#include "admin/DBRightsPages.h"
#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString OwnRowRefused
    = QStringLiteral("Svá práva, členství ve skupinách a přístupové skupiny může měnit jen správce!");
const QString PasswordRefused = QStringLiteral("Heslo jiného uživatele může nastavit jen správce!");
const QString AdminFlagRefused = QStringLiteral("Příznak \"Správce\" může měnit jen správce!");

} // namespace

TExtendedDatabaseUsersEditorForm::TExtendedDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TDatabaseUsersEditorForm(owner, _ccf)
{
    setObjectName(QStringLiteral("ExtendedDatabaseUsersEditorForm"));
}

TExtendedDatabaseUsersEditorForm::~TExtendedDatabaseUsersEditorForm()
{
    if (accessGroups)
        TAbstractShiftForm::DestroyNestedShiftForms(accessGroups->P_PristupoveSkupiny);
}

TExtendedDatabaseUsersEditorForm* TExtendedDatabaseUsersEditorForm::CreateCustom(QWidget* AOwner,
    const QString& onlyUserName, const QStringList& invisibleMenuItems, QMenuBar* mainMenu,
    TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf)
{
    // The unique_ptr deletes the half-built form if a later step throws; release hands it over
    // once it is complete.
    std::unique_ptr<TExtendedDatabaseUsersEditorForm> form(new TExtendedDatabaseUsersEditorForm(AOwner, _ccf));
    // The name has to be set before setUp, because prepareRowsQuery and updateActions choose their
    // behaviour by it.
    form->OnlyUserName = onlyUserName.trimmed();
    form->invisibleMenuItems = invisibleMenuItems;
    form->mainMenu = mainMenu;
    form->securityDialogs = securityDialogs;
    // Hooked up before setUp so that the check is in place before the editor is in use. An
    // exception thrown by the handler stops the post, and the row is not written.
    form->Q_Users->BeforePost += [f = form.get()](TCustomADODataSet&) { f->checkAdminFlagUnchanged(); };
    form->setUp();
    form->accessGroups = std::make_unique<TAccessGroupsPage>(
        form.get(), form->ccf, TShiftFormClass::of<TSForm_ExtendedDatabaseUsersEditor_AccessGroups>());
    form->updateActions();
    return form.release();
}

// ---- one-user mode

bool TExtendedDatabaseUsersEditorForm::limitedToOneUser() const
{
    // An administrator who opens the editor for one user still sees one row but is not limited. A
    // missing security object counts as not being an administrator.
    return !OnlyUserName.isEmpty() && !(security && security->admin);
}

bool TExtendedDatabaseUsersEditorForm::onOwnRow() const
{
    const QString row = currentName();
    // Case is ignored in the comparison, so "Novak" and "NOVAK" are the same user. With no current
    // row the name is empty and the answer is false.
    return security && !row.isEmpty() && row.toUpper() == security->userName.trimmed().toUpper();
}

void TExtendedDatabaseUsersEditorForm::checkOwnRowChange() const
{
    if (limitedToOneUser() && onOwnRow())
        throw TSecurityException(OwnRowRefused);
}

// Compares the edited flag with the one stored in the database, so it does not depend on what the
// controls allowed. Null counts as 0: stored null and edited 0 pass, stored 0 and edited 1 raise
// the refusal. Inserts are not checked, as they have no stored row to compare with.
void TExtendedDatabaseUsersEditorForm::checkAdminFlagUnchanged()
{
    if (!limitedToOneUser() || Q_Users->State() != dsEdit)
        return;
    TADOQuery q;
    q.setConnection(connection);
    q.SQL().Add(QStringLiteral("select GAdmin from ") + SYS_USR
        + QStringLiteral(" where (applicationID = :a) and (UserName = :u)"));
    q.Parameters().ParamByName(QStringLiteral("a")).Value = applicationID;
    q.Parameters().ParamByName(QStringLiteral("u")).Value = Q_Users->FieldByName(QStringLiteral("UserName")).Value();
    q.Open();
    if (q.IsEmpty())
        return;
    const TField& stored = *q.Fields()[0];
    const TField& edited = Q_Users->FieldByName(QStringLiteral("GAdmin"));
    const bool was = !stored.IsNull() && stored.AsInteger() != 0;
    const bool is = !edited.IsNull() && edited.AsInteger() != 0;
    if (was != is)
        throw TSecurityException(AdminFlagRefused);
}

void TExtendedDatabaseUsersEditorForm::prepareRowsQuery()
{
    // The test is on the name alone, not on limitedToOneUser, so administrators get the one-row
    // list too.
    if (OnlyUserName.isEmpty()) {
        TDatabaseUsersEditorForm::prepareRowsQuery();
        return;
    }
    Q_Users->SQL().Clear();
    Q_Users->SQL().Add(QStringLiteral("select * from ") + SYS_USR);
    Q_Users->SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :onlyUserName)"));
    Q_Users->SQL().Add(QStringLiteral("order by applicationID, userName"));
    Q_Users->Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID;
    // Names are kept in capitals.
    Q_Users->Parameters().ParamByName(QStringLiteral("onlyUserName")).Value = OnlyUserName.toUpper();
}

void TExtendedDatabaseUsersEditorForm::updateActions()
{
    // The base class sets the general state first; the limits below then override it and would be
    // lost in the opposite order.
    TDatabaseUsersEditorForm::updateActions();
    if (OnlyUserName.isEmpty())
        return;
    // The one-user query takes no account of the quick filter, so changing it would have no
    // effect.
    CB_QuickFilter->setEnabled(false);
    if (!limitedToOneUser())
        return;
    DBCB_Admin->setEnabled(false);
    for (int page = 1; page <= 3; ++page)
        PageControl->setTabVisible(page, false);
    for (QAction* a : { A_NewUser, A_NewUserAsCopy, A_RenameUser, A_DeleteUser, A_Find_User, A_LoadFromFile })
        a->setEnabled(false);
    // The limits depend on the current row, so this method has to run again whenever that row
    // changes. On his own row the rights pages are read-only and the password is enabled; on
    // another's row it is the other way round.
    const bool own = onOwnRow();
    customPage->setReadOnly(own);
    A_AddGroup->setEnabled(!own);
    B_AddGroup->setEnabled(!own);
    A_SetPassword->setEnabled(own);
    B_SetPassword->setEnabled(own);
    if (accessGroups)
        accessGroups->setReadOnly(own);
}

// ---- pages

void TExtendedDatabaseUsersEditorForm::storePage(int index)
{
    if (limitedToOneUser()) {
        // What he may not change is never written back, whatever the page shows.
        if (index >= 1 && index <= 3)
            return;
        // On his own row page 0 and the access groups page are skipped as well. For example, index
        // 2 is dropped on any row, while index 0 is dropped on his own row and stored on
        // another's.
        if (onOwnRow() && (index == 0 || (accessGroups && index == accessGroups->pageIndex)))
            return;
    }
    if (accessGroups && index == accessGroups->pageIndex) {
        accessGroups->store();
        return;
    }
    TDatabaseUsersEditorForm::storePage(index);
}

void TExtendedDatabaseUsersEditorForm::loadPage(int index)
{
    // Loading has no limits: a page that may not be stored can still be read.
    if (accessGroups && index == accessGroups->pageIndex) {
        accessGroups->load();
        return;
    }
    TDatabaseUsersEditorForm::loadPage(index);
}

// ---- access groups

QString TExtendedDatabaseUsersEditorForm::getAvailableAccessGroupsFilter()
{
    return accessGroups ? accessGroups->availableFilter() : QString();
}

QString TExtendedDatabaseUsersEditorForm::getAssignedAccessGroupsFilter()
{
    return accessGroups ? accessGroups->assignedFilter() : QStringLiteral("(0=1)");
}

void TExtendedDatabaseUsersEditorForm::AddAccesGroup(const QString& code)
{
    // The check comes before the helper is called, so a refused change leaves the page as it was.
    checkOwnRowChange();
    if (accessGroups)
        accessGroups->add(code);
}

void TExtendedDatabaseUsersEditorForm::RemoveAccesGroup(const QString& code)
{
    checkOwnRowChange();
    if (accessGroups)
        accessGroups->remove(code);
}

// ---- the first page

void TExtendedDatabaseUsersEditorForm::A_SetPasswordExecute()
{
    // The refusal needs an open list with a current row; otherwise onOwnRow is false merely
    // because there is no name, and the base method handles that case.
    if (limitedToOneUser() && !onOwnRow() && Q_Users->Active() && !Q_Users->IsEmpty())
        throw TSecurityException(PasswordRefused);
    TDatabaseUsersEditorForm::A_SetPasswordExecute();
}

void TExtendedDatabaseUsersEditorForm::A_AddGroupExecute()
{
    checkOwnRowChange();
    TDatabaseUsersEditorForm::A_AddGroupExecute();
}
