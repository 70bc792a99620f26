/*
 * Passes each operation on to the scheduler object with the same arguments and hands its result
 * back unchanged. Nothing is checked, locked or stored on the way, so m_scheduler must refer to a
 * living scheduler during each call, and an exception raised there goes straight to the caller.
 */
#include "SCH_LocalSchedulerConnector.h"

#include "SCH_Scheduler.h"

// The answer holds for the moment of the call; nothing here keeps the scheduler in that state
// afterwards.
bool TLocalSechdulerConnector::isRunningTask() { return m_scheduler->IsRunningTask(); }
bool TLocalSechdulerConnector::tasksExecutingSuspended() { return m_scheduler->TasksExecutingSuspended(); }
void TLocalSechdulerConnector::saveTaskListToCCF(TGConfigurationContainer* ccf) { m_scheduler->saveTaskListToCCF(ccf); }
void TLocalSechdulerConnector::addScheduledTask(TGConfigurationContainer* ccf) { m_scheduler->addScheduledTask(ccf); }
// The code is not tested here, so how an unknown one is treated is up to the scheduler alone.
void TLocalSechdulerConnector::updateScheduledTask(const QString& code, TGConfigurationContainer* ccf)
{
    m_scheduler->updateScheduledTask(code, ccf);
}
void TLocalSechdulerConnector::saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    m_scheduler->saveSheduledTaskToCCF(code, ccf);
}
void TLocalSechdulerConnector::deleteScheduledTask(const QString& code) { m_scheduler->deleteScheduledTask(code); }
void TLocalSechdulerConnector::moveScheduledTask(const QString& code, bool up)
{
    m_scheduler->moveScheduledTask(code, up);
}
void TLocalSechdulerConnector::executeScheduledTask(const QString& code) { m_scheduler->executeScheduledTask(code); }
void TLocalSechdulerConnector::requestAbortScheduledTask(const QString& code)
{
    m_scheduler->requestAbortScheduledTask(code);
}
void TLocalSechdulerConnector::saveSheduledTaskListToCCF(TGConfigurationContainer* ccf)
{
    m_scheduler->saveSheduledTaskListToCCF(ccf);
}
void TLocalSechdulerConnector::loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf)
{
    m_scheduler->loadSheduledTaskListFromCCF(ccf);
}
void TLocalSechdulerConnector::saveSMTPSettingsToCCF(TGConfigurationContainer* ccf)
{
    m_scheduler->saveSMTPSettingsToCCF(ccf);
}
void TLocalSechdulerConnector::loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf)
{
    m_scheduler->loadSMTPSettingsFromCCF(ccf);
}
void TLocalSechdulerConnector::saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    m_scheduler->saveSheduledTaskStatusToCCF(code, ccf);
}
void TLocalSechdulerConnector::saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf)
{
    m_scheduler->saveSheduledTaskStatusListToCCF(ccf);
}
// Runs on the caller's thread, so any waiting the scheduler does for waitFor holds up the caller
// for just as long.
void TLocalSechdulerConnector::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    m_scheduler->suspendTasksExecuting(waitFor, withAbortRequest);
}
void TLocalSechdulerConnector::resumeTasksExecuting() { m_scheduler->resumeTasksExecuting(); }
