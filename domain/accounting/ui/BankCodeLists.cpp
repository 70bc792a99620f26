/*
 * Shows and edits payment code lists, each as a list window paired with a record form. A list
 * builds its query on the first request, names its columns and tells the frame which form class
 * edits a row; stored codes become readable text through look-up fields. The forms bind their
 * controls to DataSource, while their combo boxes read separate list queries that are opened on
 * show and closed on hide. The bank form also carries a nested list whose new rows take their code
 * from the bank's record. Where look-up fields are used, getBrowserDataSet has to run before
 * createDataSetFields, because it creates the list queries those fields read.
 */
#include "domain/accounting/ui/BankCodeLists.h"

#include "domain/accounting/ui/BankUi.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Mena.h"
#include "domain/persons/divisions/F_Mesto.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/LookBrws.h"
#include "frame/VelAboutDialog.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace bankui;

// ---- company accounts

TFiremniUcetBrowser::TFiremniUcetBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam firemních účtů"));
    HelpContext = 2780;
}

TFiremniUcetBrowser::~TFiremniUcetBrowser() = default;

TCustomADODataSet* TFiremniUcetBrowser::getBrowserDataSet()
{
    // Built once and kept, so later calls return the same query and the pointers in AnoNeList and
    // BankaList stay those of the query in use.
    if (!m_ownedQuery) {
        auto q = BrowserQuery(QStringLiteral("select * from FiremniUcet"));
        AnoNeList = q->addList("Q_AnoNe", QStringLiteral("select kod, popis from S_AnoNe"));
        BankaList = q->addList("Q_Banka", QStringLiteral("select kod, nazev from Banka"));
        // q is empty after this move, so the lists have to be added before it.
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TFiremniUcetBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TFiremniUcetFormular>();
}

// Adds two display fields beside the stored codes. They read AnoNeList and BankaList, which are
// null until getBrowserDataSet has run.
void TFiremniUcetBrowser::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    // Finds the S_AnoNe row whose kod equals the record's hotovostniUcet and shows its popis: a
    // stored 1 shows the text of the row with kod 1. The form's check box writes 1 or 0 into the
    // same field.
    AddLookupField(ds, QStringLiteral("HotovostniUcetLook"), QStringLiteral("Hotovostní účet"),
        QStringLiteral("hotovostniUcet"), AnoNeList, QStringLiteral("kod"), QStringLiteral("popis"));
    AddLookupField(ds, QStringLiteral("BankaLook"), QStringLiteral("Banka"), QStringLiteral("kodBanky"), BankaList,
        QStringLiteral("kod"), QStringLiteral("nazev"));
}

