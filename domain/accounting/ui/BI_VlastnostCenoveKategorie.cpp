/*
 * Shows the dated properties of a price category in a grid with a tabbed, read-only detail, and
 * the subsidy groups of the chosen property in a nested list. Rows form a chain in time: a new one
 * ends its predecessor, and deletion is allowed for a row without an end. The before-post and
 * before-delete hooks open a transaction, the after hooks finish the chain through runChainStep,
 * and the error handlers roll back. Entry and editing go through a wizard over the same dataset,
 * after which the list is read again and updateControls brings actions and tabs into line.
 */
#include "domain/accounting/ui/BI_VlastnostCenoveKategorie.h"

#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/accounting/CenoveKategorie.h"
#include "domain/accounting/ui/BankUi.h"
#include "domain/accounting/ui/F_Pruvodce_NastaveniCenoveKategorie.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace bankui;

namespace {

// Without a data module or its security object the table counts as readable; just an existing
// security object can refuse it.
bool readRight(const char* table)
{
    const TAbstractDataModule* dm = MainDataModule();
    return !dm || !dm->security || dm->security->getRightTableRead(QString::fromLatin1(table));
}

// A read-only edit of the row's field.
TDBEdit* addEdit(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    e->setReadOnly(true);
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    // The row counter belongs to the caller and moves on here, so the order of the calls is the
    // order on the page.
    grid->addWidget(e, row++, 1);
    return e;
}

// The field's value is matched against the texts "1" and "0". The caption is part of the box
// itself, so the control spans both grid columns.
TDBCheckBox* addCheck(
    QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field, const QString& caption,
    QWidget* parent)
{
    auto* c = new TDBCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(caption);
    c->setValueChecked(QStringLiteral("1"));
    c->setValueUnchecked(QStringLiteral("0"));
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    c->setReadOnly(true);
    grid->addWidget(c, row++, 0, 1, 2);
    return c;
}

// Joins two sources: the field of the current row supplies the code, and the list source turns it
// into the shown text. The list may still be closed when the control is made; initializeBrowser
// opens it later.
TDBLookupComboBox* addLookup(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, TDataSource* list, const char* key, const char* shown, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    c->setListSource(list);
    c->setKeyField(QString::fromLatin1(key));
    c->setListField(QString::fromLatin1(shown));
    c->setReadOnly(true);
    label->setBuddy(c);
    grid->addWidget(label, row, 0);
    grid->addWidget(c, row++, 1);
    return c;
}

std::unique_ptr<TADOQuery> listQuery(const char* name, const QString& sql, std::unique_ptr<TDataSource>* source)
{
    auto q = CodeListQuery(name, sql);
    // A null source pointer is for a query that feeds no control. Otherwise the source refers to
    // the query by plain pointer, and the caller owns both.
    if (source)
        *source = std::make_unique<TDataSource>(q.get());
    return q;
}

// Does nothing for a missing query, one already open or one without a connection. An error raised
// by the opening itself still reaches the caller, which is why the company list is opened inside
// its own try block.
void openQuietly(TADOQuery* q)
{
    if (!q || q->Active() || !q->Connection())
        return;
    q->Open();
}

} // namespace

// ---------------------------------------------------------------- validity text

QString PlatnostOdText(TDateTime value)
{
    // The day is dropped and the month padded to two digits: 1 March 2024 with the separator "."
    // reads "03.2024".
    const QDate d = DateOf(value);
    return QStringLiteral("%1%2%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(FormatSettings().DateSeparator)
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

// Reads back what PlatnostOdText writes and stores the first day of the month: "3.2024" with the
// separator "." becomes 1 March 2024. Blanks around the parts are accepted and an empty text
// clears the field. The field is assigned last, so refused input leaves its value as it was.
void SetPlatnostOdFromText(TField& field, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        field.Clear();
        return;
    }
    // Ends by throwing, so the code after a call to it can rely on the month and year being good.
    // The message names the field first and gives the reason on the next line.
    auto refuse = [&field](const QString& reason) {
        throw Exception(Format(_(QStringLiteral("Pole: %s má chybně nastaveno období!")), { field.DisplayLabel() })
            + QLatin1Char('\r') + reason);
    };
    // Any count of parts other than two leaves both flags false: "1.3.2024" splits into three and
    // is refused like text that is not a number.
    const QStringList words = trimmed.split(FormatSettings().DateSeparator);
    bool monthOk = false, yearOk = false;
    const int month = words.size() == 2 ? words.at(0).trimmed().toInt(&monthOk) : 0;
    const int year = words.size() == 2 ? words.at(1).trimmed().toInt(&yearOk) : 0;
    if (!monthOk || !yearOk)
        refuse(Format(_(QStringLiteral("Zadejte měsíc a rok oddělené znakem \"%s\".")),
            { QString(FormatSettings().DateSeparator) }));
    TDateTime first = 0;
    if (month < 1 || month > 12 || !TryEncodeDate(year, month, 1, first))
        refuse(_(QStringLiteral("Měsíc musí být číslo od 1 do 12.")));
    field.setAsDateTime(first);
}

// ---------------------------------------------------------------- subsidy groups

TCSBI_DotacniSkupina::TCSBI_DotacniSkupina(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Dotační skupiny"));
    HelpContext = 14540;
}

TCSBI_DotacniSkupina::~TCSBI_DotacniSkupina() = default;

// The query is made on the first call and the same one is returned later. Its three parameters
// carry the names of the key fields in the property row above, which is the master of this list.
TCustomADODataSet* TCSBI_DotacniSkupina::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = bankui::BrowserQuery(
            QStringLiteral("SELECT * FROM DotacniSkupina WHERE KodTypuRozdeleni = :KodTypuRozdeleni AND "
                           "CenovaKategorie = :CenovaKategorie AND PlatnostOd = :PlatnostOd ORDER BY ID"));
        q->Name = QStringLiteral("Q_DotacniSkupina");
        // The yes/no list lives as long as the query reading it.
        Q_AnoNe = q->addList("Q_AnoNe", QStringLiteral("SELECT kod, popis FROM S_AnoNe"));
        q->BeforePost.add([](TCustomADODataSet& ds) {
            // A post that does not go through the list's own post still gets a number.
            TField& key = ds.FieldByName(QStringLiteral("ID"));
            // A number already assigned by postCurrentRecord is kept, and an edited row keeps its
            // own because the state is then not dsInsert.
            if (ds.State() == dsInsert && key.IsNull())
                key.setAsInteger(
                    getNextRecordSerialNumber(*ds.Connection(), QStringLiteral("DotacniSkupina"), QStringLiteral("ID")));
        });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

void TCSBI_DotacniSkupina::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    // The two text fields look up the stored code in the yes/no list and show its description. The
    // grid uses them in place of the raw codes, so their names must match those in
    // createDBGridColumns.
    AddLookupField(ds, QStringLiteral("omezit_maxPocetDotaciText"), QStringLiteral("Omezit počet jídel ve skupině"),
        QStringLiteral("omezit_maxPocetDotaci"), Q_AnoNe, QStringLiteral("kod"), QStringLiteral("popis"));
    AddLookupField(ds, QStringLiteral("omezit_maxPocetInstanciText"), QStringLiteral("Omezit počet dotací ve dni"),
        QStringLiteral("omezit_maxPocetInstanci"), Q_AnoNe, QStringLiteral("kod"), QStringLiteral("popis"));
    struct TCaption {
        const char* field;
        const char* caption;
    };
    static const TCaption captions[] = { { "ID", "ID" }, { "KodTypuRozdeleni", "Typ rozdělení" },
        { "CenovaKategorie", "Cenová kategorie" }, { "PlatnostOd", "Platnost od" }, { "kod", "Kód" },
        { "omezit_maxPocetDotaci", "Omezit počet jídel ve skupině" },
        { "maxPocetDotaciDotacniSkup", "Max. počet jídel ve skupině" },
        { "omezit_maxPocetInstanci", "Omezit počet dotací ve dni" },
        { "maxPocetInstanciDotSkup", "Max. počet dotací ve dni" } };
    // Columns the table does not have are passed over. The captions hold Czech letters and are
    // therefore read as UTF-8, while the field names are plain ASCII.
    for (const TCaption& c : captions)
        if (TField* f = ds->FindField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.caption));
}

