/*
 * Builds the small report that the print tests share and reads page texts back from a PDF file, so
 * that printed output can be compared as plain strings.
 */
#include "PrintTestUtil.h"

#include "ReportTestUtil.h"

#include "platform/report/Report.h"

#include <QFile>

namespace printtest {

TfrxMemoView* PagesReport(TfrxReport& report, int n)
{
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    report.SetReportName(QStringLiteral("Zkušební sestava"));
    TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 718, 20);
    band->SetIntProp(QStringLiteral("RowCount"), n);
    // Each row starts a new page, so n rows give n pages although a row is only 20 high.
    band->SetStartNewPage(true);
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(QStringLiteral("M1"));
    m->SetBounds(0, 0, 300, 20);
    m->SetText(QStringLiteral("Strana [PAGE#]"));
    return m;
}

QStringList FilePages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no file)")};
    return reporttest::PdfPages(f.readAll());
}

} // namespace printtest