void TFiremniUcetBrowser::createDBGridColumns()
{
    // The order here is the order handed to the grid. HotovostniUcetLook and BankaLook are not
    // columns of the table but the fields added in createDataSetFields, so a renamed look-up field
    // must be renamed here too. The count comes from std::size and follows the array.
    static const char* const fields[]
        = { "kod", "HotovostniUcetLook", "cisloUctu", "IBAN", "BankaLook", "SWIFT", "popis", "mena", "serioveCisloFM" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}

// The queries are declared before the data sources in the class, so they exist when each
// TDataSource takes its raw pointer, and they are destroyed after it. Reordering those members
// would break this.
TFiremniUcetFormular::TFiremniUcetFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
    , Q_Banka(CodeListQuery("Q_Banka", QStringLiteral("select * from Banka order by Nazev")))
    , Q_Mena(CodeListQuery("Q_Mena", QStringLiteral("select * from Mena order by popisMeny")))
    , DS_Banka(std::make_unique<TDataSource>(Q_Banka.get()))
    , DS_Mena(std::make_unique<TDataSource>(Q_Mena.get()))
{
    setWindowTitle(QStringLiteral("Firemní účet"));
    HelpContext = 2780;
    HeaderText = AddHeaderLabel(HeaderPanel);

    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    TDataSource* s = DataSource;
    DBEditKod = AddCodeListEdit(grid, row, s, "DBEditKod", QStringLiteral("kod"), QStringLiteral("Kód"));
    // The number and its bank on one line: "prefix-number / bank".
    DBEditCisloUctu = AddCodeListEdit(
        grid, row, s, "DBEditCisloUctu", QStringLiteral("cisloUctu"), QStringLiteral("Předčíslí - číslo účtu"));
    // The helper has already placed the edit in the grid and moved row on. The edit is taken out
    // again so that it can share a cell with the slash, the bank combo and the bank label.
    grid->removeWidget(DBEditCisloUctu);
    auto* accountLine = new QHBoxLayout;
    accountLine->addWidget(DBEditCisloUctu, 2);
    accountLine->addWidget(new QLabel(QStringLiteral("/"), DataPanel));
    DBLookupComboBoxBanka = new TDBLookupComboBox(DataPanel);
    DBLookupComboBoxBanka->setObjectName(QStringLiteral("DBLookupComboBoxBanka"));
    DBLookupComboBoxBanka->setDataSource(s);
    DBLookupComboBoxBanka->setDataField(QStringLiteral("kodBanky"));
    DBLookupComboBoxBanka->setListSource(DS_Banka.get());
    DBLookupComboBoxBanka->setKeyField(QStringLiteral("kod"));
    // The list offers both code and name, and index 0 selects the code as the combo's own text, so
    // the line reads as number / bank code.
    DBLookupComboBoxBanka->setListField(QStringLiteral("kod;nazev"));
    DBLookupComboBoxBanka->setListFieldIndex(0);
    DBLookupComboBoxBanka->setToolTip(QStringLiteral("Volba bankovního ústavu"));
    accountLine->addWidget(DBLookupComboBoxBanka, 1);
    LabelBanka = new QLabel(QStringLiteral("Banka"), DataPanel);
    LabelBanka->setObjectName(QStringLiteral("LabelBanka"));
    accountLine->addWidget(LabelBanka);
    // Goes back to the row the edit came from: kod took row 0, the account number row 1, and row
    // is now 2, so the layout belongs in 2 - 1 = 1.
    grid->addLayout(accountLine, row - 1, 1);
    DBEditPopis = AddCodeListEdit(grid, row, s, "DBEditPopis", QStringLiteral("popis"), QStringLiteral("Popis"));
    // The combo stores the ISO code in mena, the same key that MenaLookup uses. The two must
    // agree, or a currency chosen in the look-up would not be found in the combo's list.
    DBLookupComboBoxMena = AddCodeListCombo(grid, row, s, "DBLookupComboBoxMena", QStringLiteral("mena"),
        QStringLiteral("Měna"), DS_Mena.get(), QStringLiteral("KodMeny_ISO"), QStringLiteral("KodMeny_ISO;PopisMeny"),
        1, &LabelMena);
    DBEditIBAN = AddCodeListEdit(grid, row, s, "DBEditIBAN", QStringLiteral("IBAN"), QStringLiteral("IBAN"));
    DBEditSWIFT = AddCodeListEdit(grid, row, s, "DBEditSWIFT", QStringLiteral("SWIFT"), QStringLiteral("SWIFT"));
    DBEditSerioveCisloFM = AddCodeListEdit(grid, row, s, "DBEditSerioveCisloFM", QStringLiteral("serioveCisloFM"),
        QStringLiteral("Sériové číslo fiskálního modulu"));
    DBCheckBoxHotovostniUcet = new TDBCheckBox(DataPanel);
    DBCheckBoxHotovostniUcet->setObjectName(QStringLiteral("DBCheckBoxHotovostniUcet"));
    DBCheckBoxHotovostniUcet->setText(QStringLiteral("Hotovostní účet"));
    DBCheckBoxHotovostniUcet->setDataSource(s);
    DBCheckBoxHotovostniUcet->setDataField(QStringLiteral("hotovostniUcet"));
    // The field holds the characters 1 and 0, not a boolean, and these must match the kod values
    // of S_AnoNe for the list's look-up column to find its text.
    DBCheckBoxHotovostniUcet->setValueChecked(QStringLiteral("1"));
    DBCheckBoxHotovostniUcet->setValueUnchecked(QStringLiteral("0"));
    grid->addWidget(DBCheckBoxHotovostniUcet, row++, 1);

    // Queries registered with addList are the ones FormShow opens and FormHide closes; a combo
    // whose query is left out here would have no rows to offer. The add calls tie each combo and
    // its label to the look-up that fills its field.
    Lookups = new TCodeListLookups(this);
    Lookups->addList(Q_Banka.get());
    Lookups->addList(Q_Mena.get());
    Lookups->add(DBLookupComboBoxBanka, DBLookupComboBoxBanka, LabelBanka, [this] { BankaLookup(); });
    Lookups->add(DBLookupComboBoxMena, DBLookupComboBoxMena, LabelMena, [this] { MenaLookup(); });
    // The returned id is kept because the destructor needs it to take the handler off DataSource
    // again.
    m_headerHandler = FollowRecord(DataSource, [this] { refreshHeader(); });
}

// Undoes the links that would outlive this class's own members. DataSource belongs to the base
// form, and its handler captures this. The combos are child widgets, deleted later by the base
// destructor, when DS_Banka and DS_Mena are already gone, so they must let go of their list
// sources here.
TFiremniUcetFormular::~TFiremniUcetFormular()
{
    DataSource->OnDataChange.remove(m_headerHandler);
    DBLookupComboBoxBanka->setListSource(nullptr);
    DBLookupComboBoxMena->setListSource(nullptr);
}

// Hands the shared look-up helper the field to fill (kodBanky), the list query with its key (kod),
// and the bank form as the form class for that list. The helper's result is passed on unchanged.
bool TFiremniUcetFormular::BankaLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Volba bankovního ústavu"), mainDataSet(),
        QStringLiteral("kodBanky"), Q_Banka.get(), QStringLiteral("kod"), TBrowserFormClass::of<TBankaFormular>());
}

