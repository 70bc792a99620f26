/*
 * Runs the person subsidies browser against a database and checks what its monthly rows store when
 * they are added, edited or refused. Each test starts the fixture's program, picks a person with
 * choose(), works on the browser's own datasets and compares their fields, or the row read back
 * from the table as one text. Without a database the tests are skipped.
 */
#include "PersonSubsidiesFixture.h"

using namespace persontest;

class TestPersonSubsidiesMonthly : public QObject, PersonFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also after one that failed or was skipped, so
    // the next start() meets no program and an empty class registry.
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    void aNewMonthlyRow()
    {
        if (!start())
            QSKIP("no database");
        // The chosen person must have no row yet; otherwise the IsEmpty() check fails before
        // Append() is reached.
        p->c().Execute(QStringLiteral("DELETE FROM MesicniDotace"));
        auto b = make();
        choose(*b, kBilled);
        QCOMPARE(b->panelKind, TCSB_Dotace_PodleOsob::pkMonthly);
        QVERIFY(b->Q_MesicniDotace->IsEmpty());
        b->Q_MesicniDotace->Append();
        // Nothing has been typed yet, so the person's key, the period March 2024 and the three
        // zeros can only come from Append().
        QCOMPARE(b->Q_MesicniDotace->FieldByName(QStringLiteral("RC")).AsString(), kBilled.RC);
        QCOMPARE(b->Q_MesicniDotace->FieldByName(QStringLiteral("OsobniCislo")).AsString(), kBilled.OsobniCislo);
        QCOMPARE(DateOf(b->Q_MesicniDotace->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()),
            kBilled.DatumNastupu);
        QCOMPARE(DateOf(b->Q_MesicniDotace->FieldByName(QStringLiteral("Obdobi")).AsDateTime()), QDate(2024, 3, 1));
        QCOMPARE(b->Q_MesicniDotace->FieldByName(QStringLiteral("Pocet")).AsInteger(), 0);
        QCOMPARE(b->Q_MesicniDotace->FieldByName(QStringLiteral("Pocet_Puvodni")).AsInteger(), 0);
        QCOMPARE(b->Q_MesicniDotace->FieldByName(QStringLiteral("PouzitUpravenyNarok")).AsInteger(), 0);
        b->Q_MesicniDotace->FieldByName(QStringLiteral("Pocet")).setAsInteger(12);
        b->Q_MesicniDotace->Post();
        // The parts are Pocet, Pocet_Puvodni, PouzitUpravenyNarok, KdoUpravil, the date of
        // datumCasUpravy and Poznamka. Typing 12 leaves Pocet_Puvodni at 0.
        QCOMPARE(monthly(kBilled), QStringLiteral("12|0|0|EVA|2024-03-20|"));
    }

    void theStampsOfAMonthlyRow()
    {
        if (!start())
            QSKIP("no database");
        // Each case starts from 20|20|0 stamped JAN, 2 March. Pocet 18 or the flag 1 replaces the
        // stamp with EVA, 20 March; a note alone, or 20 written over 20, keeps it.
        const struct {
            const char* field;
            QVariant value;
            const char* stored;
        } cases[] = { { "Poznamka", QStringLiteral("x"), "20|20|0|JAN|2024-03-02|x" },
            { "Pocet", 18, "18|20|0|EVA|2024-03-20|" }, { "PouzitUpravenyNarok", 1, "20|20|1|EVA|2024-03-20|" },
            { "Pocet", 20, "20|20|0|JAN|2024-03-02|" } };
        auto b = make();
        for (const auto& c : cases) {
            p->c().Execute(QStringLiteral("DELETE FROM MesicniDotace"));
            p->canteen->insert(QStringLiteral("MesicniDotace"),
                { { "RC", kBilled.RC }, { "OsobniCislo", kBilled.OsobniCislo },
                    { "DatumNastupu", kBilled.DatumNastupu }, { "obdobi", QDate(2024, 3, 1) }, { "Pocet", 20 },
                    { "Pocet_Puvodni", 20 }, { "PouzitUpravenyNarok", 0 }, { "KdoUpravil", QStringLiteral("JAN") },
                    { "datumCasUpravy", QDateTime(QDate(2024, 3, 2), QTime(8, 0)) } });
            // The row was replaced by direct SQL, so the person is chosen again before the edit.
            choose(*b, kBilled);
            b->Q_MesicniDotace->Edit();
            b->Q_MesicniDotace->FieldByName(QString::fromLatin1(c.field)).setValue(c.value);
            b->Q_MesicniDotace->Post();
            QCOMPARE(monthly(kBilled), QString::fromLatin1(c.stored));
        }
        // The last case wrote 20 over 20. monthly() shows only a date, so the kept time of 8:00 is
        // compared here.
        QCOMPARE(QDateTimeFromDateTime(b->Q_MesicniDotace->FieldByName(QStringLiteral("datumCasUpravy")).AsDateTime()),
            QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
        choose(*b, kBilled);
        b->Q_MesicniDotace->Edit();
        b->Q_MesicniDotace->FieldByName(QStringLiteral("Pocet")).setAsInteger(7);
        b->Q_MesicniDotace->Post();
        // Going from 20 to 7 is a real change and brings the new stamp, with its time.
        QCOMPARE(QDateTimeFromDateTime(b->Q_MesicniDotace->FieldByName(QStringLiteral("datumCasUpravy")).AsDateTime()),
            QDateTime(kToday, QTime(10, 0)));
    }

    void aClosedPeriodTakesNoChange()
    {
        if (!start())
            QSKIP("no database");
        claim(kPrepaid, QDate(2024, 1, 15), 1);
        auto b = make();
        choose(*b, kPrepaid);
        choosePeriod(*b, QDate(2024, 1, 1));
        QCOMPARE(days(*b), QStringList { "15.1." });
        // The refusal comes from Edit() itself, so the dataset stays in browse state and there is
        // no edit to cancel.
        QCOMPARE(failureOf([&] { b->Q_DenniDotace->Edit(); }), kClosedText);
        QCOMPARE(b->Q_DenniDotace->State(), dsBrowse);
        // Typed into the panel: the text is shown, nothing stored.
        type(b->DBE_Narok, QStringLiteral("4"));
        QCOMPARE(p->messageTexts(), QStringList { kClosedText });
        // The refused text leaves nothing pending, so this succeeds without writing and the stored
        // claim stays 1|0.
        QVERIFY(b->postPendingClaims());
        QCOMPARE(dailyClaim(kPrepaid, QDate(2024, 1, 15)), QStringLiteral("1|0"));
        // A monthly insert.
        choose(*b, kBilled);
        QCOMPARE(b->panelKind, TCSB_Dotace_PodleOsob::pkMonthly);
        QCOMPARE(failureOf([&] { b->Q_MesicniDotace->Append(); }), kClosedText);
        QCOMPARE(monthly(kBilled), QString());
    }

    void aPeriodClosedMeanwhileTakesNoChange()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        choose(*b, kPrepaid);
        TADOConnection other;
        other.setConnectionString(p->canteen->database().connectionString());
        other.Open();
        // A second connection closes March after the browser has loaded its data, so the refusal
        // must come from the state in the database at the time of Edit().
        other.Execute(QStringLiteral("UPDATE Obdobi SET Uzavreno = 1 WHERE PocatekObdobi = '2024-03-01 00:00:00'"));
        other.Close();
        QCOMPARE(failureOf([&] { b->Q_DenniDotace->Edit(); }), kClosedText);
        choose(*b, kBilled);
        QCOMPARE(failureOf([&] { b->Q_MesicniDotace->Edit(); }), kClosedText);
        // The stamp parts are still empty: the refused edit did not touch the row.
        QCOMPARE(monthly(kPrepaid), QStringLiteral("20|20|0|||"));
    }
};

QTEST_MAIN(TestPersonSubsidiesMonthly)
#include "tst_person_subsidies_monthly.moc"
