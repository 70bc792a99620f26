/*
 * Encrypts and decrypts texts with AES-256-GCM through OpenSSL's EVP calls. The key text is hashed
 * to the key bytes, and the nonce, cipher text and tag are joined in that order before base 64, so
 * decryption can cut them apart by position alone. Contexts sit in a unique_ptr and are therefore
 * freed on the throwing paths too. Decryption hands text out only after the tag has been accepted,
 * and otherwise raises ESecretCipherError.
 */
#include "foundation/SecretCipher.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// Both sizes are part of the stored form: DecryptSecret splits by them, so changing one makes
// values stored earlier unreadable.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

const QString UnreadableText
    = QStringLiteral("Uloženou šifrovanou hodnotu nelze přečíst: klíč se neshoduje nebo je hodnota poškozena!");

// The key text as 32 bytes.
QByteArray keyBytes(const QString& key)
{
    // SHA-256 gives exactly the 32 bytes AES-256 needs, however long the key text is.
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

bool IsEncryptedSecret(const QString& storedValue)
{
    return storedValue.startsWith(SecretCipherPrefix);
}

QString EncryptSecret(const QString& plainText, const QString& key)
{
    const QByteArray k = keyBytes(key);
    const QByteArray plain = plainText.toUtf8();
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1)
        throw ESecretCipherError(QStringLiteral("Nelze získat náhodná data pro šifrování!"));
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // GCM does not pad, so the cipher text is as long as the UTF-8 text; the 16 spare bytes are
    // cut off by truncate below.
    QByteArray cipher(plain.size() + 16, '\0');
    int length = 0;
    int total = 0;
    QByteArray tag(TagSize, '\0');
    // The nonce length has to be set before the nonce itself is passed, and the tag can be fetched
    // only after the final call. The && chain stops at the first step that fails.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1
        && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length, bytes(plain),
               int(plain.size()))
            == 1
        && (total = length, EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total,
                                &length)
                == 1)
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) == 1;
    if (!ok)
        throw ESecretCipherError(QStringLiteral("Hodnotu nelze zašifrovat!"));
    cipher.truncate(total + length);
    return SecretCipherPrefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString DecryptSecret(const QString& storedValue, const QString& key)
{
    if (!IsEncryptedSecret(storedValue))
        return storedValue;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        storedValue.mid(SecretCipherPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty text is stored as 12 + 0 + 16 = 28 bytes, so anything shorter cannot be split into
    // its parts.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        throw ESecretCipherError(UnreadableText);
    const QByteArray& all = decoded.decoded;
    const QByteArray nonce = all.left(NonceSize);
    QByteArray tag = all.right(TagSize);
    const QByteArray cipher = all.mid(NonceSize, all.size() - NonceSize - TagSize);
    const QByteArray k = keyBytes(key);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    QByteArray plain(cipher.size() + 16, '\0');
    int length = 0;
    int total = 0;
    // The tag is set before the final call because that call compares it; until it succeeds, the
    // bytes in plain are not authenticated.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytes(cipher),
               int(cipher.size()))
            == 1
        && (total = length, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1)
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &length) == 1;
    if (!ok)
        throw ESecretCipherError(UnreadableText);
    plain.truncate(total + length);
    return QString::fromUtf8(plain);
}
