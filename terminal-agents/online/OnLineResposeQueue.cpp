/*
 * Carries handled requests from the threads that push them to the main loop, signalling each
 * arrival.
 */
#include "terminal-agents/online/OnLineResposeQueue.h"

#include "terminal-agents/online/OnLineRequest.h"

void TOnLineResponseQueue::pushResponse(TOnLineRequest* request)
{
    Add(request);
    if (onPush)
        onPush();
}

TOnLineRequest* TOnLineResponseQueue::popResponse()
{
    writeLock();
    // Test and removal share one write lock, so two callers cannot take the same request.
    TObject* first = list.isEmpty() ? nullptr : list.takeFirst();
    writeUnlock();
    return static_cast<TOnLineRequest*>(first);
}
