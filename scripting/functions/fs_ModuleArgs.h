#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/GStrUtil.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsScript.h"

// Arguments of a published function by position, as the module handlers read them.
namespace fsargs {

inline QString str(TfsMethodHelper& h, int i)
{
    return h.GetVParam(i).toString();
}
inline QChar chr(TfsMethodHelper& h, int i)
{
    return QChar(h.GetVParam(i).toChar());
}
inline int int32(TfsMethodHelper& h, int i)
{
    return int(h.GetVParam(i).toInt());
}
inline double flt(TfsMethodHelper& h, int i)
{
    return h.GetVParam(i).toFloat();
}
inline bool boolean(TfsMethodHelper& h, int i)
{
    return h.GetVParam(i).toBool();
}
// Word delimiters: each character's byte in the ANSI code page.
inline TSysCharSet delims(TfsMethodHelper& h, int i)
{
    return TSysCharSet::fromText(h.GetVParam(i).toString());
}
// An object argument the function cannot do without: nil fails the call.
template <class T>
T& object(TfsMethodHelper& h, int i, const QString& className)
{
    void* p = h.ObjectParam(i, className);
    if (!p)
        throw EfsScriptError(QStringLiteral("Objekt není přiřazen (nil)"), 0, 0);
    return *static_cast<T*>(p);
}
// A TStrings argument's lines, pulled from where they live.
inline TfsStrings& lines(TfsMethodHelper& h, int i)
{
    TfsStrings& list = object<TfsStrings>(h, i, QStringLiteral("TStrings"));
    list.Pull();
    return list;
}
inline TfsVariant dt(TDateTime v)
{
    return TfsVariant::DateTime(v);
}

} // namespace fsargs
