/*
 * Keeps the list of tasks that the scheduler can offer, guarded by m_lock: queries take it for
 * reading, changes for writing. A task put in belongs to the list and is freed when it is dropped
 * or replaced, except through extract, which hands it back. Places may be empty (null), and the
 * searches by id and name and the saving pass over them.
 */
#include "SCH_TaskList.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"

#include <memory>
#include <vector>

TTaskList::TTaskList() = default;

TTaskList::TTaskList(TGConfigurationContainer* ccf)
{
    loadFromCCF(ccf);
}

TTaskList::~TTaskList()
{
    qDeleteAll(m_list);
}

// The caller must already hold m_lock, since the size it passes has to stay true until the index
// is used.
void TTaskList::checkIndex(int i, int size) const
{
    if (i < 0 || i >= size)
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {i}));
}

int TTaskList::count() const
{
    TReadLocker l(m_lock);
    return int(m_list.size());
}

void TTaskList::setCount(int value)
{
    TWriteLocker l(m_lock);
    if (value < 0)
        throw EListError(Format(QStringLiteral("List count out of bounds (%d)"), {value}));
    // Tasks go from the end: shrinking from 5 to 3 frees index 4, then index 3.
    while (m_list.size() > value)
        delete m_list.takeLast();
    while (m_list.size() < value)
        m_list.append(nullptr);
}

TTask* TTaskList::items(int i) const
{
    TReadLocker l(m_lock);
    checkIndex(i, int(m_list.size()));
    return m_list.at(i);
}

void TTaskList::setItems(int i, TTask* task)
{
    TWriteLocker l(m_lock);
    checkIndex(i, int(m_list.size()));
    // Putting the same pointer back must not free it, or the place would hold a dead task.
    if (m_list.at(i) != task)
        delete m_list.at(i);
    m_list[i] = task;
}

int TTaskList::add(TTask* task)
{
    TWriteLocker l(m_lock);
    m_list.append(task);
    return int(m_list.size()) - 1;
}

void TTaskList::insert(int i, TTask* task)
{
    TWriteLocker l(m_lock);
    // One more than the size is allowed, so inserting at the end appends: with 3 tasks, 3 is
    // accepted and 4 raises.
    checkIndex(i, int(m_list.size()) + 1);
    m_list.insert(i, task);
}

// Returns the index the task had, or -1 when it is not in the list, and then nothing is freed.
int TTaskList::remove(TTask* task)
{
    TWriteLocker l(m_lock);
    const int i = int(m_list.indexOf(task));
    if (i >= 0)
        delete m_list.takeAt(i);
    return i;
}

void TTaskList::Delete(int i)
{
    TWriteLocker l(m_lock);
    checkIndex(i, int(m_list.size()));
    delete m_list.takeAt(i);
}

TTask* TTaskList::extract(TTask* task)
{
    TWriteLocker l(m_lock);
    const int i = int(m_list.indexOf(task));
    return i >= 0 ? m_list.takeAt(i) : nullptr;
}

void TTaskList::clear()
{
    TWriteLocker l(m_lock);
    qDeleteAll(m_list);
    m_list.clear();
}

int TTaskList::indexOf(TTask* task) const
{
    TReadLocker l(m_lock);
    return int(m_list.indexOf(task));
}

TTask* TTaskList::findByID(int id) const
{
    TReadLocker l(m_lock);
    for (TTask* t : m_list)
        if (t && t->id() == id)
            return t;
    return nullptr;
}

QString TTaskList::getNameByID(int id) const
{
    // Held over both the search and the reading of the name, so that no writer frees the task in
    // between; findByID takes the same lock again, so it must allow nested reading.
    TReadLocker l(m_lock);
    const TTask* t = findByID(id);
    if (!t)
        throw Exception(Format(QStringLiteral("Úloha s id: %d v seznamu neexistuje!"), {id}));
    return t->name();
}

void TTaskList::getListOfNames(QStringList& strings) const
{
    TReadLocker l(m_lock);
    strings.clear();
    for (const TTask* t : m_list)
        strings.append(t ? t->name() : QString());
}

QString RemoveDiacritics(const QString& text)
{
    // Letters are paired by position, so a letter added to one string needs its partner at the
    // same place in the other.
    return TranslateStr(text, QStringLiteral("áÁčČďĎéÉěĚíÍóÓĺĹľĽńŃňŇóÓŕŔřŘśŚšŠťŤůŮúÚýÝźŹžŽäÄëËöÖüÜ"),
                        QStringLiteral("aAcCdDeEeEiIoOlLlLnNnNoOrRrRsSsStTuUuUyYzZzZaAeEoOuU"));
}

TTask* TTaskList::findByName(const QString& name, bool diacriticSensitive) const
{
    TReadLocker l(m_lock);
    const QString plainName = diacriticSensitive ? QString() : RemoveDiacritics(name);
    for (TTask* t : m_list) {
        if (!t)
            continue;
        if (t->name().compare(name, Qt::CaseInsensitive) == 0)
            return t;
        if (!diacriticSensitive && RemoveDiacritics(t->name()).compare(plainName, Qt::CaseInsensitive) == 0)
            return t;
    }
    return nullptr;
}

QString TTaskList::childName(int id)
{
    return AddCharsLeft(QLatin1Char('0'), QString::number(id), 6);
}

void TTaskList::saveToCCF(TGConfigurationContainer* ccf) const
{
    TReadLocker l(m_lock);
    // Children of tasks no longer in the list would otherwise stay in the node.
    ccf->currentClear();
    for (const TTask* t : m_list) {
        if (!t)
            continue;
        TGConfigurationContainer* child = ccf->setContext(childName(t->id()), true);
        t->saveToCCF(child);
    }
    ccf->setContext(QString(), false);
}

void TTaskList::loadFromCCF(TGConfigurationContainer* ccf)
{
    // All children are read before the lock is taken; if one raises, the tasks read so far are
    // freed and the list stays as it was.
    std::vector<std::unique_ptr<TTask>> read;
    for (int i = 0; i < ccf->currentGetCountOfElements(); ++i)
        read.push_back(std::make_unique<TTask>(ccf->currentGetElement(i)));
    TWriteLocker l(m_lock);
    qDeleteAll(m_list);
    m_list.clear();
    for (auto& t : read)
        m_list.append(t.release());
}
