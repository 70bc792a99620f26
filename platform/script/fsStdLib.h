#pragma once

#include "foundation/FormatFloat.h"

#include <QString>

// An amount in the regional currency format ("1 234,50 Kč").
QString NumberToCurrencyStr(double value);
