/*
 * Lists meal orders with the diner, employment, menu item and canteen, and narrows them by a bar
 * of filters. The two radio groups, for issue and for cancellation, store their choice in ccf as
 * 0, 1 or 2 and then call activateCurrentFilter; getStaticFilter turns the state of all the
 * controls into SQL conditions. The period of issue belongs only to issued orders, which
 * applyDispensingRule enforces before the filter is rebuilt. Two flags guard this flow:
 * m_initialized holds back the controls' conditions until settings are restored, and m_quiet stops
 * nested activation. The grid is read-only, and editing a row opens the person.
 */
#include "domain/ordering/ui/B_ObjednaneJidlo.h"

#include "client/FM_FiltrDatumOdDo.h"
#include "client/FM_FiltrObdobi.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/ordering/ui/OrderBrowserCommon.h"
#include "domain/persons/F_Osoba.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "frame/DbGrRowS.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>

using namespace orderbrowsers;

namespace {

// The first two keys hold a radio choice as a number; the other three name child containers, one
// for each date frame.
const QString kVydej = QStringLiteral("QF_Vydej");
const QString kZruseni = QStringLiteral("QF_Zruseni");
const QString kDatumJidelnicku = QStringLiteral("QF_DatumJidelnicku");
const QString kObjednaneVObdobi = QStringLiteral("QF_ObjednaneVObdobi");
const QString kVydaneVObdobi = QStringLiteral("QF_VydaneVObdobi");

// Makes a radio button with an object name and puts it in both the layout, for its place, and the
// group, which keeps a single button of the trio checked. The parent widget owns the button.
QRadioButton* radio(QWidget* parent, QLayout* layout, QButtonGroup* group, const char* name, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    group->addButton(r);
    layout->addWidget(r);
    return r;
}

} // namespace

