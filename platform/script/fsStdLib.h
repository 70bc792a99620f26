#pragma once

#include <QString>

// Number formatting by a picture ("#,##0.00", "0.0;(0.0);'nula'"), with the
// regional decimal and thousands separators.
QString FormatFloat(const QString& format, double value);

// An amount in the regional currency format ("1 234,50 Kč").
QString NumberToCurrencyStr(double value);
