#pragma once

#include "foundation/GSysUtil.h"

#include <QTimer>
#include <QWidget>

#include <functional>

// A vertical bar of two large buttons for a finger: up at the top, down at
// the bottom, repeating while held.
class TTouchScrollBar : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTouchScrollBar")
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TTouchScrollBar(QWidget* AOwner = nullptr);
    ~TTouchScrollBar() override;

    // A bar that fills the panel it is put in.
    static TTouchScrollBar* CreateInPanel(QWidget* panel);

    TColor PaintColor() const { return m_paintColor; }
    void SetPaintColor(TColor value);
    // The bar's own colour: the buttons at rest and the band between them.
    TColor Color() const { return m_color; }
    void SetColor(TColor value);

    bool AutoRepeat = true;
    TNotifyEvent OnScrollUp;
    TNotifyEvent OnScrollDown;

    void PaintScrollBar(QObject* sender);

    bool UpPressed() const { return m_upPressed; }
    bool DownPressed() const { return m_downPressed; }
    const QTimer* Timer() const { return &m_timer; }
    // The repeat timer's work; public so that a host may drive it.
    void TimerTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor m_paintColor;
    TColor m_color;
    bool m_upPressed = false;
    bool m_downPressed = false;
    bool m_mouseDown = false;
    QTimer m_timer;
};
