/*
 * Exercises the database log end to end through Qt Test, against a SQLite file in a temporary
 * directory. Helpers empty the tables, write or edit rows and read SYS_DB_LOG back as plain
 * structs, which the tests compare with expected texts, counters and null flags. One connection is
 * shared by the whole run, and so are process-wide pieces of the logging code: the time stamp
 * counter, the failure reporter, the clock and the log writer. A test that replaces one of these
 * must therefore leave it reset for the next, while the counter simply runs on, so tests measure
 * it instead of assuming a start value.
 */
#include "database/DBDBLogDataSetManager.h"
#include "database/DBLog.h"
#include "database/DBUtils.h"

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One SYS_DB_LOG row as read back by rows(). The null flags stand beside the texts so that a test
// can tell a database null from an empty string.
struct LogRow {
    QString user, computer, netUser, table, eventType, source, comment;
    bool tableNull = false, sourceNull = false, commentNull = false;
    // Value of GTimeStampAddValue, the part of the primary key that keeps rows with the same time
    // stamp apart.
    int counter = 0;
};

// Stand-alone owner tree for the dataset manager. It holds plain pointers and owns nothing, so the
// datasets and child owners must outlive whatever walks the tree.
class Owner : public IDataSetOwner {
public:
    std::vector<TCustomADODataSet*> dataSets;
    std::vector<const IDataSetOwner*> children;
    std::vector<TCustomADODataSet*> ownedDataSets() const override { return dataSets; }
    std::vector<const IDataSetOwner*> ownedComponents() const override { return children; }
};

const QString kApp = QStringLiteral("TESTAPP");

// Takes the records meant for the program's text log.
class CapturingLogWriter : public TAbstractThreadedLogWriter {
public:
    CapturingLogWriter()
        : TAbstractThreadedLogWriter(true, QStringLiteral("Test"), 0)
    {
    }
    void addLogRecord(const QString& description, const QString& category, const QString&) override
    {
        // Stored as "category|description", so one prefix comparison covers both; the third
        // argument is dropped.
        records.append(category + QLatin1Char('|') + description);
    }
    QStringList records;

protected:
    // Nothing is processed in the background: addLogRecord stores records directly in the caller's
    // thread.
    void Execute() override { }
};

} // namespace

// Qt Test runs the private slots in declaration order and treats the _data slots as row providers.
// Helpers must stay in the plain private section, otherwise they would be run as tests.
class TestDBLog : public QObject {
    Q_OBJECT

private:
    // Declared before the connection, so it is destroyed after it. The directory can then be
    // removed with the database file already closed.
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_c;

    // Valid only between initTestCase and cleanupTestCase, because the pointer is dereferenced
    // unchecked.
    TADOConnection& c() { return *m_c; }

    void clear()
    {
        c().Execute(QStringLiteral("delete from SYS_DB_LOG"));
        c().Execute(QStringLiteral("delete from SYS_LOG"));
        c().Execute(QStringLiteral("delete from OSOBY"));
    }

    // The condition is pasted in as it stands, so it must bring its own "where" keyword; without
    // one the whole table is returned. Sorting by stamp and then counter gives the order of
    // writing, even for rows within one stamp, as long as the counter does not wrap between them.
    QList<LogRow> rows(const QString& where = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().Add(QStringLiteral("select * from SYS_DB_LOG ") + where
            + QStringLiteral(" order by GTimeStamp, GTimeStampAddValue"));
        q.Open();
        QList<LogRow> out;
        for (q.First(); !q.Eof(); q.Next()) {
            LogRow r;
            r.user = q.FieldByName(QStringLiteral("UserName")).AsString();
            r.computer = q.FieldByName(QStringLiteral("GComputerName")).AsString();
            r.netUser = q.FieldByName(QStringLiteral("GNetUser")).AsString();
            r.table = q.FieldByName(QStringLiteral("GTableName")).AsString();
            r.tableNull = q.FieldByName(QStringLiteral("GTableName")).IsNull();
            r.eventType = q.FieldByName(QStringLiteral("GEventType")).AsString();
            r.source = q.FieldByName(QStringLiteral("GSrcDescription")).AsString();
            r.sourceNull = q.FieldByName(QStringLiteral("GSrcDescription")).IsNull();
            r.comment = q.FieldByName(QStringLiteral("GComment")).AsString();
            r.commentNull = q.FieldByName(QStringLiteral("GComment")).IsNull();
            r.counter = q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger();
            out.append(r);
        }
        return out;
    }

