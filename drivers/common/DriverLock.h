#pragma once

#include <shared_mutex>

// Many readers or one writer. Kept here until the shared re-entrant
// reader/writer lock exists for everyone; the handle list never nests its
// locks, so plain shared_mutex semantics suffice.
class TDriverMultiReadExclusiveWriteLock {
public:
    void BeginRead() { m_mutex.lock_shared(); }
    void EndRead() { m_mutex.unlock_shared(); }
    void BeginWrite() { m_mutex.lock(); }
    void EndWrite() { m_mutex.unlock(); }

    // For std::shared_lock / std::unique_lock.
    void lock_shared() { BeginRead(); }
    void unlock_shared() { EndRead(); }
    void lock() { BeginWrite(); }
    void unlock() { EndWrite(); }

private:
    std::shared_mutex m_mutex;
};
