/*
 * Shows the pick-ups of one working relation and narrows them in two layers. browserSQL fixes the
 * relation through three parameters, and getStaticFilter adds conditions for access groups, days
 * and, when the box is ticked, one terminal. The terminal choice is kept in the configuration:
 * initializeBrowser restores it into the controls, the click handlers write it back, and
 * getStaticFilter reads the code from there and not from the combo box. A handler therefore has to
 * store the code before it starts the filter again. After an open, the recordset is told how to
 * save and re-read a single row of the joined select.
 */
#include "domain/persons/BI_PuvodniOdber_Osoba.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "domain/persons/F_PuvodniOdber.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

// These keys tie the click handlers, which write the settings, to initializeBrowser, which
// restores them. getStaticFilter also reads the second one, so a different spelling in one place
// would silently lose the user's choice.
const QString kJenTerminal = QStringLiteral("QF_JenTerminal");
const QString kTerminal = QStringLiteral("QF_Terminal");

} // namespace

TCSBI_PuvodniOdber_Osoba::TCSBI_PuvodniOdber_Osoba(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPersonDetailBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(QStringLiteral("Seznam původních odběrů"));
    DateRange = new TPersonDetailDateRange(PanelFastFilter, fastFilterLayout(), true);
    DateRange->onChange = [this] { activateCurrentFilter(); };
    QF_JenTerminal = new QCheckBox(QStringLiteral("Terminál"), PanelFastFilter);
    QF_JenTerminal->setObjectName(QStringLiteral("QF_JenTerminal"));
    fastFilterLayout()->addWidget(QF_JenTerminal);
    QF_Terminal = new TDBLookupComboBox(PanelFastFilter);
    QF_Terminal->setObjectName(QStringLiteral("QF_Terminal"));
    fastFilterLayout()->addWidget(QF_Terminal);
    fastFilterLayout()->addStretch();
    QL_Terminal
        = newDetailQuery(QStringLiteral("QL_Terminal"), QStringLiteral("select kod, popis from Terminal order by kod"));
    // The data source is declared after its query in the class, so on destruction it goes first
    // and never points at a freed query.
    DS_Terminal = std::make_unique<TDataSource>(QL_Terminal.get());
    QF_Terminal->setListSource(DS_Terminal.get());
    QF_Terminal->setKeyField(QStringLiteral("kod"));
    QF_Terminal->setListField(QStringLiteral("kod;popis"));
    // The clicked signal comes from the user and not from setChecked, so restoring the box from
    // the configuration does not run the handler.
    connect(QF_JenTerminal, &QCheckBox::clicked, this, [this] { QF_JenTerminalClick(); });
    connect(QF_Terminal, &TDBLookupControl::Click, this, [this] { QF_TerminalClick(); });
}

TCSBI_PuvodniOdber_Osoba::~TCSBI_PuvodniOdber_Osoba()
{
    TWaitCursor hourglass;
    // The dates are stored and the lists closed while the filter controls still exist; those are
    // child widgets that go later, with the base class.
    DateRange->storeDates();
    DateRange->closeLists();
    // The combo box outlives DS_Terminal, which is a member of this class and is destroyed before
    // the base class deletes its widgets. Detaching it here keeps it from holding a dangling list
    // source.
    QF_Terminal->setListSource(nullptr);
    if (QL_Terminal->Active())
        QL_Terminal->Close();
    // The handler captures this, so it must not stay on the dataset after the browser is gone. A
    // value of -1 means that initializeBrowser never added one.
    if (m_afterOpenHandler >= 0)
        if (TCustomADODataSet* ds = getBrowserDataSet())
            ds->AfterOpen.remove(m_afterOpenHandler);
}

