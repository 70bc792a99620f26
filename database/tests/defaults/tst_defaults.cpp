/*
 * Runs the QtTest slots of one class against two database engines, SQLite and then Firebird, to
 * pin down how TDatabaseCreator writes default records and how it loads shipped report categories,
 * reports, form reports and scripts. Setup builds the tables once from a text description, and the
 * slots then share that connection and structure. A slot therefore empties the tables it works
 * with before filling them. Input is written as container text, passed to the creator through
 * small helpers, and checked through the returned count, the log and rows read back as sorted
 * strings.
 */
#include "database/ContainerText.h"
#include "database/DBStructureKeys.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/tests/dataset/DataSetFixture.h"

#include "database/tests/TestFailures.h"
#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

namespace K = DBStructureKeys;

namespace {

using testdb::text;
using testdb::failureChainOf;

// The application ID that the loading helpers work under. Several SQL texts below spell 'APP_D'
// out instead of using this constant, so a new value has to be put there as well.
const QString kApp = QStringLiteral("APP_D");

// The tables the default record tests write to, with limits the tests count on: Nazev and its 10
// characters for cutting text, Cena with its default "1,5" for the decimal comma, Master for a
// foreign key that can be broken, Povinne for a missing required value, and T_NOKEY for a table
// without a primary key. Changing a type or a default here changes expected values further down.
const char* const kTables = R"x(
  T_MASTER {
    Number = 101
    Fields [ Kod { Type = "INTEGER" Primary = true Required = true } ]
  }
  T_DEF {
    Number = 102
    Fields [
      Kod { Type = "INTEGER" Primary = true Required = true }
      Nazev { Type = "CHAR(10)" }
      Cena { Type = "FLOAT" DefaultValue = "1,5" }
      Castka { Type = "DECIMAL(15,2)" }
      Datum { Type = "DATE" }
      Okamzik { Type = "TIMESTAMP" }
      Master { Type = "INTEGER" }
    ]
    ForeignKeys {
      PatriMastru { MasterTableName = "T_MASTER" MasterTableFields = "Kod" DetailTableFields = "Master"
                    UpdateRule = 1 DeleteRule = 1 }
    }
  }
  T_REQ {
    Number = 103
    Fields [
      Kod { Type = "INTEGER" Primary = true Required = true }
      Povinne { Type = "CHAR(5)" Required = true }
    ]
  }
  T_NOKEY {
    Number = 104
    Fields [ Nazev { Type = "CHAR(10)" } ]
  }
)x";

// The shipped reports and scripts of the tests.
const char* const kRdf = R"x(
  ReportManagerStructure {
    Hlavni {
      ManagerNumber = 0
      Categories [
        K1 {
          CategoryTitle = "Kategorie 1"
          Contents { Popis = "obsah K1" }
          Reports [
            R1 { ReportTitle = "Sestava 1"
                 Contents { TypeCode = "designed" Popis = "hlavicka"
                            ReportCCF { Body = "r1" Translations [ en { Text = "Report 1" } ] } } }
            R2 { ReportTitle = "Sestava 2"
                 Contents { TypeCode = "COLUMNAL" ReportCCF { Body = "r2" Translations { x = 1 } } } }
          ]
        }
        KF {
          CategoryTitle = "Pevná"
          Fixed = true
          Reports [ R9 { ReportTitle = "Pevná sestava" Contents { TypeCode = "X" } } ]
        }
      ]
    }
  }
  FormReports {
    TBrowserA {
      FR1 { ReportTypeCode = "LIST" GPublic = 1 Body = "f1" }
      FR2 { Body = "f2" }
    }
  }
  Scripts {
    SKAT { S1 { Comment = "Skript 1" Body = "begin end." } }
  }
)x";

} // namespace

// The slots run in the order of their declaration on one database. Rows left by one slot are still
// there when the next begins, which is why the slots clear their tables at the start instead of
// relying on a cleanup afterwards.
class TestDefaults : public QObject {
    Q_OBJECT
public:
    explicit TestDefaults(TestDatabase::Engine engine)
        : m_db(engine)
    {
    }

private:
    // Declared before the connection, so it is destroyed after it.
    TestDatabase m_db;
    std::unique_ptr<TADOConnection> m_conn;
    // The description of the test tables together with the system tables. It is shared by the
    // slots, so a test that needs a different structure changes a clone, as failingRecords does.
    TGContainerPtr m_structure;

