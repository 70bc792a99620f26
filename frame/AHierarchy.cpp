/*
 * Keeps the parent-child order of a dataset's records in memory, shows it in a tree widget and
 * stores it as ancestor-descendant pairs in a database table. Records become items sorted by
 * primary key. Parent links are resolved by binary search over that order, and the tree nodes and
 * stored pairs are made by following the resulting chains, so loading, sorting, linking and
 * filling must run in that sequence. With its events hooked, the list follows posts and deletes of
 * the dataset; a dropped node writes the record's link fields, and that post moves the item.
 */
#include "AHierarchy.h"

#include "ADModule.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/NameCollation.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Data role under which a tree node carries the address of its list item, as a quintptr. A node
// without it, or with it emptied, maps to no item.
constexpr int kItemRole = Qt::UserRole + 1;

// Field lists are separated by semicolons. Parts are trimmed and blank ones dropped, so " A ; ;B"
// gives A and B. Positions in the result match positions in a keys array, so the order of names
// matters wherever two lists are paired.
QStringList fieldList(const QString& fieldnames)
{
    QStringList names;
    for (const QString& n : fieldnames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            names.append(n.trimmed());
    return names;
}

// Decimal keys compare and go into SQL as integers. A whole value keeps all
// its digits; one with a fraction is rounded to a 32-bit integer.
QVariant keyValue(const TField& field, const QVariant& value)
{
    // Null is passed through untouched, so that an absent key stays distinct from zero in
    // comparisons and in SQL.
    if (value.isNull() || (field.DataType() != ftBCD && field.DataType() != ftFMTBcd))
        return value;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value;
    // The bound keeps the cast inside the range of qint64, whose maximum is about 9.22e18. A
    // larger whole value goes on to the clamp below.
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return QVariant::fromValue(qint64(d));
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined.
    const double r = std::nearbyint(d);
    return QVariant::fromValue(int(std::clamp(r, double(std::numeric_limits<int>::min()),
                                              double(std::numeric_limits<int>::max()))));
}

// Null sorts before every value.
int compareValues(const QVariant& a, const QVariant& b)
{
    // Two nulls count as equal here, unlike in SQL, so an item with a null key part can still be
    // found by the same key.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    // Reached when QVariant finds no order between the values, for instance for types it cannot
    // compare. The text order still gives the sort and the binary search a definite answer.
    const int byText = a.toString().compare(b.toString());
    return byText < 0 ? -1 : (byText > 0 ? 1 : 0);
}

// A date without a time of day is written as a date, which a DATE column
// of every engine compares with (and a timestamp column as midnight).
QString keyLiteral(const QVariant& v, const TADOConnection* connection)
{
    // Both a pure date and a date-time at exactly 00:00 take the date form; 00:01 already goes the
    // general way. Without a connection the general form is used for dates too.
    const bool midnight = v.typeId() == QMetaType::QDate
                          || (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0));
    if (connection && midnight)
        return DB_DateToSQLConst(*connection, false, EncodeDateTime(v.toDate()));
    return DB_VariantToSQLConst(connection, v, false);
}

// An empty array also yields true, since there is no value that is not null.
bool allNull(const THierarchyKeysArray& values)
{
    return std::all_of(values.begin(), values.end(), [](const QVariant& v) { return v.isNull(); });
}

// Captions sort by the name collation of the whole program.
class THierarchyTreeNode : public QTreeWidgetItem {
public:
    // Built without a parent or a view, so the list decides later where the node is attached.
    THierarchyTreeNode() = default;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return CompareNames(text(0), other.text(0)) < 0;
    }
};

// Guards the callback below, which is shared by the lists of the whole process. Hold it for each
// access to the reference that regenerationSeam returns.
std::mutex seamMutex;
std::function<void(const char*)>& regenerationSeam()
{
    // A local static is created at the first call, so it does not depend on the order in which
    // global objects are initialised.
    static std::function<void(const char*)> seam;
    return seam;
}

