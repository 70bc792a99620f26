/*
 * Replaces the rows of PristupovaSkupinaOsob with the divisions of one type and fills
 * PrirazeniOsobDoPristSkup with their members. SyncAccessGroups_Run drives delete, create and
 * assign in that order inside one transaction. Each step hands its SQL to executeLogged, which
 * runs it and then logs it. Nothing is kept here between calls; the tables carry the result of one
 * step to the next.
 */
#include "domain/persons/divisions/RozdeleniUtils.h"

#include "database/DBLog.h"
#include "platform/data/ADOConnection.h"

namespace {

void executeLogged(TADOConnection& connection, const QString& sql, const QString& applicationID,
    const QString& userName, const QString& description)
{
    connection.Execute(sql);
    // Reached after the statement has run, so a statement that throws leaves no log row.
    if (!applicationID.isEmpty() && !userName.isEmpty())
        WriteDBLogExecute(connection, applicationID, userName, sql, description);
}

} // namespace

void SyncAccessGroups_DeleteGroups(TADOConnection& connection, const QString& applicationID, const QString& userName)
{
    executeLogged(connection, QStringLiteral("DELETE FROM PristupovaSkupinaOsob"), applicationID, userName,
        QStringLiteral("Synchronizace přístupových skupin - zrušení skupin"));
}

void SyncAccessGroups_CreateFromDivisions(
    TADOConnection& connection, int divisionType, const QString& applicationID, const QString& userName)
{
    executeLogged(connection,
        QStringLiteral("INSERT INTO PristupovaSkupinaOsob (Kod, Popis) SELECT Kod, Popis FROM Rozdeleni "
                       "WHERE KodTypuRozdeleni = %1")
            .arg(divisionType),
        applicationID, userName, QStringLiteral("Synchronizace přístupových skupin - vytvoření skupin"));
}

QString SyncAccessGroups_AssignPersonsSQL(TConnectedDatabaseType db, int divisionType, bool applyHierarchy)
{
    // Both selects below must deliver their columns in this order, since INSERT ... SELECT pairs
    // them by position.
    const QString insert = QStringLiteral(
        "INSERT INTO PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo) ");
    if (!applyHierarchy)
        return insert
            + QStringLiteral("SELECT Rozdeleni, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo "
                             "FROM RozdeleniOsob WHERE KodTypuRozdeleni = %1")
                  .arg(divisionType);
    // MAX alone ignores empty ends: a person still open-ended in a subdivision
    // would drop out of the group on the day an ended membership ends.
    const QString end = db == cdtAccess
        ? QStringLiteral("IIF(COUNT(*) > COUNT(R.PlatnostDo), NULL, MAX(R.PlatnostDo))")
        : QStringLiteral("CASE WHEN COUNT(*) > COUNT(R.PlatnostDo) THEN NULL ELSE MAX(R.PlatnostDo) END");
    // With ends of 30 June and NULL, COUNT(*) is 2 and COUNT(R.PlatnostDo) is 1, so the merged end
    // is NULL; with 30 June and 31 August both counts are 2 and MAX gives 31 August. The join
    // reads the group table, so the groups must be created first. Members come through the pairs
    // in HierarchieRozdeleni, whose subordinate side may be of another type.
    return insert
        + QStringLiteral("SELECT S.Kod, R.RC, R.OsobniCislo, R.DatumNastupu, R.PlatnostOd, %2 "
                         "FROM PristupovaSkupinaOsob S, HierarchieRozdeleni H, RozdeleniOsob R "
                         "WHERE H.TypNadrazene = %1 AND H.KodNadrazene = S.Kod "
                         "AND R.KodTypuRozdeleni = H.TypPodrizene AND R.Rozdeleni = H.KodPodrizene "
                         "GROUP BY S.Kod, R.RC, R.OsobniCislo, R.DatumNastupu, R.PlatnostOd")
              .arg(divisionType)
              .arg(end);
}

void SyncAccessGroups_AssignPersons(TADOConnection& connection, int divisionType, const QString& applicationID,
    const QString& userName, bool applyHierarchy)
{
    executeLogged(connection,
        SyncAccessGroups_AssignPersonsSQL(GetConnectedDatabaseType(connection), divisionType, applyHierarchy),
        applicationID, userName, QStringLiteral("Synchronizace přístupových skupin"));
}

void SyncAccessGroups_Run(TADOConnection& connection, int divisionType, const QString& applicationID,
    const QString& userName, bool applyHierarchy, const std::function<void(int step)>& beforeStep)
{
    auto step = [&](int n) {
        if (beforeStep)
            beforeStep(n);
    };
    // Begun outside the try, so a failed start does not lead to a rollback.
    connection.BeginTrans();
    try {
        // The callback runs inside the try: if it throws, the steps already done are rolled back
        // too.
        step(1);
        SyncAccessGroups_DeleteGroups(connection, applicationID, userName);
        step(2);
        SyncAccessGroups_CreateFromDivisions(connection, divisionType, applicationID, userName);
        step(3);
        SyncAccessGroups_AssignPersons(connection, divisionType, applicationID, userName, applyHierarchy);
        connection.CommitTrans();
    } catch (...) {
        connection.RollbackTrans();
        throw;
    }
}
