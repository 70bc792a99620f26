// A Firebird database as the payroll import's source.

#include "PayrollImportFixture.h"

#include "domain/testing/RefektaTestDatabase.h"

using namespace payrollimport;

class TestPayrollImportFirebird : public PayrollImportTest {
    Q_OBJECT

private Q_SLOTS:
    // Two databases take part: the canteen stays the SQLite one from init, and Firebird serves as
    // the source alone.
    void firebirdSource()
    {
        // Has to outlive runImport, which opens its own connection from this object's connection
        // text.
        TRefektaTestDatabase fb(Engine::Firebird);
        TADOConnection* s = fb.createOrSkip(__FILE__, __LINE__);
        // Without a connection the case ends here, before anything is created.
        if (!s)
            return;
        // Firebird stores unquoted names in upper case, so osobniCislo comes back as OSOBNICISLO
        // and the import must match columns regardless of case.
        s->Execute(QStringLiteral("CREATE TABLE MZDY_OSOBY (rc VARCHAR(15), prijmeni VARCHAR(30), jmeno VARCHAR(30), "
                                  "osobniCislo VARCHAR(15), datumNastupu DATE, typMzdy INTEGER)"));
        s->Execute(QStringLiteral("INSERT INTO MZDY_OSOBY VALUES ('8101010001', 'Čermák', 'Petr', '601', "
                                  "DATE '2024-02-01', 5)"));
        define({ { "ImportType", 1 } });
        // Added after define, which would otherwise replace the container.
        m_def->currentSetString(QStringLiteral("ConnectionString"), fb.connectionString(), true);
        m_def->currentSetString(QStringLiteral("TableName"), QStringLiteral("SELECT * FROM MZDY_OSOBY"), true);
        runImport();
        QCOMPARE(log(), QStringList());
        QCOMPARE(rows(QStringLiteral("SELECT Prijmeni, Jmeno FROM Osoba WHERE RC = '8101010001'")),
            QStringList { QStringLiteral("Čermák|Petr") });
        QCOMPARE(rows(QStringLiteral("SELECT OsobniCislo, DatumNastupu, typMzdy FROM PracovniPomer WHERE RC = "
                                     "'8101010001'")),
            QStringList { QStringLiteral("601|2024-02-01|5") });
    }
};

QTEST_MAIN(TestPayrollImportFirebird)
#include "tst_payroll_import_firebird.moc"
