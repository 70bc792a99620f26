/*
 * Offers scripts two number formatters, declaring them to the engine and mapping each call by name
 * onto the C++ routine.
 */
#include "scripting/functions/fs_FormatFcRTTI.h"

#include "foundation/GStrUtil.h"
#include "platform/os/Translation.h"
#include "platform/script/fsStdLib.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// A new row also needs a branch in callMethod, or its call returns Null.
const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"function NumberToCurrencyStr(value:Currency):String",
        u"Converts a number value to a currency string, using local settings." },
    { u"function NumberToText(value:Integer):String", u"Converts a number to a text spelled by words." },
};

} // namespace

TFormatFcRTTIModule::TFormatFcRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G Format functions");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

// The amount is read through flt and the number to spell through int32, in line with Currency and
// Integer in the table.
TfsVariant TFormatFcRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "NumberToCurrencyStr"))
        Result = NumberToCurrencyStr(flt(h, 0));
    else if (sameName(M, "NumberToText"))
        Result = NumberToText(int32(h, 0));
    return Result;
}
