/*
 * Keeps the running script events of a thread on a stack: a scope pushes its entry on construction
 * and pops it on destruction, so scopes must end in reverse order of creation. Each entry owns a
 * token in which the handle of its data set is rooted, so the pop that releases the token also
 * makes that handle stale.
 */
#include "platform/script/fsEventParameters.h"

#include "foundation/LivenessToken.h"
#include "platform/script/fsScript.h"

#include <vector>

namespace {

thread_local std::vector<TfsEventParameters> t_events;

// The class of the roots that event data sets count from; scripts never see
// it. The root is the event's TLivenessToken, which dies with the event.
const TfsClassVariable& runningEventClass()
{
    static const TfsClassVariable* cls = [] {
        auto* c = new TfsClassVariable(QStringLiteral("TfsRunningEvent"), nullptr);
        c->SetLiveness([](void* object) { return TfsLiveness(static_cast<TLivenessToken*>(object)->watch()); });
        return c;
    }();
    return *cls;
}

} // namespace

TfsEventScope::TfsEventScope(const QString& eventCode, void* dataSet, const QString& dataSetClass)
{
    t_events.push_back(TfsEventParameters{eventCode, dataSet, dataSetClass, std::make_shared<TLivenessToken>()});
}

TfsEventScope::~TfsEventScope() { t_events.pop_back(); }

// The pointer leads into the vector, so don't keep it across a nested event, whose push may move
// the entries.
const TfsEventParameters* TfsEventScope::Current() { return t_events.empty() ? nullptr : &t_events.back(); }

TfsEventParameters* TfsEventScope::CurrentForUpdate() { return t_events.empty() ? nullptr : &t_events.back(); }

TfsVariant TfsEventScope::CurrentDataSet(TfsScript& script)
{
    const TfsEventParameters* p = Current();
    if (!p || !p->DataSet)
        return TfsVariant::Object(0);
    auto* running = static_cast<TLivenessToken*>(const_cast<void*>(p->Running.get()));
    const qint64 root = script.AddObject(running, &runningEventClass());
    return script.ObjectValue(p->DataSet, p->DataSetClass, {}, root);
}
