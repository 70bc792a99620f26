/*
 * Tests THierarchyList, which turns records with parent links (ROZ) into a forest of items,
 * optionally mirrors it in a QTreeWidget, and keeps a closure table of ancestor and descendant
 * pairs (HROZ). A test typically clears and fills the tables, builds a list through ListFixture or
 * calls the static functions, and then compares compact texts: forestText for items, nodesText for
 * tree nodes, pairs for the closure table. The database stays open between tests, so a test that
 * needs known rows clears them first. Inserting records does not fill HROZ; regenerate has to run
 * before check can be expected to succeed on a nonempty ROZ. The regeneration seam is static state
 * shared by the lists and is reset before each test.
 */
#include "database/tests/TestFirebirdDatabase.h"
#include "frame/ADModule.h"
#include "frame/AHierarchy.h"
#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Field lists are separated by semicolons and matched by position, so the order must agree in the
// four constants. A row with RozdeleniRodice = 1 and Rodic = 'A' is a child of the row with
// KodTypuRozdeleni = 1 and Kod = 'A'.
const QString kKeys = QStringLiteral("KodTypuRozdeleni;Kod");
const QString kLinks = QStringLiteral("RozdeleniRodice;Rodic");
const QString kMaster = QStringLiteral("TypNadrazene;KodNadrazene");
const QString kSlave = QStringLiteral("TypPodrizene;KodPodrizene");

// Passed to EngineConnections::open as its table setup. ROZ has no foreign key on its link
// columns, which lets the tests insert orphans, cycles and children ahead of their parents. The
// primary key of HROZ covers the whole pair, so storing the same pair twice fails.
void prepareTables(TADOConnection& c)
{
    c.Execute(QStringLiteral("CREATE TABLE ROZ (KodTypuRozdeleni INTEGER NOT NULL, Kod VARCHAR(10) NOT NULL, "
                             "Nazev VARCHAR(40), RozdeleniRodice INTEGER, Rodic VARCHAR(10), "
                             "PRIMARY KEY (KodTypuRozdeleni, Kod))"));
    c.Execute(QStringLiteral("CREATE TABLE HROZ (TypNadrazene INTEGER NOT NULL, KodNadrazene VARCHAR(10) NOT NULL, "
                             "TypPodrizene INTEGER NOT NULL, KodPodrizene VARCHAR(10) NOT NULL, "
                             "PRIMARY KEY (TypNadrazene, KodNadrazene, TypPodrizene, KodPodrizene))"));
    // Eighteen digits hold values outside the 32-bit range, which decimalKeys needs.
    c.Execute(QStringLiteral("CREATE TABLE DECKEY (ID DECIMAL(18,0) NOT NULL PRIMARY KEY)"));
    c.Execute(QStringLiteral("CREATE TABLE DATEKEY (D DATE NOT NULL PRIMARY KEY)"));
}

// The tables have no foreign keys, so the order of the deletes does not matter. A table added to
// prepareTables belongs here too, or its rows leak into later tests.
void clearTables(TADOConnection& c)
{
    c.Execute(QStringLiteral("DELETE FROM ROZ"));
    c.Execute(QStringLiteral("DELETE FROM HROZ"));
    c.Execute(QStringLiteral("DELETE FROM DECKEY"));
    c.Execute(QStringLiteral("DELETE FROM DATEKEY"));
}

// A record of type 1 under the record of type 1 named parent (none when empty).
void addRecord(TADOConnection& c, const QString& kod, const QString& parent, int typ = 1)
{
    // The two link columns are either both set or both null. The parameter typ applies to the
    // record itself, while the parent type is fixed at 1: typ 2, kod A and no parent store (2,
    // 'A', 'Název A', NULL, NULL).
    c.Execute(QStringLiteral("INSERT INTO ROZ (KodTypuRozdeleni, Kod, Nazev, RozdeleniRodice, Rodic) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {typ, kod, QStringLiteral("Název ") + kod, parent.isEmpty() ? QVariant() : QVariant(1),
               parent.isEmpty() ? QVariant() : QVariant(parent)});
}

// Writes to HROZ alone and leaves the links in ROZ as they are, which is how the tests plant
// closure rows that contradict the data.
void addPair(TADOConnection& c, const QString& master, const QString& slave)
{
    c.Execute(QStringLiteral("INSERT INTO HROZ (TypNadrazene, KodNadrazene, TypPodrizene, KodPodrizene) "
                             "VALUES (1, ?, 1, ?)"),
              {master, slave});
}

// The caller owns the query. It holds a plain pointer to the connection, so the connection must
// outlive it.
std::unique_ptr<TADOQuery> openQuery(TADOConnection& c, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(&c);
    q->SQL().setText(sql);
    q->Open();
    return q;
}

// The closure table as "ancestor>descendant" of the records' codes, sorted.
QStringList pairs(TADOConnection& c)
{
    const auto q = openQuery(c, QStringLiteral("SELECT KodNadrazene, KodPodrizene FROM HROZ"));
    QStringList out;
    // Codes are trimmed so that padding blanks cannot upset the comparison. The types are left out
    // of the text, so pairs are unambiguous only while the closure tests stay with records of type
    // 1.
    for (q->First(); !q->Eof(); q->Next())
        out << q->FieldByName(QStringLiteral("KodNadrazene")).AsString().trimmed() + QLatin1Char('>')
                   + q->FieldByName(QStringLiteral("KodPodrizene")).AsString().trimmed();
    out.sort();
    return out;
}

// Lets a test write the expected pairs in a readable order and still match pairs(), which sorts in
// the same way. Taking the list by value allows a braced list as the argument.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Rebuilds HROZ from the links in ROZ through the static function, so no list object is needed.
void regenerate(TADOConnection& c)
{
    THierarchyList::RegenerateHierarchy(&c, QStringLiteral("ROZ"), kKeys, kLinks, QStringLiteral("HROZ"), kMaster,
                                        kSlave);
}

// True when HROZ agrees with the links in ROZ. It is also false right after a regeneration if the
// links form a cycle, as cycleClosure shows.
bool check(TADOConnection& c)
{
    return THierarchyList::CheckHierarchy(&c, QStringLiteral("ROZ"), kKeys, kLinks, QStringLiteral("HROZ"), kMaster,
                                          kSlave);
}

// Returns an empty text when fn finishes normally, so only a nonempty expected message proves that
// something was thrown. Exceptions of types other than Exception pass through to the caller.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Joins type and code, so the keys {1, "B"} give "1B". QVariantList::value returns an invalid
// value beyond the end, so an item without keys gives an empty text instead of failing.
QString code(const THierarchyListItem* item)
{
    return item->keys.value(0).toString() + item->keys.value(1).toString().trimmed();
}

