#pragma once

#include "domain/persons/hierarchy/AHierarchyDragAndDrop.h"
#include "frame/ACSBrws.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class THierarchyList;
class THierarchyListItem;

// A client-server list with a tree beside its grid. The tree shows the
// records of a second dataset (the tree dataset, the one TreeDataSource
// holds) as a forest built by a hierarchy list from each record's parent
// link; the tree's records have their own record form. Grid rows dropped on
// a tree node are moved there after the drag-and-drop dialog confirms it.
class TAbstractHierarchyBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractHierarchyBrowser")
    friend class TAbstractBrowser;

public:
    ~TAbstractHierarchyBrowser() override;

    // ---- fields
    std::unique_ptr<THierarchyList> fHierarchyList;
    QPointer<TAbstractBrowserForm> fTreeForm;
    bool fEnableDragAndDropFromGrid = true;
    THierarchyDragAndDropEvent fDragAndDropEvent;
    bool fHierarchyCreated = false;
    std::unique_ptr<QStringList> fOriginalTreeSQL;
    QString fOriginalTreeSelectPart, fOriginalTreeFromPart, fOriginalTreeWherePart, fOriginalTreeGroupByPart,
        fOriginalTreeHavingPart, fOriginalTreeUnionPart, fOriginalTreeOrderByPart;
    QString fTreeDataSetRestrictionFilter;

    bool EnableDragAndDropFromGrid() const { return fEnableDragAndDropFromGrid; }
    void setEnableDragAndDropFromGrid(bool on) { fEnableDragAndDropFromGrid = on; }
    const THierarchyDragAndDropEvent& DragAndDropEvent() const { return fDragAndDropEvent; }
    void setDragAndDropEvent(THierarchyDragAndDropEvent event) { fDragAndDropEvent = std::move(event); }

    // ---- components
    QFrame* HierarchyPanel = nullptr;
    QTreeWidget* HierarchyTreeView = nullptr;
    QFrame* TreeActionsPanel = nullptr;
    QSplitter* TreeSplitter = nullptr;
    TDataSource* TreeDataSource = nullptr;
    QMenu* PopupMenuTreeView = nullptr;
    QAction *A_NewTreeRecord = nullptr, *A_NewTreeRecordFromCopy = nullptr, *A_EditTreeRecord = nullptr,
            *A_DeleteTreeRecord = nullptr, *A_TreeNodeToRoot = nullptr, *A_TreeFullExpand = nullptr,
            *A_TreeFullCollapse = nullptr;

    TCustomADODataSet* treeDataSet() const;

    // ---- added overridable operations
    virtual void adjustTreeActionsToRights();
    virtual TBrowserFormClass getTreeFormClass() { return {}; }
    virtual THierarchyDragAndDropFormClass getDragAndDropFormClass();
    virtual void restoreTreeWidth();
    // False when the new SQL failed and the previous one came back.
    virtual bool applyTreeFilter();
    virtual QString getTreeStaticFilter() { return {}; }
    virtual void setupHierarchyList(THierarchyList* list) = 0;
    // The list calls it after it has set a node's caption.
    virtual void onSetTreeNode(THierarchyList* list, QTreeWidgetItem* node, TCustomADODataSet* dataSet);
    virtual void dragRecordsToNode(
        TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* newItem, THierarchyListItem* oldItem);
    // Runs once per moved record.
    virtual void moveRecordToNode(TCustomADODataSet* dataSet, THierarchyListItem* oldItem, THierarchyListItem* newItem);
    virtual void CreateHierarchyTree();
    virtual void RefreshTreeDataSet();
    virtual void EditTreeRecord();
    virtual void NewTreeRecord(bool copyactual);
    // Raises on an empty tree.
    virtual bool DeleteTreeRecord();

    // Extra items after the tree is filled; their items hold no keys.
    virtual void AddAdditionalHierarchyItems(THierarchyList* hierarchy);

    void SaveFormState() override;

    // ---- events of the tree
    void HierarchyTreeViewChange(QTreeWidgetItem* node);
    // Dragging from the grid: source is the widget the drag started from,
    // target the node under the mouse.
    void HierarchyTreeViewDragOver(QObject* source, QTreeWidgetItem* target, bool& accept);
    void HierarchyTreeViewDragDrop(QObject* source, QTreeWidgetItem* target);

protected:
    TAbstractHierarchyBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);

    void CreateCustom();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTreeComponents();
    void buildTreeActions();
    void createTreeForm();
    void runTreeForm(int mode);
    void adjustTreeActionsToNode(QTreeWidgetItem* node);
    bool treeRightInsert() const;
    bool treeRightEdit() const;
    bool treeRightDelete() const;
    bool gridIsDragSource(QObject* source) const;
    void storeTreeWidth();
    void guarded(const std::function<void()>& run);

    bool m_listAttached = false;
    bool m_treeOpenedWithLookUps = false;
    bool m_shown = false;
};
