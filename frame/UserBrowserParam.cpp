/*
 * Turns the named parameters of user-defined SQL lists into input controls, and what is typed
 * there back into finished SQL text. A parameter list is filled from a definition's "Params" child
 * or from the colon names found in its SQL, draws its controls on a panel, then collects their
 * values in a container that is substituted into the query. The controls must therefore exist
 * before values are stored or SQL is built, as a parameter without a control contributes nothing.
 * The definitions are kept as one blob variable per application, and a store by anyone but an
 * administrator first passes a comparison with the stored set. A small dialog edits one parameter
 * in place.
 */
#include "frame/UserBrowserParam.h"

#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

// Loading and storing both use this name, so changing it would leave the definitions already saved
// unfound.
const QString kDefinitionsVariable = QStringLiteral("UserDefinedBrowsers");
const QString kDefinitionsComment = QStringLiteral("Browsers defined by user");
// Child container of a definition that holds one sub-container per parameter, named by the
// parameter's code.
const QString kParams = QStringLiteral("Params");

// The look-up list of a parameter: the records of its own query, keyed by
// "kod" and listing "popis".
class TUserParameterLookupCombo : public TDBLookupComboBox {
public:
    // The query is opened right here, so an SQL error escapes from the constructor and the caller
    // gets no half-built combo.
    TUserParameterLookupCombo(QWidget* parent, TADOConnection* connection, const QString& sql)
        : TDBLookupComboBox(parent)
    {
        m_query.setConnection(connection);
        m_query.SQL().setText(sql);
        m_query.Open();
        m_source.setDataSet(&m_query);
    }
    // The members are destroyed before the base class destructor runs, so the list source is
    // detached first; otherwise the base would still point to a dead data source.
    ~TUserParameterLookupCombo() override { setListSource(nullptr); }
    TDataSource* source() { return &m_source; }
    // Looks both fields up only for the error that a missing one raises; the fields themselves are
    // not used.
    void checkListFields()
    {
        (void)m_query.FieldByName(QStringLiteral("kod"));
        (void)m_query.FieldByName(QStringLiteral("popis"));
    }

private:
    // Declared before the data source, so it is destroyed after it and the source does not outlive
    // its data set.
    TADOQuery m_query;
    TDataSource m_source;
};

// Accepts a date, a date with time, or anything that converts to a number, which is taken as the
// date value itself. `ok` tells a real 0 from a failed conversion, since both return 0: the text
// "abc" gives 0 with `ok` false.
TDateTime dateOfVariant(const QVariant& v, bool& ok)
{
    ok = true;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return EncodeDateTime(v.toDate());
    case QMetaType::QDateTime:
        return DateTimeFromQDateTime(v.toDateTime());
    default: {
        const double d = v.toDouble(&ok);
        return ok ? d : 0;
    }
    }
}

// The stored value of a parameter as a variant (Integer, Float, String or
// DateTime as stored); null when missing.
QVariant storedValue(const TGConfigurationContainer* storedValues, const QString& name)
{
    const TGConfigurationContainer* e = storedValues ? storedValues->currentFindElement(name) : nullptr;
    if (!e)
        return QVariant();
    switch (e->elementType()) {
    case ccInteger:
        return QVariant(e->asInteger());
    case ccFloat:
        return QVariant(e->asFloat());
    case ccString:
        return QVariant(e->asString());
    case ccDateTime:
        return QVariant(e->asDateTime());
    // A boolean comes out as 1 or 0, the same form in which StoreActualValueToCcf writes a check
    // box.
    case ccBoolean:
        return QVariant(e->asBoolean() ? 1 : 0);
    default:
        return QVariant();
    }
}

// Plain ASCII letters, digits and the underscore only. An accented letter ends a name, so ":město"
// refers to "m".
bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// Scans the SQL once and returns each name after a colon in order of first appearance, compared
// with regard to case. For "a = :od AND t > '12:30' AND b = :od" the result is just "od", because
// the second colon lies inside quotes and the last name is a repeat.
QStringList referencedNames(const QString& sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A colon inside a quoted literal is text ('12:30'), as the
        // substitution reads it.
        if (!quote.isNull()) {
            // Only the character that opened the literal closes it, so a double quote within
            // single quotes is text. A doubled quote as in 'it''s' closes and at once reopens the
            // literal, which comes to the same thing.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        qsizetype j = i + 1;
        while (j < sql.size() && isNameChar(sql.at(j)))
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
        // Continues behind the name. With an empty name j is i + 1, so i stays put and the scan
        // goes on with the very next character.
        i = j - 1;
    }
    return names;
}

// A fresh container on each call, filled by the data module; without a data module it is empty,
// not null.
TGContainerPtr applicationVariables()
{
    TGContainerPtr variables = TGConfigurationContainer::Create();
    variables->SetisUnSortedContainer(true);
    if (TAbstractDataModule* m = MainDataModule())
        m->addUserBrowserVariables(variables.get());
    return variables;
}

