#pragma once

// The look-ups of the person wizard that depend on the entry date, and how
// a medium read at the reader relates to them. The wizard rebuilds them on
// every change of the entry date.

#include "foundation/DateTimeValue.h"

#include <QString>

class TADOConnection;

// Media that may be given on the day: not blocked, not discarded (by the
// day), and held by no assignment that is open or ends after the day.
QString FreeMediaSQL(TADOConnection& connection, TDateTime day);
// Divisions of the type that exist on the day (created by it, not dissolved
// by it); the caller appends the user's row restriction.
QString DivisionsOnDaySQL(TADOConnection& connection, int type, TDateTime day);

enum class TReadMedium {
    None, // nothing read
    Free, // among the free media of the day
    Held, // in Karta but not free on the day
    Unknown, // not in Karta: a new medium is to be made
};
TReadMedium ClassifyReadMedium(TADOConnection& connection, const QString& code, TDateTime day);

inline const QString kMediumHeldMessage = QStringLiteral("Načtené ID médium je již přiřazeno jinému zaměstnanci!");
