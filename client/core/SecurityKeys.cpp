/*
 * Reads the two keys from the "Security" context of the program's configuration and falls back to
 * the built-in defaults when the context or the entry is missing.
 */
#include "client/core/SecurityKeys.h"

#include "foundation/ConfigurationContainer.h"

namespace {

const TGConfigurationContainer* securityContext(const TGConfigurationContainer* programCCF)
{
    return ChildContainer(programCCF, QStringLiteral("Security"));
}

} // namespace

QString DefaultDirectoryPasswordKey()
{
    return QStringLiteral("Refekta-AD-nastaveni-7f3c9e21");
}

QString DirectoryPasswordKey(const TGConfigurationContainer* programCCF)
{
    const TGConfigurationContainer* security = securityContext(programCCF);
    const QString key = security
        ? security->currentGetStringDefault(QStringLiteral("DirectoryPasswordKey"), DefaultDirectoryPasswordKey())
        : DefaultDirectoryPasswordKey();
    // An entry that is present but empty counts as missing, so the cipher is not handed an empty
    // key.
    return key.isEmpty() ? DefaultDirectoryPasswordKey() : key;
}

quint8 ScriptKeyByte(const TGConfigurationContainer* programCCF)
{
    const TGConfigurationContainer* security = securityContext(programCCF);
    const qint32 value = security
        ? security->currentGetIntegerDefault(QStringLiteral("ScriptKeyByte"), DefaultScriptKeyByte)
        : DefaultScriptKeyByte;
    // Only the low byte of the setting counts: 0x13C gives 0x3C, and -1 gives 0xFF.
    return quint8(value & 0xFF);
}
