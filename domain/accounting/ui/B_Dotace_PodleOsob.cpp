/*
 * Adds a side panel to the list of employments, in which the subsidy claims of the selected
 * employment are shown and edited for a chosen period. Scrolling starts a timer; its timeout, a
 * click on the period and a finished settlement all lead to reload(). That method posts pending
 * edits, asks which subsidy rule applies to the employment and opens either the daily or the
 * monthly query, whose frame it then shows. The queries carry hooks that refuse changes in a
 * closed period and stamp changed monthly claims. Since the controls point at data sources owned
 * here, the sources are made before the panel and detached from it before they die.
 */
#include "domain/accounting/ui/B_Dotace_PodleOsob.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ui/UctovaniStravyUI.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCGrids.h"
#include "platform/ui/DBCtrls.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kClosed = QStringLiteral("Nelze provádět změny. Období je již uzavřeno!");
// Height of one day in pixels. The grid panel, the edits inside it and the row count in
// adjustVisibleRows() all build on it, so a change here moves them together.
constexpr int kRowHeight = 16;

// Wraps the bodies of slots and of the key handler: Qt does not support exceptions that leave a
// slot, so an error, such as a refused change, ends here as a message.
void guardedRun(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// An invalid QColor means "leave this part alone", so a caller can change just the text or just
// the fill. The fill goes to three palette roles because labels, edits and check boxes take their
// background from different ones.
void colour(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::Base, background);
        p.setColor(QPalette::Button, background);
    }
    if (text.isValid()) {
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
    }
    w->setPalette(p);
}

// The checked state is stored as 1 and the unchecked one as 0, the values that showDailyTexts()
// and the monthly hooks work with when they read or set the flag.
TDBCheckBox* flagBox(QWidget* parent, const char* name, TDataSource* source, const char* field, const QString& caption)
{
    auto* c = new TDBCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(caption);
    c->setValueChecked(QStringLiteral("1"));
    c->setValueUnchecked(QStringLiteral("0"));
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    return c;
}

TDBEdit* edit(QWidget* parent, const char* name, TDataSource* source, const char* field)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    return e;
}

TDBText* text(QWidget* parent, const char* name, TDataSource* source, const char* field)
{
    auto* t = new TDBText(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setDataSource(source);
    t->setDataField(QString::fromLatin1(field));
    return t;
}

// A width of zero or less leaves the size to the layout; a positive one fixes it, which keeps the
// column titles and the cells below them in line.
QLabel* label(QWidget* parent, const QString& caption, int width = -1)
{
    auto* l = new QLabel(caption, parent);
    if (width > 0)
        l->setFixedWidth(width);
    return l;
}

// Gives a borrowed pointer that the data module keeps owning, or null while there is no data
// module.
TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

} // namespace

