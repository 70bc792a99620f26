// The settlement of one month for 5,000 prepaid employments (22 working days,
// soup and lunch ordered each day, one daily subsidy claim, the lunch
// subsidised by a fixed amount): the first settlement on a fresh copy and a
// second run over the settled copy, against one plain SQL aggregate over the
// same orders. Each timed run is checked for what it wrote.

#include "BenchSeed.h"
#include "BenchUtil.h"

#include "domain/accounting/Mgr_UctovaniStravy.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/StatementCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace refektatest;

namespace {

// BENCH_SETTLEMENT_EMPLOYMENTS, BENCH_SETTLEMENT_FB_EMPLOYMENTS and
// BENCH_SETTLEMENT_RUNS make a smaller run for profiling; the bars hold only
// for the full one. The server half runs against the Firebird server that
// ./test.sh starts (FB_HOST, FB_PORT, ...) and is left out when none is there.
int envOr(const char* name, int fallback)
{
    // A variable that is unset, not a number, zero or negative gives the fallback, so the counts
    // used below are always at least 1. This matters to median, which needs a non-empty list.
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}
// These are set in the order they are written, and kEmployments below takes its first value from
// this one, so it has to stay after it.
const int kSQLiteEmployments = envOr("BENCH_SETTLEMENT_EMPLOYMENTS", 5000);
const int kFirebirdEmployments = envOr("BENCH_SETTLEMENT_FB_EMPLOYMENTS", 5000);
// The month of the engine being measured.
int kEmployments = kSQLiteEmployments;
const int kRuns = envOr("BENCH_SETTLEMENT_RUNS", 5);
constexpr double kBarMs = 60000;
// Each settlement against the SQL aggregate of the same run.
constexpr double kSQLiteRatio = 10, kFirebirdRatio = 20;
const QDate kMonth(2024, 4, 1); // 22 working days

using bench::fail;
using bench::run;

// Seeds the month into the fixture's database, without the fixture's own
// employments.
void seed(TCanteenFixture& f)
{
    TADOConnection& c = *f.connection();
    // The rows that carry a person's or employment's key go first, and PracovniPomer and Osoba
    // last, so that no row is left pointing at a deleted one.
    for (const char* table : { "DenniDotace", "MesicniDotace", "RozdeleniOsob", "PracovniPomer", "Osoba" })
        c.Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // All the seeding is one transaction. The full run inserts 44 orders, 22 claims and one
    // membership for each of 5000 employments, 335 000 rows besides the diners themselves, and
    // committing them singly would be far slower.
    c.BeginTrans();
    // The pair 10 and BEN ties the set-up together: the two rule rows below and every membership
    // inserted later name the same pair, so a change has to be made in all of them.
    f.insert(QStringLiteral("Rozdeleni"),
        { { "KodTypuRozdeleni", 10 }, { "Kod", QStringLiteral("BEN") }, { "Popis", QStringLiteral("Zálohová B") },
            { "DatumVytvoreni", QDate(2020, 1, 1) } });
    f.insert(QStringLiteral("VlastnostCenoveKategorie"),
        { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("BEN") }, { "PlatnostOd", QDate(2020, 1, 1) },
            { "ZpusobUctovani", 1 }, { "ZaokrouhleniVyuctovani", 0 }, { "CastkaZaokrouhleni", 1.0 },
            { "UctovatJenOdebrane", 0 }, { "MinimalniZustatek", 0.0 }, { "PravidloDotace", 2 } });
    // The fixed 25.0 is given for the type OB only, the type of the lunch items below. The soup
    // has type PO and gets no row here, which is why check expects one subsidy for two meals.
    f.insert(QStringLiteral("PravidlaCenoveKategorie"),
        { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("BEN") }, { "PlatnostOd", QDate(2020, 1, 1) },
            { "TypDennihoJidla", QStringLiteral("OB") }, { "PravidloVypoctuDotace", 2 }, { "PevnaCenaJidla", 0.0 },
            { "Dotace_Castka", 25.0 }, { "Dotace_Procentni", 0.0 }, { "Omezit_PocetObjDen", 0 },
            { "Omezit_PocetDot_Skupina", 0 }, { "TypZobrazeniCenObjednavek", 3 } });
    std::vector<std::pair<QDate, std::pair<int, int>>> days; // day, soup and lunch items
    // Half-open range, from the first of April up to but not including the first of May. Qt
    // numbers the days from Monday as 1, so the test below drops Saturday and Sunday.
    for (QDate d = kMonth; d < kMonth.addMonths(1); d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        f.menu(QStringLiteral("J1"), d, true);
        // The prices 15 and 60 and the two items a day are repeated as plain numbers in check,
        // which has to change with them.
        const int soup = f.item(QStringLiteral("J1"), d, QStringLiteral("PO"), 1, 15);
        const int lunch = f.item(QStringLiteral("J1"), d, QStringLiteral("OB"), 1, 60);
        days.push_back({ d, { soup, lunch } });
    }
    // check and the baseline multiply by 22 and 44, so another month with a different number of
    // working days would make every expected figure wrong. This stops before the long inserts.
    if (days.size() != 22)
        fail(QStringLiteral("the month has %1 working days").arg(days.size()));
    bench::TDinerRows diners(c, false);
    // The three statements are prepared once and run many times with new values. The values are
    // bound by position, so the addBindValue calls have to follow the order of the question marks.
    QSqlQuery membership(c.Database()), order(c.Database()), claim(c.Database());
    membership.prepare(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                      "DatumNastupu, PlatnostOd) VALUES (10, 'BEN', ?, ?, ?, ?)"));
    order.prepare(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, "
                                 "PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, ?, ?, ?, 1, ?, 'bench')"));
    claim.prepare(QStringLiteral("INSERT INTO DenniDotace (RC, OsobniCislo, DatumNastupu, Den, narok_PocetDotaci, "
                                 "narok_PocetDotaciUpraveny, pouzitUpravenyNarok) VALUES (?, ?, ?, ?, 1, 1, 0)"));
    // Converted once for the connection and then reused for every row. The same date serves as the
    // start of the employment and of the membership.
    const QVariant entry = c.bindValue(QDate(2020, 1, 1));
    // The orders are dated a week before the month begins, so each was placed before the day it is
    // for.
    const QVariant ordered = c.bindValue(QDateTime(QDate(2024, 3, 25), QTime(9, 0)));
    // The next free number is asked for once and then counted up here, which holds as long as
    // nothing else adds orders during the loop.
    int orderId = f.nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
    for (int i = 0; i < kEmployments; ++i) {
        // Padding gives each employment a distinct key of fixed length: i = 7 gives 9700000007 and
        // B00007. The personal number outgrows its five digits from 100 000 employments on.
        const QString rc = QStringLiteral("97%1").arg(i, 8, 10, QLatin1Char('0'));
        const QString number = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        diners.add(i + 1, rc, number, QStringLiteral("Strávník"), QString::number(i), entry);
        membership.addBindValue(rc);
        membership.addBindValue(number);
        membership.addBindValue(entry);
        membership.addBindValue(entry);
        run(membership);
        // Two orders and one subsidy claim for each working day, so 44 orders and 22 claims for
        // each employment.
        for (const auto& [d, items] : days) {
            for (int item : { items.first, items.second }) {
                order.addBindValue(orderId++);
                order.addBindValue(item);
                order.addBindValue(rc);
                order.addBindValue(number);
                order.addBindValue(entry);
                order.addBindValue(ordered);
                run(order);
            }
            claim.addBindValue(rc);
            claim.addBindValue(number);
            claim.addBindValue(entry);
            claim.addBindValue(c.bindValue(d));
            run(claim);
        }
    }
    c.CommitTrans();
}

