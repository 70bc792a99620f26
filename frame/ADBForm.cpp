/*
 * Behaviour shared by forms whose controls are bound to dataset fields: clearing and date keys,
 * lenient typing of dates and times, calendar buttons in edits, and a change log started with the
 * form. Typed text reaches a field through handlers that are put on fields lacking one and are
 * recognised by their owner when taken back. Buttons and calendars are children of their edit,
 * which is how a click finds its way back to the field. Writes made by keys and buttons put the
 * dataset into edit state first, while the typed-text handlers only set or clear the field they
 * are given.
 */
#include "ADBForm.h"

#include "ADModule.h"
#include "DBComboFilter.h"
#include "DBDateTimePickerDialog.h"
#include "DateTimeEntry.h"

#include "database/DBSecurity.h"
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <cmath>

namespace {

TAbstractDBForm::TNestedBrowserFinder& nestedBrowserFinder()
{
    // One finder serves every form. As a local static it is built on first use, so it can be set
    // during start-up regardless of the order in which source files are initialised. Until one is
    // set it is empty and must be tested before a call.
    static TAbstractDBForm::TNestedBrowserFinder finder;
    return finder;
}

// The form's own text handlers, recognised again by their owner when the
// form takes them back; the owner is never called through.
struct TDateSetText {
    // Used only for comparison in resetField, so a handler left on a field after its form has gone
    // still works through the static methods.
    const TAbstractDBForm* owner;
    void operator()(TField& field, const QString& text) const { TAbstractDBForm::DateFieldSetText(field, text); }
};
struct TTimeSetText {
    const TAbstractDBForm* owner;
    void operator()(TField& field, const QString& text) const { TAbstractDBForm::TimeFieldSetText(field, text); }
};
struct TTimeGetText {
    const TAbstractDBForm* owner;
    void operator()(TField& field, QString& text, bool display) const
    {
        TAbstractDBForm::TimeFieldGetText(field, text, display);
    }
};

bool isDateTimeField(const TField* f)
{
    return f && (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp);
}

bool isDateOrDateTimeField(const TField* f)
{
    return f && (f->DataType() == ftDate || isDateTimeField(f));
}

// The value none leaves the field without a handler from the form.
enum class TSetTextKind { none, date, time };

// Which text-to-value handler a field takes, by its kind and display format.
TSetTextKind setTextKindOf(const TField& f)
{
    if (f.DataType() == ftTime)
        return TSetTextKind::time;
    if (f.DataType() == ftDate)
        return TSetTextKind::date;
    if (!isDateTimeField(&f))
        return TSetTextKind::none;
    // For date-time fields the format decides, and the test for a lower-case "h" is
    // case-sensitive. An empty format or "d.m.yyyy" gives date, "hh:nn" gives time, and "d.m.yyyy
    // hh:nn" gives none, because text with both parts would lose one of them in either handler.
    const QString format = f.DisplayFormat;
    if (format.isEmpty())
        return TSetTextKind::date;
    if (format.trimmed().startsWith(QLatin1Char('h')))
        return TSetTextKind::time;
    if (!format.contains(QLatin1Char('h')))
        return TSetTextKind::date;
    return TSetTextKind::none;
}

bool showsTimeFirst(const TField& f)
{
    // Unlike setTextKindOf, this needs no case for an empty format: it does not start with "h", so
    // such a field keeps its normal display.
    return f.DataType() == ftTime || (isDateTimeField(&f) && f.DisplayFormat.trimmed().startsWith(QLatin1Char('h')));
}

void putIntoEdit(TCustomADODataSet* ds)
{
    // Calling Edit() only from other states keeps a record that is being inserted or edited as it
    // is.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
}

// The bound edits among the children of a control; other controls are
// searched within.
void forEachDBEdit(QWidget* control, const std::function<void(TDBEdit*)>& fn)
{
    if (!control)
        return;
    for (QObject* child : control->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Dialogs and popups parented to the control are windows of their own, and their edits do
        // not belong to this control.
        if (!w || w->isWindow())
            continue;
        if (auto* edit = qobject_cast<TDBEdit*>(w))
            fn(edit);
        else
            forEachDBEdit(w, fn);
    }
}

TField* boundField(TDBEdit* edit)
{
    // Null is an ordinary result here, for an edit without a source or dataset or with a field
    // name that is not found. Callers test for it.
    if (!edit->DataSource() || !edit->DataSet())
        return nullptr;
    return edit->DataSet()->FindField(edit->DataField());
}

// The edit that owns a date button or picker, with its date or date-time field.
TDBEdit* ownerEdit(QObject* sender, TField*& field)
{
    // Relies on the button or calendar being a direct child of the edit. The field is set to null
    // when there is no edit or no bound field, so callers need not initialise it.
    auto* edit = sender ? qobject_cast<TDBEdit*>(sender->parent()) : nullptr;
    field = edit ? boundField(edit) : nullptr;
    return edit;
}

void setBold(QWidget* w, bool bold)
{
    QFont f = w->font();
    // The font is set only on a real change, so repeated calls cause no needless font events or
    // repainting.
    if (f.bold() != bold) {
        f.setBold(bold);
        w->setFont(f);
    }
}

bool isCheckedChoice(const QWidget* w, bool& checked)
{
    // A null widget passes both casts as null and gives false, which AdjustFastFilterControls uses
    // for labels without a buddy. The output is written only when the result is true.
    if (auto* c = qobject_cast<const QCheckBox*>(w)) {
        checked = c->isChecked();
        return true;
    }
    if (auto* r = qobject_cast<const QRadioButton*>(w)) {
        checked = r->isChecked();
        return true;
    }
    return false;
}

// The date button carries its calendar under this property name; addDatePickerButton writes it and
// DateButtonClick reads it.
const char* const kPickerProperty = "datePicker";

} // namespace

