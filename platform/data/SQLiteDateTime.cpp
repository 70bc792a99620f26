/*
 * Converts between date-time values and their text in SQLite. The writing functions each split
 * their value into a date and milliseconds of the day and pass them to compose, so one place
 * decides digits, separators and rounding. Reading goes the other way: SQLiteDateTimeFromText
 * tries a leading date first, lets parseTime read the rest, and falls back to a time alone. It
 * sets the result only when the text is accepted.
 */
#include "platform/data/SQLiteDateTime.h"

#include <algorithm>
#include <cmath>

namespace {

// Fills the buffer from the last digit backwards, so 7 with width 2 gives "07". The value must not
// be negative and the width at most 8; digits beyond the width are lost on the left.
void appendNumber(QString& out, int value, int width)
{
    QChar buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

QString compose(const QDate& d, int msOfDay, TSQLiteTimePrecision precision)
{
    QDate date = d;
    int ms = msOfDay;
    if (precision == TSQLiteTimePrecision::Seconds) {
        // Rounding can reach midnight: 23:59:59.6 is 86399600 ms and rounds to 86400000, which is
        // written as 00:00:00 of the next day.
        ms = int(std::lround(ms / 1000.0)) * 1000;
        if (ms >= 86400000) {
            ms -= 86400000;
            date = date.addDays(1);
        }
    }
    QString out;
    out.reserve(23);
    const int year = date.year();
    // The sign is written apart because appendNumber handles only values from zero up.
    if (year < 0) {
        out += QLatin1Char('-');
        appendNumber(out, -year, 4);
    } else {
        appendNumber(out, year, 4);
    }
    out += QLatin1Char('-');
    appendNumber(out, date.month(), 2);
    out += QLatin1Char('-');
    appendNumber(out, date.day(), 2);
    out += QLatin1Char(' ');
    appendNumber(out, ms / 3600000, 2);
    out += QLatin1Char(':');
    appendNumber(out, ms / 60000 % 60, 2);
    out += QLatin1Char(':');
    appendNumber(out, ms / 1000 % 60, 2);
    const int millis = ms % 1000;
    if (precision == TSQLiteTimePrecision::Milliseconds || (precision == TSQLiteTimePrecision::Auto && millis != 0)) {
        out += QLatin1Char('.');
        appendNumber(out, millis, 3);
    }
    return out;
}

// Reads exactly count digits '0' to '9'. The length is tested first, so no character past the end
// is touched; after a failure the value may hold a part of the number.
bool digits(QStringView s, int pos, int count, int& value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// "HH:MM[:SS[.f+]]" from pos to the end; milliseconds of the day.
bool parseTime(QStringView s, int pos, int& ms)
{
    int h, m, sec = 0, frac = 0;
    // The order matters: digits proves that the hour is there, and the size test must come before
    // the look at the colon.
    if (!digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != u':' || !digits(s, pos + 3, 2, m))
        return false;
    pos += 5;
    if (pos < s.size()) {
        if (s[pos] != u':' || !digits(s, pos + 1, 2, sec))
            return false;
        pos += 3;
        if (pos < s.size()) {
            if (s[pos] != u'.' || pos + 1 >= s.size())
                return false;
            // Up to three digits count; further ones only round.
            int scale = 100;
            double rest = 0, restScale = 0.1;
            for (int i = pos + 1; i < s.size(); ++i) {
                const QChar c = s[i];
                if (c < u'0' || c > u'9')
                    return false;
                // ".1236" adds 100, 20 and 3; then scale drops to 0 by integer division, and the 6
                // gives a rest of 0.6, which rounds the result to 124. ".5" gives 500.
                if (scale >= 1) {
                    frac += (c.unicode() - u'0') * scale;
                    scale /= 10;
                } else {
                    rest += (c.unicode() - u'0') * restScale;
                    restScale /= 10;
                }
            }
            if (rest >= 0.5)
                ++frac;
        }
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    // A fraction rounded up to 1000 carries over by itself. For 23:59:59.9996 the sum is 86400000,
    // one past the last millisecond of the day, which the caller has to cut off.
    ms = ((h * 60 + m) * 60 + sec) * 1000 + frac;
    return true;
}

} // namespace

QString SQLiteDateTimeText(TDateTime value, TSQLiteTimePrecision precision)
{
    const QTime t = TimeOf(value);
    return compose(DateOf(value), t.msecsSinceStartOfDay(), precision);
}

QString SQLiteDateTimeText(const QDateTime& value, TSQLiteTimePrecision precision)
{
    return compose(value.date(), value.time().msecsSinceStartOfDay(), precision);
}

QString SQLiteDateText(const QDate& value)
{
    return compose(value, 0, TSQLiteTimePrecision::Seconds);
}

QString SQLiteTimeText(const QTime& value, TSQLiteTimePrecision precision)
{
    return compose(DateTimeBaseDate(), value.msecsSinceStartOfDay(), precision);
}

bool SQLiteDateTimeFromText(QStringView text, TDateTime& value)
{
    const QStringView s = text.trimmed();
    int y, mo, d;
    // Once the text has the shape of a date it is judged as one: 2024-02-30 fails here and is not
    // tried as a time. Ten characters alone mean midnight.
    if (s.size() >= 10 && digits(s, 0, 4, y) && s[4] == u'-' && digits(s, 5, 2, mo) && s[7] == u'-' &&
        digits(s, 8, 2, d)) {
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        int ms = 0;
        if (s.size() > 10) {
            if ((s[10] != u' ' && s[10] != u'T') || !parseTime(s, 11, ms))
                return false;
        }
        value = EncodeDateTime(date, QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
        return true;
    }
    int ms;
    if (parseTime(s, 0, ms)) {
        // The cut to 86399999 keeps a rounded-up time below a full day.
        value = std::min(ms, 86399999) / MSecsPerDay;
        return true;
    }
    return false;
}
