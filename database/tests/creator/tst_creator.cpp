/*
 * Runs TDatabaseCreator against a live database, first SQLite and then Firebird, and checks the
 * statements it issues, the rows that survive and the failure texts. main builds one TestCreator
 * per engine, and its slots share one connection and one scripted dialog service, both set up in
 * initTestCase. Restructuring cases mostly start from baseTable(), which makes T anew with three
 * rows, and then pass an old and a new structure to createDatabase through a Creator that records
 * the statements. After each slot cleanup() fails it if a question was asked that the slot did not
 * take away itself.
 */
#include "database/ContainerText.h"
#include "database/DBInteractionUI.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/ui/DialogService.h"

#include "database/tests/TestFailures.h"
#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

namespace {

using testdb::text;
using testdb::failureChainOf;

// The table every restructuring case starts from, with three rows.
const char* const kBaseTable = R"x(
  T {
    Number = 7
    Fields [
      Kod { Type = "INTEGER" Primary = true Required = true }
      Nazev { Type = "varchar(40)" }
      Pozn { Type = "varchar(20)" }
    ]
  }
)x";

// storeAndLoad compares this with the whole chain of messages, so the wording and accents must
// match exactly and the exception must not wrap another one.
const QString kDdefFail = QStringLiteral("Definice databáze pro danou aplikaci není v tabulce: \"SYS_DDEF\" uložena. "
                                         "Strukturu databáze nelze načíst!");

} // namespace

// One instance runs all its slots on one engine, so tables and rows left by a slot are still there
// for the next. The slots therefore drop or empty what they depend on at their start instead of
// relying on the end of the one before.
class TestCreator : public QObject {
    Q_OBJECT
public:
    // Only the engine is chosen here; the connection waits for initTestCase, where an absent
    // server can still be reported as a skip.
    explicit TestCreator(TestDatabase::Engine engine)
        : m_db(engine)
    {
    }

private:
    TestDatabase m_db;
    // Opened once in initTestCase and released in cleanupTestCase. Each Creator keeps the raw
    // pointer, so none may outlive it.
    std::unique_ptr<TADOConnection> m_conn;
    // Questions of the row copy are answered here; a case that expects none
    // finds them in cleanup().
    std::shared_ptr<TScriptedDialogService> m_dialogs = std::make_shared<TScriptedDialogService>();
    bool sqlite() const { return m_db.engine() == TestDatabase::SQLite; }

    // A creator whose statements are kept; `fail` may refuse one.
    struct Creator {
        // The executor set here captures this, so a Creator must stay where it was built: a copy
        // would go on recording into the first object.
        Creator(TADOConnection* c, const QString& app = QStringLiteral("APP_B"))
            : creator(c, app)
            , connection(c)
        {
            creator.setStatementExecutor([this](const QString& sql) {
                // Recorded before fail is asked, so a refused statement is in the list too.
                statements << sql;
                if (fail && fail(sql))
                    throw Exception(QStringLiteral("injected failure"));
                // The executor has to run the statement itself; otherwise it would be recorded and
                // the database would stay as it was.
                connection->Execute(sql);
            });
        }
        // Tells a rebuild from an ALTER by the work table: one statement naming TMP_, such as
        // CREATE TABLE TMP_T, is enough, while ALTER TABLE T alone gives false. A statement counts
        // even when it was refused or failed.
        bool rebuilt() const
        {
            for (const QString& s : statements)
                if (s.contains(QLatin1String("TMP_")))
                    return true;
            return false;
        }
        TDatabaseCreator creator;
        TADOConnection* connection;
        QStringList statements;
        // Empty by default, and then nothing is refused. When it returns true the statement is
        // thrown out before it reaches the database.
        std::function<bool(const QString&)> fail;
    };

