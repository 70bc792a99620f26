/*
 * Keeps the list of export filters and runs one of them from options to finished file. The
 * registry is filled with the built-in filters on first access and guarded by a mutex; callers get
 * copies of the list that point to the same filter objects. FrxRunExport asks for options and a
 * file name when ShowDialog is on, shows progress, then calls the filter's Export. For PDF, the
 * dialog stores the choices in the filter's members and Export turns them into export options.
 */
#include "platform/report/ui/ReportExportFilters.h"

#include "platform/report/ui/ReportPrinters.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

TfrxCustomExportFilter::~TfrxCustomExportFilter() = default;

// A filter without options of its own counts as accepted, so FrxRunExport goes straight on to the
// file choice.
bool TfrxCustomExportFilter::ShowOptionsDialog(const TfrxReport&) { return true; }

namespace {

// The mutex guards both the list and the flag.
struct FilterRegistry {
    std::mutex mutex;
    QList<std::shared_ptr<TfrxCustomExportFilter>> filters;
    bool builtIn = false;
};

// A function-local static is created on first use, so filters can also be registered from static
// initialisers of other units.
FilterRegistry& Registry()
{
    static FilterRegistry r;
    return r;
}

// The caller must hold the mutex. Both filters are prepended, the PDF one last, so PDF comes first
// and pictures second.
void EnsureBuiltIn(FilterRegistry& r)
{
    if (r.builtIn)
        return;
    r.builtIn = true;
    r.filters.prepend(std::make_shared<TfrxImageExport>());
    r.filters.prepend(std::make_shared<TfrxPDFExport>());
}

} // namespace

// The built-in filters are added before the check, so their names are already taken. Names are
// compared without regard to case. Name() runs under the lock, and as std::mutex is not recursive,
// it must not call back into these registry functions.
bool FrxRegisterExportFilter(std::shared_ptr<TfrxCustomExportFilter> filter)
{
    FilterRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    EnsureBuiltIn(r);
    if (!filter)
        return false;
    for (const auto& f : r.filters)
        if (f->Name().compare(filter->Name(), Qt::CaseInsensitive) == 0)
            return false;
    r.filters << std::move(filter);
    return true;
}

// Returns a copy, so the caller can walk it without the lock. The filter objects are shared: an
// option set on one is seen by everybody who uses it.
QList<std::shared_ptr<TfrxCustomExportFilter>> FrxExportFilters()
{
    FilterRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    EnsureBuiltIn(r);
    return r.filters;
}