// The order matters: queries first, then the data sources over them, then the hooks and the timer,
// and the panel last, because buildPanel() binds its controls to those sources.
TCSB_Dotace_PodleOsob::TCSB_Dotace_PodleOsob(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPrehledPracovnichPomeruBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(listCaption());
    HelpContext = 16950;
    auto query = [](const char* name, const QString& sql) {
        auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
        q->setConnection(connection());
        q->SQL().setText(sql);
        return q;
    };
    QL_Obdobi = query("QL_Obdobi",
        QStringLiteral("SELECT PocatekObdobi, KonecObdobi, Popis, Uzavreno FROM Obdobi WHERE Aplikace = :PARApplicationID "
                       "ORDER BY PocatekObdobi DESC"));
    QL_Obdobi->LockType = ltReadOnly;
    // These three columns together identify one employment. Both claim queries share the
    // condition, so reload() can bind them with one helper.
    const QString employment
        = QStringLiteral("RC = :RC AND OsobniCislo = :OsobniCislo AND DatumNastupu = :DatumNastupu");
    // Both bounds are inclusive, so the first and the last day of the period belong to the list.
    // The order by day is what makes Next and Prior in moveDay() step through the calendar.
    Q_DenniDotace = query("Q_DenniDotace",
        QStringLiteral("SELECT * FROM DenniDotace WHERE %1 AND Den >= :Od AND Den <= :Do ORDER BY Den").arg(employment));
    Q_MesicniDotace = query(
        "Q_MesicniDotace", QStringLiteral("SELECT * FROM MesicniDotace WHERE %1 AND Obdobi = :Obdobi").arg(employment));
    DS_Obdobi = std::make_unique<TDataSource>(QL_Obdobi.get());
    DS_DenniDotace = std::make_unique<TDataSource>(Q_DenniDotace.get());
    DS_MesicniDotace = std::make_unique<TDataSource>(Q_MesicniDotace.get());
    // Starts without a dataset; reload() points it at the query in use, or at none.
    DS_Navigator = std::make_unique<TDataSource>(nullptr);

    // A period closed after the window opened is refused too: the period
    // row is asked at the moment of the change.
    auto guard = [this](TCustomADODataSet&) { guardClosedPeriod(); };
    Q_DenniDotace->BeforeEdit = guard;
    Q_MesicniDotace->BeforeEdit = guard;
    Q_MesicniDotace->BeforeInsert = guard;
    // When no monthly claim is stored for the period, the query opens empty and a claim is entered
    // as a new row. The row gets the key of the selected employment and the first day of the
    // period, the same value reload() binds to :Obdobi, so the next reload finds it. The counts
    // and the flag start at 0 instead of null.
    Q_MesicniDotace->OnNewRecord = [this](TCustomADODataSet& ds) {
        TCustomADODataSet* pp = mainDataSet();
        TDateTime first = 0, last = 0;
        chosenPeriod(first, last);
        ds.FieldByName(QStringLiteral("RC")).setValue(pp->FieldByName(QStringLiteral("RC")).Value());
        ds.FieldByName(QStringLiteral("OsobniCislo")).setValue(pp->FieldByName(QStringLiteral("OsobniCislo")).Value());
        ds.FieldByName(QStringLiteral("DatumNastupu")).setValue(pp->FieldByName(QStringLiteral("DatumNastupu")).Value());
        ds.FieldByName(QStringLiteral("Obdobi")).setAsDateTime(first);
        ds.FieldByName(QStringLiteral("Pocet")).setAsInteger(0);
        ds.FieldByName(QStringLiteral("Pocet_Puvodni")).setAsInteger(0);
        ds.FieldByName(QStringLiteral("PouzitUpravenyNarok")).setAsInteger(0);
    };
    // Stamps the user and the time only when the count or the flag changed; a post that alters
    // just the note keeps the earlier stamp.
    Q_MesicniDotace->BeforePost = [](TCustomADODataSet& ds) {
        auto changed = [&](const char* name) {
            TField& f = ds.FieldByName(QString::fromLatin1(name));
            const QVariant old = f.OldValue();
            // A new row counts as changed. Otherwise a switch between null and a value counts, and
            // numbers are compared only when the new one is not null: 5 to 5 is no change, 5 to 6
            // is one, and null to 0 is one too.
            return ds.State() == dsInsert || old.isNull() != f.IsNull() || (!f.IsNull() && old.toInt() != f.AsInteger());
        };
        if (!changed("Pocet") && !changed("PouzitUpravenyNarok"))
            return;
        TAbstractDataModule* dm = MainDataModule();
        // Without a data module or its security object the name is stored as an empty string.
        ds.FieldByName(QStringLiteral("KdoUpravil"))
            .setAsString(dm && dm->security ? dm->security->userName : QString());
        ds.FieldByName(QStringLiteral("datumCasUpravy")).setAsDateTime(Now());
    };

    // Single shot, and each start() begins the 800 ms anew. Moves at 0, 300 and 600 ms therefore
    // give one reload at about 1400 ms, not three.
    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    RefreshTimer->setInterval(800);
    RefreshTimer->setSingleShot(true);
    connect(RefreshTimer, &QTimer::timeout, this, [this] { guardedRun([this] { RefreshTimerTimer(); }); });
    buildPanel();
}

// The child widgets are deleted by the Qt base class, after the members of this class are gone.
// The controls must let go of the data sources here, or they would hold pointers to destroyed
// objects while they are torn down. The paint handler goes as well, since it captures this and
// reads the daily query.
TCSB_Dotace_PodleOsob::~TCSB_Dotace_PodleOsob()
{
    RefreshTimer->stop();
    DBLCB_Obdobi->setListSource(nullptr);
    DBCG_DenniDotace->OnPaintPanel = nullptr;
    for (TDBControl* c : std::initializer_list<TDBControl*> { DBCB_Nemenit, DBE_Narok, DBE_Poznamka, DBE_Pocet,
             DBE_MesicniPoznamka, DBT_PocetPuvodni, DBT_KdoUpravil, DBT_DatumCasUpravy, DBCB_MesicniNemenit })
        c->setDataSource(nullptr);
    DBCG_DenniDotace->setDataSource(nullptr);
}

