#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "terminal-agents/offline/UserInfo.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TAgentStatusNotificator;
class TDispenseTimeList;
class TMenuItemMappingList;
class TTerminalDriverInterface;
class TTerminalPropertiesInfo;
class TTerminalPropertiesInfoList;

REFEKTA_DECLARE_EXCEPTION(TOffLineTerminalException, Exception)

// One job on one off-line terminal: the terminal's driver bound and the
// terminal registered with it for the life of the object, and the
// operations the terminal agent runs per task. Each operation opens and
// ends its own communication.
//
// Every public operation reports its own failure (agent result 1, its text
// and the error in the agent's log, the state row where it keeps one) and
// returns false; none raises. Only the constructor raises.
class TOffLineTerminal {
public:
    // Communication reasons handed to the driver.
    static constexpr int kReasonReading = 1;
    static constexpr int kReasonSending = 2;
    static constexpr int kReasonReadingBeforeGenerating = 5;
    static constexpr int kReasonDateTime = 32;

    TOffLineTerminal(TADOConnection* _connection, const QString& _applicationID, const QString& _userName,
        const QString& _terminalID, TTerminalPropertiesInfoList* _termPropInfoList, const QString& _GLogDirName);
    ~TOffLineTerminal();
    TOffLineTerminal(const TOffLineTerminal&) = delete;
    TOffLineTerminal& operator=(const TOffLineTerminal&) = delete;

    bool generateOrderTerminalSettings(TAgentStatusNotificator* sn, int& IDMediumCount);
    bool generateDispenseTerminalSettings(TAgentStatusNotificator* sn, int& IDMediumCount, int& orderCount);
    bool setCurrentDateTime(TAgentStatusNotificator* sn);
    bool setOrderMenu(TAgentStatusNotificator* sn);
    // The readings: log messages become rows of the application log, order
    // and dispense records orders and pick-ups (and lines of the terminal's
    // record file). totalRecordCount grows by each record requested.
    bool readLogMessagesFromTerminal(bool beforeGenerating, TAgentStatusNotificator* sn);
    bool readOrdersFromTerminal(bool beforeGenerating, TMenuItemMappingList* menuItemMappingList,
        int& totalRecordCount, TAgentStatusNotificator* sn);
    bool readDispenseRecordsFromTerminal(bool beforeGenerating, TMenuItemMappingList* menuItemMappingList,
        int& totalRecordCount, TAgentStatusNotificator* sn);
    // Task 6: the exchange changes of the canteen's orders.
    bool updateExchangeOrders(TAgentStatusNotificator* sn);
    // The terminal's persons, one record per valid card; false after a
    // failure it has reported (the list then holds what was made).
    bool getListOfUsersInfoForTerminal(TAgentStatusNotificator* sn, TUserInfoList& list, bool withTemplates);

    const TTerminalPropertiesInfo* terminalProperties() const { return FTerminalProperties; }
    int terminalHandle() const { return tHandle; }

    // Records a sending or a reading of the terminal in its state row.
    void updateTerminalState(const QString& _terminalID, bool sending, bool failed);

private:
    QString terminalCode() const;
    QString progressText(const QString& text) const;
    void setMessage(TAgentStatusNotificator* sn, const QString& text) const;
    void reportFailure(TAgentStatusNotificator* sn, const QString& text, const Exception& e);

    std::unique_ptr<TADOQuery> openQuery(const QString& sql, bool readOnly = true);
    std::unique_ptr<TADOQuery> openMenuTypeQuery();
    std::unique_ptr<TADOQuery> openMenuQuery(bool forOrdering);
    std::unique_ptr<TADOQuery> openDispenseTimeQuery();

    bool readRecordsFromTerminal(bool orders, bool beforeGenerating, TMenuItemMappingList* menuItemMappingList,
        int& totalRecordCount, TAgentStatusNotificator* sn);
    bool generateSettings(TAgentStatusNotificator* sn, bool dispensing, int& IDMediumCount, int& orderCount);
    // The person list of the terminal, with templates when asked.
    void prepareUserList(TAgentStatusNotificator* sn, TUserInfoList& list, bool withTemplates);
    // The order query of record types 0 and 1.
    std::unique_ptr<TADOQuery> prepareOrders(int orderRecordType);
    // After a generation has been sent and its communication ended.
    void generationSent();
    // The four logs of generated data, each with its header line.
    void createGeneratedDataLogs();
    // Writes them into the folder of the run; raises when one cannot be
    // saved (those saved before it stay).
    void saveGeneratedDataLogs();
    void sendUsersInfo(int infoType, const TUserInfoList& list, TAgentStatusNotificator* sn);
    void sendOrders(TADOQuery* query, TAgentStatusNotificator* sn);
    void sendIDMediumOrders(const TUserInfoList& list, TAgentStatusNotificator* sn);
    void bindOrderConditions(TADOQuery* query);
    // Notes the canteen's pending exchange changes when the orders are read.
    void noteExchangeOrderStates();
    // Marks the noted changes delivered, each only while it is unchanged.
    void resetExchangeOrderStates();
    void sendExchangeOrders(TADOQuery* query, TAgentStatusNotificator* sn);

    void sendMenuTypeDescriptions(TADOQuery* query, TAgentStatusNotificator* sn);
    void sendMenu(TADOQuery* query, TAgentStatusNotificator* sn);
    void sendDispenseTimes(TADOQuery* query, TAgentStatusNotificator* sn);
    QString getPricesForMenuItem(const QString& typDennihoJidla, TDateTime den, double cenaJidla);
    int getPriceCategoryCount();

    TADOConnection* connection;
    QString currentConnectionString;
    QString applicationID;
    QString userName;
    TTerminalPropertiesInfoList* termPropInfoList;
    std::unique_ptr<TDispenseTimeList> DTimeList;
    int tHandle = -1;
    std::unique_ptr<TTerminalDriverInterface> driverInterface;
    const TTerminalPropertiesInfo* FTerminalProperties = nullptr;
    bool WriteGLog = false;
    TDateTime GLogTimestamp = 0;
    QString GLogDirName;
    QStringList GLog_Menu;
    QStringList GLog_DispenseTimes;
    QStringList GLog_Users;
    QStringList GLog_Orders;

    struct TPendingExchange {
        int id = 0;
        int putState = 0;
        int takenState = 0;
    };
    std::vector<TPendingExchange> m_pendingExchange;
    QString m_userListError;
};
