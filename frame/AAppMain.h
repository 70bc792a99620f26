#pragma once

#include "ANMForm.h"

#include "foundation/ui/AbstractForm.h"

#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>

#include <exception>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPainter;
class QSplitter;
class QStatusBar;
class QToolBar;
class TGConfigurationContainer;
class TPicture;

// The main window of every windowed program: the multi-document frame of the
// non-modal forms, the "Systém" and "Okno" menus, the status bar with the
// hints, the quick menu, its own placement and the set of open windows kept
// in the user's settings, and the display of errors nobody handled.
//
// Each menu item is an object of its own name (rights and the quick menu go
// by it) bound to its action; the actions belong to the window, so their
// shortcuts work while an item is hidden.
class TAbstractAppWindow : public QMainWindow, public IToolBarLogoProvider {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractAppWindow")
public:
    explicit TAbstractAppWindow(QWidget* owner = nullptr);
    ~TAbstractAppWindow() override;

    QString ClassName() const;

    // The "UserSettings" node of the main configuration container.
    TGConfigurationContainer* ccf = nullptr;
    QList<QAction*> originalInvisibleMainMenuItems;

    QMenuBar* MainMenu = nullptr;
    QMenu* NastaveniSystemu = nullptr;
    QMenu* Okno = nullptr;
    QAction *StavovyRadekItem = nullptr, *MI_RychleMenu = nullptr, *PlovouciNapovedaItem = nullptr,
            *Konec = nullptr;
    QAction *OknoKaskadaItem = nullptr, *OknoDlazdiceVodItem = nullptr, *OknoDlazdiceSviItem = nullptr,
            *OknoMaximalizovatVseItem = nullptr, *OknoMinimalizujVseItem = nullptr, *OknoUzavriVseItem = nullptr;

    QAction *A_StavovyRadek = nullptr, *A_RychleMenu = nullptr, *A_PlovouciNapoveda = nullptr, *A_Konec = nullptr;
    QAction *A_Kaskada = nullptr, *A_DalzdiceVodorovne = nullptr, *A_DlazdiceSvisle = nullptr,
            *A_MaximalizovatVse = nullptr, *A_MinimalizovatVse = nullptr, *A_UzavritVse = nullptr;
    QAction *A_QuickMenu_ZobrazitVelkeIkony = nullptr, *A_QuickMenu_ZobrazitStredniIkony = nullptr,
            *A_QuickMenu_ZobrazitMaleIkony = nullptr, *A_QuickMenu_PridatPolozku = nullptr,
            *A_QuickMenu_ZrusitPolozku = nullptr, *A_QuickMenu_ObnovitImplicitniNastaveni = nullptr,
            *A_QuickMenu_UmisteniVlevo = nullptr, *A_QuickMenu_UmisteniVpravo = nullptr,
            *A_QuickMenu_UmisteniNahore = nullptr, *A_QuickMenu_UmisteniDole = nullptr;

    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QToolBar* ControlBar = nullptr;
    QMdiArea* MdiArea = nullptr;
    QSplitter* SplitterQuickMenu = nullptr;
    QWidget* PanelQuickMenu = nullptr;
    QWidget* PanelQuickMenuButtons = nullptr;
    QLabel* Image_HideQMCaptions = nullptr;
    QLabel* Image_ShowQMCaptions = nullptr;
    QListWidget* ListViewQuickMenu = nullptr;
    QLabel* ImageAppLogo = nullptr;
    QMenu* PopupMenuQuickMenu = nullptr;
    TImageList ImageList;
    // The pictures of the quick menu's items, 8 pixels larger than its icons.
    TImageList QuickMenuImages;

    // ---- menu items and their actions
    // A new item of the menu, of that name, bound to the action.
    QAction* addMenuItem(QMenu* menu, const QString& name, QAction* action);
    static QAction* actionOfMenuItem(const QAction* item);
    // A command that opens a registered class or modal entry: hidden, with
    // its items, while the name is not registered.
    void bindRegisteredCommand(QAction* action, const QString& registeredName);
    static void CollectInvisibleMenuItems(QList<QAction*>& list, QAction* item);
    void HideOriginalInvisibleMenuItems();
    // Hides the item and its sub-items; their actions keep working.
    static void HideMenuItemTree(QAction* item);
    // The items of the main menu, sub-menus included.
    QList<QAction*> allMenuItems() const;

