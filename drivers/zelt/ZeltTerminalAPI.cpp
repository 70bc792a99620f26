/*
 * Drives one Zelt terminal by turning the host's transfer calls into commands of TZeltAPI, chosen
 * by the type code held in the parameters. Data goes down in passes of a begin call, one call per
 * record and an end call, with row counters and lists carrying state between them. For VT, VBT, OT
 * and RJ_VT most records are written as they arrive. RJ in orders-based rights mode collects menu
 * items, dispense times and users first and writes access plans from them, so the menu pass must
 * precede the dispense times, and menu and users must precede the orders.
 */
#include "drivers/zelt/ZeltTerminalAPI.h"

#include "foundation/RegionalSettings.h"

#include <cmath>
#include <cstring>

// FTAPI keeps working with the raw pointer taken from params, so params must be built first; the
// member order in the class guarantees that. The parameter text goes only to the base class here,
// and params is filled by loadParameters.
TZeltTerminalAPI::TZeltTerminalAPI(const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead,
                                   const QString& _parameters)
    : TAbstractTerminalAPI(_terminalID, _kind, _generateDaysAhead, _parameters),
      params(std::make_unique<TTerminalParameters>()), FTAPI(std::make_unique<TZeltAPI>(params.get()))
{
}

TZeltTerminalAPI::~TZeltTerminalAPI() = default;

void TZeltTerminalAPI::loadParameters(const QString& parameters)
{
    // Reloads the existing object in place. Replacing the object instead would leave FTAPI with a
    // dangling pointer.
    params->loadParameters(parameters);
}

QString TZeltTerminalAPI::keyIDToACSLine(const QString& keyID)
{
    // The ACS line form is "00" plus the first eight characters, so "1234567890ABCDEF" becomes
    // "0012345678".
    return QStringLiteral("00") + keyID.left(8);
}

QString TZeltTerminalAPI::keyIDFromACSLine(const QString& keyID)
{
    // Skips the two leading characters, takes the next eight and pads with eight zeros:
    // "0012345678" gives "1234567800000000". Characters past the eighth are lost on the way down,
    // so an ID comes back unchanged only if its tail was already eight zeros.
    return keyID.mid(2, 8) + QStringLiteral("00000000");
}

QString TZeltTerminalAPI::toTerminal(const QString& keyID) const
{
    // Every key written to the terminal passes through here and every key read back through
    // fromTerminal, so both must test the same flag.
    return params->ACSLineIDFormat ? keyIDToACSLine(keyID) : keyID;
}

QString TZeltTerminalAPI::fromTerminal(const QString& keyID) const
{
    return params->ACSLineIDFormat ? keyIDFromACSLine(keyID) : keyID;
}

// Opens the base session, then the device link, and compares the connected terminal with the
// configured one before any data pass. A mismatch in type or in the requested function ends in an
// exception with a message for the operator.
void TZeltTerminalAPI::beginCommunication(int reason, const QString& connectionString)
{
    TAbstractTerminalAPI::beginCommunication(reason, connectionString);
    FTAPI->beginCommunication();
    const int product = FTAPI->KindOfProduct();
    const QString found = TZeltAPI::kindOfProductAsTypeCode(product);
    // Later methods pick their commands from params->TypeCode and do not ask the device again, so
    // a wrong setting has to stop here, before commands of another type are sent.
    if (found != params->TypeCode)
        throw TZeltTerminalAPIException(QStringLiteral("Chybně nastaven typ terminálu!\rPři komunikaci zjištěn terminál "
                                                       "typu: ") +
                                        found + QStringLiteral(".\rV nastavení terminálu je nastaven typ: ") +
                                        params->TypeCode + QStringLiteral(" !"));
    // The type code may match and still not fit the role this driver was created for, hence the
    // separate checks on kind().
    if (kind() == ktOrderTerminal && product != 3)
        throw TZeltTerminalAPIException(QStringLiteral("Funkce objednávacího terminálu je umožněna jen terminálem "
                                                       "typu: OT !\rAktuální terminál je typu: ") +
                                        params->TypeCode + QStringLiteral(" !"));
    if (kind() == ktDispenseTerminal && product != 2 && product != 4 && product != 6 && product != 9 && product != 10)
        throw TZeltTerminalAPIException(QStringLiteral("Funkce výdejového terminálu je umožněna jen terminály typu: VT, "
                                                       "VBT, RJ !\rAktuální terminál je typu: ") +
                                        params->TypeCode + QStringLiteral(" !"));
}

