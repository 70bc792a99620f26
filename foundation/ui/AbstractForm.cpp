/*
 * Gives every derived form a common keyboard behaviour by filtering the events of its own widgets.
 * A key press reaches eventFilter, goes through FormKeyDown to dispatchHandler and ends in a
 * virtual handler; the handler's answer decides whether the focused control still gets the key.
 * The handlers rely on activeControl to find the focus and on CanLeaveActiveControl to tell
 * whether the control needs the key itself. Showing the form renews the filters, translates the
 * form once and then takes over the hint setting, in that order.
 */
#include "AbstractForm.h"

#include "translationUtils.h"

#include "foundation/DateTimeValue.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaClassInfo>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

namespace {

bool noModifiers(Qt::KeyboardModifiers shift)
{
    return (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

bool isMemo(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The memo whose viewport or itself has the focus.
QWidget* memoOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (isMemo(p))
            return p;
    return nullptr;
}

// The focus may sit in a part of the combo box, such as the line edit of an editable one, so the
// parents are searched as well.
QComboBox* comboOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* c = qobject_cast<QComboBox*>(p))
            return c;
    return nullptr;
}

// The two data-bound kinds are asked through their own methods first; the view's visibility
// answers for the remaining combo boxes.
bool comboDroppedDown(const QComboBox* c)
{
    if (auto* db = qobject_cast<const TDBComboBox*>(c))
        return db->DroppedDown();
    if (auto* lookup = qobject_cast<const TDBLookupControl*>(c))
        return lookup->ListVisible();
    return c->view() && c->view()->isVisible();
}

// Edit is called just when the data set is in neither state, so a record being inserted stays an
// insert.
void putIntoEdit(TCustomADODataSet* ds)
{
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
}

} // namespace

TAbstractForm::TAbstractForm(QWidget* AOwner)
    : QDialog(AOwner)
{
    setWindowTitle(QStringLiteral("Abstraktní formulář"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
    setAutoFillBackground(true);
    if (AOwner)
        setFont(AOwner->font());
    // The form's own widgets only, each once: a filter on the whole
    // application would hand a handler the events of a widget that a form
    // also filters itself a second time. Widgets added later are taken in
    // as they come (ChildAdded).
    filterWidgetTree(this);
}

TAbstractForm::~TAbstractForm() = default;

void TAbstractForm::filterWidgetTree(QObject* object)
{
    // Installing again moves the filter to the front; Qt keeps it once.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            filterWidgetTree(child);
}

// The search for the class info climbs from the most derived class to its bases. A derived form
// that declares none of its own therefore answers "TAbstractForm".
QString TAbstractForm::ClassName() const
{
    const QMetaObject* mo = metaObject();
    const int info = mo->indexOfClassInfo("ClassName");
    return info >= 0 ? QString::fromLatin1(mo->classInfo(info).value()) : QString::fromLatin1(mo->className());
}

void TAbstractForm::FormCreate()
{
    if (m_created)
        return;
    // Set before the translation starts, so that a call of FormCreate made in the course of it
    // returns at once.
    m_created = true;
    TranslateComponent(this);
    FixToolBarButtonsAfterTranslation(this);
}

void TAbstractForm::FormShow()
{
    // The main window itself keeps its own setting. A main window without a ShowHint property
    // gives an invalid value, which counts as hints switched on.
    if (QWidget* main = ApplicationMainForm(); main && main != this) {
        const QVariant hint = main->property("ShowHint");
        m_showHint = hint.isValid() ? hint.toBool() : true;
    }
}

void TAbstractForm::showEvent(QShowEvent* event)
{
    // A widget that installed a filter of its own after the form's took in
    // (a scroll area's viewport does as it is made) would see its events
    // first; installed again, the form's filter runs before it, as a form's
    // key and wheel handling expects.
    filterWidgetTree(this);
    // The texts are translated before the base class handles the event. FormShow runs at each
    // showing, so a changed hint setting is picked up the next time the form opens.
    FormCreate();
    FormShow();
    QDialog::showEvent(event);
}

bool TAbstractForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The child may still be under construction when this event arrives, so nothing more derived
    // than QWidget may be assumed about it. The event is not consumed and goes on below.
    if (event->type() == QEvent::ChildAdded && w && (w == this || isAncestorOf(w))) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType())
            filterWidgetTree(child);
    }
    // isAncestorOf answers true only within one window. A dialog or pop-up that is a child of this
    // form may carry the filter too, but its events pass through here untouched.
    if (!w || (w != this && !isAncestorOf(w)))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip && !m_showHint)
        return true;
    if (event->type() == QEvent::KeyPress && KeyPreview) {
        // Only the copy delivered to the focused control counts, not the
        // ones Qt passes on to its parents.
        if (w != activeControl())
            return QDialog::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Null when the focus is in another window or nowhere; the handlers then find no control and leave
// the key alone.
QWidget* TAbstractForm::activeControl() const
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f)) ? f : nullptr;
}

