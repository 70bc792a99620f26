/*
 * Defines the object behind one terminal handle, and the class record from which a driver library
 * makes such objects. A driver derives from the base class, overrides the operations its terminal
 * can do and hides the static members; TerminalAPIClassOf then turns that type into a record of
 * plain function pointers. The create pointer leads to Create, which constructs first and parses
 * the parameter text second. Bulk transfers share one shape: a support query, a begin call, a call
 * per record and an end call. The handle, the last error text and the communication details are
 * kept in the base, so drivers share one layout for them.
 */
#pragma once

#include "drivers/common/DriverContract.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

REFEKTA_DECLARE_EXCEPTION(TAbstractTerminalAPIException, Exception)
// An operation that a driver class was expected to provide and does not.
REFEKTA_DECLARE_EXCEPTION(EAbstractError, Exception)

class TAbstractTerminalAPI;

// What the library installs as "its driver class": how to make an instance
// and the two class-level answers that need no instance.
struct TAbstractTerminalAPIClassInfo {
    // A bare pointer, so it must refer to text that outlives the record; a string literal returned
    // by ClassName does.
    const char* className;
    // Points at Create<T>, which erases the driver type: callers receive a base pointer and need
    // no knowledge of T.
    std::shared_ptr<TAbstractTerminalAPI> (*create)(const QString& terminalID, TKindOfTerminal kind,
                                                    int generateDaysAhead, const QString& parameters);
    // The export of the same name calls this with no terminal registered, so it cannot depend on
    // any instance.
    QString (*getDeafutParams)();
    QString (*getNameOfParamsEditorLibrary)();
};
using TAbstractTerminalAPIClass = const TAbstractTerminalAPIClassInfo*;

// One registered terminal. Every operation that a host reaches through the
// exported functions is virtual here with the behaviour of a terminal that
// supports nothing; drivers override what their terminals do.
class TAbstractTerminalAPI {
public:
    // Create passes the same four arguments in this order through make_shared, so a driver class
    // needs a public constructor that accepts them.
    TAbstractTerminalAPI(const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead,
                         const QString& _parameters);
    // Virtual so that destroying an object through a base pointer also runs the driver's own
    // destructor.
    virtual ~TAbstractTerminalAPI();
    // An instance stands for one handle, so it is shared through shared_ptr and never duplicated.
    TAbstractTerminalAPI(const TAbstractTerminalAPI&) = delete;
    TAbstractTerminalAPI& operator=(const TAbstractTerminalAPI&) = delete;

    // Builds an instance of T and lets it parse its parameter text. C++ cannot
    // reach the derived loadParameters from the base constructor, so the
    // parsing runs right after construction; a failure there loses the object.
    template <class T>
    static std::shared_ptr<TAbstractTerminalAPI> Create(const QString& terminalID, TKindOfTerminal kind,
                                                        int generateDaysAhead, const QString& parameters)
    {
        std::shared_ptr<T> api = std::make_shared<T>(terminalID, kind, generateDaysAhead, parameters);
        // An exception from here leaves the function before api is returned; the shared_ptr then
        // destroys the fully constructed object and the caller gets only the exception.
        api->loadParameters(parameters);
        return api;
    }

    // Class-level operations; a driver class hides them with its own. The
    // class name is stored data, so it is spelled here, never taken from C++.
    static const char* ClassName() { return "TAbstractTerminalAPI"; }
    // Static functions are not virtual. A driver's version is picked at compile time through T::
    // in TerminalAPIClassOf, and a driver that declares none inherits this one.
    static QString getDeafutParams();
    static QString getNameOfParamsEditorLibrary();

    int tHandle() const { return FTHandle; }
    void setTHandle(int value) { FTHandle = value; }
    const QString& terminalID() const { return FTerminalID; }
    TKindOfTerminal kind() const { return FKind; }
    int generateDaysAhead() const { return FGenerateDaysAhead; }
    const QString& parameters() const { return FParameters; }
    // Returns a reference into the object, so a caller has to copy the text if it must survive a
    // later setLastErrorMessage or the instance itself.
    const QString& lastErrorMessage() const { return FLastErrorMessage; }
    void setLastErrorMessage(const QString& value) { FLastErrorMessage = value; }
    int reasonOfCommunication() const { return FReasonOfCommunication; }
    const QString& connectionString() const { return FConnectionString; }

    virtual void loadParameters(const QString& parameters);

    virtual void beginCommunication(int reason, const QString& connectionString);
    virtual void endCommunication();
    virtual QString testOfConnection();
    virtual QString readCurrentKeyID(int timeoutMS, bool showSplash);
    // templateSize can carry a value in as well as out: the export binds it to the host's
    // variable, or to a zero when the host passed null.
    virtual void readCurrentTemplate(std::uint8_t* templateBuff, std::int32_t& templateSize);
    virtual void sendCurrentDateTime(TDateTime dateTime);
    virtual void sendTerminalSetting(const QString& name);

