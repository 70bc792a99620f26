#pragma once

// The terminal agent: one task per start for every off-line terminal that its
// options select, each terminal with its repeats.

#include "agents/framework/AbstractAgentApp.h"

#include <functional>

class TADOConnection;
class TMenuItemMappingList;
class TTerminalPropertiesInfoList;

class TTerminalAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    QString terminalList() const { return getCommandLineParameter(QStringLiteral("terminals:")); }
    QString lineList() const { return getCommandLineParameter(QStringLiteral("lines:")); }
    QString canteenList() const { return getCommandLineParameter(QStringLiteral("canteens:")); }
    int repeatCount() const;
    int repeatDelay() const;
    QString GLogDir() const { return getCommandLineParameter(QStringLiteral("GLogDir:")); }

    QString getHelpText() const override;
    void execute() override;

    // One terminal's task with its repeats.
    void executeTaskForTerminal(TADOConnection* connection, int index, int& generatedOrderCount,
        int& generatedIDMediumCount, int& totalRecordCount, TMenuItemMappingList* menuItemMappingList,
        TTerminalPropertiesInfoList* termPropInfoList);
};

// The agent's program block, titled "Refekta terminal agent"; prepare sees
// the agent before it runs.
int RunTerminalAgent(int argc, char** argv, const std::function<void(TTerminalAgentApplication&)>& prepare = {});
