/*
 * Manages bank accounts in a list and a record form, and the payment methods of one employment in
 * a nested list. New accounts get their serial number through PostBankovniUcet, which both the
 * list and the form call, with a BeforePost handler for other posts. The payment methods form a
 * chain of date ranges: inserting a row closes the previous one, and deleting the last row reopens
 * the one before it. Both changes run in a transaction that starts in the before action and ends
 * in runChainUpdate, afterPostAction or an error handler, with m_transaction marking it as open.
 */
#include "domain/accounting/ui/BankAccounts.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "domain/accounting/BankAccountNumber.h"
#include "domain/accounting/ui/BankCodeLists.h"
#include "domain/accounting/ui/BankUi.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Mesto.h"
#include "domain/persons/divisions/F_Rozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace bankui;

namespace {

// The configuration key of the chosen radio button, stored as its index from 0 to 2.
const QString kRadio = QStringLiteral("RadioGroup_ItemIndex");

// A missing connection counts as not Oracle, so callers get the standard join syntax.
bool IsOracle(TADOConnection* c)
{
    return c && GetConnectedDatabaseType(*c) == cdtOracle;
}

// Without a data module the condition is empty. Callers must test for that before putting it after
// "where" or "and".
QString AccessGroupCondition(const QString& table)
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->FiltrPodlePravaNaPristupoveSkupiny(table, true) : QString();
}

// Rounds a date down to the first day of its month: 17 May becomes 1 May. Validity ranges of the
// payment methods start on such days.
TDateTime FirstOfMonth(TDateTime day)
{
    const QDate d = DateOf(day);
    return EncodeDate(d.year(), d.month(), 1);
}

// Holds the hook in a function-local static, so it is created on first use and shared by every
// payment browser in the process. An empty function means no hook is set.
std::function<void(const QString&)>& ChainSeam()
{
    static std::function<void(const QString&)> seam;
    return seam;
}

// Creates a bound combo box without a label and without a place in a grid, so the caller has to
// put it into a layout. With list field index 0 the first of the named fields is the one
// displayed.
TDBLookupComboBox* AddCombo(QWidget* parent, TDataSource* source, const char* name, const QString& field,
    TDataSource* list, const QString& key, const QString& fields)
{
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setDataSource(source);
    c->setDataField(field);
    c->setListSource(list);
    c->setKeyField(key);
    c->setListField(fields);
    c->setListFieldIndex(0);
    return c;
}

} // namespace

// The outer join keeps accounts with no person assigned, whose name columns are then null. The
// Oracle form puts the join into a where clause of its own, so a further " where" may be appended
// only to the other form; initializeBrowser relies on this for the resync command.
QString BankovniUctySelect(bool oracle)
{
    const QString columns = QStringLiteral("select BankovniUcet.*, Osoba.Titul, Osoba.Prijmeni, Osoba.Jmeno");
    if (oracle)
        return columns + QStringLiteral(" from BankovniUcet,Osoba where (BankovniUcet.RC = Osoba.RC(+))");
    return columns + QStringLiteral(" from BankovniUcet left outer join Osoba on (BankovniUcet.RC = Osoba.RC)");
}

// Changes to an existing account are posted directly. For a new one the number is written and the
// record posted inside the same callback, so the number handed over is the one stored. As
// SerioveCislo is then filled, the BeforePost handlers that number new accounts leave it alone.
void PostBankovniUcet(TCustomADODataSet& account)
{
    if (account.State() != dsInsert) {
        account.Post();
        return;
    }
    InsertWithNextSerialNumber(*account.Connection(), QStringLiteral("BankovniUcet"), QStringLiteral("SerioveCislo"),
        {}, [&account](int number) {
            account.FieldByName(QStringLiteral("SerioveCislo")).setAsInteger(number);
            account.Post();
        });
}

// ---- the list

TCSB_BankovniUcty::TCSB_BankovniUcty(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Bankovní účty"));
    HelpContext = 1530;
    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(6, 2, 6, 2);
    const QStringList captions { QStringLiteral("Všechny účty"), QStringLiteral("Účty organizací"),
        QStringLiteral("Účty zaměstnanců") };
    // The order matches the captions and the stored index, and filterIndex and getStaticFilter
    // rely on the same order: 0 for all accounts, 1 for organizations, 2 for employees.
    QRadioButton** buttons[] = { &RB_Vsechny, &RB_Organizace, &RB_Zamestnanci };
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new QRadioButton(captions.at(i), PanelFastFilter);
        bar->addWidget(*buttons[i]);
        connect(*buttons[i], &QRadioButton::clicked, this, [this, i] { radioClicked(i); });
    }
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);
    // A stored index outside 0 to 2, for example 5, falls back to the first button. setChecked
    // emits no clicked signal, so restoring the choice does not run the filter.
    const int stored = ccf ? ccf->currentGetIntegerDefault(kRadio, 0) : 0;
    (*buttons[stored >= 0 && stored <= 2 ? stored : 0])->setChecked(true);
}

TCSB_BankovniUcty::~TCSB_BankovniUcty() = default;

// Derives the index from the buttons and keeps no copy; when neither of the two narrower choices
// is checked the result is 0.
int TCSB_BankovniUcty::filterIndex() const
{
    return RB_Organizace->isChecked() ? 1 : RB_Zamestnanci->isChecked() ? 2 : 0;
}

// An index other than 1 or 2 selects all accounts. radioClicked is called by hand, because a
// change made by code does not emit clicked, and it gets the index read back from the buttons and
// not the raw argument.
void TCSB_BankovniUcty::setFilterIndex(int index)
{
    (index == 1 ? RB_Organizace : index == 2 ? RB_Zamestnanci : RB_Vsechny)->setChecked(true);
    radioClicked(filterIndex());
}

// Stores the choice before filtering, so it is remembered even when the filter fails. The button
// must already be checked, since getStaticFilter reads the buttons and not the index.
void TCSB_BankovniUcty::radioClicked(int index)
{
    if (ccf)
        ccf->currentSetInteger(kRadio, index, true);
    RunGuarded([this] { activateCurrentFilter(); });
}

// Creates the query once and keeps it. The lists are added in a fixed order, because
// createDataSetFields reaches them by position: 0 account type, 1 bank, 2 constant symbol, 3
// currency. A new list belongs at the end unless those positions are changed too.
TCustomADODataSet* TCSB_BankovniUcty::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = BrowserQuery(QString());
        q->SQL().setText(BankovniUctySelect(IsOracle(q->Connection())));
        q->addList("Q_TypUctu", QStringLiteral("select kod, popis from S_TypBankovnihoUctu"));
        q->addList("Q_Banka", QStringLiteral("select kod, nazev from Banka"));
        q->addList("Q_KonstantniSymbol", QStringLiteral("select kod, popis from KonstantniSymbol"));
        q->addList("Q_Mena", QStringLiteral("select KodMeny_ISO, PopisMeny from Mena"));
        q->BeforePost.add([](TCustomADODataSet& ds) {
            // A post that does not go through the list's own post still gets a number.
            TField& key = ds.FieldByName(QStringLiteral("SerioveCislo"));
            if (ds.State() == dsInsert && key.IsNull())
                key.setAsInteger(
                    getNextRecordSerialNumber(*ds.Connection(), QStringLiteral("BankovniUcet"), QStringLiteral("SerioveCislo")));
        });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_BankovniUcty::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_BankovniUcty>();
}

