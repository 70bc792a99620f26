#include "database/DBSecurity.h"

#include "database/DBSecuritySupport.h"
#include "foundation/Format.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCGrids.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>

// The rights applied to menus, grids and controls, apart from the database
// core so that programs without windows link the core alone.

namespace {

using DBSecuritySupport::granted;
using DBSecuritySupport::methodLine;

bool isSeparator(const QAction* item)
{
    return item->isSeparator() || item->text() == QLatin1String("-");
}

QList<QAction*> subItems(const QAction* item)
{
    const QMenu* menu = item->menu();
    return menu ? menu->actions() : QList<QAction*>();
}

// No separator at the start, none after another and none at the end.
void tidySeparators(const QList<QAction*>& items)
{
    QAction* previous = nullptr; // the last visible item
    for (QAction* item : items) {
        if (!item->isVisible())
            continue;
        if (isSeparator(item) && (!previous || isSeparator(previous))) {
            item->setVisible(false);
            continue;
        }
        previous = item;
    }
    if (previous && isSeparator(previous))
        previous->setVisible(false);
}

// Visible as a form defines it: not hidden on purpose (a control of a
// window not shown yet counts as visible).
bool shown(const QWidget* w)
{
    return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

} // namespace

// ---- menus

bool TSecurity::getRightToMenuItem(const QAction* menuItem) const
{
    if (typeOfSecurity != stSecurityByUsersAndRights || admin)
        return true;
    QString name = menuItem->objectName();
    if (name.isEmpty() && menuItem->menu())
        name = menuItem->menu()->objectName();
    return granted(menuRightsCCF.get(), name);
}

bool TSecurity::adjustMenuItems(const QList<QAction*>& items)
{
    bool any = false;
    for (QAction* item : items)
        any = adjustMenuItem(item, false) || any;
    tidySeparators(items);
    return any;
}

// In Qt the menu item is the action itself, so the action that toolbars
// share follows the item.
bool TSecurity::adjustMenuItem(QAction* item, bool root)
{
    const QList<QAction*> items = subItems(item);
    bool visible = items.isEmpty() ? getRightToMenuItem(item) : adjustMenuItems(items);
    if (root)
        visible = true;
    if (isSeparator(item)) {
        // Its parent tidies it; it never keeps the parent visible.
        item->setVisible(true);
        return false;
    }
    item->setVisible(visible);
    item->setEnabled(visible);
    return visible;
}

bool TSecurity::adjustMenuAccordingToMenuRights(QAction* menuItem)
{
    return adjustMenuItem(menuItem, false);
}

bool TSecurity::adjustMenuAccordingToMenuRights(QWidget* menu)
{
    adjustMenuItems(menu->actions());
    return true;
}

bool TSecurity::adjustDBGridAccordingToDBRights(TDBGrid* DBGrid)
{
    const QString line = methodLine(QStringLiteral("TSecurity.adjustDBGridAccordingToDBRights"));
    if (!DBGrid->DataSource())
        throw TSecurityException(line
            + Format(
                QStringLiteral("Parametr \"%s\" nemá nastavenou vlastnost DataSource!"), { QStringLiteral("DBGrid") }));
    const TCustomADODataSet* dataSet = DBGrid->DataSource()->DataSet();
    if (!dataSet)
        throw TSecurityException(
            line + Format(QStringLiteral("Parametr \"%s\" namá přiřazen DataSet!"), { QStringLiteral("DBGrid") }));
    if (admin)
        return true;
    if (!getRightDataSetRead(*dataSet)) {
        DBGrid->setVisible(false);
        return false;
    }
    TDBGridColumns& columns = DBGrid->Columns();
    // Columns made from the fields would come back at the next open, the
    // removed ones included and without their read-only marks.
    if (columns.Count() > 0)
        columns.setState(TDBGridColumns::csCustomized);
    bool anyVisible = false, anyEditable = false;
    columns.BeginUpdate();
    for (int i = columns.Count() - 1; i >= 0; --i) {
        TColumn* column = columns[i];
        bool read = false, edit = false;
        controlFieldRights(*dataSet, column->FieldName(), read, edit);
        if (!read) {
            columns.Delete(i);
            continue;
        }
        anyVisible = true;
        if (DBGrid->ReadOnly())
            continue;
        if (edit)
            anyEditable = true;
        else
            column->setReadOnly(true);
    }
    columns.EndUpdate();
    DBGrid->setReadOnly(!anyEditable);
    DBGrid->setVisible(anyVisible);
    return anyVisible;
}

bool TSecurity::adjustControlAccordingToDBRights(QWidget* control, bool& editable)
{
    editable = true;
    auto* grid = qobject_cast<TDBGrid*>(control);
    if (!grid) {
        // A grid's children are its own parts (header, scroll bars, editor).
        for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                continue;
            bool childEditable = true;
            adjustControlAccordingToDBRights(child, childEditable);
        }
    }
    if (grid) {
        adjustDBGridAccordingToDBRights(grid);
        editable = !grid->ReadOnly();
    } else if (auto* panels = qobject_cast<TDBCtrlGrid*>(control)) {
        // The panels show the records of one dataset: without the right to
        // read it the grid is hidden; its controls were walked above.
        const TCustomADODataSet* dataSet = panels->DataSource() ? panels->DataSource()->DataSet() : nullptr;
        if (dataSet && !admin && !getRightDataSetRead(*dataSet))
            panels->setVisible(false);
    } else if (TDBControl* dbControl = DBControlOf(control)) {
        const TCustomADODataSet* dataSet = dbControl->DataSource() ? dbControl->DataSet() : nullptr;
        if (dataSet && !dbControl->DataField().isEmpty()) {
            bool read = false, edit = false;
            controlFieldRights(*dataSet, dbControl->DataField(), read, edit);
            if (!read)
                control->setVisible(false);
            if (dynamic_cast<TDBText*>(control) == nullptr) {
                if (!edit)
                    dbControl->setReadOnly(true);
                editable = !dbControl->ReadOnly();
                if (qobject_cast<TDBEdit*>(control))
                    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                        child->setEnabled(editable);
            }
        }
    } else if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy()) {
        bool focusEditable = true;
        label->setVisible(adjustControlAccordingToDBRights(label->buddy(), focusEditable));
        editable = focusEditable;
        if (!editable) {
            // A label styled as a link stops acting as one.
            QObject::disconnect(label, &QLabel::linkActivated, nullptr, nullptr);
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(Qt::NoTextInteraction);
            label->setCursor(Qt::ArrowCursor);
            QFont font = label->font();
            font.setUnderline(false);
            label->setFont(font);
        }
    }
    return shown(control);
}
