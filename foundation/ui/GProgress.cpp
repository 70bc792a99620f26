/*
 * Shows the state of long work that runs on the user interface thread, in a window of bars or in a
 * small message window with an optional picture and cancel button. The caller drives both: between
 * its own steps it calls a method that updates the widgets, runs the event queue and tells whether
 * Storno was clicked. While shown, the message window, and the bar window if asked to, disables
 * the calling window and gives it back on hiding. The bar window also works without a
 * QApplication, where it only keeps positions.
 */
#include "GProgress.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <cmath>

namespace {

bool haveScreen()
{
    // A QCoreApplication or a plain QGuiApplication fails this cast too: widgets need a
    // QApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void processMessages()
{
    // Runs whatever is queued, a click on Storno included, so handlers may run inside the calls
    // that end up here.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The window that a progress or message window stands over and disables.
QWidget* callingWindow()
{
    QWidget* active = QApplication::activeWindow();
    // A child window of a multi-document main window is passed over, so the main form is disabled
    // as a whole.
    if (active && !IsMdiChild(active))
        return active;
    return ApplicationMainForm();
}

void centreOver(QWidget* w, QWidget* over)
{
    // The frame rectangle includes the title bar, and move() places the frame as well, so the two
    // agree.
    QRect r = w->frameGeometry();
    if (over)
        r.moveCenter(over->frameGeometry().center());
    else if (QScreen* s = QGuiApplication::primaryScreen())
        r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}

QFont tahoma()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

TProgressObject* TProgressObject::CreateProgressBar(const QString& FormCaption, bool StornoVisible,
                                                    bool DisableAllOtherForms, bool StayOnTop)
{
    return CreateProgressBars(FormCaption, 1, StornoVisible, DisableAllOtherForms, StayOnTop);
}

TProgressObject* TProgressObject::CreateProgressBars(const QString& FormCaption, int NumberOfBars, bool StornoVisible,
                                                     bool DisableAllOtherForms, bool StayOnTop)
{
    // The window is built after construction because build() calls the virtual
    // CreateExtraControls. The caller owns the object, which stays hidden until Show().
    auto* p = new TProgressObject;
    p->build(FormCaption, NumberOfBars, StornoVisible, DisableAllOtherForms, StayOnTop);
    return p;
}

void TProgressObject::build(const QString& caption, int bars, bool storno, bool disableOthers, bool stayOnTop)
{
    DisableAllOther = disableOthers;
    bars = std::max(bars, 0);
    // Without a screen the bars get no widgets and ProgressForm stays null, which is why the other
    // methods test both before use.
    if (!haveScreen()) {
        for (int i = 0; i < bars; ++i)
            ProgressEquipList.append(new TProgressBarEquipment);
        return;
    }
    // This set of flags gives a title bar without a close button.
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    ProgressForm = new QWidget(nullptr, flags);
    ProgressForm->setObjectName(QStringLiteral("ProgressForm"));
    ProgressForm->setFont(tahoma());
    ProgressForm->setWindowTitle(caption);
    auto* scroll = new QScrollArea(ProgressForm);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto* box = new QWidget;
    for (int i = 0; i < bars; ++i) {
        auto* eq = new TProgressBarEquipment;
        eq->ProgressLabel = new QLabel(box);
        QFont small = box->font();
        small.setPointSize(8);
        eq->ProgressLabel->setFont(small);
        // Each bar takes a row of 44 pixels: the label of bar 0 stands at 12 and its bar at 30,
        // those of bar 1 at 56 and 74.
        eq->ProgressLabel->move(12, 44 * i + 12);
        auto* sunken = new QFrame(box);
        sunken->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sunken->setGeometry(8, 44 * i + 28, 438, 20);
        eq->ProgressBar = new QProgressBar(box);
        eq->ProgressBar->setGeometry(10, 44 * i + 30, 434, 16);
        eq->ProgressBar->setRange(0, 1000);
        eq->ProgressBar->setValue(0);
        eq->ProgressBar->setTextVisible(false);
        ProgressEquipList.append(eq);
    }
    const int barsHeight = 44 * bars + 2;
    const int extra = CreateExtraControls(box, 10, barsHeight);
    // With one bar and no extra controls barsHeight is 46 and the window 90 high. With Storno the
    // button starts at 90, its bottom() is 114, and the height becomes 114 + 1 + 44 = 159.
    int height = barsHeight + extra + 44;
    if (storno) {
        ButtonStorno = new QPushButton(QStringLiteral("Storno"), box);
        ButtonStorno->setObjectName(QStringLiteral("ButtonStorno"));
        ButtonStorno->setGeometry(192, barsHeight + extra + 44, 75, 25);
        // Only sets the flag; the caller learns of it from its next step. The button is deleted
        // with ProgressForm in the destructor, so the captured pointer outlives the connection.
        QObject::connect(ButtonStorno, &QPushButton::clicked, [this] { ClickedStorno = true; });
        height = ButtonStorno->geometry().bottom() + 1 + 44;
    }
    int width = 460;
    // Must come before the height is cut below: the box keeps its full size and the scroll area
    // shows a part of it.
    box->resize(width, height);
    if (QScreen* s = QGuiApplication::primaryScreen(); s && height > s->availableGeometry().height() - 80) {
        height = s->availableGeometry().height() - 80;
        // Room for the vertical scroll bar, so that it does not cover the bars.
        width += 30;
    }
    scroll->setWidget(box);
    scroll->setGeometry(0, 0, width, height);
    ProgressForm->setFixedSize(width, height);
    centreOver(ProgressForm, nullptr);
}

// A derived class places its controls in the box from `top` down and returns the height they take;
// build() adds it to the window and moves Storno below them. It is not called when there is no
// screen.
int TProgressObject::CreateExtraControls(QWidget*, int, int)
{
    return 0;
}

TProgressObject::~TProgressObject()
{
    // Has to come first: it enables the calling window again and still uses the bars and the form
    // deleted below.
    Hide();
    qDeleteAll(ProgressEquipList);
    delete ProgressForm;
}

void TProgressObject::Show()
{
    // A second run could find the window disabled by the first one, take that for its earlier
    // state, and Hide() would then leave it disabled.
    if (m_shown)
        return;
    m_shown = true;
    if (!ProgressForm)
        return;
    if (DisableAllOther) {
        CallingForm = callingWindow();
        if (CallingForm) {
            centreOver(ProgressForm, CallingForm);
            // Remembers a window that something else had disabled, so that Hide() does not enable
            // it too early.
            m_callingWasDisabled = !CallingForm->isEnabled();
            if (!m_callingWasDisabled)
                CallingForm->setEnabled(false);
        }
    }
    ProgressForm->show();
}

void TProgressObject::Hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    // CallingForm is a QPointer, so it reads null if that window was destroyed meanwhile. It is
    // enabled before the form hides, so that it can become active again.
    if (CallingForm && !m_callingWasDisabled)
        CallingForm->setEnabled(true);
    CallingForm = nullptr;
    if (ProgressForm)
        ProgressForm->hide();
    // Positions go back to zero but the dividers stay, so the object can be shown again with the
    // same maximum.
    for (TProgressBarEquipment* eq : ProgressEquipList) {
        eq->ProgressFloatPosition = 0;
        eq->shownPosition = 0;
        if (eq->ProgressBar)
            eq->ProgressBar->setValue(0);
    }
}

void TProgressObject::SetProgressFormCaption(const QString& ACaption)
{
    if (ProgressForm)
        ProgressForm->setWindowTitle(ACaption);
    processMessages();
}

// The one place where an index, counted from 0, is checked; `label` only chooses the wording of
// the exception.
TProgressBarEquipment* TProgressObject::bar(int index, bool label) const
{
    if (index < 0 || index >= ProgressEquipList.size())
        throw Exception(Format(label ? QStringLiteral("Chybně zadaný index labelu - %d")
                                     : QStringLiteral("Chybně zadaný index progress baru - %d"),
                               {index}));
    return ProgressEquipList.at(index);
}

void TProgressObject::SetMaxValue(int MaxValue)
{
    SetOneMaxValue(0, MaxValue);
    processMessages();
}

void TProgressObject::SetOneMaxValue(int IndexOfBar, int MaxValue)
{
    // A maximum of 200 gives 5 units of the bar per step. Zero or less gives 0, which avoids the
    // division and keeps later steps from moving the bar.
    bar(IndexOfBar, false)->ProgressDivider = MaxValue > 0 ? 1000.0 / MaxValue : 0.0;
}

namespace {
void showPosition(TProgressBarEquipment* eq)
{
    // Only the shown value is limited; ProgressFloatPosition may run past 1000, and a later
    // negative step counts from there.
    const float clamped = std::clamp(eq->ProgressFloatPosition, 0.0f, 1000.0f);
    eq->shownPosition = int(std::trunc(clamped));
    if (eq->ProgressBar)
        eq->ProgressBar->setValue(eq->shownPosition);
}
} // namespace

bool TProgressObject::SetBarPosition(int APosition)
{
    return SetOneBarPosition(0, APosition);
}

bool TProgressObject::SetOneBarPosition(int IndexOfBar, int APosition)
{
    TProgressBarEquipment* eq = bar(IndexOfBar, false);
    // Sets an absolute position: with a maximum of 200, position 50 becomes 250 of 1000.
    eq->ProgressFloatPosition = float(APosition * eq->ProgressDivider);
    showPosition(eq);
    // Events run before the flag is read, so a click made during the caller's last piece of work
    // is reported by this very call.
    processMessages();
    const bool clicked = ClickedStorno;
    // Reading clears the flag: a click is reported once, and a caller that ignores the result
    // loses it.
    ClickedStorno = false;
    return clicked;
}

bool TProgressObject::Step(int NumberOfSteps)
{
    return StepOneBar(0, NumberOfSteps);
}

bool TProgressObject::StepOneBar(int IndexOfBar, int NumberOfSteps)
{
    TProgressBarEquipment* eq = bar(IndexOfBar, false);
    // Adds to the unrounded position, so that small steps are not lost: a maximum of 4000 gives
    // 0.25 per step and the bar moves on every fourth.
    eq->ProgressFloatPosition += float(NumberOfSteps * eq->ProgressDivider);
    showPosition(eq);
    processMessages();
    const bool clicked = ClickedStorno;
    ClickedStorno = false;
    return clicked;
}

void TProgressObject::SetDetailLabelCaption(const QString& ACaption)
{
    SetOneDetailLabelCaption(0, ACaption);
}

void TProgressObject::SetOneDetailLabelCaption(int IndexOfLabel, const QString& ACaption)
{
    TProgressBarEquipment* eq = bar(IndexOfLabel, true);
    if (eq->ProgressLabel) {
        eq->ProgressLabel->setText(ACaption);
        // No layout manages the label, so it must be resized to its new text or the text would be
        // cut.
        eq->ProgressLabel->adjustSize();
    }
    processMessages();
}

QProgressBar* TProgressObject::ProgressBars(int index) const
{
    // Null without a screen; BarPosition() works in both cases.
    return bar(index, false)->ProgressBar;
}

int TProgressObject::BarPosition(int index) const
{
    return bar(index, false)->shownPosition;
}

// ---- message window

namespace {
// The frames of the running animation: a dot circling a ring.
QPixmap iterationFrame(int index)
{
    QPixmap pm(30, 30);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), 2));
    p.drawEllipse(QRectF(5, 5, 20, 20));
    // Eighths of a circle: frame 0 has the dot at (25, 15), frame 2 at (15, 25), so it runs
    // clockwise, as y grows downwards.
    const double angle = index * (2 * M_PI / 8);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(15 + 10 * std::cos(angle), 15 + 10 * std::sin(angle)), 4, 4);
    return pm;
}
// Must match the 8 in the angle above, or the ring jumps when the index wraps.
constexpr int kIterationFrames = 8;
} // namespace

