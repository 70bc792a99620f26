/*
 * Lets the user pick a row from a modal list and writes that row's key into a foreign key field.
 * Each showLookupBrowser builds the list through createCustom, naming the fields to hand back, and
 * runLookup positions and runs it. A_OKExecute keeps the values of the current row and closes with
 * mrOk; the caller compares them with the old key and, if they differ, puts the record into edit
 * and assigns them without posting. Records edited inside the list are reported apart from the
 * choice, so dependent data is reopened even after a cancel.
 */
#include "frame/LookBrws.h"

#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kMethod = QStringLiteral("TLookUpClientServerBrowser.showLookupBrowser");

// Throws in every case, so the code after a failed check can rely on the tested condition without
// an else branch.
[[noreturn]] void argumentError(const QString& detail)
{
    throw Exception(Format(QStringLiteral("Chyba v metodě %s !"), { kMethod }) + QStringLiteral("\r") + detail);
}

// Trims the names and drops empty ones: " ID ; ;Code" gives "ID" and "Code". An empty text gives
// an empty list, which A_OKExecute takes as a request for the first field.
QStringList namesOf(const QString& list)
{
    QStringList out;
    for (const QString& n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// One value for one name, a list for several.
QVariant valuesOf(const TCustomADODataSet& ds, const QStringList& names)
{
    if (names.size() == 1)
        return ds.FieldByName(names.constFirst()).Value();
    // The order of the names is kept, because the caller assigns the chosen values to the key
    // fields by position.
    QVariantList values;
    for (const QString& n : names)
        values << ds.FieldByName(n).Value();
    return values;
}

// Two nulls are equal and a null differs from any value. The nulls are tested first because a
// plain == compares contents and need not tell a null from a zero or an empty text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

// A record already being edited or inserted keeps its state, so the new key joins the changes the
// user has pending in it.
void putIntoEdit(TCustomADODataSet* ds)
{
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
}

// Each user keeps one layout, filter and ordering per looked-up table.
TGConfigurationContainer* lookupSettings()
{
    // Any missing link in this chain gives null, and the list is then created without a settings
    // container.
    const TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->userSettingCCF)
        return nullptr;
    return NeedChildContainer(dm->security->userSettingCCF, QStringLiteral("LookupBrowsers"));
}

} // namespace

TLookUpClientServerBrowser::TLookUpClientServerBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TCustomArguments& arguments,
    std::unique_ptr<TBrowserExtraData> extra, const QString& _resultFields)
    // Made without an owner, so that it never becomes a child window of the
    // main window; the owner is set right after.
    : TCustomClientServerBrowser(nullptr, _ccf, _IDParameter, _extraData, arguments, std::move(extra))
    , resultFields(_resultFields)
{
    // The flag has to be passed here: setParent without it would turn the form into a widget
    // embedded in the owner instead of a window of its own.
    if (AOwner)
        setParent(AOwner, Qt::Dialog);
    setWindowTitle(QStringLiteral("Seznam pro výběr"));
    setVisible(false);
    MainMenuGroup->menuAction()->setVisible(false);
    // Runs last, since it rearranges the layout and the grid that the base constructor has already
    // made.
    buildLookupComponents();
}

TLookUpClientServerBrowser::~TLookUpClientServerBrowser() = default;

