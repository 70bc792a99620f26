#pragma once

#include "platform/script/fsRTTIModule.h"

// The wait window (TSplashWindow) for scripts; a form of the forms binding.
class TSplashRTTIModule : public TfsRTTIModule {
public:
    explicit TSplashRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString&, TfsMethodHelper&) override { return TfsVariant::Null(); }
};
