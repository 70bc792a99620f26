#pragma once

#include "admin/DatabaseRightsEditorForm.h"

class QComboBox;
class QTreeWidget;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;

// "Editor uživatelů": the users of the application with their flags,
// personal data, group memberships, password and the four kinds of rights;
// a user can be saved to and loaded from a user-account file (.usr).
class TDatabaseUsersEditorForm : public TDatabaseRightsEditorForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseUsersEditorForm")
public:
    // The panels whose sizes the window keeps under "\WindowState".
    enum TPanel { UsersListPanel, P_ZakladniUdaje_Top, P_OsobniUdaje, TablesListPanel };
    static QString panelKey(TPanel panel);
    static int panelDefault(TPanel panel) { return panelSettingDefault(panel); }

    // The settings node is the context "/SecurityDialogs/UsersEditor" of the
    // logged-in user's settings; the data module gives the connection, the
    // security object and the structure.
    static TDatabaseUsersEditorForm* CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
        QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf);

    // True when a column node of the table's node holds a restriction text
    // or a restriction type above 0.
    static bool isTableRestricted(const TGConfigurationContainer* tableCCF);
    // The report managers, their categories and reports of the application
    // into the tree (once). A table that cannot be read raises "Nelze otevřít
    // tabulku: "%s" !"; the tree keeps what was built so far.
    static void loadReportManagerStructure(QTreeWidget* tree, TADOConnection* connection, const QString& applicationID);

    // The rows edited here are users.
    std::unique_ptr<TADOQuery>& Q_Users = Q_Rows;

    QComboBox* CB_QuickFilter = nullptr; // "Všichni", "Aktivní", "Neaktivní"
    TDBCheckBox *DBCB_Admin = nullptr, *DBCB_Active = nullptr, *DBCB_ADAuthentication = nullptr;
    TDBEdit *DBE_FirstName = nullptr, *DBE_Surname = nullptr;
    TDBMemo* DBM_Comment = nullptr;
    QPushButton *B_SetPassword = nullptr, *B_AddGroup = nullptr, *B_RemoveGroup = nullptr;

    QAction *A_NewUser = nullptr, *A_NewUserAsCopy = nullptr, *A_RenameUser = nullptr, *A_DeleteUser = nullptr,
            *A_EffectiveRights = nullptr, *A_Find_User = nullptr, *A_LoadFromFile = nullptr, *A_SaveToFile = nullptr,
            *A_SetPassword = nullptr, *A_AddGroup = nullptr, *A_RemoveGroup = nullptr;

    // Stores the visible page, posts a pending edit (cancelled, after its
    // error is shown, when it fails) and reopens the list.
    virtual void refreshUsers();
    bool userNameExists(const QString& name) const { return nameExists(name); }
    QString currentUserName() const { return currentName(); }

    void A_NewUserExecute();
    void A_NewUserAsCopyExecute();
    void A_RenameUserExecute();
    void A_DeleteUserExecute();
    void A_EffectiveRightsExecute();
    void A_Find_UserExecute();
    void A_LoadFromFileExecute();
    void A_SaveToFileExecute();
    virtual void A_SetPasswordExecute();
    virtual void A_AddGroupExecute();
    void A_RemoveGroupExecute();

protected:
    TDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf);

    QString rowsTable() const override;
    QString nameColumn() const override;
    // The users of the application but "¤", as the quick filter says.
    void prepareRowsQuery() override;
    QString listTitle() const override;
    QString membersCaption() const override;
    QString membersColumn() const override;
    QString membersKeyColumn() const override;
    QString membersTitle() const override { return QStringLiteral("Skupina"); }
    QString panelSettingKey(int panel) const override { return panelKey(TPanel(panel)); }
    QString allRightsQuestion(int page, bool on) const override;
    bool allRightsDefaultAnswer() const override { return false; }
    void callTableHook(int kind, const QString& user, const QString& table, bool value) override;
    void buildListTop(QVBoxLayout* layout) override;
    void buildFirstPageTop(QWidget* top, QBoxLayout* layout) override;
    QWidget* buildFirstPageLeft(QSplitter* parent) override;
    void buildOwnActions(QBoxLayout* bar) override;
    QList<QPushButton*> membersButtons(QWidget* parent) override;
    QList<QAction*> firstPageActions() const override;

private:
    void newUser(bool asCopy);
};
