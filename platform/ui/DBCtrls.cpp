/*
 * Ties Qt widgets to the fields of a data set in both directions. Events of the data link reload a
 * control through refresh and loadFromField. Typing goes through userChanged, which puts the data
 * set into edit and marks the control modified; the text is written by UpdateRecord when the
 * control loses focus or the link asks for pending data. Choices such as a click or a picked row
 * are written at once through beginEdit and writeField. The counter m_quiet is raised while a
 * control causes events itself, so that it does not answer its own changes.
 */
#include "DBCtrls.h"

#include "foundation/RegionalSettings.h"
#include "platform/ui/DBErrors.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace {

// Names are trimmed and empty ones dropped: "A; ;B " gives A and B.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// These characters have a meaning in a Qt mask and need a backslash to stand for themselves.
bool isQtMaskMeta(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};").contains(c);
}

// Positions of a Qt input mask that take input (true) or hold a literal.
QVector<bool> inputPositions(const QString& qtMask)
{
    QVector<bool> out;
    const QString mask = qtMask.section(QLatin1Char(';'), 0, 0);
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // The backslash takes no place on screen, and neither do the case switches below, so the
        // result lines up with the displayed text: ">A\A9" gives true, false, true.
        if (c == QLatin1Char('\\')) {
            ++i;
            out << false;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
            continue;
        } else {
            out << QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- TDBControl

TDBControl::TDBControl()
{
    // A null field means the whole record may have changed; otherwise only a change of the
    // control's own field counts.
    m_link.onDataChange = [this](TField* field) {
        if (m_quiet == 0 && (!field || field == Field()))
            refresh();
    };
    m_link.onStateChange = [this] {
        if (m_quiet == 0)
            applyReadOnly();
    };
    // Unmodified controls write nothing, so posting a record leaves their fields untouched.
    m_link.onUpdateData = [this] {
        if (m_modified)
            UpdateRecord();
    };
}

TDBControl::~TDBControl()
{
    // The handlers go first: they call virtual methods of a derived part that is already destroyed
    // at this point, and detaching the source may notify.
    m_link.onDataChange = nullptr;
    m_link.onStateChange = nullptr;
    m_link.onUpdateData = nullptr;
    m_link.setDataSource(nullptr);
}

QWidget* TDBControl::widget()
{
    // The widget is a sibling base class of the derived control, which only a dynamic_cast can
    // reach; the result is null for a control that is no widget.
    return dynamic_cast<QWidget*>(this);
}

void TDBControl::setDataSource(TDataSource* source)
{
    m_link.setDataSource(source);
    refresh();
}

void TDBControl::setDataField(const QString& name)
{
    m_link.FieldName = name;
    refresh();
}

void TDBControl::setReadOnly(bool readOnly)
{
    m_link.ReadOnly = readOnly;
    applyReadOnly();
}

// Shows the field's value again and drops typed text that was not written yet. The quiet count
// keeps the change handlers from taking the loading for typing.
void TDBControl::refresh()
{
    m_modified = false;
    ++m_quiet;
    try {
        loadFromField();
    } catch (const std::exception&) {
        // A field's text handler failing leaves the control as it was.
    }
    --m_quiet;
    applyReadOnly();
}

// Asks the data set to go into edit, and returns false when it may not. An EAbort refuses
// silently, another exception is shown; either way the control goes back to the field's value.
bool TDBControl::beginEdit()
{
    bool ok = false;
    // Going into edit raises state and data events; answering them would reload the control and
    // lose the character just typed.
    ++m_quiet;
    try {
        ok = m_link.Edit();
    } catch (const EAbort&) {
        ok = false;
    } catch (const std::exception& e) {
        // The count is lowered before the message and the refresh, and the other ways out lower it
        // below, so it stays balanced.
        --m_quiet;
        ShowDataError(widget(), ExceptionText(e));
        refresh();
        return false;
    }
    --m_quiet;
    if (!ok)
        refresh();
    return ok;
}

// Runs a write without the control reloading itself in the middle. If fn throws, m_modified stays
// set, so the text still counts as pending and can be written again.
void TDBControl::writeField(const std::function<void()>& fn)
{
    ++m_quiet;
    try {
        fn();
    } catch (...) {
        --m_quiet;
        throw;
    }
    --m_quiet;
    m_modified = false;
}

void TDBControl::userChanged()
{
    // Only the first change since the last load or write starts an edit. When that is refused,
    // beginEdit has already put the old value back.
    if (!m_modified && !beginEdit())
        return;
    m_modified = true;
}

void TDBControl::writePendingText(const QString& text)
{
    TField* f = Field();
    if (!m_modified || !f)
        return;
    writeField([&] { f->setText(text); });
}

// Returns true when nothing was pending or the write succeeded. After a failure the control stays
// modified, and the caller must not reload it.
bool TDBControl::commitOnExit()
{
    if (!m_modified)
        return true;
    try {
        UpdateRecord();
        return true;
    } catch (const std::exception& e) {
        ShowDataError(widget(), ExceptionText(e));
        // The typed text stays for correction.
        QPointer<QWidget> w = widget();
        // The focus is still on its way to another widget, so taking it back waits for the event
        // loop. The control may be destroyed before then, hence the QPointer.
        QTimer::singleShot(0, w, [w] {
            if (w)
                w->setFocus();
        });
        return false;
    }
}

// For steps whose failure should end in a message and the field's own value. Unlike commitOnExit
// it does not keep what the user entered.
void TDBControl::guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowDataError(widget(), ExceptionText(e));
        refresh();
    }
}

