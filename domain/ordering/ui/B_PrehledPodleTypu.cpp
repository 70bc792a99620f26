/*
 * Shows, for one chosen day, how many uncancelled meal orders each menu item has, for all canteens
 * or just one. The day lives in m_day: the calendar, the date picker and the step buttons all end
 * in NastavDatum, which brings the controls into line, reloads the canteens offered for that day
 * and has the filter applied again. The canteen choice travels through the configuration instead:
 * storeSettings writes it and getStaticFilter reads it back as SQL, so storing must come before
 * filtering. Until FormShow has restored the stored choice and set m_ready, reapply does nothing.
 */
#include "domain/ordering/ui/B_PrehledPodleTypu.h"

#include "database/DBPlatform.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// storeSettings writes under these two keys, and getStaticFilter and FormShow read them; the
// filter never looks at the widgets, so both sides must use the same keys.
const QString kJenRefekta = QStringLiteral("QF_JenRefekta");
const QString kRefekta = QStringLiteral("QF_Refekta");

// No selection (a null key) becomes an empty string, which getStaticFilter takes as no restriction
// and FormShow turns back into a null key.
QString keyText(const TDBLookupComboBox* box)
{
    const QVariant key = box->KeyValue();
    return key.isNull() ? QString() : key.toString();
}

// Cuts off the time of day, the fraction of the value: 45000.75 becomes 45000. The filter compares
// the day with "=", so a leftover fraction would match no plain date.
TDateTime dayOf(TDateTime value)
{
    return std::floor(value);
}

TDateTime fromQDate(const QDate& d)
{
    return EncodeDate(d.year(), d.month(), d.day());
}

} // namespace

TDailyOverviewCanteens::~TDailyOverviewCanteens() = default;

