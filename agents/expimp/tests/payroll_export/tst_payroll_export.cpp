// The payroll export on the canteen fixture: the canteen account lines and
// the selection of employments.

#include "agents/expimp/tests/payroll_export/PayrollExportFixture.h"

using namespace payrolltest;

// Runs the export against a fresh canteen database for each case and compares the bytes of the
// written file. One case follows a template through variables, comments and line numbers; the
// others check which employments are chosen by date, employer flag and division membership.
// define() starts a new definition, so further settings must be added after it, and they stay in
// force for later exports until the next define().
class TestPayrollExport : public PayrollExportOnDatabase {
    Q_OBJECT

private Q_SLOTS:
    // Personal number 42 and 123.4 to pay; an employment without an account
    // row writes no line, and the line numbers do not count it.
    void accountLines()
    {
        const TEmployment e42 { QStringLiteral("5001015555"), QStringLiteral("42"), QDate(2023, 1, 1) };
        m_f->person(e42.RC, QStringLiteral("Čermák"), QStringLiteral("Jan"));
        m_f->employment(e42);
        account(e42, 123.4);
        account(kPrepaid, 5);
        // Takes the remaining employments out of the selection, because Zamestnanec 2 is exported
        // only with the flag ZamestnanciJineFirmy.
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 2 WHERE RC <> ? AND RC <> ?"),
            { e42.RC, kPrepaid.RC });
        // &0@-6 turns 42 into 000042, and &0[.]00@-10 turns 123.4 into 0000123.40. The comment,
        // the blank line and the %/%x line write nothing and are not counted. %% gives one percent
        // sign, and the last variable works without its closing one. The counter runs on across
        // employments: two written lines each, so the second template line shows 2 and then 4.
        define(QStringLiteral("%OsobniCislo&0@-6%;%castka_Uhradit&0[.]00@-10%\r\n"
                              "  / comment\r\n\r\n"
                              "%/%x\r\n"
                              "%cisloRadku%:%Prijmeni%:%aktObdobi&yyyymm%;%%;%castka_Uhradit"));
        QCOMPARE(exportOnce(), QString());
        // Č and á are written as one byte each, not as UTF-8. The literal is split after \xC8
        // because the following e would be read as another hex digit.
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))),
            QByteArray("000042;0000123.40\r\n2:\xC8" "erm\xE1" "k:202403;%;123,4\r\n"
                       "000101;0000005.00\r\n4:Ad\xE1" "mek:202403;%;5\r\n"));
    }

    void selection_data()
    {
        // otherFirms is false in each row; the flag itself is tried in selectionEdges().
        QTest::addColumn<int>("platnost");
        QTest::addColumn<bool>("otherFirms");
        QTest::addColumn<QStringList>("numbers");
        // kPrepaid from 2020, kBilled from 2021, kEnded ended 15 February,
        // kSecondOld ended 2023, kSecondNew from January.
        QTest::newRow("valid in March") << 0 << false << QStringList { "101", "102", "105" };
        QTest::newRow("ended before March") << 1 << false << QStringList { "103", "104" };
        QTest::newRow("any dates") << 2 << false << QStringList { "101", "102", "103", "104", "105" };
    }
    void selection()
    {
        QFETCH(int, platnost);
        QFETCH(bool, otherFirms);
        QFETCH(QStringList, numbers);
        define(QStringLiteral("%OsobniCislo%"));
        m_def->currentSetInteger(QStringLiteral("PlatnostPP"), platnost, true);
        m_def->currentSetBoolean(QStringLiteral("ZamestnanciJineFirmy"), otherFirms, true);
        QCOMPARE(exportOnce(), QString());
        // Latin-1 is enough for digits, and SkipEmptyParts drops the piece after the last line
        // end.
        QStringList got = QString::fromLatin1(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))))
                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Sorting keeps this check independent of the order in which the export writes the
        // employments.
        got.sort();
        QCOMPARE(got, numbers);
    }

    // Entry on the month's last day in, leaving on its first day in, on the
    // day before out; Zamestnanec 2 only with the flag; memberships across
    // either end of the month, and the command line's codes.
    void selectionEdges()
    {
        const TEmployment lastDay { QStringLiteral("5101011111"), QStringLiteral("201"), QDate(2024, 3, 31) };
        const TEmployment firstDay { QStringLiteral("5101012222"), QStringLiteral("202"), QDate(2020, 1, 1) };
        const TEmployment before { QStringLiteral("5101013333"), QStringLiteral("203"), QDate(2020, 1, 1) };
        const TEmployment other { QStringLiteral("5101014444"), QStringLiteral("204"), QDate(2020, 1, 1) };
        for (const TEmployment& e : { lastDay, firstDay, before, other })
            m_f->person(e.RC, QStringLiteral("X"), QStringLiteral("Y"));
        m_f->employment(lastDay);
        m_f->employment(firstDay, QDate(2024, 3, 1));
        m_f->employment(before, QDate(2024, 2, 29));
        m_f->employment(other);
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 2 WHERE RC = ?"), { other.RC });
        // The value 0 keeps the fixture's five employments out both with and without the flag, so
        // only 201 to 204 matter below.
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET Zamestnanec = 0 WHERE OsobniCislo IN ('101', '102', "
                                  "'103', '104', '105')"));
        define(QStringLiteral("%OsobniCislo%"));
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))), QByteArray("201\r\n202\r\n"));
        m_def->currentSetBoolean(QStringLiteral("ZamestnanciJineFirmy"), true, true);
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))), QByteArray("201\r\n202\r\n204\r\n"));

        // 201 joins on the last day of March and 202 leaves on the first, so both count as
        // members. 204 left on 29 February and drops out, although the employer flag is still set.
        m_f->membership(lastDay, 7, QStringLiteral("A"), QDate(2024, 3, 31));
        m_f->membership(firstDay, 7, QStringLiteral("B"), QDate(2023, 1, 1), QDate(2024, 3, 1));
        m_f->membership(other, 7, QStringLiteral("A"), QDate(2023, 1, 1), QDate(2024, 2, 29));
        // With no codes given, a membership of any code within the month is enough, so A and B
        // both pass.
        m_def->currentSetBoolean(QStringLiteral("JenZvoleneRozdeleni"), true, true);
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))), QByteArray("201\r\n202\r\n"));
        // Code A leaves only 201: 202 has B, and 204's A ended before March.
        m_def->currentSetString(QStringLiteral("KodyRozdeleni"), QStringLiteral("A"), true);
        QCOMPARE(exportOnce(), QString());
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))), QByteArray("201\r\n"));
        m_def->currentSetBoolean(QStringLiteral("VolbaRozdeleniPredExportem"), true, true);
        TAgentStatusNotificator n(QStringLiteral("test"), false, false);
        // exportOnce() cannot pass codes, so the manager is called directly; month 0 means March.
        // The list is split at comma and semicolon with blanks ignored, and its B replaces the
        // stored A, which gives 202 instead of 201.
        manager(0, QStringLiteral("X, B;Y"))->exportovat(n);
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("mzdy.txt"))), QByteArray("202\r\n"));
    }

};

QTEST_GUILESS_MAIN(TestPayrollExport)

#include "tst_payroll_export.moc"
