/*
 * Checks the users editor's password dialog, group memberships, search, page switching and
 * administrator flag against a test database. Dialog and message answers are queued before the
 * action that asks for them, and the outcome is read from SYS_USR, the system log and the list of
 * hook calls. Several tests build on their own earlier steps, such as a membership added and then
 * removed or a table right toggled, refused and then stored, so their order matters. An
 * environment may also be started with its own users and sign-in, which the search and
 * non-administrator tests use.
 */
#include "UsersEditorFixture.h"

#include "foundation/DateTimeValue.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

using namespace uetest;

namespace {

const QString SystemCategory = QStringLiteral("Systém");

// A set-password dialog answered with the two texts.
TScriptedDialogService::DialogAnswer typePasswords(const QString& password, const QString& verify)
{
    // Captures by value, because the answer runs later, when the arguments of typePasswords are
    // gone.
    return [=](QDialog* dialog) {
        // The fields are looked up by object name, so renaming them in the dialog breaks these
        // tests at run time and not at compile time.
        dialog->findChild<QLineEdit*>(QStringLiteral("EditNewPassword"))->setText(password);
        dialog->findChild<QLineEdit*>(QStringLiteral("EditVerifyPassword"))->setText(verify);
        return int(mrOk);
    };
}

} // namespace

// Password, memberships, find and the pages of the users editor.
class TestUsersEditorPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- password

    void setPassword()
    {
        Env e;
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        // A check that differs.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("Nove1"), QStringLiteral("nove1")));
        // The two texts differ only in the case of the first letter, so this also fixes that the
        // check is case-sensitive.
        QCOMPARE(failureOf([&] { ed->A_SetPasswordExecute(); }),
            QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
        QVERIFY(e.f.logRows(SystemCategory)
                    .contains(QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově "
                                             "zadanému heslu!|")));
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Nastavení hesla uživatele: KRÁL"));
        // The policy.
        e.module->security->passwordPolicyManager->setMinimumLength(8);
        // "kratke" has 6 characters and the minimum is 8. Both fields agree, so only the policy
        // can refuse it.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("kratke"), QStringLiteral("kratke")));
        const QString policy = failureOf([&] { ed->A_SetPasswordExecute(); });
        QString expected;
        // The expected text is asked of the policy itself, which keeps this test independent of
        // its wording.
        QVERIFY(!e.module->security->passwordPolicyManager->ChceckPassword(QStringLiteral("kratke"), expected));
        QCOMPARE(policy, expected);
        // Without this reset the next password, "Nove1" with 5 characters, would be refused too.
        e.module->security->passwordPolicyManager->setMinimumLength(0);
        // Neither of the two refused attempts may reach the hook; the first call is expected from
        // the successful change below.
        QVERIFY(e.hooks->calls.isEmpty());
        // Success.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("Nove1"), QStringLiteral("Nove1")));
        ed->A_SetPasswordExecute();
        // The stored bytes are verified against the password and not compared with a fixed value,
        // so the test doesn't depend on the storage format.
        QCOMPARE(CheckStoredPassword(e.bytes(QStringLiteral("KRÁL"), QStringLiteral("Passwd")), QStringLiteral("Nove1"),
                     false),
            TStoredPasswordMatch::Accepted);
        QVERIFY(e.f.logRows(SystemCategory).contains(QStringLiteral("Změněno heslo uživatele: KRÁL|")));
        QCOMPARE(e.hooks->calls, QStringList { "user_onSetPassword KRÁL Nove1" });
        // A change time later than now stays; an empty password is NULL.
        e.execute(QStringLiteral("update SYS_USR set PasswdChangeTimeStamp = '2999-01-01 00:00:00' where UserName = "
                                 "'KRÁL'"));
        // The update above went past the editor's dataset, so the editor has to reread the row
        // before it can take the later time into account.
        ed->refreshUsers();
        Env::select(*ed, QStringLiteral("KRÁL"));
        e.f.dialogs->answerDialog(typePasswords(QString(), QString()));
        ed->A_SetPasswordExecute();
        QVERIFY(e.isNull(QStringLiteral("KRÁL"), QStringLiteral("Passwd")));
        // Comparing the year is enough: a time overwritten with the present would not begin with
        // 2999.
        QCOMPARE(e.scalar("select PasswdChangeTimeStamp from SYS_USR where UserName = 'KRÁL'").toString().left(4),
            QStringLiteral("2999"));
    }

    // ---- memberships

    void memberships()
    {
        Env e;
        e.addGroups({ QStringLiteral("POKLADNA"), QStringLiteral("KUCHYNE"), QStringLiteral("ADMINISTRACE") });
        // KRÁL already belongs to POKLADNA, so that group must be missing from the ones offered
        // below.
        e.addMember(QStringLiteral("POKLADNA"), QStringLiteral("KRÁL"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        QStringList listed;
        QStringList details;
        // Runs during each hook call, while the action is still adding groups. That is the moment
        // when the label naming the current group can be seen, so the texts are collected here and
        // not after the action.
        e.hooks->onCall = [&](const QString&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (l->isVisible() && l->text().startsWith(QStringLiteral("Skupina")))
                        details << l->text();
        };
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB_Groups"));
            // The offered groups are recorded before anything is selected, then all of them are
            // chosen, which makes the action add three memberships in one go.
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(true);
            return int(mrOk);
        });
        ed->A_AddGroupExecute();
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Výběr skupiny uživatelů"));
        // "VŠICHNI" is the structure's own group.
        QCOMPARE(listed, (QStringList { "ADMINISTRACE", "KUCHYNE", "VŠICHNI" }));
        QCOMPARE(e.hooks->calls,
            (QStringList { "user_OnAddToGroup KRÁL ADMINISTRACE", "user_OnAddToGroup KRÁL KUCHYNE",
                "user_OnAddToGroup KRÁL VŠICHNI" }));
        QCOMPARE(details, (QStringList { "Skupina: ADMINISTRACE", "Skupina: KUCHYNE", "Skupina: VŠICHNI" }));
        QCOMPARE(e.groupsOf(QStringLiteral("KRÁL")),
            (QStringList { "ADMINISTRACE", "KUCHYNE", "POKLADNA", "VŠICHNI" }));
        // One membership from the setup and three added ones make 4, and the editor's own dataset
        // must show them without a refresh by the test.
        QCOMPARE(ed->Q_Members->RecordCount(), 4);
        // Removal asks, No by default.
        ed->Q_Members->First();
        e.f.dialogs->answerMessage(mrNo);
        ed->A_RemoveGroupExecute();
        QCOMPARE(e.messages().constLast(),
            QStringLiteral("Opravdu si přejete zrušit členství uživatele: KRÁL ze skupiny: ADMINISTRACE ?"));
        QCOMPARE(e.f.dialogs->messages.constLast().defaultResult, mrNo);
        // Answering No leaves all 4 memberships in place; the same action is then repeated with
        // Yes.
        QCOMPARE(e.groupsOf(QStringLiteral("KRÁL")).size(), 4);
        e.f.dialogs->answerMessage(mrYes);
        ed->A_RemoveGroupExecute();
        QCOMPARE(e.groupsOf(QStringLiteral("KRÁL")), (QStringList { "KUCHYNE", "POKLADNA", "VŠICHNI" }));
        QCOMPARE(e.hooks->calls.constLast(), QStringLiteral("user_OnRemoveFromGroup KRÁL ADMINISTRACE"));
    }

    // ---- find, pages, hooks of the table rights

    void findMovesToTheFirstMatch()
    {
        // Each text gives a user's name, password and administrator flag, separated by colons; an
        // empty middle part means no password.
        Env e({ QStringLiteral("admin:Heslo1:1"), QStringLiteral("novák::0"), QStringLiteral("nováková::0"),
            QStringLiteral("čeněk::0") });
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("ADMIN"));
        // "nov" fits both NOVÁK and NOVÁKOVÁ, and the search has to stop at the first.
        e.f.dialogs->answerText(QStringLiteral("nov"));
        ed->A_Find_UserExecute();
        QCOMPARE(ed->currentUserName(), QStringLiteral("NOVÁK"));
        // The lower-case "čen" has to find ČENĚK, so ignoring case must work for accented letters
        // as well.
        e.f.dialogs->answerText(QStringLiteral("čen"));
        ed->A_Find_UserExecute();
        QCOMPARE(ed->currentUserName(), QStringLiteral("ČENĚK"));
        // A search without a match leaves the current user where it was.
        e.f.dialogs->answerText(QStringLiteral("xyz"));
        ed->A_Find_UserExecute();
        QCOMPARE(ed->currentUserName(), QStringLiteral("ČENĚK"));
    }

    void pageProtocol()
    {
        Env e;
        e.execute(QStringLiteral("update SYS_USR set GActive = 0 where UserName = 'ČENĚK'"));
        auto ed = e.editor();
        QCOMPARE(ed->Q_Users->RecordCount(), 4); // "¤" is never listed
        // With one of the 4 users made inactive above, filter 1 lists the 3 active users, filter 2
        // the single inactive one, and 0 lists all again.
        ed->CB_QuickFilter->setCurrentIndex(1);
        QCOMPARE(ed->Q_Users->RecordCount(), 3);
        ed->CB_QuickFilter->setCurrentIndex(2);
        QCOMPARE(ed->Q_Users->RecordCount(), 1);
        QCOMPARE(ed->currentUserName(), QStringLiteral("ČENĚK"));
        ed->CB_QuickFilter->setCurrentIndex(0);
        Env::select(*ed, QStringLiteral("KRÁL"));

        QVERIFY(ed->A_NewUser->isEnabled());
        QVERIFY(ed->showPage(2));
        // Actions that create, rename, delete, load or save a user are available on the first page
        // and must be disabled on this one.
        for (QAction* a : { ed->A_NewUser, ed->A_NewUserAsCopy, ed->A_RenameUser, ed->A_DeleteUser,
                 ed->A_LoadFromFile, ed->A_SaveToFile })
            QVERIFY(!a->isEnabled());
        // The table-right hooks tell each table.
        ed->databasePage->LV_Tables->selectAll();
        // The argument picks the right to toggle: 0 is reading and 3 is deleting, as the hook
        // calls below show. The trailing 1 in those calls means that the right was switched on.
        ed->databasePage->toggleTableRight(0);
        ed->databasePage->toggleTableRight(3);
        QCOMPARE(e.hooks->calls,
            (QStringList { "user_setTableRead KRÁL DRUH 1", "user_setTableDelete KRÁL DRUH 1" }));
        // Leaving the page stores it; a store that fails keeps the page.
        e.execute(QStringLiteral("CREATE TRIGGER NO_UPDATE BEFORE UPDATE ON SYS_USR BEGIN SELECT RAISE(ABORT, "
                                 "'zamčeno'); END"));
        // One more pending change, which the failed page switch must not lose.
        ed->databasePage->toggleTableRight(1);
        QVERIFY(!ed->showPage(0));
        QCOMPARE(ed->PageControl->currentIndex(), 2);
        QVERIFY(e.messages().constLast().contains(QStringLiteral("zamčeno")));
        e.execute(QStringLiteral("DROP TRIGGER NO_UPDATE"));
        // The same switch succeeds once the trigger is gone, and it stores the change that was
        // still pending.
        QVERIFY(ed->showPage(0));
        QVERIFY(ed->A_NewUser->isEnabled());
        QVERIFY(!e.bytes(QStringLiteral("KRÁL"), QStringLiteral("DBRightsCCF")).isEmpty());
        // The stored rights come back for the row.
        Env::select(*ed, QStringLiteral("ČENĚK"));
        // ČENĚK has no table rights, so the column must be empty and not still show KRÁL's
        // letters.
        QVERIFY(ed->showPage(2));
        QCOMPARE(ed->databasePage->LV_Tables->topLevelItem(0)->text(1), QString());
        Env::select(*ed, QStringLiteral("KRÁL"));
        // The three letters match the three toggles made above, 0, 1 and 3, read back after the
        // change of user.
        QCOMPARE(ed->databasePage->LV_Tables->topLevelItem(0)->text(1), QStringLiteral("R E D"));
    }

    // A user without the administrator flag but with the menu right uses
    // the editor as the program's own write path.
    void nonAdministratorChangesTheAdministratorFlag()
    {
        Env e({ QStringLiteral("admin:Heslo1:1"), QStringLiteral("král:Heslo2:0"), QStringLiteral("čeněk::0") },
            QStringLiteral("král"), QStringLiteral("Heslo2"));
        // Proves that the session really lacks the flag; otherwise the rest would only test an
        // administrator.
        QVERIFY(!e.module->security->admin);
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("ČENĚK"));
        ed->DBCB_Admin->click();
        // Moving to another user posts the edited row, so the flag can then be read from the
        // table.
        Env::select(*ed, QStringLiteral("ADMIN"));
        QCOMPARE(e.count("select GAdmin from SYS_USR where UserName = 'ČENĚK'"), 1);
    }
};

int main(int argc, char** argv)
{
    // Set without looking at the environment, so these tests run offscreen even where another
    // platform is configured.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUsersEditorPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_users_editor_pages.moc"
