/*
 * Drives an application window over a fixture database and checks when the application scripts
 * START, CLOSE_QUERY and EXIT run, and how script categories pass from the frame to the event
 * manager. Program prepares the database, the stored scripts and the data module; a test then
 * creates the window, shows it, delivers the posted events and closes it. The scripts leave their
 * trace in a database variable, which the test reads back. Registration is process-wide and the
 * tests run in the order they are declared, so the test without registration has to stay first.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "frame/AAppMain.h"
#include "frame/ADBApp.h"
#include "scripting/ScriptEventManager.h"
#include "scripting/ScriptingServices.h"
#include "scripting/tests/ScriptTables.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

class TTestDBAppWindow : public TAbstractDBAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestDBAppWindow")
};

// The application scripts append their letter to the public variable
// "Poradi", so the variable tells which of them ran and in which order.
QString appending(const QString& letter)
{
    // With the variable missing, the first script reads the default '' and writes "S"; the next
    // reads "S" and writes "SC", the last one writes "SCE".
    return QStringLiteral("var v: String;\n"
                          "begin v := GetPublicVarValueDefault(connection, 'TESTAPP', 'Poradi', '');\n"
                          " SetPublicVarValueDefault(connection, 'TESTAPP', 'Poradi', v + '%1', '', 'Pořadí'); end.")
        .arg(letter);
}

// A program over the fixture's database with the application scripts stored.
struct Program {
    Program()
    {
        f.makeDatabase();
        f.useDatabase();
        // The scripts go in over a separate connection, which is closed again before the data
        // module is created.
        TADOConnection c;
        c.setConnectionString(Fixture::sqliteText(f.databasePath()));
        c.Open();
        // The names only begin with the event codes, so the scripts are found by prefix. The
        // letters are the initials of the events.
        const QList<std::pair<QString, QString>> scripts = { { QStringLiteral("START_x"), QStringLiteral("S") },
            { QStringLiteral("CLOSE_QUERY_x"), QStringLiteral("C") },
            { QStringLiteral("EXIT_x"), QStringLiteral("E") } };
        for (const auto& [name, letter] : scripts) {
            TGContainerPtr ccf = TGConfigurationContainer::Create();
            TScriptManager::saveSourceCodeToCCF(*ccf, appending(letter));
            scripttest::storeScriptRow(c, App, QStringLiteral("APPLICATION"), name, ccf.get());
        }
        c.Close();
        module = TAbstractDataModule::Create<TestModule>();
    }
    ~Program()
    {
        // The window goes before the module, and the fixture with the database follows as a
        // member, so neither of them outlives what it works on.
        window.reset();
        module.reset();
    }
    QString order()
    {
        // Reads the table itself and not a value held by the program. Before the first script has
        // run the result is empty; trimming keeps padding out of the comparison.
        return f.scalar(QStringLiteral("SELECT Val FROM SYS_VAR WHERE Name = 'Poradi'")).toString().trimmed();
    }
    // Shows the window, lets START run, then closes it with a yes to the question.
    void runAndClose()
    {
        window = std::make_unique<TTestDBAppWindow>();
        window->show();
        // START is not run inside show() but waits as a posted event, so it has to be delivered
        // before the window is closed.
        QCoreApplication::sendPostedEvents();
        // The answer is queued first, because close() asks its question before it returns.
        f.dialogs->answerMessage(mrYes);
        window->close();
    }

    Fixture f;
    std::unique_ptr<TestModule> module;
    std::unique_ptr<TTestDBAppWindow> window;
};

bool scriptActionsHidden(TAbstractDBAppWindow& w)
{
    // The menu has to be adjusted first, as the states read below are its result. One enabled
    // action or visible item is enough for false.
    w.AdjustMainMenu();
    return !w.A_NastaveniUzivatelskychSkriptu->isEnabled() && !w.MI_NastaveniUzivatelskychSkriptu->isVisible()
        && !w.A_ScriptManager->isEnabled() && !w.MI_ScriptManager->isVisible();
}

} // namespace

class TestScriptingServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First, while nothing is registered.
    void withoutRegistrationNothingRuns()
    {
        SetScriptingFactory(nullptr);
        Program p;
        p.runAndClose();
        QVERIFY(!p.window->isVisible());
        QVERIFY(!p.window->scriptEventManager);
        // The scripts are stored here too, so a missing variable shows that none of them was run.
        QVERIFY(p.f.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR WHERE Name = 'Poradi'")).toInt() == 0);
        QVERIFY(scriptActionsHidden(*p.window));
    }

    void categoriesRegisteredBeforeAreTakenOver()
    {
        TScriptEventManager::clearRegisteredCategories();
        RegisterApplicationScriptEvents();
        // Until registerScriptingClasses is called, the frame keeps such categories to itself, so
        // the event manager's list is still empty after these two calls.
        RegisterScriptEventCategory(QStringLiteral("PERIOD"), { QStringLiteral("CLOSE") });
        QStringList list;
        TScriptEventManager::getRegisteredCategoryList(list);
        QVERIFY(list.isEmpty());

        registerScriptingClasses();
        TScriptEventManager::getRegisteredCategoryList(list);
        QCOMPARE(list, (QStringList { QStringLiteral("APPLICATION"), QStringLiteral("PERIOD") }));
        TScriptEventManager::getRegisteredEventCodeList(QStringLiteral("APPLICATION"), list);
        QCOMPARE(
            list, (QStringList { QStringLiteral("CLOSE_QUERY"), QStringLiteral("EXIT"), QStringLiteral("START") }));

        // A category registered with the frame afterwards arrives as well.
        RegisterScriptEventCategory(QStringLiteral("TOsobyBrowser"), { QStringLiteral("AFTER_POST") });
        TScriptEventManager::getRegisteredCategoryList(list);
        QCOMPARE(list,
            (QStringList { QStringLiteral("APPLICATION"), QStringLiteral("PERIOD"), QStringLiteral("TOsobyBrowser") }));
        // A second registration changes nothing.
        registerScriptingClasses();
        TScriptEventManager::getRegisteredEventCodeList(QStringLiteral("TOsobyBrowser"), list);
        QCOMPARE(list, QStringList { QStringLiteral("AFTER_POST") });
    }

    void applicationScriptsRunInOrder()
    {
        // Called again so that this test does not depend on the one before it; a repeated call
        // does no harm.
        registerScriptingClasses();
        Program p;
        p.window = std::make_unique<TTestDBAppWindow>();
        QVERIFY(p.window->scriptEventManager);
        QVERIFY(p.window->scriptEventManager->Enabled());
        p.window->show();
        // Nothing has run directly after show(); the "S" appears once the posted events are
        // delivered.
        QCOMPARE(p.order(), QString());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(p.order(), QStringLiteral("S"));
        p.f.dialogs->answerMessage(mrYes);
        p.window->close();
        QVERIFY(!p.window->isVisible());
        // CLOSE_QUERY and EXIT have both run by the time close() returns, without another round of
        // events.
        QCOMPARE(p.order(), QStringLiteral("SCE"));
    }

    // The windows of the user's scripts come with their own library.
    void userScriptActionsStayHidden()
    {
        registerScriptingClasses();
        Program p;
        p.window = std::make_unique<TTestDBAppWindow>();
        QVERIFY(scriptActionsHidden(*p.window));
        const std::unique_ptr<IScripting> scripting = CreateScripting();
        QVERIFY(scripting);
        // The scripting object exists, but its calls for user scripts answer false, in keeping
        // with the hidden menu items.
        QVERIFY(!scripting->loadUserScriptsDefinitions());
        QString category, script;
        QVERIFY(!scripting->selectScript(p.window.get(), category, script));
    }
};

int main(int argc, char** argv)
{
    // The windows need the frame's own application object, so main() is written out here, and the
    // object is created before the tests run.
    TFrameApplication app(argc, argv);
    TestScriptingServices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scripting_services.moc"