bool TFiremniUcetFormular::MenaLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Volba měny"), mainDataSet(), QStringLiteral("mena"), Q_Mena.get(),
        QStringLiteral("KodMeny_ISO"), TBrowserFormClass::of<TMenaFormular>());
}

// Rebuilds the heading from the current record. With popis "Provoz", cisloUctu "19-123" and
// kodBanky "1234" it reads "Provoz - 19-123/1234". A missing or closed data set clears it, since
// no field can be read then.
void TFiremniUcetFormular::refreshHeader()
{
    TCustomADODataSet* ds = DataSource->DataSet();
    if (!ds || !ds->Active()) {
        HeaderText->clear();
        return;
    }
    HeaderText->setText(FieldText(ds, "popis") + QStringLiteral(" - ") + FieldText(ds, "cisloUctu")
        + QLatin1Char('/') + FieldText(ds, "kodBanky"));
}

void TFiremniUcetFormular::FormShow()
{
    // The lists are opened before the base shows the form, so the combos can already find the text
    // for the record's codes. The heading is refreshed last, which covers a form shown without any
    // data change to trigger the handler.
    Lookups->openLists();
    TAbstractBrowserHeaderForm::FormShow();
    refreshHeader();
}

void TFiremniUcetFormular::FormHide()
{
    // The reverse of FormShow: the base finishes with the form while the lists are still open.
    TAbstractBrowserHeaderForm::FormHide();
    Lookups->closeLists();
}

// ---- banks

