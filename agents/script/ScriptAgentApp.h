#pragma once

// The script agent: runs one stored script of the application (-script:
// "<category>/<name>") without a hand at the screen, so that the scheduler
// can run user scripts at set times.

#include "agents/framework/AbstractAgentApp.h"

#include <functional>

class TAcriptAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    // The value of -script: as given.
    QString script() const;

    QString getHelpText() const override;
    void execute() override;

    // The application variables of every script the agent runs.
    void addScriptVariables(TGConfigurationContainer& variables) const;
};

// The agent's program block, titled "REFEKTA Script agent"; prepare sees the
// agent before it runs.
int RunScriptAgent(int argc, char** argv, const std::function<void(TAcriptAgentApplication&)>& prepare = {});
