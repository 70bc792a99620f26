// Checks of bank account numbers and IBANs, and the bank tables of the
// canteen database on SQLite and Firebird.

#include "domain/accounting/BankAccountNumber.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

namespace {

// Serves two purposes: the tables that must exist in the end, and the ones taken out of the
// structure to imitate a database from before the upgrade. A table added here is therefore covered
// by both tests.
const QStringList kBankTables = QStringLiteral("BankovniUcet ZpusobPlatbyStravneho FiremniUcet Banka KonstantniSymbol "
                                               "PouzityExportDoBanky S_TypExportuDoBanky S_TypBankovnihoUctu S_ZpusobPlatby")
                                    .split(QLatin1Char(' '));

// Has 24 characters without the blanks. After the country and check digits come the bank code
// 0800, the prefix 000019 and the number 2000145399, the same account that the Czech check accepts
// as 19-2000145399.
const QString kIban = QStringLiteral("CZ65 0800 0000 1920 0014 5399");

} // namespace

// Tests the text functions without a database. In the two checks an empty reason means that the
// number passes; otherwise the expected message is the input text exactly as given, followed by
// the reason.
class TestBankNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void czechAccountNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // empty: the number passes

        const QString modNumber = QStringLiteral(" - chybná kontrola MODULO 11 (druhá část účtu)");
        const QString modPrefix = QStringLiteral(" - chybná kontrola MODULO 11 (první část účtu)");
        const QString notNumeric = QStringLiteral(" - obsahuje nečíselný znak");
        // Counted from the right, the digits are weighted 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 and the
        // sum must be divisible by 11. The prefix 123 gives 3 + 4 + 4 = 11 and the number 1230
        // gives 0 + 6 + 8 + 8 = 22. With 1231 the sum is 23, which fails.
        QTest::newRow("prefix and number") << "123-1230" << QString();
        QTest::newRow("known account") << "19-2000145399" << QString();
        QTest::newRow("blank instead of hyphen") << "19 2000145399" << QString();
        // Without a hyphen the last ten digits are the number and the rest is the prefix, here 19
        // and 2000145399.
        QTest::newRow("no separator") << "192000145399" << QString();
        QTest::newRow("zeros") << "0000000000" << QString();
        // No account number at all is accepted; the check does not make the field required.
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("number fails") << "123-1231" << modNumber;
        QTest::newRow("prefix fails") << "1-1230" << modPrefix;
        // When both parts fail, only the number is reported. The twelve digits below, split into
        // 12 and 3456789012, are the same case.
        QTest::newRow("both fail") << "7-1231" << modNumber;
        QTest::newRow("prefix too long") << "1234567-1230" << " - první část účtu obsahuje více než 6 čísel";
        QTest::newRow("number too long") << "12-12345678901" << " - druhá část účtu obsahuje více než 10 čísel";
        QTest::newRow("twelve digits") << "123456789012" << modNumber;
        QTest::newRow("letter in prefix") << "12a-1230" << notNumeric;
        // The prefix 1 alone would fail the modulo check, but a wrong character anywhere is
        // reported first.
        QTest::newRow("letter in number after failed prefix") << "1-12b0" << notNumeric;
        // Unicode counts these characters as digits, so a test with QChar::isDigit would let them
        // through. Only 0 to 9 are allowed.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662\u0663-1230") << notNumeric;
    }
    void czechAccountNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // A number that passes must leave the message untouched, which an empty starting value
        // could not show.
        QString message = QStringLiteral("before");
        const bool ok = CheckCzechAccountNumber(text, message);
        QCOMPARE(ok, reason.isEmpty());
        QCOMPARE(message, reason.isEmpty() ? QStringLiteral("before") : text + reason);
    }

    // Blanks, hyphens and both slashes are dropped and the case is ignored before the check. What
    // remains must have at most 34 characters and leave remainder 1 when divided by 97, with the
    // first four characters moved to the end and letters read as 10 to 35.
    void iban_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");

        const QString format = QStringLiteral(" - chybná kontrola formátu IBAN");
        QTest::newRow("grouped") << kIban << QString();
        QTest::newRow("lower case") << kIban.toLower() << QString();
        QTest::newRow("hyphens") << QString(kIban).replace(QLatin1Char(' '), QLatin1Char('-')) << QString();
        QTest::newRow("slashes") << QString(kIban).replace(QLatin1Char(' '), QLatin1Char('/')) << QString();
        QTest::newRow("backslashes") << QString(kIban).replace(QLatin1Char(' '), QLatin1Char('\\')) << QString();
        QTest::newRow("british") << "GB82 WEST 1234 5698 7654 32" << QString();
        QTest::newRow("last digit changed") << "CZ65 0800 0000 1920 0014 5398" << format;
        QTest::newRow("check digits changed") << "CZ56 0800 0000 1920 0014 5399" << format;
        // The length is counted without blanks: 24 + 10 = 34 is still allowed, so the refusal
        // comes from the remainder. One more zero, in the last row, changes the reason to the
        // length.
        QTest::newRow("34 characters") << kIban + QStringLiteral("0000000000") << format;
        QTest::newRow("dot inside") << "CZ65 0800 0000.1920 0014 5399" << format;
        QTest::newRow("letter before the country") << QString::fromUtf8("Č") + kIban << format;
        QTest::newRow("one digit") << "1" << format;
        // 98 divided by 97 leaves 1, and so does the single digit 1 above. The arithmetic alone
        // would accept both, so the country code has to be checked separately.
        QTest::newRow("remainder one without a country") << "98" << format;
        QTest::newRow("35 characters") << kIban + QStringLiteral("00000000000")
                                       << " - číslo ve formátu IBAN obsahuje více než 34 znaků";
    }
    void iban()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QString message = QStringLiteral("before");
        const bool ok = CheckIBAN(text, message);
        QCOMPARE(ok, reason.isEmpty());
        QCOMPARE(message, reason.isEmpty() ? QStringLiteral("before") : text + reason);
    }

    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("number");
        QTest::newRow("hyphen") << "123-1230" << "123" << "1230";
        QTest::newRow("hyphens removed") << "12-34" << "12" << "34";
        QTest::newRow("ten at most") << "1234567890" << "" << "1234567890";
        // The blank is removed, not treated as a separator. The twelve digits left are cut before
        // the last ten, which moves the 2 into the prefix.
        QTest::newRow("thirteen with a blank") << "1 23456789012" << "12" << "3456789012";
        QTest::newRow("slash and backslash") << "1/2\\3-45" << "123" << "45";
    }
    void split()
    {
        QFETCH(QString, text);
        // Both outputs start filled, so the row with an empty prefix proves that it is cleared.
        QString prefix = QStringLiteral("x"), number = QStringLiteral("y");
        SplitAccountNumber(text, prefix, number);
        QTEST(prefix, "prefix");
        QTEST(number, "number");
    }
};

