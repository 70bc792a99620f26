#pragma once

#include "platform/report/ui/ReportExportFilters.h"

#include <QString>
#include <QStringList>

class TfrxMemoView;
class TfrxReport;

namespace printtest {

// A report "Zkušební sestava" of n pages, "Strana 1" ... "Strana n"; its memo.
TfrxMemoView* PagesReport(TfrxReport& report, int n);

// The page texts of a PDF file; "(no file)" when there is none.
QStringList FilePages(const QString& file);

// "Zkušební export": counts the pages it is given.
struct TCountingExport : TfrxCustomExportFilter {
    QString Name() const override { return QStringLiteral("Zkušební export"); }
    QString FileFilter() const override { return QStringLiteral("Text (*.txt)"); }
    QString DefaultExt() const override { return QStringLiteral("txt"); }
    void Export(const TfrxReport& report) override { pages = report.PreparedPageCount(); }
    int pages = -1;
};

} // namespace printtest
