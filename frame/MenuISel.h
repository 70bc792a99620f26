#pragma once

#include "foundation/ui/AbstractForm.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

// A menu caption without its hot-key marker ("&&" stays one '&').
QString CaptionWithoutHotKey(const QString& caption);

// Picks one command from a menu tree (a menu bar or a menu and the menus of
// its entries). Separators are never offered and sub-menus cannot be chosen.
class TMenuItemSelectorDialogForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMenuItemSelectorDialogForm")
public:
    TMenuItemSelectorDialogForm(
        QWidget* AOwner, QWidget* _topLevelMenuItem, bool _selectOnlyLeafItems, bool _onlyVisibleItems);

    QTreeWidget* TreeView = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    QWidget* topLevelMenuItem = nullptr;
    // Kept; only leaves can be chosen whatever it says.
    bool selectOnlyLeafItems = true;
    bool onlyVisibleItems = false;
    // The chosen entry after OK; none otherwise.
    QAction* FSelectedMenuItem = nullptr;

    // The entry of a tree node; none for the root.
    static QAction* menuItemOf(const QTreeWidgetItem* node);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(QTreeWidgetItem* parent, const QList<QAction*>& items);
    void updateOK();
    QWidget* m_owner;
};
