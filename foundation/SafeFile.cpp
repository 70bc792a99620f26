#include "SafeFile.h"

#include "Format.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void cannotCreate(const QString& fileName, const QString& reason)
{
    throw EFCreateError(
        Format(QStringLiteral("Cannot create file \"%s\". %s"), { QFileInfo(fileName).absoluteFilePath(), reason }));
}

void writeInPlace(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        cannotCreate(fileName, file.errorString());
    write(file);
    if (!file.flush())
        throw EWriteError(QStringLiteral("Stream write error"));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw EWriteError(QStringLiteral("Stream write error"));
}

} // namespace

void ReplaceFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        cannotCreate(fileName, file.errorString());
    struct stat old { };
    const QByteArray native = QFile::encodeName(QFileInfo(fileName).canonicalFilePath());
    if (!native.isEmpty() && ::stat(native.constData(), &old) == 0) {
        struct stat fresh { };
        const int fd = file.handle();
        if (fd >= 0 && ::fstat(fd, &fresh) == 0 && fresh.st_ino != old.st_ino
            && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
            && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            file.cancelWriting();
            file.commit();
            writeInPlace(fileName, write);
            return;
        }
        // chown clears set-id bits; give the mode back as it was
        if (fd >= 0 && fresh.st_ino != old.st_ino)
            (void)::fchmod(fd, old.st_mode & 07777);
    }
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        file.commit();
        throw;
    }
    if (!file.commit())
        throw EWriteError(QStringLiteral("Stream write error"));
}
