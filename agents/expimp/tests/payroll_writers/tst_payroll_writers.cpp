// The payroll import's writers on the canteen fixture: media, persons,
// employments, code lists, failures and the portal password.

#include "PayrollWritersFixture.h"

// Every test, and every data row, gets a new database through init and cleanup. The tests need
// that isolation because some drop tables, add triggers or count on code lists holding nothing but
// their own rows.
class TestPayrollWriters : public TPayrollWritersTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ensureCard inserts a missing card and leaves an existing one as it is.
    void media()
    {
        card(QStringLiteral("OLD"));
        c->Execute(QStringLiteral("UPDATE Karta SET DatumPorizeni = ? WHERE Kod = 'OLD'"),
            { c->bindValue(QDate(2020, 2, 2)) });
        // Read after OLD is inserted and before the writer runs, so NEW is expected to get this ID
        // and OLD has the one before it.
        const int next = m_f->nextId(QStringLiteral("Karta"), QStringLiteral("ID"));
        m_m->ensureCard(QStringLiteral("NEW"), QStringLiteral("Karta nová"), day(2024, 3, 1));
        m_m->ensureCard(QStringLiteral("OLD"), QStringLiteral("jiný"), day(2024, 3, 1));
        // NEW takes its code for Kod and Kod2, the given label and date, and Blokovana 0. OLD
        // keeps its own label and its 2020 date despite the different arguments; its Blokovana
        // stays NULL because card() does not set it.
        QCOMPARE(rows(QStringLiteral("SELECT Kod, Kod2, ID, OznaceniMedia, DatumPorizeni, Blokovana FROM Karta WHERE "
                                     "Kod IN ('NEW', 'OLD') ORDER BY Kod")),
            (QStringList { QStringLiteral("NEW|NEW|%1|Karta nová|2024-03-01|0").arg(next),
                QStringLiteral("OLD|OLD|%1|OLD|2020-02-02|-").arg(next - 1) }));
    }

    void persons()
    {
        const QString rc = kPrepaid.RC;
        c->Execute(QStringLiteral("UPDATE Osoba SET Jmeno = 'Jan', DatumNarozeni = ?, uzivatelska2 = 'u2' WHERE RC = ?"),
            { c->bindValue(QDate(1970, 1, 1)), rc });
        // Updating an existing person: empty strings and a zero birth date mean "not supplied" and
        // must not overwrite. Just the title and the first user field carry values, so Jan, 1
        // January 1970 and u2 survive.
        m_m->writePerson(rc, QString(), QString(), QStringLiteral("Ing."), QString(), QString(), QString(), 0,
            { QStringLiteral("u1"), QString() }, QString(), QString(), QString(), QString(), QString());
        QCOMPARE(rows(QStringLiteral("SELECT Prijmeni, Jmeno, Titul, DatumNarozeni, uzivatelska1, uzivatelska2 FROM "
                                     "Osoba WHERE RC = ?"),
                     { rc }),
            QStringList { QStringLiteral("-|Jan|Ing.|1970-01-01|u1|u2") });
        // An unknown RC leads to an insert instead. The portal password is stored encoded: "abc"
        // is upper-cased to "ABC" and written as the hex codes 41, 42, 43.
        m_m->writePerson(QStringLiteral("9901019999"), QStringLiteral("Nová"), QStringLiteral("Eva"), QString(),
            QString(), QString(), QString(), day(1999, 1, 1), {}, QStringLiteral("eva"), QStringLiteral("abc"),
            QStringLiteral("PT1"), QStringLiteral("eva@example.org"), QStringLiteral("EVA"));
        QCOMPARE(rows(QStringLiteral("SELECT Prijmeni, Jmeno, DatumNarozeni, PortalisLogin, PortalisPassword, "
                                     "SkupinaPT, eMail, UzivatelAD FROM Osoba WHERE RC = '9901019999'")),
            QStringList { QStringLiteral("Nová|Eva|1999-01-01|eva|414243|PT1|eva@example.org|EVA") });
    }

    // Three calls with the same person, number and start date: an insert, then two updates of that
    // one row, which keeps its ID throughout.
    void employments()
    {
        const int next = m_f->nextId(QStringLiteral("PracovniPomer"), QStringLiteral("ID"));
        // On insert the zero end date and the -1 order number are stored as NULL. The flags that
        // are not arguments get fixed starting values: MaOchrannouLhutu 1, the others in the list
        // 0.
        m_m->writeEmployment(kPrepaid.RC, QStringLiteral("201"), day(2024, 2, 1), 0, QStringLiteral("HPP"), 3, -1, 1, 3);
        QCOMPARE(rows(QStringLiteral("SELECT ID, typMzdy, MaOchrannouLhutu, PrihlasenNaOSSZ, PrihlasenNaZP, "
                                     "OdhlasenNaOSSZ, OdhlasenNaZP, StatutarniZastupce, ZmenaZamestnaniNastup, "
                                     "ZmenaZamestnaniVystup, ZamestnaniMR, DatumUkonceni, TypPracovnihoPomeru, "
                                     "PoradoveCisloPP, Zamestnanec, ZkusebniDoba FROM PracovniPomer WHERE OsobniCislo "
                                     "= '201'")),
            QStringList { QStringLiteral("%1|3|1|0|0|0|0|0|0|0|0|-|HPP|-|1|3").arg(next) });
        // The update changes the end, employment type, order number, Zamestnanec and ZkusebniDoba,
        // but typMzdy stays 3 although 9 is passed: it is written on insert and then left alone.
        m_m->writeEmployment(kPrepaid.RC, QStringLiteral("201"), day(2024, 2, 1), day(2024, 6, 30), QStringLiteral("DPP"),
            9, 2, 2, 0);
        QCOMPARE(rows(QStringLiteral("SELECT ID, typMzdy, DatumUkonceni, TypPracovnihoPomeru, PoradoveCisloPP, "
                                     "Zamestnanec, ZkusebniDoba FROM PracovniPomer WHERE OsobniCislo = '201'")),
            QStringList { QStringLiteral("%1|3|2024-06-30|DPP|2|2|0").arg(next) });
        // The two "empty" values differ on update: a zero end date clears the stored end, so an
        // ended employment reopens, while -1 keeps the order number 2. This is also unlike
        // writePerson, where a zero date leaves the column as it was.
        m_m->writeEmployment(kPrepaid.RC, QStringLiteral("201"), day(2024, 2, 1), 0, QStringLiteral("DPP"), 9, -1, 2, 0);
        QCOMPARE(rows(QStringLiteral("SELECT DatumUkonceni, PoradoveCisloPP FROM PracovniPomer WHERE OsobniCislo = "
                                     "'201'")),
            QStringList { QStringLiteral("-|2") });
    }

    // Each ensure method is called for a code that is missing and, for several lists, again for
    // one that exists. Queries without a WHERE clause also prove that no second row appeared.
    void codeLists()
    {
        m_m->ensureEmploymentType(QStringLiteral("HPP"));
        // Stands for a description edited by a user; the second ensure call must not reset it.
        c->Execute(QStringLiteral("UPDATE TypPracovnihoPomeru SET popis = 'hlavní' WHERE kod = 'HPP'"));
        m_m->ensureEmploymentType(QStringLiteral("HPP"));
        QCOMPARE(rows(QStringLiteral("SELECT kod, popis, ZahrnoutDoISPV, ZahrnoutDoISP FROM TypPracovnihoPomeru")),
            QStringList { QStringLiteral("HPP|hlavní|1|1") });
        m_m->ensurePortalGroup(QStringLiteral("PT1"));
        QCOMPARE(rows(QStringLiteral("SELECT kod, popis FROM SkupinaUzivateluPT")), QStringList { "PT1|PT1" });
        // A new calendar takes its code as its description and gets default settings, of which a
        // few are checked.
        m_m->ensureCalendar(QStringLiteral("K1"));
        m_m->ensureCalendar(QStringLiteral("K1"));
        QCOMPARE(rows(QStringLiteral("SELECT kod, popis, Aktivni, PouzitUpravuCasuOperace, PouzitZaokrouhleniOperace, "
                                     "ZaokrouhlovaniPrichodu, KracenyUvazekZakonem FROM Kalendar")),
            QStringList { "K1|K1|1|1|1|0|0" });
        // A new division gets its description and today's date, and an empty description in the
        // second call does not erase the first. J1 already exists in the fixture, so it receives
        // the new description but keeps its creation date of 2020-01-01.
        m_m->ensureDivision(8, QStringLiteral("J3"), QStringLiteral("Jídelna 3"));
        m_m->ensureDivision(8, QStringLiteral("J3"), QString());
        m_m->ensureDivision(8, QStringLiteral("J1"), QStringLiteral("Hlavní"));
        // Person groups live in the same Rozdeleni table as divisions, under type 7.
        m_m->ensurePersonGroup(QStringLiteral("S7"), QStringLiteral("Skupina"));
        QCOMPARE(rows(QStringLiteral("SELECT KodTypuRozdeleni, Kod, Popis, DatumVytvoreni FROM Rozdeleni WHERE Kod IN "
                                     "('J1', 'J3', 'S7') ORDER BY Kod")),
            (QStringList { "8|J1|Hlavní|2020-01-01", "8|J3|Jídelna 3|" + QDate::currentDate().toString(Qt::ISODate),
                "7|S7|Skupina|" + QDate::currentDate().toString(Qt::ISODate) }));
        m_m->ensurePayrollItemType(QStringLiteral("P1"), QStringLiteral("Stravné"), 1, 0, 0);
        // The item exists by now, so neither the empty description nor the fives may reach the
        // row. The expected popis is NULL, even though the first call passes a text.
        m_m->ensurePayrollItemType(QStringLiteral("P1"), QString(), 5, 5, 5);
        QCOMPARE(rows(QStringLiteral("SELECT kod, popis, DruhMzdovePolozky, SystemovaPolozka, MzdovaSekce, "
                                     "ZobrazitHodnotuVSekci, PouzitProZamestnance, PouzitProRozdeleni FROM "
                                     "TypMzdovePolozky")),
            QStringList { "P1|-|0|0|1|0|1|0" });
    }

    // Each writer has to turn a database error into an Exception whose message names the table,
    // and leave the shared query closed and usable.
    void failures()
    {
        c->Execute(QStringLiteral("DROP TABLE Kalendar"));
        // Stays empty if nothing is thrown, so the startsWith checks fail in that case too. It is
        // cleared before each attempt, otherwise an earlier message could be mistaken for a new
        // one.
        QString message;
        try {
            m_m->ensureCalendar(QStringLiteral("K1"));
        } catch (const Exception& e) {
            message = e.Message();
        }
        // The prefix is 49 characters long, up to and including the carriage return, so index 49
        // is the first character after it. Here the error text follows a lone "\r", whereas the
        // portal group message below has "\r\n". The size test comes first and keeps the index
        // within the string.
        QVERIFY2(message.startsWith(QStringLiteral("Chyba při vložení záznamu do tabulky: Kalendar !\r"))
                && message.size() > 50 && message[49] != QLatin1Char('\n'),
            qPrintable(message));
        QVERIFY(!m_q->Active());
        // The trigger lets the writer's lookup succeed and refuses just the insert, with a known
        // text that must reappear in the message.
        c->Execute(QStringLiteral("CREATE TRIGGER refuse_pt BEFORE INSERT ON SkupinaUzivateluPT BEGIN SELECT "
                                  "RAISE(ABORT, 'skupina odmítnuta'); END"));
        message.clear();
        try {
            m_m->ensurePortalGroup(QStringLiteral("PT1"));
        } catch (const Exception& e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("Chyba při vložení záznamu do tabulky: SkupinaUzivateluPT !\r\n"))
                && message.contains(QStringLiteral("skupina odmítnuta")),
            qPrintable(message));
        c->Execute(QStringLiteral("CREATE TRIGGER refuse_membership BEFORE INSERT ON RozdeleniOsob BEGIN SELECT "
                                  "RAISE(ABORT, 'členství odmítnuto'); END"));
        message.clear();
        try {
            m_m->assignDivision(keyOf(kPrepaid), 21, QStringLiteral("A"), day(2024, 3, 1));
        } catch (const Exception& e) {
            message = e.Message();
        }
        // Assignments report a failed write ("zápisu"), not a failed insert ("vložení") as the
        // code lists do.
        QVERIFY2(message.startsWith(QStringLiteral("Chyba při zápisu záznamu do tabulky: RozdeleniOsob !\r"))
                && message.contains(QStringLiteral("členství odmítnuto")),
            qPrintable(message));
        // The next writer works on the same query.
        m_m->ensureEmploymentType(QStringLiteral("HPP"));
        QCOMPARE(rows(QStringLiteral("SELECT kod FROM TypPracovnihoPomeru")), QStringList { "HPP" });
    }

    // An empty type column means that no PasswordType row is created at all.
    void passwords_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no row") << QString() << "abc" << "414243";
        QTest::newRow("Vel") << "Vel" << "abc" << "414243";
        // With md5 or SHA1 configured the password passes through unchanged, whatever the letter
        // case of the setting.
        QTest::newRow("md5 keeps") << "md5" << "abc" << "abc";
        QTest::newRow("SHA1 keeps") << "SHA1" << "x1" << "x1";
        // č is outside a to z, so it is not upper-cased and gives its own code 10D, without
        // padding to a fixed width; a and j become A and J, that is 41 and 4A.
        QTest::newRow("only a to z upper-cased") << QString() << "čaj" << "10D414A";
        QTest::newRow("empty") << QString() << "" << "";
    }
    void passwords()
    {
        QFETCH(QString, type);
        QFETCH(QString, password);
        QFETCH(QString, stored);
        // A null type is the "no row" case; the new database of each data row keeps these inserts
        // from meeting one another.
        if (!type.isNull())
            c->Execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES ('REFEKTA', 'PasswordType', ?)"),
                { type });
        QCOMPARE(m_m->encodePortalPassword(password), stored);
        // Read once per manager.
        c->Execute(QStringLiteral("DELETE FROM SYS_VAR WHERE Name = 'PasswordType'"));
        // With the setting gone, the md5 and SHA1 rows would now be hex-encoded if the manager
        // read it again; the other rows give the same result either way.
        QCOMPARE(m_m->encodePortalPassword(password), stored);
    }
};

QTEST_GUILESS_MAIN(TestPayrollWriters)

#include "tst_payroll_writers.moc"
