/*
 * Checks how forms keep their window placement in a configuration container, when a closed form is
 * freed, and how the menu item and image selectors hand back a choice. Placement lives in a
 * WindowState child; storePlacement() writes one by hand and stored() reads it back. Forms save as
 * they are destroyed, so the container is declared before the form and several tests end a block
 * to force the save. The desktop is fixed at 1920 by 1080 for the run, so the limits do not depend
 * on the real screen.
 */
#include "frame/ANMForm.h"
#include "frame/ASSForm.h"
#include "frame/F_SelectImage.h"
#include "frame/MenuISel.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Picture.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

namespace {

class TLogCSBrowser : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLogCSBrowser")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

class TUnsavedForm : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TUnsavedForm")
public:
    using TAbstractStatusSavingForm::TAbstractStatusSavingForm;
    // With this false, neither an explicit SaveFormState() nor the form's destruction may write to
    // the container.
    bool IsFormStateSaved() const override { return false; }
};

// The name has 45 characters, so a limit of 40 cuts off exactly "Tests".
class TVeryLongClassNameOfAStatusSavingFormForTests : public TAbstractStatusSavingForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVeryLongClassNameOfAStatusSavingFormForTests")
public:
    using TAbstractStatusSavingForm::TAbstractStatusSavingForm;
};

// An owner that offers a tool bar logo, as the application window does.
class LogoOwner : public QWidget, public IToolBarLogoProvider {
public:
    QPixmap GetToolBarLogo() const override
    {
        QPixmap p(60, 20);
        p.fill(Qt::red);
        return p;
    }
};

// Maximized is written just when it is true, because a missing flag counts as not maximised.
void storePlacement(TGConfigurationContainer* node, int left, int top, int width, int height, bool maximized = false)
{
    TGConfigurationContainer* ws = NeedChildContainer(node, QStringLiteral("WindowState"));
    ws->currentSetInteger(QStringLiteral("Left"), left, true);
    ws->currentSetInteger(QStringLiteral("Top"), top, true);
    ws->currentSetInteger(QStringLiteral("Width"), width, true);
    ws->currentSetInteger(QStringLiteral("Height"), height, true);
    if (maximized)
        ws->currentSetBoolean(QStringLiteral("Maximized"), true, true);
}

// Gives -1 both when there is no WindowState and when the key is missing in it. A stored value of
// -1 would look the same, so the tests keep clear of it.
int stored(const TGConfigurationContainer* node, const char* key)
{
    const TGConfigurationContainer* ws = ChildContainer(node, QStringLiteral("WindowState"));
    const TGConfigurationContainer* e = ws ? ws->currentFindElement(QString::fromLatin1(key)) : nullptr;
    return e ? e->asInteger() : -1;
}

QIcon colouredIcon(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

} // namespace

class TestStatusForms : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<TScriptedDialogService> dialogs;

