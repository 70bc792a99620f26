#pragma once

#include "platform/script/fsRTTIModule.h"

// A select statement taken apart into its clauses and put together again.
class TGSQLUtilsRTTIModule : public TfsRTTIModule {
public:
    explicit TGSQLUtilsRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
