/*
 * Supplies the day filter and the common base for a person's detail lists. The filter turns its
 * radio buttons, period list and date pickers into a range of days, which leaves either as a
 * condition text or as parameters of a totals query. A change by the user is first saved, where it
 * has a setting, and then reported through onChange; m_loading holds this back while initialize
 * restores the controls. The browser base builds its main query from the derived class's SQL on
 * first request and ties the totals queries to the master source.
 */
#include "domain/persons/PersonDetailBrowser.h"

#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "foundation/RegionalSettings.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kTypObdobi = QStringLiteral("F_TypObdobi");
const QString kDatumOd = QStringLiteral("F_Obdobi_DatumOd");
const QString kDatumDo = QStringLiteral("F_Obdobi_DatumDo");

TADOConnection* mainConnection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

QString dayLiteral(TDateTime day)
{
    // Without a main connection the SQLite form of the literal is used, so a condition can still
    // be written.
    if (TADOConnection* c = mainConnection())
        return DB_DateToSQLConst(*c, false, day);
    return DB_DateToSQLConst(cdtSQLite, false, day);
}

TDateTime pickerDay(const TDateTimePicker* picker)
{
    return EncodeDate(picker->date().year(), picker->date().month(), picker->date().day());
}

void setPickerDay(TDateTimePicker* picker, TDateTime day)
{
    picker->setDate(QDateTimeFromDateTime(day).date());
}

} // namespace

// The separators are set from the right, so earlier insertions do not shift the later positions.
// With "," and "." as separators, 1234567.5 becomes "1234567.50" with the point at 7; insertions
// at 4 and 1 give "1,234,567.50". The sign is taken off first, as -123456 would otherwise come out
// as "-,123,456.00".
QString PersonDetailAmountText(double value)
{
    const TFormatSettings& fs = FormatSettings();
    QString text = FloatToStrFixed(value, 2, fs);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype point = text.indexOf(fs.DecimalSeparator);
    // Without a decimal separator the grouping starts at the end of the text.
    if (point < 0)
        point = text.size();
    for (qsizetype i = point - 3; i > 0; i -= 3)
        text.insert(i, fs.ThousandSeparator);
    return negative ? QLatin1Char('-') + text : text;
}

// ---------------------------------------------------------------- date range

TPersonDetailDateRange::TPersonDetailDateRange(QWidget* panel, QBoxLayout* layout, bool applicationAsParameter)
    : QObject(panel)
{
    // The signal clicked comes from the user's choice and not from setChecked. With toggled, one
    // change would run the handler twice, for the button left and for the one chosen.
    auto radio = [&](const char* name, const QString& caption) {
        auto* b = new QRadioButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { RB_Click(); });
        return b;
    };
    RB_Obdobi = radio("RB_Obdobi", QStringLiteral("Období -->"));
    DBLCB_Obdobi = new TDBLookupComboBox(panel);
    DBLCB_Obdobi->setObjectName(QStringLiteral("DBLCB_Obdobi"));
    layout->addWidget(DBLCB_Obdobi);
    RB_Dnes = radio("RB_Dnes", QStringLiteral("Dnes"));
    RB_Vse = radio("RB_Vse", QStringLiteral("Vše"));
    RB_DatumOd = radio("RB_DatumOd", QStringLiteral("Datum od"));
    auto picker = [&](const char* name) {
        auto* p = new TDateTimePicker(panel);
        p->setObjectName(QString::fromLatin1(name));
        layout->addWidget(p);
        connect(p, &TDateTimePicker::dateChanged, this, [this, p] {
            // While the calendar is dropped down the choice is not made yet.
            if (!p->calendarWidget() || !p->calendarWidget()->isVisible())
                DTP_Change();
        });
        // This click completes a choice in the dropped-down calendar, where the handler above
        // stays silent.
        if (p->calendarWidget())
            connect(p->calendarWidget(), &QCalendarWidget::clicked, this, [this] { DTP_Change(); });
        return p;
    };
    DTP_DatumOd = picker("DTP_DatumOd");
    L_Do = new QLabel(QStringLiteral("do"), panel);
    L_Do->setObjectName(QStringLiteral("L_Do"));
    layout->addWidget(L_Do);
    DTP_DatumDo = picker("DTP_DatumDo");

    QL_Obdobi = std::make_unique<TADOQuery>(QStringLiteral("QL_Obdobi"));
    QL_Obdobi->setConnection(mainConnection());
    QL_Obdobi->CursorLocation = clUseClient;
    QL_Obdobi->LockType = ltReadOnly;
    QL_Obdobi->SQL().Add(QStringLiteral("SELECT PocatekObdobi, KonecObdobi, popis FROM Obdobi"));
    if (applicationAsParameter) {
        QL_Obdobi->SQL().Add(QStringLiteral("WHERE Aplikace = :Aplikace"));
        // The parameters are created from the text here, so the WHERE line has to be in place
        // before ParamByName looks for Aplikace.
        QL_Obdobi->Parameters().ParseSQL(QL_Obdobi->SQL().Text());
        QL_Obdobi->Parameters().ParamByName(QStringLiteral("Aplikace")).Value = TMainDataModule::ApplicationID;
    } else {
        QL_Obdobi->SQL().Add(QStringLiteral("WHERE Aplikace = ")
            + DB_VariantToSQLConst(mainConnection(), QVariant(TMainDataModule::ApplicationID)));
    }
    QL_Obdobi->SQL().Add(QStringLiteral("ORDER BY PocatekObdobi DESC"));
    DS_Obdobi = std::make_unique<TDataSource>(QL_Obdobi.get());
    DBLCB_Obdobi->setListSource(DS_Obdobi.get());
    DBLCB_Obdobi->setKeyField(QStringLiteral("PocatekObdobi"));
    DBLCB_Obdobi->setListField(QStringLiteral("popis"));
    // The chosen period is reported but not written to the settings; initialize selects the period
    // anew.
    connect(DBLCB_Obdobi, &TDBLookupControl::Click, this, [this] { changed(); });
}

