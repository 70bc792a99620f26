/*
 * Drives a main window derived from TAbstractAppWindow through its actions and checks placement,
 * child windows, registered commands, the quick menu, closing and exceptions that leave an event
 * handler. Small form classes and one modal entry go into the shared class registry once, before
 * the tests; TTestAppWindow has commands that reach them by name. Every test begins with an
 * emptied UserSettings container and a new scripted dialog service, so the answer to a question
 * must be queued before the action that asks it. Tests of stored state let one window close and
 * build a second over the same settings.
 */
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ANMForm.h"
#include "frame/ClassRegistry.h"
#include "frame/F_SelectImage.h"
#include "frame/MenuISel.h"

#include "database/DBSecurityLogin.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Picture.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The body is empty because the tests need only a form that can be opened by name.
// registerNonModalForm takes no name argument, so the name has to come from the type, and it must
// match the string the tests open it with.
class TLogCSBrowser : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLogCSBrowser")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

class TDBLogCSBrowser : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBLogCSBrowser")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// A third class lets the stacking test tell three open windows apart by class name.
class TSQLTerminalNMForm : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSQLTerminalNMForm")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// What the modal entry received on its last call. The pointers are not owned and are valid only
// while the window that made the call lives, so a test compares them before its window goes out of
// scope.
struct ModalCall {
    TAbstractAppWindow* owner = nullptr;
    TGConfigurationContainer* context = nullptr;
    QVariantMap args;
};
ModalCall lastModalCall;

// What a library's registration function does.
void registerTestClasses(TFrameClassRegistry& registry)
{
    // A name can be taken once in a registry; a second registration throws EListError. The shared
    // registry therefore has to be empty of these names when this runs.
    registry.registerNonModalForm<TLogCSBrowser>();
    registry.registerNonModalForm<TDBLogCSBrowser>();
    registry.registerNonModalForm<TSQLTerminalNMForm>();
    // Modal entries share one set of names with the forms, so this name must differ from the class
    // names above.
    registry.registerModalEntry(QStringLiteral("ImportTerminalLogFile"),
        [](TAbstractAppWindow* owner, TGConfigurationContainer* context, QVariantMap& args) -> QVariant {
            // The map is copied before the insert below, so the record holds what the caller
            // passed and not the result added to it.
            lastModalCall = {owner, context, args};
            // args is a reference to the caller's map; this is how an entry hands values back
            // besides its return value.
            args.insert(QStringLiteral("imported"), 7);
            return true;
        });
}

