/*
 * Reads the driver's call log back as lines and compares or filters them for the tests. A
 * comparison goes from whole lists to lines to single arguments and stops at the first difference,
 * which it describes together with the whole log. The wait for a file stands apart and uses
 * inotify, so it works on Linux only.
 */
#include "terminal-agents/offline/tests/support/CallLog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace offlinetest {

QStringList readCallLog(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

bool sameArgument(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB && qAbs(x - y) < 1e-6;
}

bool sameLine(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const int pa = a.indexOf(QLatin1Char('(')), pb = b.indexOf(QLatin1Char('('));
    // The names must match exactly; only arguments may differ in spelling, so that 45355.5 equals
    // 45355.50.
    if (pa < 0 || pa != pb || a.left(pa) != b.left(pb))
        return false;
    const QStringList x = a.mid(pa + 1).chopped(1).split(QLatin1Char('|'));
    const QStringList y = b.mid(pb + 1).chopped(1).split(QLatin1Char('|'));
    if (x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i)
        if (!sameArgument(x[i], y[i]))
            return false;
    return true;
}

} // namespace

bool sameCalls(const QStringList& actual, const QStringList& expected, QString& why)
{
    // Running to the longer list makes a missing or surplus call a difference, as value() gives an
    // empty string past the end.
    for (int i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i), e = expected.value(i);
        if (!sameLine(a, e)) {
            why = QStringLiteral("line %1:\n  actual:   %2\n  expected: %3\nwhole log:\n%4")
                      .arg(i + 1)
                      .arg(a, e, actual.join(QLatin1Char('\n')));
            return false;
        }
    }
    return true;
}

QStringList callsOf(const QStringList& log, const QString& name)
{
    QStringList result;
    for (const QString& line : log)
        if (line.startsWith(name + QLatin1Char('(')))
            result << line;
    return result;
}

void waitForFile(const QString& path)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    ::inotify_add_watch(fd, folder.constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    char buffer[4096];
    // The watch is set before this first check, so a file created in between still wakes the read.
    while (!QFileInfo::exists(path))
        if (::read(fd, buffer, sizeof buffer) < 0 && errno != EINTR)
            break;
    ::close(fd);
}

} // namespace offlinetest
