/*
 * Drives an SQL-composing data browser against SQLite and, where one can be created, Firebird, and
 * compares the SQL text, the rows, the messages and the report variables it yields. A case picks
 * its engine, fills the settings, rights and knobs, makes a query and then a browser over it, and
 * only then acts on the browser, because filters, orderings and knobs are read while the browser
 * is being made. The two connections live as long as the whole run and are swapped in and out of
 * the one data module. Settings, rights, filters and recorded messages are renewed before each
 * case, and the rows of the tables are shared by them all.
 */
#include "database/tests/TestFirebirdDatabase.h"

#include "database/ContainerText.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "frame/ABrForm.h"
#include "frame/ACSBrws.h"
#include "frame/ADModule.h"
#include "frame/DbGrFilterS.h"
#include "frame/OrdGrpSet.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

const QString App = QStringLiteral("TESTAPP");

// Names the same two tables and columns that prepare() creates; a column added in one place
// belongs in the other too. It is loaded once, in initTestCase(), and serves both engines.
const QString StructureText = QStringLiteral(R"x(
dbStructureCCF {
  OSOBA {
    Title = "Osoby"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      Jmeno { Type = "varchar(30)" Title = "Jméno" }
      Stat { Type = "varchar(10)" Title = "Stát" }
      Vaha { Type = "FLOAT" Title = "Váha" }
      Narozen { Type = "DATE" Title = "Narozen" }
      Prichod { Type = "TIME" Title = "Příchod" }
      Zapis { Type = "TIMESTAMP" Title = "Zápis" }
    ]
  }
  POLOZKA {
    Title = "Položky"
    Number = 2
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
      OsobaID { Type = "INTEGER" Title = "Osoba" }
      Nazev { Type = "varchar(30)" Title = "Název" }
    ]
  }
}
FMDBReplicaType = 0
FDatabaseVersionTimeStamp = datetime 0
FReportsVersionTimeStamp = datetime 0
FRestructuringUncompleted = 0
FUncompleteRestructuringApplicationCode = ""
)x");

// The persons of every case: names in three cases of one prefix, a quote,
// two states for the row restriction, and dates and times around one day.
void prepare(TADOConnection& c, bool firebird)
{
    // One DDL text runs on both engines, so it has to keep to types that SQLite and Firebird both
    // accept.
    c.Execute(QStringLiteral("CREATE TABLE OSOBA (ID INTEGER NOT NULL PRIMARY KEY, Jmeno VARCHAR(30), Stat "
                             "VARCHAR(10), Vaha DOUBLE PRECISION, Narozen DATE, Prichod TIME, Zapis TIMESTAMP)"));
    c.Execute(
        QStringLiteral("CREATE TABLE POLOZKA (ID INTEGER NOT NULL PRIMARY KEY, OsobaID INTEGER, Nazev VARCHAR(30))"));
    // SQLite gets dates as text with a zero time, so day(2024, 3, 5) is stored as '2024-03-05
    // 00:00:00'. This must match, character for character, the literal that the browser writes for
    // SQLite, since there the comparison is one of texts.
    auto day = [&](int y, int m, int d) -> QVariant {
        return firebird ? QVariant(QDate(y, m, d))
                        : QVariant(QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    };
    // A time for SQLite is text carrying the day 1899-12-30: time(8, 30) becomes '1899-12-30
    // 08:30:00', the form literalsOfTheEngine_data() expects in the condition.
    auto time = [&](int h, int m) -> QVariant {
        return firebird ? QVariant(QTime(h, m))
                        : QVariant(QStringLiteral("1899-12-30 ") + QTime(h, m).toString(QStringLiteral("HH:mm:ss")));
    };
    // The first argument is a day of March 2024, so stamp(5, 23, 59) is the last minute of 5
    // March.
    auto stamp = [&](int d, int h, int m) -> QVariant {
        const QDateTime v(QDate(2024, 3, d), QTime(h, m));
        return firebird ? QVariant(v) : QVariant(v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    const QVariant null;
    // The expected ID lists of the cases below hang on these values. The time stamps sit on the
    // edges of 5 March: rows 1 and 2 are its first and last minute, row 4 is the minute before and
    // row 3 the midnight after. Weights 1.5 and 15.0 both occur, so a decimal comma that got lost
    // would find the wrong row.
    const QVariantList rows[] = {
        { 1, QStringLiteral("Novák"), QStringLiteral("CZ"), 1.5, day(2024, 3, 5), time(8, 30), stamp(5, 0, 0) },
        { 2, QStringLiteral("NOVOTNÝ"), QStringLiteral("CZ"), 2.25, day(2024, 3, 6), time(9, 0), stamp(5, 23, 59) },
        { 3, QStringLiteral("novotná"), QStringLiteral("SK"), 3.0, day(2024, 3, 4), time(8, 31), stamp(6, 0, 0) },
        { 4, QStringLiteral("Dvořák"), QStringLiteral("CZ"), 1.25, day(2024, 3, 7), null, stamp(4, 23, 59) },
        { 5, QStringLiteral("O'Brien"), QStringLiteral("SK"), null, null, time(10, 0), stamp(5, 10, 15) },
        { 6, QStringLiteral("Marie Nováková"), QStringLiteral("CZ"), 15.0, day(2024, 3, 5), null, null },
    };
    for (const QVariantList& r : rows)
        c.Execute(QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Stat, Vaha, Narozen, Prichod, Zapis) VALUES (?, ?, ?, "
                                 "?, ?, ?, ?)"),
            r);
    // Person 1 has two items, person 2 has one and the others have none, which gives
    // detailRecountsAfterScroll() its counts of two, one and nothing.
    for (const QVariantList& r : { QVariantList { 1, 1, QStringLiteral("a") },
             QVariantList { 2, 1, QStringLiteral("b") }, QVariantList { 3, 2, QStringLiteral("c") } })
        c.Execute(QStringLiteral("INSERT INTO POLOZKA (ID, OsobaID, Nazev) VALUES (?, ?, ?)"), r);
}

// Every right, no administrator: the row restriction comes from the
// restriction texts the test writes into DBRightsCCF.
class CSBSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightTableEdit(const QString&) const override { return true; }
    bool getRightTableInsert(const QString&) const override { return true; }
    bool getRightTableDelete(const QString&) const override { return true; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return true; }
};

// A data module that connects to whatever connection string the test hands it and supplies the
// permissive security class above.
class CSBModule : public TAbstractDataModule {
public:
    explicit CSBModule(const QString& connectionString)
        : m_cs(connectionString)
    {
    }
    TSecurityClass getSecurityClass() override { return SecurityClassOf<CSBSecurity>(); }
    bool checkMaintenanceLock() override { return false; }
    // Both arguments are ignored. What is opened is the inherited Connection, the same member that
    // useEngine() later exchanges for the one of the other engine.
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(m_cs);
        Connection->Open();
        return 2;
    }

private:
    QString m_cs;
};

// Named filters by name; the actual one as the test sets it.
class Filters : public IBrowserFilter {
public:
    // A QMap keeps its keys sorted, so the list of names comes out in key order and not in the
    // order of insertion.
    QMap<QString, QString> conditions;
    QString actual;
    // Fills the list and returns the position of the actual filter in it, or -1 when the actual
    // name is empty or not among the conditions.
    int GetFiltersList(QStringList& list) const override
    {
        list = conditions.keys();
        return int(list.indexOf(actual));
    }
    QString GetActualFilter() const override { return actual; }
    void SetActualFilter(const QString& value) override { actual = value; }
    void ExecuteListFilterDialog(TGConfigurationContainer*) override { }
    // An unknown or empty name yields an empty condition, not an error, so a browser without an
    // actual filter simply gets nothing to add.
    QString GetQueryFilter(const QString& name, const TGConfigurationContainer*) const override
    {
        return conditions.value(name);
    }
};

