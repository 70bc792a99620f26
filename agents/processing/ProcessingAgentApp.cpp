/*
 * Settles canteen meals month by month. execute() opens the connection, finds the first open
 * period, logs months that have no period row, and then calls settlePeriod() for each period from
 * that one on, in date order. settlePeriod() picks the employments and passes them one at a time
 * to TMgr_UctovaniStravy, which adds its error texts to a list. Errors come back through the
 * errorsFound reference and as result 1 on the status notificator, from which execute() chooses
 * the final message. Periods and employments are read into vectors first, so neither of those
 * queries is open while settlements run.
 */
#include "agents/processing/ProcessingAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <optional>
#include <vector>

namespace {

// Bound to the aplikace column, so that only this application's rows of Obdobi are settled.
const QString kAplikace = QStringLiteral("REFEKTA");
const QString kCRLF = QStringLiteral("\r\n");

// One row of PracovniPomer in memory; zero in ukonceni stands for a null DatumUkonceni, an
// employment without an end.
struct TPracovniPomer {
    QString rc, osobniCislo;
    TDateTime nastup = 0, ukonceni = 0;
};

// The golden month test looks for the heading and the joined texts as one CRLF-separated run, so a
// change of wording or separator here breaks it.
void logErrors(TAgentStatusNotificator& n, const QStringList& errors)
{
    n.addToLog(QString());
    n.addToLog(QStringLiteral("Chyby při vyúčtování stravy."));
    n.addToLog(errors.join(kCRLF));
}

} // namespace