TCSB_ObjednaneJidlo::TCSB_ObjednaneJidlo(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam objednávek"));
    HelpContext = 16520;
    DBGrid->setReadOnly(true);

    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* vydej = new QGroupBox(PanelFastFilter);
    vydej->setObjectName(QStringLiteral("GB_Vydej"));
    auto* vydejRow = new QHBoxLayout(vydej);
    vydejRow->setContentsMargins(2, 2, 2, 2);
    auto* vydejGroup = new QButtonGroup(vydej);
    RB_Vydane = radio(vydej, vydejRow, vydejGroup, "RB_Vydane", QStringLiteral("Vydané --->"));
    FiltrVydaneVObdobi = new TFiltrDatumCasOdDo_Frame(this);
    // The frame is moved into the group box so that it stands in the row between "Vydané" and
    // "Nevydané", next to the choice it refines.
    FiltrVydaneVObdobi->setParent(vydej);
    FiltrVydaneVObdobi->CB_JenDatum->setText(QStringLiteral("v období"));
    vydejRow->addWidget(FiltrVydaneVObdobi);
    RB_Nevydane = radio(vydej, vydejRow, vydejGroup, "RB_Nevydane", QStringLiteral("Nevydané"));
    RB_VydejVse = radio(vydej, vydejRow, vydejGroup, "RB_VydejVse", QStringLiteral("Vše"));
    auto* zruseni = new QGroupBox(PanelFastFilter);
    zruseni->setObjectName(QStringLiteral("GB_Zruseni"));
    auto* zruseniRow = new QHBoxLayout(zruseni);
    zruseniRow->setContentsMargins(2, 2, 2, 2);
    auto* zruseniGroup = new QButtonGroup(zruseni);
    RB_Nezrusene = radio(zruseni, zruseniRow, zruseniGroup, "RB_Nezrusene", QStringLiteral("Nezrušené"));
    RB_Zrusene = radio(zruseni, zruseniRow, zruseniGroup, "RB_Zrusene", QStringLiteral("Zrušené"));
    RB_ZruseniVse = radio(zruseni, zruseniRow, zruseniGroup, "RB_ZruseniVse", QStringLiteral("Vše"));
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    FiltrObjednaneVObdobi = new TFiltrDatumCasOdDo_Frame(this);
    FiltrObjednaneVObdobi->setObjectName(QStringLiteral("FiltrObjednaneVObdobi"));
    FiltrObjednaneVObdobi->CB_JenDatum->setText(QStringLiteral("Objednané v období"));
    FiltrDatumJidelnicku = new TFiltrDatumOdDo_Frame(this);
    FiltrDatumJidelnicku->setObjectName(QStringLiteral("FiltrDatumJidelnicku"));
    FiltrDatumJidelnicku->CB_JenDatum->setText(QStringLiteral("Datum jídelníčku"));
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    FiltrObdobi->CB_JenObdobi->setText(QStringLiteral("Období jídelníčku"));
    // This frame and FiltrObjednaneVObdobi are of the same class, so each gets an object name of
    // its own to tell them apart.
    FiltrVydaneVObdobi->setObjectName(QStringLiteral("FiltrVydaneVObdobi"));

    A_Potvrdit = new QAction(QStringLiteral("Potvrdit"), this);
    A_Potvrdit->setObjectName(QStringLiteral("A_Potvrdit"));
    // Activates the filter on request, with the values the controls hold at that moment.
    connect(A_Potvrdit, &QAction::triggered, this, [this] { mealsui::RunGuarded([this] { activateCurrentFilter(); }); });
    auto* accept = new QToolButton(PanelFastFilter);
    accept->setObjectName(QStringLiteral("TB_Potvrdit"));
    accept->setDefaultAction(A_Potvrdit);

    for (QWidget* w : std::initializer_list<QWidget*> { vydej, zruseni, FiltrRozdeleni, FiltrObjednaneVObdobi,
             FiltrDatumJidelnicku, FiltrObdobi, accept })
        bar->addWidget(w);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);

    // The signal is clicked, not toggled: setChecked in initializeBrowser does not emit it, so
    // restoring a choice neither writes it back nor activates the filter.
    for (QRadioButton* r : { RB_Vydane, RB_Nevydane, RB_VydejVse })
        connect(r, &QRadioButton::clicked, this, [this] { mealsui::RunGuarded([this] { RB_VydejClick(); }); });
    for (QRadioButton* r : { RB_Nezrusene, RB_Zrusene, RB_ZruseniVse })
        connect(r, &QRadioButton::clicked, this, [this] { mealsui::RunGuarded([this] { RB_ZruseniClick(); }); });
}

TCSB_ObjednaneJidlo::~TCSB_ObjednaneJidlo() = default;

TCustomADODataSet* TCSB_ObjednaneJidlo::getBrowserDataSet()
{
    // All the joins are inner, so an order appears only if its menu item, meal type, person,
    // employment and canteen exist. The employment is matched by RC, personal number and start
    // date together; RC alone would repeat an order for each employment of the same person. The
    // canteen likewise needs both the division type and the code.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("ADOQuery",
            QStringLiteral(
                "SELECT ObjednaneJidlo.*, TypDennihoJidla.popis AS Popis_TypJidla, PolozkaJidelnicku.KodTypuRozdeleni, "
                "PolozkaJidelnicku.Refekta, PolozkaJidelnicku.Den, PolozkaJidelnicku.TypDennihoJidla, "
                "PolozkaJidelnicku.CisloNabidky, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul, PracovniPomer.DatumUkonceni, "
                "Rozdeleni.Popis AS Popis_Refekta, PolozkaJidelnicku.PopisNabidky AS PopisNabidky_PolozkaJidelnicku\n"
                "FROM ObjednaneJidlo INNER JOIN PolozkaJidelnicku ON (PolozkaJidelnicku.ID = "
                "ObjednaneJidlo.IDPolozkyJidelnicku) INNER JOIN TypDennihoJidla ON (PolozkaJidelnicku.TypDennihoJidla = "
                "TypDennihoJidla.Kod) INNER JOIN Osoba ON (Osoba.RC = ObjednaneJidlo.RC) INNER JOIN PracovniPomer ON "
                "((PracovniPomer.RC = ObjednaneJidlo.RC) AND (PracovniPomer.OsobniCislo = ObjednaneJidlo.OsobniCislo) "
                "AND (PracovniPomer.DatumNastupu = ObjednaneJidlo.DatumNastupu)) INNER JOIN Rozdeleni ON "
                "((PolozkaJidelnicku.KodTypuRozdeleni = Rozdeleni.KodTypuRozdeleni) AND (PolozkaJidelnicku.Refekta = "
                "Rozdeleni.Kod))"));
    }
    return m_ownedQuery.get();
}

