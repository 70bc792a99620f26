#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The mounted removable media (USB sticks, memory cards, diskettes) that the
// backup dialogs offer in place of drives A: and B:.
struct TRemovableMedium {
    QString mountPoint; // without a trailing '/'
    QString label;      // the volume's label, or its device when it has none
};

struct TMediumSpace {
    int64_t size = 0;
    int64_t free = 0; // what an unprivileged user may still write
};

// The media mounted now, in the order of their mount points.
QList<TRemovableMedium> OsRemovableMedia();
// Size and free space of a listed medium; none when it is no longer
// mounted or cannot be read.
std::optional<TMediumSpace> OsRemovableMediumSpace(const QString& mountPoint);
// Whether the folder is the mount point of a listed medium: only such a
// folder may be emptied as a whole.
bool OsIsRemovableMediumMountPoint(const QString& folder);

// Tests put folders of their own in place of the machine's media; null
// restores the machine's.
struct TRemovableMediaSource {
    std::function<QList<TRemovableMedium>()> media;
    std::function<std::optional<TMediumSpace>(const QString& mountPoint)> space;
};
void SetOsRemovableMediaSource(std::optional<TRemovableMediaSource> source);
