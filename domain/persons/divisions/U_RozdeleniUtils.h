#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// A membership that a check leaves out: the one whose dates are being
// edited, known by its division and its first day as stored.
struct TVynechaneClenstvi {
    QString rozdeleni;
    TDateTime platnostOd = 0;
};

// True when the new membership keeps the rule.
bool KontrolaDuplicity(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo, const std::optional<TVynechaneClenstvi>& vynechat = std::nullopt);
bool KontrolaMezer(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo, const std::optional<TVynechaneClenstvi>& vynechat = std::nullopt);
bool KontrolaUzavrenehoObdobi(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo);

// The checks the type switches on; raises Exception naming every broken rule.
void KontrolaOmezeniTypuRozdeleni(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo);

// The rules for new dates of an existing membership: overlaps and gaps
// against the working relation's other memberships of the type. Closed
// periods are not judged here, so that an open membership begun before a
// closed period can still be ended. Raises Exception as the check above.
void KontrolaZmenyPlatnostiClenstvi(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, const TVynechaneClenstvi& puvodni, TDateTime platnostOd, TDateTime platnostDo);

// The ending of UkonciOtevreneRozdeleni for a caller that holds its own
// transaction: on a failure rollback runs first, then the failure is logged
// and shown, so that the log row outlives the rollback. False after a
// failure.
bool UkonciOtevreneRozdeleniVTransakci(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime konec, const std::function<void()>& rollback);

// Inserts one membership, ending the open one first when asked. A refusal
// by the rules goes into errors; a database error is logged and shown. The
// ending and the insert stand or fall together (in a savepoint of the
// caller's transaction when one is open): a refused or failed insert leaves
// the old membership open. True when the row was inserted.
bool VlozOsobuDoRozdeleni(const QString& typ, const QString& rozdeleni, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo, bool sKoncem, bool ukoncitOtevrene,
    bool prvniPodleDataNastupu, QStringList& errors);
