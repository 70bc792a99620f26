/*
 * Base class for tests that run the processing agent as a separate process against a
 * TCanteenFixture database. A derived init() creates the fixture, sets c and calls makeFolder();
 * launch() then starts the agent, and finish() follows its status to the end and gathers a
 * TAgentRun. To stop the agent in the middle of a settlement, a test passes a hold to launch(),
 * waits with waitUntilHeld() and lets it go with release().
 */
#pragma once

// Runs the processing agent of the tests (a copy in a folder of its own,
// configured for the fixture's database) through the agent launcher, and
// reads what it left.

#include "client/core/ApplicationSettingsTable.h"
#include "client/core/GlobalSettingsReader.h"
#include "database/DBPublicVariables.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/testing/CanteenFixture.h"
#include "domain/testing/GoldenMonth.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace refektatest;

namespace {

inline const QString kAgent = QStringLiteral("Refekta_Agent_Processing");
// 20 March 2024, noon: "today" of the agent's -RC: choice.
inline const QDate kToday(2024, 3, 20);

// The -1 start values differ from the codes 0 and 1, so a run that was not filled in cannot pass
// for a finished one.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    QString finalMessage, log;
};

} // namespace

class TAgentTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    // Borrowed from m_f, so it is cleared before the fixture goes; null when the fixture gave no
    // connection.
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Needs m_f with its database already created, because the connection string is written into
    // the agent's configuration.
    void makeFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString agent = m_dir->filePath(kAgent);
        QFile::copy(QStringLiteral(REFEKTA_PROCESSING_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_PROCESSING_AGENT)));
        configure(m_f->database().connectionString());
    }
    // An empty folder means m_dir. A further call points the next launch from that folder at
    // another database.
    void configure(const QString& connectionString, const QString& folder = {})
    {
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(connectionString);
        ccf->saveToFile((folder.isEmpty() ? m_dir->path() : folder) + QStringLiteral("/REFEKTA.CCF"));
    }
    // The agent inherits this process's environment, so the clock and the hold are set before the
    // start. The hold is removed right after it, which keeps it from a later launch. The call
    // returns while the agent is still running.
    std::unique_ptr<TAgentExecutor> launch(
        const QStringList& arguments, const QString& hold = {}, const QString& folder = {})
    {
        // Seventeen significant digits bring a double back unchanged when the agent's program
        // parses it.
        qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(kToday, QTime(12, 0)), 'g', 17));
        if (hold.isEmpty())
            qunsetenv("REFEKTA_TEST_HOLD");
        else
            qputenv("REFEKTA_TEST_HOLD", hold.toUtf8());
        auto e = std::make_unique<TAgentExecutor>(
            kAgent, arguments + QStringList { QStringLiteral("-noLog") }, folder.isEmpty() ? m_dir->path() : folder);
        e->setStatusReadTimeout(120000);
        e->launchAgent(true, false, 1);
        qunsetenv("REFEKTA_TEST_HOLD");
        return e;
    }
    // Reads the status until the held settlement shows; false when the
    // agent ended first.
    static bool waitUntilHeld(TAgentExecutor& e)
    {
        for (;;) {
            e.loadStatusFormAgent();
            // A held agent is blocked and sends no further message, so polling cannot miss this
            // one.
            if (e.status()->progressMessage() == QLatin1String("held"))
                return true;
            if (!e.status()->isRunning())
                return false;
        }
    }
    static TAgentRun finish(TAgentExecutor& e)
    {
        // Reads at least once, and the last read is the one that shows the agent ended, so result,
        // message and log are its final ones.
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TAgentRun r;
        r.exitCode = e.getAgentExitCode(true);
        r.result = e.status()->agentResult();
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }
    TAgentRun run(const QStringList& arguments)
    {
        auto e = launch(arguments);
        return finish(*e);
    }
    static void release(const QString& fifo)
    {
        // Opening a named pipe for writing blocks until a reader has it open, so the byte is not
        // lost when the agent is slower to arrive.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        (void)!::write(fd, "x", 1);
        ::close(fd);
    }
    QString makeFifo()
    {
        const QString path = m_dir->filePath(QStringLiteral("hold"));
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }

    // Gives -1 when the statement fails or returns no row, so an error never equals an expected
    // count. Values are converted by the connection that is queried, be it c or another.
    qint64 count(const QString& sql, const QVariantList& values = {}, TADOConnection* on = nullptr)
    {
        TADOConnection* x = on ? on : c;
        QSqlQuery q(x->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(x->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 rows(const TEmployment& e, const QDate& period)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM UcetStravnikaZaObdobi WHERE rc = ? AND osobniCislo = ? AND "
                                    "obdobi = ?"),
            { e.RC, e.OsobniCislo, period });
    }
    // Closing February makes the agent's run begin with March.
    void setClosed(const QDate& period, bool closed)
    {
        c->Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = ? WHERE pocatekObdobi = ?"),
            { closed ? 1 : 0, c->bindValue(period) });
    }
    int item(const QDate& d, const QString& type, int offer) { return m_f->itemAt(d, type, offer); }
};