QString TCSB_Dotace_PodleOsob::listCaption() const
{
    return QStringLiteral("Dotace podle osob");
}

// The title is set again after the base step, so that this caption stands whatever that step puts
// there.
void TCSB_Dotace_PodleOsob::CreateCustom()
{
    TPrehledPracovnichPomeruBrowser::CreateCustom();
    setWindowTitle(listCaption());
}

// Builds the period selector with the navigator and the settlement button, then one frame for
// daily claims and one for the monthly claim. Both frames exist from the start and reload() only
// switches their visibility.
void TCSB_Dotace_PodleOsob::buildPanel()
{
    PanelDotace = new QFrame(this);
    PanelDotace->setObjectName(QStringLiteral("PanelDotace"));
    PanelDotace->setMinimumWidth(380);
    auto* panel = new QVBoxLayout(PanelDotace);

    auto* top = new QHBoxLayout;
    top->addWidget(label(PanelDotace, QStringLiteral("Období")));
    DBLCB_Obdobi = new TDBLookupComboBox(PanelDotace);
    DBLCB_Obdobi->setObjectName(QStringLiteral("DBLCB_Obdobi"));
    DBLCB_Obdobi->setListSource(DS_Obdobi.get());
    DBLCB_Obdobi->setKeyField(QStringLiteral("PocatekObdobi"));
    DBLCB_Obdobi->setListField(QStringLiteral("Popis"));
    connect(DBLCB_Obdobi, &TDBLookupControl::Click, this, [this] { guardedRun([this] { DBLCB_ObdobiClick(); }); });
    top->addWidget(DBLCB_Obdobi, 1);
    // The record navigator over the claims shown.
    auto navigate = [this](const char* name, const QString& caption, void (TCustomADODataSet::*move)()) {
        auto* b = new QToolButton(PanelDotace);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        connect(b, &QToolButton::clicked, this, [this, move] {
            guardedRun([this, move] {
                // The dataset is looked up at the moment of the click, because reload() swaps it
                // between the daily and the monthly query. With none set, or a closed one, the
                // click does nothing.
                if (TCustomADODataSet* ds = DS_Navigator->DataSet(); ds && ds->Active())
                    (ds->*move)();
            });
        });
        return b;
    };
    NB_First = navigate("NB_First", QStringLiteral("|<"), &TCustomADODataSet::First);
    NB_Prior = navigate("NB_Prior", QStringLiteral("<"), &TCustomADODataSet::Prior);
    NB_Next = navigate("NB_Next", QStringLiteral(">"), &TCustomADODataSet::Next);
    NB_Last = navigate("NB_Last", QStringLiteral(">|"), &TCustomADODataSet::Last);
    for (QToolButton* b : { NB_First, NB_Prior, NB_Next, NB_Last })
        top->addWidget(b);
    B_Vyuctovani = new QPushButton(QStringLiteral("Vyúčtování"), PanelDotace);
    B_Vyuctovani->setObjectName(QStringLiteral("B_Vyuctovani"));
    B_Vyuctovani->setToolTip(QStringLiteral("Provede vyůčtování aktuální osoby"));
    connect(B_Vyuctovani, &QPushButton::clicked, this, [this] { guardedRun([this] { B_VyuctovaniClick(); }); });
    top->addWidget(B_Vyuctovani);
    panel->addLayout(top);
    // Bound to the data source of the employment list, not to a claim query, so the name follows
    // the selected row at once, ahead of the delayed reload.
    DBT_PrijmeniAJmeno = text(PanelDotace, "DBT_PrijmeniAJmeno", DataSource, "PrijmeniAJmeno");
    QFont bold = DBT_PrijmeniAJmeno->font();
    bold.setBold(true);
    DBT_PrijmeniAJmeno->setFont(bold);
    panel->addWidget(DBT_PrijmeniAJmeno);

    // ---- daily claims
    PanelDenni = new QFrame(PanelDotace);
    PanelDenni->setObjectName(QStringLiteral("PanelDenni"));
    auto* daily = new QVBoxLayout(PanelDenni);
    daily->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QHBoxLayout;
    titles->setContentsMargins(2, 0, 2, 0);
    titles->addWidget(label(PanelDenni, QStringLiteral("Den"), 64));
    titles->addWidget(label(PanelDenni, QStringLiteral("(Původní)"), 64));
    titles->addWidget(label(PanelDenni, QStringLiteral("Nárok -->"), 60));
    titles->addWidget(label(PanelDenni, QStringLiteral("Neměnit"), 56));
    titles->addWidget(label(PanelDenni, QStringLiteral("Poznámka")), 1);
    daily->addLayout(titles);
    // This holder takes whatever height the layout gives, while the grid inside is sized by hand
    // to whole rows. Its resize events reach eventFilter(), which calls adjustVisibleRows(). The
    // minimum height leaves room for the one row the grid keeps even when there are no claims.
    PanelDenniMrizka = new QWidget(PanelDenni);
    PanelDenniMrizka->setObjectName(QStringLiteral("PanelDenniMrizka"));
    PanelDenniMrizka->setMinimumHeight(kRowHeight);
    PanelDenniMrizka->installEventFilter(this);
    daily->addWidget(PanelDenniMrizka, 1);
    DBCG_DenniDotace = new TDBCtrlGrid(PanelDenniMrizka);
    DBCG_DenniDotace->setObjectName(QStringLiteral("DBCG_DenniDotace"));
    DBCG_DenniDotace->setPanelHeight(kRowHeight);
    // The cells exist once, on the panel of the grid, and serve for every day drawn. That is why
    // paintDailyPanel() has to set their texts and colours again for each row.
    QWidget* row = DBCG_DenniDotace->Panel();
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(2, 0, 2, 0);
    cells->setSpacing(4);
    L_Den = label(row, QString(), 24);
    L_Den->setObjectName(QStringLiteral("L_Den"));
    L_DenVTydnu = label(row, QString(), 36);
    L_DenVTydnu->setObjectName(QStringLiteral("L_DenVTydnu"));
    L_Puvodni = label(row, QString(), 64);
    L_Puvodni->setObjectName(QStringLiteral("L_Puvodni"));
    DBE_Narok = edit(row, "DBE_Narok", DS_DenniDotace.get(), "narok_PocetDotaciUpraveny");
    DBE_Narok->setFixedWidth(56);
    DBCB_Nemenit = flagBox(row, "DBCB_Nemenit", DS_DenniDotace.get(), "pouzitUpravenyNarok", QString());
    DBCB_Nemenit->setFixedWidth(56);
    // Without this the check box would not paint its own background, and the highlight or weekend
    // fill from paintDailyPanel() would not show behind it.
    DBCB_Nemenit->setAutoFillBackground(true);
    DBE_Poznamka = edit(row, "DBE_Poznamka", DS_DenniDotace.get(), "Poznamka");
    for (QWidget* w : std::initializer_list<QWidget*> { L_Den, L_DenVTydnu, L_Puvodni, DBE_Narok, DBCB_Nemenit })
        cells->addWidget(w);
    cells->addWidget(DBE_Poznamka, 1);
    // The usual height of an edit is more than a row of 16 pixels, so it is forced to fit.
    for (QWidget* w : std::initializer_list<QWidget*> { DBE_Narok, DBE_Poznamka })
        w->setFixedHeight(kRowHeight);
    DBCG_DenniDotace->setDataSource(DS_DenniDotace.get());
    DBCG_DenniDotace->OnPaintPanel
        = [this](TDBCtrlGrid*, int index, QWidget* p, bool current) { paintDailyPanel(index, p, current); };
    // The three labels are plain ones without a field of their own, so they are refilled whenever
    // the data source reports a change.
    DS_DenniDotace->OnDataChange.add([this](TDataSource&, TField*) { showDailyTexts(); });
    // The filter gives Up and Down the meaning of previous and next day. The note edit is not
    // among the watched widgets, so those keys keep their normal effect there.
    for (QWidget* w : std::initializer_list<QWidget*> { DBCG_DenniDotace, DBE_Narok, DBCB_Nemenit })
        w->installEventFilter(this);
    auto* total = new QHBoxLayout;
    total->addWidget(label(PanelDenni, QStringLiteral("Počet dotací celkem:")));
    L_PocetCelkem = label(PanelDenni, QString());
    L_PocetCelkem->setObjectName(QStringLiteral("L_PocetCelkem"));
    total->addWidget(L_PocetCelkem, 1);
    daily->addLayout(total);
    panel->addWidget(PanelDenni, 1);

    // ---- monthly claim
    PanelMesicni = new QFrame(PanelDotace);
    PanelMesicni->setObjectName(QStringLiteral("PanelMesicni"));
    auto* monthly = new QFormLayout(PanelMesicni);
    DBE_Pocet = edit(PanelMesicni, "DBE_Pocet", DS_MesicniDotace.get(), "Pocet");
    monthly->addRow(QStringLiteral("Nárok"), DBE_Pocet);
    DBT_PocetPuvodni = text(PanelMesicni, "DBT_PocetPuvodni", DS_MesicniDotace.get(), "Pocet_Puvodni");
    monthly->addRow(QStringLiteral("Původní nárok"), DBT_PocetPuvodni);
    DBCB_MesicniNemenit = flagBox(PanelMesicni, "DBCB_MesicniNemenit", DS_MesicniDotace.get(), "PouzitUpravenyNarok",
        QStringLiteral("Neměnit"));
    monthly->addRow(QString(), DBCB_MesicniNemenit);
    DBE_MesicniPoznamka = edit(PanelMesicni, "DBE_MesicniPoznamka", DS_MesicniDotace.get(), "Poznamka");
    monthly->addRow(QStringLiteral("Poznámka"), DBE_MesicniPoznamka);
    auto* changedBy = new QHBoxLayout;
    DBT_KdoUpravil = text(PanelMesicni, "DBT_KdoUpravil", DS_MesicniDotace.get(), "KdoUpravil");
    DBT_DatumCasUpravy = text(PanelMesicni, "DBT_DatumCasUpravy", DS_MesicniDotace.get(), "datumCasUpravy");
    changedBy->addWidget(DBT_KdoUpravil);
    changedBy->addWidget(DBT_DatumCasUpravy, 1);
    monthly->addRow(QStringLiteral("Upravil"), changedBy);
    panel->addWidget(PanelMesicni);
    panel->addStretch(0);

    // Neither frame is shown until reload() knows the rule of the employment.
    PanelDenni->hide();
    PanelMesicni->hide();
    TreeSplitter->addWidget(PanelDotace);
    // Index 2 means this panel as long as the base list has put exactly two widgets into the
    // splitter before it. The factor 0 leaves extra width to the others.
    TreeSplitter->setStretchFactor(2, 0);
}

