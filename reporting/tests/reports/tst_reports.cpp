/*
 * Tests the report manager, its categories and its reports against a SQLite database, with the
 * generator, the exporter and the dialogs replaced by fakes that record what they are asked. One
 * Program holds the database and the module for the whole run, and its reset() gives each test a
 * new manager and emptied report tables. A test creates a category and reports, usually makes them
 * current, then prints, previews, edits or renames and compares the recorded calls, the objects in
 * memory and the stored rows. The fakes are created deep inside the tested code, so they report
 * through the globals g_spy and g_export, which tests also use to script their answers.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "database/DBSecurityRestrictions.h"
#include "foundation/GStrUtil.h"
#include "frame/ADModule.h"
#include "frame/BrwsrFlt.h"
#include "frame/OrdGrpSet.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportExporter.h"
#include "reporting/ReportModel.h"
#include "reporting/ReportStore.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Vydej.Osoba holds the same texts as Osoba.RC, and the test rows use user names there, so a
// restriction to the current user can pick rows by name. Datum is text in year-month-day form, so
// sorting it as text also sorts it by date.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  Osoba {
    Title = "Osoby"
    Number = 1
    Fields [
      RC { Type = "varchar(10)" Title = "Rodné číslo" Primary = true Required = true }
      Prijmeni { Type = "varchar(30)" Title = "Příjmení" }
    ]
  }
  Vydej {
    Title = "Výdeje"
    Number = 2
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Osoba { Type = "varchar(10)" Title = "Osoba" }
      Datum { Type = "varchar(10)" Title = "Datum" }
      Castka { Type = "FLOAT" Title = "Částka" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Every right unless denied; every table and field readable.
class RightsSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Names of the rights to refuse. Tests add to it through Program::security, and reset()
    // empties it before the next test.
    QStringList denied;
    bool getCustomRight(const QString& name) const override { return !denied.contains(name); }
    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
};

TGContainerPtr ccfOf(const QString& text)
{
    // The caller owns the result and must keep it for as long as a pointer taken from it is in
    // use.
    return ReadContainerText(text, QStringLiteral("test"));
}

// Turns the outcome of a call into a text that can be compared: the message of what was thrown, or
// "none" when the call returned. An exception that is neither of the two caught types passes
// through and fails the test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        // This handler comes first so that the library's exceptions give their own Message()
        // instead of the bytes of what().
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

// ------------------------------------------------------------ spy generator

struct Spy {
    // One line for each generator call, in call order. record() starts the line, and most
    // overrides append their further arguments to it.
    QStringList calls;
    // What the editing calls return: true for accepted, false for abandoned.
    bool answer = true;
    // Makes record() throw once the call is logged, which lets tests check how the caller cleans
    // up.
    bool raise = false;
    // Generators built by SpyReport and, next to it, generators destroyed. Equal counts show that
    // the caller released each one, also after an exception.
    int made = 0;
    int freed = 0;
    // This and the next pointers are those of the latest call. They are kept only to be compared
    // with the expected objects; what they point to may be gone once the call returns.
    TCustomADODataSet* dataSet = nullptr;
    TGConfigurationContainer* reportCCF = nullptr;
    TGConfigurationContainer* vars = nullptr;
    // Set by OLAP_Edit alone, the one call that takes this container.
    TGConfigurationContainer* ccf = nullptr;
    // What an editor does with the definition before it answers.
    std::function<void(TGConfigurationContainer*, const TSaveReportHandler&)> edit;
    // Assigns a whole new value, so a field added later is reset too, as long as it has a default.
    void reset() { *this = Spy(); }
};
// The generator lives only inside a call of TReport, so a test cannot hold it; it sets and reads
// this global instead.
Spy g_spy;

QString b(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// Each override first calls record() with the arguments common to all, then adds its own to the
// last line. The three editing calls finish through edited(), which plays the user's part.
class SpyGenerator : public TAbstractReportGenerator {
public:
    // Counts in g_spy because the object itself is gone when the test looks.
    ~SpyGenerator() override { ++g_spy.freed; }
    // Logs the shared part of a call, for example "CR_PrintReport Oblíbená/Sloupce grid=0 sel=0":
    // the shown name, the report's name, and whether a grid was passed. It also keeps the
    // pointers.
    void record(const QString& call, TCustomADODataSet* ds, const QString& name, const QString& original,
        TGConfigurationContainer* def, TDBGrid* grid, bool selected, TGConfigurationContainer* vars)
    {
        g_spy.calls << QStringLiteral("%1 %2/%3 grid=%4 sel=%5").arg(call, name, original, b(grid), b(selected));
        g_spy.dataSet = ds;
        g_spy.reportCCF = def;
        g_spy.vars = vars;
        // Thrown after logging, so the call still appears in the list, but without the arguments
        // its override would have appended.
        if (g_spy.raise)
            throw Exception(QStringLiteral("Generátor selhal"));
    }
    // Runs the scripted edit on the definition it was given and only then reads the answer, the
    // order in which a real editor changes things and closes. The save handler lets the script
    // store in the middle.
    bool edited(TGConfigurationContainer* def, const TSaveReportHandler& save)
    {
        // An empty std::function would throw when called, and most tests set no edit.
        if (g_spy.edit)
            g_spy.edit(def, save);
        return g_spy.answer;
    }
    bool DR_EditReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, TGConfigurationContainer* vars, bool canModify,
        const TSaveReportHandler& save) override
    {
        record(QStringLiteral("DR_EditReport"), ds, n, o, def, grid, sel, vars);
        // Must follow record(): last() is the line it has just added.
        g_spy.calls.last() += QStringLiteral(" modify=%1").arg(b(canModify));
        return edited(def, save);
    }
    void DR_PrintReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, TGConfigurationContainer* vars, bool dlg, int printer, int copies) override
    {
        record(QStringLiteral("DR_PrintReport"), ds, n, o, def, grid, sel, vars);
        g_spy.calls.last() += QStringLiteral(" dlg=%1 printer=%2 copies=%3").arg(b(dlg)).arg(printer).arg(copies);
    }
    void DR_PreviewReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, TGConfigurationContainer* vars) override
    {
        record(QStringLiteral("DR_PreviewReport"), ds, n, o, def, grid, sel, vars);
    }
    bool CR_EditReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, bool rights, TGConfigurationContainer* vars, bool canModify,
        const TSaveReportHandler& save) override
    {
        record(QStringLiteral("CR_EditReport"), ds, n, o, def, grid, sel, vars);
        g_spy.calls.last() += QStringLiteral(" rights=%1 modify=%2").arg(b(rights), b(canModify));
        return edited(def, save);
    }
    void CR_PrintReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, bool rights, TGConfigurationContainer* vars, const QString& groups, bool sums,
        bool dlg, int printer, int copies) override
    {
        record(QStringLiteral("CR_PrintReport"), ds, n, o, def, grid, sel, vars);
        // The first arg() fills %1 to %4 in one pass. Each later one fills the lowest number still
        // left, so printer lands in %5 and copies in %6, and their order matters.
        g_spy.calls.last() += QStringLiteral(" rights=%1 groups=%2 sums=%3 dlg=%4 printer=%5 copies=%6")
                                  .arg(b(rights), groups, b(sums), b(dlg))
                                  .arg(printer)
                                  .arg(copies);
    }
    void CR_PreviewReport(TCustomADODataSet* ds, const QString& n, const QString& o, TGConfigurationContainer* def,
        TDBGrid* grid, bool sel, bool rights, TGConfigurationContainer* vars, const QString& groups, bool sums) override
    {
        record(QStringLiteral("CR_PreviewReport"), ds, n, o, def, grid, sel, vars);
        g_spy.calls.last() += QStringLiteral(" rights=%1 groups=%2 sums=%3").arg(b(rights), groups, b(sums));
    }
    // The schema flag tells two uses apart: tests expect 1 when the call comes from editDialog()
    // and 0 when it comes from preview().
    bool OLAP_Edit(TGConfigurationContainer* ccf, TCustomADODataSet* ds, const QString& n, const QString& o,
        TGConfigurationContainer* def, TGConfigurationContainer* vars, bool schema,
        const TSaveReportHandler& save) override
    {
        // This call has no grid and no selection, so its log line reads grid=0 sel=0 whatever the
        // caller had.
        record(QStringLiteral("OLAP_Edit"), ds, n, o, def, nullptr, false, vars);
        g_spy.calls.last() += QStringLiteral(" schema=%1").arg(b(schema));
        g_spy.ccf = ccf;
        return edited(def, save);
    }
};

// Differs from TReport only in the generator it names, so the tested code paths are the real ones
// up to the generator call.
class SpyReport : public TReport {
public:
    TReportGeneratorClass getReportGeneratorClass() const override
    {
        return { QStringLiteral("TSpyGenerator"), [](QWidget*) {
                    // Run by TReport when it needs a generator. Counting here rather than in a
                    // constructor shows how often the report asked for one.
                    ++g_spy.made;
                    return std::make_unique<SpyGenerator>();
                } };
    }
};

// The manager and each report made here get this class, so a report the manager creates itself
// ends in the spy as well.
TReportClass spyClass()
{
    return { QStringLiteral("TSpyReport"), [] { return std::make_unique<SpyReport>(); } };
}

// ------------------------------------------------------------ recording exporter

struct ExportLog {
    // Holds both the creation of exporters ("over ...") and the calls on them, so the list also
    // shows over which data set an export ran.
    QStringList calls;
    // What editDefinition() returns; false stands for a cancelled dialog.
    bool answer = true;
    std::function<void(TGConfigurationContainer*)> edit;
};
// Global for the same reason as g_spy: the exporter is created by the factory inside the tested
// code.
ExportLog g_export;

class FakeExporter : public TReportExporter {
public:
    FakeExporter(TCustomADODataSet* ds, bool rights, bool selected, TDBGrid* grid)
    {
        // Logged on construction, so this line comes before the exporter's own calls. A missing
        // data set shows as "-".
        g_export.calls << QStringLiteral("over %1 rights=%2 sel=%3 grid=%4")
                              .arg(ds ? ds->Name : QStringLiteral("-"), b(rights), b(selected), b(grid));
    }
    void exportData(int type, TGConfigurationContainer*) override
    {
        // Only the type number is logged; the tests check that it comes from the report's
        // definition.
        g_export.calls << QStringLiteral("export %1").arg(type);
    }
    bool editDefinition(const QString& title, TGConfigurationContainer* def, bool canModify) override
    {
        g_export.calls << QStringLiteral("define %1 modify=%2").arg(title, b(canModify));
        if (g_export.edit)
            g_export.edit(def);
        return g_export.answer;
    }
};

// One answer serves all three dialogs. Only the report's properties are logged and changed, as
// only they are examined in detail.
class FakeDialogs : public IReportManagerDialogs {
public:
    bool answer = true;
    QStringList log;
    bool editCategorySQL(TReportCategory&, TGConfigurationContainer*) override { return answer; }
    bool editCategoryProperties(TReportCategory&, const QStringList&) override { return answer; }
    bool editReportProperties(
        TReport& r, TGConfigurationContainer* ccf, TGConfigurationContainer* vars, const QStringList& panels) override
    {
        log << QStringLiteral("properties %1 ccf=%2 vars=%3 %4")
                   .arg(r.reportName, b(ccf), b(vars), panels.join(QLatin1Char(',')));
        // Changes the report only when the dialog is accepted, so a test can look for the new
        // description in the row.
        if (answer)
            r.setOriginalDescription(QStringLiteral("Nový popis"));
        return answer;
    }
};

// The condition leaves out row 4, whose Castka is 0, so an unfiltered print gives 1, 2, 3. It also
// shows that further conditions join the existing one and do not replace it.
const QString VydejSql = QStringLiteral("select ID, Osoba, Datum from Vydej where Castka > 0 order by ID");

// Built once for the whole test class, while reset() clears what a single test may have changed.
// Its helpers create stored categories and reports and read back rows past the manager's memory.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        // The current user is EVA. The plain pointer is kept so that tests can change rights and
        // the administrator flag later.
        security = useSecurity<RightsSecurity>(*module, QStringLiteral("EVA"));
        for (const char* user : { "EVA", "JAN" })
            exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, GAdmin) VALUES (?, ?, 1, 0)"),
                { App, QString::fromLatin1(user) });
        exec(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES ('EVA', 'Nová'), ('JAN', 'Starý')"));
        // Rows 2 and 3 belong to EVA, rows 1 and 4 to JAN. The dates run 3 and 4, then 1, then 2,
        // so ordering by ID, by Datum and by Osoba gives different sequences, and a wrong ORDER BY
        // shows.
        exec(QStringLiteral("INSERT INTO Vydej (ID, Osoba, Datum, Castka) VALUES (1, 'JAN', '2024-03-05', 50), "
                            "(2, 'EVA', '2024-03-06', 30), (3, 'EVA', '2024-03-04', 20), (4, 'JAN', '2024-03-04', "
                            "0)"));
        // Restrictions have to be written in the dialect of the test database, which is SQLite.
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(cdtSQLite));
        dialogs = std::make_shared<FakeDialogs>();
        SetReportManagerDialogs(dialogs);
        // The factory and the dialogs are set for the whole process, not for this object, so the
        // destructor has to take them back.
        SetReportExporterFactory([](TCustomADODataSet* ds, bool rights, bool selected, TDBGrid* grid) {
            return std::make_unique<FakeExporter>(ds, rights, selected, grid);
        });
    }
    // Runs before each test. Pointers to categories and reports of an earlier test must not be
    // used after it, as their manager is replaced.
    void reset()
    {
        // First on purpose: the assignment frees the old manager, which stores the settings of its
        // current category. Done after the deletes, it would leave a row in SYS_RMCS for the next
        // test to count.
        manager = TReportManager::CreateCustom(0, spyClass(), nullptr);
        // The order goes from dependent rows to the rows they refer to: favourites, filters and
        // settings, then reports, then categories. Deleting a category while its reports remain
        // could be refused by a foreign key.
        for (const char* table : { "SYS_RMFR", "SYS_RMFL", "SYS_RMRF", "SYS_RMCF", "SYS_RMCS", "SYS_RMCC", "SYS_RMRE",
                 "SYS_RMRC", "SYS_DB_LOG" })
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // publicStatus() leaves this trigger behind; it would block updates of GPublic in later
        // tests.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS NoPublish"));
        security->denied.clear();
        security->admin = false;
        // A new empty container drops the row restriction that restrictToOwnRows() adds.
        security->DBRightsCCF = TGConfigurationContainer::Create();
        // Answers a case left unused go with the old service.
        f.dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(f.dialogs);
        g_spy.reset();
        g_export = ExportLog();
        dialogs->answer = true;
        dialogs->log.clear();
        // Takes back the maintenance switch that some tests put on the command line.
        SetLoginCommandLine(std::nullopt);
    }
    // The manager goes first because freeing it can write settings through the module's
    // connection; the module goes last.
    ~Program()
    {
        manager.reset();
        SetReportExporterFactory(nullptr);
        SetReportManagerDialogs(nullptr);
        module.reset();
    }
    TADOConnection& c() { return *module->Connection; }
    void exec(const QString& sql, const QVariantList& values = {}) { c().Execute(sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        Q_UNUSED(values);
        // An invalid QVariant stands for no row at all, and toInt() makes 0 of it.
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // Counts across all users and applications, which works because reset() empties the report
    // tables.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Creates a category in the current manager and writes its row. The name is derived from the
    // title, so "Výdeje" is stored under "Vydeje"; conditions on CategoryName have to use the
    // second form.
    TReportCategory* category(const QString& title, const QString& sql = VydejSql, const QString& owner = "EVA")
    {
        TReportCategory* c = TReportCategory::CreateCustom(
            manager.get(), false, false, titleToName(title), title, owner, false, nullptr, sql);
        // Stored at once, because reports, filters and settings written later refer to this row.
        c->storeToDatabase();
        return c;
    }
    // Like category(), but for a report, which takes over the category's owner. ownSQL with a text
    // in sql gives the report its own query; otherwise it prints over the category's.
    TReport* report(TReportCategory* owner, const QString& title, const QString& type = QStringLiteral("COLUMNAL"),
        bool ownSQL = false, const QString& sql = QString())
    {
        TReport* r = TReport::CreateCustom(spyClass(), owner, false, false, type, titleToName(title), title,
            owner->ownerName, false, false, QString(), ownSQL, sql, nullptr);
        r->storeToDatabase();
        return r;
    }
    // The report's stored definition.
    TGContainerPtr storedDefinition(TReport* r)
    {
        // Reads the row anew, so the result shows what was written and not what the report object
        // holds in memory.
        auto row = ReportStore::openReportRow(
            0, r->ownerCategory()->categoryName, r->reportName, true, QStringLiteral("test"));
        TGContainerPtr contents = TGConfigurationContainer::Create();
        ReportStore::loadReportContents(*row, *contents, QStringLiteral("test"));
        // reportCCF() points into contents, which is freed on return, hence the copy.
        return TReportContents(contents.get()).reportCCF(true)->clone();
    }
    // Only the user's own issues: Vydej.Osoba restricted to his name.
    void restrictToOwnRows()
    {
        // Builds the path Vydej, Osoba, __RESTRICTION__ from the inside out, since each container
        // is moved into its parent and cannot be filled through its own variable afterwards.
        TGContainerPtr table = TGConfigurationContainer::Create();
        TGContainerPtr field = TGConfigurationContainer::Create();
        field->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("EVA"), true);
        table->currentAddItem(QStringLiteral("Osoba"), std::move(field));
        security->DBRightsCCF->currentAddItem(QStringLiteral("Vydej"), std::move(table));
    }
    // The texts of the messages shown in the current test, oldest first. They start empty each
    // time because reset() installs a new dialog service.
    QStringList messages() const
    {
        QStringList out;
        for (const TMessageRequest& m : f.dialogs->messages)
            out << m.text;
        return out;
    }

    // Declared first and so destroyed last, after the module and the manager that use its
    // database.
    Fixture f;
    std::unique_ptr<TestModule> module;
    // A plain pointer, not owned here; it is usable only while the module lives.
    RightsSecurity* security = nullptr;
    std::shared_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TReportManager> manager;
};

// Walks the data set from its first row and leaves it at the end, so a test that needs the cursor
// must move it again. The order of the values is part of what is checked.
QList<int> column(TCustomADODataSet* ds, const QString& field = QStringLiteral("ID"))
{
    QList<int> out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(field).AsInteger();
    return out;
}

// Reduces each run of spaces and line breaks to one blank, so that comparisons do not depend on
// how the SQL builder lays out its text.
QString oneLine(const QString& sql)
{
    return sql.simplified();
}

// An ordering (or grouping) of the list made current.
void useSetting(TOrderAndGroupingSettings* s, const QString& name, const QString& fields)
{
    // The setting is made and filled before it becomes current, so the current one already has its
    // fields when it is first used.
    s->createSetting(name);
    s->storeOrderSettingToCCF(name, fields);
    s->setCurrentSetting(name);
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    // Program is created here and not in a member initializer, so the database is set up only when
    // the tests run.
    void initTestCase() { p = std::make_unique<Program>(); }
    void cleanupTestCase() { p.reset(); }
    // Qt Test calls init() before each test function and before each data row, so rows of a data
    // table do not see each other's changes.
    void init() { p->reset(); }

    // ------------------------------------------------------------ opening for printing

    void printTexts_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("ids");
        const QString head = QStringLiteral("select ID, Osoba, Datum from Vydej where ( Castka > 0 ) ");
        // With neither setting the text's own ORDER BY stays, and only the condition gets its
        // parentheses.
        QTest::newRow("no settings keep the text's order")
            << QString() << QString() << head + "order by ID" << QList<int> { 1, 2, 3 };
        // Osoba first puts EVA before JAN. Within EVA row 3 (March 4) comes before row 2 (March
        // 6), then JAN's row 1 follows: 3, 2, 1.
        QTest::newRow("grouping before ordering")
            << "Datum"
            << "Osoba" << head + "order by Osoba, Datum" << QList<int> { 3, 2, 1 };
        // Without an ordering the grouping goes in front of the text's ID. Descending Osoba gives
        // JAN's row 1, then EVA's 2 and 3.
        QTest::newRow("grouping before the text's order")
            << QString() << "Osoba desc" << head + "order by Osoba desc, ID" << QList<int> { 1, 2, 3 };
        // A chosen ordering replaces the text's: March 6, 5 and 4 are rows 2, 1 and 3, and ID is
        // gone from the clause.
        QTest::newRow("ordering alone") << "Datum desc" << QString() << head + "order by Datum desc"
                                        << QList<int> { 2, 1, 3 };
    }
    void printTexts()
    {
        QFETCH(QString, ordering);
        QFETCH(QString, grouping);
        QFETCH(QString, expected);
        QFETCH(QList<int>, ids);
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Přehled"));
        p->manager->setCurrentCategoyAndReport(c, r);
        // Grouping settings exist here because the report is COLUMNAL and prints over the
        // category's query; other types give null.
        QVERIFY(p->manager->currentGoupingSettings());
        if (!ordering.isEmpty())
            useSetting(p->manager->currentOrderSettings(), QStringLiteral("Pořadí"), ordering);
        if (!grouping.isEmpty())
            useSetting(p->manager->currentGoupingSettings(), QStringLiteral("Skupiny"), grouping);
        // Takes the settings made current above into the text. No variables are passed, as this
        // query has no parameters.
        r->openQueryForPrint(nullptr);
        TADOQuery* q = c->query();
        QVERIFY(q->Active());
        QCOMPARE(oneLine(q->SQL().Text()), expected);
        QCOMPARE(column(q), ids);
    }

    void printFilter()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Přehled"));
        TGContainerPtr filter = ccfOf(QStringLiteral(
            "Line0 { SpojkaSQL = \"AND\" Line0 { IsOwnCondition = true OwnCondition = \"Osoba = :Kdo\" } }"));
        // The filter is written straight into the table. SetActualFilter() finds it by name only
        // if the type number is the manager's 0 and BrowserClassName is the category's name, not
        // its title.
        p->exec(QStringLiteral("INSERT INTO SYS_RMCF (applicationID, UserName, TypeNumber, BrowserClassName, "
                               "FilterName, FilterCCF, GPublic) VALUES (?, 'EVA', 0, ?, 'Moje', ?, 1)"),
            { App, c->categoryName, filter->saveToBytes() });
        // The filter settings belong to the current category and report, so these have to be set
        // before a filter can be chosen.
        p->manager->setCurrentCategoyAndReport(c, r);
        p->manager->currentFilterSettings()->SetActualFilter(QStringLiteral("Moje"));
        TGContainerPtr vars = ccfOf(QStringLiteral("Kdo = \"JAN\""));
        // The variable Kdo supplies the filter's :Kdo parameter, which ends up in the text as the
        // quoted literal 'JAN'.
        r->openQueryForPrint(vars.get());
        const QString text = oneLine(c->query()->SQL().Text());
        // Only the start, the middle and the end are checked: the original condition keeps its
        // parentheses, the filter is joined with AND, and the ordering stays last.
        QVERIFY2(text.startsWith(QStringLiteral("select ID, Osoba, Datum from Vydej where ( Castka > 0 ) and ( (")),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Osoba = 'JAN'")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(") ) order by ID")), qPrintable(text));
        // JAN has rows 1 and 4, and the category's own condition drops row 4, so only 1 is left.
        // Both conditions therefore apply.
        QCOMPARE(column(c->query()), (QList<int> { 1 }));
        // The variables describe that state.
        TGContainerPtr described = ccfOf(QStringLiteral("Kdo = \"JAN\""));
        p->manager->addReportSpecificVariables(described.get());
        QCOMPARE(described->currentGetString(QStringLiteral("FILTER_NAME")), QStringLiteral("Moje"));
        QVERIFY(described->currentGetString(QStringLiteral("FILTER")).contains(QStringLiteral("Osoba = 'JAN'")));
    }

    void printRestricted_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<int>>("values");
        // Without the restriction this would give 1 to 4; EVA's own rows are 2 and 3.
        QTest::newRow("plain") << "select ID from Vydej order by ID"
                               << "ID" << QList<int> { 2, 3 };
        // The first branch alone would give rows 1 and 2, the second 3 and 4. Only a restriction
        // in both leaves 2 and 3; one missed in the second branch would let row 4 through.
        QTest::newRow("both branches of a union")
            << "select ID from Vydej where Castka >= 30 union select ID from Vydej where Castka < 30 order by 1"
            << "ID" << QList<int> { 2, 3 };
        // Osoba itself is not restricted, so both its rows appear. The count in each is 2 instead
        // of 4, which shows that the restriction reaches the subquery.
        QTest::newRow("a nested count") << "select RC, (select count(*) from Vydej) as Pocet from Osoba order by RC"
                                        << "Pocet" << QList<int> { 2, 2 };
    }
    void printRestricted()
    {
        QFETCH(QString, sql);
        QFETCH(QString, field);
        QFETCH(QList<int>, values);
        // Set before the query opens, since the restriction becomes part of the text that is run.
        p->restrictToOwnRows();
        TReportCategory* c = p->category(QStringLiteral("Výdeje"), sql);
        TReport* r = p->report(c, QStringLiteral("Přehled"));
        p->manager->setCurrentCategoyAndReport(c, r);
        r->openQueryForPrint(nullptr);
        QCOMPARE(column(c->query(), field), values);
    }

    void printOwnSqlAndFailures()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        // Own SQL switched on with no text: nothing opens, not even the
        // category's query.
        TReport* empty = p->report(c, QStringLiteral("Prázdná"), QStringLiteral("COLUMNAL"), true);
        p->manager->setCurrentCategoyAndReport(c, empty);
        empty->openQueryForPrint(nullptr);
        QVERIFY(!c->query()->Active());
        // The report may not have created its query at all, so null is as good as a closed one.
        QVERIFY(!empty->getReportQuery() || !empty->getReportQuery()->Active());

        // Own SQL with its own settings.
        TReport* own = p->report(c, QStringLiteral("Vlastní"), QStringLiteral("COLUMNAL"), true,
            QStringLiteral("select ID, Datum from Vydej order by ID desc"));
        p->manager->setCurrentCategoyAndReport(c, own);
        // The setting goes to the report's own entries, as the current report has its own SQL. Its
        // Datum then replaces "ID desc" from the text.
        useSetting(p->manager->currentOrderSettings(), QStringLiteral("Datum"), QStringLiteral("Datum"));
        own->openQueryForPrint(nullptr);
        QVERIFY(!c->query()->Active());
        QCOMPARE(oneLine(own->query()->SQL().Text()), QStringLiteral("select ID, Datum from Vydej order by Datum"));
        // All four rows come back: the report's text has no condition on Castka, and the
        // category's is not added to it.
        QCOMPARE(column(own->query()).size(), 4);

        // A parameter without a variable raises and opens nothing.
        TReportCategory* param = p->category(QStringLiteral("Parametr"),
            QStringLiteral("select ID from Vydej where "
                           "Osoba = :Kdo"));
        TReport* r = p->report(param, QStringLiteral("Tisk"));
        p->manager->setCurrentCategoyAndReport(param, r);
        // Kdo is in the text, but no variables are passed. The exact message is left open; what
        // counts is that the call raises and the query stays closed.
        QVERIFY(failureOf([&] { r->openQueryForPrint(nullptr); }) != QStringLiteral("none"));
        QVERIFY(!param->query()->Active());
    }

    // ------------------------------------------------------------ current category and report

    void currentReport()
    {
        TReportCategory* a = p->category(QStringLiteral("Výdeje"));
        TReportCategory* other = p->category(QStringLiteral("Jiná"));
        TReport* foreign = p->report(other, QStringLiteral("Cizí"));
        // A report of another category is refused before anything changes, so there is still no
        // current category afterwards.
        QCOMPARE(failureOf([&] { p->manager->setCurrentCategoyAndReport(a, foreign); }),
            QStringLiteral("Aktuálně nastavovaná sestava musí patřit do aktuální kategorie!"));
        QVERIFY(!p->manager->currentCategory());

        // Own SQL: the report's entries of the category's settings.
        TReport* own = p->report(
            a, QStringLiteral("Vlastní"), QStringLiteral("COLUMNAL"), true, QStringLiteral("select ID from Vydej"));
        p->manager->setCurrentCategoyAndReport(a, own);
        // Wraps the category's own settings container, so the comparisons below check that the
        // manager works on those very entries and not on copies.
        const TCategorySettings s(a->settingsCCF());
        QCOMPARE(p->manager->currentCategory(), a);
        QCOMPARE(p->manager->currentReport(), own);
        // The settings of a report are looked up by this name without the accent, not by its
        // title.
        QCOMPARE(own->reportName, QStringLiteral("Vlastni"));
        QCOMPARE(p->manager->currentOrderSettings()->ccf, s.reportOrderSettings(QStringLiteral("Vlastni")));
        QVERIFY(p->manager->currentOrderSettings()->ccf->isUnSortedContainer());
        QCOMPARE(p->manager->currentOrderSettings()->dataSet, own->query());
        TBrowserFilter* f = p->manager->currentFilterSettings();
        // Filters of a report with its own SQL are kept in a table of their own, with the report's
        // name as the extended class name. Filters over the category's query use SYS_RMCF and
        // leave that name empty.
        QCOMPARE(f->FiltersTableName, QStringLiteral("SYS_RMRF"));
        QCOMPARE(f->TypeNumber, 0);
        QCOMPARE(f->BrowserClassName, a->categoryName);
        QCOMPARE(f->ExtendedBrowserClassName, QStringLiteral("Vlastni"));
        QCOMPARE(f->UserSettingCcfFilter, s.reportFilterSettings(QStringLiteral("Vlastni")));
        QCOMPARE(f->BrowserDataSet, own->query());
        QCOMPARE(p->manager->currentGoupingSettings()->ccf, s.reportGroupingSettings(QStringLiteral("Vlastni")));

        // The category's query: its settings, groupings only for COLUMNAL.
        TReport* designed = p->report(a, QStringLiteral("Návrh"), QStringLiteral("designed"));
        // A recognisable value to look for in the stored settings further down.
        a->setPrintOnlySums(true);
        p->manager->setCurrentCategoyAndReport(a, designed);
        QCOMPARE(p->manager->currentOrderSettings()->ccf, s.orderSettings());
        QCOMPARE(p->manager->currentOrderSettings()->dataSet, a->query());
        f = p->manager->currentFilterSettings();
        QCOMPARE(f->FiltersTableName, QStringLiteral("SYS_RMCF"));
        QCOMPARE(f->ExtendedBrowserClassName, QString());
        QCOMPARE(f->UserSettingCcfFilter, s.filterSettings());
        QCOMPARE(f->BrowserDataSet, a->query());
        // A designed report uses the category's ordering and filter but has no groupings.
        QVERIFY(!p->manager->currentGoupingSettings());
        TReport* columnal = p->report(a, QStringLiteral("Sloupce"));
        p->manager->setCurrentCategoyAndReport(a, columnal);
        QCOMPARE(p->manager->currentGoupingSettings()->ccf, s.groupingSettings());
        // With a category and no report the ordering stays available, while the groupings go, as
        // they depend on the report's type.
        p->manager->setCurrentCategoyAndReport(a, nullptr);
        QVERIFY(p->manager->currentOrderSettings());
        QVERIFY(!p->manager->currentGoupingSettings());

        // The previous category's settings reach its row.
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS"), QStringLiteral("CategoryName = 'Vydeje'")), 1);
        TGContainerPtr stored = TGConfigurationContainer::Create();
        ReportStore::loadCategorySettings(QStringLiteral("EVA"), 0, a->categoryName, *stored);
        QVERIFY(TCategorySettings(stored.get()).printOnlySums());

        // No category: nothing.
        p->manager->setCurrentCategoyAndReport(nullptr, nullptr);
        QVERIFY(!p->manager->currentCategory());
        QVERIFY(!p->manager->currentOrderSettings());
        QVERIFY(!p->manager->currentFilterSettings());
    }

    void reportVariables()
    {
        TGContainerPtr vars = TGConfigurationContainer::Create();
        const QStringList names { "CATEGORY_NAME", "FILTER_NAME", "FILTER", "ORDERING_NAME", "ORDERING" };
        // Called with no category current. The five entries must still be created with empty
        // texts, so that a report which uses one of them finds it.
        p->manager->addReportSpecificVariables(vars.get());
        for (const QString& n : names) {
            QVERIFY2(vars->currentFindElement(n), qPrintable(n));
            QCOMPARE(vars->currentGetString(n), QString());
        }
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        // The doubled backslashes leave \r\n for the container's text reader to turn into a real
        // line break inside the condition.
        TGContainerPtr filter = ccfOf(QStringLiteral("Line0 { SpojkaSQL = \"AND\" Line0 { IsOwnCondition = true "
                                                     "OwnCondition = \"Osoba = 'EVA'\\r\\nor Osoba = 'JAN'\" } }"));
        p->exec(QStringLiteral("INSERT INTO SYS_RMCF (applicationID, UserName, TypeNumber, BrowserClassName, "
                               "FilterName, FilterCCF, GPublic) VALUES (?, 'EVA', 0, ?, 'Oba', ?, 1)"),
            { App, c->categoryName, filter->saveToBytes() });
        p->manager->setCurrentCategoyAndReport(c, nullptr);
        p->manager->currentFilterSettings()->SetActualFilter(QStringLiteral("Oba"));
        useSetting(p->manager->currentOrderSettings(), QStringLiteral("Podle data"), QStringLiteral("Datum desc"));
        // The same container is filled a second time, so the empty texts from the first call have
        // to be overwritten.
        p->manager->addReportSpecificVariables(vars.get());
        QCOMPARE(vars->currentGetString(QStringLiteral("CATEGORY_NAME")), QStringLiteral("Vydeje"));
        QCOMPARE(vars->currentGetString(QStringLiteral("FILTER_NAME")), QStringLiteral("Oba"));
        const QString condition = vars->currentGetString(QStringLiteral("FILTER"));
        // Each of the two line-break characters becomes a blank.
        QVERIFY2(condition.contains(QStringLiteral("Osoba = 'EVA'  or Osoba = 'JAN'")), qPrintable(condition));
        QVERIFY(!condition.contains(QLatin1Char('\r')) && !condition.contains(QLatin1Char('\n')));
        QCOMPARE(vars->currentGetString(QStringLiteral("ORDERING_NAME")), QStringLiteral("Podle data"));
        QCOMPARE(vars->currentGetString(QStringLiteral("ORDERING")), QStringLiteral("Datum desc"));

        // Freeing the manager stores the current category's settings.
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS")), 0);
        p->manager.reset();
        TGContainerPtr stored = TGConfigurationContainer::Create();
        ReportStore::loadCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Vydeje"), *stored);
        // The default "?" tells a missing entry from a stored one, so the check fails clearly if
        // the chosen filter was not saved.
        QCOMPARE(TCategorySettings(stored.get())
                     .filterSettings()
                     ->currentGetStringDefault(QStringLiteral("actualFilter"), QStringLiteral("?")),
            QStringLiteral("Oba"));
    }

    void forgettingTheCurrentCategory()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(
            c, QStringLiteral("Vlastní"), QStringLiteral("COLUMNAL"), true, QStringLiteral("select ID from Vydej"));
        p->manager->setCurrentCategoyAndReport(c, r);
        // A freed report takes the settings over its query with it.
        delete r;
        QVERIFY(!p->manager->currentReport());
        QVERIFY(!p->manager->currentOrderSettings());
        QCOMPARE(p->manager->currentCategory(), c);
        // Unlike setting a null category, this leaves the settings row unwritten, which the count
        // at the end relies on.
        p->manager->unsetCurrentCategoryWithoutStoringSettings();
        QVERIFY(!p->manager->currentCategory());
        p->manager->setCurrentCategoyAndReport(c, nullptr);
        // Deleting the current category directly must clear the manager's pointer to it, or
        // freeing the manager later would reach a dead object.
        delete c;
        QVERIFY(!p->manager->currentCategory());
        QVERIFY(!p->manager->currentFilterSettings());
        // Nothing was stored for the forgotten category.
        p->manager.reset();
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS")), 0);
    }

    // ------------------------------------------------------------ rights

    void userCanModify_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("expected");
        // EVA is the current user in each row, so owner EVA means her own report and owner JAN
        // somebody else's.
        QTest::newRow("owner") << false << "EVA" << false << false << "COLUMNAL" << true;
        QTest::newRow("administrator") << true << "JAN" << false << false << "COLUMNAL" << true;
        QTest::newRow("another user") << false << "JAN" << false << false << "COLUMNAL" << false;
        // Maintenance lifts only the bar on system reports; it does not give rights over another
        // user's report.
        QTest::newRow("another user, OLAP") << false << "JAN" << false << true << "OLAP_TABLE" << false;
        // For a system report ownership is not enough; the next row adds maintenance and gets
        // true.
        QTest::newRow("system") << false << "EVA" << true << false << "DESIGNED" << false;
        QTest::newRow("system, maintenance") << false << "EVA" << true << true << "DESIGNED" << true;
        // An OLAP table is exempt from the bar on system reports, also with its type in lower
        // case. The administrator flag is needed because EVA is not its owner.
        QTest::newRow("system OLAP table") << true << "¤" << true << false << "olap_table" << true;
    }
    void userCanModify()
    {
        QFETCH(bool, admin);
        QFETCH(QString, owner);
        QFETCH(bool, system);
        QFETCH(bool, maintenance);
        QFETCH(QString, type);
        QFETCH(bool, expected);
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        // Created directly and not stored, since userCanModify() needs only the object and the
        // helper has no argument for the system flag.
        TReport* r = TReport::CreateCustom(spyClass(), c, false, system, type, QStringLiteral("R"), QStringLiteral("R"),
            owner, false, false, QString(), false, QString(), nullptr);
        p->security->admin = admin;
        // The switch is tried with a slash here and with a hyphen in the editing and renaming
        // tests.
        if (maintenance)
            SetLoginCommandLine(QStringList { QStringLiteral("REFEKTA"), QStringLiteral("/maintenance") });
        QCOMPARE(r->userCanModify(), expected);
    }

    // ------------------------------------------------------------ printing and previewing

    void printAndPreview()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        // Set on the category, yet the preview below is called with false and logs sums=0: the
        // argument decides, not the category's setting.
        c->setPrintOnlySums(true);
        TReport* columnal = p->report(c, QStringLiteral("Sloupce"));
        TGContainerPtr vars = TGConfigurationContainer::Create();
        // The first name is the one shown, for instance a favourite's; the log has it before the
        // slash and the report's own name after it.
        columnal->print(QStringLiteral("Oblíbená"), vars.get(), true, 2, 3, QStringLiteral("Osoba"), true);
        QCOMPARE(g_spy.calls,
            QStringList { "CR_PrintReport Oblíbená/Sloupce grid=0 sel=0 rights=1 groups=Osoba sums=1 dlg=1 "
                          "printer=2 copies=3" });
        QCOMPARE(g_spy.dataSet, c->query());
        QVERIFY(c->query()->Active());
        // Printing hands over the report's definition itself and the caller's variables, not
        // copies.
        QCOMPARE(g_spy.reportCCF, columnal->reportCCF());
        QCOMPARE(g_spy.vars, vars.get());
        columnal->preview(nullptr, QStringLiteral("Sloupce"), vars.get(), QString(), false);
        QCOMPARE(g_spy.calls.last(),
            QStringLiteral("CR_PreviewReport Sloupce/Sloupce grid=0 sel=0 rights=1 groups= sums=0"));
        // A generator is made for each call and freed at its end; none is kept between print and
        // preview.
        QCOMPARE(g_spy.made, 2);
        QCOMPARE(g_spy.freed, 2);

        TReport* designed = p->report(c, QStringLiteral("Návrh"), QStringLiteral("DESIGNED"));
        // The grouping and the sums flag are passed here too, but a designed report has no use for
        // them, so they do not appear in the log.
        designed->print(QStringLiteral("Můj návrh"), vars.get(), false, 0, 1, QStringLiteral("Osoba"), true);
        designed->preview(nullptr, QStringLiteral("Můj návrh"), vars.get(), QString(), false);
        // The first two entries come from the columnal report above.
        QCOMPARE(g_spy.calls.mid(2),
            (QStringList { "DR_PrintReport Můj návrh/Návrh grid=0 sel=0 dlg=0 printer=0 copies=1",
                "DR_PreviewReport Můj návrh/Návrh grid=0 sel=0" }));

        // OLAP print and export preview do nothing.
        g_spy.reset();
        TReport* olap = p->report(c, QStringLiteral("Kostka"), QStringLiteral("OLAP_TABLE"));
        TReport* exported = p->report(c, QStringLiteral("Export"), QStringLiteral("EXPORT"));
        olap->print(QStringLiteral("Kostka"), vars.get(), false, 0, 1, QString(), false);
        exported->preview(nullptr, QStringLiteral("Export"), vars.get(), QString(), false);
        QCOMPARE(g_spy.calls, QStringList());
        // The generator is not even created, so nothing is opened and thrown away for these calls.
        QCOMPARE(g_spy.made, 0);
        QCOMPARE(g_export.calls, QStringList());

        // Export print: type 0 by default, the definition's type otherwise.
        c->query()->Name = QStringLiteral("Q_Vydeje");
        exported->print(QStringLiteral("Export"), vars.get(), false, 0, 1, QString(), false);
        // Changing the definition in memory is enough for the next print; the report is not stored
        // in between.
        exported->reportCCF()->currentSetInteger(TypeOfExportItem, 2, true);
        exported->print(QStringLiteral("Export"), vars.get(), false, 0, 1, QString(), false);
        QCOMPARE(g_export.calls,
            (QStringList { "over Q_Vydeje rights=0 sel=0 grid=0", "export 0", "over Q_Vydeje rights=0 sel=0 grid=0",
                "export 2" }));

        // Over a closed query nothing is exported.
        g_export.calls.clear();
        // A category with an empty text has no query to open, and the exporter is then not created
        // either.
        TReportCategory* none = p->category(QStringLiteral("Bez dotazu"), QString());
        TReport* noQuery = p->report(none, QStringLiteral("Export"), QStringLiteral("EXPORT"));
        noQuery->print(QStringLiteral("Export"), vars.get(), false, 0, 1, QString(), false);
        QCOMPARE(g_export.calls, QStringList());

        // An unknown type.
        TReport* unknown = p->report(c, QStringLiteral("Neznámá"), QStringLiteral("GRAF"));
        // GRAF can be created and stored without complaint; the type is checked only when the
        // report is used.
        QCOMPARE(failureOf([&] { unknown->print(QString(), vars.get(), false, 0, 1, QString(), false); }),
            QStringLiteral("Neznámý typ sestavy"));
        QCOMPARE(failureOf([&] { unknown->preview(nullptr, QString(), vars.get(), QString(), false); }),
            QStringLiteral("Neznámý typ sestavy"));

        // What the generator raises passes through; it is freed all the same.
        g_spy.reset();
        // Tried once through print and once through preview, with a different report type each
        // time, so both paths have to free their generator.
        g_spy.raise = true;
        QCOMPARE(failureOf([&] { columnal->print(QString(), vars.get(), false, 0, 1, QString(), false); }),
            QStringLiteral("Generátor selhal"));
        QCOMPARE(failureOf([&] { designed->preview(nullptr, QString(), vars.get(), QString(), false); }),
            QStringLiteral("Generátor selhal"));
        QCOMPARE(g_spy.made, 2);
        QCOMPARE(g_spy.freed, 2);
    }

    void previewOlap()
    {
        // For an OLAP table preview is also a kind of editing: it opens the editor with schema=0
        // and stores the result when the editor answers true.
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* olap = p->report(c, QStringLiteral("Kostka"), QStringLiteral("OLAP_TABLE"));
        TGContainerPtr windowCcf = TGConfigurationContainer::Create();
        const TDateTime changed = EncodeDate(2024, 5, 6);
        // Captures a local by reference, so it may run only during this test; the next reset()
        // removes it.
        g_spy.edit = [&](TGConfigurationContainer* def, const TSaveReportHandler&) {
            def->currentSetString(QStringLiteral("Schema"), QStringLiteral("nové"), true);
            def->currentSetDateTime(RM::LastChangeDateTime, changed, true);
        };
        // With false the editor's changes are dropped. The editor must therefore have worked on a
        // copy, as neither the definition nor the modified flag changes.
        g_spy.answer = false;
        olap->preview(windowCcf.get(), QStringLiteral("Kostka"), nullptr, QString(), false);
        QCOMPARE(g_spy.calls, QStringList { "OLAP_Edit Kostka/Kostka grid=0 sel=0 schema=0" });
        QCOMPARE(g_spy.ccf, windowCcf.get());
        QVERIFY(!olap->reportCCF()->currentFindElement(QStringLiteral("Schema")));
        QVERIFY(!olap->modified);
        g_spy.answer = true;
        olap->preview(windowCcf.get(), QStringLiteral("Kostka"), nullptr, QString(), false);
        QCOMPARE(olap->reportCCF()->currentGetString(QStringLiteral("Schema")), QStringLiteral("nové"));
        QVERIFY(olap->modified);
        // The date the editor wrote into the definition is taken over by the report.
        QCOMPARE(olap->lastChangeDateTime(), changed);
        QCOMPARE(p->storedDefinition(olap)->currentGetString(QStringLiteral("Schema")), QStringLiteral("nové"));
    }

    // ------------------------------------------------------------ editing

    void editRefusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("noRight");
        QTest::addColumn<bool>("openQuery");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("expected");
        const QString noQuery = QStringLiteral(
            "Není definován SQL dotaz akt. kategorie.\r\nSloupcové a exportní sestavy a předlohy hromadné "
            "korespondence nelze editovat,\r\npokud kategorie nemá definován platný SQL dotaz!");
        const QString fixedText = QStringLiteral("Pevnou (systémem definovanou) sestavu nelze editovat!");
        const QString systemText = QStringLiteral("Systémovou sestavu nelze editovat!");
        // Several rows set more than one reason for refusal, which fixes the order of the checks:
        // the right, the open query, fixed, system, and the expected text is that of the first.
        // Here all four apply and the missing right wins.
        QTest::newRow("no right first") << "COLUMNAL" << true << false << true << true << false
                                        << "Nemáte právo editovat sestavy!";
        QTest::newRow("columnal over a closed query")
            << "COLUMNAL" << false << false << true << true << false << noQuery;
        QTest::newRow("export over a closed query") << "EXPORT" << false << false << false << false << false << noQuery;
        // A designed report skips the check for an open query, so the next reason, fixed, shows.
        QTest::newRow("designed needs no query, but fixed")
            << "DESIGNED" << false << false << true << true << false << fixedText;
        QTest::newRow("fixed") << "COLUMNAL" << false << true << true << false << false << fixedText;
        QTest::newRow("system") << "COLUMNAL" << false << true << false << true << false << systemText;
        QTest::newRow("system, maintenance") << "COLUMNAL" << false << true << false << true << true << "none";
        // OLAP tables need neither an open query nor maintenance, even when they belong to the
        // system.
        QTest::newRow("system OLAP table") << "OLAP_TABLE" << false << false << false << true << false << "none";
        // With the right, an open query and no flags set, only the type itself is left to refuse.
        QTest::newRow("unknown type") << "GRAF" << false << true << false << false << false << "Neznámý typ sestavy";
    }
    void editRefusals()
    {
        QFETCH(QString, type);
        QFETCH(bool, noRight);
        QFETCH(bool, openQuery);
        QFETCH(bool, fixed);
        QFETCH(bool, system);
        QFETCH(bool, maintenance);
        QFETCH(QString, expected);
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"), type);
        // Set on the object after the row was stored; the checks read the object, not the row.
        r->fixed = fixed;
        r->isSystem = system;
        // Left closed otherwise, which is what the "closed query" rows need.
        if (openQuery)
            c->openQueryForEdit(nullptr);
        if (noRight)
            p->security->denied << QStringLiteral("Create_edit_delete_report_manager_reports");
        if (maintenance)
            SetLoginCommandLine(QStringList { QStringLiteral("REFEKTA"), QStringLiteral("-maintenance") });
        // The permitted cases do reach the editor; answering false ends them without storing
        // anything.
        g_spy.answer = false;
        QCOMPARE(failureOf([&] { r->editDialog(nullptr, QStringLiteral("Tisk"), nullptr, false); }), expected);
        // Holds in both outcomes: 0 and 0 when refused, 1 and 1 when the editor was reached.
        QCOMPARE(g_spy.made, g_spy.freed);
    }

    void editByType()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        // Columnal and export reports are refused over a closed query, so it is opened before any
        // of them is edited.
        c->openQueryForEdit(nullptr);
        TGContainerPtr vars = TGConfigurationContainer::Create();
        TReport* columnal = p->report(c, QStringLiteral("Sloupce"));
        g_spy.answer = false;
        QVERIFY(!columnal->editDialog(nullptr, QStringLiteral("Oblíbené sloupce"), vars.get(), false));
        TReport* designed = p->report(c, QStringLiteral("Návrh"), QStringLiteral("DESIGNED"));
        // EVA does not own this report, which does not stop the editor from opening; it is only
        // told modify=0.
        designed->ownerName = QStringLiteral("JAN");
        QVERIFY(!designed->editDialog(nullptr, QStringLiteral("Návrh"), vars.get(), false));
        TReport* olap = p->report(c, QStringLiteral("Kostka"), QStringLiteral("OLAP_TABLE"));
        TGContainerPtr windowCcf = TGConfigurationContainer::Create();
        QVERIFY(!olap->editDialog(windowCcf.get(), QStringLiteral("Kostka"), vars.get(), false));
        // The columnal line shows the name passed in before the slash and the report's own after
        // it. The OLAP line ends in schema=1, where a preview gives 0.
        QCOMPARE(g_spy.calls,
            (QStringList { "CR_EditReport Oblíbené sloupce/Sloupce grid=0 sel=0 rights=1 modify=1",
                "DR_EditReport Návrh/Návrh grid=0 sel=0 modify=0", "OLAP_Edit Kostka/Kostka grid=0 sel=0 schema=1" }));
        QCOMPARE(g_spy.ccf, windowCcf.get());
        QCOMPARE(g_spy.vars, vars.get());
        QCOMPARE(g_spy.made, 3);
        QCOMPARE(g_spy.freed, 3);

        // An export report shows the exporter's definition dialog.
        TReport* exported = p->report(c, QStringLiteral("Export"), QStringLiteral("EXPORT"));
        c->query()->Name = QStringLiteral("Q_Vydeje");
        // Answering false keeps the export definition as it was; only the call itself is examined.
        g_export.answer = false;
        QVERIFY(!exported->editDialog(nullptr, QStringLiteral("Export"), vars.get(), false));
        QCOMPARE(g_export.calls, (QStringList { "over Q_Vydeje rights=0 sel=0 grid=0", "define Export modify=1" }));

        // A raising editor passes through and is freed.
        g_spy.raise = true;
        QCOMPARE(failureOf([&] { columnal->editDialog(nullptr, QString(), vars.get(), false); }),
            QStringLiteral("Generátor selhal"));
        // Three from the calls above and one from the raising editor; the export report used none.
        QCOMPARE(g_spy.made, 4);
        QCOMPARE(g_spy.freed, 4);
    }

    void editAnswers()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        c->openQueryForEdit(nullptr);
        TReport* r = p->report(c, QStringLiteral("Sloupce"));
        r->reportCCF()->currentSetString(QStringLiteral("Sloupec"), QStringLiteral("původní"), true);
        // Puts the starting value into both memory and the row, so the checks below can tell which
        // of the two changed.
        r->storeToDatabase();
        const TDateTime created = EncodeDate(2024, 1, 2);
        const TDateTime changed = EncodeDate(2024, 2, 3);

        // Changes of an editor that answers false stay out of memory and row.
        g_spy.answer = false;
        g_spy.edit = [](TGConfigurationContainer* def, const TSaveReportHandler&) {
            def->currentSetString(QStringLiteral("Sloupec"), QStringLiteral("zrušený"), true);
        };
        QVERIFY(!r->editDialog(nullptr, QString(), nullptr, false));
        QCOMPARE(r->reportCCF()->currentGetString(QStringLiteral("Sloupec")), QStringLiteral("původní"));
        QCOMPARE(p->storedDefinition(r)->currentGetString(QStringLiteral("Sloupec")), QStringLiteral("původní"));
        QVERIFY(!r->modified);

        // Saved through the handler and then false: the saved state stays.
        g_spy.edit = [](TGConfigurationContainer* def, const TSaveReportHandler& save) {
            def->currentSetString(QStringLiteral("Sloupec"), QStringLiteral("uložený"), true);
            // Saves with "uložený" in place. The value set afterwards exists only in the editor's
            // copy and is lost with the answer false.
            save();
            def->currentSetString(QStringLiteral("Sloupec"), QStringLiteral("neuložený"), true);
        };
        QVERIFY(!r->editDialog(nullptr, QString(), nullptr, false));
        QCOMPARE(r->reportCCF()->currentGetString(QStringLiteral("Sloupec")), QStringLiteral("uložený"));
        QCOMPARE(p->storedDefinition(r)->currentGetString(QStringLiteral("Sloupec")), QStringLiteral("uložený"));

        // True: modified, the definition's dates taken, stored.
        g_spy.answer = true;
        g_spy.edit = [&](TGConfigurationContainer* def, const TSaveReportHandler&) {
            def->currentSetString(QStringLiteral("Sloupec"), QStringLiteral("nový"), true);
            def->currentSetDateTime(RM::CreateDateTime, created, true);
            def->currentSetDateTime(RM::LastChangeDateTime, changed, true);
        };
        // The last argument decides whether the creation date is taken from the definition: false
        // leaves it at 0 here, and the repeated call with true takes it. The date of last change
        // is taken in this call already.
        QVERIFY(r->editDialog(nullptr, QString(), nullptr, false));
        QVERIFY(r->modified);
        QCOMPARE(r->createDateTime(), TDateTime(0));
        QCOMPARE(r->lastChangeDateTime(), changed);
        QCOMPARE(p->storedDefinition(r)->currentGetString(QStringLiteral("Sloupec")), QStringLiteral("nový"));
        // The same scripted edit runs again, so only the last argument differs from the call
        // before.
        QVERIFY(r->editDialog(nullptr, QString(), nullptr, true));
        QCOMPARE(r->createDateTime(), created);
        QCOMPARE(p->scalar(QStringLiteral("SELECT GModified FROM SYS_RMRE WHERE ReportName = 'Sloupce'")).toInt(), 1);
    }

    // ------------------------------------------------------------ passwords

    void passwords()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        c->openQueryForEdit(nullptr);
        TReport* r = p->report(c, QStringLiteral("Sloupce"));
        r->setPassword(QStringLiteral("Tajné"));
        // The password is kept as a container with a salt and a hash, not as text.
        const TGConfigurationContainer* pwd = r->contentsCCF()->currentFindElement(RM::PWD);
        QVERIFY(pwd && pwd->isContainer());
        QVERIFY(pwd->currentFindElement(QStringLiteral("Salt")) && pwd->currentFindElement(QStringLiteral("Hash")));

        struct Case {
            const char* entry;
            int result;
            const char* expected;
        };
        // Letter case does not matter for plain letters, so TAJNé and tajné both match Tajné. The
        // accented letter is not folded: TAJNÉ is refused like a different word.
        const Case cases[] = {
            { "Tajné", mrOk, "true" },
            { "TAJNé", mrOk, "true" },
            { "tajné", mrOk, "true" },
            { "TAJNÉ", mrOk, "Neplatné heslo!" },
            { "Jiné", mrOk, "Neplatné heslo!" },
            { "Tajné", mrCancel, "false" },
        };
        for (const Case& k : cases) {
            // Queues the reply before the question is asked; each case uses up exactly one.
            p->f.dialogs->answerText(QString::fromUtf8(k.entry), k.result);
            QString got;
            const QString failure = failureOf([&] { got = r->InputAndCheckPassword() ? "true" : "false"; });
            // A wrong password raises, while Cancel returns false, so the two are told apart by
            // text.
            QCOMPARE(failure == QStringLiteral("none") ? got : failure, QString::fromUtf8(k.expected));
        }
        // One dialog per case: a wrong entry is not asked for a second time.
        QCOMPARE(int(p->f.dialogs->dialogs.size()), int(std::size(cases)));

        // Cancel at the password ends editing before the editor.
        p->f.dialogs->answerText(QString(), mrCancel);
        QVERIFY(!r->editDialog(nullptr, QString(), nullptr, false));
        // No generator was made, so the password comes before the editor is created.
        QCOMPARE(g_spy.made, 0);
        // Printing and previewing never ask.
        const int asked = int(p->f.dialogs->dialogs.size());
        r->print(QString(), nullptr, false, 0, 1, QString(), false);
        r->preview(nullptr, QString(), nullptr, QString(), false);
        QCOMPARE(int(p->f.dialogs->dialogs.size()), asked);
        QCOMPARE(g_spy.made, 2);

        // An earlier version's value opens and gives way to a verifier.
        r->contentsCCF()->currentDeleteItem(RM::PWD);
        // Puts the older binary form in place of the container. The entry STARé then matches Staré
        // by the same rule on letter case.
        r->contentsCCF()->currentSetBinaryObject(RM::PWD, EncodePassword(QStringLiteral("Staré")), true);
        r->storeToDatabase();
        p->f.dialogs->answerText(QStringLiteral("STARé"));
        QVERIFY(r->InputAndCheckPassword());
        r->storeToDatabase();
        // Reading the row back shows that the new form was stored, not just put in memory; the
        // password then has to open the report once more.
        r->reloadFromDatabase();
        pwd = r->contentsCCF()->currentFindElement(RM::PWD);
        QVERIFY(pwd && pwd->isContainer());
        p->f.dialogs->answerText(QStringLiteral("Staré"));
        QVERIFY(r->InputAndCheckPassword());

        // No password: nothing to ask, and PWD is gone.
        r->setPassword(QString());
        QVERIFY(!r->hasPassword());
        QVERIFY(!r->contentsCCF()->currentFindElement(RM::PWD));
        g_spy.answer = false;
        QVERIFY(!r->editDialog(nullptr, QString(), nullptr, false));
        // The print, the preview and this edit. The edit cancelled at the password logged nothing.
        QCOMPARE(g_spy.calls.size(), 3);
    }

    // ------------------------------------------------------------ dialogs

    void renameDialog_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("noRight");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("expected");
        // As in the edit test, a row with several reasons fixes the order: fixed, system, the
        // right, then the owner. Fixed is checked before the right here, while editing checks the
        // right first.
        QTest::newRow("fixed first") << true << true << false << true << "JAN"
                                     << "Pevnou (systémem definovanou) sestavu nelze přejmenovat!";
        QTest::newRow("system") << false << true << false << true << "JAN"
                                << "Systémovou sestavu nelze přejmenovat!";
        // Maintenance lifts the bar on system reports, and the missing right shows next.
        QTest::newRow("system, maintenance, no right") << false << true << true << true << "JAN"
                                                       << "Nemáte právo editovat sestavy!";
        QTest::newRow("another user") << false << false << false << false << "JAN"
                                      << "Na změnu názvu sestavy: \"Tisk\" nemáte právo.\r\nZměnit název sestavy může "
                                         "pouze její vlastník, nebo správce!";
        // No check objects, so the dialog opens; the queued Cancel makes the result false.
        QTest::newRow("owner") << false << false << false << false << "EVA"
                               << "false";
    }
    void renameDialog()
    {
        QFETCH(bool, fixed);
        QFETCH(bool, system);
        QFETCH(bool, maintenance);
        QFETCH(bool, noRight);
        QFETCH(QString, owner);
        QFETCH(QString, expected);
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"));
        r->fixed = fixed;
        r->isSystem = system;
        r->ownerName = owner;
        if (maintenance)
            SetLoginCommandLine(QStringList { QStringLiteral("REFEKTA"), QStringLiteral("-maintenance") });
        if (noRight)
            p->security->denied << QStringLiteral("Create_edit_delete_report_manager_reports");
        // Used only by the case that gets as far as the dialog; a refused one leaves it unused.
        p->f.dialogs->answerText(QString(), mrCancel);
        QString got;
        const QString failure = failureOf([&] { got = r->renameDialog() ? "true" : "false"; });
        QCOMPARE(failure == QStringLiteral("none") ? got : failure, expected);
    }

    void renameAsks()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"));
        p->report(c, QStringLiteral("Načtená"));
        // A stored report that this manager has not loaded.
        {
            // A second manager writes a report the first one does not know of, so its name can be
            // found only in the database. It is gone at the end of the block, and the row remains.
            auto other = TReportManager::CreateCustom(0, spyClass(), nullptr);
            TReportCategory* same = TReportCategory::CreateCustom(
                other.get(), false, false, c->categoryName, c->categoryTitle, "EVA", false, nullptr, VydejSql);
            TReport::CreateCustom(spyClass(), same, false, false, "COLUMNAL", "Ulozena", "Uložená", "EVA", false, false,
                QString(), false, QString(), nullptr)
                ->storeToDatabase();
        }
        // The same name, only accents differ: nothing changes.
        p->f.dialogs->answerText(QStringLiteral("Tísk"));
        QVERIFY(!r->renameDialog());
        QCOMPARE(r->ReportTitle, QStringLiteral("Tisk"));
        // Four answers for one call: the dialog asks again after a blank title, after a name used
        // in memory and after one found only in the table, and accepts the last.
        p->f.dialogs->answerText(QStringLiteral(" "));
        p->f.dialogs->answerText(QStringLiteral("Načtená"));
        p->f.dialogs->answerText(QStringLiteral("Uložená"));
        p->f.dialogs->answerText(QStringLiteral("Nový tisk"));
        QVERIFY(r->renameDialog());
        QCOMPARE(p->messages(),
            (QStringList { "Název sestavy musí být zadán!",
                "Sestava s názvem: \"Načtená\" již v kategorii: \"Vydeje\" existuje!\nZadejte jiný název.",
                "Sestava s názvem: \"Uložená\" již v kategorii: \"Vydeje\" existuje!\nZadejte jiný název." }));
        // The accent and the blank are dropped from the title, so "Nový tisk" becomes Novytisk.
        QCOMPARE(r->reportName, QStringLiteral("Novytisk"));
        QCOMPARE(r->ReportTitle, QStringLiteral("Nový tisk"));
        QVERIFY(r->modified);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"),
                     QStringLiteral("ReportName = 'Novytisk' AND ReportTitle = 'Nový tisk' AND GModified = 1")),
            1);
        // The row was renamed, not copied: nothing is left under the old name.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName = 'Tisk'")), 0);
        QCOMPARE(p->count(QStringLiteral("SYS_DB_LOG"), QStringLiteral("GSrcDescription = 'Manažer sestav'")), 1);
    }

    void deleteDialog_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("noRight");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("rows");
        // The order here is fixed, the right, then the owner. A refused or declined deletion must
        // leave the row, so rows is 1 in those cases.
        QTest::newRow("fixed first") << true << false << true << "JAN" << false << int(mrYes)
                                     << "Pevnou (systémem definovanou) sestavu nelze zrušit!" << 1;
        QTest::newRow("no right") << false << false << true << "JAN" << false << int(mrYes)
                                  << "Nemáte právo rušit sestavy!" << 1;
        QTest::newRow("another user")
            << false << false << false << "JAN" << false << int(mrYes)
            << "Na zrušení sestavy: \"Tisk\" nemáte právo.\r\nZrušit sestavu může pouze její vlastník, nebo správce!"
            << 1;
        QTest::newRow("No") << false << false << false << "EVA" << false << int(mrNo) << "false" << 1;
        // Unlike editing and renaming, deleting is not barred for system reports; the owner may do
        // it without maintenance.
        QTest::newRow("system, owner") << false << true << false << "EVA" << false << int(mrYes) << "true" << 0;
        QTest::newRow("administrator") << false << false << false << "JAN" << true << int(mrYes) << "true" << 0;
    }
    void deleteDialog()
    {
        QFETCH(bool, fixed);
        QFETCH(bool, system);
        QFETCH(bool, noRight);
        QFETCH(QString, owner);
        QFETCH(bool, admin);
        QFETCH(int, answer);
        QFETCH(QString, expected);
        QFETCH(int, rows);
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"));
        r->fixed = fixed;
        r->isSystem = system;
        r->ownerName = owner;
        p->security->admin = admin;
        if (noRight)
            p->security->denied << QStringLiteral("Create_edit_delete_report_manager_reports");
        // The reply to the confirming question; in the refused cases the question is not reached.
        p->f.dialogs->answerMessage(TModalResult(answer));
        QString got;
        // After "true" the report has been deleted, so r must not be used below this line.
        const QString failure = failureOf([&] { got = r->deleteDialog() ? "true" : "false"; });
        QCOMPARE(failure == QStringLiteral("none") ? got : failure, expected);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), rows);
        // Only the cases that got past the checks asked for confirmation. For them it has to be
        // the sole message.
        if (expected == QStringLiteral("true") || expected == QStringLiteral("false"))
            QCOMPARE(p->messages(), QStringList { "Opravdu si přejete zrušit sestavu s názvem: \"Tisk\" ?" });
    }

    void publicStatus()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"));
        // Publishing has a right of its own, separate from the one for editing.
        p->security->denied << QStringLiteral("Publish_report_manager_reports");
        QCOMPARE(failureOf([&] { r->ChangePublicStatus(); }),
            QStringLiteral("Nemáte právo zveřejňovat/zneveřejňovat sestavy!"));
        p->security->denied.clear();
        // The call reverses the flag, and the report starts as not public, so it becomes public in
        // memory and in the row.
        r->ChangePublicStatus();
        QVERIFY(r->isPublic);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("GPublic = 1")), 1);
        // A statement that fails leaves the flag as the row holds it.
        p->exec(QStringLiteral("CREATE TRIGGER NoPublish BEFORE UPDATE OF GPublic ON SYS_RMRE BEGIN SELECT "
                               "RAISE(ABORT, 'zakázáno'); END"));
        // The trigger aborts the update that would set the flag back. Had the object changed its
        // flag before the statement succeeded, it would now disagree with the row.
        QVERIFY(failureOf([&] { r->ChangePublicStatus(); }) != QStringLiteral("none"));
        QVERIFY(r->isPublic);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("GPublic = 1")), 1);
    }

    void propertiesDialog()
    {
        TReportCategory* c = p->category(QStringLiteral("Výdeje"));
        TReport* r = p->report(c, QStringLiteral("Tisk"));
        p->security->denied << QStringLiteral("Create_edit_delete_report_manager_reports");
        // The check comes before the dialog, so this call leaves no entry in the dialog's log.
        QCOMPARE(failureOf([&] { r->editPropertiesDialog(nullptr, nullptr, {}); }),
            QStringLiteral("Nemáte právo editovat sestavy!"));
        p->security->denied.clear();
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        p->dialogs->answer = false;
        // A cancelled dialog leaves the report unmodified, yet its log entry shows that the
        // container and the panel names arrived.
        QVERIFY(!r->editPropertiesDialog(ccf.get(), nullptr, { "Panel1" }));
        QVERIFY(!r->modified);
        p->dialogs->answer = true;
        QVERIFY(r->editPropertiesDialog(ccf.get(), ccf.get(), { "Panel1", "Panel2" }));
        QCOMPARE(p->dialogs->log,
            (QStringList { "properties Tisk ccf=1 vars=0 Panel1", "properties Tisk ccf=1 vars=1 Panel1,Panel2" }));
        QVERIFY(r->modified);
        // Read from the row again, so the new description is known to be stored and not only held
        // by the report.
        auto row = ReportStore::openReportRow(0, c->categoryName, r->reportName, false, QStringLiteral("test"));
        TGContainerPtr header = TGConfigurationContainer::Create();
        ReportStore::loadReportContents(*row, *header, QStringLiteral("test"));
        QCOMPARE(TReportContents(header.get()).description(), QStringLiteral("Nový popis"));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
