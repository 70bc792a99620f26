/*
 * Tests the connection parameters dialog, from loading a stored description through its pages to
 * what OK, Cancel and the page buttons do. Most cases use an Env, whose scripted service answers
 * the prompts and records their texts; answers are queued before the action that asks. MS SQL is
 * reached through a replaceable statement function, so no server is needed. The later cases open
 * the dialog through the data module and the administration classes, where the choice has to end
 * up in the configuration file.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "admin/AdminClasses.h"
#include "admin/Administration.h"
#include "admin/DBConnectionParametersDialog.h"
#include "admin/tests/connection_dialog/ConnectionDialogFixture.h"
#include "database/DBUtils.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "frame/SecurityDialogsInterface.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace dmtest;

using namespace conntest;

namespace {

// Opening alone could succeed on a file that is not a database, so a table is created as well to
// prove that it can be written. The table stays in the file: a second call on the same file would
// fail on the existing T and return false. Exceptions of whatever kind count as a no.
bool opensAsSQLite(const QString& file)
{
    try {
        TADOConnection c;
        c.setConnectionString(TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(file));
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        c.Close();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

class TestConnectionDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- loading

    void loading_data()
    {
        QTest::addColumn<int>("type"); // -1: none stored
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("fields"); // server, user, password, database; location, user, password
        const QString fb = QStringLiteral("Provider=LCPI.IBProvider.3;Location=srv:/db/a.fdb;User ID=ADMIN;Password=x");
        const QString ms = QStringLiteral(
            "Provider=SQLOLEDB.1;Password=\"p;q\";User ID=sa;Initial Catalog=Jidelna;Data Source=srv\\SQL");
        // The Firebird page offers SYSDBA when no user is stored, while the MS SQL page leaves its
        // user empty.
        QTest::newRow("nothing stored") << -1 << QString() << "Soubor MDB"
                                        << "TS_MDB" << QStringList { "", "", "", "", "", "SYSDBA", "" };
        // Without a stored type, the presence of a text decides: it selects the general SQL page,
        // whereas no text at all gives the file page. The data source is still shown as the MS SQL
        // server name.
        QTest::newRow("a text without a type") << -1 << QStringLiteral("Provider=X;Data Source=y") << "SQL server"
                                               << "TS_SQL" << QStringList { "y", "", "", "", "", "SYSDBA", "" };
        // Both server pages read the same text, so the account appears on each of them. The
        // location belongs to Firebird and leaves the MS SQL server and database empty.
        QTest::newRow("Firebird values stay")
            << 3 << fb << "Firebird"
            << "TS_Firebird" << QStringList { "", "ADMIN", "x", "", "srv:/db/a.fdb", "ADMIN", "x" };
        QTest::newRow("Firebird without an account")
            << 3 << QStringLiteral("Provider=LCPI.IBProvider.3;Location=/db/a.fdb") << "Firebird"
            << "TS_Firebird" << QStringList { "", "", "", "", "/db/a.fdb", "SYSDBA", "" };
        // The quotes keep the semicolon inside the password. A plain split at semicolons would
        // give a broken value instead of p;q.
        QTest::newRow("MS SQL") << 1 << ms << "MS SQL server"
                                << "TS_MSSQL" << QStringList { "srv\\SQL", "sa", "p;q", "Jidelna", "", "sa", "p;q" };
    }
    void loading()
    {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, combo);
        QFETCH(QString, page);
        QFETCH(QStringList, fields);
        Env e;
        if (!stored.isEmpty())
            e.d.p->SetSQLConnectionString(stored);
        // A negative type is not stored at all, which leaves the dialog to work out the page by
        // itself.
        if (type >= 0)
            e.d.p->setConnectionType(type);
        auto dlg = e.dialog(true);
        QCOMPARE(dlg->CB_connectionType->currentText(), combo);
        QCOMPARE(dlg->PageControl->currentWidget()->objectName(), page);
        QCOMPARE((QStringList { dlg->E_MSSQL_ServerName->text(), dlg->E_MSSQL_User->text(),
                     dlg->E_MSSQL_Password->text(), dlg->CB_MSSQL_Database->currentText(), dlg->E_FB_Database->text(),
                     dlg->E_FB_User->text(), dlg->E_FB_Password->text() }),
            fields);
        // The whole stored text, whatever the type.
        QCOMPARE(dlg->E_SQL_ConnectionString->text(), stored);
        // The complete text may contain a password, so this line is masked like the two password
        // lines.
        QCOMPARE(dlg->E_SQL_ConnectionString->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->E_FB_Password->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->E_MSSQL_Password->echoMode(), QLineEdit::Password);
    }

    void configuredServerPasswordFillsAnEmptyOne()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        // The password has to be in the configuration before the module and the dialog are made.
        // The container's context is then set back to the root, so that the module does not start
        // from the FirstStart node.
        TAbstractDataModule::getMainConfigurationContainer()
            ->setContext(QStringLiteral("\\FirstStart"), true)
            ->currentSetString(QStringLiteral("ServerPassword"), QStringLiteral("tajne"), true);
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        Description d;
        d.p->setConnectionType(3);
        // The stored text names neither user nor password. The user then comes from the built-in
        // SYSDBA and the password from the configuration.
        d.p->SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=/db/a.fdb"));
        TDatabaseConnectionParametersDialog dlg(nullptr, true, d.p.get(), QStringLiteral("REFEKTA"));
        QCOMPARE(dlg.E_FB_User->text(), QStringLiteral("SYSDBA"));
        QCOMPARE(dlg.E_FB_Password->text(), QStringLiteral("tajne"));
        // A stored password stays.
        d.p->SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=/db/a.fdb;Password=vlastni"));
        // A new dialog loads the changed text; here the password in the text wins over the
        // configured one.
        TDatabaseConnectionParametersDialog again(nullptr, true, d.p.get(), QStringLiteral("REFEKTA"));
        QCOMPARE(again.E_FB_Password->text(), QStringLiteral("vlastni"));
    }

    // ---- the combo and its pages

    void comboOrderAndPages()
    {
        Env e;
        auto dlg = e.dialog(true);
        QStringList texts;
        for (int i = 0; i < dlg->CB_connectionType->count(); ++i)
            texts << dlg->CB_connectionType->itemText(i);
        QCOMPARE(texts, (QStringList { "Soubor MDB", "MS SQL server", "Firebird", "SQL server" }));
        const QStringList pages { "TS_MDB", "TS_MSSQL", "TS_Firebird", "TS_SQL" };
        // The position in the combo is not the stored type: Firebird is at index 2 with type 3,
        // the general SQL server at index 3 with type 2. Code that stored the index would swap
        // these two.
        const QList<int> types { 0, 1, 3, 2 };
        for (int i = 0; i < 4; ++i) {
            dlg->CB_connectionType->setCurrentIndex(i);
            QCOMPARE(dlg->PageControl->currentWidget()->objectName(), pages[i]);
            QCOMPARE(dlg->currentTypeInfo()->connectionType, types[i]);
            QCOMPARE(dlg->currentTypeInfo()->tabSheet, dlg->PageControl->currentWidget());
            // This asks the action's own flag, which does not depend on the dialog being shown.
            // Creating a database is offered on the four pages alike.
            QVERIFY(dlg->A_MSSQL_CreateDatabase->isVisible());
        }
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Parametry připojení"));
        QCOMPARE(dlg->property("HelpContext").toInt(), 1230);
        QVERIFY(!dlg->A_SQL_BuildConnectionString->isVisible());

        // The second Env installs its own dialog service in place of the first, so prompts from
        // here on would be recorded in n and not in e.
        Env n;
        auto without = n.dialog(false);
        for (int i = 0; i < 4; ++i) {
            without->CB_connectionType->setCurrentIndex(i);
            QVERIFY(!without->A_MSSQL_CreateDatabase->isVisible());
            // Hiding an action takes it out of the menus and buttons; being disabled also makes
            // trigger() do nothing.
            QVERIFY(!without->A_MSSQL_CreateDatabase->isEnabled());
        }
    }

    // ---- OK stores per type

    void okStores_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        // The file type stores a path and an empty text, the other types a text and an empty path.
        // What the description held for the other kind before is cleared.
        QTest::newRow("file") << 0 << 0 << QString() << QStringLiteral("/srv/data.db");
        // The password a;b="c contains a semicolon and a double quote, so the value is enclosed in
        // single quotes.
        QTest::newRow("MS SQL") << 1 << 1
                                << QStringLiteral("Provider=SQLOLEDB.1;Password='a;b=\"c';Persist Security Info=True;"
                                                  "User ID=sa;Initial Catalog=Jidelna;Data Source=srv\\SQL;"
                                                  "Application Name=REFEKTA")
                                << QString();
        // The fixed provider options follow the entered values, and their order counts because the
        // whole text is compared.
        QTest::newRow("Firebird")
            << 2 << 3
            << QStringLiteral("Provider=LCPI.IBProvider.3;Password='a;b=\"c';Persist Security Info=True;"
                              "User ID=ADMIN;Location=srv/3050:/db/jidelna.fdb;dbclient_library=fbclient.dll;"
                              "ctype=WIN1250;dialect=3;auto_commit=True;auto_commit_level=4096;bicursor=True;"
                              "free_threading=False;support_odbc_query=True")
            << QString();
        // This page stores what was typed, without rebuilding it or adding parameters.
        QTest::newRow("SQL server") << 3 << 2 << QStringLiteral("Provider=Jiny;Data Source=x") << QString();
    }
    void okStores()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, path);
        Env e;
        // Old values are put in first; a field that OK forgot to overwrite or clear would show up
        // in the comparisons.
        e.d.p->SetMDBDatabasePath(QStringLiteral("/old/file.db"));
        e.d.p->SetSQLConnectionString(QStringLiteral("Provider=Stary"));
        auto dlg = e.dialog(false);
        // The page is chosen first and then the fields of all four pages are filled, so the result
        // shows that the selected type alone decides what is stored.
        dlg->CB_connectionType->setCurrentIndex(index);
        const QString password = QStringLiteral("a;b=\"c");
        dlg->E_MDBDatabasePath->setText(QStringLiteral("/srv/data.db"));
        dlg->E_MSSQL_ServerName->setText(QStringLiteral("srv\\SQL"));
        dlg->E_MSSQL_User->setText(QStringLiteral("sa"));
        dlg->E_MSSQL_Password->setText(password);
        dlg->CB_MSSQL_Database->setEditText(QStringLiteral("Jidelna"));
        dlg->E_FB_Database->setText(QStringLiteral("srv/3050:/db/jidelna.fdb"));
        dlg->E_FB_User->setText(QStringLiteral("ADMIN"));
        dlg->E_FB_Password->setText(password);
        dlg->E_SQL_ConnectionString->setText(QStringLiteral("Provider=Jiny;Data Source=x"));
        dlg->A_OK->trigger();
        QCOMPARE(dlg->result(), int(mrOk));
        QCOMPARE(e.d.p->connectionType(), type);
        QCOMPARE(e.d.p->GetSQLConnectionString(), text);
        QCOMPARE(e.d.p->MDBDatabasePath(), path);
        // The dialog was made without permission to create databases, so OK must not ask about the
        // file in the first row.
        QVERIFY(e.texts().isEmpty());
        // The round trip: the password is read back from the stored text and then by a second
        // dialog, which proves that quoting and parsing agree.
        if (type == 1 || type == 3) {
            QCOMPARE(GetConnectionStringParam(text, QStringLiteral("Password")), password);
            auto reopened = e.dialog(false);
            QCOMPARE((type == 1 ? reopened->E_MSSQL_Password : reopened->E_FB_Password)->text(), password);
        }
    }

    void cancelLeavesTheDescription()
    {
        Env e;
        e.d.p->setConnectionType(3);
        e.d.p->SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=/db/a.fdb"));
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(0);
        // Creation is allowed and the folder is missing, so this path would bring up the question
        // on OK. Cancel has to leave without the question, the folder or a change in the
        // description.
        dlg->E_MDBDatabasePath->setText(e.path(QStringLiteral("new/x.db")));
        dlg->A_Cancel->trigger();
        QCOMPARE(dlg->result(), int(mrCancel));
        QCOMPARE(e.d.p->connectionType(), 3);
        QCOMPARE(e.d.p->GetSQLConnectionString(), QStringLiteral("Provider=LCPI.IBProvider.3;Location=/db/a.fdb"));
        QVERIFY(e.d.p->MDBDatabasePath().isEmpty());
        QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("new"))));
        QVERIFY(e.texts().isEmpty());
    }

    // ---- creating a file database on OK

    void okCreatesFileDatabase_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("answer"); // 0 none expected
        QTest::newRow("existing file") << true << true << 0;
        QTest::newRow("missing, Yes") << false << true << int(mrYes);
        QTest::newRow("missing, No") << false << true << int(mrNo);
        QTest::newRow("creation not allowed") << false << false << 0;
    }
    void okCreatesFileDatabase()
    {
        QFETCH(bool, exists);
        QFETCH(bool, allowed);
        QFETCH(int, answer);
        Env e;
        // The missing file lies two missing folders deep. Yes therefore has to make the folders as
        // well, and No must not leave even the outer one behind.
        const QString file = e.path(exists ? QStringLiteral("data.db") : QStringLiteral("a/b/data.db"));
        if (exists)
            CreateJetDatabase(file, {}, false);
        auto dlg = e.dialog(allowed);
        dlg->E_MDBDatabasePath->setText(file);
        // A zero means that no prompt is expected, so none is answered.
        if (answer)
            e.dialogs->answerMessage(TModalResult(answer));
        dlg->A_OK->trigger();
        QCOMPARE(dlg->result(), int(mrOk));
        // The path is stored even after No: declining refuses the creation, not the choice of the
        // file.
        QCOMPARE(e.d.p->MDBDatabasePath(), file);
        QCOMPARE(e.d.p->connectionType(), 0);
        if (!answer) {
            QVERIFY(e.texts().isEmpty());
            // Without a question the file must be as before, present in the first row and still
            // missing where creation is not allowed.
            QCOMPARE(QFileInfo::exists(file), exists);
            return;
        }
        QCOMPARE(e.texts().value(0), question(file));
        // The default is No, so confirming the prompt by habit creates nothing.
        QCOMPARE(e.dialogs->messages.value(0).defaultResult, mrNo);
        if (answer == mrNo) {
            QCOMPARE(e.texts().size(), 1);
            QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("a"))));
            return;
        }
        QCOMPARE(e.texts().value(1), createdText(file));
        QVERIFY(opensAsSQLite(file));
    }

    void failingCreationKeepsTheDialogOpen()
    {
        Env e;
        // A plain file stands where a folder would be needed, so creating plain/sub fails
        // regardless of the rights of the account running the test.
        QFile blocker(e.path(QStringLiteral("plain")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = e.path(QStringLiteral("plain/sub/data.db"));
        auto dlg = e.dialog(true);
        dlg->E_MDBDatabasePath->setText(file);
        e.dialogs->answerMessage(mrYes);
        // The method is called directly and not through the action, because an exception should
        // not travel through Qt's signal delivery on its way to raisedBy.
        const Exception failure = raisedBy([&] { dlg->A_OKExecute(); });
        QVERIFY2(failure.Message().contains(e.path(QStringLiteral("plain/sub"))), qPrintable(failure.Message()));
        // The result is still 0, so the dialog was not accepted. The one recorded text is the
        // question; no success message followed it.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(e.texts().size(), 1);
    }

    void fileButtonAsksAtOnce()
    {
        Env e;
        auto dlg = e.dialog(true);
        // A name without an extension gets the file database's own.
        e.dialogs->answerFile(e.path(QStringLiteral("nova/jidelna")));
        e.dialogs->answerMessage(mrYes);
        // The path already in the field is handed to the file dialog as its starting name, which
        // the check on the recorded request confirms below.
        dlg->E_MDBDatabasePath->setText(e.path(QStringLiteral("stara.db")));
        dlg->A_MDB_SelectMDBFile->trigger();
        const QString file = e.path(QStringLiteral("nova/jidelna.db"));
        QCOMPARE(e.dialogs->files.value(0).caption, QStringLiteral("MDB soubor"));
        QCOMPARE(e.dialogs->files.value(0).fileName, e.path(QStringLiteral("stara.db")));
        QVERIFY(e.dialogs->files.value(0).filter.contains(QLatin1String("*.db")));
        QCOMPARE(dlg->E_MDBDatabasePath->text(), file);
        QCOMPARE(e.texts(), (QStringList { question(file), createdText(file) }));
        QVERIFY(opensAsSQLite(file));
        // Choosing and creating a file fills the field but does not close the dialog.
        QCOMPARE(dlg->result(), 0);
    }

    void connectionTestOnAFile()
    {
        Env e;
        const QString file = e.path(QStringLiteral("data.db"));
        CreateJetDatabase(file, {}, false);
        auto dlg = e.dialog(false);
        dlg->E_MDBDatabasePath->setText(file);
        dlg->A_ConnectionTest->trigger();
        QCOMPARE(e.texts(), QStringList { QStringLiteral("Test připojení k databázi proběhl v pořádku.") });
        // A missing file is not made by a test.
        dlg->E_MDBDatabasePath->setText(e.path(QStringLiteral("chybi.db")));
        // Opening a missing SQLite file could create it as a side effect; the test has to fail
        // instead and leave no file. The original cause travels along as the inner exception.
        const Exception failure = raisedBy([&] { dlg->A_ConnectionTestExecute(); });
        QVERIFY2(failure.Message().startsWith(Wrapper), qPrintable(failure.Message()));
        QVERIFY(failure.inner());
        QVERIFY(!QFileInfo::exists(e.path(QStringLiteral("chybi.db"))));
    }

    // ---- MS SQL through the statement seam

    void msSQLCreateDatabase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("error"); // below the wrapping text
        // A closing bracket inside a delimited name is doubled, so a]b becomes [a]]b]. The empty
        // statement ahead of it tries the connection alone, before the creation is sent.
        QTest::newRow("a delimited name")
            << "a]b" << int(mrYes) << QStringList { "", "CREATE DATABASE [a]]b]" } << QString();
        // Three blanks count as no name. The failure comes before the confirmation, so no answer
        // is queued and no statement is sent.
        QTest::newRow("blank name") << "   " << 0 << QStringList {} << "Název databáze musí být zadán!";
        QTest::newRow("No") << "Jidelna" << int(mrNo) << QStringList {} << QString();
    }
    void msSQLCreateDatabase()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QStringList, sent);
        QFETCH(QString, error);
        Env e;
        QStringList statements;
        QStringList texts;
        // Stands in for the server: it records the connection text and the statement and returns
        // no rows. It stays installed until the destructor of Env removes it.
        SetMSSQLServerStatementForTests([&](const QString& cs, const QString& statement) {
            texts << cs;
            statements << statement;
            return QStringList {};
        });
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(1);
        dlg->E_MSSQL_ServerName->setText(QStringLiteral("srv"));
        dlg->E_MSSQL_User->setText(QStringLiteral("sa"));
        dlg->E_MSSQL_Password->setText(QStringLiteral("pw"));
        dlg->CB_MSSQL_Database->setEditText(QStringLiteral("Stara"));
        // The first answer goes to the prompt for the name, the second, if there is one, to the
        // confirmation that follows.
        e.dialogs->answerText(typed);
        if (answer)
            e.dialogs->answerMessage(TModalResult(answer));
        const Exception failure = raisedBy([&] { dlg->A_MSSQL_CreateDatabaseExecute(); });
        QCOMPARE(e.dialogs->dialogs.value(0), QStringLiteral("Vytvoření databáze: Název databáze:"));
        QCOMPARE(statements, sent);
        if (!error.isEmpty()) {
            // The outer message is the general text, a line break and the cause; the inner
            // exception carries the cause alone.
            QCOMPARE(failure.Message(), Wrapper + QStringLiteral("\r\n") + error);
            QCOMPARE(failure.inner()->Message(), error);
            return;
        }
        QVERIFY2(failure.Message().isEmpty(), qPrintable(failure.Message()));
        if (answer == mrNo) {
            // Declining leaves the database that was selected before.
            QCOMPARE(dlg->CB_MSSQL_Database->currentText(), QStringLiteral("Stara"));
            return;
        }
        QCOMPARE(e.texts().value(0), QStringLiteral("Opravdu si přejete vytvořit databázi s názvem: a]b ?"));
        // Here Yes is the default, unlike the question about a missing file, because the user has
        // just asked for the creation and typed the name.
        QCOMPARE(e.dialogs->messages.value(0).defaultResult, mrYes);
        QCOMPARE(e.texts().value(1), createdText(QStringLiteral("a]b")));
        // The new database becomes the selected one, under the typed name and without the brackets
        // of the statement.
        QCOMPARE(dlg->CB_MSSQL_Database->currentText(), QStringLiteral("a]b"));
        // Both connections name no database.
        for (const QString& cs : texts)
            QCOMPARE(GetConnectionStringParam(cs, QStringLiteral("Initial Catalog")), QString());
    }

    void msSQLCreateFailureIsWrapped()
    {
        Env e;
        // Failing on the empty statement hits the connection attempt, before CREATE DATABASE is
        // reached. The server's text then ends up under two headings, one for the connection and
        // one from the dialog.
        SetMSSQLServerStatementForTests([](const QString&, const QString& statement) -> QStringList {
            if (statement.isEmpty())
                throw Exception(QStringLiteral("server nedostupný"));
            return {};
        });
        auto dlg = e.dialog(true);
        e.dialogs->answerText(QStringLiteral("Nova"));
        e.dialogs->answerMessage(mrYes);
        const Exception failure = raisedBy([&] { dlg->A_MSSQL_CreateDatabaseExecute(); });
        QCOMPARE(failure.Message(), Wrapper + QStringLiteral("\r\nChyba připojení k databázi!\r\nserver nedostupný"));
        QCOMPARE(failure.inner()->Message(), QStringLiteral("Chyba připojení k databázi!\r\nserver nedostupný"));
    }

    void msSQLDatabaseList()
    {
        Env e;
        bool fail = false;
        QStringList sent;
        QStringList catalogs;
        SetMSSQLServerStatementForTests([&](const QString& cs, const QString& statement) -> QStringList {
            sent << statement;
            catalogs << GetConnectionStringParam(cs, QStringLiteral("Initial Catalog"));
            if (fail)
                throw Exception(QStringLiteral("nedostupný"));
            return { QStringLiteral("Jidelna"), QStringLiteral("master") };
        });
        auto dlg = e.dialog(true);
        dlg->CB_connectionType->setCurrentIndex(1);
        dlg->CB_MSSQL_Database->setEditText(QStringLiteral("Jidelna"));
        // Opening the list runs the query. It is opened twice on purpose: two statements are sent,
        // yet the list must hold two names and not four, so it is refilled and not appended to.
        dlg->CB_MSSQL_Database->showPopup();
        dlg->CB_MSSQL_Database->hidePopup();
        dlg->CB_MSSQL_Database->showPopup();
        dlg->CB_MSSQL_Database->hidePopup();
        QCOMPARE(sent.value(0), QStringLiteral("SELECT name from sys.databases ORDER BY name"));
        QCOMPARE(sent.size(), 2);
        // The combo already says Jidelna, but the query must not name it as its catalog, since a
        // wrong or missing database would then prevent the listing.
        QCOMPARE(catalogs, (QStringList { QString(), QString() }));
        auto items = [&] {
            QStringList l;
            for (int i = 0; i < dlg->CB_MSSQL_Database->count(); ++i)
                l << dlg->CB_MSSQL_Database->itemText(i);
            return l;
        };
        QCOMPARE(items(), (QStringList { "Jidelna", "master" }));
        QCOMPARE(dlg->CB_MSSQL_Database->currentText(), QStringLiteral("Jidelna"));
        // With the server gone, the list and its earlier entries stay and no message appears;
        // opening a list should not interrupt the user.
        fail = true;
        dlg->CB_MSSQL_DatabaseDropDown();
        QCOMPARE(items(), (QStringList { "Jidelna", "master" }));
        QVERIFY(e.texts().isEmpty());
    }

    // ---- through the frame

    void throughTheFrame()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        TFrameClassRegistry registry;
        // Registration is what makes the admin dialogs known to the frame, so it comes before the
        // module that will ask for them.
        registerAdminClasses(registry);
        QVERIFY(HasSecurityDialogs());
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        const QString ccfFile = f.programFile(QStringLiteral(".CCF"));
        const QString other = f.dir.filePath(QStringLiteral("jina.db"));
        // Reads the configuration file into a new container on each call, so the result is what
        // was really written and not what the module holds in memory. A missing file or a missing
        // Database node gives an empty path.
        auto savedPath = [&] {
            TGConfigurationContainer saved;
            if (!QFileInfo::exists(ccfFile))
                return QString();
            saved.loadFromFile(ccfFile);
            TGConfigurationContainer* db = saved.setContext(QStringLiteral("\\Database"), false);
            return db ? db->getString(QStringLiteral("MDBDatabasePath")) : QString();
        };
        const QString before = savedPath();
        auto typeAndPress = [&](QAction* TDatabaseConnectionParametersDialog::*action) {
            // The answer runs later, when the dialog opens, and typeAndPress has returned by then.
            // The action is therefore captured by value, while the path belongs to the test and
            // may be captured by reference.
            f.dialogs->answerDialog([&, action](QDialog* d) {
                auto* dlg = qobject_cast<TDatabaseConnectionParametersDialog*>(d);
                if (!dlg)
                    return int(mrCancel);
                dlg->E_MDBDatabasePath->setText(other);
                (dlg->*action)->trigger();
                return dlg->result();
            });
        };
        // Cancel is tried first, so the saved path can be compared with its state before the test;
        // OK then has to change it in the file.
        typeAndPress(&TDatabaseConnectionParametersDialog::A_Cancel);
        QVERIFY(!m->setDatabaseParametersDialog());
        QCOMPARE(f.dialogs->dialogs.value(0), QStringLiteral("Parametry připojení"));
        QCOMPARE(savedPath(), before);
        typeAndPress(&TDatabaseConnectionParametersDialog::A_OK);
        f.dialogs->answerMessage(mrNo); // the missing file is not made
        QVERIFY(m->setDatabaseParametersDialog());
        QCOMPARE(savedPath(), other);
    }

    void firstStartDeclinedOpensTheDialog()
    {
        Fixture f;
        f.writeStructure(Version1);
        TFrameClassRegistry registry;
        registerAdminClasses(registry);
        f.dialogs->answerMessage(mrNo);
        class FirstStartModule : public TAbstractDataModule {
        public:
            // The override makes the first start offer a file database, and the queued No declines
            // it. The parameters dialog must then open as the other way to a database, and as it
            // brings none, the application ends.
            TFirstStartCreationDatabaseType getFirstStartCreationDatabaseType() override { return fscdAccess; }
        };
        auto m = TAbstractDataModule::Create<FirstStartModule>();
        QCOMPARE(f.dialogs->dialogs, QStringList { QStringLiteral("Parametry připojení") });
        QVERIFY(ApplicationTerminated());
    }

    void membersOfOtherIssuesAnswerCancel()
    {
        TAdministration a;
        QVERIFY(a.isAvailable(TAdministrationEntry::ConnectionParameters));
        // Entries without a dialog here report themselves as unavailable. Calling them anyway
        // gives the answer of a cancelled dialog, mrCancel or false, even with null arguments.
        for (TAdministrationEntry entry : { TAdministrationEntry::CreateReplica, TAdministrationEntry::Helpdesk,
                 TAdministrationEntry::Archivace, TAdministrationEntry::ComputerRoster,
                 TAdministrationEntry::LogBrowser, TAdministrationEntry::SampleImport })
            QVERIFY(!a.isAvailable(entry));
        QCOMPARE(a.backupDatabaseDialog(nullptr, nullptr), int(mrCancel));
        QVERIFY(!a.showLogBrowser(nullptr, nullptr));
        QVERIFY(!a.dbSampleImport(nullptr));
    }

    // ---- how it looks

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        // Pictures are made on request, when the variable names a folder; otherwise the case is
        // skipped and not failed.
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        e.d.p->setConnectionType(3);
        e.d.p->SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=srv:/db/jidelna.fdb"));
        auto dlg = e.dialog(true);
        dlg->show();
        // Saving returns false when the folder does not exist, since it is not created, and the
        // check turns that into a failure.
        QVERIFY(dlg->grab().save(folder + QStringLiteral("/connection_firebird.png")));
        dlg->CB_connectionType->setCurrentIndex(1);
        QVERIFY(dlg->grab().save(folder + QStringLiteral("/connection_mssql.png")));
        dlg->CB_connectionType->setCurrentIndex(0);
        QVERIFY(dlg->grab().save(folder + QStringLiteral("/connection_file.png")));
    }
};

// The macro supplies main with the application object that the widgets need. The generated moc
// code is included after it because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(TestConnectionDialog)
#include "tst_connection_dialog.moc"
