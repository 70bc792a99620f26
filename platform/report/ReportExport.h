#pragma once

// Output of prepared pages: PDF (to a file or any device, such as the print
// service's memory buffer), printers and images. Every output paints the
// same prepared pages, so they all break pages alike.

#include "platform/report/Report.h"

#include <QIODevice>
#include <QImage>

class QPainter;
class QPrinter;

struct TfrxPDFExportOptions {
    // Empty: an unprotected document.
    QString UserPassword;
    // Empty with a user password: a random one, so that the user password
    // never opens the document with the owner's rights.
    QString OwnerPassword;
    bool PrintAllowed = true;
    bool ModifyAllowed = true;
    bool CopyAllowed = true;
    bool AnnotateAllowed = true;
    // Font subsets are always embedded; kept so callers can pass their option.
    bool EmbeddedFonts = false;
    QString Title;
    QString Author;
    // 0-based indexes of the pages written, in this order; empty: every page.
    QList<int> Pages;
};

// Paints one page; pixelsPerUnit is device pixels per engine unit (1/96 inch).
void FrxPaintPage(QPainter& painter, const TfrxPreparedPage& page, double pixelsPerUnit);

// Raise ERepError; a file is replaced only when the whole document was made.
void FrxExportToPDF(const TfrxReport& report, QIODevice& out, const TfrxPDFExportOptions& options = {});
QByteArray FrxExportToPDFData(const TfrxReport& report, const TfrxPDFExportOptions& options = {});
void FrxExportToPDFFile(const TfrxReport& report, const QString& fileName, const TfrxPDFExportOptions& options = {});

// Prints every prepared page (or fromPage..toPage, 1-based, 0 for the ends).
void FrxPrint(const TfrxReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);
// Prints the pages of these 0-based indexes in this order (a page may repeat);
// indexes outside the report are left out.
void FrxPrintPages(const TfrxReport& report, QPrinter& printer, const QList<int>& pageIndexes);

QImage FrxRenderPage(const TfrxReport& report, int pageIndex, double dpi);
// Writes page images as baseName + "_<n>." + format; returns the file names.
QStringList FrxExportToImages(const TfrxReport& report, const QString& baseName, const char* format = "png",
                              double dpi = 150);

// Applies the password and permissions to a finished PDF document.
QByteArray FrxProtectPDF(const QByteArray& pdf, const TfrxPDFExportOptions& options);
