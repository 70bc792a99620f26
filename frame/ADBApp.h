#pragma once

#include "AAppMain.h"
#include "AdministrationInterface.h"

#include "database/DBPlatform.h"

#include <QString>

#include <map>
#include <memory>

class IScriptEventManager;
class IScripting;
class ISecurityDialogs;
class TAbstractDataModule;
class TStatusStatePanel;

// The data of a quick-menu entry that runs a stored script.
class TQuickMenuScriptItem {
public:
    TQuickMenuScriptItem(const QString& _categoryName, const QString& _scriptname)
        : categoryName(_categoryName)
        , scriptname(_scriptname)
    {
    }
    QString categoryName;
    QString scriptname;
};

// The component name of a generated menu entry: "MI_" and the name without
// its Czech and other accented letters and without blanks.
QString UserMenuItemComponentName(const QString& name);

// The "Key=Value" text of a connection with the value of every key that
// names a password replaced by asterisks.
QString ConnectionStringWithMaskedPasswords(const QString& connectionString);

// The category "APPLICATION" of the main window's script events.
void RegisterApplicationScriptEvents();

// The choices of a restructuring asked for when the structure is known;
// false when cancelled.
bool ExecuteRestructuringOptionsDialog(QWidget* owner, bool& fastRestructuralization, int& addingDefaultRecordsType);

