#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <functional>

class QIODevice;

// Replaces a file with what write() puts into the device, so that neither a
// failure nor a reader at the same moment ever sees it half written.
//
// The content is made in memory first, so an exception from write() touches
// no file. Then, where the folder accepts a new file, it goes to a temporary
// file beside the old one, which takes the old file's mode and group (and its
// owner where the process may give it away: for another account saving a
// shared file, the saver becomes the owner), is flushed to the disk and
// renamed over the old file. A name that is a symbolic link is replaced at its
// target, and the link stays.
//
// Only a folder that refuses new files makes the save write into the existing
// file; even then the file never becomes shorter than a complete content: its
// room is taken first, the new bytes written and flushed, and only then is it
// cut to the new size.
//
// A file that cannot be created raises EFCreateError "Cannot create file
// "<full name>". <system error>"; a failed write, flush or rename EWriteError.
void ReplaceFile(const QString& fileName, const std::function<void(QIODevice&)>& write);

// Called at the named points of a replacement ("temporary written": complete
// and flushed, not yet renamed; "written in place": the new bytes flushed,
// the file not yet cut), so that tests can stop a saving process there. Empty
// by default; an empty function removes it.
void SetReplaceFileSeam(std::function<void(const char* point)> seam);
