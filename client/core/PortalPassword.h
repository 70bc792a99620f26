#pragma once

#include <QString>

// The text the web portal stores for a password under its encoding type:
// "MD5" and "SHA1" (exact) are the digests of the password's bytes (codes
// below 128 as they are, every other character "?") as upper-case
// hexadecimal; any other type ("Vel") turns a to z into A to Z and writes
// each character's code in upper-case hexadecimal with at least two digits.
QString EncodePortalPassword(const QString& password, const QString& passwordType);
