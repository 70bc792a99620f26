/*
 * Shows one person's division memberships, either of a single working relation or, with the check
 * box ticked, of all the person's relations. The query is built on first demand and kept for the
 * browser's lifetime, and editing rules are attached to it as event handlers. The choice of scope
 * is kept in the configuration container, not in the query: a handler copies it into a parameter
 * before each open, so a change of scope needs a close, a write to the configuration and a reopen,
 * in that order.
 */
#include "domain/persons/divisions/BI_RozdeleniOsoby.h"

#include "domain/persons/divisions/F_RozdeleniOsoby.h"
#include "domain/persons/divisions/U_ClenstviRozdeleni.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/GSysUtilUI.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString KeyVsechny = QStringLiteral("VsechnyPracovniPomery");

} // namespace

TRozdeleniOsobyBrowser::TRozdeleniOsobyBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(_(QStringLiteral("Rozdělení osoby")));
}

TRozdeleniOsobyBrowser::~TRozdeleniOsobyBrowser() = default;

TCustomADODataSet* TRozdeleniOsobyBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q_RozdeleniOsoby"));
        if (TAbstractDataModule* dm = MainDataModule())
            q->setConnection(dm->Connection.get());
        // The flag switches off the relation test: with 1 every membership of the RC passes, with
        // 0 OsobniCislo and DatumNastupu must match too. Both joins are inner, so a membership
        // without its row in Rozdeleni or TypRozdeleni is not listed.
        q->SQL().setText(QStringLiteral(
            "select RozdeleniOsob.*, TypRozdeleni.Popis as PopisTypuRozdeleni, Rozdeleni.Popis as PopisRozdeleni\n"
            "from RozdeleniOsob\n"
            "join Rozdeleni on Rozdeleni.KodTypuRozdeleni = RozdeleniOsob.KodTypuRozdeleni and Rozdeleni.Kod = "
            "RozdeleniOsob.Rozdeleni\n"
            "join TypRozdeleni on TypRozdeleni.Kod = RozdeleniOsob.KodTypuRozdeleni\n"
            "where RozdeleniOsob.RC = :RC and (:VsechnyPracovniPomery = 1 or (RozdeleniOsob.OsobniCislo = "
            ":OsobniCislo and RozdeleniOsob.DatumNastupu = :DatumNastupu))"));
        TParameters& p = q->Parameters();
        NastavParametryPracovnihoPomeru(p);
        p.ParamByName(QStringLiteral("VsechnyPracovniPomery")).DataType = ftInteger;
        // Only a starting value; the BeforeOpen handler below replaces it.
        p.ParamByName(QStringLiteral("VsechnyPracovniPomery")).Value = 0;
        // Captures the local q by reference, so it may be used only before q is moved into
        // m_ownedQuery.
        auto label = [&q](const char* name, TFieldType type, const QString& text, int size = 0) -> TField& {
            TField& f = q->AddField(QString::fromLatin1(name), type, size);
            f.setDisplayLabel(text);
            return f;
        };
        label("KodTypuRozdeleni", ftSmallint, _(QStringLiteral("Kód typu")));
        label("PopisTypuRozdeleni", ftString, _(QStringLiteral("Typ rozdělení")), 80);
        label("Rozdeleni", ftString, _(QStringLiteral("Kód rozdělení")), 30);
        label("PopisRozdeleni", ftString, _(QStringLiteral("Rozdělení")), 80);
        NastavPolePlatnosti(q->AddField(QStringLiteral("PlatnostOd"), ftDateTime), _(QStringLiteral("Platnost od")));
        TField& platnostDo = q->AddField(QStringLiteral("PlatnostDo"), ftDateTime);
        NastavPolePlatnosti(platnostDo, _(QStringLiteral("Platnost do")));
        platnostDo.OnSetText = [](TField& f, const QString& text) { NastavPlatnostDoText(f, text); };
        label("DatumNastupu", ftDateTime, _(QStringLiteral("Datum nástupu")));
        label("OsobniCislo", ftString, _(QStringLiteral("Osobní číslo")), 15);
        label("RC", ftString, _(QStringLiteral("RČ")), 15);
        // The rows come from three joined tables; naming the unique table directs updates and
        // deletes to the memberships and leaves the code lists alone.
        q->AfterOpen += [](TCustomADODataSet& ds) { ds.setUniqueTable(RozdeleniOsobTable); };
        q->BeforePost += [](TCustomADODataSet& ds) { KontrolaUpravyClenstvi(ds); };
        // Reading the setting here keeps the parameter right for any reopening, not just the one
        // made by the check box.
        q->BeforeOpen += [this](TCustomADODataSet& ds) {
            static_cast<TADOQuery&>(ds).Parameters().ParamByName(QStringLiteral("VsechnyPracovniPomery")).Value
                = VsechnyPracovniPomery() ? 1 : 0;
        };
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

// The condition names the joined table TypRozdeleni, so the join in the query must stay as long as
// this filter does.
QString TRozdeleniOsobyBrowser::getStaticFilter()
{
    return QStringLiteral("TypRozdeleni.Kod <> -1");
}

TBrowserFormClass TRozdeleniOsobyBrowser::getBrowserFormClass()
{
    return TBrowserFormClass::of<TRozdeleniOsobyFormular>();
}

// Without a configuration or a stored value the answer is false, which limits the list to the one
// working relation.
bool TRozdeleniOsobyBrowser::VsechnyPracovniPomery() const
{
    return ccf && ccf->currentGetIntegerDefault(KeyVsechny, 0) == 1;
}

void TRozdeleniOsobyBrowser::initializeBrowser()
{
    TAbstractNestedBrowser::initializeBrowser();
    DBGrid->setReadOnly(true);
    CB_VsechnyPracovniPomery = new QCheckBox(_(QStringLiteral("Všechny pracovní poměry osoby")), this);
    CB_VsechnyPracovniPomery->setObjectName(QStringLiteral("CB_VsechnyPracovniPomery"));
    // The state is set from the configuration before the signal is connected, and QCheckBox emits
    // clicked only for user action, so setting up the box does not reopen the query.
    CB_VsechnyPracovniPomery->setChecked(VsechnyPracovniPomery());
    if (ToolBarNestedPanel && ToolBarNestedPanel->layout())
        ToolBarNestedPanel->layout()->addWidget(CB_VsechnyPracovniPomery);
    else
        ClientLayout->insertWidget(0, CB_VsechnyPracovniPomery);
    connect(CB_VsechnyPracovniPomery, &QCheckBox::clicked, this, [this] { CB_VsechnyPracovniPomeryClick(); });
}

void TRozdeleniOsobyBrowser::CB_VsechnyPracovniPomeryClick()
{
    TWaitCursor hourglass;
    TCustomADODataSet* ds = mainDataSet();
    ds->Close();
    // Must come before Open, whose BeforeOpen handler reads this value back.
    ccf->currentSetIntegerDefault(KeyVsechny, CB_VsechnyPracovniPomery->isChecked() ? 1 : 0, 0);
    ds->Open();
}
