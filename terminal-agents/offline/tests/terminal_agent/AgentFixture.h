/*
 * Runs the real agent program in a process of its own and collects what it reported and what its
 * driver was asked to do. setUp() lays out a fresh folder with the program, driver, configuration
 * and terminals; run() starts the agent there and waits for its end; registered() and operations()
 * then read the call log of that run. The test and the agent share nothing in memory: they meet in
 * the database named by the configuration file, in the call log and through the launcher's status.
 * addTaskRows() supplies the expected operations and messages for data-driven tests.
 */
#pragma once

// The terminal agent as the tests run it: a copy of the program in a folder
// of its own with its REFEKTA.CCF (the canteen fixture's database) and a
// drivers folder holding the scripted driver, started through the agent
// launcher. The terminals of the seed are replaced by a set for the
// selection rules, all on the scripted driver.

#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "terminal-agents/offline/tests/support/CallLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace agenttest {

using namespace refektatest;

// exitCode is that of the process, result is the value the agent reported in its status. Both stay
// -1 until run() has filled them.
struct TAgentRun {
    int exitCode = -1;
    int result = -1;
    QString finalMessage, log;
};

class TAgentFixture {
public:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    // Made anew by each setUp(), so the copies below never meet a file left by an earlier test.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Every terminal is given this one file, so the calls of a run over several terminals stand in
    // it in the order they were made.
    QString callLog() const { return m_dir->filePath(QStringLiteral("calls.log")); }
    // Left empty by setUp(): readings succeed with 0 records, which is the number the expected
    // final messages carry.
    QString emptyRecords() const { return m_dir->filePath(QStringLiteral("records.txt")); }

    // kind 3 ordering, 4 dispensing.
    void terminal(const QString& code, int kind, const QString& computer = QString(), const QString& line = QString(),
        const QString& canteen = QStringLiteral("J1"), const QString& parameters = QString())
    {
        // An empty computer or line is stored as null and not as an empty string, so the terminal
        // counts as having none. The extra parameters come last, after the fixed ones, each of
        // which ends its own line.
        m_f->insert(QStringLiteral("Terminal"),
            { { "Kod", code }, { "Popis", code }, { "Driver", QStringLiteral("Scripted_R") }, { "KodUrceni", kind },
                { "NazevPocitace", computer.isEmpty() ? QVariant() : QVariant(computer) },
                { "remoteBrokerLineCode", line.isEmpty() ? QVariant() : QVariant(line) },
                { "PouzitKodKarty2", 0 }, { "ZapisovatDoLOGSouboru", 0 }, { "GenerovatNastaveniBezCasu", 0 },
                { "KodTypuRozdeleni", 8 }, { "KodRozdeleni", canteen }, { "generovatMaxDnuDopredu", 0 },
                { "Parametry", QStringLiteral("CallLog=%1\r\nRecords=%2\r\nLogMessages=0\r\n").arg(callLog(), emptyRecords())
                        + parameters } });
    }
    // Overwrites the whole column, so the fixed part is repeated here; without it the driver would
    // no longer be told where to log its calls.
    void setParameters(const QString& code, const QString& parameters)
    {
        c->Execute(QStringLiteral("UPDATE Terminal SET Parametry = ? WHERE Kod = ?"),
            { QStringLiteral("CallLog=%1\r\nRecords=%2\r\nLogMessages=0\r\n").arg(callLog(), emptyRecords()) + parameters,
                code });
    }

