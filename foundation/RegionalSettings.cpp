/*
 * Turns numbers, amounts, dates and times into text and back by the rules of a TFormatSettings.
 * FormatSettings gives the one shared set, which starts out Czech. Each TryStrTo function answers
 * false on bad text and leaves the value alone; its StrTo partner calls it and raises
 * EConvertError with a Czech message that quotes the text. Date and time output goes through
 * appendFormatted, which walks a format string and calls itself for the formats named in the
 * settings. Input goes through scanDate and scanTime, which move a shared position only on
 * success, so that one can follow the other.
 */
#include "RegionalSettings.h"

#include "Exceptions.h"

#include <QReadWriteLock>

#include <cmath>
#include <cstdio>
#include <limits>

TFormatSettings TFormatSettings::czech()
{
    TFormatSettings fs;
    fs.ShortMonthNames = {QStringLiteral("led"), QStringLiteral("úno"), QStringLiteral("bře"),
                          QStringLiteral("dub"), QStringLiteral("kvě"), QStringLiteral("čvn"),
                          QStringLiteral("čvc"), QStringLiteral("srp"), QStringLiteral("zář"),
                          QStringLiteral("říj"), QStringLiteral("lis"), QStringLiteral("pro")};
    fs.LongMonthNames = {QStringLiteral("leden"), QStringLiteral("únor"), QStringLiteral("březen"),
                         QStringLiteral("duben"), QStringLiteral("květen"), QStringLiteral("červen"),
                         QStringLiteral("červenec"), QStringLiteral("srpen"), QStringLiteral("září"),
                         QStringLiteral("říjen"), QStringLiteral("listopad"), QStringLiteral("prosinec")};
    // The day names begin with Sunday, since appendFormatted looks them up by Qt's day number
    // modulo 7.
    fs.ShortDayNames = {QStringLiteral("ne"), QStringLiteral("po"), QStringLiteral("út"), QStringLiteral("st"),
                        QStringLiteral("čt"), QStringLiteral("pá"), QStringLiteral("so")};
    fs.LongDayNames = {QStringLiteral("neděle"), QStringLiteral("pondělí"), QStringLiteral("úterý"),
                       QStringLiteral("středa"), QStringLiteral("čtvrtek"), QStringLiteral("pátek"),
                       QStringLiteral("sobota")};
    return fs;
}

namespace {
QReadWriteLock& settingsLock()
{
    static QReadWriteLock lock;
    return lock;
}
TFormatSettings& settingsStore()
{
    // Built on first use; the language makes this initialisation happen once even when several
    // threads arrive together.
    static TFormatSettings fs = TFormatSettings::czech();
    return fs;
}

// Marked noreturn because the callers go straight on to return their value, which holds no result
// when this is called.
[[noreturn]] void convertError(const char* pattern, const QString& text)
{
    throw EConvertError(QString::fromUtf8(pattern).arg(text));
}

const char* const kInvalidInteger = "'%1' není platná celočíselná hodnota";
const char* const kInvalidFloat = "'%1' není platná číselná hodnota v plovoucí čárce";
const char* const kInvalidDateTime = "'%1' není platný datum a čas";
const char* const kInvalidDate = "'%1' není platný datum";
const char* const kInvalidTime = "'%1' není platný čas";
} // namespace

const TFormatSettings& FormatSettings()
{
    // Readers keep the reference; writers only replace it at start-up or in tests.
    return settingsStore();
}