void TCSB_ObjednaneJidlo::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    // Labels cover more fields than the default grid shows: IDPolozkyJidelnicku, KODTYPUROZDELENI,
    // REFEKTA and IDPuvodnihoOdberu have one here but no column in createDBGridColumns. The day
    // and the times of order, issue and cancellation also get a display format.
    SetFieldDefinitions(mainDataSet(),
        { { "RC", "Rodné číslo" }, { "jmeno", "Jméno" }, { "prijmeni", "Příjmení" }, { "titul", "Titul" },
            { "OsobniCislo", "Osobní číslo" }, { "DatumNastupu", "Datum nástupu" },
            { "DatumUkonceni", "Ukonční prac. poměru" }, { "DEN", "Den", false, kDayFormat },
            { "CISLONABIDKY", "Č. nabídky" }, { "POPISNABIDKY_POLOZKAJIDELNICKU", "Popis jídla" },
            { "POPIS_TYPJIDLA", "Typ jídla" }, { "POPIS_REFEKTA", "Refekta" },
            { "DATUMCASOBJEDNANI", "Datum čas objednání", false, kStampFormat },
            { "DATUMCASVYDANI", "Datum čas vydání", false, kStampFormat }, { "PoradiVydani", "Pořadí výdeje" },
            { "DATUMCASZRUSENI", "Datum čas zrušení", false, kStampFormat }, { "TYPDENNIHOJIDLA", "Typ jídla (kód)" },
            { "ID", "ID" }, { "uzivatel", "Uživatel" }, { "DatumCasVlozeniNaBurzu", "Čas vložení na burzu" },
            { "StavVlozeniNaBurzu", "Stav vložení na burzu" }, { "IDobjednavkyZBurzy", "ID objednávky z burzy" },
            { "StavPrevzetiZBurzy", "Stav převzetí z burzy" }, { "IDPolozkyJidelnicku", "ID pol. jídelníčku" },
            { "KODTYPUROZDELENI", "Typ rozdělení" }, { "REFEKTA", "Refekta (kód)" },
            { "IDPuvodnihoOdberu", "IDPuvodnihoOdberu" } });
}

void TCSB_ObjednaneJidlo::createDBGridColumns()
{
    // The names must be those the query returns, including aliases such as POPIS_REFEKTA; a
    // renamed alias has to be changed here and in createDataSetFields too.
    SetGridColumns(DBGrid, mainDataSet(),
        { "RC", "jmeno", "prijmeni", "titul", "OsobniCislo", "DatumNastupu", "DatumUkonceni", "DEN", "CISLONABIDKY",
            "POPISNABIDKY_POLOZKAJIDELNICKU", "POPIS_TYPJIDLA", "POPIS_REFEKTA", "DATUMCASOBJEDNANI", "DATUMCASVYDANI",
            "PoradiVydani", "DATUMCASZRUSENI", "TYPDENNIHOJIDLA", "ID", "uzivatel", "DatumCasVlozeniNaBurzu",
            "StavVlozeniNaBurzu", "IDobjednavkyZBurzy", "StavPrevzetiZBurzy" });
    TAbstractClientServerBrowser::createDBGridColumns();
}

