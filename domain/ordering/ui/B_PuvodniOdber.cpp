/*
 * Lists recorded meal pick-ups joined with the person, employment, menu item and goods, narrows
 * them by a row of filters, and deletes one together with its dependent records. The constructor
 * builds the filter row and initializeBrowser fills it from the configuration. A click on the
 * terminal or meal type controls stores the setting and then calls activateCurrentFilter;
 * getStaticFilter reads those settings back from the configuration, not from the controls. A
 * delete runs through deleteRecord, with beforeDeleteAction and afterDeleteAction sharing
 * m_ownTransaction, m_settlePending and the remembered employment keys. The employment is settled
 * anew only once the delete is committed.
 */
#include "domain/ordering/ui/B_PuvodniOdber.h"

#include "client/FM_FiltrDatumOdDo.h"
#include "client/FM_FiltrObdobi.h"
#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "domain/ordering/ui/OrderBrowserCommon.h"
#include "domain/persons/F_PuvodniOdber.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni_1Typ.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>

using namespace orderbrowsers;

namespace {

// The tick and the picked code have separate keys, so unticking a filter keeps its last code for
// the next time. The last two constants name child containers instead of single values.
const QString kJenTerminal = QStringLiteral("QF_JenTerminal");
const QString kTerminal = QStringLiteral("QF_Terminal");
const QString kJenTyp = QStringLiteral("QF_JenTypDennihoJidla");
const QString kTyp = QStringLiteral("QF_TypDennihoJidla");
const QString kDatumCas = QStringLiteral("QF_DatumCas");
const QString kRefekta = QStringLiteral("Refekta");

// The combo belongs to its parent widget, while the list source stays with the browser, which is
// why the destructor has to detach the two. Both lists are keyed by "kod"; only the displayed
// columns differ.
TDBLookupComboBox* lookup(QWidget* parent, const char* name, TDataSource* list, const char* shown)
{
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setListSource(list);
    c->setKeyField(QStringLiteral("kod"));
    c->setListField(QString::fromLatin1(shown));
    c->setMinimumWidth(120);
    return c;
}

// Without a container the answer is an empty string, the same as when nothing has been stored, so
// callers have one case to handle.
QString storedCode(TGConfigurationContainer* ccf, const QString& key)
{
    return ccf ? ccf->currentGetStringDefault(key, QString()) : QString();
}

} // namespace

TPuvodniOdberLookups::~TPuvodniOdberLookups() = default;

