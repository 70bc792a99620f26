/*
 * Answers what the process needs to know about its machine, user, program file and folders, mostly
 * by asking the system on each call. Values put in through the Set functions go before the
 * system's; host name and program path share one mutex-guarded struct, while the common data
 * folder has a mutex of its own. The folder functions build on one another: a configured folder is
 * chosen, tested for writing by walking up to the nearest existing folder, and replaced by the
 * user's folder when the test fails. Failed system calls end in an empty string, false or no
 * value.
 */
#include "OsEnvironment.h"
#include "OsInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#ifndef REFEKTA_BUILD_VERSION
#define REFEKTA_BUILD_VERSION ""
#endif

namespace {

QMutex& commonFolderMutex()
{
    static QMutex m;
    return m;
}

QString& configuredCommonFolder()
{
    // Created on first use, so a call during static initialisation works too; the reference may be
    // used only while commonFolderMutex is held.
    static QString folder;
    return folder;
}

TOsFolderWritableProbe& folderWritableProbe()
{
    static TOsFolderWritableProbe probe;
    return probe;
}

// A folder can hold our files when it is writable, or when it is missing and
// the nearest existing folder above it is writable (so it can be created).
bool canWriteInto(const QString& path)
{
    QFileInfo fi(path);
    if (fi.exists()) {
        // A plain file of that name ends the search, since no folder can be made in its place or
        // under it.
        if (!fi.isDir())
            return false;
        if (const TOsFolderWritableProbe& probe = folderWritableProbe())
            return probe(QDir::cleanPath(fi.absoluteFilePath()));
        // Making a file in a folder takes both write and search permission.
        return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
    }
    // With /var/lib/refekta missing, /var/lib is asked next; the first folder that exists decides.
    QString parent = QFileInfo(QDir::cleanPath(path)).path();
    // A path that is its own parent, such as "/", has nothing above it; without this test the
    // recursion would not end.
    if (parent == path)
        return false;
    return canWriteInto(parent);
}

// Stand-ins of tests; empty when the system's values are used.
struct TStandIns {
    QMutex mutex;
    QString hostName;
    QString programFilePath;
};

TStandIns& standIns()
{
    static TStandIns s;
    return s;
}

QString standIn(QString TStandIns::*member)
{
    TStandIns& s = standIns();
    QMutexLocker lock(&s.mutex);
    return s.*member;
}

void setStandIn(QString TStandIns::*member, const QString& value)
{
    TStandIns& s = standIns();
    QMutexLocker lock(&s.mutex);
    s.*member = value;
}

} // namespace

QString OsUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, and the fixed size is taken then.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd pw{};
    passwd* result = nullptr;
    // A user without an entry gives return code 0 with a null result, so both are tested. The name
    // points into the buffer and is converted before that is freed.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    QString name = OsEnvironmentValue("USER");
    return name.isEmpty() ? OsEnvironmentValue("LOGNAME") : name;
}

void SetOsHostName(const QString& name)
{
    setStandIn(&TStandIns::hostName, name);
}

QString OsHostName()
{
    if (QString name = standIn(&TStandIns::hostName); !name.isEmpty())
        return name;
    // A name that is cut short may come without an end mark; the zeroed last byte, kept out of the
    // call, supplies it.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer);
}

QString OsEnvironmentValue(const char* name)
{
    return qEnvironmentVariable(name);
}

void SetOsProgramFilePath(const QString& path)
{
    setStandIn(&TStandIns::programFilePath, path);
}

QString OsProgramFilePath()
{
    if (QString path = standIn(&TStandIns::programFilePath); !path.isEmpty())
        return path;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Qt knows the path only once the application object exists; before that the kernel's link to
    // the executable is read.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.symLinkTarget();
}

QString OsProgramFolder()
{
    if (QString path = standIn(&TStandIns::programFilePath); !path.isEmpty())
        return QFileInfo(path).path();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(OsProgramFilePath()).path();
}

QString OsTempFolder()
{
    QString path = QDir::tempPath();
    // The length test keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void SetOsCommonDataFolder(const QString& folder)
{
    QMutexLocker lock(&commonFolderMutex());
    configuredCommonFolder() = folder;
}

QString OsConfiguredCommonDataFolder()
{
    {
        // The block ends the lock before the environment is read; only the shared string needs it.
        QMutexLocker lock(&commonFolderMutex());
        if (!configuredCommonFolder().isEmpty())
            return configuredCommonFolder();
    }
    QString env = OsEnvironmentValue("REFEKTA_COMMON_DATA");
    return env.isEmpty() ? QStringLiteral("/var/lib/refekta") : env;
}

QString OsCommonDataFolder()
{
    // Tested anew on each call, so the answer can change during a run when the folder's
    // permissions do.
    QString folder = QDir::cleanPath(OsConfiguredCommonDataFolder());
    if (canWriteInto(folder))
        return folder;
    return OsUserDataFolder();
}

QString OsUserDataFolder()
{
    QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (userData.isEmpty())
        userData = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(userData + QStringLiteral("/refekta"));
}

bool OsCanWriteInto(const QString& folder)
{
    return canWriteInto(QDir::cleanPath(folder));
}

void SetOsFolderWritableProbe(TOsFolderWritableProbe probe)
{
    folderWritableProbe() = std::move(probe);
}

QString OsProgramVersion()
{
    QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    if (version.isEmpty())
        version = QStringLiteral(REFEKTA_BUILD_VERSION);
    if (version.isEmpty())
        return {};
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return {};
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok);
        if (!ok || n > 65535)
            return {};
        numbers << QString::number(n);
    }
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

bool OsIsSuperUser()
{
    return ::geteuid() == 0;
}

std::optional<bool> OsIsMemberOfGroup(const QString& groupName)
{
    if (groupName.isEmpty())
        return false;
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    group gr{};
    group* result = nullptr;
    const QByteArray name = groupName.toLocal8Bit();
    int rc;
    // ERANGE means the group's entry, with its member list, did not fit; the call is repeated with
    // twice the room.
    while ((rc = ::getgrnam_r(name.constData(), &gr, buffer.data(), buffer.size(), &result)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !result)
        return false;
    const gid_t wanted = result->gr_gid;
    // Tested by itself, because the supplementary list need not contain the effective group.
    if (::getegid() == wanted)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return std::nullopt;
    // The spare element keeps the size above zero: with size 0 the call only counts and fills
    // nothing.
    std::vector<gid_t> groups(size_t(count) + 1);
    const int got = ::getgroups(int(groups.size()), groups.data());
    if (got < 0)
        return std::nullopt;
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == wanted)
            return true;
    return false;
}
