/*
 * Tests how TDataSetMover counts and walks the records of a dataset, either all of them or only
 * the rows selected in a grid. The test slots build their own six-row database, open a query on
 * it, and where a selection matters wrap the query in a Grid and mark rows. They then drive the
 * mover and compare the visited IDs, the count and the Eof and Bof flags with fixed values. The
 * mover, the grid and the query share one cursor, so moving it through the query directly also
 * changes where the mover continues.
 */
#include "frame/DBMover.h"

#include "platform/data/ADOConnection.h"
#include "platform/ui/DBGrids.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Ids = QList<int>;

// Queries handed out by query() point at this object's connection, so a Database has to outlive
// them; the tests declare it first for that reason.
class Database {
public:
    Database()
    {
        connection.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                           .arg(dir.filePath(QStringLiteral("m.db"))));
        connection.Open();
        connection.Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(20))"));
        for (int id = 1; id <= 6; ++id)
            connection.Execute(QStringLiteral("INSERT INTO OSOBY (ID, JMENO) VALUES (?, ?)"),
                { id, QStringLiteral("Osoba %1").arg(id) });
    }
    // Pass open = false when parameters or the cursor location must be set before the query runs.
    std::unique_ptr<TADOQuery> query(const QString& sql, bool open = true)
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(&connection);
        q->SQL().setText(sql);
        if (open)
            q->Open();
        return q;
    }
    // Declared before the connection so that it is destroyed after it: the database file is closed
    // before its directory is removed.
    QTemporaryDir dir;
    TADOConnection connection;
};

// A grid over the query with rows selected by the user in the given order.
struct Grid {
    Grid(TADOQuery* q)
        : source(q)
    {
        grid.setDataSource(&source);
        // Without dgMultiSelect the grid would not keep several rows selected at once.
        grid.setOptions(grid.Options() | dgRowSelect | dgMultiSelect);
    }
    // Marking a row means moving the dataset's cursor to it, so the cursor ends on the last ID
    // given. Tests that need another current record must call Locate afterwards. A failed QVERIFY
    // leaves only this function, not the calling test.
    void select(const Ids& ids)
    {
        for (int id : ids) {
            QVERIFY(source.DataSet()->Locate(QStringLiteral("ID"), id));
            grid.SelectedRows().setCurrentRowSelected(true);
        }
    }
    TDataSource source;
    TDBGrid grid;
};

int currentId(TDataSetMover& m)
{
    return m.SourceDataset()->FieldByName(QStringLiteral("ID")).AsInteger();
}

// The records a whole walk visits; a runaway walk stops at 20.
Ids walkForward(TDataSetMover& m)
{
    Ids out;
    for (m.MoveFirst(); !m.Eof() && out.size() < 20; m.MoveNext())
        out << currentId(m);
    return out;
}

// The ID is read before each move, because Bof turns true only when MovePrior finds nothing
// further back, not on arrival at the first record.
Ids walkBackward(TDataSetMover& m)
{
    Ids out;
    for (m.MoveLast(); !m.Bof() && out.size() < 20; m.MovePrior())
        out << currentId(m);
    return out;
}

