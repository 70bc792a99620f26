/*
 * Puts a hierarchy tree beside the grid of a client-server browser, so that the tree's current
 * node, the tree's own records and grid rows dropped on nodes work together. The constructor
 * builds only widgets and actions; CreateCustom then filters and opens the tree dataset, creates
 * the hierarchy list and fills the tree through it. Filter changes on an open query and refreshes
 * both come back to CreateHierarchyTree, which closes an open, separate grid dataset while it
 * rebuilds the nodes. Two flags, m_listAttached and fHierarchyCreated, keep node changes from
 * reaching the list during a rebuild. User actions run through guarded, which turns exceptions
 * into messages.
 */
#include "domain/persons/hierarchy/AHierarchyBrws.h"

#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/AHierarchy.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The width is kept under this key inside the child container named by KeyWindowState;
// restoreTreeWidth and storeTreeWidth must go on using the same pair.
const QString KeyTreeWidth = QStringLiteral("HierarchyTreeWidth");
const QString KeyWindowState = QStringLiteral("WindowState");
const QString ActionCategory = QStringLiteral("HierarchyBrowser");
const QString SQLErrorText
    = QStringLiteral("Chyba při aktivaci nového SQL dotazu.\r\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!");

// Gives null when there is no main data module or it holds no security object. The treeRight
// methods read null as permission granted, and CreateCustom then adds no restriction filter.
TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Holds a dataset's controls disabled for the length of a scope, so the enabling call also runs
// when an exception leaves it. A null dataset is accepted and does nothing, which lets callers
// pass mainDataSet() unchecked.
struct ControlsOff {
    TCustomADODataSet* ds;
    explicit ControlsOff(TCustomADODataSet* d)
        : ds(d)
    {
        if (ds)
            ds->DisableControls();
    }
    ~ControlsOff()
    {
        if (ds)
            ds->EnableControls();
    }
    // A copy would call EnableControls a second time for a single DisableControls.
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;
};

// "Caption|Hint": the caption on menus and buttons, the hint as the tip.
void setCaptionAndHint(QAction* a, const QString& text)
{
    // With a bar the text is cut around it: "Zrušit záznam|Zrušit aktuální záznam ve stromu" gives
    // the caption "Zrušit záznam" and the rest as the tip. Without one, as in "Sbalit vše",
    // indexOf returns -1 and the whole text serves as both.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    a->setText(bar < 0 ? text : text.left(bar));
    a->setToolTip(bar < 0 ? text : text.mid(bar + 1));
}

} // namespace

// ---------------------------------------------------------------- construction

TAbstractHierarchyBrowser::TAbstractHierarchyBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    buildTreeComponents();
    buildTreeActions();
}

