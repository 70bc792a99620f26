#pragma once

#include "platform/script/fsRTTIModule.h"

// The message and input boxes for scripts, through the dialog service.
class TGMessagsRTTIModule : public TfsRTTIModule {
public:
    explicit TGMessagsRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
