#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;

// One value per key field, in the order of the field list.
using THierarchyKeysArray = QVariantList;

class THierarchyListItem {
public:
    THierarchyListItem() = default;
    virtual ~THierarchyListItem() = default;
    THierarchyListItem(const THierarchyListItem&) = delete;
    THierarchyListItem& operator=(const THierarchyListItem&) = delete;

    // -1, 0 or 1.
    virtual int CompareItemToKeyValues(const THierarchyKeysArray& keyvalues) const;
    virtual int CompareItemsPrimaryKey(const THierarchyListItem* item2) const;
    int GetKeysLength() const { return int(keys.size()); }
    // Null when index is out of range.
    QVariant GetKeyValue(int index) const;

    THierarchyKeysArray keys;         // empty for a custom item
    THierarchyKeysArray superiorkeys; // the link to the parent
    QTreeWidgetItem* treenode = nullptr;
    THierarchyListItem* nextitem = nullptr;
    THierarchyListItem* firstchild = nullptr;
    THierarchyListItem* parentitem = nullptr;
    int userdata = 0;
    QString userstring;
};

class THierarchyList;
using THLSetTreeNodeEvent = std::function<void(THierarchyList* Sender, QTreeWidgetItem* node, TCustomADODataSet* DataSet)>;
using THLChangeParentItemEvent = std::function<void(THierarchyList* Sender, THierarchyListItem* item,
                                                    THierarchyListItem* newparentitem, bool& canchange)>;

// An in-memory tree over the records of a dataset whose link fields repeat
// the parent's primary key, mirrored in a tree view and kept in step with
// the dataset; and the closure table of such a tree (one row per record and
// each of its ancestors, itself included), regenerated in full or for one
// moved subtree.
class THierarchyList : public QObject {
    Q_OBJECT
public:
    THierarchyList(TCustomADODataSet* _dataset, QTreeWidget* _treeview, bool _assignevents);
    ~THierarchyList() override;

    // ---- class operations
    // oldvalues: the values before the current edit.
    static void FieldValuesToArray(const QString& fieldnames, const TCustomADODataSet& dataSet,
                                   THierarchyKeysArray& a, bool oldvalues);
    static bool ArrayValuesEqualToDBFields(const QString& fieldnames, const TCustomADODataSet& dataSet,
                                           const THierarchyKeysArray& values, bool oldvalues);
    // An empty array clears the fields.
    static void SetFieldValues(const QString& fieldnames, TCustomADODataSet& dataSet,
                               const THierarchyKeysArray& values);
    // "(A.F1 = 1 AND A.F2 = 'x')"; an empty array gives IS NULL for every
    // field. The connection gives the literals of date keys.
    static QString ArrayValuesToSQLFilter(const QString& fieldnames, const THierarchyKeysArray& values,
                                          const QString& tablealias, const TADOConnection* connection = nullptr);
    static QString SQLToCompareFields(const QString& tablename1, const QString& fieldnames1,
                                      const QString& tablename2, const QString& fieldnames2,
                                      const QString& compareOperator);
    static QString GetCompareSQLText(const QString& tablename1, const QString& fields1, const QString& tablename2,
                                     const QString& fields2, const QString& cmpoperator,
                                     const QString& booloperator);
    // True when parentnode is node or one of its ancestors.
    static bool IsParentNode(const QTreeWidgetItem* node, const QTreeWidgetItem* parentnode);
    static void RegenerateHierarchy(TADOConnection* connection, const QString& basetablename,
                                    const QString& basetableprimarykeyname, const QString& basetablelinkfieldname,
                                    const QString& hierarchytablename, const QString& hierarchymasterfieldname,
                                    const QString& hierarchyslavefieldname);
    // True when the closure table agrees with the base table.
    static bool CheckHierarchy(TADOConnection* connection, const QString& basetablename,
                               const QString& basetableprimarykeyname, const QString& basetablelinkfieldname,
                               const QString& hierarchytablename, const QString& hierarchymasterfieldname,
                               const QString& hierarchyslavefieldname);
    // Tests hold a regeneration at a named point ("deleted": the old pairs
    // are gone, the new ones not yet written).
    static void SetRegenerationSeam(std::function<void(const char* point)> seam);

    // ---- set-up
    void SetFieldNames(const QString& captionfield, const QString& primaryfield, const QString& linkfield);
    void SetHierarchyTable(TADOConnection* connection, const QString& tableName, const QString& masterKeyNames,
                           const QString& slaveKeyNames);
    bool AutoRegenerate() const { return fAutoRegenerate; }
    void setAutoRegenerate(bool on) { fAutoRegenerate = on; }
    THLSetTreeNodeEvent OnSetTreeNode;
    THLChangeParentItemEvent BeforeChangeParentItem;

    // ---- the items
    int Count() const { return int(m_items.size()); }
    THierarchyListItem* HItems(int index) const { return m_items.at(size_t(index)).get(); }
    THierarchyListItem* FirstHierarchyItem() const { return fFirstHierarchyItem; }
    QTreeWidget* TreeView() const { return fTreeView; }

