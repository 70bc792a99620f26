/*
 * Checks user-defined lookup columns and quick filters by driving their managers directly, with a
 * small SQLite database and scripted message answers behind them. The tests that need a database
 * or a data module get both from one shared Program, built on first use and kept to the end, so
 * rows stored by one test stay visible to later ones. Definitions travel from a manager into a
 * configuration container, an exchange file or the common copy in the database, and are read back
 * by a second manager. Expected texts are compared literally, including the Czech messages.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/DBPublicVariables.h"
#include "frame/AAppMain.h"
#include "frame/DbGrFilterS.h"
#include "frame/DbGrUserColumns.h"
#include "platform/ui/DBGrids.h"

#include <QLineEdit>
#include <QtTest>

#include <sqlite3.h>

using namespace dmtest;
using namespace dbapptest;

namespace {

// File-level state, because the trace callback is registered with a null context and has nowhere
// else to count.
int g_lookupStatements = 0;

// Callback for sqlite3_trace_v2. For SQLITE_TRACE_STMT the last argument is the statement's SQL as
// UTF-8 text. The match ignores case but needs exactly one space between "from" and the table
// name, as the lookup SQL in userColumns has.
int countStatement(unsigned, void*, void*, void* sql)
{
    if (QString::fromUtf8(static_cast<const char*>(sql)).contains(QLatin1String("from STREDISKA"), Qt::CaseInsensitive))
        ++g_lookupStatements;
    return 0;
}

class BrowserModule : public TestModule {
public:
    void addUserBrowserVariables(TGConfigurationContainer* variables) override
    {
        // The value behind :Limit. With "ID < :Limit" it lets departments 1 and 2 through and
        // keeps 5 out.
        variables->currentSetInteger(QStringLiteral("Limit"), 3, true);
    }
};

const QString Browser = QStringLiteral("TOsobyBrowser");

// The database comes first, then the module whose connection creates the tables. Members are
// destroyed in reverse order, so the module and its connection go before the fixture; keep f
// declared above module.
struct Program {
    Program()
    {
        f.makeDatabase();
        f.useDatabase();
        module = TAbstractDataModule::Create<BrowserModule>();
        TADOConnection& c = *module->Connection;
        c.Execute(QStringLiteral("CREATE TABLE STREDISKA (ID INTEGER PRIMARY KEY, NAZEV VARCHAR(60))"));
        c.Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(30), STR_ID INTEGER)"));
        c.Execute(QStringLiteral("INSERT INTO STREDISKA VALUES (1, 'Kuchyně')"));
        // 35 characters long on purpose: the lookup field shows 20 of them, which userColumns
        // checks.
        c.Execute(QStringLiteral("INSERT INTO STREDISKA VALUES (2, 'Středisko výroby a distribuce jídel')"));
        c.Execute(QStringLiteral("INSERT INTO STREDISKA VALUES (5, 'Mimo limit')"));
        // Odd people belong to department 1 and even ones to 2, so the looked-up names alternate
        // from row to row.
        for (int i = 1; i <= 6; ++i)
            c.Execute(QStringLiteral("INSERT INTO OSOBY VALUES (?, ?, ?)"),
                { i, QStringLiteral("Osoba %1").arg(i), i % 2 ? 1 : 2 });
    }
    TADOConnection* connection() { return module->Connection.get(); }
    Fixture f;
    std::unique_ptr<BrowserModule> module;
};

// Fills a lookup column that links STR_ID of OSOBY to ID of STREDISKA. The defaults describe a
// column that should become a field; a disabled one or one of kind 1 should not.
void setColumn(TDBGridUserColumn* c, const QString& label, const QString& sql, const QString& result,
    bool enabled = true, int kind = 2)
{
    c->DisplayLabel = label;
    c->LookupSQL = sql;
    c->KeyFields = QStringLiteral("STR_ID");
    c->LookupKeyFields = QStringLiteral("ID");
    c->LookupResultField = result;
    c->Enabled = enabled;
    c->FieldKind = kind;
}

} // namespace

class TestUserColumnsQuickFilters : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    QTemporaryDir m_dir;
    // Built lazily so that a test run on its own still finds a database. Later calls reset just
    // the recorded messages and the admin flag, which commonCopies switches on; the table contents
    // are left as they are.
    Program& program()
    {
        if (!m_program)
            m_program = std::make_unique<Program>();
        m_program->f.dialogs->messages.clear();
        m_program->module->security->admin = false;
        return *m_program;
    }

private Q_SLOTS:
    // QtTest calls this slot once after the last test, which ends the shared database and module
    // there and not in the destructor of the test object.
    void cleanupTestCase() { m_program.reset(); }

    // ---- user columns

    void userColumns()
    {
        Program& p = program();
        TGContainerPtr node = TGConfigurationContainer::Create();
        TDBGridUserColumnsManager m(node.get());
        const QString sql = QStringLiteral("select ID, NAZEV from STREDISKA where ID < :Limit");
        // A new column starts disabled, so it yields no field until setColumn enables it.
        QVERIFY(!m.GetField(m.AddColumn(QStringLiteral("STREDISKO")))->Enabled);
        // Found under a lower-case name: FieldByName ignores case.
        setColumn(
            m.FieldByName(QStringLiteral("stredisko")), QStringLiteral("Středisko"), sql, QStringLiteral("NAZEV"));
        // Of the six columns just STREDISKO may become a field. The other five fail for different
        // reasons: disabled, kind 1, a name the dataset already has, an unknown parameter and a
        // result field missing from the lookup.
        setColumn(m.GetField(m.AddColumn(QStringLiteral("VYPNUTY"))), QStringLiteral("Vypnutý"), sql,
            QStringLiteral("NAZEV"), false);
        setColumn(m.GetField(m.AddColumn(QStringLiteral("POCITANY"))), QStringLiteral("Počítaný"), sql,
            QStringLiteral("NAZEV"), true, 1);
        setColumn(
            m.GetField(m.AddColumn(QStringLiteral("JMENO"))), QStringLiteral("Jméno"), sql, QStringLiteral("NAZEV"));
        // Neither the manager nor the data module knows :Nikdo. Such a column is left out without
        // a message.
        setColumn(m.GetField(m.AddColumn(QStringLiteral("NEZNAMY"))), QStringLiteral("Neznámý"),
            QStringLiteral("select ID, NAZEV from STREDISKA where ID < :Nikdo"), QStringLiteral("NAZEV"));
        // POPIS is not among the columns the SQL selects. This is the one failure that is reported
        // to the user.
        setColumn(
            m.GetField(m.AddColumn(QStringLiteral("CHYBNY"))), QStringLiteral("Chybný"), sql, QStringLiteral("POPIS"));

        TADOQuery q;
        q.setConnection(p.connection());
        q.SQL().setText(QStringLiteral("select ID, JMENO, STR_ID from OSOBY order by ID"));
        q.Open();
        // The query is open before the grid is attached, so the grid starts with the three dataset
        // columns and CreateFields has to add the fourth to both the query and the grid.
        TDataSource source(&q);
        TDBGrid grid;
        grid.setDataSource(&source);
        QCOMPARE(grid.Columns().Count(), 3);
        m.CreateFields(q, &grid);

        QStringList fields = q.GetFieldNames();
        QCOMPARE(fields, (QStringList { "ID", "JMENO", "STR_ID", "STREDISKO" }));
        // One message for five columns that were left out: four of them are skipped silently.
        QCOMPARE(p.f.messageTexts().size(), 1);
        QVERIFY2(
            p.f.messageTexts().value(0).startsWith(QStringLiteral("Chyba při vytváření uživatelského pole Chybný:\n")),
            qPrintable(p.f.messageTexts().value(0)));
        // The reference is kept across q.Next() and follows the current record: STR_ID 1 gives
        // Kuchyně, then STR_ID 2 gives the long name.
        TField& f = q.FieldByName(QStringLiteral("STREDISKO"));
        QVERIFY(f.ReadOnly);
        QCOMPARE(f.DisplayLabel(), QStringLiteral("Středisko"));
        QCOMPARE(f.DisplayText(), QStringLiteral("Kuchyně"));
        q.Next();
        // The 35 characters of the department name are cut to 20.
        QCOMPARE(f.DisplayText(), QStringLiteral("Středisko výroby a d"));

        TColumn* column = grid.Columns().FindColumn(QStringLiteral("STREDISKO"));
        QVERIFY(column);
        QVERIFY(column->NoButton);
        QCOMPARE(column->TitleCaption(), QStringLiteral("Středisko"));
        QCOMPARE(grid.Columns().Count(), 4);

        // Painting every cell reads the looked-up values without a query.
        sqlite3* db = TADOConnection::SQLiteHandle(p.connection()->Database());
        QVERIFY(db);
        g_lookupStatements = 0;
        // Switched on after CreateFields, so that reading the lookup table while the fields are
        // built does not count; a statement seen from here on would come from painting.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
        const QAbstractItemModel& model = grid.gridModel();
        QStringList shown;
        // Three passes over six rows give the 18 values checked below. Model column 3 is the added
        // one, after ID, JMENO and STR_ID.
        for (int pass = 0; pass < 3; ++pass)
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.data(model.index(row, 3), Qt::DisplayRole).toString();
        // A zero mask with a null callback ends the tracing. It precedes the comparisons because a
        // failed QCOMPARE returns from the test at once and would leave the callback installed.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        QCOMPARE(g_lookupStatements, 0);
        QCOMPARE(shown.size(), 18);
        QCOMPARE(shown.mid(0, 2), (QStringList { "Kuchyně", "Středisko výroby a d" }));
        // Limit is 3, so the lookup holds departments 1 and 2 and not 5.
        QCOMPARE(m.FieldByName(QStringLiteral("STREDISKO"))->LookupQuery()->RecordCount(), 2);

        // Stored, the columns come back in name order; a disabled one stays.
        m.Save(node.get());
        TDBGridUserColumnsManager back(node.get());
        QStringList names;
        for (int i = 0; i < back.Count(); ++i)
            names << back.GetField(i)->FieldName;
        QCOMPARE(names, (QStringList { "CHYBNY", "JMENO", "NEZNAMY", "POCITANY", "STREDISKO", "VYPNUTY" }));
        QVERIFY(!back.FieldByName(QStringLiteral("VYPNUTY"))->Enabled);
        QCOMPARE(back.FieldByName(QStringLiteral("POCITANY"))->FieldKind, 1);
        QCOMPARE(back.FieldByName(QStringLiteral("STREDISKO"))->LookupSQL, sql);
    }

    // ---- the joined condition

    void actualFilter_data()
    {
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QString>("expected");
        // One filter gives one pair of brackets. Another filter wraps the text so far in a further
        // pair and then appends "and ( ... )", hence the double brackets around the first
        // condition.
        QTest::newRow("parameter and plain")
            << QStringList { "a = :x", "b > 0" } << QStringLiteral("( ( a = 'K' ) ) and ( b > 0 )");
        // The empty condition adds no "and", but the first one still gets its second pair of
        // brackets.
        QTest::newRow("empty second") << QStringList { "a = 1", "" } << QStringLiteral("( ( a = 1 ) )");
        // Limit is no parameter of the filter manager; its value 3 comes from the data module's
        // browser variables.
        QTest::newRow("data module's variable") << QStringList { "c < :Limit" } << QStringLiteral("( c < 3 )");
        QTest::newRow("no filters") << QStringList {} << QString();
    }
    void actualFilter()
    {
        QFETCH(QStringList, conditions);
        QFETCH(QString, expected);
        Program& p = program();
        TUserFilterManager m(nullptr);
        // The names F0, F1 and so on must differ, since adding a name that is already there would
        // reuse that filter.
        for (const QString& c : conditions)
            m.GetUserFilterItem(m.AddFilter(QStringLiteral("F") + QString::number(m.Count())))->filtersql = c;
        // Parameter x exists in every row, also where no condition mentions it. Its type is set to
        // text below, which is why K appears in quotes in the SQL.
        m.AddParametersFromSQL(QStringLiteral("a = :x"));
        TUserBrowserParameter* x = m.Parameters().GetParameterItem(0);
        x->parametertype = ubpText;
        QWidget panel;
        TGContainerPtr stored = TGConfigurationContainer::Create();
        stored->currentSetString(QStringLiteral("x"), QStringLiteral("K"), true);
        // The stored K goes into the edit control built here, and the filter text then takes the
        // value from the control. Without this call x would have no control to read.
        m.Parameters().CreateControlsForUserParameters(&panel, {}, stored.get());
        QCOMPARE(m.GetActualSQLFilter(p.connection()), expected);
    }

    void missingParameterNamesTheFilter()
    {
        // Called for its effect: it makes sure the data module exists and is searched for :Od too.
        program();
        TUserFilterManager m(nullptr);
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("Aktivní")))->filtersql = QStringLiteral("a = 1");
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("Podle data")))->filtersql = QStringLiteral("d >= :Od");
        // Caught by hand because the message matters, not just the type. The first filter has no
        // parameters, so the text must name the second one, where the failure arises. QFAIL
        // returns from the test and does not throw, so the handler cannot swallow it.
        try {
            m.GetActualSQLFilter();
            QFAIL("the filter was left out");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Rychlý filtr \"Podle data\" nelze použít:\nChyba při přiřazení hodnoty parametru: "
                               "\"Od\", hodnota parametru s takovým názvem neexistuje."));
        }
    }

    // ---- stored quick filters

    void filtersStored()
    {
        TGContainerPtr node = TGConfigurationContainer::Create();
        // Keeps the order of insertion. A container sorted by name would return Přední before
        // Zadní and break the index checks below.
        node->SetisUnSortedContainer(true);
        TUserFilterManager m(node.get());
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("Zadní")))->filtersql = QStringLiteral("a = :p");
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("Přední")))->filtersql = QStringLiteral("b = 1");
        // Differs from the first name just in case, so AddFilter returns the existing item. The
        // count stays 2, the first spelling is kept and the SQL becomes "c = 2".
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("zadní")))->filtersql = QStringLiteral("c = 2");
        m.AddParametersFromSQL(QStringLiteral("a = :p"));
        // A new parameter is a date, so a different type shows that the type is really stored. The
        // parameter survives the saving although no filter uses :p any more.
        m.Parameters().GetParameterItem(0)->parametertype = ubpInteger;
        m.SaveToCcf(node.get());
        TUserFilterManager back(node.get());
        QCOMPARE(back.Count(), 2);
        QCOMPARE(back.GetUserFilterItem(0)->filtername, QStringLiteral("Zadní"));
        QCOMPARE(back.GetUserFilterItem(0)->filtersql, QStringLiteral("c = 2"));
        QCOMPARE(back.GetUserFilterItem(1)->filtername, QStringLiteral("Přední"));
        QCOMPARE(back.Parameters().Count(), 1);
        QCOMPARE(back.Parameters().GetParameterItem(0)->parametertype, ubpInteger);
        QVERIFY_THROWS_EXCEPTION(Exception, m.SaveToCcf(nullptr));
    }

    void pathNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "od/do";
        QTest::newRow("backslash") << "od\\do";
        QTest::newRow("bar") << "od|do";
    }
    void pathNamesRefused()
    {
        QFETCH(QString, name);
        TUserFilterManager filters(nullptr);
        TDBGridUserColumnsManager columns(nullptr);
        const QString text
            = QStringLiteral("Název \"%1\" nesmí obsahovat lomítko, zpětné lomítko ani svislou čáru!").arg(name);
        // The same check runs for both managers. The two lambdas have different types, so
        // std::function gives them a common one for the list.
        for (const std::function<void()>& add : std::initializer_list<std::function<void()>> {
                 [&] { filters.AddFilter(name); }, [&] { columns.AddColumn(name); } }) {
            try {
                add();
                QFAIL("the name was taken");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), text);
            }
        }
        // A refused name must leave no half-added entry behind.
        QCOMPARE(filters.Count(), 0);
        QCOMPARE(columns.Count(), 0);
    }

    // ---- exchange files

    void filesOfAnotherBrowser()
    {
        Program& p = program();
        const QString file = m_dir.filePath(QStringLiteral("f.userfilter"));
        TUserFilterManager m(nullptr);
        m.GetUserFilterItem(m.AddFilter(QStringLiteral("A")))->filtersql = QStringLiteral("a = 1");
        // The browser name is written into the file, and LoadFromFile compares it with the name it
        // is given.
        m.SaveToFile(file, QStringLiteral("TKartyBrowser"));
        TUserFilterManager other(nullptr);
        // Answers are queued before the call that asks. With No the load returns false and the
        // manager stays empty.
        p.f.dialogs->answerMessage(mrNo);
        QVERIFY(!other.LoadFromFile(file, Browser));
        QCOMPARE(other.Count(), 0);
        QCOMPARE(p.f.messageTexts(),
            QStringList { QStringLiteral("Nastavení nepatří k aktuálnímu seznamu. Je pravděpodobné, že nebude fungovat "
                                         "správně. Přejete si pokračovat?") });
        p.f.dialogs->answerMessage(mrYes);
        QVERIFY(other.LoadFromFile(file, Browser));
        QCOMPARE(other.Count(), 1);
        // Cleared so that the last check sees just the messages of the next load. No answer is
        // queued for it, as the names match. Filter A is already present, but filters are
        // overwritten without the question that columns ask.
        p.f.dialogs->messages.clear();
        QVERIFY(other.LoadFromFile(file, QStringLiteral("TKartyBrowser")));
        QVERIFY(p.f.messageTexts().isEmpty());
    }

    void importedColumnsAskPerClash()
    {
        Program& p = program();
        const QString file = m_dir.filePath(QStringLiteral("c.usercolumn"));
        TDBGridUserColumnsManager source(nullptr);
        for (const char* name : { "A", "B", "C" })
            source.GetField(source.AddColumn(QString::fromLatin1(name)))->DisplayLabel = QStringLiteral("nový");
        source.SaveToFile(file, Browser);
        TDBGridUserColumnsManager present(nullptr);
        for (const char* name : { "A", "C" })
            present.GetField(present.AddColumn(QString::fromLatin1(name)))->DisplayLabel = QStringLiteral("starý");
        // Answers are used up in the order of the questions: No for A, Yes for C. B is new and is
        // added without asking, so A keeps the old label while B and C carry the new one.
        p.f.dialogs->answerMessage(mrNo);
        p.f.dialogs->answerMessage(mrYes);
        QVERIFY(present.LoadFromFile(file, Browser));
        QCOMPARE(p.f.messageTexts(),
            (QStringList { QStringLiteral("Pole s názvem \"A\" už existuje! Chcete jej přepsat?"),
                QStringLiteral("Pole s názvem \"C\" už existuje! Chcete jej přepsat?") }));
        QCOMPARE(present.Count(), 3);
        QCOMPARE(present.FieldByName(QStringLiteral("A"))->DisplayLabel, QStringLiteral("starý"));
        QCOMPARE(present.FieldByName(QStringLiteral("C"))->DisplayLabel, QStringLiteral("nový"));
        QCOMPARE(present.FieldByName(QStringLiteral("B"))->DisplayLabel, QStringLiteral("nový"));
    }

    // ---- common copies

    void commonCopies()
    {
        Program& p = program();
        TUserFilterManager none(nullptr);
        none.LoadAllUsersSettings(Browser); // no copy yet: nothing changes, nothing is said
        QCOMPARE(none.Count(), 0);
        QVERIFY(p.f.messageTexts().isEmpty());

        TUserFilterManager common(nullptr);
        common.GetUserFilterItem(common.AddFilter(QStringLiteral("Společný")))->filtersql = QStringLiteral("s = 1");
        // Storing for everybody needs admin rights. The refusal must come before anything is
        // written, hence the row count of zero; that check also relies on no earlier test storing
        // a context variable.
        QVERIFY_THROWS_EXCEPTION(Exception, common.SaveAllUsersSettings(Browser));
        QCOMPARE(p.f.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_BVAR_CONTEXT")).toInt(), 0);
        p.module->security->admin = true;
        common.SaveAllUsersSettings(Browser);
        TDBGridUserColumnsManager columns(nullptr);
        columns.AddColumn(QStringLiteral("SLOUPEC"));
        columns.StoreAllUsersSettings(Browser);
        p.module->security->admin = false;
        // Admin rights are off again: a copy stored earlier does not open the way for an ordinary
        // user.
        QVERIFY_THROWS_EXCEPTION(Exception, columns.StoreAllUsersSettings(Browser));

        // A user without filters of his own sees the common ones...
        TGContainerPtr node = TGConfigurationContainer::Create();
        node->SetisUnSortedContainer(true);
        {
            TUserFilterManager own(node.get());
            own.LoadAllUsersSettingsWhenEmpty(Browser);
            QCOMPARE(own.Count(), 1);
            QCOMPARE(own.GetUserFilterItem(0)->filtersql, QStringLiteral("s = 1"));
            // ...until he saves his own set.
            own.GetUserFilterItem(own.AddFilter(QStringLiteral("Můj")))->filtersql = QStringLiteral("m = 1");
            // Index 0 is the common filter loaded above. Removing it leaves Můj as the user's
            // whole set.
            own.RemoveFilter(0);
            own.SaveToCcf(node.get());
        }
        TUserFilterManager later(node.get());
        // The node now holds a filter, so the manager is not empty and the common copy is not
        // fetched.
        later.LoadAllUsersSettingsWhenEmpty(Browser);
        QCOMPARE(later.Count(), 1);
        QCOMPARE(later.GetUserFilterItem(0)->filtername, QStringLiteral("Můj"));

        TDBGridUserColumnsManager ownColumns(nullptr);
        // Reading the common copy works without admin rights.
        ownColumns.LoadAllUsersSettingsWhenEmpty(Browser);
        QCOMPARE(ownColumns.Count(), 1);
        QCOMPARE(ownColumns.GetField(0)->FieldName, QStringLiteral("SLOUPEC"));

        // A copy that cannot be read changes nothing.
        TDBPublicContextBlobVariables::DBStoreString(p.connection(), App, Browser, QStringLiteral("BrowserUserFilters"),
            QStringLiteral("poškozeno {"), QString());
        later.LoadAllUsersSettings(Browser);
        QCOMPARE(later.Count(), 1);
        QCOMPARE(later.GetUserFilterItem(0)->filtername, QStringLiteral("Můj"));
        QVERIFY(p.f.messageTexts().isEmpty());
    }
};

// Written out instead of a QtTest macro because the frame's own application object has to exist
// before the tests create widgets and modules. The exit code is the number of failed tests.
int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    TestUserColumnsQuickFilters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usercolumns_quickfilters.moc"
