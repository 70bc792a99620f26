/*
 * Lists a chosen diner's uncancelled orders and lets the operator cancel one or move it to another
 * person. NactiObjednavkyOsoby fills Q_ObjednaneJidlo for the chosen diner and days, and both
 * operations act on that query's current row. A move cancels the source order and inserts a new
 * one for the target inside ZmenObjednavkyOsoby. The list may be out of date by the time the
 * operator acts, so the cancelling call has the last word on whether the meal was dispensed, and
 * the list is read again before a refusal is reported.
 */
#include "terminals/ui/F_ManualniZmenaObjednavky.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Gives null when there is no main data module.
TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// Reads the list's current row, so the person must have been looked up in that list just before.
QString jmeno(TADOQuery& list)
{
    return list.FieldByName(QStringLiteral("prijmeni")).AsString() + QLatin1Char(' ')
        + list.FieldByName(QStringLiteral("jmeno")).AsString();
}

} // namespace

// Queries are only prepared here. FormShow loads them once the day is known, because both the
// orders and the list of target persons depend on it.
TForm_ManualniZmenaObjednavky::TForm_ManualniZmenaObjednavky(QWidget* AOwner, TDateTime ADatum, const QString& ARC,
    const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ATypDennihoJidla, int ACisloNabidky)
    : TManualniOperaceForm(AOwner, ARC, AOsobniCislo, ADatumNastupu)
    , fDatum(ADatum)
    , fTypDennihoJidla(ATypDennihoJidla)
    , fCisloNabidky(ACisloNabidky)
{
    setWindowTitle(_(QStringLiteral("Manuální změna objednávky jídla")));
    HeaderPanel->setText(windowTitle());
    HelpContext = 15700;

    Q_ObjednaneJidlo = createDataSet<TADOQuery>(QStringLiteral("Q_ObjednaneJidlo"));
    Q_ObjednaneJidlo->CursorLocation = clUseClient;
    Q_ObjednaneJidlo->CursorType = ctStatic;
    Q_ObjednaneJidlo->LockType = ltReadOnly;
    Q_ObjednaneJidlo->setConnection(connection());
    // Each target combo gets its own query and source, and the click handlers keep the two choices
    // equal.
    QL_Osoby_Prevest = vytvorSeznamOsob("QL_Osoby_Prevest");
    QL_Osoby_Prevest_osc = vytvorSeznamOsob("QL_Osoby_Prevest_osc");
    m_objednavky = std::make_unique<TDataSource>(Q_ObjednaneJidlo);
    m_prevest = std::make_unique<TDataSource>(QL_Osoby_Prevest);
    m_prevestOsc = std::make_unique<TDataSource>(QL_Osoby_Prevest_osc);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, ClientPanel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    L_Krok1 = label("L_Krok1", _(QStringLiteral("1. Vyberte datum a strávníka")));
    L_Krok2 = label("L_Krok2", _(QStringLiteral("2. Vyberte objednávku strávníka")));
    L_Krok3 = label("L_Krok3", _(QStringLiteral("3. Proveďte požadovanou změnu")));
    L_Nebo = label("L_Nebo", _(QStringLiteral("nebo")));
    for (QLabel* l : { L_Krok1, L_Krok2, L_Krok3 }) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    DTP_Date = new TDateTimePicker(ClientPanel);
    DTP_Date->setObjectName(QStringLiteral("DTP_Date"));
    CB_VsechnyObjednavkyZObdobi = new QCheckBox(
        _(QStringLiteral("Zobrazit všechny objednávky v aktuálním zpracovávaném období")), ClientPanel);
    CB_VsechnyObjednavkyZObdobi->setObjectName(QStringLiteral("CB_VsechnyObjednavkyZObdobi"));
    CB_VsechnyObjednavkyZObdobi->setChecked(false);

    DBG_Jidelnicek = new TDBGrid(ClientPanel);
    DBG_Jidelnicek->setObjectName(QStringLiteral("DBG_Jidelnicek"));
    DBG_Jidelnicek->setOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect
        | dgAlwaysShowSelection);
    DBG_Jidelnicek->setReadOnly(true);
    // The field names must match the columns of the SELECT in NactiObjednavkyOsoby, letter case
    // aside. Titles hold Czech letters and are therefore decoded as UTF-8, while Latin-1 is enough
    // for the names.
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = { { "Den", "Datum", 80 }, { "popisRefekty", "Refekta", 140 }, { "popisTypuJidla", "Typ jídla", 110 },
        { "cisloNabidky", "Číslo nabídky", 90 }, { "popisNabidky", "Popis nabídky", 260 } };
    for (const auto& col : columns) {
        TColumn* c = DBG_Jidelnicek->Columns().Add();
        c->setFieldName(QString::fromLatin1(col.field));
        c->setTitleCaption(_(QString::fromUtf8(col.title)));
        c->setWidth(col.width);
    }
    DBG_Jidelnicek->setDataSource(m_objednavky.get());

    DBLCB_Osoba_Prevest = vytvorComboOsob("DBLCB_Osoba_Prevest", m_prevest.get(), 0, ClientPanel);
    DBLCB_Osoba_Prevest_osc = vytvorComboOsob("DBLCB_Osoba_Prevest_osc", m_prevestOsc.get(), 1, ClientPanel);

    // Adding the action to the form itself is what makes its shortcut work in the window, whether
    // or not a button shows it.
    auto action = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    A_ZrusitObjednavku = action("A_ZrusitObjednavku", _(QStringLiteral("Zrušit objednávku")),
        _(QStringLiteral("Smazat vybranou objednávku jídla...")));
    A_PrevestObjednavkuNaJinouOsobu = action(
        "A_PrevestObjednavkuNaJinouOsobu", _(QStringLiteral("Převést objednávku na jinou osobu")), QString());
    A_Zavrit = action("A_Zavrit", _(QStringLiteral("Zavřít")), QString());
    // Esc closes through A_Zavrit here: the base's Storno keeps no key.
    A_Cancel->setShortcut(QKeySequence());
    // Two enabled actions with the same key in one window are ambiguous to Qt, and neither would
    // be triggered, hence the key is taken from one before it is given to the other.
    A_Zavrit->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Zavrit->setShortcutContext(Qt::WindowShortcut);
    connect(A_ZrusitObjednavku, &QAction::triggered, this,
        [this] { run(&TForm_ManualniZmenaObjednavky::A_ZrusitObjednavkuExecute); });
    connect(A_PrevestObjednavkuNaJinouOsobu, &QAction::triggered, this,
        [this] { run(&TForm_ManualniZmenaObjednavky::A_PrevestObjednavkuNaJinouOsobuExecute); });
    connect(A_Zavrit, &QAction::triggered, this, [this] { A_ZavritExecute(); });

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(L_Krok1);
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(_(QStringLiteral("Datum")), ClientPanel));
    dayRow->addWidget(DTP_Date);
    dayRow->addWidget(CB_VsechnyObjednavkyZObdobi, 1);
    layout->addLayout(dayRow);
    layout->addWidget(L_Krok2);
    layout->addWidget(DBG_Jidelnicek, 1);
    layout->addWidget(L_Krok3);
    auto* ops = new QGridLayout;
    ops->addWidget(new QLabel(_(QStringLiteral("Převést na osobu")), ClientPanel), 0, 0);
    ops->addWidget(DBLCB_Osoba_Prevest, 0, 1);
    ops->addWidget(DBLCB_Osoba_Prevest_osc, 0, 2);
    ops->setColumnStretch(1, 3);
    ops->setColumnStretch(2, 1);
    layout->addLayout(ops);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    addActionButtons(row, { A_ZrusitObjednavku });
    row->addWidget(L_Nebo);
    addActionButtons(row, { A_PrevestObjednavkuNaJinouOsobu, A_Zavrit });

    // FormShow sets m_loading while it puts in the starting day; otherwise the orders and target
    // persons would be loaded here and then again by FormShow.
    connect(DTP_Date, &QDateTimeEdit::dateChanged, this, [this] {
        if (!m_loading)
            run(&TForm_ManualniZmenaObjednavky::DTP_DateChange);
    });
    connect(CB_VsechnyObjednavkyZObdobi, &QCheckBox::toggled, this,
        [this] { run(&TForm_ManualniZmenaObjednavky::CB_VsechnyObjednavkyZObdobiClick); });
    connect(DBLCB_Osoba_Prevest, &TDBLookupControl::Click, this, [this] { DBLCB_Osoba_PrevestClick(); });
    connect(DBLCB_Osoba_Prevest_osc, &TDBLookupControl::Click, this, [this] { DBLCB_Osoba_Prevest_oscClick(); });
}

