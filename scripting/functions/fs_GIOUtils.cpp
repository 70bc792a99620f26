/*
 * Gives scripts file, directory and path functions built on POSIX calls. callMethod picks an
 * operation by name; the operation checks the path text, looks at the disk through statOf and then
 * acts, so that most failures reach the script as EInOutError, with a fixed text or the system's
 * message and the path. Copies, moves and removals share copyTree, copyFileContents, copyLink and
 * removeTree, and a move is a rename that falls back to copy and remove between file systems.
 * Whether a symbolic link is followed is decided at each statOf call, so check that flag before
 * changing an operation.
 */
#include "scripting/functions/fs_GIOUtils.h"

#include "foundation/SafeFile.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"
#include "scripting/functions/fs_ModuleArgs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order of parameters fixes the indexes read in callMethod, and optional parameters get their
// defaults from the declaration.
const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"procedure Directory_Copy(const SourceDirName, DestDirName: string)", u"Copies a directory and its contents." },
    { u"procedure Directory_CreateDirectory(Path: string)", u"Creates a new directory at the given path." },
    { u"procedure Directory_Delete(const Path: string; const Recursive: Boolean = False)",
        u"Deletes a directory at the given path." },
    { u"function Directory_Exists(const Path: string; FollowLink: Boolean = True): Boolean",
        u"Checks whether a given directory exists." },
    { u"function Directory_GetCurrentDirectory: string", u"Returns the current working directory." },
    { u"procedure Directory_GetDirectories(DirList:TStrings; Path:string;  SearchPattern: string = '*')",
        u"Returns a list of subdirectories in a given directory." },
    { u"procedure Directory_GetFiles(FileList:TStrings; Path:string;  SearchPattern: string = '*')",
        u"Returns a list of files in a given directory." },
    { u"function Directory_IsEmpty(const Path: string): Boolean", u"Checks whether a given directory is empty." },
    { u"procedure Directory_Move(const SourceDirName, DestDirName: string)",
        u"Moves or renames a directory and its contents." },
    { u"procedure File_Copy(const SourceFileName, DestFileName: string;  Overwrite: Boolean = False)",
        u"Copies a file to a given path." },
    { u"procedure File_Delete(const Path: string)", u"Deletes a file at the given path." },
    { u"function File_Exists(const Path: string; FollowLink: Boolean = True): Boolean",
        u"Checks whether a given file exists." },
    { u"procedure File_Move(SourceFileName, DestFileName: string)",
        u"Moves a file from a given path to another path." },
    { u"procedure File_Replace(const SourceFileName, DestinationFileName,  DestinationBackupFileName: string)",
        u"Replaces the contents of a file with the contents of another file." },
    { u"function File_ReadAllText(const Path: string): string", u"function File_ReadAllText(const Path: string): string" },
    { u"procedure File_WriteAllText(const Path, Contents: string)",
        u"Writes a given text to a file. Existing file is overwritten." },
    { u"procedure File_AppendAllText(const Path, Contents: string)", u"Appends a given text to a file." },
    { u"function IncludeTrailingPathDelimiter(const S: string): string",
        u"Ensures that path name ends with a delimiter." },
    { u"function ForceDirectories(Dir: string): Boolean",
        u"Creates a new directory, including the creation of parent directories as needed. Returns True if it "
        u"successfully creates all necessary directories." },
    { u"function Path_GetDirectoryName(FileName: string): string",
        u"Extracts drive and directory parts of a file name." },
    { u"function Path_GetExtension(const FileName: string): string", u"Extracts the extension part of a file name." },
    { u"function Path_GetFileName(const FileName: string): string",
        u"Extracts the name and extension parts of a file name." },
    { u"function Path_ChangeExtension(const Path, Extension: string): string",
        u"Changes the extension of a file or directory indicated by the given path." },
    { u"function Path_GetTempPath: string", u"Returns the path to the system temporary directory." },
    { u"function Path_GetTempFileName: string",
        u"Generates and create a unique temporary file. The caller must delete the file after it is not used anymore." },
};

