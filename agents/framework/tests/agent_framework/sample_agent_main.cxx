// Sample agent: task 0 succeeds, task 1 raises, task 2 steps until it is aborted.
#include "agents/framework/AbstractAgentApp.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"

#include <QThread>

namespace {

class TSampleAgentApplication : public TAbstractAgentApplication {
public:
    using TAbstractAgentApplication::TAbstractAgentApplication;

    QString getHelpText() const override
    {
        return QStringLiteral("Ukázkový agent ver. 1.0.0.0\r\n\r\nSample_Agent <úloha> [volby]\r\n\r\nOstatní volby:\r\n\r\n")
               + TAbstractAgentApplication::getHelpText();
    }

    void execute() override
    {
        TAgentStatusNotificator& n = statusNotificator();
        switch (taskNumber()) {
        case 0:
            n.addToLog(QStringLiteral("Úloha 0 provedena."));
            break;
        case 1:
            n.addToLog(QStringLiteral("Úloha 1 začala."));
            // The line logged before the throw lets the tests see that earlier log entries survive
            // a failure.
            throw Exception(QStringLiteral("Úloha 1 selhala."));
        case 2:
            n.addToLog(QStringLiteral("Úloha 2 čeká na přerušení."));
            // step itself sets result 2 when it returns true, so the task just leaves. Without an
            // abort this loop has no end.
            while (!n.step())
                QThread::msleep(2);
            break;
        default:
            // Reached by the -1 of a missing task number as well. The result is set by hand here,
            // since no exception is thrown.
            n.setAgentResult(1);
            n.addToLog(QStringLiteral("Neplatné číslo úlohy!"));
            break;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The tests fix the clock (a date-time number) to compare the result row.
    const QByteArray now = qgetenv("REFEKTA_TEST_NOW");
    if (!now.isEmpty()) {
        const TDateTime fixed = now.toDouble();
        SetClockForTests([fixed] { return fixed; });
    }
    // The factory leaves the application ID and the configuration file name to RunAgentProgram,
    // which passes them in.
    return RunAgentProgram(argc, argv, QStringLiteral("REFEKTA sample agent"),
                           [](const QString& applicationID, const QString& ccfFileName) {
                               return std::make_unique<TSampleAgentApplication>(applicationID, ccfFileName);
                           });
}
