/*
 * Guarded writes to meal orders, and the transaction frame in which one diner's orders are
 * changed. The cancel and dispense updates carry their conditions in the WHERE clause and run
 * through ProvedStrezeneNaRadku, so the count of changed rows tells whether the order still
 * qualified. ZmenObjednavkyOsoby takes the employment's lock before it runs the caller's change,
 * and decides whether to commit, roll back or start again.
 */
#include "ZruseniObjednavky.h"

#include "platform/data/ADOConnection.h"
#include "database/DBPlatform.h"
#include "domain/accounting/ReadQuery.h"
#include "foundation/GDatutil.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "foundation/Exceptions.h"

namespace {

TZmenaObjednavekSeam& zmenaSeam()
{
    static TZmenaObjednavekSeam seam;
    return seam;
}

} // namespace

// Gives 0 both when no row matched and when another writer got there first, so callers that
// compare with 1 treat the two alike.
int ProvedStrezeneNaRadku(TADOConnection* connection, const QString& sql, const QVariantList& values)
{
    connection->BeginTrans();
    int rows = 0;
    try {
        rows = connection->Execute(sql, values);
    } catch (const Exception& e) {
        connection->RollbackTrans();
        if (ErrorKindOf(e) == TDBErrorKind::RecordChanged)
            return 0;
        throw;
    } catch (...) {
        connection->RollbackTrans();
        throw;
    }
    connection->CommitTrans();
    return rows;
}

bool ZrusNevydanouObjednavku(
    TADOConnection* connection, int IDObjednavky, TDateTime datumCasZruseni, const QVariant& stavVlozeniNaBurzu)
{
    QString sql = QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = ? WHERE (ID = ?) AND (DatumCasVydani IS "
                                 "NULL) AND (IDPuvodnihoOdberu IS NULL) AND (DatumCasZruseni IS NULL)");
    QVariantList values { QDateTimeFromDateTime(datumCasZruseni), IDObjednavky };
    if (!stavVlozeniNaBurzu.isNull()) {
        // A missing state counts as 0, so passing 0 matches both. The value is appended last
        // because its placeholder is the last one in the statement.
        sql += QStringLiteral(" AND (DatumCasVlozeniNaBurzu IS NOT NULL) AND (COALESCE(StavVlozeniNaBurzu, 0) = ?)");
        values << stavVlozeniNaBurzu.toInt();
    }
    return ProvedStrezeneNaRadku(connection, sql, values) == 1;
}

QString SQLZrusNevydaneObjednavkyVRozsahu()
{
    return QStringLiteral(
        "UPDATE ObjednaneJidlo SET DatumCasZruseni = :DatumCasZruseni WHERE (RC = :RC) AND (OsobniCislo = "
        ":OsobniCislo) AND (DatumNastupu = :DatumNastupu) AND (DatumCasVydani IS NULL) AND (IDPuvodnihoOdberu IS NULL) "
        "AND (DatumCasZruseni IS NULL) AND IDPolozkyJidelnicku IN (SELECT PolozkaJidelnicku.ID FROM PolozkaJidelnicku "
        "WHERE (PolozkaJidelnicku.Den >= :Od) AND (PolozkaJidelnicku.Den <= :Do))");
}

// Once this has set its two columns, the cancel guard no longer matches the order, and a cancelled
// order no longer matches here: only one of the two can succeed.
bool VydejNevydanouObjednavku(
    TADOConnection* connection, int IDObjednavky, TDateTime datumCasVydani, int IDPuvodnihoOdberu, bool mimoBurzu)
{
    QString sql = QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ?, IDPuvodnihoOdberu = ? WHERE (ID = ?) "
                                 "AND (DatumCasVydani IS NULL) AND (IDPuvodnihoOdberu IS NULL) AND (DatumCasZruseni "
                                 "IS NULL)");
    if (mimoBurzu)
        sql += QStringLiteral(" AND (DatumCasVlozeniNaBurzu IS NULL)");
    return ProvedStrezeneNaRadku(
               connection, sql, { QDateTimeFromDateTime(datumCasVydani), IDPuvodnihoOdberu, IDObjednavky })
        == 1;
}

// Firebird holds the row lock until the transaction ends, so the call belongs inside the
// transaction that makes the change.
void ZamkniPracovniPomer(TADOConnection* connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu)
{
    if (connection->Engine() != TDBEngine::Firebird)
        return;
    OpenReadOnlyQuery(connection,
        QStringLiteral("select RC from PracovniPomer where (RC = :RC) and (OsobniCislo = :OsobniCislo) and "
                       "(DatumNastupu = %1) with lock")
            .arg(DB_DateToSQLConst(*connection, false, CutTime(DatumNastupu))),
        { { QStringLiteral("RC"), RC }, { QStringLiteral("OsobniCislo"), OsobniCislo } });
}

void SetZmenaObjednavekSeam(TZmenaObjednavekSeam seam)
{
    zmenaSeam() = std::move(seam);
}

// zmena may run several times, so it must read its data afresh on each call and keep no results
// from an attempt that was rolled back.
bool ZmenObjednavkyOsoby(TADOConnection* connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, const std::function<bool()>& zmena)
{
    // Must be read before BeginTrans, after which a transaction is open in either case.
    const bool outermost = !connection->InTransaction();
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        connection->BeginTrans();
        bool hotovo = false;
        try {
            if (zmenaSeam())
                zmenaSeam()(QStringLiteral("zacatek"));
            ZamkniPracovniPomer(connection, RC, OsobniCislo, DatumNastupu);
            hotovo = zmena();
        } catch (const std::exception& e) {
            // A failure of the rollback itself is swallowed, so that the original error decides
            // what happens next and is the one passed on.
            try {
                connection->RollbackTrans();
            } catch (...) {
            }
            // Conflicts in attempts 1 to 19 start again; the one in attempt 20 is passed on, which
            // keeps the loop finite.
            if (!(outermost && connection->Engine() == TDBEngine::Firebird
                    && ErrorKindOf(e) == TDBErrorKind::RecordChanged && attempt < kAttempts))
                throw;
            continue;
        } catch (...) {
            try {
                connection->RollbackTrans();
            } catch (...) {
            }
            throw;
        }
        if (hotovo)
            connection->CommitTrans();
        else
            connection->RollbackTrans();
        return hotovo;
    }
}
