#pragma once

// The payroll agent of the canteen: its exports are the canteen account
// export.

#include "agents/expimp/ExportImportAgentApp.h"

#include <functional>

class TRefektaExportImportAgentApplication : public TExportImportAgentApplication {
public:
    using TExportImportAgentApplication::TExportImportAgentApplication;

    void export_(TADOConnection* connection, TGlobalSettingsReader* settings,
                 const TGConfigurationContainer* definition) override;
};

// The program block of Refekta_Agent_ExpImp; prepare sees the agent before
// it runs.
int RunExportImportAgent(int argc, char** argv,
                         const std::function<void(TRefektaExportImportAgentApplication&)>& prepare = {});