// These texts must stay within Latin-1, because fail converts them with fromLatin1.
const char kInvalidPath[] = "Invalid characters in path";
const char kInvalidFileName[] = "Invalid characters in file name";
const char kInvalidPattern[] = "Invalid characters in search pattern";
const char kPathNotFound[] = "The specified path was not found";
const char kFileNotFound[] = "The specified file was not found";
const char kFileExists[] = "The specified file already exists";
const char kDirNotEmpty[] = "The specified directory is not empty";
const char kDirExists[] = "The specified directory already exists";
const char kSameDir[] = "The source directory is the same as the destination directory";
const char kSameFile[] = "The source file is the same as the destination file";

// Being noreturn lets functions such as requireDir end in a call of this without a return
// statement.
[[noreturn]] void fail(const char* text)
{
    throw EInOutError(QString::fromLatin1(text));
}

// Takes the error number as a value: a later system call may change errno, so callers that do more
// work first must save it.
[[noreturn]] void failOs(int err, const QString& path)
{
    throw EInOutError(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(err)), path));
}

// Encodes a name as the bytes the file system expects. The temporary lives to the end of the full
// expression, so its constData() may be passed straight to a system call.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A zero character would end the C string early: a path of "a", zero, "b" would act on "a". An
// empty path is refused with the same text.
void checkPath(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        fail(kInvalidPath);
}

// Outcome of one stat call. err has a meaning when exists is false, and st when it is true; isDir
// and isLink test exists first for that reason.
struct Status {
    bool exists = false;
    int err = 0;
    struct stat st {};
    bool isDir() const { return exists && S_ISDIR(st.st_mode); }
    // Can be true only after statOf with followLink false, since stat itself resolves the link.
    bool isLink() const { return exists && S_ISLNK(st.st_mode); }
};

// With followLink the link's target is described, otherwise the link itself. A link whose target
// is missing therefore exists in one mode and not in the other.
Status statOf(const QString& path, bool followLink)
{
    Status s;
    const QByteArray p = native(path);
    s.exists = (followLink ? ::stat(p.constData(), &s.st) : ::lstat(p.constData(), &s.st)) == 0;
    // Saved at once, before another call can overwrite errno.
    if (!s.exists)
        s.err = errno;
    return s;
}

