/*
 * Tests TDBStructure, which holds an application's description of its database tables, together
 * with the creator that stores it and the security adapter that reads it. The description is
 * parsed from container text and reaches an object by two paths: written to SYS_DDEF and loaded
 * from there, or put into a container and taken over with loadFromCCF. The tests share one SQLite
 * database and connection, which initTestCase must set up first. Those about stored rows empty or
 * rewrite SYS_DDEF themselves; those about queries, defaults and grids take a fresh object from
 * loadedObject, so they do not depend on what that table holds.
 */
#include "database/ContainerText.h"
#include "database/DBStructure.h"
#include "database/DBStructureSecurity.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/ui/DBGrids.h"

#include "database/tests/TestFailures.h"
#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

namespace {

using testdb::failureOf;

// Stored rows are found by this ID. One test renames the applicationID of the row to show that a
// row of another application counts as nothing stored.
const QString kApp = QStringLiteral("TESTAPP");

// Two tables of a canteen: JIDLO refers to DRUH; both carry defaults.
const char* const kStructure = R"x(
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název druhu" DefaultValue = "bez druhu" }
    ]
  }
  JIDLO {
    Title = "Jídla"
    Number = 2
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(40)" Title = "Název" Required = true }
      Cena { Type = "FLOAT" Title = "Cena" DefaultValue = "1,5" }
      PlatnostOd { Type = "DATE" Title = "Platnost od" DefaultValue = "5.3.2024" }
      Druh { Type = "SMALLINT" DefaultValue = "3" }
      Aktivni { Type = "BOOLEAN" Title = "Aktivní" DefaultValue = "1" }
    ]
  }
  BEZTITULKU {
    Number = 3
    Fields [
      A { Type = "INTEGER" Primary = true }
      B { Title = "Bé" }
      C { Type = "NEZNAMY" Title = "Cé" }
      7 = 5
    ]
  }
)x";

// Parses the text anew on each call, so a caller may change its container freely. initTestCase
// relies on this when it drops BEZTITULKU from its own copy.
TGContainerPtr structure()
{
    // The titles contain accented Czech letters, so the bytes have to be decoded as UTF-8 for the
    // title comparisons to hold.
    return ReadContainerText(QString::fromUtf8(kStructure), QStringLiteral("test"));
}

