/*
 * Runs the wizard that edits one dated property row of a price category and its rules per daily
 * meal type. The pages share the form's record, while the meal type page is reused for each type
 * and shows a query taken from pravidla. Moving on first passes PC_MainChanging, then the new page
 * is entered and its controls refreshed. Edits of the rules stay in memory until zapisVse writes
 * the record, any copied tables and the edited rules in a single transaction. Cancelling drops the
 * pending rules and the record together.
 */
#include "domain/accounting/ui/F_Pruvodce_NastaveniCenoveKategorie.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "domain/accounting/CenoveKategorie.h"
#include "domain/persons/RefektaGuiUtils.h"
#include "domain/persons/divisions/CodeListQuery.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GNumbers.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Steps and captions are matched by index, so a change to one array needs the same change in the
// other: index 2 is 0.1 and "Na desetiny". The loop in indexZaokrouhleni and the range check of
// the combo also count on four entries.
const double Kroky[] = { 1, 0.5, 0.1, 0.01 };
const char* const NazvyKroku[] = { "Na jednotky", "Na poloviny", "Na desetiny", "Na setiny" };

const QString LimitMissing
    = QStringLiteral("Počet objednávek nebo dotací musí být vyplněný, pokud je nastaveno omezení.");

// A null dataset counts as not being edited, so callers need no check of their own.
bool editing(const TCustomADODataSet* ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// Null dataset, closed dataset, missing field and null value all give 0. Callers that must tell an
// empty value from a real zero ask isNull as well.
int intOf(const TCustomADODataSet* ds, const char* field)
{
    if (!ds || !ds->Active())
        return 0;
    const TField* f = ds->FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// A missing dataset or field counts as null, just like an empty value.
bool isNull(const TCustomADODataSet* ds, const char* field)
{
    const TField* f = ds ? ds->FindField(QString::fromLatin1(field)) : nullptr;
    return !f || f->IsNull();
}

// Puts the dataset into edit when needed, so a single call on a rule query is enough to make
// zapisVse treat that rule as pending. Callers therefore test the old value first, to avoid
// starting an edit for nothing.
void setField(TCustomADODataSet* ds, const char* field, const QVariant& value)
{
    if (!ds)
        return;
    if (!editing(ds))
        ds->Edit();
    ds->FieldByName(QString::fromLatin1(field)).setValue(value);
}

QLabel* heading(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    layout->addWidget(l);
    return l;
}

QLabel* note(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    layout->addWidget(l);
    return l;
}

// Adds a caption and a bound edit on one grid row and advances the caller's row counter. The
// background is filled so that the colour set by setEnabledColoured shows.
TDBEdit* edit(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    e->setAutoFillBackground(true);
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row++, 1);
    return e;
}

// The box stores "1" or "0", which matches the tests for 1 made through intOf in the handlers. It
// spans both columns, since the caption belongs to the box itself.
TDBCheckBox* check(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, QWidget* parent)
{
    auto* c = new TDBCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(caption);
    c->setValueChecked(QStringLiteral("1"));
    c->setValueUnchecked(QStringLiteral("0"));
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    grid->addWidget(c, row++, 0, 1, 2);
    return c;
}

// The bound field stores the value of the key column, while the user sees the column named by
// shown. The list source must already exist when this is called.
TDBLookupComboBox* lookup(QGridLayout* grid, int& row, TDataSource* source, const char* name, const char* field,
    const QString& caption, TDataSource* list, const char* key, const char* shown, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    c->setListSource(list);
    c->setKeyField(QString::fromLatin1(key));
    c->setListField(QString::fromLatin1(shown));
    label->setBuddy(c);
    grid->addWidget(label, row, 0);
    grid->addWidget(c, row++, 1);
    return c;
}

// Returns the query and hands its data source back through the reference. The source holds a raw
// pointer to the query, which stays valid when the unique_ptr is moved to the caller, because the
// object itself does not move.
std::unique_ptr<TADOQuery> list(const char* name, const QString& sql, std::unique_ptr<TDataSource>& source)
{
    auto q = CodeListQuery(name, sql);
    q->LockType = ltReadOnly;
    source = std::make_unique<TDataSource>(q.get());
    return q;
}

// A query without a connection is left alone rather than raising on Open.
void reopen(TADOQuery* q)
{
    if (!q || !q->Connection())
        return;
    q->Close();
    q->Open();
}

// The start of the current period, or the first day of this month when no period is available: on
// the 17th of a month the fallback gives the 1st of the same month.
TDateTime firstDayOfPeriod()
{
    TMainDataModule* dm = MainDM();
    if (dm && dm->period)
        return dm->period->firstDay();
    const QDate today = DateOf(Date());
    return EncodeDate(today.year(), today.month(), 1);
}

} // namespace

// ---------------------------------------------------------------- construction

TPruvodce_NastaveniCenoveKategorie_Form::TPruvodce_NastaveniCenoveKategorie_Form(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserHeaderForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(QStringLiteral("Průvodce nastavením cenové kategorie"));
    HelpContext = 14600;
    // The lists are created here without being opened by this code. FormShow,
    // refreshPravidloDotaceList and nactiPravidlaTypuJidla open them once their parameters or
    // texts are known.
    Q_TypDennihoJidla = list("Q_TypDennihoJidla",
        QStringLiteral("SELECT kod, popis FROM TypDennihoJidla ORDER BY poradi"), DS_TypDennihoJidla);
    Q_ZpusobUctovani
        = list("Q_ZpusobUctovani", QStringLiteral("SELECT Kod, Popis FROM S_ZpusobUctovaniJidel"), DS_ZpusobUctovani);
    Q_TypPravidlaDotovani = list(
        "Q_TypPravidlaDotovani", QStringLiteral("SELECT Kod, Popis FROM TypPravidlaDotovani"), DS_TypPravidlaDotovani);
    Q_ZpusobZaokrouhlovani = list("Q_ZpusobZaokrouhlovani",
        QStringLiteral("SELECT Kod, Popis FROM S_ZpusobZaokrouhlovani"), DS_ZpusobZaokrouhlovani);
    Q_PravidloVypoctuDotace = list("Q_PravidloVypoctuDotace",
        QStringLiteral("SELECT kod, nazev FROM S_PravidloVypoctuDotace"), DS_PravidloVypoctuDotace);
    Q_TypZobrazeniCen
        = list("Q_TypZobrazeniCen", QStringLiteral("SELECT kod, nazev FROM S_TypZobrazeniCenJidel"), DS_TypZobrazeniCen);
    // The meal type being set up is left out, so a rule cannot be made to depend on its own type.
    const QString otherTypes
        = QStringLiteral("SELECT kod, popis FROM TypDennihoJidla WHERE kod <> :Typ ORDER BY poradi");
    Q_TypJidlaAno = list("Q_TypJidlaAno", otherTypes, DS_TypJidlaAno);
    Q_TypJidlaNe = list("Q_TypJidlaNe", otherTypes, DS_TypJidlaNe);
    // Subsidy groups belong to one property row, identified by division type, category and start
    // date. The three lists share the text but are separate queries, as each feeds its own combo
    // box.
    const QString groups = QStringLiteral("SELECT ID, kod FROM DotacniSkupina WHERE KodTypuRozdeleni = :Typ AND "
                                          "CenovaKategorie = :Kategorie AND PlatnostOd = :Od ORDER BY kod");
    Q_DotSkupAno = list("Q_DotSkupAno", groups, DS_DotSkupAno);
    Q_DotSkupNe = list("Q_DotSkupNe", groups, DS_DotSkupNe);
    Q_DotSkupOmezeni = list("Q_DotSkupOmezeni", groups, DS_DotSkupOmezeni);
    Q_CenovaKategorie = list("Q_CenovaKategorie",
        QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni = 10 AND Kod = :Kod"),
        DS_CenovaKategorie);
    Q_Firma = list("Q_Firma", QStringLiteral("SELECT KodFirmy, Nazev1 FROM Firma WHERE JeOdberatel = 1 ORDER BY Nazev1"),
        DS_Firma);
    DS_PravidlaCenoveKategorie = std::make_unique<TDataSource>();
    // The pages bind their controls to the list sources and the rule source, so they can be built
    // only after those exist.
    buildPages();
    // The wizard moves with its own buttons.
    BottomPanel->setVisible(false);
    if (ToolBar)
        ToolBar->setVisible(false);
}

