/*
 * Builds a fixed-size message dialog with three captioned buttons and remembers which one was
 * chosen. LayOutMessageButtonsDialog sizes the dialog from the text and creates the buttons;
 * createDialog then connects them and marks the default. Each click stores its number in
 * resultButton and ends the dialog with the same number, so a dialog closed in another way still
 * holds the default in resultButton.
 */
#include "F_ThreeButtonsDialog.h"

#include "GMessags.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QList<QPushButton*> LayOutMessageButtonsDialog(
    QDialog* dialog, QLabel* label, const QString& textMessage, const QStringList& captions, int minWidth)
{
    // The pair is replaced first; otherwise "\r\n" would end up as two line breaks.
    label->setText(QString(textMessage).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    label->setWordWrap(true);
    const QFontMetrics fm(label->font());
    // A text 300 pixels wide gives a label of 350 and a dialog of 400; one of 900 is capped at a
    // label of 700 and wraps, in a dialog of 750.
    const int labelWidth = std::min(fm.horizontalAdvance(textMessage) + 50, 700);
    // Depends on the text and word wrap set above. A label 16 high gives a dialog of 125, one 60
    // high gives 160.
    const int labelHeight = label->heightForWidth(labelWidth);
    label->setGeometry(25, 20, labelWidth, labelHeight);
    const int width = std::max(labelWidth + 50, minWidth);
    const int height = std::max(labelHeight + 100, 125);
    dialog->setFixedSize(width, height);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    panel->setGeometry(0, height - 41, width, 41);
    auto* row = new QHBoxLayout(panel);
    row->addStretch();
    QList<QPushButton*> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions.at(i), panel);
        b->setObjectName(QStringLiteral("B_%1").arg(i + 1));
        b->setFixedSize(100, 25);
        // Keeps QDialog from picking a default button by itself; only an explicit setDefault makes
        // one.
        b->setAutoDefault(false);
        row->addWidget(b);
        buttons << b;
    }
    row->addStretch();
    // Applies the layout at once, so the buttons have their places before the dialog is shown.
    row->activate();
    return buttons;
}

TThreeButtonsDialogForm::TThreeButtonsDialogForm(QWidget* owner)
    : QDialog(owner)
    , m_owner(owner)
{
}

TThreeButtonsDialogForm* TThreeButtonsDialogForm::createDialog(QWidget* AOwner, const QString& _caption,
                                                               const QString& _textMessage,
                                                               const QString& _butt1_caption,
                                                               const QString& _butt2_caption,
                                                               const QString& _butt3_caption, int _defaultButton)
{
    auto* d = new TThreeButtonsDialogForm(AOwner);
    d->setWindowTitle(_caption);
    d->LabelMessage = new QLabel(d);
    d->LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    const QList<QPushButton*> buttons = LayOutMessageButtonsDialog(
        d, d->LabelMessage, _textMessage, {_butt1_caption, _butt2_caption, _butt3_caption}, 400);
    d->B_1 = buttons.at(0);
    d->B_2 = buttons.at(1);
    d->B_3 = buttons.at(2);
    QObject::connect(d->B_1, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_1Click);
    QObject::connect(d->B_2, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_2Click);
    QObject::connect(d->B_3, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_3Click);

    // A default outside 1 to 3 marks no button, and resultButton stays 1.
    d->resultButton = 1;
    if (_defaultButton >= 1 && _defaultButton <= 3) {
        QPushButton* def = buttons.at(_defaultButton - 1);
        def->setDefault(true);
        def->setFocus();
        d->resultButton = _defaultButton;
    }
    return d;
}

void TThreeButtonsDialogForm::B_1Click()
{
    resultButton = 1;
    done(1);
}

void TThreeButtonsDialogForm::B_2Click()
{
    resultButton = 2;
    done(2);
}

void TThreeButtonsDialogForm::B_3Click()
{
    resultButton = 3;
    done(3);
}

// Positions the dialog on each show, when its size has long been fixed by the layout.
void TThreeButtonsDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PositionDialogOverOwner(this, m_owner);
}
