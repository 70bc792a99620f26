#include "database/DBPasswordHash.h"

#include "foundation/GStrUtil.h"
#include "platform/os/CodePage1250.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <atomic>
#include <cstring>

namespace {

constexpr char Marker = char(0xFF);
constexpr int SaltSize = 16;
constexpr int VerifierSize = 32;
// 1 + 16 + 2 * 32 = 81: the salt starts at offset 1, the exact verifier at 17, the upper-cased one
// at 49. MakeStoredPassword appends in this order and CheckStoredPassword cuts by it, so the two
// must change together.
constexpr int HashedSize = 1 + SaltSize + 2 * VerifierSize;

// Equal length is given; the time does not depend on where the bytes differ.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits are only ever added, so a later equal byte cannot hide an earlier difference.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Atomic, so that checks on several threads lose no count.
std::atomic<quint64> verifierCount { 0 };

QByteArray verifier(const QString& text, const QByteArray& salt)
{
    ++verifierCount;
    return Pbkdf2HmacSha256(text.toUtf8(), salt, StoredPasswordIterations);
}

bool textMatches(const QString& stored, const QString& entered, bool ignoreCase)
{
    return ignoreCase ? stored.toUpper() == entered.toUpper() : stored == entered;
}

} // namespace

QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    constexpr int block = 64;
    constexpr int size = 32;
    // A key over 64 bytes is replaced by its 32-byte hash and then padded with zeros: 70 bytes
    // become 32 of hash and 32 of zero. A key of exactly 64 stays as it is.
    QByteArray key
        = password.size() > block ? QCryptographicHash::hash(password, QCryptographicHash::Sha256) : password;
    key.append(QByteArray(block - key.size(), '\0'));
    unsigned char ipad[block], opad[block];
    for (int i = 0; i < block; ++i) {
        ipad[i] = static_cast<unsigned char>(key.at(i) ^ 0x36);
        opad[i] = static_cast<unsigned char>(key.at(i) ^ 0x5c);
    }
    // The loop runs tens of thousands of times per check: it works on plain
    // buffers and reuses the two hash objects.
    QCryptographicHash inner(QCryptographicHash::Sha256), outer(QCryptographicHash::Sha256);
    unsigned char u[size], result[size];
    // Leaves its result in u. The message may be u itself, as the inner hash has consumed it
    // before u is overwritten.
    auto hmac = [&](QByteArrayView message) {
        inner.reset();
        inner.addData(QByteArrayView(ipad, block));
        inner.addData(message);
        outer.reset();
        outer.addData(QByteArrayView(opad, block));
        outer.addData(inner.resultView());
        std::memcpy(u, outer.resultView().data(), size);
    };
    // The first round hashes the salt followed by the block number 1 as four big-endian bytes; one
    // block is enough for 32 bytes of output.
    hmac(salt + QByteArray::fromHex("00000001"));
    std::memcpy(result, u, size);
    // Starts at 1 because the first round is done above; a count below 1 therefore gives the same
    // as 1.
    for (int i = 1; i < iterations; ++i) {
        hmac(QByteArrayView(u, size));
        for (int j = 0; j < size; ++j)
            result[j] ^= u[j];
    }
    return QByteArray(reinterpret_cast<const char*>(result), size);
}

QByteArray MakeStoredPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(SaltSize, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    QByteArray value;
    value.reserve(HashedSize);
    value.append(Marker);
    value.append(salt);
    value.append(verifier(password, salt));
    // The upper-casing must be the same as in CheckStoredPassword, or case-insensitive checks
    // would stop matching.
    value.append(verifier(password.toUpper(), salt));
    return value;
}

void CheckStandInPassword(const QString& entered, bool ignoreCase)
{
    // Random salt and verifiers: no text has them.
    static const QByteArray standIn = [] {
        QByteArray value(HashedSize, '\0');
        QRandomGenerator::system()->generate(value.begin() + 1, value.end());
        value[0] = Marker;
        return value;
    }();
    (void)CheckStoredPassword(standIn, entered, ignoreCase);
}

quint64 PasswordVerifierCount()
{
    return verifierCount.load();
}

bool IsHashedStoredPassword(const QByteArray& stored)
{
    return !stored.isEmpty() && stored.at(0) == Marker;
}

TStoredPasswordMatch CheckStoredPassword(
    const QByteArray& stored, const QString& entered, bool ignoreCase, QString* oldText)
{
    if (IsHashedStoredPassword(stored)) {
        // A damaged value of the new form admits nobody; it is never read as an older form.
        if (stored.size() != HashedSize)
            return TStoredPasswordMatch::Refused;
        const QByteArray salt = stored.mid(1, SaltSize);
        // Offset 49 with ignoreCase, 17 without; the entered text is upper-cased to suit the
        // verifier chosen.
        const QByteArray expected = ignoreCase ? stored.mid(1 + SaltSize + VerifierSize, VerifierSize)
                                               : stored.mid(1 + SaltSize, VerifierSize);
        const QByteArray computed = verifier(ignoreCase ? entered.toUpper() : entered, salt);
        return sameBytes(computed, expected) ? TStoredPasswordMatch::Accepted : TStoredPasswordMatch::Refused;
    }
    // No password set: only the empty text is it, and there is nothing to rewrite.
    if (stored.isEmpty())
        return entered.isEmpty() ? TStoredPasswordMatch::Accepted : TStoredPasswordMatch::Refused;
    QString text;
    bool matched = TryDecodePassword(stored, text) && textMatches(text, entered, ignoreCase);
    // This overwrites text, so oldText receives the decoding that matched.
    if (!matched && ignoreCase) {
        text = FromCP1250(ScrambleAnsiPassword(stored));
        matched = textMatches(text, entered, true);
    }
    if (!matched)
        return TStoredPasswordMatch::Refused;
    // Written only on an old-form match; with the other results the caller's string stays
    // untouched.
    if (oldText)
        *oldText = text;
    return TStoredPasswordMatch::AcceptedOldForm;
}