// Written by TestForm and read by onlyOriginalOrder(); init() empties it, so entries do not leak
// between cases.
QStringList g_log;

// Stands in for the edit form that a browser opens, so that opening it can be observed without a
// window.
class TestForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSBTestForm")
public:
    TestForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
    {
    }
    // Records the mode and answers at once as a cancelled dialog. No modal loop starts, so a
    // double click in a test returns immediately.
    int showBrowserForm(int mode) override
    {
        g_log << QStringLiteral("form %1").arg(mode);
        return mrCancel;
    }
};

// Answers for the virtual methods that CSBrowser overrides, gathered in one place so that a test
// can set them before the browser exists.
struct Knobs {
    // Not owned; the test or its fixture keeps the dataset alive longer than the browser.
    TCustomADODataSet* dataSet = nullptr;
    QString staticFilter;
    bool onlyOriginalOrder = false;
    // Unset means that the inherited method decides. A set value wins even when it is an empty
    // string, which is how composition() switches the user's quick filters off.
    std::optional<QString> userWhere;
};
// Each browser copies this while it is constructed. A test therefore sets it before calling
// browser(), and changes b->knobs to influence a browser that already exists.
Knobs g_knobs;

// The browser under test: the base class with its questions to a concrete browser answered from
// the knobs. The ClassName given here turns up in the refusal text that fieldsMadeWithoutRows()
// compares.
class CSBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Osoby")
public:
    // The knobs are copied after the base constructor has run, and virtual calls made inside a
    // base constructor do not reach these overrides. The knobs can thus serve only work that is
    // done once construction is complete.
    CSBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractClientServerBrowser(owner, ccf, id, extra)
        , knobs(g_knobs)
    {
    }
    Knobs knobs;
    TCustomADODataSet* getBrowserDataSet() override { return knobs.dataSet; }
    QString getStaticFilter() override { return knobs.staticFilter; }
    bool onlyOriginalOrder() override { return knobs.onlyOriginalOrder; }
    TBrowserFormClass getBrowserFormClass() override { return TBrowserFormClass::of<TestForm>(); }
    QString getUserFastFilterWhere() override
    {
        return knobs.userWhere ? *knobs.userWhere : TAbstractClientServerBrowser::getUserFastFilterWhere();
    }
    // Gives null when no factory was installed or when it made another type. Callers use the
    // result unchecked, so they need the factory from init().
    Filters* filters() const { return dynamic_cast<Filters*>(filter.get()); }
};

// Reads through the whole dataset and leaves its cursor at the end. The IDs are sorted, so the
// result says which rows are there but nothing about their order; cases that check order or cursor
// position read the current record instead. Duplicates stay in the list, so a row returned twice
// would show.
QList<int> idsOf(TCustomADODataSet& ds)
{
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids << ds.FieldByName(QStringLiteral("ID")).AsInteger();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns the text of the exception, or an empty string when nothing was thrown. Exceptions not
// derived from std::exception pass through to the caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Line breaks as "\n" (messages() writes them so).
const QString SQLBox = QStringLiteral(
    "Chyba při aktivaci nového SQL dotazu.\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!\n\n");

} // namespace

