/*
 * Drives a form with two lists, people outside a group on the left and its members on the right,
 * against a database file in a temporary directory. The test form's move overrides write to
 * CLENOVE and log their calls in g_log, so a test can compare the order of calls with the rows
 * left in the table. A form copies g_knobs when it is constructed, so the knobs must be set before
 * form() is called. CLENOVE, the log and the knobs are reset before each test, while the six rows
 * of OSOBY serve the whole run.
 */
#include "frame/AShiftBrws.h"
#include "frame/AShiftForm.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/GProgress.h"
#include "foundation/ui/GSysUtilUI.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Ids = QList<int>;

QTemporaryDir* g_dir = nullptr;
TADOConnection* g_connection = nullptr;
// Everything the test form does, in order.
QStringList g_log;

// What the next test form does.
struct Knobs {
    int failAt = 0; // the move of this record (1-based) raises
    int stornoAt = 0; // Storno is pressed during the move of this record
    bool canMove = true;
    bool tableOnLeft = false; // the left side is designed as a table
    QString leftFilter, rightFilter;
};
Knobs g_knobs;

// Asks the database with a query of its own, so the result shows what was really written and not
// what a form's dataset still holds. The SQL must return a column named ID.
Ids ids(const QString& sql)
{
    TADOQuery q;
    q.setConnection(g_connection);
    q.SQL().setText(sql);
    q.Open();
    Ids out;
    for (; !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("ID")).AsInteger();
    return out;
}

// OSOBA is renamed because ids() reads a field called ID. The sorting makes the result independent
// of the order in which members were added.
Ids members()
{
    return ids(QStringLiteral("SELECT OSOBA AS ID FROM CLENOVE ORDER BY OSOBA"));
}

// Walks the browser's own dataset, so the result reflects its filter and its last refresh. The
// position is put back afterwards because a move without marked rows takes the current row, and a
// check must not change which one that is.
Ids shown(TAbstractBrowser* b)
{
    Ids out;
    TCustomADODataSet* ds = b->mainDataSet();
    const TBookmark at = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QStringLiteral("ID")).AsInteger();
    if (!at.isNull() && ds->BookmarkValid(at))
        ds->GotoBookmark(at);
    return out;
}

// Marks rows by making each one current first, so the last id of the list stays the current row.
// The order of the ids does not decide the order of a move: rows marked as 5, 2 are later walked
// as 2, 5. The function returns void because QVERIFY leaves it with a plain return.
void select(TAbstractNestedShiftBrowser* b, const Ids& rows)
{
    for (int id : rows) {
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("ID"), id));
        b->DBGrid->SelectedRows().setCurrentRowSelected(true);
    }
}

// Members of one group: people not in it on the left, members on the right.
class TTestShiftForm : public TAbstractShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTestShiftForm")
public:
    TTestShiftForm(QWidget* owner, TGConfigurationContainer* ccf, TDataSource* master)
        : TAbstractShiftForm(owner, ccf, master)
        , knobs(g_knobs)
    {
        // A table has no SQL text to bind to a master. This variant serves
        // detailDataSetMustBeAQuery(), which expects the form to reject it.
        if (knobs.tableOnLeft) {
            auto* t = createDataSet<TADOTable>(QStringLiteral("T_Left"));
            t->setConnection(g_connection);
            t->setTableName(QStringLiteral("OSOBY"));
            LeftDataSource->setDataSet(t);
        } else {
            // The left query is the complement of the right one, so a person shows up on exactly
            // one side and a move is a single insert into or delete from CLENOVE. Both are sorted
            // by ID, which makes the order of a walk predictable. The right query uses table
            // aliases, so a filter for that side has to say O.ID.
            LeftDataSource->setDataSet(
                query(QStringLiteral("SELECT * FROM OSOBY WHERE ID NOT IN (SELECT OSOBA FROM CLENOVE) ORDER BY ID")));
        }
        RightDataSource->setDataSet(
            query(QStringLiteral("SELECT O.ID, O.JMENO FROM OSOBY O JOIN CLENOVE C ON C.OSOBA = O.ID ORDER BY O.ID")));
    }
    // A copy of its own, so a test can change the filters of a living form, as staticFilters()
    // does, without touching g_knobs.
    Knobs knobs;
    int moved = 0;
    int refreshes = 0;

    // Both directions share move(): the source list supplies the ID of its current record, which
    // becomes the one parameter of the SQL.
    void moveRecordRight() override { move(LeftBrowser, QStringLiteral("INSERT INTO CLENOVE (OSOBA) VALUES (?)")); }
    void moveRecordLeft() override { move(RightBrowser, QStringLiteral("DELETE FROM CLENOVE WHERE OSOBA = ?")); }
    void getLeftStaticFilter(QString& filter) override { filter = knobs.leftFilter; }
    void getRightStaticFilter(QString& filter) override { filter = knobs.rightFilter; }
    // The flags are logged as 1 or 0. "can 1 0" means selected rows going right, "can 0 1" means
    // all rows going left.
    bool canMoveRecords(bool onlySelected, bool toLeft) override
    {
        g_log << QStringLiteral("can %1 %2").arg(onlySelected).arg(toLeft);
        return knobs.canMove;
    }
    // Logged after a walk that was cut short by an error or by Storno too, but not after a refusal
    // by canMoveRecords().
    void afterMoveRecords(bool onlySelected, bool toLeft) override
    {
        g_log << QStringLiteral("after %1 %2").arg(onlySelected).arg(toLeft);
    }
    // Counts the calls and still runs the inherited refresh, without which the lists would go on
    // showing the rows from before the move.
    void RefreshDataSets() override
    {
        ++refreshes;
        TAbstractShiftForm::RefreshDataSets();
    }