// One write transaction of the connection (a savepoint inside an open one).
class TTransaction {
public:
    // If BeginTrans throws, the object was never constructed, so its destructor does not run and
    // no rollback is tried.
    explicit TTransaction(TADOConnection* connection)
        : m_connection(connection)
    {
        m_connection->BeginTrans();
    }
    ~TTransaction()
    {
        // Leaving the scope without commit, by an exception or an early return, rolls back. Errors
        // of the rollback are swallowed because the destructor may run while another exception is
        // being handled, and a second one leaving it would end the program.
        if (!m_done) {
            try {
                m_connection->RollbackTrans();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        // The flag is set after the call, so a commit that throws is still followed by a rollback
        // attempt in the destructor.
        m_connection->CommitTrans();
        m_done = true;
    }

private:
    TADOConnection* m_connection;
    bool m_done = false;
};

} // namespace

// ---------------------------------------------------------------- items

int THierarchyListItem::CompareItemToKeyValues(const THierarchyKeysArray& keyvalues) const
{
    // Items without keys, such as those made by AddCustomItem, come before all items with keys and
    // equal each other. Testing this first keeps them out of the size check, so both kinds can
    // share one sorted list.
    if (keys.isEmpty() || keyvalues.isEmpty()) {
        if (keys.isEmpty() && keyvalues.isEmpty())
            return 0;
        return keys.isEmpty() ? -1 : 1;
    }
    if (keys.size() != keyvalues.size())
        throw Exception(QStringLiteral("Chyba v metodě THierarchyListItem.CompareItemToKeyValue"));
    // Compares part by part and the first difference decides: (1, 9) comes before (2, 0), and (1,
    // null) before (1, 0).
    for (int i = 0; i < keys.size(); ++i)
        if (const int c = compareValues(keys.at(i), keyvalues.at(i)); c != 0)
            return c;
    return 0;
}

int THierarchyListItem::CompareItemsPrimaryKey(const THierarchyListItem* item2) const
{
    return CompareItemToKeyValues(item2->keys);
}

QVariant THierarchyListItem::GetKeyValue(int index) const
{
    // An index outside the keys gives a null variant instead of an error, which also covers items
    // that have no keys at all.
    return index >= 0 && index < keys.size() ? keys.at(index) : QVariant();
}

// ---------------------------------------------------------------- class operations

void THierarchyList::FieldValuesToArray(const QString& fieldnames, const TCustomADODataSet& dataSet,
                                        THierarchyKeysArray& a, bool oldvalues)
{
    // The array is refilled from scratch with one value per field name. Decimal values pass
    // through keyValue, so keys read at different times or from different datasets compare alike.
    a.clear();
    for (const QString& name : fieldList(fieldnames)) {
        const TField& f = dataSet.FieldByName(name);
        a.append(keyValue(f, oldvalues ? f.OldValue() : f.Value()));
    }
}

bool THierarchyList::ArrayValuesEqualToDBFields(const QString& fieldnames, const TCustomADODataSet& dataSet,
                                                const THierarchyKeysArray& values, bool oldvalues)
{
    // The record is read through FieldValuesToArray so that both sides are normalised in the same
    // way. A differing number of parts is an error of the caller and throws; it is not reported as
    // inequality.
    THierarchyKeysArray current;
    FieldValuesToArray(fieldnames, dataSet, current, oldvalues);
    if (current.size() != values.size())
        throw Exception(QStringLiteral("Chyba v metodě THierarchyList.ArrayValuesEqualToDBFields"));
    for (int i = 0; i < values.size(); ++i)
        if (compareValues(current.at(i), values.at(i)) != 0)
            return false;
    return true;
}

void THierarchyList::SetFieldValues(const QString& fieldnames, TCustomADODataSet& dataSet,
                                    const THierarchyKeysArray& values)
{
    // An empty array writes null into every named field, which is how a record is moved to the top
    // level. Otherwise the counts must match, and values are assigned by position, so link fields
    // must be listed in the order of the primary key fields they point to.
    const QStringList names = fieldList(fieldnames);
    if (!values.isEmpty() && values.size() != names.size())
        throw Exception(QStringLiteral("Chyba v metodě THierarchyList.SetFieldValues"));
    for (int i = 0; i < names.size(); ++i)
        dataSet.FieldByName(names.at(i)).setValue(values.isEmpty() ? QVariant() : values.at(i));
}

QString THierarchyList::ArrayValuesToSQLFilter(const QString& fieldnames, const THierarchyKeysArray& values,
                                               const QString& tablealias, const TADOConnection* connection)
{
    // For fields A;B, alias H2 and values 5 and null, the result is (H2.A = 5 AND H2.B IS NULL),
    // with 5 in the form the connection's literal takes. An empty array tests every field for
    // null. With no field names the result is an empty string, without brackets.
    const QStringList names = fieldList(fieldnames);
    if (!values.isEmpty() && values.size() != names.size())
        throw Exception(QStringLiteral("Chyba v metodě THierarchyList.ArrayValuesToSQLFilter"));
    QString sql;
    for (int i = 0; i < names.size(); ++i) {
        sql += i == 0 ? QStringLiteral("(") : QStringLiteral(" AND ");
        if (!tablealias.isEmpty())
            sql += tablealias + QLatin1Char('.');
        sql += names.at(i);
        // Null needs IS NULL, because in SQL a comparison with = NULL is never true and the row
        // would not be found.
        const QVariant v = values.isEmpty() ? QVariant() : values.at(i);
        // An empty text is a key like any other, not a missing one.
        sql += v.isNull() ? QStringLiteral(" IS NULL")
                          : QStringLiteral(" = ") + keyLiteral(v, connection);
    }
    if (!sql.isEmpty())
        sql += QLatin1Char(')');
    return sql;
}

QString THierarchyList::SQLToCompareFields(const QString& tablename1, const QString& fieldnames1,
                                           const QString& tablename2, const QString& fieldnames2,
                                           const QString& compareOperator)
{
    // The operator is inserted as given, so spaces around it are the caller's business: " = " with
    // fields A;B turns into (H3.A = T.A AND H3.B = T.B). The parts are joined by AND, which fits
    // equality but not a test that two composite keys differ.
    const QStringList names1 = fieldList(fieldnames1), names2 = fieldList(fieldnames2);
    if (names1.size() != names2.size())
        throw Exception(QStringLiteral("Chyba v metodě THierarchyList.SQLToCompareFields"));
    QStringList parts;
    for (int i = 0; i < names1.size(); ++i)
        parts.append(tablename1 + QLatin1Char('.') + names1.at(i) + compareOperator + tablename2 + QLatin1Char('.')
                     + names2.at(i));
    return QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

QString THierarchyList::GetCompareSQLText(const QString& tablename1, const QString& fields1,
                                          const QString& tablename2, const QString& fields2,
                                          const QString& cmpoperator, const QString& booloperator)
{
    // Unlike SQLToCompareFields this takes the joining word too and adds the spaces itself. Equal
    // composite keys need = with and; different ones need <> with or, since a single differing
    // part is enough: (T1.A <> T2.A or T1.B <> T2.B).
    const QStringList names1 = fieldList(fields1), names2 = fieldList(fields2);
    QStringList parts;
    for (int i = 0; i < names1.size(); ++i)
        parts.append(tablename1 + QLatin1Char('.') + names1.at(i) + QLatin1Char(' ') + cmpoperator + QLatin1Char(' ')
                     + tablename2 + QLatin1Char('.') + names2.value(i));
    return QLatin1Char('(') + parts.join(QLatin1Char(' ') + booloperator + QLatin1Char(' ')) + QLatin1Char(')');
}

bool THierarchyList::IsParentNode(const QTreeWidgetItem* node, const QTreeWidgetItem* parentnode)
{
    // The walk starts at the node itself, so a node counts as its own parent here. A null node
    // gives false, which CanDropNode relies on for a drop on the empty area.
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        if (n == parentnode)
            return true;
    return false;
}

void THierarchyList::SetRegenerationSeam(std::function<void(const char* point)> seam)
{
    // Replaces the callback for the whole process, and an empty function switches it off. It is
    // run between the deleting and the inserting half of a regeneration.
    std::lock_guard<std::mutex> lock(seamMutex);
    regenerationSeam() = std::move(seam);
}

void THierarchyList::runRegenerationSeam(const char* point) const
{
    // The callback is copied under the lock and called after the lock is released. Called under
    // it, a callback that itself sets a new seam would lock the same mutex twice, and a slow one
    // would block other threads.
    std::function<void(const char*)> seam;
    {
        std::lock_guard<std::mutex> lock(seamMutex);
        seam = regenerationSeam();
    }
    if (seam)
        seam(point);
}

// The old pairs go and the new ones come in one transaction: the row filters
// and the access groups read the table, and never see it half written.
void THierarchyList::RegenerateHierarchy(TADOConnection* connection, const QString& basetablename,
                                         const QString& basetableprimarykeyname,
                                         const QString& basetablelinkfieldname, const QString& hierarchytablename,
                                         const QString& hierarchymasterfieldname,
                                         const QString& hierarchyslavefieldname)
{
    TWaitCursor wait;
    // Opened before the base table is read, so the reading, the deleting and the inserting all
    // belong to it. An exception anywhere below leaves the old pairs in place through the
    // rollback.
    TTransaction transaction(connection);
    {
        // The inner block ends the temporary list and the query before the commit. The list is
        // declared after the query, so it is destroyed first and never outlives the dataset it
        // points to.
        TADOQuery query;
        query.setConnection(connection);
        query.SQL().setText(QStringLiteral("select * from ") + basetablename);
        query.Open();
        // No tree and no event hooks: the list exists just to turn the rows into linked items.
        // That is also why the caption field can be empty.
        THierarchyList list(&query, nullptr, false);
        list.SetFieldNames(QString(), basetableprimarykeyname, basetablelinkfieldname);
        list.SetHierarchyTable(connection, hierarchytablename, hierarchymasterfieldname, hierarchyslavefieldname);
        list.CreateHierarchyTree();
        list.GenerateHierarchy();
        query.Close();
    }
    transaction.commit();
}

// Looks for rows of the base table that contradict the stored pairs and returns true when there
// are none. Three conditions joined by OR describe such a row, so one hit of one kind is enough.
// Nothing is changed in either table.
bool THierarchyList::CheckHierarchy(TADOConnection* connection, const QString& basetablename,
                                    const QString& basetableprimarykeyname, const QString& basetablelinkfieldname,
                                    const QString& hierarchytablename, const QString& hierarchymasterfieldname,
                                    const QString& hierarchyslavefieldname)
{
    TWaitCursor wait;
    const QString& B = basetablename;
    const QString& H = hierarchytablename;
    const QString& K = basetableprimarykeyname;
    const QString& L = basetablelinkfieldname;
    const QString& M = hierarchymasterfieldname;
    const QString& S = hierarchyslavefieldname;
    // In a composite link the first field alone decides whether a row counts as having a parent.
    const QString L1 = fieldList(L).value(0);
    const QString eq = QStringLiteral("="), ne = QStringLiteral("<>"), andOp = QStringLiteral("and"),
                  orOp = QStringLiteral("or");
    TADOQuery q;
    q.setConnection(connection);
    TSQLStrings& sql = q.SQL();
    sql.Add(QStringLiteral("SELECT * FROM ") + B + QStringLiteral(" T1"));
    sql.Add(QStringLiteral("WHERE ("));
    // First kind: the row names a parent, but the pair of that parent and the row is not stored.
    sql.Add(QStringLiteral("  ") + L1 + QStringLiteral(" IS NOT NULL AND"));
    sql.Add(QStringLiteral("  NOT EXISTS ("));
    sql.Add(QStringLiteral("    SELECT * FROM ") + H + QStringLiteral(" H1"));
    sql.Add(QStringLiteral("    WHERE ") + GetCompareSQLText(QStringLiteral("H1"), S, QStringLiteral("T1"), K, eq, andOp));
    sql.Add(QStringLiteral("    AND ") + GetCompareSQLText(QStringLiteral("H1"), M, QStringLiteral("T1"), L, eq, andOp));
    sql.Add(QStringLiteral("  )"));
    sql.Add(QStringLiteral(") OR ("));
    sql.Add(QStringLiteral("  EXISTS ("));
    // Second kind: another row with the same parent, a sibling, is stored as an ancestor of this
    // row. This finds pairs left over from an earlier place in the hierarchy, when the sibling was
    // still above the row.
    sql.Add(QStringLiteral("    SELECT * FROM ") + B + QStringLiteral(" T2, ") + H + QStringLiteral(" H2"));
    sql.Add(QStringLiteral("    WHERE ") + GetCompareSQLText(QStringLiteral("T1"), L, QStringLiteral("T2"), L, eq, andOp));
    sql.Add(QStringLiteral("    AND ") + GetCompareSQLText(QStringLiteral("T1"), K, QStringLiteral("T2"), K, ne, orOp));
    sql.Add(QStringLiteral("    AND ") + GetCompareSQLText(QStringLiteral("H2"), M, QStringLiteral("T2"), K, eq, andOp));
    sql.Add(QStringLiteral("    AND ") + GetCompareSQLText(QStringLiteral("H2"), S, QStringLiteral("T1"), K, eq, andOp));
    sql.Add(QStringLiteral("  )"));
    sql.Add(QStringLiteral(") OR ("));
    // Third kind: a row without a parent that has a stored ancestor other than itself. The pair of
    // a row with itself is normal, so it is excluded by the key comparison with <> and or.
    sql.Add(QStringLiteral("  ") + L1 + QStringLiteral(" IS NULL AND"));
    sql.Add(QStringLiteral("  EXISTS ("));
    sql.Add(QStringLiteral("    SELECT * FROM ") + H + QStringLiteral(" H3"));
    sql.Add(QStringLiteral("    WHERE ") + GetCompareSQLText(QStringLiteral("T1"), K, QStringLiteral("H3"), S, eq, andOp));
    sql.Add(QStringLiteral("    AND ") + GetCompareSQLText(QStringLiteral("T1"), K, QStringLiteral("H3"), M, ne, orOp));
    sql.Add(QStringLiteral("  )"));
    sql.Add(QStringLiteral(")"));
    q.Open();
    const bool consistent = q.IsEmpty();
    q.Close();
    return consistent;
}

// ---------------------------------------------------------------- construction

THierarchyList::THierarchyList(TCustomADODataSet* _dataset, QTreeWidget* _treeview, bool _assignevents)
    : fDataSet(_dataset)
    , fTreeView(_treeview)
{
    if (_assignevents && fTreeView) {
        // The list scrolls while dragging on its own timer.
        fTreeView->setAutoScroll(false);
        // Drag and drop events of a scroll area are delivered to its viewport, so a filter on the
        // tree widget itself would not see them.
        fTreeView->viewport()->installEventFilter(this);
        fTreeViewEventsAssigned = true;
    }
    if (_assignevents && fDataSet) {
        // The handlers already present are kept and called from the list's own ones, then put back
        // by the destructor. When several lists hook one dataset they must therefore be destroyed
        // in reverse order, or a restored handler would belong to a list that is gone.
        fOldBeforePostDataSet = fDataSet->BeforePost;
        fOldAfterPostDataSet = fDataSet->AfterPost;
        fOldAfterInsertDataSet = fDataSet->AfterInsert;
        fOldBeforeDeleteDataSet = fDataSet->BeforeDelete;
        fOldAfterDeleteDataSet = fDataSet->AfterDelete;
        fDataSet->BeforePost = [this](TCustomADODataSet& ds) { BeforePostDataSet(ds); };
        fDataSet->AfterPost = [this](TCustomADODataSet& ds) { AfterPostDataSet(ds); };
        fDataSet->AfterInsert = [this](TCustomADODataSet& ds) { AfterInsertDataSet(ds); };
        fDataSet->BeforeDelete = [this](TCustomADODataSet& ds) { BeforeDeleteDataSet(ds); };
        fDataSet->AfterDelete = [this](TCustomADODataSet& ds) { AfterDeleteDataSet(ds); };
        fDataSetEventsAssigned = true;
    }
}

THierarchyList::~THierarchyList()
{
    // The timer has no parent object, so nothing else frees it.
    delete fAutoScrollTimer;
    fAutoScrollTimer = nullptr;
    if (fTreeViewEventsAssigned && fTreeView)
        fTreeView->viewport()->removeEventFilter(this);
    if (fDataSetEventsAssigned && fDataSet) {
        fDataSet->BeforePost = fOldBeforePostDataSet;
        fDataSet->AfterPost = fOldAfterPostDataSet;
        fDataSet->AfterInsert = fOldAfterInsertDataSet;
        fDataSet->BeforeDelete = fOldBeforeDeleteDataSet;
        fDataSet->AfterDelete = fOldAfterDeleteDataSet;
    }
    // The tree view outlives the list: its nodes lose their items.
    for (const auto& item : m_items)
        if (item->treenode) {
            // Clearing the role makes GetItemToNode return null for nodes that stay in the tree,
            // where the stored address would otherwise point to a freed item. A node that is in no
            // tree and under no parent has no other owner and is deleted here.
            item->treenode->setData(0, kItemRole, QVariant());
            if (!item->treenode->treeWidget() && !item->treenode->parent())
                delete item->treenode;
        }
}

void THierarchyList::SetFieldNames(const QString& captionfield, const QString& primaryfield,
                                   const QString& linkfield)
{
    // The three lists are separated by semicolons. Set them before the items are loaded: keys and
    // captions are read through them, and the link fields must correspond in number and order to
    // the primary key fields.
    fTreeCaptionFieldNames = captionfield;
    fTreePrimaryFieldNames = primaryfield;
    fTreeLinkFieldNames = linkfield;
}

void THierarchyList::SetHierarchyTable(TADOConnection* connection, const QString& tableName,
                                       const QString& masterKeyNames, const QString& slaveKeyNames)
{
    fConnection = connection;
    fHierarchyTableName = tableName;
    fHierarchyMasterKeyNames = masterKeyNames;
    fHierarchySlaveKeyNames = slaveKeyNames;
}

// ---------------------------------------------------------------- items and the tree

THierarchyListItem* THierarchyList::CreateItemOfArray()
{
    // The item is held by a smart pointer while its fields are read, so it is freed if a field is
    // missing or the node callback throws. The caller receives ownership of the returned pointer.
    auto item = std::make_unique<THierarchyListItem>();
    SetItemOfArray(item.get());
    return item.release();
}

void THierarchyList::SetItemOfArray(THierarchyListItem* item)
{
    // Reads the record the dataset currently stands on, so the caller positions the dataset first.
    if (fDataSet) {
        FieldValuesToArray(fTreePrimaryFieldNames, *fDataSet, item->keys, false);
        FieldValuesToArray(fTreeLinkFieldNames, *fDataSet, item->superiorkeys, false);
    }
    if (fTreeView) {
        auto* node = new THierarchyTreeNode;
        // The role and the item's pointer to the node are set before SetTreeViewNode, so that a
        // handler of OnSetTreeNode can already get from the node to its item and back.
        node->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
        item->treenode = node;
        SetTreeViewNode(node);
    }
}

int THierarchyList::CompareItemsPrimaryKey(const THierarchyListItem* item1, const THierarchyListItem* item2) const
{
    return item1->CompareItemsPrimaryKey(item2);
}

void THierarchyList::SortItemsByKey()
{
    // The order made here is what FindItemWithKeyValues depends on, so call this after any change
    // of keys or any addition. Being stable, the sort keeps items with equal keys, such as custom
    // ones without keys, in their order of arrival. Pointers to items stay valid, since just the
    // owning pointers move.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const std::unique_ptr<THierarchyListItem>& a,
                            const std::unique_ptr<THierarchyListItem>& b) {
                         return CompareItemsPrimaryKey(a.get(), b.get()) < 0;
                     });
}