    virtual bool menuTypeDescriptionSupported();
    virtual void beginOfMenuTypeDescriptionSending(std::uint32_t count);
    // The description is a raw pointer to the host's text, valid during the call. The export
    // replaces null with an empty string before it gets here.
    virtual void sendMenuTypeDescriptionItem(int menuType, const char16_t* description, bool last);
    virtual void endOfMenuTypeDescriptionSending();

    virtual bool menuSupported();
    virtual void beginOfMenuSending(std::uint32_t categoryCount, std::uint32_t count);
    virtual void sendMenuItem(TDateTime day, TDateTime orderMaxDateTime, int index, int menuItem, int menuType,
                              const QString& mealText, const QString& prices, bool last);
    virtual void endOfMenuSending();

    virtual bool dispenseTimesSupported();
    virtual void beginOfDispenseTimesSending(std::uint32_t count);
    virtual void sendDispenseTime(TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1, int sideDish2,
                                  bool last);
    virtual void endOfDispenseTimesSending();

    // The export sets templateRequired to false before the call, so a driver has to write it only
    // when the answer is true.
    virtual bool userInformaitonsAreSupported(bool& templateRequired);
    virtual bool templatesAreSupported();
    virtual void beginOfUserInfoSending(int infoType, std::uint32_t count);
    virtual void sendUserInfo(const QString& keyID, const QString& personalNumber, const QString& firstName,
                              const QString& lastName, int category, int defaultOrderCount, int maxOrderCount,
                              int maxDailyDispenseCount, bool allowedNegativeCredit, bool allowedDelete,
                              bool allowedWithoutOrder, bool allowedChangeOrderCount, double credit,
                              double negativeCreditLimit, const std::uint8_t* templateBuff, int templateSize,
                              bool last);
    virtual void endOfUserInfoSending();

    virtual bool ordersAreSupported(std::int32_t& orderRecordType);
    virtual void beginOfOrdersSending(std::uint32_t count);
    virtual void sendOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem, int menuType,
                           int menuCount, int menuOrder, TDateTime day, bool last);
    virtual void endOfOrdersSending();

    virtual bool exchangeOrdersAreSupported();
    virtual void beginOfExchangeOrdersSending(std::uint32_t count);
    // The result says whether this one record was applied and reaches the host as recOK. Throwing
    // is different: it makes the whole call fail.
    virtual bool sendExchangeOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem,
                                   int menuType, int menuCount, int menuOrder, TDateTime day, bool deleteOrder,
                                   bool last);
    virtual void endOfExchangeOrdersSending();

    virtual bool LOGMessagesSupported();
    // Returns the number the host receives as count; threadedWriting arrives as false.
    virtual int beginLOGMessagesReceiving(bool& threadedWriting);
    // Returning true reports to the host that this is the last record.
    virtual bool receiveLOGMessage(QString& inTerminalID, QString& description, QString& category, QString& comment);
    virtual void endLOGMessagesReceiving();

    virtual bool ordersReceivingSupported();
    virtual int beginOfOredrsReceiving(bool& threadedWriting);
    // afterErrorCanContinue arrives as false and is passed on even if this method throws, so a
    // driver must set it before throwing.
    virtual bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                      std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                      TDateTime& timestamp, std::int32_t& overrideSameMealType,
                                      bool& afterErrorCanContinue);
    virtual void endOfOrderReceiving();

    virtual bool dispenseReceivingSupported();
    virtual int beginOfDispenseReceiving(bool& threadedWriting);
    virtual bool receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                         std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                         TDateTime& timestamp, bool& successful, bool& afterErrorCanContinue);
    virtual void endOfDispenseReceiving();

    // Readers of the parameter text: lines of key=value, keys compared
    // without regard to case.
    static QStringList parameterLines(const QString& parameters);
    static QString parameterValue(const QString& name, const QStringList& list);
    static bool getBooleanParameter(const QString& name, const QStringList& list, bool _default);
    // -1 as min or max leaves that side open.
    static int getIntegerParameter(const QString& name, const QStringList& list, int _default, int min, int max);
    static TDateTime getDateTimeParameter(const QString& name, const QStringList& list, TDateTime _default);

private:
    // Stays -1 until setTHandle is called; registerTerminal returns the same value for failure, so
    // it never denotes a usable terminal.
    int FTHandle = -1;
    QString FTerminalID;
    TKindOfTerminal FKind;
    int FGenerateDaysAhead;
    QString FParameters;
    // Set by the export layer when an operation throws. A later successful call does not clear it,
    // so it has meaning only right after a failure.
    QString FLastErrorMessage;
    int FReasonOfCommunication = 0;
    QString FConnectionString;
};

template <class T>
TAbstractTerminalAPIClass TerminalAPIClassOf()
{
    // One static record exists per driver type, so the returned pointer stays valid while the
    // library is loaded. A driver that does not hide ClassName is recorded under the base class
    // name.
    static const TAbstractTerminalAPIClassInfo info{T::ClassName(), &TAbstractTerminalAPI::Create<T>, &T::getDeafutParams,
                                                    &T::getNameOfParamsEditorLibrary};
    return &info;
}
