/*
 * Turns the agent's command line into a run over named definitions. execute() checks the task
 * number and the database before it loads the global settings and opens the connection, then hands
 * both to runDefinitions(), which looks up the names given by -name: and calls export_() or
 * importDefinition() for those it finds. The outcome travels in the status notificator these
 * methods share: a raised error becomes result 1 and log lines, and execute() turns the final
 * result into the closing message.
 */
#include "agents/expimp/ExportImportAgentApp.h"

#include "agents/expimp/ImportZMezd.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "client/core/GlobalSettingsReader.h"
#include "client/core/PayrollConnectionString.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kNameSwitch = QStringLiteral("-name:");

} // namespace

QString TExportImportAgentApplication::getHelpText() const
{
    return _(QStringLiteral("Agent pro Exprt a Import.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion() + kCRLF
        + kCRLF + agentName() + QStringLiteral(".exe ") + _(QStringLiteral("<úloha>")) + QStringLiteral(" -name:")
        + _(QStringLiteral("<název>")) + QStringLiteral(" [-period:<yyyy-mm>] [... ") + _(QStringLiteral("ostatní volby"))
        + QStringLiteral("]") + kCRLF + kCRLF + _(QStringLiteral("<úloha>  - Určuje typ provedené úlohy:")) + kCRLF
        + QStringLiteral("\t\t") + _(QStringLiteral("0 - Export.")) + kCRLF + QStringLiteral("\t\t")
        + _(QStringLiteral("1 - Import.")) + kCRLF + kCRLF + QStringLiteral("-name:") + _(QStringLiteral("<název>"))
        + QLatin1Char('\t')
        + _(QStringLiteral("  - Určuje název exportu/importu který bude proveden. Je možno definovat více názvů "
                           "oddělených středníkem."))
        + kCRLF + QStringLiteral("-period:<yyyy-mm>") + QLatin1Char('\t')
        + _(QStringLiteral("  - Určuje období pro export. Pokud není dáno pak je období dáno aktuálním systémovým "
                           "datem."))
        + kCRLF + QStringLiteral("-SubDivList:") + _(QStringLiteral("<Seznam kódů>")) + QLatin1Char('\t')
        + _(QStringLiteral("  - Seznam kódů zvolených rozdělení osob pro export pokud je v nastavení exportu "
                           "aktivována volba rozdělení před exportem."))
        + kCRLF + kCRLF + _(QStringLiteral("Ostatní volby:")) + kCRLF + kCRLF
        + TAbstractAgentApplication::getHelpText();
}

QString TExportImportAgentApplication::name() const
{
    return getCommandLineParameter(QStringLiteral("name:"));
}

QString TExportImportAgentApplication::selectedSubdivisionList() const
{
    return getCommandLineParameter(QStringLiteral("SubDivList:"));
}

// The year and month parts alone are read: "2024-03" gives 1 March 2024, and text after a second
// dash changes nothing.
TDateTime TExportImportAgentApplication::period() const
{
    const QString value = getCommandLineParameter(QStringLiteral("period:")).trimmed();
    if (value.isEmpty()) {
        const QDate today = DateOf(Date());
        return EncodeDate(today.year(), today.month(), 1);
    }
    try {
        // value() yields an empty string for a part that is absent, so "2024" fails in StrToInt()
        // like other non-numeric text instead of reading past the list.
        const QStringList words = value.split(QLatin1Char('-'));
        return EncodeDate(StrToInt(words.value(0)), StrToInt(words.value(1)), 1);
    } catch (const Exception& e) {
        throw Exception(
            Format(_(QStringLiteral("Neplatná hodnota parametru: %s !")), { QStringLiteral("-period:") })
            + QLatin1Char('\r') + e.Message());
    }
}

// Called inside the per-name try of runDefinitions(), so an override may raise to fail one
// definition; the names after it still run.
void TExportImportAgentApplication::export_(TADOConnection*, TGlobalSettingsReader*, const TGConfigurationContainer*)
{
    throw Exception(_(QStringLiteral("Chyba: Export není implementován!")));
}

// A manager is built for one definition and dropped afterwards, so none of its state passes to the
// next name. It is given the same notificator whose result runDefinitions() tests after the call.
void TExportImportAgentApplication::importDefinition(
    TADOConnection* connection, TGlobalSettingsReader*, const TGConfigurationContainer* definition)
{
    // Numbers and dates of the sources go through the regional settings,
    // which every program has: there is no thread locale to set.
    TManagerImportuZMezd manager(definition, userName(), applicationID(), connection,
        PayrollConnectionString::programKey(&ccf()));
    manager.import(statusNotificator());
}

// Errors are handled on two levels: the inner one fails a single definition and goes on, the outer
// one catches what concerns the whole list, such as a missing -name:. With "A; B;;C" the loop sees
// "A", " B" and "C"; blanks are trimmed for the lookup, while the log shows the part as typed.
void TExportImportAgentApplication::runDefinitions(
    TADOConnection* connection, TGlobalSettingsReader* settings, bool exports)
{
    TAgentStatusNotificator& n = statusNotificator();
    const QString failed = exports ? QStringLiteral("Při provedení exportu \"%s\" došlo k chybám!")
                                   : QStringLiteral("Při provedení importu \"%s\" došlo k chybám!");
    const QString names = name();
    try {
        if (names.isEmpty())
            throw Exception(Format(exports ? _(QStringLiteral("Není zadán název exportu parametrem %s !"))
                                           : _(QStringLiteral("Není zadán název importu parametrem %s !")),
                { kNameSwitch }));
        const TGConfigurationContainer* definitions = exports ? settings->exportyCCF() : settings->importyCCF();
        for (const QString& word : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            try {
                const TGConfigurationContainer* definition = ChildContainer(definitions, word.trimmed());
                if (!definition)
                    throw Exception(Format(exports ? _(QStringLiteral("Export s název \"%s\" neexistuje!"))
                                                   : _(QStringLiteral("Import s názvem \"%s\" neexistuje!")),
                        { word }));
                if (exports)
                    export_(connection, settings, definition);
                else
                    importDefinition(connection, settings, definition);
            } catch (const Exception& e) {
                n.setAgentResult(1);
                n.addToLog(Format(_(failed), { word }));
                n.addToLog(e.Message() + QLatin1Char('\r'));
            }
            // Result 2 ends the list at once, so the remaining names are not run; result 1 does
            // not stop it.
            if (n.agentResult() == 2)
                break;
        }
    } catch (const Exception& e) {
        n.setAgentResult(1);
        n.addToLog(Format(_(failed), { names }));
        n.addToLog(e.Message());
    }
}

void TExportImportAgentApplication::runExports(TADOConnection* connection, TGlobalSettingsReader* settings)
{
    runDefinitions(connection, settings, true);
}

void TExportImportAgentApplication::runImports(TADOConnection* connection, TGlobalSettingsReader* settings)
{
    runDefinitions(connection, settings, false);
}

void TExportImportAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    try {
        const int task = taskNumber();
        // Before anything of the database is read.
        if (task < 0 || task > 1)
            throw Exception(_(QStringLiteral("Chybně zadáno číslo úlohy!")));
        // The settings reader opens a connection of its own, which must not
        // make a new empty SQLite file where the database is missing.
        CheckAgentDatabaseFile(databaseConnectionString());
        std::unique_ptr<TGlobalSettingsReader> settings
            = TGlobalSettingsReader::LoadFromDB(databaseConnectionString(), applicationID());
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        if (task == 0)
            runExports(connection.get(), settings.get());
        else
            runImports(connection.get(), settings.get());
        // The connection goes before the settings reader, the same order in which the unique_ptrs
        // would go if an exception left the block. Both are gone before the closing message is
        // set.
        connection->Close();
        connection.reset();
        settings.reset();
        // A failed definition does not raise out of runDefinitions(), so the outcome has to be
        // read from the notificator. Results other than 0 and 1 leave the final message as it is.
        switch (n.agentResult()) {
        case 0:
            n.setFinalMessage(Format(task == 0 ? _(QStringLiteral("Export \"%s\" proběhl úspěšně."))
                                               : _(QStringLiteral("Import \"%s\" proběhl úspěšně.")),
                { name() }));
            break;
        case 1:
            n.setFinalMessage(Format(task == 0 ? _(QStringLiteral("Při provedení exportu \"%s\" došlo k chybám!"))
                                               : _(QStringLiteral("Při provedení importu \"%s\" došlo k chybám!")),
                { name() }));
            break;
        default:
            break;
        }
    } catch (const Exception& e) {
        // Reached for failures outside the definitions, for instance a task number of 2; the
        // switch above is then skipped and sets no final message.
        n.addToLog(QLatin1Char('\r') + e.Message());
        n.setAgentResult(1);
    } catch (const std::exception& e) {
        // what() is a byte string, read here in the local 8-bit encoding.
        n.addToLog(QLatin1Char('\r') + QString::fromLocal8Bit(e.what()));
        n.setAgentResult(1);
    }
}
