#pragma once

// Export filters of the report preview: registered objects with a name, a
// file filter, an options dialog and the export of the prepared pages. PDF
// and pictures are registered here; libraries add more through
// FrxRegisterExportFilter.

#include "platform/report/ReportExport.h"

#include <QList>
#include <QString>

#include <memory>

class TfrxCustomExportFilter {
public:
    virtual ~TfrxCustomExportFilter();
    // The menu text, unique among the registered filters.
    virtual QString Name() const = 0;
    // "Dokument PDF (*.pdf)"
    virtual QString FileFilter() const = 0;
    virtual QString DefaultExt() const = 0;
    // Off: no options dialog and no file choice (FileName is used as set).
    bool ShowDialog = true;
    // Off: no progress window.
    bool ShowProgress = true;
    QString FileName;
    // The filter's own options; false when the user cancelled.
    virtual bool ShowOptionsDialog(const TfrxReport& report);
    // Writes the prepared pages to FileName; raises ERepError.
    virtual void Export(const TfrxReport& report) = 0;
};

// A second filter of the same name is refused (false).
bool FrxRegisterExportFilter(std::shared_ptr<TfrxCustomExportFilter> filter);
// The filters in the order registered; PDF and pictures first.
QList<std::shared_ptr<TfrxCustomExportFilter>> FrxExportFilters();
std::shared_ptr<TfrxCustomExportFilter> FrxFindExportFilter(const QString& name);

// With ShowDialog: the options dialog, then the file (the report's name as
// the default file name), both through the dialog service. False when
// cancelled; raises ERepError when the export fails.
bool FrxRunExport(TfrxCustomExportFilter& filter, const TfrxReport& report);

// PDF: background, HTML tags, outline and the permissions as options; its
// dialog offers the pages and the user password, typed masked and never
// remembered.
class TfrxPDFExport : public TfrxCustomExportFilter {
public:
    QString Name() const override { return QStringLiteral("Dokument PDF"); }
    QString FileFilter() const override { return QStringLiteral("Dokument PDF (*.pdf)"); }
    QString DefaultExt() const override { return QStringLiteral("pdf"); }
    bool Background = true;
    bool HTMLTags = true;
    bool Outline = false;
    TfrxPDFExportOptions Options;
    // Pages such as "1,3,5-12" (empty: every page), or the current one only;
    // chosen in the dialog, they serve that export only.
    QString PageNumbers;
    bool CurrentPageOnly = false;
    // 1-based; the preview sets the page it shows.
    int CurrentPage = 1;
    bool ShowOptionsDialog(const TfrxReport& report) override;
    void Export(const TfrxReport& report) override;
};

// Pictures: one PNG file per page (FileName's base name + "_<n>.png").
class TfrxImageExport : public TfrxCustomExportFilter {
public:
    QString Name() const override { return QStringLiteral("Obrázky PNG"); }
    QString FileFilter() const override { return QStringLiteral("Obrázek PNG (*.png)"); }
    QString DefaultExt() const override { return QStringLiteral("png"); }
    double Dpi = 150;
    void Export(const TfrxReport& report) override;
};
