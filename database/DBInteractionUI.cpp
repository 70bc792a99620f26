/*
 * Fills a TDBInteraction with lambdas that open the program's progress window, dialogs and splash,
 * then hands it to SetDBInteraction, replacing the set installed before. Progress calls pass
 * through an adapter that owns its window. The lambdas capture nothing, so the main window and the
 * active window are looked up anew at each call.
 */
#include "database/DBInteractionUI.h"

#include "database/DBInteraction.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <memory>

namespace {

// Forwards the progress calls unchanged to a TProgressObject and deletes that window when the
// operation drops its IDBProgress.
class TProgressWindowOfDB : public IDBProgress {
public:
    // Takes ownership of the window, which must not be null because the methods use it unchecked.
    explicit TProgressWindowOfDB(TProgressObject* window)
        : m_window(window)
    {
    }
    void Show() override { m_window->Show(); }
    void Hide() override { m_window->Hide(); }
    void SetMaxValue(int MaxValue) override { m_window->SetMaxValue(MaxValue); }
    void SetOneMaxValue(int IndexOfBar, int MaxValue) override { m_window->SetOneMaxValue(IndexOfBar, MaxValue); }
    bool SetOneBarPosition(int IndexOfBar, int APosition) override
    {
        return m_window->SetOneBarPosition(IndexOfBar, APosition);
    }
    bool Step(int NumberOfSteps) override { return m_window->Step(NumberOfSteps); }
    bool StepOneBar(int IndexOfBar, int NumberOfSteps) override
    {
        return m_window->StepOneBar(IndexOfBar, NumberOfSteps);
    }
    void SetDetailLabelCaption(const QString& ACaption) override { m_window->SetDetailLabelCaption(ACaption); }
    void SetOneDetailLabelCaption(int IndexOfLabel, const QString& ACaption) override
    {
        m_window->SetOneDetailLabelCaption(IndexOfLabel, ACaption);
    }
    bool ClickedStorno() const override { return m_window->ClickedStorno; }

private:
    std::unique_ptr<TProgressObject> m_window;
};

} // namespace

void InstallDatabaseWindows()
{
    TDBInteraction windows;
    windows.progress = [](const QString& caption, int bars, bool storno, bool disableOthers, bool stayOnTop) {
        return std::make_unique<TProgressWindowOfDB>(
            TProgressObject::CreateProgressBars(caption, bars, storno, disableOthers, stayOnTop));
    };
    windows.warnQuestion = [](const QString& text, bool okActive) { return WarnQuestMsg(text, okActive); };
    windows.showList = [](const QString& caption, const QStringList& lines) {
        ShowStringListViewer(caption, lines, true);
    };
    windows.threeButtons = [](const QString& caption, const QString& text, const QString& button1,
                              const QString& button2, const QString& button3, int defaultButton) {
        return ShowThreeButtonsDialog(nullptr, caption, text, button1, button2, button3, defaultButton);
    };
    // Only the window thread of a program with windows shows one: services
    // and agents purge and compact without any.
    windows.splash = [](const QString& text) -> std::shared_ptr<void> {
        // The cast gives null both without an application object and with a plain
        // QCoreApplication, so the thread comparison after it has an instance to ask. The
        // shared_ptr is made for TSplashWindow before it becomes a void holder, and so still
        // deletes the window as its real type.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            return std::shared_ptr<TSplashWindow>(
                TSplashWindow::CreateSplashWindow(QApplication::activeWindow(), text, false, false, true));
        // An empty holder lets the operation go on without a splash.
        return nullptr;
    };
    // The font is written only when there is a main form; on false the caller's value stays as it
    // was.
    windows.mainWindowFont = [](QFont& font) {
        const QWidget* mainForm = ApplicationMainForm();
        if (mainForm)
            font = mainForm->font();
        return mainForm != nullptr;
    };
    // Installed last and as a whole, so another thread meets either the previous set or the
    // complete new one.
    SetDBInteraction(std::move(windows));
}
