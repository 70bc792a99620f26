/*
 * Keeps one factory for the administration object and asks it for a new object whenever one is
 * needed; without a factory the answers are null or false.
 */
#include "frame/AdministrationInterface.h"

#include "frame/RegisteredFactory.h"

namespace {

TRegisteredFactory<TAdministrationFactory>& registry()
{
    // Built on first use, so registration works during static initialisation too.
    static TRegisteredFactory<TAdministrationFactory> r;
    return r;
}

} // namespace

IAdministration::~IAdministration() = default;

bool IAdministration::securitySetupDialog(QWidget*, TSecurity*, QMenuBar*, const QStringList&)
{
    return false;
}

void SetAdministrationFactory(TAdministrationFactory f)
{
    registry().set(std::move(f));
}

bool HasAdministration()
{
    return registry().has();
}

bool AdministrationAvailable(TAdministrationEntry entry)
{
    // The object made for this question is freed on return.
    const std::unique_ptr<IAdministration> administration = CreateAdministration();
    return administration && administration->isAvailable(entry);
}

std::unique_ptr<IAdministration> CreateAdministration()
{
    const TAdministrationFactory f = registry().get();
    return f ? f() : nullptr;
}
