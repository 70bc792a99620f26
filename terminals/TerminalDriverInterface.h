/*
 * Gives the client typed calls into a terminal driver library: the constructor loads the library
 * and fills one function pointer per export, and the methods call through those pointers with Qt
 * types on the client's side. registerTerminal yields the handle that the later calls name,
 * beginCommunication and endCommunication enclose the work on it, and unRegisterTerminal gives it
 * up. Transfers come in groups: a question whether the driver supports them, a begin call, one
 * call per record, and an end. The adapter at the bottom narrows this to the few calls of
 * ITerminalDriverBinding.
 */
#pragma once

#include "client/core/TerminalDriverBinding.h"
#include "drivers/common/DriverContract.h"

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;
class TSharedLibrary;

// The declared signature of every export, by its name.
namespace DriverEntryPoint {
// Turns one list entry into an alias for a pointer to a function. args has to carry its own
// parentheses: an entry with result int and args (int) becomes using name = int(*)(int).
#define REFEKTA_DRIVER_ENTRY_POINT(name, result, args) using name = result(*) args;
// These aliases come from the shared export list, while the class aliases and pointer members
// below are written by hand, so an export added to the list needs its own lines there. Spellings
// such as getDeafutParams or beginOfOredrsReceiving are names from that list and cannot be
// corrected in one place alone.
REFEKTA_DRIVER_EXPORTS(REFEKTA_DRIVER_ENTRY_POINT)
#undef REFEKTA_DRIVER_ENTRY_POINT
} // namespace DriverEntryPoint

// One terminal driver library bound for one piece of work: loaded by its
// name from the drivers folder, all of its exports mapped, its interface
// version checked. Every call that the driver answers with false raises
// TTerminalDriverInterfaceException with the operation's text, a CR and the
// driver's own last error. An instance and its handles belong to one thread.
class TTerminalDriverInterface {
public:
    using TDateTime = DriverABI::TDateTime;