TPrehledDennichObjednavekBrowser::TPrehledDennichObjednavekBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractClientServerBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    // Offers canteens still valid on the chosen day: with 10 May as :datum, one cancelled on 10
    // May is listed and one cancelled on 9 May is not. openCanteens sets the parameter and reopens
    // the query at each change of day.
    Q_Refekta = mealsui::ListQuery("Q_Refekta",
        QStringLiteral("select kod, popis from Rozdeleni where (KodTypuRozdeleni = 8) and ((DatumZruseni is null) "
                       "or (DatumZruseni >= :datum)) ORDER BY popis"));
    // Has no condition on cancellation, so the rows of past days can still show the name of a
    // canteen cancelled since.
    Q_RefektaLookup = mealsui::ListQuery("Q_RefektaLookup",
        QStringLiteral("select kod, popis from Rozdeleni where (KodTypuRozdeleni = 8) ORDER BY kod"));
    DS_Refekta = std::make_unique<TDataSource>(Q_Refekta.get());
    setWindowTitle(QStringLiteral("Denní přehled objednávek"));
    HelpContext = 16530;
    m_day = dayOf(Date());

    auto* panel = PanelFastFilter;
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    Kalendar = new QCalendarWidget(panel);
    Kalendar->setObjectName(QStringLiteral("Kalendar"));
    Kalendar->setGridVisible(true);
    Kalendar->setFirstDayOfWeek(Qt::Monday);
    layout->addWidget(Kalendar);

    auto* right = new QVBoxLayout;
    auto* dateLine = new QHBoxLayout;
    DTP_Datum = new QDateEdit(panel);
    DTP_Datum->setObjectName(QStringLiteral("DTP_Datum"));
    DTP_Datum->setCalendarPopup(true);
    DTP_Datum->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    dateLine->addWidget(DTP_Datum);
    LabelDenVTydnu = new QLabel(panel);
    LabelDenVTydnu->setObjectName(QStringLiteral("LabelDenVTydnu"));
    LabelMesic = new QLabel(panel);
    LabelMesic->setObjectName(QStringLiteral("LabelMesic"));
    QFont bold = LabelDenVTydnu->font();
    bold.setBold(true);
    LabelDenVTydnu->setFont(bold);
    LabelMesic->setFont(bold);
    dateLine->addWidget(LabelDenVTydnu);
    dateLine->addWidget(LabelMesic);
    dateLine->addStretch(1);
    right->addLayout(dateLine);

    auto* buttons = new QHBoxLayout;
    // Fills the action and button members through the references and derives the action's name
    // from the button's, so "B_DenZpet" gives "A_DenZpet". The slot holds its own copy of fn,
    // because the parameter is gone by the time the action fires.
    auto makeButton = [this, panel, buttons](const char* name, const QString& caption, QAction*& action,
                          QToolButton*& button, const std::function<void()>& fn) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name).replace(QLatin1String("B_"), QLatin1String("A_")));
        connect(action, &QAction::triggered, this, [fn] { mealsui::RunGuarded(fn); });
        button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        buttons->addWidget(button);
    };
    makeButton("B_MesicZpet", QStringLiteral("<< měsíc"), A_MesicZpet, B_MesicZpet, [this] { PosunMesice(-1); });
    makeButton("B_TydenZpet", QStringLiteral("< týden"), A_TydenZpet, B_TydenZpet, [this] { PosunDny(-7); });
    makeButton("B_DenZpet", QStringLiteral("< den"), A_DenZpet, B_DenZpet, [this] { PosunDny(-1); });
    makeButton("B_DenVpred", QStringLiteral("den >"), A_DenVpred, B_DenVpred, [this] { PosunDny(1); });
    makeButton("B_TydenVpred", QStringLiteral("týden >"), A_TydenVpred, B_TydenVpred, [this] { PosunDny(7); });
    makeButton("B_MesicVpred", QStringLiteral("měsíc >>"), A_MesicVpred, B_MesicVpred, [this] { PosunMesice(1); });
    buttons->addStretch(1);
    right->addLayout(buttons);

    auto* canteenLine = new QHBoxLayout;
    CB_Refekta = new QCheckBox(QStringLiteral("Refekta"), panel);
    CB_Refekta->setObjectName(QStringLiteral("CB_Refekta"));
    DBLCB_Refekta = new TDBLookupComboBox(panel);
    DBLCB_Refekta->setObjectName(QStringLiteral("DBLCB_Refekta"));
    DBLCB_Refekta->setListSource(DS_Refekta.get());
    DBLCB_Refekta->setKeyField(QStringLiteral("kod"));
    DBLCB_Refekta->setListField(QStringLiteral("popis;kod"));
    DBLCB_Refekta->setMinimumWidth(200);
    canteenLine->addWidget(CB_Refekta);
    canteenLine->addWidget(DBLCB_Refekta);
    canteenLine->addStretch(1);
    right->addLayout(canteenLine);
    right->addStretch(1);
    layout->addLayout(right, 1);
    PanelFastFilter->setVisible(true);

    // A click on the day already selected changes no selection, so only this signal reports it;
    // such a click loads the day again.
    connect(Kalendar, &QCalendarWidget::clicked, this,
        [this](const QDate& d) { mealsui::RunGuarded([this, d] { NastavDatum(fromQDate(d)); }); });
    // Catches selection changes made without a click, such as by keyboard. NastavDatum also moves
    // the selection, and without the m_settingDate test it would be called again from within
    // itself.
    connect(Kalendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_settingDate)
            return;
        const QDate d = Kalendar->selectedDate();
        mealsui::RunGuarded([this, d] { NastavDatum(fromQDate(d)); });
    });
    // A change of the picker counts once its drop-down is closed.
    connect(DTP_Datum, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_settingDate || !d.isValid())
            return;
        // While the drop-down is open, changes are passed over; eventFilter takes the final date
        // when it closes, so browsing in it doesn't run the query at each step.
        if (m_popup && m_popup->isVisible())
            return;
        mealsui::RunGuarded([this, d] { NastavDatum(fromQDate(d)); });
    });
    // Qt gives a calendar here only when the pop-up is enabled and the format has date parts, so
    // both must be set beforehand.
    m_popup = DTP_Datum->calendarWidget();
    if (m_popup)
        m_popup->installEventFilter(this);
    // clicked comes from the user and not from setChecked, so restoring the box in FormShow
    // doesn't write the settings back.
    connect(CB_Refekta, &QCheckBox::clicked, this, [this] {
        storeSettings();
        mealsui::RunGuarded([this] { reapply(); });
    });
    connect(DBLCB_Refekta, &TDBLookupControl::Click, this, [this] {
        storeSettings();
        mealsui::RunGuarded([this] { reapply(); });
    });

    // Draws just the order count itself, bold and right-aligned with 2 pixels left free at each
    // side. Saving and restoring the painter keeps the bold font and the pen from leaking into
    // cells drawn later.
    DBGrid->setOnDrawColumnCell([](const TDBGridDrawCellRequest& cell) {
        if (!cell.Column
            || cell.Column->FieldName().compare(QLatin1String("PocetObjednavek"), Qt::CaseInsensitive) != 0)
            return;
        cell.painter->save();
        cell.painter->fillRect(cell.Rect, cell.background);
        QFont f = cell.painter->font();
        f.setBold(true);
        cell.painter->setFont(f);
        cell.painter->setPen(cell.textColor);
        cell.painter->drawText(cell.Rect.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, cell.text);
        cell.painter->restore();
    });
}

