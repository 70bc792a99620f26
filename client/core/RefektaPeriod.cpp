/*
 * Keeps the installed factory in one function-local static, made on first use, and creates periods
 * through it, so an installer running during start-up finds it ready.
 */
#include "client/core/RefektaPeriod.h"

namespace {

TRefektaPeriodFactory& factory()
{
    static TRefektaPeriodFactory f;
    return f;
}

} // namespace

IRefektaPeriod::~IRefektaPeriod() = default;

void SetRefektaPeriodFactory(TRefektaPeriodFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<IRefektaPeriod> CreateRefektaPeriod(const QString& applicationID, const QString& browserClass)
{
    return factory() ? factory()(applicationID, browserClass) : nullptr;
}