TDBControl* DBControlOf(QWidget* widget)
{
    return dynamic_cast<TDBControl*>(widget);
}

// ---------------------------------------------------------------- edit masks

QString EditMaskToInputMask(const QString& editMask, bool* saveLiterals)
{
    // Translates an edit mask into Qt's notation. With a full stop as the date separator,
    // "00/00/0000;1;_" becomes "99.99.9999;_" and saveLiterals is set to true.
    QString mask = editMask;
    QChar blank = QLatin1Char('_');
    bool save = true;
    // The last two sections are the literal flag and the blank character.
    const QStringList parts = editMask.split(QLatin1Char(';'));
    if (parts.size() >= 3) {
        // Counted from the end, so semicolons before the last two sections stay part of the mask.
        mask = parts.mid(0, parts.size() - 2).join(QLatin1Char(';'));
        save = parts[parts.size() - 2].trimmed() != QLatin1String("0");
        // An empty last section keeps the underscore as the blank.
        if (!parts.last().isEmpty())
            blank = parts.last().at(0);
    } else if (parts.size() == 2) {
        mask = parts[0];
        save = parts[1].trimmed() != QLatin1String("0");
    }
    if (saveLiterals)
        *saveLiterals = save;
    // Comes after saveLiterals is set, so the caller gets the flag in this case too; an empty
    // result switches Qt's masking off.
    if (mask.isEmpty())
        return {};
    const TFormatSettings& fs = FormatSettings();
    QString out;
    auto literal = [&out](QChar c) {
        if (isQtMaskMeta(c))
            out += QLatin1Char('\\');
        out += c;
    };
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < mask.size())
                literal(mask[++i]);
            break;
        case '!':
            break; // leading blanks are trimmed anyway
        case '>':
            out += QLatin1Char('>');
            break;
        case '<':
            // The pair "<>" ends case conversion, which Qt writes as an exclamation mark. Both
            // characters are consumed, or the second would switch to upper case.
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        // In the letter codes below the upper-case form demands a character and the lower-case
        // form allows a blank, in both notations.
        case 'L':
            out += QLatin1Char('A');
            break;
        case 'l':
            out += QLatin1Char('a');
            break;
        case 'A':
            out += QLatin1Char('N');
            break;
        case 'a':
            out += QLatin1Char('n');
            break;
        case 'C':
            out += QLatin1Char('X');
            break;
        case 'c':
            out += QLatin1Char('x');
            break;
        // The digits swap their meaning: here 0 is a required digit and 9 an optional one, in Qt
        // it is the other way round.
        case '0':
            out += QLatin1Char('9');
            break;
        case '9':
            out += QLatin1Char('0');
            break;
        case '#':
            out += QLatin1Char('#');
            break;
        case ':':
            // Separators are taken from the regional settings at the time of conversion and
            // escaped if Qt would read them as mask codes.
            literal(fs.TimeSeparator);
            break;
        case '/':
            literal(fs.DateSeparator);
            break;
        // An underscore inside the mask stands for a literal space, not for the blank character.
        case '_':
            literal(QLatin1Char(' '));
            break;
        default:
            literal(c);
            break;
        }
    }
    out += QLatin1Char(';');
    out += blank;
    return out;
}

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // textEdited is sent for typing but not for setText, so loading a field never marks the
    // control modified.
    connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
    applyReadOnly();
}

