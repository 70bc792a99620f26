/*
 * Carries out each export definition through a manager built for that one call, and starts the
 * agent program with a factory that creates the application object. The optional prepare callback
 * receives that object before the factory hands it over.
 */
#include "agents/expimp/RefektaExpImpApp.h"

#include "agents/expimp/RefektaExport.h"

void TRefektaExportImportAgentApplication::export_(
    TADOConnection* connection, TGlobalSettingsReader*, const TGConfigurationContainer* definition)
{
    // The period is read here, so that a bad -period: fails each definition.
    TManagerExportu_Refekta manager(connection, selectedSubdivisionList(), period(), definition, name(), userName(),
        applicationID());
    manager.exportovat(statusNotificator());
}

int RunExportImportAgent(
    int argc, char** argv, const std::function<void(TRefektaExportImportAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, QStringLiteral("Refekta Export/Import agent"),
        [&](const QString& applicationID, const QString& ccfFileName) {
            auto agent = std::make_unique<TRefektaExportImportAgentApplication>(applicationID, ccfFileName);
            // prepare defaults to an empty function, and calling an empty std::function throws.
            if (prepare)
                prepare(*agent);
            return agent;
        });
}
