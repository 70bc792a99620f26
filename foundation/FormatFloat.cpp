#include "foundation/FormatFloat.h"

#include "foundation/RegionalSettings.h"

#include <QStringList>

#include <cmath>

namespace {

// Text before the digits, the digit pattern and text after it; quoted text
// is taken literally.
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
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (inDigits)
                afterDigits = true;
            quote = c;
            continue;
        }
        const bool digitChar = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')
                               || c == QLatin1Char(',');
        if (digitChar && !afterDigits) {
            inDigits = true;
            p.hasDigits = true;
            if (c == QLatin1Char('.'))
                inFrac = true;
            else if (c == QLatin1Char(','))
                p.thousands = true;
            else if (inFrac) {
                ++p.maxFrac;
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

bool isZeroText(const QString& digits)
{
    for (QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

// Adds one to a string of decimal digits.
QString increment(QString digits)
{
    int i = int(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    return QLatin1Char('1') + digits;
}

} // namespace

QString RoundedDecimalText(double value, int decimals)
{
    decimals = qMax(0, decimals);
    const double a = std::fabs(value);
    if (!std::isfinite(a))
        return QString::number(a);
    QString scaled; // round(a * 10^decimals) as digits
    if (a == 0) {
        scaled = QStringLiteral("0");
    } else {
        // d.dddddddddddddde±x: the 15 significant digits the value stands for.
        const QString e = QString::number(a, 'e', 14);
        const int at = int(e.indexOf(QLatin1Char('e')));
        QString digits = e.left(at);
        digits.remove(QLatin1Char('.'));
        const int exponent = e.mid(at + 1).toInt();
        const int keep = exponent + 1 + decimals;
        if (keep >= digits.size()) {
            scaled = digits + QString(keep - digits.size(), QLatin1Char('0'));
        } else if (keep < 0) {
            scaled = QStringLiteral("0");
        } else {
            scaled = digits.left(keep);
            if (scaled.isEmpty())
                scaled = QStringLiteral("0");
            if (digits[keep] >= QLatin1Char('5'))
                scaled = increment(scaled);
        }
    }
    while (scaled.size() > 1 && scaled.startsWith(QLatin1Char('0')))
        scaled.remove(0, 1);
    if (scaled.size() <= decimals)
        scaled.prepend(QString(decimals - scaled.size() + 1, QLatin1Char('0')));
    if (decimals == 0)
        return scaled;
    return scaled.left(scaled.size() - decimals) + QLatin1Char('.') + scaled.right(decimals);
}

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return FloatToStr(value);
    QStringList sections;
    {
        QString curSec;
        QChar quote;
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
    const bool roundedZero = isZeroText(RoundedDecimalText(value, probe.maxFrac));
    if (roundedZero && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
        negativeSection = true;
    }
    const FloatPattern p = parsePattern(section);
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    const auto& fs = FormatSettings();
    const QString digits = RoundedDecimalText(value, p.maxFrac);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1) : QString();
    while (frac.size() > p.minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (p.thousands)
        for (qsizetype k = intPart.size() - 3; k > 0; k -= 3)
            intPart.insert(k, fs.ThousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    if (value < 0 && !isZeroText(digits) && !negativeSection)
        out.prepend(QLatin1Char('-'));
    return p.prefix + out + p.suffix;
}
