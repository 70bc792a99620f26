#include "FourButtonsDialog.h"

#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QFontMetrics>
#include <QHBoxLayout>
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
    d->LabelTextMessage->setText(QString(_textMessage).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    d->LabelTextMessage->setWordWrap(true);
    const QFontMetrics fm(d->LabelTextMessage->font());
    const int labelWidth = std::min(fm.horizontalAdvance(_textMessage) + 50, 700);
    const int labelHeight = d->LabelTextMessage->heightForWidth(labelWidth);
    d->LabelTextMessage->setGeometry(25, 20, labelWidth, labelHeight);
    const int width = std::max(labelWidth + 50, 510);
    const int height = std::max(labelHeight + 100, 125);
    d->setFixedSize(width, height);

    auto* panel = new QWidget(d);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    panel->setGeometry(0, height - 41, width, 41);
    auto* row = new QHBoxLayout(panel);
    row->addStretch();
    QPushButton** buttons[] = {&d->B_1, &d->B_2, &d->B_3, &d->B_4};
    const QString captions[] = {_butt1_caption, _butt2_caption, _butt3_caption, _butt4_caption};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(captions[i], panel);
        b->setObjectName(QStringLiteral("B_%1").arg(i + 1));
        b->setFixedSize(100, 25);
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, d, [d, i] { d->buttonClick(i + 1); });
        *buttons[i] = b;
    }
    row->addStretch();
    row->activate();
    d->resultButton = _defaultButton >= 1 && _defaultButton <= 4 ? _defaultButton : 1;
    QPushButton* def = *buttons[d->resultButton - 1];
    def->setDefault(true);
    def->setFocus();
    return d;
}

void TFourButtonsDialogForm::buttonClick(int number)
{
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
    return dialog->resultButton;
}