TDBEdit::~TDBEdit()
{
    // Detached while the control is still whole, since a notification caused by it would run the
    // control's own loadFromField. The other controls' destructors do this for the same reason.
    m_link.setDataSource(nullptr);
}

void TDBEdit::setEditMask(const QString& mask)
{
    m_editMask = mask;
    // The conversion also sets m_saveLiterals, which fieldText needs to decide what goes to the
    // field.
    setInputMask(EditMaskToInputMask(mask, &m_saveLiterals));
    loadFromField();
}

void TDBEdit::setReadOnly(bool readOnly)
{
    TDBControl::setReadOnly(readOnly);
}

void TDBEdit::applyReadOnly()
{
    // The base class has to be named: this class's own setReadOnly leads back to applyReadOnly,
    // and the two would call each other without end.
    QLineEdit::setReadOnly(ReadOnly() || !CanModify());
}

// Gives the text to store. Without a mask, or when literals are saved, that is the edit's text;
// otherwise only characters typed into input positions remain.
QString TDBEdit::fieldText() const
{
    if (inputMask().isEmpty())
        return text();
    if (m_saveLiterals)
        return text();
    const QVector<bool> positions = inputPositions(inputMask());
    // displayText keeps the blanks that text() removes, so its indexes match the mask. For the
    // mask "99.99;_" showing "12.3_" the result is "123".
    const QString shown = displayText();
    const QString blankText = inputMask().section(QLatin1Char(';'), 1, 1);
    const QChar blank = blankText.isEmpty() ? QLatin1Char(' ') : blankText.at(0);
    QString out;
    for (int i = 0; i < shown.size() && i < positions.size(); ++i)
        if (positions[i] && shown[i] != blank)
            out += shown[i];
    return out.trimmed();
}

void TDBEdit::loadFromField()
{
    TField* f = Field();
    if (!f || !m_link.Active()) {
        setText(QString());
        return;
    }
    // A mask sets the length by itself, literals included, so the field's size limits only
    // unmasked string fields.
    if (IsStringType(f->DataType()) && f->Size > 0 && inputMask().isEmpty())
        setMaxLength(f->Size);
    // The focused edit shows the text to be edited, an unfocused one the formatted text.
    setText(hasFocus() ? f->Text() : f->DisplayText());
}

void TDBEdit::UpdateRecord()
{
    writePendingText(fieldText());
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Entering the control swaps the formatted text for the editable one. Pending text, as after a
    // failed write, must not be overwritten by that.
    if (!m_modified) {
        ++m_quiet;
        guarded([this] { loadFromField(); });
        --m_quiet;
    }
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A failed write leaves the typed text in place; loading the field here would discard it.
    if (!commitOnExit())
        return;
    ++m_quiet;
    guarded([this] { loadFromField(); });
    --m_quiet;
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    // The first Escape takes back the typed text. With nothing pending the key goes to the base
    // class as usual.
    if (event->key() == Qt::Key_Escape && m_modified) {
        m_modified = false;
        guarded([this] { loadFromField(); });
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // textChanged is also sent when the program sets the text, unlike the line edit's textEdited,
    // so onTextChanged has to tell loading from typing.
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::onTextChanged);
    applyReadOnly();
}

TDBMemo::~TDBMemo()
{
    m_link.setDataSource(nullptr);
}

void TDBMemo::setReadOnly(bool readOnly)
{
    TDBControl::setReadOnly(readOnly);
}

void TDBMemo::applyReadOnly()
{
    QPlainTextEdit::setReadOnly(ReadOnly() || !CanModify());
}

void TDBMemo::loadFromField()
{
    // Marks the text change below as loading even where the caller has not raised m_quiet.
    m_loading = true;
    TField* f = Field();
    setPlainText(f && m_link.Active() ? f->AsString() : QString());
    m_loading = false;
}

void TDBMemo::onTextChanged()
{
    if (!m_loading && m_quiet == 0)
        userChanged();
}

void TDBMemo::UpdateRecord()
{
    writePendingText(toPlainText());
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    commitOnExit();
}

// ---------------------------------------------------------------- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    applyReadOnly();
}

TDBCheckBox::~TDBCheckBox()
{
    m_link.setDataSource(nullptr);
}

void TDBCheckBox::setValueChecked(const QString& value)
{
    // The value may list several texts separated by semicolons: any of them reads as checked
    // regardless of case, and the first is the one written.
    m_valueChecked = value;
    loadFromField();
}

