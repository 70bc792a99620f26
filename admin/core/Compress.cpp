/*
 * Packs files and folders into an archive of one or more numbered volumes, and unpacks it, using
 * little-endian fields and separate zlib chunks. Packing and unpacking both run inside
 * RunOperation, which sets the state and puts it back. Packing first collects everything in
 * m_found, then writes entry by entry and patches a file's header once its stored length is known.
 * Unpacking walks the entries and follows a file across volumes. While writing, m_used mirrors the
 * end of the open volume; while reading, m_position mirrors the place reached.
 */
#include "admin/core/Compress.h"

#include "foundation/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <zlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

const char Signature[] = "TARNEL COMPRESSED VOLUME";
// The signature's length without the closing zero; it is also stored as the byte in front of the
// text.
constexpr int SignatureLength = 24;
constexpr uint16_t FormatVersion = 1;
// Written for a set flag; the readers take any non-zero byte as set.
constexpr uint8_t FlagSet = 255;
// 100-nanosecond ticks between 1.1.1601 and 1.1.1970.
constexpr int64_t UnixEpochTicks = 116444736000000000LL;
// Sizes are stored in 32 bits, so this bounds a packed file and a whole volume alike.
constexpr int64_t Max32 = 0xFFFFFFFFLL;
constexpr qint64 PumpIntervalMs = 50;

QString Tr(const char* text)
{
    return QString::fromUtf8(text);
}

QString Msg(const char* text, std::initializer_list<QVariant> args)
{
    return Format(Tr(text), args);
}

// Being noreturn, it lets callers use it as the last step of a branch without a return of their
// own.
[[noreturn]] void Fail(const QString& message)
{
    throw ECompressionManagerError(message);
}

[[noreturn]] void FailWithSystem(const QString& message, const QString& systemText)
{
    Fail(message + QLatin1Char('\r') + systemText);
}

// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* p)
{
    uint32_t v = 0;
    // The step through uint8_t matters where char is signed: a byte 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

// Digits below 100 ns are dropped. One second after the start of 1970 gives 116444736010000000.
int64_t TicksFromTimespec(const struct timespec& ts)
{
    return UnixEpochTicks + int64_t(ts.tv_sec) * 10000000LL + int64_t(ts.tv_nsec) / 100;
}

struct timespec TimespecFromTicks(uint64_t ticks)
{
    const int64_t sinceEpoch = int64_t(ticks) - UnixEpochTicks; // no overflow: ticks < 2^63 checked by caller
    int64_t sec = sinceEpoch / 10000000LL;
    int64_t rest = sinceEpoch % 10000000LL;
    // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970 gives
    // sec 0 and rest -1, which becomes sec -1 and rest 9999999, that is 999999900 ns.
    if (rest < 0) {
        rest += 10000000LL;
        --sec;
    }
    struct timespec ts { };
    ts.tv_sec = time_t(sec);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

// Only the owner's write permission decides the read-only attribute; group and other permissions
// are not kept.
uint32_t AttributesFromMode(mode_t mode)
{
    uint32_t a = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY_CAR : FILE_ATTRIBUTE_ARCHIVE_CAR;
    if (!(mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY_CAR;
    return a;
}

// Extension as the archive's naming rules see it: from the last dot of the
// last path component, the dot included.
QString ExtensionOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name does not count: "a.b/c" has no extension. With neither character
    // present both positions are -1 and the result is empty as well.
    return dot > slash ? name.mid(dot) : QString();
}

// Replaces the extension or adds one if there is none; "dir.x/arc" with ".CA1" becomes
// "dir.x/arc.CA1".
QString ChangeExtension(const QString& name, const QString& ext)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? name.left(dot) : name) + ext;
}

// Windows mask rules: '*' and '?' only, and "x.*" also takes a name without
// any dot, so "*.*" takes every name.
bool WildcardMatch(QStringView pattern, QStringView name)
{
    // Only the latest '*' is remembered. On a mismatch it takes one more character and matching
    // resumes after it. For "a*c" and "abcbc" the star first takes "b", then grows to "bcb", and
    // the last "c" matches. Letters are compared with their case.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern may stand for nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool MaskMatches(const QString& mask, const QString& name)
{
    if (WildcardMatch(mask, name))
        return true;
    // For "x.*" and the name "x" the last two characters of the mask are cut and "x" is compared
    // with "x".
    return mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.'))
        && WildcardMatch(QStringView(mask).left(mask.size() - 2), name);
}

// Takes both separators, as stored names use backslashes while local paths use slashes. The
// expression is built once, on first use.
const QRegularExpression& SeparatorRx()
{
    static const QRegularExpression rx(QStringLiteral("[\\\\/]"));
    return rx;
}

// Runs the function when the scope is left, by an exception too. A destructor is noexcept by
// default, so the function must not throw.
template <typename F> struct ScopeExit {
    F f;
    ~ScopeExit() { f(); }
};
// Lets the type be deduced from a lambda in braces, which C++17 does not do for an aggregate
// without this guide.
template <typename F> ScopeExit(F) -> ScopeExit<F>;

} // namespace

TCompressionManager::TCompressionManager()
{
    // Holds the largest chunk ReadEntry accepts, so a length that passed its check always fits.
    m_buffer.resize(MaxChunkStored);
}

TCompressionManager::~TCompressionManager() = default;

// Volume 0 keeps an extension the caller gave; a lone dot counts as none and ".CAR" is used. Later
// volumes replace the extension: 1 gives ".CA1", 12 gives ".C12" and 123 gives ".123". Reading
// derives the next volume's name in the same way, so both sides depend on this rule.
QString TCompressionManager::VolumeName(const QString& archiveName, int index)
{
    if (index == 0) {
        if (ExtensionOf(archiveName).size() >= 2)
            return archiveName;
        return ChangeExtension(archiveName, QStringLiteral(".CAR"));
    }
    const QString digits = QString::number(index);
    const char* prefix = digits.size() == 1 ? ".CA" : digits.size() == 2 ? ".C" : ".";
    return ChangeExtension(archiveName, QLatin1String(prefix) + digits);
}

// The stored form is absolute, without the leading slash and with backslashes: "/home/x/../a.txt"
// becomes "home\a.txt". OutputPath splits it again.
QString TCompressionManager::StoredName(const QString& path)
{
    QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (full.startsWith(QLatin1Char('/')))
        full.remove(0, 1);
    full.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return full;
}

// Keeps the last path component and drops a drive prefix: "C:\dir\list.txt" and "C:list.txt" both
// give "list.txt". An empty result means that the comment yields no usable file name.
QString TCompressionManager::CommentToFileName(const QString& comment)
{
    QString name = comment.split(SeparatorRx()).constLast().trimmed();
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        name = name.mid(2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return {};
    return name;
}

// ---------------------------------------------------------------- common

void TCompressionManager::RaiseInterrupted() const
{
    // The state chooses the wording, so it must still be set when this is called; RunOperation
    // resets it only while the exception unwinds.
    Fail(m_state == cmsDecompression ? Tr("Dekomprimace přerušena!") : Tr("Komprimace přerušena!"));
}

// Cancelling is cooperative: the flag takes effect at the next check, and the checks stand around
// reads, writes and commits.
void TCompressionManager::CheckTerminate() const
{
    if (shouldTerminate)
        RaiseInterrupted();
}

// Progress windows live on the caller's event loop; pumping it after every
// small read would cost more than the work, so it runs at most every 50 ms.
void TCompressionManager::AfterIo()
{
    if (m_sincePump.elapsed() < PumpIntervalMs)
        return;
    // Handlers run here in the middle of an operation. Without an application object there is no
    // event loop to serve.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // Restarted after the handlers, so the time they took does not shorten the next interval.
    m_sincePump.restart();
}

// Without dialogs the default decides: overwriting is asked with false, so an unattended run fails
// rather than replace a file, while a remnant is asked with true and unpacked.
bool TCompressionManager::Ask(TCompressionManagerQuestion kind, const QString& text, bool defaultAnswer)
{
    return m_dialogs ? m_dialogs->Question(this, kind, text, defaultAnswer) : defaultAnswer;
}

// ---------------------------------------------------------------- finding

int64_t TCompressionManager::FindFiles(const QString& maskIn)
{
    // Appends what it finds to m_found and returns the sum of the file sizes; folders count as 0.
    // It calls itself for subfolders, and all calls share the one list.
    if (maskIn.isEmpty())
        return 0;
    QString mask = maskIn;
    if (mask.endsWith(QLatin1Char('/')))
        mask += QStringLiteral("*.*");
    // Without a slash the position is -1, so the folder part is empty and the whole mask is the
    // name part; the current folder is searched then.
    const qsizetype slash = mask.lastIndexOf(QLatin1Char('/'));
    const QString folder = mask.left(slash + 1);
    const QString last = mask.mid(slash + 1);
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Symbolic links to folders are passed over: they could loop or lead out of the tree.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);

    int64_t total = 0;
    bool matchedFolder = false;
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (!MaskMatches(last, name))
            continue;
        const QString path = folder + name;
        if (fi.isDir()) {
            // A folder named just like the mask is not taken here, and matchedFolder stays false,
            // so the second pass below can still run.
            if (fi.isSymLink() || name.compare(last, Qt::CaseInsensitive) == 0)
                continue;
            // The folder goes into the list before its content. Entries are written in list order,
            // so unpacking with full paths meets the folder before the files in it.
            m_found.append({ path, TFoundFileInfo::CreateCustom(FILE_ATTRIBUTE_DIRECTORY_CAR, 0, 0) });
            // A folder matched by name brings its content along, whether or not m_recurse is set.
            total += FindFiles(path + QStringLiteral("/*.*"));
            matchedFolder = true;
            continue;
        }
        struct stat st { };
        // stat follows links, so a link to a file is packed as the file it points to. Anything
        // that is not a regular file, or has vanished since the listing, is passed over without an
        // error.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (int64_t(st.st_size) > Max32)
            Fail(Msg("Soubor: \"%s\" je větší než 4 GB a do archívu jej nelze uložit!", { path }));
        m_found.append({ path,
            TFoundFileInfo::CreateCustom(
                AttributesFromMode(st.st_mode), uint32_t(st.st_size), uint64_t(TicksFromTimespec(st.st_mtim))) });
        total += int64_t(st.st_size);
    }

    if (m_recurse && !matchedFolder && (last.contains(QLatin1Char('.')) || !m_found.isEmpty())) {
        for (const QFileInfo& fi : entries) {
            if (!fi.isDir() || fi.isSymLink())
                continue;
            const QString path = folder + fi.fileName();
            m_found.append({ path, TFoundFileInfo::CreateCustom(FILE_ATTRIBUTE_DIRECTORY_CAR, 0, 0) });
            total += FindFiles(path + QLatin1Char('/') + last);
        }
    }
    return total;
}

// ---------------------------------------------------------------- packing