// Adds the description columns that translate the codes of an account through the query's lists.
// The cast is valid because getBrowserDataSet fills m_ownedQuery with the result of BrowserQuery,
// which carries the lists; that query must exist by now, as it is dereferenced without a check.
void TCSB_BankovniUcty::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    auto* q = static_cast<TQueryWithLists*>(m_ownedQuery.get());
    TCustomADODataSet* ds = mainDataSet();
    AddLookupField(ds, QStringLiteral("TypUctuPopis"), QStringLiteral("Typ účtu - popis"), QStringLiteral("TypUctu"),
        q->lists.at(0).get(), QStringLiteral("kod"), QStringLiteral("popis"));
    AddLookupField(ds, QStringLiteral("BankaNazev"), QStringLiteral("Banka"), QStringLiteral("KodBanky"),
        q->lists.at(1).get(), QStringLiteral("kod"), QStringLiteral("nazev"));
    AddLookupField(ds, QStringLiteral("KonstantniSymbolPopis"), QStringLiteral("Konstantní symbol - popis"),
        QStringLiteral("KonstantniSymbol"), q->lists.at(2).get(), QStringLiteral("kod"), QStringLiteral("popis"));
    AddLookupField(ds, QStringLiteral("MenaPopis"), QStringLiteral("Měna"), QStringLiteral("KodMeny_ISO"),
        q->lists.at(3).get(), QStringLiteral("KodMeny_ISO"), QStringLiteral("PopisMeny"));
}

