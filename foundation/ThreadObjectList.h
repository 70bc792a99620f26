#pragma once

#include "foundation/MultiReadSingleWriteLock.h"
#include "foundation/TObject.h"

#include <QList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// A thread that also is a list of objects behind a multi-reader, single-writer
// lock: other threads hand it objects, its own body takes them out.
//
// C++ builds a derived object after its base, so the thread cannot start in
// this constructor: the class that implements Execute calls AfterConstruction
// at the end of its constructor (which starts the thread unless it was created
// suspended), and calls stopThread first thing in its destructor (which asks
// the thread to end, starts it when it was still suspended so that it can
// finish its work, and waits for it). A class deriving from such a class
// passes CreateSuspended = true to it and calls Resume itself.
class TThreadObjectList : public QThread {
    Q_OBJECT
public:
    explicit TThreadObjectList(bool CreateSuspended, bool AOwnsObjects = true);
    ~TThreadObjectList() override;

    void Resume();
    void Terminate();
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    void WaitFor();
    bool Suspended() const;

    int Count() const;
    void setCount(int count);
    TObject* Items(int index) const;
    void setItems(int index, TObject* object);
    bool OwnsObjects() const;
    void setOwnsObjects(bool owns);

    int Add(TObject* AObject);
    void Insert(int Index, TObject* AObject);
    void Delete(int Index);
    int Remove(TObject* AObject);
    TObject* Extract(TObject* Item);
    void Clear();
    int IndexOf(TObject* AObject) const;

    void readLock() { listAccessMutex.BeginRead(); }
    void readUnlock() { listAccessMutex.EndRead(); }
    void writeLock() { listAccessMutex.BeginWrite(); }
    void writeUnlock() { listAccessMutex.EndWrite(); }

protected:
    virtual void Execute() = 0;
    void AfterConstruction();
    void stopThread();
    // Waits up to ms milliseconds; returns early when the thread is asked to
    // end or an object was added since the last wait.
    void Sleep(int ms);
    // Takes every entry out at once, in order; the caller owns what it gets.
    QList<TObject*> ExtractAll();

    QList<TObject*> list;
    mutable TMultiReadSingleWriteLock listAccessMutex;

private:
    void run() final { Execute(); }
    void checkIndex(int index, int size) const;
    void wake();
    void freeObject(TObject* object) const;

    bool m_ownsObjects;
    bool m_createSuspended;
    std::atomic<bool> m_terminated{false};
    bool m_added = false; // guarded by m_sleepMutex
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
};