void TDBCheckBox::setValueUnchecked(const QString& value)
{
    m_valueUnchecked = value;
    loadFromField();
}

void TDBCheckBox::applyReadOnly()
{
    // Shown as it is; clicks are refused in nextCheckState.
    setFocusPolicy(ReadOnly() || !CanModify() ? Qt::NoFocus : Qt::StrongFocus);
}

// A null field and a text found in neither value list both show the partial state. A boolean field
// ignores the lists.
void TDBCheckBox::loadFromField()
{
    TField* f = Field();
    if (!f || !m_link.Active()) {
        setCheckState(Qt::Unchecked);
        return;
    }
    if (f->IsNull()) {
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    if (f->DataType() == ftBoolean) {
        setCheckState(f->AsBoolean() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    const QString text = f->Text();
    auto matches = [&text](const QString& values) {
        for (const QString& v : values.split(QLatin1Char(';')))
            if (text.compare(v, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (matches(m_valueChecked))
        setCheckState(Qt::Checked);
    else if (matches(m_valueUnchecked))
        setCheckState(Qt::Unchecked);
    else
        setCheckState(Qt::PartiallyChecked);
}

// Qt calls this for a click, in place of its own cycling through the states. Without a field the
// box behaves as an ordinary check box.
void TDBCheckBox::nextCheckState()
{
    TField* f = Field();
    if (!f) {
        QCheckBox::nextCheckState();
        return;
    }
    if (!CanModify() || !beginEdit())
        return;
    // The partial state counts as not checked, so a click on a null field checks the box.
    const bool checked = checkState() != Qt::Checked;
    guarded([&] {
        // With m_valueChecked "A;B" a click that checks the box writes "A". The box changes only
        // after the write succeeded; after a failure, guarded loads the old state.
        writeField([&] {
            if (f->DataType() == ftBoolean)
                f->setAsBoolean(checked);
            else
                f->setText((checked ? m_valueChecked : m_valueUnchecked).section(QLatin1Char(';'), 0, 0));
        });
        setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    });
}

// ---------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Typed text belongs to the field and is not added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &TDBComboBox::onActivated);
    connectEdit();
    applyReadOnly();
}

void TDBComboBox::connectEdit()
{
    // Turning editing off and on gives the box a new line edit, which must be connected again; the
    // comparison prevents connecting the same one twice.
    if (lineEdit() && lineEdit() != m_edit) {
        m_edit = lineEdit();
        connect(m_edit, &QLineEdit::textEdited, this, [this] { userChanged(); });
    }
}

TDBComboBox::~TDBComboBox()
{
    m_link.setDataSource(nullptr);
}

QStringList TDBComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TDBComboBox::setItems(const QStringList& items)
{
    // Filling an empty box makes Qt select its first entry, so the field's own text is loaded
    // again afterwards.
    ++m_quiet;
    clear();
    addItems(items);
    --m_quiet;
    guarded([this] { loadFromField(); });
}

void TDBComboBox::setStyle(TComboBoxStyle style)
{
    m_style = style;
    const bool typing = style == csDropDown || style == csSimple;
    setEditable(typing);
    // Only the two typing styles have a line edit to connect; the others offer nothing but the
    // list.
    if (typing) {
        setInsertPolicy(QComboBox::NoInsert);
        connectEdit();
    }
    guarded([this] { loadFromField(); });
    applyReadOnly();
}

void TDBComboBox::applyReadOnly()
{
    if (lineEdit())
        lineEdit()->setReadOnly(ReadOnly() || !CanModify());
}

void TDBComboBox::loadFromField()
{
    TField* f = Field();
    const QString text = f && m_link.Active() ? f->Text() : QString();
    // The search ignores case. A text missing from the list gives -1, yet an editable box still
    // shows it through setEditText, which has to follow setCurrentIndex because that replaces the
    // edit text.
    const int index = findText(text, Qt::MatchFixedString);
    setCurrentIndex(index);
    if (isEditable())
        setEditText(text);
}

void TDBComboBox::onActivated(int index)
{
    if (m_quiet || !Field())
        return;
    if (!CanModify() || !beginEdit())
        return;
    TField* f = Field();
    const QString value = itemText(index);
    // A picked entry goes to the field at once and does not wait for the focus to leave.
    guarded([&] { writeField([&] { f->setText(value); }); });
}

void TDBComboBox::UpdateRecord()
{
    writePendingText(currentText());
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    commitOnExit();
}

void TDBComboBox::keyPressEvent(QKeyEvent* event)
{
    // A read-only box neither opens nor changes its choice by keys.
    if ((ReadOnly() || !CanModify()) && Field()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBComboBox::wheelEvent(QWheelEvent* event)
{
    // A box without a field is not locked and keeps the normal wheel behaviour.
    if ((ReadOnly() || !CanModify()) && Field())
        return;
    QComboBox::wheelEvent(event);
}

void TDBComboBox::showPopup()
{
    if ((ReadOnly() || !CanModify()) && Field())
        return;
    m_droppedDown = true;
    QComboBox::showPopup();
}

void TDBComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_droppedDown = false;
}

// ---------------------------------------------------------------- TDBLookupControl

TDBLookupControl::TDBLookupControl(QWidget* parent)
    : QComboBox(parent)
    , m_list(new QStandardItemModel(this))
{
    setEditable(false);
    setModel(m_list);
    // Changes in the list's data set make the rows stale. Visits made while reading the list are
    // ignored, or the reading would ask for itself again; during the control's own Locate the rows
    // are only marked.
    m_listLink.onDataChange = [this](TField*) {
        if (IsVisitingRecords(listDataSet()))
            return;
        m_listDirty = true;
        if (!m_accepting)
            showKey();
    };
    m_listLink.onStateChange = [this] {
        if (IsVisitingRecords(listDataSet()))
            return;
        m_listDirty = true;
        if (!m_accepting)
            showKey();
    };
    connect(this, &QComboBox::activated, this, [this](int row) {
        if (m_quiet == 0)
            SelectRow(row);
    });
    applyReadOnly();
}

TDBLookupControl::~TDBLookupControl()
{
    // Both links are silenced, as the list link's handlers also call into this control.
    m_listLink.onDataChange = nullptr;
    m_listLink.onStateChange = nullptr;
    m_listLink.setDataSource(nullptr);
    m_link.setDataSource(nullptr);
}

// When the bound field is a lookup field, its own definition supplies the list's data set and key
// fields in place of ListSource and KeyField.
TField* TDBLookupControl::lookupField() const
{
    TField* f = Field();
    return f && f->Lookup() ? f : nullptr;
}

TCustomADODataSet* TDBLookupControl::listDataSet() const
{
    if (TField* f = lookupField())
        return f->LookupDataSet;
    return m_listLink.DataSet();
}

QString TDBLookupControl::effectiveKeyField() const
{
    if (TField* f = lookupField())
        return f->LookupKeyFields;
    return m_keyField;
}

QString TDBLookupControl::effectiveListField() const
{
    // A list field set on the control wins over the lookup field's result field.
    if (TField* f = lookupField(); f && m_listField.isEmpty())
        return f->LookupResultField;
    return m_listField;
}

void TDBLookupControl::setListSource(TDataSource* source)
{
    m_listLink.setDataSource(source);
    m_listDirty = true;
    showKey();
}

void TDBLookupControl::setKeyField(const QString& names)
{
    m_keyField = names;
    m_listDirty = true;
    showKey();
}

void TDBLookupControl::setListField(const QString& names)
{
    m_listField = names;
    m_listDirty = true;
    showKey();
}

void TDBLookupControl::setListFieldIndex(int index)
{
    m_listFieldIndex = index;
    m_listDirty = true;
    showKey();
}

void TDBLookupControl::setDropDownRows(int rows)
{
    m_dropDownRows = rows;
    setMaxVisibleItems(qMax(1, rows));
}

// Reads the rows again when they were marked stale or when the data set, its active state or the
// field names differ from the last reading. Callers can therefore call it freely before each use
// of the rows.
void TDBLookupControl::reloadList()
{
    TCustomADODataSet* ds = listDataSet();
    const QStringList keys = splitNames(effectiveKeyField());
    const QStringList shown = splitNames(effectiveListField());
    // The signature also notices changes nobody reported, since a lookup field's data set need not
    // be the one m_listLink watches.
    const QString signature = QStringLiteral("%1|%2|%3|%4")
                                  .arg(quintptr(ds))
                                  .arg(keys.join(QLatin1Char(';')), shown.join(QLatin1Char(';')))
                                  .arg(ds && ds->Active());
    if (!m_listDirty && signature == m_listSignature)
        return;
    m_listDirty = false;
    m_listSignature = signature;
    // Emptying and filling the model moves the current index, which must not count as a choice.
    ++m_quiet;
    m_list->clear();
    if (ds && ds->Active() && !keys.isEmpty() && !ds->IsUniDirectional()) {
        m_list->setColumnCount(qMax(1, int(shown.size())));
        WithRecords(*ds, 1, ds->RecordCount(), [&](int) {
            QVariantList keyValues;
            for (const QString& k : keys)
                if (TField* f = ds->FindField(k))
                    keyValues << f->Value();
            QList<QStandardItem*> row;
            for (const QString& name : shown) {
                TField* f = ds->FindField(name);
                auto* item = new QStandardItem(f ? f->DisplayText() : QString());
                item->setEditable(false);
                row << item;
            }
            // The key is kept on the first item, so a row needs one even when no list fields are
            // named.
            if (row.isEmpty())
                row << new QStandardItem(QString());
            // A single key field stores its plain value, several store a list in the order of the
            // key fields; loadFromField builds its key the same way so the two compare.
            row.first()->setData(keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues), Qt::UserRole);
            m_list->appendRow(row);
        });
    }
    // With three columns an index of 5 becomes 2 and a negative one 0; an empty model gives 0.
    const int shownColumn = qBound(0, m_listFieldIndex, qMax(0, m_list->columnCount() - 1));
    setModelColumn(shownColumn);
    if (shown.size() > 1) {
        // Several columns need a table as the popup's view. It is made once and found again by the
        // cast on later readings.
        auto* v = qobject_cast<QTableView*>(view());
        if (!v) {
            v = new QTableView(this);
            v->horizontalHeader()->hide();
            v->verticalHeader()->hide();
            v->setSelectionBehavior(QAbstractItemView::SelectRows);
            v->setShowGrid(false);
            setView(v);
        }
        v->resizeColumnsToContents();
    }
    --m_quiet;
}

int TDBLookupControl::ListCount()
{
    reloadList();
    return m_list->rowCount();
}

// Returns the first row holding the key, or -1 for a null or unknown key.
int TDBLookupControl::rowOfKey(const QVariant& key)
{
    reloadList();
    if (key.isNull() || !key.isValid())
        return -1;
    for (int r = 0; r < m_list->rowCount(); ++r) {
        const QVariant k = m_list->item(r, 0)->data(Qt::UserRole);
        // Single keys are also compared as text, so the number 5 matches a field holding "5". Keys
        // of several fields must be equal as lists.
        if (k == key || (k.typeId() != QMetaType::QVariantList && k.toString() == key.toString()))
            return r;
    }
    return -1;
}

void TDBLookupControl::showKey()
{
    ++m_quiet;
    // An unknown key clears the selection but m_keyValue keeps it, so the row appears once a later
    // reading of the list contains it.
    setCurrentIndex(rowOfKey(m_keyValue));
    --m_quiet;
}

void TDBLookupControl::loadFromField()
{
    TCustomADODataSet* ds = m_link.DataSet();
    if (!ds || !m_link.Active() || DataField().isEmpty()) {
        // A control without a data source keeps the value given to setKeyValue; one with a source
        // loses it when there is nothing to read.
        if (DataSource())
            m_keyValue = QVariant();
        showKey();
        return;
    }
    // A lookup field's key is in the KeyFields of the record, so those are read and not the
    // field's own value.
    if (TField* f = lookupField()) {
        QVariantList values;
        for (const QString& k : splitNames(f->KeyFields))
            if (TField* kf = ds->FindField(k))
                values << kf->Value();
        m_keyValue = values.size() == 1 ? values.first() : QVariant(values);
    } else if (TField* f = Field()) {
        m_keyValue = f->Value();
    } else {
        m_keyValue = QVariant();
    }
    showKey();
}

void TDBLookupControl::applyReadOnly()
{
    // The box takes the focus even when read-only; changes are refused where they are made, in
    // selectKey and the key and wheel handlers.
    setFocusPolicy(Qt::StrongFocus);
}

void TDBLookupControl::setKeyValue(const QVariant& value)
{
    m_keyValue = value;
    showKey();
}

QString TDBLookupControl::Text() const
{
    return currentText();
}

void TDBLookupControl::SelectRow(int row)
{
    // The row the list showed when it closed: a close-up handler may have
    // read the list again meanwhile (filters that hold only while it is open).
    if (m_closedRow >= 0 && row == m_closedRow) {
        // Copied and cleared first, so the remembered row serves one choice only, whatever
        // selectKey sets off.
        const QVariant key = m_closedKey;
        m_closedRow = -1;
        selectKey(key);
        return;
    }
    reloadList();
    if (row < 0 || row >= m_list->rowCount())
        return;
    selectKey(m_list->item(row, 0)->data(Qt::UserRole));
}

// Makes the key the control's value. A bound control writes it to the record first, and shows the
// old choice again when the write is refused or fails; Click is sent only for a choice that went
// through.
void TDBLookupControl::selectKey(const QVariant& key)
{
    if (DataSource() && !DataField().isEmpty()) {
        TCustomADODataSet* ds = m_link.DataSet();
        if (!ds || ReadOnly() || !ds->CanModify() || !beginEdit()) {
            showKey();
            return;
        }
        bool ok = true;
        try {
            writeField([&] {
                if (TField* f = lookupField()) {
                    const QStringList names = splitNames(f->KeyFields);
                    // With KeyFields "A;B" and the key list 1, 2 the record gets A = 1 and B = 2.
                    // With one key field the bare value is wrapped into a list of one.
                    const QVariantList values = names.size() > 1 ? key.toList() : QVariantList { key };
                    for (int i = 0; i < names.size() && i < values.size(); ++i)
                        ds->FieldByName(names[i]).setValue(values[i]);
                } else if (TField* f = Field()) {
                    if (f->ReadOnly)
                        throw EDatabaseError(QStringLiteral("Pole \"%1\" nelze měnit.").arg(f->DisplayName()));
                    f->setValue(key);
                }
            });
        } catch (const std::exception& e) {
            ok = false;
            ShowDataError(this, ExceptionText(e));
        }
        if (!ok) {
            guarded([this] { loadFromField(); });
            return;
        }
    }
    // The write ran quietly, so the control has to take over the new key itself.
    m_keyValue = key;
    showKey();
    // The list follows the choice, as a list over the list source does.
    if (TCustomADODataSet* list = listDataSet(); list && list->State() == dsBrowse && !lookupField()) {
        // Locate moves the list's data set, and its events would otherwise make the control read
        // the whole list again in the middle of the choice.
        m_accepting = true;
        guarded([&] { list->Locate(effectiveKeyField(), key); });
        m_accepting = false;
    }
    Q_EMIT Click();
}

void TDBLookupControl::CloseUp(bool accept)
{
    if (!m_droppedDown)
        return;
    // The row is read before the popup closes. hidePopup then remembers its key, which SelectRow
    // uses if a close-up handler changed the list.
    const int row = view() ? view()->currentIndex().row() : -1;
    hidePopup();
    if (accept && row >= 0)
        SelectRow(row);
    // Forgotten here without waiting for the queued reset, so that a later choice of the same row
    // number reads the list.
    m_closedRow = -1;
}

void TDBLookupControl::showPopup()
{
    // A lookup field is let through: selectKey checks the data set itself and returns to the old
    // choice if it cannot be changed.
    if (DataSource() && (ReadOnly() || !CanModify()) && !lookupField())
        return;
    // Sent before the list is read, so a handler can still filter or open the list's data set.
    Q_EMIT DropDown();
    reloadList();
    setMaxVisibleItems(qMax(1, m_dropDownRows));
    m_droppedDown = true;
    QComboBox::showPopup();
    if (m_dropDownWidth > 0 && view() && view()->window())
        view()->window()->setMinimumWidth(m_dropDownWidth);
}

void TDBLookupControl::hidePopup()
{
    const int row = view() ? view()->currentIndex().row() : -1;
    QComboBox::hidePopup();
    // A second call for a popup already closed must neither send the signal again nor overwrite
    // the remembered row.
    if (m_droppedDown) {
        m_droppedDown = false;
        m_closedRow = row >= 0 && row < m_list->rowCount() ? row : -1;
        // The key is copied before CloseUpSignal, whose handlers may change the rows.
        m_closedKey = m_closedRow >= 0 ? m_list->item(row, 0)->data(Qt::UserRole) : QVariant();
        // A choice follows at once in the same event, or not at all.
        QMetaObject::invokeMethod(this, [this] { m_closedRow = -1; }, Qt::QueuedConnection);
        Q_EMIT CloseUpSignal();
    }
}

void TDBLookupControl::keyPressEvent(QKeyEvent* event)
{
    if (DataSource() && (ReadOnly() || !m_link.CanModify()) && !DataField().isEmpty()) {
        event->ignore();
        return;
    }
    // Arrow keys and typed letters move over the rows, so these have to be current first.
    reloadList();
    QComboBox::keyPressEvent(event);
}

void TDBLookupControl::wheelEvent(QWheelEvent* event)
{
    if (DataSource() && (ReadOnly() || !m_link.CanModify()) && !DataField().isEmpty())
        return;
    QComboBox::wheelEvent(event);
}

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : TDBLookupControl(parent)
{
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(QWidget* parent)
    : QLabel(parent)
{
}

TDBText::~TDBText()
{
    m_link.setDataSource(nullptr);
}

void TDBText::loadFromField()
{
    TField* f = Field();
    setText(f && m_link.Active() ? f->DisplayText() : QString());
}

// ---------------------------------------------------------------- TDBImage

TDBImage::TDBImage(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

TDBImage::~TDBImage()
{
    m_link.setDataSource(nullptr);
}

void TDBImage::loadFromField()
{
    TField* f = Field();
    m_picture = QImage();
    // Bytes that cannot be decoded leave the picture null, which shows the same as a null field:
    // nothing.
    if (f && m_link.Active() && !f->IsNull())
        m_picture.loadFromData(f->AsBytes());
    if (m_picture.isNull())
        setPixmap(QPixmap());
    else
        setPixmap(QPixmap::fromImage(m_picture));
}

// Writes the bytes to the field as given and shows what the field then holds. True means the field
// took them, not that they could be decoded as a picture.
bool TDBImage::LoadPicture(const QByteArray& bytes)
{
    TField* f = Field();
    if (!f || !CanModify() || !beginEdit())
        return false;
    bool ok = true;
    try {
        writeField([&] { f->setAsBytes(bytes); });
    } catch (const std::exception& e) {
        ok = false;
        ShowDataError(this, ExceptionText(e));
    }
    guarded([this] { loadFromField(); });
    return ok;
}

// ---------------------------------------------------------------- TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    // Installed on the group box by its parent argument; rebuild relies on the layout being this
    // grid.
    new QGridLayout(this);
    // idClicked is sent for clicks and not for setChecked, so loading a field does not write it
    // back.
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::onClicked);
}

TDBRadioGroup::~TDBRadioGroup()
{
    m_link.setDataSource(nullptr);
}

void TDBRadioGroup::setItems(const QStringList& items)
{
    m_items = items;
    rebuild();
}

void TDBRadioGroup::setValues(const QStringList& values)
{
    m_values = values;
    guarded([this] { loadFromField(); });
}

void TDBRadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    rebuild();
}

void TDBRadioGroup::rebuild()
{
    // buttons() returns a copy of the list, so the buttons can be deleted during the loop.
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounded up, and filled column by column: five items in two columns make three rows, so item
    // 3 stands at the top of the second column.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* b = new QRadioButton(m_items[i], this);
        // The button's id is its item's index, which onClicked, ItemIndex and loadFromField depend
        // on.
        m_group->addButton(b, i);
        grid->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    guarded([this] { loadFromField(); });
    applyReadOnly();
}

QString TDBRadioGroup::valueOf(int index) const
{
    // Items without a value of their own stand for their caption. The index must not be negative,
    // which Value checks before calling.
    return index < m_values.size() ? m_values[index] : m_items.value(index);
}

int TDBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

QString TDBRadioGroup::Value() const
{
    const int i = ItemIndex();
    return i >= 0 ? valueOf(i) : QString();
}

void TDBRadioGroup::loadFromField()
{
    TField* f = Field();
    const QString text = f && m_link.Active() ? f->Text() : QString();
    int found = -1;
    for (int i = 0; i < m_items.size() && found < 0; ++i)
        if (valueOf(i) == text)
            found = i;
    // An exclusive group does not let its checked button be unchecked, so a text matching no item
    // could not clear the choice.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(m_group->id(b) == found);
    m_group->setExclusive(true);
}

void TDBRadioGroup::applyReadOnly()
{
    // A group without a field stays usable, and its choice can be read through ItemIndex and
    // Value.
    const bool locked = ReadOnly() || (Field() && !CanModify());
    for (QAbstractButton* b : m_group->buttons())
        b->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
}

void TDBRadioGroup::onClicked(int index)
{
    TField* f = Field();
    if (!f)
        return;
    // Qt has already checked the clicked button, so a refusal must load the field's choice again.
    if (!CanModify() || !beginEdit()) {
        guarded([this] { loadFromField(); });
        return;
    }
    const QString value = valueOf(index);
    guarded([&] { writeField([&] { f->setText(value); }); });
}