    bool setUp()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        if (!c)
            return false;
        m_dir = std::make_unique<QTemporaryDir>();
        // The agents' spools stay in the test's own folder.
        QDir(m_dir->path()).mkdir(QStringLiteral("common"));
        // Set in the test's own process before the agent is started, which inherits it as a child
        // process.
        qputenv("REFEKTA_COMMON_DATA", m_dir->filePath(QStringLiteral("common")).toUtf8());
        // Opening for writing creates the file, and the temporary object closes it at once.
        QFile(emptyRecords()).open(QIODevice::WriteOnly);
        const QString agent = m_dir->filePath(QStringLiteral("Refekta_Agent_Terminal"));
        // The program is copied under the name that run() gives to the launcher, next to its own
        // configuration and drivers, so the build folder is not touched.
        QFile::copy(QStringLiteral(REFEKTA_TERMINAL_AGENT), agent);
        // The copy must carry the execute permission of the program, or it could not be started.
        QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_TERMINAL_AGENT)));
        QDir(m_dir->path()).mkdir(QStringLiteral("drivers"));
        // The file is named after the Driver value of the terminals: Scripted_R becomes
        // libScripted_R.so.
        QFile::copy(QStringLiteral(REFEKTA_SCRIPTED_DRIVER), m_dir->filePath(QStringLiteral("drivers/libScripted_R.so")));
        // Presets and mappings name their terminal, so they are deleted before the terminals
        // themselves.
        c->Execute(QStringLiteral("DELETE FROM CasovaPredvolbaVydeje"));
        c->Execute(QStringLiteral("DELETE FROM MapovaniJidlaVTerminalu"));
        c->Execute(QStringLiteral("DELETE FROM Terminal"));
        // Code order: A, C2, T1, T2, X, Y, a.
        terminal(QStringLiteral("A"), 3, QString(), QStringLiteral("L1"));
        // Differs from A only in case, so the set also shows whether codes are kept apart and how
        // they are ordered.
        terminal(QStringLiteral("a"), 3);
        terminal(QStringLiteral("X"), 3, QStringLiteral("jiny-pocitac"));
        // This machine's own name in capitals, where X names a different computer; the two are
        // otherwise alike.
        terminal(QStringLiteral("Y"), 3, OsHostName().toUpper());
        // The only terminal of canteen J2; the rest take the default J1.
        terminal(QStringLiteral("C2"), 3, QString(), QString(), QStringLiteral("J2"));
        terminal(QStringLiteral("T1"), 4);
        terminal(QStringLiteral("T2"), 4);
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        // The agent opens its own connection from this file, to the same database the test fills
        // and inspects through c.
        parameters->SetSQLConnectionString(m_f->database().connectionString());
        // The file has to stand in the folder that run() passes to the launcher, before the agent
        // is started.
        ccf->saveToFile(m_dir->filePath(QStringLiteral("REFEKTA.CCF")));
        return true;
    }
    void tearDown()
    {
        // The database fixture goes before the folder.
        m_f.reset();
        m_dir.reset();
    }

    TAgentRun run(const QStringList& arguments)
    {
        // The driver's log of an earlier run is removed, so registered() and operations() speak of
        // the last run alone. A run that reaches no driver leaves no file, which reads as an empty
        // list.
        QFile::remove(callLog());
        TAgentExecutor e(QStringLiteral("Refekta_Agent_Terminal"), arguments + QStringList { QStringLiteral("-noLog") },
            m_dir->path());
        e.setStatusReadTimeout(120000);
        e.launchAgent(true, false, 1);
        // The status is loaded at least once before it is asked, as before the first load it says
        // nothing about this run. The loop ends only when a loaded status no longer reports the
        // agent as running.
        do
            e.loadStatusFormAgent();
        while (e.status()->isRunning());
        e.closeAgentCommunication();
        TAgentRun r;
        r.exitCode = e.getAgentExitCode(true);
        // The launcher keeps the last loaded status, so result, message and log can still be taken
        // after the communication is closed.
        r.result = e.status()->agentResult();
        r.finalMessage = e.status()->finalMessage();
        r.log = e.status()->getLogText();
        return r;
    }

    // The terminals registered, in order (one per attempt).
    QStringList registered() const
    {
        QStringList codes;
        // Takes the first argument: "registerTerminal(T1|...)" gives "T1". A terminal tried twice
        // appears twice.
        for (const QString& line : offlinetest::callsOf(offlinetest::readCallLog(callLog()), QStringLiteral("registerTerminal")))
            codes << line.mid(int(qstrlen("registerTerminal("))).section(QLatin1Char('|'), 0, 0);
        return codes;
    }
    // The operations of the run: each capability query that opens one, and
    // each communication's reason.
    QStringList operations() const
    {
        // The names are matched exactly as the driver logs them, so their spelling must stay as it
        // is. Calls outside this list, such as those that receive records or end a communication,
        // are left out.
        static const QStringList markers { QStringLiteral("LOGMessagesSupported"), QStringLiteral("ordersReceivingSupported"),
            QStringLiteral("dispenseReceivingSupported"), QStringLiteral("userInformaitonsAreSupported"),
            QStringLiteral("exchangeOrdersAreSupported"), QStringLiteral("sendCurrentDateTime"),
            QStringLiteral("beginOfMenuSending") };
        QStringList result;
        for (const QString& line : offlinetest::readCallLog(callLog())) {
            const QString name = line.section(QLatin1Char('('), 0, 0);
            if (name == QLatin1String("beginCommunication"))
                result << QStringLiteral("reason ") + line.mid(int(qstrlen("beginCommunication("))).section(QLatin1Char('|'), 0, 0);
            else if (markers.contains(name))
                result << name;
        }
        return result;
    }
};

