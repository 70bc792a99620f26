#pragma once

#include "drivers/common/DriverContract.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;
class TCustomADODataSet;

// What the terminal agents and the history writer need of one terminal row.
class TTerminalPropertiesInfo {
public:
    QString terminalID;
    QString terminalName;
    QString terminalText;
    QString computerName;
    QString lineCode;
    QString driverName;
    QString parameters;
    TKindOfTerminal kindOfTerminal = ktDispenseTerminal;
    bool useKeyID2 = false;
    bool useOnlyPrimaryKeyID = false;
    bool generateWithoutDateTime = false;
    bool notGenerateTemplates = false;
    // Never true without a log file to write to.
    bool writeToLOG = false;
    QString LOGFile;
    QString canteenCode;
    int generateDaysAhead = 0;

    // The dataset's current row of the Terminal table; null texts read as
    // empty ones.
    static std::unique_ptr<TTerminalPropertiesInfo> loadFromDataSet(const TCustomADODataSet& _dataSet);
};

// The ordering and dispensing terminals (KodUrceni 3 and 4) by code, read
// once: later changes of the table are not seen.
class TTerminalPropertiesInfoList {
public:
    explicit TTerminalPropertiesInfoList(TADOConnection* _connection);
    ~TTerminalPropertiesInfoList();
    TTerminalPropertiesInfoList(const TTerminalPropertiesInfoList&) = delete;
    TTerminalPropertiesInfoList& operator=(const TTerminalPropertiesInfoList&) = delete;

    static std::unique_ptr<TTerminalPropertiesInfoList> Create(TADOConnection* _connection)
    {
        return std::make_unique<TTerminalPropertiesInfoList>(_connection);
    }

    // The first terminal of exactly that code (letter case included), or null.
    TTerminalPropertiesInfo* findByID(const QString& _terminalID) const;
    TTerminalPropertiesInfo* getPropertiesItems(int index) const { return m_items.at(std::size_t(index)).get(); }
    int count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TTerminalPropertiesInfo>> m_items;
};
