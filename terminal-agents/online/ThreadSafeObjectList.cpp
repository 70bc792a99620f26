/*
 * Implements the list's operations under one shared lock: readers run side by side, changes run
 * alone. Two small guard types take the lock in their constructor and release it in their
 * destructor, so an index error raised halfway still releases it. A removed object is also deleted
 * when the list owns its objects, except by Extract, which hands it back.
 */
#include "terminal-agents/online/ThreadSafeObjectList.h"

#include "foundation/Exceptions.h"

namespace {

struct TRead {
    explicit TRead(TMultiReadSingleWriteLock& l) : lock(l) { lock.BeginRead(); }
    ~TRead() { lock.EndRead(); }
    TMultiReadSingleWriteLock& lock;
};

struct TWrite {
    explicit TWrite(TMultiReadSingleWriteLock& l) : lock(l) { lock.BeginWrite(); }
    ~TWrite() { lock.EndWrite(); }
    TMultiReadSingleWriteLock& lock;
};

void checkIndex(int index, qsizetype size)
{
    if (index < 0 || index >= size)
        throw EListError(QStringLiteral("Index seznamu je mimo rozsah (%1)").arg(index));
}

} // namespace

TThreadSafeObjectList::TThreadSafeObjectList(bool AOwnsObjects) : m_ownsObjects(AOwnsObjects) {}

TThreadSafeObjectList::~TThreadSafeObjectList()
{
    Clear();
}

int TThreadSafeObjectList::Count() const
{
    TRead l(listAccessMutex);
    return int(list.size());
}

TObject* TThreadSafeObjectList::Items(int index) const
{
    TRead l(listAccessMutex);
    checkIndex(index, list.size());
    return list.at(index);
}

bool TThreadSafeObjectList::OwnsObjects() const
{
    TRead l(listAccessMutex);
    return m_ownsObjects;
}

void TThreadSafeObjectList::setOwnsObjects(bool owns)
{
    TWrite l(listAccessMutex);
    m_ownsObjects = owns;
}

int TThreadSafeObjectList::Add(TObject* AObject)
{
    TWrite l(listAccessMutex);
    list.append(AObject);
    return int(list.size()) - 1;
}

void TThreadSafeObjectList::Insert(int Index, TObject* AObject)
{
    TWrite l(listAccessMutex);
    // An index equal to the size is allowed and appends. For the refused ones, passing 0 as the
    // size makes checkIndex raise in each case.
    if (Index < 0 || Index > list.size())
        checkIndex(Index, 0);
    list.insert(Index, AObject);
}

// Returns the index the object had, or -1 when it is not in the list; then it is not deleted
// either.
int TThreadSafeObjectList::Remove(TObject* AObject)
{
    TWrite l(listAccessMutex);
    const int i = int(list.indexOf(AObject));
    if (i >= 0) {
        list.removeAt(i);
        if (m_ownsObjects)
            delete AObject;
    }
    return i;
}

void TThreadSafeObjectList::Delete(int Index)
{
    TWrite l(listAccessMutex);
    checkIndex(Index, list.size());
    TObject* o = list.takeAt(Index);
    if (m_ownsObjects)
        delete o;
}

TObject* TThreadSafeObjectList::Extract(TObject* Item)
{
    TWrite l(listAccessMutex);
    // Does not delete, even in an owning list: the caller takes over the object. Null means it was
    // not in the list.
    return list.removeOne(Item) ? Item : nullptr;
}

void TThreadSafeObjectList::Clear()
{
    // The objects are moved out under the lock and deleted after its release, so long destructors
    // do not hold up other threads.
    QList<TObject*> taken;
    {
        TWrite l(listAccessMutex);
        taken.swap(list);
    }
    if (m_ownsObjects)
        qDeleteAll(taken);
}

int TThreadSafeObjectList::IndexOf(TObject* AObject) const
{
    TRead l(listAccessMutex);
    return int(list.indexOf(AObject));
}
