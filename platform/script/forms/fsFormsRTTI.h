#pragma once

#include <QPointer>
#include <QWidget>

class TfsScript;

// The object behind every script control (TControl and its descendants):
// the widget may be deleted by Qt with its parent, and a handle to it then
// reports so instead of reaching a freed widget.
class TfsWidget {
public:
    explicit TfsWidget(QWidget* widget) : Widget(widget) {}
    QPointer<QWidget> Widget;
};

// Publishes TForm and TProgressBar (and the members of TControl,
// TWinControl and TCustomForm) into the unit, and lets ShowMessage reach the
// dialog service. Called once by a windowed program at start-up.
void fsRegisterFormClasses(TfsScript& unit);
