/*
 * Tests the archive format from both ends: what TCompressionManager packs is compared with bytes
 * put together by hand, and hand-made archives, intact or damaged, are unpacked by it. The small
 * builders (U32, Str, VolumeHeader, Entry) describe the layout independently of the manager, so a
 * change of format shows up as a difference in bytes. Tests share one temporary folder that init
 * empties before each run. Errors are compared as text through ErrorOf, so the Czech messages are
 * part of what is fixed here.
 */
#include "admin/core/Compress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// 2020-01-01 00:00:00 UTC as FILETIME ticks, and its bytes.
constexpr uint64_t Ticks2020 = 132223104000000000ULL;
// Low byte first. The number is 1577836800 Unix seconds plus the 11644473600 seconds between 1601
// and 1970, times 10000000 ticks a second.
const QByteArray Ticks2020Bytes = QByteArray::fromHex("0000056936c0d501");
// The zlib stream of "abc", 11 bytes long. With the 4-byte length in front of it, it makes the 15
// stored bytes that the entries below declare.
const QByteArray AbcChunk = QByteArray::fromHex("789c4b4c4a0600024d0127");

// QByteArray::fromHex skips characters that are not hex digits, so the byte strings below can be
// grouped with spaces.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Writes the number low byte first whatever the machine's own order is: 11 becomes 0b 00 00 00.
QByteArray U32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The inverse of U32. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into
// the higher bits. The caller must make sure that four bytes follow the position.
uint32_t GetU32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// Volume header: length byte, signature, reserved, version 1, index, continues.
QByteArray VolumeHeader(uint32_t index, bool continues)
{
    // 0x18 is 24, the length of the signature. With 3 bytes of reserve and version, 4 of index and
    // 1 flag the header is 1 + 24 + 3 + 1 + 4 = 33 bytes, the manager's VolumeHeaderSize; the
    // version starts at offset 26, the index at 28 and the flag is at 32.
    return Hex("18") + QByteArray("TARNEL COMPRESSED VOLUME") + Hex("00 0100") + U32(index)
        + (continues ? Hex("ff") : Hex("00"));
}

// The count is in UTF-8 bytes, not characters, and no terminator follows: a name of three letters
// with two accents counts 5.
QByteArray Str(const QByteArray& utf8)
{
    return U32(uint32_t(utf8.size())) + utf8;
}

// The fixed part is 4 + 8 + 4 + 4 + 3 = 23 bytes, the manager's EntryHeaderSize, followed by the
// name. The size is that of the unpacked file; the stored count covers the chunks with their
// 4-byte lengths. The three flag bytes, 00 or ff, say in turn that the file continues from the
// previous volume, that its first chunk is the rest of a split one, and that it goes on in the
// next volume.
QByteArray Entry(uint32_t attributes, const QByteArray& time, uint32_t size, uint32_t stored, const char* flags,
    const QByteArray& name)
{
    return U32(attributes) + time + U32(size) + U32(stored) + Hex(flags) + Str(name);
}

// A file that cannot be opened gives a text of its own, so a missing file is not mistaken for an
// empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Creates the parent folders and replaces old content. A failed check here returns only from this
// helper: the calling test is marked as failed but runs on.
void WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Sets the access and the modification time alike; the fixed time makes the stored header bytes
// predictable.
void SetTime(const QString& path, int64_t unixSeconds, long nsec = 0)
{
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = time_t(unixSeconds);
    ts[0].tv_nsec = ts[1].tv_nsec = nsec;
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), ts, 0) == 0);
}

struct timespec MTime(const QString& path)
{
    // Zeroed first, so a path that cannot be read gives time 0 and fails the comparison with the
    // expected time.
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// The same seed gives the same bytes in each run. Random bytes hardly compress, so the packed size
// stays close to the input and the volume tests can count on how many volumes they fill.
QByteArray RandomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.generate() & 0xFF);
    return b;
}

// volumeEdges works out its limits from these lengths, so it holds only while the manager's chunks
// compress to the same length as at zlib's default level. compressBound gives room for the worst
// case, and compress2 turns len from the room available into the length used.
QByteArray ZlibOf(const QByteArray& input)
{
    QByteArray out(int(compressBound(uLong(input.size()))), '\0');
    uLongf len = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(input.constData()),
        uLong(input.size()), Z_DEFAULT_COMPRESSION);
    out.resize(qsizetype(len));
    return out;
}

// Works out the stored name without asking StoredName. The path must be absolute, because the
// first character is dropped unseen: "/tmp/a.txt" becomes "tmp\a.txt".
QString Stored(const QString& absolutePath)
{
    QString s = absolutePath.mid(1);
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return s;
}

// Stands in for the windows: it records each question and answers from a prepared list. BeginWait
// and EndWait count up and down, so waits is back at 0 after a run exactly when they were called
// equally often.
struct Dialogs : ICompressionManagerDialogs {
    QList<TCompressionManagerQuestion> kinds;
    QStringList texts;
    QList<bool> answers; // taken in turn; the default once they run out
    int waits = 0;
    bool Question(
        TCompressionManager*, TCompressionManagerQuestion kind, const QString& text, bool defaultAnswer) override
    {
        kinds.append(kind);
        texts.append(text);
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
};

// Runs f and turns its outcome into text: empty when nothing is thrown, "<abort>" for a silent
// end, the bare message for the manager's own error. Another Exception gets its class name in
// front, as in "<EZDecompressionError> incorrect data check". The general handler has to stay
// last, or it would take the manager's errors too.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const ECompressionManagerError& e) {
        return e.Message();
    } catch (const Exception& e) {
        return QStringLiteral("<%1> ").arg(QString::fromLatin1(e.ClassName())) + e.Message();
    }
    return {};
}

} // namespace