TBankaFormular::TBankaFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserMultiPageForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Banka"));
    TabSheetForm->HelpContext = 1500;
    PageControl->setTabText(PageControl->indexOf(TabSheetForm), QStringLiteral("Banka"));
    // Only the page itself is made here. Its list of export formats is created in
    // PageControlChange, when the user first turns to the page.
    TabSheetPouzityExport = AddPage(QStringLiteral("Použitý export"));
    TabSheetPouzityExport->setObjectName(QStringLiteral("TabSheetPouzityExport"));
    TabSheetPouzityExport->HelpContext = 1510;

    auto* grid = new QGridLayout(TabSheetForm);
    int row = 0;
    TDataSource* s = DataSource;
    DBEditKod = AddCodeListEdit(grid, row, s, "DBEditKod", QStringLiteral("kod"), QStringLiteral("Kód"));
    DBEditNazev = AddCodeListEdit(grid, row, s, "DBEditNazev", QStringLiteral("nazev"), QStringLiteral("Název"));
    DBEditUdeleniLicence = AddCodeListEdit(
        grid, row, s, "DBEditUdeleniLicence", QStringLiteral("UdeleniLicence"), QStringLiteral("Udělení licence"));
    DBEditOdebraniLicence = AddCodeListEdit(
        grid, row, s, "DBEditOdebraniLicence", QStringLiteral("OdebraniLicence"), QStringLiteral("Odebrání licence"));
    DBEditBANIS = AddCodeListEdit(grid, row, s, "DBEditBANIS", QStringLiteral("BANIS"), QStringLiteral("BANIS"));
    DBEditManipulacniPoplatek = AddCodeListEdit(grid, row, s, "DBEditManipulacniPoplatek",
        QStringLiteral("manipulacniPoplatek"), QStringLiteral("Manipulační poplatek"));
    DBEditUlice = AddCodeListEdit(grid, row, s, "DBEditUlice", QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    DBEditMesto
        = AddCodeListEdit(grid, row, s, "DBEditMesto", QStringLiteral("Mesto"), QStringLiteral("Město"), &LabelMesto);
    B_Mesto = new QPushButton(QStringLiteral("···"), TabSheetForm);
    B_Mesto->setObjectName(QStringLiteral("B_Mesto"));
    B_Mesto->setToolTip(QStringLiteral("Výběr města a PSČ"));
    // The button is as wide as its text plus 16 pixels: a text 12 pixels wide gives 28. Measuring
    // the font keeps the dots visible when the font changes.
    B_Mesto->setFixedWidth(B_Mesto->fontMetrics().horizontalAdvance(B_Mesto->text()) + 16);
    // Column 2 of the town's row; row already points to the next line, hence the - 1.
    grid->addWidget(B_Mesto, row - 1, 2);
    // A Qt slot must not let an exception escape into the event loop, so the look-up runs inside
    // RunGuarded. The label click in eventFilter does the same.
    connect(B_Mesto, &QPushButton::clicked, this, [this] { RunGuarded([this] { MestoLookup(); }); });
    DBEditPSC = AddCodeListEdit(grid, row, s, "DBEditPSC", QStringLiteral("PSC"), QStringLiteral("PSČ"), &LabelPSC);
    DBEditInternet = AddCodeListEdit(
        grid, row, s, "DBEditInternet", QStringLiteral("Internet"), QStringLiteral("Internet"), &LabelInternet);
    LabelInternet->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches the label's events and treats a mouse
    // release as a click.
    LabelInternet->installEventFilter(this);
    DBEditSWIFT = AddCodeListEdit(grid, row, s, "DBEditSWIFT", QStringLiteral("SWIFT"), QStringLiteral("SWIFT"));

    Lookups = new TCodeListLookups(this);
    // Town and postcode share one look-up, so starting it from either control fills both fields
    // and keeps them a matching pair.
    Lookups->add(DBEditMesto, DBEditMesto, LabelMesto, [this] { MestoLookup(); });
    Lookups->add(DBEditPSC, DBEditPSC, LabelPSC, [this] { MestoLookup(); });
}

// The nested browser was given the address of m_nestedExtra and the form's DataSource. It is
// destroyed here, while both still exist; members are destroyed only after this body.
TBankaFormular::~TBankaFormular()
{
    destroyNestedBrowsers(TabSheetPouzityExport);
}

bool TBankaFormular::MestoLookup()
{
    return RunTownPostcodeLookup(this, mainDataSet());
}

void TBankaFormular::InternetClick()
{
    // The address is read from the record and trimmed, so one made of blanks counts as missing.
    // Both refusals leave by exception, which means OpenUrl is reached only with a URL that
    // SafeWebUrl did not return empty.
    const QString address = FieldText(mainDataSet(), "Internet").trimmed();
    if (address.isEmpty())
        throw Exception(QStringLiteral("Není zadána internetová adresa stránek firmy"));
    // The address is shared data: only a web page may be opened from it,
    // never a file or another program's scheme.
    const QUrl url = SafeWebUrl(address);
    if (url.isEmpty())
        throw Exception(Format(QStringLiteral("Adresu \"%s\" nelze otevřít: internetová adresa musí být webová "
                                              "stránka (http nebo https)."),
            { address }));
    OpenUrl(url);
}

