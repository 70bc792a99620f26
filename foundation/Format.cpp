/*
 * Composes text from a pattern in one pass: plain characters are copied, and each placeholder is
 * read as optional minus, width, precision and kind letter, then takes the next argument. The
 * initializer-list form only wraps its arguments into a list and hands on to the other. Kinds f
 * and n go through fixedText, which asks for the regional separators at each call. A pattern that
 * cannot be satisfied ends in formatError, so no half-composed text is returned.
 */
#include "Format.h"

#include "Exceptions.h"
#include "RegionalSettings.h"

#include <cmath>

namespace {

[[noreturn]] void formatError(const QString& format)
{
    throw EConvertError(QStringLiteral("Formát '%1' je neplatný nebo nekompatibilní s argumentem").arg(format));
}

QString fixedText(double v, int decimals, bool thousands)
{
    const auto& fs = FormatSettings();
    // Digits come from the absolute value, so grouping and the zero test need not step over a
    // sign.
    QString s = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = s.section(QLatin1Char('.'), 0, 0);
    QString frac = s.contains(QLatin1Char('.')) ? s.section(QLatin1Char('.'), 1) : QString();
    if (thousands) {
        // Works from the right, so an insertion does not move the positions still to come: 1234567
        // is split at 4, then at 1.
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    }
    QString out = intPart;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    // The sign depends on the rounded digits: -0.004 at two decimals is written as zero, without a
    // minus.
    bool allZero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (v < 0 && !allZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString Format(const QString& format, std::initializer_list<QVariant> args)
{
    return Format(format, QVariantList(args));
}

QString Format(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto arg = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            formatError(format);
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool leftAlign = false;
        if (format.at(i) == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        // -1 means not given, which keeps %.0f (no decimals) apart from plain %f (two decimals).
        int width = -1;
        int precision = -1;
        while (i < format.size() && format.at(i).isDigit()) {
            width = (width < 0 ? 0 : width * 10) + format.at(i).digitValue();
            ++i;
        }
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            precision = 0;
            while (i < format.size() && format.at(i).isDigit()) {
                precision = precision * 10 + format.at(i).digitValue();
                ++i;
            }
        }
        // Also catches a pattern that ends inside a placeholder. Arguments left over at the end
        // raise nothing.
        if (i >= format.size() || arg == args.end())
            formatError(format);
        const QChar kind = format.at(i).toLower();
        const QVariant& v = *arg++;
        QString piece;
        switch (kind.unicode()) {
        case 's':
            piece = v.toString();
            if (precision >= 0)
                piece.truncate(precision);
            break;
        case 'd':
        case 'u': {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            // QVariant would turn 2.7 or the text "12" into an integer, so both types are refused
            // explicitly.
            if (!ok || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)
                formatError(format);
            piece = QString::number(std::llabs(n));
            // Precision counts digits only and the minus comes on top: -5 with %.2d gives -05.
            if (precision > 0 && piece.size() < precision)
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            if (n < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            bool ok = false;
            const qulonglong n = v.toULongLong(&ok);
            if (!ok)
                formatError(format);
            piece = QString::number(n, 16).toUpper();
            if (precision > 0 && piece.size() < precision)
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        case 'f':
        case 'n':
        case 'g': {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                formatError(format);
            if (kind == QLatin1Char('g'))
                piece = FloatToStr(d);
            else
                piece = fixedText(d, precision < 0 ? 2 : precision, kind == QLatin1Char('n'));
            break;
        }
        default:
            formatError(format);
        }
        if (width > piece.size()) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = leftAlign ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}