// Both operations: the state, the wait cursor and the open files are put
// back however the operation ends.
void TCompressionManager::RunOperation(TCompressionManagerState state, const std::function<void()>& body)
{
    m_state = state;
    // EndWait may answer only a BeginWait that has returned; the checks before it can fail while
    // the cleanup is already armed.
    bool waiting = false;
    // Armed before the first check, so a failed check also returns the state to idle. Dropping
    // m_out without a commit discards the unfinished volume.
    ScopeExit cleanup { [&] {
        m_out.reset();
        m_in.reset();
        if (waiting && m_dialogs)
            m_dialogs->EndWait();
        m_state = cmsIdle;
    } };
    if (m_archiveName.isEmpty())
        Fail(state == cmsCompression ? Tr("Není zadáno jméno cílového archívu!")
                                     : Tr("Není zadáno jméno zdrojového archívu!"));
    if (state == cmsDecompression && !m_destinationDirectory.isEmpty() && !QFileInfo(m_destinationDirectory).isDir())
        Fail(Msg("Cílový adresář: \"%s\" neexistuje!", { m_destinationDirectory }));
    // Cleared for each run, or a cancel left from the previous one would stop this one at once.
    shouldTerminate = false;
    if (m_dialogs)
        m_dialogs->BeginWait();
    waiting = true;
    // Must run before the body, as AfterIo measures from here.
    m_sincePump.start();
    body();
}

void TCompressionManager::ExecuteCompression()
{
    RunOperation(cmsCompression, [this] { Compress(); });
}

// The search is finished before the first volume is opened, because OnNextVolume reports m_total
// and an empty result must not create an archive.
void TCompressionManager::Compress()
{
    m_found.clear();
    m_total = 0;
    m_readAll = 0;
    // These three characters separate masks, so they cannot be part of a path given here.
    const QStringList masks = m_filesMask.split(QRegularExpression(QStringLiteral("[,;|]")), Qt::SkipEmptyParts);
    for (const QString& mask : masks)
        m_total += FindFiles(mask);
    if (m_found.isEmpty())
        Fail(Tr("Nenalezen žádný soubor ke komprimaci!"));

    OpenVolumeForWriting(0);
    const QByteArray comment = m_archiveComment.toUtf8();
    // The comment shares volume 0 with the header and its own length field, and their sum must
    // stay within 32 bits.
    if (comment.size() > Max32 - VolumeHeaderSize - 4)
        Fail(Tr("Komentář archívu je příliš dlouhý!"));
    char count[4];
    // The length counts UTF-8 bytes, not characters, in the form ReadString expects. Only volume 0
    // carries a comment.
    PutU32(count, uint32_t(comment.size()));
    WriteVolume(count, 4);
    WriteVolume(comment.constData(), comment.size());

    for (const auto& [path, info] : std::as_const(m_found))
        WriteEntry(path, info);
    CloseVolumeForWriting();
}

namespace {

// Byte 0 holds the signature's length, 1 to 24 the signature, 26 and 27 the version, 28 to 31 the
// index and 32 the continuation flag; the rest stays zero. ReadVolumeHeader uses the same offsets,
// so the two must change together.
QByteArray VolumeHeaderBytes(int32_t index, bool continues)
{
    QByteArray h(TCompressionManager::VolumeHeaderSize, '\0');
    h[0] = char(SignatureLength);
    std::memcpy(h.data() + 1, Signature, SignatureLength);
    h[26] = char(FormatVersion & 0xFF);
    h[27] = char(FormatVersion >> 8);
    PutU32(h.data() + 28, uint32_t(index));
    h[32] = char(continues ? FlagSet : 0);
    return h;
}

} // namespace

void TCompressionManager::OpenVolumeForWriting(int index)
{
    // Kept for NextVolumeForWriting, which writes this header again and counts on from this index.
    m_volumeIndex = index;
    m_volumeName = VolumeName(m_archiveName, index);
    bool cont = true;
    // A handler can refuse the volume by clearing cont; the run then ends with EAbort instead of
    // an error text.
    if (OnNextVolumeQuery)
        OnNextVolumeQuery(this, m_volumeName, cont);
    if (!cont)
        throw EAbort();
    if (!m_overwrite && QFileInfo::exists(m_volumeName)
        && !Ask(cmqOverwriteFile, Msg("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?", { m_volumeName }),
            false))
        Fail(Tr("Komprimace přerušena!"));
    // A volume appears under its name only once it is complete, so a failed
    // run never leaves a volume that looks whole, nor destroys an older one.
    m_out = std::make_unique<QSaveFile>(m_volumeName);
    if (!m_out->open(QIODevice::WriteOnly))
        FailWithSystem(Msg("Chyba při vytvoření souboru: \"%s\" !", { m_volumeName }), m_out->errorString());
    if (OnNextVolume)
        OnNextVolume(this, m_volumeName, m_total);
    // Reset before the header is written, so that the header counts toward the volume's size.
    m_used = 0;
    // The continuation flag starts unset, since it is not yet known whether another volume will
    // follow.
    const QByteArray header = VolumeHeaderBytes(index, false);
    WriteVolume(header.constData(), header.size());
}

// The commit gives the volume its final name. The check before it keeps a cancelled run from
// publishing the current volume; volumes committed earlier stay on disk.
void TCompressionManager::CloseVolumeForWriting()
{
    CheckTerminate();
    if (!m_out->commit())
        FailWithSystem(Tr("Chyba při zápisu do souboru!"), m_out->errorString());
    m_out.reset();
}

void TCompressionManager::NextVolumeForWriting()
{
    CheckTerminate();
    // Only now is it certain that a volume follows, so the header is written again in place with
    // the flag set. This must happen before the commit.
    if (!m_out->seek(0))
        Fail(Tr("Chyba při nastavování akt. pozice v souboru!") + QLatin1Char(' ') + m_out->errorString());
    const QByteArray header = VolumeHeaderBytes(m_volumeIndex, true);
    const int64_t used = m_used;
    // WriteVolume adds to m_used, but this header replaces bytes already counted. Counting from 0
    // keeps them from being added twice and from tripping the size limit.
    m_used = 0;
    WriteVolume(header.constData(), header.size());
    m_used = used;
    CloseVolumeForWriting();
    OpenVolumeForWriting(m_volumeIndex + 1);
}

