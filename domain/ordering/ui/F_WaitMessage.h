#pragma once

#include "domain/ordering/ui/ATouchscreenDialog.h"

class QLabel;
class QTimer;

// The modal wait of the touch station ("confirm with your card"): closed
// from outside by the next card read (ZavriZpravu) or by its own timer.
// One at a time.
class TWaitMessageFormular : public TAbstractTouchscreenDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TWaitMessageFormular")
public:
    explicit TWaitMessageFormular(QWidget* AOwner = nullptr);
    ~TWaitMessageFormular() override;

    QLabel* TextPanel = nullptr;
    QTimer* CloseTimer = nullptr;
    // The outcome of the wait.
    bool fVysledek = false;

    // Shows the wait message modally; closetime in seconds, 0 waits until
    // ZavriZpravu. A second one while one is shown raises.
    static bool ZobrazZpravu(QWidget* AOwner, const QString& text, int closetime);
    // Ends the shown wait with this outcome; nothing when none is shown.
    static void ZavriZpravu(bool vysledek);
    static bool ProbihaCekani();
    // The one shown now; null when none.
    static TWaitMessageFormular* Instance();

public Q_SLOTS:
    void CloseTimerTimer();
};
