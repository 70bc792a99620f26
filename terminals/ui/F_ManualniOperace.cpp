/*
 * Runs the part that the manual operation dialogs share: choosing a diner and carrying out the
 * descendant's operation. Showing the form loads two lists of the same employments in different
 * order, and each row gets a computed text key that both combos use as their value. A choice by
 * combo, look-up browser or card ends as that key in both combos, and it is turned back into an
 * employment by locating its row in a list. Lists are reloaded for a new day, so the key, not the
 * row position, carries the choice across. The descendant supplies ProvedOperaci, which
 * runOperation calls and whose exceptions it handles.
 */
#include "terminals/ui/F_ManualniOperace.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/AAppMain.h"
#include "frame/ADModule.h"
#include "frame/ClassRegistry.h"
#include "frame/LookBrws.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kKey = QStringLiteral("rc_OsCislo");
// The order of these columns is also the order of the value lists given to Locate: RC, personal
// number, entry day.
const QString kEmployment = QStringLiteral("RC;osobniCislo;datumNastupu");
// Codes are typed by people: none holds a control character.
const QChar kKeySeparator(0x1F);

// Null when there is no main data module or it is of another class, so callers test the result
// before use.
TMainDataModule* mainModule()
{
    return dynamic_cast<TMainDataModule*>(MainDataModule());
}

// A null date becomes 0, the value that stands for "no day" throughout this code.
TDateTime fieldDay(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

// The persistent fields of a diner list, with its key computed per row.
void prepareFields(TADOQuery& q)
{
    // The lists are reloaded through the same query objects. Without this exit a second load would
    // add the key field again and attach another OnCalcFields handler.
    if (q.FindField(kKey))
        return;
    // The query's own columns are created first, and the calculated key that is built from them is
    // added after.
    if (TAbstractDataModule* dm = MainDataModule())
        dm->createPersistentFields(q, false);
    TField& key = q.AddField(kKey, ftString, 255, fkCalculated);
    key.Visible = false;
    // The handler works on the data set it is handed and captures nothing, so one body serves each
    // list prepared here.
    q.OnCalcFields += [](TCustomADODataSet& ds) {
        ds.FieldByName(kKey).setValue(ZamestnanecKey(ds.FieldByName(QStringLiteral("RC")).AsString(),
            ds.FieldByName(QStringLiteral("osobniCislo")).AsString(),
            fieldDay(ds.FieldByName(QStringLiteral("datumNastupu")))));
    };
}

// Moves the diner list to the row of the key; false without one.
bool locateKey(TADOQuery& q, const QVariant& key)
{
    // A missing key or a closed list is refused before the cursor is touched, so the list stays on
    // its current row.
    if (!q.Active() || key.isNull() || !key.isValid())
        return false;
    // A key has exactly three parts: "A", "12" and "2024-03-01" joined by the separator split back
    // into those three. Text with any other number of parts is no key.
    const QStringList parts = key.toString().split(kKeySeparator);
    if (parts.size() != 3)
        return false;
    // The format must match the one ZamestnanecKey writes. A key made with day 0 has an empty
    // third part, gives an invalid date here and so locates nothing.
    const QDate entry = QDate::fromString(parts.at(2), QStringLiteral("yyyy-MM-dd"));
    if (!entry.isValid())
        return false;
    return q.Locate(kEmployment, QVariantList { parts.at(0), parts.at(1), entry });
}

} // namespace

TManualniOperacePresets TManualniOperacePresets::fromArguments(const QVariantMap& args)
{
    TManualniOperacePresets p;
    auto day = [&](const char* name) {
        const QVariant v = args.value(QString::fromLatin1(name));
        if (!v.isValid() || v.isNull())
            return TDateTime(0);
        if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
            return DateTimeFromQDateTime(v.toDateTime());
        return TDateTime(v.toDouble());
    };
    p.Datum = day("Datum");
    p.RC = args.value(QStringLiteral("RC")).toString();
    p.OsobniCislo = args.value(QStringLiteral("OsobniCislo")).toString();
    p.DatumNastupu = day("DatumNastupu");
    p.TypDennihoJidla = args.value(QStringLiteral("TypDennihoJidla")).toString();
    // An absent argument converts to 0, the same as the member's default.
    p.CisloNabidky = args.value(QStringLiteral("CisloNabidky")).toInt();
    return p;
}

