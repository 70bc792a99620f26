/*
 * Lets the user mark the ordered meals of one day in one canteen as handed out, row by row or all
 * in a run. The day lives in m_day and the canteen code in the settings container. getStaticFilter
 * turns both into the condition of the order list, so a change to either has to be followed by
 * reapply. FormShow loads the canteens, settles the stored code and only then allows filtering
 * through m_ready; FormHide withdraws that again. VydejObjednavku does the actual work on the
 * current row, and both dispensing actions go through it.
 */
#include "terminals/ui/B_VydejObjednavky.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSQLUtils.h"
#include "database/DBSecurity.h"
#include "database/DBUtils.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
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
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// The settings key shared by ZvolenaRefekta and setZvolenaRefekta. Changing it makes the browser
// forget the canteen stored so far and start with the first one of the list.
const QString kZvolenaRefekta = QStringLiteral("ZvolenaRefekta");
const QString kSource = QStringLiteral("Manuální vložení odběru jídla");

// A TDateTime counts days and keeps the time as the fraction, so 45000.75 becomes 45000. Days cut
// this way can be compared with == and used as a date without a time.
TDateTime dayOf(TDateTime value)
{
    return std::floor(value);
}

} // namespace

TManualniVydejCanteens::~TManualniVydejCanteens() = default;

