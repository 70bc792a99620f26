#pragma once

#include "foundation/GSysUtil.h"
#include "platform/script/fsRTTIModule.h"

// Folder, file and path services for scripts. Every failure is an EInOutError
// whose text is the class library's file error or the system's message.
class TGIOUtilsRTTIModule : public TfsRTTIModule {
public:
    explicit TGIOUtilsRTTIModule(TfsScript& AScript);

protected:
    TfsVariant callMethod(const QString& MethodName, TfsMethodHelper& Caller) override;
};
