#pragma once

#include "foundation/GSysUtil.h"
#include "foundation/ui/AbstractForm.h"

#include <QPointer>

class QAction;
class QLabel;
class QPushButton;
class QTimer;

// The touch station's message box: a text and up to three large buttons,
// closed by a button, by Esc or by its own timer. It never waits for ever
// at an unattended kiosk unless asked to.
class TTouchscreenMessageForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TTouchscreenMessageForm")
public:
    explicit TTouchscreenMessageForm(QWidget* AOwner = nullptr);
    ~TTouchscreenMessageForm() override;

    static constexpr int ButtonWidth = 238;
    static constexpr int ButtonHeight = 139;
    static constexpr int ButtonSpacing = 28;
    static constexpr TColor PanelColor = 9858904;

    QWidget* Panel1 = nullptr;
    QLabel* L_Text = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QTimer* CloseTimer = nullptr;
    QAction* A_ESC = nullptr;
    // The Tag of the button pressed; 0 for none.
    int fMessageResult = 0;

    static int ButtonTag(const QPushButton* button);

    // One box, not shown; an empty caption hides its button; CloseTime in
    // seconds, 0 for no timer. The box becomes the last box created.
    static TTouchscreenMessageForm* CreateCustom(QWidget* AOwner, const QString& Text, const QString& caption1,
        const QString& caption2, const QString& caption3, int CloseTime);
    // "Ano" and "Ne": true only on "Ano", which is the default when AnoActive.
    static bool Question(QWidget* AOwner, const QString& Text, bool AnoActive, int CloseTime);
    // The Tag of the button pressed (1 to 3), 0 for none.
    static int ShowMessage(QWidget* AOwner, const QString& Text, const QString& caption1, const QString& caption2,
        const QString& caption3, int CloseTime);
    // One button "OK"; true when it was pressed.
    static bool InfoMessage(QWidget* AOwner, const QString& Text, int CloseTime);
    static bool ErrorMessage(QWidget* AOwner, const QString& Text, int CloseTime);
    // No button: closed by Esc, by its timer or by HideLastMessage; true once closed.
    static bool BlockMessage(QWidget* AOwner, const QString& Text, int CloseTime);
    // Closes the last box created, with no answer, when it still exists.
    static void HideLastMessage();
    // For the boxes created later.
    static void SetFullScreen(bool fullscreen);
    static void SetMessageFrameColor(TColor color);
    static bool FullScreen();
    static TColor MessageFrameColor();
    static TTouchscreenMessageForm* LastMessage();

    // Lays the visible buttons out over the box's width.
    void LayoutButtons();

public Q_SLOTS:
    void CloseTimerTimer();
    void ButtonClick();
    void A_ESCExecute();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static int runModal(TTouchscreenMessageForm* box);
};
