/*
 * Puts a C interface in front of the driver's C++ objects: the host passes a handle, numbers and
 * raw pointers, and the call ends in a virtual method of the registered instance. The driver class
 * has to be installed first, then registerTerminal yields the handle that the terminal operations
 * need. Those operations run through handleCall, which turns exceptions into FALSE and stores
 * their text for getLastErrorMsg. Results return in two ways: put and CopyToBuffer write after the
 * operation has succeeded, while OutRef lets the driver write into the host's variable during the
 * call.
 */
#include "drivers/common/DriverAPI.h"

#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"

#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/os/SharedLibrary.h"

#include <cstring>
#include <exception>

using namespace DriverABI;

// A function-local static is built when first asked for, so DriverAPIInstall may run from a static
// initialiser in another source file without depending on the order in which files are
// initialised.
TTerminalAPIList& DriverAPIList()
{
    // Created on first use, freed when the library is unloaded, which frees
    // every instance still registered and so closes its connection.
    static TTerminalAPIList list;
    return list;
}

bool DriverAPIInstall(TAbstractTerminalAPIClass driverClass)
{
    // Stores only the class record; no terminal instance is made until registerTerminal.
    DriverAPIList().setTerminalAPIClass(driverClass);
    // The constant result exists so that the call can initialise a static bool, which is what
    // makes it run at load time.
    return true;
}

void CopyToBuffer(char16_t* buffer, int capacity, const QString& text)
{
    if (!buffer)
        return;
    // Lengths count UTF-16 code units, not bytes. With capacity 256 a text of 300 units is cut to
    // 256, and a text of 10 copies 10.
    const qsizetype n = std::min<qsizetype>(text.size(), capacity);
    std::memcpy(buffer, text.utf16(), size_t(n) * sizeof(char16_t));
    // n can equal capacity, so the NUL may land at buffer[capacity]; the caller must have
    // allocated capacity + 1 units.
    buffer[n] = u'\0';
}

QString FromWide(const char16_t* text)
{
    // Without a length argument fromUtf16 reads up to the NUL and makes its own copy, so the
    // driver can keep the string after the host releases its buffer.
    return text ? QString::fromUtf16(text) : QString();
}

namespace {
LongBool toLongBool(bool value)
{
    // Converting the bool directly would give 1, whereas the contract's TRUE is -1.
    return value ? LB_TRUE : LB_FALSE;
}

// Writes through a caller pointer that may be null.
template <class T>
void put(T* target, const T& value)
{
    // A null target means the host does not want this output, and the value is dropped.
    if (target)
        *target = value;
}

// The caller's variable when there is one, else a scratch value, so that a
// host passing null for an output it does not want causes no crash.
template <class T>
class OutRef {
public:
    // The reference is bound once, here. A host variable is neither cleared nor copied, so the
    // driver sees its incoming value and its writes take effect at once, even if the operation
    // throws afterwards.
    explicit OutRef(T* target) : m_ref(target ? *target : m_scratch) {}
    T& get() { return m_ref; }

private:
    // Declared before m_ref because members are initialised in declaration order: the scratch
    // value has to exist, zeroed, before the constructor can bind to it.
    T m_scratch{};
    T& m_ref;
};

// Stores a failure text on the instance. This is called from catch blocks, so it swallows its own
// exceptions; losing the message is preferred to letting a second exception out.
void keepError(Integer tHandle, const std::shared_ptr<TAbstractTerminalAPI>& known, const QString& message)
{
    try {
        // known is empty when the lookup itself failed or the caller has no instance. The search
        // is then repeated with findByHandle, and if that gives nothing the message is dropped.
        std::shared_ptr<TAbstractTerminalAPI> api = known ? known : DriverAPIList().findByHandle(tHandle);
        if (api)
            api->setLastErrorMessage(message);
    } catch (...) {
    }
}

// Every handle function: look the instance up, run the operation, turn any
// failure into FALSE with its text as the instance's last error. Nothing
// thrown may leave the library.
template <class Operation>
LongBool handleCall(Integer tHandle, Operation&& operation)
{
    // Declared outside the try so that the catch blocks can still reach the instance. Holding a
    // shared_ptr also keeps the object alive until the call ends, even if its handle is
    // unregistered meanwhile.
    std::shared_ptr<TAbstractTerminalAPI> api;
    try {
        // The result is dereferenced without a check, so an unknown handle has to surface here as
        // an exception, not as a null pointer.
        api = DriverAPIList().getItemsByHandle(tHandle);
        operation(*api);
        return LB_TRUE;
    } catch (const std::exception& e) {
        // Here api is set if the operation threw and empty if the lookup did; keepError handles
        // both.
        keepError(tHandle, api, ExceptionMessage(e));
    } catch (...) {
        // Something not derived from std::exception carries no readable text, so a fixed message
        // takes its place.
        keepError(tHandle, api, QStringLiteral("Neznámá chyba ovladače terminálu!"));
    }
    return LB_FALSE;
}

using EditParamsFunction = LongBool (*)(TextBuffer);
} // namespace