// The combo box belongs to the panel and can outlive this object, whereas DS_Obdobi goes with it,
// so the link is cut first.
TPersonDetailDateRange::~TPersonDetailDateRange()
{
    if (DBLCB_Obdobi)
        DBLCB_Obdobi->setListSource(nullptr);
}

void TPersonDetailDateRange::initialize(TGConfigurationContainer* settings)
{
    m_ccf = settings;
    // Setting a picker emits dateChanged. Without this guard, setting DTP_DatumOd would run
    // storeDates, which would overwrite the stored F_Obdobi_DatumDo with the other picker's old
    // day before it is read below.
    ++m_loading;
    const TDateTime today = std::floor(Date());
    const int typ = m_ccf ? m_ccf->currentGetIntegerDefault(kTypObdobi, toObdobi) : toObdobi;
    // The order must follow the enum, since the stored number is the index. A number outside 0 to
    // 3, say 7, falls back to the period choice.
    QRadioButton* buttons[] = { RB_Obdobi, RB_Dnes, RB_Vse, RB_DatumOd };
    buttons[typ >= toObdobi && typ <= toDatumOdDo ? typ : toObdobi]->setChecked(true);
    setPickerDay(DTP_DatumOd, m_ccf ? m_ccf->currentGetDateTimeDefault(kDatumOd, today) : today);
    setPickerDay(DTP_DatumDo, m_ccf ? m_ccf->currentGetDateTimeDefault(kDatumDo, today) : today);
    if (QL_Obdobi->Connection()) {
        QL_Obdobi->Open();
        TMainDataModule* dm = MainDM();
        // The list's key is PocatekObdobi, so the period is selected by its first day, cut to
        // midnight.
        if (dm && dm->period && dm->period->loaded())
            DBLCB_Obdobi->setKeyValue(QDateTimeFromDateTime(std::floor(dm->period->firstDay())));
    }
    --m_loading;
    // Needed here because the handlers that normally do it did not run during loading. onChange is
    // not called either.
    enableControls();
}

void TPersonDetailDateRange::storeDates()
{
    if (!m_ccf)
        return;
    const TDateTime today = std::floor(Date());
    m_ccf->currentSetDateTimeDefault(kDatumOd, pickerDay(DTP_DatumOd), today);
    m_ccf->currentSetDateTimeDefault(kDatumDo, pickerDay(DTP_DatumDo), today);
}

void TPersonDetailDateRange::closeLists()
{
    if (QL_Obdobi && QL_Obdobi->Active())
        QL_Obdobi->Close();
}