// Device and inode together identify a file, so two hard links, or a link followed to its target,
// count as the same entry although the names differ.
bool sameEntry(const Status& a, const Status& b)
{
    return a.exists && b.exists && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Where a new entry is to be made, its folder must exist: a missing one gives
// the class library's text, a path through a file the system's.
void requireParentFolder(const QString& path)
{
    // Followed, so a link to a folder serves as a folder.
    const Status parent = statOf(parentOf(path), true);
    if (parent.isDir())
        return;
    if (!parent.exists && parent.err == ENOENT)
        fail(kPathNotFound);
    // A parent that exists but is no folder has no error number of its own, so ENOTDIR is
    // supplied.
    failOs(parent.exists ? ENOTDIR : parent.err, path);
}

// A missing file: its folder tells which of the two texts applies.
[[noreturn]] void failMissingFile(const Status& s, const QString& path)
{
    // Causes other than a missing entry, such as denied access, keep the system's message.
    if (s.err != ENOENT)
        failOs(s.err, path);
    // For "a/b.txt" a missing "a" gives the path text; if the folder "a" is there, the file text
    // applies.
    const Status parent = statOf(parentOf(path), true);
    if (!parent.isDir())
        fail(parent.exists || parent.err == ENOENT ? kPathNotFound : kFileNotFound);
    fail(kFileNotFound);
}

// Follows links and returns the status, so that callers can compare entries with sameEntry without
// asking the disk again.
Status requireFile(const QString& path)
{
    checkPath(path);
    const Status s = statOf(path, true);
    if (!s.exists)
        failMissingFile(s, path);
    if (S_ISDIR(s.st.st_mode))
        failOs(EISDIR, path);
    return s;
}

Status requireDir(const QString& path)
{
    checkPath(path);
    const Status s = statOf(path, true);
    if (s.isDir())
        return s;
    // A missing folder, a path through a file and an entry that is no folder share the path text;
    // other errors keep the system's.
    if (!s.exists && s.err != ENOENT && s.err != ENOTDIR)
        failOs(s.err, path);
    fail(kPathNotFound);
}

// Names in a folder, without "." and "..", sorted: Linux lists in no order.
QStringList entryNames(const QString& folder)
{
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        failOs(errno, folder);
    QStringList names;
    while (const dirent* e = ::readdir(dir)) {
        // These two stand for the folder itself and its parent; recursing into them would lead
        // copyTree and removeTree out of the tree or round in circles.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.append(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    // Orders by character code, not by language rules, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// joined("/", "etc") gives "/etc" without a doubled slash. With an empty name it gives the folder
// with a closing slash, which the tests for a nested destination use as a prefix.
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// '*' any run of characters, '?' one character; letter case counts, as in
// the file system's names.
bool matchesPattern(const QString& name, const QString& pattern)
{
    // starP remembers the last star and starN where the name continues after the run it covers.
    // For "abcb" and "*b" the first "b" matches, but "c" is left over; the star then takes more
    // characters until the last "b" ends both texts.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // Mismatch after a star: let it cover one more character and try the rest of the
            // pattern again from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end stand for empty runs, so "a" matches "a**".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// Creates each missing folder from the root downwards. Folders made before a failure remain.
void makeFolders(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray p = native(current);
        // Creating first and looking afterwards means that a folder made by another process in
        // between counts as success.
        if (::mkdir(p.constData(), 0777) == 0)
            continue;
        const int err = errno;
        // Followed, so a link to a folder is accepted as a step of the path.
        const Status s = statOf(current, true);
        if (s.isDir())
            continue;
        // EEXIST without a folder means something else holds the name, which is reported as "not a
        // directory".
        failOs(err == EEXIST ? ENOTDIR : err, path);
    }
}

// A write may take fewer bytes than asked, so the loop goes on from the count reached. Bytes
// already written stay in the file when it throws; cleaning up is the caller's part.
void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // Interrupted by a signal before anything was written; try the same bytes again.
            if (errno == EINTR)
                continue;
            failOs(errno, path);
        }
        done += n;
    }
}

// Owns one descriptor and closes it on leaving the scope, also when an exception passes. Copying
// is barred because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Gives up ownership: the member becomes -1 and the destructor then closes nothing.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The copy is made beside the destination and renamed over it, so that the
// destination is never seen half copied; it takes the source's mode.
void copyFileContents(const QString& source, const QString& dest)
{
    Fd in(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        failOs(errno, source);
    // Asked of the open descriptor, so the mode belongs to the file being read even if the name is
    // given to another meanwhile.
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        failOs(errno, source);
    // The temporary lies in the destination's folder because a rename works within one file
    // system. mkostemp writes the real name over the X characters in place, and tmp is used with
    // that name afterwards.
    QByteArray tmp = native(dest) + ".XXXXXX";
    Fd out(::mkostemp(tmp.data(), O_CLOEXEC));
    if (out.get() < 0)
        failOs(errno, dest);
    // From here the temporary exists, so each failure must pass the handler that removes it.
    try {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failOs(errno, source);
            }
            if (n == 0)
                break;
            // fromRawData wraps the buffer without copying, which holds because writeAll returns
            // before the next read.
            writeAll(out.get(), QByteArray::fromRawData(buffer, n), dest);
        }
        // mkostemp creates the file for its owner alone, so the mode has to be set. The result of
        // close is checked as a write error may surface there, and release keeps the destructor
        // from closing again.
        if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::close(out.release()) != 0)
            failOs(errno, dest);
        if (::rename(tmp.constData(), native(dest).constData()) != 0)
            failOs(errno, dest);
    } catch (...) {
        ::unlink(tmp.constData());
        throw;
    }
}