TManualniVydejJidlaBrowser::TManualniVydejJidlaBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // A canteen is listed up to and including its DatumZruseni: one abolished on 10 May is still
    // offered for 10 May and no longer for 11 May. The date parameter is filled in openCanteens,
    // so the query must not be opened before that.
    Q_Refekta = mealsui::ListQuery("Q_Refekta",
        QStringLiteral("SELECT kod, popis FROM Rozdeleni WHERE (KodTypuRozdeleni = 8) AND "
                       "(DatumZruseni IS NULL  OR  DatumZruseni >= :datum) ORDER BY Popis"));
    // The user sees only the canteens the row restriction of the divisions
    // leaves, and so dispenses only there.
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->security)
        dm->security->setQueryMainTableRestrictionFilter(*Q_Refekta);
    FixUnknownParamTypes(*Q_Refekta);
    DS_Refekta = std::make_unique<TDataSource>(Q_Refekta.get());

    setWindowTitle(QStringLiteral("Manualní výdej objednaného jídla"));
    HelpContext = 15900;
    // Set before the date picker is built, since the picker takes its first date from here.
    // FormShow sets the day anew at each showing.
    m_day = dayOf(Date());
    ToolBarPanel->setVisible(false);

    L_Header = new QLabel(QStringLiteral("Manuální výdej objednaného jídla"), this);
    L_Header->setObjectName(QStringLiteral("L_Header"));
    QFont bold = L_Header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    L_Header->setFont(bold);
    L_Header->setContentsMargins(6, 4, 6, 4);
    ClientLayout->insertWidget(0, L_Header);

    auto* panel = PanelFastFilter;
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    L_Date = new QLabel(QStringLiteral("Datum"), panel);
    L_Date->setObjectName(QStringLiteral("L_Date"));
    DTP_Date = new TDateTimePicker(panel);
    DTP_Date->setObjectName(QStringLiteral("DTP_Date"));
    // The dateChanged signal is connected further down, so this first date does not run
    // DTP_DateClick.
    DTP_Date->setDate(DateOf(m_day));
    L_Date->setBuddy(DTP_Date);
    L_Refekta = new QLabel(QStringLiteral("Refekta"), panel);
    L_Refekta->setObjectName(QStringLiteral("L_Refekta"));
    DBLCB_Refekta = new TDBLookupComboBox(panel);
    DBLCB_Refekta->setObjectName(QStringLiteral("DBLCB_Refekta"));
    DBLCB_Refekta->setListSource(DS_Refekta.get());
    DBLCB_Refekta->setKeyField(QStringLiteral("kod"));
    DBLCB_Refekta->setListField(QStringLiteral("popis;kod"));
    DBLCB_Refekta->setMinimumWidth(220);
    L_Refekta->setBuddy(DBLCB_Refekta);
    B_Refresh = new QToolButton(panel);
    B_Refresh->setObjectName(QStringLiteral("B_Refresh"));
    // The button shares the frame's own refresh action. A click therefore runs the frame's refresh
    // as well as A_RefreshExecute, which is connected to the same action below.
    B_Refresh->setDefaultAction(A_Refresh);
    B_Refresh->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (A_Refresh->icon().isNull())
        B_Refresh->setText(QStringLiteral("Obnovit"));
    layout->addWidget(L_Date);
    layout->addWidget(DTP_Date);
    layout->addSpacing(12);
    layout->addWidget(L_Refekta);
    layout->addWidget(DBLCB_Refekta);
    layout->addWidget(B_Refresh);
    layout->addStretch(1);
    PanelFastFilter->setVisible(true);

    // Builds an action whose handler runs inside RunGuarded, so the exceptions VydejObjednavku
    // throws as messages to the user end up there. The inner lambda takes fn by value: the
    // function passed in is a temporary and is gone when the action fires. A shortcut works only
    // while the focus is in this browser or its children.
    auto action = [this](const char* name, const QString& caption, const QKeySequence& key,
                      const std::function<void()>& fn) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        connect(a, &QAction::triggered, this, [fn] { mealsui::RunGuarded(fn); });
        return a;
    };
    A_Vydat = action("A_Vydat", QStringLiteral("Vydat"), {}, [this] { A_VydatExecute(); });
    A_VydatVse = action("A_VydatVse", QStringLiteral("Vydat vše"), {}, [this] { A_VydatVseExecute(); });
    A_Zavrit = action("A_Zavrit", QStringLiteral("Zavřít"), QKeySequence(Qt::Key_Escape), [this] { A_ZavritExecute(); });

    auto* buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(6, 4, 6, 4);
    // The button holds no logic: a click triggers the action, and the action's changed signal
    // carries its enabled state over to the button. Rights or states should therefore be set on
    // the action. Without auto-default, Enter in the dialog does not press a dispensing button by
    // accident.
    auto button = [buttons, line](const char* name, QAction* a) {
        auto* b = new QPushButton(a->text(), buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        line->addWidget(b);
        return b;
    };
    B_Vydat = button("B_Vydat", A_Vydat);
    B_VydatVse = button("B_VydatVse", A_VydatVse);
    line->addStretch(1);
    B_Zavrit = button("B_Zavrit", A_Zavrit);
    ClientLayout->addWidget(buttons);

    // A change of the day counts when the picker is left or its calendar
    // chooses, and each one only once.
    connect(DTP_Date, &QDateTimeEdit::dateChanged, this, [this](const QDate&) {
        // FormShow moves the picker itself and raises this flag meanwhile. Without it, the reset
        // to today would enter DTP_DateClick in the middle of showing the form.
        if (!m_settingDate)
            mealsui::RunGuarded([this] { DTP_DateClick(); });
    });
    connect(DBLCB_Refekta, &TDBLookupControl::Click, this, [this] { mealsui::RunGuarded([this] { DBLCB_RefektaClick(); }); });
    // After the frame's refresh, which reads the orders and the canteens again.
    connect(A_Refresh, &QAction::triggered, this, [this] { mealsui::RunGuarded([this] { A_RefreshExecute(); }); });
    resize(900, 560);
}

TManualniVydejJidlaBrowser::~TManualniVydejJidlaBrowser()
{
    // The combo is a child widget and is deleted by the widget base class, while DS_Refekta sits
    // in the virtual base. Detaching here means the combo no longer refers to the source during
    // the rest of the teardown.
    if (DBLCB_Refekta)
        DBLCB_Refekta->setListSource(nullptr);
}

void TManualniVydejJidlaBrowser::Execute(QWidget* owner, TGConfigurationContainer* ccf)
{
    std::unique_ptr<TManualniVydejJidlaBrowser> browser(
        TAbstractBrowser::Create<TManualniVydejJidlaBrowser>(owner, ccf, QString()));
    browser->setResult(mrNone);
    browser->setWindowModality(Qt::ApplicationModal);
    DialogService().execDialog(browser.get(), mrCancel, browser->windowTitle());
}

