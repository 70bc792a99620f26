/*
 * Keeps one process-wide set of callbacks through which database code shows progress and asks
 * questions, and supplies an answer wherever a callback is empty. SetDBInteraction replaces the
 * whole set under a mutex. Each wrapper copies the set under the same mutex and calls from its
 * copy once the lock is released, so a callback may run long or use these functions again without
 * deadlock.
 */
#include "database/DBInteraction.h"

#include <QCoreApplication>

#include <mutex>

namespace {

std::mutex interactionMutex;
// The static is built on first use, so a set can be installed even while other static objects are
// being initialised. The reference may be used only while interactionMutex is held.
TDBInteraction& installed()
{
    static TDBInteraction interaction;
    return interaction;
}

TDBInteraction current()
{
    std::lock_guard<std::mutex> lock(interactionMutex);
    return installed();
}

// A program without a screen still lets its event loop run between steps,
// as the progress window does.
class THeadlessProgress : public IDBProgress {
public:
    void Show() override {}
    void Hide() override {}
    void SetMaxValue(int) override { processMessages(); }
    void SetOneMaxValue(int, int) override {}
    bool SetOneBarPosition(int, int) override
    {
        processMessages();
        return false;
    }
    bool Step(int) override
    {
        processMessages();
        return false;
    }
    bool StepOneBar(int, int) override
    {
        processMessages();
        return false;
    }
    void SetDetailLabelCaption(const QString&) override {}
    void SetOneDetailLabelCaption(int, const QString&) override {}
    bool ClickedStorno() const override { return false; }

private:
    static void processMessages()
    {
        // Pending events are handled inside the step, so slots may run in the middle of the
        // database operation. Without an application object there is nothing to process.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
};

} // namespace

void SetDBInteraction(TDBInteraction interaction)
{
    std::lock_guard<std::mutex> lock(interactionMutex);
    installed() = std::move(interaction);
}

std::unique_ptr<IDBProgress> DBCreateProgressBars(const QString& caption, int bars, bool storno, bool disableOthers,
                                                  bool stayOnTop)
{
    // An empty factory and one that returns null both end at the headless progress, so callers
    // need no null check.
    if (const TDBInteraction i = current(); i.progress)
        if (std::unique_ptr<IDBProgress> p = i.progress(caption, bars, storno, disableOthers, stayOnTop))
            return p;
    return std::make_unique<THeadlessProgress>();
}

std::unique_ptr<IDBProgress> DBCreateProgressBar(const QString& caption, bool storno, bool disableOthers,
                                                 bool stayOnTop)
{
    return DBCreateProgressBars(caption, 1, storno, disableOthers, stayOnTop);
}

bool DBWarnQuestion(const QString& text, bool okActive)
{
    const TDBInteraction i = current();
    return i.warnQuestion ? i.warnQuestion(text, okActive) : false;
}

void DBShowList(const QString& caption, const QStringList& lines)
{
    if (const TDBInteraction i = current(); i.showList)
        i.showList(caption, lines);
}

int DBThreeButtons(const QString& caption, const QString& text, const QString& button1, const QString& button2,
                   const QString& button3, int defaultButton)
{
    if (const TDBInteraction i = current(); i.threeButtons)
        return i.threeButtons(caption, text, button1, button2, button3, defaultButton);
    // A default of 2 is returned as 2, while 0 or 4 gives 1.
    return defaultButton >= 1 && defaultButton <= 3 ? defaultButton : 1;
}

std::shared_ptr<void> DBSplash(const QString& text)
{
    const TDBInteraction i = current();
    return i.splash ? i.splash(text) : nullptr;
}

bool DBMainWindowFont(QFont& font)
{
    const TDBInteraction i = current();
    return i.mainWindowFont && i.mainWindowFont(font);
}
