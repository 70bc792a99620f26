/*
 * Tests of the database main window: which commands it shows, how it reacts to expired passwords,
 * lost connections, restructuring and database switches, and which script events it raises. A test
 * sets up an Env, steers its module and fakes, calls a window command and then compares menu
 * items, recorded messages, events and runs. Table tests share one program across their rows
 * through sharedEnv, which puts back what a former row changed; the other tests build their own.
 * The factories, the class registry, the command line and the test clock are global, so they have
 * to be set before the window reads them and put back afterwards.
 */
#include "DBAppFixture.h"

#include "frame/ADBApp.h"

#include "database/DBPasswordPolicyManager.h"
#include "database/DBPublicVariables.h"
#include "foundation/ClockSeam.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "platform/data/DataErrors.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// An empty child window, as are the three below. The class name in Q_CLASSINFO is the one the
// tests use to open and find the form.
class TLogCSBrowser : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLogCSBrowser")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};
class TDBLogCSBrowser : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBLogCSBrowser")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};
class TSQLTerminalNMForm : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSQLTerminalNMForm")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};
class TTScriptManagerForm : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTScriptManagerForm")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// Clears the registry first, so it can be called again after a test has emptied or changed it and
// gives the same content each time.
void registerChildWindows()
{
    TFrameClassRegistry& r = FrameClassRegistry();
    r.clear();
    registerFrameClasses(r);
    r.registerNonModalForm<TLogCSBrowser>();
    r.registerNonModalForm<TDBLogCSBrowser>();
    r.registerNonModalForm<TSQLTerminalNMForm>();
    r.registerNonModalForm<TTScriptManagerForm>();
}

// A window that counts its menu set-ups.
class TTestDBAppWindow : public TAbstractDBAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestDBAppWindow")
public:
    // Counts from the creation of the window on. Tests compare it with a value taken just before
    // the command, not with zero.
    int adjusts = 0;
    void AdjustMainMenu() override
    {
        ++adjusts;
        TAbstractDBAppWindow::AdjustMainMenu();
    }
};

// One program: folder, database, module, services.
struct Env {
    // The fixture gets its database first, then the factories are set, and the module comes last.
    // The window is left to makeWindow, so that a test can still change the module or the
    // factories before the window is constructed.
    explicit Env(const QStringList& commandLine = {})
        : f(commandLine)
    {
        // One restructured database serves every case as a copy.
        static QTemporaryDir templates;
        // The directory is static and outlives the single Env, so the template is built once per
        // run of the program.
        const QString copy = templates.filePath(QStringLiteral("template.sqlite"));
        if (!QFileInfo::exists(copy)) {
            f.makeDatabase();
            // QFile::copy does not overwrite an existing file, which is why the copy is made just
            // in the branch where the template is missing.
            QFile::copy(f.databasePath(), copy);
        } else {
            // makeDatabase is skipped on this path, so the structure file is written here before
            // the database is copied next to it.
            f.writeStructure(Version1);
            QFile::copy(copy, f.databasePath());
        }
        f.useDatabase();
        // The lambda holds its own shared_ptr to the record, so whatever the window creates
        // through the factory writes to the struct the test reads.
        SetScriptingFactory([s = scripting] { return std::make_unique<FakeScripting>(s); });
        SetSecurityDialogsFactory([s = security](TSecurity*) { return std::make_unique<FakeSecurityDialogs>(s); });
        module = TAbstractDataModule::Create<TestModule>();
    }
    // The window goes before the module it was built on, and both go before the factories are
    // removed. The factories and the clock are global; left in place they would reach into the
    // next test.
    ~Env()
    {
        window.reset();
        module.reset();
        SetScriptingFactory(nullptr);
        SetSecurityDialogsFactory(nullptr);
        SetClockForTests(nullptr);
    }
    TTestDBAppWindow& makeWindow()
    {
        // The new window is built before an earlier one is destroyed, so for a moment both exist
        // if this is called twice.
        window = std::make_unique<TTestDBAppWindow>();
        return *window;
    }
    TSecurity& sec() { return *module->security; }
    // Adds to the rights already set and takes none away. They are menu rights; the right to edit
    // scripts lives in customRightsCCF.
    void grant(const QStringList& menuItems)
    {
        for (const QString& name : menuItems)
            sec().menuRightsCCF->currentSetBoolean(name, true, true);
    }
    QStringList messages() const { return f.messageTexts(); }

    std::shared_ptr<ScriptingScript> scripting = std::make_shared<ScriptingScript>();
    std::shared_ptr<SecurityDialogsScript> security = std::make_shared<SecurityDialogsScript>();
    // Declared before the module and the window and so destroyed after them: the folder with the
    // database outlasts the connection that has it open.
    Fixture f;
    std::unique_ptr<TestModule> module;
    std::unique_ptr<TTestDBAppWindow> window;
};

// The menu items the tables look at.
QStringList shownItems(TAbstractDBAppWindow& w)
{
    // The result follows this order. Tests that compare without sorting depend on it, so a new
    // item has to go to the matching place in their lists too. The menu items are examined and not
    // the A_ actions, which can stay visible and enabled while their item is hidden.
    const QList<QAction*> items = { w.ZmenaHesla, w.PrihaseniJinehoUzivatele, w.MI_ZalohovaniDatabaze,
        w.MI_ObnovaDatabazeZeZalohy, w.MI_VytvoreniReplikyDatabaze, w.MI_SynchronizaceDatabazeSReplikou,
        w.ParametryDatabaze, w.MI_KomprimaceDatabaze, w.RestrukturalizaceDB, w.MI_ObnovaSestav_Skriptu,
        w.MI_ProhlizeniLogSouboru, w.MI_ProhlizeniDBLogu, w.MI_ScriptManager, w.MI_SQL_Terminal, w.NastaveniZabezpeceni,
        w.MI_SeznamPripojenychUzivatelu, w.MI_NastaveniUzivetelskychSeznamu, w.MI_NastaveniUzivatelskychSkriptu };
    QStringList out;
    for (QAction* item : items)
        if (item->isVisible())
            out << item->objectName();
    return out;
}

// Only "SQLite" uses the path; the other texts name sources that no test opens. The window judges
// the engine by the text, so no server is needed.
QString engineText(const QString& engine, const QString& sqlitePath)
{
    if (engine == QLatin1String("SQLite"))
        return TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(sqlitePath);
    if (engine == QLatin1String("Access"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nikde/data.mdb");
    if (engine == QLatin1String("MSSQL"))
        return QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db");
    if (engine == QLatin1String("Firebird"))
        return QStringLiteral("Provider=LCPI.IBProvider.3;Data Source=srv:/db.fdb");
    if (engine == QLatin1String("Oracle"))
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=orcl");
    // The fallback for any other name; the table calls it "Sybase".
    return QStringLiteral("Provider=ASAProv.90;Data Source=asa");
}

// Writes to the same file name on each call, so a second call replaces the first picture. The file
// lives as long as the directory.
QString writeBitmap(const QTemporaryDir& dir)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("skript.bmp"));
    image.save(path, "BMP");
    return path;
}

// Names come in menu order with separators included, so the result shows order and duplicates as
// well as presence.
QStringList actionNames(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->objectName();
    return out;
}

} // namespace

