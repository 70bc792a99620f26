/*
 * Derives dates from dates by decoding a day count into calendar fields, changing the fields and
 * encoding them again. The builders go through decodedDate and encoded, which raise the conversion
 * error; the extractors and distances answer 0 for a value that is no date. Values before 30
 * December 1899 need care, since their fraction is the time of day as an absolute amount and plain
 * addition across zero would alter it. The last part converts between times and decimal hours and
 * counts weeks from Monday.
 */
#include "GDatutil.h"

#include "Exceptions.h"
#include "Format.h"
#include "GNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void dateError()
{
    throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
}

QDate decodedDate(TDateTime ADate)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(ADate, date, time))
        dateError();
    return date;
}

// Takes the year in 64 bits and checks it before narrowing to int.
TDateTime encoded(qint64 year, int month, int day)
{
    if (year < 1 || year > 9999)
        dateError();
    return EncodeDate(int(year), month, day);
}

// Periods of `months` months (3 a quarter, 6 a half-year, 12 a year) begin
// in January.
TDateTime periodBegin(TDateTime ADate, int months)
{
    const QDate d = decodedDate(ADate);
    // Integer division finds the period: August in quarters is (8 - 1) / 3 * 3 + 1 = 7, so 1 July.
    return encoded(d.year(), (d.month() - 1) / months * months + 1, 1);
}

// The day before the next period begins.
TDateTime periodEnd(TDateTime ADate, int months)
{
    const QDate d = decodedDate(ADate);
    qint64 year = d.year();
    // For November in quarters this is 13, which becomes January of the next year; one day less is
    // 31 December. Both dates are whole numbers, so subtracting 1 also holds before 1899.
    int next = (d.month() - 1) / months * months + 1 + months;
    if (next > 12) {
        next -= 12;
        ++year;
    }
    return encoded(year, next, 1) - 1;
}

} // namespace

int GetCurrentYear()
{
    // Goes through Date(), so a clock set with SetClock decides the year.
    return DateOf(Date()).year();
}

bool IsLeapYearG(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonthOf(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYearG(year) ? 29 : days[month - 1];
}

TDateTime FirstDayOfMonth(TDateTime ADate)
{
    const QDate d = decodedDate(ADate);
    return encoded(d.year(), d.month(), 1);
}

TDateTime LastDayOfMonth(TDateTime ADate)
{
    const QDate d = decodedDate(ADate);
    return encoded(d.year(), d.month(), DaysInMonthOf(d.year(), d.month()));
}

TDateTime DateBeginOfQuarter(TDateTime ADate)
{
    return periodBegin(ADate, 3);
}

TDateTime DateEndOfQuarter(TDateTime ADate)
{
    return periodEnd(ADate, 3);
}

TDateTime DateBeginOfHalfYear(TDateTime ADate)
{
    return periodBegin(ADate, 6);
}

TDateTime DateEndOfHalfYear(TDateTime ADate)
{
    return periodEnd(ADate, 6);
}

TDateTime DateBeginOfYear(TDateTime ADate)
{
    return periodBegin(ADate, 12);
}

TDateTime DateEndOfYear(TDateTime ADate)
{
    return periodEnd(ADate, 12);
}

quint16 ExtractDay(TDateTime ADate)
{
    QDate d;
    QTime t;
    return DecodeDateTime(ADate, d, t) ? quint16(d.day()) : 0;
}

quint16 ExtractMonth(TDateTime ADate)
{
    QDate d;
    QTime t;
    return DecodeDateTime(ADate, d, t) ? quint16(d.month()) : 0;
}

quint16 ExtractYear(TDateTime ADate)
{
    QDate d;
    QTime t;
    return DecodeDateTime(ADate, d, t) ? quint16(d.year()) : 0;
}

TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(ADate, d, t))
        dateError();
    // The remainder keeps the sign of Months, so month lies between -10 and 23 and one correction
    // by 12 is enough. January minus 14 months gives -1, hence November, two years back in all.
    int month = d.month() + Months % 12;
    qint64 year = qint64(d.year()) + Years + Months / 12;
    if (month <= 0) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
    // Must come before the year is narrowed to int and used to build a QDate.
    if (year < 1 || year > 9999)
        dateError();
    // Clipping comes before the days are added: 31 January 2024 plus one month and one day is 29
    // February, then 1 March.
    const int day = std::min(d.day(), DaysInMonthOf(int(year), month));
    const QDate moved = QDate(int(year), month, day).addDays(Days);
    if (moved.year() < 1 || moved.year() > 9999)
        dateError();
    return EncodeDateTime(moved, t);
}