THierarchyListItem* THierarchyList::FindItemWithKeyValues(const THierarchyKeysArray& values) const
{
    // Binary search over the sorted items. With keys 1, 3, 5, 7, 9 and a search for 7, the middle
    // is index 2 (key 5), which is smaller, so the range becomes 3 to 4 and index 3 matches. An
    // empty list starts with high = -1 and gives null. Among items with equal keys, any one of
    // them may be returned.
    std::function<THierarchyListItem*(int, int)> search = [&](int low, int high) -> THierarchyListItem* {
        if (low > high)
            return nullptr;
        const int middle = (low + high) / 2;
        THierarchyListItem* item = m_items.at(size_t(middle)).get();
        const int c = item->CompareItemToKeyValues(values);
        if (c < 0)
            return search(middle + 1, high);
        if (c == 0)
            return item;
        return search(low, middle - 1);
    };
    return search(0, Count() - 1);
}

THierarchyListItem* THierarchyList::FindParentItemForItem(const THierarchyListItem* item) const
{
    // Empty or entirely null link values mean a top-level record. They must not be searched for,
    // since an empty array would match a custom item without keys. Null is also returned when the
    // named parent is not in the list.
    if (item->superiorkeys.isEmpty() || allNull(item->superiorkeys))
        return nullptr;
    return FindItemWithKeyValues(item->superiorkeys);
}

