/*
 * Declares the driver that puts Zelt terminals behind the common terminal contract. The host loads
 * the parameters, opens communication, asks which kinds of data the type supports and then runs a
 * begin, record and end sequence for each. Counters and lists in the private part live across
 * those calls, so passes of one object must not be interleaved. The device protocol itself is left
 * to TZeltAPI, which shares the parameter object with this class.
 */
#pragma once

#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/zelt/DispenseTimeInfoList.h"
#include "drivers/zelt/MenuItemInfoList.h"
#include "drivers/zelt/UserInfoList.h"
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/ZeltTerminalParameters.h"

#include <memory>

// Thrown for settings or data that do not fit the terminal: a wrong type, an unsuitable function
// or too many cards.
REFEKTA_DECLARE_EXCEPTION(TZeltTerminalAPIException, Exception)

// The driver class of Zelt terminals: the contract mapped onto the terminal's
// commands by the type code of its parameters.
class TZeltTerminalAPI : public TAbstractTerminalAPI {
public:
    TZeltTerminalAPI(const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead,
                     const QString& _parameters);
    ~TZeltTerminalAPI() override;

    static const char* ClassName() { return "TZeltTerminalAPI"; }
    // Static, so the default parameter text can be had before any driver object exists.
    static QString getDeafutParams() { return TTerminalParameters::defaultParameterText(); }
    static QString getNameOfParamsEditorLibrary() { return TTerminalParameters::nameOfParamsEditorLibrary(); }

    // Pure text conversions without regard to the settings; toTerminal and fromTerminal decide
    // whether they apply.
    static QString keyIDToACSLine(const QString& keyID);
    static QString keyIDFromACSLine(const QString& keyID);

    void loadParameters(const QString& parameters) override;

    void beginCommunication(int reason, const QString& connectionString) override;
    void endCommunication() override;
    QString testOfConnection() override;
    void sendCurrentDateTime(TDateTime dateTime) override;
    // The name is ignored by this driver; what is sent depends on the parameters alone.
    void sendTerminalSetting(const QString& name) override;

    bool menuTypeDescriptionSupported() override;
    void sendMenuTypeDescriptionItem(int menuType, const char16_t* description, bool last) override;

    bool menuSupported() override;
    void beginOfMenuSending(std::uint32_t categoryCount, std::uint32_t count) override;
    void sendMenuItem(TDateTime day, TDateTime orderMaxDateTime, int index, int menuItem, int menuType,
                      const QString& mealText, const QString& prices, bool last) override;

    // For RJ the answer depends on the rights setting as well as on the type, so it can change
    // after loadParameters.
    bool dispenseTimesSupported() override;
    void beginOfDispenseTimesSending(std::uint32_t count) override;
    void sendDispenseTime(TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1, int sideDish2,
                          bool last) override;
    // More than a closing call: it clears unused rows or, for RJ, writes all access plans.
    void endOfDispenseTimesSending() override;

    bool userInformaitonsAreSupported(bool& templateRequired) override;
    void beginOfUserInfoSending(int infoType, std::uint32_t count) override;
    void sendUserInfo(const QString& keyID, const QString& personalNumber, const QString& firstName,
                      const QString& lastName, int category, int defaultOrderCount, int maxOrderCount,
                      int maxDailyDispenseCount, bool allowedNegativeCredit, bool allowedDelete,
                      bool allowedWithoutOrder, bool allowedChangeOrderCount, double credit,
                      double negativeCreditLimit, const std::uint8_t* templateBuff, int templateSize,
                      bool last) override;
    void endOfUserInfoSending() override;

    // Sets orderRecordType even when the answer is false.
    bool ordersAreSupported(std::int32_t& orderRecordType) override;
    void beginOfOrdersSending(std::uint32_t count) override;
    void sendOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem, int menuType,
                   int menuCount, int menuOrder, TDateTime day, bool last) override;
    // For RJ this is where users' plans reach the terminal; until then they exist only in Users.
    void endOfOrdersSending() override;

    bool exchangeOrdersAreSupported() override;
    void beginOfExchangeOrdersSending(std::uint32_t count) override;
    // Returns false only when a deletion failed with a ZeltException; the caller may go on with
    // the next record.
    bool sendExchangeOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem,
                           int menuType, int menuCount, int menuOrder, TDateTime day, bool deleteOrder,
                           bool last) override;
    void endOfExchangeOrdersSending() override;

    bool ordersReceivingSupported() override;
    int beginOfOredrsReceiving(bool& threadedWriting) override;
    // Returns true when the record just read was the last one.
    bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
                              std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp,
                              std::int32_t& overrideSameMealType, bool& afterErrorCanContinue) override;
    void endOfOrderReceiving() override;

    bool dispenseReceivingSupported() override;
    int beginOfDispenseReceiving(bool& threadedWriting) override;
    bool receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                 std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                 TDateTime& timestamp, bool& successful, bool& afterErrorCanContinue) override;
    void endOfDispenseReceiving() override;

    // The reference is valid only as long as this driver object lives, which keeps ownership.
    TZeltAPI& api() { return *FTAPI; }
    const TTerminalParameters& parametersObject() const { return *params; }

private:
    // Compares the whole code, so "RJ" does not match "RJ_VT"; code for both must test both.
    bool isType(const char* code) const { return params->TypeCode == QLatin1String(code); }
    bool isVT() const { return isType("VT") || isType("VBT"); }
    QString toTerminal(const QString& keyID) const;
    QString fromTerminal(const QString& keyID) const;
    void blankOldMenuKeys();

    // Must stay declared before FTAPI, which holds a raw pointer to it: members are built in this
    // order and destroyed in reverse.
    std::unique_ptr<TTerminalParameters> params;
    std::unique_ptr<TZeltAPI> FTAPI;
    // Number of the last dispense time row, counted from 1; 0 means none sent yet.
    std::uint8_t dispenceTimesRecIndex = 0;
    // Next card row, counted from 0.
    std::int32_t keyIDIndex = 0;
    // Next order row, shared by the full and the exchange pass. An exchange starts it at the
    // number of orders already stored.
    std::int32_t orderIndex = 0;
    // Total announced to the terminal at the start of an exchange, compared with orderIndex at its
    // end.
    std::int32_t newOrderCount = 0;
    // "Today" of the running pass, read once: the clock lookup is dear per row.
    TDateTime passDay = 0;
    // Filled only for RJ, and joined with MenuItems by menu type when the pass ends.
    TDispenseTimeInfoList DispenseTimes;
    // Today's items for RJ; a position in this list is an access plan number.
    TMenuItemInfoList MenuItems;
    // Cards of an RJ in rights mode, with their row numbers and the plans gathered from orders.
    TUserInfoList Users;
};
