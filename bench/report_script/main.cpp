// The list of 5 000 rows on 100 pages with a report script: each row's texts
// through FormatFloat, IIF and NumberToCurrencyStr and a handler before each
// row, rendered to PDF; the baseline draws the same strings to QPdfWriter in
// a plain QPainter loop.
#include "BenchUtil.h"
#include "ReportBaseline.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExport.h"
#include "platform/report/script/ReportScript.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// At 50 rows a page these rows fill exactly 100 pages. BaselineRun has the 50 and main the 100 as
// literals, so a change here has to be carried to both.
constexpr int kRows = 5000;
constexpr double kRowHeight = 20.9; // 50 rows on the 1046.9 units of an A4 page with 10 mm margins

double Amount(int i)
{
    return i * 3 + 0.5;
}
QString Money(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The cast is unchecked and relies on the class name passed to CreateFrxComponent. All memos start
// at the top of the band and take its full height, so only left and width place them.
void AddMemo(TfrxBand* band, const QString& name, double left, double width, const QString& text, TfrxHAlign align)
{
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(left, 0, width, kRowHeight);
    m->SetText(text);
    m->SetHAlign(align);
}

// Builds the whole report anew on each call, so the set-up and the script are part of the measured
// time; only the data set is shared between runs. A failed preparation returns -1.
int EngineRun(TfrxMemoryDataSet& data)
{
    TfrxReport report;
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 718, kRowHeight);
    band->SetDataSet(QStringLiteral("MainDataSet"));
    band->SetProp(QStringLiteral("OnBeforePrint"), QStringLiteral("RowBefore"));
    AddMemo(band, QStringLiteral("M1"), 0, 60, QStringLiteral("[LINE#]."), TfrxHAlign::Right);
    AddMemo(band, QStringLiteral("M2"), 70, 300,
        QStringLiteral("[IIF(<MainDataSet.\"castka\"> > 7500, 'velká', 'malá')] [MainDataSet.\"jmeno\"]"),
        TfrxHAlign::Left);
    AddMemo(band, QStringLiteral("M3"), 380, 120, QStringLiteral("[FormatFloat('0.00', <MainDataSet.\"castka\">)]"),
        TfrxHAlign::Right);
    AddMemo(band, QStringLiteral("M4"), 510, 200, QStringLiteral("[NumberToCurrencyStr(<MainDataSet.\"castka\">)]"),
        TfrxHAlign::Left);
    report.SetProp(QStringLiteral("ScriptText.Text"),
        QStringLiteral("procedure RowBefore(Sender: TfrxComponent);\nbegin\n"
                       "  if <MainDataSet.\"castka\"> > 7500 then M4.Font.Color := clRed "
                       "else M4.Font.Color := clBlack;\nend;\nbegin\nend."));
    report.AddDataSet(&data);
    const bool ok = report.PrepareReport();
    const QByteArray pdf = FrxExportToPDFData(report);
    // An empty PDF adds one to the page count, so a run that prepared 100 pages but exported
    // nothing returns 101 and fails the test at the end of main.
    return ok ? report.PreparedPageCount() + int(pdf.isEmpty()) : -1;
}

int BaselineRun()
{
    bench::ReportBaseline b;
    const double margin = bench::ReportBaseline::kMargin;
    for (int i = 1; i <= kRows; ++i) {
        // Zero-based place on the page: row 50 gives 49 and row 51 gives 0, which starts a page.
        // Row 1 also gives 0 but is left out, since drawing begins on a page that is already
        // there.
        const int onPage = (i - 1) % 50;
        if (i > 1 && onPage == 0)
            b.NewPage();
        const double y = margin + onPage * kRowHeight + 13;
        const double v = Amount(i);
        b.Text(margin + 40, y, QStringLiteral("%1.").arg(i));
        b.Text(margin + 72, y,
            (v > 7500 ? QStringLiteral("velká ") : QStringLiteral("malá ")) + QStringLiteral("Osoba číslo %1").arg(i));
        b.Text(margin + 460, y, Money(v));
        b.Text(margin + 512, y, Money(v) + QStringLiteral(" Kč"));
    }
    return b.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    FrxInstallReportScript();
    TfrxMemoryDataSet data(QStringLiteral("MainDataSet"), { QStringLiteral("jmeno"), QStringLiteral("castka") });
    for (int i = 1; i <= kRows; ++i)
        data.AppendRow({ QStringLiteral("Osoba číslo %1").arg(i), Amount(i) });
    int enginePages = 0, basePages = 0;
    // The lambda keeps the page count of the last run, which the rate and the exit code use.
    const double engine = bench::medianMs(5, [&] { enginePages = EngineRun(data); });
    const double base = bench::medianMs(5, [&] { basePages = BaselineRun(); });
    bench::report("report_script: 5000 scripted rows to PDF", engine, base);
    std::printf("engine   %d pages, %.1f pages/s\n", enginePages, enginePages / (engine / 1000.0));
    std::printf("baseline %d pages, %.1f pages/s\n", basePages, basePages / (base / 1000.0));
    // Only the engine's page count decides the exit code; the times and the baseline's pages are
    // just printed.
    return enginePages == 100 ? 0 : 1;
}
