#pragma once

#include "DateTimeValue.h"

#include <QString>
#include <QStringView>

// The one text form in which SQLite databases hold dates, times and
// date-times: "YYYY-MM-DD HH:MM:SS", followed by ".zzz" only when the value
// has milliseconds; a time of day carries the date 1899-12-30. SQL literals
// and bound parameters are both written by these functions, so that the same
// value always gives the same text (and text comparison orders it).
// A value that is no date of years 1 to 9999 raises EConvertError.
QString SQLiteDateTimeString(TDateTime value);
// The date alone, at midnight: "YYYY-MM-DD 00:00:00".
QString SQLiteDateString(TDateTime value);

// Reads that form, also without seconds, with any number of fraction digits,
// as a date alone, or with 'T' between date and time (Qt's ISO form). False
// for anything else, and the value is left unchanged.
bool SQLiteDateTimeFromString(QStringView text, TDateTime& value);
