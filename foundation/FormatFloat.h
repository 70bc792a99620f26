#pragma once

#include <QString>

// A Double as text by a numeric picture ("positive;negative;zero" sections,
// '0' a digit always shown, '#' a digit shown when significant, ',' the
// thousands separator anywhere in the digits, '.' the decimal point, quoted
// text literally) with the regional separators. The value is taken to 15
// significant digits and rounded half away from zero, so 1.005 shows "1,01"
// with two decimals. An empty picture gives the shortest text.
QString FormatFloat(const QString& format, double value);

// The absolute value taken to 15 significant digits and rounded half away
// from zero to the decimals, as plain digits with '.' ("1234.50").
QString RoundedDecimalText(double value, int decimals);