void TBankaFormular::PageControlChange()
{
    TAbstractBrowserMultiPageForm::PageControlChange();
    // Runs each time the export page becomes the active one, so the nested list is made on the
    // first visit and brought up to date on later ones. The data source is set before the call
    // because the nested browser receives it through m_nestedExtra.
    if (PageControl->ActivePage() == TabSheetPouzityExport) {
        m_nestedExtra.dataSource = DataSource;
        createOrRefreshNestedBrowsers({ TNestedBrowserClass::of<TCSBI_PouzityTypExportuDoBanky>() }, { &m_nestedExtra },
            TabSheetPouzityExport, false, QString());
    }
}

bool TBankaFormular::eventFilter(QObject* watched, QEvent* event)
{
    // Only the release on the Internet label is handled and consumed; returning true stops the
    // label from seeing it. Other objects and events go on to the base, whose own filtering would
    // otherwise be lost.
    if (watched == LabelInternet && event->type() == QEvent::MouseButtonRelease) {
        RunGuarded([this] { InternetClick(); });
        return true;
    }
    return TAbstractBrowserMultiPageForm::eventFilter(watched, event);
}

// ---- export formats of a bank

TCSBI_PouzityTypExportuDoBanky::TCSBI_PouzityTypExportuDoBanky(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    HelpContext = 26800;
}

TCSBI_PouzityTypExportuDoBanky::~TCSBI_PouzityTypExportuDoBanky() = default;

TCustomADODataSet* TCSBI_PouzityTypExportuDoBanky::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        // The :kod parameter limits the rows to one bank, in contrast to the other lists here,
        // which select whole tables.
        auto q = BrowserQuery(QStringLiteral("SELECT * FROM PouzityExportDoBanky WHERE kod=:kod"));
        TypExportuList = q->addList("Q_TypExportu", QStringLiteral("SELECT kod, popis FROM S_TypExportuDoBanky"));
        // Every way a row is added takes the bank's code.
        q->OnNewRecord.add([this](TCustomADODataSet& ds) {
            // Without a master, or with one that is closed or empty, there is no bank to copy from
            // and kod stays as it was. Otherwise a row added under the bank with kod "1234" starts
            // with kod "1234" and so belongs to the :kod filter of the same list.
            if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty())
                ds.FieldByName(QStringLiteral("kod")).setValue(master->FieldByName(QStringLiteral("kod")).Value());
        });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSBI_PouzityTypExportuDoBanky::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_PouzityExportDoBanky>();
}

void TCSBI_PouzityTypExportuDoBanky::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
    // Shows the description for the stored format code. TypExportuList is filled in by
    // getBrowserDataSet and has to exist by now.
    AddLookupField(mainDataSet(), QStringLiteral("PopisTypuExportu"), QStringLiteral("Popis"),
        QStringLiteral("PouzityTypExportu"), TypExportuList, QStringLiteral("kod"), QStringLiteral("popis"));
}

void TCSBI_PouzityTypExportuDoBanky::createDBGridColumns()
{
    static const char* const fields[] = { "PouzityTypExportu", "PopisTypuExportu" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
    // The width is set after the base has built its columns, and only if the column is found, as
    // FindColumn may return null.
    if (TColumn* type = DBGrid->Columns().FindColumn(QStringLiteral("PouzityTypExportu")))
        type->setWidth(94);
}

// Adds nothing to the base: the bank's code is set by the OnNewRecord handler on the query itself.
void TCSBI_PouzityTypExportuDoBanky::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
}

