/*
 * Adds to the locked object list what scheduled tasks need: search by code, reordering, and two
 * separate container forms. The schedule itself is saved by position, while the run statuses are
 * saved by task code, so a status finds its task again after reordering. The casts rely on the
 * list holding nothing but TScheduledTask objects.
 */
#include "SCH_ThreadedScheduledTaskList.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"

TThreadedScheduledTaskList::TThreadedScheduledTaskList(bool CreateSuspended, bool AOwnsObjects)
    : TThreadObjectList(CreateSuspended, AOwnsObjects)
{
}

TThreadedScheduledTaskList::~TThreadedScheduledTaskList() = default;

void TThreadedScheduledTaskList::move(int curIndex, int newIndex)
{
    TWriteLocker l(listAccessMutex);
    const int n = int(list.size());
    // Both indexes are checked before anything moves; if both are bad, the message names curIndex.
    if (curIndex < 0 || curIndex >= n || newIndex < 0 || newIndex >= n)
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"),
                                {curIndex < 0 || curIndex >= n ? curIndex : newIndex}));
    list.move(curIndex, newIndex);
}

int TThreadedScheduledTaskList::indexOfCode(const QString& code) const
{
    TReadLocker l(listAccessMutex);
    // The comparison is exact, case included, and the first of several equal codes wins.
    for (int i = 0; i < list.size(); ++i)
        if (static_cast<TScheduledTask*>(list.at(i))->code() == code)
            return i;
    return -1;
}

TScheduledTask* TThreadedScheduledTaskList::findByCode(const QString& code) const
{
    // Keeps the index valid until the task is fetched; indexOfCode takes the read lock a second
    // time inside.
    TReadLocker l(listAccessMutex);
    const int i = indexOfCode(code);
    return i >= 0 ? static_cast<TScheduledTask*>(list.at(i)) : nullptr;
}

QString TThreadedScheduledTaskList::positionName(int index)
{
    return AddCharsLeft(QLatin1Char('0'), QString::number(index), 6);
}

void TThreadedScheduledTaskList::saveToCCF(TGConfigurationContainer* ccf) const
{
    TReadLocker l(listAccessMutex);
    ccf->currentClear();
    for (int i = 0; i < list.size(); ++i)
        static_cast<TScheduledTask*>(list.at(i))->saveToCCF(ccf->setContext(positionName(i), true));
    ccf->setContext(QString(), false);
}

// Touches no list and so needs no lock. If Load raises on one child, the tasks already read are
// freed with the vector.
std::vector<std::unique_ptr<TScheduledTask>> TThreadedScheduledTaskList::readTasks(TGConfigurationContainer* ccf)
{
    std::vector<std::unique_ptr<TScheduledTask>> read;
    for (int i = 0; i < ccf->currentGetCountOfElements(); ++i) {
        TGConfigurationContainer* element = ccf->currentGetElement(i);
        if (element->isContainer())
            read.push_back(TScheduledTask::Load(element));
    }
    return read;
}

void TThreadedScheduledTaskList::replaceTasks(std::vector<std::unique_ptr<TScheduledTask>> tasks)
{
    QList<TObject*> old;
    {
        TWriteLocker l(listAccessMutex);
        // Only the exchange happens under the lock; the old tasks are freed after it is released,
        // so their destructors do not hold up other threads.
        old.swap(list);
        for (auto& t : tasks)
            list.append(t.release());
    }
    // A list that does not own its tasks leaves the old ones to their owner.
    if (OwnsObjects())
        qDeleteAll(old);
}

void TThreadedScheduledTaskList::loadFromCCF(TGConfigurationContainer* ccf)
{
    replaceTasks(readTasks(ccf));
}

void TThreadedScheduledTaskList::saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) const
{
    TReadLocker l(listAccessMutex);
    ccf->currentClear();
    QStringList written;
    for (TObject* o : list) {
        const auto* task = static_cast<TScheduledTask*>(o);
        const QString code = task->code();
        // Child names ignore case: a second code equal but for case would
        // overwrite the first one's status; a code naming no child would
        // write the status over the list's own node.
        if (ContextPathNames(code).isEmpty())
            continue;
        bool taken = false;
        // With the codes "a" and "A", only the status of whichever comes first in the list is
        // written.
        for (const QString& w : written)
            if (w.compare(code, Qt::CaseInsensitive) == 0)
                taken = true;
        if (taken)
            continue;
        written.append(code);
        TGConfigurationContainer* child = ccf->setContext(code, true);
        task->status()->saveToCCF(child);
        ccf->setContext(QString(), false);
    }
}

void TThreadedScheduledTaskList::loadSheduledTaskStatusListFromCCF(TGConfigurationContainer* ccf)
{
    // The list keeps its tasks, but their statuses change, so readers are kept out.
    TWriteLocker l(listAccessMutex);
    for (int i = 0; i < ccf->currentGetCountOfElements(); ++i) {
        const QString name = ccf->currentGetNameOfElement(i);
        for (TObject* o : list) {
            auto* task = static_cast<TScheduledTask*>(o);
            // Names must match exactly, case included; a child matching no task is passed over,
            // and only the first task with the code gets the status.
            if (task->code() == name) {
                task->status()->loadFromCCF(ccf->currentGetElement(i));
                break;
            }
        }
    }
}