// The forest as "1A[1B,1C];1D": chains in their order, children in brackets.
QString forestText(const THierarchyListItem* first)
{
    QStringList parts;
    // The walk ends only if the nextitem and firstchild chains contain no loop; the list must
    // therefore have broken cyclic links before this is called.
    for (const THierarchyListItem* i = first; i; i = i->nextitem) {
        QString part = code(i);
        // The recursive call joins siblings with semicolons, which become commas inside the
        // brackets. Children 1B and 1C come back as "1B;1C" and end up as "1A[1B,1C]"; a semicolon
        // is left only between top-level items.
        if (i->firstchild)
            part += QLatin1Char('[') + forestText(i->firstchild).replace(QLatin1Char(';'), QLatin1Char(',')) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(';'));
}

// The tree view as "caption[child,child];caption".
QString nodesText(const QTreeWidgetItem* parent, const QTreeWidget* tree)
{
    // A null parent stands for the top level, the one case in which the tree itself is read. Only
    // column 0 is compared.
    QStringList parts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* n = parent ? parent->child(i) : tree->topLevelItem(i);
        QString part = n->text(0);
        if (n->childCount())
            part += QLatin1Char('[') + nodesText(n, tree).replace(QLatin1Char(';'), QLatin1Char(',')) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(';'));
}

// Every item holds its node, the node holds the item, and the node sits
// under the node of the item's parent.
bool itemsAndNodesAgree(const THierarchyList& list)
{
    // Works in two directions: first from the items to their nodes, then by counting the nodes,
    // because a node that no item holds cannot be found from the items.
    int placed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const THierarchyListItem* item = list.HItems(i);
        if (!item->treenode || list.GetItemToNode(item->treenode) != item)
            return false;
        // QTreeWidgetItem::parent() is null for a top-level node, which matches the null expected
        // for an item without a parent.
        const QTreeWidgetItem* expectedParent = item->parentitem ? item->parentitem->treenode : nullptr;
        if (item->treenode->parent() != expectedParent || item->treenode->treeWidget() != list.TreeView())
            return false;
        ++placed;
    }
    int total = 0;
    // A std::function, since the lambda has to call itself by name.
    std::function<void(const QTreeWidgetItem*)> countNodes = [&](const QTreeWidgetItem* n) {
        ++total;
        for (int i = 0; i < n->childCount(); ++i)
            countNodes(n->child(i));
    };
    for (int i = 0; i < list.TreeView()->topLevelItemCount(); ++i)
        countNodes(list.TreeView()->topLevelItem(i));
    // Catches nodes left behind. With four items remaining after a delete, a forgotten node would
    // make the total 5 against 4 placed.
    return total == placed;
}

// A security object whose edit right is a plain flag, so a test can grant or withdraw the right
// while a list is in use.
class RightsSecurity : public TSecurity {
public:
    explicit RightsSecurity(TGConfigurationContainer* settings)
        : TSecurity(nullptr, nullptr, settings)
    {
        userName = QStringLiteral("Tester");
    }
    // The dataset is ignored; the flag answers for whichever one is asked about.
    bool getRightDataSetEdit(const TCustomADODataSet&) const override { return mayEdit; }
    bool mayEdit = true;
};

// A main data module opened on a database file given by path. moveWithoutRight uses it to put
// RightsSecurity in place of real rights.
class RightsDataModule : public TAbstractDataModule {
public:
    explicit RightsDataModule(const QString& path)
        : m_path(path)
    {
    }
    bool checkMaintenanceLock() override { return false; }
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_path);
        Connection->Open();
        auto sec = std::make_unique<RightsSecurity>(&m_settings);
        // The plain pointer has to be taken before the move, which leaves sec empty. From then on
        // security owns the object and rights merely refers to it.
        rights = sec.get();
        security = std::move(sec);
        return 2;
    }
    // Null until connectToDatabase has run, and valid only while security keeps the same object.
    RightsSecurity* rights = nullptr;

private:
    QString m_path;
    TGConfigurationContainer m_settings;
};

// The mouse as the test places it.
class ScrolledList : public THierarchyList {
public:
    using THierarchyList::THierarchyList;
    // DragPosition hands out these two fields in place of a real mouse drag. The height is
    // measured from the top of the viewport, so negative values lie above it and values beyond its
    // height lie below.
    bool dragging = true;
    int mouseY = 0;

protected:
    bool DragPosition(int& y) const override
    {
        y = mouseY;
        return dragging;
    }
};

// A list over the whole base table with the closure table HROZ; with a
// tree view it mirrors the tree and follows the dataset.
struct ListFixture {
    // Plain passes neither a tree nor the request to follow the dataset, FollowingDataSet only the
    // latter, and WithTree both. Choose FollowingDataSet or WithTree when a test posts or deletes
    // through the query and expects the list to react.
    enum Kind { Plain, FollowingDataSet, WithTree };
    explicit ListFixture(TADOConnection& c, Kind kind = WithTree, const QString& captions = QStringLiteral("Nazev"))
    {
        // The steps build on each other: the query is open before the list receives it, and the
        // field names and the closure table are set before CreateHierarchyTree reads the records.
        query.setConnection(&c);
        query.SQL().setText(QStringLiteral("SELECT * FROM ROZ"));
        query.Open();
        if (kind == WithTree) {
            // The tree needs a real size and has to be visible, because pointOf and emptySpace
            // take mouse positions from its layout.
            tree.resize(300, 400);
            tree.show();
        }
        list = std::make_unique<THierarchyList>(&query, kind == WithTree ? &tree : nullptr, kind != Plain);
        list->SetFieldNames(kind == WithTree ? captions : QString(), kKeys, kLinks);
        list->SetHierarchyTable(&c, QStringLiteral("HROZ"), kMaster, kSlave);
        list->CreateHierarchyTree();
    }
    // Looks among records of type 1 only and returns null when there is no such item. The tests
    // use that to prove that a deleted record has left the list.
    THierarchyListItem* item(const QString& kod) const
    {
        return list->FindItemWithKeyValues({1, kod});
    }
    QTreeWidgetItem* node(const QString& kod) const
    {
        THierarchyListItem* i = item(kod);
        return i ? i->treenode : nullptr;
    }
    // Moves the dataset to the record as a side effect, and dragAndDrop relies on that to read a
    // second field afterwards. The result of Locate is not checked, so call it only for a record
    // that exists.
    QVariant parentOf(const QString& kod)
    {
        query.Locate(kKeys, QVariantList{1, kod});
        return query.FieldByName(QStringLiteral("Rodic")).Value();
    }
    // In viewport coordinates, as the drag handlers receive them. The ancestors of the node must
    // be expanded, otherwise the node has no rectangle to take the centre of.
    QPoint pointOf(const QString& kod) const { return tree.visualItemRect(node(kod)).center(); }
    // Three pixels above the lower edge. This is empty space only while the rows do not fill the
    // viewport, which the few records of the drag tests do not.
    QPoint emptySpace() const { return QPoint(5, tree.viewport()->height() - 3); }

