// Evaluation speed of a row-colour condition against the same condition
// written in C++, both reading the same field accessors of a dataset that
// moves over its records.
#include "BenchUtil.h"

#include "frame/Formula.h"

#include <QCoreApplication>
#include <QVector>

#include <cstdio>

namespace {

constexpr int kEvaluations = 1000000;
constexpr int kRecords = 1000;

// Records held as the dataset layer hands out values: one QVariant per field.
struct MemoryDataSet {
    QVector<QVariant> stav;
    QVector<QVariant> castka;
    int current = 0;
};

class Field : public TEvaluatorField {
public:
    Field(const MemoryDataSet& ds, const QVector<QVariant> MemoryDataSet::*column) : m_ds(ds), m_column(column) {}
    QVariant currentValue() const override { return (m_ds.*m_column).at(m_ds.current); }

private:
    const MemoryDataSet& m_ds;
    const QVector<QVariant> MemoryDataSet::*m_column;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MemoryDataSet ds;
    for (int r = 0; r < kRecords; ++r) {
        ds.stav.push_back(r % 3);
        ds.castka.push_back(double(r % 250) + 0.5);
    }
    Field stav(ds, &MemoryDataSet::stav);
    Field castka(ds, &MemoryDataSet::castka);
    const TEvaluatorField& stavField = stav;
    const TEvaluatorField& castkaField = castka;

    TExpressionEvaluator ev;
    ev.addVariable(QStringLiteral("Stav"), QString(), QVariant(), &stav);
    ev.addVariable(QStringLiteral("Castka"), QString(), QVariant(), &castka);
    ev.setFormula(QStringLiteral("kdyz(Stav = 1 a Castka > 100; 1; 0)"));

    double sumFormula = 0;
    double sumBaseline = 0;
    const double formulaMs = bench::medianMs(5, [&] {
        double s = 0;
        for (int i = 0; i < kEvaluations; ++i) {
            ds.current = i % kRecords;
            s += ev.getResultOfFormula();
        }
        sumFormula = s;
    });
    const double baselineMs = bench::medianMs(5, [&] {
        double s = 0;
        for (int i = 0; i < kEvaluations; ++i) {
            ds.current = i % kRecords;
            const QVariant st = stavField.currentValue();
            const QVariant ca = castkaField.currentValue();
            s += (st.toLongLong() == 1 && ca.toDouble() > 100) ? 1 : 0;
        }
        sumBaseline = s;
    });
    if (sumFormula != sumBaseline) {
        std::fprintf(stderr, "bench_formula: results differ (%g, %g)\n", sumFormula, sumBaseline);
        return 1;
    }
    bench::report("formula, 1 000 000 evaluations", formulaMs, baselineMs);
    std::printf("formula %.2f million evaluations/s, baseline %.2f million/s\n", kEvaluations / formulaMs / 1000.0,
                kEvaluations / baselineMs / 1000.0);
    return 0;
}
