#include "ZruseniObjednavky.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"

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

bool ZrusNevydanouObjednavku(TADOConnection* connection, int IDObjednavky, TDateTime datumCasZruseni)
{
    return ProvedStrezeneNaRadku(connection,
               QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = ? WHERE (ID = ?) AND (DatumCasVydani IS "
                              "NULL) AND (IDPuvodnihoOdberu IS NULL) AND (DatumCasZruseni IS NULL)"),
               { QDateTimeFromDateTime(datumCasZruseni), IDObjednavky })
        == 1;
}