// The members, DS_Refekta among them, are destroyed before the base class deletes the child
// widgets. Detaching the list here keeps the look-up from holding a pointer to a destroyed source.
TPrehledDennichObjednavekBrowser::~TPrehledDennichObjednavekBrowser()
{
    if (DBLCB_Refekta)
        DBLCB_Refekta->setListSource(nullptr);
}

// The query is made on the first call and stays owned by m_ownedQuery; later calls return the same
// object. Its inner joins leave out a menu item without a live order: three orders with one
// cancelled count as 2, and if all three are cancelled the row is gone rather than 0.
TCustomADODataSet* TPrehledDennichObjednavekBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery)
        m_ownedQuery = mealsui::ListQuery("Q_PoctyObjednavek",
            QStringLiteral(
                "SELECT TypDennihoJidla.Kod, TypDennihoJidla.Popis, TypDennihoJidla.Poradi, "
                "TypDennihoJidla.BarvaPozadi, TypDennihoJidla.BarvaFont, PolozkaJidelnicku.ID, "
                "PolozkaJidelnicku.kodTypuRozdeleni, PolozkaJidelnicku.refekta, PolozkaJidelnicku.den, "
                "PolozkaJidelnicku.cisloNabidky, PolozkaJidelnicku.popisNabidky, COUNT(*) AS PocetObjednavek "
                "FROM TypDennihoJidla, ObjednaneJidlo, PolozkaJidelnicku "
                "WHERE (PolozkaJidelnicku.TypDennihoJidla = TypDennihoJidla.Kod) AND "
                "(ObjednaneJidlo.IDPolozkyJidelnicku = PolozkaJidelnicku.ID) AND "
                "(ObjednaneJidlo.DatumCasZruseni IS NULL) "
                "GROUP BY TypDennihoJidla.Kod, TypDennihoJidla.Popis, TypDennihoJidla.Poradi, "
                "TypDennihoJidla.BarvaPozadi, TypDennihoJidla.BarvaFont, PolozkaJidelnicku.ID, "
                "PolozkaJidelnicku.kodTypuRozdeleni, PolozkaJidelnicku.refekta, PolozkaJidelnicku.den, "
                "PolozkaJidelnicku.cisloNabidky, PolozkaJidelnicku.popisNabidky "
                "ORDER BY PolozkaJidelnicku.refekta, PolozkaJidelnicku.Den, TypDennihoJidla.Poradi, "
                "PolozkaJidelnicku.CisloNabidky"));
    return m_ownedQuery.get();
}