// Copies the target text as stored, so a relative target is resolved from the new place.
void copyLink(const QString& source, const QString& dest)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(native(source).constData(), target.data(), size_t(target.size()));
    if (n < 0)
        failOs(errno, source);
    // readlink adds no closing zero; the returned count is the length.
    target.truncate(n);
    const QByteArray d = native(dest);
    // symlink refuses a name already in use, so an old file or link goes first. A folder is left
    // alone and makes symlink fail.
    const Status existing = statOf(dest, false);
    if (existing.exists && !existing.isDir())
        ::unlink(d.constData());
    if (::symlink(target.constData(), d.constData()) != 0)
        failOs(errno, dest);
}

// Links are copied as links and never followed, so a link to an outside
// folder copies no file of it; devices, pipes and sockets are left out.
void copyTree(const QString& source, const QString& dest)
{
    const Status src = statOf(source, false);
    if (::mkdir(native(dest).constData(), src.st.st_mode & 07777) != 0) {
        // Kept because statOf below may change errno. A real folder already at the destination is
        // used as it is, and entries with other names stay in it.
        const int err = errno;
        if (!statOf(dest, false).isDir())
            failOs(err, dest);
    }
    for (const QString& name : entryNames(source)) {
        const QString from = joined(source, name);
        const QString to = joined(dest, name);
        const Status s = statOf(from, false);
        // The entry vanished after the listing; it is skipped instead of ending the copy.
        if (!s.exists)
            continue;
        if (S_ISLNK(s.st.st_mode))
            copyLink(from, to);
        else if (S_ISDIR(s.st.st_mode))
            copyTree(from, to);
        else if (S_ISREG(s.st.st_mode))
            copyFileContents(from, to);
    }
}

// Unlike ClearDirectory this removes entries beginning with '.' as well; a
// link is removed as a link, never followed.
void removeTree(const QString& path)
{
    const Status s = statOf(path, false);
    // Nothing there counts as done, so an entry removed by someone else meanwhile causes no error.
    if (!s.exists)
        return;
    if (!S_ISDIR(s.st.st_mode)) {
        if (::unlink(native(path).constData()) != 0)
            failOs(errno, path);
        return;
    }
    // Contents go first, because rmdir takes an empty folder only.
    for (const QString& name : entryNames(path))
        removeTree(joined(path, name));
    if (::rmdir(native(path).constData()) != 0)
        failOs(errno, path);
}

// The path as the file system resolves it, also for a destination that does
// not exist yet: its nearest existing folder resolved, the rest appended.
QString resolvedPath(const QString& path)
{
    // If /data/link leads to /srv and "new" is missing there, /data/link/new/x collects "x", then
    // "new/x", and returns /srv/new/x.
    QString rest;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        // Empty for a path that does not exist, which is the signal to move one level up.
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : joined(canonical, rest);
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        // Nothing below the root exists, so no link can be involved and the cleaned path itself is
        // the answer.
        if (slash <= 0)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        rest = rest.isEmpty() ? current.mid(slash + 1) : current.mid(slash + 1) + QLatin1Char('/') + rest;
        current = current.left(slash);
    }
}

void directoryCopy(const QString& source, const QString& dest)
{
    requireDir(source);
    checkPath(dest);
    // Resolved paths are compared so that a link cannot hide a nested destination. The closing
    // slash in the prefix test keeps /a/bc from counting as inside /a/b.
    const QString from = resolvedPath(source);
    const QString to = resolvedPath(dest);
    // A copy into the folder itself or below it would copy its own copy.
    if (to == from || to.startsWith(joined(from, QString())))
        fail(kSameDir);
    // An existing folder is accepted as destination, unlike in directoryMove; a new one needs its
    // parent.
    const Status d = statOf(dest, true);
    if (d.exists && !d.isDir())
        failOs(ENOTDIR, dest);
    if (!d.exists)
        requireParentFolder(dest);
    copyTree(source, dest);
}

void directoryDelete(const QString& path, bool recursive)
{
    checkPath(path);
    // Looked at without following: for a link to a folder the link alone goes, also with recursive
    // set, and the folder's contents stay.
    const Status link = statOf(path, false);
    if (link.isLink()) {
        if (!statOf(path, true).isDir())
            fail(kPathNotFound);
        if (::unlink(native(path).constData()) != 0)
            failOs(errno, path);
        return;
    }
    requireDir(path);
    if (recursive) {
        removeTree(path);
        return;
    }
    if (::rmdir(native(path).constData()) != 0) {
        // Either number may report a folder with contents, depending on the file system.
        if (errno == ENOTEMPTY || errno == EEXIST)
            fail(kDirNotEmpty);
        failOs(errno, path);
    }
}

