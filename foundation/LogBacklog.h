#pragma once

#include <QtGlobal>

#include <cstddef>

// The entries that wait in a log writer's thread: records, and warning
// records that stand for records already dropped (droppedCount > 0).
struct TLogBacklogCount {
    qint64 records = 0; // records among the entries
    qint64 lost = 0;    // those and what the warnings stand for
};

template <typename Entries> TLogBacklogCount CountLogBacklog(const Entries& entries, std::size_t from = 0)
{
    TLogBacklogCount count;
    for (auto it = entries.begin() + qsizetype(from); it != entries.end(); ++it) {
        if (it->droppedCount > 0) {
            count.lost += it->droppedCount;
        } else {
            ++count.records;
            ++count.lost;
        }
    }
    return count;
}

// Drops the oldest entries after the first `keep` ones until at most `limit`
// remain; returns what the dropped entries count for.
template <typename Entries> TLogBacklogCount DropOldestLogEntries(Entries& entries, std::size_t keep, std::size_t limit)
{
    TLogBacklogCount dropped;
    while (entries.size() > limit && entries.size() > keep) {
        auto it = entries.begin() + qsizetype(keep);
        if (it->droppedCount > 0) {
            dropped.lost += it->droppedCount;
        } else {
            ++dropped.records;
            ++dropped.lost;
        }
        entries.erase(it);
    }
    return dropped;
}
