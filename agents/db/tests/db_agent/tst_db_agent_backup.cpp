// The database agent backing up a SQLite database: the snapshot packed into
// the archive while another connection's rows are still in the write-ahead
// log, a missing destination folder, and engines it cannot back up.

#include "DBAgentRunner.h"

#include <QDirIterator>
#include <QSqlDatabase>

namespace {

// The stored copy's path under folder, found by its name.
QString findFile(const QString& folder, const QString& name)
{
    // Searches subfolders too, so the caller needn't know where unpacking put the file; returns an
    // empty text when there is none.
    QDirIterator it(folder, { name }, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The agent in the test's own process, on the fixture's database.
class TInProcessAgent : public TDBAgentApplication {
public:
    TInProcessAgent(const QString& connectionString, const QStringList& arguments)
        : TDBAgentApplication(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"), arguments)
        , m_connectionString(connectionString)
    {
        // Called in this constructor's body, where m_connectionString is already set and the
        // override below is in force; a call from the base constructor would not reach that
        // override.
        construct();
    }
    QString databaseConnectionString() const override { return m_connectionString; }

private:
    QString m_connectionString;
};

} // namespace

// Runs the successful backup as a separate process, but the refused ones in the test's own
// process, where the connection and the engine can be handed to backup directly.
class TestDBAgentBackup : public TDBAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(Engine::SQLite); }
    void cleanup() { tearDown(); }

    void snapshotHoldsRowsNotCheckpointed()
    {
        // Stays open during the whole run: closing a database's last connection makes SQLite move
        // the log into the main file, and the case under test would be gone.
        std::unique_ptr<TADOConnection> other = m_db->openAnother();
        {
            QSqlQuery q(other->Database());
            // The setting belongs to a connection, so it is made on the one that writes. With 0
            // the committed rows stay in the write-ahead log, and a plain copy of the main file
            // would miss them.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        }
        other->Execute(QStringLiteral("CREATE TABLE zaloha_t (n INTEGER)"));
        other->BeginTrans();
        for (int i = 0; i < 300; ++i)
            other->Execute(QStringLiteral("INSERT INTO zaloha_t VALUES (?)"), { i });
        other->CommitTrans();
        QTemporaryDir destination;
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-destination:") + destination.path() });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QCOMPARE(r.finalMessage, QStringLiteral("Záloha databáze provedena úspěšně."));
        QCOMPARE(r.progressCurr, 1000);
        // The snapshot made before packing must not stay behind in the agent's temporary folder.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {});

        TCompressionManager m;
        QString comment;
        // The callback must be set before ExecuteDecompression, which reads the archive; the
        // comment it stores is the name by which the copy is looked up afterwards.
        m.OnReadVolumeComment = [&](TCompressionManager*, const QString& text) { comment = text; };
        m.setArchiveName(destination.filePath(QStringLiteral("REFEKTA_MDB.CAR")));
        QTemporaryDir unpacked;
        m.setDestinationDirectory(unpacked.path());
        m.setExtractFilesWithFullPathName(false);
        m.ExecuteDecompression();
        // The copy is named after the database file with its last suffix replaced: "x.db" would
        // give "x.bak".
        const QString database = QFileInfo(ConnectionStringValue(m_db->connectionString(),
                                                QStringLiteral("Data Source")))
                                     .completeBaseName();
        QCOMPARE(comment, database + QStringLiteral(".bak"));
        const QString copy = findFile(unpacked.path(), comment);
        QVERIFY2(!copy.isEmpty(), qPrintable(comment));
        {
            // The block ends the query and the connection object before removeDatabase, which Qt
            // requires to have no users of the connection left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unpacked"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(n) FROM zaloha_t")) && q.next());
            QCOMPARE(q.value(0).toInt(), 300);
            // The rows hold 0 to 299, so the sum is 44850. Together with the count it shows a lost
            // row replaced by a repeated one, which the count alone would miss.
            QCOMPARE(q.value(1).toInt(), 299 * 300 / 2);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unpacked"));
    }

    void missingDestinationFolder()
    {
        const QString missing = m_dir->filePath(QStringLiteral("chybi"));
        TInProcessAgent agent(
            m_db->connectionString(), { kAgent, QStringLiteral("1"), QStringLiteral("-destination:") + missing });
        // backup takes the owning pointer by reference and could close or replace the connection,
        // so the test keeps it here and checks below that it is still connected after the refusal.
        std::unique_ptr<TADOConnection> connection = agent.createAgentConnection();
        agent.backup(connection, cdtSQLite);
        QCOMPARE(agent.statusNotificator().agentResult(), 1);
        const QString log = agent.statusNotificator().getLogText();
        QVERIFY2(log.contains(QStringLiteral("Cílový adresář zálohování: \"%1\" neexistuje!").arg(missing)),
            qPrintable(log));
        QVERIFY(connection->Connected());
        // The agent reports the missing folder and must not create it.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void unsupportedEngines_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("Oracle") << int(cdtOracle);
        QTest::newRow("Sybase") << int(cdtSybaseASA);
    }
    // The connection is still the SQLite one; just the engine passed to backup differs, so no
    // Oracle or Sybase server is needed. The whole log is compared, so any further message would
    // fail the test.
    void unsupportedEngines()
    {
        QFETCH(int, engine);
        TInProcessAgent agent(
            m_db->connectionString(), { kAgent, QStringLiteral("1"), QStringLiteral("-destination:/tmp") });
        std::unique_ptr<TADOConnection> connection = agent.createAgentConnection();
        agent.backup(connection, TConnectedDatabaseType(engine));
        QCOMPARE(agent.statusNotificator().agentResult(), 1);
        QCOMPARE(agent.statusNotificator().getLogText(),
            QStringLiteral("\r\nZálohování aktuálního typu databáze není podporováno!\r\n"));
    }
};

// As with the script tests, the exit code is the result of qExec, zero when all tests pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDBAgentBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_agent_backup.moc"
