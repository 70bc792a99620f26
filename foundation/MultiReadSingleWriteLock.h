#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

// The lock of every shared list and record: many readers or one writer.
// Re-entrant: a thread may take it again for reading while it reads, and a
// writer may take it again for writing or for reading. A reader that asks for
// the write lock gives up its reads while it waits and gets them back with the
// write lock; BeginWrite then answers false when another writer got in
// between, so the caller knows that what it read may have changed.
// Waiting writers go before new readers (a thread that already reads still
// gets its nested reads at once, so nesting never deadlocks).
class TMultiReadSingleWriteLock {
public:
    TMultiReadSingleWriteLock() = default;
    TMultiReadSingleWriteLock(const TMultiReadSingleWriteLock&) = delete;
    TMultiReadSingleWriteLock& operator=(const TMultiReadSingleWriteLock&) = delete;

    void BeginRead();
    void EndRead();
    bool BeginWrite();
    void EndWrite();

    // The same with a time limit; false when the lock was not taken in time
    // (a reader that wanted to write gets its reads back).
    bool TryBeginRead(std::chrono::milliseconds timeout);
    bool TryBeginWrite(std::chrono::milliseconds timeout);

    // Whether the calling thread holds the lock for writing.
    bool IsWriter() const;

private:
    bool beginWrite(const std::chrono::steady_clock::time_point* deadline, bool* taken);
    bool beginRead(const std::chrono::steady_clock::time_point* deadline);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_writer;
    int m_writeDepth = 0;
    int m_writerReads = 0;        // reads the writer took (or kept from before it wrote)
    int m_waitingWriters = 0;
    unsigned long m_writeGeneration = 0;
    std::unordered_map<std::thread::id, int> m_readers;
};

class TReadLocker {
public:
    explicit TReadLocker(TMultiReadSingleWriteLock& lock) : m_lock(lock) { m_lock.BeginRead(); }
    ~TReadLocker() { m_lock.EndRead(); }
    TReadLocker(const TReadLocker&) = delete;
    TReadLocker& operator=(const TReadLocker&) = delete;

private:
    TMultiReadSingleWriteLock& m_lock;
};

class TWriteLocker {
public:
    explicit TWriteLocker(TMultiReadSingleWriteLock& lock) : m_lock(lock) { m_lock.BeginWrite(); }
    ~TWriteLocker() { m_lock.EndWrite(); }
    TWriteLocker(const TWriteLocker&) = delete;
    TWriteLocker& operator=(const TWriteLocker&) = delete;

private:
    TMultiReadSingleWriteLock& m_lock;
};
