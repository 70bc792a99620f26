/*
 * Copies divisions and their members from one division type to another inside the database.
 * execute() checks the task and the types, connects and calls runTask(): task 0 hands the work to
 * SyncAccessGroups_Run, while tasks 1 and 2 build a list of SQL statements that runStatements()
 * executes in one transaction. In those lists the order matters: deletions come before insertions,
 * and members are inserted last, once their divisions exist. runTask() logs failures and sets the
 * notificator's agent result, from which execute() chooses the final message.
 */
#include "agents/utils/UtilsAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "domain/persons/divisions/RozdeleniUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"

#include <vector>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("REFEKTA Utils Agent");
// The groups of persons are the divisions of this type.
constexpr int kPersonGroups = 7;

// Gives -1 for a missing option. execute() treats -1 as invalid, so a typed -1 is refused in the
// same way.
int typeOption(const TUtilsAgentApplication& agent, const QString& name)
{
    const QString value = agent.getCommandLineParameter(name);
    if (value.isEmpty())
        return -1;
    try {
        return StrToInt(value);
    } catch (const EConvertError& e) {
        // Puts the option's name in front of the conversion error: -subDivType:abc is reported
        // with "-subDivType:" on the first line and the reason on the next.
        throw EConvertError(Format(_(QStringLiteral("Neplatná hodnota parametru: %s !")), { QLatin1Char('-') + name })
            + kCRLF + e.Message());
    }
}

[[noreturn]] void invalidOption(const QString& option)
{
    throw Exception(Format(_(QStringLiteral("Neplatná hodnota parametru: %s !")), { option }));
}

// t2 matters only for task 2, whose text names the destination first, hence t2 before t1. For
// tasks 0 and 1 it is -1 and unused.
QString successText(int task, int t1, int t2)
{
    switch (task) {
    case 0:
        return Format(
            _(QStringLiteral("Synchronizace skupin osob pro zabezpečení v aplikaci podle typu rozdělení: %d proběhla úspěšně.")),
            { t1 });
    case 1:
        return Format(_(QStringLiteral("Synchronizace skupin osob podle typu rozdělení: %d proběhla úspěšně.")), { t1 });
    default:
        return Format(
            _(QStringLiteral("Synchronizace cílového typu rozdělení: %d podle zdrojového typu rozdělení: %d proběhla úspěšně.")),
            { t2, t1 });
    }
}

// Used twice for one failure: runTask() logs it above the reason, and execute() sets it as the
// final message.
QString errorText(int task, int t1, int t2)
{
    switch (task) {
    case 0:
        return Format(
            _(QStringLiteral("Při synchronizaci skupin osob pro zabezpečení v aplikaci podle typu rozdělení: %d došlo k chybám!")),
            { t1 });
    case 1:
        return Format(_(QStringLiteral("Při synchronizaci skupin osob podle typu rozdělení: %d došlo k chybám!")), { t1 });
    default:
        return Format(
            _(QStringLiteral("Při synchronizaci cílového typu rozdělení: %d  zdrojového typu rozdělení: %d došlo k chybám!")),
            { t2, t1 });
    }
}

// "the code is one of L" with one bound value per code, the comparisons
// joined by OR; empty without L.
QString inList(const QString& column, const QStringList& codes, QVariantList& values)
{
    if (codes.isEmpty())
        return QString();
    QStringList terms;
    for (const QString& code : codes) {
        // For z.Kod and the codes A and B the result is " AND (z.Kod = ? OR z.Kod = ?)", with A
        // and B appended to values. Call it when values already holds what is bound before this
        // place in the statement. The brackets keep the OR from loosening the other conditions.
        terms << column + QStringLiteral(" = ?");
        values << code;
    }
    return QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// A division of type ? with the code of the outer row's column, taking part
// in synchronisation: an empty flag does not compare, so it stays out.
QString synchronisedDivision(const QString& codeColumn)
{
    // Holds one placeholder, the type, which the caller must bind at this place. codeColumn has to
    // be qualified with a table name or alias other than r, or it could be taken for a column of
    // the inner Rozdeleni.
    return QStringLiteral("EXISTS (SELECT 1 FROM Rozdeleni r WHERE r.KodTypuRozdeleni = ? AND r.Kod = ")
        + codeColumn + QStringLiteral(" AND r.Nesynchronizovat <> 1)");
}

// values follow the order of the question marks in sql, one for each.
struct TStatement {
    QString progressMessage;
    QString sql;
    QVariantList values;
};

} // namespace