void TCSB_ObjednaneJidlo::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    // The default 2 means no restriction. For issue, 0 is issued and 1 not issued; for
    // cancellation, 0 is not cancelled and 1 cancelled. Any other stored number falls to "Vše".
    const int v = ccf ? ccf->currentGetIntegerDefault(kVydej, 2) : 2;
    const int z = ccf ? ccf->currentGetIntegerDefault(kZruseni, 2) : 2;
    (v == 0 ? RB_Vydane : v == 1 ? RB_Nevydane : RB_VydejVse)->setChecked(true);
    (z == 0 ? RB_Nezrusene : z == 1 ? RB_Zrusene : RB_ZruseniVse)->setChecked(true);
    FiltrRozdeleni->SetCcf(ccf, true);
    // The three date frames each get a child container, which keeps their settings apart; the
    // division and period frames work on ccf itself.
    FiltrDatumJidelnicku->SetCcf(NeedChildContainer(ccf, kDatumJidelnicku), true);
    FiltrObjednaneVObdobi->SetCcf(NeedChildContainer(ccf, kObjednaneVObdobi), true);
    FiltrVydaneVObdobi->SetCcf(NeedChildContainer(ccf, kVydaneVObdobi), true);
    FiltrObdobi->SetCcf(ccf, true);
    // Runs after the frames are restored, because a stored period of issue may contradict the
    // restored radio choice. Setting the flag comes last, when all the controls can be read.
    applyDispensingRule();
    m_initialized = true;
}

// The reverse of the mapping in initializeBrowser; the two must be changed together, or a stored
// choice would come back as another one.
int TCSB_ObjednaneJidlo::vydej() const
{
    return RB_Vydane->isChecked() ? 0 : RB_Nevydane->isChecked() ? 1 : 2;
}

int TCSB_ObjednaneJidlo::zruseni() const
{
    return RB_Nezrusene->isChecked() ? 0 : RB_Zrusene->isChecked() ? 1 : 2;
}

// Keeps the rule that a period of issue can be active only while "Vydané" is checked. Otherwise
// its box is cleared and disabled, then the frame brings its own controls into line. Going back to
// "Vydané" enables the box but does not check it again.
void TCSB_ObjednaneJidlo::applyDispensingRule()
{
    const bool vydane = RB_Vydane->isChecked();
    if (!vydane && FiltrVydaneVObdobi->CB_JenDatum->isChecked()) {
        FiltrVydaneVObdobi->CB_JenDatum->setChecked(false);
        // The frame's click handler is called by hand, as setChecked emits no clicked signal. The
        // guard works on m_quiet, which makes activateCurrentFilter return at once, so a refresh
        // asked for by the handler does not start inside the one already running.
        const TQuietFilter quiet(m_quiet);
        FiltrVydaneVObdobi->CB_JenDatumClick();
    }
    FiltrVydaneVObdobi->CB_JenDatum->setEnabled(vydane);
    FiltrVydaneVObdobi->EnableControls();
}

void TCSB_ObjednaneJidlo::RB_VydejClick()
{
    // The choice is stored before the filter is activated; without a ccf it still filters but is
    // not remembered.
    if (ccf)
        ccf->currentSetIntegerDefault(kVydej, vydej(), 2);
    activateCurrentFilter();
}

void TCSB_ObjednaneJidlo::RB_ZruseniClick()
{
    if (ccf)
        ccf->currentSetIntegerDefault(kZruseni, zruseni(), 2);
    activateCurrentFilter();
}