    using TTerminalInterfaceVersion = DriverEntryPoint::terminalInterfaceVersion;
    using TGetDeafutParams = DriverEntryPoint::getDeafutParams;
    using TEditParams = DriverEntryPoint::editParams;
    using TRegisterTerminal = DriverEntryPoint::registerTerminal;
    using TUnRegisterTerminal = DriverEntryPoint::unRegisterTerminal;
    using TGetLastErrorMsg = DriverEntryPoint::getLastErrorMsg;
    using TBeginCommunication = DriverEntryPoint::beginCommunication;
    using TEndCommunication = DriverEntryPoint::endCommunication;
    using TTestOfConnection = DriverEntryPoint::testOfConnection;
    using TReadCurrentKeyID = DriverEntryPoint::readCurrentKeyID;
    using TReadCurrentTemplate = DriverEntryPoint::readCurrentTemplate;
    using TSendCurrentDateTime = DriverEntryPoint::sendCurrentDateTime;
    using TSendTerminalSetting = DriverEntryPoint::sendTerminalSetting;
    using TMenuTypeDescriptionSupported = DriverEntryPoint::menuTypeDescriptionSupported;
    using TBeginOfMenuTypeDescriptionSending = DriverEntryPoint::beginOfMenuTypeDescriptionSending;
    using TSendMenuTypeDescriptionItem = DriverEntryPoint::sendMenuTypeDescriptionItem;
    using TEndOfMenuTypeDescriptionSending = DriverEntryPoint::endOfMenuTypeDescriptionSending;
    using TMenuSupported = DriverEntryPoint::menuSupported;
    using TBeginOfMenuSending = DriverEntryPoint::beginOfMenuSending;
    using TSendMenuItem = DriverEntryPoint::sendMenuItem;
    using TEndOfMenuSending = DriverEntryPoint::endOfMenuSending;
    using TDispenseTimesSupported = DriverEntryPoint::dispenseTimesSupported;
    using TBeginOfDispenseTimesSending = DriverEntryPoint::beginOfDispenseTimesSending;
    using TSendDispenseTime = DriverEntryPoint::sendDispenseTime;
    using TEndOfDispenseTimesSending = DriverEntryPoint::endOfDispenseTimesSending;
    using TUserInformaitonsAreSupported = DriverEntryPoint::userInformaitonsAreSupported;
    using TTemplatesAreSupported = DriverEntryPoint::templatesAreSupported;
    using TBeginOfUserInfoSending = DriverEntryPoint::beginOfUserInfoSending;
    using TSendUserInfo = DriverEntryPoint::sendUserInfo;
    using TEndOfUserInfoSending = DriverEntryPoint::endOfUserInfoSending;
    using TOrdersAreSupported = DriverEntryPoint::ordersAreSupported;
    using TBeginOfOrdersSending = DriverEntryPoint::beginOfOrdersSending;
    using TSendOrder = DriverEntryPoint::sendOrder;
    using TEndOfOrdersSending = DriverEntryPoint::endOfOrdersSending;
    using TExchangeOrdersAreSupported = DriverEntryPoint::exchangeOrdersAreSupported;
    using TBeginOfExchangeOrdersSending = DriverEntryPoint::beginOfExchangeOrdersSending;
    using TSendExchangeOrder = DriverEntryPoint::sendExchangeOrder;
    using TEndOfExchangeOrdersSending = DriverEntryPoint::endOfExchangeOrdersSending;
    using TLOGMessagesSupported = DriverEntryPoint::LOGMessagesSupported;
    using TBeginLOGMessagesReceiving = DriverEntryPoint::beginLOGMessagesReceiving;
    using TReceiveLOGMessage = DriverEntryPoint::receiveLOGMessage;
    using TEndLOGMessagesReceiving = DriverEntryPoint::endLOGMessagesReceiving;
    using TOrdersReceivingSupported = DriverEntryPoint::ordersReceivingSupported;
    using TBeginOfOredrsReceiving = DriverEntryPoint::beginOfOredrsReceiving;
    using TReceiveOfOrderRecord = DriverEntryPoint::receiveOfOrderRecord;
    using TEndOfOrderReceiving = DriverEntryPoint::endOfOrderReceiving;
    using TDispenseReceivingSupported = DriverEntryPoint::dispenseReceivingSupported;
    using TBeginOfDispenseReceiving = DriverEntryPoint::beginOfDispenseReceiving;
    using TReceiveOfDispenseRecord = DriverEntryPoint::receiveOfDispenseRecord;
    using TEndOfDispenseReceiving = DriverEntryPoint::endOfDispenseReceiving;

    // Create: raises TTerminalDriverInterfaceException when the library does
    // not load, lacks an export or answers another interface version; no
    // library stays loaded then.
    explicit TTerminalDriverInterface(const QString& _driverName);
    // Destroy: unloads the library.
    ~TTerminalDriverInterface();
    // Not copyable: a copy would hold the same function pointers without owning the library, and
    // they would dangle once the original unloads it. Declaring these also leaves the class
    // without implicit moves.
    TTerminalDriverInterface(const TTerminalDriverInterface&) = delete;
    TTerminalDriverInterface& operator=(const TTerminalDriverInterface&) = delete;

    // KodUrceni 3 is an ordering terminal, anything else a dispensing one.
    static TKindOfTerminal getKindOfTerminalFromDBValue(int _dbValue);

    // The folder the drivers are loaded from: OsDriverFolder() unless a test
    // set another one (programs never do); the empty text restores it.
    static QString driverFolder();
    // Static, so the folder applies to the whole process. The constructor loads the library, so a
    // folder has to be set before the driver object is built to affect it.
    static void setDriverFolder(const QString& folder);

    const QString& driverName() const { return FDriverName; }
    // The library's file, as the texts name it.
    QString libraryPath() const;

    int terminalInterfaceVersion();
    QString getDeafutParams();
    // At most 2048 characters of the text reach the editor.
    bool editParams(QString& parameters);
    // Returns the handle that the per-terminal calls below expect. It has meaning in this
    // instance's library alone, so unRegisterTerminal has to come before the object is destroyed
    // and the library unloaded.
    int registerTerminal(
        const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead, const QString& _parameters);
    // A negative handle was never registered: nothing is called.
    void unRegisterTerminal(int tHandle);
    QString getLastErrorMsg(int tHandle);