void TCSB_BankovniUcty::createDBGridColumns()
{
    static const char* const fields[] = { "JmenoUctu", "KodBanky", "CisloUctu", "TypUctu", "RC", "SpecifickySymbol",
        "KonstantniSymbol", "KonstantniSymbolPopis", "VariabilniSymbol", "Titul", "Prijmeni", "Jmeno", "TypUctuPopis",
        "BankaNazev", "ZahranicniPlatba", "IBAN", "KodMeny_ISO", "MenaPopis" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Joins the account type condition and the access condition with AND. Type 0 belongs to
// organizations and type 1 to employees, so index 2 gives TypUctu = 1.
QString TCSB_BankovniUcty::getStaticFilter()
{
    QStringList parts;
    const int index = filterIndex();
    if (index == 1)
        parts << QStringLiteral("(TypUctu = 0)");
    else if (index == 2)
        parts << QStringLiteral("(TypUctu = 1)");
    parts << AccessGroupCondition(QStringLiteral("BankovniUcet"));
    // Empty conditions are removed before joining, as they would leave an AND with nothing beside
    // it.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" AND "));
}

void TCSB_BankovniUcty::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    TCustomADODataSet* ds = getBrowserDataSet();
    // The query joins two tables, so the one whose rows are edited has to be named; the person's
    // columns are for display.
    ds->setUniqueTable(QStringLiteral("BankovniUcet"));
    // The question mark takes the key of the row being read again. Oracle gets no such command,
    // because its select already has a where clause, and afterPostAction skips the resync there
    // for the same reason.
    if (!IsOracle(ds->Connection()))
        ds->setResyncCommand(BankovniUctySelect(false) + QStringLiteral(" where (BankovniUcet.SerioveCislo = ?)"));
}

void TCSB_BankovniUcty::afterPostAction()
{
    TAbstractClientServerBrowser::afterPostAction();
    TCustomADODataSet* ds = mainDataSet();
    // The owner's name follows a changed RC only when the row is read again.
    if (!IsOracle(ds->Connection()) && ds->State() == dsBrowse)
        ds->Resync();
}

// Posts only a record that is being edited or inserted and routes it through PostBankovniUcet, so
// that a new account gets its number.
void TCSB_BankovniUcty::postCurrentRecord()
{
    if (TCustomADODataSet* ds = mainDataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        PostBankovniUcet(*ds);
}

// ---- the record form

TForm_BankovniUcty::TForm_BankovniUcty(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
    , Q_Banka(CodeListQuery("Q_Banka", QStringLiteral("select * from Banka order by kod")))
    , Q_KonstantniSymbol(CodeListQuery("Q_KonstantniSymbol", QStringLiteral("select * from KonstantniSymbol order by kod")))
    , Q_TypUctu(CodeListQuery("Q_TypUctu", QStringLiteral("select * from S_TypBankovnihoUctu order by kod")))
    , Q_Osoba(CodeListQuery("Q_Osoba", QStringLiteral("select RC, Titul, Jmeno, Prijmeni from Osoba where RC = :RC")))
    , Q_Mena(CodeListQuery("Q_Mena", QStringLiteral("select * from Mena order by KodMeny_ISO")))
    , Q_OsobaList(CodeListQuery("Q_OsobaList", QString()))
    , DS_Banka(std::make_unique<TDataSource>(Q_Banka.get()))
    , DS_KonstantniSymbol(std::make_unique<TDataSource>(Q_KonstantniSymbol.get()))
    , DS_TypUctu(std::make_unique<TDataSource>(Q_TypUctu.get()))
    , DS_Osoba(std::make_unique<TDataSource>(Q_Osoba.get()))
    , DS_Mena(std::make_unique<TDataSource>(Q_Mena.get()))
{
    setWindowTitle(QStringLiteral("Bankovní účet"));
    HelpContext = 1530;
    HeaderText = AddHeaderLabel(HeaderPanel);
    QString persons = QStringLiteral("select RC, Titul, Jmeno, Prijmeni from Osoba");
    // The access condition is added only when there is one; an empty text after "where" would be
    // invalid SQL.
    if (const QString access = AccessGroupCondition(QStringLiteral("Osoba")); !access.isEmpty())
        persons += QStringLiteral(" where ") + access;
    Q_OsobaList->SQL().setText(persons + QStringLiteral(" order by Prijmeni"));
    // Ties the :RC parameter to the account record, so the three name fields belong to the person
    // assigned to the account.
    Q_Osoba->setDataSource(DataSource);
    Q_Osoba->LockType = ltReadOnly;

    auto* grid = new QGridLayout(DataPanel);
    int row = 0;
    TDataSource* s = DataSource;
    DBEditJmenoUctu = AddCodeListEdit(grid, row, s, "DBEditJmenoUctu", QStringLiteral("JmenoUctu"), QStringLiteral("Jméno účtu"));
    DBEditCisloUctu = AddCodeListEdit(
        grid, row, s, "DBEditCisloUctu", QStringLiteral("CisloUctu"), QStringLiteral("Předčíslí - číslo účtu"));
    // AddCodeListEdit has already placed the edit in the grid and moved on to the next row. The
    // edit is taken out again to share a line with the bank code, which is why the combined layout
    // goes into row - 1.
    grid->removeWidget(DBEditCisloUctu);
    auto* accountLine = new QHBoxLayout;
    accountLine->addWidget(DBEditCisloUctu, 2);
    accountLine->addWidget(new QLabel(QStringLiteral("/"), DataPanel));
    DBLookupComboBoxBanka = AddCombo(DataPanel, s, "DBLookupComboBoxBanka", QStringLiteral("KodBanky"), DS_Banka.get(),
        QStringLiteral("kod"), QStringLiteral("kod;nazev"));
    DBLookupComboBoxBanka->setToolTip(QStringLiteral("Volba bankovního ústavu"));
    accountLine->addWidget(DBLookupComboBoxBanka, 1);
    LabelBanka = new QLabel(QStringLiteral("Banka"), DataPanel);
    accountLine->addWidget(LabelBanka);
    grid->addLayout(accountLine, row - 1, 1);
    DBLookupComboBoxTypUctu = AddCodeListCombo(grid, row, s, "DBLookupComboBoxTypUctu", QStringLiteral("TypUctu"),
        QStringLiteral("Typ účtu"), DS_TypUctu.get(), QStringLiteral("Kod"), QStringLiteral("Popis"), 0, nullptr);
    DBLookupComboBoxKonstantniSymbol = AddCodeListCombo(grid, row, s, "DBLookupComboBoxKonstantniSymbol",
        QStringLiteral("KonstantniSymbol"), QStringLiteral("Konstantní symbol"), DS_KonstantniSymbol.get(),
        QStringLiteral("kod"), QStringLiteral("kod;popis"), 0, &LabelKonstantniSymbol);
    DBEditVariabilniSymbol = AddCodeListEdit(
        grid, row, s, "DBEditVariabilniSymbol", QStringLiteral("VariabilniSymbol"), QStringLiteral("Variabilní symbol"));
    DBEditSpecifickySymbol = AddCodeListEdit(
        grid, row, s, "DBEditSpecifickySymbol", QStringLiteral("SpecifickySymbol"), QStringLiteral("Specifický symbol"));
    DBEditRC = AddCodeListEdit(grid, row, s, "DBEditRC", QStringLiteral("RC"), QStringLiteral("RČ"), &LabelRC);
    TDataSource* person = DS_Osoba.get();
    DBEditTitul = AddCodeListEdit(grid, row, person, "DBEditTitul", QStringLiteral("Titul"), QStringLiteral("Titul"), &LabelTitul);
    DBEditJmeno = AddCodeListEdit(grid, row, person, "DBEditJmeno", QStringLiteral("Jmeno"), QStringLiteral("Jméno"), &LabelJmeno);
    DBEditPrijmeni = AddCodeListEdit(
        grid, row, person, "DBEditPrijmeni", QStringLiteral("Prijmeni"), QStringLiteral("Příjmení"), &LabelPrijmeni);
    // The name comes from the person query, which is read-only; the assignment is changed through
    // RC alone.
    for (TDBEdit* e : { DBEditTitul, DBEditJmeno, DBEditPrijmeni })
        e->setReadOnly(true);
    B_ZrusitPrirazeni = new QPushButton(QStringLiteral("Zrušit přiřazení"), DataPanel);
    B_ZrusitPrirazeni->setObjectName(QStringLiteral("B_ZrusitPrirazeni"));
    // Placed beside the last name, whose row is row - 1 because AddCodeListEdit has already
    // advanced the counter.
    grid->addWidget(B_ZrusitPrirazeni, row - 1, 2);
    connect(B_ZrusitPrirazeni, &QPushButton::clicked, this, [this] { RunGuarded([this] { ZrusitPrirazeniClick(); }); });
    DBCheckBoxZahranicni = new TDBCheckBox(DataPanel);
    DBCheckBoxZahranicni->setObjectName(QStringLiteral("DBCheckBoxZahranicni"));
    DBCheckBoxZahranicni->setText(QStringLiteral("Zahraniční účet"));
    DBCheckBoxZahranicni->setDataSource(s);
    DBCheckBoxZahranicni->setDataField(QStringLiteral("ZahranicniPlatba"));
    // The field holds 1 or 0, and EnableControls compares its text with "1" to recognize a foreign
    // account.
    DBCheckBoxZahranicni->setValueChecked(QStringLiteral("1"));
    DBCheckBoxZahranicni->setValueUnchecked(QStringLiteral("0"));
    grid->addWidget(DBCheckBoxZahranicni, row++, 1);
    DBEditIBAN = AddCodeListEdit(grid, row, s, "DBEditIBAN", QStringLiteral("IBAN"), QStringLiteral("IBAN"), &LabelIBAN);
    DBLookupComboBoxMena = AddCodeListCombo(grid, row, s, "DBLookupComboBoxMena", QStringLiteral("KodMeny_ISO"),
        QStringLiteral("Platby v měně"), DS_Mena.get(), QStringLiteral("KodMeny_ISO"),
        QStringLiteral("KodMeny_ISO;PopisMeny"), 0, &LabelMena);
    grid->setRowStretch(row, 1);
    // The filter catches the loss of focus on these two edits, which starts the number checks in
    // eventFilter.
    DBEditCisloUctu->installEventFilter(this);
    DBEditIBAN->installEventFilter(this);

    // The lists registered here are opened in FormShow and closed in FormHide. Q_OsobaList is left
    // out, because OsobaLookup opens it itself when it is needed.
    Lookups = new TCodeListLookups(this);
    for (TADOQuery* list : { Q_Banka.get(), Q_KonstantniSymbol.get(), Q_TypUctu.get(), Q_Osoba.get(), Q_Mena.get() })
        Lookups->addList(list);
    Lookups->add(DBLookupComboBoxBanka, DBLookupComboBoxBanka, LabelBanka, [this] { BankaLookup(); });
    Lookups->add(DBLookupComboBoxKonstantniSymbol, DBLookupComboBoxKonstantniSymbol, LabelKonstantniSymbol,
        [this] { KonstantniSymbolLookup(); });
    Lookups->add(DBEditRC, DBEditRC, LabelRC, [this] { OsobaLookup(); });
    // Keeps the header and the enabled controls in step with the record. The header reads as name,
    // number and bank code, for example "Kantýna - 1234/5678", and is empty while no data set is
    // open. The returned identifier is needed for the removal in the destructor.
    m_dataHandler = FollowRecord(DataSource, [this] {
        TCustomADODataSet* ds = DataSource->DataSet();
        HeaderText->setText(!ds || !ds->Active() ? QString()
                                                 : FieldText(ds, "JmenoUctu") + QStringLiteral(" - ")
                                + FieldText(ds, "CisloUctu") + QLatin1Char('/') + FieldText(ds, "KodBanky"));
        EnableControls();
    });
}

// The handler and the widgets refer to this form and to its DS_ members. Those members are
// destroyed before the base class deletes the child widgets, so the links are cut here first.
TForm_BankovniUcty::~TForm_BankovniUcty()
{
    DataSource->OnDataChange.remove(m_dataHandler);
    for (TDBLookupComboBox* c : { DBLookupComboBoxBanka, DBLookupComboBoxTypUctu, DBLookupComboBoxKonstantniSymbol,
             DBLookupComboBoxMena })
        c->setListSource(nullptr);
    for (TDBEdit* e : { DBEditTitul, DBEditJmeno, DBEditPrijmeni })
        e->setDataSource(nullptr);
}

bool TForm_BankovniUcty::BankaLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Volba bankovního ústavu"), mainDataSet(), QStringLiteral("KodBanky"),
        Q_Banka.get(), QStringLiteral("kod"), TBrowserFormClass::of<TBankaFormular>());
}

bool TForm_BankovniUcty::KonstantniSymbolLookup()
{
    return RunCodeListLookup(this, QStringLiteral("Volba konstantního symbolu"), mainDataSet(),
        QStringLiteral("KonstantniSymbol"), Q_KonstantniSymbol.get(), QStringLiteral("kod"),
        TBrowserFormClass::of<TKonstantniSymbolFormular>());
}

// Lets the user pick the person for the account and writes the choice into RC. A disabled RC edit
// means that the account is not an employee's, so the choice is refused. The list is closed and
// opened again to offer current rows, and after a change Q_Osoba is requeried so that the
// displayed name follows.
bool TForm_BankovniUcty::OsobaLookup()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || !DBEditRC->isEnabled())
        return false;
    Q_OsobaList->Close();
    Q_OsobaList->Open();
    const bool changed = TLookUpClientServerBrowser::showLookupBrowser(this,
        QStringLiteral("Volba zaměstnance k číslu účtu"), &ds->FieldByName(QStringLiteral("RC")), Q_OsobaList.get(),
        &Q_OsobaList->FieldByName(QStringLiteral("RC")), {}, QStringLiteral("RC;Prijmeni;Jmeno;Titul"), nullptr);
    if (changed && Q_Osoba->Active())
        Q_Osoba->Requery();
    return changed;
}

