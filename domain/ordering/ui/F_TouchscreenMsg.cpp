/*
 * Shows modal touch-station messages with up to three buttons and reports the choice as a number.
 * The static calls go through CreateCustom, which builds and fills a box and starts its timer, and
 * runModal, which runs it, reads fMessageResult and deletes it. Buttons, Esc and the timer each
 * set fMessageResult before they end the dialog, and callers get that number, not the result of
 * exec. The state shared by all boxes is read at different times: the frame colour when a box is
 * built, the full-screen flag when it is run.
 */
#include "domain/ordering/ui/F_TouchscreenMsg.h"

#include "domain/ordering/ui/ATouchscreenDialog.h"
#include "platform/os/Translation.h"
#include "platform/ui/WinColors.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include <memory>

namespace {

constexpr TColor kDefaultFrameColor = 33023;

struct TClassState {
    TColor frameColor = kDefaultFrameColor;
    bool fullScreen = false;
    // A QPointer turns null when its box is destroyed, so HideLastMessage cannot reach a deleted
    // one. Only the newest box is kept: once it is gone, an older box still open is not remembered
    // again.
    QPointer<TTouchscreenMessageForm> last;
};

TClassState& state()
{
    static TClassState s;
    return s;
}

void setColor(QWidget* w, QPalette::ColorRole role, TColor color)
{
    QPalette p = w->palette();
    p.setColor(role, WinColorToQColor(color));
    w->setPalette(p);
}

} // namespace

TTouchscreenMessageForm::TTouchscreenMessageForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setObjectName(QStringLiteral("TouchscreenMessageForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString());
    // The children do not exist yet. Qt holds back the resize event of a hidden widget until it is
    // shown, so LayoutButtons does not run on null pointers here.
    resize(876, 345);
    setColor(this, QPalette::Window, state().frameColor);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    setColor(Panel1, QPalette::Window, PanelColor);

    L_Text = new QLabel(this);
    L_Text->setObjectName(QStringLiteral("L_Text"));
    L_Text->setAlignment(Qt::AlignCenter);
    L_Text->setWordWrap(true);
    L_Text->setFont(TouchscreenFont(33, true));
    setColor(L_Text, QPalette::WindowText, RGBColor(255, 255, 255));

    QPushButton* buttons[] = { nullptr, nullptr, nullptr };
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setProperty("Tag", i + 1);
        b->setFixedSize(ButtonWidth, ButtonHeight);
        b->setFont(TouchscreenFont(27, true));
        // An auto-default button takes over Enter as soon as it gets the focus; with this off,
        // Enter stays with the default chosen for the box.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &TTouchscreenMessageForm::ButtonClick);
        buttons[i] = b;
    }
    Button1 = buttons[0];
    Button2 = buttons[1];
    Button3 = buttons[2];

    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setSingleShot(true);
    connect(CloseTimer, &QTimer::timeout, this, &TTouchscreenMessageForm::CloseTimerTimer);

    A_ESC = new QAction(this);
    A_ESC->setObjectName(QStringLiteral("A_ESC"));
    A_ESC->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(A_ESC, &QAction::triggered, this, &TTouchscreenMessageForm::A_ESCExecute);
    addAction(A_ESC);
}

TTouchscreenMessageForm::~TTouchscreenMessageForm() = default;

int TTouchscreenMessageForm::ButtonTag(const QPushButton* button)
{
    return button ? button->property("Tag").toInt() : 0;
}

TTouchscreenMessageForm* TTouchscreenMessageForm::CreateCustom(QWidget* AOwner, const QString& Text,
    const QString& caption1, const QString& caption2, const QString& caption3, int CloseTime)
{
    auto* box = new TTouchscreenMessageForm(TouchscreenDialogParent(AOwner));
    box->fMessageResult = 0;
    box->L_Text->setText(Text);
    const QString captions[] = { caption1, caption2, caption3 };
    QPushButton* buttons[] = { box->Button1, box->Button2, box->Button3 };
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(captions[i]);
        buttons[i]->setVisible(!captions[i].isEmpty());
    }
    box->Button2->setDefault(caption1.isEmpty() && caption3.isEmpty());
    box->LayoutButtons();
    box->CloseTimer->setInterval(qMax(0, CloseTime) * 1000);
    // The time runs from creation, not from showing. With 0 or less the timer stays off.
    if (CloseTime > 0)
        box->CloseTimer->start();
    state().last = box;
    return box;
}

