/*
 * Tests the hierarchy browser, its drag-and-drop dialog and the two date dialogs against an SQLite
 * file in a temporary directory. The data module and its connection last for the whole run, while
 * init rebuilds the tables, queries, settings, dialog service and clock for each test. Rights and
 * g_knobs have to be set before browser() is called, because the browser takes its copy of the
 * knobs while it is being created. Dialogs go through TScriptedDialogService, where queued
 * callbacks play the user: they click buttons in the form and return its result.
 */
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "domain/persons/hierarchy/AHierarchyBrws.h"
#include "domain/persons/hierarchy/AHierarchyDragAndDrop.h"
#include "domain/persons/hierarchy/F_DatumOdDo.h"
#include "domain/persons/hierarchy/F_DatumyPrirazeni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/F_StringListViewer.h"
#include "frame/ABrForm.h"
#include "frame/ADModule.h"
#include "frame/AHierarchy.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include "platform/ui/ComCtrls.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Rights by table, every one granted unless the test takes it away.
class HSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Static, so a test changes them without holding the security object. init sets them back to
    // true, or a right taken away in one test would be missing in the next.
    static inline bool insert = true, edit = true, del = true;
    bool getRightTableRead(const QString&) const override { return true; }
    bool getRightTableEdit(const QString&) const override { return edit; }
    bool getRightTableInsert(const QString&) const override { return insert; }
    bool getRightTableDelete(const QString&) const override { return del; }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightDataSetEdit(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return true; }
};

// Opens the connection string given at construction and ignores both flags of connectToDatabase.
// Its security class is HSecurity, which is how the flags above reach the browser's actions.
class HModule : public TAbstractDataModule {
public:
    explicit HModule(const QString& connectionString)
        : m_cs(connectionString)
    {
    }
    TSecurityClass getSecurityClass() override { return SecurityClassOf<HSecurity>(); }
    bool checkMaintenanceLock() override { return false; }
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(m_cs);
        Connection->Open();
        return 2;
    }

private:
    QString m_cs;
};

// Modes in which the tree form was requested, in call order; init empties it.
QStringList g_log;

// Logs the requested mode and reports mrOk without opening a window, so the tree actions run
// through without a queued answer.
class TreeForm : public TAbstractBrowserForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THBTreeForm")
public:
    TreeForm(QWidget* owner, TGConfigurationContainer* ccf, void* extra)
        : TAbstractBrowserForm(owner, ccf, extra)
    {
    }
    int showBrowserForm(int mode) override
    {
        g_log << QStringLiteral("tree form %1").arg(mode);
        return mrOk;
    }
};

// Choices for the next HBrowser. The data set pointers own nothing: the queries belong to the test
// class, which deletes them in cleanup.
struct Knobs {
    TCustomADODataSet* grid = nullptr;
    TCustomADODataSet* tree = nullptr;
    QString treeFilter;
    bool treeForm = true;
    bool extraItem = false;
    // ID of the person whose move throws; -1 matches nobody, as the persons have IDs 1 to 3.
    int failingId = -1;
};
// A global carries the choices because the browser's constructor takes only the arguments that
// TAbstractBrowser::Create passes on.
Knobs g_knobs;

// The grid lists persons, the tree the units they belong to.
class HBrowser : public TAbstractHierarchyBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THB_Osoby")
public:
    HBrowser(QWidget* owner, TGConfigurationContainer* ccf, const QString& id, void* extra)
        : TAbstractHierarchyBrowser(owner, ccf, id, extra)
        , knobs(g_knobs)
    {
        // The knobs were copied in the initializer list, so later changes to g_knobs do not reach
        // this browser; tests change b->knobs instead.
        TreeDataSource->setDataSet(knobs.tree);
    }
    Knobs knobs;
    // One "person>unit" entry for each attempted move, such as "1>5"; the unit is 0 when there is
    // no target item or it has no key.
    QStringList moves;
    TCustomADODataSet* getBrowserDataSet() override { return knobs.grid; }
    TBrowserFormClass getTreeFormClass() override
    {
        // An empty class tells the browser that there is no form for tree records, which switches
        // off new, copy and edit.
        return knobs.treeForm ? TBrowserFormClass::of<TreeForm>() : TBrowserFormClass();
    }
    QString getTreeStaticFilter() override { return knobs.treeFilter; }
    void setupHierarchyList(THierarchyList* list) override
    {
        // Caption, key and parent link, in this order. A null Rodic puts the unit at the top
        // level.
        list->SetFieldNames(QStringLiteral("Nazev"), QStringLiteral("ID"), QStringLiteral("Rodic"));
    }
    void AddAdditionalHierarchyItems(THierarchyList* hierarchy) override
    {
        // This node has no record and no keys behind it, unlike the nodes read from UZEL.
        if (knobs.extraItem)
            hierarchy->AddCustomItem(QStringLiteral("Nezařazení"), 1);
    }
    void moveRecordToNode(TCustomADODataSet* ds, THierarchyListItem*, THierarchyListItem* newItem) override
    {
        const int id = ds->FieldByName(QStringLiteral("ID")).AsInteger();
        // Logged before the throw, so a failing move is listed too: with failingId 2 and three
        // rows the log still reads 1>5, 2>5, 3>5.
        moves << QStringLiteral("%1>%2").arg(id).arg(newItem ? newItem->keys.value(0).toInt() : 0);
        if (id == knobs.failingId)
            throw Exception(QStringLiteral("Osoba je zamčena"));
    }
};

