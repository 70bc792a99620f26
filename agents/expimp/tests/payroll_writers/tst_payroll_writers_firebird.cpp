// The payroll import's number of a new employment on Firebird: another
// connection taking the same number while the writer holds it between its
// read of the largest and its insert.

#include "PayrollWritersFixture.h"

// Qt Test calls init before and cleanup after each test method. The race is staged in one thread:
// a hook inside the writer does the rival insert, so the outcome does not depend on timing.
class TestPayrollWritersFirebird : public TPayrollWritersTest {
    Q_OBJECT

private Q_SLOTS:
    // Skipped (failed with CI=true) without the server.
    void init() { setUp(Engine::Firebird); }
    void cleanup()
    {
        // The hook captures locals of the test by reference, so it must be gone before another
        // writer call could reach it, also when a check ended the test early.
        TManagerImportuZMezd::SetWriterSeam({});
        tearDown();
    }

    void employmentNumberTakenMeanwhile()
    {
        // Read before either insert, so it is the number the writer is expected to pick first.
        const int taken = m_f->nextId(QStringLiteral("PracovniPomer"), QStringLiteral("ID"));
        std::unique_ptr<TADOConnection> other = m_f->database().openAnother();
        bool inserted = false;
        // The flag lets the rival insert run once; a further pass of the writer through this point
        // meets no new rival.
        TManagerImportuZMezd::SetWriterSeam([&](const QString& point) {
            if (point != QLatin1String("number") || inserted)
                return;
            inserted = true;
            other->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, "
                                          "?, ?)"),
                { kBilled.RC, QStringLiteral("902"), other->bindValue(QDate(2024, 2, 1)), taken });
        });
        c->BeginTrans();
        m_m->writeEmployment(kPrepaid.RC, QStringLiteral("901"), day(2024, 2, 1), 0, QStringLiteral("HPP"), 1,
            -1, 1, 0);
        c->CommitTrans();
        QVERIFY(inserted);
        // If taken is 5, the rival row 902 keeps 5 and the writer's row 901 ends with 6.
        QCOMPARE(rows(QStringLiteral("SELECT OsobniCislo, ID FROM PracovniPomer WHERE OsobniCislo IN ('901', '902') "
                                     "ORDER BY OsobniCislo")),
            (QStringList { QStringLiteral("901|%1").arg(taken + 1), QStringLiteral("902|%1").arg(taken) }));
    }

    // The writers' statements on the server's engine.
    void assignmentOnTheServer()
    {
        m_f->membership(kPrepaid, 21, QStringLiteral("B"), QDate(2024, 1, 1));
        m_m->assignDivision(keyOf(kPrepaid), 21, QStringLiteral("A"), day(2024, 3, 1));
        // The new division from 1 March closes the old one on the day before, 29 February in the
        // leap year 2024; "-" is an open end.
        QCOMPARE(rows(QStringLiteral("SELECT Rozdeleni, PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE "
                                     "KodTypuRozdeleni = 21 ORDER BY PlatnostOd")),
            (QStringList { "B|2024-01-01|2024-02-29", "A|2024-03-01|-" }));
        m_m->writePerson(QStringLiteral("9901019999"), QStringLiteral("Čermák"), QString(), QString(), QString(),
            QString(), QString(), 0, {}, QString(), QStringLiteral("čaj"), QString(), QString(), QString());
        QCOMPARE(rows(QStringLiteral("SELECT Prijmeni, PortalisPassword FROM Osoba WHERE RC = '9901019999'")),
            QStringList { QStringLiteral("Čermák|10D414A") });
    }
};

QTEST_GUILESS_MAIN(TestPayrollWritersFirebird)

#include "tst_payroll_writers_firebird.moc"
