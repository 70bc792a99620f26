/*
 * Lists the monthly balances of diners and narrows them by calendar year or period, by person and
 * by division. The constructor builds the filter bar, and initializeBrowser fills the year list
 * and connects the frames to the stored configuration. Clicks on the year filter go through
 * refilter, and getStaticFilter then reads the widgets again. Year and period exclude each other,
 * so switching one on switches the other off. Rows are not edited here: the edit action opens the
 * person's form instead.
 */
#include "domain/accounting/ui/B_UcetStravnikaZaObdobi.h"

#include "domain/accounting/ui/AccountListHelpers.h"
#include "client/FM_FiltrObdobi.h"
#include "client/FM_FiltrOsoba.h"
#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/accounting/ui/BankUi.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/F_PohybNaUctu.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>

using namespace accountlists;
using namespace bankui;

TCSB_UcetStravnikaZaObdobi::TCSB_UcetStravnikaZaObdobi(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Měsíční salda strávníků"));
    HelpContext = 17300;
    // The SQL is set in initializeBrowser, since extracting the year is written differently for
    // each database engine.
    QL_KalendarniRok = listQuery("QL_KalendarniRok", QString(), DS_KalendarniRok);
    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    CB_KalendarniRok = box(PanelFastFilter, "CB_KalendarniRok", QStringLiteral("Kalendářní rok"));
    DBLCB_KalendarniRok = combo(PanelFastFilter, "DBLCB_KalendarniRok", DS_KalendarniRok.get(), "Rok", "Rok");
    DBLCB_KalendarniRok->setMinimumWidth(70);
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    FiltrObdobi->CB_JenObdobi->setText(QStringLiteral("Období"));
    FiltrOsoba = new TFiltrOsoba_Frame(this);
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    for (QWidget* w : std::initializer_list<QWidget*> { CB_KalendarniRok, DBLCB_KalendarniRok, FiltrObdobi,
             FiltrOsoba, FiltrRozdeleni })
        bar->addWidget(w);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);
    connect(CB_KalendarniRok, &QCheckBox::clicked, this, [this] { RunGuarded([this] { CB_KalendarniRokClick(); }); });
    connect(DBLCB_KalendarniRok, &TDBLookupControl::Click, this,
        [this] { RunGuarded([this] { DBLCB_KalendarniRokClick(); }); });
    // "Kalendářní rok" and "Období" exclude each other.
    connect(FiltrObdobi->CB_JenObdobi, &QCheckBox::clicked, this, [this](bool checked) {
        // Unchecks the year when the user turns the period on. setChecked emits no clicked signal,
        // so CB_KalendarniRokClick does not run and refilter has to be called here.
        if (checked && CB_KalendarniRok->isChecked()) {
            CB_KalendarniRok->setChecked(false);
            RunGuarded([this] { refilter(); });
        }
    });
}

// The handler captures this, so it is removed from the data source before the object goes away.
// The combo box is detached because DS_KalendarniRok is destroyed earlier than the child widgets.
TCSB_UcetStravnikaZaObdobi::~TCSB_UcetStravnikaZaObdobi()
{
    if (DataSource && m_dataHandler)
        DataSource->OnDataChange.remove(m_dataHandler);
    DBLCB_KalendarniRok->setListSource(nullptr);
}

TCustomADODataSet* TCSB_UcetStravnikaZaObdobi::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = CodeListQuery("Q_UcetStravnikaZaObdobi",
            QStringLiteral("SELECT Osoba.titul, Osoba.jmeno, Osoba.prijmeni, Osoba.titulZa, UcetStravnikaZaObdobi.* FROM "
                           "UcetStravnikaZaObdobi JOIN Osoba ON (UcetStravnikaZaObdobi.rc = Osoba.RC)"));
        q->LockType = ltReadOnly;
        // Attached to AfterOpen, so the amount formats are set again whenever the query is opened.
        q->AfterOpen.add([](TCustomADODataSet& ds) { SetAccountAmountFormats(ds); });
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