TPruvodce_NastaveniCenoveKategorie_Form::~TPruvodce_NastaveniCenoveKategorie_Form()
{
    // The field handlers hold a pointer to this form, so they come off the record before anything
    // else is taken apart.
    detachHandlers();
    // The controls are child widgets, which Qt deletes in the base destructor, after this class's
    // own sources and queries are gone. Unlinking them now keeps them from reaching freed objects.
    for (TDBLookupComboBox* c : findChildren<TDBLookupComboBox*>()) {
        c->setListSource(nullptr);
        c->setDataSource(nullptr);
    }
    for (TDBControl* c : findChildren<TDBEdit*>())
        c->setDataSource(nullptr);
    for (TDBControl* c : findChildren<TDBCheckBox*>())
        c->setDataSource(nullptr);
    DS_PravidlaCenoveKategorie->setDataSet(nullptr);
    // Nothing kept is written: freeing the form unfinished leaves the rules
    // and the property row as they were.
    for (auto& [typ, q] : pravidla)
        if (editing(q.get()))
            q->Cancel();
    // An exception leaving a destructor would end the program, so a failed cancel is swallowed.
    try {
        if (editing(record()))
            record()->Cancel();
    } catch (...) {
    }
}

// The dataset travels as the extra data of the form's constructor.
TPruvodce_NastaveniCenoveKategorie_Form* TPruvodce_NastaveniCenoveKategorie_Form::CreateCustom(
    QWidget* owner, TCustomADODataSet* dataSet, TGConfigurationContainer* ccf)
{
    return TAbstractBrowserForm::Create<TPruvodce_NastaveniCenoveKategorie_Form>(owner, ccf, dataSet);
}

int TPruvodce_NastaveniCenoveKategorie_Form::ZkopirujPodrizeneTabulky(const QString& zdrojKategorie,
    TDateTime zdrojPlatnostOd, const QString& novaKategorie, TDateTime novaPlatnostOd)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        return 0;
    // The leading :: is needed because the member of the same name hides the free function. The
    // result is passed on unchanged; zapisVse uses the same function's result as the shift of the
    // group numbers.
    return ::ZkopirujPodrizeneTabulky(*dm->Connection, zdrojKategorie, zdrojPlatnostOd, novaKategorie, novaPlatnostOd);
}

