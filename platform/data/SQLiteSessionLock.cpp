/*
 * Tells whether another process uses the same SQLite file, through record locks on a file beside
 * it. A map under one mutex keeps a descriptor and a count for each lock file: acquire opens and
 * locks at the first connection and only counts the later ones, and release closes at the last.
 * otherProcessConnected tests by trying for an exclusive lock. Each acquire needs its own release
 * with the same database file.
 */
#include "platform/data/SQLiteSessionLock.h"

#include "platform/data/DataErrors.h"
#include "platform/os/Translation.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

struct Holder {
    int fd = -1;
    int count = 0;
};

// Built at first use, so it is ready even for a call made while other static objects are being set
// up.
std::mutex& lockMutex()
{
    static std::mutex m;
    return m;
}

std::map<QString, Holder>& holders()
{
    static std::map<QString, Holder> h;
    return h;
}

// Start 0 with length 0 covers the whole file, however long it grows. F_SETLK fails at once on a
// conflict and F_SETLKW waits; a call broken off by a signal is repeated.
bool setLock(int fd, short type, int command = F_SETLK)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    do
        rc = ::fcntl(fd, command, &fl);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

[[noreturn]] void fail(const QString& what, const QString& file)
{
    throw EDatabaseError(QStringLiteral("%1 \"%2\": %3").arg(what, file, QString::fromLocal8Bit(std::strerror(errno))));
}

int openLockFile(const QString& name)
{
    // Opened for reading and writing because a shared record lock needs the first and an exclusive
    // one the second. O_CLOEXEC keeps the descriptor out of programs started from here.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(_(QStringLiteral("Soubor zámku relace nelze otevřít")), name);
    return fd;
}

} // namespace

namespace SQLiteSessionLock {

QString lockFileName(const QString& databaseFile)
{
    const QString f = databaseFile.trimmed();
    // The empty name makes the three functions below do nothing. Otherwise the absolute path lets
    // a relative and a full spelling of a file share one entry.
    if (f.isEmpty() || f == QLatin1String(":memory:") || f.startsWith(QLatin1String("file:")))
        return {};
    return QFileInfo(f).absoluteFilePath() + QStringLiteral("-sessions");
}

void acquire(const QString& databaseFile)
{
    const QString name = lockFileName(databaseFile);
    if (name.isEmpty())
        return;
    std::lock_guard guard(lockMutex());
    Holder& h = holders()[name];
    if (h.count == 0) {
        const int fd = openLockFile(name);
        // Waits out another program's check, which holds the lock exclusively
        // for a moment.
        if (!setLock(fd, F_RDLCK, F_SETLKW)) {
            ::close(fd);
            holders().erase(name);
            fail(_(QStringLiteral("Soubor zámku relace nelze zamknout")), name);
        }
        h.fd = fd;
    }
    ++h.count;
}

void release(const QString& databaseFile)
{
    const QString name = lockFileName(databaseFile);
    if (name.isEmpty())
        return;
    std::lock_guard guard(lockMutex());
    auto it = holders().find(name);
    if (it == holders().end())
        return;
    if (--it->second.count <= 0) {
        ::close(it->second.fd);
        holders().erase(it);
    }
}

bool otherProcessConnected(const QString& databaseFile)
{
    const QString name = lockFileName(databaseFile);
    if (name.isEmpty())
        return false;
    std::lock_guard guard(lockMutex());
    auto it = holders().find(name);
    if (it != holders().end()) {
        const bool alone = setLock(it->second.fd, F_WRLCK);
        // Needed after either outcome: a lock left exclusive would keep other programs waiting in
        // acquire. Where the attempt failed, the shared lock was still in place.
        setLock(it->second.fd, F_RDLCK);
        return !alone;
    }
    // Not connected here: a descriptor of our own for the test alone, which
    // holds no lock of the process that closing it could drop.
    const int fd = openLockFile(name);
    const bool alone = setLock(fd, F_WRLCK);
    ::close(fd);
    return !alone;
}

} // namespace SQLiteSessionLock
