#include "database/CzechNotation.h"

namespace {
TFormatSettings makeCzechNotation()
{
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
