#include "admin/AdminClasses.h"

#include "admin/Administration.h"
#include "admin/RefektaSecurityDialogs.h"
#include "admin/SecurityDialogs.h"
#include "frame/ClassRegistry.h"

void registerAdminClasses(TFrameClassRegistry& registry)
{
    SetAdministrationFactory([] { return std::make_unique<TAdministration>(); });
    RegisterSecurityDialogs();
    // The client's own in place of the plain ones.
    RegisterRefektaSecurityDialogs(registry);
}
