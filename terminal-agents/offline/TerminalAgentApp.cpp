/*
 * Runs one numbered task, 0 to 6, for the off-line terminals picked by the command-line options.
 * execute() checks the number, opens the connection, replays spooled data and takes the matching
 * terminals one after another; executeTaskForTerminal() does the work for one terminal and repeats
 * it after a failure. Both report through the same status notificator, whose agent result, 0 or 1,
 * decides which final message is set. RunTerminalAgent() builds the agent and hands it to the
 * program framework.
 */
#include "terminal-agents/offline/TerminalAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"
#include "terminal-agents/offline/OffLineSpool.h"
#include "terminal-agents/offline/OffLineTerminal.h"
#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include <QThread>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// A missing, non-numeric or overflowing option gives 0, because toInt() clears ok: " 3 " gives 3
// and "abc" gives 0. A negative number passes through, and the comparisons in
// executeTaskForTerminal() then treat it as no repeat and no delay.
int numberOption(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// An option left out selects everything, so an empty list matches any value. Otherwise the value
// must be one of the words between the semicolons: with "O1;T1" the terminals O1 and T1 pass and
// O2 does not.
bool listed(const QString& value, const QString& list)
{
    return list.isEmpty() || IsWordPresent(value, list, TSysCharSet { ';' }, true);
}

QString nowText()
{
    return DateTimeToStr(Now());
}

} // namespace

int TTerminalAgentApplication::repeatCount() const
{
    return numberOption(getCommandLineParameter(QStringLiteral("repeatCount:")));
}

int TTerminalAgentApplication::repeatDelay() const
{
    return numberOption(getCommandLineParameter(QStringLiteral("repeatDelay:")));
}