void TAbstractHierarchyBrowser::buildTreeComponents()
{
    TreeDataSource = new TDataSource();

    TreeSplitter = new QSplitter(Qt::Horizontal, this);
    TreeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    // The position has to be read before GridPanel is taken out, because the splitter is inserted
    // at the same place further down. If the panel was not in the layout, the index is -1 and the
    // splitter goes to the end.
    const int gridIndex = ClientLayout->indexOf(GridPanel);
    ClientLayout->removeWidget(GridPanel);

    HierarchyPanel = new QFrame(TreeSplitter);
    HierarchyPanel->setObjectName(QStringLiteral("HierarchyPanel"));
    // The user may narrow the panel below its buttons, down to nothing.
    HierarchyPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* panelLayout = new QVBoxLayout(HierarchyPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    TreeActionsPanel = new QFrame(HierarchyPanel);
    TreeActionsPanel->setObjectName(QStringLiteral("TreeActionsPanel"));
    new QHBoxLayout(TreeActionsPanel);
    TreeActionsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(TreeActionsPanel);
    HierarchyTreeView = new QTreeWidget(HierarchyPanel);
    HierarchyTreeView->setObjectName(QStringLiteral("HierarchyTreeView"));
    HierarchyTreeView->setHeaderHidden(true);
    HierarchyTreeView->setColumnCount(1);
    HierarchyTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HierarchyTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    HierarchyTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    HierarchyTreeView->setDragDropMode(QAbstractItemView::DragDrop);
    HierarchyTreeView->setDragEnabled(true);
    HierarchyTreeView->setAcceptDrops(true);
    HierarchyTreeView->setIndentation(19);
    HierarchyTreeView->setSortingEnabled(true);
    HierarchyTreeView->sortByColumn(0, Qt::AscendingOrder);
    HierarchyTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(HierarchyTreeView, 1);

    TreeSplitter->addWidget(HierarchyPanel);
    TreeSplitter->addWidget(GridPanel);
    TreeSplitter->setStretchFactor(0, 0);
    TreeSplitter->setStretchFactor(1, 1);
    TreeSplitter->setSizes({ 200, 600 });
    // The panel's own width is what storeTreeWidth saves and what CreateHierarchyTree tests for
    // being above zero, so it is set directly along with the splitter sizes.
    HierarchyPanel->resize(200, HierarchyPanel->height());
    ClientLayout->insertWidget(gridIndex < 0 ? ClientLayout->count() : gridIndex, TreeSplitter, 1);

    connect(HierarchyTreeView, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node, QTreeWidgetItem*) { HierarchyTreeViewChange(node); });
    connect(HierarchyTreeView, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem*, int) { guarded([this] { EditTreeRecord(); }); });
}

void TAbstractHierarchyBrowser::buildTreeActions()
{
    // Builds an action owned by the browser. The callback is copied into the connection, since the
    // parameter is gone by the time the action fires, and it runs through guarded so that a
    // failure shows a message instead of escaping into Qt's event loop.
    auto action = [this](const char* name, const QString& text, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Category", ActionCategory);
        setCaptionAndHint(a, text);
        connect(a, &QAction::triggered, this, [this, run] { guarded(run); });
        return a;
    };
    A_NewTreeRecord = action("A_NewTreeRecord",
        QStringLiteral("Nový záznam|Přidat nový záznam do stromu v aktuálním okně"), [this] { NewTreeRecord(false); });
    A_NewTreeRecordFromCopy = action("A_NewTreeRecordFromCopy",
        QStringLiteral("Nový záznam z kopie aktuálního|Přidat nový záznam jehož obsah se vytvoří z kopie aktuálního "
                       "záznamu ve stromu"),
        [this] { NewTreeRecord(true); });
    A_EditTreeRecord = action("A_EditTreeRecord",
        QStringLiteral("Editace záznamu|Editace aktuálního záznamu ve stromu"), [this] { EditTreeRecord(); });
    A_DeleteTreeRecord = action("A_DeleteTreeRecord", QStringLiteral("Zrušit záznam|Zrušit aktuální záznam ve stromu"),
        [this] { DeleteTreeRecord(); });
    A_TreeNodeToRoot = action("A_TreeNodeToRoot", QStringLiteral("Přesunout na kořen stromu"), [this] {
        // A null parent makes the current record a root. The action exists from the constructor
        // on, but the list only from CreateCustom, hence the test.
        if (fHierarchyList)
            fHierarchyList->SetParentOfCurrentRecord(nullptr);
    });
    A_TreeFullExpand
        = action("A_TreeFullExpand", QStringLiteral("Rozbalit vše"), [this] { HierarchyTreeView->expandAll(); });
    A_TreeFullCollapse
        = action("A_TreeFullCollapse", QStringLiteral("Sbalit vše"), [this] { HierarchyTreeView->collapseAll(); });

    for (QAction* a : { A_NewTreeRecord, A_EditTreeRecord, A_DeleteTreeRecord, A_TreeNodeToRoot }) {
        auto* b = new QToolButton(TreeActionsPanel);
        b->setDefaultAction(a);
        TreeActionsPanel->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout*>(TreeActionsPanel->layout())->addStretch();

    PopupMenuTreeView = new QMenu(this);
    PopupMenuTreeView->setObjectName(QStringLiteral("PopupMenuTreeView"));
    PopupMenuTreeView->addAction(A_TreeFullExpand);
    PopupMenuTreeView->addAction(A_TreeFullCollapse);
    PopupMenuTreeView->addSeparator();
    // Creates a menu entry with its own caption that forwards to an existing action. The entry is
    // a separate QAction, so the enabled state has to be copied on every change; otherwise the
    // menu would offer entries whose toolbar buttons are greyed out.
    auto menuItem = [this](QAction* a, const QString& caption) {
        QAction* item = PopupMenuTreeView->addAction(caption);
        item->setToolTip(a->toolTip());
        connect(item, &QAction::triggered, a, &QAction::trigger);
        connect(a, &QAction::changed, item, [a, item] { item->setEnabled(a->isEnabled()); });
        return item;
    };
    menuItem(A_NewTreeRecord, QStringLiteral("Nový záznam ..."));
    menuItem(A_NewTreeRecordFromCopy, QStringLiteral("Nový záznam z kopie aktuálního ..."));
    menuItem(A_EditTreeRecord, QStringLiteral("Editace záznamu ..."));
    PopupMenuTreeView->addSeparator();
    menuItem(A_DeleteTreeRecord, QStringLiteral("Zrušit aktuální záznam"));
    PopupMenuTreeView->addSeparator();
    PopupMenuTreeView->addAction(A_TreeNodeToRoot);
    PopupMenuTreeView->addAction(A_Refresh);
    // The position arrives in viewport coordinates, as with any Qt scroll area, so it is mapped
    // from the viewport and not from the tree widget.
    connect(HierarchyTreeView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenuTreeView->popup(HierarchyTreeView->viewport()->mapToGlobal(at)); });
    // The refresh of the list refreshes the tree as well.
    connect(A_Refresh, &QAction::triggered, this, [this] { guarded([this] { RefreshTreeDataSet(); }); });
}