TCSB_PuvodniOdber::TCSB_PuvodniOdber(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam odběrů jídel"));
    HelpContext = 16600;
    // The two list queries are only prepared here; initializeBrowser opens them once there is a
    // connection.
    QL_Terminal = mealsui::ListQuery("QL_Terminal", QStringLiteral("select kod, popis from Terminal order by kod"));
    QL_TypDennihoJidla
        = mealsui::ListQuery("QL_TypDennihoJidla", QStringLiteral("select kod, popis from TypDennihoJidla ORDER BY kod"));
    DS_Terminal = std::make_unique<TDataSource>(QL_Terminal.get());
    DS_TypDennihoJidla = std::make_unique<TDataSource>(QL_TypDennihoJidla.get());

    auto* bar = new QHBoxLayout(PanelFastFilter);
    bar->setContentsMargins(4, 2, 4, 2);
    CB_Terminal = new QCheckBox(QStringLiteral("Terminál"), PanelFastFilter);
    CB_Terminal->setObjectName(QStringLiteral("CB_Terminal"));
    DBLCB_Terminal = lookup(PanelFastFilter, "DBLCB_Terminal", DS_Terminal.get(), "kod;popis");
    CB_TypJidla = new QCheckBox(QStringLiteral("Typ jídla"), PanelFastFilter);
    CB_TypJidla->setObjectName(QStringLiteral("CB_TypJidla"));
    DBLCB_TypJidla = lookup(PanelFastFilter, "DBLCB_TypJidla", DS_TypDennihoJidla.get(), "popis");
    FiltrRozdeleni = new TFiltrRozdeleni_Frame(this);
    FiltrDatumCas = new TFiltrDatumCasOdDo_Frame(this);
    FiltrDatumCas->CB_JenDatum->setText(QStringLiteral("Datum čas"));
    FiltrObdobi = new TFiltrObdobi_Frame(this);
    FiltrRefekta = new TFiltrRozdeleni_1Typ_Frame(this);
    FiltrRefekta->CB_QF_JenRozdeleni->setText(QStringLiteral("Jen refekta"));
    for (QWidget* w : std::initializer_list<QWidget*> { CB_Terminal, DBLCB_Terminal, CB_TypJidla, DBLCB_TypJidla,
             FiltrRozdeleni, FiltrDatumCas, FiltrObdobi, FiltrRefekta })
        bar->addWidget(w);
    bar->addStretch(1);
    PanelFastFilter->setVisible(true);

    connect(CB_Terminal, &QCheckBox::clicked, this, [this] { mealsui::RunGuarded([this] { CB_TerminalClick(); }); });
    connect(CB_TypJidla, &QCheckBox::clicked, this, [this] { mealsui::RunGuarded([this] { CB_TypJidlaClick(); }); });
    connect(DBLCB_Terminal, &TDBLookupControl::Click, this,
        [this] { mealsui::RunGuarded([this] { DBLCB_TerminalClick(); }); });
    connect(DBLCB_TypJidla, &TDBLookupControl::Click, this,
        [this] { mealsui::RunGuarded([this] { DBLCB_TypJidlaClick(); }); });

    // "Datum čas" and "Jen období" exclude each other: the one ticked clears
    // the other before its own frame stores and applies it.
    QCheckBox* datum = FiltrDatumCas->CB_JenDatum;
    QCheckBox* obdobi = FiltrObdobi->CB_JenObdobi;
    // The frames' own click handlers are taken off so that the handlers below alone decide the
    // order. Left connected, a frame would also react to the click by itself, outside the quiet
    // block.
    disconnect(datum, &QCheckBox::clicked, FiltrDatumCas, nullptr);
    disconnect(obdobi, &QCheckBox::clicked, FiltrObdobi, nullptr);
    connect(datum, &QCheckBox::clicked, this, [this, datum, obdobi] {
        mealsui::RunGuarded([&] {
            if (datum->isChecked() && obdobi->isChecked()) {
                // setChecked does not emit clicked, so the other frame's handler is called by hand
                // to take over the cleared tick. While m_quiet is set, activateCurrentFilter
                // returns at once; the guard ends with this block, so the list is applied once, by
                // the call that follows.
                obdobi->setChecked(false);
                const TQuietFilter quiet(m_quiet);
                FiltrObdobi->CB_JenObdobiClick();
            }
            FiltrDatumCas->CB_JenDatumClick();
        });
    });
    connect(obdobi, &QCheckBox::clicked, this, [this, datum, obdobi] {
        mealsui::RunGuarded([&] {
            if (obdobi->isChecked() && datum->isChecked()) {
                // The mirror case: ticking the period while the date range is ticked clears the
                // date range quietly, then the period frame applies the filter.
                datum->setChecked(false);
                const TQuietFilter quiet(m_quiet);
                FiltrDatumCas->CB_JenDatumClick();
            }
            FiltrObdobi->CB_JenObdobiClick();
        });
    });
}

// The combos are child widgets and outlive this body, so they let go of their list sources before
// the queries behind them are closed.
TCSB_PuvodniOdber::~TCSB_PuvodniOdber()
{
    TWaitCursor hourglass;
    DBLCB_Terminal->setListSource(nullptr);
    DBLCB_TypJidla->setListSource(nullptr);
    for (TADOQuery* q : { QL_Terminal.get(), QL_TypDennihoJidla.get() })
        if (q->Active())
            q->Close();
}

void TCSB_PuvodniOdber::CreateCustom()
{
    TAbstractClientServerBrowser::CreateCustom();
    // Pick-ups come from the terminals and the manual operations only.
    A_NewRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
    // A delete of our own that fails gives its transaction up.
    TCustomADODataSet* ds = mainDataSet();
    // The handler already installed is kept and called after the rollback, so whatever error
    // handling was there before still takes place.
    const TCustomADODataSet::ErrorEvent previous = ds->OnDeleteError;
    ds->OnDeleteError = [this, previous](TCustomADODataSet& d, EDatabaseError& e, TDataAction& action) {
        if (m_ownTransaction) {
            // The flag is cleared before the rollback, so that giveUp in deleteRecord, reached
            // later if the error travels on, does not roll back a second time.
            m_ownTransaction = false;
            d.Connection()->RollbackTrans();
        }
        if (previous)
            previous(d, e, action);
    };
}

