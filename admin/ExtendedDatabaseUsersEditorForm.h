#pragma once

#include "admin/AccessGroupRights.h"
#include "admin/DatabaseUsersEditorForm.h"

#include <memory>

// The users editor of the client: the page "Přístupové skupiny" with the
// access groups of persons the user may see, and the one-user mode in which
// the diner forms open it on the application user of a person.
class TExtendedDatabaseUsersEditorForm : public TDatabaseUsersEditorForm, public IAccessGroupRightsEditor {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TExtendedDatabaseUsersEditorForm")
public:
    // An empty onlyUserName opens the whole editor.
    static TExtendedDatabaseUsersEditorForm* CreateCustom(QWidget* AOwner, const QString& onlyUserName,
        const QStringList& invisibleMenuItems, QMenuBar* mainMenu, TSecurityDialogs* securityDialogs,
        TGConfigurationContainer* _ccf);
    ~TExtendedDatabaseUsersEditorForm() override;

    QString OnlyUserName;
    std::unique_ptr<TAccessGroupsPage> accessGroups;

    QString getAvailableAccessGroupsFilter() override;
    QString getAssignedAccessGroupsFilter() override;
    void AddAccesGroup(const QString& code) override;
    void RemoveAccesGroup(const QString& code) override;

    // One-user mode opened by a user who is not an administrator: his own
    // row is not his to raise, another user's password not his to set.
    bool limitedToOneUser() const;
    bool onOwnRow() const;

    void A_SetPasswordExecute() override;
    void A_AddGroupExecute() override;

protected:
    TExtendedDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf);
    void prepareRowsQuery() override;
    void storePage(int index) override;
    void loadPage(int index) override;
    void updateActions() override;

private:
    // Refuses what a limited user may not write on the current row.
    void checkOwnRowChange() const;
    void checkAdminFlagUnchanged();
};