void SetFormatSettings(const TFormatSettings& settings)
{
    QWriteLocker locker(&settingsLock());
    // Assigns into the same object, so references handed out earlier show the new settings.
    settingsStore() = settings;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

// Accepts leading spaces, one sign and then decimal digits, or hexadecimal ones after '$' or '0x':
// "-$10" gives -16. Nothing may follow the digits, not even a space.
bool TryStrToInt64(const QString& text, qint64& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a lone sign and a prefix without digits.
    if (i >= n)
        return false;
    quint64 acc = 0;
    // The negative range reaches one further than the positive one, so the sign decides how large
    // the digits may get.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense; hence the test for codes below 128.
        const int d = text.at(i).isDigit() && text.at(i).unicode() < 128 ? text.at(i).unicode() - '0'
                      : base == 16 && QStringLiteral("abcdef").contains(text.at(i).toLower())
                          ? 10 + text.at(i).toLower().unicode() - 'a'
                          : -1;
        if (d < 0)
            return false;
        // Tests before multiplying, so that acc never overflows. With acc = 922337203685477580 and
        // d = 8 the right side is 922337203685477579 for a positive number, which refuses it, and
        // 922337203685477580 for a negative one, which lets the smallest qint64 through.
        if (acc > (limit - quint64(d)) / quint64(base))
            return false;
        acc = acc * base + quint64(d);
    }
    // Negated while still unsigned, because the smallest qint64 has no positive counterpart and
    // negating it as signed would overflow.
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

qint64 StrToInt64(const QString& text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        convertError(kInvalidInteger, text);
    return v;
}

bool TryStrToInt(const QString& text, int& value)
{
    qint64 v = 0;
    // The 64-bit value is compared with the int range, so "2147483648" is refused instead of
    // wrapping to a negative number.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        convertError(kInvalidInteger, text);
    return v;
}

int StrToIntDef(const QString& text, int defaultValue)
{
    int v = 0;
    // The default also stands for numbers outside the int range, not only for text that is no
    // number.
    return TryStrToInt(text, v) ? v : defaultValue;
}

// Gives the shortest form of the value rounded to 15 significant digits, fixed or with an exponent
// depending on its size. The number is first split into bare digits and a decimal exponent, and
// the text is then built from those two.
QString FloatToStr(double value, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which would otherwise show a minus sign.
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: [-]d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const qsizetype ePos = s.indexOf(QLatin1Char('e'));
    int exponent = s.mid(ePos + 1).toInt();
    QString digits = s.left(ePos);
    digits.remove(QLatin1Char('.'));
    // Leaves at least one digit, which the branches below take as the leading one.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    // From 1E15 upwards fixed notation would have to invent digits beyond the 15 known ones; below
    // 0.0001 it would be mostly zeros, so 0.00001 becomes 1E-5.
    if (exponent >= 15 || exponent <= -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += fs.DecimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        // With exponent -4 and digit 1 there are 3 zeros after the separator, giving 0.0001 with
        // the settings' separator.
        out = QStringLiteral("0") + fs.DecimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        // The whole part has exponent + 1 digits. Digits 12 with exponent 3 are filled up to 1200;
        // digits 12345 with exponent 3 are split after 1234.
        if (digits.size() <= exponent + 1) {
            out = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        } else {
            out = digits.left(exponent + 1) + fs.DecimalSeparator + digits.mid(exponent + 1);
        }
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString FloatToStrFixed(double value, int decimals, const TFormatSettings& fs)
{
    QString s = QString::number(value, 'f', decimals);
    if (s.startsWith(QLatin1Char('-'))) {
        // A small negative value may round to zero: -0.004 with 2 decimals comes out as "-0.00"
        // and loses its sign here.
        bool allZero = true;
        for (QChar c : s)
            if (c.isDigit() && c != QLatin1Char('0'))
                allZero = false;
        if (allZero)
            s.remove(0, 1);
    }
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

// Rewrites the text into the plain form with '.' and 'e', then lets Qt convert it. Only the
// settings' decimal separator is accepted, and thousand separators are refused.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QByteArray ascii;
    ascii.reserve(t.size());
    bool seenDigit = false, seenSep = false, seenExp = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() < 128 && c.isDigit()) {
            seenDigit = true;
            ascii += char(c.unicode());
        } else if (c == fs.DecimalSeparator && !seenSep && !seenExp) {
            seenSep = true;
            ascii += '.';
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-'))
                   && (i == 0 || ascii.endsWith('e'))) {
            ascii += char(c.unicode());
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExp) {
            seenExp = true;
            ascii += 'e';
        } else {
            return false;
        }
    }
    // seenDigit may come from the mantissa alone, so an exponent without digits, as in "1e" or
    // "1e-", is caught by the last character.
    if (!seenDigit || ascii.endsWith('e') || ascii.endsWith('-') || ascii.endsWith('+'))
        return false;
    bool ok = false;
    const double v = QString::fromLatin1(ascii).toDouble(&ok);
    // Refuses numbers too large for a double, such as "1e999".
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        convertError(kInvalidFloat, text);
    return v;
}

QString CurrToStrF(double value, int decimals, const TFormatSettings& fs)
{
    if (decimals < 0)
        decimals = fs.CurrencyDecimals;
    // Formatted without its sign, so that the grouping below counts digits only and the minus can
    // go in front of the currency string too.
    QString number = FloatToStrFixed(std::fabs(value), decimals, fs);
    const qsizetype sep = number.indexOf(fs.DecimalSeparator);
    const qsizetype intEnd = sep < 0 ? number.size() : sep;
    // Works from right to left, so an insertion does not shift the places still to come: 1234567
    // gets separators at 4 and then at 1. Stopping above 0 keeps one from leading 123456.
    for (qsizetype i = intEnd - 3; i > 0; i -= 3)
        number.insert(i, fs.ThousandSeparator);
    // Asks the rounded text for its sign, so that an amount shown as zero gets no minus.
    const bool negative = value < 0 && FloatToStrFixed(value, decimals, fs).startsWith(QLatin1Char('-'));
    QString out;
    switch (fs.CurrencyFormat) {
    case 0: out = fs.CurrencyString + number; break;
    case 1: out = number + fs.CurrencyString; break;
    case 2: out = fs.CurrencyString + QLatin1Char(' ') + number; break;
    default: out = number + QLatin1Char(' ') + fs.CurrencyString; break;
    }
    return negative ? QLatin1Char('-') + out : out;
}

namespace {

QString pad2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

bool hasTime(TDateTime v)
{
    return TimeOf(v).msecsSinceStartOfDay() != 0;
}

// Expands the format from left to right, appending to out. Letters count regardless of case and
// the length of a run picks the form. The depth ends the recursion when a format in the settings
// refers to itself: at depth 2 the long runs of d and the t no longer expand, and a c is copied as
// a plain letter.
void appendFormatted(QString& out, const QString& format, TDateTime value, const TFormatSettings& fs, int depth)
{
    const QDate date = DateOf(value);
    const QTime time = TimeOf(value);
    // am/pm anywhere in the format switches the hours to a 12-hour clock.
    const QString lower = format.toLower();
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
                        || lower.contains(QLatin1String("ampm"));
    // Remembers that the last date or time field was an hour, so that a following m means minutes.
    // Separators and quoted text leave it set, which makes "hh:mm" work.
    bool lastWasHour = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    auto countRun = [&](QChar c) {
        qsizetype k = i;
        while (k < n && format.at(k).toLower() == c)
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format; i then passes n and the loop ends.
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int run = countRun(lc);
            i += run;
            switch (run) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += pad2(date.day()); break;
            // Qt numbers the days from Monday 1 to Sunday 7, and the remainder puts Sunday at
            // index 0. value() gives an empty string when the list is too short.
            case 3: out += fs.ShortDayNames.value(date.dayOfWeek() % 7); break;
            case 4: out += fs.LongDayNames.value(date.dayOfWeek() % 7); break;
            // Five letters stand for the short date format, six or more for the long one.
            case 5: if (depth < 2) appendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1); break;
            default: if (depth < 2) appendFormatted(out, fs.LongDateFormat, value, fs, depth + 1); break;
            }
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            const int run = std::min(countRun(lc), 4);
            i += run;
            // In "hh:mm" this gives minutes, in "dd.mm" the month. Three or more letters are a
            // month name even after an hour.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : pad2(time.minute());
            } else {
                switch (run) {
                case 1: out += QString::number(date.month()); break;
                case 2: out += pad2(date.month()); break;
                case 3: out += fs.ShortMonthNames.value(date.month() - 1); break;
                default: out += fs.LongMonthNames.value(date.month() - 1); break;
                }
            }
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int run = countRun(lc);
            i += run;
            // Up to two letters give 2024 as 24, more give all four digits.
            out += run <= 2 ? pad2(date.year() % 100) : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            const int run = std::min(countRun(lc), 2);
            i += run;
            int h = time.hour();
            if (twelve) {
                // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad2(h);
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            const int run = std::min(countRun(lc), 2);
            i += run;
            out += run == 1 ? QString::number(time.minute()) : pad2(time.minute());
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            const int run = std::min(countRun(lc), 2);
            i += run;
            out += run == 1 ? QString::number(time.second()) : pad2(time.second());
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            const int run = countRun(lc);
            i += run;
            // Three letters pad 7 milliseconds to 007; fewer show the plain 7.
            out += run >= 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(time.msec());
            continue;
        }
        if (lc == QLatin1Char('t')) {
            const int run = std::min(countRun(lc), 2);
            i += run;
            if (depth < 2)
                appendFormatted(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1);
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('c') && depth < 2) {
            ++i;
            appendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1);
            // A value at exactly midnight shows its date alone.
            if (hasTime(value)) {
                out += QLatin1Char(' ');
                appendFormatted(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            continue;
        }
        // The first two spellings give fixed lower-case letters, the third takes its words from
        // the settings. An a that starts none of them falls through and is copied.
        if (lc == QLatin1Char('a')) {
            const bool pm = time.hour() >= 12;
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("p") : QStringLiteral("a");
                i += 3;
                continue;
            }
            if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
        }
        // Stands for the settings' separator and not for itself; a literal slash must be quoted in
        // the format, as must a colon below.
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
}

