/*
 * Runs event scripts from a real SQLite script store and checks which of them run for an event
 * code, in which order and what the caller gets back. A test stores rows in SYS_SCR, then builds
 * an event manager for one category, then raises an event; the rows have to come first because the
 * manager takes its script list when it is built. The scripts report through a Print procedure
 * that appends to a list in the test object, so the results are compared as text. The category
 * registry and the script functions are process-wide, so the registry is cleared before each test.
 */
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/script/fsEventParameters.h"
#include "scripting/ScriptEventManager.h"
#include "scripting/tests/ScriptTables.h"

#include <QTest>

namespace {

const QString App = QStringLiteral("REFEKTA");
const QString Browser = QStringLiteral("TOsobyBrowser");

// Counts the script managers its events make and free.
class TCountingEventManager : public TScriptEventManager {
public:
    using TScriptEventManager::TScriptEventManager;
    // Both counters are read after an event: equal values mean that no manager outlived it, also
    // when a script threw.
    int made = 0;
    int freed = 0;

protected:
    // Counts in its constructor and destructor through a reference to the event manager that made
    // it, so that event manager has to outlive it.
    class TCounted : public TScriptManager {
    public:
        TCounted(TCountingEventManager& owner)
            : TScriptManager(owner.connection, owner.applicationID, owner.userName)
            , m_owner(owner)
        {
            ++m_owner.made;
        }
        ~TCounted() override { ++m_owner.freed; }

    private:
        TCountingEventManager& m_owner;
    };
    // The event manager gets its script manager through this override. One made while the base
    // class constructor runs would not be counted, because the override is not in place yet at
    // that point.
    std::unique_ptr<TScriptManager> createScriptManager() override { return std::make_unique<TCounted>(*this); }
};

} // namespace

class TestScriptEvents : public QObject {
    Q_OBJECT

private:
    // Declared before the connection, so it is destroyed after it.
    TestDatabase m_db { TestDatabase::SQLite };
    std::unique_ptr<TADOConnection> m_conn;
    // Filled by the scripts' Print calls in the order they run.
    QStringList printed;

    // Stores the source without a password under the test's application ID, the one the event
    // managers are built with.
    void store(const QString& category, const QString& name, const QString& source)
    {
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TScriptManager::saveSourceCodeToCCF(*ccf, source);
        scripttest::storeScriptRow(*m_conn, App, category, name, ccf.get());
    }

