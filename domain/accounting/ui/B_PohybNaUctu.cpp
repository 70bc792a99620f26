/*
 * Builds the list of account movements, a read-only query over PohybNaUctu joined with the person,
 * with a bar of quick filters above it. The constructor creates the widgets and connects them, and
 * initializeBrowser restores their stored state and opens the lookup lists. From then on a click
 * runs through refilter, which enables the matching combo boxes and activates the filter that
 * getStaticFilter composes from the checked boxes. The flag m_initialized separates these two
 * phases: before it is set, getStaticFilter gives the access condition alone and storeSettings
 * writes nothing. The destructor stores the filter state for the next opening.
 */
#include "domain/accounting/ui/B_PohybNaUctu.h"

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

namespace {

// A key ending in _Set holds whether the filter is checked, and the key without it holds the
// chosen value. storeSettings writes these keys and initializeBrowser reads them back with the
// same defaults, so a changed default has to be changed in both places.
const QString KeyOsobaSet = QStringLiteral("F_Osoba_Set");
const QString KeyOsoba = QStringLiteral("F_Osoba");
const QString KeyTypOsobySet = QStringLiteral("F_TypOsoby_Set");
const QString KeyTypOsoby = QStringLiteral("F_TypOsoby");
const QString KeyTypPohybuSet = QStringLiteral("F_TypPohybu_Set");
const QString KeyTypPohybu = QStringLiteral("F_TypPohybu");
const QString KeyAktualniDen = QStringLiteral("F_AktualniDen");
const QString KeyRozdeleni = QStringLiteral("QF_Rozdeleni");

} // namespace

// ---------------------------------------------------------------- movements