// The task table: the operations each task runs on its terminal, and its
// final message on success.
inline void addTaskRows(int from, int to)
{
    QTest::addColumn<int>("task");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("finalMessage");
        // Each task begins by reading the log messages. Only task 0 opens that communication with
        // reason 1; the others use 5.
        const QString log = QStringLiteral("LOGMessagesSupported");
        if (0 >= from && 0 <= to)
            QTest::newRow("0") << 0 << QStringLiteral("A")
                               << QStringList { log, QStringLiteral("reason 1"), QStringLiteral("ordersReceivingSupported"),
                                      QStringLiteral("reason 1") }
                               << QStringLiteral("Načítání objednávek z terminálů proběhlo úspěšně\r\n"
                                                 "Načteno celkem 0 záznamů z 1 terminálů.");
        // Orders are read before anything is sent, so those waiting in the terminal are fetched
        // before the new menu arrives. Users, clock and menu then follow in one communication with
        // reason 2, as it appears only once.
        if (1 >= from && 1 <= to)
            QTest::newRow("1") << 1 << QStringLiteral("A")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("ordersReceivingSupported"),
                                      QStringLiteral("reason 5"), QStringLiteral("userInformaitonsAreSupported"),
                                      QStringLiteral("reason 2"), QStringLiteral("sendCurrentDateTime"),
                                      QStringLiteral("beginOfMenuSending") }
                               << QStringLiteral("Generování jídelníčku do objednávacích terminálů proběhlo úspěšně\r\n"
                                                 "Celkový počet terminálů do kterých byl vygenerován jídelníček: 1 .\r\n"
                                                 "Celkový počet vyčtených záznamů před generováním: 0 .");
        // The dispenses are the last reading of the task, so their communication has reason 1,
        // while the messages before them had 5.
        if (2 >= from && 2 <= to)
            QTest::newRow("2") << 2 << QStringLiteral("T1")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("dispenseReceivingSupported"),
                                      QStringLiteral("reason 1") }
                               << QStringLiteral("Načítání výdejů jídla z terminálů proběhlo úspěšně\r\n"
                                                 "Načteno celkem 0 záznamů z 1 terminálů.");
        // The same course as task 1, with dispenses read in place of orders; here too the reading
        // comes before the sending.
        if (3 >= from && 3 <= to)
            QTest::newRow("3") << 3 << QStringLiteral("T1")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("dispenseReceivingSupported"),
                                      QStringLiteral("reason 5"), QStringLiteral("userInformaitonsAreSupported"),
                                      QStringLiteral("reason 2"), QStringLiteral("sendCurrentDateTime"),
                                      QStringLiteral("beginOfMenuSending") }
                               << QStringLiteral("Generování (příprava) výdeje do výdejních terminálů proběhlo úspěšně\r\n"
                                                 "Celkový počet terminálů do kterých byl vygenerován výdej: 1 .\r\n"
                                                 "Celkový počet vyčtených záznamů před generováním: 0 .");
        // No orders or dispenses are read: after the messages a communication with reason 32 sets
        // only the date and time.
        if (4 >= from && 4 <= to)
            QTest::newRow("4") << 4 << QStringLiteral("T1")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("reason 32"),
                                      QStringLiteral("sendCurrentDateTime") }
                               << QStringLiteral("Nastavení data a času do terminálů proběhlo úspěšně\r\n"
                                                 "Celkový počet terminálů do kterých bylo nastaveno datum a čas: 1 .");
        // The orders are read first here too, but with reason 1, and the sending has neither users
        // nor clock. The final message names only the number of terminals, not the records read.
        if (5 >= from && 5 <= to)
            QTest::newRow("5") << 5 << QStringLiteral("A")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("ordersReceivingSupported"),
                                      QStringLiteral("reason 1"), QStringLiteral("reason 2"), QStringLiteral("beginOfMenuSending") }
                               << QStringLiteral("Nastavení objednávacího menu do terminálů proběhlo úspěšně\r\n"
                                                 "Celkový počet terminálů do kterých bylo nastaveno menu 1 .");
        // The row ends with the capability query: no communication follows it, and the task still
        // counts the terminal and reports success.
        if (6 >= from && 6 <= to)
            QTest::newRow("6") << 6 << QStringLiteral("T1")
                               << QStringList { log, QStringLiteral("reason 5"), QStringLiteral("exchangeOrdersAreSupported") }
                               << QStringLiteral("Aktualizace objednávek burzy v terminálech proběhla úspěšně\r\n"
                                                 "Celkový počet terminálů ve kterých byly aktualizovány objednávky burzy 1 .");
}

} // namespace agenttest
