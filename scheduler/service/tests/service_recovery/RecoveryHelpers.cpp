/*
 * Turns what the restart tests ask of a daemon into plain values they can poll or compare: an
 * unreadable journal reads as not started, a failed step as a null client. killedWhileRunning
 * rests on the others: it adds the task, polls journalStarted and kills the daemon only once the
 * start is on disk.
 */
#include "RecoveryHelpers.h"

#include "scheduler/service/SCH_PendingTaskJournal.h"

TAgentStatusValues statusOf(TSchedulerServiceClient& c, const QString& code)
{
    auto node = TGConfigurationContainer::Create();
    c.saveSheduledTaskStatusToCCF(code, node.get());
    return TAgentStatusValues::loadFromCCF(node.get());
}

QStringList scheduleCodes(const TServiceDaemon& d)
{
    QStringList out;
    auto nsc = d.schedule();
    for (int i = 0; i < nsc->currentCount(); ++i)
        if (nsc->currentItems(i)->isContainer())
            out << nsc->currentItems(i)->currentGetString(QStringLiteral("Code"));
    return out;
}

void add(TSchedulerServiceClient& c, const TScheduledTaskValues& v)
{
    c.addScheduledTask(TServiceDaemon::taskNode(v).get());
}

bool noCodeTwice(const TAgentRecords& rec)
{
    QStringList seen;
    for (const TAgentRecord& r : rec.all()) {
        if (r.kind != QLatin1String("start"))
            continue;
        if (seen.contains(r.tag))
            return false;
        seen << r.tag;
    }
    return true;
}

bool journalStarted(const TServiceDaemon& d, const QString& code)
{
    // An exception here means only that the entry cannot be seen yet, so a polling caller asks
    // again instead of failing.
    try {
        for (const TJournalEntry& e : TPendingTaskJournal(d.journalFile()).read())
            if (e.code == code && e.state == jsStarted)
                return true;
    } catch (const Exception&) {
    }
    return false;
}

std::unique_ptr<TSchedulerServiceClient> killedWhileRunning(TServiceDaemon& d, const TScheduledTaskValues& task,
                                                            bool byHand)
{
    if (!d.start())
        return nullptr;
    {
        auto c = d.client();
        add(*c, task);
        if (byHand)
            c->executeScheduledTask(task.code);
        if (!WaitUntil([&] { return journalStarted(d, task.code); }))
            return nullptr;
    }
    // The first run's client went with the block above. Killing before the started entry is
    // written would leave nothing to adopt, as a starting entry is recovered as interrupted.
    d.kill9();
    if (!d.start())
        return nullptr;
    return d.client();
}
