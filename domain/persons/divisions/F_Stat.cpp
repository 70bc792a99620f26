/*
 * Shows and edits one state's record together with its own currency, the latest rates of the other
 * currencies and the rate history of the one selected. The grid runs over Q_OstatniMeny, whose
 * calculated columns are looked up in Q_AktualniKurzy; both take :Kod from the form's current
 * record. The nested history browser follows the grid's row, and when it reports a change,
 * refreshRates reads both queries again. FormShow opens the queries and then builds the history;
 * FormHide takes them down in the opposite order.
 */
#include "domain/persons/divisions/F_Stat.h"

#include "domain/persons/divisions/BI_Stat_KurzMeny.h"
#include "domain/persons/divisions/CodeListLookups.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "domain/persons/divisions/F_Mena.h"
#include "foundation/GSysUtil.h"
#include "frame/ANestBrw.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

// The "not exists" keeps a currency's row only when no later PlatnostOd exists for the same state:
// of rates valid from 1 January and 1 March, just the March one remains. There is no comparison
// with today, so a rate dated ahead counts as the current one. Q_OstatniMeny leaves out the
// state's own currency, and lists every currency when MenaStatu is null.
TStatFormular::TStatFormular(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
    , Q_Mena(CodeListQuery("Q_Mena", QStringLiteral("select * from Mena order by KodMeny_ISO")))
    , Q_AktualniKurzy(CodeListQuery("Q_AktualniKurzy",
          QStringLiteral("select K.* from KurzMeny K where K.Stat = :Kod and not exists (select 1 from KurzMeny X "
                         "where X.Stat = K.Stat and X.mena = K.mena and X.PlatnostOd > K.PlatnostOd) order by K.mena")))
    , Q_OstatniMeny(CodeListQuery("Q_OstatniMeny",
          QStringLiteral("select Mena.*, Stat.Kod as Stat, Stat.MenaStatu from Mena, Stat where Stat.Kod = :Kod and "
                         "(Stat.MenaStatu is null or Mena.KodMeny_ISO <> Stat.MenaStatu) "
                         "order by Mena.Poradi, Mena.KodMeny_ISO")))
    , DS_Mena(std::make_unique<TDataSource>(Q_Mena.get()))
    , DS_OstatniMeny(std::make_unique<TDataSource>(Q_OstatniMeny.get()))
{
    setWindowTitle(QStringLiteral("Stát"));
    HelpContext = 1960;
    BorderStyle = bsSizeable;
    Q_AktualniKurzy->setDataSource(DataSource);
    Q_OstatniMeny->setDataSource(DataSource);
    Q_OstatniMeny->LockType = ltReadOnly;
    Q_AktualniKurzy->LockType = ltReadOnly;
    struct Calc {
        const char* name;
        TFieldType type;
        const char* label;
    };
    // These columns have no counterpart in the select; calcOstatniMeny fills them by these names,
    // and the grid's column list below repeats them.
    for (const Calc& c : { Calc { "Kurz_Calc", ftFloat, "Kurz" }, Calc { "Mnozstvi_Calc", ftFloat, "Množství" },
             Calc { "KurzZpetny_Calc", ftFloat, "Kurz «" }, Calc { "MnozstviZpetne_Calc", ftFloat, "Množství «" },
             Calc { "PlatnostOd_Calc", ftDate, "Platnost od" } })
        Q_OstatniMeny->AddField(QString::fromLatin1(c.name), c.type, 0, fkCalculated)
            .setDisplayLabel(QString::fromUtf8(c.label));
    Q_OstatniMeny->OnCalcFields.add([this](TCustomADODataSet& d) { calcOstatniMeny(d); });
    // The query is opened before the history browser is built, so a scroll can arrive while
    // historyBrowser() is still null. The returned id is kept for the destructor to unhook the
    // handler.
    m_scrollHandler = Q_OstatniMeny->AfterScroll.add([this](TCustomADODataSet&) {
        if (TNBR_Stat_KurzMeny* h = historyBrowser())
            h->retitleColumns();
    });

    auto* layout = new QVBoxLayout(DataPanel);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    DBEditKod = AddCodeListEdit(grid, row, DataSource, "DBEditKod", QStringLiteral("Kod"), QStringLiteral("Kód"));
    DBEditPopis
        = AddCodeListEdit(grid, row, DataSource, "DBEditPopis", QStringLiteral("Popis"), QStringLiteral("Popis"));
    DBLookupComboBoxMena = AddCodeListCombo(grid, row, DataSource, "DBLookupComboBoxMena", QStringLiteral("MenaStatu"),
        QStringLiteral("Měna"), DS_Mena.get(), QStringLiteral("KodMeny_ISO"), QStringLiteral("KodMeny_ISO;PopisMeny"),
        1, &LabelMena);
    DBLookupComboBoxMena->setToolTip(QStringLiteral("Výběr měny ze seznamu."));
    DBEditCiselnyKod = AddCodeListEdit(
        grid, row, DataSource, "DBEditCiselnyKod", QStringLiteral("CiselnyKod"), QStringLiteral("Číselný kód"));
    DBEditCiselnyKodISO3166 = AddCodeListEdit(grid, row, DataSource, "DBEditCiselnyKodISO3166",
        QStringLiteral("CiselnyKodISO3166"), QStringLiteral("Číselný kód ISO 3166"));

    auto* current = new QGroupBox(QStringLiteral("Aktuální kurzy"), DataPanel);
    auto* currentLayout = new QVBoxLayout(current);
    DBGridAktualniKurzy = new TDBGrid(current);
    DBGridAktualniKurzy->setObjectName(QStringLiteral("DBGridAktualniKurzy"));
    // Bound to the list of currencies rather than to the rates, so a currency without a rate still
    // has its row, with empty rate columns.
    DBGridAktualniKurzy->setDataSource(DS_OstatniMeny.get());
    DBGridAktualniKurzy->setReadOnly(true);
    static const char* const columns[]
        = { "KodMeny_ISO", "Kurz_Calc", "Mnozstvi_Calc", "KurzZpetny_Calc", "MnozstviZpetne_Calc", "PlatnostOd_Calc" };
    SetCodeListColumns(DBGridAktualniKurzy->Columns(), columns, int(std::size(columns)));
    currentLayout->addWidget(DBGridAktualniKurzy);
    layout->addWidget(current, 1);
    auto* history = new QGroupBox(QStringLiteral("Historie kurzů"), DataPanel);
    auto* historyLayout = new QVBoxLayout(history);
    PanelHistorieKurzu = new QFrame(history);
    PanelHistorieKurzu->setObjectName(QStringLiteral("PanelHistorieKurzu"));
    historyLayout->addWidget(PanelHistorieKurzu);
    layout->addWidget(history, 2);

    Lookups = new TCodeListLookups(this);
    Lookups->add(DBLookupComboBoxMena, DBLookupComboBoxMena, LabelMena, [this] { MenaLookup(); });
}

// The data sources are members and are gone before the base class deletes the child controls, so
// the combo and the grid must let go of them here. The history goes first, since it was handed
// m_historyExtra, which points to DS_OstatniMeny.
TStatFormular::~TStatFormular()
{
    TAbstractNestedBrowser::DestroyNestedBrowsers(PanelHistorieKurzu);
    Q_OstatniMeny->AfterScroll.remove(m_scrollHandler);
    DBLookupComboBoxMena->setListSource(nullptr);
    DBGridAktualniKurzy->setDataSource(nullptr);
}

// Looks into the panel each time instead of keeping a pointer, so nothing dangles after FormHide
// has destroyed the browser.
TNBR_Stat_KurzMeny* TStatFormular::historyBrowser() const
{
    const QList<TAbstractNestedBrowser*> present = TAbstractNestedBrowser::DirectNestedBrowsers(PanelHistorieKurzu);
    return present.isEmpty() ? nullptr : qobject_cast<TNBR_Stat_KurzMeny*>(present.constFirst());
}

// Runs for each row of the other currencies. A currency with no rate gives an empty list, and all
// five columns become null instead of keeping older values.
void TStatFormular::calcOstatniMeny(TCustomADODataSet& ds)
{
    const QVariant rate = Q_AktualniKurzy->Active()
        ? Q_AktualniKurzy->Lookup(QStringLiteral("mena"), ds.FieldByName(QStringLiteral("KodMeny_ISO")).Value(),
            QStringLiteral("Kurz;Mnozstvi;KurzZpetny;MnozstviZpetne;platnostOd"))
        : QVariant();
    const QVariantList values = rate.toList();
    // Must stay in the order of the field list passed to Lookup: the value at index 0, Kurz, goes
    // to Kurz_Calc, and the one at index 4, platnostOd, to PlatnostOd_Calc.
    const char* const names[]
        = { "Kurz_Calc", "Mnozstvi_Calc", "KurzZpetny_Calc", "MnozstviZpetne_Calc", "PlatnostOd_Calc" };
    for (int i = 0; i < 5; ++i)
        ds.FieldByName(QString::fromLatin1(names[i])).setValue(i < values.size() ? values.at(i) : QVariant());
}

void TStatFormular::refreshRates()
{
    TWaitCursor hourglass;
    const QVariant chosen = Q_OstatniMeny->Active() && !Q_OstatniMeny->IsEmpty()
        ? Q_OstatniMeny->FieldByName(QStringLiteral("KodMeny_ISO")).Value()
        : QVariant();
    // Rates first: requerying the other currencies recalculates their columns from this query, so
    // the opposite order would show the old rates.
    if (Q_AktualniKurzy->Active())
        Q_AktualniKurzy->Requery();
    if (Q_OstatniMeny->Active()) {
        Q_OstatniMeny->Requery();
        if (!chosen.isNull())
            Q_OstatniMeny->Locate(QStringLiteral("KodMeny_ISO"), chosen);
    }
}

void TStatFormular::MenaLookup()
{
    RunCodeListLookup(this, QStringLiteral("Výběr měny"), mainDataSet(), QStringLiteral("MenaStatu"), Q_Mena.get(),
        QStringLiteral("KodMeny_ISO"), TBrowserFormClass::of<TMenaFormular>());
}

// Q_AktualniKurzy must be open before Q_OstatniMeny, whose calculated columns read it.
// m_historyExtra is filled before the browser is created, because its address is passed along.
void TStatFormular::FormShow()
{
    TWaitCursor hourglass;
    TAbstractBrowserForm::FormShow();
    Q_Mena->Open();
    Q_AktualniKurzy->Open();
    Q_OstatniMeny->Open();
    m_historyExtra.dataSource = DS_OstatniMeny.get();
    TGConfigurationContainer* settings = contextCCF;
    TAbstractNestedBrowser* b = TAbstractNestedBrowser::CreateNestedBrowsers(this, settings,
        { TNestedBrowserClass::of<TNBR_Stat_KurzMeny>() }, { &m_historyExtra }, PanelHistorieKurzu, false, QString());
    if (auto* h = qobject_cast<TNBR_Stat_KurzMeny*>(b)) {
        h->OnRefreshStateForm = [this] { refreshRates(); };
        // Called by hand once, as scrolls during the opening above found no browser to retitle.
        h->retitleColumns();
    }
}

void TStatFormular::FormHide()
{
    TAbstractBrowserForm::FormHide();
    TWaitCursor hourglass;
    // The history goes while the query behind its data source is still open.
    TAbstractNestedBrowser::DestroyNestedBrowsers(PanelHistorieKurzu);
    Q_OstatniMeny->Close();
    Q_AktualniKurzy->Close();
    Q_Mena->Close();
}
