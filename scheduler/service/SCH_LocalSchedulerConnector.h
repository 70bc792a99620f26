#pragma once

#include "SCH_Scheduler.h"

#include "scheduler/model/SCH_AbstractSchedulerConnector.h"

// Forwards every operation to the service's own scheduler.
using TLocalSechdulerConnector = TForwardingSechdulerConnector<TTasksScheduler>;
