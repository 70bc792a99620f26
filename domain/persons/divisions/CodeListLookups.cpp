/*
 * Builds label-and-control rows for code-list record forms and runs the look-up browsers behind
 * their combos. The row builders share one grid row counter, so rows appear in the order of the
 * calls. A form registers each look-up with add() and its list data sets with addList(); from then
 * on the event filter turns F5 on a control or a click on its label into the registered function.
 * The lists are held as plain pointers, so they must still exist whenever openLists() or
 * closeLists() runs.
 */
#include "domain/persons/divisions/CodeListLookups.h"

#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/LookBrws.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QGridLayout>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace {

// Puts one row into the grid and moves row on to the next free one. The widgets are created on the
// grid's parent widget, so the grid must already belong to a panel. T needs setDataSource and
// setDataField besides being a widget.
template <class T>
T* addRow(QGridLayout* grid, int& row, TDataSource* source, const char* name, const QString& field,
    const QString& caption, QLabel** label)
{
    QWidget* panel = grid->parentWidget();
    auto* c = new T(panel);
    c->setObjectName(QString::fromLatin1(name));
    c->setDataSource(source);
    c->setDataField(field);
    auto* l = new QLabel(caption, panel);
    l->setObjectName(QStringLiteral("Label") + field);
    l->setBuddy(c);
    grid->addWidget(l, row, 0);
    // The increment belongs to this second call, so label and control share a row: with row 3 both
    // land in row 3 and the caller gets 4 back.
    grid->addWidget(c, row++, 1);
    if (label)
        *label = l;
    return c;
}

} // namespace

TDBEdit* AddCodeListEdit(QGridLayout* grid, int& row, TDataSource* source, const char* name, const QString& field,
    const QString& caption, QLabel** label)
{
    return addRow<TDBEdit>(grid, row, source, name, field, caption, label);
}

TDBMemo* AddCodeListMemo(
    QGridLayout* grid, int& row, TDataSource* source, const char* name, const QString& field, const QString& caption)
{
    return addRow<TDBMemo>(grid, row, source, name, field, caption, nullptr);
}

TDBLookupComboBox* AddCodeListCombo(QGridLayout* grid, int& row, TDataSource* source, const char* name,
    const QString& field, const QString& caption, TDataSource* list, const QString& keyField, const QString& listFields,
    int shown, QLabel** label)
{
    auto* c = addRow<TDBLookupComboBox>(grid, row, source, name, field, caption, label);
    c->setListSource(list);
    c->setKeyField(keyField);
    c->setListField(listFields);
    c->setListFieldIndex(shown);
    return c;
}

QLabel* AddCodeListRegionRow(QGridLayout* grid, int& row)
{
    QWidget* panel = grid->parentWidget();
    auto* caption = new QLabel(QStringLiteral("Kraj"), panel);
    auto* region = new QLabel(panel);
    region->setObjectName(QStringLiteral("LabelKrajOkresu"));
    grid->addWidget(caption, row, 0);
    grid->addWidget(region, row++, 1);
    return region;
}

// Reads the district code from the record's current row and looks it up in memory in the open
// district list, so no query is sent from here.
QString DistrictRegionText(TCustomADODataSet* record, TCustomADODataSet& districts, const QString& keyField)
{
    if (!record || !record->Active() || !districts.Active())
        return QString();
    const QVariant okres = record->FieldByName(QStringLiteral("Okres")).Value();
    if (okres.isNull())
        return QString();
    return districts.Lookup(keyField, okres, QStringLiteral("KrajPopis")).toString();
}

// Opens the list if it is still closed and leaves it open afterwards. A false result can also mean
// that the browser was not shown, because the data set was missing or closed or there was no list.
bool RunCodeListLookup(QWidget* owner, const QString& caption, TCustomADODataSet* dataSet, const QString& field,
    TADOQuery* list, const QString& keyField, const TBrowserFormClass& formClass)
{
    if (!dataSet || !dataSet->Active() || !list)
        return false;
    if (!list->Active()) {
        TWaitCursor hourglass;
        list->Open();
    }
    return TLookUpClientServerBrowser::showLookupBrowser(owner, caption, &dataSet->FieldByName(field), list,
        &list->FieldByName(keyField), formClass, QString(), nullptr);
}

TCodeListLookups::TCodeListLookups(QObject* parent)
    : QObject(parent)
{
}

TCodeListLookups::~TCodeListLookups() = default;

void TCodeListLookups::add(QWidget* control, TDBControl* dbControl, QLabel* label, std::function<void()> lookup)
{
    m_entries.append({ control, dbControl, label, std::move(lookup) });
    if (control)
        control->installEventFilter(this);
    if (label) {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
}

void TCodeListLookups::swallowF5(QWidget* control)
{
    m_swallowed.append(control);
    control->installEventFilter(this);
}

void TCodeListLookups::addList(TCustomADODataSet* list)
{
    m_lists.append(list);
}

void TCodeListLookups::openLists()
{
    TWaitCursor hourglass;
    for (TCustomADODataSet* list : m_lists)
        if (!list->Active())
            list->Open();
}

void TCodeListLookups::closeLists()
{
    TWaitCursor hourglass;
    for (TCustomADODataSet* list : m_lists)
        list->Close();
}

// The first entry registered for the control decides; later entries for the same control are not
// reached.
bool TCodeListLookups::runForControl(QWidget* control)
{
    for (const Entry& e : m_entries) {
        // The null test keeps a null argument from matching entries that were added without a
        // control.
        if (!control || e.control != control)
            continue;
        if (e.dbControl && e.dbControl->ReadOnly())
            return false;
        e.lookup();
        return true;
    }
    return false;
}

bool TCodeListLookups::eventFilter(QObject* watched, QEvent* event)
{
    // F5 counts only without modifiers, so Shift+F5 or Ctrl+F5 goes on to the normal handling.
    const bool f5 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    // Checked before the look-ups, so a control that is in both lists has its F5 swallowed and its
    // look-up is not run.
    for (const QPointer<QWidget>& w : m_swallowed)
        if (f5 && w == watched)
            return true;
    for (const Entry& e : m_entries) {
        if (f5 && e.control == watched) {
            try {
                runForControl(e.control);
            } catch (const std::exception& ex) {
                // Qt does not support exceptions leaving an event handler, so they are shown here
                // instead.
                ShowExceptionMessage(ex);
            }
            // The key is consumed even when the control is read-only and no look-up ran.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && e.label && e.label == watched) {
            try {
                e.lookup();
            } catch (const std::exception& ex) {
                ShowExceptionMessage(ex);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
