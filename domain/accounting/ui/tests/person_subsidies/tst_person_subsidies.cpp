/*
 * Checks which panel an employment gets, when the panel reloads and which period the look-up
 * starts on. The rule table and the reference day are tested as plain static functions and need no
 * database. The remaining cases start the program, build a browser and fire its timer handler by
 * hand, so no test waits for real time. The browser's reloadCount is what shows whether a step
 * loaded the panel.
 */
#include "PersonSubsidiesFixture.h"

using namespace persontest;

// QObject has to be the first base, because moc requires it; the fixture comes second.
class TestPersonSubsidies : public QObject, PersonFixture {
    Q_OBJECT

private slots:
    // Runs after skipped and failed cases too, and after data rows that never called start;
    // resetting an empty pointer does nothing.
    void cleanup()
    {
        p.reset();
        FrameClassRegistry().clear();
    }

    // The kinds are stored as int, so the enum needs no metatype registration to serve as a test
    // column.
    void rules_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("kind");
        QTest::newRow("1") << 1 << int(TCSB_Dotace_PodleOsob::pkMonthly);
        QTest::newRow("2") << 2 << int(TCSB_Dotace_PodleOsob::pkDaily);
        QTest::newRow("3") << 3 << int(TCSB_Dotace_PodleOsob::pkDaily);
        QTest::newRow("21") << 21 << int(TCSB_Dotace_PodleOsob::pkNone);
        QTest::newRow("22") << 22 << int(TCSB_Dotace_PodleOsob::pkNone);
    }

    void rules()
    {
        QFETCH(int, rule);
        QFETCH(int, kind);
        QCOMPARE(int(TCSB_Dotace_PodleOsob::panelKindOfRule(rule)), kind);
    }

    // The expected day is the entry date moved into the period: an entry in 2020 gives 1 March, 20
    // March stays as it is, and 5 April is pulled back to 31 March.
    void referenceDays_data()
    {
        QTest::addColumn<QDate>("entry");
        QTest::addColumn<QDate>("day");
        QTest::newRow("long before") << QDate(2020, 1, 1) << QDate(2024, 3, 1);
        QTest::newRow("on the first") << QDate(2024, 3, 1) << QDate(2024, 3, 1);
        QTest::newRow("on the 20th") << QDate(2024, 3, 20) << QDate(2024, 3, 20);
        QTest::newRow("on the last") << QDate(2024, 3, 31) << QDate(2024, 3, 31);
        QTest::newRow("after the period") << QDate(2024, 4, 5) << QDate(2024, 3, 31);
    }

    void referenceDays()
    {
        QFETCH(QDate, entry);
        QFETCH(QDate, day);
        const TDateTime got = TCSB_Dotace_PodleOsob::referenceDay(
            EncodeDateTime(QDate(2024, 3, 1)), EncodeDateTime(QDate(2024, 3, 31)), EncodeDateTime(entry));
        QCOMPARE(DateOf(got), day);
    }

    void thePanelOfEachEmployment()
    {
        if (!start())
            QSKIP("no database");
        // The fixture's category gives the two days of a mid-period entry different rules.
        QCOMPARE(Get_PravidloDotace(&p->c(), kFrom20th.RC, kFrom20th.OsobniCislo, entryOf(kFrom20th),
                     EncodeDateTime(QDate(2024, 3, 20))),
            2);
        // On the first of the month the rule would be 1 and the panel monthly. The daily panel
        // expected for this employment below therefore proves that the browser asks for the entry
        // day.
        QCOMPARE(Get_PravidloDotace(&p->c(), kFrom20th.RC, kFrom20th.OsobniCislo, entryOf(kFrom20th),
                     EncodeDateTime(QDate(2024, 3, 1))),
            1);
        const struct {
            const TEmployment* e;
            TCSB_Dotace_PodleOsob::TPanelKind kind;
        } cases[] = { { &kPrepaid, TCSB_Dotace_PodleOsob::pkDaily }, { &kBilled, TCSB_Dotace_PodleOsob::pkMonthly },
            { &kFrom20th, TCSB_Dotace_PodleOsob::pkDaily }, { &kNoCategory, TCSB_Dotace_PodleOsob::pkNone } };
        auto b = make();
        // Child widgets report themselves invisible while their window is hidden, so the panel
        // checks need a shown browser.
        b->show();
        // One browser goes through all four employments, so a panel left over from the previous
        // one would be noticed, above all at the last, which expects none.
        for (const auto& c : cases) {
            choose(*b, *c.e);
            QVERIFY2(b->panelKind == c.kind, qPrintable(c.e->OsobniCislo));
            QCOMPARE(b->PanelDenni->isVisible(), c.kind == TCSB_Dotace_PodleOsob::pkDaily);
            QCOMPARE(b->PanelMesicni->isVisible(), c.kind == TCSB_Dotace_PodleOsob::pkMonthly);
        }
    }

    void scrollingReloadsOnceTheTimerFires()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        // Gets the first load out of the way, so the count below starts from a settled state.
        b->RefreshTimerTimer();
        const int before = b->reloadCount;
        TCustomADODataSet* ds = b->mainDataSet();
        // Five steps forward alternate with five back, so the cursor ends where it began. No
        // events are processed in the loop, so the timer cannot fire by itself and the count must
        // stand still.
        for (int i = 0; i < 10; ++i) {
            if (i % 2)
                ds->Prior();
            else
                ds->Next();
            QVERIFY(b->RefreshTimer->isActive());
            QCOMPARE(b->RefreshTimer->interval(), 800);
        }
        QCOMPARE(b->reloadCount, before);
        b->RefreshTimerTimer();
        QVERIFY(!b->RefreshTimer->isActive());
        // Ten moves cost a single reload, and it happens even though the same employment is
        // current again.
        QCOMPARE(b->reloadCount, before + 1);
        // A click on another period reloads at once.
        choosePeriod(*b, QDate(2024, 2, 1));
        QCOMPARE(b->reloadCount, before + 2);
    }

    void theLookUpOpensOnTheCurrentPeriod()
    {
        if (!start())
            QSKIP("no database");
        auto b = make();
        // The list runs from April down to January, so opening on March shows that the period was
        // looked up and not just taken from the first row.
        QCOMPARE(b->DBLCB_Obdobi->KeyValue().toDateTime().date(), QDate(2024, 3, 1));
        QStringList periods;
        for (b->QL_Obdobi->First(); !b->QL_Obdobi->Eof(); b->QL_Obdobi->Next())
            periods << DateOf(b->QL_Obdobi->FieldByName(QStringLiteral("PocatekObdobi")).AsDateTime()).toString("M");
        QCOMPARE(periods, (QStringList { "4", "3", "2", "1" }));
    }

    void withoutTheCurrentPeriodTheLookUpOpensOnTheOldest()
    {
        if (!start())
            QSKIP("no database");
        // Must be set before make. No seeded period matches June 2023, so the choice falls to
        // January 2024, the last entry of the descending list.
        gPeriodMonth = QDate(2023, 6, 1);
        auto b = make();
        QCOMPARE(b->DBLCB_Obdobi->KeyValue().toDateTime().date(), QDate(2024, 1, 1));
    }

    void withoutPeriodsNeitherPanelLoads()
    {
        if (!start())
            QSKIP("no database");
        // Deleted after seeding and before the browser exists, so it is created with an empty
        // look-up.
        p->c().Execute(QStringLiteral("DELETE FROM Obdobi"));
        auto b = make();
        b->show();
        // This employment otherwise gets the daily panel, so an empty result here comes from the
        // lack of periods and not from its rule.
        QVERIFY(locate(*b, kPrepaid));
        b->RefreshTimerTimer();
        QCOMPARE(b->reloadCount, 0);
        QVERIFY(!b->PanelDenni->isVisible());
        QVERIFY(!b->PanelMesicni->isVisible());
    }
};

QTEST_MAIN(TestPersonSubsidies)
#include "tst_person_subsidies.moc"
