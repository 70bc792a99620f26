/*
 * Holds one factory in a function-local static, built on first use, and makes the security dialogs
 * through it; while no factory is registered, creating them yields null.
 */
#include "frame/SecurityDialogsInterface.h"

#include "frame/RegisteredFactory.h"

namespace {

TRegisteredFactory<TSecurityDialogsFactory>& registry()
{
    static TRegisteredFactory<TSecurityDialogsFactory> r;
    return r;
}

} // namespace

ISecurityDialogs::~ISecurityDialogs() = default;

void SetSecurityDialogsFactory(TSecurityDialogsFactory f)
{
    registry().set(std::move(f));
}

bool HasSecurityDialogs()
{
    return registry().has();
}

std::unique_ptr<ISecurityDialogs> CreateSecurityDialogs(TSecurity* security)
{
    const TSecurityDialogsFactory f = registry().get();
    return f ? f(security) : nullptr;
}
