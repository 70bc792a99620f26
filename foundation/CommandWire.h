#pragma once

#include "foundation/Exceptions.h"

#include <QByteArray>

class QIODevice;
class TGConfigurationContainer;

// The wire of the command protocols over TCP: lines ending in CR LF (a reader
// takes everything up to LF and drops one CR before it), and container blobs
// (a 4-byte signed big-endian length, then the container's stream form).
// Reads block on the device (a socket used from its own thread); a wait of
// -1 ms waits without a limit.
REFEKTA_DECLARE_EXCEPTION(ECommandWireError, Exception)

namespace CommandWire {
inline constexpr qint64 MaxLineLength = 64 * 1024;
inline constexpr qint32 MaxBlobLength = 64 * 1024 * 1024;

enum class ReadResult { Ok, Closed, TimedOut, TooLong };

void writeLine(QIODevice& device, const QByteArray& line);
// Reads one line without its end. TooLong once more than maxLength bytes came
// without a line end (the bytes stay unread: the stream can no longer be trusted).
ReadResult readLine(QIODevice& device, QByteArray& line, int timeoutMs = -1, qint64 maxLength = MaxLineLength);

// The length and the container's stream form.
QByteArray blobBytes(const TGConfigurationContainer& container);
void writeBlob(QIODevice& device, const TGConfigurationContainer& container);
// Replaces the container's content by the blob. Raises ECommandWireError for a
// length below 0 or above maxLength, a connection closed or a wait that ran
// out before the whole blob came; the container's own error for damaged data.
void readBlob(QIODevice& device, TGConfigurationContainer& container, int timeoutMs = -1,
              qint32 maxLength = MaxBlobLength);
} // namespace CommandWire
