#pragma once

#include "foundation/GSysUtil.h"
#include "frame/ADBForm.h"

#include <QFont>

// Tahoma where it is installed, else the system's sans-serif, at a pixel size.
QFont TouchscreenFont(int pixelSize, bool bold);

// The window a touch dialog stands over: the active modal window, else the
// owner's window. A dialog that names it as its parent is transient for it,
// so it stays above a stays-on-top station window without lowering it.
QWidget* TouchscreenDialogParent(QWidget* AOwner);

// Puts a frameless, stays-on-top touch dialog in the middle of the screen
// it opens on.
void CenterTouchscreenDialog(QWidget* dialog);

// The base of the touch station's modal dialogs: borderless, always on top,
// centred on the screen, with a 10-pixel border and the station's colours
// and large font.
class TAbstractTouchscreenDialog : public TAbstractDBForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractTouchscreenDialog")
public:
    explicit TAbstractTouchscreenDialog(QWidget* AOwner = nullptr);
    ~TAbstractTouchscreenDialog() override;

    static constexpr int BorderWidth = 10;
    static constexpr TColor DialogColor = 14732716;

protected:
    void showEvent(QShowEvent* event) override;
};