// Option keywords such as -terminals: stay outside _() because the getters look up exactly these
// words. The task list has to stay in step with the switch in executeTaskForTerminal(); the base
// class adds its own help at the end.
QString TTerminalAgentApplication::getHelpText() const
{
    const QString tt = QStringLiteral("\t\t");
    return _(QStringLiteral("Agent pro komunikaci s terminály.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion()
        + kCRLF + kCRLF
        + QStringLiteral("Refekta_Agent_Terminal.exe ") + _(QStringLiteral("<úloha>")) + QStringLiteral(" [-terminals:")
        + _(QStringLiteral("<seznam terminálů>")) + QStringLiteral("] [-lines:") + _(QStringLiteral("<seznam linek>"))
        + QStringLiteral("] [-canteens:") + _(QStringLiteral("<seznam jídelen>")) + QStringLiteral("] [-repeatCount:")
        + _(QStringLiteral("<počet opakování>")) + QStringLiteral("] [-repeatDelay:") + _(QStringLiteral("<prodleva>"))
        + QStringLiteral("] [... ") + _(QStringLiteral("ostatní volby")) + QStringLiteral("]") + kCRLF + kCRLF
        + _(QStringLiteral("<úloha>  - Určuje typ provedené úlohy:")) + kCRLF
        + tt + _(QStringLiteral("0 - Načítání objednávek z terminálů.")) + kCRLF
        + tt + _(QStringLiteral("1 - Generování jídelníčku do terminálů.")) + kCRLF
        + tt + _(QStringLiteral("2 - Načítání vydaných jídel z terminálů.")) + kCRLF
        + tt + _(QStringLiteral("3 - Generování (příprava) výdeje do terminálů.")) + kCRLF
        + tt + _(QStringLiteral("4 - Generování data a času do terminálů.")) + kCRLF
        + tt + _(QStringLiteral("5 - Nastavení objednávacího menu do terminálů (Bez generování uživatelů).")) + kCRLF
        + kCRLF
        + tt + _(QStringLiteral("6 - Aktualizace objednávek burzy v terminálech.")) + kCRLF + kCRLF
        + QStringLiteral("-terminals:") + _(QStringLiteral("<seznam terminálů>")) + QLatin1Char('\t')
        + _(QStringLiteral("- Seznam kódů terminálů, oddělených středníkem, pro které bude provedena úloha.")) + kCRLF
        + QStringLiteral("-lines:") + _(QStringLiteral("<seznam linek>")) + tt
        + _(QStringLiteral("- Seznam linek terminálů, oddělených středníkem, pro které bude provedena úloha.")) + kCRLF
        + QStringLiteral("-canteens:") + _(QStringLiteral("<seznam jídelen>")) + tt
        + _(QStringLiteral("- Seznam jídelen, oddělených středníkem, pro které bude provedena úloha.")) + kCRLF
        + QStringLiteral("-repeatCount:") + _(QStringLiteral("<počet opakování>")) + QLatin1Char('\t')
        + _(QStringLiteral("- Maximální počet opakování úlohy, pro jednotlivé terminály, pokud dojde při komunikaci "
                           "s terminálem k chybě."))
        + kCRLF
        + QStringLiteral("-repeatDelay:") + _(QStringLiteral("<prodleva>")) + tt
        + _(QStringLiteral("- Prodleva (v sekundách) před opakováním úlohy pro konkrétní terminál.")) + kCRLF
        + QStringLiteral("-GLogDir:") + _(QStringLiteral("<cesta do adresáře>")) + tt
        + _(QStringLiteral("- Cesta do adresáře pro logování odeslaných dat do terminálů.")) + kCRLF + kCRLF
        + _(QStringLiteral("Ostatní volby:")) + kCRLF + kCRLF + TAbstractAgentApplication::getHelpText();
}

// An Exception or std::exception that reaches the handlers below is logged, sets the agent result
// to 1 and ends the run. Errors that executeTaskForTerminal() handles itself only set the result,
// so the remaining terminals still get their turn.
void TTerminalAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    const int task = taskNumber();
    int processed = 0;
    int totalRecordCount = 0;
    try {
        // Thrown inside the try block, so that a number such as 7 ends in the log with result 1.
        // The early return there also keeps a bad number away from failures[task] below.
        if (task < 0 || task > 6)
            throw Exception(_(QStringLiteral("Chybně zadáno číslo úlohy!")));
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        {
            // Both lists get the raw connection pointer, so this inner block ends their life
            // before the connection is closed; on an exception the declaration order does the
            // same.
            TMenuItemMappingList mapping(connection.get());
            TTerminalPropertiesInfoList terminals(connection.get());
            // What killed runs left is stored before anything is read anew.
            QStringList replayLog;
            int replayed = 0;
            // A failed replay marks the run as failed but does not stop it. The 1 outlasts the
            // terminals that follow, because each of them starts from the result it found, so the
            // closing message reports errors even if they all succeed.
            if (!ReplayTerminalSpools(connection.get(), applicationID(), connection->ConnectionString(), &mapping,
                    &terminals, replayLog, replayed))
                n.setAgentResult(1);
            if (!replayLog.isEmpty()) {
                n.addToLog(QString());
                n.addStringsToLog(replayLog);
            }
            const QString computer = OsHostName();
            for (int i = 0; i < terminals.count(); ++i) {
                const TTerminalPropertiesInfo* t = terminals.getPropertiesItems(i);
                // A terminal without a computer name may be served from any machine; one with a
                // name is left to that machine, compared without regard to case.
                if (!t->computerName.isEmpty() && t->computerName.compare(computer, Qt::CaseInsensitive) != 0)
                    continue;
                if (!listed(t->terminalID, terminalList()) || !listed(t->lineCode, lineList())
                    || !listed(t->canteenCode, canteenList()))
                    continue;
                const bool ordering = t->kindOfTerminal == ktOrderTerminal;
                // Tasks 0, 1 and 5 concern ordering terminals, and tasks 2, 3 and 6 the other
                // kinds. Task 4 is in neither group, so it sets the clock on both.
                if (((task == 0 || task == 1 || task == 5) && !ordering)
                    || ((task == 2 || task == 3 || task == 6) && ordering))
                    continue;
                // Declared inside the loop so that each terminal's log line starts from zero,
                // while totalRecordCount and processed run on across the terminals for the final
                // message.
                int generatedOrderCount = 0, generatedIDMediumCount = 0;
                executeTaskForTerminal(connection.get(), i, generatedOrderCount, generatedIDMediumCount,
                    totalRecordCount, &mapping, &terminals);
                ++processed;
                if (task == 1)
                    n.addToLog(Format(_(QStringLiteral("Terminál: %s - počet ID médií: %d")),
                        { t->terminalID, generatedIDMediumCount }));
                else if (task == 3)
                    n.addToLog(Format(_(QStringLiteral("Terminál: %s - počet ID médií: %d - počet objednávek: %d")),
                        { t->terminalID, generatedIDMediumCount, generatedOrderCount }));
            }
        }
        connection->Close();
    } catch (const Exception& e) {
        n.addToLog(kCRLF + e.Message());
        n.setAgentResult(1);
        return;
    } catch (const std::exception& e) {
        n.addToLog(kCRLF + QString::fromLocal8Bit(e.what()));
        n.setAgentResult(1);
        return;
    }
    if (n.agentResult() == 0) {
        const QString nl = kCRLF;
        switch (task) {
        case 0:
            n.setFinalMessage(_(QStringLiteral("Načítání objednávek z terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Načteno celkem %d záznamů z %d terminálů.")), { totalRecordCount, processed }));
            break;
        case 1:
            n.setFinalMessage(_(QStringLiteral("Generování jídelníčku do objednávacích terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Celkový počet terminálů do kterých byl vygenerován jídelníček: %d .")),
                    { processed })
                + nl
                + Format(_(QStringLiteral("Celkový počet vyčtených záznamů před generováním: %d .")),
                    { totalRecordCount }));
            break;
        case 2:
            n.setFinalMessage(_(QStringLiteral("Načítání výdejů jídla z terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Načteno celkem %d záznamů z %d terminálů.")), { totalRecordCount, processed }));
            break;
        case 3:
            n.setFinalMessage(
                _(QStringLiteral("Generování (příprava) výdeje do výdejních terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Celkový počet terminálů do kterých byl vygenerován výdej: %d .")), { processed })
                + nl
                + Format(_(QStringLiteral("Celkový počet vyčtených záznamů před generováním: %d .")),
                    { totalRecordCount }));
            break;
        case 4:
            n.setFinalMessage(_(QStringLiteral("Nastavení data a času do terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Celkový počet terminálů do kterých bylo nastaveno datum a čas: %d .")),
                    { processed }));
            break;
        case 5:
            n.setFinalMessage(_(QStringLiteral("Nastavení objednávacího menu do terminálů proběhlo úspěšně")) + nl
                + Format(_(QStringLiteral("Celkový počet terminálů do kterých bylo nastaveno menu %d .")), { processed }));
            break;
        case 6:
            n.setFinalMessage(_(QStringLiteral("Aktualizace objednávek burzy v terminálech proběhla úspěšně")) + nl
                + Format(_(QStringLiteral("Celkový počet terminálů ve kterých byly aktualizovány objednávky burzy %d .")),
                    { processed }));
            break;
        default:
            break;
        }
    } else if (n.agentResult() == 1) {
        // Indexed by the task number, so the order must follow tasks 0 to 6: failures[4] is the
        // date and time text. A new task needs an entry here, a wider range check, a success
        // message and a case in executeTaskForTerminal().
        static const char* const failures[] = { "Při načítání objednávek z terminálů došlo k chybám!",
            "Při generování jídelníčku do objednávacích terminálů došlo k chybám!",
            "Při načítání výdejů jídla z terminálů došlo k chybám!",
            "Při generování (přípravě) výdeje do výdejních terminálů došlo k chybám!",
            "Při nastavení data a času do terminálů došlo k chybám!",
            "Při nastavení objednávacího menu do terminálů došlo k chybám!",
            "Při aktualizaci objednávek burzy v terminálech došlo k chybám!" };
        n.setFinalMessage(_(QString::fromUtf8(failures[task])));
    }
}

