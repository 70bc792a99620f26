/*
 * Runs the data module through its life on database files made by a fixture: lock, command line,
 * login, first start, upgrade, saved configuration and use from a library. A test builds the
 * fixture first, then writes files and settings and queues dialog answers, and only then creates
 * the module, because creation already connects, logs in and upgrades. Results are read from the
 * module, the recorded messages and administration calls, the log table and the configuration file
 * on disk. The application ID and the library mode are static, so the tests that change them set
 * them back at their end.
 */
#include "DataModuleFixture.h"
#include "database/tests/TestFailures.h"

#include "database/DBSecurityRestrictions.h"
#include "database/DatabaseCreator.h"
#include "foundation/GSysUtil.h"
#include "frame/Formula.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QtTest>

using namespace dmtest;

namespace {

// The Czech texts are compared character for character, line breaks included, so a reworded
// message in the module has to be changed here as well.
const QString LoginCategory = QStringLiteral("Přihlášení/odh. uživatele");
const QString MaintenanceText = QStringLiteral("Právě probíhá údržba systému. Zkuste spustit aplikaci později.");
const QString UpgradeQuestion
    = QStringLiteral("Byla nainstalována novější verze aplikace.\nBude provedena restrukturalizace aktuální databáze.");
const QString ReportsQuestion = QStringLiteral(
    "Byla nainstalována novější definice sestav a skriptů.\nBude provedeno načtení nových sestav a skriptů.");
const QString VersionFileTitle = QStringLiteral("Soubor změn v jednotlivých verzích aplikace");

using testdb::failureOf;

// A module whose first start creates a database of the kind given.
template <TFirstStartCreationDatabaseType Kind>
class FirstStartModule : public TAbstractDataModule {
public:
    // The kind is a template argument, so each kind is a type of its own and can be handed to
    // Create, which picks the module by type.
    TFirstStartCreationDatabaseType getFirstStartCreationDatabaseType() override { return Kind; }
};

// A security object whose type of security cannot be read.
class UnreadableSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Throwing here gives the effect of an unreadable setting without having to damage the
    // database made by the fixture.
    void loadTypeOfSecurity() override { throw TSecurityException(QStringLiteral("SYS_VAR nelze číst")); }
};
class UnreadableSecurityModule : public TAbstractDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<UnreadableSecurity>(); }
};

