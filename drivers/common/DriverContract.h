/*
 * Fixes the types, constants and signatures on which host and driver must agree at the binary
 * level. The aliases have fixed widths and the texts are plain pointers, so no C++ class crosses
 * the boundary. The export list is one macro that takes another macro as its argument: DriverAPI.h
 * passes in a declaration macro and gets a prototype for each entry. Definitions are written by
 * hand, so a changed argument list has to be changed there too; extern "C" functions cannot be
 * overloaded, so a mismatch in parameters is a compile error where both are seen.
 */
#pragma once

// The binary contract between a host program and a terminal driver library:
// the 50 exported functions, their argument lists and the buffer sizes. Texts
// are NUL-terminated UTF-16, Booleans are 32-bit integers (TRUE is -1 on
// output, any non-zero value on input) and dates are days since 30.12.1899.

#include <cstdint>

namespace DriverABI {
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongBool = std::int32_t;
using TDateTime = double;
using PWideChar = const char16_t*;
using TextBuffer = char16_t*;
using ByteBuffer = std::uint8_t*;
using ConstByteBuffer = const std::uint8_t*;

// As a 32-bit integer -1 has all bits set, so a bitwise NOT of TRUE gives 0, which would not hold
// for 1. Use it for output only. Input has to be tested with != 0, as the exports do: a host that
// passes 1 means true, yet 1 == LB_TRUE is false. In C++ a bool converts to 1, so it must go
// through a choice between the two constants, as in toLongBool, before it is handed to the host.
inline constexpr LongBool LB_TRUE = -1;
// Plays two roles that a caller must keep apart. As the result of a handle function it means that
// the call failed and the outputs may not have been written. As an output value it is an ordinary
// answer: a support query on a terminal without menus returns LB_TRUE and writes LB_FALSE to
// supported. A host therefore has to look at the result first and read the output variable only
// when the result is non-zero.
inline constexpr LongBool LB_FALSE = 0;
// Returned by terminalInterfaceVersion, which needs neither a handle nor an installed driver
// class, so a host can compare the number before it calls anything else. The comparison matters
// because the exports have C linkage: a symbol name carries no argument types, and looking it up
// succeeds even if the two sides disagree about the parameters. Such a disagreement would show up
// only as corrupted arguments during the call. The number therefore belongs to the whole set of
// signatures and buffer sizes here, not to one driver.
inline constexpr Integer InterfaceVersion = 8;

// Capacities in UTF-16 code units, without the terminating NUL that the
// caller allocates on top.
inline constexpr int ParamsCapacity = 2048;
// Limits error messages, the text of testOfConnection and the comment of a LOG message. The caller
// provides 4096 + 1 units, which is 8194 bytes, because the terminating NUL may be written at
// index 4096. ParamsCapacity works the same way: 2049 units or 4098 bytes. No function receives
// the real length of a buffer, so a host that allocates less has its memory overwritten by a long
// text. Raising a value here affects hosts already built with the smaller one in the same way.
inline constexpr int MessageCapacity = 4096;
// Limits key and terminal identifiers and the description and category of a LOG message. The
// buffer has to hold 257 units or 514 bytes. Longer text is cut without any sign to the host: a
// 300-unit description arrives as its first 256 units and the call still returns TRUE. The limit
// applies to texts that the driver hands out. Texts coming in from the host, such as the keyID of
// sendOrder, are read up to their NUL and are not measured against it.
inline constexpr int ShortTextCapacity = 256;
} // namespace DriverABI

// Passed to registerTerminal as its ordinal.
enum TKindOfTerminal { ktOrderTerminal = 0, ktDispenseTerminal = 1 };

