/*
 * Writes the SQL for the cards and divisions valid on a given day, and sorts a card code by
 * whether the first of these lists contains it. The day goes into the text as a literal from
 * DB_DateToSQLConst, while the code is bound as a parameter. ClassifyReadMedium wraps the text of
 * FreeMediaSQL, so the list and the check share one definition of a free card.
 */
#include "domain/persons/OsobaPruvodceDotazy.h"

#include "database/DBPlatform.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QStringList>

// The end dates are exclusive: a card returned on the 10th is free on the 10th. A filled
// ZpusobVyrazeni rules the card out even when DatumVyrazeni is still ahead.
QString FreeMediaSQL(TADOConnection& connection, TDateTime day)
{
    const QString d = DB_DateToSQLConst(connection, false, day);
    return QStringList { QStringLiteral("select * from Karta"),
        QStringLiteral("where ((Blokovana = 0) or (Blokovana is null)) and"),
        QStringLiteral("      (ZpusobVyrazeni is null) and"),
        QStringLiteral("      ((DatumVyrazeni is null) or (DatumVyrazeni > ") + d + QStringLiteral(")) and"),
        QStringLiteral("      (not exists (select P.KodKarty"),
        QStringLiteral("                   from PrirazeniKarty P"),
        QStringLiteral("                   where (P.KodKarty = Karta.Kod) and"),
        QStringLiteral("                         ((P.DatumVraceni is null) or (P.DatumVraceni > ") + d
            + QStringLiteral("))"),
        QStringLiteral("       ))"), QStringLiteral("order by OznaceniMedia") }
        .join(QLatin1Char('\n'));
}

// The text ends inside the where clause and has no order by, so a further "and" can follow it.
QString DivisionsOnDaySQL(TADOConnection& connection, int type, TDateTime day)
{
    const QString d = DB_DateToSQLConst(connection, false, day);
    return QStringList { QStringLiteral("select * from Rozdeleni"),
        QStringLiteral("where (KodTypuRozdeleni = %1) and").arg(type),
        QStringLiteral("      (DatumVytvoreni <= ") + d + QStringLiteral(") and"),
        QStringLiteral("      ((DatumZruseni is null) or (DatumZruseni > ") + d + QStringLiteral("))") }
        .join(QLatin1Char('\n'));
}

TReadMedium ClassifyReadMedium(TADOConnection& connection, const QString& code, TDateTime day)
{
    if (code.isEmpty())
        return TReadMedium::None;
    TADOQuery free;
    free.setConnection(&connection);
    free.CursorType = ctOpenForwardOnly;
    free.LockType = ltReadOnly;
    // SQL Server, for one, rejects order by in a derived table. The removed text must match the
    // last line of FreeMediaSQL exactly, line break included.
    free.SQL().setText(QStringLiteral("select Kod from (%1) F where Kod = :kod")
                           .arg(FreeMediaSQL(connection, day).remove(QStringLiteral("\norder by OznaceniMedia"))));
    free.Parameters().ParamByName(QStringLiteral("kod")).Value = code;
    free.Open();
    if (!free.Eof())
        return TReadMedium::Free;
    // Held therefore also covers blocked and discarded cards, not just assigned ones.
    TADOQuery known;
    known.setConnection(&connection);
    known.CursorType = ctOpenForwardOnly;
    known.LockType = ltReadOnly;
    known.SQL().setText(QStringLiteral("select Kod from Karta where Kod = :kod"));
    known.Parameters().ParamByName(QStringLiteral("kod")).Value = code;
    known.Open();
    return known.Eof() ? TReadMedium::Unknown : TReadMedium::Held;
}
