#pragma once

#include "terminals/DispenseTimeList.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;

// One meal of a terminal's mapping: the canteen's daily meal type and offer
// number, and the menu type and item number the terminal knows them by.
struct TMenuItemMapping {
    QString menuType;
    int menuItem = 0;
    int terminalMenuType = 0;
    int terminalMenuItem = 0;
};

// The mapping of one terminal, in the order it was loaded; the first
// matching meal wins every look-up.
class TTerminalMenu {
public:
    explicit TTerminalMenu(const QString& _terminalID)
        : terminalID(_terminalID)
    {
    }

    QString terminalID;
    std::vector<TMenuItemMapping> items;

    // The terminal's item number of the canteen's meal; its menu type in
    // _terminalMenuType. Raises when the meal is not mapped.
    int mapMenuItem(const QString& _menuType, int _menuItem, int& _terminalMenuType) const;
    // The canteen's offer number of the terminal's item; its daily meal type
    // in _menuType. Raises when the item is not mapped.
    int remapMenuItem(int _terminalMenuType, int _terminalMenuItem, QString& _menuType) const;
    // The daily meal type of the terminal's menu type; raises when none.
    QString remapMenuType(int _terminalMenuType) const;
};

// The meal mapping of every terminal with the dispense time presets, read
// once: later changes of the tables are not seen. Used by one thread at a
// time.
class TMenuItemMappingList {
public:
    explicit TMenuItemMappingList(TADOConnection* _connection);
    ~TMenuItemMappingList();
    TMenuItemMappingList(const TMenuItemMappingList&) = delete;
    TMenuItemMappingList& operator=(const TMenuItemMappingList&) = delete;

    int mapMenuItem(const QString& _terminalID, const QString& _menuType, int _menuItem, int& _terminalMenuType);
    int remapMenuItem(const QString& _terminalID, int _terminalMenuType, int _terminalMenuItem, QString& _menuType);
    // The terminal menu type served at the time of day, then as remapMenuItem.
    int remapMenuItemByDispenseTime(
        const QString& _terminalID, TDateTime _dispenseTime, int _terminalMenuItem, QString& _menuType);
    QString remapMenuType(const QString& _terminalID, int _terminalMenuType);

    // The terminal's mapping (the code compared exactly), or null;
    // remembered in foundTerminal.
    TTerminalMenu* findTerminal(const QString& _terminalID);

    int count() const { return int(m_terminals.size()); }
    const TTerminalMenu& items(int index) const { return *m_terminals.at(std::size_t(index)); }

    // Loaded before the mapping, and freed with it.
    std::unique_ptr<TDispenseTimeList> dtList;
    TTerminalMenu* foundTerminal = nullptr;

private:
    std::vector<std::unique_ptr<TTerminalMenu>> m_terminals;
};
