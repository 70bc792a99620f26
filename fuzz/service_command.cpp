// A client's byte stream to the scheduler service, served turn by turn over a
// connector that only records the calls.
#include "foundation/ConfigurationContainer.h"
#include "scheduler/model/SCH_AbstractSchedulerConnector.h"
#include "scheduler/service/SCH_ServiceClientThread.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Stands in for the scheduler behind the service turns. Methods that hand out data go through
// fill, those that take data in go through read, and the rest mostly just count.
class TRecordingConnector : public TAbstractSechdulerConnector {
public:
    int calls = 0;
    // The answer follows the shared call count: true when this call makes it even, while
    // tasksExecutingSuspended is true when it becomes odd. As a first call this returns false and
    // the other true, so both answers occur depending on what was called before.
    bool isRunningTask() override { return ++calls % 2 == 0; }
    bool tasksExecutingSuspended() override { return ++calls % 2 == 1; }
    void saveTaskListToCCF(TGConfigurationContainer* c) override { fill(c); }
    void addScheduledTask(TGConfigurationContainer* c) override { read(c); }
    void updateScheduledTask(const QString&, TGConfigurationContainer* c) override { read(c); }
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* c) override { fill(c, code); }
    void deleteScheduledTask(const QString&) override { ++calls; }
    void moveScheduledTask(const QString&, bool) override { ++calls; }
    void executeScheduledTask(const QString&) override { ++calls; }
    void requestAbortScheduledTask(const QString&) override { ++calls; }
    void saveSheduledTaskListToCCF(TGConfigurationContainer* c) override { fill(c); }
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* c) override { read(c); }
    // Does not touch the counter, so it leaves the next yes/no answer unchanged.
    void saveSMTPSettingsToCCF(TGConfigurationContainer* c) override
    {
        c->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("x"), true);
    }
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* c) override { read(c); }
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* c) override { fill(c, code); }
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* c) override { fill(c); }
    void suspendTasksExecuting(bool, bool) override { ++calls; }
    void resumeTasksExecuting() override { ++calls; }

private:
    // Callers without a code still store a Code element, with an empty string.
    void fill(TGConfigurationContainer* c, const QString& code = QString())
    {
        ++calls;
        c->currentSetString(QStringLiteral("Code"), code, true);
    }
    // The count is checked first because an empty container has no element 0 to name.
    void read(TGConfigurationContainer* c)
    {
        ++calls;
        if (c->currentGetCountOfElements() > 0)
            (void)c->currentGetNameOfElement(0);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TRecordingConnector connector;
    TSchedulerServiceTurnContext context;
    context.connector = &connector;
    context.peer = QStringLiteral("127.0.0.1:1");
    // The whole input is already in the buffer, so there is nothing to wait for.
    context.blobTimeoutMs = 0;
    // Every turn takes at least one byte, so the loop ends with the input.
    for (int turn = 0; turn <= int(size); ++turn) {
        // Remembered to prove progress: a turn that does not close must move the position. With 3
        // bytes, at most three turns can advance, and the fourth has to answer Close or the run
        // aborts.
        const qint64 before = in.pos();
        if (SchedulerServiceTurn(in, out, context) == TSchedulerServiceTurnResult::Close)
            break;
        if (in.pos() == before)
            std::abort();
    }
    return 0;
}
