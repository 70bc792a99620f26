/*
 * Runs the main window of an MDI application: its menus, child forms, quick menu panel and status
 * line, with the user's settings kept in a configuration tree under ccf. The constructor creates
 * the actions first, since menu entries mirror them and quick menu entries refer to either by
 * object name. The first showEvent translates the window and restores quick menu, child forms and
 * placement; closeEvent, or else the destructor, stores the state before the forms are deleted.
 * Exceptions that leave an event handler are caught in TFrameApplication::notify and handed to the
 * window that mainWindow() remembers.
 */
#include "AAppMain.h"

#include "ADModule.h"
#include "ClassRegistry.h"
#include "F_SelectImage.h"
#include "MenuISel.h"
#include "frame/ElidedLabel.h"

#include "database/DBInteractionUI.h"
#include "database/DBSecurityLogin.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaClassInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Moves a child window into the visible part of the workspace and, when it
// is larger, shrinks it to it: a placement stored on a larger screen, or a
// workspace that shrank meanwhile, must not leave a window out of reach.
void keepInsideWorkspace(QMdiArea* area, QMdiSubWindow* sub)
{
    // A workspace not on screen has no size yet to keep to.
    if (!sub || sub->isMinimized() || sub->isMaximized() || !area->isVisible())
        return;
    const QRect space = area->viewport()->rect();
    if (space.isEmpty())
        return;
    // Size first, then position. In a workspace 800 wide, a window at x 700 with width 1000 is cut
    // to 800; its right edge 1499 lies beyond 799, so it moves left until it starts at 0.
    QRect g = sub->geometry();
    g.setWidth(qMin(g.width(), space.width()));
    g.setHeight(qMin(g.height(), space.height()));
    if (g.right() > space.right())
        g.moveRight(space.right());
    if (g.bottom() > space.bottom())
        g.moveBottom(space.bottom());
    // Left and top come last, so that the title bar is what stays reachable. As the size already
    // fits, this move cannot push the right or bottom edge out again.
    if (g.left() < space.left())
        g.moveLeft(space.left());
    if (g.top() < space.top())
        g.moveTop(space.top());
    if (g != sub->geometry())
        sub->setGeometry(g);
}

// Tiles the child windows that are not minimised in one strip: "vodorovně"
// one above the other across the whole width, "svisle" side by side over the
// whole height.
void tileSubWindows(QMdiArea* area, bool horizontal)
{
    // Hidden and minimised windows get no strip, so the rest share the whole space. The stacking
    // order puts the lowest window first.
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            subs.append(sub);
    if (subs.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = subs.at(i);
        // A maximised window is brought back to normal first, since it is to fill one strip and no
        // longer the whole workspace.
        if (sub->isMaximized())
            sub->showNormal();
        QRect g;
        if (horizontal) {
            // Both edges are computed from the full height, so rounding leaves no gap: a height of
            // 100 for three windows gives the edges 0, 33, 66 and 100, and the last strip is one
            // pixel taller.
            const int top = space.top() + space.height() * i / n;
            const int bottom = space.top() + space.height() * (i + 1) / n;
            g = QRect(space.left(), top, space.width(), bottom - top);
        } else {
            const int left = space.left() + space.width() * i / n;
            const int right = space.left() + space.width() * (i + 1) / n;
            g = QRect(left, space.top(), right - left, space.height());
        }
        sub->setGeometry(g);
        // A window's minimum size can make it larger than its strip; the last ones would then
        // reach past the edge of the workspace.
        keepInsideWorkspace(area, sub);
    }
}

// Holds the window that serves as the main one. The QPointer turns null by itself when the window
// is destroyed, so callers test for null and never meet a stale pointer.
QPointer<TAbstractAppWindow>& mainWindow()
{
    static QPointer<TAbstractAppWindow> window;
    return window;
}

// Name of the dynamic property that ties a menu entry to its action; addMenuItem writes it and
// actionOfMenuItem reads it.
const char* const kBoundAction = "boundAction";
// Written as the "Type" of a quick menu entry and compared when the menu is loaded; entries of
// another type are not shown.
const QString kTypeMenuAction = QStringLiteral("menu/action");
const QString kItems = QStringLiteral("Items");

// Writes a Boolean with its default (the default is not stored).
void setBooleanDefault(TGConfigurationContainer* node, const QString& name, bool value, bool defaultValue)
{
    // An element of another type under the same name is removed first, so that the Boolean does
    // not meet it. The node itself must not be null.
    if (const TGConfigurationContainer* e = node->currentFindElement(name); e && !e->isBoolean())
        node->currentDeleteItem(name);
    node->currentSetBooleanDefault(name, value, defaultValue);
}

// A null node, a missing element and an element of another type all give the default, so readers
// need no checks of their own.
bool booleanDefault(const TGConfigurationContainer* node, const QString& name, bool defaultValue)
{
    const TGConfigurationContainer* e = node ? node->currentFindElement(name) : nullptr;
    return e && e->isBoolean() ? e->asBoolean() : defaultValue;
}

// Works like booleanDefault: what cannot be read as an integer counts as not stored.
int integerDefault(const TGConfigurationContainer* node, const QString& name, int defaultValue)
{
    const TGConfigurationContainer* e = node ? node->currentFindElement(name) : nullptr;
    return e && e->isInteger() ? e->asInteger() : defaultValue;
}

// Indexed by the quick menu style: 0 large, 1 medium, 2 small. quickMenuStyle keeps the index
// within the array.
const int kStyleIconSizes[3] = {32, 24, 16};

} // namespace

TAbstractAppWindow* FrameMainWindow()
{
    return mainWindow().data();
}

void HandleFrameException(QObject* sender, const std::exception& e)
{
    // While a main window exists it decides how an error is reported; before it is built or after
    // it is gone the message is shown directly.
    if (TAbstractAppWindow* w = FrameMainWindow()) {
        w->HandleApplicationException(sender, e);
        return;
    }
    // EAbort is a silent cancel and gets no message, here as in HandleApplicationException.
    if (!dynamic_cast<const EAbort*>(&e))
        ShowExceptionMessage(e);
}

// ---------------------------------------------------------------- the application

TFrameApplication::TFrameApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    InstallDatabaseWindows();
}

bool TFrameApplication::notify(QObject* receiver, QEvent* event)
{
    // Exceptions must not travel through Qt's event loop, so they are stopped here, around the
    // delivery of a single event. The application goes on with the next event.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleFrameException(receiver, e);
    } catch (...) {
        // Something that is not a std::exception carries no text to show; it is replaced by an
        // Exception, so that the handler deals with one kind.
        HandleFrameException(receiver, Exception(QStringLiteral("Neznámá chyba")));
    }
    return false;
}

// ---------------------------------------------------------------- construction

