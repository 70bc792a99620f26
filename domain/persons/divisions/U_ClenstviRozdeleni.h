#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

class QWidget;
class TCustomADODataSet;
class TField;
class TParameters;

// What the two membership shift forms and the membership record form
// share: the rights and questions before a move, the report of refused
// insertions after it, the removal of one membership and the checks of
// edited validity dates.

const QString RozdeleniOsobTable = QStringLiteral("RozdeleniOsob");
const QString KategorieSkupinyRozdeleni = QStringLiteral("Skupiny/rozdělení");

// The table's title from the structure, its name without one.
QString RozdeleniOsobTitle();

// The rights for the direction (raising their message), the question of
// the move when the application asks before moves (questions: adding the
// selected, adding all, removing the selected, removing all), the dates
// dialog before adding; false when the user declined. The error list is
// cleared for the move.
bool PovolitPresunClenstvi(
    QWidget* owner, bool onlySelected, bool toLeft, const QStringList& questions, QStringList& errors);

// Adds the person of the row of `person` (RC, OsobniCislo, DatumNastupu) to
// the division of the row of `division` (KodTypuRozdeleni, Kod) with the
// dates and options last chosen in the dates dialog; a refusal goes to
// errors.
void VlozClenstviDleVoleb(TCustomADODataSet& division, TCustomADODataSet& person, QStringList& errors);

// The refusals of a move: logged, and shown on request.
void ZobrazChybyPresunuClenstvi(const QStringList& errors);

// Deletes one membership, all values bound; the statement goes to the
// data-change log with the source. Errors are logged and raised.
void SmazClenstvi(const QString& typ, const QString& rozdeleni, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, const QString& srcDescription);

// A membership's new dates, before the post of an edit: the rules of its
// type for overlaps and gaps, the row itself left out; raises their text.
// Inserts and edits that keep the dates pass untouched.
void KontrolaUpravyClenstvi(TCustomADODataSet& dataSet);

// The text typed into "Platnost do": an empty mask (".." without its
// blanks) clears the end, anything else is the date.
void NastavPlatnostDoText(TField& field, const QString& text);

// The parameters RC and OsobniCislo (text of 15) and DatumNastupu (a day)
// by which a person's memberships follow the person's employment.
void NastavParametryPracovnihoPomeru(TParameters& parameters);

// The validity fields of a membership grid: label, display and edit form.
void NastavPolePlatnosti(TField& field, const QString& label);