// Clears the assigned person in the record, switching it to editing first when needed. Nothing is
// posted here, so the user can still cancel the change.
void TForm_BankovniUcty::ZrusitPrirazeniClick()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    ds->FieldByName(QStringLiteral("RC")).Clear();
}

// Checks the number when the edit loses focus and only warns: the text stays as typed and the
// focus is not forced back. An empty number is accepted without a check.
void TForm_BankovniUcty::CisloUctuExit()
{
    QString message;
    if (const QString text = DBEditCisloUctu->text().trimmed(); !text.isEmpty() && !CheckCzechAccountNumber(text, message))
        WarnInfoMsg(message);
}

// Works as CisloUctuExit does, with the IBAN check; an empty IBAN brings no warning.
void TForm_BankovniUcty::IBANExit()
{
    QString message;
    if (const QString text = DBEditIBAN->text().trimmed(); !text.isEmpty() && !CheckIBAN(text, message))
        WarnInfoMsg(message);
}

// Person controls are enabled for account type 1, and IBAN with currency for a foreign account.
// With no open data set both groups are disabled. The values are compared as field texts, so a
// null field does not equal "1" and counts as no.
void TForm_BankovniUcty::EnableControls()
{
    TCustomADODataSet* ds = DataSource->DataSet();
    const bool employee = ds && ds->Active() && FieldText(ds, "TypUctu") == QStringLiteral("1");
    const bool foreign = ds && ds->Active() && FieldText(ds, "ZahranicniPlatba") == QStringLiteral("1");
    for (QWidget* w : std::initializer_list<QWidget*> { DBEditRC, DBEditTitul, DBEditJmeno, DBEditPrijmeni, LabelRC,
             LabelTitul, LabelJmeno, LabelPrijmeni, B_ZrusitPrirazeni })
        w->setEnabled(employee);
    for (QWidget* w : std::initializer_list<QWidget*> { DBEditIBAN, LabelIBAN, DBLookupComboBoxMena, LabelMena })
        w->setEnabled(foreign);
    // The person is read again only when the account is in browse state and the loaded person
    // differs from its RC, which avoids a query on each notification.
    if (Q_Osoba->Active() && ds && ds->State() == dsBrowse
        && Q_Osoba->FieldByName(QStringLiteral("RC")).AsString() != FieldText(ds, "RC"))
        Q_Osoba->Requery();
}

// A new record takes its own path through PostBankovniUcet to get a serial number, while other
// states are left to the base class.
void TForm_BankovniUcty::postCurrentRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->State() == dsInsert) {
        // The text in the focused control may not have reached its field yet, so it is written
        // there before the post. Without this the last value typed could be missing from the new
        // account.
        if (QWidget* active = QApplication::focusWidget())
            if (auto* control = dynamic_cast<TDBControl*>(active))
                control->UpdateRecord();
        PostBankovniUcet(*ds);
        return;
    }
    TAbstractBrowserHeaderForm::postCurrentRecord();
}

// The lists are opened before the base shows the form, so the combo boxes can already translate
// codes. EnableControls comes last, when the record is available.
void TForm_BankovniUcty::FormShow()
{
    Lookups->openLists();
    TAbstractBrowserHeaderForm::FormShow();
    EnableControls();
}

// Mirrors FormShow in reverse order: the base hides the form first, then the lists are closed.
void TForm_BankovniUcty::FormHide()
{
    TAbstractBrowserHeaderForm::FormHide();
    Lookups->closeLists();
}

// Runs the checks when one of the two edits loses focus. The event is passed on to the base in
// each case, so the controls still handle it themselves.
bool TForm_BankovniUcty::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == DBEditCisloUctu)
            RunGuarded([this] { CisloUctuExit(); });
        else if (watched == DBEditIBAN)
            RunGuarded([this] { IBANExit(); });
    }
    return TAbstractBrowserHeaderForm::eventFilter(watched, event);
}

// ---- the payment methods of a working relation

namespace {

// The key of an employment. Code below uses these positions as well as the names: relationKey
// returns the values in this order and the chain statements bind them by it, so a reordering has
// to be made everywhere at once.
const char* const kRelation[] = { "RC", "OsobniCislo", "DatumNastupu" };

} // namespace

// Sets a function that receives the SQL just before a chain statement is executed. An exception
// thrown from it is handled like a failed statement, including the rollback. An empty function
// switches the hook off.
void TPlatbaStravnehoBrowser::setChainUpdateSeam(std::function<void(const QString&)> seam)
{
    ChainSeam() = std::move(seam);
}