TCSB_PohybNaUctu::TCSB_PohybNaUctu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Pohyby na účtu"));
    HelpContext = 17200;
    // Created without SQL, because the text depends on the database engine and on the current
    // period; initializeBrowser fills it in before opening the query.
    QL_Osoba = listQuery("QL_Osoba", QString(), DS_Osoba);
    QL_TypPohybu = listQuery("QL_TypPohybu", QStringLiteral("SELECT kod, popis FROM TypPohybu ORDER BY kod"), DS_TypPohybu);
    QL_TypOsoby = listQuery(
        "QL_TypOsoby", QStringLiteral("SELECT kod, popis FROM S_TypOsoby WHERE kod > 0 ORDER BY kod"), DS_TypOsoby);

    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    CB_AktualniDen = box(PanelFastFilter, "CB_AktualniDen", QStringLiteral("Akt. den"));
    CB_Osoba = box(PanelFastFilter, "CB_Osoba", QStringLiteral("Osoba"));
    DBLCB_Osoba = combo(PanelFastFilter, "DBLCB_Osoba", DS_Osoba.get(), "RC", "Prijmeni_Jmeno;Titul");
    CB_TypPohybu = box(PanelFastFilter, "CB_TypPohybu", QStringLiteral("Typ pohybu"));
    DBLCB_TypPohybu = combo(PanelFastFilter, "DBLCB_TypPohybu", DS_TypPohybu.get(), "kod", "kod;popis");
    // The index counts from zero within "kod;popis", so 1 selects popis.
    DBLCB_TypPohybu->setListFieldIndex(1);
    CB_TypOsoby = box(PanelFastFilter, "CB_TypOsoby", QStringLiteral("Typ osoby"));
    DBLCB_TypOsoby = combo(PanelFastFilter, "DBLCB_TypOsoby", DS_TypOsoby.get(), "kod", "popis");
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    for (QWidget* w : std::initializer_list<QWidget*> { CB_AktualniDen, CB_Osoba, DBLCB_Osoba, CB_TypPohybu,
             DBLCB_TypPohybu, CB_TypOsoby, DBLCB_TypOsoby, FiltrRozdeleni, FiltrObdobi })
        bar->addWidget(w);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);

    // Wraps a member function for use as a slot: an exception is shown to the user here, since it
    // must not escape from a Qt slot into the event loop.
    auto guarded = [this](void (TCSB_PohybNaUctu::*run)()) {
        return [this, run] {
            try {
                (this->*run)();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(CB_AktualniDen, &QCheckBox::clicked, this, guarded(&TCSB_PohybNaUctu::CB_AktualniDenClick));
    connect(CB_Osoba, &QCheckBox::clicked, this, guarded(&TCSB_PohybNaUctu::CB_OsobaClick));
    connect(CB_TypPohybu, &QCheckBox::clicked, this, guarded(&TCSB_PohybNaUctu::CB_TypPohybuClick));
    connect(CB_TypOsoby, &QCheckBox::clicked, this, guarded(&TCSB_PohybNaUctu::CB_TypOsobyClick));
    for (TDBLookupComboBox* c : { DBLCB_Osoba, DBLCB_TypPohybu, DBLCB_TypOsoby })
        connect(c, &TDBLookupControl::Click, this, guarded(&TCSB_PohybNaUctu::refilter));
    // "Jen období" and "Akt. den" exclude each other.
    connect(FiltrObdobi->CB_JenObdobi, &QCheckBox::clicked, this, [this](bool checked) {
        // The reverse direction of CB_AktualniDenClick. The signal clicked comes from the user and
        // not from setChecked, so the two handlers do not call each other in a loop.
        if (checked && CB_AktualniDen->isChecked()) {
            CB_AktualniDen->setChecked(false);
            // Unchecking by code does not run CB_AktualniDenClick, so the stored value has to be
            // updated here as well.
            if (ccf)
                ccf->currentSetBooleanDefault(KeyAktualniDen, false, false);
            RunGuarded([this] { refilter(); });
        }
    });

    A_ZobrazitKartuStravnika = new QAction(QStringLiteral("Zobrazit kartu strávníka"), this);
    A_ZobrazitKartuStravnika->setObjectName(QStringLiteral("A_ZobrazitKartuStravnika"));
    connect(A_ZobrazitKartuStravnika, &QAction::triggered, this,
        guarded(&TCSB_PohybNaUctu::A_ZobrazitKartuStravnikaExecute));
    PopupMenuDBGrid->addAction(A_ZobrazitKartuStravnika);
}

// Saving is attempted first, while the combo boxes still have their keys, and its errors are
// swallowed because an exception leaving a destructor would end the program. The list sources are
// then detached: the DS_ members are destroyed before the base class deletes the child widgets,
// which would otherwise keep pointers to them.
TCSB_PohybNaUctu::~TCSB_PohybNaUctu()
{
    try {
        storeSettings();
    } catch (...) {
    }
    for (TDBLookupComboBox* c : { DBLCB_Osoba, DBLCB_TypPohybu, DBLCB_TypOsoby })
        c->setListSource(nullptr);
}

// Does nothing until initializeBrowser has finished. A browser destroyed earlier would otherwise
// overwrite the user's stored filters with the initial state of the widgets.
void TCSB_PohybNaUctu::storeSettings()
{
    if (!ccf || !m_initialized)
        return;
    ccf->currentSetBooleanDefault(KeyOsobaSet, CB_Osoba->isChecked(), false);
    ccf->currentSetStringDefault(KeyOsoba, keyOf(DBLCB_Osoba).toString(), QString());
    ccf->currentSetBooleanDefault(KeyTypOsobySet, CB_TypOsoby->isChecked(), false);
    ccf->currentSetStringDefault(KeyTypOsoby, keyOf(DBLCB_TypOsoby).toString(), QStringLiteral("1"));
    ccf->currentSetBooleanDefault(KeyTypPohybuSet, CB_TypPohybu->isChecked(), false);
    // No chosen type is stored as the default type.
    const QVariant type = keyOf(DBLCB_TypPohybu);
    ccf->currentSetIntegerDefault(KeyTypPohybu, type.isValid() ? type.toInt() : 1, 1);
}

// The query is created on the first call and the same object is returned afterwards. That first
// call also sets Q_TypPohybu, so code using that list must call this method before it.
TCustomADODataSet* TCSB_PohybNaUctu::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = BrowserQuery(QStringLiteral("SELECT PohybNaUctu.*, Osoba.jmeno, Osoba.prijmeni, Osoba.titul FROM PohybNaUctu JOIN Osoba "
                           "ON (PohybNaUctu.RC = Osoba.RC)"));
        q->Name = QStringLiteral("Q_PohybNaUctu");
        q->LockType = ltReadOnly;
        // The list of the movement types lives as long as the query reading it.
        Q_TypPohybu = q->addList("Q_TypPohybu", QStringLiteral("SELECT kod, popis FROM TypPohybu"));
        Q_TypPohybu->LockType = ltReadOnly;
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

TBrowserFormClass TCSB_PohybNaUctu::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_PohybNaUctu>();
}

// The base method runs first, then the lookup field TypPohybuLook is added, which shows popis for
// the movement's type code. It has to exist before the caption loop, because the loop gives it a
// caption too.
void TCSB_PohybNaUctu::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    AddLookupField(ds, QStringLiteral("TypPohybuLook"), QStringLiteral("Typ pohybu"), QStringLiteral("TypPohybu"),
        Q_TypPohybu, QStringLiteral("kod"), QStringLiteral("popis"));
    struct TCaption {
        const char* field;
        const char* caption;
        const char* format;
    };
    static const TCaption captions[] = { { "jmeno", "Jméno", "" }, { "prijmeni", "Příjmení", "" },
        { "DatumCasPohybu", "Datum čas pohybu", "dd/mm/yyyy hh:nn" }, { "Castka", "Částka", ",0.00" },
        { "Mnozstvi", "Množství", "" }, { "TypPohybuLook", "Typ pohybu", "" }, { "PopisPohybu", "Popis pohybu", "" },
        { "OsobniCislo", "Osobní číslo", "" }, { "RC", "RČ", "" }, { "DatumNastupu", "Datum nástupu", "dd/mm/yyyy" },
        { "IDObjednavky", "ID objednávky", "" }, { "IDPuvodnihoOdberu", "ID původního odběru", "" },
        { "PoradiHotovostiOperace", "Pořadí", "" }, { "ID", "ID záznamu", "" }, { "titul", "Titul", "" },
        { "TypPohybu", "Typ pohybu - kód", "" } };
    // A field missing from the data set is skipped, so the table may name more fields than the
    // query delivers.
    for (const TCaption& c : captions)
        if (TField* f = ds->FindField(QString::fromLatin1(c.field))) {
            f->setDisplayLabel(QString::fromUtf8(c.caption));
            // An empty format in the table leaves the field's own display format as it is.
            if (*c.format)
                f->DisplayFormat = QString::fromLatin1(c.format);
        }
}

