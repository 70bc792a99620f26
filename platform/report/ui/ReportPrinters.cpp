/*
 * Keeps one process-wide printer list with a current choice, and prints prepared reports through
 * it. The list comes from a replaceable source or from the installed queues, and is read on first
 * need; TfrxPrinters and TPrinter are both views of that same state. FrxPrintReport ties the parts
 * together: it selects the printer, optionally runs the dialog, turns the page text into
 * zero-based indexes with FrxPageList, repeats them for copies with FrxPrintSequence, and hands
 * the result to FrxPrintPages.
 */
#include "platform/report/ui/ReportPrinters.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ui/ReportPrintDialog.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

// The second field stays empty, so FrxPrintReport prints to these by queue name instead of writing
// a PDF.
QList<TfrxPrinterEntry> InstalledQueues()
{
    QList<TfrxPrinterEntry> list;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        list << TfrxPrinterEntry{name, {}};
    return list;
}

// The state behind every TfrxPrinters call. The mutex must be held while the other fields are
// touched.
struct PrinterState {
    std::mutex mutex;
    TfrxPrinterSource source;
    QList<TfrxPrinterEntry> entries;
    bool read = false;
    int index = 0;
    QString lastUsed;

    // Call with the mutex held. The source runs under that lock, so it must not call back into
    // TfrxPrinters: the mutex is not recursive.
    void EnsureRead()
    {
        if (read)
            return;
        entries = source ? source() : InstalledQueues();
        read = true;
        if (index >= entries.size())
            index = 0;
        // For installed queues each fresh read moves the choice to the system default, if listed.
        // With a custom source the old index is kept while it is still in range.
        if (!source && !entries.isEmpty()) {
            const QString def = QPrinterInfo::defaultPrinterName();
            for (int i = 0; i < entries.size(); ++i)
                if (entries[i].Name == def)
                    index = i;
        }
    }
};

PrinterState& State()
{
    static PrinterState state;
    return state;
}

} // namespace

// Nothing is read here; the next call that needs the list does it. An empty source goes back to
// the installed queues.
void FrxSetPrinterSource(TfrxPrinterSource source)
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
    s.read = false;
    s.index = 0;
    s.lastUsed.clear();
}

TfrxPrinters& TfrxPrinters::Instance()
{
    static TfrxPrinters printers;
    return printers;
}

void TfrxPrinters::Refresh()
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.read = false;
    s.EnsureRead();
}

QStringList TfrxPrinters::Printers() const
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.EnsureRead();
    QStringList names;
    for (const TfrxPrinterEntry& e : s.entries)
        names << e.Name;
    return names;
}

int TfrxPrinters::Count() const { return int(Printers().size()); }

int TfrxPrinters::PrinterIndex() const
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.EnsureRead();
    return s.entries.isEmpty() ? -1 : s.index;
}

void TfrxPrinters::SetPrinterIndex(int index)
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.EnsureRead();
    // An index outside the list, including the -1 IndexOf gives for an unknown name, is ignored
    // and the current choice stays.
    if (index >= 0 && index < s.entries.size())
        s.index = index;
}

int TfrxPrinters::IndexOf(const QString& name) const { return int(Printers().indexOf(name)); }

TfrxPrinterEntry TfrxPrinters::Current() const
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.EnsureRead();
    if (s.entries.isEmpty())
        throw ERepError(_(QStringLiteral("Není nainstalována žádná tiskárna, sestavu nelze vytisknout.")));
    return s.entries[s.index];
}

QString TfrxPrinters::LastUsed() const
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    return s.lastUsed;
}

void TfrxPrinters::SetLastUsed(const QString& name)
{
    PrinterState& s = State();
    std::lock_guard lock(s.mutex);
    s.lastUsed = name;
}

QStringList TPrinter::Printers() const { return TfrxPrinters::Instance().Printers(); }
int TPrinter::PrinterIndex() const { return TfrxPrinters::Instance().PrinterIndex(); }
void TPrinter::setPrinterIndex(int index) { TfrxPrinters::Instance().SetPrinterIndex(index); }

TPrinter& Printer()
{
    static TPrinter printer;
    return printer;
}

void GetPrinters(QStringList& printerList) { printerList = Printer().Printers(); }

