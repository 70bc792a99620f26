/*
 * Fills a scheduler at construction with the fixed tasks, one addTask call for each entry of the
 * catalogue and in the catalogue's order.
 */
#include "RefektaScheduler.h"

#include "scheduler/model/RefektaTaskCatalogue.h"

TRefektaTasksScheduler::TRefektaTasksScheduler(TAbstractThreadedLogWriter* logWriter, const QTimeZone& zone,
                                               bool startThreads)
    : TTasksScheduler(logWriter, zone, startThreads)
{
    for (const TTask& t : RefektaTaskCatalogue())
        addTask(t.id(), t.agentName(), t.agentDefaultParams(), t.name(), t.parameterName(), t.parameterDecription(),
                t.preSetParameters(), t.errRepeatingImplemented());
}
