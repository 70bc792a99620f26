#pragma once

#include "foundation/Exceptions.h"

#include <QString>

// Secrets kept in shared settings (directory passwords, connection texts):
// AES-256-GCM under a key text, a fresh random nonce for every value. The
// stored form is a prefix that no plain value carries, then the nonce, the
// cipher text and the tag in base 64. A value without the prefix is an old
// plain text and reads as it is.

// A stored value that does not authenticate under the key (another key, or
// changed bytes).
REFEKTA_DECLARE_EXCEPTION(ESecretCipherError, Exception)

inline const QString SecretCipherPrefix = QStringLiteral("{AES256GCM}");

QString EncryptSecret(const QString& plainText, const QString& key);
// Raises ESecretCipherError when an encrypted value cannot be read.
QString DecryptSecret(const QString& storedValue, const QString& key);
bool IsEncryptedSecret(const QString& storedValue);