// Plain addition serves while both ends are at or above zero. Across zero it would change the
// time: -1.25 plus 2 is 0.75, 18:00 on 30 December, while the calendar way gives 6:00 on 31
// December. A value that is no date also takes the plain sum.
TDateTime IncDay(TDateTime ADate, int Delta)
{
    QDate d;
    QTime t;
    // Through the calendar, so that a date before 30 December 1899 keeps its time.
    if (!DecodeDateTime(ADate, d, t) || (ADate >= 0 && ADate + Delta >= 0))
        return ADate + Delta;
    return EncodeDateTime(d.addDays(Delta), t);
}

TDateTime IncMonth(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, Delta, 0);
}

TDateTime IncYear(TDateTime ADate, int Delta)
{
    return IncDate(ADate, 0, 0, Delta);
}

TDateTime IncTime(TDateTime ADateTime, int Hours, int Minutes, int Seconds, int MSecs)
{
    // 64 bits: a 32-bit sum would wrap from about 24 days of minutes on.
    const qint64 msecs = qint64(Hours % 24) * 3600000 + qint64(Minutes) * 60000 + qint64(Seconds) * 1000 + MSecs;
    // Whole days of the hours are added apart from the milliseconds: 50 hours are 2 days and
    // 7200000 ms.
    return ADateTime + Hours / 24 + double(msecs) / MSecsPerDay;
}

TDateTime AddMinutes(TDateTime ADateTime, int minutes)
{
    return IncTime(ADateTime, 0, minutes, 0, 0);
}

TDateTime CutTime(TDateTime ADateTime)
{
    // Truncation towards zero is right on both sides of 1899: -1.25 becomes -1, still 29 December,
    // where rounding down would give the day before.
    return std::trunc(ADateTime);
}

TDateTime CutSeconds(TDateTime ADateTime)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(ADateTime, d, t))
        return ADateTime;
    return EncodeDateTime(d, QTime(t.hour(), t.minute()));
}

void DateDiff(TDateTime Date1, TDateTime Date2, quint16& Days, quint16& Months, quint16& Years)
{
    Days = Months = Years = 0;
    QDate a, b;
    QTime t;
    if (!DecodeDateTime(Date1, a, t) || !DecodeDateTime(Date2, b, t))
        return;
    if (b < a)
        std::swap(a, b);
    int years = b.year() - a.year();
    int months = 0;
    int days = 0;
    // Borrows a year as 12 months: from 15 December 2023 to 10 January 2024 the years drop from 1
    // to 0 and months become 1.
    if (b.month() < a.month()) {
        months = 12;
        --years;
    }
    months += b.month() - a.month();
    if (b.day() < a.day()) {
        // Borrows a month, with the length of the earlier date's month. In the same example
        // December lends 31 days, leaving 0 months and 31 + 10 - 15 = 26 days.
        days = DaysInMonthOf(a.year(), a.month());
        if (months == 0) {
            // The dates are in order, so the same month with a smaller day means a later year and
            // years is at least 1 here.
            --years;
            months = 11;
        } else {
            --months;
        }
    }
    days += b.day() - a.day();
    Days = quint16(days);
    Months = quint16(months);
    Years = quint16(years);
}

int DaysInPeriod(TDateTime Date1, TDateTime Date2)
{
    if (!IsValidDateValue(Date1) || !IsValidDateValue(Date2))
        return 0;
    // Whole days only, so two times on the same day give 1.
    return int(std::fabs(std::trunc(Date1) - std::trunc(Date2))) + 1;
}

int DaysFromTo(TDateTime a, TDateTime b)
{
    const double days = std::trunc(a) - std::trunc(b) + 1;
    // Written as a negation so that NaN also ends in 0.
    if (!(days > 0))
        return 0;
    return days >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(days);
}

bool IsValidDateParts(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonthOf(year, month);
}

