/*
 * Edits a meal plan as a record with a grid of its items, one row per day of the plan and one
 * column per orderable meal type, and lists the plans in a browser. The record goes through the
 * usual post of the base class, but a double click in the grid writes an item to the database at
 * once. Items need the plan's Id, so a new plan shows a button instead of the grid until it is
 * posted. loadedPlanId remembers which plan the grid was built for, and both recordChanged and
 * DataGridDblClick rely on it.
 */
#include "domain/ordering/ui/F_StravovaciPlan.h"

#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Names the items' table when rights are asked and in the messages that refuse them.
const QString kItems = QStringLiteral("PolozkaStravovacihoPlanu");

TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Gives the labels of the day rows, and through their count the number of days in the plan. The
// label at position i belongs to IndexDne i + 1, and the remainder after division by 7 picks the
// weekday, so day 1 is Monday and day 7 gives 0, Sunday. Kind 0 always has 14 rows and ignores
// perioda; kind 1 counts it in weeks, so 3 gives 21 rows; kind 2 counts it in days, so 10 gives
// the rows 1 to 10. Any other kind has no rows.
QStringList rowLabels(int typ, int perioda)
{
    static const char* const week[] = { "Neděle", "Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota" };
    QStringList labels;
    switch (typ) {
    case 0:
        labels << QStringLiteral("Lichý Po");
        for (int d = 2; d <= 7; ++d)
            labels << QString::fromUtf8(week[d % 7]);
        labels << QStringLiteral("Sudý Po");
        for (int d = 2; d <= 7; ++d)
            labels << QString::fromUtf8(week[d % 7]);
        break;
    case 1:
        for (int r = 1; r <= perioda * 7; ++r)
            labels << QString::fromUtf8(week[r % 7]);
        break;
    case 2:
        for (int r = 1; r <= perioda; ++r)
            labels << QString::number(r);
        break;
    default:
        break;
    }
    return labels;
}

} // namespace

// ---------------------------------------------------------------- the form