// What a settlement left in the database: number and sum of the meal movements, of the subsidy
// movements, and of the account rows with their balances. The counts have to match exactly; the
// sums are doubles and may differ by less than 1e-6.
struct TWritten {
    qint64 meals = 0, subsidies = 0, rows = 0;
    double mealSum = 0, subsidySum = 0, balanceSum = 0;
    bool operator==(const TWritten& o) const
    {
        return meals == o.meals && subsidies == o.subsidies && rows == o.rows && std::fabs(mealSum - o.mealSum) < 1e-6
            && std::fabs(subsidySum - o.subsidySum) < 1e-6 && std::fabs(balanceSum - o.balanceSum) < 1e-6;
    }
};

// Runs a query and returns the first two columns of its first row. Without a row the list is
// empty, and callers reading it with value(i) then get an invalid QVariant, which converts to 0.
QVariantList bound(TADOConnection& c, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(c.Database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(c.bindValue(v));
    run(q);
    QVariantList out;
    if (q.next())
        out << q.value(0) << q.value(1);
    return out;
}

// Reads the result back with plain SQL, apart from the code that wrote it.
TWritten written(TADOConnection& c)
{
    // Movements carry a time, so the month is bounded by two midnights with the upper one
    // excluded: a movement late on 30 April counts, one at 00:00 on 1 May does not.
    const QVariantList month { QDateTime(kMonth, QTime(0, 0)), QDateTime(kMonth.addMonths(1), QTime(0, 0)) };
    // Only the movement type is put into the text, 1 for the meals and 11 for the subsidies; the
    // two dates are bound.
    const QString movements = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(Castka), 0) FROM PohybNaUctu WHERE "
                                             "TypPohybu = %1 AND DatumCasPohybu >= ? AND DatumCasPohybu < ?");
    TWritten w;
    QVariantList v = bound(c, movements.arg(1), month);
    w.meals = v.value(0).toLongLong();
    w.mealSum = v.value(1).toDouble();
    v = bound(c, movements.arg(11), month);
    w.subsidies = v.value(0).toLongLong();
    w.subsidySum = v.value(1).toDouble();
    // The account row is found by the first day of the month, so each employment should give
    // exactly one row here.
    v = bound(c,
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(castka_AktualniStav), 0) FROM UcetStravnikaZaObdobi "
                       "WHERE obdobi = ?"),
        { kMonth });
    w.rows = v.value(0).toLongLong();
    w.balanceSum = v.value(1).toDouble();
    return w;
}

