/*
 * Turns a password into the portal's stored text, either by hashing its bytes or by writing out
 * its character codes, depending on the type name.
 */
#include "client/core/PortalPassword.h"

#include <QCryptographicHash>

QString EncodePortalPassword(const QString& password, const QString& passwordType)
{
    if (passwordType == QLatin1String("MD5") || passwordType == QLatin1String("SHA1")) {
        QByteArray bytes;
        bytes.reserve(password.size());
        for (QChar c : password)
            bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
        return QString::fromLatin1(QCryptographicHash::hash(bytes,
                                       passwordType == QLatin1String("MD5") ? QCryptographicHash::Md5
                                                                            : QCryptographicHash::Sha1)
                                       .toHex()
                                       .toUpper());
    }
    QString out;
    for (QChar c : password) {
        char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        // Two digits are a minimum, not a fixed width: "a" is raised to "A" and gives 41, while
        // "č" (U+010D) stays as it is and gives 10D.
        out += QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}