    // Members are destroyed in reverse order, so the list goes first, while the query and the tree
    // it points to still exist. Keep list declared last.
    TADOQuery query;
    QTreeWidget tree;
    std::unique_ptr<THierarchyList> list;
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the suffix _data. Tests
// of the closure table take their connection from the row; those of the tree and the forest use
// the SQLite connection directly.
class TestHierarchyList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    testdb::EngineConnections m_engines;

    // One path for both users of the file: the connections opened in initTestCase and the data
    // module in moveWithoutRight.
    QString sqlitePath() const { return m_dir.filePath(QStringLiteral("hierarchy.db")); }

    // A (top), B under A, C under B.
    static void threeLevels(TADOConnection& c)
    {
        // Clears first, so extra records such as D or E must be added after this call. HROZ is
        // left empty; a regeneration then yields six pairs: three of a record with itself, A>B and
        // B>C for the parents, and A>C for the grandparent.
        clearTables(c);
        addRecord(c, QStringLiteral("A"), {});
        addRecord(c, QStringLiteral("B"), QStringLiteral("A"));
        addRecord(c, QStringLiteral("C"), QStringLiteral("B"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_engines.open(sqlitePath(), QStringLiteral("hierarchy_list_"), prepareTables);
    }
    void cleanupTestCase()
    {
        // The seam is static and would otherwise outlast this object.
        THierarchyList::SetRegenerationSeam(nullptr);
        m_engines.close();
    }
    // A failed QCOMPARE leaves its test at once and skips any reset further down. Clearing the
    // seam before each test keeps a throwing seam from breaking the next one.
    void init() { THierarchyList::SetRegenerationSeam(nullptr); }

    // ---- items and the forest

    void itemComparison()
    {
        // The item custom has no keys, as an item without a record. It compares lower than an item
        // with keys and equal to another empty key.
        THierarchyListItem custom, a;
        a.keys = {1, QStringLiteral("B")};
        QCOMPARE(custom.CompareItemToKeyValues({1, QStringLiteral("A")}), -1);
        QCOMPARE(a.CompareItemToKeyValues({}), 1);
        QCOMPARE(custom.CompareItemToKeyValues({}), 0);
        QCOMPARE(a.CompareItemToKeyValues({1, QStringLiteral("A")}), 1);
        QCOMPARE(a.CompareItemToKeyValues({1, QStringLiteral("B")}), 0);
        // The first key decides: 1 is less than 2, although "B" is greater than "A".
        QCOMPARE(a.CompareItemToKeyValues({2, QStringLiteral("A")}), -1);
        QCOMPARE(a.GetKeysLength(), 2);
        QCOMPARE(a.GetKeyValue(1), QVariant(QStringLiteral("B")));
        // An index past the last key gives a null value, not an error.
        QVERIFY(a.GetKeyValue(2).isNull());
        // Two nonempty keys of different length, here 2 against 1, are an error, whereas an empty
        // key is a legal operand.
        QCOMPARE(errorOf([&] { a.CompareItemToKeyValues({1}); }),
                 QStringLiteral("Chyba v metodě THierarchyListItem.CompareItemToKeyValue"));
    }

    void forest_data()
    {
        QTest::addColumn<QStringList>("rows"); // "typ kod parent", parent of type 1 or "-"
        QTest::addColumn<QString>("expected");
        // The type is compared before the code, so 1A with its children precedes 2A. The parent of
        // C and B is 1A and not 2A, because the link carries the type as well.
        QTest::newRow("unsorted, composite keys")
            << QStringList{"1 C A", "2 A -", "1 B A", "1 A -", "2 B -"} << QStringLiteral("1A[1B,1C];2A;2B");
        // B names a record that does not exist and moves to the top level, but keeps its own child
        // C.
        QTest::newRow("missing parent at the top level")
            << QStringList{"1 B X", "1 A -", "1 C B"} << QStringLiteral("1A;1B[1C]");
        // P and Q name each other, so neither could be reached from the top level. Both links are
        // ignored and the two become top-level items.
        QTest::newRow("two-record cycle at the top level")
            << QStringList{"1 P Q", "1 Q P", "1 A -"} << QStringLiteral("1A;1P;1Q");
        // X, Y and Z form the cycle and come to the top. W only points into it, so its link to X
        // is still honoured.
        QTest::newRow("three-record cycle keeps a child under its member")
            << QStringList{"1 X Y", "1 Y Z", "1 Z X", "1 W X"} << QStringLiteral("1X[1W];1Y;1Z");
        // A link to itself is a cycle of one record: S goes to the top and T stays beneath it.
        QTest::newRow("record naming itself") << QStringList{"1 S S", "1 T S"} << QStringLiteral("1S[1T]");
        QTest::newRow("siblings in ascending key order")
            << QStringList{"1 R -", "1 R3 R", "1 R1 R", "1 R2 R"} << QStringLiteral("1R[1R1,1R2,1R3]");
    }
    void forest()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        TADOConnection& c = *m_engines.sqlite;
        clearTables(c);
        for (const QString& r : rows) {
            // "2 A -" splits into type 2, code A and no parent.
            const QStringList p = r.split(QLatin1Char(' '));
            addRecord(c, p[1], p[2] == QLatin1String("-") ? QString() : p[2], p[0].toInt());
        }
        ListFixture f(c, ListFixture::Plain);
        const THierarchyList& list = *f.list;
        QCOMPARE(list.Count(), rows.size());
        QCOMPARE(forestText(list.FirstHierarchyItem()), expected);
        // Neighbours must compare as exactly -1, so the flat list is strictly ascending by key;
        // two equal keys side by side would fail as well.
        for (int i = 1; i < list.Count(); ++i)
            QCOMPARE(list.HItems(i - 1)->CompareItemsPrimaryKey(list.HItems(i)), -1);
    }

    void treeFilledBeforeItsWindowShows()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().setText(QStringLiteral("SELECT * FROM ROZ"));
        q.Open();
        // The window owns the tree. The list is declared after the window and is therefore
        // destroyed before the tree it points to.
        QWidget window;
        auto* tree = new QTreeWidget(&window);
        THierarchyList list(&q, tree, true);
        list.SetFieldNames(QStringLiteral("Nazev"), kKeys, kLinks);
        // The nodes are created while the tree is still hidden, and without a closure table, since
        // the links in ROZ are enough to build the forest.
        list.CreateHierarchyTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        window.show();
        QVERIFY(tree->isVisible());
    }