int expandYear(int year, int digits, const TFormatSettings& fs)
{
    // Years typed with more than two digits are taken as they stand, so "0024" is the year 24.
    if (digits > 2 || year >= 100)
        return year;
    const int current = DateOf(Date()).year();
    const int window = fs.TwoDigitYearCenturyWindow;
    int century = current - current % 100;
    int y = century + year;
    if (window > 0) {
        // In 2024 with a window of 50 the threshold is 1974 and the range 1974 to 2073: 73 stays
        // 2073, while 74 gives 2074 and is moved back to 1974. In 2090 the threshold is 2040, so
        // 10 gives 2010 and is moved on to 2110.
        const int threshold = current - window;
        // The hundred years from `window` years before the current one.
        if (y < threshold)
            y += 100;
        else if (y >= threshold + 100)
            y -= 100;
    }
    return y;
}

// Reads the date part in the order of the short date format.
bool scanDate(const QString& text, qsizetype& pos, QDate& date, const TFormatSettings& fs)
{
    int nums[3] = {0, 0, 0};
    // The typed lengths are kept because the value alone cannot tell expandYear "24" from "0024".
    int digitsOf[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = pos;
    const qsizetype n = text.size();
    while (count < 3) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        qsizetype start = i;
        int v = 0;
        // At most five digits are read, which keeps v far from overflowing.
        while (i < n && text.at(i).unicode() < 128 && text.at(i).isDigit() && i - start < 5) {
            v = v * 10 + text.at(i).digitValue();
            ++i;
        }
        if (i == start)
            return false;
        nums[count] = v;
        digitsOf[count] = int(i - start);
        ++count;
        // Looks past spaces for a separator with an index of its own; when there is none, i stays
        // directly behind the number.
        qsizetype j = i;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        if (j < n && text.at(j) == fs.DateSeparator) {
            i = j + 1;
            continue;
        }
        break;
    }
    if (count < 2)
        return false;
    // Order of day, month and year from the short date format.
    QString order;
    // Takes the first appearance of each letter: "yyyy-mm-dd" gives "ymd". A format that lacks one
    // of the three falls back to day, month, year.
    for (QChar c : fs.ShortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    int d = 0, m = 0, y = DateOf(Date()).year();
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            const QChar c = order.at(k);
            if (c == QLatin1Char('d')) d = nums[k];
            else if (c == QLatin1Char('m')) m = nums[k];
            else y = expandYear(nums[k], digitsOf[k], fs);
        }
    } else {
        // Two numbers: day and month in the order they have, this year.
        order.remove(QLatin1Char('y'));
        for (int k = 0; k < 2; ++k) {
            if (order.at(k) == QLatin1Char('d')) d = nums[k];
            else m = nums[k];
        }
    }
    date = QDate(y, m, d);
    // QDate refuses days that do not exist, such as 31 February. pos is still untouched then, and
    // TryStrToDateTime relies on that.
    if (!date.isValid())
        return false;
    pos = i;
    return true;
}

