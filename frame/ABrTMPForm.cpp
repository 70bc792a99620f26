/*
 * Shows a tree of pages in place of tabs and keeps it in step with the page control. The derived
 * form lists its entries in definePages, and fillTreeView turns those the user may read into nodes
 * that point back to their entries. A user's move first asks TreeViewChanging; once allowed, the
 * selection signal leads through TreeViewChange to TreeViewClick, which switches the page and runs
 * PageControlChange. Code that must move the selection without this chain uses selectSilently.
 */
#include "frame/ABrTMPForm.h"

#include "database/DBSecurity.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

namespace {

// The data module keeps ownership. Null means no data module or no security object, and
// fillTreeView then hides nothing.
TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// A page's lists fail in the window's own handlers: the user sees the
// error, and the event loop goes on.
void handleShown(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

} // namespace

// ---------------------------------------------------------------- tree view

TPageTreeView::TPageTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
}

// The question comes before the base class sees the press, since that would already move the
// selection. A refused press leaves m_pressKeptSelection false, so its release does not count as a
// click on the same node.
void TPageTreeView::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    m_pressKeptSelection = false;
    if (item && item != currentItem() && OnChanging && !OnChanging())
        return;
    m_pressKeptSelection = item && item == currentItem();
    QTreeWidget::mousePressEvent(event);
}

void TPageTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // The flag is cleared before the handler runs. The release must also land on the current node,
    // so a press dragged off it does not reach OnClickSame.
    const bool same = m_pressKeptSelection;
    m_pressKeptSelection = false;
    if (same && itemAt(event->position().toPoint()) == currentItem() && OnClickSame)
        OnClickSame();
}

