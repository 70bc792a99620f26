/*
 * Changes the result type of an already registered function, raising a script error if the
 * function or type name is unknown.
 */
#include "platform/script/fsRTTIModule.h"

#include "platform/script/fsInternal.h"
#include "platform/os/Translation.h"

void TfsRTTIModule::SetResultType(const QString& name, const QString& typeName)
{
    fs::Registry& r = m_script.registry();
    auto it = r.funcs.find(name.toLower());
    if (it == r.funcs.end())
        throw EfsScriptError(_(QStringLiteral("Neznámá funkce '%1'")).arg(name), 0, 0);
    // Changes a copy and swaps it in last, so holders of the old entry keep it intact and an
    // unknown type changes nothing.
    auto f = std::make_shared<fs::RegFunc>(**it);
    fs::TypeP t = fs::builtinType(typeName.toLower());
    if (!t)
        throw EfsScriptError(_(QStringLiteral("Neznámý typ '%1'")).arg(typeName), 0, 0);
    f->sig.result = std::move(t);
    *it = std::move(f);
}
