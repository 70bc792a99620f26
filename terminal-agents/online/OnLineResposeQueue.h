#pragma once

#include "terminal-agents/online/ThreadSafeObjectList.h"

#include <functional>

class TOnLineRequest;

// Handled requests on their way back to the main loop, which alone sends;
// first in, first out.
class TOnLineResponseQueue : public TThreadSafeObjectList {
public:
    TOnLineResponseQueue() : TThreadSafeObjectList(true) {}

    void pushResponse(TOnLineRequest* request);
    bool isEmpty() const { return Count() == 0; }
    // The oldest, now the caller's; null when empty.
    TOnLineRequest* popResponse();

    // Called after each push (the main loop's wake-up).
    std::function<void()> onPush;
};
