#pragma once

// The on-line agent: its repeat rule and choice of handler, its start, the
// exchange with simulated terminals end to end, and how it stops. Each
// process case copies the probe as Refekta_Agent_ZeltOnline, with its own
// REFEKTA.CCF for the canteen fixture, into a folder of its own. Each test
// program of the area runs some of the cases, so that each stays short.

#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/AgentStatus.h"
#include "foundation/ui/AgentExecutor.h"

#include <QDate>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct TOnLineAgentRun {
    int exitCode = -1;
    QString finalMessage, log;
};

// Runs the cases named (functions or function:row) with the program's own
// options.
int RunOnLineAgentCases(int argc, char** argv, const QStringList& cases);

class OnLineAgentTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void repeatRule_data();
    void repeatRule();
    void handlerChoice_data();
    void handlerChoice();
    void helpText();
    void startFailures_data();
    void startFailures();
    void endToEnd_data();
    void endToEnd();
    void lostDatabase();

private:
    bool fixture();
    void configure(const QString& folder, const QString& connectionString)
    {
        auto ccf = TGConfigurationContainer::Create();
        auto parameters =
            TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(connectionString);
        ccf->saveToFile(folder + QStringLiteral("/REFEKTA.CCF"));
    }
    QString agentFolder(QTemporaryDir& dir, const QString& connectionString)
    {
        const QString agent = dir.filePath(QStringLiteral("Refekta_Agent_ZeltOnline"));
        QFile::copy(QStringLiteral(REFEKTA_ONLINE_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_ONLINE_AGENT)));
        configure(dir.path(), connectionString);
        return dir.path();
    }
    std::unique_ptr<TAgentExecutor> launch(const QString& folder, const QStringList& arguments)
    {
        qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(QDate(2024, 3, 5), QTime(12, 0)), 'g', 17));
        auto e = std::make_unique<TAgentExecutor>(QStringLiteral("Refekta_Agent_ZeltOnline"), arguments + QStringList { QStringLiteral("-NCUR") }, folder);
        e->setStatusReadTimeout(60000);
        e->launchAgent(true, false, 1);
        return e;
    }
    // Reads the status until the agent serves; false when it ended first.
    static bool waitUntilServing(TAgentExecutor& e)
    {
        for (;;) {
            e.loadStatusFormAgent();
            if (e.status()->progressMessage().startsWith(QStringLiteral("Zelt on-line aktivní.")))
                return true;
            if (!e.status()->isRunning())
                return false;
        }
    }
    static TOnLineAgentRun finish(TAgentExecutor& e)
    {
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TOnLineAgentRun r;
        r.exitCode = e.getAgentExitCode(true);
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }

    std::unique_ptr<refektatest::TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
};
