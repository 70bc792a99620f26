// Meal plans on the canteen fixture: the cycle of each plan kind, the orders
// generated for an employment and a range, and one employment's orders
// written all or none.
#include "MealPlansFixture.h"

using namespace mealplantest;

// QObject must stand first among the bases for moc. The fixture is a plain struct, so the slots
// can call its helpers, but Qt Test does not take them for tests.
class TestMealPlans : public QObject, MealPlanFixture {
    Q_OBJECT

private slots:
    // The clock hook is static, so it is set before each test. Generated orders then carry kServer
    // as their time of ordering.
    void init()
    {
        TMgr_Objednavani::SetServerClock([](TADOConnection&) { return kServer; });
    }
    // Runs after a failed or skipped test as well, so a seam left set by a test that stopped early
    // does not reach the next one. c was handed out by m_f and is cleared together with it.
    void cleanup()
    {
        TStravovaciPlan::SetInsertSeamForTests({});
        TMgr_Objednavani::SetServerClock({});
        m_f.reset();
        c = nullptr;
    }

    // ---- the cycle

    void cycle_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("perioda");
        QTest::addColumn<QDate>("assigned");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("days");
        const QDate none;
        // 1 January 2024 is the Monday of ISO week 1, an odd one, so item 1 falls there and item 8
        // on the Monday of week 2.
        QTest::newRow("two weeks 2024, item 1") << 0 << 0 << none << QDate(2024, 1, 1) << QDate(2024, 1, 31) << 1
                                                << "2024-01-01 2024-01-15 2024-01-29";
        QTest::newRow("two weeks 2024, item 8") << 0 << 0 << none << QDate(2024, 1, 1) << QDate(2024, 1, 31) << 8
                                                << "2024-01-08 2024-01-22";
        // The parity is taken at the start of the range, and the cycle then runs on in steps of 14
        // days. 28 December 2026 is the Monday of week 53, odd, so it takes item 1. 4 January
        // takes item 8 although it opens week 1, and 11 January takes item 1 again.
        QTest::newRow("December into January, item 1")
            << 0 << 0 << none << QDate(2026, 12, 28) << QDate(2027, 1, 17) << 1 << "2026-12-28 2027-01-11";
        QTest::newRow("December into January, item 8")
            << 0 << 0 << none << QDate(2026, 12, 28) << QDate(2027, 1, 17) << 8 << "2027-01-04";
        // With the range starting on this Monday of week 1, the same 4 January takes item 1, not
        // item 8 as in the row above.
        QTest::newRow("from 4 January 2027, item 1")
            << 0 << 0 << none << QDate(2027, 1, 4) << QDate(2027, 1, 17) << 1 << "2027-01-04";
        // This Sunday still belongs to ISO week 52 of 2022, an even one, so it is day 7 + 7 = 14
        // of the cycle. The Sunday a week later is day 7.
        QTest::newRow("Sunday 1 January 2023, item 14")
            << 0 << 0 << none << QDate(2023, 1, 1) << QDate(2023, 1, 20) << 14 << "2023-01-01 2023-01-15";
        QTest::newRow("Sunday 1 January 2023, item 7")
            << 0 << 0 << none << QDate(2023, 1, 1) << QDate(2023, 1, 20) << 7 << "2023-01-08";
        QTest::newRow("weekly from a Wednesday, item 3")
            << 1 << 1 << QDate(2024, 3, 6) << QDate(2024, 3, 6) << QDate(2024, 3, 20) << 3
            << "2024-03-06 2024-03-13 2024-03-20";
        // The cycle begins on Monday 4 March, before the range, so item 1 first shows on 11 March.
        QTest::newRow("weekly from a Wednesday, item 1")
            << 1 << 1 << QDate(2024, 3, 6) << QDate(2024, 3, 6) << QDate(2024, 3, 20) << 1 << "2024-03-11 2024-03-18";
        QTest::newRow("five days from 10 March, item 1")
            << 2 << 5 << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QDate(2024, 3, 31) << 1
            << "2024-03-10 2024-03-15 2024-03-20 2024-03-25 2024-03-30";
        // Day 9 of a cycle that begins on 4 March is 12 March, and the next one comes 14 days
        // later.
        QTest::newRow("two weeks of kind 1, item 9")
            << 1 << 2 << QDate(2024, 3, 4) << QDate(2024, 3, 1) << QDate(2024, 3, 31) << 9 << "2024-03-12 2024-03-26";
        // One week has 7 days, so item 8 has no day. It does not wrap round to day 1.
        QTest::newRow("an item beyond the cycle") << 1 << 1 << QDate(2024, 3, 4) << QDate(2024, 3, 1)
                                                  << QDate(2024, 3, 31) << 8 << "";
        QTest::newRow("item 0") << 2 << 5 << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QDate(2024, 3, 31) << 0 << "";
        QTest::newRow("an empty range") << 2 << 1 << QDate(2024, 3, 10) << QDate(2024, 3, 12) << QDate(2024, 3, 11)
                                        << 1 << "";
    }
    void cycle()
    {
        QFETCH(int, typ);
        QFETCH(int, perioda);
        QFETCH(QDate, assigned);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, index);
        QFETCH(QString, days);
        QStringList got;
        for (const QDate& d : StravovaciPlanDnyPolozky(typ, perioda, assigned, from, to, index))
            got << d.toString(Qt::ISODate);
        // Comparing one joined text checks the order and the number of the days as well, and an
        // empty text stands for no day.
        QCOMPARE(got.join(QLatin1Char(' ')), days);
    }

    void unknownKindsAndPeriods()
    {
        const QDate d(2024, 3, 4);
        QCOMPARE(failureOf([&] { StravovaciPlanDnyPolozky(3, 1, d, d, d, 1); }),
            QStringLiteral("Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Neznámý typ plánu!"));
        // Kinds 1 and 2 both need a period of at least 1, so zero and a negative one are refused
        // alike.
        for (int kind : { 1, 2 })
            for (int perioda : { 0, -1 })
                QCOMPARE(failureOf([&] { StravovaciPlanDnyPolozky(kind, perioda, d, d, d, 1); }),
                    QStringLiteral("Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Plán nemá zadanou "
                                   "platnou periodu!"));
        // Kind 0 takes no period: 4 March 2024 is a Monday of an even week.
        QCOMPARE(StravovaciPlanDnyPolozky(0, 0, QDate(), d, d, 8), QList<QDate> { d });
    }

    // ---- generation

    void ordersOfAWeeklyPlan()
    {
        if (!open())
            QSKIP("no database");
        // In a weekly plan index 1 is Monday, 3 is Wednesday and 5 is Friday.
        const int p = plan(1, 1);
        item(p, 1, "OB", 1);
        item(p, 3, "PO", 1);
        item(p, 5, "VE", 1, 3); // the count does not multiply
        assign(kPrepaid, p, QDate(2024, 1, 1));
        // An order of OB on Monday stays alone; a cancelled PO does not block.
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 4), QStringLiteral("OB"), 2));
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("PO"), 1),
            QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        run(kPrepaid, QDate(2024, 3, 1), QDate(2024, 3, 31));
        // 11 March: a menu not yet confirmed, its offer not barred from ordering.
        QCOMPARE(orders(kPrepaid), (QStringList { "4.3. OB 2 1", "6.3. PO 1 1", "8.3. VE 1 1", "11.3. OB 1 1" }));
        // The three generated orders are those of 6, 8 and 11 March. They carry the user passed to
        // run and the server clock, and the two orders placed by hand are not among them.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE Uzivatel = 'EVA' AND "
                                      "DatumCasObjednani = '2024-03-01 07:30:15'")),
            3);
        // The IDs are new numbers.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM ObjednaneJidlo")),
            count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")));
    }

    void theEmploymentClipsTheRange()
    {
        if (!open())
            QSKIP("no database");
        const int p = plan(2, 1);
        item(p, 1, "OB", 1);
        // The last day of an employment still counts, so the 5th is ordered and the 6th is not.
        // The newcomer below starts on the 6th and gets nothing earlier, although the assignment
        // holds from January.
        c->Execute(QStringLiteral("UPDATE PracovniPomer SET DatumUkonceni = ? WHERE RC = ?"),
            { QDate(2024, 3, 5), kBilled.RC });
        m_f->person(kNewcomer.RC, QStringLiteral("Hrubý"), QStringLiteral("Hynek"));
        m_f->employment(kNewcomer);
        assign(kBilled, p, QDate(2024, 1, 1));
        assign(kNewcomer, p, QDate(2024, 1, 1));
        run(kBilled, QDate(2024, 3, 1), QDate(2024, 3, 31));
        run(kNewcomer, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(orders(kBilled), (QStringList { "4.3. OB 1 1", "5.3. OB 1 1" }));
        QCOMPARE(orders(kNewcomer), (QStringList { "6.3. OB 1 1", "7.3. OB 1 1", "8.3. OB 1 1", "11.3. OB 1 1" }));
    }

    void daysWithoutTheOfferGetNothing()
    {
        if (!open())
            QSKIP("no database");
        const int p = plan(2, 1);
        item(p, 1, "OB", 1);
        item(p, 1, "PO", 3); // no such offer
        const int empty = plan(2, 1);
        // The offer of 5 March stays on the menu but is barred from ordering, so that day drops
        // out while the 4th and the 6th are ordered.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET ObjednavkyNepovoleny = 1 WHERE ID = ?"),
            { m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("OB"), 1) });
        assign(kPrepaid, p, QDate(2024, 1, 1));
        assign(kBilled, empty, QDate(2024, 1, 1));
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 6));
        run(kBilled, QDate(2024, 3, 4), QDate(2024, 3, 6));
        QCOMPARE(orders(kPrepaid), (QStringList { "4.3. OB 1 1", "6.3. OB 1 1" }));
        QCOMPARE(orders(kBilled), QStringList());
    }

    void onlyTheAssignmentsOfTheRange()
    {
        if (!open())
            QSKIP("no database");
        const int old = plan(2, 1);
        item(old, 1, "VE", 1);
        const int current = plan(2, 1);
        item(current, 1, "OB", 1);
        assign(kPrepaid, old, QDate(2024, 1, 1), QDate(2024, 2, 29));
        // The first assignment ended on 29 February and this one holds from 7 March, so 4 to 6
        // March belong to neither and get no order.
        assign(kPrepaid, current, QDate(2024, 3, 7));
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8));
        QCOMPARE(orders(kPrepaid), (QStringList { "7.3. OB 1 1", "8.3. OB 1 1" }));
    }

    void theTextsOfTheModel()
    {
        if (!open())
            QSKIP("no database");
        // Nothing is assigned yet, so the query opens without a row and the constructor has no
        // plan to read.
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("SELECT * FROM StravovaciPlanOsoby JOIN StravovaciPlan ON (IdPlanu = Id)"));
        q.Open();
        QCOMPARE(failureOf([&] { TStravovaciPlan plan(c, q); }),
            QStringLiteral("Chyba při načítání stravovacího plánu! Zadaný plán neexistuje!"));
        const int p = plan(3, 1);
        item(p, 1, "OB", 1);
        assign(kPrepaid, p, QDate(2024, 1, 1));
        QCOMPARE(failureOf([&] { run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8)); }),
            QStringLiteral("Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Neznámý typ plánu!"));
        QCOMPARE(orders(kPrepaid), QStringList());
    }

    // ---- the mends

    void twoItemsOfOneDayAndTypeTakeTheNextRanks()
    {
        if (!open())
            QSKIP("no database");
        const int p = plan(2, 1);
        item(p, 1, "OB", 1);
        item(p, 1, "OB", 2);
        assign(kPrepaid, p, QDate(2024, 1, 1));
        // Two items of one plan for the same day and type do not block each other, unlike an order
        // that was there before the run. The second one takes rank 2.
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 4));
        QCOMPARE(orders(kPrepaid), (QStringList { "4.3. OB 1 1", "4.3. OB 2 2" }));
    }

    void aPlanWithoutAPeriodWritesNothing()
    {
        if (!open())
            QSKIP("no database");
        for (const QVariant& perioda : { QVariant(0), QVariant() }) {
            // The assignment of the first pass would otherwise still apply, and its failure would
            // hide what a NULL period does.
            c->Execute(QStringLiteral("DELETE FROM StravovaciPlanOsoby"));
            const int p = plan(2, perioda);
            item(p, 1, "OB", 1);
            assign(kPrepaid, p, QDate(2024, 1, 1));
            QCOMPARE(failureOf([&] { run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8)); }),
                QStringLiteral(
                    "Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Plán nemá zadanou platnou periodu!"));
            QCOMPARE(orders(kPrepaid), QStringList());
        }
    }

    void anItemBeyondTheCycleOrdersNothing()
    {
        if (!open())
            QSKIP("no database");
        const int p = plan(1, 1);
        item(p, 1, "OB", 1);
        // Day 8 of a 7-day cycle is passed over without an error, and the other item of the plan
        // is still ordered.
        item(p, 8, "PO", 1);
        assign(kPrepaid, p, QDate(2024, 1, 1));
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8));
        QCOMPARE(orders(kPrepaid), QStringList { "4.3. OB 1 1" });
    }

    // ---- one employment, one transaction

    void aFailureLeavesNoneOfTheEmploymentsOrders()
    {
        failureLeavesNoneOfTheEmploymentsOrders(Engine::SQLite);
    }

    void aCallersTransactionKeepsTheSavepoint()
    {
        if (!open())
            QSKIP("no database");
        const int p = plan(2, 1);
        item(p, 1, "OB", 1);
        assign(kPrepaid, p, QDate(2024, 1, 1));
        assign(kSecondNew, p, QDate(2024, 1, 1));
        // The caller's transaction is open around both runs. The failing second run must undo its
        // own orders only: the level stays at 1, and the commit still stores the five orders of
        // the first run.
        c->BeginTrans();
        run(kPrepaid, QDate(2024, 3, 4), QDate(2024, 3, 8));
        TStravovaciPlan::SetInsertSeamForTests([](int n) {
            if (n == 2)
                throw Exception(QStringLiteral("injected"));
        });
        QVERIFY(failureOf([&] { run(kSecondNew, QDate(2024, 3, 4), QDate(2024, 3, 8)); }) == QStringLiteral("injected"));
        QCOMPARE(c->TransactionLevel(), 1);
        c->CommitTrans();
        QCOMPARE(orders(kPrepaid).size(), 5);
        QCOMPARE(orders(kSecondNew), QStringList());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestMealPlans)
#include "tst_meal_plans.moc"
