#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

// The rules that a division type sets for the memberships of its divisions
// (no overlaps, no gaps, no changes in closed periods), checked for one new
// membership of a working relation, and the insertion of a working relation
// into a division. A type is given as its code in decimal text, the working
// relation as (RC, OsobniCislo, DatumNastupu); an empty PlatnostDo is 0.
// Everything runs on the main data module's connection.

struct TTypRozdeleniOmezeni {
    bool zakazatDuplicitu = false;
    bool zakazatMezery = false;
    bool zakazatZmenuVUzavObdobi = false;
};

// Raises Exception when the type has no row.
TTypRozdeleniOmezeni Get_TypRozdeleni_OmezeniParams(const QString& typ);

// True when the working relation has no membership of the type at all.
bool NemaZaznamTypuRozdeleni(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu);

// Ends the working relation's open memberships of the type on the day. A
// failure is logged and shown, and answered false.
bool UkonciOtevreneRozdeleni(
    const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu, TDateTime konec);

// True when the new membership keeps the rule.
bool KontrolaDuplicity(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo);
bool KontrolaMezer(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo);
bool KontrolaUzavrenehoObdobi(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo);

// The checks the type switches on; raises Exception naming every broken rule.
void KontrolaOmezeniTypuRozdeleni(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo);

// Inserts one membership, ending the open one first when asked. A refusal
// by the rules goes into errors; a database error is logged and shown. The
// ending and the insert stand or fall together (in a savepoint of the
// caller's transaction when one is open): a refused or failed insert leaves
// the old membership open. True when the row was inserted.
bool VlozOsobuDoRozdeleni(const QString& typ, const QString& rozdeleni, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo, bool sKoncem, bool ukoncitOtevrene,
    bool prvniPodleDataNastupu, QStringList& errors);