// A disabled control gets the button colour as its background. Both colours come from the
// application palette and not from the control, so enabling it again restores the normal look
// however often it was switched.
void TPruvodce_NastaveniCenoveKategorie_Form::setEnabledColoured(QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
    QPalette palette = control->palette();
    const QPalette standard = QApplication::palette();
    palette.setColor(QPalette::Base, enabled ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
    control->setPalette(palette);
}

// Creates the widgets of the wizard once. Pages enter the stack in the order of the page() calls,
// and goTo uses the page constants directly as stack indexes, so the two orders must agree.
void TPruvodce_NastaveniCenoveKategorie_Form::buildPages()
{
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(8, 4, 8, 4);
    L_Kategorie = new QLabel(HeaderPanel);
    L_Kategorie->setObjectName(QStringLiteral("L_Kategorie"));
    header->addWidget(L_Kategorie, 1);

    auto* layout = new QVBoxLayout(DataPanel);
    PC_Main = new QStackedWidget(DataPanel);
    PC_Main->setObjectName(QStringLiteral("PC_Main"));
    layout->addWidget(PC_Main, 1);
    auto page = [this](const char* name) {
        auto* w = new QWidget(PC_Main);
        w->setObjectName(QString::fromLatin1(name));
        PC_Main->addWidget(w);
        return w;
    };

    // 1. billing
    TS_ZpusobUctovani = page("TS_ZpusobUctovani");
    {
        auto* v = new QVBoxLayout(TS_ZpusobUctovani);
        heading(v, QStringLiteral("Způsob účtování"), TS_ZpusobUctovani);
        note(v,
            QStringLiteral("\"Zálohově\" - strávník si stravu předplácí, stav jeho účtu musí pokrýt objednávku až do "
                           "minimálního zůstatku."),
            TS_ZpusobUctovani);
        note(v,
            QStringLiteral("\"Srážkově\" - strava se strávníkovi účtuje dodatečně, například srážkou ze mzdy."),
            TS_ZpusobUctovani);
        auto* g = new QGridLayout;
        int r = 0;
        g->addWidget(new QLabel(QStringLiteral("Platnost od"), TS_ZpusobUctovani), r, 0);
        DBE_PlatnostOd = new TDBEdit(TS_ZpusobUctovani);
        DBE_PlatnostOd->setObjectName(QStringLiteral("DBE_PlatnostOd"));
        DBE_PlatnostOd->setDataSource(DataSource);
        DBE_PlatnostOd->setDataField(QStringLiteral("PlatnostOd"));
        DBE_PlatnostOd->setAutoFillBackground(true);
        g->addWidget(DBE_PlatnostOd, r++, 1);
        DBLCB_ZpusobUctovani = lookup(g, r, DataSource, "DBLCB_ZpusobUctovani", "ZpusobUctovani",
            QStringLiteral("Způsob účtování"), DS_ZpusobUctovani.get(), "Kod", "Popis", TS_ZpusobUctovani);
        DBE_MinimalniZustatek = edit(g, r, DataSource, "DBE_MinimalniZustatek", "MinimalniZustatek",
            QStringLiteral("Minimální zůstatek"), TS_ZpusobUctovani);
        DBCB_UctovatJenOdebrane = check(g, r, DataSource, "DBCB_UctovatJenOdebrane", "UctovatJenOdebrane",
            QStringLiteral("Účtovat jen odebraná jídla"), TS_ZpusobUctovani);
        DBLCB_ZaokrouhleniVyuctovani = lookup(g, r, DataSource, "DBLCB_ZaokrouhleniVyuctovani",
            "ZaokrouhleniVyuctovani", QStringLiteral("Zaokrouhlení výsledku vyúčtování"),
            DS_ZpusobZaokrouhlovani.get(), "Kod", "Popis", TS_ZpusobUctovani);
        g->addWidget(new QLabel(QStringLiteral("Zaokrouhlovat"), TS_ZpusobUctovani), r, 0);
        CB_CastkaZaokrouhleni = new QComboBox(TS_ZpusobUctovani);
        CB_CastkaZaokrouhleni->setObjectName(QStringLiteral("CB_CastkaZaokrouhleni"));
        for (const char* n : NazvyKroku)
            CB_CastkaZaokrouhleni->addItem(QString::fromUtf8(n));
        g->addWidget(CB_CastkaZaokrouhleni, r++, 1);
        // The combo is not bound to data, so the user's choice is written by hand: index 1 stores
        // 0.5. Qt sends activated only for a choice by the user, so the refresh from the record
        // does not write back.
        connect(CB_CastkaZaokrouhleni, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < 4)
                setField(record(), "CastkaZaokrouhleni", Kroky[index]);
        });
        g->setColumnStretch(1, 1);
        v->addLayout(g);
        v->addStretch(1);
    }

    // 2. subsidies
    TS_Dotace = page("TS_Dotace");
    {
        auto* v = new QVBoxLayout(TS_Dotace);
        heading(v, QStringLiteral("Dotace"), TS_Dotace);
        for (const char* text : { "1 - Dotovat dle počtu měsíčních dotací", "2 - Dotovat dle počtu denních dotací",
                 "3 - Dotovat denní částkou dotace (jen pro srážkový způsob účtování)", "21 - Dotovat vše",
                 "22 - Nedotovat nic" })
            note(v, QString::fromUtf8(text), TS_Dotace);
        auto* g = new QGridLayout;
        int r = 0;
        DBLCB_PravidloDotace = lookup(g, r, DataSource, "DBLCB_PravidloDotace", "PravidloDotace",
            QStringLiteral("Pravidlo dotace"), DS_TypPravidlaDotovani.get(), "Kod", "Popis", TS_Dotace);
        DBE_DenDotace_Castka = edit(g, r, DataSource, "DBE_DenDotace_Castka", "DenDotace_Castka",
            QStringLiteral("Denní částka dotace"), TS_Dotace);
        DBCB_DenDotace_Striktne = check(g, r, DataSource, "DBCB_DenDotace_Striktne", "DenDotace_Striktne",
            QStringLiteral("Dotovat stravu pouze ve dnech nároku na dotaci"), TS_Dotace);
        g->setColumnStretch(1, 1);
        v->addLayout(g);
        v->addStretch(1);
    }

    // 3. daily limits and card payment
    TS_Limity = page("TS_Limity");
    {
        auto* v = new QVBoxLayout(TS_Limity);
        heading(v, QStringLiteral("Denní omezení"), TS_Limity);
        auto* g = new QGridLayout;
        int r = 0;
        DBCB_Omezit_PocetDotDenCelkem = check(g, r, DataSource, "DBCB_Omezit_PocetDotDenCelkem",
            "Omezit_PocetDotDenCelkem", QStringLiteral("Omezit maximální počet dotací na jeden den"), TS_Limity);
        DBE_MaxPocetDotNaDenCelkem = edit(g, r, DataSource, "DBE_MaxPocetDotNaDenCelkem", "MaxPocetDotNaDenCelkem",
            QStringLiteral("Max. počet dotací na den"), TS_Limity);
        DBCB_Omezit_PocetObjDenCelkem = check(g, r, DataSource, "DBCB_Omezit_PocetObjDenCelkem",
            "Omezit_PocetObjDenCelkem", QStringLiteral("Omezit maximální počet denních objednávek"), TS_Limity);
        DBE_MaxPocetObjNaDenCelkem = edit(g, r, DataSource, "DBE_MaxPocetObjNaDenCelkem", "MaxPocetObjNaDenCelkem",
            QStringLiteral("Max. počet objednávek na den"), TS_Limity);
        DBE_MaximalniDenniDotace = edit(g, r, DataSource, "DBE_MaximalniDenniDotace", "MaximalniDenniDotace",
            QStringLiteral("Maximální denní dotace [Kč] (0 - bez omezení)"), TS_Limity);
        DBE_MaximalniProcentoDotace = edit(g, r, DataSource, "DBE_MaximalniProcentoDotace", "MaximalniProcentoDotace",
            QStringLiteral("Maximální denní dotace [%] (0 - bez omezení)"), TS_Limity);
        auto* card = new QLabel(QStringLiteral("Platba kartou na pokladně"), TS_Limity);
        g->addWidget(card, r++, 0, 1, 2);
        DBE_Pokladna_DenniLimit = edit(g, r, DataSource, "DBE_Pokladna_DenniLimit", "Pokladna_DenniLimit",
            QStringLiteral("Denní limit (0 - bez omezení)"), TS_Limity);
        DBE_Pokladna_MesicniLimit = edit(g, r, DataSource, "DBE_Pokladna_MesicniLimit", "Pokladna_MesicniLimit",
            QStringLiteral("Měsíční limit (0 - bez omezení)"), TS_Limity);
        g->addWidget(new QLabel(QStringLiteral("Do limitu započítat"), TS_Limity), r, 0);
        CB_DoLimituVse = new QComboBox(TS_Limity);
        CB_DoLimituVse->setObjectName(QStringLiteral("CB_DoLimituVse"));
        CB_DoLimituVse->addItems({ QStringLiteral("Jen odběry zboží"),
            QStringLiteral("Všechny pohyby na účtu - vyžaduje vyúčtování"),
            QStringLiteral("Všechny odběry (položky jídelníčku i zboží) - vyžaduje vyúčtování") });
        g->addWidget(CB_DoLimituVse, r++, 1);
        // The index itself is the stored value, from 0 to 2, and indexDoLimitu turns it back into
        // an index. Reordering the items would change the meaning of stored rows.
        connect(CB_DoLimituVse, &QComboBox::activated, this,
            [this](int index) { setField(record(), "Pokladna_DoLimituVse", index); });
        DBLCB_Pokladna_Odberatel = lookup(g, r, DataSource, "DBLCB_Pokladna_Odberatel", "Pokladna_Odberatel",
            QStringLiteral("Odběratel určující cenovou hladinu"), DS_Firma.get(), "KodFirmy", "Nazev1", TS_Limity);
        g->setColumnStretch(1, 1);
        v->addLayout(g);
        v->addStretch(1);
    }

    // 4. terminals
    TS_Stravovani = page("TS_Stravovani");
    {
        auto* v = new QVBoxLayout(TS_Stravovani);
        heading(v, QStringLiteral("Stravování"), TS_Stravovani);
        note(v, QStringLiteral("Nastavení pro terminály."), TS_Stravovani);
        auto* g = new QGridLayout;
        int r = 0;
        DBE_T_CisloKategorie = edit(g, r, DataSource, "DBE_T_CisloKategorie", "T_CisloKategorie",
            QStringLiteral("Číslo kategorie v terminálu"), TS_Stravovani);
        DBCB_T_PovolitVydejBezObjedn = check(g, r, DataSource, "DBCB_T_PovolitVydejBezObjedn",
            "T_PovolitVydejBezObjedn", QStringLiteral("Povolit výdej bez objednávky"), TS_Stravovani);
        DBCB_T_PovolitRuseniObjednavek = check(g, r, DataSource, "DBCB_T_PovolitRuseniObjednavek",
            "T_PovolitRuseniObjednavek", QStringLiteral("Povolit zrušení objednávek"), TS_Stravovani);
        DBCB_T_PovolitZmenuPoctuObjedn = check(g, r, DataSource, "DBCB_T_PovolitZmenuPoctuObjedn",
            "T_PovolitZmenuPoctuObjedn", QStringLiteral("Povolit změnu počtu objednávek"), TS_Stravovani);
        DBE_T_maxPocetPorci = edit(g, r, DataSource, "DBE_T_maxPocetPorci", "T_maxPocetPorci",
            QStringLiteral("Max. počet porcí jedné objednávky nebo výdeje"), TS_Stravovani);
        DBE_MaxPocetVydejuVTerminalu = edit(g, r, DataSource, "DBE_MaxPocetVydejuVTerminalu",
            "MaxPocetVydejuVTerminalu", QStringLiteral("Max. počet porcí vydaných v terminálu bez objednávky"),
            TS_Stravovani);
        g->setColumnStretch(1, 1);
        v->addLayout(g);
        v->addStretch(1);
    }

    // 5. one daily meal type
    TS_TypJidla = page("TS_TypJidla");
    {
        // Controls of this page hang on the rule source, not on the form's DataSource. Its dataset
        // is exchanged for each meal type, so the same widgets serve them all.
        TDataSource* rule = DS_PravidlaCenoveKategorie.get();
        auto* v = new QVBoxLayout(TS_TypJidla);
        L_TypJidla = heading(v, QString(), TS_TypJidla);
        L_TypJidla->setObjectName(QStringLiteral("L_TypJidla"));
        PC_TypJidla = new QTabWidget(TS_TypJidla);
        PC_TypJidla->setObjectName(QStringLiteral("PC_TypJidla"));
        v->addWidget(PC_TypJidla, 1);
        auto* dotace = new QWidget(PC_TypJidla);
        PC_TypJidla->addTab(dotace, QStringLiteral("Dotace"));
        auto* g = new QGridLayout(dotace);
        int r = 0;
        L_PravidloVypoctu = new QLabel(QStringLiteral("Pravidlo výpočtu dotace"), dotace);
        DBLCB_PravidloVypoctuDotace = new TDBLookupComboBox(dotace);
        DBLCB_PravidloVypoctuDotace->setObjectName(QStringLiteral("DBLCB_PravidloVypoctuDotace"));
        DBLCB_PravidloVypoctuDotace->setDataSource(rule);
        DBLCB_PravidloVypoctuDotace->setDataField(QStringLiteral("PravidloVypoctuDotace"));
        DBLCB_PravidloVypoctuDotace->setListSource(DS_PravidloVypoctuDotace.get());
        DBLCB_PravidloVypoctuDotace->setKeyField(QStringLiteral("kod"));
        DBLCB_PravidloVypoctuDotace->setListField(QStringLiteral("nazev"));
        g->addWidget(L_PravidloVypoctu, r, 0);
        g->addWidget(DBLCB_PravidloVypoctuDotace, r++, 1, 1, 2);
        L_Hodnota = new QLabel(dotace);
        L_Hodnota->setObjectName(QStringLiteral("L_Hodnota"));
        // The edit gets a source but no field here. PriceRuleDescription receives it together with
        // its label and explanation each time refreshMealTypeControls runs.
        DBE_Hodnota = new TDBEdit(dotace);
        DBE_Hodnota->setObjectName(QStringLiteral("DBE_Hodnota"));
        DBE_Hodnota->setDataSource(rule);
        L_Vysvetleni = new QLabel(dotace);
        L_Vysvetleni->setObjectName(QStringLiteral("L_Vysvetleni"));
        g->addWidget(L_Hodnota, r, 0);
        g->addWidget(DBE_Hodnota, r, 1);
        g->addWidget(L_Vysvetleni, r++, 2);
        DBCB_Omezit_PocetDotDen = check(g, r, rule, "DBCB_Omezit_PocetDotDen", "Omezit_PocetDotDen",
            QStringLiteral("Omezit max. počet dotovaných jídel na den"), dotace);
        DBCB_Omezit_PocetDot_Skupina = check(g, r, rule, "DBCB_Omezit_PocetDot_Skupina", "Omezit_PocetDot_Skupina",
            QStringLiteral("Omezit max. počet dotací na den v rámci skupiny"), dotace);
        DBE_MaxPocetDotNaDen
            = edit(g, r, rule, "DBE_MaxPocetDotNaDen", "MaxPocetDotNaDen", QStringLiteral("Max. počet"), dotace);
        // The two limits share one count field, MaxPocetDotNaDen, so a click on either box has to
        // refresh the same controls.
        for (TDBCheckBox* box : { DBCB_Omezit_PocetDotDen, DBCB_Omezit_PocetDot_Skupina })
            connect(box, &QCheckBox::clicked, this,
                [this, box] { omezitPocetDotDenClick(box == DBCB_Omezit_PocetDot_Skupina); });
        DBLCB_TypDennihoJidla_DotaceAno = lookup(g, r, rule, "DBLCB_TypDennihoJidla_DotaceAno",
            "TypDennihoJidla_DotaceAno", QStringLiteral("Dotovat jídlo pouze v případě současně odebraného typu jídla"),
            DS_TypJidlaAno.get(), "kod", "popis", dotace);
        DBLCB_TypDennihoJidla_DotaceNe = lookup(g, r, rule, "DBLCB_TypDennihoJidla_DotaceNe",
            "TypDennihoJidla_DotaceNe", QStringLiteral("Dotovat jídlo pouze v případě neodebraného typu jídla"),
            DS_TypJidlaNe.get(), "kod", "popis", dotace);
        DBLCB_IDDotacniSkup_DotaceAno = lookup(g, r, rule, "DBLCB_IDDotacniSkup_DotaceAno", "IDDotacniSkup_DotaceAno",
            QStringLiteral("Dotovat jídlo pouze v případě současně odebraného jídla dotační skupiny"),
            DS_DotSkupAno.get(), "ID", "kod", dotace);
        DBLCB_IDDotacniSkup_DotaceNe = lookup(g, r, rule, "DBLCB_IDDotacniSkup_DotaceNe", "IDDotacniSkup_DotaceNe",
            QStringLiteral("Dotovat jídlo pouze v případě neodebraného jídla dotační skupiny"), DS_DotSkupNe.get(),
            "ID", "kod", dotace);
        DBLCB_IDDotacniSkup_OmezeniDot = lookup(g, r, rule, "DBLCB_IDDotacniSkup_OmezeniDot",
            "IDDotacniSkup_OmezeniDot", QStringLiteral("Dotační skupina"), DS_DotSkupOmezeni.get(), "ID", "kod", dotace);
        g->setRowStretch(r, 1);
        g->setColumnStretch(2, 1);

        auto* objednavani = new QWidget(PC_TypJidla);
        PC_TypJidla->addTab(objednavani, QStringLiteral("Objednávání"));
        auto* o = new QGridLayout(objednavani);
        int ro = 0;
        DBCB_Omezit_PocetObjDen = check(o, ro, rule, "DBCB_Omezit_PocetObjDen", "Omezit_PocetObjDen",
            QStringLiteral("Omezit max. počet objednávek na den"), objednavani);
        DBE_MaxPocetObjNaDen
            = edit(o, ro, rule, "DBE_MaxPocetObjNaDen", "MaxPocetObjNaDen", QStringLiteral("Max. počet"), objednavani);
        DBLCB_TypZobrazeniCenObjednavek = lookup(o, ro, rule, "DBLCB_TypZobrazeniCenObjednavek",
            "TypZobrazeniCenObjednavek", QStringLiteral("Zobrazení cen při objednávání"), DS_TypZobrazeniCen.get(),
            "kod", "nazev", objednavani);
        o->setRowStretch(ro, 1);
        o->setColumnStretch(1, 1);
    }

    // 6. the end
    TS_Konec = page("TS_Konec");
    {
        auto* v = new QVBoxLayout(TS_Konec);
        heading(v, QStringLiteral("Nastavení bylo ukončeno."), TS_Konec);
        note(v,
            QStringLiteral("Stiskněte \"Dokončit\" pro uložení nastavení nebo se můžete vrátit zpět pro změnu "
                           "nastavení."),
            TS_Konec);
        v->addStretch(1);
    }

    // The wizard's own bar.
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    // Wraps a wizard step in an action. The exception is caught inside the slot because Qt does
    // not support exceptions passing through its signal delivery.
    auto action = [this](const char* name, const QString& caption, const std::function<void()>& run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [run] {
            try {
                run();
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        });
        return a;
    };
    A_Zpet = action("A_Zpet", QStringLiteral("Zpět"), [this] { A_ZpetExecute(); });
    A_Dale = action("A_Dale", QStringLiteral("Další"), [this] { A_DaleExecute(); });
    A_Dokoncit = action("A_Dokoncit", QStringLiteral("Dokončit"), [this] { A_OKExecute(); });
    QAction* storno = action("A_StornoPruvodce", QStringLiteral("Storno"), [this] { A_StornoExecute(); });
    auto button = [&](QAction* a, const char* name) {
        auto* b = new QPushButton(a->text(), DataPanel);
        b->setObjectName(QString::fromLatin1(name));
        // The button only triggers its action, so a click and a trigger from elsewhere run through
        // the same guarded code.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        bar->addWidget(b);
        return b;
    };
    B_Zpet = button(A_Zpet, "B_Zpet");
    B_Dale = button(A_Dale, "B_Dale");
    B_Dokoncit = button(A_Dokoncit, "B_Dokoncit");
    B_StornoPruvodce = button(storno, "B_Storno");
    layout->addLayout(bar);

    // Copies the two hand-filled combos from the record whenever it changes. A closed or empty
    // dataset that is not being edited gives -1, which shows no choice; a new row in an otherwise
    // empty dataset still counts as a row.
    DataSource->OnDataChange.add([this](TDataSource&, TField*) {
        TCustomADODataSet* ds = record();
        const bool rows = ds && ds->Active() && (editing(ds) || !ds->IsEmpty());
        const TField* step = rows ? ds->FindField(QStringLiteral("CastkaZaokrouhleni")) : nullptr;
        CB_CastkaZaokrouhleni->setCurrentIndex(step ? indexZaokrouhleni(step->Value()) : -1);
        const TField* limit = rows ? ds->FindField(QStringLiteral("Pokladna_DoLimituVse")) : nullptr;
        CB_DoLimituVse->setCurrentIndex(limit ? indexDoLimitu(limit->Value()) : -1);
    });
    // Reacts when the notice names no field, that is, when the record as a whole changed. Changes
    // of single fields that matter are handled by attachRuleHandlers.
    DS_PravidlaCenoveKategorie->OnDataChange.add([this](TDataSource&, TField* field) {
        if (!field)
            refreshMealTypeControls();
    });
}

