#pragma once

// Assigning identification media to working relations: the insert and the
// removal of an assignment row, and the rules both sides of the data (the
// person's media page and the card's holders) test before they write.

#include "foundation/DateTimeValue.h"

#include <QString>

class TADOConnection;

// Inserts the assignment (Primarni 0) from DatumPrirazeni, today for 0.
// Nothing happens without RC or card. Raises the right's message without the
// insert right on PrirazeniKarty; a database error is shown as an error box
// and not raised, so that callers refresh their lists in any case. The rules
// of assignments are the caller's to test first.
void AddIDMedium(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
    TDateTime DatumPrirazeni);
// Deletes the assignment row of the five key values, as AddIDMedium does
// its insert: the row's history goes with it, unlike a return.
void RemoveIDMedium(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, const QString& KodKarty,
    TDateTime DatumPrirazeni);

// Whether another assignment of a card (assigned P, returned V, 0 while
// held) overlaps the period from A to R (0 while open). A card returned on
// day D is free from D on.
bool AssignmentOverlaps(TDateTime P, TDateTime V, TDateTime A, TDateTime R);

// Whether an assignment of the card other than the one of the working
// relation stored from excludedStart (0: none of the relation's is excluded)
// overlaps the period from A to R.
bool CardAssignmentOverlaps(TADOConnection& connection, const QString& KodKarty, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime excludedStart, TDateTime A, TDateTime R);

// The latest return day of the card's assignments; 0 when none was returned.
TDateTime LatestReturnOfCard(TADOConnection& connection, const QString& KodKarty);

inline const QString kOverlapMessage
    = QStringLiteral("Přiřazení se překrývá s přiřazením karty jinému zaměstnanci!\r\nZměňte platnost aktuálního "
                     "přiřazení o menší rozdíl!");