// A main window with commands of its own: one opens a registered class, one
// a modal entry, one an entry nobody registered.
class TTestAppWindow : public TAbstractAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestAppWindow")
public:
    // Every command is built in the same steps: an action with an object name, added to the
    // window, a menu item made from it, then a binding to a registry name. The object names
    // matter, because the quick menu stores and finds commands by them.
    TTestAppWindow()
    {
        Prehledy = MainMenu->addMenu(QStringLiteral("&Přehledy"));
        Prehledy->menuAction()->setObjectName(QStringLiteral("MI_Prehledy"));
        A_LogBrowser = new QAction(QStringLiteral("&Log aplikace"), this);
        A_LogBrowser->setObjectName(QStringLiteral("A_LogBrowser"));
        A_LogBrowser->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
        // Adding the action to the window itself makes its shortcut work without the menu, which
        // hiddenMenuItemKeepsShortcut relies on.
        addAction(A_LogBrowser);
        connect(A_LogBrowser, &QAction::triggered, this, [this] { showNonModalForm(QStringLiteral("TLogCSBrowser")); });
        // The menu item is an action separate from A_LogBrowser. Tests look at visibility on the
        // item and at the enabled state on the command.
        MI_LogBrowser = addMenuItem(Prehledy, QStringLiteral("MI_LogBrowser"), A_LogBrowser);
        // The binding makes the command depend on the registry: with a registered name the item
        // stays visible, with an unknown one the item is hidden and the action disabled.
        bindRegisteredCommand(A_LogBrowser, QStringLiteral("TLogCSBrowser"));

        A_Import = new QAction(QStringLiteral("&Import"), this);
        A_Import->setObjectName(QStringLiteral("A_Import"));
        addAction(A_Import);
        connect(A_Import, &QAction::triggered, this, [this] {
            QVariantMap args {{QStringLiteral("file"), QStringLiteral("t.log")}};
            // The owner is not passed here; the entry receives this window as its owner. args has
            // to be a named variable, since the entry writes into it.
            importResult = executeModalEntry(QStringLiteral("ImportTerminalLogFile"), &importContext, args);
            // Copied after the call so that the values the entry added are included.
            importArgs = args;
        });
        MI_Import = addMenuItem(Prehledy, QStringLiteral("MI_Import"), A_Import);
        bindRegisteredCommand(A_Import, QStringLiteral("ImportTerminalLogFile"));

        // No slot is connected, because the command exists only to be hidden: its registry name is
        // never registered.
        A_Missing = new QAction(QStringLiteral("&Chybějící"), this);
        A_Missing->setObjectName(QStringLiteral("A_Missing"));
        addAction(A_Missing);
        MI_Missing = addMenuItem(Prehledy, QStringLiteral("MI_Missing"), A_Missing);
        bindRegisteredCommand(A_Missing, QStringLiteral("TNobodyRegisteredThis"));
    }
    // Supplies the entries of a quick menu that has none stored. A test that wants an empty menu
    // must clear withDefaults before its first RefreshQuickMenu.
    void CreateDefaultQuickMenu() override
    {
        ++defaultsCreated;
        if (!withDefaults)
            return;
        TPicture picture;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        picture.setImage(image, pkBitmap);
        // The entry is stored under the action's object name, not the menu item's. As it is the
        // single default, a fresh or reset menu holds exactly A_LogBrowser.
        AddQuickMenuItem(QStringLiteral("A_LogBrowser"), picture);
    }
    QMenu* Prehledy = nullptr;
    QAction *A_LogBrowser = nullptr, *MI_LogBrowser = nullptr;
    QAction *A_Import = nullptr, *MI_Import = nullptr;
    QAction *A_Missing = nullptr, *MI_Missing = nullptr;
    // A member and not a local, so that a test can compare its address with the context the entry
    // was given.
    TGConfigurationContainer importContext;
    QVariant importResult;
    QVariantMap importArgs;
    int defaultsCreated = 0;
    bool withDefaults = true;
};

// The node is fetched anew on each call and is obtained even when the main container has no such
// child yet, so the result can be used without a null check.
TGConfigurationContainer* userSettings()
{
    return NeedChildContainer(TAbstractDataModule::getMainConfigurationContainer(), QStringLiteral("UserSettings"));
}

// A plain 16 by 16 picture. It is smaller than each quick menu icon size, so an icon of the
// expected size shows that the picture was scaled.
TPicture redPicture()
{
    TPicture picture;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    picture.setImage(image, pkBitmap);
    return picture;
}

// Throws from a slot, as an event handler of a form may.
class Thrower : public QObject {
    Q_OBJECT
public:
    // Chooses between the two ways out of a handler: Abort(), which is expected to stay silent,
    // and an ordinary exception, whose text is expected in a message box.
    bool abort = false;
    bool event(QEvent* e) override
    {
        // The user event is just a trigger the test can post; other events keep their usual
        // handling.
        if (e->type() == QEvent::User) {
            if (abort)
                Abort();
            throw Exception(QStringLiteral("Chyba v obsluze"));
        }
        return QObject::event(e);
    }
};

} // namespace