// Returns zero-based page indexes in ascending order without duplicates, whatever order the text
// has. With 10 pages, "1,3,5-12" gives 0, 2 and 4 to 9. Empty text gives all pages.
QList<int> FrxPageList(const QString& pageNumbers, int pageCount)
{
    QList<int> pages;
    const QString text = pageNumbers.trimmed();
    if (text.isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            pages << i;
        return pages;
    }
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d*)\\s*)?$"));
    QList<bool> chosen(pageCount, false);
    // Empty items are kept by the split and fail the pattern, so "1,,3" or a trailing comma raises
    // the error.
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = part.match(item);
        bool ok = m.hasMatch();
        const qint64 from = m.captured(1).toLongLong(&ok);
        if (!m.hasMatch() || !ok || from < 1)
            throw ERepError(_(QStringLiteral("Neplatná čísla stránek: %1")).arg(pageNumbers));
        // 64-bit ends let a huge upper bound be cut to pageCount in the loop below. One too big
        // even for that converts to 0 and is rejected as a reversed range.
        qint64 to = from;
        if (m.capturedLength(2) > 0)
            to = m.captured(2).toLongLong();
        else if (item.contains(QLatin1Char('-')))
            to = pageCount; // "5-": to the last page
        if (to < from)
            throw ERepError(_(QStringLiteral("Neplatná čísla stránek: %1")).arg(pageNumbers));
        for (qint64 p = from; p <= std::min<qint64>(to, pageCount); ++p)
            chosen[int(p - 1)] = true;
    }
    for (int i = 0; i < pageCount; ++i)
        if (chosen[i])
            pages << i;
    return pages;
}

// For pages 0 and 1 in two copies, collated gives 0, 1, 0, 1 and uncollated 0, 0, 1, 1. A copy
// count below 1 counts as 1.
QList<int> FrxPrintSequence(const QList<int>& pages, int copies, bool collate)
{
    QList<int> seq;
    copies = std::max(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            seq << pages;
    } else {
        for (int p : pages)
            for (int c = 0; c < copies; ++c)
                seq << p;
    }
    return seq;
}

// Returns false only when the dialog is not confirmed, leaving the options as they were; failures
// are raised as exceptions. On success the options hold the printer really used.
bool FrxPrintReport(const TfrxReport& report, TfrxPrintOptions& options, int currentPage)
{
    // A window off the windows' thread would bring the program down.
    if (options.ShowDialog && qobject_cast<QApplication*>(QCoreApplication::instance()) && !FrxOnWindowThread())
        throw ERepError(_(QStringLiteral("Tiskový dialog lze zobrazit jen ve vlákně oken programu.")));
    TfrxPrinters& printers = TfrxPrinters::Instance();
    if (printers.Count() == 0)
        (void)printers.Current(); // raises the text for no printer
    if (!options.Printer.isEmpty())
        printers.SetPrinterIndex(printers.IndexOf(options.Printer));
    QList<int> pages;
    if (options.ShowDialog) {
        TfrxPrintDialog dialog(report.PreparedPageCount(), currentPage, options);
        if (DialogService().execDialog(&dialog, mrCancel, _(QStringLiteral("Tisk"))) != mrOk)
            return false;
        dialog.Apply(options);
        printers.SetPrinterIndex(printers.IndexOf(options.Printer));
        // currentPage counts from 1, while the page list counts from 0.
        pages = dialog.CurrentPageOnly() ? QList<int>{currentPage - 1} : FrxPageList(options.PageNumbers, report.PreparedPageCount());
    } else {
        pages = FrxPageList(options.PageNumbers, report.PreparedPageCount());
    }
    // Taken after the selection steps, so a requested name that was not found resolves to the
    // printer still current.
    const TfrxPrinterEntry entry = printers.Current();
    options.Printer = entry.Name;
    QPrinter printer(QPrinter::HighResolution);
    if (!entry.OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(entry.OutputFileName);
    } else {
        printer.setPrinterName(entry.Name);
    }
    printer.setDocName(report.ReportName().isEmpty() ? report.Name() : report.ReportName());
    // Copies and collation are already laid out in the sequence, so they are not set on the
    // QPrinter here.
    FrxPrintPages(report, printer, FrxPrintSequence(pages, options.Copies, options.Collate));
    // Reached only once FrxPrintPages has returned, so an exception there keeps the previous name.
    printers.SetLastUsed(entry.Name);
    return true;
}