THierarchyListItem* THierarchyList::GetItemToRecordInDataSet(const TCustomADODataSet* DataSet,
                                                             bool oldkeyvalue) const
{
    // Without primary field names the key array would be empty and would match an item without
    // keys, so that case gives null at once.
    if (!DataSet || !DataSet->Active() || fTreePrimaryFieldNames.isEmpty())
        return nullptr;
    THierarchyKeysArray keys;
    FieldValuesToArray(fTreePrimaryFieldNames, *DataSet, keys, oldkeyvalue);
    return FindItemWithKeyValues(keys);
}

THierarchyListItem* THierarchyList::GetItemToCurrentRecord(bool oldkeyvalue) const
{
    return GetItemToRecordInDataSet(fDataSet, oldkeyvalue);
}

THierarchyListItem* THierarchyList::GetItemToNode(const QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    // Works for nodes this list did not create as well: with no value under the role the
    // conversion gives 0, hence null.
    return reinterpret_cast<THierarchyListItem*>(node->data(0, kItemRole).value<quintptr>());
}

int THierarchyList::GetUserDataForNode(const QTreeWidgetItem* node) const
{
    const THierarchyListItem* item = GetItemToNode(node);
    return item ? item->userdata : 0;
}

void THierarchyList::ActivateItemForCurrentRecord()
{
    if (!fTreeView)
        return;
    const THierarchyListItem* item = GetItemToCurrentRecord(false);
    // A record without an item clears the current node, so the tree does not keep pointing at a
    // different record.
    fTreeView->setCurrentItem(item ? item->treenode : nullptr);
}

void THierarchyList::CreateHierarchyTree()
{
    TWaitCursor wait;
    // The order is binding: loading sorts the items, linking searches in that order, and the tree
    // is filled by following the links.
    ClearHierarchyTree();
    LoadItemsFromDataSet();
    ProcessItemsArray();
    AddItemsToTreeView();
}

void THierarchyList::ClearHierarchyTree()
{
    // Deleting a tree node also deletes its children, which belong to other items here. Taking all
    // nodes apart first lets the loop below delete each exactly once.
    if (fTreeView)
        detachNodes();
    for (const auto& item : m_items)
        delete item->treenode;
    if (fTreeView)
        fTreeView->clear();
    m_items.clear();
    // These point into the items and nodes just freed, so they must be reset together with the
    // list.
    fFirstHierarchyItem = nullptr;
    fUpdateItem = nullptr;
    fDeletingItem = nullptr;
    m_dropTarget = nullptr;
}

