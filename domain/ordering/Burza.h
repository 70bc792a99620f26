#pragma once

// The exchange of orders: a diner offers an order he will not eat, takes his
// offer back, or takes over another diner's offer instead of ordering. The
// offered order is then cancelled and the taker gets a new order linked to
// it. Each offer and take-over carries a state that tells whether the
// off-line terminals still have to learn of it: this unit writes 0, 1 and 3;
// 2 belongs to the terminal agent, which moves 1 and 2 to 3.
//
// Every write checks the row it read: an order that another diner took, a
// terminal dispensed or the agent started sending meanwhile is left alone
// and the next candidate is tried.

#include "foundation/DateTimeValue.h"

#include <QString>

#include <functional>

class TADOConnection;

// StavVlozeniNaBurzu and StavPrevzetiZBurzy (an empty value reads as 0).
enum TStavBurzy : int {
    BURZA_ZADNY = 0, // not on the exchange / not taken over
    BURZA_NEAKTUALIZOVANO = 1, // done after the direct exchange closed; the terminals still have to learn of it
    BURZA_AKTUALIZUJE_SE = 2, // the terminals are being updated
    BURZA_VYRIZENO = 3, // a direct exchange, or the terminals have been updated
};

// The offered order as the take-over read it.
struct TNabidkaBurzy {
    int ID = 0;
    int IDPolozkyJidelnicku = 0;
    int StavVlozeniNaBurzu = 0;
};

// Whether offering and taking the item still needs no terminal update: now
// (the client's clock) lies before the start of its dispensing window less
// the type's KonecPrimeBurzy minutes. False for an item that no dispensing
// preset covers.
bool JePrimaBurza(TADOConnection* Connection, int IDPolozkyJidelnicku);

// Offers one of the employment's undispensed orders of the item, the one of
// the highest rank first; raises when none can be offered.
void VlozPolozkuDoBurzy(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC, const QString& Uzivatel,
    TDateTime DatumNastupu, const QString& OsobniCislo);

// Takes one offer of the item: the employment's own (vlastni), withdrawn in
// place while the terminals need not learn of it, else any settled offer,
// the oldest first, taken over. False when there is nothing to take.
bool VyzvedniPolozkuZBurzy_Internal(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& Uzivatel, bool vlastni, TDateTime DatumNastupu, const QString& OsobniCislo);

// Takes an offer of the item for the employment, its own first; raises
// "Nelze vyzvednout jídlo z burzy!" when there is none.
void VyzvedniPolozkuZBurzy(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& Uzivatel, TDateTime DatumNastupu, const QString& OsobniCislo);

// Cancels the offered order and inserts the taker's order linked to it, in
// one transaction (a savepoint of the caller's, which stays open). False,
// with nothing changed, when the offer is no longer what was read (taken,
// dispensed, cancelled or changed meanwhile). Other errors are logged and
// raised with nothing changed.
bool PrevedObjednavkuZBurzy(TADOConnection* Connection, const TNabidkaBurzy& nabidka, const QString& RC,
    const QString& Uzivatel, TDateTime DatumNastupu, const QString& OsobniCislo);

// Tests hold the exchange at its named points: "read" after the candidate
// orders were read and before one of them is written (outside any
// transaction of the exchange), "write" inside the transaction of a
// take-over just before its cancel. An empty function removes the seam.
using TBurzaSeam = std::function<void(const QString& point, int IDObjednavky)>;
void SetBurzaSeam(TBurzaSeam seam);
