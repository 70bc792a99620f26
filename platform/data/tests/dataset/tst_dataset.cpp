// The dataset on a real engine: the same cases run once on SQLite and once on
// Firebird.
#include "DataSetFixture.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"
#include "foundation/SQLiteDateText.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Runs the dataset cases on a live database through one connection that is opened before the first
// case and shared by them. The set-up step creates the tables, and before a case or data row
// starts, MASTER_T, DETAIL_T and AUTO_T are emptied and the first two refilled with known rows; a
// case that uses one of the other tables empties or recreates it itself. A case changes data
// through a dataset or by direct SQL and mostly reads it back through a second query, so that the
// engine's content is checked and not just the dataset's memory. When the engine is absent the
// connection stays null, and Qt Test then runs no cases. The program builds one object for SQLite
// and then one for Firebird, so expected values must hold on both unless a case asks which engine
// it has.
class DataSetTest : public QObject {
    Q_OBJECT
public:
    // Only the engine is remembered here. The database is made later, in initTestCase, because a
    // missing engine can be reported as a skip or a failure only while Qt Test is running.
    explicit DataSetTest(TestDatabase::Engine engine) : m_db(engine) {}

private:
    // Declared before m_conn, so it is destroyed after it: the connection has to be gone before
    // the temporary folder that holds the database goes.
    TestDatabase m_db;
    std::unique_ptr<TADOConnection> m_conn;
    bool m_available = false;

    // Lets the exceptions of Execute through. Cases rely on that when they expect a statement to
    // be refused, and errorClassification reads the error kind from what is thrown.
    void exec(const QString& sql) { m_conn->Execute(sql); }
    // Counts in the engine, not in the rows a dataset holds. It uses the shared connection, so
    // inside a transaction it also sees rows that are not committed yet; the transactions case
    // depends on this. The table name is joined into the SQL, so pass fixed names only.
    int count(const QString& table)
    {
        TADOQuery q;
        q.setConnection(m_conn.get());
        q.SQL().setText(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
        q.Open();
        return q.FieldByName(QStringLiteral("N")).AsInteger();
    }
    // Hands over a query that is still closed, so the caller can set cursor type, lock type, sort,
    // master source or extra fields before Open. Parameters exist as soon as the text is set. The
    // caller owns the query and must let it go before m_conn is reset.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(m_conn.get());
        q->SQL().setText(sql);
        return q;
    }
    bool sqlite() const { return m_db.engine() == TestDatabase::SQLite; }

private Q_SLOTS:
    // Qt Test calls this once, before the first case. The tables made here stay for the whole run,
    // so a case that alters one must put its shape back.
    void initTestCase()
    {
        // The skip or failure is already recorded inside connectOrSkip, but recording it does not
        // leave this function. The return below does, before the null connection is used.
        m_conn = m_db.connectOrSkip(__FILE__, __LINE__);
        if (!m_conn)
            return;
        QVERIFY(m_conn->Connected());
        QCOMPARE(m_conn->Engine(), sqlite() ? TDBEngine::SQLite : TDBEngine::Firebird);
        // One column for each kind of value the cases need. The memo and blob types are filled in
        // by the fixture because the engines name them differently. ACTIVE is a SMALLINT that also
        // serves as a boolean.
        exec(QStringLiteral("CREATE TABLE MASTER_T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                            "PRICE DECIMAL(15,2), BORN DATE, STAMP TIMESTAMP, ACTIVE SMALLINT, NOTE %1, PIC %2)")
                 .arg(m_db.memoType(), m_db.blobType()));
        // The foreign key has no delete action, so a master row with details cannot be deleted and
        // a detail cannot name a missing master. Several cases provoke exactly these two errors.
        exec(QStringLiteral("CREATE TABLE DETAIL_T (ID INTEGER NOT NULL PRIMARY KEY, MASTER_ID INTEGER NOT NULL "
                            "REFERENCES MASTER_T(ID), QTY INTEGER)"));
        exec(QStringLiteral("CREATE TABLE AUTO_T (ID %1, TXT VARCHAR(20))").arg(m_db.autoIncKey()));
        // Has no primary key on purpose: tableWithoutKeyTakesInsertsOnly needs rows that nothing
        // can tell apart.
        exec(QStringLiteral("CREATE TABLE NOKEY_T (TXT VARCHAR(20), N INTEGER)"));
        // Puts 64-, 32- and 16-bit columns side by side, so that integerRange can try the limits
        // of each on the same row.
        exec(QStringLiteral("CREATE TABLE BIG_T (CARD BIGINT NOT NULL PRIMARY KEY, V BIGINT, N INTEGER, S SMALLINT)"));
        exec(QStringLiteral("CREATE TABLE DEFAULTS_T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER DEFAULT 7, "
                            "T VARCHAR(10) DEFAULT 'x')"));
        exec(QStringLiteral("CREATE TABLE DECIMALS_T (ID INTEGER NOT NULL PRIMARY KEY, D DECIMAL(15,2), N NUMERIC(15,2))"));
        exec(QStringLiteral("CREATE TABLE PADDED_T (NAME CHAR(25) NOT NULL PRIMARY KEY, N INTEGER)"));
        m_available = true;
    }

