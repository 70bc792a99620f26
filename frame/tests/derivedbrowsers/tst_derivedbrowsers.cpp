/*
 * Tests the browser windows built on the common database list: nested lists stacked in a panel,
 * lists made from a table or dataset, look-up lists that write a chosen key into another dataset,
 * and lists defined by stored SQL. Before each test init builds a Program, which fills a small
 * database with states and persons, and cleanup drops it once the test's own queries and windows
 * are gone. Modal windows are answered in advance: g_formAction drives the record form and
 * answerDialog the list or editor, so both must be set before the call that opens the window.
 * Results are then read from the dataset in memory or, through the fixture's scalar, from the
 * database.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBSecurity.h"
#include "foundation/GSysUtil.h"
#include "frame/AAppMain.h"
#include "frame/ADBApp.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "frame/UserBrowser.h"
#include "frame/UserBrowserCfg.h"
#include "frame/UserBrowserParam.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBGrids.h"

#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// A person's Stat holds the Kod of a state but is not required, and the third person inserted by
// Program relies on that. The order ID, Jmeno, Stat is what customColumns expects of a list with
// all columns, so a new field here changes that test.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  STAT {
    Title = "Státy"
    Number = 1
    Fields [
      Kod { Type = "varchar(10)" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název" }
    ]
  }
  OSOBA {
    Title = "Osoby"
    Number = 2
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
      Stat { Type = "varchar(10)" Title = "Stát" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// The module's list variables, with an SQL fragment of its own.
class ListModule : public TestModule {
public:
    // Takes part through the virtual call: a list that finds `:_Omezeni` in its SQL gets this text
    // in its place, which userListModuleFragmentWins checks.
    void addUserBrowserVariables(TGConfigurationContainer* variables) override
    {
        // The base fills the container first, so the fragment is added to its variables rather
        // than replacing them.
        TestModule::addUserBrowserVariables(variables);
        // For a person without a state the comparison with NULL is unknown in SQL, so this
        // condition drops Ota as well as Jan and leaves Eva.
        variables->currentSetString(QStringLiteral("_Omezeni"), QStringLiteral("(Stat <> 'SK')"), true);
    }
};

// What the record form of the tests does when shown: edits the current
// record (or inserts one) through `action`, posts it and says so; without
// an action it is cancelled.
std::function<void(TCustomADODataSet&)> g_formAction;
// The modes in which the record form was shown, in order. An empty list after a look-up proves
// that no form came up.
QList<int> g_formModes;

// Stands in for a record form with a user at it. The dataset arrives as the untyped `extra`
// pointer, so whoever creates the form with an action set must pass a TCustomADODataSet there.
class TTestRecordForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestRecordForm")
public:
    TTestRecordForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
    {
    }
    // Returns at once instead of waiting for input: it notes the mode, puts the dataset into
    // insert or edit state, lets the action fill the fields and posts.
    int showBrowserForm(int mode) override
    {
        // Noted before the check for an action, so a cancelled form leaves its mode behind too.
        g_formModes << mode;
        auto* ds = static_cast<TCustomADODataSet*>(extraData);
        if (!g_formAction)
            return mrCancel;
        // The dataset must be in insert or edit state before the action sets field values.
        if (mode == bfmNew)
            ds->Insert();
        else
            ds->Edit();
        g_formAction(*ds);
        // If posting throws, the two lines below are skipped and the form neither reports a posted
        // record nor returns mrOk.
        ds->Post();
        // Tells the base class that the record was written, separately from the modal result.
        FRecordPosted = true;
        return mrOk;
    }
    using TAbstractDBForm::IsShortCut;
};

// Nested lists of three classes over the states, each its own query.
class TNestedStates : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedStates")
public:
    TNestedStates(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
    }
    // Builds the list's own query and hands out a plain pointer, while the browser keeps the
    // ownership. TBrowserOwnedQuery is a virtual base, hence constructed before
    // TAbstractNestedBrowser and destroyed after it, so what it holds is still there while the
    // browser part is taken down.
    TCustomADODataSet* getBrowserDataSet() override
    {
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_States"));
        // The connection comes from the main data module, so a module must exist before such a
        // list is made; Program sees to that.
        m_ownedQuery->setConnection(MainDataModule()->Connection.get());
        m_ownedQuery->SQL().setText(QStringLiteral("SELECT * FROM STAT"));
        return m_ownedQuery.get();
    }
};
// Inherits the query code, yet each object runs a query of its own. The separate class name is
// what keeps its settings apart from those of the other two lists on the same page.
class TNestedStates2 : public TNestedStates {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedStates2")
public:
    using TNestedStates::TNestedStates;
};
class TNestedStates3 : public TNestedStates {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedStates3")
public:
    using TNestedStates::TNestedStates;
};

// One named filter, "Jen Česko", of the persons in Czechia or of none.
class FakeFilter : public IBrowserFilter {
public:
    // Name of the filter in force; empty means that none is chosen.
    QString actual;
    // Adds the one name and returns the index of the active filter in that list: 0 when one is
    // set, -1 when none is.
    int GetFiltersList(QStringList& names) const override
    {
        names << QStringLiteral("Jen Česko");
        return actual.isEmpty() ? -1 : 0;
    }
    QString GetActualFilter() const override { return actual; }
    void SetActualFilter(const QString& value) override { actual = value; }
    void ExecuteListFilterDialog(TGConfigurationContainer*) override { }
    // The same condition is returned for whatever non-empty name. It contains an OR without
    // brackets, so the list must bracket it when joining it with its own WHERE;
    // userListParameterChange would notice if it did not.
    QString GetQueryFilter(const QString& name, const TGConfigurationContainer*) const override
    {
        return name.isEmpty() ? QString() : QStringLiteral("Stat = 'CZ' OR Stat IS NULL");
    }
};

// Reads the names in the dataset's present order, so a comparison with the result checks filter
// and sorting together. It moves the cursor and leaves it on the first record.
QStringList names(TCustomADODataSet* ds)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QStringLiteral("Jmeno")).AsString();
    ds->First();
    return out;
}

// Adds one list definition under `code`, the same code by which CreateUserBrowser is asked for it.
// It takes effect for the browsers after the caller passes the whole container to
// StoreBrowserDefinitions.
TGConfigurationContainer* addDefinition(TGConfigurationContainer* definitions, const QString& code,
    const QString& caption, const QString& sql, bool readOnly = true)
{
    TGConfigurationContainer* d = NeedChildContainer(definitions, code);
    TUserBrowserDefinition::SetCaption(d, caption);
    TUserBrowserDefinition::SetSQL(d, sql);
    TUserBrowserDefinition::SetReadOnly(d, readOnly);
    return d;
}

// `code` has to match the name after the colon in the definition's SQL, for example "od" for
// `:od`.
void addParameter(TGConfigurationContainer* definition, const QString& code, TUserBrowserParameterType type)
{
    TUserBrowserParameterList list;
    // Loading first keeps parameters that the definition may already have when the list is saved
    // back.
    list.LoadFromCcf(definition);
    // AddParameter gives the index of the new item, through which its type is set before saving.
    list.GetParameterItem(list.AddParameter(code))->parametertype = type;
    list.SaveToCcf(definition);
}

// Turns an exception into its text so that it can be compared. An empty result means that nothing
// was thrown; exceptions not derived from std::exception pass through to the caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        // The messages contain Czech letters, so the bytes are read as UTF-8.
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Everything one test needs: database, module, rows and a container for window settings. Members
// are destroyed in reverse order, so the settings go first, then the module with its connection,
// and the fixture last.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        // The database has to be chosen before the module is created on the next line, and the
        // inserts below need the module's connection.
        f.useDatabase();
        module = TAbstractDataModule::Create<ListModule>();
        // Set before any browser exists, because the rights are asked of this object;
        // userListReadOnly expects checkDBRights to succeed.
        module->security->admin = true;
        // The states go in as CZ, SK, AT, which is not alphabetical, so the tests find them by
        // code with Locate rather than by position.
        execute(QStringLiteral("INSERT INTO STAT (Kod, Nazev) VALUES ('CZ', 'Česko')"));
        execute(QStringLiteral("INSERT INTO STAT (Kod, Nazev) VALUES ('SK', 'Slovensko')"));
        execute(QStringLiteral("INSERT INTO STAT (Kod, Nazev) VALUES ('AT', 'Rakousko')"));
        execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (1, 'Eva', 'CZ')"));
        execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (2, 'Jan', 'SK')"));
        // Ota has no state. He serves as the empty key in lookupWithCtrl and as the NULL case in
        // the filter tests.
        execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (3, 'Ota', NULL)"));
        ccf = TGConfigurationContainer::Create();
    }
    // Dereferences the module, so it may be called once the constructor has created it and not
    // before.
    TADOConnection& connection() { return *module->Connection; }
    void execute(const QString& sql, const QVariantList& values = {}) { connection().Execute(sql, values); }
    // Returns the query unopened, since persons() still has to add fields to it. The query points
    // to the module's connection and must go before Program does; the tests hold it in locals,
    // which end before cleanup runs.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(&connection());
        q->SQL().setText(sql);
        return q;
    }
    // The persons with the look-up of their state's name.
    std::unique_ptr<TADOQuery> persons(TADOQuery* states)
    {
        // The order matters: after Open the current record is Eva with CZ, and lookupByTable
        // starts from there.
        auto q = query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        // The table's own fields are created before the look-up field joins them, so that the
        // query has both kinds when the caller opens it.
        module->createPersistentFields(*q, false);
        // The look-up field takes the person's Stat, finds the state with the same Kod and shows
        // its Nazev: for Eva CZ gives Česko. It has no column in the table OSOBA.
        TField& look = q->AddField(QStringLiteral("StatNazev"), ftString, 30, fkLookup);
        look.KeyFields = QStringLiteral("Stat");
        // A plain pointer, so `states` must outlive the returned query. The tests declare it
        // first, which makes it the later one to be destroyed.
        look.LookupDataSet = states;
        look.LookupKeyFields = QStringLiteral("Kod");
        look.LookupResultField = QStringLiteral("Nazev");
        return q;
    }
    Fixture f;
    std::unique_ptr<ListModule> module;
    // Window and list settings of the test, handed to the browsers as a plain pointer; they start
    // empty, so no layout carries over from an earlier test.
    TGContainerPtr ccf;
};

} // namespace

// QtTest runs the private slots in order, calling init and cleanup around every test and around
// every row that a slot ending in _data supplies.
class TestDerivedBrowsers : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

    // Starts an empty set of list definitions. It is marked as unsorted, and mainWindowUserMenu
    // expects the menu items in the order in which the definitions were added.
    static TGContainerPtr userDefinitions()
    {
        TGContainerPtr d = TGConfigurationContainer::Create();
        d->SetisUnSortedContainer(true);
        return d;
    }

private Q_SLOTS:
    // Needed once for the whole run: the main window opens a user-defined list by its class name,
    // which must be in the registry by then.
    void initTestCase() { registerFrameClasses(FrameClassRegistry()); }
    // The form globals and the Ctrl hook outlive a test, so they are put back before the next one
    // starts.
    void init()
    {
        g_formAction = nullptr;
        g_formModes.clear();
        SetCtrlKeyHook(nullptr);
        p = std::make_unique<Program>();
    }
    // QtTest calls this after a failed check as well, when the rest of the test body was skipped,
    // so the hook does not stay behind.
    void cleanup()
    {
        SetCtrlKeyHook(nullptr);
        p.reset();
    }

    // ---- nested

    void nestedLayout_data()
    {
        QTest::addColumn<bool>("splitters");
        QTest::addColumn<int>("lastHeight");
        // The page is 600 high and three lists get 200 each. Two splitters of 3 take 6 away, and
        // the last list bears the loss: 600 - 200 - 200 - 6 = 194.
        QTest::newRow("with splitters") << true << 194;
        QTest::newRow("without") << false << 200;
    }
    void nestedLayout()
    {
        QFETCH(bool, splitters);
        QFETCH(int, lastHeight);
        QWidget host;
        host.resize(500, 600);
        auto* page = new QWidget(&host);
        // The size is fixed by hand because `host` has no layout that would stretch the page.
        page->setGeometry(0, 0, 500, 600);
        const QList<TNestedBrowserClass> classes = { TNestedBrowserClass::of<TNestedStates>(),
            TNestedBrowserClass::of<TNestedStates2>(), TNestedBrowserClass::of<TNestedStates3>() };
        // The empty list after the classes means no extra data, so each list runs the query from
        // getBrowserDataSet. The first list created is returned.
        TAbstractNestedBrowser* first
            = TAbstractNestedBrowser::CreateNestedBrowsers(&host, p->ccf.get(), classes, {}, page, splitters, {});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Forces the layout to be computed now; otherwise the heights below could still be the old
        // ones.
        page->layout()->activate();
        const QList<TAbstractNestedBrowser*> nested = TAbstractNestedBrowser::DirectNestedBrowsers(page);
        QCOMPARE(nested.size(), 3);
        QCOMPARE(first, nested.first());
        QCOMPARE(nested.at(0)->height(), 200);
        QCOMPARE(nested.at(1)->height(), 200);
        QCOMPARE(nested.at(2)->height(), lastHeight);
        const QList<TNestedBrowserSplitter*> bars = page->findChildren<TNestedBrowserSplitter*>();
        // Splitters stand between lists, hence one fewer than there are lists.
        QCOMPARE(bars.size(), splitters ? 2 : 0);
        for (const TNestedBrowserSplitter* s : bars)
            QCOMPARE(s->height(), 3);
        // The first list covers the rows 0 to 199, so the bar begins at 200.
        if (splitters)
            QCOMPARE(bars.at(0)->geometry().top(), 200);
        // Each class keeps its settings under its name.
        QVERIFY(p->ccf->currentFindElement(QStringLiteral("TNestedStates2")));
        QVERIFY(nested.at(2)->isVisible());
        QVERIFY(!nested.at(0)->ToolBar->isVisible());
        QVERIFY(nested.at(0)->StatusBar->isVisible());

        TAbstractNestedBrowser::DestroyNestedBrowsers(page);
        // Checked without going back to the event loop, so lists merely queued for deletion would
        // still be found here.
        QVERIFY(TAbstractNestedBrowser::DirectNestedBrowsers(page).isEmpty());
        QVERIFY(page->findChildren<TNestedBrowserSplitter*>().isEmpty());
        // No parent, nothing done.
        QVERIFY(!TAbstractNestedBrowser::CreateNestedBrowsers(&host, p->ccf.get(), classes, {}, nullptr, true, {}));
        // A null parent is accepted by the class operations: there is nothing to destroy and
        // nothing to find.
        TAbstractNestedBrowser::DestroyNestedBrowsers(nullptr);
        QVERIFY(!TAbstractNestedBrowser::FindFirstNestedBrowser(nullptr));
    }

    // A list can work on a dataset supplied from outside instead of its own query, and a single
    // list takes the whole height of its parent.
    void nestedSingleFillsAndExtraData()
    {
        // The dataset outlives the list on it.
        auto q = p->query(QStringLiteral("SELECT * FROM STAT WHERE Kod = 'CZ'"));
        QWidget host;
        host.resize(300, 300);
        TBrowserExtraData extra;
        extra.dataSet = q.get();
        // Put together by hand to show that a nested class is just a name and a function creating
        // the browser; the name need not be that of the C++ class.
        TNestedBrowserClass cls = { QStringLiteral("TNestedOnExtra"),
            [](QWidget* o, TGConfigurationContainer* c, const QString& id, void* e) -> TAbstractNestedBrowser* {
                return TAbstractBrowser::Create<TNestedStates>(o, c, id, e);
            } };
        // Extra data are matched with the classes by position, here one for one.
        TAbstractNestedBrowser* b
            = TAbstractNestedBrowser::CreateNestedBrowsers(&host, p->ccf.get(), { cls }, { &extra }, &host, true, {});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.layout()->activate();
        QCOMPARE(b->height(), 300);
        QCOMPARE(b->mainDataSet(), q.get());
        // One row proves that the supplied query is shown; the list's own query would give three
        // states.
        QCOMPARE(b->mainDataSet()->RecordCount(), 1);
        // Splitters were asked for, but with one list there is nothing to separate.
        QVERIFY(host.findChildren<TNestedBrowserSplitter*>().isEmpty());
    }

    void nestedCreateOrRefresh()
    {
        QWidget host;
        const QList<TNestedBrowserClass> classes
            = { TNestedBrowserClass::of<TNestedStates>(), TNestedBrowserClass::of<TNestedStates2>() };
        // With no lists on the host yet, this call creates them; the same call further down finds
        // them and refreshes instead.
        TAbstractNestedBrowser* first
            = TAbstractNestedBrowser::CreateOrRefreshNestedBrowsers(&host, p->ccf.get(), classes, {}, &host, false, {});
        QVERIFY(first);
        QCOMPARE(first->mainDataSet()->RecordCount(), 3);
        // Moves off the first row, so that keeping the position can be told apart from starting
        // again at the top.
        first->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("SK"));
        // Inserted past the open datasets, which go on holding three rows until they are
        // refreshed.
        p->execute(QStringLiteral("INSERT INTO STAT (Kod, Nazev) VALUES ('PL', 'Polsko')"));
        TAbstractNestedBrowser* again
            = TAbstractNestedBrowser::CreateOrRefreshNestedBrowsers(&host, p->ccf.get(), classes, {}, &host, false, {});
        // The same object comes back, so pointers to the lists stay valid over a refresh.
        QCOMPARE(again, first);
        QCOMPARE(TAbstractNestedBrowser::DirectNestedBrowsers(&host).size(), 2);
        // Refreshed, on the same row.
        QCOMPARE(first->mainDataSet()->RecordCount(), 4);
        QCOMPARE(first->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("SK"));
        // The refresh covers the whole set of lists, not just the one returned.
        QCOMPARE(TAbstractNestedBrowser::DirectNestedBrowsers(&host).at(1)->mainDataSet()->RecordCount(), 4);
    }

    // Follows the post and cancel actions through the dataset's states, then the class operations
    // that work on all nested lists below a widget.
    void nestedPostAndCancel()
    {
        QWidget host;
        auto* panel = new QWidget(&host);
        // The list sits two widgets below `host`, so the class operations given `host` must search
        // the whole tree and not just its children.
        auto* inner = new QWidget(panel);
        TAbstractNestedBrowser* b = TAbstractNestedBrowser::CreateNestedBrowsers(
            &host, p->ccf.get(), { TNestedBrowserClass::of<TNestedStates>() }, {}, inner, false, {});
        QVERIFY(b);
        QCOMPARE(TAbstractNestedBrowser::FindFirstNestedBrowser(&host), b);
        TCustomADODataSet* ds = b->mainDataSet();
        QVERIFY(!b->getDefaultColumnsReadOnlyStatus());
        // With nothing being edited there is nothing to post or cancel.
        QVERIFY(!b->A_PostCurrentRecord->isEnabled());
        QVERIFY(!b->A_CancelCurrentRecord->isEnabled());
        // Started on the dataset and not through the browser, so the actions must follow the
        // dataset's state by themselves.
        ds->Edit();
        QVERIFY(b->A_PostCurrentRecord->isEnabled());
        QVERIFY(b->A_CancelCurrentRecord->isEnabled());
        ds->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Změněno"));
        b->A_CancelCurrentRecord->trigger();
        QCOMPARE(ds->State(), dsBrowse);
        QVERIFY(!b->A_PostCurrentRecord->isEnabled());
        // Cancelling brings back the old value in memory; nothing was sent to the database.
        QVERIFY(ds->FieldByName(QStringLiteral("Nazev")).AsString() != QStringLiteral("Změněno"));
        ds->Insert();
        QVERIFY(b->A_PostCurrentRecord->isEnabled());
        ds->FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("HU"));
        ds->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Maďarsko"));
        b->A_PostCurrentRecord->trigger();
        QCOMPARE(ds->State(), dsBrowse);
        QVERIFY(!b->A_CancelCurrentRecord->isEnabled());
        // Read by a separate query, which shows that the row is in the database and not just in
        // the dataset.
        QCOMPARE(p->f.scalar(QStringLiteral("SELECT Nazev FROM STAT WHERE Kod = 'HU'")).toString(),
            QStringLiteral("Maďarsko"));

        // The class operations reach the browser below the panels.
        ds->Edit();
        ds->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Jinak"));
        TAbstractNestedBrowser::CancelAllNestedBrowsersDataSets(&host);
        QCOMPARE(ds->State(), dsBrowse);
        ds->Edit();
        ds->FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Jinak"));
        TAbstractNestedBrowser::PostAllNestedBrowsersDataSets(&host);
        QCOMPARE(ds->State(), dsBrowse);
        TAbstractNestedBrowser::CloseAllNestedBrowsersDataSets(&host);
        // The dataset object stays and is only closed, so the same pointer can be opened again
        // below.
        QVERIFY(!ds->Active());
        TAbstractNestedBrowser::OpenAllNestedBrowsersDataSets(&host);
        QVERIFY(ds->Active());

        // Toolbar order: the four record actions, post and cancel, refresh.
        QList<QAction*> shown;
        // Separators are left out, so the comparison depends on the order of the commands and not
        // on their grouping.
        for (QAction* a : b->ToolBarNested->actions())
            if (!a->isSeparator())
                shown << a;
        // Just the first seven are compared; commands added after refresh do not disturb the test.
        QCOMPARE(shown.mid(0, 7),
            (QList<QAction*> { b->A_NewRecord, b->A_NewRecordFromCopy, b->A_EditRecord, b->A_DeleteRecord,
                b->A_PostCurrentRecord, b->A_CancelCurrentRecord, b->A_Refresh }));
        QCOMPARE(b->A_PostCurrentRecord->text(), QStringLiteral("Zapsat změny"));
        QCOMPARE(
            b->A_CancelCurrentRecord->toolTip(), QStringLiteral("Obnovit původní hodnoty položek záznamu z databáze"));
    }

    // A form passes a shortcut on to the nested list that has the focus and leaves it alone when
    // the focus is elsewhere.
    void nestedActiveBrowserAndShortcuts()
    {
        // This class makes IsShortCut callable from the test through its using declaration.
        TTestRecordForm form(nullptr, nullptr, nullptr);
        auto* outside = new QLineEdit(&form);
        auto* panel = new QWidget(&form);
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(outside);
        layout->addWidget(panel);
        TAbstractNestedBrowser* b = TAbstractNestedBrowser::CreateNestedBrowsers(
            &form, p->ccf.get(), { TNestedBrowserClass::of<TNestedStates>() }, {}, panel, false, {});
        // The search goes up from the given widget: the grid lies inside the list, the line edit
        // beside it.
        QVERIFY(!TAbstractNestedBrowser::FindActiveNestedBrowser(outside));
        QVERIFY(!TAbstractNestedBrowser::FindActiveNestedBrowser(nullptr));
        QCOMPARE(TAbstractNestedBrowser::FindActiveNestedBrowser(b->DBGrid), b);

        form.resize(400, 400);
        form.show();
        form.activateWindow();
        // Focus takes effect in an active window, so the test waits before it moves the focus
        // around.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy refreshed(b->A_Refresh, &QAction::triggered);
        // Handed to IsShortCut directly, so the first two checks do not depend on how Qt delivers
        // keys.
        QKeyEvent ctrlO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
        outside->setFocus();
        // False means that the key was not used up and may still serve someone else.
        QVERIFY(!form.IsShortCut(&ctrlO));
        QCOMPARE(refreshed.count(), 0);
        b->DBGrid->setFocus();
        QVERIFY(form.IsShortCut(&ctrlO));
        QCOMPARE(refreshed.count(), 1);
        // And from the keyboard, once.
        QTest::keyClick(b->DBGrid, Qt::Key_O, Qt::ControlModifier);
        // Two in all. A third would mean that both the form and the action's own shortcut had
        // answered the same key press.
        QCOMPARE(refreshed.count(), 2);
        form.hide();
    }

    void nestedTakesTheHostColour()
    {
        QWidget host;
        host.resize(300, 300);
        auto* panel = new QFrame(&host);
        panel->setGeometry(0, 0, 300, 300);
        QPalette pal = panel->palette();
        // The parts are red 10 = 0x0A, green 200 = 0xC8 and blue 30 = 0x1E; with blue as the
        // highest byte that makes 0x1EC80A, the value expected of the grid.
        pal.setColor(QPalette::Window, QColor(10, 200, 30));
        panel->setPalette(pal);
        TAbstractNestedBrowser* b = TAbstractNestedBrowser::CreateNestedBrowsers(
            &host, p->ccf.get(), { TNestedBrowserClass::of<TNestedStates>() }, {}, panel, false, {});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Blue-green-red bytes, as colours are kept.
        QCOMPARE(b->DBGrid->Color(), TColor(0x1EC80A));
    }

    // ---- custom

    void customColumns_data()
    {
        // Column names are separated by semicolons. Empty text and a star both ask for all fields.
        QTest::addColumn<QString>("gridFields");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("error");
        QTest::newRow("all") << "" << QStringList { "ID", "Jmeno", "Stat" } << "";
        QTest::newRow("star") << "*" << QStringList { "ID", "Jmeno", "Stat" } << "";
        // Spaces and letter case in the request are ignored, and the column then carries the
        // field's own spelling.
        QTest::newRow("two, trimmed, any case") << " jmeno ; STAT" << QStringList { "Jmeno", "Stat" } << "";
        // An unknown name is left out silently as long as at least one other matches; when none
        // does, as in the next row, creating the list fails.
        QTest::newRow("one missing") << "Jmeno;Vek" << QStringList { "Jmeno" } << "";
        QTest::newRow("only missing") << "Vek;Adresa" << QStringList()
                                      << "Ani jeden z požadovaných sloupců pro zobrazení (parametr konstruktoru "
                                         "_BDGridFields) neodpovída polím v hlavním dataSetu browseru!";
    }
    void customColumns()
    {
        QFETCH(QString, gridFields);
        QFETCH(QStringList, columns);
        QFETCH(QString, error);
        std::unique_ptr<TCustomClientServerBrowser> b;
        // The list is created inside the lambda to catch the error, but kept outside it for the
        // checks that follow.
        const QString raised = errorOf([&] {
            b.reset(TCustomClientServerBrowser::CreateCustom(
                nullptr, p->ccf.get(), QStringLiteral("OSOBA"), QString(), gridFields, TBrowserFormClass()));
        });
        QCOMPARE(raised, error);
        // After the expected error `b` is still empty, so the test must end before using it.
        if (!error.isEmpty())
            return;
        QStringList shown;
        for (int i = 0; i < b->DBGrid->Columns().Count(); ++i)
            shown << b->DBGrid->Columns()[i]->FieldName();
        QCOMPARE(shown, columns);
        // The table name doubles as the name under which the list keeps its settings.
        QCOMPARE(b->getIDParameter(), QStringLiteral("OSOBA"));
    }

    // Ownership of the query: a list made from a table name creates and destroys its own, while a
    // list given a dataset leaves it to the caller.
    void customOwnQuery()
    {
        // Datasets register with the connection, so their count shows whether a query was
        // released.
        const int before = p->connection().DataSetCount();
        std::unique_ptr<TCustomClientServerBrowser> b(TCustomClientServerBrowser::CreateCustom(nullptr, p->ccf.get(),
            QStringLiteral("OSOBA"), QStringLiteral("ID;Jmeno"), QString(), TBrowserFormClass::of<TTestRecordForm>()));
        QVERIFY(b->query);
        QCOMPARE(b->mainDataSet(), b->query);
        // Table and fields go straight into the SELECT, the semicolons between the fields turned
        // into commas.
        QCOMPARE(b->query->SQL().Text().trimmed(), QStringLiteral("select ID,Jmeno\nfrom OSOBA"));
        QVERIFY(p->connection().DataSets().contains(b->query));
        QCOMPARE(b->getBrowserFormClass().ClassName, QStringLiteral("TTestRecordForm"));
        QCOMPARE(b->mainDataSet()->RecordCount(), 3);
        b.reset();
        // The query went together with its list.
        QCOMPARE(p->connection().DataSetCount(), before);

        // A dataset of the caller's stays the caller's.
        auto q = p->query(QStringLiteral("SELECT * FROM STAT"));
        std::unique_ptr<TCustomClientServerBrowser> c(
            TCustomClientServerBrowser::CreateCustom(nullptr, p->ccf.get(), q.get(), QString(), TBrowserFormClass()));
        // Null `query` marks a list on a dataset that it does not own.
        QVERIFY(!c->query);
        QCOMPARE(c->mainDataSet(), q.get());
        // No table name was passed and `tableName` stays empty, yet the list still gets an
        // identifier, here the table its query reads.
        QCOMPARE(c->getIDParameter(), QStringLiteral("STAT"));
        QCOMPARE(c->tableName, QString());
        c.reset();
        QVERIFY(p->connection().DataSets().contains(q.get()));

        // A table that cannot be read fails, the query gone with it.
        QVERIFY(!errorOf([&] {
            // The call is expected to throw, so no result is kept.
            TCustomClientServerBrowser::CreateCustom(
                nullptr, p->ccf.get(), QStringLiteral("NENI"), QString(), QString(), TBrowserFormClass());
        }).isEmpty());
        // The one above the starting count is `q`, which still lives; the failed list left nothing
        // behind.
        QCOMPARE(p->connection().DataSetCount(), before + 1);
    }

    // ---- look-up

    void lookupResultValues_data()
    {
        // The shape of the result depends on the number of fields: one gives a plain value,
        // several a list in the order asked for, so "Nazev;Kod" puts the name before the code.
        QTest::addColumn<QString>("resultFields");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("none: first field") << "" << QVariant(QStringLiteral("SK"));
        QTest::newRow("one") << "Nazev" << QVariant(QStringLiteral("Slovensko"));
        QTest::newRow("two") << "Nazev;Kod"
                             << QVariant(QVariantList { QStringLiteral("Slovensko"), QStringLiteral("SK") });
    }
    void lookupResultValues()
    {
        QFETCH(QString, resultFields);
        QFETCH(QVariant, expected);
        std::unique_ptr<TLookUpClientServerBrowser> b(TLookUpClientServerBrowser::createCustom(nullptr, p->ccf.get(),
            QStringLiteral("STAT"), QStringLiteral("Kod;Nazev"), QString(), TBrowserFormClass(), resultFields));
        // Null until something is chosen, which tells a cancelled list from a chosen one.
        QVERIFY(b->resultFieldsValues().isNull());
        QVERIFY(!b->isMDIChild());
        QCOMPARE(b->windowTitle(), QStringLiteral("Seznam pro výběr"));
        QCOMPARE(b->ButtonsPanel->width(), 86);
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("SK")));
        // Confirms without showing the window: it reads the wanted fields from the current record
        // and sets the modal result.
        b->A_OKExecute();
        QCOMPARE(b->result(), int(mrOk));
        QCOMPARE(b->resultFieldsValues(), expected);
        if (resultFields.contains(QLatin1Char(';')))
            QCOMPARE(b->resultFieldsValues().toList().size(), 2);
    }

    void lookupNeverAChildWindow()
    {
        SetApplicationMainForm(nullptr);
        // Declared before the list so that it is destroyed after it. Qt deletes children with
        // their parent, and in the opposite order the list would be deleted twice.
        TAbstractAppWindow w;
        std::unique_ptr<TLookUpClientServerBrowser> b(TLookUpClientServerBrowser::createCustom(
            &w, p->ccf.get(), QStringLiteral("STAT"), QString(), QString(), TBrowserFormClass(), QString()));
        QVERIFY(!b->isMDIChild());
        // It has the application window as parent and is still a window of its own, not a part of
        // it.
        QVERIFY(b->isWindow());
        QCOMPARE(b->parentWidget(), &w);
        QVERIFY(!b->MainMenuGroup->menuAction()->isVisible());
    }

    void lookupMaximisedWhenKeptSo()
    {
        // Prepares the settings that an earlier session would have left, under the identifier STAT
        // that the list takes from its table.
        TGConfigurationContainer* ws = NeedChildContainer(
            NeedChildContainer(p->ccf.get(), QStringLiteral("STAT")), QStringLiteral("WindowState"));
        ws->currentSetBoolean(QStringLiteral("Maximized"), true, true);
        std::unique_ptr<TLookUpClientServerBrowser> b(TLookUpClientServerBrowser::createCustom(
            nullptr, p->ccf.get(), QStringLiteral("STAT"), QString(), QString(), TBrowserFormClass(), QString()));
        // The kept state is applied when the list is shown, not when it is created.
        QVERIFY(!b->isMaximized());
        b->show();
        QVERIFY(b->windowState().testFlag(Qt::WindowMaximized));
        b->hide();
    }

    // Form 1 on a person's state.
    void lookupByTable_data()
    {
        QTest::addColumn<QString>("choose"); // the code chosen in the list, empty: Storno
        QTest::addColumn<bool>("changed");
        QTest::newRow("another state") << "AT" << true;
        // Confirming the value already there counts as no change: the call returns false and the
        // person's record is not put into edit.
        QTest::newRow("the state already referenced") << "CZ" << false;
        QTest::newRow("cancelled") << "" << false;
    }
    void lookupByTable()
    {
        QFETCH(QString, choose);
        QFETCH(bool, changed);
        auto states = p->query(QStringLiteral("SELECT * FROM STAT"));
        states->Open();
        auto persons = p->persons(states.get());
        persons->Open();
        QCOMPARE(persons->FieldByName(QStringLiteral("Stat")).AsString(), QStringLiteral("CZ"));
        QString positioned;
        // Registered first, because showLookupBrowser runs the list modally. The function acts as
        // the user while that call is in progress, and what it returns becomes the dialog's
        // result.
        p->f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            // Notes where the list stood on opening, before the choice moves it.
            positioned = b->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString();
            if (choose.isEmpty()) {
                b->A_CancelExecute();
            } else {
                b->mainDataSet()->Locate(QStringLiteral("Kod"), choose);
                b->A_OKExecute();
            }
            return b->result();
        });
        // A field of the persons, not of the list; the chosen code is written into it.
        TField* fk = &persons->FieldByName(QStringLiteral("Stat"));
        const bool result = TLookUpClientServerBrowser::showLookupBrowser(nullptr, QStringLiteral("Státy"), fk,
            QStringLiteral("STAT"), QStringLiteral("Kod"), TBrowserFormClass(), QString(), QString(), nullptr);
        QCOMPARE(result, changed);
        // The list opens on the state that the person already refers to, whatever is chosen
        // afterwards.
        QCOMPARE(positioned, QStringLiteral("CZ"));
        QCOMPARE(p->f.dialogs->dialogs, QStringList { QStringLiteral("Státy") });
        // A change leaves the record in edit state and unposted, so saving it is up to the caller.
        QCOMPARE(persons->State(), changed ? dsEdit : dsBrowse);
        QCOMPARE(fk->AsString(), changed ? choose : QStringLiteral("CZ"));
        // Every user keeps one layout per looked-up table.
        QVERIFY(p->module->security->userSettingCCF->currentFindElement(QStringLiteral("LookupBrowsers")));
        // Gives up the pending edit so that the query is not destroyed in the middle of one.
        if (persons->State() == dsEdit)
            persons->Cancel();
    }

    void lookupWithCtrl_data()
    {
        QTest::addColumn<QString>("key"); // the person's state
        QTest::addColumn<int>("formAction"); // 0 none (cancelled), 1 renames the state, 2 changes its code
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("keyAfter");
        // With Ctrl held, the look-up skips the list and opens the record form on the referenced
        // state. Without a key there is no such record, and the list comes up instead.
        QTest::newRow("empty key: the list opens") << "" << 0 << true << false << "";
        QTest::newRow("set key, form cancelled") << "CZ" << 0 << false << false << "CZ";
        // The name of the state changes but its code does not, so the person's record needs no
        // change and the result is false.
        QTest::newRow("set key, saved") << "CZ" << 1 << false << false << "CZ";
        // The code goes from CZ to CS, so the reference has to follow: the person's field becomes
        // CS and the call returns true.
        QTest::newRow("set key, saved under a new code") << "CZ" << 2 << false << true << "CS";
    }
    void lookupWithCtrl()
    {
        QFETCH(QString, key);
        QFETCH(int, formAction);
        QFETCH(bool, listShown);
        QFETCH(bool, result);
        QFETCH(QString, keyAfter);
        // Pretends that Ctrl is held down, so no real key state is needed; cleanup removes the
        // hook.
        SetCtrlKeyHook([] { return true; });
        auto states = p->query(QStringLiteral("SELECT * FROM STAT"));
        states->Open();
        auto persons = p->persons(states.get());
        persons->Open();
        // Person 3 is Ota without a state, person 1 is Eva with CZ.
        persons->Locate(QStringLiteral("ID"), key.isEmpty() ? 3 : 1);
        QCOMPARE(persons->FieldByName(QStringLiteral("Stat")).AsString(), key);
        if (formAction == 1)
            g_formAction = [](TCustomADODataSet& ds) {
                ds.FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Čechy"));
            };
        if (formAction == 2)
            g_formAction = [](TCustomADODataSet& ds) {
                ds.FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("CS"));
            };
        TField* fk = &persons->FieldByName(QStringLiteral("Stat"));
        const bool r = TLookUpClientServerBrowser::showLookupBrowser(nullptr, QStringLiteral("Státy"), fk,
            QStringLiteral("STAT"), QStringLiteral("Kod"), TBrowserFormClass::of<TTestRecordForm>(), QString(),
            QString(), nullptr);
        QCOMPARE(r, result);
        QCOMPARE(p->f.dialogs->dialogs.size(), listShown ? 1 : 0);
        // Either the list or the form is shown, and the form opens to edit the existing state, not
        // to add one.
        QCOMPARE(g_formModes, listShown ? QList<int>() : QList<int> { TAbstractBrowserForm::bfmEdit });
        QCOMPARE(fk->AsString(), keyAfter);
        // The rename is checked in the database, since neither the result nor the key shows that
        // it was saved.
        if (formAction == 1)
            QCOMPARE(p->f.scalar(QStringLiteral("SELECT Nazev FROM STAT WHERE Kod = 'CZ'")).toString(),
                QStringLiteral("Čechy"));
        if (persons->State() == dsEdit)
            persons->Cancel();
    }

    // A state added from within the look-up list must reach the other open queries, even though
    // the list is then cancelled.
    void lookupReopensAfterChanges()
    {
        auto states = p->query(QStringLiteral("SELECT * FROM STAT"));
        states->Open();
        auto persons = p->persons(states.get());
        persons->Open();
        // Stands for any other query that depends on the states. It holds the count 3 until it is
        // reopened.
        auto dependent = p->query(QStringLiteral("SELECT COUNT(*) AS N FROM STAT"));
        dependent->Open();
        g_formAction = [](TCustomADODataSet& ds) {
            ds.FieldByName(QStringLiteral("Kod")).setAsString(QStringLiteral("PL"));
            ds.FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("Polsko"));
        };
        p->f.dialogs->answerDialog([](QDialog* d) {
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            // Opens the record form, which inserts PL through g_formAction and posts it before the
            // list is left with Cancel.
            b->A_NewRecord->trigger();
            b->A_CancelExecute();
            return b->result();
        });
        TField* fk = &persons->FieldByName(QStringLiteral("Stat"));
        // False because no state was chosen; the new row in STAT does not count as a change of the
        // person.
        QVERIFY(!TLookUpClientServerBrowser::showLookupBrowser(nullptr, QString(), fk, QStringLiteral("STAT"),
            QStringLiteral("Kod"), TBrowserFormClass::of<TTestRecordForm>(), QString(), QString(), dependent.get()));
        QCOMPARE(g_formModes, QList<int> { TAbstractBrowserForm::bfmNew });
        // The look-up list and the dependent query see the new state.
        QCOMPARE(states->RecordCount(), 4);
        QCOMPARE(dependent->FieldByName(QStringLiteral("N")).AsInteger(), 4);
        // The person's record was not touched, not even put into edit.
        QCOMPARE(persons->State(), dsBrowse);
    }

    // Wrong arguments to showLookupBrowser raise an error with a common heading and a text naming
    // the parameter at fault.
    void lookupArgumentErrors()
    {
        auto states = p->query(QStringLiteral("SELECT * FROM STAT"));
        states->Open();
        auto persons = p->persons(states.get());
        persons->Open();
        // A dataset that is not a TADOQuery, used to provoke two of the three errors.
        TADOTable table;
        const QString head = QStringLiteral("Chyba v metodě TLookUpClientServerBrowser.showLookupBrowser !\r");
        QCOMPARE(errorOf([&] {
            TLookUpClientServerBrowser::showLookupBrowser(nullptr, QString(),
                &persons->FieldByName(QStringLiteral("Stat")), &table, nullptr, TBrowserFormClass(), QString(),
                nullptr);
        }),
            head + QStringLiteral("Předaný lookup dataSet (parametr _lookupDataSet) není tupu TADOQuery!"));
        QCOMPARE(errorOf([&] {
            // Jmeno is an ordinary field with no look-up dataset assigned.
            TLookUpClientServerBrowser::showLookupBrowser(nullptr, QString(),
                &persons->FieldByName(QStringLiteral("Jmeno")), TBrowserFormClass(), QString(), nullptr);
        }),
            head + QStringLiteral("Předané lookup pole (parametr _lookupField) nemá přiřazený lookupDataSet!"));
        TField& look = persons->FieldByName(QStringLiteral("StatNazev"));
        look.LookupDataSet = &table;
        QCOMPARE(errorOf([&] {
            TLookUpClientServerBrowser::showLookupBrowser(
                nullptr, QString(), &look, TBrowserFormClass(), QString(), nullptr);
        }),
            head
                + QStringLiteral("Vlastnost LookupDataSet předaného lookup pole (parametr _lookupField) nemá přiřazený "
                                 "dataSet typu TADOQuery!"));
        // Put back because `table` is destroyed before `persons`, whose field would otherwise
        // point to a dead object.
        look.LookupDataSet = states.get();
        // All three errors came before any window was opened.
        QVERIFY(p->f.dialogs->dialogs.isEmpty());
    }

    void lookupByDataSetAndField()
    {
        auto states = p->query(QStringLiteral("SELECT * FROM STAT"));
        states->Open();
        auto persons = p->persons(states.get());
        persons->Open();
        p->f.dialogs->answerDialog([](QDialog* d) {
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("SK"));
            b->A_OKExecute();
            return b->result();
        });
        // This form takes the look-up dataset and its key field as objects instead of names.
        QVERIFY(TLookUpClientServerBrowser::showLookupBrowser(nullptr, QString(),
            &persons->FieldByName(QStringLiteral("Stat")), states.get(), &states->FieldByName(QStringLiteral("Kod")),
            TBrowserFormClass(), QString(), nullptr));
        QCOMPARE(persons->FieldByName(QStringLiteral("Stat")).AsString(), QStringLiteral("SK"));
        // Saves SK, so that the second part starts from a record in browse state.
        persons->Post();
        // Form 3 through the look-up field.
        QString positioned;
        p->f.dialogs->answerDialog([&](QDialog* d) {
            auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
            positioned = b->mainDataSet()->FieldByName(QStringLiteral("Kod")).AsString();
            b->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("AT"));
            b->A_OKExecute();
            return b->result();
        });
        // Given just the look-up field StatNazev, the call takes dataset and keys from its
        // settings. The choice goes into the key field Stat, from which the name is derived.
        QVERIFY(TLookUpClientServerBrowser::showLookupBrowser(nullptr, QString(),
            &persons->FieldByName(QStringLiteral("StatNazev")), TBrowserFormClass(), QString(), nullptr));
        QCOMPARE(positioned, QStringLiteral("SK"));
        QCOMPARE(persons->FieldByName(QStringLiteral("Stat")).AsString(), QStringLiteral("AT"));
        QCOMPARE(persons->State(), dsEdit);
        persons->Cancel();
    }

    // ---- user-defined lists

    void userListWithoutSQL_data()
    {
        // Both an existing definition with empty SQL and an unknown code end with the same message
        // about the missing query.
        QTest::addColumn<QString>("code");
        QTest::newRow("empty SQL") << "PRAZDNY";
        QTest::newRow("no such list") << "NENI";
    }
    void userListWithoutSQL()
    {
        QFETCH(QString, code);
        TGContainerPtr defs = userDefinitions();
        addDefinition(defs.get(), QStringLiteral("PRAZDNY"), QStringLiteral("Prázdný"), QString());
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        QCOMPARE(errorOf([&] { TUserConfigurableBrowser::CreateUserBrowser(nullptr, p->ccf.get(), code); }),
            QStringLiteral("Není zadán SQL dotaz!"));
    }

    void userListReadOnly_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("editable") << false;
    }
    void userListReadOnly()
    {
        QFETCH(bool, readOnly);
        TGContainerPtr defs = userDefinitions();
        addDefinition(defs.get(), QStringLiteral("OSOBY"), QStringLiteral("Lidé"),
            QStringLiteral("select * from OSOBA"), readOnly);
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        std::unique_ptr<TUserConfigurableBrowser> b(
            TUserConfigurableBrowser::CreateUserBrowser(nullptr, p->ccf.get(), QStringLiteral("OSOBY")));
        QCOMPARE(b->windowTitle(), QStringLiteral("Lidé"));
        QCOMPARE(b->DBGrid->ReadOnly(), readOnly);
        QCOMPARE(b->A_DeleteRecord->isEnabled(), !readOnly);
        // The window was not shown, so isVisible would be false in any case; isHidden proves that
        // the panel itself was hidden, as the list has no parameters.
        QVERIFY(!b->PanelFastFilter->isVisible() && b->PanelFastFilter->isHidden());
        QCOMPARE(b->mainDataSet()->RecordCount(), 3);
        QVERIFY(b->checkDBRights());
        if (readOnly) {
            // The refusal is checked twice, by the returned false and by the three rows still in
            // the table.
            QVERIFY(!b->deleteRecord());
            QCOMPARE(p->f.scalar(QStringLiteral("SELECT COUNT(*) FROM OSOBA")).toInt(), 3);
        }
    }

    // Named filter, column order and parameter have to hold together while the parameter changes,
    // and the last parameter value has to survive the window.
    void userListParameterChange()
    {
        // The persons are now Eva 1 CZ, Jan 2 SK, Ota 3 without a state and Adam 4 CZ.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (4, 'Adam', 'CZ')"));
        TGContainerPtr defs = userDefinitions();
        TGConfigurationContainer* d = addDefinition(defs.get(), QStringLiteral("OSOBY"), QStringLiteral("Lidé"),
            QStringLiteral("select * from OSOBA where ID >= :od"));
        addParameter(d, QStringLiteral("od"), ubpInteger);
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        // Has to be in place before the list is created, so that it gets the fake filter.
        SetBrowserFilterFactory([](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) -> std::unique_ptr<IBrowserFilter> {
            return std::make_unique<FakeFilter>();
        });
        {
            std::unique_ptr<TUserConfigurableBrowser> b(
                TUserConfigurableBrowser::CreateUserBrowser(nullptr, p->ccf.get(), QStringLiteral("OSOBY")));
            QVERIFY(!b->PanelFastFilter->isHidden());
            // An integer parameter is offered as a spin box in the fast filter panel.
            auto* spin = b->PanelFastFilter->findChild<QSpinBox*>();
            QVERIFY(spin);
            QCOMPARE(b->mainDataSet()->RecordCount(), 4);
            // The named filter and a descending order by name, then the parameter.
            b->filter->SetActualFilter(QStringLiteral("Jen Česko"));
            b->activateCurrentFilter();
            TColumn* name = nullptr;
            for (int i = 0; i < b->DBGrid->Columns().Count(); ++i)
                if (b->DBGrid->Columns()[i]->FieldName() == QLatin1String("Jmeno"))
                    name = b->DBGrid->Columns()[i];
            QVERIFY(name);
            // The first call sorts by name upwards, the second turns the order round.
            b->orderByColumn(name);
            b->orderByColumn(name);
            // The filter drops Jan; the other three follow in descending order by name.
            QCOMPARE(names(b->mainDataSet()), (QStringList { "Ota", "Eva", "Adam" }));
            // Setting the value reruns the query with ID >= 2, which drops Eva, while filter and
            // order stay.
            spin->setValue(2);
            QCOMPARE(names(b->mainDataSet()), (QStringList { "Ota", "Adam" }));
            QCOMPARE(b->recordCount, 2);
            spin->setValue(4);
            // ID >= 4 leaves Adam. If the filter's OR were not bracketed, Ota without a state
            // would slip through here despite his ID 3.
            QCOMPARE(names(b->mainDataSet()), (QStringList { "Adam" }));
        }
        // The list is gone at the end of the block above, so the factory can be removed; the next
        // list is made without the fake filter.
        SetBrowserFilterFactory(nullptr);
        // The last value comes back with the next list.
        QCOMPARE(p->ccf->currentFindElement(QStringLiteral("OSOBY"))
                     ->currentFindElement(QStringLiteral("FastFilters"))
                     ->currentGetInteger(QStringLiteral("od")),
            4);
        std::unique_ptr<TUserConfigurableBrowser> again(
            TUserConfigurableBrowser::CreateUserBrowser(nullptr, p->ccf.get(), QStringLiteral("OSOBY")));
        QCOMPARE(again->PanelFastFilter->findChild<QSpinBox*>()->value(), 4);
        // No named filter this time: the remembered value 4 is enough to leave Adam alone.
        QCOMPARE(names(again->mainDataSet()), (QStringList { "Adam" }));
    }

    void userListModuleFragmentWins()
    {
        TGContainerPtr defs = userDefinitions();
        TGConfigurationContainer* d = addDefinition(defs.get(), QStringLiteral("BEZSK"),
            QStringLiteral("Bez Slovenska"), QStringLiteral("select * from OSOBA where :_Omezeni order by ID"));
        // The parameter deliberately has the same name as the variable that ListModule adds.
        addParameter(d, QStringLiteral("_Omezeni"), ubpText);
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        std::unique_ptr<TUserConfigurableBrowser> b(
            TUserConfigurableBrowser::CreateUserBrowser(nullptr, p->ccf.get(), QStringLiteral("BEZSK")));
        auto* edit = b->PanelFastFilter->findChild<QLineEdit*>();
        QVERIFY(edit);
        // With the typed condition 1=1 the list would show all three persons, so the result tells
        // which of the two texts was used.
        edit->setText(QStringLiteral("1=1"));
        // The module's fragment stands, not the typed text.
        QCOMPARE(names(b->mainDataSet()), (QStringList { "Eva" }));
        QVERIFY(b->buildBrowserSQL().contains(QStringLiteral("(Stat <> 'SK')")));
        QVERIFY(!b->buildBrowserSQL().contains(QStringLiteral("1=1")));
    }

    // Goes from stored definitions to menu items, from an item to an open window, and through the
    // settings command back to a rebuilt menu.
    void mainWindowUserMenu()
    {
        QVERIFY(FrameClassRegistry().isRegistered(QStringLiteral("TUserConfigurableBrowser")));
        TGContainerPtr defs = userDefinitions();
        // The code contains a space and accented letters. For the object name both are simplified
        // to Prehleductu, while the status tip keeps the code as it is.
        addDefinition(defs.get(), QStringLiteral("Přehled účtů"), QStringLiteral("Účty osob"),
            QStringLiteral("select * from OSOBA"));
        addDefinition(
            defs.get(), QStringLiteral("STATY"), QStringLiteral("Státy"), QStringLiteral("select * from STAT"));
        TUserBrowserDefinition::StoreBrowserDefinitions(defs.get());
        auto w = std::make_unique<TAbstractDBAppWindow>();
        w->RebuildUserMenus();
        QStringList objects, texts;
        for (QAction* a : w->UzivatelskeSeznamy->actions()) {
            objects << a->objectName();
            texts << a->text();
        }
        // The lists come first in the order of their definitions, followed by the separator and
        // the two fixed commands.
        QCOMPARE(objects,
            (QStringList { "MI_Prehleductu", "MI_STATY", "MI_UzivatelskeSeznamySeparator",
                "MI_NastaveniUzivetelskychSeznamu", "MI_NastaveniUzivatelskychSkriptu" }));
        QCOMPARE(texts.mid(0, 2), (QStringList { "Účty osob", "Státy" }));
        QCOMPARE(w->UzivatelskeSeznamy->actions().at(0)->statusTip(), QStringLiteral("Přehled účtů"));
        w->UzivatelskeSeznamy->actions().at(0)->trigger();
        // An open window is found by its class name together with the code of its list, since all
        // user-defined lists share one class.
        TAbstractNonModalForm* opened
            = w->findNonModalForm(QStringLiteral("TUserConfigurableBrowser"), QStringLiteral("Přehled účtů"));
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), QStringLiteral("Účty osob"));
        // The cast relies on the search above, which asked for this class by name.
        QCOMPARE(static_cast<TUserConfigurableBrowser*>(opened)->mainDataSet()->RecordCount(), 3);

        // The settings command runs the editor and rebuilds the menu.
        w->AdjustMainMenu();
        QVERIFY(w->A_NastaveniUzivatelskychSeznamu->isEnabled());
        // Plays the user in the editor: adds one definition and confirms. It must be registered
        // before the command is triggered.
        p->f.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TUserBrowserConfigurationForm*>(d);
            form->A_NewExecute();
            form->A_OKExecute();
            return form->result();
        });
        w->A_NastaveniUzivatelskychSeznamu->trigger();
        QCOMPARE(p->f.dialogs->dialogs, QStringList { QStringLiteral("Nastavení uživatelských seznamů") });
        // Position 2 follows the two earlier lists, so the new definition was added at the end and
        // the menu was rebuilt after the editor closed.
        QCOMPARE(w->UzivatelskeSeznamy->actions().at(2)->objectName(), QStringLiteral("MI_Novyseznam1"));
        // The window goes while the module and its connection still exist; cleanup drops those
        // afterwards.
        w.reset();
    }
};

// The application object has to exist before any widget is made, and it outlives the test object
// declared after it. The exit code is the result of qExec, zero when all tests pass.
int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    TestDerivedBrowsers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_derivedbrowsers.moc"
