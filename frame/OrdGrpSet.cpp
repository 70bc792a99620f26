/*
 * Stores orderings of a data set as text lists such as "A,B desc", one list per named setting in a
 * configuration container, and lets the user edit them in a dialog with two field lists. The
 * settings class leaves the handling of names to TNamedSettings and itself parses, reverses,
 * searches and validates the lists. The editor shows the current setting's list as rows, and
 * storeEdits turns the rows back into text. Since storeEdits writes to whichever setting is
 * current at that moment, it has to run before another one becomes current. Cancelling skips the
 * final write but keeps what was stored earlier.
 */
#include "frame/OrdGrpSet.h"

#include "database/DBUtils.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This item lies in the same container as the settings, so once it exists its name is taken and no
// setting can be created under it.
const QString kCurrentItem = QStringLiteral("CurrentOrderSetting");
// Holds the ordering as comma-separated items, each a column expression with an optional last word
// "desc". An empty list means no ordering.
const QString kOrderFieldsList = QStringLiteral("orderFieldsList");
const QString kLastSaving = QStringLiteral("LastSavingDateTime");

// The two parts of a message are parted by a carriage return, not by a line feed.
QString twoLines(const QString& first, const QString& second)
{
    return first + QLatin1Char('\r') + second;
}

QString taken()
{
    return _(QStringLiteral("Nastavení řazení/skupinování s takovým názvem již existuje!"));
}

QString missing()
{
    return _(QStringLiteral("Nastavení s takovým názvem neexistuje!"));
}

