#include "platform/script/fsEventParameters.h"

#include <vector>

namespace {

thread_local std::vector<TfsEventParameters> t_events;

} // namespace

TfsEventScope::TfsEventScope(const QString& eventCode, void* dataSet, const QString& dataSetClass)
{
    t_events.push_back(TfsEventParameters{eventCode, dataSet, dataSetClass});
}

TfsEventScope::~TfsEventScope() { t_events.pop_back(); }

const TfsEventParameters* TfsEventScope::Current() { return t_events.empty() ? nullptr : &t_events.back(); }