// The period is chosen before the base class initializes the list, so a reload that follows from
// it already finds one. With no periods at all the key stays unset, chosenPeriod() returns false
// and the panel remains hidden.
void TCSB_Dotace_PodleOsob::initializeBrowser()
{
    QL_Obdobi->Parameters().ParamByName(QStringLiteral("PARApplicationID")).Value
        = TAbstractDataModule::getApplicationID();
    QL_Obdobi->Open();
    if (!QL_Obdobi->IsEmpty()) {
        TMainDataModule* dm = MainDM();
        const TDateTime current = dm && dm->period ? dm->period->firstDay() : 0;
        if (!QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), QVariant(QDateTimeFromDateTime(current))))
            QL_Obdobi->Last();
        // The key is taken from the row the query stands on, so it is a value that the list really
        // contains.
        DBLCB_Obdobi->setKeyValue(QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).Value());
    }
    L_PocetCelkem->clear();
    TPrehledPracovnichPomeruBrowser::initializeBrowser();
}

void TCSB_Dotace_PodleOsob::afterScrollAction()
{
    TPrehledPracovnichPomeruBrowser::afterScrollAction();
    // Fast scrolling reloads once, after the last move.
    RefreshTimer->start();
}

void TCSB_Dotace_PodleOsob::RefreshTimerTimer()
{
    RefreshTimer->stop();
    reload();
}