// Reaches the bank tables in two ways, through a new database and through an upgrade, and holds
// both to the same checks in verifyTables(). The database is local to each test, so c is valid
// only while that test runs and is set again by the next one.
class TestBankTables : public QObject {
    Q_OBJECT
public:
    explicit TestBankTables(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    TADOConnection* c = nullptr;

    // Puts a code table into one string, such as "0=a;1=b", so a missing, extra or changed row
    // fails a single comparison. It relies on the code and the text being the first two columns. A
    // failed query gives an empty string.
    QString codes(const QString& table)
    {
        QStringList rows;
        QSqlQuery q(c->Database());
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return rows.join(QLatin1Char(';'));
    }
    // The RC is also used as the number in the ID of the working relation, so it must be numeric
    // and differ between persons. The personal number 7 and the entry date 1 January 2024 are what
    // the payment rows in verifyTables() refer to.
    void person(const QString& rc)
    {
        c->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES (?, 'Nováková')"), { rc });
        c->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, '7', ?, ?)"),
            { rc, QDate(2024, 1, 1), rc.toInt() });
    }
    // What a fresh database and an upgraded one both must have.
    void verifyTables()
    {
        for (const QString& t : kBankTables)
            QVERIFY2(hasTable(c, t), qPrintable(t));
        QCOMPARE(codes(QStringLiteral("S_TypBankovnihoUctu")), QStringLiteral("0=Účet organizace;1=Účet zaměstnance"));
        QCOMPARE(codes(QStringLiteral("S_ZpusobPlatby")),
            QStringLiteral("1=Bankovním převodem;2=Poštovní poukázkou;7=Převodem na jiný bankovní účet"));

        // Keys and required columns.
        c->Execute(QStringLiteral("INSERT INTO KonstantniSymbol (kod, popis) VALUES ('0308', 'Platby za služby')"));
        QVERIFY(refused(c, QStringLiteral("INSERT INTO KonstantniSymbol (kod, popis) VALUES ('0308', 'Znovu')")));
        QVERIFY(refused(c, QStringLiteral("INSERT INTO KonstantniSymbol (kod) VALUES ('0379')")));
        // Each of these two statements leaves out one required column, hotovostniUcet here and
        // popis in the next. The complete row after them is accepted, which shows that the
        // refusals were not caused by the code P1.
        QVERIFY(refused(c, QStringLiteral("INSERT INTO FiremniUcet (kod, popis) VALUES ('P1', 'Pokladna')")));
        QVERIFY(refused(c, QStringLiteral("INSERT INTO FiremniUcet (kod, hotovostniUcet) VALUES ('P1', 1)")));
        c->Execute(QStringLiteral("INSERT INTO FiremniUcet (kod, hotovostniUcet, popis) VALUES ('P1', 1, 'Pokladna')"));
        c->Execute(QStringLiteral("INSERT INTO PouzityExportDoBanky (kod, PouzityTypExportu) VALUES ('0800', 'ABO')"));
        // The same kod is accepted with another export type, as the key is the pair of both. Only
        // the repeated pair is refused.
        c->Execute(QStringLiteral("INSERT INTO PouzityExportDoBanky (kod, PouzityTypExportu) VALUES ('0800', 'CSV')"));
        QVERIFY(refused(c, QStringLiteral("INSERT INTO PouzityExportDoBanky (kod, PouzityTypExportu) VALUES ('0800', 'ABO')")));

        // Accounts and payment methods belong to a person and a working relation.
        person(QStringLiteral("101"));
        c->Execute(QStringLiteral("INSERT INTO BankovniUcet (SerioveCislo, JmenoUctu, TypUctu, RC) VALUES (1, 'Stravné', 1, '101')"));
        // There is no person 999. The next statement names no person at all and is refused because
        // serial number 1 is taken.
        QVERIFY(refused(c, QStringLiteral("INSERT INTO BankovniUcet (SerioveCislo, TypUctu, RC) VALUES (2, 1, '999')")));
        QVERIFY(refused(c, QStringLiteral("INSERT INTO BankovniUcet (SerioveCislo, TypUctu) VALUES (1, 0)")));
        c->Execute(QStringLiteral("INSERT INTO ZpusobPlatbyStravneho (RC, OsobniCislo, DatumNastupu, PlatnostOd, ZpusobPlatby, "
                                  "SerioveCisloUctu) VALUES ('101', '7', ?, ?, 1, 1)"),
            { QDate(2024, 1, 1), QDate(2024, 1, 1) });
        // Personal number 8 has no working relation. The statement after it names the existing
        // one, but with a start of validity that is already stored for it.
        QVERIFY(refused(c,
            QStringLiteral("INSERT INTO ZpusobPlatbyStravneho (RC, OsobniCislo, DatumNastupu, PlatnostOd) VALUES ('101', '8', ?, ?)"),
            { QDate(2024, 1, 1), QDate(2024, 1, 1) }));
        QVERIFY(refused(c,
            QStringLiteral("INSERT INTO ZpusobPlatbyStravneho (RC, OsobniCislo, DatumNastupu, PlatnostOd) VALUES ('101', '7', ?, ?)"),
            { QDate(2024, 1, 1), QDate(2024, 1, 1) }));
        // A person deleted while accounts refer to it is refused; a changed RC
        // carries over to the account and, through the working relation, to
        // the payment methods.
        QVERIFY(refused(c, QStringLiteral("DELETE FROM Osoba WHERE RC = '101'")));
        c->Execute(QStringLiteral("UPDATE Osoba SET RC = '102' WHERE RC = '101'"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT RC FROM BankovniUcet WHERE SerioveCislo = 1")).toString(), QStringLiteral("102"));
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM ZpusobPlatbyStravneho WHERE RC = '102'")), 1);
    }

private Q_SLOTS:
    void freshDatabase()
    {
        TRefektaTestDatabase db(m_engine);
        c = db.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        verifyTables();
    }

    void upgradeFromThePreviousStamp()
    {
        TRefektaTestDatabase db(m_engine);
        // The structure as it was before the bank tables, with the earlier stamp. It has to
        // outlive the creation of the database, which gets only a plain pointer to it.
        const TGContainerPtr previous = structureWithout(kBankTables, previousStamp());
        c = db.createOrSkip(__FILE__, __LINE__, previous.get());
        if (!c)
            return;
        // Makes sure the tables are really missing; otherwise the checks after the upgrade would
        // prove nothing about it.
        for (const QString& t : kBankTables)
            QVERIFY2(!hasTable(c, t), qPrintable(t));
        // A row from before the upgrade, to see that restructuring keeps existing data. Its RC
        // differs from the one that verifyTables() inserts.
        person(QStringLiteral("201"));
        restructure(*c, *structureSource(), 2);
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE RC = '201'")), 1);
        verifyTables();
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestBankNumbers numbers;
    // The number checks need no database and run once, outside the loop over the engines. A
    // failure in any run makes the exit status nonzero.
    int status = QTest::qExec(&numbers, argc, argv);
    for (Engine engine : { Engine::SQLite, Engine::Firebird }) {
        TestBankTables tables(engine);
        status |= QTest::qExec(&tables, argc, argv);
    }
    return status;
}

#include "tst_bank_checks.moc"
