#pragma once

#include "DateTimeValue.h"

#include <QChar>
#include <QString>
#include <QStringList>

// What the programs mean by "the regional settings": one process-wide set,
// Czech by default and independent of the machine's locale, so that texts
// written on one machine read back on any other.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char(' ');
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("d.M.yyyy");
    QString LongDateFormat = QStringLiteral("d. MMMM yyyy");
    QString ShortTimeFormat = QStringLiteral("H:mm");
    QString LongTimeFormat = QStringLiteral("H:mm:ss");
    QString TimeAMString = QStringLiteral("dop.");
    QString TimePMString = QStringLiteral("odp.");
    QString CurrencyString = QStringLiteral("Kč");
    int CurrencyDecimals = 2;
    // 0 "Kč1", 1 "1Kč", 2 "Kč 1", 3 "1 Kč"
    int CurrencyFormat = 3;
    int TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames; // Sunday first
    QStringList LongDayNames;
    // The locale Qt's own widgets and texts follow, and the first column of
    // calendars (1 Monday ... 7 Sunday, as Qt counts).
    QString LocaleName = QStringLiteral("cs_CZ");
    int FirstDayOfWeek = 1;

    static TFormatSettings czech();
};

// The settings in force. Reading is thread-safe; changing them is meant for
// start-up and tests only.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

QString IntToStr(qint64 value);
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int defaultValue);
qint64 StrToInt64(const QString& text);
bool TryStrToInt64(const QString& text, qint64& value);

// Up to 15 significant digits, fixed or scientific as the magnitude needs.
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// Exactly `decimals` decimals, no thousands separator.
QString FloatToStrFixed(double value, int decimals, const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings());
// Amount with the currency string: "-0,50 Kč".
QString CurrToStrF(double value, int decimals = -1, const TFormatSettings& fs = FormatSettings());

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs = FormatSettings());
// Short date, then a blank and the long time unless the time is midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(const QString& text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
