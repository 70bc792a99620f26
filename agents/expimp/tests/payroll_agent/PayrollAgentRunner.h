/*
 * Prepares a database, settings and folders for a test, launches the agent as a process of its own
 * and collects what it reports. The definitions and the agent folder have to be ready before
 * launch, because the process takes its configuration from them. A plain case calls run; a case
 * that interrupts the agent calls launch and waitUntilHeld, then either releases the pipe and
 * calls finish or kills the process.
 */
#pragma once

// The payroll agent of the tests: a copy of the probe with its own
// REFEKTA.CCF in a folder of its own, started through the agent launcher,
// over a fresh canteen database whose global settings hold the import and
// export definitions the case gives.

#include "client/core/ApplicationSettingsTable.h"
#include "database/DBPublicVariables.h"
#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/CodePage1250.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace refektatest;

namespace payrollagent {

// Used both as the file name of the copied probe and as the name given to the executor, so the two
// have to stay the same.
inline const QString kAgent = QStringLiteral("Refekta_Agent_ExpImp");
// 20 March 2024, noon.
inline const QDate kToday(2024, 3, 20);

// The -1 values stand until finish fills the result in.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    QString finalMessage, log;
};

// There is no IF NOT EXISTS here, so this can run only once per database, and init calls it on a
// newly created one.
inline void createSiblingTables(TADOConnection* c)
{
    c->Execute(QStringLiteral("CREATE TABLE Kalendar (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40))"));
    c->Execute(QStringLiteral(
        "CREATE TABLE TypMzdovePolozky (kod VARCHAR(10) PRIMARY KEY, popis VARCHAR(40), DruhMzdovePolozky "
        "SMALLINT, SystemovaPolozka SMALLINT, MzdovaSekce SMALLINT, ZobrazitHodnotuVSekci SMALLINT, "
        "PouzitProZamestnance SMALLINT, PouzitProRozdeleni SMALLINT)"));
}