private:
    TADOQuery* query(const QString& sql)
    {
        auto* q = createDataSet<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(g_connection);
        q->SQL().setText(sql);
        // The lists show the fields that the designed dataset keeps.
        q->AddField(QStringLiteral("ID"), ftInteger);
        q->AddField(QStringLiteral("JMENO"), ftString, 20);
        return q;
    }
    // The ID is logged before anything can go wrong, so a record whose move fails appears in g_log
    // but not in CLENOVE.
    void move(TAbstractNestedShiftBrowser* from, const QString& sql)
    {
        ++moved;
        const int id = from->mainDataSet()->FieldByName(QStringLiteral("ID")).AsInteger();
        g_log << QString::number(id);
        // The counter is raised before these comparisons, so the first record is number 1 and the
        // default knob value 0 matches none. The click does not skip the rest of the method: this
        // record is still written, and the walk ends before the next one.
        if (moved == knobs.stornoAt)
            moveProgress()->ButtonStorno->click();
        // Thrown before the SQL runs, so the failing record stays on its side.
        if (moved == knobs.failAt)
            throw Exception(QStringLiteral("Záznam %1 nelze přesunout.").arg(id));
        g_connection->Execute(sql, { id });
    }
};

// Another shift form, whose lists must not take part in the first one's drags.
class TOtherShiftForm : public TTestShiftForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TOtherShiftForm")
public:
    using TTestShiftForm::TTestShiftForm;
};

// A list without named filters, as the filter units give it.
class NoNamedFilters : public IBrowserFilter {
public:
    int GetFiltersList(QStringList&) const override { return -1; }
    QString GetActualFilter() const override { return {}; }
    void SetActualFilter(const QString&) override { }
    void ExecuteListFilterDialog(TGConfigurationContainer*) override { }
    QString GetQueryFilter(const QString&, const TGConfigurationContainer*) const override { return {}; }
};

// Returns the message of an Exception thrown by the call; other exception types pass through to
// the test. The marker text lets a caller tell a call that did not throw from one with an
// unexpected message.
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

// The dialog service and the configuration container are replaced before each test, so neither
// messages nor a stored panel ratio carry over to the next one. The connection stays the same
// throughout.
class TestShiftForm : public QObject {
    Q_OBJECT

    std::shared_ptr<TScriptedDialogService> dialogs;
    TGContainerPtr ccf;

