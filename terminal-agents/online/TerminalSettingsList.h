#pragma once

#include "terminal-agents/online/TerminalSettings.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;

// The Zelt dispensing terminals that the on-line agent serves, loaded once at
// its start and read by every handler thread afterwards without a lock.
class TTerminalSettingsList {
public:
    // Every terminal row of kind 4 with the driver Zelt_R, by code.
    explicit TTerminalSettingsList(TADOConnection* connection);
    // An empty list that add fills (tests, fuzzing).
    TTerminalSettingsList();
    TTerminalSettingsList(const TTerminalSettingsList&) = delete;
    TTerminalSettingsList& operator=(const TTerminalSettingsList&) = delete;

    void add(std::unique_ptr<TTerminalSettings> settings);
    int Count() const { return int(m_items.size()); }
    TTerminalSettings* Items(int index) const { return m_items.at(std::size_t(index)).get(); }

    // The first terminal with exactly this code, or null.
    TTerminalSettings* findByID(const QString& terminalID) const;
    // The first terminal with exactly this address, or null: of two terminals
    // given one address, the one with the smaller code answers.
    TTerminalSettings* findByIP(const QString& IPAddress) const;

private:
    std::vector<std::unique_ptr<TTerminalSettings>> m_items;
};