// extern "C" keeps the names unmangled so that the host can look them up, and default visibility
// exports them even when the library is built with hidden symbols.
#define REFEKTA_EXPORT extern "C" __attribute__((visibility("default")))

REFEKTA_EXPORT Integer terminalInterfaceVersion(void)
{
    // Touches neither the handle list nor the driver class, so it answers before any terminal is
    // registered.
    return InterfaceVersion;
}

REFEKTA_EXPORT void getDeafutParams(TextBuffer params)
{
    try {
        // getDeafutParams here is a function pointer in the class record, so the driver's own
        // static version runs without an instance.
        CopyToBuffer(params, ParamsCapacity, DriverAPIList().TerminalAPIClass()->getDeafutParams());
    } catch (...) {
        // The function has no result to signal failure; the host gets an empty string instead of
        // whatever its buffer held before.
        CopyToBuffer(params, ParamsCapacity, QString());
    }
}

// Loads the driver's parameter editor and lets it work directly in the host's buffer. Every
// failure, from a bad name to a missing symbol, ends in the same FALSE, with no instance to keep
// an error text.
REFEKTA_EXPORT LongBool editParams(TextBuffer params)
{
    try {
        // The editor is a bare file name "lib<name>.so" in the editors' folder
        // beside the host program; the loader refuses names that lead elsewhere.
        const QString file = DriverAPIList().TerminalAPIClass()->getNameOfParamsEditorLibrary();
        // The prefix and suffix take 3 + 3 characters, so a size of 6 or less leaves no name
        // between them: "lib.so" is refused.
        if (!file.startsWith(QLatin1String("lib")) || !file.endsWith(QLatin1String(".so")) || file.size() <= 6)
            return LB_FALSE;
        // Strips the prefix and suffix before loading: "libAbc.so" has 9 characters, and mid(3, 3)
        // gives "Abc". The unique_ptr lives to the end of the try block, so the library is held
        // while the editor runs.
        const std::unique_ptr<TSharedLibrary> library =
            TSharedLibrary::load(OsDriverFolder() + QStringLiteral("/ParamsEd"), file.mid(3, file.size() - 6));
        if (!library)
            return LB_FALSE;
        // The cast cannot be checked by the compiler; the editor library must export editParams
        // with exactly the signature of EditParamsFunction.
        auto edit = reinterpret_cast<EditParamsFunction>(library->resolve("editParams"));
        if (!edit)
            return LB_FALSE;
        // The editor may return any non-zero value for success; the host still receives -1.
        return toLongBool(edit(params) != 0);
    } catch (...) {
        return LB_FALSE;
    }
}

REFEKTA_EXPORT Integer registerTerminal(PWideChar terminalID, Integer kind, Integer generateDaysAhead,
                                        PWideChar parameters, TextBuffer errMsg)
{
    try {
        // Kind 0 makes an order terminal and every other number a dispense terminal, so an
        // unexpected value such as 5 is not rejected. errMsg is left untouched on success.
        return DriverAPIList().registerTerminal(FromWide(terminalID), kind == 0 ? ktOrderTerminal : ktDispenseTerminal,
                                                generateDaysAhead, FromWide(parameters));
    } catch (const std::exception& e) {
        // Building the message can itself throw, for example when memory runs out, and a sibling
        // catch does not cover this handler; the inner try keeps that exception inside the
        // library.
        try {
            CopyToBuffer(errMsg, MessageCapacity, ExceptionMessage(e));
        } catch (...) {
        }
    } catch (...) {
        CopyToBuffer(errMsg, MessageCapacity, QStringLiteral("Neznámá chyba ovladače terminálu!"));
    }
    // No instance exists after a failed registration, so the text goes out through errMsg and -1
    // takes the place of a handle.
    return -1;
}

