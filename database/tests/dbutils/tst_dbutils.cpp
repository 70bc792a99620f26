/*
 * Runs the database helper routines against a real SQLite file and, where one can be created, a
 * real Firebird database, and checks what they return, store and raise. initTestCase opens one
 * connection per engine and creates the same tables in both; cases with an engine column get
 * theirs through db(), which ends the row when Firebird is absent. The connections and tables are
 * shared, so cases that use SYS_LOG or NUMBERED empty them before or after their work. The log row
 * counter belongs to the process, not to a connection, which is why the first log case depends on
 * slot order. main can also turn the program into the second writer that one of the number cases
 * needs.
 */
#include "database/DBInteractionUI.h"
#include "database/DBUtils.h"

#include "database/tests/OtherProcessWriter.h"
#include "database/tests/TestFirebirdDatabase.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Takes the records meant for the program's text log.
class CapturingLogWriter : public TAbstractThreadedLogWriter {
public:
    CapturingLogWriter() : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), 0) {}
    void addLogRecord(const QString& description, const QString& category, const QString& comment) override
    {
        // Both accessors take the mutex, so a record may arrive on one thread while another copies
        // the list.
        std::lock_guard<std::mutex> lock(mutex);
        // The three parts are joined into one string, so a check with contains() finds a text
        // whichever part carried it.
        records.append(category + QLatin1Char('|') + description + QLatin1Char('|') + comment);
    }
    // Returns a copy and leaves the list as it is; a second call would return the same records
    // again.
    QStringList taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

protected:
    // There is nothing to work off here, because addLogRecord stores the record at once instead of
    // queueing it.
    void Execute() override {}

private:
    std::mutex mutex;
    QStringList records;
};

// One database of an engine with the system tables the routines read and write.
struct Db {
    // "SQLite" or "Firebird". It stays empty in m_firebird when that database could not be
    // created.
    QString engine;
    // Kept beside the open connection so that a case can open further connections to the same
    // database, as the two-thread and the second-connection cases do.
    QString connectionString;
    // Null until initTestCase has opened the database. For Firebird db() takes null as the sign
    // that the engine is absent.
    std::unique_ptr<TADOConnection> connection;

    bool firebird() const { return engine == QLatin1String("Firebird"); }
    // Column type for long text, put in place of %1 when SYS_LOG is created, because the two
    // engines name it differently.
    QString memo() const { return firebird() ? QStringLiteral("BLOB SUB_TYPE 1") : QStringLiteral("TEXT"); }
};

} // namespace

// The database of the row's engine; a row whose engine is absent ends here.
#define ROW_DATABASE(d)                                                                                     \
    QFETCH(QString, engine);                                                                                \
    Db* d = db(engine);                                                                                     \
    if (!d)                                                                                                 \
    return

// One object serves the whole run, so the databases opened in initTestCase, and whatever a case
// leaves in them, are seen by the cases that follow.
class TestDBUtils : public QObject {
    Q_OBJECT

private:
    // Holds the SQLite files and is deleted with its contents on destruction. As the first member
    // it is destroyed last, after the connections declared below it.
    QTemporaryDir m_dir;
    Db m_sqlite, m_firebird;
    // Reason given by createFirebirdDatabase when it returns no connection string; db() passes it
    // on for each Firebird row.
    QString m_fbWhy;

    // Gives the database for an engine name, or null when the row has to end. Any name other than
    // "SQLite" is taken as Firebird.
    Db* db(const QString& engine)
    {
        if (engine == QLatin1String("SQLite"))
            return &m_sqlite;
        if (!m_firebird.connection) {
            // This call reports the missing engine, but the test function still has to be left:
            // the null pointer makes the caller return.
            testdb::skipOrFail(m_fbWhy, __FILE__, __LINE__);
            return nullptr;
        }
        return &m_firebird;
    }

    // Creates the tables for one engine. The statements are plain enough for both, apart from the
    // long text type that memo() supplies.
    void createSystemTables(Db& d)
    {
        TADOConnection& c = *d.connection;
        // The key consists of application, time, counter and user, so two rows of one user with
        // the same time need different GTimeStampAddValue values. Firebird pads CHAR columns with
        // blanks to their full length, hence the trimmed() calls wherever the cases read them.
        c.Execute(QStringLiteral("CREATE TABLE SYS_LOG (applicationID CHAR(20) NOT NULL, GTimeStamp TIMESTAMP NOT NULL, "
                                 "GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, "
                                 "GComputerName CHAR(25), GNetUser CHAR(25), GCategory CHAR(25), "
                                 "GDecription CHAR(120), GComment %1, "
                                 "CONSTRAINT PK1019_SYS_LOG PRIMARY KEY (applicationID, GTimeStamp, "
                                 "GTimeStampAddValue, UserName))")
                      .arg(d.memo()));
        // VersionTimeStamp may be null, which lets systemTableQueries insert a row with the
        // applicationID alone.
        c.Execute(QStringLiteral("CREATE TABLE SYS_DDEF (applicationID CHAR(20) NOT NULL PRIMARY KEY, "
                                 "VersionTimeStamp TIMESTAMP)"));
        c.Execute(QStringLiteral("CREATE TABLE SYS_VAR (applicationID CHAR(20) NOT NULL, Name CHAR(25) NOT NULL, "
                                 "Val CHAR(100) NOT NULL, GComment CHAR(100), PRIMARY KEY (applicationID, Name))"));
        // The primary key on ID turns a number handed out twice into an error instead of a silent
        // duplicate. GROUPNO tells the writers apart or serves as a filter.
        c.Execute(QStringLiteral("CREATE TABLE NUMBERED (ID INTEGER NOT NULL PRIMARY KEY, GROUPNO INTEGER, "
                                 "TXT VARCHAR(40))"));
        // Filled once below and only read afterwards; keyHelperWhileReadingForwardOnly relies on
        // finding exactly 200 rows.
        c.Execute(QStringLiteral("CREATE TABLE SOURCE_ROWS (ID INTEGER NOT NULL PRIMARY KEY)"));
        // One transaction around the 200 inserts saves a commit for each row.
        c.BeginTrans();
        for (int i = 1; i <= 200; ++i)
            c.Execute(QStringLiteral("insert into SOURCE_ROWS (ID) values (:ID)"), {i});
        c.CommitTrans();
    }

    void clearLog(TADOConnection& c) { c.Execute(QStringLiteral("delete from SYS_LOG")); }

    // Counts log rows. The argument is a whole clause that begins with the word "where"; left
    // empty, the entire table is counted.
    int logCount(TADOConnection& c, const QString& where = {})
    {
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select count(*) as N from SYS_LOG ") + where);
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }

    // Rows shared by the cases that run on both engines. Firebird is listed even if it could not
    // be created, so its absence shows up in the result instead of passing unnoticed.
    void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("SQLite") << QStringLiteral("SQLite");
        QTest::newRow("Firebird") << QStringLiteral("Firebird");
    }