QString ZamestnanecKey(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    // DateOf drops the time of day, so entry days of 2024-03-01 00:00 and 2024-03-01 07:30 give
    // the same key. The fixed date format keeps the key independent of regional settings and lets
    // locateKey parse it back.
    return RC + kKeySeparator + OsobniCislo + kKeySeparator
        + (DatumNastupu == 0 ? QString() : DateOf(DatumNastupu).toString(QStringLiteral("yyyy-MM-dd")));
}

QString SeznamOsobSQL(TConnectedDatabaseType db, TDateTime from, TDateTime to, const QStringList& conditions)
{
    const QString concat = SQL_StrConcatOperator(db);
    const QString F = DB_DateToSQLConst(db, false, from);
    const QString T = DB_DateToSQLConst(db, false, to);
    // Two ranges overlap when each starts no later than the other ends; a null end counts as open.
    // For 1 to 31 March, an employment from 15 March without an end is listed and one that ended
    // on 28 February is not. The same test is applied to RozdeleniOsob, through EXISTS rather than
    // a join, so that an employment with several matching rows there still appears once.
    QString sql = QStringLiteral("SELECT Osoba.RC, PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, "
                                 "PracovniPomer.DatumUkonceni, Osoba.Jmeno, Osoba.Prijmeni, Osoba.Titul, "
                                 "Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno AS Prijmeni_Jmeno\n"
                                 "FROM PracovniPomer JOIN Osoba ON (Osoba.RC = PracovniPomer.RC)\n"
                                 "WHERE (PracovniPomer.DatumNastupu <= %3)\n"
                                 "AND ((PracovniPomer.DatumUkonceni IS NULL) OR (PracovniPomer.DatumUkonceni >= %2))\n"
                                 "AND EXISTS (SELECT RozdeleniOsob.RC FROM RozdeleniOsob WHERE (RozdeleniOsob.RC = "
                                 "PracovniPomer.RC) AND (RozdeleniOsob.OsobniCislo = PracovniPomer.OsobniCislo) AND "
                                 "(RozdeleniOsob.DatumNastupu = PracovniPomer.DatumNastupu) AND "
                                 "(RozdeleniOsob.KodTypuRozdeleni = 8) AND (RozdeleniOsob.PlatnostOd <= %3) AND "
                                 "((RozdeleniOsob.PlatnostDo IS NULL) OR (RozdeleniOsob.PlatnostDo >= %2)))")
                      .arg(concat, F, T);
    // Blank conditions are skipped because "AND ()" is not valid SQL. Each condition gets its own
    // parentheses, so an OR inside it cannot loosen the others. They are appended after arg() has
    // run, so a percent sign in them is left alone.
    for (const QString& c : conditions)
        if (!c.trimmed().isEmpty())
            sql += QStringLiteral("\nAND (") + c + QLatin1Char(')');
    return sql;
}

