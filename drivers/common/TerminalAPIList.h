#pragma once

#include "drivers/common/AbstractTerminalAPI.h"
#include "foundation/MultiReadSingleWriteLock.h"

#include <memory>
#include <vector>

// The library's registered terminals, by handle. Handles count up from 1 and
// start again at 1 once the list has been emptied. An instance is shared
// with whoever looked it up, so unregistering it while a call is still using
// it only drops the list's reference.
class TTerminalAPIList {
public:
    TTerminalAPIList();
    ~TTerminalAPIList();
    TTerminalAPIList(const TTerminalAPIList&) = delete;
    TTerminalAPIList& operator=(const TTerminalAPIList&) = delete;

    void BeginRead() { accessMutex.BeginRead(); }
    void EndRead() { accessMutex.EndRead(); }
    void BeginWrite() { accessMutex.BeginWrite(); }
    void EndWrite() { accessMutex.EndWrite(); }

    TAbstractTerminalAPIClass TerminalAPIClass() const;
    void setTerminalAPIClass(TAbstractTerminalAPIClass value);

    void clear();
    int registerTerminal(const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead,
                         const QString& _parameters);
    void unRegisterTerminal(int _tHandle);
    std::shared_ptr<TAbstractTerminalAPI> getItemsByHandle(int _tHandle);
    // The same lookup without raising: null when the handle is unknown.
    std::shared_ptr<TAbstractTerminalAPI> findByHandle(int _tHandle);

    int count();

private:
    std::vector<std::shared_ptr<TAbstractTerminalAPI>> list;
    mutable TMultiReadSingleWriteLock accessMutex;
    int lastTerminalHandle = 0;
    TAbstractTerminalAPIClass FTerminalAPIClass;
};