    void exec(const QString& sql) { m_conn->Execute(sql); }
    // Rows as "a|b|c", sorted, so that no engine's collation decides the order.
    QStringList rows(const QString& sql)
    {
        QSqlQuery q(m_conn->Database());
        q.setForwardOnly(true);
        // A failed query comes back as a single row holding its SQL. The comparison in the test
        // then fails and shows the statement, instead of seeing an empty result that could pass
        // for an empty table.
        if (!q.exec(sql))
            return { QStringLiteral("failed: ") + sql };
        QStringList out;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant x = q.value(i);
                // Firebird pads CHAR columns with blanks, so values are trimmed to make both
                // engines give the same text. NULL becomes the word "null", which keeps it apart
                // from an empty string.
                v << (x.isNull() ? QStringLiteral("null") : x.toString().trimmed());
            }
            out << v.join(QLatin1Char('|'));
        }
        // The order is by character code, and expected lists must be written that way.
        // "0|K1|R1_01|..." comes before "0|K1|R1|..." because '_' (0x5F) is below '|' (0x7C), and
        // "10|null" comes before "7|stary" because the rows are compared as text, not as numbers.
        out.sort();
        return out;
    }
    QVariant scalar(const QString& sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QVariant() : QVariant(r.first());
    }
    // A container stored in a BLOB column of the one row the query selects.
    TGContainerPtr blob(const QString& sql, const QString& column)
    {
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().setText(sql);
        q.Open();
        TGContainerPtr c = TGConfigurationContainer::Create();
        // When the query finds no row the container simply stays empty. A test that checks for the
        // absence of an element needs another check to show that the row exists.
        if (!q.IsEmpty())
            c->loadFromBlobField(&q.FieldByName(column));
        return c;
    }

    // T_DEF goes before T_MASTER because its Master column refers there. The one master row, Kod
    // 1, is put back so that a record with Master = "1" satisfies the foreign key while one with
    // "999" breaks it. T_NOKEY is not touched here.
    void clearDefaults()
    {
        exec(QStringLiteral("DELETE FROM T_DEF"));
        exec(QStringLiteral("DELETE FROM T_REQ"));
        exec(QStringLiteral("DELETE FROM T_MASTER"));
        exec(QStringLiteral("INSERT INTO T_MASTER (Kod) VALUES (1)"));
    }
    // Parses the records and hands them to a fresh creator. The result is the number of records
    // that could not be written, with the reasons in the log. An addingType of 1 stands for a new
    // database and 2 for an upgrade. Without a structure of its own the call uses the shared one.
    int addDefaults(const QString& records, QStringList& log, int addingType = 1,
        const TGConfigurationContainer* structure = nullptr)
    {
        TDatabaseCreator c(m_conn.get(), kApp);
        TGContainerPtr r = text(records);
        return c.addDefaultRecordsFromCCFFile(r.get(), structure ? structure : m_structure.get(), addingType, log);
    }
    // Reports are deleted before the categories they belong to. The condition on the application
    // leaves rows of other applications alone.
    void clearReports()
    {
        for (const char* t : { "SYS_RMRE", "SYS_RMRC", "SYS_RPT", "SYS_SCR" })
            exec(QStringLiteral("DELETE FROM %1 WHERE applicationID = '%2'").arg(QLatin1String(t), kApp));
    }
    // Loads the three parts in a fixed order, categories with their reports, then form reports,
    // then scripts, and adds up the items skipped in each. Log entries follow the same order,
    // which skippedWhenNoFreeName relies on when it indexes them. A failure in the first part
    // leaves the function before the other two are looked up.
    int loadRdf(QStringList& log, const char* rdfText = kRdf)
    {
        TGContainerPtr rdf = text(QString::fromUtf8(rdfText));
        TDatabaseCreator c(m_conn.get(), kApp);
        int skipped = c.addReportManagerCategoriesAndReportsFromCCFFile(
            rdf->currentFindElement(K::ReportManagerStructure), &log);
        skipped += c.addFormReportsFromCCFFile(rdf->currentFindElement(K::FormReports), &log);
        skipped += c.addScriptsFromCCFFile(rdf->currentFindElement(K::Scripts), &log);
        return skipped;
    }
    // The BLOB is reduced to whether it is there: 's' when CategoryCCF is filled and 'bez' when it
    // is NULL. In kRdf the category K1 has Contents and so ends in 's', while KF has none and ends
    // in 'bez'.
    QStringList categories()
    {
        return rows(
            QStringLiteral("SELECT ManagerNumber, CategoryName, CategoryTitle, OwnerName, GSystem, GPublic, GFixed, "
                           "GModified, CASE WHEN CategoryCCF IS NULL THEN 'bez' ELSE 's' END FROM SYS_RMRC "
                           "WHERE applicationID = 'APP_D'"));
    }
    QStringList reports()
    {
        return rows(QStringLiteral("SELECT ManagerNumber, CategoryName, ReportName, ReportTitle, OwnerName, GSystem, "
                                   "GPublic, GFixed, GModified FROM SYS_RMRE WHERE applicationID = 'APP_D'"));
    }
    QStringList formReports()
    {
        return rows(
            QStringLiteral("SELECT UserName, BrowserClassName, ReportName, TypeCode, GPublic, GSystem, GModified "
                           "FROM SYS_RPT WHERE applicationID = 'APP_D'"));
    }
    QStringList scripts()
    {
        return rows(QStringLiteral("SELECT ScriptCategoryName, ScriptName, GComment, GSystem, GModified FROM SYS_SCR "
                                   "WHERE applicationID = 'APP_D'"));
    }
    // Every column, the BLOBs included, of the four tables.
    QStringList everything()
    {
        QStringList all;
        for (const char* t : { "SYS_RMRC", "SYS_RMRE", "SYS_RPT", "SYS_SCR" })
            all << rows(QStringLiteral("SELECT * FROM %1 WHERE applicationID = 'APP_D'").arg(QLatin1String(t)));
        return all;
    }
    // Inserts a report with GSystem 0 and no owner, the way the tests represent a user's own
    // report. The category has to be inserted first, because the report row is tied to it by a
    // key.
    void userReport(const QString& category, const QString& name, const QString& title)
    {
        exec(
            QStringLiteral("INSERT INTO SYS_RMRE (applicationID, ManagerNumber, CategoryName, ReportName, ReportTitle, "
                           "GSystem, GPublic, GFixed, GModified) VALUES ('APP_D', 0, '%1', '%2', '%3', 0, 0, 0, 0)")
                .arg(category, name, title));
    }
    // The system flag decides the owner as well: 1 gives the owner '¤' and GSystem 1, 0 gives a
    // NULL owner and GSystem 0. The first arg() call fills %1 to %3 in one pass, and the second
    // then fills %4, the only marker left.
    void category(const QString& name, const QString& title, int system)
    {
        exec(QStringLiteral(
            "INSERT INTO SYS_RMRC (applicationID, ManagerNumber, CategoryName, CategoryTitle, OwnerName, "
            "GSystem, GPublic, GFixed, GModified) VALUES ('APP_D', 0, '%1', '%2', %3, %4, 0, 0, 0)")
                 .arg(name, title, system ? QStringLiteral("'¤'") : QStringLiteral("NULL"))
                 .arg(system));
    }
    // The category is fixed to SKAT, the one used in kRdf, so that a script named S1 clashes with
    // the shipped script.
    void userScript(const QString& name, const QString& comment)
    {
        exec(QStringLiteral("INSERT INTO SYS_SCR (applicationID, ScriptCategoryName, ScriptName, GComment, GSystem, "
                            "GModified) VALUES ('APP_D', 'SKAT', '%1', '%2', 0, 0)")
                 .arg(name, comment));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A null connection ends the setup before anything uses it.
        m_conn = m_db.connectOrSkip(__FILE__, __LINE__);
        if (!m_conn)
            return;
        QVERIFY(m_conn->Connected());
        m_structure = text(QString::fromUtf8(kTables));
        // The system tables are added to the description before the database is created, so that
        // one call creates them along with the test tables. Foreign keys come afterwards, when the
        // tables at both ends exist.
        TDatabaseCreator::addSystemTablesDefinitions(m_structure.get());
        TDatabaseCreator c(m_conn.get(), kApp);
        c.createDatabase(m_structure.get(), false, nullptr);
        c.createForeignKeys(m_structure.get());
        // Both applications used by the tests are entered before rows are stored under their IDs:
        // APP_D for most of the slots and APP_S for systemRecordsOnUpgrade.
        for (const QString& app : { kApp, QStringLiteral("APP_S") })
            exec(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES ('%1')").arg(app));
        // Loaded system rows carry '¤' as their owner or user name, so this user is present before
        // the first load.
        exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, ADAuthentication) "
                            "VALUES ('APP_D', '¤', 1, 0)"));
    }
    // Closes the connection while the database object still exists.
    void cleanupTestCase() { m_conn.reset(); }

    // ---------------------------------------------------------------- default records

    void systemRecordsOnUpgrade()
    {
        // Uses its own application, APP_S, because initTestCase has already given APP_D a user '¤'
        // that would blur the result.
        TGContainerPtr records = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesRecordsDefinitions(QStringLiteral("APP_S"), records.get());
        TDatabaseCreator c(m_conn.get(), QStringLiteral("APP_S"));
        QStringList log;
        // The upgrade runs twice on purpose. The second run finds the user '¤' already stored and
        // must neither add it again, nor count a failure, nor write to the log.
        QCOMPARE(c.addDefaultRecordsFromCCFFile(records.get(), m_structure.get(), 2, log), 0);
        QCOMPARE(c.addDefaultRecordsFromCCFFile(records.get(), m_structure.get(), 2, log), 0);
        QCOMPARE(rows(QStringLiteral("SELECT UserName, GAdmin, GActive FROM SYS_USR WHERE applicationID = 'APP_S'")),
            QStringList { QStringLiteral("¤|0|1") });
        QCOMPARE(rows(QStringLiteral("SELECT GroupName FROM SYS_GRP WHERE applicationID = 'APP_S'")), QStringList());
        QCOMPARE(log, QStringList());
        // A new database gets the administrator and the group of all users too.
        QCOMPARE(c.addDefaultRecordsFromCCFFile(records.get(), m_structure.get(), 1, log), 0);
        // "SPRÁVCE" stands first because 'S' has a lower character code than '¤'.
        QCOMPARE(rows(QStringLiteral("SELECT UserName FROM SYS_USR WHERE applicationID = 'APP_S'")),
            (QStringList { QStringLiteral("SPRÁVCE"), QStringLiteral("¤") }));
        QCOMPARE(rows(QStringLiteral("SELECT GroupName FROM SYS_GRP WHERE applicationID = 'APP_S'")),
            QStringList { QStringLiteral("VŠICHNI") });
        QCOMPARE(log, QStringList());
    }

    // An unsupported value must raise a failure even when there are no records to add, and the
    // whole message is compared.
    void badAddingType()
    {
        QStringList log;
        QCOMPARE(failureChainOf([&] { addDefaults(QString(), log, 3); }),
            QStringLiteral(
                "Chyba v metodě TDatabaseCreator.addDefaultRecordsFromCCFFile ! Chybný parametr: addingType !"));
    }

    void failingRecords_data()
    {
        // The table a case checks follows from the last column: a filled "stored" list is compared
        // with T_DEF, and an empty one means that the case concerns T_REQ.
        QTest::addColumn<QString>("records");
        QTest::addColumn<bool>("relaxed"); // the NOT NULL left to the engine
        QTest::addColumn<QString>("reported"); // empty: skipped without a word
        QTest::addColumn<QStringList>("stored");
        // The test has already stored key 7 with the name "stary". A record with the same key and
        // no update mark leaves that row as it is and is not a failure, while record 8 is added
        // with a NULL name.
        QTest::newRow("existing key") << QStringLiteral(
            "T_DEF { 1 { Kod = \"7\" Nazev = \"novy\" } 2 { Kod = \"8\" } }")
                                      << false << QString()
                                      << QStringList { QStringLiteral("7|stary"), QStringLiteral("8|null") };
        // The expected text starts inside the quoted table name, so it contains the closing quote
        // but not the opening one. The test adds the part in front of it.
        QTest::newRow("not null") << QStringLiteral("T_REQ { 1 { Kod = \"1\" } 2 { Kod = \"2\" Povinne = \"ano\" } }")
                                  << false << QStringLiteral("T_REQ\" (Kod:1)") << QStringList();
        // The same records as in the case before, but here the structure handed to the creator no
        // longer calls Povinne required. The table itself was created with NOT NULL, so the
        // refusal comes from the engine and must be reported in the same way.
        QTest::newRow("not null in the engine")
            << QStringLiteral("T_REQ { 1 { Kod = \"1\" } 2 { Kod = \"2\" Povinne = \"ano\" } }") << true
            << QStringLiteral("T_REQ\" (Kod:1)") << QStringList();
        // Master 999 does not exist, so record 9 is refused. Record 10 refers to the master row
        // that clearDefaults inserted and is written, which shows that one refused record does not
        // stop those after it.
        QTest::newRow("foreign key") << QStringLiteral(
            "T_DEF { 1 { Kod = \"9\" Master = \"999\" } 2 { Kod = \"10\" Master = \"1\" } }")
                                     << false << QStringLiteral("T_DEF\" (Kod:9)")
                                     << QStringList { QStringLiteral("10|null"), QStringLiteral("7|stary") };
    }
    void failingRecords()
    {
        QFETCH(QString, records);
        QFETCH(bool, relaxed);
        QFETCH(QString, reported);
        QFETCH(QStringList, stored);
        clearDefaults();
        exec(QStringLiteral("INSERT INTO T_DEF (Kod, Nazev) VALUES (7, 'stary')"));
        // A clone is changed instead of the shared structure, which would otherwise stay relaxed
        // for the slots that follow.
        TGContainerPtr structure = m_structure->clone();
        if (relaxed)
            structure->setContext(QStringLiteral("T_REQ/Fields/Povinne"), false)
                ->currentSetBoolean(K::Required, false, true);
        QStringList log;
        const int failed = addDefaults(records, log, 1, structure.get());
        if (reported.isEmpty()) {
            QCOMPARE(failed, 0);
            QCOMPARE(log, QStringList());
        } else {
            QCOMPARE(failed, 1);
            QCOMPARE(log.size(), 1);
            // Only the beginning of the entry is compared, up to the line break, and the text
            // after it is left open. For the T_REQ cases the beginning reads: Implicitní záznam
            // tabulky: "T_REQ" (Kod:1) nebyl do databáze zapsán!
            QVERIFY2(log.first().startsWith(QStringLiteral("Implicitní záznam tabulky: \"") + reported
                         + QStringLiteral(" nebyl do databáze zapsán!\r\n")),
                qPrintable(log.first()));
        }
        if (!stored.isEmpty())
            QCOMPARE(rows(QStringLiteral("SELECT Kod, Nazev FROM T_DEF")), stored);
        else // the record after the failing one is written
            QCOMPARE(rows(QStringLiteral("SELECT Kod, Povinne FROM T_REQ")), QStringList { QStringLiteral("2|ano") });
    }

    void insertSinceDate_data()
    {
        // The offset is in days and is added to the current time. A whole day either way keeps the
        // result independent of how long the test takes.
        QTest::addColumn<double>("offset");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("future") << 1.0 << QStringList();
        QTest::newRow("past") << -1.0 << QStringList { QStringLiteral("20") };
    }
    void insertSinceDate()
    {
        QFETCH(double, offset);
        QFETCH(QStringList, stored);
        clearDefaults();
        TGContainerPtr records = text(QStringLiteral("T_DEF { 1 { Kod = \"20\" } }"));
        // The date is set directly in the container, so it needs no text form. Setting the context
        // moves the container's current position to the record, and it has to go back to the root
        // before the creator looks for the tables.
        records->setContext(QStringLiteral("T_DEF/1"), false)
            ->currentSetDateTime(K::InsertSinceDate, Now() + offset, true);
        records->setContext(QString(), false);
        TDatabaseCreator c(m_conn.get(), kApp);
        QStringList log;
        // A record held back by its date is not a failure: the count is 0 in both cases, and only
        // the stored rows differ.
        QCOMPARE(c.addDefaultRecordsFromCCFFile(records.get(), m_structure.get(), 2, log), 0);
        QCOMPARE(rows(QStringLiteral("SELECT Kod FROM T_DEF")), stored);
    }

    void updateExisting_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("stored");
        // Firebird names the columns in capitals.
        const bool fb = m_db.engine() == TestDatabase::Firebird;
        const QString nazev = fb ? QStringLiteral("NAZEV") : QStringLiteral("Nazev");
        const QString cena = fb ? QStringLiteral("CENA") : QStringLiteral("Cena");
        // The start of a log entry for an updated row: the table with its key, then a line of 60
        // dashes. Changed columns follow in the form "name: new <original: old>".
        const QString head
            = QStringLiteral("Tabulka: T_DEF (Kod:5)\r\n") + QString(60, QLatin1Char('-')) + QStringLiteral("\r\n");
        // The record writes the price as "2,5" and the row holds 2.5. They count as equal, so
        // nothing is updated and nothing logged.
        QTest::newRow("unchanged") << QStringLiteral("Kod = \"5\" Nazev = \"stary\" Cena = \"2,5\"") << QStringList()
                                   << QStringLiteral("5|stary|2.5");
        QTest::newRow("changed") << QStringLiteral("Kod = \"5\" Nazev = \"novy\" Cena = \"2,5\"")
                                 << QStringList { head + nazev
                                        + QStringLiteral(": novy <original: stary>\r\n\r\n\r\n") }
                                 << QStringLiteral("5|novy|2.5");
        // Nazev_NU = true protects the stored name, so "novy" is ignored and does not appear in
        // the log. Cena has no such mark and changes from 2,5 to 3,25.
        QTest::newRow("kept by _NU") << QStringLiteral("Kod = \"5\" Nazev = \"novy\" Nazev_NU = true Cena = \"3,25\"")
                                     << QStringList { head + cena
                                            + QStringLiteral(": 3,25 <original: 2,5>\r\n\r\n\r\n") }
                                     << QStringLiteral("5|stary|3.25");
        // The new name has 13 characters and the column holds 10. The log shows "stary12345", so
        // the value was shortened before it was compared and reported.
        QTest::newRow("cut before comparing")
            << QStringLiteral("Kod = \"5\" Nazev = \"stary12345xyz\" Cena = \"2,5\"")
            << QStringList { head + nazev + QStringLiteral(": stary12345 <original: stary>\r\n\r\n\r\n") }
            << QStringLiteral("5|stary12345|2.5");
        // The update mark does not require the row to exist. Key 6 is inserted without a log
        // entry, and the row with key 5 stays unchanged.
        QTest::newRow("missing row inserted")
            << QStringLiteral("Kod = \"6\" Nazev = \"dalsi\"") << QStringList() << QStringLiteral("5|stary|2.5");
    }
    void updateExisting()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, log);
        QFETCH(QString, stored);
        clearDefaults();
        exec(QStringLiteral("INSERT INTO T_DEF (Kod, Nazev, Cena) VALUES (5, 'stary', 2.5)"));
        QStringList got;
        QCOMPARE(addDefaults(
                     QStringLiteral("T_DEF { 1 { __UpdateExistingRecord__ = true ") + record + QStringLiteral(" } }"),
                     got, 2),
            0);
        QCOMPARE(got, log);
        QCOMPARE(rows(QStringLiteral("SELECT Kod, Nazev, Cena FROM T_DEF WHERE Kod = 5")), QStringList { stored });
        // This case writes a second row that the common check on key 5 cannot see, so it is read
        // separately.
        if (QTest::currentDataTag() == QLatin1String("missing row inserted"))
            QCOMPARE(rows(QStringLiteral("SELECT Kod, Nazev FROM T_DEF WHERE Kod = 6")),
                QStringList { QStringLiteral("6|dalsi") });
    }

    // The 15 letters are shortened to the 10 that Nazev holds, and this does not count as a
    // failure. The engines would not do it alike: SQLite does not enforce a declared length and
    // Firebird refuses text that is too long.
    void textCutToColumn()
    {
        clearDefaults();
        QStringList log;
        QCOMPARE(addDefaults(QStringLiteral("T_DEF { 1 { Kod = \"30\" Nazev = \"abcdefghijklmno\" } }"), log), 0);
        QCOMPARE(rows(QStringLiteral("SELECT Nazev FROM T_DEF")), QStringList { QStringLiteral("abcdefghij") });
    }

    // Without a primary key there is nothing to find an existing row by, so the update mark has no
    // effect and the second call adds a second "a". The table is emptied here because
    // clearDefaults leaves it out.
    void updateWithoutKeyInserts()
    {
        exec(QStringLiteral("DELETE FROM T_NOKEY"));
        QStringList log;
        const QString record = QStringLiteral("T_NOKEY { 1 { Nazev = \"a\" __UpdateExistingRecord__ = true } }");
        QCOMPARE(addDefaults(record, log), 0);
        QCOMPARE(addDefaults(record, log), 0);
        QCOMPARE(rows(QStringLiteral("SELECT Nazev FROM T_NOKEY")), (QStringList { QStringLiteral("a"), QStringLiteral("a") }));
        QCOMPARE(log, QStringList());
    }

    void czechNotation()
    {
        clearDefaults();
        // Values are read in the notation of structure descriptions whatever
        // the regional settings, and those stay as they were.
        TFormatSettings us = TFormatSettings::czech();
        // These settings contradict the Czech notation on purpose. Under them the comma in "12,75"
        // would separate thousands, and "5.3.2024" would be read with the month first.
        us.DecimalSeparator = QLatin1Char('.');
        us.ThousandSeparator = QLatin1Char(',');
        us.DateSeparator = QLatin1Char('/');
        us.ShortDateFormat = QStringLiteral("M/d/yyyy");
        const TFormatSettings saved = FormatSettings();
        SetFormatSettings(us);
        QStringList log;
        // Stays at -1 if the call ends in a failure before it returns a count.
        int failed = -1;
        const QString failure = failureChainOf([&] {
            failed = addDefaults(QStringLiteral("T_DEF { 1 { Kod = \"40\" Castka = \"12,75\" Datum = \"5.3.2024\" "
                                                "Okamzik = \"6.3.2024 14:30:05\" } }"),
                log);
        });
        // Read before the settings are restored, to show that the creator left the caller's
        // separator in place.
        const QChar separatorDuring = FormatSettings().DecimalSeparator;
        // The settings are global, so they are restored before the first check. QCOMPARE returns
        // from the function when it fails, and the US settings would then stay on for later slots.
        SetFormatSettings(saved);
        QCOMPARE(failure, QStringLiteral("none"));
        QCOMPARE(failed, 0);
        QCOMPARE(separatorDuring, QLatin1Char('.'));
        // The values are read through typed fields, because the text form of a date or a number
        // may differ between the engines.
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().setText(QStringLiteral("SELECT Cena, Castka, Datum, Okamzik FROM T_DEF WHERE Kod = 40"));
        q.Open();
        QVERIFY(!q.IsEmpty());
        QCOMPARE(q.FieldByName(QStringLiteral("Cena")).AsFloat(), 1.5); // the column's default, "1,5"
        QCOMPARE(q.FieldByName(QStringLiteral("Castka")).AsFloat(), 12.75);
        // "5.3.2024" is the fifth of March, the day standing first.
        QCOMPARE(q.FieldByName(QStringLiteral("Datum")).AsDateTime(), EncodeDate(2024, 3, 5));
        QCOMPARE(
            q.FieldByName(QStringLiteral("Okamzik")).AsDateTime(), EncodeDateTime(QDate(2024, 3, 6), QTime(14, 30, 5)));
    }

    // An unknown column is an error in the definition, not in one row, so it raises a failure
    // instead of a log entry. Record 50 was written before it and stays, 51 is refused, and 52 is
    // never reached.
    void missingColumnStops()
    {
        clearDefaults();
        QStringList log;
        const QString failure = failureChainOf([&] {
            addDefaults(
                QStringLiteral("T_DEF { 1 { Kod = \"50\" } 2 { Kod = \"51\" Neni = \"x\" } 3 { Kod = \"52\" } }"), log);
        });
        QCOMPARE(failure,
            QStringLiteral("Chyba při vkládání implicitního záznamu do tabulky: \"T_DEF\" !\n"
                           "V definici defaultního záznamu je definována hodnota pole s názvem: Neni, které v dané "
                           "tabulce neexistuje!"));
        QCOMPARE(rows(QStringLiteral("SELECT Kod FROM T_DEF")), QStringList { QStringLiteral("50") });
    }

    // The key fields come in the order of the Fields list, so X and Z give "X;Z" and Y is left
    // out. A table that is not in the structure gives an empty string, whereas one that is there
    // without fields raises a failure.
    void primaryKeyList()
    {
        TGContainerPtr s
            = text(QStringLiteral("A { Fields [ X { Primary = true } Y { } Z { Primary = true } ] } B { }"));
        QCOMPARE(TDatabaseCreator::getPrimaryKeyFieldList(QStringLiteral("A"), s.get(), QLatin1Char(';')),
            QStringLiteral("X;Z"));
        QCOMPARE(TDatabaseCreator::getPrimaryKeyFieldList(QStringLiteral("C"), s.get(), QLatin1Char(';')), QString());
        QCOMPARE(failureChainOf(
                     [&] { TDatabaseCreator::getPrimaryKeyFieldList(QStringLiteral("B"), s.get(), QLatin1Char(';')); }),
            QStringLiteral("Tabulka: \"B\" nemá definovaná žádná pole!"));
    }

    // ---------------------------------------------------------------- shipped reports and scripts

    void loadTwice()
    {
        clearReports();
        QStringList log;
        QCOMPARE(loadRdf(log), 0);
        QCOMPARE(log, QStringList());
        QCOMPARE(categories(),
            (QStringList {
                QStringLiteral("0|K1|Kategorie 1|¤|1|0|0|0|s"), QStringLiteral("0|KF|Pevná|¤|1|0|1|0|bez") }));
        QCOMPARE(reports(),
            (QStringList { QStringLiteral("0|K1|R1|Sestava 1|¤|1|0|0|0"), QStringLiteral("0|K1|R2|Sestava 2|¤|1|0|0|0"),
                QStringLiteral("0|KF|R9|Pevná sestava|¤|1|0|0|0") }));
        QCOMPARE(formReports(),
            (QStringList {
                QStringLiteral("¤|TBrowserA|FR1|LIST|1|1|0"), QStringLiteral("¤|TBrowserA|FR2|null|0|1|0") }));
        QCOMPARE(scripts(), QStringList { QStringLiteral("SKAT|S1|Skript 1|1|0") });
        const QStringList first = everything();
        QCOMPARE(loadRdf(log), 0);
        QCOMPARE(everything(), first);
        QCOMPARE(log, QStringList());
    }

    void reportContents()
    {
        clearReports();
        QStringList log;
        loadRdf(log);
        // R1 spells its TypeCode in small letters and is still treated as a designed report.
        const QString r1 = QStringLiteral("SELECT * FROM SYS_RMRE WHERE applicationID = 'APP_D' AND ReportName = 'R1'");
        TGContainerPtr header = blob(r1, QStringLiteral("ContentsCCF"));
        TGContainerPtr report = blob(r1, QStringLiteral("ReportCCF"));
        QCOMPARE(header->currentGetString(QStringLiteral("Popis")), QStringLiteral("hlavicka"));
        QCOMPARE(header->setContext(QStringLiteral("ReportCCF/Translations/en"), false)
                     ->currentGetString(QStringLiteral("Text")),
            QStringLiteral("Report 1"));
        // The search for the translations moved the container's position down to "en". It returns
        // to the root so that the next search finds ReportCCF again.
        header->setContext(QString(), false);
        // The header keeps the translations from ReportCCF without the report's body, which is
        // stored in the ReportCCF column.
        QVERIFY(!header->currentFindElement(QStringLiteral("ReportCCF"))->currentFindElement(QStringLiteral("Body")));
        QCOMPARE(report->currentGetString(QStringLiteral("Body")), QStringLiteral("r1"));
        QVERIFY(report->currentFindElement(QStringLiteral("Translations")));
        // Only designed reports keep their translations in the header as well.
        const QString r2 = QStringLiteral("SELECT * FROM SYS_RMRE WHERE applicationID = 'APP_D' AND ReportName = 'R2'");
        QVERIFY(!blob(r2, QStringLiteral("ContentsCCF"))->currentFindElement(QStringLiteral("ReportCCF")));
        // This also proves that the row of R2 was found. The check above it would pass on an empty
        // container too.
        QVERIFY(blob(r2, QStringLiteral("ReportCCF"))->currentFindElement(QStringLiteral("Translations")));
        TGContainerPtr formReport
            = blob(QStringLiteral("SELECT * FROM SYS_RPT WHERE applicationID = 'APP_D' AND ReportName = 'FR1'"),
                QStringLiteral("ReportCCF"));
        QCOMPARE(formReport->currentGetString(QStringLiteral("Body")), QStringLiteral("f1"));
        // GPublic is kept inside the stored container as well as in its own column.
        QCOMPARE(formReport->currentGetInteger(QStringLiteral("GPublic")), 1);
        TGContainerPtr script
            = blob(QStringLiteral("SELECT * FROM SYS_SCR WHERE applicationID = 'APP_D' AND ScriptName = 'S1'"),
                QStringLiteral("ScriptCCF"));
        QCOMPARE(script->currentGetString(QStringLiteral("Body")), QStringLiteral("begin end."));
    }

    void modifiedRowsLeftAlone()
    {
        clearReports();
        QStringList log;
        loadRdf(log);
        // GModified = 1 marks a system row as changed by the user. Setting ContentsCCF to NULL as
        // well shows that a reload does not fill in the contents of such a row either, nor restore
        // its title.
        exec(QStringLiteral("UPDATE SYS_RMRE SET GModified = 1, ReportTitle = 'Upraveno', ContentsCCF = NULL "
                            "WHERE applicationID = 'APP_D' AND ReportName = 'R1'"));
        exec(QStringLiteral("UPDATE SYS_SCR SET GModified = 1, GComment = 'upraveno' WHERE applicationID = 'APP_D'"));
        exec(QStringLiteral("UPDATE SYS_RMRC SET GModified = 1, CategoryTitle = 'Moje' "
                            "WHERE applicationID = 'APP_D' AND CategoryName = 'K1'"));
        QCOMPARE(loadRdf(log), 0);
        QCOMPARE(categories(),
            (QStringList { QStringLiteral("0|K1|Moje|¤|1|0|0|1|s"), QStringLiteral("0|KF|Pevná|¤|1|0|1|0|bez") }));
        // R2 and R9 keep their shipped values. The mark protects the row that carries it, not its
        // neighbours.
        QCOMPARE(reports(),
            (QStringList { QStringLiteral("0|K1|R1|Upraveno|¤|1|0|0|1"), QStringLiteral("0|K1|R2|Sestava 2|¤|1|0|0|0"),
                QStringLiteral("0|KF|R9|Pevná sestava|¤|1|0|0|0") }));
        QCOMPARE(rows(QStringLiteral(
                     "SELECT ReportName FROM SYS_RMRE WHERE applicationID = 'APP_D' AND ContentsCCF IS NULL")),
            QStringList { QStringLiteral("R1") });
        QCOMPARE(scripts(), QStringList { QStringLiteral("SKAT|S1|upraveno|1|1") });
    }

    void userItemsMovedAside()
    {
        clearReports();
        // K1 is already a system category with an old title, so the load updates it in place. KF
        // belongs to the user and clashes with a shipped category, so it is renamed to "KF_", with
        // an underscore added to its title too.
        category(QStringLiteral("K1"), QStringLiteral("Stará"), 1);
        category(QStringLiteral("KF"), QStringLiteral("Moje pevná"), 0);
        userReport(QStringLiteral("KF"), QStringLiteral("R9"), QStringLiteral("Můj"));
        userReport(QStringLiteral("K1"), QStringLiteral("R1"), QStringLiteral("Můj report"));
        // The name R2_01 is taken by the next report, so this one must move to R2_02, and its
        // title "A" becomes "A_02". R1 has its first choice free and becomes R1_01.
        userReport(QStringLiteral("K1"), QStringLiteral("R2"), QStringLiteral("A"));
        userReport(QStringLiteral("K1"), QStringLiteral("R2_01"), QStringLiteral("B"));
        // A script gets a plain underscore instead of a number, so S1 becomes "S1_", and its
        // comment stays as it was.
        userScript(QStringLiteral("S1"), QStringLiteral("můj"));
        // A user's form report named like a shipped one is renamed with a number, FR1 to FR1_01,
        // and keeps its type code MOJE.
        exec(QStringLiteral(
            "INSERT INTO SYS_RPT (applicationID, UserName, BrowserClassName, ReportName, TypeCode, GSystem, "
            "GPublic, GModified) VALUES ('APP_D', '¤', 'TBrowserA', 'FR1', 'MOJE', 0, 0, 0)"));
        QStringList log;
        QCOMPARE(loadRdf(log), 0);
        QCOMPARE(log, QStringList());
        QCOMPARE(categories(),
            (QStringList { QStringLiteral("0|K1|Kategorie 1|¤|1|0|0|0|s"),
                QStringLiteral("0|KF_|Moje pevná_|null|0|0|0|0|bez"), QStringLiteral("0|KF|Pevná|¤|1|0|1|0|bez") }));
        // The user's R9 went with its category (the key cascades).
        QCOMPARE(reports(),
            (QStringList { QStringLiteral("0|K1|R1_01|Můj report_01|null|0|0|0|0"),
                QStringLiteral("0|K1|R1|Sestava 1|¤|1|0|0|0"), QStringLiteral("0|K1|R2_01|B|null|0|0|0|0"),
                QStringLiteral("0|K1|R2_02|A_02|null|0|0|0|0"), QStringLiteral("0|K1|R2|Sestava 2|¤|1|0|0|0"),
                QStringLiteral("0|KF_|R9|Můj|null|0|0|0|0"), QStringLiteral("0|KF|R9|Pevná sestava|¤|1|0|0|0") }));
        QCOMPARE(formReports(),
            (QStringList { QStringLiteral("¤|TBrowserA|FR1_01|MOJE|0|0|0"),
                QStringLiteral("¤|TBrowserA|FR1|LIST|1|1|0"), QStringLiteral("¤|TBrowserA|FR2|null|0|1|0") }));
        QCOMPARE(
            scripts(), (QStringList { QStringLiteral("SKAT|S1_|můj|0|0"), QStringLiteral("SKAT|S1|Skript 1|1|0") }));
    }

    void skippedWhenNoFreeName()
    {
        clearReports();
        // K1 is a system category, so it causes no clash itself and the test reaches the reports
        // inside it.
        category(QStringLiteral("K1"), QStringLiteral("Kategorie 1"), 1);
        userReport(QStringLiteral("K1"), QStringLiteral("R1"), QStringLiteral("Můj"));
        // Takes all the numbered names, R1_01 to R1_99. The number is padded to two digits, so 7
        // gives R1_07.
        for (int i = 1; i <= 99; ++i)
            userReport(
                QStringLiteral("K1"), QStringLiteral("R1_%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("x"));
        // Categories and scripts have a single alternative name, the one with an underscore, so
        // one extra row is enough to block it.
        category(QStringLiteral("KF"), QStringLiteral("Moje"), 0);
        category(QStringLiteral("KF_"), QStringLiteral("Moje 2"), 0);
        userScript(QStringLiteral("S1"), QStringLiteral("můj"));
        userScript(QStringLiteral("S1_"), QStringLiteral("můj 2"));
        QStringList log;
        // The three are R1, KF and S1. The shipped report R9 is left out together with its
        // category KF and is not counted separately.
        QCOMPARE(loadRdf(log), 3);
        QCOMPARE(log.size(), 3);
        QVERIFY2(
            log[0].startsWith(QStringLiteral("Systémová sestava: \"R1\" v kategorii \"K1\" (číslo manažeru: 0) nebyla "
                                             "načtena, protože uživatelskou sestavu stejného názvu nelze přejmenovat "
                                             "na: \"R1_99\"!\r\n")),
            qPrintable(log[0]));
        QVERIFY2(log[1].startsWith(
                     QStringLiteral("Systémová kategorie sestav: \"KF\" (číslo manažeru: 0) nebyla načtena ani "
                                    "s jejími sestavami, protože uživatelskou kategorii stejného názvu nelze "
                                    "přejmenovat na: \"KF_\"!\r\n")),
            qPrintable(log[1]));
        QVERIFY2(
            log[2].startsWith(QStringLiteral("Systémový skript: \"S1\" v kategorii \"SKAT\" nebyl načten, protože "
                                             "uživatelský skript stejného názvu nelze přejmenovat na: \"S1_\"!\r\n")),
            qPrintable(log[2]));
        // The user's items stay as they were and the rest is loaded.
        QCOMPARE(rows(QStringLiteral(
                     "SELECT ReportTitle, GSystem FROM SYS_RMRE WHERE applicationID = 'APP_D' AND ReportName = 'R1'")),
            QStringList { QStringLiteral("Můj|0") });
        // R2 is the only shipped report stored: R1 had no free name for the user's report and R9
        // lost its category.
        QCOMPARE(rows(QStringLiteral("SELECT ReportName FROM SYS_RMRE WHERE applicationID = 'APP_D' AND GSystem = 1")),
            QStringList { QStringLiteral("R2") });
        QCOMPARE(rows(QStringLiteral(
                     "SELECT CategoryName, CategoryTitle, GSystem FROM SYS_RMRC WHERE applicationID = 'APP_D'")),
            (QStringList {
                QStringLiteral("K1|Kategorie 1|1"), QStringLiteral("KF_|Moje 2|0"), QStringLiteral("KF|Moje|0") }));
        QCOMPARE(scripts(), (QStringList { QStringLiteral("SKAT|S1_|můj 2|0|0"), QStringLiteral("SKAT|S1|můj|0|0") }));
    }

    void contentsNeedBlobFields()
    {
        TADOQuery q;
        q.setConnection(m_conn.get());
        // The condition is never true. The query just opens a data set with the fields of T_REQ,
        // which has no ContentsCCF column. The message still names SYS_RMRE, whatever table the
        // data set comes from.
        q.SQL().setText(QStringLiteral("SELECT * FROM T_REQ WHERE (0=1)"));
        q.Open();
        q.Append();
        TGContainerPtr contents = text(QStringLiteral("TypeCode = \"DESIGNED\" ReportCCF { }"));
        QCOMPARE(failureChainOf([&] { TDatabaseCreator::SetReportContentsToDataSet(contents.get(), q); }),
            QStringLiteral(
                "Chyba v metodě TDatabaseCreator.SetReportContentsToDataSet ! Pole: \"ContentsCCF\", v tabulce: "
                "\"SYS_RMRE\", není typu BLOB!"));
        // Drops the appended row, so nothing is written to T_REQ.
        q.Cancel();
    }

    // A category may come without Contents, as KF in kRdf does, but K has no Reports either, and
    // that stops the load with a failure instead of a skipped item. The manager M gives no
    // ManagerNumber, and the message shows it as 0.
    void missingContentsStops()
    {
        clearReports();
        QStringList log;
        QCOMPARE(failureChainOf([&] {
            loadRdf(log, "ReportManagerStructure { M { Categories { K { CategoryTitle = \"K\" } } } }");
        }),
            QStringLiteral(
                "Chyba při načítání obsahu kategrie sestav: \"K\"\r\nČíslo manažeru: 0\r\nDefinice kategorie "
                "neobsahuje konfigurační kontejner s obsahem!"));
    }
};

// The engines run one after the other, each in its own block, so the first test object is gone
// before the second is created. qExec returns the number of failed tests, and joining the results
// with |= keeps the exit status nonzero if either run failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestDefaults sqlite(TestDatabase::SQLite);
        status |= QTest::qExec(&sqlite, argc, argv);
    }
    {
        TestDefaults firebird(TestDatabase::Firebird);
        status |= QTest::qExec(&firebird, argc, argv);
    }
    return status;
}

#include "tst_defaults.moc"
