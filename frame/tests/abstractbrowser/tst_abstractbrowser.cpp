/*
 * Tests the list window TAbstractBrowser over real queries on a SQLite database, with fakes for
 * rights, scripting and record forms. Each case gets a new Program, sets g_knobs and the rights,
 * and then makes a browser, which copies the knobs and works on the query given to it. Fakes and
 * handlers write to g_log, so a test can compare both what ran and in which order. Settings have
 * to be made before the browser, since it reads them while it is being set up.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "database/DBUtils.h"
#include "foundation/ClockSeam.h"
#include "frame/ABrowser.h"
#include "frame/ADBApp.h"
#include "frame/BrwsrFlt.h"
#include "frame/ClassRegistry.h"
#include "frame/DbGrUserColumns.h"
#include "platform/ui/DBGrids.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// OSOBA carries what the cases need: Stat with the default "CZ" for new records, a BLOB that gets
// no generated column, and the four stamp columns filled at a post. STAT serves as the source of a
// lookup column.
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
      Stat { Type = "varchar(10)" Title = "Stát" DefaultValue = "CZ" }
      Foto { Type = "BLOB(0,0)" Title = "Fotografie" }
      Insert_UserName { Type = "VARCHAR(25)" Title = "Insert_UserName" }
      Insert_Timestamp { Type = "TIMESTAMP" Title = "Insert_Timestamp" }
      Update_UserName { Type = "VARCHAR(25)" Title = "Update_UserName" }
      Update_Timestamp { Type = "TIMESTAMP" Title = "Update_Timestamp" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Everything a test records, in one order.
QStringList g_log;

// Rights by table as a test sets them; a record whose Stat is "SK" lies
// outside the user's row restriction.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // The lists name the tables whose right is taken away, so a new FakeSecurity allows all four
    // table rights. The XML right works the other way round and has to be switched on.
    QStringList noRead, noEdit, noInsert, noDelete;
    bool xmlRight = false;

    bool getRightTableRead(const QString& t) const override { return !noRead.contains(t, Qt::CaseInsensitive); }
    bool getRightTableEdit(const QString& t) const override { return !noEdit.contains(t, Qt::CaseInsensitive); }
    bool getRightTableInsert(const QString& t) const override { return !noInsert.contains(t, Qt::CaseInsensitive); }
    bool getRightTableDelete(const QString& t) const override { return !noDelete.contains(t, Qt::CaseInsensitive); }
    bool getRightDataSetRead(const TCustomADODataSet& ds) const override
    {
        // Goes by the table behind the query, so an entry in noRead also blocks a data set that
        // selects from that table.
        return getRightTableRead(GetDataSetTableName(ds));
    }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString& name) const override
    {
        return xmlRight && name == QLatin1String("Export_import_data_in_list_from_to_xml_file");
    }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& ds) const override
    {
        // Logged before the check, so a refused post still leaves its trace.
        g_log << QStringLiteral("restriction");
        // A data set without a Stat field passes.
        if (const TField* f = ds.FindField(QStringLiteral("Stat")); f && f->AsString() == QLatin1String("SK"))
            throw Exception(QStringLiteral("Záznam je mimo omezení uživatele."));
    }
};

// Runs no script. It logs the category and the event code as one text, such as
// "TCSB_Refekta:BEFORE_POST", and reports success.
class RecordingEvents : public IScriptEventManager {
public:
    explicit RecordingEvents(QString category)
        : m_category(std::move(category))
    {
    }
    bool executeEvent(const QString& code, TCustomADODataSet*) override
    {
        g_log << m_category + QLatin1Char(':') + code;
        return true;
    }
    bool Enabled() const override { return true; }
    void setEnabled(bool) override { }

private:
    QString m_category;
};

// Gives a browser an event manager that logs instead of the usual one. The category it passes on
// is the browser's class name, as the expected log texts show.
class RecordingScripting : public FakeScripting {
public:
    RecordingScripting()
        : FakeScripting(std::make_shared<ScriptingScript>())
    {
    }
    std::unique_ptr<IScriptEventManager> createScriptEventManager(TADOConnection*, const QString&, const QString&,
        const QString& category, const TFrameScriptVariablesEvent&) override
    {
        return std::make_unique<RecordingEvents>(category);
    }
};

// What the next browser of the test class answers.
struct Knobs {
    // Set by Program::browser from its argument; a test that calls Create itself has to set it
    // first.
    TCustomADODataSet* dataSet = nullptr;
    bool withForm = true;
    // When the record form is made: 0 together with the browser, 1 at the first use and then kept,
    // 2 anew for each use. formModes checks the three.
    int formMode = 1;
    bool gridReadOnly = false;
    bool protectSystemTables = true;
    bool canSearchWithoutOrder = false;
    // The SQL that a stored filter makes at start; empty for none.
    QString filterSQL;
    // The actual named filter's WHERE condition joins the original SQL, as a
    // client-server list does it.
    bool whereFromFilter = false;
    bool designedColumns = false;
    // The column layouts' default: true leaves every column of a new layout read-only.
    bool defaultColumnsReadOnly = true;
};
// Copied when a TestBrowser is constructed. A later change affects the next browser and not the
// one that already exists.
Knobs g_knobs;

// Numbers the forms as they are made, so the log tells a form used again from a new one.
int g_formSerial = 0;
// What the next record form does when shown.
std::function<void(TCustomADODataSet&)> g_formAction;

// A record form that opens no window: it logs its serial number and mode, lets g_formAction play
// the user, and answers OK.
class TestForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestRecordForm")
public:
    TestForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
        , serial(++g_formSerial)
    {
    }
    int showBrowserForm(int mode) override
    {
        g_log << QStringLiteral("form %1 mode %2").arg(serial).arg(mode);
        // The extra pointer comes as void*, so the cast holds only while the browser passes its
        // data set there as a TCustomADODataSet pointer.
        auto* ds = static_cast<TCustomADODataSet*>(extraData);
        if (g_formAction) {
            g_formAction(*ds);
            // Marks the record as posted only when an action ran; a form without one counts as
            // closed with nothing written.
            FRecordPosted = true;
        }
        return mrOk;
    }
    const int serial;
};

// The browser under test. Its overrides answer from knobs, so one class covers many kinds of list.
class TestBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Refekta")
public:
    TestBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractBrowser(owner, ccf, id, extra)
        , knobs(g_knobs)
    {
    }
    // Initialised after the base class constructor, in which these overrides do not act yet.
    // Whatever asks the knobs therefore has to run later, in the set-up done through Create.
    Knobs knobs;
    int filterActivations = 0;

    TCustomADODataSet* getBrowserDataSet() override { return knobs.dataSet; }
    TBrowserFormClass getBrowserFormClass() override
    {
        // An empty form class makes a list without a record form, edited in its grid.
        return knobs.withForm ? TBrowserFormClass::of<TestForm>() : TBrowserFormClass();
    }
    int getBrowserFormMode() override { return knobs.formMode; }
    bool protectSystemTables() override { return knobs.protectSystemTables; }
    bool getDefaultColumnsReadOnlyStatus() override { return knobs.defaultColumnsReadOnly; }
    bool canSearchWithoutOrder() override { return knobs.canSearchWithoutOrder; }
    void initializeBrowser() override
    {
        DBGrid->setReadOnly(knobs.gridReadOnly);
        if (knobs.designedColumns) {
            TColumn* c = DBGrid->Columns().Add();
            c->setFieldName(QStringLiteral("Jmeno"));
            c->setWidth(300);
            DBGrid->Columns().Add()->setFieldName(QStringLiteral("Foto"));
            // Marks the two columns as designed, which should keep the browser from generating its
            // own; designedColumnsStay checks it.
            DBGrid->Columns().setState(TDBGridColumns::csCustomized);
        }
    }
    void activateCurrentFilter() override
    {
        // The base class goes first, so the SQL set below is what remains. Both casts need the
        // data set to be a TADOQuery, which is what Program::query makes.
        TAbstractBrowser::activateCurrentFilter();
        ++filterActivations;
        if (!knobs.filterSQL.isEmpty())
            static_cast<TADOQuery*>(mainDataSet())->SQL().setText(knobs.filterSQL);
        // The filter handler is null unless a filter factory was registered before the browser was
        // made.
        if (knobs.whereFromFilter && filter) {
            const QString where = filter->GetQueryFilter(filter->GetActualFilter(), nullptr);
            // Starts from the original SQL and not from the current one, so repeated refreshes do
            // not pile up WHERE clauses. The condition is simply appended, so the original must
            // have neither WHERE nor ORDER BY. With no condition the original SQL runs unchanged.
            QString sql = originalSQL.join(QLatin1Char('\n'));
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where;
            static_cast<TADOQuery*>(mainDataSet())->SQL().setText(sql);
        }
    }
};

// A class name of 38 characters.
class LongNameBrowser : public TestBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSeznamOsobSDlouhymNazvemTridyProTisk1")
public:
    using TestBrowser::TestBrowser;
};

// Runs the function and returns the message of its exception, read as UTF-8 because the texts are
// Czech. An empty result stands for no exception.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// One running application for a test: a copy of the database, the data module with the user EVA
// signed in, logging scripts and an empty settings container. Tests reach the parts directly to
// change rights or rows.
struct Program {
    Program()
    {
        // The database is made once; each case starts from a copy of it.
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<FakeSecurity>(*module, QStringLiteral("EVA"));
        SetScriptingFactory([] { return std::make_unique<RecordingScripting>(); });
        ccf = TGConfigurationContainer::Create();
    }
    // The factory is global and would otherwise serve whatever comes after this program.
    ~Program() { SetScriptingFactory(nullptr); }
    TADOConnection& connection() { return *module->Connection; }
    void execute(const QString& sql, const QVariantList& values = {}) { connection().Execute(sql, values); }
    // Makes the rows 1 to count with the names "Osoba 1", "Osoba 2" and so on; 0 adds none. Their
    // Stat is "CZ", so they lie within the row restriction of FakeSecurity.
    void addPersons(int count)
    {
        for (int i = 1; i <= count; ++i)
            execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (?, ?, 'CZ')"),
                { i, QStringLiteral("Osoba %1").arg(i) });
    }
    // Returns a closed query that the caller owns. It must outlive the browser made over it,
    // because the browser puts its SQL and handlers back when destroyed. The tests declare the
    // query first for that reason.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(&connection());
        q->SQL().setText(sql);
        return q;
    }
    template <class T = TestBrowser>
    std::unique_ptr<T> browser(TCustomADODataSet* ds, QWidget* owner = nullptr, const QString& id = {})
    {
        g_knobs.dataSet = ds;
        // The returned pointer owns the browser even when it has a parent widget. Declared after
        // the parent, it is destroyed first and so leaves the parent's list of children.
        return std::unique_ptr<T>(TAbstractBrowser::Create<T>(owner, ccf.get(), id));
    }
    // Declared first and so destroyed last: the database outlasts the module and its connection.
    Fixture f;
    std::unique_ptr<TestModule> module;
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
};

} // namespace

class TestAbstractBrowser : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    // Runs before each test function and each data row. The globals go back to their defaults
    // before the new program is made.
    void init()
    {
        g_log.clear();
        g_knobs = Knobs();
        g_formAction = nullptr;
        g_formSerial = 0;
        p = std::make_unique<Program>();
    }
    void cleanup()
    {
        // Runs also after a failed check has left the test early, so a factory that refers to the
        // test's local variables does not stay registered.
        SetBrowserFilterFactory(nullptr);
        p.reset();
        SetClockForTests(nullptr);
    }

    void construction_failures()
    {
        p->addPersons(2);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        p->security->noRead << QStringLiteral("OSOBA");
        // The message names the table by its title "Osoby" and not by its database name.
        QCOMPARE(errorOf([&] { p->browser(q.get()); }),
            QStringLiteral("Na prohlížení záznamů v tabulce: \"Osoby\" nemáte právo!"));
        // A browser that fails to start has to leave the data set as it found it: closed and
        // without handlers.
        QVERIFY(!q->Active());
        QVERIFY(!q->BeforePost.assigned());
        QVERIFY(!q->AfterPost.assigned());

        QCOMPARE(errorOf([&] { p->browser(nullptr); }),
            QStringLiteral("Ve třídě browseru \"TCSB_Refekta\" není přiřazen DataSource.DataSet!"));

        p->security->noRead.clear();
        auto bad = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // The quoted column name in the origin makes the set-up fail. Only the presence of an
        // error and the closed query are checked, not the wording.
        bad->AddField(QStringLiteral("Jmeno"), ftString, 30).Origin = QStringLiteral("OSOBA.'Jmeno'");
        QVERIFY(!errorOf([&] { p->browser(bad.get()); }).isEmpty());
        QVERIFY(!bad->Active());
    }

    void classNameForReports()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser<LongNameBrowser>(q.get(), nullptr, QStringLiteral("XY_ZZZ"));
        // The class name has 38 characters and the identifier "XY_ZZZ" has 6. The expected text
        // has 40: the whole class name and the first two characters of the identifier.
        QCOMPARE(b->getBrowserClassNameForReports(), QStringLiteral("TSeznamOsobSDlouhymNazvemTridyProTisk1XY"));
        // The first browser has to let go of the query before another one takes it.
        b.reset();
        auto plain = p->browser(q.get());
        QCOMPARE(plain->getBrowserClassNameForReports(), QStringLiteral("TCSB_Refekta"));
        QCOMPARE(plain->ClassName(), QStringLiteral("TCSB_Refekta"));
    }

    void filterHandlerOfTheList()
    {
        struct NoFilters : IBrowserFilter {
            // -1 means that no filter is chosen.
            int GetFiltersList(QStringList&) const override { return -1; }
            QString GetActualFilter() const override { return {}; }
            void SetActualFilter(const QString&) override { }
            void ExecuteListFilterDialog(TGConfigurationContainer*) override { }
            QString GetQueryFilter(const QString&, const TGConfigurationContainer*) const override { return {}; }
        };
        QStringList made;
        TCustomADODataSet* madeFor = nullptr;
        TGConfigurationContainer* node = nullptr;
        // This factory keeps the arguments it gets. It holds references to local variables, so it
        // is removed as soon as the browser exists.
        SetBrowserFilterFactory([&](const QString& table, int type, const QString& name, TCustomADODataSet* ds,
                                    TGConfigurationContainer* ccf) -> std::unique_ptr<IBrowserFilter> {
            made << table << QString::number(type) << name;
            madeFor = ds;
            node = ccf;
            return std::make_unique<NoFilters>();
        });
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser<LongNameBrowser>(q.get(), nullptr, QStringLiteral("XY_ZZZ"));
        SetBrowserFilterFactory(nullptr);
        // The handler gets the filter table, the type 0 and the same 40-character name as the
        // reports, under which the list's filters are stored.
        QCOMPARE(made, (QStringList { "SYS_FLT", "0", "TSeznamOsobSDlouhymNazvemTridyProTisk1XY" }));
        QCOMPARE(madeFor, q.get());
        QVERIFY(b->filter);
        // With an identifier the settings lie one level deeper, under a node of that name, so two
        // lists with different identifiers do not share them.
        QCOMPARE(node,
            p->ccf->currentFindElement(QStringLiteral("XY_ZZZ"))->currentFindElement(QStringLiteral("FilterSettings")));
        // Without the read right nothing is made.
        b.reset();
        made.clear();
        p->security->noRead << QStringLiteral("OSOBA");
        SetBrowserFilterFactory([&](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) -> std::unique_ptr<IBrowserFilter> {
            made << QStringLiteral("made");
            return std::make_unique<NoFilters>();
        });
        // The refusal has to come before the factory is asked, so the list of made handlers stays
        // empty.
        QVERIFY(!errorOf([&] { p->browser(q.get()); }).isEmpty());
        SetBrowserFilterFactory(nullptr);
        QVERIFY(made.isEmpty());
    }

    void registeredFilterHandler()
    {
        p->addPersons(3);
        // A filter with one group and one condition, Jmeno equal to "Osoba 2". It is stored as the
        // bytes of a container, the form in which the handler reads it back.
        const TGContainerPtr second = ReadContainerText(
            QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { FieldName = \"Jmeno\" Operator = \"=\" "
                           "LeftOperand = \"Osoba 2\" RightOperand = \"\" IsOwnCondition = false } }"),
            QStringLiteral("filter"));
        // The user's row goes in before the filter row that names the user.
        p->execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName) VALUES ('TESTAPP', 'EVA')"));
        p->execute(QStringLiteral("INSERT INTO SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, "
                                  "FilterName, FilterCCF, GPublic) VALUES ('TESTAPP', 'EVA', 0, 'TCSB_Refekta', "
                                  "'Druhá osoba', ?, 0)"),
            { second->saveToBytes() });
        // Registers the program's own handler in place of a fake; the cast below proves that it is
        // the one in use.
        registerFrameClasses(FrameClassRegistry());
        // Lets TestBrowser add the condition to the SQL; the handler only supplies its text.
        g_knobs.whereFromFilter = true;
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        auto* handler = dynamic_cast<TBrowserFilter*>(b->filter.get());
        QVERIFY(handler);
        QCOMPARE(handler->FiltersTableName, QStringLiteral("SYS_FLT"));
        QCOMPARE(handler->BrowserClassName, QStringLiteral("TCSB_Refekta"));
        QCOMPARE(handler->BrowserDataSet, q.get());
        QStringList names;
        // The stored filter is listed but none is chosen yet, so the index is -1 and the query
        // gives all three rows.
        QCOMPARE(b->filter->GetFiltersList(names), -1);
        QCOMPARE(names, QStringList { "Druhá osoba" });
        QCOMPARE(q->RecordCount(), 3);

        // The chosen filter is kept in the list's settings and narrows its
        // query at the next refresh.
        b->filter->SetActualFilter(QStringLiteral("Druhá osoba"));
        // The assignment empties the list before it is filled again. The chosen filter is now the
        // first, index 0.
        QCOMPARE(b->filter->GetFiltersList(names = {}), 0);
        b->refreshDataSet(false);
        QVERIFY(q->Active());
        // Of the three persons only "Osoba 2" with the ID 2 meets the condition.
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QVERIFY(q->SQL().Text().contains(QStringLiteral("WHERE")));
    }

    void actions_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("del");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("gridReadOnly");
        QTest::addColumn<bool>("readOnlyDataSet");
        QTest::addColumn<QString>("enabled"); // New, Copy, Edit, Delete
        // A letter stands for an enabled action and a dash for a disabled one. Copying always goes
        // with the right to insert, so "no insert" loses both N and C.
        QTest::newRow("all rights, form") << true << true << true << false << false << QStringLiteral("NCED");
        QTest::newRow("no insert") << false << true << true << false << false << QStringLiteral("--ED");
        QTest::newRow("no delete") << true << false << true << false << false << QStringLiteral("NCE-");
        // Without a form the edit action is off, because the editing is done in the grid; new
        // records stay possible.
        QTest::newRow("grid editing") << true << true << false << false << false << QStringLiteral("NC-D");
        // Neither a form nor a writable grid is left to enter values, so only deleting remains.
        QTest::newRow("read-only grid") << true << true << false << true << false << QStringLiteral("---D");
        // A data set that cannot be modified leaves just the edit action, which opens the form.
        QTest::newRow("cannot modify") << true << true << true << false << true << QStringLiteral("--E-");
    }
    void actions()
    {
        QFETCH(bool, insert);
        QFETCH(bool, del);
        QFETCH(bool, form);
        QFETCH(bool, gridReadOnly);
        QFETCH(bool, readOnlyDataSet);
        QFETCH(QString, enabled);
        p->addPersons(1);
        if (!insert)
            p->security->noInsert << QStringLiteral("OSOBA");
        if (!del)
            p->security->noDelete << QStringLiteral("OSOBA");
        g_knobs.withForm = form;
        g_knobs.gridReadOnly = gridReadOnly;
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // Has to be set before the browser is made, since the query is opened during its set-up.
        if (readOnlyDataSet)
            q->LockType = ltReadOnly;
        auto b = p->browser(q.get());
        const QString got = QString(b->A_NewRecord->isEnabled() ? u'N' : u'-')
            + (b->A_NewRecordFromCopy->isEnabled() ? u'C' : u'-') + (b->A_EditRecord->isEnabled() ? u'E' : u'-')
            + (b->A_DeleteRecord->isEnabled() ? u'D' : u'-');
        QCOMPARE(got, enabled);
    }

    void toolBarButtonsHavePictures()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        int buttons = 0;
        for (QAction* a : b->ToolBar->actions()) {
            if (a->isSeparator())
                continue;
            // Names the action in the failure message, as the loop alone would not show which one
            // has no icon.
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            ++buttons;
        }
        // Separators are left out of the count. A new tool bar action needs this number changed.
        QCOMPARE(buttons, 10);
    }

    void xmlActionsNeedTheCustomRight()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        // Visibility is a property of the action itself, so the check works although the window is
        // never shown.
        QVERIFY(!b->A_ExportToXMLFile->isVisible());
        QVERIFY(!b->A_ImportFromXMLFile->isVisible());
        b.reset();
        p->security->xmlRight = true;
        // The right is read while the list is being made, so a second browser is needed to see the
        // change.
        b = p->browser(q.get());
        QVERIFY(b->A_ExportToXMLFile->isVisible());
        QVERIFY(b->A_ImportFromXMLFile->isVisible());
    }

    void systemTables_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("writable");
        // Writing to a system table takes either an administrator or a list that turns the
        // protection off; one of the two is enough.
        QTest::newRow("user") << false << true << false;
        QTest::newRow("administrator") << true << true << true;
        QTest::newRow("rule turned off") << false << false << true;
    }
    void systemTables()
    {
        QFETCH(bool, admin);
        QFETCH(bool, protect);
        QFETCH(bool, writable);
        p->security->admin = admin;
        g_knobs.protectSystemTables = protect;
        p->execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName) VALUES ('TESTAPP', 'EVA')"));
        // The person is named like the user, so the join on the name further down finds a row.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno) VALUES (1, 'EVA')"));
        auto flt = p->query(QStringLiteral("SELECT * FROM SYS_FLT"));
        auto b = p->browser(flt.get());
        QCOMPARE(b->A_NewRecord->isEnabled(), writable);
        QCOMPARE(b->A_EditRecord->isEnabled(), writable);
        QCOMPARE(b->A_DeleteRecord->isEnabled(), writable);
        // The refusal covers changes made from the list's own grid, so the window has to be active
        // and the grid has to hold the focus before the data set is touched.
        b->show();
        b->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.get()));
        b->DBGrid->setFocus();
        // Called on the data set and not through the action, so the refusal must come from the
        // browser's hook on the data set and not from a disabled button.
        const QString error = errorOf([&] { flt->Insert(); });
        QCOMPARE(error.isEmpty(), writable);
        if (!writable) {
            QCOMPARE(
                error, QStringLiteral("Na vkládání nových záznamů do tabulky: \"Filtry uživatelů\" nemáte právo!"));
            // A refused insert must not leave the data set in the insert state.
            QCOMPARE(flt->State(), dsBrowse);
        } else {
            // Where the insert is allowed it is dropped again, so the next browser starts from a
            // data set that is not being edited.
            flt->Cancel();
        }
        // A change of a stored row is refused alike.
        b.reset();
        // Edit needs a stored row to work on, and the table was empty so far.
        p->execute(QStringLiteral("INSERT INTO SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, "
                                  "FilterName, GPublic) VALUES ('TESTAPP', 'EVA', 0, 'TCSB_Refekta', 'Vše', 0)"));
        b = p->browser(flt.get());
        b->show();
        b->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.get()));
        b->DBGrid->setFocus();
        const QString editError = errorOf([&] { flt->Edit(); });
        QCOMPARE(editError.isEmpty(), writable);
        if (!writable) {
            QCOMPARE(editError, QStringLiteral("Na editaci záznamů v tabulce: \"Filtry uživatelů\" nemáte právo!"));
            QCOMPARE(flt->State(), dsBrowse);
        } else {
            flt->Cancel();
        }
        b.reset();

        // Where the list's columns are editable, the joined column of a system
        // table still is not.
        g_knobs.defaultColumnsReadOnly = false;
        auto joined = p->query(QStringLiteral(
            "SELECT o.ID, o.Jmeno, u.UserName FROM OSOBA o LEFT JOIN SYS_USR u ON u.UserName = o.Jmeno"));
        b = p->browser(joined.get());
        TColumn* user = b->DBGrid->Columns().FindColumn(QStringLiteral("UserName"));
        TColumn* name = b->DBGrid->Columns().FindColumn(QStringLiteral("Jmeno"));
        QVERIFY(user && name);
        // UserName comes from SYS_USR and follows the protection; Jmeno comes from OSOBA and stays
        // editable in all three cases.
        QCOMPARE(user->ReadOnly(), !writable);
        QVERIFY(!name->ReadOnly());
        b.reset();
    }

    void formModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("formsAtStart");
        QTest::addColumn<QStringList>("shown");
        // The log shows the serial number of the form and its mode, where 3 is editing. Modes 0
        // and 1 use form 1 twice, and mode 2 makes a second one.
        QTest::newRow("mode 0") << 0 << 1 << QStringList { "form 1 mode 3", "form 1 mode 3" };
        QTest::newRow("mode 1") << 1 << 0 << QStringList { "form 1 mode 3", "form 1 mode 3" };
        QTest::newRow("mode 2") << 2 << 0 << QStringList { "form 1 mode 3", "form 2 mode 3" };
    }
    void formModes()
    {
        QFETCH(int, mode);
        QFETCH(int, formsAtStart);
        QFETCH(QStringList, shown);
        p->addPersons(2);
        g_knobs.formMode = mode;
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        // Checked before the first edit: only mode 0 has made a form by now.
        QCOMPARE(g_formSerial, formsAtStart);
        QCOMPARE(b->browserForm != nullptr, mode == 0);
        b->editRecord();
        b->editRecord();
        QCOMPARE(g_log, shown);
        // Mode 2 gives its form up after use, while the other two keep it for the next record.
        QCOMPARE(b->browserForm != nullptr, mode != 2);
    }

    void newRecordModesAndEmptyList()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        // With no row there is nothing to edit, copy or delete, so the three calls have to end
        // without showing a form.
        b->editRecord();
        b->newRecordFromCopy();
        QVERIFY(!b->deleteRecord());
        QVERIFY(g_log.isEmpty());
        // A new record is possible in an empty list; the form is then called with mode 1.
        b->newRecord();
        QCOMPARE(g_log, QStringList { "form 1 mode 1" });
    }

    void postedFormRefreshesKeepingPosition()
    {
        p->addPersons(4);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        // The rows are ordered by ID, so the third record is the one with ID 3.
        q->setRecNo(3);
        // Takes the part of the user in the form: changes the current record and posts it while
        // the form is still being shown.
        g_formAction = [this](TCustomADODataSet& ds) {
            ds.Edit();
            ds.FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Nové jméno"));
            ds.Post();
            // Another session changes a row meanwhile: only a refresh shows it.
            TADOConnection other;
            // A second connection to the same file, so the list's query knows nothing of the
            // change.
            other.setConnectionString(Fixture::sqliteText(p->f.databasePath()));
            other.Open();
            other.Execute(QStringLiteral("UPDATE OSOBA SET Jmeno = 'Jinde' WHERE ID = 1"));
            other.Close();
        };
        b->editRecord();
        // The refresh after the form must return to the edited row and show its new name.
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
        QCOMPARE(q->FieldByName(QStringLiteral("Jmeno")).AsString(), QStringLiteral("Nové jméno"));
        // The name "Jinde" was written past the query, so seeing it proves that the data were read
        // again.
        QVERIFY(q->Locate(QStringLiteral("ID"), 1));
        QCOMPARE(q->FieldByName(QStringLiteral("Jmeno")).AsString(), QStringLiteral("Jinde"));
        QVERIFY(b->dataSetChanged());
    }

    void brokenStoredFilterAtStart()
    {
        p->addPersons(3);
        const QString sql = QStringLiteral("SELECT * FROM OSOBA");
        auto q = p->query(sql);
        QStringList opened;
        // Notes the SQL of each opening, so the order of the attempts can be checked.
        q->BeforeOpen += [&](TCustomADODataSet& ds) { opened << static_cast<TADOQuery&>(ds).SQL().Text(); };
        // Names a column that does not exist, so the query fails when opened and not earlier.
        g_knobs.filterSQL = QStringLiteral("SELECT * FROM OSOBA WHERE (NeznamySloupec = 1)");
        auto b = p->browser(q.get());
        QVERIFY(q->Active());
        QCOMPARE(q->SQL().Text(), sql);
        // One attempt with the filter's SQL, then the given SQL once.
        QVERIFY(opened.size() >= 2);
        // Only the last two openings are compared, which leaves room for earlier ones during the
        // set-up.
        QCOMPARE(opened.mid(opened.size() - 2), (QStringList { g_knobs.filterSQL, sql }));
        // The broken SQL must not be tried a second time.
        QCOMPARE(opened.count(g_knobs.filterSQL), 1);
        QCOMPARE(b->recordCount, 3);
    }

    void recordCounts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("text");
        // The rows cover the Czech plural: 1 "záznam", 3 "záznamy", 5 and also 22 "záznamů". An
        // empty list gives an empty text and not a zero.
        QTest::newRow("0") << 0 << false << QString();
        QTest::newRow("1") << 1 << false << QStringLiteral("1 záznam");
        QTest::newRow("3") << 3 << false << QStringLiteral("3 záznamy");
        QTest::newRow("5") << 5 << true << QStringLiteral("5 záznamů");
        QTest::newRow("22") << 22 << true << QStringLiteral("22 záznamů");
    }
    void recordCounts()
    {
        QFETCH(int, rows);
        QFETCH(bool, server);
        QFETCH(QString, text);
        p->addPersons(rows);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // With a server cursor the number of rows has to be found in another way than from rows
        // held in memory; the text must come out the same.
        if (server)
            q->CursorLocation = clUseServer;
        auto b = p->browser(q.get());
        QCOMPARE(b->recordCount, rows);
        QCOMPARE(b->recordCountText(), text);
        QCOMPARE(b->StatusPanelCount->text(), text);
    }

    // The status bar counts the rows the list holds after each change made
    // to them in memory, without anyone posting through the browser.
    void countFollowsTheRowsInMemory()
    {
        p->addPersons(4);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        QCOMPARE(b->StatusPanelCount->text(), QStringLiteral("4 záznamy"));
        // The steps build on one another and must keep their order. A filter text alone changes
        // nothing (4); switched on, "ID > 2" leaves rows 3 and 4 (2), "ID = 1" leaves one and "ID
        // > 9" none, shown as an empty text. Switched off it gives 4 again, a cancelled append
        // keeps 4, and deleting the last row leaves 3.
        const std::vector<std::pair<std::function<void()>, QString>> steps {
            { [&] { q->setFilter(QStringLiteral("ID > 2")); }, QStringLiteral("4 záznamy") },
            { [&] { q->setFiltered(true); }, QStringLiteral("2 záznamy") },
            { [&] { q->setFilter(QStringLiteral("ID = 1")); }, QStringLiteral("1 záznam") },
            { [&] { q->setFilter(QStringLiteral("ID > 9")); }, QString() },
            { [&] { q->setFiltered(false); }, QStringLiteral("4 záznamy") },
            { [&] { q->Append(); q->Cancel(); }, QStringLiteral("4 záznamy") },
            { [&] { q->Last(); q->Delete(); }, QStringLiteral("3 záznamy") },
        };
        for (const auto& [step, text] : steps) {
            step();
            QCOMPARE(b->StatusPanelCount->text(), text);
            QCOMPARE(b->recordCountText(), text);
        }
    }

    void failingCountQuery()
    {
        p->addPersons(2);
        // A grouped query with a server cursor, for which the count cannot be made.
        auto q = p->query(QStringLiteral("SELECT Stat, COUNT(*) AS N FROM OSOBA GROUP BY Stat HAVING N > 0"));
        q->CursorLocation = clUseServer;
        auto b = p->browser(q.get());
        // The list still opens when the count fails: -1 marks the number as unknown, and the text
        // is empty as for a list without rows.
        QCOMPARE(b->recordCount, -1);
        QCOMPARE(b->recordCountText(), QString());
    }

    void stateTextsOfAChildWindowGoToTheMainWindow()
    {
        p->addPersons(3);
        TAbstractDBAppWindow window;
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // Set by hand, because the browser is made without Program::browser: here the main window
        // is its owner and no smart pointer may hold it.
        g_knobs.dataSet = q.get();
        g_knobs.withForm = false;
        auto* b = TAbstractBrowser::Create<TestBrowser>(&window, p->ccf.get(), QString());
        window.MdiArea->addSubWindow(b)->show();
        // Panel 1 of the main window takes the number of rows and panel 0 the editing state. The
        // browser's own status bar stays hidden and empty.
        QCOMPARE(window.statusPanelText(1), QStringLiteral("3 záznamy"));
        QVERIFY(b->StatusPanelCount->text().isEmpty());
        QVERIFY(b->StatusBar->isHidden());
        q->Edit();
        QCOMPARE(window.statusPanelText(0), QStringLiteral("Editace"));
        q->Cancel();
        QCOMPARE(window.statusPanelText(0), QString());
        // Deleted by hand before the window goes, to see that the main window's text disappears
        // with the list.
        delete b;
        QCOMPARE(window.statusPanelText(1), QString());
    }

    void columnsFromFields()
    {
        p->execute(QStringLiteral("INSERT INTO STAT VALUES ('CZ', 'Česko')"));
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        q->AddField(QStringLiteral("ID"), ftInteger);
        // 80 characters would make a very wide column; the test expects 200 further down.
        q->AddField(QStringLiteral("Jmeno"), ftString, 30).DisplayWidth = 80;
        q->AddField(QStringLiteral("Stat"), ftString, 10);
        q->AddField(QStringLiteral("Foto"), ftBlob);
        // A calculated field whose name is that of Stat with a suffix. It lets the test see that
        // marking Stat marks this column too.
        q->AddField(QStringLiteral("Stat_LOOK_ORD"), ftString, 10, fkCalculated);

        // The user's column is saved to the settings before the browser is made, because the
        // browser reads its columns from there.
        TDBGridUserColumnsManager columns(NeedChildContainer(p->ccf.get(), QStringLiteral("UserColumns")));
        TDBGridUserColumn* c = columns.GetField(columns.AddColumn(QStringLiteral("STAT_NAZEV")));
        c->DisplayLabel = QStringLiteral("Název státu");
        // For each person the value of Stat is looked up in STAT.Kod and the matching Nazev is
        // shown, so "CZ" gives "Česko".
        c->LookupSQL = QStringLiteral("SELECT Kod, Nazev FROM STAT");
        c->KeyFields = QStringLiteral("Stat");
        c->LookupKeyFields = QStringLiteral("Kod");
        c->LookupResultField = QStringLiteral("Nazev");
        c->Enabled = true;
        c->FieldKind = 2;
        columns.Save(columns.Ccf());

        auto b = p->browser(q.get());
        TDBGridColumns& cols = b->DBGrid->Columns();
        // The BLOB field is in the data set but gets no generated column.
        QVERIFY(!cols.FindColumn(QStringLiteral("Foto")));
        TColumn* name = cols.FindColumn(QStringLiteral("Jmeno"));
        QVERIFY(name);
        QCOMPARE(name->Width(), 200);
        TColumn* user = cols.FindColumn(QStringLiteral("STAT_NAZEV"));
        QVERIFY(user);
        // The user's lookup column has no button, while the ordinary Stat column keeps its own.
        QVERIFY(user->NoButton);
        QVERIFY(!cols.FindColumn(QStringLiteral("Stat"))->NoButton);

        TColumn* look = cols.FindColumn(QStringLiteral("Stat_LOOK_ORD"));
        QVERIFY(look);
        // Kept to check that marking and unmarking change the underline alone and not the width.
        const int width = look->Width();
        b->markOrderedColumn(QStringLiteral("Stat"));
        QVERIFY(look->TitleUnderline());
        QVERIFY(cols.FindColumn(QStringLiteral("Stat"))->TitleUnderline());
        QVERIFY(!name->TitleUnderline());
        QCOMPARE(look->Width(), width);
        // Marking another column has to take the underline away from the previous ones.
        b->markOrderedColumn(QStringLiteral("Jmeno"));
        QVERIFY(!look->TitleUnderline());
        QVERIFY(name->TitleUnderline());
        QCOMPARE(look->Width(), width);
    }

    void defaultRowColours()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        QVERIFY(b->rowSettings && b->columnSettings);
        // A list without stored rules gets two, for even and for odd rows, with no condition and
        // no description.
        QCOMPARE(b->rowSettings->GetCount(), 2);
        const TDBGridRowSettingsRec even = b->rowSettings->GetGridRowSettings(0);
        const TDBGridRowSettingsRec odd = b->rowSettings->GetGridRowSettings(1);
        QCOMPARE(even.rowtype, rrtEVEN);
        QCOMPARE(even.backgroundcolor, TColor(0xE1E1E1));
        QCOMPARE(odd.rowtype, rrtODD);
        QCOMPARE(odd.backgroundcolor, TColor(0xF0F0F0));
        for (const TDBGridRowSettingsRec& r : { even, odd }) {
            QCOMPARE(r.textcolor, TColor(-1));
            QCOMPARE(r.conditiontype, rctNONE);
            QVERIFY(r.description.isEmpty());
        }
        b.reset();
        // Rules of the user's own stay as they are.
        TGConfigurationContainer* rows = p->ccf->currentFindElement(QStringLiteral("RowSettings"));
        QVERIFY(rows);
        // The first browser left its rules in the node "RowSettings". They are replaced there by a
        // single rule of the user's own, written with the same manager class that the browser
        // uses.
        TDBGridRowSettingsManager own(rows, nullptr, nullptr);
        TDBGridRowSettingsRec red;
        red.backgroundcolor = 0x0000FF;
        own.LoadSettingsFromArray({ red });
        own.StoreSettingsToCCF(rows);
        b = p->browser(q.get());
        // One rule and not three: the defaults are added only where nothing is stored.
        QCOMPARE(b->rowSettings->GetCount(), 1);
        QCOMPARE(b->rowSettings->GetGridRowSettings(0).backgroundcolor, TColor(0x0000FF));
    }

    void designedColumnsStay()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        g_knobs.designedColumns = true;
        auto b = p->browser(q.get());
        TDBGridColumns& cols = b->DBGrid->Columns();
        // Nothing is added to the two designed columns. The width of 300 stays, and so does the
        // BLOB column, which generated columns would leave out.
        QCOMPARE(cols.Count(), 2);
        QCOMPARE(cols[0]->Width(), 300);
        QCOMPARE(cols[1]->FieldName(), QStringLiteral("Foto"));
    }

    void recordEventsAndStamps()
    {
        // A fixed clock makes the time stamps exact values that can be compared.
        SetClockForTests([]() -> TDateTime { return EncodeDateTime(QDate(2026, 3, 4), QTime(10, 30)); });
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // The data set's own handlers are attached before the browser adds its work, so the log
        // shows how the two are combined.
        q->BeforePost += [](TCustomADODataSet&) { g_log << QStringLiteral("own before-post"); };
        q->AfterPost += [](TCustomADODataSet&) { g_log << QStringLiteral("own after-post"); };
        q->OnNewRecord += [](TCustomADODataSet& ds) {
            g_log << QStringLiteral("own new-record Stat=") + ds.FieldByName(QStringLiteral("Stat")).AsString();
        };
        auto b = p->browser(q.get());

        q->Append();
        QCOMPARE(q->FieldByName(QStringLiteral("Stat")).AsString(), QStringLiteral("CZ"));
        q->FieldByName(QStringLiteral("ID")).setAsInteger(2);
        q->Post();
        // The own new-record handler still sees an empty Stat, so the default "CZ" comes after it.
        // Before the post the restriction is checked first, then the script runs, then the own
        // handler; after the post the own handler comes before the script.
        QCOMPARE(g_log,
            (QStringList { "own new-record Stat=", "restriction", "TCSB_Refekta:BEFORE_POST", "own before-post",
                "own after-post", "TCSB_Refekta:AFTER_POST" }));
        QCOMPARE(q->FieldByName(QStringLiteral("Insert_UserName")).AsString(), QStringLiteral("EVA"));
        QCOMPARE(q->FieldByName(QStringLiteral("Insert_Timestamp")).AsDateTime(),
            EncodeDateTime(QDate(2026, 3, 4), QTime(10, 30)));
        // An insert fills only the insert stamps; those of the update stay null until the first
        // edit.
        QVERIFY(q->FieldByName(QStringLiteral("Update_UserName")).IsNull());
        QCOMPARE(b->recordCount, 2);

        g_log.clear();
        q->Edit();
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Jiné"));
        q->Post();
        QCOMPARE(q->FieldByName(QStringLiteral("Update_UserName")).AsString(), QStringLiteral("EVA"));
        // Read from the database and not from the query, to prove that the stamp was really
        // stored.
        QCOMPARE(p->f.scalar(QStringLiteral("SELECT Update_UserName FROM OSOBA WHERE ID = 2")).toString(),
            QStringLiteral("EVA"));

        // Outside the user's row restriction: refused before anything runs.
        g_log.clear();
        q->Edit();
        q->FieldByName(QStringLiteral("Stat")).setAsString(QStringLiteral("SK"));
        QCOMPARE(errorOf([&] { q->Post(); }), QStringLiteral("Záznam je mimo omezení uživatele."));
        // The restriction alone is in the log: a refused post reaches neither the script nor the
        // own handler.
        QCOMPARE(g_log, QStringList { "restriction" });
        // The refused record is still being edited and has to be dropped before the next step.
        q->Cancel();
        QCOMPARE(p->f.scalar(QStringLiteral("SELECT Stat FROM OSOBA WHERE ID = 2")).toString(), QStringLiteral("CZ"));

        g_log.clear();
        // The answers are queued in advance, in the order in which deleting shows its messages:
        // the first is confirmed with Yes, the second with OK.
        p->f.dialogs->answerMessage(mrYes);
        p->f.dialogs->answerMessage(mrOk);
        QVERIFY(b->deleteRecord());
        QVERIFY(g_log.contains(QStringLiteral("TCSB_Refekta:BEFORE_DELETE")));
        // A missing AFTER_DELETE would have the index -1 and fail this comparison as well.
        QVERIFY(g_log.indexOf(QStringLiteral("TCSB_Refekta:BEFORE_DELETE"))
            < g_log.indexOf(QStringLiteral("TCSB_Refekta:AFTER_DELETE")));
        QCOMPARE(b->recordCount, 1);
    }

    void embeddedGridInsertWithoutRight()
    {
        p->addPersons(1);
        p->security->noInsert << QStringLiteral("OSOBA");
        g_knobs.withForm = false;
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get(), &host);
        // Makes the browser a plain child in the layout of the host and not a window of its own.
        b->setWindowFlags(Qt::Widget);
        layout->addWidget(b.get());
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // An embedded list is not the active browser, so the refusal below has to rest on the
        // focus in its grid.
        QVERIFY(!b->isActiveBrowser());
        b->DBGrid->setFocus();
        QCOMPARE(QApplication::focusWidget(), b->DBGrid);
        QCOMPARE(errorOf([&] { q->Insert(); }),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"Osoby\" nemáte právo!"));
        QCOMPARE(q->State(), dsBrowse);
        QCOMPARE(q->RecordCount(), 1);
        // Without the focus in its grid the change is not the list's own.
        host.setFocus();
        // The right is still missing, yet the same call goes through: the check concerns what the
        // user does in the grid and not changes the program makes itself.
        q->Insert();
        QCOMPARE(q->State(), dsInsert);
        q->Cancel();
    }

    void quickSearch()
    {
        p->addPersons(5);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        b->setWindowTitle(QStringLiteral("Osoby"));
        // The refusal is a message box, so its answer has to be ready before the search is
        // started.
        p->f.dialogs->answerMessage(mrOk);
        b->startQuickSearch();
        QCOMPARE(p->f.dialogs->messages.size(), 1);
        QCOMPARE(p->f.dialogs->messages[0].text,
            QStringLiteral("V seznamu: \"Osoby\" nelze vyhledávat.\nNejprve je nutno nastavit způsob řazení, tzn. "
                           "podle které položky se bude vyhledávat!"));
        QVERIFY(b->QuickSearchPanel->isHidden());
        b.reset();

        // The first browser copied its knobs, so a new one is needed for the change to count.
        g_knobs.canSearchWithoutOrder = true;
        b = p->browser(q.get());
        b->show();
        b->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.get()));
        q->setRecNo(3);
        b->startQuickSearch();
        QVERIFY(b->QuickSearchPanel->isVisible());
        QCOMPARE(QApplication::focusWidget(), b->QuickSearchEdit);
        QTest::keyClicks(b->QuickSearchEdit, QStringLiteral("Os"));
        // Typing does not search at once but starts a timer of 800 milliseconds, so that quick
        // typing leads to one search.
        QVERIFY(b->QuickSearchTimer->isActive());
        QCOMPARE(b->QuickSearchTimer->interval(), 800);
        // An arrow key ends the search: it moves one record, from 3 to 4, hides the panel and
        // returns the focus to the grid. The Up key below does the same backwards.
        QTest::keyClick(b->QuickSearchEdit, Qt::Key_Down);
        QCOMPARE(q->RecNo(), 4);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b->DBGrid));
        QVERIFY(b->QuickSearchPanel->isHidden());
        b->startQuickSearch();
        QTest::keyClick(b->QuickSearchEdit, Qt::Key_Up);
        QCOMPARE(q->RecNo(), 3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b->DBGrid));

        // The wheel: one record per notch.
        QWidget* viewport = b->DBGrid->viewport();
        // Qt reports 120 units for one notch of an ordinary wheel, positive when turned away from
        // the user.
        auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &e);
        };
        wheel(-120);
        QCOMPARE(q->RecNo(), 4);
        // Two notches up lead from record 4 to record 2.
        wheel(240);
        QCOMPARE(q->RecNo(), 2);
    }

    void destructionRestoresTheDataSet()
    {
        p->addPersons(3);
        const QString sql = QStringLiteral("SELECT * FROM OSOBA");
        auto q = p->query(sql);
        // Opened before the browser exists, so the test can check that the query is open again
        // afterwards.
        q->Open();
        q->BeforePost += [](TCustomADODataSet&) { g_log << QStringLiteral("own before-post"); };
        g_knobs.filterSQL = QStringLiteral("SELECT * FROM OSOBA WHERE ID > 1");
        auto b = p->browser(q.get());
        // The filter "ID > 1" leaves two of the three rows while the browser lives.
        QCOMPARE(b->recordCount, 2);
        b.reset();
        QVERIFY(q->Active());
        QCOMPARE(q->SQL().Text(), sql);
        QCOMPARE(q->RecordCount(), 3);
        g_log.clear();
        q->Edit();
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("X"));
        q->Post();
        // Only the own handler is left: neither the restriction check nor the script may still
        // hang on the data set.
        QCOMPARE(g_log, QStringList { "own before-post" });
    }

    void refreshKeepsPositionAndRunsTheFilter()
    {
        p->addPersons(4);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        // Noted as a starting value, because the set-up already activates the filter; only the one
        // activation of the refresh is checked.
        const int activations = b->filterActivations;
        q->setRecNo(2);
        // Goes straight through the connection, so the list learns of the fifth row only by the
        // refresh.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno) VALUES (9, 'Nová')"));
        b->A_Refresh->trigger();
        QCOMPARE(b->filterActivations, activations + 1);
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QCOMPARE(b->recordCount, 5);
    }
};

// The classes with Q_OBJECT are declared in this source file, so the moc output has to be included
// at its end.
QTEST_MAIN(TestAbstractBrowser)
#include "tst_abstractbrowser.moc"
