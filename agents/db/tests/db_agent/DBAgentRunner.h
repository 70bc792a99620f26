/*
 * Gives the agent's tests a fixture that starts the real agent process and collects what it
 * reports. setUp comes first and creates the database, the agent's folder and its configuration;
 * run then launches the process and waits for its end, or a test calls launch and finish itself to
 * act in between. The outcome is read from TAgentRun and, through the connection c, from the same
 * database the agent worked on. tearDown releases everything.
 */
#pragma once

// Runs the database agent of the tests (a copy in a folder of its own,
// configured for a fresh database of the client, its clock fixed) through the agent
// launcher.

#include "admin/core/Compress.h"
#include "admin/core/ServerBackup.h"
#include "agents/db/DBAgentApp.h"
#include "agents/db/SqlScript.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/CodePage1250.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace {

inline const QString kAgent = QStringLiteral("Refekta_Agent_DB");

// The numbers start at -1, so a value that was not filled in can't pass for exit code 0.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    int progressCurr = -1;
    QString finalMessage, log;
};

} // namespace

class TDBAgentTest : public QObject {
protected:
    std::unique_ptr<TRefektaTestDatabase> m_db;
    // Comes from m_db and is not deleted here; tearDown clears it before m_db goes.
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The agent's own temporary folder, to see what it leaves there.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // Read by launch, so a test that needs another day sets it before starting the agent.
    QDateTime m_now { QDate(2024, 3, 5), QTime(10, 20, 30) };

    // Returns false when no connection to the engine is available; the folders are not created
    // then, so launch and writeFile can't be used.
    bool setUp(Engine engine)
    {
        m_db = std::make_unique<TRefektaTestDatabase>(engine);
        c = m_db->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return false;
        m_dir = std::make_unique<QTemporaryDir>();
        m_tmp = std::make_unique<QTemporaryDir>();
        const QString agent = m_dir->filePath(kAgent);
        QFile::copy(QStringLiteral(REFEKTA_DB_AGENT), agent);
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_DB_AGENT)));
        // Writes the test database's connection string into REFEKTA.CCF beside the copied agent,
        // so both processes work on one database.
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(m_db->connectionString());
        ccf->setContext(QString(), false);
        ccf->saveToFile(m_dir->filePath(QStringLiteral("REFEKTA.CCF")));
        return true;
    }
    // Resetting an empty pointer does nothing, so this also works after a setUp that stopped
    // early.
    void tearDown()
    {
        m_dir.reset();
        m_tmp.reset();
        c = nullptr;
        m_db.reset();
    }

    std::unique_ptr<TAgentExecutor> launch(const QStringList& arguments)
    {
        // 17 significant digits bring a double back exactly, so the agent reads the same moment
        // from the text.
        qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(m_now.date(), m_now.time()), 'g', 17));
        const QByteArray tmp = qgetenv("TMPDIR");
        // The child takes its environment at start, so TMPDIR is changed just around the launch.
        // Left in place, it would put the test's own temporary folders into m_tmp, which tests
        // expect to find empty. A variable that was not set before is removed again, not set to an
        // empty text.
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
        auto e = std::make_unique<TAgentExecutor>(
            kAgent, arguments + QStringList { QStringLiteral("-noLog") }, m_dir->path());
        e->setStatusReadTimeout(120000);
        e->launchAgent(true, false, 1);
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        return e;
    }
    // Loads the status at least once before testing it, then closes the communication and takes
    // the exit code. The status object is still read after that for the result, message and log.
    static TAgentRun finish(TAgentExecutor& e)
    {
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TAgentRun r;
        r.exitCode = e.getAgentExitCode(true);
        r.result = e.status()->agentResult();
        r.progressCurr = e.status()->progressCurr();
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }
    TAgentRun run(const QStringList& arguments)
    {
        auto e = launch(arguments);
        return finish(*e);
    }
    // The file is closed when f goes out of scope, so its content is on disk before the agent
    // opens it.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Gives the first column of the rows as text. A failed query returns its error as the single
    // entry, so a comparison shows the reason and doesn't mistake it for an empty table.
    QStringList values(const QString& sql)
    {
        QSqlQuery q(c->Database());
        QStringList out;
        if (!q.exec(sql))
            return { QStringLiteral("error: ") + q.lastError().text() };
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void makeTable() { c->Execute(QStringLiteral("CREATE TABLE skript_t (n INTEGER, t VARCHAR(20))")); }
};