void TZeltTerminalAPI::endCommunication()
{
    // Closes in the reverse order of beginCommunication: the device link first, then the base
    // session.
    FTAPI->endCommunication();
    TAbstractTerminalAPI::endCommunication();
}

QString TZeltTerminalAPI::testOfConnection()
{
    return FTAPI->testOfConnection();
}

void TZeltTerminalAPI::sendCurrentDateTime(TDateTime dateTime)
{
    // The clock command also carries the card count; the terminal's own count
    // goes back so that a new clock never looks like an empty card table.
    TTerminalInfoRec info;
    // Reads the whole record first, so that only the date and time differ in what is written back.
    FTAPI->getTerminalInfo(info);
    info.DateAndTime = dateTime;
    FTAPI->setTerminalInfo(info, true);
}

namespace {
// Packs the next clock change into the three bytes shared by both function records. The day byte
// also carries the direction: 31 March forwards gives 31 + 0x40 = 0x5F, while 31 October backwards
// stays 31 (0x1F).
void timeChange(const TTerminalParameters& p, std::uint8_t& dayCh, std::uint8_t& monthCh, std::uint8_t& hourCh)
{
    // A zero date means no change is planned, marked by 0x80 in the day byte. Month and hour are
    // left as they are, so callers must have zeroed the record beforehand.
    if (p.dateTimeOfTimeChange == 0) {
        dayCh = 0x80;
        return;
    }
    const QDateTime when = QDateTimeFromDateTime(p.dateTimeOfTimeChange);
    dayCh = std::uint8_t(when.date().day() + (p.timeChangeBackwards ? 0 : 0x40));
    monthCh = std::uint8_t(when.date().month());
    hourCh = std::uint8_t(when.time().hour());
}

// A template because the OT, VT and RJ configuration records are separate types that share these
// field names. A new record type must offer the same names to be usable here.
template <class Record>
void clientSettings(const TTerminalParameters& p, Record& c)
{
    c.useClient = p.OnLine ? 1 : 0;
    c.maxNotGoodAnswers = p.OnLine_MaxCommAttempts;
    c.timeout = p.OnLine_CommTimeout;
    c.maxTimeForClient = p.OnLine_TotalCommTimeOut;
    c.periodicityCLientIsCon = p.OnLine_ConnectionAliveTestInerval;
    c.periodicityCLientIsNotCon = p.OnLine_ReconnectInerval;
    // Depends on the same flag as toTerminal and fromTerminal, so the card setting and the form of
    // the keys change together.
    c.numbycard = p.ACSLineIDFormat ? 4 : 5;
}
} // namespace

