// An export of 300 employments killed after employment 100: the destination
// stays byte for byte as it was, with and without appending, and the next
// export writes the month once and leaves no unfinished file.

#include "PayrollAgentRunner.h"

using namespace payrollagent;

// The hold point stops the agent at a known employment, so the kill always lands in the middle of
// the export and not at a moment that depends on timing.
class TestPayrollAgentKillExport : public PayrollAgentTest {
    Q_OBJECT

private Q_SLOTS:
    void killedAfterEmployment100_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("replacing") << false;
        QTest::newRow("appending") << true;
    }
    void killedAfterEmployment100()
    {
        QFETCH(bool, append);
        // This takes the fixture's own employments out of the export, so that the file holds only
        // the 300 inserted below with Zamestnanec = 1.
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 0"));
        // One transaction covers the 600 inserts; otherwise SQLite would commit each one
        // separately, which is slow.
        c->BeginTrans();
        for (int i = 1; i <= 300; ++i) {
            // The number is padded to eight digits, so i = 7 gives 8700000007, and every person
            // has a different key of ten characters.
            const QString rc = QStringLiteral("87%1").arg(i, 8, 10, QLatin1Char('0'));
            c->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, ?, 'Jméno')"),
                { rc, QStringLiteral("Příjmení %1").arg(i) });
            c->Execute(QStringLiteral("INSERT INTO PracovniPomer (rc, osobniCislo, datumNastupu, ID, typMzdy, "
                                      "TypPracovnihoPomeru, Zamestnanec, ZkusebniDoba) VALUES (?, ?, "
                                      "'2024-01-01 00:00:00', ?, 0, 'HPP', 1, 3)"),
                { rc, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), 100000 + i });
        }
        c->CommitTrans();
        const QString destination = m_dir->filePath(QStringLiteral("out/mzdy.txt"));
        definition(c, QStringLiteral("Exporty"), QStringLiteral("Mzdy"),
            { { "DestFile", destination }, { "Format", QStringLiteral("%OsobniCislo%") },
                { "AppendToDestFile", append } });
        const QByteArray before("E000;earlier month\r\n");
        // The folder "out" does not exist yet in the new temporary folder, and QFile does not
        // create it.
        QDir().mkpath(QFileInfo(destination).absolutePath());
        {
            QFile f(destination);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        const QString folder = agentFolder(QStringLiteral("agent"), m_f->database().connectionString());
        const QStringList arguments { QStringLiteral("0"), QStringLiteral("-name:Mzdy"), QStringLiteral("-period:2024-03") };
        // Nothing follows the colon, so there is no pipe and the probe pauses until it is killed.
        auto e = launch(folder, arguments, QStringLiteral("employment#100:"));
        QVERIFY(waitUntilHeld(*e));
        e->killAgent(true);
        e->getAgentExitCode(true);
        e.reset();
        QFile f(destination);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        QCOMPARE(integrity(c), QStringLiteral("ok"));

        // launch has cleared the hold, so the same arguments now run to the end.
        const TAgentRun r = run(folder, arguments);
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        // The expected month is E001 to E300, once each and in this order; lines left over from
        // the killed run would show as a difference.
        QByteArray month;
        for (int i = 1; i <= 300; ++i)
            month += QStringLiteral("E%1\r\n").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), append ? before + month : month);
        // Hidden files are listed too, so an unfinished file whose name begins with a dot would
        // also be noticed.
        QCOMPARE(QDir(QFileInfo(destination).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("mzdy.txt") });
        QCOMPARE(integrity(c), QStringLiteral("ok"));
    }
};

QTEST_MAIN(TestPayrollAgentKillExport)
#include "tst_payroll_agent_kill_export.moc"