TForm_PouzityExportDoBanky::TForm_PouzityExportDoBanky(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
    , Q_TypExportu(
          CodeListQuery("Q_TypExportu", QStringLiteral("SELECT kod, popis FROM S_TypExportuDoBanky ORDER BY popis")))
    , Q_Banka(CodeListQuery("Q_Banka", QStringLiteral("select Kod, Nazev from Banka where Kod = :kod")))
    , DS_TypExportu(std::make_unique<TDataSource>(Q_TypExportu.get()))
{
    setWindowTitle(QStringLiteral("Použitý export do banky"));
    HeaderText = AddHeaderLabel(HeaderPanel);
    // Q_Banka takes its :kod parameter from the record being edited, so it fetches just the bank
    // that the export format belongs to.
    Q_Banka->setDataSource(DataSource);
    Q_Banka->LockType = ltReadOnly;
    // The heading is written whenever the bank query opens, so this form needs no handler on
    // DataSource. A code with no matching bank gives an empty heading instead of a lone " - ".
    Q_Banka->AfterOpen.add([this](TCustomADODataSet& bank) {
        HeaderText->setText(bank.IsEmpty() ? QString()
                                           : FieldText(&bank, "Kod") + QStringLiteral(" - ") + FieldText(&bank, "Nazev"));
    });
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBLookupComboBoxTypExportu = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxTypExportu",
        QStringLiteral("PouzityTypExportu"), QStringLiteral("Typ exportu"), DS_TypExportu.get(), QStringLiteral("kod"),
        QStringLiteral("kod;popis"), 1, &LabelTypExportu);
    Lookups = new TCodeListLookups(this);
    Lookups->addList(Q_TypExportu.get());
    // Registered although no combo uses it: opening Q_Banka along with the lists is what fills the
    // heading.
    Lookups->addList(Q_Banka.get());
    Lookups->swallowF5(DBLookupComboBoxTypExportu);
}

TForm_PouzityExportDoBanky::~TForm_PouzityExportDoBanky()
{
    // The combo is a child widget and is deleted after DS_TypExportu, so it must drop the pointer
    // first.
    DBLookupComboBoxTypExportu->setListSource(nullptr);
}

void TForm_PouzityExportDoBanky::FormShow()
{
    // Opening the lists also runs Q_Banka's AfterOpen handler, so the heading is ready before the
    // base shows the form.
    Lookups->openLists();
    TAbstractBrowserHeaderForm::FormShow();
}

void TForm_PouzityExportDoBanky::FormHide()
{
    TAbstractBrowserHeaderForm::FormHide();
    Lookups->closeLists();
}

// ---- constant symbols

TKonstantniSymbolBrowser::TKonstantniSymbolBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam konstantních symbolů"));
    HelpContext = 1900;
}

TKonstantniSymbolBrowser::~TKonstantniSymbolBrowser() = default;

TCustomADODataSet* TKonstantniSymbolBrowser::getBrowserDataSet()
{
    // No look-up lists are needed here, as both columns come straight from the table; the query is
    // still created only once.
    if (!m_ownedQuery)
        m_ownedQuery = CodeListQuery("ADOQuery", QStringLiteral("select * from KonstantniSymbol"));
    return m_ownedQuery.get();
}

TBrowserFormClass TKonstantniSymbolBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TKonstantniSymbolFormular>();
}

void TKonstantniSymbolBrowser::createDBGridColumns()
{
    static const char* const fields[] = { "kod", "popis" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}

TKonstantniSymbolFormular::TKonstantniSymbolFormular(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Konstantní Symbol"));
    HelpContext = 1900;
    HeaderText = AddHeaderLabel(HeaderPanel);
    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("popis"), QStringLiteral("Popis"));
    // Runs on each change of the record. With kod "1234" and popis "Mzdy" the heading becomes "KS
    // : 1234 - Mzdy"; with no data set, or a closed one, it is emptied.
    m_headerHandler = FollowRecord(DataSource, [this] {
        TCustomADODataSet* ds = DataSource->DataSet();
        HeaderText->setText(!ds || !ds->Active() ? QString()
                                                 : QStringLiteral("KS : ") + FieldText(ds, "kod") + QStringLiteral(" - ")
                                + FieldText(ds, "popis"));
    });
}

TKonstantniSymbolFormular::~TKonstantniSymbolFormular()
{
    // DataSource belongs to the base and outlives this part of the object, while the handler
    // captures this and writes to HeaderText.
    DataSource->OnDataChange.remove(m_headerHandler);
}
