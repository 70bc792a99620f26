// The payroll import from a table or query of another database: columns
// and their defaults, the query forms and what is refused, data link files,
// the stored connection text and aborts.

#include "PayrollImportFixture.h"

#include "client/core/PayrollConnectionString.h"

#include <QSqlDatabase>

using namespace payrollimport;

class TestPayrollImportSource : public PayrollImportTest {
    Q_OBJECT

    QString m_source;

    // The text names the Jet provider although the file behind it is made with SQLite. The import
    // and sourceRows both connect through this same text.
    QString sourceText() const { return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + m_source; }
    // The source database, made by plain SQL so that nothing of ours shapes it.
    void source(const QStringList& statements)
    {
        // Sets the path that sourceText builds on, so a case calls source before defineSource.
        m_source = m_dir->filePath(QStringLiteral("zdroj.db"));
        {
            // The inner block ends the life of db and q before removeDatabase is called; Qt
            // requires that no object still uses the connection by then.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("payroll_source"));
            db.setDatabaseName(m_source);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // A failing statement leaves this method, not the calling case, and prints the
            // statement along with the error.
            for (const QString& s : statements)
                QVERIFY2(q.exec(s), qPrintable(s + QLatin1Char(' ') + q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("payroll_source"));
    }
    QStringList sourceRows(const QString& sql)
    {
        // Opens a connection of its own, so a case can look into the source after the import has
        // finished with it.
        TADOConnection s;
        s.setConnectionString(sourceText());
        s.Open();
        return rowsOf(&s, sql);
    }
    void defineSource(const QString& tableName, std::initializer_list<std::pair<const char*, QVariant>> more = {})
    {
        // Must come first, as it creates the container the next lines write to. The three keys set
        // afterwards win over the same keys in `more`.
        define(more);
        m_def->currentSetInteger(QStringLiteral("ImportType"), 1, true);
        m_def->currentSetString(QStringLiteral("ConnectionString"), sourceText(), true);
        m_def->currentSetString(QStringLiteral("TableName"), tableName, true);
    }
    QStringList employments(const QString& columns = QStringLiteral("RC, OsobniCislo, DatumNastupu"))
    {
        // The employment numbers in these sources begin with 6, which keeps any other rows of the
        // canteen database out of the comparison.
        return rows(QStringLiteral("SELECT ") + columns
            + QStringLiteral(" FROM PracovniPomer WHERE OsobniCislo LIKE '6%' ORDER BY OsobniCislo"));
    }
    void minimalSource()
    {
        // Holds no more than the five columns the import is given here for a person and an
        // employment. Table y with its one row is there to show whether a statement smuggled into
        // the table name was carried out.
        source({ QStringLiteral("CREATE TABLE zamestnanci (rc VARCHAR(15), prijmeni VARCHAR(30), jmeno VARCHAR(30), "
                                "osobniCislo VARCHAR(15), datumNastupu DATE)"),
            QStringLiteral("INSERT INTO zamestnanci VALUES ('8101010001', 'Malá', 'Eva', '601', '2024-02-01 00:00:00')"),
            QStringLiteral("INSERT INTO zamestnanci VALUES ('8102020002', 'Velký', 'Jan', '602', '2024-03-01 00:00:00')"),
            QStringLiteral("CREATE TABLE y (a INTEGER)"), QStringLiteral("INSERT INTO y VALUES (1)") });
    }

private Q_SLOTS:
    // Covers columns that do not exist in the source: the trial period becomes 3, the employee
    // flag 1, the type HPP and the wage type 0, while PoradoveCisloPP and the date of leaving stay
    // null. A column that exists but holds null is treated differently, as the next case shows.
    void defaultsOfMissingColumns()
    {
        minimalSource();
        defineSource(QStringLiteral("zamestnanci"));
        runImport();
        QCOMPARE(log(), QStringList());
        QCOMPARE(m_n->agentResult(), 0);
        QCOMPARE(rows(QStringLiteral("SELECT RC, Prijmeni, Jmeno FROM Osoba WHERE RC LIKE '810%' ORDER BY RC")),
            (QStringList { QStringLiteral("8101010001|Malá|Eva"), QStringLiteral("8102020002|Velký|Jan") }));
        QCOMPARE(employments(QStringLiteral("OsobniCislo, DatumNastupu, ZkusebniDoba, Zamestnanec, "
                                            "TypPracovnihoPomeru, typMzdy, PoradoveCisloPP, DatumUkonceni")),
            (QStringList { QStringLiteral("601|2024-02-01|3|1|HPP|0|-|-"),
                QStringLiteral("602|2024-03-01|3|1|HPP|0|-|-") }));
    }

    // Row 601 fills nearly all columns and row 602 leaves most of them null. With the column
    // present the defaults do not apply: an empty type stays empty and a null one stays null,
    // instead of HPP, and a null Zamestnanec or ZkusebniDoba gives 0 instead of 1 or 3.
    void columnsThatArePresent()
    {
        // The column names are in mixed case, PRIJMENI beside Jmeno, and are expected to be found
        // all the same.
        source({ QStringLiteral(
                     "CREATE TABLE lide (RC VARCHAR(15), PRIJMENI VARCHAR(30), Jmeno VARCHAR(30), poznamka VARCHAR(50), "
                     "PortalisGroup VARCHAR(10), osobniCislo VARCHAR(15), datumNastupu DATE, datumVystupu DATE, "
                     "zamestnanec INTEGER, ZkusebniDoba INTEGER, TypPracovnihoPomeru VARCHAR(10), poradoveCisloPP "
                     "INTEGER, stredisko VARCHAR(10), strediskoPopis VARCHAR(30), strediskoPlatnostOd DATE, kategorie "
                     "VARCHAR(10), kategoriePopis VARCHAR(30), kategoriePlatnostOd DATE, kodKarty VARCHAR(20), oznaceniKarty VARCHAR(20), "
                     "datumPrideleniKarty DATE)"),
            QStringLiteral("INSERT INTO lide VALUES ('8101010001', 'Malá', 'Eva', 'pozn', 'G1', '601', "
                           "'2024-02-01 00:00:00', '2024-12-31 00:00:00', 2, 0, '', 4, 'S1', 'Středisko', NULL, "
                           "'K1', 'Kat', '2024-05-01 00:00:00', 'C601', NULL, NULL)"),
            QStringLiteral("INSERT INTO lide VALUES ('8102020002', 'Velký', 'Jan', NULL, '', '602', "
                           "'2024-03-01 00:00:00', NULL, NULL, NULL, NULL, NULL, '', NULL, NULL, NULL, NULL, NULL, "
                           "NULL, NULL, NULL)") });
        // The three switches let centres, categories and cards through; the rows checked below
        // depend on them.
        defineSource(QStringLiteral("lide"), { { "ImpCentres", true }, { "ImpCategories", true }, { "ImpIDMediums", true } });
        runImport();
        // Joined into one text so that a failure prints the whole log, not just a difference in
        // size.
        QCOMPARE(log().join(QLatin1Char('\n')), QString());
        // PortalisGroup ends up in SkupinaPT. The empty text given for 602 is stored as null.
        QCOMPARE(rows(QStringLiteral("SELECT RC, Poznamka, SkupinaPT FROM Osoba WHERE RC LIKE '810%' ORDER BY RC")),
            (QStringList { QStringLiteral("8101010001|pozn|G1"), QStringLiteral("8102020002|-|-") }));
        // a group only for the row that names one
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM SkupinaUzivateluPT")), QStringList { QStringLiteral("G1") });
        // an empty employment type stays empty; nulls give 0
        QCOMPARE(employments(QStringLiteral("OsobniCislo, DatumUkonceni, Zamestnanec, ZkusebniDoba, "
                                            "TypPracovnihoPomeru, PoradoveCisloPP")),
            (QStringList { QStringLiteral("601|2024-12-31|2|0||4"), QStringLiteral("602|-|0|0|-|0") }));
        // each membership from its own start, null ones from the date of entry
        QCOMPARE(rows(QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, PlatnostOd FROM RozdeleniOsob WHERE "
                                     "OsobniCislo = '601' ORDER BY KodTypuRozdeleni")),
            (QStringList { QStringLiteral("1|S1|2024-02-01"), QStringLiteral("3|K1|2024-05-01") }));
        // The card's label and date are null in the source, so the label is taken from the code
        // and the date from the date of entry.
        QCOMPARE(rows(QStringLiteral("SELECT Kod, OznaceniMedia, DatumPorizeni FROM Karta WHERE Kod = 'C601'")),
            QStringList { QStringLiteral("C601|C601|2024-02-01") });
        QCOMPARE(rows(QStringLiteral("SELECT OsobniCislo, DatumPrideleni FROM PrirazeniKarty WHERE KodKarty = 'C601'")),
            QStringList { QStringLiteral("601|2024-02-01") });
    }

    // An empty list of expected employments marks a text that must be refused; queryForms then
    // checks the log in place of the imported rows.
    void queryForms_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QStringList>("imported");
        // The condition must take effect as well: 602 alone is expected, not both employees.
        QTest::newRow("select in lower case")
            << "select * from zamestnanci where osobniCislo = '602'" << QStringList { QStringLiteral("602") };
        QTest::newRow("a plain table name") << "zamestnanci" << QStringList { QStringLiteral("601"), QStringLiteral("602") };
        QTest::newRow("a quoted table name") << "\"zamestnanci\"" << QStringList { QStringLiteral("601"), QStringLiteral("602") };
        // "main" is SQLite's own name for the opened database, so this is the same table with a
        // qualifier.
        QTest::newRow("a qualified table name") << "main.zamestnanci" << QStringList { QStringLiteral("601"), QStringLiteral("602") };
        // Table x does not exist but y does, so a second statement, if carried out, would empty y.
        QTest::newRow("a statement after a table name") << "x; delete from y" << QStringList();
        QTest::newRow("a statement after a query") << "SELECT * FROM zamestnanci; DELETE FROM y" << QStringList();
        // No semicolon here: a condition is accepted after a select, not after a bare table name.
        QTest::newRow("a table name and a condition") << "zamestnanci where 1 = 1" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }
    void queryForms()
    {
        QFETCH(QString, tableName);
        QFETCH(QStringList, imported);
        minimalSource();
        defineSource(tableName);
        runImport();
        // Compared first for both outcomes, so a refused text must also leave no employment
        // behind.
        QCOMPARE(employments(QStringLiteral("OsobniCislo")), imported);
        if (imported.isEmpty()) {
            QCOMPARE(m_n->agentResult(), 1);
            const QStringList l = log();
            // A refusal is reported once for the whole import: a heading, the reason and an empty
            // entry.
            QCOMPARE(l.size(), 3);
            QCOMPARE(l[0], QStringLiteral("Chyby při importu dat!"));
            QCOMPARE(l[2], QString());
        } else {
            QCOMPARE(log(), QStringList());
        }
        // Checked for accepted texts too: whatever was given, y keeps its single row.
        QCOMPARE(sourceRows(QStringLiteral("SELECT COUNT(*) FROM y")), QStringList { QStringLiteral("1") });
    }

