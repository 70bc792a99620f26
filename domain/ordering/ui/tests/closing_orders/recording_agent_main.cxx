// A recording agent: appends its name and arguments to calls.txt in the
// folder named by CLOSING_ORDERS_AGENT_DIR, then reports the result, final
// message and log line that <name>.plan there holds (one per line).
#include "agents/framework/AgentStatusNotificator.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).baseName();
    const QString dir = qEnvironmentVariable("CLOSING_ORDERS_AGENT_DIR");
    {
        QFile calls(dir + QStringLiteral("/calls.txt"));
        if (calls.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&calls);
            out << name;
            for (const QString& a : args)
                out << QLatin1Char('|') << a;
            out << '\n';
        }
    }
    bool master = false;
    for (const QString& a : args)
        master = master || a.compare(QStringLiteral("-master"), Qt::CaseInsensitive) == 0;
    TAgentStatusNotificator n(name, false, master);
    QFile plan(dir + QLatin1Char('/') + name + QStringLiteral(".plan"));
    if (plan.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(plan.readAll()).split(QLatin1Char('\n'));
        n.setAgentResult(lines.value(0).toInt());
        n.setFinalMessage(lines.value(1));
        if (!lines.value(2).isEmpty())
            n.addToLog(lines.value(2));
    }
    n.setIsRunning(false);
    n.waitForCommunicationThread();
    return n.agentResult();
}
