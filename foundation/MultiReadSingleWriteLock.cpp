/*
 * Keeps the writer's thread id, the count of reads for each reading thread and the number of
 * waiting writers under one mutex, and wakes waiters through one condition variable. The untimed
 * and timed calls share beginRead and beginWrite, where a null deadline means to wait without
 * limit. Nested calls are served from the thread's own counts without waiting, except when a
 * reader asks to write.
 */
#include "MultiReadSingleWriteLock.h"

void TMultiReadSingleWriteLock::BeginRead()
{
    beginRead(nullptr);
}

bool TMultiReadSingleWriteLock::TryBeginRead(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    return beginRead(&deadline);
}

bool TMultiReadSingleWriteLock::beginRead(const std::chrono::steady_clock::time_point* deadline)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    // The writer's own reads are counted apart, so m_readers stays empty for as long as a writer
    // holds the lock.
    if (m_writer == self) {
        ++m_writerReads;
        return true;
    }
    auto it = m_readers.find(self);
    if (it != m_readers.end()) {
        ++it->second;
        return true;
    }
    auto free = [this] { return m_writer == std::thread::id() && m_waitingWriters == 0; };
    if (deadline) {
        if (!m_changed.wait_until(lock, *deadline, free))
            return false;
    } else {
        m_changed.wait(lock, free);
    }
    m_readers.emplace(self, 1);
    return true;
}

void TMultiReadSingleWriteLock::EndRead()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    if (m_writer == self && m_writerReads > 0) {
        --m_writerReads;
        return;
    }
    auto it = m_readers.find(self);
    if (it == m_readers.end())
        return; // not held: ignored rather than corrupting the count
    if (--it->second == 0) {
        m_readers.erase(it);
        // Only writers wait for readers to go, so a wake-up is of use just when the last reading
        // thread leaves.
        if (m_readers.empty())
            m_changed.notify_all();
    }
}

bool TMultiReadSingleWriteLock::BeginWrite()
{
    bool taken = false;
    return beginWrite(nullptr, &taken);
}

bool TMultiReadSingleWriteLock::TryBeginWrite(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool taken = false;
    beginWrite(&deadline, &taken);
    return taken;
}

bool TMultiReadSingleWriteLock::beginWrite(const std::chrono::steady_clock::time_point* deadline, bool* taken)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_writer == self) {
        ++m_writeDepth;
        *taken = true;
        return true;
    }
    // An upgrading reader stops counting as a reader while it waits, or two
    // upgrading readers would wait for each other for ever.
    int ownReads = 0;
    if (auto it = m_readers.find(self); it != m_readers.end()) {
        ownReads = it->second;
        m_readers.erase(it);
        if (m_readers.empty())
            m_changed.notify_all();
    }
    // With 7 here, this thread's own increment below gives 8 when nobody wrote during the wait,
    // and 9 or more when another writer got in.
    const unsigned long generationBefore = m_writeGeneration;
    ++m_waitingWriters;
    auto free = [this] { return m_writer == std::thread::id() && m_readers.empty(); };
    bool got = true;
    if (deadline)
        got = m_changed.wait_until(lock, *deadline, free);
    else
        m_changed.wait(lock, free);
    --m_waitingWriters;
    if (!got) {
        // This second wait has no deadline, so a timed call by a thread that held reads can return
        // later than its limit.
        if (ownReads > 0) {
            // Its reads come back only once no other thread writes.
            m_changed.wait(lock, [this] { return m_writer == std::thread::id(); });
            m_readers.emplace(self, ownReads);
        }
        // The waiting count has dropped, and readers that it held back must test their condition
        // again.
        m_changed.notify_all();
        *taken = false;
        return false;
    }
    m_writer = self;
    m_writeDepth = 1;
    m_writerReads = ownReads;
    ++m_writeGeneration;
    *taken = true;
    return ownReads == 0 || m_writeGeneration == generationBefore + 1;
}

void TMultiReadSingleWriteLock::EndWrite()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    if (m_writer != self)
        return;
    // Only the outermost EndWrite releases the lock; inner ones just lower the depth.
    if (--m_writeDepth > 0)
        return;
    m_writer = std::thread::id();
    // Reads still open go on as plain reads of this thread.
    if (m_writerReads > 0)
        m_readers.emplace(self, m_writerReads);
    m_writerReads = 0;
    m_changed.notify_all();
}

bool TMultiReadSingleWriteLock::IsWriter() const
{
    std::lock_guard lock(m_mutex);
    return m_writer == std::this_thread::get_id();
}