int TUtilsAgentApplication::subdivisionType() const
{
    return typeOption(*this, QStringLiteral("subDivType:"));
}

int TUtilsAgentApplication::dstSubdivisionType() const
{
    return typeOption(*this, QStringLiteral("dstSubDivType:"));
}

QStringList TUtilsAgentApplication::srcSubdivisionList() const
{
    // Empty parts are dropped: "A;;B;" gives A and B, and a missing option an empty list, which
    // stands for all source divisions.
    return getCommandLineParameter(QStringLiteral("srcSubDivList:")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString TUtilsAgentApplication::dstSubdivision() const
{
    return getCommandLineParameter(QStringLiteral("dstSubDiv:"));
}

QString TUtilsAgentApplication::getHelpText() const
{
    const QString type = _(QStringLiteral("<typ rozdělení>"));
    const QString list = _(QStringLiteral("<seznam rozdělení>"));
    const QString division = _(QStringLiteral("<rozdělení>"));
    const QString fourTabs = QStringLiteral("\t\t\t\t");
    return _(QStringLiteral("Pomocný agent Refekty.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion()
        + QStringLiteral("\r\n\r\n") + QStringLiteral("Refekta_Agent_Utils.exe ") + _(QStringLiteral("<úloha>"))
        + QStringLiteral(" -subDivType:") + type + QStringLiteral(" [") + QStringLiteral("-srcSubDivList:") + list
        + QStringLiteral("]") + QStringLiteral(" [") + QStringLiteral("-dstSubDivType:") + type
        + QStringLiteral(" [") + QStringLiteral("-dstSubDiv:") + division + QStringLiteral("]]")
        + QStringLiteral(" [... ") + _(QStringLiteral("ostatní volby")) + QStringLiteral("]")
        + QStringLiteral("\r\n\r\n") + _(QStringLiteral("<úloha>  - Určuje typ provedené úlohy:")) + kCRLF
        + QLatin1Char('\t')
        + _(QStringLiteral("0 - Synchronizace skupin osob pro zabezpečení v aplikaci podle rozdělení.")) + kCRLF
        + QLatin1Char('\t') + _(QStringLiteral("1 - Synchronizace skupin osob podle rozdělení.")) + kCRLF
        + QLatin1Char('\t') + _(QStringLiteral("2 - Synchronizace typu rozdělení podle jiného typu rozdělení."))
        + QStringLiteral("\r\n\r\n") + QStringLiteral("-subDivType:") + type + QStringLiteral("\t\t")
        + _(QStringLiteral("- Určuje kód zdrojového typu rozdělení pro které bude úloha provedena.")) + kCRLF
        + QStringLiteral("-srcSubDivList:") + list + QLatin1Char('\t')
        + _(QStringLiteral("- Určuje zdrojový seznam kódů rozdělení, oddělený středníkem, pro které bude úloha 2 provedena."))
        + kCRLF + fourTabs
        + _(QStringLiteral("  Pokud není zadán zdrojový seznam rozdělení, pak jsou všechna rozdělení zdrojového typu"))
        + kCRLF + fourTabs + _(QStringLiteral("  synchronizována do cílového typu.")) + kCRLF
        + QStringLiteral("-dstSubDivType:") + type + QLatin1Char('\t')
        + _(QStringLiteral("- Určuje kód cílového typu rozdělení pro které bude úloha 2 provedena.")) + kCRLF
        + QStringLiteral("-dstSubDiv:") + division + QStringLiteral("\t\t")
        + _(QStringLiteral("- Určuje kód cílového rozdělení pro které bude úloha 2 provedena.")) + kCRLF + fourTabs
        + _(QStringLiteral("  Pokud je dáno cílové rozdělení budou všichni členové zdrojových rozdělení přiřazeni na toto "
                           "cílové rozdělení."))
        + kCRLF + fourTabs
        + _(QStringLiteral("  Cílové rozdělení musí být předem vytvořeno a při synchronizaci se nemaže.")) + kCRLF
        + kCRLF + _(QStringLiteral("Ostatní volby:")) + QStringLiteral("\r\n\r\n")
        + TAbstractAgentApplication::getHelpText();
}

void TUtilsAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    try {
        // Options are checked before the connection is made, so a wrong call changes nothing in
        // the database.
        const int task = taskNumber();
        if (task < 0 || task > 2)
            throw Exception(_(QStringLiteral("Chybně zadáno číslo úlohy!")));
        const int t1 = subdivisionType();
        if (t1 == -1)
            invalidOption(QStringLiteral("-subDivType:"));
        int t2 = -1;
        if (task == 2) {
            t2 = dstSubdivisionType();
            if (t2 == -1)
                invalidOption(QStringLiteral("-dstSubDivType:"));
        }
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        // Catches its own failures and reports them through n, so the connection is closed either
        // way and the result is read afterwards.
        runTask(*connection, task, t1, t2);
        connection->Close();
        switch (n.agentResult()) {
        case 0:
            n.setFinalMessage(successText(task, t1, t2));
            break;
        case 1:
            n.setFinalMessage(errorText(task, t1, t2));
            break;
        // Any other result, such as an abort, gets no text here.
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

void TUtilsAgentApplication::runTask(TADOConnection& connection, int task, int t1, int t2)
{
    TAgentStatusNotificator& n = statusNotificator();
    struct THide {
        TAgentStatusNotificator& n;
        ~THide() { n.hideStatus(); }
    };
    try {
        switch (task) {
        case 0: {
            // Only task 0 shows its status here; tasks 1 and 2 do it in runStatements(), which
            // knows their first message.
            n.setProgressMessage(_(QStringLiteral("Rušení seznamu přístupových skupin...")));
            n.showStatus(2, false, kTitle);
            THide hide { n };
            syncAccessGroups(connection, t1);
            break;
        }
        case 1:
            syncPersonGroups(connection, t1);
            break;
        default:
            syncDivisionType(connection, t1, t2);
            break;
        }
    } catch (const Exception& e) {
        n.setAgentResult(1);
        n.addToLog(errorText(task, t1, t2));
        n.addToLog(e.Message());
    } catch (const std::exception& e) {
        n.setAgentResult(1);
        n.addToLog(errorText(task, t1, t2));
        n.addToLog(QString::fromLocal8Bit(e.what()));
    }
}

void TUtilsAgentApplication::syncAccessGroups(TADOConnection& connection, int t1)
{
    TAgentStatusNotificator& n = statusNotificator();
    // Without data-change logging: no application ID, no user.
    SyncAccessGroups_Run(connection, t1, QString(), QString(), false, [&](int step) {
        // runTask() has set the first message, so step 1 adds nothing; the later steps set their
        // own and advance the status by one.
        switch (step) {
        case 1:
            break; // shown before the status
        case 2:
            n.setProgressMessage(
                Format(_(QStringLiteral("Vytváření seznamu skupin osob pro zabezpečení v aplikaci podle rozdělení "
                                        "typu: %d ...")),
                    { t1 }));
            n.step(1);
            break;
        default:
            n.setProgressMessage(Format(_(QStringLiteral("Synchronizace přiřazení osob do skupin osob pro zabezpečení "
                                                         "v aplikaci podle rozdělení typu: %d ...")),
                { t1 }));
            n.step(1);
            break;
        }
    });
}

namespace {

// The statements of one task in one transaction: a failing one undoes the
// earlier ones, so a failure never leaves groups without their members.
void runStatements(TAgentStatusNotificator& n, TADOConnection& connection, const std::vector<TStatement>& statements)
{
    // Returns before the status is shown, as front() needs at least one statement.
    if (statements.empty())
        return;
    n.setProgressMessage(statements.front().progressMessage);
    n.showStatus(2, false, kTitle);
    // Hides the status on every way out. After a failure this happens only once the rollback below
    // is done.
    struct THide {
        TAgentStatusNotificator& n;
        ~THide() { n.hideStatus(); }
    } hide { n };
    // Stands outside the try, so a transaction that could not be started is not rolled back.
    connection.BeginTrans();
    try {
        for (size_t i = 0; i < statements.size(); ++i) {
            if (i > 0) {
                n.setProgressMessage(statements[i].progressMessage);
                n.step(1);
            }
            connection.Execute(statements[i].sql, statements[i].values);
        }
        connection.CommitTrans();
    } catch (...) {
        connection.RollbackTrans();
        throw;
    }
}

} // namespace

// Makes the groups mirror type t1. If the groups are A and B and the source has B and C, A goes
// with its members and permissions, C is added, and B and C get the members of the source. A group
// whose Nesynchronizovat is 1 or empty keeps its row, members and permissions throughout.
void TUtilsAgentApplication::syncPersonGroups(TADOConnection& connection, int t1)
{
    const int g = kPersonGroups;
    std::vector<TStatement> s;
    // Removes the members of groups that stay as well, since the last statement inserts them
    // afresh. The two g values are the type of the member rows and the type inside EXISTS.
    s.push_back({ _(QStringLiteral("Rušení členů skupin osob...")),
        QStringLiteral("DELETE FROM RozdeleniOsob WHERE KodTypuRozdeleni = ? AND ")
            + synchronisedDivision(QStringLiteral("RozdeleniOsob.Rozdeleni")),
        { g, g } });
    // Must come before the groups are deleted: EXISTS finds a permission's group through its row
    // in Rozdeleni, and once that is gone the permission would be left behind.
    s.push_back({ _(QStringLiteral("Rušení povolení přístupů skupin (které budou zrušeny) k terminálům")),
        QStringLiteral("DELETE FROM PovoleniPristupuRozdeleni WHERE TypRozdeleni = ? AND NOT EXISTS (SELECT 1 FROM "
                       "Rozdeleni z WHERE z.KodTypuRozdeleni = ? AND z.Kod = PovoleniPristupuRozdeleni.rozdeleni) AND ")
            + synchronisedDivision(QStringLiteral("PovoleniPristupuRozdeleni.rozdeleni")),
        { g, t1, g } });
    // A group that has a counterpart stays as it is, with its own Popis and dates.
    s.push_back({ _(QStringLiteral("Rušení skupin které nemají odpovídající protějšek ve zvoleném typu rozdělení")),
        QStringLiteral("DELETE FROM Rozdeleni WHERE KodTypuRozdeleni = ? AND Nesynchronizovat <> 1 AND NOT EXISTS "
                       "(SELECT 1 FROM Rozdeleni z WHERE z.KodTypuRozdeleni = ? AND z.Kod = Rozdeleni.Kod)"),
        { g, t1 } });
    // NOT EXISTS looks at the code alone, without the flag, so a group kept out of synchronisation
    // also blocks a second row with its code. New groups get 0 in Nesynchronizovat, so later runs
    // include them. The type is a constant and is written into the select list as text.
    s.push_back({ _(QStringLiteral("Vložení chbějících skupin které mají odpovídající protějšek ve zvoleném typu "
                                   "rozdělení")),
        QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, DatumZruseni, "
                       "Nesynchronizovat) SELECT %1, z.Kod, z.Popis, z.DatumVytvoreni, z.DatumZruseni, 0 FROM "
                       "Rozdeleni z WHERE z.KodTypuRozdeleni = ? AND NOT EXISTS (SELECT 1 FROM Rozdeleni r WHERE "
                       "r.KodTypuRozdeleni = ? AND r.Kod = z.Kod)")
            .arg(g),
        { t1, g } });
    // Runs last because its EXISTS has to find the groups inserted just before; otherwise new
    // groups would stay without members.
    s.push_back({ _(QStringLiteral("Vložení členů skupin polde členů zvoleného typu rozdělení")),
        QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, "
                       "PlatnostOd, PlatnostDo) SELECT %1, m.Rozdeleni, m.RC, m.OsobniCislo, m.DatumNastupu, "
                       "m.PlatnostOd, m.PlatnostDo FROM RozdeleniOsob m WHERE m.KodTypuRozdeleni = ? AND ")
                .arg(g)
            + synchronisedDivision(QStringLiteral("m.Rozdeleni")),
        { t1, g } });
    runStatements(statusNotificator(), connection, s);
}

void TUtilsAgentApplication::syncDivisionType(TADOConnection& connection, int t1, int t2)
{
    QStringList codes = srcSubdivisionList();
    codes.removeDuplicates();
    const QString d = dstSubdivision();
    // The destination type goes into the inserted rows' select lists, where
    // Firebird needs the type of a parameter.
    const QString t2Value = QStringLiteral("CAST(? AS SMALLINT)");
    std::vector<TStatement> s;
    {
        // One value per placeholder: the type of the member rows, the type inside EXISTS, and the
        // destination division when given. With -dstSubDiv: the other divisions of the type keep
        // their members.
        QVariantList values { t2, t2 };
        QString sql = QStringLiteral("DELETE FROM RozdeleniOsob WHERE KodTypuRozdeleni = ? AND ")
            + synchronisedDivision(QStringLiteral("RozdeleniOsob.Rozdeleni"));
        if (!d.isEmpty()) {
            sql += QStringLiteral(" AND Rozdeleni = ?");
            values << d;
        }
        s.push_back({ _(QStringLiteral("Rušení členů cílových rozdělení...")), sql, values });
    }
    // With a destination division the division rows are left alone and only members are handled.
    // Without one the division rows are matched to the source as well.
    if (d.isEmpty()) {
        {
            // The list restricts the inner SELECT, so a code outside it counts as having no
            // counterpart. With -srcSubDivList:A;B a synchronised destination division C is
            // deleted even if the source type has a C. The bracket closing EXISTS therefore comes
            // after inList().
            QVariantList values { t2, t1 };
            const QString sql
                = QStringLiteral("DELETE FROM Rozdeleni WHERE KodTypuRozdeleni = ? AND Nesynchronizovat <> 1 AND NOT "
                                 "EXISTS (SELECT 1 FROM Rozdeleni z WHERE z.KodTypuRozdeleni = ? AND z.Kod = "
                                 "Rozdeleni.Kod")
                + inList(QStringLiteral("z.Kod"), codes, values) + QLatin1Char(')');
            s.push_back({ _(QStringLiteral("Rušení rozdělení které nemají odpovídající protějšek ve zvoleném "
                                           "zdrojovém typu rozdělení")),
                sql, values });
        }
        {
            // The values must match the order of the question marks: t2 in the select list, t1,
            // the codes appended by inList(), and t2 again for NOT EXISTS. The last one can be
            // added only after inList().
            QVariantList values { t2, t1 };
            QString sql = QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, "
                                         "DatumZruseni, Nesynchronizovat) SELECT ")
                + t2Value
                + QStringLiteral(", z.Kod, z.Popis, z.DatumVytvoreni, z.DatumZruseni, 0 FROM Rozdeleni z WHERE "
                                 "z.KodTypuRozdeleni = ?")
                + inList(QStringLiteral("z.Kod"), codes, values);
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Rozdeleni r WHERE r.KodTypuRozdeleni = ? AND r.Kod "
                                  "= z.Kod)");
            values << t2;
            s.push_back({ _(QStringLiteral("Vložení chbějících rozdělení které mají odpovídající protějšek ve "
                                           "zvoleném zdrojovém typu rozdělení")),
                sql, values });
        }
    }
    {
        const QString message
            = _(QStringLiteral("Vložení členů rozdělení polde členů zvoleného zdrojového typu rozdělení"));
        const QString columns = QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, "
                                               "OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo) ");
        if (!d.isEmpty()) {
            // Here the order is t2, d, t1 and then the codes. DISTINCT is needed because all
            // source divisions end in one: a person who is in A and B with the same employment and
            // dates would otherwise be inserted twice.
            QVariantList values { t2, d, t1 };
            const QString sql = columns + QStringLiteral("SELECT DISTINCT ") + t2Value
                + QStringLiteral(", CAST(? AS VARCHAR(30)), m.RC, m.OsobniCislo, m.DatumNastupu, m.PlatnostOd, "
                                 "m.PlatnostDo FROM RozdeleniOsob m WHERE m.KodTypuRozdeleni = ?")
                + inList(QStringLiteral("m.Rozdeleni"), codes, values);
            s.push_back({ message, sql, values });
        } else {
            // Divisions keep their codes here, and the listed codes are bound between t1 and the
            // t2 of EXISTS. That condition leaves out members of divisions that do not take part
            // in synchronisation in the destination.
            QVariantList values { t2, t1 };
            QString sql = columns + QStringLiteral("SELECT ") + t2Value
                + QStringLiteral(", m.Rozdeleni, m.RC, m.OsobniCislo, m.DatumNastupu, m.PlatnostOd, m.PlatnostDo "
                                 "FROM RozdeleniOsob m WHERE m.KodTypuRozdeleni = ?")
                + inList(QStringLiteral("m.Rozdeleni"), codes, values) + QStringLiteral(" AND ")
                + synchronisedDivision(QStringLiteral("m.Rozdeleni"));
            values << t2;
            s.push_back({ message, sql, values });
        }
    }
    // The statements are only collected up to here; the database is changed in this call alone.
    runStatements(statusNotificator(), connection, s);
}

int RunUtilsAgent(int argc, char** argv, const std::function<void(TUtilsAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, kTitle, [&](const QString& applicationID, const QString& ccfFileName) {
        auto agent = std::make_unique<TUtilsAgentApplication>(applicationID, ccfFileName);
        if (prepare)
            prepare(*agent);
        return agent;
    });
}
