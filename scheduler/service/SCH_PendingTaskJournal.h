#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>

#include <vector>

// The pending queue as it stands, kept in a file of the state folder so that
// a restarted service runs every queued task once and never starts again a
// run that had begun. Each entry is one task of the queue in queue order:
//   queued   - waiting to start;
//   starting - written before its agent is spawned;
//   started  - its agent's pid, the process's start time (field 22 of
//              /proc/<pid>/stat) and the boot id, which tell a reused pid
//              apart, and the run's start time;
//   finished - a used immediate task, until its removal from the schedule
//              has been saved.
enum TJournalState : int { jsQueued = 0, jsStarting = 1, jsStarted = 2, jsFinished = 3 };

struct TJournalEntry {
    QString code;
    TJournalState state = jsQueued;
    qint64 pid = 0;
    QString processStart;
    QString bootId;
    TDateTime startTime = 0;

    bool operator==(const TJournalEntry&) const = default;

    static TJournalEntry of(const QString& code, TJournalState state, TDateTime startTime = 0)
    {
        TJournalEntry e;
        e.code = code;
        e.state = state;
        e.startTime = startTime;
        return e;
    }
};

class TPendingTaskJournal {
public:
    explicit TPendingTaskJournal(const QString& fileName) : m_fileName(fileName) {}
    const QString& fileName() const { return m_fileName; }

    // Replaces the file at once; raises when it cannot be written.
    void write(const std::vector<TJournalEntry>& entries) const;
    // The entries of the file; none when there is no file. Raises for a damaged file.
    std::vector<TJournalEntry> read() const;

private:
    QString m_fileName;
};

// What /proc says of a process now.
struct TProcessIdentity {
    bool exists = false;
    bool zombie = false;
    QString startTime; // field 22 of its stat line
};

TProcessIdentity ReadProcessIdentity(qint64 pid);
// This boot's id (/proc/sys/kernel/random/boot_id).
QString CurrentBootId();

enum class TRecoveryAction {
    QueueAgain,  // it had not started: queued again
    Interrupted, // it may have started, and its agent is gone (or unknown)
    Adopt,       // its agent still runs: watched until it ends
};

// The fate of a queued or running entry after a restart; `now` is what /proc
// says of the entry's pid.
TRecoveryAction RecoveryDecision(const TJournalEntry& entry, const TProcessIdentity& now, const QString& bootId);

// For the tests of a restart: the daemon kills itself with SIGKILL at the
// point REFEKTA_FAULT_POINT names: "starting" (the entry written, the agent
// not yet spawned), "spawned" (before its "started" entry), "reaped" (the
// notice queued, the entry not yet removed) and "recovery" (a restart's
// decisions made, the journal not yet rewritten).
void SchedulerFaultPoint(const char* point);