private Q_SLOTS:
    // A fixed desktop makes 3000 lie beyond the right edge and 2000 below the bottom on whatever
    // screen the test runs. The empty rectangle in cleanupTestCase() takes the setting back.
    void initTestCase() { SetDesktopRect(QRect(0, 0, 1920, 1080)); }
    void cleanupTestCase() { SetDesktopRect(QRect()); }
    void init()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }
    void cleanup() { SetDialogService(nullptr); }

    // ---- placement of a form that is not an MDI child

    void placementKeptOnDesktop_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("left beyond the right edge") << QRect(3000, 50, 400, 300) << QRect(0, 50, 400, 300);
        QTest::newRow("left 4 pixels off stays") << QRect(-4, 50, 400, 300) << QRect(-4, 50, 400, 300);
        QTest::newRow("left 6 pixels off") << QRect(-6, 50, 400, 300) << QRect(0, 50, 400, 300);
        QTest::newRow("top beyond the bottom") << QRect(20, 2000, 400, 300) << QRect(20, 0, 400, 300);
        QTest::newRow("top 4 pixels off stays") << QRect(20, -4, 400, 300) << QRect(20, -4, 400, 300);
        QTest::newRow("top 6 pixels off") << QRect(20, -6, 400, 300) << QRect(20, 0, 400, 300);
        QTest::newRow("small sizes raised") << QRect(20, 30, 50, 99) << QRect(20, 30, 100, 100);
    }
    // Saving after the correction replaces the bad values, so a stored Left of 3000 is read back
    // as 0. The local variable named stored hides the helper function, hence the leading :: in the
    // calls.
    void placementKeptOnDesktop()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        TGConfigurationContainer node;
        storePlacement(&node, stored.left(), stored.top(), stored.width(), stored.height());
        TLogCSBrowser form(nullptr, &node, QString());
        form.ApplyStoredFormState();
        QCOMPARE(form.geometry(), expected);
        form.SaveFormState();
        QCOMPARE(::stored(&node, "Left"), expected.left());
        QCOMPARE(::stored(&node, "Width"), expected.width());
    }

    // Without a stored state the form is centred on the main form, and without a main form on the
    // desktop.
    void noStoredStateCentresOnMainForm()
    {
        QWidget main;
        main.setGeometry(200, 100, 800, 600);
        main.show();
        SetApplicationMainForm(&main);
        TGConfigurationContainer node;
        TLogCSBrowser form(nullptr, &node, QString());
        form.resize(300, 200);
        form.ApplyStoredFormState();
        QCOMPARE(form.geometry().center(), main.frameGeometry().center());
        // Cleared before main goes out of scope, and also so that the second half runs with no
        // main form.
        SetApplicationMainForm(nullptr);
        // A damaged node (a value where the state should be) centres too.
        TGConfigurationContainer damaged;
        damaged.currentSetString(QStringLiteral("WindowState"), QStringLiteral("x"), true);
        TLogCSBrowser second(nullptr, &damaged, QString());
        second.resize(300, 200);
        second.ApplyStoredFormState();
        QCOMPARE(second.geometry().center(), DesktopRect().center());
    }

    // Closing a maximised form has to keep the size it had before, 640 by 480, next to the flag.
    // Otherwise showNormal() on the next form would have no sensible size to return to.
    void maximisedComesBackWithNormalSize()
    {
        TGConfigurationContainer node;
        {
            TLogCSBrowser form(nullptr, &node, QString());
            form.setGeometry(100, 120, 640, 480);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Set again once the window is exposed, since the window system may have changed the
            // geometry while showing it.
            form.setGeometry(100, 120, 640, 480);
            form.showMaximized();
            QTRY_VERIFY(form.windowState() & Qt::WindowMaximized);
        }
        const TGConfigurationContainer* ws = ChildContainer(&node, QStringLiteral("WindowState"));
        QVERIFY(ws);
        QVERIFY(ws->currentGetBoolean(QStringLiteral("Maximized")));
        QCOMPARE(stored(&node, "Width"), 640);
        QCOMPARE(stored(&node, "Height"), 480);
        // No ApplyStoredFormState() here: showing the form is enough to apply the stored state.
        TLogCSBrowser again(nullptr, &node, QString());
        again.show();
        QVERIFY(again.windowState() & Qt::WindowMaximized);
        again.showNormal();
        QTRY_COMPARE(again.size(), QSize(640, 480));
        // Not maximised any more: the flag is deleted as its default.
        again.close();
    }

    // RestoreFormState() reads a container other than the form's own and applies the same limits:
    // 3000, 40, 500, 50 becomes 0, 40, 500, 100. A value that is no number, or a null container,
    // leaves the geometry as it was.
    void restoreFromAnotherNode()
    {
        TGConfigurationContainer node, other, damaged;
        TLogCSBrowser form(nullptr, &node, QString());
        form.setGeometry(10, 20, 300, 200);
        storePlacement(&other, 3000, 40, 500, 50);
        form.RestoreFormState(&other);
        QCOMPARE(form.geometry(), QRect(0, 40, 500, 100));
        NeedChildContainer(&damaged, QStringLiteral("WindowState"))
            ->currentSetString(QStringLiteral("Left"), QStringLiteral("nonsense"), true);
        form.RestoreFormState(&damaged);
        QCOMPARE(form.geometry(), QRect(0, 40, 500, 100));
        form.RestoreFormState(nullptr);
        QCOMPARE(form.geometry(), QRect(0, 40, 500, 100));
        // Through the dispatch index.
        storePlacement(&other, 5, 6, 700, 500);
        // The call by index takes its arguments as variants, so the container travels as a void
        // pointer and must be wrapped as exactly that type.
        form.dispatchDynamic(TAbstractStatusSavingForm::idxRestoreFormState,
            {QVariant::fromValue(static_cast<void*>(&other))});
        QCOMPARE(form.geometry(), QRect(5, 6, 700, 500));
        QCOMPARE(form.dispatchDynamic(TAbstractStatusSavingForm::idxIsFormStateSaved).toBool(), true);
    }

    // The id names a child of the class container, and the form's ccf points to that child. Two
    // forms of one class therefore save widths 300 and 500 side by side, and the class container
    // gets no state itself, which stored() reports as -1.
    void idParametersKeepSeparateStates()
    {
        TGConfigurationContainer classNode;
        {
            TLogCSBrowser a(nullptr, &classNode, QStringLiteral("A"));
            TLogCSBrowser b(nullptr, &classNode, QStringLiteral("B"));
            a.ApplyStoredFormState();
            b.ApplyStoredFormState();
            a.setGeometry(10, 10, 300, 200);
            b.setGeometry(50, 60, 500, 400);
            QCOMPARE(a.ccf, classNode.currentFindElement(QStringLiteral("A")));
        }
        QCOMPARE(stored(ChildContainer(&classNode, QStringLiteral("A")), "Width"), 300);
        QCOMPARE(stored(ChildContainer(&classNode, QStringLiteral("B")), "Width"), 500);
        QCOMPARE(stored(&classNode, "Width"), -1);
        TLogCSBrowser b(nullptr, &classNode, QStringLiteral("B"));
        b.ApplyStoredFormState();
        QCOMPARE(b.geometry(), QRect(50, 60, 500, 400));
    }

    // Covers both ways of saving: the explicit call, and the one made when the block ends.
    void formThatKeepsNoStateStoresNothing()
    {
        TGConfigurationContainer node;
        {
            TUnsavedForm form(nullptr, &node, QString());
            form.show();
            form.SaveFormState();
        }
        QCOMPARE(node.currentCount(), 0);
    }

    // The id is appended first and the result cut afterwards, so at 40 characters both "Tests" and
    // "PARAMETER" are lost. A limit of 0 means no cutting, and a shorter name passes unchanged.
    void extendedClassName()
    {
        TGConfigurationContainer node;
        TVeryLongClassNameOfAStatusSavingFormForTests form(nullptr, &node, QStringLiteral("PARAMETER"));
        QCOMPARE(form.getExtendedClassName(0), QStringLiteral("TVeryLongClassNameOfAStatusSavingFormForTestsPARAMETER"));
        QCOMPARE(form.getExtendedClassName(40), QStringLiteral("TVeryLongClassNameOfAStatusSavingFormFor"));
        QCOMPARE(form.dispatchDynamic(TAbstractStatusSavingForm::idxGetExtendedClassName, {40}).toString(),
            QStringLiteral("TVeryLongClassNameOfAStatusSavingFormFor"));
        TLogCSBrowser browser(nullptr, &node, QString());
        QCOMPARE(browser.getExtendedClassName(40), QStringLiteral("TLogCSBrowser"));
    }

    // ---- closing and the tool bar logo

    void closedNonModalFormIsFreed()
    {
        TGConfigurationContainer node;
        QPointer<TLogCSBrowser> form = new TLogCSBrowser(nullptr, &node, QString());
        form->show();
        form->close();
        QTRY_VERIFY(form.isNull());
        QVERIFY(ChildContainer(&node, QStringLiteral("WindowState")));

        TLogCSBrowser modal(nullptr, &node, QString());
        // Runs once exec() has started its event loop. Without it the call would never return.
        QTimer::singleShot(0, &modal, [&modal] { modal.close(); });
        modal.exec();
        // Carries out pending deletions now, so a deletion wrongly requested for the modal form
        // would show up at this point.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!modal.isVisible()); // still here: its caller frees it
    }

    // The forms are never shown, so isVisible() would be false for all three. isHidden() tells
    // whether the logo itself was hidden.
    void toolBarLogoOnlyWithOwnerThatOffersOne()
    {
        TGConfigurationContainer node;
        LogoOwner owner;
        TLogCSBrowser withLogo(&owner, &node, QString());
        QVERIFY(!withLogo.Image_Logo->isHidden());
        QCOMPARE(withLogo.Image_Logo->pixmap().width(), 60);
        QWidget plain;
        TLogCSBrowser without(&plain, &node, QStringLiteral("X"));
        QVERIFY(without.Image_Logo->isHidden());
        TLogCSBrowser none(nullptr, &node, QStringLiteral("Y"));
        QVERIFY(none.Image_Logo->isHidden());
        QCOMPARE(withLogo.ToolBarPanel->height(), 30);
    }

    // ---- the menu-item selector

    void menuItemSelector()
    {
        QMenuBar bar;
        QMenu* system = bar.addMenu(QStringLiteral("&Systém"));
        QAction* status = system->addAction(QStringLiteral("&Stavový řádek"));
        system->addSeparator();
        QAction* hidden = system->addAction(QStringLiteral("Skrytá"));
        hidden->setVisible(false);
        QMenu* sub = system->addMenu(QStringLiteral("&Další"));
        QAction* deep = sub->addAction(QStringLiteral("Hlu&boká && jiná"));
        QAction* end = system->addAction(QStringLiteral("&Konec"));

        // The last argument leaves out invisible actions. The menu has five entries: this dialog
        // lists three of them, and the one with false lists four, adding the hidden action. The
        // separator is missing from both.
        TMenuItemSelectorDialogForm visibleOnly(nullptr, &bar, true, true);
        QTreeWidgetItem* root = visibleOnly.TreeView->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Menu"));
        QCOMPARE(root->childCount(), 1);
        QTreeWidgetItem* systemNode = root->child(0);
        QCOMPARE(systemNode->text(0), QStringLiteral("Systém"));
        QStringList captions;
        for (int i = 0; i < systemNode->childCount(); ++i)
            captions << systemNode->child(i)->text(0);
        QCOMPARE(captions, QStringList({QStringLiteral("Stavový řádek"), QStringLiteral("Další"), QStringLiteral("Konec")}));
        QTreeWidgetItem* subNode = systemNode->child(1);
        // A single & marks a shortcut key and is removed, while a doubled one stands for the
        // character itself: "Hlu&boká && jiná" becomes "Hluboká & jiná".
        QCOMPARE(subNode->child(0)->text(0), QStringLiteral("Hluboká & jiná"));
        QCOMPARE(TMenuItemSelectorDialogForm::menuItemOf(subNode->child(0)), deep);

        QVERIFY(!visibleOnly.A_OK->isEnabled());
        // A submenu is a node of the tree but not a valid choice, so OK stays disabled until an
        // item without children is current.
        visibleOnly.TreeView->setCurrentItem(subNode);
        QVERIFY(!visibleOnly.A_OK->isEnabled());
        visibleOnly.TreeView->setCurrentItem(systemNode->child(2));
        QVERIFY(visibleOnly.A_OK->isEnabled());
        visibleOnly.A_OK->trigger();
        QCOMPARE(visibleOnly.result(), int(mrOk));
        QCOMPARE(visibleOnly.FSelectedMenuItem, end);

        TMenuItemSelectorDialogForm all(nullptr, &bar, true, false);
        QCOMPARE(all.TreeView->topLevelItem(0)->child(0)->childCount(), 4);
        all.TreeView->setCurrentItem(all.TreeView->topLevelItem(0)->child(0)->child(0));
        QCOMPARE(TMenuItemSelectorDialogForm::menuItemOf(all.TreeView->currentItem()), status);
        // An item was current when the dialog was cancelled, yet the selected item stays null. It
        // is set on OK, not as the current row changes.
        all.A_Cancel->trigger();
        QCOMPARE(all.result(), int(mrCancel));
        QCOMPARE(all.FSelectedMenuItem, nullptr);
    }

    // ---- the image selector

    void imageSelector()
    {
        TImageList images;
        const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (Qt::GlobalColor c : colours)
            images.Add(colouredIcon(c));
        TPicture picture;
        TSelectImageForm form(nullptr, &picture, &images);
        QCOMPARE(form.LV_Images->count(), 5);
        QVERIFY(!form.B_OK->isEnabled());
        QVERIFY(!form.B_Open->isHidden());
        form.LV_Images->setCurrentRow(2);
        QVERIFY(form.B_OK->isEnabled());
        form.B_OK->click();
        QCOMPARE(form.result(), int(mrOk));
        QCOMPARE(form.fSelectedImageIndex, 2);
        QVERIFY(!picture.isEmpty());
        QCOMPARE(picture.kind(), pkIcon);
        QCOMPARE(picture.image().pixelColor(8, 8), QColor(Qt::blue));

        TSelectImageForm withoutPicture(nullptr, nullptr, &images);
        // With no picture to load into, the button for opening a file is hidden.
        QVERIFY(withoutPicture.B_Open->isHidden());
    }

    void imageSelectorStornoAndFile()
    {
        TImageList images;
        images.Add(colouredIcon(Qt::red));
        TPicture picture;
        // The picture starts as a bitmap 4 pixels wide, so both kind and width show whether a
        // dialog replaced it. Cancelling with a row selected must leave both as they are.
        picture.setImage(QImage(4, 4, QImage::Format_ARGB32), pkBitmap);
        dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TSelectImageForm*>(d);
            form->LV_Images->setCurrentRow(0);
            return int(mrCancel);
        });
        QVERIFY(!TSelectImageForm::SelectImage(nullptr, &picture, &images));
        QCOMPARE(picture.kind(), pkBitmap);
        QCOMPARE(picture.width(), 4);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("logo.png"));
        QImage image(10, 12, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(file));
        // The file answer has to be in place before the dialog runs, because the click on B_Open
        // asks for it at once. Loading the file also completes the dialog, so the script passes on
        // the form's own result instead of choosing one.
        dialogs->answerFile(file);
        dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TSelectImageForm*>(d);
            form->B_Open->click();
            return form->result();
        });
        QVERIFY(TSelectImageForm::SelectImage(nullptr, &picture, &images));
        QCOMPARE(picture.kind(), pkPng);
        QCOMPARE(picture.width(), 10);
        QCOMPARE(dialogs->files.size(), 1);
        QVERIFY(dialogs->files.first().filter.contains(QStringLiteral("*.png")));
    }
};

QTEST_MAIN(TestStatusForms)
#include "tst_statusforms.moc"