// This name drives more than the SQL: it prefixes the filter conditions, becomes the unique table
// for edits, and any value other than this one makes getBrowserDataSet build a read-only query.
// The select in listSelect names its table directly and does not follow it.
QString TCSB_PuvodniOdber::tableName() const
{
    return QStringLiteral("PuvodniOdber");
}

// Left joins keep a pick-up in the list even when its person, employment, menu item or goods is
// not found; those columns are then null. Den, for example, comes from the menu item, so a pick-up
// without one has no day. Employment is matched on all three of RC, OsobniCislo and DatumNastupu.
QString TCSB_PuvodniOdber::listSelect() const
{
    return QStringLiteral(
        "SELECT PolozkaJidelnicku.Den, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul, PracovniPomer.DatumUkonceni, "
        "PuvodniOdber.*, PolozkaJidelnicku.KodTypuRozdeleni, PolozkaJidelnicku.Refekta, "
        "PolozkaJidelnicku.TypDennihoJidla, PolozkaJidelnicku.CisloNabidky, PolozkaJidelnicku.PopisNabidky, "
        "Zbozi.popis AS ZboziPopis\n"
        "FROM (((PuvodniOdber LEFT JOIN Osoba ON (Osoba.RC = PuvodniOdber.RC)) LEFT JOIN PracovniPomer ON "
        "((PracovniPomer.RC = PuvodniOdber.RC) AND (PracovniPomer.OsobniCislo = PuvodniOdber.OsobniCislo) AND "
        "(PracovniPomer.DatumNastupu = PuvodniOdber.DatumNastupu))) LEFT JOIN PolozkaJidelnicku ON "
        "(PuvodniOdber.IDPolozkyJidelnicku = PolozkaJidelnicku.ID)) LEFT JOIN Zbozi ON "
        "(Zbozi.kod = PuvodniOdber.kodZbozi)");
}

// The list select narrowed to one row; the question mark takes the pick-up's ID. It builds on
// listSelect so that a refreshed row has the same columns as the list.
QString TCSB_PuvodniOdber::resyncSelect() const
{
    return listSelect() + QStringLiteral("\nWHERE (PuvodniOdber.ID = ?)");
}

// The query is built on the first call and the same object is returned afterwards, so the
// AfterOpen handler is added once.
TCustomADODataSet* TCSB_PuvodniOdber::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        const bool readOnly = tableName() != QStringLiteral("PuvodniOdber");
        m_ownedQuery = mealsui::ListQuery(readOnly ? "Q_ZrusenyOdber" : "Q_PuvodniOdber", listSelect());
        m_ownedQuery->CursorType = ctStatic;
        m_ownedQuery->LockType = readOnly ? ltReadOnly : ltOptimistic;
        m_ownedQuery->AfterOpen.add([this](TCustomADODataSet& ds) { afterOpen(ds); });
    }
    return m_ownedQuery.get();
}

// Runs after each opening, since ADO offers these settings on an open recordset. The rows come
// from a join, so the unique table tells ADO which table an update or delete is meant for. On
// Oracle the resync command is left out.
void TCSB_PuvodniOdber::afterOpen(TCustomADODataSet& ds)
{
    ds.setUniqueTable(tableName());
    if (!ds.Connection() || GetConnectedDatabaseType(*ds.Connection()) != cdtOracle)
        ds.setResyncCommand(resyncSelect());
}

TBrowserFormClass TCSB_PuvodniOdber::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_PuvodniOdber>();
}