// A structure object that holds the structure above, handed over as the
// data module hands one to a library.
std::unique_ptr<TDBStructure> loadedObject(TADOConnection* connection)
{
    // loadFromCCF fails if a value it expects is absent. An empty object therefore writes the full
    // set first, and only the structure element inside it is then replaced by the test structure.
    TDBStructure source(connection, kApp);
    TGContainerPtr handed = TGConfigurationContainer::Create();
    source.storeToCCF(handed.get());
    // Emptied before the copy, so that the element ends up with the three test tables and nothing
    // the empty object may have put there.
    handed->currentFindElement(QStringLiteral("dbStructureCCF"))->currentClear();
    structure()->copyTo(handed->currentFindElement(QStringLiteral("dbStructureCCF")), true);
    auto s = std::make_unique<TDBStructure>(connection, kApp);
    s->loadFromCCF(handed.get());
    return s;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots; a slot whose name ends in
// _data supplies the rows for the slot of the same name without that ending. Because Q_OBJECT
// stands in a .cpp file, the moc output has to be included at the end of it.
class TestStructureObject : public QObject {
    Q_OBJECT

    TestDatabase m_db { TestDatabase::SQLite };
    // Declared after m_db, so it is destroyed before it: the connection goes away while the
    // database object still exists.
    std::unique_ptr<TADOConnection> m_conn;

    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(m_conn->Database());
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

    // Stores the whole test structure, BEZTITULKU included, although no such table was created in
    // the database. The stored description and the real tables are separate things here.
    void storeStructure(TDateTime version)
    {
        TDatabaseCreator creator(m_conn.get(), kApp);
        creator.storeDBStructureToDatabase(structure().get(), nullptr, version);
    }

private Q_SLOTS:
    // Creates the real tables DRUH and JIDLO and the system tables once for all tests. Should a
    // check here fail, Qt Test skips the remaining test functions.
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_db.create(why), qPrintable(why));
        m_conn = std::make_unique<TADOConnection>();
        m_conn->setConnectionString(m_db.connectionString());
        m_conn->Open();
        TGContainerPtr s = structure();
        // BEZTITULKU exists only to provoke failures: it has a column without a type, one of an
        // unknown type and a plain value in place of a column. It is removed from what
        // createDatabase receives.
        s->currentDeleteItem(QStringLiteral("BEZTITULKU"));
        // Must come before createDatabase, since the later tests write to and read from SYS_DDEF,
        // which is one of the system tables.
        TDatabaseCreator::addSystemTablesDefinitions(s.get());
        TDatabaseCreator creator(m_conn.get(), kApp);
        creator.createDatabase(s.get(), false, nullptr);
    }

    // Covers the whole cycle of a stored structure: a new object has nothing loaded, an explicit
    // load fills in the tables and both timestamps, and clearing takes the tables away again.
    void loadsTheStoredRow()
    {
        // The tests share the database, so rows left by another one are removed before a known
        // version is stored.
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        const TDateTime version = EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
        const TDateTime reports = EncodeDateTime(QDate(2024, 4, 1), QTime(8, 0, 0));
        storeStructure(version);
        // The reports timestamp is written on its own, after the structure. One load must bring
        // back both, and with different values (5 March and 1 April), so a mix-up of the two would
        // show.
        TDatabaseCreator(m_conn.get(), kApp).setReportsTimestampToDatabase(reports);

        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(!s.DBStructureCorrectlyLoadedFromDatabase());
        s.loadDBStructureFromDatabase();
        QVERIFY(s.DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(!s.DBStructureLoadFailed());
        QCOMPARE(s.databaseVersionTimeStamp(), version);
        QCOMPARE(s.reportsVersionTimeStamp(), reports);
        QCOMPARE(s.MDBReplicaType(), 0);
        QStringList tables;
        s.getListOfDBTables(tables);
        // Tables come out sorted by name, not in the order of the text (DRUH, JIDLO, BEZTITULKU)
        // nor by Number. The index tests further down depend on the same order.
        QCOMPARE(tables, (QStringList { "BEZTITULKU", "DRUH", "JIDLO" }));
        // The name is given in lower case on purpose: table names are matched without regard to
        // case.
        QCOMPARE(s.getTableTitle(QStringLiteral("jidlo")), QStringLiteral("Jídla"));

        s.clearDBStructure();
        QVERIFY(!s.DBStructureCorrectlyLoadedFromDatabase());
        s.getListOfDBTables(tables);
        QVERIFY(tables.isEmpty());
        QCOMPARE(s.databaseVersionTimeStamp(), 0.0);
        QCOMPARE(s.reportsVersionTimeStamp(), reports); // left as it was
    }

    // Separates two outcomes that both leave the object unloaded. Data that cannot be read sets
    // the failure flag and an error text, while a missing row sets neither.
    void unreadableRowIsAFailureAndAnAbsentOneIsNot()
    {
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        storeStructure(EncodeDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
        // Keeps the row but replaces its container with five bytes that cannot be read as one, so
        // the lookup succeeds and the reading fails.
        m_conn->Execute(QStringLiteral("UPDATE SYS_DDEF SET DatabaseStructureCCF = X'0102030405'"));
        TDBStructure s(m_conn.get(), kApp);
        s.loadDBStructureFromDatabase(); // raises nothing
        QVERIFY(!s.DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(s.DBStructureLoadFailed());
        QVERIFY(!s.DBStructureLoadError().isEmpty());
        QCOMPARE(s.databaseVersionTimeStamp(), 0.0);
        // A later good load forgets the failure.
        m_conn->Execute(QStringLiteral("DELETE FROM SYS_DDEF"));
        storeStructure(1000);
        s.loadDBStructureFromDatabase();
        QVERIFY(!s.DBStructureLoadFailed());
        QVERIFY(s.DBStructureCorrectlyLoadedFromDatabase());

        // No row of this application: nothing stored, and no failure either.
        m_conn->Execute(QStringLiteral("UPDATE SYS_DDEF SET applicationID = 'JINA'"));
        // The same object was loaded successfully just before, so this also shows that a load
        // which finds no row drops the earlier structure.
        s.loadDBStructureFromDatabase();
        QVERIFY(!s.DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(!s.DBStructureLoadFailed());
        QCOMPARE(s.databaseVersionTimeStamp(), 0.0);
        // A load without a row resets the reports timestamp too, unlike clearDBStructure, which
        // keeps it.
        QCOMPARE(s.reportsVersionTimeStamp(), 0.0);
    }

    // A brand new database has no SYS_DDEF at all. That too must count as nothing stored, so an
    // application can tell it from a damaged structure.
    void databaseWithoutSystemTablesHasNoStoredStructure()
    {
        TestDatabase empty(TestDatabase::SQLite);
        QString why;
        QVERIFY2(empty.create(why), qPrintable(why));
        TADOConnection c;
        c.setConnectionString(empty.connectionString());
        c.Open();
        TDBStructure s(&c, kApp);
        s.loadDBStructureFromDatabase();
        QVERIFY(!s.DBStructureCorrectlyLoadedFromDatabase());
        QVERIFY(!s.DBStructureLoadFailed());
    }

    // Passes a structure from one object to another through a container, without the database, and
    // then checks that an incomplete container is refused.
    void handsOverThroughAContainer()
    {
        auto s = loadedObject(m_conn.get());
        QCOMPARE(s->getCountOfTables(), 3);
        TGContainerPtr handed = TGConfigurationContainer::Create();
        s->storeToCCF(handed.get());
        TDBStructure copy(m_conn.get(), kApp);
        copy.loadFromCCF(handed.get());
        QCOMPARE(copy.getCountOfTables(), 3);
        // All five values are required.
        handed->currentDeleteItem(QStringLiteral("FReportsVersionTimeStamp"));
        TDBStructure other(m_conn.get(), kApp);
        // Only the fact that the load fails matters here, not its wording, hence the comparison
        // with "none".
        QVERIFY(failureOf([&] { other.loadFromCCF(handed.get()); }) != QLatin1String("none"));
        // The refused load must not leave a half-filled object behind: the tables were present in
        // the container, yet none of them was taken over.
        QCOMPARE(other.getCountOfTables(), 0);
    }

    // The last four rows each lack something: the column title, the column itself, the table
    // title, or the whole table. In each case the name that was asked for comes back as the title.
    void titlesFallBackToNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("tableTitle");
        QTest::addColumn<QString>("fieldTitle");
        QTest::newRow("described") << "JIDLO" << "Nazev" << "Jídla" << "Název";
        QTest::newRow("other case") << "jidlo" << "NAZEV" << "Jídla" << "Název";
        QTest::newRow("column without title") << "JIDLO" << "Druh" << "Jídla" << "Druh";
        QTest::newRow("undescribed column") << "JIDLO" << "Nikde" << "Jídla" << "Nikde";
        QTest::newRow("table without title") << "BEZTITULKU" << "B" << "BEZTITULKU" << "Bé";
        QTest::newRow("undescribed table") << "SKLAD" << "Mnozstvi" << "SKLAD" << "Mnozstvi";
    }
    void titlesFallBackToNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        auto s = loadedObject(m_conn.get());
        QFETCH(QString, tableTitle);
        QFETCH(QString, fieldTitle);
        QCOMPARE(s->getTableTitle(table), tableTitle);
        QCOMPARE(s->getTableFieldTitle(table, field), fieldTitle);
    }

    // Queries that answer even for unknown names, with an empty list or false, followed by the two
    // index queries on entries that are fully described.
    void columnQueries()
    {
        auto s = loadedObject(m_conn.get());
        QStringList list;
        s->getListOfDBFields(QStringLiteral("JIDLO"), list, false);
        // Columns keep the order of the definition, whereas tables are sorted by name. Index
        // queries on columns count in this order.
        QCOMPARE(list, (QStringList { "Kod", "Nazev", "Cena", "PlatnostOd", "Druh", "Aktivni" }));
        s->getListOfPrimaryKeyFieldsNames(list, QStringLiteral("jidlo"));
        QCOMPARE(list, QStringList { "Kod" });
        // The list still holds Kod from the previous query, so an empty result proves that the
        // method clears what it is given.
        s->getListOfDBFields(QStringLiteral("SKLAD"), list, true);
        QVERIFY(list.isEmpty());
        QCOMPARE(s->getCountOfFields(QStringLiteral("JIDLO")), 6);
        QVERIFY(s->isFieldPrimary(QStringLiteral("JIDLO"), QStringLiteral("KOD")));
        QVERIFY(!s->isFieldPrimary(QStringLiteral("JIDLO"), QStringLiteral("Nazev")));
        QVERIFY(s->isFieldRequired(QStringLiteral("JIDLO"), QStringLiteral("Nazev")));
        QVERIFY(!s->isFieldRequired(QStringLiteral("SKLAD"), QStringLiteral("Nazev")));
        QCOMPARE(s->getTableFieldDefaultValue(QStringLiteral("JIDLO"), QStringLiteral("Cena")), QStringLiteral("1,5"));
        // The column exists but has no DefaultValue, and the answer is an empty string, not a
        // failure.
        QCOMPARE(s->getTableFieldDefaultValue(QStringLiteral("JIDLO"), QStringLiteral("Nazev")), QString());
        QCOMPARE(s->getFieldType(QStringLiteral("JIDLO"), QStringLiteral("PlatnostOd")), ftDate);
        QVERIFY(s->tableExists(QStringLiteral("druh")));
        QVERIFY(!s->tableExists(QStringLiteral("SKLAD")));

        QString name, title;
        int number = 0;
        // Starts as true so that the check below proves the method really writes false for an
        // ordinary table.
        bool system = true;
        // With the tables sorted as BEZTITULKU, DRUH, JIDLO, index 1 is DRUH. Its Number also
        // happens to be 1, but that is read from the definition and unrelated to the index.
        s->getTableByIndex(1, name, title, number, system);
        QCOMPARE(name, QStringLiteral("DRUH"));
        QCOMPARE(title, QStringLiteral("Druhy jídel"));
        QCOMPARE(number, 1);
        QVERIFY(!system);
        TFieldType type = ftUnknown;
        quint16 size = 0;
        bool required = false, primary = false;
        s->getFieldByIndex(QStringLiteral("DRUH"), 1, name, title, type, size, required, primary);
        QCOMPARE(name, QStringLiteral("Nazev"));
        QCOMPARE(title, QStringLiteral("Název druhu"));
        // The type text varchar(30) is split into a wide string type and the size 30.
        QCOMPARE(type, ftWideString);
        QCOMPARE(size, quint16(30));
        QVERIFY(!required && !primary);
    }

    // Each row pairs a call with the exact message it must raise. These methods need a complete
    // definition and fail where getTableTitle or isFieldRequired would give a fallback answer.
    void failuresOfQueriesThatNeedADefinition_data()
    {
        QTest::addColumn<std::function<void(TDBStructure&)>>("call");
        QTest::addColumn<QString>("message");
        QString n, t;
        QTest::newRow("type of an unknown column")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) { s.getFieldType("JIDLO", "Nikde"); })
            << "Chyba v metodě TDBStructure.getFieldType !\r\nTabulka: \"JIDLO\", nebo pole: \"Nikde\" v definici "
               "struktury databáze neexistují!";
        QTest::newRow("column without a type")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) { s.getFieldType("BEZTITULKU", "B"); })
            << "Chyba v metodě TDBStructure.getFieldType !\r\nPole: \"B\" tabulky: \"BEZTITULKU\" namá v definici "
               "struktury databáze definován typ!";
        QTest::newRow("unknown type")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) { s.getFieldType("BEZTITULKU", "C"); })
            << "Chyba v metodě TDBStructure.getFieldType ! Chyba při analýze typu pole.";
        // Three tables are loaded, so the valid indexes are 0 to 2 and 3 is the first one out of
        // range.
        QTest::newRow("table index")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) {
                   QString a, b;
                   int n = 0;
                   bool sys = false;
                   s.getTableByIndex(3, a, b, n, sys);
               })
            << "Chyba v metodě TDBStructure.getTableByIndex ! Index tabulky mimo rozsah!";
        // BEZTITULKU sorts first and so has index 0. getTableTitle falls back to the name for this
        // table, but getTableByIndex insists on a title.
        QTest::newRow("table without title")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) {
                   QString a, b;
                   int n = 0;
                   bool sys = false;
                   s.getTableByIndex(0, a, b, n, sys);
               })
            << "Chyba v metodě TDBStructure.getTableByIndex ! Tabulka: \"BEZTITULKU\" namá v definici struktury "
               "databáze definován titulek!";
        QTest::newRow("fields of an unknown table")
            << std::function<void(TDBStructure&)>([](TDBStructure& s) { s.getCountOfFields("SKLAD"); })
            << "Chyba v metodě TDBStructure.getCountOfFields ! Tabulka: \"SKLAD\" v definici struktury databáze "
               "neexistuje, nebo nemá definovaná žádná pole!";
        // Builds a call for one entry of BEZTITULKU. Index 0 is A, without a title; 2 is C, with
        // an unknown type; 3 is the plain value 7 = 5; and 4 lies past the end of the four
        // entries. The index is captured by value because the call runs long after this function
        // has returned.
        auto field = [](int index) {
            return std::function<void(TDBStructure&)>([index](TDBStructure& s) {
                QString a, b;
                TFieldType t = ftUnknown;
                quint16 z = 0;
                bool r = false, p = false;
                s.getFieldByIndex("BEZTITULKU", index, a, b, t, z, r, p);
            });
        };
        QTest::newRow("column index") << field(4)
                                      << "Chyba v metodě TDBStructure.getFieldByIndex ! Index pole tabulky: "
                                         "\"BEZTITULKU\" mimo rozsah!";
        QTest::newRow("column without title")
            << field(0)
            << "Chyba v metodě TDBStructure.getFieldByIndex ! Pole: \"A\" Tabulky: \"BEZTITULKU\" namá v definici "
               "struktury databáze definován titulek!";
        QTest::newRow("column definition not analysed")
            << field(2) << "Chyba v metodě TDBStructure.getFieldByIndex ! Chyba při analýze definice pole: \"C\" .";
        QTest::newRow("value in place of a column")
            << field(3)
            << "Chyba v metodě TDBStructure.getFieldByIndex ! Prvek s indexem: 3 v ccf kontejneru se seznamem "
               "sloupců tabulky: \"BEZTITULKU\" není kontejner s definicí pole!";
    }
    void failuresOfQueriesThatNeedADefinition()
    {
        QFETCH(std::function<void(TDBStructure&)>, call);
        QFETCH(QString, message);
        auto s = loadedObject(m_conn.get());
        // The whole message is compared, line breaks included, so a change of wording in
        // TDBStructure has to be repeated in the rows above.
        QCOMPARE(failureOf([&] { call(*s); }), message);
    }

    // System tables are recognised by name, in either case, even by an object with no structure
    // loaded. Loading a structure that does not describe them changes nothing about that.
    void systemTablesWithNothingLoaded()
    {
        TDBStructure s(m_conn.get(), kApp);
        QVERIFY(s.isSystemTable(QStringLiteral("SYS_LOG")));
        QVERIFY(s.isSystemTable(QStringLiteral("sys_bvar_global")));
        QVERIFY(!s.isSystemTable(QStringLiteral("JIDLO")));
        auto loaded = loadedObject(m_conn.get());
        QVERIFY(!loaded->isSystemTable(QStringLiteral("JIDLO")));
        QVERIFY(loaded->isSystemTable(QStringLiteral("SYS_USR")));
        // The adapter works on the loaded object it is given, so that object has to outlive it.
        TDBStructureSecurity security(*loaded);
        QCOMPARE(security.applicationID(), kApp);
        QVERIFY(security.isSystemTable(QStringLiteral("SYS_LOG")));

        // the columns that table and query restrictions are built from
        QCOMPARE(security.getCountOfFields(QStringLiteral("jidlo")), 6);
        // Through the adapter an undescribed table has 0 columns, while
        // TDBStructure::getCountOfFields raises a failure for it.
        QCOMPARE(security.getCountOfFields(QStringLiteral("NEPOPSANA")), 0);
        TFieldType type = ftUnknown;
        // Counting from 0 in definition order: Kod, Nazev, Cena, PlatnostOd, Druh, so index 4 is
        // Druh, a SMALLINT.
        QCOMPARE(security.getFieldByIndex(QStringLiteral("JIDLO"), 4, type), QStringLiteral("Druh"));
        QCOMPARE(type, ftSmallint);
        QVERIFY(security.getFieldType(QStringLiteral("JIDLO"), QStringLiteral("nazev"), type));
        QCOMPARE(type, ftWideString);
        // Here an unknown column or table is reported by the return value and not by a failure, so
        // callers must check it before they use the type.
        QVERIFY(!security.getFieldType(QStringLiteral("JIDLO"), QStringLiteral("Chybi"), type));
        QVERIFY(!security.getFieldType(QStringLiteral("NEPOPSANA"), QStringLiteral("Kod"), type));
    }

    // A class reference is a callable that constructs the class it was made for, which lets an
    // application have its own subclass created by code that knows only TDBStructure.
    void classReferenceMakesTheApplicationsClass()
    {
        // The inherited constructors give the subclass the connection and application ID signature
        // that the class reference calls.
        struct TOwnStructure : TDBStructure {
            using TDBStructure::TDBStructure;
        };
        const TDBStructureClass base = DBStructureClassOf<TDBStructure>();
        const TDBStructureClass own = DBStructureClassOf<TOwnStructure>();
        std::unique_ptr<TDBStructure> made = own(m_conn.get(), kApp);
        QVERIFY(dynamic_cast<TOwnStructure*>(made.get()));
        QCOMPARE(made->applicationID(), kApp);
        // The negative check matters: without it, a reference that always built the subclass would
        // pass as well.
        QVERIFY(!dynamic_cast<TOwnStructure*>(base(m_conn.get(), kApp).get()));
    }

    // The origin of a field has the form alias.column, and the alias is resolved through the text
    // of the query. With j.Kod, the j after JIDLO in the join gives table JIDLO and column Kod.
    void fieldsMapToTablesAndColumns_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // The line break directly after the alias j is deliberate: an alias may end with any white
        // space, not just a blank.
        const QString join = QStringLiteral("select j.Kod, d.Nazev from JIDLO j\r\n  inner join DRUH d on (d.Kod=j.Druh)");
        QTest::newRow("alias") << join << "j.Kod" << "JIDLO" << "Kod";
        QTest::newRow("second alias") << join << "d.Nazev" << "DRUH" << "Nazev";
        QTest::newRow("alias with AS") << "select x.Cena from JIDLO AS x" << "x.Cena" << "JIDLO" << "Cena";
        // Here the alias ends with a comma, and the AS before it is in lower case.
        QTest::newRow("alias with as") << "select x.Cena from JIDLO as x, DRUH" << "x.Cena" << "JIDLO" << "Cena";
        QTest::newRow("described table") << join << "DRUH.Kod" << "DRUH" << "Kod";
        // An alias that the query does not contain is returned unchanged as the table name. The
        // next row shows that a different case is enough for this, as J is not j.
        QTest::newRow("alias absent") << join << "q.Kod" << "q" << "Kod";
        QTest::newRow("alias compared exactly") << join << "J.Kod" << "J" << "Kod";
        // The word in front of j is the keyword from, which must not be taken for a table name, so
        // j itself is the result.
        QTest::newRow("alias is the first word") << "select j.Kod from j" << "j.Kod" << "j" << "Kod";
        // Without a usable origin the result is JIDLO, the table after from, and the name of the
        // field itself. An origin without a dot is disregarded in the same way, so Kod does not
        // become the column.
        QTest::newRow("no origin") << join << "" << "JIDLO" << "POLE";
        QTest::newRow("origin without a dot") << join << "Kod" << "JIDLO" << "POLE";
    }
    void fieldsMapToTablesAndColumns()
    {
        QFETCH(QString, sql);
        QFETCH(QString, origin);
        auto s = loadedObject(m_conn.get());
        TADOQuery q;
        q.SQL().setText(sql);
        TField& f = q.AddField(QStringLiteral("POLE"), ftInteger);
        // The query is never opened. The mapping needs only the SQL text, the field name and this
        // origin.
        f.Origin = origin;
        QString tableName, columnName;
        s->getTableAndFieldNameFromField(&f, tableName, columnName);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QCOMPARE(tableName, table);
        QCOMPARE(columnName, column);
    }

    // Two cases that cannot be mapped and must fail with a message: an origin containing forbidden
    // characters, and a field that belongs to no data set.
    void badOriginsAndLooseFields()
    {
        auto s = loadedObject(m_conn.get());
        // The query is given a name because the expected message quotes it.
        TADOQuery q(QStringLiteral("qJidla"));
        q.SQL().setText(QStringLiteral("select * from JIDLO"));
        TField& f = q.AddField(QStringLiteral("POLE"), ftInteger);
        f.Origin = QStringLiteral("JIDLO.\"Kod\"");
        QString table, column;
        QCOMPARE(failureOf([&] { s->getTableAndFieldNameFromField(&f, table, column); }),
            QStringLiteral("Pole se jménem: \"POLE\" v DateSetu : \"qJidla\" má chybně nastavenou vlastnost origin.\r\n"
                           "Hodnota této vlastnosti nesmí obsahovat více teček, nebo znaky: \"  '  ;  !  (mezeru)."));
        TField loose(nullptr, QStringLiteral("X"), ftInteger, 0, fkData);
        QCOMPARE(failureOf([&] { s->getTableAndFieldNameFromField(&loose, table, column); }),
            QStringLiteral("Chyba ve funkci getTableAndFieldNameFromField !\r\nParametr \"field\" namá přiřazen DataSet!"));
    }

    void defaultsOnlyIntoTheUniqueTable_data()
    {
        QTest::addColumn<QString>("uniqueTable");
        QTest::addColumn<bool>("jidloFilled");
        QTest::addColumn<bool>("druhFilled");
        QTest::newRow("JIDLO") << "JIDLO" << true << false;
        QTest::newRow("jidlo in other case") << "jidlo" << true << false;
        QTest::newRow("DRUH") << "DRUH" << false << true;
    }
    // In a join, only fields that come from the unique table receive defaults. With JIDLO, Cena
    // gets 1.5 and DNazev stays null; with DRUH, DNazev gets "bez druhu" and Cena stays null.
    void defaultsOnlyIntoTheUniqueTable()
    {
        QFETCH(QString, uniqueTable);
        QFETCH(bool, jidloFilled);
        QFETCH(bool, druhFilled);
        auto s = loadedObject(m_conn.get());
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.CursorLocation = clUseClient;
        q.SQL().setText(QStringLiteral("select j.Kod, j.Nazev, j.Cena, j.PlatnostOd, j.Aktivni, d.Nazev as DNazev "
                                       "from JIDLO j left join DRUH d on (d.Kod = j.Druh)"));
        q.setUniqueTable(uniqueTable);
        q.Open();
        // Origins are set by hand so that each field can be traced to its table. DNazev is a name
        // made up by the query, and d.Nazev leads it back to column Nazev of DRUH.
        for (TField* f : q.Fields())
            f->Origin = f->FieldName() == QLatin1String("DNazev") ? QStringLiteral("d.Nazev")
                                                                   : QStringLiteral("j.") + f->FieldName();
        // Defaults are written into field values, so a record must be in insert state first.
        q.Append();
        q.FieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("polévka"));
        s->setDefaultValuesToDataSetFields(&q, true);
        QCOMPARE(q.FieldByName(QStringLiteral("Nazev")).AsString(), QStringLiteral("polévka"));
        QCOMPARE(!q.FieldByName(QStringLiteral("DNazev")).IsNull(), druhFilled);
        if (druhFilled)
            QCOMPARE(q.FieldByName(QStringLiteral("DNazev")).AsString(), QStringLiteral("bez druhu"));
        QCOMPARE(!q.FieldByName(QStringLiteral("Cena")).IsNull(), jidloFilled);
        QCOMPARE(!q.FieldByName(QStringLiteral("PlatnostOd")).IsNull(), jidloFilled);
        if (jidloFilled) {
            QCOMPARE(q.FieldByName(QStringLiteral("Cena")).AsFloat(), 1.5);
            QCOMPARE(q.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime(), EncodeDate(2024, 3, 5));
            QVERIFY(q.FieldByName(QStringLiteral("Aktivni")).AsBoolean());
            // Without the flag a value already there is replaced too.
            q.FieldByName(QStringLiteral("Cena")).setAsFloat(7);
            // With true, only null fields are filled, so the 7 survives; the call with false then
            // puts 1.5 back.
            s->setDefaultValuesToDataSetFields(&q, true);
            QCOMPARE(q.FieldByName(QStringLiteral("Cena")).AsFloat(), 7.0);
            s->setDefaultValuesToDataSetFields(&q, false);
            QCOMPARE(q.FieldByName(QStringLiteral("Cena")).AsFloat(), 1.5);
        }
        // The record was only a place to put values; cancelling it keeps JIDLO unchanged for the
        // other tests.
        q.Cancel();
    }

    void defaultsAreReadInTheirOwnNotation_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("dateFormat");
        QTest::newRow("Czech settings") << QChar(',') << "d.M.yyyy";
        QTest::newRow("English settings") << QChar('.') << "M/d/yyyy";
    }
    // Defaults are written in one fixed notation, with a decimal comma and the day before the
    // month, whatever the user's settings are. "1,5" must give 1.5 and "5.3.2024" must give 5
    // March under English settings too.
    void defaultsAreReadInTheirOwnNotation()
    {
        QFETCH(QChar, decimal);
        QFETCH(QString, dateFormat);
        const TFormatSettings saved = FormatSettings();
        TFormatSettings regional = saved;
        regional.DecimalSeparator = decimal;
        // Kept different from the decimal separator. In the English case the comma of "1,5" is
        // thus the thousand separator, which is what makes the row a real test.
        regional.ThousandSeparator = decimal == QLatin1Char(',') ? QChar(' ') : QChar(',');
        regional.ShortDateFormat = dateFormat;
        regional.DateSeparator = dateFormat.contains(QLatin1Char('/')) ? QChar('/') : QChar('.');
        SetFormatSettings(regional);
        auto s = loadedObject(m_conn.get());
        TADOTable t;
        t.setConnection(m_conn.get());
        t.setTableName(QStringLiteral("JIDLO"));
        t.Open();
        t.Append();
        s->setDefaultValuesToDataSetFields(&t, true);
        // Results are collected into locals and compared only after the settings are restored. A
        // failing QCOMPARE returns at once, and the changed settings would otherwise leak into the
        // later tests.
        const double cena = t.FieldByName(QStringLiteral("Cena")).AsFloat();
        const TDateTime od = t.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
        const int druh = t.FieldByName(QStringLiteral("Druh")).AsInteger();
        t.Cancel();
        const TFormatSettings after = FormatSettings();
        SetFormatSettings(saved);
        QCOMPARE(cena, 1.5);
        QCOMPARE(od, EncodeDate(2024, 3, 5));
        QCOMPARE(druh, 3);
        // The method must leave the global settings as it found them, even if it reads the
        // defaults in another notation.
        QCOMPARE(after.DecimalSeparator, decimal);
        QCOMPARE(after.ShortDateFormat, dateFormat);
    }

    // The second way to apply defaults: they are attached to the fields once, and every later
    // Append fills the record without another call to the structure object.
    void requiredFlagsAndDefaultExpressions()
    {
        auto s = loadedObject(m_conn.get());
        TADOTable t;
        t.setConnection(m_conn.get());
        t.setTableName(QStringLiteral("JIDLO"));
        t.Open();
        s->setFieldsRequiredAndDefaultExpressionProperties(&t);
        QVERIFY(t.FieldByName(QStringLiteral("Nazev")).Required);
        QVERIFY(!t.FieldByName(QStringLiteral("Cena")).Required);
        // Nazev has no DefaultValue in JIDLO, so it gets no expression, although it is required.
        QVERIFY(t.FieldByName(QStringLiteral("Nazev")).DefaultExpression.isEmpty());
        // A new record gets the defaults from the expressions themselves.
        t.Append();
        QCOMPARE(t.FieldByName(QStringLiteral("Cena")).AsFloat(), 1.5);
        QCOMPARE(t.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime(), EncodeDate(2024, 3, 5));
        QCOMPARE(t.FieldByName(QStringLiteral("Druh")).AsInteger(), 3);
        QVERIFY(t.FieldByName(QStringLiteral("Aktivni")).AsBoolean());
        t.Cancel();
    }

    // A grid column is locked if its field is a primary key column, or is a lookup field whose
    // KeyFields include one. The grid has to have a data source, otherwise the call fails.
    void keyColumnsOfAGridAreReadOnly()
    {
        auto s = loadedObject(m_conn.get());
        // Declared before t, whose lookup fields point to it. Locals are destroyed in reverse
        // order, so the lookup table outlives them.
        TADOTable druhy;
        druhy.setConnection(m_conn.get());
        druhy.setTableName(QStringLiteral("DRUH"));
        TADOTable t;
        t.setConnection(m_conn.get());
        t.setTableName(QStringLiteral("JIDLO"));
        TField& druh = t.AddField(QStringLiteral("DruhNazev"), ftWideString, 30, fkLookup);
        druh.KeyFields = QStringLiteral("Druh");
        druh.LookupDataSet = &druhy;
        druh.LookupKeyFields = QStringLiteral("Kod");
        druh.LookupResultField = QStringLiteral("Nazev");
        TField& kod = t.AddField(QStringLiteral("KodNazev"), ftWideString, 30, fkLookup);
        // The primary key Kod is second in the list, which shows that all the names between the
        // semicolons are examined and not just the first.
        kod.KeyFields = QStringLiteral("Nazev;Kod");
        kod.LookupDataSet = &druhy;
        kod.LookupKeyFields = QStringLiteral("Nazev;Kod");
        kod.LookupResultField = QStringLiteral("Nazev");
        druhy.Open();
        t.Open();
        TDataSource source(&t);
        TDBGrid grid;
        QCOMPARE(failureOf([&] { s->makeReadOnlyForPrimaryKeyColumnsOfDBGrid(&grid); }),
            QStringLiteral("Chyba v metodě TDBStructure.makeReadOnlyForPrimaryKeyColumnsOfDBGrid ! Parametr: DBGrid "
                           "nemá přiřazen žádný DataSource!"));
        grid.setDataSource(&source);
        // Removes whatever columns the grid may have, so that the indexes checked below match the
        // names added here.
        grid.Columns().Clear();
        for (const char* name : { "Kod", "Nazev", "DruhNazev", "KodNazev" })
            grid.Columns().Add()->setFieldName(QString::fromLatin1(name));
        grid.Columns().Add(); // a column without a field
        s->makeReadOnlyForPrimaryKeyColumnsOfDBGrid(&grid);
        // Column 0 is the key itself, and 3 looks up through Nazev;Kod, which contains it. Column
        // 2 looks up through Druh, which is not part of the key, and column 4 has no field and
        // must be passed over without a failure.
        QVERIFY(grid.Columns()[0]->ReadOnly());
        QVERIFY(!grid.Columns()[1]->ReadOnly());
        QVERIFY(!grid.Columns()[2]->ReadOnly());
        QVERIFY(grid.Columns()[3]->ReadOnly());
        QVERIFY(!grid.Columns()[4]->ReadOnly());
    }
};

// The application object is created before the test object, as Qt requires one before widgets are
// used. The exit code is 0 only if no test failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestStructureObject test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_structureobject.moc"