// Without FollowLink a link counts as what it stands for, also when that is missing.
bool entryExists(const QString& path, bool followLink, bool folder)
{
    // A bad path answers false here, where the operations that change something raise an error.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const Status s = statOf(path, followLink);
    if (!s.exists)
        return false;
    if (s.isLink()) {
        // A link with a missing target thus answers true both as a file and as a folder.
        const Status target = statOf(path, true);
        return !target.exists || target.isDir() == folder;
    }
    return s.isDir() == folder;
}

// Adds full paths to the caller's list without clearing it first. Push is called once after the
// last entry, and not at all if nothing matched.
void listEntries(TfsStrings& list, const QString& path, const QString& pattern, bool folders)
{
    checkPath(path);
    // The pattern is held against single names, so a slash could not match anything and is
    // refused.
    if (pattern.contains(QLatin1Char('/')) || pattern.contains(QChar(0)))
        fail(kInvalidPattern);
    requireDir(path);
    bool changed = false;
    for (const QString& name : entryNames(path)) {
        if (!matchesPattern(name, pattern))
            continue;
        const QString entry = joined(path, name);
        // Links are followed: one to a folder is listed among folders, and one with a missing
        // target is left out.
        const Status s = statOf(entry, true);
        if (!s.exists || (folders ? !S_ISDIR(s.st.st_mode) : !S_ISREG(s.st.st_mode)))
            continue;
        list.Add(entry);
        changed = true;
    }
    if (changed)
        list.Push();
}

bool directoryIsEmpty(const QString& path)
{
    requireDir(path);
    return entryNames(path).isEmpty();
}

void directoryMove(const QString& source, const QString& dest)
{
    checkPath(source);
    checkPath(dest);
    // A link is moved as a link, but it must lead to a folder.
    const Status link = statOf(source, false);
    if (!link.isLink())
        requireDir(source);
    else if (!statOf(source, true).isDir())
        fail(kPathNotFound);
    const QString from = resolvedPath(source);
    const QString to = resolvedPath(dest);
    if (to == from || to.startsWith(joined(from, QString())))
        fail(kSameDir);
    // Not followed, so even a link with a missing target occupies the name. A move does not merge
    // or overwrite.
    const Status d = statOf(dest, false);
    if (d.exists)
        fail(d.isDir() ? kDirExists : kFileExists);
    requireParentFolder(dest);
    if (::rename(native(source).constData(), native(dest).constData()) == 0)
        return;
    // EXDEV alone means that a copy can help; other errors are final.
    if (errno != EXDEV)
        failOs(errno, source);
    // Another file system: copied, then the source removed.
    if (link.isLink())
        copyLink(source, dest);
    else
        copyTree(source, dest);
    // Reached after the copy has returned; a copy that fails throws earlier and leaves the source
    // in place.
    removeTree(source);
}

void fileCopy(const QString& source, const QString& dest, bool overwrite)
{
    const Status src = requireFile(source);
    checkPath(dest);
    // Followed, so a destination that is a link or hard link to the source is recognised as the
    // same file, before overwrite is considered.
    const Status d = statOf(dest, true);
    if (sameEntry(src, d))
        fail(kSameFile);
    if (d.exists) {
        if (d.isDir())
            failOs(EISDIR, dest);
        if (!overwrite)
            fail(kFileExists);
    } else {
        requireParentFolder(dest);
    }
    copyFileContents(source, dest);
}

void fileDelete(const QString& path)
{
    checkPath(path);
    // Not followed: a link is deleted itself, even when its target is missing.
    const Status s = statOf(path, false);
    if (!s.exists)
        failMissingFile(s, path);
    if (s.isDir())
        failOs(EISDIR, path);
    if (::unlink(native(path).constData()) != 0)
        failOs(errno, path);
}

