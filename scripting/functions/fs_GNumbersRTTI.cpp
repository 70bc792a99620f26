/*
 * Makes rounding, minimum, maximum and comparison functions for numbers callable from scripts. The
 * constructor registers the signatures in kFunctions, and callMethod unpacks the arguments by
 * position and passes them to the function of the same name. No state is kept between calls.
 */
#include "scripting/functions/fs_GNumbersRTTI.h"

#include "foundation/GNumbers.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

// The signature tells the script engine how a function is called, while callMethod fixes which
// argument is read as which type. Changing a parameter here means changing its index or reader
// there.
const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"function FltRound(P: Extended; Decimals: Integer): Extended",
        u"Zaokrouhlí P na požadovaný počet desetinných míst, který je v Decimals." },
    { u"function FltRoundToIncrement(P: Extended; direction:integer; increment:double): Extended",
        u"Zaokrouhlí P na násobek hodnoty increment podle směru (direction). direction:  -1 - dolů, 0 - normélně "
        u"zaokrouhlí (do půlky hodnoty dolů, pak nahoru), 1 - nahoru." },
    { u"function FltMin(F1,F1: Extended): Extended", u"Vrátí minimum z předaných parametrů." },
    { u"function FltMax(F1,F1: Extended): Extended", u"Vrátí maximum z předaných parametrů." },
    { u"function FltEqual(P1,P2: Float; Decimals: Integer): Boolean",
        u"Vrací true, pokud jsou P1 a P2 na požadovaný počet desetiných míst shodná." },
};

} // namespace

TGNumbersRTTIModule::TGNumbersRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G Mathematical functions");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

TfsVariant TGNumbersRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // A name that matches no branch returns this Null and raises no error here.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "FltRound"))
        Result = FltRound(flt(h, 0), int32(h, 1));
    else if (sameName(M, "FltRoundToIncrement"))
        Result = FltRoundToIncrement(flt(h, 0), int32(h, 1), flt(h, 2));
    else if (sameName(M, "FltMin"))
        Result = FltMin(flt(h, 0), flt(h, 1));
    else if (sameName(M, "FltMax"))
        Result = FltMax(flt(h, 0), flt(h, 1));
    else if (sameName(M, "FltEqual"))
        Result = FltEqual(flt(h, 0), flt(h, 1), int32(h, 2));
    return Result;
}
