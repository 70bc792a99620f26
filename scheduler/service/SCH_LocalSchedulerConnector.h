#pragma once

#include "scheduler/model/SCH_AbstractSchedulerConnector.h"

class TTasksScheduler;

// Forwards every operation to the service's own scheduler.
class TLocalSechdulerConnector : public TAbstractSechdulerConnector {
public:
    explicit TLocalSechdulerConnector(TTasksScheduler* scheduler) : m_scheduler(scheduler) {}

    bool isRunningTask() override;
    bool tasksExecutingSuspended() override;
    void saveTaskListToCCF(TGConfigurationContainer* ccf) override;
    void addScheduledTask(TGConfigurationContainer* ccf) override;
    void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf) override;
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) override;
    void deleteScheduledTask(const QString& code) override;
    void moveScheduledTask(const QString& code, bool up) override;
    void executeScheduledTask(const QString& code) override;
    void requestAbortScheduledTask(const QString& code) override;
    void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) override;
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf) override;
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) override;
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf) override;
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) override;
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) override;
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest) override;
    void resumeTasksExecuting() override;

private:
    TTasksScheduler* m_scheduler;
};
