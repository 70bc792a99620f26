// Renders a list of 5 000 rows on 100 pages to PDF through the report engine,
// and, as the baseline, draws the same strings to QPdfWriter in a plain
// QPainter loop.
#include "BenchUtil.h"
#include "ReportBaseline.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExport.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr int kRows = 5000;
constexpr double kRowHeight = 20.9; // 50 rows on the 1046.9 units of an A4 page with 10 mm margins

// Both sides take their texts from here and from Amount, so they draw the same strings.
QString Name(int i) { return QStringLiteral("Osoba číslo %1").arg(i); }
// The comma is part of the text, so no number formatting is measured. Row 5000 gives 15000,50.
QString Amount(int i) { return QStringLiteral("%1,50").arg(i * 3); }

// The memo fills the height of the band, so its top is 0. The cast is unchecked and holds only as
// long as the class name passed to the factory is that of TfrxMemoView.
void AddMemo(TfrxBand* band, const QString& name, double left, double width, const QString& text, TfrxHAlign align)
{
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(left, 0, width, kRowHeight);
    m->SetText(text);
    m->SetHAlign(align);
}

// Builds the report anew in each run, so laying it out, preparing it and exporting it are all
// measured. The data set is passed by address and must outlive the report.
int EngineRun(TfrxMemoryDataSet& data)
{
    TfrxReport report;
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 718, kRowHeight);
    band->SetDataSet(QStringLiteral("MainDataSet"));
    AddMemo(band, QStringLiteral("M1"), 0, 60, QStringLiteral("[LINE#]."), TfrxHAlign::Right);
    AddMemo(band, QStringLiteral("M2"), 70, 300, QStringLiteral("[MainDataSet.\"jmeno\"]"), TfrxHAlign::Left);
    AddMemo(band, QStringLiteral("M3"), 380, 120, QStringLiteral("[MainDataSet.\"castka\"]"), TfrxHAlign::Right);
    AddMemo(band, QStringLiteral("M4"), 510, 200, QStringLiteral("[MainDataSet.\"poznamka\"]"), TfrxHAlign::Left);
    report.AddDataSet(&data);
    report.PrepareReport();
    const QByteArray pdf = FrxExportToPDFData(report);
    // An empty PDF adds one to the page count, which turns the expected 100 into 101 and makes the
    // check in main fail.
    return report.PreparedPageCount() + int(pdf.isEmpty());
}

int BaselineRun()
{
    bench::ReportBaseline b;
    const double margin = bench::ReportBaseline::kMargin;
    for (int i = 1; i <= kRows; ++i) {
        // The position runs from 0 to 49, so row 51 is the first to start a new page. Row 1 is
        // left out of that test because it is drawn on the page already open.
        const int onPage = (i - 1) % 50;
        if (i > 1 && onPage == 0)
            b.NewPage();
        const double y = margin + onPage * kRowHeight + 13;
        b.Text(margin + 40, y, QStringLiteral("%1.").arg(i));
        b.Text(margin + 72, y, Name(i));
        b.Text(margin + 460, y, Amount(i));
        b.Text(margin + 512, y, QStringLiteral("bez poznámky"));
    }
    return b.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which settles the platform when it is
    // constructed.
    bench::UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    // The column names are those used in the memo expressions, and each appended row must give its
    // values in this order.
    TfrxMemoryDataSet data(QStringLiteral("MainDataSet"),
                           {QStringLiteral("jmeno"), QStringLiteral("castka"), QStringLiteral("poznamka")});
    for (int i = 1; i <= kRows; ++i)
        data.AppendRow({Name(i), Amount(i), QStringLiteral("bez poznámky")});
    int enginePages = 0, basePages = 0;
    const double engine = bench::medianMs(7, [&] { enginePages = EngineRun(data); });
    const double base = bench::medianMs(7, [&] { basePages = BaselineRun(); });
    bench::report("report: 5000 rows to PDF", engine, base);
    std::printf("engine   %d pages, %.1f pages/s\n", enginePages, enginePages / (engine / 1000.0));
    std::printf("baseline %d pages, %.1f pages/s\n", basePages, basePages / (base / 1000.0));
    // Only the page count decides the result: 5000 rows at 50 to a page make 100. The speed is
    // printed but not judged.
    return enginePages == 100 ? 0 : 1;
}