// The calls are virtual, so a derived form changes a key by overriding its handler. An unknown
// index counts as a key not handled.
bool TAbstractForm::dispatchHandler(int index, Qt::KeyboardModifiers shift)
{
    switch (index) {
    case idxHandleEnterKey: return HandleEnterKey(shift);
    case idxHandleDeleteKey: return HandleDeleteKey(shift);
    case idxHandleInsertKey: return HandleInsertKey(shift);
    case idxHandleDownKey: return HandleDownKey(shift);
    case idxHandleUpKey: return HandleUpKey(shift);
    case idxHandleCtrlDKey: return HandleCtrlDKey(shift);
    default: return false;
    }
}

bool TAbstractForm::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return dispatchHandler(idxHandleEnterKey, shift);
    case Qt::Key_Up: return dispatchHandler(idxHandleUpKey, shift);
    case Qt::Key_Down: return dispatchHandler(idxHandleDownKey, shift);
    case Qt::Key_Insert: return dispatchHandler(idxHandleInsertKey, shift);
    case Qt::Key_Delete: return dispatchHandler(idxHandleDeleteKey, shift);
    // A plain "d" comes here as well; HandleCtrlDKey refuses it for want of Ctrl, and so it is
    // still typed into the control.
    case Qt::Key_D: return dispatchHandler(idxHandleCtrlDKey, shift);
    default: return false;
    }
}

// Tells whether an arrow or Enter may move the focus away. A memo lets go only at its edge in the
// given direction, a combo box only while its list is closed, and simple fields and buttons at
// once.
bool TAbstractForm::CanLeaveActiveControl(bool down) const
{
    QWidget* w = activeControl();
    if (!w)
        return false;
    if (QWidget* memo = memoOf(w)) {
        QTextCursor cursor;
        QTextDocument* doc = nullptr;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(memo)) {
            cursor = plain->textCursor();
            doc = plain->document();
        } else {
            auto* rich = qobject_cast<QTextEdit*>(memo);
            cursor = rich->textCursor();
            doc = rich->document();
        }
        if (down) {
            if (doc->isEmpty())
                return true;
            // Blocks are paragraphs counted from 0: with three of them, Down leaves when the
            // selection ends in block 2. Upwards it is the start of the selection that has to lie
            // in block 0.
            return doc->findBlock(cursor.selectionEnd()).blockNumber() == doc->blockCount() - 1;
        }
        return doc->findBlock(cursor.selectionStart()).blockNumber() == 0;
    }
    // Must come before the test for QLineEdit: the inner edit of an editable combo box would pass
    // that test even with the list open, and the arrows would leave the list.
    if (QComboBox* combo = comboOf(w))
        return !comboDroppedDown(combo);
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QDateTimeEdit*>(w)
        || qobject_cast<QCalendarWidget*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QTabWidget*>(w))
        return true;
    // Other controls, such as grids and lists, need the arrows for themselves.
    return false;
}

