#include "F_ThreeButtonsDialog.h"

#include "GMessags.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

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
    d->LabelMessage->setText(QString(_textMessage).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    d->LabelMessage->setWordWrap(true);

    const QFontMetrics fm(d->LabelMessage->font());
    const int textWidth = fm.horizontalAdvance(_textMessage);
    const int labelWidth = std::min(textWidth + 50, 700);
    const int labelHeight = d->LabelMessage->heightForWidth(labelWidth);
    d->LabelMessage->setGeometry(25, 20, labelWidth, labelHeight);
    const int width = std::max(labelWidth + 50, 400);
    const int height = std::max(labelHeight + 100, 125);
    d->setFixedSize(width, height);

    auto* panel = new QWidget(d);
    panel->setGeometry(0, height - 41, width, 41);
    auto* row = new QHBoxLayout(panel);
    row->addStretch();
    QPushButton** buttons[] = {&d->B_1, &d->B_2, &d->B_3};
    const QString captions[] = {_butt1_caption, _butt2_caption, _butt3_caption};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(captions[i], panel);
        b->setObjectName(QStringLiteral("B_%1").arg(i + 1));
        b->setFixedSize(100, 25);
        b->setAutoDefault(false);
        row->addWidget(b);
        *buttons[i] = b;
    }
    row->addStretch();
    row->activate();
    QObject::connect(d->B_1, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_1Click);
    QObject::connect(d->B_2, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_2Click);
    QObject::connect(d->B_3, &QPushButton::clicked, d, &TThreeButtonsDialogForm::B_3Click);

    d->resultButton = 1;
    if (_defaultButton >= 1 && _defaultButton <= 3) {
        QPushButton* def = *buttons[_defaultButton - 1];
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

void TThreeButtonsDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PositionDialogOverOwner(this, m_owner);
}