void THierarchyList::LoadItemsFromDataSet()
{
    if (!fDataSet || !fDataSet->Active() || fDataSet->IsEmpty())
        return;
    TWaitCursor wait;
    // Items are appended to those already present; clearing is left to the caller. The record
    // count can be negative when it is unknown, hence the lower bound of 0.
    m_items.reserve(m_items.size() + size_t(std::max(fDataSet->RecordCount(), 0)));
    fDataSet->DisableControls();
    try {
        // Walks the dataset itself, so it ends behind the last record; a caller that needs a
        // certain record has to look it up again. Attached controls are switched off for the walk
        // and back on in the error path too.
        for (fDataSet->First(); !fDataSet->Eof(); fDataSet->Next())
            m_items.emplace_back(CreateItemOfArray());
    } catch (...) {
        fDataSet->EnableControls();
        throw;
    }
    fDataSet->EnableControls();
    SortItemsByKey();
}

// Every chain is built backwards over the sorted items, so that it ends up
// in ascending key order. The members of a cycle of parent links (imports
// can make one) go to the top level like records whose parent is missing,
// so that every walk up the ancestors ends.
void THierarchyList::ProcessItemsArray()
{
    // Links are rebuilt from the keys of all items, never patched. After a change of keys, parents
    // or membership, calling this is enough, provided the items are sorted.
    for (const auto& item : m_items) {
        item->nextitem = nullptr;
        item->firstchild = nullptr;
        item->parentitem = nullptr;
    }
    fFirstHierarchyItem = nullptr;

    // Parents are looked up once and kept, because both passes below need them and each lookup is
    // a search.
    std::unordered_map<const THierarchyListItem*, THierarchyListItem*> parentOf;
    for (const auto& item : m_items)
        parentOf[item.get()] = FindParentItemForItem(item.get());
    enum Mark { Unvisited, OnPath, Done };
    std::unordered_map<const THierarchyListItem*, Mark> mark;
    std::unordered_set<const THierarchyListItem*> inCycle;
    // Follows the parents from each item until it meets the top or a visited item. Meeting an item
    // of the current path means a cycle, which begins at that item. With A under B, B under C and
    // C under B, the path is A, B, C and the walk returns to B: B and C are in the cycle, while A
    // stays a child of B.
    for (const auto& start : m_items) {
        std::vector<const THierarchyListItem*> path;
        const THierarchyListItem* n = start.get();
        while (n && mark[n] == Unvisited) {
            mark[n] = OnPath;
            path.push_back(n);
            n = parentOf[n];
        }
        if (n && mark[n] == OnPath)
            for (auto it = std::find(path.begin(), path.end(), n); it != path.end(); ++it)
                inCycle.insert(*it);
        // Finished items stop later walks, so each item is walked over once, however many
        // descendants lead to it.
        for (const THierarchyListItem* p : path)
            mark[p] = Done;
    }

    // Each item is put at the front of its chain, so going from the highest key down leaves the
    // lowest first. With 2 and 3 under 1, item 3 becomes the first child, then 2 goes before it: 1
    // leads to 2, and 2 to 3.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        THierarchyListItem* item = it->get();
        THierarchyListItem* parent = inCycle.count(item) ? nullptr : parentOf[item];
        if (parent) {
            item->nextitem = parent->firstchild;
            parent->firstchild = item;
        } else {
            item->nextitem = fFirstHierarchyItem;
            fFirstHierarchyItem = item;
        }
        item->parentitem = parent;
    }
}

// Takes every node of an item out of the tree without freeing it.
void THierarchyList::detachNodes()
{
    // Needed before nodes are attached anew or the tree is cleared: Qt ignores adding a child that
    // already has a parent, and QTreeWidget::clear deletes the nodes it still holds.
    for (const auto& item : m_items) {
        QTreeWidgetItem* node = item->treenode;
        if (!node)
            continue;
        if (QTreeWidgetItem* parent = node->parent())
            parent->removeChild(node);
        else if (QTreeWidget* tree = node->treeWidget())
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    }
}

void THierarchyList::AddChildTreeNodesForItem(THierarchyListItem* item)
{
    // Goes through the whole sibling chain and descends into each child, so one call attaches the
    // complete subtree.
    for (THierarchyListItem* child = item->firstchild; child; child = child->nextitem) {
        if (child->treenode && item->treenode)
            item->treenode->addChild(child->treenode);
        AddChildTreeNodesForItem(child);
    }
}

void THierarchyList::AddItemsToTreeView()
{
    if (!fTreeView)
        return;
    // A tree of a window not shown yet is not visible, yet must not stay
    // hidden once the window shows.
    const bool hidden = fTreeView->isHidden();
    fTreeView->setVisible(false);
    // With the items' nodes taken out, clear removes just what is left in the widget, and the
    // items keep valid nodes to attach again.
    detachNodes();
    fTreeView->clear();
    for (THierarchyListItem* item = fFirstHierarchyItem; item; item = item->nextitem) {
        if (item->treenode)
            fTreeView->addTopLevelItem(item->treenode);
        AddChildTreeNodesForItem(item);
    }
    // The chains are in key order, but what the user sees is sorted by caption. The sort covers
    // all levels and uses the comparison of THierarchyTreeNode.
    fTreeView->sortItems(0, Qt::AscendingOrder);
    fTreeView->setVisible(!hidden);
}

void THierarchyList::AddHierarchyItem(THierarchyListItem* item)
{
    // The list takes ownership of the pointer. Sorting must come before linking, since the parent
    // of the new item is found by binary search.
    m_items.emplace_back(item);
    SortItemsByKey();
    ProcessItemsArray();
    if (!item->treenode || !fTreeView)
        return;
    // The new node is placed first among its siblings, not by caption; the next complete filling
    // of the tree sorts it in.
    if (item->parentitem && item->parentitem->treenode)
        item->parentitem->treenode->insertChild(0, item->treenode);
    else
        fTreeView->insertTopLevelItem(0, item->treenode);
}

void THierarchyList::ChangeParentItemOfItem(THierarchyListItem* item, THierarchyListItem* parentitem)
{
    // The argument just moves the node in the tree. The item's own links are rebuilt at the end
    // from its superiorkeys, so the caller must have stored the new parent's keys there before, as
    // UpdateCurrentItem does.
    if (!item || item->parentitem == parentitem)
        return;
    if (fTreeView && item->treenode) {
        // Painting is suspended while the node is out of the tree, and the former setting is put
        // back, so a caller that had already suspended it is not disturbed.
        const bool updates = fTreeView->updatesEnabled();
        fTreeView->setUpdatesEnabled(false);
        QTreeWidgetItem* node = item->treenode;
        // The moved node stays selected, as it was before the move.
        const bool wasCurrent = fTreeView->currentItem() == node;
        if (QTreeWidgetItem* parent = node->parent())
            parent->removeChild(node);
        else if (QTreeWidget* tree = node->treeWidget())
            tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
        if (parentitem && parentitem->treenode)
            parentitem->treenode->insertChild(0, node);
        else
            fTreeView->insertTopLevelItem(0, node);
        // Taking the current node out makes the view choose another one, so it has to be set again
        // after the insertion.
        if (wasCurrent)
            fTreeView->setCurrentItem(node);
        fTreeView->setUpdatesEnabled(updates);
    }
    ProcessItemsArray();
}

