// The overview by person without a window: orders, pick-ups and movements
// aggregated into items, and the items placed into the day table.

#include "domain/ordering/ui/B_PrehledPodleOsob.h"

#include "foundation/DateTimeValue.h"

#include <QtTest>

namespace {

TDateTime day(int d)
{
    return EncodeDateTime(QDate(2024, 3, d));
}

// The table as "row:col=text" for the cells that show something; a meal
// cell as "offer n/m amount", an amount cell as its amount.
QStringList shown(const TDenniTabulkaPrehledu& t)
{
    QStringList out;
    for (int r = 1; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c) {
            const TBunkaPrehledu& cell = t.cells[size_t(r)][size_t(c)];
            QString text;
            if (c == 0)
                text = cell.text;
            else if (cell.polozka && c >= t.firstMeal && c <= t.lastMeal && t.firstMeal > 0)
                text = cell.polozka->cisloNabidky > 0 ? QStringLiteral("%1 %2/%3 %4")
                                                            .arg(cell.polozka->cisloNabidky)
                                                            .arg(cell.polozka->pocetObjednavek)
                                                            .arg(cell.polozka->pocetOdberu)
                                                            .arg(cell.polozka->castka)
                                                      : QString::number(cell.polozka->castka);
            else if (cell.polozka && c == t.zbozi)
                text = QString::number(cell.polozka->castkazbozi);
            else if (cell.polozka && c == t.dotace)
                text = QString::number(cell.polozka->castkadotace);
            else if (cell.polozka && c == t.vklady)
                text = QString::number(cell.polozka->castka);
            else
                text = cell.text;
            if (!text.isEmpty())
                out << QStringLiteral("%1:%2=%3").arg(r).arg(t.titles[c], text);
        }
    return out;
}

} // namespace

class TestPersonOverviewItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsStaySortedByDayTypeAndOffer()
    {
        TPolozkyPrehleduPodleOsob items;
        items.pridej(day(5), QStringLiteral("OB"), 2);
        items.pridej(day(4), QStringLiteral("PO"), 1);
        items.pridej(day(5), QString(), 0);
        items.pridej(day(5), QStringLiteral("OB"), 1);
        QCOMPARE(items.pridej(day(5) + 0.5, QStringLiteral("OB"), 2), items.najdi(day(5), QStringLiteral("OB"), 2));
        QStringList order;
        for (int i = 0; i < items.count(); ++i)
            order << QStringLiteral("%1 %2 %3")
                         .arg(DateOf(items.at(i)->den).day())
                         .arg(items.at(i)->typJidla)
                         .arg(items.at(i)->cisloNabidky);
        QCOMPARE(order, QStringList({ "4 PO 1", "5  0", "5 OB 1", "5 OB 2" }));
        QVERIFY(!items.najdi(day(6), QString(), 0));
    }

    void stacksCountsAmountsAndSums()
    {
        TPolozkyPrehleduPodleOsob items;
        // 4.3: OB 1 ordered twice (one picked up twice), OB 2 ordered once;
        // 5.3: PO 1 picked up with Mnozstvi 0 (one portion) and no order.
        NaplnPolozkyPrehledu(items,
            { { day(4), QStringLiteral("OB"), 1, QStringLiteral("Řízek"), 11 },
                { day(4), QStringLiteral("OB"), 1, QStringLiteral("Řízek"), 12 },
                { day(4), QStringLiteral("OB"), 2, QStringLiteral("Guláš"), 13 } },
            { { day(4), QStringLiteral("OB"), 1, QStringLiteral("Řízek"), 21, 2.0 },
                { day(5), QStringLiteral("PO"), 1, QStringLiteral("Polévka"), 22, 0.0 } },
            {
                // Matched by order: the meal and its type's sum.
                { day(4) + 0.4, 1, -60, 1, 11, 0 },
                // A subsidy with an order ID goes to the day, not the meal.
                { day(4) + 0.4, 11, 25, 1, 11, 0 },
                // Matched by pick-up, with a quantity.
                { day(5) + 0.5, 3, -15, 2, 0, 22 },
                // Cash and goods without a link go to the day.
                { day(5) + 0.6, 21, 500, 1, 0, 0 },
                { day(6) + 0.5, 2, -30, 1, 0, 0 },
            },
            day(7) + 1);
        bool claims = false;
        TDenniTabulkaPrehledu t = SestavDenniTabulku(items, { QStringLiteral("PO"), QStringLiteral("OB") }, day(4),
            day(7), claims, {});
        QCOMPARE(t.titles, QStringList({ "Datum", "PO", "OB", "Zboží", "Dotace", "Vklady", "Celkem" }));
        QCOMPARE(t.narok, -1);
        // 4.3 takes two rows (two offers of OB), 5.3 starts below them.
        QCOMPARE(shown(t),
            QStringList({ "1:Datum=4 po", "1:OB=1 2/2 -60", "1:Dotace=25", "1:Celkem=-35,00", "2:OB=2 1/0 0",
                "3:Datum=5 út", "3:PO=1 0/1 -30", "3:Vklady=500", "3:Celkem=470,00", "4:Datum=6 st", "4:Zboží=-30",
                "4:Celkem=-30,00", "5:Datum=7 čt", "6:Datum=Součet", "6:PO=-30", "6:OB=-60", "6:Zboží=-30",
                "6:Dotace=25", "6:Vklady=500", "6:Celkem=405,00" }));
        QCOMPARE(t.sumRow, 6);
        QCOMPARE(items.najdi(day(4), QStringLiteral("OB"), 1)->popis, QStringLiteral("Řízek"));
        QCOMPARE(items.najdi(day(4), QStringLiteral("OB"), 1)->idobjednavky, 11);
        QCOMPARE(items.najdi(day(4), QStringLiteral("OB"), 1)->idodberu, 21);
    }

    void claimsAndGoodsColumnsOnlyWhenThereIsSomething()
    {
        TPolozkyPrehleduPodleOsob items;
        NaplnPolozkyPrehledu(items, { { day(4), QStringLiteral("OB"), 1, QString(), 1 } }, {}, {}, day(6));
        TDenniTabulkaPrehledu t = SestavDenniTabulku(items, { QStringLiteral("ob ") }, day(4), day(5), true,
            [](TDateTime d, int& upraveny, int& puvodni) {
                if (DateOf(d).day() == 4) {
                    upraveny = 2;
                    puvodni = 3;
                    return true;
                }
                if (DateOf(d).day() == 5) {
                    upraveny = 1;
                    puvodni = 1;
                    return true;
                }
                return false;
            });
        QCOMPARE(t.titles, QStringList({ "Datum", "ob ", "Nárok", "Dotace", "Vklady", "Celkem" }));
        // The type matches its column trimmed and in any case.
        QCOMPARE(shown(t),
            QStringList({ "1:Datum=4 po", "1:ob =1 1/0 0", "1:Nárok=2 (3)", "2:Datum=5 út", "2:Nárok=1",
                "3:Datum=Součet" }));
        // Without meal types of the period there are no meal columns; a meal
        // whose type has no column is not shown.
        TDenniTabulkaPrehledu none = SestavDenniTabulku(items, {}, day(4), day(4), false, {});
        QCOMPARE(none.titles, QStringList({ "Datum", "Dotace", "Vklady", "Celkem" }));
        QCOMPARE(none.firstMeal, -1);
        QCOMPARE(shown(none), QStringList({ "1:Datum=4 po", "2:Datum=Součet" }));
    }
};

QTEST_MAIN(TestPersonOverviewItems)
#include "tst_person_overview_items.moc"
