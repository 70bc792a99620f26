/*
 * Connects the report engine to the program's windows. One handler object, given to the engine
 * once, opens a progress window when preparing begins, updates its text for pages, deletes it at
 * the end, and passes errors, the preview, dialog pages and printing on to the dialog service or
 * to functions of the report windows. Away from the windows' thread the progress and error calls
 * return silently, while the preview and dialog pages throw. The template editor is separate
 * process-wide state, read and replaced under a mutex.
 */
#include "platform/report/ui/ReportUI.h"

#include "platform/report/ui/ReportPreviewForm.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/ui/DialogService.h"
#include "platform/os/Translation.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <mutex>

namespace {

// Built at first use, so a registration that runs during static initialisation already finds it
// ready.
std::mutex& EditorMutex()
{
    static std::mutex m;
    return m;
}

// Gives a bare reference; callers hold EditorMutex for as long as they touch it.
TfrxReportEditor& EditorSlot()
{
    static TfrxReportEditor editor;
    return editor;
}

class TfrxWindowsReportUI : public TfrxReportUI {
public:
    // Pairs with EndPrepare, which deletes the window. The window has no parent and its Cancel
    // handler refers to the report, so the report has to outlive it.
    void BeginPrepare(TfrxReport& report) override
    {
        if (!FrxOnWindowThread())
            return;
        auto* w = new TfrxProgressWindow(_(QStringLiteral("Příprava sestavy")), [&report] { report.SetTerminated(true); });
        w->SetText(_(QStringLiteral("Připravuje se sestava %1")).arg(report.ReportName()).trimmed());
        m_progress.insert(&report, w);
        DialogService().showDialog(w);
        // Lets the window paint before preparing occupies this thread.
        QCoreApplication::processEvents();
    }

    void PageStarted(TfrxReport& report, int pageCount) override
    {
        if (!FrxOnWindowThread())
            return;
        // Null both when no window was opened for the report and when the window has been
        // destroyed meanwhile.
        const QPointer<TfrxProgressWindow> w = m_progress.value(&report);
        if (!w)
            return;
        w->SetText(_(QStringLiteral("Připravuje se stránka %1")).arg(pageCount));
        // Keeps the windows alive and lets Cancel reach the report.
        QCoreApplication::processEvents();
    }

    void EndPrepare(TfrxReport& report) override
    {
        if (!FrxOnWindowThread())
            return;
        // Takes the entry out of the map before deleting; with no window the pointer is null and
        // the delete does nothing.
        const QPointer<TfrxProgressWindow> w = m_progress.take(&report);
        delete w.data();
    }

    void ShowErrors(TfrxReport& report) override
    {
        if (!FrxOnWindowThread())
            return;
        FrxShowErrorBox(ApplicationMainForm(), _(QStringLiteral("Chyba při přípravě sestavy")),
                        report.Errors().join(QLatin1Char('\n')));
    }

    void ShowPreparedReport(TfrxReport& report) override
    {
        // Throws instead of returning, since a silent return would look to the caller like a
        // preview that was shown and closed.
        if (!FrxOnWindowThread())
            throw ERepError(_(QStringLiteral("Náhled sestavy lze zobrazit jen ve vlákně oken programu.")));
        TfrxPreviewForm form(report, ApplicationMainForm());
        DialogService().execDialog(&form, mrCancel, form.windowTitle());
    }

    bool Print(TfrxReport& report) override { return FrxPrintReport(report, report.PrintOptions); }

    int ShowDialogPage(TfrxReport& report, TfrxComponent& page) override
    {
        if (!FrxOnWindowThread())
            throw ERepError(QStringLiteral("%1: dialogovou stránku sestavy nelze zobrazit mimo vlákno oken programu "
                                           "(sestava se připravuje na pozadí)")
                                .arg(page.Name()));
        return FrxShowDialogPage(report, page, ApplicationMainForm());
    }

private:
    // Used on the windows' thread only.
    QHash<const TfrxReport*, QPointer<TfrxProgressWindow>> m_progress;
};

} // namespace

void registerReportUIClasses()
{
    static std::once_flag once;
    // Later calls keep the first handler object, and with it the progress windows it tracks.
    std::call_once(once, [] { FrxSetReportUI(std::make_shared<TfrxWindowsReportUI>()); });
}

bool FrxOnWindowThread()
{
    // The cast gives null without an application object or in a console program, so both answer
    // false.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void FrxSetReportEditor(TfrxReportEditor editor)
{
    std::lock_guard lock(EditorMutex());
    EditorSlot() = std::move(editor);
}

bool FrxHasReportEditor()
{
    std::lock_guard lock(EditorMutex());
    return bool(EditorSlot());
}

bool FrxEditReport(TfrxReport& report, QWidget* owner)
{
    TfrxReportEditor editor;
    {
        std::lock_guard lock(EditorMutex());
        // The copy is called after the lock is released: an editor may stay open for long, and
        // calling FrxHasReportEditor from inside it would otherwise deadlock on this non-recursive
        // mutex.
        editor = EditorSlot();
    }
    return editor && editor(report, owner);
}

void FrxShowErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
    TMessageRequest r;
    r.caption = caption;
    r.text = text;
    r.type = TMsgDlgType::mtError;
    r.owner = owner;
    DialogService().messageBox(r);
}

TfrxProgressWindow::TfrxProgressWindow(const QString& caption, std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrxProgressWindow"));
    setWindowTitle(caption);
    // Shown without blocking, yet the other windows take no input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setMinimumWidth(260);
    layout->addWidget(m_label);
    m_cancel = new QPushButton(_(QStringLiteral("Storno")), this);
    m_cancel->setObjectName(QStringLiteral("CancelB"));
    // Without a handler the button is hidden but still created, so CancelButton() is not null.
    m_cancel->setVisible(bool(onCancel));
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this, onCancel = std::move(onCancel)] {
        // Disabled at the first click, so further clicks cannot call the handler again; the window
        // stays until its owner deletes it.
        m_cancel->setEnabled(false);
        if (onCancel)
            onCancel();
    });
}

void TfrxProgressWindow::SetText(const QString& text) { m_label->setText(text); }

QString TfrxProgressWindow::Text() const { return m_label->text(); }
