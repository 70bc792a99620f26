/*
 * Declares the four-answer message dialog and the function that shows it and returns the answer's
 * number, 1 to 4.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// A message with four answers; the number of the pressed button, the
// default one when the dialog is closed otherwise.
class TFourButtonsDialogForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TFourButtonsDialogForm")
public:
    // The way to get an instance, as the constructor is private and leaves the label and buttons
    // null. The caller deletes the dialog or leaves that to AOwner.
    static TFourButtonsDialogForm* createDialog(QWidget* AOwner, const QString& _caption, const QString& _textMessage,
        const QString& _butt1_caption, const QString& _butt2_caption, const QString& _butt3_caption,
        const QString& _butt4_caption, int _defaultButton);

    // Preset by createDialog to the default answer, then replaced by the pressed button's number.
    int resultButton = 1;
    QLabel* LabelTextMessage = nullptr;
    QPushButton *B_1 = nullptr, *B_2 = nullptr, *B_3 = nullptr, *B_4 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit TFourButtonsDialogForm(QWidget* owner);
    void buttonClick(int number);
    QWidget* m_owner = nullptr;
};

int ShowFourButtonsDialog(QWidget* owner, const QString& caption, const QString& textMessage,
    const QString& butt1_caption, const QString& butt2_caption, const QString& butt3_caption,
    const QString& butt4_caption, int defaultButton);