void TTouchscreenMessageForm::LayoutButtons()
{
    const int w = width();
    const int h = height();
    Panel1->setGeometry(10, 10, qMax(0, w - 20), qMax(0, h - 20));
    QPushButton* all[] = { Button1, Button2, Button3 };
    int n = 0;
    // isHidden reflects the setVisible calls in CreateCustom. isVisible would be false for every
    // button there, because the box itself is not shown yet.
    for (QPushButton* b : all)
        if (!b->isHidden())
            ++n;
    const int buttonTop = h - 10 - 20 - ButtonHeight;
    // Centres the row. With width 876 and two buttons, (876 - 476 - 28) / 2 = 186, so they start
    // at 186 and 452 and leave 186 free on the right.
    int left = (w - n * ButtonWidth - (n - 1) * ButtonSpacing) / 2;
    for (QPushButton* b : all) {
        if (b->isHidden())
            continue;
        b->move(left, buttonTop);
        b->raise();
        left += ButtonWidth + ButtonSpacing;
    }
    // At height 345 the buttons start at 176, so the text gets 146 and ends 10 above them; without
    // buttons it gets 305.
    if (n > 0)
        L_Text->setGeometry(20, 20, qMax(0, w - 40), qMax(0, buttonTop - 30));
    else
        L_Text->setGeometry(20, 20, qMax(0, w - 40), qMax(0, h - 40));
    L_Text->raise();
}

void TTouchscreenMessageForm::resizeEvent(QResizeEvent* event)
{
    TAbstractForm::resizeEvent(event);
    LayoutButtons();
}

void TTouchscreenMessageForm::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // must not move the box.
    if (!event->spontaneous())
        CenterTouchscreenDialog(this);
    TAbstractForm::showEvent(event);
}

void TTouchscreenMessageForm::ButtonClick()
{
    // Without a sending button the cast gives null and ButtonTag turns that into 0, the same as no
    // answer.
    fMessageResult = ButtonTag(qobject_cast<QPushButton*>(sender()));
    CloseTimer->stop();
    accept();
}

void TTouchscreenMessageForm::CloseTimerTimer()
{
    fMessageResult = 0;
    CloseTimer->stop();
    reject();
}

void TTouchscreenMessageForm::A_ESCExecute()
{
    fMessageResult = 0;
    CloseTimer->stop();
    reject();
}

int TTouchscreenMessageForm::runModal(TTouchscreenMessageForm* raw)
{
    // Takes ownership: the box is deleted on return, after its result has been copied out, so
    // callers must not use their pointer again.
    std::unique_ptr<TTouchscreenMessageForm> box(raw);
    if (state().fullScreen)
        box->setWindowState(box->windowState() | Qt::WindowMaximized);
    box->exec();
    return box->fMessageResult;
}

bool TTouchscreenMessageForm::Question(QWidget* AOwner, const QString& Text, bool AnoActive, int CloseTime)
{
    TTouchscreenMessageForm* box
        = CreateCustom(AOwner, Text, _(QStringLiteral("Ano")), QString(), _(QStringLiteral("Ne")), CloseTime);
    box->Button1->setDefault(AnoActive);
    box->Button3->setDefault(!AnoActive);
    return runModal(box) == 1;
}

int TTouchscreenMessageForm::ShowMessage(QWidget* AOwner, const QString& Text, const QString& caption1,
    const QString& caption2, const QString& caption3, int CloseTime)
{
    return runModal(CreateCustom(AOwner, Text, caption1, caption2, caption3, CloseTime));
}

bool TTouchscreenMessageForm::InfoMessage(QWidget* AOwner, const QString& Text, int CloseTime)
{
    // OK is the middle caption, hence Tag 2. With both outer captions empty CreateCustom also
    // makes it the default button.
    return ShowMessage(AOwner, Text, QString(), _(QStringLiteral("OK")), QString(), CloseTime) == 2;
}

bool TTouchscreenMessageForm::ErrorMessage(QWidget* AOwner, const QString& Text, int CloseTime)
{
    return InfoMessage(AOwner, Text, CloseTime);
}

bool TTouchscreenMessageForm::BlockMessage(QWidget* AOwner, const QString& Text, int CloseTime)
{
    ShowMessage(AOwner, Text, QString(), QString(), QString(), CloseTime);
    return true;
}

void TTouchscreenMessageForm::HideLastMessage()
{
    if (TTouchscreenMessageForm* box = state().last)
        box->A_ESCExecute();
}

void TTouchscreenMessageForm::SetFullScreen(bool fullscreen)
{
    state().fullScreen = fullscreen;
}

void TTouchscreenMessageForm::SetMessageFrameColor(TColor color)
{
    state().frameColor = color;
}

bool TTouchscreenMessageForm::FullScreen()
{
    return state().fullScreen;
}

TColor TTouchscreenMessageForm::MessageFrameColor()
{
    return state().frameColor;
}

TTouchscreenMessageForm* TTouchscreenMessageForm::LastMessage()
{
    return state().last;
}