TCustomADODataSet* TManualniVydejJidlaBrowser::getBrowserDataSet()
{
    // The query is built at the first call and the same object is returned afterwards;
    // m_ownedQuery owns it and Q_ObjednaneJidlo is only a plain pointer to it. The text holds just
    // the fixed joins and conditions, while day, canteen and access rights come from
    // getStaticFilter. The joins are inner ones, so an order whose person, meal type or division
    // has no matching row is not listed.
    if (!m_ownedQuery) {
        m_ownedQuery = mealsui::ListQuery("Q_ObjednaneJidlo",
            QStringLiteral(
                "SELECT ObjednaneJidlo.ID, ObjednaneJidlo.IDPolozkyJidelnicku, ObjednaneJidlo.RC, "
                "ObjednaneJidlo.osobniCislo, ObjednaneJidlo.datumNastupu, ObjednaneJidlo.datumCasVydani, "
                "ObjednaneJidlo.IdPuvodnihoOdberu, PolozkaJidelnicku.refekta, Rozdeleni.popis AS popisRefekty, "
                "PolozkaJidelnicku.typDennihoJidla, TypDennihoJidla.popis AS popisTypuJidla, "
                "TypDennihoJidla.barvaFont, PolozkaJidelnicku.cisloNabidky, PolozkaJidelnicku.popisNabidky, "
                "Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul\n"
                "FROM ObjednaneJidlo, PolozkaJidelnicku, Rozdeleni, TypDennihoJidla, Osoba\n"
                "WHERE (ObjednaneJidlo.IDPolozkyJidelnicku = PolozkaJidelnicku.ID) AND "
                "(ObjednaneJidlo.DatumCasZruseni IS NULL) AND (ObjednaneJidlo.DatumCasVydani IS NULL) AND "
                "(PolozkaJidelnicku.refekta = Rozdeleni.kod) AND "
                "(PolozkaJidelnicku.kodTypuRozdeleni = Rozdeleni.kodTypuRozdeleni) AND "
                "(PolozkaJidelnicku.typDennihoJidla = TypDennihoJidla.kod) AND (ObjednaneJidlo.RC = Osoba.RC)\n"
                "ORDER BY Osoba.Prijmeni, Osoba.Jmeno, ObjednaneJidlo.osobniCislo, TypDennihoJidla.Poradi, "
                "PolozkaJidelnicku.cisloNabidky, ObjednaneJidlo.ID"));
        // A static cursor is a snapshot: a row dispensed during the run stays in its place
        // although it no longer meets the query's condition. A_VydatVseExecute relies on this
        // while it steps through the rows.
        m_ownedQuery->CursorType = ctStatic;
        FixUnknownParamTypes(*m_ownedQuery);
        Q_ObjednaneJidlo = m_ownedQuery.get();
    }
    return m_ownedQuery.get();
}

void TManualniVydejJidlaBrowser::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    // Fields missing after the base method has run are added with these types and sizes. The test
    // by FindField keeps an existing field from being added twice.
    static const struct {
        const char* name;
        int size;
    } texts[] = { { "RC", 15 }, { "osobniCislo", 15 }, { "refekta", 10 }, { "typDennihoJidla", 10 },
        { "popisRefekty", 80 }, { "popisTypuJidla", 40 }, { "popisNabidky", 160 }, { "Prijmeni", 30 },
        { "Jmeno", 30 } };
    for (const auto& t : texts)
        if (!ds->FindField(QString::fromLatin1(t.name)))
            ds->AddField(QString::fromLatin1(t.name), ftString, t.size);
    // VydejObjednavku both tests this field and writes the time of dispensing into it, so it has
    // to exist although the query selects only rows where it is null.
    if (!ds->FindField(QStringLiteral("datumCasVydani")))
        ds->AddField(QStringLiteral("datumCasVydani"), ftDateTime);
    static const char* const labels[][2] = { { "ID", "ID objednávky" }, { "IDPolozkyJidelnicku", "ID položky" },
        { "RC", "Rodné číslo" }, { "osobniCislo", "Osobní číslo" }, { "datumNastupu", "Datum nástupu" },
        { "datumCasVydani", "Datum a čas vydání" }, { "IdPuvodnihoOdberu", "ID odběru" }, { "refekta", "Refekta (kód)" },
        { "popisRefekty", "Refekta" }, { "typDennihoJidla", "Typ jídla" }, { "popisTypuJidla", "Typ denního jídla" },
        { "barvaFont", "Barva fontu" }, { "cisloNabidky", "Číslo nabídky" }, { "popisNabidky", "Popis nabídky" },
        { "Prijmeni", "Příjmení" }, { "Jmeno", "Jméno" }, { "Titul", "Titul" } };
    // Names are plain ASCII and labels carry Czech letters, hence the two different conversions. A
    // label whose field is not in the dataset is passed over.
    for (const auto& l : labels)
        if (TField* f = ds->FindField(QString::fromLatin1(l[0])))
            f->setDisplayLabel(QString::fromUtf8(l[1]));
}

void TManualniVydejJidlaBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    // The update bracket spans the clearing and refilling, so the grid need not react to each
    // column. Clearing first keeps a second call from doubling the columns.
    columns.BeginUpdate();
    columns.Clear();
    static const struct {
        const char* field;
        const char* title;
        int width;
    } shown[] = { { "Titul", "Titul", 50 }, { "Jmeno", "Jméno", 100 }, { "Prijmeni", "Příjmení", 120 },
        { "typDennihoJidla", "Typ jídla", 60 }, { "cisloNabidky", "Číslo nabídky", 80 },
        { "popisNabidky", "Popis nabídky", 200 }, { "popisRefekty", "Refekta", 110 },
        { "popisTypuJidla", "Typ denního jídla", 120 }, { "datumCasVydani", "Datum a čas vydání", 130 } };
    for (const auto& c : shown) {
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(c.field));
        column->setTitleCaption(QString::fromUtf8(c.title));
        column->setWidth(c.width);
    }
    // Marks the columns as the grid's own and not derived from the dataset's fields. The base
    // method comes last and so finds the complete set.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

// Without a settings container the answer is an empty code, which getStaticFilter turns into an
// empty list.
QString TManualniVydejJidlaBrowser::ZvolenaRefekta() const
{
    return ccf ? ccf->currentGetStringDefault(kZvolenaRefekta, QString()) : QString();
}

void TManualniVydejJidlaBrowser::setZvolenaRefekta(const QString& code)
{
    if (ccf)
        ccf->currentSetString(kZvolenaRefekta, code, true);
}

// Builds the changing part of the condition from the stored code and m_day. With no canteen chosen
// or no connection it returns "0 = 1", which no row meets: the list stays empty instead of showing
// the orders of all canteens. Otherwise the access-group condition, the day and the canteen are
// joined, so an order has to meet them together.
QString TManualniVydejJidlaBrowser::getStaticFilter()
{
    const QString code = ZvolenaRefekta();
    if (code.isEmpty())
        return QStringLiteral("0 = 1");
    TMainDataModule* dm = MainDM();
    TADOConnection* connection = dm ? dm->Connection.get() : nullptr;
    if (!connection)
        return QStringLiteral("0 = 1");
    QStringList parts;
    parts << dm->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("OBJEDNANEJIDLO"), false);
    parts << QStringLiteral("PolozkaJidelnicku.den = ") + DB_DateToSQLConst(*connection, false, dayOf(m_day));
    // The stored code goes in as a literal of the engine: a quote in it stays
    // part of the code.
    parts << QStringLiteral("(PolozkaJidelnicku.kodTypuRozdeleni = 8)  AND  (PolozkaJidelnicku.Refekta = %1)")
                 .arg(DB_VariantToSQLConst(connection, QVariant(code), false));
    return ConcatenateWherePartsOfSQL(parts);
}

// Reads the canteens valid on m_day. The query is closed first because a changed parameter takes
// effect only when it is opened again, and keepHeldCanteen has to follow because the new list may
// lack the stored code. Without a connection, list and choice stay as they are.
void TManualniVydejJidlaBrowser::openCanteens()
{
    if (!Q_Refekta->Connection())
        return;
    Q_Refekta->Close();
    Q_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = QDateTimeFromDateTime(dayOf(m_day));
    Q_Refekta->Open();
    keepHeldCanteen();
}

void TManualniVydejJidlaBrowser::keepHeldCanteen()
{
    // A stored canteen that the list does not hold (hidden from the user, or
    // abolished by that day) would list its orders all the same: the list's
    // first canteen takes its place, as it does for an empty store.
    QString code = ZvolenaRefekta();
    // With "B" stored and a list of "A" and "C", Lookup finds nothing and "A" is stored instead.
    // If the list is empty, an empty code is stored and the orders vanish too. While the canteen
    // query is closed nothing can be checked, so the stored code is kept.
    if (Q_Refekta->Active()
        && (code.isEmpty() || Q_Refekta->Lookup(QStringLiteral("kod"), code, QStringLiteral("kod")).isNull())) {
        code.clear();
        if (!Q_Refekta->IsEmpty()) {
            Q_Refekta->First();
            code = Q_Refekta->FieldByName(QStringLiteral("kod")).AsString();
        }
        setZvolenaRefekta(code);
    }
    // An empty code is passed as a null key, so the combo shows no choice instead of searching for
    // a canteen with an empty code.
    DBLCB_Refekta->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
}

