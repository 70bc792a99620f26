// Orders from meal plans: 1,000 employments with one weekly plan of two
// items (soup and lunch, offer 1) on each weekday, over the confirmed menus
// of March 2024, against the same rows written by one prepared plain INSERT
// each, one transaction per employment, through the same data layer. Each
// timed run is checked for what it wrote.

#include "BenchUtil.h"

#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/StravovaciPlan.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

using namespace refektatest;

namespace {

// A variable that is unset, not a number, zero or negative gives the fallback, so the result is
// positive as long as the fallback is.
int envOr(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}
// Both values are read before main starts. Being at least 1, kRuns guarantees that the vectors of
// timings are not empty when their middle element is taken.
const int kEmployments = envOr("BENCH_MEAL_PLAN_EMPLOYMENTS", 1000);
const int kRuns = envOr("BENCH_MEAL_PLAN_RUNS", 5);
const QDate kFrom(2024, 3, 1), kTo(2024, 3, 31);
// The factor 2 in the expected number of orders stands for the length of this array, so a further
// type needs a change there too.
const char* const kTypes[] = { "PO", "OB" };

[[noreturn]] void fail(const QString& what)
{
    // std::exit does not unwind the stack, so the locals of main, the fixture among them, are not
    // destroyed on this path.
    std::fprintf(stderr, "bench_meal_plan_orders: %s\n", qPrintable(what));
    std::exit(1);
}

void exec(QSqlQuery& q)
{
    if (!q.exec())
        fail(q.lastError().text());
}

QString rcOf(int i)
{
    // The number is padded with zeros to nine digits, so rcOf(7) is "B000000007". The set-up, the
    // plans and the baseline all build the key here and so meet the same persons.
    return QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TCanteenFixture f(Engine::SQLite);
    TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
    if (!c)
        fail(QStringLiteral("no database"));
    QSqlDatabase db = c->Database();
    const QDate entry(2020, 1, 1);
    // 22 confirmed menu days: the 21 weekdays and Saturday 2 March.
    QHash<QString, int> items; // "yyyy-MM-dd TYPE" -> menu item
    c->BeginTrans();
    {
        QSqlQuery q(db);
        // The orders refer to menu items and the items to a menu day, so the rows are deleted from
        // the referring end upwards.
        q.exec(QStringLiteral("DELETE FROM ObjednaneJidlo"));
        q.exec(QStringLiteral("DELETE FROM PolozkaJidelnicku"));
        q.exec(QStringLiteral("DELETE FROM Jidelnicek"));
        int id = 1;
        for (QDate d = kFrom; d <= kTo; d = d.addDays(1)) {
            // Saturday 2 March gets a menu although the plan has no item for it. It must yield no
            // orders, and an order generated for it would make the count in check too high.
            if (d.dayOfWeek() == 7 || (d.dayOfWeek() == 6 && d != QDate(2024, 3, 2)))
                continue;
            f.menu(QStringLiteral("J1"), d, true);
            for (const char* type : kTypes) {
                q.prepare(QStringLiteral("INSERT INTO PolozkaJidelnicku (ID, KodTypuRozdeleni, Refekta, Den, "
                                         "TypDennihoJidla, CisloNabidky, PopisNabidky, cenaJidla_A, "
                                         "objednavkyNepovoleny) VALUES (?, 8, 'J1', ?, ?, 1, 'x', 50, 0)"));
                q.addBindValue(id);
                q.addBindValue(c->bindValue(d));
                q.addBindValue(QString::fromLatin1(type));
                exec(q);
                // The number is used in the insert above and raised only here, so "2024-03-01 PO"
                // maps to 1, "2024-03-01 OB" to 2, and the 22 days take 44 numbers. The baseline
                // finds its items through this key, so both places must build it alike.
                items.insert(d.toString(Qt::ISODate) + QLatin1Char(' ') + QString::fromLatin1(type), id++);
            }
        }
        q.exec(QStringLiteral("INSERT INTO StravovaciPlan (Id, Popis, Typ, Perioda, Individualni) VALUES (1, 'Týden', "
                              "1, 1, 0)"));
        // Five days with two types make ten plan rows, each for one portion of offer 1, which is
        // the offer number given to every menu item above.
        for (int day = 1; day <= 5; ++day)
            for (const char* type : kTypes) {
                q.prepare(QStringLiteral("INSERT INTO PolozkaStravovacihoPlanu (IdPlanu, IndexDne, TypDennihoJidla, "
                                         "CisloNabidky, Pocet) VALUES (1, ?, ?, 1, 1)"));
                q.addBindValue(day);
                q.addBindValue(QString::fromLatin1(type));
                exec(q);
            }
        for (int i = 0; i < kEmployments; ++i) {
            q.prepare(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, 'Strávník', ?)"));
            q.addBindValue(rcOf(i));
            q.addBindValue(QString::number(i));
            exec(q);
            q.prepare(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, '1', ?, "
                                     "?)"));
            q.addBindValue(rcOf(i));
            q.addBindValue(c->bindValue(entry));
            q.addBindValue(100000 + i);
            exec(q);
            // The plan is valid from 1 January 2024, before the ordered period begins, so it
            // covers the whole of March for each employment.
            q.prepare(QStringLiteral("INSERT INTO StravovaciPlanOsoby (RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                                     "IdPlanu, KodTypuRozdeleni, KodRefekty) VALUES (?, '1', ?, ?, 1, 8, 'J1')"));
            q.addBindValue(rcOf(i));
            q.addBindValue(c->bindValue(entry));
            q.addBindValue(c->bindValue(QDate(2024, 1, 1)));
            exec(q);
        }
    }
    c->CommitTrans();
    // The server clock is held at noon on 28 February, before the first ordered day, so the
    // outcome does not depend on the day the benchmark is run. The baseline writes the same moment
    // as its time of ordering.
    const TDateTime now = EncodeDateTime(QDate(2024, 2, 28), QTime(12, 0));
    TMgr_Objednavani::SetServerClock([now](TADOConnection&) { return now; });
    int weekdays = 0;
    for (QDate d = kFrom; d <= kTo; d = d.addDays(1))
        weekdays += d.dayOfWeek() <= 5 ? 1 : 0;
    // March 2024 has 21 weekdays, so 1000 employments with two meals a day give 42000 orders. The
    // baseline has to write this number as well.
    const int expected = kEmployments * weekdays * 2;
    auto clear = [&] { c->Execute(QStringLiteral("DELETE FROM ObjednaneJidlo")); };
    // Called after each timed run and outside the timing. A wrong count ends the program, so no
    // figures are printed for a run that wrote too little or too much.
    auto check = [&](const char* what) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo"));
        q.next();
        if (q.value(0).toInt() != expected)
            fail(QStringLiteral("%1 wrote %2 orders, not %3").arg(QLatin1String(what)).arg(q.value(0).toInt()).arg(expected));
    };

