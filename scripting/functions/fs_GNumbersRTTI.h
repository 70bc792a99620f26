/*
 * Rounding, minimum, maximum and comparison to given decimals, offered to scripts.
 */
#pragma once

#include "platform/script/fsRTTIModule.h"

class TGNumbersRTTIModule : public TfsRTTIModule {
public:
    explicit TGNumbersRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