    // The source lacks jmeno. Unlike the optional columns it has no default, so each record fails
    // by itself and the import goes on to the next one.
    void missingRequiredColumn()
    {
        source({ QStringLiteral("CREATE TABLE t (rc VARCHAR(15), prijmeni VARCHAR(30), osobniCislo VARCHAR(15), "
                                "datumNastupu DATE)"),
            QStringLiteral("INSERT INTO t VALUES ('8101010001', 'Malá', '601', '2024-02-01 00:00:00')"),
            QStringLiteral("INSERT INTO t VALUES ('8102020002', 'Velký', '602', '2024-03-01 00:00:00')") });
        defineSource(QStringLiteral("t"));
        runImport();
        QCOMPARE(m_n->agentResult(), 1);
        const QStringList l = log();
        // Two records with four entries each: a heading, the person, the reason and an empty
        // entry.
        QCOMPARE(l.size(), 8);
        QCOMPARE(l[0], QStringLiteral("Chyba při importu záznamu!"));
        // The heading's name part comes from prijmeni, which is still readable when jmeno is not.
        QCOMPARE(l[1], QStringLiteral("RČ: 8101010001  Jméno:  Malá"));
        // The message must name the missing column as well as the step that failed.
        QVERIFY2(l[2].startsWith(QStringLiteral("Chyba při načítání údajů osoby.")) && l[2].contains(QLatin1String("jmeno")),
            qPrintable(l[2]));
        QCOMPARE(l[3], QString());
        QCOMPARE(l[4], QStringLiteral("Chyba při importu záznamu!"));
        QCOMPARE(l[5], QStringLiteral("RČ: 8102020002  Jméno:  Velký"));
        // The failure is in the person step, so no person is stored, in contrast to a text line
        // that fails at its date of entry.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC LIKE '810%'")), QStringList { QStringLiteral("0") });
    }

