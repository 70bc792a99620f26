#pragma once

#include "platform/script/fsRTTIModule.h"

// Statements, counts, serial numbers, SQL literals and dialect expressions,
// the application log and dataset states, over the database core's routines.
class TDBUtilsRTTIModule : public TfsRTTIModule {
public:
    explicit TDBUtilsRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