void TCSB_PuvodniOdber::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    SetFieldDefinitions(mainDataSet(),
        { { "DEN", "Den", true, kDayFormat }, { "titul", "Titul" }, { "prijmeni", "Příjmení" }, { "jmeno", "Jméno" },
            { "OsobniCislo", "Osobní číslo" }, { "DatumCasOperace", "Datum a čas" },
            { "TYPDENNIHOJIDLA", "Typ jídla", true }, { "cisloNabidky", "Č. nabídky" },
            { "POPIS", "Popis odběru", true }, { "odberBezObjednavky", "Odběr bez objednávky" },
            { "REFEKTA", "Refekta", true }, { "VlozenoManualne", "Vloženo manuálně (kód)" }, { "ID", "", true },
            { "RC", "Rodné číslo" }, { "DatumNastupu", "Datum nástupu" },
            { "DatumUkonceni", "Ukončení prac. poměru" }, { "Terminal", "Terminál" }, { "Karta", "Č. karty/čipu" },
            { "IDPolozkyJidelnicku", "ID položky jídelníčku" }, { "zpracovano", "Zpracováno (0,1)" },
            { "KODTYPUROZDELENI", "Typ rozdělení", true }, { "popisNabidky", "Popis nabídky" },
            { "datumCasVlozeniZaznamu", "Datum čas vložení záznamu", false, kStampFormat },
            { "Uzivatel", "Uživatel" }, { "KODZBOZI", "Kód zboží", true }, { "ZBOZIPOPIS", "Zboží", true },
            { "CENA", "Cena", true }, { "mnozstvi", "Množství", false, ",0.00" }, { "Poznamka", "Poznámka" },
            { "jeDotovano", "Je dotováno" }, { "CisloFaktury", "Číslo účtenky" } });
}

void TCSB_PuvodniOdber::createDBGridColumns()
{
    SetGridColumns(DBGrid, mainDataSet(),
        { "DEN", "titul", "prijmeni", "jmeno", "OsobniCislo", "DatumCasOperace", "TYPDENNIHOJIDLA", "cisloNabidky",
            "POPIS", "odberBezObjednavky", "REFEKTA", "VlozenoManualne", "ID", "RC", "DatumNastupu", "DatumUkonceni",
            "Terminal", "Karta", "IDPolozkyJidelnicku", "zpracovano", "KODTYPUROZDELENI", "popisNabidky",
            "datumCasVlozeniZaznamu", "Uzivatel", "KODZBOZI", "ZBOZIPOPIS", "CENA", "mnozstvi", "Poznamka",
            "jeDotovano", "CisloFaktury" });
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Restores the filter row from the configuration. setChecked and setKeyValue are used instead of
// the click handlers, so the restored values are not written back.
void TCSB_PuvodniOdber::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    TWaitCursor hourglass;
    if (QL_Terminal->Connection() && !QL_Terminal->Active())
        QL_Terminal->Open();
    CB_Terminal->setChecked(ccf && ccf->currentGetBooleanDefault(kJenTerminal, false));
    const QString terminal = storedCode(ccf, kTerminal);
    // An empty code is passed as a null value, which means no choice, rather than as a key to be
    // looked up in the list.
    DBLCB_Terminal->setKeyValue(terminal.isEmpty() ? QVariant() : QVariant(terminal));
    if (QL_TypDennihoJidla->Connection() && !QL_TypDennihoJidla->Active())
        QL_TypDennihoJidla->Open();
    CB_TypJidla->setChecked(ccf && ccf->currentGetBooleanDefault(kJenTyp, false));
    const QString type = storedCode(ccf, kTyp);
    DBLCB_TypJidla->setKeyValue(type.isEmpty() ? QVariant() : QVariant(type));
    // Has to follow both setChecked calls, because it takes the enabled state of the combos from
    // the ticks.
    enableLookups();
    FiltrRozdeleni->SetCcf(ccf, true);
    FiltrDatumCas->SetCcf(NeedChildContainer(ccf, kDatumCas), true);
    FiltrObdobi->SetCcf(ccf, true);
    FiltrRefekta->SetFrame(NeedChildContainer(ccf, kRefekta), 8);
    // Set last: until then getStaticFilter returns the access condition alone and does not ask
    // frames that have no settings yet.
    m_initialized = true;
}

void TCSB_PuvodniOdber::enableLookups()
{
    DBLCB_Terminal->setEnabled(CB_Terminal->isChecked());
    DBLCB_TypJidla->setEnabled(CB_TypJidla->isChecked());
}

// The tick is stored before the filter is applied because getStaticFilter reads it from the
// container. Without a container the tick only enables the combo and adds no condition.
void TCSB_PuvodniOdber::CB_TerminalClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(kJenTerminal, CB_Terminal->isChecked(), false);
    activateCurrentFilter();
}

void TCSB_PuvodniOdber::CB_TypJidlaClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(kJenTyp, CB_TypJidla->isChecked(), false);
    activateCurrentFilter();
}

