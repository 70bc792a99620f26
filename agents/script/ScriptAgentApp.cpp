/*
 * Runs one stored script of the application without a user and turns its outcome into an agent
 * result, a log and a final message. RunScriptAgent supplies RunAgentProgram with a factory for
 * the application object. execute() then reads the option, sets up the scripting functions and the
 * key byte, opens the connection and lets TScriptManager run the script with the variables from
 * addScriptVariables(). Errors raised once the connection is open are caught inside, so that it is
 * closed and a message names the script; earlier ones reach the outer handlers, which only log and
 * set the result.
 */
#include "agents/script/ScriptAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "client/core/SecurityKeys.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptingServices.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kScriptOption = QStringLiteral("-script:");

QString scriptWord(const QString& script, int n)
{
    // Splits at "/": "Kat A/Skript B" gives "Kat A" for 1 and "Skript B" for 2. A word that is not
    // there comes back empty, as word 2 of "Kat" does.
    return ExtractWord(n, script, TSysCharSet { '/' }, true);
}

} // namespace

QString TAcriptAgentApplication::script() const
{
    // Looked up without the leading dash; kScriptOption, with the dash, serves the texts only.
    return getCommandLineParameter(QStringLiteral("script:"));
}

QString TAcriptAgentApplication::getHelpText() const
{
    const QString names = _(QStringLiteral("<Název kategorie>/<Název skriptu>"));
    return _(QStringLiteral("Agent pro spouštění skriptů.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion()
        + QStringLiteral("\r\n\r\n") + QStringLiteral("Refekta_Agent_Script.exe -script:") + names
        + QStringLiteral(" [... ") + _(QStringLiteral("ostatní volby")) + QStringLiteral("]")
        + QStringLiteral("\r\n\r\n") + kScriptOption + names
        + _(QStringLiteral(" - Určuje název kategorie a název skriptu který bude proveden."))
        + QStringLiteral("\r\n\r\n") + _(QStringLiteral("Ostatní volby:")) + QStringLiteral("\r\n\r\n")
        + TAbstractAgentApplication::getHelpText();
}

void TAcriptAgentApplication::addScriptVariables(TGConfigurationContainer& variables) const
{
    const TFormatSettings& fs = FormatSettings();
    const TDateTime today = Date();
    SetStringVariable(&variables, QStringLiteral("UserName"), userName());
    SetStringVariable(&variables, QStringLiteral("DecimalSeparator"), QString(fs.DecimalSeparator));
    SetStringVariable(&variables, QStringLiteral("DateSeparator"), QString(fs.DateSeparator));
    SetBooleanVariable(&variables, QStringLiteral("IsExecutingByAgent"), true);
    // Both ends of the current month without a time: on 15 February 2024 these are 1 and 29
    // February 2024.
    SetDateTimeVariable(&variables, QStringLiteral("PocatekAktObdobi"), CutTime(FirstDayOfMonth(today)));
    SetDateTimeVariable(&variables, QStringLiteral("KonecAktObdobi"), CutTime(LastDayOfMonth(today)));
    SetStringVariable(&variables, QStringLiteral("RIGHTS_FiltrNaPristupoveSkupiny"), QString());
}

void TAcriptAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    const QString value = script();
    try {
        if (value.isEmpty())
            throw Exception(Format(_(QStringLiteral("Není zadán parametr %s !")), { kScriptOption }));
        // A script sees here the functions it sees in the client, and a
        // locked script unscrambles with the installation's own byte.
        registerScriptingClasses();
        // Must precede executeScript(), which needs the byte to read a locked script.
        SetScriptKeyByte(ScriptKeyByte(&ccf()));
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        try {
            n.setProgressMessage(Format(_(QStringLiteral("Provádí se skript: \"%s\" ...")), { value }));
            n.showStatus(1, false, QString());
            // The destructor hides the status however the block is left. When the script throws,
            // it runs before the handlers below write to the log.
            struct THide {
                TAgentStatusNotificator& n;
                ~THide() { n.hideStatus(); }
            } hide { n };
            TScriptManager manager(connection.get(), applicationID(), userName(),
                [this](TGConfigurationContainer& variables) { addScriptVariables(variables); });
            // An abort does not stop the script: the notificator turns the
            // result into 2, and the scheduler ends an agent that overstays.
            manager.executeScript(scriptWord(value, 1), scriptWord(value, 2));
        } catch (const Exception& e) {
            n.setAgentResult(1);
            n.addToLog(Format(_(QStringLiteral("Chyba při provedení skriptu \"%s\" !")), { value }));
            n.addToLog(e.Message());
        } catch (const std::exception& e) {
            n.setAgentResult(1);
            n.addToLog(Format(_(QStringLiteral("Chyba při provedení skriptu \"%s\" !")), { value }));
            n.addToLog(QString::fromLocal8Bit(e.what()));
        }
        // Reached after a failed script too, because the handlers above do not rethrow.
        connection->Close();
        switch (n.agentResult()) {
        case 0:
            n.setFinalMessage(Format(_(QStringLiteral("Skript \"%s\" proveden úspěšně.")), { value }));
            break;
        case 1:
            n.setFinalMessage(Format(_(QStringLiteral("Chyba při provedení skriptu \"%s\" !")), { value }));
            break;
        // After an abort the result is 2 and no text is set here, so the script is reported
        // neither as done nor as failed.
        default:
            break;
        }
    } catch (const Exception& e) {
        n.addToLog(kCRLF + e.Message());
        n.setAgentResult(1);
    } catch (const std::exception& e) {
        n.addToLog(kCRLF + QString::fromLocal8Bit(e.what()));
        n.setAgentResult(1);
    }
}

int RunScriptAgent(int argc, char** argv, const std::function<void(TAcriptAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, QStringLiteral("REFEKTA Script agent"),
        [&](const QString& applicationID, const QString& ccfFileName) {
            auto agent = std::make_unique<TAcriptAgentApplication>(applicationID, ccfFileName);
            // prepare is optional: calling an empty std::function would throw
            // std::bad_function_call.
            if (prepare)
                prepare(*agent);
            return agent;
        });
}