// Does nothing outside the span between FormShow and FormHide, so callers may use it without
// asking whether the form is ready.
void TManualniVydejJidlaBrowser::reapply()
{
    if (m_ready)
        activateCurrentFilter();
}

// Each showing starts with today, whatever day was chosen before. The order matters: the canteens
// are loaded and the stored code settled before m_ready goes up, because the filter applied by
// reapply reads that code. If loading throws, m_ready stays false and no filter is applied.
void TManualniVydejJidlaBrowser::FormShow()
{
    TAbstractClientServerBrowser::FormShow();
    mealsui::RunGuarded([this] {
        m_day = dayOf(Date());
        m_settingDate = true;
        DTP_Date->setDate(DateOf(m_day));
        m_settingDate = false;
        openCanteens();
        m_ready = true;
        reapply();
    });
}

void TManualniVydejJidlaBrowser::FormHide()
{
    // Lowered before the query closes, so a late date change only stores the day and does not
    // reopen the canteens.
    m_ready = false;
    if (Q_Refekta)
        Q_Refekta->Close();
}

void TManualniVydejJidlaBrowser::hideEvent(QHideEvent* event)
{
    FormHide();
    TAbstractClientServerBrowser::hideEvent(event);
}

void TManualniVydejJidlaBrowser::DTP_DateClick()
{
    const QDate d = DTP_Date->date();
    if (!d.isValid())
        return;
    // EncodeDate gives a whole day and m_day is always cut to one, so the exact comparison below
    // is reliable. Picking the day already shown reloads nothing; before the form is ready the day
    // is only remembered.
    const TDateTime day = EncodeDate(d.year(), d.month(), d.day());
    if (m_ready && day == m_day)
        return;
    m_day = day;
    if (!m_ready)
        return;
    openCanteens();
    reapply();
}

void TManualniVydejJidlaBrowser::DBLCB_RefektaClick()
{
    const QVariant key = DBLCB_Refekta->KeyValue();
    // A cleared combo is stored as an empty code, and the following reapply then lists no orders.
    setZvolenaRefekta(key.isNull() ? QString() : key.toString());
    reapply();
}

void TManualniVydejJidlaBrowser::A_RefreshExecute()
{
    // The frame has read the canteens again: one that is gone meanwhile gives
    // way to the first, and the orders follow.
    const QString before = ZvolenaRefekta();
    keepHeldCanteen();
    // With an unchanged code, the orders the frame has just read already fit, and a second reading
    // is spared.
    if (ZvolenaRefekta() != before)
        reapply();
}

void TManualniVydejJidlaBrowser::A_ZavritExecute()
{
    close();
}

void TManualniVydejJidlaBrowser::A_VydatExecute()
{
    VydejObjednavku();
}

// Dispenses from the first row onwards, whichever row was current. An empty list ends the loop at
// once, and a closed one returns silently, whereas the single dispensing reports both.
void TManualniVydejJidlaBrowser::A_VydatVseExecute()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active())
        return;
    TWaitCursor hourglass;
    ds->First();
    while (!ds->Eof()) {
        VydejObjednavku();
        const int before = ds->RecNo();
        ds->Next();
        // If Next does not move, the run ends here. On the last of three rows RecNo stays 3, and
        // another round would meet the row just dispensed and fail with "already dispensed".
        if (ds->RecNo() == before)
            break;
    }
}