    QVariant scalar(const QString& sql)
    {
        // Uses the connection's own database handle, so it sees the state the creator's statements
        // left on that connection.
        QSqlQuery q(m_conn->Database());
        q.setForwardOnly(true);
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    // An invalid result converts to 0, so a table that cannot be read counts as 0 here.
    qint64 count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }
    // Compared without case because Firebird stores unquoted names in upper case.
    bool exists(const QString& table)
    {
        for (const QString& n : m_conn->GetTableNames())
            if (n.compare(table, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Looks first, since DROP TABLE on a missing table raises an error. The statement goes
    // straight to the connection, so it appears in no Creator's list.
    void drop(const QString& table)
    {
        if (exists(table))
            m_conn->Execute(QStringLiteral("DROP TABLE ") + table);
    }
    // T as the base definition, with three rows; the structure it came from.
    TGContainerPtr baseTable()
    {
        drop(QStringLiteral("T"));
        // A work table with rows, as failureAfterDrop leaves on Firebird, would make the next
        // rebuild refuse to start.
        drop(QStringLiteral("TMP_T"));
        TGContainerPtr s = text(QString::fromUtf8(kBaseTable));
        Creator c(m_conn.get());
        // The full mode (second argument false) accepts a null previous structure; the fast mode
        // raises an error for it, as fastWithoutPreviousStructure shows.
        c.creator.createDatabase(s.get(), false, nullptr);
        m_conn->Execute(QStringLiteral("INSERT INTO T (Kod, Nazev, Pozn) VALUES (1, 'a', 'x')"));
        m_conn->Execute(QStringLiteral("INSERT INTO T (Kod, Nazev, Pozn) VALUES (2, 'b', 'y')"));
        m_conn->Execute(QStringLiteral("INSERT INTO T (Kod, Nazev, Pozn) VALUES (3, 'c', 'z')"));
        // Callers pass this back as the previous structure, so it must describe T exactly as it
        // now stands in the database.
        return s;
    }
    // Ignores case for the same reason as exists().
    bool hasColumn(const QString& table, const QString& column)
    {
        for (const QString& f : m_conn->GetFieldNames(table))
            if (f.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // SYS_DDEF stands for the whole set: when it is there, the other system tables are taken to be
    // there as well. Slots therefore delete rows from these tables and do not drop them.
    void systemTables()
    {
        if (exists(QStringLiteral("SYS_DDEF")))
            return;
        TGContainerPtr s = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(s.get());
        Creator c(m_conn.get());
        c.creator.createDatabase(s.get(), false, nullptr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        InstallDatabaseWindows();
        m_conn = m_db.connectOrSkip(__FILE__, __LINE__);
        // QtTest runs no test function after initTestCase has skipped or failed, which is why the
        // slots use m_conn without checking it.
        if (!m_conn)
            return;
        QVERIFY(m_conn->Connected());
        SetDialogService(m_dialogs);
    }
    void cleanupTestCase()
    {
        // The service is shared by the whole program, and the TestCreator for the next engine
        // installs its own.
        SetDialogService(nullptr);
        m_conn.reset();
    }
    // QtTest calls this after every test function and after every data row.
    void cleanup()
    {
        const QStringList asked = m_dialogs->dialogs;
        // Emptied before the check, because QVERIFY2 returns on failure and the questions left
        // behind would then be blamed on the next slot.
        m_dialogs->dialogs.clear();
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        // An answer still waiting means that an expected question never came, and it would be
        // given to some question of a later slot.
        QCOMPARE(m_dialogs->pendingAnswers(), 0);
    }

    void restructure_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("route"); // 0 ALTER, 1 rebuild, -1 either
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("dropped");
        // These three must repeat the columns of kBaseTable exactly; a difference would add a
        // second change to the rows and could alter the route.
        const QString kod = QStringLiteral("Kod { Type = \"INTEGER\" Primary = true Required = true } ");
        const QString nazev = QStringLiteral("Nazev { Type = \"varchar(40)\" } ");
        const QString pozn = QStringLiteral("Pozn { Type = \"varchar(20)\" } ");
        QTest::newRow("nullable column added by ALTER")
            << kod + nazev + pozn + QStringLiteral("Cena { Type = \"DECIMAL(15,2)\" }") << 0 << "Cena" << "";
        QTest::newRow("key column rebuilds")
            << kod + nazev + pozn + QStringLiteral("Druh { Type = \"SMALLINT\" Primary = true Required = true DefaultValue = \"0\" }")
            << 1 << "Druh" << "";
        // The route is left open here; the row fixes only the outcome, three records and the new
        // column.
        QTest::newRow("required column with a default")
            << kod + nazev + pozn + QStringLiteral("Mnozstvi { Type = \"INTEGER\" Required = true DefaultValue = \"1\" }")
            << -1 << "Mnozstvi" << "";
        // Leaving Pozn out of the field list is what asks for the column to be dropped.
        QTest::newRow("column dropped by ALTER") << kod + nazev << 0 << "" << "Pozn";
        // The column names stay the same, so added and dropped are empty and the row rests on the
        // route and the surviving data.
        QTest::newRow("changed type rebuilds")
            << kod + QStringLiteral("Nazev { Type = \"varchar(60)\" } ") + pozn << 1 << "" << "";
    }
    void restructure()
    {
        QFETCH(QString, fields);
        QFETCH(int, route);
        QFETCH(QString, added);
        QFETCH(QString, dropped);
        // Made anew for each data row, so that no row starts from the structure the previous one
        // produced.
        TGContainerPtr old = baseTable();
        TGContainerPtr now = text(QStringLiteral("T { Number = 7 Fields [ ") + fields + QStringLiteral(" ] }"));
        Creator c(m_conn.get());
        QStringList changed;
        // In the fast mode the creator compares the new structure with the old one, and changed
        // receives the names of the tables that differ.
        c.creator.createDatabase(now.get(), true, old.get(), &changed);
        QCOMPARE(changed, QStringList { QStringLiteral("T") });
        // Route 1 requires a statement that names the work table and route 0 requires that there
        // is none; with -1 the check is left out.
        if (route >= 0)
            QCOMPARE(c.rebuilt(), route == 1);
        QCOMPARE(count(QStringLiteral("T")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT Nazev FROM T WHERE Kod = 2")).toString(), QStringLiteral("b"));
        if (!added.isEmpty())
            QVERIFY(hasColumn(QStringLiteral("T"), added));
        if (!dropped.isEmpty())
            QVERIFY(!hasColumn(QStringLiteral("T"), dropped));
        // Holds for both routes: a work table left here would stand in the way of a later rebuild.
        QVERIFY(!exists(QStringLiteral("TMP_T")));
    }

    void unchangedTableUntouched()
    {
        TGContainerPtr old = baseTable();
        Creator c(m_conn.get());
        QStringList changed;
        // The same container is both old and new, so there is no difference: no name is reported
        // and not one statement may be issued.
        c.creator.createDatabase(old.get(), true, old.get(), &changed);
        QVERIFY(changed.isEmpty());
        QVERIFY(c.statements.isEmpty());
    }

    void fullRebuild()
    {
        TGContainerPtr old = baseTable();
        Creator c(m_conn.get());
        QStringList changed;
        // With false the table is rebuilt although nothing differs. The list stays empty all the
        // same, because it names tables whose definition changed, not tables that were rebuilt.
        c.creator.createDatabase(old.get(), false, old.get(), &changed);
        QVERIFY(changed.isEmpty());
        QVERIFY(c.rebuilt());
        QCOMPARE(count(QStringLiteral("T")), 3);
        // SQLite renames the new table into place; the old one is never
        // renamed away. Elsewhere the rows go back into the table made anew.
        QStringList steps;
        // Each statement is cut at its first bracket and its white space collapsed, so CREATE
        // TABLE TMP_T (Kod ...) becomes CREATE TABLE TMP_T. The order of steps is compared, not
        // the column definitions.
        for (const QString& sql : c.statements)
            steps << sql.section(QLatin1Char('('), 0, 0).simplified();
        // The copy from T into TMP_T is in neither list, since it does not pass through the
        // statement executor. The first drop is issued although baseTable() has just made sure
        // there is no TMP_T, so the creator has to get past its failure.
        const QStringList expected = sqlite()
            ? QStringList { "DROP TABLE TMP_T", "CREATE TABLE TMP_T", "DROP TABLE T", "ALTER TABLE TMP_T RENAME TO T" }
            : QStringList { "DROP TABLE TMP_T", "CREATE TABLE TMP_T", "DROP TABLE T", "CREATE TABLE T",
                  "INSERT INTO T SELECT * FROM TMP_T", "DROP TABLE TMP_T" };
        QCOMPARE(steps, expected);
    }

    void fastWithoutPreviousStructure()
    {
        TGContainerPtr s = text(QString::fromUtf8(kBaseTable));
        Creator c(m_conn.get());
        // The fast mode works from the difference to the previous structure, so a null one is
        // refused. The whole chain is compared, so no inner exception may be attached.
        QCOMPARE(failureChainOf([&] { c.creator.createDatabase(s.get(), true, nullptr); }),
            QStringLiteral("Chyba v metodě TDatabaseCreator.createDatabase !\r\nPro rychlé přegenerování tabulek je "
                           "potřeba předat odkaz na kontejner s původní strukturou databáze (parametr "
                           "originalDBStructureCCF)!"));
    }

    void newTableWithIndexes()
    {
        drop(QStringLiteral("N"));
        // Empty but not null: the fast mode accepts it, and N then counts as a new table and is
        // reported as changed.
        TGContainerPtr old = TGConfigurationContainer::Create();
        TGContainerPtr s = text(QStringLiteral(
            "N { Number = 8 Fields [ Kod { Type = \"INTEGER\" Primary = true Required = true } "
            "Nazev { Type = \"varchar(40)\" } ] Indexes { Nazev { indexFields = \"Nazev\" Unique = true } } }"));
        Creator c(m_conn.get());
        QStringList changed;
        c.creator.createDatabase(s.get(), true, old.get(), &changed);
        QCOMPARE(changed, QStringList { QStringLiteral("N") });
        m_conn->Execute(QStringLiteral("INSERT INTO N (Kod, Nazev) VALUES (1, 'a')"));
        // The second 'a' must be refused, which proves that the unique index exists in the
        // database and not only in the definition.
        QVERIFY(failureChainOf([&] { m_conn->Execute(QStringLiteral("INSERT INTO N (Kod, Nazev) VALUES (2, 'a')")); })
            != QLatin1String("none"));
        // A changed index alone is altered in place.
        TGContainerPtr now = text(QStringLiteral(
            "N { Number = 8 Fields [ Kod { Type = \"INTEGER\" Primary = true Required = true } "
            "Nazev { Type = \"varchar(40)\" } ] Indexes { Nazev { indexFields = \"Nazev\" } } }"));
        // A second Creator, so that its list holds only the statements of the index change.
        Creator d(m_conn.get());
        d.creator.createDatabase(now.get(), true, s.get());
        QVERIFY(!d.rebuilt());
        // The row refused before now goes in, so uniqueness is really gone; with the first row
        // that makes two.
        m_conn->Execute(QStringLiteral("INSERT INTO N (Kod, Nazev) VALUES (2, 'a')"));
        QCOMPARE(count(QStringLiteral("N")), 2);
    }

    void objectOrder()
    {
        // Sorted by number and then by name: C (1), B (2), D (2), A (10). Ten must come after two,
        // which plain text order would reverse. D has no create command and C no destroy command,
        // so each is passed over in that direction, and the blanks around CREATE B must be
        // trimmed.
        TGContainerPtr objects = text(QStringLiteral(
            "B { create_order = 2 create_command = \" CREATE B \" destroy_command = \"DROP B\" } "
            "A { create_order = 10 create_command = \"CREATE A\" destroy_command = \"DROP A\" } "
            "C { create_order = 1 create_command = \"CREATE C\" destroy_command = \"\" } "
            "D { create_order = 2 create_command = \"\" destroy_command = \"DROP D\" }"));
        // Built from the engine kind alone, without a connection: the executor receives every
        // statement and no database is touched.
        TDatabaseCreator creator(cdtSQLite);
        QStringList statements;
        creator.setStatementExecutor([&](const QString& sql) {
            statements << sql;
            // Thrown after recording, to show that a failed destroy command does not leave
            // deleteDBObjects as an exception.
            if (sql == QLatin1String("DROP B"))
                throw Exception(QStringLiteral("gone"));
        });
        creator.createDBObjects(objects.get());
        QCOMPARE(statements, (QStringList { "CREATE C", "CREATE B", "CREATE A" }));
        statements.clear();
        creator.deleteDBObjects(objects.get());
        // The exact reverse of the creation order, so that an object goes before those it may have
        // been built on.
        QCOMPARE(statements, (QStringList { "DROP A", "DROP D", "DROP B" }));

        statements.clear();
        creator.setStatementExecutor([&](const QString& sql) {
            statements << sql;
            throw Exception(QStringLiteral("refused"));
        });
        // Creating, unlike destroying, stops at the first failure. The message shows the sort key,
        // the order number padded to eight digits followed by the name, which is what puts 10
        // after 2.
        QCOMPARE(failureChainOf([&] { creator.createDBObjects(objects.get()); }),
            QStringLiteral("Chyba při vytváření objektu databáze: '00000001_C'\r\n\r\nCREATE C\nrefused"));
        QCOMPARE(statements.size(), 1);
        TGContainerPtr noOrder = text(QStringLiteral("X { create_command = \"CREATE X\" }"));
        // A missing create_order is an error that names the field; it is not taken as zero.
        QVERIFY(failureChainOf([&] { creator.createDBObjects(noOrder.get()); }).contains(QLatin1String("create_order")));
    }

    void storeAndLoad()
    {
        systemTables();
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        Creator c(m_conn.get(), QStringLiteral("APP_S"));
        TGContainerPtr structure = text(QStringLiteral("T1 { Number = 1 Title = \"Jedna\" }"));
        TGContainerPtr objects = text(QStringLiteral("V { create_order = 1 create_command = \"CREATE VIEW V\" }"));
        // With no row for the application the load raises an error even when neither container is
        // asked for.
        QCOMPARE(failureChainOf([&] { c.creator.loadDBStructureFromDatabase(nullptr, nullptr); }), kDdefFail);
        const TDateTime v1 = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
        c.creator.storeDBStructureToDatabase(structure.get(), objects.get(), v1);
        TGContainerPtr s2 = TGConfigurationContainer::Create();
        TGContainerPtr o2 = TGConfigurationContainer::Create();
        QCOMPARE(c.creator.loadDBStructureFromDatabase(s2.get(), o2.get()), v1);
        QVERIFY(s2->isEqual(structure.get()));
        QVERIFY(o2->isEqual(objects.get()));
        // Only an object list: the structure stays, the time stamps move on.
        const TDateTime v2 = EncodeDateTime(QDate(2024, 4, 1), QTime(8, 0, 0));
        TGContainerPtr objects2 = text(QStringLiteral("W { create_order = 3 }"));
        // A null structure means that the stored one is kept, while the time stamp is still
        // replaced.
        c.creator.storeDBStructureToDatabase(nullptr, objects2.get(), v2);
        QCOMPARE(count(QStringLiteral("SYS_DDEF")), 1);
        // Loads into the containers used before. That o2 then equals objects2 shows the load
        // replaces the content: V from the first load must be gone.
        QCOMPARE(c.creator.loadDBStructureFromDatabase(s2.get(), o2.get()), v2);
        QVERIFY(s2->isEqual(structure.get()));
        QVERIFY(o2->isEqual(objects2.get()));
    }

    void reportsTimestamp()
    {
        systemTables();
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        Creator c(m_conn.get(), QStringLiteral("APP_R"));
        // Without a row this answers 0.0, where loading the structure raises an error.
        QCOMPARE(c.creator.getReportsTimestampFromDatabase(), 0.0);
        const TDateTime t = EncodeDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
        c.creator.setReportsTimestampToDatabase(t);
        // The first call had to insert the row for APP_R; the later one must find it and update
        // it, so the count stays at one.
        QCOMPARE(count(QStringLiteral("SYS_DDEF")), 1);
        QCOMPARE(c.creator.getReportsTimestampFromDatabase(), t);
        // The stored structure is untouched by the reports time stamp.
        c.creator.setReportsTimestampToDatabase(t + 1);
        QCOMPARE(count(QStringLiteral("SYS_DDEF")), 1);
        QCOMPARE(c.creator.getReportsTimestampFromDatabase(), t + 1);
    }

    void mergeOrder()
    {
        systemTables();
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        const TDateTime tA = EncodeDateTime(QDate(2024, 1, 1), QTime(0, 0, 0));
        const TDateTime tB = EncodeDateTime(QDate(2024, 2, 1), QTime(0, 0, 0));
        const TDateTime tC = EncodeDateTime(QDate(2024, 3, 1), QTime(0, 0, 0));
        // The later time stamp wins table by table. T1 is in all three and ends as C, T2 is in A
        // and B and ends as B, while T3 and T4 have one source each and are kept.
        TGContainerPtr sA = text(QStringLiteral("T1 { Title = \"A\" } T2 { Title = \"A\" } T4 { Title = \"A\" }"));
        TGContainerPtr sB = text(QStringLiteral("T1 { Title = \"B\" } T2 { Title = \"B\" } T3 { Title = \"B\" }"));
        // The lower-case t1 must replace T1, so table names are matched without case. Value is a
        // plain value and not a table, and the merge must leave it out.
        TGContainerPtr sC = text(QStringLiteral("t1 { Title = \"C\" } Value = 5"));
        TGContainerPtr none = TGConfigurationContainer::Create();
        {
            // SYS_DDEF is empty at this point, so the caller's structure is the only source and
            // must come back unchanged. The marker in the log is written with a capital A here and
            // with a small one when other applications take part; both are compared exactly.
            Creator b(m_conn.get(), QStringLiteral("APP_B"));
            QStringList log;
            auto merged = b.creator.mergeDBStructuresOfAllApplications(log, sB.get(), tB);
            QVERIFY(merged->isEqual(sB.get()));
            const QString line(74, QLatin1Char('-'));
            QCOMPARE(log, (QStringList { QStringLiteral("Seznam aplikací v pořadí sloučení:"), line,
                              QStringLiteral("APP_B   ->   č.r.: ") + DateTimeToStr(tB) + QStringLiteral(" (Akt. aplikace)"),
                              QStringLiteral("\r\n") + line + QStringLiteral("\r\n") }));
        }
        // Only A and C are stored. The structure of APP_B comes from the arguments, with tB
        // placing it between the two.
        Creator a(m_conn.get(), QStringLiteral("APP_A"));
        a.creator.storeDBStructureToDatabase(sA.get(), none.get(), tA);
        Creator cc(m_conn.get(), QStringLiteral("APP_C"));
        cc.creator.storeDBStructureToDatabase(sC.get(), none.get(), tC);
        Creator b(m_conn.get(), QStringLiteral("APP_B"));
        QStringList log;
        auto merged = b.creator.mergeDBStructuresOfAllApplications(log, sB.get(), tB);
        // Returns a word of its own for an absent table, so a failed comparison tells a lost table
        // from a wrong title.
        auto title = [&](const char* table) {
            const TGConfigurationContainer* t = merged->currentFindElement(QLatin1String(table));
            return t ? t->currentGetStringDefault(QStringLiteral("Title"), QString()) : QStringLiteral("missing");
        };
        QCOMPARE(title("T1"), QStringLiteral("C"));
        QCOMPARE(title("T2"), QStringLiteral("B"));
        QCOMPARE(title("T3"), QStringLiteral("B"));
        QCOMPARE(title("T4"), QStringLiteral("A")); // only the oldest knows it
        QVERIFY(!merged->currentFindElement(QStringLiteral("Value")));
        const QString line(74, QLatin1Char('-'));
        QCOMPARE(log, (QStringList { QStringLiteral("Seznam aplikací v pořadí sloučení:"), line,
                          QStringLiteral("APP_A   ->   č.r.: ") + DateTimeToStr(tA),
                          QStringLiteral("APP_B   ->   č.r.: ") + DateTimeToStr(tB) + QStringLiteral(" (akt. aplikace)"),
                          QStringLiteral("APP_C   ->   č.r.: ") + DateTimeToStr(tC),
                          QStringLiteral("\r\n") + line + QStringLiteral("\r\n") }));
        // The caller's structure is a source only.
        QCOMPARE(sB->currentFindElement(QStringLiteral("T1"))->currentGetStringDefault(QStringLiteral("Title"), {}),
            QStringLiteral("B"));

        // Equal time stamps: the other application, merged first, keeps its tables.
        Creator same(m_conn.get(), QStringLiteral("APP_D"));
        QStringList log2;
        TGContainerPtr sD = text(QStringLiteral("T4 { Title = \"D\" }"));
        auto merged2 = same.creator.mergeDBStructuresOfAllApplications(log2, sD.get(), tA);
        // With equal stamps the later source does not replace an earlier one; if it did, T4 would
        // end as D.
        QCOMPARE(merged2->currentFindElement(QStringLiteral("T4"))->currentGetStringDefault(QStringLiteral("Title"), {}),
            QStringLiteral("A"));
        QCOMPARE(log2.at(2), QStringLiteral("APP_A   ->   č.r.: ") + DateTimeToStr(tA));
        QCOMPARE(log2.at(3), QStringLiteral("APP_D   ->   č.r.: ") + DateTimeToStr(tA) + QStringLiteral(" (akt. aplikace)"));

        // Object lists merge by the same rule and log nothing.
        TGContainerPtr oA = text(QStringLiteral("V { create_order = 1 }"));
        // Null keeps A's stored structure, and repeating tA keeps its place in the order.
        a.creator.storeDBStructureToDatabase(nullptr, oA.get(), tA);
        TGContainerPtr oB = text(QStringLiteral("V { create_order = 2 } W { create_order = 3 }"));
        QStringList log3;
        auto objects = b.creator.mergeDBObjectsOfAllApplications(log3, oB.get(), tB);
        QVERIFY(log3.isEmpty());
        // B's stamp is newer than A's, so its V with order 2 replaces the one with order 1. C was
        // stored with an empty list and adds nothing.
        QCOMPARE(objects->currentFindElement(QStringLiteral("V"))->currentGetIntegerDefault(QStringLiteral("create_order"), 0), 2);
        QVERIFY(objects->currentFindElement(QStringLiteral("W")));
    }

    void copyFailsHalfway()
    {
        TGContainerPtr old = baseTable();
        Creator c(m_conn.get());
        TADOConnection* conn = m_conn.get();
        // Replaces the row copy. The number returned is the count of rows deliberately left out;
        // the creator adds it to the rows that arrived and compares the sum with the source.
        c.creator.setTransferData([conn](const QString& source, const QString& dest, const QStringList& columns,
                                      IDBProgress*, int) -> int {
            const QString list = columns.join(QLatin1Char(','));
            conn->Execute(QStringLiteral("INSERT INTO ") + dest + QStringLiteral(" (") + list + QStringLiteral(") SELECT ")
                + list + QStringLiteral(" FROM ") + source + QStringLiteral(" WHERE Kod = 1"));
            // By now the work table holds one row of three, so the creator has to clear away a
            // partly filled copy.
            throw Exception(QStringLiteral("copy broken off"));
        });
        const QString failure = failureChainOf([&] { c.creator.createDatabase(old.get(), false, old.get()); });
        // The outer message names the table and the cause stays in the chain beneath it.
        QVERIFY2(failure.startsWith(QLatin1String("Restrukturalizace tabulky: 'T'")), qPrintable(failure));
        QVERIFY(failure.contains(QLatin1String("copy broken off")));
        // The source may be dropped only after a complete copy, so T must still have all its rows
        // and the partial work table must be gone.
        QCOMPARE(count(QStringLiteral("T")), 3);
        QVERIFY(!exists(QStringLiteral("TMP_T")));
        // A copy that leaves rows out without saying so stops before the drop.
        Creator d(m_conn.get());
        d.creator.setTransferData([conn](const QString& source, const QString& dest, const QStringList& columns,
                                      IDBProgress*, int) -> int {
            const QString list = columns.join(QLatin1Char(','));
            conn->Execute(QStringLiteral("INSERT INTO ") + dest + QStringLiteral(" (") + list + QStringLiteral(") SELECT ")
                + list + QStringLiteral(" FROM ") + source + QStringLiteral(" WHERE Kod < 3"));
            // Two rows arrived and none is declared as left out: 2 + 0 is not 3, so the rebuild
            // must stop while T still exists.
            return 0;
        });
        const QString uncounted = failureChainOf([&] { d.creator.createDatabase(old.get(), false, old.get()); });
        QVERIFY2(uncounted.contains(QStringLiteral("nesouhlasí")), qPrintable(uncounted));
        QCOMPARE(count(QStringLiteral("T")), 3);
        // Rows the user chose to leave out count as accounted for.
        Creator e(m_conn.get());
        e.creator.setTransferData([conn](const QString& source, const QString& dest, const QStringList& columns,
                                      IDBProgress*, int) -> int {
            const QString list = columns.join(QLatin1Char(','));
            conn->Execute(QStringLiteral("INSERT INTO ") + dest + QStringLiteral(" (") + list + QStringLiteral(") SELECT ")
                + list + QStringLiteral(" FROM ") + source + QStringLiteral(" WHERE Kod < 3"));
            // Now 2 + 1 makes 3, the copy is accepted and T goes on with two rows.
            return 1;
        });
        e.creator.createDatabase(old.get(), false, old.get());
        QCOMPARE(count(QStringLiteral("T")), 2);
        // And the retry after the broken copy keeps every row.
        old = baseTable();
        Creator f(m_conn.get());
        f.creator.createDatabase(old.get(), false, old.get());
        QCOMPARE(count(QStringLiteral("T")), 3);
    }

    // A required column without a default cannot be added by ALTER to a
    // table with rows: the rebuild fills it and says so, once per column.
    void requiredColumnFilledAndReported()
    {
        TGContainerPtr old = baseTable();
        TGContainerPtr now = text(QString::fromUtf8(R"x(
          T { Number = 7 Fields [
            Kod { Type = "INTEGER" Primary = true Required = true }
            Nazev { Type = "varchar(40)" }
            Pozn { Type = "varchar(20)" }
            Druh { Type = "varchar(10)" Required = true }
            Pocet { Type = "INTEGER" Required = true DefaultValue = "4" }
            Cena { Type = "FLOAT" Required = true DefaultValue = "2,5" }
            Od { Type = "DATE" Required = true DefaultValue = "1.2.2024" }
            Kdy { Type = "TIMESTAMP" Required = true DefaultValue = "3.4.2025 6:07:08" }
          ] })x"));
        Creator c(m_conn.get());
        const QString failure = failureChainOf([&] { c.creator.createDatabase(now.get(), false, old.get()); });
        QVERIFY2(failure == QLatin1String("none"), qPrintable(failure));
        QVERIFY(c.rebuilt());
        QCOMPARE(count(QStringLiteral("T")), 3);
        // Druh has no default, so its text is filled with a substitute character; Pocet takes its
        // default of 4. Both must hold in all three rows.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE Druh = '¤' AND Pocet = 4")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT Pozn FROM T WHERE Kod = 3")).toString(), QStringLiteral("z"));
        // Defaults in the structure's own notation, whatever the regional one.
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().Add(QStringLiteral("SELECT Cena, Od, Kdy FROM T WHERE Kod = 2"));
        q.Open();
        // The definition writes a decimal comma and puts the day first: 2,5 is read as 2.5,
        // 1.2.2024 as 1 February and 3.4.2025 as 3 April.
        QCOMPARE(q.FieldByName(QStringLiteral("Cena")).AsFloat(), 2.5);
        QCOMPARE(q.FieldByName(QStringLiteral("Od")).AsDateTime(), EncodeDateTime(QDate(2024, 2, 1)));
        QCOMPARE(q.FieldByName(QStringLiteral("Kdy")).AsDateTime(), EncodeDateTime(QDate(2025, 4, 3), QTime(6, 7, 8)));
        q.Close();
        // Firebird names unquoted columns in upper case.
        const QStringList report = c.creator.transferReport();
        // Five columns are new, but only Druh had no default, so there is one line, and it speaks
        // of all three rows.
        QCOMPARE(report.size(), 1);
        QVERIFY2(report.first().compare(QStringLiteral("Přenos dat tabulky: \"T\" - povinné pole: \"Druh\" bez "
                                                       "zdrojové hodnoty bylo vyplněno náhradní hodnotou v 3 záznamech."),
                     Qt::CaseInsensitive)
                == 0,
            qPrintable(report.first()));
    }

    // A row that cannot be written into the new form (a new key repeated):
    // aborting keeps every row; ignoring counts the rows left out, so that the
    // old table goes only when the rest arrived.
    void rowRefusedDuringCopy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<int>("rowsAfter");
        // The number is the dialog result handed back to the copy. Aborting leaves T in its old
        // form with its three rows.
        QTest::newRow("Přerušit") << 1 << true << 3;
        // Every row gets the same value for the new key Druh, so the first goes in and the other
        // two are refused, leaving one.
        QTest::newRow("Ignorovat vše") << 3 << false << 1;
    }
    void rowRefusedDuringCopy()
    {
        QFETCH(int, answer);
        QFETCH(bool, aborted);
        QFETCH(int, rowsAfter);
        TGContainerPtr old = baseTable();
        // Druh becomes the whole key in place of Kod and has neither a source column nor a
        // default, so the copied rows collide on it.
        TGContainerPtr now = text(QString::fromUtf8(R"x(
          T { Number = 7 Fields [
            Kod { Type = "INTEGER" Required = true }
            Nazev { Type = "varchar(40)" }
            Pozn { Type = "varchar(20)" }
            Druh { Type = "SMALLINT" Primary = true Required = true }
          ] })x"));
        // Queued before the rebuild, and only once: a second question would find no answer
        // prepared.
        m_dialogs->answerDialog([answer](QDialog*) { return answer; });
        Creator c(m_conn.get());
        const QString failure = failureChainOf([&] { c.creator.createDatabase(now.get(), true, old.get()); });
        const QStringList asked = m_dialogs->dialogs;
        // Taken out here because the question is expected; cleanup() would otherwise fail the
        // slot.
        m_dialogs->dialogs.clear();
        // Row 2 brings the question up. When the answer is to ignore all, row 3 is refused too but
        // must not ask again.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Chyba při přenosu dat: Chyba při přenosu dat tabulky: \"T\".")),
            qPrintable(asked.first()));
        if (aborted) {
            QVERIFY2(failure.startsWith(QLatin1String("Restrukturalizace tabulky: 'T'")), qPrintable(failure));
            // Pozn present and Druh absent show that T has its old form, not merely its old number
            // of rows.
            QVERIFY(hasColumn(QStringLiteral("T"), QStringLiteral("Pozn")));
            QVERIFY(!hasColumn(QStringLiteral("T"), QStringLiteral("Druh")));
        } else {
            QCOMPARE(failure, QStringLiteral("none"));
            QVERIFY(hasColumn(QStringLiteral("T"), QStringLiteral("Druh")));
        }
        QCOMPARE(count(QStringLiteral("T")), rowsAfter);
        QVERIFY(!exists(QStringLiteral("TMP_T")));
    }

    // A work table with rows holds the only copy of an unfinished rebuild:
    // neither path drops it or builds over it.
    void leftoverWorkTable_data()
    {
        QTest::addColumn<bool>("tableThere");
        QTest::newRow("table there") << true;
        QTest::newRow("table missing") << false;
    }
    void leftoverWorkTable()
    {
        QFETCH(bool, tableThere);
        TGContainerPtr old = baseTable();
        Creator setup(m_conn.get());
        // This call also runs the statement, as the insert below needs the table to be there.
        setup.creator.SQL_createTable(QStringLiteral("TMP_T"), old->currentFindElement(QStringLiteral("T")), false);
        // A single row with key 9, which T does not have, so the work table cannot be mistaken for
        // a fresh copy of T.
        m_conn->Execute(QStringLiteral("INSERT INTO TMP_T (Kod, Nazev, Pozn) VALUES (9, 'i', 'j')"));
        if (!tableThere)
            drop(QStringLiteral("T"));
        Creator c(m_conn.get());
        const QString failure = failureChainOf([&] { c.creator.createDatabase(old.get(), false, old.get()); });
        QVERIFY2(failure.contains(QStringLiteral("Pomocná tabulka: \"TMP_T\" obsahuje záznamy")), qPrintable(failure));
        QCOMPARE(count(QStringLiteral("TMP_T")), 1);
        // The refusal must change nothing: an existing T stays and a missing one is not created.
        QCOMPARE(exists(QStringLiteral("T")), tableThere);
        if (tableThere)
            QCOMPARE(count(QStringLiteral("T")), 3);
        // Removed by hand, since the creator refuses to touch a work table with rows.
        drop(QStringLiteral("TMP_T"));
    }

    // Where no window shows, the tables are told as they come.
    void tablesTold()
    {
        // newTableWithIndexes leaves an N behind, and here N has to be a new table.
        drop(QStringLiteral("N"));
        TGContainerPtr old = baseTable();
        TGContainerPtr now = text(QString::fromUtf8(kBaseTable) + QStringLiteral(
            "N { Number = 8 Fields [ Kod { Type = \"INTEGER\" Primary = true Required = true } ] }"));
        Creator c(m_conn.get());
        QStringList told;
        c.creator.setTableProgress([&](const QString& table, int position, int count) {
            told << QStringLiteral("%1 %2/%3").arg(table).arg(position).arg(count);
        });
        // T is unchanged and gets no restructuring, yet it is told and counted: positions run from
        // 1 over all tables of the structure.
        c.creator.createDatabase(now.get(), true, old.get());
        // In the order of the structure, whose tables are sorted by name.
        QCOMPARE(told, (QStringList { QStringLiteral("N 1/2"), QStringLiteral("T 2/2") }));
        drop(QStringLiteral("N"));
    }

    void failureAfterDrop()
    {
        TGContainerPtr old = baseTable();
        Creator c(m_conn.get());
        // The step after the old table is gone: SQLite renames the copy,
        // Firebird creates the table anew.
        bool armed = true;
        bool dropped = false;
        // Refuses one statement only. Clearing armed lets everything the creator issues
        // afterwards, its own recovery included, run normally.
        c.fail = [&](const QString& sql) {
            // DROP TABLE TMP_T also begins with DROP TABLE T, so without the second test the
            // removal of the work table at the start would already count as the drop.
            if (sql.startsWith(QLatin1String("DROP TABLE T")) && !sql.startsWith(QLatin1String("DROP TABLE TMP_")))
                dropped = true;
            // The blank after CREATE TABLE T keeps out CREATE TABLE TMP_T, and dropped keeps the
            // refusal from coming while the old table still exists.
            if (armed && dropped && (sql.startsWith(QLatin1String("ALTER TABLE TMP_T")) || sql.startsWith(QLatin1String("CREATE TABLE T ")))) {
                armed = false;
                return true;
            }
            return false;
        };
        const QString failure = failureChainOf([&] { c.creator.createDatabase(old.get(), false, old.get()); });
        QVERIFY2(failure.startsWith(QLatin1String("Restrukturalizace tabulky: 'T'")), qPrintable(failure));
        // Proves that the failure came after the drop and not from some earlier step.
        QVERIFY(dropped);
        Creator retry(m_conn.get());
        if (sqlite()) {
            // The rollback brought the table back.
            QCOMPARE(count(QStringLiteral("T")), 3);
            QVERIFY(!exists(QStringLiteral("TMP_T")));
            retry.creator.createDatabase(old.get(), false, old.get());
            QCOMPARE(count(QStringLiteral("T")), 3);
        } else {
            // Here the drop is not undone, so the work table holds the only copy of the three
            // rows.
            QVERIFY(!exists(QStringLiteral("T")));
            QCOMPARE(count(QStringLiteral("TMP_T")), 3);
            // A retry must refuse to run, because its first step would otherwise drop that only
            // copy.
            const QString second = failureChainOf([&] { retry.creator.createDatabase(old.get(), false, old.get()); });
            QVERIFY2(second.contains(QStringLiteral("\"TMP_T\" obsahuje záznamy")), qPrintable(second));
            QCOMPARE(count(QStringLiteral("TMP_T")), 3);
            QVERIFY(!exists(QStringLiteral("T")));
        }
    }

    void masterRebuiltWithDetails()
    {
        if (!sqlite())
            QSKIP("the keys of other engines are dropped and created around a restructuring");
        systemTables();
        // Members go before the groups and users they refer to, and the application row goes last.
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_GRPM"));
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_GRP"));
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_USR"));
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        Creator c(m_conn.get(), QStringLiteral("APP_G"));
        // Gives APP_G its row in SYS_DDEF before the rows that carry its applicationID are
        // inserted.
        c.creator.setReportsTimestampToDatabase(1);
        m_conn->Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, ADAuthentication) "
                                       "VALUES ('APP_G', 'novak', 1, 0)"));
        m_conn->Execute(QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES ('APP_G', 'kuchari')"));
        m_conn->Execute(QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES ('APP_G', 'sklad')"));
        m_conn->Execute(QStringLiteral("INSERT INTO SYS_GRPM (applicationID, GroupName, UserName) VALUES ('APP_G', 'kuchari', 'novak')"));
        TGContainerPtr s = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(s.get());
        TGContainerPtr only = TGConfigurationContainer::Create();
        // A clone, so that s remains a complete previous structure of its own.
        only->currentAddItem(QStringLiteral("SYS_GRP"), s->currentFindElement(QStringLiteral("SYS_GRP"))->clone());
        // Only SYS_GRP is in the new structure. The other tables, absent from it, must be left
        // alone and not dropped.
        c.creator.createDatabase(only.get(), false, s.get());
        QVERIFY(c.rebuilt());
        QCOMPARE(count(QStringLiteral("SYS_GRP")), 2);
        // With foreign keys on, SQLite deletes the rows of a dropped table first, and the cascade
        // would take the member along. One row here shows that the keys were off during the
        // rebuild.
        QCOMPARE(count(QStringLiteral("SYS_GRPM")), 1);
        QVERIFY(!scalar(QStringLiteral("PRAGMA foreign_key_check")).isValid());
        const QString detail = scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'SYS_GRPM'")).toString();
        // Renaming a table in SQLite can rewrite references to it in other tables, so the member
        // table must still name SYS_GRP and not the work table.
        QVERIFY2(detail.contains(QLatin1String("REFERENCES SYS_GRP")) && !detail.contains(QLatin1String("TMP_")),
            qPrintable(detail));
        // The keys hold again after the rebuild.
        QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QVERIFY(failureChainOf([&] {
            m_conn->Execute(QStringLiteral("INSERT INTO SYS_GRPM (applicationID, GroupName, UserName) VALUES ('APP_G', 'nikdo', 'novak')"));
        }) != QLatin1String("none"));
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_GRP WHERE GroupName = 'kuchari'"));
        QCOMPARE(count(QStringLiteral("SYS_GRPM")), 0); // the members go with their group
    }

    // SQLite keeps its keys on inside a transaction: a rebuild there would
    // drop the master with the cascade deleting every detail row.
    void rebuildInsideTransactionRefused_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("inside a transaction") << true;
        QTest::newRow("outside") << false;
    }
    void rebuildInsideTransactionRefused()
    {
        QFETCH(bool, inTransaction);
        if (!sqlite())
            QSKIP("switching keys off for a rebuild is SQLite's");
        // D refers to M, so it goes first.
        drop(QStringLiteral("D"));
        drop(QStringLiteral("M"));
        drop(QStringLiteral("TMP_M"));
        // Only the length of Nazev varies, 40 against 80, and a changed type is what forces a
        // rebuild instead of an ALTER.
        const QString master = QStringLiteral(R"x(
          M {
            Number = 8
            Fields [
              Kod { Type = "INTEGER" Primary = true Required = true }
              Nazev { Type = "varchar(%1)" }
            ]
          }
        )x");
        TGContainerPtr old = text(master.arg(40));
        TGContainerPtr changed = text(master.arg(80));
        Creator(m_conn.get()).creator.createDatabase(old.get(), false, nullptr);
        // Created directly, so neither structure mentions it: the creator has to protect rows of a
        // table it was not told about.
        m_conn->Execute(QStringLiteral("CREATE TABLE D (Id INTEGER NOT NULL PRIMARY KEY, Kod INTEGER NOT NULL "
                                       "REFERENCES M (Kod) ON DELETE CASCADE)"));
        for (int m = 1; m <= 10; ++m)
            m_conn->Execute(QStringLiteral("INSERT INTO M (Kod, Nazev) VALUES (%1, 'm%1')").arg(m));
        // 1 + d % 10 spreads the details evenly: d = 9 gives master 10, d = 10 gives master 1, and
        // each of the ten masters gets three.
        for (int d = 1; d <= 30; ++d)
            m_conn->Execute(QStringLiteral("INSERT INTO D (Id, Kod) VALUES (%1, %2)").arg(d).arg(1 + d % 10));
        Creator c(m_conn.get());
        if (inTransaction) {
            m_conn->BeginTrans();
            const QString failure = failureChainOf([&] { c.creator.createDatabase(changed.get(), false, old.get()); });
            // Committed before the checks, since a failing QVERIFY returns at once and would leave
            // the transaction open for the following slots.
            m_conn->CommitTrans();
            QVERIFY2(failure.contains(QStringLiteral("Tabulku: \"M\" nelze přestavět uvnitř otevřené transakce, "
                                                     "záznamy podřízených tabulek by se ztratily!")),
                qPrintable(failure));
            // The refusal must come before the first step, so no statement names the work table
            // and none was made.
            QVERIFY(!c.rebuilt());
            QVERIFY(!exists(QStringLiteral("TMP_M")));
        } else {
            c.creator.createDatabase(changed.get(), false, old.get());
            QVERIFY(c.rebuilt());
            QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        }
        // The same numbers are expected on both ways; a cascade would have emptied D.
        QCOMPARE(count(QStringLiteral("M")), 10);
        QCOMPARE(count(QStringLiteral("D")), 30);
        QVERIFY(!scalar(QStringLiteral("PRAGMA foreign_key_check")).isValid());
        drop(QStringLiteral("D"));
        drop(QStringLiteral("M"));
    }
};

// The results are combined with or, so a failure on either engine gives a nonzero exit code. Both
// runs get the same arguments, so a test function named on the command line runs on both engines.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        // The block ends the first object, and with it its connection, before the Firebird run
        // begins.
        TestCreator sqlite(TestDatabase::SQLite);
        status |= QTest::qExec(&sqlite, argc, argv);
    }
    {
        TestCreator firebird(TestDatabase::Firebird);
        status |= QTest::qExec(&firebird, argc, argv);
    }
    return status;
}

#include "tst_creator.moc"
