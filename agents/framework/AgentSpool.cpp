/*
 * Keeps records in append-only files until they are stored elsewhere, so that they outlive a
 * killed process. A running agent writes through one object, whose mutex guards the descriptor,
 * the numbering and the list of pending records. The static functions go through files left
 * behind, telling them from files in use by the exclusive lock, which the system drops when its
 * holder dies. replay stores single pending records and marks them, while replayFiles hands over a
 * whole file for one decision.
 */
#include "agents/framework/AgentSpool.h"

#include "foundation/Exceptions.h"
#include "platform/os/OsEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Keeps file names apart when one process opens several spools within the same millisecond.
std::atomic<int> g_sequence{0};

// Reads errno, so it must be called before any other system call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct TParsed {
    QMap<qint64, QString> records; // pending, by number
};

// Plays the lines back in file order: "+1 a", "+2 b", "-1" leaves only record 2. The map then
// yields what is left by rising number, the order of appending. Lines of any other kind, such as
// the end mark, are passed over.
TParsed parse(const QByteArray& bytes)
{
    TParsed p;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break; // a torn last line
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.startsWith('+')) {
            const qsizetype tab = line.indexOf('\t');
            bool ok = false;
            // The number lies between the sign and the first tab: with the tab at index 3, two
            // digits are read. Later tabs belong to the text.
            const qint64 n = line.mid(1, tab - 1).toLongLong(&ok);
            if (tab > 1 && ok)
                p.records.insert(n, QString::fromUtf8(line.mid(tab + 1)));
        } else if (line.startsWith('-')) {
            bool ok = false;
            const qint64 n = line.mid(1).toLongLong(&ok);
            if (ok)
                p.records.remove(n);
        }
    }
    return p;
}

} // namespace

QString TAgentSpool::folderOf(const QString& subFolder)
{
    return OsCommonDataFolder() + QLatin1Char('/') + subFolder;
}

TAgentSpool::TAgentSpool(const QString& subFolder)
{
    const QString folder = folderOf(subFolder);
    if (!QDir().mkpath(folder))
        throw EFCreateError(QStringLiteral("Nelze vytvořit složku \"%1\".").arg(folder));
    // The UTC time comes first and has a fixed width, so sorting by name sorts by age; both
    // replays rely on it.
    m_fileName = QStringLiteral("%1/%2-%3-%4.spool")
                     .arg(folder, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
                     .arg(::getpid())
                     .arg(++g_sequence);
    // O_EXCL refuses a file that already exists. O_CLOEXEC keeps started programs from inheriting
    // the descriptor, which would hold the lock after this agent has ended.
    m_fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // The reason is saved before close, which may overwrite errno.
        const QString why = systemError();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw EFCreateError(QStringLiteral("Nelze vytvořit soubor \"%1\": %2").arg(m_fileName, why));
    }
}

TAgentSpool::~TAgentSpool()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return;
    // Removed while still locked, so no replay can pick the file up in between.
    if (m_pending.isEmpty())
        QFile::remove(m_fileName);
    ::close(m_fd); // also releases the lock
}

// The caller must hold m_mutex. A write may take only part of the line, so the loop goes on from
// where it stopped. Returning without an exception means that fsync has succeeded too.
void TAgentSpool::writeLine(const QByteArray& line)
{
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + written, std::size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError(QStringLiteral("Chyba zápisu do souboru \"%1\": %2").arg(m_fileName, systemError()));
        written += n;
    }
    if (::fsync(m_fd) != 0)
        throw EWriteError(QStringLiteral("Chyba zápisu do souboru \"%1\": %2").arg(m_fileName, systemError()));
}

qint64 TAgentSpool::append(const QString& text)
{
    std::lock_guard lock(m_mutex);
    const qint64 n = m_next++;
    QByteArray line = "+" + QByteArray::number(n) + "\t" + text.toUtf8();
    // A line break inside the text would end the record early, so each becomes a blank.
    line.replace('\n', ' ').replace('\r', ' ');
    writeLine(line + "\n");
    // Listed only after the line is synced. When writing fails the number is used up and not given
    // again.
    m_pending.append(n);
    return n;
}