// ---------------------------------------------------------------- lists

int TPruvodce_NastaveniCenoveKategorie_Form::indexZaokrouhleni(const QVariant& castka)
{
    if (castka.isNull() || !castka.isValid())
        return -1;
    // Values are compared through FltEqual because a decimal step such as 0.1 has no exact double.
    // Thus 0.1 gives index 2, and 0.25, which is not offered, gives -1.
    for (int i = 0; i < 4; ++i)
        if (FltEqual(castka.toDouble(), Kroky[i], 6))
            return i;
    return -1;
}

// Maps the stored value to a combo index. Values 0, 1 and 2 are their own index, a larger one such
// as 5 is shown as 1, and null or a negative value gives -1, no choice.
int TPruvodce_NastaveniCenoveKategorie_Form::indexDoLimitu(const QVariant& hodnota)
{
    if (hodnota.isNull() || !hodnota.isValid())
        return -1;
    const int v = hodnota.toInt();
    if (v > 2)
        return 1;
    return v < 0 ? -1 : v;
}

// Rule 3 is offered only when the billing method is not 1, in step with zpusobUctovaniChanged,
// which clears a rule 3 already chosen. The query is closed before its text is changed, and stays
// closed without a connection.
void TPruvodce_NastaveniCenoveKategorie_Form::refreshPravidloDotaceList()
{
    const bool prepaid = intOf(record(), "ZpusobUctovani") == 1;
    Q_TypPravidlaDotovani->Close();
    Q_TypPravidlaDotovani->SQL().setText(prepaid
            ? QStringLiteral("SELECT Kod, Popis FROM TypPravidlaDotovani WHERE Kod <> 3 ORDER BY Kod")
            : QStringLiteral("SELECT Kod, Popis FROM TypPravidlaDotovani ORDER BY Kod"));
    if (Q_TypPravidlaDotovani->Connection())
        Q_TypPravidlaDotovani->Open();
}

// ---------------------------------------------------------------- showing