// Builds the controls and only remembers the diner to preselect. The lists have no statement yet;
// FormShow loads them and applies the preselection.
TManualniOperaceForm::TManualniOperaceForm(
    QWidget* AOwner, const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu)
    : TAbstractDBForm(AOwner)
    , fRC(ARC)
    , fOsobniCislo(AOsobniCislo)
    , fDatumNastupu(ADatumNastupu)
{
    auto* layout = new QVBoxLayout(this);
    HeaderPanel = new QLabel(this);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setAutoFillBackground(true);
    QPalette pal = HeaderPanel->palette();
    pal.setColor(QPalette::Window, WinColorToQColor(12821907));
    HeaderPanel->setPalette(pal);
    HeaderPanel->setContentsMargins(8, 6, 8, 6);
    QFont bold = HeaderPanel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    HeaderPanel->setFont(bold);
    layout->addWidget(HeaderPanel);

    auto* row = new QGridLayout;
    L_Osoba = new QLabel(_(QStringLiteral("Osoba")), this);
    L_Osoba->setObjectName(QStringLiteral("L_Osoba"));
    L_Osoba->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter turns the mouse release into a call of
    // L_OsobaClick.
    L_Osoba->installEventFilter(this);

    // Each combo has its own query and data source, because the lists are sorted differently and
    // each keeps its own current row.
    QL_Osoby = vytvorSeznamOsob("QL_Osoby");
    QL_Osoba_osc = vytvorSeznamOsob("QL_Osoba_osc");
    m_osoby = std::make_unique<TDataSource>(QL_Osoby);
    m_osobyOsc = std::make_unique<TDataSource>(QL_Osoba_osc);
    DBLCB_Osoba = vytvorComboOsob("DBLCB_Osoba", m_osoby.get(), 0, this);
    DBLCB_Osoba_osc = vytvorComboOsob("DBLCB_Osoba_osc", m_osobyOsc.get(), 1, this);
    // The handlers are virtual, so a descendant's override runs when the user picks a diner in
    // either combo.
    connect(DBLCB_Osoba, &TDBLookupControl::Click, this, [this] { DBLCB_OsobaClick(); });
    connect(DBLCB_Osoba_osc, &TDBLookupControl::Click, this, [this] { DBLCB_Osoba_oscClick(); });

    A_VyhledatPodleNacteneKarty = new QAction(QStringLiteral("..."), this);
    A_VyhledatPodleNacteneKarty->setObjectName(QStringLiteral("A_VyhledatPodleNacteneKarty"));
    A_VyhledatPodleNacteneKarty->setToolTip(_(QStringLiteral("Načíst kartu a doplnit osobu podle načtené karty")));
    addAction(A_VyhledatPodleNacteneKarty);
    // Exceptions must not leave a slot and pass through Qt's event loop, so they end here. EAbort
    // is dropped without a message.
    connect(A_VyhledatPodleNacteneKarty, &QAction::triggered, this, [this] {
        try {
            A_VyhledatPodleNacteneKartyExecute();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
    });
    B_VyhledatPodlenacteneKarty = new QToolButton(this);
    B_VyhledatPodlenacteneKarty->setObjectName(QStringLiteral("B_VyhledatPodlenacteneKarty"));
    B_VyhledatPodlenacteneKarty->setDefaultAction(A_VyhledatPodleNacteneKarty);
    // The button takes focus by mouse but is passed over by the Tab key.
    B_VyhledatPodlenacteneKarty->setFocusPolicy(Qt::ClickFocus);
    B_VyhledatPodlenacteneKarty->setToolButtonStyle(Qt::ToolButtonTextOnly);

    row->addWidget(L_Osoba, 0, 0);
    row->addWidget(DBLCB_Osoba, 0, 1);
    row->addWidget(DBLCB_Osoba_osc, 0, 2);
    row->addWidget(B_VyhledatPodlenacteneKarty, 0, 3);
    row->setColumnStretch(1, 3);
    row->setColumnStretch(2, 1);
    layout->addLayout(row);
    ClientPanel = new QWidget(this);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    layout->addWidget(ClientPanel, 1);

    A_Cancel = new QAction(_(QStringLiteral("&Storno")), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setToolTip(_(QStringLiteral("Uzavřít formulář bez vložení operace")));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Cancel->setShortcutContext(Qt::WindowShortcut);
    addAction(A_Cancel);
    connect(A_Cancel, &QAction::triggered, this, [this] { A_CancelExecute(); });
}

TADOQuery* TManualniOperaceForm::vytvorSeznamOsob(const char* name)
{
    auto* q = createDataSet<TADOQuery>(QString::fromLatin1(name));
    // A static, read-only client cursor holds the fetched rows locally, so changes made by others
    // show up only after the list is closed and opened again.
    q->CursorLocation = clUseClient;
    q->CursorType = ctStatic;
    q->LockType = ltReadOnly;
    if (TAbstractDataModule* dm = MainDataModule())
        q->setConnection(dm->Connection.get());
    return q;
}

TDBLookupComboBox* TManualniOperaceForm::vytvorComboOsob(
    const char* name, TDataSource* source, int shown, QWidget* parent)
{
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setListSource(source);
    // Both combos use the same key field, so a key value taken from one can be set in the other
    // unchanged.
    c->setKeyField(kKey);
    c->setListField(QStringLiteral("prijmeni_jmeno;osobniCislo"));
    // Both columns are named as list fields; the index picks the one the closed combo shows, 0 for
    // the name and 1 for the personal number.
    c->setListFieldIndex(shown);
    c->setDropDownRows(25);
    c->setDropDownWidth(400);
    return c;
}

bool TManualniOperaceForm::najdiZamestnance(
    TADOQuery& list, const QVariant& key, QString& RC, QString& OsobniCislo, TDateTime& DatumNastupu)
{
    // The outputs are cleared before the search, so a failed one cannot leave the caller with the
    // previous diner.
    RC.clear();
    OsobniCislo.clear();
    DatumNastupu = 0;
    if (!locateKey(list, key))
        return false;
    RC = list.FieldByName(QStringLiteral("RC")).AsString();
    OsobniCislo = list.FieldByName(QStringLiteral("osobniCislo")).AsString();
    DatumNastupu = fieldDay(list.FieldByName(QStringLiteral("datumNastupu")));
    return true;
}

TManualniOperaceForm::~TManualniOperaceForm()
{
    // The data sources are members and are destroyed before the base class deletes the child
    // combos. Detaching them here keeps the combos from holding pointers to destroyed sources.
    DBLCB_Osoba->setListSource(nullptr);
    DBLCB_Osoba_osc->setListSource(nullptr);
}

void TManualniOperaceForm::NactiSeznamOsob(TADOQuery& byName, TADOQuery& byNumber, TDateTime day)
{
    // Both lists are closed and emptied before anything can return early, so without a connection
    // they end up empty instead of showing rows for the former day.
    for (TADOQuery* q : { &byName, &byNumber }) {
        if (q->Active())
            q->Close();
        q->SQL().Clear();
    }
    TMainDataModule* dm = mainModule();
    if (!dm || !dm->Connection)
        return;
    // A given day makes a range of one day; 0 widens it to the whole loaded period, from its first
    // to its last day.
    TDateTime from = day, to = day;
    if (day == 0 && dm->period && dm->period->loaded()) {
        from = dm->period->firstDay();
        to = dm->period->lastDay();
    }
    // Some of these filters may be blank; SeznamOsobSQL leaves those out.
    QStringList conditions;
    if (dm->security) {
        conditions << dm->security->getTableRestrictionFilter(QStringLiteral("PracovniPomer"))
                   << dm->security->getTableRestrictionFilter(QStringLiteral("Osoba"));
    }
    conditions << dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("PracovniPomer"), false);
    // Both lists share this statement and differ only in ORDER BY. They must keep the same
    // conditions, or a key chosen in one combo could be absent from the other's list.
    const QString sql = SeznamOsobSQL(dm->getDatabaseType(), from, to, conditions);
    byName.SQL().setText(sql + QStringLiteral("\nORDER BY Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul"));
    byNumber.SQL().setText(
        sql + QStringLiteral("\nORDER BY PracovniPomer.OsobniCislo, Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul"));
    for (TADOQuery* q : { &byName, &byNumber }) {
        // The key field has to be in place before the rows are read, since the combos find their
        // rows by it.
        prepareFields(*q);
        q->Open();
    }
}

void TManualniOperaceForm::showEvent(QShowEvent* event)
{
    TAbstractDBForm::showEvent(event);
    // The flag pairs FormShow with FormHide: a repeated show event without a hide between is
    // ignored, while showing again after a hide reloads the lists.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TManualniOperaceForm::hideEvent(QHideEvent* event)
{
    if (m_shown) {
        m_shown = false;
        FormHide();
    }
    TAbstractDBForm::hideEvent(event);
}

void TManualniOperaceForm::FormShow()
{
    TWaitCursor hourglass;
    NactiSeznamOsob(*QL_Osoby, *QL_Osoba_osc, 0);
    // The preselected diner is looked up by the three columns, and the key is then read from the
    // row found. If he is not listed, the combos are left as they are.
    if (!fRC.isEmpty() && QL_Osoby->Active()
        && QL_Osoby->Locate(kEmployment, QVariantList { fRC, fOsobniCislo, DateOf(fDatumNastupu) }))
        setZvolenyKlic(QL_Osoby->FieldByName(kKey).Value());
}

void TManualniOperaceForm::FormHide()
{
    // A dropped-down list is closed up before the query that feeds it is closed.
    for (TDBLookupComboBox* c : { DBLCB_Osoba, DBLCB_Osoba_osc })
        if (c->ListVisible())
            c->CloseUp(false);
    QL_Osoby->Close();
    QL_Osoba_osc->Close();
}

QVariant TManualniOperaceForm::zvolenyKlic() const
{
    // The name combo answers for both; the handlers and setZvolenyKlic keep the number combo equal
    // to it, and code that sets only one combo must do the same.
    return DBLCB_Osoba->KeyValue();
}

void TManualniOperaceForm::setZvolenyKlic(const QVariant& key)
{
    // Neither click handler is called from here, so a descendant that shows the diner's data has
    // to refresh it itself after this call.
    DBLCB_Osoba->setKeyValue(key);
    DBLCB_Osoba_osc->setKeyValue(key);
}

bool TManualniOperaceForm::zvolenyZamestnanec(QString& RC, QString& OsobniCislo, TDateTime& DatumNastupu) const
{
    // Although the method is const, it moves QL_Osoby to the chosen row. The values come from that
    // row, so a key that is no longer listed gives false.
    return najdiZamestnance(*QL_Osoby, zvolenyKlic(), RC, OsobniCislo, DatumNastupu);
}

void TManualniOperaceForm::DBLCB_OsobaClick()
{
    DBLCB_Osoba_osc->setKeyValue(DBLCB_Osoba->KeyValue());
}

void TManualniOperaceForm::DBLCB_Osoba_oscClick()
{
    DBLCB_Osoba->setKeyValue(DBLCB_Osoba_osc->KeyValue());
}

void TManualniOperaceForm::ZmenaDne(TDateTime day)
{
    // The key is plain text and outlives the reload, which a row position would not. If the new
    // list lacks it, the choice is cleared in both combos: a diner whose employment ended on 31
    // March is dropped when the day changes to 1 April.
    const QVariant key = zvolenyKlic();
    NactiSeznamOsob(*QL_Osoby, *QL_Osoba_osc, day);
    if (key.isNull() || !key.isValid())
        return;
    if (locateKey(*QL_Osoby, key))
        setZvolenyKlic(key);
    else
        setZvolenyKlic(QVariant());
}

void TManualniOperaceForm::ZkontrolujObdobi(TDateTime day, const QString& text)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection || !JeUzavreneObdobi(dm->Connection.get(), CutTime(day)))
        return;
    // The exception stops the caller. Raised inside ProvedOperaci, it is shown by runOperation and
    // the dialog stays open.
    throw Exception(Format(text, { DateToStr(CutTime(day)), FormatDateTime(QStringLiteral("mmmm yyyy"), day) }));
}

