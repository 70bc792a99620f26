#pragma once

#include "SCH_Task.h"

#include <vector>

// The fixed catalogue of the service's tasks (ids 10 to 120), in catalogue
// order, with names, captions and descriptions in the current language.
std::vector<TTask> RefektaTaskCatalogue();