// The data module keeps ownership of the connection. Null when there is no data module, which
// callers have to expect.
TADOConnection* mainConnection()
{
    TAbstractDataModule* m = MainDataModule();
    return m ? m->Connection.get() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- TUserBrowserParameter

TUserBrowserParameter::TUserBrowserParameter(const QString& AName)
    : name(AName)
    , description(AName)
{
}

// Does not delete the control, which belongs to the panel it was created on.
TUserBrowserParameter::~TUserBrowserParameter() = default;

QString TUserBrowserParameter::GetBrowserParameterTypeName(TUserBrowserParameterType type)
{
    switch (type) {
    case ubpText:
        return _(QStringLiteral("Text"));
    case ubpDate:
        return _(QStringLiteral("Datum"));
    case ubpInteger:
        return _(QStringLiteral("Celé číslo"));
    case ubpCheckbox:
        return _(QStringLiteral("Zaškrtávátko"));
    case ubpNewLine:
        return _(QStringLiteral("Nový řádek"));
    case ubpSeparator:
        return _(QStringLiteral("Oddělovač"));
    }
    // Reached only by a value outside the enumeration, which has no name.
    return QString();
}

void TUserBrowserParameter::LoadFromCcf(const QString& AName, const TGConfigurationContainer* ccf)
{
    name = AName;
    control = nullptr;
    const int type = ccf->currentGetIntegerDefault(QStringLiteral("Type"), int(ubpDate));
    // A number outside the known range, such as -1, falls back to a date, the same type that a
    // missing entry gets. The cast therefore yields only types that the switches handle.
    parametertype = type >= ubpText && type <= ubpSeparator ? TUserBrowserParameterType(type) : ubpDate;
    description = ccf->currentGetStringDefault(QStringLiteral("Caption"), QString());
    lookupsql = ccf->currentGetStringDefault(QStringLiteral("LookupSQL"), QString());
    width = ccf->currentGetIntegerDefault(QStringLiteral("Width"), 0);
}

// Takes the name from the child's own key in the "Params" container and the settings from its
// contents.
void TUserBrowserParameter::LoadFromCcf(const TGConfigurationContainer* ccf, int index)
{
    LoadFromCcf(ccf->currentNames(index), ccf->currentItems(index));
}

// The defaults passed here are the ones LoadFromCcf uses. Keep each pair equal, so that a setting
// left at its default reads back unchanged. The name is not written, as it is the key of the
// container.
void TUserBrowserParameter::SaveToCcf(TGConfigurationContainer* ccf) const
{
    ccf->currentSetIntegerDefault(QStringLiteral("Type"), int(parametertype), int(ubpDate));
    ccf->currentSetStringDefault(QStringLiteral("Caption"), description, QString());
    ccf->currentSetStringDefault(QStringLiteral("LookupSQL"), lookupsql, QString());
    ccf->currentSetIntegerDefault(QStringLiteral("Width"), width, 0);
}

// A look-up query takes precedence over the type: with one the control is a combo, whatever the
// type says, and the type then decides only how the value is stored. A new line or a separator
// without a query creates no control and leaves `newControl` null. Each control gets its initial
// value before the handler is connected, so filling the panel does not report changes.
void TUserBrowserParameter::CreateControlForUserParameter(QWidget* panel, const TUserParameterChangeHandler& onChange,
    const TGConfigurationContainer* storedValues, QWidget*& newControl, QString& caption)
{
    newControl = nullptr;
    caption = description;
    const QVariant stored = storedValue(storedValues, name);
    if (!lookupsql.isEmpty()) {
        // A query that cannot be opened fails the whole panel.
        auto* combo = new TUserParameterLookupCombo(panel, mainConnection(), lookupsql);
        // Set before the risky calls, so that after an error message the combo still takes its
        // place on the panel.
        newControl = combo;
        try {
            combo->setDropDownRows(15);
            combo->setDropDownWidth(400);
            combo->setKeyField(QStringLiteral("kod"));
            combo->setListField(QStringLiteral("popis"));
            combo->setListSource(combo->source());
            // The list control shows a missing field as empty rows; the user
            // is told instead, as for any other fault of the list.
            combo->checkListFields();
            combo->setKeyValue(stored);
        } catch (const std::exception& e) {
            // The project's own exceptions carry their text in Message(); others are read through
            // what() as UTF-8.
            const auto* own = dynamic_cast<const Exception*>(&e);
            ErrorMsg(_(QStringLiteral("Chyba při vytváření rychlého filtru:")) + QLatin1Char('\n')
                + (own ? own->Message() : QString::fromUtf8(e.what())));
        }
        if (onChange)
            QObject::connect(combo, &TDBLookupControl::Click, combo, [onChange] { onChange(); });
    } else {
        switch (parametertype) {
        case ubpText: {
            auto* edit = new QLineEdit(panel);
            edit->resize(150, edit->sizeHint().height());
            if (stored.isValid())
                edit->setText(stored.toString());
            // The edit is both sender and context, so the connection ends with it, and the lambda
            // holds its own copy of the handler.
            if (onChange)
                QObject::connect(edit, &QLineEdit::textChanged, edit, [onChange] { onChange(); });
            newControl = edit;
            break;
        }
        case ubpDate: {
            auto* edit = new TDateTimePicker(panel);
            edit->setMinimumDate(QDate(100, 1, 1));
            edit->resize(100, edit->sizeHint().height());
            // Nothing stored shows the base date, whereas a stored value that cannot be read as a
            // date shows today.
            QDate shown = DateTimeBaseDate();
            if (stored.isValid()) {
                bool ok = false;
                const TDateTime d = dateOfVariant(stored, ok);
                shown = ok ? DateOf(d) : QDate::currentDate();
            }
            edit->setDate(shown);
            if (onChange)
                QObject::connect(edit, &TDateTimePicker::dateChanged, edit, [onChange] { onChange(); });
            newControl = edit;
            break;
        }
        case ubpInteger: {
            auto* spin = new QSpinBox(panel);
            // A spin box starts with the range 0 to 99 and would clamp stored values to it; the
            // full range keeps negative and large numbers.
            spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            spin->resize(80, spin->sizeHint().height());
            bool ok = false;
            // A missing or non-numeric value fails the conversion and shows 0.
            const int v = stored.toInt(&ok);
            spin->setValue(ok ? v : 0);
            if (onChange)
                QObject::connect(spin, &QSpinBox::valueChanged, spin, [onChange] { onChange(); });
            newControl = spin;
            break;
        }
        case ubpCheckbox: {
            auto* box = new QCheckBox(description, panel);
            QFont bold = box->font();
            bold.setBold(true);
            // Measured in the bold font, plus 25 pixels for the box itself: a text 80 pixels wide
            // gives a control of 105.
            box->resize(QFontMetrics(bold).horizontalAdvance(description) + 25, box->sizeHint().height());
            bool ok = false;
            const int v = stored.toInt(&ok);
            box->setChecked(ok && v != 0);
            // The clicked signal comes from the user, not from setChecked, so changing the box in
            // code does not call the handler.
            if (onChange)
                QObject::connect(box, &QCheckBox::clicked, box, [onChange] { onChange(); });
            // The box shows the description itself; a caption left here would make the panel print
            // it a second time as a label.
            caption.clear();
            newControl = box;
            break;
        }
        case ubpSeparator:
        case ubpNewLine:
            break;
        }
    }
    // A width of 0 keeps the size chosen above for the control; a positive one replaces it and
    // leaves the height alone.
    if (newControl && width > 0)
        newControl->resize(width, newControl->height());
    control = newControl;
}

// Finds the kind of control by its class, not by the parameter type, because a look-up combo can
// stand for several types. A combo returns the key of the chosen record, a check box 1 or 0. Null
// without a control.
QVariant TUserBrowserParameter::GetValueFromControl() const
{
    if (!control)
        return QVariant();
    if (auto* combo = qobject_cast<TDBLookupControl*>(control.data()))
        return combo->KeyValue();
    if (auto* date = qobject_cast<TDateTimePicker*>(control.data()))
        return QVariant(EncodeDateTime(date->date()));
    if (auto* edit = qobject_cast<QLineEdit*>(control.data()))
        return edit->text();
    if (auto* box = qobject_cast<QCheckBox*>(control.data()))
        return box->isChecked() ? 1 : 0;
    if (auto* spin = qobject_cast<QSpinBox*>(control.data()))
        return spin->value();
    return QVariant();
}

// Writes the value in the type that `parametertype` asks for. Without a control nothing is
// touched, so a value stored earlier under this name stays.
void TUserBrowserParameter::StoreActualValueToCcf(TGConfigurationContainer* ccf) const
{
    if (!control || !ccf)
        return;
    // The old element goes first, so the new one does not depend on the type that was stored
    // before.
    ccf->currentDeleteItem(name);
    const QVariant v = GetValueFromControl();
    const bool empty = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    switch (parametertype) {
    case ubpText:
        ccf->currentSetString(name, empty ? QString() : v.toString(), true);
        break;
    case ubpDate: {
        bool ok = false;
        // For an empty value `ok` stays false as well, so both an empty and an unreadable date are
        // stored as 1 January 1900.
        const TDateTime d = empty ? 0 : dateOfVariant(v, ok);
        ccf->currentSetDateTime(name, ok ? d : EncodeDate(1900, 1, 1), true);
        break;
    }
    case ubpInteger:
    case ubpCheckbox:
    // These two types get this far only when a look-up query gave them a combo, as otherwise they
    // have no control.
    case ubpNewLine:
    case ubpSeparator:
        // toInt gives 0 for what is not a number, so a look-up key such as "AB" under an integer
        // parameter is stored as 0.
        ccf->currentSetInteger(name, empty ? 0 : v.toInt(), true);
        break;
    }
}

// ---------------------------------------------------------------- TUserBrowserParameterList

TUserBrowserParameterList::~TUserBrowserParameterList() = default;

// Loading and adding both create their parameters here.
std::unique_ptr<TUserBrowserParameter> TUserBrowserParameterList::NewParameter(const QString& name)
{
    return std::make_unique<TUserBrowserParameter>(name);
}

// Replaces the current list; with a null container the list simply ends up empty. A definition
// without "Params" gets an empty one, so loading can change the container passed in.
void TUserBrowserParameterList::LoadFromCcf(TGConfigurationContainer* ccf)
{
    m_items.clear();
    if (!ccf)
        return;
    TGConfigurationContainer* params = ccf->currentFindElement(kParams);
    if (!params) {
        params = NeedChildContainer(ccf, kParams);
        // The order of the parameters is their order on the panel, so the container must not sort
        // them by name.
        params->SetisUnSortedContainer(true);
    }
    for (qint32 i = 0; i < params->currentCount(); ++i) {
        std::unique_ptr<TUserBrowserParameter> p = NewParameter(params->currentNames(i));
        p->LoadFromCcf(params, i);
        m_items.push_back(std::move(p));
    }
}

// Unlike loading, saving refuses a null container, because the user's changes would otherwise be
// lost without notice.
void TUserBrowserParameterList::SaveToCcf(TGConfigurationContainer* ccf) const
{
    if (!ccf)
        throw Exception(QStringLiteral("Chyba v metodě TUserBrowserParameterList.SaveToCcf!"));
    TGConfigurationContainer* params = ccf->currentFindElement(kParams);
    if (!params) {
        params = NeedChildContainer(ccf, kParams);
        params->SetisUnSortedContainer(true);
    }
    // Clearing first drops removed parameters and lets the children follow the present order of
    // the list.
    params->currentClear();
    for (const auto& p : m_items)
        p->SaveToCcf(NeedChildContainer(params, p->name));
}

// Ignores case, so "Od" finds "od". Returns -1 when there is no such parameter.
int TUserBrowserParameterList::FindParameterIndex(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Returns the index of the parameter in either case. An existing one keeps its type, caption and
// query, so the same SQL can be processed repeatedly.
int TUserBrowserParameterList::AddParameter(const QString& name)
{
    const int at = FindParameterIndex(name);
    if (at >= 0)
        return at;
    m_items.push_back(NewParameter(name));
    return Count() - 1;
}

// The semicolon cannot occur in a name, so callers can split the result again without loss: ":od
// AND :do" gives "od;do".
QString TUserBrowserParameterList::GetParametersFromSQL(const QString& SQL)
{
    return referencedNames(SQL).join(QLatin1Char(';'));
}

// Names that the data module supplies are left out, as the user has no value to enter for them.
// New parameters go to the end of the list.
void TUserBrowserParameterList::AddParametersFromSQL(const QString& SQL)
{
    const TGContainerPtr variables = applicationVariables();
    for (const QString& name : GetParametersFromSQL(SQL).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!variables->currentFindElement(name))
            AddParameter(name);
}

// An index out of range, such as the -1 of FindParameterIndex, is ignored.
void TUserBrowserParameterList::RemoveParameter(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TUserBrowserParameterList::RemoveUnusedParameters(const QString& SQL)
{
    const QStringList used = GetParametersFromSQL(SQL).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Runs from the end, because removing an item shifts all those behind it.
    for (int i = Count() - 1; i >= 0; --i) {
        const TUserBrowserParameter* p = GetParameterItem(i);
        // New lines and separators only shape the panel and are not expected in the SQL, so their
        // absence there is no reason to drop them.
        if (p->parametertype == ubpNewLine || p->parametertype == ubpSeparator)
            continue;
        if (!used.contains(p->name))
            RemoveParameter(i);
    }
}

// Returns false when nothing moved, as for the first parameter or an index out of range.
bool TUserBrowserParameterList::MoveParameterUp(int index)
{
    if (index <= 0 || index >= Count())
        return false;
    std::swap(m_items[size_t(index)], m_items[size_t(index - 1)]);
    return true;
}

bool TUserBrowserParameterList::MoveParameterDown(int index)
{
    // With three parameters the last index that can move down is 1.
    if (index < 0 || index >= Count() - 1)
        return false;
    std::swap(m_items[size_t(index)], m_items[size_t(index + 1)]);
    return true;
}

// Places captions and controls from left to right, with x as the next free position. A caption 40
// pixels wide at x 10 puts its control at 54; if that is 100 wide, the next item starts at 162.
// Each new line adds 24 pixels, so two of them give a panel height of 76 and a third row at y 48.
void TUserBrowserParameterList::CreateControlsForUserParameters(
    QWidget* panel, const TUserParameterChangeHandler& onChange, const TGConfigurationContainer* storedValues)
{
    int height = 28;
    int x = 10;
    int y = 0;
    for (const auto& p : m_items) {
        // A new line with a look-up query is drawn as a combo and does not break the row.
        if (p->parametertype == ubpNewLine && p->lookupsql.isEmpty()) {
            y += 24;
            x = 10;
            height += 24;
        }
        // The width of a separator is the gap itself. Its description, if there is one, is still
        // printed as a label behind the gap.
        if (p->parametertype == ubpSeparator && p->lookupsql.isEmpty())
            x += p->width;
        QWidget* c = nullptr;
        QString caption;
        p->CreateControlForUserParameter(panel, onChange, storedValues, c, caption);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption, panel);
            label->resize(label->fontMetrics().horizontalAdvance(caption), label->sizeHint().height());
            label->move(x, y + 8);
            // A child added to a panel that is already visible stays hidden until it is shown.
            label->show();
            x += label->width() + 4;
        }
        if (c) {
            // A check box sits 2 pixels lower, in line with the captions.
            const int top = qobject_cast<QCheckBox*>(c) ? 6 : 4;
            c->move(x, top + y);
            c->show();
            x += c->width() + 8;
        }
    }
    panel->resize(panel->width(), height);
    panel->setFixedHeight(height);
}

// Deletes the direct children except the first one, which stays on the panel; their own children
// go with them. The list is a separate copy, so the deletions do not disturb the loop.
void TUserBrowserParameterList::DeleteControlsFromPanel(QWidget* panel)
{
    const QList<QWidget*> children = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 1; i < children.size(); ++i)
        delete children.at(i);
}

