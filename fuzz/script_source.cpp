// Scripts as stored in their CCF column and in exported files: the source
// scrambled under the installation's key byte, and the script's password.
#include "foundation/ConfigurationContainer.h"
#include "scripting/ScriptManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: how the password is stored and how many bytes it takes.
    const uint8_t form = data[0];
    const qsizetype passwordSize = qMin<qsizetype>(form & 0x1f, qsizetype(size) - 1);
    const QByteArray password(reinterpret_cast<const char*>(data) + 1, passwordSize);
    const QByteArray source(reinterpret_cast<const char*>(data) + 1 + passwordSize, qsizetype(size) - 1 - passwordSize);
    TGContainerPtr ccf = TGConfigurationContainer::Create();
    switch (form >> 6) {
    case 0:
        ccf->currentSetBinaryObject(QStringLiteral("PWD"), password, true);
        break;
    case 1:
        ccf->currentSetString(QStringLiteral("PWD"), QString::fromLatin1(password), true);
        break;
    case 2:
        ccf->currentSetInteger(QStringLiteral("PWD"), password.size(), true);
        break;
    default:
        break; // no password: the plain source is read
    }
    ccf->currentSetBinaryObject(QStringLiteral("CryptedSourceCode"), source, true);
    ccf->currentSetString(QStringLiteral("SourceCode"), QString::fromUtf8(source), true);
    (void)TScriptManager::loadScriptPasswordFromCCF(*ccf).matches(QString::fromLatin1(password));
    QString text;
    try {
        text = TScriptManager::loadSourceCodeFromCCF(*ccf);
    } catch (const Exception&) {
        return 0;
    }
    // what is read is stored again and reads back the same
    TScriptManager::saveSourceCodeToCCF(*ccf, text);
    if (TScriptManager::loadSourceCodeFromCCF(*ccf) != text)
        std::abort();
    return 0;
}
