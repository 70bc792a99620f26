/*
 * Drives the connection parameters dialog on its Firebird page with scripted answers, then checks
 * the messages, the dialog's result and the database file left on disk. Each case builds an Env,
 * opens a dialog from it and picks connection type index 2 before filling the page. Answers have
 * to be queued before the action is triggered, because the questions come up inside trigger().
 * Cases that reach the server take the account from FB_USER and FB_PASSWORD, and go through
 * testdb::skipOrFail when there is no server.
 */
#include "admin/DBConnectionParametersDialog.h"
#include "admin/tests/connection_dialog/ConnectionDialogFixture.h"
#include "database/DBUtils.h"
#include "database/DatabaseConnectionParameters.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// The connection dialog against the Firebird server of the tests: a
// process of its own, since the server's and the embedded engine's start
// cost most of its time.

using namespace conntest;

namespace {

// The server's location of a new file in the Firebird work folder; empty
// (the case skipped or failed) without a server.
QString firebirdFile(const QString& name)
{
    const QString work = qEnvironmentVariable("FB_WORKDIR");
    if (qEnvironmentVariable("FB_HOST").isEmpty() || work.isEmpty())
        return {};
    // The UUID gives a new folder name per call, as in <work>/<32 hex digits>/novy.fdb, so a file
    // of an earlier run cannot be in the way. Just the path is composed here; neither the folder
    // nor the file is made.
    return QDir(work).filePath(QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/') + name);
}

// A macro and not a function: the return has to leave the test slot itself, and __LINE__ then
// gives the line of the case. It fits functions returning void.
#define NEED_FIREBIRD(file)                                                                                            \
    if ((file).isEmpty()) {                                                                                            \
        testdb::skipOrFail(                                                                                            \
            QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)"), __FILE__, __LINE__);     \
        return;                                                                                                        \
    }

// Page size and character set of a local Firebird file.
QPair<int, QString> firebirdProperties(const QString& file)
{
    TADOConnection c;
    c.setConnectionString(ComposeConnectionString({ { QStringLiteral("Provider"), QStringLiteral("LCPI.IBProvider.3") },
        { QStringLiteral("Location"), file }, { QStringLiteral("User ID"), qEnvironmentVariable("FB_USER") },
        { QStringLiteral("Password"), qEnvironmentVariable("FB_PASSWORD") } }));
    c.Open();
    TADOQuery q;
    q.setConnection(&c);
    // Both tables hold a single row, so the join without a condition also gives a single row.
    q.SQL().Add(QStringLiteral("SELECT m.MON$PAGE_SIZE, d.RDB$CHARACTER_SET_NAME FROM MON$DATABASE m, RDB$DATABASE d"));
    q.Open();
    // The system tables pad their names with blanks, hence trimmed(). The values are taken before
    // the query closes.
    const QPair<int, QString> r { q.Fields()[0]->AsInteger(), q.Fields()[1]->AsString().trimmed() };
    q.Close();
    c.Close();
    return r;
}

} // namespace

class TestConnectionDialogFirebird : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Firebird

    void firebirdLocalFileCreatedOnOK()
    {
        const QString file = firebirdFile(QStringLiteral("novy.fdb"));
        NEED_FIREBIRD(file);
        Env e;
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(2);
        dlg->E_FB_Database->setText(file);
        dlg->E_FB_User->setText(qEnvironmentVariable("FB_USER"));
        dlg->E_FB_Password->setText(qEnvironmentVariable("FB_PASSWORD"));
        e.dialogs->answerMessage(mrYes);
        dlg->A_OK->trigger();
        QCOMPARE(dlg->result(), int(mrOk));
        // The order matters: first the question, then the notice that the file was created.
        QCOMPARE(e.texts(), (QStringList { question(file), createdText(file) }));
        QVERIFY(QFileInfo::exists(file));
        // Read back from the new file itself, so the page size and the character set are proved
        // apart from what the dialog reports.
        QCOMPARE(firebirdProperties(file), (QPair<int, QString> { 16384, QStringLiteral("WIN1250") }));
    }

    // Needs no server. The host before the colon makes the location a server's, so OK must close
    // the dialog without a message although the folder "chybi" was not made. The location has to
    // reach the connection string unchanged.
    void firebirdServerLocationNeverAsks()
    {
        Env e;
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(2);
        const QString location = QStringLiteral("127.0.0.1:") + e.path(QStringLiteral("chybi/x.fdb"));
        dlg->E_FB_Database->setText(location);
        dlg->A_OK->trigger();
        QCOMPARE(dlg->result(), int(mrOk));
        QVERIFY(e.texts().isEmpty());
        QCOMPARE(GetConnectionStringParam(e.d.p->GetSQLConnectionString(), QStringLiteral("Location")), location);
    }

    void firebirdFileButtonUsesThePageAccount()
    {
        const QString file = firebirdFile(QStringLiteral("tlacitko.fdb"));
        NEED_FIREBIRD(file);
        Env e;
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(2);
        // The account is typed before the button is used, since the file is to be created under
        // it.
        dlg->E_FB_User->setText(qEnvironmentVariable("FB_USER"));
        dlg->E_FB_Password->setText(qEnvironmentVariable("FB_PASSWORD"));
        // Two answers for one action: the file box takes the path, then the question whether to
        // create it takes Yes.
        e.dialogs->answerFile(file);
        e.dialogs->answerMessage(mrYes);
        dlg->A_FB_SelectFBDatabase->trigger();
        QCOMPARE(e.dialogs->files.value(0).caption, QStringLiteral("Firebird databáze"));
        QCOMPARE(e.dialogs->files.value(0).defaultExtension, QStringLiteral("fdb"));
        QCOMPARE(dlg->E_FB_Database->text(), file);
        QCOMPARE(e.texts(), (QStringList { question(file), createdText(file) }));
        QCOMPARE(firebirdProperties(file).first, 16384);
    }

    void firebirdConnectionTest()
    {
        QString why;
        // An empty string means no database was made, and why then holds the reason.
        const QString cs = testdb::createFirebirdDatabase(QStringLiteral("conntest"), why);
        if (cs.isEmpty()) {
            testdb::skipOrFail(why, __FILE__, __LINE__);
            return;
        }
        Env e;
        auto dlg = e.dialog(false);
        dlg->CB_connectionType->setCurrentIndex(2);
        dlg->E_FB_Database->setText(GetConnectionStringParam(cs, QStringLiteral("Location")));
        dlg->E_FB_User->setText(qEnvironmentVariable("FB_USER"));
        dlg->E_FB_Password->setText(qEnvironmentVariable("FB_PASSWORD"));
        dlg->A_ConnectionTest->trigger();
        QCOMPARE(e.texts(), QStringList { QStringLiteral("Test připojení k databázi proběhl v pořádku.") });

        dlg->E_FB_Password->setText(QStringLiteral("spatne-heslo"));
        // Called directly and not through trigger(), so the exception reaches raisedBy without
        // passing through Qt's signal delivery.
        const Exception failure = raisedBy([&] { dlg->A_ConnectionTestExecute(); });
        QVERIFY(failure.inner());
        const QString server = failure.inner()->Message();
        QVERIFY(!server.isEmpty());
        // The text is the wrapper, a CR LF and the server's own message, which stays reachable as
        // the inner exception.
        QCOMPARE(failure.Message(), Wrapper + QStringLiteral("\r\n") + server);
    }
};

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestConnectionDialogFirebird)
#include "tst_connection_firebird.moc"
