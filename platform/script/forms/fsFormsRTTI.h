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
    virtual ~TfsWidget() = default;
    // What a form's Show and Hide do. A window that a program without a
    // screen stands in for (no widget may exist there) overrides both.
    virtual void Show();
    virtual void Hide();
    QPointer<QWidget> Widget;
};

// Whether the program may make widgets: a QApplication runs it. Without one,
// a script's TForm.Create and TProgressBar.Create fail with a message instead
// of ending the program.
bool ProgramHasScreen();

// Publishes TForm and TProgressBar (and the members of TControl,
// TWinControl and TCustomForm) into the unit, and lets ShowMessage reach the
// dialog service. Called once by a program at start-up (the function
// modules' registration does it); a second call changes nothing.
void fsRegisterFormClasses(TfsScript& unit);