TPlatbaStravnehoBrowser::TPlatbaStravnehoBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , Q_ZpusobPlatby(CodeListQuery("Q_ZpusobPlatby", QStringLiteral("select * from S_ZpusobPlatby order by kod")))
    , Q_Ucty(CodeListQuery("Q_Ucty",
          QStringLiteral("select * from BankovniUcet where RC = :RC order by JmenoUctu")))
    , Q_KonstantniSymbol(CodeListQuery("Q_KonstantniSymbol", QStringLiteral("select * from KonstantniSymbol")))
    , Q_Banka(CodeListQuery("Q_Banka", QStringLiteral("select * from Banka")))
    , Q_TypUctu(CodeListQuery("Q_TypUctu", QStringLiteral("select * from S_TypBankovnihoUctu where kod = 1")))
    , Q_Osoba(CodeListQuery("Q_Osoba", QStringLiteral("select RC, Titul, Jmeno, Prijmeni from Osoba where RC = :RC")))
    , DS_ZpusobPlatby(std::make_unique<TDataSource>(Q_ZpusobPlatby.get()))
    , DS_Ucty(std::make_unique<TDataSource>(Q_Ucty.get()))
{
    // The constructor builds the detail beside the grid and connects the handlers, while the lists
    // stay closed. They are opened in openLists, once the employment is known.
    HelpContext = 12810;
    A_NaplnitDleBydliste = new QAction(QStringLiteral("Naplnit dle bydliště"), this);
    A_NaplnitDleBydliste->setObjectName(QStringLiteral("A_NaplnitDleBydliste"));
    connect(A_NaplnitDleBydliste, &QAction::triggered, this, [this] { RunGuarded([this] { NaplnitDleBydliste(); }); });
    if (ToolBarNested)
        ToolBarNested->addAction(A_NaplnitDleBydliste);
    // Filling in the address is offered only when one of two applications is found in the
    // database. The result is kept in a member, because NaplnitDleBydliste and ZpusobPlatbyChanged
    // test it too.
    if (TADOConnection* c = Q_ZpusobPlatby->Connection())
        m_addressFillAvailable = ApplicationExistsInDatabase(*c, QStringLiteral("HOLVA"))
            || ApplicationExistsInDatabase(*c, QStringLiteral("OSLIN"));
    A_NaplnitDleBydliste->setEnabled(m_addressFillAvailable);
    A_NaplnitDleBydliste->setVisible(m_addressFillAvailable);

    // The detail of the row beside the dates.
    auto* detail = new QFrame(GridPanel);
    detail->setObjectName(QStringLiteral("PanelDetail"));
    auto* grid = new QGridLayout(detail);
    int row = 0;
    DBLookupComboBoxZpusobPlatby = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxZpusobPlatby",
        QStringLiteral("ZpusobPlatby"), QStringLiteral("Způsob platby"), DS_ZpusobPlatby.get(), QStringLiteral("Kod"),
        QStringLiteral("Popis"), 0, nullptr);
    DBLookupComboBoxUcet = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxUcet",
        QStringLiteral("SerioveCisloUctu"), QStringLiteral("Bankovní účet"), DS_Ucty.get(),
        QStringLiteral("SerioveCislo"), QStringLiteral("JmenoUctu"), 0, &LabelUcet);
    PanelBankovniUcet = new QFrame(detail);
    PanelBankovniUcet->setObjectName(QStringLiteral("PanelBankovniUcet"));
    PanelBankovniUcet->setFrameShape(QFrame::StyledPanel);
    auto* bank = new QVBoxLayout(PanelBankovniUcet);
    LabelCisloUctu = new QLabel(PanelBankovniUcet);
    LabelKodBanky = new QLabel(PanelBankovniUcet);
    LabelSymboly = new QLabel(PanelBankovniUcet);
    for (QLabel* l : { LabelCisloUctu, LabelKodBanky, LabelSymboly })
        bank->addWidget(l);
    grid->addWidget(PanelBankovniUcet, row++, 0, 1, 2);
    DBEditAdresat = AddCodeListEdit(grid, row, DataSource, "DBEditAdresat", QStringLiteral("Adresat"), QStringLiteral("Adresát"));
    DBEditUlice = AddCodeListEdit(grid, row, DataSource, "DBEditUlice", QStringLiteral("Ulice"), QStringLiteral("Ulice"));
    DBEditMesto = AddCodeListEdit(
        grid, row, DataSource, "DBEditMesto", QStringLiteral("Mesto"), QStringLiteral("Město"), &LabelMesto);
    DBEditPSC = AddCodeListEdit(grid, row, DataSource, "DBEditPSC", QStringLiteral("PSC"), QStringLiteral("PSČ"), &LabelPSC);
    LabelPoznamka = new QLabel(QStringLiteral("Zadání způsobu platby nemá žádný vliv na objednávání, výdej a "
                                              "vyúčtování stravy. Zadaný způsob platby je možné  použít například ve "
                                              "skriptech pro export dat."),
        detail);
    LabelPoznamka->setObjectName(QStringLiteral("LabelPoznamka"));
    LabelPoznamka->setWordWrap(true);
    grid->addWidget(LabelPoznamka, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    // Moves the grid from the panel's vertical layout into a horizontal line with the detail, at
    // the index the grid had before. The index must be read before the grid is removed. The
    // stretch factors 1 and 2 give the detail about two thirds of the width.
    if (auto* gl = qobject_cast<QVBoxLayout*>(GridPanel->layout())) {
        const int at = gl->indexOf(DBGrid);
        gl->removeWidget(DBGrid);
        auto* line = new QHBoxLayout;
        line->addWidget(DBGrid, 1);
        line->addWidget(detail, 2);
        gl->insertLayout(at, line, 1);
    }

    Lookups = new TCodeListLookups(this);
    Lookups->add(DBLookupComboBoxUcet, DBLookupComboBoxUcet, LabelUcet, [this] { UcetLookup(); });
    Lookups->add(DBEditMesto, DBEditMesto, LabelMesto, [this] { MestoLookup(); });
    Lookups->add(DBEditPSC, DBEditPSC, LabelPSC, [this] { MestoLookup(); });
    DataSource->OnDataChange.add([this](TDataSource&, TField* field) {
        // Reacts to a change of this one field only. A change of the whole record comes without a
        // field and is handled by afterScrollAction.
        if (field && field->FieldName().compare(QStringLiteral("ZpusobPlatby"), Qt::CaseInsensitive) == 0)
            ZpusobPlatbyChanged();
    });
    DataSource->OnStateChange.add([this](TDataSource&) {
        // The start date can be typed only in a new row. In a stored row it belongs to the chain,
        // as the end of the previous row was derived from it.
        if (TColumn* od = DBGrid->Columns().FindColumn(QStringLiteral("PlatnostOd")))
            od->setReadOnly(mainDataSet()->State() != dsInsert);
    });
}

// The combo boxes outlive DS_ZpusobPlatby and DS_Ucty, which are destroyed with the members, so
// the links are removed first.
TPlatbaStravnehoBrowser::~TPlatbaStravnehoBrowser()
{
    DBLookupComboBoxZpusobPlatby->setListSource(nullptr);
    DBLookupComboBoxUcet->setListSource(nullptr);
}