TDateTime TManualniOperaceForm::VychoziDen(TDateTime preset)
{
    // Here 0 means that nothing was preset. The local clock is used only when there is no
    // connection to ask the server's time.
    if (preset != 0)
        return preset;
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->Connection ? GetServerDateTime(*dm->Connection) : Now();
}

bool TManualniOperaceForm::PravoEditovatPole(const QString& table, const QString& field)
{
    TAbstractDataModule* dm = MainDataModule();
    return !dm || !dm->security || dm->security->getRightTableFieldEdit(table, field);
}

void TManualniOperaceForm::addActionButtons(QBoxLayout* layout, const QList<QAction*>& actions)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QAction* a : actions) {
        auto* b = new QPushButton(a->text(), this);
        // The first two characters of the action's name are replaced, so A_Cancel gives B_Cancel.
        b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
        b->setToolTip(a->toolTip());
        // Push buttons in a QDialog are auto-default, and Enter pressed in a field would otherwise
        // trigger one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // After creation only the enabled state follows the action; the text and tooltip are
        // copied once above.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        row->addWidget(b);
    }
    layout->addLayout(row);
}

void TManualniOperaceForm::A_VyhledatPodleNacteneKartyExecute()
{
    TMainDataModule* dm = mainModule();
    if (!dm)
        return;
    TWaitCursor hourglass;
    const QString code = dm->readCurrentIDMedium(5000, true);
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    // The setting decides whether the code read is matched as the medium's second code.
    const bool second = dm->settings && dm->settings->pouzivatProNacitaniKodMedia2();
    if (!dm->findWorkingRelationAccordingToIDMedium(code, RC, OsobniCislo, DatumNastupu, second))
        throw Exception(_(QStringLiteral("Chyba - karta není přiřazena žádné osobě!")));
    // A holder who is not in the current list leaves the choice unchanged.
    if (QL_Osoby->Active() && QL_Osoby->Locate(kEmployment, QVariantList { RC, OsobniCislo, DateOf(DatumNastupu) })) {
        DBLCB_Osoba->setKeyValue(QL_Osoby->FieldByName(kKey).Value());
        // Calling the handler copies the key to the other combo and runs a descendant's override,
        // as if the user had picked the diner.
        DBLCB_OsobaClick();
    }
}

