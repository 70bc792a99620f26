// Evaluation speed of a row-colour condition against the same condition
// written in C++, both reading the same fields of an open dataset that moves
// over its records.
#include "BenchUtil.h"

#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// With 1000 records this makes 1000 full passes over the dataset per timed run.
constexpr int kEvaluations = 1000000;
constexpr int kRecords = 1000;

// Moves on one record and wraps from the last to the first, so the loops can run longer than the
// dataset. Both sides call it, so its cost is in both times.
void nextRecord(TADOQuery& q)
{
    q.Next();
    if (q.Eof())
        q.First();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TADOConnection db;
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                               .arg(dir.filePath(QStringLiteral("bench.db"))));
    db.Open();
    db.Execute(QStringLiteral("create table O (id integer primary key, Stav integer, Castka double precision)"));
    db.BeginTrans();
    // Stav runs through 0, 1, 2 and Castka from 0.5 to 249.5. Record 100 has 1 and 100.5 and meets
    // the condition, record 101 has Stav 2 and does not; 200 of the 1000 records meet it.
    for (int r = 0; r < kRecords; ++r)
        db.Execute(QStringLiteral("insert into O values (?, ?, ?)"), {r, r % 3, double(r % 250) + 0.5});
    db.CommitTrans();
    TADOQuery q;
    q.setConnection(&db);
    q.SQL().setText(QStringLiteral("select id, Stav, Castka from O order by id"));
    q.Open(); // all records are held in memory from here on
    // These references follow the dataset: as it moves, they give the values of the current
    // record. The evaluator gets the addresses of the same two fields, so both sides read from one
    // source.
    TField& stav = q.FieldByName(QStringLiteral("Stav"));
    TField& castka = q.FieldByName(QStringLiteral("Castka"));

    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("Stav"), QString(), QVariant(), &stav);
    ev.addVariable(QStringLiteral("Castka"), QString(), QVariant(), &castka);
    // The C++ condition in the baseline loop must say the same as this text.
    ev.setFormula(QStringLiteral("kdyz(Stav = 1 a Castka > 100; 1; 0)"));

    double sumFormula = 0;
    double sumBaseline = 0;
    const double formulaMs = bench::medianMs(5, [&] {
        double s = 0;
        q.First();
        for (int i = 0; i < kEvaluations; ++i) {
            s += ev.getResultOfFormula();
            nextRecord(q);
        }
        // Each run sums from zero, so the variable ends up with the sum of the last run, not of
        // all five.
        sumFormula = s;
    });
    const double baselineMs = bench::medianMs(5, [&] {
        double s = 0;
        q.First();
        for (int i = 0; i < kEvaluations; ++i) {
            const QVariant st = stav.Value();
            const QVariant ca = castka.Value();
            s += (st.toLongLong() == 1 && ca.toDouble() > 100) ? 1 : 0;
            nextRecord(q);
        }
        sumBaseline = s;
    });
    // The sums are whole numbers far below the limit of a double, so exact comparison works; 1000
    // passes with 200 hits each give 200000. A formula that computes something else is never
    // reported as fast.
    if (sumFormula != sumBaseline) {
        std::fprintf(stderr, "bench_formula: results differ (%g, %g)\n", sumFormula, sumBaseline);
        return 1;
    }
    bench::report("formula, 1 000 000 evaluations", formulaMs, baselineMs);
    // Evaluations per millisecond divided by 1000 are millions per second: 500 ms give 2.00.
    std::printf("formula %.2f million evaluations/s, baseline %.2f million/s\n", kEvaluations / formulaMs / 1000.0,
                kEvaluations / baselineMs / 1000.0);
    return 0;
}
