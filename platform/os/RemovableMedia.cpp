/*
 * Lists the writable removable volumes that are mounted, and tells their space. Mounted volumes
 * are filtered through the kernel's removable flag, and the mount point check and the space query
 * both go through that list. An installed source replaces the list, the space query or both; it is
 * copied under a lock, so its functions run with the lock released.
 */
#include "platform/os/RemovableMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_sourceLock;
std::optional<TRemovableMediaSource> g_source;

std::optional<TRemovableMediaSource> source()
{
    std::lock_guard lock(g_sourceLock);
    return g_source;
}

QString trimmedFolder(const QString& folder)
{
    QString f = QDir::cleanPath(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// The kernel marks the whole disk, not its partitions, as removable:
// /sys/class/block/sdb1 leads to .../block/sdb/sdb1, whose parent holds the flag.
bool deviceIsRemovable(const QByteArray& device)
{
    // Network and memory file systems have no device under /dev and are passed over here.
    if (!device.startsWith("/dev/"))
        return false;
    // Links to a device are followed to the kernel's own name, the one used under
    // /sys/class/block; a device that is gone gives an empty name.
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // A whole disk such as sdb has the flag in the first round; sdb1 has none of its own and finds
    // its disk's in the second.
    for (int up = 0; up < 2 && !sysPath.isEmpty(); ++up) {
        QFile flag(sysPath + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        sysPath = QFileInfo(sysPath).path();
    }
    return false;
}

QList<TRemovableMedium> machineMedia()
{
    QList<TRemovableMedium> media;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly() || !deviceIsRemovable(volume.device()))
            continue;
        TRemovableMedium m;
        m.mountPoint = trimmedFolder(volume.rootPath());
        m.label = volume.name().isEmpty() ? QString::fromLocal8Bit(volume.device()) : volume.name();
        media.append(m);
    }
    std::sort(media.begin(), media.end(),
        [](const TRemovableMedium& a, const TRemovableMedium& b) { return a.mountPoint < b.mountPoint; });
    return media;
}

} // namespace

QList<TRemovableMedium> OsRemovableMedia()
{
    // A source may leave a function empty, and the machine's answer is used for that one.
    if (const auto s = source(); s && s->media)
        return s->media();
    return machineMedia();
}

bool OsIsRemovableMediumMountPoint(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString f = trimmedFolder(folder);
    const QList<TRemovableMedium> media = OsRemovableMedia();
    // Only an exact match counts, so a folder inside a medium is not its mount point.
    return std::any_of(media.begin(), media.end(), [&](const TRemovableMedium& m) { return m.mountPoint == f; });
}

std::optional<TMediumSpace> OsRemovableMediumSpace(const QString& mountPoint)
{
    if (!OsIsRemovableMediumMountPoint(mountPoint))
        return std::nullopt;
    if (const auto s = source(); s && s->space)
        return s->space(trimmedFolder(mountPoint));
    QStorageInfo volume(mountPoint);
    // Qt answers for whatever volume holds the path. After an unmount that is the file system
    // below, which the comparison of roots rejects.
    if (!volume.isValid() || !volume.isReady() || trimmedFolder(volume.rootPath()) != trimmedFolder(mountPoint))
        return std::nullopt;
    return TMediumSpace { volume.bytesTotal(), volume.bytesAvailable() };
}

void SetOsRemovableMediaSource(std::optional<TRemovableMediaSource> source)
{
    std::lock_guard lock(g_sourceLock);
    g_source = std::move(source);
}