// Builds the function record and then the configuration record for the configured type. Each is
// zeroed before filling, so fields not assigned here go out as zero. A type outside the listed
// ones gets nothing.
void TZeltTerminalAPI::sendTerminalSetting(const QString&)
{
    const TTerminalParameters& p = *params;
    if (isType("OT") || isVT()) {
        TTerminalFunctionsRec f;
        std::memset(&f, 0, sizeof f);
        f.language = p.language;
        f.soundKey = p.soundkey ? 1 : 0;
        f.cause2 = 17;
        f.allowing = f.allowing2 = f.tiLock1 = f.tiLock2 = 1;
        f.tidipscan = p.timeDisplayScan;
        timeChange(p, f.dayCh, f.monthCh, f.hourCh);
        FTAPI->setFunctionsInfo(f);
        if (isType("OT")) {
            TTerminalConfigurationRec c;
            std::memset(&c, 0, sizeof c);
            c.selLockForBut = 1;
            c.returntofbday = p.returnToFirstDay ? 1 : 0;
            clientSettings(p, c);
            FTAPI->setConfigurationInfo(c);
        } else {
            TTerminalConfigurationRec_VT c;
            std::memset(&c, 0, sizeof c);
            c.selLockForBut = 1;
            clientSettings(p, c);
            c.dispweigh = p.ShowCategoryOnDisplay ? 1 : 0;
            c.needBut = p.UseOutputButton ? 1 : 0;
            c.timeSignal = p.OutputSignalTime;
            c.checkOfflineIssuing = p.LimitDailyDispenseCount ? 1 : 0;
            FTAPI->setConfigurationInfo_VT(c);
            FTAPI->resetInfoValuses_VT();
        }
    } else if (isType("RJ") || isType("RJ_VT")) {
        TTerminalFunctionsRec_RJ f;
        std::memset(&f, 0, sizeof f);
        // Gives every byte of the relay table the same signal time; memset stores only the low
        // byte of the value.
        std::memset(f.relayTimes, p.OutputSignalTime, sizeof f.relayTimes);
        timeChange(p, f.dayCh, f.monthCh, f.hourCh);
        FTAPI->setFunctionsInfo_RJ(f);
        TTerminalConfigurationRec_RJ c;
        std::memset(&c, 0, sizeof c);
        clientSettings(p, c);
        c.numChangesInputs = std::uint8_t(p.requiredNumOfChangedInputs);
        FTAPI->setConfigurationInfo_RJ(c);
        // These writes complete the RJ setup with the reader, button and event relay masks, and
        // are sent for RJ_VT as well.
        FTAPI->writeAllReadersRelayMask();
        FTAPI->writeButtonRealyMask(1, 0);
        FTAPI->writeButtonRealyMask(2, 0);
        FTAPI->writeAllEventRelayClosure();
        FTAPI->writeActiveReadersMask_and_retryCommDelay();
    }
}

bool TZeltTerminalAPI::menuTypeDescriptionSupported()
{
    return isType("OT");
}

void TZeltTerminalAPI::sendMenuTypeDescriptionItem(int menuType, const char16_t* description, bool)
{
    // A null description is sent as an empty text, since the pointer is replaced before the
    // conversion.
    FTAPI->writeMenuTypeDescription_OT(menuType, QString::fromUtf16(description ? description : u""));
}

bool TZeltTerminalAPI::menuSupported()
{
    if (isType("OT") || isVT())
        return true;
    // A plain RJ needs the menu only to build access plans, so it takes part only when rights
    // follow the orders. RJ_VT is refused, as isType compares the whole code.
    return isType("RJ") && params->rightsAccordingToOrders;
}

// Clears the menu by overwriting each key of each day from today through generateDaysAhead() with
// item 255, type 0 and empty texts. With 2 days ahead and lastKey 14 that is 3 * 15 = 45 writes.
void TZeltTerminalAPI::blankOldMenuKeys()
{
    if (generateDaysAhead() < 0)
        return;
    // VT with firmware above 3 has keys 0 to 14 blanked; older VT and all VBT have 0 to 15.
    const int lastKey = isType("VT") && FTAPI->FirmwareVersion() > 3 ? 14 : 15;
    const TDateTime today = Date();
    for (int day = 0; day <= generateDaysAhead(); ++day)
        for (int key = 0; key <= lastKey; ++key)
            FTAPI->writeMenuItem_VT(today + day, key, 255, 0, QString(), QString());
}

// Prepares the terminal and the local list for a fresh menu, so that items of the previous one do
// not survive beside the new ones.
void TZeltTerminalAPI::beginOfMenuSending(std::uint32_t, std::uint32_t)
{
    // A new pass: plan numbers are positions in this list.
    MenuItems.clear();
    passDay = Date();
    const int fw = FTAPI->FirmwareVersion();
    // OT and newer VT and VBT firmware clear the table with a single command. Older VT and VBT go
    // through the slower key by key blanking.
    if (isType("OT") || (isType("VT") && fw >= 12) || (isType("VBT") && fw >= 8))
        FTAPI->resetMenuItemTable_OT();
    else if (isVT())
        blankOldMenuKeys();
}