// The fixture owns the module, both connections and the query, while the test functions own their
// browsers as locals. A browser is thus gone before cleanup() drops the query it works on.
class TestCSBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Names the engine that module->Connection belongs to at the moment; it has to change together
    // with every swap.
    QString engineNow;
    std::unique_ptr<CSBModule> module;
    // The connection that is not in use. It is null until a Firebird row first runs, and
    // afterwards holds whichever of the two is not in the module.
    std::unique_ptr<TADOConnection> otherConnection;
    // Shared with the global dialog service, so that messages() can read what the browser
    // reported.
    std::shared_ptr<TScriptedDialogService> dialogs;
    // Browsers receive a raw pointer to this container, so it must outlive them; init() replaces
    // it only between cases.
    TGContainerPtr settings;
    // Copied into each filter object when the factory runs. A case may still add a condition, as
    // long as it does so before calling browser().
    QMap<QString, QString> filterConditions;
    std::unique_ptr<TADOQuery> query;

    // The module on the row's engine; false when the engine is absent.
    bool useEngine(const QString& engine)
    {
        if (engine != engineNow) {
            // The Firebird database is made on first need and then kept. The run starts on SQLite,
            // so the first differing name is always the Firebird one.
            if (!otherConnection) {
                QString why;
                const QString cs = testdb::createFirebirdDatabase(QStringLiteral("csb"), why);
                if (cs.isEmpty()) {
                    // A skip raised in a helper ends only that helper in Qt Test. The false
                    // returned next is what makes the test function itself return; engineNow stays
                    // as it was, so the next Firebird row tries again.
                    testdb::skipOrFail(why, __FILE__, __LINE__);
                    return false;
                }
                otherConnection = std::make_unique<TADOConnection>();
                otherConnection->setConnectionString(cs);
                otherConnection->Open();
                prepare(*otherConnection, true);
            }
            // Exchanges the two connections, so each engine gets its tables and rows once. After
            // the first Firebird row the SQLite connection waits in otherConnection, and the next
            // SQLite row swaps it back.
            std::swap(module->Connection, otherConnection);
            engineNow = engine;
        }
        // Set on each call, even when the engine stays the same, so that row restrictions are
        // written in the dialect of the connection now in use.
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(
            engine == QLatin1String("Firebird") ? cdtFirebird : cdtSQLite));
        return true;
    }
    // Rows of the state "CZ" only.
    void restrictToCzech()
    {
        // Builds the path OSOBA / Stat / __RESTRICTION__ = "CZ" from the leaf upwards, because
        // each container is moved into its parent and cannot be reached through its own pointer
        // afterwards. The cases call this before browser(); init() replaces the whole rights
        // container, so the restriction lasts for one case.
        TGConfigurationContainer* node = module->security->DBRightsCCF.get();
        TGContainerPtr table = TGConfigurationContainer::Create();
        TGContainerPtr field = TGConfigurationContainer::Create();
        field->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("CZ"), true);
        table->currentAddItem(QStringLiteral("Stat"), std::move(field));
        node->currentAddItem(QStringLiteral("OSOBA"), std::move(table));
    }
    // Replaces the previous query and destroys it, so no browser may still be using that one. The
    // new query is handed over closed, and opening it is left to the browser. Its name, Q_Osoby,
    // is part of the message expected in prefixPatterns().
    TADOQuery* newQuery(const QString& sql)
    {
        query = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoby"));
        query->setConnection(module->Connection.get());
        query->SQL().setText(sql);
        return query.get();
    }
    // The dataset has to be in g_knobs before Create() runs, since the new browser takes its copy
    // there. The caller owns the result and must let it go before the query and the settings.
    std::unique_ptr<CSBrowser> browser(TCustomADODataSet* ds, void* extra = nullptr)
    {
        g_knobs.dataSet = ds;
        return std::unique_ptr<CSBrowser>(TAbstractBrowser::Create<CSBrowser>(nullptr, settings.get(), {}, extra));
    }
    // The list runs from init() onwards in the order of the messages, and reading does not empty
    // it. A check for no messages at the end of a case therefore covers its earlier steps too.
    QStringList messages() const
    {
        QStringList texts;
        for (const TMessageRequest& m : dialogs->messages)
            texts << QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return texts;
    }
    // A quick search typed into the edit and run at once.
    static void search(CSBrowser& b, const QString& text)
    {
        b.QuickSearchEdit->setText(text);
        b.runQuickSearch();
    }
    static QString reportVariable(CSBrowser& b, const QString& name)
    {
        TGContainerPtr vars = TGConfigurationContainer::Create();
        b.addReportVariables(vars.get());
        return vars->currentGetStringDefault(name, QStringLiteral("<none>"));
    }
    // One quick filter of the user with the condition.
    void storeQuickFilter(const QString& name, const QString& sql)
    {
        // Writes the filter into the settings, where a browser finds it while it is being made, so
        // this must come before browser(). Cases that want a filter to appear later add it to
        // b->userFilterSettings instead.
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("UserFastFilters"));
        node->SetisUnSortedContainer(true);
        TUserFilterManager manager(node);
        const int i = manager.AddFilter(name);
        manager.GetUserFilterItem(i)->filtersql = sql;
        manager.SaveToCcf(node);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TAbstractDataModule::setApplicationID(App);
        // Create() also connects, through connectToDatabase(), so the next statement can already
        // use the open Connection.
        module = TAbstractDataModule::Create<CSBModule>(
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("csb.db")));
        prepare(*module->Connection, false);
        // The structure comes from the text above, not from the database, and is loaded once,
        // since the module stays the same when the connections are swapped.
        module->structure->loadFromCCF(ReadContainerText(StructureText, QStringLiteral("structure")).get());
        engineNow = QStringLiteral("SQLite");
    }
    void cleanupTestCase()
    {
        // The module logs its end on its own database.
        if (engineNow != QLatin1String("SQLite"))
            std::swap(module->Connection, otherConnection);
        module.reset();
        // By now this holds the Firebird connection, or nothing if no Firebird row ever ran.
        otherConnection.reset();
        TSecurity::setRestrictionBuilder(nullptr);
    }
    // Gives each data row fresh settings, rights, knobs and messages. Only the module, the
    // connections and the table contents carry over, so a case must not change the stored rows.
    void init()
    {
        g_log.clear();
        g_knobs = Knobs();
        dialogs = std::make_shared<TScriptedDialogService>();
        // Messages are recorded instead of shown, so that no box waits for a user.
        SetDialogService(dialogs);
        settings = TGConfigurationContainer::Create();
        // unionRestricted() turns this on, and an administrator is not subject to row
        // restrictions, so it has to be put back for the next case.
        module->security->admin = false;
        module->security->DBRightsCCF = TGConfigurationContainer::Create();
        filterConditions = {
            { QStringLiteral("Dobrý"), QStringLiteral("OSOBA.ID > 1") },
            { QStringLiteral("Chybný"), QStringLiteral("NoSuchColumn = 1") },
        };
        // The factory reads filterConditions when a browser is made, not now. The filter objects
        // start without an actual name, so a new browser has no named filter active unless a case
        // installs a factory of its own.
        SetBrowserFilterFactory([this](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) -> std::unique_ptr<IBrowserFilter> {
            auto f = std::make_unique<Filters>();
            f->conditions = filterConditions;
            return f;
        });
    }
    // Qt Test calls this after a failed or skipped row as well. The factory refers to this object
    // and the query belongs to the case, so neither is left behind.
    void cleanup()
    {
        SetBrowserFilterFactory(nullptr);
        SetDialogService(nullptr);
        query.reset();
    }

    // ---------------------------------------------------------------- composition

    void composition_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("staticFilter");
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("quick");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("lines");
        // The order by clause of the author is missing from the expected lines: the order part of
        // the browser takes its place, and here that part is empty.
        QTest::newRow("author's where and a static filter")
            << "select ID, Jmeno from OSOBA where ID > 1 order by Jmeno"
            << "Stat = 'CZ'"
            << ""
            << ""
            << ""
            << ""
            << "" << QStringList { "select ID, Jmeno", "from OSOBA", "where ( ID > 1 ) and ( Stat = 'CZ' )" };
        // The numbers 1 to 6 mark the fixed sequence: author, static filter, row restriction,
        // named filter, quick search, user's quick filter. Each is wrapped in its own brackets, so
        // an "or" inside one part cannot reach into its neighbours.
        QTest::newRow("every part in its order")
            << "select ID from OSOBA where A = 1"
            << "B = 2"
            << "R = 3"
            << "F = 4"
            << "Q = 5"
            << "U = 6"
            << "Jmeno desc"
            << QStringList { "select ID", "from OSOBA",
                   "where ( A = 1 ) and ( B = 2 ) and ( R = 3 ) and ( F = 4 ) and ( Q = 5 ) and ( U = 6 )",
                   "order by Jmeno desc" };
        // A part that is empty leaves no brackets and no stray "and" behind.
        QTest::newRow("empty parts skipped")
            << "select ID from OSOBA"
            << ""
            << ""
            << "F = 4"
            << ""
            << "U = 6"
            << "" << QStringList { "select ID", "from OSOBA", "where ( F = 4 ) and ( U = 6 )" };
        // The filter joins the where clause of the first select. The union tail follows as one
        // line without it, and its closing "order by 1" gives way to the order part of the
        // browser.
        QTest::newRow("group, having and union kept")
            << "select Stat, count(*) from OSOBA where ID > 0 group by Stat having count(*) > 0 union select "
               "Stat, 0 from OSOBA order by 1"
            << ""
            << ""
            << "F = 4"
            << ""
            << ""
            << "Stat"
            << QStringList { "select Stat, count(*)", "from OSOBA", "where ( ID > 0 ) and ( F = 4 )", "group by Stat",
                   "having count(*) > 0", "union select Stat, 0 from OSOBA", "order by Stat" };
        QTest::newRow("nothing but the clauses") << "select * from OSOBA"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "" << QStringList { "select *", "from OSOBA" };
    }
    // Only text is composed and nothing is executed, so the parts may use columns such as A or R
    // that no table has. The browser is first made on a plain valid query, and its parts are then
    // overwritten one by one.
    void composition()
    {
        QFETCH(QString, sql);
        QFETCH(QString, staticFilter);
        QFETCH(QString, restriction);
        QFETCH(QString, named);
        QFETCH(QString, quick);
        QFETCH(QString, user);
        QFETCH(QString, order);
        QFETCH(QStringList, lines);
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        g_knobs.userWhere = QString();
        auto b = browser(newQuery(QStringLiteral("select * from OSOBA")));
        b->originalSQL = QStringList { sql };
        // An empty select part is the sign that originalSQL still has to be split; without this
        // the parts of the plain query would remain.
        b->originalSelectPart.clear();
        b->knobs.staticFilter = staticFilter;
        b->knobs.userWhere = user;
        b->dataSetRestrictionFilter = restriction;
        b->currentFilterWherePart = named;
        b->currentQuickSearchWherePart = quick;
        b->currentOrderByPart = order;
        b->decomposeOriginalSQL();
        QStringList composed;
        b->composeSQL(composed);
        QCOMPARE(composed, lines);
    }

    // The saved SQL is split once and its parts are then reused; a new text in originalSQL counts
    // only after originalSelectPart has been emptied.
    void savedSQLSplitOnce()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA where ID < 3")));
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2 }));
        // The select part is still filled from the first split, so the next apply keeps ID < 3 and
        // returns rows 1 and 2, not 5 and 6.
        b->originalSQL = QStringList { QStringLiteral("select ID, Jmeno from OSOBA where ID > 4") };
        QVERIFY(b->applyWhereAndOrder());
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2 }));
        // Now the text is split again, and ID > 4 leaves rows 5 and 6.
        b->originalSelectPart.clear();
        QVERIFY(b->applyWhereAndOrder());
        QCOMPARE(idsOf(*query), (QList<int> { 5, 6 }));
        QCOMPARE(b->originalWherePart, QStringLiteral("ID > 4"));
    }

    // With the author's order fixed, the order menu is empty, its action is disabled and no order
    // settings exist.
    void onlyOriginalOrder()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        g_knobs.onlyOriginalOrder = true;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA where ID < 4 order by ID desc")));
        QVERIFY(query->SQL().Text().contains(QStringLiteral("order by ID desc")));
        query->First();
        // Of rows 1 to 3 in descending order the first is 3. idsOf() would not do here, since it
        // sorts.
        QCOMPARE(query->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
        QVERIFY(b->PopupMenuOrderSetting->actions().isEmpty());
        QVERIFY(!b->A_OrderSetting->isEnabled());
        QVERIFY(!b->orderSettings);
        QCOMPARE(b->nameOfSearchedField, QStringLiteral("ID"));
        // In orderingByTitle() the same two calls change the order. Here they end in the edit form
        // instead, and the SQL keeps its order by clause.
        b->DBGridTitleClick(b->DBGrid->Columns()[1]);
        b->DBGridDblClick();
        QCOMPARE(g_log, QStringList { QStringLiteral("form %1").arg(TAbstractBrowserForm::bfmEdit) });
        QVERIFY(query->SQL().Text().contains(QStringLiteral("order by ID desc")));
    }

    void failingCompositionReopensPrevious_data() { testdb::EngineConnections::addRows(); }
    // When the newly composed SQL cannot be opened, applyWhereAndOrder() reports it, returns false
    // and opens the previous text again, so the user keeps a working list.
    void failingCompositionReopensPrevious()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA")));
        g_knobs.staticFilter.clear();
        const QString before = query->SQL().Text();
        // The browser has its own copy of the knobs, so the bad filter is set there and not in
        // g_knobs.
        b->knobs.staticFilter = QStringLiteral("NoSuchColumn = 1");
        QVERIFY(!b->applyWhereAndOrder());
        QCOMPARE(messages().size(), 1);
        // The fixed text must be followed by something more, the reason for the failure, whose
        // wording depends on the engine and is not compared.
        QVERIFY2(messages()[0].startsWith(SQLBox) && messages()[0].size() > SQLBox.size(), qPrintable(messages()[0]));
        QVERIFY(query->Active());
        QCOMPARE(query->SQL().Text(), before);
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 3, 4, 5, 6 }));
    }

    // ---------------------------------------------------------------- quick search

    void quickSearch_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("substring");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("message");
        // The full list stands for a search that was refused or could not be read: the rows stay
        // as they were.
        const QList<int> all { 1, 2, 3, 4, 5, 6 };
        for (const QString& e : testdb::EngineConnections::names()) {
            // Puts the engine in front of the row name and in the first column, so each search
            // runs on both engines with the same expectation.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
            };
            // Rows 1 to 3 hold the prefix as Nov, NOV and nov. Row 6 contains "Nov" too, but not
            // at the start, so it stays out.
            row("prefix lower case") << "Jmeno"
                                     << "nov" << false << QList<int> { 1, 2, 3 } << "";
            row("prefix capital first") << "Jmeno"
                                        << "Nov" << false << QList<int> { 1, 2, 3 } << "";
            row("prefix upper case") << "Jmeno"
                                     << "NOVOT" << false << QList<int> { 2, 3 } << "";
            row("substring") << "Jmeno"
                             << "ová" << true << QList<int> { 1, 6 } << "";
            row("substring in any case") << "Jmeno"
                                         << "OTN" << true << QList<int> { 2, 3 } << "";
            // A percent sign that the user types is passed on as a wildcard, so the pattern ends
            // up as %ák% and also finds the middle of "Nováková".
            row("typed wildcard") << "Jmeno"
                                  << "%ák" << false << QList<int> { 1, 4, 6 } << "";
            row("single quote") << "Jmeno"
                                << "O'B" << false << QList<int> { 5 } << "";
            row("integer") << "ID"
                           << "2" << false << QList<int> { 2 } << "";
            row("letter in an integer") << "ID"
                                        << "x2" << false << all << "Špatně zadané číslo!";
            // The comma is the decimal separator: 1,5 finds the weight 1.5 in row 1 and not the
            // 15.0 in row 6. The row after next shows that a point is refused with a message.
            row("decimal comma") << "Vaha"
                                 << "1,5" << false << QList<int> { 1 } << "";
            row("decimal point") << "Vaha"
                                 << "1.5" << false << all << "Špatně zadané číslo!";
            row("time") << "Prichod"
                        << "8:30" << false << QList<int> { 1 } << "";
            row("date") << "Narozen"
                        << "5.3.2024" << false << QList<int> { 1, 6 } << "";
            // A date that cannot be read changes nothing and, unlike a bad number, brings no
            // message.
            row("unreadable date") << "Narozen"
                                   << "32.13.2024" << false << all << "";
            // A date without a time covers the whole day: 00:00, 23:59 and 10:15 on 5 March match,
            // while 23:59 the day before and 00:00 the day after do not.
            row("date-time day range") << "Zapis"
                                       << "5.3.2024" << false << QList<int> { 1, 2, 5 } << "";
            row("date-time with a time") << "Zapis"
                                         << "5.3.2024 10:15" << false << QList<int> { 5 } << "";
            row("unreadable date-time") << "Zapis"
                                        << "zítra" << false << all << "";
        }
    }
    void quickSearch()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, substring);
        QFETCH(QList<int>, ids);
        QFETCH(QString, message);
        if (!useEngine(engine))
            return;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat, Vaha, Narozen, Prichod, Zapis from OSOBA")));
        b->setQuickSearchSelectionAccordingSubstring(substring);
        const QString before = query->SQL().Text();
        b->nameOfSearchedField = field;
        search(*b, text);
        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(idsOf(*query), ids);
        // Six rows mean that the search had no effect; then the SQL must be exactly the text from
        // before, not merely one that gives the same rows.
        if (ids.size() == 6)
            QCOMPARE(query->SQL().Text(), before);
    }

    // A text search does not rely on the engine to ignore case. It lists four spellings instead:
    // as typed, all capitals, all small, and first letter capital.
    void prefixPatterns()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA")));
        b->nameOfSearchedField = QStringLiteral("Jmeno");
        search(*b, QStringLiteral("nOV"));
        // For nOV the four spellings are nOV, NOV, nov and Nov, each with a closing percent sign
        // only, because this is the prefix mode.
        QCOMPARE(b->currentQuickSearchWherePart,
            QStringLiteral("((Jmeno LIKE 'nOV%') OR (Jmeno LIKE 'NOV%') OR (Jmeno LIKE 'nov%') OR "
                           "(Jmeno LIKE 'Nov%'))"));
        b->setQuickSearchSelectionAccordingSubstring(true);
        search(*b, QStringLiteral("a'b"));
        // Substring mode adds the leading percent sign, and the quote is doubled inside the
        // literal. The typed text is already in small letters, so the first and third patterns are
        // equal; repeats are not removed.
        QCOMPARE(b->currentQuickSearchWherePart,
            QStringLiteral("((Jmeno LIKE '%a''b%') OR (Jmeno LIKE '%A''B%') OR (Jmeno LIKE "
                           "'%a''b%') OR (Jmeno LIKE '%A''b%'))"));
        // A field whose origin holds a double quote is refused.
        b->mainDataSet()->FieldByName(QStringLiteral("Jmeno")).Origin = QStringLiteral("OSOBA.\"Jmeno\"");
        search(*b, QStringLiteral("x"));
        // value(0) gives an empty string when there is no message, so a missing message fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(messages().value(0),
            QStringLiteral("Pole se jménem: \"Jmeno\" v DateSetu : \"Q_Osoby\" má chybně nastavenou vlastnost origin, "
                           "Hodnota této vlastnosti nesmí obsahovat uvozovky!"));
    }

    void literalsOfTheEngine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("condition");
        // SQLite literals have to repeat the text form that prepare() stores, zero time included;
        // with '2024-03-05' alone the equality would find no row.
        QTest::newRow("SQLite date") << "SQLite"
                                     << "Narozen"
                                     << "5.3.2024"
                                     << "(OSOBA.Narozen = '2024-03-05 00:00:00')";
        // The day is a half-open range, from its midnight up to but not including the next, so no
        // last second of the day has to be named.
        QTest::newRow("SQLite day")
            << "SQLite"
            << "Zapis"
            << "5.3.2024"
            << "((OSOBA.Zapis >= '2024-03-05 00:00:00') and (OSOBA.Zapis < '2024-03-06 00:00:00'))";
        QTest::newRow("SQLite time") << "SQLite"
                                     << "Prichod"
                                     << "8:30"
                                     << "(OSOBA.Prichod = '1899-12-30 08:30:00')";
        QTest::newRow("SQLite float") << "SQLite"
                                      << "Vaha"
                                      << "1,5"
                                      << "(OSOBA.Vaha = 1.5)";
        // Blanks around a number are dropped before it is read.
        QTest::newRow("SQLite integer") << "SQLite"
                                        << "ID"
                                        << " 12 "
                                        << "(OSOBA.ID = 12)";
        // Firebird has true date and time columns, so the literal carries the date or the time
        // alone.
        QTest::newRow("Firebird date") << "Firebird"
                                       << "Narozen"
                                       << "5.3.2024"
                                       << "(OSOBA.Narozen = '2024-03-05')";
        QTest::newRow("Firebird time") << "Firebird"
                                       << "Prichod"
                                       << "8:30"
                                       << "(OSOBA.Prichod = '08:30:00')";
    }
    void literalsOfTheEngine()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, condition);
        if (!useEngine(engine))
            return;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat, Vaha, Narozen, Prichod, Zapis from OSOBA")));
        TField& f = b->mainDataSet()->FieldByName(field);
        // The origin is set by hand so that the expected text does not depend on how each engine
        // reports the origin of a column.
        f.Origin = QStringLiteral("OSOBA.") + field;
        b->QuickSearchEdit->setText(text);
        QString c;
        // Only the condition is built here; no search runs, and the query keeps its rows.
        b->getQuickSearchCondition(&f, c);
        QCOMPARE(c, condition);
    }

    void allTextFields_data() { testdb::EngineConnections::addRows(); }
    void allTextFields()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat, Vaha, Narozen from OSOBA")));
        // The browser has to be shown, since a Qt widget counts as visible only when its parents
        // are visible too.
        b->resize(800, 400);
        b->show();
        b->startQuickSearch();
        QVERIFY(b->QuickSearchFieldCombo->isVisible());
        QCOMPARE(b->QuickSearchFieldCombo->itemText(0), QStringLiteral("(všechna textová pole)"));
        QCOMPARE(b->QuickSearchFieldCombo->currentIndex(), 0);
        // One entry for the text fields together and one for each of the five selected fields.
        QCOMPARE(b->QuickSearchFieldCombo->count(), 6);
        // "sk" begins a state and no name.
        search(*b, QStringLiteral("sk"));
        QCOMPARE(idsOf(*query), (QList<int> { 3, 5 }));
        // A reference to the member, not a copy, so it would follow any later search.
        const QString& c = b->currentQuickSearchWherePart;
        auto likes = [](const QString& x) {
            return QStringLiteral("((%1 LIKE 'sk%') OR (%1 LIKE 'SK%') OR (%1 LIKE 'sk%') OR (%1 LIKE 'Sk%'))").arg(x);
        };
        const TCustomADODataSet& ds = *b->mainDataSet();
        // Only Jmeno and Stat take part, joined by "or" in the order of the select list; the
        // number and date columns are left out.
        QCOMPARE(c,
            QStringLiteral("((%1) OR (%2))")
                .arg(likes(ds.FieldByName(QStringLiteral("Jmeno")).Origin),
                    likes(ds.FieldByName(QStringLiteral("Stat")).Origin)));
        // A chosen field is remembered.
        b->QuickSearchFieldCombo->setCurrentIndex(2);
        // Entry 2 is Jmeno, after the common entry and ID. The text is still "sk", which begins no
        // name, so choosing the field empties the list.
        b->QuickSearchFieldComboClick();
        // Firebird names its columns in capitals.
        QCOMPARE(b->quickSearchFieldName().toUpper(), QStringLiteral("JMENO"));
        QCOMPARE(idsOf(*query), QList<int> {});
    }

    void locationMode_data() { testdb::EngineConnections::addRows(); }
    // In this mode a search moves the cursor to the first match and filters nothing, so the SQL
    // must be the same at the end as at the start.
    void locationMode()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        // The search type is read from the settings when the browser is made, so it has to be
        // stored before that.
        settings->currentSetInteger(QStringLiteral("QuickSearchType"), 1, true);
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA order by ID")));
        QVERIFY(b->RadioButtonQuickSearchTypeLocation->isChecked());
        QVERIFY(!b->CB_QuickSearch_SelectAccordindToSubstring->isEnabled());
        const QString before = query->SQL().Text();
        b->nameOfSearchedField = QStringLiteral("Jmeno");
        search(*b, QStringLiteral("dvo"));
        // The cursor stands on Dvořák while all six records are still present. Calling idsOf()
        // here would move the cursor and spoil the check.
        QCOMPARE(query->FieldByName(QStringLiteral("ID")).AsInteger(), 4);
        QCOMPARE(query->RecordCount(), 6);
        // An empty text takes the cursor back to the first record.
        search(*b, QString());
        QCOMPARE(query->RecNo(), 1);
        QCOMPARE(query->SQL().Text(), before);
    }

    void leavingPanelKeepsSelection()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA")));
        b->nameOfSearchedField = QStringLiteral("Jmeno");
        b->QuickSearchPanel->setVisible(true);
        search(*b, QStringLiteral("nov"));
        b->QuickSearchPanelExit();
        // This browser is never shown, so isVisible() would be false in any case; isHidden() tells
        // whether the panel itself was hidden.
        QVERIFY(!b->QuickSearchPanel->isHidden());
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 3 }));
        // Emptied, the selection goes with the panel.
        b->DisableQuickSearch();
        QVERIFY(b->QuickSearchPanel->isHidden());
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 3, 4, 5, 6 }));
        QVERIFY(b->currentQuickSearchWherePart.isEmpty());
    }

    void searchModeSwitches()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno from OSOBA")));
        QVERIFY(b->RadioButtonQuickSearchTypeSelection->isChecked());
        b->nameOfSearchedField = QStringLiteral("Jmeno");
        search(*b, QStringLiteral("nov"));
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 3 }));
        // Leaving the selection mode drops the condition and empties the edit, so that no filter
        // stays active without its text being visible.
        b->RadioButtonQuickSearchTypeLocation->click();
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 3, 4, 5, 6 }));
        QVERIFY(b->QuickSearchEdit->text().isEmpty());
        QCOMPARE(b->quickSearchType(), 1);
        QVERIFY(!b->QuickSearchFieldCombo->isEnabled());
        b->RadioButtonQuickSearchTypeSelection->click();
        QCOMPARE(b->quickSearchType(), 0);
        // The default is stored by removing the key.
        QCOMPARE(settings->currentIndexOf(QStringLiteral("QuickSearchType")), -1);
        // The text is set without running a search; the click on the check box runs it. "ová"
        // begins no name, so rows 1 and 6 prove that the substring mode is already in force.
        b->QuickSearchEdit->setText(QStringLiteral("ová"));
        b->CB_QuickSearch_SelectAccordindToSubstring->click();
        QVERIFY(b->quickSearchSelectionAccordingSubstring());
        QCOMPARE(idsOf(*query), (QList<int> { 1, 6 }));
    }

    // ---------------------------------------------------------------- ordering

    void orderingByTitle()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("OrderSettings"));
        node->SetisUnSortedContainer(true);
        {
            // This object only fills the node. The browser later makes its own orderSettings from
            // the same node, so the setting must be stored before browser() is called.
            TOrderAndGroupingSettings s(node, nullptr);
            s.createSetting(QStringLiteral("S"));
            s.storeOrderSettingToCCF(QStringLiteral("S"), QStringLiteral("Jmeno"));
            s.setCurrentSetting(QStringLiteral("S"));
        }
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        QCOMPARE(b->currentOrderByPart, QStringLiteral("Jmeno"));
        QVERIFY(query->SQL().Text().endsWith(QStringLiteral("order by Jmeno")));
        QCOMPARE(b->LabelOrderSetting->text().contains(QStringLiteral(">S<")), true);
        TColumn* jmeno = b->DBGrid->Columns()[1];
        QVERIFY(jmeno->TitleUnderline());
        // Ordering by title takes both calls: the title click tells which column is meant, and the
        // double click then acts on it.
        auto doubleClickTitle = [&](TColumn* c) {
            b->DBGridTitleClick(c);
            b->DBGridDblClick();
        };
        // S already orders by Jmeno upwards, so the double click turns the direction. No setting
        // holds "Jmeno desc" yet, and one is made under the next free name, S_1.
        doubleClickTitle(jmeno);
        QCOMPARE(b->orderSettings->getCurrentSetting(), QStringLiteral("S_1"));
        QCOMPARE(b->currentOrderByPart, QStringLiteral("Jmeno desc"));
        // The way back finds S again. Further double clicks alternate between the two settings, so
        // the list stays at two names and no S_2 appears.
        doubleClickTitle(jmeno);
        QCOMPARE(b->orderSettings->getCurrentSetting(), QStringLiteral("S"));
        doubleClickTitle(jmeno);
        QCOMPARE(b->orderSettings->getCurrentSetting(), QStringLiteral("S_1"));
        QStringList names;
        b->orderSettings->getListOfSettings(names);
        QCOMPARE(names, (QStringList { "S", "S_1" }));
        QCOMPARE(b->PopupMenuOrderSetting->actions().size(), 2);
        // A column without a setting gets one named by its title.
        TColumn* stat = b->DBGrid->Columns()[2];
        // The caption is made to clash on purpose: S and S_1 are both taken, so the setting for
        // Stat becomes S_2.
        stat->setTitleCaption(QStringLiteral("S"));
        doubleClickTitle(stat);
        QCOMPARE(b->orderSettings->getCurrentSetting(), QStringLiteral("S_2"));
        QCOMPARE(b->currentOrderByPart, QStringLiteral("Stat"));
        QVERIFY(stat->TitleUnderline());
        QVERIFY(!jmeno->TitleUnderline());
        // The searched field follows the current ordering, so after ordering by Stat a quick
        // search looks in Stat.
        b->findSearchedField();
        QCOMPARE(b->nameOfSearchedField, QStringLiteral("Stat"));
        QCOMPARE(reportVariable(*b, QStringLiteral("ORDERING")), QStringLiteral("Stat"));
        QVERIFY(messages().isEmpty());
        // A menu item makes its setting current.
        b->orderMenuClick(b->PopupMenuOrderSetting->actions()[0]);
        QCOMPARE(b->currentOrderByPart, QStringLiteral("Jmeno"));
        QVERIFY(b->PopupMenuOrderSetting->actions()[0]->isChecked());
        QVERIFY(!b->PopupMenuOrderSetting->actions()[2]->isChecked());
    }

    void failingOrdering_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("reachesSQL");
        for (const QString& e : testdb::EngineConnections::names()) {
            // This list names a field of the dataset by its origin, which the test sets below, so
            // it passes the check of names and fails only in the engine. The other lists are
            // refused before any SQL is run.
            QTest::newRow(qPrintable(e + " fails in the engine")) << e << "OSOBA.Vypocet" << true;
            QTest::newRow(qPrintable(e + " names no field")) << e << "Jmeno, NoSuchColumn" << false;
            QTest::newRow(qPrintable(e + " an expression")) << e << "(select 1)" << false;
            QTest::newRow(qPrintable(e + " a second statement")) << e << "ID; delete from OSOBA" << false;
            QTest::newRow(qPrintable(e + " more than desc")) << e << "ID desc nulls first" << false;
        }
    }
    void failingOrdering()
    {
        QFETCH(QString, engine);
        QFETCH(QString, list);
        QFETCH(bool, reachesSQL);
        if (!useEngine(engine))
            return;
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("OrderSettings"));
        node->SetisUnSortedContainer(true);
        {
            TOrderAndGroupingSettings s(node, nullptr);
            s.createSetting(QStringLiteral("Dobré"));
            s.storeOrderSettingToCCF(QStringLiteral("Dobré"), QStringLiteral("ID desc"));
            s.createSetting(QStringLiteral("Špatné"));
            s.storeOrderSettingToCCF(QStringLiteral("Špatné"), list);
            // A good setting is made current first, so that there is an ordering to fall back to.
            s.setCurrentSetting(QStringLiteral("Dobré"));
        }
        TADOQuery* q = newQuery(QStringLiteral("select ID, Jmeno from OSOBA"));
        auto b = browser(q);
        QCOMPARE(b->currentOrderByPart, QStringLiteral("ID desc"));
        // A field of the dataset that the engine does not know.
        q->FieldByName(QStringLiteral("Jmeno")).Origin = QStringLiteral("OSOBA.Vypocet");
        const QString before = q->SQL().Text();
        b->orderSettings->setCurrentSetting(QStringLiteral("Špatné"));
        b->activateCurrentOrderSetting();
        const QString refused = QStringLiteral("Nastavení řazení: \"Špatné\" nelze aktivovat!");
        // A failure in the engine brings two messages, the SQL box and then the refusal. A list
        // rejected beforehand brings the refusal alone.
        if (reachesSQL) {
            QCOMPARE(messages().size(), 2);
            QVERIFY(messages()[0].startsWith(SQLBox));
            QCOMPARE(messages()[1], refused);
        } else {
            QCOMPARE(messages(), QStringList { refused });
        }
        // After a refusal no setting is current and the label is empty, yet "ID desc" stays in
        // force in the SQL, because the rows on display still have that order.
        QCOMPARE(b->orderSettings->getCurrentSetting(), QString());
        QCOMPARE(b->currentOrderByPart, QStringLiteral("ID desc"));
        QCOMPARE(q->SQL().Text(), before);
        QVERIFY(q->Active());
        // The six rows also show that the second statement in "ID; delete from OSOBA" was never
        // executed.
        QCOMPARE(idsOf(*q).size(), 6);
        QVERIFY(b->LabelOrderSetting->text().isEmpty());
    }

    // ---------------------------------------------------------------- named and quick filters

    void namedFilters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<int>>("ids");
        for (const QString& e : testdb::EngineConnections::names()) {
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
            };
            // The row restriction leaves 1, 2, 4 and 6, of which ID < 4 keeps 1 and 2. For a
            // refused condition the expected rows are 2, 4 and 6, those of the filter that was
            // active before.
            row("plain") << "OSOBA.ID < 4" << true << QList<int> { 1, 2 };
            row("comment") << "/* note */ OSOBA.ID < 4" << true << QList<int> { 1, 2 };
            // A bracket inside a literal is plain text and must not be counted, so this condition
            // is accepted.
            row("bracket in a literal") << "OSOBA.Jmeno <> ')'" << true << QList<int> { 1, 2, 4, 6 };
            // Wrapped in brackets this would read ( 1=1 ) or ( 1=1 ), and the "or" would stand
            // beside the row restriction instead of under it. Brackets must therefore close within
            // the condition, not merely be equal in number.
            row("closes its bracket") << "1=1 ) or ( 1=1" << false << QList<int> { 2, 4, 6 };
            row("closes two brackets") << "( 1=1 ) ) or ( ( 1=1 )" << false << QList<int> { 2, 4, 6 };
            // The line comment would swallow the bracket that closes the part; an open block
            // comment or an unclosed literal has the same effect.
            row("line comment") << "1=1 -- )" << false << QList<int> { 2, 4, 6 };
            row("open comment") << "1=1 /* )" << false << QList<int> { 2, 4, 6 };
            row("semicolon") << "1=1; delete from OSOBA" << false << QList<int> { 2, 4, 6 };
            row("unclosed literal") << "OSOBA.Jmeno = ')" << false << QList<int> { 2, 4, 6 };
            row("fails in the engine") << "NoSuchColumn = 1" << false << QList<int> { 2, 4, 6 };
        }
    }
    void namedFilters()
    {
        QFETCH(QString, engine);
        QFETCH(QString, condition);
        QFETCH(bool, accepted);
        QFETCH(QList<int>, ids);
        if (!useEngine(engine))
            return;
        restrictToCzech();
        filterConditions.insert(QStringLiteral("Zkouška"), condition);
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        QVERIFY(!b->dataSetRestrictionFilter.isEmpty());
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4, 6 }));
        b->filters()->SetActualFilter(QStringLiteral("Dobrý"));
        // A valid filter is activated first, so that the refusal of the next one has a former
        // state to return to.
        b->activateCurrentFilter();
        QCOMPARE(idsOf(*query), (QList<int> { 2, 4, 6 }));
        QCOMPARE(b->LabelFilterSetting->text().contains(QStringLiteral("Dobrý")), true);
        b->filters()->SetActualFilter(QStringLiteral("Zkouška"));
        b->activateCurrentFilter();
        QCOMPARE(idsOf(*query), ids);
        const QString filterVariable = reportVariable(*b, QStringLiteral("FILTER"));
        if (accepted) {
            QVERIFY(messages().isEmpty());
            QCOMPARE(b->currentFilterWherePart, condition);
            QVERIFY(filterVariable.contains(condition));
            return;
        }
        // Named filters give the same two messages whether the condition was rejected by its form
        // or by the engine.
        QCOMPARE(messages().size(), 2);
        QVERIFY(messages()[0].startsWith(SQLBox));
        QCOMPARE(messages()[1], QStringLiteral("Filtr: \"Zkouška\" je zadán chybně. Filtr není aktivován!"));
        // The condition of "Dobrý" remains in force although the actual name is now empty, so the
        // rows on display stay as narrow as they were.
        QCOMPARE(b->currentFilterWherePart, QStringLiteral("OSOBA.ID > 1"));
        QCOMPARE(b->filters()->GetActualFilter(), QString());
        QVERIFY(!filterVariable.contains(condition));
        // The report variable describes what is really applied: the restriction and the former
        // filter, without the refused text.
        QCOMPARE(filterVariable, QStringLiteral("( %1 ) and ( OSOBA.ID > 1 )").arg(b->dataSetRestrictionFilter));
    }

    void filterAtConstructionNeverWidens_data() { testdb::EngineConnections::addRows(); }
    void filterAtConstructionNeverWidens()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        restrictToCzech();
        // A stored filter that the engine refuses at the first open.
        filterConditions.insert(QStringLiteral("Zkouška"), QStringLiteral("NoSuchColumn = 1"));
        // Replaces the factory from init() with one whose filter is already actual. The bad
        // condition thus meets the very first open, when there is no earlier filtered SQL to go
        // back to.
        SetBrowserFilterFactory([this](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) -> std::unique_ptr<IBrowserFilter> {
            auto f = std::make_unique<Filters>();
            f->conditions = filterConditions;
            f->actual = QStringLiteral("Zkouška");
            return f;
        });
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        // The refused filter falls away but the row restriction does not: rows 3 and 5, of the
        // state SK, stay out.
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4, 6 }));
        QVERIFY(messages().contains(QStringLiteral("Filtr: \"Zkouška\" je zadán chybně. Filtr není aktivován!")));
        QCOMPARE(b->filters()->GetActualFilter(), QString());
    }

    void quickFilters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        for (const QString& e : testdb::EngineConnections::names()) {
            // The parameter :Od has no value, so the filter cannot be used at all. Messages are
            // compared by their beginning, since the rest gives the reason.
            QTest::newRow(qPrintable(e + " missing parameter")) << e << "OSOBA.ID > :Od"
                                                                << "Rychlý filtr \"Od\" nelze použít:";
            QTest::newRow(qPrintable(e + " closes brackets")) << e << "1=1 ) ) or ( ( 1=1"
                                                              << "Podmínka \"( 1=1 ) ) or ( ( 1=1 )\"";
        }
    }
    void quickFilters()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        if (!useEngine(engine))
            return;
        restrictToCzech();
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        b->filters()->SetActualFilter(QStringLiteral("Dobrý"));
        b->activateCurrentFilter();
        QCOMPARE(idsOf(*query), (QList<int> { 2, 4, 6 }));
        const QString before = query->SQL().Text();
        // The filter goes straight into the manager of the existing browser, so it takes effect
        // with the next activation and not while the browser is being made.
        const int i = b->userFilterSettings->AddFilter(QStringLiteral("Od"));
        b->userFilterSettings->GetUserFilterItem(i)->filtersql = sql;
        b->activateCurrentFilter();
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages()[0].startsWith(message), qPrintable(messages()[0]));
        QCOMPARE(query->SQL().Text(), before);
        QCOMPARE(idsOf(*query), (QList<int> { 2, 4, 6 }));
        // Unlike a refused named filter, a refused quick filter leaves the named one current, and
        // one message is shown instead of two.
        QCOMPARE(b->filters()->GetActualFilter(), QStringLiteral("Dobrý"));
        QCOMPARE(b->currentFilterWherePart, QStringLiteral("OSOBA.ID > 1"));
        QVERIFY(b->LabelFilterSetting->text().contains(QStringLiteral("Dobrý")));
        QVERIFY(!reportVariable(*b, QStringLiteral("FILTER")).contains(QStringLiteral("1=1")));
        // An ordering refused meanwhile still says so.
        b->orderSettings->createSetting(QStringLiteral("Zlé"));
        b->orderSettings->storeOrderSettingToCCF(QStringLiteral("Zlé"), QStringLiteral("NoSuchColumn"));
        b->orderSettings->setCurrentSetting(QStringLiteral("Zlé"));
        b->activateCurrentOrderSetting();
        // Only the last message is compared, because the quick filter is still unusable and may
        // have reported itself again before the refusal.
        QCOMPARE(messages().last(), QStringLiteral("Nastavení řazení: \"Zlé\" nelze aktivovat!"));
        QCOMPARE(b->orderSettings->getCurrentSetting(), QString());
        // A quick search meanwhile keeps the list as it was.
        b->nameOfSearchedField = QStringLiteral("Jmeno");
        search(*b, QStringLiteral("nov"));
        // By itself "nov" would narrow the list to row 2. The unusable quick filter keeps any new
        // SQL from being applied, so the three rows remain.
        QCOMPARE(idsOf(*query), (QList<int> { 2, 4, 6 }));
    }

    void withoutNamedFilters_data() { testdb::EngineConnections::addRows(); }
    void withoutNamedFilters()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        // Without a factory the browser has no filter object, so filters() must not be used in
        // this case; restriction and quick filters have to work without it.
        SetBrowserFilterFactory(nullptr);
        restrictToCzech();
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        QVERIFY(!b->filter);
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4, 6 }));
        const int i = b->userFilterSettings->AddFilter(QStringLiteral("Od"));
        b->userFilterSettings->GetUserFilterItem(i)->filtersql = QStringLiteral("OSOBA.ID > 3");
        b->activateCurrentFilter();
        QCOMPARE(idsOf(*query), (QList<int> { 4, 6 }));
        QVERIFY(messages().isEmpty());
    }

    void quickFilterAtConstruction_data() { testdb::EngineConnections::addRows(); }
    void quickFilterAtConstruction()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        // Stored in the settings before the browser is made, so the filter with the missing
        // parameter is met during the first open.
        storeQuickFilter(QStringLiteral("Od"), QStringLiteral("OSOBA.ID > :Od"));
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA")));
        QCOMPARE(b->userFilterSettings->Count(), 1);
        QVERIFY(query->Active());
        // The query is open but empty: with a quick filter that cannot be applied, and no earlier
        // state to keep, the list shows nothing rather than rows the filter would have hidden.
        QCOMPARE(idsOf(*query), QList<int> {});
        QVERIFY(!messages().isEmpty());
        QVERIFY2(
            messages()[0].startsWith(QStringLiteral("Rychlý filtr \"Od\" nelze použít:")), qPrintable(messages()[0]));
    }

    void unionRestricted_data() { testdb::EngineConnections::addRows(); }
    void unionRestricted()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        restrictToCzech();
        // The keyword is tried in small and in capital letters, and with and without ALL, because
        // the split has to recognise each form.
        for (const char* joint : { "union", "UNION ALL" }) {
            auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA where ID < 3 %1 select ID, "
                                                     "Jmeno, Stat from OSOBA where ID > 3")
                                          .arg(QLatin1String(joint))));
            // Row 3 belongs to neither branch. Row 5 is of the state SK and comes from the second
            // branch, so its absence shows that the restriction reached that branch and not just
            // the first.
            QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4, 6 }));
        }
        // An administrator sees both branches whole.
        module->security->admin = true;
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA where ID < 3 union all select ID, "
                                                 "Jmeno, Stat from OSOBA where ID > 3")));
        // Row 5 is back for the administrator, while row 3 still fails the conditions of both
        // branches. init() turns the administrator off again.
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4, 5, 6 }));
    }

    // ---------------------------------------------------------------- reports, fields, details

    void reportVariables()
    {
        QVERIFY(useEngine(QStringLiteral("SQLite")));
        g_knobs.staticFilter = QStringLiteral("OSOBA.Stat = 'CZ'");
        auto b = browser(newQuery(QStringLiteral("select ID, Jmeno, Stat from OSOBA where ID < 6")));
        QCOMPARE(idsOf(*query), (QList<int> { 1, 2, 4 }));
        b->filters()->SetActualFilter(QStringLiteral("Dobrý"));
        b->activateCurrentFilter();
        b->nameOfSearchedField = QStringLiteral("ID");
        search(*b, QStringLiteral("2"));
        QCOMPARE(idsOf(*query), (QList<int> { 2 }));
        // The variable lists the static filter, the named filter and the quick search in the order
        // of composition. The author's own ID < 6 is not mentioned. The inner brackets come from
        // the quick search condition, the outer ones from joining the parts.
        QCOMPARE(reportVariable(*b, QStringLiteral("FILTER")),
            QStringLiteral("( OSOBA.Stat = 'CZ' ) and ( OSOBA.ID > 1 ) and ( (%1 = 2) )")
                .arg(b->mainDataSet()->FieldByName(QStringLiteral("ID")).Origin));
        QCOMPARE(reportVariable(*b, QStringLiteral("ORDERING")), QString());
    }

    void fieldsMadeWithoutRows_data() { testdb::EngineConnections::addRows(); }
    void fieldsMadeWithoutRows()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        TADOQuery* q = newQuery(QStringLiteral("select ID, Jmeno from OSOBA where ID > 0"));
        QStringList opened;
        // Notes the SQL and the row count at each opening. The cast holds because the handler is
        // attached to q, which is a TADOQuery.
        q->AfterOpen = [&](TCustomADODataSet& ds) {
            opened << static_cast<TADOQuery&>(ds).SQL().Text().simplified() + QStringLiteral(" -> ")
                    + QString::number(ds.RecordCount());
        };
        auto b = browser(q);
        QVERIFY(opened.size() >= 2);
        // The first opening adds 0=1 to the author's condition. It yields the fields without
        // fetching a row, so the browser knows them before it composes the real SQL.
        QVERIFY2(opened.first().contains(QStringLiteral("( ID > 0 ) and ( 0=1 )"))
                && opened.first().endsWith(QStringLiteral(" -> 0")),
            qPrintable(opened.join(QLatin1Char('|'))));
        QVERIFY(!q->SQL().Text().contains(QStringLiteral("0=1")));
        QVERIFY(q->FindField(QStringLiteral("Jmeno")));
        QCOMPARE(idsOf(*q), (QList<int> { 1, 2, 3, 4, 5, 6 }));
        // The handler refers to the local list, while the query lives on in the fixture until
        // cleanup(), so it is detached here.
        q->AfterOpen.clear();
        // A query that is no TADOQuery is refused.
        b.reset();
        TADODataSet other;
        other.setConnection(module->Connection.get());
        QCOMPARE(errorOf([&] { browser(&other); }),
            QStringLiteral("Ve třídě client/server browseru \"TCSB_Osoby\" je nutno, aby přiřazený DataSet přes "
                           "DataSource byl typu TADOQuery!"));
    }

    void detailRecountsAfterScroll_data() { testdb::EngineConnections::addRows(); }
    void detailRecountsAfterScroll()
    {
        QFETCH(QString, engine);
        if (!useEngine(engine))
            return;
        TADOQuery master;
        master.setConnection(module->Connection.get());
        master.SQL().setText(QStringLiteral("select ID, Jmeno from OSOBA order by ID"));
        master.Open();
        TDataSource masterSource;
        masterSource.setDataSet(&master);
        // The parameter :ID is filled from the field of that name in the current master record, so
        // moving in the master changes the rows of the detail.
        TADOQuery* detail = newQuery(QStringLiteral("select ID, OsobaID, Nazev from POLOZKA where OsobaID = :ID"));
        TBrowserExtraData extra;
        extra.dataSet = detail;
        extra.dataSource = &masterSource;
        auto b = browser(detail, &extra);
        QCOMPARE(b->recordCountText(), QStringLiteral("2 záznamy"));
        master.Next();
        QCOMPARE(b->recordCountText(), QStringLiteral("1 záznam"));
        // Without rows nothing scrolls: the count follows all the same.
        master.Next();
        // Person 3 has no items, and the text is then empty instead of naming a zero.
        QCOMPARE(b->recordCountText(), QString());
        master.Prior();
        QCOMPARE(b->recordCountText(), QStringLiteral("1 záznam"));
        // The browser goes first, while the data source and the master it was given still exist;
        // after that the source is cut from the master.
        b.reset();
        masterSource.setDataSet(nullptr);
    }
};

// Makes the application object that widgets need. The moc output has to be included below, since
// classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestCSBrowser)
#include "tst_csbrowser.moc"