// Node captions of the tree as "A[B,C];D".
QString nodesText(const QTreeWidgetItem* parent, const QTreeWidget* tree)
{
    QStringList parts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* n = parent ? parent->child(i) : tree->topLevelItem(i);
        QString part = n->text(0);
        // The recursion joins children with ";" and the replacement turns that into ",", so only
        // the top level keeps ";". Below Firma, "Kuchyně[Sklad];Účtárna" becomes
        // "Kuchyně[Sklad],Účtárna".
        if (n->childCount())
            part
                += QLatin1Char('[') + nodesText(n, tree).replace(QLatin1Char(';'), QLatin1Char(',')) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(';'));
}

// Looks through all levels for the exact caption. The first match wins, so captions in the test
// data have to be unique, and null means that there is no such node.
QTreeWidgetItem* nodeOf(QTreeWidget* tree, const QString& caption)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Returns the text of the exception that f throws, or an empty string when it throws nothing, so
// comparing with an expected message also fails when no error was raised.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A day of March 2026, the month in which init sets the clock.
QDate day(int d)
{
    return QDate(2026, 3, d);
}

} // namespace

// Qt Test runs the private slots: initTestCase and cleanupTestCase once around the run, init and
// cleanup around each test function and each of its data rows. A slot ending in _data supplies the
// rows for the slot of the same name.
class TestHierarchyBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<HModule> module;
    // Kept here as well as in the global service, so that tests can queue answers and read the
    // recorded messages and dialog titles.
    std::shared_ptr<TScriptedDialogService> dialogs;
    TGContainerPtr settings;
    std::unique_ptr<TADOQuery> grid, tree;
    // Openings of the tree query since init, counted by its AfterOpen handler.
    int treeOpens = 0;

    // The browser refers to grid and tree without owning them, so it has to be gone before
    // cleanup; a local unique_ptr in the test sees to that. A second call within a test shares the
    // settings and finds what the first browser stored.
    std::unique_ptr<HBrowser> browser()
    {
        g_knobs.grid = grid.get();
        g_knobs.tree = tree.get();
        return std::unique_ptr<HBrowser>(TAbstractBrowser::Create<HBrowser>(nullptr, settings.get(), {}, nullptr));
    }
    QStringList messages() const
    {
        QStringList texts;
        // Line ends are reduced to "\n", so expected texts can be written without "\r\n".
        for (const TMessageRequest& m : dialogs->messages)
            texts << QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return texts;
    }
    // Reads the link with a query of its own, so the answer comes from the table and not from rows
    // the tree query has already loaded.
    QVariant parentOf(int id)
    {
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().setText(QStringLiteral("select Rodic from UZEL where ID = %1").arg(id));
        q.Open();
        return q.FieldByName(QStringLiteral("Rodic")).Value();
    }
    // Selects the grid rows of the persons.
    static void selectRows(HBrowser& b, const QList<int>& ids)
    {
        TCustomADODataSet* ds = b.mainDataSet();
        for (int id : ids) {
            // Rows are selected by bookmark, so each person must first be the current record, and
            // the cursor stays on the last ID given. A failed QVERIFY leaves only this helper; the
            // calling test goes on, though it is marked as failed.
            QVERIFY(ds->Locate(QStringLiteral("ID"), id));
            b.DBGrid->SelectedRows().select(ds->GetBookmark(), true);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        module = TAbstractDataModule::Create<HModule>(
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("hb.db")));
        // Set for the whole process, not for the module, so cleanupTestCase has to take it back.
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(cdtSQLite));
    }
    void cleanupTestCase()
    {
        module.reset();
        TSecurity::setRestrictionBuilder(nullptr);
        SetClock(nullptr);
    }
    void init()
    {
        TADOConnection& c = *module->Connection;
        // The database file outlives the single test, so both tables are made anew; otherwise a
        // parent link emptied by one test would change the tree of the next.
        c.Execute(QStringLiteral("DROP TABLE IF EXISTS UZEL"));
        c.Execute(QStringLiteral("DROP TABLE IF EXISTS OSOBA"));
        c.Execute(QStringLiteral("CREATE TABLE UZEL (ID INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(30), Rodic INTEGER "
                                 "REFERENCES UZEL(ID))"));
        c.Execute(QStringLiteral("CREATE TABLE OSOBA (ID INTEGER NOT NULL PRIMARY KEY, Jmeno VARCHAR(30), Uzel "
                                 "INTEGER, Mesto VARCHAR(20), Vek INTEGER, Poznamka VARCHAR(20))"));
        // Firma[Kuchyně[Sklad],Účtárna]; Pobočka
        for (const QVariantList& r :
            { QVariantList { 1, QStringLiteral("Firma"), QVariant() }, QVariantList { 2, QStringLiteral("Kuchyně"), 1 },
                QVariantList { 3, QStringLiteral("Účtárna"), 1 }, QVariantList { 4, QStringLiteral("Sklad"), 2 },
                QVariantList { 5, QStringLiteral("Pobočka"), QVariant() } })
            c.Execute(QStringLiteral("INSERT INTO UZEL (ID, Nazev, Rodic) VALUES (?, ?, ?)"), r);
        // Novák and Dvořák belong to Kuchyně, Svoboda to Účtárna. The expected record texts stop
        // after Vek, the fifth column, so Poznamka shows that a sixth field is left out.
        for (const QVariantList& r :
            { QVariantList { 1, QStringLiteral("Novák"), 2, QStringLiteral("Brno"), 40, QStringLiteral("x") },
                QVariantList { 2, QStringLiteral("Dvořák"), 2, QStringLiteral("Praha"), 31, QStringLiteral("y") },
                QVariantList { 3, QStringLiteral("Svoboda"), 3, QStringLiteral("Zlín"), 52, QStringLiteral("z") } })
            c.Execute(
                QStringLiteral("INSERT INTO OSOBA (ID, Jmeno, Uzel, Mesto, Vek, Poznamka) VALUES (?, ?, ?, ?, ?, ?)"),
                r);

        g_log.clear();
        g_knobs = Knobs();
        HSecurity::insert = HSecurity::edit = HSecurity::del = true;
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        settings = TGConfigurationContainer::Create();
        module->security->admin = false;
        module->security->DBRightsCCF = TGConfigurationContainer::Create();
        grid = std::make_unique<TADOQuery>(QStringLiteral("Q_Osoby"));
        grid->setConnection(module->Connection.get());
        // The fixed order matters: the move log and the list of selected rows are expected in the
        // order of IDs.
        grid->SQL().setText(QStringLiteral("select ID, Jmeno, Uzel, Mesto, Vek, Poznamka from OSOBA order by ID"));
        tree = std::make_unique<TADOQuery>(QStringLiteral("Q_Uzly"));
        tree->setConnection(module->Connection.get());
        tree->SQL().setText(QStringLiteral("select ID, Nazev, Rodic from UZEL"));
        treeOpens = 0;
        // Lets a test tell a query that was reopened from one that was left alone.
        tree->AfterOpen.add([this](TCustomADODataSet&) { ++treeOpens; });
        // Date() now gives 10 March 2026, the day the date dialogs fall back to. A test may set
        // another clock, as the next init sets this one again.
        SetClock([] { return QDateTime(day(10), QTime(9, 30)); });
    }
    void cleanup()
    {
        SetDialogService(nullptr);
        // Both queries use the module's connection, so they are deleted after each test and never
        // outlive the module.
        grid.reset();
        tree.reset();
    }

    // ---------------------------------------------------------------- the tree panel

    void treeFilledFromParentLinks()
    {
        // Sklad has ID 4 and parent 2, so it has to land two levels down, under Kuchyně. The first
        // node is current without any click.
        auto b = browser();
        QCOMPARE(nodesText(nullptr, b->HierarchyTreeView), QStringLiteral("Firma[Kuchyně[Sklad],Účtárna];Pobočka"));
        QVERIFY(b->fHierarchyCreated);
        QCOMPARE(b->HierarchyTreeView->currentItem()->text(0), QStringLiteral("Firma"));
        QVERIFY(messages().isEmpty());
    }

    void zeroWidthLeavesTreeEmptyUntilWidened()
    {
        // Stored before the browser exists, because the width is read while it is created.
        StoreInteger(
            NeedChildContainer(settings.get(), QStringLiteral("WindowState")), QStringLiteral("HierarchyTreeWidth"), 0);
        auto b = browser();
        QCOMPARE(b->HierarchyPanel->width(), 0);
        QCOMPARE(b->HierarchyTreeView->topLevelItemCount(), 0);
        b->HierarchyPanel->resize(150, b->HierarchyPanel->height());
        // The tree was skipped while the panel had no width; with 150 pixels the same refresh
        // fills it.
        b->RefreshTreeDataSet();
        QCOMPARE(nodesText(nullptr, b->HierarchyTreeView), QStringLiteral("Firma[Kuchyně[Sklad],Účtárna];Pobočka"));
    }

    void widthStoredOnClosingAndRestored()
    {
        {
            auto b = browser();
            b->resize(800, 500);
            // The splitter needs its real width before sizes are handed out, so the window is
            // shown and its layout applied at once.
            b->show();
            b->layout()->activate();
            // The two sizes have to add up to the width without the handle. Otherwise the splitter
            // would scale them and the panel would not get exactly 123.
            const int room = b->TreeSplitter->width() - b->TreeSplitter->handleWidth();
            b->TreeSplitter->setSizes({ 123, room - 123 });
            QCOMPARE(b->HierarchyPanel->width(), 123);
        }
        // The block above has destroyed the browser, and only that writes the width into the
        // settings.
        const TGConfigurationContainer* ws = ChildContainer(settings.get(), QStringLiteral("WindowState"));
        QVERIFY(ws);
        QCOMPARE(ws->currentGetIntegerDefault(QStringLiteral("HierarchyTreeWidth"), -1), 123);
        auto again = browser();
        QCOMPARE(again->HierarchyPanel->width(), 123);
    }

    void missingWidthIgnored()
    {
        // With nothing stored the panel is 200 wide, and the missing value must not bring up a
        // message or a dialog.
        auto b = browser();
        QCOMPARE(b->HierarchyPanel->width(), 200);
        QVERIFY(messages().isEmpty());
        QVERIFY(dialogs->dialogs.isEmpty());
    }

    // ---------------------------------------------------------------- actions

    void extraNodeWithoutKeysDisablesRecordActions()
    {
        // A node without keys gives nothing to edit, delete or copy, so these three actions go off
        // although all rights are granted. A new record needs no existing one and stays possible.
        g_knobs.extraItem = true;
        auto b = browser();
        QTreeWidgetItem* extra = nodeOf(b->HierarchyTreeView, QStringLiteral("Nezařazení"));
        QVERIFY(extra);
        b->HierarchyTreeView->setCurrentItem(extra);
        QVERIFY(!b->A_EditTreeRecord->isEnabled());
        QVERIFY(!b->A_DeleteTreeRecord->isEnabled());
        QVERIFY(!b->A_NewTreeRecordFromCopy->isEnabled());
        QVERIFY(b->A_NewTreeRecord->isEnabled());
        b->HierarchyTreeView->setCurrentItem(nodeOf(b->HierarchyTreeView, QStringLiteral("Sklad")));
        QVERIFY(b->A_EditTreeRecord->isEnabled());
        QVERIFY(b->A_DeleteTreeRecord->isEnabled());
        QVERIFY(b->A_NewTreeRecordFromCopy->isEnabled());
        // The tree dataset followed the node.
        QCOMPARE(tree->FieldByName(QStringLiteral("Nazev")).AsString(), QStringLiteral("Sklad"));
    }

    void keyedNodeFollowsRights()
    {
        // Only editing is taken away; deleting and copying hang on other rights and have to stay
        // enabled.
        HSecurity::edit = false;
        auto b = browser();
        b->HierarchyTreeView->setCurrentItem(nodeOf(b->HierarchyTreeView, QStringLiteral("Sklad")));
        QVERIFY(!b->A_EditTreeRecord->isEnabled());
        QVERIFY(b->A_DeleteTreeRecord->isEnabled());
        QVERIFY(b->A_NewTreeRecordFromCopy->isEnabled());
    }

    void actionsFollowRights_data()
    {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("del");
        QTest::addColumn<QList<bool>>("enabled"); // new, copy, edit, delete
        QTest::newRow("all rights") << true << true << true << true << QList<bool> { true, true, true, true };
        // New, copy and edit all open the form, so without a form class only deleting is left.
        QTest::newRow("no form class") << false << true << true << true << QList<bool> { false, false, false, true };
        QTest::newRow("no form, no delete")
            << false << true << true << false << QList<bool> { false, false, false, false };
        // Copying makes a new record too, so it goes off together with new.
        QTest::newRow("no insert") << true << false << true << true << QList<bool> { false, false, true, true };
        QTest::newRow("no edit") << true << true << false << true << QList<bool> { true, true, false, true };
        QTest::newRow("no delete") << true << true << true << false << QList<bool> { true, true, true, false };
    }
    void actionsFollowRights()
    {
        QFETCH(bool, form);
        QFETCH(bool, insert);
        QFETCH(bool, edit);
        QFETCH(bool, del);
        QFETCH(QList<bool>, enabled);
        g_knobs.treeForm = form;
        HSecurity::insert = insert;
        HSecurity::edit = edit;
        HSecurity::del = del;
        // Firma becomes the current node on creation, so copy, edit and delete have a record, and
        // only the rights and the form class decide.
        auto b = browser();
        const QList<bool> actual { b->A_NewTreeRecord->isEnabled(), b->A_NewTreeRecordFromCopy->isEnabled(),
            b->A_EditTreeRecord->isEnabled(), b->A_DeleteTreeRecord->isEnabled() };
        QCOMPARE(actual, enabled);
    }

    void treeRecordFormModes()
    {
        auto b = browser();
        b->HierarchyTreeView->setCurrentItem(nodeOf(b->HierarchyTreeView, QStringLiteral("Účtárna")));
        b->A_EditTreeRecord->trigger();
        b->A_NewTreeRecord->trigger();
        b->A_NewTreeRecordFromCopy->trigger();
        // The log follows the triggers above: edit asks for mode 3, new for mode 1 and copy for
        // mode 2.
        QCOMPARE(g_log, (QStringList { "tree form 3", "tree form 1", "tree form 2" }));
        QVERIFY(b->fTreeForm);
    }

    void deleteOnEmptyTreeRaises()
    {
        // The condition holds for no row, so the tree is empty and there is no current record to
        // delete.
        g_knobs.treeFilter = QStringLiteral("1 = 0");
        auto b = browser();
        QCOMPARE(b->HierarchyTreeView->topLevelItemCount(), 0);
        QCOMPARE(
            errorOf([&] { b->DeleteTreeRecord(); }), QStringLiteral("Seznam neobsahuje žádný záznam pro smazání!"));
    }

    void nodeToRootEmptiesParentLink()
    {
        auto b = browser();
        b->HierarchyTreeView->setCurrentItem(nodeOf(b->HierarchyTreeView, QStringLiteral("Kuchyně")));
        QCOMPARE(parentOf(2), QVariant(1));
        b->A_TreeNodeToRoot->trigger();
        QVERIFY(messages().isEmpty());
        QVERIFY(parentOf(2).isNull());
        // Only the moved unit loses its link. Sklad still points to Kuchyně and so moves to the
        // top level along with it.
        QCOMPARE(parentOf(4), QVariant(2));
    }

    // ---------------------------------------------------------------- the tree filter

    void sameSQLDoesNotReopen()
    {
        g_knobs.treeFilter = QStringLiteral("ID > 0");
        auto b = browser();
        const int opens = treeOpens;
        const QString sql = tree->SQL().Text();
        // Built separately but again "ID > 0", so the resulting SQL is equal and the open query
        // has to be left as it is.
        b->knobs.treeFilter = QString(QStringLiteral("ID > %1")).arg(0);
        QVERIFY(b->applyTreeFilter());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(treeOpens, opens);
        QCOMPARE(tree->SQL().Text(), sql);
    }

    void newFilterReopensAndRebuilds()
    {
        auto b = browser();
        const int opens = treeOpens;
        // Leaving out unit 4 removes Sklad, so Kuchyně is expected without children after exactly
        // one more opening.
        b->knobs.treeFilter = QStringLiteral("ID <> 4");
        QVERIFY(b->applyTreeFilter());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(treeOpens, opens + 1);
        QCOMPARE(nodesText(nullptr, b->HierarchyTreeView), QStringLiteral("Firma[Kuchyně,Účtárna];Pobočka"));
    }

    void brokenFilterRestoresPreviousSQL()
    {
        auto b = browser();
        const QString sql = tree->SQL().Text();
        // The unknown column makes the opening fail. applyTreeFilter has to return false with one
        // message, put the former SQL back and leave the query open with the same nodes.
        b->knobs.treeFilter = QStringLiteral("NoSuchColumn = 1");
        QVERIFY(!b->applyTreeFilter());
        QCOMPARE(messages().size(), 1);
        // Only the fixed beginning is compared, since the rest of the message is not laid down
        // here.
        QVERIFY2(
            messages().first().startsWith(QStringLiteral(
                "Chyba při aktivaci nového SQL dotazu.\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!\n\n")),
            qPrintable(messages().first()));
        QCOMPARE(tree->SQL().Text(), sql);
        QVERIFY(tree->Active());
        QCOMPARE(nodesText(nullptr, b->HierarchyTreeView), QStringLiteral("Firma[Kuchyně[Sklad],Účtárna];Pobočka"));
    }

    // ---------------------------------------------------------------- dragging from the grid

    void dragOverAcceptsOnlyTheGrid()
    {
        auto b = browser();
        QTreeWidgetItem* node = nodeOf(b->HierarchyTreeView, QStringLiteral("Pobočka"));
        bool accept = false;
        b->HierarchyTreeViewDragOver(b->DBGrid, node, accept);
        QVERIFY(accept);
        // accept is still true from the first call, so the handler itself has to write false for a
        // source other than the grid.
        b->HierarchyTreeViewDragOver(b->HierarchyTreeView, node, accept);
        QVERIFY(!accept);
        // Over empty space there is no node to move to, so even the grid is refused.
        b->HierarchyTreeViewDragOver(b->DBGrid, nullptr, accept);
        QVERIFY(!accept);
        b->setEnableDragAndDropFromGrid(false);
        b->HierarchyTreeViewDragOver(b->DBGrid, node, accept);
        QVERIFY(!accept);
    }

    void oneRowOffersOnlyCurrent()
    {
        auto b = browser();
        // A single selected row leaves nothing to choose: "current only" is checked, "all
        // selected" is disabled, and the memo has no section for selected rows.
        selectRows(*b, { 2 });
        THierarchyDragAndDropForm form(nullptr, grid.get(), b->DBGrid, nullptr, nullptr);
        // Fills the memo and sets the choices without showing a window, which is why the form can
        // be tested directly and with null items.
        form.FormShowRecords();
        QVERIFY(form.RB_CurrentOnly->isChecked());
        QVERIFY(!form.RB_AllSelected->isEnabled());
        QCOMPARE(form.windowTitle(), QStringLiteral("Přesun záznamů"));
        QCOMPARE(form.RecordsMemo->toPlainText(),
            QStringLiteral("Aktuální záznam:\n   ID:2    Jmeno:Dvořák    Uzel:2    Mesto:Praha    Vek:31    \n"));
    }

    void severalRowsListedAndChosen()
    {
        auto b = browser();
        // Selected as 3, 1 but expected as 1, 3: the list follows the data set and not the order
        // of selecting.
        selectRows(*b, { 3, 1 });
        // The current row is one that is not selected, so the two sections of the memo cannot be
        // mixed up unnoticed.
        QVERIFY(grid->Locate(QStringLiteral("ID"), 2));
        THierarchyDragAndDropForm form(nullptr, grid.get(), b->DBGrid, nullptr, nullptr);
        form.FormShowRecords();
        QVERIFY(form.RB_AllSelected->isChecked());
        QVERIFY(form.RB_AllSelected->isEnabled());
        QCOMPARE(form.RecordsMemo->toPlainText(),
            QStringLiteral("Aktuální záznam:\n"
                           "   ID:2    Jmeno:Dvořák    Uzel:2    Mesto:Praha    Vek:31    \n"
                           "\n"
                           "Vybrané záznamy:\n"
                           "   ID:1    Jmeno:Novák    Uzel:2    Mesto:Brno    Vek:40    \n"
                           "   ID:3    Jmeno:Svoboda    Uzel:3    Mesto:Zlín    Vek:52    "));
        // The listing walked the rows and came back.
        QCOMPARE(grid->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    }

    void dropMovesSelectedRowsAndListsErrors()
    {
        // The second of three rows fails. The move has to go on to the third, and the error is
        // shown in a list afterwards.
        g_knobs.failingId = 2;
        auto b = browser();
        selectRows(*b, { 1, 2, 3 });
        QStringList errorLines;
        QString viewerTitle;
        // Answers are used in the order they are queued: this one is for the move dialog, the next
        // for the error list.
        dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<THierarchyDragAndDropForm*>(d);
            if (!form)
                return int(mrCancel);
            // Clicking the real button runs the form's own handler, so the result read below is
            // the one the form set itself.
            form->B_OK->click();
            return form->result();
        });
        dialogs->answerDialog([&](QDialog* d) {
            if (auto* viewer = qobject_cast<TStringListViewerForm*>(d)) {
                errorLines = viewer->Memo->toPlainText().split(QLatin1Char('\n'));
                viewerTitle = viewer->windowTitle();
            }
            return int(mrCancel);
        });
        // Pobočka has ID 5, hence the ">5" in each expected move.
        b->HierarchyTreeViewDragDrop(b->DBGrid, nodeOf(b->HierarchyTreeView, QStringLiteral("Pobočka")));
        QCOMPARE(b->moves, (QStringList { "1>5", "2>5", "3>5" }));
        QCOMPARE(viewerTitle, QStringLiteral("Při průběhu došlo k chybám!"));
        // Each error takes two lines: the record's description, then the error text indented by
        // three spaces.
        QCOMPARE(errorLines,
            (QStringList { QStringLiteral("Došlo k chybě při přesouvání záznamu    ID:2    Jmeno:Dvořák    Uzel:2    "
                                          "Mesto:Praha    Vek:31    "),
                QStringLiteral("   Osoba je zamčena") }));
        // No answer left over means that both dialogs were really opened.
        QCOMPARE(dialogs->pendingAnswers(), 0);
    }

    void currentRowErrorRaises()
    {
        g_knobs.failingId = 2;
        auto b = browser();
        QVERIFY(grid->Locate(QStringLiteral("ID"), 2));
        THierarchyDragAndDropForm form(nullptr, grid.get(), b->DBGrid, nullptr, nullptr);
        // This event leads to the browser's moveRecordToNode, which throws for person 2.
        form.fProceedRecordEvent = b->fDragAndDropEvent;
        // For the current row alone the error is raised, with the description and the cause joined
        // by "\r\n". errorOf does not change line ends, so the expected text contains them as they
        // are.
        QCOMPARE(errorOf([&] { form.proceed(false); }),
            QStringLiteral("Došlo k chybě při přesouvání záznamu    ID:2    Jmeno:Dvořák    Uzel:2    Mesto:Praha    "
                           "Vek:31    \r\nOsoba je zamčena"));
        QVERIFY(dialogs->dialogs.isEmpty());
    }

    void stornoMovesNothing()
    {
        auto b = browser();
        selectRows(*b, { 1, 3 });
        // No answer is queued, so the dialog does not end with OK. Its title is still recorded,
        // which proves that it was opened before nothing was moved.
        b->HierarchyTreeViewDragDrop(b->DBGrid, nodeOf(b->HierarchyTreeView, QStringLiteral("Pobočka")));
        QCOMPARE(dialogs->dialogs, QStringList { QStringLiteral("Přesun záznamů") });
        QVERIFY(b->moves.isEmpty());
    }

    // ---------------------------------------------------------------- TForm_DatumyPrirazeni

    void assignmentFirstOpening()
    {
        // The new container holds no values, so both pickers fall back to the clock's day, the box
        // is unticked and the end is disabled.
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("DatumyPrirazeni"));
        TForm_DatumyPrirazeni form(nullptr, nullptr, QString(), node);
        QCOMPARE(form.windowTitle(), QStringLiteral("Nastavení datumů pro přiřazení"));
        QCOMPARE(form.DTP_PlatnostOd->date(), day(10));
        QCOMPARE(form.DTP_PlatnostDo->date(), day(10));
        QVERIFY(!form.CB_PlatnostDo->isChecked());
        QVERIFY(!form.DTP_PlatnostDo->isEnabled());
    }

    void assignmentTickThenStornoKeepsBoxAndConfirmedDates()
    {
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("DatumyPrirazeni"));
        dialogs->answerDialog([](QDialog* d) {
            auto* f = static_cast<TForm_DatumyPrirazeni*>(d);
            f->DTP_PlatnostOd->setDate(day(12));
            f->B_OK->click();
            return f->result();
        });
        // The first run confirms 12 March with the box unticked, so the start is stored and the
        // end is not.
        QVERIFY(TForm_DatumyPrirazeni::Execute(nullptr, node));
        dialogs->answerDialog([](QDialog* d) {
            auto* f = static_cast<TForm_DatumyPrirazeni*>(d);
            // Stored by the click itself, before Storno; the two dates set next would be written
            // only by OK.
            f->CB_PlatnostDo->click();
            f->DTP_PlatnostOd->setDate(day(20));
            f->DTP_PlatnostDo->setDate(day(25));
            f->B_Storno->click();
            return f->result();
        });
        QVERIFY(!TForm_DatumyPrirazeni::Execute(nullptr, node));
        TForm_DatumyPrirazeni again(nullptr, nullptr, QString(), node);
        QVERIFY(again.CB_PlatnostDo->isChecked());
        QVERIFY(again.DTP_PlatnostDo->isEnabled());
        QCOMPARE(again.DTP_PlatnostOd->date(), day(12));
        // Neither run stored an end, so today's date is offered, not the 25th from the cancelled
        // run.
        QCOMPARE(again.DTP_PlatnostDo->date(), day(10));
    }

    void assignmentUntickedRemovesEnd()
    {
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("DatumyPrirazeni"));
        auto confirm = [&](bool ticked, int end) {
            dialogs->answerDialog([=](QDialog* d) {
                auto* f = static_cast<TForm_DatumyPrirazeni*>(d);
                // click() runs the handler that stores the state and enables the picker;
                // setChecked would change only the look of the box.
                if (f->CB_PlatnostDo->isChecked() != ticked)
                    f->CB_PlatnostDo->click();
                f->DTP_PlatnostDo->setDate(day(end));
                f->B_OK->click();
                return f->result();
            });
            return TForm_DatumyPrirazeni::Execute(nullptr, node);
        };
        QVERIFY(confirm(true, 20));
        QCOMPARE(DateOf(node->currentGetDateTimeDefault(QStringLiteral("DTP_PlatnostDo"), 0)), day(20));
        QVERIFY(node->currentGetBooleanDefault(QStringLiteral("CB_PlatnostDo"), false));
        // The 21st is picked but the box is unticked, so OK writes 0 in its place, and both the
        // end and the box's key disappear.
        QVERIFY(confirm(false, 21));
        QVERIFY(!node->currentFindElement(QStringLiteral("DTP_PlatnostDo")));
        QVERIFY(!node->currentFindElement(QStringLiteral("CB_PlatnostDo")));
        // What the caller reads: no end.
        QVERIFY(!node->currentGetBooleanDefault(QStringLiteral("CB_PlatnostDo"), false));
    }

    void assignmentStartOfTodayFollowsTheClock()
    {
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("DatumyPrirazeni"));
        dialogs->answerDialog([](QDialog* d) {
            auto* f = static_cast<TForm_DatumyPrirazeni*>(d);
            f->B_OK->click();
            return f->result();
        });
        QVERIFY(TForm_DatumyPrirazeni::Execute(nullptr, node));
        // The confirmed start equals today, the default, so no element is stored for it.
        QVERIFY(!node->currentFindElement(QStringLiteral("DTP_PlatnostOd")));
        // One day later the form has to offer the 11th. Had the 10th been stored, it would come
        // back here.
        SetClock([] { return QDateTime(day(11), QTime(7, 0)); });
        TForm_DatumyPrirazeni next(nullptr, nullptr, QString(), node);
        QCOMPARE(next.DTP_PlatnostOd->date(), day(11));
    }

    void assignmentEndBeforeStartKept()
    {
        TGConfigurationContainer* node = NeedChildContainer(settings.get(), QStringLiteral("DatumyPrirazeni"));
        dialogs->answerDialog([](QDialog* d) {
            auto* f = static_cast<TForm_DatumyPrirazeni*>(d);
            f->DTP_PlatnostOd->setDate(day(15));
            f->CB_PlatnostDo->click();
            // Ten days before the start; both dates have to be stored as picked, without being
            // swapped or refused.
            f->DTP_PlatnostDo->setDate(day(5));
            f->B_OK->click();
            return f->result();
        });
        QVERIFY(TForm_DatumyPrirazeni::Execute(nullptr, node));
        QCOMPARE(DateOf(node->currentGetDateTimeDefault(QStringLiteral("DTP_PlatnostOd"), 0)), day(15));
        QCOMPARE(DateOf(node->currentGetDateTimeDefault(QStringLiteral("DTP_PlatnostDo"), 0)), day(5));
    }

    // ---------------------------------------------------------------- VratDatumOdDo

    void rangeStartValues_data()
    {
        // An invalid QDate in the first two columns means that 0 is passed; the other two hold the
        // days the dialog has to show.
        QTest::addColumn<QDate>("od");
        QTest::addColumn<QDate>("do_");
        QTest::addColumn<QDate>("shownOd");
        QTest::addColumn<QDate>("shownDo");
        QTest::newRow("both 0") << QDate() << QDate() << day(10) << day(10);
        QTest::newRow("od 0, do given") << QDate() << day(17) << day(10) << day(17);
        // A missing end follows the given start, 3 March, and not the clock's 10 March.
        QTest::newRow("od given, do 0") << day(3) << QDate() << day(3) << day(3);
        QTest::newRow("do before od") << day(8) << day(2) << day(8) << day(2);
    }
    void rangeStartValues()
    {
        QFETCH(QDate, od);
        QFETCH(QDate, do_);
        QFETCH(QDate, shownOd);
        QFETCH(QDate, shownDo);
        QDate seenOd, seenDo;
        dialogs->answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDatumOdOdForm*>(d);
            // Read before confirming, so the test sees the days the constructor chose and not only
            // those returned.
            seenOd = f->DTP_DatumOd->date();
            seenDo = f->DTP_DatumDo->date();
            f->B_Provest->click();
            return f->result();
        });
        TDateTime datumod = od.isValid() ? EncodeDateTime(od) : 0;
        TDateTime datumdo = do_.isValid() ? EncodeDateTime(do_) : 0;
        QVERIFY(TDatumOdOdForm::VratDatumOdDo(nullptr, datumod, datumdo, QStringLiteral("Objednání"), QString()));
        QCOMPARE(seenOd, shownOd);
        QCOMPARE(seenDo, shownDo);
        // On confirming, the caller's variables take the shown days, also where 0 was passed in.
        QCOMPARE(DateOf(datumod), shownOd);
        QCOMPARE(DateOf(datumdo), shownDo);
    }

    void rangeCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shownButton");
        QTest::newRow("empty button caption") << "Objednání podle stravovacího plánu"
                                              << ""
                                              << "Provést";
        QTest::newRow("caller's caption") << "Objednání podle stravovacího plánu"
                                          << "Objednat"
                                          << "Objednat";
        // An empty heading stays empty, while an empty button caption falls back to "Provést".
        QTest::newRow("empty heading") << ""
                                       << ""
                                       << "Provést";
    }
    void rangeCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, button);
        QFETCH(QString, shownButton);
        QString heading, buttonText;
        dialogs->answerDialog([&](QDialog* d) {
            auto* f = static_cast<TDatumOdOdForm*>(d);
            heading = f->TopPanel->text();
            buttonText = f->B_Provest->text();
            // The texts are read while the form exists, and cancelling then makes VratDatumOdDo
            // return false.
            return int(mrCancel);
        });
        TDateTime datumod = 0, datumdo = 0;
        QVERIFY(!TDatumOdOdForm::VratDatumOdDo(nullptr, datumod, datumdo, caption, button));
        QCOMPARE(heading, caption);
        QCOMPARE(buttonText, shownButton);
    }

    void rangeEscapeLeavesDates()
    {
        dialogs->answerDialog([](QDialog* d) {
            auto* f = static_cast<TDatumOdOdForm*>(d);
            // Changed before Esc, so a date written back by mistake would show up as the 1st
            // instead of the 4th.
            f->DTP_DatumOd->setDate(day(1));
            // Esc is the shortcut of A_Storno and also the dialog's own cancel key; either way
            // ends in A_StornoExecute.
            QTest::keyClick(f, Qt::Key_Escape);
            return f->result();
        });
        TDateTime datumod = EncodeDateTime(day(4)), datumdo = EncodeDateTime(day(6));
        QVERIFY(!TDatumOdOdForm::VratDatumOdDo(nullptr, datumod, datumdo, QStringLiteral("Zrušení"), QString()));
        QCOMPARE(DateOf(datumod), day(4));
        QCOMPARE(DateOf(datumdo), day(6));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestHierarchyBrowser)
#include "tst_hierarchy_browser.moc"