// The same figures are expected after the first and after the second settlement, so a repeated run
// that added its movements again would be caught here.
void check(const TWritten& w, const QStringList& errors, const char* run)
{
    // Soup 15 and lunch 60 a day, 25 of the lunch subsidised.
    const qint64 meals = qint64(kEmployments) * 44;
    // For 5000 employments: 220 000 meals and 110 000 subsidies, 5000 account rows, -110 000 * 75
    // = -8 250 000 for the meals, 110 000 * 25 = 2 750 000 for the subsidies, and a balance of
    // 5000 * 22 * -50 = -5 500 000, which is the sum of the two.
    const TWritten expected { meals, meals / 2, kEmployments, -double(meals) / 2 * 75, double(meals) / 2 * 25.0,
        kEmployments * 22 * -50.0 };
    // The first six errors are enough to show what went wrong; a fault common to all employments
    // could otherwise print thousands.
    if (!(w == expected) || !errors.isEmpty())
        fail(QStringLiteral("%1: %2 meals (%3), %4 subsidies (%5), %6 rows (%7), %8 errors %9")
                 .arg(QLatin1String(run))
                 .arg(w.meals)
                 .arg(w.mealSum)
                 .arg(w.subsidies)
                 .arg(w.subsidySum)
                 .arg(w.rows)
                 .arg(w.balanceSum)
                 .arg(errors.size())
                 .arg(errors.mid(0, 6).join(QLatin1Char('|'))));
}