// With no button checked the answer is toObdobi.
int TPersonDetailDateRange::typObdobi() const
{
    if (RB_Dnes->isChecked())
        return toDnes;
    if (RB_Vse->isChecked())
        return toVse;
    if (RB_DatumOd->isChecked())
        return toDatumOdDo;
    return toObdobi;
}

// The upper bound is the day after the last, so rows with a time of day on the last day still
// count: pickers at 3 and 5 May give 3 May up to but not including 6 May. Pickers in reverse
// order, 5 and 3 May, give 5 May to 4 May, which no row meets.
bool TPersonDetailDateRange::range(TDateTime& from, TDateTime& toExclusive) const
{
    TDateTime d1 = 0, d2 = 0;
    switch (typObdobi()) {
    case toVse:
        from = toExclusive = 0;
        return false;
    case toDnes:
        d1 = d2 = std::floor(Date());
        break;
    case toDatumOdDo:
        d1 = pickerDay(DTP_DatumOd);
        d2 = pickerDay(DTP_DatumDo);
        break;
    default: {
        // A period that is gone leaves the range 0 to 1: no rows.
        const QVariant key = DBLCB_Obdobi->KeyValue();
        // Locate moves the current row of QL_Obdobi to the chosen period, and the two fields below
        // are read from that row.
        if (QL_Obdobi->Active() && !key.isNull() && QL_Obdobi->Locate(QStringLiteral("PocatekObdobi"), key)) {
            TField& first = QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi"));
            TField& last = QL_Obdobi->FieldByName(QStringLiteral("KonecObdobi"));
            d1 = first.IsNull() ? 0 : std::floor(first.AsDateTime());
            // An empty KonecObdobi makes the upper bound 1, so a period with a present-day start
            // yields no rows.
            d2 = last.IsNull() ? 0 : std::floor(last.AsDateTime());
        }
        break;
    }
    }
    from = d1;
    toExclusive = d2 + 1;
    return true;
}

// The text carries no "where" or "and" of its own; the caller must join it, and must allow for an
// empty result.
QString TPersonDetailDateRange::condition(const QString& column) const
{
    TDateTime from = 0, to = 0;
    if (!range(from, to))
        return {};
    return QStringLiteral(" (%1 >= %2) AND  (%1 < %3)").arg(column, dayLiteral(from), dayLiteral(to));
}

void TPersonDetailDateRange::setTotalsParameters(TADOQuery& query) const
{
    TDateTime from = 0, to = 0;
    const bool filtered = range(from, to);
    // A parameter the query does not have is skipped, so a totals query may use just some of the
    // three. For everything, filtrovatDatum is 0 and both dates are still bound, as day 0.
    auto set = [&query](const char* name, TFieldType type, const QVariant& value) {
        if (TParameter* p = query.Parameters().FindParam(QString::fromLatin1(name))) {
            p->DataType = type;
            p->Value = value;
        }
    };
    set("filtrovatDatum", ftInteger, filtered ? 1 : 0);
    set("datumOd", ftDateTime, QDateTimeFromDateTime(from));
    set("datumDo", ftDateTime, QDateTimeFromDateTime(to));
}

void TPersonDetailDateRange::enableControls()
{
    const int typ = typObdobi();
    DBLCB_Obdobi->setEnabled(typ == toObdobi);
    DTP_DatumOd->setEnabled(typ == toDatumOdDo);
    DTP_DatumDo->setEnabled(typ == toDatumOdDo);
    L_Do->setEnabled(typ == toDatumOdDo);
}

// The setting and the enabled state are brought up to date before onChange runs, so the owner's
// reaction meets the new choice.
void TPersonDetailDateRange::RB_Click()
{
    if (m_loading)
        return;
    if (m_ccf)
        m_ccf->currentSetIntegerDefault(kTypObdobi, typObdobi(), toObdobi);
    enableControls();
    changed();
}

void TPersonDetailDateRange::DTP_Change()
{
    if (m_loading)
        return;
    storeDates();
    changed();
}

// The period list, the buttons and the pickers all report through here.
void TPersonDetailDateRange::changed()
{
    if (m_loading)
        return;
    if (onChange)
        onChange();
}

// ---------------------------------------------------------------- browser

