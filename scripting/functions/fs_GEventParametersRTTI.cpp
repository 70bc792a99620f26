/*
 * Lets a script ask which event it runs for. The setters write into the parameters of the current
 * TfsEventScope and the script functions read from that scope, so the module itself holds no event
 * state.
 */
#include "scripting/functions/fs_GEventParametersRTTI.h"

#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "platform/script/fsEventParameters.h"

namespace {

const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"function getEventCode:string",
        u"Returns an event code." },
    { u"function getEventDataSet:TDataSet",
        u"Returns an event data set." },
};

} // namespace

TGEventParametersRTTIModule::TGEventParametersRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    // This category is translated, like the descriptions.
    const QString category = _(QStringLiteral("G Event Parameters"));
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

void TGEventParametersRTTIModule::SetEventCode(const QString& _eventCode)
{
    // Without a current event the pointer is null and the code is dropped.
    if (TfsEventParameters* p = TfsEventScope::CurrentForUpdate())
        p->EventCode = _eventCode;
}

void TGEventParametersRTTIModule::SetEventDataSet(TCustomADODataSet* _eventDataSet)
{
    if (TfsEventParameters* p = TfsEventScope::CurrentForUpdate()) {
        p->DataSet = _eventDataSet;
        // The class name goes with the pointer, so set both together.
        p->DataSetClass = QStringLiteral("TDataSet");
    }
}

TfsVariant TGEventParametersRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "getEventCode")) {
        const TfsEventParameters* p = TfsEventScope::Current();
        // Outside an event a script gets an empty string, not Null.
        Result = p ? p->EventCode : QString();
    } else if (sameName(M, "getEventDataSet")) {
        Result = TfsEventScope::CurrentDataSet(*h.Script);
    }
    return Result;
}
