// A database-source import of 300 records killed inside record 150, after
// its person: the next run reads the source whole and leaves the database
// an uninterrupted run gives.

#include "PayrollAgentRunner.h"

#include <QSqlDatabase>

using namespace payrollagent;

// Builds a 300-row SQLite source table and runs the payroll agent's import of it on two copies of
// the fixture database. On the reference copy the run goes to its end; on the other the agent is
// held at "person#150:", killed and started again in the same folder. The definition is stored
// before the copies are made, so both start from the same state. After the kill the counts must
// show 149 whole records, and after the second run the two databases must agree table by table.
class TestPayrollAgentKillSource : public PayrollAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void killedInsideARecord()
    {
        const QString source = m_dir->filePath(QStringLiteral("zdroj.db"));
        {
            // The inner block makes db and q go out of scope before removeDatabase(), which needs
            // the connection to be unused.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("payroll_source"));
            db.setDatabaseName(source);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE lide (rc VARCHAR(15), prijmeni VARCHAR(30), jmeno VARCHAR(30), "
                                          "osobniCislo VARCHAR(15), datumNastupu DATE, kodKarty VARCHAR(20))")));
            db.transaction();
            // addBindValue() fills the question marks from left to right and starts over after
            // exec(), so the four calls must keep the column order.
            q.prepare(QStringLiteral("INSERT INTO lide VALUES (?, ?, 'Jméno', ?, '2024-02-01 00:00:00', ?)"));
            for (int i = 1; i <= 300; ++i) {
                // Row 7 becomes rc 8900000007, osobniCislo 9007 and card K007.
                q.addBindValue(QStringLiteral("89%1").arg(i, 8, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("Příjmení %1").arg(i));
                q.addBindValue(QStringLiteral("9%1").arg(i, 3, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')));
                QVERIFY(q.exec());
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("payroll_source"));
        // The zero-padded numbers make text order equal to number order (9001 to 9300), so the
        // record held at 150 is the row built with i = 150.
        definition(c, QStringLiteral("Importy"), QStringLiteral("Zdroj"),
            { { "ImportType", 1 },
                { "ConnectionString", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + source },
                { "TableName", QStringLiteral("select * from lide order by osobniCislo") } });
        QString referenceFile, killedFile;
        const QString reference = m_f->database().detachedCopy(referenceFile);
        const QString killed = m_f->database().detachedCopy(killedFile);

        TAgentRun r = run(agentFolder(QStringLiteral("reference"), reference), { QStringLiteral("1"), QStringLiteral("-name:Zdroj") });
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);

        const QString folder = agentFolder(QStringLiteral("killed"), killed);
        auto e = launch(folder, { QStringLiteral("1"), QStringLiteral("-name:Zdroj") }, QStringLiteral("person#150:"));
        QVERIFY(waitUntilHeld(*e));
        e->killAgent(true);
        e->getAgentExitCode(true);
        e.reset();
        TADOConnection x;
        x.setConnectionString(killed);
        x.Open();
        QCOMPARE(integrity(&x), QStringLiteral("ok"));
        // Equal counts in both tables show that the person of record 150 did not stay behind
        // without its employment. Each underscore stands for one character, so '9___' matches 9001
        // but not the fixture's 101.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC LIKE '89%'"), &x), 149);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo LIKE '9___'"), &x), 149);

        // No hold text this time. The source still has all 300 rows, so the 149 already stored are
        // read again and must change nothing.
        r = run(folder, { QStringLiteral("1"), QStringLiteral("-name:Zdroj") });
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(integrity(&x), QStringLiteral("ok"));
        TADOConnection whole;
        whole.setConnectionString(reference);
        whole.Open();
        const QStringList a = everyTable(&x), b = everyTable(&whole);
        // A failed QCOMPARE leaves the function, so the loop cannot index past the shorter list.
        QCOMPARE(a.size(), b.size());
        for (int n = 0; n < a.size(); ++n)
            QCOMPARE(a[n], b[n]);
        x.Close();
        whole.Close();
        QFile::remove(referenceFile);
        QFile::remove(killedFile);
    }
};

QTEST_MAIN(TestPayrollAgentKillSource)
#include "tst_payroll_agent_kill_source.moc"
