#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

// Lenient reading of dates and times typed into data-entry fields, for texts
// that the regional settings do not read themselves: "7" is the 7th of this
// month, "0703" the 7th of March, "830" half past eight.

// The words of a typed date or time, split at blanks and , . / : ;
QStringList SplitTypedDateTimeWords(const QString& text);

// The date of the words; raises EConvertError "Hodnotu "%s" nelze převést na
// datum!" for one word of an unknown length, or the regional settings' own
// error. Empty is set when there are no words (the field is cleared).
TDateTime ReadTypedDateLeniently(const QString& text, bool& empty);

// The same for a time of day; "Hodnotu "%s" nelze převést na čas!".
TDateTime ReadTypedTimeLeniently(const QString& text, bool& empty);

// "h:nn:ss" when the seconds are not zero, else "h:nn".
QString ShortTimeText(TDateTime value);