QString TCSB_ObjednaneJidlo::getStaticFilter()
{
    QStringList parts;
    // The access group condition goes in before the m_initialized test, so it also applies to a
    // filter requested before the controls are restored.
    parts << AccessGroupCondition(QStringLiteral("ObjednaneJidlo"));
    if (!m_initialized)
        return JoinConditions(parts);
    // Some parts may have nothing to restrict; joining them is left to JoinConditions. Both the
    // period frame and the date frame test PolozkaJidelnicku.Den, so when both are set a menu day
    // has to satisfy both.
    parts << FiltrRozdeleni->GetSQLFilterText(false, PeriodFirstDay(), QStringLiteral("ObjednaneJidlo"), false);
    parts << FiltrObdobi->GetSQLFilterText(QStringLiteral("PolozkaJidelnicku.Den"), QString());
    parts << FiltrDatumJidelnicku->GetSQLFilterText(QStringLiteral("PolozkaJidelnicku.Den"));
    parts << FiltrObjednaneVObdobi->GetSQLFilterText(QStringLiteral("ObjednaneJidlo.DatumCasObjednani"));
    // The period of issue is added only for issued orders. With "Vydané" and "Nezrušené" chosen,
    // codes 0 and 0, the list asks for an issue time that is not null and a cancellation time that
    // is null; codes 2 and 2 add no condition here.
    switch (vydej()) {
    case 0:
        parts << QStringLiteral("(ObjednaneJidlo.datumCasVydani IS NOT NULL)");
        parts << FiltrVydaneVObdobi->GetSQLFilterText(QStringLiteral("ObjednaneJidlo.DatumCasVydani"));
        break;
    case 1:
        parts << QStringLiteral("(ObjednaneJidlo.datumCasVydani IS NULL)");
        break;
    default:
        break;
    }
    switch (zruseni()) {
    case 0:
        parts << QStringLiteral("(ObjednaneJidlo.DatumCasZruseni IS NULL)");
        break;
    case 1:
        parts << QStringLiteral("(ObjednaneJidlo.DatumCasZruseni IS NOT NULL)");
        break;
    default:
        break;
    }
    return JoinConditions(parts);
}

void TCSB_ObjednaneJidlo::setSQLFilterParameters(TGConfigurationContainer* parameters)
{
    TAbstractClientServerBrowser::setSQLFilterParameters(parameters);
    SetPeriodParameters(parameters);
}

// The rule is applied before the base call, so the condition is built from corrected controls.
// After a switch from "Vydané" to "Nevydané" the period of issue is already cleared when
// getStaticFilter runs. Before initialization the rule is skipped, since the controls are not
// restored yet.
void TCSB_ObjednaneJidlo::activateCurrentFilter()
{
    if (m_quiet)
        return;
    if (m_initialized)
        applyDispensingRule();
    TAbstractClientServerBrowser::activateCurrentFilter();
}

void TCSB_ObjednaneJidlo::loadDefaultRowSettings()
{
    TDBGridRowSettingsRec cancelled;
    cancelled.backgroundcolor = RGBColor(238, 215, 204);
    cancelled.conditiontype = rctVALUES;
    cancelled.fieldname = QStringLiteral("DatumCasZruseni");
    cancelled.values = QStringLiteral("!NULL");
    // The copy keeps the condition type and the "!NULL" value, so both settings colour a row whose
    // time is filled in; only the colour and the field differ.
    TDBGridRowSettingsRec dispensed = cancelled;
    dispensed.backgroundcolor = RGBColor(228, 243, 230);
    dispensed.fieldname = QStringLiteral("DatumCasVydani");
    rowSettings->LoadSettingsFromArray({ cancelled, dispensed });
}

// Opens the person the current order belongs to, found by RC, not the order itself. With no data
// set, a closed one or an empty list it does nothing.
void TCSB_ObjednaneJidlo::editRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TFormMP_Osoba::ZobrazOsobu(
        this, NeedChildContainer(ccf, QStringLiteral("FormularOsoby")), ds->FieldByName(QStringLiteral("RC")).AsString());
}

void TCSB_ObjednaneJidlo::FormShow()
{
    TAbstractClientServerBrowser::FormShow();
    // The list has no record form of its own; edit opens the person.
    A_EditRecord->setEnabled(true);
}
