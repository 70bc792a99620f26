#include "SafeFile.h"

#include "Format.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const char*)>& seam()
{
    static std::function<void(const char*)> s;
    return s;
}

void reach(const char* point)
{
    if (seam())
        seam()(point);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void cannotCreate(const QString& fileName, int code)
{
    throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"),
        { QFileInfo(fileName).absoluteFilePath(), systemError(code) }));
}

[[noreturn]] void writeError()
{
    throw EWriteError(QStringLiteral("Stream write error"));
}

// The file that a save replaces: a symbolic link's target (also one that
// does not exist yet), so that the link itself stays.
QString targetOf(const QString& fileName)
{
    QFileInfo info(fileName);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    QString target = info.symLinkTarget();
    // a dangling link to another dangling link: no further than a few steps
    for (int step = 0; step < 8 && QFileInfo(target).isSymLink(); ++step)
        target = QFileInfo(target).symLinkTarget();
    return target.isEmpty() ? info.absoluteFilePath() : target;
}

bool writeAll(int fd, const QByteArray& bytes, off_t at)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The permissions a new file gets; the mask is read without changing it,
// which umask() cannot do without a moment of a wrong mask for other threads.
mode_t newFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

bool refusesNewFiles(int code)
{
    return code == EACCES || code == EPERM || code == EROFS;
}

// Returns false when the folder refuses the temporary file, so that the
// caller writes in place.
bool replaceByRename(const QString& fileName, const QString& target, const QByteArray& content, const struct stat* old)
{
    const QFileInfo info(target);
    QByteArray pattern
        = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (old && refusesNewFiles(code))
            return false;
        cannotCreate(fileName, code);
    }
    const QByteArray temporary = pattern;
    auto discard = [&] {
        ::close(fd);
        ::unlink(temporary.constData());
    };
    if (old) {
        // Only root may give a file away; the group stays where the saver
        // belongs to it. Whatever fails here, the file is still the saver's.
        if (::fchown(fd, old->st_uid, old->st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old->st_gid);
        // after chown, which clears the set-id bits
        (void)::fchmod(fd, old->st_mode & 07777);
    } else {
        (void)::fchmod(fd, newFileMode());
    }
    if (!writeAll(fd, content, 0) || ::fsync(fd) != 0) {
        discard();
        writeError();
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        writeError();
    }
    reach("temporary written");
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temporary.constData());
        writeError();
    }
    // The rename itself lasts only when the folder reaches the disk.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

void writeInPlace(const QString& fileName, const QString& target, const QByteArray& content)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        cannotCreate(fileName, errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        writeError();
    }
    const off_t oldSize = st.st_size;
    const off_t newSize = off_t(content.size());
    // The room first: a size limit or a full disk refuses it before any old
    // byte is overwritten.
    if (newSize > oldSize && (::ftruncate(fd, newSize) != 0 || ::posix_fallocate(fd, 0, newSize) != 0)) {
        (void)::ftruncate(fd, oldSize);
        ::close(fd);
        writeError();
    }
    if (!writeAll(fd, content, 0) || ::fdatasync(fd) != 0) {
        ::close(fd);
        writeError();
    }
    reach("written in place");
    if ((newSize < oldSize && ::ftruncate(fd, newSize) != 0) || ::close(fd) != 0)
        writeError();
}

} // namespace

void SetReplaceFileSeam(std::function<void(const char* point)> s)
{
    seam() = std::move(s);
}

void ReplaceFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QByteArray content;
    {
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        write(buffer);
    }
    const QString target = targetOf(fileName);
    struct stat old { };
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        cannotCreate(fileName, EISDIR);
    if (!replaceByRename(fileName, target, content, exists ? &old : nullptr))
        writeInPlace(fileName, target, content);
}
