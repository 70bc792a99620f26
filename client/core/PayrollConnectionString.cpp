/*
 * Encrypts and decrypts the connection string on its way into and out of a payroll definition, so
 * callers handle plain text only and must pass the same key both ways.
 */
#include "client/core/PayrollConnectionString.h"

#include "client/core/SecurityKeys.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/SecretCipher.h"

QString PayrollConnectionString::read(const TGConfigurationContainer& definition, const QString& key)
{
    const QString stored = definition.currentGetStringDefault(ElementName, QString());
    // A missing or empty element skips the cipher, so a definition without a connection string
    // reads as empty instead of raising.
    return stored.isEmpty() ? QString() : DecryptSecret(stored, key);
}

void PayrollConnectionString::write(TGConfigurationContainer& definition, const QString& plainText, const QString& key)
{
    definition.currentSetStringDefault(
        ElementName, plainText.isEmpty() ? QString() : EncryptSecret(plainText, key), QString());
}

QString PayrollConnectionString::programKey(const TGConfigurationContainer* programCCF)
{
    return DirectoryPasswordKey(programCCF);
}
