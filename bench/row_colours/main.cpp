// The colour selection of a grid's cells for 20 000 rows of ten columns with
// three rules (odd rows, a value rule, a formula): the hook that works out a
// row's colours once and reuses them for its cells, against the same rules
// evaluated for every cell through the same evaluators. A second figure, only
// reported, compares the hook with the same matching written in C++ over the
// same fields.
#include "BenchUtil.h"

#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "frame/DbGrRowS.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DataLink.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRows = 20000;
constexpr int kColumns = 10;
constexpr int kRuns = 5;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the connection so that it is destroyed after it: the directory is removed
    // only once the database in it has been let go.
    QTemporaryDir dir;
    TADOConnection db;
    db.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("b.db"))));
    db.Open();
    db.Execute(QStringLiteral("create table R (ID integer primary key, STAV integer, CASTKA double precision, "
                              "C3 integer, C4 integer, C5 integer, C6 integer, C7 integer, C8 integer, C9 integer)"));
    // One transaction for all the inserts; without it SQLite would commit each of the 20 000 rows
    // on its own.
    db.BeginTrans();
    // STAV is 3 in every fifth row, and CASTKA runs from 0 to 39, so it is above 20 in 19 rows of
    // each 40. The rules therefore match in varying combinations.
    for (int r = 1; r <= kRows; ++r)
        db.Execute(QStringLiteral("insert into R values (?, ?, ?, 3, 4, 5, 6, 7, 8, 9)"), { r, r % 5, double(r % 40) });
    db.CommitTrans();
    TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(cdtSQLite));

    TADOQuery q;
    q.setConnection(&db);
    q.SQL().setText(QStringLiteral("select * from R order by ID"));
    q.Open();
    // Going to the end and back happens before any timing, so whatever reading it causes is not
    // counted in the first measured run.
    q.Last();
    q.First();
    TDataSource source(&q);
    TDBGrid grid;
    grid.setDataSource(&source);

    TDBGridRowSettingsManager manager(nullptr, nullptr, &q);
    // The order matters where two rules set the same colour, as the later one has to win. Row 23
    // is odd, has STAV 3 and CASTKA 23, so it ends with the grey background and blue text, not
    // red. The C++ version below keeps the same order.
    TDBGridRowSettingsArray rules(3);
    rules[0].rowtype = rrtODD;
    rules[0].backgroundcolor = RGBColor(240, 240, 240);
    rules[1].conditiontype = rctVALUES;
    rules[1].fieldname = QStringLiteral("STAV");
    rules[1].values = QStringLiteral("3");
    rules[1].textcolor = RGBColor(255, 0, 0);
    rules[2].conditiontype = rctFORMULA;
    rules[2].formulastr = QStringLiteral("CASTKA > 20");
    rules[2].textcolor = RGBColor(0, 0, 255);
    manager.LoadSettingsFromArray(rules);
    manager.InitExpressions();

    TDBGridModel& model = grid.gridModel();
    // The loops below ask the model for columns 0 to kColumns - 1, so a different count would make
    // the comparison meaningless.
    if (model.columnCount() != kColumns) {
        std::printf("the grid has %d columns\n", model.columnCount());
        return 1;
    }
    // One sum for each way of colouring, added up over all its runs. They can be compared only
    // because the three ways are run equally often over the same cells.
    qint64 checksum[3] = { 0, 0, 0 };
    // Goes through every cell row by row, the order in which reuse within a row can pay off. The
    // call through std::function costs the same for each of the three ways.
    auto visit = [&](const std::function<void(int recNo, TColor& b, TColor& t, int column)>& cell, qint64& sum) {
        WithRecords(q, 1, kRows, [&](int recNo) {
            for (int c = 0; c < kColumns; ++c) {
                // Both colours are reset for each cell, so nothing carries over from the cell
                // before. A cell that no rule touches adds -2 to the sum.
                TColor b = -1, t = -1;
                cell(recNo, b, t, c);
                sum += b + t;
            }
        });
    };
    const double reused = bench::medianMs(kRuns, [&] {
        visit(
            [&](int recNo, TColor& b, TColor& t, int column) {
                // The request is filled anew for each cell, so its cost counts against the reuse.
                TDBGridCellColorRequest r;
                r.grid = &grid;
                r.column = model.column(column);
                r.recNo = recNo;
                r.odd = recNo % 2 == 1;
                r.columnColorDefined = false;
                manager.DrawColumnCell(r, b, t);
            },
            checksum[0]);
    });
    // Same rules and same odd flag, but SelectColors is called directly for each of the ten cells
    // of a row. The false matches columnColorDefined in the request above.
    const double perCell = bench::medianMs(kRuns, [&] {
        visit([&](int recNo, TColor& b, TColor& t, int) { manager.SelectColors(recNo % 2 == 1, false, b, t); },
            checksum[1]);
    });
    // The fields are looked up once, outside the timing; their values follow the record that
    // WithRecords has made current.
    TField& stav = q.FieldByName(QStringLiteral("STAV"));
    TField& castka = q.FieldByName(QStringLiteral("CASTKA"));
    const double native = bench::medianMs(kRuns, [&] {
        visit(
            [&](int recNo, TColor& b, TColor& t, int) {
                if (recNo % 2 == 1)
                    b = RGBColor(240, 240, 240);
                if (!stav.IsNull() && stav.AsInteger() == 3)
                    t = RGBColor(255, 0, 0);
                if (castka.AsFloat() > 20)
                    t = RGBColor(0, 0, 255);
            },
            checksum[2]);
    });
    // Equal sums are required before any time is reported, since a faster way that picks other
    // colours would prove nothing.
    if (checksum[0] != checksum[1] || checksum[1] != checksum[2]) {
        std::printf("the three ways disagree: %lld %lld %lld\n", checksum[0], checksum[1], checksum[2]);
        return 1;
    }
    const double ratio = bench::report("row colours reused (baseline per cell)", reused, perCell);
    bench::report("row colours reused (baseline C++)", reused, native);
    std::printf("speed-up of reuse: %.2fx (target at least 3x)\n", 1.0 / ratio);
    // The ratio is reuse time over per-cell time, so 0.25 means four times faster and passes,
    // while 0.5 means twice and fails. Exit code 2 stands for too slow, 1 for a wrong result.
    return ratio <= 1.0 / 3.0 ? 0 : 2;
}