    void unopenableSources_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::newRow("a missing file") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/zdroj.db";
        QTest::newRow("a missing data link") << "FILE NAME=/nonexistent/zdroj.udl";
    }
    void unopenableSources()
    {
        QFETCH(QString, connection);
        // A readable source exists, so the connection text set below is the sole reason for the
        // failure.
        minimalSource();
        defineSource(QStringLiteral("zamestnanci"));
        // Set after defineSource, which writes the working text under the same key.
        m_def->currentSetString(QStringLiteral("ConnectionString"), connection, true);
        runImport();
        QCOMPARE(m_n->agentResult(), 1);
        const QStringList l = log();
        // One group of three entries for the import as a whole, because no record was reached.
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0], QStringLiteral("Chyby při importu dat!"));
        QVERIFY(!l[1].isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/zdroj.db")));
    }

    void dataLinkFile_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-16 with a mark") << true;
        QTest::newRow("code page 1250") << false;
    }
    void dataLinkFile()
    {
        QFETCH(bool, utf16);
        minimalSource();
        // As the data link editor writes it.
        const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
            + sourceText() + QStringLiteral("\r\n");
        QByteArray bytes;
        if (utf16) {
            bytes = QByteArray("\xFF\xFE", 2);
            // Low byte first, as the mark FF FE announces.
            for (QChar ch : text)
                bytes += char(ch.unicode() & 0xFF), bytes += char(ch.unicode() >> 8);
        } else {
            bytes = ToCP1250(text);
        }
        const QString link = m_dir->filePath(QStringLiteral("mzdy.udl"));
        QFile f(link);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        defineSource(QStringLiteral("zamestnanci"));
        // The definition now holds a pointer to the file, and the real connection text has to be
        // read from there.
        m_def->currentSetString(QStringLiteral("ConnectionString"), QStringLiteral("FILE NAME=") + link, true);
        runImport();
        QCOMPARE(log(), QStringList());
        QCOMPARE(employments(QStringLiteral("OsobniCislo")), (QStringList { QStringLiteral("601"), QStringLiteral("602") }));
    }

    // One definition is run twice: with another key it must import nothing, with the key it was
    // written with it must import both employees. The failed first run therefore must not change
    // the stored text.
    void encryptedConnectionString()
    {
        minimalSource();
        defineSource(QStringLiteral("zamestnanci"));
        // Replaces the plain text that defineSource stored under ConnectionString.
        PayrollConnectionString::write(*m_def, sourceText(), QStringLiteral("klic agenta"));
        QVERIFY(m_def->currentGetStringDefault(QStringLiteral("ConnectionString"), QString()) != sourceText());
        runImport(nullptr, QStringLiteral("jiny klic"));
        // value(0) gives an empty text for an empty log, so the comparison fails properly instead
        // of reading past the end of the list.
        QCOMPARE(log().value(0), QStringLiteral("Chyby při importu dat!"));
        QCOMPARE(employments(QStringLiteral("OsobniCislo")), QStringList());
        runImport(nullptr, QStringLiteral("klic agenta"));
        QCOMPARE(log(), QStringList());
        QCOMPARE(employments(QStringLiteral("OsobniCislo")), (QStringList { QStringLiteral("601"), QStringLiteral("602") }));
    }

    // The abort arrives in the middle of record 2 of 3. That record is still completed, with its
    // employment, and record 3 is not begun.
    void abortAfterTheCurrentRecord()
    {
        source({ QStringLiteral("CREATE TABLE t (rc VARCHAR(15), prijmeni VARCHAR(30), jmeno VARCHAR(30), "
                                "osobniCislo VARCHAR(15), datumNastupu DATE)"),
            QStringLiteral("INSERT INTO t VALUES ('8101010001', 'A', 'a', '601', '2024-02-01 00:00:00')"),
            QStringLiteral("INSERT INTO t VALUES ('8102020002', 'B', 'b', '602', '2024-02-01 00:00:00')"),
            QStringLiteral("INSERT INTO t VALUES ('8103030003', 'C', 'c', '603', '2024-02-01 00:00:00')") });
        // Sorted, so that row 2 in the seam is certain to be employee 602.
        defineSource(QStringLiteral("select * from t order by osobniCislo"));
        // Fires at the person step, before the employment of the same record is stored; finding
        // 602 afterwards shows that the abort waits for the end of the record.
        TManagerImportuZMezd::SetImportSeam([this](const QString& point, int row) {
            if (point == QLatin1String("person") && row == 2)
                m_n->abortAgent();
        });
        runImport();
        // the record in hand is finished whole
        QCOMPARE(employments(QStringLiteral("OsobniCislo")), (QStringList { QStringLiteral("601"), QStringLiteral("602") }));
        // The person is checked too, since an aborted record could have left a person without an
        // employment.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM Osoba WHERE RC = '8103030003'")), QStringList { QStringLiteral("0") });
    }
};

QTEST_MAIN(TestPayrollImportSource)
#include "tst_payroll_import_source.moc"