REFEKTA_EXPORT LongBool unRegisterTerminal(Integer tHandle)
{
    try {
        DriverAPIList().unRegisterTerminal(tHandle);
        return LB_TRUE;
    } catch (const std::exception& e) {
        // Passes no instance, so keepError searches by handle. The text is kept only if the
        // terminal is still registered after the failure.
        keepError(tHandle, nullptr, ExceptionMessage(e));
    } catch (...) {
    }
    return LB_FALSE;
}

REFEKTA_EXPORT void getLastErrorMsg(Integer tHandle, TextBuffer msg)
{
    try {
        // Uses the lookup that yields null for an unknown handle, since that case has its own text
        // here: handle 7 gives "API k danému handle (7) neexistuje!".
        std::shared_ptr<TAbstractTerminalAPI> api = DriverAPIList().findByHandle(tHandle);
        // An unknown handle has no instance to hold an error; the lookup's own
        // text says what went wrong.
        const QString text = api ? api->lastErrorMessage()
                                 : QStringLiteral("API k danému handle (") + IntToStr(tHandle) +
                                       QStringLiteral(") neexistuje!");
        CopyToBuffer(msg, MessageCapacity, text);
    } catch (...) {
        CopyToBuffer(msg, MessageCapacity, QString());
    }
}

REFEKTA_EXPORT LongBool beginCommunication(Integer tHandle, Integer reason, PWideChar connectionString)
{
    // Capturing by reference is sound because handleCall runs the lambda before it returns, while
    // the arguments still exist. The same holds for the lambdas below.
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.beginCommunication(reason, FromWide(connectionString));
    });
}

REFEKTA_EXPORT LongBool endCommunication(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endCommunication(); });
}

REFEKTA_EXPORT LongBool testOfConnection(Integer tHandle, TextBuffer msg)
{
    // msg receives the driver's text only on success. When the test throws, msg stays as it was
    // and the reason is read with getLastErrorMsg.
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { CopyToBuffer(msg, MessageCapacity, api.testOfConnection()); });
}

REFEKTA_EXPORT LongBool readCurrentKeyID(Integer tHandle, Integer timeoutMS, LongBool showSplash, TextBuffer keyID)
{
    // The text is cut at 256 units, so keyID needs room for 257.
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        CopyToBuffer(keyID, ShortTextCapacity, api.readCurrentKeyID(timeoutMS, showSplash != 0));
    });
}

REFEKTA_EXPORT LongBool readCurrentTemplate(Integer tHandle, ByteBuffer templateBuff, Integer* templateSize)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        // Only the size is shielded against null; templateBuff reaches the driver exactly as the
        // host gave it.
        OutRef<Integer> size(templateSize);
        api.readCurrentTemplate(templateBuff, size.get());
    });
}

REFEKTA_EXPORT LongBool sendCurrentDateTime(Integer tHandle, TDateTime dateTime)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.sendCurrentDateTime(dateTime); });
}

REFEKTA_EXPORT LongBool sendTerminalSetting(Integer tHandle, PWideChar name)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.sendTerminalSetting(FromWide(name)); });
}

// ---- menu type descriptions ----

REFEKTA_EXPORT LongBool menuTypeDescriptionSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.menuTypeDescriptionSupported())); });
}

REFEKTA_EXPORT LongBool beginOfMenuTypeDescriptionSending(Integer tHandle, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfMenuTypeDescriptionSending(count); });
}