// Every write of the volume goes through here: the interruption test, the
// 32-bit limit of the format, the error text and the event pump.
void TCompressionManager::WriteVolume(const char* data, int64_t size)
{
    CheckTerminate();
    // Tested before the write. As no volume passes 32 bits, the storedBytes of an entry, which
    // count only bytes in one volume, cannot wrap either.
    if (m_used + size > Max32)
        Fail(Msg(
            "Svazek archívu: \"%s\" by přesáhl velikost 4 GB, kterou formát archívu nedovoluje!", { m_volumeName }));
    if (size > 0 && m_out->write(data, size) != size)
        FailWithSystem(Tr("Chyba při zápisu do souboru!"), m_out->errorString());
    // Must match the end of the file exactly: the volume limit, header positions and the seek back
    // in RewriteEntryHeader rest on it.
    m_used += size;
    AfterIo();
}

namespace {

// Attributes lie at 0, the low and high half of the time at 4 and 8, the original size at 12, the
// stored bytes at 16 and the three flags at 20 to 22. ReadEntryHeader reads the same offsets.
QByteArray EntryHeaderBytes(
    uint32_t attributes, uint64_t lastWriteTime, uint32_t size, uint32_t storedBytes, bool cfp, bool split, bool cin)
{
    QByteArray h(TCompressionManager::EntryHeaderSize, '\0');
    PutU32(h.data(), attributes);
    PutU32(h.data() + 4, uint32_t(lastWriteTime & 0xFFFFFFFFu));
    PutU32(h.data() + 8, uint32_t(lastWriteTime >> 32));
    PutU32(h.data() + 12, size);
    PutU32(h.data() + 16, storedBytes);
    h[20] = char(cfp ? FlagSet : 0);
    h[21] = char(split ? FlagSet : 0);
    h[22] = char(cin ? FlagSet : 0);
    return h;
}

} // namespace

void TCompressionManager::WriteEntryHeader(const EntryHeader& e, const QString& storedName)
{
    // The name follows the fixed-size header, so the header can be replaced later without moving
    // anything behind it.
    const QByteArray h = EntryHeaderBytes(
        e.attributes, e.lastWriteTime, e.size, e.storedBytes, e.continuedFromPrevious, e.splitChunk, e.continuesInNext);
    const QByteArray name = storedName.toUtf8();
    char count[4];
    PutU32(count, uint32_t(name.size()));
    WriteVolume(h.constData(), h.size());
    WriteVolume(count, 4);
    WriteVolume(name.constData(), name.size());
}

// Overwrites a header of the volume still open. It bypasses WriteVolume because the volume does
// not grow and m_used must stay as it is.
void TCompressionManager::RewriteEntryHeader(int64_t position, const EntryHeader& e)
{
    const QByteArray h = EntryHeaderBytes(
        e.attributes, e.lastWriteTime, e.size, e.storedBytes, e.continuedFromPrevious, e.splitChunk, e.continuesInNext);
    CheckTerminate();
    if (!m_out->seek(position))
        Fail(Tr("Chyba při nastavování akt. pozice v souboru!") + QLatin1Char(' ') + m_out->errorString());
    if (m_out->write(h) != h.size())
        FailWithSystem(Tr("Chyba při zápisu do souboru!"), m_out->errorString());
    // Back to the end, or the next write would land on top of the entry's name and data.
    if (!m_out->seek(m_used))
        Fail(Tr("Chyba při nastavování akt. pozice v souboru!") + QLatin1Char(' ') + m_out->errorString());
    AfterIo();
}

void TCompressionManager::WriteEntry(const QString& path, const TFoundFileInfo& info)
{
    const QString storedName = StoredName(path);
    const int64_t nameBytes = storedName.toUtf8().size();
    // An entry starts here only if its header, name, one chunk length and at least one more byte
    // fit. A name of 10 bytes thus needs more than EntryHeaderSize + 18 free bytes.
    if (m_makeVolumes && m_used + EntryHeaderSize + 4 + nameBytes + 4 >= int64_t(m_maxSizeOfVolume))
        NextVolumeForWriting();

    EntryHeader e;
    if (info.attributes & FILE_ATTRIBUTE_DIRECTORY_CAR) {
        if (OnNextFile)
            OnNextFile(this, path, 0);
        // A folder is a header and a name without data; its time and size keep their defaults.
        e.attributes = info.attributes;
        WriteEntryHeader(e, storedName);
        return;
    }

    // Taken after the possible change of volume, so it points into the volume that really holds
    // the header.
    int64_t headerPos = m_used;
    QFile in(path);
    CheckTerminate();
    if (!in.open(QIODevice::ReadOnly))
        FailWithSystem(Msg("Chyba při otevření souboru: \"%s\" !", { path }), in.errorString());
    struct stat st { };
    // Asked again on the open file, since it may have changed since the search. The size and time
    // then belong to the file that is read.
    if (::fstat(in.handle(), &st) != 0)
        FailWithSystem(Msg("Chyba při získávání informací o souboru: \"%s\"!", { path }), qt_error_string(errno));
    if (int64_t(st.st_size) > Max32)
        Fail(Msg("Soubor: \"%s\" je větší než 4 GB a do archívu jej nelze uložit!", { path }));
    e.attributes = AttributesFromMode(st.st_mode);
    e.lastWriteTime = uint64_t(TicksFromTimespec(st.st_mtim));
    e.size = uint32_t(st.st_size);
    if (OnNextFile)
        OnNextFile(this, path, int64_t(e.size));
    // storedBytes is still 0 here; the rewrite at the end, or the one in SplitChunk, puts in the
    // real count.
    WriteEntryHeader(e, storedName);

    QByteArray input(MaxChunkInput, Qt::Uninitialized);
    // compressBound gives the worst case, so even data that do not shrink fit the buffer.
    QByteArray chunk(int(compressBound(MaxChunkInput)), Qt::Uninitialized);
    int64_t readFile = 0;
    // Each block read becomes a zlib stream of its own, stored behind its 32-bit length. This
    // independence lets a remnant be unpacked from a later volume. An empty file stores no chunk
    // at all.
    for (;;) {
        CheckTerminate();
        const qint64 n = in.read(input.data(), MaxChunkInput);
        if (n < 0)
            FailWithSystem(Tr("Chyba při čtení ze souboru!"), in.errorString());
        m_readAll += n;
        readFile += n;
        if (OnReadFile)
            OnReadFile(this, m_readAll, readFile);
        AfterIo();
        if (n == 0)
            break;
        // The size is stored before the data; a file that grows or shrinks
        // meanwhile would give an archive that can never be unpacked.
        if (readFile > int64_t(e.size))
            Fail(Msg("Soubor: \"%s\" se během komprimace změnil!", { path }));
        // Holds the buffer's capacity on entry and the packed length on return, so it must be set
        // anew for each block.
        uLongf len = uLongf(chunk.size());
        const int rc = compress2(reinterpret_cast<Bytef*>(chunk.data()), &len,
            reinterpret_cast<const Bytef*>(input.constData()), uLong(n), Z_DEFAULT_COMPRESSION);
        if (rc != Z_OK)
            throw EZCompressionError(QString::fromLatin1(zError(rc)));
        // Only a view of chunk, valid until the next compress2; both branches below finish with it
        // before that.
        const QByteArray packed = QByteArray::fromRawData(chunk.constData(), qsizetype(len));
        if (m_makeVolumes && m_used + 4 + int64_t(len) > int64_t(m_maxSizeOfVolume)) {
            SplitChunk(e, headerPos, storedName, packed);
        } else {
            char count[4];
            PutU32(count, uint32_t(len));
            WriteVolume(count, 4);
            WriteVolume(packed.constData(), packed.size());
            e.storedBytes += uint32_t(4 + len);
        }
    }
    // The loop catches growth; this catches a file that became shorter.
    if (readFile != int64_t(e.size))
        Fail(Msg("Soubor: \"%s\" se během komprimace změnil!", { path }));
    // After a split headerPos and e describe the last part, so this completes the header in the
    // current volume.
    RewriteEntryHeader(headerPos, e);
}