void TCSB_Dotace_PodleOsob::DBLCB_ObdobiClick()
{
    reload();
}

// Needs a selected employment and passes on its three key values, but not the chosen period. The
// reload at the end shows the claims as they are stored after the settlement.
void TCSB_Dotace_PodleOsob::B_VyuctovaniClick()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // The settlement reads the claims as stored.
    if (!postPendingClaims())
        return;
    VyuctujPracovniPomerSeSeznamemChyb(connection(), ds->FieldByName(QStringLiteral("RC")).AsString(),
        ds->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
        ds->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
    reload();
}

// Picks the day for which the subsidy rule is asked: the later of the period start and the entry,
// but not past the period end, with times of day dropped. For a period of 1 to 31 March, an entry
// on 5 January gives 1 March, one on 10 March gives 10 March and one on 4 April gives 31 March.
TDateTime TCSB_Dotace_PodleOsob::referenceDay(TDateTime periodFirst, TDateTime periodLast, TDateTime entry)
{
    TDateTime day = std::max(EncodeDateTime(DateOf(periodFirst)), EncodeDateTime(DateOf(entry)));
    return std::min(day, EncodeDateTime(DateOf(periodLast)));
}

// Rule 1 is claimed by the month, rules 2 and 3 by the day. With any other number reload() hides
// both frames and opens no claim query.
TCSB_Dotace_PodleOsob::TPanelKind TCSB_Dotace_PodleOsob::panelKindOfRule(int rule)
{
    switch (rule) {
    case 1:
        return pkMonthly;
    case 2:
    case 3:
        return pkDaily;
    default:
        return pkNone;
    }
}