TAbstractAppWindow::TAbstractAppWindow(QWidget* owner)
    : QMainWindow(owner)
{
    // Without a main configuration container ccf stays null. Saving and restoring then do nothing,
    // and GetQuickMenuCCF tries again when it is called.
    if (TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer())
        ccf = NeedChildContainer(main, QStringLiteral("UserSettings"));
    setObjectName(QStringLiteral("AbstractAppWindow"));
    setWindowTitle(QStringLiteral("Abstraktní předek hlavního okna aplikace"));
    QPalette pal = palette();
    // The same grey that PaintClientBackground uses, so that window and workspace match.
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel0 = new TElidedLabel(QStringLiteral("Nápověda"), StatusBar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(300);
    StatusBar->addWidget(StatusPanel0);
    setStatusBar(StatusBar);

    ControlBar = new QToolBar(this);
    ControlBar->setObjectName(QStringLiteral("ControlBar"));
    ControlBar->setFixedHeight(37);
    ControlBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, ControlBar);
    // The bar stays hidden until ToolBarSwitch finds an active form.
    ControlBar->hide();

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A scroll area paints on its viewport, so the filter has to sit there and not on the area
    // itself.
    MdiArea->viewport()->installEventFilter(this);

    // The order matters: the menus and the popup menu of the quick menu take over the actions made
    // first, and buildQuickMenu puts the existing MdiArea into its splitter.
    buildActions();
    buildMenus();
    buildQuickMenu();

    // Entries that are hidden from the start are noted now, before anything else changes their
    // visibility. HideOriginalInvisibleMenuItems can then hide them again after the menu has been
    // shown as a whole.
    for (QAction* item : MainMenu->actions())
        CollectInvisibleMenuItems(originalInvisibleMainMenuItems, item);

    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub)
            if (auto* form = qobject_cast<TAbstractNonModalForm*>(sub->widget())) {
                // Removing before prepending keeps each form in the list once, with the last
                // activated one in front.
                m_activationOrder.removeAll(form);
                m_activationOrder.prepend(form);
            }
        // The menu of the current window belongs to the active child alone:
        // a child that lost the activation without hearing of it (a modal
        // form opened over it) must not leave its menu behind.
        auto ownedByActive = [sub](const QObject* menu) {
            // A menu is a window of its own: ownership, not the widget tree.
            for (const QObject* o = menu; sub && o; o = o->parent())
                if (o == sub->widget())
                    return true;
            return false;
        };
        // actions() returns a copy of the list, so entries can be removed from the bar while
        // looping. The child's menu is just taken off the bar here and still belongs to its form.
        for (QAction* item : MainMenu->actions())
            if (QMenu* menu = item->menu();
                menu && menu->objectName() == QLatin1String("MainMenuGroup") && !ownedByActive(menu))
                MainMenu->removeAction(item);
        // With no active child window nothing is added, and the loop above has already removed
        // each child menu. The contains test keeps a repeated activation from adding the same menu
        // twice.
        if (QWidget* form = sub ? sub->widget() : nullptr)
            if (QMenu* own = form->findChild<QMenu*>(QStringLiteral("MainMenuGroup"), Qt::FindDirectChildrenOnly);
                own && !MainMenu->actions().contains(own->menuAction()))
                MainMenu->addMenu(own);
        UpdateWindowMenuItems();
    });
    // There are no child windows yet, so the window actions start disabled.
    UpdateWindowMenuItems();
    // The window registers itself last, so FrameMainWindow does not return one that is still being
    // built.
    mainWindow() = this;
    SetApplicationMainForm(this);
}

