#pragma once

#include "DateTimeValue.h"

#include <QString>

// Dates derived from dates. Functions that build a date raise EConvertError
// "Chybný argument pro převod datumu" when the date falls outside 1 January 1
// to 31 December 9999 or ADate itself is no such date.

int GetCurrentYear();
bool IsLeapYearG(int year);
// 0 for a month outside 1 to 12.
int DaysInMonthOf(int year, int month);

TDateTime FirstDayOfMonth(TDateTime ADate);
TDateTime LastDayOfMonth(TDateTime ADate);
TDateTime DateBeginOfQuarter(TDateTime ADate);
TDateTime DateEndOfQuarter(TDateTime ADate);
TDateTime DateBeginOfHalfYear(TDateTime ADate);
TDateTime DateEndOfHalfYear(TDateTime ADate);
TDateTime DateBeginOfYear(TDateTime ADate);
TDateTime DateEndOfYear(TDateTime ADate);

// 0 for a value that is no date.
quint16 ExtractDay(TDateTime ADate);
quint16 ExtractMonth(TDateTime ADate);
quint16 ExtractYear(TDateTime ADate);

// Years and months first, the day clipped to the month's length, then Days;
// the time of day stays.
TDateTime IncDate(TDateTime ADate, int Days, int Months, int Years);
TDateTime IncDay(TDateTime ADate, int Delta);
TDateTime IncMonth(TDateTime ADate, int Delta);
TDateTime IncYear(TDateTime ADate, int Delta);
TDateTime IncTime(TDateTime ADateTime, int Hours, int Minutes, int Seconds, int MSecs);
TDateTime AddMinutes(TDateTime ADateTime, int minutes);
TDateTime CutTime(TDateTime ADateTime);
TDateTime CutSeconds(TDateTime ADateTime);

// Distance of two dates in years, months and days, in either order; all 0
// when either value is no date.
void DateDiff(TDateTime Date1, TDateTime Date2, quint16& Days, quint16& Months, quint16& Years);
// Days from one date to the other counting both; 0 when either is no date.
int DaysInPeriod(TDateTime Date1, TDateTime Date2);
// a - b + 1 in whole days, never below 0.
int DaysFromTo(TDateTime a, TDateTime b);
bool IsValidDateParts(int year, int month, int day);
bool IsValidDateValue(TDateTime ADate);

// Hours as decimal numbers; seconds do not count.
double TimeToFloat(TDateTime ADateTime);
TDateTime FloatToTime(double value);
// "h:mm" or "h:mm:ss", hours unbounded; "??:??" when it cannot be written.
QString FloatToTimeString(double value, bool displaySeconds = false);
bool inInterval(TDateTime intFrom, TDateTime intTo, TDateTime timeStamp);

// Weeks begin on Monday. The first and last days of the week of ADate, at 00:00.
TDateTime FirstDayOfWeek(TDateTime ADate);
TDateTime LastDayOfWeek(TDateTime ADate);
// 1 (Monday) to 7 (Sunday).
quint16 DayOfTheWeek(TDateTime AValue);
// 23:59:59.999 of the day of AValue.
TDateTime EndOfTheDay(TDateTime AValue);
// The ISO 8601 week of the year (1 to 53) and the number of such weeks (52 or 53).
quint16 WeekOfTheYear(TDateTime AValue);
quint16 WeeksInYear(TDateTime AValue);
// The week of the month (1 to 6), the week holding the 1st counting as 1.
quint16 WeekOfTheMonth(TDateTime AValue);
