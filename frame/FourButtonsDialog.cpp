/*
 * Builds and runs a modal message with four answers. ShowFourButtonsDialog creates the form,
 * executes it and returns resultButton, which createDialog presets to the default answer and
 * buttonClick overwrites.
 */
#include "FourButtonsDialog.h"

#include "foundation/ui/F_ThreeButtonsDialog.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

TFourButtonsDialogForm::TFourButtonsDialogForm(QWidget* owner)
    : QDialog(owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("FourButtonsDialogForm"));
    setWindowTitle(QStringLiteral("Dialog"));
}

TFourButtonsDialogForm* TFourButtonsDialogForm::createDialog(QWidget* AOwner, const QString& _caption,
    const QString& _textMessage, const QString& _butt1_caption, const QString& _butt2_caption,
    const QString& _butt3_caption, const QString& _butt4_caption, int _defaultButton)
{
    auto* d = new TFourButtonsDialogForm(AOwner);
    d->setWindowTitle(_caption);
    d->LabelTextMessage = new QLabel(d);
    d->LabelTextMessage->setObjectName(QStringLiteral("LabelTextMessage"));
    // The code below takes entries 0 to 3 of the returned list, so four captions have to yield
    // four buttons in the same order.
    const QList<QPushButton*> buttons = LayOutMessageButtonsDialog(
        d, d->LabelTextMessage, _textMessage, { _butt1_caption, _butt2_caption, _butt3_caption, _butt4_caption }, 510);
    d->B_1 = buttons.at(0);
    d->B_2 = buttons.at(1);
    d->B_3 = buttons.at(2);
    d->B_4 = buttons.at(3);
    for (int i = 0; i < 4; ++i)
        connect(buttons.at(i), &QPushButton::clicked, d, [d, i] { d->buttonClick(i + 1); });
    // Numbers count from 1: 3 selects buttons.at(2), while 0 or 7 falls back to button 1. This
    // also sets the answer for a dialog closed without a press.
    d->resultButton = _defaultButton >= 1 && _defaultButton <= 4 ? _defaultButton : 1;
    QPushButton* def = buttons.at(d->resultButton - 1);
    def->setDefault(true);
    def->setFocus();
    return d;
}

void TFourButtonsDialogForm::buttonClick(int number)
{
    // Stored before done, because the caller reads resultButton after the dialog has ended.
    resultButton = number;
    done(number);
}

void TFourButtonsDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PositionDialogOverOwner(this, m_owner);
}

int ShowFourButtonsDialog(QWidget* owner, const QString& caption, const QString& textMessage,
    const QString& butt1_caption, const QString& butt2_caption, const QString& butt3_caption,
    const QString& butt4_caption, int defaultButton)
{
    std::unique_ptr<TFourButtonsDialogForm> dialog(TFourButtonsDialogForm::createDialog(
        owner, caption, textMessage, butt1_caption, butt2_caption, butt3_caption, butt4_caption, defaultButton));
    DialogService().execDialog(dialog.get(), 0, caption + QStringLiteral(": ") + textMessage);
    // Reads the member rather than the result of execDialog, so closing the window yields the
    // default answer and not a dialog code.
    return dialog->resultButton;
}
