/*
 * Keeps a process-wide table of named objects in two hashes, one from handle to entry and one from
 * lower-cased name to handle, which are changed together under one lock. Register and Unregister
 * hold the lock exclusively; Handle and Find share it, so lookups can run side by side. Both
 * lookups ask the entry's liveness, so a dead object counts as absent although its entry stays
 * until the name is registered again or unregistered.
 */
#include "platform/script/fsWellKnownObjects.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace {

struct Entry {
    QString name;
    void* object = nullptr;
    QString className;
    TfsLiveness life;
};

struct Table {
    // Reports are prepared on worker threads while the window thread may
    // enter a new logo.
    std::shared_mutex lock;
    QHash<qint64, Entry> entries;
    QHash<QString, qint64> byName; // lower-cased names
    qint64 next = TfsWellKnownObjects::WellKnownHandleBase;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

qint64 TfsWellKnownObjects::Register(const QString& name, void* object, const QString& className,
                                     TfsLiveness liveness)
{
    if (!object)
        return 0;
    Table& t = table();
    std::unique_lock guard(t.lock);
    const QString key = name.toLower();
    if (auto it = t.byName.constFind(key); it != t.byName.constEnd()) {
        auto e = t.entries.find(*it);
        if (e != t.entries.end() && e->object == object && e->className == className && e->life.alive())
            return *it;
        // The entry goes first: the iterator points into byName, so its handle must be read before
        // the name is removed.
        t.entries.remove(*it);
        t.byName.remove(key);
    }
    // The counter only grows, so a number kept from a replaced object does not come to mean the
    // new one.
    const qint64 h = t.next++;
    t.entries.insert(h, Entry{name, object, className, std::move(liveness)});
    t.byName.insert(key, h);
    return h;
}

void TfsWellKnownObjects::Unregister(const QString& name)
{
    Table& t = table();
    std::unique_lock guard(t.lock);
    const QString key = name.toLower();
    if (auto it = t.byName.constFind(key); it != t.byName.constEnd()) {
        t.entries.remove(*it);
        t.byName.remove(key);
    }
}

qint64 TfsWellKnownObjects::Handle(const QString& name)
{
    Table& t = table();
    std::shared_lock guard(t.lock);
    auto it = t.byName.constFind(name.toLower());
    if (it == t.byName.constEnd())
        return 0;
    auto e = t.entries.constFind(*it);
    return e != t.entries.constEnd() && e->life.alive() ? *it : 0;
}

bool TfsWellKnownObjects::Find(qint64 handle, void*& object, QString& className)
{
    if (handle < WellKnownHandleBase)
        return false;
    Table& t = table();
    std::shared_lock guard(t.lock);
    auto e = t.entries.constFind(handle);
    if (e == t.entries.constEnd() || !e->life.alive())
        return false;
    object = e->object;
    className = e->className;
    return true;
}
