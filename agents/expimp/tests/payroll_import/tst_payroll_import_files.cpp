// The payroll import's text files on the canteen fixture: the employment
// file's steps, the person-group and payroll item files, missing files, the
// order of the files and the folder.

#include "PayrollImportFixture.h"

using namespace payrollimport;

// The log is checked by position. A failed line gives four entries: its number and file, its
// contents, the reason and an empty one. A file that cannot be loaded gives three: the file, the
// reason and an empty one. The expected sizes and indexes below follow from that.
class TestPayrollImportFiles : public PayrollImportTest {
    Q_OBJECT

    QString path(const QString& name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void employmentFile()
    {
        // The rows compared below show where the less obvious fields go: 19 to typMzdy, 23 to
        // uzivatelska1, 41 to SkupinaPT, 22 to the card's dates and 34 to the start of the
        // category.
        const QString full = fields({ { 1, "9001011234" }, { 2, "Čermák" }, { 3, "Petr" }, { 4, "Ing." },
                                        { 7, "1.2.1990" }, { 9, "501" }, { 10, "1.3.2024" }, { 12, "DPP" },
                                        { 14, "S1" }, { 15, "Středisko 1" }, { 19, "2" }, { 20, "K501" },
                                        { 22, "15.3.2024" }, { 23, "u1" }, { 32, "KAT1" }, { 33, "Kategorie 1" },
                                        { 34, "1.4.2024" }, { 41, "PT1" } },
            48);
        // Ends at field 11, the date of leaving. The fields after it do not exist at all, and the
        // line must still import, with HPP and wage type 0 as defaults.
        const QString shortLine = QStringLiteral("9102025678;Dvořák;;;;;;;502;1.3.2024;31.12.2024");
        // Field 10, the date of entry, is empty. The person step comes before the employment step,
        // so the person is stored and employment 503 is not.
        const QString noEntry = QStringLiteral("9203039999;Bez nástupu;;;;;;;503;");
        // The two blank dates differ in length on purpose of the check: field 22 has three blanks
        // and falls back to the date of entry, field 34 has two and fails. The quoted two blanks
        // in the message therefore point to field 34.
        const QString blanks = fields({ { 1, "9304041111" }, { 2, "Mezerová" }, { 9, "504" }, { 10, "1.5.2024" },
                                          { 20, "K504" }, { 22, "   " }, { 32, "KAT2" }, { 34, "  " } },
            48);
        writeFile(QStringLiteral("ppomer.txt"), { full, shortLine, QStringLiteral("   "), noEntry, blanks });
        // ImpOnlyPPomer keeps the other two files out of the run; being absent, they would
        // otherwise add three log entries each.
        define({ { "ImpCentres", true }, { "ImpIDMediums", true }, { "ImpCategories", true }, { "ImpOnlyPPomer", true } });
        runImport();

        // One failed line is enough for result 1, even though other lines were imported.
        QCOMPARE(m_n->agentResult(), 1);
        const QStringList l = log();
        // Two failed lines with four entries each.
        QCOMPARE(l.size(), 8);
        QCOMPARE(l[0], QStringLiteral("Chyba při zpracování řádku č.: 4 souboru: \"%1\" !").arg(path("ppomer.txt")));
        QCOMPARE(l[1], QStringLiteral("Obsah řádku: ") + noEntry);
        // Just the step's prefix is compared; the reason behind it is left open.
        QVERIFY2(l[2].startsWith(QStringLiteral("Chyba při načítání údajů pracovního poměru.'")), qPrintable(l[2]));
        QCOMPARE(l[3], QString());
        QCOMPARE(l[4], QStringLiteral("Chyba při zpracování řádku č.: 5 souboru: \"%1\" !").arg(path("ppomer.txt")));
        QCOMPARE(l[5], QStringLiteral("Obsah řádku: ") + blanks);
        // A date of blanks is read and fails, without a step's prefix.
        QVERIFY2(l[6].startsWith(QStringLiteral("'  '")), qPrintable(l[6]));
        QCOMPARE(l[7], QString());
        // The file is removed in spite of the failed lines, so a later run does not try them
        // again.
        QVERIFY(!exists(QStringLiteral("ppomer.txt")));

        QCOMPARE(rows(QStringLiteral("SELECT RC, Prijmeni, Jmeno, Titul, DatumNarozeni, uzivatelska1, SkupinaPT FROM "
                                     "Osoba WHERE RC IN ('9001011234', '9102025678', '9203039999', '9304041111') "
                                     "ORDER BY RC")),
            (QStringList { QStringLiteral("9001011234|Čermák|Petr|Ing.|1990-02-01|u1|PT1"),
                QStringLiteral("9102025678|Dvořák|-|-|-|-|-"),
                // the person of a row whose date of entry fails is kept
                QStringLiteral("9203039999|Bez nástupu|-|-|-|-|-"),
                QStringLiteral("9304041111|Mezerová|-|-|-|-|-") }));
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM SkupinaUzivateluPT")), QStringList { QStringLiteral("PT1") });
        // Employment 503 is missing, while 504 stays although its line fails later, on the
        // category date. No line gives values for Zamestnanec or ZkusebniDoba, so 1 and 3 are
        // defaults.
        QCOMPARE(rows(QStringLiteral("SELECT RC, OsobniCislo, DatumNastupu, DatumUkonceni, TypPracovnihoPomeru, "
                                     "typMzdy, Zamestnanec, ZkusebniDoba FROM PracovniPomer WHERE OsobniCislo IN "
                                     "('501', '502', '503', '504') ORDER BY OsobniCislo")),
            (QStringList { QStringLiteral("9001011234|501|2024-03-01|-|DPP|2|1|3"),
                QStringLiteral("9102025678|502|2024-03-01|2024-12-31|HPP|0|1|3"),
                QStringLiteral("9304041111|504|2024-05-01|-|HPP|0|1|3") }));
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM TypPracovnihoPomeru WHERE kod IN ('DPP', 'HPP') ORDER BY kod")),
            (QStringList { QStringLiteral("DPP"), QStringLiteral("HPP") }));
        // Kind 1 holds the centre from fields 14 and 15, kind 3 the category from 32 and 33. KAT2
        // is absent, because its line failed on the start date before the category was stored.
        QCOMPARE(rows(QStringLiteral("SELECT KodTypuRozdeleni, Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni IN (1, "
                                     "3) ORDER BY KodTypuRozdeleni, Kod")),
            (QStringList { QStringLiteral("1|S1|Středisko 1"), QStringLiteral("3|KAT1|Kategorie 1") }));
        // The centre has no start of its own in the line and takes the date of entry, 1 March. The
        // category takes field 34, 1 April.
        QCOMPARE(rows(QStringLiteral("SELECT KodTypuRozdeleni, Rozdeleni, OsobniCislo, PlatnostOd, PlatnostDo FROM "
                                     "RozdeleniOsob WHERE OsobniCislo IN ('501', '502', '503', '504') ORDER BY "
                                     "KodTypuRozdeleni")),
            (QStringList { QStringLiteral("1|S1|501|2024-03-01|-"), QStringLiteral("3|KAT1|501|2024-04-01|-") }));
        // The card code also fills Kod2 and OznaceniMedia. K504 is stored even though its line is
        // reported as failed.
        QCOMPARE(rows(QStringLiteral("SELECT Kod, Kod2, OznaceniMedia, DatumPorizeni FROM Karta WHERE Kod IN ('K501', "
                                     "'K504') ORDER BY Kod")),
            (QStringList { QStringLiteral("K501|K501|K501|2024-03-15"), QStringLiteral("K504|K504|K504|2024-05-01") }));
        // field 22 of blanks: the date of entry
        QCOMPARE(rows(QStringLiteral("SELECT KodKarty, OsobniCislo, DatumPrideleni, DatumVraceni FROM PrirazeniKarty "
                                     "WHERE KodKarty IN ('K501', 'K504') ORDER BY KodKarty")),
            (QStringList { QStringLiteral("K501|501|2024-03-15|-"), QStringLiteral("K504|504|2024-05-01|-") }));
        // no progress is left behind
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR_CONTEXT WHERE GContext = 'PayrollImport'")),
            QStringList { QStringLiteral("0") });
    }

    void groupAndPayrollItemFiles()
    {
        // With no keys beyond the folder, the import reads all three files.
        define({});
        // The person-group lines below refer to these two employments by person, number and date
        // of entry, so this file has to be imported first.
        writeFile(QStringLiteral("ppomer.txt"),
            { QStringLiteral("9001011234;Čermák;Petr;;;;;;501;1.3.2024"),
                QStringLiteral("9102025678;Dvořák;Jan;;;;;;502;1.3.2024") });
        // Fields 6 and 7 are the start and end of the membership: an empty end leaves it open, as
        // for 501. The group is named on two lines and must still be stored once.
        writeFile(QStringLiteral("skuposob.txt"),
            { QStringLiteral("SK1;Skupina 1;9001011234;501;1.3.2024;1.3.2024;"), QString(),
                QStringLiteral("SK1;Skupina 1;9102025678;502;1.3.2024;1.6.2024;30.6.2024") });
        writeFile(QStringLiteral("TypMzdPol.txt"), { QStringLiteral("M1;Mzda"), QString() });
        runImport();

        QCOMPARE(m_n->agentResult(), 1);
        const QStringList l = log();
        // Four entries are one failed line. The blank line in the payroll item file adds nothing
        // here, since it does not fail.
        QCOMPARE(l.size(), 4);
        // a blank line of the person-group file is read and fails
        QCOMPARE(l[0], QStringLiteral("Chyba při zpracování řádku č.: 2 souboru: \"%1\" !").arg(path("skuposob.txt")));
        QCOMPARE(l[1], QStringLiteral("Obsah řádku: "));
        QVERIFY(!l[2].isEmpty());
        QCOMPARE(l[3], QString());
        QCOMPARE(rows(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE KodTypuRozdeleni = 7")),
            QStringList { QStringLiteral("SK1|Skupina 1") });
        QCOMPARE(rows(QStringLiteral("SELECT OsobniCislo, PlatnostOd, PlatnostDo FROM RozdeleniOsob WHERE "
                                     "KodTypuRozdeleni = 7 AND Rozdeleni = 'SK1' ORDER BY OsobniCislo")),
            (QStringList { QStringLiteral("501|2024-03-01|-"), QStringLiteral("502|2024-06-01|2024-06-30") }));
        // a blank line of the payroll item file is an item without a code
        QCOMPARE(rows(QStringLiteral("SELECT kod, popis, MzdovaSekce, SystemovaPolozka, DruhMzdovePolozky FROM "
                                     "TypMzdovePolozky ORDER BY kod")),
            (QStringList { QStringLiteral("|-|1|0|0"), QStringLiteral("M1|Mzda|1|0|0") }));
        for (const char* name : { "ppomer.txt", "skuposob.txt", "TypMzdPol.txt" })
            QVERIFY2(!exists(QString::fromLatin1(name)), name);
    }

    // Three runs share one folder and one database, and each builds on what the one before left:
    // the payroll item file that the first run ignores is the one the second imports.
    void missingFilesAndOrder()
    {
        // Only the employment file with ImpOnlyPPomer: the others stay.
        define({ { "ImpOnlyPPomer", true } });
        writeFile(QStringLiteral("ppomer.txt"), { QStringLiteral("9001011234;Čermák;Petr;;;;;;501;1.3.2024") });
        writeFile(QStringLiteral("TypMzdPol.txt"), { QStringLiteral("M1;Mzda") });
        runImport();
        QCOMPARE(m_n->agentResult(), 0);
        QCOMPARE(log(), QStringList());
        QVERIFY(!exists(QStringLiteral("ppomer.txt")));
        QVERIFY(exists(QStringLiteral("TypMzdPol.txt")));
        // Zero here proves that M1, found after the next run, came from that run.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM TypMzdovePolozky")), QStringList { QStringLiteral("0") });

        // A missing file gives its three lines while the others run.
        define({});
        // The folder now holds this file and the TypMzdPol.txt left over from the first run;
        // skuposob.txt was never written.
        writeFile(QStringLiteral("ppomer.txt"), { QStringLiteral("9102025678;Dvořák;Jan;;;;;;502;1.3.2024") });
        runImport();
        QCOMPARE(m_n->agentResult(), 1);
        QStringList l = log();
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0], QStringLiteral("Chyba při načtení souboru: \"%1\" !").arg(path("skuposob.txt")));
        // The reason is checked for being there, not for its wording.
        QVERIFY(!l[1].isEmpty());
        QCOMPARE(l[2], QString());
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM TypMzdovePolozky")), QStringList { QStringLiteral("M1") });
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo = '502'")),
            QStringList { QStringLiteral("1") });
        QVERIFY(!exists(QStringLiteral("ppomer.txt")));
        QVERIFY(!exists(QStringLiteral("TypMzdPol.txt")));

        // Files are consumed: a second run reads none of them.
        runImport();
        QCOMPARE(m_n->agentResult(), 1);
        l = log();
        // Three missing files with three entries each.
        QCOMPARE(l.size(), 9);
        const char* const order[] = { "ppomer.txt", "skuposob.txt", "TypMzdPol.txt" };
        // Groups start at entries 0, 3 and 6, so comparing the names at 3 * i also fixes the order
        // in which the files are tried.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(l[3 * i], QStringLiteral("Chyba při načtení souboru: \"%1\" !").arg(path(QString::fromLatin1(order[i]))));
            QCOMPARE(l[3 * i + 2], QString());
        }
    }

    void emptyFolderIsTheCurrentOne()
    {
        // The current directory belongs to the whole process, so it is kept here for putting back.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // Overrides the folder that define sets first. writeFile still writes to m_dir, which is
        // now the current directory as well.
        define({ { "DestDir", QString() } });
        writeFile(QStringLiteral("ppomer.txt"), { QStringLiteral("9001011234;Čermák;Petr;;;;;;501;1.3.2024") });
        // Stops at field 6, without even an empty end field, and is expected to import like a line
        // that has one.
        writeFile(QStringLiteral("skuposob.txt"), { QStringLiteral("SK1;Skupina 1;9001011234;501;1.3.2024;1.3.2024") });
        writeFile(QStringLiteral("TypMzdPol.txt"), { QStringLiteral("M1;Mzda") });
        runImport();
        // Put back before the first comparison, because a failing QCOMPARE returns at once and
        // would leave later cases in a folder that is about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(log(), QStringList());
        QCOMPARE(m_n->agentResult(), 0);
        for (const char* name : { "ppomer.txt", "skuposob.txt", "TypMzdPol.txt" })
            QVERIFY2(!exists(QString::fromLatin1(name)), name);
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM RozdeleniOsob WHERE Rozdeleni = 'SK1'")),
            QStringList { QStringLiteral("1") });
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM TypMzdovePolozky")), QStringList { QStringLiteral("M1") });
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Č and Ž are encoded differently in each of the three rows, so a wrong guess of the
        // encoding shows in the names. The line has no line ending, which also covers a last line
        // without one.
        const QString line = QStringLiteral("9001011234;Čermák;Žofie;;;;;;501;1.3.2024");
        QTest::newRow("code page 1250") << ToCP1250(line);
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + line.toUtf8();
        // Low byte first, to match the mark FF FE: Č is U+010C and becomes 0C 01.
        QByteArray le("\xFF\xFE", 2);
        for (QChar ch : line)
            le += char(ch.unicode() & 0xFF), le += char(ch.unicode() >> 8);
        QTest::newRow("UTF-16 with a mark") << le;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        define({ { "ImpOnlyPPomer", true } });
        // Written by hand, since writeFile would encode the text as code page 1250.
        QFile f(path(QStringLiteral("ppomer.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before the run so that no bytes are still waiting in the buffer when the import
        // opens the file.
        f.close();
        runImport();
        QCOMPARE(log(), QStringList());
        QCOMPARE(rows(QStringLiteral("SELECT Prijmeni, Jmeno FROM Osoba WHERE RC = '9001011234'")),
            QStringList { QStringLiteral("Čermák|Žofie") });
    }

    // The abort is asked for during the first of three lines, and all three employments must be
    // there afterwards. The database source behaves otherwise: it stops after the record in hand.
    void abortIsNotLookedAt()
    {
        define({ { "ImpOnlyPPomer", true } });
        writeFile(QStringLiteral("ppomer.txt"),
            { QStringLiteral("9001011234;A;;;;;;;501;1.3.2024"), QStringLiteral("9102025678;B;;;;;;;502;1.3.2024"),
                QStringLiteral("9203039999;C;;;;;;;503;1.3.2024") });
        // The lambda reads m_n when it fires, not when it is set; by then runImport has created
        // the notificator of this run.
        TManagerImportuZMezd::SetImportSeam([this](const QString& point, int row) {
            if (point == QLatin1String("person") && row == 1)
                m_n->abortAgent();
        });
        runImport();
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer WHERE OsobniCislo IN ('501', '502', '503')")),
            QStringList { QStringLiteral("3") });
    }
};

// Supplies main for this test program. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestPayrollImportFiles)
#include "tst_payroll_import_files.moc"