// The actions hold the shortcuts and the handlers, and the buttons merely trigger them, so key and
// button take the same path. Texts and tool tips are copied once; a later change to an action does
// not reach its button.
void TLookUpClientServerBrowser::buildLookupComponents()
{
    A_OK = new QAction(QStringLiteral("&Výběr"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    // Qt tells the main Return key from the Enter key of the keypad, so both are listed.
    A_OK->setShortcuts({ QKeySequence(Qt::Key_F12), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    A_OK->setToolTip(QStringLiteral("Vybrat akt záznam a zavřít formulář"));
    addAction(A_OK);
    connect(A_OK, &QAction::triggered, this, [this] { A_OKExecute(); });
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Cancel->setToolTip(QStringLiteral("Zavřít formulář bez výběru"));
    addAction(A_Cancel);
    connect(A_Cancel, &QAction::triggered, this, [this] { A_CancelExecute(); });

    ButtonsPanel = new QFrame(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    ButtonsPanel->setFixedWidth(86);
    // The selector matches the object name set above, which keeps the colour on the panel itself
    // and off the buttons inside it.
    ButtonsPanel->setStyleSheet(
        QStringLiteral("QFrame#ButtonsPanel { background-color: %1; }").arg(ColorToQColor(14997709).name()));
    auto* buttons = new QVBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(4, 8, 4, 8);
    B_OK = new QPushButton(A_OK->text(), ButtonsPanel);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setToolTip(A_OK->toolTip());
    B_Cancel = new QPushButton(A_Cancel->text(), ButtonsPanel);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setToolTip(A_Cancel->toolTip());
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    buttons->addStretch();

    // The panel stands right of everything under the tool bar.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // Taking item 0 until none is left keeps the order. The new row may join ClientLayout only
    // after this loop, or it would be moved into its own content.
    while (ClientLayout->count() > 0) {
        QLayoutItem* item = ClientLayout->takeAt(0);
        content->addItem(item);
    }
    row->addLayout(content, 1);
    row->addWidget(ButtonsPanel);
    ClientLayout->addLayout(row, 1);

    // A double click chooses the row unless it was on a title.
    disconnect(DBGrid, &TDBGrid::DblClick, this, nullptr);
    // The earlier connections to this form were removed first; otherwise one double click would
    // run the old handler as well as this one.
    connect(DBGrid, &TDBGrid::DblClick, this, [this] {
        lastMouseClickY = -1;
        if (lastClickedTitleOfColumn) {
            TColumn* column = lastClickedTitleOfColumn;
            // Cleared before the ordering, so that the next double click on a row is not taken for
            // one on the title again.
            lastClickedTitleOfColumn = nullptr;
            orderByColumn(column);
            return;
        }
        A_OKExecute();
    });
}

// Passes a table name and field list, while the other overload passes a dataset. The callers here
// put the returned pointer into a unique_ptr at once.
TLookUpClientServerBrowser* TLookUpClientServerBrowser::createCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _tableName, const QString& _tableFields, const QString& _BDGridFields,
    const TBrowserFormClass& _browserFormClass, const QString& _resultFields)
{
    TCustomArguments a;
    a.tableName = _tableName;
    a.tableFields = _tableFields;
    a.BDGridFields = _BDGridFields;
    a.browserFormClass = _browserFormClass;
    return createWith<TLookUpClientServerBrowser>(AOwner, _ccf, a, _resultFields);
}

TLookUpClientServerBrowser* TLookUpClientServerBrowser::createCustom(QWidget* AOwner, TGConfigurationContainer* _ccf,
    TCustomADODataSet* _dataSet, const QString& _BDGridFields, const TBrowserFormClass& _browserFormClass,
    const QString& _resultFields)
{
    TCustomArguments a;
    a.dataSet = _dataSet;
    a.BDGridFields = _BDGridFields;
    a.browserFormClass = _browserFormClass;
    return createWith<TLookUpClientServerBrowser>(AOwner, _ccf, a, _resultFields);
}

void TLookUpClientServerBrowser::FormShow()
{
    TCustomClientServerBrowser::FormShow();
    try {
        const TGConfigurationContainer* ws = ccf ? ccf->currentFindElement(QStringLiteral("WindowState")) : nullptr;
        // The flag is added to the present state, so other state bits survive. A missing container
        // or value counts as not maximized.
        if (ws && ws->currentGetBooleanDefault(QStringLiteral("Maximized"), false))
            setWindowState(windowState() | Qt::WindowMaximized);
    } catch (const std::exception&) {
        // A damaged placement leaves the window as it is.
    }
}

// The current record is posted before its values are read, so the result reflects the row after
// that step. A closed or empty list still ends with mrOk but leaves the result null, which
// chooseForeignKey then writes as a cleared key.
void TLookUpClientServerBrowser::A_OKExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    postCurrentRecord();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const QStringList names = namesOf(resultFields);
        // Without named result fields the first field of the dataset is the result, as when
        // showLookupBrowser gets no key field.
        if (names.isEmpty())
            FResultFieldsValues = ds->Fields()[0]->Value();
        else
            FResultFieldsValues = valuesOf(*ds, names);
    }
    done(mrOk);
}

void TLookUpClientServerBrowser::A_CancelExecute()
{
    done(mrCancel);
}

// Returns null for every outcome but mrOk. As a null can also be the chosen value, callers test
// the browser's result() too, and must keep the browser alive until then.
QVariant TLookUpClientServerBrowser::runLookup(
    TLookUpClientServerBrowser* browser, const QString& keyFieldNames, const QVariant& currentValue, bool& changedData)
{
    TCustomADODataSet* ds = browser->mainDataSet();
    {
        // The inner block ends the wait cursor before the dialog opens.
        TWaitCursor hourglass;
        if (ds && ds->Active() && !currentValue.isNull())
            ds->Locate(keyFieldNames, currentValue);
    }
    // Matters for the Ctrl path: if the edit changes nothing, A_OKExecute is not run, the result
    // stays mrNone and the foreign key is left alone.
    browser->setResult(mrNone);
    int result = mrNone;
    // Edits the located record without showing the list. A null key has no record to edit, so the
    // list opens even with Ctrl held.
    if (IsCtrlKeyDown() && !currentValue.isNull()) {
        browser->editRecord();
        if (browser->dataSetChanged())
            browser->A_OKExecute();
        result = browser->result();
    } else {
        result = DialogService().execDialog(browser, mrCancel, browser->windowTitle());
    }
    changedData = browser->dataSetChanged();
    return result == mrOk ? browser->resultFieldsValues() : QVariant();
}

// The one key name serves both to locate the current row and as the result field, so the chosen
// value can be compared directly with the foreign key.
bool TLookUpClientServerBrowser::showLookupBrowser(QWidget* _owner, const QString& _formCaption,
    TField* _foreignKeyField, const QString& _tableName, const QString& _lookupKeyFieldName,
    const TBrowserFormClass& _browserFormClass, const QString& _tableFieldsNames, const QString& _BDGridFieldsNames,
    TCustomADODataSet* _dependentDataSet)
{
    std::unique_ptr<TLookUpClientServerBrowser> browser(createCustom(_owner, lookupSettings(), _tableName,
        _tableFieldsNames, _BDGridFieldsNames, _browserFormClass, _lookupKeyFieldName));
    return chooseForeignKey(
        std::move(browser), _formCaption, _lookupKeyFieldName, _foreignKeyField, _dependentDataSet);
}

// Owns the browser until it returns; the chosen value is held in a variant of its own.
bool TLookUpClientServerBrowser::chooseForeignKey(std::unique_ptr<TLookUpClientServerBrowser> browser,
    const QString& formCaption, const QString& keyFieldName, TField* foreignKeyField,
    TCustomADODataSet* dependentDataSet)
{
    if (!formCaption.isEmpty())
        browser->setWindowTitle(formCaption);
    bool changedData = false;
    const QVariant chosen = runLookup(browser.get(), keyFieldName, foreignKeyField->Value(), changedData);
    if (changedData) {
        // The field may itself be the look-up field or just the key behind one; the look-up
        // dataset is reopened to show the edited records. The dependent dataset is skipped below
        // if it is that same one.
        TField* lookupField = foreignKeyField->Lookup() ? foreignKeyField : FindLookupFieldOfKeyField(foreignKeyField);
        TCustomADODataSet* reopened = ReopenLookupDataSetOfField(lookupField);
        if (dependentDataSet && dependentDataSet != reopened)
            ReopenDataSet(*dependentDataSet, false, false);
    }
    // Choosing the same key again stops here, before the record would be put into edit for
    // nothing.
    if (browser->result() != mrOk || sameValue(chosen, foreignKeyField->Value()))
        return false;
    putIntoEdit(foreignKeyField->DataSet());
    foreignKeyField->setValue(chosen);
    return true;
}

bool TLookUpClientServerBrowser::showLookupBrowser(QWidget* _owner, const QString& _formCaption,
    TField* _foreignKeyField, TCustomADODataSet* _lookupDataSet, TField* _lookupKeyField,
    const TBrowserFormClass& _browserFormClass, const QString& _BDGridFieldsNames, TCustomADODataSet* _dependentDataSet)
{
    // The cast also yields null for a null pointer, so a missing dataset ends in the same error.
    if (!dynamic_cast<TADOQuery*>(_lookupDataSet))
        argumentError(QStringLiteral("Předaný lookup dataSet (parametr _lookupDataSet) není tupu TADOQuery!"));
    const QString keyName = _lookupKeyField ? _lookupKeyField->FieldName() : QString();
    std::unique_ptr<TLookUpClientServerBrowser> browser(
        createCustom(_owner, lookupSettings(), _lookupDataSet, _BDGridFieldsNames, _browserFormClass, keyName));
    return chooseForeignKey(std::move(browser), _formCaption, keyName, _foreignKeyField, _dependentDataSet);
}

// KeyFields and LookupKeyFields are paired by position: with "A;B" and "X;Y", the chosen row's X
// goes into A and its Y into B.
bool TLookUpClientServerBrowser::showLookupBrowser(QWidget* _owner, const QString& _formCaption, TField* _lookupField,
    const TBrowserFormClass& _browserFormClass, const QString& _BDGridFieldsNames, TCustomADODataSet* _dependentDataSet)
{
    if (!_lookupField || !_lookupField->LookupDataSet)
        argumentError(QStringLiteral("Předané lookup pole (parametr _lookupField) nemá přiřazený lookupDataSet!"));
    if (!dynamic_cast<TADOQuery*>(_lookupField->LookupDataSet))
        argumentError(QStringLiteral("Vlastnost LookupDataSet předaného lookup pole (parametr _lookupField) nemá "
                                     "přiřazený dataSet typu TADOQuery!"));
    TCustomADODataSet* owner = _lookupField->DataSet();
    const QStringList keyNames = namesOf(_lookupField->KeyFields);
    const QVariant current = valuesOf(*owner, keyNames);
    std::unique_ptr<TLookUpClientServerBrowser> browser(createCustom(_owner, lookupSettings(),
        _lookupField->LookupDataSet, _BDGridFieldsNames, _browserFormClass, _lookupField->LookupKeyFields));
    if (!_formCaption.isEmpty())
        browser->setWindowTitle(_formCaption);
    bool changedData = false;
    // The Ctrl key edits at once when the look-up field shows a value.
    const QVariant shown = _lookupField->IsNull() ? QVariant() : current;
    QVariant chosen;
    {
        // Needed when the key has a value but the look-up field shows none: runLookup then gets a
        // null and would not position the list itself.
        TCustomADODataSet* ds = browser->mainDataSet();
        TWaitCursor hourglass;
        if (ds && ds->Active() && !current.isNull())
            ds->Locate(_lookupField->LookupKeyFields, current);
    }
    chosen = runLookup(browser.get(), _lookupField->LookupKeyFields, shown, changedData);
    if (changedData && _dependentDataSet) {
        _dependentDataSet->Close();
        _dependentDataSet->Open();
    }
    if (browser->result() != mrOk || sameValue(chosen, current))
        return false;
    putIntoEdit(owner);
    if (keyNames.size() == 1) {
        owner->FieldByName(keyNames.constFirst()).setValue(chosen);
    } else {
        // A null choice gives an empty list, and value(i) past its end gives an invalid variant,
        // so every key field is then cleared.
        const QVariantList values = chosen.toList();
        for (int i = 0; i < keyNames.size(); ++i)
            owner->FieldByName(keyNames.at(i)).setValue(values.value(i));
    }
    return true;
}