    // ---- the closure table, on both engines

    void regeneration_data() { testdb::EngineConnections::addRows(); }
    void regeneration()
    {
        ROW_CONNECTION(m_engines, c);
        clearTables(*c);
        // Two empty tables count as agreeing.
        QVERIFY(check(*c));
        threeLevels(*c);
        // The true pair turned around, so a regeneration that only added missing pairs would leave
        // it behind.
        addPair(*c, QStringLiteral("C"), QStringLiteral("A")); // stale
        regenerate(*c);
        const QStringList abc = sorted({"A>A", "B>B", "A>B", "C>C", "B>C", "A>C"});
        QCOMPARE(pairs(*c), abc);
        QVERIFY(check(*c));
        // A second run over a full table must give the same result. Without removing the old pairs
        // it would run into the primary key of HROZ.
        regenerate(*c);
        QCOMPARE(pairs(*c), abc);
        QVERIFY(check(*c));
    }

    void cycleClosure_data() { testdb::EngineConnections::addRows(); }
    void cycleClosure()
    {
        ROW_CONNECTION(m_engines, c);
        clearTables(*c);
        addRecord(*c, QStringLiteral("X"), QStringLiteral("Y"));
        addRecord(*c, QStringLiteral("Y"), QStringLiteral("Z"));
        addRecord(*c, QStringLiteral("Z"), QStringLiteral("X"));
        addRecord(*c, QStringLiteral("W"), QStringLiteral("X"));
        regenerate(*c);
        // The closure follows the same rule as the forest: the three members of the cycle keep
        // only the pair with themselves, while W still has X as its ancestor.
        QCOMPARE(pairs(*c), sorted({"X>X", "Y>Y", "Z>Z", "W>W", "X>W"}));
        // The data needs repair, and the check says so.
        QVERIFY(!check(*c));
    }

    void moveSubtree_data() { testdb::EngineConnections::addRows(); }
    void moveSubtree()
    {
        ROW_CONNECTION(m_engines, c);
        threeLevels(*c);
        addRecord(*c, QStringLiteral("D"), {});
        regenerate(*c);
        // Changes the link behind the back of the closure table, which still holds A>B and A>C.
        // The list is created afterwards, so it already reads D as the parent of B.
        c->Execute(QStringLiteral("UPDATE ROZ SET RozdeleniRodice = 1, Rodic = 'D' WHERE Kod = 'B'"));
        ListFixture f(*c, ListFixture::Plain);
        f.list->RegenerateHierarchyPart(f.item(QStringLiteral("B")));
        // Regenerating the part at B has to correct its descendants too: A>B and A>C give way to
        // D>B and D>C, while B>C inside the subtree stays.
        QCOMPARE(pairs(*c), sorted({"A>A", "D>D", "B>B", "D>B", "C>C", "B>C", "D>C"}));
        QVERIFY(check(*c));
    }

    void deleteRecord_data() { testdb::EngineConnections::addRows(); }
    void deleteRecord()
    {
        ROW_CONNECTION(m_engines, c);
        threeLevels(*c);
        regenerate(*c);
        // The list must follow the dataset here, because the deletion is made through the query
        // and the list has to react to it.
        ListFixture f(*c, ListFixture::FollowingDataSet);
        QVERIFY(f.query.Locate(kKeys, QVariantList{1, QStringLiteral("C")}));
        f.query.Delete();
        // The three pairs that name C are gone: C>C, B>C and A>C.
        QCOMPARE(pairs(*c), sorted({"A>A", "B>B", "A>B"}));
        QCOMPARE(f.list->Count(), 2);
        QVERIFY(check(*c));
    }

