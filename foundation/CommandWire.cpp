/*
 * Reads and writes command lines and length-prefixed container blobs on a QIODevice. Both readers
 * turn their timeout into one deadline for the whole line or blob, so bytes that trickle in do not
 * extend it. readLine reports trouble through its result, whereas readBlob raises and may by then
 * have taken part of the blob from the stream.
 */
#include "CommandWire.h"

#include "foundation/ConfigurationContainer.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QtEndian>

namespace {
// Waits for more bytes; false when none can come (closed) or the time ran out.
bool waitForBytes(QIODevice& device, QDeadlineTimer& deadline, bool& timedOut)
{
    timedOut = false;
    if (!device.isOpen())
        return false;
    const int wait = deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime()));
    if (device.waitForReadyRead(wait))
        return true;
    // Computed after the wait: a device that closed meanwhile, or a wait that failed before the
    // deadline, counts as closed and not as timed out.
    timedOut = device.isOpen() && !deadline.isForever() && deadline.hasExpired();
    return false;
}

QByteArray readExactly(QIODevice& device, qint64 size, QDeadlineTimer& deadline)
{
    // Grows with what arrives: a length announced by the peer is no promise.
    QByteArray out;
    out.reserve(std::min<qint64>(size, 64 * 1024));
    while (out.size() < size) {
        if (device.bytesAvailable() == 0) {
            bool timedOut = false;
            if (!waitForBytes(device, deadline, timedOut))
                throw ECommandWireError(timedOut ? QStringLiteral("Vypršel čas pro příjem dat.")
                                                 : QStringLiteral("Spojení bylo ukončeno."));
        }
        // Asks only for the bytes still lacking, so whatever follows the blob stays in the device
        // for the next read.
        out += device.read(size - out.size());
    }
    return out;
}
} // namespace

namespace CommandWire {

void writeLine(QIODevice& device, const QByteArray& line)
{
    device.write(line + "\r\n");
}

ReadResult readLine(QIODevice& device, QByteArray& line, int timeoutMs, qint64 maxLength)
{
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    for (;;) {
        if (device.canReadLine()) {
            // peek first: a line longer than the limit is never taken in.
            const QByteArray head = device.peek(maxLength + 2);
            // With a limit of 10, ten characters, CR and LF put the LF at index 11, the last of
            // the 12 bytes peeked.
            const qsizetype lf = head.indexOf('\n');
            if (lf < 0 || lf > maxLength + 1)
                return ReadResult::TooLong;
            line = device.read(lf + 1);
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            // Catches a line ended by a bare LF: with a limit of 10, eleven characters also put
            // the LF at index 11 and pass the test above.
            if (line.size() > maxLength)
                return ReadResult::TooLong;
            return ReadResult::Ok;
        }
        // Up to maxLength characters and a CR may still be waiting for their LF; one byte more
        // cannot become a valid line.
        if (device.bytesAvailable() > maxLength + 1)
            return ReadResult::TooLong;
        bool timedOut = false;
        if (!waitForBytes(device, deadline, timedOut))
            return timedOut ? ReadResult::TimedOut : ReadResult::Closed;
    }
}

// A body of 300 bytes is preceded by 00 00 01 2C; the length does not count its own four bytes.
QByteArray blobBytes(const TGConfigurationContainer& container)
{
    const QByteArray body = container.saveToBytes();
    QByteArray out(4, '\0');
    qToBigEndian<qint32>(qint32(body.size()), out.data());
    return out + body;
}

void writeBlob(QIODevice& device, const TGConfigurationContainer& container)
{
    device.write(blobBytes(container));
}

void readBlob(QIODevice& device, TGConfigurationContainer& container, int timeoutMs, qint32 maxLength)
{
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    const QByteArray head = readExactly(device, 4, deadline);
    const qint32 length = qFromBigEndian<qint32>(head.constData());
    if (length < 0 || length > maxLength)
        throw ECommandWireError(QStringLiteral("Neplatná délka dat: %1").arg(length));
    const QByteArray body = readExactly(device, length, deadline);
    // The container is first touched here, so a bad length or a broken connection leaves its
    // content as it was.
    container.loadFromBytes(body);
}
} // namespace CommandWire