void TCSB_UcetStravnikaZaObdobi::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    // No record form: the edit action shows the diner of the row, so it
    // follows the rows rather than the missing form.
    A_EditRecord->setEnabled(true);
    m_dataHandler = DataSource->OnDataChange.add([this](TDataSource&, TField* field) {
        // A field is passed when a single value changes; the action depends on the presence of a
        // row, so only changes of the whole record matter.
        if (field)
            return;
        TCustomADODataSet* ds = mainDataSet();
        A_EditRecord->setEnabled(ds && ds->Active() && !ds->IsEmpty());
    });
    FiltrRozdeleni->SetCcf(NeedChildContainer(ccf, QStringLiteral("QF_Rozdeleni")), true);
    const TConnectedDatabaseType db = engine();
    QL_KalendarniRok->SQL().setText(QStringLiteral("SELECT DISTINCT %1 AS Rok FROM UcetStravnikaZaObdobi ORDER BY 1 DESC")
                                         .arg(SQLFunc_ExtractYear(db, QStringLiteral("obdobi"))));
    QL_KalendarniRok->Open();
    // The earliest year, at the end of the list.
    if (!QL_KalendarniRok->IsEmpty()) {
        QL_KalendarniRok->Last();
        DBLCB_KalendarniRok->setKeyValue(QL_KalendarniRok->FieldByName(QStringLiteral("Rok")).Value());
    }
    CB_KalendarniRok->setChecked(false);
    FiltrObdobi->SetCcf(ccf, true);
    // The choice of persons is prepared for the current period before SetCcf connects the frame to
    // its stored settings.
    FiltrOsoba->NastavVyberOsob(false, true, periodFirstDay(), periodLastDay());
    FiltrOsoba->SetCcf(ccf, true);
    // Matches the year checkbox, which starts unchecked on each opening; the earliest year is only
    // preselected.
    DBLCB_KalendarniRok->setEnabled(false);
    m_initialized = true;
}

void TCSB_UcetStravnikaZaObdobi::refilter()
{
    DBLCB_KalendarniRok->setEnabled(CB_KalendarniRok->isChecked());
    activateCurrentFilter();
}

// Switching the year on first switches the period off and runs the frame's own click handler,
// which setChecked does not trigger. Only then is the list filtered.
void TCSB_UcetStravnikaZaObdobi::CB_KalendarniRokClick()
{
    if (CB_KalendarniRok->isChecked() && FiltrObdobi->CB_JenObdobi->isChecked()) {
        FiltrObdobi->CB_JenObdobi->setChecked(false);
        FiltrObdobi->CB_JenObdobiClick();
    }
    refilter();
}

// Choosing another year matters only while the year filter is on; otherwise the reload is spared.
void TCSB_UcetStravnikaZaObdobi::DBLCB_KalendarniRokClick()
{
    if (CB_KalendarniRok->isChecked())
        refilter();
}

// Before initialization the access condition stands alone, as the frames have no restored state
// yet. Afterwards the year is compared with the year extracted from obdobi, so 2020 selects the
// balances of all months of that year.
QString TCSB_UcetStravnikaZaObdobi::getStaticFilter()
{
    if (!m_initialized)
        return accessGroupCondition(QStringLiteral("UcetStravnikaZaObdobi"));
    const TConnectedDatabaseType db = engine();
    QStringList parts;
    const QVariant year = keyOf(DBLCB_KalendarniRok);
    if (CB_KalendarniRok->isChecked() && year.isValid())
        parts << QStringLiteral("%1 = %2")
                     .arg(SQLFunc_ExtractYear(db, QStringLiteral("UcetStravnikaZaObdobi.obdobi")))
                     .arg(year.toInt());
    parts << FiltrObdobi->GetSQLFilterText_Equal(QStringLiteral("UcetStravnikaZaObdobi.Obdobi"));
    parts << FiltrOsoba->GetSQLFilterText(QStringLiteral("UcetStravnikaZaObdobi.RC"));
    // The division is judged by the first day of the chosen period. A result of 0 means no period
    // is chosen, and the first day of the current period is used instead.
    const TDateTime chosen = FiltrObdobi->PocatekObdobi();
    parts << FiltrRozdeleni->GetSQLFilterText(
        false, chosen != 0 ? chosen : periodFirstDay(), QStringLiteral("UcetStravnikaZaObdobi"), false);
    parts << accessGroupCondition(QStringLiteral("UcetStravnikaZaObdobi"));
    return joined(parts);
}

// Replaces the editing of a balance by the person's form for the rc of the current row. A closed
// or empty list has no such row, so the call returns without opening it.
void TCSB_UcetStravnikaZaObdobi::editRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TFormMP_Osoba::ZobrazOsobu(
        this, NeedChildContainer(ccf, QStringLiteral("TFormMP_Osoba")), ds->FieldByName(QStringLiteral("rc")).AsString());
}