// Sets the browser up and first drops what an earlier run left behind, so it can be run again. The
// order matters: the filter is applied before the dataset opens, the width is restored before the
// tree is filled, and the list exists before the event filter goes in.
void TAbstractHierarchyBrowser::CreateCustom()
{
    TWaitCursor hourglass;
    fHierarchyList.reset();
    delete fTreeForm.data();
    // Clearing the kept SQL makes applyTreeFilter split the query's text anew instead of composing
    // from the parts of an earlier one.
    fOriginalTreeSQL.reset();
    fOriginalTreeSelectPart.clear();
    fOriginalTreeFromPart.clear();
    fOriginalTreeWherePart.clear();
    fOriginalTreeGroupByPart.clear();
    fOriginalTreeHavingPart.clear();
    fOriginalTreeUnionPart.clear();
    fOriginalTreeOrderByPart.clear();
    fTreeDataSetRestrictionFilter.clear();
    fEnableDragAndDropFromGrid = true;
    fDragAndDropEvent = [this](TCustomADODataSet* ds, THierarchyListItem* oldItem, THierarchyListItem* newItem) {
        moveRecordToNode(ds, oldItem, newItem);
    };
    TAbstractClientServerBrowser::CreateCustom();

    TCustomADODataSet* tree = treeDataSet();
    // Fetched before applyTreeFilter, which merges this filter into the WHERE part.
    if (TSecurity* sec = security(); sec && tree && checkDBRights())
        fTreeDataSetRestrictionFilter = sec->getDataSetRestrictionFilter(*tree);
    restoreTreeWidth();
    adjustTreeActionsToRights();
    if (tree) {
        // On a query that is still closed this only replaces the SQL text, so an error in the
        // composed SQL shows up at the opening below and not here.
        applyTreeFilter();
        if (TAbstractDataModule* dm = MainDataModule())
            dm->openWithReferenceWithLookUps(*tree);
        else
            tree->Open();
        // Tells the destructor that the dataset was opened here and has to be closed again.
        m_treeOpenedWithLookUps = true;
    }
    fHierarchyList = std::make_unique<THierarchyList>(tree, HierarchyTreeView, true);
    fHierarchyList->OnSetTreeNode
        = [this](THierarchyList* list, QTreeWidgetItem* node, TCustomADODataSet* ds) { onSetTreeNode(list, node, ds); };
    // Filters installed later see the events first: rows dragged from the
    // grid are the browser's, nodes dragged within the tree the list's.
    HierarchyTreeView->viewport()->installEventFilter(this);
    m_listAttached = true;
    setupHierarchyList(fHierarchyList.get());
    CreateHierarchyTree();
    // Mode 0 creates the record form now and keeps it. Mode 1 creates it on first use and keeps
    // it, and mode 2 creates it for each use and deletes it afterwards; runTreeForm handles both.
    if (getBrowserFormMode() == 0)
        createTreeForm();
}

