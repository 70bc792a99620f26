#pragma once

#include "SCH_ServiceClient.h"

#include "scheduler/model/SCH_AbstractSchedulerConnector.h"

// The editor's connector to a service: each operation is the client's call of
// the same name. The client is not owned.
using TRemoteSechdulerConnector = TForwardingSechdulerConnector<TSchedulerServiceClient>;