    // The text lands inside a quoted script string, so it must not contain an apostrophe. For
    // example, print("one ") gives a script that prints "one AFTER_POST" when AFTER_POST is
    // raised.
    QString print(const QString& text) { return QStringLiteral("begin Print('%1' + getEventCode); end.").arg(text); }

private slots:
    void initTestCase()
    {
        m_conn = m_db.connectOrSkip(__FILE__, __LINE__);
        QVERIFY(m_conn);
        scripttest::createScriptTables(*m_conn, m_db);
        fsRegisterDataClasses(TfsScript::GlobalUnit());
        // The functions go into the global unit once for the whole run. This one keeps a pointer
        // to the test object, which therefore has to live as long as scripts can call it.
        TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure Print(v: Variant)"), [this](TfsMethodHelper& h) {
            printed.append(h.GetVParam(0).toString());
            return TfsVariant();
        });
        TfsScript::GlobalUnit().AddMethod(QStringLiteral("function getEventCode:string"), [](TfsMethodHelper&) {
            // Outside an event there is no current scope, so the function then returns an empty
            // string instead of reading through a null pointer.
            const TfsEventParameters* p = TfsEventScope::Current();
            return TfsVariant(p ? p->EventCode : QString());
        });
        TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure RaiseErrorMessage(const Msg: string)"),
            [](TfsMethodHelper& h) -> TfsVariant { throw TErrorMessageException(h.GetVParam(0).toString()); });
    }

    void init()
    {
        // Rows, printed text and registered categories would otherwise carry over from one test to
        // the next.
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_SCR"));
        printed.clear();
        TScriptEventManager::clearRegisteredCategories();
    }

    void cleanupTestCase() { m_conn.reset(); }

    void registry()
    {
        TScriptEventManager::registerCategory(
            Browser, { "BEFORE_DELETE", "AFTER_DELETE", "BEFORE_POST", "AFTER_POST" });
        TScriptEventManager::registerCategory(QStringLiteral("APPLICATION"), { "START", "CLOSE_QUERY", "EXIT" });
        // The name differs from the first registration only in case, so the codes join the
        // existing category, which keeps its first spelling. "after_post" is already there as
        // AFTER_POST and only OPEN is new: 4 + 1 = 5 codes.
        TScriptEventManager::registerCategory(Browser.toUpper(), { "after_post", "OPEN" });
        // The old entry has to disappear, which shows that the list is replaced and not added to.
        QStringList list { "old" };
        TScriptEventManager::getRegisteredCategoryList(list);
        QCOMPARE(list, QStringList({ "APPLICATION", "TOsobyBrowser" }));
        TScriptEventManager::getRegisteredEventCodeList(QStringLiteral("tosobybrowser"), list);
        QCOMPARE(list, QStringList({ "AFTER_DELETE", "AFTER_POST", "BEFORE_DELETE", "BEFORE_POST", "OPEN" }));
        // An unknown category is no error: it empties the list that still holds the five codes.
        TScriptEventManager::getRegisteredEventCodeList(QStringLiteral("PERIOD"), list);
        QVERIFY(list.isEmpty());
    }

    void prefixMatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("matches");
        QTest::newRow("longer name") << "AFTER_POST_1" << "AFTER_POST" << true;
        QTest::newRow("other case") << "after_post_log" << "AFTER_POST" << true;
        QTest::newRow("equal") << "START" << "START" << true;
        // The match is a plain prefix test with no separator needed, so a script named STARTUP
        // also belongs to START.
        QTest::newRow("STARTUP") << "STARTUP" << "START" << true;
        QTest::newRow("other code") << "AFTER_POST_1" << "BEFORE_POST" << false;
        QTest::newRow("shorter name") << "STAR" << "START" << false;
        // The letters A to Z match in either case, as the row above with "after_post_log" shows;
        // "č" and "Č" stay different.
        QTest::newRow("accents keep their case") << QString::fromUtf8("čas") << QString::fromUtf8("ČAS") << false;
    }
    void prefixMatch()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(bool, matches);
        QCOMPARE(TScriptEventManager::nameMatchesCode(name, code), matches);
    }

    void runsMatchingScriptsInOrder()
    {
        // Stored in the reverse of the expected order, so that the order of insertion cannot pass
        // for sorting.
        store(Browser, QStringLiteral("after_post_log"), print(QStringLiteral("log ")));
        store(Browser, QStringLiteral("AFTER_POST_1"), print(QStringLiteral("one ")));
        store(QStringLiteral("APPLICATION"), QStringLiteral("START"), print(QStringLiteral("start ")));
        store(QStringLiteral("APPLICATION"), QStringLiteral("STARTUP"), print(QStringLiteral("startup ")));
        TScriptEventManager browser(m_conn.get(), App, QStringLiteral("novak"), Browser);
        // As SQLite sorts the names: by character code, upper case first.
        QCOMPARE(browser.scriptList, QStringList({ "AFTER_POST_1", "after_post_log" }));
        // The result tells whether a script ran. The category has scripts here, but none of their
        // names begins with BEFORE_POST.
        QVERIFY(!browser.executeEvent(QStringLiteral("BEFORE_POST")));
        QVERIFY(printed.isEmpty());
        QVERIFY(browser.executeEvent(QStringLiteral("AFTER_POST")));
        QCOMPARE(printed, QStringList({ "one AFTER_POST", "log AFTER_POST" }));
        printed.clear();
        TScriptEventManager app(m_conn.get(), App, QStringLiteral("novak"), QStringLiteral("APPLICATION"));
        QVERIFY(app.executeEvent(QStringLiteral("START")));
        // Both scripts print START, because getEventCode gives the code that was raised and not
        // the name of the script.
        QCOMPARE(printed, QStringList({ "start START", "startup START" }));
        // The scope of the event must be gone once executeEvent has returned.
        QVERIFY(TfsEventScope::Current() == nullptr);
        printed.clear();
        app.setEnabled(false);
        QVERIFY(!app.executeEvent(QStringLiteral("START")));
        QVERIFY(printed.isEmpty());
    }

    void scriptListReadOnce()
    {
        // Built while the table is empty, so it keeps an empty list and does not find the script
        // stored afterwards.
        TScriptEventManager early(m_conn.get(), App, QString(), Browser);
        store(Browser, QStringLiteral("OPEN_X"), print(QStringLiteral("x ")));
        QVERIFY(!early.executeEvent(QStringLiteral("OPEN")));
        TScriptEventManager later(m_conn.get(), App, QString(), Browser);
        QVERIFY(later.executeEvent(QStringLiteral("OPEN")));
        QCOMPARE(printed, QStringList({ "x OPEN" }));
        // The manager still knows the name OPEN_X, but the source is read when the event runs, so
        // a script deleted in between ends in an error and is not skipped silently.
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_SCR"));
        try {
            later.executeEvent(QStringLiteral("OPEN"));
            QFAIL("a deleted script ran");
        } catch (const Exception& e) {
            QVERIFY2(e.Message().contains(
                         QStringLiteral("Skript s názvem \"OPEN_X\" v kategorii \"TOsobyBrowser\" nenalezen!")),
                qPrintable(e.Message()));
        }
    }

    // An event raised by an event script (a script that posts a record of
    // another browser) gives the outer script its parameters back.
    void nestedEventRestoresTheOuterEvent()
    {
        store(Browser, QStringLiteral("AFTER_POST"),
            QStringLiteral("begin Print(getEventCode); RaiseInner; Print(getEventCode); end."));
        store(QStringLiteral("TKartyBrowser"), QStringLiteral("BEFORE_DELETE"), print(QStringLiteral("inner ")));
        TScriptEventManager inner(m_conn.get(), App, QString(), QStringLiteral("TKartyBrowser"));
        TfsScript::GlobalUnit().AddMethod(QStringLiteral("procedure RaiseInner"), [&inner](TfsMethodHelper&) {
            inner.executeEvent(QStringLiteral("BEFORE_DELETE"));
            return TfsVariant();
        });
        TScriptEventManager outer(m_conn.get(), App, QString(), Browser);
        QVERIFY(outer.executeEvent(QStringLiteral("AFTER_POST")));
        // The third entry is the one that matters: the outer script asks for the code again after
        // the inner event has ended. Were the scope merely cleared at that point, the script would
        // print an empty string.
        QCOMPARE(printed, QStringList({ "AFTER_POST", "inner BEFORE_DELETE", "AFTER_POST" }));
        QVERIFY(TfsEventScope::Current() == nullptr);
    }

    void managersOnlyForCategoriesWithScripts()
    {
        store(Browser, QStringLiteral("AFTER_POST_1"), print(QStringLiteral("one ")));
        TCountingEventManager withScripts(m_conn.get(), App, QString(), Browser);
        QVERIFY(!withScripts.executeEvent(QStringLiteral("BEFORE_DELETE")));
        // One manager is made although no script matches BEFORE_DELETE: what counts is that the
        // category has scripts at all. The second event manager has an empty list and makes none.
        QCOMPARE(withScripts.made, 1);
        QCOMPARE(withScripts.freed, 1);
        TCountingEventManager without(m_conn.get(), App, QString(), QStringLiteral("TKartyBrowser"));
        QVERIFY(!without.executeEvent(QStringLiteral("AFTER_POST")));
        QCOMPARE(without.made, 0);
        QVERIFY(printed.isEmpty());
    }

    void failingScriptFreesItsManager()
    {
        store(Browser, QStringLiteral("BEFORE_POST"), QStringLiteral("begin RaiseErrorMessage('Ne'); end."));
        TCountingEventManager m(m_conn.get(), App, QString(), Browser);
        // The exception leaves executeEvent, and the script manager still has to be freed on the
        // way out.
        QVERIFY_THROWS_EXCEPTION(Exception, m.executeEvent(QStringLiteral("BEFORE_POST")));
        QCOMPARE(m.made, 1);
        QCOMPARE(m.freed, 1);
    }

    // A before-event script that raises keeps the caller from its action.
    void raisingBeforeEventStopsTheAction()
    {
        store(Browser, QStringLiteral("BEFORE_POST_check"),
            QStringLiteral("begin RaiseErrorMessage('Osobní číslo chybí!'); end."));
        m_conn->Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER NOT NULL PRIMARY KEY)"));
        TScriptEventManager m(m_conn.get(), App, QString(), Browser);
        QString reached;
        try {
            m.executeEvent(QStringLiteral("BEFORE_POST"));
            // Stands for the caller's action. It follows the event in the same try block, so an
            // exception from the script skips it.
            m_conn->Execute(QStringLiteral("INSERT INTO OSOBY (ID) VALUES (1)"));
        } catch (const Exception& e) {
            reached = e.Message();
        }
        TADOQuery rows;
        rows.setConnection(m_conn.get());
        rows.SQL().setText(QStringLiteral("SELECT COUNT(*) FROM OSOBY"));
        rows.Open();
        const int count = rows.Fields()[0]->AsInteger();
        rows.Close();
        // The table is dropped before the comparisons, because a failing QCOMPARE returns from the
        // test at once and would leave it behind.
        m_conn->Execute(QStringLiteral("DROP TABLE OSOBY"));
        QCOMPARE(reached, QStringLiteral("Osobní číslo chybí!"));
        QCOMPARE(count, 0);
    }

    void firstErrorEndsTheEvent()
    {
        // This name sorts before BEFORE_POST_2, so the failing script runs first and the second
        // one must not print.
        store(Browser, QStringLiteral("BEFORE_POST_1"), QStringLiteral("begin RaiseErrorMessage('Nelze uložit'); end."));
        store(Browser, QStringLiteral("BEFORE_POST_2"), print(QStringLiteral("second ")));
        TScriptEventManager m(m_conn.get(), App, QString(), Browser);
        try {
            m.executeEvent(QStringLiteral("BEFORE_POST"));
            QFAIL("the event did not fail");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Nelze uložit"));
        }
        QVERIFY(printed.isEmpty());
        QVERIFY(TfsEventScope::Current() == nullptr);
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_MAIN(TestScriptEvents)
#include "tst_script_events.moc"
