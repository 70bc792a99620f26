// Secrets as shared settings store them: AES-GCM values with their prefix,
// and the older rotated passwords of connection texts and scripts.
#include "foundation/GStrUtil.h"
#include "foundation/SecretCipher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QString key = QStringLiteral("klíč instalace");
    try {
        const QString plain = DecryptSecret(text, key);
        // only a value without the prefix reads, and it reads as it stands
        if (IsEncryptedSecret(text) || plain != text)
            std::abort();
    } catch (const ESecretCipherError&) {
        if (!IsEncryptedSecret(text))
            std::abort();
    }
    // the input as the cipher's bytes never authenticates
    try {
        (void)DecryptSecret(SecretCipherPrefix + QString::fromLatin1(bytes.toBase64()), key);
        std::abort();
    } catch (const ESecretCipherError&) {
    }
    // what is encrypted reads back under its key only
    const QString stored = EncryptSecret(text, key);
    if (!IsEncryptedSecret(stored) || DecryptSecret(stored, key) != text)
        std::abort();
    try {
        (void)DecryptSecret(stored, key + QLatin1Char('x'));
        std::abort();
    } catch (const ESecretCipherError&) {
    }
    // rotated passwords
    (void)DecodePassword(bytes);
    QString password;
    if (TryDecodePassword(bytes, password) && EncodePassword(password) != bytes)
        std::abort();
    if (DecodePassword(EncodePassword(text)) != text)
        std::abort();
    (void)ScrambleAnsiPassword(bytes);
    return 0;
}