    // The caller owns the form. It works directly on ccf, so its settings, such as PanelsRatio,
    // can be read and written there by the test, and ccf has to outlive it.
    std::unique_ptr<TTestShiftForm> form()
    {
        return std::unique_ptr<TTestShiftForm>(TAbstractShiftForm::Create<TTestShiftForm>(nullptr, ccf.get(), nullptr));
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

private Q_SLOTS:
    // The people are inserted once for the whole run. A test that changes OSOBY has to put the row
    // back, as postAndCancelOverAControl() does, or later tests will see the change.
    void initTestCase()
    {
        g_dir = new QTemporaryDir;
        g_connection = new TADOConnection;
        g_connection->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                              .arg(g_dir->filePath(QStringLiteral("s.db"))));
        g_connection->Open();
        g_connection->Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(20))"));
        g_connection->Execute(QStringLiteral("CREATE TABLE CLENOVE (OSOBA INTEGER PRIMARY KEY)"));
        for (int id = 1; id <= 6; ++id)
            g_connection->Execute(QStringLiteral("INSERT INTO OSOBY (ID, JMENO) VALUES (?, ?)"),
                { id, QStringLiteral("Osoba %1").arg(id) });
    }
    void cleanupTestCase()
    {
        // The connection goes first because its database file lies in the directory that
        // QTemporaryDir removes when it is deleted.
        delete g_connection;
        delete g_dir;
    }
    void init()
    {
        g_connection->Execute(QStringLiteral("DELETE FROM CLENOVE"));
        g_log.clear();
        g_knobs = Knobs();
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        ccf = TGConfigurationContainer::Create();
        // The filters made here add no condition to the query, so what a list shows depends on its
        // own SQL and the static filter alone.
        SetBrowserFilterFactory([](const QString&, int, const QString&, TCustomADODataSet*,
                                    TGConfigurationContainer*) -> std::unique_ptr<IBrowserFilter> {
            return std::make_unique<NoNamedFilters>();
        });
    }
    // Both settings are global, so they are taken back here instead of being left for code that
    // runs after the test.
    void cleanup()
    {
        SetBrowserFilterFactory(nullptr);
        SetDialogService(nullptr);
    }

    // The row with ID 3 is made current but not marked. The move for selected rows then falls back
    // to the current row, and the hooks still receive onlySelected as 1.
    void moveSelectedWithoutMarkedRowMovesTheCurrentRow()
    {
        auto f = form();
        QCOMPARE(shown(f->LeftBrowser), (Ids { 1, 2, 3, 4, 5, 6 }));
        QVERIFY(f->LeftBrowser->mainDataSet()->Locate(QStringLiteral("ID"), 3));
        f->A_MoveRight->trigger();
        QCOMPARE(g_log, (QStringList { "can 1 0", "3", "after 1 0" }));
        QCOMPARE(members(), Ids { 3 });
        QCOMPARE(f->refreshes, 1);
        QCOMPARE(shown(f->LeftBrowser), (Ids { 1, 2, 4, 5, 6 }));
        QCOMPARE(shown(f->RightBrowser), Ids { 3 });
        QVERIFY(dialogs->messages.isEmpty());
    }

    void moveFromEmptyList_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("selected") << false;
        QTest::newRow("all") << true;
    }
    // An accepted move with nothing to walk still refreshes once. That sets it apart from a
    // refused move, which does not refresh at all.
    void moveFromEmptyList()
    {
        QFETCH(bool, all);
        auto f = form();
        QCOMPARE(shown(f->RightBrowser), Ids {});
        all ? f->A_MoveAllLeft->trigger() : f->A_MoveLeft->trigger();
        QCOMPARE(f->moved, 0);
        QCOMPARE(f->refreshes, 1);
        QCOMPARE(members(), Ids {});
        QCOMPARE(shown(f->LeftBrowser), (Ids { 1, 2, 3, 4, 5, 6 }));
        QVERIFY(dialogs->messages.isEmpty());
    }

    // Each button walks its own side with the arguments of its direction.
    void theFourMoves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Ids>("membersBefore");
        QTest::addColumn<Ids>("leftSelected");
        QTest::addColumn<Ids>("rightSelected");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<Ids>("membersAfter");
        QTest::newRow("selected right") << "A_MoveRight" << Ids { 1 } << Ids { 5, 2 } << Ids { 1 }
                                        << QStringList { "can 1 0", "2", "5", "after 1 0" } << Ids { 1, 2, 5 };
        // Row 3 is marked, yet 2, 3, 5 and 6 all move: the variant for all records ignores the
        // marks.
        QTest::newRow("all right") << "A_MoveAllRight" << Ids { 1, 4 } << Ids { 3 } << Ids {}
                                   << QStringList { "can 0 0", "2", "3", "5", "6", "after 0 0" }
                                   << Ids { 1, 2, 3, 4, 5, 6 };
        QTest::newRow("selected left") << "A_MoveLeft" << Ids { 2, 4, 5, 6 } << Ids { 3 } << Ids { 6, 5 }
                                       << QStringList { "can 1 1", "5", "6", "after 1 1" } << Ids { 2, 4 };
        QTest::newRow("all left") << "A_MoveAllLeft" << Ids { 2, 3 } << Ids { 1 } << Ids { 3 }
                                  << QStringList { "can 0 1", "2", "3", "after 0 1" } << Ids {};
    }
    // In "selected left", people 2, 4, 5 and 6 start as members and 6 and 5 are marked. The walk
    // follows the list, so the log has 5 before 6, and 2 and 4 remain members. The mark on 3 in
    // the left list plays no part.
    void theFourMoves()
    {
        QFETCH(QString, action);
        QFETCH(Ids, membersBefore);
        QFETCH(Ids, leftSelected);
        QFETCH(Ids, rightSelected);
        // Members are added before the form exists, so its lists already show them when the rows
        // are marked.
        for (int id : membersBefore)
            g_connection->Execute(QStringLiteral("INSERT INTO CLENOVE (OSOBA) VALUES (?)"), { id });
        auto f = form();
        // The selection on the side the move does not walk is ignored.
        select(f->LeftBrowser, leftSelected);
        select(f->RightBrowser, rightSelected);
        // The action is looked up by object name, so the names in the data rows must match those
        // the form gives its actions.
        f->findChild<QAction*>(action)->trigger();
        QTEST(g_log, "log");
        QTEST(members(), "membersAfter");
        QCOMPARE(f->refreshes, 1);
    }

    // Rows 5, 2 and 4 are walked as 2, 4, 5. The second move fails, so 4 is logged but not
    // written, and 5 is never reached. The error ends up as one message instead of leaving the
    // call, and the final hook and the refresh still run.
    void errorStopsTheWalk()
    {
        g_knobs.failAt = 2;
        auto f = form();
        select(f->LeftBrowser, { 5, 2, 4 });
        f->MoveSelectedRecordsRight();
        // The second record in the list's order fails; the first stays moved.
        QCOMPARE(g_log, (QStringList { "can 1 0", "2", "4", "after 1 0" }));
        QCOMPARE(messageTexts(), QStringList { "Záznam 4 nelze přesunout." });
        QCOMPARE(members(), Ids { 2 });
        QCOMPARE(f->refreshes, 1);
        QCOMPARE(shown(f->LeftBrowser), (Ids { 1, 3, 4, 5, 6 }));
        QCOMPARE(shown(f->RightBrowser), Ids { 2 });
    }

    // Abort() ends the walk as an error does, but no message may appear and the refresh must still
    // happen. The local class has no Q_OBJECT, which moc does not support inside a function, so it
    // goes by the meta object of its base.
    void silentAbortShowsNothing()
    {
        struct Aborting : TTestShiftForm {
            using TTestShiftForm::TTestShiftForm;
            void moveRecordRight() override { Abort(); }
        };
        std::unique_ptr<Aborting> f(TAbstractShiftForm::Create<Aborting>(nullptr, ccf.get(), nullptr));
        f->MoveAllRecordsRight();
        QVERIFY(dialogs->messages.isEmpty());
        QCOMPARE(f->refreshes, 1);
    }

    // Storno is pressed while record 2 is being moved. That record is finished, so members are 1
    // and 2, and record 3 is not started.
    void stornoStopsAfterTheCurrentRecord()
    {
        g_knobs.stornoAt = 2;
        auto f = form();
        f->MoveAllRecordsRight();
        QCOMPARE(g_log, (QStringList { "can 0 0", "1", "2", "after 0 0" }));
        QCOMPARE(members(), (Ids { 1, 2 }));
        QCOMPARE(f->refreshes, 1);
        // The progress window exists just for the walk; afterwards the accessor must give null
        // again.
        QVERIFY(!f->moveProgress());
    }

    // When canMoveRecords() says no, nothing follows it: no record is moved, no final hook is
    // called and no refresh is made. The log holds the two questions alone, "can 0 0" and "can 1
    // 1".
    void refusedMoveDoesNothing()
    {
        g_knobs.canMove = false;
        auto f = form();
        f->MoveAllRecordsRight();
        f->MoveSelectedRecordsLeft();
        QCOMPARE(g_log, (QStringList { "can 0 0", "can 1 1" }));
        QCOMPARE(f->moved, 0);
        QCOMPARE(f->refreshes, 0);
    }

    // The left panel's width is the stored ratio times the form's width: 0.3 gives 300 of 1000 and
    // 210 of 700. A change of height alone leaves it as it was.
    void panelsRatio()
    {
        ccf->currentSetFloat(QStringLiteral("PanelsRatio"), 0.3, true);
        auto f = form();
        f->resize(1000, 500);
        f->show();
        QCOMPARE(f->LeftPanel->width(), 300);
        f->resize(700, 500);
        QCOMPARE(f->LeftPanel->width(), 210);
        f->resize(1000, 400);
        QCOMPARE(f->LeftPanel->width(), 300);

        // Moving the splitter stores the new ratio.
        f->LeftPanel->setFixedWidth(250);
        // The ratio is taken from the present widths, 250 / 1000 = 0.25, and the next resize uses
        // it: 800 * 0.25 = 200.
        f->BrowserSplitterMoved();
        QCOMPARE(ccf->currentGetFloat(QStringLiteral("PanelsRatio")), 0.25);
        f->resize(800, 400);
        QCOMPARE(f->LeftPanel->width(), 200);
    }

    // With no stored ratio the panel keeps its designed width however the form is resized.
    // Resizing alone must not store a ratio either, or the panel would start to scale from then
    // on.
    void designedWidthWithoutRatio()
    {
        auto f = form();
        f->resize(640, 420);
        f->show();
        const int designed = f->LeftPanel->width();
        QVERIFY(designed >= 50);
        f->resize(1000, 500);
        QCOMPARE(f->LeftPanel->width(), designed);
        QVERIFY(!ccf->currentFindElement(QStringLiteral("PanelsRatio")));
    }

    void splitterDrag()
    {
        auto f = form();
        f->resize(1000, 500);
        f->show();
        QWidget* s = f->BrowserSplitter;
        const int before = f->LeftPanel->width();
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(1, 10));
        // The move event is built by hand so that it carries the left button as held down, with no
        // button as its cause. The drag runs from x = 1 to x = 101, which widens the panel by 100
        // pixels.
        QMouseEvent move(
            QEvent::MouseMove, QPointF(101, 10), s->mapToGlobal(QPointF(101, 10)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(101, 10));
        QCOMPARE(f->LeftPanel->width(), before + 100);
        QCOMPARE(ccf->currentGetFloat(QStringLiteral("PanelsRatio")), (before + 100) / 1000.0);
    }

    // Calls the drag handlers directly, with the target grid first and the source second. A drop
    // is sent even where the drag-over was refused, because the drop handler has to refuse such a
    // source by itself.
    void dragAndDrop()
    {
        auto f = form();
        TDBGrid* leftGrid = f->LeftBrowser->DBGrid;
        TDBGrid* rightGrid = f->RightBrowser->DBGrid;
        select(f->LeftBrowser, { 4, 1 });
        // onto its own list: refused
        QVERIFY(!f->LeftBrowser->DBGridDragOver(leftGrid, leftGrid));
        f->LeftBrowser->DBGridDragDrop(leftGrid, leftGrid);
        QCOMPARE(f->moved, 0);
        // a grid that is no side list, and a side list of another form
        TDBGrid stray;
        std::unique_ptr<TOtherShiftForm> other(
            TAbstractShiftForm::Create<TOtherShiftForm>(nullptr, ccf.get(), nullptr));
        // The handlers expect a grid as the source, so the browser that holds the right grid is
        // refused just like null. The other form's list is a genuine side list and fails for
        // belonging to a different form.
        for (QObject* source : { static_cast<QObject*>(&stray), static_cast<QObject*>(other->LeftBrowser->DBGrid),
                 static_cast<QObject*>(f->LeftBrowser), static_cast<QObject*>(nullptr) }) {
            QVERIFY(!f->RightBrowser->DBGridDragOver(rightGrid, source));
            f->RightBrowser->DBGridDragDrop(rightGrid, source);
        }
        QCOMPARE(f->moved, 0);
        // onto the other list: the left list's selected rows move right
        QVERIFY(f->RightBrowser->DBGridDragOver(rightGrid, leftGrid));
        // The rows marked at the start, 4 and 1, are still marked after all the refused drops, and
        // they move in list order as 1, 4.
        f->RightBrowser->DBGridDragDrop(rightGrid, leftGrid);
        QCOMPARE(g_log, (QStringList { "can 1 0", "1", "4", "after 1 0" }));
        QCOMPARE(members(), (Ids { 1, 4 }));
        // and back
        select(f->RightBrowser, { 4 });
        QVERIFY(f->LeftBrowser->DBGridDragOver(leftGrid, rightGrid));
        f->LeftBrowser->DBGridDragDrop(leftGrid, rightGrid);
        QCOMPARE(members(), Ids { 1 });
    }

    // The data has a browser's format and class name, but the events are not part of a drag
    // started in this process. The content alone must not be enough to start a move.
    void foreignDropIsRefused()
    {
        auto f = form();
        f->resize(800, 400);
        f->show();
        select(f->LeftBrowser, { 2 });
        QWidget* target = f->RightBrowser->DBGrid->viewport();
        QVERIFY(target->acceptDrops());
        // Data from another program: no source in this process.
        QMimeData data;
        data.setData(QStringLiteral("application/x-refekta-browser"), QByteArrayLiteral("TAbstractNestedShiftBrowser"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(!drop.isAccepted());
        // Gives work that the drop might have queued a chance to run, so that a delayed move would
        // be noticed by the checks below.
        QCoreApplication::processEvents();
        QCOMPARE(f->moved, 0);
        QCOMPARE(members(), Ids {});
    }

    // A second request for the same host finds the existing form and refreshes it instead of
    // creating another. The count of refreshes tells the two cases apart: 0 after creation, 1
    // after the second call.
    void nestedFormIsCreatedOnceAndRefreshed()
    {
        QWidget owner;
        auto* page = new QFrame(&owner);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
        page->setPalette(pal);
        const TColor host = QColorToColor(QColor(0x20, 0x40, 0x60));
        const TShiftFormClass cls = TShiftFormClass::of<TTestShiftForm>();
        QCOMPARE(cls.ClassName, QStringLiteral("TTestShiftForm"));
        QCOMPARE(TAbstractShiftForm::findFirstNestedShiftForm(page), nullptr);
        QCOMPARE(TAbstractShiftForm::findFirstNestedShiftForm(nullptr), nullptr);

        auto* first = static_cast<TTestShiftForm*>(
            TAbstractShiftForm::CreateOrRefreshNestedShiftForm(&owner, ccf.get(), cls, nullptr, page));
        QCOMPARE(first->refreshes, 0);
        auto* second = TAbstractShiftForm::CreateOrRefreshNestedShiftForm(&owner, ccf.get(), cls, nullptr, page);
        QCOMPARE(second, first);
        QCOMPARE(first->refreshes, 1);
        QCOMPARE(page->findChildren<TAbstractShiftForm*>().size(), 1);
        QCOMPARE(first->parentWidget(), page);
        QVERIFY(!first->isWindow());

        // the host's colour, on both sides too
        QCOMPARE(QColorToColor(first->palette().color(QPalette::Window)), host);
        QCOMPARE(first->LeftBrowser->DBGrid->Color(), host);
        QCOMPARE(first->RightBrowser->DBGrid->Color(), host);
        QCOMPARE(QColorToColor(first->RightBrowser->palette().color(QPalette::Window)), host);

        // Esc does not close it
        owner.show();
        QVERIFY(first->isVisible());
        // Shown inside their panels, the lists keep the host's colour.
        QVERIFY(first->LeftBrowser->isVisible());
        QCOMPARE(first->LeftBrowser->DBGrid->Color(), host);
        QCOMPARE(QColorToColor(first->LeftBrowser->palette().color(QPalette::Window)), host);
        // An embedded form has its exit action and button disabled, whereas the modal form in
        // executeShowsAModalWindowOfItsOwn() has the action enabled.
        QVERIFY(!first->A_ExitForm->isEnabled());
        QVERIFY(!first->B_ExitForm->isEnabled());
        first->LeftBrowser->DBGrid->setFocus();
        QTest::keyClick(first->LeftBrowser->DBGrid, Qt::Key_Escape);
        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(first->isVisible());

        // The search starts at the owner and reaches the form inside its page. The form is gone as
        // soon as the call returns, with no event loop needed in between.
        TAbstractShiftForm::DestroyNestedShiftForms(&owner);
        QCOMPARE(page->findChildren<TAbstractShiftForm*>().size(), 0);
    }

    // The form is created and then cannot be embedded, because there is no host. Nobody receives a
    // pointer to it in that case, so the creating method has to free it before the error goes out.
    void embeddingFailureFreesTheForm()
    {
        QPointer<TAbstractShiftForm> made;
        // The class descriptor is a name plus a creating function. Supplying a function of its own
        // lets the test keep a QPointer to the form, which turns null when the form is deleted.
        const TShiftFormClass cls { QStringLiteral("TTestShiftForm"),
            [&](QWidget* o, TGConfigurationContainer* c, TDataSource* m) -> TAbstractShiftForm* {
                made = TAbstractShiftForm::Create<TTestShiftForm>(o, c, m);
                return made;
            } };
        QVERIFY(errorOf([&] { TAbstractShiftForm::CreateNestedShiftForm(nullptr, ccf.get(), cls, nullptr, nullptr); })
            != QStringLiteral("<no error>"));
        QVERIFY(made.isNull());
    }

    // The form sits in a frame inside the page, so the search, the cancel and the post all have to
    // reach below direct children. Cancel drops the first edit; post writes the second, and the
    // query finds it on row 1, the current one.
    void postAndCancelOverAControl()
    {
        QWidget owner;
        auto* page = new QFrame(&owner);
        auto* inner = new QFrame(page);
        auto* f = TAbstractShiftForm::CreateNestedShiftForm(
            &owner, ccf.get(), TShiftFormClass::of<TTestShiftForm>(), nullptr, inner);
        QCOMPARE(TAbstractShiftForm::findFirstNestedShiftForm(page), f);
        TCustomADODataSet* left = f->LeftBrowser->mainDataSet();
        left->Edit();
        left->FieldByName(QStringLiteral("JMENO")).setAsString(QStringLiteral("Zrušeno"));
        TAbstractShiftForm::cancelAllNestedShiftFormDataSets(page);
        QCOMPARE(left->State(), dsBrowse);
        left->Edit();
        left->FieldByName(QStringLiteral("JMENO")).setAsString(QStringLiteral("Zapsáno"));
        TAbstractShiftForm::postAllNestedShiftFormDataSets(page);
        QCOMPARE(left->State(), dsBrowse);
        QCOMPARE(ids(QStringLiteral("SELECT ID FROM OSOBY WHERE JMENO = 'Zapsáno'")), Ids { 1 });
        // OSOBY is shared by all tests, so the name is put back.
        g_connection->Execute(QStringLiteral("UPDATE OSOBY SET JMENO = 'Osoba 1' WHERE ID = 1"));
        TAbstractShiftForm::DestroyNestedShiftForms(page);
        QVERIFY(!TAbstractShiftForm::findFirstNestedShiftForm(page));
    }

    // The scripted answer runs in place of the modal loop and returns the dialog's result. The
    // codes -1 and -2 differ from mrNone, so a failed comparison shows which check went wrong.
    // Leaving by the exit action hides the form without setting a result, and no form may remain
    // under the owner afterwards.
    void executeShowsAModalWindowOfItsOwn()
    {
        QWidget owner;
        bool asked = false;
        dialogs->answerDialog([&](QDialog* d) {
            asked = true;
            auto* f = qobject_cast<TTestShiftForm*>(d);
            if (!f || !f->isWindow() || IsMdiChild(f) || !f->A_ExitForm->isEnabled())
                return -1;
            // The form has to be visible first, otherwise the check after the trigger would prove
            // nothing about closing.
            f->show();
            f->A_ExitForm->trigger();
            return f->isVisible() ? -2 : f->result();
        });
        QCOMPARE(TAbstractShiftForm::Execute<TTestShiftForm>(&owner, ccf.get()), int(mrNone));
        QVERIFY(asked);
        QCOMPARE(dialogs->dialogs, QStringList { "TTestShiftForm" });
        QCOMPARE(owner.findChildren<TAbstractShiftForm*>().size(), 0);
    }

    // Side lists are for choosing rows to move: adding and deleting are disabled, while marking
    // several whole rows and dragging are enabled. Their settings go to separate children of the
    // form's container, so the two lists do not overwrite each other.
    void sideBrowsers()
    {
        auto f = form();
        for (TAbstractNestedShiftBrowser* b : { f->LeftBrowser, f->RightBrowser }) {
            QVERIFY(!b->A_NewRecord->isEnabled());
            QVERIFY(!b->A_NewRecordFromCopy->isEnabled());
            QVERIFY(!b->A_DeleteRecord->isEnabled());
            QVERIFY(b->DBGrid->Options() & dgMultiSelect);
            QVERIFY(b->DBGrid->Options() & dgRowSelect);
            QVERIFY(b->dragDropSupport());
            QVERIFY(!b->getPrimaryColumnsReadOnlyStatusInDBGrid());
            QCOMPARE(b->parentWidget(), b == f->LeftBrowser ? f->LeftPanel : f->RightPanel);
            QCOMPARE(b->shiftForm(), f.get());
        }
        QVERIFY(ccf->currentFindElement(QStringLiteral("LeftBrowser")));
        QVERIFY(ccf->currentFindElement(QStringLiteral("RightBrowser")));

        f->show();
        f->LeftBrowser->SetTitleFontColor(0x0000FF);
        TDBGridColumns& columns = f->LeftBrowser->DBGrid->Columns();
        QVERIFY(columns.Count() >= 2);
        for (int i = 0; i < columns.Count(); ++i)
            QCOMPARE(columns.Items(i)->TitleFontColor(), TColor(0x0000FF));

        // Columns that had the former grid colour follow the new one; a
        // column's own colour stays.
        TDBGridColumns& right = f->RightBrowser->DBGrid->Columns();
        // Column 0 is given the grid's present colour and so follows the change to 0x00FF00.
        // Column 1 has a different colour and keeps it.
        right.Items(0)->setColor(ResolveSysColor(f->RightBrowser->DBGrid->Color()));
        right.Items(1)->setColor(0x0000FF);
        f->RightBrowser->SetBrowserColor(0x00FF00);
        QCOMPARE(f->RightBrowser->DBGrid->Color(), TColor(0x00FF00));
        QCOMPARE(right.Items(0)->Color(), TColor(0x00FF00));
        QCOMPARE(right.Items(1)->Color(), TColor(0x0000FF));

        // The argument decides whether the mover handles just the marked rows or the whole list.
        auto mover = f->RightBrowser->getDataSetMover(true);
        QCOMPARE(mover->SourceDataset(), f->RightBrowser->mainDataSet());
        QCOMPARE(mover->SourceDBGrid(), f->RightBrowser->DBGrid);
        QVERIFY(mover->OnlySelected());
        QVERIFY(!f->LeftBrowser->getDataSetMover(false)->OnlySelected());
    }

    // With 1, 2 and 5 as members, the left list has 3, 4 and 6, and "ID > 3" cuts it to 4 and 6. A
    // changed knob takes effect when ActivateBrowserFilters() asks the form for its filters again.
    void staticFilters()
    {
        for (int id : { 1, 2, 5 })
            g_connection->Execute(QStringLiteral("INSERT INTO CLENOVE (OSOBA) VALUES (?)"), { id });
        g_knobs.leftFilter = QStringLiteral("ID > 3");
        auto f = form();
        QCOMPARE(f->LeftBrowser->getStaticFilter(), QStringLiteral("ID > 3"));
        QCOMPARE(shown(f->LeftBrowser), (Ids { 4, 6 }));
        QCOMPARE(shown(f->RightBrowser), (Ids { 1, 2, 5 }));
        // The form's filter controls changed.
        f->knobs.leftFilter.clear();
        f->knobs.rightFilter = QStringLiteral("O.ID <> 2");
        f->ActivateBrowserFilters();
        QCOMPARE(shown(f->LeftBrowser), (Ids { 3, 4, 6 }));
        QCOMPARE(shown(f->RightBrowser), (Ids { 1, 5 }));
        // Setting the filter on the list itself works at once and does not ask the form, whose
        // knob still excludes 2.
        f->RightBrowser->setStaticFilter(QString());
        QCOMPARE(shown(f->RightBrowser), (Ids { 1, 2, 5 }));
    }

    // The check applies to a form given a master source, whose side datasets are then details. The
    // error leaves Create(), and its text starts with the name of the form's class.
    void detailDataSetMustBeAQuery()
    {
        TADOQuery master;
        master.setConnection(g_connection);
        master.SQL().setText(QStringLiteral("SELECT 1 AS ID"));
        master.Open();
        TDataSource masterSource(&master);
        g_knobs.tableOnLeft = true;
        QCOMPARE(errorOf([&] { TAbstractShiftForm::Create<TTestShiftForm>(nullptr, ccf.get(), &masterSource); }),
            QStringLiteral("TTestShiftForm: Chyba - detailní dataset není TADOQuery"));
    }
};

QTEST_MAIN(TestShiftForm)
#include "tst_shiftform.moc"
