#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The progress of a long database operation: bars counted in steps, a label
// over each, and a cancel button the operation may look at.
class IDBProgress {
public:
    virtual ~IDBProgress() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetMaxValue(int MaxValue) = 0;
    virtual void SetOneMaxValue(int IndexOfBar, int MaxValue) = 0;
    // The answers tell whether cancel was clicked since the last step.
    virtual bool SetOneBarPosition(int IndexOfBar, int APosition) = 0;
    virtual bool Step(int NumberOfSteps = 1) = 0;
    virtual bool StepOneBar(int IndexOfBar, int NumberOfSteps = 1) = 0;
    virtual void SetDetailLabelCaption(const QString& ACaption) = 0;
    virtual void SetOneDetailLabelCaption(int IndexOfLabel, const QString& ACaption) = 0;
    virtual bool ClickedStorno() const = 0;
};

// What the database core shows or asks while it works. The core has no
// windows of its own, so that services and agents link it without a window
// system; a windowed program installs its windows (InstallDatabaseWindows).
// Without them the core answers as a program without a screen: no progress
// or splash is shown, a warning question is not confirmed, a list of changes
// is not shown, and a three-button question takes its default button.
struct TDBInteraction {
    std::function<std::unique_ptr<IDBProgress>(const QString& caption, int bars, bool storno, bool disableOthers,
                                               bool stayOnTop)>
        progress;
    std::function<bool(const QString& text, bool okActive)> warnQuestion;
    std::function<void(const QString& caption, const QStringList& lines)> showList;
    std::function<int(const QString& caption, const QString& text, const QString& button1, const QString& button2,
                      const QString& button3, int defaultButton)>
        threeButtons;
    // The splash stays while the returned holder lives.
    std::function<std::shared_ptr<void>(const QString& text)> splash;
    // False when there is no main window.
    std::function<bool(QFont& font)> mainWindowFont;
};

void SetDBInteraction(TDBInteraction interaction);

std::unique_ptr<IDBProgress> DBCreateProgressBars(const QString& caption, int bars, bool storno, bool disableOthers,
                                                  bool stayOnTop);
std::unique_ptr<IDBProgress> DBCreateProgressBar(const QString& caption, bool storno, bool disableOthers,
                                                 bool stayOnTop);
bool DBWarnQuestion(const QString& text, bool okActive);
void DBShowList(const QString& caption, const QStringList& lines);
int DBThreeButtons(const QString& caption, const QString& text, const QString& button1, const QString& button2,
                   const QString& button3, int defaultButton);
std::shared_ptr<void> DBSplash(const QString& text);
bool DBMainWindowFont(QFont& font);