private slots:
    // Qt Test calls this before the first case. SQLite must work, while a missing Firebird
    // database merely leaves m_firebird without a connection.
    void initTestCase()
    {
        InstallDatabaseWindows();
        QVERIFY(m_dir.isValid());
        m_sqlite.engine = QStringLiteral("SQLite");
        // SQLite creates the file on opening, so no separate step is needed to make the database.
        m_sqlite.connectionString = QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("t.db"));
        m_sqlite.connection = std::make_unique<TADOConnection>();
        m_sqlite.connection->setConnectionString(m_sqlite.connectionString);
        m_sqlite.connection->Open();
        createSystemTables(m_sqlite);

        m_firebird.connectionString = testdb::createFirebirdDatabase(QStringLiteral("dbutils_"), m_fbWhy);
        // An empty string means that no Firebird database was created. Returning here is no
        // failure: the cases on SQLite still run, and m_fbWhy already holds the reason for the
        // others.
        if (m_firebird.connectionString.isEmpty())
            return;
        m_firebird.engine = QStringLiteral("Firebird");
        m_firebird.connection = std::make_unique<TADOConnection>();
        m_firebird.connection->setConnectionString(m_firebird.connectionString);
        m_firebird.connection->Open();
        createSystemTables(m_firebird);
    }

    // Called after the last case. Resetting m_firebird does no harm if it never had a connection.
    void cleanupTestCase()
    {
        m_sqlite.connection.reset();
        m_firebird.connection.reset();
    }

    // Runs first: no row has been written by this process yet.
    void firstLogRowCarriesOne()
    {
        TADOConnection& c = *m_sqlite.connection;
        DB_AddRecordToLog(c, QStringLiteral("APP"), QStringLiteral("u"), QStringLiteral("first"));
        TADOQuery q;
        q.setConnection(&c);
        // No filter is needed, since the table was created empty and the row just written is the
        // one in it.
        q.SQL().Add(QStringLiteral("select GTimeStampAddValue from SYS_LOG"));
        q.Open();
        // The first row of a process carries 1, not 0; logCounterWraps shows where 0 comes in.
        QCOMPARE(q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger(), 1);
        q.Close();
        clearLog(c);
    }

    // Qt Test pairs this slot with the one of the same name without _data and runs that one once
    // per row.
    void logRowValues_data() { engines(); }
    // Writes two rows, one with empty and overlong values and one full of characters that matter
    // to SQL, and reads both back.
    void logRowValues()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        clearLog(c);
        // 200 characters for a column of 120: the routine has to cut the text, because Firebird
        // refuses a value that is too long.
        const QString description = QString(200, QLatin1Char('d'));
        const TDateTime before = Now();
        // The empty user has to become a placeholder, as UserName is NOT NULL, while the empty
        // category and comment are expected as null.
        DB_AddRecordToLog(c, QStringLiteral("APP"), QString(), description, QString(), QString());
        // The user name has 30 + 6 = 36 characters, so the cut to 25 leaves nothing but "u". The
        // apostrophes and the colon in the other texts must arrive as data: they must neither end
        // a literal nor be read as a parameter.
        DB_AddRecordToLog(c, QStringLiteral("APP"), QString(30, QLatin1Char('u')) + QStringLiteral("O'Neil"),
                          QStringLiteral("Popis s 'apostrofem' a :dvojteckou"), QStringLiteral("Kate'gorie"),
                          QStringLiteral("Poznámka\r\nna dvou řádcích"));
        TADOQuery q;
        q.setConnection(&c);
        // The counter goes up by one from row to row, so this order is the order of writing.
        q.SQL().Add(QStringLiteral("select * from SYS_LOG order by GTimeStampAddValue"));
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        q.First();
        const int first = q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger();
        QCOMPARE(q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed(), QStringLiteral("APP"));
        QCOMPARE(q.FieldByName(QStringLiteral("UserName")).AsString().trimmed(), QStringLiteral("¤"));
        QVERIFY(q.FieldByName(QStringLiteral("GCategory")).IsNull());
        QVERIFY(q.FieldByName(QStringLiteral("GComment")).IsNull());
        QCOMPARE(q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed(), QString(120, QLatin1Char('d')));
        QCOMPARE(q.FieldByName(QStringLiteral("GComputerName")).AsString().trimmed(),
                 GetLocalComputerName().left(25));
        const TDateTime stamp = q.FieldByName(QStringLiteral("GTimeStamp")).AsDateTime();
        // TDateTime counts in days, so 1.0 / 86400 is one second. That margin on both sides allows
        // for a time stored without its fraction.
        QVERIFY(stamp >= before - 1.0 / 86400 && stamp <= Now() + 1.0 / 86400);
        q.Next();
        // The second row has to carry the next counter value; this is what keeps rows of the same
        // second apart in the key.
        QCOMPARE(q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger(), first + 1);
        QCOMPARE(q.FieldByName(QStringLiteral("UserName")).AsString().trimmed(), QString(25, QLatin1Char('u')));
        QCOMPARE(q.FieldByName(QStringLiteral("GCategory")).AsString().trimmed(), QStringLiteral("Kate'gorie"));
        QCOMPARE(q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed(),
                 QStringLiteral("Popis s 'apostrofem' a :dvojteckou"));
        // Compared without trimmed(): the memo column is not padded, and the line break has to
        // survive unchanged.
        QCOMPARE(q.FieldByName(QStringLiteral("GComment")).AsString(), QStringLiteral("Poznámka\r\nna dvou řádcích"));
    }

    // The counter runs 1 ... 10001, 0, 1: the row after 10001 gets 0.
    void logCounterWraps_data() { engines(); }
    void logCounterWraps()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        clearLog(c);
        // Ten rows before the wrap, whatever the cases before wrote.
        SetLogRowCounter(9990);
        DB_AddRecordToLog(c, QStringLiteral("APP"), QStringLiteral("a"), QStringLiteral("start"));
        int last = 0;
        {
            // The block ends the life of this query before the transaction below begins.
            TADOQuery q;
            q.setConnection(&c);
            // Reads back what the start row really got, so the loop below need not know whether
            // SetLogRowCounter sets the last value or the next one. If the row got 9991, the loop
            // writes ten more, 9992 to 10001.
            q.SQL().Add(QStringLiteral("select max(GTimeStampAddValue) as M from SYS_LOG"));
            q.Open();
            last = q.FieldByName(QStringLiteral("M")).AsInteger();
        }
        c.BeginTrans();
        for (int v = last + 1; v <= 10001; ++v)
            DB_AddRecordToLog(c, QStringLiteral("APP"), QStringLiteral("a"), QStringLiteral("row"));
        c.CommitTrans();
        // Rows of one second may repeat a counter value after the wrap; the
        // user name keeps them apart here.
        DB_AddRecordToLog(c, QStringLiteral("APP"), QStringLiteral("b"), QStringLiteral("wrapped"));
        DB_AddRecordToLog(c, QStringLiteral("APP"), QStringLiteral("c"), QStringLiteral("after"));
        TADOQuery q;
        q.setConnection(&c);
        // Leaves out the rows written up to 10001, so "b" comes first and "c" second. Comparing
        // with 'a' also works for Firebird's padded CHAR, as trailing blanks do not count there.
        q.SQL().Add(QStringLiteral("select UserName, GTimeStampAddValue from SYS_LOG where UserName <> 'a' "
                                   "order by UserName"));
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        // "b" is the row right after 10001 and must hold 0; "c" follows with 1.
        QCOMPARE(q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger(), 0);
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger(), 1);
        q.Close();
        // One row with 10001 shows that the top value itself is written and the counter turns over
        // only after it.
        QCOMPARE(logCount(c, QStringLiteral("where GTimeStampAddValue = 10001")), 1);
        clearLog(c);
    }

    // A log row that cannot be stored must not raise. Its texts go to the program's log writer
    // instead, so nothing of the record is lost.
    void logOnBrokenConnection()
    {
        CapturingLogWriter writer;
        SetLogWriter(&writer);
        // SQLite creates a missing file but not a missing folder, so this connection cannot be
        // opened.
        TADOConnection broken;
        broken.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=")
                                   + m_dir.filePath(QStringLiteral("no/such/folder/x.db")));
        DB_AddRecordToLog(broken, QStringLiteral("APP"), QStringLiteral("Novák"), QStringLiteral("Ztracený záznam"),
                          QStringLiteral("Test"), QStringLiteral("pozn"));
        // The lock is free again: a second call returns too, and so does one
        // on a sound connection.
        DB_AddRecordToLog(broken, QStringLiteral("APP"), QStringLiteral("Novák"), QStringLiteral("Druhý"));
        DB_AddRecordToLog(*m_sqlite.connection, QStringLiteral("APP"), QStringLiteral("Novák"),
                          QStringLiteral("Uložený"));
        // The writer is a local object, so it is detached before the checks: a failing QCOMPARE
        // returns at once and would leave the global pointer aimed at a dead object.
        SetLogWriter(nullptr);
        const QStringList records = writer.taken();
        // Two records for three calls: the row that reached the sound connection was not reported
        // as lost.
        QCOMPARE(records.size(), 2);
        QVERIFY(records.at(0).contains(QStringLiteral("Záznam do LOG tabulky se nepodařilo uložit")));
        QVERIFY(records.at(0).contains(QStringLiteral("\"Ztracený záznam\"")));
        QVERIFY(records.at(0).contains(QStringLiteral("\"Novák\"")));
        QVERIFY(records.at(0).contains(QStringLiteral("\"pozn\"")));
        QVERIFY(records.at(1).contains(QStringLiteral("\"Druhý\"")));
        QCOMPARE(logCount(*m_sqlite.connection, QStringLiteral("where GDecription = 'Uložený'")), 1);
        clearLog(*m_sqlite.connection);
    }

    // Tries both sides of the limit: 50000 rows are still left alone, 50001 are purged.
    void purgeThresholds_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("purged");
        QTest::newRow("SQLite 50000") << QStringLiteral("SQLite") << 50000 << false;
        QTest::newRow("SQLite 50001") << QStringLiteral("SQLite") << 50001 << true;
        QTest::newRow("Firebird 50000") << QStringLiteral("Firebird") << 50000 << false;
        QTest::newRow("Firebird 50001") << QStringLiteral("Firebird") << 50001 << true;
    }
    // Fills the log with a given number of rows, calls PurgeLog once and counts what remains.
    void purgeThresholds()
    {
        QFETCH(QString, engine);
        QFETCH(int, rows);
        QFETCH(bool, purged);
        Db* d = db(engine);
        if (!d)
            return;
        TADOConnection& c = *d->connection;
        clearLog(c);
        // Ten recent rows and the rest from the year 2000.
        if (d->firebird()) {
            c.Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                     "WHILE (I < %1) DO BEGIN "
                                     "INSERT INTO SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName) "
                                     "VALUES ('APP', IIF(:I < 10, CURRENT_TIMESTAMP, TIMESTAMP '2000-01-01 00:00:00'), "
                                     "MOD(:I, 10000), 'u' || :I); I = I + 1; END END")
                          .arg(rows));
        } else {
            // The recursive query yields i from 0 to rows - 1, for 50000 rows 0 to 49999.
            // 'localtime' is needed because datetime('now') alone gives UTC.
            c.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                                     "INSERT INTO SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName) "
                                     "SELECT 'APP', CASE WHEN i < 10 THEN datetime('now', 'localtime') "
                                     "ELSE '2000-01-01 00:00:00' END, i % 10000, 'u' || i FROM n")
                          .arg(rows));
        }
        // Makes sure that the filling worked, so that a wrong count further down can be put down
        // to PurgeLog.
        QCOMPARE(logCount(c), rows);
        PurgeLog(c, QStringLiteral("APP"), QStringLiteral("Správce"));
        if (!purged) {
            QCOMPARE(logCount(c), rows);
        } else {
            // The ten recent rows stay, and the purge adds one row of its own about what it did:
            // 10 + 1 = 11.
            QCOMPARE(logCount(c), 11);
            TADOQuery q;
            q.setConnection(&c);
            // The rows made above have no category, so this filter finds just the row that the
            // purge wrote.
            q.SQL().Add(QStringLiteral("select GCategory, GDecription, UserName from SYS_LOG where GCategory is not null"));
            q.Open();
            QCOMPARE(q.RecordCount(), 1);
            QCOMPARE(q.FieldByName(QStringLiteral("GCategory")).AsString().trimmed(), QStringLiteral("Systém"));
            QCOMPARE(q.FieldByName(QStringLiteral("UserName")).AsString().trimmed(), QStringLiteral("Správce"));
            // The limit is three months before today. The text is built with DateToStr here as
            // well, so the check does not depend on the date format in use.
            const QString cutOff = DateToStr(IncMonth(Date(), -3));
            QCOMPARE(q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed(),
                     QStringLiteral("Proběhlo čištění log tabulky. Byly vymazány záznamy s datem starším než: ")
                         + cutOff);
        }
        clearLog(c);
    }

    // The limit can be asked for by database type or by connection. Access has the lower one, 8000
    // rows.
    void purgeThresholdOfAccess()
    {
        TADOConnection jet;
        jet.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                + m_dir.filePath(QStringLiteral("jet.db")));
        QCOMPARE(PurgeLogThreshold(cdtAccess), 8000);
        QCOMPARE(PurgeLogThreshold(cdtFirebird), 50000);
        QCOMPARE(PurgeLogThreshold(jet), 50000); // a Jet text opens a SQLite file here
        QCOMPARE(PurgeLogThreshold(*m_sqlite.connection), 50000);
    }

    void systemTableQueries_data() { engines(); }
    // Checks the lookups in SYS_DDEF and SYS_VAR, starting from empty tables because the database
    // is shared.
    void systemTableQueries()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from SYS_VAR"));
        c.Execute(QStringLiteral("delete from SYS_DDEF"));
        QVERIFY(!ApplicationExistsInDatabase(c, QStringLiteral("REFEKTA")));
        c.Execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('REFEKTA')"));
        QVERIFY(ApplicationExistsInDatabase(c, QStringLiteral("REFEKTA")));
        // The quotes must reach the database as part of the value. Spliced into the statement,
        // '1'='1' would match the REFEKTA row and the answer would be true.
        QVERIFY(!ApplicationExistsInDatabase(c, QStringLiteral("X' or '1'='1")));
        // Starts with some text to show that the routine empties the list itself when it finds
        // nothing.
        QString ids = QStringLiteral("old");
        QVERIFY(!IsRestructuringUncompleted(c, ids));
        QCOMPARE(ids, QString());
        c.Execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values "
                                 "('ZETA', 'UncompleteRestruct', '1')"));
        c.Execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values "
                                 "('ALFA', 'UncompleteRestruct', '1')"));
        // A value of '0' means that nothing is pending, so BETA must be missing from the list
        // below.
        c.Execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values "
                                 "('BETA', 'UncompleteRestruct', '0')"));
        QVERIFY(IsRestructuringUncompleted(c, ids));
        // ZETA went in before ALFA, so the list is sorted by name and not by order of insertion.
        QCOMPARE(ids, QStringLiteral("ALFA, ZETA"));
    }

    // Opening creates empty.db without any table, so the query on SYS_VAR fails. The caller gets a
    // readable message, with the database's own error kept as the inner exception.
    void restructuringStateFailure()
    {
        TADOConnection c;
        c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("empty.db")));
        QString ids;
        try {
            IsRestructuringUncompleted(c, ids);
            // QFAIL records the failure and returns; it does not throw, so the handler below
            // cannot catch it by mistake.
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba při čtení stavu dokončení restrukturalizace databáze!"));
            QVERIFY(e.inner() != nullptr);
        }
    }

    void nextSerialNumber_data() { engines(); }
    // The next number is the highest one present plus one, and 1 if there is none.
    void nextSerialNumber()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID")), 1);
        c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) values (7, 1)"));
        c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) values (3, 2)"));
        // With 7 and 3 in the table the answer is 7 + 1 = 8; the gaps below 7 are not filled.
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID")), 8);
        // The condition limits which rows count: group 2 holds just the 3, so its next number is
        // 4. Group 3 below is empty and starts at 1.
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"),
                                           QStringLiteral("where GROUPNO = 2")),
                 4);
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"),
                                           QStringLiteral("where GROUPNO = 3")),
                 1);
        // A missing table must raise and not pass for an empty one, which would give 1.
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 getNextRecordSerialNumber(c, QStringLiteral("NO_TABLE"), QStringLiteral("ID")));
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    // Two writers at once never get the same number.
    void keyHelperTwoThreads_data() { engines(); }
    void keyHelperTwoThreads()
    {
        ROW_DATABASE(d);
        d->connection->Execute(QStringLiteral("delete from NUMBERED"));
        const QString cs = d->connectionString;
        // Two threads with 40 rows each must leave exactly the numbers 1 to 80.
        constexpr int perThread = 40;
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorsMutex;
        // Captures by reference, so the locals above must outlive the threads; the two wait()
        // calls below see to that. The argument goes into GROUPNO and marks the thread that wrote
        // the row.
        auto work = [&](int group) {
            try {
                // Each thread opens its own connection, so the writers meet in the database and
                // not in a shared connection object.
                TADOConnection c;
                c.setConnectionString(cs);
                c.Open();
                for (int i = 0; i < perThread; ++i)
                    InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(),
                                               [&](int n) {
                                                   c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) "
                                                                            "values (:ID, :G)"),
                                                             {n, group});
                                               });
                c.Close();
            } catch (const Exception& e) {
                // An exception must not leave the thread function, so it is counted here and its
                // text kept for the main thread to report.
                ++failures;
                // The counter is atomic, but a QStringList is not made for two writers and needs
                // the lock.
                std::lock_guard<std::mutex> lock(errorsMutex);
                errors.append(e.Message());
            }
        };
        std::unique_ptr<QThread> a(QThread::create(work, 1)), b(QThread::create(work, 2));
        a->start();
        b->start();
        // The limit of a minute for each thread turns writers that block each other into a failure
        // instead of a run that hangs.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        // Read after both threads have ended, so errors needs no lock here.
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        TADOQuery q;
        q.setConnection(d->connection.get());
        q.SQL().Add(QStringLiteral("select ID from NUMBERED order by ID"));
        q.Open();
        QCOMPARE(q.RecordCount(), 2 * perThread);
        int expected = 1;
        // The numbers must run 1, 2, 3 and so on without a gap: an attempt that fails leaves no
        // row behind, and the next one starts again from the highest number stored.
        for (q.First(); !q.Eof(); q.Next())
            QCOMPARE(q.FieldByName(QStringLiteral("ID")).AsInteger(), expected++);
        q.Close();
        d->connection->Execute(QStringLiteral("delete from NUMBERED"));
    }

    // For each row of a forward-only read a row goes in through the helper,
    // while another program commits rows of its own in between: the read
    // holds nothing that fails the helper's writes.
    void keyHelperWhileReadingForwardOnly_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("location");
        // Two engines with two cursor locations each give four rows.
        for (const char* engine : {"SQLite", "Firebird"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, client cursor").arg(QLatin1String(engine))))
                << QString::fromLatin1(engine) << int(clUseClient);
            QTest::newRow(qPrintable(QStringLiteral("%1, server cursor").arg(QLatin1String(engine))))
                << QString::fromLatin1(engine) << int(clUseServer);
        }
    }
    // In each round the other program takes the next number and the helper the one after it: 1 and
    // 2 in the first round, 3 and 4 in the second, up to 399 and 400 in the last.
    void keyHelperWhileReadingForwardOnly()
    {
        ROW_DATABASE(d);
        QFETCH(int, location);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        // A separate process, so its writes meet those of this program as they would between two
        // running programs.
        testdb::OtherProcessWriter other(d->connectionString);
        QVERIFY(other.started());
        TADOQuery source;
        source.setConnection(&c);
        // The cursor type and location are set before Open, which is when they take effect.
        source.CursorType = ctOpenForwardOnly;
        source.CursorLocation = TCursorLocation(location);
        source.SQL().Add(QStringLiteral("select ID from SOURCE_ROWS order by ID"));
        source.Open();
        int read = 0;
        QStringList failures;
        while (!source.Eof()) {
            // The reply is compared before the helper runs, so the other row is already in place
            // and the helper has to count past it.
            QCOMPARE(other.execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) "
                                                  "select coalesce(max(ID), 0) + 1, 2 from NUMBERED")),
                     QStringLiteral("ok"));
            // Failures are collected and the reading goes on, so the report can give their number
            // and the first message instead of stopping at the first one.
            try {
                InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(), [&](int n) {
                    c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) values (:ID, 1)"), {n});
                });
            } catch (const Exception& e) {
                failures << e.Message();
            }
            ++read;
            source.Next();
        }
        // Proves that the read ran to its end, although rows were written on the same connection
        // between its steps.
        QCOMPARE(read, 200);
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 failed: %2").arg(failures.size()).arg(failures.value(0))));
        TADOQuery q;
        q.setConnection(&c);
        // One query answers four questions: how many rows, how many different numbers, the highest
        // number, and how many rows came from the helper.
        q.SQL().Add(QStringLiteral("select count(*) as N, count(distinct ID) as D, max(ID) as M, "
                                   "sum(case when GROUPNO = 1 then 1 else 0 end) as OWN from NUMBERED"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), 400);
        QCOMPARE(q.FieldByName(QStringLiteral("D")).AsInteger(), 400);
        // A highest number equal to the count means that there are no gaps: 400 rows numbered 1 to
        // 400, half of them from the helper.
        QCOMPARE(q.FieldByName(QStringLiteral("M")).AsInteger(), 400);
        QCOMPARE(q.FieldByName(QStringLiteral("OWN")).AsInteger(), 200);
        q.Close();
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    // A Firebird transaction keeps its snapshot: inside the caller's
    // transaction a number that another connection took and committed
    // meanwhile still looks free, and the next attempt has to move past the
    // one that failed.
    void keyHelperPastNumberTakenMeanwhile()
    {
        // The engine is fixed, so there is no data slot; db() still reports when Firebird is
        // absent.
        Db* d = db(QStringLiteral("Firebird"));
        if (!d)
            return;
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) values (1, 1)"));
        TADOConnection second;
        second.setConnectionString(d->connectionString);
        second.Open();
        c.BeginTrans();
        // Within the transaction the next number is 2. The second connection is about to take
        // exactly this one.
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID")), 2);
        QList<int> offered;
        int stored = 0;
        QString failure;
        try {
            stored = InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(),
                                                [&](int n) {
                                                    // Records each number the helper tries, in order, so
                                                    // that the retry itself can be checked.
                                                    offered << n;
                                                    // On the first attempt only, the second connection
                                                    // stores the offered number first, so the insert
                                                    // below hits the primary key. On the next attempt
                                                    // nobody interferes.
                                                    if (offered.size() == 1)
                                                        second.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) "
                                                                                      "values (:ID, 2)"),
                                                                       {n});
                                                    c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) "
                                                                             "values (:ID, 1)"),
                                                              {n});
                                                });
        } catch (const Exception& e) {
            // The message is kept and checked later, so that the transaction is ended and the
            // second connection closed in any case.
            failure = e.Message();
        }
        // Ends the transaction before the checks: a failing QCOMPARE returns at once and would
        // leave it open on the shared connection.
        c.CommitTrans();
        second.Close();
        QCOMPARE(failure, QString());
        QCOMPARE(stored, 3);
        // 2 was offered and refused, then 3 went through. An attempt that just read the highest
        // number again would still see 1 in the snapshot and offer 2 once more.
        QCOMPARE(offered, (QList<int>{2, 3}));
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select ID, GROUPNO from NUMBERED order by ID"));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("ID")).AsString() + QLatin1Char('/')
                        + q.FieldByName(QStringLiteral("GROUPNO")).AsString();
        // Written as ID/GROUPNO: 1 was there before, 2 belongs to the second connection and 3 to
        // the helper.
        QCOMPARE(rows, (QStringList{QStringLiteral("1/1"), QStringLiteral("2/2"), QStringLiteral("3/1")}));
        q.Close();
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    // Inside a caller's transaction the helper joins it: the caller's
    // rollback leaves no row; a failed insert leaves the caller's work intact.
    void keyHelperInsideTransaction_data() { engines(); }
    void keyHelperInsideTransaction()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        // Inserts through the connection that holds the transaction, so the rows share its fate.
        auto insert = [&](int n) {
            c.Execute(QStringLiteral("insert into NUMBERED (ID, TXT) values (:ID, 'x')"), {n});
        };
        c.BeginTrans();
        QCOMPARE(InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(), insert), 1);
        QCOMPARE(InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(), insert), 2);
        // Still one level: after two calls the helper has neither committed the caller's
        // transaction nor left one of its own open.
        QCOMPARE(c.TransactionLevel(), 1);
        c.RollbackTrans();
        // The rollback took both rows with it, so numbering starts at 1 again.
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID")), 1);

        c.BeginTrans();
        QCOMPARE(InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(), insert), 1);
        // The callback fails on a missing table, not on a number already taken, so the error has
        // to reach the caller.
        QVERIFY_THROWS_EXCEPTION(
            Exception, InsertWithNextSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID"), QString(),
                                                  [&](int) { c.Execute(QStringLiteral("insert into NO_TABLE values (1)")); }));
        QCOMPARE(c.TransactionLevel(), 1);
        c.CommitTrans();
        // The next number is 2, which shows that row 1, stored before the failed call, survived
        // and was committed.
        QCOMPARE(getNextRecordSerialNumber(c, QStringLiteral("NUMBERED"), QStringLiteral("ID")), 2);
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    void recordCount_data() { engines(); }
    void recordCount()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        // GROUPNO is i % 2, so the rows 1, 3 and 5 belong to group 1.
        for (int i = 1; i <= 5; ++i)
            c.Execute(QStringLiteral("insert into NUMBERED (ID, GROUPNO) values (:a, :b)"), {i, i % 2});
        TADOQuery q;
        q.setConnection(&c);
        // The statement spans three lines and has a parameter and an order by, all of which the
        // count has to cope with. For G = 1 it gives 3.
        q.SQL().Add(QStringLiteral("select ID, GROUPNO from NUMBERED"));
        q.SQL().Add(QStringLiteral("where GROUPNO = :G"));
        q.SQL().Add(QStringLiteral("order by ID"));
        q.Parameters().ParamByName(QStringLiteral("G")).Value = 1;
        QCOMPARE(getRecordCountFromQuery(q), 3);
        TADOQuery bad;
        bad.setConnection(&c);
        bad.SQL().Add(QStringLiteral("select ID from NO_SUCH_TABLE"));
        // A query that cannot run gives -1 and no exception, so callers can tell it from a count
        // of 0.
        QCOMPARE(getRecordCountFromQuery(bad), -1);
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    void primaryKeyViolation_data() { engines(); }
    // IsPrimaryKeyViolation does more than answer: on a match it also puts an explanation in front
    // of the exception's message. That is why the exception is caught by non-const reference.
    void primaryKeyViolation()
    {
        ROW_DATABASE(d);
        TADOConnection& c = *d->connection;
        c.Execute(QStringLiteral("delete from NUMBERED"));
        c.Execute(QStringLiteral("insert into NUMBERED (ID) values (1)"));
        try {
            c.Execute(QStringLiteral("insert into NUMBERED (ID) values (1)"));
            QFAIL("no violation");
        } catch (Exception& e) {
            const QString before = e.Message();
            QVERIFY(!IsConnectionLost(e));
            QVERIFY(IsPrimaryKeyViolation(e));
            // The original text stays behind the explanation, so the details from the database are
            // not lost.
            QCOMPARE(e.Message(), QStringLiteral("Záznam se stejným kódem již v tabulce existuje!\r\n\r\n") + before);
        }
        try {
            c.Execute(QStringLiteral("insert into NO_TABLE values (1)"));
            QFAIL("no error");
        } catch (Exception& e) {
            const QString before = e.Message();
            QVERIFY(!IsPrimaryKeyViolation(e));
            // Without a match the message must stay exactly as it was.
            QCOMPARE(e.Message(), before);
        }
        c.Execute(QStringLiteral("delete from NUMBERED"));
    }

    // Messages of other database systems, tried as plain texts because those servers are not
    // available to the test.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("primaryKey");
        QTest::addColumn<bool>("connectionLost");
        // Capital letters where the row "not a database error" has mixed case: the search must not
        // depend on the case.
        QTest::newRow("mssql key") << QStringLiteral("x VIOLATION OF PRIMARY KEY constraint") << true << true << false;
        QTest::newRow("oracle key") << QStringLiteral("ORA-00001: unique constraint") << true << true << false;
        QTest::newRow("czech link") << QStringLiteral("[DBNETLIB] Neúspěšné připojení") << true << false << true;
        QTest::newRow("forcibly") << QStringLiteral("An existing connection was forcibly closed by the remote host")
                                  << true << false << true;
        QTest::newRow("oracle lost") << QStringLiteral("ORA-03114: not connected") << true << false << true;
        // The same wording in a plain Exception does not count; only an EDatabaseError is
        // examined.
        QTest::newRow("not a database error") << QStringLiteral("Violation of PRIMARY KEY") << false << false << false;
    }
    void errorTexts()
    {
        QFETCH(QString, message);
        QFETCH(bool, database);
        QFETCH(bool, primaryKey);
        QFETCH(bool, connectionLost);
        // Held as the base class, so the routines have to find out the real type themselves.
        std::unique_ptr<Exception> e = database ? std::make_unique<EDatabaseError>(message)
                                                : std::make_unique<Exception>(message);
        QCOMPARE(IsConnectionLost(*e), connectionLost);
        QCOMPARE(IsPrimaryKeyViolation(*e), primaryKey);
        // The explanation stands in front of the message exactly when a key violation was
        // recognised.
        QCOMPARE(e->Message().startsWith(QStringLiteral("Záznam se stejným kódem")), primaryKey);
    }

    // A database that cannot be opened raises as well, and that error must not be taken for a
    // duplicate key.
    void connectionLostOnMissingFile()
    {
        TADOConnection broken;
        broken.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=")
                                   + m_dir.filePath(QStringLiteral("no/such/folder/x.db")));
        try {
            broken.Execute(QStringLiteral("select 1"));
            QFAIL("no error");
        } catch (Exception& e) {
            QVERIFY(!IsPrimaryKeyViolation(e));
        }
    }

    void tableNameFromSQL_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("insert into") << QStringLiteral("insert into Osoba(a) values (1)") << QStringLiteral("Osoba");
        QTest::newRow("insert into blank") << QStringLiteral("INSERT INTO Osoba (a) values (1)") << QStringLiteral("Osoba");
        QTest::newRow("insert without into") << QStringLiteral("insert Osoba(a) values (1)") << QStringLiteral("Osoba");
        QTest::newRow("update") << QStringLiteral("update\tCeny set a = 1") << QStringLiteral("Ceny");
        QTest::newRow("delete") << QStringLiteral("delete from X where a = 1") << QStringLiteral("X");
        QTest::newRow("select") << QStringLiteral("select a, b from\r\nOsoba O where 1=1") << QStringLiteral("Osoba");
        // The from inside the brackets belongs to the sub-select, so A is passed over. The outer
        // from leads to B, and the comma ends the name.
        QTest::newRow("sub-select skipped")
            << QStringLiteral("select (select max(x) from A) as m from B, C") << QStringLiteral("B");
        // "from" counts as a whole word only: neither the end of DateFrom nor the start of FromX
        // may match.
        QTest::newRow("column named from") << QStringLiteral("select DateFrom, FromX from Obdobi")
                                           << QStringLiteral("Obdobi");
        QTest::newRow("ends at comma") << QStringLiteral("SELECT * FROM A,B") << QStringLiteral("A");
        // Without a from there is no table, and the result is an empty string instead of an error.
        QTest::newRow("no from") << QStringLiteral("select 1") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void tableNameFromSQL()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(GetTableNameFromSQL(sql), table);
    }

    // No connection is set anywhere here: the name comes from the texts held by the components.
    void dataSetTableName()
    {
        TADOQuery q;
        q.SQL().Add(QStringLiteral("select * from Osoba order by Jmeno"));
        QCOMPARE(GetQueryTableName(q), QStringLiteral("Osoba"));
        QCOMPARE(GetDataSetTableName(q), QStringLiteral("Osoba"));
        TADOTable t;
        // The part after the dot is cut off, so "Ceny.dbo" gives "Ceny".
        t.setTableName(QStringLiteral("Ceny.dbo"));
        QCOMPARE(GetDataSetTableName(t), QStringLiteral("Ceny"));
        TADODataSet ds;
        // CommandType decides how the command text is read: with cmdTable it is the name itself,
        // with cmdText a statement to be searched.
        ds.CommandType = cmdTable;
        ds.setCommandText(QStringLiteral("Jidla"));
        QCOMPARE(GetDataSetTableName(ds), QStringLiteral("Jidla"));
        ds.CommandType = cmdText;
        ds.setCommandText(QStringLiteral("select * from Jidla J"));
        QCOMPARE(GetDataSetTableName(ds), QStringLiteral("Jidla"));
    }

    void connectionStringParam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString cs = QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=Menza;Data Source=srv");
        QTest::newRow("case ignored") << cs << QStringLiteral("user id") << QStringLiteral("sa");
        QTest::newRow("last item") << cs << QStringLiteral("Data Source") << QStringLiteral("srv");
        QTest::newRow("missing") << cs << QStringLiteral("Password") << QString();
        // The text in front of the equals sign is "User ID " with a blank at its end, which
        // differs from the key asked for, so nothing is found.
        QTest::newRow("blanks around =") << QStringLiteral("User ID = sa;") << QStringLiteral("User ID") << QString();
        // The key has to match as a whole; "User" must not find "User ID".
        QTest::newRow("prefix is no key") << cs << QStringLiteral("User") << QString();
        // The semicolon within the quotes belongs to the password. Splitting there would break up
        // the first item.
        QTest::newRow("quoted ;") << QStringLiteral("Password=\"a;b\";User ID=x") << QStringLiteral("User ID")
                                  << QStringLiteral("x");
    }
    void connectionStringParam()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(GetConnectionStringParam(text, key), value);
    }

    void applyParams_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("result");
        QTest::newRow("integer at end") << QStringLiteral("select * from T where a = :i") << QStringLiteral("select * from T where a = 42");
        // Shows which characters end a name: plus, brackets, star, comma, semicolon, bar and the
        // comparison signs. "(:i+:f)*:b" becomes "(42+1.5)*1", true being written as 1.
        QTest::newRow("ending characters")
            << QStringLiteral("(:i+:f)*:b,:i;:i|:i<=:i>:i[:i]") << QStringLiteral("(42+1.5)*1,42;42|42<=42>42[42]");
        // The apostrophe is doubled, and the ":i" within the inserted value stays: replaced text
        // is not searched again.
        QTest::newRow("text quoted") << QStringLiteral("where n = :s") << QStringLiteral("where n = 'O''Neil :i'");
        QTest::newRow("name inside single quotes") << QStringLiteral("'a :i b' :i") << QStringLiteral("'a :i b' 42");
        QTest::newRow("colon in double quotes") << QStringLiteral("\":i\" = :i") << QStringLiteral("\":i\" = 42");
        QTest::newRow("colon in back quotes") << QStringLiteral("`:i` :i") << QStringLiteral("`:i` 42");
        // A double quote inside single quotes does not end the literal, so the first ":i" is left
        // alone and the second replaced.
        QTest::newRow("other quote inside") << QStringLiteral("'it\"s :i' :i") << QStringLiteral("'it\"s :i' 42");
        // Two apostrophes in a row do not end the literal either, so the first ":i" still counts
        // as quoted text.
        QTest::newRow("doubled quote") << QStringLiteral("'a'':i' :i") << QStringLiteral("'a'':i' 42");
        QTest::newRow("missing stays") << QStringLiteral("a = :nic and b = :i") << QStringLiteral("a = :nic and b = 42");
        // A name that stands for a container and not for a value is treated like a missing one and
        // stays in the text.
        QTest::newRow("container is no value") << QStringLiteral(":sub") << QStringLiteral(":sub");
        QTest::newRow("false") << QStringLiteral(":n") << QStringLiteral("0");
        // The value of _filter goes in as it is, without the quotes that s gets, so it can carry a
        // piece of a statement.
        QTest::newRow("sql fragment") << QStringLiteral("where (1=1) :_filter") << QStringLiteral("where (1=1) and (G = 1)");
        QTest::newRow("case of name ignored") << QStringLiteral(":I") << QStringLiteral("42");
        QTest::newRow("lone colon") << QStringLiteral("a : b") << QStringLiteral("a : b");
        QTest::newRow("time stamp") << QStringLiteral(":dt") << QStringLiteral("'2027-01-02 03:04:05'");
        // A date without a time is written out in full, with midnight as its time.
        QTest::newRow("date") << QStringLiteral(":d") << QStringLiteral("'2027-01-02 00:00:00'");
    }
    void applyParams()
    {
        QFETCH(QString, sql);
        QFETCH(QString, result);
        TGConfigurationContainer ccf(ccContainer);
        ccf.currentSetInteger(QStringLiteral("i"), 42, true);
        ccf.currentSetFloat(QStringLiteral("f"), 1.5, true);
        ccf.currentSetBoolean(QStringLiteral("b"), true, true);
        ccf.currentSetBoolean(QStringLiteral("n"), false, true);
        ccf.currentSetString(QStringLiteral("s"), QStringLiteral("O'Neil :i"), true);
        ccf.currentSetString(QStringLiteral("_filter"), QStringLiteral("and (G = 1)"), true);
        ccf.currentSetDateTime(QStringLiteral("dt"),
                               EncodeDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), true);
        ccf.currentSetDateTime(QStringLiteral("d"), EncodeDateTime(QDate(2027, 1, 2)), true);
        // Creates a container named "sub" and enters it; the next call goes back, so that the
        // values set above are looked up where they were stored.
        ccf.setContext(QStringLiteral("sub"), true);
        ccf.setContext(QStringLiteral("\\"), false);
        QString out;
        // With false as the last argument, names without a value stay in the text;
        // applyParamsMissingRaises covers true.
        ApplyCCFParamsToSQL(m_sqlite.connection.get(), &ccf, sql, out, false);
        QCOMPARE(out, result);

        // The variant for a list must keep the split into lines and replace parameters in both of
        // them.
        QStringList lines{QStringLiteral("select :i"), QStringLiteral("from T where s = :s")};
        ApplyCCFParamsToSQLList(m_sqlite.connection.get(), &ccf, lines, false);
        QCOMPARE(lines, (QStringList{QStringLiteral("select 42"), QStringLiteral("from T where s = 'O''Neil :i'")}));
    }

    // With true as the last argument a missing value raises and the message names the parameter.
    void applyParamsMissingRaises()
    {
        TGConfigurationContainer ccf(ccContainer);
        ccf.currentSetInteger(QStringLiteral("i"), 1, true);
        QString out = QStringLiteral("unchanged");
        try {
            ApplyCCFParamsToSQL(nullptr, &ccf, QStringLiteral("a = :i and b = :chybi"), out, true);
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba při přiřazení hodnoty parametru: \"chybi\", hodnota parametru "
                                                 "s takovým názvem neexistuje."));
        }
        // ":i" has a value and comes before the missing one, yet the output must not receive a
        // half-finished statement.
        QCOMPARE(out, QStringLiteral("unchanged"));
    }

    // Follows one file through the Jet routines. Despite its .mdb name it is a SQLite file, which
    // the SQLite connection further down opens.
    void jetRoutinesOnSQLiteFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("novy.mdb"));
        try {
            CreateJetDatabase(path, QStringLiteral("tajne"), true);
            QFAIL("password accepted");
        } catch (const Exception& e) {
            QVERIFY(e.Message().contains(QStringLiteral("nelze chránit heslem")));
        }
        // The refusal of the password must come before anything is created on disk.
        QVERIFY(!QFile::exists(path));
        CreateJetDatabase(path, QString(), false);
        QVERIFY(QFile::exists(path));
        CreateJetWorkgroupFile(path);
        // No workgroup file may appear beside the database; the call just has to return.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("novy.mdw"))));
        {
            // The block closes and destroys the connection before the file is compacted.
            TADOConnection c;
            c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
            c.Open();
            QCOMPARE(GetJetReplicaType(c), 0);
            c.Execute(QStringLiteral("create table A (x BLOB)"));
            // 200 rows of 4000 bytes bring the file to about 800 kB. Deleting them frees the pages
            // within the file but does not shrink it, which gives the compacting something to do.
            c.BeginTrans();
            for (int i = 0; i < 200; ++i)
                c.Execute(QStringLiteral("insert into A values (zeroblob(4000))"));
            c.CommitTrans();
            c.Execute(QStringLiteral("delete from A"));
            // Moves the content of a write-ahead log into the main file, so that the size measured
            // next covers all of it.
            c.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            c.Close();
        }
        const qint64 before = QFileInfo(path).size();
        CompactJetDatabase(path, QString(), false, true);
        // Less than a quarter of the old size shows that the freed pages are really gone; the
        // table itself must still be there, as checked below.
        QVERIFY2(QFileInfo(path).size() < before / 4, qPrintable(QString::number(QFileInfo(path).size())));
        TADOConnection c;
        c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
        c.Open();
        QCOMPARE(c.GetTableNames(), QStringList{QStringLiteral("A")});
        // A missing file must raise, and the attempt must not leave a new empty database behind
        // under that name.
        QVERIFY_THROWS_EXCEPTION(Exception, CompactJetDatabase(m_dir.filePath(QStringLiteral("chybi.mdb")), QString(),
                                                               false, false));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("chybi.mdb"))));
    }

    void serverDateTime_data() { engines(); }
    void serverDateTime()
    {
        ROW_DATABASE(d);
        const TDateTime server = GetServerDateTime(*d->connection);
        // The difference is in days; times 86400 it becomes seconds and has to stay below one.
        QVERIFY2(qAbs(server - Now()) * 86400 < 1.0, qPrintable(DateTimeToStr(server)));
        // This connection is not opened here, so the routine has to manage with one that is still
        // closed.
        TADOConnection closed;
        closed.setConnectionString(d->connectionString);
        QVERIFY(qAbs(GetServerDateTime(closed) - Now()) * 86400 < 1.0);
    }

    // The database the routine creates sorts in Czech order.
    void firebirdCharacterSetAndCollation()
    {
        Db* d = db(QStringLiteral("Firebird"));
        if (!d)
            return;
        TADOConnection& c = *d->connection;
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select RDB$CHARACTER_SET_NAME as CS from RDB$DATABASE"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("CS")).AsString().trimmed(), QStringLiteral("WIN1250"));
        q.Close();
        // Names neither a character set nor a collation, so the column takes the defaults of the
        // database, which is what the order below tests.
        c.Execute(QStringLiteral("create table SLOVA (S varchar(20))"));
        for (const char* w : {"hrad", "chata", "cesta", "čára", "Dům", "ďábel"})
            c.Execute(QStringLiteral("insert into SLOVA values (:s)"), {QString::fromUtf8(w)});
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral("select S from SLOVA order by S"));
        q.Open();
        QStringList order;
        for (q.First(); !q.Eof(); q.Next())
            order.append(q.FieldByName(QStringLiteral("S")).AsString());
        // Czech order takes "ch" as a letter of its own after "h", so "chata" comes last, and "č"
        // follows "c". Capitals do not come first either: "ďábel" stands before "Dům" because of
        // the second letter. Sorted by bytes, "Dům" would be first.
        QCOMPARE(order, (QStringList{QStringLiteral("cesta"), QStringLiteral("čára"), QStringLiteral("ďábel"),
                                     QStringLiteral("Dům"), QStringLiteral("hrad"), QStringLiteral("chata")}));
    }

    // SetAuditFields looks at the state of the data set: when appending it fills the Insert_
    // fields, when editing the Update_ ones.
    void auditFields()
    {
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table AUDITED (ID INTEGER PRIMARY KEY, Insert_UserName CHAR(25), "
                                 "Insert_Timestamp TIMESTAMP, Update_UserName CHAR(25), Update_Timestamp TIMESTAMP)"));
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select * from AUDITED"));
        q.Open();
        const TDateTime t1 = EncodeDateTime(QDate(2027, 3, 4), QTime(5, 6, 7));
        // The data set is neither appending nor editing here, so the call must do nothing and
        // raise nothing.
        SetAuditFields(q, QStringLiteral("nikdo"), t1);
        q.Append();
        q.FieldByName(QStringLiteral("ID")).setAsInteger(1);
        SetAuditFields(q, QStringLiteral("Novák"), t1);
        q.Post();
        QCOMPARE(q.FieldByName(QStringLiteral("Insert_UserName")).AsString(), QStringLiteral("Novák"));
        QVERIFY(q.FieldByName(QStringLiteral("Update_UserName")).IsNull());
        q.Edit();
        // The time is one day later than t1, so the check on Update_Timestamp cannot pass with the
        // old value.
        SetAuditFields(q, QStringLiteral("Dvořák"), t1 + 1);
        q.Post();
        QCOMPARE(q.FieldByName(QStringLiteral("Update_UserName")).AsString(), QStringLiteral("Dvořák"));
        QCOMPARE(q.FieldByName(QStringLiteral("Update_Timestamp")).AsDateTime(), t1 + 1);
        QCOMPARE(q.FieldByName(QStringLiteral("Insert_UserName")).AsString(), QStringLiteral("Novák"));
    }

    void unknownParameterTypes()
    {
        TADOQuery q;
        q.SQL().Add(QStringLiteral("select * from T where a = :a and b = :b"));
        // b has a type already, so the routine has to leave it alone; a is left without one.
        q.Parameters().ParamByName(QStringLiteral("b")).DataType = ftInteger;
        FixUnknownParamTypes(q);
        const TParameter& a = q.Parameters().ParamByName(QStringLiteral("a"));
        // The parameter of unknown type is treated as a fixed-length text, with size and precision
        // filled in.
        QCOMPARE(a.DataType, ftFixedChar);
        QCOMPARE(a.Direction, pdInput);
        QCOMPARE(a.Size, 510);
        QCOMPARE(a.Precision, 255);
        QCOMPARE(a.NumericScale, 255);
        QCOMPARE(q.Parameters().ParamByName(QStringLiteral("b")).DataType, ftInteger);
        QCOMPARE(q.Parameters().ParamByName(QStringLiteral("b")).Size, 0);
    }

    void fieldValuesAndDescription()
    {
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table OSOBY (ID INTEGER PRIMARY KEY, Jmeno VARCHAR(20), Pozn TEXT, "
                                 "Foto BLOB)"));
        // The blanks around the name matter further on: some routines trim them, the copying keeps
        // them. The note has 4 characters, as the line break counts for two, and the picture 5
        // bytes.
        c.Execute(QStringLiteral("insert into OSOBY values (1, ' Jan ', :p, :f)"),
                  {QStringLiteral("a\r\nb"), QByteArray("12345")});
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select ID, Jmeno, Pozn, Foto from OSOBY"));
        q.Open();
        TField& jmeno = q.FieldByName(QStringLiteral("Jmeno"));
        jmeno.setDisplayLabel(QStringLiteral("Jméno"));
        QCOMPARE(getOriginalFieldValue(&jmeno), QStringLiteral("Jan"));
        q.Edit();
        jmeno.setAsString(QStringLiteral("Petr"));
        // After the change the field holds "Petr", but its original value is still the one read
        // from the table.
        QCOMPARE(getOriginalFieldValue(&jmeno), QStringLiteral("Jan"));
        QString text;
        GetRecordDescription(q, 0, true, true, QString(), text);
        // Fields are separated by a carriage return, name and value by a tab. The changed name
        // shows its old value too, and the long fields appear only by size.
        QCOMPARE(text, QStringLiteral("ID:\t1\rJméno:\tPetr <old: Jan>\rPozn:\t(Size: 4)\rFoto:\t(Size: 5)"));
        // The limit of 1 leaves one field. It is ID, although the list names Jmeno first: the
        // order of the data set decides.
        GetRecordDescription(q, 1, false, true, QStringLiteral("Jmeno;ID"), text);
        QCOMPARE(text, QStringLiteral("ID:\t1"));
        // Drops the change to "Petr", so the copying below starts from the stored " Jan ".
        q.Cancel();

        TADOQuery dest;
        dest.setConnection(&c);
        dest.SQL().Add(QStringLiteral("select ID, Jmeno, Pozn from OSOBY"));
        dest.Open();
        dest.Append();
        // A record being appended has no original value, which gives an empty text and no error.
        QCOMPARE(getOriginalFieldValue(&dest.FieldByName(QStringLiteral("Jmeno"))), QString());
        dest.FieldByName(QStringLiteral("Pozn")).setAsString(QStringLiteral("drzet"));
        // The list reads: Jmeno to the field of the same name, an empty item that is skipped, then
        // Jmeno to Pozn. With true, a target that already has a value keeps it, so Pozn stays
        // "drzet".
        copyFieldVaules(q, dest, QStringLiteral("Jmeno;;Jmeno:Pozn"), true);
        QCOMPARE(dest.FieldByName(QStringLiteral("Jmeno")).AsString(), QStringLiteral(" Jan "));
        QCOMPARE(dest.FieldByName(QStringLiteral("Pozn")).AsString(), QStringLiteral("drzet"));
        // With false the same pair overwrites the target, blanks included.
        copyFieldVaules(q, dest, QStringLiteral("Jmeno:Pozn"), false);
        QCOMPARE(dest.FieldByName(QStringLiteral("Pozn")).AsString(), QStringLiteral(" Jan "));
        // Three malformed items: too many parts, no target, no source. Each must raise the same
        // message.
        for (const char* bad : {"a:b:c", "Jmeno:", ":Jmeno"}) {
            try {
                copyFieldVaules(q, dest, QString::fromLatin1(bad), false);
                QFAIL(bad);
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě copyFieldVaules !\r"
                                                     "Špatně zadán seznam polí (parametr fieldNames)!"));
            }
        }
        dest.Cancel();
        // A field that belongs to no data set has no record to take an original value from, so the
        // call must raise.
        TField loose(nullptr, QStringLiteral("X"), ftString, 10, fkData);
        QVERIFY_THROWS_EXCEPTION(Exception, getOriginalFieldValue(&loose));
    }

    // With a main window the values line up: as many 48-pixel tabs as the
    // widest name needs plus one, less those of the name itself.
    void descriptionLinesUpOnMainWindow()
    {
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table POPISY (ID INTEGER PRIMARY KEY, X VARCHAR(20))"));
        c.Execute(QStringLiteral("insert into POPISY values (7, 'a')"));
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select ID, X from POPISY"));
        q.Open();
        const QString wide = QStringLiteral("Velmi dlouhý popis pole, který zabere mnoho místa");
        q.FieldByName(QStringLiteral("X")).setDisplayLabel(wide);
        QWidget main;
        // The main window supplies the font by which the widths are measured.
        SetApplicationMainForm(&main);
        const QFontMetrics metrics(main.font());
        // Whole tabs that fit into the name. If the name were 300 pixels wide, this would be 300 /
        // 48 = 6; "ID" has 0, so it would get 7 tabs and the wide name 1.
        const int wideTabs = metrics.horizontalAdvance(wide) / 48;
        // With fewer than two tabs the two layouts would hardly differ, so the font in use has to
        // make the name wide enough.
        QVERIFY(wideTabs >= 2);
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("ID")) / 48, 0);
        QString text;
        GetRecordDescription(q, 0, false, true, QString(), text);
        // The window is a local object, so it is taken back before the comparison, which may
        // return early.
        SetApplicationMainForm(nullptr);
        QCOMPARE(text, QStringLiteral("ID:") + QString(wideTabs + 1, QLatin1Char('\t')) + QStringLiteral("7\r") + wide
                           + QStringLiteral(":\ta"));
        // Without a main window there is nothing to measure with, and a single tab follows each
        // name.
        GetRecordDescription(q, 0, false, true, QString(), text);
        QCOMPARE(text, QStringLiteral("ID:\t7\r") + wide + QStringLiteral(":\ta"));
    }

    void fieldsByLabelAndOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("valid");
        // A field without an origin is accepted; the check concerns the form of an origin that is
        // set.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("alias and column") << QStringLiteral("O.Jmeno") << true;
        QTest::newRow("two dots") << QStringLiteral("a.O.Jmeno") << false;
        QTest::newRow("blank") << QStringLiteral("O Jmeno") << false;
        QTest::newRow("quote") << QStringLiteral("O.'x'") << false;
        QTest::newRow("double quote") << QStringLiteral("\"O\".x") << false;
        QTest::newRow("semicolon") << QStringLiteral("x;drop") << false;
        QTest::newRow("exclamation") << QStringLiteral("x!") << false;
    }
    void fieldsByLabelAndOrigin()
    {
        QFETCH(QString, origin);
        QFETCH(bool, valid);
        TADOConnection& c = *m_sqlite.connection;
        // This slot runs once per row against the same database, so the table may exist already.
        c.Execute(QStringLiteral("create table if not exists ORIG (A INTEGER, B INTEGER)"));
        TADOQuery q(QStringLiteral("qOsoby"));
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select A, B from ORIG"));
        q.Open();
        q.FieldByName(QStringLiteral("A")).setDisplayLabel(QStringLiteral("Číslo"));
        q.FieldByName(QStringLiteral("A")).Origin = QStringLiteral("O.A");
        q.FieldByName(QStringLiteral("B")).Origin = origin;
        QCOMPARE(FindFieldByDisplayLabel(q, QStringLiteral("Číslo")), &q.FieldByName(QStringLiteral("A")));
        // Labels are compared with regard to case, so the small "č" finds nothing.
        QCOMPARE(FindFieldByDisplayLabel(q, QStringLiteral("číslo")), nullptr);
        // B was given no label of its own; it is found by its field name.
        QCOMPARE(FindFieldByDisplayLabel(q, QStringLiteral("B")), &q.FieldByName(QStringLiteral("B")));
        // Origins, unlike labels, are compared without regard to case.
        QCOMPARE(FindFieldByOrigin(q, QStringLiteral("o.a")), &q.FieldByName(QStringLiteral("A")));
        // In the row "empty" field B has an empty origin, and still an empty search text must not
        // find it.
        QCOMPARE(FindFieldByOrigin(q, QString()), nullptr);
        if (valid) {
            CheckFieldOrigins(q);
        } else {
            try {
                CheckFieldOrigins(q);
                QFAIL("accepted");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("Pole se jménem: \"B\" v DateSetu : \"qOsoby\" má chybně nastavenou "
                                                     "vlastnost origin.\r\nHodnota této vlastnosti nesmí obsahovat více "
                                                     "teček, nebo znaky: \"  '  ;  !  (mezeru)."));
            }
        }
    }

    // The select part given here is parsed on its own and need not match the query that is open,
    // which allows odd lists without a statement for each.
    void originFromSelectList_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("selectPart");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("origin");
        const QString keep = QStringLiteral("keep");
        QTest::newRow("plain column") << "ID" << "O.ID, O.JMENO as NAME" << true << "O.ID";
        QTest::newRow("renamed column") << "NAME" << "O.ID, O.JMENO as NAME" << true << "O.JMENO";
        QTest::newRow("renamed without as") << "NAME" << "O.ID,\r\n\tO.JMENO NAME" << true << "O.JMENO";
        QTest::newRow("distinct") << "ID" << "DISTINCT O.ID, O.JMENO" << true << "O.ID";
        QTest::newRow("letter case") << "ID" << "o.id" << true << "o.id";
        QTest::newRow("no alias") << "ID" << "ID" << true << "ID";
        // An expression has no column name to refer to, so the origin becomes the position of the
        // field: DVOJ is the third field of the query.
        QTest::newRow("expression") << "DVOJ" << "O.ID, O.JMENO NAME, O.PLAT*2 as DVOJ" << true << "3";
        // Still 3, although the list has one item here: the position is that of the field in the
        // data set, not in the list. The comma inside the brackets must not split the item.
        QTest::newRow("comma in brackets") << "DVOJ" << "coalesce(O.PLAT, 0) DVOJ" << true << "3";
        QTest::newRow("comma in quotes") << "T" << "'x-y,z' T" << true << "4";
        // If the field cannot be settled, the result is false and the earlier origin stays.
        QTest::newRow("not listed") << "NAME" << "O.ID, O.PLAT" << false << keep;
        QTest::newRow("not an identifier") << "ID" << "1x.ID" << false << keep;
        // ZZZ is a calculated field and no column of the query, so there is no position to fall
        // back on.
        QTest::newRow("expression of no column") << "ZZZ" << "O.PLAT+1 ZZZ" << false << keep;
    }
    void originFromSelectList()
    {
        QFETCH(QString, field);
        QFETCH(QString, selectPart);
        QFETCH(bool, settled);
        QFETCH(QString, origin);
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table if not exists OSOBY_O (ID INTEGER, JMENO VARCHAR(20), PLAT INTEGER)"));
        TADOQuery q(QStringLiteral("qOsoby"));
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select O.ID, O.JMENO as NAME, O.PLAT*2 as DVOJ, 'x-y,z' T from OSOBY_O O"));
        q.Open();
        TField& f = field == QLatin1String("ZZZ") ? q.AddField(QStringLiteral("ZZZ"), ftInteger, 0, fkCalculated)
                                                  : q.FieldByName(field);
        // A known value, so that an origin left untouched can be told from one that was emptied.
        f.Origin = QStringLiteral("keep");
        QCOMPARE(SetFieldOriginFromSQL(f, selectPart), settled);
        QCOMPARE(f.Origin, origin);
    }

    void reopenWithLookups()
    {
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table JIDLA (ID INTEGER PRIMARY KEY, NAZEV VARCHAR(20))"));
        c.Execute(QStringLiteral("create table OBJ (ID INTEGER PRIMARY KEY, JIDLO INTEGER)"));
        c.Execute(QStringLiteral("insert into JIDLA values (1, 'polévka')"));
        for (int i = 1; i <= 3; ++i)
            c.Execute(QStringLiteral("insert into OBJ values (:i, 1)"), {i});
        TADOQuery jidla(QStringLiteral("qJidla"));
        jidla.setConnection(&c);
        jidla.SQL().Add(QStringLiteral("select * from JIDLA"));
        jidla.Open();
        TADOQuery obj(QStringLiteral("qObj"));
        obj.setConnection(&c);
        obj.SQL().Add(QStringLiteral("select * from OBJ order by ID"));
        // The lookup takes JIDLO of the order, finds the row of JIDLA with that ID and shows its
        // NAZEV.
        TField& lookup = obj.AddField(QStringLiteral("Nazev"), ftString, 20, fkLookup);
        lookup.KeyFields = QStringLiteral("JIDLO");
        lookup.LookupKeyFields = QStringLiteral("ID");
        lookup.LookupResultField = QStringLiteral("NAZEV");
        lookup.LookupDataSet = &jidla;
        obj.Open();
        QCOMPARE(FindLookupFieldOfKeyField(&obj.FieldByName(QStringLiteral("JIDLO"))), &lookup);
        QVERIFY(HasLookupFieldForKeyField(obj, &obj.FieldByName(QStringLiteral("JIDLO"))));
        QVERIFY(!HasLookupFieldForKeyField(obj, &obj.FieldByName(QStringLiteral("ID"))));
        // An ordinary field has no lookup data set, so there is nothing to reopen and the result
        // is null.
        QCOMPARE(ReopenLookupDataSetOfField(&obj.FieldByName(QStringLiteral("ID"))), nullptr);
        QCOMPARE(ReopenLookupDataSetOfField(&lookup), &jidla);

        // Both rows go in behind the open data sets, which do not show them until they are
        // reopened.
        c.Execute(QStringLiteral("insert into JIDLA values (2, 'řízek')"));
        c.Execute(QStringLiteral("insert into OBJ values (4, 2)"));
        obj.setRecNo(2);
        int beforeOpenCalls = 0;
        // Asks for the position to be kept and the lookups to be reopened as well. The callback
        // runs once, although two data sets are reopened.
        ReopenDataSet(obj, true, true, [&](TCustomADODataSet&) { ++beforeOpenCalls; });
        QCOMPARE(beforeOpenCalls, 1);
        QCOMPARE(obj.RecordCount(), 4);
        // The order by ID makes row 2 the one with ID 2, and the reopened data set stands there
        // again.
        QCOMPARE(obj.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QCOMPARE(jidla.RecordCount(), 2);
        obj.Last();
        // The last order has ID 4 and JIDLO 2. Its name can be found only if jidla was reopened
        // too, since the row was added afterwards.
        QCOMPARE(lookup.AsString(), QStringLiteral("řízek"));
        ReopenDataSet(obj, false, false);
        // Without keeping the position the data set starts at the first row.
        QCOMPARE(obj.RecNo(), 1);

        // A lookup field without its data set cannot be refreshed; the message has to name both
        // the field and the component.
        lookup.LookupDataSet = nullptr;
        try {
            ReopenDataSet(obj, true, false);
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Lookup pole: \"Nazev\" v DataSet komponentě: \"qObj\", nemá nastavenou "
                                                 "vlastnost LookupDataSet!"));
        }
        lookup.LookupDataSet = &jidla;
    }

    void comboAndGridHelpers()
    {
        TADOConnection& c = *m_sqlite.connection;
        c.Execute(QStringLiteral("create table MESTA (ID INTEGER PRIMARY KEY, MESTO VARCHAR(20))"));
        // Holds a null, an empty text and a duplicate, the three kinds of value that the two
        // filling routines have to deal with.
        const QVariantList names{QStringLiteral("Brno"), QVariant(), QStringLiteral("Aš"), QString(),
                                 QStringLiteral("Brno"), QStringLiteral("Cheb")};
        for (int i = 0; i < names.size(); ++i)
            c.Execute(QStringLiteral("insert into MESTA values (:i, :m)"), {i + 1, names[i]});
        TDBComboBox combo;
        // An item from before, to show that filling replaces the list and does not add to it.
        combo.setItems({QStringLiteral("staré")});
        FillComboWithDistinctValues(combo, c, QStringLiteral("MESTA"), QStringLiteral("MESTO"));
        // Sorted, each name once, without the null and the empty text.
        QCOMPARE(combo.Items(), (QStringList{QStringLiteral("Aš"), QStringLiteral("Brno"), QStringLiteral("Cheb")}));
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("select MESTO from MESTA order by ID"));
        FillComboItemsFromQuery(combo, q, QStringLiteral("MESTO"));
        // This routine keeps the order and the duplicates of the query and leaves out just the
        // null and the empty text.
        QCOMPARE(combo.Items(), (QStringList{QStringLiteral("Brno"), QStringLiteral("Aš"), QStringLiteral("Brno"),
                                             QStringLiteral("Cheb")}));
        // The query was closed when it was handed over, and it must be closed again afterwards.
        QVERIFY(!q.Active());

        TDBGrid grid;
        grid.Columns().Add()->setFieldName(QStringLiteral("ID"));
        grid.Columns().Add()->setFieldName(QStringLiteral("Mesto"));
        // Column names are matched without regard to case and the index counts from 0; -1 stands
        // for a column that is not there.
        QCOMPARE(IndexOfGridColumn(grid, QStringLiteral("MESTO")), 1);
        QCOMPARE(IndexOfGridColumn(grid, QStringLiteral("id")), 0);
        QCOMPARE(IndexOfGridColumn(grid, QStringLiteral("X")), -1);
    }
};

int main(int argc, char** argv)
{
    // Comes before QApplication and the tests: started in the role of the other writer, the
    // program does that work alone and ends with the result as its exit code. A negative result
    // means an ordinary test run.
    const int writer = testdb::runOtherWriterIfAsked(argc, argv);
    if (writer >= 0)
        return writer;
    // The cases create widgets, such as the combo box, the grid and the main window, and these
    // need an application object.
    QApplication app(argc, argv);
    TestDBUtils t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_dbutils.moc"
