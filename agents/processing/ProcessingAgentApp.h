#pragma once

// The processing agent: settles the meals of every open period, for all
// employments or for those of one person (-RC:).

#include "agents/framework/AbstractAgentApp.h"
#include "foundation/DateTimeValue.h"

#include <functional>

class TProcessingAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    QString getHelpText() const override;
    void execute() override;

private:
    void settlePeriod(TADOConnection* connection, TDateTime obdobi, const QString& rc, bool& errorsFound);
};

// The agent's program block, titled "REFEKTA processing agent"; prepare sees
// the agent before it runs.
int RunProcessingAgent(int argc, char** argv, const std::function<void(TProcessingAgentApplication&)>& prepare = {});