// Texts that quote a name are functions, called only when a check fails; the one without a name is
// built at once, here.
TNamedSettings::Texts orderTexts()
{
    TNamedSettings::Texts t;
    t.createTaken = [](const QString& name) {
        return twoLines(
            _(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze vytvořit!")).arg(name), taken());
    };
    t.setCurrentMissing = [](const QString& name) {
        return twoLines(
            _(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze nastavit jako aktuální!")).arg(name),
            missing());
    };
    t.renameTaken = [](const QString& oldName, const QString& newName) {
        // Both names go into one arg() call, so a "%2" typed inside the old name is not taken for
        // the second placeholder.
        return twoLines(
            _(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze přejmenovat na: \"%2\" !"))
                .arg(oldName, newName),
            taken());
    };
    t.renameNoCurrent = twoLines(MethodErrorText(QStringLiteral("TOrderAndGroupingSettings.renameCurrentSetting")),
        _(QStringLiteral("Není nastaveno aktuální nastavení řazení/skupinování!")));
    t.deleteMissing = [](const QString& name) {
        return twoLines(
            _(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze zrušit!")).arg(name), missing());
    };
    return t;
}

// Words of an item, blanks trimmed.
QStringList wordsOf(const QString& item)
{
    return item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// At least two words are needed, so a column that is itself called "desc" is read as a name and
// not as a direction.
bool lastWordIsDesc(const QStringList& words)
{
    return words.size() >= 2 && words.last().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
}

// Cuts at blanks and commas alike: "A desc,B" gives "A", and a list of nothing but separators
// gives an empty string.
QString firstWordOf(const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    const QStringList words = list.split(separators, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

// Without a data module or its security object there is no right to ask for, and the field counts
// as readable.
bool userMayRead(const TField* field)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security)
        return true;
    return dm->security->getRightTFieldRead(field);
}

// Takes null as well and answers false, so the result of a field lookup can be passed in
// unchecked.
bool dataOrInternalCalc(const TField* field)
{
    return field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc);
}

// The text that stands for a field in a stored list: its Origin, or the field name when that is
// empty. fieldOfOrderFieldsListItem looks fields up in the same order, which lets a stored item
// find its way back to the field.
QString fieldExpression(const TField* field)
{
    return field->Origin.isEmpty() ? field->FieldName() : field->Origin;
}

} // namespace

// ---------------------------------------------------------------- TOrderAndGroupingSettings

TOrderAndGroupingSettings::TOrderAndGroupingSettings(TGConfigurationContainer* _ccf, TCustomADODataSet* _dataSet)
    : ccf(_ccf)
    , dataSet(_dataSet)
    , m_settings(_ccf, kCurrentItem, orderTexts())
{
}

TOrderAndGroupingSettings::~TOrderAndGroupingSettings() = default;

// Gives the row of the current setting within the list, or -1 when none is current or its name is
// not among the settings. The editor passes this straight to setCurrentRow, where -1 leaves no row
// current.
int TOrderAndGroupingSettings::getListOfSettings(QStringList& list) const
{
    list = m_settings.names();
    const QString current = getCurrentSetting();
    if (current.isEmpty())
        return -1;
    return int(list.indexOf(current));
}

bool TOrderAndGroupingSettings::settingExists(const QString& nameOfSetting) const
{
    return m_settings.exists(nameOfSetting);
}

TGConfigurationContainer* TOrderAndGroupingSettings::createSetting(const QString& nameOfSetting)
{
    return m_settings.create(nameOfSetting);
}

// Finds a free name by numbering: when "Name" is taken it tries "Name_1", then "Name_2". The
// parameter goes both ways and returns the name actually used.
TGConfigurationContainer* TOrderAndGroupingSettings::createNewSetting(QString& nameOfSetting)
{
    QString name = nameOfSetting;
    // Any item counts as taken, also a value item, because create would refuse that name too. An
    // empty name counts as taken as well, so it becomes "_1".
    auto taken = [&](const QString& n) { return n.isEmpty() || ccf->currentIndexOf(n) >= 0; };
    // The suffix is added to the original name each time, so numbers do not pile up as in
    // "Name_1_2".
    for (int i = 1; taken(name); ++i)
        name = nameOfSetting + QStringLiteral("_") + QString::number(i);
    TGConfigurationContainer* c = createSetting(name);
    // Set only after the creation has succeeded; if createSetting throws, the caller's name is
    // unchanged.
    nameOfSetting = name;
    return c;
}

// The kind test comes first because it also catches null, which the calls after it could not take.
// Blobs and byte fields are left out, and so are fields the user may not read.
bool TOrderAndGroupingSettings::isOrderableField(const TField* field)
{
    if (!dataOrInternalCalc(field) || field->IsBlob())
        return false;
    if (field->DataType() == ftBytes || field->DataType() == ftVarBytes)
        return false;
    return userMayRead(field);
}

// Makes one ascending setting per orderable field, named by the field's label, until the limit is
// reached. A skipped field does not count: with a limit of 2 and the first field a blob, the
// second and third fields get settings if they qualify.
void TOrderAndGroupingSettings::createDefaultListOfSettings(int maxCountOfNewCreatedSettings)
{
    int created = 0;
    if (dataSet) {
        for (TField* f : dataSet->Fields()) {
            if (created >= maxCountOfNewCreatedSettings)
                break;
            // A label already present is skipped here, since createSetting would throw on it and
            // end the whole loop. This also lets the method run again over a container that has
            // settings.
            if (!isOrderableField(f) || ccf->currentIndexOf(f->DisplayName()) >= 0)
                continue;
            TGConfigurationContainer* s = createSetting(f->DisplayName());
            s->currentSetDateTime(kLastSaving, Now(), true);
            s->currentSetStringDefault(kOrderFieldsList, fieldExpression(f), QString());
            ++created;
        }
    }
    // Each createSetting call has made its own setting current, so the first one is chosen again
    // at the end. This happens even when nothing was created, and then replaces an earlier choice.
    const QStringList names = m_settings.names();
    if (!names.isEmpty())
        setCurrentSetting(names.first());
}

QString TOrderAndGroupingSettings::getCurrentSetting() const
{
    return m_settings.current();
}

TGConfigurationContainer* TOrderAndGroupingSettings::getCurrentSettingCCF() const
{
    return m_settings.currentCCF();
}

TGConfigurationContainer* TOrderAndGroupingSettings::setCurrentSetting(const QString& nameOfSetting)
{
    return m_settings.setCurrent(nameOfSetting);
}

TGConfigurationContainer* TOrderAndGroupingSettings::renameCurrentSetting(const QString& newNameOfSetting)
{
    return m_settings.renameCurrent(newNameOfSetting);
}

TGConfigurationContainer* TOrderAndGroupingSettings::deletetSetting(const QString& nameOfSetting)
{
    return m_settings.remove(nameOfSetting);
}

// Writes into an existing setting without making it current. An empty name is passed over
// silently, while an unknown one throws.
void TOrderAndGroupingSettings::storeOrderSettingToCCF(
    const QString& nameOfOrderSetting, const QString& orderFieldsList)
{
    if (nameOfOrderSetting.isEmpty())
        return;
    TWaitCursor wait;
    TGConfigurationContainer* s = m_settings.find(nameOfOrderSetting);
    if (!s)
        throw Exception(twoLines(_(QStringLiteral("Aktuální řazení/skupinování nelze uložit do nastavení "
                                                  "řazení/skupinování s názvem: \"%1\"!"))
                                     .arg(nameOfOrderSetting),
            missing()));
    s->currentSetStringDefault(kOrderFieldsList, orderFieldsList, QString());
    s->currentSetDateTime(kLastSaving, Now(), true);
}

// With an empty name the output keeps the value the caller gave it, so callers should initialize
// it. A setting without a stored list gives an empty string.
void TOrderAndGroupingSettings::loadOrderSettingFromCCF(
    const QString& nameOfOrderSetting, QString& orderFieldsList) const
{
    if (nameOfOrderSetting.isEmpty())
        return;
    TWaitCursor wait;
    const TGConfigurationContainer* s = m_settings.find(nameOfOrderSetting);
    if (!s)
        throw Exception(twoLines(_(QStringLiteral("Řazení/skupinování nelze obnovit z nastavení s názvem: \"%1\" !"))
                                     .arg(nameOfOrderSetting),
            missing()));
    orderFieldsList = s->currentGetStringDefault(kOrderFieldsList, QString());
}

// Drops a closing "desc" in any letter case: "Name desc" is cut before the last "desc" and trimmed
// to "Name". An item without the flag comes back exactly as given, outer blanks included.
QString TOrderAndGroupingSettings::getFieldNameFromOrderFieldsListItem(const QString& item)
{
    QStringList words = wordsOf(item);
    if (!lastWordIsDesc(words))
        return item;
    // Searching from the end matters for names that contain the word: in "description desc" the
    // hit is at 12, not at 0.
    const int at = int(item.lastIndexOf(QLatin1String("desc"), -1, Qt::CaseInsensitive));
    return item.left(at).trimmed();
}

bool TOrderAndGroupingSettings::getDescendingOrderFromOrderFieldsListItem(const QString& item)
{
    return lastWordIsDesc(wordsOf(item));
}

QString TOrderAndGroupingSettings::removeDescendingOrderFlagsFromOdrerFieldsList(const QString& list)
{
    QStringList out;
    for (const QString& item : list.split(QLatin1Char(',')))
        out << getFieldNameFromOrderFieldsListItem(item);
    return out.join(QLatin1Char(','));
}

// Flips the direction of each item and keeps their order: "A,B desc" becomes "A desc,B". The list
// must not be empty, because splitting an empty string still yields one item, which would come
// back as " desc".
QString TOrderAndGroupingSettings::getOpositeOrderSettingFieldsList(const QString& list)
{
    QStringList out;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString name = getFieldNameFromOrderFieldsListItem(item);
        out << (getDescendingOrderFromOrderFieldsListItem(item) ? name : name + QStringLiteral(" desc"));
    }
    return out.join(QLatin1Char(','));
}

// Looks at the leading column only and ignores its direction, so "A" matches both "A,B" and "A
// desc". The first match in the container's order wins.
QString TOrderAndGroupingSettings::findOrderSettingByFirstOrderField(const QString& fieldName) const
{
    for (const QString& name : m_settings.names()) {
        // The result of find needs no null test here, because names() lists only items that find
        // accepts.
        const QString list = m_settings.find(name)->currentGetStringDefault(kOrderFieldsList, QString());
        if (firstWordOf(list).compare(fieldName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// Compares the lists as whole texts, apart from letter case. An additional blank after a comma
// makes two otherwise equal orderings different.
QString TOrderAndGroupingSettings::findOrderSettingByFieldsList(const QString& fieldslist) const
{
    for (const QString& name : m_settings.names()) {
        const QString list = m_settings.find(name)->currentGetStringDefault(kOrderFieldsList, QString());
        if (list.compare(fieldslist, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// Returns the name of a setting with the reversed ordering and creates it if there is none. For
// "Name" holding "A,B desc" it searches for "A desc,B"; failing that, it stores this list under a
// free name such as "Name_1".
QString TOrderAndGroupingSettings::findOpositeOrderSetting(const QString& setting)
{
    QString list;
    loadOrderSettingFromCCF(setting, list);
    // Nothing can be reversed in an empty ordering, and getOpositeOrderSettingFieldsList needs a
    // list with content.
    if (list.isEmpty())
        return {};
    const QString opposite = getOpositeOrderSettingFieldsList(list);
    const QString found = findOrderSettingByFieldsList(opposite);
    if (!found.isEmpty())
        return found;
    QString name = setting;
    // The given name belongs to the source setting, so the new one gets a numbered name, returned
    // through the variable. Creation also makes it the current setting.
    createNewSetting(name);
    storeOrderSettingToCCF(name, opposite);
    return name;
}

TField* TOrderAndGroupingSettings::fieldOfOrderFieldsListItem(const QString& item) const
{
    if (!dataSet)
        return nullptr;
    // Trimmed again because an item without "desc" keeps its blanks, as the second one in "A, B"
    // does.
    const QString name = getFieldNameFromOrderFieldsListItem(item).trimmed();
    if (name.isEmpty())
        return nullptr;
    // Origin is tried before the field name, since that is what fieldExpression prefers when it
    // writes the list.
    if (TField* f = FindFieldByOrigin(*dataSet, name))
        return f;
    return dataSet->FindField(name);
}

// Checks each item for its shape and for a matching field. "A desc" passes if A is known; "A B"
// and the empty item in "A,,B" fail. Without a data set no field can be found, so only a blank
// list is valid.
bool TOrderAndGroupingSettings::isValidOrderFieldsList(const QString& orderFieldsList, QString* badItem) const
{
    if (orderFieldsList.trimmed().isEmpty())
        return true;
    for (const QString& item : orderFieldsList.split(QLatin1Char(','))) {
        const QStringList words = wordsOf(item);
        // One word, or one word and "desc": anything else would put more than a column into the query.
        const bool shapeOk = words.size() == 1 || (words.size() == 2 && lastWordIsDesc(words));
        if (!shapeOk || !fieldOfOrderFieldsListItem(item)) {
            // Names the first item that failed; for a valid list the caller's string stays
            // untouched.
            if (badItem)
                *badItem = item.trimmed();
            return false;
        }
    }
    return true;
}

void TOrderAndGroupingSettings::checkOrderFieldsList(const QString& orderFieldsList) const
{
    QString bad;
    if (!isValidOrderFieldsList(orderFieldsList, &bad))
        throw Exception(_(QStringLiteral("Položka řazení \"%1\" neodpovídá žádnému poli seznamu!")).arg(bad));
}

// Runs the editor and returns true only when it was closed with OK. By then the form has stored
// its rows, so the caller can read the result from the current setting.
bool TOrderAndGroupingSettings::ExecuteOrderSettingsEditor(bool groupingSetting, QWidget* owner)
{
    auto* form = new TOrderAndGroupingEditorForm(owner, this);
    // Has to come before execDialog, because the window title passed there depends on the mode.
    form->setGroupingMode(groupingSetting);
    if (QWidget* main = ApplicationMainForm())
        CenterFormOverControl(form, main);
    const int r = DialogService().execDialog(form, mrCancel, form->windowTitle());
    delete form;
    return r == mrOk;
}

// ---------------------------------------------------------------- TOrdGrpFieldListBox

TOrdGrpFieldListBox::TOrdGrpFieldListBox(QWidget* parent)
    : QListWidget(parent)
{
    // Several rows can be dragged at once; the drop handlers then act on the rows selected in the
    // source list.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Compares by identity with the lists named by the form. A drag from another application has no
// source widget and so matches none of them.
bool TOrdGrpFieldListBox::acceptsDropFrom(const QObject* source) const
{
    for (const QListWidget* l : acceptedSources)
        if (l == source)
            return true;
    return false;
}

void TOrdGrpFieldListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDropFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt asks again on each move, so the test of dragEnterEvent has to be repeated here for the drop
// to stay allowed.
void TOrdGrpFieldListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDropFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TOrdGrpFieldListBox::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<QListWidget*>(event->source());
    if (!source || !acceptsDropFrom(source)) {
        event->ignore();
        return;
    }
    // The editor moves the items itself; Qt must not move or copy them too.
    event->setDropAction(Qt::IgnoreAction);
    // Plain accept() keeps the action set above; acceptProposedAction() would put the proposed
    // move back.
    event->accept();
    if (onDropFrom)
        onDropFrom(source);
}

// ---------------------------------------------------------------- TOrdGrpItemDelegate

void TOrdGrpItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works on a copy with the text removed, so the style draws background, selection and focus
    // but no caption. The caption is then drawn by hand, shifted right to leave room for the
    // arrow.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    // Pen and brush are changed below; save and restore keep the changes from reaching the next
    // row.
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // For a row with its left edge at 0 and its middle at 10, the triangle has the corners (4,7),
    // (12,7) and (8,13).
    if (index.data(DescendingRole).toBool()) {
        // A small arrow pointing down.
        const int cx = r.left() + 8, cy = r.center().y();
        const QPoint arrow[3] = { { cx - 4, cy - 3 }, { cx + 4, cy - 3 }, { cx, cy + 3 } };
        painter->setPen(ink);
        painter->setBrush(ink);
        painter->drawPolygon(arrow, 3);
    }
    painter->setPen(ink);
    // The indent applies with or without an arrow, so the captions of all rows line up.
    painter->drawText(r.adjusted(TextIndent, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), text);
    painter->restore();
}

// ---------------------------------------------------------------- TOrderAndGroupingEditorForm

TOrderAndGroupingEditorForm::TOrderAndGroupingEditorForm(QWidget* AOwner, TOrderAndGroupingSettings* oSettings)
    : TAbstractForm(AOwner)
    , ordGrpSettings(oSettings)
{
    setWindowTitle(_(QStringLiteral("Editor řazení")));
    HelpContext = 2030;
    resize(560, 400);

    LabelSettings = new QLabel(_(QStringLiteral("Nastavení řazení:")), this);
    LabelAvailable = new QLabel(_(QStringLiteral("Dostupná pole")), this);
    LabelSelected = new QLabel(_(QStringLiteral("Vybraná pole")), this);
    ListBoxSettings = new QListWidget(this);
    ListBoxSettings->setObjectName(QStringLiteral("ListBoxSettings"));
    ListBoxAvailableFields = new TOrdGrpFieldListBox(this);
    ListBoxAvailableFields->setObjectName(QStringLiteral("ListBoxAvailableFields"));
    ListBoxSelectedFields = new TOrdGrpFieldListBox(this);
    ListBoxSelectedFields->setObjectName(QStringLiteral("ListBoxSelectedFields"));
    ListBoxSelectedFields->setItemDelegate(new TOrdGrpItemDelegate(ListBoxSelectedFields));
    // The selected list takes drops from both lists, the available list only from the selected
    // one. A drag from anywhere else is refused.
    ListBoxSelectedFields->acceptedSources = { ListBoxAvailableFields, ListBoxSelectedFields };
    ListBoxAvailableFields->acceptedSources = { ListBoxSelectedFields };
    ListBoxSelectedFields->onDropFrom = [this](QListWidget* s) { dropOnSelected(s); };
    ListBoxAvailableFields->onDropFrom = [this](QListWidget* s) { dropOnAvailable(s); };

    // Gives out bare buttons; makeAction later attaches an action to each, from which it takes its
    // caption, hint and click.
    auto button = [this] {
        auto* b = new QToolButton(this);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    QToolButton *bNew = button(), *bRename = button(), *bDelete = button(), *bOK = button(), *bStorno = button(),
                *bDesc = button(), *bIns = button(), *bInsAll = button(), *bRem = button(), *bRemAll = button(),
                *bFirst = button(), *bPrev = button(), *bNext = button(), *bLast = button();
    A_New = makeAction(_(QStringLiteral("&Nové")), _(QStringLiteral("Nové nastavení řazení")),
        { QKeySequence(Qt::ALT | Qt::Key_Insert) }, bNew, [this] { newSetting(); });
    A_Rename = makeAction(_(QStringLiteral("Přej&menovat")), _(QStringLiteral("Přejmenovat aktuální nastavení řazení")),
        { QKeySequence(Qt::CTRL | Qt::Key_M) }, bRename, [this] { renameSetting(); });
    A_Delete = makeAction(_(QStringLiteral("&Zrušit")), _(QStringLiteral("Zrušit aktuální nastavení řazení")),
        { QKeySequence(Qt::ALT | Qt::Key_Delete) }, bDelete, [this] { deleteSetting(); });
    A_OK = makeAction(_(QStringLiteral("&OK")), _(QStringLiteral("Zavřít editor a použít aktuální nastavení řazení")),
        { QKeySequence(Qt::Key_F12) }, bOK, [this] {
            // The rows are stored before the dialog closes, since the form is deleted as soon as
            // the call that opened it returns.
            storeEdits();
            done(mrOk);
        });
    // Closes without storeEdits. This drops only the row changes since the last store; settings
    // created, renamed or deleted in the meantime stay that way.
    A_Storno = makeAction(_(QStringLiteral("&Storno")),
        _(QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení řazení")),
        { QKeySequence(Qt::Key_Escape) }, bStorno, [this] { done(mrCancel); });
    A_Descending
        = makeAction(QStringLiteral("↓"), _(QStringLiteral("Zapnout / vypnout sestupné řazení podle zvolených polí")),
            { QKeySequence(Qt::CTRL | Qt::Key_D) }, bDesc, [this] { toggleDescending(); });
    A_Insert = makeAction(QStringLiteral(">"), _(QStringLiteral("Přidat všechna zvolená pole")),
        { QKeySequence(Qt::CTRL | Qt::Key_I) }, bIns, [this] { insertSelected(); });
    A_InsertAll = makeAction(QStringLiteral(">>"), _(QStringLiteral("Přidat všechna dostupná pole")),
        { QKeySequence(Qt::CTRL | Qt::Key_A) }, bInsAll, [this] { insertAll(); });
    A_Remove = makeAction(QStringLiteral("<"), _(QStringLiteral("Zrušit všechna zvolená pole")),
        { QKeySequence(Qt::CTRL | Qt::Key_R) }, bRem, [this] { removeSelected(); });
    A_RemoveAll = makeAction(QStringLiteral("<<"), _(QStringLiteral("Zrušit všechna pole")),
        { QKeySequence(Qt::CTRL | Qt::Key_V) }, bRemAll, [this] { removeAll(); });
    A_First = makeAction(QStringLiteral("⤒"), QString(), {}, bFirst, [this] { moveFirst(); });
    A_Previous = makeAction(QStringLiteral("↑"), QString(), {}, bPrev, [this] { movePrevious(); });
    A_Next = makeAction(QStringLiteral("↓"), QString(), {}, bNext, [this] { moveNext(); });
    A_Last = makeAction(QStringLiteral("⤓"), QString(), {}, bLast, [this] { moveLast(); });

    auto* settingsButtons = new QHBoxLayout;
    for (QToolButton* b : { bNew, bRename, bDelete })
        settingsButtons->addWidget(b);
    settingsButtons->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QToolButton* b : { bIns, bInsAll, bRem, bRemAll })
        middle->addWidget(b);
    middle->addStretch();
    auto* order = new QVBoxLayout;
    order->addStretch();
    for (QToolButton* b : { bFirst, bPrev, bDesc, bNext, bLast })
        order->addWidget(b);
    order->addStretch();
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(bOK);
    closing->addWidget(bStorno);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelSettings, 0, 0);
    grid->addWidget(LabelAvailable, 0, 1);
    grid->addWidget(LabelSelected, 0, 3);
    grid->addWidget(ListBoxSettings, 1, 0);
    grid->addWidget(ListBoxAvailableFields, 1, 1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(ListBoxSelectedFields, 1, 3);
    grid->addLayout(order, 1, 4);
    grid->addLayout(settingsButtons, 2, 0);
    grid->addLayout(closing, 2, 1, 1, 4);

    // itemClicked comes from the mouse and not from setCurrentRow, so settingClicked can set the
    // row without calling itself again.
    connect(ListBoxSettings, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { settingClicked(ListBoxSettings->row(item)); });
    // The first click of a double click has already selected the row, so the method for selected
    // rows does the work.
    connect(ListBoxAvailableFields, &QListWidget::itemDoubleClicked, this, [this] { insertSelected(); });
    connect(ListBoxSelectedFields, &QListWidget::itemDoubleClicked, this, [this] { removeSelected(); });

    // The field lists are filled last, when the lists, the actions and the current row are in
    // place.
    QStringList names;
    const int current = ordGrpSettings->getListOfSettings(names);
    ListBoxSettings->addItems(names);
    ListBoxSettings->setCurrentRow(current);
    fillFieldLists();
}

TOrderAndGroupingEditorForm::~TOrderAndGroupingEditorForm() = default;

// Creates an action that works from the keyboard and, if a button is given, from that button too.
// The form is its parent and deletes it.
QAction* TOrderAndGroupingEditorForm::makeAction(const QString& caption, const QString& hint,
    const QList<QKeySequence>& keys, QToolButton* button, const std::function<void()>& run)
{
    auto* a = new QAction(caption, this);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that belongs to a widget, so it is added to the form
    // even when a button shows it.
    addAction(a);
    // The function is captured by value, because the reference parameter is gone by the time the
    // action is triggered.
    connect(a, &QAction::triggered, this, [run] { run(); });
    if (button)
        button->setDefaultAction(a);
    return a;
}

// Changes wording only; both modes edit the same settings in the same way. Passing false leaves
// the texts as they are, so a form once switched to grouping does not get its ordering texts back.
void TOrderAndGroupingEditorForm::setGroupingMode(bool grouping)
{
    m_grouping = grouping;
    if (!grouping)
        return;
    setWindowTitle(_(QStringLiteral("Editor skupinování")));
    LabelSettings->setText(_(QStringLiteral("Nastavení skupinování:")));
    auto hint = [](QAction* a, const QString& text) {
        a->setToolTip(text);
        a->setStatusTip(text);
    };
    hint(A_Descending, _(QStringLiteral("Zapnout / vypnout sestupné skupinování podle zvolených polí")));
    hint(A_New, _(QStringLiteral("Nové nastavení skupinování")));
    hint(A_Rename, _(QStringLiteral("Přejmenovat aktuální nastavení skupinování")));
    hint(A_Delete, _(QStringLiteral("Zrušit aktuální nastavení skupinování")));
}

// Goes through the action instead of calling its code, so a disabled action would also block the
// key.
bool TOrderAndGroupingEditorForm::HandleEnterKey(Qt::KeyboardModifiers)
{
    A_OK->trigger();
    return true;
}

bool TOrderAndGroupingEditorForm::HandleCtrlDKey(Qt::KeyboardModifiers)
{
    A_Descending->trigger();
    return true;
}

bool TOrderAndGroupingEditorForm::isDescending(const QListWidgetItem* item)
{
    return item && item->data(TOrdGrpItemDelegate::DescendingRole).toBool();
}

// The flag is kept in the item's own data, so it moves along when the item is taken out and
// inserted elsewhere. The item must not be null here, unlike in isDescending.
void TOrderAndGroupingEditorForm::setDescending(QListWidgetItem* item, bool descending)
{
    item->setData(TOrdGrpItemDelegate::DescendingRole, descending);
}

QString TOrderAndGroupingEditorForm::currentSettingName() const
{
    return ordGrpSettings->getCurrentSetting();
}

// Rebuilds the list in the data set's field order, leaving out the given labels. Labels are what
// identifies a field in both lists.
void TOrderAndGroupingEditorForm::fillAvailable(const QStringList& exceptLabels)
{
    ListBoxAvailableFields->clear();
    if (!ordGrpSettings->dataSet)
        return;
    for (TField* f : ordGrpSettings->dataSet->Fields())
        if (TOrderAndGroupingSettings::isOrderableField(f) && !exceptLabels.contains(f->DisplayName()))
            ListBoxAvailableFields->addItem(f->DisplayName());
}

// Shows the current setting: all orderable fields go to the available side first, then each stored
// item moves its field across. Without a current setting both lists stay empty.
void TOrderAndGroupingEditorForm::fillFieldLists()
{
    ListBoxAvailableFields->clear();
    ListBoxSelectedFields->clear();
    const QString current = currentSettingName();
    if (current.isEmpty() || !ordGrpSettings->getCurrentSettingCCF())
        return;
    fillAvailable({});
    QString list;
    ordGrpSettings->loadOrderSettingFromCCF(current, list);
    if (list.isEmpty())
        return;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const TField* f = ordGrpSettings->fieldOfOrderFieldsListItem(item);
        if (!dataOrInternalCalc(f))
            continue;
        const QList<QListWidgetItem*> found = ListBoxAvailableFields->findItems(f->DisplayName(), Qt::MatchExactly);
        // The field is not on the available side: it is not orderable, the user may not read it,
        // or it was already moved. In "A,B desc,A" the second A ends here.
        if (found.isEmpty())
            continue;
        auto* selected = new QListWidgetItem(f->DisplayName());
        setDescending(selected, TOrderAndGroupingSettings::getDescendingOrderFromOrderFieldsListItem(item));
        ListBoxSelectedFields->addItem(selected);
        // Deleting the item also takes its row out of the list widget, so a field never shows on
        // both sides.
        delete found.first();
    }
}

// Turns the selected rows into the stored list. A row "Name" marked descending and a row "City",
// with the origins T.NAME and T.CITY, give "T.NAME desc,T.CITY". No rows give an empty list.
void TOrderAndGroupingEditorForm::storeEdits()
{
    const QString current = currentSettingName();
    // Without a data set the lists show no fields, and storing them would wipe the ordering
    // already saved.
    if (current.isEmpty() || !ordGrpSettings->dataSet)
        return;
    QStringList items;
    for (int i = 0; i < ListBoxSelectedFields->count(); ++i) {
        QListWidgetItem* item = ListBoxSelectedFields->item(i);
        const TField* f = FindFieldByDisplayLabel(*ordGrpSettings->dataSet, item->text());
        if (!dataOrInternalCalc(f))
            continue;
        items << fieldExpression(f) + (isDescending(item) ? QStringLiteral(" desc") : QString());
    }
    ordGrpSettings->storeOrderSettingToCCF(current, items.join(QLatin1Char(',')));
}

// The numbers come in ascending order; the move methods rely on first() being the top row and
// last() the bottom one.
QList<int> TOrderAndGroupingEditorForm::selectedRows(const QListWidget* list) const
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Appends the selected fields to the ordering. Without a current setting there would be nowhere to
// store them, so nothing moves.
void TOrderAndGroupingEditorForm::insertSelected()
{
    if (ListBoxSettings->currentRow() < 0 || currentSettingName().isEmpty())
        return;
    const QList<int> rows = selectedRows(ListBoxAvailableFields);
    QList<QListWidgetItem*> taken;
    // Taken from the bottom so that the rows above keep their numbers.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        taken.prepend(ListBoxAvailableFields->takeItem(rows[i]));
    for (QListWidgetItem* item : taken) {
        // A field coming in starts as ascending, whatever mark it might carry.
        setDescending(item, false);
        item->setSelected(false);
        ListBoxSelectedFields->addItem(item);
    }
}

void TOrderAndGroupingEditorForm::insertAll()
{
    if (ListBoxSettings->currentRow() < 0 || currentSettingName().isEmpty())
        return;
    while (ListBoxAvailableFields->count() > 0) {
        QListWidgetItem* item = ListBoxAvailableFields->takeItem(0);
        setDescending(item, false);
        item->setSelected(false);
        ListBoxSelectedFields->addItem(item);
    }
}

// Deletes the selected rows and rebuilds the available list from what is kept. A removed field
// thus returns to its place in the data set's order, not to the end, and its descending mark is
// lost.
void TOrderAndGroupingEditorForm::removeSelected()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    // takeItem hands the item over to the caller, so it has to be deleted. Going from the bottom
    // keeps the remaining row numbers valid.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        delete ListBoxSelectedFields->takeItem(rows[i]);
    QStringList kept;
    for (int i = 0; i < ListBoxSelectedFields->count(); ++i)
        kept << ListBoxSelectedFields->item(i)->text();
    if (!currentSettingName().isEmpty())
        fillAvailable(kept);
}

void TOrderAndGroupingEditorForm::removeAll()
{
    ListBoxSelectedFields->clear();
    if (!currentSettingName().isEmpty())
        fillAvailable({});
}

// Shifts all selected rows by the same distance, so gaps between them remain. The caller must keep
// the outermost row within the list. In a, b, c, d, e with c and e selected, -2 gives c, a, e, b,
// d.
void TOrderAndGroupingEditorForm::moveSelectedBy(int delta)
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    if (rows.isEmpty() || delta == 0)
        return;
    QList<int> order = rows;
    // Rows have to move starting with the one nearest the target. Moving rows 1 and 2 down by 2
    // takes row 2 first; starting with row 1 would pull the item at 2 up to 1 before its turn.
    if (delta > 0)
        std::reverse(order.begin(), order.end());
    for (int row : order) {
        QListWidgetItem* item = ListBoxSelectedFields->takeItem(row);
        ListBoxSelectedFields->insertItem(row + delta, item);
        // Taking an item out loses its selection; restoring it lets the user press the same button
        // repeatedly.
        item->setSelected(true);
    }
}

void TOrderAndGroupingEditorForm::moveFirst()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    // The top selected row sets the distance: with rows 2 and 4 selected it is -2, and they end up
    // at 0 and 2.
    if (!rows.isEmpty())
        moveSelectedBy(-rows.first());
}

void TOrderAndGroupingEditorForm::movePrevious()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    // If the top selected row is already at 0 the whole group stays, so rows do not close up
    // against the edge.
    if (!rows.isEmpty() && rows.first() > 0)
        moveSelectedBy(-1);
}

void TOrderAndGroupingEditorForm::moveNext()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    if (!rows.isEmpty() && rows.last() < ListBoxSelectedFields->count() - 1)
        moveSelectedBy(1);
}

void TOrderAndGroupingEditorForm::moveLast()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    // The bottom selected row sets the distance: with 5 rows and rows 1 and 2 selected it is 5 - 1
    // - 2 = 2, which puts them at 3 and 4.
    if (!rows.isEmpty())
        moveSelectedBy(ListBoxSelectedFields->count() - 1 - rows.last());
}

void TOrderAndGroupingEditorForm::toggleDescending()
{
    const QList<int> rows = selectedRows(ListBoxSelectedFields);
    if (rows.isEmpty())
        return;
    // The first selected row decides for all of them, so a mixed selection becomes uniform:
    // ascending and descending turn into two descending rows.
    const bool mark = !isDescending(ListBoxSelectedFields->item(rows.first()));
    for (int row : rows)
        setDescending(ListBoxSelectedFields->item(row), mark);
    ListBoxSelectedFields->viewport()->update();
}

bool TOrderAndGroupingEditorForm::askName(const QString& title, QString& name)
{
    return Input(this, title, _(QStringLiteral("Název nastavení")) + QStringLiteral(":"), 30, name);
}

namespace {
QString nameTakenWarning()
{
    return _(QStringLiteral("Nastavení řazení/skupinování s takovým názvem již existuje!")) + QLatin1Char('\r')
        + _(QStringLiteral("Zadejte jiný název."));
}
} // namespace

// Asks until a usable name is given or the user cancels. The name variable lives outside the loop,
// so a refused name is offered again for correction.
void TOrderAndGroupingEditorForm::newSetting()
{
    QString name = _(QStringLiteral("Nové nastavení"));
    for (;;) {
        if (!askName(_(QStringLiteral("Vytvoření nového nastavení řazení/skupinování")), name))
            return;
        if (ordGrpSettings->settingExists(name) || name.isEmpty()) {
            WarnInfoMsg(nameTakenWarning());
            continue;
        }
        // Saves the rows of the setting being left, because createSetting makes the new one
        // current and later stores go there.
        storeEdits();
        try {
            ordGrpSettings->createSetting(name);
        } catch (const Exception&) {
            WarnInfoMsg(nameTakenWarning());
            continue;
        }
        ListBoxSettings->addItem(name);
        ListBoxSettings->setCurrentRow(ListBoxSettings->count() - 1);
        // The new setting has no list yet, so this empties the selected side; the store after it
        // then writes the empty list with a saving time.
        fillFieldLists();
        storeEdits();
        return;
    }
}

void TOrderAndGroupingEditorForm::renameSetting()
{
    const QString old = currentSettingName();
    if (old.isEmpty())
        return;
    QString name = old;
    for (;;) {
        if (!askName(_(QStringLiteral("Změna názvu aktuálního nastavení řazení/skupinování")), name))
            return;
        // An unchanged name counts as done and ends the dialog without a write.
        if (name == old)
            return;
        storeEdits();
        try {
            ordGrpSettings->renameCurrentSetting(name);
        } catch (const Exception&) {
            // renameCurrentSetting has thrown before changing anything, so the old name still
            // holds for the next round.
            WarnInfoMsg(nameTakenWarning());
            continue;
        }
        // Only the caption needs changing: the same setting stays current, and its fields are
        // still the ones shown.
        const QList<QListWidgetItem*> items = ListBoxSettings->findItems(old, Qt::MatchExactly);
        if (!items.isEmpty())
            items.first()->setText(name);
        return;
    }
}

// Asks first, then deletes. Pending row changes are not stored, as they belong to the setting that
// is going away.
void TOrderAndGroupingEditorForm::deleteSetting()
{
    const QString current = currentSettingName();
    if (current.isEmpty())
        return;
    if (!QuestMsg(
            _(QStringLiteral("Opravdu si přejete zrušit nastavení řazení/skupinování s názvem: \"%1\" ?")).arg(current),
            false))
        return;
    ordGrpSettings->deletetSetting(current);
    const QList<QListWidgetItem*> items = ListBoxSettings->findItems(current, Qt::MatchExactly);
    if (!items.isEmpty())
        delete items.first();
    // The deletion has made the first remaining setting current, so the row and the fields are
    // read afresh. When none remains the row is -1 and both field lists are emptied.
    QStringList names;
    const int now = ordGrpSettings->getListOfSettings(names);
    ListBoxSettings->setCurrentRow(now);
    fillFieldLists();
}

void TOrderAndGroupingEditorForm::settingClicked(int row)
{
    QListWidgetItem* item = ListBoxSettings->item(row);
    if (!item)
        return;
    // Must come before the switch. If A is shown and B is clicked, storing after setCurrentSetting
    // would write A's fields into B.
    storeEdits();
    ordGrpSettings->setCurrentSetting(item->text());
    ListBoxSettings->setCurrentRow(row);
    fillFieldLists();
}

// The dragged rows are the selected ones, so a drop does the same as the ">" button: the fields go
// to the end, wherever they were dropped.
void TOrderAndGroupingEditorForm::dropOnSelected(QListWidget* source)
{
    if (source == ListBoxAvailableFields)
        insertSelected();
}

// Does the same as the "<" button, so the fields return to their place in the data set's order and
// not to the drop position.
void TOrderAndGroupingEditorForm::dropOnAvailable(QListWidget* source)
{
    if (source == ListBoxSelectedFields)
        removeSelected();
}