TStravovaciPlanFormular::TStravovaciPlanFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Stravovací plán"));
    QL_TypPlanu = CodeListQuery("QL_TypPlanu", QStringLiteral("SELECT * FROM S_TypStravovacihoPlanu ORDER BY Kod"));
    QL_TypPlanu->LockType = ltReadOnly;
    DS_TypPlanu = std::make_unique<TDataSource>(QL_TypPlanu.get());
    // The IdPlanu parameter is filled in by rebuildGrid each time before the query is opened.
    Q_PolozkyPlanu = CodeListQuery("Q_PolozkyPlanu",
        QStringLiteral("SELECT * FROM PolozkaStravovacihoPlanu WHERE IdPlanu = :IdPlanu ORDER BY IndexDne"));
    Q_PolozkyPlanu->LockType = ltReadOnly;
    // A type without the flag counts as orderable.
    Q_TypyJidel = CodeListQuery("Q_TypyJidel",
        QStringLiteral("SELECT Kod FROM TypDennihoJidla WHERE COALESCE(ObjednavkyNepovoleny, 0) = 0 ORDER BY Poradi"));
    Q_TypyJidel->LockType = ltReadOnly;

    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    DBT_Popis = new TDBText(HeaderPanel);
    DBT_Popis->setObjectName(QStringLiteral("DBT_Popis"));
    DBT_Popis->setDataSource(DataSource);
    DBT_Popis->setDataField(QStringLiteral("Popis"));
    header->addWidget(DBT_Popis, 1);

    auto* page = new QVBoxLayout(TabSheetForm);
    auto* form = new QFormLayout;
    DBE_Popis = new TDBEdit(TabSheetForm);
    DBE_Popis->setObjectName(QStringLiteral("DBE_Popis"));
    DBE_Popis->setDataSource(DataSource);
    DBE_Popis->setDataField(QStringLiteral("Popis"));
    form->addRow(QStringLiteral("Popis"), DBE_Popis);
    DBC_Typ = new TDBLookupComboBox(TabSheetForm);
    DBC_Typ->setObjectName(QStringLiteral("DBC_Typ"));
    DBC_Typ->setDataSource(DataSource);
    DBC_Typ->setDataField(QStringLiteral("Typ"));
    DBC_Typ->setListSource(DS_TypPlanu.get());
    DBC_Typ->setKeyField(QStringLiteral("Kod"));
    DBC_Typ->setListField(QStringLiteral("Popis"));
    form->addRow(QStringLiteral("Typ"), DBC_Typ);
    auto* period = new QHBoxLayout;
    DBE_Perioda = new TDBEdit(TabSheetForm);
    DBE_Perioda->setObjectName(QStringLiteral("DBE_Perioda"));
    DBE_Perioda->setDataSource(DataSource);
    DBE_Perioda->setDataField(QStringLiteral("Perioda"));
    DBE_Perioda->setMaximumWidth(60);
    L_PeriodaInfo = new QLabel(TabSheetForm);
    L_PeriodaInfo->setObjectName(QStringLiteral("L_PeriodaInfo"));
    period->addWidget(DBE_Perioda);
    period->addWidget(L_PeriodaInfo, 1);
    form->addRow(QStringLiteral("Perioda"), period);
    DBC_Individualni = new TDBCheckBox(TabSheetForm);
    DBC_Individualni->setObjectName(QStringLiteral("DBC_Individualni"));
    DBC_Individualni->setText(QStringLiteral("Individuální"));
    DBC_Individualni->setValueChecked(QStringLiteral("1"));
    DBC_Individualni->setValueUnchecked(QStringLiteral("0"));
    DBC_Individualni->setDataSource(DataSource);
    DBC_Individualni->setDataField(QStringLiteral("Individualni"));
    // The flag is only shown here; NovyIndividualniPlan sets it when it creates the record.
    DBC_Individualni->setReadOnly(true);
    form->addRow(QString(), DBC_Individualni);
    page->addLayout(form);

    DataGrid = new QTableWidget(TabSheetForm);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->verticalHeader()->setDefaultSectionSize(18);
    DataGrid->verticalHeader()->hide();
    DataGrid->horizontalHeader()->hide();
    // The filter lets the form post pending edits when the grid receives focus, see eventFilter.
    DataGrid->installEventFilter(this);
    connect(DataGrid, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int column) { RunGuardedAction([this, row, column] { DataGridDblClick(row, column); }); });
    page->addWidget(DataGrid, 1);
    B_Dale = new QPushButton(QStringLiteral("Dále ..."), TabSheetForm);
    B_Dale->setObjectName(QStringLiteral("B_Dale"));
    connect(B_Dale, &QPushButton::clicked, this, [this] { RunGuardedAction([this] { B_DaleClick(); }); });
    page->addWidget(B_Dale, 0, Qt::AlignLeft);
    page->addStretch(0);

    // A null field stands for a change of the whole record, such as a move to another one. Of the
    // single fields only Typ matters here, since the hint and the state of the Perioda box depend
    // on it.
    m_dataHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* field) {
        if (!field || field->FieldName().compare(QStringLiteral("Typ"), Qt::CaseInsensitive) == 0)
            RunGuardedAction([this] { recordChanged(); });
    });
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) { showGridOrDale(); });
}

TStravovaciPlanFormular::~TStravovaciPlanFormular()
{
    // Both handlers capture this form, so they are removed before its parts are destroyed.
    if (DataSource) {
        DataSource->OnDataChange.remove(m_dataHandler);
        DataSource->OnStateChange.remove(m_stateHandler);
    }
    // DS_TypPlanu is a member and is gone before the base class deletes the combo box, which
    // therefore has to drop it now.
    DBC_Typ->setListSource(nullptr);
}

// Runs an action started by a Qt signal or event and turns a std::exception into a message,
// because exceptions must not travel through Qt's event handling.
void TStravovaciPlanFormular::RunGuardedAction(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// Returns 0 when there is no stored plan to attach items to: no open data set, an empty one, a
// null Id, or a record still being inserted. The last holds even after postCurrentRecord has
// filled in the Id, until the insert is done.
int TStravovaciPlanFormular::planId() const
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->State() == dsInsert)
        return 0;
    TField* id = ds->FindField(QStringLiteral("Id"));
    return id && !id->IsNull() ? id->AsInteger() : 0;
}