// Example: with a limit of 1000, 900 bytes used and a chunk of 300, 100 bytes are free. The length
// 300 and 96 data bytes go here. The next volume gets a continuation header, the length 204 and
// the other 204 bytes, so its storedBytes start at 208.
void TCompressionManager::SplitChunk(
    EntryHeader& e, int64_t& headerPos, const QString& storedName, const QByteArray& chunk)
{
    const int64_t length = chunk.size();
    const int64_t free = int64_t(m_maxSizeOfVolume) - m_used;
    int64_t part = 0;
    // With room for no more than the length field nothing is written here; the chunk goes whole
    // into the next volume and splitChunk stays false.
    if (free > 4) {
        part = std::min(free - 4, length);
        char count[4];
        // The length of the whole chunk, not of this part: the reader sees the split because the
        // volume ends too early.
        PutU32(count, uint32_t(length));
        WriteVolume(count, 4);
        WriteVolume(chunk.constData(), part);
        e.storedBytes += uint32_t(4 + part);
    }
    e.continuesInNext = true;
    // The old header must be finished before the next call commits its volume.
    RewriteEntryHeader(headerPos, e);
    NextVolumeForWriting();

    // The continuation repeats the attributes, time and full size, and counts its stored bytes
    // from zero, as they apply to one volume only.
    e.storedBytes = 0;
    e.continuedFromPrevious = true;
    e.splitChunk = part > 0;
    e.continuesInNext = false;
    // Changes the caller's variable too, so later rewrites hit the new header and not a position
    // in the closed volume.
    headerPos = m_used;
    WriteEntryHeader(e, storedName);
    char count[4];
    PutU32(count, uint32_t(length - part));
    WriteVolume(count, 4);
    WriteVolume(chunk.constData() + part, length - part);
    e.storedBytes += uint32_t(4 + length - part);
}

// ---------------------------------------------------------------- unpacking

void TCompressionManager::ExecuteDecompression()
{
    RunOperation(cmsDecompression, [this] { Decompress(); });
}

void TCompressionManager::Decompress()
{
    // Opens the given name as it stands, so unpacking can begin at a later volume as well.
    OpenVolumeForReading(m_archiveName);
    m_volumeHeader = ReadVolumeHeader(true);
    for (;;) {
        // ReadEntry may itself move on to further volumes, so position, size and header are looked
        // at afresh on every turn.
        if (m_position < m_volumeSize)
            ReadEntry();
        else if (m_volumeHeader.continues)
            NextVolumeForReading();
        else
            break;
    }
}

void TCompressionManager::OpenVolumeForReading(const QString& name)
{
    m_in.reset();
    m_volumeName = name;
    bool cont = true;
    if (OnNextVolumeQuery)
        OnNextVolumeQuery(this, name, cont);
    if (!cont)
        throw EAbort();
    CheckTerminate();
    m_in = std::make_unique<QFile>(name);
    if (!QFileInfo(name).isFile())
        FailWithSystem(Msg("Chyba při otevření souboru: \"%s\" !", { name }), qt_error_string(ENOENT));
    if (!m_in->open(QIODevice::ReadOnly))
        FailWithSystem(Msg("Chyba při otevření souboru: \"%s\" !", { name }), m_in->errorString());
    m_volumeSize = m_in->size();
    if (m_volumeSize < 0)
        Fail(Msg("Chyba při zjišťování velikosti souboru: \"%s\" !", { name }));
    // m_position is counted by hand from here on and decides, together with m_volumeSize, when the
    // volume is used up.
    m_position = 0;
    if (OnNextVolume)
        OnNextVolume(this, name, m_volumeSize);
}

