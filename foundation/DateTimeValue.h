#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>

// A date-time is a double counting days since 30 December 1899: the integral
// part is the date, the fraction the time of day. Negative values keep the
// time as the absolute fraction (-1.25 is 29 December 1899, 6:00).
using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
QDate DateTimeBaseDate(); // 30 December 1899

TDateTime EncodeDateTime(const QDate& date, const QTime& time = QTime(0, 0));
// The date of 1 January 1 to 31 December 9999; any other raises EConvertError
// "Chybný argument pro převod datumu".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// False for a value that is no date of 1 January 1 to 31 December 9999
// (also NaN and infinities); the time is rounded to milliseconds.
bool DecodeDateTime(TDateTime value, QDate& date, QTime& time);
TDateTime DateTimeFromQDateTime(const QDateTime& value); // local wall-clock fields, no zone shift
QDateTime QDateTimeFromDateTime(TDateTime value);
QDate DateOf(TDateTime value);
QTime TimeOf(TDateTime value);
// The current moment as the programs see it: the system clock unless a
// clock has been set (tests fix today this way). Date() is Now() without
// its time of day.
TDateTime Now();
TDateTime Date();
// Null restores the system clock.
void SetClock(std::function<QDateTime()> clock);