// Stores the picked code first, for the same reason as the tick. The combo is enabled only while
// its box is ticked.
void TCSB_PuvodniOdber::DBLCB_TerminalClick()
{
    if (ccf)
        ccf->currentSetStringDefault(kTerminal, KeyText(DBLCB_Terminal), QString());
    activateCurrentFilter();
}

void TCSB_PuvodniOdber::DBLCB_TypJidlaClick()
{
    if (ccf)
        ccf->currentSetStringDefault(kTyp, KeyText(DBLCB_TypJidla), QString());
    activateCurrentFilter();
}

// Collects the conditions and joins them into one. Columns carry their table's name because the
// select joins several tables, some of which share column names such as RC.
QString TCSB_PuvodniOdber::getStaticFilter()
{
    const QString t = tableName();
    QStringList parts;
    parts << AccessGroupCondition(t);
    if (!m_initialized)
        return JoinConditions(parts);
    parts << FiltrRozdeleni->GetSQLFilterText(false, PeriodFirstDay(), t, false);
    parts << FiltrObdobi->GetSQLFilterText(t + QStringLiteral(".DatumCasOperace"), QString());
    parts << FiltrDatumCas->GetSQLFilterText(t + QStringLiteral(".DatumCasOperace"));
    TADOConnection* c = mealsui::MainConnection();
    // With code 5 stored and the box ticked, this gives PuvodniOdber.Terminal = followed by the
    // constant for 5. Both values go into one arg call, so a percent sign with a digit inside the
    // code is not taken for another placeholder.
    if (ccf && ccf->currentGetBooleanDefault(kJenTerminal, false))
        parts << QStringLiteral("%1.Terminal = %2").arg(t, DB_VariantToSQLConst(c, QVariant(storedCode(ccf, kTerminal)), false));
    parts << FiltrRefekta->GetSQLFilterText(QStringLiteral("PolozkaJidelnicku.Refekta"), QString());
    // The meal type belongs to the left-joined menu item, so ticking this filter also drops
    // pick-ups that have no menu item.
    if (ccf && ccf->currentGetBooleanDefault(kJenTyp, false))
        parts << QStringLiteral("NOT(PolozkaJidelnicku.typDennihoJidla IS NULL) AND (PolozkaJidelnicku.typDennihoJidla = %1)")
                     .arg(DB_VariantToSQLConst(c, QVariant(storedCode(ccf, kTyp)), false));
    return JoinConditions(parts);
}

void TCSB_PuvodniOdber::setSQLFilterParameters(TGConfigurationContainer* parameters)
{
    TAbstractClientServerBrowser::setSQLFilterParameters(parameters);
    SetPeriodParameters(parameters);
}

// Every change of filter ends here. In quiet mode nothing happens, not even the enabling of
// combos; otherwise they are brought in line with the ticks before the list is filtered.
void TCSB_PuvodniOdber::activateCurrentFilter()
{
    if (m_quiet)
        return;
    enableLookups();
    TAbstractClientServerBrowser::activateCurrentFilter();
}

// ---------------------------------------------------------------- deletion

void TCSB_PuvodniOdber::beforeDeleteAction()
{
    TAbstractClientServerBrowser::beforeDeleteAction();
    TCustomADODataSet* ds = mainDataSet();
    // Zero means the pick-up was made against an order, so the user is asked first. Refusing
    // raises EAbort, which deleteRecord turns into a plain false; no transaction has been started
    // at this point.
    if (ds->FieldByName(QStringLiteral("OdberBezObjednavky")).AsInteger() == 0
        && !WarnQuestMsg(QStringLiteral("K odběru existuje objednávka. Opravdu jej chcete smazat?"), false))
        Abort();
    TADOConnection* c = ds->Connection();
    {
        TWaitCursor hourglass;
        // Before anything is written.
        if (JeUzavreneObdobi(c, ds->FieldByName(QStringLiteral("DatumCasOperace")).AsDateTime()))
            throw Exception(QStringLiteral("Období pro aktuální záznam je uzavřeno!"));
    }
    // The archive copy, the detached orders, the removed movements and the
    // delete of the row stand or fall together: inside the caller's
    // transaction when one is open, else in one of our own.
    if (!c->InTransaction()) {
        c->BeginTrans();
        // Set only after BeginTrans has succeeded, so a failed start leaves no flag behind that
        // would call for a rollback.
        m_ownTransaction = true;
    }
    try {
        TAbstractDataModule* dm = MainDataModule();
        // Works on the data set's own connection, which puts its writes into the same transaction
        // as the row delete that follows this event.
        ZrusPuvodniOdber(c, ds->FieldByName(QStringLiteral("ID")).AsInteger(), TAbstractDataModule::getApplicationID(),
            dm ? dm->userName() : QString());
    } catch (...) {
        if (m_ownTransaction) {
            m_ownTransaction = false;
            c->RollbackTrans();
        }
        throw;
    }
    // The settlement runs when the row is already gone, so the keys of the employment are copied
    // while the record can still be read.
    del_RC = ds->FieldByName(QStringLiteral("RC")).AsString();
    del_osobniCislo = ds->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    del_datumNastupu = ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
}

