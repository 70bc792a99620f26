/*
 * Checks which employments the two diner lists hold and in what order, then the key that
 * identifies an employment and the registry through which an operation is opened by name.
 * listedOnTheDay loads two free-standing queries through the static NactiSeznamOsob, with no form
 * involved, while restrictionsNarrowBoth reads the queries of a shown form. The registry is shared
 * by the process, so what a test registers is removed after it.
 */
#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

using namespace manualbasetest;

class TestManualBaseLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The entry made in registeredByName holds references to local variables of that test, so it
    // must not outlive it.
    void cleanup() { FrameClassRegistry().clear(); }

    // -------------------------------------------------------------- the lists

    void listedOnTheDay()
    {
        Manual p;
        if (!p.open())
            return;
        // A membership that ends the day before the day.
        p.canteen->membership(kNew, 8, QStringLiteral("J1"), kNew.DatumNastupu, QDate(2024, 3, 9));
        // The same two queries are loaded again for every day below, so each load also has to
        // replace the rows of the previous one.
        TADOQuery byName(QStringLiteral("QL_Osoby")), byNumber(QStringLiteral("QL_Osoba_osc"));
        byName.setConnection(&p.c());
        byNumber.setConnection(&p.c());
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 3, 10));
        QStringList numbers = p.column(byNumber, QStringLiteral("osobniCislo"));
        // The membership of 990 ended on 9 March, so it is missing on the 10th and present on the
        // 9th below: the last day of a membership still counts.
        QCOMPARE(numbers, (QStringList { "101", "102", "105" }));
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 3, 9));
        QVERIFY(p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("990")));
        // An employment beginning after the day.
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2023, 12, 15));
        // On 15 December 2023 number 105 is missing because it begins on 1 January 2024, while 103
        // has not ended yet.
        QCOMPARE(p.column(byNumber, QStringLiteral("osobniCislo")), (QStringList { "101", "102", "103", "990" }));
        // Ended in mid-period: listed for the period, missing after its end.
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, 0);
        // Day 0 stands for the whole current period, here February 2024, so an employment with
        // only some days in it is listed.
        QVERIFY(p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("103")));
        TManualniOperaceForm::NactiSeznamOsob(byName, byNumber, EncodeDate(2024, 2, 20));
        QVERIFY(!p.column(byNumber, QStringLiteral("osobniCislo")).contains(QStringLiteral("103")));
        // The orders: by surname, first name, title; by personal number first.
        QStringList names = p.column(byName, QStringLiteral("prijmeni_jmeno"));
        // The expected order is the list's own content sorted again, so the check holds whichever
        // rows were loaded. QString compares by character codes here, not by the rules of a
        // language.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // The numbers are sorted as texts, which agrees with their numeric order only while they
        // have the same length.
        numbers = p.column(byNumber, QStringLiteral("osobniCislo"));
        sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(numbers, sorted);
    }

    // Without a restriction February lists 101, 102, 103 and 105; each row here states what is
    // left of these four.
    void restrictionsNarrowBoth_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("restriction");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("PracovniPomer") << "PracovniPomer"
                                       << "PracovniPomer.OsobniCislo <> '102'" << QStringList { "101", "103", "105" };
        QTest::newRow("Osoba") << "Osoba"
                               << "Osoba.Prijmeni <> 'Adámek'" << QStringList { "102", "103", "105" };
        // Only members of group A remain. An employment in group B drops out, and so does one that
        // belongs to no group.
        QTest::newRow("access groups") << "PristupovaSkupinaOsob"
                                       << "PristupovaSkupinaOsob.Kod = 'A'" << QStringList { "103", "105" };
    }
    void restrictionsNarrowBoth()
    {
        QFETCH(QString, table);
        QFETCH(QString, restriction);
        QFETCH(QStringList, listed);
        Manual p;
        if (!p.open())
            return;
        for (const char* group : { "A", "B" })
            p.canteen->insert(QStringLiteral("PristupovaSkupinaOsob"),
                { { "Kod", QString::fromLatin1(group) }, { "Popis", QString() } });
        // Ties an employment to a group by all three parts of its key, with a validity from 2020
        // that covers the period tested.
        auto member = [&](const char* group, const TEmployment& e) {
            p.canteen->insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
                { { "Kod", QString::fromLatin1(group) }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
                    { "DatumNastupu", e.DatumNastupu }, { "PlatnostOd", QDate(2020, 1, 1) } });
        };
        member("A", kEnded);
        member("A", kSecondNew);
        member("B", kPrepaid);
        // Set before the form is built, so the lists are already narrowed when it first loads
        // them.
        p.restrictedSecurity->restrictions.insert(table, restriction);
        std::unique_ptr<TTestOperace> f = p.form();
        QStringList byName = p.column(*f->QL_Osoby, QStringLiteral("osobniCislo"));
        // This query is ordered by name, so its numbers are sorted before the comparison. The
        // other one comes in the order of numbers and is compared as it stands.
        byName.sort();
        QCOMPARE(byName, listed);
        QCOMPARE(p.column(*f->QL_Osoba_osc, QStringLiteral("osobniCislo")), listed);
    }

    // ---------------------------------------------------------------- the key

    void keysApart()
    {
        // Simply joined, both pairs would read 8012; the key has to keep the border between the
        // person and the number.
        QVERIFY(ZamestnanecKey(QStringLiteral("80"), QStringLiteral("12"), 0)
            != ZamestnanecKey(QStringLiteral("801"), QStringLiteral("2"), 0));
        // The same person and number with another entry date is another employment, so the keys
        // must differ.
        QVERIFY(ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1))
            != ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 3, 1)));
        // The time of day is not part of the key.
        QCOMPARE(ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1) + 0.5),
            ZamestnanecKey(QStringLiteral("1"), QStringLiteral("7"), EncodeDate(2024, 1, 1)));
    }

    // ------------------------------------------------------------ the registry

    void registeredByName()
    {
        Manual p;
        if (!p.open())
            return;
        TManualniOperacePresets arrived;
        // The registered function only stores the presets it receives, which lets the test see how
        // the named arguments were translated.
        registerManualOperation(FrameClassRegistry(), QStringLiteral("TTestOperace"),
            [&](QWidget*, const TManualniOperacePresets& presets) {
                arrived = presets;
                return int(mrOk);
            });
        TModalEntry entry = FrameClassRegistry().modalEntry(QStringLiteral("TTestOperace"));
        QVERIFY(entry);
        // The dates go in as QDateTime values and must arrive as TDateTime; the remaining
        // arguments are matched to the presets by name.
        QVariantMap args { { "Datum", QDateTime(QDate(2024, 3, 5), QTime(0, 0)) }, { "RC", kPrepaid.RC },
            { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", QDateTime(kPrepaid.DatumNastupu, QTime(0, 0)) },
            { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 2 } };
        // The int returned by the registered function comes back through the entry as a variant.
        QCOMPARE(entry(nullptr, nullptr, args).toInt(), int(mrOk));
        QCOMPARE(DateOf(arrived.Datum), QDate(2024, 3, 5));
        QCOMPARE(arrived.RC, kPrepaid.RC);
        QCOMPARE(arrived.OsobniCislo, kPrepaid.OsobniCislo);
        QCOMPARE(DateOf(arrived.DatumNastupu), kPrepaid.DatumNastupu);
        QCOMPARE(arrived.TypDennihoJidla, QStringLiteral("OB"));
        QCOMPARE(arrived.CisloNabidky, 2);
        // Arguments that are not given must arrive as an empty text and a zero date, not as the
        // values left from the call before.
        QVariantMap empty;
        entry(nullptr, nullptr, empty);
        QCOMPARE(arrived.RC, QString());
        QCOMPARE(arrived.Datum, TDateTime(0));
    }
};

QTEST_MAIN(TestManualBaseLists)
#include "tst_manualbase_lists.moc"