void THierarchyList::SetTreeViewNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Several caption fields are joined by " - ". The callback comes last, so it can change the
    // text set here, and it also runs when no dataset is open.
    if (fDataSet && fDataSet->Active()) {
        QStringList texts;
        for (const QString& name : fieldList(fTreeCaptionFieldNames))
            texts.append(fDataSet->FieldByName(name).AsString());
        node->setText(0, texts.join(QStringLiteral(" - ")));
    }
    if (OnSetTreeNode)
        OnSetTreeNode(this, node, fDataSet);
}

void THierarchyList::TreeNodeChanged(QTreeWidgetItem* node)
{
    LocateRecordForItem(GetItemToNode(node));
}

bool THierarchyList::LocateRecordForItem(const THierarchyListItem* item)
{
    // Items without keys have no record to go to, so clicking a custom node leaves the dataset
    // where it is.
    if (!fDataSet || !fDataSet->Active() || !item || item->keys.isEmpty())
        return false;
    // When the dataset already stands on the record, no search is made, so the cursor does not
    // move.
    if (!fDataSet->IsEmpty() && ArrayValuesEqualToDBFields(fTreePrimaryFieldNames, *fDataSet, item->keys, false))
        return true;
    TWaitCursor wait;
    // Locate gets the bare value for a single key field and a list of values for a composite one.
    const QVariant values = item->keys.size() == 1 ? item->keys.first() : QVariant(item->keys);
    return fDataSet->Locate(fTreePrimaryFieldNames, values);
}

void THierarchyList::SetParentOfCurrentRecord(const THierarchyListItem* newparent)
{
    // Writes the link fields of the record the dataset stands on; the caller has to locate it
    // first. A null parent, or one without keys, writes nulls and so moves the record to the top
    // level.
    if (!fDataSet || fDataSet->IsEmpty())
        return;
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->security && !dm->security->getRightDataSetEdit(*fDataSet))
        throw Exception(_(QStringLiteral("Nemáte právo pro přesouvání záznamů.")));
    {
        TWaitCursor wait;
        fDataSet->Edit();
        try {
            SetFieldValues(fTreeLinkFieldNames, *fDataSet, newparent ? newparent->keys : THierarchyKeysArray());
            // When the events are hooked, this post runs BeforePostDataSet and AfterPostDataSet,
            // which move the item and its node. The regeneration below builds on those new links.
            fDataSet->Post();
        } catch (...) {
            // If the error came after the record had been posted, the dataset is no longer in edit
            // state and there is nothing to cancel.
            if (fDataSet->State() == dsEdit)
                fDataSet->Cancel();
            throw;
        }
    }
    // The stored pairs are brought up to date for the moved item and everything under it, not for
    // the whole table.
    if (fAutoRegenerate && fTreeView)
        RegenerateHierarchyPart(GetItemToCurrentRecord(false));
}

// ---------------------------------------------------------------- dragging

bool THierarchyList::CanDropNode(QObject* Sender, QObject* Source) const
{
    // Only moves within this one tree are accepted.
    if (!fTreeView || Sender != fTreeView || Source != fTreeView)
        return false;
    const QTreeWidgetItem* selected = fTreeView->currentItem();
    if (!selected)
        return false;
    // A null target stands for the empty area, meaning the top level. Refused are a drop on the
    // node itself, on its present parent (for a top-level node that is the empty area), and, by
    // the last test, on one of its own descendants, which would close a cycle.
    if (selected == m_dropTarget)
        return false;
    if (m_dropTarget == selected->parent())
        return false;
    return !IsParentNode(m_dropTarget, selected);
}

void THierarchyList::TreeViewDragOver(QObject* Sender, QObject* Source, const QPoint& position, bool& Accept)
{
    StartAutoScroll();
    // The target must be stored before CanDropNode is asked, since that method judges the member
    // and not the position.
    m_dropTarget = fTreeView ? fTreeView->itemAt(position) : nullptr;
    Accept = CanDropNode(Sender, Source);
}

void THierarchyList::TreeViewDragDrop(QObject* Sender, QObject* Source, const QPoint& position)
{
    StopAutoScroll();
    m_dragging = false;
    // Determined again from the drop position, because the last reported move may have been over
    // another node.
    m_dropTarget = fTreeView ? fTreeView->itemAt(position) : nullptr;
    if (!CanDropNode(Sender, Source))
        return;
    THierarchyListItem* item = GetItemToNode(fTreeView->currentItem());
    THierarchyListItem* newparent = GetItemToNode(m_dropTarget);
    bool canchange = true;
    // The handler can refuse the move by setting canchange to false.
    if (BeforeChangeParentItem)
        BeforeChangeParentItem(this, item, newparent, canchange);
    // The move goes on only if the dataset really stands on the dragged record; otherwise the new
    // parent would be written into another one.
    if (canchange && LocateRecordForItem(item))
        SetParentOfCurrentRecord(newparent);
}