void TUserBrowserParameterList::StoreActualParameterValuesToCcf(TGConfigurationContainer* ccf) const
{
    for (const auto& p : m_items)
        p->StoreActualValueToCcf(ccf);
}

// Collects the control values in a temporary container and substitutes them into the SQL. The
// order matters: user values first, then the literals, then the data module's variables, and the
// substitution last.
QString TUserBrowserParameterList::GetSQLWithParameterValues(TADOConnection* connection, const QString& SQL) const
{
    TGContainerPtr values = TGConfigurationContainer::Create();
    values->SetisUnSortedContainer(true);
    StoreActualParameterValuesToCcf(values.get());
    // A value typed into a control is always a literal: under a name
    // beginning with "_" the substitution would paste it as SQL, so it goes
    // in already written as its literal.
    for (qint32 i = 0; i < values->currentCount(); ++i) {
        const QString name = values->currentNames(i);
        if (!name.startsWith(QLatin1Char('_')))
            continue;
        const TGConfigurationContainer* e = values->currentItems(i);
        TGContainerPtr holder = TGConfigurationContainer::Create();
        // This helper name does not begin with "_", so the substitution writes the value as a
        // literal and not as raw SQL.
        const QString v = QStringLiteral("v");
        // The three branches match the element types that StoreActualValueToCcf writes: string,
        // date and, for the rest, integer.
        if (e->elementType() == ccString)
            holder->currentSetString(v, e->asString(), true);
        else if (e->elementType() == ccDateTime)
            holder->currentSetDateTime(v, e->asDateTime(), true);
        else
            holder->currentSetInteger(v, e->asInteger(), true);
        QString literal;
        ApplyCCFParamsToSQL(connection, holder.get(), QStringLiteral(":v"), literal, true);
        values->currentSetString(name, literal, true);
    }
    // The data module's variables come last and win over a parameter of the
    // same name, so that no parameter replaces the row restriction.
    if (TAbstractDataModule* m = MainDataModule())
        m->addUserBrowserVariables(values.get());
    QString result;
    ApplyCCFParamsToSQL(connection, values.get(), SQL, result, true);
    return result;
}

