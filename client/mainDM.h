#pragma once

#include "client/core/RefektaPeriod.h"
#include "client/settings/RefektaSettings.h"
#include "frame/VelADMod.h"

#include <functional>
#include <memory>

class TADOConnection;
class TAgentExecutor;
class TField;

// The client's data module: the current period, the application settings,
// the ordering rights, the look-up of a working relation by its medium, the
// SQL conditions of access groups and divisions, and reading a medium or a
// finger template at the configured terminal.
class TMainDataModule : public TVelAbstractDataModule {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMainDataModule")
public:
    ~TMainDataModule() override;

    // ---- overrides of the frame
    // The canteen's structure object, with its upgrade steps.
    TDBStructureClass getDBStructureClass() override;
    void addReportVariables(TGConfigurationContainer* repVar) override;
    void addScriptVariables(TGConfigurationContainer* scriptVariables) override;
    void addUserBrowserVariables(TGConfigurationContainer* browserVariables) override;
    void addBrowserRowSettingVariables(TExpressionEvaluator* evaluator) override;
    // The directory passwords' key keeps the program's other secrets too.
    QString getSecretsKey() override;
    bool firstApplicationStartProcedure() override;
    void afterUpgradeAction() override;
    // On result 2 the period takes the connection and loads the user's
    // default period, and the user's and the global settings are loaded.
    int connectToDatabase(bool performLogin, bool lookupParams) override;

    // Writes now as the installation time stamp when none is stored (only
    // while connected); never overwrites a stored one.
    void setInstallationTimestamp(bool AtFirstLoadGlobalSetting);
    // The working relation to which the medium is assigned now; false (and
    // the outputs cleared) when there is none.
    bool findWorkingRelationAccordingToIDMedium(const QString& keyID, QString& RC, QString& osobniCislo,
        TDateTime& datumNastupu, bool PouzitKod2);
    // An EXISTS condition restricting rows that carry a working relation
    // under the name or alias tabulka to the user's access groups valid in
    // the current period; empty when the user is not restricted.
    QString FiltrPodlePravaNaPristupoveSkupiny(const QString& tabulka, bool jenRC);
    // An EXISTS condition: the row's person belongs to the division (or, with
    // vcetnevnorenych, to one subordinate to it) in the current period or on
    // the day.
    QString FiltrPodleRozdeleni(int typrozdeleni, const QString& kodrozdeleni, bool aktObdobi, TDateTime datum,
        bool vcetnevnorenych, const QString& jmenotabulky, bool filtrJenRC);
    // The personal number of the latest working relation begun by the day;
    // empty when there is none.
    QString VratOsobniCisloZamestnance(const QString& RC, TDateTime datum);
    // The terminal communication form for the action, or what replaced it.
    void terminalsAction(int actionType);
    // The settlement of meals by the processing agent.
    void doAccountProcessing();
    // The key ID read at the terminal of the settings; empty when no medium
    // came in time. The driver's errors pass on.
    QString readCurrentIDMedium(int timeoutMS, bool showSplash);
    // The finger template read at that terminal into the BLOB field; the
    // number of bytes written, 0 (the field untouched) when none came.
    int readCurrentTemplate(TField* field);

    // Null when the program installed no period (SetRefektaPeriodFactory).
    std::unique_ptr<IRefektaPeriod> period;
    std::unique_ptr<TRefektaApplicationSettings> settings;

    static inline const QString ApplicationID = QStringLiteral("REFEKTA");
    static constexpr quint8 TypeOfProgram = 25;
    static inline const QString ProcessingAgent = QStringLiteral("Refekta_Agent_Processing.exe");
    static inline const QString PeriodBrowserClass = QStringLiteral("TRefektaPeriodBrowser");

    // What a terminal action opens: the terminal communication form unless
    // replaced (tests); null restores the form.
    using TTerminalsActionHook = std::function<void(TMainDataModule& module, int actionType)>;
    static void SetTerminalsActionHook(TTerminalsActionHook hook);
    static bool HasTerminalsActionHook();
    // Launches an agent that is set up and waits for its end; tests record.
    using TAgentRunner = std::function<void(TAgentExecutor& executor)>;
    static void SetAgentRunner(TAgentRunner runner);
    // Launches the agent with pipes and a status refresh every 50 ms, and
    // waits for its end showing its status and messages (or hands it to the
    // installed runner).
    static void RunAgent(TAgentExecutor& executor);

protected:
    friend class TAbstractDataModule;
    TMainDataModule();
    void constructInProgram() override;

private:
    // Steps shared by the medium and the template: the terminal's row, the
    // driver bound, registered and in communication around work.
    void withReadingTerminal(const std::function<void(class ITerminalDriverBinding& driver, int handle)>& work);
    QString accessGroupRestriction() const;
    QString periodFirstDaySQL() const;
    QString periodLastDaySQL() const;
    const IRefektaPeriod& requirePeriod() const;
};

// The client's data module of the process; null when there is none.
TMainDataModule* MainDM();

// The working relation to which the medium (its card code, or with
// PouzitKod2 its second code) is assigned now: assigned not later than now
// and returned not before today, the earliest assignment first. False, and
// the outputs cleared, when there is none. The key ID is bound.
bool FindWorkingRelationByIDMedium(TADOConnection& connection, const QString& keyID, QString& RC,
    QString& osobniCislo, TDateTime& datumNastupu, bool PouzitKod2);