QString TCSBI_PuvodniOdber_Osoba::selectAndFromSQL()
{
    // The left joins keep a pick-up whose goods, menu item or person is not found; its joined
    // columns are then null. The text ends without a WHERE because browserSQL and afterOpen each
    // append their own.
    return QStringLiteral(
        "SELECT PuvodniOdber.*, Zbozi.popis AS ZboziPopis, Osoba.jmeno, Osoba.prijmeni, Osoba.titul, "
        "PolozkaJidelnicku.kodTypuRozdeleni, PolozkaJidelnicku.refekta, PolozkaJidelnicku.den, "
        "PolozkaJidelnicku.typDennihoJidla, PolozkaJidelnicku.cisloNabidky, PolozkaJidelnicku.popisNabidky\n"
        "FROM ((PuvodniOdber LEFT JOIN Zbozi ON (Zbozi.kod = PuvodniOdber.kodZbozi)) LEFT JOIN PolozkaJidelnicku ON "
        "(PolozkaJidelnicku.ID = PuvodniOdber.IDPolozkyJidelnicku)) LEFT JOIN Osoba ON (Osoba.RC = PuvodniOdber.RC)");
}

QString TCSBI_PuvodniOdber_Osoba::browserSQL()
{
    // All three values are needed to name one working relation, since a person can have several.
    // The parameter names must stay in step with what the base class fills in.
    return selectAndFromSQL()
        + QStringLiteral("\nWHERE (PuvodniOdber.RC = :RC) AND (PuvodniOdber.OsobniCislo = :OsobniCislo) AND "
                         "(PuvodniOdber.DatumNastupu = :DatumNastupu)");
}

TBrowserFormClass TCSBI_PuvodniOdber_Osoba::getBrowserFormClass()
{
    return TBrowserFormClass::of<TForm_PuvodniOdber>();
}

void TCSBI_PuvodniOdber_Osoba::initializeBrowser()
{
    TPersonDetailBrowser::initializeBrowser();
    DateRange->initialize(ccf);
    // Without a connection the terminal list stays closed and the combo box has no rows to offer.
    if (QL_Terminal->Connection())
        QL_Terminal->Open();
    {
        const QSignalBlocker quiet(QF_JenTerminal);
        QF_JenTerminal->setChecked(ccf && ccf->currentGetBooleanDefault(kJenTerminal, false));
    }
    const QString code = ccf ? ccf->currentGetStringDefault(kTerminal, QString()) : QString();
    // An empty stored code becomes a null key, meaning no terminal chosen, instead of a search for
    // an empty code.
    QF_Terminal->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
    enableTerminal();
    // The single-row refresh after an edit goes through the recordset.
    TCustomADODataSet* ds = getBrowserDataSet();
    // The index guards against a second registration if the browser is initialized again.
    if (m_afterOpenHandler < 0)
        m_afterOpenHandler = ds->AfterOpen.add([this](TCustomADODataSet&) { afterOpen(); });
}

void TCSBI_PuvodniOdber_Osoba::afterOpen()
{
    // Runs after each open, because both settings belong to the open recordset. The unique table
    // directs edits and deletes of the joined rows to PuvodniOdber alone. The resync command
    // re-reads one row by its ID, passed in place of the question mark, and must return the same
    // columns as the list, hence the shared select.
    TCustomADODataSet* ds = mainDataSet();
    ds->setUniqueTable(QStringLiteral("PuvodniOdber"));
    TADOConnection* c = ds->Connection();
    if (c && GetConnectedDatabaseType(*c) != cdtOracle)
        ds->setResyncCommand(selectAndFromSQL() + QStringLiteral("\nWHERE (PuvodniOdber.ID = ?)"));
}

void TCSBI_PuvodniOdber_Osoba::createDataSetFields()
{
    TPersonDetailBrowser::createDataSetFields();
    setFieldLabels({ { "DatumCasOperace", "Datum a čas" }, { "mnozstvi", "Množství" }, { "CENA", "Cena" },
        { "POPIS", "Popis odběru" }, { "Terminal", "Terminál" }, { "Karta", "Č. karty/čipu" },
        { "VlozenoManualne", "Vloženo manuálně (kód)" }, { "zpracovano", "Zpracováno (0,1)" },
        { "ZBOZIPOPIS", "Zboží" }, { "refekta", "Refekta" }, { "DEN", "Den", "ddd dd/mm/yyyy" },
        { "TYPDENNIHOJIDLA", "Typ jídla" }, { "cisloNabidky", "Č. nabídky" }, { "jeDotovano", "Je dotováno" },
        { "odberBezObjednavky", "Odběr bez objednávky" }, { "datumCasVlozeniZaznamu", "Datum čas vložení záznamu" },
        { "CisloFaktury", "Číslo účtenky" } });
}