// Row numbers equal parameter indexes, since the rows follow the list. The tree owns the items
// created here.
void TUserBrowserParameterList::LoadParametersToListView(QTreeWidget* listView) const
{
    listView->clear();
    for (const auto& p : m_items)
        new QTreeWidgetItem(listView, { p->name, p->GetBrowserParameterTypeName(), p->description });
}

void TUserBrowserParameterList::LoadAppParametersToListView(QTreeWidget* listView)
{
    const TGContainerPtr variables = applicationVariables();
    LoadAppParametersToListView(listView, variables.get());
}

void TUserBrowserParameterList::LoadAppParametersToListView(
    QTreeWidget* listView, const TGConfigurationContainer* variables)
{
    listView->clear();
    for (qint32 i = 0; i < variables->currentCount(); ++i) {
        const TGConfigurationContainer* e = variables->currentItems(i);
        QString type, value;
        switch (e->elementType()) {
        case ccInteger:
            type = _(QStringLiteral("Celé číslo"));
            value = QString::number(e->asInteger());
            break;
        case ccFloat:
            type = _(QStringLiteral("Číslo"));
            value = FloatToStr(e->asFloat());
            break;
        case ccString:
            type = _(QStringLiteral("Text"));
            value = e->asString();
            break;
        case ccDateTime:
            type = _(QStringLiteral("Datum"));
            // Only the date part is displayed; a time in the variable does not show.
            value = DateToStr(e->asDateTime());
            break;
        default:
            // A boolean or a nested container ends up here, so the data module's variables must be
            // integers, floats, strings or dates.
            throw Exception(QStringLiteral("Chyba v metodě TUserBrowserConfigurationForm.LoadAppParameters"));
        }
        new QTreeWidgetItem(listView, { variables->currentNames(i), type, value });
    }
}

