/*
 * Turns date-times into a fixed-width text for SQLite and reads it back. Writing first splits the
 * value into a QDate and a QTime through decode, then joins zero-padded fields. Reading walks one
 * position through the text with number and expect, checks the collected fields as a date and a
 * time, and only then builds the value.
 */
#include "SQLiteDateText.h"

#include "Exceptions.h"


namespace {

QString digits(int value, int width)
{
    // Padding keeps the columns aligned, so 7 at width 2 gives "07"; a longer number is not cut.
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString dateText(const QDate& d)
{
    return digits(d.year(), 4) + QLatin1Char('-') + digits(d.month(), 2) + QLatin1Char('-') + digits(d.day(), 2);
}

void decode(TDateTime value, QDate& date, QTime& time)
{
    if (!DecodeDateTime(value, date, time))
        throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
}

// Reads exactly `count` ASCII digits.
bool number(QStringView text, qsizetype& pos, int count, int& value)
{
    // The length is tested before any character is read; pos moves only on success, though value
    // may already hold a partial number on failure.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        const QChar c = text.at(pos + k);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    pos += count;
    return true;
}

bool expect(QStringView text, qsizetype& pos, QChar c)
{
    if (pos >= text.size() || text.at(pos) != c)
        return false;
    ++pos;
    return true;
}

} // namespace

QString SQLiteDateTimeString(TDateTime value)
{
    QDate d;
    QTime t;
    decode(value, d, t);
    QString out = dateText(d) + QLatin1Char(' ') + digits(t.hour(), 2) + QLatin1Char(':') + digits(t.minute(), 2)
                  + QLatin1Char(':') + digits(t.second(), 2);
    // Without a fraction the text is a prefix of the one with it, so "10:00:05" still sorts before
    // "10:00:05.250".
    if (t.msec() != 0)
        out += QLatin1Char('.') + digits(t.msec(), 3);
    return out;
}

QString SQLiteDateString(TDateTime value)
{
    QDate d;
    QTime t;
    decode(value, d, t);
    return dateText(d) + QStringLiteral(" 00:00:00");
}

bool SQLiteDateTimeFromString(QStringView text, TDateTime& value)
{
    qsizetype pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!number(text, pos, 4, y) || !expect(text, pos, QLatin1Char('-')) || !number(text, pos, 2, mo)
        || !expect(text, pos, QLatin1Char('-')) || !number(text, pos, 2, d))
        return false;
    if (pos < text.size()) {
        if (text.at(pos) != QLatin1Char(' ') && text.at(pos) != QLatin1Char('T'))
            return false;
        ++pos;
        if (!number(text, pos, 2, h) || !expect(text, pos, QLatin1Char(':')) || !number(text, pos, 2, mi))
            return false;
        if (pos < text.size()) {
            if (!expect(text, pos, QLatin1Char(':')) || !number(text, pos, 2, s))
                return false;
            if (pos < text.size()) {
                if (!expect(text, pos, QLatin1Char('.')))
                    return false;
                // Milliseconds are the first three digits; further ones are cut
                // off, so that no text rounds into the next day.
                const qsizetype start = pos;
                int scale = 100;
                while (pos < text.size() && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9')) {
                    ms += (text.at(pos).unicode() - '0') * scale;
                    // Integer division takes scale through 100, 10, 1 and then 0, so ".5" gives
                    // 500 and ".0479" gives 47.
                    scale /= 10;
                    ++pos;
                }
                // A point with no digit after it, or anything left behind the digits, is refused.
                if (pos == start || pos < text.size())
                    return false;
            }
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // The fields have only been checked as digits so far; this turns away February 30 or hour 24.
    if (y < 1 || !date.isValid() || !time.isValid())
        return false;
    const double dayMs = time.msecsSinceStartOfDay() + double(ms);
    // Day 0 is 1899-12-30, so 06:00 on the day before is -1 - 0.25 = -1.25, not -0.75.
    TDateTime v = EncodeDateTime(date);
    // The fraction of a day counts away from day 0, as for every date-time.
    v = v >= 0 ? v + dayMs / MSecsPerDay : v - dayMs / MSecsPerDay;
    value = v;
    return true;
}