void TStravovaciPlanFormular::FormShow()
{
    TAbstractBrowserMultiPageForm::FormShow();
    RunGuardedAction([this] {
        if (QL_TypPlanu->Connection() && !QL_TypPlanu->Active())
            QL_TypPlanu->Open();
        // Should the reading in rebuildGrid fail, the 0 stays and double clicks do nothing. After
        // a successful rebuild the Id matches again, so recordChanged does not build the grid a
        // second time.
        loadedPlanId = 0;
        rebuildGrid();
        recordChanged();
        showGridOrDale();
    });
}

void TStravovaciPlanFormular::recordChanged()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    // The previous record may have been of kind 0, which disables the box, so it is enabled again
    // before the kind is looked at.
    DBE_Perioda->setEnabled(true);
    TField* typ = ds->FindField(QStringLiteral("Typ"));
    // A missing or null kind becomes -1 and ends in the default branch with no hint.
    switch (typ && !typ->IsNull() ? typ->AsInteger() : -1) {
    case 0:
        L_PeriodaInfo->setText(QStringLiteral("(plán se bude automaticky opakovat po dvou týdnech)"));
        // rowLabels ignores the period for this kind, so there is nothing to enter.
        DBE_Perioda->setEnabled(false);
        break;
    case 1:
        L_PeriodaInfo->setText(QStringLiteral("(zadejte po kolika týdnech se bude plán opakovat)"));
        break;
    case 2:
        L_PeriodaInfo->setText(
            QStringLiteral("(zadejte po kolika dnech se bude plán opakovat - například 7 pro týdenní plán)"));
        break;
    default:
        L_PeriodaInfo->clear();
    }
    // Only a move to another plan rebuilds the grid here. A changed Typ of the same plan updates
    // the hint at once, while the rows follow after the post.
    if (planId() != loadedPlanId)
        rebuildGrid();
}

void TStravovaciPlanFormular::showGridOrDale()
{
    TCustomADODataSet* ds = mainDataSet();
    // A new plan has no Id for its items until it is posted.
    const bool inserting = ds && ds->Active() && ds->State() == dsInsert;
    DataGrid->setVisible(!inserting);
    B_Dale->setVisible(inserting);
}

// Builds the whole grid anew from the current record and the database. Typ and Perioda give the
// rows, the orderable meal types the columns, and the plan's items the cell texts. Row 0 holds the
// meal type codes and column 0 the day labels, so a grid row equals its IndexDne: in a plan of
// kind 0, row 9 is the Tuesday of the second week.
void TStravovaciPlanFormular::rebuildGrid()
{
    TCustomADODataSet* ds = mainDataSet();
    int typ = -1, perioda = 0;
    if (ds && ds->Active() && !ds->IsEmpty()) {
        TField* t = ds->FindField(QStringLiteral("Typ"));
        TField* p = ds->FindField(QStringLiteral("Perioda"));
        typ = t && !t->IsNull() ? t->AsInteger() : -1;
        // A negative period counts as 0, so the row count never drops below the heading row.
        perioda = p && !p->IsNull() ? std::max(0, p->AsInteger()) : 0;
    }
    const QStringList rows = rowLabels(typ, perioda);
    QStringList types;
    if (Q_TypyJidel->Connection()) {
        // The query is reopened on each rebuild, so that changes in the meal types show up as
        // columns.
        Q_TypyJidel->Close();
        Q_TypyJidel->Open();
        for (Q_TypyJidel->First(); !Q_TypyJidel->Eof(); Q_TypyJidel->Next())
            types << Q_TypyJidel->FieldByName(QStringLiteral("Kod")).AsString();
    }
    DataGrid->clear();
    DataGrid->setRowCount(rows.size() + 1);
    DataGrid->setColumnCount(types.size() + 1);
    // The table's own headers are hidden, so headings are ordinary cells with a grey background.
    // The table takes ownership of the items.
    auto fixed = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setBackground(QColor(0xD4, 0xD0, 0xC8));
        return item;
    };
    DataGrid->setItem(0, 0, fixed(QString()));
    for (int c = 0; c < types.size(); ++c)
        DataGrid->setItem(0, c + 1, fixed(types.at(c)));
    // Every cell gets an item, even an empty one, because the loop below and DataGridDblClick use
    // the result of item() without a null check.
    for (int r = 0; r < rows.size(); ++r) {
        DataGrid->setItem(r + 1, 0, fixed(rows.at(r)));
        for (int c = 0; c < types.size(); ++c)
            DataGrid->setItem(r + 1, c + 1, new QTableWidgetItem());
    }
    const int id = planId();
    if (id > 0 && Q_PolozkyPlanu->Connection()) {
        Q_PolozkyPlanu->Close();
        Q_PolozkyPlanu->Parameters().ParamByName(QStringLiteral("IdPlanu")).Value = id;
        Q_PolozkyPlanu->Open();
        for (Q_PolozkyPlanu->First(); !Q_PolozkyPlanu->Eof(); Q_PolozkyPlanu->Next()) {
            const int index = Q_PolozkyPlanu->FieldByName(QStringLiteral("IndexDne")).AsInteger();
            // Items outside the rows of the present kind and period stay unseen.
            if (index <= 0 || index > rows.size())
                continue;
            const QString type = Q_PolozkyPlanu->FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
            const QString offer = Q_PolozkyPlanu->FieldByName(QStringLiteral("CisloNabidky")).AsString();
            const int count = Q_PolozkyPlanu->FieldByName(QStringLiteral("Pocet")).AsInteger();
            // An item whose meal type has no column, for example one that may no longer be
            // ordered, matches nothing and is not shown.
            for (int c = 0; c < types.size(); ++c) {
                if (types.at(c) != type)
                    continue;
                QTableWidgetItem* cell = DataGrid->item(index, c + 1);
                // The offer number is repeated once per piece and added to what the cell already
                // holds: a cell with "1" and an item with offer 2 and count 2 give "1, 2, 2".
                QStringList shown = cell->text().isEmpty() ? QStringList() : cell->text().split(QStringLiteral(", "));
                for (int n = 0; n < count; ++n)
                    shown << offer;
                cell->setText(shown.join(QStringLiteral(", ")));
            }
        }
    }
    // Set last, once the cells really show this plan; it is 0 for a record not yet stored.
    loadedPlanId = id;
}