// X(name, result, (arguments)) for every export, in the order of the export
// table from ordinal 50 down to 1.
#define REFEKTA_DRIVER_EXPORTS(X)                                                                            \
    X(terminalInterfaceVersion, DriverABI::Integer, (void))                                                  \
    X(getDeafutParams, void, (DriverABI::TextBuffer params))                                                 \
    X(editParams, DriverABI::LongBool, (DriverABI::TextBuffer params))                                       \
    X(getLastErrorMsg, void, (DriverABI::Integer tHandle, DriverABI::TextBuffer msg))                        \
    X(registerTerminal, DriverABI::Integer,                                                                  \
      (DriverABI::PWideChar terminalID, DriverABI::Integer kind, DriverABI::Integer generateDaysAhead,        \
       DriverABI::PWideChar parameters, DriverABI::TextBuffer errMsg))                                       \
    X(unRegisterTerminal, DriverABI::LongBool, (DriverABI::Integer tHandle))                                 \
    X(beginCommunication, DriverABI::LongBool,                                                               \
      (DriverABI::Integer tHandle, DriverABI::Integer reason, DriverABI::PWideChar connectionString))        \
    X(endCommunication, DriverABI::LongBool, (DriverABI::Integer tHandle))                                   \
    X(testOfConnection, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::TextBuffer msg))        \
    X(readCurrentKeyID, DriverABI::LongBool,                                                                 \
      (DriverABI::Integer tHandle, DriverABI::Integer timeoutMS, DriverABI::LongBool showSplash,             \
       DriverABI::TextBuffer keyID))                                                                         \
    X(readCurrentTemplate, DriverABI::LongBool,                                                              \
      (DriverABI::Integer tHandle, DriverABI::ByteBuffer templateBuff, DriverABI::Integer * templateSize))   \
    X(sendCurrentDateTime, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::TDateTime dateTime)) \
    X(sendTerminalSetting, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::PWideChar name))     \
    X(menuTypeDescriptionSupported, DriverABI::LongBool,                                                     \
      (DriverABI::Integer tHandle, DriverABI::LongBool * supported))                                         \
    X(beginOfMenuTypeDescriptionSending, DriverABI::LongBool,                                                \
      (DriverABI::Integer tHandle, DriverABI::Cardinal count))                                               \
    X(sendMenuTypeDescriptionItem, DriverABI::LongBool,                                                      \
      (DriverABI::Integer tHandle, DriverABI::Integer menuType, DriverABI::PWideChar description,            \
       DriverABI::LongBool last))                                                                            \
    X(endOfMenuTypeDescriptionSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                    \
    X(menuSupported, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::LongBool * supported))     \
    X(beginOfMenuSending, DriverABI::LongBool,                                                               \
      (DriverABI::Integer tHandle, DriverABI::Cardinal categoryCount, DriverABI::Cardinal count))            \
    X(sendMenuItem, DriverABI::LongBool,                                                                     \
      (DriverABI::Integer tHandle, DriverABI::TDateTime day, DriverABI::TDateTime orderMaxDateTime,          \
       DriverABI::Integer index, DriverABI::Integer menuItem, DriverABI::Integer menuType,                   \
       DriverABI::PWideChar mealText, DriverABI::PWideChar prices, DriverABI::LongBool last))                \
    X(endOfMenuSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                                   \
    X(dispenseTimesSupported, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::LongBool * supported)) \
    X(beginOfDispenseTimesSending, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::Cardinal count)) \
    X(sendDispenseTime, DriverABI::LongBool,                                                                 \
      (DriverABI::Integer tHandle, DriverABI::TDateTime timeFrom, DriverABI::TDateTime timeTo,               \
       DriverABI::Integer menuType, DriverABI::Integer sideDish1, DriverABI::Integer sideDish2,              \
       DriverABI::LongBool last))                                                                            \
    X(endOfDispenseTimesSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                          \
    X(userInformaitonsAreSupported, DriverABI::LongBool,                                                     \
      (DriverABI::Integer tHandle, DriverABI::LongBool * supported, DriverABI::LongBool * templateRequired)) \
    X(templatesAreSupported, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::LongBool * supported)) \
    X(beginOfUserInfoSending, DriverABI::LongBool,                                                           \
      (DriverABI::Integer tHandle, DriverABI::Integer infoType, DriverABI::Cardinal count))                  \
    X(sendUserInfo, DriverABI::LongBool,                                                                     \
      (DriverABI::Integer tHandle, DriverABI::PWideChar keyID, DriverABI::PWideChar personalNumber,          \
       DriverABI::PWideChar firstName, DriverABI::PWideChar lastName, DriverABI::Integer category,           \
       DriverABI::Integer defaultOrderCount, DriverABI::Integer maxOrderCount,                               \
       DriverABI::Integer maxDailyDispenseCount, DriverABI::LongBool allowedNegativeCredit,                  \
       DriverABI::LongBool allowedDelete, DriverABI::LongBool allowedWithoutOrder,                           \
       DriverABI::LongBool allowedChangeOrderCount, double credit, double negativeCreditLimit,              \
       DriverABI::ConstByteBuffer templateBuff, DriverABI::Integer templateSize, DriverABI::LongBool last))  \
    X(endOfUserInfoSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                               \
    X(ordersAreSupported, DriverABI::LongBool,                                                               \
      (DriverABI::Integer tHandle, DriverABI::LongBool * supported, DriverABI::Integer * orderRecordType))   \
    X(beginOfOrdersSending, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::Cardinal count))    \
    X(sendOrder, DriverABI::LongBool,                                                                        \
      (DriverABI::Integer tHandle, DriverABI::PWideChar keyID, DriverABI::PWideChar personalNumber,          \
       DriverABI::Integer index, DriverABI::Integer menuItem, DriverABI::Integer menuType,                   \
       DriverABI::Integer menuCount, DriverABI::Integer menuOrder, DriverABI::TDateTime day,                 \
       DriverABI::LongBool last))                                                                            \
    X(endOfOrdersSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                                 \
    X(exchangeOrdersAreSupported, DriverABI::LongBool,                                                       \
      (DriverABI::Integer tHandle, DriverABI::LongBool * supported))                                         \
    X(beginOfExchangeOrdersSending, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::Cardinal count)) \
    X(sendExchangeOrder, DriverABI::LongBool,                                                                \
      (DriverABI::Integer tHandle, DriverABI::PWideChar keyID, DriverABI::PWideChar personalNumber,          \
       DriverABI::Integer index, DriverABI::Integer menuItem, DriverABI::Integer menuType,                   \
       DriverABI::Integer menuCount, DriverABI::Integer menuOrder, DriverABI::TDateTime day,                 \
       DriverABI::LongBool deleteOrder, DriverABI::LongBool last, DriverABI::LongBool * recOK))              \
    X(endOfExchangeOrdersSending, DriverABI::LongBool, (DriverABI::Integer tHandle))                         \
    X(LOGMessagesSupported, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::LongBool * supported)) \
    X(beginLOGMessagesReceiving, DriverABI::LongBool,                                                        \
      (DriverABI::Integer tHandle, DriverABI::Integer * count, DriverABI::LongBool * threadedWriting))       \
    X(receiveLOGMessage, DriverABI::LongBool,                                                                \
      (DriverABI::Integer tHandle, DriverABI::TextBuffer inTerminalID, DriverABI::TextBuffer description,    \
       DriverABI::TextBuffer category, DriverABI::TextBuffer comment, DriverABI::LongBool * last))           \
    X(endLOGMessagesReceiving, DriverABI::LongBool, (DriverABI::Integer tHandle))                            \
    X(ordersReceivingSupported, DriverABI::LongBool, (DriverABI::Integer tHandle, DriverABI::LongBool * supported)) \
    X(beginOfOredrsReceiving, DriverABI::LongBool,                                                           \
      (DriverABI::Integer tHandle, DriverABI::Integer * count, DriverABI::LongBool * threadedWriting))       \
    X(receiveOfOrderRecord, DriverABI::LongBool,                                                             \
      (DriverABI::Integer tHandle, DriverABI::TextBuffer inTerminalID, DriverABI::TextBuffer keyID,          \
       DriverABI::Integer * menuItem, DriverABI::Integer * menuType, DriverABI::Integer * menuCount,         \
       DriverABI::TDateTime * day, DriverABI::TDateTime * timestamp, DriverABI::Integer * overrideSameMealType, \
       DriverABI::LongBool * afterErrorCanContinue, DriverABI::LongBool * last))                             \
    X(endOfOrderReceiving, DriverABI::LongBool, (DriverABI::Integer tHandle))                                \
    X(dispenseReceivingSupported, DriverABI::LongBool,                                                       \
      (DriverABI::Integer tHandle, DriverABI::LongBool * supported))                                         \
    X(beginOfDispenseReceiving, DriverABI::LongBool,                                                         \
      (DriverABI::Integer tHandle, DriverABI::Integer * count, DriverABI::LongBool * threadedWriting))       \
    X(receiveOfDispenseRecord, DriverABI::LongBool,                                                          \
      (DriverABI::Integer tHandle, DriverABI::TextBuffer inTerminalID, DriverABI::TextBuffer keyID,          \
       DriverABI::Integer * menuItem, DriverABI::Integer * menuType, DriverABI::Integer * menuCount,         \
       DriverABI::TDateTime * day, DriverABI::TDateTime * timestamp, DriverABI::LongBool * successful,       \
       DriverABI::LongBool * afterErrorCanContinue, DriverABI::LongBool * last))                             \
    X(endOfDispenseReceiving, DriverABI::LongBool, (DriverABI::Integer tHandle))