void TPageTreeView::keyPressEvent(QKeyEvent* event)
{
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    default:
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // The nodes cannot be collapsed, so finding the target moves nothing.
    const QModelIndex target = moveCursor(action, event->modifiers());
    // A key that leads nowhere or back to the current node, such as Home on the first node, raises
    // no question.
    if (target.isValid() && target != currentIndex() && OnChanging && !OnChanging()) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The node a search will reach is not known beforehand, so the question precedes the search
// whatever its result.
void TPageTreeView::keyboardSearch(const QString& search)
{
    if (OnChanging && !OnChanging())
        return;
    QTreeWidget::keyboardSearch(search);
}

// ---------------------------------------------------------------- form

TAbstractBrowserTreeMultiPageForm::TAbstractBrowserTreeMultiPageForm(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    LeftPanel = new QFrame(DataPanel);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setFixedWidth(120);
    LeftPanel->setFrameShape(QFrame::NoFrame);
    LeftPanel->setAutoFillBackground(true);
    QPalette pal = LeftPanel->palette();
    // 14997709 in the stored blue-green-red order.
    pal.setColor(QPalette::Window, QColor(205, 216, 228));
    pal.setColor(QPalette::Base, QColor(205, 216, 228));
    LeftPanel->setPalette(pal);
    auto* left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    TopLeftPanel = new QFrame(LeftPanel);
    TopLeftPanel->setObjectName(QStringLiteral("TopLeftPanel"));
    TopLeftPanel->setFixedHeight(22);
    BottomLeftPanel = new QFrame(LeftPanel);
    BottomLeftPanel->setObjectName(QStringLiteral("BottomLeftPanel"));
    BottomLeftPanel->setFixedHeight(36);

    TreeView = new TPageTreeView(LeftPanel);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setFrameShape(QFrame::NoFrame);
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView->setAllColumnsShowFocus(true);
    TreeView->setIndentation(19);
    TreeView->setCursor(Qt::PointingHandCursor);
    // Groups always show their pages.
    TreeView->setItemsExpandable(false);
    TreeView->setExpandsOnDoubleClick(false);
    QPalette treePal = TreeView->palette();
    // The selected page stays marked while the focus is in the page.
    for (QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        treePal.setColor(QPalette::Inactive, role, treePal.color(QPalette::Active, role));
    TreeView->setPalette(treePal);
    left->addWidget(TopLeftPanel);
    left->addWidget(TreeView, 1);
    left->addWidget(BottomLeftPanel);
    if (auto* layout = qobject_cast<QBoxLayout*>(DataPanel->layout()))
        layout->insertWidget(0, LeftPanel);
    PageControl->tabBar()->hide();

    fHideVerticalScrollbar = false;
    fHideHorizontalScrollbar = true;
    applyScrollbarPolicies();

    TreeView->OnChanging = [this] { return TreeViewChanging(); };
    TreeView->OnClickSame = [this] { handleShown([this] { TreeViewClick(); }); };
    // The selection, not the current item: a press moves the current item
    // before it selects.
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { handleShown([this] { TreeViewChange(); }); });
    InitialTreeViewItem = 0;
}

// The tree is a child widget, deleted only after this class's members are gone, so its callbacks
// into the form are dropped first. It is then emptied with signals blocked, before the entries go,
// because its nodes hold raw pointers to them.
TAbstractBrowserTreeMultiPageForm::~TAbstractBrowserTreeMultiPageForm()
{
    TreeView->OnChanging = nullptr;
    TreeView->OnClickSame = nullptr;
    {
        const QSignalBlocker blocker(TreeView);
        TreeView->clear();
    }
    TreeViewPageInfoList.clear();
}

// definePages is virtual, so this must run once the derived form is whole. fillTreeView reads the
// entries that definePages adds and selects nothing; that is left to SetActivePage or FormShow.
void TAbstractBrowserTreeMultiPageForm::CreateCustom()
{
    TAbstractBrowserMultiPageForm::CreateCustom();
    definePages();
    fillTreeView();
}

void TAbstractBrowserTreeMultiPageForm::setHideVerticalScrollbar(bool hide)
{
    fHideVerticalScrollbar = hide;
    applyScrollbarPolicies();
}

void TAbstractBrowserTreeMultiPageForm::setHideHorizontalScrollbar(bool hide)
{
    fHideHorizontalScrollbar = hide;
    applyScrollbarPolicies();
}

void TAbstractBrowserTreeMultiPageForm::applyScrollbarPolicies()
{
    TreeView->setVerticalScrollBarPolicy(fHideVerticalScrollbar ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    TreeView->setHorizontalScrollBarPolicy(fHideHorizontalScrollbar ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// ---------------------------------------------------------------- entries and nodes

TTreeViewPageInfo* TAbstractBrowserTreeMultiPageForm::AddPageInfo(
    const QString& Title, TTabSheet* Page, const QString& RightTableName, TTreeViewPageInfo* Parent)
{
    // The list owns the entry. The returned pointer stays valid while the list grows, as each
    // entry is allocated on its own, and can be the Parent of later entries; ReloadTreeView ends
    // its life.
    TreeViewPageInfoList.push_back(std::make_unique<TTreeViewPageInfo>(Title, Page, RightTableName, Parent));
    return TreeViewPageInfoList.back().get();
}

TTreeViewPageInfo* TAbstractBrowserTreeMultiPageForm::infoOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<TTreeViewPageInfo*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

TTreeViewPageInfo* TAbstractBrowserTreeMultiPageForm::GetSelectedPageInfo() const
{
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    return selected.isEmpty() ? nullptr : infoOf(selected.constFirst());
}

// Depth first, a group ahead of its pages: group G with pages P1 and P2 gives G, P1, P2, so P2 has
// index 2. InitialTreeViewItem counts this way.
QList<QTreeWidgetItem*> TAbstractBrowserTreeMultiPageForm::nodesInTreeOrder() const
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        nodes << *it;
    return nodes;
}

void TAbstractBrowserTreeMultiPageForm::fillTreeView()
{
    const QSignalBlocker blocker(TreeView);
    TreeView->clear();
    for (const auto& info : TreeViewPageInfoList)
        info->TreeNode = nullptr;
    TSecurity* sec = security();
    // A parent needs its node before its children are reached; an entry whose parent has no node
    // at this point becomes a top-level node.
    for (const auto& info : TreeViewPageInfoList) {
        if (!info->RightTableName.isEmpty() && sec && !sec->getRightTableRead(info->RightTableName))
            continue;
        QTreeWidgetItem* parent = info->Parent ? info->Parent->TreeNode : nullptr;
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
        node->setText(0, info->Title);
        node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(info.get()));
        info->TreeNode = node;
    }
    // From the last node back, so that a group emptied by its removed
    // subgroups goes as well.
    const QList<QTreeWidgetItem*> nodes = nodesInTreeOrder();
    // The nodes are collected before any is deleted, and children come before their parent. If
    // group A holds only group B, and B has no pages left, B is deleted first, the child count of
    // A drops to 0, and A goes too.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
        QTreeWidgetItem* node = *it;
        node->setExpanded(true);
        TTreeViewPageInfo* info = infoOf(node);
        if (info && !info->Page && node->childCount() == 0) {
            info->TreeNode = nullptr;
            delete node;
        }
    }
}

// Discards the entries, so pointers from AddPageInfo and any UserData are lost, and definePages
// must supply them anew.
void TAbstractBrowserTreeMultiPageForm::ReloadTreeView()
{
    m_changingAttached = false;
    TreeView->setUpdatesEnabled(false);
    // A destructor restores both settings, so they come back even when definePages throws.
    struct Restore {
        TAbstractBrowserTreeMultiPageForm* form;
        ~Restore()
        {
            form->m_changingAttached = true;
            form->TreeView->setUpdatesEnabled(true);
        }
    } restore { this };
    {
        const QSignalBlocker blocker(TreeView);
        TreeView->clear();
        TreeViewPageInfoList.clear();
    }
    definePages();
    fillTreeView();
    // Signals are live again here, so selecting the first node also shows its page.
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

void TAbstractBrowserTreeMultiPageForm::selectSilently(QTreeWidgetItem* item)
{
    const QSignalBlocker blocker(TreeView);
    TreeView->setCurrentItem(item);
}

// Does nothing for a page without a node, such as one the user may not read. Before the form is
// shown, the node is only remembered for FormShow. Afterwards the current node is processed again
// directly, since selecting it would send no signal; another node needs the consent of
// TreeViewChanging.
void TAbstractBrowserTreeMultiPageForm::SetActivePage(TTabSheet* Page)
{
    QTreeWidgetItem* node = nullptr;
    for (const auto& info : TreeViewPageInfoList)
        if (info->Page == Page && info->TreeNode) {
            node = info->TreeNode;
            break;
        }
    if (!node)
        return;
    if (!m_shown) {
        InitialTreeViewItem = int(nodesInTreeOrder().indexOf(node));
        selectSilently(node);
        return;
    }
    if (node == TreeView->currentItem()) {
        TreeViewClick();
        return;
    }
    if (!TreeViewChanging())
        return;
    TreeView->setCurrentItem(node);
}

// ---------------------------------------------------------------- showing and handlers

void TAbstractBrowserTreeMultiPageForm::FormShow()
{
    if (m_shown) {
        TAbstractBrowserMultiPageForm::FormShow();
        return;
    }
    // No question is asked while the first selection is set up, and the flag comes back on failure
    // too. m_shown is set only after the base class succeeds, so a failed show is repeated in
    // full.
    m_changingAttached = false;
    try {
        TAbstractBrowserMultiPageForm::FormShow();
        m_shown = true;
        const QList<QTreeWidgetItem*> nodes = nodesInTreeOrder();
        if (InitialTreeViewItem < 0 || InitialTreeViewItem >= nodes.size())
            InitialTreeViewItem = 0;
        if (!nodes.isEmpty())
            selectSilently(nodes.at(InitialTreeViewItem));
    } catch (...) {
        m_changingAttached = true;
        throw;
    }
    m_changingAttached = true;
    handleShown([this] { TreeViewClick(); });
}

// The next FormShow selects InitialTreeViewItem again; until then SetActivePage only records its
// node.
void TAbstractBrowserTreeMultiPageForm::FormHide()
{
    m_shown = false;
    TAbstractBrowserMultiPageForm::FormHide();
}

void TAbstractBrowserTreeMultiPageForm::showRecordPage()
{
    for (const auto& info : TreeViewPageInfoList)
        if (info->Page == TabSheetForm && info->TreeNode) {
            selectSilently(info->TreeNode);
            break;
        }
    TAbstractBrowserMultiPageForm::showRecordPage();
}

void TAbstractBrowserTreeMultiPageForm::TreeViewChange()
{
    TreeViewClick();
}

// Allows every move while m_changingAttached is false, as during FormShow and ReloadTreeView;
// otherwise PageControlChanging decides.
bool TAbstractBrowserTreeMultiPageForm::TreeViewChanging()
{
    return !m_changingAttached || PageControlChanging();
}

// Brings the page control to the selected node. A group passes the selection to its first child
// and the method calls itself again, so group A holding group B holding page P ends on P. The
// early return keeps PageControlChange to one run.
void TAbstractBrowserTreeMultiPageForm::TreeViewClick()
{
    const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
    if (!selected.isEmpty()) {
        QTreeWidgetItem* node = selected.constFirst();
        TTreeViewPageInfo* info = infoOf(node);
        if (info && info->Page) {
            PageControl->setActivePage(info->Page);
        } else if (node->childCount() > 0) {
            // A group shows its first page; the page handler runs once, for it.
            selectSilently(node->child(0));
            TreeViewClick();
            return;
        }
    }
    PageControlChange();
    // A page without a positive help context leaves the form's former value in place.
    if (TTabSheet* page = PageControl->ActivePage(); page && page->HelpContext > 0)
        HelpContext = page->HelpContext;
}
