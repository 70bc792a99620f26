#pragma once

// The one way an order is cancelled: a single guarded statement, so that no
// writer cancels a meal that was dispensed, taken over or cancelled after it
// read the order.

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QVariant>

#include <functional>

class TADOConnection;

// Sets DatumCasZruseni of the order only while DatumCasVydani,
// IDPuvodnihoOdberu and DatumCasZruseni are empty, in a savepoint of the
// caller's transaction (or a transaction of its own). False when the order no
// longer qualifies: no row changed, or (Firebird) an update conflict with a
// writer that changed the row meanwhile; the savepoint is then rolled back and
// the caller's transaction goes on. Other errors pass on.
// With stavVlozeniNaBurzu the order must also still be offered on the
// exchange in that state: a take-over cancels only the offer it read.
bool ZrusNevydanouObjednavku(
    TADOConnection* connection, int IDObjednavky, TDateTime datumCasZruseni, const QVariant& stavVlozeniNaBurzu = {});

// The one statement that cancels an employment's orders of the menu days
// from :Od to :Do under the same guard: an order already cancelled,
// dispensed or linked to a pick-up stays as it is. Parameters
// :DatumCasZruseni, :RC, :OsobniCislo, :DatumNastupu, :Od, :Do.
QString SQLZrusNevydaneObjednavkyVRozsahu();

// The one way an order is marked dispensed by a pick-up: sets DatumCasVydani
// and IDPuvodnihoOdberu only while the order is not dispensed, not linked to
// a pick-up and not cancelled (with mimoBurzu also not offered on the
// exchange), in a savepoint of the caller's transaction. False when the order
// no longer qualifies, also for a Firebird update conflict with a writer that
// changed it meanwhile: the order was taken, and the caller passes to another.
bool VydejNevydanouObjednavku(TADOConnection* connection, int IDObjednavky, TDateTime datumCasVydani,
    int IDPuvodnihoOdberu, bool mimoBurzu = false);

// An update of one row that a concurrent writer may have changed meanwhile:
// runs the statement in a savepoint and gives the rows changed, or 0 for an
// update conflict. Other errors pass on.
int ProvedStrezeneNaRadku(TADOConnection* connection, const QString& sql, const QVariantList& values);

// Firebird: takes the row lock of the employment (select ... with lock), so
// that writers of one diner's orders follow one another; the second meets an
// update conflict (RecordChanged) once the first has committed, and starts its
// change again from the outermost transaction. SQLite's write transaction is
// that lock already: nothing to do there.
void ZamkniPracovniPomer(TADOConnection* connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu);

// A change of one diner's orders (a count, an offer, a take-over): runs zmena
// in one transaction (a savepoint of a caller's, left open) that first takes
// the employment's lock, and commits when zmena gives true; false rolls back
// and is given back. Outside a caller's transaction an update conflict on
// Firebird means that another writer of the diner has committed since this
// snapshot began: the change is rolled back and starts again from the
// beginning, so that what it read is read again. Inside a caller's
// transaction the conflict passes on: only the caller can start again.
bool ZmenObjednavkyOsoby(TADOConnection* connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, const std::function<bool()>& zmena);

// Tests only: called with "zacatek" when a change of one diner's orders has
// begun its transaction, before the employment's lock, on each attempt.
using TZmenaObjednavekSeam = std::function<void(const QString& point)>;
void SetZmenaObjednavekSeam(TZmenaObjednavekSeam seam);
