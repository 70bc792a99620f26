// Agents killed while they read the dispenses of a Zelt terminal (the real
// driver against the stateful simulated terminal, which drops a record only
// when the next request or the end acknowledges it), then run again: the
// pick-ups equal those of an uninterrupted run on a copy of the database.
#include "SpoolKillFixture.h"

#include "ZeltSimulator.h"

using namespace spoolkilltest;

namespace {

// Also the range of seconds in the records, 0 to 9, which keeps their times distinct and their
// order fixed.
constexpr int kZeltRecords = 10;
const QString kZeltCard = QStringLiteral("1234ABCD00000000");
const QDate kZeltDay(2013, 5, 30);

// A dispense of item 12 of menu type 3 by the card on 30 May 2013 at
// 10:59:ss, one portion.
QByteArray zeltDispense(int second)
{
    QByteArray r = QByteArray::fromHex("A8001234ABCD07955DBC6B0C0100");
    // The second sits in bits 1 to 6 of this byte; the mask 0x81 keeps the two outer bits, which
    // belong to other values. Second 3 is stored as 3 << 1 = 6.
    r[9] = char((std::uint8_t(r[9]) & 0x81) | (second << 1));
    return r;
}

class TestTerminalSpoolZelt : public QObject, TSpoolKillFixture {
    Q_OBJECT