// QtTest runs the private slots in the order of declaration and calls a slot once per row of its
// _data partner. The shared program is kept between those rows and dropped by init when another
// test function starts.
class TestDBAppWindow : public QObject {
    Q_OBJECT

    // The rows of one table share a program; each row sets what it reads.
    std::unique_ptr<Env> m_shared;
    // The test function that m_shared was built for. init compares it with the running function,
    // which stays the same for all rows of a table.
    QString m_sharedFor;
    // Builds the program for the first row and returns it to each row with the former row's
    // changes undone. The security type, the administrator flag, the test clock and the adjust
    // counter are left as they are: a row that depends on them sets them itself or compares with
    // an earlier value.
    Env& sharedEnv(const QStringList& commandLine = {})
    {
        if (!m_shared) {
            m_shared = std::make_unique<Env>();
            m_shared->makeWindow();
            m_sharedFor = QString::fromLatin1(QTest::currentTestFunction());
        }
        Env& e = *m_shared;
        // Set for every row, as otherwise a maintenance switch from one row would still apply in
        // the next.
        SetLoginCommandLine(commandLine);
        e.f.dialogs->messages.clear();
        // Rows look for child windows by class name; one left open by the former row would be
        // found and taken for a result of this one.
        e.window->CloseAllNonModalForms();
        e.sec().menuRightsCCF->currentClear();
        e.sec().customRightsCCF->currentClear();
        // Rows replace the connection string with texts of other engines, so the real database is
        // put back and opened before anything else is asked of it.
        e.module->Connection->setConnectionString(Fixture::sqliteText(e.f.databasePath()));
        e.module->Connection->Open();
        FakeStructure& s = e.module->fake();
        s.loaded.reset();
        s.uncompleted.reset();
        s.setReplicaType(0);
        s.runs.clear();
        s.failure.clear();
        // Removes the application that restructuringWithoutStructure inserts. The program's own
        // row stays, so the database again looks as if it served one application.
        e.f.execute(QStringLiteral("DELETE FROM SYS_DDEF WHERE applicationID <> ?"), { App });
        e.security->changes = 0;
        return e;
    }

private Q_SLOTS:
    void initTestCase() { registerChildWindows(); }
    // Runs before every row and drops the program only when the function has changed. It also runs
    // before the new test builds an Env; the old destructor clears the global factories and would
    // otherwise wipe out those of the new one.
    void init()
    {
        if (m_shared && m_sharedFor != QString::fromLatin1(QTest::currentTestFunction()))
            m_shared.reset();
    }
    // Needed when a table test is the last to run, for instance when it was picked by name on the
    // command line: no later init would drop its program.
    void cleanupTestCase() { m_shared.reset(); }