// ---------------------------------------------------------------- TUserBrowserDefinition

QString TUserBrowserDefinition::GetSQL(const TGConfigurationContainer* d)
{
    return d ? d->currentGetStringDefault(QStringLiteral("SQL"), QString()) : QString();
}

void TUserBrowserDefinition::SetSQL(TGConfigurationContainer* d, const QString& text)
{
    if (d)
        d->currentSetStringDefault(QStringLiteral("SQL"), text, QString());
}

QString TUserBrowserDefinition::GetCaption(const TGConfigurationContainer* d)
{
    return d ? d->currentGetStringDefault(QStringLiteral("Caption"), QString()) : QString();
}

void TUserBrowserDefinition::SetCaption(TGConfigurationContainer* d, const QString& text)
{
    if (d)
        d->currentSetStringDefault(QStringLiteral("Caption"), text, QString());
}

// A list is read-only unless its definition says otherwise, and so is a null definition. The
// setter passes the same default.
bool TUserBrowserDefinition::GetReadOnly(const TGConfigurationContainer* d)
{
    return d ? d->currentGetBooleanDefault(QStringLiteral("ReadOnly"), true) : true;
}

void TUserBrowserDefinition::SetReadOnly(TGConfigurationContainer* d, bool flag)
{
    if (d)
        d->currentSetBooleanDefault(QStringLiteral("ReadOnly"), flag, true);
}