void TPruvodce_NastaveniCenoveKategorie_Form::FormShow()
{
    // A form opened without a requested operation counts as editing an existing record.
    m_initialMode = browserFormInitialOperation == bfNone ? bfEditRecord : int(browserFormInitialOperation);
    // These values are reset before the base FormShow, so a newRecord or newRecordFromCopy run
    // from there keeps what it sets.
    RezimKopie = false;
    PuvodniDatumOd = 0;
    m_validityChecked = false;
    try {
        // Meal types are opened here as well, since the wizard steps through this query and skips
        // the meal type page while it is closed or empty.
        for (TADOQuery* q : { Q_ZpusobUctovani.get(), Q_ZpusobZaokrouhlovani.get(), Q_TypZobrazeniCen.get(),
                 Q_TypDennihoJidla.get() })
            reopen(q);
        // Other applications' table: without it no customers are listed.
        try {
            reopen(Q_Firma.get());
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    TAbstractBrowserHeaderForm::FormShow();
    // Handlers are attached after the base FormShow because attachHandlers needs an active dataset
    // and does nothing without one.
    attachHandlers();
    try {
        if (TCustomADODataSet* ds = record()) {
            Q_CenovaKategorie->Close();
            // The query is closed before its parameter changes and opened again only for a
            // non-empty category. The heading then reads "code - description", or just the code
            // when the category is not found.
            Q_CenovaKategorie->Parameters().ParamByName(QStringLiteral("Kod")).Value = kategorie();
            if (!kategorie().isEmpty())
                Q_CenovaKategorie->Open();
            L_Kategorie->setText(Q_CenovaKategorie->Active() && !Q_CenovaKategorie->IsEmpty()
                    ? Q_CenovaKategorie->FieldByName(QStringLiteral("Kod")).AsString() + QStringLiteral(" - ")
                        + Q_CenovaKategorie->FieldByName(QStringLiteral("Popis")).AsString()
                    : kategorie());
            (void)ds;
        }
        refreshPravidloDotaceList();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    goTo(stZpusobUctovani);
}

// Dismissing the dialog this way takes the same route as the Storno button, so pending edits are
// cancelled before it closes.
void TPruvodce_NastaveniCenoveKategorie_Form::reject()
{
    A_StornoExecute();
}

// Gives an empty text while there is no open record, which callers use as "no category".
QString TPruvodce_NastaveniCenoveKategorie_Form::kategorie() const
{
    TCustomADODataSet* ds = record();
    return ds && ds->Active() ? ds->FieldByName(QStringLiteral("CenovaKategorie")).AsString() : QString();
}

// Gives 0 when there is no open record, no such field or no start filled in.
TDateTime TPruvodce_NastaveniCenoveKategorie_Form::platnostOd() const
{
    TCustomADODataSet* ds = record();
    const TField* f = ds && ds->Active() ? ds->FindField(QStringLiteral("PlatnostOd")) : nullptr;
    return f && !f->IsNull() ? f->AsDateTime() : 0;
}

// ---------------------------------------------------------------- modes

void TPruvodce_NastaveniCenoveKategorie_Form::newRecord()
{
    TAbstractBrowserHeaderForm::newRecord();
    TCustomADODataSet* ds = record();
    TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
    // A start already filled in by the base form is kept; the start of the period is only a
    // default.
    if (od.IsNull())
        od.setAsDateTime(firstDayOfPeriod());
    DBE_PlatnostOd->setFocus();
}

void TPruvodce_NastaveniCenoveKategorie_Form::newRecordFromCopy()
{
    // The source's start must be read before the base call makes the copy the current row. It
    // later finds the source's rules and groups, which the copy does not have until it is written.
    TCustomADODataSet* ds = record();
    PuvodniDatumOd = ds->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
    TAbstractBrowserHeaderForm::newRecordFromCopy();
    // Set only now: the copy posts the form's pending work first.
    RezimKopie = true;
    // The copied dates are replaced: the new row starts with the current period, and its end is
    // left open.
    ds->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(firstDayOfPeriod());
    ds->FieldByName(QStringLiteral("PlatnostDo")).Clear();
}

void TPruvodce_NastaveniCenoveKategorie_Form::afterPostAction()
{
    TAbstractBrowserHeaderForm::afterPostAction();
}

// ---------------------------------------------------------------- the property record's rules

void TPruvodce_NastaveniCenoveKategorie_Form::attachHandlers()
{
    // Removing the old handlers first makes the method repeatable. Without it, a second call would
    // run each rule twice per change.
    detachHandlers();
    TCustomADODataSet* ds = record();
    if (!ds || !ds->Active())
        return;
    // Pairs a field with the method that keeps its dependent fields consistent. A field missing
    // from the dataset is passed over.
    const std::pair<const char*, void (TPruvodce_NastaveniCenoveKategorie_Form::*)()> handlers[] = {
        { "ZpusobUctovani", &TPruvodce_NastaveniCenoveKategorie_Form::zpusobUctovaniChanged },
        { "PravidloDotace", &TPruvodce_NastaveniCenoveKategorie_Form::pravidloDotaceChanged },
        { "Omezit_PocetDotDenCelkem", &TPruvodce_NastaveniCenoveKategorie_Form::omezitPocetDotDenCelkemChanged },
        { "Omezit_PocetObjDenCelkem", &TPruvodce_NastaveniCenoveKategorie_Form::omezitPocetObjDenCelkemChanged },
    };
    // The name and the number returned by add are stored so that detachHandlers can remove exactly
    // these handlers and leave others on the field.
    for (const auto& [name, run] : handlers)
        if (TField* f = ds->FindField(QString::fromLatin1(name)))
            m_handlers.emplace_back(
                QString::fromLatin1(name), f->OnChange.add([this, run = run](TField&) { (this->*run)(); }));
}

// Fields are looked up again by name instead of through kept pointers, so one that no longer
// exists is skipped. The list is cleared even without a dataset.
void TPruvodce_NastaveniCenoveKategorie_Form::detachHandlers()
{
    TCustomADODataSet* ds = record();
    for (const auto& [name, id] : m_handlers)
        if (TField* f = ds ? ds->FindField(name) : nullptr)
            f->OnChange.remove(id);
    m_handlers.clear();
}

// Keeps the minimum balance and the subsidy rule in line with the billing method. Method 1 fills
// an empty balance with 0 and clears rule 3; any other method clears the balance. A balance of
// -200 thus survives while the method stays 1, but is lost by switching away and back, which gives
// 0.
void TPruvodce_NastaveniCenoveKategorie_Form::zpusobUctovaniChanged()
{
    TCustomADODataSet* ds = record();
    if (intOf(ds, "ZpusobUctovani") == 1) {
        if (isNull(ds, "MinimalniZustatek"))
            setField(ds, "MinimalniZustatek", 0.0);
        if (intOf(ds, "PravidloDotace") == 3)
            setField(ds, "PravidloDotace", QVariant());
    } else if (!isNull(ds, "MinimalniZustatek")) {
        setField(ds, "MinimalniZustatek", QVariant());
    }
    // The list is rebuilt after an unusable rule was cleared, so the combo does not hold a key
    // that its list no longer offers.
    refreshPravidloDotaceList();
    refreshControls();
}

// Clears what the chosen rule does not use. Rule 3 keeps the daily amount and the strict flag,
// rule 2 keeps just the flag, and others keep neither: choosing 21 sets the flag to 0 and the
// amount to null.
void TPruvodce_NastaveniCenoveKategorie_Form::pravidloDotaceChanged()
{
    TCustomADODataSet* ds = record();
    const int rule = intOf(ds, "PravidloDotace");
    if (rule != 2 && rule != 3 && intOf(ds, "DenDotace_Striktne") != 0)
        setField(ds, "DenDotace_Striktne", 0);
    if (rule != 3 && !isNull(ds, "DenDotace_Castka"))
        setField(ds, "DenDotace_Castka", QVariant());
    refreshControls();
}

// Ticking the limit fills an empty count with 1 and keeps one already there, such as 4; unticking
// clears the count. A count is therefore present just while its limit is on, unless the user
// empties it, which validate catches.
void TPruvodce_NastaveniCenoveKategorie_Form::omezitPocetDotDenCelkemChanged()
{
    TCustomADODataSet* ds = record();
    if (intOf(ds, "Omezit_PocetDotDenCelkem") == 1) {
        if (isNull(ds, "MaxPocetDotNaDenCelkem"))
            setField(ds, "MaxPocetDotNaDenCelkem", 1);
    } else if (!isNull(ds, "MaxPocetDotNaDenCelkem")) {
        setField(ds, "MaxPocetDotNaDenCelkem", QVariant());
    }
    refreshControls();
}

// The same pairing for the daily number of orders: the limit supplies a count of 1 when none is
// given, and takes the count away when it is switched off.
void TPruvodce_NastaveniCenoveKategorie_Form::omezitPocetObjDenCelkemChanged()
{
    TCustomADODataSet* ds = record();
    if (intOf(ds, "Omezit_PocetObjDenCelkem") == 1) {
        if (isNull(ds, "MaxPocetObjNaDenCelkem"))
            setField(ds, "MaxPocetObjNaDenCelkem", 1);
    } else if (!isNull(ds, "MaxPocetObjNaDenCelkem")) {
        setField(ds, "MaxPocetObjNaDenCelkem", QVariant());
    }
    refreshControls();
}

// Derives what can be edited from the record alone and changes no data, so it can be called after
// any change or page move.
void TPruvodce_NastaveniCenoveKategorie_Form::refreshControls()
{
    TCustomADODataSet* ds = record();
    const int rule = intOf(ds, "PravidloDotace");
    // The start can be typed only in a new row whose start has not been checked yet. After
    // PC_MainChanging accepts it, it is locked, because the category's rules are loaded and
    // written under that date.
    setEnabledColoured(DBE_PlatnostOd, ds && ds->State() == dsInsert && !m_validityChecked);
    DBE_PlatnostOd->setReadOnly(!(ds && ds->State() == dsInsert && !m_validityChecked));
    setEnabledColoured(DBE_MinimalniZustatek, intOf(ds, "ZpusobUctovani") == 1);
    setEnabledColoured(DBE_DenDotace_Castka, rule == 3);
    DBCB_DenDotace_Striktne->setEnabled(rule == 2 || rule == 3);
    // Rule 3 switches the subsidy count off, and the count edit additionally needs its own limit
    // ticked. The limit on orders does not depend on the subsidy rule.
    const bool dotBox = rule != 3;
    DBCB_Omezit_PocetDotDenCelkem->setEnabled(dotBox);
    setEnabledColoured(DBE_MaxPocetDotNaDenCelkem, dotBox && intOf(ds, "Omezit_PocetDotDenCelkem") == 1);
    setEnabledColoured(DBE_MaxPocetObjNaDenCelkem, intOf(ds, "Omezit_PocetObjDenCelkem") == 1);
}

// ---------------------------------------------------------------- meal-type rules

void TPruvodce_NastaveniCenoveKategorie_Form::attachRuleHandlers(TADOQuery& rule)
{
    // Handlers capture this pointer and not the reference. The query lives in pravidla, on the
    // heap, so the pointer stays valid when more meal types are added to the map.
    TADOQuery* q = &rule;
    // Builds the handler for one of two limits that exclude each other and share MaxPocetDotNaDen.
    // With the group limit on and a count of 4, ticking the daily limit keeps 4 and unticks the
    // group limit; the handler of the group limit then finds the daily one ticked and leaves the
    // count alone.
    auto other = [q](const char* name, const char* otherName) {
        return [q, name, otherName](TField&) {
            if (intOf(q, name) == 1) {
                if (isNull(q, "MaxPocetDotNaDen"))
                    setField(q, "MaxPocetDotNaDen", 1);
                if (intOf(q, otherName) == 1)
                    setField(q, otherName, 0);
            } else if (intOf(q, otherName) != 1 && !isNull(q, "MaxPocetDotNaDen")) {
                // The count stays while the other limit uses it.
                setField(q, "MaxPocetDotNaDen", QVariant());
            }
        };
    };
    // The same handler is built twice with the names swapped, so either limit can displace the
    // other.
    if (TField* f = rule.FindField(QStringLiteral("Omezit_PocetDotDen")))
        f->OnChange.add(other("Omezit_PocetDotDen", "Omezit_PocetDot_Skupina"));
    if (TField* f = rule.FindField(QStringLiteral("Omezit_PocetDot_Skupina")))
        f->OnChange.add(other("Omezit_PocetDot_Skupina", "Omezit_PocetDotDen"));
    // The order limit has a count of its own, so no second box has to be considered.
    if (TField* f = rule.FindField(QStringLiteral("Omezit_PocetObjDen")))
        f->OnChange.add([q](TField&) {
            if (intOf(q, "Omezit_PocetObjDen") == 1) {
                if (isNull(q, "MaxPocetObjNaDen"))
                    setField(q, "MaxPocetObjNaDen", 1);
            } else if (!isNull(q, "MaxPocetObjNaDen")) {
                setField(q, "MaxPocetObjNaDen", QVariant());
            }
        });
    // Queries of meal types visited earlier stay alive with their handlers. The comparison lets
    // only the one on show redraw the controls; during loading the member is null, so corrections
    // made there do not redraw either.
    for (const char* name : { "Omezit_PocetDotDen", "Omezit_PocetDot_Skupina", "Omezit_PocetObjDen",
             "PravidloVypoctuDotace" })
        if (TField* f = rule.FindField(QString::fromLatin1(name)))
            f->OnChange.add([this, q](TField&) {
                if (q == Q_PravidlaCenoveKategorie)
                    refreshMealTypeControls();
            });
}

// Brings the rule of the current meal type onto the page. It reloads the lists that depend on the
// type or the subsidy rule, fetches or reuses the rule query, drops values the subsidy rule does
// not allow, and finally binds the query to the controls. The caller must have placed
// Q_TypDennihoJidla on the wanted row.
void TPruvodce_NastaveniCenoveKategorie_Form::nactiPravidlaTypuJidla()
{
    TWaitCursor hourglass;
    // The controls are unhooked first, so they do not follow the old rule while the lists under
    // them are closed and refilled.
    DS_PravidlaCenoveKategorie->setDataSet(nullptr);
    Q_PravidlaCenoveKategorie = nullptr;
    TCustomADODataSet* ds = record();
    // Without a record or a meal type the page stays unbound, and its controls are refreshed to
    // the state without a rule.
    if (!ds || !ds->Active() || !Q_TypDennihoJidla->Active() || Q_TypDennihoJidla->IsEmpty()) {
        refreshMealTypeControls();
        return;
    }
    const QString typ = Q_TypDennihoJidla->FieldByName(QStringLiteral("kod")).AsString();
    L_TypJidla->setText(Q_TypDennihoJidla->FieldByName(QStringLiteral("popis")).AsString());
    const int rule = intOf(ds, "PravidloDotace");
    // Under rules 3 and 22 the only calculation offered is the one with code 0. The rule row
    // itself is brought into line further down.
    const bool noCalculation = rule == 3 || rule == 22;
    Q_PravidloVypoctuDotace->Close();
    Q_PravidloVypoctuDotace->SQL().setText(noCalculation
            ? QStringLiteral("SELECT kod, nazev FROM S_PravidloVypoctuDotace WHERE kod = 0")
            : QStringLiteral("SELECT kod, nazev FROM S_PravidloVypoctuDotace ORDER BY kod"));
    Q_PravidloVypoctuDotace->Open();
    // In copy mode the pages show the source's rules and groups.
    const QDate od = DateOf(RezimKopie ? PuvodniDatumOd : platnostOd());
    // All three group lists are reloaded on each visit, because category and start are parameters
    // and may differ from the last load.
    for (TADOQuery* g : { Q_DotSkupAno.get(), Q_DotSkupNe.get(), Q_DotSkupOmezeni.get() }) {
        g->Close();
        g->Parameters().ParamByName(QStringLiteral("Typ")).Value = ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).Value();
        g->Parameters().ParamByName(QStringLiteral("Kategorie")).Value = kategorie();
        g->Parameters().ParamByName(QStringLiteral("Od")).Value = od;
        g->Open();
    }
    for (TADOQuery* t : { Q_TypJidlaAno.get(), Q_TypJidlaNe.get() }) {
        t->Close();
        t->Parameters().ParamByName(QStringLiteral("Typ")).Value = typ;
        t->Open();
    }

    // The index operator adds an empty slot on the first visit of a type. Later visits find the
    // same query with its unsaved edits, so going back and forth through the types loses nothing.
    std::unique_ptr<TADOQuery>& kept = pravidla[typ];
    if (!kept) {
        kept = std::make_unique<TADOQuery>(QStringLiteral("Q_PravidlaCenoveKategorie"));
        kept->setConnection(ds->Connection());
        kept->SQL().setText(QStringLiteral("SELECT * FROM PravidlaCenoveKategorie WHERE kodTypuRozdeleni = 10 AND "
                                           "cenovaKategorie = :Kategorie AND platnostOd = :Od AND typDennihoJidla = "
                                           ":TypJidla"));
        kept->Parameters().ParamByName(QStringLiteral("Kategorie")).Value = kategorie();
        kept->Parameters().ParamByName(QStringLiteral("Od")).Value = od;
        kept->Parameters().ParamByName(QStringLiteral("TypJidla")).Value = typ;
        TADOQuery* q = kept.get();
        // Fills the key and the defaults when a rule is started for a type that has none. The key
        // is read from the property record at that moment, while typ is captured by value, so a
        // later step to another meal type does not change it.
        kept->OnNewRecord.add([this, q, typ](TCustomADODataSet&) {
            TCustomADODataSet* property = record();
            q->FieldByName(QStringLiteral("KodTypuRozdeleni"))
                .setValue(property->FieldByName(QStringLiteral("KodTypuRozdeleni")).Value());
            q->FieldByName(QStringLiteral("CenovaKategorie")).setValue(kategorie());
            q->FieldByName(QStringLiteral("PlatnostOd")).setValue(property->FieldByName(QStringLiteral("PlatnostOd")).Value());
            q->FieldByName(QStringLiteral("TypDennihoJidla")).setValue(typ);
            // The limits start as 0 and not null, so the check boxes show a definite unticked
            // state.
            for (const char* f : { "Omezit_PocetObjDen", "Omezit_PocetDotDen", "Omezit_PocetDot_Skupina" })
                q->FieldByName(QString::fromLatin1(f)).setValue(0);
            q->FieldByName(QStringLiteral("TypZobrazeniCenObjednavek")).setValue(3);
        });
        kept->Open();
        // Handlers are attached once per query, inside the branch that creates it, and after Open,
        // since they are found through the query's fields.
        attachRuleHandlers(*kept);
    }
    TADOQuery* q = kept.get();
    if (noCalculation && !q->IsEmpty()) {
        // The row is changed only when one of these values is set. A row without them is not put
        // into edit, so zapisVse does not write it for no reason.
        const bool any = intOf(q, "PravidloVypoctuDotace") != 0 || !isNull(q, "PevnaCenaJidla")
            || !isNull(q, "Dotace_Castka") || !isNull(q, "Dotace_Procentni") || !isNull(q, "TypDennihoJidla_DotaceAno")
            || !isNull(q, "TypDennihoJidla_DotaceNe");
        if (any) {
            // Code 0 goes with an empty price, amount, percentage and conditions. The change is
            // pending like one made by the user and is written or cancelled with the rest.
            setField(q, "PravidloVypoctuDotace", 0);
            for (const char* f : { "PevnaCenaJidla", "Dotace_Castka", "Dotace_Procentni", "TypDennihoJidla_DotaceAno",
                     "TypDennihoJidla_DotaceNe", "IDDotacniSkup_DotaceAno", "IDDotacniSkup_DotaceNe" })
                setField(q, f, QVariant());
        }
    }
    // The member is set before the source is bound, because the notices sent below lead to
    // refreshMealTypeControls, which reads it.
    Q_PravidlaCenoveKategorie = q;
    DS_PravidlaCenoveKategorie->setDataSet(q);
    // A source given another dataset tells its controls nothing by itself.
    DS_PravidlaCenoveKategorie->OnStateChange(*DS_PravidlaCenoveKategorie);
    DS_PravidlaCenoveKategorie->OnDataChange(*DS_PravidlaCenoveKategorie, nullptr);
    refreshMealTypeControls();
}

// Sets the meal type controls from the loaded rule and from the subsidy rule of the property
// record. It copes with no rule being loaded, as happens between two meal types.
void TPruvodce_NastaveniCenoveKategorie_Form::refreshMealTypeControls()
{
    TCustomADODataSet* q = Q_PravidlaCenoveKategorie;
    // A new rule not yet posted counts as loaded although the table has no row for it.
    const bool loaded = q && q->Active() && (editing(q) || !q->IsEmpty());
    const int rule = intOf(record(), "PravidloDotace");
    const bool dotBox = rule != 3;
    for (QWidget* w : std::initializer_list<QWidget*> { DBCB_Omezit_PocetDotDen, DBCB_Omezit_PocetDot_Skupina })
        w->setEnabled(dotBox);
    for (QWidget* w : std::initializer_list<QWidget*> { DBLCB_TypDennihoJidla_DotaceAno,
             DBLCB_TypDennihoJidla_DotaceNe, DBLCB_IDDotacniSkup_DotaceAno, DBLCB_IDDotacniSkup_DotaceNe })
        setEnabledColoured(w, dotBox);
    // Either limit opens the shared count. Under rule 3 it stays closed even if an older row still
    // has a limit ticked.
    const bool limit = loaded && (intOf(q, "Omezit_PocetDotDen") == 1 || intOf(q, "Omezit_PocetDot_Skupina") == 1);
    setEnabledColoured(DBE_MaxPocetDotNaDen, dotBox && limit);
    setEnabledColoured(DBE_MaxPocetObjNaDen, loaded && intOf(q, "Omezit_PocetObjDen") == 1);
    // Without a loaded rule the value line is described as for calculation 0.
    PriceRuleDescription(loaded ? intOf(q, "PravidloVypoctuDotace") : 0, nullptr, L_Hodnota, DBE_Hodnota, L_Vysvetleni);
}

void TPruvodce_NastaveniCenoveKategorie_Form::omezitPocetDotDenClick(bool)
{
    // The field handlers untick the other box and fill the count.
    refreshMealTypeControls();
}

// ---------------------------------------------------------------- navigation

int TPruvodce_NastaveniCenoveKategorie_Form::aktualniStranka() const
{
    return PC_Main->currentIndex();
}

// Checks just the page on show, since leaving a page passes through here each time. It returns
// false after showing the message, and the caller then stays on the page.
bool TPruvodce_NastaveniCenoveKategorie_Form::validate()
{
    // What was typed last may still sit in the focused control. It is pushed into the record
    // first, so the checks see the current value.
    if (auto* control = dynamic_cast<TDBControl*>(focusWidget()))
        control->UpdateRecord();
    const int page = aktualniStranka();
    TCustomADODataSet* ds = record();
    if (page == stLimity) {
        // The handlers fill in a count when a limit is ticked, so this catches a count the user
        // has emptied since. A count of 0 is not null and passes.
        if ((intOf(ds, "Omezit_PocetDotDenCelkem") == 1 && isNull(ds, "MaxPocetDotNaDenCelkem"))
            || (intOf(ds, "Omezit_PocetObjDenCelkem") == 1 && isNull(ds, "MaxPocetObjNaDenCelkem"))) {
            ErrorMsg(_(LimitMissing));
            return false;
        }
    } else if (page == stTypJidla) {
        TCustomADODataSet* q = Q_PravidlaCenoveKategorie;
        // A meal type without a rule row has nothing to check. Either subsidy limit needs the
        // shared count, and the order limit needs its own.
        if (q && q->Active() && (editing(q) || !q->IsEmpty())
            && (((intOf(q, "Omezit_PocetDotDen") == 1 || intOf(q, "Omezit_PocetDot_Skupina") == 1)
                    && isNull(q, "MaxPocetDotNaDen"))
                || (intOf(q, "Omezit_PocetObjDen") == 1 && isNull(q, "MaxPocetObjNaDen")))) {
            ErrorMsg(_(LimitMissing));
            return false;
        }
    }
    return true;
}

// The gate for both directions of the wizard: the page must be valid, and a new row must have an
// acceptable start. False means stay here.
bool TPruvodce_NastaveniCenoveKategorie_Form::PC_MainChanging()
{
    if (!validate())
        return false;
    TCustomADODataSet* ds = record();
    // The start is checked once per new row, on the first move away from a page. Existing rows are
    // not checked, as their start cannot be edited here.
    if (ds && ds->State() == dsInsert && !m_validityChecked) {
        // Where the post would stand: a later start than the latest row's.
        try {
            TField& od = ds->FieldByName(QStringLiteral("PlatnostOd"));
            if (od.IsNull())
                throw Exception(_(QStringLiteral("Zadejte platnost od!")));
            // The start is moved to the first day of its month before it is compared, so a date
            // typed as the 17th is stored and checked as the 1st.
            const QDate start = DateOf(od.AsDateTime());
            od.setAsDateTime(EncodeDate(start.year(), start.month(), 1));
            ZkontrolujNovouPlatnostOd(MaxPlatnostOdCenoveKategorie(*ds->Connection(), kategorie()), od.AsDateTime());
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
            return false;
        }
        // Reached only when the check raised nothing. From now on refreshControls keeps the start
        // locked.
        m_validityChecked = true;
    }
    return true;
}

// Calls PC_MainChange itself, so the page is set up even when the index stays the same.
void TPruvodce_NastaveniCenoveKategorie_Form::goTo(int page)
{
    PC_Main->setCurrentIndex(page);
    PC_MainChange();
}

void TPruvodce_NastaveniCenoveKategorie_Form::PC_MainChange()
{
    // Entering the page may change the record, so it comes before the buttons and controls are
    // derived from it.
    enterPage();
    updateButtons();
    refreshControls();
    if (aktualniStranka() == stTypJidla)
        refreshMealTypeControls();
}

// Rule 3 pays a daily amount and has no use for a daily count. A limit left from an earlier rule
// is switched off on entry, because refreshControls disables the box and the user could not untick
// it.
void TPruvodce_NastaveniCenoveKategorie_Form::enterPage()
{
    TCustomADODataSet* ds = record();
    if (aktualniStranka() == stLimity && intOf(ds, "PravidloDotace") == 3 && intOf(ds, "Omezit_PocetDotDenCelkem") == 1)
        setField(ds, "Omezit_PocetDotDenCelkem", 0);
}

// The first page has no way back, and finishing is offered only on the last page, where moving on
// disappears.
void TPruvodce_NastaveniCenoveKategorie_Form::updateButtons()
{
    const int page = aktualniStranka();
    B_Zpet->setVisible(page > stZpusobUctovani);
    B_Dale->setText(QStringLiteral("Další"));
    B_Dale->setVisible(page != stKonec);
    B_Dokoncit->setVisible(page == stKonec);
}

// Moves to the next page, but on the meal type page first to the next meal type. With three types
// the page is shown three times, and only the fourth step leaves it.
void TPruvodce_NastaveniCenoveKategorie_Form::A_DaleExecute()
{
    if (!PC_MainChanging())
        return;
    const int page = aktualniStranka();
    // Next past the last type sets Eof and falls through to the page after. Otherwise the stack
    // index stays, and only the rule and the controls are renewed.
    if (page == stTypJidla) {
        Q_TypDennihoJidla->Next();
        if (!Q_TypDennihoJidla->Eof()) {
            nactiPravidlaTypuJidla();
            PC_MainChange();
            return;
        }
    }
    int next = page + 1;
    // The meal type page is entered on its first type, or skipped in favour of the end page when
    // there are no types.
    if (next == stTypJidla) {
        if (!Q_TypDennihoJidla->Active() || Q_TypDennihoJidla->IsEmpty()) {
            next = stKonec;
        } else {
            Q_TypDennihoJidla->First();
            // The page is shown before its rule is loaded, so PC_MainChange runs once more
            // afterwards to set buttons and controls from the loaded rule.
            goTo(next);
            nactiPravidlaTypuJidla();
            PC_MainChange();
            return;
        }
    }
    if (next <= stKonec)
        goTo(next);
}

// The mirror of A_DaleExecute. The page is validated on the way back too, so a missing count
// cannot be left behind by going backwards.
void TPruvodce_NastaveniCenoveKategorie_Form::A_ZpetExecute()
{
    if (!PC_MainChanging())
        return;
    const int page = aktualniStranka();
    if (page == stTypJidla) {
        // The row number tells whether Prior moved. On the first type it stays the same, and the
        // wizard goes on to the page before.
        const int before = Q_TypDennihoJidla->RecNo();
        Q_TypDennihoJidla->Prior();
        if (Q_TypDennihoJidla->RecNo() != before) {
            nactiPravidlaTypuJidla();
            PC_MainChange();
            return;
        }
    }
    int previous = page - 1;
    // Coming back from the end page opens the last meal type, whose query is still in pravidla
    // with its edits. Without types the terminal page is next.
    if (previous == stTypJidla) {
        if (!Q_TypDennihoJidla->Active() || Q_TypDennihoJidla->IsEmpty()) {
            previous = stStravovani;
        } else {
            Q_TypDennihoJidla->Last();
            goTo(previous);
            nactiPravidlaTypuJidla();
            PC_MainChange();
            return;
        }
    }
    if (previous >= stZpusobUctovani)
        goTo(previous);
}

// ---------------------------------------------------------------- writing

void TPruvodce_NastaveniCenoveKategorie_Form::zapisVse()
{
    // Writes the property record, the copied tables and the edited rules as one unit. Either all
    // of it is committed, or it is rolled back, the record's values are put back and the exception
    // passes to the caller.
    TCustomADODataSet* ds = record();
    // The post and the restore move the record, and a move posts the form
    // again: that post is this one.
    if (!ds || m_writing)
        return;
    m_writing = true;
    // The local object clears the flag on the early return, on success and on an exception alike.
    // Were it left set, later calls would write nothing.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset { m_writing };
    // The value in the focused control must reach its dataset before the pending edits are
    // collected, or the last entry would be missed.
    if (auto* control = dynamic_cast<TDBControl*>(focusWidget()))
        control->UpdateRecord();
    const bool recordPending = editing(ds);
    // Only rules being edited or inserted are collected; types merely visited are not written.
    std::vector<std::pair<QString, TADOQuery*>> rules;
    for (auto& [typ, q] : pravidla)
        if (editing(q.get()))
            rules.emplace_back(typ, q.get());
    // A copy goes on even without pending edits, because the tables below the source row still
    // have to be copied.
    if (!recordPending && rules.empty() && !RezimKopie)
        return;
    TWaitCursor hourglass;
    // What the row held, to show it again when the write fails.
    const TDataSetState state = ds->State();
    // Data fields are kept by name, so they can be set again after the dataset has been reopened.
    // Look-up fields are left out, as their values follow from others.
    std::vector<std::pair<QString, QVariant>> snapshot;
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkData)
            snapshot.emplace_back(f->FieldName(), f->Value());
    // Start and category are read before the post and the possible reopening, either of which may
    // move the record.
    const QVariant start = ds->FieldByName(QStringLiteral("PlatnostOd")).Value();
    const QString category = kategorie();
    TADOConnection& c = *ds->Connection();
    c.BeginTrans();
    try {
        // The property row goes first, because the copied groups and the rules are stored under
        // its category and start.
        if (recordPending)
            ds->Post();
        const TDateTime od = platnostOd();
        // The shift between the source's group numbers and the copied ones. With a shift of 40, a
        // rule pointing to group 12 is written with 52; outside copy mode the numbers stay.
        int offset = 0;
        // The tables are copied before the edited rules are written, so the user's changes land on
        // top of the copied rules.
        if (RezimKopie)
            offset = ::ZkopirujPodrizeneTabulky(c, category, PuvodniDatumOd, category, od);
        // The list of columns sets the order of the values for ZapisPravidloCenoveKategorie.
        // Positions 0 to 3 must be division type, category, start and meal type, as they are
        // overwritten below.
        const QStringList& columns = SloupcePravidlaCenoveKategorie();
        for (const auto& [typ, q] : rules) {
            QVariantList values;
            for (const QString& column : columns) {
                const TField* f = q->FindField(column);
                values << (f ? f->Value() : QVariant());
            }
            // The key is set from the record just posted and not from the rule query. In copy mode
            // that query was loaded under the source's start, and its own key would send the edits
            // to the source's rules.
            values[0] = TypRozdeleniCenovaKategorie;
            values[1] = category;
            values[2] = DateOf(od);
            values[3] = typ;
            // A copy's rules point to the copied groups.
            if (RezimKopie)
                for (int i : SloupcePravidlaSkupiny)
                    if (!values.at(i).isNull())
                        values[i] = values.at(i).toInt() + offset;
            ZapisPravidloCenoveKategorie(c, values);
        }
        c.CommitTrans();
    } catch (...) {
        // A failure of the rollback is swallowed so that the exception which caused it is the one
        // thrown on.
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        // The posted row went with the transaction: the pages show it again.
        if (recordPending && ds->State() == dsBrowse) {
            // Handlers are off while the old values are put back. Otherwise restoring one field
            // could fill or clear another, for example a count, before its own value is set.
            detachHandlers();
            try {
                ds->Close();
                ds->Open();
                // The row returns to the state it had before the post: a new row is inserted
                // again, and an existing one is found by its start and edited.
                if (state == dsInsert) {
                    ds->Insert();
                } else {
                    ds->Locate(QStringLiteral("PlatnostOd"), start);
                    ds->Edit();
                }
                for (const auto& [name, value] : snapshot)
                    ds->FieldByName(name).setValue(value);
            } catch (...) {
            }
            // Attached again even when restoring failed part of the way, so the pages keep their
            // rules.
            attachHandlers();
        }
        // The original exception goes on, and A_OKExecute shows it and leaves the wizard open.
        throw;
    }
    // Copy mode ends only after the commit. A failed write leaves it on, so a second attempt
    // copies the tables again.
    RezimKopie = false;
    for (const auto& [typ, q] : rules)
        q->Cancel();
}

// Posts requested by the form end up in zapisVse, so the record is not written without its rules.
void TPruvodce_NastaveniCenoveKategorie_Form::postCurrentRecord()
{
    zapisVse();
}

// The rules are separate datasets that the base form's cancel does not cover here, so they are
// cancelled first and the record after them.
void TPruvodce_NastaveniCenoveKategorie_Form::cancelCurrentRecord()
{
    for (auto& [typ, q] : pravidla)
        if (editing(q.get()))
            q->Cancel();
    TAbstractBrowserHeaderForm::cancelCurrentRecord();
}

// The dialog closes with mrOk only after the write succeeded.
void TPruvodce_NastaveniCenoveKategorie_Form::A_OKExecute()
{
    try {
        postCurrentRecord();
    } catch (const std::exception& e) {
        // The wizard stays open with its values.
        ShowExceptionMessage(e);
        return;
    }
    done(mrOk);
}

// Closes with mrCancel even when cancelling raised an exception, so the user is not held in the
// wizard.
void TPruvodce_NastaveniCenoveKategorie_Form::A_StornoExecute()
{
    try {
        cancelCurrentRecord();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    done(mrCancel);
}