    void needsTheDataModule()
    {
        // A bare Fixture and not an Env, as Env would create the module whose absence is tested.
        Fixture f;
        QVERIFY(!MainDataModule());
        try {
            TAbstractDBAppWindow w;
            QFAIL("created without a data module");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                               "TAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek třídy "
                               "TAbstractDataModule!"));
        }
    }

    void statusBarAndCaption()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        // These panels start empty; the user panel alone has a text before anyone has logged in.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.statusPanelText(i), QString());
        QCOMPARE(w.statusPanelText(3), QStringLiteral("Uživatel"));
        QCOMPARE(w.statusPanel(0)->width(), 90);
        QCOMPARE(w.statusPanel(1)->width(), 110);
        QCOMPARE(w.statusPanel(3)->width(), 150);
        // A hint has a short and a long part around the bar, and the status bar takes the long
        // one.
        w.ShowHintInStatusBar(QStringLiteral("krátká|dlouhá nápověda"));
        QCOMPARE(w.statusPanelText(2), QStringLiteral("dlouhá nápověda"));
        QVERIFY(!w.MI_QuickMenu_PridatSkript->isVisible());
        QVERIFY(!w.MI_QuickMenu_ParametrySkriptu->isVisible());
        w.originalMainWinCaption = QStringLiteral("Kantýna");
        // Guards the next comparison: it expects the version in brackets, which needs a version to
        // be there.
        QVERIFY(!GetOwnFileVersion().isEmpty());
        QCOMPARE(w.getMainWindowCaption(), QStringLiteral("Kantýna (ver. ") + GetOwnFileVersion() + QLatin1Char(')'));
        QVERIFY(RegisteredScriptEventCategories().contains(QStringLiteral("APPLICATION")));
        QCOMPARE(RegisteredScriptEventCodes(QStringLiteral("APPLICATION")),
            (QStringList { QStringLiteral("START"), QStringLiteral("CLOSE_QUERY"), QStringLiteral("EXIT") }));
    }

    // ---- menus by security, engine, rights, maintenance and administrator

    void adjustMainMenu_data()
    {
        // The number is cast to TSecuritType; by the row names 0 is none, 1 by password and 2 by
        // users and rights.
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("replica");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("shown");
        // Shown to an administrator and wherever there are no user rights to check. The rows for
        // an ordinary user do not build on it, as there each item depends on a granted right.
        const QStringList always = { "ParametryDatabaze", "RestrukturalizaceDB", "MI_ObnovaSestav_Skriptu",
            "NastaveniZabezpeceni", "MI_NastaveniUzivatelskychSkriptu", "MI_NastaveniUzivetelskychSeznamu" };
        // Commands that depend on the engine: SQLite, the Jet text and MSSQL get all of them,
        // Firebird all but compaction, Oracle and Sybase none.
        const QStringList files = { "MI_ZalohovaniDatabaze", "MI_ObnovaDatabazeZeZalohy", "MI_KomprimaceDatabaze",
            "MI_SeznamPripojenychUzivatelu" };
        // These need the maintenance switch as well; without it an administrator does not see them
        // either.
        const QStringList logs
            = { "MI_ProhlizeniLogSouboru", "MI_ProhlizeniDBLogu", "MI_ScriptManager", "MI_SQL_Terminal" };
        QTest::newRow("none, SQLite") << 0 << "SQLite" << 0 << QStringList {} << false << true << always + files;
        QTest::newRow("none, SQLite, maintenance")
            << 0 << "SQLite" << 0 << QStringList {} << true << true << always + files + logs;
        QTest::newRow("password, SQLite: no replicas")
            << 1 << "SQLite" << 1 << QStringList {} << false << true << always + files + QStringList { "ZmenaHesla" };
        // A Jet text opens a SQLite file here: the replica commands never show.
        QTest::newRow("password, Jet text, design master")
            << 1 << "Access" << 1 << QStringList {} << false << true << always + files + QStringList { "ZmenaHesla" };
        QTest::newRow("users, MSSQL, administrator")
            << 2 << "MSSQL" << 0 << QStringList {} << false << true
            << always + files + QStringList { "ZmenaHesla", "PrihaseniJinehoUzivatele" };
        QTest::newRow("users, Firebird, administrator, maintenance")
            << 2 << "Firebird" << 0 << QStringList {} << true << true
            << always
                + QStringList { "MI_ZalohovaniDatabaze", "MI_ObnovaDatabazeZeZalohy", "MI_SeznamPripojenychUzivatelu" }
                + logs + QStringList { "ZmenaHesla", "PrihaseniJinehoUzivatele" };
        QTest::newRow("users, Oracle, administrator, maintenance")
            << 2 << "Oracle" << 0 << QStringList {} << true << true
            << always + logs + QStringList { "ZmenaHesla", "PrihaseniJinehoUzivatele" };
        QTest::newRow("none, Sybase") << 0 << "Sybase" << 0 << QStringList {} << false << true << always;
        // The granted MI_ScriptManager is missing from the expected list although the maintenance
        // switch is on: a menu right alone does not bring it up for a user who is no
        // administrator.
        QTest::newRow("users, MSSQL, user with some rights, maintenance")
            << 2 << "MSSQL" << 0
            << QStringList { "ZmenaHesla", "MI_ZalohovaniDatabaze", "MI_KomprimaceDatabaze", "MI_ScriptManager",
                   "MI_NastaveniUzivatelskychSkriptu" }
            << true << false
            << QStringList { "ZmenaHesla", "MI_ZalohovaniDatabaze", "MI_KomprimaceDatabaze",
                   "MI_NastaveniUzivatelskychSkriptu" };
        QTest::newRow("users, SQLite, user without rights")
            << 2 << "SQLite" << 0 << QStringList {} << false << false << QStringList {};
        QTest::newRow("users, Jet text, user with the replica rights")
            << 2 << "Access" << 1
            << QStringList { "MI_SynchronizaceDatabazeSReplikou", "MI_VytvoreniReplikyDatabaze",
                   "PrihaseniJinehoUzivatele" }
            << false << false << QStringList { "PrihaseniJinehoUzivatele" };
    }
    void adjustMainMenu()
    {
        QFETCH(int, security);
        QFETCH(QString, engine);
        QFETCH(int, replica);
        QFETCH(QStringList, rights);
        QFETCH(bool, maintenance);
        QFETCH(bool, admin);
        QFETCH(QStringList, shown);
        Env& e = sharedEnv(maintenance ? QStringList { QStringLiteral("/maintenance") } : QStringList {});
        TTestDBAppWindow& w = *e.window;
        // Changes the text without a following Open, so the row tests the menu for an engine and
        // connects to nothing.
        e.module->Connection->setConnectionString(engineText(engine, e.f.databasePath()));
        // A loaded structure with nothing uncompleted is what gives the full menu; otherwise the
        // reduced one of the next test would appear.
        e.module->fake().loaded = true;
        e.module->fake().uncompleted = 0;
        e.module->fake().setReplicaType(replica);
        e.sec().typeOfSecurity = TSecuritType(security);
        e.sec().admin = admin;
        e.grant(rights);
        // The menu is worked out from the state at the time of the call, so everything above has
        // to be set first.
        w.AdjustMainMenu();
        // Both lists are sorted because the expected one is joined from groups and does not follow
        // the order of shownItems.
        QStringList actual = shownItems(w), expected = shown;
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
        // The action may be enabled while its item is hidden, as in the rows without maintenance,
        // so that its shortcut still works. It is disabled for a user under user rights, since no
        // row grants "Edit_scripts".
        QCOMPARE(w.A_ScriptManager->isEnabled(), admin || security != 2);
        QVERIFY(e.messages().isEmpty());
    }

    void reducedMenu_data()
    {
        QTest::addColumn<bool>("loaded");
        // 0 means finished, 1 that this application's own restructuring is unfinished, 2 that
        // those of other applications are.
        QTest::addColumn<int>("uncompleted");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("messages");
        // What is left to get a database into order: its parameters, restructuring, backup,
        // restore and compaction.
        const QStringList base = { "ParametryDatabaze", "RestrukturalizaceDB", "MI_ZalohovaniDatabaze",
            "MI_ObnovaDatabazeZeZalohy", "MI_KomprimaceDatabaze" };
        // The names between the colon and "nebyla" are the text the test puts into
        // otherApplications.
        const QString warning = QStringLiteral(
            "Restrukturalizace aktuální databáze pro aplikaci: KASA, SKLAD nebyla korektně dokončena!\nJe potřeba "
            "korektně dokončit restrukturalizaci dané aplikace na aktuální databázi!");
        QTest::newRow("structure not loaded") << false << 0 << false << base << QStringList {};
        // Only the script manager and the SQL terminal join in maintenance; the two log browsers
        // of the full menu stay hidden.
        QTest::newRow("not loaded, maintenance")
            << false << 0 << true << base + QStringList { "MI_ScriptManager", "MI_SQL_Terminal" } << QStringList {};
        // No warning here, unlike the row below: the message is reserved for other applications'
        // restructuring.
        QTest::newRow("own restructuring unfinished") << true << 1 << false << base << QStringList {};
        QTest::newRow("other applications' restructuring unfinished")
            << true << 2 << false << base << QStringList { warning };
    }
    void reducedMenu()
    {
        QFETCH(bool, loaded);
        QFETCH(int, uncompleted);
        QFETCH(bool, maintenance);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, messages);
        // Another spelling of the switch than in adjustMainMenu, so a dash and capital letters are
        // covered too.
        Env& e = sharedEnv(maintenance ? QStringList { QStringLiteral("-MAINTENANCE") } : QStringList {});
        TTestDBAppWindow& w = *e.window;
        e.module->fake().loaded = loaded;
        e.module->fake().uncompleted = uncompleted;
        e.module->fake().otherApplications = QStringLiteral("KASA, SKLAD");
        w.AdjustMainMenu();
        QStringList actual = shownItems(w), expected = shown;
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
        // A submenu's visibility belongs to its menuAction; the QMenu itself is not visible until
        // it is opened.
        QVERIFY(w.NastaveniSystemu->menuAction()->isVisible());
        QVERIFY(w.SpravaDatabaze->menuAction()->isVisible());
        QVERIFY(w.Konec->isVisible());
        QVERIFY(!w.StavovyRadekItem->isVisible());
        QVERIFY(!w.UzivatelskeSeznamy->menuAction()->isVisible());
        QVERIFY(!w.Okno->menuAction()->isVisible());
        // Hiding an item does not disable the action behind it, so both are checked.
        QVERIFY(!w.A_StavovyRadek->isEnabled());
        QVERIFY(w.A_RestrukturalizaceDatabaze->isEnabled());
        QVERIFY(w.A_ScriptManager->isEnabled());
        // Compared before the menu is adjusted again, so the message can only come from the
        // reduced menu.
        QCOMPARE(e.messages(), messages);

        // A usable structure gives the full menu and its actions back.
        e.module->fake().loaded = true;
        e.module->fake().uncompleted = 0;
        w.AdjustMainMenu();
        QVERIFY(w.StavovyRadekItem->isVisible());
        QVERIFY(w.A_StavovyRadek->isEnabled());
        QVERIFY(w.Okno->menuAction()->isVisible());
    }

    // Two steps down from the reduced menu. With the connection closed but the file present,
    // parameters and compaction remain; once the string names a file that does not exist,
    // compaction goes as well. The lists are compared unsorted and follow shownItems.
    void reducedMenuWithoutConnection()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        e.module->fake().loaded = false;
        e.module->Connection->Close();
        w.AdjustMainMenu();
        // Compaction needs the file only; the rest needs the connection.
        QCOMPARE(shownItems(w), (QStringList { "ParametryDatabaze", "MI_KomprimaceDatabaze" }));
        e.module->Connection->setConnectionString(engineText("SQLite", e.f.dir.filePath("chybi.sqlite")));
        w.AdjustMainMenu();
        QCOMPARE(shownItems(w), QStringList { "ParametryDatabaze" });
    }

    // ---- shortcuts of hidden items

    void shortcutsOfHiddenItems_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("other user") << false;
    }
    // The items are hidden because the maintenance switch is missing, yet their actions must
    // answer to the keyboard. Both users find the actions enabled and the trigger goes through; it
    // is the command itself that opens the form for the administrator alone.
    void shortcutsOfHiddenItems()
    {
        QFETCH(bool, admin);
        Env& e = sharedEnv();
        TTestDBAppWindow& w = *e.window;
        e.sec().typeOfSecurity = stSecurityByUsersAndRights;
        e.sec().admin = admin;
        w.AdjustMainMenu();
        struct Case {
            QAction* action;
            QAction* item;
            QKeySequence key;
            const char* form;
        };
        const QList<Case> cases = {
            { w.A_ProhlizeniLogSouboru, w.MI_ProhlizeniLogSouboru, QKeySequence(QStringLiteral("Ctrl+Alt+L")),
                "TLogCSBrowser" },
            { w.A_ProhlizeniLogSouboru, w.MI_ProhlizeniLogSouboru, QKeySequence(QStringLiteral("Ctrl+Alt+G")),
                "TLogCSBrowser" },
            { w.A_ProhlizeniDBLogu, w.MI_ProhlizeniDBLogu, QKeySequence(QStringLiteral("Ctrl+Alt+R")),
                "TDBLogCSBrowser" },
            { w.A_SQL_Terminal, w.MI_SQL_Terminal, QKeySequence(QStringLiteral("Ctrl+Alt+Q")), "TSQLTerminalNMForm" },
        };
        // A_ProhlizeniLogSouboru comes twice, once per shortcut. On its second pass the form is
        // already open for an administrator, which does not change the result.
        for (const Case& c : cases) {
            QVERIFY(!c.item->isVisible());
            // A shortcut works only if its action has been added to a visible widget. The hidden
            // menu item cannot serve for that, so the window has to hold the action itself.
            QVERIFY(w.actions().contains(c.action));
            QVERIFY(c.action->shortcuts().contains(c.key));
            QVERIFY(c.action->isVisible());
            QVERIFY(c.action->isEnabled());
            c.action->trigger();
            QCOMPARE(w.findNonModalForm(QString::fromLatin1(c.form), {}) != nullptr, admin);
        }
        QVERIFY(w.A_Show_ConnectionString->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Alt+C"))));
        QVERIFY(w.A_Show_ConnectionString->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Alt+D"))));
        // Without the switch the connection string stays unshown, even to administrators.
        w.A_Show_ConnectionString->trigger();
        QVERIFY(e.messages().isEmpty());
    }

    void scriptManagerNeedsItsRight_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("right, full menu") << true << false;
        QTest::newRow("right, reduced menu") << true << true;
        QTest::newRow("no right, full menu") << false << false;
        QTest::newRow("no right, reduced menu") << false << true;
    }
    // Under user rights an ordinary user opens the script manager with the custom right
    // "Edit_scripts" and not otherwise, and the reduced menu makes no difference. The maintenance
    // switch is not set, so this is the route of the shortcut and not of the menu item.
    void scriptManagerNeedsItsRight()
    {
        QFETCH(bool, granted);
        QFETCH(bool, reduced);
        Env& e = sharedEnv();
        TTestDBAppWindow& w = *e.window;
        e.sec().typeOfSecurity = stSecurityByUsersAndRights;
        e.sec().admin = false;
        // Nothing has to be done for the other case, as sharedEnv has already emptied the custom
        // rights.
        if (granted)
            e.sec().customRightsCCF->currentSetBoolean(QStringLiteral("Edit_scripts"), true, true);
        // A structure that is not loaded is the simplest way to the reduced menu.
        e.module->fake().loaded = !reduced;
        e.module->fake().uncompleted = 0;
        w.AdjustMainMenu();
        QVERIFY(w.A_ScriptManager->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Alt+S"))));
        w.A_ScriptManager->trigger();
        QCOMPARE(w.findNonModalForm(QStringLiteral("TTScriptManagerForm"), {}) != nullptr, granted);
    }

    void connectionStringIsMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The mask has eight stars for a password of five letters, so it does not give away the
        // length. The user name stays readable.
        QTest::newRow("password")
            << "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=tajne;Initial Catalog=db"
            << "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=********;Initial Catalog=db";
        // The value contains both separators. Cutting at the first ";" would leave "b=c" on
        // display; the whole quoted value is replaced, quotes included.
        QTest::newRow("quoted value with ';'")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=\"a;b=c\";Data Source=x.mdb"
            << "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=********;Data Source=x.mdb";
        // Keys are recognised in any case but written back as they were, so "password" stays in
        // small letters.
        QTest::newRow("lower case key") << "Provider=SQLOLEDB;password=x"
                                        << "Provider=SQLOLEDB;password=********";
        QTest::newRow("PWD") << "Driver=x;UID=sa;PWD=tajne"
                             << "Driver=x;UID=sa;PWD=********";
        QTest::newRow("no password") << "Provider=SQLOLEDB;User ID=sa"
                                     << "Provider=SQLOLEDB;User ID=sa";
    }
    // Checks the masking function directly and then the command that uses it. With the switch set,
    // the same trigger shows nothing to an ordinary user and the masked text to an administrator.
    void connectionStringIsMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ConnectionStringWithMaskedPasswords(text), shown);
        Env& e = sharedEnv({ QStringLiteral("/maintenance") });
        TTestDBAppWindow& w = *e.window;
        // The text is never opened; sharedEnv puts the real string back for the next row.
        e.module->Connection->setConnectionString(text);
        e.sec().admin = false;
        w.A_Show_ConnectionString->trigger();
        QVERIFY(e.messages().isEmpty());
        e.sec().admin = true;
        w.A_Show_ConnectionString->trigger();
        QCOMPARE(e.messages(), QStringList { shown });
    }

    // ---- services that are not registered

    void administrationOffersOnlyItsBuiltEntries()
    {
        Env e;
        // Just the connection parameters are on offer, so the other administration commands have
        // to disappear although the service itself is registered.
        e.f.administration->available
            = [](TAdministrationEntry entry) { return entry == TAdministrationEntry::ConnectionParameters; };
        TTestDBAppWindow& w = e.makeWindow();
        // With security by password there are no user rights to check, so a hidden item can only
        // be the result of what the administration offers.
        e.sec().typeOfSecurity = stSecurityByPassword;
        w.AdjustMainMenu();
        QVERIFY(w.ParametryDatabaze->isVisible());
        QVERIFY(w.A_NastaveniParametruDatabaze->isEnabled());
        // The action has to be disabled besides the hidden item, or its shortcut would still reach
        // an entry that is not there. QVERIFY2 names the action that fails.
        for (QAction* a : { w.A_ZalohovaniDatabaze, w.A_ObnovaDatabazeZeZalohy, w.A_NastaveniZabezpeceni,
                 w.A_SeznamPripojenychPocitacu, w.A_VytvoreniReplikyDatabaze, w.A_SynchronizaceDatabazeSReplikou })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QAction* item : { w.MI_ZalohovaniDatabaze, w.MI_ObnovaDatabazeZeZalohy, w.NastaveniZabezpeceni,
                 w.MI_SeznamPripojenychUzivatelu })
            QVERIFY2(!item->isVisible(), qPrintable(item->objectName()));
    }

    // Takes the services away after Env has registered them and before the window exists. What
    // stays visible are commands that the frame can carry out itself.
    void missingServicesHideTheirCommands()
    {
        Env e;
        SetAdministrationFactory(nullptr);
        SetSecurityDialogsFactory(nullptr);
        SetScriptingFactory(nullptr);
        TTestDBAppWindow& w = e.makeWindow();
        e.sec().typeOfSecurity = stSecurityByPassword;
        w.AdjustMainMenu();
        // The user lists are the frame's own: their settings need no service.
        QCOMPARE(shownItems(w),
            (QStringList { "MI_KomprimaceDatabaze", "RestrukturalizaceDB", "MI_ObnovaSestav_Skriptu",
                "MI_NastaveniUzivetelskychSeznamu" }));
        QVERIFY(w.A_NastaveniUzivatelskychSeznamu->isEnabled());
        for (QAction* a : { w.A_ZalohovaniDatabaze, w.A_ObnovaDatabazeZeZalohy, w.A_NastaveniParametruDatabaze,
                 w.A_NastaveniZabezpeceni, w.A_SeznamPripojenychPocitacu, w.A_ZmenaHesla,
                 w.A_NastaveniUzivatelskychSkriptu })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // The event manager comes from the scripting service, so without one there is no manager,
        // even with a usable structure.
        QVERIFY(!w.scriptEventManager);

        // Unregistered child windows keep their commands hidden as well.
        FrameClassRegistry().clear();
        registerFrameClasses(FrameClassRegistry());
        // The switch rules out the other reason for hiding these commands: what is missing now is
        // only the registered forms.
        SetLoginCommandLine(QStringList { QStringLiteral("/maintenance") });
        w.AdjustMainMenu();
        for (QAction* a : { w.A_ProhlizeniLogSouboru, w.A_ProhlizeniDBLogu, w.A_SQL_Terminal, w.A_ScriptManager })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // The registry is global. This shows that the commands come back with the forms, and it
        // leaves the registry filled for the tests that follow.
        registerChildWindows();
        w.AdjustMainMenu();
        for (QAction* a : { w.A_ProhlizeniLogSouboru, w.A_ProhlizeniDBLogu, w.A_SQL_Terminal, w.A_ScriptManager })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }

    // The saved windows are not opened while a restructuring is unfinished, and the refused
    // attempt must not lose the saved list: the second call still finds the log browser in it.
    void restoreWaitsForUnfinishedRestructuring()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
        w.SaveLastOpenedChildWindows();
        w.CloseAllNonModalForms();
        e.module->fake().uncompleted = 1;
        w.RestoreLastOpenedChildWindows();
        QVERIFY(!w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));
        e.module->fake().uncompleted = 0;
        w.RestoreLastOpenedChildWindows();
        QVERIFY(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));
    }

    // ---- password expiry

    void passwordExpiry_data()
    {
        QTest::addColumn<int>("security");
        QTest::addColumn<double>("today");
        QTest::addColumn<bool>("asked");
        // Whole days are counted. The password dates from 46000.6, so 46029.99 is day 46029 -
        // 46000 = 29 and still valid.
        QTest::newRow("day 29") << 2 << 46029.99 << false;
        // Only 29.4 days have passed, but 46030 - 46000 is 30, and the time of day is left out:
        // the password has expired.
        QTest::newRow("day 30") << 2 << 46030.0 << true;
        QTest::newRow("day 31") << 2 << 46031.5 << true;
        QTest::newRow("by password, never") << 1 << 46031.5 << false;
    }
    void passwordExpiry()
    {
        QFETCH(int, security);
        QFETCH(double, today);
        QFETCH(bool, asked);
        Env& e = sharedEnv();
        TTestDBAppWindow& w = *e.window;
        e.sec().typeOfSecurity = TSecuritType(security);
        e.sec().passwordPolicyManager->setExpirationTime(30);
        e.sec().passwordChangeTimestamp = 46000.6;
        // Captures the value and not a reference, as the clock stays installed after this function
        // has returned, until the next row replaces it or Env removes it.
        SetClockForTests([today] { return TDateTime(today); });
        w.CheckPasswordExpiration();
        // Posted events are delivered here so that a request the check has put off is counted as
        // well.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(e.security->changes, asked ? 1 : 0);
        QCOMPARE(e.messages(),
            asked ? QStringList { QStringLiteral("Platnost hesla vypršela. Proveďte nastavení nového hesla!") }
                  : QStringList {});
        // The fake dialog answers true by default, so a forced change succeeds and the window may
        // stay open.
        QCOMPARE(w.reloginFailed, false);
    }

    void failedForcedChangeClosesWithoutQuestion()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.show();
        // Delivers the posted START event, so the list at the end begins with it.
        QCoreApplication::sendPostedEvents();
        e.security->changeResult = false;
        w.DBAppPasswordExpired();
        QVERIFY(w.reloginFailed);
        QVERIFY(!w.isVisible());
        // The expiry text is the only message, which means that closing asked no question. The
        // scripts still get CLOSE_QUERY and EXIT.
        QCOMPARE(
            e.messages(), QStringList { QStringLiteral("Platnost hesla vypršela. Proveďte nastavení nového hesla!") });
        QCOMPARE(e.scripting->events,
            (QStringList { QStringLiteral("START"), QStringLiteral("CLOSE_QUERY"), QStringLiteral("EXIT") }));
    }

    // ---- quick-menu script entries

    void quickMenuScriptEntries()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.RefreshQuickMenu();
        // The container itself and not a copy, so the pointer shows each later change of the quick
        // menu.
        TGConfigurationContainer* items = NeedChildContainer(w.GetQuickMenuCCF(), QStringLiteral("Items"));

        // A cancelled picture choice adds nothing.
        e.f.dialogs->answerFile(QString());
        w.A_QuickMenu_PridatSkriptExecute();
        QCOMPARE(items->currentCount(), 0);
        QCOMPARE(e.f.dialogs->files.size(), 1);
        QCOMPARE(e.f.dialogs->files.first().filter, QStringLiteral("Ikony (*.ico) a Bitmapy (*.bmp) (*.ico *.bmp)"));
        QCOMPARE(e.f.dialogs->files.first().defaultExtension, QStringLiteral("ico"));
        // A cancelled script choice asks for no picture.
        e.scripting->selectResult = false;
        w.A_QuickMenu_PridatSkriptExecute();
        // Still the one dialog from before: the script is chosen first, and cancelling it ends the
        // command.
        QCOMPARE(e.f.dialogs->files.size(), 1);
        e.scripting->selectResult = true;

        e.f.dialogs->answerFile(writeBitmap(e.f.dir));
        w.A_QuickMenu_PridatSkriptExecute();
        // The entry is stored under the name of the script, which is what makes a second one of
        // the same name a conflict.
        const TGConfigurationContainer* entry = items->currentFindElement(QStringLiteral("Skript1"));
        QVERIFY(entry);
        QCOMPARE(entry->currentGetStringDefault(QStringLiteral("Type"), {}), QStringLiteral("script"));
        QCOMPARE(entry->currentGetStringDefault(QStringLiteral("scriptName"), {}), QStringLiteral("Skript1"));
        QCOMPARE(entry->currentGetStringDefault(QStringLiteral("categoryName"), {}), QStringLiteral("CAT"));
        QVERIFY(entry->currentFindElement(QStringLiteral("Picture")));
        QCOMPARE(w.ListViewQuickMenu->count(), 1);
        QListWidgetItem* item = w.ListViewQuickMenu->item(0);
        QCOMPARE(item->text(), QStringLiteral("Skript1"));
        QVERIFY(w.quickMenuScriptItem(item));
        QCOMPARE(w.quickMenuScriptItem(item)->categoryName, QStringLiteral("CAT"));
        QCOMPARE(w.quickMenuScriptItem(item)->scriptname, QStringLiteral("Skript1"));

        // The same name again: refused, nothing changed.
        TPicture picture;
        QVERIFY(picture.loadFromFile(writeBitmap(e.f.dir)));
        try {
            // Category and script differ from the existing entry; the repeated name alone is
            // enough for the refusal.
            w.AddQuickMenuScriptItem(
                QStringLiteral("Skript1"), QStringLiteral("JINA"), picture, QStringLiteral("Jiny"));
            QFAIL("a second entry of the name was added");
        } catch (const Exception& ex) {
            QCOMPARE(ex.Message(), QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
        }
        // The refusal has to come before anything is written, so the count and the category of the
        // first entry are as before.
        QCOMPARE(items->currentCount(), 1);
        QCOMPARE(items->currentFindElement(QStringLiteral("Skript1"))
                     ->currentGetStringDefault(QStringLiteral("categoryName"), {}),
            QStringLiteral("CAT"));

        // A click shows the parameters of script entries.
        w.ListViewQuickMenuClick(item);
        QVERIFY(w.MI_QuickMenu_ParametrySkriptu->isVisible());
        // The parameters command takes the current item of the list, not the one last clicked.
        w.ListViewQuickMenu->setCurrentItem(item);
        w.A_QuickMenu_ParametrySkriptuExecute();
        QCOMPARE(e.scripting->edited, QStringList { QStringLiteral("CAT/Skript1") });
        // A click on an empty place gives no item and hides the command again.
        w.ListViewQuickMenuClick(nullptr);
        QVERIFY(!w.MI_QuickMenu_ParametrySkriptu->isVisible());

        // A double click runs the script and logs it.
        w.ListViewQuickMenuDblClick(item);
        QCOMPARE(e.scripting->executed, QStringList { QStringLiteral("CAT/Skript1") });
        QCOMPARE(e.f.logRows(QStringLiteral("Manažer skriptů")),
            QStringList { QStringLiteral("Proveden skript s názvem \"Skript1\" v kategorii \"CAT\".|") });

        // Removal asks first; No keeps the entry.
        w.ListViewQuickMenu->setCurrentItem(item);
        // The item is made current and selected once more, because the removal command works on
        // the list's state and gets no argument.
        item->setSelected(true);
        e.f.dialogs->answerMessage(mrCancel);
        w.A_QuickMenu_ZrusitPolozkuExecute();
        QCOMPARE(e.messages().last(), QStringLiteral("Opravdu si přejete zrušit akt. položku :\n\"Skript1\" ?"));
        // The default is Cancel, so confirming by reflex does not remove the entry.
        QCOMPARE(e.f.dialogs->messages.last().defaultResult, mrCancel);
        QCOMPARE(items->currentCount(), 1);
        QCOMPARE(w.ListViewQuickMenu->count(), 1);
        e.f.dialogs->answerMessage(mrOk);
        w.A_QuickMenu_ZrusitPolozkuExecute();
        QCOMPARE(items->currentCount(), 0);
        QCOMPARE(w.ListViewQuickMenu->count(), 0);
    }

    // ---- user menus

    void userMenuItemNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("component");
        // Accents and the space are dropped while upper and lower case stay, and the result is put
        // behind "MI_".
        QTest::newRow("Přehled účtů") << "Přehled účtů"
                                      << "MI_Prehleductu";
        QTest::newRow("capitals") << "ŽLUŤOUČKÝ KŮŇ"
                                  << "MI_ZLUTOUCKYKUN";
        QTest::newRow("German and Slovak letters") << "Ölmühle ľan Ĺ"
                                                   << "MI_OlmuhlelanL";
        // Digits, the underscore and "ß", which is not a letter with an accent, pass unchanged;
        // the space goes here too.
        QTest::newRow("others unchanged") << "Seznam_1 ß"
                                          << "MI_Seznam_1ß";
    }
    void userMenuItemNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, component);
        QCOMPARE(UserMenuItemComponentName(name), component);
    }

    void userScriptMenu()
    {
        Env e;
        // Each pair gives the element name first, which becomes the action name, and then the
        // title, which becomes the text. The title "-" makes the second one a separator.
        e.scripting->menu = { { QStringLiteral("Prvni"), QStringLiteral("Přehled plateb") },
            { QStringLiteral("Oddelovac"), QStringLiteral("-") },
            { QStringLiteral("Druhy"), QStringLiteral("Uzávěrka") } };
        TTestDBAppWindow& w = e.makeWindow();
        w.RebuildUserMenus();
        // The second rebuild must replace the script entries and not add them again; the exact
        // list below would show any duplicate.
        w.RebuildUserMenus();
        const QStringList expected = { "MI_Prvni", "MI_Oddelovac", "MI_Druhy", "MI_UzivatelskeSeznamySeparator",
            "MI_NastaveniUzivetelskychSeznamu", "MI_NastaveniUzivatelskychSkriptu" };
        QCOMPARE(actionNames(w.UzivatelskeSeznamy), expected);
        const QList<QAction*> items = w.UzivatelskeSeznamy->actions();
        QCOMPARE(items.at(0)->text(), QStringLiteral("Přehled plateb"));
        // The status tip carries category and script. Triggering the item splits it at the bar, so
        // "CAT|Uzávěrka" runs script "Uzávěrka" of category "CAT".
        QCOMPARE(items.at(0)->statusTip(), QStringLiteral("CAT|Přehled plateb"));
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(1)->statusTip(), QString());
        QVERIFY(items.at(3)->isSeparator());
        items.at(2)->trigger();
        QCOMPARE(e.scripting->executed, QStringList { QStringLiteral("CAT/Uzávěrka") });
        QCOMPARE(e.f.logRows(QStringLiteral("Manažer skriptů")),
            QStringList { QStringLiteral("Proveden skript s názvem \"Uzávěrka\" v kategorii \"CAT\".|") });

        // The editor rebuilds the menu only when it saved.
        e.scripting->menu.removeFirst();
        w.A_NastaveniUzivatelskychSkriptuExecute();
        // One entry has gone from the definitions, but the editor reported nothing saved, so the
        // menu still has its six actions.
        QCOMPARE(actionNames(w.UzivatelskeSeznamy).size(), expected.size());
        e.scripting->listEdited = true;
        w.A_NastaveniUzivatelskychSkriptuExecute();
        // Now the menu has been read again and the first entry, MI_Prvni, is missing.
        QCOMPARE(actionNames(w.UzivatelskeSeznamy), expected.mid(1));
        QCOMPARE(e.scripting->listEdits, 2);
    }

    // ---- restructuring

    void restructuringWithKnownStructure_data()
    {
        // The first three columns are what the user does in the dialog; the other three are what
        // restructureDatabase is expected to get.
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("mode");
        QTest::newRow("fast") << false << false << int(mrOk) << 1 << true << 0;
        // The check box decides the mode for default records: 2 when set, 0 when not, whether the
        // run is fast or full.
        QTest::newRow("full with default data") << true << true << int(mrOk) << 1 << false << 2;
        QTest::newRow("fast with default data") << false << true << int(mrOk) << 1 << true << 2;
        // Without a run the last two columns are not looked at.
        QTest::newRow("cancelled") << true << true << int(mrCancel) << 0 << false << 0;
    }
    void restructuringWithKnownStructure()
    {
        QFETCH(bool, full);
        QFETCH(bool, defaults);
        QFETCH(int, result);
        QFETCH(int, runs);
        QFETCH(bool, fast);
        QFETCH(int, mode);
        Env& e = sharedEnv();
        TTestDBAppWindow& w = *e.window;
        QString caption;
        QSize size;
        bool initial = false;
        // Runs in place of the user while the command waits for the dialog. It notes the initial
        // state before changing it, and the checks follow after the command, since QVERIFY leaves
        // its function without a value and cannot stand in a lambda that returns the result.
        e.f.dialogs->answerDialog([&](QDialog* d) {
            caption = d->windowTitle();
            size = d->size();
            initial = d->findChild<QRadioButton*>(QStringLiteral("RadioFast"))->isChecked()
                && !d->findChild<QCheckBox*>(QStringLiteral("CheckBoxDefaultRecords"))->isChecked();
            d->findChild<QRadioButton*>(full ? QStringLiteral("RadioFull") : QStringLiteral("RadioFast"))
                ->setChecked(true);
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxDefaultRecords"))->setChecked(defaults);
            return result;
        });
        // The window is shared by the rows, so its counter already includes their menu set-ups.
        const int adjusts = w.adjusts;
        w.A_RestrukturalizaceDatabazeExecute();
        QCOMPARE(caption, QStringLiteral("Restrukturalizace databáze"));
        QCOMPARE(size, QSize(250, 125));
        QVERIFY(initial);
        QCOMPARE(e.module->fake().runs.size(), runs);
        // With no run the list is empty, and first() must not be called on it.
        if (runs) {
            QCOMPARE(e.module->fake().runs.first().fast, fast);
            QCOMPARE(e.module->fake().runs.first().defaultRecords, mode);
            // A run sets the menu up exactly once more; a cancelled dialog leaves it alone.
            QCOMPARE(w.adjusts, adjusts + 1);
        } else {
            QCOMPARE(w.adjusts, adjusts);
        }
    }

    void restructuringWithoutStructure_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("otherApplication");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("fast");
        // With this application alone in SYS_DDEF the run is full; if the table names another one
        // as well, it is fast.
        QTest::newRow("yes, only application") << int(mrYes) << false << 1 << false;
        QTest::newRow("yes, another application") << int(mrYes) << true << 1 << true;
        QTest::newRow("no") << int(mrNo) << false << 0 << false;
    }
    void restructuringWithoutStructure()
    {
        QFETCH(int, answer);
        QFETCH(bool, otherApplication);
        QFETCH(int, runs);
        QFETCH(bool, fast);
        Env& e = sharedEnv();
        // The row stays in the shared database until the next sharedEnv call deletes it.
        if (otherApplication)
            e.f.execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES ('SKLAD')"));
        TTestDBAppWindow& w = *e.window;
        // Without a loaded structure the command asks a plain yes or no question, and the dialog
        // with the fast and full choice does not appear.
        e.module->fake().loaded = false;
        e.f.dialogs->answerMessage(TModalResult(answer));
        w.A_RestrukturalizaceDatabazeExecute();
        QCOMPARE(e.messages().first(), QStringLiteral("Opravdu si přejete restrukturalizovat databázi?"));
        QCOMPARE(e.f.dialogs->messages.first().defaultResult, mrYes);
        QCOMPARE(e.module->fake().runs.size(), runs);
        if (runs) {
            // The mode here is 1, unlike the 0 and 2 that the dialog gives.
            QCOMPARE(e.module->fake().runs.first().defaultRecords, 1);
            QCOMPARE(e.module->fake().runs.first().fast, fast);
        }
    }

    void restructuringFailureReopensAndRebuilds()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        // An open query on the module's connection stands for the data of an open form, which must
        // be usable again after a failed run.
        TADOQuery q;
        q.setConnection(e.module->Connection.get());
        q.SQL().Add(QStringLiteral("SELECT * FROM DRUH"));
        q.Open();
        e.module->fake().failure = QStringLiteral("Restrukturalizace selhala");
        // Taken after the window was made, as the structure has already been loaded by then.
        const int loads = e.module->fake().loads;
        const int adjusts = w.adjusts;
        e.f.dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        w.A_RestrukturalizaceDatabazeExecute();
        QCOMPARE(e.messages(), QStringList { QStringLiteral("Restrukturalizace selhala") });
        QCOMPARE(e.f.dialogs->messages.first().caption, ApplicationTitle());
        // The steps after the failure are skipped; the rest runs.
        QCOMPARE(e.module->fake().loads, loads);
        QVERIFY(q.Active());
        QCOMPARE(w.adjusts, adjusts + 1);
        // With no user scripts the rebuilt menu still has the separator and the two settings
        // commands.
        QVERIFY(w.UzivatelskeSeznamy->actions().size() >= 3);
    }

    // ---- reconnecting

    void reconnect()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
        const int adjusts = w.adjusts;
        // connectResult is unset, so this is a real connect to the database of the fixture.
        QVERIFY(w.ReconnectToDatabase(true));
        QVERIFY(e.module->Connection->Connected());
        QCOMPARE(w.statusPanelText(3), e.module->userName());
        QCOMPARE(w.adjusts, adjusts + 1);
        // The child window was saved and opened again.
        QVERIFY(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));

        // From here on the module answers without connecting. Both this 1 and the 0 of the next
        // test count as a failed login.
        e.module->connectResult = 1;
        QVERIFY(!w.ReconnectToDatabase(false));
        // After a failure nobody is logged in: the user name is empty, the child windows stay
        // closed and the menu is not set up again.
        QCOMPARE(e.sec().userName, QString());
        QVERIFY(!w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));
        QCOMPARE(w.adjusts, adjusts + 1);
    }

    // When the login as another user fails, nobody is left to work in the window, so it closes and
    // does not ask whether to quit.
    void otherUserLoginFailureCloses()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.show();
        QCoreApplication::sendPostedEvents();
        e.module->connectResult = 0;
        w.A_PrihlaseniUzivateleExecute();
        QVERIFY(w.reloginFailed);
        QVERIFY(!w.isVisible());
        QVERIFY(!e.messages().contains(QStringLiteral("Ukončit aplikaci?")));
    }

    // ---- lost connection

    void lostConnectionReconnects()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        w.showNonModalForm(QStringLiteral("TLogCSBrowser"));
        // The error kind alone marks this as a lost connection; the text is just passed on to the
        // message.
        EADOError lost(QStringLiteral("disk I/O error"), TDBErrorKind::ConnectionLost);
        w.HandleApplicationException(nullptr, lost);
        QCOMPARE(e.messages(),
            QStringList {
                QStringLiteral("Chyba! Došlo k přerušení spojení k databázi!\nAplikace se pokusí spojení obnovit."
                               "\n\ndisk I/O error") });
        // The connection is back as soon as the handler returns, but the child windows wait for a
        // posted event. Until then the window drops input.
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(!w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));
        QVERIFY(w.droppingInput());
        // Input that arrives before the restore is dropped.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // True from an event filter means that the event goes no further, so the key press does
        // not reach the list.
        QVERIFY(w.eventFilter(w.ListViewQuickMenu, &key));
        // Delivers only what was posted to the window itself. That restores the child windows and
        // lets input through again.
        QCoreApplication::sendPostedEvents(&w);
        QVERIFY(!w.droppingInput());
        QVERIFY(!w.eventFilter(w.ListViewQuickMenu, &key));
        QVERIFY(w.findNonModalForm(QStringLiteral("TLogCSBrowser"), {}));
        QCOMPARE(e.messages().size(), 1);
    }

    // The database lies in a folder that does not exist. SQLite creates no folders, so the
    // reconnect is sure to fail.
    void lostConnectionThatCannotReopen()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        e.module->Connection->setConnectionString(
            TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(
                e.f.dir.filePath(QStringLiteral("soubor/neni/tu.sqlite"))));
        // The kind is Other this time, so it is the text "Connection failure" that makes the
        // handler treat the error as a lost connection.
        EADOError lost(QStringLiteral("Connection failure"), TDBErrorKind::Other);
        w.HandleApplicationException(nullptr, lost);
        // The first message reports the loss, the second the failed attempt to reconnect.
        QCOMPARE(e.messages().size(), 2);
        QVERIFY(e.messages().at(1).startsWith(QStringLiteral("Nepovedlo se obnovit připojení k databázi!\n\n")));
        // No restore is pending after a failure, so input must not stay blocked.
        QVERIFY(!w.droppingInput());
    }

    // Errors that do not mean a lost connection go on to the base handler. It explains a key
    // violation, shows another exception with its own text and keeps silent about EAbort.
    void keyViolationReachesTheBaseHandler()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        EADOError violation(QStringLiteral("UNIQUE constraint failed: DRUH.Kod"), TDBErrorKind::PrimaryKeyViolation);
        w.HandleApplicationException(nullptr, violation);
        QCOMPARE(e.messages(),
            QStringList { QStringLiteral("Záznam se stejným kódem již v tabulce existuje!\n\nUNIQUE constraint failed: "
                                         "DRUH.Kod") });
        QVERIFY(!w.droppingInput());
        Exception other(QStringLiteral("Jiná chyba"));
        w.HandleApplicationException(nullptr, other);
        QCOMPARE(e.messages().last(), QStringLiteral("Jiná chyba"));
        EAbort silent(QStringLiteral("ticho"));
        w.HandleApplicationException(nullptr, silent);
        // The key violation and the other error make two; EAbort has added nothing.
        QCOMPARE(e.messages().size(), 2);
    }

    // ---- switching databases

    void switchDatabase_data()
    {
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<bool>("newerStructure");
        QTest::addColumn<int>("upgrades");
        QTest::newRow("not permanent") << false << false << 0;
        QTest::newRow("permanent") << true << false << 0;
        QTest::newRow("newer structure file upgrades") << false << true << 1;
    }
    // Switches to a copy of the database through a selector that plays the user. All rows end up
    // connected to the copy; they differ in whether the choice is stored and whether an upgrade
    // runs.
    void switchDatabase()
    {
        QFETCH(bool, permanent);
        QFETCH(bool, newerStructure);
        QFETCH(int, upgrades);
        Env e;
        const QString second = e.f.dir.filePath(QStringLiteral("druha.sqlite"));
        QVERIFY(QFile::copy(e.f.databasePath(), second));
        TTestDBAppWindow& w = e.makeWindow();
        // Written after the module and the window were created, so it is the switch that first
        // meets the newer structure file.
        if (newerStructure)
            e.f.writeStructure(Version2);
        // Hands the chosen parameters to the window's store callback and then names the database.
        // It refers to the local path by reference, so it may be called only while this test runs.
        e.f.administration->selector
            = [&](TGConfigurationContainer* ccf, const IAdministration::TStoreDatabaseParameters& store) {
                  // The parameters are created on this node, so it is declared first and outlives
                  // them.
                  TGContainerPtr node = TGConfigurationContainer::Create();
                  auto p = TDatabaseConnectionParameters::Create(node.get(), {});
                  p->setConnectionType(0);
                  p->SetMDBDatabasePath(second);
                  store(p.get());
                  ccf->currentSetString(QStringLiteral("selectedDatabase"), QStringLiteral("Druhá"), true);
                  return int(mrOk);
              };
        // The start of the program may have counted upgrades already, so only the difference is
        // compared.
        const int before = e.module->upgrades;
        w.SwitchDatabase(permanent, true, false);
        // The second and third arguments of SwitchDatabase arrive at the selector as these two
        // flags.
        QCOMPARE(e.f.administration->allowCreate, true);
        QCOMPARE(e.f.administration->allowEditDBList, false);
        QCOMPARE(e.f.administration->maxCount, 0);
        QVERIFY(e.module->Connection->Connected());
        QVERIFY(e.module->Connection->ConnectionString().contains(QStringLiteral("druha.sqlite")));
        QCOMPARE(e.module->upgrades - before, upgrades);
        // Reads the stored parameters back: they name the copy after a permanent switch and the
        // first database otherwise, though the connection goes to the copy in both cases.
        QCOMPARE(e.module->loadDatabaseParameters(true)->MDBDatabasePath(), permanent ? second : e.f.databasePath());
        QVERIFY(!w.reloginFailed);
    }

    // ---- application events

    void applicationEventsInOrder()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        QVERIFY(w.scriptEventManager);
        w.show();
        // START is posted and not raised inside show, so the list is empty until the events are
        // delivered.
        QVERIFY(e.scripting->events.isEmpty());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(e.scripting->events, QStringList { QStringLiteral("START") });
        // Declining keeps the window open, but the scripts have already been asked: CLOSE_QUERY is
        // raised at every attempt, EXIT only when the window really closes.
        e.f.dialogs->answerMessage(mrNo);
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(e.scripting->events, (QStringList { QStringLiteral("START"), QStringLiteral("CLOSE_QUERY") }));
        e.f.dialogs->answerMessage(mrYes);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(e.scripting->events,
            (QStringList { QStringLiteral("START"), QStringLiteral("CLOSE_QUERY"), QStringLiteral("CLOSE_QUERY"),
                QStringLiteral("EXIT") }));
    }

    void noEventsWithoutUsableStructure()
    {
        Env e;
        // Set before the window is made, because the event manager is created together with it.
        // Without a usable structure there is none, and so no events.
        e.module->fake().loaded = false;
        TTestDBAppWindow& w = e.makeWindow();
        QVERIFY(!w.scriptEventManager);
    }

    // ---- administration commands

    void connectedComputers()
    {
        Env e;
        TTestDBAppWindow& w = e.makeWindow();
        // Goes through the action, as a click in the menu would, and the administration fake notes
        // the call.
        w.A_SeznamPripojenychPocitacu->trigger();
        QCOMPARE(e.f.administration->calls, QStringList { QStringLiteral("roster") });
    }
};

int main(int argc, char** argv)
{
    // Widgets need an application object, so it is created before the tests and, as a local,
    // destroyed after them.
    TFrameApplication app(argc, argv);
    TestDBAppWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbappwindow.moc"