    // Qt Test calls this before every case and again before every data row, so changes to these
    // three tables never reach the next one.
    void init()
    {
        // Details go first, because the foreign key refuses to delete a master that still has
        // some.
        exec(QStringLiteral("DELETE FROM DETAIL_T"));
        exec(QStringLiteral("DELETE FROM MASTER_T"));
        exec(QStringLiteral("DELETE FROM AUTO_T"));
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME, PRICE, BORN, ACTIVE) VALUES (1, 'Novák', 10.5, '2020-01-31', 1)"));
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME, PRICE, BORN, ACTIVE) VALUES (2, 'Dvořák', 20.25, '2021-02-28', 0)"));
        // The odd row out: PRICE and BORN are NULL, and ACTIVE is 7 to show that true need not be
        // 1. It also has no details, so a detail set linked to it is empty.
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME, PRICE, BORN, ACTIVE) VALUES (3, 'Černý', NULL, NULL, 7)"));
        // Master 1 gets two details and master 2 gets one, so the detail count alone, 2, 1 or 0,
        // tells which master a linked dataset follows.
        exec(QStringLiteral("INSERT INTO DETAIL_T VALUES (10, 1, 5)"));
        exec(QStringLiteral("INSERT INTO DETAIL_T VALUES (11, 1, 6)"));
        exec(QStringLiteral("INSERT INTO DETAIL_T VALUES (12, 2, 7)"));
    }

    // Also runs when the set-up was skipped for want of the engine, and m_conn is null then; hence
    // the check.
    void cleanupTestCase()
    {
        if (m_conn)
            m_conn->Close();
        m_conn.reset();
    }

    // Moves over three rows in a fixed order and checks what each move does at the two ends, where
    // the flags and the current row do not change together.
    void openAndNavigate()
    {
        auto q = query(QStringLiteral("SELECT ID, NAME, PRICE, ACTIVE FROM MASTER_T ORDER BY ID"));
        q->Open();
        QVERIFY(q->Active());
        QCOMPARE(q->RecordCount(), 3);
        QVERIFY(q->Bof());
        QVERIFY(!q->Eof());
        QCOMPARE(q->RecNo(), 1);
        // The field is called NAME: look-up by name ignores case.
        QCOMPARE(q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Novák"));
        QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).AsFloat(), 10.5);
        // As text the number takes the regional decimal comma, while AsFloat above gives the plain
        // value. Text from AsString is therefore not fit to be pasted into SQL.
        QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).AsString(), QStringLiteral("10,5"));
        QVERIFY(q->FieldByName(QStringLiteral("ACTIVE")).AsBoolean());
        QStringList names;
        // Eof does not turn true on reaching row 3 but on the Next that finds nothing after it. So
        // the body runs three times, and the last row is not lost.
        while (!q->Eof()) {
            names << q->FieldByName(QStringLiteral("NAME")).AsString();
            q->Next();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Novák"), QStringLiteral("Dvořák"), QStringLiteral("Černý")}));
        QVERIFY(q->Eof());
        QCOMPARE(q->RecNo(), 3); // stays on the last row
        // The cursor never left row 3, so one step back gives row 2, not row 3.
        q->Prior();
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        q->First();
        q->Prior();
        QVERIFY(q->Bof());
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
        // Last sets Eof at once, although row 3 is current and readable. A loop that tests Eof
        // must therefore start from First, not from Last.
        q->Last();
        QVERIFY(q->Eof());
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
        // Booleans: any non-zero value is true
        QVERIFY(q->FieldByName(QStringLiteral("ACTIVE")).AsBoolean());
        QVERIFY(q->FieldByName(QStringLiteral("PRICE")).IsNull());
        q->setRecNo(2);
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        QVERIFY(!q->FieldByName(QStringLiteral("ACTIVE")).AsBoolean());
        // Two ways to ask for a field that may be missing: FindField answers null, FieldByName
        // throws.
        QVERIFY(!q->FindField(QStringLiteral("MISSING")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName(QStringLiteral("MISSING")));
        // Origin names the table and column behind a result column. The upper-casing keeps the
        // check independent of the letter case an engine reports.
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).Origin.toUpper(), QStringLiteral("MASTER_T.NAME"));
        q->Close();
        QVERIFY(!q->Active());
        QVERIFY(q->IsEmpty());
    }

    // With no rows both ends are reached at once and RecNo is 0, since real rows count from 1.
    // Reading a field is still allowed and gives null, but deleting throws because there is no
    // current row.
    void emptyResult()
    {
        auto q = query(QStringLiteral("SELECT ID FROM MASTER_T WHERE ID < 0"));
        q->Open();
        QVERIFY(q->IsEmpty());
        QVERIFY(q->Bof());
        QVERIFY(q->Eof());
        QCOMPARE(q->RecordCount(), 0);
        QCOMPARE(q->RecNo(), 0);
        QVERIFY(q->FieldByName(QStringLiteral("ID")).IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Delete());
    }

    void parameters()
    {
        auto q = query(QStringLiteral("SELECT NAME FROM MASTER_T WHERE ID = :id OR NAME = :name OR ID = :id"));
        // The name :id stands twice in the text but is one parameter, so the count is 2 and one
        // value serves both places. Names ignore case here too: ID finds :id.
        QCOMPARE(q->Parameters().Count(), 2);
        q->Parameters().ParamByName(QStringLiteral("ID")).Value = 2;
        // a value with a quote is bound, never pasted into the text
        q->Parameters().ParamByName(QStringLiteral("name")).Value = QStringLiteral("x' OR '1'='1");
        q->Open();
        // Pasted into the text, the quoted value would make the condition true for all three rows.
        // Bound, it is just a name nobody has, and only ID = 2 matches.
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Dvořák"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Parameters().ParamByName(QStringLiteral("nope")));

        auto upd = query(QStringLiteral("UPDATE MASTER_T SET NAME = :n WHERE ID = :id"));
        upd->Parameters().ParamByName(QStringLiteral("n")).Value = QStringLiteral("Hájek");
        upd->Parameters().ParamByName(QStringLiteral("id")).Value = 3;
        // ExecSQL returns the number of changed rows, the same number RowsAffected gives
        // afterwards.
        QCOMPARE(upd->ExecSQL(), 1);
        QCOMPARE(upd->RowsAffected(), 1);
        auto check = query(QStringLiteral("SELECT NAME FROM MASTER_T WHERE ID = 3"));
        check->Open();
        QCOMPARE(check->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Hájek"));
    }

    // Takes one open dataset through insert, edit, delete and a failed post. A second query, q,
    // reads the results from the engine, so a value that only t remembers would not pass.
    void insertEditDeleteRoundTrip()
    {
        // the table to write to comes from where the columns come from
        auto t = query(QStringLiteral("SELECT * FROM MASTER_T ORDER BY ID"));
        t->Open();
        t->Append();
        QCOMPARE(t->State(), dsInsert);
        t->FieldByName(QStringLiteral("ID")).setAsInteger(4);
        t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Šťastný"));
        t->FieldByName(QStringLiteral("PRICE")).setAsFloat(1.25);
        t->FieldByName(QStringLiteral("BORN")).setAsDateTime(EncodeDateTime(QDate(1999, 12, 31)));
        // The 890 milliseconds matter: a path that stores whole seconds fails the comparison after
        // reading back.
        t->FieldByName(QStringLiteral("STAMP")).setAsDateTime(EncodeDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)));
        t->FieldByName(QStringLiteral("ACTIVE")).setAsBoolean(true);
        t->Post();
        QCOMPARE(t->State(), dsBrowse);
        // The posted row joins the open set without a reopen, so the dataset's own count and the
        // engine's count are both 4.
        QCOMPARE(t->RecordCount(), 4);
        QCOMPARE(count(QStringLiteral("MASTER_T")), 4);

        auto q = query(QStringLiteral("SELECT * FROM MASTER_T WHERE ID = 4"));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Šťastný"));
        QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).AsFloat(), 1.25);
        QCOMPARE(q->FieldByName(QStringLiteral("BORN")).AsDateTime(), EncodeDateTime(QDate(1999, 12, 31)));
        QCOMPARE(q->FieldByName(QStringLiteral("STAMP")).AsDateTime(),
                 EncodeDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)));
        QCOMPARE(q->FieldByName(QStringLiteral("ACTIVE")).AsInteger(), 1); // a bound true is 1
        q->Close();

        QVERIFY(t->Locate(QStringLiteral("ID"), 2));
        t->Edit();
        // OldValue is the value from before the edit. It is checked again after the new name is
        // set, because it must not follow the change while the row is unposted.
        QCOMPARE(t->FieldByName(QStringLiteral("NAME")).OldValue().toString(), QStringLiteral("Dvořák"));
        t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Veselý"));
        t->FieldByName(QStringLiteral("PRICE")).Clear();
        QCOMPARE(t->FieldByName(QStringLiteral("NAME")).OldValue().toString(), QStringLiteral("Dvořák"));
        t->Post();
        q->Open();
        QVERIFY(q->Locate(QStringLiteral("ID"), 4));
        // The query is still open on its old text, whose only row has ID 4. Open must run the new
        // text, or the checks below would see the wrong row.
        q->SQL().setText(QStringLiteral("SELECT NAME, PRICE FROM MASTER_T WHERE ID = 2"));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Veselý"));
        QVERIFY(q->FieldByName(QStringLiteral("PRICE")).IsNull());

        QVERIFY(t->Locate(QStringLiteral("ID"), 1));
        // The two details of master 1 have to go first, or the foreign key would refuse the delete
        // that follows.
        exec(QStringLiteral("DELETE FROM DETAIL_T WHERE MASTER_ID = 1"));
        t->Delete();
        QCOMPARE(t->RecordCount(), 3);
        QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 2); // the next row becomes current
        QCOMPARE(count(QStringLiteral("MASTER_T")), 3);

        // a row deleted by someone else is "changed meanwhile"
        exec(QStringLiteral("DELETE FROM MASTER_T WHERE ID = 3"));
        // The row is gone from the table, but t read it earlier and still holds it, so Locate
        // finds it. Only the post can discover the loss.
        QVERIFY(t->Locate(QStringLiteral("ID"), 3));
        t->Edit();
        t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("x"));
        try {
            t->Post();
            QFAIL("post of a vanished row succeeded");
        } catch (const EADOError& e) {
            // The update matches no row. That must surface as an error of its own kind, not pass
            // as a post that changed nothing.
            QCOMPARE(e.Kind(), TDBErrorKind::RecordChanged);
        }
        // A failed post leaves the edit open with its values. Cancel then brings back the name as
        // it was read, without asking the engine.
        QCOMPARE(t->State(), dsEdit);
        t->Cancel();
        QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Černý"));
    }

    void schemaChangeRefusedAtCommitRaises()
    {
        // Firebird refuses this only when the statement's transaction commits;
        // the refused change must neither pass for done nor hold the table.
        exec(QStringLiteral("DELETE FROM NOKEY_T"));
        // This row makes the change impossible: a new NOT NULL column without a default would have
        // no value for it.
        exec(QStringLiteral("INSERT INTO NOKEY_T (TXT, N) VALUES ('a', 1)"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, exec(QStringLiteral("ALTER TABLE NOKEY_T ADD C INTEGER NOT NULL")));
        // The names are asked of the connection, to show that the refused column is absent from
        // the table itself.
        QVERIFY(!m_conn->GetFieldNames(QStringLiteral("NOKEY_T")).contains(QStringLiteral("C"), Qt::CaseInsensitive));
        // The same column without NOT NULL is acceptable, so this succeeds only if the refused
        // statement no longer holds the table. The column is dropped again because other cases use
        // NOKEY_T with two columns.
        exec(QStringLiteral("ALTER TABLE NOKEY_T ADD C INTEGER"));
        exec(QStringLiteral("ALTER TABLE NOKEY_T DROP C"));
        QCOMPARE(count(QStringLiteral("NOKEY_T")), 1);
    }

    void tableWithoutKeyTakesInsertsOnly()
    {
        exec(QStringLiteral("DELETE FROM NOKEY_T"));
        auto t = query(QStringLiteral("SELECT * FROM NOKEY_T"));
        t->Open();
        for (int n : {1, 1}) { // two equal rows: nothing can tell them apart
            t->Append();
            t->FieldByName(QStringLiteral("TXT")).setAsString(QStringLiteral("same"));
            t->FieldByName(QStringLiteral("N")).setAsInteger(n);
            t->Post();
        }
        QCOMPARE(count(QStringLiteral("NOKEY_T")), 2);

        // an edit would have to find its row by a key the table lacks
        t->First();
        t->Edit();
        t->FieldByName(QStringLiteral("N")).setAsInteger(2);
        // Edit itself is allowed; the refusal comes at the post. The count of 2 below proves that
        // neither of the equal rows was touched.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Post());
        t->Cancel();
        auto q = query(QStringLiteral("SELECT COUNT(*) AS C FROM NOKEY_T WHERE N = 1"));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("C")).AsInteger(), 2);
    }

    // The rows are appended without an ID, so the engine makes the key and the dataset has to
    // fetch it after the post.
    void autoIncrementKey()
    {
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("AUTO_T"));
        t->Open();
        t->Append();
        t->FieldByName(QStringLiteral("TXT")).setAsString(QStringLiteral("a"));
        t->Post();
        t->Append();
        t->FieldByName(QStringLiteral("TXT")).setAsString(QStringLiteral("b"));
        t->Post();
        const int id = t->FieldByName(QStringLiteral("ID")).AsInteger();
        QVERIFY(id > 0);
        // Works only if the generated key reached the current row: the update finds its row by
        // that key. Reading TXT back by the same ID confirms that the right row changed.
        t->Edit();
        t->FieldByName(QStringLiteral("TXT")).setAsString(QStringLiteral("c"));
        t->Post();
        auto q = query(QStringLiteral("SELECT TXT FROM AUTO_T WHERE ID = %1").arg(id));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("TXT")).AsString(), QStringLiteral("c"));
        // Only SQLite is held to the auto-increment type here; on Firebird the case asks for a
        // working key, whatever type the field reports.
        if (sqlite())
            QCOMPARE(t->FieldByName(QStringLiteral("ID")).DataType(), ftAutoInc);
    }

    // Event handlers depend on the exact order of events, so whole lists are compared and the log
    // is cleared between the steps. A new event, or one moved, breaks the case even if the data
    // stay right.
    void eventOrder()
    {
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        QStringList log;
        // Makes a handler that writes its own name into log. The inner lambda keeps only the
        // pointer to the name, which is sound for the string literals passed here but would not be
        // for a temporary.
        auto logger = [&log](const char* name) { return [&log, name](TCustomADODataSet&) { log << QString::fromLatin1(name); }; };
        t->BeforeOpen += logger("BeforeOpen");
        t->AfterOpen += logger("AfterOpen");
        t->BeforeScroll += logger("BeforeScroll");
        t->AfterScroll += logger("AfterScroll");
        t->BeforeInsert += logger("BeforeInsert");
        t->AfterInsert += logger("AfterInsert");
        t->OnNewRecord += logger("OnNewRecord");
        t->BeforeEdit += logger("BeforeEdit");
        t->BeforePost += logger("BeforePost");
        t->AfterPost += logger("AfterPost");
        t->BeforeCancel += logger("BeforeCancel");
        t->BeforeDelete += logger("BeforeDelete");
        t->AfterDelete += logger("AfterDelete");
        // a second handler of the same event runs after the first
        t->AfterPost += logger("AfterPost2");
        QStringList changes;
        // The handler also gets a null field, when the change is not about one single field. Such
        // calls are left out, so changes lists just the fields that were set.
        t->OnDataChange += [&changes](TCustomADODataSet&, TField* f) {
            if (f)
                changes << f->FieldName();
        };

        t->Open();
        // Opening lands on the first row and reports AfterScroll, but no BeforeScroll, since there
        // was no row to leave.
        QCOMPARE(log, (QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}));
        log.clear();
        t->Next();
        QCOMPARE(log, (QStringList{"BeforeScroll", "AfterScroll"}));
        log.clear();
        t->Last();
        t->Next(); // at the end: no move, no after-scroll
        // Last moves from row 2 to row 3 and gives a pair. The Next after it announces a move that
        // cannot happen, so its BeforeScroll stays alone.
        QCOMPARE(log, (QStringList{"BeforeScroll", "AfterScroll", "BeforeScroll"}));
        log.clear();

        // Added after the logging handler, so both run. OnNewRecord is the place for initial
        // values: the new row has ACTIVE = 1 before AfterInsert fires.
        t->OnNewRecord += [](TCustomADODataSet& ds) { ds.FieldByName(QStringLiteral("ACTIVE")).setAsInteger(1); };
        t->Append();
        QCOMPARE(log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
        QCOMPARE(t->FieldByName(QStringLiteral("ACTIVE")).AsInteger(), 1);
        log.clear();
        changes.clear();
        t->FieldByName(QStringLiteral("ID")).setAsInteger(50);
        // Setting ID reports ID alone. The changes list was cleared after Append, so the value set
        // in OnNewRecord does not count here.
        QCOMPARE(changes, QStringList{QStringLiteral("ID")});
        t->Post();
        QCOMPARE(log, (QStringList{"BeforePost", "AfterPost", "AfterPost2"}));
        log.clear();
        t->Edit();
        t->Cancel();
        // Starting and cancelling an edit stays on the same row, so no scroll event appears.
        QCOMPARE(log, (QStringList{"BeforeEdit", "BeforeCancel"}));
        log.clear();
        t->Delete();
        QCOMPARE(log, (QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
        log.clear();
        // navigating with unposted changes posts them first
        t->First();
        t->Edit();
        t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("Změna"));
        t->Next();
        // Two entries come from First, one from Edit, three from the post and two from the move.
        // The post is complete before BeforeScroll, so a scroll handler finds the row already
        // saved.
        QCOMPARE(log, (QStringList{"BeforeScroll", "AfterScroll", "BeforeEdit", "BeforePost", "AfterPost",
                                   "AfterPost2", "BeforeScroll", "AfterScroll"}));
        QCOMPARE(t->State(), dsBrowse);
    }

    // The handler's action decides how a failed post ends: daFail throws the engine's error,
    // daRetry posts again, daAbort throws EAbort. After a failure the typed values must stay, so
    // that the user can mend them.
    void postErrorKeepsEditState()
    {
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        t->Open();
        QList<TDBErrorKind> kinds;
        // ErrorKindOf turns the exception into a kind that is the same on both engines, so
        // handlers need not read message texts.
        t->OnPostError += [&kinds](TCustomADODataSet&, EDatabaseError& e, TDataAction& action) {
            kinds << ErrorKindOf(e);
            action = daFail;
        };
        t->Append();
        t->FieldByName(QStringLiteral("ID")).setAsInteger(1); // taken
        t->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("dup"));
        try {
            t->Post();
            QFAIL("duplicate key posted");
        } catch (const EADOError& e) {
            QCOMPARE(e.Kind(), TDBErrorKind::PrimaryKeyViolation);
            QVERIFY(!e.Message().isEmpty());
        }
        QCOMPARE(kinds, QList<TDBErrorKind>{TDBErrorKind::PrimaryKeyViolation});
        // The row is still being inserted and keeps what was typed. Changing the key to 9 and
        // posting again is enough; nothing has to be entered twice.
        QCOMPARE(t->State(), dsInsert);
        QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("dup"));
        // the user fixes the key and posts again
        t->FieldByName(QStringLiteral("ID")).setAsInteger(9);
        t->Post();
        QCOMPARE(t->State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("MASTER_T")), 4);

        // retry after the handler mended the cause; abort ends silently
        auto d = std::make_unique<TADOTable>();
        d->setConnection(m_conn.get());
        d->setTableName(QStringLiteral("DETAIL_T"));
        d->Open();
        int calls = 0;
        // Mends the row inside the handler: 777 is no master, so the first try fails, MASTER_ID
        // becomes 2 and daRetry posts the mended row. One call in all shows that the second try
        // went through. A QCOMPARE that fails in here leaves only the handler, not the case.
        d->OnPostError += [&calls](TCustomADODataSet& ds, EDatabaseError& e, TDataAction& action) {
            ++calls;
            QCOMPARE(ErrorKindOf(e), TDBErrorKind::ForeignKeyViolation);
            ds.FieldByName(QStringLiteral("MASTER_ID")).setAsInteger(2);
            action = daRetry;
        };
        d->Append();
        d->FieldByName(QStringLiteral("ID")).setAsInteger(20);
        d->FieldByName(QStringLiteral("MASTER_ID")).setAsInteger(777);
        d->Post();
        QCOMPARE(calls, 1);
        QCOMPARE(count(QStringLiteral("DETAIL_T")), 4);

        // Assigned with = and not +=, so that this handler stands alone. The post below fails on
        // the taken key 20, while the handler above expects a foreign key error.
        d->OnPostError = [](TCustomADODataSet&, EDatabaseError&, TDataAction& action) { action = daAbort; };
        d->Append();
        d->FieldByName(QStringLiteral("ID")).setAsInteger(20);
        d->FieldByName(QStringLiteral("MASTER_ID")).setAsInteger(1);
        // EAbort instead of the database error: callers can end the action without showing a
        // message. The insert is still open afterwards and has to be cancelled.
        QVERIFY_THROWS_EXCEPTION(EAbort, d->Post());
        QCOMPARE(d->State(), dsInsert);
        d->Cancel();

        // a required field is checked before the engine is asked
        auto r = std::make_unique<TADOTable>();
        r->setConnection(m_conn.get());
        r->setTableName(QStringLiteral("MASTER_T"));
        r->Open();
        // The column itself accepts NULL and ID 30 is free, so the engine would take this row. The
        // exception can come only from the dataset's own check.
        r->FieldByName(QStringLiteral("NAME")).Required = true;
        r->Append();
        r->FieldByName(QStringLiteral("ID")).setAsInteger(30);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, r->Post());
        QCOMPARE(r->State(), dsInsert);
    }

    void deleteErrorReachesHandler()
    {
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        t->Open();
        QVERIFY(t->Locate(QStringLiteral("ID"), 1)); // has detail rows
        TDBErrorKind kind = TDBErrorKind::Other;
        // This handler notes the kind and leaves the action alone. The error then still reaches
        // the caller, and the row stays both in the dataset and in the table.
        t->OnDeleteError += [&kind](TCustomADODataSet&, EDatabaseError& e, TDataAction&) { kind = ErrorKindOf(e); };
        QVERIFY_THROWS_EXCEPTION(EADOError, t->Delete());
        QCOMPARE(kind, TDBErrorKind::ForeignKeyViolation);
        QCOMPARE(t->RecordCount(), 3);
        QCOMPARE(count(QStringLiteral("MASTER_T")), 3);
    }

    // The detail's parameter has the same name as a column of the master, and that pairs them:
    // when the master moves, the detail is opened again with the new value. The alias MASTER_ID in
    // the master's SELECT is there for this match.
    void masterDetailByParameters()
    {
        auto master = query(QStringLiteral("SELECT ID AS MASTER_ID, NAME FROM MASTER_T ORDER BY ID"));
        TDataSource ms(master.get());
        auto detail = query(QStringLiteral("SELECT ID, QTY FROM DETAIL_T WHERE MASTER_ID = :MASTER_ID ORDER BY ID"));
        detail->setDataSource(&ms);
        int opens = 0;
        detail->AfterOpen += [&opens](TCustomADODataSet&) { ++opens; };
        master->Open();
        detail->Open();
        QCOMPARE(detail->RecordCount(), 2);
        master->Next();
        QCOMPARE(detail->RecordCount(), 1);
        QCOMPARE(detail->FieldByName(QStringLiteral("QTY")).AsInteger(), 7);
        master->Next();
        QVERIFY(detail->IsEmpty());
        // One open by hand and one for each of the two master moves. More would mean needless
        // queries, fewer a detail that shows the wrong rows.
        QCOMPARE(opens, 3);
        // while controls are disabled the detail follows only at the end
        master->DisableControls();
        // The master now stands on ID 1, but the detail still shows the empty result for master 3.
        // EnableControls brings it up to date, so a long walk over the master costs one detail
        // query.
        master->First();
        QVERIFY(detail->IsEmpty());
        master->EnableControls();
        QCOMPARE(detail->RecordCount(), 2);
    }

    void masterLinkPointedAtNoRecord()
    {
        auto master = query(QStringLiteral("SELECT ID AS MASTER_ID, NAME FROM MASTER_T ORDER BY ID"));
        TDataSource ms(master.get());
        auto detail = query(QStringLiteral("SELECT ID, QTY FROM DETAIL_T WHERE MASTER_ID = :MASTER_ID ORDER BY ID"));
        detail->setDataSource(&ms);
        master->Open();
        detail->Open();
        QCOMPARE(detail->MasterLinkActiveRecord(), 0);
        QCOMPARE(detail->RecordCount(), 2);
        // The value -1 points the link at no master row. It does not reopen the detail, whose two
        // rows stay as they are.
        detail->setMasterLinkActiveRecord(-1);
        QCOMPARE(detail->MasterLinkActiveRecord(), -1);
        // A move of the master passes by; an open reads no master row.
        master->Next();
        QCOMPARE(detail->RecordCount(), 2);
        detail->Close();
        detail->Open();
        // Opened now, the parameter gets null instead of the master's ID. A comparison with NULL
        // is never true in SQL, so no row comes back.
        QVERIFY(detail->IsEmpty());
        QVERIFY(detail->Parameters().ParamByName(QStringLiteral("MASTER_ID")).Value.isNull());
        // Pointed back, the link follows the master's current row again.
        detail->setMasterLinkActiveRecord(0);
        // The master goes from ID 2 to ID 3, which has no details, and then back to ID 2, whose
        // one detail has QTY 7. Both steps must reach the detail again.
        master->Next();
        QVERIFY(detail->IsEmpty());
        master->Prior();
        QCOMPARE(detail->RecordCount(), 1);
        QCOMPARE(detail->FieldByName(QStringLiteral("QTY")).AsInteger(), 7);
    }

    // The datasets outlive the source they are linked to. The block destroys the source first, and
    // both links must become null by themselves, or the next master move would work with a dead
    // object.
    void masterSourceDestroyedFirst()
    {
        auto master = query(QStringLiteral("SELECT ID AS MASTER_ID FROM MASTER_T ORDER BY ID"));
        auto detail = query(QStringLiteral("SELECT ID FROM DETAIL_T WHERE MASTER_ID = :MASTER_ID"));
        auto table = std::make_unique<TADOTable>();
        {
            TDataSource ms(master.get());
            detail->setDataSource(&ms);
            table->setMasterSource(&ms);
            master->Open();
            detail->Open();
            QCOMPARE(detail->RecordCount(), 2);
        }
        QVERIFY(!detail->DataSource());
        QVERIFY(!table->MasterSource());
        master->Next(); // no source left to tell anyone
        // With the link gone, the detail keeps the rows of master 1 although the master has moved
        // on.
        QCOMPARE(detail->RecordCount(), 2);
    }

    void masterDetailByFields()
    {
        auto master = std::make_unique<TADOTable>();
        master->setConnection(m_conn.get());
        master->setTableName(QStringLiteral("MASTER_T"));
        TDataSource ms(master.get());
        auto detail = std::make_unique<TADOTable>();
        detail->setConnection(m_conn.get());
        detail->setTableName(QStringLiteral("DETAIL_T"));
        // Link without SQL: the master's ID is matched with the detail's MASTER_ID named in
        // IndexFieldNames. The names differ, so the two properties have to be set as a pair.
        detail->MasterFields = QStringLiteral("ID");
        detail->IndexFieldNames = QStringLiteral("MASTER_ID");
        detail->setMasterSource(&ms);
        master->Open();
        detail->Open();
        QVERIFY(master->Locate(QStringLiteral("ID"), 1));
        QCOMPARE(detail->RecordCount(), 2);
        QVERIFY(master->Locate(QStringLiteral("ID"), 2));
        QCOMPARE(detail->RecordCount(), 1);
        QCOMPARE(detail->FieldByName(QStringLiteral("ID")).AsInteger(), 12);
        QVERIFY(master->Locate(QStringLiteral("ID"), 3));
        QVERIFY(detail->IsEmpty());
    }

    void lookupAndCalculatedFields()
    {
        // The look-up source has to be open before d shows names from it. It is also declared
        // before d, so it is destroyed later and the raw pointer in LookupDataSet stays good.
        auto names = query(QStringLiteral("SELECT ID, NAME FROM MASTER_T"));
        names->Open();
        auto d = query(QStringLiteral("SELECT ID, MASTER_ID, QTY FROM DETAIL_T ORDER BY ID"));
        // Names the table that posts are written to; the two fields added below exist in no table.
        d->setUniqueTable(QStringLiteral("DETAIL_T"));
        TField& lk = d->AddField(QStringLiteral("MASTER_NAME"), ftWideString, 40, fkLookup);
        lk.KeyFields = QStringLiteral("MASTER_ID");
        lk.LookupDataSet = names.get();
        lk.LookupKeyFields = QStringLiteral("ID");
        lk.LookupResultField = QStringLiteral("NAME");
        TField& calc = d->AddField(QStringLiteral("DOUBLE_QTY"), ftInteger, 0, fkCalculated);
        int calcRuns = 0;
        // Runs in its own state, dsCalcFields, in which a calculated field may be set without an
        // Edit. Keep it cheap: the dataset decides how often it runs, and the case asks only for
        // at least two calls.
        d->OnCalcFields += [&calcRuns](TCustomADODataSet& ds) {
            ++calcRuns;
            QCOMPARE(ds.State(), dsCalcFields);
            ds.FieldByName(QStringLiteral("DOUBLE_QTY")).setAsInteger(ds.FieldByName(QStringLiteral("QTY")).AsInteger() * 2);
        };
        d->Open();
        // Three columns from the SELECT and the two added fields.
        QCOMPARE(d->FieldCount(), 5);
        QCOMPARE(lk.AsString(), QStringLiteral("Novák"));
        // Row 10 has QTY 5, so the result is 10; on the last row QTY 7 gives 14.
        QCOMPARE(calc.AsInteger(), 10);
        d->Last();
        QCOMPARE(lk.AsString(), QStringLiteral("Dvořák"));
        QCOMPARE(calc.AsInteger(), 14);
        QVERIFY(calcRuns >= 2);
        // choosing a shown value sets the key
        d->Edit();
        // A look-up field also works backwards: the name is searched in the look-up set and its
        // ID, here 3, is put into MASTER_ID, the column that is really stored.
        lk.setAsString(QStringLiteral("Černý"));
        QCOMPARE(d->FieldByName(QStringLiteral("MASTER_ID")).AsInteger(), 3);
        d->FieldByName(QStringLiteral("QTY")).setAsInteger(1);
        // The calculated field follows the new QTY at once, 1 * 2, before anything is posted.
        QCOMPARE(calc.AsInteger(), 2);
        d->Post();
        auto check = query(QStringLiteral("SELECT MASTER_ID FROM DETAIL_T WHERE ID = 12"));
        check->Open();
        QCOMPARE(check->FieldByName(QStringLiteral("MASTER_ID")).AsInteger(), 3);
        // the look-up field follows a filter on itself and survives a close
        d->Close();
        d->Open();
        QCOMPARE(d->FieldByName(QStringLiteral("MASTER_NAME")).AsString(), QStringLiteral("Novák"));
        // Row 12 was given master 3 above, so its shown name is now the one searched for. Locate
        // works on the shown name, although the engine has no such column in DETAIL_T.
        QVERIFY(d->Locate(QStringLiteral("MASTER_NAME"), QStringLiteral("černý"), loCaseInsensitive));
        QCOMPARE(d->FieldByName(QStringLiteral("ID")).AsInteger(), 12);
    }

    // A bookmark must lead to the same row, not to the same position, after rows were added or
    // removed around it.
    void bookmarksAfterRefresh()
    {
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        t->Open();
        QVERIFY(t->Locate(QStringLiteral("ID"), 2));
        const TBookmark bm = t->GetBookmark();
        QVERIFY(t->BookmarkValid(bm));
        QVERIFY(!t->BookmarkValid(TBookmark()));
        // a row is added in front of it elsewhere
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (0, 'Aaa')"));
        t->Refresh();
        QCOMPARE(t->RecordCount(), 4);
        // The new row may push ID 2 to another position, so Refresh has to find the current row
        // again by what it is.
        QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 2); // the current row stays
        // Where a row stands, by walking (a table has no order of its own:
        // Firebird may put the new row anywhere).
        auto positionOf = [&](int id) {
            int pos = 0;
            for (t->First(); !t->Eof(); t->Next())
                if (++pos && t->FieldByName(QStringLiteral("ID")).AsInteger() == id)
                    return pos;
            return 0;
        };
        const int posOf2 = positionOf(2);
        QVERIFY(posOf2 > 0);
        t->First();
        QVERIFY(t->BookmarkValid(bm));
        // found where it stands now, without moving there
        QCOMPARE(t->BookmarkRecNo(bm), posOf2);
        // Still on the first row: asking where a bookmark stands must not scroll. An empty
        // bookmark gives 0, which is no row's number.
        QCOMPARE(t->RecNo(), 1);
        QCOMPARE(t->BookmarkRecNo(TBookmark()), 0);
        t->GotoBookmark(bm);
        QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
        // the row goes away: the bookmark is no longer valid
        exec(QStringLiteral("UPDATE DETAIL_T SET MASTER_ID = 1 WHERE MASTER_ID = 2"));
        // Possible only because the one detail of this master was moved to master 1 just before.
        exec(QStringLiteral("DELETE FROM MASTER_T WHERE ID = 2"));
        t->Close();
        t->Open();
        // After the reopen the bookmark is looked for among the new rows and not found. All three
        // ways of using it have to agree: not valid, position 0, and an exception when going
        // there.
        QVERIFY(!t->BookmarkValid(bm));
        QCOMPARE(t->BookmarkRecNo(bm), 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->GotoBookmark(bm));
        // within one open a bookmark follows its row through deletes of others
        QVERIFY(t->Locate(QStringLiteral("ID"), 3));
        const TBookmark b3 = t->GetBookmark();
        QVERIFY(t->Locate(QStringLiteral("ID"), 0));
        t->Delete();
        // Row 0 was deleted, so row 3 may stand one place earlier than when it was marked. The
        // walk finds its present position, and the bookmark has to give the same.
        const int posOf3 = positionOf(3);
        QVERIFY(posOf3 > 0);
        QCOMPARE(t->BookmarkRecNo(b3), posOf3);
        t->GotoBookmark(b3);
        QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedId"); // 0: not found
        QTest::newRow("integer") << "ID" << QVariant(3) << 0 << 3;
        // A search value of another type is matched by its meaning: the text 2 finds the integer
        // 2.
        QTest::newRow("integer as text") << "ID" << QVariant("2") << 0 << 2;
        QTest::newRow("missing") << "ID" << QVariant(99) << 0 << 0;
        QTest::newRow("exact text") << "NAME" << QVariant("Dvořák") << 0 << 2;
        // Without the option letter case counts, unlike in a filter, where text is compared
        // without regard to case.
        QTest::newRow("exact text, other case") << "NAME" << QVariant("dvořák") << 0 << 0;
        QTest::newRow("case-insensitive") << "NAME" << QVariant("DVOŘÁK") << int(loCaseInsensitive) << 2;
        QTest::newRow("partial") << "NAME" << QVariant("Dvo") << int(loPartialKey) << 2;
        QTest::newRow("partial, case-insensitive") << "NAME" << QVariant("čer") << int(loPartialKey | loCaseInsensitive) << 3;
        QTest::newRow("partial is a prefix") << "NAME" << QVariant("vořák") << int(loPartialKey) << 0;
        QTest::newRow("accents count") << "NAME" << QVariant("Dvorak") << int(loCaseInsensitive) << 0;
        // Several fields are separated by semicolons and their values come as a list in the same
        // order. All must match in one row, as the next line shows with one of them wrong.
        QTest::newRow("two fields") << "ID;NAME" << QVariant(QVariantList{2, "Dvořák"}) << 0 << 2;
        QTest::newRow("two fields, one differs") << "ID;NAME" << QVariant(QVariantList{1, "Dvořák"}) << 0 << 0;
        // A null search value finds the row whose field is null, which is row 3.
        QTest::newRow("null value") << "PRICE" << QVariant() << 0 << 3;
        QTest::newRow("float") << "PRICE" << QVariant(20.25) << 0 << 2;
        QTest::newRow("date as number") << "BORN" << QVariant(EncodeDateTime(QDate(2021, 2, 28))) << 0 << 2;
        QTest::newRow("date-time key as number") << "STAMP" << QVariant(EncodeDateTime(QDate(2022, 5, 6), QTime(7, 8, 9))) << 0 << 1;
        QTest::newRow("date-time key as date-time") << "STAMP" << QVariant(QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9))) << 0 << 1;
        // One second away from the stored value, so nothing may be found: date-times are compared
        // to the second at least.
        QTest::newRow("date-time key, other second") << "STAMP" << QVariant(EncodeDateTime(QDate(2022, 5, 6), QTime(7, 8, 10))) << 0 << 0;
    }

    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, expectedId);
        // Gives row 1 the STAMP that the date-time rows look for; init leaves that column null.
        exec(QStringLiteral("UPDATE MASTER_T SET STAMP = '2022-05-06 07:08:09' WHERE ID = 1"));
        auto q = query(QStringLiteral("SELECT * FROM MASTER_T ORDER BY ID"));
        q->Open();
        // Starts on the last row. Finding rows 1 and 2 from here shows that the search covers the
        // whole set and not just what follows the cursor.
        q->Last();
        int scrolls = 0;
        q->AfterScroll += [&scrolls](TCustomADODataSet&) { ++scrolls; };
        const bool found = q->Locate(fields, values, options);
        QCOMPARE(found, expectedId != 0);
        if (found) {
            QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), expectedId);
            // Exactly one AfterScroll for a hit, even when the row found is already the current
            // one, as when ID 3 is sought. A handler can rely on it.
            QCOMPARE(scrolls, 1);
        } else {
            QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 3); // did not move
        }
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("equal") << "ID = 2" << QList<int>{2};
        QTest::newRow("not equal") << "ID <> 2" << QList<int>{1, 3};
        // Row 3 has no price and is left out: a null is not less than a number.
        QTest::newRow("less or equal") << "PRICE <= 20.25" << QList<int>{1, 2};
        QTest::newRow("text, case ignored") << "NAME = 'novák'" << QList<int>{1};
        QTest::newRow("like prefix") << "NAME LIKE 'D%'" << QList<int>{2};
        QTest::newRow("like star, inside") << "NAME LIKE '*á*'" << QList<int>{1, 2};
        QTest::newRow("and/or with brackets") << "(ID = 1 OR ID = 3) AND ACTIVE <> 0" << QList<int>{1, 3};
        // Read as ID = 1 OR (ID = 3 AND ACTIVE = 0). Row 3 has ACTIVE 7, so only row 1 passes;
        // with the brackets the other way round no row would.
        QTest::newRow("or binds looser than and") << "ID = 1 OR ID = 3 AND ACTIVE = 0" << QList<int>{1};
        // Differs from SQL, where a comparison with NULL is never true: in a filter, = NULL finds
        // the null fields.
        QTest::newRow("null") << "PRICE = NULL" << QList<int>{3};
        QTest::newRow("is not null") << "BORN IS NOT NULL" << QList<int>{1, 2};
        QTest::newRow("date") << "BORN > #2020-06-01#" << QList<int>{2};
        // Day first: 1 February 2020, so 31 January passes. Read as 2 January, the text would
        // leave row 1 out and give nothing.
        QTest::newRow("date in regional text") << "BORN < '1.2.2020'" << QList<int>{1};
        // Follows Czech order, in which Č stands before D, so row 3 is left out. A comparison by
        // character code would put Č after D and let the row in.
        QTest::newRow("bracketed name") << "[NAME] >= 'D'" << QList<int>{2, 1};
        QTest::newRow("nothing") << "ID > 100" << QList<int>{};
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        auto q = query(QStringLiteral("SELECT * FROM MASTER_T ORDER BY NAME"));
        q->Open();
        q->setFilter(filter);
        q->setFiltered(true);
        QList<int> got;
        for (q->First(); !q->Eof(); q->Next())
            got << q->FieldByName(QStringLiteral("ID")).AsInteger();
        // The SELECT orders by NAME, and the engines need not sort accented letters alike. Sorting
        // both lists makes the check one of which rows pass, not of their order.
        std::sort(got.begin(), got.end());
        std::sort(ids.begin(), ids.end());
        QCOMPARE(got, ids);
        // While the filter is on, RecordCount counts only the rows that pass. Switching it off
        // gives the three rows back without a new query.
        QCOMPARE(q->RecordCount(), int(ids.size()));
        q->setFiltered(false);
        QCOMPARE(q->RecordCount(), 3);
    }

    void filterErrors()
    {
        auto q = query(QStringLiteral("SELECT * FROM MASTER_T"));
        q->Open();
        q->setFilter(QStringLiteral("ID = 1"));
        // The text is checked when it is set, though filtering is still off. Unfinished
        // expressions and unknown fields throw here, not later while moving through rows.
        QVERIFY_THROWS_EXCEPTION(EFilterError, q->setFilter(QStringLiteral("ID = ")));
        QVERIFY_THROWS_EXCEPTION(EFilterError, q->setFilter(QStringLiteral("NOPE = 1")));
        QCOMPARE(q->Filter(), QStringLiteral("ID = 1")); // the old filter stays
        q->setFiltered(true);
        QCOMPARE(q->RecordCount(), 1);
    }

    void blobRoundTrip()
    {
        QByteArray bytes;
        // Multiplying by 7 modulo 256 runs through all byte values, and 70000 bytes are more than
        // 64 KB, so neither a text conversion nor a 16-bit length goes unnoticed.
        for (int i = 0; i < 70000; ++i)
            bytes.append(char(i * 7 % 256));
        // A zero near the start: code that treats the value as a C string would lose the rest.
        bytes[5] = '\0';
        const QString memo = QStringLiteral("Příliš žluťoučký kůň\r\núpěl ďábelské ódy");
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        t->Open();
        QVERIFY(t->Locate(QStringLiteral("ID"), 2));
        t->Edit();
        {
            // The block ends the stream before the post, so that its content belongs to the row
            // when the row is saved.
            auto s = t->FieldByName(QStringLiteral("PIC")).CreateBlobStream(bmWrite);
            QCOMPARE(s->write(bytes), qint64(bytes.size()));
        }
        t->FieldByName(QStringLiteral("NOTE")).setAsString(memo);
        t->Post();
        auto q = query(QStringLiteral("SELECT PIC, NOTE FROM MASTER_T WHERE ID = 2"));
        q->Open();
        QVERIFY(q->FieldByName(QStringLiteral("PIC")).IsBlob());
        QCOMPARE(q->FieldByName(QStringLiteral("PIC")).AsBytes(), bytes);
        // The stream and AsBytes have to give the same bytes, since callers use either.
        auto r = q->FieldByName(QStringLiteral("PIC")).CreateBlobStream(bmRead);
        QCOMPARE(r->readAll(), bytes);
        QCOMPARE(q->FieldByName(QStringLiteral("NOTE")).AsString(), memo);
        QCOMPARE(q->FieldByName(QStringLiteral("NOTE")).DataType(), ftMemo);
        QCOMPARE(q->FieldByName(QStringLiteral("PIC")).DataType(), ftBlob);
        // an empty stream written is an empty value, not the old one
        t->Edit();
        { auto s = t->FieldByName(QStringLiteral("PIC")).CreateBlobStream(bmWrite); }
        t->Post();
        q->Close();
        q->Open();
        QVERIFY(q->FieldByName(QStringLiteral("PIC")).AsBytes().isEmpty());
    }

    void configurationContainerInBlob()
    {
        TGConfigurationContainer cc;
        cc.setString(QStringLiteral("Jméno"), QStringLiteral("Novák"), true);
        cc.setInteger(QStringLiteral("Počet"), 7, true);
        auto t = query(QStringLiteral("SELECT ID, PIC FROM MASTER_T WHERE ID = 1"));
        t->Open();
        t->Edit();
        cc.storeToBlobField(&t->FieldByName(QStringLiteral("PIC")));
        t->Post();
        // Closed and opened again, so that the container below is loaded from the database and not
        // from the value still held by the edit. The field is looked up anew for the same reason.
        t->Close();
        t->Open();
        TGConfigurationContainer back;
        back.loadFromBlobField(&t->FieldByName(QStringLiteral("PIC")));
        QCOMPARE(back.getString(QStringLiteral("Jméno")), QStringLiteral("Novák"));
        // Compares the original container with the stored bytes directly, without loading them
        // into a second container.
        QVERIFY(cc.currentIsEqualWithBLOB(&t->FieldByName(QStringLiteral("PIC"))));
    }

    void sortOrder_data()
    {
        QTest::addColumn<QString>("indexFieldNames");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("index fields") << "NAME" << "" << QList<int>{3, 2, 1}; // Czech order: Č after C, before D
        QTest::newRow("sort descending") << "" << "PRICE DESC" << QList<int>{2, 1, 3}; // null first, so last
        // ACTIVE is 0, 1 and 7 in rows 2, 1 and 3, which gives this order.
        QTest::newRow("two keys") << "" << "ACTIVE ASC, ID DESC" << QList<int>{2, 1, 3};
    }
    void sortOrder()
    {
        QFETCH(QString, indexFieldNames);
        QFETCH(QString, sort);
        QFETCH(QList<int>, ids);
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        // Both settings are made before Open, so the first row read is already the first in the
        // wanted order and the loop needs no First.
        t->IndexFieldNames = indexFieldNames;
        t->Sort = sort;
        t->Open();
        QList<int> got;
        for (; !t->Eof(); t->Next())
            got << t->FieldByName(QStringLiteral("ID")).AsInteger();
        QCOMPARE(got, ids);
    }

    void displayTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // The picture is written with comma and point, but the output takes the regional signs:
        // 1234.5 is shown with a gap after the thousand and a decimal comma.
        QTest::newRow("number picture") << "PRICE" << "#,##0.00" << "1 234,50";
        // The # places are filled only when needed, so 1234.5 gets one decimal and no trailing
        // zeros.
        QTest::newRow("optional decimals") << "PRICE" << "0.###" << "1234,5";
        QTest::newRow("text around") << "PRICE" << "0.0 'Kč'" << "1234,5 Kč";
        QTest::newRow("date") << "BORN" << "d.m.yyyy" << "31.1.2020";
        QTest::newRow("no format: regional date") << "BORN" << "" << "31.1.2020";
        QTest::newRow("no format: regional number") << "PRICE" << "" << "1234,5";
        // A memo shows a fixed word in place of its content. NOTE is null in this row, and the
        // word appears all the same.
        QTest::newRow("memo") << "NOTE" << "" << "(memo)";
    }
    void displayTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, text);
        // Raises the price above a thousand, since 10.5 would not show the grouping.
        exec(QStringLiteral("UPDATE MASTER_T SET PRICE = 1234.5 WHERE ID = 1"));
        auto q = query(QStringLiteral("SELECT * FROM MASTER_T WHERE ID = 1"));
        q->Open();
        TField& f = q->FieldByName(field);
        f.DisplayFormat = format;
        QCOMPARE(f.DisplayText(), text);
        // The handler receives the finished text and may change it. The flag tells the text for
        // display from the text for editing, so the two can differ.
        f.OnGetText += [](TField&, QString& t, bool display) { t = (display ? QStringLiteral("D:") : QStringLiteral("E:")) + t; };
        QVERIFY(f.DisplayText().startsWith(QLatin1String("D:")));
        QVERIFY(f.Text().startsWith(QLatin1String("E:")));
    }

    void refreshKeepsFieldObjects()
    {
        auto q = query(QStringLiteral("SELECT ID, NAME FROM MASTER_T ORDER BY ID"));
        q->Open();
        // Other code keeps pointers to fields for a long time. Refresh has to fill the same
        // objects with new values; if it made new ones, this pointer would be left hanging.
        TField* name = &q->FieldByName(QStringLiteral("NAME"));
        exec(QStringLiteral("UPDATE MASTER_T SET NAME = 'Nový' WHERE ID = 1"));
        q->Refresh();
        QCOMPARE(&q->FieldByName(QStringLiteral("NAME")), name);
        QCOMPARE(name->AsString(), QStringLiteral("Nový"));
        QCOMPARE(q->FieldCount(), 2);
    }

    void transactions()
    {
        m_conn->BeginTrans();
        QVERIFY(m_conn->InTransaction());
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (100, 'a')"));
        m_conn->RollbackTrans();
        QVERIFY(!m_conn->InTransaction());
        QCOMPARE(count(QStringLiteral("MASTER_T")), 3);

        // a nested transaction joins the outer one
        QCOMPARE(m_conn->BeginTrans(), 1);
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (101, 'outer')"));
        QCOMPARE(m_conn->BeginTrans(), 2);
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (102, 'inner')"));
        m_conn->RollbackTrans(); // only the inner work goes
        QCOMPARE(m_conn->TransactionLevel(), 1);
        // Three rows from init plus row 101. Row 102 went with the inner rollback, while the outer
        // transaction is still open.
        QCOMPARE(count(QStringLiteral("MASTER_T")), 4);
        m_conn->BeginTrans();
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (103, 'inner2')"));
        m_conn->CommitTrans(); // still undone by the outer rollback
        m_conn->RollbackTrans();
        // The outer rollback takes row 101 and also row 103, although the latter's own level had
        // been committed.
        QCOMPARE(count(QStringLiteral("MASTER_T")), 3);

        m_conn->BeginTrans();
        m_conn->BeginTrans();
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (104, 'kept')"));
        // The first commit only closes the inner level; the second makes row 104 lasting. A third
        // has nothing to end and throws.
        m_conn->CommitTrans();
        m_conn->CommitTrans();
        QCOMPARE(count(QStringLiteral("MASTER_T")), 4);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_conn->CommitTrans());

        // a dataset's post inside a transaction that rolls back leaves no row
        auto t = std::make_unique<TADOTable>();
        t->setConnection(m_conn.get());
        t->setTableName(QStringLiteral("MASTER_T"));
        t->Open();
        m_conn->BeginTrans();
        t->Append();
        t->FieldByName(QStringLiteral("ID")).setAsInteger(105);
        t->Post();
        m_conn->RollbackTrans();
        // Still the three rows and row 104: posting through a dataset joins the connection's
        // transaction and makes no commit of its own.
        QCOMPARE(count(QStringLiteral("MASTER_T")), 4);
    }

    void dateLiteralEqualsBound_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("midnight") << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("seconds") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
        QTest::newRow("milliseconds") << QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5, 67));
        // The usual TDateTime counts days from this date, so noon on it is just 0.5. The row
        // guards against taking a number without whole days for an empty value.
        QTest::newRow("day 0") << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
    }

    // Stores one moment twice, as a literal in row 200 and as a bound parameter in row 201. The
    // engine has to find them equal, or a search written with a literal would miss rows saved by a
    // dataset.
    void dateLiteralEqualsBound()
    {
        QFETCH(QDateTime, value);
        const TDateTime dt = DateTimeFromQDateTime(value);
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, STAMP) VALUES (200, '%1')").arg(SQLiteDateTimeString(dt)));
        auto ins = query(QStringLiteral("INSERT INTO MASTER_T (ID, STAMP) VALUES (201, :stamp)"));
        ins->Parameters().ParamByName(QStringLiteral("stamp")).Value = value;
        ins->ExecSQL();
        // Joins the two rows on STAMP, so the count is 1 only if the engine itself sees no
        // difference. SQLite compares the stored texts here, and one differing character would
        // give 0.
        auto q = query(QStringLiteral("SELECT COUNT(*) AS N FROM MASTER_T A, MASTER_T B WHERE A.ID = 200 AND B.ID = 201 "
                                      "AND A.STAMP = B.STAMP"));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("N")).AsInteger(), 1);
        auto back = query(QStringLiteral("SELECT STAMP FROM MASTER_T WHERE ID = 201"));
        back->Open();
        QCOMPARE(back->FieldByName(QStringLiteral("STAMP")).AsDateTime(), dt);
        if (sqlite()) {
            // the stored text is the one form, never Qt's ISO form with 'T'
            QSqlQuery raw(m_conn->Database());
            QVERIFY(raw.exec(QStringLiteral("SELECT STAMP FROM MASTER_T WHERE ID = 201")));
            QVERIFY(raw.next());
            QCOMPARE(raw.value(0).toString(), SQLiteDateTimeString(dt));
            QVERIFY(!raw.value(0).toString().contains(QLatin1Char('T')));
        }
    }

    void declaredKinds_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("kind");
        // For text types this is the length in characters; for DECIMAL(15,2) it is the number of
        // decimals, 2. Other types have 0.
        QTest::addColumn<int>("size");
        QTest::newRow("SMALLINT") << "SMALLINT" << int(ftSmallint) << 0;
        QTest::newRow("INTEGER") << "INTEGER" << int(ftInteger) << 0;
        QTest::newRow("BIGINT") << "BIGINT" << int(ftLargeint) << 0;
        QTest::newRow("DECIMAL") << "DECIMAL(15,2)" << int(ftBCD) << 2;
        QTest::newRow("FLOAT") << "FLOAT" << int(ftFloat) << 0;
        QTest::newRow("VARCHAR") << "VARCHAR(40)" << int(ftWideString) << 40;
        QTest::newRow("CHAR") << "CHAR(3)" << int(ftFixedWideChar) << 3;
        QTest::newRow("DATE") << "DATE" << int(ftDate) << 0;
        QTest::newRow("TIME") << "TIME" << int(ftTime) << 0;
        QTest::newRow("TIMESTAMP") << "TIMESTAMP" << int(ftDateTime) << 0;
        QTest::newRow("MEMO") << "MEMO" << int(ftMemo) << 0;
        QTest::newRow("BLOB") << "BLOB" << int(ftBlob) << 0;
        // The second number decides the kind: 1 makes a memo and 5 a graphic, while a bare BLOB
        // stays a plain one.
        QTest::newRow("BLOB(0,1)") << "BLOB(0,1)" << int(ftMemo) << 0;
        QTest::newRow("BLOB(0,5)") << "BLOB(0,5)" << int(ftGraphic) << 0;
        QTest::newRow("MONEY") << "MONEY" << int(ftCurrency) << 0;
        QTest::newRow("BOOLEAN") << "BOOLEAN" << int(ftBoolean) << 0;
    }

    void declaredKinds()
    {
        if (!sqlite())
            QSKIP("declared kinds are an SQLite matter");
        QFETCH(QString, declared);
        QFETCH(int, kind);
        QFETCH(int, size);
        // The table is left behind by the previous data row, and init does not know it, so it has
        // to go before the next type is declared.
        exec(QStringLiteral("DROP TABLE IF EXISTS KINDS_T"));
        exec(QStringLiteral("CREATE TABLE KINDS_T (K %1)").arg(declared));
        auto q = query(QStringLiteral("SELECT K FROM KINDS_T"));
        q->Open();
        // The table has no rows, so the kind can come only from the declared type and not from a
        // value. Names are compared instead of numbers to make a failure readable.
        QCOMPARE(FieldTypeName(q->FieldByName(QStringLiteral("K")).DataType()), FieldTypeName(TFieldType(kind)));
        QCOMPARE(q->FieldByName(QStringLiteral("K")).Size, size);
    }

    // The counterpart for Firebird, checked on the columns of MASTER_T. Cases shared by both
    // engines count on these kinds being the same ones SQLite derives from its declarations.
    void firebirdKinds()
    {
        if (sqlite())
            QSKIP("Firebird only");
        auto q = query(QStringLiteral("SELECT * FROM MASTER_T"));
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).DataType(), ftInteger);
        QCOMPARE(q->FieldByName(QStringLiteral("ACTIVE")).DataType(), ftSmallint);
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).DataType(), ftWideString);
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).Size, 40);
        QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).DataType(), ftBCD);
        QCOMPARE(q->FieldByName(QStringLiteral("BORN")).DataType(), ftDate);
        QCOMPARE(q->FieldByName(QStringLiteral("STAMP")).DataType(), ftDateTime);
    }

    void forwardOnlyStream()
    {
        exec(QStringLiteral("INSERT INTO MASTER_T (ID, NAME) VALUES (4, 'd')"));
        auto q = query(QStringLiteral("SELECT ID FROM MASTER_T ORDER BY ID"));
        q->CursorType = ctOpenForwardOnly;
        q->Open();
        QVERIFY(q->IsUniDirectional());
        // The rows are not read ahead, so their number is unknown and given as -1. Code that loops
        // up to RecordCount would do nothing here; loop until Eof instead.
        QCOMPARE(q->RecordCount(), -1);
        QList<int> ids;
        while (!q->Eof()) {
            ids << q->FieldByName(QStringLiteral("ID")).AsInteger();
            q->Next();
        }
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
        // Rows passed are not kept, so going back throws, even with First. Closing and opening
        // again is the way to start over.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Prior());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->First());
        QVERIFY(!q->CanModify());
        q->Close();
        q->Open(); // reading again starts over
        QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    }

    void errorClassification()
    {
        auto kindOf = [this](const QString& sql) {
            try {
                exec(sql);
            } catch (const EADOError& e) {
                return e.Kind();
            }
            // Reached only when the statement did not fail. The value -1 is none of the kinds
            // expected below, so a statement that wrongly succeeds fails its comparison.
            return TDBErrorKind(-1);
        };
        QCOMPARE(kindOf(QStringLiteral("INSERT INTO MASTER_T (ID) VALUES (1)")), TDBErrorKind::PrimaryKeyViolation);
        QCOMPARE(kindOf(QStringLiteral("INSERT INTO DETAIL_T VALUES (90, 999, 1)")), TDBErrorKind::ForeignKeyViolation);
        // Master 1 has details 10 and 11. A delete refused for its children has the same kind as
        // an insert without its parent in the line above.
        QCOMPARE(kindOf(QStringLiteral("DELETE FROM MASTER_T WHERE ID = 1")), TDBErrorKind::ForeignKeyViolation);
        QCOMPARE(kindOf(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")), TDBErrorKind::Other);
        // a server or file that cannot be reached
        TADOConnection lost;
        // SQLite would create a missing file but not a missing folder, so the path names a folder
        // that does not exist. For Firebird the string names a port at which no server is
        // expected.
        if (sqlite())
            lost.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/dir/x.db"));
        else
            lost.setConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=127.0.0.1/1:/x.fdb;User ID=SYSDBA;Password=x"));
        try {
            lost.Open();
            QFAIL("opened an unreachable database");
        } catch (const EADOError& e) {
            // The same kind covers a connection that could never be opened, so callers can treat
            // both alike.
            QCOMPARE(e.Kind(), TDBErrorKind::ConnectionLost);
        }
        QVERIFY(!lost.Connected());
    }

    void hookSeesEverySQLiteConnection()
    {
        if (!sqlite())
            QSKIP("SQLite only");
        int calls = 0;
        // The hook is static and applies to connections opened from now on, not to the shared one
        // that is already open.
        TADOConnection::setSQLiteInitHook([&calls](sqlite3*) { ++calls; });
        TADOConnection c;
        c.setConnectionString(m_db.connectionString());
        c.Open();
        // Taken off again before the case ends, because the lambda refers to the local variable
        // calls and later connections would call into a dead frame.
        TADOConnection::setSQLiteInitHook({});
        QCOMPARE(calls, 1);
        QSqlQuery q(c.Database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
        // SQLite keeps foreign key checks as a setting of each connection, so opening must switch
        // them on every time. Without that, the foreign key errors the other cases expect would
        // not come.
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString().toLower(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        // schema work switches foreign keys off on its own connection only
        c.setForeignKeys(false);
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void readOnlyAndStates()
    {
        auto q = query(QStringLiteral("SELECT ID, NAME FROM MASTER_T ORDER BY ID"));
        q->LockType = ltReadOnly;
        q->Open();
        QVERIFY(!q->CanModify());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Edit());
        // Setting a value is refused as well as Edit, so a read-only row cannot be changed by
        // going straight to its field.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("x")));
        // a result of expressions has no table to write to
        auto e = query(QStringLiteral("SELECT COUNT(*) AS N FROM MASTER_T"));
        e->Open();
        // Edit is accepted even though N comes from COUNT and belongs to no table. The refusal
        // comes at the post, and Cancel gives back the counted 3.
        e->Edit();
        e->FieldByName(QStringLiteral("N")).setAsInteger(5);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, e->Post());
        QCOMPARE(e->State(), dsEdit);
        e->Cancel();
        QCOMPARE(e->FieldByName(QStringLiteral("N")).AsInteger(), 3);
    }

    // Values the program stored itself show in a read-only row without a
    // write; a bad name changes nothing, and an edit in progress is refused.
    void storedValuesShownWithoutWrite()
    {
        int changes = 0;
        auto q = query(QStringLiteral("SELECT ID, NAME, STAMP FROM MASTER_T ORDER BY ID"));
        q->LockType = ltReadOnly;
        q->Open();
        q->setRecNo(2);
        q->OnDataChange.add([&](TCustomADODataSet&, TField*) { ++changes; });
        const QDateTime stamp(QDate(2024, 3, 5), QTime(10, 30));
        // Two fields in one call, one of them named in lower case. The dataset is read-only, so
        // this has to work without Edit and leave the state at dsBrowse.
        q->ShowStoredValues({ { QStringLiteral("STAMP"), stamp }, { QStringLiteral("name"), QStringLiteral("Jiný") } });
        QCOMPARE(q->State(), dsBrowse);
        QCOMPARE(q->RecNo(), 2);
        // One notice for the whole call, not one per field, so controls repaint once.
        QCOMPARE(changes, 1);
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Jiný"));
        QCOMPARE(QDateTimeFromDateTime(q->FieldByName(QStringLiteral("STAMP")).AsDateTime()), stamp);
        // Asked of the engine separately: the name shown above was never written.
        auto stored = query(QStringLiteral("SELECT NAME FROM MASTER_T WHERE ID = 2"));
        stored->Open();
        QCOMPARE(stored->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Dvořák"));
        // The good name stands before the bad one. NAME still shows the earlier text afterwards,
        // so the names must be checked before the first value is put in.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
            q->ShowStoredValues({ { QStringLiteral("NAME"), QStringLiteral("x") }, { QStringLiteral("MISSING"), 1 } }));
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Jiný"));
        // The next read gives what the database holds.
        q->Requery();
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Dvořák"));
        auto w = query(QStringLiteral("SELECT ID, NAME FROM MASTER_T ORDER BY ID"));
        w->Open();
        w->Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, w->ShowStoredValues({ { QStringLiteral("NAME"), QStringLiteral("x") } }));
        w->Cancel();
    }

    void resyncCommand()
    {
        auto q = query(QStringLiteral("SELECT D.ID, D.QTY, M.NAME FROM DETAIL_T D JOIN MASTER_T M ON M.ID = D.MASTER_ID "
                                      "ORDER BY D.ID"));
        // The result joins two tables. This names the one that a post writes to, and NAME, which
        // comes from the other, is only shown.
        q->setUniqueTable(QStringLiteral("DETAIL_T"));
        // Reads a single row of the same join again; the ? takes the key of the current row, D.ID.
        q->setResyncCommand(QStringLiteral("SELECT D.ID, D.QTY, M.NAME FROM DETAIL_T D JOIN MASTER_T M ON M.ID = "
                                           "D.MASTER_ID WHERE D.ID = ?"));
        q->Open();
        // Changes the joined table behind the dataset, which still shows the old name.
        exec(QStringLiteral("UPDATE MASTER_T SET NAME = 'Nové jméno' WHERE ID = 1"));
        q->Edit();
        q->FieldByName(QStringLiteral("QTY")).setAsInteger(42);
        q->Post();
        // The row was read again after the post, so the new name appears without reopening the
        // query, while QTY has the value just posted.
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Nové jméno"));
        QCOMPARE(q->FieldByName(QStringLiteral("QTY")).AsInteger(), 42);
        exec(QStringLiteral("UPDATE DETAIL_T SET QTY = 43 WHERE ID = 10"));
        q->Resync();
        QCOMPARE(q->FieldByName(QStringLiteral("QTY")).AsInteger(), 43);
    }

    // ---- values kept exactly

    // 2^53 and 2^53 + 1 are one double: every search and comparison must
    // tell them apart. The neighbour comes first in the order of the rows,
    // so that a search comparing as doubles lands on it.
    void largeIntegerKeys_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qlonglong>("key");
        const qlonglong low = 9007199254740992LL, high = 9007199254740993LL;
        // Each operation runs with both numbers as the key. With only one of them, a search that
        // rounds could still reach the right row by luck.
        for (const char* op : {"Locate", "Lookup", "Filter", "Bookmark after Refresh", "Sort"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 2^53").arg(QLatin1String(op)))) << QString::fromLatin1(op) << low;
            QTest::newRow(qPrintable(QStringLiteral("%1 2^53+1").arg(QLatin1String(op)))) << QString::fromLatin1(op) << high;
        }
    }
    void largeIntegerKeys()
    {
        QFETCH(QString, operation);
        QFETCH(qlonglong, key);
        const qlonglong other = key == 9007199254740992LL ? key + 1 : key - 1;
        exec(QStringLiteral("DELETE FROM BIG_T"));
        // V marks the rows: 1 for the one sought and 2 for its neighbour, so the check at the end
        // tells them apart even if the keys were misread.
        m_conn->Execute(QStringLiteral("INSERT INTO BIG_T (CARD, V) VALUES (?, ?)"), {key, 1});
        m_conn->Execute(QStringLiteral("INSERT INTO BIG_T (CARD, V) VALUES (?, ?)"), {other, 2});
        // Puts the neighbour first in both runs: ascending when the key is the larger number,
        // descending when it is the smaller. For the key 2^53 the row 2^53 + 1 comes first.
        auto q = query(QStringLiteral("SELECT CARD, V FROM BIG_T ORDER BY %1")
                           .arg(key > other ? QStringLiteral("CARD") : QStringLiteral("CARD DESC")));
        // The opposite order to that of the SQL, so the sought row has to become the first. A sort
        // that sees two equal numbers has no reason to swap them.
        if (operation == QLatin1String("Sort"))
            q->Sort = key > other ? QStringLiteral("CARD DESC") : QStringLiteral("CARD");
        q->Open();
        TField& card = q->FieldByName(QStringLiteral("CARD"));
        QCOMPARE(card.DataType(), ftLargeint);
        if (operation == QLatin1String("Locate")) {
            QVERIFY(q->Locate(QStringLiteral("CARD"), key));
        } else if (operation == QLatin1String("Lookup")) {
            QCOMPARE(q->Lookup(QStringLiteral("CARD"), key, QStringLiteral("V")).toInt(), 1);
            // Lookup returns a value without moving, so the current row is still the neighbour and
            // the checks at the end do not apply.
            return;
        } else if (operation == QLatin1String("Filter")) {
            q->setFilter(QStringLiteral("CARD = %1").arg(key));
            q->setFiltered(true);
            QCOMPARE(q->RecordCount(), 1);
        } else if (operation == QLatin1String("Bookmark after Refresh")) {
            // The sought row is the last one. After the refresh the cursor is sent to the
            // neighbour, so only a bookmark that keeps the whole key leads back.
            q->Last();
            const TBookmark bm = q->GetBookmark();
            q->Refresh();
            q->First();
            q->GotoBookmark(bm);
        }
        QCOMPARE(card.AsLargeInt(), key);
        QCOMPARE(q->FieldByName(QStringLiteral("V")).AsInteger(), 1);
    }

    // A change by one in the last bit of a 53-bit mantissa is still a change.
    void largeIntegerEdit()
    {
        exec(QStringLiteral("DELETE FROM BIG_T"));
        m_conn->Execute(QStringLiteral("INSERT INTO BIG_T (CARD, V) VALUES (1, ?)"), {9007199254740992LL});
        auto q = query(QStringLiteral("SELECT * FROM BIG_T"));
        q->Open();
        q->Edit();
        // Compared as doubles, the old and new values are equal, and the post could take the field
        // for unchanged and leave it out of the update.
        q->FieldByName(QStringLiteral("V")).setAsLargeInt(9007199254740993LL);
        q->Post();
        auto check = query(QStringLiteral("SELECT V FROM BIG_T WHERE CARD = 1"));
        check->Open();
        QCOMPARE(check->FieldByName(QStringLiteral("V")).AsLargeInt(), 9007199254740993LL);
    }

    // An Integer field holds 32 bits: a larger value is refused, never wrapped.
    void integerRange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<bool>("refused");
        // Cut to 32 bits, this would become 705032704, a believable but wrong number; hence the
        // exception. The two limits themselves have to pass.
        QTest::newRow("Integer 5000000000") << "N" << 5000000000LL << true;
        QTest::newRow("Integer -2147483649") << "N" << -2147483649LL << true;
        QTest::newRow("Integer 2147483647") << "N" << 2147483647LL << false;
        QTest::newRow("Integer -2147483648") << "N" << -2147483648LL << false;
        // The same for 16 bits, where 40000 would wrap to -25536.
        QTest::newRow("Smallint 40000") << "S" << 40000LL << true;
        QTest::newRow("Smallint -32768") << "S" << -32768LL << false;
        QTest::newRow("BIGINT 5000000000") << "V" << 5000000000LL << false;
    }
    void integerRange()
    {
        QFETCH(QString, field);
        QFETCH(qlonglong, value);
        QFETCH(bool, refused);
        exec(QStringLiteral("DELETE FROM BIG_T"));
        exec(QStringLiteral("INSERT INTO BIG_T (CARD, V, N, S) VALUES (1, 7, 7, 7)"));
        auto q = query(QStringLiteral("SELECT * FROM BIG_T"));
        q->Open();
        q->Edit();
        TField& f = q->FieldByName(field);
        if (refused) {
            // Refused when the value is set, not at the post, so the caller learns which field was
            // wrong. The field keeps its earlier 7.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.setAsLargeInt(value));
            QCOMPARE(f.AsLargeInt(), 7);
            q->Cancel();
            return;
        }
        f.setAsLargeInt(value);
        q->Post();
        auto check = query(QStringLiteral("SELECT %1 FROM BIG_T").arg(field));
        check->Open();
        QCOMPARE(check->FieldByName(field).AsLargeInt(), value);
    }

    // SQLite keeps any integer in an INTEGER column; the dataset reads it whole.
    void wideValueInIntegerColumn()
    {
        if (!sqlite())
            QSKIP("Firebird refuses the value itself");
        exec(QStringLiteral("DELETE FROM BIG_T"));
        exec(QStringLiteral("INSERT INTO BIG_T (CARD, N) VALUES (1, 5000000000)"));
        auto q = query(QStringLiteral("SELECT N FROM BIG_T"));
        q->Open();
        // The column is declared INTEGER, which otherwise gives ftInteger. The stored value does
        // not fit that, so the field becomes a large integer.
        QCOMPARE(q->FieldByName(QStringLiteral("N")).DataType(), ftLargeint);
        QCOMPARE(q->FieldByName(QStringLiteral("N")).AsLargeInt(), 5000000000LL);
        // Takes effect at the next Open, which reads row by row and so cannot look through all
        // values beforehand. The number must come out whole on this path too.
        q->CursorType = ctOpenForwardOnly;
        q->Close();
        q->Open();
        QCOMPARE(q->FieldByName(QStringLiteral("N")).AsLargeInt(), 5000000000LL);
    }

    // A field cleared on insert stores NULL; one left alone takes the default.
    void insertKeepsClearedNull_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("cleared") << true;
        QTest::newRow("left alone") << false;
    }
    void insertKeepsClearedNull()
    {
        QFETCH(bool, cleared);
        exec(QStringLiteral("DELETE FROM DEFAULTS_T"));
        auto q = query(QStringLiteral("SELECT * FROM DEFAULTS_T"));
        q->Open();
        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        // N reads as null in the new row either way, so the dataset has to remember that it was
        // cleared. Only then may the insert send NULL for it; otherwise the column is left out and
        // the engine puts in 7.
        if (cleared)
            q->FieldByName(QStringLiteral("N")).Clear();
        q->Post();
        auto check = query(QStringLiteral("SELECT N, T FROM DEFAULTS_T WHERE ID = 1"));
        check->Open();
        QCOMPARE(check->FieldByName(QStringLiteral("N")).IsNull(), cleared);
        if (!cleared)
            QCOMPARE(check->FieldByName(QStringLiteral("N")).AsInteger(), 7);
        // T is never touched, so its default applies in both runs, also next to a field that was
        // cleared.
        QCOMPARE(check->FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("x"));
    }

    // Scaled decimals store what Firebird stores, so that SQL sums and
    // comparisons agree between the engines.
    void decimalsRoundedToScale_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("literal");
        // In doubles this sum is slightly more than 0.3 and not equal to it. Rounded to the two
        // decimals of the column it becomes the same double as 0.3.
        QTest::newRow("DECIMAL 0.1 + 0.2") << "D" << 0.1 + 0.2 << 0.3 << "0.3";
        QTest::newRow("NUMERIC 0.1 + 0.2") << "N" << 0.1 + 0.2 << 0.3 << "0.3";
        QTest::newRow("DECIMAL -(0.1 + 0.2)") << "D" << -(0.1 + 0.2) << -0.3 << "-0.3";
        QTest::newRow("NUMERIC 10.004") << "N" << 10.004 << 10.0 << "10";
    }
    void decimalsRoundedToScale()
    {
        QFETCH(QString, column);
        QFETCH(double, value);
        QFETCH(double, stored);
        QFETCH(QString, literal);
        exec(QStringLiteral("DELETE FROM DECIMALS_T"));
        auto q = query(QStringLiteral("SELECT * FROM DECIMALS_T"));
        q->Open();
        q->Append();
        q->FieldByName(QStringLiteral("ID")).setAsInteger(1);
        q->FieldByName(column).setAsFloat(value);
        // Already rounded when set, before the post, so the screen shows what will be stored.
        QCOMPARE(q->FieldByName(column).AsFloat(), stored);
        q->Post();
        // The engine compares the stored value with a literal. If the unrounded sum were stored,
        // SQLite would find no row for 0.3.
        auto check = query(QStringLiteral("SELECT %1 FROM DECIMALS_T WHERE %1 = %2").arg(column, literal));
        check->Open();
        QCOMPARE(check->RecordCount(), 1);
        QCOMPARE(check->FieldByName(column).AsFloat(), stored);
        QCOMPARE(check->FieldByName(column).DataType(), ftBCD);
    }

    // A fixed-width key stored with its padding by another writer.
    void paddedCharKey_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("edited") << false;
        QTest::newRow("deleted") << true;
    }
    void paddedCharKey()
    {
        QFETCH(bool, remove);
        exec(QStringLiteral("DELETE FROM PADDED_T"));
        // Written by direct SQL with three trailing spaces. SQLite keeps the text just so, without
        // regard to the declared width of 25.
        exec(QStringLiteral("INSERT INTO PADDED_T (NAME, N) VALUES ('KUCHARI   ', 1)"));
        auto q = query(QStringLiteral("SELECT * FROM PADDED_T"));
        q->Open();
        // The field shows the name without its padding, so the text shown is not always the text
        // stored as the key.
        QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("KUCHARI"));
        if (remove) {
            // The delete has to find its row by the key. SQLite does not treat the name with and
            // without trailing spaces as equal, so a condition built from the shown text would
            // match nothing. The edit below meets the same question.
            q->Delete();
            QCOMPARE(count(QStringLiteral("PADDED_T")), 0);
            return;
        }
        q->Edit();
        q->FieldByName(QStringLiteral("N")).setAsInteger(2);
        q->Post();
        auto check = query(QStringLiteral("SELECT N FROM PADDED_T"));
        check->Open();
        QCOMPARE(check->FieldByName(QStringLiteral("N")).AsInteger(), 2);
    }

    // A forward-only read holds nothing that fails the writes of its own
    // connection after another connection has committed.
    void forwardOnlyReadLetsWritesThrough_data()
    {
        QTest::addColumn<int>("location");
        QTest::newRow("client cursor") << int(clUseClient);
        QTest::newRow("server cursor") << int(clUseServer);
    }
    void forwardOnlyReadLetsWritesThrough()
    {
        QFETCH(int, location);
        exec(QStringLiteral("DELETE FROM NOKEY_T"));
        for (int i = 1; i <= 5; ++i)
            m_conn->Execute(QStringLiteral("INSERT INTO NOKEY_T (TXT, N) VALUES ('read', ?)"), {i});
        // A second connection to the same database plays another program that commits while the
        // read is under way.
        TADOConnection other;
        other.setConnectionString(m_db.connectionString());
        other.Open();
        // The condition leaves out the rows marked 'own', which this connection writes during the
        // loop.
        auto q = query(QStringLiteral("SELECT N FROM NOKEY_T WHERE TXT = 'read' ORDER BY N"));
        q->CursorType = ctOpenForwardOnly;
        q->CursorLocation = TCursorLocation(location);
        q->Open();
        QList<int> read;
        while (!q->Eof()) {
            read << q->FieldByName(QStringLiteral("N")).AsInteger();
            // The other connection commits first, then this one writes. In SQLite a connection
            // still reading from an older state of the database may not start writing, so the
            // forward-only read must not keep such a state open.
            other.Execute(QStringLiteral("INSERT INTO NOKEY_T (TXT, N) VALUES ('read', 100)"));
            m_conn->Execute(QStringLiteral("INSERT INTO NOKEY_T (TXT, N) VALUES ('own', ?)"), {read.last()});
            // Writes once more inside an explicit transaction, since that path starts the write
            // differently from a single statement.
            m_conn->BeginTrans();
            m_conn->Execute(QStringLiteral("UPDATE NOKEY_T SET N = N + 10 WHERE TXT = 'own'"));
            m_conn->CommitTrans();
            q->Next();
        }
        // the rows as they were when the read began
        QCOMPARE(read, (QList<int>{1, 2, 3, 4, 5}));
        // Five rows from the start and, in each of the five passes, one from the other connection
        // and one from this one: 5 + 5 + 5.
        QCOMPARE(count(QStringLiteral("NOKEY_T")), 15);
    }

    // Qt ties a database connection to one thread. The query here is given the shared
    // TADOConnection in another thread and still has to work, seeing the three rows that init
    // stored.
    void threadsGetTheirOwnConnection()
    {
        int fromThread = -1;
        QString error;
        std::unique_ptr<QThread> th(QThread::create([&] {
            // An exception must not leave the thread's function, as that would end the program.
            // Its message is carried out and compared in the main thread.
            try {
                TADOQuery q;
                q.setConnection(m_conn.get());
                q.SQL().setText(QStringLiteral("SELECT COUNT(*) AS N FROM MASTER_T"));
                q.Open();
                fromThread = q.FieldByName(QStringLiteral("N")).AsInteger();
            } catch (const Exception& e) {
                error = e.Message();
            }
        }));
        th->start();
        // The thread writes to fromThread and error by reference, so both may be read only after
        // it has ended. If it never got a result, fromThread is still -1.
        th->wait();
        QCOMPARE(error, QString());
        QCOMPARE(fromThread, 3);
    }
};

// The application object has to exist before the drivers are loaded and stays for both runs. The
// arguments go to both, so a case chosen on the command line runs on each engine.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // In a block of its own, so the SQLite database is closed and removed before the Firebird
        // run begins.
        DataSetTest sqlite(TestDatabase::SQLite);
        status |= QTest::qExec(&sqlite, argc, argv);
    }
    {
        DataSetTest firebird(TestDatabase::Firebird);
        // qExec returns 0 when nothing failed. Joined with |=, a failure on either engine keeps
        // the result non-zero, but the result is no count of failures.
        status |= QTest::qExec(&firebird, argc, argv);
    }
    return status;
}

#include "tst_dataset.moc"
