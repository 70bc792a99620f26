/*
 * Builds the function modules of a script unit and keeps them alive, once per unit. A call looks
 * the unit up by address in a list that lasts as long as the program, and builds and records the
 * twelve modules only when it is not there. One mutex covers the whole call.
 */
#include "scripting/functions/FunctionModules.h"

#include "scripting/functions/fs_ConfContRTTI.h"
#include "scripting/functions/fs_DBUtilsRTTI.h"
#include "scripting/functions/fs_FormatFcRTTI.h"
#include "scripting/functions/fs_GDatUtilRTTI.h"
#include "scripting/functions/fs_GEventParametersRTTI.h"
#include "scripting/functions/fs_GIOUtils.h"
#include "scripting/functions/fs_GNumbersRTTI.h"
#include "scripting/functions/fs_GSQLUtils.h"
#include "scripting/functions/fs_GStrUtilRTTI.h"
#include "scripting/functions/fs_GUtilsRTTI.h"
#include "scripting/functions/fs_PublicVariablesRTTI.h"
#include "scripting/functions/fs_TStringsRTTI_PATCH.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The unit pointer serves only as a key for comparison; the modules are owned here.
struct Built {
    const TfsScript* unit;
    std::vector<std::unique_ptr<TfsRTTIModule>> modules;
};

std::mutex g_lock;
// Modules answer calls for as long as their unit lives: the global unit lives
// to the end of the program.
std::vector<Built>& builtUnits()
{
    // Allocated and never freed, so no module is destroyed by static clean-up at exit while a
    // script unit may still call it.
    static auto* units = new std::vector<Built>;
    return *units;
}

} // namespace

void registerScriptFunctionModules(TfsScript& unit)
{
    // Held across search and build, so two threads cannot both find the unit absent. The mutex is
    // not recursive: a module's constructor must not call this function.
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Built& b : builtUnits())
        if (b.unit == &unit)
            return;
    Built b { &unit, {} };
    // One explicit list in the fixed order of the modules, not static
    // initialisers, whose order across files is unspecified.
    b.modules.push_back(std::make_unique<TDBUtilsRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGUtilsRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGStrUtilRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGNumbersRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGDatUtilRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TFormatFcRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGEventParametersRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TPublicvariablesRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGIOUtilsRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TGSQLUtilsRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TConfContRTTIModule>(unit));
    b.modules.push_back(std::make_unique<TStringsRTTI_PATCH>(unit));
    // Recorded last: if a constructor throws, the modules built so far are destroyed and the unit
    // stays unlisted.
    builtUnits().push_back(std::move(b));
}
