/*
 * Turns a check box and two day pickers, joined in the derived frame by two time pickers, into an
 * SQL condition on one date field. Stored values come from the container given to SetCcf, and
 * later changes are written back there before NotifyOwnerBrowser is called. While values are
 * loaded, m_loading silences the pickers' handlers. GetSQLFilterText reads the widgets, not the
 * container, so it also works with none set.
 */
#include "client/FM_FiltrDatumOdDo.h"

#include "client/FilterFrameOwner.h"
#include "client/mainDM.h"
#include "foundation/Exceptions.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

// Both frame classes store the switch and the days under the same three keys; the two time keys
// belong to the derived frame alone. A renamed key would no longer find values stored earlier.
const QString KeyJenDatum = QStringLiteral("FM_Datum_JenDatum");
const QString KeyDatumOd = QStringLiteral("FM_Datum_DatumOd");
const QString KeyDatumDo = QStringLiteral("FM_Datum_DatumDo");
const QString KeyCasOd = QStringLiteral("FM_Datum_CasOd");
const QString KeyCasDo = QStringLiteral("FM_Datum_CasDo");

// 23:59:59 as a fraction of a day.
const TDateTime DefaultCasDo = (23 * 3600 + 59 * 60 + 59) * 1000.0 / MSecsPerDay;

QDate dayOf(TDateTime value)
{
    return DateOf(std::floor(value));
}

TDateTime timeValue(const QTime& time)
{
    return time.msecsSinceStartOfDay() / MSecsPerDay;
}

// Takes the fraction of the day and rounds it to whole milliseconds, so a tiny floating-point
// error does not cost one: 0.75 gives 64800000, which is 18:00. A fraction that rounds up to a
// full 86400000 wraps to midnight, as QTime has no 24:00.
QTime timeOfValue(TDateTime value)
{
    return QTime::fromMSecsSinceStartOfDay(int(std::llround((value - std::floor(value)) * MSecsPerDay)) % 86400000);
}

const TMainDataModule& module()
{
    const TMainDataModule* dm = MainDM();
    if (!dm)
        throw Exception(QStringLiteral("Není vytvořen datový modul aplikace!"));
    return *dm;
}

} // namespace

TFiltrDatumOdDo_Frame::TFiltrDatumOdDo_Frame(QWidget* AOwner)
    : QFrame(AOwner)
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("FiltrDatumOdDo_Frame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    CB_JenDatum = new QCheckBox(_(QStringLiteral("datum ...")), this);
    CB_JenDatum->setObjectName(QStringLiteral("CB_JenDatum"));
    L_Od = new QLabel(_(QStringLiteral("od")), this);
    L_Od->setObjectName(QStringLiteral("L_Od"));
    DTP_DatumOd = new TDateTimePicker(this);
    DTP_DatumOd->setObjectName(QStringLiteral("DTP_DatumOd"));
    L_Do = new QLabel(_(QStringLiteral("do")), this);
    L_Do->setObjectName(QStringLiteral("L_Do"));
    DTP_DatumDo = new TDateTimePicker(this);
    DTP_DatumDo->setObjectName(QStringLiteral("DTP_DatumDo"));
    for (TDateTimePicker* d : { DTP_DatumOd, DTP_DatumDo })
        d->setDate(dayOf(Date()));
    layout->addWidget(CB_JenDatum);
    layout->addWidget(L_Od);
    layout->addWidget(DTP_DatumOd);
    layout->addWidget(L_Do);
    layout->addWidget(DTP_DatumDo);

    // clicked is not emitted by setChecked, so loading the switch needs no guard. dateChanged also
    // follows setDate from code, hence m_loading; the initial dates above are set before these
    // connections exist.
    connect(CB_JenDatum, &QCheckBox::clicked, this, [this] { CB_JenDatumClick(); });
    connect(DTP_DatumOd, &TDateTimePicker::dateChanged, this, [this] { DTP_DatumChange(); });
    connect(DTP_DatumDo, &TDateTimePicker::dateChanged, this, [this] { DTP_DatumChange(); });
}

TFiltrDatumOdDo_Frame::~TFiltrDatumOdDo_Frame() = default;

// With loadvalues set, a null container ends in the exception of loadDates. Otherwise the widgets
// keep their values and only later changes reach the container.
void TFiltrDatumOdDo_Frame::SetCcf(TGConfigurationContainer* _ccf, bool loadvalues)
{
    ccf = _ccf;
    if (loadvalues)
        LoadDefaultValues();
}

void TFiltrDatumOdDo_Frame::loadDates()
{
    if (!ccf)
        throw Exception(
            QStringLiteral("Chyba v metodě TFiltrDatumOdDo_Frame.LoadDefaultValues - není přiřazen ccf kontejner!"));
    const TDateTime today = Date();
    // Without this guard, setting the first picker would run DTP_DatumChange, which stores both
    // days and would overwrite the saved to-day before it is read below.
    ++m_loading;
    CB_JenDatum->setChecked(ccf->currentGetBooleanDefault(KeyJenDatum, false));
    DTP_DatumOd->setDate(dayOf(ccf->currentGetDateTimeDefault(KeyDatumOd, today)));
    DTP_DatumDo->setDate(dayOf(ccf->currentGetDateTimeDefault(KeyDatumDo, today)));
    --m_loading;
}

void TFiltrDatumOdDo_Frame::LoadDefaultValues()
{
    loadDates();
    EnableControls();
}

