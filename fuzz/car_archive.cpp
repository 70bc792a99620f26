// Archives read from disks, backups and other machines. The input is one to
// four volumes separated by the bytes "\xF0VOL"; they are unpacked with and
// without full path names, and nothing may appear outside the destination.
#include "admin/core/Compress.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Hidden and system entries are listed too, so a stray dot file or dangling link is seen as well.
// The name order lets callers compare the result with a fixed list.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void Expect(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process ID keeps fuzzers running side by side out of each other's trees.
    static const QString base = QDir::tempPath() + QStringLiteral("/car_fuzz_%1").arg(::getpid());
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray marker("\xF0VOL");

    QList<QByteArray> volumes;
    qsizetype from = 0;
    // At most three cuts are made, so with the final append there are one to four volumes,
    // matching the four names below; a fourth marker stays inside the last volume. Empty input
    // gives one empty volume.
    while (volumes.size() < 3) {
        const qsizetype at = input.indexOf(marker, from);
        if (at < 0)
            break;
        volumes.append(input.mid(from, at - from));
        from = at + marker.size();
    }
    volumes.append(input.mid(from));

    const QStringList names
        = { QStringLiteral("a.CAR"), QStringLiteral("a.CA1"), QStringLiteral("a.CA2"), QStringLiteral("a.CA3") };
    for (const bool fullPaths : { true, false }) {
        // Both passes start from an empty tree, so nothing unpacked by the first can affect the
        // second.
        QDir(base).removeRecursively();
        QDir().mkpath(base + QStringLiteral("/in"));
        // The two levels above "out" catch climbing names: "../x" would land in l2, "../../x" in
        // l1 and "../../../x" in the base, and each of these is listed below.
        QDir().mkpath(base + QStringLiteral("/l1/l2/out"));
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            // The file closes at the end of each round, so its bytes are on disk before unpacking
            // starts.
            QFile f(base + QStringLiteral("/in/") + names[i]);
            Expect(f.open(QIODevice::WriteOnly));
            f.write(volumes[i]);
        }
        TCompressionManager m;
        m.setArchiveName(base + QStringLiteral("/in/a.CAR"));
        m.setDestinationDirectory(base + QStringLiteral("/l1/l2/out"));
        m.setExtractFilesWithFullPathName(fullPaths);
        m.setOverwriteExistingFiles(true);
        try {
            m.ExecuteDecompression();
        } catch (const Exception&) {
        }
        // This holds after a refused archive as well as after an unpacked one.
        Expect(m.State() == cmsIdle);
        Expect(Entries(base) == (QStringList { QStringLiteral("in"), QStringLiteral("l1") }));
        Expect(Entries(base + QStringLiteral("/l1")) == QStringList { QStringLiteral("l2") });
        Expect(Entries(base + QStringLiteral("/l1/l2")) == QStringList { QStringLiteral("out") });
        // Volume order is not name order: a.CAR and a.CA1 must be compared as a.CA1, a.CAR.
        QStringList written = names.mid(0, volumes.size());
        written.sort();
        Expect(Entries(base + QStringLiteral("/in")) == written);
    }
    QDir(base).removeRecursively();
    return 0;
}