bool IsValidDateValue(TDateTime ADate)
{
    QDate d;
    QTime t;
    return DecodeDateTime(ADate, d, t);
}

double TimeToFloat(TDateTime ADateTime)
{
    // Such values skip the split into days and milliseconds, which needs a finite number of
    // moderate size.
    if (!std::isfinite(ADateTime) || std::fabs(ADateTime) > 1e12)
        return ADateTime * 24;
    const double a = std::fabs(ADateTime);
    double days = std::trunc(a);
    qint64 msecs = std::llround((a - days) * MSecsPerDay);
    // A fraction just below 1 can round to a full day, which must be carried into days.
    if (msecs >= qint64(MSecsPerDay)) {
        msecs -= qint64(MSecsPerDay);
        days += 1;
    }
    // Whole minutes only: 6:30:59 gives 6.5. The sign is put back at the end, so -1.25 gives -30.
    const double hours = days * 24 + double(msecs / 3600000) + double((msecs / 60000) % 60) / 60.0;
    return ADateTime < 0 ? -hours : hours;
}

TDateTime FloatToTime(double value)
{
    return value / 24;
}

QString FloatToTimeString(double value, bool displaySeconds)
{
    const QString failed = QStringLiteral("??:??");
    if (!std::isfinite(value))
        return failed;
    // Rounds to the nearest second.
    double a = FltRoundToIncrement(value, 0, 1.0 / 3600);
    QString sign;
    if (a < 0) {
        // The sign is kept apart because the hour alone can lose it: -0.5 has hour 0 and shows as
        // -0:30.
        sign = QStringLiteral("-");
        a = -a;
    }
    // Whole seconds, so that a sum a hair below the hour still shows the hour.
    const double seconds = std::round(a * 3600);
    // Keeps the conversion to 64 bits within range.
    if (!(seconds < 9e18))
        return failed;
    const auto total = qint64(seconds);
    const qint64 h = total / 3600;
    const qint64 m = total / 60 % 60;
    // Without displaySeconds these are dropped, not rounded: 1.995 hours is 1:59:42 and shows as
    // 1:59.
    const qint64 s = total % 60;
    try {
        return sign + (displaySeconds ? Format(QStringLiteral("%d:%2.2d:%2.2d"), {h, m, s})
                                      : Format(QStringLiteral("%d:%2.2d"), {h, m}));
    } catch (const Exception&) {
        return failed;
    }
}

bool inInterval(TDateTime intFrom, TDateTime intTo, TDateTime timeStamp)
{
    return intFrom <= timeStamp && timeStamp <= intTo;
}

TDateTime FirstDayOfWeek(TDateTime ADate)
{
    const QDate d = decodedDate(ADate);
    // Qt counts Monday as 1, so a Wednesday moves back 1 - 3 = -2 days.
    return EncodeDateTime(d.addDays(1 - d.dayOfWeek()));
}

TDateTime LastDayOfWeek(TDateTime ADate)
{
    const QDate d = decodedDate(ADate);
    return EncodeDateTime(d.addDays(7 - d.dayOfWeek()));
}

quint16 DayOfTheWeek(TDateTime AValue)
{
    return quint16(decodedDate(AValue).dayOfWeek());
}

TDateTime EndOfTheDay(TDateTime AValue)
{
    return EncodeDateTime(decodedDate(AValue), QTime(23, 59, 59, 999));
}

quint16 WeekOfTheYear(TDateTime AValue)
{
    // Early January may belong to the last week of the year before: 1 January 2023, a Sunday,
    // gives 52.
    return quint16(decodedDate(AValue).weekNumber());
}

quint16 WeeksInYear(TDateTime AValue)
{
    // 28 December always lies in the last ISO week of its year.
    return quint16(QDate(decodedDate(AValue).year(), 12, 28).weekNumber());
}

quint16 WeekOfTheMonth(TDateTime AValue)
{
    const QDate d = decodedDate(AValue);
    const int firstWeekday = QDate(d.year(), d.month(), 1).dayOfWeek();
    // With the 1st on a Wednesday (3), Sunday the 5th gives 6 / 7 + 1 = 1 and Monday the 6th gives
    // 7 / 7 + 1 = 2.
    return quint16((d.day() + firstWeekday - 2) / 7 + 1);
}
