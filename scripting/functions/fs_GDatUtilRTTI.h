/*
 * Publishes date and time arithmetic to scripts, which reach it by name.
 */
#pragma once

#include "platform/script/fsRTTIModule.h"

class TGDatUtilRTTIModule : public TfsRTTIModule {
public:
    explicit TGDatUtilRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
