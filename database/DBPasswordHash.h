#pragma once

#include <QByteArray>
#include <QString>

// Every writer and reader of SYS_USR.Passwd goes through here.
//
// The column is a binary BLOB, so the form written from now on is kept as raw
// bytes: the byte 0xFF (no value of EncodePassword starts with it, since UTF-8
// never holds that byte), a 16-byte random salt, then two PBKDF2-HMAC-SHA256
// verifiers of 32 bytes each, one of the exact text and one of its upper-cased
// text (the case-insensitive comparisons use the latter). 81 bytes in all.
//
// Older values are still read: the reversible rotation of EncodePassword, and
// before it the rotation of ScrambleAnsiPassword over code page 1250 text.

// Iterations of PBKDF2 per verifier.
constexpr int StoredPasswordIterations = 10000;

// The new form of a password; empty for the empty password (stored as NULL).
QByteArray MakeStoredPassword(const QString& password);

// Whether the stored value is of the new form.
bool IsHashedStoredPassword(const QByteArray& stored);

enum class TStoredPasswordMatch {
    Refused,
    Accepted,
    // Accepted against an older, reversible value; oldText is that value's
    // text, from which the caller writes the new form.
    AcceptedOldForm,
};

// Checks an entered password against the stored value. With ignoreCase both
// texts compare upper-cased; the older ANSI form is accepted only then, as
// it never kept the letter case reliably.
TStoredPasswordMatch CheckStoredPassword(
    const QByteArray& stored, const QString& entered, bool ignoreCase, QString* oldText = nullptr);

// Makes the same check against a stored value of nobody's, whose answer is
// always a refusal: a login for a name that has no user then costs the same
// time as a wrong password for one that has, and tells nothing of which
// names exist.
void CheckStandInPassword(const QString& entered, bool ignoreCase);

// The verifiers computed so far in this process; tests see through it which
// checks ran the hash.
quint64 PasswordVerifierCount();

// PBKDF2-HMAC-SHA256 (RFC 8018) with one output block of 32 bytes.
QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations);