TAbstractAppWindow::~TAbstractAppWindow()
{
    // After closeEvent the state is already stored and the forms are gone; saving again would
    // replace the stored list of windows with an empty one.
    if (!m_closing) {
        // Nothing may leave a destructor; a failed save is shown.
        try {
            SaveWindowState();
            hide();
            SaveLastOpenedChildWindows();
            CloseAllNonModalForms();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    }
    if (ListViewQuickMenu)
        ClearQuickMenuView();
    // Each registration is withdrawn only if it still names this window, since another one may
    // have taken its place.
    if (mainWindow() == this)
        mainWindow() = nullptr;
    if (ApplicationMainForm() == this)
        SetApplicationMainForm(nullptr);
}

QString TAbstractAppWindow::ClassName() const
{
    const QMetaObject* mo = metaObject();
    // A class may report a name through Q_CLASSINFO that differs from its C++ name; without that
    // entry the C++ name is used.
    const int info = mo->indexOfClassInfo("ClassName");
    return info >= 0 ? QString::fromLatin1(mo->classInfo(info).value()) : QString::fromLatin1(mo->className());
}

QAction* TAbstractAppWindow::newAction(const char* name, const QString& caption, const QString& category, int helpContext)
{
    auto* a = new QAction(caption, this);
    // The object name is more than a label: quick menu settings store it and find the action by
    // it, so renaming an action loses entries that users have saved.
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("Category", category);
    // Zero means that the action has no help topic, and the property is then left out.
    if (helpContext)
        a->setProperty("HelpContext", helpContext);
    // Adding the action to the window is what makes its shortcut work. The menu entries merely
    // print the shortcut in their text and carry none themselves.
    addAction(a);
    return a;
}

void TAbstractAppWindow::buildActions()
{
    const QString window = QStringLiteral("AbstractAppWindow");
    const QString quick = QStringLiteral("QuickMenu");
    A_StavovyRadek = newAction("A_StavovyRadek", QStringLiteral("&Stavový řádek"), window, 2900);
    A_RychleMenu = newAction("A_RychleMenu", QStringLiteral("Rychlé menu"), window, 2910);
    A_RychleMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    A_PlovouciNapoveda = newAction("A_PlovouciNapoveda", QStringLiteral("&Plovoucí nápověda"), window, 2920);
    A_Konec = newAction("A_Konec", QStringLiteral("&Konec"), window, 2930);
    A_Konec->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // The three toggles start as checked; RestoreWindowState and LoadQuickMenu later set them to
    // the real state.
    for (QAction* toggle : {A_StavovyRadek, A_RychleMenu, A_PlovouciNapoveda}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    A_Kaskada = newAction("A_Kaskada", QStringLiteral("&Kaskáda"), window, 2981);
    A_DalzdiceVodorovne = newAction("A_DalzdiceVodorovne", QStringLiteral("Dlaždice &vodorovně"), window, 2982);
    A_DlazdiceSvisle = newAction("A_DlazdiceSvisle", QStringLiteral("Dlaždice &svisle"), window);
    A_MaximalizovatVse = newAction("A_MaximalizovatVse", QStringLiteral("Ma&ximalizovat vše"), window, 2984);
    A_MaximalizovatVse->setStatusTip(_(QStringLiteral("Zobrazení všech minimalizovaných oken")));
    A_MinimalizovatVse = newAction("A_MinimalizovatVse", QStringLiteral("&Minimalizovat vše"), window, 2985);
    A_UzavritVse = newAction("A_UzavritVse", QStringLiteral("&Uzavřít vše"), window, 2986);

    A_QuickMenu_ZobrazitVelkeIkony = newAction("A_QuickMenu_ZobrazitVelkeIkony", QStringLiteral("Velké ikony"), quick);
    A_QuickMenu_ZobrazitStredniIkony
        = newAction("A_QuickMenu_ZobrazitStredniIkony", QStringLiteral("Střední ikony"), quick);
    A_QuickMenu_ZobrazitMaleIkony = newAction("A_QuickMenu_ZobrazitMaleIkony", QStringLiteral("Malé ikony"), quick);
    A_QuickMenu_PridatPolozku = newAction("A_QuickMenu_PridatPolozku", QStringLiteral("Přidat položku menu"), quick);
    A_QuickMenu_ZrusitPolozku = newAction("A_QuickMenu_ZrusitPolozku", QStringLiteral("Zrušit položku"), quick);
    A_QuickMenu_ObnovitImplicitniNastaveni = newAction(
        "A_QuickMenu_ObnovitImplicitniNastaveni", QStringLiteral("Obnovit implicitní nastavení"), quick);
    A_QuickMenu_UmisteniVlevo = newAction("A_QuickMenu_UmisteniVlevo", QStringLiteral("Vlevo"), quick);
    A_QuickMenu_UmisteniVpravo = newAction("A_QuickMenu_UmisteniVpravo", QStringLiteral("Vpravo"), quick);
    A_QuickMenu_UmisteniNahore = newAction("A_QuickMenu_UmisteniNahore", QStringLiteral("Nahoře"), quick);
    A_QuickMenu_UmisteniDole = newAction("A_QuickMenu_UmisteniDole", QStringLiteral("Dole"), quick);
    for (QAction* a : {A_QuickMenu_ZobrazitVelkeIkony, A_QuickMenu_ZobrazitStredniIkony, A_QuickMenu_ZobrazitMaleIkony,
             A_QuickMenu_UmisteniVlevo, A_QuickMenu_UmisteniVpravo, A_QuickMenu_UmisteniNahore,
             A_QuickMenu_UmisteniDole})
        a->setCheckable(true);

    // The handlers hang on triggered and not on toggled, so that setChecked in LoadQuickMenu or
    // RestoreWindowState shows a state without running them. Otherwise an empty quick menu, which
    // unchecks A_RychleMenu, would be stored as the user's wish to hide it.
    connect(A_StavovyRadek, &QAction::triggered, this, [this](bool on) { StatusBar->setVisible(on); });
    connect(A_RychleMenu, &QAction::triggered, this, [this](bool on) {
        PanelQuickMenu->setVisible(on);
        setBooleanDefault(GetQuickMenuCCF(), QStringLiteral("QuickMenuVisible"), on, true);
    });
    connect(A_PlovouciNapoveda, &QAction::triggered, this, [this](bool on) { setProperty("ShowHint", on); });
    connect(A_Konec, &QAction::triggered, this, [this] { close(); });
    connect(A_Kaskada, &QAction::triggered, this, [this] { MdiArea->cascadeSubWindows(); });
    // True stacks the windows in full-width rows, false puts them side by side in columns.
    connect(A_DalzdiceVodorovne, &QAction::triggered, this, [this] { tileSubWindows(MdiArea, true); });
    connect(A_DlazdiceSvisle, &QAction::triggered, this, [this] { tileSubWindows(MdiArea, false); });
    connect(A_MaximalizovatVse, &QAction::triggered, this, [this] {
        // The active window last, so that it is the one on top.
        QMdiSubWindow* active = MdiArea->activeSubWindow();
        for (QMdiSubWindow* sub : MdiArea->subWindowList())
            if (sub != active)
                sub->showMaximized();
        if (active)
            active->showMaximized();
    });
    connect(A_MinimalizovatVse, &QAction::triggered, this, [this] {
        const QList<QMdiSubWindow*> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            (*it)->showMinimized();
    });
    connect(A_UzavritVse, &QAction::triggered, this, [this] { CloseAllNonModalForms(); });
    // The numbers are positions in kStyleIconSizes and are stored as they stand, so their meaning
    // must not change.
    connect(A_QuickMenu_ZobrazitVelkeIkony, &QAction::triggered, this, [this] { setQuickMenuStyle(0); });
    connect(A_QuickMenu_ZobrazitStredniIkony, &QAction::triggered, this, [this] { setQuickMenuStyle(1); });
    connect(A_QuickMenu_ZobrazitMaleIkony, &QAction::triggered, this, [this] { setQuickMenuStyle(2); });
    // Stored sides: 0 left, 1 right, 2 top, 3 bottom. SetQuickMenuAlign and storeQuickMenuSize
    // rely on the same numbers.
    connect(A_QuickMenu_UmisteniVlevo, &QAction::triggered, this, [this] { setQuickMenuAlignStored(0); });
    connect(A_QuickMenu_UmisteniVpravo, &QAction::triggered, this, [this] { setQuickMenuAlignStored(1); });
    connect(A_QuickMenu_UmisteniNahore, &QAction::triggered, this, [this] { setQuickMenuAlignStored(2); });
    connect(A_QuickMenu_UmisteniDole, &QAction::triggered, this, [this] { setQuickMenuAlignStored(3); });
    connect(A_QuickMenu_PridatPolozku, &QAction::triggered, this, &TAbstractAppWindow::A_QuickMenu_PridatPolozkuExecute);
    connect(A_QuickMenu_ZrusitPolozku, &QAction::triggered, this, &TAbstractAppWindow::A_QuickMenu_ZrusitPolozkuExecute);
    connect(A_QuickMenu_ObnovitImplicitniNastaveni, &QAction::triggered, this,
        &TAbstractAppWindow::A_QuickMenu_ObnovitImplicitniNastaveniExecute);
}

QAction* TAbstractAppWindow::addMenuItem(QMenu* menu, const QString& name, QAction* action)
{
    // The entry is a QAction of its own that mirrors another one. It can thus have its own name
    // and be hidden alone, while the action stays usable from its other places.
    auto* item = new QAction(menu);
    item->setObjectName(name);
    item->setProperty(kBoundAction, QVariant::fromValue(static_cast<QObject*>(action)));
    auto sync = [item, action] {
        // An entry may carry a caption of its own in place of its action's.
        const QVariant own = item->property("ItemCaption");
        QString text = own.isValid() ? own.toString() : action->text();
        // A menu shows the text after a tab as the shortcut, for example "&Konec" followed by a
        // tab and Alt+F4. Giving the entry a real shortcut would make the key ambiguous with the
        // action's own.
        if (!action->shortcut().isEmpty())
            text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
        item->setText(text);
        item->setIcon(action->icon());
        item->setStatusTip(action->statusTip());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setEnabled(action->isEnabled());
    };
    // Called once for the initial state; later changes arrive through the signal. With item as the
    // receiver, the connection ends when the entry is deleted, so the lambda does not outlive it.
    sync();
    connect(action, &QAction::changed, item, sync);
    // A click on a checkable entry first flips the entry's own mark. Triggering the action then
    // flips the action, and its changed signal copies the real state back to the entry.
    connect(item, &QAction::triggered, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    menu->addAction(item);
    return item;
}

QAction* TAbstractAppWindow::actionOfMenuItem(const QAction* item)
{
    // Gives null for a null entry and for one that addMenuItem did not make, such as a separator
    // or the title of a submenu.
    return item ? qobject_cast<QAction*>(item->property(kBoundAction).value<QObject*>()) : nullptr;
}

void TAbstractAppWindow::buildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    NastaveniSystemu = MainMenu->addMenu(QStringLiteral("&Systém"));
    NastaveniSystemu->setObjectName(QStringLiteral("NastaveniSystemu"));
    // The menu's action gets the name as well, because allMenuItems returns actions and searches
    // by name look at those.
    NastaveniSystemu->menuAction()->setObjectName(QStringLiteral("NastaveniSystemu"));
    NastaveniSystemu->menuAction()->setStatusTip(_(QStringLiteral("Systémová nastavení")));
    StavovyRadekItem = addMenuItem(NastaveniSystemu, QStringLiteral("StavovyRadekItem"), A_StavovyRadek);
    MI_RychleMenu = addMenuItem(NastaveniSystemu, QStringLiteral("MI_RychleMenu"), A_RychleMenu);
    PlovouciNapovedaItem = addMenuItem(NastaveniSystemu, QStringLiteral("PlovouciNapovedaItem"), A_PlovouciNapoveda);
    NastaveniSystemu->addSeparator()->setObjectName(QStringLiteral("SystemSeparator1"));
    Konec = addMenuItem(NastaveniSystemu, QStringLiteral("Konec"), A_Konec);

    Okno = MainMenu->addMenu(QStringLiteral("&Okno"));
    Okno->setObjectName(QStringLiteral("Okno"));
    Okno->menuAction()->setObjectName(QStringLiteral("Okno"));
    Okno->menuAction()->setProperty("HelpContext", 2980);
    Okno->menuAction()->setStatusTip(_(QStringLiteral("Menu pro práci s okny")));
    // These entries need no enabling of their own: UpdateWindowMenuItems switches the actions, and
    // the entries follow.
    OknoKaskadaItem = addMenuItem(Okno, QStringLiteral("OknoKaskadaItem"), A_Kaskada);
    OknoDlazdiceVodItem = addMenuItem(Okno, QStringLiteral("OknoDlazdiceVodItem"), A_DalzdiceVodorovne);
    OknoDlazdiceSviItem = addMenuItem(Okno, QStringLiteral("OknoDlazdiceSviItem"), A_DlazdiceSvisle);
    Okno->addSeparator()->setObjectName(QStringLiteral("SeperatorOkno1"));
    OknoMaximalizovatVseItem = addMenuItem(Okno, QStringLiteral("OknoMaximalizovatVseItem"), A_MaximalizovatVse);
    OknoMinimalizujVseItem = addMenuItem(Okno, QStringLiteral("OknoMinimalizujVseItem"), A_MinimalizovatVse);
    Okno->addSeparator()->setObjectName(QStringLiteral("SeperatorOkno2"));
    OknoUzavriVseItem = addMenuItem(Okno, QStringLiteral("OknoUzavriVseItem"), A_UzavritVse);
}

void TAbstractAppWindow::buildQuickMenu()
{
    SplitterQuickMenu = new QSplitter(Qt::Horizontal, this);
    SplitterQuickMenu->setObjectName(QStringLiteral("SplitterQuickMenu"));
    SplitterQuickMenu->setHandleWidth(1);
    SplitterQuickMenu->setStyleSheet(QStringLiteral("QSplitter::handle { background: white; }"));
    // Dragging the handle cannot squeeze the panel to nothing; hiding it is left to A_RychleMenu,
    // which stores the choice.
    SplitterQuickMenu->setChildrenCollapsible(false);

    PanelQuickMenu = new QWidget(SplitterQuickMenu);
    PanelQuickMenu->setObjectName(QStringLiteral("PanelQuickMenu"));
    PanelQuickMenu->setMinimumSize(1, 1);
    auto* layout = new QVBoxLayout(PanelQuickMenu);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelQuickMenuButtons = new QWidget(PanelQuickMenu);
    PanelQuickMenuButtons->setObjectName(QStringLiteral("PanelQuickMenuButtons"));
    auto* buttons = new QHBoxLayout(PanelQuickMenuButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    // The two labels serve as buttons. Their clicks arrive in eventFilter, and
    // UpdateQuickMenuCaptionButtons shows one of them at a time.
    Image_HideQMCaptions = new QLabel(QStringLiteral("«"), PanelQuickMenuButtons);
    Image_HideQMCaptions->setObjectName(QStringLiteral("Image_HideQMCaptions"));
    Image_HideQMCaptions->setToolTip(_(QStringLiteral("Skrýt texty")));
    Image_ShowQMCaptions = new QLabel(QStringLiteral("»"), PanelQuickMenuButtons);
    Image_ShowQMCaptions->setObjectName(QStringLiteral("Image_ShowQMCaptions"));
    Image_ShowQMCaptions->setToolTip(_(QStringLiteral("Zobrazit texty")));
    buttons->addWidget(Image_HideQMCaptions);
    buttons->addWidget(Image_ShowQMCaptions);
    Image_HideQMCaptions->installEventFilter(this);
    Image_ShowQMCaptions->installEventFilter(this);
    layout->addWidget(PanelQuickMenuButtons);

    ListViewQuickMenu = new QListWidget(PanelQuickMenu);
    ListViewQuickMenu->setObjectName(QStringLiteral("ListViewQuickMenu"));
    ListViewQuickMenu->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewQuickMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewQuickMenu->setMouseTracking(true);
    // This policy makes the list send customContextMenuRequested, which opens PopupMenuQuickMenu
    // below; with the default policy the signal would not come.
    ListViewQuickMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListViewQuickMenu, 1);
    ImageAppLogo = new QLabel(PanelQuickMenu);
    ImageAppLogo->setObjectName(QStringLiteral("ImageAppLogo"));
    ImageAppLogo->setAlignment(Qt::AlignCenter);
    layout->addWidget(ImageAppLogo);

    SplitterQuickMenu->addWidget(PanelQuickMenu);
    // Adding MdiArea makes it a child of the splitter. The stretch factor then gives it the extra
    // space when the window grows, while the panel keeps its size.
    SplitterQuickMenu->addWidget(MdiArea);
    SplitterQuickMenu->setStretchFactor(1, 1);
    setCentralWidget(SplitterQuickMenu);

    PopupMenuQuickMenu = new QMenu(this);
    PopupMenuQuickMenu->setObjectName(QStringLiteral("PopupMenuQuickMenu"));
    QMenu* view = PopupMenuQuickMenu->addMenu(QStringLiteral("Zobrazit"));
    view->addAction(A_QuickMenu_ZobrazitVelkeIkony);
    view->addAction(A_QuickMenu_ZobrazitStredniIkony);
    view->addAction(A_QuickMenu_ZobrazitMaleIkony);
    PopupMenuQuickMenu->addSeparator();
    QMenu* place = PopupMenuQuickMenu->addMenu(QStringLiteral("Umístění"));
    place->addAction(A_QuickMenu_UmisteniVlevo);
    place->addAction(A_QuickMenu_UmisteniVpravo);
    place->addAction(A_QuickMenu_UmisteniNahore);
    place->addAction(A_QuickMenu_UmisteniDole);
    PopupMenuQuickMenu->addSeparator();
    PopupMenuQuickMenu->addAction(A_QuickMenu_PridatPolozku);
    PopupMenuQuickMenu->addAction(A_QuickMenu_ZrusitPolozku);
    PopupMenuQuickMenu->addSeparator();
    PopupMenuQuickMenu->addAction(A_QuickMenu_ObnovitImplicitniNastaveni);
    connect(ListViewQuickMenu, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenuQuickMenu->popup(ListViewQuickMenu->viewport()->mapToGlobal(pos)); });
    connect(ListViewQuickMenu, &QListWidget::itemDoubleClicked, this, &TAbstractAppWindow::ListViewQuickMenuDblClick);
    // Each drag of the handle is stored at once and does not wait for the window to close.
    connect(SplitterQuickMenu, &QSplitter::splitterMoved, this, [this] { storeQuickMenuSize(); });
}

// ---------------------------------------------------------------- menu routines

void TAbstractAppWindow::CollectInvisibleMenuItems(QList<QAction*>& list, QAction* item)
{
    if (!item)
        return;
    // The walk goes on below a hidden entry too, since its children may be hidden in their own
    // right and have to stay so when the parent is shown.
    if (!item->isVisible())
        list.append(item);
    if (item->menu())
        for (QAction* sub : item->menu()->actions())
            CollectInvisibleMenuItems(list, sub);
}

void TAbstractAppWindow::HideOriginalInvisibleMenuItems()
{
    // The list holds plain pointers, so its entries have to live as long as the window does.
    for (QAction* item : originalInvisibleMainMenuItems)
        item->setVisible(false);
}

void TAbstractAppWindow::HideMenuItemTree(QAction* item)
{
    if (!item)
        return;
    // The children are hidden along with their parent. Quick menu and allMenuItems look at single
    // entries, and a child left visible would still count as available there.
    item->setVisible(false);
    if (item->menu())
        for (QAction* sub : item->menu()->actions())
            HideMenuItemTree(sub);
}

QList<QAction*> TAbstractAppWindow::allMenuItems() const
{
    QList<QAction*> out;
    // A lambda cannot call itself by name, hence the std::function. A parent comes before its
    // children, and separators and submenu titles are in the list as well.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& items) {
        for (QAction* a : items) {
            out.append(a);
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(MainMenu->actions());
    return out;
}

void TAbstractAppWindow::bindRegisteredCommand(QAction* action, const QString& registeredName)
{
    // A command whose class is registered is left as it is. Otherwise the action is hidden and
    // also disabled, because its shortcut belongs to the window and must not work either.
    if (FrameClassRegistry().isRegistered(registeredName))
        return;
    action->setVisible(false);
    action->setEnabled(false);
    // Several entries can mirror the same action, so the search does not stop at the first one.
    for (QAction* item : allMenuItems())
        if (actionOfMenuItem(item) == action) {
            item->setVisible(false);
            // Kept hidden when rights show the menu again.
            if (!originalInvisibleMainMenuItems.contains(item))
                originalInvisibleMainMenuItems.append(item);
        }
}

// ---------------------------------------------------------------- application events

bool TAbstractAppWindow::PaintClientBackground(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(240, 240, 240));
    // True tells eventFilter that the background is done and that the area's own painting has to
    // be left out. An override that returns false lets the area paint itself.
    return true;
}

void TAbstractAppWindow::HandleApplicationException(QObject*, const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ShowExceptionMessage(e);
}

void TAbstractAppWindow::ShowHintInStatusBar(const QString& hint)
{
    // The long part of a hint "short|long".
    const int bar = hint.indexOf(QLatin1Char('|'));
    StatusPanel0->setText(bar >= 0 ? hint.mid(bar + 1) : hint);
}

bool TAbstractAppWindow::event(QEvent* event)
{
    // QMainWindow would show the tip as a temporary message, which covers the widgets in the
    // status bar. Handling it here puts it into StatusPanel0.
    if (event->type() == QEvent::StatusTip) {
        ShowHintInStatusBar(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TAbstractAppWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (MdiArea && watched == MdiArea->viewport() && event->type() == QEvent::Paint) {
        // Painting on the viewport is allowed here because the filter runs while the viewport is
        // handling its own paint event.
        QPainter painter(MdiArea->viewport());
        if (PaintClientBackground(painter, MdiArea->viewport()->rect()))
            return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Image_HideQMCaptions || watched == Image_ShowQMCaptions) {
            // The key is spelled this way in quickMenuCaptionsVisible too. Changing either place
            // alone would make the setting seem lost, and so would changing both for settings
            // already stored.
            setBooleanDefault(GetQuickMenuCCF(), QStringLiteral("QuicMenuCaptionsVisible"),
                watched == Image_ShowQMCaptions, true);
            UpdateQuickMenuCaptionButtons();
            // The refresh builds the entries with or without captions and also applies the panel
            // width kept for that state.
            RefreshQuickMenu();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TAbstractAppWindow::commandLineSwitch(const QString& name)
{
    for (const QString& a : LoginCommandLine()) {
        // Either prefix is accepted and case does not matter, so "-neq" matches "NEQ". The rest is
        // compared as a whole, so "/NEQ:1" does not.
        if ((a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))
            && a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- showing and closing

void TAbstractAppWindow::FormShow()
{
    // Painting is off while the parts are restored, so the steps are not seen one by one. It has
    // to come back on the error path too, or the window would stay blank.
    setUpdatesEnabled(false);
    try {
        // The menu is adjusted first, because the quick menu leaves out commands whose menu
        // entries are hidden.
        AdjustMainMenu();
        RefreshQuickMenu();
        RestoreLastOpenedChildWindows();
        RestoreWindowState();
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
    update();
}

void TAbstractAppWindow::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        // Set before the work starts, so that neither a failure nor a further show event repeats
        // the start-up.
        m_shownOnce = true;
        // Translated before FormShow, since the quick menu copies the captions of the actions when
        // it is filled.
        TranslateComponent(this);
        try {
            FormShow();
        } catch (const std::exception& e) {
            // The error is reported and goes no further, so the window still appears, with
            // whatever had been restored up to then.
            HandleApplicationException(this, e);
        }
    }
    QMainWindow::showEvent(event);
}

bool TAbstractAppWindow::FormCloseQuery()
{
    // The NEQ switch on the command line closes the window without asking.
    if (commandLineSwitch(QStringLiteral("NEQ")))
        return true;
    return QuestMsg(QStringLiteral("Ukončit aplikaci?"), true);
}

void TAbstractAppWindow::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Tells the destructor that the saving below has been taken care of.
    m_closing = true;
    SaveWindowState();
    // The list has to be saved before the forms are closed, because it is made from the forms that
    // are still open.
    SaveLastOpenedChildWindows();
    CloseAllNonModalForms();
    event->accept();
}

void TAbstractAppWindow::UpdateWindowMenuItems()
{
    // One child window is enough to enable the actions. The test is by window and not by form, so
    // minimised ones count as well.
    const bool any = !MdiArea->subWindowList().isEmpty();
    for (QAction* a : {A_Kaskada, A_DalzdiceVodorovne, A_DlazdiceSvisle, A_MaximalizovatVse, A_MinimalizovatVse,
             A_UzavritVse})
        a->setEnabled(any);
}

// ---------------------------------------------------------------- non-modal forms

QMdiSubWindow* TAbstractAppWindow::subWindowOf(const TAbstractNonModalForm* form) const
{
    // Gives null for a form that is a window of its own and not held by the workspace.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        if (sub->widget() == form)
            return sub;
    return nullptr;
}

QList<TAbstractNonModalForm*> TAbstractAppWindow::nonModalForms() const
{
    QList<TAbstractNonModalForm*> out;
    // The MDI children from the active one down the stacking order.
    QList<QMdiSubWindow*> stacked = MdiArea->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists the topmost window last, so walking backwards gives the active one
    // first.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        if (auto* form = qobject_cast<TAbstractNonModalForm*>((*it)->widget()))
            out.append(form);
    // Then the window's own top-level forms, the last activated first.
    QList<TAbstractNonModalForm*> own;
    // Entries can be null when a form has been deleted since. A form already listed as a child
    // window is not added again.
    for (const auto& form : m_activationOrder)
        if (form && form->isWindow() && !out.contains(form.data()))
            own.append(form.data());
    // Last come top-level forms that have never been noted as activated; without this loop they
    // would be neither found nor closed.
    for (TAbstractNonModalForm* form : findChildren<TAbstractNonModalForm*>(Qt::FindDirectChildrenOnly))
        if (form->isWindow() && !own.contains(form) && !out.contains(form))
            own.append(form);
    return out + own;
}

TAbstractNonModalForm* TAbstractAppWindow::findNonModalForm(const QString& className, const QString& _IDParameter) const
{
    TWaitCursor wait;
    // Class name and parameter together identify a form, so the same class can be open several
    // times with different parameters.
    for (TAbstractNonModalForm* form : nonModalForms())
        if (form->ClassName() == className && form->getIDParameter() == _IDParameter)
            return form;
    return nullptr;
}

TAbstractNonModalForm* TAbstractAppWindow::showNonModalForm(
    const QString& className, const QString& _IDParameter, void* _extraData)
{
    TWaitCursor wait;
    // A form that is already open is brought to the front instead of being created twice. In that
    // case _extraData is not used, as it goes to the factory alone.
    TAbstractNonModalForm* form = findNonModalForm(className, _IDParameter);
    try {
        if (form) {
            if (QMdiSubWindow* sub = subWindowOf(form)) {
                // Restored first, because keepInsideWorkspace leaves minimised windows as they
                // are.
                if (sub->isMinimized())
                    sub->showNormal();
                keepInsideWorkspace(MdiArea, sub);
                MdiArea->setActiveSubWindow(sub);
            } else {
                form->show();
                form->raise();
                form->activateWindow();
            }
        } else {
            // An unknown class name ends in an exception before anything has been created or
            // stored.
            const TNonModalFormFactory factory = FrameClassRegistry().nonModalFormFactory(className);
            if (!factory)
                throw Exception(QStringLiteral("Třída nemodálního okna: \"%1\" není registrovaná!").arg(className));
            // The settings node is named after the class, so forms of one class share it whatever
            // their parameter. It is null when there are no user settings.
            TGConfigurationContainer* node
                = ccf ? NeedChildContainer(NeedChildContainer(ccf, QStringLiteral("MDIChildWindows")), className)
                      : nullptr;
            form = factory(this, node, _IDParameter, _extraData);
            QMdiSubWindow* sub = MdiArea->addSubWindow(form);
            // Closing the child window deletes it together with the form inside.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // The form must already sit in its child window, since the stored placement is that of
            // the window around it.
            form->ApplyStoredFormState();
            form->show();
            sub->show();
            // A stored placement may come from a larger screen, so it is corrected once the window
            // is shown and has its real size.
            keepInsideWorkspace(MdiArea, sub);
            MdiArea->setActiveSubWindow(sub);
            // Repeated here so that the order is right even if the activation signal has not
            // arrived yet.
            m_activationOrder.removeAll(form);
            m_activationOrder.prepend(form);
            // While destroyed is being sent, the workspace may still list the child window. The
            // queued call counts after that, so the actions are disabled when the last window has
            // gone.
            connect(sub, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { UpdateWindowMenuItems(); }, Qt::QueuedConnection); });
            UpdateWindowMenuItems();
        }
    } catch (...) {
        update();
        throw;
    }
    update();
    return form;
}

QVariant TAbstractAppWindow::executeModalEntry(const QString& name, TGConfigurationContainer* context, QVariantMap& args)
{
    // args is passed on by reference, so an entry can hand values back to the caller through it
    // besides its result. An unregistered name raises an exception.
    const TModalEntry entry = FrameClassRegistry().modalEntry(name);
    if (!entry)
        throw Exception(QStringLiteral("Třída \"%1\" není registrovaná!").arg(name));
    return entry(this, context, args);
}

void TAbstractAppWindow::CloseAllNonModalForms()
{
    // The list is taken before the first deletion, because each one changes the workspace. Going
    // backwards removes the lowest window first and the active one last.
    const QList<TAbstractNonModalForm*> forms = nonModalForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        TAbstractNonModalForm* form = *it;
        // The form first: it stores its placement from the child window
        // that holds it.
        QMdiSubWindow* sub = subWindowOf(form);
        delete form;
        delete sub;
    }
    UpdateWindowMenuItems();
}

TGConfigurationContainer* TAbstractAppWindow::mainWindowNode(const QString& name)
{
    // Null means that there is nowhere to store. Otherwise missing nodes are created, which makes
    // this a method for saving; the restoring code uses ChildContainer.
    if (!ccf)
        return nullptr;
    return NeedChildContainer(NeedChildContainer(ccf, QStringLiteral("MainAppWindow")), name);
}

void TAbstractAppWindow::SaveLastOpenedChildWindows()
{
    TGConfigurationContainer* list = mainWindowNode(QStringLiteral("LastOpenedChildWindows"));
    if (!list)
        return;
    // Emptied first, so that windows closed since the last save do not come back.
    list->currentClear();
    // The order of the entries is the stacking order of the windows and must not be replaced by a
    // sorting by name.
    list->SetisUnSortedContainer(true);
    int number = 0;
    for (TAbstractNonModalForm* form : nonModalForms()) {
        // The names count up in four digits, "0000" for the active form, "0001" for the next one
        // below.
        TGConfigurationContainer* node
            = NeedChildContainer(list, QStringLiteral("%1").arg(number++, 4, 10, QLatin1Char('0')));
        node->currentSetString(QStringLiteral("ClassName"), form->ClassName(), true);
        node->currentSetStringDefault(QStringLiteral("IDParameter"), form->getIDParameter(), QString());
    }
}

void TAbstractAppWindow::RestoreLastOpenedChildWindows()
{
    TWaitCursor wait;
    if (!ccf)
        return;
    const TGConfigurationContainer* mdi = ChildContainer(ccf, QStringLiteral("MDIChildWindows"));
    const TGConfigurationContainer* list
        = ChildContainer(ChildContainer(ccf, QStringLiteral("MainAppWindow")), QStringLiteral("LastOpenedChildWindows"));
    // Nothing is restored when either node is missing, as on a first start.
    if (!mdi || !list)
        return;
    try {
        // Saved from top to bottom, so the list is read backwards: the form that was active is
        // opened last and ends up on top.
        for (qint32 i = list->currentCount() - 1; i >= 0; --i) {
            const TGConfigurationContainer* saved = list->currentItems(i);
            if (!saved || !saved->isContainer())
                continue;
            const QString className = saved->currentGetStringDefault(QStringLiteral("ClassName"), QString());
            if (className.isEmpty())
                continue;
            // Each window has its own try block. A class that is no longer registered costs a
            // message and that one window, and the others still open.
            try {
                showNonModalForm(className, saved->currentGetStringDefault(QStringLiteral("IDParameter"), QString()));
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------- placement

void TAbstractAppWindow::RestoreWindowState()
{
    const TGConfigurationContainer* ws
        = ccf ? ChildContainer(ChildContainer(ccf, QStringLiteral("MainAppWindow")), QStringLiteral("WindowState"))
              : nullptr;
    try {
        // The exceptions thrown in here are not shown; they lead to the catch block, which centres
        // the window at its present size.
        if (!ws)
            throw Exception(QStringLiteral("WindowState"));
        // The four values are read in full before any is applied, so a damaged entry cannot leave
        // the window half placed.
        int v[4];
        const char* const keys[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i) {
            const TGConfigurationContainer* e = ws->currentFindElement(QString::fromLatin1(keys[i]));
            if (!e || !e->isInteger())
                throw Exception(QString::fromLatin1(keys[i]));
            v[i] = e->asInteger();
        }
        QRect r(v[0], v[1], v[2], v[3]);
        KeepOnDesktop(r);
        // The normal geometry is set before maximising, so that the window has a place to return
        // to when the user restores it.
        setGeometry(r);
        if (booleanDefault(ws, QStringLiteral("Maximized"), false))
            setWindowState(windowState() | Qt::WindowMaximized);
        const bool statusBar = booleanDefault(ws, QStringLiteral("StatusBarVisible"), true);
        const bool hints = booleanDefault(ws, QStringLiteral("ShowHint"), true);
        // setChecked does not send triggered, so the status bar and the hint property are set here
        // directly alongside the check marks.
        StatusBar->setVisible(statusBar);
        A_StavovyRadek->setChecked(statusBar);
        setProperty("ShowHint", hints);
        A_PlovouciNapoveda->setChecked(hints);
    } catch (...) {
        QRect g = geometry();
        g.moveCenter(DesktopRect().center());
        setGeometry(g);
    }
}

void TAbstractAppWindow::SaveWindowState()
{
    TGConfigurationContainer* ws = mainWindowNode(QStringLiteral("WindowState"));
    if (!ws)
        return;
    const bool maximized = windowState().testFlag(Qt::WindowMaximized);
    // For a maximised, minimised or full-screen window geometry() is not the size to return to.
    // The normal geometry is stored instead, provided it is valid.
    const QRect r = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            && normalGeometry().isValid()
        ? normalGeometry()
        : geometry();
    // Minimised is not stored, so a window closed in that state opens at its normal size next
    // time.
    setBooleanDefault(ws, QStringLiteral("Maximized"), maximized, false);
    StoreInteger(ws, QStringLiteral("Left"), r.left());
    StoreInteger(ws, QStringLiteral("Top"), r.top());
    StoreInteger(ws, QStringLiteral("Width"), r.width());
    StoreInteger(ws, QStringLiteral("Height"), r.height());
    setBooleanDefault(ws, QStringLiteral("StatusBarVisible"), A_StavovyRadek->isChecked(), true);
    setBooleanDefault(ws, QStringLiteral("ShowHint"), A_PlovouciNapoveda->isChecked(), true);
    // Works only while the panel is visible, which is why the destructor saves before it hides the
    // window.
    storeQuickMenuSize();
}

// ---------------------------------------------------------------- quick menu

TGConfigurationContainer* TAbstractAppWindow::GetQuickMenuCCF()
{
    // Makes up for a constructor that ran before the main configuration container existed. Saving
    // and restoring work from then on too, since they use the same ccf.
    if (!ccf)
        ccf = NeedChildContainer(TAbstractDataModule::getMainConfigurationContainer(), QStringLiteral("UserSettings"));
    return NeedChildContainer(ccf, QStringLiteral("QuickMenu"));
}

int TAbstractAppWindow::quickMenuStyle()
{
    // The result indexes kStyleIconSizes, so a stored value outside the range is pulled in: 7
    // becomes 2 and -1 becomes 0.
    return qBound(0, integerDefault(GetQuickMenuCCF(), QStringLiteral("QuickMenuViewStyle"), 0), 2);
}

int TAbstractAppWindow::quickMenuAlign()
{
    // Limited to the four sides for the same reason: a damaged setting still yields a valid place.
    return qBound(0, integerDefault(GetQuickMenuCCF(), QStringLiteral("QuickMenuViewAlign"), 0), 3);
}

bool TAbstractAppWindow::quickMenuCaptionsVisible()
{
    return booleanDefault(GetQuickMenuCCF(), QStringLiteral("QuicMenuCaptionsVisible"), true);
}

void TAbstractAppWindow::AddQuickMenuItem(const QString& name, const TPicture& picture)
{
    TGConfigurationContainer* items = NeedChildContainer(GetQuickMenuCCF(), kItems);
    // Unsorted, so the entries appear in the order in which they were added.
    items->SetisUnSortedContainer(true);
    // The name is the object name of the command, so each command can be in the menu once. The
    // view is not touched here; the caller refreshes it.
    if (items->currentFindElement(name))
        throw Exception(QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
    TGConfigurationContainer* item = NeedChildContainer(items, name);
    item->currentSetString(QStringLiteral("Type"), kTypeMenuAction, true);
    item->currentSetPictureAsBinaryObject(QStringLiteral("Picture"), picture, true);
}

void TAbstractAppWindow::ClearQuickMenuItems()
{
    // Empties the whole QuickMenu node. Besides the entries this drops the style, the side, the
    // sizes and the caption setting, which then fall back to their defaults.
    GetQuickMenuCCF()->currentClear();
}

void TAbstractAppWindow::ClearQuickMenuView()
{
    // List and pictures are emptied together, since LoadQuickMenu adds to both from the start
    // again.
    ListViewQuickMenu->clear();
    QuickMenuImages.Images.clear();
}

void TAbstractAppWindow::UpdateQuickMenuCaptionButtons()
{
    const bool captions = quickMenuCaptionsVisible();
    Image_HideQMCaptions->setVisible(captions);
    Image_ShowQMCaptions->setVisible(!captions);
}

void TAbstractAppWindow::SetQuickMenuAlign(int alignment)
{
    TGConfigurationContainer* qm = GetQuickMenuCCF();
    const bool horizontal = alignment == 2 || alignment == 3;
    SplitterQuickMenu->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
    const bool panelFirst = alignment == 0 || alignment == 2;
    // Inserting a widget the splitter already holds moves it, so the panel changes sides without
    // being built again.
    SplitterQuickMenu->insertWidget(panelFirst ? 0 : 1, PanelQuickMenu);
    int size = 0;
    if (horizontal) {
        // Three sizes are kept apart: the height for top and bottom, the width with captions and
        // the width without. Changing the side or hiding the captions therefore does not spoil the
        // others.
        size = integerDefault(qm, QStringLiteral("QuickMenuHeight"), 90);
        ListViewQuickMenu->setViewMode(QListView::IconMode);
        ListViewQuickMenu->setFlow(QListView::LeftToRight);
    } else {
        size = quickMenuCaptionsVisible() ? integerDefault(qm, QStringLiteral("QuickMenuSize"), GetDefaultQuickMenuSize())
                                          : integerDefault(qm, QStringLiteral("QuickMenuSizeNoCaptions"), 50);
        ListViewQuickMenu->setViewMode(QListView::ListMode);
        ListViewQuickMenu->setFlow(QListView::TopToBottom);
    }
    // Before the first layout the splitter can be smaller than the panel; size + 1 leaves the
    // workspace at least one pixel. With a width of 1000 and a size of 50 the parts are 50 and
    // 950, swapped when the panel is on the right.
    const int total = qMax(size + 1, horizontal ? SplitterQuickMenu->height() : SplitterQuickMenu->width());
    SplitterQuickMenu->setSizes(panelFirst ? QList<int> {size, total - size} : QList<int> {total - size, size});
    PanelQuickMenu->setProperty("QuickMenuSize", size);
    A_QuickMenu_UmisteniVlevo->setChecked(alignment == 0);
    A_QuickMenu_UmisteniVpravo->setChecked(alignment == 1);
    A_QuickMenu_UmisteniNahore->setChecked(alignment == 2);
    A_QuickMenu_UmisteniDole->setChecked(alignment == 3);
    // The logo is shown beside a vertical list only, and only when it has a picture; a low strip
    // has no room for it.
    ImageAppLogo->setVisible(!horizontal && !ImageAppLogo->pixmap().isNull());
}

void TAbstractAppWindow::storeQuickMenuSize()
{
    // A hidden panel has no size worth keeping, and storing it would lose the last one the user
    // chose.
    if (!PanelQuickMenu || !PanelQuickMenu->isVisible())
        return;
    TGConfigurationContainer* qm = GetQuickMenuCCF();
    const int alignment = quickMenuAlign();
    // The splitter reports sizes along its own direction: heights for top and bottom, widths for
    // left and right.
    const QList<int> sizes = SplitterQuickMenu->sizes();
    const int index = SplitterQuickMenu->indexOf(PanelQuickMenu);
    if (index < 0 || index >= sizes.size() || sizes.at(index) <= 0)
        return;
    const int size = sizes.at(index);
    // Keys and defaults have to match those in SetQuickMenuAlign. A size equal to the default is
    // not stored, so a different default there would bring back another size.
    if (alignment == 2 || alignment == 3)
        qm->currentSetIntegerDefault(QStringLiteral("QuickMenuHeight"), size, 90);
    else if (quickMenuCaptionsVisible())
        qm->currentSetIntegerDefault(QStringLiteral("QuickMenuSize"), size, GetDefaultQuickMenuSize());
    else
        qm->currentSetIntegerDefault(QStringLiteral("QuickMenuSizeNoCaptions"), size, 50);
}

void TAbstractAppWindow::setQuickMenuStyle(int style)
{
    // Stored first, because the refresh reads the style from the settings.
    GetQuickMenuCCF()->currentSetIntegerDefault(QStringLiteral("QuickMenuViewStyle"), style, 0);
    RefreshQuickMenu();
}

void TAbstractAppWindow::setQuickMenuAlignStored(int alignment)
{
    SetQuickMenuAlign(alignment);
    GetQuickMenuCCF()->currentSetIntegerDefault(QStringLiteral("QuickMenuViewAlign"), alignment, 0);
}

void TAbstractAppWindow::LoadQuickMenu()
{
    TWaitCursor wait;
    ListViewQuickMenu->setUpdatesEnabled(false);
    const int style = quickMenuStyle();
    const int iconSize = kStyleIconSizes[style];
    // Four pixels are left free on each side of the icon, so a 32 pixel icon takes 40.
    // GetQuickMenuItemImageIndex draws with the same margin.
    QuickMenuImages.Width = iconSize + 8;
    QuickMenuImages.Height = iconSize + 8;
    ListViewQuickMenu->setIconSize(QSize(QuickMenuImages.Width, QuickMenuImages.Height));
    TGConfigurationContainer* qm = GetQuickMenuCCF();
    TGConfigurationContainer* items = NeedChildContainer(qm, kItems);
    items->SetisUnSortedContainer(true);
    // An empty list is filled with the defaults, so a user who removes the last entry gets the
    // default ones back at the next load.
    if (items->currentCount() == 0)
        CreateDefaultQuickMenu();
    // Fetched again, since building the defaults may have replaced the node.
    items = NeedChildContainer(qm, kItems);
    for (qint32 i = 0; i < items->currentCount(); ++i)
        if (const TGConfigurationContainer* item = items->currentItems(i); item && item->isContainer())
            AddQuickMenuViewItem(items->currentNames(i), item);
    // A panel without entries stays hidden whatever the setting says. The setting itself is not
    // changed, so the panel returns once there is something to show.
    const bool visible = ListViewQuickMenu->count() > 0 && booleanDefault(qm, QStringLiteral("QuickMenuVisible"), true);
    PanelQuickMenu->setVisible(visible);
    SetQuickMenuAlign(quickMenuAlign());
    UpdateQuickMenuCaptionButtons();
    A_QuickMenu_ZobrazitVelkeIkony->setChecked(style == 0);
    A_QuickMenu_ZobrazitStredniIkony->setChecked(style == 1);
    A_QuickMenu_ZobrazitMaleIkony->setChecked(style == 2);
    A_RychleMenu->setChecked(visible);
    ListViewQuickMenu->setUpdatesEnabled(true);
}

void TAbstractAppWindow::AddQuickMenuViewItem(const QString& itemName, const TGConfigurationContainer* item)
{
    // An entry without a type counts as a menu command; other types are skipped but stay in the
    // settings.
    if (item->currentGetStringDefault(QStringLiteral("Type"), kTypeMenuAction).compare(kTypeMenuAction, Qt::CaseInsensitive)
        != 0)
        return;
    // A menu item or an action of the window, and visible.
    QAction* component = nullptr;
    // Menu entries are searched before the window's own actions. Their names differ, as in "Konec"
    // and "A_Konec", and a stored entry may use either.
    for (QAction* a : allMenuItems())
        if (a->objectName() == itemName) {
            component = a;
            break;
        }
    if (!component)
        component = findChild<QAction*>(itemName, Qt::FindDirectChildrenOnly);
    if (!component || !component->isVisible())
        return;
    // An action whose every menu item is hidden is a command the rights hid.
    if (component->parent() == this) {
        // inMenu keeps apart two cases: an action that is in no menu at all is accepted, while one
        // whose entries are each hidden or disabled is refused. One usable entry is enough.
        bool shownInMenu = false, inMenu = false;
        for (QAction* menuItem : allMenuItems())
            if (actionOfMenuItem(menuItem) == component) {
                inMenu = true;
                shownInMenu = shownInMenu || (menuItem->isVisible() && menuItem->isEnabled());
            }
        if (inMenu && !shownInMenu)
            return;
    }
    // The text of a menu entry can end with a tab and the shortcut, so it is cut at the tab before
    // the hot key mark is removed. "&Konec" with Alt+F4 behind the tab is shown as "Konec".
    const QString caption = quickMenuCaptionsVisible() ? CaptionWithoutHotKey(component->text().section(QLatin1Char('\t'), 0, 0))
                                                       : QString();
    auto* listItem = new QListWidgetItem(caption, ListViewQuickMenu);
    listItem->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(component)));
    // The stored name is kept beside the command, because deleting an entry needs the key from the
    // settings and not the caption.
    listItem->setData(Qt::UserRole + 1, itemName);
    // The hint is set even when captions are hidden; it is then the only text that names the
    // entry.
    listItem->setToolTip(CaptionWithoutHotKey(component->text().section(QLatin1Char('\t'), 0, 0)));
    // -1 means that there is no usable picture. The entry is still added, just without an icon.
    const int image = GetQuickMenuItemImageIndex(item);
    if (image >= 0)
        listItem->setIcon(QuickMenuImages.Images.at(image));
}

int TAbstractAppWindow::GetQuickMenuItemImageIndex(const TGConfigurationContainer* item)
{
    TPicture picture;
    try {
        const TGConfigurationContainer* e = item->currentFindElement(QStringLiteral("Picture"));
        if (!e)
            return -1;
        // A picture can be stored as text or as binary data, so the type of the element decides
        // how it is read. A failure while reading costs the icon and not the entry.
        if (e->isString())
            item->currentGetPictureAsString(QStringLiteral("Picture"), picture);
        else
            item->currentGetBinaryObjectAsPicture(QStringLiteral("Picture"), picture);
    } catch (...) {
        return -1;
    }
    if (picture.isEmpty() || picture.image().isNull())
        return -1;
    QPixmap bitmap(QuickMenuImages.Width, QuickMenuImages.Height);
    bitmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed on, since a pixmap should not be
        // copied while it is being painted on.
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // QRect made from two points includes both: with a size of 40 it runs from 4 to 35, which
        // is 32 pixels. The picture is stretched to that square whatever its proportions.
        p.drawImage(QRect(QPoint(4, 4), QPoint(QuickMenuImages.Width - 5, QuickMenuImages.Height - 5)), picture.image());
    }
    return QuickMenuImages.Add(QIcon(bitmap));
}

void TAbstractAppWindow::RefreshQuickMenu()
{
    ListViewQuickMenu->setUpdatesEnabled(false);
    // LoadQuickMenu only adds, so without clearing first each entry would appear twice.
    ClearQuickMenuView();
    LoadQuickMenu();
    ListViewQuickMenu->setUpdatesEnabled(true);
    ListViewQuickMenu->scrollToTop();
}

void TAbstractAppWindow::ListViewQuickMenuDblClick(QListWidgetItem* item)
{
    if (!item) {
        ListViewQuickMenu->clearSelection();
        return;
    }
    // The command is taken out of the list item before it runs. It may refresh the quick menu and
    // so delete the item, which is not touched afterwards.
    QAction* component = qobject_cast<QAction*>(item->data(Qt::UserRole).value<QObject*>());
    ListViewQuickMenu->clearSelection();
    if (component && component->isEnabled())
        component->trigger();
}

void TAbstractAppWindow::A_QuickMenu_PridatPolozkuExecute()
{
    TMenuItemSelectorDialogForm selector(this, MainMenu, true, true);
    // Cancelling here or in the choice of picture leaves the menu as it was; nothing is stored
    // until both have been answered.
    if (DialogService().execDialog(&selector, mrCancel, selector.windowTitle()) != mrOk || !selector.FSelectedMenuItem)
        return;
    QAction* chosen = selector.FSelectedMenuItem;
    TPicture picture;
    if (!TSelectImageForm::SelectImage(this, &picture, GetQuickMenuImageList()))
        return;
    // For an entry that mirrors an action the action's name is stored, so "Konec" is saved as
    // "A_Konec". Other entries are saved under their own name.
    QAction* action = actionOfMenuItem(chosen);
    AddQuickMenuItem(action ? action->objectName() : chosen->objectName(), picture);
    RefreshQuickMenu();
}

void TAbstractAppWindow::A_QuickMenu_ZrusitPolozkuExecute()
{
    QListWidgetItem* item = ListViewQuickMenu->currentItem();
    // A double click clears the selection but leaves the item current, so being current is not
    // enough to be deleted.
    if (!item || !item->isSelected())
        return;
    QAction* component = qobject_cast<QAction*>(item->data(Qt::UserRole).value<QObject*>());
    // With captions hidden the item's text is empty, so the question takes the name from the
    // command.
    const QString caption = component ? CaptionWithoutHotKey(component->text().section(QLatin1Char('\t'), 0, 0))
                                      : item->text();
    if (!WarnQuestMsg(QStringLiteral("Opravdu si přejete zrušit akt. položku :\r\n\"%1\" ?").arg(caption), false))
        return;
    if (TGConfigurationContainer* items = NeedChildContainer(GetQuickMenuCCF(), kItems))
        items->currentDeleteItem(item->data(Qt::UserRole + 1).toString());
    // Deleting the item removes it from the list without a refresh. Its picture stays in
    // QuickMenuImages until the next one.
    delete item;
}

void TAbstractAppWindow::A_QuickMenu_ObnovitImplicitniNastaveniExecute()
{
    if (!WarnQuestMsg(QStringLiteral("Všechny uživatelsky přidané položky a další úpravy rychlého menu budou ztraceny!"
                                     "\r\nOpravdu si přejete obnovit implicitní nastavení rychlého menu?"),
            false))
        return;
    TWaitCursor wait;
    // The defaults are built into an emptied node, since AddQuickMenuItem refuses a name that is
    // already there.
    ClearQuickMenuItems();
    CreateDefaultQuickMenu();
    RefreshQuickMenu();
}

void TAbstractAppWindow::ToolBarSwitch()
{
    QMdiSubWindow* active = MdiArea->activeSubWindow();
    auto* form = active ? qobject_cast<TAbstractNonModalForm*>(active->widget()) : nullptr;
    // With no active form there is no tool bar to offer, so the whole bar goes.
    if (!form) {
        ControlBar->hide();
        return;
    }
    // The bars of the other forms are hidden before the active one is shown, so that two of them
    // are never visible together.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        if (auto* other = qobject_cast<TAbstractNonModalForm*>(sub->widget()); other && other != form)
            other->ToolBar->hide();
    form->ToolBar->show();
    ControlBar->show();
}
