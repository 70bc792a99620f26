#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/GStrUtil.h"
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
inline TfsVariant dt(TDateTime v)
{
    return TfsVariant::DateTime(v);
}

} // namespace fsargs