TCustomADODataSet* TPlatbaStravnehoBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = BrowserQuery(QStringLiteral("SELECT * FROM ZpusobPlatbyStravneho WHERE RC = :RC AND "
                                             "OsobniCislo = :OsobniCislo AND DatumNastupu = :DatumNastupu "
                                             "ORDER BY PlatnostOd DESC"));
        // A post that fails leaves no chain transaction open.
        q->OnPostError.add([this](TCustomADODataSet& ds, EDatabaseError&, TDataAction&) {
            // Only a transaction started by this browser is rolled back; one opened elsewhere on
            // the connection stays untouched. The flag is cleared before the rollback, so it does
            // not remain set if the rollback itself throws.
            if (m_transaction && ds.Connection()->InTransaction()) {
                m_transaction = false;
                ds.Connection()->RollbackTrans();
            }
        });
        // A failed delete needs the same ending, because beforeDeleteAction has already started a
        // transaction.
        q->OnDeleteError.add([this](TCustomADODataSet& ds, EDatabaseError&, TDataAction&) {
            if (m_transaction && ds.Connection()->InTransaction()) {
                m_transaction = false;
                ds.Connection()->RollbackTrans();
            }
        });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

void TPlatbaStravnehoBrowser::createDataSetFields()
{
    TAbstractNestedBrowser::createDataSetFields();
}

// Both dates start as read-only. OnStateChange opens the start date during an insert, while the
// end date stays closed, because it is written by the chain statements.
void TPlatbaStravnehoBrowser::createDBGridColumns()
{
    static const char* const fields[] = { "PlatnostOd", "PlatnostDo" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractNestedBrowser::createDBGridColumns();
    if (TColumn* od = DBGrid->Columns().FindColumn(QStringLiteral("PlatnostOd"))) {
        od->setTitleCaption(QStringLiteral("Od"));
        od->setReadOnly(true);
    }
    if (TColumn* to = DBGrid->Columns().FindColumn(QStringLiteral("PlatnostDo"))) {
        to->setTitleCaption(QStringLiteral("Do"));
        to->setReadOnly(true);
    }
}

// Hides general list actions in this nested list, where rows are edited in the detail beside the
// grid. The test for null allows for an action that was not created.
void TPlatbaStravnehoBrowser::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    for (QAction* a : { A_NewRecordFromCopy, A_EditRecord, A_OrderSetting, A_FilterSetting, A_ColumnsSetting,
             A_Reports, A_Exports })
        if (a)
            a->setVisible(false);
}

// Loads the lists for the employment's person and returns early when the accounts are already open
// for the same RC. updateControls calls this on every scroll, so without that test each move would
// run the queries again. The accounts act as the marker: closing Q_Ucty is enough to force a
// reload.
void TPlatbaStravnehoBrowser::openLists()
{
    TCustomADODataSet* master = masterDataSet();
    const QVariant rc = master && master->Active() ? master->FieldByName(QStringLiteral("RC")).Value() : QVariant();
    if (Q_Ucty->Active() && Q_Ucty->Parameters().ParamByName(QStringLiteral("RC")).Value == rc)
        return;
    TWaitCursor hourglass;
    // These two queries depend on the person, so they are closed before their parameter changes.
    // The general code lists stay open, and the second loop opens whatever is closed.
    for (TADOQuery* list : { Q_Ucty.get(), Q_Osoba.get() }) {
        list->Close();
        list->Parameters().ParamByName(QStringLiteral("RC")).Value = rc;
    }
    for (TADOQuery* list : { Q_ZpusobPlatby.get(), Q_Ucty.get(), Q_KonstantniSymbol.get(), Q_Banka.get(),
             Q_TypUctu.get(), Q_Osoba.get() })
        if (!list->Active())
            list->Open();
}

// Reads the employment key from the current row in the order of kRelation. The cast is needed
// because mainDataSet is not a const method; no data is changed.
QVariantList TPlatbaStravnehoBrowser::relationKey() const
{
    QVariantList key;
    TCustomADODataSet* ds = const_cast<TPlatbaStravnehoBrowser*>(this)->mainDataSet();
    for (const char* f : kRelation)
        key << ds->FieldByName(QString::fromLatin1(f)).Value();
    return key;
}

// A new row takes the employment key from the master record, which binds it to the employment. The
// start is preset to the first day of the current month, so on 17 May it offers 1 May.
void TPlatbaStravnehoBrowser::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
    TCustomADODataSet* ds = mainDataSet();
    if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty())
        for (const char* f : kRelation)
            ds->FieldByName(QString::fromLatin1(f)).setValue(master->FieldByName(QString::fromLatin1(f)).Value());
    ds->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(FirstOfMonth(Date()));
}

// The rows are ordered from the newest start date, so inserting before the first row puts the new
// one where it will stand after the reopening. Focus goes to the first column, the start date, but
// only when the grid is visible.
void TPlatbaStravnehoBrowser::newRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds->IsEmpty())
        ds->First();
    ds->Insert();
    if (DBGrid->isVisible()) {
        DBGrid->setFocus();
        DBGrid->setSelectedIndex(0);
    }
}

// Prepares the insertion of a link into the chain; a changed existing row passes without further
// steps. It finds the latest start date, rounds the new one to the first of its month, checks
// their order and opens the transaction. These steps precede BeginTrans, so a rejected row leaves
// no transaction behind.
void TPlatbaStravnehoBrowser::beforePostAction()
{
    TAbstractNestedBrowser::beforePostAction();
    TCustomADODataSet* ds = mainDataSet();
    newRecordInserted = ds->State() == dsInsert;
    if (!newRecordInserted)
        return;
    TADOConnection& c = *ds->Connection();
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().setText(QStringLiteral("select MAX(PlatnostOd) from ZpusobPlatbyStravneho where RC = :RC and "
                                   "OsobniCislo = :OsobniCislo and DatumNastupu = :DatumNastupu"));
    const QVariantList key = relationKey();
    for (int i = 0; i < 3; ++i)
        q.Parameters().ParamByName(QString::fromLatin1(kRelation[i])).Value = key.at(i);
    q.Open();
    // The value 0 stands for no earlier row. afterPostAction relies on it to decide whether a
    // previous row has to be closed.
    maxPlatnostOd = q.IsEmpty() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsDateTime();
    TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
    if (od.IsNull())
        throw Exception(QStringLiteral("Zadejte platnost od!"));
    // Rounding comes before the comparison. With the last start on 1 March, a typed 17 March
    // becomes 1 March and is refused, while 17 April becomes 1 April and is accepted.
    od.setAsDateTime(FirstOfMonth(od.AsDateTime()));
    if (maxPlatnostOd != 0 && od.AsDateTime() <= maxPlatnostOd) {
        newRecordInserted = false;
        throw Exception(QStringLiteral("Platnost od akt. záznamu musí být až od následujícího dne \"platnosti od\", "
                                       "posledního záznamu !\rTzn. že hodnota platnosti musí být od data: ")
            + DateToStr(maxPlatnostOd + 1) + QStringLiteral("!"));
    }
    // The row and the end of the previous one are written together.
    c.BeginTrans();
    // Set after BeginTrans has succeeded, so the flag stands for a transaction that was really
    // started. The post error handler and afterPostAction use it to finish the transaction.
    m_transaction = true;
}

