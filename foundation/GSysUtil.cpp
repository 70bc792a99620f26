/*
 * Answers questions about the system and the user, and does small jobs on files, folders, colours
 * and the wait cursor, mostly on top of the Os functions of the platform layer. State lasting for
 * the whole process is the wait counter, two replaceable hooks and the name of the administrators'
 * group; of these only the group name is guarded by a mutex. Failures are reported in two ways:
 * reading files, locating special folders and the group lookup throw, while clearing folders and
 * checking credentials return false.
 */
#include "GSysUtil.h"

#include "foundation/Format.h"
#include "foundation/GStrUtil.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/DirectoryCredentials.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <iterator>

namespace {

struct StandardColorEntry {
    TColor color;
    const char* name;
};

// The order is shared with the constant names in ColorConstantName: one index must mean the same
// colour in both tables.
const StandardColorEntry kStandardColors[StandardColorCount] = {
    {RGBColor(0, 0, 0), "černá"},
    {RGBColor(128, 0, 0), "kaštanová"},
    {RGBColor(0, 128, 0), "zelená"},
    {RGBColor(128, 128, 0), "olivová"},
    {RGBColor(0, 0, 128), "námořnická modř"},
    {RGBColor(128, 0, 128), "fialová"},
    {RGBColor(0, 128, 128), "šedozelená"},
    {RGBColor(128, 128, 128), "šedivá"},
    {RGBColor(192, 192, 192), "stříbrná"},
    {RGBColor(255, 0, 0), "červená"},
    {RGBColor(0, 255, 0), "žlutozelená"},
    {RGBColor(255, 255, 0), "žlutá"},
    {RGBColor(0, 0, 255), "modrá"},
    {RGBColor(255, 0, 255), "fuchsiová"},
    {RGBColor(0, 255, 255), "akvamarínová"},
    {RGBColor(255, 255, 255), "bílá"},
};

// Depth of nested waits. Nothing locks it, so BeginWait and EndWait belong on one thread.
int g_waitCounter = 0;
// Being local to a function, the hook is built on first use and can be set even while other static
// objects are still being initialised.
TWaitCursorHook& waitHook()
{
    static TWaitCursorHook hook;
    return hook;
}

TCtrlKeyHook& ctrlHook()
{
    static TCtrlKeyHook hook;
    return hook;
}

QMutex& adminMutex()
{
    static QMutex m;
    return m;
}

// Touch it only while holding adminMutex.
QString& adminGroup()
{
    static QString group;
    return group;
}

[[noreturn]] void raiseFolderError(int folderKind, int code)
{
    EOSError error(SystemErrorMessage(code));
    error.prependContext(Format(QStringLiteral("Chyba při zjišťování umístění adresáře typu: %d!"), {folderKind}));
    throw error;
}

// Declared ahead because clearFolder and removeEntry call each other.
bool removeEntry(const QFileInfo& entry, bool removeFolder);

// Empties the folder from the bottom up. With removeFolder false, subfolders are emptied but stay.
// Entries whose names start with a dot are kept without counting as a failure, yet a folder that
// still holds one cannot be removed, and the result is then false.
bool clearFolder(const QString& path, bool removeFolder)
{
    QDir dir(path);
    bool ok = true;
    // The System flag also lists links whose target is gone; without it they would stay behind and
    // block the removal of the folder.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        // The call stands before ok, so the remaining entries are still tried after a failure.
        ok = removeEntry(entry, removeFolder) && ok;
    }
    if (removeFolder && ok) {
        const QString clean = QDir::cleanPath(dir.absolutePath());
        // The root folder itself is left out of the removal.
        if (clean == QLatin1String("/"))
            return ok;
        ok = QDir().rmdir(clean);
    }
    return ok;
}