// QtTest calls initTestCase and cleanupTestCase once and init and cleanup around every test, so
// tests do not depend on each other's settings or queued answers.
class TestAppWindow : public QObject {
    Q_OBJECT

private:
    // Kept here as well as in the global setting, so that a test can queue answers and read back
    // the messages that were shown.
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Reads the command names from the items' data and not their captions, in the order of the
    // list, so comparisons check the order too.
    QStringList quickMenuNames(TAbstractAppWindow& w)
    {
        QStringList names;
        for (int i = 0; i < w.ListViewQuickMenu->count(); ++i)
            names << w.ListViewQuickMenu->item(i)->data(Qt::UserRole + 1).toString();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A fixed desktop makes the expected positions independent of the screen the tests run on.
        // cleanupTestCase sets an empty rectangle again.
        SetDesktopRect(QRect(0, 0, 1920, 1080));
        // Clearing comes first, since registering a name that is already there throws.
        FrameClassRegistry().clear();
        registerFrameClasses(FrameClassRegistry());
        registerTestClasses(FrameClassRegistry());
    }
    void cleanupTestCase() { SetDesktopRect(QRect()); }
    void init()
    {
        // The settings are emptied before the test builds a window, so that no placement, open
        // child or quick menu of an earlier test is restored.
        userSettings()->currentClear();
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    void cleanup() { SetDialogService(nullptr); }

    // ---- placement

    void unreadableStateCentres()
    {
        // Stores text where the window position expects a number, so the stored state cannot be
        // read as a placement.
        NeedChildContainer(NeedChildContainer(userSettings(), QStringLiteral("MainAppWindow")),
            QStringLiteral("WindowState"))
            ->currentSetString(QStringLiteral("Left"), QStringLiteral("x"), true);
        TTestAppWindow w;
        w.resize(600, 400);
        w.RestoreWindowState();
        // QRect::center rounds down, so the centre of the desktop is (959, 539); a window of 600
        // by 400 has it when its top left corner is at (660, 340).
        QCOMPARE(w.geometry().center(), QRect(0, 0, 1920, 1080).center());
    }

    void placementAndMaximised()
    {
        {
            TTestAppWindow w;
            // Queued for the exit question of w.close() at the end of this block.
            dialogs->answerMessage(mrYes);
            // Right of the 1920 pixel desktop, slightly above it, and too low.
            w.setGeometry(3000, -6, 700, 50);
            w.SaveWindowState();
            w.RestoreWindowState();
            // The left edge 3000 lies outside and becomes 0, the top -6 becomes 0, the height 50
            // is raised to 100, and the width 700 is kept.
            QCOMPARE(w.geometry(), QRect(0, 0, 700, 100));
            w.setGeometry(-4, 30, 800, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Set again after showing, because a window takes up its stored placement by itself by
            // the time it is shown, as the second window below does, and that can replace the
            // geometry set before.
            w.setGeometry(-4, 30, 800, 600);
            w.showMaximized();
            QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
            // Closing stores the state. The window is maximised now, so both the flag and the
            // normal geometry from before have to be kept.
            w.close();
        }
        // Built over the same settings with no explicit RestoreWindowState; showing it must be
        // enough to bring the state back.
        TTestAppWindow again;
        again.show();
        QVERIFY(again.windowState() & Qt::WindowMaximized);
        again.showNormal();
        // The left edge -4 survives, so a window slightly over the left border is not moved,
        // unlike the one at 3000 above.
        QTRY_COMPARE(again.geometry(), QRect(-4, 30, 800, 600));
        dialogs->answerMessage(mrYes);
        again.close();
    }

    // ---- non-modal forms and the registry

    void oneWindowPerClassAndId()
    {
        TTestAppWindow w;
        // Class name and identifier together are the key of a child window: the same pair gives
        // the form already open, another identifier opens a second one.
        TAbstractNonModalForm* a = w.showNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("A"));
        QCOMPARE(w.showNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("A")), a);
        TAbstractNonModalForm* b = w.showNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("B"));
        QVERIFY(b != a);
        QCOMPARE(w.MdiArea->subWindowList().size(), 2);
        QCOMPARE(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("B")), b);
        // Searching does not open anything; an unknown identifier yields null.
        QCOMPARE(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("C")), nullptr);
        // Each keeps its own stored size.
        const TGConfigurationContainer* node = ChildContainer(
            ChildContainer(userSettings(), QStringLiteral("MDIChildWindows")), QStringLiteral("TLogCSBrowser"));
        // Stored state is kept in a tree: MDIChildWindows, then the class name, then the
        // identifier.
        QVERIFY(node);
        // A pointer comparison: the form works directly on its own node in the user settings, not
        // on a copy.
        QCOMPARE(a->ccf, node->currentFindElement(QStringLiteral("A")));
        QCOMPARE(b->ccf, node->currentFindElement(QStringLiteral("B")));
        // The size goes to placementWidget(), the widget whose size is stored and restored for the
        // form.
        a->placementWidget()->resize(400, 300);
        b->placementWidget()->resize(500, 350);
        // Closing writes the sizes to the nodes. The pointers a and b are not used after this
        // point.
        w.CloseAllNonModalForms();
        QCOMPARE(w.MdiArea->subWindowList().size(), 0);
        // Reads the width from the stored settings, so it works with no window open.
        auto width = [&](const char* id) {
            return ChildContainer(ChildContainer(node, QString::fromLatin1(id)), QStringLiteral("WindowState"))
                ->currentGetInteger(QStringLiteral("Width"));
        };
        QCOMPARE(width("A"), 400);
        QCOMPARE(width("B"), 500);
        // This form is created anew, so the width 500 can come only from the settings.
        TAbstractNonModalForm* b2 = w.showNonModalForm(QStringLiteral("TLogCSBrowser"), QStringLiteral("B"));
        QCOMPARE(b2->placementWidget()->width(), 500);
    }

    void unregisteredClassIsReported()
    {
        TTestAppWindow w;
        // Caught by hand, because the text of the message is checked as well as the type.
        try {
            w.showNonModalForm(QStringLiteral("TNobodyRegisteredThis"));
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Třída nemodálního okna: \"TNobodyRegisteredThis\" není registrovaná!"));
        }
    }

    void openWindowsComeBackInStackingOrder()
    {
        {
            TTestAppWindow w;
            w.show();
            // Opened in the order log, database log, terminal. Raising the log again gives, from
            // top to bottom, log, terminal, database log, and this is the order to be stored.
            w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
            w.showNonModalForm(QStringLiteral("TDBLogCSBrowser"), QStringLiteral("X"));
            w.showNonModalForm(QStringLiteral("TSQLTerminalNMForm"));
            // The first one to the top.
            w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
            dialogs->answerMessage(mrYes);
            // The list of open windows is written on closing, so it is read only after this window
            // is gone.
            QVERIFY(w.close());
        }
        const TGConfigurationContainer* list = ChildContainer(
            ChildContainer(userSettings(), QStringLiteral("MainAppWindow")), QStringLiteral("LastOpenedChildWindows"));
        QVERIFY(list);
        // Entries have numbers of four digits as names, and the first is the topmost window: 0000
        // is the log and the third is the database log.
        QCOMPARE(list->currentCount(), 3);
        QCOMPARE(list->currentNames(0), QStringLiteral("0000"));
        QCOMPARE(list->currentItems(0)->currentGetString(QStringLiteral("ClassName")), QStringLiteral("TLogCSBrowser"));
        // A window without an identifier leaves the element out instead of storing an empty one.
        QVERIFY(!list->currentItems(0)->currentFindElement(QStringLiteral("IDParameter")));
        QCOMPARE(list->currentItems(2)->currentGetString(QStringLiteral("ClassName")), QStringLiteral("TDBLogCSBrowser"));
        QCOMPARE(list->currentItems(2)->currentGetString(QStringLiteral("IDParameter")), QStringLiteral("X"));
        // A class nobody registers any more is reported; the others come back.
        TGConfigurationContainer* extra = NeedChildContainer(const_cast<TGConfigurationContainer*>(list), QStringLiteral("0003"));
        // The added entry follows the three stored ones and has a class name that the registry
        // does not know.
        extra->currentSetString(QStringLiteral("ClassName"), QStringLiteral("TGoneBrowser"), true);

        // The exit question of the first window is already counted, so the check below looks for
        // exactly one message more.
        const int asked = int(dialogs->messages.size());
        TTestAppWindow w;
        w.show();
        QCOMPARE(dialogs->messages.size(), asked + 1);
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Třída nemodálního okna: \"TGoneBrowser\" není registrovaná!"));
        const QList<TAbstractNonModalForm*> forms = w.nonModalForms();
        // The failed entry does not stop the rest: all three known windows are back, listed again
        // from the top.
        QCOMPARE(forms.size(), 3);
        QCOMPARE(forms.at(0)->ClassName(), QStringLiteral("TLogCSBrowser"));
        QCOMPARE(forms.at(1)->ClassName(), QStringLiteral("TSQLTerminalNMForm"));
        QCOMPARE(forms.at(2)->ClassName(), QStringLiteral("TDBLogCSBrowser"));
        QCOMPARE(forms.at(2)->getIDParameter(), QStringLiteral("X"));
    }

    void registryCommands()
    {
        // The window is not shown here. That does not matter, because QAction::isVisible tells the
        // action's own flag and not whether it is on screen.
        TTestAppWindow w;
        // A registered class opens from the window's command under its name.
        QVERIFY(w.MI_LogBrowser->isVisible());
        // Triggering the menu item has to reach the slot of A_LogBrowser, which opens the class
        // without an identifier; hence the search with an empty one.
        w.MI_LogBrowser->trigger();
        QVERIFY(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), QString()));
        // A modal entry gets its owner and context, and its result comes back.
        QVERIFY(w.MI_Import->isVisible());
        w.MI_Import->trigger();
        QCOMPARE(lastModalCall.owner, &w);
        QCOMPARE(lastModalCall.context, &w.importContext);
        QCOMPARE(lastModalCall.args.value(QStringLiteral("file")).toString(), QStringLiteral("t.log"));
        QCOMPARE(w.importResult, QVariant(true));
        // The 7 was put in the map by the entry, went back through the reference and was copied to
        // importArgs.
        QCOMPARE(w.importArgs.value(QStringLiteral("imported")).toInt(), 7);
        // An unregistered entry's command is hidden.
        QVERIFY(!w.MI_Missing->isVisible());
        // Both sides are affected: the item disappears, and the command itself is disabled, so a
        // shortcut could not start it either.
        QVERIFY(!w.A_Missing->isEnabled());
        // A name is registered once.
        TFrameClassRegistry registry;
        // A separate local registry, so that the refused registrations leave the shared one alone.
        registry.registerNonModalForm<TLogCSBrowser>();
        QVERIFY(registry.isRegistered(QStringLiteral("TLogCSBrowser")));
        QVERIFY_THROWS_EXCEPTION(EListError, registry.registerNonModalForm<TLogCSBrowser>());
        // A modal entry cannot take the name of a form class either.
        QVERIFY_THROWS_EXCEPTION(EListError,
            registry.registerModalEntry(QStringLiteral("TLogCSBrowser"),
                [](TAbstractAppWindow*, TGConfigurationContainer*, QVariantMap&) { return QVariant(); }));
    }

    void hiddenMenuItemKeepsShortcut()
    {
        TTestAppWindow w;
        w.show();
        // Qt matches shortcuts for the active window, so the key press must wait until the window
        // is active.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Hides the menu with the items below it; the command behind the item must stay enabled.
        TAbstractAppWindow::HideMenuItemTree(w.Prehledy->menuAction());
        QVERIFY(!w.MI_LogBrowser->isVisible());
        QVERIFY(w.A_LogBrowser->isEnabled());
        QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), QString()));
        dialogs->answerMessage(mrYes);
        w.close();
    }

    // ---- the quick menu

    void quickMenuAddTwiceAndRemove()
    {
        TTestAppWindow w;
        // Has to precede the first refresh, or the default entry would be there already.
        w.withDefaults = false;
        w.RefreshQuickMenu();
        // isHidden tells whether the panel was hidden explicitly; isVisible would be false here
        // anyway, as the window is not shown.
        QVERIFY(w.PanelQuickMenu->isHidden());
        w.AddQuickMenuItem(QStringLiteral("A_Import"), redPicture());
        try {
            // The name of the command is the key in the quick menu, so the second call is refused
            // with a message.
            w.AddQuickMenuItem(QStringLiteral("A_Import"), redPicture());
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
        }
        // Added through the dialogs: the selector gives the menu item, the
        // item's action names the entry.
        dialogs->answerDialog([&w](QDialog* d) {
            // Answers are used up in the order they are queued: first the selector, then the
            // picture dialog. If another dialog came first, the cast would give null and the
            // answer would be Cancel.
            auto* selector = qobject_cast<TMenuItemSelectorDialogForm*>(d);
            if (!selector)
                return int(mrCancel);
            selector->FSelectedMenuItem = w.MI_LogBrowser;
            return int(mrOk);
        });
        dialogs->answerDialog([](QDialog* d) {
            auto* images = qobject_cast<TSelectImageForm*>(d);
            if (!images)
                return int(mrCancel);
            *images->fPicture = redPicture();
            return int(mrOk);
        });
        w.ImageList.Add(QIcon());
        w.A_QuickMenu_PridatPolozkuExecute();
        // The new entry is appended at the end, under the name of the action and not of the chosen
        // menu item.
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_Import"), QStringLiteral("A_LogBrowser")}));
        // The caption is that of the command without the mnemonic: "&Log aplikace" becomes "Log
        // aplikace".
        QCOMPARE(w.ListViewQuickMenu->item(1)->text(), QStringLiteral("Log aplikace"));
        // The same command again is refused with the message (shown by the handler).
        dialogs->answerDialog([&w](QDialog* d) {
            qobject_cast<TMenuItemSelectorDialogForm*>(d)->FSelectedMenuItem = w.MI_LogBrowser;
            return int(mrOk);
        });
        dialogs->answerDialog([](QDialog* d) {
            *qobject_cast<TSelectImageForm*>(d)->fPicture = redPicture();
            return int(mrOk);
        });
        // The handler is called directly, so its exception arrives here. Both dialogs are answered
        // beforehand, so the duplicate is the one reason left for the refusal.
        QVERIFY_THROWS_EXCEPTION(Exception, w.A_QuickMenu_PridatPolozkuExecute());

        // Removal asks; Cancel keeps it.
        w.ListViewQuickMenu->setCurrentRow(0);
        dialogs->answerMessage(mrCancel);
        w.A_QuickMenu_ZrusitPolozkuExecute();
        QCOMPARE(w.ListViewQuickMenu->count(), 2);
        QVERIFY(dialogs->messages.last().text.contains(QStringLiteral("\"Import\"")));
        // The preset answer is the one that keeps the entry.
        QCOMPARE(dialogs->messages.last().defaultResult, mrCancel);
        dialogs->answerMessage(mrOk);
        // Cancelling left the current row at A_Import, so the repeated command removes that entry.
        w.A_QuickMenu_ZrusitPolozkuExecute();
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_LogBrowser")}));
        const TGConfigurationContainer* items = ChildContainer(w.GetQuickMenuCCF(), QStringLiteral("Items"));
        // The entry has to go from the stored settings too, or the next refresh would bring it
        // back.
        QVERIFY(!items->currentFindElement(QStringLiteral("A_Import")));
        QVERIFY(items->currentFindElement(QStringLiteral("A_LogBrowser")));
    }

    void quickMenuResetAndRights()
    {
        TTestAppWindow w;
        w.RefreshQuickMenu();
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_LogBrowser")}));
        w.AddQuickMenuItem(QStringLiteral("A_Import"), redPicture());
        // A stored view setting, so that the reset can be seen to drop settings as well as
        // entries.
        w.GetQuickMenuCCF()->currentSetInteger(QStringLiteral("QuickMenuViewStyle"), 2, true);
        dialogs->answerMessage(mrOk);
        w.A_QuickMenu_ObnovitImplicitniNastaveniExecute();
        // The added entry is gone and the default one was created again.
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_LogBrowser")}));
        QVERIFY(!w.GetQuickMenuCCF()->currentFindElement(QStringLiteral("QuickMenuViewStyle")));
        // A command hidden by the rights is not offered.
        w.AddQuickMenuItem(QStringLiteral("A_Import"), redPicture());
        // What counts is the visibility of the menu item; the action A_Import itself is not
        // touched.
        w.MI_Import->setVisible(false);
        w.RefreshQuickMenu();
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_LogBrowser")}));
        // A name that is no command of the window is skipped.
        w.AddQuickMenuItem(QStringLiteral("A_Gone"), redPicture());
        // Adding the unknown name raised nothing; it is the refresh that leaves it out.
        w.RefreshQuickMenu();
        QCOMPARE(quickMenuNames(w), QStringList({QStringLiteral("A_LogBrowser")}));
    }

    void quickMenuVisibilityAndStyles()
    {
        {
            TTestAppWindow w;
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.RefreshQuickMenu();
            QVERIFY(!w.PanelQuickMenu->isHidden());
            // Ctrl+Q switches the panel, and the checked state of the command has to follow it.
            QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(w.PanelQuickMenu->isHidden());
            QVERIFY(!w.A_RychleMenu->isChecked());
            dialogs->answerMessage(mrYes);
            w.close();
        }
        TTestAppWindow again;
        again.RefreshQuickMenu();
        // The second window reads the hidden state from the settings the first one left.
        QVERIFY(again.PanelQuickMenu->isHidden());
        QVERIFY(!again.A_RychleMenu->isChecked());

        // Icon edge in pixels for the large, medium and small view, in the same order as the
        // actions below.
        const int expected[3] = {40, 32, 24};
        QAction* styles[3]
            = {again.A_QuickMenu_ZobrazitVelkeIkony, again.A_QuickMenu_ZobrazitStredniIkony, again.A_QuickMenu_ZobrazitMaleIkony};
        for (int s = 0; s < 3; ++s) {
            // A change of view must reach three places: the list, the image list and the icons of
            // the existing items, which are remade from the 16 pixel picture. The entries exist
            // although the panel is hidden.
            styles[s]->trigger();
            QCOMPARE(again.ListViewQuickMenu->iconSize(), QSize(expected[s], expected[s]));
            QCOMPARE(again.QuickMenuImages.Width, expected[s]);
            QCOMPARE(again.ListViewQuickMenu->item(0)->icon().availableSizes().value(0), QSize(expected[s], expected[s]));
            QVERIFY(styles[s]->isChecked());
        }
    }

    void quickMenuPlacementsUseStoredSizes()
    {
        TTestAppWindow w;
        w.resize(1000, 700);
        w.show();
        // A splitter gives out real sizes only after it has been laid out, so the window must be
        // on screen before sizes are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TGConfigurationContainer* qm = w.GetQuickMenuCCF();
        // Three separate sizes are stored: the height for the top and bottom, the width for the
        // sides, and the width for the sides without captions.
        qm->currentSetInteger(QStringLiteral("QuickMenuHeight"), 70, true);
        qm->currentSetInteger(QStringLiteral("QuickMenuSize"), 120, true);
        qm->currentSetInteger(QStringLiteral("QuickMenuSizeNoCaptions"), 60, true);
        w.RefreshQuickMenu();
        // index is the place of the panel in the splitter: 0 for left or top, 1 for right or
        // bottom. size is the stored value expected for it.
        struct Case { QAction* action; Qt::Orientation orientation; int index; int size; };
        const Case cases[] = {{w.A_QuickMenu_UmisteniVlevo, Qt::Horizontal, 0, 120},
            {w.A_QuickMenu_UmisteniVpravo, Qt::Horizontal, 1, 120}, {w.A_QuickMenu_UmisteniNahore, Qt::Vertical, 0, 70},
            {w.A_QuickMenu_UmisteniDole, Qt::Vertical, 1, 70}};
        for (const Case& c : cases) {
            c.action->trigger();
            QVERIFY(c.action->isChecked());
            QCOMPARE(w.SplitterQuickMenu->orientation(), c.orientation);
            QCOMPARE(w.SplitterQuickMenu->indexOf(w.PanelQuickMenu), c.index);
            QCOMPARE(w.SplitterQuickMenu->sizes().at(c.index), c.size);
        }
        // The last case, the bottom, was the fourth in the table and is stored as 3.
        QCOMPARE(qm->currentGetInteger(QStringLiteral("QuickMenuViewAlign")), 3);
        // Without captions at the side the narrow size.
        w.A_QuickMenu_UmisteniVlevo->trigger();
        // The key must be spelled exactly like this, since it is the one the window reads.
        qm->currentSetBoolean(QStringLiteral("QuicMenuCaptionsVisible"), false, true);
        w.RefreshQuickMenu();
        // The panel is at the left, so without captions 60 applies in place of 120.
        QCOMPARE(w.SplitterQuickMenu->sizes().at(0), 60);
        QVERIFY(w.Image_HideQMCaptions->isHidden());
        QVERIFY(!w.Image_ShowQMCaptions->isHidden());
        QCOMPARE(w.ListViewQuickMenu->item(0)->text(), QString());
        dialogs->answerMessage(mrYes);
        w.close();
    }

    // ---- closing

    void exitQuestion()
    {
        TTestAppWindow w;
        w.show();
        dialogs->answerMessage(mrNo);
        // A refused close returns false and leaves the window open, so the same window can be
        // closed again below.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(dialogs->messages.last().text, QStringLiteral("Ukončit aplikaci?"));
        QCOMPARE(dialogs->messages.last().defaultResult, mrYes);
        dialogs->answerMessage(mrYes);
        QVERIFY(w.close());
    }

    void noQuestionWithNEQ_data()
    {
        QTest::addColumn<QString>("argument");
        // Both prefixes are accepted, and the case of the switch does not matter.
        QTest::newRow("dash") << "-NEQ";
        QTest::newRow("slash, lower case") << "/neq";
    }
    void noQuestionWithNEQ()
    {
        QFETCH(QString, argument);
        // Replaces the program's arguments for the check. The switch is not the first one, so all
        // arguments have to be searched.
        SetLoginCommandLine(QStringList {QStringLiteral("DB:x"), argument});
        TTestAppWindow w;
        w.show();
        QVERIFY(TAbstractAppWindow::commandLineSwitch(QStringLiteral("NEQ")));
        QVERIFY(w.close());
        // No answer was queued, because no question may appear.
        QVERIFY(dialogs->messages.isEmpty());
        // Without an override the real arguments count again, and closing asks in the tests that
        // follow.
        SetLoginCommandLine(std::nullopt);
    }

    void windowCommandsFollowChildren()
    {
        TTestAppWindow w;
        QList<QAction*> commands = {w.A_Kaskada, w.A_DalzdiceVodorovne, w.A_DlazdiceSvisle, w.A_MaximalizovatVse,
            w.A_MinimalizovatVse, w.A_UzavritVse};
        for (QAction* a : commands)
            QVERIFY(!a->isEnabled());
        // The menu item has to follow its command, so its state is checked beside the actions.
        QVERIFY(!w.OknoKaskadaItem->isEnabled());
        w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
        for (QAction* a : commands)
            QVERIFY(a->isEnabled());
        QVERIFY(w.OknoKaskadaItem->isEnabled());
        w.A_UzavritVse->trigger();
        // Closing may need the event loop to finish, so the check is repeated until the list is
        // empty.
        QTRY_VERIFY(w.MdiArea->subWindowList().isEmpty());
        for (QAction* a : commands)
            QVERIFY(!a->isEnabled());
    }

    // ---- errors nobody handled

    void exceptionInHandlerReachesTheBox()
    {
        TTestAppWindow w;
        Thrower thrower;
        // Qt owns a posted event and deletes it. sendPostedEvents delivers it at once and is
        // expected to return normally although the handler throws.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.first().text, QStringLiteral("Chyba v obsluze"));
        thrower.abort = true;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower);
        // Still the one message from before: Abort() ends the handler without a box.
        QCOMPARE(dialogs->messages.size(), 1);
    }
};

int main(int argc, char** argv)
{
    // Created before the test object, because widgets need an application. It takes the place of
    // the plain QApplication of QTEST_MAIN, so that events go through the frame's own application
    // class.
    TFrameApplication app(argc, argv);
    TestAppWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appwindow.moc"
