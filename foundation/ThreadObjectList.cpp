/*
 * Keeps a list of object pointers that several threads may use, together with the thread that
 * consumes it. Changes to the list run under the write lock and lookups under the read lock, while
 * a separate mutex and condition variable handle sleeping and waking. Add and Insert release the
 * list lock before they wake the sleeper. A derived class starts the thread with AfterConstruction
 * and ends it with stopThread, while its own Execute still exists.
 */
#include "ThreadObjectList.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"

TObject::~TObject() = default;

TThreadObjectList::TThreadObjectList(bool CreateSuspended, bool AOwnsObjects)
    : m_ownsObjects(AOwnsObjects), m_createSuspended(CreateSuspended)
{
}

TThreadObjectList::~TThreadObjectList()
{
    // The body belongs to a derived class that is gone by now: a thread that
    // never ran is not started here (the derived destructor did that if it
    // had work to finish).
    Terminate();
    // Covers a thread that is still in its body; the entries may be freed only after it has ended.
    if (isRunning())
        wait();
    Clear();
}

void TThreadObjectList::AfterConstruction()
{
    if (!m_createSuspended)
        Resume();
}

void TThreadObjectList::Resume()
{
    // Does nothing for a running or finished thread, so calling it twice is harmless and a
    // finished body is not run again.
    if (!isRunning() && !isFinished())
        start();
}

bool TThreadObjectList::Suspended() const
{
    return !isRunning() && !isFinished();
}

void TThreadObjectList::Terminate()
{
    {
        // The flag changes under the sleep mutex; otherwise it could be set between the sleeper's
        // check and its wait, and the notification would be lost.
        std::lock_guard lock(m_sleepMutex);
        m_terminated.store(true, std::memory_order_release);
    }
    m_sleepWake.notify_all();
}

void TThreadObjectList::WaitFor()
{
    wait();
}

void TThreadObjectList::stopThread()
{
    // Terminate comes before Resume, so a thread that was still suspended finds the request on its
    // first turn.
    Terminate();
    Resume();
    wait();
}

void TThreadObjectList::Sleep(int ms)
{
    std::unique_lock lock(m_sleepMutex);
    // m_added remembers an addition made while the thread was busy, so the next Sleep returns at
    // once instead of waiting the full time.
    m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated() || m_added; });
    m_added = false;
}

void TThreadObjectList::wake()
{
    {
        std::lock_guard lock(m_sleepMutex);
        m_added = true;
    }
    m_sleepWake.notify_all();
}

void TThreadObjectList::checkIndex(int index, int size) const
{
    if (index < 0 || index >= size)
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {index}));
}

void TThreadObjectList::freeObject(TObject* object) const
{
    if (m_ownsObjects)
        delete object;
}

int TThreadObjectList::Count() const
{
    TReadLocker lock(listAccessMutex);
    return int(list.size());
}

void TThreadObjectList::setCount(int count)
{
    TWriteLocker lock(listAccessMutex);
    if (count < 0)
        throw EListError(Format(QStringLiteral("List count out of bounds (%d)"), {count}));
    // Shrinking frees from the end, where the list owns its objects; growing fills with null
    // entries.
    while (list.size() > count)
        freeObject(list.takeLast());
    while (list.size() < count)
        list.append(nullptr);
}

TObject* TThreadObjectList::Items(int index) const
{
    TReadLocker lock(listAccessMutex);
    checkIndex(index, int(list.size()));
    return list.at(index);
}

void TThreadObjectList::setItems(int index, TObject* object)
{
    TWriteLocker lock(listAccessMutex);
    checkIndex(index, int(list.size()));
    TObject* old = list.at(index);
    list[index] = object;
    // Putting the same object back must not free it.
    if (old != object)
        freeObject(old);
}

bool TThreadObjectList::OwnsObjects() const
{
    TReadLocker lock(listAccessMutex);
    return m_ownsObjects;
}

void TThreadObjectList::setOwnsObjects(bool owns)
{
    TWriteLocker lock(listAccessMutex);
    m_ownsObjects = owns;
}

int TThreadObjectList::Add(TObject* AObject)
{
    int index = 0;
    {
        TWriteLocker lock(listAccessMutex);
        list.append(AObject);
        index = int(list.size()) - 1;
    }
    wake();
    return index;
}

void TThreadObjectList::Insert(int Index, TObject* AObject)
{
    {
        TWriteLocker lock(listAccessMutex);
        // One more than the size is passed because inserting at the end is allowed: with 3
        // entries, index 3 is valid.
        checkIndex(Index, int(list.size()) + 1);
        list.insert(Index, AObject);
    }
    wake();
}

void TThreadObjectList::Delete(int Index)
{
    TWriteLocker lock(listAccessMutex);
    checkIndex(Index, int(list.size()));
    freeObject(list.takeAt(Index));
}

int TThreadObjectList::Remove(TObject* AObject)
{
    TWriteLocker lock(listAccessMutex);
    const int index = int(list.indexOf(AObject));
    if (index >= 0)
        freeObject(list.takeAt(index));
    return index;
}

TObject* TThreadObjectList::Extract(TObject* Item)
{
    TWriteLocker lock(listAccessMutex);
    const int index = int(list.indexOf(Item));
    if (index < 0)
        return nullptr;
    return list.takeAt(index);
}

void TThreadObjectList::Clear()
{
    // The entries are swapped out under the lock and deleted after it is released, so destructors
    // do not run while other threads wait for the list.
    QList<TObject*> old;
    bool owns;
    {
        TWriteLocker lock(listAccessMutex);
        old.swap(list);
        owns = m_ownsObjects;
    }
    if (owns)
        qDeleteAll(old);
}

int TThreadObjectList::IndexOf(TObject* AObject) const
{
    TReadLocker lock(listAccessMutex);
    return int(list.indexOf(AObject));
}

QList<TObject*> TThreadObjectList::ExtractAll()
{
    QList<TObject*> taken;
    TWriteLocker lock(listAccessMutex);
    taken.swap(list);
    return taken;
}
