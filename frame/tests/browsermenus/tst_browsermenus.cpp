/*
 * Runs the browser's filter, layout, report, XML, CSV and SQL viewer commands against a real
 * one-table database, with fakes in place of user rights, filters, reporting, progress window,
 * message box and clock. Each test gets a fresh Program, which installs the fakes through global
 * hooks and removes them when destroyed. A test adds rows, sets rights or scripts, calls open(),
 * queues the answer to the next dialog and only then fires the command. Results are read from
 * g_log, from the progress log and from the table through a separate query.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBInteraction.h"
#include "database/DBUtils.h"
#include "foundation/ClockSeam.h"
#include "foundation/ui/F_StringListViewer.h"
#include "frame/ABrowser.h"
#include "frame/DbGrColS.h"
#include "frame/ImportTextFrm.h"
#include "frame/ReportingInterface.h"
#include "frame/RowsetXml.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// The one table the tests use. Its field types cover the conversions that import and export must
// get right: decimal, date, blob, text and the two audit columns. The Title "Osoby" is the name
// that the refusal messages quote.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
      Stat { Type = "varchar(10)" Title = "Stát" }
      Castka { Type = "DECIMAL(10,2)" Title = "Částka" }
      Narozen { Type = "DATE" Title = "Narozen" }
      Foto { Type = "BLOB(0,0)" Title = "Fotografie" }
      Poznamka { Type = "varchar(40)" Title = "Poznámka" }
      Insert_UserName { Type = "VARCHAR(25)" Title = "Insert_UserName" }
      Insert_Timestamp { Type = "TIMESTAMP" Title = "Insert_Timestamp" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Set as the browser's window title in open(); report titles and the SQL viewer's title are
// expected to begin with it.
const QString Caption = QStringLiteral("Osoby");
// The user's row restriction leaves out persons of the state "SK".
const QString Outside = QStringLiteral("SK");

// Shared by the fakes and the dialog answers, since the browser gets its fakes from factories and
// a test holds no pointer to them. Entries stand in call order, so comparing the whole list also
// checks the order. init() empties it before each test.
QStringList g_log;

// Grants everything except what a test takes away through insert, noReadFields and noEditFields.
// The members are read at each call, so a change made after open() counts for the next command
// that asks.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    bool insert = true;
    // Field names compared without regard to case. The lists apply to a field whatever its table,
    // because the table name is ignored.
    QStringList noReadFields, noEditFields;

    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightTableEdit(const QString&) const override { return true; }
    bool getRightTableInsert(const QString&) const override { return insert; }
    bool getRightTableDelete(const QString&) const override { return true; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField* f) const override
    {
        return !noReadFields.contains(f->FieldName(), Qt::CaseInsensitive);
    }
    bool getRightTFieldEdit(const TField* f) const override
    {
        return !noEditFields.contains(f->FieldName(), Qt::CaseInsensitive);
    }
    bool getRightTableFieldRead(const QString&, const QString& f) const override
    {
        return !noReadFields.contains(f, Qt::CaseInsensitive);
    }
    bool getRightTableFieldEdit(const QString&, const QString& f) const override
    {
        return !noEditFields.contains(f, Qt::CaseInsensitive);
    }
    bool getCustomRight(const QString&) const override { return true; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    // Plays the row restriction: a row whose Stat is "SK" throws, a row with another state passes.
    // A dataset without a Stat field passes too, as FindField then gives null.
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& ds) const override
    {
        if (const TField* f = ds.FindField(QStringLiteral("Stat")); f && f->AsString() == Outside)
            throw Exception(QStringLiteral("Záznam je mimo omezení uživatele."));
    }
};

// Named filters as a test sets them.
struct FilterScript {
    // Both members may be changed after the browser is open; every FakeFilter reads them through
    // the shared pointer.
    QStringList names;
    // Empty means that no filter is chosen.
    QString actual;
};

// Holds no state of its own: whatever is chosen or added goes into the FilterScript, so it
// outlives this object and the test can see it.
class FakeFilter : public IBrowserFilter {
public:
    explicit FakeFilter(std::shared_ptr<FilterScript> s)
        : m_s(std::move(s))
    {
    }
    // Appends the names and returns the position of the chosen one, or -1 when none is chosen or
    // the name is not in the list. With "Praha" and "A&B" and the latter chosen it returns 1,
    // which is the item filterMenu expects to be ticked.
    int GetFiltersList(QStringList& list) const override
    {
        list << m_s->names;
        return int(m_s->names.indexOf(m_s->actual));
    }
    QString GetActualFilter() const override { return m_s->actual; }
    void SetActualFilter(const QString& v) override
    {
        g_log << QStringLiteral("set filter '%1'").arg(v);
        m_s->actual = v;
    }
    // Acts as a user who adds one filter in the dialog. The new name lets filterMenu tell a
    // refilled menu from a stale one.
    void ExecuteListFilterDialog(TGConfigurationContainer*) override
    {
        g_log << QStringLiteral("filter dialog");
        m_s->names << QStringLiteral("Nový");
    }
    QString GetQueryFilter(const QString&, const TGConfigurationContainer*) const override { return {}; }

private:
    std::shared_ptr<FilterScript> m_s;
};

// Reporting that records what it was asked; every call moves the dataset to
// its last row, as a report that walks the rows does.
class FakeGenerator : public TAbstractReportGenerator {
public:
    // The flags are logged as 0 or 1 and the grid only as present or not. The vars container is
    // dereferenced, so a caller must pass one. Moving to the last row at the end is what gives the
    // RecNo checks in the tests their meaning.
    void CR_PreviewReport(TCustomADODataSet* ds, const QString& name, const QString&, TGConfigurationContainer*,
        TDBGrid* grid, bool onlySelected, bool rights, TGConfigurationContainer* vars, const QString&, bool) override
    {
        g_log << QStringLiteral("preview '%1' selected=%2 rights=%3 grid=%4 user=%5")
                     .arg(name)
                     .arg(onlySelected)
                     .arg(rights)
                     .arg(grid != nullptr)
                     .arg(vars->currentGetStringDefault(QStringLiteral("CURR_USER"), QString()));
        ds->Last();
    }
    // Only the title is of interest, so the definition returned is an empty container.
    TGContainerPtr CR_CreateReportCCFFromDBGrid(const QString& title, TDBGrid*) override
    {
        g_log << QStringLiteral("definition '%1'").arg(title);
        return TGConfigurationContainer::Create();
    }
};

// The container last handed to showReportsBrowser, kept only to compare its address; it is not
// owned here.
TGConfigurationContainer* g_reportsCcf = nullptr;

// Handed out by the factory that useReporting() installs. Its calls are logged with the class name
// they were given, which for TestBrowser is expected to be "TSeznamOsob".
class FakeReporting : public IReporting {
public:
    // Pairs the class name, which the log shows, with a function that makes a new FakeGenerator at
    // each use.
    TReportGeneratorClass fastReportGenerator() override
    {
        return { QStringLiteral("TFastReportGenerator"), [](QWidget*) { return std::make_unique<FakeGenerator>(); } };
    }
    void showReportsBrowser(QWidget*, TGConfigurationContainer* ccf, const QString& name, TCustomADODataSet* ds,
        TDBGrid*, const TReportGeneratorClass& generator, bool, TGConfigurationContainer* vars) override
    {
        g_reportsCcf = ccf;
        g_log << QStringLiteral("reports browser %1 %2 user=%3")
                     .arg(name, generator.ClassName,
                         vars->currentGetStringDefault(QStringLiteral("CURR_USER"), QString()));
        ds->Last();
    }
    // The second name holds an ampersand on purpose: the menu has to show it doubled, while
    // previewReportByName must get it back as it is here.
    void getReportsList(const QString& name, QStringList& list, bool) override
    {
        g_log << QStringLiteral("list %1").arg(name);
        list << QStringLiteral("Měsíční") << QStringLiteral("Tisk & export");
    }
    void previewReportByName(const QString& cls, const QString& report, TCustomADODataSet* ds, TDBGrid*,
        bool onlySelected, const TReportGeneratorClass& generator, TGConfigurationContainer*, bool) override
    {
        g_log << QStringLiteral("report %1 '%2' selected=%3 %4")
                     .arg(cls, report)
                     .arg(onlySelected)
                     .arg(generator.ClassName);
        ds->Last();
    }
    void printReportByName(const QString&, const QString&, TCustomADODataSet*, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer*, bool, int, int, bool) override
    {
    }
    // Logs whether the dataset's controls are disabled during the call, a state that is over by
    // the time the test could look.
    void showListExports(QWidget*, const QString& name, TCustomADODataSet* ds, TDBGrid*, bool rights) override
    {
        g_log << QStringLiteral("exports %1 rights=%2 disabled=%3").arg(name).arg(rights).arg(ds->ControlsDisabled());
        ds->Last();
    }
};

// The progress window: Storno counts as clicked from the step given.
struct ProgressScript {
    // Zero means that Storno is never clicked.
    int stornoAtStep = 0;
    // The sum of all steps since the Program was made. Clearing the log does not reset it, which
    // xmlRights makes use of.
    int steps = 0;
    QStringList log;
};

// Writes into the ProgressScript of the Program through a plain pointer, so the record remains
// after the import has destroyed its progress window. The Program has to outlive it.
class FakeProgress : public IDBProgress {
public:
    explicit FakeProgress(ProgressScript* s)
        : m_s(s)
    {
    }
    void Show() override { m_s->log << QStringLiteral("show"); }
    void Hide() override { m_s->log << QStringLiteral("hide"); }
    void SetMaxValue(int) override { }
    void SetOneMaxValue(int, int max) override { m_s->log << QStringLiteral("max %1").arg(max); }
    bool SetOneBarPosition(int, int) override { return ClickedStorno(); }
    bool Step(int) override { return ClickedStorno(); }
    // Counts first and answers afterwards, so with stornoAtStep = 2 the first single step returns
    // false and the second returns true.
    bool StepOneBar(int, int n) override
    {
        m_s->steps += n;
        return ClickedStorno();
    }
    void SetDetailLabelCaption(const QString&) override { }
    void SetOneDetailLabelCaption(int, const QString& text) override { m_s->log << text; }
    // Once true it stays true, because steps only grows.
    bool ClickedStorno() const override { return m_s->stornoAtStep > 0 && m_s->steps >= m_s->stornoAtStep; }

private:
    ProgressScript* m_s;
};

// The browser under test. The ClassName entry is the name under which its reports and exports are
// asked for.
class TestBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSeznamOsob")
public:
    TestBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractBrowser(owner, ccf, id, extra)
    {
    }
    // Static so that the dataset can be in place before Create runs the constructor; open() sets
    // it first for that reason.
    static TCustomADODataSet* s_dataSet;
    // Tests compare it with a value taken beforehand, as opening the browser may activate a filter
    // too.
    int filterActivations = 0;
    TCustomADODataSet* getBrowserDataSet() override { return s_dataSet; }
    // Runs the real activation and counts it afterwards, so one that throws is not counted.
    void activateCurrentFilter() override
    {
        TAbstractBrowser::activateCurrentFilter();
        ++filterActivations;
    }
};
TCustomADODataSet* TestBrowser::s_dataSet = nullptr;

// Returns the message of the exception that f throws, or an empty string when it throws none. Only
// exceptions derived from std::exception are caught; others pass on to the caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Gives the item texts in menu order with "*" before a ticked one. Ampersands stay doubled as the
// menu holds them, so a filter "A&B" reads "A&&B".
QStringList captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isChecked() ? QStringLiteral("*") : QString()) + a->text();
    return out;
}

// Finds an item by its exact text, with ampersands doubled. A missing item ends the whole test
// program, so callers need no null check. The tests look an item up anew before each trigger,
// because a command may refill the menu.
QAction* item(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    qFatal("no menu item %s", qPrintable(caption));
    return nullptr;
}

// The moment at which all tests run. It returns in the expected Insert_Timestamp values and in the
// CURR_DATETIME report variable.
TDateTime fixedNow()
{
    return DateTimeFromQDateTime(QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30)));
}

// A file that cannot be opened ends the program, so a missing fixture is not mistaken for an empty
// one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// The XML samples are shared with the fuzzing corpus, so a change to one of them there also
// changes what these tests read.
QString fixturePath(const QString& name)
{
    return QStringLiteral(REFEKTA_SOURCE_DIR) + QStringLiteral("/fuzz/corpus/xml_rowset/") + name;
}

// Everything one test needs: database, rights, filters, hooks and the browser. Several hooks hold
// a pointer to this object, so it must stay where it is while they are installed.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        // EVA is the user whom the import stamps and the CURR_USER variable must name. The pointer
        // kept is only for changing rights during a test.
        security = useSecurity<FakeSecurity>(*module, QStringLiteral("EVA"));
        ccf = TGConfigurationContainer::Create();
        filters = std::make_shared<FilterScript>();
        // The factory captures its own share of the script, so the script lives as long as the
        // factory or a filter made by it.
        SetBrowserFilterFactory([s = filters](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) { return std::make_unique<FakeFilter>(s); });
        TDBInteraction interaction;
        // Logs the caption and whether Storno is offered, then hands out a window that writes into
        // this Program's script.
        interaction.progress = [this](const QString& caption, int, bool storno, bool, bool) {
            progress.log << QStringLiteral("progress '%1' storno=%2").arg(caption).arg(storno);
            return std::make_unique<FakeProgress>(&progress);
        };
        // Answers the message box shown when a row fails. errorChoice is read at the moment of the
        // question, so a test may change it between two imports.
        interaction.threeButtons
            = [this](const QString& caption, const QString& text, const QString&, const QString&, const QString&, int) {
                  // Logs the caption and the text after the first carriage return: a text "a\rb"
                  // gives "b", and a text without a carriage return gives nothing after the colon.
                  g_log << caption + QStringLiteral(": ") + text.section(QLatin1Char('\r'), 1);
                  return errorChoice;
              };
        SetDBInteraction(interaction);
        SetClockForTests(fixedNow);
        query = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        query->setConnection(&connection());
        // Only the text is set here. A test may replace it before open(), as xmlExportToGoldenFile
        // does to choose its columns.
        query->SQL().setText(QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
    }
    // The browser goes first because it works on the query, and the query goes before the
    // connection it uses. The hooks are cleared only after both, and must be cleared because their
    // functions point into this object.
    ~Program()
    {
        browser.reset();
        query.reset();
        SetDBInteraction({});
        SetBrowserFilterFactory(nullptr);
        // The constructor does not set this one; useReporting() does. Clearing it here keeps
        // reporting switched off for the tests that do not ask for it.
        SetReportingFactory(nullptr);
        SetClockForTests(nullptr);
    }
    TADOConnection& connection() { return *module->Connection; }
    void execute(const QString& sql, const QVariantList& values = {}) { connection().Execute(sql, values); }
    // Adds persons with ID 1 to count, named "Osoba 1" and so on, all of the state CZ and so
    // within the restriction. Plain SQL passes by the import, so the audit columns stay NULL; a
    // count of 0 adds nothing.
    void addPersons(int count)
    {
        for (int i = 1; i <= count; ++i)
            execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat) VALUES (?, ?, 'CZ')"),
                { i, QStringLiteral("Osoba %1").arg(i) });
    }
    // Call it after the rows, rights and filters that the browser should find when it opens. The
    // dataset is set before Create and the title after it.
    TestBrowser& open()
    {
        TestBrowser::s_dataSet = query.get();
        browser.reset(TAbstractBrowser::Create<TestBrowser>(nullptr, ccf.get(), QString()));
        browser->setWindowTitle(Caption);
        return *browser;
    }
    // The table's rows, one text a row, in key order; NULL for null values.
    QStringList rows(const QString& columns = QStringLiteral("ID, Jmeno, Stat, Castka, Narozen, Foto, Poznamka, "
                                                             "Insert_UserName, Insert_Timestamp"))
    {
        // A query of its own, so that reading the table neither moves nor refreshes the browser's
        // query, whose position and row count the tests check.
        TADOQuery q;
        q.setConnection(&connection());
        q.SQL().setText(QStringLiteral("SELECT %1 FROM OSOBA ORDER BY ID").arg(columns));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (TField* f : q.Fields()) {
                // NULL is tested first, so that it differs from an empty text: a row ending
                // "0001fe||EVA" has an empty Poznamka, one ending "NULL|EVA" has none.
                if (f->IsNull())
                    values << QStringLiteral("NULL");
                else if (f->IsBlob())
                    values << QString::fromLatin1(f->AsBytes().toHex());
                else if (f->FieldName() == QLatin1String("Narozen"))
                    values << f->Value().toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
                else if (f->FieldName() == QLatin1String("Insert_Timestamp"))
                    values << f->Value().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else if (f->FieldName() == QLatin1String("Castka"))
                    values << QString::number(f->AsFloat(), 'f', 2);
                else
                    values << f->AsString();
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Writes into the fixture's directory, replacing a file of the same name, and returns the full
    // path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = f.dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }
    // The text import form answered with a file and its column list (empty:
    // the file's first line).
    void answerTextImport(const QString& path, const QString& columns)
    {
        // Only queues the answer, so it has to come before the command that opens the form. The
        // cast is not checked: the next dialog must be the text import form.
        f.dialogs->answerDialog([path, columns](QDialog* d) {
            auto* form = static_cast<TImportTextForm*>(d);
            g_log << QStringLiteral("form '%1'").arg(form->windowTitle());
            form->E_FileName->setText(path);
            // With no column list given, the box is ticked and the file's first line serves as the
            // list; otherwise the first line is already data.
            form->CB_LoadSettingFromFirstLine->setChecked(columns.isEmpty());
            form->E_FieldNames->setText(columns);
            // The import itself runs here, while the form is still open, and the form's result
            // then closes the dialog.
            form->A_ImportExecute();
            return form->result();
        });
    }

    // Declared before the other members, so it is destroyed after them and the database outlasts
    // the connection.
    Fixture f;
    std::unique_ptr<TestModule> module;
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
    std::shared_ptr<FilterScript> filters;
    ProgressScript progress;
    // Handed back by the threeButtons hook: 2 skips the failing row and goes on, 1 ends the import
    // at that row.
    int errorChoice = 2; // "Ignorovat"
    std::unique_ptr<TADOQuery> query;
    std::unique_ptr<TestBrowser> browser;
};

// Expected from the XML import and the CSV import alike, in both cases before any dialog opens.
const QString InsertRefused = QStringLiteral("Na vkládání nových záznamů do tabulky: \"Osoby\" nemáte právo!");

} // namespace

class TestBrowserMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

    // Call it before open(): the tests expect the report actions to be visible and the report menu
    // to be filled as soon as the browser is open.
    void useReporting()
    {
        SetReportingFactory([] { return std::make_unique<FakeReporting>(); });
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees the log or
    // the database changes of another.
    void init()
    {
        g_log.clear();
        p = std::make_unique<Program>();
    }
    // Runs after a failed test too, so the global hooks do not stay behind for the next one.
    void cleanup() { p.reset(); }

    // ---------------------------------------------------------------- filters

    void filterMenu()
    {
        p->addPersons(1);
        TestBrowser& b = p->open();
        // Without any named filter the menu is wholly empty; even the "< Nefiltrovat >" item is
        // absent.
        QVERIFY(b.PopupMenuFilterSetting->actions().isEmpty());

        p->filters->names = QStringList { "Praha", "A&B" };
        p->filters->actual = QStringLiteral("A&B");
        b.fillFilterMenu();
        // A single ampersand in an action's text would mark a shortcut key, so the menu doubles
        // it. The log below shows that the filter is still set by its plain name "A&B".
        QCOMPARE(captions(b.PopupMenuFilterSetting), (QStringList { "< Nefiltrovat >", "Praha", "*A&&B" }));

        const int before = b.filterActivations;
        item(b.PopupMenuFilterSetting, QStringLiteral("Praha"))->trigger();
        item(b.PopupMenuFilterSetting, QStringLiteral("A&&B"))->trigger();
        item(b.PopupMenuFilterSetting, QStringLiteral("< Nefiltrovat >"))->trigger();
        // "< Nefiltrovat >" chooses the empty name, which is how a filter is switched off.
        QCOMPARE(g_log, (QStringList { "set filter 'Praha'", "set filter 'A&B'", "set filter ''" }));
        QCOMPARE(b.filterActivations, before + 3);

        g_log.clear();
        b.editFilterSettings();
        QCOMPARE(g_log, QStringList { "filter dialog" });
        // The dialog's new filter shows at once. Nothing is ticked, because the last item
        // triggered left the chosen name empty.
        QCOMPARE(captions(b.PopupMenuFilterSetting), (QStringList { "< Nefiltrovat >", "Praha", "A&&B", "Nový" }));
        QCOMPARE(b.filterActivations, before + 4);

        b.showCurrentFilterName(QStringLiteral("Praha"));
        // isHidden() tells about the panel itself; isVisible() would be false anyway while the
        // browser's window is not shown.
        QVERIFY(!b.PanelSelectedFilter->isHidden());
        b.showCurrentFilterName(QString());
        QVERIFY(b.PanelSelectedFilter->isHidden());
    }

    // ---------------------------------------------------------------- layouts

    void layoutMenu()
    {
        p->addPersons(2);
        TestBrowser& b = p->open();
        // An empty configuration starts with one default layout, already current and ticked.
        QCOMPARE(captions(b.PopupMenuColumnsSetting), QStringList { "*Implicitní nastavení" });
        QCOMPARE(b.columnSettings->getCurrentSetting(), QStringLiteral("Implicitní nastavení"));

        b.columnSettings->createSetting(QStringLiteral("Úzké"));
        // createSetting makes the new layout the current one, so the default has to be chosen
        // again before the switch is tested.
        b.columnSettings->setCurrentSetting(QStringLiteral("Implicitní nastavení"));
        b.fillColumnsMenu();
        QCOMPARE(captions(b.PopupMenuColumnsSetting), (QStringList { "*Implicitní nastavení", "Úzké" }));

        // The grid as it is goes into the layout left, the one chosen is
        // loaded and ticked.
        b.DBGrid->Columns()[0]->setWidth(77);
        item(b.PopupMenuColumnsSetting, QStringLiteral("Úzké"))->trigger();
        QCOMPARE(b.columnSettings->getCurrentSetting(), QStringLiteral("Úzké"));
        QCOMPARE(captions(b.PopupMenuColumnsSetting), (QStringList { "Implicitní nastavení", "*Úzké" }));
        // This width belongs to "Úzké". Going back must store 33 there and bring back the 77
        // stored when the default was left.
        b.DBGrid->Columns()[0]->setWidth(33);
        item(b.PopupMenuColumnsSetting, QStringLiteral("Implicitní nastavení"))->trigger();
        QCOMPARE(b.DBGrid->Columns()[0]->Width(), 77);
        QVERIFY(p->f.dialogs->messages.isEmpty());

        // A layout that cannot be stored is reported, and the switch goes on.
        b.columnSettings->ccf->currentDeleteItem(QStringLiteral("Implicitní nastavení"));
        // The current layout's entry is gone, so its storing fails. The message must appear once
        // and "Úzké" must still load, which the width of 33 below proves.
        item(b.PopupMenuColumnsSetting, QStringLiteral("Úzké"))->trigger();
        QCOMPARE(p->f.dialogs->messages.size(), 1);
        QVERIFY(p->f.dialogs->messages[0].text.contains(QStringLiteral("nelze uložit")));
        QCOMPARE(b.columnSettings->getCurrentSetting(), QStringLiteral("Úzké"));
        QCOMPARE(b.DBGrid->Columns()[0]->Width(), 33);
        // The default layout stays in the menu although its stored entry was deleted.
        QCOMPARE(captions(b.PopupMenuColumnsSetting), (QStringList { "Implicitní nastavení", "*Úzké" }));
    }

    // A stored layout carries each column's read-only flag. Loading one must apply the user's
    // field rights over it, or a layout saved as editable would open a forbidden column.
    void layoutKeepsFieldRights()
    {
        p->addPersons(1);
        // Set before open(), because the column is expected to be read-only as soon as the grid
        // exists.
        p->security->noEditFields << QStringLiteral("Jmeno");
        TestBrowser& b = p->open();
        TColumn* name = b.DBGrid->Columns().FindColumn(QStringLiteral("Jmeno"));
        TColumn* state = b.DBGrid->Columns().FindColumn(QStringLiteral("Stat"));
        QVERIFY(name && state && name->ReadOnly());
        // The layout stores both columns as editable.
        name->setReadOnly(false);
        state->setReadOnly(false);
        b.columnSettings->createSetting(QStringLiteral("Druhé"));
        b.columnSettings->setCurrentSetting(QStringLiteral("Implicitní nastavení"));
        b.fillColumnsMenu();
        // Leaving the default stores it with both columns editable; coming back loads exactly that
        // state.
        item(b.PopupMenuColumnsSetting, QStringLiteral("Druhé"))->trigger();
        item(b.PopupMenuColumnsSetting, QStringLiteral("Implicitní nastavení"))->trigger();
        // The columns are looked up again, since the pointers taken before the two switches may no
        // longer be the grid's columns.
        name = b.DBGrid->Columns().FindColumn(QStringLiteral("Jmeno"));
        state = b.DBGrid->Columns().FindColumn(QStringLiteral("Stat"));
        QVERIFY(name && state);
        // Jmeno is closed again by the missing right, while Stat keeps the editable flag from the
        // layout.
        QVERIFY(name->ReadOnly());
        QVERIFY(!state->ReadOnly());
    }

    void appearanceEditor()
    {
        p->addPersons(1);
        TestBrowser& b = p->open();
        p->f.dialogs->answerDialog([&b](QDialog* d) {
            // A layout made while the editor is open shows in the menu after it.
            b.columnSettings->createSetting(QStringLiteral("Široké"));
            g_log << d->windowTitle();
            // Even a cancelled editor must be followed by a refill of the menu.
            return int(mrCancel);
        });
        b.A_ColumnsSetting->trigger();
        QCOMPARE(g_log, QStringList { "Editor nastavení vzhledu" });
        QCOMPARE(captions(b.PopupMenuColumnsSetting), (QStringList { "Implicitní nastavení", "*Široké" }));
        QCOMPARE(b.rowSettings->GetCount(), 2);
    }

    // ---------------------------------------------------------------- reports

    void reportsHiddenWithoutReporting()
    {
        // No reporting factory is installed in this test, which is what hides the actions.
        TestBrowser& b = p->open();
        QVERIFY(!b.A_Reports->isVisible());
        QVERIFY(!b.A_Exports->isVisible());
        QVERIFY(b.PopupMenuReports->actions().isEmpty());
        // Called directly, past the hidden actions, both must simply return.
        b.showReportsBrowser();
        b.showExports();
        QVERIFY(g_log.isEmpty());
    }

    // Each row gives the state before the command, the answer to the dialog and the log expected.
    // The dialog comes up only when rows are selected, so the first two rows expect no "dialog"
    // entry.
    void automaticReport_data()
    {
        QTest::addColumn<bool>("selectRow");
        QTest::addColumn<QString>("answer"); // the radio chosen, or empty for Storno
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // The %1 left open is filled by each row with 0 or 1 for the selected-rows flag.
        const QString preview = QStringLiteral(
            "preview 'Automaticky gen. sestava podle nast. sloupců' selected=%1 rights=1 grid=1 user=EVA");
        QTest::newRow("no selection") << false << QString() << QString()
                                      << QStringList { "definition 'Osoby - Implicitní nastavení'", preview.arg(0) };
        QTest::newRow("no selection, filter")
            << false << QString() << QStringLiteral("Praha")
            << QStringList { "definition 'Osoby - Implicitní nastavení  (filtr: Praha)'", preview.arg(0) };
        // The title names the selection in place of the filter, although the filter "Praha" is
        // set.
        QTest::newRow("selected rows") << true << QStringLiteral("RB_Selected") << QStringLiteral("Praha")
                                       << QStringList { "dialog",
                                              "definition 'Osoby - Implicitní nastavení  (Vybrané záznamy)'",
                                              preview.arg(1) };
        QTest::newRow("shown rows") << true << QStringLiteral("RB_Shown") << QStringLiteral("Praha")
                                    << QStringList { "dialog",
                                           "definition 'Osoby - Implicitní nastavení  (filtr: Praha)'",
                                           preview.arg(0) };
        // Cancelling the dialog must stop before a definition is made.
        QTest::newRow("Storno") << true << QString() << QString() << QStringList { "dialog" };
    }
    void automaticReport()
    {
        QFETCH(bool, selectRow);
        QFETCH(QString, answer);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        useReporting();
        p->addPersons(3);
        p->filters->names = QStringList { "Praha" };
        p->filters->actual = filter;
        TestBrowser& b = p->open();
        QVERIFY(b.A_Reports->isVisible());
        QVERIFY(b.A_Exports->isVisible());
        QCOMPARE(captions(b.PopupMenuReports),
            (QStringList { "< Podle akt. nastavení seznamu >", "Měsíční", "Tisk && export" }));
        // The middle one of three rows. FakeGenerator moves to the third, so RecNo is 2 at the end
        // only if the browser restores the position.
        p->query->setRecNo(2);
        if (selectRow)
            b.DBGrid->SelectedRows().setCurrentRowSelected(true);
        // Queued for every data row. Where nothing is selected it is not used, and the missing
        // "dialog" entry shows that.
        p->f.dialogs->answerDialog([answer](QDialog* d) {
            g_log << QStringLiteral("dialog");
            if (d->windowTitle() != QStringLiteral("Volba množiny záznamů") || d->size() != QSize(200, 120)) {
                // The title and size found go into the log, so the failed comparison shows them.
                g_log << d->windowTitle()
                      << QString::number(d->width()) + QLatin1Char('x') + QString::number(d->height());
                return int(mrAbort);
            }
            auto* shown = d->findChild<QRadioButton*>(QStringLiteral("RB_Shown"));
            auto* selected = d->findChild<QRadioButton*>(QStringLiteral("RB_Selected"));
            if (!shown || !selected || !shown->isChecked() || shown->text() != QStringLiteral(" Zobrazené ")
                || selected->text() != QStringLiteral(" Vybrané "))
                return int(mrAbort);
            if (answer.isEmpty())
                return int(mrCancel);
            d->findChild<QRadioButton*>(answer)->setChecked(true);
            return int(mrOk);
        });
        // Drops what open() logged while it filled the report menu.
        g_log.clear();
        item(b.PopupMenuReports, QStringLiteral("< Podle akt. nastavení seznamu >"))->trigger();
        QCOMPARE(g_log.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
        QCOMPARE(p->query->RecNo(), 2);
    }

    void namedReportsAndExports()
    {
        useReporting();
        p->addPersons(3);
        TestBrowser& b = p->open();
        p->query->setRecNo(2);
        g_log.clear();
        // The item is found by its doubled ampersand, and the report must be asked for by the
        // plain name.
        item(b.PopupMenuReports, QStringLiteral("Tisk && export"))->trigger();
        QCOMPARE(g_log, QStringList { "report TSeznamOsob 'Tisk & export' selected=0 TFastReportGenerator" });
        QCOMPARE(p->query->RecNo(), 2);
        QVERIFY(p->f.dialogs->dialogs.isEmpty());

        g_log.clear();
        b.A_Reports->trigger();
        // The list is read again after the reports browser closes, as its user may have added or
        // removed reports.
        QCOMPARE(
            g_log, (QStringList { "reports browser TSeznamOsob TFastReportGenerator user=EVA", "list TSeznamOsob" }));
        QVERIFY(g_reportsCcf);
        // The same object, not a copy: what the reports browser changes lands in the browser's own
        // configuration.
        QCOMPARE(g_reportsCcf, b.ccf->currentFindElement(QStringLiteral("Reports")));
        QCOMPARE(p->query->RecNo(), 2);

        g_log.clear();
        b.A_Exports->trigger();
        // The controls are disabled while the exports run and, as checked below, enabled again
        // after them.
        QCOMPARE(g_log, QStringList { "exports TSeznamOsob rights=1 disabled=1" });
        QCOMPARE(p->query->RecNo(), 2);
        QVERIFY(!p->query->ControlsDisabled());
    }

    // The defaults passed to the getters differ from the expected values, so a variable that was
    // not set fails its check.
    void reportVariables()
    {
        p->security->userFirstName = QStringLiteral("Eva");
        p->security->userLastName = QStringLiteral("Nováková");
        TestBrowser& b = p->open();
        TGContainerPtr vars = TGConfigurationContainer::Create();
        b.addReportVariables(vars.get());
        QCOMPARE(vars->currentGetStringDefault(QStringLiteral("CURR_USER"), QString()), QStringLiteral("EVA"));
        QCOMPARE(
            vars->currentGetStringDefault(QStringLiteral("CURR_USER_FIRST_NAME"), QString()), QStringLiteral("Eva"));
        QCOMPARE(vars->currentGetStringDefault(QStringLiteral("CURR_USER_LAST_NAME"), QString()),
            QStringLiteral("Nováková"));
        QCOMPARE(QDateTimeFromDateTime(vars->currentGetDateTimeDefault(QStringLiteral("CURR_DATETIME"), 0)),
            QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30)));
        // CURR_DATE is the fixed moment with its time cut off: 10:20:30 becomes midnight.
        QCOMPARE(QDateTimeFromDateTime(vars->currentGetDateTimeDefault(QStringLiteral("CURR_DATE"), 0)),
            QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        QCOMPARE(vars->currentGetBooleanDefault(QStringLiteral("ReportCalledFromScript"), true), false);
    }

    // ---------------------------------------------------------------- XML

    void xmlImportOfFixture()
    {
        // Adds no row; the table is empty when the import starts.
        p->addPersons(0);
        TestBrowser& b = p->open();
        p->f.dialogs->answerFile(fixturePath(QStringLiteral("osoby.xml")));
        b.importFromXML();
        QCOMPARE(p->f.dialogs->files.size(), 1);
        QCOMPARE(p->f.dialogs->files[0].defaultExtension, QStringLiteral("xml"));
        QCOMPARE(p->f.dialogs->files[0].filter, QStringLiteral("XML soubory (*.xml)"));
        // Whoever the file names as the author, the rows are the importing user's.
        QCOMPARE(p->rows(),
            (QStringList {
                "1|Žluťoučký kůň|CZ|1234.50|1980-05-17|89504e470d0a1a0a00ff|první & 'jediný'\n"
                "druhý řádek|EVA|2025-03-04 10:20:30",
                "2|Petr Novák|CZ|-0.75|2001-12-31|NULL|NULL|EVA|2025-03-04 10:20:30",
            }));
        QCOMPARE(p->progress.log,
            (QStringList {
                "progress 'Import' storno=1", "Načítání souboru", "show", "Import", "max 2", "max 2", "hide" }));
        // The browser is left as it was.
        QCOMPARE(p->query->RecordCount(), 0);
    }

    // Compares the export byte for byte in effect with a stored file, so a change in the writer's
    // format needs a new data/export.xml.
    void xmlExportToGoldenFile()
    {
        // The note holds an ampersand, quotes, angle brackets and a line break, which XML must
        // escape to keep. The date goes through bindValue to be stored in the connection's own
        // form.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat, Castka, Narozen, Foto, Poznamka) "
                                  "VALUES (1, 'Žluťoučký kůň', 'CZ', 1234.5, ?, ?, ?)"),
            { p->connection().bindValue(QDateTime(QDate(1980, 5, 17), QTime(0, 0)), ftDate),
                QByteArray::fromHex("89504e47"), QStringLiteral("A & \"B\" <C>\n'D'") });
        // An empty name beside NULL in the other columns, so the export has to tell the two apart.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat, Castka) VALUES (2, '', 'SK', -0.75)"));
        p->query->SQL().setText(
            QStringLiteral("SELECT ID, Jmeno, Castka, Narozen, Foto, Poznamka FROM OSOBA ORDER BY ID"));
        TestBrowser& b = p->open();
        p->query->setRecNo(2);
        const QString out = p->f.dir.filePath(QStringLiteral("export.xml"));
        p->f.dialogs->answerFile(out);
        b.exportToXML();
        QCOMPARE(p->f.dialogs->files[0].kind, TFileDialogKind::Save);
        QCOMPARE(p->f.dialogs->files[0].filter, QStringLiteral("XML soubor (*.xml)"));
        QCOMPARE(p->f.dialogs->files[0].defaultExtension, QStringLiteral("xml"));
        const QByteArray expected = readFile(QStringLiteral(REFEKTA_TEST_DATA) + QStringLiteral("/data/export.xml"));
        // Leaves the actual output in the temporary directory when it differs, since the test's
        // own directory goes away with the fixture.
        if (readFile(out) != expected)
            QFile::copy(out, QDir::temp().filePath(QStringLiteral("browsermenus_export_actual.xml")));
        QCOMPARE(QString::fromUtf8(readFile(out)), QString::fromUtf8(expected));
        QCOMPARE(p->query->RecNo(), 2);
    }

    // What the browser exports it must read back unchanged, apart from the audit columns, which
    // the import stamps afresh: ADAM becomes EVA.
    void xmlRoundTripAndEmptyFile()
    {
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat, Castka, Narozen, Foto, Poznamka, "
                                  "Insert_UserName) VALUES (1, 'Řehoř', 'CZ', 10.25, ?, ?, '', 'ADAM')"),
            { p->connection().bindValue(QDateTime(QDate(2000, 2, 29), QTime(0, 0)), ftDate),
                QByteArray("\x00\x01\xfe", 3) });
        // The text "Null" as a name must come back as text, while the columns left out come back
        // as NULL.
        p->execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno) VALUES (2, 'Null')"));
        TestBrowser& b = p->open();
        const QString out = p->f.dir.filePath(QStringLiteral("all.xml"));
        p->f.dialogs->answerFile(out);
        b.exportToXML();
        // The rows have to go first, as the file holds the same primary keys.
        p->execute(QStringLiteral("DELETE FROM OSOBA"));
        p->f.dialogs->answerFile(out);
        b.importFromXML();
        QCOMPARE(p->rows(),
            (QStringList { "1|Řehoř|CZ|10.25|2000-02-29|0001fe||EVA|2025-03-04 10:20:30",
                "2|Null|NULL|NULL|NULL|NULL|NULL|EVA|2025-03-04 10:20:30" }));

        // A file without rows: nothing changes, nothing is asked.
        p->progress.log.clear();
        // Keeps the columns and drops only the rows, so the file is valid but has nothing to
        // import.
        TRowset empty = RowsetXml::Read(readFile(out));
        empty.rows.clear();
        p->f.dialogs->answerFile(p->writeFile(QStringLiteral("empty.xml"), RowsetXml::Write(empty)));
        QCOMPARE(errorOf([&] { b.importFromXML(); }), QString());
        QCOMPARE(p->rows().size(), 2);
        // No "max" entry here: the window opens for reading the file and closes without starting
        // on rows.
        QCOMPARE(p->progress.log, (QStringList { "progress 'Import' storno=1", "Načítání souboru", "show", "hide" }));
        QVERIFY(p->f.dialogs->messages.isEmpty());
    }

    // The rights are changed while the browser stays open, so import and export must ask for them
    // at each run. Each part builds on the state left by the one before.
    void xmlRights()
    {
        p->addPersons(2);
        TestBrowser& b = p->open();

        // No insert right: refused before the file is asked for.
        p->security->insert = false;
        QCOMPARE(errorOf([&] { b.importFromXML(); }), InsertRefused);
        QVERIFY(p->f.dialogs->files.isEmpty());
        p->security->insert = true;

        // A column the user may not read stays out of the export.
        p->security->noReadFields << QStringLiteral("Castka");
        const QString out = p->f.dir.filePath(QStringLiteral("rights.xml"));
        p->f.dialogs->answerFile(out);
        b.exportToXML();
        QStringList names;
        for (const TRowsetColumn& c : RowsetXml::Read(readFile(out)).columns)
            names << c.name;
        QCOMPARE(names,
            (QStringList {
                "ID", "Jmeno", "Stat", "Narozen", "Foto", "Poznamka", "Insert_UserName", "Insert_Timestamp" }));

        // A column the user may not edit: the user's own export with its
        // audit stamps imports again, the stamps being the import's own.
        p->security->noEditFields << QStringLiteral("Insert_UserName") << QStringLiteral("Insert_Timestamp");
        // Makes room for the two exported rows, whose IDs would otherwise be taken.
        p->execute(QStringLiteral("DELETE FROM OSOBA"));
        p->f.dialogs->answerFile(out);
        b.importFromXML();
        QCOMPARE(
            p->rows(QStringLiteral("ID, Jmeno, Insert_UserName")), (QStringList { "1|Osoba 1|EVA", "2|Osoba 2|EVA" }));

        // A file that would write such a field is refused before any row.
        p->security->noEditFields << QStringLiteral("Jmeno");
        p->execute(QStringLiteral("DELETE FROM OSOBA"));
        p->f.dialogs->answerFile(out);
        // Only Jmeno is named. The audit columns are also barred from editing and present in the
        // file, but they do not count.
        QCOMPARE(errorOf([&] { b.importFromXML(); }),
            QStringLiteral("Import do tabulky: \"Osoby\" by zapsal hodnoty polí, která nemáte právo měnit: Jmeno. "
                           "Import nebyl proveden!"));
        QVERIFY(p->rows().isEmpty());
        // Both steps come from the successful import above; the refused one adds none, so it
        // stopped before its first row.
        QCOMPARE(p->progress.steps, 2);
    }

    // The middle of three rows breaks the restriction, so the result shows whether the import
    // skipped it or stopped there.
    void xmlRowOutsideRestriction()
    {
        TestBrowser& b = p->open();
        TRowset rowset;
        rowset.columns = { { QStringLiteral("ID"), ftInteger }, { QStringLiteral("Stat"), ftWideString, 10 } };
        rowset.rows = { { 1, QStringLiteral("CZ") }, { 2, Outside }, { 3, QStringLiteral("PL") } };
        const QString path = p->writeFile(QStringLiteral("sk.xml"), RowsetXml::Write(rowset));
        p->f.dialogs->answerFile(path);
        b.importFromXML();
        // One question for one bad row. The default choice skips row 2 and goes on to row 3.
        QCOMPARE(g_log, QStringList { "Chyba při přenosu dat: Záznam je mimo omezení uživatele." });
        QCOMPARE(p->rows(QStringLiteral("ID, Stat")), (QStringList { "1|CZ", "3|PL" }));

        // "Přerušit" ends the import there; the rows before it stay.
        p->execute(QStringLiteral("DELETE FROM OSOBA"));
        p->errorChoice = 1;
        p->f.dialogs->answerFile(path);
        // This time the error reaches the caller, and row 3 is not imported.
        QVERIFY(errorOf([&] { b.importFromXML(); }).contains(QStringLiteral("Záznam je mimo omezení uživatele.")));
        QCOMPARE(p->rows(QStringLiteral("ID, Stat")), QStringList { "1|CZ" });
    }

    void xmlStorno()
    {
        TestBrowser& b = p->open();
        TRowset rowset;
        rowset.columns = { { QStringLiteral("ID"), ftInteger } };
        rowset.rows = { { 1 }, { 2 }, { 3 } };
        p->f.dialogs->answerFile(p->writeFile(QStringLiteral("three.xml"), RowsetXml::Write(rowset)));
        // The step for row 2 answers Storno. Row 1 is already stored and stays; rows 2 and 3 are
        // not written.
        p->progress.stornoAtStep = 2;
        QCOMPARE(errorOf([&] { b.importFromXML(); }), QStringLiteral("Přerušeno uživatelem!"));
        QCOMPARE(p->rows(QStringLiteral("ID")), QStringList { "1" });
        QCOMPARE(p->progress.log.last(), QStringLiteral("hide"));
    }

    void xmlBadFile()
    {
        TestBrowser& b = p->open();
        // The file breaks off inside a tag. Besides the refusal, the progress window must be
        // closed again.
        p->f.dialogs->answerFile(p->writeFile(QStringLiteral("bad.xml"), "<xml><s:Schema"));
        QVERIFY(
            errorOf([&] { b.importFromXML(); }).startsWith(QStringLiteral("Soubor není ve formátu XML sady záznamů")));
        QVERIFY(p->rows().isEmpty());
        QCOMPARE(p->progress.log.last(), QStringLiteral("hide"));
    }

    // The text expected at the end of each refusal. An empty one checks the beginning only,
    // because every string ends with the empty string.
    void rowsetReaderRefusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("what");
        QTest::newRow("value") << "bad_value.xml"
                               << "hodnota \"x1\" sloupce \"ID\" neodpovídá jeho typu";
        QTest::newRow("twice") << "duplicate_column.xml"
                               << "sloupec \"id\" je uveden dvakrát";
        QTest::newRow("type") << "unknown_type.xml"
                              << "sloupec \"ID\" má nepodporovaný datový typ \"variant\"";
        QTest::newRow("attribute") << "unknown_attribute.xml"
                                   << "hodnota sloupce \"Jiny\", který schéma neuvádí";
        QTest::newRow("order") << "data_without_schema.xml"
                               << "data nejsou uvedena za schématem";
        QTest::newRow("empty") << "empty.xml"
                               << "";
        QTest::newRow("text") << "not_xml.xml"
                              << "";
    }
    void rowsetReaderRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, what);
        const QString error = errorOf([&] { RowsetXml::Read(readFile(fixturePath(file))); });
        // The beginning stops just before the line number, which is therefore required but not
        // compared.
        QVERIFY2(
            error.startsWith(QStringLiteral("Soubor není ve formátu XML sady záznamů (řádek ")), qPrintable(error));
        QVERIFY2(error.endsWith(what), qPrintable(error));
    }

    void rowsetTypesAndNames()
    {
        const TRowset r = RowsetXml::Read(readFile(fixturePath(QStringLiteral("types_and_names.xml"))));
        QStringList columns;
        // Each column as name, type, size and nullable flag, so one comparison covers the whole
        // schema.
        for (const TRowsetColumn& c : r.columns)
            columns << QStringLiteral("%1 %2 %3 %4").arg(c.name, FieldTypeName(c.type)).arg(c.size).arg(c.nullable);
        QCOMPARE(columns,
            (QStringList { "Číslo dokladu ftWideString 20 1", "Aktivni ftBoolean 2 0", "Cas ftTime 0 0",
                "Kdy ftTimeStamp 0 0", "Cena ftCurrency 0 0", "G ftGuid 0 0", "B ftBytes 4 0", "N ftLargeint 0 0" }));
        QCOMPARE(r.rows.size(), 2);
        // Times without a date lie on 30 December 1899, day zero of TDateTime. The last number is
        // 2^53 + 1, which a double cannot hold, so it proves that large integers are not read
        // through one.
        const QVector<QVariant> first { QStringLiteral("A/1"), true, QDateTime(QDate(1899, 12, 30), QTime(8, 30)),
            QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 125)), 12.3456,
            QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), QByteArray::fromHex("00ff00ff"),
            qlonglong(9007199254740993LL) };
        QCOMPARE(r.rows[0], first);
        // The empty text stays apart from the missing values after it. Those are accepted even in
        // columns marked as not nullable.
        const QVector<QVariant> second { QString(), false, QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 500)),
            QVariant(), QVariant(), QVariant(), QVariant(), QVariant() };
        QCOMPARE(r.rows[1], second);
        // Written again, a name that is no XML name stands in rs:name.
        const QByteArray written = RowsetXml::Write(r);
        // "Číslo dokladu" contains a space, so it cannot be an attribute name and the substitute
        // c0 is written for it.
        QVERIFY(written.contains("name=\"c0\" rs:name=\"Číslo dokladu\""));
        const TRowset again = RowsetXml::Read(written);
        QCOMPARE(again.rows, r.rows);
        QCOMPARE(again.columns.size(), r.columns.size());

        // Column names reach the private table quoted.
        TRowset quoted;
        quoted.columns = { { QStringLiteral("Název \"x\"); DROP TABLE ROWSET; --"), ftWideString, 10 } };
        quoted.rows = { { QStringLiteral("a") } };
        // The name contains double quotes itself, so these have to be escaped as well, or the
        // quoted name would end early and the table could not be made.
        RowsetXml::TRowsetDataSet ds(quoted);
        QCOMPARE(ds.dataSet().FieldCount(), 1);
        QCOMPARE(ds.dataSet().RecordCount(), 1);
        QCOMPARE(ds.dataSet().Fields()[0]->AsString(), QStringLiteral("a"));
    }

    // ---------------------------------------------------------------- CSV

    void csvImport()
    {
        p->addPersons(1);
        TestBrowser& b = p->open();
        QCOMPARE(p->query->RecordCount(), 1);

        p->security->insert = false;
        // Fired through the action, unlike the call below, so the refusal is checked on the path a
        // user takes.
        QCOMPARE(errorOf([&] { b.A_ImportFromCSVFile->trigger(); }), InsertRefused);
        QVERIFY(p->f.dialogs->dialogs.isEmpty());
        p->security->insert = true;

        // The column list may name the audit column: the stamps are the
        // importing user's all the same.
        const QString path = p->writeFile(QStringLiteral("osoby.csv"),
            "ID;Jmeno;Stat;Insert_UserName\n"
            "7;Karel;CZ;ADAM\n"
            "8;Jana;PL;ADAM\n");
        p->answerTextImport(path, QString());
        b.importFromCSV();
        QCOMPARE(g_log, QStringList { "form 'Import seznamu z textového souboru'" });
        QCOMPARE(p->rows(QStringLiteral("ID, Jmeno, Stat, Insert_UserName, Insert_Timestamp")),
            (QStringList {
                "1|Osoba 1|CZ|NULL|NULL", "7|Karel|CZ|EVA|2025-03-04 10:20:30", "8|Jana|PL|EVA|2025-03-04 10:20:30" }));
        // Unlike the XML import, this one reads the browser's query again: one row before and two
        // imported make 3.
        QCOMPARE(p->query->RecordCount(), 3);
        // The form's settings are kept in the browser's configuration under this name.
        QVERIFY(b.ccf->currentFindElement(QStringLiteral("ImportZTextu")));
    }

    void csvRights()
    {
        TestBrowser& b = p->open();
        // A row outside the restriction fails its line; the lines before it stay.
        const QString path = p->writeFile(QStringLiteral("sk.csv"), "1;CZ\n2;SK\n3;CZ\n");
        p->answerTextImport(path, QStringLiteral("ID;Stat"));
        const QString failure = errorOf([&] { b.importFromCSV(); });
        QVERIFY2(failure.startsWith(QStringLiteral("Při importu došlo k chybě na řádku 2: \r\n")), qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("Záznam je mimo omezení uživatele.")));
        QCOMPARE(p->rows(QStringLiteral("ID")), QStringList { "1" });

        // A column list writing a field the user may not edit is refused
        // before any line.
        p->security->noEditFields << QStringLiteral("Castka") << QStringLiteral("Insert_UserName");
        // The same file again. The refusal comes from the column list, before the values are
        // looked at.
        p->answerTextImport(path, QStringLiteral("ID;Castka"));
        QCOMPARE(errorOf([&] { b.importFromCSV(); }),
            QStringLiteral("Import do tabulky: \"Osoby\" by zapsal hodnoty polí, která nemáte právo měnit: Castka. "
                           "Import nebyl proveden!"));
        // Also when the list is the file's first line.
        p->answerTextImport(p->writeFile(QStringLiteral("c.csv"), "ID;Jmeno;Castka\n5;X;1\n"), QString());
        QVERIFY(errorOf([&] { b.importFromCSV(); }).contains(QStringLiteral("nemáte právo měnit: Castka.")));
        // Still only the row from the first import; neither refused file added one.
        QCOMPARE(p->rows(QStringLiteral("ID")), QStringList { "1" });
        // The stamped column counts as written by no file.
        p->answerTextImport(p->writeFile(QStringLiteral("u.csv"), "ID;Insert_UserName\n6;ADAM\n"), QString());
        b.importFromCSV();
        // Both rows carry EVA: the first from the failed import, the second in spite of the ADAM
        // in its file.
        QCOMPARE(p->rows(QStringLiteral("ID, Insert_UserName")), (QStringList { "1|EVA", "6|EVA" }));
    }

    // ---------------------------------------------------------------- SQL viewer

    void sqlViewer()
    {
        TestBrowser& b = p->open();
        QString title, text;
        p->f.dialogs->answerDialog([&](QDialog* d) {
            title = d->windowTitle();
            // Should another dialog open, text stays empty and the comparison below fails.
            if (auto* viewer = dynamic_cast<TStringListViewerForm*>(d))
                text = viewer->Memo->toPlainText();
            return int(mrCancel);
        });
        b.A_ShowSQL->trigger();
        QCOMPARE(title, QStringLiteral("Osoby - aktuální SQL dotaz"));
        QCOMPARE(text, QStringLiteral("SELECT * FROM OSOBA ORDER BY ID"));
    }
};

// The moc include after it is needed because the Q_OBJECT classes are defined in this source file
// and not in a header.
QTEST_MAIN(TestBrowserMenus)
#include "tst_browsermenus.moc"