void TFiltrDatumOdDo_Frame::EnableControls()
{
    const bool on = CB_JenDatum->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> { L_Od, L_Do, DTP_DatumOd, DTP_DatumDo })
        w->setEnabled(on);
}

TDateTime TFiltrDatumOdDo_Frame::dateFrom() const
{
    return EncodeDateTime(DTP_DatumOd->date());
}

TDateTime TFiltrDatumOdDo_Frame::dateTo() const
{
    return EncodeDateTime(DTP_DatumDo->date());
}

// For 17 to 19 March the condition is >= 17 March and < 20 March. The data module is needed only
// while the switch is on.
QString TFiltrDatumOdDo_Frame::GetSQLFilterText(const QString& jmenopole) const
{
    if (!CB_JenDatum->isChecked())
        return {};
    const TMainDataModule& dm = module();
    // Before the day after the to-day: a date-time field keeps the whole
    // to-day, not only its midnight.
    return QStringLiteral("(%1 >= %2 AND %1 < %3)")
        .arg(jmenopole, dm.dateToSQLConst(dateFrom(), false), dm.dateToSQLConst(dateTo() + 1, false));
}

void TFiltrDatumOdDo_Frame::CB_JenDatumClick()
{
    if (ccf)
        ccf->currentSetBooleanDefault(KeyJenDatum, CB_JenDatum->isChecked(), false);
    EnableControls();
    NotifyOwnerBrowser(m_owner);
}

void TFiltrDatumOdDo_Frame::DTP_DatumChange()
{
    if (m_loading)
        return;
    if (ccf) {
        const TDateTime today = Date();
        // Either picker's change writes both bounds. The last argument has to stay the same
        // default that loadDates reads with.
        ccf->currentSetDateTimeDefault(KeyDatumOd, dateFrom(), today);
        ccf->currentSetDateTimeDefault(KeyDatumDo, dateTo(), today);
    }
    NotifyOwnerBrowser(m_owner);
}

// ---------------------------------------------------------------- TFiltrDatumCasOdDo_Frame

TFiltrDatumCasOdDo_Frame::TFiltrDatumCasOdDo_Frame(QWidget* AOwner)
    : TFiltrDatumOdDo_Frame(AOwner)
{
    setObjectName(QStringLiteral("FiltrDatumCasOdDo_Frame"));
    DTP_CasOd = new TDateTimePicker(this, dtkTime);
    DTP_CasOd->setObjectName(QStringLiteral("DTP_CasOd"));
    DTP_CasDo = new TDateTimePicker(this, dtkTime);
    DTP_CasDo->setObjectName(QStringLiteral("DTP_CasDo"));
    DTP_CasOd->setTime(QTime(0, 0));
    DTP_CasDo->setTime(QTime(23, 59, 59));
    // Each time beside its day.
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The cast holds because the base constructor installs a QHBoxLayout. The second index is
    // looked up after the first insertion, which has moved the to-day picker from position 4 to 5.
    row->insertWidget(row->indexOf(DTP_DatumOd) + 1, DTP_CasOd);
    row->insertWidget(row->indexOf(DTP_DatumDo) + 1, DTP_CasDo);

    connect(DTP_CasOd, &TDateTimePicker::timeChanged, this, [this] { DTP_CasChange(); });
    connect(DTP_CasDo, &TDateTimePicker::timeChanged, this, [this] { DTP_CasChange(); });
}

void TFiltrDatumCasOdDo_Frame::LoadDefaultValues()
{
    // Called first because it throws on a null ccf, which is dereferenced below. It has released
    // m_loading by the time it returns, so the times need a guard of their own.
    loadDates();
    ++m_loading;
    DTP_CasOd->setTime(timeOfValue(ccf->currentGetDateTimeDefault(KeyCasOd, 0)));
    DTP_CasDo->setTime(timeOfValue(ccf->currentGetDateTimeDefault(KeyCasDo, DefaultCasDo)));
    --m_loading;
    EnableControls();
}

void TFiltrDatumCasOdDo_Frame::EnableControls()
{
    TFiltrDatumOdDo_Frame::EnableControls();
    DTP_CasOd->setEnabled(CB_JenDatum->isChecked());
    DTP_CasDo->setEnabled(CB_JenDatum->isChecked());
}

TDateTime TFiltrDatumCasOdDo_Frame::timeFrom() const
{
    return timeValue(DTP_CasOd->time());
}

TDateTime TFiltrDatumCasOdDo_Frame::timeTo() const
{
    return timeValue(DTP_CasDo->time());
}

// A day is a whole number and a time its fraction, so their sum is one moment. The range is
// continuous, not a daily window: 17 March 08:00 to 19 March 16:00 takes in all of 18 March.
QString TFiltrDatumCasOdDo_Frame::GetSQLFilterText(const QString& jmenopole) const
{
    if (!CB_JenDatum->isChecked())
        return {};
    const TMainDataModule& dm = module();
    return QStringLiteral("(%1 >= %2 AND %1 <= %3)")
        .arg(jmenopole, dm.dateTimeToSQLConst(dateFrom() + timeFrom(), false),
            dm.dateTimeToSQLConst(dateTo() + timeTo(), false));
}

void TFiltrDatumCasOdDo_Frame::DTP_CasChange()
{
    if (m_loading)
        return;
    if (ccf) {
        ccf->currentSetDateTimeDefault(KeyCasOd, timeFrom(), 0);
        ccf->currentSetDateTimeDefault(KeyCasDo, timeTo(), DefaultCasDo);
    }
    NotifyOwnerBrowser(m_owner);
}
