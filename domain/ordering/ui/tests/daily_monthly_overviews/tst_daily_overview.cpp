// The daily overview of orders: the counts of one day, canteen by canteen,
// its stored canteen filter and the look-up of the day's canteens.

#include "domain/ordering/ui/tests/daily_monthly_overviews/DailyOverviewSupport.h"

// Opens the daily overview on a fixed day over the seeded orders and compares its rows, written as
// text, with the expected counts. One case opens the form three times over the same settings, to
// see what a closed form hands on to the next.
class TestDailyOverview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTodayWithTheCounts()
    {
        SeededOverview seeded(QDate(2024, 3, 4));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 4));
        QCOMPARE(o->Kalendar->selectedDate(), QDate(2024, 3, 4));
        QCOMPARE(o->DTP_Datum->date(), QDate(2024, 3, 4));
        // Cancelled orders do not count, dispensed ones do.
        QCOMPARE(rows(*o),
            QStringList(
                { QStringLiteral("J1|4.3.|OB|1|2|Jídelna Sever"), QStringLiteral("J1|4.3.|VE|1|1|Jídelna Sever") }));
        // The same dish type now appears at two canteens, which have to stay separate rows; one of
        // them has an apostrophe in its code.
        o->NastavDatum(EncodeDate(2024, 3, 6));
        QCOMPARE(rows(*o),
            QStringList(
                { QStringLiteral("A'B|6.3.|OB|1|1|Apostrof"), QStringLiteral("J1|6.3.|OB|1|1|Jídelna Sever") }));
        // The grid's captions, in order.
        QStringList titles;
        // Hidden columns are skipped, and only the first eight visible captions are compared.
        for (int i = 0; i < o->DBGrid->Columns().Count(); ++i)
            if (o->DBGrid->Columns()[i]->Visible())
                titles << o->DBGrid->Columns()[i]->TitleCaption();
        QCOMPARE(titles.mid(0, 8),
            QStringList({ QStringLiteral("Refekta (kód)"), QStringLiteral("Den"), QStringLiteral("Typ jídla"),
                QStringLiteral("Číslo nabídky"), QStringLiteral("Počet"), QStringLiteral("Popis nabídky"),
                QStringLiteral("Typ denního jídla (popis)"), QStringLiteral("Refekta") }));
        // The query's own order: no ordering settings.
        QVERIFY(!o->A_OrderSetting->isEnabled());
        QCOMPARE(o->HelpContext, 16530);
    }

    void theCanteenFilterIsStored()
    {
        // Clock and fixture are declared apart from the form, so that several forms can open in
        // turn over one database.
        Today today(QDate(2024, 2, 28));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        {
            auto o = openOverview(f);
            QVERIFY(o);
            const QStringList south { QStringLiteral("J2|28.2.|OB|1|2|Jídelna Jih") };
            QCOMPARE(rows(*o), south);
            chooseCanteen(*o, QStringLiteral("J1"));
            // Choosing J1 had no effect on the rows until this click. J1 has no orders on 28
            // February, so the list becomes empty.
            o->CB_Refekta->click();
            QVERIFY(o->CB_Refekta->isChecked());
            QCOMPARE(rows(*o), QStringList());
            o->CB_Refekta->click();
            QCOMPARE(rows(*o), south);
            o->NastavDatum(EncodeDate(2024, 3, 6));
            // With the filter off, both canteens of 6 March are listed although J1 is still
            // chosen.
            QCOMPARE(rows(*o).size(), 2);
            o->NastavDatum(EncodeDate(2024, 2, 28));
            // Switched on again before the form closes, so that the next form has a ticked box to
            // restore.
            o->CB_Refekta->click();
        }
        {
            auto o = openOverview(f);
            QVERIFY(o);
            QVERIFY(o->CB_Refekta->isChecked());
            QCOMPARE(o->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J1"));
            QCOMPARE(rows(*o), QStringList());
            chooseCanteen(*o, QVariant());
            // A ticked box without a canteen restricts nothing: J2's row is back.
            QCOMPARE(rows(*o).size(), 1);
        }
        {
            auto o = openOverview(f);
            QVERIFY(o);
            QVERIFY(o->CB_Refekta->isChecked());
            QVERIFY(o->DBLCB_Refekta->KeyValue().isNull());
            // The empty choice was stored as well; the earlier J1 does not return.
            QCOMPARE(rows(*o).size(), 1);
        }
    }

    void theCanteenLookUpOfTheDay()
    {
        SeededOverview seeded(QDate(2024, 2, 29));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        // By description: "Apostrof", "Jídelna Jih", "Jídelna Sever".
        QCOMPARE(canteens(*o), QStringLiteral("A'B,J2,J1"));
        o->PosunDny(1);
        // J2 is offered on 29 February but no longer on 1 March, so a move by one day has to read
        // the look-up again.
        QCOMPARE(canteens(*o), QStringLiteral("A'B,J1"));
    }
};

QTEST_MAIN(TestDailyOverview)
#include "tst_daily_overview.moc"
