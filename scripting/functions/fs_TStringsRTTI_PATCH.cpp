#include "scripting/functions/fs_TStringsRTTI_PATCH.h"

TStringsRTTI_PATCH::TStringsRTTI_PATCH(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // The engine's class library publishes both members; the module needs its
    // TStrings to exist, so it comes after the engine's own classes.
    if (!AScript.FindClass(QStringLiteral("TStrings")))
        throw EfsScriptError(QStringLiteral("Třída TStrings není publikována"), 0, 0);
}
