/*
 * Tests a record form against a real database through its browser, from rights and navigation to
 * reports, script events and keys. A test fills the tables through Program, opens a query, wraps
 * it in a TestBrowser, takes the TestForm from that and runs a body while the form shows. Browser
 * and form copy g_knobs when they are constructed, so a test sets the knobs first. The fakes for
 * scripting, reporting and security append to g_log, and tests compare that list to prove the
 * order of events. Results are mostly read back by a separate query, which sees posted data and
 * not a pending edit.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBUtils.h"
#include "frame/ABrForm.h"
#include "frame/ABrHForm.h"
#include "frame/ABrowser.h"
#include "frame/ANestBrw.h"
#include "frame/CCSBrws.h"
#include "frame/ReportingInterface.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// ADRESA.ID holds the person's ID, so a detail query with the parameter :ID can be fed from the
// current OSOBA row. The defaults "CZ" and "Praha" are what copyAndDefaults() looks for, and the
// Insert_ and Update_ columns exist on ADRESA alone, so user stamps can be checked there and not
// on OSOBA. ApplicationID must match the 'TESTAPP' written by systemTable().
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 2
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
      Stat { Type = "varchar(10)" Title = "Stát" DefaultValue = "CZ" }
      Narozen { Type = "DATE" Title = "Narozen" }
    ]
  }
  ADRESA {
    Title = "Adresy"
    Number = 3
    Fields [
      AdresaID { Type = "INTEGER" Title = "Číslo adresy" Primary = true Required = true }
      ID { Type = "INTEGER" Title = "Osoba" }
      Ulice { Type = "varchar(30)" Title = "Ulice" }
      Mesto { Type = "varchar(30)" Title = "Město" DefaultValue = "Praha" }
      Stat { Type = "varchar(10)" Title = "Stát" DefaultValue = "CZ" }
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
    // These are deny lists: a table is allowed unless it is named, so a fresh object grants
    // everything. They are read anew at each question, which lets a test withdraw a right after
    // the form has been made, as readRight() does.
    QStringList noRead, noEdit, noInsert, noDelete;

    bool getRightTableRead(const QString& t) const override { return !noRead.contains(t, Qt::CaseInsensitive); }
    bool getRightTableEdit(const QString& t) const override { return !noEdit.contains(t, Qt::CaseInsensitive); }
    bool getRightTableInsert(const QString& t) const override { return !noInsert.contains(t, Qt::CaseInsensitive); }
    bool getRightTableDelete(const QString& t) const override { return !noDelete.contains(t, Qt::CaseInsensitive); }
    bool getRightDataSetRead(const TCustomADODataSet& ds) const override
    {
        // The dataset is traced back to its table, so naming OSOBA in noRead also blocks a query
        // such as SELECT * FROM OSOBA.
        return getRightTableRead(GetDataSetTableName(ds));
    }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return false; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& ds) const override
    {
        // The entry is added before the check, so it appears whether the record passes or is
        // refused. A test that posts a record and then compares the whole log has to expect it.
        g_log << QStringLiteral("restriction");
        // A dataset without a Stat field passes. With Stat set to "SK", as in
        // detailRowRestriction(), the exception has to stop the post before anything reaches the
        // table.
        if (const TField* f = ds.FindField(QStringLiteral("Stat")); f && f->AsString() == QLatin1String("SK"))
            throw Exception(QStringLiteral("Záznam je mimo omezení uživatele."));
    }
};

// The script events as the scripting raises them: nothing while disabled.
class RecordingEvents : public IScriptEventManager {
public:
    explicit RecordingEvents(QString category)
        : m_category(std::move(category))
    {
    }
    bool executeEvent(const QString& code, TCustomADODataSet*) override
    {
        // A disabled manager reports false and leaves no entry. RecordingReporting::walk() depends
        // on this: its events= count stays at 0 as long as the form has switched the events off
        // around a report.
        if (!m_enabled)
            return false;
        // The category goes in front, giving for example "TTestRecordForm:OPEN_REC", so the form's
        // events can be told from those of a browser in the same log.
        g_log << m_category + QLatin1Char(':') + code;
        return true;
    }
    bool Enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

private:
    QString m_category;
    bool m_enabled = true;
};

// Supplies the event managers that write to g_log. Program installs it through the scripting
// factory before a browser or form exists, and each manager keeps just the category it was asked
// for; connection, names and variables are ignored.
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

// A generator with no behaviour, there so that fastReportGenerator() can return a class that is
// able to create something. The tests look at the class name passed along with a report call, not
// at generated output.
class NoGenerator : public TAbstractReportGenerator {
public:
    void CR_PreviewReport(TCustomADODataSet*, const QString&, const QString&, TGConfigurationContainer*, TDBGrid*, bool,
        bool, TGConfigurationContainer*, const QString&, bool) override
    {
    }
    TGContainerPtr CR_CreateReportCCFFromDBGrid(const QString&, TDBGrid*) override
    {
        // A new container is handed back instead of a null pointer, so a caller can use the result
        // without a check.
        return TGConfigurationContainer::Create();
    }
};

// The container given to the latest showReportsBrowser() call, not owned here. reports() compares
// it with the "Reports" node under the form's user settings to prove the form passed its own node.
TGConfigurationContainer* g_reportsCcf = nullptr;

// Records the report calls; each report moves the dataset, as a report
// walking its rows does, and tells how many events had been raised.
class RecordingReporting : public IReporting {
public:
    TReportGeneratorClass fastReportGenerator() override
    {
        return { QStringLiteral("TFastReportGenerator"), [](QWidget*) { return std::make_unique<NoGenerator>(); } };
    }
    static void walk(TCustomADODataSet* ds, QString& entry)
    {
        // The log size is taken before and after the dataset jumps to its last row, so the
        // difference is the number of events raised by the move itself. The caller adds its own
        // entry after this returns, which keeps that entry out of the count: a log of 4 lines that
        // still has 4 gives "events=0".
        const qsizetype events = g_log.size();
        ds->Last();
        entry += QStringLiteral(" events=%1").arg(g_log.size() - events);
    }
    void showReportsBrowser(QWidget*, TGConfigurationContainer* ccf, const QString& name, TCustomADODataSet* ds,
        TDBGrid* grid, const TReportGeneratorClass& generator, bool onlyByDesigner, TGConfigurationContainer*) override
    {
        g_reportsCcf = ccf;
        // The first arg() takes two strings and fills %1 and %2 in one pass, after which the
        // single calls fill the lowest number left, %3 and then %4. The booleans come out as 1 or
        // 0, hence "grid=0 designer=1" in the expected text.
        QString entry = QStringLiteral("browser %1 %2 grid=%3 designer=%4")
                            .arg(name, generator.ClassName)
                            .arg(grid != nullptr)
                            .arg(onlyByDesigner);
        walk(ds, entry);
        g_log << entry;
    }
    void getReportsList(const QString&, QStringList& list, bool) override
    {
        // The second name contains an ampersand on purpose: a Qt menu reads a single one as a
        // shortcut mark, so the form has to escape it for display and still pass the plain name to
        // the report call.
        list << QStringLiteral("Měsíční") << QStringLiteral("Tisk & export");
    }
    void previewReportByName(const QString& cls, const QString& report, TCustomADODataSet* ds, TDBGrid* grid,
        bool onlySelected, const TReportGeneratorClass& generator, TGConfigurationContainer*, bool all) override
    {
        QString entry = QStringLiteral("preview %1 '%2' grid=%3 selected=%4 %5 all=%6")
                            .arg(cls, report)
                            .arg(grid != nullptr)
                            .arg(onlySelected)
                            .arg(generator.ClassName)
                            .arg(all);
        walk(ds, entry);
        g_log << entry;
    }
    void printReportByName(const QString& cls, const QString& report, TCustomADODataSet* ds, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer*, bool dialog, int printer, int copies,
        bool all) override
    {
        // Dialog, printer and copies are recorded because the form chooses them; the tests expect
        // dialog=1 printer=0 copies=1. Grid and generator are left out of this entry, unlike in
        // the preview one.
        QString entry = QStringLiteral("print %1 '%2' dialog=%3 printer=%4 copies=%5 all=%6")
                            .arg(cls, report)
                            .arg(dialog)
                            .arg(printer)
                            .arg(copies)
                            .arg(all);
        walk(ds, entry);
        g_log << entry;
    }
    void showListExports(QWidget*, const QString&, TCustomADODataSet*, TDBGrid*, bool) override { }
};

// What the next form and browser are made with.
struct Knobs {
    // Not owned. The test keeps the query in a local declared before the browser, so it is
    // destroyed after the browser and the form that use it.
    TCustomADODataSet* dataSet = nullptr;
    // Chooses what the form receives from the browser. False hands over the main dataset and the
    // form edits the browser's own rows; true hands over the browser's DataSource, and then the
    // form must bring a detail query through detailSQL, or its creation fails as designErrors()
    // shows.
    bool passDataSource = false;
    bool protectSystemTables = true;
    // The form's designed detail query over the browser's data source.
    QString detailSQL;
    // Filled by Program's constructor. init() replaces g_knobs as a whole, so it has to do that
    // before it makes the Program, or this pointer would be lost again.
    TADOConnection* connection = nullptr;
    QString field = QStringLiteral("Jmeno");
    QString otherField = QStringLiteral("Stat");
    // "EditName" and "EditOther" lie on the data panel, "EditInner" in a
    // frame on it; empty for no designed active control.
    QString activeControl = QStringLiteral("EditName");
    TAbstractBrowserForm::TFormBorderStyle border = TAbstractBrowserForm::bsDialog;
    // Becomes the OnNewRecord handler of the detail query, in the role of a handler set in a
    // form's design. It has an effect only together with detailSQL.
    std::function<void(TCustomADODataSet&)> designedNewRecord;
};
// Read at construction time: browser and form each take a copy, so changing a value later has no
// influence on objects that already exist.
Knobs g_knobs;

// A small record form with two data-bound edits, a combo box and an edit inside a frame, enough to
// cover focus, Escape and field binding. With knobs.detailSQL set it edits its own query instead
// of the dataset it was given.
class TestForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestRecordForm")
public:
    TestForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
        , knobs(g_knobs)
    {
        setWindowTitle(QStringLiteral("Osoba"));
        BorderStyle = knobs.border;
        if (!knobs.detailSQL.isEmpty()) {
            detail = std::make_unique<TADOQuery>(QStringLiteral("QDetail"));
            detail->setConnection(knobs.connection);
            detail->SQL().setText(knobs.detailSQL);
            // The handler is attached before the query reaches the DataSource, so the form finds
            // it in place and can keep it in effect when it adds its own defaults;
            // copyAndDefaults() checks that both take part.
            if (knobs.designedNewRecord)
                detail->OnNewRecord = knobs.designedNewRecord;
            DataSource->setDataSet(detail.get());
        }
        // The two edits, the combo box and the frame are direct children of DataPanel, while
        // EditInner sits one level deeper inside the frame. focusOnInsert() depends on that
        // difference, and on the object names, which it compares with the focused widget.
        auto* layout = new QVBoxLayout(DataPanel);
        EditName = new TDBEdit(DataPanel);
        EditName->setObjectName(QStringLiteral("EditName"));
        EditName->setDataSource(DataSource);
        EditName->setDataField(knobs.field);
        EditOther = new TDBEdit(DataPanel);
        EditOther->setObjectName(QStringLiteral("EditOther"));
        EditOther->setDataSource(DataSource);
        EditOther->setDataField(knobs.otherField);
        // The two items give the popup list something to show; escape() opens it and expects
        // Escape to close the list and not the form.
        Combo = new QComboBox(DataPanel);
        Combo->addItems({ QStringLiteral("a"), QStringLiteral("b") });
        auto* inner = new QFrame(DataPanel);
        auto* innerLayout = new QVBoxLayout(inner);
        EditInner = new QLineEdit(inner);
        EditInner->setObjectName(QStringLiteral("EditInner"));
        innerLayout->addWidget(EditInner);
        layout->addWidget(EditName);
        layout->addWidget(EditOther);
        layout->addWidget(Combo);
        layout->addWidget(inner);
        // With a null name findChild() matches any child and returns the first widget it meets, so
        // the check for an empty name is what leaves the form without a designed active control.
        // Calling setFocus() before the form is visible makes Qt remember the widget as the
        // window's focus widget.
        if (QWidget* w = findChild<QWidget*>(knobs.activeControl); w && !knobs.activeControl.isEmpty())
            w->setFocus();
    }
    ~TestForm() override
    {
        // The query goes before the base: the form leaves it as it found it.
        if (detail)
            detail->Close();
    }
    Knobs knobs;
    // Null unless detailSQL was set, so a test may use f.detail only after setting that knob.
    std::unique_ptr<TADOQuery> detail;
    // These widgets belong to DataPanel through the Qt parent chain, so the plain pointers stay
    // valid as long as the form does and need no deletion.
    TDBEdit* EditName = nullptr;
    TDBEdit* EditOther = nullptr;
    QComboBox* Combo = nullptr;
    QLineEdit* EditInner = nullptr;
};

// A browser whose answers come from the knobs. Its ClassName "TCSB_Osoby" is the name under which
// the form asks for reports, as the expected log entries show.
class TestBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Osoby")
public:
    TestBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractBrowser(owner, ccf, id, extra)
        , knobs(g_knobs)
    {
    }
    Knobs knobs;
    bool withForm = true;
    // Returns the query the test made and still owns, in contrast to TNestedPersons, which creates
    // its own.
    TCustomADODataSet* getBrowserDataSet() override { return knobs.dataSet; }
    TBrowserFormClass getBrowserFormClass() override { return TBrowserFormClass::of<TestForm>(); }
    bool passDataSourceToBrowserForm() override { return knobs.passDataSource; }
    bool protectSystemTables() override { return knobs.protectSystemTables; }
    bool refreshAfterRecordFormPost() override { return false; }
};

// A list of the persons nested in a record form.
class TNestedPersons : public TAbstractNestedBrowser, protected virtual TBrowserOwnedQuery {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TNestedPersons")
public:
    TNestedPersons(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractNestedBrowser(owner, ccf, id, extra)
    {
    }
    TCustomADODataSet* getBrowserDataSet() override
    {
        // Each call replaces the former query, so a pointer from an earlier call is no longer
        // valid. The owner is a virtual base, and C++ constructs virtual bases first and destroys
        // them last; the query therefore outlives the TAbstractNestedBrowser part that works with
        // it.
        m_ownedQuery = std::make_unique<TADOQuery>(QStringLiteral("Q_Nested"));
        m_ownedQuery->setConnection(MainDataModule()->Connection.get());
        m_ownedQuery->SQL().setText(QStringLiteral("SELECT * FROM OSOBA"));
        return m_ownedQuery.get();
    }
};

// Turns an exception into its text so that a test can compare it. No exception gives an empty
// string, which systemTable() reads as success; an exception with an empty message would look the
// same. Anything not derived from std::exception passes through.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void runPosted()
{
    // Two calls are needed. The general one delivers posted events but may hold back deleteLater()
    // requests, which Qt otherwise carries out from an event loop; asking for DeferredDelete by
    // type forces them through. navigation() checks right after such a call that selLookup is
    // gone.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Everything one test needs: database, data module, rights, scripting and settings, with helpers
// to make queries, browsers and forms. init() creates one for each test that uses the database,
// and cleanup() destroys it.
struct Program {
    Program()
    {
        // The order matters. The database has to be in use before the data module is created, and
        // connection() reads through the module, so the knob can be filled only after that. The
        // scripting factory is in place before a test can make its browser. The user "EVA" is the
        // name the stamp checks expect.
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<FakeSecurity>(*module, QStringLiteral("EVA"));
        SetScriptingFactory([] { return std::make_unique<RecordingScripting>(); });
        ccf = TGConfigurationContainer::Create();
        g_knobs.connection = &connection();
    }
    // The factory is global, so it has to be withdrawn here, or it would stay installed after the
    // Program that set it is gone.
    ~Program() { SetScriptingFactory(nullptr); }
    TADOConnection& connection() { return *module->Connection; }
    void execute(const QString& sql, const QVariantList& values = {}) { connection().Execute(sql, values); }
    QVariant scalar(const QString& sql)
    {
        // A query of its own reads what is stored in the database, so an edit still pending in the
        // form's dataset does not show up here. No rows give an invalid QVariant, which toInt()
        // turns into 0 and toString() into an empty string.
        auto q = query(sql);
        q->Open();
        return q->IsEmpty() ? QVariant() : q->Fields()[0]->Value();
    }
    void addPersons(int count)
    {
        // IDs run from 1, so addPersons(3) writes 1, 2 and 3 with the names "Osoba 1" to "Osoba
        // 3". ID is the primary key, so a second call in the same test would collide. Stat is
        // 'CZ', which keeps these rows inside the row restriction.
        for (int i = 1; i <= count; ++i)
            execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (?, ?, 'CZ')"),
                { i, QStringLiteral("Osoba %1").arg(i) });
    }
    // The query comes back closed. The browser or form opens the one it is given, while scalar()
    // opens its own.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(&connection());
        q->SQL().setText(sql);
        return q;
    }
    std::unique_ptr<TestBrowser> browser(TCustomADODataSet* ds)
    {
        // Set before Create, because the TestBrowser constructor copies the knobs. The browser
        // gets no parent widget, so the returned pointer is its one owner.
        g_knobs.dataSet = ds;
        return std::unique_ptr<TestBrowser>(TAbstractBrowser::Create<TestBrowser>(nullptr, ccf.get(), QString()));
    }
    // Makes the form on the first call and returns the same one afterwards, so a test that shows
    // it twice works with the state the first showing left behind. The form has the browser as its
    // parent and is deleted along with it.
    TestForm* form(TestBrowser& b)
    {
        if (!b.browserForm) {
            TGConfigurationContainer* node = NeedChildContainer(b.ccf, QStringLiteral("TTestRecordForm"));
            // The void pointer does not carry its type, so what is passed has to agree with
            // passDataSourceToBrowserForm(): the DataSource when that is true, the main dataset
            // otherwise.
            void* extra = b.passDataSourceToBrowserForm() ? static_cast<void*>(b.DataSource)
                                                          : static_cast<void*>(b.mainDataSet());
            b.browserForm = TAbstractBrowserForm::Create<TestForm>(&b, node, extra);
        }
        return static_cast<TestForm*>(b.browserForm.data());
    }
    // Shows the form for the operation and runs the body while it shows.
    // The modal result, or -1 when the body left the form open.
    int show(
        TAbstractBrowserForm* form, int operation, const std::function<void(TestForm&)>& body, bool activate = false)
    {
        // The answer is registered before showBrowserForm(), since that call does not return until
        // the dialog is over. The lambda refers to body and activate of this call and runs while
        // showBrowserForm() is still active.
        f.dialogs->answerDialog([&](QDialog* d) {
            d->show();
            // QApplication::focusWidget() reports a widget only in an active window, so tests that
            // look at the focus ask for activation. If the platform does not activate the window
            // there is just a warning, and the focus comparisons then fail on their own.
            if (activate) {
                d->activateWindow();
                if (!QTest::qWaitForWindowActive(d))
                    qWarning("form not active");
            }
            // Events posted by the opening are delivered before the body starts, so OPEN_REC is
            // already in the log when the body writes its first mark. The second call does the
            // same for what the body itself triggered.
            runPosted();
            body(*static_cast<TestForm*>(d));
            runPosted();
            // If the body closed the form through OK or Storno it is no longer visible and its
            // result is returned, for example mrOk. Otherwise it is hidden here, and -1, which
            // differs from the button results, says that it had stayed open.
            const bool open = d->isVisible();
            if (open)
                d->hide();
            return open ? -1 : d->result();
        });
        return form->showBrowserForm(operation);
    }
    QStringList messages() const
    {
        return f.dialogs->messageTexts();
    }
    // Declared first so that it is constructed before the module and the settings container and
    // destroyed after them; both are used with the database it sets up.
    Fixture f;
    std::unique_ptr<TestModule> module;
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
};

QStringList enabledNavigation(const TAbstractBrowserForm& form)
{
    // Lists the enabled actions in a fixed order, so the result can be compared with a literal
    // list. mid(2) drops the "A_" prefix: "A_MoveToNextRecord" becomes "MoveToNextRecord".
    QStringList on;
    for (QAction* a : { form.A_MoveToFirstRecord, form.A_MoveToPrevRecord, form.A_MoveToNextRecord,
             form.A_MoveToLastRecord, form.A_PostCurrentRecord, form.A_CancelCurrentRecord })
        if (a->isEnabled())
            on << a->objectName().mid(2);
    return on;
}

} // namespace

// Lets QTest carry this struct in a data column. The macro has to stand outside any namespace,
// which is why it comes after the unnamed one is closed.
Q_DECLARE_METATYPE(TLookupMoveSource)

class TestRecordForm : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    void init()
    {
        // The log and the knobs are reset before the Program is made, because its constructor
        // writes the connection into g_knobs.
        g_log.clear();
        g_knobs = Knobs();
        // The column choice is judged without a database.
        if (qstrcmp(QTest::currentTestFunction(), "lookupMoveColumns") != 0)
            p = std::make_unique<Program>();
    }
    void cleanup()
    {
        // QTest calls cleanup() after a failed test too, so a reporting factory set by reports()
        // does not reach the next test. withoutReporting() depends on there being none. The test's
        // browser and form are locals and are gone before the Program is released.
        SetReportingFactory(nullptr);
        p.reset();
    }

    void readRight()
    {
        p->addPersons(2);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        // The right is withdrawn after the form was made, which proves that the check happens at
        // each showing. The result is 0, the body does not run, no dialog is recorded, and one
        // message remains.
        p->security->noRead << QStringLiteral("OSOBA");
        bool shown = false;
        QCOMPARE(p->show(form, bfEditRecord, [&](TestForm&) { shown = true; }), 0);
        QVERIFY(!shown);
        QVERIFY(p->f.dialogs->dialogs.isEmpty());
        QCOMPARE(p->messages(), QStringList { "Na prohlížení záznamů v tabulce: \"Osoby\" nemáte právo!" });
    }

    void insertWithoutInsertRight()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        p->security->noInsert << QStringLiteral("OSOBA");
        TDataSetState state = dsInactive;
        QString caption;
        // Without the insert right the form still opens, but in browse state on the existing row,
        // with its plain caption and a message. The count of 1 afterwards shows that no row was
        // added.
        p->show(form, bfNewRecord, [&](TestForm& f) {
            state = q->State();
            caption = f.windowTitle();
        });
        QCOMPARE(state, dsBrowse);
        QCOMPARE(caption, QStringLiteral("Osoba"));
        QCOMPARE(p->messages(), QStringList { "Na vkládání nových záznamů do tabulky: \"Osoby\" nemáte právo!" });
        QCOMPARE(p->scalar(QStringLiteral("SELECT COUNT(*) FROM OSOBA")).toInt(), 1);
    }

    void caption()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        QStringList captions;
        p->show(p->form(*b), bfEditRecord, [&](TestForm& f) {
            captions << f.windowTitle();
            // The state is changed on the dataset directly and not through the form's actions, so
            // the caption has to follow the dataset itself, whoever changes it.
            q->Edit();
            captions << f.windowTitle();
            q->Cancel();
            captions << f.windowTitle();
            q->Insert();
            captions << f.windowTitle();
            q->Cancel();
            captions << f.windowTitle();
        });
        QCOMPARE(captions,
            QStringList({ "Osoba", "Osoba - [Režim editace]", "Osoba", "Osoba - [Režim vkládání]", "Osoba" }));
    }

    void navigation()
    {
        p->addPersons(3);
        // ORDER BY fixes which row is first and last, on which the expected actions depend;
        // without it the database may return the rows in another order.
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        QList<QStringList> seen;
        p->show(p->form(*b), bfEditRecord, [&](TestForm& f) {
            // The entries of seen follow the position among three rows: [0] on row 1, [1] on row
            // 2, [2] on row 3, [3] back on row 1 after two steps, [4] on row 3 with a pending
            // change, [5] on row 1 after the jump.
            seen << enabledNavigation(f);
            f.A_MoveToNextRecord->trigger();
            seen << enabledNavigation(f);
            f.A_MoveToNextRecord->trigger();
            seen << enabledNavigation(f);
            f.A_MoveToPrevRecord->trigger();
            f.A_MoveToPrevRecord->trigger();
            seen << enabledNavigation(f);
            f.A_MoveToLastRecord->trigger();
            q->Edit();
            q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Změna"));
            seen << enabledNavigation(f);
            // The jump by list to the first record.
            f.A_LookupMove->trigger();
            // Inside a lambda a failing QVERIFY returns from the lambda only. The failure is
            // recorded, but the code after show() still runs.
            QVERIFY(f.selLookup);
            QVERIFY(f.selLookup->ListVisible());
            // Rows of the list count from 0, so row 0 is the person with ID 1. CloseUp(true)
            // accepts the selection and starts the move.
            f.selLookup->view()->setCurrentIndex(f.selLookup->view()->model()->index(0, 0));
            f.selLookup->CloseUp(true);
            runPosted();
            QVERIFY(!f.selLookup);
            QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
            seen << enabledNavigation(f);
        });
        const QStringList all { "MoveToFirstRecord", "MoveToPrevRecord", "MoveToNextRecord", "MoveToLastRecord" };
        QCOMPARE(seen[0], QStringList({ "MoveToNextRecord", "MoveToLastRecord" }));
        QCOMPARE(seen[1], all);
        QCOMPARE(seen[2], QStringList({ "MoveToFirstRecord", "MoveToPrevRecord" }));
        QCOMPARE(seen[3], QStringList({ "MoveToNextRecord", "MoveToLastRecord" }));
        QCOMPARE(seen[4],
            QStringList({ "MoveToFirstRecord", "MoveToPrevRecord", "PostCurrentRecord", "CancelCurrentRecord" }));
        QCOMPARE(seen[5], QStringList({ "MoveToNextRecord", "MoveToLastRecord" }));
        // The change was posted before the jump.
        QCOMPARE(p->scalar(QStringLiteral("SELECT Jmeno FROM OSOBA WHERE ID = 3")).toString(), QStringLiteral("Změna"));
    }

    void storno()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        QCOMPARE(p->show(form, bfEditRecord, [&](TestForm& f) { f.A_Storno->trigger(); }), int(mrCancel));
        QVERIFY(p->messages().isEmpty());

        // With a change: declined, the form stays with the change.
        QString value;
        TDataSetState state = dsInactive;
        QCOMPARE(p->show(form, bfEditRecord,
                     [&](TestForm& f) {
                         q->Edit();
                         q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Nové"));
                         // The reply is queued before the action, because the question is asked
                         // and answered inside trigger().
                         p->f.dialogs->answerMessage(mrCancel);
                         f.A_Storno->trigger();
                         state = q->State();
                         value = q->FieldByName(QStringLiteral("Jmeno")).AsString();
                     }),
            -1);
        QCOMPARE(state, dsEdit);
        QCOMPARE(value, QStringLiteral("Nové"));
        QCOMPARE(p->messages(), QStringList { "Zrušit provedené změny?" });
        // Cancel is the default answer, so pressing Enter without reading keeps the user's
        // changes.
        QCOMPARE(p->f.dialogs->messages.last().defaultResult, mrCancel);

        // Confirmed: closed, nothing written.
        QCOMPARE(p->show(form, bfEditRecord,
                     [&](TestForm& f) {
                         q->Edit();
                         q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Nové"));
                         p->f.dialogs->answerMessage(mrOk);
                         f.A_Storno->trigger();
                     }),
            int(mrCancel));
        QCOMPARE(p->scalar(QStringLiteral("SELECT Jmeno FROM OSOBA")).toString(), QStringLiteral("Osoba 1"));
    }

    void okPostsAndTellsTheBrowser()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        QCOMPARE(p->show(form, bfEditRecord,
                     [&](TestForm& f) {
                         q->Edit();
                         q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Nové"));
                         f.A_OK->trigger();
                     }),
            int(mrOk));
        // The posted flag can be asked after the form has closed, which is when a caller needs to
        // know whether the row was written.
        QVERIFY(form->RecordPosted());
        QCOMPARE(p->scalar(QStringLiteral("SELECT Jmeno FROM OSOBA")).toString(), QStringLiteral("Nové"));
        // Between showings the dataset carries its own handlers and the
        // form's source passes nothing on.
        QVERIFY(!form->DataSource->Enabled);
        // The predicate accepts any target, so the check fails if a handler of this function type
        // is still attached to the dataset after the showing.
        QVERIFY(!q->BeforePost.hasTarget<std::function<void(TCustomADODataSet&)>>([](auto&) { return true; }));
    }

    void detailOverEmptyMaster()
    {
        auto master = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        // With the DataSource passed on, the form edits addresses of the current person. The
        // master has no rows here, so :ID gets no value from it, and the new address must still be
        // accepted and stored.
        g_knobs.passDataSource = true;
        g_knobs.detailSQL = QStringLiteral("SELECT * FROM ADRESA WHERE ID = :ID");
        g_knobs.field = QStringLiteral("Ulice");
        auto b = p->browser(master.get());
        TestForm* form = p->form(*b);
        QVERIFY(form->mainDataSetIsDetail());
        QCOMPARE(form->masterDataSet(), master.get());
        QCOMPARE(p->show(form, bfNewRecord,
                     [&](TestForm& f) {
                         f.detail->FieldByName(QStringLiteral("AdresaID")).setAsInteger(7);
                         f.detail->FieldByName(QStringLiteral("Ulice")).setAsString(QStringLiteral("Dlouhá"));
                         f.A_OK->trigger();
                     }),
            int(mrOk));
        QCOMPARE(p->scalar(QStringLiteral("SELECT Ulice FROM ADRESA WHERE AdresaID = 7")).toString(),
            QStringLiteral("Dlouhá"));
        // Stamped by the form, since the browser does not see this dataset.
        QCOMPARE(p->scalar(QStringLiteral("SELECT Insert_UserName FROM ADRESA WHERE AdresaID = 7")).toString(),
            QStringLiteral("EVA"));
        // Once the form is closed, the detail must hang on the browser's DataSource again with the
        // active record of the link at 0, or it would not follow the master at the next showing.
        QCOMPARE(form->detail->DataSource(), b->DataSource);
        QCOMPARE(form->detail->MasterLinkActiveRecord(), 0);

        // The link follows the master again.
        p->addPersons(2);
        p->execute(QStringLiteral("INSERT INTO ADRESA (AdresaID, ID, Ulice) VALUES (1, 1, 'První'), (2, 2, 'Druhá')"));
        // The persons were inserted behind the browser's back, so its dataset has to be read again
        // before the form can find a master row.
        b->refreshDataSet(false);
        QStringList streets;
        p->show(form, bfEditRecord, [&](TestForm& f) {
            streets << f.detail->FieldByName(QStringLiteral("Ulice")).AsString();
            // Each person has exactly one of the two addresses, so the street can change from
            // "První" to "Druhá" only if the step moved the master from ID 1 to ID 2 and the
            // detail was read for the new parameter.
            f.A_MoveToNextRecord->trigger();
            streets << f.detail->FieldByName(QStringLiteral("Ulice")).AsString();
            f.A_Storno->trigger();
        });
        QCOMPARE(streets, QStringList({ "První", "Druhá" }));
    }

    void detailEditReadsMasterAgain()
    {
        p->addPersons(1);
        p->execute(QStringLiteral("INSERT INTO ADRESA (AdresaID, ID, Ulice) VALUES (1, 1, 'První')"));
        auto master = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        g_knobs.passDataSource = true;
        g_knobs.detailSQL = QStringLiteral("SELECT * FROM ADRESA WHERE ID = :ID");
        g_knobs.field = QStringLiteral("Ulice");
        auto b = p->browser(master.get());
        QString name;
        p->show(p->form(*b), bfEditRecord, [&](TestForm& f) {
            f.detail->Edit();
            f.detail->FieldByName(QStringLiteral("Ulice")).setAsString(QStringLiteral("Jiná"));
            // What the database did meanwhile (a trigger, another user).
            p->execute(QStringLiteral("UPDATE OSOBA SET Jmeno = 'Přečteno znovu' WHERE ID = 1"));
            // Posting the detail has to read the master row again. Without that the name would
            // still be "Osoba 1", since the update went straight to the database and the master
            // dataset was not touched by the test.
            f.A_PostCurrentRecord->trigger();
            name = master->FieldByName(QStringLiteral("Jmeno")).AsString();
            f.A_Storno->trigger();
        });
        QCOMPARE(name, QStringLiteral("Přečteno znovu"));
        QCOMPARE(p->scalar(QStringLiteral("SELECT Update_UserName FROM ADRESA")).toString(), QStringLiteral("EVA"));
    }

    void detailRowRestriction()
    {
        p->addPersons(1);
        auto master = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        g_knobs.passDataSource = true;
        g_knobs.detailSQL = QStringLiteral("SELECT * FROM ADRESA WHERE ID = :ID");
        g_knobs.field = QStringLiteral("Ulice");
        auto b = p->browser(master.get());
        QString error;
        TDataSetState state = dsInactive;
        QCOMPARE(p->show(p->form(*b), bfNewRecord,
                     [&](TestForm& f) {
                         f.detail->FieldByName(QStringLiteral("AdresaID")).setAsInteger(5);
                         f.detail->FieldByName(QStringLiteral("Stat")).setAsString(QStringLiteral("SK"));
                         // The slot is called directly and not through trigger(), so the exception
                         // reaches errorOf() without travelling through Qt's signal delivery.
                         // Afterwards the form is open and the row is still in insert state, so
                         // the user can correct the value.
                         error = errorOf([&] { f.A_OKExecute(); });
                         state = f.detail->State();
                     }),
            -1);
        QCOMPARE(error, QStringLiteral("Záznam je mimo omezení uživatele."));
        QCOMPARE(state, dsInsert);
        QCOMPARE(p->scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESA")).toInt(), 0);
    }

    void systemTable_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("writable");
        // A row is writable for an administrator or when the browser turns the protection off.
        // With admin false, protect true gives a read-only form and protect false a writable one.
        QTest::newRow("user") << false << true << false;
        QTest::newRow("administrator") << true << true << true;
        QTest::newRow("rule turned off") << false << false << true;
    }
    void systemTable()
    {
        QFETCH(bool, admin);
        QFETCH(bool, protect);
        QFETCH(bool, writable);
        p->security->admin = admin;
        g_knobs.protectSystemTables = protect;
        p->execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName) VALUES ('TESTAPP', 'EVA')"));
        p->execute(QStringLiteral("INSERT INTO SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, "
                                  "FilterName, GPublic) VALUES ('TESTAPP', 'EVA', 0, 'TCSB_Osoby', 'Vše', 0)"));
        auto flt = p->query(QStringLiteral("SELECT * FROM SYS_FLT"));
        g_knobs.field = QStringLiteral("FilterName");
        g_knobs.otherField = QStringLiteral("UserName");
        auto b = p->browser(flt.get());
        bool readOnly = false;
        QString error;
        p->show(p->form(*b), bfEditRecord, [&](TestForm& f) {
            readOnly = f.EditName->ReadOnly();
            // Both the edit and the post are inside errorOf(), so the refusal may come at either
            // step; what counts is its text and that the stored value stays "Vše".
            error = errorOf([&] {
                flt->Edit();
                flt->FieldByName(QStringLiteral("FilterName")).setAsString(QStringLiteral("Jiný"));
                f.postCurrentRecord();
            });
            // A change that was refused is dropped first, so that Storno finds nothing pending and
            // asks no question, for which no reply is queued.
            f.cancelCurrentRecord();
            f.A_Storno->trigger();
        });
        QCOMPARE(readOnly, !writable);
        QCOMPARE(error.isEmpty(), writable);
        if (!writable)
            QCOMPARE(error, QStringLiteral("Na editaci záznamů v tabulce: \"Filtry uživatelů\" nemáte právo!"));
        QCOMPARE(p->scalar(QStringLiteral("SELECT FilterName FROM SYS_FLT")).toString(),
            writable ? QStringLiteral("Jiný") : QStringLiteral("Vše"));
    }

    void withoutReporting()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        for (QAction* a : { form->A_Reports, form->A_PrintDefaultReport, form->A_PreviewDefaultReport })
            QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
        QVERIFY(form->SB_SelectReport->isHidden());
        QVERIFY(form->B_Print->isHidden());
        // A toolbar shows and hides a widget through the action that holds it. The button
        // therefore counts as absent if it is hidden itself or if the last action of the bar is
        // not visible.
        QVERIFY(form->B_Reports->isHidden() || !form->ToolBar->actions().last()->isVisible());
    }

    void reports()
    {
        // Set before the browser and form are made; the visibility checks that follow read the
        // actions before the form has been shown.
        SetReportingFactory([] { return std::make_unique<RecordingReporting>(); });
        p->addPersons(3);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        for (QAction* a : { form->A_Reports, form->A_PrintDefaultReport, form->A_PreviewDefaultReport })
            QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
        QStringList items, menuLog;
        QString defaultName;
        p->show(form, bfEditRecord, [&](TestForm& f) {
            auto item = [&](const QString& name) -> QAction* {
                // The menu text doubles the ampersand to show it literally. Removing "&&" from
                // "Tisk && export" and "&" from the plain name gives the same text on both sides,
                // so the two can be compared.
                for (QAction* a : f.PopupMenuReports->actions())
                    if (a->text().remove(QLatin1String("&&")) == QString(name).remove(QLatin1Char('&')))
                        return a;
                return nullptr;
            };
            items << f.reportsMenuItems().join(QLatin1Char(','));
            runPosted();
            // Drops what opening the form logged, so that menuLog starts with the report actions.
            g_log.clear();
            // Print without a default: the menu under "Tisk" chooses one.
            f.A_PrintDefaultReport->trigger();
            QVERIFY(f.PopupMenuReports->isVisible());
            // This pointer says which button opened the menu. Set to B_Print, a chosen item
            // becomes the default report; null, as after the direct popup below, the item is
            // previewed and the default stays as it was.
            QCOMPARE(f.selectReportSenderControl.data(), f.B_Print);
            item(QStringLiteral("Tisk & export"))->trigger();
            f.PopupMenuReports->hide();
            items << f.reportsMenuItems().join(QLatin1Char(','));
            defaultName = f.userCCF->currentGetStringDefault(QStringLiteral("DefaultReportName"), QString());
            g_log << QStringLiteral("chosen");
            // Now it prints.
            f.A_PrintDefaultReport->trigger();
            // The print entry is written at once, but OPEN_REC for the row on which the report
            // ended is posted and arrives only here, hence "print", then open, then "printed" in
            // the expected log.
            runPosted();
            g_log << QStringLiteral("printed");
            // The toolbar's drop-down previews and keeps the default.
            f.PopupMenuReports->popup(QPoint(0, 0));
            QVERIFY(!f.selectReportSenderControl);
            item(QStringLiteral("Měsíční"))->trigger();
            f.PopupMenuReports->hide();
            runPosted();
            items << f.reportsMenuItems().join(QLatin1Char(','));
            g_log << QStringLiteral("previewed");
            menuLog = g_log;
            // The reports window, and the record it left is left again.
            f.A_MoveToFirstRecord->trigger();
            runPosted();
            g_log.clear();
            f.A_Reports->trigger();
            g_log << QStringLiteral("record %1").arg(q->FieldByName(QStringLiteral("ID")).AsInteger());
            runPosted();
            f.A_Storno->trigger();
        });
        QCOMPARE(items, QStringList({ "Měsíční,Tisk & export", "Měsíční,*Tisk & export", "Měsíční,*Tisk & export" }));
        QCOMPARE(defaultName, QStringLiteral("Tisk & export"));
        QVERIFY(g_reportsCcf);
        QCOMPARE(g_reportsCcf, ChildContainer(form->userCCF, QStringLiteral("Reports")));
        const QString open = QStringLiteral("TTestRecordForm:OPEN_REC");
        const QString close = QStringLiteral("TTestRecordForm:CLOSE_REC");
        QCOMPARE(menuLog,
            QStringList({ "chosen", "print TCSB_Osoby 'Tisk & export' dialog=1 printer=0 copies=1 all=0 events=0", open,
                "printed", "preview TCSB_Osoby 'Měsíční' grid=0 selected=1 TFastReportGenerator all=0 events=0", open,
                "previewed" }));
        // The report's walk of the rows raises nothing; the record it ends
        // on is opened for the scripts afterwards.
        QCOMPARE(g_log,
            QStringList({ "browser TCSB_Osoby TFastReportGenerator grid=0 designer=1 events=0", "record 1", close }));
        g_log.clear();
        p->show(form, bfEditRecord, [&](TestForm& f) {
            runPosted();
            g_log.clear();
            // Both reports run before posted events are delivered, so the two OPEN_REC entries
            // come together after them. The default chosen in the first showing is still stored,
            // so printing opens no menu and the preview takes the same report.
            f.A_PrintDefaultReport->trigger();
            f.A_PreviewDefaultReport->trigger();
            runPosted();
            f.A_Storno->trigger();
        });
        QCOMPARE(g_log,
            QStringList({ "print TCSB_Osoby 'Tisk & export' dialog=1 printer=0 copies=1 all=0 events=0",
                "preview TCSB_Osoby 'Tisk & export' grid=0 selected=1 TFastReportGenerator all=0 events=0", open, open,
                close }));
    }

    void windowState_data()
    {
        QTest::addColumn<int>("border");
        QTest::addColumn<bool>("saved");
        // The window state is kept for the two borders the user can resize, and not for the fixed
        // ones.
        QTest::newRow("dialog") << int(TAbstractBrowserForm::bsDialog) << false;
        QTest::newRow("sizeable") << int(TAbstractBrowserForm::bsSizeable) << true;
        QTest::newRow("sizeable tool window") << int(TAbstractBrowserForm::bsSizeToolWin) << true;
        QTest::newRow("tool window") << int(TAbstractBrowserForm::bsToolWindow) << false;
    }
    void windowState()
    {
        QFETCH(int, border);
        QFETCH(bool, saved);
        p->addPersons(1);
        g_knobs.border = TAbstractBrowserForm::TFormBorderStyle(border);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        TGConfigurationContainer* user = form->userCCF;
        // NeedChildContainer() hands back the same node for the same path, so comparing pointers
        // proves that the form keeps its settings under DBForms and its class name in the user's
        // container.
        QCOMPARE(
            user, NeedChildContainer(NeedChildContainer(p->security->userSettingCCF, "DBForms"), "TTestRecordForm"));
        p->show(form, bfEditRecord, [](TestForm& f) { f.A_Storno->trigger(); });
        // The state is checked once the form has been deleted, so saving during closing or
        // destruction is covered. The settings node belongs to the user's container and is read
        // after the form is gone.
        delete b->browserForm.data();
        // ChildContainer() is used here because it can report a missing node; a call that creates
        // the node on demand would hide the case being tested.
        QCOMPARE(ChildContainer(user, QStringLiteral("WindowState")) != nullptr, saved);
    }

    void lookupMoveColumns_data()
    {
        using F = TLookupMoveField;
        QTest::addColumn<TLookupMoveSource>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");
        // Each entry gives name, origin, type and whether the user may read the field. Poznamka is
        // a memo and should be missing from every list below.
        const QList<F> person { F { "ID", "OSOBA.ID", ftInteger, true }, F { "Jmeno", "OSOBA.Jmeno", ftString, true },
            F { "Poznamka", "OSOBA.Poznamka", ftMemo, true }, F { "Stat", "OSOBA.Stat", ftString, true },
            F { "Mesto", "OSOBA.Mesto", ftString, true }, F { "Ulice", "OSOBA.Ulice", ftString, true } };
        TLookupMoveSource s;
        s.fields = person;
        s.isQuery = true;
        // The first field is matched by name, the second by origin with a tab before its
        // direction. The order fields lead, then comes the key ID, and Stat fills the list up to
        // four: Mesto;Jmeno;ID;Stat. Poznamka would be next in line but is skipped as a memo.
        s.orderBy = QStringLiteral("Mesto DESC, OSOBA.Jmeno\tASC");
        s.primaryKeys = { { "ID", true } };
        QTest::newRow("order by name and origin, key, filled to four")
            << s << QString("ID") << QString("Mesto;Jmeno;ID;Stat");
        // Index 4 is Mesto. The same struct is changed from row to row and copied into each, so
        // later rows start from what earlier ones left unless it is set back.
        s.fields[4].readable = false;
        QTest::newRow("an order field the user may not read") << s << QString("ID") << QString("Jmeno;ID;Stat;Ulice");
        s.fields[4].readable = true;
        s.primaryKeys = { { "ID", false } };
        s.orderBy.clear();
        QTest::newRow("key not readable: first usable field is the key")
            << s << QString("ID") << QString("ID;Jmeno;Stat;Mesto");
        // The key field stays ID, since it is needed to find the record, but it is not displayed;
        // the list takes the next four readable fields without the memo.
        s.fields[0].readable = false;
        QTest::newRow("unreadable fields are not shown") << s << QString("ID") << QString("Jmeno;Stat;Mesto;Ulice");

        TLookupMoveSource table;
        table.fields = person;
        table.isTable = true;
        // Names are trimmed and the empty part after the last semicolon is ignored, leaving Stat
        // and Jmeno. The key ID and then Mesto bring the list to four.
        table.indexFieldNames = QStringLiteral(" Stat ; Jmeno;");
        table.primaryKeys = { { "ID", true } };
        QTest::newRow("index fields of a table") << table << QString("ID") << QString("Stat;Jmeno;ID;Mesto");

        TLookupMoveSource memo;
        // No field can be shown: two are memos and Kod is not readable. Kod still serves as the
        // key, being the first field that is not a memo, and the list stays empty.
        memo.fields = { F { "Text", "", ftMemo, true }, F { "Kod", "", ftInteger, false },
            F { "Text2", "", ftWideMemo, true } };
        memo.isQuery = true;
        memo.primaryKeys = { { "Kod", false } };
        QTest::newRow("memo-only master: first non-memo field as key") << memo << QString("Kod") << QString();

        TLookupMoveSource keys;
        keys.fields
            = { F { "A", "T.A", ftInteger, true }, F { "B", "T.B", ftInteger, true }, F { "C", "T.C", ftBlob, true } };
        keys.isQuery = true;
        // "T.B" is the origin of field B, so B becomes the key. A may not be read as a key, but
        // its field is readable and fills the list after B, while the blob C is left out.
        keys.primaryKeys = { { "T.B", true }, { "A", false } };
        QTest::newRow("key by origin, a second key not readable") << keys << QString("B") << QString("B;A");
    }
    void lookupMoveColumns()
    {
        QFETCH(TLookupMoveSource, source);
        QFETCH(QString, key);
        QFETCH(QString, list);
        const TLookupMoveColumns c = ChooseLookupMoveColumns(source);
        QCOMPARE(c.keyField, key);
        QCOMPARE(c.listField, list);
    }

    void scriptEvents()
    {
        p->addPersons(3);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        auto mark = [](const char* m) { g_log << QString::fromLatin1(m); };
        p->show(form, bfEditRecord, [&](TestForm& f) {
            // The marks split the log into steps. A move gives CLOSE_REC for the row left and
            // OPEN_REC for the row reached, the latter once posted events run; OK and Storno give
            // just CLOSE_REC.
            mark("next");
            f.A_MoveToNextRecord->trigger();
            runPosted();
            mark("jump");
            f.A_LookupMove->trigger();
            // List row 2 is the person with ID 3. The dataset stays there through OK and the
            // second showing, which the last comparison confirms.
            f.selLookup->view()->setCurrentIndex(f.selLookup->view()->model()->index(2, 0));
            f.selLookup->CloseUp(true);
            runPosted();
            mark("ok");
            f.A_OK->trigger();
        });
        runPosted();
        mark("again");
        p->show(form, bfEditRecord, [&](TestForm& f) {
            mark("storno");
            f.A_Storno->trigger();
        });
        runPosted();
        const QString open = QStringLiteral("TTestRecordForm:OPEN_REC");
        const QString close = QStringLiteral("TTestRecordForm:CLOSE_REC");
        QCOMPARE(g_log,
            QStringList(
                { open, "next", close, open, "jump", close, open, "ok", close, "again", open, "storno", close }));
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    }

    void escape()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        TAbstractNestedBrowser* nested = TAbstractNestedBrowser::CreateNestedBrowsers(form,
            NeedChildContainer(form->userCCF, QStringLiteral("EmbeddedBrowsers")),
            { TNestedBrowserClass::of<TNestedPersons>() }, { nullptr }, form->DataPanel, false, QString());
        QVERIFY(nested);
        // Its quick-search edit gives the focus to its grid; the form stays.
        QString focused;
        QCOMPARE(p->show(
                     form, bfEditRecord,
                     [&](TestForm& f) {
                         // The panel is made visible first, because a hidden widget cannot hold
                         // the focus. Escape then belongs to the nested browser and moves the
                         // focus to its grid, so the form must still be open and show() returns
                         // -1.
                         nested->QuickSearchPanel->setVisible(true);
                         nested->QuickSearchEdit->setFocus();
                         QCOMPARE(QApplication::focusWidget(), nested->QuickSearchEdit);
                         f.A_EscapeKeyDown->trigger();
                         focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                     },
                     true),
            -1);
        QCOMPARE(focused, QStringLiteral("DBGrid"));
        // An open combo list closes, the form stays.
        bool closed = false;
        QCOMPARE(p->show(
                     form, bfEditRecord,
                     [&](TestForm& f) {
                         f.Combo->setFocus();
                         // While the list is open, Escape must close it and nothing else. With
                         // neither the quick search nor a list in use, the same action works as
                         // Storno and the result is mrCancel.
                         f.Combo->showPopup();
                         QVERIFY(f.Combo->view()->isVisible());
                         f.A_EscapeKeyDown->trigger();
                         closed = !f.Combo->view()->isVisible();
                     },
                     true),
            -1);
        QVERIFY(closed);
        // Otherwise Storno.
        QCOMPARE(p->show(form, bfEditRecord, [&](TestForm& f) { f.A_EscapeKeyDown->trigger(); }), int(mrCancel));
    }

    void escapeClosesTheDatePicker()
    {
        p->addPersons(1);
        // Narozen is a DATE column, so the edit bound to it is expected to own a calendar named
        // DatePicker, while EditName on a text column has none.
        g_knobs.otherField = QStringLiteral("Narozen");
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        TestForm* form = p->form(*b);
        auto* picker = form->EditOther->findChild<QCalendarWidget*>(QStringLiteral("DatePicker"));
        QVERIFY(picker);
        QVERIFY(!form->EditName->findChild<QCalendarWidget*>(QStringLiteral("DatePicker")));
        bool closed = false;
        QCOMPARE(p->show(form, bfEditRecord,
                     [&](TestForm& f) {
                         f.EditOther->setFocus();
                         picker->show();
                         f.A_EscapeKeyDown->trigger();
                         closed = !picker->isVisible();
                     },
                     true),
            -1);
        QVERIFY(closed);
    }

    void failingCopy()
    {
        p->addPersons(1);
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // The handler runs when the copy starts its new row, so the exception strikes in the
        // middle of the insert. The form has to cancel the half-made row, and the dataset is back
        // in browse state.
        q->OnNewRecord = [](TCustomADODataSet&) { throw Exception(QStringLiteral("Kopie selhala.")); };
        auto b = p->browser(q.get());
        TDataSetState state = dsInactive;
        // The body closes nothing, yet the result is mrCancel and not -1: after the failed copy
        // the form closes by itself.
        QCOMPARE(p->show(p->form(*b), bfNewRecordFromCopy, [&](TestForm&) { state = q->State(); }), int(mrCancel));
        QCOMPARE(state, dsBrowse);
        QCOMPARE(p->messages(), QStringList { "Chyba při vytváření kopie záznamu!\nKopie selhala." });
    }

    void copyAndDefaults()
    {
        p->addPersons(1);
        auto master = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        g_knobs.passDataSource = true;
        g_knobs.detailSQL = QStringLiteral("SELECT * FROM ADRESA WHERE ID = :ID");
        // Stat has the database default "CZ", but the handler sets "DE". Defaults may fill only
        // fields that are still empty, so Stat stays "DE" while Mesto, which the handler leaves
        // alone, becomes "Praha".
        g_knobs.designedNewRecord
            = [](TCustomADODataSet& d) { d.FieldByName(QStringLiteral("Stat")).setAsString(QStringLiteral("DE")); };
        auto b = p->browser(master.get());
        QString stat, city;
        p->show(p->form(*b), bfNewRecord, [&](TestForm& f) {
            stat = f.detail->FieldByName(QStringLiteral("Stat")).AsString();
            city = f.detail->FieldByName(QStringLiteral("Mesto")).AsString();
            f.detail->FieldByName(QStringLiteral("AdresaID")).setAsInteger(1);
            f.detail->FieldByName(QStringLiteral("Ulice")).setAsString(QStringLiteral("Krátká"));
            // The first address is still unposted at this point. Both rows are found at the end,
            // so starting the copy has to post the current record first. AdresaID is the primary
            // key and gets a new value; the street is not set again and comes from the copy.
            f.A_NewRecordFromCopy->trigger();
            f.detail->FieldByName(QStringLiteral("AdresaID")).setAsInteger(2);
            f.A_OK->trigger();
        });
        // The designed handler's value stays; the default fills the rest.
        QCOMPARE(stat, QStringLiteral("DE"));
        QCOMPARE(city, QStringLiteral("Praha"));
        QCOMPARE(p->scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESA WHERE Ulice = 'Krátká'")).toInt(), 2);
        // The copy leaves the change information out and gets its own.
        QCOMPARE(p->scalar(QStringLiteral("SELECT Insert_UserName FROM ADRESA WHERE AdresaID = 2")).toString(),
            QStringLiteral("EVA"));
    }

    void recordActions_data()
    {
        QTest::addColumn<QStringList>("noRight");
        QTest::addColumn<QStringList>("browserOff");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all { "NewRecord", "NewRecordFromCopy", "DeleteRecord" };
        QTest::newRow("all rights") << QStringList() << QStringList() << all;
        QTest::newRow("no insert right") << QStringList { "insert" } << QStringList() << QStringList { "DeleteRecord" };
        QTest::newRow("no delete right") << QStringList { "delete" } << QStringList()
                                         << QStringList { "NewRecord", "NewRecordFromCopy" };
        QTest::newRow("browser without copy")
            << QStringList() << QStringList { "A_NewRecordFromCopy" } << QStringList { "NewRecord", "DeleteRecord" };
        QTest::newRow("browser without delete")
            << QStringList() << QStringList { "A_DeleteRecord" } << QStringList { "NewRecord", "NewRecordFromCopy" };
    }
    void recordActions()
    {
        QFETCH(QStringList, noRight);
        QFETCH(QStringList, browserOff);
        QFETCH(QStringList, enabled);
        p->addPersons(1);
        if (noRight.contains("insert"))
            p->security->noInsert << "OSOBA";
        if (noRight.contains("delete"))
            p->security->noDelete << "OSOBA";
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        // Switched off before the form is made, so that the form takes over what the browser
        // forbids in addition to the table rights.
        for (const QString& name : browserOff)
            b->findChild<QAction*>(name)->setEnabled(false);
        TestForm* form = p->form(*b);
        QStringList on;
        for (QAction* a : { form->A_NewRecord, form->A_NewRecordFromCopy, form->A_DeleteRecord })
            if (a->isEnabled())
                on << a->objectName().mid(2);
        QCOMPARE(on, enabled);
        // F4 and F8 go through the actions they stand for.
        int count = -1;
        p->show(form, bfEditRecord, [&](TestForm& f) {
            // Answers the question that deleting asks. Where deletion is not allowed, F8 has to do
            // nothing and the row count stays at 1.
            p->f.dialogs->answerMessage(mrYes);
            f.A_DeleteRecord_F8->trigger();
            count = p->scalar(QStringLiteral("SELECT COUNT(*) FROM OSOBA")).toInt();
            f.A_NewRecord_F4->trigger();
            // F4 may have started a new row; it is dropped so that Storno has nothing to ask
            // about.
            f.cancelCurrentRecord();
            f.A_Storno->trigger();
        });
        QCOMPARE(count, enabled.contains("DeleteRecord") ? 0 : 1);
    }

    void focusOnInsert_data()
    {
        QTest::addColumn<QString>("designed");
        QTest::addColumn<QString>("focused");
        QTest::newRow("first control on the data panel") << QString("EditName") << QString("EditName");
        // The expected "EditOther" is where the test puts the focus beforehand, so it means that
        // the focus was not moved. A designed control counts only if it lies directly on the data
        // panel.
        QTest::newRow("inside a frame of the data panel") << QString("EditInner") << QString("EditOther");
        QTest::newRow("none") << QString() << QString("EditOther");
    }
    void focusOnInsert()
    {
        QFETCH(QString, designed);
        QFETCH(QString, focused);
        p->addPersons(1);
        g_knobs.activeControl = designed;
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        auto b = p->browser(q.get());
        QString name;
        p->show(
            p->form(*b), bfEditRecord,
            [&](TestForm& f) {
                f.EditOther->setFocus();
                f.A_NewRecord->trigger();
                name = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                f.cancelCurrentRecord();
                f.A_Storno->trigger();
            },
            true);
        QCOMPARE(name, focused);
    }

    void designErrors()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        // The DataSource is passed on while detailSQL is empty, so the form has no dataset of its
        // own to edit. The second case passes no source at all and gets a different message.
        g_knobs.passDataSource = true;
        auto b = p->browser(q.get());
        QCOMPARE(errorOf([&] { p->form(*b); }),
            QStringLiteral(
                "Ve třídě browseru formu \"TTestRecordForm\" není do dataSource přiřazen detailní dataSet!"));
        // If creation did not throw, the delete would release the form, so a failing test leaves
        // nothing behind.
        QCOMPARE(errorOf([&] { delete TAbstractBrowserForm::Create<TestForm>(nullptr, nullptr, nullptr); }),
            QStringLiteral("Ve třídě browseru formu \"TTestRecordForm\" není přiřazen dataSource.dataSet"));
    }

    void actionsAndHeader()
    {
        auto q = p->query(QStringLiteral("SELECT * FROM OSOBA"));
        TAbstractBrowserHeaderForm form(nullptr, nullptr, q.get());
        // The form is constructed here without the Create helper, so this second construction step
        // has to be called by hand before its panel and actions are looked at.
        form.CreateCustom();
        QCOMPARE(form.ClassName(), QStringLiteral("TAbstractBrowserHeaderForm"));
        QVERIFY(form.HeaderPanel);
        QCOMPARE(form.HeaderPanel->parentWidget(), form.FormPanel);
        QCOMPARE(form.windowTitle(), QStringLiteral("Abstraktní formulář pro browser"));
        QCOMPARE(form.A_NewRecord->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
        QCOMPARE(form.A_NewRecord->property("Hint").toString(), QStringLiteral("Nový záznam|Nový záznam (Alt+Ins,F4)"));
        QCOMPARE(form.A_CancelCurrentRecord->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
        QCOMPARE(form.A_LookupMove->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(form.A_OK->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(form.A_Reports->property("Hint").toString(),
            QStringLiteral("Tiskové setavy|Nastavení tiskových sestav pro akt. seznam a jejich tisk (Ctrl+T)"));
        QStringList order;
        // Separators are written as "|", so the comparison covers the grouping of the buttons as
        // well as their order.
        for (QAction* a : form.ToolBar->actions())
            order << (a->isSeparator() ? QStringLiteral("|") : form.ToolBar->widgetForAction(a)->objectName());
        QCOMPARE(order,
            QStringList({ "ToolButtonNewRecord", "ToolButtonNewFromCopy", "ToolButtonDeleteRecord", "|",
                "ToolButton_MoveToFirstRecord", "ToolButton_MoveToPrevRecord", "ToolButton_LookupMove",
                "ToolButton_MoveToNextRecord", "ToolButton_MoveToLastRecord", "|", "ToolButton_PostCurrentRecord",
                "ToolButton_CancelCurrentRecord", "|", "B_Reports" }));
        // A captioned button without a picture would crowd the bar.
        for (QAction* a : form.ToolBar->actions()) {
            auto* button = qobject_cast<QToolButton*>(form.ToolBar->widgetForAction(a));
            if (button && !button->text().isEmpty())
                QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        }
        // The same two codes that appear in the log as OPEN_REC and CLOSE_REC have to be
        // registered under the form's class name.
        QVERIFY(RegisteredScriptEventCodes(QStringLiteral("TAbstractBrowserHeaderForm"))
            == QStringList({ "OPEN_REC", "CLOSE_REC" }));
    }
};

// Supplies main() with an application object and runs the slots. The moc file included below it is
// needed because classes with Q_OBJECT are defined in this .cpp, some of them in the unnamed
// namespace, where no other source file could see them.
QTEST_MAIN(TestRecordForm)
#include "tst_recordform.moc"
