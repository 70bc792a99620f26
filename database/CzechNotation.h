#pragma once

#include "foundation/RegionalSettings.h"

// Values in structure descriptions (column defaults, the values of default
// records) are written in one fixed notation, whatever the regional settings
// of the machine that reads them: "1,5" is one and a half, "5.3.2024" is the
// fifth of March. This is that notation, apart from the process-wide regional
// settings and never installed as them: thousands separator a blank, decimal
// separator ',', dates "d.M.yyyy" (long "d. MMMM yyyy"), times "h:mm" and
// "h:mm:ss" on the 24-hour clock.
//
// Use it with the conversions of the regional settings, for example
// StrToFloat(text, CzechNotation()) or StrToDate(text, CzechNotation()).
const TFormatSettings& CzechNotation();

#include "platform/data/DataTypes.h"

#include <QVariant>

// The value of a text in this notation for a column of the type: a double
// for the float kinds, a qlonglong for whole numbers, a bool (a number, any
// non-zero one true, or the words true and false), a QDateTime for dates and
// times, the text itself for every other type. A text that is no value of
// the type raises Exception.
QVariant CzechNotationValue(TFieldType type, const QString& text);