// Reads hours and minutes, then optional seconds with a fraction, and an optional am or pm word.
// As in scanDate, pos moves only when the whole time is valid.
bool scanTime(const QString& text, qsizetype& pos, QTime& time, const TFormatSettings& fs)
{
    const qsizetype n = text.size();
    qsizetype i = pos;
    int parts[3] = {0, 0, 0};
    int count = 0;
    int msec = 0;
    while (count < 3) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        qsizetype start = i;
        int v = 0;
        // Three digits at most, to bound v; values such as 60 minutes are left for QTime to
        // refuse.
        while (i < n && text.at(i).unicode() < 128 && text.at(i).isDigit() && i - start < 3) {
            v = v * 10 + text.at(i).digitValue();
            ++i;
        }
        if (i == start)
            return false;
        parts[count++] = v;
        if (i < n && text.at(i) == fs.TimeSeparator) {
            ++i;
            continue;
        }
        break;
    }
    // A fraction is taken only after seconds. A fourth digit stays unread, and atEnd then makes
    // the callers refuse the text.
    if (count == 3 && i < n && (text.at(i) == QLatin1Char('.') || text.at(i) == fs.DecimalSeparator)) {
        ++i;
        qsizetype start = i;
        while (i < n && text.at(i).isDigit() && i - start < 3) {
            msec = msec * 10 + text.at(i).digitValue();
            ++i;
        }
        // Scales short fractions to milliseconds: "5" becomes 500 and "05" becomes 50.
        for (qsizetype k = i - start; k < 3; ++k)
            msec *= 10;
    }
    if (count < 2)
        return false;
    int h = parts[0];
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    auto takeWord = [&](const QString& w) {
        // An empty word would match any text, so a setting left blank would turn every time into a
        // morning one.
        if (!w.isEmpty() && text.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
            i += w.size();
            return true;
        }
        return false;
    };
    if (takeWord(QStringLiteral("am")) || takeWord(fs.TimeAMString)) {
        // 12 am is hour 0, 12 pm stays 12 and 1 pm becomes 13; an hour above 12 together with
        // either word is refused.
        if (h > 12) return false;
        if (h == 12) h = 0;
    } else if (takeWord(QStringLiteral("pm")) || takeWord(fs.TimePMString)) {
        if (h > 12) return false;
        if (h < 12) h += 12;
    }
    time = QTime(h, parts[1], parts[2], msec);
    if (!time.isValid())
        return false;
    pos = i;
    return true;
}

