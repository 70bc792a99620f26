/*
 * Saves the pending queue as a configuration file, reads it back, and judges from an entry and
 * /proc what became of a run across a restart. TPendingTaskQueue builds the entries and has them
 * written as its state changes. Its recover later passes an entry, what ReadProcessIdentity says
 * of the entry's pid, and the boot id to RecoveryDecision. A pid alone proves nothing, as it may
 * since belong to another process.
 */
#include "SCH_PendingTaskJournal.h"

#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include "foundation/ConfigurationContainer.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>

namespace {
const QString CodeKey = QStringLiteral("Code");
const QString StateKey = QStringLiteral("State");
const QString PidKey = QStringLiteral("Pid");
const QString ProcessStartKey = QStringLiteral("ProcessStart");
const QString BootIdKey = QStringLiteral("BootId");
const QString StartTimeKey = QStringLiteral("StartTime");
} // namespace

void TPendingTaskJournal::write(const std::vector<TJournalEntry>& entries) const
{
    auto root = TGConfigurationContainer::Create();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TJournalEntry& e = entries[i];
        // Named by position, not by code: two entries with one code, such as a finished task and a
        // new one, keep separate nodes.
        TGConfigurationContainer* node = root->setContext(TThreadedScheduledTaskList::positionName(int(i)), true);
        node->currentSetString(CodeKey, e.code, true);
        node->currentSetInteger(StateKey, e.state, true);
        if (e.state == jsStarting || e.state == jsStarted)
            node->currentSetDateTime(StartTimeKey, e.startTime, true);
        if (e.state == jsStarted) {
            // As text: a pid and a start time in clock ticks may exceed 32 bits.
            node->currentSetString(PidKey, QString::number(e.pid), true);
            node->currentSetString(ProcessStartKey, e.processStart, true);
            node->currentSetString(BootIdKey, e.bootId, true);
        }
        root->setContext(QString(), false);
    }
    root->saveToFile(m_fileName);
}

std::vector<TJournalEntry> TPendingTaskJournal::read() const
{
    std::vector<TJournalEntry> out;
    if (!QFileInfo::exists(m_fileName))
        return out;
    auto root = TGConfigurationContainer::Create();
    root->loadFromFile(m_fileName);
    for (int i = 0; i < root->currentCount(); ++i) {
        TGConfigurationContainer* node = root->currentItems(i);
        if (!node->isContainer())
            continue;
        TJournalEntry e;
        e.code = node->currentGetString(CodeKey);
        const int state = node->currentGetInteger(StateKey);
        // Checked before the cast: a stored 4 raises and the whole read fails, rather than one
        // task being left out unnoticed.
        if (state < jsQueued || state > jsFinished)
            throw Exception(QStringLiteral("Neznámý stav úlohy v deníku: %1").arg(state));
        e.state = TJournalState(state);
        e.startTime = node->currentGetDateTimeDefault(StartTimeKey, 0);
        // A missing or malformed pid becomes 0, for which ReadProcessIdentity reports no process,
        // so the entry is not adopted.
        e.pid = node->currentGetStringDefault(PidKey, QString()).toLongLong();
        e.processStart = node->currentGetStringDefault(ProcessStartKey, QString());
        e.bootId = node->currentGetStringDefault(BootIdKey, QString());
        out.push_back(e);
    }
    return out;
}

TProcessIdentity ReadProcessIdentity(qint64 pid)
{
    TProcessIdentity id;
    if (pid <= 0)
        return id;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return id;
    const QByteArray line = f.readAll();
    // The name in parentheses may hold blanks and parentheses: fields follow the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return id;
    // simplified drops the blank after the bracket, which would otherwise give an empty fields[0]
    // and shift the rest: "7 (a b) S 1 ..." leaves "S 1 ...".
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    if (fields.size() < 20)
        return id;
    id.exists = true;
    // A zombie has ended but keeps its pid until its parent collects it, so existing is not enough
    // to count as running.
    id.zombie = fields.at(0) == "Z" || fields.at(0) == "X";
    id.startTime = QString::fromLatin1(fields.at(19));
    return id;
}

QString CurrentBootId()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).trimmed();
}

TRecoveryAction RecoveryDecision(const TJournalEntry& entry, const TProcessIdentity& now, const QString& bootId)
{
    switch (entry.state) {
    case jsQueued:
        return TRecoveryAction::QueueAgain;
    case jsStarted:
        // Start times count from boot, so after a reboot another process may match both pid and
        // start time; the boot id rules that out. The tests for empty keep two values that could
        // not be read from passing as equal.
        if (!entry.bootId.isEmpty() && entry.bootId == bootId && now.exists && !now.zombie
            && !entry.processStart.isEmpty() && now.startTime == entry.processStart)
            return TRecoveryAction::Adopt;
        return TRecoveryAction::Interrupted;
    default:
        // A spawn may have happened after the entry was written: never started again.
        return TRecoveryAction::Interrupted;
    }
}

void SchedulerFaultPoint(const char* point)
{
    // Read once, at the first call; with the variable unset the call does nothing. SIGKILL cannot
    // be caught, so no destructor runs, as in a real crash.
    static const QByteArray configured = qgetenv("REFEKTA_FAULT_POINT");
    if (!configured.isEmpty() && configured == point)
        ::raise(SIGKILL);
}