void TZeltTerminalAPI::sendMenuItem(TDateTime day, TDateTime orderMaxDateTime, int index, int menuItem, int menuType,
                                    const QString& mealText, const QString& prices, bool)
{
    if (isType("OT")) {
        // Without a deadline of its own, an item can be ordered until the midnight that ends its
        // day: floor(45000.5) + 1 = 45001.
        const TDateTime deadline = orderMaxDateTime == 0 ? std::floor(day) + 1 : orderMaxDateTime;
        FTAPI->writeMenuItem_OT(day, deadline, index, menuItem, menuType, mealText, prices);
    } else if (isVT()) {
        FTAPI->writeMenuItem_VT(day, index, menuItem, menuType, mealText, prices);
    } else if (isType("RJ")) {
        // RJ keeps only today's items. Their positions in the list become the plan numbers used by
        // endOfDispenseTimesSending and sendOrder, so the list must not be reordered or filtered
        // between those calls.
        if (std::floor(day) == passDay)
            MenuItems.append(TMeniItemInfo(day, orderMaxDateTime, index, menuItem, menuType, mealText, prices));
    }
}

bool TZeltTerminalAPI::dispenseTimesSupported()
{
    if (isVT() || isType("RJ_VT"))
        return true;
    return isType("RJ") && params->rightsAccordingToOrders;
}

void TZeltTerminalAPI::beginOfDispenseTimesSending(std::uint32_t)
{
    dispenceTimesRecIndex = 0;
    DispenseTimes.clear();
}

void TZeltTerminalAPI::sendDispenseTime(TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1,
                                        int sideDish2, bool)
{
    // Incremented before use, so terminal rows are numbered from 1; endOfDispenseTimesSending
    // relies on this to find the first unused row.
    ++dispenceTimesRecIndex;
    if (isVT())
        FTAPI->writeDispenseTime_VT(dispenceTimesRecIndex, timeFrom, timeTo, menuType, sideDish1, sideDish2);
    else if (isType("RJ"))
        DispenseTimes.append(TDispenseTimeInfo(timeFrom, timeTo, menuType, sideDish1, sideDish2));
    else if (isType("RJ_VT"))
        FTAPI->writeDispenseTime_RJ_VT(dispenceTimesRecIndex, timeFrom, timeTo, menuType, sideDish1, sideDish2);
}

void TZeltTerminalAPI::endOfDispenseTimesSending()
{
    if (isVT() || isType("RJ_VT")) {
        // Rows left over from a longer earlier list are zeroed up to row 10. After 3 sent times,
        // rows 4 to 10 are cleared; after 10 or more, none.
        for (int index = dispenceTimesRecIndex + 1; index <= 10; ++index) {
            if (isType("RJ_VT"))
                FTAPI->writeDispenseTime_RJ_VT(index, 0, 0, 0, 0, 0);
            else
                FTAPI->writeDispenseTime_VT(index, 0, 0, 0, 0, 0);
        }
    } else if (isType("RJ")) {
        // Joins each menu item with the dispense time of its menu type and writes the result as
        // plan i.
        for (int i = 0; i < MenuItems.size(); ++i) {
            const TMeniItemInfo& item = MenuItems[i];
            const TDispenseTimeInfo* time = DispenseTimes.FindByMenuType(item.menuType);
            if (time) {
                // weekday: bit 0 Monday .. bit 6 Sunday
                const auto weekDay = std::uint8_t(1u << (DateOf(item.day).dayOfWeek() - 1));
                const int reader = item.menuItem - 1;
                // Item numbers count from 1 and reader bits from 0: item 3 sets bit 2, mask 4.
                // Items outside 1 to 16 get mask 0, which also avoids a shift by a negative
                // amount.
                const auto readers = std::uint16_t(reader >= 0 && reader < 16 ? 1u << reader : 0);
                FTAPI->writeAccessPlan_RJ(i, time->timeFrom, time->timeTo, weekDay, readers);
            } else {
                // An item without a time still gets an empty plan, which overwrites any old one at
                // that number and keeps plan numbers equal to list positions.
                FTAPI->writeAccessPlan_RJ(i, 0, 0, 0, 0);
            }
        }
    }
    dispenceTimesRecIndex = 0;
}

