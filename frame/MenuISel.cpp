/*
 * Shows the actions of a menu widget as a tree and lets the user choose one. The constructor
 * builds the tree once through fill, which stores a pointer to the action in each node, and
 * menuItemOf leads back from node to action. updateOK follows the current node and enables A_OK
 * only for an item without sub-items; the button, F12 and a double click all go through that
 * action. FSelectedMenuItem is null unless A_OK ran. The nodes hold bare pointers, so the menu
 * must outlive the dialog.
 */
#include "MenuISel.h"

#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An item whose text is a lone dash counts as a separator too.
bool isSeparator(const QAction* a)
{
    return a->isSeparator() || a->text() == QLatin1String("-");
}

// A null action and an action with an empty submenu both count as having none, so the latter can
// be chosen.
bool hasSubItems(const QAction* a)
{
    return a && a->menu() && !a->menu()->actions().isEmpty();
}

} // namespace

// A single '&' is dropped and a double one becomes a literal '&': "&Save && Exit" gives "Save &
// Exit".
QString CaptionWithoutHotKey(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += c;
                // Steps over the second '&' of the pair, which would otherwise be read as the
                // start of another mark: "&&&O" gives "&O".
                ++i;
            }
            continue;
        }
        out += c;
    }
    return out;
}

TMenuItemSelectorDialogForm::TMenuItemSelectorDialogForm(
    QWidget* AOwner, QWidget* _topLevelMenuItem, bool _selectOnlyLeafItems, bool _onlyVisibleItems)
    : TAbstractForm(AOwner)
    , topLevelMenuItem(_topLevelMenuItem)
    , selectOnlyLeafItems(_selectOnlyLeafItems)
    , onlyVisibleItems(_onlyVisibleItems)
    , m_owner(AOwner)
{
    setWindowTitle(QStringLiteral("Výběr položky menu"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(492, 343);
    // The tree takes Enter and the arrows itself.
    KeyPreview = false;

    auto* layout = new QHBoxLayout(this);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    layout->addWidget(TreeView, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    panel->setFixedWidth(88);
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setToolTip(QStringLiteral("Vybrat akt. položku menu a uzavřít formulář"));
    A_OK->setShortcut(QKeySequence(Qt::Key_F12));
    // Limits the shortcut to focus within this dialog, which works because addAction attaches the
    // action to the form.
    A_OK->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_OK);
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(QStringLiteral("Uzavřít formulář bez výběru"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Cancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_Cancel);
    connect(A_OK, &QAction::triggered, this, [this] {
        if (!A_OK->isEnabled())
            return;
        FSelectedMenuItem = menuItemOf(TreeView->currentItem());
        done(mrOk);
    });
    connect(A_Cancel, &QAction::triggered, this, [this] {
        FSelectedMenuItem = nullptr;
        done(mrCancel);
    });
    B_OK = new QPushButton(A_OK->text(), panel);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    // The button is not bound to the action, so its enabled state is copied at each change.
    connect(A_OK, &QAction::changed, B_OK, [this] { B_OK->setEnabled(A_OK->isEnabled()); });
    buttons->addWidget(B_OK);
    B_Cancel = new QPushButton(A_Cancel->text(), panel);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    // Keeps Storno from becoming the default button when it gets the focus, so Enter stays with
    // OK.
    B_Cancel->setAutoDefault(false);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    buttons->addWidget(B_Cancel);
    buttons->addStretch(1);

    FSelectedMenuItem = nullptr;
    TreeView->clear();
    // The root carries no action, so menuItemOf gives null for it and it cannot be chosen.
    auto* root = new QTreeWidgetItem(TreeView, {QStringLiteral("Menu")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    if (topLevelMenuItem)
        fill(root, topLevelMenuItem->actions());
    root->setExpanded(true);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { updateOK(); });
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { A_OK->trigger(); });
    // The tree was filled before the signal was connected, so the first state is set by hand; A_OK
    // would otherwise start enabled with nothing chosen.
    updateOK();
}

QAction* TMenuItemSelectorDialogForm::menuItemOf(const QTreeWidgetItem* node)
{
    // The cast back is valid because fill stores only QAction pointers under this role; a node
    // without data gives null.
    return node ? static_cast<QAction*>(node->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

// Descends into submenus, giving each level its own branch. A skipped hidden item takes its whole
// submenu with it.
void TMenuItemSelectorDialogForm::fill(QTreeWidgetItem* parent, const QList<QAction*>& items)
{
    for (QAction* item : items) {
        if (isSeparator(item) || (onlyVisibleItems && !item->isVisible()))
            continue;
        auto* node = new QTreeWidgetItem(parent, {CaptionWithoutHotKey(item->text())});
        // Stored as QObject*, the exact type menuItemOf asks the variant for.
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(item)));
        node->setIcon(0, style()->standardIcon(hasSubItems(item) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (item->menu())
            fill(node, item->menu()->actions());
    }
}

void TMenuItemSelectorDialogForm::updateOK()
{
    QAction* item = menuItemOf(TreeView->currentItem());
    A_OK->setEnabled(item && !hasSubItems(item));
}

void TMenuItemSelectorDialogForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    PositionDialogOverOwner(this, m_owner);
}