void TCSBI_PuvodniOdber_Osoba::createDBGridColumns()
{
    // The column list is handed over before the base method runs, the reverse of
    // createDataSetFields, where the base comes first and the labels follow.
    setGridColumns({ QStringLiteral("DatumCasOperace"), QStringLiteral("mnozstvi"), QStringLiteral("CENA"),
        QStringLiteral("POPIS"), QStringLiteral("Terminal"), QStringLiteral("Karta"),
        QStringLiteral("IDPolozkyJidelnicku"), QStringLiteral("VlozenoManualne"), QStringLiteral("zpracovano"),
        QStringLiteral("Uzivatel"), QStringLiteral("Poznamka"), QStringLiteral("KODZBOZI"),
        QStringLiteral("ZBOZIPOPIS"), QStringLiteral("refekta"), QStringLiteral("DEN"),
        QStringLiteral("TYPDENNIHOJIDLA"), QStringLiteral("cisloNabidky"), QStringLiteral("popisNabidky"),
        QStringLiteral("ID"), QStringLiteral("jeDotovano"), QStringLiteral("odberBezObjednavky"),
        QStringLiteral("datumCasVlozeniZaznamu"), QStringLiteral("CisloFaktury") });
    TPersonDetailBrowser::createDBGridColumns();
}

QString TCSBI_PuvodniOdber_Osoba::getStaticFilter()
{
    // Collects the parts that apply and joins them with AND. The checkbox alone decides whether
    // the terminal part is added; the combo box is not consulted, only the code stored by
    // QF_TerminalClick.
    QStringList parts;
    if (TMainDataModule* dm = MainDM())
        parts << dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("PUVODNIODBER"), false);
    parts << DateRange->condition(QStringLiteral("PuvodniOdber.DatumCasOperace"));
    if (QF_JenTerminal->isChecked()) {
        // The stored code is written as a literal: a quote in it stays text.
        const QString code = ccf ? ccf->currentGetStringDefault(kTerminal, QString()) : QString();
        parts << QStringLiteral("(PuvodniOdber.Terminal = %1)")
                     .arg(DB_VariantToSQLConst(mainDataSet()->Connection(), QVariant(code), false));
    }
    return conjunctionOfWhereParts(parts);
}

void TCSBI_PuvodniOdber_Osoba::setSQLFilterParameters(TGConfigurationContainer* parameters)
{
    TPersonDetailBrowser::setSQLFilterParameters(parameters);
    TMainDataModule* dm = MainDM();
    // With no period available the two period parameters are left unset, while those of the base
    // class are already in place.
    if (!parameters || !dm || !dm->period)
        return;
    parameters->currentSetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_FIRST_DAY"), dm->period->firstDay(), -1);
    parameters->currentSetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_LAST_DAY"), dm->period->lastDay(), -1);
}

void TCSBI_PuvodniOdber_Osoba::QF_JenTerminalClick()
{
    // The state is stored for the next opening of the list; the filter itself reads the box
    // directly.
    if (ccf)
        ccf->currentSetBooleanDefault(kJenTerminal, QF_JenTerminal->isChecked(), false);
    enableTerminal();
    activateCurrentFilter();
}

void TCSBI_PuvodniOdber_Osoba::QF_TerminalClick()
{
    // Storing has to come before the filter call, as getStaticFilter takes the code from the
    // configuration and would otherwise use the previous terminal. A null key is stored as an
    // empty string, which initializeBrowser turns back into null.
    if (ccf)
        ccf->currentSetStringDefault(kTerminal, QF_Terminal->KeyValue().toString(), QString());
    activateCurrentFilter();
}

void TCSBI_PuvodniOdber_Osoba::enableTerminal()
{
    // Disabling leaves the chosen key in place, so ticking the box again brings back the same
    // terminal.
    QF_Terminal->setEnabled(QF_JenTerminal->isChecked());
}
