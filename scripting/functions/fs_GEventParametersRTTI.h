#pragma once

#include "platform/script/fsRTTIModule.h"

class TCustomADODataSet;

// Which event a script runs for: the code and the data set of the innermost
// event of the calling thread (TfsEventScope), empty and nil outside events.
class TGEventParametersRTTIModule : public TfsRTTIModule {
public:
    explicit TGEventParametersRTTIModule(TfsScript& AScript);

    // Set by the event manager once its event has begun. Outside an event
    // there is nothing to set: a value must not outlive its event.
    static void SetEventCode(const QString& _eventCode);
    static void SetEventDataSet(TCustomADODataSet* _eventDataSet);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