TAbstractHierarchyBrowser::~TAbstractHierarchyBrowser()
{
    // A browser that was never shown does not overwrite the stored width with one the user never
    // saw.
    if (m_shown && IsFormStateSaved() && ccf) {
        try {
            storeTreeWidth();
        } catch (...) {
            // Nothing may leave a destructor; the width is lost, not the program.
        }
    }
    if (HierarchyTreeView)
        HierarchyTreeView->viewport()->removeEventFilter(this);
    // Cleared before the teardown, so that a change of the current node on the way does not call
    // into the list.
    m_listAttached = false;
    fOriginalTreeSQL.reset();
    delete fTreeForm.data();
    fHierarchyList.reset();
    if (TCustomADODataSet* tree = treeDataSet(); tree && m_treeOpenedWithLookUps) {
        try {
            if (TAbstractDataModule* dm = MainDataModule())
                dm->closeWithReferenceWithLookUps(*tree);
            else
                tree->Close();
        } catch (...) {
            // The dataset belongs to the descendant, which frees it.
        }
    }
    // Comes last because treeDataSet() reads through this object; with the pointer null it returns
    // null.
    delete TreeDataSource;
    TreeDataSource = nullptr;
}

TCustomADODataSet* TAbstractHierarchyBrowser::treeDataSet() const
{
    return TreeDataSource ? TreeDataSource->DataSet() : nullptr;
}