void fileMove(const QString& source, const QString& dest)
{
    checkPath(source);
    checkPath(dest);
    const Status src = statOf(source, false);
    if (!src.exists)
        failMissingFile(src, source);
    if (src.isDir())
        failOs(EISDIR, source);
    const Status d = statOf(dest, false);
    // Needed because rename does nothing and reports success when both names are hard links to one
    // file. It is tested before the general check so that its own text is used.
    if (sameEntry(src, d))
        fail(kSameFile);
    if (d.exists)
        fail(d.isDir() ? kDirExists : kFileExists);
    requireParentFolder(dest);
    if (::rename(native(source).constData(), native(dest).constData()) == 0)
        return;
    if (errno != EXDEV)
        failOs(errno, source);
    // Between file systems a link is made anew and not replaced by the contents of its target.
    if (src.isLink())
        copyLink(source, dest);
    else
        copyFileContents(source, dest);
    // Last step, so the source is still there if the copy failed.
    if (::unlink(native(source).constData()) != 0)
        failOs(errno, source);
}

// The source ends up under the destination's name, and the old destination becomes the backup if
// one is named. Both files must exist already.
void fileReplace(const QString& sourceName, const QString& destName, const QString& backupName)
{
    checkPath(sourceName);
    checkPath(destName);
    // An empty backup name is legal and means no backup, so checkPath, which refuses empty text,
    // cannot be used.
    if (backupName.contains(QChar(0)))
        fail(kInvalidPath);
    const QString source = QFileInfo(sourceName).absoluteFilePath();
    const QString dest = QFileInfo(destName).absoluteFilePath();
    const Status src = requireFile(source);
    const Status d = requireFile(dest);
    if (sameEntry(src, d))
        fail(kSameFile);
    const QByteArray destPath = native(dest);
    // Without a backup one rename does the whole exchange, and the destination name exists
    // throughout.
    if (backupName.isEmpty()) {
        if (::rename(native(source).constData(), destPath.constData()) != 0)
            failOs(errno, dest);
        return;
    }
    const QString backup = QFileInfo(backupName).absoluteFilePath();
    requireParentFolder(backup);
    const QByteArray backupPath = native(backup);
    // An earlier backup file of that name is replaced by this rename. Until the next rename the
    // destination name is vacant.
    if (::rename(destPath.constData(), backupPath.constData()) != 0)
        failOs(errno, backup);
    if (::rename(native(source).constData(), destPath.constData()) != 0) {
        // Saved because putting the destination back may change errno.
        const int err = errno;
        // The destination is put back, so a failure loses nothing.
        ::rename(backupPath.constData(), destPath.constData());
        failOs(err, dest);
    }
}

// Byte order marks at the start of a text file; None means that no known mark was found.
enum class Mark { None, Utf8, Utf16LE, Utf16BE };

Mark markOf(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return Mark::Utf8;
    if (head.startsWith("\xFF\xFE"))
        return Mark::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return Mark::Utf16BE;
    return Mark::None;
}

// The mark selects the decoder and is cut off, three bytes for UTF-8 and two for UTF-16: EF BB BF
// 41 gives "A". Without a mark the bytes are taken as code page 1250.
QString decodeText(const QByteArray& bytes)
{
    switch (markOf(bytes)) {
    case Mark::Utf8: return QString::fromUtf8(bytes.mid(3));
    case Mark::Utf16LE: return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    case Mark::Utf16BE: return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    case Mark::None: break;
    }
    return FromCP1250(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failOs(EACCES, path);
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("%1: %2").arg(file.errorString(), path));
    return bytes;
}

QString fileReadAllText(const QString& path)
{
    // Checked first so that a missing file or a folder gets its own message.
    requireFile(path);
    return decodeText(readFile(path));
}

// Passes an existing file, or a missing one whose folder exists. Folders are refused.
void requireWritableName(const QString& path)
{
    checkPath(path);
    const Status s = statOf(path, true);
    if (s.isDir())
        failOs(EISDIR, path);
    if (!s.exists) {
        if (s.err != ENOENT)
            failOs(s.err, path);
        requireParentFolder(path);
    }
}