// The array gives the grid its columns in this order. The fields titul and TypPohybu have captions
// but are not listed here.
void TCSB_PohybNaUctu::createDBGridColumns()
{
    static const char* const fields[] = { "jmeno", "prijmeni", "DatumCasPohybu", "Castka", "Mnozstvi", "TypPohybuLook",
        "PopisPohybu", "OsobniCislo", "RC", "DatumNastupu", "IDObjednavky", "IDPuvodnihoOdberu",
        "PoradiHotovostiOperace", "ID" };
    SetCodeListColumns(DBGrid->Columns(), fields, int(std::size(fields)));
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Restores the filters in steps that depend on each other: a lookup list is opened before its
// stored key is set, and the movement query is created before its own list Q_TypPohybu is opened.
// Without a configuration container the boxes set here start unchecked and both type filters stand
// on 1. The flag m_initialized is set near the end, so a filter requested during the restoring
// does not use half-restored widgets.
void TCSB_PohybNaUctu::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    FiltrRozdeleni->SetCcf(NeedChildContainer(ccf, KeyRozdeleni), true);
    CB_Osoba->setChecked(ccf && ccf->currentGetBooleanDefault(KeyOsobaSet, false));
    CB_TypOsoby->setChecked(ccf && ccf->currentGetBooleanDefault(KeyTypOsobySet, false));
    QL_TypOsoby->Open();
    DBLCB_TypOsoby->setKeyValue(ccf ? ccf->currentGetStringDefault(KeyTypOsoby, QStringLiteral("1")).toInt() : 1);
    CB_TypPohybu->setChecked(ccf && ccf->currentGetBooleanDefault(KeyTypPohybuSet, false));
    QL_TypPohybu->Open();
    getBrowserDataSet(); // the query owns the list of the movement types
    Q_TypPohybu->Open();
    DBLCB_TypPohybu->setKeyValue(ccf ? ccf->currentGetIntegerDefault(KeyTypPohybu, 1) : 1);
    FiltrObdobi->SetCcf(ccf, true);
    CB_AktualniDen->setChecked(ccf && ccf->currentGetBooleanDefault(KeyAktualniDen, false));
    // If both exclusive filters were stored as checked, the current day wins. The period combo box
    // is disabled by hand, because setChecked does not emit clicked.
    if (CB_AktualniDen->isChecked() && FiltrObdobi->CB_JenObdobi->isChecked()) {
        FiltrObdobi->CB_JenObdobi->setChecked(false);
        FiltrObdobi->DBLCB_Obdobi->setEnabled(false);
    }
    // The persons with an employment that overlaps the current period, each once.
    TMainDataModule* dm = MainDM();
    const QString concat = dm ? dm->SQLStrConcatOperator() : QStringLiteral("||");
    const TConnectedDatabaseType db = engine();
    // Two intervals overlap when each starts no later than the other ends. For a period from 1 to
    // 31 May, an employment from 15 April to 10 May is listed, while one that ended on 30 April is
    // not; an employment with no end date counts as still running. The three values go into one
    // arg call, so text inserted for one marker is not searched for further markers.
    QL_Osoba->SQL().setText(
        QStringLiteral("SELECT DISTINCT Osoba.RC, Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul, Osoba.Prijmeni %1 ' ' %1 "
                       "Osoba.Jmeno AS Prijmeni_Jmeno FROM Osoba JOIN PracovniPomer ON (PracovniPomer.RC = Osoba.RC) "
                       "WHERE PracovniPomer.DatumNastupu <= %2 AND (PracovniPomer.DatumUkonceni IS NULL OR "
                       "PracovniPomer.DatumUkonceni >= %3) ORDER BY Osoba.Prijmeni, Osoba.Jmeno")
            .arg(concat, DB_DateToSQLConst(db, false, periodLastDay()), DB_DateToSQLConst(db, false, periodFirstDay())));
    QL_Osoba->Open();
    const QString rc = ccf ? ccf->currentGetStringDefault(KeyOsoba, QString()) : QString();
    // An empty stored key becomes an invalid variant and not an empty string, because
    // getStaticFilter takes a valid key as a chosen person.
    DBLCB_Osoba->setKeyValue(rc.isEmpty() ? QVariant() : QVariant(rc));
    m_initialized = true;
    enableLookups();
}