    // Needs a handle from registerTerminal. The matching endCommunication is a separate call with
    // no guard object in this class, so a caller that leaves by an exception in between has to
    // make it on that path too.
    void beginCommunication(int tHandle, int reason, const QString& connectionString);
    void endCommunication(int tHandle);
    QString testOfConnection(int tHandle);
    // The empty text when no medium came within the time-out.
    QString readCurrentKeyID(int tHandle, int timeoutMS, bool showSplash);
    // The size read; that many bytes are written to the stream when above 0.
    int readCurrentTemplate(int tHandle, QIODevice* templateStream);
    // A TDateTime counts days from 30 December 1899 with the time of day as the fraction: 1.5 is
    // noon on 31 December 1899.
    void sendCurrentDateTime(int tHandle, TDateTime dateTime);
    void sendTerminalSetting(int tHandle, const QString& name);

    // The pattern the sending groups share: ask for support, begin with the count, send the items,
    // end. The same handle goes through the four steps.
    bool menuTypeDescriptionSupported(int tHandle);
    // The count goes out ahead of the items and last marks the closing one, so the sender has to
    // know its whole list before it begins: three items mean a count of 3 and last as false,
    // false, true.
    void beginOfMenuTypeDescriptionSending(int tHandle, std::uint32_t count);
    void sendMenuTypeDescriptionItem(int tHandle, int menuType, const QString& description, bool last);
    void endOfMenuTypeDescriptionSending(int tHandle);

    bool menuSupported(int tHandle);
    void beginOfMenuSending(int tHandle, std::uint32_t categoryCount, std::uint32_t count);
    void sendMenuItem(int tHandle, TDateTime day, TDateTime orderMaxDateTime, int index, int menuItem, int menuType,
        const QString& mealText, const QString& prices, bool last);
    void endOfMenuSending(int tHandle);

    bool dispenseTimesSupported(int tHandle);
    void beginOfDispenseTimesSending(int tHandle, std::uint32_t count);
    void sendDispenseTime(
        int tHandle, TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1, int sideDish2, bool last);
    void endOfDispenseTimesSending(int tHandle);

    bool userInformaitonsAreSupported(int tHandle, bool& templateRequired);
    bool templatesAreSupported(int tHandle);
    // infoType is fixed for the whole group, since sendUserInfo has no such parameter.
    void beginOfUserInfoSending(int tHandle, int infoType, std::uint32_t count);
    // The whole template stream (from position 0) is passed; a stream longer
    // than the driver's buffer is refused before any call.
    void sendUserInfo(int tHandle, const QString& keyID, const QString& personalNumber, const QString& firstName,
        const QString& lastName, int category, int defaultOrderCount, int maxOrderCount, int maxDailyDispenseCount,
        bool allowedNegativeCredit, bool allowedDelete, bool allowedWithoutOrder, bool allowedChangeOrderCount,
        double credit, double negativeCreditLimit, QIODevice* templateStream, bool last);
    void endOfUserInfoSending(int tHandle);

    bool ordersAreSupported(int tHandle, int& orderRecordType);
    void beginOfOrdersSending(int tHandle, std::uint32_t count);
    void sendOrder(int tHandle, const QString& keyID, const QString& personalNumber, int index, int menuItem,
        int menuType, int menuCount, int menuOrder, TDateTime day, bool last);
    void endOfOrdersSending(int tHandle);

    // Works like the orders group, with two differences per record: deleteOrder goes along with
    // it, and the driver's verdict comes back as the result. A refused record is therefore a
    // returned false that the caller has to look at, while a failed call raises.
    bool exchangeOrdersAreSupported(int tHandle);
    void beginOfExchangeOrdersSending(int tHandle, std::uint32_t count);
    // recOK of the driver.
    bool sendExchangeOrder(int tHandle, const QString& keyID, const QString& personalNumber, int index, int menuItem,
        int menuType, int menuCount, int menuOrder, TDateTime day, bool deleteOrder, bool last);
    void endOfExchangeOrdersSending(int tHandle);

