/*
 * Holds the process-wide scripting factory and the event categories with their codes, and passes
 * the categories on to a registrar. Categories and registrar may arrive in either order: what is
 * registered early is stored and replayed once a registrar is set. One mutex guards the category
 * state, and callbacks run after it is released.
 */
#include "frame/ScriptingInterface.h"

#include "frame/RegisteredFactory.h"

#include <QMutex>

namespace {

TRegisteredFactory<TScriptingFactory>& registry()
{
    static TRegisteredFactory<TScriptingFactory> r;
    return r;
}

struct TCategories {
    QMutex mutex;
    QStringList order;
    QMap<QString, QStringList> codes;
    TScriptEventCategoryRegistrar registrar;
};

TCategories& categories()
{
    static TCategories c;
    return c;
}

} // namespace

IScriptEventManager::~IScriptEventManager() = default;
IScriptManager::~IScriptManager() = default;
IScripting::~IScripting() = default;

void SetScriptingFactory(TScriptingFactory f)
{
    registry().set(std::move(f));
}

bool HasScripting()
{
    return registry().has();
}

std::unique_ptr<IScripting> CreateScripting()
{
    const TScriptingFactory f = registry().get();
    // The result is null while no factory is set, so callers must check it.
    return f ? f() : nullptr;
}

void RegisterScriptEventCategory(const QString& category, const QStringList& eventCodes)
{
    TCategories& c = categories();
    TScriptEventCategoryRegistrar registrar;
    {
        QMutexLocker lock(&c.mutex);
        if (!c.codes.contains(category))
            c.order.append(category);
        QStringList& codes = c.codes[category];
        // Codes differing only in case count as one and the first spelling stays, while category
        // names are case-sensitive keys.
        for (const QString& code : eventCodes)
            if (!codes.contains(code, Qt::CaseInsensitive))
                codes.append(code);
        registrar = c.registrar;
    }
    // Outside the lock: the registrar may read the frame's lists.
    if (registrar)
        registrar(category, eventCodes);
}

void SetScriptEventCategoryRegistrar(TScriptEventCategoryRegistrar registrar)
{
    TCategories& c = categories();
    QList<std::pair<QString, QStringList>> earlier;
    {
        QMutexLocker lock(&c.mutex);
        // Storing the registrar and copying the list under one lock means a category added
        // concurrently is either in the copy or handed over by its own registration.
        c.registrar = registrar;
        for (const QString& category : std::as_const(c.order))
            earlier.append({ category, c.codes.value(category) });
    }
    if (registrar)
        for (const auto& [category, codes] : earlier)
            registrar(category, codes);
}

QStringList RegisteredScriptEventCategories()
{
    TCategories& c = categories();
    QMutexLocker lock(&c.mutex);
    return c.order;
}

QStringList RegisteredScriptEventCodes(const QString& category)
{
    TCategories& c = categories();
    QMutexLocker lock(&c.mutex);
    // An unknown category gives an empty list and is not inserted.
    return c.codes.value(category);
}
