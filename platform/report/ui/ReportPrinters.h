#pragma once

// Printers of the report engine: the engine's printer list (the installed
// print queues, in order, with the current one), the process-wide system
// printer object that the generators set and read, and the printer the
// engine last printed on. Printing itself goes through QPrinter.

#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TfrxPrinterEntry {
    QString Name;
    // Set for printers that write PDF files instead of a queue (tests).
    QString OutputFileName;
};

// The installed printers; a source replaces them (tests install their own).
using TfrxPrinterSource = std::function<QList<TfrxPrinterEntry>()>;
void FrxSetPrinterSource(TfrxPrinterSource source);

// The engine's printer list. Read again from the source by Refresh.
class TfrxPrinters {
public:
    static TfrxPrinters& Instance();
    void Refresh();
    QStringList Printers() const;
    int Count() const;
    int PrinterIndex() const;
    // An index outside the list leaves the current printer.
    void SetPrinterIndex(int index);
    int IndexOf(const QString& name) const;
    // The current entry; raises ERepError when no printer is installed.
    TfrxPrinterEntry Current() const;
    // The printer the engine last printed on (empty before the first print).
    QString LastUsed() const;
    void SetLastUsed(const QString& name);
};

// The system printer object (the Parts' `Printer`): its list and index.
class TPrinter {
public:
    QStringList Printers() const;
    int PrinterIndex() const;
    void setPrinterIndex(int index);
};
TPrinter& Printer();
// Replaces the lines of the list by the installed printers' names.
void GetPrinters(QStringList& printerList);

// 0-based indexes of the pages that the numbers name, in the report's order;
// numbers past the last page are left out, "5-" runs to the last page.
// Raises ERepError on text that is no page list.
QList<int> FrxPageList(const QString& pageNumbers, int pageCount);
// The pages in printing order for the copies: collated 1, 2, 1, 2; else 1, 1, 2, 2.
QList<int> FrxPrintSequence(const QList<int>& pages, int copies, bool collate);

// Prints the prepared report: the dialog (through the dialog service) when
// asked for, then the pages on the chosen printer, the report's name as the
// job name. False when the dialog was cancelled. Raises ERepError when no
// printer is installed or printing fails.
bool FrxPrintReport(const TfrxReport& report, TfrxPrintOptions& options, int currentPage = 1);