    void useDatabase(const QString& connectionString)
    {
        // Rewrites the connection in REFEKTA.CCF, which is how the test points the agent at the
        // copy or at the original. It has to be called before the agent is started.
        auto ccf = TGConfigurationContainer::Create();
        auto parameters
            = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(connectionString);
        ccf->saveToFile(m_dir->filePath(QStringLiteral("REFEKTA.CCF")));
    }
    // Gives the simulator its ten records and points terminal T1 of the given database at it. The
    // reference run and the killed runs both go through here, so they start from the same terminal
    // contents.
    void startTerminal(ZeltSimulator& sim, TADOConnection* db)
    {
        [&] { QVERIFY(sim.start()); }();
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        sim.withState([](ZeltSimulator::State& s) {
            for (int i = 0; i < kZeltRecords; ++i)
                s.records.push_back(zeltDispense(i));
            return 0;
        });
        // The port is known only once the simulator has started, so this update comes after
        // start().
        db->Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Zelt_R', Parametry = ? WHERE Kod = 'T1'"),
            { QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                             "ACS-Line id format=1")
                    .arg(sim.port()) });
    }
    // One string for each stored pick-up, its six values joined by a bar. Lists from two databases
    // can be compared directly.
    static QStringList pickUps(TADOConnection* db)
    {
        QSqlQuery q(db->Database());
        // Sorted by time and item, so the order in which the rows were inserted does not matter to
        // the comparison.
        q.exec(QStringLiteral("SELECT RC, Terminal, Karta, IDPolozkyJidelnicku, OdberBezObjednavky, DatumCasOperace "
                              "FROM PuvodniOdber ORDER BY DatumCasOperace, IDPolozkyJidelnicku"));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 6; ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        prepare();
        // The agent is to load the real driver, so the library has to be in the drivers folder of
        // the test directory before the first run.
        QVERIFY(QFile::copy(QStringLiteral(REFEKTA_ZELT_DRIVER), m_dir->filePath(QStringLiteral("drivers/libZelt_R.so"))));
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", kZeltCard }, { "Kod2", kZeltCard }, { "ID", 12 }, { "OznaceniMedia", QStringLiteral("Zelt") },
                { "DatumPorizeni", QDate(2000, 1, 1) }, { "Blokovana", 0 } });
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kBilled.RC }, { "OsobniCislo", kBilled.OsobniCislo }, { "DatumNastupu", kBilled.DatumNastupu },
                { "KodKarty", kZeltCard }, { "DatumPrideleni", QDateTime(QDate(2000, 1, 1), QTime(0, 0)) },
                { "Primarni", 1 } });
        m_f->menu(QStringLiteral("J1"), kZeltDay, true);
        m_f->item(QStringLiteral("J1"), kZeltDay, QStringLiteral("OB"), 1);
        // Any mapping that T1 already has is removed first, so that type 3 with item 12 leads to
        // offer 1 of OB and to nothing else.
        c->Execute(QStringLiteral("DELETE FROM MapovaniJidlaVTerminalu WHERE Terminal = 'T1'"));
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { { "Terminal", QStringLiteral("T1") }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
                { "kodTypuVTerminalu", 3 }, { "kodVTerminalu", 12 } });
    }
    void cleanup() { tearDown(); }

    void killedReadingsMatchAnUninterruptedOne()
    {
        // The uninterrupted run, on a copy made now.
        const QString copy = m_dir->filePath(QStringLiteral("copy.db"));
        // VACUUM INTO writes a consistent snapshot into a new file. It is taken before any agent
        // has run, so both databases start out equal.
        c->Execute(QStringLiteral("VACUUM INTO '%1'").arg(copy));
        const QString original = m_f->database().connectionString();
        QString copied = original;
        // Only the Data Source part changes; the other connection settings stay the same for both
        // runs.
        copied.replace(QRegularExpression(QStringLiteral("Data Source=[^;]*")), QStringLiteral("Data Source=") + copy);
        QStringList expected;
        {
            // The block ends the first simulator and its connection before the second simulator
            // starts with a full set of records.
            TADOConnection db;
            db.setConnectionString(copied);
            db.Open();
            ZeltSimulator sim;
            startTerminal(sim, &db);
            useDatabase(copied);
            const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-terminals:T1") });
            QVERIFY2(r.result == 0, qPrintable(r.log));
            expected = pickUps(&db);
            db.Close();
        }
        // Without this check two empty lists would compare as equal at the end and prove nothing.
        QCOMPARE(expected.size(), kZeltRecords);

        useDatabase(original);
        ZeltSimulator sim;
        startTerminal(sim, c);
        // Killed after the first record is spooled, its store held by the
        // test's write lock.
        {
            TADOConnection lock;
            lock.setConnectionString(original);
            lock.Open();
            lock.BeginTrans();
            // The update changes no value, but it takes SQLite's write lock. Until the rollback
            // the agent can read and spool but cannot store.
            lock.Execute(QStringLiteral("UPDATE Terminal SET Popis = Popis WHERE Kod = 'T2'"));
            killWhen(spoolFolder(), [&] {
                for (const QString& name :
                    QDir(spoolFolder()).entryList({ QStringLiteral("*.spool") }, QDir::Files)) {
                    QFile f(QDir(spoolFolder()).filePath(name));
                    // A spool file may exist before its record is complete, so only one that
                    // contains a line end counts.
                    if (f.open(QIODevice::ReadOnly) && f.readAll().contains('\n'))
                        return true;
                }
                return false;
            });
            // Frees the write lock, without which the next agent could not store anything either.
            lock.RollbackTrans();
        }
        // Then, after the replay of that spool and the terminal's re-delivery
        // of its record, killed while the terminal holds the 5th request.
        sim.holdRecordRequest(5);
        killWhen(m_dir->path(), [&] { return sim.waitForHold(); });
        // Lets the simulator answer again; the last run talks to the same simulator and would
        // otherwise stay blocked.
        sim.release();
        // Requests 1 to 4 delivered four records, and the first of them was also replayed from the
        // spool. Four rows instead of five show that it was stored once.
        QCOMPARE(pickUps(c).size(), 4);
        const TAgentRun r = run({ QStringLiteral("2"), QStringLiteral("-terminals:T1") });
        QVERIFY2(r.result == 0, qPrintable(r.log));
        QCOMPARE(pickUps(c), expected);
        // After a finished run nothing may be left to replay: neither spool files nor the
        // bookkeeping rows checked next.
        QCOMPARE(QDir(spoolFolder()).entryList({ QStringLiteral("*.spool") }, QDir::Files), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR_CONTEXT WHERE GContext IN ('TerminalSpool', "
                                      "'TerminalSpoolLast')")),
            0);
        // The terminal drops a record only when it is acknowledged, so an empty list shows that
        // the last one was acknowledged too.
        QCOMPARE(sim.withState([](ZeltSimulator::State& s) { return int(s.records.size()); }), 0);
        QSqlQuery q(c->Database());
        // SQLite answers with the single row "ok" when it finds no damage, here after two kills.
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    }
};

} // namespace

QTEST_MAIN(TestTerminalSpoolZelt)
#include "tst_terminal_spool_zelt.moc"
