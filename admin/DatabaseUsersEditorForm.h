#pragma once

#include "frame/ASSForm.h"

#include <QStringList>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TADOConnection;
class TADOQuery;
class TAbstractDataModule;
class TCustomRightsPage;
class TDataSource;
class TDatabaseRightsPage;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBStructure;
class TGConfigurationContainer;
class TMenuRightsPage;
class TReportRightsPage;
class TSecurity;
class TSecurityDialogs;

// "Editor uživatelů": the users of the application with their flags,
// personal data, group memberships, password and the four kinds of rights;
// a user can be saved to and loaded from a user-account file (.usr).
class TDatabaseUsersEditorForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDatabaseUsersEditorForm")
public:
    // The panels whose sizes the window keeps under "\WindowState".
    enum TPanel { UsersListPanel, P_ZakladniUdaje_Top, P_OsobniUdaje, TablesListPanel };
    static QString panelKey(TPanel panel);
    static int panelDefault(TPanel panel);

    // The settings node is the context "/SecurityDialogs/UsersEditor" of the
    // logged-in user's settings; the data module gives the connection, the
    // security object and the structure.
    static TDatabaseUsersEditorForm* CreateCustom(QWidget* AOwner, const QStringList& invisibleMenuItems,
        QMenuBar* mainMenu, TSecurityDialogs* securityDialogs, TGConfigurationContainer* _ccf);
    ~TDatabaseUsersEditorForm() override;

    // True when a column node of the table's node holds a restriction text
    // or a restriction type above 0.
    static bool isTableRestricted(const TGConfigurationContainer* tableCCF);
    // The report managers, their categories and reports of the application
    // into the tree (once). A table that cannot be read raises "Nelze otevřít
    // tabulku: "%s" !"; the tree keeps what was built so far.
    static void loadReportManagerStructure(QTreeWidget* tree, TADOConnection* connection, const QString& applicationID);

    TAbstractDataModule* dataModule = nullptr;
    TADOConnection* connection = nullptr;
    TSecurity* security = nullptr;
    TDBStructure* structure = nullptr;
    QString applicationID;
    TSecurityDialogs* securityDialogs = nullptr;
    QMenuBar* mainMenu = nullptr;
    QStringList invisibleMenuItems;

    std::unique_ptr<TADOQuery> Q_Users, Q_Members;
    std::unique_ptr<TDataSource> DS_Users, DS_Members;

    QSplitter *S_Main = nullptr, *S_Basic = nullptr, *S_Personal = nullptr;
    TDBGrid* DBG_Users = nullptr;
    QComboBox* CB_QuickFilter = nullptr; // "Všichni", "Aktivní", "Neaktivní"
    QTabWidget* PageControl = nullptr;
    TCustomRightsPage* customPage = nullptr;
    TMenuRightsPage* menuPage = nullptr;
    TDatabaseRightsPage* databasePage = nullptr;
    TReportRightsPage* reportPage = nullptr;
    TDBCheckBox *DBCB_Admin = nullptr, *DBCB_Active = nullptr, *DBCB_ADAuthentication = nullptr;
    TDBEdit *DBE_FirstName = nullptr, *DBE_Surname = nullptr;
    TDBMemo* DBM_Comment = nullptr;
    TDBGrid* DBG_Members = nullptr;
    QPushButton *B_SetPassword = nullptr, *B_AddGroup = nullptr, *B_RemoveGroup = nullptr;

    QAction *A_NewUser = nullptr, *A_NewUserAsCopy = nullptr, *A_RenameUser = nullptr, *A_DeleteUser = nullptr,
            *A_EffectiveRights = nullptr, *A_Find_User = nullptr, *A_Close = nullptr, *A_LoadFromFile = nullptr,
            *A_SaveToFile = nullptr, *A_SetPassword = nullptr, *A_AddGroup = nullptr, *A_RemoveGroup = nullptr,
            *A_TableRead = nullptr, *A_TableWrite = nullptr, *A_TableInsert = nullptr, *A_TableDelete = nullptr,
            *A_FieldRead = nullptr, *A_FieldWrite = nullptr, *A_ChangeTableOrFieldReadRight = nullptr,
            *A_ChangeTableOrFieldWriteRight = nullptr, *A_ChangeTableInsertRight = nullptr,
            *A_ChangeTableDeleteRight = nullptr, *A_ChangeItemVisibility = nullptr, *A_AllDatabaseRights = nullptr,
            *A_NoDatabaseRights = nullptr, *A_VisibleAllMenuItems = nullptr, *A_UnvisibleAllMenuItems = nullptr,
            *A_VisibleAllCategoriesAndReportstems = nullptr, *A_UnvisibleAllCategoriesAndReportstems = nullptr;

    // The users of the application but "¤", as the quick filter says.
    virtual void prepareUsersQuery();
    // Stores the visible page, posts a pending edit (cancelled, after its
    // error is shown, when it fails) and reopens the list.
    virtual void refreshUsers();
    // Names are compared upper-cased in the program: SQL's UPPER knows only
    // ASCII on SQLite.
    bool userNameExists(const QString& name) const;
    QString currentUserName() const;

    // The page protocol: the visible page is stored before the row or the
    // page changes, and loaded after.
    void storeVisiblePage();
    void loadVisiblePage();
    // Shows the page when the visible one could be stored; false otherwise.
    bool showPage(int index);

    int panelSize(TPanel panel) const;
    void setPanelSize(TPanel panel, int size);

    void A_NewUserExecute();
    void A_NewUserAsCopyExecute();
    void A_RenameUserExecute();
    void A_DeleteUserExecute();
    void A_EffectiveRightsExecute();
    void A_Find_UserExecute();
    void A_CloseExecute();
    void A_LoadFromFileExecute();
    void A_SaveToFileExecute();
    void A_SetPasswordExecute();
    void A_AddGroupExecute();
    void A_RemoveGroupExecute();

    void SaveFormState() override;

protected:
    TDatabaseUsersEditorForm(QWidget* owner, TGConfigurationContainer* _ccf);
    // Builds the window; a derived editor adds its controls afterwards.
    void setUp();
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildActions();
    void newUser(bool asCopy);
    void reopenMembers();
    void updateActions();
    void postPendingEdits();
    // The visible page's store and load without the protocol's guard.
    void storePage(int index);
    void loadPage(int index);
    // The name typed in a loop until it is free; empty when cancelled.
    QString askNewName(const QString& title, const QString& offered, bool upperCaseOnly);
    void callTableHook(int kind, const QString& user, const QString& table, bool value);

    int m_page = 0;
    int m_scrollGuard = 0; // the page protocol is off while positive
    bool m_closing = false;
    std::array<int, 4> m_panelSizes {};
};