// Ignores case, as registration does, and returns null when no filter has the name.
std::shared_ptr<TfrxCustomExportFilter> FrxFindExportFilter(const QString& name)
{
    for (const auto& f : FrxExportFilters())
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool FrxRunExport(TfrxCustomExportFilter& filter, const TfrxReport& report)
{
    if (filter.ShowDialog) {
        if (!filter.ShowOptionsDialog(report))
            return false;
        TFileRequest request;
        request.kind = TFileDialogKind::Save;
        request.caption = _(QStringLiteral("Export - %1")).arg(filter.Name());
        request.filter = filter.FileFilter();
        request.defaultExtension = filter.DefaultExt();
        const QString base = report.ReportName().isEmpty() ? QStringLiteral("sestava") : report.ReportName();
        // The filter's own FileName wins, and it also keeps the name chosen last time. Otherwise a
        // PDF export of an unnamed report proposes "sestava.pdf".
        request.fileName = filter.FileName.isEmpty() ? base + QLatin1Char('.') + filter.DefaultExt() : filter.FileName;
        const QString chosen = DialogService().chooseFile(request);
        if (chosen.isEmpty())
            return false;
        filter.FileName = chosen;
    }
    // Only reached with an empty name when ShowDialog is off, as an empty choice in the dialog has
    // already returned false.
    if (filter.FileName.isEmpty())
        throw ERepError(_(QStringLiteral("Export %1: není zadán název souboru")).arg(filter.Name()));
    std::unique_ptr<TfrxProgressWindow> progress;
    // Widgets may only be used on the window thread, so an export on another thread runs without
    // the progress window.
    if (filter.ShowProgress && FrxOnWindowThread()) {
        progress = std::make_unique<TfrxProgressWindow>(QStringLiteral("Export"), nullptr);
        progress->SetText(_(QStringLiteral("Export: %1")).arg(QFileInfo(filter.FileName).fileName()));
        // The QPointer turns null if the service deletes the window. The unique_ptr must then give
        // up its pointer, or the window would be deleted twice.
        QPointer<TfrxProgressWindow> shown = progress.get();
        DialogService().showDialog(progress.get());
        // Lets the window paint itself before the export occupies this thread.
        QCoreApplication::processEvents();
        if (!shown) // a service that takes the window away
            progress.release();
    }
    // If this throws, the unique_ptr still removes the progress window and the caller gets the
    // exception.
    filter.Export(report);
    return true;
}

// The widgets start from the filter's members, which are written back only after OK, so Cancel
// leaves them as they were.
bool TfrxPDFExport::ShowOptionsDialog(const TfrxReport& report)
{
    QDialog dialog;
    dialog.setWindowTitle(_(QStringLiteral("Export do PDF")));
    auto* form = new QFormLayout(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("UserPasswordEdit"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(_(QStringLiteral("Heslo pro otevření:")), password);
    // The three radio buttons have the dialog as parent and so exclude one another, although they
    // sit in different form rows.
    auto* all = new QRadioButton(_(QStringLiteral("Všechny stránky")), &dialog);
    all->setObjectName(QStringLiteral("AllRB"));
    auto* current = new QRadioButton(_(QStringLiteral("Aktuální (%1)")).arg(CurrentPage), &dialog);
    current->setObjectName(QStringLiteral("CurrentRB"));
    auto* numbers = new QRadioButton(_(QStringLiteral("Čísla stránek:")), &dialog);
    numbers->setObjectName(QStringLiteral("NumbersRB"));
    auto* pageNumbers = new QLineEdit(PageNumbers, &dialog);
    pageNumbers->setObjectName(QStringLiteral("PageNumbersEdit"));
    pageNumbers->setPlaceholderText(_(QStringLiteral("např. 1,3,5-12")));
    // textEdited comes from user input only, so typing page numbers selects their option.
    QObject::connect(pageNumbers, &QLineEdit::textEdited, numbers, [numbers] { numbers->setChecked(true); });
    (CurrentPageOnly ? current : PageNumbers.isEmpty() ? all : numbers)->setChecked(true);
    form->addRow(_(QStringLiteral("Stránky:")), all);
    form->addRow(QString(), current);
    form->addRow(numbers, pageNumbers);
    auto* print = new QCheckBox(_(QStringLiteral("Povolit tisk")), &dialog);
    print->setObjectName(QStringLiteral("PrintCB"));
    print->setChecked(Options.PrintAllowed);
    form->addRow(QString(), print);
    auto* copy = new QCheckBox(_(QStringLiteral("Povolit kopírování")), &dialog);
    copy->setObjectName(QStringLiteral("CopyCB"));
    copy->setChecked(Options.CopyAllowed);
    form->addRow(QString(), copy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(_(QStringLiteral("Storno")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The list is parsed just to find errors while the dialog is still open; the user can then
        // correct it. Export parses it again for the real page list.
        if (numbers->isChecked()) {
            try {
                (void)FrxPageList(pageNumbers->text(), report.PreparedPageCount());
            } catch (const Exception& e) {
                FrxShowErrorBox(&dialog, dialog.windowTitle(), e.Message());
                return;
            }
        }
        dialog.done(mrOk);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] { dialog.done(mrCancel); });
    form->addRow(buttons);
    if (DialogService().execDialog(&dialog, mrCancel, _(QStringLiteral("Export do PDF"))) != mrOk)
        return false;
    CurrentPageOnly = current->isChecked();
    // Left empty for the other two options, because Export takes non-empty text as a choice of
    // pages.
    PageNumbers = numbers->isChecked() ? pageNumbers->text().trimmed() : QString();
    // The password serves this export only.
    Options.UserPassword = password->text();
    Options.PrintAllowed = print->isChecked();
    Options.CopyAllowed = copy->isChecked();
    return true;
}

void TfrxPDFExport::Export(const TfrxReport& report)
{
    // Works on a copy, so the default title and the page list do not stay in the filter.
    TfrxPDFExportOptions options = Options;
    if (options.Title.isEmpty())
        options.Title = report.ReportName();
    // The current page goes before the page numbers. Options take 0-based pages, so CurrentPage 3
    // becomes {2}.
    if (CurrentPageOnly)
        options.Pages = {CurrentPage - 1};
    else if (!PageNumbers.trimmed().isEmpty())
        options.Pages = FrxPageList(PageNumbers, report.PreparedPageCount());
    // The dialog's password and pages serve this export only.
    if (ShowDialog) {
        // Cleared before writing, so a failing FrxExportToPDFFile does not leave them behind
        // either; the copy already has what is needed. With ShowDialog off, the caller's settings
        // stay for the next run.
        Options.UserPassword.clear();
        PageNumbers.clear();
        CurrentPageOnly = false;
    }
    FrxExportToPDFFile(report, FileName, options);
}

void TfrxImageExport::Export(const TfrxReport& report)
{
    const QFileInfo fi(FileName);
    // Passes the folder and the name without its last suffix: "out/a.b.png" becomes "out/a.b", the
    // base for the page files.
    FrxExportToImages(report, fi.dir().filePath(fi.completeBaseName()), "png", Dpi);
}
