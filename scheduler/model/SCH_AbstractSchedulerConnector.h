#pragma once

#include <QString>

class TGConfigurationContainer;

// The scheduler's operations as the command protocol offers them, in the
// protocol's order: the service answers through a local connector, the
// manager's editor talks through a remote one.
class TAbstractSechdulerConnector {
public:
    virtual ~TAbstractSechdulerConnector() = default;

    virtual bool isRunningTask() = 0;
    virtual bool tasksExecutingSuspended() = 0;
    virtual void saveTaskListToCCF(TGConfigurationContainer* ccf) = 0;
    virtual void addScheduledTask(TGConfigurationContainer* ccf) = 0;
    virtual void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf) = 0;
    virtual void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) = 0;
    virtual void deleteScheduledTask(const QString& code) = 0;
    virtual void moveScheduledTask(const QString& code, bool up) = 0;
    virtual void executeScheduledTask(const QString& code) = 0;
    virtual void requestAbortScheduledTask(const QString& code) = 0;
    virtual void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) = 0;
    virtual void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf) = 0;
    virtual void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) = 0;
    virtual void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf) = 0;
    virtual void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) = 0;
    virtual void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) = 0;
    virtual void suspendTasksExecuting(bool waitFor, bool withAbortRequest) = 0;
    virtual void resumeTasksExecuting() = 0;
};