// Returns false and leaves both arguments untouched when the period list is closed, nothing is
// chosen or the key is not in the list. On success it also moves the cursor of QL_Obdobi to the
// chosen period.
bool TCSB_Dotace_PodleOsob::chosenPeriod(TDateTime& first, TDateTime& last)
{
    const QVariant key = DBLCB_Obdobi->KeyValue();
    if (!QL_Obdobi->Active() || !key.isValid() || key.isNull())
        return false;
    if (!QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), key))
        return false;
    first = QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime();
    last = QL_Obdobi->FieldByName(QStringLiteral("KonecObdobi")).AsDateTime();
    return true;
}

// Works by throwing, so that the edit or insert which called the hook does not go on. The state is
// asked through the connection and not read from the Uzavreno column, which is only as fresh as
// the opened list. Without a chosen period nothing is thrown.
void TCSB_Dotace_PodleOsob::guardClosedPeriod()
{
    TDateTime first = 0, last = 0;
    if (chosenPeriod(first, last) && JeUzavreneObdobi(connection(), first))
        throw Exception(kClosed);
}

// Text still being typed is first written from the edits to their fields, as otherwise the post
// would miss it. Then each query in edit or insert state is posted. On an error the message is
// shown and false returned; callers must then stop, so that the unsaved input is neither closed
// nor left behind.
bool TCSB_Dotace_PodleOsob::postPendingClaims()
{
    try {
        for (TDBEdit* e : { DBE_Narok, DBE_Poznamka, DBE_Pocet, DBE_MesicniPoznamka })
            e->UpdateRecord();
        for (TADOQuery* q : { Q_DenniDotace.get(), Q_MesicniDotace.get() })
            if (q->Active() && (q->State() == dsEdit || q->State() == dsInsert))
                q->Post();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
    return true;
}

void TCSB_Dotace_PodleOsob::closeClaims()
{
    Q_DenniDotace->Close();
    Q_MesicniDotace->Close();
}

// Closes both claim queries and resets the navigator and the panel kind before anything can return
// early, so no state of the previous employment survives. Only then is the new choice read and one
// query opened.
void TCSB_Dotace_PodleOsob::reload()
{
    // A claim typed for the employment or period shown is stored first; a
    // failed post keeps the panel as it is.
    if (!postPendingClaims())
        return;
    TWaitCursor hourglass;
    closeClaims();
    DS_Navigator->setDataSet(nullptr);
    panelKind = pkNone;
    TDateTime first = 0, last = 0;
    TCustomADODataSet* pp = mainDataSet();
    if (!chosenPeriod(first, last) || !pp || !pp->Active() || pp->IsEmpty()) {
        PanelDenni->hide();
        PanelMesicni->hide();
        return;
    }
    // Counts only the reloads that got as far as a selected employment and period, not those that
    // ended by hiding the panel.
    ++reloadCount;
    const QString rc = pp->FieldByName(QStringLiteral("RC")).AsString();
    const QString oc = pp->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    const TDateTime entry = pp->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    // The rule is asked for a single day, so one kind of panel holds for the whole period even if
    // the rule changes within it.
    const int rule = Get_PravidloDotace(connection(), rc, oc, entry, referenceDay(first, last, entry));
    panelKind = panelKindOfRule(rule);
    // Sets the part of the parameters that is common to the daily, the monthly and the sum query;
    // the period is added by each branch.
    auto bind = [&](TADOQuery& q) {
        q.Parameters().ParamByName(QStringLiteral("RC")).Value = rc;
        q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = oc;
        q.Parameters().ParamByName(QStringLiteral("DatumNastupu")).Value = QDateTimeFromDateTime(entry);
    };
    if (panelKind == pkMonthly) {
        bind(*Q_MesicniDotace);
        Q_MesicniDotace->Parameters().ParamByName(QStringLiteral("Obdobi")).Value = QDateTimeFromDateTime(first);
        Q_MesicniDotace->Open();
        PanelMesicni->show();
        PanelDenni->hide();
        DS_Navigator->setDataSet(Q_MesicniDotace.get());
    } else if (panelKind == pkDaily) {
        // The controls are cut off while the query is opened and bound. The small guard object
        // switches the source on again at the end of this branch, also when Open() throws;
        // otherwise the grid would stay dead after an error.
        DS_DenniDotace->Enabled = false;
        struct TEnable {
            TDataSource* s;
            ~TEnable() { s->Enabled = true; }
        } enable { DS_DenniDotace.get() };
        PanelDenni->show();
        PanelMesicni->hide();
        DS_Navigator->setDataSet(Q_DenniDotace.get());
        bind(*Q_DenniDotace);
        Q_DenniDotace->Parameters().ParamByName(QStringLiteral("Od")).Value = QDateTimeFromDateTime(first);
        Q_DenniDotace->Parameters().ParamByName(QStringLiteral("Do")).Value = QDateTimeFromDateTime(last);
        Q_DenniDotace->Open();
        // The total comes from the database over the same employment and days as the list. The
        // label is set only here, so an edited claim shows in it after the next reload.
        TADOQuery sum;
        sum.setConnection(connection());
        sum.SQL().setText(QStringLiteral("SELECT SUM(narok_PocetDotaciUpraveny) AS Pocet FROM DenniDotace WHERE RC = "
                                         ":RC AND OsobniCislo = :OsobniCislo AND DatumNastupu = :DatumNastupu AND Den "
                                         ">= :Od AND Den <= :Do"));
        bind(sum);
        sum.Parameters().ParamByName(QStringLiteral("Od")).Value = QDateTimeFromDateTime(first);
        sum.Parameters().ParamByName(QStringLiteral("Do")).Value = QDateTimeFromDateTime(last);
        sum.Open();
        TField& total = sum.FieldByName(QStringLiteral("Pocet"));
        // SUM over no rows gives null, which is shown as 0.
        L_PocetCelkem->setText(total.IsNull() ? QStringLiteral("0") : QString::number(total.AsInteger()));
    } else {
        PanelDenni->hide();
        PanelMesicni->hide();
    }
    // Stands apart from the branch above because the guard there has to enable the data source
    // first; only then can the grid be sized and redrawn with data.
    if (panelKind == pkDaily) {
        adjustVisibleRows();
        DBCG_DenniDotace->Refresh();
    }
}

// Shows as many whole rows as fit, but no more than there are claims and at least one. A holder
// 100 pixels high has room for 100 / 16 = 6 rows; with 4 claims the grid gets 4 rows and 64
// pixels. While the query is closed only the height decides.
void TCSB_Dotace_PodleOsob::adjustVisibleRows()
{
    int rows = PanelDenniMrizka->height() / kRowHeight;
    if (Q_DenniDotace->Active())
        rows = std::min(rows, Q_DenniDotace->RecordCount());
    DBCG_DenniDotace->setRowCount(std::max(1, rows));
    DBCG_DenniDotace->resize(PanelDenniMrizka->width(), DBCG_DenniDotace->RowCount() * kRowHeight);
}

bool TCSB_Dotace_PodleOsob::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelDenniMrizka && event->type() == QEvent::Resize) {
        adjustVisibleRows();
    } else if (event->type() == QEvent::KeyPress && Q_DenniDotace->Active()
        && (watched == DBCG_DenniDotace || watched == DBE_Narok || watched == DBCB_Nemenit)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            guardedRun([this, key] { moveDay(key->key() == Qt::Key_Down); });
            // The key is reported as handled, so the edit, the check box or the grid does not act
            // on it a second time. Resize events, in contrast, go on to the base class.
            return true;
        }
    }
    return TPrehledPracovnichPomeruBrowser::eventFilter(watched, event);
}

