// Test agent: does what its -mode: option says and reports through the notificator.
#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"

#include <QBuffer>

#include <QApplication>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace {
// Matches by prefix, ignoring case, and the first hit wins. The name includes its colon: for
// "-mode:exit" and "mode:", 5 + 1 characters are cut and "exit" is left. A missing option gives an
// empty string, which toInt() turns into 0.
QString option(const QStringList& args, const QString& name)
{
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-') + name, Qt::CaseInsensitive))
            return a.mid(name.size() + 1);
    return QString();
}
// Compares the whole argument, so a "-master" inside a longer value doesn't count as the switch.
bool hasSwitch(const QStringList& args, const QString& name)
{
    for (const QString& a : args)
        if (a.compare(QLatin1Char('-') + name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Copied before the application object exists, because Qt removes the options it knows itself
    // from argc and argv.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool showStatus = hasSwitch(args, QStringLiteral("showStatus"));
    // Windows need a QApplication; without them the core application is enough and no display is
    // required.
    std::unique_ptr<QCoreApplication> app(showStatus ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    const QString mode = option(args, QStringLiteral("mode:"));
    const bool master = hasSwitch(args, QStringLiteral("master"));

    // Leaves before a notificator is built, so the exit code is the sole result the launcher can
    // see.
    if (mode == QLatin1String("exit"))
        return option(args, QStringLiteral("code:")).toInt();
    if (mode == QLatin1String("truncated") || mode == QLatin1String("hang")) {
        // The first status answer is whole; the second is cut short, or never comes.
        TAgentStatusNotificator n(QStringLiteral("TestAgent"), false, false);
        n.setProgressMax(10);
        n.setProgressCurr(7);
        n.setProgressMessage(QStringLiteral("první"));
        auto ccf = TGConfigurationContainer::Create();
        n.fillStatusContainer(ccf.get());
        // Saved to memory first, so the length is known and exactly half can be sent later.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ccf->saveToStream(&buffer);
        const QByteArray whole = buffer.data();
        char request = 0;
        // Requests are answered by hand on descriptors 0 and 1; one byte is one request, and its
        // value isn't looked at.
        if (::read(0, &request, 1) == 1)
            (void)!::write(1, whole.constData(), size_t(whole.size()));
        if (::read(0, &request, 1) == 1) {
            if (mode == QLatin1String("hang")) {
                // Far longer than the time-outs the tests set, so the launcher has to give up
                // first.
                QThread::sleep(30);
                return 0;
            }
            (void)!::write(1, whole.constData(), size_t(whole.size() / 2));
        }
        return 1;
    }

    TAgentStatusNotificator n(QStringLiteral("TestAgent"), showStatus, master);
    for (const QString& a : args)
        n.addToLog(QStringLiteral("arg:") + a);
    if (mode == QLatin1String("progress")) {
        const int steps = option(args, QStringLiteral("steps:")).toInt();
        n.showStatus(3, false, QStringLiteral("Průběh"));
        n.setProgressMax(steps);
        for (int i = 1; i <= steps; ++i) {
            QThread::msleep(40);
            n.setProgressMessage(QStringLiteral("krok %1").arg(i));
            n.step(1);
            n.addToLog(QStringLiteral("krok %1").arg(i));
        }
        n.hideStatus();
    } else if (mode == QLatin1String("abortable")) {
        n.showStatus(2, true, QString());
        // Bounded at 1000 turns of 10 ms, about 10 seconds, so the agent ends even if no abort
        // arrives.
        for (int i = 0; i < 1000; ++i) {
            QThread::msleep(10);
            if (n.step(1))
                break;
        }
    }
    // The order matters: running is cleared first so that the next answer can carry the final
    // state, the wait keeps the process alive for it, and the result is read last because the
    // conversation itself can change it.
    n.setIsRunning(false);
    n.waitForCommunicationThread();
    return n.agentResult();
}