// Holds the test functions and the folder they work in. A function ending in _data fills the table
// of rows for the test it is named after, and Qt Test runs that test once per row.
class tst_CarArchive : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    // Path of a name inside the temporary folder.
    QString T(const QString& rel) const { return m_tmp.path() + QLatin1Char('/') + rel; }

    // An archive from hand-written bytes, unpacked into dest/.
    QString Unpack(
        const QByteArray& archive, bool fullPaths, Dialogs* dialogs = nullptr, TCompressionManager* use = nullptr)
    {
        // The archive is always written as in.CAR, so a test that needs a second volume puts
        // in.CA1 beside it beforehand.
        WriteAll(T(QStringLiteral("in.CAR")), archive);
        QDir().mkpath(T(QStringLiteral("dest")));
        TCompressionManager local;
        // A test passes its own manager to preset other options or to look at it afterwards.
        // Archive name, destination, path mode and dialogs are set here in any case, so presetting
        // those has no effect.
        TCompressionManager& m = use ? *use : local;
        m.setArchiveName(T(QStringLiteral("in.CAR")));
        m.setDestinationDirectory(T(QStringLiteral("dest")));
        m.setExtractFilesWithFullPathName(fullPaths);
        m.setDialogs(dialogs);
        return ErrorOf([&] { m.ExecuteDecompression(); });
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The folder itself is deleted
    // with its content and has to be made again.
    void init()
    {
        QVERIFY(m_tmp.isValid());
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    // Volume 0 keeps an extension it was given and gets .CAR otherwise; a later volume replaces
    // the extension with one made from its number. The number pushes the letters out as it grows:
    // 9 gives CA9, 10 gives C10, 100 gives 100.
    void volumeNames_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zip kept") << "b.zip" << 0 << "b.zip";
        QTest::newRow("no extension") << "b" << 0 << "b.CAR";
        QTest::newRow("bare dot") << "b." << 0 << "b.CAR";
        QTest::newRow("CAR kept") << "/x/b.CAR" << 0 << "/x/b.CAR";
        QTest::newRow("volume 1") << "/x/b.CAR" << 1 << "/x/b.CA1";
        QTest::newRow("volume 9") << "b" << 9 << "b.CA9";
        QTest::newRow("volume 10") << "b" << 10 << "b.C10";
        QTest::newRow("volume 99") << "b.zip" << 99 << "b.C99";
        QTest::newRow("volume 100") << "b" << 100 << "b.100";
        // Only a dot after the last separator starts an extension, so the one in "a.d" is left
        // alone.
        QTest::newRow("dot in folder") << "/a.d/b" << 1 << "/a.d/b.CA1";
        // Just the last extension is replaced: "b.x.y" loses "y" and becomes "b.x.CA2".
        QTest::newRow("two dots") << "b.x.y" << 2 << "b.x.CA2";
    }
    void volumeNames()
    {
        QFETCH(QString, archive);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(TCompressionManager::VolumeName(archive, index), expected);
    }

    // What a caller gets who sets nothing, among it that existing files are not overwritten
    // unasked and that a single volume is written.
    void defaults()
    {
        TCompressionManager m;
        QCOMPARE(m.ArchiveName(), QStringLiteral("archiv.CAR"));
        QCOMPARE(m.ArchiveComment(), QString());
        QCOMPARE(m.FilesMaskToCompress(), QStringLiteral("*.*"));
        QCOMPARE(m.DestinationDirectory(), QStringLiteral("./"));
        QVERIFY(m.RecurseSubdirectories());
        QVERIFY(m.ExtractFilesWithFullPathName());
        QVERIFY(!m.OverwriteExistingFiles());
        QVERIFY(!m.MakeVolumes());
        QCOMPARE(m.MaxSizeOfVolume(), 1457500u);
        QCOMPARE(m.State(), cmsIdle);
    }

    // A folder with a file "abc", an empty file and an empty subfolder, with a
    // comment in UTF-8, byte for byte.
    void goldenPack()
    {
        const QString src = T(QStringLiteral("src"));
        WriteAll(src + QStringLiteral("/a.txt"), "abc");
        WriteAll(src + QStringLiteral("/empty"), "");
        QDir().mkpath(src + QStringLiteral("/sub"));
        // The times are fixed because they are part of the bytes compared. The subfolder needs
        // none: its entry holds zeros there.
        SetTime(src + QStringLiteral("/a.txt"), 1577836800);
        SetTime(src + QStringLiteral("/empty"), 1577836800);
        // Without write permission for the owner the file gets the read-only bit, so its
        // attributes are 0x01 + 0x20 = 0x21.
        QFile::setPermissions(src + QStringLiteral("/empty"), QFile::ReadOwner | QFile::ReadGroup);

        TCompressionManager m;
        // Given without an extension, so the archive is expected as out.CAR below.
        m.setArchiveName(T(QStringLiteral("out")));
        m.setArchiveComment(QStringLiteral("Žák"));
        m.setFilesMaskToCompress(src + QLatin1Char('/'));
        m.ExecuteCompression();

        // After the 33-byte header comes the comment with its length of 5 bytes. An entry follows
        // for each path found, and its chunks stand right behind its name: for a.txt the stored
        // count 0f is 15, the length field 0b 00 00 00 and 11 bytes of data.
        const QByteArray expected = Hex("18 54 41 52 4e 45 4c 20 43 4f 4d 50 52 45 53 53 45 44 20 56 4f 4c 55 4d 45"
                                        "00 01 00 00 00 00 00 00")
            + Hex("05 00 00 00 c5 bd c3 a1 6b") +
            // a.txt: archive attribute, 3 bytes, one chunk of 11
            Hex("20 00 00 00 00 00 05 69 36 c0 d5 01 03 00 00 00 0f 00 00 00 00 00 00")
            + Str(Stored(src + QStringLiteral("/a.txt")).toUtf8()) + Hex("0b 00 00 00") + AbcChunk +
            // empty: read-only and archive, no chunks
            Hex("21 00 00 00 00 00 05 69 36 c0 d5 01 00 00 00 00 00 00 00 00 00 00 00")
            + Str(Stored(src + QStringLiteral("/empty")).toUtf8()) +
            // sub: a folder entry
            Hex("10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
            + Str(Stored(src + QStringLiteral("/sub")).toUtf8());
        // Compared as spaced hex so that a failure shows the bytes in readable form.
        QCOMPARE(ReadAll(T(QStringLiteral("out.CAR"))).toHex(' '), expected.toHex(' '));
        // The three found paths are the two files and the subfolder; the folder named in the mask
        // is not listed itself.
        QCOMPARE(m.foundFilesList().size(), 3);
        QCOMPARE(m.foundFilesList().at(0).first, src + QStringLiteral("/a.txt"));
        QCOMPARE(m.foundFilesList().at(0).second.lastWriteTime, Ticks2020);
    }

    // The same archive is unpacked twice, once with the folders of the stored names and once with
    // only their last part.
    void goldenUnpack_data()
    {
        QTest::addColumn<bool>("fullPaths");
        QTest::addColumn<QString>("file");
        QTest::newRow("full paths") << true << "Data/x.txt";
        QTest::newRow("names only") << false << "x.txt";
    }
    void goldenUnpack()
    {
        QFETCH(bool, fullPaths);
        QFETCH(QString, file);
        // A folder, a file inside it, and a read-only empty file whose stored name begins with a
        // backslash, which has to be dropped to give dest/ro.
        const QByteArray archive = VolumeHeader(0, false) + Str("Data\\db.fdb")
            + Entry(0x10, Hex("0000000000000000"), 0, 0, "000000", "Data")
            + Entry(0x20, Ticks2020Bytes, 3, 15, "000000", "Data\\x.txt") + U32(11) + AbcChunk
            + Entry(0x21, Ticks2020Bytes, 0, 0, "000000", "\\ro");
        TCompressionManager m;
        QStringList comments;
        m.OnReadVolumeComment = [&](TCompressionManager* s, const QString& c) {
            QCOMPARE(s, &m);
            comments << c;
        };
        // The manager is passed in so that its comment handler is in place during the run.
        QCOMPARE(Unpack(archive, fullPaths, nullptr, &m), QString());
        // The comment comes back exactly as stored, folder included; reducing it to a file name is
        // left to CommentToFileName.
        QCOMPARE(m.ArchiveComment(), QStringLiteral("Data\\db.fdb"));
        QCOMPARE(comments, QStringList { QStringLiteral("Data\\db.fdb") });
        const QString out = T(QStringLiteral("dest/") + file);
        QCOMPARE(ReadAll(out), QByteArray("abc"));
        QCOMPARE(int64_t(MTime(out).tv_sec), int64_t(1577836800));
        // With names only, the folder entry creates nothing.
        QCOMPARE(QFileInfo(T(QStringLiteral("dest/Data"))).isDir(), fullPaths);
        const QString ro = T(QStringLiteral("dest/ro"));
        QCOMPARE(QFileInfo(ro).size(), 0);
        QVERIFY(!(QFileInfo(ro).permissions() & QFile::WriteOwner));
        // The stored time has to end up on a read-only file as well.
        QCOMPARE(int64_t(MTime(ro).tv_sec), int64_t(1577836800));
    }

    // Every kind of file, nested folders, times to the 100 ns, read-only bit.
    void roundTrip()
    {
        const QString src = T(QStringLiteral("src"));
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += "Řádek " + QByteArray::number(i) + " jídelna\n";
        // The sizes lie around the chunk limit of 131071 bytes: one file fills a chunk exactly,
        // the next leaves 1 byte for a second chunk, and 300000 bytes make two full chunks and one
        // of 37858.
        const QList<std::pair<QString, QByteArray>> files = {
            { QStringLiteral("empty"), QByteArray() },
            { QStringLiteral("one"), QByteArray("x") },
            { QStringLiteral("chunk.bin"), RandomBytes(131071, 1) },
            { QStringLiteral("chunk1.bin"), RandomBytes(131072, 2) },
            { QStringLiteral("text.txt"), text },
            { QStringLiteral("d1/d2/deep.bin"), RandomBytes(300000, 3) },
            { QStringLiteral("d1/Jídelníček.txt"), QByteArray("menu") },
            { QStringLiteral(".hidden"), QByteArray("h") },
        };
        for (const auto& [name, data] : files) {
            WriteAll(src + QLatin1Char('/') + name, data);
            // 123456700 ns is a whole number of 100 ns ticks, so the archive can hold it without
            // rounding and the comparison below can be exact.
            SetTime(src + QLatin1Char('/') + name, 1600000000, 123456700);
        }
        QDir().mkpath(src + QStringLiteral("/emptydir"));
        QFile::setPermissions(src + QStringLiteral("/one"), QFile::ReadOwner);

        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("rt.CAR")));
        // The names without an extension and the hidden file have to be found by this mask too,
        // since each file is looked for after unpacking.
        m.setFilesMaskToCompress(src + QStringLiteral("/*.*"));
        m.ExecuteCompression();

        // Stored names are full paths: the destination needs the parents.
        const QString dest = T(QStringLiteral("dest"));
        QDir().mkpath(dest + src);
        m.setDestinationDirectory(dest);
        m.ExecuteDecompression();
        for (const auto& [name, data] : files) {
            // src is absolute and starts with a slash, so plain joining gives the place below dest
            // where the full stored path leads.
            const QString out = dest + src + QLatin1Char('/') + name;
            QCOMPARE(ReadAll(out), data);
            QCOMPARE(int64_t(MTime(out).tv_sec), int64_t(1600000000));
            QCOMPARE(MTime(out).tv_nsec, 123456700L);
        }
        QVERIFY(QFileInfo(dest + src + QStringLiteral("/emptydir")).isDir());
        QVERIFY(!(QFileInfo(dest + src + QStringLiteral("/one")).permissions() & QFile::WriteOwner));
        // The counterpart to the line above: a file that was writable must not come back
        // read-only.
        QVERIFY(QFileInfo(dest + src + QStringLiteral("/text.txt")).permissions() & QFile::WriteOwner);
    }

    // Finding: which masks find what, in which order.
    void masks_data()
    {
        // "%" stands for the test folder, whose path is known only at run time.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("recurse");
        QTest::addColumn<QStringList>("found");
        // The expected order is by name, with the content of a folder directly behind the folder.
        // "upper" is an empty folder and is listed all the same.
        const QStringList all
            = { "a.txt", "b.dat", "noext", "sub", "sub/c.txt", "sub/deeper", "sub/deeper/d.txt", "sub/e.dat", "upper" };
        QTest::newRow("folder with separator") << "%/" << true << all;
        // With this mask the subfolders are taken whole even though recursion is off.
        QTest::newRow("star dot star") << "%/*.*" << false << all;
        QTest::newRow("star") << "%/*" << true << all;
        // With recursion the folders are listed whether or not something in them matches, as
        // "upper" shows; the mask selects only among files.
        QTest::newRow("txt recursive") << "%/*.txt" << true
                                       << QStringList { "a.txt", "sub", "sub/c.txt", "sub/deeper", "sub/deeper/d.txt",
                                              "upper" };
        QTest::newRow("txt flat") << "%/*.txt" << false << QStringList { "a.txt" };
        QTest::newRow("question mark") << "%/?.dat" << false << QStringList { "b.dat" };
        QTest::newRow("case matters for files") << "%/A.TXT" << false << QStringList {};
        // A folder given by name, with neither a wildcard nor a closing separator, finds nothing
        // even with recursion on.
        QTest::newRow("folder named, no wildcard") << "%/sub" << true << QStringList {};
        // Semicolon, comma and bar each separate masks and empty pieces are skipped. A file hit by
        // two masks appears twice, in the order of the masks.
        QTest::newRow("several masks") << ";%/a.txt,,%/b.dat|%/a.txt;" << false
                                       << QStringList { "a.txt", "b.dat", "a.txt" };
    }
    void masks()
    {
        QFETCH(QString, mask);
        QFETCH(bool, recurse);
        QFETCH(QStringList, found);
        const QString src = T(QStringLiteral("m"));
        for (const char* f : { "a.txt", "b.dat", "noext", "sub/c.txt", "sub/e.dat", "sub/deeper/d.txt" })
            WriteAll(src + QLatin1Char('/') + QLatin1String(f), "1");
        QDir().mkpath(src + QStringLiteral("/upper"));

        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("m.CAR")));
        m.setFilesMaskToCompress(QString(mask).replace(QLatin1Char('%'), src));
        m.setRecurseSubdirectories(recurse);
        // A mask without hits raises, so the error is caught as text and the list of found paths
        // can still be examined.
        const QString error = ErrorOf([&] { m.ExecuteCompression(); });
        QStringList got;
        for (const auto& item : m.foundFilesList())
            got << item.first.mid(src.size() + 1);
        QCOMPARE(got, found);
        // Finding nothing is an error of the run, while a hit of any kind lets it finish without
        // one.
        QCOMPARE(error, found.isEmpty() ? QStringLiteral("Nenalezen žádný soubor ke komprimaci!") : QString());
        for (const auto& item : m.foundFilesList())
            QCOMPARE(bool(item.second.attributes & 0x10), QFileInfo(item.first).isDir());
    }

    // Chunks at the edges of a volume; the compressed lengths come from zlib itself.
    void volumeEdges_data()
    {
        // Values from 0 up are the free bytes left behind the first chunk. The negative ones are
        // codes for a limit measured from the end of the second chunk, worked out below.
        QTest::addColumn<int>("slack"); // MaxSizeOfVolume minus the end of the first chunk
        QTest::addColumn<int>("volumes"); // volumes written
        QTest::addColumn<int>("split"); // split flag of the continuation (-1: none)
        QTest::newRow("second chunk ends exactly at the limit") << -1 << 1 << -1;
        // The last byte of the second chunk no longer fits, so the chunk is split and that byte
        // alone goes into the next volume.
        QTest::newRow("one byte short: split") << -2 << 2 << 255;
        // Four bytes would hold only the length field and no data, so nothing of the chunk is
        // written here and the continuation is not marked as split.
        QTest::newRow("4 free bytes: whole chunk moves") << 4 << 2 << 0;
        // Four bytes take the length and the fifth takes the first data byte, which makes this the
        // smallest space that leads to a split.
        QTest::newRow("5 free bytes: one byte of it stays") << 5 << 2 << 255;
        QTest::newRow("no free bytes") << 0 << 2 << 0;
    }
    void volumeEdges()
    {
        QFETCH(int, slack);
        QFETCH(int, volumes);
        QFETCH(int, split);
        const QString src = T(QStringLiteral("v"));
        // One full chunk and a second one of 500 bytes, so the edge under test always falls on the
        // second chunk.
        const QByteArray first = RandomBytes(131071, 7);
        const QByteArray second = RandomBytes(500, 8);
        WriteAll(src + QStringLiteral("/f.bin"), first + second);
        const QString stored = Stored(src + QStringLiteral("/f.bin"));
        const int64_t l1 = ZlibOf(first).size(), l2 = ZlibOf(second).size();
        // In order: volume header, length of the empty comment, entry header, length of the name,
        // the name, length of the first chunk and its data.
        const int64_t afterFirst = 33 + 4 + 23 + 4 + stored.toUtf8().size() + 4 + l1;
        // slack -1: the second chunk ends exactly at the limit; -2: one byte more than fits.
        const int64_t max = slack < 0 ? afterFirst + 4 + l2 + (slack + 1) : afterFirst + slack;

        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("v.CAR")));
        m.setFilesMaskToCompress(src + QStringLiteral("/f.bin"));
        m.setMakeVolumes(true);
        m.setMaxSizeOfVolume(uint32_t(max));
        m.ExecuteCompression();

        const QByteArray v0 = ReadAll(T(QStringLiteral("v.CAR")));
        // Together with the next check this fixes the number of volumes at one or two, as the row
        // demands.
        QCOMPARE(QFileInfo::exists(T(QStringLiteral("v.CA1"))), volumes > 1);
        QVERIFY(!QFileInfo::exists(T(QStringLiteral("v.CA2"))));
        // Offset 32 is the flag that says another volume follows.
        QCOMPARE(uint8_t(v0[32]), uint8_t(volumes > 1 ? 255 : 0));
        if (volumes == 1) {
            // With a single volume the file fills the limit to the byte, so the limit itself is
            // still allowed.
            QCOMPARE(int64_t(v0.size()), max);
        } else {
            QVERIFY(int64_t(v0.size()) <= max);
            const QByteArray v1 = ReadAll(T(QStringLiteral("v.CA1")));
            // The comment is stored only in the first volume. Here the continuation entry starts
            // at 33 already, while the entry in the first volume starts at 33 + 4.
            QCOMPARE(v1.left(33), VolumeHeader(1, false));
            // continuation entry: same size, flags 255 / split / 0, the same name
            QCOMPARE(GetU32(v1, 33 + 12), uint32_t(first.size() + second.size()));
            // The flag bytes are at 20, 21 and 22 of the entry header; the middle one depends on
            // whether a part of the chunk stayed behind.
            QCOMPARE(uint8_t(v1[33 + 20]), uint8_t(255));
            QCOMPARE(int(uint8_t(v1[33 + 21])), split);
            QCOMPARE(uint8_t(v1[33 + 22]), uint8_t(0));
            QCOMPARE(v1.mid(33 + 23, 4 + stored.toUtf8().size()), Str(stored.toUtf8()));
            // The length field takes 4 of the free bytes and the rest hold data: with 5 free bytes
            // the part is 1, and for the row that is one byte short it is l2 - 1.
            const int64_t partInV0 = split == 255 ? max - afterFirst - 4 : 0;
            // 23 bytes of entry header, 4 of name length and the name lie before the first length
            // field, which holds the length of the rest, not of the whole chunk.
            QCOMPARE(int64_t(GetU32(v1, 33 + 27 + stored.toUtf8().size())), l2 - partInV0);
            // The stored count of an entry covers only what lies in its own volume: the 4-byte
            // length and the rest of the chunk.
            QCOMPARE(int64_t(GetU32(v1, 33 + 16)), 4 + l2 - partInV0);
            QCOMPARE(uint8_t(v0[33 + 4 + 22]), uint8_t(255)); // continues-in-next of the first entry
        }
        QDir().mkpath(T(QStringLiteral("dest")));
        m.setDestinationDirectory(T(QStringLiteral("dest")));
        // The stored names are full paths and their folders do not exist below dest, so only the
        // last part of the name is used.
        m.setExtractFilesWithFullPathName(false);
        m.ExecuteDecompression();
        QCOMPARE(ReadAll(T(QStringLiteral("dest/f.bin"))), first + second);
    }

    // Many volumes, names past 9, an entry that moves whole to the next volume.
    void manyVolumes()
    {
        const QString src = T(QStringLiteral("mv"));
        // 1600000 bytes that hardly compress, at 120000 to a volume, need about 14 volumes, enough
        // to reach the two-digit extensions.
        const QByteArray big = RandomBytes(1600000, 11);
        WriteAll(src + QStringLiteral("/big.bin"), big);
        WriteAll(src + QStringLiteral("/small.txt"), "small");
        TCompressionManager m;
        QStringList volumes;
        m.OnNextVolume = [&](TCompressionManager*, const QString& name, int64_t size) {
            volumes << QFileInfo(name).fileName();
            // While packing, the size handed over is the total of the input files, here 1600000 +
            // 5, and it is the same for each volume.
            QCOMPARE(size, int64_t(big.size() + 5));
        };
        m.setArchiveName(T(QStringLiteral("mv")));
        m.setFilesMaskToCompress(src + QLatin1Char('/'));
        m.setMakeVolumes(true);
        m.setMaxSizeOfVolume(120000);
        m.ExecuteCompression();
        QVERIFY(volumes.size() > 11);
        QCOMPARE(volumes.first(), QStringLiteral("mv.CAR"));
        QCOMPARE(volumes.at(9), QStringLiteral("mv.CA9"));
        QCOMPARE(volumes.at(10), QStringLiteral("mv.C10"));
        // The volumes are numbered from 0 without a gap, and only the last one has its continues
        // flag cleared.
        for (int i = 0; i < volumes.size(); ++i) {
            const QByteArray v = ReadAll(T(volumes.at(i)));
            QCOMPARE(v.left(33), VolumeHeader(uint32_t(i), i + 1 < volumes.size()));
        }

        // The reader takes the name as it is given, so the extension that packing added has to be
        // written out here.
        m.setArchiveName(T(QStringLiteral("mv.CAR")));
        m.setDestinationDirectory(T(QStringLiteral("dest")));
        m.setExtractFilesWithFullPathName(false);
        QDir().mkpath(T(QStringLiteral("dest")));
        // While unpacking, the size is that of the volume file just opened.
        m.OnNextVolume = [&](TCompressionManager*, const QString& name, int64_t size) {
            volumes << QFileInfo(name).fileName();
            QCOMPARE(size, QFileInfo(name).size());
        };
        // The count is saved before the list is cleared, because the new handler collects the
        // names into the same list.
        const int written = volumes.size();
        volumes.clear();
        m.ExecuteDecompression();
        QCOMPARE(volumes.size(), written);
        QCOMPARE(ReadAll(T(QStringLiteral("dest/big.bin"))), big);
        QCOMPARE(ReadAll(T(QStringLiteral("dest/small.txt"))), QByteArray("small"));
    }

    void remnant_data()
    {
        // The third row has no dialogs at all and checks that the default answer, yes, is then
        // used.
        QTest::addColumn<bool>("callback");
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered no") << true << false;
        QTest::newRow("answered yes") << true << true;
        QTest::newRow("no callback: yes") << false << true;
    }
    // Reading from the second volume: the first entry is the rest of a file.
    void remnant()
    {
        QFETCH(bool, callback);
        QFETCH(bool, answer);
        const QString src = T(QStringLiteral("r"));
        // 400000 bytes make three chunks of 131071 and one of 6787. At 200000 bytes to a volume
        // the file reaches into a third one.
        const QByteArray big = RandomBytes(400000, 21);
        WriteAll(src + QStringLiteral("/a.bin"), big);
        WriteAll(src + QStringLiteral("/b.txt"), "after");
        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("r.CAR")));
        // The two files are named one by one to fix their order: the large one must come first so
        // that the later volumes begin with its rest.
        m.setFilesMaskToCompress(src + QStringLiteral("/a.bin;") + src + QStringLiteral("/b.txt"));
        m.setMakeVolumes(true);
        m.setMaxSizeOfVolume(200000);
        m.ExecuteCompression();
        QVERIFY(QFileInfo::exists(T(QStringLiteral("r.CA2"))));

        Dialogs d;
        // Two answers are ready because refusing leads to a second question; after a yes the
        // second one stays unused.
        d.answers = { answer, answer };
        // Unpacking starts at the second volume, as if the first were not at hand.
        m.setArchiveName(T(QStringLiteral("r.CA1")));
        m.setDestinationDirectory(T(QStringLiteral("dest")));
        m.setExtractFilesWithFullPathName(false);
        m.setDialogs(callback ? &d : nullptr);
        QDir().mkpath(T(QStringLiteral("dest")));
        m.ExecuteDecompression();
        if (callback) {
            // passing over the rest in r.CA1 meets the rest again at the start of r.CA2
            using Kinds = QList<TCompressionManagerQuestion>;
            QCOMPARE(d.kinds, answer ? Kinds { cmqExtractRemnant } : (Kinds { cmqExtractRemnant, cmqExtractRemnant }));
            QCOMPARE(d.texts.first(),
                QStringLiteral("Komprimovaný soubor :\"%1\",\r\nve svazku: \"%2\"\r\nje jen "
                               "zbytek archivovaného souboru z předchozího svazku!\r\nMá být "
                               "tento zbytek souboru dearchivován?")
                    .arg(Stored(src + QStringLiteral("/a.bin")), T(QStringLiteral("r.CA1"))));
            QCOMPARE(d.waits, 0);
        }
        QCOMPARE(ReadAll(T(QStringLiteral("dest/b.txt"))), QByteArray("after"));
        const QString rest = T(QStringLiteral("dest/a.bin"));
        // A refused rest leaves no file behind, but the file after it is unpacked in both cases.
        QCOMPARE(QFileInfo::exists(rest), answer);
        if (answer) {
            // whole chunks only: the part of a split chunk is in the unread volume
            const QByteArray got = ReadAll(rest);
            QVERIFY(!got.isEmpty() && got.size() < big.size());
            // Whole chunks from the end are the 6787-byte tail plus multiples of 131071, so the
            // remainder has to equal that of the full size: 137858 bytes, for example, leave 6787
            // as 400000 does.
            QCOMPARE(got.size() % 131071, big.size() % 131071);
            QCOMPARE(got, big.right(got.size()));
        }
    }

    // Stored names from a hostile archive, with and without full paths.
    void storedNames_data()
    {
        // An empty expectation in either column means that the whole name must be refused with an
        // error.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("full"); // output below dest, "" when refused
        QTest::addColumn<QString>("last"); // the same without full paths
        QTest::newRow("plain") << QByteArray("x.txt") << "x.txt"
                               << "x.txt";
        // One leading backslash is dropped, whereas a leading slash or two backslashes are refused
        // in the rows below.
        QTest::newRow("leading backslash stripped") << QByteArray("\\x.txt") << "x.txt"
                                                    << "x.txt";
        QTest::newRow("in a folder") << QByteArray("a\\x.txt") << "a/x.txt"
                                     << "x.txt";
        QTest::newRow("slash separator") << QByteArray("a/x.txt") << "a/x.txt"
                                         << "x.txt";
        QTest::newRow("root slash") << QByteArray("/x") << ""
                                    << "";
        QTest::newRow("two backslashes") << QByteArray("\\\\server\\x") << ""
                                         << "";
        QTest::newRow("drive") << QByteArray("C:x") << ""
                               << "";
        QTest::newRow("drive and path") << QByteArray("C:\\x") << ""
                                        << "";
        // The name is judged as a whole before it is shortened: its last part "b" would be
        // harmless, yet it is refused without full paths too.
        QTest::newRow("dot dot backslash") << QByteArray("a\\..\\b") << ""
                                           << "";
        QTest::newRow("dot dot slash") << QByteArray("a/../b") << ""
                                       << "";
        QTest::newRow("dot dot last") << QByteArray("a\\..") << ""
                                      << "";
        QTest::newRow("leading dot dot") << QByteArray("..\\b") << ""
                                         << "";
        QTest::newRow("dot component") << QByteArray("a\\.\\b") << ""
                                       << "";
        QTest::newRow("empty component") << QByteArray("a\\\\b") << ""
                                         << "";
        QTest::newRow("trailing separator") << QByteArray("a\\") << ""
                                            << "";
        QTest::newRow("empty name") << QByteArray("") << ""
                                    << "";
        // The length is given because the array would otherwise end at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << ""
                             << "";
    }
    void storedNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, full);
        QFETCH(QString, last);
        for (const bool fullPaths : { true, false }) {
            // Qt Test clears the folder only once per row, so the second pass has to do it itself.
            init();
            // The folder for the names that lead into "a" is made beforehand, as the archive has
            // no entry for it.
            QDir().mkpath(T(QStringLiteral("dest/a")));
            const QByteArray archive = VolumeHeader(0, false) + Str("")
                + Entry(0x20, Ticks2020Bytes, 3, 15, "000000", name) + U32(11) + AbcChunk;
            const QString expected = fullPaths ? full : last;
            const QString error = Unpack(archive, fullPaths);
            if (expected.isEmpty()) {
                QString shown = QString::fromUtf8(name);
                // The message shows a NUL in the name as a question mark, so the expected text is
                // changed likewise.
                shown.replace(QChar(0), QLatin1Char('?'));
                QCOMPARE(error,
                    QStringLiteral("Jméno souboru: \"%1\" v archívu by vedlo mimo cílový adresář, "
                                   "soubor nelze dearchivovat!")
                        .arg(shown));
                // nothing written anywhere
                QCOMPARE(QDir(T(QStringLiteral("dest"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                    QStringList { QStringLiteral("a") });
                QCOMPARE(QDir(T(QStringLiteral("dest/a"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                    QStringList {});
                // Looking at the folder above dest would reveal a file that got out through "..".
                QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                    (QStringList { QStringLiteral("dest"), QStringLiteral("in.CAR") }));
            } else {
                QCOMPARE(error, QString());
                QCOMPARE(ReadAll(T(QStringLiteral("dest/") + expected)), QByteArray("abc"));
            }
        }
    }

    void sizeMismatch_data()
    {
        // The chunk unpacks to 3 bytes and its stored count of 15 is right in each row, so the
        // declared size is the only thing wrong.
        QTest::addColumn<uint32_t>("size");
        QTest::newRow("stored size larger") << 4u;
        QTest::newRow("stored size smaller") << 2u;
        QTest::newRow("stored size zero") << 0u;
    }
    void sizeMismatch()
    {
        QFETCH(uint32_t, size);
        WriteAll(T(QStringLiteral("dest/x.txt")), "old");
        const QByteArray archive = VolumeHeader(0, false) + Str("")
            + Entry(0x20, Ticks2020Bytes, size, 15, "000000", "x.txt") + U32(11) + AbcChunk;
        TCompressionManager m;
        // Allowing overwriting avoids the question, whose default No would end the run before the
        // sizes are compared.
        m.setOverwriteExistingFiles(true);
        QCOMPARE(Unpack(archive, true, nullptr, &m),
            QStringLiteral("Chyba při dekomprimaci souboru: \"x.txt\".\r\nVelikost souboru neodpovídá původní "
                           "velikosti souboru před komprimací!"));
        // the file it would have replaced is untouched, no half-written file
        QCOMPARE(ReadAll(T(QStringLiteral("dest/x.txt"))), QByteArray("old"));
        // Hidden files are listed too, so that a temporary file left behind would be noticed.
        QCOMPARE(QDir(T(QStringLiteral("dest"))).entryList(QDir::Files | QDir::Hidden), QStringList { "x.txt" });
        QCOMPARE(m.State(), cmsIdle);
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("error");
        // The sound beginning of an archive and a sound entry; each row cuts them short or changes
        // one thing, so that just one check can refuse it.
        const QByteArray h = VolumeHeader(0, false) + Str("");
        const QByteArray e = Entry(0x20, Ticks2020Bytes, 3, 15, "000000", "x");
        // One byte fewer than the 33 of a volume header.
        QTest::newRow("short header") << VolumeHeader(0, false).left(32)
                                      << QStringLiteral("Chyba při čtení hlavičky svazku!");
        QByteArray sig = h;
        // The signature is intact but its length byte says 23 where 24 is right.
        sig[0] = 23;
        QTest::newRow("length byte") << sig
                                     << QStringLiteral("Chyba při čtení hlavičky svazku! - Chybný formát souboru!");
        sig = h;
        sig[5] = 'X';
        QTest::newRow("signature") << sig
                                   << QStringLiteral("Chyba při čtení hlavičky svazku! - Chybný formát souboru!");
        QByteArray ver = h;
        // Offset 26 is the low byte of the version, after the length byte, 24 bytes of signature
        // and one reserved byte.
        ver[26] = 2;
        QTest::newRow("version 2") << ver << QStringLiteral("Chyba při čtení hlavičky svazku! - Chybná verze souboru!");
        // Only two of the four bytes of the comment's length are there.
        QTest::newRow("short comment count")
            << VolumeHeader(0, false) + Hex("0100") << QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!");
        // A length of 4294967295 with two bytes behind it has to end as a failed read of the text.
        QTest::newRow("huge comment") << VolumeHeader(0, false) + Hex("ffffffff") + "ab"
                                      << QStringLiteral("Chyba při čtení řetězce ze souboru!");
        QTest::newRow("short entry header")
            << h + e.left(22) << QStringLiteral("Chyba při čtení hlavičky komprimovaného souboru z archívu!");
        QTest::newRow("chunk too long")
            << h + e + U32(144179) + AbcChunk
            << QStringLiteral("Chyba při čtení velikosti komprimovaného bufferu souboru: \"x\" ze svazku: \"%1\" !");
        // The length says 11 and only 8 bytes follow.
        QTest::newRow("short chunk") << h + e + U32(11)
                + AbcChunk.left(
                    8) << QStringLiteral("Chyba při čtení komprimovaného bufferu souboru: \"x\" ze svazku: \"%1\" !");
        // The chunk takes 4 + 11 = 15 bytes while its entry declares 14, so it would reach past
        // the entry's end.
        QTest::newRow("chunk beyond stored bytes") << h + Entry(0x20, Ticks2020Bytes, 3, 14, "000000", "x") + U32(11)
                + AbcChunk << QStringLiteral("Chyba při čtení souboru: \"x\" ze svazku: \"%1\" !");
        QTest::newRow("no next volume flag")
            << h + Entry(0x20, Ticks2020Bytes, 3, 15, "0000ff", "x") + U32(11) + AbcChunk
            << QStringLiteral("Chyba návaznosti svazku: \"%2\".\rHlavička nemá nataven příznak pokračování dalším "
                              "svazkem!");
        // Only the last byte differs from the sound chunk. It belongs to the checksum, so zlib
        // itself reports the error and the class name appears in front.
        QTest::newRow("corrupt chunk") << h + e + U32(11) + Hex("789c4b4c4a0600024d0128")
                                       << QStringLiteral("<EZDecompressionError> incorrect data check");
    }
    void readErrors()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, error);
        QDir().mkpath(T(QStringLiteral("dest")));
        // "%1" stands for the archive and "%2" for the volume that would follow it. Replacing
        // leaves the messages without a marker as they are.
        QCOMPARE(Unpack(archive, true),
            error.replace(QStringLiteral("%1"), T(QStringLiteral("in.CAR")))
                .replace(QStringLiteral("%2"), T(QStringLiteral("in.CA1"))));
        // None of these failures may leave an output file, not even when the entry itself had been
        // read correctly.
        QVERIFY(!QFileInfo::exists(T(QStringLiteral("dest/x"))));
    }

    // Volumes that do not follow each other.
    void volumeChain()
    {
        // The first volume promises another one, so the reader has to go on to in.CA1. That file
        // carries index 2 where 1 is due.
        const QByteArray v0 = VolumeHeader(0, true) + Str("");
        WriteAll(T(QStringLiteral("in.CA1")), VolumeHeader(2, false));
        QCOMPARE(Unpack(v0, true),
            QStringLiteral("Chyba návaznosti svazku: \"%1\".\rAktuální index nenavazuje na "
                           "index předchozího svazku!")
                .arg(T(QStringLiteral("in.CA1"))));
        QFile::remove(T(QStringLiteral("in.CA1")));
        // Only the beginning is compared because the reason given by the system follows it.
        QVERIFY(Unpack(v0, true).startsWith(
            QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(T(QStringLiteral("in.CA1")))));
        // the second volume of a chunk split after 6 bytes
        const QByteArray first = VolumeHeader(0, true) + Str("") + Entry(0x20, Ticks2020Bytes, 3, 10, "0000ff", "x")
            + U32(11) + AbcChunk.left(6);
        // Writes a second volume with the remaining 5 bytes of the chunk, 4 + 5 = 9 stored bytes,
        // and unpacks the pair. The name and the declared length of the rest are parameters, so
        // that each can be made wrong on its own.
        const auto second = [&](const QByteArray& name, uint32_t restLength) {
            WriteAll(T(QStringLiteral("in.CA1")),
                VolumeHeader(1, false) + Entry(0x20, Ticks2020Bytes, 3, 9, "ffff00", name) + U32(restLength)
                    + AbcChunk.mid(6));
            return Unpack(first, true);
        };
        // The continuation must bear the name of the file that was begun; another name ends the
        // run.
        QCOMPARE(second("y", 5),
            QStringLiteral("Ve svazku: \"%1\",\r\nnení očekávaná hlavička další části souboru: "
                           "\"x\".\rDekomprimace přerušena!")
                .arg(T(QStringLiteral("in.CA1"))));
        // Of 11 bytes 6 were in the first volume, so the rest must be 5 long and a declared 4 is
        // refused.
        QCOMPARE(second("x", 4),
            QStringLiteral("Chyba při čtení velikosti zbytku komprimovaného bufferu souboru: "
                           "\"x\" ze svazku: \"%1\" !")
                .arg(T(QStringLiteral("in.CA1"))));
        // part and rest joined
        QCOMPARE(second("x", 5), QString());
        // Overwriting is off, so the joined file could be written only because the failed attempts
        // before it left no dest/x.
        QCOMPARE(ReadAll(T(QStringLiteral("dest/x"))), QByteArray("abc"));
    }

    void overwrite_data()
    {
        // The columns give the manager's setting, the prepared answers, the expected error, the
        // content afterwards and the number of questions.
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("questions");
        QTest::newRow("asked, no") << false << QList<bool> { false } << "Dekomprimace přerušena!" << QByteArray("old")
                                   << 1;
        QTest::newRow("asked, yes") << false << QList<bool> { true } << "" << QByteArray("abc") << 1;
        // An empty list means that no dialogs are passed, so the default answer No applies and the
        // questions are not counted.
        QTest::newRow("default no") << false << QList<bool> {} << "Dekomprimace přerušena!" << QByteArray("old") << 1;
        // The prepared No must stay unused, because with overwriting allowed nothing is asked.
        QTest::newRow("overwrite set") << true << QList<bool> { false } << "" << QByteArray("abc") << 0;
    }
    void overwrite()
    {
        QFETCH(bool, overwrite);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, error);
        QFETCH(QByteArray, content);
        QFETCH(int, questions);
        WriteAll(T(QStringLiteral("dest/x")), "old");
        // The second entry shows whether a run goes on after the file in dispute.
        const QByteArray archive = VolumeHeader(0, false) + Str("") + Entry(0x20, Ticks2020Bytes, 3, 15, "000000", "x")
            + U32(11) + AbcChunk + Entry(0x20, Ticks2020Bytes, 0, 0, "000000", "later");
        Dialogs d;
        d.answers = answers;
        TCompressionManager m;
        m.setOverwriteExistingFiles(overwrite);
        QCOMPARE(Unpack(archive, true, answers.isEmpty() ? nullptr : &d, &m), error);
        QCOMPARE(ReadAll(T(QStringLiteral("dest/x"))), content);
        // Refusing ends the whole run and does not just skip the one file.
        QCOMPARE(QFileInfo::exists(T(QStringLiteral("dest/later"))), error.isEmpty());
        if (!answers.isEmpty()) {
            QCOMPARE(d.texts.size(), questions);
            if (questions)
                QCOMPARE(d.texts.first(),
                    QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?")
                        .arg(T(QStringLiteral("dest/x"))));
        }
    }

    void packErrors()
    {
        // One manager goes through the whole test, and each step puts right what made the previous
        // one fail. That also shows that an error leaves the manager usable.
        TCompressionManager m;
        m.setArchiveName(QString());
        QCOMPARE(ErrorOf([&] { m.ExecuteCompression(); }), QStringLiteral("Není zadáno jméno cílového archívu!"));
        QCOMPARE(ErrorOf([&] { m.ExecuteDecompression(); }), QStringLiteral("Není zadáno jméno zdrojového archívu!"));
        m.setArchiveName(T(QStringLiteral("x.CAR")));
        m.setDestinationDirectory(T(QStringLiteral("none")));
        QCOMPARE(ErrorOf([&] { m.ExecuteDecompression(); }),
            QStringLiteral("Cílový adresář: \"%1\" neexistuje!").arg(T(QStringLiteral("none"))));
        m.setDestinationDirectory(m_tmp.path());
        // The system's reason follows this beginning and is not compared.
        QVERIFY(ErrorOf([&] {
            m.ExecuteDecompression();
        }).startsWith(QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(T(QStringLiteral("x.CAR")))));
        // reading b when b.CAR was written: the reader adds no extension
        WriteAll(T(QStringLiteral("s/f")), "1");
        // Packing turns "b" into b.CAR, while unpacking looks for a file named exactly "b".
        m.setArchiveName(T(QStringLiteral("b")));
        m.setFilesMaskToCompress(T(QStringLiteral("s/f")));
        m.ExecuteCompression();
        QVERIFY(QFileInfo::exists(T(QStringLiteral("b.CAR"))));
        QVERIFY(ErrorOf([&] { m.ExecuteDecompression(); }).startsWith(QStringLiteral("Chyba při otevření souboru")));
        // an existing volume: asked, No keeps it
        Dialogs d;
        d.answers = { false };
        m.setDialogs(&d);
        WriteAll(T(QStringLiteral("b.CAR")), "keep");
        // The mask from the step above still holds, so the run gets as far as opening the volume
        // and asks there.
        QCOMPARE(ErrorOf([&] { m.ExecuteCompression(); }), QStringLiteral("Komprimace přerušena!"));
        QCOMPARE(ReadAll(T(QStringLiteral("b.CAR"))), QByteArray("keep"));
        QCOMPARE(d.kinds, QList<TCompressionManagerQuestion> { cmqOverwriteFile });
        // The wait calls have to be balanced even when the question ends the run.
        QCOMPARE(d.waits, 0);
        QCOMPARE(m.State(), cmsIdle);
    }

    // Files of 4 GiB or more do not fit the format and are refused before anything is written.
    void tooLarge()
    {
        const QString big = T(QStringLiteral("big/sparse"));
        QDir().mkpath(T(QStringLiteral("big")));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The archive keeps a file's size in 32 bits, at most 4294967295, and this is one byte
        // more. Extending the file leaves a hole, so the space is not really used.
        if (!f.resize(int64_t(0x100000000LL)))
            QSKIP("this file system has no sparse files");
        f.close();
        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("big.CAR")));
        m.setFilesMaskToCompress(T(QStringLiteral("big/")));
        QCOMPARE(ErrorOf([&] { m.ExecuteCompression(); }),
            QStringLiteral("Soubor: \"%1\" je větší než 4 GB a do archívu jej nelze uložit!").arg(big));
        QVERIFY(!QFileInfo::exists(T(QStringLiteral("big.CAR"))));
    }

    void events()
    {
        const QString src = T(QStringLiteral("e"));
        // One full chunk of 131071 bytes and one of 68929, which gives two readings with different
        // totals.
        const QByteArray data = RandomBytes(200000, 5);
        WriteAll(src + QStringLiteral("/a"), data);
        TCompressionManager m;
        QStringList log;
        m.OnNextVolumeQuery = [&](TCompressionManager* s, const QString& name, bool& cont) {
            QCOMPARE(s, &m);
            // The flag arrives as true, so a handler that does not touch it lets the run go on.
            QVERIFY(cont);
            log << QStringLiteral("query ") + QFileInfo(name).fileName();
        };
        m.OnNextFile = [&](TCompressionManager*, const QString& name, int64_t size) {
            log << QStringLiteral("file %1 %2").arg(name).arg(size);
        };
        // The first number counts the bytes of the whole run and the second those of the current
        // file; with a single file they are equal.
        m.OnReadFile = [&](TCompressionManager* s, int64_t all, int64_t file) {
            QCOMPARE(s->State(), cmsCompression);
            log << QStringLiteral("read %1 %2").arg(all).arg(file);
        };
        m.setArchiveName(T(QStringLiteral("e.CAR")));
        m.setFilesMaskToCompress(src + QStringLiteral("/a"));
        m.ExecuteCompression();
        // The volume is asked about before the file is announced. The last reading repeats the
        // totals once the file is complete, so a handler must not add the numbers up.
        QCOMPARE(log,
            (QStringList { "query e.CAR", "file " + src + "/a 200000", "read 131071 131071", "read 200000 200000",
                "read 200000 200000" }));
        QCOMPARE(m.State(), cmsIdle);

        // refusing the volume ends silently
        m.OnNextVolumeQuery = [](TCompressionManager*, const QString&, bool& cont) { cont = false; };
        // The archive written above is there, so it is the handler's refusal that ends the run,
        // and it ends without a message to show.
        QCOMPARE(ErrorOf([&] { m.ExecuteDecompression(); }), QStringLiteral("<abort>"));
        QCOMPARE(m.State(), cmsIdle);
    }

    void terminate_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("packing") << true;
        QTest::newRow("unpacking") << false;
    }
    void terminate()
    {
        QFETCH(bool, packing);
        const QString src = T(QStringLiteral("t"));
        // 500000 bytes are four chunks, so stopping at the second reading falls in the middle of
        // the file.
        WriteAll(src + QStringLiteral("/a"), RandomBytes(500000, 9));
        TCompressionManager m;
        m.setArchiveName(T(QStringLiteral("t.CAR")));
        m.setFilesMaskToCompress(src + QStringLiteral("/a"));
        // Unpacking needs an archive to read. It is made before the counting handler is set, so
        // its own readings are not counted.
        if (!packing)
            m.ExecuteCompression();
        int reads = 0;
        m.OnReadFile = [&](TCompressionManager* s, int64_t, int64_t) {
            if (++reads == 2)
                s->Terminate();
        };
        m.setDestinationDirectory(T(QStringLiteral("dest")));
        m.setExtractFilesWithFullPathName(false);
        QDir().mkpath(T(QStringLiteral("dest")));
        if (packing) {
            QCOMPARE(ErrorOf([&] { m.ExecuteCompression(); }), QStringLiteral("Komprimace přerušena!"));
            // A stopped packing must not leave a partial archive under the final name.
            QVERIFY(!QFileInfo::exists(T(QStringLiteral("t.CAR"))));
        } else {
            QCOMPARE(ErrorOf([&] { m.ExecuteDecompression(); }), QStringLiteral("Dekomprimace přerušena!"));
            // The unfinished output file must be gone too, hidden temporary files included.
            QCOMPARE(QDir(T(QStringLiteral("dest"))).entryList(QDir::Files | QDir::Hidden), QStringList {});
        }
        // After the request no further reading is reported.
        QCOMPARE(reads, 2);
        QCOMPARE(m.State(), cmsIdle);
        // the next run starts afresh
        m.OnReadFile = nullptr;
        // An earlier Terminate must not stop this run. No overwriting is allowed or asked about,
        // so it also relies on the stopped run having left no file; an exception here would fail
        // the test.
        if (packing)
            m.ExecuteCompression();
        else
            m.ExecuteDecompression();
    }

    // The name is what follows the last slash, backslash or colon, so Windows paths are cut
    // correctly on other systems as well. A remainder that is no usable name, such as "..", gives
    // an empty result.
    void commentToFileName_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "REFEKTA.FDB"
                              << "REFEKTA.FDB";
        QTest::newRow("windows path") << "C:\\Data\\REFEKTA.MDB"
                                      << "REFEKTA.MDB";
        QTest::newRow("unix path") << "/var/lib/refekta/db.sqlite"
                                   << "db.sqlite";
        QTest::newRow("drive only") << "C:db.fdb"
                                    << "db.fdb";
        QTest::newRow("dot dot") << "..\\.."
                                 << "";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("trailing separator") << "Data\\"
                                            << "";
        QTest::newRow("empty") << ""
                               << "";
        // The length keeps the NUL inside the text; a name containing one is dropped entirely, not
        // cut off at it.
        QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << "";
    }
    void commentToFileName()
    {
        QFETCH(QString, comment);
        QFETCH(QString, expected);
        QCOMPARE(TCompressionManager::CommentToFileName(comment), expected);
    }
};

// Runs the tests with a core application and no display. The moc output is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_CarArchive)
#include "tst_car_archive.moc"