// The rights check counts as on when the flag is missing or the definition is null, so only an
// explicit false turns it off.
bool TUserBrowserDefinition::GetCheckDBRights(const TGConfigurationContainer* d)
{
    return d ? d->currentGetBooleanDefault(QStringLiteral("CheckDBRights"), true) : true;
}

void TUserBrowserDefinition::SetCheckDBRights(TGConfigurationContainer* d, bool flag)
{
    if (d)
        d->currentSetBooleanDefault(QStringLiteral("CheckDBRights"), flag, true);
}

// Both indexes must exist already; a move past either end returns false and changes nothing.
bool TUserBrowserDefinition::MoveBrowser(TGConfigurationContainer* definitions, int index, int newindex)
{
    if (!definitions)
        return false;
    const int n = definitions->currentCount();
    if (index < 0 || index >= n || newindex < 0 || newindex >= n)
        return false;
    definitions->currentMove(index, newindex);
    return true;
}

TGContainerPtr TUserBrowserDefinition::LoadBrowserDefinitions(TBrowserDefinitionsStatus* status)
{
    return LoadBrowserDefinitions(mainConnection(), TAbstractDataModule::getApplicationID(), status);
}

// The result is never null: without readable definitions it is an empty container, and `status`
// tells why. Missing means that there is no such variable yet, Failed that the connection was not
// available or that reading broke down. `status` may be null.
TGContainerPtr TUserBrowserDefinition::LoadBrowserDefinitions(
    TADOConnection* connection, const QString& applicationID, TBrowserDefinitionsStatus* status)
{
    TGContainerPtr definitions = TGConfigurationContainer::Create();
    definitions->SetisUnSortedContainer(true);
    TBrowserDefinitionsStatus result = TBrowserDefinitionsStatus::Failed;
    try {
        if (connection && connection->Connected()) {
            const TDBVariableTable table(connection, TDBVariableTable::Blob, applicationID);
            QVariant bytes;
            if (!table.find(QStringLiteral("TDBPublicBlobVariables.loadStream"), { kDefinitionsVariable }, &bytes)) {
                result = TBrowserDefinitionsStatus::Missing;
            } else {
                QByteArray data = bytes.toByteArray();
                // The buffer reads directly from `data`, which therefore has to be declared before
                // it and outlive it.
                QBuffer buffer(&data);
                buffer.open(QIODevice::ReadOnly);
                TGContainerPtr loaded = TGConfigurationContainer::Create();
                loaded->loadFromStream(&buffer);
                loaded->SetisUnSortedContainer(true);
                // Taken over only after the whole stream was read, so a broken stream does not
                // leave part of a set behind.
                definitions = std::move(loaded);
                result = TBrowserDefinitionsStatus::Loaded;
            }
        }
    } catch (const std::exception&) {
        // Readers show no list rather than a message; the status tells the
        // editor not to store the empty set over everyone's definitions.
        definitions = TGConfigurationContainer::Create();
        definitions->SetisUnSortedContainer(true);
        result = TBrowserDefinitionsStatus::Failed;
    }
    if (status)
        *status = result;
    return definitions;
}

