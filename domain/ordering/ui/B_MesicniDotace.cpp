/*
 * Shows the MesicniDotace rows with the names from Osoba, filtered by division, person and period.
 * The period frame drives the other two filters: ZmenaObdobi refills the person list and passes
 * the new bounds to the division frame. The chosen person travels through ccf: storePerson writes
 * it and getStaticFilter reads it back, so it has to be stored before the filter is activated.
 * Until initializeBrowser has finished, the static filter stays empty.
 */
#include "domain/ordering/ui/B_MesicniDotace.h"

#include "client/FM_FiltrObdobi.h"
#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>

namespace {

// Settings keys: the first holds the state of the check box, the second the RC of the chosen
// person.
const QString kOsobaSet = QStringLiteral("F_Osoba_Set");
const QString kOsoba = QStringLiteral("F_Osoba");

// Serves both as the list query and as the start of the resync command. It must stay without a
// WHERE clause, because the resync command appends its own.
const QString kSelect = QStringLiteral(
    "SELECT Osoba.jmeno, Osoba.prijmeni, Osoba.titul, MesicniDotace.* FROM MesicniDotace JOIN Osoba ON "
    "(MesicniDotace.RC = Osoba.RC)");

// Gives 0 when there is no main data module or it has no period.
TDateTime currentPeriodFirstDay()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->period ? dm->period->firstDay() : 0;
}

} // namespace

TMesicniDotacePersons::~TMesicniDotacePersons() = default;

TMesicniDotaceBrowser::TMesicniDotaceBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Měsíční dotace"));
    HelpContext = 16900;
    // Rows are neither created nor edited here.
    DBGrid->setReadOnly(true);
    // The query starts without SQL; NaplnOsoby writes the text once the period is known. DS_Osoba
    // is declared after it in the struct, so the source is destroyed before the query it points
    // to.
    QL_Osoba = mealsui::ListQuery("QL_Osoba", QString());
    DS_Osoba = std::make_unique<TDataSource>(QL_Osoba.get());
    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    CB_Osoba = new QCheckBox(QStringLiteral("Osoba"), PanelFastFilter);
    CB_Osoba->setObjectName(QStringLiteral("CB_Osoba"));
    DBLCB_Osoba = new TDBLookupComboBox(PanelFastFilter);
    DBLCB_Osoba->setObjectName(QStringLiteral("DBLCB_Osoba"));
    DBLCB_Osoba->setListSource(DS_Osoba.get());
    DBLCB_Osoba->setKeyField(QStringLiteral("RC"));
    // Prijmeni_Jmeno is not a table column but the alias built in NaplnOsoby, so the two names
    // have to match.
    DBLCB_Osoba->setListField(QStringLiteral("Prijmeni_Jmeno;titul"));
    DBLCB_Osoba->setMinimumWidth(200);
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    bar->addWidget(FiltrObdobi);
    bar->addWidget(CB_Osoba);
    bar->addWidget(DBLCB_Osoba);
    bar->addWidget(FiltrRozdeleni);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);
    // After the frame's own handling, which is connected first.
    connect(FiltrObdobi->CB_JenObdobi, &QCheckBox::clicked, this,
        [this] { mealsui::RunGuarded([this] { ZmenaObdobi(); }); });
    connect(FiltrObdobi->DBLCB_Obdobi, &TDBLookupControl::Click, this,
        [this] { mealsui::RunGuarded([this] { ZmenaObdobi(); }); });
    // The person is stored before the filter is activated, since getStaticFilter takes the RC from
    // ccf when there is one.
    connect(CB_Osoba, &QCheckBox::clicked, this, [this] {
        DBLCB_Osoba->setEnabled(CB_Osoba->isChecked());
        storePerson();
        mealsui::RunGuarded([this] { activateCurrentFilter(); });
    });
    connect(DBLCB_Osoba, &TDBLookupControl::Click, this, [this] {
        storePerson();
        mealsui::RunGuarded([this] { activateCurrentFilter(); });
    });
}

TMesicniDotaceBrowser::~TMesicniDotaceBrowser()
{
    // Unhooks the combo box while both it and DS_Osoba are alive; the source sits in a virtual
    // base, which is destroyed after this class's other parts.
    DBLCB_Osoba->setListSource(nullptr);
}

TCustomADODataSet* TMesicniDotaceBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_MesicniDotace", kSelect);
        m_ownedQuery->LockType = ltOptimistic;
        m_ownedQuery->AfterOpen.add([](TCustomADODataSet& ds) {
            // The rows come from a join. Naming the unique table limits a delete to MesicniDotace,
            // so the person's row in Osoba stays.
            ds.setUniqueTable(QStringLiteral("MesicniDotace"));
            // The resync command re-reads a single claim by person, personal number, start date
            // and period. On Oracle it is not set.
            if (!ds.Connection() || GetConnectedDatabaseType(*ds.Connection()) != cdtOracle)
                ds.setResyncCommand(kSelect
                    + QStringLiteral(" WHERE MesicniDotace.RC = ? AND MesicniDotace.osobniCislo = ? AND "
                                     "MesicniDotace.datumNastupu = ? AND MesicniDotace.obdobi = ?"));
        });
    }
    return m_ownedQuery.get();
}

