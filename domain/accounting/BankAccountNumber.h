#pragma once

// Checks of bank account numbers as a user types them: the Czech domestic
// number (prefix and number, each by the weighted modulo-11 rule) and the
// IBAN (ISO 7064 MOD 97-10). The checks only warn; their callers show the
// message and let the user go on.

#include <QString>

// Splits a domestic account number into its prefix and its number; blanks,
// "-", "/" and "\" are removed from both.
void SplitAccountNumber(const QString& text, QString& prefix, QString& number);

// True when both parts of the number pass. Otherwise false, and `message`
// becomes the text as typed followed by the reason; on success `message` is
// left as it was.
bool CheckCzechAccountNumber(const QString& text, QString& message);

// The same for an IBAN.
bool CheckIBAN(const QString& text, QString& message);