// Executes the second half of a chain change and ends the transaction opened by the before action.
// On success it commits; on failure it rolls back the row together with the statement, logs the
// error, reopens the list and throws an exception with the given text. The values must come in the
// order of the parameters in the SQL.
void TPlatbaStravnehoBrowser::runChainUpdate(const QString& sql, const QVariantList& values, const QString& failure)
{
    TADOConnection& c = *mainDataSet()->Connection();
    TAbstractDataModule* dm = MainDataModule();
    const QString source = getDBLogSrcDescription();
    try {
        if (ChainSeam())
            ChainSeam()(sql);
        // The log entry is written within the same try block, so an error while logging also rolls
        // the change back.
        c.Execute(sql, values);
        if (dm)
            dm->DBLogExecute(sql, source);
    } catch (const std::exception& e) {
        if (m_transaction && c.InTransaction())
            c.RollbackTrans();
        m_transaction = false;
        const QString message = QString::fromUtf8(e.what());
        // Logged after the rollback, so that the error row stays.
        try {
            if (dm)
                dm->DBLogExecuteError(sql, failure + QStringLiteral("Chyba ") + message, source);
        } catch (...) {
        }
        // The rolled back row may still be displayed, so the list is read again. This is guarded
        // so that the original error can still be reported by the throw that follows.
        RunGuarded([this] { reopenOn(QVariant()); });
        throw Exception(QStringLiteral("\r") + failure + QStringLiteral("\r") + message);
    }
    if (m_transaction && c.InTransaction())
        c.CommitTrans();
    m_transaction = false;
}

// Completes an insert by closing the previous row; after a plain change only the controls are
// refreshed. The flag newRecordInserted is cleared before the database work, so a failure does not
// carry it over to the next post.
void TPlatbaStravnehoBrowser::afterPostAction()
{
    TAbstractNestedBrowser::afterPostAction();
    TCustomADODataSet* ds = mainDataSet();
    if (!newRecordInserted) {
        updateControls();
        return;
    }
    newRecordInserted = false;
    // Remembered before reopenOn closes the data set, so the new row can be found again.
    const QVariant od = ds->FieldByName(QStringLiteral("PlatnostOd")).Value();
    // The previous row ends on the day before the new one starts. If it started on 1 March and the
    // new one starts on 1 May, its PlatnostDo becomes 30 April. The row is found by the employment
    // key and the latest start date read before the post.
    if (maxPlatnostOd != 0) {
        const QVariantList key = relationKey();
        runChainUpdate(QStringLiteral("update ZpusobPlatbyStravneho set PlatnostDo = :PlatnostDo where RC = :RC and "
                                      "OsobniCislo = :OsobniCislo and DatumNastupu = :DatumNastupu and "
                                      "PlatnostOd = :PlatnostOd"),
            { DateOf(ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime() - 1), key.at(0), key.at(1), key.at(2),
                DateOf(maxPlatnostOd) },
            QStringLiteral("Chyba při zápisu pole: \"Platnost do\" předcházejícího záznamu!"));
    } else if (m_transaction) {
        // The first row of an employment has no predecessor to close, so the transaction is simply
        // committed.
        ds->Connection()->CommitTrans();
        m_transaction = false;
    }
    reopenOn(od);
}

// Only the row with an open end can be deleted, since a filled end date means that another row
// follows and a gap would appear in the chain. The refusal comes before BeginTrans. A failed
// delete is rolled back by OnDeleteError, and a successful one continues in afterDeleteAction.
void TPlatbaStravnehoBrowser::beforeDeleteAction()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds->FieldByName(QStringLiteral("PlatnostDo")).IsNull())
        throw Exception(QStringLiteral("Zrušit lze jen časově poslední záznam!"));
    TAbstractNestedBrowser::beforeDeleteAction();
    ds->Connection()->BeginTrans();
    m_transaction = true;
}

// Reopens the end of the row that is now the last. After deleting the row from 1 May, the row from
// 1 March with the end on 30 April is valid without an end again. When no row is left, MAX gives
// null and the update changes nothing.
void TPlatbaStravnehoBrowser::afterDeleteAction()
{
    TAbstractNestedBrowser::afterDeleteAction();
    TCustomADODataSet* master = masterDataSet();
    // The key is read from the master, because the deleted row is no longer the current one.
    QVariantList rel;
    for (const char* f : kRelation)
        rel << (master && master->Active() ? master->FieldByName(QString::fromLatin1(f)).Value() : QVariant());
    runChainUpdate(QStringLiteral("update ZpusobPlatbyStravneho set PlatnostDo = NULL where RC = ? and OsobniCislo = ? "
                                  "and DatumNastupu = ? and PlatnostOd = (select MAX(PlatnostOd) from "
                                  "ZpusobPlatbyStravneho where RC = ? and OsobniCislo = ? and DatumNastupu = ?)"),
        rel + rel, QStringLiteral("Chyba při mazání pole: \"Platnost do\" posledního záznamu!"));
    reopenOn(QVariant());
}

// Reads the list again after the chain statement has changed a row behind the data set's back. A
// pending edit is cancelled first, so closing does not meet unfinished data. With a valid date the
// cursor returns to that row; an invalid variant means no particular row is sought.
void TPlatbaStravnehoBrowser::reopenOn(const QVariant& platnostOd)
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds->State() != dsBrowse && ds->Active())
        ds->Cancel();
    ds->Close();
    ds->Open();
    if (platnostOd.isValid())
        ds->Locate(QStringLiteral("PlatnostOd"), platnostOd);
    updateControls();
}

void TPlatbaStravnehoBrowser::afterScrollAction()
{
    TAbstractNestedBrowser::afterScrollAction();
    updateControls();
}

