#pragma once

#include "SCH_Scheduler.h"

// The scheduler with the service's fixed catalogue.
class TRefektaTasksScheduler : public TTasksScheduler {
public:
    explicit TRefektaTasksScheduler(TAbstractThreadedLogWriter* logWriter,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone(), bool startThreads = true);
};