void TPrehledDennichObjednavekBrowser::createDataSetFields()
{
    TAbstractClientServerBrowser::createDataSetFields();
    TCustomADODataSet* ds = mainDataSet();
    if (!ds)
        return;
    // The check keeps a repeated call from adding the field twice. The field finds the row's
    // refekta among the kod values of Q_RefektaLookup and shows the popis found there, so that
    // query has to be open; initializeBrowser sees to it.
    if (!ds->FindField(QStringLiteral("RefektaLookup"))) {
        TField& look = ds->AddField(QStringLiteral("RefektaLookup"), ftString, 100, fkLookup);
        look.KeyFields = QStringLiteral("refekta");
        look.LookupDataSet = Q_RefektaLookup.get();
        look.LookupKeyFields = QStringLiteral("kod");
        look.LookupResultField = QStringLiteral("popis");
    }
    static const char* const labels[][2] = { { "refekta", "Refekta (kód)" }, { "den", "Den" }, { "Kod", "Typ jídla" },
        { "cisloNabidky", "Číslo nabídky" }, { "PocetObjednavek", "Počet" }, { "popisNabidky", "Popis nabídky" },
        { "Popis", "Typ denního jídla (popis)" }, { "RefektaLookup", "Refekta" }, { "Poradi", "Pořadí" },
        { "BarvaPozadi", "Barva pozadí" }, { "BarvaFont", "Barva fontu" }, { "ID", "ID položky jídelníčku" },
        { "kodTypuRozdeleni", "Typ rozdělení" } };
    // A field missing from the data set is skipped, so the labels may name more than the query
    // delivers.
    for (const auto& l : labels)
        if (TField* f = ds->FindField(QString::fromLatin1(l[0])))
            f->setDisplayLabel(QString::fromUtf8(l[1]));
}

void TPrehledDennichObjednavekBrowser::createDBGridColumns()
{
    TDBGridColumns& columns = DBGrid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    // The order here is the order of the columns. Poradi, the two colours, ID and kodTypuRozdeleni
    // get labels as fields but no column.
    static const char* const shown[][2] = { { "refekta", "Refekta (kód)" }, { "den", "Den" }, { "Kod", "Typ jídla" },
        { "cisloNabidky", "Číslo nabídky" }, { "PocetObjednavek", "Počet" }, { "popisNabidky", "Popis nabídky" },
        { "Popis", "Typ denního jídla (popis)" }, { "RefektaLookup", "Refekta" } };
    for (const auto& c : shown) {
        TColumn* column = columns.Add();
        column->setFieldName(QString::fromLatin1(c[0]));
        column->setTitleCaption(QString::fromUtf8(c[1]));
        if (qstrcmp(c[0], "popisNabidky") == 0)
            column->setWidth(300);
    }
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
    TAbstractClientServerBrowser::createDBGridColumns();
}

void TPrehledDennichObjednavekBrowser::initializeBrowser()
{
    TAbstractClientServerBrowser::initializeBrowser();
    if (Q_RefektaLookup->Connection() && !Q_RefektaLookup->Active())
        Q_RefektaLookup->Open();
}

// Builds the condition from m_day and the stored settings, using the table names of the query in
// getBrowserDataSet; renaming a table or giving it an alias there means changing it here too.
QString TPrehledDennichObjednavekBrowser::getStaticFilter()
{
    TCustomADODataSet* ds = mainDataSet();
    const TADOConnection* connection = ds ? ds->Connection() : nullptr;
    const TDateTime day = dayOf(m_day);
    QString filter = connection
        ? QStringLiteral("(PolozkaJidelnicku.den = %1)").arg(DB_DateToSQLConst(*connection, false, day))
        : QString();
    // Both settings are needed to narrow the list: a ticked box without a code leaves all canteens
    // in, and a stored code without the tick has no effect.
    const bool only = ccf && ccf->currentGetBooleanDefault(kJenRefekta, false);
    const QString code = ccf ? ccf->currentGetStringDefault(kRefekta, QString()) : QString();
    // The code goes in as a literal of the engine: a quote in it stays text.
    if (only && !code.isEmpty())
        filter += QStringLiteral(" AND (PolozkaJidelnicku.refekta = %1)")
                      .arg(DB_VariantToSQLConst(connection, QVariant(code), false));
    return filter;
}

TDateTime TPrehledDennichObjednavekBrowser::Datum() const
{
    return m_day;
}