void TCSBI_DotacniSkupina::createDBGridColumns()
{
    // The key fields are left out, since they repeat the master row and the number is assigned by
    // the program.
    static const char* const fields[] = { "kod", "omezit_maxPocetDotaciText", "maxPocetDotaciDotacniSkup",
        "omezit_maxPocetInstanciText", "maxPocetInstanciDotSkup" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
    if (TColumn* kod = DBGrid->Columns().FindColumn(QStringLiteral("kod")))
        kod->setWidth(58);
}

void TCSBI_DotacniSkupina::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    getBrowserDataSet(); // the query owns the yes/no list
    openQuietly(Q_AnoNe);
    // The loop tests each action for null before hiding it. Adding and deleting are not in this
    // list and stay as the base class set them.
    for (QAction* a : { A_NewRecordFromCopy, A_EditRecord, A_OrderSetting, A_FilterSetting, A_ColumnsSetting,
             A_Reports, A_Exports })
        if (a)
            a->setVisible(false);
}

void TCSBI_DotacniSkupina::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    // The query selects by these three fields, so a new group must carry the master's values or it
    // would be missing from the list once that is read again. With a closed or empty master they
    // are left unset.
    if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty())
        for (const char* f : { "KodTypuRozdeleni", "CenovaKategorie", "PlatnostOd" })
            ds->FieldByName(QString::fromLatin1(f)).setValue(master->FieldByName(QString::fromLatin1(f)).Value());
    // Starting at 0 instead of null gives the two lookup texts a code to search for from the
    // beginning.
    for (const char* f : { "omezit_maxPocetDotaci", "omezit_maxPocetInstanci" })
        ds->FieldByName(QString::fromLatin1(f)).setAsInteger(0);
}

void TCSBI_DotacniSkupina::newRecord()
{
    TAbstractNestedBrowser::newRecord();
    // The new row starts with its code.
    DBGrid->setFocus();
    DBGrid->setSelectedIndex(0);
}

void TCSBI_DotacniSkupina::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    // An existing row already has its number, so the plain post of the base class is enough.
    if (ds->State() != dsInsert) {
        TAbstractNestedBrowser::postCurrentRecord();
        return;
    }
    // The number and the row are written together: another writer's group
    // taken meanwhile moves this one to the next number.
    InsertWithNextSerialNumber(*ds->Connection(), QStringLiteral("DotacniSkupina"), QStringLiteral("ID"), {},
        [this, ds](int number) {
            // Should the helper try again with another number, the ID is set anew before the post.
            // As it is then filled, the BeforePost handler does not take a second number.
            ds->FieldByName(QStringLiteral("ID")).setAsInteger(number);
            TAbstractNestedBrowser::postCurrentRecord();
        });
}

// ---------------------------------------------------------------- properties

