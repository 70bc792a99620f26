/*
 * Tests the restriction of users and groups to a list of access group codes, from the text that
 * holds the list to its effect on a query. The first cases call the text and filter functions
 * directly, without a database; the others open an Env and work the real editor forms through
 * showAccessGroups and move. A restriction starts as text held by the page and reaches the rights
 * of the user or group row when the page is left, the row changes or the editor closes. An editor
 * must therefore stand on the wanted row before its page is shown, and must store before the
 * result is read back.
 */
#include "AccessGroupFixture.h"

#include "admin/AdminClasses.h"
#include "admin/Administration.h"
#include "admin/RefektaSecurityDialogs.h"
#include "admin/SecuritySetupForm.h"
#include "frame/ClassRegistry.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace agtest;

namespace {

// Quoting function handed to both filter builders: it doubles the apostrophes and then adds the
// outer ones, so O'B becomes 'O''B'.
QString sqlLiteral(const QString& code)
{
    // QString::replace changes the string in place and the parameter is const, hence the copy.
    QString doubled = code;
    return QLatin1Char('\'') + doubled.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

// Qt Test runs a slot ending in _data first, to fill the table for the slot named without that
// ending. The database cases each open an Env of their own, so none depends on rights stored by
// another.
class TestAccessGroupRights : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the restriction text and the two filters, by hand

    void restrictionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("op"); // "+" adds, "-" removes
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("result");
        QTest::newRow("first") << ""
                               << "+"
                               << "A"
                               << "A";
        // With or without a final separator the new code is joined by exactly one, and the result
        // ends without one.
        QTest::newRow("two without ;") << "A;B"
                                       << "+"
                                       << "C"
                                       << "A;B;C";
        QTest::newRow("two with ;") << "A;B;"
                                    << "+"
                                    << "C"
                                    << "A;B;C";
        // An empty code adds nothing, not even a separator; "A;" here would be a failure.
        QTest::newRow("empty code") << "A"
                                    << "+"
                                    << ""
                                    << "A";
        QTest::newRow("remove first") << "A;B"
                                      << "-"
                                      << "A"
                                      << "B";
        // A successful removal rebuilds the list from its non-empty words, so "A;;B;" without B is
        // plain "A".
        QTest::newRow("remove skips empty words") << "A;;B;"
                                                  << "-"
                                                  << "B"
                                                  << "A";
        // Taking out the only code leaves an empty text, which the filters below treat as no
        // restriction.
        QTest::newRow("remove the last") << "A"
                                         << "-"
                                         << "A"
                                         << "";
        // When the code is not in the list the text comes back untouched, so the doubled separator
        // stays, unlike in the removal of B above.
        QTest::newRow("remove absent") << "A;;B"
                                       << "-"
                                       << "X"
                                       << "A;;B";
    }
    void restrictionTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, op);
        QFETCH(QString, code);
        QFETCH(QString, result);
        QCOMPARE(
            op == QLatin1String("+") ? AccessGroupTextWithCode(text, code) : AccessGroupTextWithoutCode(text, code),
            result);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("assigned");
        // Without codes nothing is restricted: an empty filter lists every group as available, and
        // (0=1), which no row can meet, keeps the assigned side empty.
        QTest::newRow("none") << ""
                              << ""
                              << "(0=1)";
        // Separators alone count as no codes; the text is not empty, so a mere test for an empty
        // string would not be enough.
        QTest::newRow("only separators") << ";;"
                                         << ""
                                         << "(0=1)";
        // Empty words are dropped before quoting, so no '' gets into the IN list. The two
        // conditions differ only by NOT, which puts a group on one side or the other.
        QTest::newRow("two") << "A;;B;"
                             << "NOT (Kod IN ('A','B'))"
                             << "Kod IN ('A','B')";
        // Undoubled, the apostrophe would end the SQL literal after the O.
        QTest::newRow("apostrophe") << "O'B"
                                    << "NOT (Kod IN ('O''B'))"
                                    << "Kod IN ('O''B')";
    }
    void filters()
    {
        QFETCH(QString, text);
        QFETCH(QString, available);
        QFETCH(QString, assigned);
        // The quoting function is a parameter, which lets this case run without a connection.
        QCOMPARE(AvailableAccessGroupsFilter(text, sqlLiteral), available);
        QCOMPARE(AssignedAccessGroupsFilter(text, sqlLiteral), assigned);
    }

    // ---- the page over the database

    void movesOnThePage()
    {
        Env e;
        if (!e.open())
            return;
        auto ed = e.users();
        // The page shows the rights of the current row, so the user is chosen before the page is
        // opened.
        QVERIFY(ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("KRAL")));
        QCOMPARE(ed->PageControl->tabText(ed->accessGroups->pageIndex), QStringLiteral("Přístupové skupiny"));
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        QVERIFY(form);
        QCOMPARE(form->metaObject()->className(), "TSForm_ExtendedDatabaseUsersEditor_AccessGroups");
        // No restriction: every group on the left, none on the right.
        QCOMPARE(ed->getAssignedAccessGroupsFilter(), QStringLiteral("(0=1)"));
        QCOMPARE(codesOf(form->GetLeftBrowser()), (QStringList { "A", "B", "C", "O'B" }));
        QCOMPARE(codesOf(form->GetRightBrowser()), QStringList());
        // Both browsers serve only for choosing, so the actions that would add, edit or delete
        // groups, or change the filter, must be hidden and disabled. The failure message names the
        // action concerned.
        for (TAbstractNestedShiftBrowser* side : { form->GetLeftBrowser(), form->GetRightBrowser() })
            for (QAction* a : { side->A_NewRecord, side->A_NewRecordFromCopy, side->A_EditRecord, side->A_DeleteRecord,
                     side->A_FilterSetting })
                QVERIFY2(!a->isVisible() && !a->isEnabled(), qPrintable(a->objectName()));

        // True moves codes to the right and adds them to the restriction, false moves them back
        // and removes them. The page's text follows at once, before anything is stored.
        move(form, { "A", "B" }, true);
        QCOMPARE(ed->accessGroups->restriction(), QStringLiteral("A;B"));
        QCOMPARE(codesOf(form->GetRightBrowser()), (QStringList { "A", "B" }));
        move(form, { "A" }, false);
        QCOMPARE(ed->accessGroups->restriction(), QStringLiteral("B"));
        QCOMPARE(codesOf(form->GetLeftBrowser()), (QStringList { "A", "C", "O'B" }));
        // A code with an apostrophe still gives a filter that lists it.
        move(form, { "O'B" }, true);
        // A new code goes to the end of the text: "B" becomes "B;O'B".
        QCOMPARE(ed->accessGroups->restriction(), QStringLiteral("B;O'B"));
        QCOMPARE(codesOf(form->GetRightBrowser()), (QStringList { "B", "O'B" }));
        QCOMPARE(codesOf(form->GetLeftBrowser()), (QStringList { "A", "C" }));
        // Leaving the page stores it.
        ed->PageControl->setCurrentIndex(0);
        // Read from the database, not from the page, so it proves that the change of tab stored
        // the text.
        QCOMPARE(e.restrictionOf(QStringLiteral("KRAL")), QStringLiteral("B;O'B"));
        // Every group back: nothing of the restriction is left after the store.
        showAccessGroups(*ed, *ed->accessGroups);
        form->MoveAllRecordsLeft();
        QCOMPARE(codesOf(form->GetRightBrowser()), QStringList());
        // Closing the editor stores too, without leaving the page first.
        ed->A_CloseExecute();
        QCOMPARE(e.restrictionOf(QStringLiteral("KRAL")), QStringLiteral("-"));
        QVERIFY(e.messageTexts().isEmpty());
    }

    // The page writes the restriction alone; a failing store keeps the
    // page; another row shows its own groups.
    void pageProtocol()
    {
        Env e;
        if (!e.open())
            return;
        // KRAL starts with a value beside the place of the restriction and with a right on another
        // object. Both must survive when the page stores its text.
        TGContainerPtr rights = TGConfigurationContainer::Create();
        TGConfigurationContainer* kod = NeedChildContainer(
            NeedChildContainer(rights.get(), QStringLiteral("PristupovaSkupinaOsob")), QStringLiteral("Kod"));
        kod->currentSetInteger(QStringLiteral("__RT__"), 1, true);
        NeedChildContainer(rights.get(), QStringLiteral("Osoba"))
            ->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        e.storeRights(QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF"), *rights);
        // NOVAK gets a restriction of his own, C, so that the change of row at the end has
        // something different to show.
        TGContainerPtr novak = TGConfigurationContainer::Create();
        NeedChildContainer(
            NeedChildContainer(novak.get(), QStringLiteral("PristupovaSkupinaOsob")), QStringLiteral("Kod"))
            ->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("C"), true);
        e.storeRights(QStringLiteral("NOVAK"), QStringLiteral("DBRightsCCF"), *novak);

        auto ed = e.users();
        QVERIFY(ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("KRAL")));
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        move(form, { "A" }, true);
        ed->PageControl->setCurrentIndex(0);
        // The new tab stays current because the store succeeded; compare the failing store below.
        QCOMPARE(ed->PageControl->currentIndex(), 0);
        TGContainerPtr stored = e.rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName"),
            QStringLiteral("KRAL"), QStringLiteral("DBRightsCCF"));
        QCOMPARE(Env::at(*stored, QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("Kod"),
                     QStringLiteral("__RESTRICTION__")),
            QStringLiteral("A"));
        // Env::at gives the value as text, so the integer 1 is compared with "1".
        QCOMPARE(
            Env::at(*stored, QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("Kod"), QStringLiteral("__RT__")),
            QStringLiteral("1"));
        QVERIFY(stored->currentFindElement(QStringLiteral("Osoba"))
                    ->currentGetBooleanDefault(QStringLiteral("__READ__"), false));

        // A store that fails keeps the page and shows why.
        e.data().Execute(QStringLiteral("CREATE TRIGGER NoRights BEFORE UPDATE ON SYS_USR BEGIN "
                                        "SELECT RAISE(ABORT, 'zakázáno'); END"));
        showAccessGroups(*ed, *ed->accessGroups);
        // The trigger aborts updates of SYS_USR, so this change can be made on the page but not
        // stored.
        move(form, { "B" }, true);
        // Cleared so that the single message counted below can only come from the failing store.
        e.dialogs->messages.clear();
        ed->PageControl->setCurrentIndex(0);
        // The tab returns to the access groups page, where the unsaved change is still held.
        QCOMPARE(ed->PageControl->currentIndex(), ed->accessGroups->pageIndex);
        QCOMPARE(e.messageTexts().size(), 1);
        QVERIFY2(e.messageTexts().constFirst().contains(QStringLiteral("zakázáno")),
            qPrintable(e.messageTexts().constFirst()));
        // With the trigger gone, the change of row can store what was held back.
        e.data().Execute(QStringLiteral("DROP TRIGGER NoRights"));

        // Moving to another row stores this one and shows that row's groups.
        QVERIFY(ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("NOVAK")));
        // A comes from the first store, and B is the change that failed before and was kept:
        // together "A;B".
        QCOMPARE(e.restrictionOf(QStringLiteral("KRAL")), QStringLiteral("A;B"));
        // The form shown for KRAL is filled again for NOVAK, with no new call of showAccessGroups.
        QCOMPARE(codesOf(form->GetRightBrowser()), (QStringList { "C" }));
        QCOMPARE(codesOf(form->GetLeftBrowser()), (QStringList { "A", "B", "O'B" }));
    }

    // The same page in the groups editor: its rows are in SYS_GRP under GroupName, and closing the
    // editor straight from the page must store them.
    void groupsEditorPage()
    {
        Env e;
        if (!e.open())
            return;
        auto ed = e.groups();
        QVERIFY(ed->Q_Rows->Locate(QStringLiteral("GroupName"), QStringLiteral("SKUPINA")));
        TAccessGroupsShiftForm* form = showAccessGroups(*ed, *ed->accessGroups);
        QCOMPARE(form->metaObject()->className(), "TSForm_ExtendedDatabaseGroupsEditor_AccessGroups");
        move(form, { "C" }, true);
        ed->A_CloseExecute();
        QCOMPARE(Env::at(*e.rightsOf(QStringLiteral("SYS_GRP"), QStringLiteral("GroupName"), QStringLiteral("SKUPINA"),
                             QStringLiteral("DBRightsCCF")),
                     QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("Kod"), QStringLiteral("__RESTRICTION__")),
            QStringLiteral("C"));
    }

    // ---- the effect in the data module

    void restrictedUserSeesOnlyHisGroups()
    {
        Env e;
        if (!e.open())
            return;
        {
            // The block destroys the editor before the login below changes the user.
            auto ed = e.users();
            QVERIFY(ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("KRAL")));
            move(showAccessGroups(*ed, *ed->accessGroups), { "A" }, true);
            ed->A_CloseExecute();
        }
        // The name is typed in lower case although the row holds KRAL.
        QVERIFY(e.login(QStringLiteral("kral"), QStringLiteral("Heslo2")));
        const QString condition = e.module->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("PracovniPomer"), false);
        // An empty condition would mean no restriction, and would also leave the select below with
        // a bare "where".
        QVERIFY(!condition.isEmpty());
        // The condition must work as it stands in a where clause. With group A alone, only the one
        // expected employment remains.
        QCOMPARE(e.column(QStringLiteral("select OsobniCislo from PracovniPomer where ") + condition),
            (QStringList { kPrepaid.OsobniCislo }));
    }

    // ---- registration

    void registration()
    {
        Env e;
        if (!e.open())
            return;
        TFrameClassRegistry& registry = FrameClassRegistry();
        // The registry is reached through a global function, so it is emptied before and after the
        // case, to keep its entries apart from others.
        registry.clear();
        registerAdminClasses(registry);
        std::unique_ptr<ISecurityDialogs> dialogs = CreateSecurityDialogs(e.module->security.get());
        // The factory returns the interface, so only the cast shows which class it made.
        QVERIFY(dynamic_cast<TRefektaSecurityDialogs*>(dialogs.get()));

        // The set-up's editors are the extended ones.
        QStringList opened;
        // Queued answers are used in the order in which dialogs open. The set-up dialog takes this
        // one, and its two clicks open the editors while it is still running.
        e.dialogs->answerDialog([](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("B_Users"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("B_Groups"))->click();
            return int(mrCancel);
        });
        // One answer for each editor; it notes the class name and cancels, which lets the next
        // click go on.
        for (int i = 0; i < 2; ++i)
            e.dialogs->answerDialog([&](QDialog* dialog) {
                opened << QString::fromLatin1(dialog->metaObject()->className());
                return int(mrCancel);
            });
        TAdministration administration;
        // A cancelled set-up returns false.
        QVERIFY(!administration.securitySetupDialog(nullptr, e.module->security.get(), e.menu.get(), {}));
        QCOMPARE(opened, (QStringList { "TExtendedDatabaseUsersEditorForm", "TExtendedDatabaseGroupsEditorForm" }));

        // The modal entry opens the one user.
        int rows = 0;
        e.dialogs->answerDialog([&](QDialog* dialog) {
            // Three outcomes are kept apart: 1 for the right single row, -1 for other contents,
            // and 0 when no such editor opened.
            if (auto* ed = qobject_cast<TExtendedDatabaseUsersEditorForm*>(dialog))
                rows = ed->Q_Users->RecordCount() == 1 && ed->currentUserName() == QLatin1String("NOVAK") ? 1 : -1;
            return int(mrCancel);
        });
        // The argument is in mixed case while the editor must report NOVAK.
        QVariantMap args { { QStringLiteral("OnlyUserName"), QStringLiteral("Novak") } };
        TModalEntry entry = registry.modalEntry(QStringLiteral("TExtendedDatabaseUsersEditorForm"));
        QVERIFY(entry);
        entry(nullptr, nullptr, args);
        QCOMPARE(rows, 1);
        registry.clear();
    }
};

// Supplies main with the application object that the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestAccessGroupRights)
#include "tst_access_group_rights.moc"