// The data sources are members and are destroyed before the child widgets, which the QWidget
// destructor deletes later. Detaching keeps the grid and the combos from pointing to destroyed
// sources.
TForm_ManualniZmenaObjednavky::~TForm_ManualniZmenaObjednavky()
{
    DBG_Jidelnicek->setDataSource(nullptr);
    DBLCB_Osoba_Prevest->setListSource(nullptr);
    DBLCB_Osoba_Prevest_osc->setListSource(nullptr);
}

int TForm_ManualniZmenaObjednavky::Execute(QWidget* AOwner)
{
    // The empty meal type and the offer number 0 add no condition to the SELECT, so orders of
    // every type and number are listed.
    return Execute(AOwner, 0, QString(), QString(), 0, QString(), 0);
}

int TForm_ManualniZmenaObjednavky::Execute(QWidget* AOwner, TDateTime Datum, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, const QString& TypDennihoJidla, int CisloNabidky)
{
    TForm_ManualniZmenaObjednavky form(AOwner, Datum, RC, OsobniCislo, DatumNastupu, TypDennihoJidla, CisloNabidky);
    return DialogService().execDialog(&form, mrCancel, form.windowTitle());
}

// Common wrapper for the handlers that can throw, as an exception must not pass through Qt's
// signal delivery. EAbort means a silent stop and is caught first, so it shows no message; other
// standard exceptions are shown to the operator.
void TForm_ManualniZmenaObjednavky::run(void (TForm_ManualniZmenaObjednavky::*operation)())
{
    try {
        (this->*operation)();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

TDateTime TForm_ManualniZmenaObjednavky::den() const
{
    return EncodeDateTime(DTP_Date->date());
}

void TForm_ManualniZmenaObjednavky::FormShow()
{
    TWaitCursor hourglass;
    TManualniOperaceForm::FormShow();
    // The handler is muted and the loading is done explicitly below, because dateChanged would not
    // be emitted if the picker already held the starting day.
    m_loading = true;
    DTP_Date->setDate(DateOf(VychoziDen(fDatum)));
    m_loading = false;
    ZmenaDne(den());
    NactiSeznamOsob(*QL_Osoby_Prevest, *QL_Osoby_Prevest_osc, den());
    // Cancelling edits an order, moving also inserts one: each operation
    // asks the rights it uses.
    TAbstractDataModule* dm = MainDataModule();
    const QString table = QStringLiteral("ObjednaneJidlo");
    // Without a data module or its security object the rights count as granted. A user who may
    // edit but not insert gets cancelling enabled and moving disabled.
    const bool edit = !dm || !dm->security || dm->security->getRightTableEdit(table);
    const bool insert = !dm || !dm->security || dm->security->getRightTableInsert(table);
    A_ZrusitObjednavku->setEnabled(edit);
    A_PrevestObjednavkuNaJinouOsobu->setEnabled(edit && insert);
    // Comes last, since it needs the day in the picker and the person chosen by the base form.
    NactiObjednavkyOsoby();
}

void TForm_ManualniZmenaObjednavky::FormHide()
{
    // Open drop-downs are closed without accepting a row, before the queries that feed them are
    // closed.
    for (TDBLookupComboBox* c : { DBLCB_Osoba_Prevest, DBLCB_Osoba_Prevest_osc })
        if (c->ListVisible())
            c->CloseUp(false);
    QL_Osoby_Prevest->Close();
    QL_Osoby_Prevest_osc->Close();
    Q_ObjednaneJidlo->Close();
    TManualniOperaceForm::FormHide();
}

// Builds the SELECT anew from the current diner, days and filters and opens it. It runs after each
// change of these and after each cancel or move, so the grid shows the state in the database.
void TForm_ManualniZmenaObjednavky::NactiObjednavkyOsoby()
{
    TWaitCursor hourglass;
    if (Q_ObjednaneJidlo->Active())
        Q_ObjednaneJidlo->Close();
    TADOConnection* c = connection();
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    // Nobody chosen lists nothing: an operator must not cancel the orders of
    // a diner he did not choose.
    const bool chosen = zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu);
    QString days;
    if (CB_VsechnyObjednavkyZObdobi->isChecked()) {
        auto* dm = dynamic_cast<TMainDataModule*>(MainDataModule());
        // The picker's day is the fallback when no period is loaded: both bounds are then equal
        // and the condition selects that single day. With a loaded period its first and last day
        // are both included.
        TDateTime from = den(), to = den();
        if (dm && dm->period && dm->period->loaded()) {
            from = dm->period->firstDay();
            to = dm->period->lastDay();
        }
        days = QStringLiteral("(p.Den >= %1) AND (p.Den <= %2)")
                   .arg(DB_DateToSQLConst(*c, false, CutTime(from)), DB_DateToSQLConst(*c, false, CutTime(to)));
    } else {
        days = QStringLiteral("(p.Den = %1)").arg(DB_DateToSQLConst(*c, false, den()));
    }
    // o.* brings the ID, the menu item and the time of dispensing that the operations read from
    // the current row. The joins are inner, so an order whose canteen or meal type has no matching
    // row is not listed. When nobody is chosen, %2 becomes a condition that is never true.
    QString sql = QStringLiteral(
        "SELECT o.*, p.Den, p.Refekta, r.Popis AS PopisRefekty, p.TypDennihoJidla, t.Popis AS PopisTypuJidla, "
        "t.BarvaFont, p.CisloNabidky, p.PopisNabidky\n"
        "FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON (p.ID = o.IDPolozkyJidelnicku)\n"
        "JOIN Rozdeleni r ON (r.KodTypuRozdeleni = 8) AND (r.Kod = p.Refekta)\n"
        "JOIN TypDennihoJidla t ON (t.Kod = p.TypDennihoJidla)\n"
        "WHERE (o.RC = :RC) AND (o.OsobniCislo = :OsobniCislo) AND (o.DatumNastupu = %1) AND (o.DatumCasZruseni IS "
        "NULL) AND %2%3")
                      .arg(DB_DateToSQLConst(*c, false, CutTime(DatumNastupu)), chosen ? days : QStringLiteral("(1 = 0)"));
    // The two-argument arg() above has filled %1 and %2, so this call fills %3. It is needed even
    // without a type filter, or a literal %3 would stay in the SQL.
    sql = sql.arg(fTypDennihoJidla.isEmpty() ? QString() : QStringLiteral(" AND (p.TypDennihoJidla = :typ)"));
    if (fCisloNabidky > 0)
        sql += QStringLiteral(" AND (p.CisloNabidky = :cislo)");
    sql += QStringLiteral("\nORDER BY t.Poradi, p.CisloNabidky");
    Q_ObjednaneJidlo->SQL().setText(sql);
    Q_ObjednaneJidlo->Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    Q_ObjednaneJidlo->Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    // The optional parameters exist only when their condition was added to the text, so these
    // tests must stay the same as those used in building it.
    if (!fTypDennihoJidla.isEmpty())
        Q_ObjednaneJidlo->Parameters().ParamByName(QStringLiteral("typ")).Value = fTypDennihoJidla;
    if (fCisloNabidky > 0)
        Q_ObjednaneJidlo->Parameters().ParamByName(QStringLiteral("cislo")).Value = fCisloNabidky;
    // The selected columns are the same for every filter, so fields created at the first load also
    // fit the later ones.
    if (Q_ObjednaneJidlo->FieldCount() == 0)
        if (TAbstractDataModule* dm = MainDataModule())
            dm->createPersistentFields(*Q_ObjednaneJidlo, false);
    Q_ObjednaneJidlo->Open();
}

// Refuses the current row if its period is closed or its meal is already dispensed, and otherwise
// returns its day without the time. The caller must make sure that there is a current row. The
// dispensing test uses the loaded list and is only an early answer; ZrusNevydanouObjednavku
// decides at the time of writing.
TDateTime TForm_ManualniZmenaObjednavky::zkontrolujVybranou()
{
    const TDateTime day = CutTime(Q_ObjednaneJidlo->FieldByName(QStringLiteral("Den")).AsDateTime());
    TADOConnection* c = connection();
    // The message names the period as month and year, so a day in March appears as 03/ followed by
    // the year.
    if (JeUzavreneObdobi(c, day))
        throw Exception(Format(_(QStringLiteral("Pro den %s nelze smazat objednávku stravy, období je uzavřené!")),
            { DateOf(day).toString(QStringLiteral("MM/yyyy")) }));
    if (!Q_ObjednaneJidlo->FieldByName(QStringLiteral("datumCasVydani")).IsNull())
        throw Exception(_(QStringLiteral("Objednávku nelze smazat, jídlo je již vydáno!")));
    return day;
}

void TForm_ManualniZmenaObjednavky::A_ZrusitObjednavkuExecute()
{
    if (!Q_ObjednaneJidlo->Active() || Q_ObjednaneJidlo->IsEmpty())
        return;
    // Checked before the question, so the operator is not asked to confirm something that would
    // then be refused.
    const TDateTime day = zkontrolujVybranou();
    if (!QuestMsg(_(QStringLiteral("Zrušit vybranou objednávku?")), true))
        return;
    TWaitCursor hourglass;
    // An order for a later day needs one confirmation, while one for today or a past day needs a
    // second. If today is the 10th, the 12th asks once, and the 10th and the 9th ask twice, with
    // different wording.
    const TDateTime today = Date();
    if (day == today && !QuestMsg(_(QStringLiteral("Opravdu chcete zrušit objednávku na dnešní den?")), false))
        return;
    if (day < today && !QuestMsg(_(QStringLiteral("Objednávka již propadla. Opravdu ji chcete zrušit?")), false))
        return;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = dm->Connection.get();
    const int id = Q_ObjednaneJidlo->FieldByName(QStringLiteral("ID")).AsInteger();
    // Taken once, so that the cancelled row and the log entry carry the same time.
    const TDateTime now = Now();
    // Guarded: a meal dispensed since the list was read stays dispensed.
    bool zruseno = false;
    // The cancellation and its logging share the transaction, so if the logging throws, the
    // cancellation is rolled back too. When nothing was cancelled, nothing is logged and the
    // commit has no change to keep.
    c->BeginTrans();
    try {
        zruseno = ZrusNevydanouObjednavku(c, id, now);
        if (zruseno)
            dm->DBLogExecute(BoundSQLLogText(c, QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = :cas WHERE ID = :ID"),
                                 { { QStringLiteral("cas"), QDateTimeFromDateTime(now) }, { QStringLiteral("ID"), id } }),
                getDBLogSrcDescription());
        c->CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so that the rethrow below still passes on the original
        // error, which tells the operator more.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    // The list is read again before the throw, so a refused order already shows its current state
    // behind the message.
    NactiObjednavkyOsoby();
    if (!zruseno)
        throw Exception(_(QStringLiteral("Objednávku nelze smazat, jídlo je již vydáno!")));
}

// Returns quietly when there is no order, no diner or no target person. Otherwise it checks the
// order, asks for confirmation, tests the ordering rules for the target, and only then writes.
void TForm_ManualniZmenaObjednavky::A_PrevestObjednavkuNaJinouOsobuExecute()
{
    if (!Q_ObjednaneJidlo->Active() || Q_ObjednaneJidlo->IsEmpty())
        return;
    QString RC, OsobniCislo, cilRC, cilOC;
    TDateTime DatumNastupu = 0, cilDN = 0;
    if (!zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu))
        return;
    // The name has to be taken while the list stands on the person just looked up; the same holds
    // for the target below.
    const QString kdo = jmeno(*QL_Osoby);
    if (!najdiZamestnance(*QL_Osoby_Prevest, DBLCB_Osoba_Prevest->KeyValue(), cilRC, cilOC, cilDN))
        return;
    const QString komu = jmeno(*QL_Osoby_Prevest);
    zkontrolujVybranou();
    if (!QuestMsg(_(QStringLiteral("Převést vybranou objednávku z osoby: ")) + kdo + kLineBreak
                + _(QStringLiteral("na osobu: ")) + komu + QLatin1Char('?'),
            true))
        return;
    QString zprava;
    const int polozka = Q_ObjednaneJidlo->FieldByName(QStringLiteral("IDPolozkyJidelnicku")).AsInteger();
    // The rules are tested for the target person, not for the one giving up the order; zprava
    // receives the reasons. If they are broken, the settings decide: either the move is refused
    // with those reasons, or the operator may confirm it despite them. Without the main data
    // module or its settings, the confirmation is offered.
    if (!KontrolaObjednavaniPolozky(connection(), cilRC, cilOC, zprava, polozka, cilDN)) {
        auto* dm = dynamic_cast<TMainDataModule*>(MainDataModule());
        const bool povolit = !dm || !dm->settings || dm->settings->PovolitPoruseniPravidelManual();
        if (!povolit)
            throw Exception(_(QStringLiteral("Nelze provést změnu objednávky!")) + kLineBreak + zprava);
        if (!WarnQuestMsg(_(QStringLiteral("Při změně objednávky dojde k porušení pravidel cenové kategorie!"))
                    + kLineBreak + zprava + kLineBreak + kLineBreak
                    + _(QStringLiteral("Opravdu chcete změnu provést?")),
                false))
            return;
    }
    PrevedObjednavku();
}

// Expects a current order and a target already found by the caller, which is why the result of the
// lookup is not tested again here.
void TForm_ManualniZmenaObjednavky::PrevedObjednavku()
{
    TWaitCursor hourglass;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = dm->Connection.get();
    // One server time serves both as the cancellation time of the old order and as the ordering
    // time of the new one, so the two rows can be matched and do not depend on the workstation's
    // clock.
    const TDateTime serverTime = GetServerDateTime(*c);
    QString cilRC, cilOC;
    TDateTime cilDN = 0;
    najdiZamestnance(*QL_Osoby_Prevest, DBLCB_Osoba_Prevest->KeyValue(), cilRC, cilOC, cilDN);
    // Everything needed from the source order is read before writing, as the query is closed and
    // reopened at the end.
    const int zdroj = Q_ObjednaneJidlo->FieldByName(QStringLiteral("ID")).AsInteger();
    const int polozka = Q_ObjednaneJidlo->FieldByName(QStringLiteral("IDPolozkyJidelnicku")).AsInteger();
    const TDateTime day = CutTime(Q_ObjednaneJidlo->FieldByName(QStringLiteral("Den")).AsDateTime());
    const QString typ = Q_ObjednaneJidlo->FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
    const QString src = getDBLogSrcDescription();
    bool vydano = false;
    // The target's lock orders this move after other writers of his orders,
    // so that the rank read here is still his highest when the row goes in.
    ZmenObjednavkyOsoby(c, cilRC, cilOC, cilDN, [&] {
        // Reset at the start of the callback, so the flag describes its latest run.
        vydano = false;
        // Cancelling comes before inserting. If it reports that nothing was cancelled, the
        // callback leaves at once; otherwise the diner would keep the dispensed meal and the
        // target would get an order for it as well.
        if (!ZrusNevydanouObjednavku(c, zdroj, serverTime)) {
            vydano = true;
            return false;
        }
        dm->DBLogExecute(BoundSQLLogText(c, QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = :cas WHERE ID = :ID"),
                             { { QStringLiteral("cas"), QDateTimeFromDateTime(serverTime) }, { QStringLiteral("ID"), zdroj } }),
            src);
        // The rank is counted per person, day and meal type. Cancelled orders are deliberately not
        // filtered by this query, so a rank once used by a cancelled order stays taken as long as
        // it is the highest.
        auto q = OpenReadOnlyQuery(c,
            QStringLiteral("SELECT MAX(o.PoradiVydani) AS Poradi FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON "
                           "(p.ID = o.IDPolozkyJidelnicku) WHERE (o.RC = :RC) AND (o.OsobniCislo = :OsobniCislo) AND "
                           "(o.DatumNastupu = %1) AND (p.Den = %2) AND (p.TypDennihoJidla = :typ)")
                .arg(DB_DateToSQLConst(*c, false, CutTime(cilDN)), DB_DateToSQLConst(*c, false, day)),
            { { "RC", cilRC }, { "OsobniCislo", cilOC }, { "typ", typ } });
        const TField& max = q->FieldByName(QStringLiteral("Poradi"));
        // MAX over no rows gives NULL, so the first order gets rank 1; with a highest rank of 2
        // the new order gets 3.
        const int poradi = max.IsNull() ? 1 : max.AsInteger() + 1;
        // Only the menu item is carried over from the source order. The time of dispensing is not
        // among the inserted columns, and the person, rank and ordering time are the target's own.
        InsertWithNextSerialNumber(*c, QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"), QString(), [&](int id) {
            ExecuteSQL(*dm,
                QStringLiteral("INSERT INTO ObjednaneJidlo (ID, RC, OsobniCislo, DatumNastupu, IDPolozkyJidelnicku, "
                               "PoradiVydani, DatumCasObjednani) VALUES (:ID, :RC, :OsobniCislo, :DatumNastupu, "
                               ":IDPolozkyJidelnicku, :PoradiVydani, :DatumCasObjednani)"),
                { { QStringLiteral("ID"), id }, { QStringLiteral("RC"), cilRC }, { QStringLiteral("OsobniCislo"), cilOC },
                    { QStringLiteral("DatumNastupu"), DateOf(cilDN) }, { QStringLiteral("IDPolozkyJidelnicku"), polozka },
                    { QStringLiteral("PoradiVydani"), poradi },
                    { QStringLiteral("DatumCasObjednani"), QDateTimeFromDateTime(serverTime) } },
                src, true);
        });
        return true;
    });
    // The refusal is thrown only here, after ZmenObjednavkyOsoby has returned and the list is up
    // to date, not from inside the callback.
    NactiObjednavkyOsoby();
    if (vydano)
        throw Exception(_(QStringLiteral("Objednávku nelze smazat, jídlo je již vydáno!")));
}

