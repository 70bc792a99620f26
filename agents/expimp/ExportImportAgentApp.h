#pragma once

// The payroll agent: task 0 runs export definitions for one month, task 1
// import definitions; the definitions are the named containers of the
// global settings' "Exporty" and "Importy".

#include "agents/framework/AbstractAgentApp.h"
#include "foundation/DateTimeValue.h"

class TGlobalSettingsReader;

class TExportImportAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    QString getHelpText() const override;
    void execute() override;

    // One export definition; this class has none and raises.
    virtual void export_(TADOConnection* connection, TGlobalSettingsReader* settings,
                         const TGConfigurationContainer* definition);
    // One import definition through TManagerImportuZMezd.
    virtual void importDefinition(TADOConnection* connection, TGlobalSettingsReader* settings,
                                  const TGConfigurationContainer* definition);

    // -name: the names of the definitions, separated by ';'.
    QString name() const;
    // -period: (yyyy-mm) as the month's first day; the current month when
    // missing or blank. Raises on any other value.
    TDateTime period() const;
    // -SubDivList: the division codes of exports that choose them.
    QString selectedSubdivisionList() const;

protected:
    void runExports(TADOConnection* connection, TGlobalSettingsReader* settings);
    void runImports(TADOConnection* connection, TGlobalSettingsReader* settings);

private:
    void runDefinitions(TADOConnection* connection, TGlobalSettingsReader* settings, bool exports);
};
