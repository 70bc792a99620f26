/*
 * Declares the module that offers string helper functions to scripts by name.
 */
#pragma once

#include "platform/script/fsRTTIModule.h"

class TGStrUtilRTTIModule : public TfsRTTIModule {
public:
    explicit TGStrUtilRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
