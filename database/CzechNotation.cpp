/*
 * Builds the fixed notation of structure descriptions once and converts single texts from it to
 * the value a column type needs, without touching the process-wide settings.
 */
#include "database/CzechNotation.h"

namespace {
TFormatSettings makeCzechNotation()
{
    // Settings not assigned below keep what czech() gives them.
    TFormatSettings fs = TFormatSettings::czech();
    fs.ThousandSeparator = QLatin1Char(' ');
    fs.DecimalSeparator = QLatin1Char(',');
    fs.DateSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("d.M.yyyy");
    fs.LongDateFormat = QStringLiteral("d. MMMM yyyy");
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortTimeFormat = QStringLiteral("h:mm");
    fs.LongTimeFormat = QStringLiteral("h:mm:ss");
    return fs;
}
} // namespace

const TFormatSettings& CzechNotation()
{
    // Built once and only read afterwards, so any thread may use it.
    static const TFormatSettings notation = makeCzechNotation();
    return notation;
}

QVariant CzechNotationValue(TFieldType type, const QString& text)
{
    const TFormatSettings& notation = CzechNotation();
    const QString t = text.trimmed();
    if (IsFloatType(type))
        return StrToFloat(t, notation);
    if (IsIntegerType(type))
        return qlonglong(StrToInt64(t));
    if (type == ftBoolean) {
        // The words are tried before the number: "-1" is true, "0" false, and any other word
        // raises in StrToInt64().
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return StrToInt64(t) != 0;
    }
    if (IsDateTimeType(type)) {
        TDateTime v = 0;
        if (type == ftDate)
            v = StrToDate(t, notation);
        else if (type == ftTime)
            v = StrToTime(t, notation);
        else if (!TryStrToDateTime(t, v, notation))
            v = StrToTime(t, notation);
        return QDateTimeFromDateTime(v);
    }
    // Returned as it came, with its outer blanks.
    return text;
}