bool THierarchyList::eventFilter(QObject* watched, QEvent* event)
{
    if (!fTreeView || watched != fTreeView->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent is derived from QDragMoveEvent, so one cast serves both cases. Returning
        // true keeps the tree's built-in drag handling from seeing the event.
        auto* e = static_cast<QDragMoveEvent*>(event);
        m_dragging = true;
        bool accept = false;
        TreeViewDragOver(fTreeView, e->source(), e->position().toPoint(), accept);
        // Entering is accepted so that the moves that follow are reported.
        if (accept || event->type() == QEvent::DragEnter)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::DragLeave:
        // The timer is not stopped here. Its next tick finds no drag position and stops itself.
        m_dragging = false;
        return false;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        TreeViewDragDrop(fTreeView, e->source(), e->position().toPoint());
        // A view that started a drag removes the dragged rows when the result is a move. Reporting
        // that nothing was done prevents that, since the list has already moved the node itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool THierarchyList::DragPosition(int& y) const
{
    if (!m_dragging || !fTreeView)
        return false;
    // The position comes from the global cursor, so the timer needs no mouse event to know it. The
    // value is relative to the viewport: negative above it, greater than its height below it.
    y = fTreeView->viewport()->mapFromGlobal(QCursor::pos()).y();
    return true;
}

void THierarchyList::StartAutoScroll()
{
    if (!fAutoScrollTimer) {
        fAutoScrollTimer = new QTimer;
        fAutoScrollTimer->setInterval(100);
        QObject::connect(fAutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTimer(); });
    }
    // Called on each drag move. A running timer is left alone, because restarting it would push
    // the next tick back for as long as the mouse keeps moving.
    if (!fAutoScrollTimer->isActive())
        fAutoScrollTimer->start();
}

void THierarchyList::StopAutoScroll()
{
    if (fAutoScrollTimer)
        fAutoScrollTimer->stop();
}

void THierarchyList::AutoScrollTimer()
{
    int y = 0;
    if (!DragPosition(y)) {
        StopAutoScroll();
        return;
    }
    if (!fTreeView)
        return;
    const int height = fTreeView->viewport()->height();
    int lines = 0;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderSingleStepSub;
    // The number of steps per tick grows with the distance from the edge: y = -10 gives 1, -20
    // gives 2 and -31 gives 3. Below the viewport it is the same, so with a height of 200, y = 220
    // gives 2. Inside the viewport nothing scrolls.
    if (y < 0) {
        lines = 1 + (y < -15 ? 1 : 0) + (y < -30 ? 1 : 0);
    } else if (y > height) {
        action = QAbstractSlider::SliderSingleStepAdd;
        lines = 1 + (y > height + 15 ? 1 : 0) + (y > height + 30 ? 1 : 0);
    }
    for (int i = 0; i < lines; ++i)
        fTreeView->verticalScrollBar()->triggerAction(action);
}

// ---------------------------------------------------------------- following the dataset

void THierarchyList::AfterInsertDataSet(TCustomADODataSet& DataSet)
{
    fInsertingRecord = true;
    fOldAfterInsertDataSet(DataSet);
}

void THierarchyList::BeforePostDataSet(TCustomADODataSet& DataSet)
{
    // The item is looked up by the old key values, since the user may have changed the key and the
    // list is still sorted by the old one. The result is kept for AfterPostDataSet.
    if (!fTreePrimaryFieldNames.isEmpty())
        fUpdateItem = GetItemToRecordInDataSet(&DataSet, true);
    fOldBeforePostDataSet(DataSet);
}

void THierarchyList::AfterPostDataSet(TCustomADODataSet& DataSet)
{
    try {
        // A known item is updated; otherwise a record being inserted gets a new one. The earlier
        // handler is called last, so it finds the items and the tree already up to date.
        if (fUpdateItem)
            UpdateCurrentItem();
        else if (fInsertingRecord)
            AddCurrentRecord();
    } catch (...) {
        // Both marks are dropped on failure too, so that a later post does not act on this
        // record's item.
        fUpdateItem = nullptr;
        fInsertingRecord = false;
        throw;
    }
    fUpdateItem = nullptr;
    fInsertingRecord = false;
    fOldAfterPostDataSet(DataSet);
}

void THierarchyList::UpdateCurrentItem()
{
    THierarchyListItem* item = fUpdateItem;
    if (!item || !fDataSet || !fDataSet->Active())
        return;
    // The key comes first: the items must be in order again before the new parent is searched for
    // below.
    if (!ArrayValuesEqualToDBFields(fTreePrimaryFieldNames, *fDataSet, item->keys, false)) {
        FieldValuesToArray(fTreePrimaryFieldNames, *fDataSet, item->keys, false);
        SortItemsByKey();
    }
    if (!ArrayValuesEqualToDBFields(fTreeLinkFieldNames, *fDataSet, item->superiorkeys, false)) {
        // Stored before the move, because the links are rebuilt from these values.
        FieldValuesToArray(fTreeLinkFieldNames, *fDataSet, item->superiorkeys, false);
        ChangeParentItemOfItem(item, FindParentItemForItem(item));
    }
    // The caption is refreshed in any case, as a post may have changed just that.
    SetTreeViewNode(item->treenode);
}

void THierarchyList::AddCurrentRecord()
{
    // A record that already has an item is not added twice.
    if (GetItemToCurrentRecord(false))
        return;
    AddHierarchyItem(CreateItemOfArray());
}

THierarchyListItem* THierarchyList::AddCustomItem(const QString& Text, int UserData)
{
    // The item gets neither keys nor link values, so it sorts before the records' items and stands
    // at the top level. The returned pointer stays owned by the list and is valid until the item
    // is deleted or the list cleared.
    auto* item = new THierarchyListItem;
    item->userdata = UserData;
    if (fTreeView) {
        auto* node = new THierarchyTreeNode;
        node->setText(0, Text);
        node->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
        item->treenode = node;
    }
    AddHierarchyItem(item);
    return item;
}

std::unique_ptr<THierarchyListItem> THierarchyList::takeItem(THierarchyListItem* item)
{
    // Searched by address and not by key, since items without keys are all equal to each other.
    // Removing one leaves the others in sorted order.
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [item](const std::unique_ptr<THierarchyListItem>& p) { return p.get() == item; });
    if (it == m_items.end())
        return nullptr;
    std::unique_ptr<THierarchyListItem> owned = std::move(*it);
    m_items.erase(it);
    return owned;
}

// The children's nodes go to the top level with their items: the tree is
// built again from the items.
void THierarchyList::DeleteItem(THierarchyListItem* item)
{
    if (!item)
        return;
    if (fTreeView && item->treenode) {
        const bool updates = fTreeView->updatesEnabled();
        fTreeView->setUpdatesEnabled(false);
        QTreeWidgetItem* node = item->treenode;
        // The children are taken off first, because deleting a node would delete them as well
        // while their items still point to them.
        const QList<QTreeWidgetItem*> children = node->takeChildren();
        Q_UNUSED(children);
        if (m_dropTarget == node)
            m_dropTarget = nullptr;
        delete node;
        item->treenode = nullptr;
        fTreeView->setUpdatesEnabled(updates);
    }
    if (fUpdateItem == item)
        fUpdateItem = nullptr;
    // The returned owner is not kept, so the item is freed in this statement; do not use the
    // pointer afterwards. In the rebuild that follows, its children no longer find a parent and
    // become top-level items.
    takeItem(item);
    ProcessItemsArray();
    AddItemsToTreeView();
}

void THierarchyList::BeforeDeleteDataSet(TCustomADODataSet& DataSet)
{
    // Remembered now, because after the deletion the dataset stands on a different record.
    fDeletingItem = GetItemToCurrentRecord(false);
    fOldBeforeDeleteDataSet(DataSet);
}

void THierarchyList::AfterDeleteDataSet(TCustomADODataSet& DataSet)
{
    if (THierarchyListItem* item = fDeletingItem) {
        if (hasHierarchyTable()) {
            TWaitCursor wait;
            // Removes the pairs in which the record is the ancestor as well as those in which it
            // is the descendant, including its pair with itself. The keys come from the remembered
            // item, as the record can no longer be read.
            fConnection->Execute(QStringLiteral("DELETE FROM ") + fHierarchyTableName + QStringLiteral(" WHERE ")
                                 + ArrayValuesToSQLFilter(fHierarchyMasterKeyNames, item->keys, QString(), fConnection)
                                 + QStringLiteral(" OR ")
                                 + ArrayValuesToSQLFilter(fHierarchySlaveKeyNames, item->keys, QString(), fConnection));
        }
        // Reset before the item is freed, so the member never points to a deleted item.
        fDeletingItem = nullptr;
        DeleteItem(item);
    }
    fOldAfterDeleteDataSet(DataSet);
}

// ---------------------------------------------------------------- the closure table