REFEKTA_EXPORT LongBool sendMenuTypeDescriptionItem(Integer tHandle, Integer menuType, PWideChar description,
                                                    LongBool last)
{
    // Unlike the other texts this one is not turned into a QString, so a driver that needs it
    // after the call must copy it. Null becomes an empty literal.
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.sendMenuTypeDescriptionItem(menuType, description ? description : u"", last != 0);
    });
}

REFEKTA_EXPORT LongBool endOfMenuTypeDescriptionSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfMenuTypeDescriptionSending(); });
}

// ---- menus ----

REFEKTA_EXPORT LongBool menuSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.menuSupported())); });
}

REFEKTA_EXPORT LongBool beginOfMenuSending(Integer tHandle, Cardinal categoryCount, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfMenuSending(categoryCount, count); });
}

REFEKTA_EXPORT LongBool sendMenuItem(Integer tHandle, TDateTime day, TDateTime orderMaxDateTime, Integer index,
                                     Integer menuItem, Integer menuType, PWideChar mealText, PWideChar prices,
                                     LongBool last)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.sendMenuItem(day, orderMaxDateTime, index, menuItem, menuType, FromWide(mealText), FromWide(prices),
                         last != 0);
    });
}

REFEKTA_EXPORT LongBool endOfMenuSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfMenuSending(); });
}

// ---- dispense times ----

REFEKTA_EXPORT LongBool dispenseTimesSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.dispenseTimesSupported())); });
}

REFEKTA_EXPORT LongBool beginOfDispenseTimesSending(Integer tHandle, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfDispenseTimesSending(count); });
}

REFEKTA_EXPORT LongBool sendDispenseTime(Integer tHandle, TDateTime timeFrom, TDateTime timeTo, Integer menuType,
                                         Integer sideDish1, Integer sideDish2, LongBool last)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.sendDispenseTime(timeFrom, timeTo, menuType, sideDish1, sideDish2, last != 0);
    });
}

REFEKTA_EXPORT LongBool endOfDispenseTimesSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfDispenseTimesSending(); });
}

// ---- users ----

REFEKTA_EXPORT LongBool userInformaitonsAreSupported(Integer tHandle, LongBool* supported, LongBool* templateRequired)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        // The driver works on a real bool because the host's flag is a 32-bit integer and cannot
        // be bound to bool&. Both outputs are written after the call, so a failure leaves them
        // unchanged.
        bool required = false;
        const bool result = api.userInformaitonsAreSupported(required);
        put(templateRequired, toLongBool(required));
        put(supported, toLongBool(result));
    });
}

REFEKTA_EXPORT LongBool templatesAreSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.templatesAreSupported())); });
}

REFEKTA_EXPORT LongBool beginOfUserInfoSending(Integer tHandle, Integer infoType, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfUserInfoSending(infoType, count); });
}

REFEKTA_EXPORT LongBool sendUserInfo(Integer tHandle, PWideChar keyID, PWideChar personalNumber, PWideChar firstName,
                                     PWideChar lastName, Integer category, Integer defaultOrderCount,
                                     Integer maxOrderCount, Integer maxDailyDispenseCount,
                                     LongBool allowedNegativeCredit, LongBool allowedDelete,
                                     LongBool allowedWithoutOrder, LongBool allowedChangeOrderCount, double credit,
                                     double negativeCreditLimit, ConstByteBuffer templateBuff, Integer templateSize,
                                     LongBool last)
{
    // The texts are copied, but templateBuff stays the host's memory and is passed with
    // templateSize unchecked; a driver must finish with it or copy it before returning.
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.sendUserInfo(FromWide(keyID), FromWide(personalNumber), FromWide(firstName), FromWide(lastName), category,
                         defaultOrderCount, maxOrderCount, maxDailyDispenseCount, allowedNegativeCredit != 0,
                         allowedDelete != 0, allowedWithoutOrder != 0, allowedChangeOrderCount != 0, credit,
                         negativeCreditLimit, templateBuff, templateSize, last != 0);
    });
}

REFEKTA_EXPORT LongBool endOfUserInfoSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfUserInfoSending(); });
}

// ---- orders ----

REFEKTA_EXPORT LongBool ordersAreSupported(Integer tHandle, LongBool* supported, Integer* orderRecordType)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        // The driver may set the record type while it answers, so orderRecordType can already be
        // changed when the call fails, whereas supported is written last.
        OutRef<Integer> type(orderRecordType);
        put(supported, toLongBool(api.ordersAreSupported(type.get())));
    });
}

