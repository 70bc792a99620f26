/*
 * Runs the editor's new, copy, rename and delete actions with answers queued in the order in which
 * the dialogs will ask. The outcome is checked from several sides: messages shown or exceptions
 * raised, hooks recorded, and rows read back from the tables. Each test builds its own Env, so
 * nothing carries over between them. The failure cases plant SQLite triggers that abort one step,
 * then check that the steps around it left no trace.
 */
#include "UsersEditorFixture.h"

#include "foundation/DateTimeValue.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

using namespace uetest;

namespace {

// A new user's dialog shows this text with a request for another name added and asks again; rename
// raises it alone as an exception.
const QString Exists = QStringLiteral("Uživatel s takovým názvem již existuje!");

// Rows of the six tables that the user owns.
void addOwnedRows(Env& e, const QString& user)
{
    // The first two tables keep the owner in OwnerName, the other four in UserName. One row goes
    // into each, which owners() relies on.
    e.execute(QStringLiteral("insert into SYS_RMRC (applicationID, ManagerNumber, CategoryName, OwnerName) values "
                             "('TESTAPP', 1, 'KAT', ?)"),
        { user });
    e.execute(QStringLiteral("insert into SYS_RMRE (applicationID, ManagerNumber, CategoryName, ReportName, OwnerName) "
                             "values ('TESTAPP', 1, 'KAT', 'S1', ?)"),
        { user });
    e.execute(QStringLiteral("insert into SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, FilterName) "
                             "values ('TESTAPP', ?, 0, 'TB', 'F')"),
        { user });
    e.execute(QStringLiteral("insert into SYS_RPT (applicationID, UserName, BrowserClassName, ReportName) values "
                             "('TESTAPP', ?, 'TB', 'R')"),
        { user });
    e.execute(QStringLiteral("insert into SYS_EXPT (applicationID, UserName, BrowserClassName, ReportName) values "
                             "('TESTAPP', ?, 'TB', 'E')"),
        { user });
    e.execute(QStringLiteral("insert into SYS_RMCF (applicationID, UserName, TypeNumber, BrowserClassName, FilterName) "
                             "values ('TESTAPP', ?, 1, 'KAT', 'F')"),
        { user });
}

// "table=owner" of the six tables' rows.
QStringList owners(Env& e, bool withExports = true)
{
    QStringList out;
    // The query has no condition and takes the first row, so it tells the owner only while the
    // table holds a single row. An empty table would give "SYS_FLT=" with nothing after the sign.
    for (const char* t : { "SYS_FLT", "SYS_RPT", "SYS_EXPT", "SYS_RMCF" }) {
        // Skipped for the test that drops this table, where the query itself would fail.
        if (!withExports && QByteArray(t) == "SYS_EXPT")
            continue;
        out << QString::fromLatin1(t) + QLatin1Char('=')
                + e.scalar(QStringLiteral("select UserName from ") + QString::fromLatin1(t)).toString().trimmed();
    }
    for (const char* t : { "SYS_RMRC", "SYS_RMRE" })
        out << QString::fromLatin1(t) + QLatin1Char('=')
                + e.scalar(QStringLiteral("select OwnerName from ") + QString::fromLatin1(t)).toString().trimmed();
    return out;
}

} // namespace

class TestUsersEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- new

    void newUserNames()
    {
        Env e;
        auto ed = e.editor();
        // The selected user matters even without copying: the hook below gets KRÁL as its third
        // argument, with the copy flag 0.
        Env::select(*ed, QStringLiteral("KRÁL"));
        // The empty answer brings the message and a second question. The next answer is trimmed
        // and upper-cased, "  novák " to "NOVÁK".
        e.f.dialogs->answerText(QStringLiteral(""));
        e.f.dialogs->answerText(QStringLiteral("  novák "));
        ed->A_NewUserExecute();
        QCOMPARE(e.messages(), QStringList { "Název musí být zadán" });
        QVERIFY(e.users().contains(QStringLiteral("NOVÁK")));
        QCOMPARE(ed->currentUserName(), QStringLiteral("NOVÁK"));
        // Two columns in one number: active 1 and admin 0 give 1 * 10 + 0 = 10. An active
        // administrator would give 11, an inactive ordinary user 0.
        QCOMPARE(e.count("select GActive * 10 + GAdmin from SYS_USR where UserName = 'NOVÁK'"), 10);
        QCOMPARE(e.hooks->calls, QStringList { "user_onCreate NOVÁK 0 KRÁL" });
        // Any case of an existing name is refused, accented letters included.
        for (const char* typed : { "novák", "Novák", "čeněk" }) {
            e.f.dialogs->messages.clear();
            e.f.dialogs->answerText(QString::fromUtf8(typed));
            // A refused name is asked for again, so a cancel has to be waiting to end the action.
            e.f.dialogs->answerText(QString(), mrCancel);
            ed->A_NewUserExecute();
            QCOMPARE(e.messages(), QStringList { Exists + QStringLiteral(" Zadejte jiný název.") });
        }
        // "SPRÁVCE" is the structure's own first user.
        QCOMPARE(e.users(), (QStringList { "ADMIN", "KRÁL", "NOVÁK", "SPRÁVCE", "¤", "ČENĚK" }));
        QVERIFY(ed->userNameExists(QStringLiteral("čeněk")));
    }

    void copyTakesRightsPasswordAndMemberships()
    {
        Env e;
        e.storeContainer(QStringLiteral("KRÁL"), QStringLiteral("DBRightsCCF"), QStringLiteral("DRUH"));
        e.storeContainer(QStringLiteral("KRÁL"), QStringLiteral("UserSettingCCF"), QStringLiteral("Nastaveni"));
        e.addGroups({ QStringLiteral("KUCHYNE"), QStringLiteral("POKLADNA") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("KRÁL"));
        e.addMember(QStringLiteral("POKLADNA"), QStringLiteral("KRÁL"));
        auto ed = e.editor();
        // The selected row is the source of the copy.
        Env::select(*ed, QStringLiteral("KRÁL"));
        e.f.dialogs->answerText(QStringLiteral("kopie"));
        ed->A_NewUserAsCopyExecute();
        // The flag 1 tells a copy from the plain new user, which reports 0.
        QCOMPARE(e.hooks->calls, QStringList { "user_onCreate KOPIE 1 KRÁL" });
        // The stored bytes must be identical, the password's included. MenuRightsCCF isn't filled
        // by this test, so the check below is needed to show that at least the password comparison
        // isn't between two empty values.
        for (const char* column : { "Passwd", "DBRightsCCF", "UserSettingCCF", "MenuRightsCCF" })
            QCOMPARE(e.bytes(QStringLiteral("KOPIE"), QString::fromLatin1(column)),
                e.bytes(QStringLiteral("KRÁL"), QString::fromLatin1(column)));
        QVERIFY(!e.bytes(QStringLiteral("KOPIE"), QStringLiteral("Passwd")).isEmpty());
        QCOMPARE(e.groupsOf(QStringLiteral("KOPIE")), (QStringList { "KUCHYNE", "POKLADNA" }));
        // The source keeps its groups: memberships are copied, not moved.
        QCOMPARE(e.groupsOf(QStringLiteral("KRÁL")), (QStringList { "KUCHYNE", "POKLADNA" }));

        // A membership copy that fails leaves no new user.
        e.execute(QStringLiteral("CREATE TRIGGER NO_COPY BEFORE INSERT ON SYS_GRPM WHEN NEW.UserName = 'DRUHA' "
                                 "BEGIN SELECT RAISE(ABORT, 'zakázáno'); END"));
        e.f.dialogs->answerText(QStringLiteral("druha"));
        QVERIFY(failureOf([&] { ed->A_NewUserAsCopyExecute(); }).contains(QStringLiteral("zakázáno")));
        QVERIFY(!e.users().contains(QStringLiteral("DRUHA")));
        // The table being right is not enough: the form's dataset must also have left insert mode
        // and must not hold the abandoned row.
        QVERIFY(ed->Q_Users->State() == dsBrowse);
        QVERIFY(!ed->Q_Users->Locate(QStringLiteral("UserName"), QStringLiteral("DRUHA")));
    }

    // ---- rename and delete

    void renameAndDelete()
    {
        Env e;
        e.addGroups({ QStringLiteral("KUCHYNE") });
        e.addMember(QStringLiteral("KUCHYNE"), QStringLiteral("KRÁL"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("ADMIN"));
        // ADMIN is the one logged in. Both actions refuse without a question, so no answer is
        // queued.
        QCOMPARE(failureOf([&] { ed->A_RenameUserExecute(); }), QStringLiteral("Nelze přejmenovat aktuálního uživatele!"));
        QCOMPARE(failureOf([&] { ed->A_DeleteUserExecute(); }), QStringLiteral("Nelze zrušit aktuálního uživatele!"));
        Env::select(*ed, QStringLiteral("KRÁL"));
        // Upper-cased, this is the name he already has. It counts neither as a duplicate nor as a
        // rename, so no hook is called.
        e.f.dialogs->answerText(QStringLiteral("král"));
        ed->A_RenameUserExecute();
        QVERIFY(e.hooks->calls.isEmpty());
        e.f.dialogs->answerText(QStringLiteral("čeněk"));
        // One answer is enough here, because rename gives up with an exception instead of asking
        // again.
        QCOMPARE(failureOf([&] { ed->A_RenameUserExecute(); }), Exists);
        e.f.dialogs->answerText(QStringLiteral(" "));
        QCOMPARE(failureOf([&] { ed->A_RenameUserExecute(); }), QStringLiteral("Název musí být zadán"));
        e.f.dialogs->answerText(QStringLiteral("svoboda"));
        ed->A_RenameUserExecute();
        // A single entry also shows that the refused attempts before it reached no hook.
        QCOMPARE(e.hooks->calls, QStringList { "user_onRename KRÁL SVOBODA" });
        // The membership was stored under KRÁL and has to follow the new name.
        QCOMPARE(e.groupsOf(QStringLiteral("SVOBODA")), QStringList { "KUCHYNE" });
        QCOMPARE(ed->currentUserName(), QStringLiteral("SVOBODA"));

        // Delete: asked with No as the default, then his rows go to "¤".
        addOwnedRows(e, QStringLiteral("SVOBODA"));
        e.f.dialogs->answerMessage(mrNo);
        ed->A_DeleteUserExecute();
        QCOMPARE(e.messages().constLast(), QStringLiteral("Opravdu si přejete zrušit uživatele:  SVOBODA ?"));
        QCOMPARE(e.f.dialogs->messages.constLast().defaultResult, mrNo);
        QVERIFY(e.users().contains(QStringLiteral("SVOBODA")));
        e.f.dialogs->answerMessage(mrYes);
        ed->A_DeleteUserExecute();
        QVERIFY(!e.users().contains(QStringLiteral("SVOBODA")));
        QCOMPARE(owners(e), (QStringList { "SYS_FLT=¤", "SYS_RPT=¤", "SYS_EXPT=¤", "SYS_RMCF=¤", "SYS_RMRC=¤",
                                "SYS_RMRE=¤" }));
        // The whole table can be counted, as the one membership in it was his.
        QCOMPARE(e.count("select count(*) from SYS_GRPM"), 0);
        QCOMPARE(e.hooks->calls.constLast(), QStringLiteral("user_onDelete SVOBODA"));
    }

    void deleteWithoutExportsTable()
    {
        Env e;
        addOwnedRows(e, QStringLiteral("KRÁL"));
        // Dropped only after the rows are in, since addOwnedRows also writes to this table. The
        // delete has to hand over the other five without it.
        e.execute(QStringLiteral("DROP TABLE SYS_EXPT"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        e.f.dialogs->answerMessage(mrYes);
        ed->A_DeleteUserExecute();
        QVERIFY(!e.users().contains(QStringLiteral("KRÁL")));
        QCOMPARE(owners(e, false),
            (QStringList { "SYS_FLT=¤", "SYS_RPT=¤", "SYS_RMCF=¤", "SYS_RMRC=¤", "SYS_RMRE=¤" }));
    }

    void failedDeleteLeavesTheOwners()
    {
        Env e;
        addOwnedRows(e, QStringLiteral("KRÁL"));
        // With no condition, it refuses the deletion of any user. The abort takes back the DELETE
        // alone, so owners already changed to "¤" must be restored by a rollback.
        e.execute(QStringLiteral("CREATE TRIGGER NO_DELETE BEFORE DELETE ON SYS_USR BEGIN SELECT RAISE(ABORT, "
                                 "'zakázáno'); END"));
        auto ed = e.editor();
        Env::select(*ed, QStringLiteral("KRÁL"));
        e.f.dialogs->answerMessage(mrYes);
        QVERIFY(failureOf([&] { ed->A_DeleteUserExecute(); }).contains(QStringLiteral("zakázáno")));
        QVERIFY(e.users().contains(QStringLiteral("KRÁL")));
        QCOMPARE(owners(e), (QStringList { "SYS_FLT=KRÁL", "SYS_RPT=KRÁL", "SYS_EXPT=KRÁL", "SYS_RMCF=KRÁL",
                                "SYS_RMRC=KRÁL", "SYS_RMRE=KRÁL" }));
        // A transaction left open would take in whatever is executed next on this connection.
        QVERIFY(!e.module->Connection->InTransaction());
    }
};

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen;
    // "offscreen" lets the forms run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUsersEditor test;
    // The result is nonzero when tests fail, and becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_users_editor.moc"