// Refuses first, writes afterwards: the row, its state and the connection are checked before the
// transaction begins. Each refusal is an exception, which also stops the run of A_VydatVseExecute.
void TManualniVydejJidlaBrowser::VydejObjednavku()
{
    TCustomADODataSet* ds = mainDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        throw Exception(_(QStringLiteral("Není vybrána žádná položka!")));
    // Catches rows dispensed earlier in this same list, as ShowStoredValues has put a time into
    // them. Orders dispensed elsewhere still look open here and are caught inside the transaction.
    if (!ds->FieldByName(QStringLiteral("datumCasVydani")).IsNull())
        throw Exception(_(QStringLiteral("Jídlo již bylo vydáno!")));
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw Exception(_(QStringLiteral("Není otevřeno spojení s databází!")));
    TADOConnection* c = dm->Connection.get();
    TWaitCursor hourglass;
    const int objednavka = ds->FieldByName(QStringLiteral("ID")).AsInteger();
    // Taken once, so the pick-up's entry time, the order's mark and the time shown in the row are
    // the same value.
    const TDateTime ted = Now();
    // DatumCasOperace is the chosen day without a time, DatumCasVlozeniZaznamu the real moment.
    // Dispensing an order of 5 May on 6 May at 14:30 stores 5 May 0:00 and 6 May 14:30. The
    // description is cut to 80 characters, although the list allows for up to 160.
    const QVariantMap values {
        { QStringLiteral("DatumCasOperace"), QDateTimeFromDateTime(dayOf(m_day)) },
        { QStringLiteral("RC"), ds->FieldByName(QStringLiteral("RC")).AsString() },
        { QStringLiteral("OsobniCislo"), ds->FieldByName(QStringLiteral("osobniCislo")).AsString() },
        { QStringLiteral("DatumNastupu"),
            QDateTimeFromDateTime(dayOf(ds->FieldByName(QStringLiteral("datumNastupu")).AsDateTime())) },
        { QStringLiteral("Uzivatel"), dm->userName() },
        { QStringLiteral("Popis"), ds->FieldByName(QStringLiteral("popisNabidky")).AsString().left(80) },
        { QStringLiteral("IDPolozkyJidelnicku"), ds->FieldByName(QStringLiteral("IDPolozkyJidelnicku")).AsInteger() },
        { QStringLiteral("Mnozstvi"), 1 },
        { QStringLiteral("VlozenoManualne"), 1 },
        { QStringLiteral("JeDotovano"), 0 },
        { QStringLiteral("Zpracovano"), 0 },
        { QStringLiteral("OdberBezObjednavky"), 0 },
        { QStringLiteral("DatumCasVlozeniZaznamu"), QDateTimeFromDateTime(ted) },
    };
    // The parameter names have to match the keys of the map above; ID is the one added later, when
    // its number is known.
    const QString sql = QStringLiteral(
        "INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, Uzivatel, Popis, "
        "IDPolozkyJidelnicku, Mnozstvi, VlozenoManualne, JeDotovano, Zpracovano, OdberBezObjednavky, "
        "DatumCasVlozeniZaznamu) VALUES (:ID, :DatumCasOperace, :RC, :OsobniCislo, :DatumNastupu, :Uzivatel, "
        ":Popis, :IDPolozkyJidelnicku, :Mnozstvi, :VlozenoManualne, :JeDotovano, :Zpracovano, "
        ":OdberBezObjednavky, :DatumCasVlozeniZaznamu)");
    // The pick-up and the order's mark stand or fall together: an order that
    // another writer dispensed since the list was read gets no second
    // pick-up.
    int odber = 0;
    c->BeginTrans();
    try {
        // The number is handed to the lambda, which works on its own copy of the values. The
        // insert comes before the order's mark because the mark refers to the pick-up by this
        // number.
        odber = InsertWithNextSerialNumber(*c, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(),
            [&](int id) {
                QVariantMap row = values;
                row.insert(QStringLiteral("ID"), id);
                ExecuteSQL(*dm, sql, row, kSource, true);
                // False means the order was not marked, so the exception sends the pick-up
                // inserted just above back through the rollback.
                if (!VydejNevydanouObjednavku(c, objednavka, ted, id))
                    throw Exception(_(QStringLiteral("Jídlo již bylo vydáno!")));
            });
        c->CommitTrans();
    } catch (...) {
        // An error in the rollback itself is swallowed, so that the throw below passes on the
        // original error, which tells the user the cause.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    // The list's condition leaves dispensed orders out: the row shows what
    // was stored until the next refresh, without a write of its own.
    ds->ShowStoredValues({ { QStringLiteral("IdPuvodnihoOdberu"), odber },
        { QStringLiteral("datumCasVydani"), QDateTimeFromDateTime(ted) } });
}
