/*
 * Writes and deletes the rows of PrirazeniKarty and tells whether a card is free for a period.
 * Both writers take one path: assignmentModule screens the key, the table right is checked, and
 * executeLogged runs the statement with the values from assignmentValues. The overlap test stands
 * outside that path, so AddIDMedium inserts what it is given. In the date arithmetic 0 marks an
 * open end.
 */
#include "domain/persons/U_PrirazeniIDMedia.h"

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace {

const QString kTable = QStringLiteral("PrirazeniKarty");

QString tableTitle(TAbstractDataModule& dm)
{
    return dm.structure ? dm.structure->getTableTitle(kTable) : kTable;
}

TDateTime fieldDate(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

// Runs the statement with the log description; a failure is shown with
// its cause and not raised.
void executeLogged(TAbstractDataModule& dm, const QString& sql, const QVariantList& values, const QString& description,
    const QString& failure)
{
    TWaitCursor hourglass;
    try {
        dm.Connection->Execute(sql, values);
    } catch (const std::exception& e) {
        // A failure while logging is swallowed, so that the user still gets the box below with the
        // cause of the first error.
        try {
            dm.DBLogExecuteError(sql, QString::fromUtf8(e.what()), description);
        } catch (...) {
        }
        ErrorMsg(failure + QStringLiteral("\r") + QString::fromUtf8(e.what()));
        return;
    }
    dm.DBLogExecute(sql, description);
}

// The data module for a change of an assignment, none when the person or
// the card is not named.
TAbstractDataModule* assignmentModule(const QString& RC, const QString& KodKarty)
{
    if (RC.isEmpty() || KodKarty.isEmpty())
        return nullptr;
    return MainDataModule();
}

// RC, OsobniCislo, DatumNastupu, KodKarty and DatumPrideleni of an
// assignment, bound in this order.
QVariantList assignmentValues(TADOConnection& c, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    const QString& KodKarty, TDateTime DatumPrirazeni)
{
    // DatumNastupu is cut to its day, while the start of the assignment keeps its time of day.
    // Both statements below list their placeholders in this order, so a change here has to be made
    // in both.
    return { RC, OsobniCislo, c.bindValue(DateOf(DatumNastupu)), KodKarty,
        c.bindValue(QDateTimeFromDateTime(DatumPrirazeni)) };
}

} // namespace

void AddIDMedium(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
    TDateTime DatumPrirazeni)
{
    TAbstractDataModule* dm = assignmentModule(RC, KodKarty);
    if (!dm)
        return;
    if (dm->security && !dm->security->getRightTableInsert(kTable))
        throw Exception(
            Format(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { tableTitle(*dm) }));
    // The default is set before the values are built; otherwise 0 itself would be bound as the
    // start.
    if (DatumPrirazeni == 0)
        DatumPrirazeni = Date();
    executeLogged(*dm,
        QStringLiteral("INSERT INTO PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni, "
                       "Primarni) VALUES (?, ?, ?, ?, ?, 0)"),
        assignmentValues(*dm->Connection, RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrirazeni),
        QStringLiteral("Přiřazení ID média"), QStringLiteral("Chyba při vkládání ID média!"));
}

void RemoveIDMedium(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
    TDateTime DatumPrirazeni)
{
    TAbstractDataModule* dm = assignmentModule(RC, KodKarty);
    if (!dm)
        return;
    if (dm->security && !dm->security->getRightTableDelete(kTable))
        throw Exception(
            Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { tableTitle(*dm) }));
    // DatumPrideleni is compared whole, so the caller passes the start exactly as stored; 0 is not
    // replaced by today here.
    executeLogged(*dm,
        QStringLiteral("DELETE FROM PrirazeniKarty WHERE RC = ? AND OsobniCislo = ? AND DatumNastupu = ? AND "
                       "KodKarty = ? AND DatumPrideleni = ?"),
        assignmentValues(*dm->Connection, RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrirazeni),
        QStringLiteral("Odebrání ID Média"), QStringLiteral("Chyba při mazání ID média!"));
}

// With A = 10 and R = 20, a card held from 5 to 10 is free, since V > A fails, and one assigned
// from 20 is free, since P < R fails. One held from 5 to 25 is caught by the last term, as it
// encloses the period. With R = 0 the period never ends, so a later start such as P = 12 overlaps
// even if that assignment has its own return date.
bool AssignmentOverlaps(TDateTime P, TDateTime V, TDateTime A, TDateTime R)
{
    const bool held = V == 0;
    if (R == 0)
        return P >= A || (P < A && held) || (!held && V > A);
    return (A <= P && P < R) || (P < A && held) || (!held && V > A && V <= R) || (!held && P <= A && V >= R);
}

bool CardAssignmentOverlaps(TADOConnection& connection, const QString& KodKarty, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime excludedStart, TDateTime A, TDateTime R)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().setText(QStringLiteral("select RC, OsobniCislo, DatumNastupu, DatumPrideleni, DatumVraceni "
                                   "from PrirazeniKarty where KodKarty = :KodKarty"));
    q.Parameters().ParamByName(QStringLiteral("KodKarty")).Value = KodKarty;
    // The rows of every holder of the card are read, and the periods are compared here, so that
    // AssignmentOverlaps stays the one place with the rule.
    q.Open();
    const QDate entry = DateOf(DatumNastupu);
    for (; !q.Eof(); q.Next()) {
        const TDateTime P = fieldDate(q.FieldByName(QStringLiteral("DatumPrideleni")));
        const bool sameRelation = q.FieldByName(QStringLiteral("RC")).AsString() == RC
            && q.FieldByName(QStringLiteral("OsobniCislo")).AsString() == OsobniCislo
            && DateOf(fieldDate(q.FieldByName(QStringLiteral("DatumNastupu")))) == entry;
        // Leaves out the row being changed, which would otherwise collide with itself. With a
        // stored start of 5, the relation's row from 5 is skipped, but its row from 1 for the same
        // card is still tested. The start has to equal the stored value, time included.
        if (sameRelation && excludedStart != 0 && P == excludedStart)
            continue;
        if (AssignmentOverlaps(P, fieldDate(q.FieldByName(QStringLiteral("DatumVraceni"))), A, R))
            return true;
    }
    return false;
}

TDateTime LatestReturnOfCard(TADOConnection& connection, const QString& KodKarty)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().setText(QStringLiteral("select DatumVraceni from PrirazeniKarty where KodKarty = :KodKarty and "
                                   "DatumVraceni is not null"));
    q.Parameters().ParamByName(QStringLiteral("KodKarty")).Value = KodKarty;
    q.Open();
    // Starts from 0, which stays the result when the query finds no row. Open assignments are
    // filtered out, so a date returned here does not mean that the card is free now.
    TDateTime latest = 0;
    for (; !q.Eof(); q.Next())
        latest = std::max(latest, fieldDate(q.FieldByName(QStringLiteral("DatumVraceni"))));
    return latest;
}
