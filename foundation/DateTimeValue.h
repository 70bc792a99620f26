#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A date-time is a double counting days since 30 December 1899: the integral
// part is the date, the fraction the time of day. Negative values keep the
// time as the absolute fraction (-1.25 is 29 December 1899, 6:00).
using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
QDate DateTimeBaseDate(); // 30 December 1899

TDateTime EncodeDateTime(const QDate& date, const QTime& time = QTime(0, 0));
TDateTime DateTimeFromQDateTime(const QDateTime& value); // local wall-clock fields, no zone shift
QDateTime QDateTimeFromDateTime(TDateTime value);
QDate DateOf(TDateTime value);
QTime TimeOf(TDateTime value);
TDateTime Now();
TDateTime Date();