TPersonDetailBrowser::TPersonDetailBrowser(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    DBGrid->setOptions(DBGrid->Options() | dgRowSelect | dgMultiSelect | dgTitleClick);
    DBGrid->setReadOnly(true);
    // fastFilterLayout and totalsLayout cast these two layouts without a check, so each must
    // remain a kind of QBoxLayout.
    auto* fast = new QHBoxLayout(PanelFastFilter);
    fast->setContentsMargins(4, 2, 4, 2);
    PanelFastFilter->setVisible(true);
    TotalsPanel = new QFrame(this);
    TotalsPanel->setObjectName(QStringLiteral("TotalsPanel"));
    auto* totals = new QHBoxLayout(TotalsPanel);
    totals->setContentsMargins(4, 2, 4, 2);
    // Hidden until a derived class fills it and shows it.
    TotalsPanel->setVisible(false);
    ClientLayout->addWidget(TotalsPanel);
}

TPersonDetailBrowser::~TPersonDetailBrowser() = default;

QBoxLayout* TPersonDetailBrowser::fastFilterLayout()
{
    return static_cast<QBoxLayout*>(PanelFastFilter->layout());
}

QBoxLayout* TPersonDetailBrowser::totalsLayout()
{
    return static_cast<QBoxLayout*>(TotalsPanel->layout());
}

// browserSQL is pure virtual and cannot be called from this class's constructor, so the query
// waits for the first request. Later calls return the same object and do not ask for the SQL
// again.
TCustomADODataSet* TPersonDetailBrowser::getBrowserDataSet()
{
    if (!m_ownedQuery) {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
        q->setConnection(mainConnection());
        q->CursorType = ctStatic;
        q->SQL().setText(browserSQL());
        m_ownedQuery = std::move(q);
    }
    return m_ownedQuery.get();
}

// extraData is an untyped pointer, and the cast relies on the creator having passed a
// TBrowserExtraData.
TDataSource* TPersonDetailBrowser::masterSource() const
{
    return extraData ? static_cast<TBrowserExtraData*>(extraData)->dataSource : nullptr;
}

// Fields the query lacks are passed over. Labels are read as UTF-8 because they may hold Czech
// letters; without a format the field's DisplayFormat stays as it is.
void TPersonDetailBrowser::setFieldLabels(std::initializer_list<TFieldLabel> labels)
{
    TCustomADODataSet* ds = mainDataSet();
    for (const TFieldLabel& l : labels)
        if (TField* f = ds->FindField(QString::fromLatin1(l.field))) {
            f->setDisplayLabel(QString::fromUtf8(l.label));
            if (l.format)
                f->DisplayFormat = QString::fromLatin1(l.format);
        }
}

void TPersonDetailBrowser::setGridColumns(const QStringList& fields)
{
    TCustomADODataSet* ds = mainDataSet();
    TDBGridColumns& columns = DBGrid->Columns();
    // The old columns are cleared and the new ones added inside one update, so the grid is not
    // refreshed for each step.
    columns.BeginUpdate();
    columns.Clear();
    for (const QString& name : fields)
        if (TField* f = ds->FindField(name))
            columns.Add()->setFieldName(f->FieldName());
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

// The query is returned closed and not yet tied to the master; reopenTotals does both. Parsing the
// SQL creates the parameters that setTotalsParameters later looks up by name.
std::unique_ptr<TADOQuery> TPersonDetailBrowser::newDetailQuery(const QString& name, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>(name);
    q->setConnection(mainConnection());
    q->CursorLocation = clUseClient;
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    q->Parameters().ParseSQL(sql);
    return q;
}

TADOQuery* TPersonDetailBrowser::newListQuery(const QString& name, const QString& sql)
{
    // The vector holds pointers, so the returned address stays valid when further lists are added.
    // Without a connection the list is returned closed.
    m_ownedLists.push_back(newDetailQuery(name, sql));
    TADOQuery* q = m_ownedLists.back().get();
    if (q->Connection())
        q->Open();
    return q;
}

// Defined here, where TADOQuery is a complete type, as destroying the owned queries requires.
TBrowserOwnedLists::~TBrowserOwnedLists() = default;

// The query is closed before the new values are set, so that Open runs it with them. A null range
// leaves the date parameters alone, for totals that do not depend on the days.
void TPersonDetailBrowser::reopenTotals(TADOQuery& query, const TPersonDetailDateRange* range)
{
    if (!query.Connection())
        return;
    query.setDataSource(masterSource());
    query.Close();
    if (range)
        range->setTotalsParameters(query);
    query.Open();
}
