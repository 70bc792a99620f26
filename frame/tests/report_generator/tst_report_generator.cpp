/*
 * Tests the base report generator: building a report definition from a grid, dropping columns the
 * user may not read, editing, printing and previewing without effect, and one preview started from
 * a browser's menu. Two helpers turn definitions into text lists and back, so that most checks
 * compare plain lists. Each test runs against a new Program, which sets up the database, the
 * security and an open query. For the browser test a reporting factory supplies a spy generator,
 * which reports through a global pointer to the Program's own call record.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "foundation/ClockSeam.h"
#include "frame/ABrowser.h"
#include "frame/ReportingInterface.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// OSOBA has four fields, but the query in Program selects three. Plat is left over as a field that
// exists in the table and is missing from the dataset.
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
      Plat { Type = "DECIMAL(10,2)" Title = "Plat" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Grants every right except reading the fields listed in noReadFields. Both field checks consult
// the same list, so asking by field object or by name gives the same answer.
class RightsSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Compared without regard to case. While the list is empty every field is readable; a test
    // fills it before calling the code that checks rights.
    QStringList noReadFields;
    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField* f) const override
    {
        return !noReadFields.contains(f->FieldName(), Qt::CaseInsensitive);
    }
    bool getRightTableFieldRead(const QString&, const QString& f) const override
    {
        return !noReadFields.contains(f, Qt::CaseInsensitive);
    }
    bool getCustomRight(const QString&) const override { return true; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
};

// The columns of a definition, one text each: "name:type:width" for a
// container, "name=value" for a value.
QStringList itemsOf(const TGConfigurationContainer& ccf)
{
    QStringList out;
    for (qint32 i = 0; i < ccf.currentCount(); ++i) {
        const TGConfigurationContainer* e = ccf.currentItems(i);
        // A container without one of the two numbers shows -1, so a missing entry can be told from
        // a stored 0.
        if (e->isContainer())
            out << QStringLiteral("%1:%2:%3")
                       .arg(ccf.currentNames(i))
                       .arg(e->currentGetIntegerDefault(QStringLiteral("TypeOfReportItem"), -1))
                       .arg(e->currentGetIntegerDefault(QStringLiteral("ColumnWidth"), -1));
        else
            out << ccf.currentNames(i) + QLatin1Char('=') + e->asString();
    }
    return out;
}

// A definition in insertion order from items "name:type" (a container) or
// "name=text" (a string value).
TGContainerPtr definitionOf(const QStringList& items)
{
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    // Set before the first item is added, because the tests compare the items in the order given
    // here.
    ccf->SetisUnSortedContainer(true);
    for (const QString& item : items) {
        // The equals sign is looked for first, so a value may contain a colon. "ReportTitle=Osoby"
        // gives eq = 11, the name "ReportTitle" and the value "Osoby". An item that starts with
        // the sign has eq = 0 and is handled as a column.
        if (const int eq = int(item.indexOf(QLatin1Char('='))); eq > 0) {
            ccf->currentSetString(item.left(eq), item.mid(eq + 1), true);
            continue;
        }
        TGContainerPtr column = TGConfigurationContainer::Create();
        // "Radek1:1" yields the type 1. An item without a colon yields an empty section, which
        // toInt turns into 0.
        column->currentSetInteger(QStringLiteral("TypeOfReportItem"), item.section(QLatin1Char(':'), 1).toInt(), true);
        // Any width would do: the tests that use this helper compare either names or the whole
        // definition with its clone.
        column->currentSetInteger(QStringLiteral("ColumnWidth"), 50, true);
        // The container is moved from here, so column must not be used afterwards.
        ccf->currentAddItem(item.section(QLatin1Char(':'), 0, 0), std::move(column));
    }
    return ccf;
}

// What the generator of the test was asked.
struct Calls {
    QStringList log;
    // Text taken during the latest preview, so the test can check it after the generator and its
    // definition are gone. A null definition is recorded as "none".
    QStringList definition;
    int destroyed = 0;
};
// Points to the calls of the living Program. SpyGenerator dereferences it without a check, even in
// its destructor, so its objects must be gone before ~Program clears the pointer.
Calls* g_calls = nullptr;

// Derived from the base and overriding only the preview, so that the
// browser's definition is the base's own.
class SpyGenerator : public TAbstractReportGenerator {
public:
    using TAbstractReportGenerator::TAbstractReportGenerator;
    ~SpyGenerator() override { ++g_calls->destroyed; }
    void CR_PreviewReport(TCustomADODataSet* ds, const QString& name, const QString& original,
        TGConfigurationContainer* ccf, TDBGrid* grid, bool onlySelected, bool rights, TGConfigurationContainer* vars,
        const QString& groups, bool onlySums) override
    {
        // The pointers are logged only as present (1) or null (0), since their addresses differ
        // between runs.
        g_calls->log << QStringLiteral("preview '%1' '%2' ds=%3 grid=%4 selected=%5 rights=%6 vars=%7 groups='%8' "
                                       "sums=%9")
                            .arg(name, original)
                            .arg(ds != nullptr)
                            .arg(grid != nullptr)
                            .arg(onlySelected)
                            .arg(rights)
                            .arg(vars != nullptr)
                            .arg(groups)
                            .arg(onlySums);
        g_calls->definition = ccf ? itemsOf(*ccf) : QStringList { QStringLiteral("none") };
    }
};

// Only fastReportGenerator does anything; the other overrides are empty because the interface has
// to be complete.
class SpyReporting : public IReporting {
public:
    TReportGeneratorClass fastReportGenerator() override
    {
        // A class reference is a name plus a creating function. Nothing is built here; whoever
        // calls the function owns the generator it returns.
        return { QStringLiteral("TSpyGenerator"),
            [](QWidget* owner) { return std::make_unique<SpyGenerator>(owner); } };
    }
    void showReportsBrowser(QWidget*, TGConfigurationContainer*, const QString&, TCustomADODataSet*, TDBGrid*,
        const TReportGeneratorClass&, bool, TGConfigurationContainer*) override
    {
    }
    void getReportsList(const QString&, QStringList&, bool) override { }
    void previewReportByName(const QString&, const QString&, TCustomADODataSet*, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer*, bool) override
    {
    }
    void printReportByName(const QString&, const QString&, TCustomADODataSet*, TDBGrid*, bool,
        const TReportGeneratorClass&, TGConfigurationContainer*, bool, int, int, bool) override
    {
    }
    void showListExports(QWidget*, const QString&, TCustomADODataSet*, TDBGrid*, bool) override { }
};

class GeneratorBrowser : public TAbstractBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSeznamOsobSestav")
public:
    GeneratorBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractBrowser(owner, ccf, id, extra)
    {
    }
    // Not owned; the test points it at the Program's query. It is static because the dataset has
    // to be set before the browser exists, and the creation call has no parameter for it.
    static TCustomADODataSet* s_dataSet;
    TCustomADODataSet* getBrowserDataSet() override { return s_dataSet; }
};
TCustomADODataSet* GeneratorBrowser::s_dataSet = nullptr;

// The surroundings of one test. Construction goes from database to module to security to query,
// each step using the one before.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<RightsSecurity>(*module, QStringLiteral("EVA"));
        // Inserted before the query opens, so the dataset holds exactly one row.
        module->Connection->Execute(
            QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat, Plat) VALUES (1, 'Eva', 'CZ', 10)"));
        query = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        query->setConnection(module->Connection.get());
        query->SQL().setText(QStringLiteral("SELECT ID, Jmeno, Stat FROM OSOBA ORDER BY ID"));
        query->Open();
        g_calls = &calls;
    }
    ~Program()
    {
        // The browser goes first, while the query, ccf and g_calls it may reach are still there.
        // Left to the members' own order, ccf would be destroyed before it, being declared later.
        browser.reset();
        query.reset();
        // The factory is global, so without this the spy would still be installed for the next
        // test.
        SetReportingFactory(nullptr);
        g_calls = nullptr;
    }

    // Declared first and therefore destroyed last, after the module and the query that work on its
    // database.
    Fixture f;
    std::unique_ptr<TestModule> module;
    RightsSecurity* security = nullptr;
    std::unique_ptr<TADOQuery> query;
    std::unique_ptr<GeneratorBrowser> browser;
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    Calls calls;
};

} // namespace

class TestReportGenerator : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so rights and
    // recorded calls never carry over.
    void init() { p = std::make_unique<Program>(); }
    void cleanup() { p.reset(); }

    void definitionFromGrid()
    {
        TDBGrid grid;
        grid.Columns().setState(TDBGridColumns::csCustomized);
        const QList<std::pair<QString, int>> columns { { "Jmeno", 120 }, { "ID", 40 }, { "Stat", 75 } };
        for (const auto& [name, width] : columns) {
            TColumn* c = grid.Columns().Add();
            c->setFieldName(name);
            c->setWidth(width);
        }
        // Hides ID. The expected list still has "ID:0:40", so visibility does not decide whether a
        // column enters the definition.
        grid.Columns()[1]->setVisible(false);
        TAbstractReportGenerator generator;
        TGContainerPtr ccf = generator.CR_CreateReportCCFFromDBGrid(QStringLiteral("Seznam osob"), &grid);
        QVERIFY(ccf);
        QVERIFY(ccf->isUnSortedContainer());
        // Columns come in grid order with type 0 and their own width, and the title follows as the
        // last item.
        QCOMPARE(itemsOf(*ccf), (QStringList { "Jmeno:0:120", "ID:0:40", "Stat:0:75", "ReportTitle=Seznam osob" }));
        QCOMPARE(ccf->currentGetString(QStringLiteral("ReportTitle")), QStringLiteral("Seznam osob"));
    }

    void definitionWithoutGridOrColumns()
    {
        TAbstractReportGenerator generator;
        // No grid gives a null result, whereas a grid without columns, below, gives a definition
        // holding just the title.
        QVERIFY(!generator.CR_CreateReportCCFFromDBGrid(QStringLiteral("Nic"), nullptr));
        TDBGrid grid;
        TGContainerPtr ccf = generator.CR_CreateReportCCFFromDBGrid(QStringLiteral("Prázdná"), &grid);
        QVERIFY(ccf);
        QCOMPARE(itemsOf(*ccf), QStringList { "ReportTitle=Prázdná" });
    }

    void adjustAccordingRights_data()
    {
        QTest::addColumn<QStringList>("definition");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<QStringList>("expected"); // names left, in order
        QTest::newRow("all readable") << QStringList { "ID:0", "Jmeno:0", "Stat:0" } << QStringList()
                                      << QStringList { "ID", "Jmeno", "Stat" };
        QTest::newRow("unreadable field dropped")
            << QStringList { "ID:0", "Jmeno:0", "Stat:0" } << QStringList { "Jmeno" } << QStringList { "ID", "Stat" };
        // Nothing is unreadable here; Plat goes because the query does not select it.
        QTest::newRow("field the dataset lacks dropped")
            << QStringList { "ID:0", "Plat:0", "Stat:0" } << QStringList() << QStringList { "ID", "Stat" };
        // Only type 0 items are checked against the dataset. Radek1 and Mezera are no fields of it
        // and stay because their types are 1 and 2, while Plat with type 0 is dropped.
        QTest::newRow("other items and values stay")
            << QStringList { "ReportTitle=Osoby", "Jmeno:0", "Radek1:1", "Stat:2", "Plat:0", "Mezera:2", "ID:0" }
            << QStringList { "Jmeno", "ID" } << QStringList { "ReportTitle", "Radek1", "Stat", "Mezera" };
        // Neighbouring removals show that deleting an item during the walk does not skip the one
        // after it.
        QTest::newRow("every column dropped, consecutive")
            << QStringList { "Jmeno:0", "Stat:0", "Chybi:0" } << QStringList { "Jmeno", "Stat" } << QStringList();
    }
    void adjustAccordingRights()
    {
        QFETCH(QStringList, definition);
        QFETCH(QStringList, unreadable);
        QFETCH(QStringList, expected);
        p->security->noReadFields = unreadable;
        TGContainerPtr ccf = definitionOf(definition);
        TAbstractReportGenerator generator;
        // Changes the definition in place, so the names are read from the same container
        // afterwards.
        generator.CR_AdjustReportAccordingRights(ccf.get(), p->query.get());
        QStringList names;
        for (qint32 i = 0; i < ccf->currentCount(); ++i)
            names << ccf->currentNames(i);
        QCOMPARE(names, expected);
    }

    void baseEditsAnswerTrueAndChangeNothing()
    {
        TGContainerPtr ccf = definitionOf({ "ID:0", "Jmeno:0", "ReportTitle=Osoby" });
        // A deep enough copy to compare with after the calls, which receive the original by
        // pointer.
        const TGContainerPtr before = ccf->clone();
        TGContainerPtr vars = TGConfigurationContainer::Create();
        TGContainerPtr settings = TGConfigurationContainer::Create();
        int saves = 0;
        // Counts its calls; the base must answer true without ever saving.
        const TSaveReportHandler save = [&saves] { ++saves; };
        std::unique_ptr<TAbstractReportGenerator> g = AbstractReportGeneratorClass().create(nullptr);
        QCOMPARE(AbstractReportGeneratorClass().ClassName, QStringLiteral("TAbstractReportGenerator"));
        TCustomADODataSet* ds = p->query.get();
        QVERIFY(g->DR_EditReport(ds, "A", "B", ccf.get(), nullptr, false, vars.get(), true, save));
        QVERIFY(g->CR_EditReport(ds, "A", "B", ccf.get(), nullptr, false, true, vars.get(), true, save));
        QVERIFY(g->OLAP_Edit(settings.get(), ds, "A", "B", ccf.get(), vars.get(), true, save));
        // The same answer is expected without a dataset, names, variables or save handler.
        QVERIFY(g->DR_EditReport(nullptr, {}, {}, ccf.get(), nullptr, false, nullptr, false, {}));
        QVERIFY(ccf->currentIsEqual(before.get()));
        QCOMPARE(saves, 0);
        QCOMPARE(settings->currentCount(), 0);
    }

    void basePrintsAndPreviewsNothing()
    {
        TGContainerPtr ccf = definitionOf({ "ID:0", "ReportTitle=Osoby" });
        const TGContainerPtr before = ccf->clone();
        TGContainerPtr vars = TGConfigurationContainer::Create();
        TDBGrid grid;
        TAbstractReportGenerator g;
        TCustomADODataSet* ds = p->query.get();
        g.DR_PrintReport(ds, "A", "B", ccf.get(), &grid, false, vars.get(), true, 0, 1);
        g.DR_PreviewReport(ds, "A", "B", ccf.get(), &grid, false, vars.get());
        g.CR_PrintReport(ds, "A", "B", ccf.get(), &grid, false, true, vars.get(), "ID", true, true, 0, 2);
        g.CR_PreviewReport(ds, "A", "B", ccf.get(), &grid, false, true, vars.get(), "ID", false);
        QVERIFY(p->f.dialogs->dialogs.isEmpty());
        QVERIFY(p->f.dialogs->messages.isEmpty());
        QVERIFY(p->f.dialogs->shown.isEmpty());
        QVERIFY(ccf->currentIsEqual(before.get()));
        // The query still stands on the row it was opened on.
        QCOMPARE(p->query->RecNo(), 1);
    }

    void generatorKeepsItsOwner()
    {
        QWidget owner;
        std::unique_ptr<TAbstractReportGenerator> g = AbstractReportGeneratorClass().create(&owner);
        QCOMPARE(g->Owner(), &owner);
        QCOMPARE(TAbstractReportGenerator().Owner(), nullptr);
        // Both names refer to the one class reference.
        static_assert(std::is_same_v<TAbstractReportGeneratorClass, TReportGeneratorClass>);
    }

    void browserAutomaticReportUsesTheBase()
    {
        // Installed before the browser is created and removed again by ~Program.
        SetReportingFactory([] { return std::make_unique<SpyReporting>(); });
        GeneratorBrowser::s_dataSet = p->query.get();
        p->browser.reset(TAbstractBrowser::Create<GeneratorBrowser>(nullptr, p->ccf.get(), QString()));
        GeneratorBrowser& b = *p->browser;
        b.setWindowTitle(QStringLiteral("Osoby"));
        TDBGridColumns& columns = b.DBGrid->Columns();
        QCOMPARE(columns.Count(), 3);
        columns[0]->setWidth(33);
        columns[1]->setWidth(140);
        columns[2]->setWidth(61);
        // Stat is hidden but still expected in the definition, as in the test with a bare grid.
        // The three widths differ so that each can be traced to its column.
        columns[2]->setVisible(false);
        QVERIFY(!b.PopupMenuReports->actions().isEmpty());
        // The first action is the automatic report. The checks follow directly, so the preview has
        // to finish within trigger.
        b.PopupMenuReports->actions().first()->trigger();
        QCOMPARE(p->calls.log,
            QStringList { "preview 'Automaticky gen. sestava podle nast. sloupců' '' ds=1 grid=1 selected=0 "
                          "rights=1 vars=1 groups='' sums=0" });
        // The title is the window title "Osoby" followed by " - Implicitní nastavení".
        QCOMPARE(p->calls.definition,
            (QStringList { "ID:0:33", "Jmeno:0:140", "Stat:0:61", "ReportTitle=Osoby - Implicitní nastavení" }));
        // The generator lives for one preview and is already destroyed when trigger returns, while
        // the browser still exists.
        QCOMPARE(p->calls.destroyed, 1);
    }
};

// Supplies main with the application object that the widgets need. The moc include after it is
// required because classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(TestReportGenerator)
#include "tst_report_generator.moc"