bool TZeltTerminalAPI::userInformaitonsAreSupported(bool&)
{
    return true;
}

void TZeltTerminalAPI::beginOfUserInfoSending(int, std::uint32_t count)
{
    Users.clear();
    // Checked before the cast to 16 bits below, where 65536 would turn into 0.
    if (count > 0xFFFF)
        throw TZeltTerminalAPIException(
            QStringLiteral("Počet karet %1 se nevejde do tabulky karet terminálu (nejvýše 65535)!").arg(count));
    TTerminalInfoRec info;
    FTAPI->getTerminalInfo(info);
    // The card count is announced before the rows follow; the rest of the record goes back as it
    // was read.
    info.IDCount = std::uint16_t(count);
    FTAPI->setTerminalInfo(info, false);
    keyIDIndex = 0;
    passDay = Date();
}

void TZeltTerminalAPI::sendUserInfo(const QString& keyID, const QString&, const QString& firstName,
                                    const QString& lastName, int category, int, int maxOrderCount,
                                    int maxDailyDispenseCount, bool, bool, bool, bool, double credit,
                                    double negativeCreditLimit, const std::uint8_t*, int, bool)
{
    // Rows are numbered from 0 in order of arrival, whatever the terminal type.
    const int row = keyIDIndex++;
    const QString key = toTerminal(keyID);
    const QString name = firstName + QLatin1Char(' ') + lastName;
    if (isType("OT")) {
        FTAPI->WriteIthRowOfTable_OT(row, key, name, category, maxOrderCount, passDay, credit, negativeCreditLimit);
    } else if (isVT()) {
        FTAPI->WriteIthRowOfTable_VT(row, key, name, category, maxOrderCount, passDay, credit, negativeCreditLimit,
                                     maxDailyDispenseCount);
    } else if (isType("RJ") && params->rightsAccordingToOrders) {
        // In rights mode the card starts with a zero full access mask and no plans. The user is
        // also remembered under the converted key, so that the orders pass can rewrite this same
        // row with the plans.
        FTAPI->WriteIthRowOfTable_RJ(row, key, 0xFFFFFFFFu, 0, QString());
        Users.AddUser(std::uint16_t(row), key, 0xFFFFFFFFu, 0);
    } else if (isType("RJ") || isType("RJ_VT")) {
        // Without orders-based rights both masks have all bits set and no plan is attached.
        FTAPI->WriteIthRowOfTable_RJ(row, key, 0xFFFFFFFFu, 0xFFFFFFFFu, QString());
    }
}

void TZeltTerminalAPI::endOfUserInfoSending()
{
    keyIDIndex = 0;
}

bool TZeltTerminalAPI::ordersAreSupported(std::int32_t& orderRecordType)
{
    // Tests for VT alone rather than isVT(), so VBT falls through to the end and reports no
    // support for orders.
    if (isType("VT")) {
        orderRecordType = params->MultipleOrderOutput ? 0 : 1;
        return true;
    }
    if (isType("RJ_VT")) {
        orderRecordType = 0;
        return true;
    }
    orderRecordType = 1;
    return isType("RJ") && params->rightsAccordingToOrders;
}

void TZeltTerminalAPI::beginOfOrdersSending(std::uint32_t count)
{
    // VT and RJ_VT receive the row count before the rows. RJ has no order table here, as its
    // orders become access plans of the users.
    if (isType("VT"))
        FTAPI->writeOrderCount_VT(int(count));
    else if (isType("RJ_VT"))
        FTAPI->writeOrderCount_RJ_VT(int(count));
    orderIndex = 0;
}