// The day being left is stored first, and if that fails the cursor stays on it. The focus always
// ends in the claim edit, so a user can type the claims of successive days with the arrow keys
// alone.
void TCSB_Dotace_PodleOsob::moveDay(bool forward)
{
    if (!postPendingClaims())
        return;
    if (forward)
        Q_DenniDotace->Next();
    else
        Q_DenniDotace->Prior();
    DBE_Narok->setFocus();
}

// Reads the row on which the daily query stands, so it serves both the data change event and the
// painting of each row. With no row the labels are emptied, so the previous employment's day does
// not linger.
void TCSB_Dotace_PodleOsob::showDailyTexts()
{
    if (!Q_DenniDotace->Active() || Q_DenniDotace->IsEmpty()) {
        for (QLabel* l : { L_Den, L_DenVTydnu, L_Puvodni })
            l->clear();
        return;
    }
    const TDateTime day = Q_DenniDotace->FieldByName(QStringLiteral("Den")).AsDateTime();
    L_Den->setText(FormatDateTime(QStringLiteral("d."), day));
    L_DenVTydnu->setText(FormatDateTime(QStringLiteral("ddd"), day));
    // The imported claim stands beside the one in use only while that was set by hand.
    TField& flag = Q_DenniDotace->FieldByName(QStringLiteral("pouzitUpravenyNarok"));
    // With an imported claim of 1 changed by hand to 0, the flag is 1 and the label shows 1 beside
    // the edit. With the flag 0 or null it stays blank.
    L_Puvodni->setText(!flag.IsNull() && flag.AsInteger() == 1
            ? Q_DenniDotace->FieldByName(QStringLiteral("narok_PocetDotaci")).AsString()
            : QString());
}

