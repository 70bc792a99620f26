#include "admin/AdminClasses.h"

#include "admin/Administration.h"
#include "admin/SecurityDialogs.h"
#include "frame/ClassRegistry.h"

void registerAdminClasses(TFrameClassRegistry&)
{
    SetAdministrationFactory([] { return std::make_unique<TAdministration>(); });
    RegisterSecurityDialogs();
}