void TMesicniDotaceBrowser::storePerson()
{
    if (!ccf)
        return;
    ccf->currentSetBooleanDefault(kOsobaSet, CB_Osoba->isChecked(), false);
    const QVariant rc = DBLCB_Osoba->KeyValue();
    // No person is stored as an empty string, which initializeBrowser turns back into a null key.
    ccf->currentSetStringDefault(kOsoba, rc.isNull() ? QString() : rc.toString(), QString());
}

// Without a data module or a connection the list stays as it was. DISTINCT is needed because the
// join yields one row per employment, so a person with two of them would otherwise appear twice.
void TMesicniDotaceBrowser::NaplnOsoby()
{
    TMainDataModule* dm = MainDM();
    if (!dm || !QL_Osoba->Connection())
        return;
    const QString concat = dm->SQLStrConcatOperator();
    QString sql = QStringLiteral("SELECT DISTINCT Osoba.RC, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul, Osoba.Prijmeni "
                                 "%1 ' ' %1 Osoba.Jmeno AS Prijmeni_Jmeno FROM Osoba, PracovniPomer WHERE "
                                 "(PracovniPomer.RC = Osoba.RC)")
                      .arg(concat);
    const TDateTime first = FiltrObdobi->PocatekObdobi();
    const TDateTime last = FiltrObdobi->KonecObdobi();
    // Keeps the employments that overlap the period: begun by its last day and not ended before
    // its first. For 1 to 31 March, one starting on 20 March or ending on 1 March counts, while
    // one that ended on 28 February does not.
    if (first != 0 && last != 0)
        sql += QStringLiteral(" AND (PracovniPomer.DatumNastupu <= %1) AND ((PracovniPomer.DatumUkonceni IS NULL) OR "
                              "(PracovniPomer.DatumUkonceni >= %2))")
                   .arg(dm->dateToSQLConst(last, false), dm->dateToSQLConst(first, false));
    sql += QStringLiteral(" ORDER BY Osoba.Prijmeni, Osoba.Jmeno");
    // The key is read before the query is closed, so that refilling the list does not change the
    // chosen person.
    const QVariant key = DBLCB_Osoba->KeyValue();
    QL_Osoba->Close();
    QL_Osoba->SQL().setText(sql);
    QL_Osoba->Open();
    // A person left out of the list keeps filtering by the stored RC.
    DBLCB_Osoba->setKeyValue(key);
}

void TMesicniDotaceBrowser::ZmenaObdobi()
{
    NaplnOsoby();
    FiltrRozdeleni->NastavObdobi(FiltrObdobi->PocatekObdobi(), FiltrObdobi->KonecObdobi());
}

// The order matters: the period frame must have its settings before NaplnOsoby and NastavObdobi
// ask it for the bounds. The flag is set last, so a filter requested earlier is not built from
// half-restored controls.
void TMesicniDotaceBrowser::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    const QString rc = ccf ? ccf->currentGetStringDefault(kOsoba, QString()) : QString();
    CB_Osoba->setChecked(ccf && ccf->currentGetBooleanDefault(kOsobaSet, false));
    DBLCB_Osoba->setKeyValue(rc.isEmpty() ? QVariant() : QVariant(rc));
    FiltrRozdeleni->SetCcf(ccf, true);
    FiltrObdobi->SetCcf(ccf, true);
    NaplnOsoby();
    FiltrRozdeleni->NastavObdobi(FiltrObdobi->PocatekObdobi(), FiltrObdobi->KonecObdobi());
    DBLCB_Osoba->setEnabled(CB_Osoba->isChecked());
    m_initialized = true;
}

QString TMesicniDotaceBrowser::getStaticFilter()
{
    if (!m_initialized)
        return {};
    QStringList parts;
    parts << FiltrRozdeleni->GetSQLFilterText(false, currentPeriodFirstDay(), QStringLiteral("MesicniDotace"), false);
    // With a ccf the stored RC is used, not the combo box, so a person missing from the list for
    // this period still filters. The test for an empty string below covers the case where nobody
    // is stored.
    const QVariant rc = ccf ? QVariant(ccf->currentGetStringDefault(kOsoba, QString())) : DBLCB_Osoba->KeyValue();
    if (CB_Osoba->isChecked() && !rc.isNull() && !rc.toString().isEmpty())
        parts << QStringLiteral("MesicniDotace.RC = %1")
                     .arg(DB_VariantToSQLConst(mainDataSet()->Connection(), QVariant(rc.toString()), false));
    parts << FiltrObdobi->GetSQLFilterText_Equal(QStringLiteral("MesicniDotace.Obdobi"));
    QStringList wrapped;
    // Blank parts are dropped and the rest put in brackets, so an OR inside one part can't take in
    // its neighbours. Parts "a OR b", "" and "c" give "(a OR b) AND (c)"; no parts give an empty
    // string.
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            wrapped << QLatin1Char('(') + p + QLatin1Char(')');
    return wrapped.join(QStringLiteral(" AND "));
}

// The exception leaves before the base method is called, so nothing is deleted from a closed
// period. With no current row there is no period to test and the base method decides.
bool TMesicniDotaceBrowser::deleteRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    if (ds && ds->Active() && !ds->IsEmpty()
        && JeUzavreneObdobi(ds->Connection(), ds->FieldByName(QStringLiteral("obdobi")).AsDateTime()))
        throw Exception(QStringLiteral("Nelze provádět změny! Období je již uzavřené!"));
    return TAbstractClientServerBrowser::deleteRecord();
}
