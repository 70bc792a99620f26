#pragma once

#include "platform/script/fsRTTIModule.h"

// The engine's TStrings with its constructor Create and SaveToStreamAsUTF8.
class TStringsRTTI_PATCH : public TfsRTTIModule {
public:
    explicit TStringsRTTI_PATCH(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString&, TfsMethodHelper&) override { return TfsVariant::Null(); }
};
