#include "scripting/functions/fs_ConfContRTTI.h"

#include "platform/script/fsConfContRTTI.h"

TConfContRTTIModule::TConfContRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // A unit that has the class already keeps it as it is.
    if (!AScript.FindClass(QStringLiteral("TGConfigurationContainer")))
        registerConfigurationContainer(AScript);
}
