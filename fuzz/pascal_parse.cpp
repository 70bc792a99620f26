// Scripts, report expressions and published declaration texts come from
// stored rows and files: none of them may crash the compiler.
#include "platform/script/fsExpression.h"
#include "platform/script/fsScript.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TfsScript script;
        script.SetLines(text);
        if (script.Compile())
            (void)script.Methods();
        else
            (void)script.ErrorPos();
    }
    {
        TfsExpression expr;
        (void)expr.Compile(text);
    }
    {
        TfsScript unit;
        try {
            unit.AddMethod(text, [](TfsMethodHelper&) { return TfsVariant(); });
        } catch (const Exception&) {
        }
    }
    return 0;
}