    // ---- virtual operations
    virtual bool PaintClientBackground(QPainter& painter, const QRect& rect);
    // Shows every error but the silent abort.
    virtual void HandleApplicationException(QObject* sender, const std::exception& e);
    virtual void ShowHintInStatusBar(const QString& hint);
    virtual TGConfigurationContainer* GetQuickMenuCCF();
    // Raises "Položka rychlého menu s tímto názvem již existuje!" for a name
    // that is there already.
    virtual void AddQuickMenuItem(const QString& name, const TPicture& picture);
    virtual void ClearQuickMenuItems();
    virtual void CreateDefaultQuickMenu() { }
    virtual const TImageList* GetQuickMenuImageList() { return &ImageList; }
    virtual int GetDefaultQuickMenuSize() { return 80; }
    virtual void ClearQuickMenuView();
    virtual void SetQuickMenuAlign(int alignment);
    virtual void UpdateQuickMenuCaptionButtons();
    virtual void LoadQuickMenu();
    virtual void AddQuickMenuViewItem(const QString& itemName, const TGConfigurationContainer* item);
    virtual int GetQuickMenuItemImageIndex(const TGConfigurationContainer* item);
    virtual void RefreshQuickMenu();
    virtual void RestoreWindowState();
    virtual void SaveWindowState();
    virtual void AdjustMainMenu() { }
    virtual void UpdateWindowMenuItems();
    virtual void CloseAllNonModalForms();
    virtual void SaveLastOpenedChildWindows();
    virtual void RestoreLastOpenedChildWindows();
    QPixmap GetToolBarLogo() const override { return QPixmap(); }

    // ---- non-modal forms
    TAbstractNonModalForm* findNonModalForm(const QString& className, const QString& _IDParameter) const;
    // Brings the open form of the class and ID to the front, or creates it
    // through the class registry; raises "Třída nemodálního okna: "%s" není
    // registrovaná!" for a class nobody registered.
    TAbstractNonModalForm* showNonModalForm(
        const QString& className, const QString& _IDParameter = {}, void* _extraData = nullptr);
    // The non-modal forms of this window: MDI children in stacking order
    // from the active one, then its own top-level forms.
    QList<TAbstractNonModalForm*> nonModalForms() const;
    // Calls a registered modal entry with this window as owner.
    QVariant executeModalEntry(const QString& name, TGConfigurationContainer* context, QVariantMap& args);

    // ---- quick menu handlers
    virtual void ListViewQuickMenuDblClick(QListWidgetItem* item);
    void A_QuickMenu_PridatPolozkuExecute();
    virtual void A_QuickMenu_ZrusitPolozkuExecute();
    void A_QuickMenu_ObnovitImplicitniNastaveniExecute();
    int quickMenuStyle();
    int quickMenuAlign();
    bool quickMenuCaptionsVisible();

    // Shows the menus, quick menu, the windows open at the last end and the
    // stored placement; runs before the window first shows.
    virtual void FormShow();
    // False keeps the window open.
    virtual bool FormCloseQuery();

    // Shows the tool bar of the active non-modal child in the control bar;
    // reached by a queued call.
    Q_INVOKABLE void ToolBarSwitch();

    // Whether the command line holds the switch after '-' or '/', any case.
    static bool commandLineSwitch(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildQuickMenu();
    QAction* newAction(const char* name, const QString& caption, const QString& category, int helpContext = 0);
    TGConfigurationContainer* mainWindowNode(const QString& name);
    void storeQuickMenuSize();
    void setQuickMenuStyle(int style);
    void setQuickMenuAlignStored(int alignment);
    QMdiSubWindow* subWindowOf(const TAbstractNonModalForm* form) const;

    bool m_shownOnce = false;
    bool m_closing = false;
    QList<QPointer<TAbstractNonModalForm>> m_activationOrder;
};

// The programs' application: an error that an event handler lets out
// reaches the main window's HandleApplicationException instead of Qt's
// event loop.
class TFrameApplication : public QApplication {
    Q_OBJECT
public:
    TFrameApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The main window that errors are shown by; null outside a program.
TAbstractAppWindow* FrameMainWindow();
// Shows an error as the main window does (the silent abort shows nothing).
void HandleFrameException(QObject* sender, const std::exception& e);
