/*
 * Lets an owner raise events by code and runs the stored scripts whose names begin with that code.
 * The constructor reads the script names of one category from the database, and executeEvent()
 * filters that list and hands the matches to a single script manager. Apart from this, the static
 * methods keep a sorted registry of categories and event codes, shared by the process and guarded
 * by one mutex; running an event does not consult it.
 */
#include "scripting/ScriptEventManager.h"

#include "foundation/NameCollation.h"
#include "platform/script/fsEventParameters.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Category {
    QString name;
    QStringList codes;
};

std::mutex g_registryLock;

std::vector<Category>& registry()
{
    // Never deleted, so code that still runs while statics are destroyed can use it.
    static auto* categories = new std::vector<Category>;
    return *categories;
}

bool before(const QString& a, const QString& b) { return CompareNames(a, b) < 0; }

// Inserts the name at its sorted place unless an equal one is there.
template <class List, class NameOf>
typename List::iterator insertSorted(List& list, const QString& name, NameOf nameOf, bool& added)
{
    // Finds the place only; the caller inserts there when added comes back true.
    auto it = std::lower_bound(list.begin(), list.end(), name,
        [&](const auto& item, const QString& n) { return before(nameOf(item), n); });
    added = it == list.end() || CompareNames(nameOf(*it), name) != 0;
    return it;
}

QChar upperAZ(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c; }

} // namespace

TScriptEventManager::TScriptEventManager(TADOConnection* connection_, const QString& applicationID_,
    const QString& userName_, const QString& scriptCategory_, TAddScriptVariablesEvent addScriptVariablesEvent)
    : connection(connection_)
    , applicationID(applicationID_)
    , userName(userName_)
    , scriptCategory(scriptCategory_)
    , AddScriptVariablesEvent(std::move(addScriptVariablesEvent))
{
    TScriptManager::loadScriptNames(connection, applicationID, scriptCategory, scriptList);
}

void TScriptEventManager::registerCategory(const QString& category, const QStringList& eventCodes)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    auto& categories = registry();
    bool added = false;
    auto it = insertSorted(categories, category, [](const Category& c) -> const QString& { return c.name; }, added);
    // Registering a category again merges the new codes into the old, and an equal name keeps its
    // first spelling. The iterator stays valid in the loop below, as only the codes inside the
    // category change.
    if (added)
        it = categories.insert(it, Category { category, {} });
    for (const QString& code : eventCodes) {
        auto at = insertSorted(it->codes, code, [](const QString& s) -> const QString& { return s; }, added);
        if (added)
            it->codes.insert(at, code);
    }
}

void TScriptEventManager::getRegisteredCategoryList(QStringList& list)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    list.clear();
    for (const Category& c : registry())
        list.append(c.name);
}

void TScriptEventManager::getRegisteredEventCodeList(const QString& category, QStringList& list)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    list.clear();
    for (const Category& c : registry())
        if (CompareNames(c.name, category) == 0)
            list = c.codes;
}

void TScriptEventManager::clearRegisteredCategories()
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    registry().clear();
}

bool TScriptEventManager::nameMatchesCode(const QString& scriptName, const QString& eventCode)
{
    if (scriptName.size() < eventCode.size())
        return false;
    // An empty code matches every name; the code OnOpen matches onopen_2 but not OnOpe.
    for (qsizetype i = 0; i < eventCode.size(); ++i)
        if (upperAZ(scriptName.at(i)) != upperAZ(eventCode.at(i)))
            return false;
    return true;
}

bool TScriptEventManager::executeEvent(const QString& eventCode, TCustomADODataSet* eventDataSet)
{
    if (!FEnabled || scriptList.isEmpty())
        return false;
    // The outer event's parameters come back when this one ends.
    TfsEventScope scope(eventCode, eventDataSet);
    // One manager serves the matching scripts in turn and is destroyed before scope, while the
    // event's parameters still stand.
    const std::unique_ptr<TScriptManager> manager = createScriptManager();
    bool ran = false;
    for (const QString& name : scriptList)
        if (nameMatchesCode(name, eventCode)) {
            manager->executeScript(scriptCategory, name);
            ran = true;
        }
    return ran;
}

std::unique_ptr<TScriptManager> TScriptEventManager::createScriptManager()
{
    // The members are read at each event, so a changed connection or user name counts from the
    // next one; scriptList is not reread.
    return std::make_unique<TScriptManager>(connection, applicationID, userName, AddScriptVariablesEvent);
}