QString TProcessingAgentApplication::getHelpText() const
{
    return _(QStringLiteral("Agent pro vyúčtování refekty.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion()
        + QStringLiteral("\r\n\r\n") + QStringLiteral("Refekta_Agent_Processing.exe ") + _(QStringLiteral("<úloha>"))
        + QStringLiteral("\r\n\r\n") + _(QStringLiteral("<úloha>  - Určuje typ provedené úlohy:")) + kCRLF
        + QStringLiteral("\t\t") + _(QStringLiteral("0 - Kompletní vyúčtování refekty.")) + kCRLF
        + QStringLiteral("-RC:") + _(QStringLiteral("<rodné číslo>")) + QLatin1Char('\t')
        + _(QStringLiteral("- Rodné číslo strávníka, pro kterého bude provedena úloha.")) + QStringLiteral("\r\n\r\n")
        + _(QStringLiteral("Ostatní volby:")) + QStringLiteral("\r\n\r\n") + TAbstractAgentApplication::getHelpText();
}

void TProcessingAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    try {
        // Only task 0 is accepted; another number throws before a connection is made, and the
        // handler below turns it into a log entry and result 1.
        if (taskNumber() != 0)
            throw Exception(_(QStringLiteral("Chybně zadáno číslo úlohy!")));
        // Owned by the try block: an exception destroys the connection before the handler runs,
        // while the explicit Close() is reached only on the normal path.
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        const QString rc = getCommandLineParameter(QStringLiteral("RC:"));
        bool errorsFound = false;
        // Zero is taken as no open period: nothing is checked or settled then, and errorsFound
        // stays false.
        const TDateTime start = Get_PocatekPrvnihoOtevrenehoObdobi(connection.get());
        if (start != 0) {
            // Months without a period row would never be charged: checked
            // once per run, across all employments.
            QStringList gaps;
            TMgr_UctovaniStravy::Create(connection.get())->KontrolaMesicuBezObdobi(gaps);
            if (!gaps.isEmpty()) {
                // Gaps mark the run as faulty but do not stop it; the periods that do exist are
                // still settled.
                errorsFound = true;
                logErrors(n, gaps);
            }
            std::vector<TDateTime> periods;
            {
                // Takes each period from the first open one on, without looking at Uzavreno again:
                // with a start of 1 March and rows for February, March and April, the list is
                // March, April. Ascending order matters because a prepaid month carries on the
                // balance of the row before it.
                auto q = OpenReadOnlyQuery(connection.get(),
                    QStringLiteral("select pocatekObdobi from Obdobi where (aplikace = :aplikace) and "
                                   "(pocatekObdobi >= %1) order by pocatekObdobi")
                        .arg(DB_DateToSQLConst(*connection, false, CutTime(start))),
                    { { "aplikace", kAplikace } });
                for (; !q->Eof(); q->Next())
                    periods.push_back(CutTime(q->FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime()));
            }
            for (TDateTime obdobi : periods)
                settlePeriod(connection.get(), obdobi, rc, errorsFound);
        }
        connection->Close();
        // An abort with errors found before it still reports the errors.
        if (errorsFound)
            n.setAgentResult(1);
        // A result other than 0 or 1 leaves the final message as it stands.
        switch (n.agentResult()) {
        case 0:
            n.setFinalMessage(_(QStringLiteral("Vyúčtování refekty proběhlo úspěšně.")));
            break;
        case 1:
            n.setFinalMessage(_(QStringLiteral("Při vyúčtování refekty došlo k chybám!")));
            break;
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

// Errors of one period are gathered and logged together at its end. errorsFound is set here but
// not cleared, so one faulty period marks the whole run.
void TProcessingAgentApplication::settlePeriod(
    TADOConnection* connection, TDateTime obdobi, const QString& rc, bool& errorsFound)
{
    TAgentStatusNotificator& n = statusNotificator();
    n.setProgressCurr(0);
    n.showStatus(3, true,
        QStringLiteral("Zpracování vyúčtování stravy za období: ")
            + DateOf(obdobi).toString(QStringLiteral("MM/yyyy")));
    n.setProgressMessage(QStringLiteral("Sestavování seznamu zaměstnanců pro výpočet..."));
    // Hides the status on every way out, exceptions included.
    struct THide {
        TAgentStatusNotificator& n;
        ~THide() { n.hideStatus(); }
    } hide { n };

    QStringList errors;
    auto mgr = TMgr_UctovaniStravy::Create(connection);
    std::vector<TPracovniPomer> employments;
    {
        QString sql = QStringLiteral("select RC, OsobniCislo, DatumNastupu, DatumUkonceni from PracovniPomer");
        TQueryParams params;
        if (!rc.isEmpty()) {
            // With -RC: the choice depends on today, not on obdobi. On 20 March an employment that
            // begins that day is left out, and one that ends that day is still taken. The single
            // arg() call fills both %1 places, while RC is bound as a parameter.
            const QString today = DB_DateToSQLConst(*connection, false, Date());
            sql += QStringLiteral(" where (RC = :RC) and (DatumNastupu < %1) and ((DatumUkonceni is null) or "
                                  "(DatumUkonceni >= %1))")
                       .arg(today);
            params.emplace_back(QStringLiteral("RC"), rc);
        }
        sql += QStringLiteral(" order by OsobniCislo");
        auto q = OpenReadOnlyQuery(connection, sql, params);
        for (; !q->Eof(); q->Next()) {
            const TField& end = q->FieldByName(QStringLiteral("DatumUkonceni"));
            employments.push_back({ q->FieldByName(QStringLiteral("RC")).AsString(),
                q->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                CutTime(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()),
                end.IsNull() ? TDateTime(0) : CutTime(end.AsDateTime()) });
        }
    }
    n.setProgressMax(int(employments.size()));
    // Given to the manager before the loop, so the settlements of a period have one object in
    // common; a new one per period keeps its contents from passing into the next month.
    mgr->sdilenaData = std::make_shared<TMgr_UctovaniStravy_PracovniPomer::TSdilenaData>();
    // Built only when all employments are run; with -RC: the query has already chosen, and the
    // LzeUctovatPP() check is passed over.
    std::optional<TMgr_UctovaniStravy::TUctovanePracovniPomery> concerned;
    if (rc.isEmpty())
        concerned.emplace(connection, obdobi);
    for (const TPracovniPomer& pp : employments) {
        // Asked before the settlement, so a stop falls between two employments and not within one;
        // errors gathered so far are still logged below. Employments skipped afterwards count as
        // progress too.
        if (n.step(1))
            break;
        n.setProgressMessage(_(QStringLiteral("Zaměstnanec:")) + QLatin1Char(' ') + pp.osobniCislo);
        if (concerned && !concerned->LzeUctovatPP(pp.rc, pp.osobniCislo, pp.nastup, pp.ukonceni))
            continue;
        mgr->Vyuctovani_PracovniPomer_Obdobi(pp.rc, pp.osobniCislo, pp.nastup, obdobi, errors);
    }
    if (!errors.isEmpty()) {
        errorsFound = true;
        n.setAgentResult(1);
        logErrors(n, errors);
    }
}

// The factory calls prepare on the finished agent before ownership passes to the launcher, so a
// caller may note its address; an empty prepare is skipped.
int RunProcessingAgent(int argc, char** argv, const std::function<void(TProcessingAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, QStringLiteral("REFEKTA processing agent"),
        [&](const QString& applicationID, const QString& ccfFileName) {
            auto agent = std::make_unique<TProcessingAgentApplication>(applicationID, ccfFileName);
            if (prepare)
                prepare(*agent);
            return agent;
        });
}
