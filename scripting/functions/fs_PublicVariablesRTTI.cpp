/*
 * Lets scripts write and read an application's public variables in the database, with a default
 * value on both sides. The two functions are registered from a table and dispatched by name, each
 * to a helper that unpacks the arguments. They treat a bad connection differently: writing raises
 * an error, reading falls back to the default.
 */
#include "scripting/functions/fs_PublicVariablesRTTI.h"

#include "database/DBPublicVariables.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

namespace {

const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"procedure SetPublicVarValueDefault(connection:TADOConnection; applicationID,variableName,value,defaultValue:string; comment:string = '')",
        u"Sets public variable value. If value equals default value then public variable is deleted. If parameter comment is empty then variable comment is not changed." },
    { u"function GetPublicVarValueDefault(connection:TADOConnection; applicationID,variableName,defaultValue:string):string",
        u"Returns public variable value. If variable does not exist function returns default value." },
};

void setValueDefault(TfsMethodHelper& h)
{
    using fsargs::str;
    TWaitCursor wait;
    // A nil connection throws in object() before the database call is made, so nothing is written.
    TDBPublicVariables::DBSetValueDefault(&fsargs::object<TADOConnection>(h, 0, QStringLiteral("TADOConnection")),
        str(h, 1), str(h, 2), str(h, 3), str(h, 4), str(h, 5));
}

// Never fails: whatever keeps the value from being read gives the default,
// a connection handle that is no longer valid included.
QString valueDefault(TfsMethodHelper& h)
{
    using fsargs::str;
    // Read before the connection, because the catch branch below needs it as its result.
    const QString defaultValue = str(h, 3);
    TADOConnection* cn = nullptr;
    try {
        cn = static_cast<TADOConnection*>(h.ObjectParam(0, QStringLiteral("TADOConnection")));
    } catch (const Exception&) {
        return defaultValue;
    }
    // A nil connection is no error here, unlike in setValueDefault: cn is then passed on as null.
    return TDBPublicVariables::DBGetValueDefault(cn, str(h, 1), str(h, 2), defaultValue);
}

} // namespace

TPublicvariablesRTTIModule::TPublicvariablesRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G Public variables");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

TfsVariant TPublicvariablesRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    // Remains the result of SetPublicVarValueDefault, which is a procedure, and of a name that
    // matches neither branch.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "SetPublicVarValueDefault"))
        setValueDefault(h);
    else if (sameName(M, "GetPublicVarValueDefault"))
        Result = valueDefault(h);
    return Result;
}
