#pragma once

#include "admin/AccessGroupRights.h"
#include "admin/DatabaseGroupsEditorForm.h"

#include <memory>

// The groups editor of the client, with the page "Přístupové skupiny" of
// the access groups of persons the group's members may see.
class TExtendedDatabaseGroupsEditorForm : public TDatabaseGroupsEditorForm, public IAccessGroupRightsEditor {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TExtendedDatabaseGroupsEditorForm")
public:
    static TExtendedDatabaseGroupsEditorForm* CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
        QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf);
    ~TExtendedDatabaseGroupsEditorForm() override;

    std::unique_ptr<TAccessGroupsPage> accessGroups;

    QString getAvailableAccessGroupsFilter() override;
    QString getAssignedAccessGroupsFilter() override;
    void AddAccesGroup(const QString& code) override;
    void RemoveAccesGroup(const QString& code) override;

protected:
    using TDatabaseGroupsEditorForm::TDatabaseGroupsEditorForm;
    void storePage(int index) override;
    void loadPage(int index) override;
};