// A module whose connect fails outright.
class FailingConnectModule : public TAbstractDataModule {
public:
    // Throws before any database work, so the test that uses it needs neither a database nor a
    // login.
    int connectToDatabase(bool, bool) override { throw Exception(QStringLiteral("spojení selhalo")); }
};

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- maintenance lock

    void maintenanceLock_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        // Without the file there is no lock, whatever the host is called.
        QTest::newRow("no file") << false << QByteArray() << "pc2" << false << "";
        // An empty file names no host that may pass, so everyone is locked out, and with no second
        // line the standard text is shown.
        QTest::newRow("empty file") << true << QByteArray() << "pc2" << true << MaintenanceText;
        // The first line lists the hosts that may still work. Here pc2 matches PC2, the second
        // name, after the semicolon and before the line end.
        QTest::newRow("named among words, case ignored") << true << QByteArray("PC1;PC2\r\n") << "pc2" << false << "";
        // A comma separates names too, and the part of the host name before the first dot is
        // enough for a match.
        QTest::newRow("fully qualified host") << true << QByteArray("pc1,PC2") << "pc2.example.org" << false << "";
        // Splitting at the comma leaves " PC2" with its leading space, which differs from "PC2",
        // so the host is locked out although it seems to be listed.
        QTest::newRow("words are not trimmed") << true << QByteArray("PC1, PC2") << "PC2" << true << MaintenanceText;
        // The host is not PC9, so it is locked. Everything after the first line becomes the
        // message, with CR LF turned into a plain line feed.
        QTest::newRow("further lines are the message")
            << true << QByteArray("PC9\r\nZálohování databáze.\r\nDo 10:00.") << "pc2" << true
            << "Zálohování databáze.\nDo 10:00.";
        // A second line of two spaces counts as no message, so the standard text is shown.
        QTest::newRow("blank further lines keep the text")
            << true << QByteArray("PC9\n  \n") << "pc2" << true << MaintenanceText;
        // In code page 1250 the bytes DA and 9E are Ú and ž. The literal is cut into pieces
        // because the letters d and b that follow are hex digits and would otherwise be read as
        // part of the escape.
        QTest::newRow("code page 1250 message")
            << true << QByteArray("PC9\n\xDA" "dr\x9E" "ba") << "pc2" << true << "Údržba";
    }
    void maintenanceLock()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, host);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        // The host name has to be replaced before the module is created, as the lock is decided
        // during creation.
        SetOsHostName(host);
        if (present)
            f.writeText(QStringLiteral("maintenance.txt"), content);
        auto m = TAbstractDataModule::Create();
        QCOMPARE(ApplicationTerminated(), locked);
        // A locked start must not leave a connection open, so the two states are exact opposites
        // in every row.
        QCOMPARE(m->Connection->Connected(), !locked);
        QCOMPARE(f.messageTexts(), locked ? QStringList { message } : QStringList {});
        // The module registers itself as the main one while it lives, and destroying it has to
        // clear that pointer, or later code would reach a dead object.
        QCOMPARE(MainDataModule(), m.get());
        m.reset();
        QCOMPARE(MainDataModule(), nullptr);
    }

    // ---- command line

    void connectionTimeout_data()
    {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<int>("timeout");
        QTest::newRow("none") << QStringList {} << 15;
        // A value that is no number is treated as if the parameter were missing, so the default of
        // 15 stays.
        QTest::newRow("not a number") << QStringList { "/CT:abc" } << 15;
        QTest::newRow("dash, lower case") << QStringList { "-ct:30" } << 30;
        // Of /CT:40 and /CT:50 the earlier one gives 40. The unrelated parameter before them shows
        // that the search does not stop at the first argument.
        QTest::newRow("the first one counts") << QStringList { "/U:x", "/CT:40", "/CT:50" } << 40;
    }
    void connectionTimeout()
    {
        QFETCH(QStringList, commandLine);
        QFETCH(int, timeout);
        Fixture f(commandLine);
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create();
        QCOMPARE(m->getConnectionTimeout(), timeout);
        // The value has to reach the connection itself and not just the getter. The command
        // timeout is a separate setting and stays at 1800 in every row.
        QCOMPARE(m->Connection->ConnectionTimeout, timeout);
        QCOMPARE(m->Connection->CommandTimeout, 1800);
    }

    // A DB parameter with no name after the colon asks for the selector instead of a listed
    // database. The test's function plays the user who picks the entry prepared beforehand.
    void emptyDatabaseParameterOpensSelector()
    {
        Fixture f({ QStringLiteral("/DB:"), QStringLiteral("-EditDBList") });
        f.makeDatabase();
        // The list names the test's database; the selector connects to it.
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        // The path is created on the way, and the returned pointer stays on the new entry while
        // the main container is put back to its root, so that later relative lookups start there.
        TGConfigurationContainer* entry
            = main->setContext(QStringLiteral("\\DatabasesSelectionList\\ListOfDatabases\\Druhá"), true);
        main->setContext(QStringLiteral("\\"), false);
        auto listed = TDatabaseConnectionParameters::Create(entry, {});
        // Type 0 goes with a database file path, which is how the tests describe the fixture's
        // database.
        listed->setConnectionType(0);
        listed->SetMDBDatabasePath(f.databasePath());
        f.administration->selector = [&](TGConfigurationContainer* list,
                                          const IAdministration::TStoreDatabaseParameters& store) {
            auto chosen = TDatabaseConnectionParameters::Create(
                list->setContext(QStringLiteral("ListOfDatabases\\Druhá"), false), {});
            // Back to the root first, so that selectedDatabase is written there and not inside the
            // entry just read.
            list->setContext(QStringLiteral("\\"), false);
            // The callback hands the chosen parameters back to the module. The result 1 then
            // confirms the choice, while 2 would mean Cancel.
            store(chosen.get());
            list->currentSetString(QStringLiteral("selectedDatabase"), QStringLiteral("Druhá"), true);
            return 1;
        };
        auto m = TAbstractDataModule::Create();
        QCOMPARE(f.administration->calls, QStringList { QStringLiteral("selector") });
        // The -EditDBList switch is on this command line, and the selector is expected to be told
        // that the list may be edited.
        QVERIFY(f.administration->allowEditDBList);
        QVERIFY(f.administration->allowCreate);
        // 0 is what the module passes; the script starts at -1, so this also proves that the value
        // was handed over.
        QCOMPARE(f.administration->maxCount, 0);
        QVERIFY(m->Connection->Connected());
        QCOMPARE(m->getSelectedDatabaseName(), QStringLiteral("Druhá"));
        // Saved after the selector, so the choice survives.
        TGConfigurationContainer saved;
        // The file is read into a container of its own, because the main container in memory would
        // show the choice even if nothing had been saved.
        saved.loadFromFile(f.programFile(QStringLiteral(".CCF")));
        QCOMPARE(saved.setContext(QStringLiteral("\\Database"), false)->getInteger(QStringLiteral("ConnectionType")),
            0);
    }

    // A name missing from the list is reported but does not stop the start: the module goes on
    // with the database configured under "\Database" and opens no selector.
    void unknownDatabaseParameter()
    {
        Fixture f({ QStringLiteral("/DB:Nowhere") });
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create();
        QVERIFY(f.administration->calls.isEmpty());
        QCOMPARE(f.messageTexts().value(0),
            QStringLiteral(
                "Chyba hodnoty parametru DB:\nDatabáze s názvem \"Nowhere\" v seznamu databází neexistuje!"));
        QVERIFY(m->Connection->Connected());
        QVERIFY(m->Connection->ConnectionString().contains(f.databasePath()));
    }

    void listedDatabaseParameter()
    {
        // The name is given in lower case with spaces around it and must still find "Druhá", so
        // case and outer spaces are ignored. The parameter itself may be in lower case and need
        // not come first.
        Fixture f({ QStringLiteral("-U:x"), QStringLiteral("/db:  druhá ") });
        f.makeDatabase();
        // "\Database" names a file that does not exist; the listed entry wins.
        Fixture::useDatabase(f.dir.filePath(QStringLiteral("missing/other.sqlite")));
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        TGConfigurationContainer* entry
            = main->setContext(QStringLiteral("\\DatabasesSelectionList\\ListOfDatabases\\Druhá"), true);
        main->setContext(QStringLiteral("\\"), false);
        auto listed = TDatabaseConnectionParameters::Create(entry, {});
        listed->setConnectionType(0);
        listed->SetMDBDatabasePath(f.databasePath());
        auto m = TAbstractDataModule::Create();
        QVERIFY(f.messageTexts().isEmpty());
        QVERIFY(m->Connection->Connected());
        QCOMPARE(m->getSelectedDatabaseName(), QStringLiteral("Druhá"));
    }

    // ---- application ID

    void applicationID()
    {
        Fixture f;
        // These are 16 characters, one over the limit. The refused call must leave the former ID
        // in place, which the next check confirms, and exactly 15 characters are accepted after
        // that.
        QCOMPARE(failureOf([] { TAbstractDataModule::setApplicationID(QStringLiteral("ABCDEFGHIJKLMNOP")); }),
            QStringLiteral("Chyba v metodě TAbstractDataModule.setApplicationID ! Identifikátor aplikace nesmí být "
                           "delši než 15 znaků!"));
        QCOMPARE(TAbstractDataModule::getApplicationID(), App);
        TAbstractDataModule::setApplicationID(QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(TAbstractDataModule::getApplicationID(), QStringLiteral("ABCDEFGHIJKLMNO"));

        // An empty ID can be set, and the error comes at creation: a message, exit code 1 and an
        // abort exception, with no main module left registered.
        TAbstractDataModule::setApplicationID(QString());
        QVERIFY_THROWS_EXCEPTION(EAbort, TAbstractDataModule::Create());
        QCOMPARE(f.exitCodes, QList<int> { 1 });
        QCOMPARE(f.messageTexts(),
            QStringList { QStringLiteral("V projektovém souboru není nastaven identifikátor aplikace (metodou "
                                         "TAbstractDataModule.setApplicationID)!") });
        QCOMPARE(MainDataModule(), nullptr);
        // The ID is static, so it is set back for the tests that run after this one.
        TAbstractDataModule::setApplicationID(App);
    }

    // ---- connect

    void connectedAndLoggedIn()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create();
        QVERIFY(!ApplicationTerminated());
        // The result is 2 after a completed login. The other tests get 1 when the login or the
        // security check fails and 0 when there is no connection at all.
        QCOMPARE(m->connectToDatabase(true, false), 2);
        QVERIFY(m->Connection->Connected());
        QVERIFY(m->structure->DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(m->security->admin);
        const QStringList rows = f.logRows(LoginCategory);
        // One row comes from the login during creation and one from the second connect.
        QCOMPARE(rows.size(), 2); // a new connect closes without a logout row
        // The comment of a login row has three parts on lines of their own: the version, the
        // program path and the system name. The currency sign in the row is the user name when no
        // security is set.
        const QString comment = QStringLiteral("Verze aplikace: ") + GetOwnFileVersion() + QStringLiteral("\r\n")
            + f.programPath + QStringLiteral("\r\n") + QSysInfo::prettyProductName();
        QCOMPARE(rows.at(0), QStringLiteral("Přihlášení uživatele: ¤|") + comment);
        // Destroying the module is what writes the logout row, so it has to happen before the log
        // is read again.
        m.reset();
        QCOMPARE(f.logRows(LoginCategory).last(), QStringLiteral("Odhlášení uživatele: ¤|"));
    }

    void noConnection()
    {
        Fixture f;
        // An ordinary file stands where the path needs a folder, so the database can be neither
        // opened nor created on any platform.
        f.writeText(QStringLiteral("file"), "a regular file");
        Fixture::useDatabase(f.dir.filePath(QStringLiteral("file/data.sqlite")));
        auto m = TAbstractDataModule::Create();
        QVERIFY(!m->Connection->Connected());
        QVERIFY(!ApplicationTerminated());
        // Only the first line is compared, as the text after it depends on the driver.
        QVERIFY(f.messageTexts().value(0).startsWith(QStringLiteral("Chyba připojení k databázi!\n")));
        // The main window may still offer the connection dialogs.
        QVERIFY(m->security->admin);
        QCOMPARE(m->connectToDatabase(true, true), 0);
    }

    // A cancelled login at the start ends the program and closes the connection, and no row is
    // left in the login log. The password typed is the right one, so the cancel alone decides.
    void refusedLoginEndsProgram()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        // Each entry holds the name, the password and 1 for an administrator or 0 for an ordinary
        // user.
        f.useUsersAndRights({ QStringLiteral("novak:Heslo1:0") });
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1"), mrCancel));
        auto m = TAbstractDataModule::Create();
        QVERIFY(ApplicationTerminated());
        QVERIFY(!m->Connection->Connected());
        QVERIFY(f.logRows(LoginCategory).isEmpty());
    }

    // A login that fails in a running program differs from one at the start: connecting returns 1
    // and the program is not ended, but the administrator rights of the former user must be gone.
    // Otherwise anyone could cancel the dialog and go on with them.
    void cancelledLoginAfterAdministrator()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        f.useUsersAndRights({ QStringLiteral("spravce:Heslo1:1"), QStringLiteral("novak:Heslo2:0") });
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("spravce"), QStringLiteral("Heslo1")));
        auto m = TAbstractDataModule::Create();
        QVERIFY(!ApplicationTerminated());
        QVERIFY(m->security->admin);
        // The name was typed in lower case, and the module reports it in capitals.
        QCOMPARE(m->userName(), QStringLiteral("SPRAVCE"));
        // "Login as another user", cancelled.
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("novak"), QStringLiteral("x"), mrCancel));
        QCOMPARE(m->connectToDatabase(true, false), 1);
        QVERIFY(!m->security->admin);
        // A refused one as well.
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("novak"), QStringLiteral("špatně")));
        f.dialogs->answerMessage(mrNo);
        QCOMPARE(m->connectToDatabase(true, false), 1);
        QVERIFY(!m->security->admin);
    }

    // Row restrictions need a builder that turns a stored right into a filter. It is a static
    // setting, so the test clears it first and thereby proves that creating the module installs
    // it.
    void restrictionBuilderInstalled()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        f.useUsersAndRights({ QStringLiteral("novak:Heslo2:0") });
        TSecurity::setRestrictionBuilder(nullptr);
        // An ordinary user logs in, so that the restriction is asked for without administrator
        // rights.
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo2")));
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        QVERIFY(!m->security->admin);
        QVERIFY(TSecurity::restrictionBuilder());
        // The restriction hangs on the table and column path: the value 5 under DRUH/Kod must give
        // a filter for DRUH that mentions both Kod and 5.
        TGConfigurationContainer* druh = m->security->DBRightsCCF->setContext(QStringLiteral("DRUH/Kod"), true);
        m->security->DBRightsCCF->setContext(QStringLiteral("\\"), false);
        druh->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("5"), true);
        const QString filter = m->security->getTableRestrictionFilter(QStringLiteral("DRUH"));
        // Only the two parts are looked for, so the builder may change its quoting or operators
        // without breaking the test. The filter is printed on failure.
        QVERIFY2(filter.contains(QStringLiteral("Kod")) && filter.contains(QStringLiteral("5")), qPrintable(filter));
    }

    // A damaged structure record is no reason to end the program: the connection stays open, the
    // structure object keeps the error, and the user sees that same text first.
    void unreadableStoredStructure()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        // The length is given with the bytes, so exactly five are stored.
        f.execute(QStringLiteral("UPDATE SYS_DDEF SET DatabaseStructureCCF = ? WHERE applicationID = ?"),
            { QByteArray("\x01\x02\x03\x04\x05", 5), App });
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        QVERIFY(!ApplicationTerminated());
        QVERIFY(m->structure->DBStructureLoadFailed());
        QCOMPARE(f.messageTexts().value(0), m->structure->DBStructureLoadError());
    }

    // If the type of security cannot be read, the rights of the user are unknown, so the start
    // ends and the connection is closed. The exception text is the one message shown.
    void unreadableSecurityType()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create<UnreadableSecurityModule>();
        QVERIFY(ApplicationTerminated());
        QVERIFY(!m->Connection->Connected());
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("SYS_VAR nelze číst") });
        // A later connect meets the same error and reports 1 instead of throwing.
        QCOMPARE(m->connectToDatabase(true, false), 1);
    }

    // ---- first start

    void firstStartCreatesDatabase()
    {
        Fixture f;
        f.writeStructure(Version1);
        f.dialogs->answerMessage(mrYes);
        auto m = TAbstractDataModule::Create<FirstStartModule<fscdAccess>>();
        const QString file = f.dir.filePath(QStringLiteral("common/REFEKTA/data.db"));
        QCOMPARE(f.dialogs->messages.value(0).text,
            QStringLiteral("Toto je první start aplikace. Implicitní název souboru pro vytvoření databáze je:\n\"")
                + file + QStringLiteral("\", přejete si vygenerovat databázi do tohoto cílového souboru?"));
        QCOMPARE(f.dialogs->messages.value(0).defaultResult, mrYes);
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!ApplicationTerminated());
        QVERIFY(m->Connection->Connected());
        QVERIFY(m->structure->DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(m->structure->tableExists(QStringLiteral("DRUH")));
        // An insert shows that the new table can be used and is not merely listed in the
        // structure. It would throw on failure and so fail the test.
        m->Connection->Execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (1, 'polévky')"));
        // The parameters were stored and saved.
        TGConfigurationContainer saved;
        saved.loadFromFile(f.programFile(QStringLiteral(".CCF")));
        // The path is read back from disk, because without it the next run would take itself for a
        // first start again.
        QCOMPARE(
            saved.setContext(QStringLiteral("\\Database"), false)->getString(QStringLiteral("MDBDatabasePath")), file);
        QVERIFY(f.administration->calls.isEmpty());
    }

    // After No the connection dialog is offered. It has no scripted function here, so it answers
    // Cancel, and with no database left to use the program ends and no file is made.
    void firstStartDeclined()
    {
        Fixture f;
        f.writeStructure(Version1);
        f.dialogs->answerMessage(mrNo);
        auto m = TAbstractDataModule::Create<FirstStartModule<fscdAccess>>();
        QCOMPARE(f.administration->calls, QStringList { QStringLiteral("parameters") });
        QVERIFY(ApplicationTerminated());
        QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("common/REFEKTA/data.db"))));
    }

    void firstStartConnectionDialog()
    {
        // No database to create: the connection dialog names an existing one,
        // and the restructuring question is answered Yes.
        Fixture f;
        f.makeDatabase();
        // Plays the user who fills in the dialog. The parameters are written through the pointer
        // before 1 is returned to confirm them.
        f.administration->parameters = [&](TDatabaseConnectionParameters* p) {
            p->setConnectionType(0);
            p->SetMDBDatabasePath(f.databasePath());
            return 1;
        };
        f.dialogs->answerMessage(mrYes);
        auto m = TAbstractDataModule::Create();
        QCOMPARE(f.administration->calls, QStringList { QStringLiteral("parameters") });
        QCOMPARE(f.messageTexts().value(0), QStringLiteral("Přejete si provést restrukturalizaci připojené databáze?"));
        // The preset answer is No because the connected database already exists; the test answers
        // Yes on purpose.
        QCOMPARE(f.dialogs->messages.value(0).defaultResult, mrNo);
        QVERIFY(m->Connection->Connected());
        QVERIFY(!ApplicationTerminated());
    }

    void firstStartWithoutAdministration()
    {
        Fixture f;
        // The factory is taken away after the fixture is set up, so there is no dialog to ask for
        // a connection. The start then ends without any message.
        SetAdministrationFactory(nullptr);
        auto m = TAbstractDataModule::Create();
        QVERIFY(ApplicationTerminated());
        QVERIFY(f.messageTexts().isEmpty());
    }

    // A connection that is stored but unreadable must not be mistaken for a first start. The
    // module used here would offer to create a database, so the single expected message proves
    // that it did not.
    void unreadableConnectionText()
    {
        Fixture f;
        TGConfigurationContainer* db
            = TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true);
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        db->currentSetInteger(QStringLiteral("ConnectionType"), 3, true);
        // A number is stored where the connection text is expected, which makes it unreadable as
        // text.
        db->currentSetInteger(QStringLiteral("ConnectionStr"), 7, true);
        auto m = TAbstractDataModule::Create<FirstStartModule<fscdAccess>>();
        QCOMPARE(f.messageTexts(),
            QStringList { QStringLiteral("Uložený řetězec spojení k databázi nelze přečíst! Zadejte parametry "
                                         "připojení znovu.") });
        QVERIFY(f.administration->calls.isEmpty());
        QVERIFY(!m->Connection->Connected());
        QVERIFY(!ApplicationTerminated());
        QVERIFY(m->security->admin);
        // The stored value must survive, since overwriting it would lose what the user might still
        // repair.
        QCOMPARE(db->currentGetInteger(QStringLiteral("ConnectionStr")), 7);
    }

    void firstStartFirebirdText_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expectedUser");
        // SYSDBA is the usual administrator account of Firebird and is used when the configuration
        // names no other.
        QTest::newRow("user absent") << "" << "SYSDBA";
        QTest::newRow("user given") << "REFEKTA_ADM" << "REFEKTA_ADM";
    }
    void firstStartFirebirdText()
    {
        QFETCH(QString, user);
        QFETCH(QString, expectedUser);
        Fixture f;
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        TGConfigurationContainer* firstStart = main->setContext(QStringLiteral("\\FirstStart"), true);
        main->setContext(QStringLiteral("\\"), false);
        // An empty column means the key is not written at all, which is the case the default is
        // for.
        if (!user.isEmpty())
            firstStart->currentSetString(QStringLiteral("ServerUser"), user, true);
        firstStart->currentSetString(QStringLiteral("ServerPassword"), QStringLiteral("tajne"), true);
        // The file is there already, so nothing is created; it is no database,
        // so the restructuring that follows fails.
        const QString file = f.dir.filePath(QStringLiteral("common/REFEKTA/data.fdb"));
        QDir().mkpath(QFileInfo(file).path());
        f.writeText(QStringLiteral("common/REFEKTA/data.fdb"), "no database");
        f.dialogs->answerMessage(mrYes);
        // Only the text before the first carriage return is compared, as the rest comes from the
        // database driver.
        QCOMPARE(failureOf([] { TAbstractDataModule::Create<FirstStartModule<fscdFirebird>>(); })
                     .section(QLatin1Char('\r'), 0, 0),
            QStringLiteral("Chyba při restrukturalizaci databáze"));
        QVERIFY(f.dialogs->messages.value(0).text.contains(file));
        // Creation has thrown, yet the parameters are already in the main container, because they
        // are stored before the restructuring starts.
        auto p = TDatabaseConnectionParameters::Create(main->setContext(QStringLiteral("\\Database"), false), {});
        main->setContext(QStringLiteral("\\"), false);
        QCOMPARE(p->connectionType(), 3);
        // The whole text is compared, so the order of its parts matters. With no user configured
        // it contains User ID=SYSDBA, otherwise the given name, followed by the file as the
        // location.
        QCOMPARE(p->SQLConnectionString(),
            QStringLiteral("Provider=LCPI.IBProvider.3;Password=tajne;Persist Security Info=True;User ID=")
                + expectedUser + QStringLiteral(";Location=") + file
                + QStringLiteral(";dbclient_library=fbclient.dll;ctype=WIN1250;dialect=3;auto_commit=True;"
                                 "auto_commit_level=4096;bicursor=True;free_threading=False;support_odbc_query=True"));
    }

    // Yes to the question is not enough without a server password in the configuration. The first
    // message is the question itself, so the error is the second one, at index 1.
    void firstStartFirebirdNotConfigured()
    {
        Fixture f;
        f.dialogs->answerMessage(mrYes);
        auto m = TAbstractDataModule::Create<FirstStartModule<fscdFirebird>>();
        QVERIFY(ApplicationTerminated());
        QCOMPARE(f.messageTexts().value(1),
            QStringLiteral("Heslo správce databázového serveru pro vytvoření databáze při prvním startu není "
                           "nastaveno (\\FirstStart\\ServerPassword v konfiguračním souboru)!"));
        // Nothing created; the connection dialog is offered instead.
        QCOMPARE(f.administration->calls, QStringList { QStringLiteral("parameters") });
        QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("common/REFEKTA/data.fdb"))));
    }

    // ---- upgrade

    void upgradeCancelled()
    {
        Fixture f;
        f.makeDatabase(Version1);
        f.useDatabase();
        f.writeStructure(Version2, true);
        // A date this far ahead is newer than the one in the fixture's database, so the reports
        // would count as an update.
        f.writeReports("2030-01-01 00:00:00");
        f.dialogs->answerMessage(mrCancel);
        auto m = TAbstractDataModule::Create();
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(f.messageTexts(), QStringList { UpgradeQuestion });
        // Cancel is preset, so closing the question by accident does not start an upgrade.
        QCOMPARE(f.dialogs->messages.value(0).defaultResult, mrCancel);
        QVERIFY(!m->structure->tableExists(QStringLiteral("SKLAD")));
        QCOMPARE(f.dialogs->dialogs, QStringList {});
    }

    // A confirmed upgrade adds the new table, moves the version stamp of the database forward and
    // then shows the list of changes once.
    void upgradeRestructures()
    {
        Fixture f;
        f.makeDatabase(Version1);
        f.useDatabase();
        f.writeStructure(Version2, true);
        f.writeText(QStringLiteral("REFEKTA.VER"), "Verze 2\r\n- sklad\r\n");
        f.dialogs->answerMessage(mrOk);
        // Declared outside the loop because the answers keep a reference to it and run later,
        // during creation.
        QString shown;
        for (int i = 0; i < 3; ++i)
            f.dialogs->answerDialog([&](QDialog* d) {
                // The same answer is queued three times, as other dialogs may open during the
                // upgrade. Each is closed with Cancel, and the text is taken from the one with the
                // right title.
                if (d->windowTitle() == VersionFileTitle)
                    if (auto* memo = d->findChild<QPlainTextEdit*>())
                        shown = memo->toPlainText();
                return int(mrCancel);
            });
        auto m = TAbstractDataModule::Create();
        QVERIFY(!ApplicationTerminated());
        QVERIFY(m->structure->tableExists(QStringLiteral("SKLAD")));
        // This is the stamp of the second structure version, so it proves that the database
        // records the upgrade.
        QCOMPARE(m->structure->databaseVersionTimeStamp(), EncodeDateTime(QDate(2024, 6, 1), QTime(8, 0, 0)));
        QCOMPARE(f.dialogs->dialogs.filter(VersionFileTitle).size(), 1);
        // The file has CR LF and a final line break; the text box shows plain line feeds, and the
        // last break is gone.
        QCOMPARE(shown, QStringLiteral("Verze 2\n- sklad"));
    }

    // With an unchanged structure only the question about reports is asked. Their time in the
    // database moves to the one in the file, and the list of changes stays closed because it goes
    // with a new structure.
    void newerReportsAlone()
    {
        Fixture f;
        f.makeDatabase(Version1);
        f.useDatabase();
        f.writeReports("2030-01-01 00:00:00");
        f.dialogs->answerMessage(mrOk);
        auto m = TAbstractDataModule::Create();
        QCOMPARE(f.messageTexts(), QStringList { ReportsQuestion });
        QCOMPARE(TDatabaseCreator(m->Connection.get(), App).getReportsTimestampFromDatabase(), EncodeDate(2030, 1, 1));
        QVERIFY(f.dialogs->dialogs.filter(VersionFileTitle).isEmpty());
    }

    // An ordinary user gets neither the questions nor the upgrade, and old log rows are not
    // removed either. The files are set up so that all of it would be due for an administrator.
    void nonAdministratorRunsNoUpgrade()
    {
        Fixture f;
        f.makeDatabase(Version1);
        f.useDatabase();
        f.useUsersAndRights({ QStringLiteral("novak:Heslo2:0") });
        f.writeStructure(Version2, true);
        f.writeReports("2030-01-01 00:00:00");
        // Enough old rows for a purge.
        for (int i = 0; i < 3; ++i)
            f.execute(QStringLiteral("INSERT INTO SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, "
                                     "GDecription) VALUES (?, '2000-01-01 00:00:00', ?, 'x', 'stará')"),
                { App, i });
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo2")));
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->Connection->Connected());
        QVERIFY(f.messageTexts().isEmpty());
        QVERIFY(!m->structure->tableExists(QStringLiteral("SKLAD")));
        // All three rows from the year 2000 must still be there after the start.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_LOG WHERE GDecription = 'stará'")).toInt(), 3);
    }

    // ---- the configuration file

    void savedWithoutTemporaryContexts_data()
    {
        QTest::addColumn<bool>("withUserSettings");
        QTest::addColumn<bool>("withTemp");
        QTest::newRow("neither") << false << false;
        QTest::newRow("user settings") << true << false;
        QTest::newRow("both") << true << true;
    }
    // Two branches hold settings that belong in the file only when asked for. The save must leave
    // them out of the file and still keep them in memory.
    void savedWithoutTemporaryContexts()
    {
        QFETCH(bool, withUserSettings);
        QFETCH(bool, withTemp);
        Fixture f;
        TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
        // The values 1 and 2 differ, so the later checks would notice if the two branches were
        // mixed up.
        main->setContext(QStringLiteral("\\Temp"), true)->currentSetInteger(QStringLiteral("x"), 1, true);
        main->setContext(QStringLiteral("\\UserSettings"), true)->currentSetInteger(QStringLiteral("y"), 2, true);
        main->setContext(QStringLiteral("\\Database"), true)->currentSetInteger(QStringLiteral("ConnectionType"), 0, true);
        main->setContext(QStringLiteral("\\"), false);
        // The last argument makes a failed save throw instead of showing a message, so a failure
        // carries its cause into the test output.
        QVERIFY(TAbstractDataModule::saveMainConfigurationContainerToDisk(withUserSettings, withTemp, true));
        TGConfigurationContainer saved;
        saved.loadFromFile(f.programFile(QStringLiteral(".CCF")));
        QCOMPARE(saved.currentFindElement(QStringLiteral("UserSettings")) != nullptr, withUserSettings);
        QCOMPARE(saved.currentFindElement(QStringLiteral("Temp")) != nullptr, withTemp);
        QVERIFY(saved.currentFindElement(QStringLiteral("Database")));
        // Both are back in the container.
        QCOMPARE(main->setContext(QStringLiteral("\\Temp"), false)->currentGetInteger(QStringLiteral("x")), 1);
        QCOMPARE(main->setContext(QStringLiteral("\\UserSettings"), false)->currentGetInteger(QStringLiteral("y")), 2);
        main->setContext(QStringLiteral("\\"), false);
        // A load drops "Temp".
        QVERIFY(TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        QVERIFY(!TAbstractDataModule::getMainConfigurationContainer()->currentFindElement(QStringLiteral("Temp")));
    }

    // A configuration file that cannot be read must not be lost: the first save afterwards puts it
    // aside under another name before writing a new one.
    void damagedFileKept()
    {
        Fixture f;
        // The length is passed along, so the copy can be compared byte for byte later.
        const QByteArray damaged("\x07garbage that is no container", 29);
        f.writeText(QStringLiteral("REFEKTA.CCF"), damaged);
        // A failed load returns false, keeps the reason as text and leaves the container empty, so
        // nothing half read is used.
        QVERIFY(!TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        QVERIFY(!TAbstractDataModule::MainConfigurationLoadError().isEmpty());
        QCOMPARE(TAbstractDataModule::getMainConfigurationContainer()->currentCount(), 0);
        {
            // Shown at construction, before anything else.
            auto m = TAbstractDataModule::Create();
            QVERIFY(f.messageTexts().value(0).startsWith(QStringLiteral("Konfigurační soubor \"")
                + f.programFile(QStringLiteral(".CCF")) + QStringLiteral("\" je poškozen")));
        }
        QVERIFY(TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false));
        QFile copy(f.programFile(QStringLiteral(".CCF.damaged")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
        // The file written by the save is whole again, and reading it ends the damaged state. That
        // is why the next save makes no second copy.
        QVERIFY(TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        // Kept once: a later save makes no second copy.
        QVERIFY(TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false));
        QVERIFY(!QFileInfo::exists(f.programFile(QStringLiteral(".CCF.damaged.1"))));
    }

    // A missing file also returns false but sets no error text. Callers have to look at the text
    // to tell a first run from a damaged file.
    void missingFileStartsEmpty()
    {
        Fixture f;
        QVERIFY(!TAbstractDataModule::loadMainConfigurationContainerFromDisk());
        QVERIFY(TAbstractDataModule::MainConfigurationLoadError().isEmpty());
    }

    void refusedSave()
    {
        Fixture f;
        f.writeText(QStringLiteral("file"), "a regular file");
        // The program path lies below an ordinary file, so the configuration file cannot be
        // written there.
        f.setProgramPath(f.dir.filePath(QStringLiteral("file/REFEKTA")));
        const QString target = f.programFile(QStringLiteral(".CCF"));
        // With false as the last argument the failure is shown as a message and returned as false.
        // With true the same failure is thrown, with the file name in its first line.
        QVERIFY(!TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false));
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("Konfigurační soubor \"%1\" nebyl uložen!").arg(target) });
        QVERIFY(failureOf([] { TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, true); })
                    .startsWith(QStringLiteral("Chyba při uložení konfiguračního souboru: \"%1\" !\r\n").arg(target)));
    }

    // ---- libraries

    void createInLibraryRaises()
    {
        Fixture f;
        TAbstractDataModule::setLibraryMode(true);
        QCOMPARE(failureOf([] { TAbstractDataModule::Create(); }),
            QStringLiteral("konstruktor TAbstractDataModule.Create nelze volat v DLL knihovně!"));
        TAbstractDataModule::setLibraryMode(false);
        TGConfigurationContainer host;
        QCOMPARE(failureOf([&] { TAbstractDataModule::CreateInLibrary(&host, QString()); }),
            QStringLiteral("konstruktor TAbstractDataModule.CreateInLibrary lze volat jen v DLL knihovně!"));
    }

    // An exception from connecting is shown once and then passed on to the caller. The half-built
    // module must not stay registered as the main one.
    void failingConnectShownAndRaised()
    {
        Fixture f;
        QCOMPARE(failureOf([] { TAbstractDataModule::Create<FailingConnectModule>(); }),
            QStringLiteral("spojení selhalo"));
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("spojení selhalo") });
        QCOMPARE(MainDataModule(), nullptr);
    }

    // A host program hands its login to a module inside a library. The host has to log in first,
    // as the library takes the user, the rights and the type of security from the host's container
    // and asks for nothing.
    void libraryRoundTrip()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        f.useUsersAndRights({ QStringLiteral("spravce:Heslo1:1") });
        f.dialogs->answerDialog(Fixture::typeLogin(QStringLiteral("spravce"), QStringLiteral("Heslo1")));
        // Given after the fixture is built and before the host is created. The 33 must turn up in
        // the library's connection too.
        SetLoginCommandLine(QStringList { QStringLiteral("-ct:33") });
        auto host = TAbstractDataModule::Create();
        QVERIFY(host->Connection->Connected());
        TGConfigurationContainer* global = host->getGlobalCCFForLibrary();
        // The security branch is what the library reads. It is turned into bytes to check that the
        // password does not appear in it as plain text.
        const QByteArray bytes = global->setContext(QStringLiteral("\\Temp\\Security"), false)->saveToBytes();
        global->setContext(QStringLiteral("\\"), false);
        QVERIFY(!bytes.contains("Heslo1"));
        QVERIFY(!QString::fromUtf8(bytes).contains(QStringLiteral("Heslo1")));

        // The switch has to be on before the library module is created, as that call is refused
        // otherwise.
        TAbstractDataModule::setLibraryMode(true);
        auto library = TAbstractDataModule::CreateInLibrary(global, host->Connection->ConnectionString());
        // Both modules are alive here, and the newer one takes over as the main module.
        QCOMPARE(MainDataModule(), library.get());
        QVERIFY(library->Connection->Connected());
        QCOMPARE(library->userName(), QStringLiteral("SPRAVCE"));
        QVERIFY(library->security->admin);
        QCOMPARE(library->security->typeOfSecurity, stSecurityByUsersAndRights);
        // The library knows the user and the rights but is not given the password itself.
        QVERIFY(library->security->password.isEmpty());
        QVERIFY(library->structure->tableExists(QStringLiteral("DRUH")));
        QCOMPARE(library->Connection->ConnectionTimeout, 33);
        // Counted before the library module goes, so that its destruction can be shown to add no
        // row. The host is still logged in and will log out on its own.
        const int logouts = f.logRows(LoginCategory).size();
        library.reset();
        // In a library the module only closes its connection.
        QCOMPARE(f.logRows(LoginCategory).size(), logouts);
        TAbstractDataModule::setLibraryMode(false);
    }

    // ---- the logging switch and the variables

    void variables()
    {
        Fixture f;
        f.makeDatabase();
        f.useDatabase();
        auto m = TAbstractDataModule::Create();
        QVERIFY(m->getDoDBLoggingOnDBForms());
        TGConfigurationContainer report;
        m->addReportVariables(&report);
        QCOMPARE(report.currentGetString(QStringLiteral("UserName")), QStringLiteral("¤"));
        QCOMPARE(report.currentGetString(QStringLiteral("DecimalSeparator")), QStringLiteral(","));
        QCOMPARE(report.currentGetString(QStringLiteral("DateSeparator")), QStringLiteral("."));
        // No security: every custom right is granted.
        QVERIFY(report.currentGetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS")));
        TGConfigurationContainer script;
        m->addScriptVariables(&script);
        QCOMPARE(script.currentCount(), 3);
        TGConfigurationContainer browser;
        // An old text is put in first: the module must replace it with the current date and also
        // change its type from text to date.
        browser.currentSetString(QStringLiteral("AktualniDatum"), QStringLiteral("staré"), true);
        m->addUserBrowserVariables(&browser);
        QVERIFY(browser.currentFindElement(QStringLiteral("AktualniDatum"))->isDateTime());
        QCOMPARE(browser.currentGetDateTime(QStringLiteral("AktualniDatum")), Date());
        TExpressionEvaluator evaluator;
        m->addBrowserRowSettingVariables(&evaluator);
        QCOMPARE(evaluator.getValueOfVariable(QStringLiteral("UserName")).toString(), QStringLiteral("¤"));
        QCOMPARE(m->getDatabaseType(), cdtSQLite);
        // A date without a time is written with midnight, in the format SQLite compares as text.
        QCOMPARE(m->dateToSQLConst(EncodeDate(2024, 3, 5), false), QStringLiteral("'2024-03-05 00:00:00'"));
        // With true as the second argument a zero date becomes NULL instead of a real day.
        QCOMPARE(m->dateToSQLConst(0, true), QStringLiteral("NULL"));
    }
};

int main(int argc, char** argv)
{
    // Has to be set before the application object is created, since Qt picks its platform plugin
    // at that point. The offscreen one lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDataModule t;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_datamodule.moc"
