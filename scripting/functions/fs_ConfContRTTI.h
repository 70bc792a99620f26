#pragma once

#include "platform/script/fsRTTIModule.h"

// The configuration container (TGConfigurationContainer and the enumeration
// TGContainerElementType), as the script engine publishes it through the
// container's members.
class TConfContRTTIModule : public TfsRTTIModule {
public:
    explicit TConfContRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString&, TfsMethodHelper&) override { return TfsVariant::Null(); }
};