// A combo box can be used only while its checkbox is checked. Called at the end of
// initializeBrowser and on each refilter, so the two stay in step.
void TCSB_PohybNaUctu::enableLookups()
{
    DBLCB_Osoba->setEnabled(CB_Osoba->isChecked());
    DBLCB_TypPohybu->setEnabled(CB_TypPohybu->isChecked());
    DBLCB_TypOsoby->setEnabled(CB_TypOsoby->isChecked());
}

// The common end of the filter clicks: the combo boxes are adjusted first, then the list is
// filtered by the current state of the widgets.
void TCSB_PohybNaUctu::refilter()
{
    enableLookups();
    activateCurrentFilter();
}

// Stores the choice at once, unlike the person and type filters, whose state is written by
// storeSettings on closing. When the day is switched on, the period filter is switched off before
// refilter, so the list is not filtered by the two together.
void TCSB_PohybNaUctu::CB_AktualniDenClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyAktualniDen, CB_AktualniDen->isChecked(), false);
    if (CB_AktualniDen->isChecked() && FiltrObdobi->CB_JenObdobi->isChecked()) {
        FiltrObdobi->CB_JenObdobi->setChecked(false);
        // Called directly because setChecked does not emit clicked, and the period frame would
        // otherwise not react to the change.
        FiltrObdobi->CB_JenObdobiClick();
    }
    refilter();
}