// Brings the controls into line with the current row. It runs after scrolling, posting, reopening
// and a change of the payment method, and it makes sure that the lists are open first.
void TPlatbaStravnehoBrowser::updateControls()
{
    TCustomADODataSet* ds = mainDataSet();
    openLists();
    const bool rows = ds && ds->Active() && !ds->IsEmpty();
    // Applies the rule of beforeDeleteAction in advance: deleting is offered only for the row with
    // an open end, with the delete right and outside editing.
    A_DeleteRecord->setEnabled(
        rightDelete() && rows && ds->State() == dsBrowse && ds->FieldByName(QStringLiteral("PlatnostDo")).IsNull());
    // A row being inserted counts as well, even when the list has no stored rows. With neither,
    // the method is 0 and the bank part is hidden.
    const int method = rows || (ds && ds->State() == dsInsert) ? ds->FieldByName(QStringLiteral("ZpusobPlatby")).AsInteger() : 0;
    const bool bank = method == 1 || method == 7;
    PanelBankovniUcet->setVisible(bank);
    DBLookupComboBoxUcet->setVisible(bank);
    LabelUcet->setVisible(bank);
    if (bank) {
        TCustomADODataSet& a = *Q_Ucty;
        const QVariant number = ds->FieldByName(QStringLiteral("SerioveCisloUctu")).Value();
        // The account must match the number and also have type 1, the type of employees' accounts.
        // When it is not found the labels lose their values, so data of the previous row does not
        // stay visible.
        const bool found = a.Active() && !number.isNull()
            && a.Locate(QStringLiteral("SerioveCislo;TypUctu"), QVariantList { number, 1 });
        LabelCisloUctu->setText(QStringLiteral("Číslo účtu: ") + (found ? FieldText(&a, "CisloUctu") : QString()));
        LabelKodBanky->setText(QStringLiteral("Kód banky: ") + (found ? FieldText(&a, "KodBanky") : QString()));
        LabelSymboly->setText(found ? QStringLiteral("KS: %1   VS: %2   SS: %3")
                                          .arg(FieldText(&a, "KonstantniSymbol"), FieldText(&a, "VariabilniSymbol"),
                                              FieldText(&a, "SpecifickySymbol"))
                                    : QString());
    }
}

// For method 2 the address is filled in from the residence, but only while the addressee is empty,
// so an address already entered is not overwritten.
void TPlatbaStravnehoBrowser::ZpusobPlatbyChanged()
{
    updateControls();
    TCustomADODataSet* ds = mainDataSet();
    if (m_addressFillAvailable && ds->FieldByName(QStringLiteral("ZpusobPlatby")).AsInteger() == 2
        && ds->FieldByName(QStringLiteral("Adresat")).AsString().isEmpty())
        RunGuarded([this] { NaplnitDleBydliste(); });
}

// Copies the person's permanent address valid today into the row and returns whether it did so. An
// address with no end date counts as valid. The method returns false when the function is not
// available, the list is closed or no address is found, and the row then stays as it was.
bool TPlatbaStravnehoBrowser::NaplnitDleBydliste()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!m_addressFillAvailable || !ds->Active())
        return false;
    TADOQuery q;
    q.setConnection(ds->Connection());
    q.SQL().setText(QStringLiteral("select AdresaOsoby.Ulice, AdresaOsoby.Mesto, AdresaOsoby.PSC, Osoba.Jmeno, "
                                   "Osoba.Prijmeni, Osoba.Titul from AdresaOsoby join Osoba on (Osoba.RC = AdresaOsoby.RC) "
                                   "where AdresaOsoby.RC = :RC and AdresaOsoby.TrvaleBydliste = 1 and "
                                   "AdresaOsoby.PlatnostOd <= :Dnes and (AdresaOsoby.PlatnostDo is null or "
                                   "AdresaOsoby.PlatnostDo >= :Dnes2)"));
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = ds->FieldByName(QStringLiteral("RC")).Value();
    // Today is bound twice under two names, once for the start and once for the end of the
    // validity.
    q.Parameters().ParamByName(QStringLiteral("Dnes")).Value = DateOf(Date());
    q.Parameters().ParamByName(QStringLiteral("Dnes2")).Value = DateOf(Date());
    q.Open();
    if (q.IsEmpty())
        return false;
    // Assigning to fields needs an editing state, so a browsed row is switched to it. The row is
    // not posted here.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    ds->FieldByName(QStringLiteral("Adresat")).setAsString(FieldText(&q, "Titul") + QLatin1Char(' ')
        + FieldText(&q, "Jmeno") + QLatin1Char(' ') + FieldText(&q, "Prijmeni"));
    for (const char* f : { "Ulice", "Mesto", "PSC" })
        ds->FieldByName(QString::fromLatin1(f)).setValue(q.FieldByName(QString::fromLatin1(f)).Value());
    return true;
}

// Lets the user choose one of the person's accounts, or create one in the account form, and writes
// its number into the row. It works on a separate local query and not on Q_Ucty, so the handlers
// added below last only for this choice.
bool TPlatbaStravnehoBrowser::UcetLookup()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds->Active())
        return false;
    TADOQuery accounts(QStringLiteral("Q_UctyLookup"));
    accounts.setConnection(ds->Connection());
    accounts.SQL().setText(QStringLiteral("select * from BankovniUcet where RC = :RC order by JmenoUctu"));
    accounts.Parameters().ParamByName(QStringLiteral("RC")).Value = ds->FieldByName(QStringLiteral("RC")).Value();
    if (TAbstractDataModule* dm = MainDataModule())
        dm->createPersistentFields(accounts, false);
    const QString owner = Q_Osoba->Active() && !Q_Osoba->IsEmpty()
        ? FieldText(Q_Osoba.get(), "Prijmeni") + QLatin1Char(' ') + FieldText(Q_Osoba.get(), "Jmeno")
        : QString();
    // Taken by value into the handler, so a new account gets the person's RC without reading the
    // payment row again.
    const QVariant rc = ds->FieldByName(QStringLiteral("RC")).Value();
    accounts.OnNewRecord.add([owner, rc](TCustomADODataSet& a) {
        a.FieldByName(QStringLiteral("TypUctu")).setAsInteger(1);
        // Type 1 and the RC make the new account match the condition in updateControls and the
        // query of Q_Ucty. The prefix "Stravné - " takes 10 characters, so 30 of the 40 remain for
        // the person's name.
        a.FieldByName(QStringLiteral("RC")).setValue(rc);
        // The name column holds 40 characters.
        a.FieldByName(QStringLiteral("JmenoUctu")).setAsString((QStringLiteral("Stravné - ") + owner).left(40));
    });
    accounts.BeforePost.add([](TCustomADODataSet& a) {
        // Supplies the serial number when a new account is posted without one; a number already
        // set is kept.
        TField& key = a.FieldByName(QStringLiteral("SerioveCislo"));
        if (a.State() == dsInsert && key.IsNull())
            key.setAsInteger(
                getNextRecordSerialNumber(*a.Connection(), QStringLiteral("BankovniUcet"), QStringLiteral("SerioveCislo")));
    });
    accounts.Open();
    const bool changed = TLookUpClientServerBrowser::showLookupBrowser(this,
        QStringLiteral("Výběr bankovního účtu pro platbu"), &ds->FieldByName(QStringLiteral("SerioveCisloUctu")),
        &accounts, &accounts.FieldByName(QStringLiteral("SerioveCislo")), TBrowserFormClass::of<TForm_BankovniUcty>(),
        QStringLiteral("JmenoUctu;CisloUctu;KodBanky"), nullptr);
    // The accounts may have changed during the choice. Closing the list makes openLists, called
    // from updateControls, read it again; otherwise the unchanged RC would let it return early.
    Q_Ucty->Close();
    updateControls();
    return changed;
}

// Serves both the town and the postcode edit, so a choice started from either one runs the same
// lookup on the current row.
bool TPlatbaStravnehoBrowser::MestoLookup()
{
    return RunTownPostcodeLookup(this, mainDataSet());
}