bool DBFormFieldEditRight(const TField* field)
{
    TAbstractDataModule* dm = MainDataModule();
    // Without a data module or its security object there are no rights to ask about, and editing
    // is allowed.
    if (!dm || !dm->security)
        return true;
    return dm->security->getRightTFieldEdit(field);
}

void TAbstractDBForm::SetNestedBrowserFinder(TNestedBrowserFinder finder)
{
    nestedBrowserFinder() = std::move(finder);
}

TAbstractDBForm::TAbstractDBForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
    , combofiltermanager(new TDBComboFilterManager(this))
{
    setWindowTitle(QStringLiteral("Abstraktní DB formulář"));
}

TAbstractDBForm::~TAbstractDBForm()
{
    // Both helpers were given this form, so they are released here, while the form's members still
    // exist.
    DBLogDataSetManager.reset();
    delete combofiltermanager;
    combofiltermanager = nullptr;
}

void TAbstractDBForm::AfterConstruction()
{
    // showEvent calls this at every showing, and the flag limits the work to the first call. It is
    // set even when no log manager is created, so logging is decided once for the life of the
    // form.
    if (m_afterConstructionDone)
        return;
    m_afterConstructionDone = true;
    TAbstractDataModule* dm = MainDataModule();
    // The description is read now, so the log gets the window title as it stands at the first
    // showing, after derived constructors have had their chance to set it.
    if (dm && getDoDBLogging())
        DBLogDataSetManager = std::make_unique<TDBLogDataSetManager>(this, dm->Connection.get(),
            TAbstractDataModule::getApplicationID(), dm->userName(), getDBLogSrcDescription());
}

void TAbstractDBForm::showEvent(QShowEvent* event)
{
    AfterConstruction();
    TAbstractForm::showEvent(event);
}

std::vector<TCustomADODataSet*> TAbstractDBForm::ownedDataSets() const
{
    std::vector<TCustomADODataSet*> out;
    // The pointers are only lent; the form keeps ownership.
    for (const auto& ds : m_dataSets)
        out.push_back(ds.get());
    return out;
}

std::vector<const IDataSetOwner*> TAbstractDBForm::ownedComponents() const
{
    // The nearest owners of datasets among the form's children: frames and
    // embedded forms, which give their own components in turn.
    std::vector<const IDataSetOwner*> out;
    // The walk goes deeper only below children that are not owners themselves. A frame inside
    // another frame is therefore reported by the outer frame and not a second time here.
    std::function<void(const QObject*)> walk = [&](const QObject* parent) {
        for (const QObject* child : parent->children()) {
            if (auto* owner = dynamic_cast<const IDataSetOwner*>(child))
                out.push_back(owner);
            else
                walk(child);
        }
    };
    walk(this);
    return out;
}

void TAbstractDBForm::AddFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    combofiltermanager->AddFilterToCombo(Combo, filter);
}