// Only Exception is caught; anything else propagates to the caller. The fallback text makes a
// comparison fail visibly when nothing was thrown.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestDataSetMover : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectedRows_data()
    {
        QTest::addColumn<Ids>("selected"); // in the order of selecting
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<Ids>("forward");
        QTest::addColumn<Ids>("backward");
        // With an empty selection the current record stands in for it, so the count is 1 and both
        // walks yield only ID 4.
        QTest::newRow("none selected: the current record") << Ids {} << 4 << 1 << Ids { 4 } << Ids { 4 };
        QTest::newRow("one selected, current elsewhere") << Ids { 3 } << 6 << 1 << Ids { 3 } << Ids { 3 };
        QTest::newRow("three selected in record order")
            << Ids { 2, 4, 5 } << 1 << 3 << Ids { 2, 4, 5 } << Ids { 5, 4, 2 };
        // Selecting 5, 4, 2 still walks forward as 2, 4, 5: the dataset's order decides, not the
        // order of selecting.
        QTest::newRow("three selected backwards") << Ids { 5, 4, 2 } << 1 << 3 << Ids { 2, 4, 5 } << Ids { 5, 4, 2 };
        QTest::newRow("three selected mixed") << Ids { 4, 6, 1 } << 3 << 3 << Ids { 1, 4, 6 } << Ids { 6, 4, 1 };
        QTest::newRow("all six") << Ids { 6, 1, 5, 2, 4, 3 } << 1 << 6 << Ids { 1, 2, 3, 4, 5, 6 }
                                 << Ids { 6, 5, 4, 3, 2, 1 };
    }
    void selectedRows()
    {
        QFETCH(Ids, selected);
        QFETCH(int, current);
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY ORDER BY ID"));
        Grid g(q.get());
        g.select(selected);
        // Has to follow select(), which leaves the cursor on the last selected row.
        QVERIFY(q->Locate(QStringLiteral("ID"), current));
        TDataSetMover m(q.get(), &g.grid);
        // A new mover covers all rows until SetRecordIncluding(true) is called.
        QVERIFY(!m.OnlySelected());
        m.SetRecordIncluding(true);
        QFETCH(int, count);
        QFETCH(Ids, forward);
        QFETCH(Ids, backward);
        QCOMPARE(m.GetIncludedRecordCount(), count);
        QCOMPARE(walkForward(m), forward);
        QVERIFY(m.Eof());
        QCOMPARE(walkBackward(m), backward);
        QVERIFY(m.Bof());
    }

    void selectedRows_emptyDataSet()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY WHERE ID > 100"));
        Grid g(q.get());
        auto m = TDataSetMover::CreateCustom(q.get(), &g.grid);
        m->SetRecordIncluding(true);
        m->MoveFirst();
        QVERIFY(m->Eof());
        QVERIFY(m->Bof());
        QCOMPARE(walkForward(*m), Ids {});
        m->MoveLast();
        QVERIFY(m->Bof());
        QVERIFY(m->Eof());
    }

    void selectedRows_currentOutsideSelection()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY ORDER BY ID"));
        Grid g(q.get());
        g.select({ 5, 2 });
        TDataSetMover m(q.get(), &g.grid);
        m.SetRecordIncluding(true);
        m.MoveFirst();
        // Row 5 was selected first, but 2 comes first in the dataset.
        QCOMPARE(currentId(m), 2);
        // The user moved the cursor off the selection: forwards the walk
        // goes on with the first selected row, backwards it ends.
        QVERIFY(q->Locate(QStringLiteral("ID"), 3));
        m.MoveNext();
        QVERIFY(!m.Eof());
        // From 3 the walk restarts at 2, rather than going on to 5, the next selected row after
        // the cursor.
        QCOMPARE(currentId(m), 2);
        QVERIFY(q->Locate(QStringLiteral("ID"), 3));
        m.MovePrior();
        QVERIFY(m.Bof());
        // Row 2 is selected and lies before 3, yet MovePrior only reports Bof and leaves the
        // cursor where it was.
        QCOMPARE(currentId(m), 3);
    }

    void selectedRows_deletedRowIsSkipped()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY ORDER BY ID"));
        Grid g(q.get());
        g.select({ 2, 4, 6 });
        TDataSetMover m(q.get(), &g.grid);
        m.SetRecordIncluding(true);
        QVERIFY(q->Locate(QStringLiteral("ID"), 4));
        // The row is deleted after being selected, so the selection of three shrinks to the two
        // rows that still exist.
        q->Delete();
        QCOMPARE(m.GetIncludedRecordCount(), 2);
        QCOMPARE(walkForward(m), (Ids { 2, 6 }));
    }

    void selectedRows_withoutGrid()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY"));
        TDataSetMover m(q.get(), nullptr);
        m.SetRecordIncluding(true);
        const QString oneLine = QStringLiteral("Ve třídě TDataSetMover není přiřazen DBGrid");
        // MoveFirst alone adds a second line to the message; the other calls give just the first.
        QCOMPARE(errorOf([&] { m.MoveFirst(); }),
            oneLine + QStringLiteral("\rNelze proto procházet pouze vybranými záznamy!"));
        QCOMPARE(errorOf([&] { m.MoveLast(); }), oneLine);
        QCOMPARE(errorOf([&] { m.MoveNext(); }), oneLine);
        QCOMPARE(errorOf([&] { m.MovePrior(); }), oneLine);
        QCOMPARE(errorOf([&] { m.GetIncludedRecordCount(); }), oneLine);
        // Whole datasets need no grid.
        m.SetRecordIncluding(false);
        QCOMPARE(m.GetIncludedRecordCount(), 6);
        QCOMPARE(walkForward(m), (Ids { 1, 2, 3, 4, 5, 6 }));
    }

    void allRows()
    {
        Database db;
        // Descending order shows that the walk follows the query's order and not the ID values.
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY ORDER BY ID DESC"));
        Grid g(q.get());
        g.select({ 2, 3 }); // ignored when walking all rows
        TDataSetMover m(q.get(), &g.grid);
        QCOMPARE(m.GetIncludedRecordCount(), 6);
        QCOMPARE(walkForward(m), (Ids { 6, 5, 4, 3, 2, 1 }));
        QVERIFY(m.Eof());
        QVERIFY(!m.Bof());
        QCOMPARE(walkBackward(m), (Ids { 1, 2, 3, 4, 5, 6 }));
        QVERIFY(m.Bof());
        QVERIFY(!m.Eof());
        // The end flags are the dataset's own after each move.
        const std::function<void()> moves[] = { [&] { m.MoveLast(); }, [&] { m.MovePrior(); }, [&] { m.MoveNext(); },
            [&] { m.MoveNext(); }, [&] { m.MoveFirst(); }, [&] { m.MovePrior(); } };
        // Starting on the first row, the moves go to the last row, one back, to the last again,
        // past the end, to the first and before the start, so both flags are checked when set and
        // when clear.
        for (const auto& move : moves) {
            move();
            QCOMPARE(m.Eof(), q->Eof());
            QCOMPARE(m.Bof(), q->Bof());
        }
    }

    void allRows_emptyDataSet()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY WHERE ID = 0"));
        TDataSetMover m(q.get(), nullptr);
        QCOMPARE(m.GetIncludedRecordCount(), 0);
        m.MoveFirst();
        QVERIFY(m.Eof());
        QVERIFY(m.Bof());
        QCOMPARE(walkForward(m), Ids {});
    }

    void allRows_serverSideCount()
    {
        Database db;
        auto q = db.query(QStringLiteral("SELECT * FROM OSOBY WHERE ID > :od ORDER BY ID"), false);
        // The value and the cursor location must be in place before Open.
        q->Parameters().ParamByName(QStringLiteral("od")).Value = 2;
        q->CursorLocation = clUseServer;
        q->Open();
        // Rows added since the open are counted by the COUNT query.
        db.connection.Execute(QStringLiteral("INSERT INTO OSOBY (ID, JMENO) VALUES (7, 'Nová')"));
        TDataSetMover m(q.get(), nullptr);
        // The query opened on IDs 3 to 6, four rows; the added 7 makes five, so the count also
        // respects the parameter value.
        QCOMPARE(m.GetIncludedRecordCount(), 5);

        auto bad = db.query(QStringLiteral("SELECT * FROM NEEXISTUJE"), false);
        bad->CursorLocation = clUseServer;
        TDataSetMover failing(bad.get(), nullptr);
        // The table does not exist, and the failed count comes back as -1 instead of an exception.
        QCOMPARE(failing.GetIncludedRecordCount(), -1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestDataSetMover)
#include "tst_datasetmover.moc"
