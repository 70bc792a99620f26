#pragma once

#include "platform/script/fsRTTIModule.h"

// The progress window (TProgressObject) for scripts.
class TPrgrssRTTIModule : public TfsRTTIModule {
public:
    explicit TPrgrssRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString&, TfsMethodHelper&) override { return TfsVariant::Null(); }
};
