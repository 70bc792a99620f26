// The daily overview of orders: the moves between days, the picker, a
// quoted canteen code and the registered name.

#include "domain/ordering/ui/tests/daily_monthly_overviews/DailyOverviewSupport.h"

// Moves the daily overview through its buttons, calendar and date picker, and checks that the
// date, the labels and the rows follow. Further cases filter by a canteen code with an apostrophe,
// save a picture on request and look the form up by its registered name.
class TestDailyOverviewMoves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movingBetweenDays()
    {
        SeededOverview seeded(QDate(2024, 1, 31));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        auto at = [&] { return DateOf(o->Datum()); };
        o->B_MesicVpred->click();
        // February 2024 has no 31st, so the month's move stops at its last day, the 29th.
        QCOMPARE(at(), QDate(2024, 2, 29));
        QCOMPARE(o->Kalendar->selectedDate(), QDate(2024, 2, 29));
        o->B_MesicZpet->click();
        // The original 31st is not remembered: a month back from 29 February is 29 January.
        QCOMPARE(at(), QDate(2024, 1, 29));
        o->B_DenVpred->click();
        QCOMPARE(at(), QDate(2024, 1, 30));
        o->B_TydenVpred->click();
        QCOMPARE(at(), QDate(2024, 2, 6));
        o->B_TydenZpet->click();
        o->B_DenZpet->click();
        // A week and then a day back: 6 February, 30 January, 29 January.
        QCOMPARE(at(), QDate(2024, 1, 29));
        o->NastavDatum(EncodeDate(2024, 3, 6));
        QCOMPARE(o->LabelDenVTydnu->text(), QStringLiteral("středa"));
        QCOMPARE(o->LabelMesic->text(), QStringLiteral("březen 2024"));
        o->B_DenZpet->click();
        // The focus may arrive only with later events, so the check is retried. It may also sit on
        // a widget inside the grid.
        QTRY_VERIFY(o->DBGrid->hasFocus() || QApplication::focusWidget() == o->DBGrid
            || (QApplication::focusWidget() && o->DBGrid->isAncestorOf(QApplication::focusWidget())));
        // The calendar's choice goes to that day.
        o->Kalendar->setSelectedDate(QDate(2024, 3, 4));
        QCOMPARE(at(), QDate(2024, 3, 4));
        QCOMPARE(rows(*o).size(), 2);
    }

    void aQuotedCanteenCodeFilters()
    {
        SeededOverview seeded(QDate(2024, 3, 6));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        o->CB_Refekta->click();
        chooseCanteen(*o, QStringLiteral("A'B"));
        // J1 has an order on this day too; only the filter keeps it out.
        QCOMPARE(rows(*o), QStringList({ QStringLiteral("A'B|6.3.|OB|1|1|Apostrof") }));
        // The apostrophe is doubled inside the SQL text, otherwise it would end the literal after
        // the A.
        QVERIFY(o->getStaticFilter().contains(QStringLiteral("'A''B'")));
    }

    // A change of the picker counts once its drop-down is closed.
    void thePickerCountsWhenItsDropDownCloses()
    {
        SeededOverview seeded(QDate(2024, 3, 4));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        QCalendarWidget* popup = o->DTP_Datum->calendarWidget();
        popup->window()->show();
        o->DTP_Datum->setDate(QDate(2024, 3, 5));
        // The old date is checked only if the drop-down is really visible; where it is not, the
        // new date may count at once.
        if (popup->isVisible())
            QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 4));
        popup->window()->hide();
        // Hiding the drop-down is what makes the overview take over 5 March.
        QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 5));
        QCOMPARE(rows(*o), QStringList({ QStringLiteral("J1|5.3.|OB|2|1|Jídelna Sever") }));
    }

    // With DAILY_OVERVIEW_SCREENSHOT naming a file: the overview of a day.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("DAILY_OVERVIEW_SCREENSHOT");
        // Without the variable the case is skipped, not failed.
        if (path.isEmpty())
            QSKIP("DAILY_OVERVIEW_SCREENSHOT names no file");
        SeededOverview seeded(QDate(2024, 3, 4));
        if (!seeded.open())
            return;
        auto& o = seeded.o;
        QVERIFY(o);
        // Pending events are handled first, so that the picture shows the finished layout.
        QCoreApplication::processEvents();
        QVERIFY(o->grab().save(path));
    }

    void theMainWindowFindsTheBrowser()
    {
        Fixture f;
        if (!f.open({}))
            return;
        QVERIFY(f.registry.nonModalFormFactory(QStringLiteral("TPrehledDennichObjednavekBrowser")));
    }
};

QTEST_MAIN(TestDailyOverviewMoves)
#include "tst_daily_overview_moves.moc"