void TCSB_PuvodniOdber::afterDeleteAction()
{
    TAbstractClientServerBrowser::afterDeleteAction();
    if (m_ownTransaction) {
        m_ownTransaction = false;
        // The commit comes before the settlement, so an error in the settlement cannot undo the
        // delete.
        mainDataSet()->Connection()->CommitTrans();
        settleRemembered();
    } else {
        // The caller commits once this event is over; the settlement reads
        // what it committed.
        m_settlePending = true;
    }
}

// Wraps the inherited delete so that each way out leaves the flags and remembered keys clean: a
// cancelled question returns false, other errors are passed on after giveUp.
bool TCSB_PuvodniOdber::deleteRecord()
{
    bool deleted = false;
    // May run after beforeDeleteAction or the delete error handler has already rolled back. Their
    // cleared flag makes it skip the rollback and just forget the pending settlement and the keys.
    auto giveUp = [this] {
        m_settlePending = false;
        if (m_ownTransaction) {
            m_ownTransaction = false;
            mainDataSet()->Connection()->RollbackTrans();
        }
        clearRemembered();
    };
    try {
        deleted = TAbstractClientServerBrowser::deleteRecord();
    } catch (const EAbort&) {
        // The order question answered Cancel: nothing was written.
        giveUp();
        return false;
    } catch (...) {
        giveUp();
        throw;
    }
    // Pending only when the transaction was not ours. The inherited call has returned by now, so
    // the settlement no longer runs inside the delete event.
    if (m_settlePending) {
        m_settlePending = false;
        settleRemembered();
    }
    return deleted;
}

void TCSB_PuvodniOdber::clearRemembered()
{
    del_RC.clear();
    del_osobniCislo.clear();
    del_datumNastupu = 0;
}

// Recalculates the employment remembered by beforeDeleteAction. Errors reported by the manager and
// exceptions thrown on the way end up in one list, so both are logged and shown alike, and neither
// makes the delete look failed.
void TCSB_PuvodniOdber::settleRemembered()
{
    TADOConnection* c = mainDataSet()->Connection();
    QStringList errors;
    std::unique_ptr<TSplashWindow> splash;
    try {
        splash.reset(TSplashWindow::CreateSplashWindow(this, QStringLiteral("Přepočet vyúčtování..."), false, false, false));
        TMgr_UctovaniStravy mgr(c);
        mgr.Vyuctovani_PracovniPomer(del_RC, del_osobniCislo, del_datumNastupu, errors);
    } catch (const std::exception& e) {
        // The pick-up stays cancelled: a settlement that cannot even start
        // is reported like one that failed.
        errors << QString::fromUtf8(e.what());
    }
    // Closes the splash on the error path too, before the question below is shown.
    splash.reset();
    clearRemembered();
    if (errors.isEmpty())
        return;
    // Logged before the question, so the errors are kept even if the user declines to see them.
    // Without a data module the log entry is skipped but the question still comes.
    if (TAbstractDataModule* dm = MainDataModule())
        dm->addRecordToLog(QStringLiteral("Chyby při vyúčtování stravy"), QStringLiteral("Vyúčtování"),
            QStringLiteral("Při vyúčtování stravy se vyskytly chyby!") + QStringLiteral("\r\r")
                + errors.join(QStringLiteral("\r\n")));
    if (WarnQuestMsg(QStringLiteral("Při vyúčtování se vyskytly chyby!\r\nPřejete si zobrazit seznam chyb?"), true))
        ShowStringListViewer(QStringLiteral("Chyby"), errors, true);
}
