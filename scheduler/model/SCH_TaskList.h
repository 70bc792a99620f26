#pragma once

#include "SCH_Task.h"

#include "foundation/MultiReadSingleWriteLock.h"

#include <QList>
#include <QStringList>

// The catalogue: tasks it owns, every operation under the list's lock.
class TTaskList {
public:
    TTaskList();
    explicit TTaskList(TGConfigurationContainer* ccf);
    ~TTaskList();
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    int count() const;
    // Shrinking frees the tasks dropped; growing adds empty places.
    void setCount(int value);
    TTask* items(int i) const;
    // Frees the task that was there.
    void setItems(int i, TTask* task);

    int add(TTask* task);
    void insert(int i, TTask* task);
    int remove(TTask* task);
    void Delete(int i);
    TTask* extract(TTask* task);
    void clear();
    int indexOf(TTask* task) const;

    TTask* findByID(int id) const;
    QString getNameByID(int id) const;
    void getListOfNames(QStringList& strings) const;
    TTask* findByName(const QString& name, bool diacriticSensitive) const;

    void saveToCCF(TGConfigurationContainer* ccf) const;
    // Replaces the content only when every child was read.
    void loadFromCCF(TGConfigurationContainer* ccf);

    // The name of a task's child in the container form: its id, six digits.
    static QString childName(int id);

private:
    void checkIndex(int i, int size) const;

    mutable TMultiReadSingleWriteLock m_lock;
    QList<TTask*> m_list;
};

// The text with the accented letters of Czech and its neighbours replaced by
// their plain letters (case kept).
QString RemoveDiacritics(const QString& text);