void TAgentSpool::done(qint64 number)
{
    std::lock_guard lock(m_mutex);
    // An unknown number or one already done writes no second mark.
    if (!m_pending.removeOne(number))
        return;
    try {
        writeLine("-" + QByteArray::number(number) + "\n");
    } catch (const std::exception&) {
        // Left pending in the file: the replay's duplicate test skips it.
    }
}

void TAgentSpool::end()
{
    std::lock_guard lock(m_mutex);
    writeLine(".\n");
}

void TAgentSpool::discard()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return;
    QFile::remove(m_fileName);
    ::close(m_fd);
    // The destructor then finds nothing to do, and a later append raises EWriteError.
    m_fd = -1;
    m_pending.clear();
}

int TAgentSpool::pending() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pending.size());
}

int TAgentSpool::replay(const QString& subFolder, const std::function<bool(const QString& text)>& write)
{
    QDir dir(folderOf(subFolder));
    if (!dir.exists())
        return 0;
    int written = 0;
    const QStringList files = dir.entryList({QStringLiteral("*.spool")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A spool a running agent holds is its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile file;
        QByteArray bytes;
        // DontCloseHandle leaves the descriptor open after file.close, since closing it would give
        // up the lock.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = file.readAll();
        file.close();
        // A torn last line goes, so that the marks below start a line.
        const qsizetype kept = bytes.lastIndexOf('\n') + 1;
        // For "+1 a", a line break and a torn "+2 b", the file is cut to its first 5 bytes. A file
        // without any line break is cut to nothing.
        if (kept != bytes.size() && ::ftruncate(fd, off_t(kept)) != 0) {
            ::close(fd);
            continue;
        }
        const TParsed parsed = parse(bytes);
        bool keep = false;
        for (auto it = parsed.records.cbegin(); it != parsed.records.cend(); ++it) {
            if (!write(it.value())) {
                keep = true;
                break;
            }
            ++written;
            // Each record is marked as soon as it is finished, so an interrupted replay does not
            // start over. A mark that fails to be written is tolerated: if the file stays, write
            // may be given that record again.
            const QByteArray line = "-" + QByteArray::number(it.key()) + "\n";
            if (::write(fd, line.constData(), std::size_t(line.size())) == line.size())
                ::fsync(fd);
        }
        if (!keep)
            QFile::remove(path);
        ::close(fd);
        if (keep)
            break;
    }
    return written;
}

// Unlike replay, this changes nothing inside the file: a torn end is reported, and done marks are
// ignored, so records already marked done are handed over as well. A refusal does not stop the
// remaining files.
void TAgentSpool::replayFiles(const QString& subFolder, const std::function<bool(const TContents& spool)>& take)
{
    QDir dir(folderOf(subFolder));
    if (!dir.exists())
        return;
    const QStringList files = dir.entryList({ QStringLiteral("*.spool") }, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A spool a running agent holds is its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile file;
        QByteArray bytes;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = file.readAll();
        file.close();
        TContents contents;
        contents.fileName = name;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = bytes.indexOf('\n', start);
            if (end < 0) {
                // Empty when the file ends with a line break.
                contents.torn = QString::fromUtf8(bytes.mid(start));
                break;
            }
            const QByteArray line = bytes.mid(start, end - start);
            start = end + 1;
            if (line == ".") {
                contents.ended = true;
            } else if (line.startsWith('+')) {
                const qsizetype tab = line.indexOf('\t');
                bool ok = false;
                const qint64 n = line.mid(1, tab - 1).toLongLong(&ok);
                if (tab > 1 && ok)
                    contents.records.append({ n, QString::fromUtf8(line.mid(tab + 1)) });
            }
        }
        bool remove = false;
        try {
            remove = take(contents);
        } catch (...) {
            // An exception from take counts as a refusal: the file stays and the next one is
            // tried.
            remove = false;
        }
        if (remove)
            QFile::remove(path);
        ::close(fd);
    }
}
