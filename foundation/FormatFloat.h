#pragma once

#include <QString>

// A number by a picture ("#,##0.00", "0.0;(0.0);'nula'") with the regional
// decimal and thousands separators. The value is taken to 15 significant
// digits and then rounded half away from zero at the picture's last
// decimal, so a value written as 1.005 shows as "1,01" although its binary
// form lies just below.
QString FormatFloat(const QString& format, double value);