bool TAbstractForm::HandleEnterKey(Qt::KeyboardModifiers shift)
{
    // Enter on the numeric pad carries KeypadModifier, which is no reason to refuse it. Memos are
    // left out even at their last paragraph, because Enter starts a new one there.
    if (!noModifiers(shift & ~Qt::KeypadModifier) || memoOf(activeControl()) || !CanLeaveActiveControl(true))
        return false;
    // Posted, so that the key's own processing ends first.
    QMetaObject::invokeMethod(this, [this] { focusNextChild(); }, Qt::QueuedConnection);
    return true;
}

bool TAbstractForm::HandleDownKey(Qt::KeyboardModifiers shift)
{
    if (!noModifiers(shift & ~Qt::KeypadModifier) || !CanLeaveActiveControl(true))
        return false;
    focusNextChild();
    return true;
}

bool TAbstractForm::HandleUpKey(Qt::KeyboardModifiers shift)
{
    if (!noModifiers(shift & ~Qt::KeypadModifier) || !CanLeaveActiveControl(false))
        return false;
    focusPreviousChild();
    return true;
}

// The base form has no use for Insert and lets it through; derived forms override this.
bool TAbstractForm::HandleInsertKey(Qt::KeyboardModifiers)
{
    return false;
}

// Goes from the most special kind of combo box to the plain one. Each branch refuses the key when
// the control is read-only or has text that Delete should edit, and clears the bound field besides
// the display.
bool TAbstractForm::HandleDeleteKey(Qt::KeyboardModifiers shift)
{
    if (!noModifiers(shift & ~Qt::KeypadModifier))
        return false;
    QComboBox* combo = comboOf(activeControl());
    if (!combo || comboDroppedDown(combo))
        return false;
    if (auto* lookup = qobject_cast<TDBLookupControl*>(combo)) {
        if (lookup->ReadOnly())
            return false;
        TCustomADODataSet* ds = lookup->DataSet();
        // Without a data source or data set there is no record to change, so just the control's
        // own key is emptied.
        if (!lookup->DataSource() || !ds) {
            lookup->setKeyValue(QVariant());
        } else if (lookup->DataField().isEmpty()) {
            return false;
        } else {
            putIntoEdit(ds);
            TField* field = lookup->Field();
            if (field && field->Lookup()) {
                // A look-up field takes its value from its key fields, so those are cleared
                // instead. "A; B" clears both A and B: the blank is trimmed, and an empty part
                // after a trailing semicolon is skipped.
                for (const QString& name : field->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    ds->FieldByName(name.trimmed()).Clear();
            } else if (field) {
                field->Clear();
            }
        }
        // Tells the listeners about the emptied value in the same way for the bound and the
        // unbound case.
        Q_EMIT lookup->Click();
        return true;
    }
    if (auto* db = qobject_cast<TDBComboBox*>(combo)) {
        const auto style = db->Style();
        if (style == TDBComboBox::csDropDown || style == TDBComboBox::csSimple || db->ReadOnly())
            return false;
        db->setCurrentIndex(-1);
        if (TCustomADODataSet* ds = db->DataSet(); ds && !db->DataField().isEmpty()) {
            putIntoEdit(ds);
            if (TField* field = db->Field())
                field->Clear();
        }
        return true;
    }
    if (combo->isEditable())
        return false;
    combo->setCurrentIndex(-1);
    return true;
}

bool TAbstractForm::HandleCtrlDKey(Qt::KeyboardModifiers shift)
{
    // Ctrl must be the only modifier besides the keypad's; Ctrl+Shift+D is not taken.
    if ((shift & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    auto* edit = qobject_cast<TDBEdit*>(activeControl());
    if (!edit || edit->ReadOnly())
        return false;
    TField* field = edit->Field();
    TCustomADODataSet* ds = edit->DataSet();
    // Tested before putIntoEdit, so that Ctrl+D in a field of another type does not put the record
    // into edit mode.
    if (!field || !ds || (field->DataType() != ftDate && field->DataType() != ftDateTime && field->DataType() != ftTimeStamp))
        return false;
    putIntoEdit(ds);
    field->setAsDateTime(Date());
    return true;
}