REFEKTA_EXPORT LongBool beginOfOrdersSending(Integer tHandle, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfOrdersSending(count); });
}

REFEKTA_EXPORT LongBool sendOrder(Integer tHandle, PWideChar keyID, PWideChar personalNumber, Integer index,
                                  Integer menuItem, Integer menuType, Integer menuCount, Integer menuOrder,
                                  TDateTime day, LongBool last)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        api.sendOrder(FromWide(keyID), FromWide(personalNumber), index, menuItem, menuType, menuCount, menuOrder, day,
                      last != 0);
    });
}

REFEKTA_EXPORT LongBool endOfOrdersSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfOrdersSending(); });
}

// ---- exchange orders ----

REFEKTA_EXPORT LongBool exchangeOrdersAreSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.exchangeOrdersAreSupported())); });
}

REFEKTA_EXPORT LongBool beginOfExchangeOrdersSending(Integer tHandle, Cardinal count)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.beginOfExchangeOrdersSending(count); });
}

REFEKTA_EXPORT LongBool sendExchangeOrder(Integer tHandle, PWideChar keyID, PWideChar personalNumber, Integer index,
                                          Integer menuItem, Integer menuType, Integer menuCount, Integer menuOrder,
                                          TDateTime day, LongBool deleteOrder, LongBool last, LongBool* recOK)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        // Gives the host three outcomes: TRUE with recOK -1 for an applied record, TRUE with recOK
        // 0 for one not applied, and FALSE with recOK untouched when the driver threw.
        const bool applied = api.sendExchangeOrder(FromWide(keyID), FromWide(personalNumber), index, menuItem,
                                                   menuType, menuCount, menuOrder, day, deleteOrder != 0, last != 0);
        put(recOK, toLongBool(applied));
    });
}

REFEKTA_EXPORT LongBool endOfExchangeOrdersSending(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfExchangeOrdersSending(); });
}

// ---- LOG messages ----

REFEKTA_EXPORT LongBool LOGMessagesSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.LOGMessagesSupported())); });
}

REFEKTA_EXPORT LongBool beginLOGMessagesReceiving(Integer tHandle, Integer* count, LongBool* threadedWriting)
{
    // Both outputs follow the driver's call, so a failing begin leaves the host's count and flag
    // as they were.
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        bool threaded = false;
        const int n = api.beginLOGMessagesReceiving(threaded);
        put(threadedWriting, toLongBool(threaded));
        put(count, Integer(n));
    });
}

REFEKTA_EXPORT LongBool receiveLOGMessage(Integer tHandle, TextBuffer inTerminalID, TextBuffer description,
                                          TextBuffer category, TextBuffer comment, LongBool* last)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        // The texts are collected in local strings first, so a driver that throws halfway leaves
        // all four host buffers unchanged.
        QString id, desc, cat, text;
        const bool isLast = api.receiveLOGMessage(id, desc, cat, text);
        CopyToBuffer(inTerminalID, ShortTextCapacity, id);
        CopyToBuffer(description, ShortTextCapacity, desc);
        CopyToBuffer(category, ShortTextCapacity, cat);
        // The comment gets the large limit of 4096 units, while the other three texts are cut at
        // 256; the host's buffers must differ in size accordingly.
        CopyToBuffer(comment, MessageCapacity, text);
        put(last, toLongBool(isLast));
    });
}

REFEKTA_EXPORT LongBool endLOGMessagesReceiving(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endLOGMessagesReceiving(); });
}

// ---- order and dispense records ----

namespace {
// The record receives report afterErrorCanContinue also when they fail, with
// whatever the operation had set by then.
template <class Receive>
LongBool receiveRecord(Integer tHandle, LongBool* afterErrorCanContinue, Receive&& receive)
{
    // Lives outside handleCall so that its value survives an exception. If the driver sets it to
    // true and then throws, the host gets result 0 and afterErrorCanContinue -1; for an unknown
    // handle it gets 0 for both.
    bool canContinue = false;
    const LongBool result = handleCall(tHandle, [&](TAbstractTerminalAPI& api) { receive(api, canContinue); });
    put(afterErrorCanContinue, toLongBool(canContinue));
    return result;
}
} // namespace