bool removeEntry(const QFileInfo& entry, bool removeFolder)
{
    const QString path = entry.absoluteFilePath();
    // A link is removed as a link: following it would delete what lies elsewhere.
    if (entry.isSymLink())
        return QFile::remove(path);
    if (entry.isDir())
        return clearFolder(path, removeFolder);
    if (!entry.isWritable())
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

// Accepts three forms. "D\jan" is split into domain and account, "jan@d" is passed whole as a
// principal, and a plain name gets the domain of the current user. The backslash is tested first,
// so "D\jan@d" has the account "jan@d". In "\jan" the empty word is skipped, "jan" lands in the
// domain and the account stays empty, which CheckWindowsCredentials refuses.
TCredentialRequest mapCredentialUser(const QString& user, const QString& password)
{
    TCredentialRequest request;
    request.password = password;
    if (user.contains(QLatin1Char('\\'))) {
        const TSysCharSet delimiter{'\\'};
        request.domain = ExtractWord(1, user, delimiter, true);
        request.account = ExtractWord(2, user, delimiter, true);
    } else if (user.contains(QLatin1Char('@'))) {
        request.account = user;
        request.principal = true;
    } else {
        request.account = user;
        request.domain = GetUserDomain();
    }
    return request;
}

} // namespace

// An index out of range gives black, the same as index 0.
TColor StandardColor(int index)
{
    if (index < 0 || index >= StandardColorCount)
        return RGBColor(0, 0, 0);
    return kStandardColors[index].color;
}

QString ColorConstantName(TColor color)
{
    static const char* const standard[StandardColorCount] = { "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy",
        "clPurple", "clTeal", "clGray", "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua",
        "clWhite" };
    // Indexes of the window system's colour list; 25 has no name.
    static const char* const system[] = { "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption",
        "clMenu", "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
        "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow",
        "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight",
        "clInfoText", "clInfoBk", nullptr, "clHotLight", "clGradientActiveCaption", "clGradientInactiveCaption",
        "clMenuHighlight", "clMenuBar" };
    if (IsSystemColor(color)) {
        // The top byte must be exactly the system colour mark; the lower 24 bits are then the
        // index, so 5 gives "clWindow".
        if ((quint32(color) & 0xFF000000u) != quint32(clSystemColor))
            return {};
        const quint32 index = quint32(color) & 0x00FFFFFFu;
        if (index < std::size(system) && system[index])
            return QString::fromLatin1(system[index]);
        return {};
    }
    for (int i = 0; i < StandardColorCount; ++i)
        if (kStandardColors[i].color == color)
            return QString::fromLatin1(standard[i]);
    return {};
}

QString StandardColorName(int index)
{
    if (index < 0 || index >= StandardColorCount)
        return {};
    return _(QString::fromUtf8(kStandardColors[index].name));
}

// Only the outermost call switches the cursor. The counter rises after the hook, so a hook that
// throws leaves it at 0.
void BeginWait()
{
    if (g_waitCounter == 0 && waitHook())
        waitHook()(true);
    ++g_waitCounter;
}

void EndWait()
{
    // A surplus call is ignored; a negative counter would keep the next BeginWait from showing the
    // cursor.
    if (g_waitCounter <= 0)
        return;
    if (--g_waitCounter == 0 && waitHook())
        waitHook()(false);
}

int WaitCounter()
{
    return g_waitCounter;
}

// Set it while no wait is running, or the new hook is told of an end whose start it did not see.
void SetWaitCursorHook(TWaitCursorHook hook)
{
    waitHook() = std::move(hook);
}

QString SysTempPath()
{
    return AddPathDelimiter(OsTempFolder());
}

