/*
 * Separates code that asks for scheduler operations from the object that carries them out. A
 * caller works with the abstract interface, and the template behind it turns a virtual call into a
 * plain call on a Target fixed at compile time, so targets need no common base class. Entries are
 * addressed by their code string, while structured data travels in a configuration container that
 * the caller supplies. The forwarding adds no locking, checking or error handling, so results and
 * exceptions reach the caller just as the target produces them.
 */
#pragma once

#include <QString>

class TGConfigurationContainer;

// The scheduler's operations as the command protocol offers them, in the
// protocol's order: the service answers through a local connector, the
// manager's editor talks through a remote one.
class TAbstractSechdulerConnector {
public:
    // Virtual, so that deleting a connector through this base class runs the derived destructor.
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

// A connector that hands each operation to the call of the same name on its
// target: the service's scheduler (local) or the protocol client (remote).
// The target is not owned.
template <class Target>
class TForwardingSechdulerConnector : public TAbstractSechdulerConnector {
public:
    // The pointer is stored unchecked and every operation dereferences it, so it must not be null
    // and the target must outlive the connector.
    explicit TForwardingSechdulerConnector(Target* target) : m_target(target) {}

    // The two questions are asked with a "get" on the client.
    bool isRunningTask() override
    {
        // Decided at compile time for each Target: the branch not taken is discarded, so a target
        // needs only one of the two spellings. If it has both, the one with "get" is used.
        if constexpr (requires(Target* t) { t->getIsRunningTask(); })
            return m_target->getIsRunningTask();
        else
            return m_target->IsRunningTask();
    }
    bool tasksExecutingSuspended() override
    {
        // Tested separately from the question above, so a target may use different spellings for
        // the two. With neither name present, this function does not compile.
        if constexpr (requires(Target* t) { t->getTasksExecutingSuspended(); })
            return m_target->getTasksExecutingSuspended();
        else
            return m_target->TasksExecutingSuspended();
    }
    // The container pointer is passed on as received; the connector neither looks into it nor
    // frees it.
    void saveTaskListToCCF(TGConfigurationContainer* ccf) override { m_target->saveTaskListToCCF(ccf); }
    void addScheduledTask(TGConfigurationContainer* ccf) override { m_target->addScheduledTask(ccf); }
    void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf) override
    {
        m_target->updateScheduledTask(code, ccf);
    }
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) override
    {
        m_target->saveSheduledTaskToCCF(code, ccf);
    }
    void deleteScheduledTask(const QString& code) override { m_target->deleteScheduledTask(code); }
    void moveScheduledTask(const QString& code, bool up) override { m_target->moveScheduledTask(code, up); }
    void executeScheduledTask(const QString& code) override { m_target->executeScheduledTask(code); }
    void requestAbortScheduledTask(const QString& code) override { m_target->requestAbortScheduledTask(code); }
    void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) override { m_target->saveSheduledTaskListToCCF(ccf); }
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf) override
    {
        m_target->loadSheduledTaskListFromCCF(ccf);
    }
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) override { m_target->saveSMTPSettingsToCCF(ccf); }
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf) override { m_target->loadSMTPSettingsFromCCF(ccf); }
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) override
    {
        m_target->saveSheduledTaskStatusToCCF(code, ccf);
    }
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) override
    {
        m_target->saveSheduledTaskStatusListToCCF(ccf);
    }
    // Two adjacent bools: the compiler would not notice them swapped, so their order must stay the
    // same in the interface, here and in the target.
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest) override
    {
        m_target->suspendTasksExecuting(waitFor, withAbortRequest);
    }
    void resumeTasksExecuting() override { m_target->resumeTasksExecuting(); }

private:
    Target* m_target;
};