void TManualniOperaceForm::L_OsobaClick()
{
    TAbstractDataModule* dm = MainDataModule();
    TGConfigurationContainer* settings = dm && dm->security && dm->security->userSettingCCF
        ? NeedChildContainer(dm->security->userSettingCCF, QStringLiteral("LookupBrowsers"))
        : nullptr;
    const QVariant current = zvolenyKlic();
    QVariant chosen;
    {
        // The browser works over QL_Osoby, and the enclosing block destroys it before that list is
        // checked and reopened below.
        std::unique_ptr<TLookUpClientServerBrowser> browser(TLookUpClientServerBrowser::createCustom(
            this, settings, QL_Osoby, QString(), TBrowserFormClass(), QStringLiteral("RC_OsCislo")));
        browser->setWindowTitle(_(QStringLiteral("Výběr osoby")));
        {
            TWaitCursor hourglass;
            // Starts the browser on the diner chosen now; if there is none or he is not found, it
            // keeps its own row.
            if (auto* list = dynamic_cast<TADOQuery*>(browser->mainDataSet()))
                locateKey(*list, current);
        }
        if (DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle()) == mrOk)
            chosen = browser->resultFieldsValues();
    }
    // The list may be closed after browsing. It is opened again only if it has a connection and a
    // statement, and before the combos are given a key to look up in it.
    if (!QL_Osoby->Active() && QL_Osoby->Connection() && !QL_Osoby->SQL().Text().isEmpty())
        QL_Osoby->Open();
    // Picking the same diner again counts as no change, which spares descendants a needless
    // reload.
    if (chosen.isValid() && !chosen.isNull() && chosen != current) {
        DBLCB_Osoba->setKeyValue(chosen);
        DBLCB_OsobaClick();
    }
}