    void checkFaults_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault"); // the pair removed ("-A>B") or added ("+E>B")
        for (const QString& engine : testdb::EngineConnections::names()) {
            // A and B are still joined by the link in ROZ, but the closure table no longer says
            // so.
            QTest::newRow(qPrintable(engine + QStringLiteral(": parent pair missing")))
                << engine << QStringLiteral("-A>B");
            // E and B are both children of A, so neither may appear as an ancestor of the other.
            QTest::newRow(qPrintable(engine + QStringLiteral(": sibling as ancestor")))
                << engine << QStringLiteral("+E>B");
            // A has no parent, so its only permitted ancestor in the table is A itself.
            QTest::newRow(qPrintable(engine + QStringLiteral(": ancestor of a top-level record")))
                << engine << QStringLiteral("+B>A");
        }
    }
    void checkFaults()
    {
        QFETCH(QString, fault);
        ROW_CONNECTION(m_engines, c);
        threeLevels(*c);
        addRecord(*c, QStringLiteral("E"), QStringLiteral("A"));
        regenerate(*c);
        // Proves that the table was right before the fault, so the failure below can only come
        // from the changed pair.
        QVERIFY(check(*c));
        // Cuts off the sign and splits the rest: "-A>B" gives ancestor A and descendant B, and the
        // sign then chooses between delete and insert.
        const QStringList p = fault.mid(1).split(QLatin1Char('>'));
        if (fault.startsWith(QLatin1Char('-')))
            c->Execute(QStringLiteral("DELETE FROM HROZ WHERE KodNadrazene = ? AND KodPodrizene = ?"), {p[0], p[1]});
        else
            addPair(*c, p[0], p[1]);
        QVERIFY(!check(*c));
    }

    void regenerationIsAtomic_data() { testdb::EngineConnections::addRows(); }
    void regenerationIsAtomic()
    {
        ROW_CONNECTION(m_engines, c);
        threeLevels(*c);
        // One pair instead of the full six marks the old state, which makes it easy to tell from a
        // finished regeneration.
        addPair(*c, QStringLiteral("A"), QStringLiteral("A"));
        // The seam receives the name of the point reached. Throwing at "deleted" interrupts the
        // regeneration between its steps.
        THierarchyList::SetRegenerationSeam([](const char* point) {
            if (qstrcmp(point, "deleted") == 0)
                throw Exception(QStringLiteral("přerušeno"));
        });
        QCOMPARE(errorOf([&] { regenerate(*c); }), QStringLiteral("přerušeno"));
        THierarchyList::SetRegenerationSeam(nullptr);
        // The old pair is back, so the interrupted work was rolled back as a whole, and the next
        // line checks that no transaction was left open.
        QCOMPARE(pairs(*c), QStringList{"A>A"});
        QVERIFY(!c->InTransaction());

        // Inside an open transaction the regeneration joins it.
        c->BeginTrans();
        regenerate(*c);
        // Still level 1: the regeneration has neither committed the caller's transaction nor left
        // one of its own open.
        QCOMPARE(c->TransactionLevel(), 1);
        QCOMPARE(pairs(*c).size(), 6);
        // The caller's rollback must take the six new pairs away and restore the single old one,
        // which would fail had the regeneration committed by itself.
        c->RollbackTrans();
        QCOMPARE(pairs(*c), QStringList{"A>A"});
    }

    void failingPartRegeneration_data() { testdb::EngineConnections::addRows(); }
    void failingPartRegeneration()
    {
        ROW_CONNECTION(m_engines, c);
        threeLevels(*c);
        regenerate(*c);
        ListFixture f(*c, ListFixture::Plain);
        THierarchyList::SetRegenerationSeam([](const char* point) {
            if (qstrcmp(point, "part deleted") == 0)
                throw Exception(QStringLiteral("Spojení přerušeno"));
        });
        // The error is wrapped here: advice to regenerate the whole hierarchy, an empty line, then
        // the original message. The full regeneration passes the original message on unchanged.
        QCOMPARE(errorOf([&] { f.list->RegenerateHierarchyPart(f.item(QStringLiteral("B"))); }),
                 QStringLiteral("Při přegenerování hierarchie došlo k chybě. Zřejmě bude nutné přegenerovat celou "
                                "hierarchii!\r\n\r\nSpojení přerušeno"));
        // The six pairs from before the failure are intact, so the partial regeneration is undone
        // as a whole too.
        QCOMPARE(pairs(*c), sorted({"A>A", "B>B", "A>B", "C>C", "B>C", "A>C"}));
    }

    // ---- SQL fragments

    void fragments_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("expected");
        // Integers are written bare and texts in quotes, and the alias is put before each field
        // name.
        QTest::newRow("composite") << kSlave << QVariantList{3, QStringLiteral("A1")} << QStringLiteral("H2")
                                   << QStringLiteral("(H2.TypPodrizene = 3 AND H2.KodPodrizene = 'A1')");
        QTest::newRow("empty text") << QStringLiteral("Kod") << QVariantList{QString(QLatin1String(""))} << QString()
                                    << QStringLiteral("(Kod = '')");
        // A null value needs IS NULL, since in SQL a comparison with = NULL never holds.
        QTest::newRow("null") << QStringLiteral("Typ;Kod") << QVariantList{QVariant(), 5} << QStringLiteral("T")
                              << QStringLiteral("(T.Typ IS NULL AND T.Kod = 5)");
        // An empty array stands for a null key and gives IS NULL, whereas a nonempty array of the
        // wrong length is an error, as lengthMismatches shows.
        QTest::newRow("no array") << QStringLiteral("Kod") << QVariantList{} << QString()
                                  << QStringLiteral("(Kod IS NULL)");
        // The apostrophe is doubled, otherwise it would end the literal early.
        QTest::newRow("quote") << QStringLiteral("Kod") << QVariantList{QStringLiteral("O'B")} << QString()
                               << QStringLiteral("(Kod = 'O''B')");
        // Without fields the result is an empty text, with no brackets, even though an alias is
        // given.
        QTest::newRow("no fields") << QString() << QVariantList{} << QStringLiteral("T") << QString();
        // One more than the largest signed 32-bit integer, so a conversion through int would spoil
        // it.
        QTest::newRow("large integer") << QStringLiteral("ID") << QVariantList{qint64(2147483648LL)} << QString()
                                       << QStringLiteral("(ID = 2147483648)");
    }
    void fragments()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(QString, alias);
        QFETCH(QString, expected);
        QCOMPARE(THierarchyList::ArrayValuesToSQLFilter(fields, values, alias), expected);
    }

    void comparisons()
    {
        // Fields are paired by position and joined with AND; the operator is passed with its
        // blanks.
        QCOMPARE(THierarchyList::SQLToCompareFields(QStringLiteral("H2"), kMaster, QStringLiteral("T"), kMaster,
                                                    QStringLiteral(" = ")),
                 QStringLiteral("(H2.TypNadrazene = T.TypNadrazene AND H2.KodNadrazene = T.KodNadrazene)"));
        // Here the operator is passed without blanks and the joining word is chosen by the caller.
        // For "differs", the word has to be "or": the keys (1, 'A') and (1, 'B') are different
        // although their first parts are equal.
        QCOMPARE(THierarchyList::GetCompareSQLText(QStringLiteral("T1"), kKeys, QStringLiteral("T2"), kKeys,
                                                   QStringLiteral("<>"), QStringLiteral("or")),
                 QStringLiteral("(T1.KodTypuRozdeleni <> T2.KodTypuRozdeleni or T1.Kod <> T2.Kod)"));
    }

    void lengthMismatches()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        const auto query = openQuery(c, QStringLiteral("SELECT * FROM ROZ"));
        TADOQuery& q = *query;
        // Two fields against a single value. The same mismatch is tried on the four functions in
        // turn, and the message names the function that refused.
        QCOMPARE(errorOf([] { THierarchyList::ArrayValuesToSQLFilter(kKeys, {1}, QString()); }),
                 QStringLiteral("Chyba v metodě THierarchyList.ArrayValuesToSQLFilter"));
        QCOMPARE(errorOf([] {
                     THierarchyList::SQLToCompareFields(QStringLiteral("T"), kKeys, QStringLiteral("U"),
                                                        QStringLiteral("Kod"), QStringLiteral(" = "));
                 }),
                 QStringLiteral("Chyba v metodě THierarchyList.SQLToCompareFields"));
        QCOMPARE(errorOf([&] { THierarchyList::ArrayValuesEqualToDBFields(kKeys, q, {1}, false); }),
                 QStringLiteral("Chyba v metodě THierarchyList.ArrayValuesEqualToDBFields"));
        // Field values can be set only while the record is being edited, so without this the error
        // would be a different one.
        q.Edit();
        QCOMPARE(errorOf([&] { THierarchyList::SetFieldValues(kLinks, q, {1}); }),
                 QStringLiteral("Chyba v metodě THierarchyList.SetFieldValues"));
        // An empty array is no mismatch: it sets the listed fields to null, which is how a record
        // becomes a top-level one.
        THierarchyList::SetFieldValues(kLinks, q, {});
        QVERIFY(q.FieldByName(QStringLiteral("Rodic")).IsNull());
        // Drops the cleared links without writing them to the table.
        q.Cancel();
    }

    void decimalKeys_data() { testdb::EngineConnections::addRows(); }
    void decimalKeys()
    {
        ROW_CONNECTION(m_engines, c);
        clearTables(*c);
        // The two values lie one step beyond the 32-bit range at either end, whose limits are
        // 2147483647 and -2147483648.
        c->Execute(QStringLiteral("INSERT INTO DECKEY (ID) VALUES (2147483648)"));
        c->Execute(QStringLiteral("INSERT INTO DECKEY (ID) VALUES (-2147483649)"));
        // The order matters, because the checks expect the negative value first.
        const auto q = openQuery(*c, QStringLiteral("SELECT ID FROM DECKEY ORDER BY ID"));
        THierarchyKeysArray a;
        THierarchyList::FieldValuesToArray(QStringLiteral("ID"), *q, a, false);
        QCOMPARE(THierarchyList::ArrayValuesToSQLFilter(QStringLiteral("ID"), a, QString()),
                 QStringLiteral("(ID = -2147483649)"));
        q->Next();
        // The same array is filled again. Its old value must be replaced, since two values for one
        // field would make ArrayValuesToSQLFilter throw.
        THierarchyList::FieldValuesToArray(QStringLiteral("ID"), *q, a, false);
        QCOMPARE(THierarchyList::ArrayValuesToSQLFilter(QStringLiteral("ID"), a, QString()),
                 QStringLiteral("(ID = 2147483648)"));
        // The comparison goes by value, so a 64-bit integer must equal the decimal field on either
        // engine.
        QVERIFY(THierarchyList::ArrayValuesEqualToDBFields(QStringLiteral("ID"), *q, {qint64(2147483648LL)}, false));
    }

    // A date key is written in the literal of the connection's engine.
    void dateKeys_data() { testdb::EngineConnections::addRows(); }
    void dateKeys()
    {
        ROW_CONNECTION(m_engines, c);
        clearTables(*c);
        c->Execute(QStringLiteral("INSERT INTO DATEKEY (D) VALUES (?)"), {QDate(2025, 3, 15)});
        // The neighbouring day shows a filter that is too wide: it would count 2 rows and not 1.
        c->Execute(QStringLiteral("INSERT INTO DATEKEY (D) VALUES (?)"), {QDate(2025, 3, 16)});
        // The key as the list reads it from the record.
        THierarchyKeysArray key;
        // The temporary query lives until the end of this statement, which is long enough for the
        // key to be filled from its first record.
        THierarchyList::FieldValuesToArray(QStringLiteral("D"), *openQuery(*c, QStringLiteral("SELECT D FROM DATEKEY ORDER BY D")),
                                           key, false);
        // The connection is passed so that the date literal can suit its engine.
        const QString filter = THierarchyList::ArrayValuesToSQLFilter(QStringLiteral("D"), key, QString(), c);
        const auto count = openQuery(*c, QStringLiteral("SELECT COUNT(*) AS N FROM DATEKEY WHERE ") + filter);
        QCOMPARE(count->FieldByName(QStringLiteral("N")).AsInteger(), 1);
        // Without a connection the form of the literal is unknown, and a date key is refused with
        // an exception.
        QVERIFY(!errorOf([] { THierarchyList::ArrayValuesToSQLFilter(QStringLiteral("D"), {QDate(2025, 3, 15)}, QString()); })
                     .isEmpty());
    }

    // ---- the tree view

    void treeView()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        addRecord(c, QStringLiteral("D"), {});
        // Two caption fields, whose values the node text joins with " - ".
        ListFixture f(c, ListFixture::WithTree, QStringLiteral("Kod;Nazev"));
        QCOMPARE(nodesText(nullptr, &f.tree),
                 QStringLiteral("A - Název A[B - Název B[C - Název C]];D - Název D"));
        QVERIFY(itemsAndNodesAgree(*f.list));
        // The first node is the one examined, the second the possible ancestor. Distance does not
        // matter, as C lies two levels below A, and a node counts as its own parent.
        QVERIFY(THierarchyList::IsParentNode(f.node(QStringLiteral("C")), f.node(QStringLiteral("A"))));
        QVERIFY(THierarchyList::IsParentNode(f.node(QStringLiteral("C")), f.node(QStringLiteral("C"))));
        QVERIFY(!THierarchyList::IsParentNode(f.node(QStringLiteral("A")), f.node(QStringLiteral("C"))));
        // The selection moves the dataset, and the dataset the selection.
        f.list->TreeNodeChanged(f.node(QStringLiteral("C")));
        QCOMPARE(f.query.FieldByName(QStringLiteral("Kod")).AsString(), QStringLiteral("C"));
        QVERIFY(f.query.Locate(kKeys, QVariantList{1, QStringLiteral("D")}));
        // Called explicitly after Locate to bring the tree's selection to the current record.
        f.list->ActivateItemForCurrentRecord();
        QCOMPARE(f.tree.currentItem(), f.node(QStringLiteral("D")));
        // An item without a record, carrying the number 7 as user data. It takes the first place
        // at the top level, ahead of A.
        THierarchyListItem* custom = f.list->AddCustomItem(QStringLiteral("Vše"), 7);
        QCOMPARE(f.list->GetUserDataForNode(custom->treenode), 7);
        QCOMPARE(f.tree.topLevelItem(0)->text(0), QStringLiteral("Vše"));
        // A null node gives 0 instead of failing.
        QCOMPARE(f.list->GetUserDataForNode(nullptr), 0);
    }

    void canDropNode_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("target"); // empty: empty space
        QTest::addColumn<bool>("allowed");
        // Would make B a child of its own child and so create a cycle.
        QTest::newRow("onto its own descendant") << "B" << "C" << false;
        QTest::newRow("onto itself") << "B" << "B" << false;
        // B already lies under A, so the drop would change nothing. The next row is the same case
        // at the top level.
        QTest::newRow("onto its present parent") << "B" << "A" << false;
        QTest::newRow("a top-level record onto empty space") << "A" << "" << false;
        QTest::newRow("onto another record") << "C" << "D" << true;
        // A is an ancestor of C but not its present parent, so this is a real move, one level up.
        QTest::newRow("onto its grandparent") << "C" << "A" << true;
        QTest::newRow("a child onto empty space") << "B" << "" << true;
    }
    void canDropNode()
    {
        QFETCH(QString, selected);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        addRecord(c, QStringLiteral("D"), {});
        ListFixture f(c);
        // The dragged record is the current item of the tree; the calls below do not name it.
        f.tree.setCurrentItem(f.node(selected));
        // A null target means empty space, that is, a move to the top level.
        f.list->setDropTarget(target.isEmpty() ? nullptr : f.node(target));
        QCOMPARE(f.list->CanDropNode(&f.tree, &f.tree), allowed);
        // A drag in which one of the two objects is not the tree is refused, whatever the target.
        QVERIFY(!f.list->CanDropNode(&f.tree, this));
        // The same through the position of the mouse.
        bool accept = !allowed;
        // The variable accept starts as the opposite of the expected answer, so a handler that
        // left it untouched would fail.
        f.list->TreeViewDragOver(&f.tree, &f.tree, target.isEmpty() ? f.emptySpace() : f.pointOf(target), accept);
        QCOMPARE(accept, allowed);
        // Ends any scrolling the drag may have started, so that no timer goes on running.
        f.list->StopAutoScroll();
    }

    void dragAndDrop()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        addRecord(c, QStringLiteral("D"), {});
        // The expected pairs below include records that are never moved, such as A>A, so the table
        // has to be complete before the first drop.
        regenerate(c);
        ListFixture f(c);

        // C under D: its link names D, and the closure table follows.
        f.tree.setCurrentItem(f.node(QStringLiteral("C")));
        f.list->TreeViewDragDrop(&f.tree, &f.tree, f.pointOf(QStringLiteral("D")));
        QCOMPARE(f.parentOf(QStringLiteral("C")), QVariant(QStringLiteral("D")));
        QCOMPARE(f.item(QStringLiteral("C"))->parentitem, f.item(QStringLiteral("D")));
        QVERIFY(itemsAndNodesAgree(*f.list));
        // A>C and B>C are gone and D>C is new; A>B is untouched because B did not move.
        QCOMPARE(pairs(c), sorted({"A>A", "B>B", "A>B", "C>C", "D>D", "D>C"}));

        // B onto empty space: a top-level record with its link fields cleared.
        f.tree.setCurrentItem(f.node(QStringLiteral("B")));
        f.list->TreeViewDragDrop(&f.tree, &f.tree, f.emptySpace());
        QVERIFY(f.parentOf(QStringLiteral("B")).isNull());
        // Reads from record B, where parentOf has just placed the dataset. Both parts of the link
        // must be null, not only the code.
        QVERIFY(f.query.FieldByName(QStringLiteral("RozdeleniRodice")).IsNull());
        QVERIFY(!f.item(QStringLiteral("B"))->parentitem);
        QVERIFY(itemsAndNodesAgree(*f.list));
        // Only A>B disappears: B had no descendants left after C moved to D.
        QCOMPARE(pairs(c), sorted({"A>A", "B>B", "C>C", "D>D", "D>C"}));
        QVERIFY(check(c));

        // A handler that says no keeps everything.
        int asked = 0;
        // The handler gets the item and its proposed parent before the change, and clearing
        // canchange calls the move off.
        f.list->BeforeChangeParentItem = [&](THierarchyList*, THierarchyListItem* item, THierarchyListItem* parent,
                                             bool& canchange) {
            ++asked;
            QCOMPARE(code(item), QStringLiteral("1B"));
            QCOMPARE(code(parent), QStringLiteral("1A"));
            canchange = false;
        };
        // The next drop moves the current item, so B must still be selected after the previous
        // one.
        QCOMPARE(f.tree.currentItem(), f.node(QStringLiteral("B")));
        f.list->TreeViewDragDrop(&f.tree, &f.tree, f.pointOf(QStringLiteral("A")));
        QCOMPARE(asked, 1);
        QVERIFY(f.parentOf(QStringLiteral("B")).isNull());
        QCOMPARE(pairs(c), sorted({"A>A", "B>B", "C>C", "D>D", "D>C"}));
    }

    void moveWithoutRight()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        regenerate(c);
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        auto module = TAbstractDataModule::Create<RightsDataModule>(sqlitePath());
        QVERIFY(MainDataModule() == module.get());
        // The pointer rights is set in connectToDatabase, so the line depends on Create having
        // connected the module already.
        module->rights->mayEdit = false;
        ListFixture f(c);
        f.tree.setCurrentItem(f.node(QStringLiteral("C")));
        QCOMPARE(errorOf([&] { f.list->TreeViewDragDrop(&f.tree, &f.tree, f.pointOf(QStringLiteral("A"))); }),
                 QStringLiteral("Nemáte právo pro přesouvání záznamů."));
        // The refusal comes before any change: link, item and closure table are as they were.
        QCOMPARE(f.parentOf(QStringLiteral("C")), QVariant(QStringLiteral("B")));
        QCOMPARE(f.item(QStringLiteral("C"))->parentitem, f.item(QStringLiteral("B")));
        QCOMPARE(pairs(c), sorted({"A>A", "B>B", "A>B", "C>C", "B>C", "A>C"}));
        // The same list now accepts the same drop, so the right is asked for at the time of the
        // drop and not remembered from before.
        module->rights->mayEdit = true;
        f.list->TreeViewDragDrop(&f.tree, &f.tree, f.pointOf(QStringLiteral("A")));
        QCOMPARE(f.parentOf(QStringLiteral("C")), QVariant(QStringLiteral("A")));
    }

    void autoScroll_data()
    {
        QTest::addColumn<int>("y"); // from the top; >= 1000 means that far below the bottom (1000 + pixels)
        QTest::addColumn<int>("lines");
        // The number of lines grows with the distance from the edge: 10 pixels give 1, 20 give 2
        // and 40 give 3. The sign gives the direction, negative being upwards.
        QTest::newRow("10 above") << -10 << -1;
        QTest::newRow("20 above") << -20 << -2;
        QTest::newRow("40 above") << -40 << -3;
        QTest::newRow("inside") << 50 << 0;
        QTest::newRow("10 below") << 1010 << 1;
        QTest::newRow("20 below") << 1020 << 2;
        QTest::newRow("40 below") << 1040 << 3;
    }
    void autoScroll()
    {
        QFETCH(int, y);
        QFETCH(int, lines);
        QTreeWidget tree;
        // Makes the scroll bar count items rather than pixels, so its value can be compared with a
        // number of lines.
        tree.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        tree.resize(200, 150);
        tree.show();
        // Works without a dataset, because the tree holds custom items only.
        ScrolledList list(nullptr, &tree, true);
        // The view's own scrolling is switched off, otherwise it would act together with the
        // list's timer.
        QVERIFY(!tree.hasAutoScroll());
        for (int i = 0; i < 100; ++i)
            list.AddCustomItem(QStringLiteral("Položka %1").arg(i, 3, 10, QLatin1Char('0')), i);
        // Lets the view lay out its items, since the range of the scroll bar is not up to date
        // before that.
        QCoreApplication::processEvents();
        QScrollBar* bar = tree.verticalScrollBar();
        // Leaves room around the starting value 10 for three steps either way, so the ends of the
        // range cannot distort the result.
        QVERIFY(bar->maximum() > 20);
        bar->setValue(10);
        list.StartAutoScroll();
        QVERIFY(list.AutoScrollTimerObject()->isActive());
        QCOMPARE(list.AutoScrollTimerObject()->interval(), 100);
        // Decodes the row: 1010 becomes 10 pixels below the viewport, and smaller values are used
        // as they are.
        list.mouseY = y >= 1000 ? tree.viewport()->height() + (y - 1000) : y;
        // Called directly instead of waiting for the timer. No events are processed after
        // StartAutoScroll, so exactly one step is made: with a single step of 1, the row "20
        // above" takes the bar from 10 to 8.
        list.AutoScrollTimer();
        QCOMPARE(bar->value(), 10 + lines * bar->singleStep());
        // The drag is over: the timer stops.
        list.dragging = false;
        list.AutoScrollTimer();
        QVERIFY(!list.AutoScrollTimerObject()->isActive());
        // The call that finds the drag over stops the timer without scrolling once more.
        QCOMPARE(bar->value(), 10 + lines * bar->singleStep());
    }

    void followsDataSet()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        addRecord(c, QStringLiteral("D"), {});
        regenerate(c);
        ListFixture f(c);
        int captions = 0;
        // Counts how often the list asks for a caption. The checks inside leave only the handler
        // when they fail, though the test is still marked as failed.
        f.list->OnSetTreeNode = [&](THierarchyList* sender, QTreeWidgetItem* node, TCustomADODataSet* ds) {
            QCOMPARE(sender, f.list.get());
            QVERIFY(node);
            QCOMPARE(ds, &f.query);
            ++captions;
        };

        // An insert under A.
        f.query.Append();
        f.query.FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(1);
        f.query.FieldByName(QStringLiteral("Kod")).setValue(QStringLiteral("E"));
        f.query.FieldByName(QStringLiteral("Nazev")).setValue(QStringLiteral("Eva"));
        f.query.FieldByName(QStringLiteral("RozdeleniRodice")).setValue(1);
        f.query.FieldByName(QStringLiteral("Rodic")).setValue(QStringLiteral("A"));
        // The list takes the new record over when it is posted, so item, parent, node and caption
        // are all checked after this line.
        f.query.Post();
        QVERIFY(f.item(QStringLiteral("E")));
        QCOMPARE(f.item(QStringLiteral("E"))->parentitem, f.item(QStringLiteral("A")));
        QCOMPARE(f.node(QStringLiteral("E"))->text(0), QStringLiteral("Eva"));
        QVERIFY(captions >= 1);
        QVERIFY(itemsAndNodesAgree(*f.list));
        QCOMPARE(f.list->Count(), 5);

        // An edit that changes the parent and the caption.
        QVERIFY(f.query.Locate(kKeys, QVariantList{1, QStringLiteral("E")}));
        f.query.Edit();
        // Only the code of the parent changes. The type part of the link stays 1, which is right
        // because D is of type 1 as well.
        f.query.FieldByName(QStringLiteral("Rodic")).setValue(QStringLiteral("D"));
        f.query.FieldByName(QStringLiteral("Nazev")).setValue(QStringLiteral("Eliška"));
        f.query.Post();
        QCOMPARE(f.item(QStringLiteral("E"))->parentitem, f.item(QStringLiteral("D")));
        QCOMPARE(f.node(QStringLiteral("E"))->parent(), f.node(QStringLiteral("D")));
        QCOMPARE(f.node(QStringLiteral("E"))->text(0), QStringLiteral("Eliška"));
        QVERIFY(itemsAndNodesAgree(*f.list));

        // A delete: the children come to the top level, nodes and all.
        QVERIFY(f.query.Locate(kKeys, QVariantList{1, QStringLiteral("B")}));
        f.query.Delete();
        QVERIFY(!f.item(QStringLiteral("B")));
        QVERIFY(!f.item(QStringLiteral("C"))->parentitem);
        QVERIFY(!f.node(QStringLiteral("C"))->parent());
        // Five items less the deleted B; its child C stays in the list.
        QCOMPARE(f.list->Count(), 4);
        QVERIFY(itemsAndNodesAgree(*f.list));
        // The codes here are single letters, so finding no B in the joined text proves that no
        // pair names it, as ancestor or as descendant.
        QVERIFY(!pairs(c).join(QLatin1Char(' ')).contains(QLatin1Char('B')));
    }

    void formerHandlersStay()
    {
        TADOConnection& c = *m_engines.sqlite;
        threeLevels(c);
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().setText(QStringLiteral("SELECT * FROM ROZ"));
        q.Open();
        int posted = 0;
        // Set before the list exists, so the list finds a handler already in place and has to keep
        // it working.
        q.AfterPost = [&](TCustomADODataSet&) { ++posted; };
        {
            // The inner block destroys the list while the query lives on, which is the state the
            // second half of the test needs.
            THierarchyList list(&q, nullptr, true);
            list.SetFieldNames(QString(), kKeys, kLinks);
            list.CreateHierarchyTree();
            q.Edit();
            q.FieldByName(QStringLiteral("Nazev")).setValue(QStringLiteral("x"));
            q.Post();
            // The earlier handler is still called, exactly once, while the list follows the
            // dataset.
            QCOMPARE(posted, 1);
        }
        q.Edit();
        q.FieldByName(QStringLiteral("Nazev")).setValue(QStringLiteral("y"));
        q.Post();
        // After the list is gone, posting must reach the earlier handler again and must not call
        // into the destroyed list.
        QCOMPARE(posted, 2);
    }
};

// Creates the QApplication that the tree widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHierarchyList)
#include "tst_hierarchy_list.moc"
