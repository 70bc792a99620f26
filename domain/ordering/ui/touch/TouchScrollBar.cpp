/*
 * Turns presses on a vertical bar into scroll callbacks for a host. A press marks the upper or
 * lower button, calls OnScrollUp or OnScrollDown at once and starts m_timer. TimerTick then
 * repeats the callback while the button is held or, with AutoRepeat off, only ends the pressed
 * look. The release stops the timer and clears the pressed flags, which the painting reads to swap
 * the two colours.
 */
#include "domain/ordering/ui/touch/TouchScrollBar.h"

#include "platform/ui/WinColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr TColor clHotLight = clSystemColor | 26;
// Times are in milliseconds: a held button fires on the press, 400 later, then every 50.
// PressedShowTime applies only with AutoRepeat off.
constexpr int InitialDelay = 400;
constexpr int RepeatDelay = 50;
constexpr int PressedShowTime = 200;
} // namespace

TTouchScrollBar::TTouchScrollBar(QWidget* AOwner)
    : QWidget(AOwner)
    , m_paintColor(clHotLight)
    , m_color(RGBColor(166, 166, 166))
{
    resize(34, height());
    // A tap on the bar must not take the focus from the list it serves.
    setFocusPolicy(Qt::NoFocus);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TTouchScrollBar::TimerTick);
}

TTouchScrollBar::~TTouchScrollBar()
{
    m_timer.stop();
}

TTouchScrollBar* TTouchScrollBar::CreateInPanel(QWidget* panel)
{
    // The panel owns the bar through Qt's parent link, so the returned pointer needs no delete.
    auto* bar = new TTouchScrollBar(panel);
    auto* layout = panel->layout();
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(bar);
    // A layout places its widgets later, so the bar gets its size now.
    bar->setGeometry(panel->rect());
    return bar;
}

void TTouchScrollBar::SetPaintColor(TColor value)
{
    m_paintColor = value;
    update();
}

void TTouchScrollBar::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TTouchScrollBar::paintEvent(QPaintEvent*)
{
    PaintScrollBar(this);
}

void TTouchScrollBar::PaintScrollBar(QObject*)
{
    QPainter canvas(this);
    const int w = width();
    const int h = height();
    const QColor paint = WinColorToQColor(m_paintColor, palette());
    const QColor own = WinColorToQColor(m_color, palette());
    QPen pen;
    pen.setWidth(2);

    const QColor upFill = m_upPressed ? paint : own;
    canvas.fillRect(QRect(0, 0, w, w - 1), upFill);
    pen.setColor(m_upPressed ? own : paint);
    canvas.setPen(pen);
    canvas.drawLine(w / 2, w / 2 - 3, w / 2 - 6, w / 2 + 3);
    canvas.drawLine(w / 2, w / 2 - 3, w / 2 + 6, w / 2 + 3);

    const QColor downFill = m_downPressed ? paint : own;
    canvas.fillRect(QRect(0, h - w + 1, w, w - 1), downFill);
    pen.setColor(m_downPressed ? own : paint);
    canvas.setPen(pen);
    canvas.drawLine(w / 2, h - w / 2 + 3, w / 2 - 6, h - w / 2 - 3);
    canvas.drawLine(w / 2, h - w / 2 + 3, w / 2 + 6, h - w / 2 - 3);

    // Both buttons are w - 1 high. With w 34 and h 200 the band runs from 33 to 167; at h 66 or
    // less nothing is left for it.
    const int bandTop = w - 1;
    const int bandBottom = h - w + 1;
    if (bandBottom > bandTop)
        canvas.fillRect(QRect(0, bandTop, w, bandBottom - bandTop), own);
}

void TTouchScrollBar::mousePressEvent(QMouseEvent* event)
{
    m_timer.stop();
    // The halves take the press, not the drawn buttons, so a tap on the band between them scrolls
    // too.
    if (event->position().toPoint().y() < height() / 2) {
        m_upPressed = true;
        if (OnScrollUp)
            OnScrollUp(this);
    } else {
        m_downPressed = true;
        if (OnScrollDown)
            OnScrollDown(this);
    }
    m_mouseDown = true;
    m_timer.start(AutoRepeat ? InitialDelay : PressedShowTime);
    update();
    event->accept();
}

void TTouchScrollBar::TimerTick()
{
    if (!AutoRepeat) {
        m_timer.stop();
        m_upPressed = false;
        m_downPressed = false;
        update();
        return;
    }
    if (!m_mouseDown)
        return;
    if (m_upPressed && OnScrollUp)
        OnScrollUp(this);
    else if (m_downPressed && OnScrollDown)
        OnScrollDown(this);
    // Setting the interval of a running timer restarts it, so after the first wait of 400 the
    // ticks come every 50.
    m_timer.setInterval(RepeatDelay);
}

void TTouchScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_timer.stop();
    m_mouseDown = false;
    if (m_upPressed || m_downPressed) {
        m_upPressed = false;
        m_downPressed = false;
        update();
    }
    event->accept();
}