void TCSB_PohybNaUctu::CB_OsobaClick()
{
    refilter();
}

void TCSB_PohybNaUctu::CB_TypPohybuClick()
{
    refilter();
}

void TCSB_PohybNaUctu::CB_TypOsobyClick()
{
    refilter();
}

// Collects the conditions of the active filters and hands them to joined. The person and type
// conditions need both a checked box and a valid key, so a box checked without a chosen value does
// not restrict the list. Either the current day or the period frame supplies the time condition,
// not both.
QString TCSB_PohybNaUctu::getStaticFilter()
{
    if (!m_initialized)
        return accessGroupCondition(QStringLiteral("PohybNaUctu"));
    const TConnectedDatabaseType db = engine();
    QStringList parts;
    if (CB_Osoba->isChecked() && keyOf(DBLCB_Osoba).isValid())
        parts << QStringLiteral("PohybNaUctu.RC = %1").arg(DB_VariantToSQLConst(db, keyOf(DBLCB_Osoba)));
    if (CB_TypPohybu->isChecked() && keyOf(DBLCB_TypPohybu).isValid())
        parts << QStringLiteral("PohybNaUctu.TypPohybu = %1").arg(keyOf(DBLCB_TypPohybu).toInt());
    parts << FiltrRozdeleni->GetSQLFilterText(false, periodFirstDay(), QStringLiteral("PohybNaUctu"), true);
    // The type is looked up in the person's employments. A person with no employment at all passes
    // for whichever type is chosen, and one with several employments passes when at least one has
    // that type.
    if (CB_TypOsoby->isChecked() && keyOf(DBLCB_TypOsoby).isValid())
        parts << QStringLiteral("NOT EXISTS (SELECT 1 FROM PracovniPomer PP WHERE PP.RC = PohybNaUctu.RC) OR EXISTS "
                                "(SELECT 1 FROM PracovniPomer PP WHERE PP.RC = PohybNaUctu.RC AND PP.Zamestnanec = %1)")
                     .arg(keyOf(DBLCB_TypOsoby).toInt());
    if (CB_AktualniDen->isChecked()) {
        // The day is a half-open interval from midnight to the next midnight, as adding 1 to a
        // TDateTime moves it by one day. A movement at 23:59 today is included and one at 00:00
        // tomorrow is not.
        const TDateTime today = EncodeDateTime(DateOf(Date()));
        parts << QStringLiteral("PohybNaUctu.datumCasPohybu >= %1 AND PohybNaUctu.datumCasPohybu < %2")
                     .arg(DB_DateTimeToSQLConst(db, false, today), DB_DateTimeToSQLConst(db, false, today + 1));
    } else {
        parts << FiltrObdobi->GetSQLFilterText(QStringLiteral("PohybNaUctu.datumCasPohybu"), QString());
    }
    // A user confined to access groups reads only their diners' movements.
    parts << accessGroupCondition(QStringLiteral("PohybNaUctu"));
    return joined(parts);
}

// Opens the card of the person in the current row, found by the RC field. With a closed or empty
// list there is no row to read it from, so nothing happens.
void TCSB_PohybNaUctu::A_ZobrazitKartuStravnikaExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TFormMP_Osoba::ZobrazOsobu(
        this, NeedChildContainer(ccf, QStringLiteral("FormularOsoby")), ds->FieldByName(QStringLiteral("RC")).AsString());
}