// Spaces may follow the value, anything else makes the callers refuse the text.
bool atEnd(const QString& text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
        ++pos;
    return pos >= text.size();
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs)
{
    QString out;
    // An empty format means "c", the short date followed by the time unless that is midnight.
    appendFormatted(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
    return out;
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

QString DateToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    qsizetype pos = 0;
    QDate d;
    if (!scanDate(text, pos, d, fs) || !atEnd(text, pos))
        return false;
    value = EncodeDateTime(d);
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    qsizetype pos = 0;
    QTime t;
    if (!scanTime(text, pos, t, fs) || !atEnd(text, pos))
        return false;
    // Milliseconds since midnight divided by those of a day, so the value has no date part.
    value = t.msecsSinceStartOfDay() / MSecsPerDay;
    return true;
}

// Accepts a date, a date followed by a time, or a time alone. "10:30" fails as a date because the
// colon does not continue it and one number is too few, and is then read from the start as a time.
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    qsizetype pos = 0;
    QDate d;
    if (scanDate(text, pos, d, fs)) {
        if (atEnd(text, pos)) {
            value = EncodeDateTime(d);
            return true;
        }
        QTime t;
        // Once a date was read, the rest must be a time; the text is not tried again as a time
        // alone.
        if (!scanTime(text, pos, t, fs) || !atEnd(text, pos))
            return false;
        value = EncodeDateTime(d, t);
        return true;
    }
    return TryStrToTime(text, value, fs);
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        convertError(kInvalidDateTime, text);
    return v;
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDate(text, v, fs))
        convertError(kInvalidDate, text);
    return v;
}

TDateTime StrToTime(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToTime(text, v, fs))
        convertError(kInvalidTime, text);
    return v;
}
