// Driver libraries that break the contract, for the hosts' tests. Every
// export answers a constant; MALFORMED_VERSION is the interface version it
// reports, MALFORMED_TRUE the value of its Booleans, and its key buffer is
// filled to the last unit without a terminating zero. getLastErrorMsg hands
// out the raw arguments of the last sendCurrentDateTime,
// sendMenuTypeDescriptionItem or editParams (the length of its text), as
// they crossed the boundary. readCurrentTemplate reports the handle as the
// template's size, whatever its buffer holds.
#include "drivers/common/DriverContract.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

#ifndef MALFORMED_VERSION
#define MALFORMED_VERSION 8
#endif
#ifndef MALFORMED_TRUE
#define MALFORMED_TRUE -1
#endif

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

std::u16string lastCall;

template <class T> T answer()
{
    if constexpr (std::is_same_v<T, DriverABI::LongBool>)
        return MALFORMED_TRUE;
    else
        return T();
}

} // namespace

#define MALFORMED_EXPORT extern "C" __attribute__((visibility("default")))

// The generic bodies of these are renamed out of the way (and stay local).
#define terminalInterfaceVersion terminalInterfaceVersion_generic
#define readCurrentKeyID readCurrentKeyID_generic
#define menuSupported menuSupported_generic
#define readCurrentTemplate readCurrentTemplate_generic
#define editParams editParams_generic
#define getLastErrorMsg getLastErrorMsg_generic
#define sendMenuTypeDescriptionItem sendMenuTypeDescriptionItem_generic
#define sendCurrentDateTime sendCurrentDateTime_generic
#define MALFORMED_DEFINE(name, result, args)                                                                           \
    MALFORMED_EXPORT result name args                                                                                  \
    {                                                                                                                  \
        return answer<result>();                                                                                       \
    }
REFEKTA_DRIVER_EXPORTS(MALFORMED_DEFINE)
#undef MALFORMED_DEFINE
#undef terminalInterfaceVersion
#undef readCurrentKeyID
#undef menuSupported
#undef readCurrentTemplate
#undef editParams
#undef getLastErrorMsg
#undef sendMenuTypeDescriptionItem
#undef sendCurrentDateTime

MALFORMED_EXPORT DriverABI::Integer terminalInterfaceVersion(void)
{
    return MALFORMED_VERSION;
}

MALFORMED_EXPORT DriverABI::LongBool readCurrentKeyID(
    DriverABI::Integer, DriverABI::Integer, DriverABI::LongBool, DriverABI::TextBuffer keyID)
{
    for (int i = 0; i <= DriverABI::ShortTextCapacity; ++i)
        keyID[i] = u'7';
    return MALFORMED_TRUE;
}

MALFORMED_EXPORT DriverABI::LongBool menuSupported(DriverABI::Integer, DriverABI::LongBool* supported)
{
    *supported = MALFORMED_TRUE;
    return MALFORMED_TRUE;
}

MALFORMED_EXPORT DriverABI::LongBool sendCurrentDateTime(DriverABI::Integer, DriverABI::TDateTime dateTime)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", dateTime);
    lastCall = u"sendCurrentDateTime(";
    for (const char* c = text; *c; ++c)
        lastCall += char16_t(*c);
    lastCall += u")";
    return MALFORMED_TRUE;
}

MALFORMED_EXPORT DriverABI::LongBool sendMenuTypeDescriptionItem(
    DriverABI::Integer, DriverABI::Integer menuType, DriverABI::PWideChar description, DriverABI::LongBool last)
{
    lastCall = u"sendMenuTypeDescriptionItem(" + std::u16string(1, char16_t(u'0' + menuType % 10)) + u"|"
        + std::u16string(description) + u"|"
        + (last == -1       ? u"-1"
                : last == 0 ? u"0"
                            : u"other")
        + u")";
    return MALFORMED_TRUE;
}

MALFORMED_EXPORT void getLastErrorMsg(DriverABI::Integer, DriverABI::TextBuffer msg)
{
    const std::size_t n = std::min<std::size_t>(lastCall.size(), DriverABI::MessageCapacity);
    lastCall.copy(msg, n);
    msg[n] = 0;
}

MALFORMED_EXPORT DriverABI::LongBool editParams(DriverABI::TextBuffer params)
{
    std::size_t n = 0;
    while (n < 8192 && params[n] != 0)
        ++n;
    lastCall = u"editParams(";
    for (const char c : std::to_string(n))
        lastCall += char16_t(c);
    lastCall += u")";
    return MALFORMED_TRUE;
}

MALFORMED_EXPORT DriverABI::LongBool readCurrentTemplate(
    DriverABI::Integer tHandle, DriverABI::ByteBuffer, DriverABI::Integer* templateSize)
{
    *templateSize = tHandle;
    return MALFORMED_TRUE;
}