// Every row of every table, sorted, for comparing two databases.
inline QStringList everyTable(TADOConnection* c)
{
    QStringList out;
    QStringList tables = c->GetTableNames();
    tables.sort(Qt::CaseInsensitive);
    for (const QString& t : tables) {
        QSqlQuery q(c->Database());
        // On a failed read the error text replaces everything gathered so far, so a comparison
        // shows the message instead of a partial list.
        if (!q.exec(QStringLiteral("select * from ") + t))
            return { t + QStringLiteral(": ") + q.lastError().text() };
        QStringList rows;
        while (q.next()) {
            QStringList row;
            // NULL becomes "-", which sets it apart from an empty string.
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            rows << t + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
        // The select has no order of its own, so the rows are sorted to make two lists comparable.
        rows.sort();
        out << rows;
    }
    return out;
}

// SQLite answers "ok" for an intact database. If the statement fails, the error text comes back
// instead, so a comparison with "ok" fails and shows the reason.
inline QString integrity(TADOConnection* c)
{
    QSqlQuery q(c->Database());
    return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : q.lastError().text();
}

// init and cleanup run around every test function and every data row, so no row sees the database
// or folder of another.
class PayrollAgentTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The agent's time of day (today is kToday).
    QTime m_time = QTime(12, 0);

    // A folder with the probe and a configuration for the connection text.
    QString agentFolder(const QString& name, const QString& connectionString)
    {
        const QString folder = m_dir->filePath(name);
        QDir().mkpath(folder);
        const QString agent = folder + QLatin1Char('/') + kAgent;
        QFile::copy(QStringLiteral(REFEKTA_PAYROLL_AGENT), agent);
        // The copy needs the execute permission to be launched. QFile::copy does not overwrite, so
        // a second call with the same name keeps the probe that is already there.
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_PAYROLL_AGENT)));
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(connectionString);
        ccf->saveToFile(folder + QStringLiteral("/REFEKTA.CCF"));
        return folder;
    }
    // The definitions of the global settings: context "Importy" or "Exporty",
    // the definition's name, its keys.
    void definition(TADOConnection* on, const QString& context, const QString& name,
                    std::initializer_list<std::pair<const char*, QVariant>> keys)
    {
        // The stored settings are loaded, extended and stored again as a whole, so that
        // definitions from earlier calls are kept. When loading throws, the exception is dropped
        // and the definition is added to the container as it stands.
        TGContainerPtr settings = TGConfigurationContainer::Create();
        try {
            TDBPublicBlobVariables::DBLoadCCF(on, QStringLiteral("REFEKTA"), GlobalApplicationSettingsVariable, settings.get());
        } catch (const Exception&) {
        }
        TGConfigurationContainer* d = NeedChildContainer(NeedChildContainer(settings.get(), context), name);
        for (const auto& [key, value] : keys) {
            // The type held by the QVariant picks the setter: true is stored as a boolean, 0 as an
            // integer, and other types as a string. A key therefore has to be given in the type
            // under which the agent reads it.
            if (value.typeId() == QMetaType::Bool)
                d->currentSetBoolean(QString::fromLatin1(key), value.toBool(), true);
            else if (value.typeId() == QMetaType::Int)
                d->currentSetInteger(QString::fromLatin1(key), value.toInt(), true);
            else
                d->currentSetString(QString::fromLatin1(key), value.toString(), true);
        }
        TDBPublicBlobVariables::DBStoreCCF(on, QStringLiteral("REFEKTA"), GlobalApplicationSettingsVariable, settings.get(), QString());
    }
    void writeFile(const QString& path, const QStringList& lines)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // QVERIFY returns from this helper only: the test is marked as failed, but its caller goes
        // on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(ToCP1250(l) + "\r\n");
    }
    std::unique_ptr<TAgentExecutor> launch(const QString& folder, const QStringList& arguments,
                                           const QString& hold = {}, bool log = false)
    {
        // Seventeen significant digits carry a double through text unchanged, so the probe gets
        // exactly this time.
        qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(kToday, m_time), 'g', 17));
        // The agent inherits the environment, so the hold has to be set before the launch. Without
        // a hold the variable is removed, since the probe tests it for being empty.
        if (hold.isEmpty())
            qunsetenv("REFEKTA_TEST_HOLD");
        else
            qputenv("REFEKTA_TEST_HOLD", hold.toUtf8());
        auto e = std::make_unique<TAgentExecutor>(
            kAgent, arguments + (log ? QStringList() : QStringList { QStringLiteral("-noLog") }), folder);
        e->setStatusReadTimeout(120000);
        e->launchAgent(true, false, 1);
        // The running agent has its own copy of the environment; clearing the variable here
        // affects later launches only.
        qunsetenv("REFEKTA_TEST_HOLD");
        return e;
    }
    // Reads the status until the agent shows "held"; false when it ended first.
    static bool waitUntilHeld(TAgentExecutor& e)
    {
        // The loop has no limit of its own. It ends with false when, for example, the hold waits
        // for employment 5 and the export has only 3.
        for (;;) {
            e.loadStatusFormAgent();
            if (e.status()->progressMessage() == QLatin1String("held"))
                return true;
            if (!e.status()->isRunning())
                return false;
        }
    }
    static TAgentRun finish(TAgentExecutor& e)
    {
        // At least one status is read even if the agent has already ended. The result, final
        // message and log are taken from the executor's status after this loop, so they describe
        // the finished job.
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
    TAgentRun run(const QString& folder, const QStringList& arguments, bool log = false)
    {
        auto e = launch(folder, arguments, {}, log);
        return finish(*e);
    }
    static void release(const QString& fifo)
    {
        // Opening a pipe for writing blocks until a reader opens it. The call therefore also works
        // when the probe already shows "held" but has not reached its own open yet. The value of
        // the byte does not matter.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        (void)!::write(fd, "x", 1);
        ::close(fd);
    }
    QString makeFifo()
    {
        // The name is fixed, so a test has one pipe, which goes away with the temporary folder.
        const QString path = m_dir->filePath(QStringLiteral("hold"));
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return path;
    }
    qint64 count(const QString& sql, TADOConnection* on = nullptr)
    {
        QSqlQuery q((on ? on : c)->Database());
        // -1 stands for a failed statement or a missing row, so neither can be taken for a count
        // of 0.
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }

    // Import definitions A and B, each over a folder of its own with one line.
    QString folderOf(const QString& name) const { return m_dir->filePath(name); }
    void importDefinitions()
    {
        // A brings in employment 801 and B brings in 802, so the list from imported() tells which
        // of the two definitions ran.
        for (const char* name : { "A", "B" })
            definition(c, QStringLiteral("Importy"), QString::fromLatin1(name),
                { { "ImportType", 0 }, { "ImpOnlyPPomer", true }, { "DestDir", folderOf(QString::fromLatin1(name)) } });
        writeFile(folderOf(QStringLiteral("A")) + QStringLiteral("/ppomer.txt"),
            { QStringLiteral("8701010001;Adamec;Jan;;;;;;801;1.3.2024") });
        writeFile(folderOf(QStringLiteral("B")) + QStringLiteral("/ppomer.txt"),
            { QStringLiteral("8702020002;Bureš;Petr;;;;;;802;1.3.2024") });
    }
    void exportDefinition(const QString& name, const QString& file)
    {
        // With this format an exported line holds nothing but the personal number, which keeps the
        // expected file easy to build.
        definition(c, QStringLiteral("Exporty"), name,
            { { "DestFile", m_dir->filePath(file) }, { "Format", QStringLiteral("%OsobniCislo%") } });
    }
    QStringList imported() const
    {
        QSqlQuery q(c->Database());
        // The underscore matches exactly one character, so 801 and 802 are found while 80 and 8010
        // are not. The sorting makes the result independent of the order of import.
        q.exec(QStringLiteral("SELECT OsobniCislo FROM PracovniPomer WHERE OsobniCislo LIKE '80_' ORDER BY 1"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // A null connection ends init here, before the steps that use it, and QtTest then does not
        // run the test function.
        QVERIFY(c);
        createSiblingTables(c);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dir.reset();
        // The connection comes from the fixture, so the pointer is cleared before the fixture
        // goes.
        c = nullptr;
        m_f.reset();
    }
};

} // namespace payrollagent