void TAbstractDBForm::AddSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter)
{
    combofiltermanager->AddSQLFilterToCombo(Combo, filter);
}

QString TAbstractDBForm::getDBLogSrcDescription() const
{
    return windowTitle() + QStringLiteral(" <") + ClassName() + QLatin1Char('>');
}

bool TAbstractDBForm::getDoDBLogging() const
{
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->getDoDBLoggingOnDBForms();
}

void TAbstractDBForm::AdjustFastFilterControls(QWidget* _parentWinControl)
{
    if (!_parentWinControl)
        return;
    for (QObject* child : _parentWinControl->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        bool checked = false;
        if (isCheckedChoice(w, checked)) {
            setBold(w, checked);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label follows the check box or radio button that is its buddy, so the caption
            // turns bold together with the choice. Labels without such a buddy keep their font.
            if (isCheckedChoice(label->buddy(), checked))
                setBold(label, checked);
        } else {
            AdjustFastFilterControls(w);
        }
    }
}

// ---- keys

bool TAbstractDBForm::HandleDeleteKey(Qt::KeyboardModifiers shift)
{
    // The keypad flag is masked out so that Delete on the numeric keypad counts as a plain Delete;
    // any real modifier goes to the base class.
    if ((shift & ~Qt::KeypadModifier) != Qt::NoModifier)
        return TAbstractForm::HandleDeleteKey(shift);
    QWidget* active = QApplication::focusWidget();
    // Focus may sit in a widget inside the combo, such as its line edit, so the search climbs to
    // the nearest combo box. It ends at the form or at null when there is none, and both casts
    // below then fail.
    while (active && active != this && !qobject_cast<QComboBox*>(active))
        active = active->parentWidget();
    if (auto* combo = qobject_cast<TDBComboBox*>(active)) {
        const auto style = combo->Style();
        // Styles with editable text, an open list and a read-only combo are left untouched, and
        // false is returned.
        if (style == TDBComboBox::csDropDown || style == TDBComboBox::csSimple || combo->DroppedDown()
            || combo->ReadOnly())
            return false;
        TCustomADODataSet* ds = combo->DataSet();
        TField* field = ds && !combo->DataField().isEmpty() ? ds->FindField(combo->DataField()) : nullptr;
        const bool bound = combo->DataSource() && ds && !combo->DataField().isEmpty();
        // A bound choice that may not be changed stays as it is shown, so
        // the screen never shows a value that is not stored.
        if (bound && !DBFormFieldEditRight(field))
            return true;
        // Index -1 shows no choice. An unbound combo needs nothing more, while a bound one also
        // has its field cleared below, so that screen and record agree.
        combo->setCurrentIndex(-1);
        if (bound && field) {
            putIntoEdit(ds);
            field->Clear();
        }
        return true;
    }
    if (auto* lookup = qobject_cast<TDBLookupControl*>(active)) {
        if (lookup->ListVisible() || lookup->ReadOnly())
            return false;
        if (!lookup->DataSource() || !lookup->DataSet()) {
            // With no dataset behind it, the control's key is the only value to empty.
            lookup->setKeyValue(QVariant());
            return true;
        }
        if (lookup->DataField().isEmpty())
            return false;
        TCustomADODataSet* ds = lookup->DataSet();
        TField* field = ds->FindField(lookup->DataField());
        QList<TField*> toClear;
        bool right = false;
        if (field && field->FieldKind() == fkData) {
            right = DBFormFieldEditRight(field);
            // A data field is cleared directly. A lookup field only displays a value found through
            // its key fields, so those are cleared instead.
            toClear << field;
        } else if (field && field->Lookup()) {
            right = true;
            for (const QString& name : field->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                TField* key = ds->FindField(name.trimmed());
                // Every key needs the right, so a compound key is cleared whole or not at all:
                // with "A;B" and no right to B, A stays too. A key that is not found adds a null
                // to the list but also makes the right false, so the loop below never reaches that
                // null.
                right = right && key && DBFormFieldEditRight(key);
                toClear << key;
            }
        }
        if (right) {
            putIntoEdit(ds);
            for (TField* f : toClear)
                f->Clear();
            // The control's listeners are told as if the user had clicked, since clearing the
            // fields in code is not a click.
            Q_EMIT lookup->Click();
        }
        // Without the right nothing changes, yet the key still counts as handled and does not go
        // to the base class.
        return true;
    }
    return TAbstractForm::HandleDeleteKey(shift);
}

