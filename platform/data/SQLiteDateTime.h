#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringView>

// The one text form of date-time values in SQLite: "YYYY-MM-DD HH:MM:SS",
// followed by ".zzz" when milliseconds are kept. Both the SQL literals and the
// bound parameters are written by this function, so that the same value
// always gives the same text.
enum class TSQLiteTimePrecision {
    Auto,        // ".zzz" only when the value has milliseconds
    Seconds,     // milliseconds rounded away
    Milliseconds // ".zzz" always
};

QString SQLiteDateTimeText(TDateTime value, TSQLiteTimePrecision precision = TSQLiteTimePrecision::Auto);
QString SQLiteDateTimeText(const QDateTime& value, TSQLiteTimePrecision precision = TSQLiteTimePrecision::Auto);
// A date: "YYYY-MM-DD 00:00:00"; a time of day: "1899-12-30 HH:MM:SS[.zzz]".
QString SQLiteDateText(const QDate& value);
QString SQLiteTimeText(const QTime& value, TSQLiteTimePrecision precision = TSQLiteTimePrecision::Auto);

// Reads the form above; also a date alone, a time alone (day 0) and Qt's ISO
// form with 'T', which older files may hold. False for anything else.
bool SQLiteDateTimeFromText(QStringView text, TDateTime& value);
