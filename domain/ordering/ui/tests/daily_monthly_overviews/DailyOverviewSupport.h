#pragma once

// What the daily overview's tests share: the orders of a few days, the
// overview opened by its registered name and readers of its rows.

#include "domain/ordering/ui/tests/OrderingUiFixture.h"

#include "client/mainWin.h"
#include "domain/ordering/ui/B_PrehledPodleTypu.h"
#include "foundation/ClockSeam.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace orderinguitest;
using TOverview = TPrehledDennichObjednavekBrowser;

namespace dailyoverviewtest {

// Orders: on 4 March at J1 OB 1 twice (one dispensed), PO 1 once cancelled,
// VE 1 once; on 5 March at J1 OB 2 once; on 28 February at J2 OB 1 twice;
// on 6 March at the canteen "A'B" OB 1 once.
inline void seedOrders(TCanteenFixture& c)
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

inline std::unique_ptr<TOverview> openOverview(Fixture& f)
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

// The clock on a day, the orders seeded and the overview opened; the
// members go in the order a test would declare them, so that the overview
// closes before the database and the clock is reset last.
struct SeededOverview {
    explicit SeededOverview(const QDate& day)
        : today(day)
    {
    }
    // False when the database is skipped or failed; the test then returns.
    bool open()
    {
        if (!f.open(seedOrders))
            return false;
        o = openOverview(f);
        return true;
    }
    Today today;
    Fixture f;
    std::unique_ptr<TOverview> o;
};

// The rows as "canteen|day|type|offer|count|name".
inline QStringList rows(TOverview& o)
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

inline QString canteens(TOverview& o)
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

inline void chooseCanteen(TOverview& o, const QVariant& code)
{
    o.DBLCB_Refekta->setKeyValue(code);
    Q_EMIT o.DBLCB_Refekta->Click();
}

} // namespace dailyoverviewtest

using namespace dailyoverviewtest;
