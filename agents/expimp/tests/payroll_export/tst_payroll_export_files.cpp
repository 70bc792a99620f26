// The payroll export's destination file on the canteen fixture: appending,
// emptying, an unopenable path, and a failed or aborted run that leaves the
// destination as it was.

#include "agents/expimp/tests/payroll_export/PayrollExportFixture.h"

using namespace payrolltest;

class TestPayrollExportFiles : public PayrollExportOnDatabase {
    Q_OBJECT

private Q_SLOTS:
    void fileModes()
    {
        const QString path = m_dir->filePath(QStringLiteral("mzdy.txt"));
        define(QStringLiteral("%OsobniCislo%"), QStringLiteral("mzdy.txt"), true);
        m_def->currentSetInteger(QStringLiteral("PlatnostPP"), 1, true);
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(path), QByteArray("103\r\n104\r\n"));
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(path), QByteArray("103\r\n104\r\n103\r\n104\r\n"));
        // Without appending and without employments the file is emptied.
        m_def->currentSetBoolean(QStringLiteral("AppendToDestFile"), false, true);
        m_def->currentSetBoolean(QStringLiteral("JenZvoleneRozdeleni"), true, true);
        m_def->currentSetString(QStringLiteral("KodyRozdeleni"), QStringLiteral("nic"), true);
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(path), QByteArray());
        // An empty template does not open the query, so a broken employment
        // table cannot fail it.
        QFile::remove(path);
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("old");
        }
        c->Execute(QStringLiteral("ALTER TABLE PracovniPomer RENAME TO PracovniPomer_jinde"));
        define(QString());
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(path), QByteArray());
        QCOMPARE(leftovers(), QStringList {});
    }

    void openFailure()
    {
        QFile blocker(m_dir->filePath(QStringLiteral("soubor")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        define(QStringLiteral("%OsobniCislo%"), QStringLiteral("soubor/mzdy.txt"));
        const QString error = exportOnce();
        QVERIFY2(error.startsWith(QStringLiteral("Chyba při vytvoření/otevření souboru: %1 !\r")
                                      .arg(m_dir->filePath(QStringLiteral("soubor/mzdy.txt")))),
            qPrintable(error));
    }

    // A format error at the third of five employments and an abort after
    // the second leave an existing destination byte for byte in both modes.
    void failedRunsKeepTheDestination_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("abort");
        QTest::newRow("error, rewriting") << false << false;
        QTest::newRow("error, appending") << true << false;
        QTest::newRow("abort, rewriting") << false << true;
        QTest::newRow("abort, appending") << true << true;
    }
    void failedRunsKeepTheDestination()
    {
        QFETCH(bool, append);
        QFETCH(bool, abort);
        const QString path = m_dir->filePath(QStringLiteral("mzdy.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier\r\n");
        }
        // Only the third employment (by RC: kBilled) has an account row, so
        // only its second line reaches the width that is no number.
        define(QStringLiteral("%OsobniCislo%\r\n%castka_Uhradit%%OsobniCislo@x%"), QStringLiteral("mzdy.txt"), append);
        m_def->currentSetInteger(QStringLiteral("PlatnostPP"), 2, true);
        c->Execute(QStringLiteral("DELETE FROM UcetStravnikaZaObdobi"));
        if (!abort)
            account(kBilled, 1);
        TAgentStatusNotificator n(QStringLiteral("test"), false, false);
        int written = 0;
        TManagerExportuDoMezd::SetExportSeam([&](const QString&, int employment) {
            written = employment;
            if (abort && employment == 2)
                n.abortAgent();
        });
        const QString error = exportOnce(&n);
        QCOMPARE(error.isEmpty(), abort);
        if (!abort)
            QVERIFY2(error.contains(QStringLiteral("%OsobniCislo@x%")), qPrintable(error));
        QCOMPARE(written, 2);
        QCOMPARE(readAll(path), QByteArray("earlier\r\n"));
        QCOMPARE(leftovers(), QStringList {});
    }
};

QTEST_GUILESS_MAIN(TestPayrollExportFiles)

#include "tst_payroll_export_files.moc"