// Colours the shared cells for one row. What one row sets would carry over to the next, so both
// the branch for the current row and the one for the others set the labels, the check box and the
// edits in full.
void TCSB_Dotace_PodleOsob::paintDailyPanel(int, QWidget* panel, bool current)
{
    showDailyTexts();
    const QPalette system = palette();
    if (current) {
        const QColor highlight = system.color(QPalette::Highlight);
        const QColor highlightText = system.color(QPalette::HighlightedText);
        for (QLabel* l : { L_Den, L_DenVTydnu, L_Puvodni })
            colour(l, QColor(), highlightText);
        colour(DBCB_Nemenit, highlight, highlightText);
        for (TDBEdit* e : { DBE_Narok, DBE_Poznamka })
            colour(e, system.color(QPalette::Base), system.color(QPalette::Text));
        return;
    }
    const QColor windowText = system.color(QPalette::WindowText);
    for (QLabel* l : { L_Den, L_DenVTydnu, L_Puvodni })
        colour(l, QColor(), windowText);
    const QDate day = DateOf(Q_DenniDotace->FieldByName(QStringLiteral("Den")).AsDateTime());
    // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday; an invalid date
    // gives 0 and counts as a working day.
    const bool weekend = day.dayOfWeek() >= 6;
    // Other rows keep the grid's colour, also in what a weekend row before them changed.
    const QColor fill = weekend ? QColor(192, 192, 192) : system.color(QPalette::Base);
    colour(panel, fill, QColor());
    colour(DBCB_Nemenit, fill, windowText);
    // The edits keep the normal colours on weekends too, so the fields for typing stand out from
    // the grey row.
    for (TDBEdit* e : { DBE_Narok, DBE_Poznamka })
        colour(e, system.color(QPalette::Base), system.color(QPalette::Text));
}