void replaceWith(const QString& path, const QByteArray& bytes)
{
    ReplaceFile(path, [&](QIODevice& device) { device.write(bytes); });
}

void fileWriteAllText(const QString& path, const QString& contents)
{
    requireWritableName(path);
    replaceWith(path, contents.toUtf8());
}

// Characters below 0x80 have the same bytes in code page 1250 and UTF-8, so such text can be
// appended without knowing which of them the file uses. Empty text counts as ASCII.
bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Adds the text in the encoding the file's mark announces. A file without a mark gets plain bytes
// for ASCII text and is otherwise converted as a whole.
void fileAppendAllText(const QString& path, const QString& contents)
{
    requireWritableName(path);
    // Opened for reading too, because the mark must be examined, and created when missing.
    // O_APPEND puts each write at the current end.
    Fd fd(::open(native(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        failOs(errno, path);
    // The size before the append is what the handler at the end cuts the file back to.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        failOs(errno, path);
    char head[3] = {};
    // pread leaves the file position alone. An empty file gives 0 bytes and a failed read -1, and
    // both are treated as having no mark.
    const ssize_t n = ::pread(fd.get(), head, sizeof head, 0);
    const Mark mark = markOf(QByteArray(head, n > 0 ? n : 0));
    QByteArray bytes;
    switch (mark) {
    case Mark::Utf8: bytes = contents.toUtf8(); break;
    // A file in UTF-16 stays readable only when it gets more UTF-16.
    case Mark::Utf16LE: bytes = QStringEncoder(QStringEncoder::Utf16LE).encode(contents); break;
    case Mark::Utf16BE: bytes = QStringEncoder(QStringEncoder::Utf16BE).encode(contents); break;
    case Mark::None:
        if (isAscii(contents)) {
            bytes = contents.toLatin1();
            break;
        }
        {
            // The whole file turns into UTF-8 with a mark, in one replacement,
            // so that no reader sees it half converted.
            ::close(fd.release());
            // The old bytes are decoded before encoding again: a stored E8 is read as "č" and
            // written as C4 8D. A file just created is empty here and receives the mark and the
            // new text.
            const QString existing = FromCP1250(readFile(path));
            replaceWith(path, QByteArray("\xEF\xBB\xBF") + (existing + contents).toUtf8());
            return;
        }
    }
    try {
        writeAll(fd.get(), bytes, path);
    } catch (...) {
        // A failed append leaves the file as it was.
        if (::ftruncate(fd.get(), st.st_size) != 0) {
        }
        throw;
    }
}

// The answer comes from the disk after the attempt, not from whether makeFolders threw. An invalid
// path still raises, since checkPath stands outside the try.
bool forceDirectories(const QString& path)
{
    checkPath(path);
    try {
        makeFolders(path);
    } catch (const EInOutError&) {
    }
    return statOf(path, true).isDir();
}

// Weaker than checkPath: functions that merely take text apart accept an empty path.
void checkPathText(const QString& path)
{
    if (path.contains(QChar(0)))
        fail(kInvalidPath);
}

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
// "/a/" gives an empty name.
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The dot of the extension in the name part, or -1; a dot at the end makes no extension.
qsizetype extensionDot(const QString& path)
{
    // In "/a.b/c" the name starts at 5 and the last dot is at 2, so it belongs to the folder and
    // the result is -1. With no dot at all, -1 is below nameStart as well.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart || dot == path.size() - 1)
        return -1;
    return dot;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare name gives an empty text.
QString directoryNameOf(const QString& path)
{
    checkPathText(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString extensionOf(const QString& path)
{
    checkPathText(path);
    const qsizetype dot = extensionDot(path);
    // The dot is part of the extension, as in ".txt".
    return dot < 0 ? QString() : path.mid(dot);
}

// "a.txt" with "csv" or ".csv" gives "a.csv"; an empty extension removes the old one.
QString changeExtension(const QString& path, const QString& extension)
{
    checkPathText(path);
    if (extension.contains(QChar(0)) || extension.contains(QLatin1Char('/')))
        fail(kInvalidFileName);
    const qsizetype dot = extensionDot(path);
    QString result = dot < 0 ? path : path.left(dot);
    // For "a." no extension is found and the dot is still there; dropping it avoids "a..csv".
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    if (extension.isEmpty())
        return result;
    if (!extension.startsWith(QLatin1Char('.')))
        result += QLatin1Char('.');
    return result + extension;
}

QString tempFileName()
{
    // The name is appended directly, so the temporary path has to bring its closing slash.
    QByteArray name = native(SysTempPath()) + "tmpXXXXXX.tmp";
    // The 4 is the length of ".tmp", telling mkostemps where the X characters end. The file is
    // really created, which reserves the name, and it stays for the script to delete.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        failOs(errno, SysTempPath());
    ::close(fd);
    return QFile::decodeName(name);
}

} // namespace

TGIOUtilsRTTIModule::TGIOUtilsRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = QStringLiteral("G IO Utils");
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

// Runs the branch whose name matches. Errors thrown by the operations are not caught here and go
// on to the engine.
TfsVariant TGIOUtilsRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Procedures leave this Null.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "Directory_Copy"))
        directoryCopy(str(h, 0), str(h, 1));
    else if (sameName(M, "Directory_CreateDirectory")) {
        // Like ForceDirectories this creates missing parents, but a failure raises an error
        // instead of giving False.
        checkPath(str(h, 0));
        makeFolders(str(h, 0));
    } else if (sameName(M, "Directory_Delete"))
        directoryDelete(str(h, 0), boolean(h, 1));
    else if (sameName(M, "Directory_Exists"))
        Result = entryExists(str(h, 0), boolean(h, 1), true);
    else if (sameName(M, "Directory_GetCurrentDirectory"))
        Result = QDir::currentPath();
    else if (sameName(M, "Directory_GetDirectories"))
        listEntries(lines(h, 0), str(h, 1), str(h, 2), true);
    else if (sameName(M, "Directory_GetFiles"))
        listEntries(lines(h, 0), str(h, 1), str(h, 2), false);
    else if (sameName(M, "Directory_IsEmpty"))
        Result = directoryIsEmpty(str(h, 0));
    else if (sameName(M, "Directory_Move"))
        directoryMove(str(h, 0), str(h, 1));
    else if (sameName(M, "File_Copy"))
        fileCopy(str(h, 0), str(h, 1), boolean(h, 2));
    else if (sameName(M, "File_Delete"))
        fileDelete(str(h, 0));
    else if (sameName(M, "File_Exists"))
        Result = entryExists(str(h, 0), boolean(h, 1), false);
    else if (sameName(M, "File_Move"))
        fileMove(str(h, 0), str(h, 1));
    else if (sameName(M, "File_Replace"))
        fileReplace(str(h, 0), str(h, 1), str(h, 2));
    else if (sameName(M, "File_ReadAllText"))
        Result = fileReadAllText(str(h, 0));
    else if (sameName(M, "File_WriteAllText"))
        fileWriteAllText(str(h, 0), str(h, 1));
    else if (sameName(M, "File_AppendAllText"))
        fileAppendAllText(str(h, 0), str(h, 1));
    else if (sameName(M, "IncludeTrailingPathDelimiter")) {
        // Text that already ends with a slash is unchanged; an empty one becomes "/".
        const QString s = str(h, 0);
        Result = s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/');
    } else if (sameName(M, "ForceDirectories"))
        Result = forceDirectories(str(h, 0));
    else if (sameName(M, "Path_GetDirectoryName"))
        Result = directoryNameOf(str(h, 0));
    else if (sameName(M, "Path_GetExtension"))
        Result = extensionOf(str(h, 0));
    else if (sameName(M, "Path_GetFileName")) {
        checkPathText(str(h, 0));
        Result = fileNameOf(str(h, 0));
    } else if (sameName(M, "Path_ChangeExtension"))
        Result = changeExtension(str(h, 0), str(h, 1));
    else if (sameName(M, "Path_GetTempPath"))
        Result = SysTempPath();
    else if (sameName(M, "Path_GetTempFileName"))
        Result = tempFileName();
    return Result;
}
