#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <functional>

class QIODevice;

// Replaces a file with what write() puts into the device, so that a failure
// never leaves it half written: the content goes to a temporary file beside
// it, which then takes its place with the old file's mode, owner and group.
// Where the folder refuses a new file, or the owner or group cannot be kept
// (files shared with programs running under another account), the file is
// written in place instead. An exception from write() leaves the old file as
// it was (in place: as far as it got) and passes on.
// A file that cannot be created raises EFCreateError "Cannot create file
// "<full name>". <system error>"; a failed write or rename EWriteError.
void ReplaceFile(const QString& fileName, const std::function<void(QIODevice&)>& write);
