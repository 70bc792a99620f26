#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

// One bar of a progress window: the bar always counts 0..1000 and the
// caller's maximum is mapped onto it by the divider.
class TProgressBarEquipment {
public:
    QProgressBar* ProgressBar = nullptr;
    QLabel* ProgressLabel = nullptr;
    double ProgressDivider = 0.0;
    float ProgressFloatPosition = 0.0f;
    int shownPosition = 0; // what the bar shows, also without a screen
};

// A window with labelled bars and an optional cancel button, shown without
// blocking: the caller works on and calls it between steps. In a program
// without a screen it keeps the positions and shows nothing.
class TProgressObject {
public:
    static TProgressObject* CreateProgressBar(const QString& FormCaption, bool StornoVisible,
                                              bool DisableAllOtherForms, bool StayOnTop);
    static TProgressObject* CreateProgressBars(const QString& FormCaption, int NumberOfBars, bool StornoVisible,
                                               bool DisableAllOtherForms, bool StayOnTop);
    virtual ~TProgressObject();

    void Show();
    void Hide();
    void SetProgressFormCaption(const QString& ACaption);
    void SetMaxValue(int MaxValue);
    void SetOneMaxValue(int IndexOfBar, int MaxValue);
    bool SetBarPosition(int APosition);
    bool SetOneBarPosition(int IndexOfBar, int APosition);
    bool Step(int NumberOfSteps = 1);
    bool StepOneBar(int IndexOfBar, int NumberOfSteps = 1);
    void SetDetailLabelCaption(const QString& ACaption);
    void SetOneDetailLabelCaption(int IndexOfLabel, const QString& ACaption);
    QProgressBar* ProgressBars(int index) const;
    int BarPosition(int index) const; // what bar `index` shows, 0..1000

    QWidget* ProgressForm = nullptr;
    QList<TProgressBarEquipment*> ProgressEquipList;
    QPushButton* ButtonStorno = nullptr;
    bool ClickedStorno = false;
    bool DisableAllOther = false;
    QPointer<QWidget> CallingForm;

protected:
    TProgressObject() = default;
    // Builds the window; derived classes add controls below the bars.
    void build(const QString& caption, int bars, bool storno, bool disableOthers, bool stayOnTop);
    virtual int CreateExtraControls(QWidget* scrollBox, int left, int top);

private:
    TProgressBarEquipment* bar(int index, bool label) const;
    bool m_callingWasDisabled = false;
    bool m_shown = false;
};

class TSplashWindow : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSplashWindow")
public:
    explicit TSplashWindow(QWidget* AOwner);
    static TSplashWindow* CreateSplashWindow(QWidget* AOwner, const QString& _textMessage, bool enableIterationImage,
                                             bool enableCancelButton, bool stayOnTop);
    ~TSplashWindow() override;

    QString TextMessage() const { return FTextMessage; }
    void setTextMessage(const QString& text);
    bool nextIteration(bool nextIterationImage = true);
    void ButtonCancelClick();

    QLabel* LabelTextMessage = nullptr;
    QLabel* IterationImage = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QString FTextMessage;
    bool ClickedStorno = false;
    int currentIterationImageIndex = 0;
    QPointer<QWidget> CallingForm;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutWindow();
    void showFrame();
    QWidget* m_owner = nullptr;
    bool m_callingWasDisabled = false;
};
