/*
 * Hands each scheduler operation to the service client in m_client with the same arguments and
 * gives its answer back unchanged. Nothing is stored, checked or converted on the way, so a state
 * query gives the client's answer at the time of the call. m_client is used without a null test
 * and has to be set before the first call. An exception from the client reaches the caller as it
 * is.
 */
#include "SCH_RemoteSchedulerConnector.h"

#include "SCH_ServiceClient.h"

// The client's two state queries carry a get prefix, here and in the next method; the other
// operations go on under their own names.
bool TRemoteSechdulerConnector::isRunningTask() { return m_client->getIsRunningTask(); }
bool TRemoteSechdulerConnector::tasksExecutingSuspended() { return m_client->getTasksExecutingSuspended(); }
void TRemoteSechdulerConnector::saveTaskListToCCF(TGConfigurationContainer* ccf) { m_client->saveTaskListToCCF(ccf); }
void TRemoteSechdulerConnector::addScheduledTask(TGConfigurationContainer* ccf) { m_client->addScheduledTask(ccf); }
void TRemoteSechdulerConnector::updateScheduledTask(const QString& code, TGConfigurationContainer* ccf)
{
    m_client->updateScheduledTask(code, ccf);
}
void TRemoteSechdulerConnector::saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    m_client->saveSheduledTaskToCCF(code, ccf);
}
void TRemoteSechdulerConnector::deleteScheduledTask(const QString& code) { m_client->deleteScheduledTask(code); }
void TRemoteSechdulerConnector::moveScheduledTask(const QString& code, bool up)
{
    m_client->moveScheduledTask(code, up);
}
void TRemoteSechdulerConnector::executeScheduledTask(const QString& code) { m_client->executeScheduledTask(code); }
void TRemoteSechdulerConnector::requestAbortScheduledTask(const QString& code)
{
    m_client->requestAbortScheduledTask(code);
}
// Not to be mistaken for saveTaskListToCCF, whose name differs by one word: the two reach
// different client calls.
void TRemoteSechdulerConnector::saveSheduledTaskListToCCF(TGConfigurationContainer* ccf)
{
    m_client->saveSheduledTaskListToCCF(ccf);
}
void TRemoteSechdulerConnector::loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf)
{
    m_client->loadSheduledTaskListFromCCF(ccf);
}
void TRemoteSechdulerConnector::saveSMTPSettingsToCCF(TGConfigurationContainer* ccf)
{
    m_client->saveSMTPSettingsToCCF(ccf);
}
void TRemoteSechdulerConnector::loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf)
{
    m_client->loadSMTPSettingsFromCCF(ccf);
}
void TRemoteSechdulerConnector::saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf)
{
    m_client->saveSheduledTaskStatusToCCF(code, ccf);
}
void TRemoteSechdulerConnector::saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf)
{
    m_client->saveSheduledTaskStatusListToCCF(ccf);
}
void TRemoteSechdulerConnector::suspendTasksExecuting(bool waitFor, bool withAbortRequest)
{
    m_client->suspendTasksExecuting(waitFor, withAbortRequest);
}
void TRemoteSechdulerConnector::resumeTasksExecuting() { m_client->resumeTasksExecuting(); }
