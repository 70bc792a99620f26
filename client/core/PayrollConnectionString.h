#pragma once

#include <QString>

class TGConfigurationContainer;

// "ConnectionString" of a payroll import definition: it can carry the source
// database's password, and the global settings are read by every client, so
// it is kept encrypted under the directory password key of the program's
// configuration file. A value of the old plain form still reads as it is.
class PayrollConnectionString {
public:
    static inline const QString ElementName = QStringLiteral("ConnectionString");

    // Empty when the definition has no such element; raises
    // ESecretCipherError when the stored value does not open under the key.
    static QString read(const TGConfigurationContainer& definition, const QString& key);
    // An empty text removes the element (its default).
    static void write(TGConfigurationContainer& definition, const QString& plainText, const QString& key);

    // The key of the program that runs: DirectoryPasswordKey of its
    // configuration file.
    static QString programKey(const TGConfigurationContainer* programCCF);
};
