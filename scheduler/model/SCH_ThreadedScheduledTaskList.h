#pragma once

#include "SCH_ScheduledTask.h"

#include "foundation/ThreadObjectList.h"

class TGConfigurationContainer;

// Scheduled tasks behind the list's lock; a thread whose own body does
// nothing, so that the scheduling threads can build on it and the manager can
// use it as a plain holder. Owns its tasks unless told otherwise.
class TThreadedScheduledTaskList : public TThreadObjectList {
    Q_OBJECT
public:
    explicit TThreadedScheduledTaskList(bool CreateSuspended = true, bool AOwnsObjects = true);
    ~TThreadedScheduledTaskList() override;

    int count() const { return Count(); }
    TScheduledTask* items(int i) const { return static_cast<TScheduledTask*>(Items(i)); }
    int add(TScheduledTask* task) { return Add(task); }
    void insert(int i, TScheduledTask* task) { Insert(i, task); }
    int remove(TScheduledTask* task) { return Remove(task); }
    void Delete(int i) { TThreadObjectList::Delete(i); }
    TScheduledTask* extract(TScheduledTask* task) { return static_cast<TScheduledTask*>(Extract(task)); }
    void clear() { Clear(); }
    int indexOf(TScheduledTask* task) const { return IndexOf(task); }
    void move(int curIndex, int newIndex);
    int indexOfCode(const QString& code) const;
    TScheduledTask* findByCode(const QString& code) const;

    void BeginRead() const { listAccessMutex.BeginRead(); }
    void EndRead() const { listAccessMutex.EndRead(); }
    bool BeginWrite() const { return listAccessMutex.BeginWrite(); }
    void EndWrite() const { listAccessMutex.EndWrite(); }
    TMultiReadSingleWriteLock* lock() const { return &listAccessMutex; }

    // Children "000000", "000001", ... in list order.
    void saveToCCF(TGConfigurationContainer* ccf) const;
    // Every container child becomes a task, plain values are passed over; the
    // list is replaced only when every child was read.
    void loadFromCCF(TGConfigurationContainer* ccf);
    // The tasks of a node, read but not yet in any list.
    static std::vector<std::unique_ptr<TScheduledTask>> readTasks(TGConfigurationContainer* ccf);
    // Puts the tasks in place of the content (freeing owned tasks).
    void replaceTasks(std::vector<std::unique_ptr<TScheduledTask>> tasks);

    // One child per task, named by its code, holding its status.
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) const;
    void loadSheduledTaskStatusListFromCCF(TGConfigurationContainer* ccf);

    static QString positionName(int index);

protected:
    void Execute() override {}
};
