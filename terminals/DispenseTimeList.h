#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>

#include <memory>
#include <vector>

class TADOConnection;

// One dispense time preset of a terminal: which terminal menu types (the
// main meal and two side dishes) are served in a window of the day.
struct TDispenseTime {
    // Only the time of day counts.
    TDateTime timeFrom = 0;
    TDateTime timeTo = 0;
    int terminalMenuType = 0;
    int sideDish1 = 0;
    int sideDish2 = 0;
    bool useMenuFromPreviousDay = false;

    // Whether the time of day of the moment lies in the window, both ends
    // included; a window whose end is before its start (one that runs past
    // midnight) holds no time.
    bool covers(TDateTime moment) const;
};

// The presets of one terminal, in the order they were loaded.
class TTerminalDispenseTimes {
public:
    explicit TTerminalDispenseTimes(const QString& _terminalID)
        : terminalID(_terminalID)
    {
    }

    QString terminalID;
    std::vector<TDispenseTime> items;

    // The main meal's menu type of the first preset covering the time of day
    // of the dispense; raises when none does.
    int getTerminalMenuType(TDateTime _dispenseTime) const;
    // Of the first preset serving the type as its main meal or a side dish;
    // false when none does.
    bool terminalMenuTypeUsesMenuFromPrevoiusDay(int _terminalMenuType) const;
};

// The dispense time presets of every terminal, read once: later changes of
// the table are not seen. A list is used by one thread at a time (even its
// look-ups remember the terminal they found).
class TDispenseTimeList {
public:
    explicit TDispenseTimeList(TADOConnection* _connection);
    ~TDispenseTimeList();
    TDispenseTimeList(const TDispenseTimeList&) = delete;
    TDispenseTimeList& operator=(const TDispenseTimeList&) = delete;

    int getTerminalMenuType(const QString& _terminalID, TDateTime _dispenseTime);
    // False also for a terminal without presets.
    bool terminalMenuTypeUsesMenuFromPrevoiusDay(const QString& _terminalID, int _terminalMenuType);

    // The terminal's presets (the code compared exactly, letter case
    // included), or null; remembered in foundTerminal for the next look-up.
    TTerminalDispenseTimes* findTerminal(const QString& _terminalID);

    int count() const { return int(m_terminals.size()); }
    const TTerminalDispenseTimes& items(int index) const { return *m_terminals.at(std::size_t(index)); }

    TTerminalDispenseTimes* foundTerminal = nullptr;

private:
    std::vector<std::unique_ptr<TTerminalDispenseTimes>> m_terminals;
};