// Takes a copy, so the caller's times keep their order. For an even number of runs this is the
// upper of the two middle values; an empty list is not allowed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times both settlements and the baseline on one engine; false when a
// median of the embedded engine exceeds the bar.
bool measure(Engine engine, int employments, int runs)
{
    // seed and check both read this global, so it has to be set before either is called for the
    // engine.
    kEmployments = employments;
    const char* name = engine == Engine::SQLite ? "SQLite" : "Firebird";
    TCanteenFixture f(engine);
    if (!f.createOrSkip(__FILE__, __LINE__))
        fail(QStringLiteral("no %1 database").arg(QLatin1String(name)));
    QElapsedTimer seeding;
    seeding.start();
    seed(f);
    std::printf("%s: seeded %d employments in %.1f s\n", name, kEmployments, double(seeding.elapsed()) / 1000);

    std::vector<double> first, second;
    qint64 statements = 0, preparations = 0;
    // Each round works on its own copy of the seeded database, so its first settlement starts from
    // a month that was never settled, whatever the round before has written.
    for (int i = 0; i < runs; ++i) {
        QString file;
        TADOConnection c;
        c.setConnectionString(f.database().detachedCopy(file));
        c.Open();
        // The order of the two lists matters: the first pass settles the fresh copy, the second
        // runs over what the first left. The address of the list also tells which label to print.
        for (std::vector<double>* times : { &first, &second }) {
            QStringList errors;
            // The statement counters run on for the whole process, so the cost of one settlement
            // is the difference around the call. They are read before the timer starts.
            const qint64 ran = StatementCache::Statements(), prepared = StatementCache::Preparations();
            QElapsedTimer t;
            t.start();
            // Creating the manager is part of the measured time, and each settlement gets a new
            // one, so nothing kept in the object itself helps the second run.
            TMgr_UctovaniStravy::Create(&c)->Vyuctovani_Obdobi(EncodeDateTime(kMonth), errors);
            times->push_back(double(t.nsecsElapsed()) / 1e6);
            // The counts are printed for the first round only, as the later ones repeat the same
            // work on an equal copy.
            if (i == 0) {
                statements = StatementCache::Statements() - ran;
                preparations = StatementCache::Preparations() - prepared;
                std::printf("%s %s: %.1f statements and %.2f preparations per employment\n", name,
                    times == &first ? "first settlement" : "second settlement", double(statements) / kEmployments,
                    double(preparations) / kEmployments);
            }
            // Checked after the clock has been read, so the checking queries are not part of the
            // time.
            check(written(c), errors, times == &first ? "first settlement" : "second settlement");
        }
        // Closed before the file is removed, because an open database file cannot be deleted on
        // every platform.
        c.Close();
        QFile::remove(file);
    }

    // The same orders, counted and priced per employment in one statement.
    TADOConnection& base = *f.connection();
    // Uses the seeded database itself, which the settlements never touched since they ran on
    // copies.
    const double baseline = bench::medianMs(runs, [&] {
        QSqlQuery q(base.Database());
        // Rows are read once from front to back, so Qt need not keep them for going back.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT o.RC, o.OsobniCislo, o.DatumNastupu, COUNT(*), SUM(p.cenaJidla_A) FROM "
                                 "ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = o.IDPolozkyJidelnicku WHERE "
                                 "o.DatumCasZruseni IS NULL AND p.Den >= ? AND p.Den < ? GROUP BY o.RC, o.OsobniCislo, "
                                 "o.DatumNastupu"));
        q.addBindValue(base.bindValue(kMonth));
        q.addBindValue(base.bindValue(kMonth.addMonths(1)));
        run(q);
        int groups = 0;
        qint64 orders = 0;
        // The rows are fetched inside the timed part, since a database may compute the groups only
        // as they are read.
        while (q.next()) {
            ++groups;
            orders += q.value(3).toLongLong();
        }
        // Makes sure that the baseline covered the same work: one group for each employment and
        // its 44 orders.
        if (groups != kEmployments || orders != qint64(kEmployments) * 44)
            fail(QStringLiteral("baseline: %1 groups, %2 orders").arg(groups).arg(orders));
    });

    const double firstMs = median(first), secondMs = median(second);
    std::printf("%s, median of %d runs:\n", name, runs);
    const double firstRatio = bench::report("first settlement of the month", firstMs, baseline);
    const double secondRatio = bench::report("second settlement of the month", secondMs, baseline);
    // The limits were set for the full size. A smaller run still prints that it went over, but
    // `return !full` below lets it succeed.
    const bool full = employments == 5000 && runs >= 5;
    const double most = engine == Engine::SQLite ? kSQLiteRatio : kFirebirdRatio;
    // The time limit is tested before the ratios, so a run that breaks both reports only this one.
    // Both engines share the limit of 60 s and differ only in the permitted ratio.
    if (firstMs > kBarMs || secondMs > kBarMs) {
        std::printf(
            "%s: a median exceeds %.0f s\n", full ? "FAILED" : "over the bar (not the full run)", kBarMs / 1000);
        return !full;
    }
    if (firstRatio > most || secondRatio > most) {
        std::printf("%s: a ratio exceeds %.0fx\n", full ? "FAILED" : "over the bar (not the full run)", most);
        return !full;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = measure(Engine::SQLite, kSQLiteEmployments, kRuns);
    // The server's figures are given beside the embedded engine's whenever
    // the environment names a server.
    QString why;
    // measure stands to the left of `&& ok` so that the server is measured even when the embedded
    // engine has already failed. A missing server is only reported and does not change the exit
    // code.
    if (TRefektaTestDatabase::firebirdAvailable(why))
        ok = measure(Engine::Firebird, kFirebirdEmployments, kRuns) && ok;
    else
        std::printf("Firebird: not measured (%s)\n", qPrintable(why));
    return ok ? 0 : 1;
}
