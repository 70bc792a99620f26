#pragma once

// Rules that keep the rows hanging on a working relation consistent, and two
// display helpers of the accounting forms. They hold no state and take the
// connection they work on.

#include "foundation/DateTimeValue.h"

#include <QString>

#include <functional>

class QLabel;
class TADOConnection;
class TCustomADODataSet;
class TDBEdit;

// True when another working relation (another RC or another entry date)
// already uses the personal number. The name says "unique" for historical
// reasons: callers treat true as a duplicate.
bool CheckPersonalNumberUnique(
    TADOConnection& connection, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu);

// Asks whether a duplicate personal number may be stored; default No.
bool ConfirmDuplicatePersonalNumber();

// Makes the memberships (but work places), the media and, where an
// attendance or payroll application shares the database, the calendars of
// the working relation follow the change of its end date from oldEnd to
// newEnd (0 for an empty date). Each enabled step is one UPDATE; a failing
// step raises with its own prefix and the steps after it do not run. The
// caller owns the transaction: a failure must roll back what earlier steps
// wrote. When a step ran, an information box asks the user to check them.
void CascadeEmploymentEndDate(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media);

// The cascade's steps alone, for a caller that shows the box itself once
// its transaction is committed; true when a step ran.
bool RunEmploymentEndDateSteps(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media);
// The information box that asks the user to check what the cascade changed.
void ShowEmploymentEndDateChanged();

// The working relation's post with its cascade as one transaction (a
// savepoint inside an open one): nothing of either stays behind when one
// of them fails. The information box comes after the commit, and not at all
// after a failure.
void PostEmploymentWithCascade(TADOConnection& connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime oldEnd, TDateTime newEnd, bool memberships, bool calendars, bool media,
    const std::function<void()>& post);

// Shows one price-category rule kind (0 to 3) in the controls; another kind
// leaves them as they are.
void PriceRuleDescription(int kind, QLabel* caption, QLabel* valueLabel, TDBEdit* edit, QLabel* explanation);

// The amount columns of a monthly account balance shown with two decimals.
void SetAccountAmountFormats(TCustomADODataSet& dataSet);