// Switches a cell between empty and filled. If the database holds any items for the day and meal
// type, all of them are deleted, whatever their offers and counts; otherwise one piece of offer 1
// is inserted. Headings and plans without an Id are ignored.
void TStravovaciPlanFormular::DataGridDblClick(int row, int column)
{
    if (row < 1 || column < 1 || loadedPlanId <= 0)
        return;
    TADOConnection* c = connection();
    if (!c)
        return;
    // The heading cell holds the code itself, so its text serves as the key in all three
    // statements.
    const QString type = DataGrid->item(0, column)->text();
    TADOQuery q;
    q.setConnection(c);
    q.LockType = ltReadOnly;
    q.SQL().setText(QStringLiteral("SELECT * FROM PolozkaStravovacihoPlanu WHERE IdPlanu = :IdPlanu AND IndexDne = "
                                   ":IndexDne AND TypDennihoJidla = :Typ ORDER BY CisloNabidky"));
    q.Parameters().ParamByName(QStringLiteral("IdPlanu")).Value = loadedPlanId;
    q.Parameters().ParamByName(QStringLiteral("IndexDne")).Value = row;
    q.Parameters().ParamByName(QStringLiteral("Typ")).Value = type;
    // The decision rests on the table's present content, not on the cell text, which may be older.
    q.Open();
    TSecurity* sec = security();
    // Items are written at once, outside the record's post: the rights on
    // the items' table are asked here.
    if (!q.IsEmpty()) {
        if (sec && !sec->getRightTableDelete(kItems))
            throw Exception(Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { kItems }));
        c->Execute(QStringLiteral("DELETE FROM PolozkaStravovacihoPlanu WHERE IdPlanu = ? AND IndexDne = ? AND "
                                  "TypDennihoJidla = ?"),
            { loadedPlanId, row, type });
        // The cell is changed only after the statement succeeded; an exception leaves it as it
        // was.
        DataGrid->item(row, column)->setText(QString());
        return;
    }
    if (sec && !sec->getRightTableInsert(kItems))
        throw Exception(
            Format(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { kItems }));
    c->Execute(QStringLiteral("INSERT INTO PolozkaStravovacihoPlanu (IdPlanu, IndexDne, TypDennihoJidla, CisloNabidky, "
                              "Pocet) VALUES (?, ?, ?, 1, 1)"),
        { loadedPlanId, row, type });
    DataGrid->item(row, column)->setText(QStringLiteral("1"));
}