// Returns fewer bytes at the end of the volume instead of failing; ReadEntry recognizes a split
// chunk by that. ReadVolume is the strict form for data that must be complete.
int64_t TCompressionManager::ReadVolumeUpTo(char* data, int64_t size)
{
    CheckTerminate();
    const qint64 got = size > 0 ? m_in->read(data, size) : 0;
    if (got < 0)
        FailWithSystem(Tr("Chyba při čtení ze souboru!"), m_in->errorString());
    m_position += got;
    AfterIo();
    return got;
}

void TCompressionManager::ReadVolume(char* data, int64_t size, const QString& shortReadMessage)
{
    if (ReadVolumeUpTo(data, size) != size)
        Fail(shortReadMessage);
}

uint32_t TCompressionManager::ReadUInt32(const QString& shortReadMessage)
{
    char b[4];
    ReadVolume(b, 4, shortReadMessage);
    return GetU32(b);
}

void TCompressionManager::SkipVolume(int64_t bytes, const QString& shortReadMessage)
{
    CheckTerminate();
    // A seek beyond the end of a file can succeed, so the missing bytes must be noticed here.
    if (bytes > m_volumeSize - m_position)
        Fail(shortReadMessage);
    if (!m_in->seek(m_position + bytes))
        Fail(Tr("Chyba při nastavování akt. pozice v souboru!") + QLatin1Char(' ') + m_in->errorString());
    m_position += bytes;
    AfterIo();
}

QString TCompressionManager::ReadString()
{
    const uint32_t count = ReadUInt32(Tr("Chyba při čtení velikosti řetězce ze souboru!"));
    // The count comes from the file: never allocate more than the volume holds.
    if (int64_t(count) > m_volumeSize - m_position)
        Fail(Tr("Chyba při čtení řetězce ze souboru!"));
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    ReadVolume(bytes.data(), count, Tr("Chyba při čtení řetězce ze souboru!"));
    return QString::fromUtf8(bytes);
}

TCompressionManager::VolumeHeader TCompressionManager::ReadVolumeHeader(bool first)
{
    // The version and index are read only after the signature has matched, and each byte goes
    // through uint8_t so that it is not sign-extended.
    char b[VolumeHeaderSize];
    const QString error = Tr("Chyba při čtení hlavičky svazku!");
    ReadVolume(b, VolumeHeaderSize, error);
    if (uint8_t(b[0]) != SignatureLength || std::memcmp(b + 1, Signature, SignatureLength) != 0)
        Fail(error + QStringLiteral(" - ") + Tr("Chybný formát souboru!"));
    if ((uint16_t(uint8_t(b[26])) | uint16_t(uint8_t(b[27])) << 8) != FormatVersion)
        Fail(error + QStringLiteral(" - ") + Tr("Chybná verze souboru!"));
    VolumeHeader h;
    h.index = int32_t(GetU32(b + 28));
    h.continues = b[32] != 0;
    // Only volume 0 has a comment behind its header. If unpacking starts at a later volume,
    // m_archiveComment keeps the value it had.
    if (first && h.index == 0) {
        m_archiveComment = ReadString();
        if (OnReadVolumeComment)
            OnReadVolumeComment(this, m_archiveComment);
    }
    return h;
}

void TCompressionManager::NextVolumeForReading()
{
    // Counted in 64 bits, so the highest index does not overflow; it yields an empty name and the
    // error below.
    const int64_t next = int64_t(m_volumeHeader.index) + 1;
    const QString nextName = next > INT32_MAX ? QString() : VolumeName(m_archiveName, int(next));
    // ReadEntry also comes here on the word of an entry's flag, so the volume's own flag is tested
    // again.
    if (!m_volumeHeader.continues || nextName.isEmpty())
        Fail(Msg("Chyba návaznosti svazku: \"%s\".", { nextName }) + QLatin1Char('\r')
            + Tr("Hlavička nemá nataven příznak pokračování dalším svazkem!"));
    m_in.reset();
    OpenVolumeForReading(nextName);
    const VolumeHeader h = ReadVolumeHeader(false);
    // The name alone proves nothing: a file under the expected name may hold a volume with another
    // index.
    if (int64_t(h.index) != next)
        Fail(Msg("Chyba návaznosti svazku: \"%s\".", { nextName }) + QLatin1Char('\r')
            + Tr("Aktuální index nenavazuje na index předchozího svazku!"));
    // Taken over only after the index has matched, as the next step counts on from it.
    m_volumeHeader = h;
}

TCompressionManager::EntryHeader TCompressionManager::ReadEntryHeader(QString& storedName)
{
    char b[EntryHeaderSize];
    ReadVolume(b, EntryHeaderSize, Tr("Chyba při čtení hlavičky komprimovaného souboru z archívu!"));
    EntryHeader e;
    e.attributes = GetU32(b);
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    e.lastWriteTime = uint64_t(GetU32(b + 4)) | uint64_t(GetU32(b + 8)) << 32;
    e.size = GetU32(b + 12);
    e.storedBytes = GetU32(b + 16);
    e.continuedFromPrevious = b[20] != 0;
    e.splitChunk = b[21] != 0;
    e.continuesInNext = b[22] != 0;
    storedName = ReadString();
    return e;
}

