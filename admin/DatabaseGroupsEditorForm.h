/*
 * Declares the editor of user groups as a specialisation of TDatabaseRightsEditorForm. The base
 * owns the datasets, the list, the tabs and the storing of pages, and asks the protected overrides
 * for what differs for groups. Instances come from CreateCustom(), which fills in the fields and
 * then runs the set-up that creates the controls and actions declared here.
 */
#pragma once

#include "admin/DatabaseRightsEditorForm.h"

class TDBMemo;

// "Editor skupin uživatelů": the groups of the application with their
// comment, members and the four kinds of rights; a group can be saved to and
// loaded from a group file (.grp).
class TDatabaseGroupsEditorForm : public TDatabaseRightsEditorForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseGroupsEditorForm")
public:
    // The order is fixed: the base uses these values as the panel indexes 0 to 3 for keys,
    // defaults and stored sizes.
    enum TPanel { GroupListPanel, P_ZakladniUdaje_Top, P_Poznamka, TablesListPanel };
    static QString panelKey(TPanel panel);
    static int panelDefault(TPanel panel) { return panelSettingDefault(panel); }

    // The settings node is the context "/SecurityDialogs/GroupsEditor" of the
    // logged-in user's settings.
    static TDatabaseGroupsEditorForm* CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
        QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf);

    // The controls and actions below are null until setUp() has built the layout.
    TDBMemo* DBM_Comment = nullptr;
    QPushButton *B_AddUser = nullptr, *B_RemoveUser = nullptr;
    QAction *A_NewGroup = nullptr, *A_NewGroupAsCopy = nullptr, *A_RenameGroup = nullptr, *A_DeleteGroup = nullptr,
            *A_Find_Group = nullptr, *A_LoadFromFile = nullptr, *A_SaveToFile = nullptr, *A_AddUser = nullptr,
            *A_RemoveUser = nullptr;

    void A_NewGroupExecute();
    void A_NewGroupAsCopyExecute();
    void A_RenameGroupExecute();
    void A_DeleteGroupExecute();
    void A_Find_GroupExecute();
    void A_LoadFromFileExecute();
    void A_SaveToFileExecute();
    void A_AddUserExecute();
    void A_RemoveUserExecute();

protected:
    // Protected because a constructed form still lacks its layout and data; CreateCustom()
    // completes it.
    TDatabaseGroupsEditorForm(QWidget* owner, TGConfigurationContainer* _ccf);

    QString rowsTable() const override;
    QString nameColumn() const override;
    void prepareRowsQuery() override;
    QString listTitle() const override;
    QString membersCaption() const override;
    QString membersColumn() const override;
    QString membersKeyColumn() const override;
    QString membersTitle() const override { return QStringLiteral("Uživatel"); }
    QString panelSettingKey(int panel) const override { return panelKey(TPanel(panel)); }
    QString allRightsQuestion(int page, bool on) const override;
    // Enter on the question about switching all rights on or off therefore means Yes, unlike the
    // delete and overwrite questions.
    bool allRightsDefaultAnswer() const override { return true; }
    void callTableHook(int kind, const QString& name, const QString& table, bool value) override;
    void buildFirstPageTop(QWidget* top, QBoxLayout* layout) override;
    QWidget* buildFirstPageLeft(QSplitter* parent) override;
    void buildOwnActions(QBoxLayout* bar) override;
    QList<QPushButton*> membersButtons(QWidget* parent) override;
    QList<QAction*> firstPageActions() const override;

private:
    // With asCopy it needs a current group and returns at once if there is none.
    void newGroup(bool asCopy);
};