// Reloads the canteens valid on the given day. The selected key is read before the query closes
// and set again after it opens, so that a change of day keeps the user's choice.
void TPrehledDennichObjednavekBrowser::openCanteens(TDateTime day)
{
    if (!Q_Refekta->Connection())
        return;
    const QVariant key = DBLCB_Refekta->KeyValue();
    Q_Refekta->Close();
    Q_Refekta->Parameters().ParamByName(QStringLiteral("datum")).Value = QDateTimeFromDateTime(dayOf(day));
    Q_Refekta->Open();
    DBLCB_Refekta->setKeyValue(key);
}

// Moves the whole browser to a day. m_day is set first because the filter activated by reapply at
// the end is built from it.
void TPrehledDennichObjednavekBrowser::NastavDatum(TDateTime den)
{
    den = dayOf(den);
    m_day = den;
    const QDate d = DateOf(den);
    // Moving the calendar and the picker makes them emit their change signals; the flag has their
    // handlers ignore these until both show the new day.
    m_settingDate = true;
    if (Kalendar->selectedDate() != d)
        Kalendar->setSelectedDate(d);
    DTP_Datum->setDate(d);
    m_settingDate = false;
    LabelDenVTydnu->setText(FormatDateTime(QStringLiteral("dddd"), den));
    LabelMesic->setText(FormatDateTime(QStringLiteral("mmmm yyyy"), den));
    openCanteens(den);
    reapply();
}

void TPrehledDennichObjednavekBrowser::afterButton(TDateTime day)
{
    NastavDatum(day);
    if (DBGrid->isVisible())
        DBGrid->setFocus();
}

// A date value counts in days, so -7 is the same weekday one week earlier.
void TPrehledDennichObjednavekBrowser::PosunDny(int days)
{
    afterButton(m_day + days);
}

// Goes through QDate because months differ in length. addMonths falls back to the last day of a
// shorter month: 31 January plus one is 28 or 29 February, and one month back from there is 28 or
// 29 January, not the 31st.
void TPrehledDennichObjednavekBrowser::PosunMesice(int months)
{
    afterButton(fromQDate(DateOf(m_day).addMonths(months)));
}

// The code is stored even with the box unticked, so ticking it later brings the same canteen back.
// The defaults passed match those used when reading.
void TPrehledDennichObjednavekBrowser::storeSettings()
{
    if (!ccf)
        return;
    ccf->currentSetBooleanDefault(kJenRefekta, CB_Refekta->isChecked(), false);
    ccf->currentSetStringDefault(kRefekta, keyText(DBLCB_Refekta), QString());
}

void TPrehledDennichObjednavekBrowser::reapply()
{
    if (m_ready)
        activateCurrentFilter();
}

// Each showing starts at today, whatever day was chosen before. The canteens are opened before the
// stored code is selected, so that the look-up has its list by then.
void TPrehledDennichObjednavekBrowser::FormShow()
{
    TAbstractClientServerBrowser::FormShow();
    mealsui::RunGuarded([this] {
        m_day = dayOf(Date());
        openCanteens(m_day);
        const QString code = ccf ? ccf->currentGetStringDefault(kRefekta, QString()) : QString();
        DBLCB_Refekta->setKeyValue(code.isEmpty() ? QVariant() : QVariant(code));
        CB_Refekta->setChecked(ccf && ccf->currentGetBooleanDefault(kJenRefekta, false));
        // Must come before NastavDatum, whose reapply would otherwise skip the first activation of
        // the filter.
        m_ready = true;
        NastavDatum(m_day);
    });
}

// Applies the picker's date once its drop-down hides, making up for the changes that dateChanged
// passed over. The event still goes on to the base class.
bool TPrehledDennichObjednavekBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (m_popup && watched == m_popup && event->type() == QEvent::Hide) {
        const QDate d = DTP_Datum->date();
        if (d.isValid() && !m_settingDate)
            mealsui::RunGuarded([this, d] { NastavDatum(fromQDate(d)); });
    }
    return TAbstractClientServerBrowser::eventFilter(watched, event);
}