bool TAbstractDBForm::HandleCtrlDKey(Qt::KeyboardModifiers shift)
{
    if ((shift & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        auto* edit = qobject_cast<TDBEdit*>(QApplication::focusWidget());
        TField* field = edit ? edit->Field() : nullptr;
        if (edit && edit->DataSet() && isDateOrDateTimeField(field)) {
            // A missing data module refuses the change here, although DBFormFieldEditRight alone
            // would allow it.
            if (edit->ReadOnly() || !MainDataModule() || !DBFormFieldEditRight(field))
                return false;
            putIntoEdit(edit->DataSet());
            // Writes today's date without a time, so a date-time field loses the time it had.
            field->setAsDateTime(Date());
            return true;
        }
    }
    return TAbstractForm::HandleCtrlDKey(shift);
}

bool TAbstractDBForm::IsShortCut(QKeyEvent* Message)
{
    const auto& finder = nestedBrowserFinder();
    QWidget* browser = finder ? finder(QApplication::focusWidget()) : nullptr;
    if (!browser)
        return false;
    const QKeySequence pressed(Message->keyCombination());
    // Covers actions owned by the browser or anything below it, and those merely added to it. An
    // action found both ways is still triggered once, because the first match returns.
    const QList<QAction*> actions = browser->findChildren<QAction*>() + browser->actions();
    for (QAction* action : actions) {
        if (!action->isEnabled())
            continue;
        // Only an exact match counts, so a shortcut of several keystrokes is not started by its
        // first one.
        for (const QKeySequence& key : action->shortcuts())
            if (key.matches(pressed) == QKeySequence::ExactMatch) {
                action->trigger();
                return true;
            }
    }
    return false;
}

bool TAbstractDBForm::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
    // Acting here lets the nested browser win over a window shortcut with the same keys, and
    // accepting the event keeps that other shortcut from firing as well.
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && isAncestorOf(w) && IsShortCut(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return TAbstractForm::eventFilter(watched, event);
}

// ---- text handlers

void TAbstractDBForm::DateFieldSetText(TField& field, const QString& text)
{
    const QString trimmed = text.trimmed();
    // "+" and "*" are quick ways to type today's date and must be tested before parsing.
    if (trimmed == QLatin1String("+") || trimmed == QLatin1String("*")) {
        field.setAsDateTime(Date());
        return;
    }
    TDateTime value = 0;
    // Strict parsing comes first, so the lenient reader sees only text that the regional format
    // does not accept. That reader also reports empty input, which clears the field instead of
    // failing.
    if (TryStrToDate(text, value)) {
        field.setAsDateTime(value);
        return;
    }
    try {
        bool empty = false;
        value = ReadTypedDateLeniently(text, empty);
        if (empty)
            field.Clear();
        else
            field.setAsDateTime(value);
    } catch (Exception& e) {
        // The same exception goes on with the field's name put in front, so its type and original
        // message are kept.
        e.prependContext(QStringLiteral("Pole \"%1\" má chybně zadané datum!").arg(field.DisplayName()));
        throw;
    }
}

void TAbstractDBForm::TimeFieldSetText(TField& field, const QString& text)
{
    TDateTime value = 0;
    if (TryStrToTime(text, value)) {
        field.setAsDateTime(value);
        return;
    }
    bool empty = false;
    try {
        value = ReadTypedTimeLeniently(text, empty);
    } catch (const Exception& e) {
        // Here a new conversion error replaces the caught one, which is kept inside it as the
        // cause.
        EConvertError failure(QStringLiteral("Pole \"%1\" má chybně zadaný čas!").arg(field.DisplayName()));
        failure.setInner(e);
        throw failure;
    }
    if (empty)
        field.Clear();
    else
        field.setAsDateTime(value);
}

void TAbstractDBForm::TimeFieldGetText(TField& field, QString& text, bool)
{
    // Only a value of exactly 0 is blanked besides null. Midnight in a pure time field therefore
    // shows as empty, while 45000.0, midnight on a real day, still shows its time.
    if (field.IsNull() || field.AsDateTime() == 0) {
        text.clear();
        return;
    }
    text = ShortTimeText(field.AsDateTime());
}

void TAbstractDBForm::setDateTimeFieldsEvents(TCustomADODataSet* dataSet)
{
    if (!dataSet)
        return;
    for (TField* f : dataSet->Fields()) {
        // A handler that is already there is kept. The two handlers are checked separately, so a
        // time field with its own OnSetText can still get the form's OnGetText.
        if (!f->OnSetText) {
            switch (setTextKindOf(*f)) {
            case TSetTextKind::date: f->OnSetText = TDateSetText {this}; break;
            case TSetTextKind::time: f->OnSetText = TTimeSetText {this}; break;
            case TSetTextKind::none: break;
            }
        }
        if (!f->OnGetText && showsTimeFirst(*f))
            f->OnGetText = TTimeGetText {this};
    }
}

void TAbstractDBForm::setDateTimeEditsEvents(QWidget* control)
{
    forEachDBEdit(control, [this](TDBEdit* edit) {
        TField* f = boundField(edit);
        // Stricter than setDateTimeFieldsEvents: a field that already has OnSetText is skipped
        // entirely and gets no OnGetText either.
        if (!f || f->OnSetText)
            return;
        switch (setTextKindOf(*f)) {
        case TSetTextKind::date: f->OnSetText = TDateSetText {this}; break;
        case TSetTextKind::time:
            f->OnSetText = TTimeSetText {this};
            if (!f->OnGetText)
                f->OnGetText = TTimeGetText {this};
            break;
        case TSetTextKind::none: break;
        }
    });
}

namespace {
void resetField(TField& f, const TAbstractDBForm* owner)
{
    // The owner is compared as well as the handler type, so handlers that another form put on the
    // same field stay in place.
    auto mine = [owner](const auto& h) { return h.owner == owner; };
    f.OnSetText.removeTargets<TDateSetText>(mine);
    f.OnSetText.removeTargets<TTimeSetText>(mine);
    f.OnGetText.removeTargets<TTimeGetText>(mine);
}
} // namespace

void TAbstractDBForm::resetDateTimeFieldsEvents(TCustomADODataSet* dataSet)
{
    if (!dataSet)
        return;
    for (TField* f : dataSet->Fields())
        resetField(*f, this);
}

void TAbstractDBForm::resetDateTimeEditsEvents(QWidget* control)
{
    forEachDBEdit(control, [this](TDBEdit* edit) {
        if (TField* f = boundField(edit))
            resetField(*f, this);
    });
}

// ---- date buttons

QPushButton* TAbstractDBForm::addEditButton(TDBEdit* edit)
{
    auto* button = new QPushButton(edit);
    // Puts the button 3 pixels from the right edge: an edit 121 wide and 23 high gets it at x 97,
    // 21 by 21. The size is measured only now, so the edit should already have its final one.
    button->setGeometry(edit->width() - 21 - 3, -1, 21, edit->height() - 2);
    // A click must not take the focus out of the edit.
    button->setFocusPolicy(Qt::NoFocus);
    // Index 35 exists only in a list of at least 36 images; otherwise the style's arrow is used.
    button->setIcon(ImageList.Count() > 35 ? ImageList.Images.at(35) : style()->standardIcon(QStyle::SP_ArrowDown));
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
    button->show();
    return button;
}

void TAbstractDBForm::addDatePickerButton(TDBEdit* edit)
{
    // The edit is the parent even though the calendar opens as a window of its own: it is deleted
    // with the edit, and ownerEdit finds the edit through it.
    auto* picker = new QCalendarWidget(edit);
    picker->setWindowFlags(Qt::Popup);
    picker->setObjectName(QStringLiteral("DatePicker"));
    picker->hide();
    auto closeUp = [this, picker] {
        picker->hide();
        try {
            DatePickerCloseUp(picker);
        } catch (const std::exception& e) {
            // Errors from writing the field are shown here, because an exception must not travel
            // out through Qt's signal delivery.
            ShowExceptionMessage(e);
        }
    };
    connect(picker, &QCalendarWidget::clicked, this, closeUp);
    // One choice can emit both clicked and activated. The second run finds the date already stored
    // and leaves the record alone.
    connect(picker, &QCalendarWidget::activated, this, closeUp);
    QPushButton* button = addEditButton(edit);
    button->setObjectName(QStringLiteral("DatePickerButton"));
    // Stored as a plain QObject pointer because DateButtonClick reads the property back as that
    // type.
    button->setProperty(kPickerProperty, QVariant::fromValue(static_cast<QObject*>(picker)));
    connect(button, &QPushButton::clicked, this, [this, button] { DateButtonClick(button); });
}

void TAbstractDBForm::addDateTimeDialogButton(TDBEdit* edit)
{
    QPushButton* button = addEditButton(edit);
    button->setObjectName(QStringLiteral("DateTimeDialogButton"));
    connect(button, &QPushButton::clicked, this, [this, button] {
        try {
            DateTimeButtonClick(button);
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
}

void TAbstractDBForm::addDateButtonsToDBEdits(QWidget* control)
{
    forEachDBEdit(control, [this](TDBEdit* edit) {
        if (edit->ReadOnly())
            return;
        TField* f = boundField(edit);
        if (!f)
            return;
        const QString format = f->DisplayFormat;
        // A date-time shown as "d.m.yyyy" or with no format gets the calendar, "d.m.yyyy hh:nn"
        // gets the dialog, and "hh:nn" gets no button. The new buttons become children of the
        // edit, so the child list being walked does not change.
        if (f->DataType() == ftDate || (isDateTimeField(f) && !format.contains(QLatin1Char('h'))))
            addDatePickerButton(edit);
        else if (isDateTimeField(f) && format.contains(QLatin1Char('h')) && format.contains(QLatin1Char('d')))
            addDateTimeDialogButton(edit);
    });
}

void TAbstractDBForm::DateButtonClick(QObject* Sender)
{
    TField* field = nullptr;
    TDBEdit* edit = qobject_cast<QPushButton*>(Sender) ? ownerEdit(Sender, field) : nullptr;
    if (!edit || !isDateOrDateTimeField(field))
        return;
    auto* picker = qobject_cast<QCalendarWidget*>(Sender->property(kPickerProperty).value<QObject*>());
    if (!picker)
        return;
    // An empty field opens the calendar at today without storing anything; only a choice writes.
    picker->setSelectedDate(DateOf(field->IsNull() ? Date() : field->AsDateTime()));
    picker->adjustSize();
    // A popup is placed in screen coordinates, here just under the edit's lower left corner.
    picker->move(edit->mapToGlobal(QPoint(0, edit->height())));
    picker->show();
    picker->setFocus();
}

void TAbstractDBForm::DatePickerCloseUp(QObject* Sender)
{
    TField* field = nullptr;
    auto* picker = qobject_cast<QCalendarWidget*>(Sender);
    TDBEdit* edit = picker ? ownerEdit(Sender, field) : nullptr;
    if (!edit || !isDateOrDateTimeField(field))
        return;
    const TDateTime chosen = EncodeDateTime(picker->selectedDate());
    const TDateTime former = field->IsNull() ? 0 : field->AsDateTime();
    // Choosing the date that is already stored must not put the record into edit state. A null
    // field goes on, since there is no stored date to compare.
    if (!field->IsNull() && DateOf(former) == picker->selectedDate())
        return;
    putIntoEdit(edit->DataSet());
    // The whole part of the value is the day and the fraction is the time. Choosing day 45010 over
    // 45000.75 stores 45010.75, so the time survives; a null field gets a time of zero.
    field->setAsDateTime(chosen + (former - std::trunc(former)));
    if (edit->isEnabled() && edit->isVisible())
        edit->setFocus();
}

void TAbstractDBForm::DateTimeButtonClick(QObject* Sender)
{
    TField* field = nullptr;
    TDBEdit* edit = qobject_cast<QPushButton*>(Sender) ? ownerEdit(Sender, field) : nullptr;
    if (!edit || !isDateTimeField(field))
        return;
    auto dialog = std::make_unique<TDBDateTimePickerDialogForm>(this);
    dialog->move(edit->mapToGlobal(QPoint(3, edit->height() + 3)));
    // An empty field offers the current date and time as the starting value.
    dialog->SetDateTimeValue(field->IsNull() ? Now() : field->AsDateTime());
    if (DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle()) == mrOk) {
        const TDateTime value = dialog->GetDateTimeValue();
        // The record enters edit state only after the dialog is confirmed, so cancelling leaves it
        // untouched.
        putIntoEdit(edit->DataSet());
        field->setAsDateTime(value);
    }
    // The dialog is destroyed before the focus returns to the edit.
    dialog.reset();
    if (edit->isEnabled() && edit->isVisible())
        edit->setFocus();
}
