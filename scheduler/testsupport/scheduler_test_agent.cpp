// A stand-in agent for the scheduler's tests, without a database.
//   -mode:finish  -result:N   reports the end at once with result N
//   -mode:run     [-abortable] runs until the -release: file exists (or, when
//                 abortable, until asked to abort: result 2)
//   -mode:outlive reports the end, then lives on until the -release: file exists
//   -record:FILE  appends one line per start and per end
#include "agents/framework/AgentStatusNotificator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
QStringList g_args;

QString option(const QString& name)
{
    const QString prefix = QLatin1Char('-') + name + QLatin1Char(':');
    for (const QString& a : g_args)
        if (a.startsWith(prefix, Qt::CaseInsensitive))
            return a.mid(prefix.size());
    return QString();
}

bool hasSwitch(const QString& name)
{
    for (const QString& a : g_args)
        if (a.compare(QLatin1Char('-') + name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString openDescriptors()
{
    QStringList fds;
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& e : entries) {
        // The listing's own descriptor is gone once the listing ends.
        if (::fcntl(e.toInt(), F_GETFD) != -1)
            fds.append(e);
    }
    std::sort(fds.begin(), fds.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return fds.join(QLatin1Char(','));
}

QString blockedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    pthread_sigmask(SIG_BLOCK, nullptr, &set);
    QStringList out;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&set, s) == 1)
            out.append(QString::number(s));
    return out.join(QLatin1Char(','));
}

void record(const QString& line)
{
    const QString file = option(QStringLiteral("record"));
    if (file.isEmpty())
        return;
    // One write of a whole line with O_APPEND: lines of agents running at once never mix.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

bool released()
{
    const QString file = option(QStringLiteral("release"));
    return !file.isEmpty() && QFileInfo::exists(file);
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        g_args << QString::fromLocal8Bit(argv[i]);
    // Taken before anything opens a descriptor or blocks a signal of its own.
    const QString fds = openDescriptors();
    const QString blocked = blockedSignals();
    QCoreApplication app(argc, argv);
    const QString pid = QString::number(::getpid());
    record(QStringLiteral("start pid=%1 args=%2 fds=%3 blocked=%4")
               .arg(pid, g_args.join(QLatin1Char('|')), fds, blocked));

    const QString mode = option(QStringLiteral("mode"));
    TAgentStatusNotificator n(QStringLiteral("SchedulerTestAgent"), false, hasSwitch(QStringLiteral("master")));
    for (const QString& a : g_args)
        n.addToLog(QStringLiteral("arg:") + a);
    int result = option(QStringLiteral("result")).toInt();
    if (mode == QLatin1String("run")) {
        const bool abortable = hasSwitch(QStringLiteral("abortable"));
        n.showStatus(1, abortable, QString());
        while (!released()) {
            if (abortable && n.abortRequest()) {
                result = 2;
                break;
            }
            QThread::msleep(10);
        }
    }
    n.setAgentResult(result);
    n.setFinalMessage(QStringLiteral("Konec agenta %1").arg(result));
    n.addToLog(QStringLiteral("výsledek %1").arg(result));
    record(QStringLiteral("end pid=%1 result=%2").arg(pid).arg(result));
    n.setIsRunning(false);
    n.waitForCommunicationThread();
    if (mode == QLatin1String("outlive"))
        while (!released())
            QThread::msleep(10);
    return result;
}
