#pragma once

#include "platform/script/fsRTTIModule.h"

// The text public variables of an application (SYS_VAR) with a default.
class TPublicvariablesRTTIModule : public TfsRTTIModule {
public:
    explicit TPublicvariablesRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