// Runs a user action and reports its failure. EAbort has its own handler ahead of the general one,
// so an aborted action ends without a message. Exceptions not derived from std::exception pass
// through.
void TAbstractHierarchyBrowser::guarded(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// ---------------------------------------------------------------- state and rights

void TAbstractHierarchyBrowser::restoreTreeWidth()
{
    try {
        const TGConfigurationContainer* ws = ChildContainer(ccf, KeyWindowState);
        if (!ws)
            return;
        const int width = ws->currentGetInteger(KeyTreeWidth);
        // The lower bound keeps the grid's share at one pixel or more while the splitter is still
        // narrow. A stored 250 in a splitter 800 wide with a handle of 5 gives 795 and sizes of
        // 250 and 545; at a width of 100 it gives 251 and sizes of 250 and 1.
        const int total = qMax(TreeSplitter->width() - TreeSplitter->handleWidth(), width + 1);
        TreeSplitter->setSizes({ width, total - width });
        // A splitter that is not shown yet leaves its panels as they are.
        HierarchyPanel->resize(width, HierarchyPanel->height());
    } catch (const std::exception&) {
        // No width stored yet: the design width stays.
    }
}

void TAbstractHierarchyBrowser::storeTreeWidth()
{
    StoreInteger(NeedChildContainer(ccf, KeyWindowState), KeyTreeWidth, HierarchyPanel->width());
}

void TAbstractHierarchyBrowser::SaveFormState()
{
    TAbstractClientServerBrowser::SaveFormState();
    if (IsFormStateSaved() && ccf)
        storeTreeWidth();
}

void TAbstractHierarchyBrowser::showEvent(QShowEvent* event)
{
    // Set once and not cleared here, so a browser that is hidden before it is destroyed still
    // stores its width.
    m_shown = true;
    TAbstractClientServerBrowser::showEvent(event);
}

// Without a security object or a tree dataset there is nothing to check against, and the right
// counts as granted. The edit and delete variants follow the same rule.
bool TAbstractHierarchyBrowser::treeRightInsert() const
{
    TSecurity* sec = security();
    TCustomADODataSet* tree = treeDataSet();
    return !sec || !tree || sec->getRightTableInsert(GetDataSetTableName(*tree));
}

bool TAbstractHierarchyBrowser::treeRightEdit() const
{
    TSecurity* sec = security();
    TCustomADODataSet* tree = treeDataSet();
    return !sec || !tree || sec->getRightTableEdit(GetDataSetTableName(*tree));
}

bool TAbstractHierarchyBrowser::treeRightDelete() const
{
    TSecurity* sec = security();
    TCustomADODataSet* tree = treeDataSet();
    return !sec || !tree || sec->getRightTableDelete(GetDataSetTableName(*tree));
}

// Sets the four record actions from scratch out of rights and form class. New, copy and edit need
// a form to open, so they stay off without a form class; deleting needs no form and depends on the
// right alone.
void TAbstractHierarchyBrowser::adjustTreeActionsToRights()
{
    if (!getTreeFormClass()) {
        A_NewTreeRecord->setEnabled(false);
        A_NewTreeRecordFromCopy->setEnabled(false);
        A_EditTreeRecord->setEnabled(false);
    } else {
        A_NewTreeRecord->setEnabled(treeRightInsert());
        A_NewTreeRecordFromCopy->setEnabled(treeRightInsert());
        A_EditTreeRecord->setEnabled(treeRightEdit());
    }
    A_DeleteTreeRecord->setEnabled(treeRightDelete());
}

// Starts again from the rights and then only takes away, so leaving a restricted node brings the
// actions back. A node whose item has no keys stands for no record: edit, delete and copy go off,
// while a plain new record stays as the rights allow.
void TAbstractHierarchyBrowser::adjustTreeActionsToNode(QTreeWidgetItem* node)
{
    adjustTreeActionsToRights();
    if (!node || !fHierarchyList)
        return;
    const THierarchyListItem* item = fHierarchyList->GetItemToNode(node);
    if (item && !item->keys.isEmpty())
        return;
    A_EditTreeRecord->setEnabled(false);
    A_DeleteTreeRecord->setEnabled(false);
    A_NewTreeRecordFromCopy->setEnabled(false);
}

// ---------------------------------------------------------------- the tree dataset

THierarchyDragAndDropFormClass TAbstractHierarchyBrowser::getDragAndDropFormClass()
{
    return THierarchyDragAndDropFormClass::of<THierarchyDragAndDropForm>();
}

// Composes the tree query from its original parts, the static filter and the restriction filter.
// Returns true when the SQL is in place or the dataset is not a TADOQuery, and false after a
// failure, even if the previous SQL was restored successfully.
bool TAbstractHierarchyBrowser::applyTreeFilter()
{
    auto* q = dynamic_cast<TADOQuery*>(treeDataSet());
    if (!q)
        return true;
    TWaitCursor hourglass;
    ControlsOff off(q);
    // The query is split only on the first call. Later calls compose from these untouched parts,
    // so a new filter replaces the former one instead of piling up on it.
    if (!fOriginalTreeSQL) {
        fOriginalTreeSQL = std::make_unique<QStringList>(q->SQL().lines());
        DecomposeSQLSelectClause(*fOriginalTreeSQL, fOriginalTreeSelectPart, fOriginalTreeFromPart,
            fOriginalTreeWherePart, fOriginalTreeGroupByPart, fOriginalTreeHavingPart, fOriginalTreeUnionPart,
            fOriginalTreeOrderByPart);
    }
    const QString previous = q->SQL().Text();
    const bool wasOpen = q->Active();
    try {
        const QString where = ConcatenateWherePartsOfSQL(
            { fOriginalTreeWherePart, getTreeStaticFilter(), fTreeDataSetRestrictionFilter });
        QStringList SQL;
        ComposeSQLSelectClause(SQL, fOriginalTreeSelectPart, fOriginalTreeFromPart, where, fOriginalTreeGroupByPart,
            fOriginalTreeHavingPart, fOriginalTreeUnionPart, fOriginalTreeOrderByPart);
        const QString next = SQL.join(QLatin1Char('\n'));
        // Unchanged text leaves an open query and the built tree as they are, sparing a reload and
        // keeping the user's current node.
        if (next == previous)
            return true;
        if (wasOpen)
            q->Close();
        q->SQL().setText(next);
        if (wasOpen) {
            q->Open();
            // Inside the try on purpose as far as the effect goes: if the tree cannot be built
            // from the new rows, the previous SQL comes back just as after a failed opening.
            CreateHierarchyTree();
        }
    } catch (const std::exception& e) {
        ErrorMsg(SQLErrorText + QStringLiteral("\r\n\r\n") + ExceptionMessage(e));
        try {
            if (q->Active())
                q->Close();
            q->SQL().setText(previous);
            if (wasOpen) {
                q->Open();
                CreateHierarchyTree();
            }
        } catch (const std::exception&) {
            // The previous SQL opened before; a tree left closed is shown empty.
        }
        return false;
    }
    return true;
}

// Rebuilds all nodes from the tree dataset. Does nothing before the list exists, which is the case
// when applyTreeFilter runs within CreateCustom. The tree is emptied but not refilled when its
// panel has zero width or the tree is hidden or disabled.
void TAbstractHierarchyBrowser::CreateHierarchyTree()
{
    if (!fHierarchyList)
        return;
    const bool attached = m_listAttached;
    m_listAttached = false;
    // Puts the flag back on every way out, exceptions included. It restores the former value
    // rather than plain true, so a call made while the list is detached leaves it detached.
    struct Attach {
        bool& flag;
        bool value;
        ~Attach() { flag = value; }
    } attach { m_listAttached, attached };

    TCustomADODataSet* grid = mainDataSet();
    TCustomADODataSet* tree = treeDataSet();
    // isVisibleTo asks whether the tree would be visible if the browser were, so the first fill
    // also works before the window is shown.
    const bool treeCanFocus = HierarchyTreeView->isVisibleTo(this) && HierarchyTreeView->isEnabled();
    bool gridClosed = false;
    // The grid dataset is closed so that it does not follow the nodes during the rebuild. When
    // grid and tree share one dataset it has to stay open, because the nodes are read from it.
    if (grid && grid != tree && treeCanFocus && grid->Active()) {
        grid->Close();
        gridClosed = true;
    }
    auto fill = [&] {
        fHierarchyList->ClearHierarchyTree();
        if (HierarchyPanel->width() > 0 && treeCanFocus) {
            // Stays false if the fill throws, so HierarchyTreeViewChange does not hand nodes of a
            // half-built tree to the list.
            fHierarchyCreated = false;
            ControlsOff off(grid);
            fHierarchyList->CreateHierarchyTree();
            AddAdditionalHierarchyItems(fHierarchyList.get());
            // A rebuild ends on the first top-level node, not on the one that was current before.
            // The list is detached here, so this selection updates the actions without calling
            // TreeNodeChanged.
            if (QTreeWidgetItem* first = HierarchyTreeView->topLevelItem(0))
                HierarchyTreeView->setCurrentItem(first);
            fHierarchyCreated = true;
        }
    };
    try {
        fill();
    } catch (...) {
        if (gridClosed) {
            try {
                grid->Open();
            } catch (...) {
                // The tree's failure is the one to report.
            }
        }
        // The inner handler has already finished, so this rethrows the exception from the fill and
        // not one from reopening the grid.
        throw;
    }
    if (gridClosed)
        grid->Open();
}

// Closes and reopens the dataset to read its rows again, then rebuilds the tree. A closed dataset
// is left closed. The inner block gives the grid's controls back before CreateHierarchyTree, which
// takes its own hold on them.
void TAbstractHierarchyBrowser::RefreshTreeDataSet()
{
    TCustomADODataSet* tree = treeDataSet();
    if (!tree || !tree->Active())
        return;
    {
        ControlsOff off(mainDataSet());
        tree->Close();
        tree->Open();
    }
    CreateHierarchyTree();
}

// Empty here. It is called after the records are loaded and before the first node becomes current,
// so a top-level node added in it can be the one selected.
void TAbstractHierarchyBrowser::AddAdditionalHierarchyItems(THierarchyList*)
{
}

void TAbstractHierarchyBrowser::onSetTreeNode(THierarchyList*, QTreeWidgetItem*, TCustomADODataSet*)
{
}

// Passes the new node to the list only when the tree is complete and the list attached. The
// actions are adjusted in any case, also for a null node, so they match the tree during and after
// a rebuild.
void TAbstractHierarchyBrowser::HierarchyTreeViewChange(QTreeWidgetItem* node)
{
    if (fHierarchyCreated && m_listAttached && fHierarchyList && node)
        fHierarchyList->TreeNodeChanged(node);
    adjustTreeActionsToNode(node);
}

// ---------------------------------------------------------------- tree records

void TAbstractHierarchyBrowser::createTreeForm()
{
    // An existing form is kept, which makes repeated calls harmless and lets mode 1 reuse its
    // form.
    if (fTreeForm)
        return;
    const TBrowserFormClass formClass = getTreeFormClass();
    if (!formClass)
        return;
    TGConfigurationContainer* node = NeedChildContainer(ccf, formClass.ClassName);
    // The pointer loses its type here: it is either the data source or the dataset, depending on
    // passDataSourceToBrowserForm(). The form has to cast it back to exactly that type.
    void* extra
        = passDataSourceToBrowserForm() ? static_cast<void*>(TreeDataSource) : static_cast<void*>(treeDataSet());
    fTreeForm = formClass.create(this, node, extra);
}

// Shows the record form in the given mode. If there is no form, because the form class is empty or
// none was created in mode 0, it returns without a message.
void TAbstractHierarchyBrowser::runTreeForm(int mode)
{
    const int formMode = getBrowserFormMode();
    if (formMode == 1 || formMode == 2)
        createTreeForm();
    if (!fTreeForm)
        return;
    // Resynchronises the row before the form shows it, but only in browse state, so an edit or
    // insert in progress is not disturbed.
    if (TCustomADODataSet* tree = treeDataSet(); tree && tree->Active() && tree->State() == dsBrowse)
        tree->Resync();
    // A guarded pointer turns null if the form is destroyed while it is shown, and the clean-up
    // then skips it instead of deleting it twice.
    QPointer<TAbstractBrowserForm> form = fTreeForm;
    auto freeForMode2 = [&] {
        if (formMode == 2 && form) {
            delete form.data();
            fTreeForm = nullptr;
        }
    };
    try {
        form->showBrowserForm(mode);
    } catch (...) {
        freeForMode2();
        throw;
    }
    freeForMode2();
}

void TAbstractHierarchyBrowser::EditTreeRecord()
{
    runTreeForm(TAbstractBrowserForm::bfmEdit);
}

void TAbstractHierarchyBrowser::NewTreeRecord(bool copyactual)
{
    runTreeForm(copyactual ? TAbstractBrowserForm::bfmNewFromCopy : TAbstractBrowserForm::bfmNew);
}

// An empty or closed dataset is reported by an exception, which guarded shows when the call comes
// from the action. Returns false without a data module; otherwise the result is that of
// deleteWithQuestion.
bool TAbstractHierarchyBrowser::DeleteTreeRecord()
{
    TCustomADODataSet* tree = treeDataSet();
    if (!tree || !tree->Active() || tree->IsEmpty())
        throw Exception(QStringLiteral("Seznam neobsahuje žádný záznam pro smazání!"));
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return false;
    return dm->deleteWithQuestion(*tree, true, false, ClassName());
}

// ---------------------------------------------------------------- dragging from the grid

bool TAbstractHierarchyBrowser::gridIsDragSource(QObject* source) const
{
    // Climbs the parents because a drag may name a child of the grid, such as its viewport, as its
    // source. A drag from another application has a null source, so the loop is skipped and the
    // answer is false.
    for (QObject* o = source; o; o = o->parent())
        if (o == DBGrid)
            return true;
    return false;
}

void TAbstractHierarchyBrowser::HierarchyTreeViewDragOver(QObject* source, QTreeWidgetItem* target, bool& accept)
{
    // A target node is required, so the empty area below the nodes refuses the drop.
    accept = gridIsDragSource(source) && fEnableDragAndDropFromGrid && target && mainDataSet();
}

void TAbstractHierarchyBrowser::HierarchyTreeViewDragDrop(QObject* source, QTreeWidgetItem* target)
{
    if (!gridIsDragSource(source) || !fHierarchyList)
        return;
    THierarchyListItem* newItem = fHierarchyList->GetItemToNode(target);
    // The old item is that of the tree's current node and is not carried by the drag, so it must
    // be read before anything changes the selection.
    THierarchyListItem* oldItem = fHierarchyList->GetItemToNode(HierarchyTreeView->currentItem());
    if (fEnableDragAndDropFromGrid)
        dragRecordsToNode(mainDataSet(), DBGrid, newItem, oldItem);
}

void TAbstractHierarchyBrowser::dragRecordsToNode(
    TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* newItem, THierarchyListItem* oldItem)
{
    const THierarchyDragAndDropFormClass formClass = getDragAndDropFormClass();
    if (!formClass)
        return;
    // The grid is refreshed only when the form reports success and the rows came from a dataset
    // other than the tree's. The move itself is left to fDragAndDropEvent, which leads to
    // moveRecordToNode.
    if (formClass.ShowDragAndDropForm(this, dataSet, grid, oldItem, newItem, fDragAndDropEvent)
        && dataSet != treeDataSet())
        refreshDataSet(true);
}

void TAbstractHierarchyBrowser::moveRecordToNode(TCustomADODataSet*, THierarchyListItem*, THierarchyListItem*)
{
}

// Handles drags from the grid over the tree's viewport and returns true for them, so neither the
// tree nor filters installed earlier see them. Other drags break out to the base class and go on
// to the list.
bool TAbstractHierarchyBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (HierarchyTreeView && watched == HierarchyTreeView->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast also holds for DragEnter, since QDragEnterEvent derives from
            // QDragMoveEvent.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!gridIsDragSource(e->source()))
                break;
            bool accept = false;
            HierarchyTreeViewDragOver(e->source(), HierarchyTreeView->itemAt(e->position().toPoint()), accept);
            // The enter event is accepted even without a node under the pointer, because Qt sends
            // no move events after a refused enter. The moves that follow then decide node by
            // node.
            if (accept || event->type() == QEvent::DragEnter)
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!gridIsDragSource(e->source()))
                break;
            // The drop is accepted but reported as no action, so the drag source does not take it
            // for a finished move and remove the rows itself.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            QTreeWidgetItem* target = HierarchyTreeView->itemAt(e->position().toPoint());
            guarded([&] { HierarchyTreeViewDragDrop(e->source(), target); });
            return true;
        }
        default:
            break;
        }
    }
    return TAbstractClientServerBrowser::eventFilter(watched, event);
}