REFEKTA_EXPORT LongBool ordersReceivingSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.ordersReceivingSupported())); });
}

REFEKTA_EXPORT LongBool beginOfOredrsReceiving(Integer tHandle, Integer* count, LongBool* threadedWriting)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        bool threaded = false;
        const int n = api.beginOfOredrsReceiving(threaded);
        put(threadedWriting, toLongBool(threaded));
        put(count, Integer(n));
    });
}

REFEKTA_EXPORT LongBool receiveOfOrderRecord(Integer tHandle, TextBuffer inTerminalID, TextBuffer keyID,
                                             Integer* menuItem, Integer* menuType, Integer* menuCount, TDateTime* day,
                                             TDateTime* timestamp, Integer* overrideSameMealType,
                                             LongBool* afterErrorCanContinue, LongBool* last)
{
    return receiveRecord(tHandle, afterErrorCanContinue, [&](TAbstractTerminalAPI& api, bool& canContinue) {
        QString id, key;
        // These outputs go straight into the host's variables, so a failing receive may leave some
        // of them changed. The two texts and last are written only after success.
        OutRef<Integer> item(menuItem), type(menuType), count(menuCount), override_(overrideSameMealType);
        OutRef<TDateTime> dayRef(day), stamp(timestamp);
        const bool isLast = api.receiveOfOrderRecord(id, key, item.get(), type.get(), count.get(), dayRef.get(),
                                                     stamp.get(), override_.get(), canContinue);
        CopyToBuffer(inTerminalID, ShortTextCapacity, id);
        CopyToBuffer(keyID, ShortTextCapacity, key);
        put(last, toLongBool(isLast));
    });
}

REFEKTA_EXPORT LongBool endOfOrderReceiving(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfOrderReceiving(); });
}

REFEKTA_EXPORT LongBool dispenseReceivingSupported(Integer tHandle, LongBool* supported)
{
    return handleCall(tHandle,
                      [&](TAbstractTerminalAPI& api) { put(supported, toLongBool(api.dispenseReceivingSupported())); });
}

REFEKTA_EXPORT LongBool beginOfDispenseReceiving(Integer tHandle, Integer* count, LongBool* threadedWriting)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) {
        bool threaded = false;
        const int n = api.beginOfDispenseReceiving(threaded);
        put(threadedWriting, toLongBool(threaded));
        put(count, Integer(n));
    });
}

REFEKTA_EXPORT LongBool receiveOfDispenseRecord(Integer tHandle, TextBuffer inTerminalID, TextBuffer keyID,
                                                Integer* menuItem, Integer* menuType, Integer* menuCount,
                                                TDateTime* day, TDateTime* timestamp, LongBool* successful,
                                                LongBool* afterErrorCanContinue, LongBool* last)
{
    return receiveRecord(tHandle, afterErrorCanContinue, [&](TAbstractTerminalAPI& api, bool& canContinue) {
        QString id, key;
        OutRef<Integer> item(menuItem), type(menuType), count(menuCount);
        OutRef<TDateTime> dayRef(day), stamp(timestamp);
        // Starts from the host's own value, as OutRef would, so a driver that does not write it
        // leaves its meaning intact. An incoming 1 is still normalised to -1 on the way out.
        bool ok = successful ? *successful != 0 : false;
        const bool isLast = api.receiveOfDispenseRecord(id, key, item.get(), type.get(), count.get(), dayRef.get(),
                                                        stamp.get(), ok, canContinue);
        CopyToBuffer(inTerminalID, ShortTextCapacity, id);
        CopyToBuffer(keyID, ShortTextCapacity, key);
        put(successful, toLongBool(ok));
        put(last, toLongBool(isLast));
    });
}

REFEKTA_EXPORT LongBool endOfDispenseReceiving(Integer tHandle)
{
    return handleCall(tHandle, [&](TAbstractTerminalAPI& api) { api.endOfDispenseReceiving(); });
}
