/*
 * Drives the user-group editor through its actions and checks what it leaves in the database, in
 * the recorded hook calls and in the scripted dialogs. Each test builds its own Env, seeds groups
 * and members, opens an editor on it and queues the answers before it triggers the action that
 * will ask for them. Results are read back with separate queries on SYS_GRP and SYS_GRPM, so a
 * stale dataset in the form can't hide a missing write. The tests share nothing but the helpers in
 * the anonymous namespace.
 */
#include "admin/tests/users_editor/UsersEditorFixture.h"

#include "admin/Administration.h"
#include "admin/DatabaseGroupsEditorForm.h"
#include "admin/SecuritySetupForm.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace uetest;

namespace {

// Renaming fails with exactly this text, while creating a group shows it with " Zadejte jiný
// název." added and asks again.
const QString Exists = QStringLiteral("Skupina s takovým názvem již existuje!");

// The form gets plain pointers to the menu, hooks and settings that Env holds, so the returned
// editor has to be destroyed before its Env. Declaring it after the Env in a test ensures that.
std::unique_ptr<TDatabaseGroupsEditorForm> groupsEditor(Env& e)
{
    return std::unique_ptr<TDatabaseGroupsEditorForm>(
        TDatabaseGroupsEditorForm::CreateCustom(nullptr, {}, e.menu.get(), e.hooks.get(), e.settings.get()));
}

// Moves the form's group cursor, which the actions then take as their subject. A failed QVERIFY
// leaves just this helper: the test is marked as failed but goes on with whatever row is current.
void select(TDatabaseGroupsEditorForm& ed, const QString& group)
{
    QVERIFY(ed.Q_Rows->Locate(QStringLiteral("GroupName"), group));
}

// Reads the group names past the editor's own dataset. They are trimmed, so blank padding in the
// column can't upset a comparison.
QStringList groups(Env& e)
{
    QStringList out;
    TADOQuery q;
    q.setConnection(e.module->Connection.get());
    q.SQL().Add(QStringLiteral("select GroupName from SYS_GRP where applicationID = 'TESTAPP' order by GroupName"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields()[0]->AsString().trimmed();
    return out;
}

// The order by clause makes the result comparable with a fixed list, whatever order the members
// were added in. An unknown group gives an empty list, the same as a group without members.
QStringList membersOf(Env& e, const QString& group)
{
    QStringList out;
    TADOQuery q;
    q.setConnection(e.module->Connection.get());
    q.SQL().Add(QStringLiteral(
        "select UserName from SYS_GRPM where applicationID = 'TESTAPP' and GroupName = :g order by UserName"));
    q.Parameters().ParamByName(QStringLiteral("g")).Value = group;
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields()[0]->AsString().trimmed();
    return out;
}

QByteArray groupBytes(Env& e, const QString& group, const QString& column)
{
    TADOQuery q;
    q.setConnection(e.module->Connection.get());
    // A column name can't be bound as a parameter, so it is joined into the text and must be a
    // literal chosen by the test. The group name is bound.
    q.SQL().Add(QStringLiteral("select ") + column
        + QStringLiteral(" from SYS_GRP where applicationID = 'TESTAPP' and GroupName = :g"));
    q.Parameters().ParamByName(QStringLiteral("g")).Value = group;
    q.Open();
    // A missing row and a null column both come back as an empty array. Two equal results
    // therefore prove a copy only if one of them is known not to be empty.
    return q.IsEmpty() || q.Fields()[0]->IsNull() ? QByteArray() : q.Fields()[0]->AsBytes();
}

// Puts a container with a single true flag into one rights column of a group. The group's row must
// already exist, so addGroups comes first.
void storeGroupContainer(Env& e, const QString& group, const QString& column, const QString& name)
{
    TADOQuery q;
    q.setConnection(e.module->Connection.get());
    q.SQL().Add(QStringLiteral("select * from SYS_GRP where applicationID = 'TESTAPP' and GroupName = :g"));
    q.Parameters().ParamByName(QStringLiteral("g")).Value = group;
    q.Open();
    TGContainerPtr c = TGConfigurationContainer::Create();
    c->currentSetBoolean(name, true, true);
    // The row has to be in edit state before the blob field is written, and Post then sends the
    // change to the database.
    q.Edit();
    c->storeToBlobField(&q.FieldByName(column));
    q.Post();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. As the class is declared in a
// .cpp file, the .moc include at the end is needed for its meta-object.
class TestGroupsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newCopyRenameDelete()
    {
        Env e;
        // KUCHYNE gets a member, database rights and a comment, so that a plain new group and a
        // copy can be told apart by what they take over.
        e.addGroups({ QStringLiteral("KUCHYNE") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("KRÁL"));
        storeGroupContainer(e, QStringLiteral("KUCHYNE"), QStringLiteral("DBRightsCCF"), QStringLiteral("DRUH"));
        e.execute(QStringLiteral("update SYS_GRP set GComment = 'vaří' where GroupName = 'KUCHYNE'"));
        auto ed = groupsEditor(e);
        QCOMPARE(ed->windowTitle(), QStringLiteral("Editor skupin uživatelů"));
        QCOMPARE(ed->A_NewGroup->text(), QStringLiteral("&Nová"));
        select(*ed, QStringLiteral("KUCHYNE"));
        QCOMPARE(ed->Q_Members->RecordCount(), 1);

        // A single New action uses up all three answers. The empty one is refused, "kuchyne"
        // collides with KUCHYNE despite its letter case, and " pokladna " is trimmed and put in
        // capitals as POKLADNA.
        e.f.dialogs->answerText(QStringLiteral(""));
        e.f.dialogs->answerText(QStringLiteral("kuchyne"));
        e.f.dialogs->answerText(QStringLiteral(" pokladna "));
        ed->A_NewGroupExecute();
        QCOMPARE(e.messages(), (QStringList { "Název musí být zadán", Exists + QStringLiteral(" Zadejte jiný název.") }));
        QCOMPARE(ed->currentName(), QStringLiteral("POKLADNA"));
        // The recorded call holds the new name, the copy flag and the group that was selected when
        // the action began. The copy below gives 1 in place of 0.
        QCOMPARE(e.hooks->calls, QStringList { "group_onCreate POKLADNA 0 KUCHYNE" });
        QCOMPARE(ed->Q_Members->RecordCount(), 0);

        // A copy takes the rights and the comment, not the members.
        select(*ed, QStringLiteral("KUCHYNE"));
        // The comparison covers the whole list of calls, so the earlier creation has to be cleared
        // away first.
        e.hooks->calls.clear();
        e.f.dialogs->answerText(QStringLiteral("kopie"));
        ed->A_NewGroupAsCopyExecute();
        QCOMPARE(e.hooks->calls, QStringList { "group_onCreate KOPIE 1 KUCHYNE" });
        QCOMPARE(groupBytes(e, QStringLiteral("KOPIE"), QStringLiteral("DBRightsCCF")),
            groupBytes(e, QStringLiteral("KUCHYNE"), QStringLiteral("DBRightsCCF")));
        // Equality alone would also hold if neither group had any rights stored, since groupBytes
        // returns an empty array for null.
        QVERIFY(!groupBytes(e, QStringLiteral("KOPIE"), QStringLiteral("DBRightsCCF")).isEmpty());
        QCOMPARE(e.scalar(QStringLiteral("select GComment from SYS_GRP where GroupName = 'KOPIE'")).toString(),
            QStringLiteral("vaří"));
        QVERIFY(membersOf(e, QStringLiteral("KOPIE")).isEmpty());

        // Rename.
        select(*ed, QStringLiteral("KUCHYNE"));
        e.hooks->calls.clear();
        e.f.dialogs->answerText(QStringLiteral("pokladna"));
        // A taken name makes the rename fail at once instead of asking again. The hook list
        // checked after the second attempt holds one entry, so the refused attempt announced
        // nothing.
        QCOMPARE(failureOf([&] { ed->A_RenameGroupExecute(); }), Exists);
        e.f.dialogs->answerText(QStringLiteral("jídelna"));
        ed->A_RenameGroupExecute();
        QCOMPARE(e.hooks->calls, QStringList { "group_onRename KUCHYNE JÍDELNA" });
        QCOMPARE(ed->currentName(), QStringLiteral("JÍDELNA"));

        // Delete asks, No by default, and takes the memberships along.
        e.execute(QStringLiteral("update SYS_GRPM set GroupName = 'JÍDELNA' where GroupName = 'KUCHYNE'"));
        // KRÁL's membership now stands under JÍDELNA, which gives the deletion a row to take
        // along. The lists are cleared so that the checks below see the deletion alone.
        e.hooks->calls.clear();
        e.f.dialogs->messages.clear();
        e.f.dialogs->answerMessage(mrNo);
        ed->A_DeleteGroupExecute();
        QCOMPARE(e.messages(), QStringList { "Opravdu si přejete zrušit skupinu:  JÍDELNA ?" });
        QCOMPARE(e.f.dialogs->messages.constLast().defaultResult, mrNo);
        QVERIFY(groups(e).contains(QStringLiteral("JÍDELNA")));
        e.f.dialogs->answerMessage(mrYes);
        ed->A_DeleteGroupExecute();
        // One entry after two attempts: the attempt answered with No didn't reach the hook.
        QCOMPARE(e.hooks->calls, QStringList { "group_onDelete JÍDELNA" });
        QVERIFY(!groups(e).contains(QStringLiteral("JÍDELNA")));
        QVERIFY(membersOf(e, QStringLiteral("JÍDELNA")).isEmpty());
        QCOMPARE(e.groupsOf(QStringLiteral("KRÁL")), QStringList {});
    }

    void membersAndFind()
    {
        Env e;
        // An inactive user in the fixture, needed to show that the selection dialog leaves such
        // users out.
        e.execute(QStringLiteral("update SYS_USR set GActive = 0 where UserName = 'ČENĚK'"));
        // The two names share the beginning KUCH, so the searches below must tell them apart by
        // the letters after it.
        e.addGroups({ QStringLiteral("KUCHYNE"), QStringLiteral("KUCHAŘI") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("ADMIN"));
        auto ed = groupsEditor(e);
        // Part of a name in small letters is enough: "kuchyn" leads to KUCHYNE and "kuchař" to
        // KUCHAŘI.
        e.f.dialogs->answerText(QStringLiteral("kuchyn"));
        ed->A_Find_GroupExecute();
        QCOMPARE(ed->currentName(), QStringLiteral("KUCHYNE"));
        e.f.dialogs->answerText(QStringLiteral("kuchař"));
        ed->A_Find_GroupExecute();
        QCOMPARE(ed->currentName(), QStringLiteral("KUCHAŘI"));
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Vyhledat skupinu: Název skupiny"));
        select(*ed, QStringLiteral("KUCHYNE"));

        QStringList listed, details;
        // Runs inside the hook call, while the addition is still under way, and collects the
        // visible labels that name a user. Such a label may be gone once the click returns, so it
        // can't be checked afterwards.
        e.hooks->onCall = [&](const QString&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (l->isVisible() && l->text().startsWith(QStringLiteral("Uživatel")))
                        details << l->text();
        };
        // The answer is just queued here and runs when the click on B_AddUser opens the dialog. It
        // notes every offered name and sets the selection of each item, so KRÁL is the sole one
        // chosen whatever was selected before.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LB_Users"));
            for (int i = 0; i < list->count(); ++i) {
                listed << list->item(i)->text();
                list->item(i)->setSelected(list->item(i)->text() == QStringLiteral("KRÁL"));
            }
            return int(mrOk);
        });
        ed->B_AddUser->click();
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Výběr uživatelů"));
        // Active users only, members and the built-in user left out.
        QVERIFY(!listed.contains(QStringLiteral("ADMIN")));
        QVERIFY(!listed.contains(QStringLiteral("ČENĚK")));
        QVERIFY(!listed.contains(QStringLiteral("¤")));
        QVERIFY(listed.contains(QStringLiteral("KRÁL")));
        // One user was added, so the collector ran for one hook call and saw one label.
        QCOMPARE(details, QStringList { "Uživatel: KRÁL" });
        QCOMPARE(e.hooks->calls, QStringList { "user_OnAddToGroup KRÁL KUCHYNE" });
        QCOMPARE(membersOf(e, QStringLiteral("KUCHYNE")), (QStringList { "ADMIN", "KRÁL" }));
        QCOMPARE(ed->Q_Members->RecordCount(), 2);

        // Removing a member calls a hook too. The collector refers to local lists that are
        // destroyed before Env, so it is taken off as soon as its result is checked.
        e.hooks->onCall = nullptr;
        // The removal works on the current row of the member list, so the cursor has to stand on
        // KRÁL and not on ADMIN.
        ed->Q_Members->Locate(QStringLiteral("UserName"), QStringLiteral("KRÁL"));
        e.f.dialogs->answerMessage(mrNo);
        ed->B_RemoveUser->click();
        QCOMPARE(e.messages().constLast(), QStringLiteral("Opravdu si přejete odebrat uživatele: KRÁL ze skupiny: KUCHYNE ?"));
        QCOMPARE(membersOf(e, QStringLiteral("KUCHYNE")).size(), 2);
        e.f.dialogs->answerMessage(mrYes);
        ed->B_RemoveUser->click();
        QCOMPARE(membersOf(e, QStringLiteral("KUCHYNE")), QStringList { "ADMIN" });
        QCOMPARE(e.hooks->calls.constLast(), QStringLiteral("user_OnRemoveFromGroup KRÁL KUCHYNE"));
    }

    void pagesRightsAndHooks()
    {
        Env e;
        e.addGroups({ QStringLiteral("KUCHYNE") });
        auto ed = groupsEditor(e);
        select(*ed, QStringLiteral("KUCHYNE"));
        QCOMPARE(ed->databasePage->kind, TDatabaseRightsPage::GroupsEditor);
        QVERIFY(ed->showPage(2));
        // The actions that create, change, load or save a whole group are locked while the
        // database rights page is shown, and come back on page 0.
        for (QAction* a : { ed->A_NewGroup, ed->A_NewGroupAsCopy, ed->A_RenameGroup, ed->A_DeleteGroup,
                 ed->A_LoadFromFile, ed->A_SaveToFile })
            QVERIFY(!a->isEnabled());
        // With the tables selected, right 0 is reported as read and right 2 as insert, each with 1
        // for switched on.
        ed->databasePage->LV_Tables->selectAll();
        ed->databasePage->toggleTableRight(0);
        ed->databasePage->toggleTableRight(2);
        QCOMPARE(e.hooks->calls,
            (QStringList { "group_setTableRead KUCHYNE DRUH 1", "group_setTableInsert KUCHYNE DRUH 1" }));
        // Leaving the page stores the database rights in the group's row.
        QVERIFY(ed->showPage(0));
        QVERIFY(ed->A_NewGroup->isEnabled());
        // The column was null or empty for the new group, so content here comes from the two
        // toggles above.
        QVERIFY(!groupBytes(e, QStringLiteral("KUCHYNE"), QStringLiteral("DBRightsCCF")).isEmpty());
        QVERIFY(ed->showPage(2));
        // All rights of a page ask first, Yes by default, naming the group.
        e.f.dialogs->answerMessage(mrNo);
        ed->A_NoDatabaseRights->trigger();
        QCOMPARE(e.messages().constLast(),
            QStringLiteral("Opravdu si přejete vypnout všechna databázová práva pro skupinu: KUCHYNE ?"));
        QCOMPARE(e.f.dialogs->messages.constLast().defaultResult, mrYes);
        QCOMPARE(ed->databasePage->tableMarks(*ed->databasePage->tableInfo(0)).contains(QLatin1Char('R')), true);
        // The mark R, set by the read toggle above, survived the answer No. The same action
        // answered with Yes has to remove it.
        e.f.dialogs->answerMessage(mrYes);
        ed->A_NoDatabaseRights->trigger();
        QVERIFY(!ed->databasePage->tableMarks(*ed->databasePage->tableInfo(0)).contains(QLatin1Char('R')));
        QVERIFY(ed->showPage(1));
        e.f.dialogs->answerMessage(mrNo);
        // For the menu and report pages just the question is checked; the answer No leaves their
        // rights alone.
        ed->A_VisibleAllMenuItems->trigger();
        QCOMPARE(e.messages().constLast(),
            QStringLiteral("Opravdu si přejete zapnout viditelnost všech položek menu pro skupinu: KUCHYNE ?"));
        QVERIFY(ed->showPage(3));
        e.f.dialogs->answerMessage(mrNo);
        ed->A_UnvisibleAllCategoriesAndReportstems->trigger();
        QCOMPARE(e.messages().constLast(),
            QStringLiteral("Opravdu si přejete vypnout viditelnost všech kategorií a sestav pro skupinu: KUCHYNE ?"));
        QVERIFY(ed->showPage(0));
    }

    void groupFiles()
    {
        Env e;
        QTemporaryDir folder;
        // The file lies in the temporary folder and is deleted with it when the test ends. Both
        // loads below read what the save wrote.
        const QString file = folder.filePath(QStringLiteral("kuchyne.grp"));
        e.addGroups({ QStringLiteral("KUCHYNE"), QStringLiteral("POKLADNA") });
        storeGroupContainer(e, QStringLiteral("KUCHYNE"), QStringLiteral("MenuRightsCCF"), QStringLiteral("A_Tisk"));
        // The trailing blanks are there on purpose: the saved file has to hold the comment without
        // them.
        e.execute(QStringLiteral("update SYS_GRP set GComment = 'vaří  ' where GroupName = 'KUCHYNE'"));
        auto ed = groupsEditor(e);
        select(*ed, QStringLiteral("KUCHYNE"));
        e.f.dialogs->answerFile(file);
        ed->A_SaveToFileExecute();
        QCOMPARE(e.f.dialogs->files.constLast().defaultExtension, QStringLiteral("grp"));
        TGContainerPtr saved = TGConfigurationContainer::Create();
        saved->loadFromFile(file);
        // The test filled MenuRightsCCF alone, yet the file must hold a container for each of the
        // four rights columns. Checking isContainer also rules out a plain value under the same
        // name.
        for (const char* c : { "CustomRightsCCF", "MenuRightsCCF", "DBRightsCCF", "RMRightsCCF" })
            QVERIFY(saved->currentFindElement(QString::fromLatin1(c)) && saved->currentFindElement(QString::fromLatin1(c))->isContainer());
        QCOMPARE(saved->currentGetString(QStringLiteral("GComment")), QStringLiteral("vaří"));

        // Loaded under a new name.
        e.f.dialogs->answerFile(file);
        e.f.dialogs->answerText(QStringLiteral("nová"));
        ed->A_LoadFromFileExecute();
        QCOMPARE(ed->currentName(), QStringLiteral("NOVÁ"));
        QCOMPARE(groupBytes(e, QStringLiteral("NOVÁ"), QStringLiteral("MenuRightsCCF")),
            groupBytes(e, QStringLiteral("KUCHYNE"), QStringLiteral("MenuRightsCCF")));
        // For a loaded group the last word is the new group itself, not the group selected before
        // as with New.
        QCOMPARE(e.hooks->calls.constLast(), QStringLiteral("group_onCreate NOVÁ 0 NOVÁ"));

        // Onto an existing group: asked first; No asks the name again.
        e.f.dialogs->messages.clear();
        // One file answer serves two rounds of questions. POKLADNA exists, so the first round ends
        // in No and leads back to the name; the second ends in Yes and overwrites the group.
        e.f.dialogs->answerFile(file);
        e.f.dialogs->answerText(QStringLiteral("pokladna"));
        e.f.dialogs->answerMessage(mrNo);
        e.f.dialogs->answerText(QStringLiteral("pokladna"));
        e.f.dialogs->answerMessage(mrYes);
        ed->A_LoadFromFileExecute();
        QCOMPARE(e.messages(),
            (QStringList { "Přejete si existující skupinu přepsat?", "Přejete si existující skupinu přepsat?" }));
        QCOMPARE(ed->currentName(), QStringLiteral("POKLADNA"));
        QCOMPARE(groupBytes(e, QStringLiteral("POKLADNA"), QStringLiteral("MenuRightsCCF")),
            groupBytes(e, QStringLiteral("KUCHYNE"), QStringLiteral("MenuRightsCCF")));
        QCOMPARE(e.scalar(QStringLiteral("select GComment from SYS_GRP where GroupName = 'POKLADNA'")).toString(),
            QStringLiteral("vaří"));
        // Overwriting must reuse the name's place and not leave a second row with the same name.
        QCOMPARE(groups(e).count(QStringLiteral("POKLADNA")), 1);
    }

    void panelSizesAndOpening()
    {
        Env e;
        {
            // The inner scope destroys the editor before the settings are examined, so the values
            // below come from what it stored and not from a live form.
            auto ed = groupsEditor(e);
            ed->setPanelSize(TDatabaseGroupsEditorForm::GroupListPanel, 250);
            ed->setPanelSize(TDatabaseGroupsEditorForm::P_Poznamka, 300);
            ed->A_CloseExecute();
        }
        const TGConfigurationContainer* ws = e.settings->currentFindElement(QStringLiteral("WindowState"));
        QVERIFY(ws);
        QCOMPARE(ws->currentFindElement(QStringLiteral("GroupListPanel.Width"))->asInteger(), 250);
        QCOMPARE(ws->currentFindElement(QStringLiteral("P_Poznamka.Width"))->asInteger(), 300);
        // This panel's size was never set, so no entry may be written for it.
        QVERIFY(!ws->currentFindElement(QStringLiteral("P_ZakladniUdaje_Top.Height")));
        // A fresh editor on the same settings takes up the stored width.
        QCOMPARE(groupsEditor(e)->panelSize(TDatabaseGroupsEditorForm::GroupListPanel), 250);

        // The security dialogs open it on their own context; the set-up's
        // "Skupiny" button is there under full security.
        TGConfigurationContainer* expected
            = e.module->security->userSettingCCF->setContext(QStringLiteral("\\SecurityDialogs\\GroupsEditor"), true);
        // The context goes back to the root, so the editor can reach the expected container only
        // by the opening code's own path.
        e.module->security->userSettingCCF->setContext(QStringLiteral("\\"), false);
        // Stays null if another kind of dialog opens, and then the comparison fails. It compares
        // addresses: the editor must use the very same container, not an equal one.
        TGConfigurationContainer* given = nullptr;
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            if (auto* form = dynamic_cast<TDatabaseGroupsEditorForm*>(dialog))
                given = form->ccf;
            return int(mrCancel);
        });
        e.hooks->editGroups(nullptr, e.menu.get(), {});
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Editor skupin uživatelů"));
        QCOMPARE(given, expected);

        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        QVERIFY(!form->B_Groups->isHidden());
        // Type 0 switches the button off and type 2 switches it on. It stays visible throughout,
        // which is why hidden and enabled are checked separately.
        form->RB_Type[0]->click();
        QVERIFY(!form->B_Groups->isEnabled());
        form->RB_Type[2]->click();
        QVERIFY(form->B_Groups->isEnabled());
        // The same title is already last in the list from the opening above, so the title alone
        // wouldn't prove that the button opened anything. The count does.
        const qsizetype before = e.f.dialogs->dialogs.size();
        form->B_Groups->click();
        QCOMPARE(e.f.dialogs->dialogs.size(), before + 1);
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Editor skupin uživatelů"));
    }

    void screenshot()
    {
        // Writes a picture for viewing and compares nothing, so it is skipped unless the
        // environment variable names a folder.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        e.addGroups({ QStringLiteral("KUCHYNE"), QStringLiteral("POKLADNA") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("KRÁL"));
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("ČENĚK"));
        e.execute(QStringLiteral("update SYS_GRP set GComment = 'kuchaři a vedoucí' where GroupName = 'KUCHYNE'"));
        auto ed = groupsEditor(e);
        select(*ed, QStringLiteral("KUCHYNE"));
        ed->show();
        // Lets the pending show and layout events run before the form is grabbed.
        QApplication::processEvents();
        QVERIFY(ed->grab().save(folder + QStringLiteral("/groups_editor.png")));
    }
};

int main(int argc, char** argv)
{
    // QApplication reads the variable when it is constructed, so it must be set before that. A
    // platform chosen by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestGroupsEditor test;
    // The result is the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_groups_editor.moc"