// The main window of a database program: the database-administration
// commands of the system menu, menus set up by the user's rights after every
// connection, the recovery of a lost connection, the forced change of an
// expired password, the user's own scripts in "Uživatelské funkce", quick-menu
// entries that run scripts, a four-panel status bar and the script events of
// the category "APPLICATION". The program's data module must exist first.
class TAbstractDBAppWindow : public TAbstractAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractDBAppWindow")
public:
    explicit TAbstractDBAppWindow(QWidget* owner = nullptr);
    ~TAbstractDBAppWindow() override;

    QString originalMainWinCaption;
    bool reloginFailed = false;
    // Null when the structure was not usable at creation or nobody offers scripting.
    std::unique_ptr<IScriptEventManager> scriptEventManager;

    // ---- menus
    QMenu* SpravaDatabaze = nullptr;
    QMenu* UzivatelskeSeznamy = nullptr; // the menu "MI_UzivatelskeSeznamy"
    QAction *ZmenaHesla = nullptr, *PrihaseniJinehoUzivatele = nullptr, *MI_ZalohovaniDatabaze = nullptr,
            *MI_ObnovaDatabazeZeZalohy = nullptr, *MI_VytvoreniReplikyDatabaze = nullptr,
            *MI_SynchronizaceDatabazeSReplikou = nullptr, *ParametryDatabaze = nullptr,
            *MI_KomprimaceDatabaze = nullptr, *RestrukturalizaceDB = nullptr, *MI_ObnovaSestav_Skriptu = nullptr,
            *MI_ProhlizeniLogSouboru = nullptr, *MI_ProhlizeniDBLogu = nullptr, *MI_ScriptManager = nullptr,
            *MI_SQL_Terminal = nullptr, *NastaveniZabezpeceni = nullptr, *MI_SeznamPripojenychUzivatelu = nullptr,
            *MI_NastaveniUzivetelskychSeznamu = nullptr, *MI_NastaveniUzivatelskychSkriptu = nullptr,
            *MI_QuickMenu_PridatSkript = nullptr, *MI_QuickMenu_ParametrySkriptu = nullptr;

    // ---- actions
    QAction *A_ZmenaHesla = nullptr, *A_PrihlaseniUzivatele = nullptr, *A_NastaveniParametruDatabaze = nullptr,
            *A_RestrukturalizaceDatabaze = nullptr, *A_ObnovaSestav_Skriptu = nullptr,
            *A_NastaveniZabezpeceni = nullptr, *A_ZalohovaniDatabaze = nullptr, *A_ObnovaDatabazeZeZalohy = nullptr,
            *A_ProhlizeniLogSouboru = nullptr, *A_VytvoreniReplikyDatabaze = nullptr,
            *A_SynchronizaceDatabazeSReplikou = nullptr, *A_KomprimaceDatabaze = nullptr,
            *A_SeznamPripojenychPocitacu = nullptr, *A_SQL_Terminal = nullptr, *A_ScriptManager = nullptr,
            *A_NastaveniUzivatelskychSeznamu = nullptr, *A_NastaveniUzivatelskychSkriptu = nullptr,
            *A_Show_ConnectionString = nullptr, *A_ProhlizeniDBLogu = nullptr, *A_QuickMenu_PridatSkript = nullptr,
            *A_QuickMenu_ParametrySkriptu = nullptr;

    // ---- status bar: 0 state (browsers), 1 record count, 2 hint, 3 user
    void setStatusPanelText(int index, const QString& text);
    QString statusPanelText(int index) const;
    QWidget* statusPanel(int index) const;

    // ---- virtual operations
    virtual QString getMainWindowCaption();
    // The security dialogs over the data module's security object; null
    // while no implementation is registered.
    virtual std::unique_ptr<ISecurityDialogs> getSecurityDialogs();
    // The columns that this program adds to the list of connected computers.
    virtual IAdministration::TComputerRosterColumnProvider getComputerRosterColumns();
    // Raises "Položka rychlého menu s tímto názvem již existuje!" for a name
    // that is there already.
    virtual void AddQuickMenuScriptItem(
        const QString& itemName, const QString& categoryName, const TPicture& picture, const QString& scriptName);
    // Where the generated entries go; null leaves that kind out.
    virtual QMenu* GetUserBrowsersMenu();
    virtual QMenu* GetUserScriptsMenu();
    // True when connected again.
    virtual bool ReconnectToDatabase(bool saveState);

    void HandleApplicationException(QObject* sender, const std::exception& e) override;
    void ShowHintInStatusBar(const QString& hint) override;
    void ClearQuickMenuView() override;
    void AddQuickMenuViewItem(const QString& itemName, const TGConfigurationContainer* item) override;
    void AdjustMainMenu() override;
    void RestoreLastOpenedChildWindows() override;
    void FormShow() override;
    bool FormCloseQuery() override;
    void ListViewQuickMenuDblClick(QListWidgetItem* item) override;
    void A_QuickMenu_ZrusitPolozkuExecute() override;

    void RebuildUserMenus();
    // The number of entries inserted from the index on.
    int InsertUserBrowserMenuItems(int startIndex);
    int InsertUserScriptMenuItems(int startIndex);
    bool ChangePassword();
    void CheckPasswordExpiration();
    void SwitchDatabase(bool permanent, bool allowCreateDatabase, bool allowEditList);

    // The script entry of a quick-menu item; null for other entries.
    TQuickMenuScriptItem* quickMenuScriptItem(const QListWidgetItem* item) const;
    // Whether the structure loaded correctly and no restructuring is unfinished.
    bool structureUsable() const;
    // Whether the window drops mouse and keyboard input until its queued
    // restore after a lost connection has run.
    bool droppingInput() const { return m_dropInput; }

    // ---- handlers
    void A_ZmenaHeslaExecute();
    void A_PrihlaseniUzivateleExecute();
    void A_NastaveniParametruDatabazeExecute();
    virtual void A_RestrukturalizaceDatabazeExecute();
    void A_ObnovaSestav_SkriptuExecute();
    void A_NastaveniZabezpeceniExecute();
    virtual void A_ZalohovaniDatabazeExecute();
    virtual void A_ObnovaDatabazeZeZalohyExecute();
    void A_ProhlizeniLogSouboruExecute();
    void A_VytvoreniReplikyDatabazeExecute();
    void A_SynchronizaceDatabazeSReplikouExecute();
    virtual void A_KomprimaceDatabazeExecute();
    void A_SeznamPripojenychPocitacuExecute();
    void A_SQL_TerminalExecute();
    void A_ScriptManagerExecute();
    void A_NastaveniUzivatelskychSeznamuExecute();
    void A_NastaveniUzivatelskychSkriptuExecute();
    void A_Show_ConnectionStringExecute();
    void A_ProhlizeniDBLoguExecute();
    void A_QuickMenu_PridatSkriptExecute();
    void A_QuickMenu_ParametrySkriptuExecute();
    void ListViewQuickMenuClick(QListWidgetItem* item);

    // Reached by queued calls, as the window's own messages were.
    Q_INVOKABLE void DBAppStart();
    Q_INVOKABLE void DBAppRestoreWindows();
    Q_INVOKABLE void DBAppPasswordExpired();

    // Drops user input while droppingInput().
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

    TAbstractDataModule& dataModule() const;
    // Raises an event of the category "APPLICATION"; nothing without a manager.
    void raiseApplicationEvent(const QString& eventCode);
    // Runs a stored script and writes its application-log row.
    void runStoredScript(const QString& categoryName, const QString& scriptName);
    // The action and its menu items shown (or hidden); a shown one is enabled.
    void showAction(QAction* action, bool shown);
    static void showItem(QAction* item, bool shown);
    bool rightTo(const QAction* item) const;
    // The window closes without its exit question.
    void closeAfterFailedRelogin();
    // An action that needs a service: hidden, with its items, while the
    // service is missing.
    void requireService(QAction* action, std::function<bool()> available);
    // The administration entries that the backup and restore actions open:
    // a window over a file database may open other dialogs there.
    virtual TAdministrationEntry backupEntry() const { return TAdministrationEntry::BackupDatabase; }
    virtual TAdministrationEntry restoreEntry() const { return TAdministrationEntry::RestoreDatabase; }
    // A new action of the window in the category, its hint and help context.
    QAction* newCategoryAction(
        const char* name, const QString& caption, const QString& hint, int helpContext, const QString& category);

private:
    void buildDBActions();
    void buildDBMenus();
    void buildStatusBar();
    QAction* newDBAction(const char* name, const QString& caption, const QString& hint, int helpContext,
        void (TAbstractDBAppWindow::*handler)(), const QString& category = QStringLiteral("AbstractDBAppWindow"));
    void hideUnavailableCommands();
    void adjustUsableMenu(TConnectedDatabaseType db);
    void adjustReducedMenu(TConnectedDatabaseType db);
    void writeUserSettingsToDatabase();

    std::map<const QListWidgetItem*, std::unique_ptr<TQuickMenuScriptItem>> m_scriptItems;
    QList<QPair<QAction*, std::function<bool()>>> m_requirements;
    QList<QAction*> m_dbActions;
    QList<QPointer<QAction>> m_reducedDisabled;
    TStatusStatePanel* m_statePanel = nullptr;
    QLabel* m_countPanel = nullptr;
    QLabel* m_userPanel = nullptr;
    bool m_dropInput = false;
};