// Repeats the whole task until an attempt succeeds or the repeats are used up. With repeatCount 2,
// attempts 1 and 2 may be followed by another and attempt 3 is the last; with 0 there is exactly
// one. An Exception counts as a failed attempt, while a std::exception of another type goes on to
// execute() and ends the run for the remaining terminals too.
void TTerminalAgentApplication::executeTaskForTerminal(TADOConnection* connection, int index,
    int& generatedOrderCount, int& generatedIDMediumCount, int& totalRecordCount,
    TMenuItemMappingList* menuItemMappingList, TTerminalPropertiesInfoList* termPropInfoList)
{
    TAgentStatusNotificator& n = statusNotificator();
    const QString code = termPropInfoList->getPropertiesItems(index)->terminalID;
    const int task = taskNumber();
    // Holds the result left by the replay and by earlier terminals. Each attempt starts from it,
    // so an error in this terminal's first attempt is forgotten when a later one succeeds, while
    // another terminal's error stays.
    const int remembered = n.agentResult();
    int attempts = 0;
    bool ok = false;
    do {
        n.setAgentResult(remembered);
        ok = true;
        try {
            // Only a repeat waits; with no delay set it starts at once and without the log line.
            // The option is in seconds and msleep() takes milliseconds, so 5 becomes 5000. The
            // wait also holds up the later terminals, which are handled in sequence.
            if (attempts > 0 && repeatDelay() > 0) {
                QThread::msleep(unsigned(repeatDelay()) * 1000u);
                n.addToLog(QString());
                n.addToLog(nowText() + QStringLiteral(" - ") + _(QStringLiteral("Spuštěno opakování úlohy pro terminál:"))
                    + QLatin1Char(' ') + code);
            }
            ++attempts;
            // Each attempt gets a new job, which is destroyed at the end of the try block, so a
            // repeat does not go on with the job that failed.
            TOffLineTerminal job(connection, applicationID(), userName(), code, termPropInfoList, GLogDir());
            TAgentStatusNotificator* sn = &n;
            switch (task) {
            case 0:
                // The call stands left of && because with ok first, a false from one step would
                // skip the later ones. As written, the remaining steps still run and the attempt
                // still fails; only an exception cuts the sequence short.
                ok = job.readLogMessagesFromTerminal(false, sn) && ok;
                ok = job.readOrdersFromTerminal(false, menuItemMappingList, totalRecordCount, sn) && ok;
                break;
            case 1:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                // Orders are read before new settings are generated; tasks 3 and 5 likewise read
                // the terminal's records before writing to it.
                ok = job.readOrdersFromTerminal(true, menuItemMappingList, totalRecordCount, sn) && ok;
                ok = job.generateOrderTerminalSettings(sn, generatedIDMediumCount) && ok;
                break;
            case 2:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                ok = job.readDispenseRecordsFromTerminal(false, menuItemMappingList, totalRecordCount, sn) && ok;
                break;
            case 3:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                ok = job.readDispenseRecordsFromTerminal(true, menuItemMappingList, totalRecordCount, sn) && ok;
                ok = job.generateDispenseTerminalSettings(sn, generatedIDMediumCount, generatedOrderCount) && ok;
                break;
            case 4:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                ok = job.setCurrentDateTime(sn) && ok;
                break;
            case 5:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                ok = job.readOrdersFromTerminal(false, menuItemMappingList, totalRecordCount, sn) && ok;
                ok = job.setOrderMenu(sn) && ok;
                break;
            case 6:
                ok = job.readLogMessagesFromTerminal(true, sn) && ok;
                ok = job.updateExchangeOrders(sn) && ok;
                break;
            default:
                break;
            }
        } catch (const Exception& e) {
            n.setAgentResult(1);
            n.addToLog(QString());
            n.addToLog(_(QStringLiteral("Chyba při provedení úlohy pro terminál:")) + QLatin1Char(' ') + code);
            n.addToLog(e.Message());
            ok = false;
        }
    } while (!ok && attempts <= repeatCount());
    if (ok) {
        n.addToLog(QString());
        n.addToLog(nowText() + QStringLiteral(" - ")
            + Format(_(QStringLiteral("Úloha pro terminál: %s provedena úspěšně.")), { code }));
        n.addToLog(QString());
    }
}

// The callback creates the agent from the two values the framework passes in, lets prepare adjust
// it and hands over ownership. The test for prepare is needed because the default argument is an
// empty function, and calling one throws std::bad_function_call.
int RunTerminalAgent(int argc, char** argv, const std::function<void(TTerminalAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, QStringLiteral("Refekta terminal agent"),
        [&](const QString& applicationID, const QString& ccfFileName) {
            auto agent = std::make_unique<TTerminalAgentApplication>(applicationID, ccfFileName);
            if (prepare)
                prepare(*agent);
            return agent;
        });
}