// A stored name comes from the archive and must not lead out of the
// destination folder, whichever separator a hostile writer used.
QString TCompressionManager::OutputPath(const QString& storedName) const
{
    QString name = storedName;
    // One leading backslash is tolerated; a second one, a leading slash or a drive prefix is
    // refused below.
    if (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    const QStringList parts = name.split(SeparatorRx());
    bool bad = name.isEmpty() || name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'))
        || name.contains(QChar(0)) || (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter());
    // Every component is tested even when only the last is used, so "a\..\b" fails in both modes.
    for (const QString& p : parts)
        bad = bad || p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
    if (bad) {
        // Zero characters are replaced only in the text shown, so that the message is not cut
        // short there.
        QString shown = storedName;
        shown.replace(QChar(0), QLatin1Char('?'));
        Fail(
            Msg("Jméno souboru: \"%s\" v archívu by vedlo mimo cílový adresář, soubor nelze dearchivovat!", { shown }));
    }
    QString dest = m_destinationDirectory.isEmpty() ? QStringLiteral("./") : m_destinationDirectory;
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    // "home\a\b.txt" with the destination "out" gives "out/home/a/b.txt" with full paths and
    // "out/b.txt" without.
    return dest + (m_fullPaths ? parts.join(QLatin1Char('/')) : parts.constLast());
}

// Unpacks one complete chunk, a zlib stream of its own. written runs on over all chunks of the
// file, so the limit applies to the whole file and not to one chunk.
void TCompressionManager::InflateChunk(
    const char* data, int64_t size, QSaveFile& out, int64_t& written, uint32_t expected, const QString& storedName)
{
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        throw EZDecompressionError(QString::fromLatin1(zError(Z_MEM_ERROR)));
    // Armed only after inflateInit has succeeded; from here every exit, by exception too, frees
    // zlib's state.
    ScopeExit end { [&] { inflateEnd(&zs); } };
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    char piece[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(piece);
        zs.avail_out = sizeof piece;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            throw EZDecompressionError(QString::fromLatin1(zs.msg ? zs.msg : zError(rc)));
        const int64_t n = int64_t(sizeof piece - zs.avail_out);
        // No output, no input left and no end of stream: the chunk is incomplete, and going on
        // would bring nothing.
        if (rc == Z_OK && n == 0 && zs.avail_in == 0)
            throw EZDecompressionError(QString::fromLatin1(zError(Z_BUF_ERROR)));
        // Stop as soon as the data outgrow the stored size: a hostile chunk
        // could otherwise fill the disk.
        if (written + n > int64_t(expected))
            Fail(Msg("Chyba při dekomprimaci souboru: \"%s\".\r\nVelikost souboru neodpovídá původní velikosti "
                     "souboru před komprimací!",
                { storedName }));
        CheckTerminate();
        if (n > 0 && out.write(piece, n) != n)
            FailWithSystem(Tr("Chyba při zápisu do souboru!"), out.errorString());
        written += n;
        AfterIo();
    }
}

void TCompressionManager::ReadEntry()
{
    QString storedName;
    EntryHeader e = ReadEntryHeader(storedName);
    if (OnNextFile)
        OnNextFile(this, storedName, int64_t(e.storedBytes));
    // Worked out before anything is created, so a refused name stops folders and files alike.
    const QString outPath = OutputPath(storedName);

    if (e.attributes & FILE_ATTRIBUTE_DIRECTORY_CAR) {
        // Without full paths everything lands directly in the destination, so folder entries are
        // ignored.
        if (m_fullPaths && !QFileInfo::exists(outPath))
            QDir().mkpath(outPath);
        return;
    }

    const QString lengthError
        = Msg("Chyba při čtení velikosti komprimovaného bufferu souboru: \"%s\" ze svazku: \"%s\" !",
            { storedName, m_volumeName });
    // The loop below consumes the continuations of a file it has begun. One met here therefore has
    // no beginning: unpacking started at this volume, or the part before it was declined.
    const bool remnant = e.continuedFromPrevious;
    int64_t consumed = 0;
    if (remnant) {
        if (!Ask(cmqExtractRemnant,
                Msg("Komprimovaný soubor :\"%s\",\r\nve svazku: \"%s\"\r\nje jen zbytek archivovaného souboru z "
                    "předchozího svazku!\r\nMá být tento zbytek souboru dearchivován?",
                    { storedName, m_volumeName }),
                true)) {
            // Skips only the part in this volume. If the file goes on, the next volume's part is
            // again a remnant and is asked about anew.
            SkipVolume(e.storedBytes,
                Msg("Chyba při čtení souboru: \"%s\" ze svazku: \"%s\" !", { storedName, m_volumeName }));
            return;
        }
        // The entry begins with the tail of a zlib stream, which cannot be unpacked without its
        // head. The chunks after it are whole and can.
        if (e.splitChunk) {
            // The first part of this chunk lies in a volume that was not read.
            const uint32_t rest = ReadUInt32(lengthError);
            if (rest > uint32_t(MaxChunkStored))
                Fail(lengthError);
            SkipVolume(rest,
                Msg("Chyba při čtení komprimovaného bufferu souboru: \"%s\" ze svazku: \"%s\" !",
                    { storedName, m_volumeName }));
            // The skipped bytes belong to storedBytes, so they must be counted for the end of the
            // entry to be recognized.
            consumed += 4 + int64_t(rest);
        }
    }

    if (!m_overwrite && QFileInfo::exists(outPath)
        && !Ask(
            cmqOverwriteFile, Msg("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?", { outPath }), false))
        Fail(Tr("Dekomprimace přerušena!"));
    // Written beside its final name and renamed when complete: a failure never
    // leaves half a file, nor destroys the file it would have replaced.
    QSaveFile out(outPath);
    CheckTerminate();
    if (!out.open(QIODevice::WriteOnly))
        FailWithSystem(Msg("Chyba při vytvoření souboru: \"%s\" !", { outPath }), out.errorString());

    // The full size from the first header read stays in force; sizes in continuation headers are
    // not used.
    const uint32_t size = e.size;
    int64_t written = 0;
    char* buffer = m_buffer.data();
    for (;;) {
        // All stored bytes of this part are used up. An exact match with the flag set leads to the
        // next volume; otherwise the file is finished, and the tests after the loop judge the
        // result.
        if (consumed >= int64_t(e.storedBytes)) {
            if (consumed != int64_t(e.storedBytes) || !e.continuesInNext)
                break;
            // The file goes on in the next volume with a continuation entry.
            NextVolumeForReading();
            QString nextName;
            const EntryHeader c = ReadEntryHeader(nextName);
            consumed = 0;
            if (!c.continuedFromPrevious)
                Fail(Msg("Ve svazku: \"%s\",\r\nnení očekávaná hlavička s příznakem pokračování souboru: \"%s\" z "
                         "předchozího svazku.",
                         { m_volumeName, outPath })
                    + QLatin1Char('\r') + Tr("Dekomprimace přerušena!"));
            if (OutputPath(nextName) != outPath)
                Fail(Msg("Ve svazku: \"%s\",\r\nnení očekávaná hlavička další části souboru: \"%s\".",
                         { m_volumeName, outPath })
                    + QLatin1Char('\r') + Tr("Dekomprimace přerušena!"));
            if (OnNextFile)
                OnNextFile(this, nextName, int64_t(c.storedBytes));
            // From here e describes the part in the new volume, and consumed starts again at 0 to
            // match.
            e.storedBytes = c.storedBytes;
            e.splitChunk = c.splitChunk;
            e.continuesInNext = c.continuesInNext;
            continue;
        }

        const uint32_t length = ReadUInt32(lengthError);
        // The length comes from the file and must not exceed the buffer it is read into.
        if (length > uint32_t(MaxChunkStored))
            Fail(lengthError);
        // For the chunk of 300 split after 96 bytes, length is 300 and have is 96.
        const int64_t have = ReadVolumeUpTo(buffer, length);
        consumed += 4 + have;
        if (OnReadFile)
            OnReadFile(this, m_position, consumed);
        // The volume ended inside the chunk. That is allowed only if the entry announced a
        // continuation; otherwise the archive is cut short.
        if (have < int64_t(length)) {
            if (!e.continuesInNext)
                Fail(Msg("Chyba při čtení komprimovaného bufferu souboru: \"%s\" ze svazku: \"%s\" !",
                    { storedName, m_volumeName }));
            NextVolumeForReading();
            QString nextName;
            const EntryHeader c = ReadEntryHeader(nextName);
            consumed = 0;
            if (OnNextFile)
                OnNextFile(this, nextName, int64_t(c.storedBytes));
            if (!c.continuedFromPrevious || !c.splitChunk)
                Fail(Msg("Ve svazku: \"%s\",\r\nnení očekávaná hlavička s příznakem pokračování souboru: \"%s\" z "
                         "předchozího svazku.",
                         { m_volumeName, storedName })
                    + QLatin1Char('\r') + Tr("Dekomprimace přerušena!"));
            if (nextName != storedName)
                Fail(Msg("Ve svazku: \"%s\",\r\nnení očekávaná hlavička další části souboru: \"%s\".",
                         { m_volumeName, storedName })
                    + QLatin1Char('\r') + Tr("Dekomprimace přerušena!"));
            const QString restLengthError
                = Msg("Chyba při čtení velikosti zbytku komprimovaného bufferu souboru: \"%s\" ze svazku: \"%s\" !",
                    { storedName, m_volumeName });
            char word[4];
            // The repeated length must be exactly what is missing, here 300 - 96 = 204. The sum
            // read later then cannot pass the buffer's end.
            if (ReadVolumeUpTo(word, 4) != 4 || int64_t(GetU32(word)) != int64_t(length) - have)
                Fail(restLengthError);
            ReadVolume(buffer + have, int64_t(length) - have,
                Msg("Chyba při čtení zbytku komprimovaného bufferu souboru: \"%s\" ze svazku: \"%s\" !",
                    { storedName, m_volumeName }));
            // The 4 bytes of the length and the 204 of data make 208, the count SplitChunk began
            // with.
            consumed += 4 + int64_t(length) - have;
            if (OnReadFile)
                OnReadFile(this, m_position, consumed);
            e.storedBytes = c.storedBytes;
            e.splitChunk = c.splitChunk;
            e.continuesInNext = c.continuesInNext;
        }
        // The chunk is complete in the buffer by now, whether it came from one volume or two.
        InflateChunk(buffer, length, out, written, size, storedName);
    }
    // A chunk that ran beyond the bytes the header announced has taken data of the next entry.
    if (!remnant && consumed > int64_t(e.storedBytes))
        Fail(Msg("Chyba při čtení souboru: \"%s\" ze svazku: \"%s\" !", { storedName, m_volumeName }));
    // A remnant lacks its beginning by nature, so only a complete file must
    // match the stored size exactly.
    if (remnant ? written > int64_t(size) : written != int64_t(size))
        Fail(Msg("Chyba při dekomprimaci souboru: \"%s\".\r\nVelikost souboru neodpovídá původní velikosti souboru "
                 "před komprimací!",
            { storedName }));

    CheckTerminate();
    // Buffered data must be written out before the time is set, as a later write would change the
    // time again.
    if (!out.flush())
        FailWithSystem(Tr("Chyba při zápisu do souboru!"), out.errorString());
    // Limited to what a signed 64-bit value holds, which TimespecFromTicks requires. The same time
    // serves for access and modification.
    const struct timespec ts = TimespecFromTicks(std::min<uint64_t>(e.lastWriteTime, uint64_t(INT64_MAX)));
    const struct timespec times[2] = { ts, ts };
    if (::futimens(out.handle(), times) != 0)
        Fail(Msg("Chyba při nastavení časového razítka souboru: \"%s\" !", { outPath }));
    // Set through the open handle and after the last write, so the file is already read-only when
    // the commit gives it its name.
    if (e.attributes & FILE_ATTRIBUTE_READONLY_CAR) {
        struct stat st { };
        if (::fstat(out.handle(), &st) == 0)
            ::fchmod(out.handle(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    // Until here the data lie in a temporary file; every exception thrown earlier discards it when
    // out is destroyed.
    if (!out.commit())
        FailWithSystem(Tr("Chyba při zápisu do souboru!"), out.errorString());
}