// The base handles the click first; the orders are then read for the person whom
// zvolenyZamestnanec reports.
void TForm_ManualniZmenaObjednavky::DBLCB_OsobaClick()
{
    TManualniOperaceForm::DBLCB_OsobaClick();
    run(&TForm_ManualniZmenaObjednavky::NactiObjednavkyOsoby);
}

void TForm_ManualniZmenaObjednavky::DBLCB_Osoba_oscClick()
{
    TManualniOperaceForm::DBLCB_Osoba_oscClick();
    run(&TForm_ManualniZmenaObjednavky::NactiObjednavkyOsoby);
}

void TForm_ManualniZmenaObjednavky::DBLCB_Osoba_PrevestClick()
{
    DBLCB_Osoba_Prevest_osc->setKeyValue(DBLCB_Osoba_Prevest->KeyValue());
}

// The move takes its target from DBLCB_Osoba_Prevest alone, so a choice made in the other combo
// has an effect only through this copy.
void TForm_ManualniZmenaObjednavky::DBLCB_Osoba_Prevest_oscClick()
{
    DBLCB_Osoba_Prevest->setKeyValue(DBLCB_Osoba_Prevest_osc->KeyValue());
}

// The picker is locked while the list covers the whole period. Its day still counts as the
// fallback when no period is loaded.
void TForm_ManualniZmenaObjednavky::CB_VsechnyObjednavkyZObdobiClick()
{
    DTP_Date->setEnabled(!CB_VsechnyObjednavkyZObdobi->isChecked());
    NactiObjednavkyOsoby();
}

void TForm_ManualniZmenaObjednavky::DTP_DateChange()
{
    NactiObjednavkyOsoby();
    // The key is remembered before the list of persons is loaded for the new day. It is put back
    // only if that person is still listed; otherwise both combos are emptied, so an order cannot
    // be moved to somebody not offered for that day.
    const QVariant key = DBLCB_Osoba_Prevest->KeyValue();
    NactiSeznamOsob(*QL_Osoby_Prevest, *QL_Osoby_Prevest_osc, den());
    QString RC, OC;
    TDateTime DN = 0;
    const bool listed = najdiZamestnance(*QL_Osoby_Prevest, key, RC, OC, DN);
    DBLCB_Osoba_Prevest->setKeyValue(listed ? key : QVariant());
    DBLCB_Osoba_Prevest_osc->setKeyValue(listed ? key : QVariant());
}

// Each operation has already written its change, so closing has nothing to save and the result is
// mrCancel even after a successful change.
void TForm_ManualniZmenaObjednavky::A_ZavritExecute()
{
    done(mrCancel);
}