void TUserBrowserDefinition::StoreBrowserDefinitions(const TGConfigurationContainer* definitions)
{
    StoreBrowserDefinitions(mainConnection(), TAbstractDataModule::getApplicationID(), definitions);
}

// The comparison uses what the database holds now, not what an editor loaded earlier. A refusal is
// thrown before the store, so the saved definitions remain as they were.
void TUserBrowserDefinition::StoreBrowserDefinitions(
    TADOConnection* connection, const QString& applicationID, const TGConfigurationContainer* definitions)
{
    if (!UserIsAdministrator()) {
        // What cannot be read counts as nothing stored, so every list
        // without the rights check in the new set is then new.
        const TGContainerPtr stored = LoadBrowserDefinitions(connection, applicationID);
        CheckDefinitionsRights(stored.get(), definitions);
    }
    TDBPublicBlobVariables::DBStoreCCF(
        connection, applicationID, kDefinitionsVariable, definitions, kDefinitionsComment);
}

// Without a data module or its security object the user counts as an ordinary one.
bool TUserBrowserDefinition::UserIsAdministrator()
{
    const TAbstractDataModule* m = MainDataModule();
    return m && m->security && m->security->admin;
}

namespace {

// A missing "Params" equals an empty one, because loading a list can create it. Otherwise number,
// order, names and contents must agree: "od, do" differs from "do, od".
bool sameParams(const TGConfigurationContainer* a, const TGConfigurationContainer* b)
{
    const TGConfigurationContainer* pa = a->currentFindElement(kParams);
    const TGConfigurationContainer* pb = b->currentFindElement(kParams);
    const bool emptyA = !pa || pa->currentCount() == 0;
    const bool emptyB = !pb || pb->currentCount() == 0;
    if (emptyA || emptyB)
        return emptyA == emptyB;
    if (pa->currentCount() != pb->currentCount())
        return false;
    for (qint32 i = 0; i < pa->currentCount(); ++i)
        if (pa->currentNames(i) != pb->currentNames(i) || !pa->currentItems(i)->currentIsEqual(pb->currentItems(i)))
            return false;
    return true;
}

QString rightsRefusal()
{
    return _(QStringLiteral("Seznam bez kontroly databázových práv může vytvořit nebo změnit jen administrátor!"));
}

} // namespace

// For users who are not administrators, each list with the rights check off must already be stored
// with the check off and with the same SQL, read-only flag and parameters. A new caption or
// position passes; a changed code does not, since the list is looked up by it. Lists with the
// check on are not compared.
void TUserBrowserDefinition::CheckDefinitionsRights(
    const TGConfigurationContainer* stored, const TGConfigurationContainer* edited)
{
    if (!edited || UserIsAdministrator())
        return;
    for (qint32 i = 0; i < edited->currentCount(); ++i) {
        const TGConfigurationContainer* d = edited->currentItems(i);
        if (!d || !d->isContainer() || GetCheckDBRights(d))
            continue;
        const TGConfigurationContainer* s = stored ? stored->currentFindElement(edited->currentNames(i)) : nullptr;
        const bool unchanged = s && s->isContainer() && !GetCheckDBRights(s) && GetSQL(s) == GetSQL(d)
            && GetReadOnly(s) == GetReadOnly(d) && sameParams(s, d);
        if (!unchanged)
            throw Exception(Format(QStringLiteral("%s\r\n(%s)"), { rightsRefusal(), edited->currentNames(i) }));
    }
}

// The same rule for a definition read from a file, but with nothing stored to compare it with: the
// check being off is enough to refuse it. A null definition passes.
void TUserBrowserDefinition::CheckLoadedDefinitionRights(
    const TGConfigurationContainer* definition, const QString& fileName)
{
    if (definition && !GetCheckDBRights(definition) && !UserIsAdministrator())
        throw Exception(Format(_(QStringLiteral("Soubor \"%s\" obsahuje seznam bez kontroly databázových práv, "
                                                "který může načíst jen administrátor!")),
            { fileName }));
}

void TUserBrowserDefinition::CheckCode(const QString& code)
{
    // A code of spaces alone counts as missing too.
    if (code.trimmed().isEmpty())
        throw Exception(_(QStringLiteral("Kód seznamu musí být zadán!")));
    // The code is the definition's key in a container, where these characters act as path
    // separators.
    if (code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) || code.contains(QLatin1Char('|')))
        throw Exception(Format(_(QStringLiteral("Kód seznamu \"%s\" nesmí obsahovat lomítko, zpětné lomítko ani "
                                                "svislou čáru!")),
            { code }));
}

// ---------------------------------------------------------------- TUserBrowserParameterForm

