#pragma once

// Reading helpers shared by the terminal lists.

#include <QString>

#include <memory>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;

namespace terminallists {

// A read-only, forward-only query of the statement, opened.
std::unique_ptr<TADOQuery> openReadOnly(TADOConnection* connection, const QString& sql);

// Null values read as 0, empty texts and false (any other number is true).
int intOf(const TCustomADODataSet& q, const QString& column);
QString textOf(const TCustomADODataSet& q, const QString& column);
bool flagOf(const TCustomADODataSet& q, const QString& column);
double dateTimeOf(const TCustomADODataSet& q, const QString& column);

// Milliseconds since midnight of the time part of a date-time, so that two
// times of day compare alike however their doubles were made (a preset
// carries the date 30 December 1899, a dispense its own day).
int timeOfDayMs(double value);

// "<first line>\r\n<second line>", each line translated.
QString twoLines(const QString& first, const QString& second);

} // namespace terminallists
