#pragma once

#include "platform/script/fsRTTIModule.h"

// Registers NumberToCurrencyStr over the standard library's entry, so that
// scripts and report expressions call one function.
class TFormatFcRTTIModule : public TfsRTTIModule {
public:
    explicit TFormatFcRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