TSplashWindow::TSplashWindow(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_owner(AOwner)
{
    setFont(tahoma());
    FTextMessage = QStringLiteral("Čekejte prosím ...");
    setWindowTitle(FTextMessage);
    // Created first, so it lies beneath the label, picture and button.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LabelTextMessage = new QLabel(FTextMessage, this);
    LabelTextMessage->setObjectName(QStringLiteral("LabelTextMessage"));
    LabelTextMessage->move(30, 20);
    LabelTextMessage->adjustSize();
    IterationImage = new QLabel(this);
    IterationImage->setObjectName(QStringLiteral("IterationImage"));
    IterationImage->setGeometry(8, 11, 30, 30);
    IterationImage->hide();
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->resize(75, 25);
    ButtonCancel->hide();
    connect(ButtonCancel, &QPushButton::clicked, this, &TSplashWindow::ButtonCancelClick);
    layoutWindow();
}

TSplashWindow* TSplashWindow::CreateSplashWindow(QWidget* AOwner, const QString& _textMessage,
                                                 bool enableIterationImage, bool enableCancelButton, bool stayOnTop)
{
    auto* w = new TSplashWindow(AOwner);
    w->FTextMessage = _textMessage;
    w->LabelTextMessage->setText(_textMessage);
    w->LabelTextMessage->adjustSize();
    if (enableIterationImage) {
        // The window itself is not shown yet; this only clears the picture's hidden state, which
        // layoutWindow() and nextIteration() test.
        w->IterationImage->show();
        w->LabelTextMessage->move(40, w->LabelTextMessage->y());
    }
    w->ButtonCancel->setVisible(enableCancelButton);
    if (stayOnTop)
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->layoutWindow();
    return w;
}

TSplashWindow::~TSplashWindow()
{
    // Needed for a window destroyed while shown, since hideEvent() of this class no longer runs
    // from the base destructor. After an ordinary hide CallingForm is null already.
    if (CallingForm && !m_callingWasDisabled)
        CallingForm->setEnabled(true);
}

void TSplashWindow::layoutWindow()
{
    // isHidden() and not isVisible(), because children of a window not yet shown are never
    // visible.
    const bool picture = !IterationImage->isHidden();
    const bool cancel = !ButtonCancel->isHidden();
    const QRect label = LabelTextMessage->geometry();
    // A label of 100 x 16 with picture and button gives a window of 170 x 111; with neither it is
    // 160 x 76.
    const int height = label.height() + 95 - (cancel ? 0 : 35);
    const int width = label.width() + 70 - (picture ? 0 : 10);
    setFixedSize(width, height);
    if (QWidget* frame = findChild<QWidget*>(QStringLiteral("Frame")))
        frame->setGeometry(0, 0, width, height);
    ButtonCancel->move((width - ButtonCancel->width()) / 2, height - 55);
}

void TSplashWindow::setTextMessage(const QString& text)
{
    FTextMessage = text;
    LabelTextMessage->setText(text);
    LabelTextMessage->adjustSize();
    // A hidden window is laid out by showEvent(). A visible one is repainted at once, as the
    // caller may not return to the event loop soon.
    if (isVisible()) {
        layoutWindow();
        repaint();
    }
}

void TSplashWindow::showFrame()
{
    IterationImage->setPixmap(iterationFrame(currentIterationImageIndex));
}

bool TSplashWindow::nextIteration(bool nextIterationImage)
{
    if (nextIterationImage && !IterationImage->isHidden()) {
        currentIterationImageIndex = (currentIterationImageIndex + 1) % kIterationFrames;
        showFrame();
        IterationImage->repaint();
    }
    processMessages();
    // Unlike in the bar window the flag is not cleared here: after a click each call returns true
    // until the window is shown anew.
    return ClickedStorno;
}

void TSplashWindow::ButtonCancelClick()
{
    ClickedStorno = true;
    ButtonCancel->setEnabled(false);
}

void TSplashWindow::showEvent(QShowEvent* event)
{
    // Each showing starts afresh, so a cancelled window can be used again.
    ClickedStorno = false;
    ButtonCancel->setEnabled(true);
    currentIterationImageIndex = 0;
    showFrame();
    layoutWindow();
    CallingForm = callingWindow();
    // The window may itself be the active one, and must not disable itself.
    if (CallingForm == this)
        CallingForm = nullptr;
    if (CallingForm) {
        centreOver(this, CallingForm);
        m_callingWasDisabled = !CallingForm->isEnabled();
        if (!m_callingWasDisabled)
            CallingForm->setEnabled(false);
    } else if (m_owner) {
        centreOver(this, m_owner->window());
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        // Leaves a third of the free height above: 900 available and a window 120 high give an
        // offset of 260.
        move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 3);
    }
    QWidget::showEvent(event);
}

void TSplashWindow::hideEvent(QHideEvent* event)
{
    if (CallingForm && !m_callingWasDisabled)
        CallingForm->setEnabled(true);
    CallingForm = nullptr;
    QWidget::hideEvent(event);
}
