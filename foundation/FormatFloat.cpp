/*
 * Writes a number by a picture of up to three sections: positive, negative and zero. FormatFloat
 * splits the picture at semicolons, parsePattern turns the chosen section into digit limits and
 * surrounding text, and roundedDigits supplies the decimal digits. Rounding comes before the
 * choice of the zero section, because a value counts as zero by the digits that would be shown. An
 * empty picture or a value that is not finite goes to FloatToStr instead.
 */
#include "foundation/FormatFloat.h"

#include "foundation/RegionalSettings.h"

#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

// Splits a section into text before the digits, the digit pattern and text
// after it; quoted text is taken literally.
struct FloatPattern {
    QString prefix, suffix;
    int minInt = 0;
    int minFrac = 0, maxFrac = 0;
    bool thousands = false;
    bool hasDigits = false;
};

FloatPattern parsePattern(const QString& section)
{
    FloatPattern p;
    bool inDigits = false, afterDigits = false, inFrac = false;
    QChar quote;
    for (qsizetype k = 0; k < section.size(); ++k) {
        const QChar c = section.at(k);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterDigits ? p.suffix : p.prefix) += c;
            continue;
        }
        // A quote after the first digit character closes the digit pattern, so the quoted text and
        // what follows it belong to the suffix.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (inDigits)
                afterDigits = true;
            quote = c;
            continue;
        }
        const bool digitChar
            = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
        // Once the suffix has begun, digit characters are plain text: "0 0" has one digit place
        // and the suffix " 0".
        if (digitChar && !afterDigits) {
            inDigits = true;
            p.hasDigits = true;
            if (c == QLatin1Char('.'))
                inFrac = true;
            else if (c == QLatin1Char(','))
                p.thousands = true;
            else if (inFrac) {
                ++p.maxFrac;
                // The last 0 decides how many decimals are kept: "0.0#" gives minFrac 1 and
                // maxFrac 2.
                if (c == QLatin1Char('0'))
                    p.minFrac = p.maxFrac;
            } else if (c == QLatin1Char('0')) {
                ++p.minInt;
            }
            continue;
        }
        if (inDigits)
            afterDigits = true;
        (afterDigits ? p.suffix : p.prefix) += c;
    }
    return p;
}

// |value| in decimal: the integer digits and the decimals, rounded half away
// from zero to `decimals` places after being taken to 15 significant digits.
struct DecimalDigits {
    QString intPart;
    QString frac;
    bool zero = true;
};

DecimalDigits roundedDigits(double value, int decimals)
{
    DecimalDigits out;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // "d.dddddddddddddde[+-]xx"
    const QString text = QString::fromLatin1(buf);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // Joins the 15 digits without the separator; intDigits then says how many of them stand before
    // the decimal point.
    QString digits = text.left(1) + text.mid(2, e - 2);
    int intDigits = text.mid(e + 1).toInt() + 1;
    // Below 1 the missing zeros are put in front: 0.05 has exponent -2, so two zeros go before the
    // 5 and one digit counts as the integer part.
    if (intDigits <= 0) {
        digits.prepend(QString(1 - intDigits, QLatin1Char('0')));
        intDigits = 1;
    }
    const int cut = intDigits + decimals;
    if (digits.size() < cut + 1)
        digits.append(QString(cut + 1 - digits.size(), QLatin1Char('0')));
    QString kept = digits.left(cut);
    // Works on text, so the binary error is already gone: 1.005 at two decimals keeps 100, sees
    // the 5 and becomes 101, that is 1 and 01.
    if (digits.at(cut) >= QLatin1Char('5')) {
        int k = cut - 1;
        for (; k >= 0; --k) {
            if (kept.at(k) == QLatin1Char('9')) {
                kept[k] = QLatin1Char('0');
                continue;
            }
            kept[k] = QChar(kept.at(k).unicode() + 1);
            break;
        }
        // The carry ran through every digit: 9.99 at one decimal turns 99 into 00, then 100 with
        // two integer digits.
        if (k < 0) {
            kept.prepend(QLatin1Char('1'));
            ++intDigits;
        }
    }
    out.intPart = kept.left(intDigits);
    out.frac = kept.mid(intDigits);
    while (out.intPart.size() > 1 && out.intPart.startsWith(QLatin1Char('0')))
        out.intPart.remove(0, 1);
    for (QChar c : kept)
        if (c != QLatin1Char('0'))
            out.zero = false;
    return out;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty() || !std::isfinite(value))
        return FloatToStr(value);
    QStringList sections;
    {
        QString curSec;
        QChar quote;
        // Quotes stay in the section text because parsePattern still needs them; here they only
        // shield a semicolon from splitting.
        for (QChar c : format) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(';')) {
                sections.append(curSec);
                curSec.clear();
                continue;
            }
            curSec += c;
        }
        sections.append(curSec);
    }
    QString section = sections.at(0);
    bool negativeSection = false;
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        negativeSection = true;
    }
    const FloatPattern probe = parsePattern(section);
    DecimalDigits d = roundedDigits(value, probe.maxFrac);
    // With "0.00;(0.00);'nula'", -0.001 rounds to zero and so takes the third section, not the
    // second.
    if (d.zero && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
        negativeSection = true;
    }
    const FloatPattern p = parsePattern(section);
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    // The digits were rounded for the first choice of section; a zero section with another number
    // of decimals needs them afresh.
    if (p.maxFrac != probe.maxFrac)
        d = roundedDigits(value, p.maxFrac);
    const auto& fs = FormatSettings();
    QString intPart = d.intPart;
    QString frac = d.frac;
    while (frac.size() > p.minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Without a 0 before the point the lone zero disappears: "#.00" shows 0.5 as the separator and
    // 50.
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(QLatin1Char('0'));
    // Grouping follows the padding, so added zeros are grouped too: 12 by "0,000" becomes 0, the
    // separator and 012.
    if (p.thousands)
        for (qsizetype k = intPart.size() - 3; k > 0; k -= 3)
            intPart.insert(k, fs.ThousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    // A negative section brings its own marking, such as brackets, so no minus is added to it.
    if (value < 0 && !d.zero && !negativeSection)
        out.prepend(QLatin1Char('-'));
    return p.prefix + out + p.suffix;
}
