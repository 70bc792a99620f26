/*
 * Drives the users editor against a test database, with scripted answers standing in for the
 * person at the dialogs. The tests cover saving a user to a file and loading it under a new name,
 * the effective rights of an unsaved change, posting on close, remembered panel sizes and the two
 * ways into the editor. A test queues its dialog answers first and then runs the editor action
 * that consumes them, so the queue order must match the order in which the action asks. Results
 * are read back from the table, the recorded messages and the recorded hook calls. The screenshot
 * test runs only when asked for through the environment.
 */
#include "UsersEditorFixture.h"

#include "admin/Administration.h"
#include "admin/EffectiveUserRightsForm.h"
#include "platform/ui/DialogService.h"

#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace uetest;

namespace {

// Walks the whole tree, nested items included, and returns the first item whose element name
// matches, or null when there is none.
QTreeWidgetItem* leafOf(QTreeWidget* tree, const QString& element)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TMenuRightsPage::elementName(*it) == element)
            return *it;
    return nullptr;
}

// The root elements of a saved user-account file.
QStringList elementsOf(const QString& file)
{
    // The names are sorted, so the comparisons below don't depend on the order in which the file
    // stores its elements.
    TGContainerPtr c = TGConfigurationContainer::Create();
    c->loadFromFile(file);
    QStringList out;
    for (qint32 i = 0; i < c->currentCount(); ++i)
        out << c->names(i);
    out.sort();
    return out;
}

} // namespace