    // Finds the process-wide counter by writing a probe row, reading its key and deleting it
    // again. The call itself uses up one value: if it returns 7, the next record written starts
    // with 8. The probe is deleted so that it does not show up in later row counts.
    int lastCounter()
    {
        WriteDBLogRecord(
            c(), kApp, QStringLiteral("probe"), QString(), QStringLiteral("EXECUTE"), QString(), QString());
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().Add(QStringLiteral("select GTimeStampAddValue from SYS_DB_LOG where UserName = 'probe' "
                                   "order by GTimeStamp desc, GTimeStampAddValue desc"));
        q.Open();
        const int v = q.FieldByName(QStringLiteral("GTimeStampAddValue")).AsInteger();
        c().Execute(QStringLiteral("delete from SYS_DB_LOG where UserName = 'probe'"));
        return v;
    }

    // The caller owns the opened query and must keep it alive while a manager is hooked to it.
    // Sorting by ID makes First and Next land on known records. Rows that a test needs in the
    // result have to be inserted before this call.
    std::unique_ptr<TADOQuery> persons()
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Osoby"));
        q->setConnection(&c());
        q->SQL().Add(QStringLiteral("select ID, Jmeno from OSOBY order by ID"));
        q->Open();
        return q;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_c = std::make_unique<TADOConnection>();
        m_c->setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("l.db")));
        m_c->Open();
        // SQLite does not enforce CHAR lengths, so shortened values seen by the tests were cut by
        // the logging code, not by the database. The four-column primary key matters too: the
        // collision test depends on it rejecting a repeated application, stamp, counter and user.
        c().Execute(QStringLiteral(
            "CREATE TABLE SYS_DB_LOG (applicationID CHAR(20) NOT NULL, GTimeStamp TIMESTAMP NOT NULL, "
            "GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, GComputerName CHAR(25), "
            "GNetUser CHAR(25), GTableName CHAR(25), GEventType CHAR(25), GSrcDescription CHAR(120), GComment TEXT, "
            "CONSTRAINT PK1020_SYS_DB_LOG PRIMARY KEY (applicationID, GTimeStamp, GTimeStampAddValue, UserName))"));
        c().Execute(QStringLiteral(
            "CREATE TABLE SYS_LOG (applicationID CHAR(20) NOT NULL, GTimeStamp TIMESTAMP NOT NULL, "
            "GTimeStampAddValue SMALLINT NOT NULL, UserName CHAR(25) NOT NULL, GComputerName CHAR(25), "
            "GNetUser CHAR(25), GCategory CHAR(25), GDecription CHAR(120), GComment TEXT, "
            "CONSTRAINT PK1019_SYS_LOG PRIMARY KEY (applicationID, GTimeStamp, GTimeStampAddValue, UserName))"));
        // The primary key on ID is what makes the duplicate posts in the manager tests fail.
        c().Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER NOT NULL PRIMARY KEY, Jmeno VARCHAR(40))"));
    }

    void cleanupTestCase() { m_c.reset(); }

    // Runs before each test function and also before each data row, so the row counts of
    // data-driven tests do not add up.
    void init()
    {
        clear();
        // Reporters set by earlier tests capture local variables of functions that have since
        // returned. Dropping them here keeps a later failure from calling into those dead
        // references.
        SetDBLogFailureReporter({});
    }

    void recordValues()
    {
        const QString user30 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        const QString table30 = QStringLiteral("T23456789012345678901234567890");
        const QString source = QString(130, QLatin1Char('s'));
        // The user and table names have 30 characters and the source 130, which is beyond the
        // column widths of 25 and 120, so the stored values must be the first 25 and 120
        // characters.
        WriteDBLogRecord(c(), kApp, user30, table30, QStringLiteral("UPDATE"), source, QStringLiteral("details"));
        WriteDBLogRecord(c(), kApp, QString(), QString(), QStringLiteral("EXECUTE"), QString(), QString());
        const QList<LogRow> r = rows();
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].user, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        QCOMPARE(r[0].table, QStringLiteral("T234567890123456789012345"));
        QCOMPARE(r[0].eventType, QStringLiteral("UPDATE"));
        QCOMPARE(r[0].source, QString(120, QLatin1Char('s')));
        QCOMPARE(r[0].comment, QStringLiteral("details"));
        QCOMPARE(r[0].computer, GetLocalComputerName().left(25));
        QCOMPARE(r[0].netUser, GetCurrentUserName().left(25));
        // UserName is NOT NULL and part of the key, so a missing user is stored as a placeholder
        // character, while a missing table, source or comment becomes null.
        QCOMPARE(r[1].user, QStringLiteral("¤"));
        QVERIFY(r[1].tableNull);
        QVERIFY(r[1].sourceNull);
        QVERIFY(r[1].commentNull);
    }

    // The kind comes from the first whole word, regardless of case and leading blanks. Whatever is
    // not one of the four plain commands falls back to EXECUTE, including a "with" query that only
    // selects, a glued word such as "selectx" and empty text.
    void commandKind_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("kind");
        QTest::newRow("insert") << "INSERT INTO A VALUES (1)"
                                << "INSERT";
        QTest::newRow("update lower, leading blanks") << "  \t\r\n update A set x = 1"
                                                      << "UPDATE";
        QTest::newRow("delete") << "Delete from A"
                                << "DELETE";
        QTest::newRow("select") << "select * from A"
                                << "SELECT";
        QTest::newRow("exec") << "exec proc"
                              << "EXECUTE";
        QTest::newRow("with") << "with x as (select 1) select * from x"
                              << "EXECUTE";
        QTest::newRow("word glued") << "selectx from A"
                                    << "EXECUTE";
        QTest::newRow("empty") << ""
                               << "EXECUTE";
    }
    void commandKind()
    {
        QFETCH(QString, sql);
        QFETCH(QString, kind);
        QCOMPARE(GetSQLCommandKind(sql), kind);
    }

    // The table name is taken from the SQL text itself. A successful statement is logged under its
    // own kind with the text untrimmed; a failed one is logged as ERROR whatever its kind, with
    // the message, an empty line and then the statement.
    void executeRows()
    {
        WriteDBLogExecute(
            c(), kApp, QStringLiteral("u"), QStringLiteral("  update OSOBY set Jmeno = 'x'"), QStringLiteral("src"));
        WriteDBLogExecuteError(c(), kApp, QStringLiteral("u"), QStringLiteral("delete from OSOBY"),
            QStringLiteral("boom"), QStringLiteral("src"));
        const QList<LogRow> r = rows();
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].eventType, QStringLiteral("UPDATE"));
        QCOMPARE(r[0].table, QStringLiteral("OSOBY"));
        QCOMPARE(r[0].comment, QStringLiteral("  update OSOBY set Jmeno = 'x'"));
        QCOMPARE(r[1].eventType, QStringLiteral("ERROR"));
        QCOMPARE(r[1].table, QStringLiteral("OSOBY"));
        QCOMPARE(r[1].comment, QStringLiteral("boom\r\n\r\ndelete from OSOBY"));
    }

    void managerLogsInsertUpdateDelete()
    {
        auto q = persons();
        Owner form, panel;
        // The form has no dataset of its own, so a count of 1 shows that the manager also descends
        // into child owners.
        form.children = { &panel };
        panel.dataSets = { q.get() };
        TDBLogDataSetManager m(&form, &c(), kApp, QStringLiteral("eva"), QStringLiteral("Osoby - editace"));
        QCOMPARE(m.Count(), 1);

        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Ada"));
        q->Post();
        q->Edit();
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Bea"));
        q->Post();
        q->Delete();

        const QList<LogRow> r = rows();
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].eventType, QStringLiteral("INSERT"));
        QCOMPARE(r[0].table, QStringLiteral("OSOBY"));
        QCOMPARE(r[0].user, QStringLiteral("eva"));
        QCOMPARE(r[0].source, QStringLiteral("Osoby - editace"));
        // Fields are written as name, colon, tab and value, separated by a carriage return. In an
        // update only a changed field carries its old value, so ID stays plain while Jmeno gets
        // "<old: Ada>"; the delete row shows the last stored values.
        QCOMPARE(r[0].comment, QStringLiteral("ID:\t1\rJmeno:\tAda"));
        QCOMPARE(r[1].eventType, QStringLiteral("UPDATE"));
        QCOMPARE(r[1].comment, QStringLiteral("ID:\t1\rJmeno:\tBea <old: Ada>"));
        QCOMPARE(r[2].eventType, QStringLiteral("DELETE"));
        QCOMPARE(r[2].comment, QStringLiteral("ID:\t1\rJmeno:\tBea"));
    }

    void ownHandlersRunFirstAndAbortedDeleteLeavesNoRow()
    {
        auto q = persons();
        int ownPosts = 0;
        bool refuseDelete = true;
        // Attached before the manager exists, so the test can see whether the manager keeps
        // handlers that were already there and in which order they run.
        q->BeforePost += [&](TCustomADODataSet&) { ++ownPosts; };
        q->BeforeDelete += [&](TCustomADODataSet&) {
            if (refuseDelete)
                Abort();
        };
        {
            // The inner block limits the manager's lifetime: its destruction at the closing brace
            // is what unhooks the dataset, and the checks after it depend on that.
            Owner form;
            form.dataSets = { q.get() };
            TDBLogDataSetManager m(&form, &c(), kApp, QStringLiteral("eva"), QStringLiteral("src"));
            q->Append();
            q->FieldByName(QStringLiteral("ID")).setAsInteger(7);
            q->Post();
            QCOMPARE(ownPosts, 1);
            QVERIFY_THROWS_EXCEPTION(EAbort, q->Delete());
            // The dataset's own handler aborts before the manager gets to log. If the manager ran
            // first, a DELETE row would remain for a record that still exists.
            QCOMPARE(rows(QStringLiteral("where GEventType = 'DELETE'")).size(), 0);
            QCOMPARE(q->RecordCount(), 1);
        }
        // Unhooked: the own handlers are back, and nothing more is logged.
        refuseDelete = false;
        q->Edit();
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("x"));
        q->Post();
        QCOMPARE(ownPosts, 2);
        q->Delete();
        // The one row left is the INSERT from inside the block; the later update and delete added
        // nothing.
        QCOMPARE(rows().size(), 1);
    }

    void suspendedManagerLogsNothing()
    {
        auto q = persons();
        Owner form;
        form.dataSets = { q.get() };
        TDBLogDataSetManager m(&form, &c(), kApp, QStringLiteral("eva"), QStringLiteral("src"));
        // The dataset stays hooked while suspended. The test goes through an insert, a failed post
        // and a delete, since each has its own way of producing a row.
        m.FSuspended = true;
        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        q->Post();
        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        // Suspending affects only the logging: the duplicate ID must still raise the error to the
        // caller.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
        // Drops the rejected new record, so the Delete that follows acts on the stored record with
        // ID 1.
        q->Cancel();
        q->Delete();
        QCOMPARE(rows().size(), 0);
    }

    void failedPostWritesErrorRows()
    {
        c().Execute(QStringLiteral("insert into OSOBY (ID, Jmeno) values (1, 'Ada'), (2, 'Bea')"));
        auto q = persons();
        int ownErrors = 0;
        // This handler is there before the manager hooks in, and the count of 2 further down
        // proves that it is still called for both failures. It answers daFail so that the error
        // reaches the caller as an exception.
        q->OnPostError += [&](TCustomADODataSet&, EDatabaseError&, TDataAction& a) {
            ++ownErrors;
            a = daFail;
        };
        Owner form;
        form.dataSets = { q.get() };
        TDBLogDataSetManager m(&form, &c(), kApp, QStringLiteral("eva"), QStringLiteral("src"));

        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        q->FieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Cyril"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
        q->Cancel();
        // Moves to the second record, ID 2 "Bea"; changing its ID to 1 collides with "Ada" and
        // makes an update fail rather than an insert.
        q->First();
        q->Next();
        q->Edit();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
        q->Cancel();
        QCOMPARE(ownErrors, 2);

        const QList<LogRow> r = rows(QStringLiteral("where GEventType = 'ERROR'"));
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].table, QStringLiteral("OSOBY"));
        QCOMPARE(r[0].source, QStringLiteral("src"));
        // Only the start and the end are compared, because the database's own error text stands
        // between them. The first line tells a failed insert from a failed edit, and the field
        // list at the end shows the values that were refused, such as "ID: 1 <old: 2>".
        QVERIFY2(
            r[0].comment.startsWith(QStringLiteral("Chyba při vložení nového záznamu!\r\n")), qPrintable(r[0].comment));
        QVERIFY2(r[0].comment.endsWith(QStringLiteral("\r\nID:\t1\rJmeno:\tCyril")), qPrintable(r[0].comment));
        QVERIFY(r[1].comment.startsWith(QStringLiteral("Chyba při uložení editovaného záznamu!\r\n")));
        QVERIFY2(r[1].comment.endsWith(QStringLiteral("\r\nID:\t1 <old: 2>\rJmeno:\tBea")), qPrintable(r[1].comment));
        // The failed posts logged their attempt before the write too.
        QCOMPARE(rows(QStringLiteral("where GEventType = 'INSERT'")).size(), 1);
    }

    void removeDataSet()
    {
        auto q = persons();
        // Has the same name, SQL and connection as the hooked query, so removal must go by the
        // object itself and not by its name.
        auto other = persons();
        // Without an owner nothing is collected, and datasets are hooked one by one through
        // addDataSet.
        TDBLogDataSetManager m(nullptr, &c(), kApp, QStringLiteral("eva"), QStringLiteral("src"));
        m.addDataSet(q.get());
        try {
            m.removeDataSet(other.get());
            QFAIL("an unhooked dataset was removed");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Chyba při rušení logování dataSetu v manažeru logování!\r\nDataSet nebyl nalezen!"));
        }
        m.removeDataSet(q.get());
        QCOMPARE(m.Count(), 0);
        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(3);
        q->Post();
        QCOMPARE(rows().size(), 0);
    }

    // The counter runs from 0 to 10001, which is 10002 values, and then starts again at 0. The
    // loop writes records until 10001 has been used: from 5 it takes 9996 writes. The local copy
    // stays in step only while each write uses exactly one value.
    void counterWrapsAfter10001()
    {
        int last = lastCounter();
        // One transaction around the loop spares SQLite a separate commit for each of up to about
        // ten thousand inserts.
        c().BeginTrans();
        while (last != 10001) {
            WriteDBLogRecord(
                c(), kApp, QStringLiteral("wrap"), QString(), QStringLiteral("EXECUTE"), QString(), QString());
            last = last > 10000 ? 0 : last + 1;
        }
        c().CommitTrans();
        QCOMPARE(lastCounter(), 0);
        QCOMPARE(lastCounter(), 1);
    }

    // Another process starts its counter as this one does: on the same time
    // stamp its rows hold the keys this process takes next.
    void collidingKeyTakesTheNextCounter_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("stored");
        QTest::newRow("4 keys taken") << 4 << true;
        QTest::newRow("10 keys taken") << 10 << true;
        QTest::newRow("11 keys taken") << 11 << false;
    }
    // Occupies the keys that the next write will try, then checks where the record ends up. With
    // the last counter at 20 and 4 keys taken, 21 to 24 are refused and the row gets 25. Ten taken
    // keys can still be passed, but with eleven the record is given up and reported.
    void collidingKeyTakesTheNextCounter()
    {
        QFETCH(int, taken);
        QFETCH(bool, stored);
        const int last = lastCounter();
        // Half a day added to the date gives noon. The stamp is fixed because keys collide only if
        // the prepared rows and the logged one carry exactly the same time.
        const TDateTime stamp = EncodeDateTime(QDate(2026, 3, 4)) + 0.5;
        // The modulo follows the counter over its wrap: after 10000 come 10001 and then 0.
        for (int k = 1; k <= taken; ++k)
            c().Execute(QStringLiteral("insert into SYS_DB_LOG (applicationID, GTimeStamp, GTimeStampAddValue, "
                                       "UserName, GEventType) values (?, ?, ?, ?, 'OTHER')"),
                { kApp, QDateTimeFromDateTime(stamp), (last + k) % 10002, QStringLiteral("eva") });
        QStringList reports;
        SetDBLogFailureReporter([&](const QString& t) { reports.append(t); });
        SetDBLogClock([&] { return stamp; });
        WriteDBLogRecord(c(), kApp, QStringLiteral("eva"), QStringLiteral("OSOBY"), QStringLiteral("UPDATE"), QString(),
            QStringLiteral("mine"));
        // Restores the normal clock before the checks, since a failing check returns at once and
        // would leave later tests with a lambda that refers to a dead local.
        SetDBLogClock({});
        const QList<LogRow> mine = rows(QStringLiteral("where GComment = 'mine'"));
        QCOMPARE(mine.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(mine[0].counter, (last + taken + 1) % 10002);
        // A collision that was resolved is not reported; only a lost row is.
        QCOMPARE(reports.size(), stored ? 0 : 1);
    }

    // Losing a log row must not throw into the caller, and the second loss stays silent. The
    // 11-key case above already had a report of its own in this process, so setting a reporter has
    // to make a new report possible.
    void lostRowReportedOncePerProcess()
    {
        QStringList reports;
        SetDBLogFailureReporter([&](const QString& t) { reports.append(t); });
        // SQLite creates this file when it is opened and no tables are added to it, so each
        // attempt to store a log row fails.
        TADOConnection empty;
        empty.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("e.db")));
        empty.Open();
        WriteDBLogRecord(empty, kApp, QStringLiteral("eva"), QStringLiteral("OSOBY"), QStringLiteral("DELETE"),
            QString(), QString());
        WriteDBLogRecord(empty, kApp, QStringLiteral("eva"), QStringLiteral("OSOBY"), QStringLiteral("DELETE"),
            QString(), QString());
        QCOMPARE(reports.size(), 1);
        // The cause that follows is the database's own text, so the comparison ends just before
        // it.
        QVERIFY2(reports[0].startsWith(QStringLiteral("Záznam do DB LOG tabulky se nepodařilo uložit: aplikace "
                                                      "\"TESTAPP\", uživatel \"eva\", tabulka \"OSOBY\", událost "
                                                      "\"DELETE\".\rPříčina: ")),
            qPrintable(reports[0]));
    }

    // Services and agents have a text log; the row goes there.
    void lostRowGoesToTheTextLogByDefault()
    {
        CapturingLogWriter writer;
        SetLogWriter(&writer);
        // An empty reporter selects the default route to the log writer and, as above, lets one
        // more report through.
        SetDBLogFailureReporter({});
        TADOConnection empty;
        empty.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("e.db")));
        empty.Open();
        WriteDBLogRecord(empty, kApp, QString(), QString(), QStringLiteral("ERROR"), QString(), QString());
        WriteDBLogRecord(empty, kApp, QString(), QString(), QStringLiteral("ERROR"), QString(), QString());
        // The writer is a local object, so it is taken out of use before the checks, which may
        // leave the function early.
        SetLogWriter(nullptr);
        QCOMPARE(writer.records.size(), 1);
        QVERIFY2(writer.records[0].startsWith(QStringLiteral("Systém|Záznam do DB LOG tabulky se nepodařilo uložit: "
                                                             "aplikace \"TESTAPP\", uživatel \"¤\", tabulka \"\", "
                                                             "událost \"ERROR\".\rPříčina: ")),
            qPrintable(writer.records[0]));
    }

    void purgeThreshold_data()
    {
        QTest::addColumn<int>("oldRows");
        QTest::addColumn<bool>("purged");
        // The recent row counts as well: 49999 old rows make 50000 in total, which is still
        // allowed, and one more triggers the purge.
        QTest::newRow("50000 rows stay") << 49999 << false;
        QTest::newRow("50001 rows are purged") << 50000 << true;
    }
    void purgeThreshold()
    {
        QFETCH(int, oldRows);
        QFETCH(bool, purged);
        // One row of this month stays in any case; the others are years old.
        WriteDBLogRecord(c(), QStringLiteral("OTHERAPP"), QStringLiteral("eva"), QString(), QStringLiteral("EXECUTE"),
            QString(), QString());
        // The recursive query numbers the rows from 1 and places them one minute apart, which
        // keeps their keys unique although application, counter and user are the same. Even 50000
        // minutes are only about 35 days, so the rows stay within early 2001, far older than the
        // six-month limit.
        c().Execute(QStringLiteral("insert into SYS_DB_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName) "
                                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                   "select 'OLD', datetime('2001-01-01', '+' || i || ' minutes'), 0, 'x' from n")
                        .arg(oldRows));
        PurgeDBLog(c(), kApp, QStringLiteral("admin"));
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().Add(QStringLiteral("select count(*) as N from SYS_DB_LOG"));
        q.Open();
        // The old rows belong to another application than the one passed in, so the purge works on
        // the table as a whole. The single remaining row also shows that the purge notes itself in
        // SYS_LOG and not in the table it has just cleared.
        QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), purged ? 1 : oldRows + 1);
        TADOQuery l;
        l.setConnection(&c());
        l.SQL().Add(QStringLiteral("select GDecription, GCategory, UserName from SYS_LOG"));
        l.Open();
        QCOMPARE(l.RecordCount(), purged ? 1 : 0);
        if (purged) {
            QCOMPARE(l.FieldByName(QStringLiteral("GDecription")).AsString(),
                QStringLiteral("Proběhlo čištění db log tabulky. Byly vymazány záznamy s datem starším než: ")
                    + DateToStr(IncMonth(Date(), -6)));
            QCOMPARE(l.FieldByName(QStringLiteral("GCategory")).AsString(), QStringLiteral("Systém"));
            QCOMPARE(l.FieldByName(QStringLiteral("UserName")).AsString(), QStringLiteral("admin"));
        }
    }

    // The threshold depends on the engine: Access is purged at a much lower row count than the
    // others. The engine travels through the data table as an int and is cast back for the call.
    void purgeBoundsPerEngine_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("bound");
        QTest::newRow("Access") << int(cdtAccess) << 8000;
        QTest::newRow("SQL Server") << int(cdtMSSQL) << 50000;
        QTest::newRow("Firebird") << int(cdtFirebird) << 50000;
        QTest::newRow("SQLite") << int(cdtSQLite) << 50000;
    }
    void purgeBoundsPerEngine()
    {
        QFETCH(int, engine);
        QFETCH(int, bound);
        QCOMPARE(PurgeLogThreshold(TConnectedDatabaseType(engine)), bound);
    }
};

// Supplies main() and runs the slots. The generated moc code has to be included after it because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDBLog)
#include "tst_dblog.moc"
