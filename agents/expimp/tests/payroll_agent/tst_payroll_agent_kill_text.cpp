// A text import of 300 lines killed after the person of line k and before
// its employment: nothing of line k stays, and the next run ends the file to
// the database an uninterrupted run gives.

#include "PayrollAgentRunner.h"

using namespace payrollagent;

class TestPayrollAgentKillText : public PayrollAgentTest {
    Q_OBJECT

    QStringList lines() const
    {
        QStringList out;
        for (int i = 1; i <= 300; ++i)
            out << QStringLiteral("88%1;Příjmení %2;Jméno;;;;;;9%3;1.%4.2024")
                       .arg(i, 8, 10, QLatin1Char('0'))
                       .arg(i)
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .arg(i % 12 + 1);
        return out;
    }
    QString ppomer() const { return m_dir->filePath(QStringLiteral("files/ppomer.txt")); }

private Q_SLOTS:
    void killedAfterThePersonOfLineK()
    {
        definition(c, QStringLiteral("Importy"), QStringLiteral("Mzdy"),
            { { "ImpOnlyPPomer", true },
                { "DestDir", m_dir->filePath(QStringLiteral("files")) } });
        QStringList files;
        // emplace_back() adds an empty name and hands it to detachedCopy() to fill in, so files
        // collects each copy's path for the removal at the end.
        QString reference = m_f->database().detachedCopy(files.emplace_back());
        QStringList copies;
        for (int i = 0; i < 3; ++i)
            copies << m_f->database().detachedCopy(files.emplace_back());

        writeFile(ppomer(), lines());
        TAgentRun r = run(agentFolder(QStringLiteral("reference"), reference), { QStringLiteral("1"), QStringLiteral("-name:Mzdy") });
        QCOMPARE(r.log, QString());
        QCOMPARE(r.exitCode, 0);
        TADOConnection whole;
        whole.setConnectionString(reference);
        whole.Open();
        // Read once here and compared with the resumed database after each of the three kills.
        const QStringList uninterrupted = everyTable(&whole);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo LIKE '9___'"), &whole), 300);

        // The first, a middle and the last line: the counts after the kill must be 0, 149 and 299.
        const int points[] = { 1, 150, 300 };
        for (int i = 0; i < 3; ++i) {
            const int k = points[i];
            const QString folder = agentFolder(QStringLiteral("kill%1").arg(k), copies[i]);
            writeFile(ppomer(), lines());
            auto e = launch(folder, { QStringLiteral("1"), QStringLiteral("-name:Mzdy") }, QStringLiteral("person#%1:").arg(k));
            QVERIFY(waitUntilHeld(*e));
            e->killAgent(true);
            e->getAgentExitCode(true);
            e.reset();
            TADOConnection x;
            x.setConnectionString(copies[i]);
            x.Open();
            QCOMPARE(integrity(&x), QStringLiteral("ok"));
            // lines 1 to k-1 whole, nothing of line k
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC LIKE '88%'"), &x), k - 1);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo LIKE '9___'"), &x), k - 1);
            // The second run gets no new file, so it depends on the killed one leaving this in
            // place.
            QVERIFY(QFile::exists(ppomer()));

            r = run(folder, { QStringLiteral("1"), QStringLiteral("-name:Mzdy") });
            QCOMPARE(r.log, QString());
            QCOMPARE(r.exitCode, 0);
            QVERIFY(!QFile::exists(ppomer()));
            // A completed import leaves no row of the PayrollImport context behind.
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR_CONTEXT WHERE GContext = 'PayrollImport'"), &x), 0);
            QCOMPARE(integrity(&x), QStringLiteral("ok"));
            const QStringList resumed = everyTable(&x);
            QCOMPARE(resumed.size(), uninterrupted.size());
            for (int n = 0; n < resumed.size(); ++n)
                QCOMPARE(resumed[n], uninterrupted[n]);
            x.Close();
        }
        // The connections are closed before their database files are removed: x at the end of each
        // pass, whole here.
        whole.Close();
        for (const QString& f : files)
            QFile::remove(f);
    }
};

QTEST_MAIN(TestPayrollAgentKillText)
#include "tst_payroll_agent_kill_text.moc"
