/*
 * Opens the users editor on one user's row and checks who may change what: an administrator, a
 * user on his own row and a user on another's. Each case prepares rights in the database, logs in,
 * uses the editor's own actions and then compares the stored columns. Passwords and rights are
 * compared as bytes, so a needless rewrite shows up as well. The last case only takes pictures.
 */
#include "AccessGroupFixture.h"

#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

using namespace agtest;

// The users editor opened on one user, by an administrator and by a user
// who is not one, on his own row and on another's.
class TestAccessGroupOneUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- one-user mode

    void oneUserModeOfAnAdministrator()
    {
        Env e;
        if (!e.open())
            return;
        // The name is given in small letters and still opens the row KRAL.
        auto ed = e.users(QStringLiteral("kral"));
        QCOMPARE(ed->Q_Users->RecordCount(), 1);
        QCOMPARE(ed->currentUserName(), QStringLiteral("KRAL"));
        QVERIFY(!ed->CB_QuickFilter->isEnabled());
        for (int page = 1; page <= 3; ++page)
            QVERIFY(ed->PageControl->isTabVisible(page));
        for (QAction* a : { ed->A_NewUser, ed->A_DeleteUser, ed->A_SetPassword, ed->A_AddGroup })
            QVERIFY(a->isEnabled());
        QVERIFY(ed->DBCB_Admin->isEnabled());
        // He changes all of them.
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        QVERIFY(form->A_MoveRight->isEnabled());
        move(form, { "A" }, true);
        ed->PageControl->setCurrentIndex(0);
        // Checked again because going to another page and back must not switch the filter on.
        QVERIFY(!ed->CB_QuickFilter->isEnabled());
        // Taken before the change, since the new stored form is not known beforehand and the test
        // can only tell that it differs.
        const QByteArray password = e.userBytes(QStringLiteral("KRAL"), QStringLiteral("Passwd"));
        e.dialogs->answerDialog(typePasswords(QStringLiteral("Nove123")));
        ed->A_SetPasswordExecute();
        // Each item is set one way or the other, so SKUPINA ends up as the only selected group
        // whatever the list had selected when it came up.
        e.dialogs->answerDialog([](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB_Groups"));
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(list->item(i)->text() == QLatin1String("SKUPINA"));
            return int(mrOk);
        });
        ed->A_AddGroupExecute();
        ed->Q_Users->Edit();
        ed->Q_Users->FieldByName(QStringLiteral("GAdmin")).setAsInteger(1);
        ed->Q_Users->Post();
        // The database is read after the close, so the comparisons also cover what is written on
        // leaving the editor.
        ed->A_CloseExecute();
        QCOMPARE(e.restrictionOf(QStringLiteral("KRAL")), QStringLiteral("A"));
        QVERIFY(e.userBytes(QStringLiteral("KRAL"), QStringLiteral("Passwd")) != password);
        QCOMPARE(e.scalar(QStringLiteral("select GAdmin from SYS_USR where UserName = 'KRAL'")).toInt(), 1);
        QCOMPARE(e.column(QStringLiteral("select GroupName from SYS_GRPM where UserName = 'KRAL'")),
            (QStringList { "SKUPINA" }));
    }

    void oneUserModeOnHisOwnRow()
    {
        Env e(QStringLiteral("kral"), QStringLiteral("Heslo2"));
        if (!e.open())
            return;
        // The rest of the case means nothing for an administrator, so this is checked first.
        QVERIFY(!e.module->security->admin);
        // With a membership stored, the snapshot below has a group in it that could be lost.
        e.data().Execute(QStringLiteral("INSERT INTO SYS_GRPM (applicationID, GroupName, UserName) VALUES "
                                        "('REFEKTA', 'SKUPINA', 'KRAL')"));
        // Rights the page would write otherwise, had he the say.
        TGContainerPtr custom = TGConfigurationContainer::Create();
        custom->currentSetBoolean(QStringLiteral("NeznamePravo"), true, true);
        e.storeRights(QStringLiteral("KRAL"), QStringLiteral("CustomRightsCCF"), *custom);
        TGContainerPtr db = TGConfigurationContainer::Create();
        NeedChildContainer(NeedChildContainer(db.get(), QStringLiteral("PristupovaSkupinaOsob")), QStringLiteral("Kod"))
            ->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("A"), true);
        // He reads the groups, and only his own: the restriction holds for
        // the group table too.
        readableGroups(*db);
        // An empty branch grants nothing but is part of the stored bytes, so a rewrite that
        // dropped it would change the snapshot.
        NeedChildContainer(db.get(), QStringLiteral("Prazdna"));
        e.storeRights(QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF"), *db);
        // The module made by open() logged in before these rights were stored, so the user logs in
        // again to work under them.
        QVERIFY(e.login());
        // Reads the database anew at each call. Rights are compared as raw bytes, so even a
        // rewrite with the same meaning would count as a change. The group names are joined with
        // commas, to fit in one list with the columns.
        const auto snapshot = [&] {
            return QList<QByteArray> { e.userBytes(QStringLiteral("KRAL"), QStringLiteral("CustomRightsCCF")),
                e.userBytes(QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF")),
                e.userBytes(QStringLiteral("KRAL"), QStringLiteral("GAdmin")),
                e.column(QStringLiteral("select GroupName from SYS_GRPM where UserName = 'KRAL'"))
                    .join(QLatin1Char(','))
                    .toUtf8() };
        };
        const QList<QByteArray> before = snapshot();
        // Kept out of the snapshot because the password is meant to change in this case.
        const QByteArray password = e.userBytes(QStringLiteral("KRAL"), QStringLiteral("Passwd"));

        auto ed = e.users(QStringLiteral("KRAL"));
        QCOMPARE(ed->Q_Users->RecordCount(), 1);
        for (int page = 1; page <= 3; ++page)
            QVERIFY(!ed->PageControl->isTabVisible(page));
        QVERIFY(!ed->DBCB_Admin->isEnabled());
        // Kept as a lambda because the same state has to hold twice, now and after the return to
        // the first page.
        const auto disabled = [&] {
            for (QAction* a : { ed->A_NewUser, ed->A_NewUserAsCopy, ed->A_RenameUser, ed->A_DeleteUser, ed->A_Find_User,
                     ed->A_LoadFromFile, ed->A_AddGroup })
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            QVERIFY(!ed->customPage->CLB_CustomRights->isEnabled());
            QVERIFY(!ed->B_AddGroup->isEnabled());
        };
        disabled();
        // These stay enabled on his own row, in contrast to the actions checked above.
        QVERIFY(ed->A_SaveToFile->isEnabled());
        QVERIFY(ed->A_SetPassword->isEnabled());
        QVERIFY(ed->A_RemoveGroup->isEnabled());
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        QVERIFY2(form, qPrintable(e.messageTexts().join(QLatin1Char('|'))));
        // The database also holds B, C and O'B. The restriction to A keeps them from him, so the
        // left side is empty instead of offering them.
        QCOMPARE(codesOf(form->GetRightBrowser()), (QStringList { "A" }));
        QCOMPARE(codesOf(form->GetLeftBrowser()), QStringList());
        for (QAction* a : { form->A_MoveLeft, form->A_MoveRight, form->A_MoveAllLeft, form->A_MoveAllRight })
            QVERIFY(!a->isEnabled());
        // Forced all the same, nothing moves.
        form->MoveAllRecordsLeft();
        QCOMPARE(codesOf(form->GetRightBrowser()), (QStringList { "A" }));
        // Only the fact of a refusal is checked here. failureOf gives "none" when nothing was
        // thrown, so any other text passes.
        QVERIFY(!failureOf([&] { ed->RemoveAccesGroup(QStringLiteral("A")); }).startsWith(QStringLiteral("none")));
        QVERIFY(!failureOf([&] { ed->AddAccesGroup(QStringLiteral("B")); }).startsWith(QStringLiteral("none")));
        ed->PageControl->setCurrentIndex(0);
        QCOMPARE(ed->PageControl->currentIndex(), 0);
        // Back on the first page, new and delete stay off.
        disabled();
        QCOMPARE(failureOf([&] { ed->A_AddGroupExecute(); }),
            QStringLiteral("Svá práva, členství ve skupinách a přístupové skupiny může měnit jen správce!"));
        ed->Q_Users->Edit();
        ed->Q_Users->FieldByName(QStringLiteral("GAdmin")).setAsInteger(1);
        QCOMPARE(
            failureOf([&] { ed->Q_Users->Post(); }), QStringLiteral("Příznak \"Správce\" může měnit jen správce!"));
        // The refused Post leaves the row in edit with the changed flag. Cancel drops it, so the
        // next Edit starts from the stored values and its Post is not refused for the same reason.
        ed->Q_Users->Cancel();
        // What stays his: names, the flag and his password.
        ed->Q_Users->Edit();
        ed->Q_Users->FieldByName(QStringLiteral("FirstName")).setAsString(QStringLiteral("Karel"));
        // Neither this column nor FirstName is in the snapshot, so both may change while the
        // snapshot has to stay equal.
        ed->Q_Users->FieldByName(QStringLiteral("GActive")).setAsInteger(0);
        ed->Q_Users->Post();
        e.dialogs->answerDialog(typePasswords(QStringLiteral("Nove123")));
        ed->A_SetPasswordExecute();
        ed->A_CloseExecute();
        QCOMPARE(snapshot(), before);
        QCOMPARE(e.scalar(QStringLiteral("select FirstName from SYS_USR where UserName = 'KRAL'")).toString(),
            QStringLiteral("Karel"));
        QCOMPARE(e.scalar(QStringLiteral("select GActive from SYS_USR where UserName = 'KRAL'")).toInt(), 0);
        QVERIFY(e.userBytes(QStringLiteral("KRAL"), QStringLiteral("Passwd")) != password);
    }

    void oneUserModeOnAnotherRow()
    {
        Env e(QStringLiteral("kral"), QStringLiteral("Heslo2"));
        if (!e.open())
            return;
        // Read rights without a restriction, so group B is there on the left side to be moved
        // later.
        TGContainerPtr db = TGConfigurationContainer::Create();
        readableGroups(*db);
        e.storeRights(QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF"), *db);
        QVERIFY(e.login());
        const QByteArray password = e.userBytes(QStringLiteral("NOVAK"), QStringLiteral("Passwd"));
        auto ed = e.users(QStringLiteral("novak"));
        QCOMPARE(ed->currentUserName(), QStringLiteral("NOVAK"));
        // Here the rules are turned round. On his own row the password was open and the groups and
        // custom rights were closed, while on another's the password is closed and the others are
        // open.
        QVERIFY(!ed->A_SetPassword->isEnabled());
        QVERIFY(!ed->B_SetPassword->isEnabled());
        QVERIFY(ed->A_AddGroup->isEnabled());
        QVERIFY(ed->customPage->CLB_CustomRights->isEnabled());
        QVERIFY(!ed->A_NewUser->isEnabled());
        // Refused before the dialog is shown.
        e.dialogs->dialogs.clear();
        QCOMPARE(failureOf([&] { ed->A_SetPasswordExecute(); }),
            QStringLiteral("Heslo jiného uživatele může nastavit jen správce!"));
        QVERIFY(e.dialogs->dialogs.isEmpty());
        // His memberships and access groups still change.
        e.dialogs->answerDialog([](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB_Groups"));
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(list->item(i)->text() == QLatin1String("SKUPINA"));
            return int(mrOk);
        });
        ed->A_AddGroupExecute();
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        QVERIFY(form->A_MoveRight->isEnabled());
        // NOVAK had no rights stored until now, so his restriction has to come out as "B" and
        // nothing more.
        move(form, { "B" }, true);
        ed->A_CloseExecute();
        // The bytes must be the same as at the start, although the editor wrote other things to
        // this user in between.
        QCOMPARE(e.userBytes(QStringLiteral("NOVAK"), QStringLiteral("Passwd")), password);
        QCOMPARE(e.column(QStringLiteral("select GroupName from SYS_GRPM where UserName = 'NOVAK'")),
            (QStringList { "SKUPINA" }));
        QCOMPARE(e.restrictionOf(QStringLiteral("NOVAK")), QStringLiteral("B"));
    }

    void screenshot()
    {
        // Runs only when the variable is set and is skipped otherwise. The folder has to exist
        // already, as saving a picture does not create it.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        if (!e.open())
            return;
        auto ed = e.users();
        QVERIFY(ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("KRAL")));
        ed->resize(1000, 600);
        ed->show();
        // Moving B gives both sides of the page something to show, one group on the right and the
        // others on the left.
        move(showAccessGroups(*ed, *ed->accessGroups), { "B" }, true);
        QVERIFY(ed->grab().save(folder + QStringLiteral("/access_groups_page.png")));
        auto one = e.users(QStringLiteral("NOVAK"));
        one->resize(1000, 600);
        one->show();
        QVERIFY(one->grab().save(folder + QStringLiteral("/one_user_mode.png")));
    }
};

QTEST_MAIN(TestAccessGroupOneUser)
#include "tst_access_group_one_user.moc"