    // The receiving groups run the other way round: begin returns how many records wait, the
    // receive call fills its reference parameters and returns whether that record was the last,
    // and end closes the group. With three waiting the results are false, false, true, and the
    // third call still delivers a record to be handled.
    bool LOGMessagesSupported(int tHandle);
    // The number of records waiting.
    int beginLOGMessagesReceiving(int tHandle, bool& threadedWriting);
    // last.
    bool receiveLOGMessage(
        int tHandle, QString& inTerminalID, QString& description, QString& category, QString& comment);
    void endLOGMessagesReceiving(int tHandle);

    bool ordersReceivingSupported(int tHandle);
    int beginOfOredrsReceiving(int tHandle, bool& threadedWriting);
    // afterErrorCanContinue is set also when the driver fails.
    bool receiveOfOrderRecord(int tHandle, QString& inTerminalID, QString& keyID, int& menuItem, int& menuType,
        int& menuCount, TDateTime& day, TDateTime& timestamp, int& overrideSameMealType, bool& afterErrorCanContinue);
    void endOfOrderReceiving(int tHandle);

    bool dispenseReceivingSupported(int tHandle);
    int beginOfDispenseReceiving(int tHandle, bool& threadedWriting);
    // Differs from the order record in bringing successful instead of overrideSameMealType.
    // successful describes the dispense and not the call: a record with false is still delivered,
    // and TThreadedHistoryWriter turns such a record down.
    bool receiveOfDispenseRecord(int tHandle, QString& inTerminalID, QString& keyID, int& menuItem, int& menuType,
        int& menuCount, TDateTime& day, TDateTime& timestamp, bool& successful, bool& afterErrorCanContinue);
    void endOfDispenseReceiving(int tHandle);

private:
    void load();
    void map();
    // After this the function pointers lead nowhere, so no method that calls the driver may
    // follow.
    void unload();
    [[noreturn]] void raiseDriverError(int tHandle, const QString& text);
    // Takes the driver's raw result and the operation's text, and goes on silently when the result
    // is true; with false it ends in the exception described at the class.
    void check(DriverABI::LongBool result, int tHandle, const QString& text);