void TManualniOperaceForm::A_CancelExecute()
{
    done(mrCancel);
}

void TManualniOperaceForm::runOperation(bool closeAfter)
{
    try {
        // Success is the absence of an exception. Both handlers return before done(), so a refused
        // or aborted operation never closes the dialog, even when closeAfter is set.
        ProvedOperaci();
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return;
    }
    if (closeAfter)
        done(mrOk);
}

QAction* TManualniOperaceForm::addOperationAction(
    const char* name, const QString& caption, const QString& hint, const QKeySequence& key, bool closeAfter)
{
    auto* a = new QAction(caption, this);
    // The name should carry a two-character prefix such as "A_", because addActionButtons cuts off
    // that many characters to name the button.
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget, so the action is added to the
    // form even if no button is made for it.
    addAction(a);
    connect(a, &QAction::triggered, this, [this, closeAfter] { runOperation(closeAfter); });
    return a;
}

bool TManualniOperaceForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == L_Osoba && event->type() == QEvent::MouseButtonRelease) {
        // An exception must not escape into Qt's event delivery. The release counts as handled
        // even when the browser fails.
        try {
            L_OsobaClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(e);
        }
        return true;
    }
    return TAbstractDBForm::eventFilter(watched, event);
}

void registerManualOperation(TFrameClassRegistry& registry, const QString& name,
    const std::function<int(QWidget* owner, const TManualniOperacePresets& presets)>& execute)
{
    // The callable is captured by value because the registry keeps the entry after this function
    // returns. The presets are read from the argument map anew at each call, so one call's values
    // do not carry over to the next.
    registry.registerModalEntry(
        name, [execute](TAbstractAppWindow* owner, TGConfigurationContainer*, QVariantMap& args) {
            return QVariant(execute(static_cast<QWidget*>(owner), TManualniOperacePresets::fromArguments(args)));
        });
}