// User-account files, effective rights, closing, the window's sizes and the
// entry of the security dialogs.
class TestUsersEditorFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userFilesRoundTrip()
    {
        Env e;
        // Gives KRÁL real content in two of the containers, so the byte comparison with the copy
        // has something to compare.
        e.storeContainer(QStringLiteral("KRÁL"), QStringLiteral("DBRightsCCF"), QStringLiteral("DRUH"));
        e.storeContainer(QStringLiteral("KRÁL"), QStringLiteral("UserSettingCCF"), QStringLiteral("Nastaveni"));
        // An inactive administrator is the case in which both GActive and GAdmin are written to
        // the file. ČENĚK, tested further down as active and not an administrator, gets neither
        // element.
        e.execute(QStringLiteral("update SYS_USR set FirstName = 'Jan', GComment = 'kuchař', GActive = 0, GAdmin = 1 "
                                 "where UserName = 'KRÁL'"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        const QString file = e.f.dir.filePath(QStringLiteral("kral.usr"));
        e.f.dialogs->answerFile(file);
        ed->A_SaveToFileExecute();
        QCOMPARE(e.f.dialogs->files.constLast().fileName, QStringLiteral("KRÁL"));
        QCOMPARE(elementsOf(file),
            (QStringList { "CustomRightsCCF", "DBRightsCCF", "FirstName", "GActive", "GAdmin", "GComment",
                "MenuRightsCCF", "Passwd", "RMRightsCCF", "UserSettingCCF" }));

        // Loaded into a name that exists: asked again until the name is new.
        e.f.dialogs->answerFile(file);
        // The first name collides although it is typed in lower case, because user names are kept
        // in upper case: "král" is the existing KRÁL. That produces the one message checked below,
        // and the second answer, "kopie", becomes KOPIE.
        e.f.dialogs->answerText(QStringLiteral("král"));
        e.f.dialogs->answerText(QStringLiteral("kopie"));
        ed->A_LoadFromFileExecute();
        QCOMPARE(e.messages(), QStringList { "Uživatel s takovým názvem již existuje!" });
        QCOMPARE(e.hooks->calls, QStringList { "user_onCreate KOPIE 0 KOPIE" });
        for (const char* column : { "Passwd", "DBRightsCCF", "UserSettingCCF" })
            QCOMPARE(e.bytes(QStringLiteral("KOPIE"), QString::fromLatin1(column)),
                e.bytes(QStringLiteral("KRÁL"), QString::fromLatin1(column)));
        // The trailing "01" is GActive 0 followed by GAdmin 1, so the copy takes over the flags as
        // well as the texts.
        QCOMPARE(e.scalar("select FirstName || '|' || GComment || '|' || GActive || GAdmin from SYS_USR where UserName "
                          "= 'KOPIE'")
                     .toString(),
            QStringLiteral("Jan|kuchař|01"));
        QCOMPARE(ed->currentUserName(), QStringLiteral("KOPIE"));

        // An active non-administrator without a first name or password.
        Env::select(*ed, QStringLiteral("ČENĚK"));
        const QString plain = e.f.dir.filePath(QStringLiteral("cenek.usr"));
        e.f.dialogs->answerFile(plain);
        ed->A_SaveToFileExecute();
        QCOMPARE(elementsOf(plain),
            (QStringList { "CustomRightsCCF", "DBRightsCCF", "MenuRightsCCF", "RMRightsCCF", "UserSettingCCF" }));
        e.f.dialogs->answerFile(plain);
        e.f.dialogs->answerText(QStringLiteral("treti"));
        ed->A_LoadFromFileExecute();
        // The expression packs both flags into one number: active 1 * 10 + administrator 0 = 10.
        // The file holds neither flag, so this checks what loading puts in when an element is
        // absent.
        QCOMPARE(e.count("select GActive * 10 + GAdmin from SYS_USR where UserName = 'TRETI'"), 10);
        // A file without a Passwd element has to leave the column NULL.
        QVERIFY(e.isNull(QStringLiteral("TRETI"), QStringLiteral("Passwd")));
    }

    void effectiveRightsShowTheUnsavedChange()
    {
        Env e;
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        QVERIFY(ed->showPage(1));
        QTreeWidgetItem* leaf = leafOf(ed->menuPage->TV_Menu, QStringLiteral("A_Tisk"));
        QVERIFY(leaf);
        // The item must start hidden. Otherwise the toggle would hide it and the final check would
        // say nothing about the unsaved change.
        QVERIFY(!TMenuRightsPage::isShown(leaf));
        ed->menuPage->TV_Menu->setCurrentItem(leaf);
        ed->menuPage->toggleMenuItemRight();
        // Stays false when no dialog opens or when a dialog of another type does, so the check
        // after the action covers those cases too.
        bool shown = false;
        // The tree is read inside the answer, while the form is open; after the action returns the
        // form can't be relied on.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            if (auto* form = dynamic_cast<TEffectiveUserRightsForm*>(dialog))
                shown = TMenuRightsPage::isShown(leafOf(form->menuPage->TV_Menu, QStringLiteral("A_Tisk")));
            return int(mrCancel);
        });
        // Nothing stores the toggled right before this call, so the form can show it only by
        // taking the editor's pending state into account.
        ed->A_EffectiveRightsExecute();
        QVERIFY(shown);

        // Closing posts what is still being typed.
        QVERIFY(ed->showPage(0));
        // The row is left in edit state with no Post, so the new name can reach the table only
        // through the close action. The result is still mrCancel.
        ed->Q_Users->Edit();
        ed->Q_Users->FieldByName(QStringLiteral("FirstName")).setAsString(QStringLiteral("Petr"));
        ed->A_CloseExecute();
        QCOMPARE(ed->result(), int(mrCancel));
        QCOMPARE(e.scalar("select FirstName from SYS_USR where UserName = 'KRÁL'").toString(), QStringLiteral("Petr"));
    }

    void windowSizesComeBack()
    {
        Env e;
        // sizes[p] belongs to TPanel(p). One entry is deliberately the panel's own default, to
        // check that a default size is not stored.
        const int sizes[] = { 250, TDatabaseUsersEditorForm::panelDefault(TDatabaseUsersEditorForm::P_ZakladniUdaje_Top),
            300, 260 };
        {
            // The inner scope destroys the first editor before the second is built, so the sizes
            // can come back only through the settings.
            auto ed = e.editor();
            for (int p = 0; p < 4; ++p)
                ed->setPanelSize(TDatabaseUsersEditorForm::TPanel(p), sizes[p]);
            ed->A_CloseExecute();
        }
        const TGConfigurationContainer* ws = e.settings->currentFindElement(QStringLiteral("WindowState"));
        QVERIFY(ws);
        // A panel left at its default has no element here, yet the loop below still expects its
        // size, which then comes from panelDefault.
        QVERIFY(!ws->currentFindElement(QStringLiteral("P_ZakladniUdaje_Top.Height")));
        QCOMPARE(ws->currentFindElement(QStringLiteral("UsersListPanel.Width"))->asInteger(), 250);
        auto again = e.editor();
        for (int p = 0; p < 4; ++p)
            QCOMPARE(again->panelSize(TDatabaseUsersEditorForm::TPanel(p)), sizes[p]);
    }

    void securityDialogsOpenTheEditor()
    {
        Env e;
        TGConfigurationContainer* expected
            = e.module->security->userSettingCCF->setContext(QStringLiteral("\\SecurityDialogs\\UsersEditor"), true);
        // The context goes back to the root after the expected container is fetched, so the hook
        // has to reach the editor's own container by itself.
        e.module->security->userSettingCCF->setContext(QStringLiteral("\\"), false);
        // QPointer turns null when the dialog is deleted. Since the checks before it prove that
        // the dialog was shown, a null here means editUsers has destroyed it.
        QPointer<QDialog> shown;
        TGConfigurationContainer* given = nullptr;
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            shown = dialog;
            if (auto* form = dynamic_cast<TDatabaseUsersEditorForm*>(dialog))
                given = form->ccf;
            return int(mrCancel);
        });
        e.hooks->editUsers(nullptr, e.menu.get(), {});
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Editor uživatelů"));
        QCOMPARE(given, expected);
        QVERIFY(shown.isNull());
        // The administration opens it too.
        TAdministration administration;
        QVERIFY(administration.isAvailable(TAdministrationEntry::UsersEditor));
        // Both openings record the same title, so the count is needed to prove that the
        // administration opened a second dialog.
        const qsizetype before = e.f.dialogs->dialogs.size();
        administration.usersEditor(nullptr, e.settings.get(), e.hooks.get(), e.menu.get(), {}, {});
        QCOMPARE(e.f.dialogs->dialogs.size(), before + 1);
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Editor uživatelů"));
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        e.addGroups({ QStringLiteral("KUCHYNE"), QStringLiteral("POKLADNA") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("KRÁL"));
        e.execute(QStringLiteral("update SYS_USR set FirstName = 'Jan', Surname = 'Král', GComment = 'vedoucí "
                                 "kuchyně' where UserName = 'KRÁL'"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        ed->show();
        // Lets the pending layout and paint events run before the window is grabbed.
        QApplication::processEvents();
        QVERIFY(ed->grab().save(folder + QStringLiteral("/users_editor.png")));
    }
};

int main(int argc, char** argv)
{
    // A platform chosen in the environment is kept, for instance to take the screenshot on a real
    // display; otherwise the tests run without one. It must be set before QApplication is
    // constructed, which is when Qt picks its platform plugin.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUsersEditorFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_users_editor_files.moc"