    // Owns the library. The function pointers below point into it and are valid no longer than it
    // is held.
    std::unique_ptr<TSharedLibrary> libraryInstanceHandle;
    QString FDriverName;
    // The pointers start as null and get their addresses in map; since a missing export makes the
    // constructor raise, a finished object has them set.
    TTerminalInterfaceVersion FTerminalInterfaceVersion = nullptr;
    TGetDeafutParams FGetDeafutParams = nullptr;
    TEditParams FEditParams = nullptr;
    TRegisterTerminal FRegisterTerminal = nullptr;
    TUnRegisterTerminal FUnRegisterTerminal = nullptr;
    TGetLastErrorMsg FGetLastErrorMsg = nullptr;
    TBeginCommunication FBeginCommunication = nullptr;
    TEndCommunication FEndCommunication = nullptr;
    TTestOfConnection FTestOfConnection = nullptr;
    TReadCurrentKeyID FReadCurrentKeyID = nullptr;
    TReadCurrentTemplate FReadCurrentTemplate = nullptr;
    TSendCurrentDateTime FSendCurrentDateTime = nullptr;
    TSendTerminalSetting FSendTerminalSetting = nullptr;
    TMenuTypeDescriptionSupported FMenuTypeDescriptionSupported = nullptr;
    TBeginOfMenuTypeDescriptionSending FBeginOfMenuTypeDescriptionSending = nullptr;
    TSendMenuTypeDescriptionItem FSendMenuTypeDescriptionItem = nullptr;
    TEndOfMenuTypeDescriptionSending FEndOfMenuTypeDescriptionSending = nullptr;
    TMenuSupported FMenuSupported = nullptr;
    TBeginOfMenuSending FBeginOfMenuSending = nullptr;
    TSendMenuItem FSendMenuItem = nullptr;
    TEndOfMenuSending FEndOfMenuSending = nullptr;
    TDispenseTimesSupported FDispenseTimesSupported = nullptr;
    TBeginOfDispenseTimesSending FBeginOfDispenseTimesSending = nullptr;
    TSendDispenseTime FSendDispenseTime = nullptr;
    TEndOfDispenseTimesSending FEndOfDispenseTimesSending = nullptr;
    TUserInformaitonsAreSupported FUserInformaitonsAreSupported = nullptr;
    TTemplatesAreSupported FTemplatesAreSupported = nullptr;
    TBeginOfUserInfoSending FBeginOfUserInfoSending = nullptr;
    TSendUserInfo FSendUserInfo = nullptr;
    TEndOfUserInfoSending FEndOfUserInfoSending = nullptr;
    TOrdersAreSupported FOrdersAreSupported = nullptr;
    TBeginOfOrdersSending FBeginOfOrdersSending = nullptr;
    TSendOrder FSendOrder = nullptr;
    TEndOfOrdersSending FEndOfOrdersSending = nullptr;
    TExchangeOrdersAreSupported FExchangeOrdersAreSupported = nullptr;
    TBeginOfExchangeOrdersSending FBeginOfExchangeOrdersSending = nullptr;
    TSendExchangeOrder FSendExchangeOrder = nullptr;
    TEndOfExchangeOrdersSending FEndOfExchangeOrdersSending = nullptr;
    TLOGMessagesSupported FLOGMessagesSupported = nullptr;
    TBeginLOGMessagesReceiving FBeginLOGMessagesReceiving = nullptr;
    TReceiveLOGMessage FReceiveLOGMessage = nullptr;
    TEndLOGMessagesReceiving FEndLOGMessagesReceiving = nullptr;
    TOrdersReceivingSupported FOrdersReceivingSupported = nullptr;
    TBeginOfOredrsReceiving FBeginOfOredrsReceiving = nullptr;
    TReceiveOfOrderRecord FReceiveOfOrderRecord = nullptr;
    TEndOfOrderReceiving FEndOfOrderReceiving = nullptr;
    TDispenseReceivingSupported FDispenseReceivingSupported = nullptr;
    TBeginOfDispenseReceiving FBeginOfDispenseReceiving = nullptr;
    TReceiveOfDispenseRecord FReceiveOfDispenseRecord = nullptr;
    TEndOfDispenseReceiving FEndOfDispenseReceiving = nullptr;
};

// The main data module's view of a driver (its one-shot reads of a card code
// and of a template) over TTerminalDriverInterface.
class TTerminalDriverBindingAdapter : public ITerminalDriverBinding {
public:
    // Loads the library at once through m_driver, so the exceptions of TTerminalDriverInterface's
    // constructor come out of this one too.
    explicit TTerminalDriverBindingAdapter(const QString& driver);
    ~TTerminalDriverBindingAdapter() override;

    int getKindOfTerminalFromDBValue(int KodUrceni) override;
    // Here parameters stands before daysAhead, while TTerminalDriverInterface::registerTerminal
    // takes the days first and the parameters last; kind is a plain int instead of
    // TKindOfTerminal.
    int registerTerminal(const QString& code, int kind, const QString& parameters, int daysAhead) override;
    void unRegisterTerminal(int handle) override;
    void beginCommunication(int handle, int reason, const QString& connectionString) override;
    void endCommunication(int handle) override;
    QString readCurrentKeyID(int handle, int timeoutMS, bool showSplash) override;
    // Returns the template as bytes, where the driver class writes it to a stream and returns its
    // size.
    QByteArray readCurrentTemplate(int handle) override;

    TTerminalDriverInterface& driver() { return m_driver; }

private:
    // Held by value, so the library stays loaded for exactly the adapter's lifetime.
    TTerminalDriverInterface m_driver;
};

// Installs the adapter as the binding every driver name is bound with.
void InstallTerminalDriverBinding();
