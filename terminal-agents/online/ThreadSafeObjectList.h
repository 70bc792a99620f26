/*
 * Declares a list of object pointers that several threads can share. The list operations take the
 * lock for one call at a time, so a count or an index may be outdated once the call has returned.
 */
#pragma once

#include "foundation/MultiReadSingleWriteLock.h"
#include "foundation/TObject.h"

#include <QList>

// An owning list of objects behind a multi-reader, single-writer lock; not a
// thread (compare TThreadObjectList).
class TThreadSafeObjectList {
public:
    explicit TThreadSafeObjectList(bool AOwnsObjects = true);
    virtual ~TThreadSafeObjectList();
    TThreadSafeObjectList(const TThreadSafeObjectList&) = delete;
    TThreadSafeObjectList& operator=(const TThreadSafeObjectList&) = delete;

    int Count() const;
    // The lock covers only the lookup: the pointer is good as long as no other thread deletes the
    // object.
    TObject* Items(int index) const;
    bool OwnsObjects() const;
    void setOwnsObjects(bool owns);
    int Add(TObject* AObject);
    void Insert(int Index, TObject* AObject);
    int Remove(TObject* AObject);
    void Delete(int Index);
    TObject* Extract(TObject* Item);
    void Clear();
    int IndexOf(TObject* AObject) const;

    // Each lock call needs its matching unlock on every way out; no guard object releases it.
    void readLock() { listAccessMutex.BeginRead(); }
    void readUnlock() { listAccessMutex.EndRead(); }
    void writeLock() { listAccessMutex.BeginWrite(); }
    void writeUnlock() { listAccessMutex.EndWrite(); }

protected:
    QList<TObject*> list;
    mutable TMultiReadSingleWriteLock listAccessMutex;

private:
    bool m_ownsObjects;
};
