#include "frame/ReportingInterface.h"

#include "frame/RegisteredFactory.h"

namespace {

TRegisteredFactory<TReportingFactory>& registry()
{
    static TRegisteredFactory<TReportingFactory> r;
    return r;
}

} // namespace

TAbstractReportGenerator::~TAbstractReportGenerator() = default;

IReporting::~IReporting() = default;

void SetReportingFactory(TReportingFactory f)
{
    registry().set(std::move(f));
}

bool HasReporting()
{
    return registry().has();
}

std::unique_ptr<IReporting> CreateReporting()
{
    const TReportingFactory f = registry().get();
    return f ? f() : nullptr;
}