TCSBI_VlastnostCenoveKategorie_CenovaKategorie::TCSBI_VlastnostCenoveKategorie_CenovaKategorie(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Vlastnosti cenové kategorie"));
    HelpContext = 14500;
    // The queries and their sources are made before buildPages, because the controls there receive
    // plain pointers to the sources. Nothing is opened yet; initializeBrowser does that.
    Q_ZpusobUctovani = listQuery(
        "Q_ZpusobUctovani", QStringLiteral("SELECT Kod, Popis FROM S_ZpusobUctovaniJidel"), &DS_ZpusobUctovani);
    Q_PravidloDotace
        = listQuery("Q_PravidloDotace", QStringLiteral("SELECT Kod, Popis FROM TypPravidlaDotovani"), &DS_PravidloDotace);
    Q_Zaokrouhleni = listQuery(
        "Q_Zaokrouhleni", QStringLiteral("SELECT Kod, Popis FROM S_ZpusobZaokrouhlovani"), &DS_Zaokrouhleni);
    // No source is made, since no control uses this query as its list.
    Q_Firma = listQuery("Q_Firma",
        QStringLiteral("SELECT KodFirmy, Nazev1 FROM Firma WHERE JeOdberatel = 1 ORDER BY Nazev1"), nullptr);
    Q_TypDennihoJidla = listQuery(
        "Q_TypDennihoJidla", QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi"), &DS_TypDennihoJidla);
    Q_PravidloVypoctu = listQuery(
        "Q_PravidloVypoctu", QStringLiteral("SELECT kod, nazev FROM S_PravidloVypoctuDotace"), &DS_PravidloVypoctu);
    // One rule is identified by the property's three key fields and a daily meal type.
    // zobrazPravidlo fills the parameters and opens the query.
    Q_Pravidla = listQuery("Q_Pravidla",
        QStringLiteral("SELECT * FROM PravidlaCenoveKategorie WHERE KodTypuRozdeleni = :Typ AND CenovaKategorie = "
                       ":Kategorie AND PlatnostOd = :Od AND TypDennihoJidla = :TypJidla"),
        &DS_Pravidla);
    Q_Pravidla->LockType = ltReadOnly;
    // Comes last in the constructor: the pages take the sources made above.
    buildPages();
}

// Members go before the base class deletes the child widgets, so the controls would outlive the
// queries and sources they point to. All links are therefore cut here, while both ends still
// exist.
TCSBI_VlastnostCenoveKategorie_CenovaKategorie::~TCSBI_VlastnostCenoveKategorie_CenovaKategorie()
{
    // The handler captures this object and must not be called once the destruction has begun.
    if (DataSource && m_stateHandler)
        DataSource->OnStateChange.remove(m_stateHandler);
    // The nested list reads its master through this browser's DataSource, so it goes before the
    // controls are unhooked.
    DestroyNestedBrowsers(PanelDotacniSkupiny);
    for (TDBLookupComboBox* c : findChildren<TDBLookupComboBox*>())
        c->setListSource(nullptr);
    for (TDBControl* c : findChildren<TDBEdit*>())
        c->setDataSource(nullptr);
    for (TDBControl* c : findChildren<TDBCheckBox*>())
        c->setDataSource(nullptr);
    for (TDBLookupComboBox* c : findChildren<TDBLookupComboBox*>())
        c->setDataSource(nullptr);
}

// Builds the detail beside the grid and runs once, from the constructor. The controls show the
// current row through DataSource, except on the rules page, where most of them follow DS_Pravidla.
// Signals are connected after the pages exist, and moving the grid into the new layout is left to
// the end.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::buildPages()
{
    auto* detail = new QWidget(GridPanel);
    detail->setObjectName(QStringLiteral("PanelDetail"));
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);

    auto* dates = new QGridLayout;
    int row = 0;
    // Made read-only like the other edits, but its pointer is kept because the state handler at
    // the end of this method unlocks it for a new row.
    DBE_PlatnostOd = addEdit(dates, row, DataSource, "DBE_PlatnostOd", "PlatnostOd", QStringLiteral("Platnost od"), detail);
    DBE_PlatnostDo = addEdit(dates, row, DataSource, "DBE_PlatnostDo", "PlatnostDo", QStringLiteral("- do"), detail);
    auto* buttons = new QHBoxLayout;
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord }) {
        if (!a)
            continue;
        auto* b = new QToolButton(detail);
        // The button takes over the action, so captions set in initializeBrowser and enabling done
        // in updateControls reach it without further code.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    dates->addLayout(buttons, row++, 0, 1, 2);
    column->addLayout(dates);

    PageControl = new QTabWidget(detail);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    column->addWidget(PageControl, 1);

    // ---- basic settings
    TabZakladni = new QWidget(PageControl);
    TabZakladni->setObjectName(QStringLiteral("TabZakladni"));
    PageControl->addTab(TabZakladni, QStringLiteral("Základní nastavení"));
    {
        auto* grid = new QGridLayout(TabZakladni);
        // Counts the grid rows; the add helpers advance it by one for each control they place.
        int r = 0;
        addLookup(grid, r, DataSource, "DBLCB_ZpusobUctovani", "ZpusobUctovani", QStringLiteral("Způsob účtování"),
            DS_ZpusobUctovani.get(), "Kod", "Popis", TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MinimalniZustatek", "MinimalniZustatek", QStringLiteral("Minimální zůstatek"),
            TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_UctovatJenOdebrane", "UctovatJenOdebrane",
            QStringLiteral("Účtovat jen odebraná jídla"), TabZakladni);
        addLookup(grid, r, DataSource, "DBLCB_ZaokrouhleniVyuctovani", "ZaokrouhleniVyuctovani",
            QStringLiteral("Zaokrouhlení vyúčtování"), DS_Zaokrouhleni.get(), "Kod", "Popis", TabZakladni);
        addEdit(grid, r, DataSource, "DBE_CastkaZaokrouhleni", "CastkaZaokrouhleni",
            QStringLiteral("Zaokrouhlovat na"), TabZakladni);
        addLookup(grid, r, DataSource, "DBLCB_PravidloDotace", "PravidloDotace", QStringLiteral("Pravidlo dotace"),
            DS_PravidloDotace.get(), "Kod", "Popis", TabZakladni);
        addEdit(grid, r, DataSource, "DBE_DenDotace_Castka", "DenDotace_Castka", QStringLiteral("Denní částka dotace"),
            TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_DenDotace_Striktne", "DenDotace_Striktne",
            QStringLiteral("Dotovat stravu pouze ve dnech nároku na dotaci"), TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_Omezit_PocetDotDenCelkem", "Omezit_PocetDotDenCelkem",
            QStringLiteral("Omezit maximální počet dotací na jeden den"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MaxPocetDotNaDenCelkem", "MaxPocetDotNaDenCelkem",
            QStringLiteral("Max. počet dotací na den"), TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_Omezit_PocetObjDenCelkem", "Omezit_PocetObjDenCelkem",
            QStringLiteral("Omezit maximální počet denních objednávek"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MaxPocetObjNaDenCelkem", "MaxPocetObjNaDenCelkem",
            QStringLiteral("Max. počet objednávek na den"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MaximalniDenniDotace", "MaximalniDenniDotace",
            QStringLiteral("Maximální denní dotace"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MaximalniProcentoDotace", "MaximalniProcentoDotace",
            QStringLiteral("Maximální procento dotace"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_T_CisloKategorie", "T_CisloKategorie",
            QStringLiteral("Číslo kategorie v terminálu"), TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_T_PovolitVydejBezObjedn", "T_PovolitVydejBezObjedn",
            QStringLiteral("Povolit výdej bez objednávky"), TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_T_PovolitRuseniObjednavek", "T_PovolitRuseniObjednavek",
            QStringLiteral("Povolit zrušení objednávek"), TabZakladni);
        addCheck(grid, r, DataSource, "DBCB_T_PovolitZmenuPoctuObjedn", "T_PovolitZmenuPoctuObjedn",
            QStringLiteral("Povolit změnu počtu objednávek"), TabZakladni);
        addEdit(grid, r, DataSource, "DBE_T_maxPocetPorci", "T_maxPocetPorci", QStringLiteral("Max. počet porcí"),
            TabZakladni);
        addEdit(grid, r, DataSource, "DBE_MaxPocetVydejuVTerminalu", "MaxPocetVydejuVTerminalu",
            QStringLiteral("Max. počet výdejů v terminálu"), TabZakladni);
        // After the last control r is the first free row. Giving it the stretch gathers spare
        // height at the bottom and keeps the controls together at the top.
        grid->setRowStretch(r, 1);
        grid->setColumnStretch(1, 1);
    }

    // ---- card payment
    TabPlatbaKartou = new QWidget(PageControl);
    TabPlatbaKartou->setObjectName(QStringLiteral("TabPlatbaKartou"));
    PageControl->addTab(TabPlatbaKartou, QStringLiteral("Platba kartou"));
    {
        auto* grid = new QGridLayout(TabPlatbaKartou);
        int r = 0;
        addEdit(grid, r, DataSource, "DBE_Pokladna_DenniLimit", "Pokladna_DenniLimit", QStringLiteral("Denní limit"),
            TabPlatbaKartou);
        addEdit(grid, r, DataSource, "DBE_Pokladna_MesicniLimit", "Pokladna_MesicniLimit",
            QStringLiteral("Měsíční limit"), TabPlatbaKartou);
        auto* label = new QLabel(QStringLiteral("Do limitu započítat"), TabPlatbaKartou);
        CB_DoLimituVse = new QComboBox(TabPlatbaKartou);
        CB_DoLimituVse->setObjectName(QStringLiteral("CB_DoLimituVse"));
        // The position in the list is the stored value of Pokladna_DoLimituVse, 0 to 2, so the
        // order of these items must not change. The combo is not bound to data: updateControls
        // sets the index whenever the row changes.
        CB_DoLimituVse->addItems({ QStringLiteral("Jen odběry zboží"),
            QStringLiteral("Všechny pohyby na účtu - vyžaduje vyúčtování"),
            QStringLiteral("Všechny odběry (položky jídelníčku i zboží) - vyžaduje vyúčtování") });
        CB_DoLimituVse->setEnabled(false);
        label->setBuddy(CB_DoLimituVse);
        grid->addWidget(label, r, 0);
        grid->addWidget(CB_DoLimituVse, r++, 1);
        addEdit(grid, r, DataSource, "DBE_Pokladna_Odberatel", "Pokladna_Odberatel",
            QStringLiteral("Odběratel určující cenovou hladinu"), TabPlatbaKartou);
        grid->setRowStretch(r, 1);
        grid->setColumnStretch(1, 1);
    }

    // ---- subsidy groups, made on the first visit
    TabDotacniSkupiny = new QWidget(PageControl);
    TabDotacniSkupiny->setObjectName(QStringLiteral("TabDotacniSkupiny"));
    PageControl->addTab(TabDotacniSkupiny, QStringLiteral("Dotační skupiny"));
    {
        auto* layout = new QVBoxLayout(TabDotacniSkupiny);
        layout->setContentsMargins(0, 0, 0, 0);
        // Stays an empty host until pageChanged puts the nested list in it. The destructor hands
        // the same panel to DestroyNestedBrowsers.
        PanelDotacniSkupiny = new QWidget(TabDotacniSkupiny);
        PanelDotacniSkupiny->setObjectName(QStringLiteral("PanelDotacniSkupiny"));
        auto* host = new QVBoxLayout(PanelDotacniSkupiny);
        host->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(PanelDotacniSkupiny, 1);
    }

    // ---- rules of the daily meal types
    TabPravidla = new QWidget(PageControl);
    TabPravidla->setObjectName(QStringLiteral("TabPravidla"));
    PageControl->addTab(TabPravidla, QStringLiteral("Pravidla pro typy denních jídel"));
    {
        auto* grid = new QGridLayout(TabPravidla);
        int r = 0;
        auto* typLabel = new QLabel(QStringLiteral("Typ denního jídla"), TabPravidla);
        // Has a list but no data source: it chooses which rule to show and does not belong to the
        // row. zvolenyTypDennihoJidla reads its key.
        DBLCB_TypDennihoJidla = new TDBLookupComboBox(TabPravidla);
        DBLCB_TypDennihoJidla->setObjectName(QStringLiteral("DBLCB_TypDennihoJidla"));
        DBLCB_TypDennihoJidla->setListSource(DS_TypDennihoJidla.get());
        DBLCB_TypDennihoJidla->setKeyField(QStringLiteral("kod"));
        DBLCB_TypDennihoJidla->setListField(QStringLiteral("popis"));
        typLabel->setBuddy(DBLCB_TypDennihoJidla);
        grid->addWidget(typLabel, r, 0);
        grid->addWidget(DBLCB_TypDennihoJidla, r++, 1, 1, 2);
        connect(DBLCB_TypDennihoJidla, &TDBLookupControl::Click, this, [this] {
            // Qt does not support exceptions passing out of a slot, so a failed query is shown to
            // the user here.
            try {
                zobrazPravidlo();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        L_Pravidlo = new QLabel(QStringLiteral("Pravidlo výpočtu dotace"), TabPravidla);
        L_Pravidlo->setObjectName(QStringLiteral("L_Pravidlo"));
        DBLCB_PravidloVypoctuDotace = new TDBLookupComboBox(TabPravidla);
        DBLCB_PravidloVypoctuDotace->setObjectName(QStringLiteral("DBLCB_PravidloVypoctuDotace"));
        // From here on the page is bound to the rule query and not to the property row, so its
        // contents change when zobrazPravidlo reopens that query.
        DBLCB_PravidloVypoctuDotace->setDataSource(DS_Pravidla.get());
        DBLCB_PravidloVypoctuDotace->setDataField(QStringLiteral("PravidloVypoctuDotace"));
        DBLCB_PravidloVypoctuDotace->setListSource(DS_PravidloVypoctu.get());
        DBLCB_PravidloVypoctuDotace->setKeyField(QStringLiteral("kod"));
        DBLCB_PravidloVypoctuDotace->setListField(QStringLiteral("nazev"));
        DBLCB_PravidloVypoctuDotace->setReadOnly(true);
        grid->addWidget(L_Pravidlo, r, 0);
        grid->addWidget(DBLCB_PravidloVypoctuDotace, r++, 1, 1, 2);
        L_Hodnota = new QLabel(TabPravidla);
        L_Hodnota->setObjectName(QStringLiteral("L_Hodnota"));
        DBE_Hodnota = new TDBEdit(TabPravidla);
        DBE_Hodnota->setObjectName(QStringLiteral("DBE_Hodnota"));
        // No field is set at this point; the edit is handed to PriceRuleDescription together with
        // its labels and the kind of rule.
        DBE_Hodnota->setDataSource(DS_Pravidla.get());
        DBE_Hodnota->setReadOnly(true);
        L_Vysvetleni = new QLabel(TabPravidla);
        L_Vysvetleni->setObjectName(QStringLiteral("L_Vysvetleni"));
        grid->addWidget(L_Hodnota, r, 0);
        grid->addWidget(DBE_Hodnota, r, 1);
        // Label, value and explanation share one row, so the counter moves on with the third of
        // them.
        grid->addWidget(L_Vysvetleni, r++, 2);
        addCheck(grid, r, DS_Pravidla.get(), "DBCB_Omezit_PocetDotDen", "Omezit_PocetDotDen",
            QStringLiteral("Omezit max. počet dotovaných jídel na den"), TabPravidla);
        addCheck(grid, r, DS_Pravidla.get(), "DBCB_Omezit_PocetDot_Skupina", "Omezit_PocetDot_Skupina",
            QStringLiteral("Omezit max. počet dotací na den v rámci skupiny"), TabPravidla);
        addEdit(grid, r, DS_Pravidla.get(), "DBE_MaxPocetDotNaDen", "MaxPocetDotNaDen",
            QStringLiteral("Max. počet dotací na den"), TabPravidla);
        addCheck(grid, r, DS_Pravidla.get(), "DBCB_Omezit_PocetObjDen", "Omezit_PocetObjDen",
            QStringLiteral("Omezit max. počet objednávek na den"), TabPravidla);
        addEdit(grid, r, DS_Pravidla.get(), "DBE_MaxPocetObjNaDen", "MaxPocetObjNaDen",
            QStringLiteral("Max. počet objednávek na den"), TabPravidla);
        grid->setRowStretch(r, 1);
        grid->setColumnStretch(2, 1);
        // Kind 0 is also what zobrazPravidlo passes when no rule is found, so the page starts in
        // that state.
        PriceRuleDescription(0, L_Pravidlo, L_Hodnota, DBE_Hodnota, L_Vysvetleni);
        // The label is shown again whatever the call above did to it. Later calls pass nullptr in
        // its place and so leave it alone.
        L_Pravidlo->setVisible(true);
    }
    // Connected once all tabs are in place: QTabWidget reports a change of page already when the
    // first tab is added, and pageChanged needs the finished pages.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        try {
            pageChanged();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });

    // With another kind of layout in the panel the grid stays where it is and the detail is not
    // placed beside it.
    if (auto* gl = qobject_cast<QVBoxLayout*>(GridPanel->layout())) {
        // The position is read before the grid is removed, so the new line with grid and detail
        // lands in exactly the same place.
        const int at = gl->indexOf(DBGrid);
        gl->removeWidget(DBGrid);
        auto* line = new QHBoxLayout;
        line->addWidget(DBGrid, 1);
        // Stretches 1 and 4 divide the width: of 1000 pixels the grid gets about 200 and the
        // detail 800, as far as minimum sizes allow.
        line->addWidget(detail, 4);
        gl->insertLayout(at, line, 1);
    }
    // The returned handle is kept for the destructor, which removes the handler by it.
    m_stateHandler = DataSource->OnStateChange.add([this](TDataSource&) {
        TCustomADODataSet* ds = mainDataSet();
        // The start is typed only while a row is new.
        DBE_PlatnostOd->setReadOnly(!ds || ds->State() != dsInsert);
    });
}

// Made on the first call and owned by the browser. The newest start comes first, and the category
// parameter is called Kod after the column of the master, while the table's own column is
// CenovaKategorie.
TCustomADODataSet* TCSBI_VlastnostCenoveKategorie_CenovaKategorie::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = CodeListQuery("Q_VlastnostCenoveKategorie",
            QStringLiteral("SELECT * FROM VlastnostCenoveKategorie WHERE KodTypuRozdeleni = :KodTypuRozdeleni AND "
                           "CenovaKategorie = :Kod ORDER BY PlatnostOd DESC"));
        // A post or delete that fails leaves no chain transaction open.
        auto rollback = [this](TCustomADODataSet& ds, EDatabaseError&, TDataAction&) {
            // m_transaction marks a transaction begun by this browser, so one opened elsewhere is
            // left alone. It is cleared before the rollback, so an error there does not leave it
            // set.
            if (m_transaction && ds.Connection()->InTransaction()) {
                m_transaction = false;
                ds.Connection()->RollbackTrans();
            }
        };
        q->OnPostError.add(rollback);
        q->OnDeleteError.add(rollback);
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    if (TField* od = ds->FindField(QStringLiteral("PlatnostOd"))) {
        od->setDisplayLabel(QStringLiteral("Platnost od"));
        // The flag telling display from editing is ignored, so the user edits the same month and
        // year text that the grid shows.
        od->OnGetText = [](TField& f, QString& text, bool) {
            text = f.IsNull() ? QString() : PlatnostOdText(f.AsDateTime());
        };
        // Typed text goes through the parser, which stores the first of the month or refuses the
        // text with an exception.
        od->OnSetText = [](TField& f, const QString& text) { SetPlatnostOdFromText(f, text); };
    }
    if (TField* to = ds->FindField(QStringLiteral("PlatnostDo"))) {
        to->setDisplayLabel(QStringLiteral("Platnost do"));
        // The end keeps its day, unlike the start: 29 February 2024 reads "29.2.2024".
        to->DisplayFormat = QStringLiteral("d.m.yyyy");
    }
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::createDBGridColumns()
{
    // One column is enough to choose a row; the other values are in the detail.
    static const char* const fields[] = { "PlatnostOd" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
    if (TColumn* od = DBGrid->Columns().FindColumn(QStringLiteral("PlatnostOd"))) {
        od->setTitleCaption(QStringLiteral("Platnost od"));
        // The start is typed in the detail's edit and there just for a new row, so the grid must
        // not offer a second way in.
        od->setReadOnly(true);
    }
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    A_NewRecord->setText(QStringLiteral("&Nové ..."));
    A_NewRecordFromCopy->setText(QStringLiteral("&Kopie ..."));
    A_EditRecord->setText(QStringLiteral("&Editace ..."));
    A_DeleteRecord->setText(QStringLiteral("&Zrušit"));
    for (QAction* a : { A_OrderSetting, A_FilterSetting, A_ColumnsSetting, A_Reports, A_Exports })
        if (a)
            a->setVisible(false);
    // The lists behind the basic page are opened here and not in the constructor, which merely
    // prepares them.
    for (TADOQuery* list : { Q_ZpusobUctovani.get(), Q_PravidloDotace.get(), Q_Zaokrouhleni.get() })
        openQuietly(list);
    // Other applications' table: the list stays empty where it is missing.
    try {
        openQuietly(Q_Firma.get());
    } catch (const std::exception&) {
    }
    // Remembered for zobrazPravidlo, which must not query the rules without this right. The two
    // lists of the page are then not opened either.
    m_rulesReadable = readRight("PravidlaCenoveKategorie");
    if (m_rulesReadable) {
        openQuietly(Q_TypDennihoJidla.get());
        openQuietly(Q_PravidloVypoctu.get());
        // Choosing the first meal type gives the rules page something to show on its first visit.
        // An empty list leaves the choice empty.
        if (Q_TypDennihoJidla->Active() && !Q_TypDennihoJidla->IsEmpty())
            DBLCB_TypDennihoJidla->setKeyValue(Q_TypDennihoJidla->FieldByName(QStringLiteral("kod")).Value());
    }
    // The tab is hidden and not removed, so TabPravidla and its controls still exist for the code
    // that uses them.
    PageControl->setTabVisible(PageControl->indexOf(TabPravidla), m_rulesReadable);
    PageControl->setCurrentWidget(TabZakladni);
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::FormShow()
{
    TAbstractNestedBrowser::FormShow();
    updateControls();
}

// The master is asked first because after a delete the own current row is no longer the deleted
// one, and there may be none at all. The cast is needed since mainDataSet is not callable on a
// const object.
QString TCSBI_VlastnostCenoveKategorie_CenovaKategorie::kategorie() const
{
    TCustomADODataSet* master = masterDataSet();
    if (master && master->Active() && !master->IsEmpty())
        return master->FieldByName(QStringLiteral("Kod")).AsString();
    return const_cast<TCSBI_VlastnostCenoveKategorie_CenovaKategorie*>(this)
        ->mainDataSet()
        ->FieldByName(QStringLiteral("CenovaKategorie"))
        .AsString();
}

// New, copy and edit share this path and differ in the mode alone. The wizard works on the
// browser's own dataset, and a closed or missing one ends the call at once.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::runWizard(int mode)
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    std::unique_ptr<TPruvodce_NastaveniCenoveKategorie_Form> wizard(TPruvodce_NastaveniCenoveKategorie_Form::CreateCustom(
        this, ds, NeedChildContainer(ccf, QStringLiteral("Pruvodce"))));
    wizard->showBrowserForm(mode);
    // The wizard is destroyed before the dataset it was given is refreshed.
    wizard.reset();
    // Runs whatever the wizard's result, so the list matches the database after a cancelled entry
    // too.
    refreshDataSet(true);
    updateControls();
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::newRecord()
{
    runWizard(TAbstractBrowserForm::bfmNew);
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::newRecordFromCopy()
{
    runWizard(TAbstractBrowserForm::bfmNewFromCopy);
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::editRecord()
{
    runWizard(TAbstractBrowserForm::bfmEdit);
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::pageChanged()
{
    QWidget* page = PageControl->currentWidget();
    // Help follows the visible page; the basic settings and the rules share one topic.
    HelpContext = page == TabPlatbaKartou ? 14530 : page == TabDotacniSkupiny ? 14540 : 14500;
    // The search for an existing nested browser makes this happen on the first visit alone; later
    // visits find it in the panel.
    if (page == TabDotacniSkupiny && !FindFirstNestedBrowser(PanelDotacniSkupiny)) {
        // The extra data is a member because its address is passed on and must stay valid after
        // this method returns.
        m_groupExtra.dataSource = DataSource;
        CreateNestedBrowsers(this, NeedChildContainer(ccf, QStringLiteral("DotacniSkupiny")),
            { TNestedBrowserClass::of<TCSBI_DotacniSkupina>() }, { &m_groupExtra }, PanelDotacniSkupiny, false,
            QString());
    } else if (page == TabPravidla) {
        // The rule is not kept up to date while the page is hidden, so it is looked up on arrival.
        zobrazPravidlo();
    }
}

// An empty string means that no type is chosen, and zobrazPravidlo then shows no rule.
QString TCSBI_VlastnostCenoveKategorie_CenovaKategorie::zvolenyTypDennihoJidla() const
{
    const QVariant key = DBLCB_TypDennihoJidla->KeyValue();
    return key.isValid() && !key.isNull() ? key.toString() : QString();
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::zobrazPravidlo()
{
    // Closing first removes the rule of the previous row or meal type, so nothing outdated stays
    // on the page if the conditions below fail.
    Q_Pravidla->Close();
    TCustomADODataSet* ds = mainDataSet();
    const QString typ = zvolenyTypDennihoJidla();
    bool found = false;
    // A row being inserted or edited may have incomplete keys, so the lookup waits for the browse
    // state. Without the read right, a row or a meal type the query stays closed.
    if (m_rulesReadable && ds && ds->Active() && !ds->IsEmpty() && ds->State() == dsBrowse && !typ.isEmpty()) {
        TParameters& p = Q_Pravidla->Parameters();
        p.ParamByName(QStringLiteral("Typ")).Value = ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).Value();
        p.ParamByName(QStringLiteral("Kategorie")).Value = ds->FieldByName(QStringLiteral("CenovaKategorie")).AsString();
        // The time of day is cut off, because the query compares the start for equality.
        p.ParamByName(QStringLiteral("Od")).Value = DateOf(ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime());
        p.ParamByName(QStringLiteral("TypJidla")).Value = typ;
        Q_Pravidla->Open();
        found = !Q_Pravidla->IsEmpty();
    }
    // The closed query is not touched when nothing was found; kind 0 then stands for no rule.
    const int kind = found ? Q_Pravidla->FieldByName(QStringLiteral("PravidloVypoctuDotace")).AsInteger() : 0;
    PriceRuleDescription(kind, nullptr, L_Hodnota, DBE_Hodnota, L_Vysvetleni);
}

// Brings the actions, the limit combo and the visible rule into line with the current row. It is
// called after scrolling, posting, reopening and the wizard, so it must cope with a missing,
// closed or empty dataset.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::updateControls()
{
    TCustomADODataSet* ds = mainDataSet();
    const bool rows = ds && ds->Active() && !ds->IsEmpty();
    // A row without an end is the last in the chain. beforeDeleteAction checks the same condition
    // again, so the two must stay in step.
    A_DeleteRecord->setEnabled(
        rightDelete() && rows && ds->State() == dsBrowse && ds->FieldByName(QStringLiteral("PlatnostDo")).IsNull());
    const bool browsing = ds && ds->Active() && ds->State() == dsBrowse;
    // A new property can be added to an empty list, while the copy and edit actions below also
    // need a row.
    A_NewRecord->setEnabled(rightInsert() && browsing);
    A_NewRecordFromCopy->setEnabled(rightInsert() && browsing && rows);
    A_EditRecord->setEnabled(rightEdit() && browsing && rows);
    // During an insert the dataset may still count as empty, so that state is accepted beside
    // existing rows.
    const bool editable = ds && (rows || ds->State() == dsInsert);
    const TField* limit = editable ? ds->FindField(QStringLiteral("Pokladna_DoLimituVse")) : nullptr;
    const int item = limit && !limit->IsNull() ? limit->AsInteger() : -1;
    // A null or a value outside the list selects nothing: with three items 2 picks the last one,
    // while 3 gives -1.
    CB_DoLimituVse->setCurrentIndex(item >= 0 && item < CB_DoLimituVse->count() ? item : -1);
    // A hidden rules page is skipped to save the query; pageChanged catches up when the user opens
    // it.
    if (PageControl->currentWidget() == TabPravidla)
        zobrazPravidlo();
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::afterScrollAction()
{
    TAbstractNestedBrowser::afterScrollAction();
    updateControls();
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    // The names differ between the tables: the master's Kod goes into CenovaKategorie. Both values
    // are the ones the query selects by, so the new row belongs to the list.
    if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty()) {
        ds->FieldByName(QStringLiteral("KodTypuRozdeleni"))
            .setValue(master->FieldByName(QStringLiteral("KodTypuRozdeleni")).Value());
        ds->FieldByName(QStringLiteral("CenovaKategorie")).setValue(master->FieldByName(QStringLiteral("Kod")).Value());
    }
}

// Prepares the chain for a new row: fixes the start, checks it against the latest one and opens
// the transaction that afterPostAction completes. An edited row leaves at the state test and opens
// no transaction.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::beforePostAction()
{
    TAbstractNestedBrowser::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    // Reset first, so that an edit or a refused insert does not make afterPostAction run the chain
    // step.
    newRecordInserted = false;
    if (ds->State() != dsInsert)
        return;
    TADOConnection& c = *ds->Connection();
    TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
    if (od.IsNull())
        throw Exception(_(QStringLiteral("Zadejte platnost od!")));
    const QDate start = DateOf(od.AsDateTime());
    // Validity begins with a month, so any other day is moved back: 17 March 2024 becomes 1 March
    // 2024.
    od.setAsDateTime(EncodeDate(start.year(), start.month(), 1));
    // Read before the post; afterwards the new row itself could be the latest.
    const TDateTime latest = MaxPlatnostOdCenoveKategorie(c, ds->FieldByName(QStringLiteral("CenovaKategorie")).AsString());
    // Refused before anything is written.
    ZkontrolujNovouPlatnostOd(latest, od.AsDateTime());
    // Kept for afterPostAction, which needs the start of the predecessor to find the row to be
    // ended.
    maxPlatnostOd = latest;
    newRecordInserted = true;
    // The row and the end of the previous one are written together.
    c.BeginTrans();
    // Set after the transaction has begun, so a failed start leaves the flag down and the handlers
    // have nothing to roll back.
    m_transaction = true;
}

// Runs the second half of a post or delete inside the transaction opened by the matching before
// hook. Success commits both halves. Failure rolls both back, reads the list again and throws the
// given text followed by the original reason.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::runChainStep(
    const std::function<void()>& step, const QString& failure)
{
    TADOConnection& c = *mainDataSet()->Connection();
    try {
        step();
    } catch (const std::exception& e) {
        // Both tests are needed: the flag says the transaction is this browser's, and the
        // connection says it is still open.
        if (m_transaction && c.InTransaction())
            c.RollbackTrans();
        m_transaction = false;
        const QString message = ExceptionMessage(e);
        try {
            // The dataset may still show the change that was just rolled back. An error while
            // reopening is swallowed so that the user learns the original cause.
            reopenOn(QVariant());
        } catch (...) {
        }
        throw Exception(failure + QLatin1Char('\r') + message);
    }
    // Reached after a successful step; from here the row and the chain change are both permanent.
    if (m_transaction && c.InTransaction())
        c.CommitTrans();
    m_transaction = false;
}

// Finishes what beforePostAction began. For an insert it gives the preceding property its end,
// commits and reads the list again; an edit merely refreshes the controls.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::afterPostAction()
{
    TAbstractNestedBrowser::afterPostAction();
    if (!newRecordInserted) {
        updateControls();
        return;
    }
    // The flag and the remembered start are used up before the step, so a failure leaves nothing
    // behind for the next post.
    newRecordInserted = false;
    TCustomADODataSet* ds = mainDataSet();
    // The key values are copied out now, while the dataset still stands on the posted row.
    const TDateTime od = ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
    const QString category = ds->FieldByName(QStringLiteral("CenovaKategorie")).AsString();
    const TDateTime previous = maxPlatnostOd;
    maxPlatnostOd = 0;
    runChainStep(
        [&] {
            // Zero is taken as no earlier property, so the first one in a category ends nothing.
            // With a previous start of 1 January and a new one of 1 March, the step receives these
            // two dates.
            if (previous != 0)
                UkonciPredchoziVlastnost(*ds->Connection(), category, previous, od);
        },
        _(QStringLiteral("Chyba při zápisu pole: \"Platnost do\" předcházejícího záznamu!")));
    // Reading again brings in the predecessor's new end, which was written past the dataset, and
    // then returns to the new row.
    reopenOn(ds->FieldByName(QStringLiteral("PlatnostOd")).Value());
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::beforeDeleteAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // Deleting from the middle would break the chain. The check stands before the base call and
    // the transaction, so a refusal leaves nothing to undo.
    if (!ds->FieldByName(QStringLiteral("PlatnostDo")).IsNull())
        throw Exception(_(QStringLiteral("Zrušit lze jen časově poslední záznam!")));
    TAbstractNestedBrowser::beforeDeleteAction();
    // Saved here because the row is gone by the time afterDeleteAction needs its start.
    m_deletedPlatnostOd = ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
    ds->Connection()->BeginTrans();
    m_transaction = true;
}

void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::afterDeleteAction()
{
    TAbstractNestedBrowser::afterDeleteAction();
    TCustomADODataSet* ds = mainDataSet();
    // Taken through the master, since the deleted row can no longer supply it.
    const QString category = kategorie();
    // The clean-up gets the category and the deleted start and shares the delete's transaction, so
    // if it fails the row comes back as well.
    runChainStep([&] { UklidPoSmazaniVlastnosti(*ds->Connection(), category, m_deletedPlatnostOd); },
        _(QStringLiteral("Chyba při mazání pole: \"Platnost do\" posledního záznamu!")));
    // Without a start to look for, the list stays on its first row, which is the newest property.
    reopenOn(QVariant());
}

// Closes and opens the dataset because the chain steps write through the connection and it would
// not see their changes. An invalid or null start means no particular row is sought.
void TCSBI_VlastnostCenoveKategorie_CenovaKategorie::reopenOn(const QVariant& platnostOd)
{
    TCustomADODataSet* ds = mainDataSet();
    // An unfinished insert or edit is dropped, so closing does not meet a pending change.
    if (ds->Active() && ds->State() != dsBrowse)
        ds->Cancel();
    ds->Close();
    ds->Open();
    if (platnostOd.isValid() && !platnostOd.isNull())
        ds->Locate(QStringLiteral("PlatnostOd"), platnostOd);
    // Comes last, when the dataset is open again and stands on its final row.
    updateControls();
}