void TZeltTerminalAPI::sendOrder(const QString& keyID, const QString&, int index, int menuItem, int menuType,
                                 int menuCount, int menuOrder, TDateTime day, bool)
{
    const int row = orderIndex++;
    const QString key = toTerminal(keyID);
    if (isType("VT"))
        FTAPI->writeOrder_VT(row, key, index, menuItem, menuType, menuCount, menuOrder, day);
    else if (isType("RJ"))
        Users.AddAccessPlan(key, IntToStr(MenuItems.FindIndexByMenuItemAndType(menuItem, menuType)));
    else if (isType("RJ_VT"))
        FTAPI->writeOrder_RJ_VT(row, key, menuItem, menuType, menuCount, menuOrder, day);
}

void TZeltTerminalAPI::endOfOrdersSending()
{
    if (isType("RJ")) {
        for (const auto& [key, user] : Users) {
            // Users without an order keep the row written by sendUserInfo, which carries no plans.
            if (user.accessPlanList.isEmpty())
                continue;
            FTAPI->WriteIthRowOfTable_RJ(user.rowNumber, user.keyID, user.relayAccessMask, user.relayFullAccessMask,
                                         user.getAccessPlansText());
            int block = 0;
            // Additional blocks start at plan position 12 and hold up to 24 plans each. With 40
            // plans, block 0 carries positions 12 to 35 and block 1 positions 36 to 39; up to 12
            // plans need no block.
            for (int from = 12; from < user.accessPlanList.size(); from += 24)
                FTAPI->writeAdditionalAccessPlans(block++, user.keyID,
                                                  user.accessPlanList.mid(from, 24).join(QLatin1Char(';')));
        }
    }
    orderIndex = 0;
}

bool TZeltTerminalAPI::exchangeOrdersAreSupported()
{
    return isType("VT") || isType("RJ_VT");
}

void TZeltTerminalAPI::beginOfExchangeOrdersSending(std::uint32_t count)
{
    if (isType("VT") || isType("RJ_VT")) {
        // New orders are appended behind those already stored, so the current count is both the
        // first free row and part of the new total. With 5 stored and 3 announced, the total is 8
        // and writing starts at row 5.
        const int n = isType("VT") ? FTAPI->readOrderCount_VT() : FTAPI->readOrderCount_RJ_VT();
        newOrderCount = int(count) + n;
        if (isType("VT"))
            FTAPI->writeOrderCount_VT(newOrderCount);
        else
            FTAPI->writeOrderCount_RJ_VT(newOrderCount);
        orderIndex = n;
    } else {
        orderIndex = 0;
    }
}

bool TZeltTerminalAPI::sendExchangeOrder(const QString& keyID, const QString&, int index, int menuItem, int menuType,
                                         int menuCount, int menuOrder, TDateTime day, bool deleteOrder, bool)
{
    const QString key = toTerminal(keyID);
    // A deletion disables a stored order and takes no new row, so orderIndex stays put. A
    // ZeltException is turned into false for this one record, whereas a failed write below is
    // passed on to the caller.
    if (deleteOrder) {
        try {
            if (isType("VT"))
                FTAPI->disableOrder_VT(key, index, menuItem, menuType, menuCount, menuOrder, day);
            else if (isType("RJ_VT"))
                FTAPI->disableOrder_RJ_VT(key, menuItem, menuType, menuCount, menuOrder, day);
        } catch (const ZeltException&) {
            return false;
        }
        return true;
    }
    if (isType("VT"))
        FTAPI->writeOrder_VT(orderIndex, key, index, menuItem, menuType, menuCount, menuOrder, day);
    else if (isType("RJ_VT"))
        FTAPI->writeOrder_RJ_VT(orderIndex, key, menuItem, menuType, menuCount, menuOrder, day);
    ++orderIndex;
    return true;
}

void TZeltTerminalAPI::endOfExchangeOrdersSending()
{
    // The announced count included deletions, which filled no rows, so the total is lowered to the
    // rows really used. In the case of 5 stored and 3 announced with one deletion, orderIndex ends
    // at 7 and 8 is corrected to 7.
    if (orderIndex < newOrderCount) {
        if (isType("VT"))
            FTAPI->writeOrderCount_VT(orderIndex);
        else if (isType("RJ_VT"))
            FTAPI->writeOrderCount_RJ_VT(orderIndex);
    }
    orderIndex = 0;
    newOrderCount = 0;
}