// Knows two kinds of folder and raises EINVAL for others. Without create, the path returned need
// not exist.
QString GetSpecialFolderPath(int folderKind, bool create)
{
    QString path;
    switch (folderKind) {
    case CSIDL_PROGRAM_FILES: path = OsProgramFolder(); break;
    case CSIDL_COMMON_APPDATA: path = OsCommonDataFolder(); break;
    default: raiseFolderError(folderKind, EINVAL);
    }
    if (path.isEmpty())
        raiseFolderError(folderKind, ENOENT);
    if (create && !QFileInfo(path).isDir()) {
        // mkpath reports only success or failure, so errno is cleared first to tell a fresh code
        // from an old one; if none was set, EACCES stands in.
        errno = 0;
        if (!QDir().mkpath(path))
            raiseFolderError(folderKind, errno ? errno : EACCES);
    }
    return path;
}

// An empty path stays empty, since a lone delimiter would mean the root folder.
QString AddPathDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

bool ClearDirectory(const QString& folder, bool removeFolder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    return clearFolder(info.absoluteFilePath(), removeFolder);
}

// Tries the numbers 0 to 99 in the pattern and returns an empty text when all are taken. The file
// is not created, so the name is not reserved.
QString GetUniqueFileName(const QString& folder, const QString& pattern, bool withFolder)
{
    const QString dir = AddPathDelimiter(folder);
    for (int i = 0; i <= 99; ++i) {
        const QString name = Format(pattern, {i});
        const QFileInfo candidate(dir + name);
        // Any entry of that name, also a folder or a dangling link, makes the name taken.
        if (!candidate.exists() && !candidate.isSymLink())
            return withFolder ? dir + name : name;
    }
    return {};
}

QStringList ReadEditedTextFileLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    QString text = FromUtf8OrCP1250(bytes);
    // Pairs must go first; replacing the single CR before them would turn each CRLF into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    // Just one final line end is dropped: "a\n" is one line, "a\n\n" is two.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QString GetOwnFileVersion()
{
    return OsProgramVersion();
}

// A name over 49 characters gives an empty text, not a shortened name.
QString GetCurrentUserName()
{
    const QString name = OsUserName();
    return name.size() > 49 ? QString() : name;
}

QString GetLocalComputerName()
{
    const QString host = OsHostName();
    // Cuts the domain part, "pc1.local" to "pc1"; a name starting with a dot is kept whole.
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    return dot > 0 ? host.left(dot) : host;
}

QString GetUserDomain()
{
    return OsEnvironmentValue("USERDOMAIN").left(200);
}

// False covers wrong data, no checker and an exception thrown while checking; the caller cannot
// tell them apart.
bool CheckWindowsCredentials(const QString& user, const QString& password)
{
    const TCredentialRequest request = mapCredentialUser(user, password);
    if (request.account.isEmpty() || request.password.isEmpty())
        return false;
    try {
        const auto checker = CurrentCredentialChecker();
        return checker && checker->check(request);
    } catch (...) {
        return false;
    }
}

bool IsUserAdmin()
{
    if (OsIsSuperUser())
        return true;
    const auto member = OsIsMemberOfGroup(AdministratorsGroup());
    // No value means the lookup itself failed, which differs from not being a member; errno is
    // read at once, before another call can change it.
    if (!member)
        throw EOSError(SystemErrorMessage(errno));
    return *member;
}

void SetAdministratorsGroup(const QString& groupName)
{
    QMutexLocker lock(&adminMutex());
    adminGroup() = groupName;
}

// Returns a copy made under the lock, so the caller can use it after the lock is released.
QString AdministratorsGroup()
{
    QMutexLocker lock(&adminMutex());
    return adminGroup();
}

bool IsUACEnabled()
{
    return false;
}

bool IsProcessElevated()
{
    return false;
}

bool RunElevated(QObject* owner, const QString& program, const QString& parameters)
{
    return false;
}

QString SystemErrorMessage(int code)
{
    return SystemErrorText(code);
}

// With no hook set, the key counts as not pressed.
bool IsCtrlKeyDown()
{
    return ctrlHook() ? ctrlHook()() : false;
}

void SetCtrlKeyHook(TCtrlKeyHook hook)
{
    ctrlHook() = std::move(hook);
}
