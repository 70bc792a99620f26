// The daily overview of orders: the counts of one day, canteen by canteen,
// its canteen filter, the look-up of the day's canteens and the moves
// between days.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "client/mainWin.h"
#include "domain/ordering/ui/B_PrehledPodleTypu.h"
#include "foundation/ClockSeam.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TOverview = TPrehledDennichObjednavekBrowser;

namespace {

// Orders: on 4 March at J1 OB 1 twice (one dispensed), PO 1 once cancelled,
// VE 1 once; on 5 March at J1 OB 2 once; on 28 February at J2 OB 1 twice;
// on 6 March at the canteen "A'B" OB 1 once.
void seedOrders(TCanteenFixture& c)
{
    const QDate d4(2024, 3, 4), d5(2024, 3, 5), f28(2024, 2, 28), d6(2024, 3, 6);
    c.order(kPrepaid, c.itemAt(d4, QStringLiteral("OB"), 1));
    c.order(kBilled, c.itemAt(d4, QStringLiteral("OB"), 1), {}, QDateTime(d4, QTime(11, 30)));
    c.order(kBilled, c.itemAt(d4, QStringLiteral("PO"), 1), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    c.order(kPrepaid, c.itemAt(d4, QStringLiteral("VE"), 1));
    c.order(kPrepaid, c.itemAt(d5, QStringLiteral("OB"), 2));
    c.menu(QStringLiteral("J2"), f28, true);
    const int j2 = c.item(QStringLiteral("J2"), f28, QStringLiteral("OB"), 1);
    c.order(kPrepaid, j2);
    c.order(kBilled, j2);
    c.insert(QStringLiteral("Rozdeleni"),
        { { "KodTypuRozdeleni", 8 }, { "Kod", QStringLiteral("A'B") }, { "Popis", QStringLiteral("Apostrof") },
            { "DatumVytvoreni", QDate(2024, 1, 1) } });
    c.menu(QStringLiteral("A'B"), d6, true);
    c.order(kPrepaid, c.item(QStringLiteral("A'B"), d6, QStringLiteral("OB"), 1));
    c.order(kPrepaid, c.itemAt(d6, QStringLiteral("OB"), 1));
}

struct Today {
    explicit Today(const QDate& d)
    {
        SetClockForTests([d] { return EncodeDateTime(d, QTime(9, 0)); });
    }
    ~Today() { SetClockForTests({}); }
};

std::unique_ptr<TOverview> openOverview(Fixture& f)
{
    TNonModalFormFactory factory = f.registry.nonModalFormFactory(QStringLiteral("TPrehledDennichObjednavekBrowser"));
    if (!factory)
        return {};
    std::unique_ptr<TOverview> o(qobject_cast<TOverview*>(factory(nullptr, f.ccf.get(), QString(), nullptr)));
    if (o) {
        o->resize(1100, 700);
        o->show();
        o->activateWindow();
        (void)QTest::qWaitForWindowExposed(o.get());
    }
    return o;
}

// The rows as "canteen|day|type|offer|count|name".
QStringList rows(TOverview& o)
{
    QStringList out;
    TCustomADODataSet* ds = o.mainDataSet();
    if (!ds->Active())
        return { QStringLiteral("closed") };
    ds->First();
    while (!ds->Eof()) {
        out << QStringList { ds->FieldByName(QStringLiteral("refekta")).AsString(),
            DateOf(ds->FieldByName(QStringLiteral("den")).AsDateTime()).toString(QStringLiteral("d.M.")),
            ds->FieldByName(QStringLiteral("Kod")).AsString(),
            ds->FieldByName(QStringLiteral("cisloNabidky")).AsString(),
            ds->FieldByName(QStringLiteral("PocetObjednavek")).AsString(),
            ds->FieldByName(QStringLiteral("RefektaLookup")).AsString() }
                   .join(QLatin1Char('|'));
        ds->Next();
    }
    return out;
}

QString canteens(TOverview& o)
{
    QStringList out;
    TADOQuery* q = o.Q_Refekta.get();
    q->First();
    while (!q->Eof()) {
        out << q->FieldByName(QStringLiteral("kod")).AsString();
        q->Next();
    }
    return out.join(QLatin1Char(','));
}

void chooseCanteen(TOverview& o, const QVariant& code)
{
    o.DBLCB_Refekta->setKeyValue(code);
    Q_EMIT o.DBLCB_Refekta->Click();
}

} // namespace

class TestDailyOverview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTodayWithTheCounts()
    {
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
        QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 4));
        QCOMPARE(o->Kalendar->selectedDate(), QDate(2024, 3, 4));
        QCOMPARE(o->DTP_Datum->date(), QDate(2024, 3, 4));
        // Cancelled orders do not count, dispensed ones do.
        QCOMPARE(rows(*o),
            QStringList(
                { QStringLiteral("J1|4.3.|OB|1|2|Jídelna Sever"), QStringLiteral("J1|4.3.|VE|1|1|Jídelna Sever") }));
        o->NastavDatum(EncodeDate(2024, 3, 6));
        QCOMPARE(rows(*o),
            QStringList(
                { QStringLiteral("A'B|6.3.|OB|1|1|Apostrof"), QStringLiteral("J1|6.3.|OB|1|1|Jídelna Sever") }));
        // The grid's captions, in order.
        QStringList titles;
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
            o->CB_Refekta->click();
            QVERIFY(o->CB_Refekta->isChecked());
            QCOMPARE(rows(*o), QStringList());
            o->CB_Refekta->click();
            QCOMPARE(rows(*o), south);
            o->NastavDatum(EncodeDate(2024, 3, 6));
            QCOMPARE(rows(*o).size(), 2);
            o->NastavDatum(EncodeDate(2024, 2, 28));
            o->CB_Refekta->click();
        }
        {
            auto o = openOverview(f);
            QVERIFY(o);
            QVERIFY(o->CB_Refekta->isChecked());
            QCOMPARE(o->DBLCB_Refekta->KeyValue().toString(), QStringLiteral("J1"));
            QCOMPARE(rows(*o), QStringList());
            chooseCanteen(*o, QVariant());
            QCOMPARE(rows(*o).size(), 1);
        }
        {
            auto o = openOverview(f);
            QVERIFY(o);
            QVERIFY(o->CB_Refekta->isChecked());
            QVERIFY(o->DBLCB_Refekta->KeyValue().isNull());
            QCOMPARE(rows(*o).size(), 1);
        }
    }

    void theCanteenLookUpOfTheDay()
    {
        Today today(QDate(2024, 2, 29));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
        // By description: "Apostrof", "Jídelna Jih", "Jídelna Sever".
        QCOMPARE(canteens(*o), QStringLiteral("A'B,J2,J1"));
        o->PosunDny(1);
        QCOMPARE(canteens(*o), QStringLiteral("A'B,J1"));
    }

    void movingBetweenDays()
    {
        Today today(QDate(2024, 1, 31));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
        auto at = [&] { return DateOf(o->Datum()); };
        o->B_MesicVpred->click();
        QCOMPARE(at(), QDate(2024, 2, 29));
        QCOMPARE(o->Kalendar->selectedDate(), QDate(2024, 2, 29));
        o->B_MesicZpet->click();
        QCOMPARE(at(), QDate(2024, 1, 29));
        o->B_DenVpred->click();
        QCOMPARE(at(), QDate(2024, 1, 30));
        o->B_TydenVpred->click();
        QCOMPARE(at(), QDate(2024, 2, 6));
        o->B_TydenZpet->click();
        o->B_DenZpet->click();
        QCOMPARE(at(), QDate(2024, 1, 29));
        o->NastavDatum(EncodeDate(2024, 3, 6));
        QCOMPARE(o->LabelDenVTydnu->text(), QStringLiteral("středa"));
        QCOMPARE(o->LabelMesic->text(), QStringLiteral("březen 2024"));
        o->B_DenZpet->click();
        QTRY_VERIFY(o->DBGrid->hasFocus() || QApplication::focusWidget() == o->DBGrid
            || (QApplication::focusWidget() && o->DBGrid->isAncestorOf(QApplication::focusWidget())));
        // The calendar's choice goes to that day.
        o->Kalendar->setSelectedDate(QDate(2024, 3, 4));
        QCOMPARE(at(), QDate(2024, 3, 4));
        QCOMPARE(rows(*o).size(), 2);
    }

    void aQuotedCanteenCodeFilters()
    {
        Today today(QDate(2024, 3, 6));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
        o->CB_Refekta->click();
        chooseCanteen(*o, QStringLiteral("A'B"));
        QCOMPARE(rows(*o), QStringList({ QStringLiteral("A'B|6.3.|OB|1|1|Apostrof") }));
        QVERIFY(o->getStaticFilter().contains(QStringLiteral("'A''B'")));
    }

    // A change of the picker counts once its drop-down is closed.
    void thePickerCountsWhenItsDropDownCloses()
    {
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
        QCalendarWidget* popup = o->DTP_Datum->calendarWidget();
        popup->window()->show();
        o->DTP_Datum->setDate(QDate(2024, 3, 5));
        if (popup->isVisible())
            QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 4));
        popup->window()->hide();
        QCOMPARE(DateOf(o->Datum()), QDate(2024, 3, 5));
        QCOMPARE(rows(*o), QStringList({ QStringLiteral("J1|5.3.|OB|2|1|Jídelna Sever") }));
    }

    // With DAILY_OVERVIEW_SCREENSHOT naming a file: the overview of a day.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("DAILY_OVERVIEW_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("DAILY_OVERVIEW_SCREENSHOT names no file");
        Today today(QDate(2024, 3, 4));
        Fixture f;
        if (!f.open(seedOrders))
            return;
        auto o = openOverview(f);
        QVERIFY(o);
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

QTEST_MAIN(TestDailyOverview)
#include "tst_daily_overview.moc"