bool TZeltTerminalAPI::ordersReceivingSupported()
{
    return isType("OT");
}

int TZeltTerminalAPI::beginOfOredrsReceiving(bool& threadedWriting)
{
    threadedWriting = false;
    return FTAPI->beginOrdersReceiving_OT();
}

bool TZeltTerminalAPI::receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                            std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                            TDateTime& timestamp, std::int32_t& overrideSameMealType,
                                            bool& afterErrorCanContinue)
{
    inTerminalID = terminalID();
    // Multiple order output takes precedence over the last order setting: 0 if it is on, otherwise
    // 2 when only the day's last order is valid, else 1.
    overrideSameMealType = params->MultipleOrderOutput ? 0 : params->validOnlyLastOrderOfDay ? 2 : 1;
    const bool last =
        FTAPI->receiveOrderRecord_OT(keyID, menuItem, menuType, menuCount, day, timestamp, afterErrorCanContinue);
    // The key arrives in the terminal's form and is converted back only after the record has been
    // read. The result tells the caller whether this was the last record.
    keyID = fromTerminal(keyID);
    return last;
}

void TZeltTerminalAPI::endOfOrderReceiving()
{
    FTAPI->endOrdersReceiving_OT();
}

bool TZeltTerminalAPI::dispenseReceivingSupported()
{
    return isVT() || isType("RJ") || isType("RJ_VT");
}

int TZeltTerminalAPI::beginOfDispenseReceiving(bool& threadedWriting)
{
    threadedWriting = false;
    if (isVT())
        return FTAPI->beginDispenseReceiving_VT();
    // RJ has no dispense records of its own; its history log is read instead, and
    // receiveOfDispenseRecord reshapes the entries.
    if (isType("RJ"))
        return FTAPI->beginHistoryReceiving();
    if (isType("RJ_VT"))
        return FTAPI->beginDispenseReceiving_RJ_VT();
    return 0;
}

bool TZeltTerminalAPI::receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                               std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                               TDateTime& timestamp, bool& successful, bool& afterErrorCanContinue)
{
    inTerminalID = terminalID();
    bool last = true;
    if (isVT()) {
        // The VT and RJ_VT calls return no success flag, so their records are reported as
        // successful; RJ history supplies its own.
        successful = true;
        last = FTAPI->receiveDispeseRecord_VT(keyID, menuItem, menuType, menuCount, day, timestamp,
                                              afterErrorCanContinue);
    } else if (isType("RJ_VT")) {
        successful = true;
        last = FTAPI->receiveDispeseRecord_RJ_VT(keyID, menuItem, menuType, menuCount, day, timestamp,
                                                 afterErrorCanContinue);
    } else if (isType("RJ")) {
        int operation = 0;
        last = FTAPI->receiveOfHistoryRecord_RJ(keyID, operation, timestamp, successful, afterErrorCanContinue);
        // A history entry names no meal, so the operation code travels in menuItem, with type -1
        // and count 1. The day is the timestamp without its time part: 45000.75 gives 45000.
        menuItem = operation;
        menuType = -1;
        menuCount = 1;
        day = std::floor(timestamp);
    } else {
        // Other types have nothing to deliver, so reading ends at once and the key is left
        // untouched.
        return true;
    }
    keyID = fromTerminal(keyID);
    return last;
}

void TZeltTerminalAPI::endOfDispenseReceiving()
{
    // Must follow the same type choice as beginOfDispenseReceiving, so that the transfer that was
    // opened is the one closed.
    if (isVT())
        FTAPI->endDispenseReceiving_VT();
    else if (isType("RJ"))
        FTAPI->endHistoryReceiving();
    else if (isType("RJ_VT"))
        FTAPI->endDispenseReceiving_RJ_VT();
}