void TStravovaciPlanFormular::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->Active() && ds->State() == dsInsert && connection()) {
        // The new plan's number is taken and stored by its insert.
        InsertWithNextSerialNumber(*connection(), QStringLiteral("StravovaciPlan"), QStringLiteral("Id"), {},
            [&](int id) {
                // The Id has to be in the record before the base class posts it, since the insert
                // stores both together.
                ds->FieldByName(QStringLiteral("Id")).setAsInteger(id);
                TAbstractBrowserMultiPageForm::postCurrentRecord();
            });
        return;
    }
    TAbstractBrowserMultiPageForm::postCurrentRecord();
}

// The post may have changed Typ or Perioda while the Id stayed the same, which recordChanged does
// not notice, so the grid is rebuilt here in any case.
void TStravovaciPlanFormular::afterPostAction()
{
    TAbstractBrowserMultiPageForm::afterPostAction();
    rebuildGrid();
    showGridOrDale();
}

// Posts the new plan so that it gets its Id, then builds the grid for that Id and shows it in
// place of the button.
void TStravovaciPlanFormular::B_DaleClick()
{
    postCurrentRecord();
    rebuildGrid();
    showGridOrDale();
}

// Entering the grid stores the unsaved record first, because a double click writes items straight
// to the database and the rows should match the stored kind and period. The event is then passed
// on as usual.
bool TStravovaciPlanFormular::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DataGrid && event->type() == QEvent::FocusIn) {
        TCustomADODataSet* ds = mainDataSet();
        if (ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert))
            RunGuardedAction([this] {
                postCurrentRecord();
                rebuildGrid();
            });
    }
    return TAbstractBrowserMultiPageForm::eventFilter(watched, event);
}

// The form lives only for this call and is deleted when showBrowserForm returns; the data set Q
// stays with the caller.
void TStravovaciPlanFormular::EditujPlan(QWidget* AOwner, TGConfigurationContainer* ACcf, TCustomADODataSet* Q)
{
    std::unique_ptr<TStravovaciPlanFormular> form(TAbstractBrowserForm::Create<TStravovaciPlanFormular>(AOwner, ACcf, Q));
    form->showBrowserForm(bfEditRecord);
}

// Creates an individual plan with the given description, lets the user edit it and returns its Id,
// or 0 if none was stored. The query starts with no rows on purpose, so whatever it holds after
// the editing was added through it.
int TStravovaciPlanFormular::NovyIndividualniPlan(QWidget* AOwner, const QString& popis, TGConfigurationContainer* ACcf)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return 0;
    TADOQuery q(QStringLiteral("Q_NovyPlan"));
    q.setConnection(dm->Connection.get());
    q.SQL().setText(QStringLiteral("SELECT * FROM StravovaciPlan WHERE 0 = 1"));
    dm->openWithReference(q);
    // Declared after q and so destroyed before it, this releases the query on every way out,
    // including an exception. Its destructor swallows errors, because one thrown during unwinding
    // would end the program.
    struct TRelease {
        TAbstractDataModule* dm;
        TADOQuery& q;
        ~TRelease()
        {
            try {
                dm->closeWithReference(q);
            } catch (...) {
            }
        }
    } release { dm, q };
    q.Append();
    q.FieldByName(QStringLiteral("Popis")).setAsString(popis);
    q.FieldByName(QStringLiteral("Individualni")).setAsInteger(1);
    EditujPlan(AOwner, ACcf, &q);
    // A record still being edited was not posted by the form, so it is dropped. For a new plan
    // this leaves the query empty and the result is 0.
    if (q.State() == dsInsert || q.State() == dsEdit)
        q.Cancel();
    if (q.IsEmpty())
        return 0;
    q.Last();
    return q.FieldByName(QStringLiteral("Id")).AsInteger();
}

// ---------------------------------------------------------------- the list

TStravovaciPlanBrowser::TStravovaciPlanBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Stravovací plány"));
}

// The query is created on the first call and owned by the browser; later calls return the same
// one.
TCustomADODataSet* TStravovaciPlanBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery)
        m_ownedQuery = CodeListQuery("Q_StravovaciPlan", QStringLiteral("SELECT * FROM StravovaciPlan"));
    return m_ownedQuery.get();
}

TBrowserFormClass TStravovaciPlanBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TStravovaciPlanFormular>();
}