    std::vector<double> candidate, baseline;
    for (int run = 0; run < kRuns; ++run) {
        clear();
        // medianMs is asked for a single run here, and the median is taken further down, because
        // the table has to be emptied and counted between runs without that work being timed.
        candidate.push_back(bench::medianMs(1, [&] {
            for (int i = 0; i < kEmployments; ++i)
                TStravovaciPlan::VygenerujObjednavkyOsoby(c, rcOf(i), QStringLiteral("1"), EncodeDateTime(entry),
                    EncodeDateTime(kFrom), EncodeDateTime(kTo), QStringLiteral("BENCH"));
        }));
        check("the plans");
        clear();
        baseline.push_back(bench::medianMs(1, [&] {
            // The order numbers start again at 1 in each run, which works because clear has just
            // emptied the table.
            int id = 1;
            const QString sql = QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, "
                                               "DatumNastupu, PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, "
                                               "?, '1', ?, 1, ?, 'BENCH')");
            for (int i = 0; i < kEmployments; ++i) {
                // With the default month each transaction holds 42 inserts, 21 weekdays times two
                // types.
                c->BeginTrans();
                for (QDate d = kFrom; d <= kTo; d = d.addDays(1)) {
                    // Skips weekends just as the plan does, 2 March included. On the other weekend
                    // days the hash has no entry, and items.value would return 0 as the item
                    // number.
                    if (d.dayOfWeek() > 5)
                        continue;
                    for (const char* type : kTypes)
                        c->Execute(sql,
                            { id++, items.value(d.toString(Qt::ISODate) + QLatin1Char(' ') + QString::fromLatin1(type)),
                                rcOf(i), entry, QDateTimeFromDateTime(now) });
                }
                c->CommitTrans();
            }
        }));
        check("the baseline");
    }
    // The middle element is the median only once the values are sorted. With an even number of
    // runs it is the upper of the two middle values: four runs take index 2.
    std::sort(candidate.begin(), candidate.end());
    std::sort(baseline.begin(), baseline.end());
    std::printf("meal plan orders: %d employments, %d orders each run, median of %d\n", kEmployments, expected, kRuns);
    bench::report("orders from the plans", candidate[candidate.size() / 2], baseline[baseline.size() / 2]);
    // Takes the fixed clock out again by setting an empty function, before the fixture goes out of
    // scope.
    TMgr_Objednavani::SetServerClock({});
    return 0;
}