    // ---- tree operations
    void CreateHierarchyTree();
    void ClearHierarchyTree();
    THierarchyListItem* GetItemToNode(const QTreeWidgetItem* node) const;
    int GetUserDataForNode(const QTreeWidgetItem* node) const;
    void ActivateItemForCurrentRecord();
    void SortItemsByKey();
    void LoadItemsFromDataSet();
    void ProcessItemsArray();
    void AddChildTreeNodesForItem(THierarchyListItem* item);
    void AddItemsToTreeView();
    void AddHierarchyItem(THierarchyListItem* item);
    void ChangeParentItemOfItem(THierarchyListItem* item, THierarchyListItem* parentitem);
    void SetUpdateItem(THierarchyListItem* item) { fUpdateItem = item; }
    // The node under the mouse while dragging; null over empty space.
    QTreeWidgetItem* DropTarget() const { return m_dropTarget; }
    void setDropTarget(QTreeWidgetItem* node) { m_dropTarget = node; }
    bool CanDropNode(QObject* Sender, QObject* Source) const;
    void StartAutoScroll();
    void StopAutoScroll();
    void AutoScrollTimer();
    QTimer* AutoScrollTimerObject() const { return fAutoScrollTimer; }

    // ---- the closure table
    void RegenerateHierarchyFromData(const QString& basetablename);
    void GenerateHierarchy();
    void DeleteHierarchyPart(THierarchyListItem* item);
    void RegenerateHierarchyPart(THierarchyListItem* item);
    void AddNodesToHierarchyRecursive(TCustomADODataSet& DataSet, THierarchyListItem* item, bool processnextitem);
    void AddItemSubtreeToHierarchy(THierarchyListItem* item);

    // ---- overridable operations
    virtual THierarchyListItem* CreateItemOfArray();
    virtual void SetItemOfArray(THierarchyListItem* item);
    virtual int CompareItemsPrimaryKey(const THierarchyListItem* item1, const THierarchyListItem* item2) const;
    virtual THierarchyListItem* FindItemWithKeyValues(const THierarchyKeysArray& values) const;
    virtual THierarchyListItem* FindParentItemForItem(const THierarchyListItem* item) const;
    virtual THierarchyListItem* GetItemToRecordInDataSet(const TCustomADODataSet* DataSet, bool oldkeyvalue) const;
    virtual THierarchyListItem* GetItemToCurrentRecord(bool oldkeyvalue) const;
    virtual bool LocateRecordForItem(const THierarchyListItem* item);
    virtual void SetParentOfCurrentRecord(const THierarchyListItem* newparent);
    virtual void SetTreeViewNode(QTreeWidgetItem* node);
    virtual void TreeNodeChanged(QTreeWidgetItem* node);
    virtual void TreeViewDragOver(QObject* Sender, QObject* Source, const QPoint& position, bool& Accept);
    virtual void TreeViewDragDrop(QObject* Sender, QObject* Source, const QPoint& position);
    virtual void UpdateCurrentItem();
    virtual void AddCurrentRecord();
    virtual THierarchyListItem* AddCustomItem(const QString& Text, int UserData);
    virtual void DeleteItem(THierarchyListItem* item);
    virtual void BeforePostDataSet(TCustomADODataSet& DataSet);
    virtual void AfterPostDataSet(TCustomADODataSet& DataSet);
    virtual void AfterInsertDataSet(TCustomADODataSet& DataSet);
    virtual void BeforeDeleteDataSet(TCustomADODataSet& DataSet);
    virtual void AfterDeleteDataSet(TCustomADODataSet& DataSet);
    virtual void DeleteNodesFromHierarchy();
    virtual void AddRecordToHierarchy(TCustomADODataSet* DataSet, const THierarchyListItem* masteritem,
                                      const THierarchyListItem* slaveitem);
    virtual void AddAllNodesToHierarchy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a drag is still going on, and the mouse's height over the
    // tree's visible area (tests answer for the mouse).
    virtual bool DragPosition(int& y) const;

    TCustomADODataSet* fDataSet = nullptr;
    QTreeWidget* fTreeView = nullptr;
    QTimer* fAutoScrollTimer = nullptr;
    bool fAutoRegenerate = true;
    QString fTreeCaptionFieldNames, fTreePrimaryFieldNames, fTreeLinkFieldNames;
    TADOConnection* fConnection = nullptr;
    QString fHierarchyTableName, fHierarchyMasterKeyNames, fHierarchySlaveKeyNames;
    THierarchyListItem* fFirstHierarchyItem = nullptr;
    THierarchyListItem* fUpdateItem = nullptr;
    THierarchyListItem* fDeletingItem = nullptr;
    bool fInsertingRecord = false;
    bool fDataSetEventsAssigned = false;
    bool fTreeViewEventsAssigned = false;

private:
    bool hasHierarchyTable() const { return fConnection && !fHierarchyTableName.isEmpty(); }
    void detachNodes();
    std::unique_ptr<THierarchyListItem> takeItem(THierarchyListItem* item);
    void runRegenerationSeam(const char* point) const;

    std::vector<std::unique_ptr<THierarchyListItem>> m_items;
    QTreeWidgetItem* m_dropTarget = nullptr;
    bool m_dragging = false;
    TCustomADODataSet::DataSetEvent fOldBeforePostDataSet, fOldAfterPostDataSet, fOldAfterInsertDataSet,
        fOldBeforeDeleteDataSet, fOldAfterDeleteDataSet;
};