void THierarchyList::RegenerateHierarchyFromData(const QString& basetablename)
{
    // Works from the rows of the base table through a temporary list, in its own transaction; the
    // items held by this list are neither used nor changed.
    RegenerateHierarchy(fConnection, basetablename, fTreePrimaryFieldNames, fTreeLinkFieldNames,
                        fHierarchyTableName, fHierarchyMasterKeyNames, fHierarchySlaveKeyNames);
}

void THierarchyList::GenerateHierarchy()
{
    // Opens no transaction itself. Between the two halves the table is empty, so the caller should
    // hold one, as the static RegenerateHierarchy does.
    DeleteNodesFromHierarchy();
    runRegenerationSeam("deleted");
    AddAllNodesToHierarchy();
}

void THierarchyList::DeleteNodesFromHierarchy()
{
    if (!hasHierarchyTable())
        return;
    TWaitCursor wait;
    fConnection->Execute(QStringLiteral("delete from ") + fHierarchyTableName);
}

void THierarchyList::AddRecordToHierarchy(TCustomADODataSet* DataSet, const THierarchyListItem* masteritem,
                                          const THierarchyListItem* slaveitem)
{
    if (!DataSet || !masteritem || !slaveitem)
        return;
    // Writes one pair of ancestor and descendant. If setting the fields or posting fails, the
    // half-filled row is cancelled so the dataset does not stay in insert state, and the error
    // goes on to the caller.
    DataSet->Append();
    try {
        SetFieldValues(fHierarchyMasterKeyNames, *DataSet, masteritem->keys);
        SetFieldValues(fHierarchySlaveKeyNames, *DataSet, slaveitem->keys);
        DataSet->Post();
    } catch (...) {
        if (DataSet->State() == dsInsert)
            DataSet->Cancel();
        throw;
    }
}

void THierarchyList::AddNodesToHierarchyRecursive(TCustomADODataSet& DataSet, THierarchyListItem* item,
                                                  bool processnextitem)
{
    // Each node is stored with itself and with all its ancestors. For the chain 1, 2, 3 that makes
    // (1,1), then (2,2) and (1,2), then (3,3), (2,3) and (1,3). The walk upwards goes past the
    // starting item, so a regenerated subtree is also joined to the ancestors outside it. It ends
    // because ProcessItemsArray breaks cycles.
    for (THierarchyListItem* n = item; n; n = processnextitem ? n->nextitem : nullptr) {
        for (const THierarchyListItem* a = n; a; a = a->parentitem)
            AddRecordToHierarchy(&DataSet, a, n);
        // Children are always processed with their whole chain; the flag limits just the first
        // level, so that siblings of the starting item are left out.
        AddNodesToHierarchyRecursive(DataSet, n->firstchild, true);
    }
}

void THierarchyList::AddItemSubtreeToHierarchy(THierarchyListItem* item)
{
    if (!hasHierarchyTable())
        return;
    TWaitCursor wait;
    TADOQuery query;
    query.setConnection(fConnection);
    query.SQL().Add(QStringLiteral("select * from ") + fHierarchyTableName);
    // A condition that is never true opens the table's columns without its rows, which is all that
    // appending needs.
    query.SQL().Add(QStringLiteral("where 0=1"));
    query.Open();
    // A null item stands for the whole hierarchy, starting from the chain of top-level items.
    if (item)
        AddNodesToHierarchyRecursive(query, item, false);
    else
        AddNodesToHierarchyRecursive(query, fFirstHierarchyItem, true);
    query.Close();
}

void THierarchyList::AddAllNodesToHierarchy()
{
    AddItemSubtreeToHierarchy(nullptr);
}

void THierarchyList::DeleteHierarchyPart(THierarchyListItem* item)
{
    if (!hasHierarchyTable() || !item)
        return;
    TWaitCursor wait;
    // Removes the stored pairs of the item's subtree by two statements that read the subtree from
    // the table itself, so they work on the old position even when the items in memory are already
    // moved. Take the chain 1, 2, 3 with item 2: the pairs (1,2), (1,3), (2,2), (2,3) and (3,3) go
    // and (1,1) stays.
    const QString& T = fHierarchyTableName;
    const QString& M = fHierarchyMasterKeyNames;
    const QString& S = fHierarchySlaveKeyNames;
    const QString H2 = QStringLiteral("H2"), H3 = QStringLiteral("H3"), eq = QStringLiteral(" = ");
    const QString existsHead = QStringLiteral("DELETE FROM ") + T + QStringLiteral(" ") + QStringLiteral("WHERE EXISTS (")
                               + QStringLiteral("SELECT * FROM ") + T + QStringLiteral(" H2, ") + T
                               + QStringLiteral(" H3 ") + QStringLiteral("WHERE ");
    const QString mOfH3IsX = ArrayValuesToSQLFilter(M, item->keys, H3, fConnection);
    const QString sOfH3IsSOfT = SQLToCompareFields(H3, S, T, S, eq);
    // First the pairs between the old ancestors and the subtree: H2 says the master stands above
    // the item, H3 that the slave lies under it. In the example these are (1,2) and (1,3). Pairs
    // whose master is the item itself are spared, because the second statement needs them to
    // recognise the subtree.
    fConnection->Execute(existsHead + ArrayValuesToSQLFilter(S, item->keys, H2, fConnection) + QStringLiteral(" AND ")
                         + SQLToCompareFields(H2, M, T, M, eq) + QStringLiteral(" AND ") + mOfH3IsX
                         + QStringLiteral(" AND ") + sOfH3IsSOfT + QStringLiteral(") ") + QStringLiteral("AND NOT (")
                         + ArrayValuesToSQLFilter(M, item->keys, T, fConnection) + QStringLiteral(")"));
    // Then the pairs with both ends in the subtree: (2,2), (2,3) and (3,3). Run before the first
    // statement, this would remove the rows by which that one finds the descendants.
    fConnection->Execute(existsHead + ArrayValuesToSQLFilter(M, item->keys, H2, fConnection) + QStringLiteral(" AND ")
                         + SQLToCompareFields(H2, S, T, M, eq) + QStringLiteral(" AND ") + mOfH3IsX
                         + QStringLiteral(" AND ") + sOfH3IsSOfT + QStringLiteral(")"));
}

void THierarchyList::RegenerateHierarchyPart(THierarchyListItem* item)
{
    // The item's links in memory must already show its new place, because the new pairs are
    // written from them.
    if (!hasHierarchyTable() || !item)
        return;
    try {
        // Declared inside the try block, so on an error the rollback is done before the handler
        // builds its message. The old pairs are then back, but they no longer match the moved
        // record, hence the advice to regenerate the whole hierarchy.
        TTransaction transaction(fConnection);
        DeleteHierarchyPart(item);
        runRegenerationSeam("part deleted");
        AddItemSubtreeToHierarchy(item);
        transaction.commit();
    } catch (const std::exception& e) {
        throw Exception(_(QStringLiteral("Při přegenerování hierarchie došlo k chybě. Zřejmě bude nutné přegenerovat "
                                         "celou hierarchii!"))
                        + QStringLiteral("\r\n\r\n") + ExceptionMessage(e));
    }
}
