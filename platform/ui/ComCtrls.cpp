/*
 * Fits a date edit and its drop-down calendar to the regional settings. The constructor and
 * SetKind both finish in ApplyFormatSettings, which sets locale, format and popup by kind and ends
 * with nameMonths. The calendar is made in the constructor for either kind, so the later calls can
 * rely on it.
 */
#include "platform/ui/ComCtrls.h"

#include "foundation/RegionalSettings.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QToolButton>

TDateTimePicker::TDateTimePicker(QWidget* parent, TDateTimeKind kind)
    : QDateTimeEdit(parent), m_kind(kind)
{
    // Qt takes a calendar only from a date editor that drops one down.
    setDisplayFormat(FormatSettings().ShortDateFormat);
    setCalendarPopup(true);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(true);
    setCalendarWidget(m_calendar);
    // The calendar names its months after the regional settings, also when
    // it turns to another page.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { nameMonths(); });
    ApplyFormatSettings();
}

void TDateTimePicker::SetKind(TDateTimeKind kind)
{
    m_kind = kind;
    ApplyFormatSettings();
}

void TDateTimePicker::ApplyFormatSettings()
{
    const TFormatSettings& fs = FormatSettings();
    const QLocale locale(fs.LocaleName);
    setLocale(locale);
    if (m_kind == dtkDate) {
        setDisplayFormat(fs.ShortDateFormat);
        setCalendarPopup(true);
    } else {
        setDisplayFormat(fs.LongTimeFormat);
        setCalendarPopup(false);
    }
    m_calendar->setLocale(locale);
    // A value outside 1 to 7 leaves the calendar's first day as it is.
    if (fs.FirstDayOfWeek >= Qt::Monday && fs.FirstDayOfWeek <= Qt::Sunday)
        m_calendar->setFirstDayOfWeek(Qt::DayOfWeek(fs.FirstDayOfWeek));
    // Last, because a change of locale makes the calendar write its own month names again.
    nameMonths();
}

void TDateTimePicker::nameMonths()
{
    const QStringList& names = FormatSettings().LongMonthNames;
    // The names are indexed by month - 1 up to 11, so a list of another length is not used.
    if (names.size() != 12)
        return;
    // The button is found by Qt's internal object name; without it the calendar keeps its own
    // names.
    auto* button = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    if (!button)
        return;
    const int shown = m_calendar->monthShown();
    if (shown >= 1 && shown <= 12)
        button->setText(names.at(shown - 1));
    if (QMenu* menu = button->menu())
        for (QAction* a : menu->actions()) {
            const int month = a->data().toInt();
            if (month >= 1 && month <= 12)
                a->setText(names.at(month - 1));
        }
}
