/*
 * Keeps the registered terminals in a vector behind a reader/writer lock and hands them out as
 * shared pointers. Registration creates the instance through the current class, and later lookups
 * find it by the handle given then. Instances leaving the list are moved into a local first, so
 * the list's own reference is dropped only after the lock is released.
 */
#include "drivers/common/TerminalAPIList.h"

#include "foundation/RegionalSettings.h"


TTerminalAPIList::TTerminalAPIList() : FTerminalAPIClass(TerminalAPIClassOf<TAbstractTerminalAPI>()) {}

TTerminalAPIList::~TTerminalAPIList()
{
    clear();
}

TAbstractTerminalAPIClass TTerminalAPIList::TerminalAPIClass() const
{
    TReadLocker lock(accessMutex);
    return FTerminalAPIClass;
}

void TTerminalAPIList::setTerminalAPIClass(TAbstractTerminalAPIClass value)
{
    TWriteLocker lock(accessMutex);
    FTerminalAPIClass = value;
}

void TTerminalAPIList::clear()
{
    std::vector<std::shared_ptr<TAbstractTerminalAPI>> removed;
    {
        TWriteLocker lock(accessMutex);
        removed.swap(list);
        lastTerminalHandle = 0;
    }
    // Drivers close their connections when freed; that happens outside the lock.
}

int TTerminalAPIList::registerTerminal(const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead,
                                       const QString& _parameters)
{
    // The write lock is held through create(), so registrations run one at a time; if create()
    // throws, the list and the last handle stay as they were.
    TWriteLocker lock(accessMutex);
    std::shared_ptr<TAbstractTerminalAPI> api =
        FTerminalAPIClass->create(_terminalID, _kind, _generateDaysAhead, _parameters);
    // Room is made first, so push_back cannot fail on allocation after the handle is set.
    list.reserve(list.size() + 1);
    const int handle = lastTerminalHandle + 1;
    api->setTHandle(handle);
    list.push_back(std::move(api));
    lastTerminalHandle = handle;
    return handle;
}

void TTerminalAPIList::unRegisterTerminal(int _tHandle)
{
    std::shared_ptr<TAbstractTerminalAPI> removed;
    {
        TWriteLocker lock(accessMutex);
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->tHandle() == _tHandle) {
                removed = std::move(*it);
                list.erase(it);
                // With handles 1 and 2, removing 1 makes the next one 3; removing both makes it 1.
                if (list.empty())
                    lastTerminalHandle = 0;
                break;
            }
        }
    }
}

std::shared_ptr<TAbstractTerminalAPI> TTerminalAPIList::findByHandle(int _tHandle)
{
    TReadLocker lock(accessMutex);
    for (const auto& api : list) {
        if (api->tHandle() == _tHandle)
            return api;
    }
    return nullptr;
}

std::shared_ptr<TAbstractTerminalAPI> TTerminalAPIList::getItemsByHandle(int _tHandle)
{
    std::shared_ptr<TAbstractTerminalAPI> api = findByHandle(_tHandle);
    if (!api)
        throw Exception(QStringLiteral("API k danému handle (") + IntToStr(_tHandle) + QStringLiteral(") neexistuje!"));
    return api;
}

int TTerminalAPIList::count()
{
    TReadLocker lock(accessMutex);
    return int(list.size());
}
