#pragma once

#include "foundation/DateTimeValue.h"

#include <functional>

// Tests fix the time that Now() (and so Date()) gives; an empty function
// gives the clock back.
void SetClockForTests(std::function<TDateTime()> clock);