TUserBrowserParameterForm::TUserBrowserParameterForm(
    QWidget* AOwner, const QString& BrowserName, TUserBrowserParameter* AParameter)
    : TAbstractForm(AOwner)
    , parameter(AParameter)
{
    // The form works on the caller's parameter, which must outlive it. The fields hold copies and
    // only Accept writes them back, so closing with Storno changes nothing.
    setObjectName(QStringLiteral("UserBrowserParameterForm"));
    setWindowTitle(_(QStringLiteral("Nastavení parametru seznamu")));
    auto* layout = new QVBoxLayout(this);
    BrowserNameLabel = new QLabel(BrowserName, this);
    QFont bold = BrowserNameLabel->font();
    bold.setBold(true);
    BrowserNameLabel->setFont(bold);
    layout->addWidget(BrowserNameLabel);
    auto* form = new QFormLayout;
    CodeEdit = new QLineEdit(parameter->name, this);
    // The code has to match the name used in the SQL, so it is shown but cannot be edited here.
    CodeEdit->setReadOnly(true);
    form->addRow(_(QStringLiteral("Kód parametru")), CodeEdit);
    TypeCombo = new QComboBox(this);
    // Adds the types in the order of the enumeration, because the row index is used directly as
    // the type here, in TypeChanged and in Accept.
    for (int t = ubpText; t <= ubpSeparator; ++t)
        TypeCombo->addItem(TUserBrowserParameter::GetBrowserParameterTypeName(TUserBrowserParameterType(t)));
    TypeCombo->setCurrentIndex(int(parameter->parametertype));
    form->addRow(_(QStringLiteral("Typ")), TypeCombo);
    CaptionEdit = new QLineEdit(parameter->description, this);
    form->addRow(_(QStringLiteral("Nadpis")), CaptionEdit);
    WidthSpin = new QSpinBox(this);
    // The spin box clamps what it is given, so a stored width of 12000 opens as 9999 and is saved
    // that way on OK.
    WidthSpin->setRange(0, 9999);
    WidthSpin->setValue(parameter->width);
    form->addRow(_(QStringLiteral("Šířka")), WidthSpin);
    form->addRow(QString(), new QLabel(_(QStringLiteral("Pro automatické určení šířky zadejte 0.")), this));
    SQLMemo = new QPlainTextEdit(parameter->lookupsql, this);
    form->addRow(_(QStringLiteral("SQL pro výběr")), SQLMemo);
    form->addRow(QString(),
        new QLabel(_(QStringLiteral("Pokud je zadán SQL dotaz, zobrazí se seznam pro výběr. Dotaz musí obsahovat pole "
                                    "\"kod\" a \"popis\".")),
            this));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(_(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    buttons->addButton(_(QStringLiteral("Storno")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The form's own Accept checks and stores; only when it succeeds does QDialog's accept
        // close the dialog.
        if (Accept())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    // The type was set before the signal was connected, so the initial state of the fields has to
    // be set by hand.
    TypeChanged();
}

// A look-up query can be edited for text, date and integer only, while a separator keeps its
// caption and width because the panel uses both. Disabling a field does not clear its text.
void TUserBrowserParameterForm::TypeChanged()
{
    const int t = TypeCombo->currentIndex();
    SQLMemo->setEnabled(t == ubpText || t == ubpDate || t == ubpInteger);
    const bool newLine = t == ubpNewLine;
    CaptionEdit->setEnabled(!newLine);
    WidthSpin->setEnabled(!newLine);
}

// Returns false after a message and leaves the parameter untouched, so the dialog stays open.
bool TUserBrowserParameterForm::Accept()
{
    // The container keeps a parameter under its code as a path, where these
    // characters would split it.
    const QString code = parameter->name;
    if (code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) || code.contains(QLatin1Char('|'))) {
        ErrorMsg(Format(_(QStringLiteral("Kód parametru \"%s\" nesmí obsahovat lomítko, zpětné lomítko ani svislou "
                                         "čáru!")),
            { code }));
        return false;
    }
    const auto type = TUserBrowserParameterType(TypeCombo->currentIndex());
    parameter->parametertype = type;
    // A caption left on a new line would be printed as a label at the start of the row.
    parameter->description = type == ubpNewLine ? QString() : CaptionEdit->text();
    // Trimmed, because the panel tests the query for being empty and blanks alone would otherwise
    // produce a combo.
    parameter->lookupsql = SQLMemo->toPlainText().trimmed();
    parameter->width = WidthSpin->value();
    return true;
}

// True only after OK, when Accept has already written the parameter. `AParameter` must not be
// null, as the constructor reads it at once.
bool TUserBrowserParameterForm::Execute(QWidget* AOwner, const QString& BrowserName, TUserBrowserParameter* AParameter)
{
    TUserBrowserParameterForm form(AOwner, BrowserName, AParameter);
    PositionDialogOverOwner(&form, AOwner);
    return DialogService().execDialog(&form, mrCancel, form.windowTitle()) == mrOk;
}
