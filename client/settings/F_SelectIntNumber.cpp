/*
 * Asks for one integer in a small dialog. SelectIntNumber is the entry point for callers: it
 * creates the form without an owner, sets the texts, preloads the number through
 * ShowAndSelectIntNumber, runs the dialog and copies the value back only after OK.
 */
#include "F_SelectIntNumber.h"

#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>
#include <memory>

TForm_SelectIntNumber::TForm_SelectIntNumber(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setWindowTitle(QStringLiteral("Výběr"));
    auto* layout = new QVBoxLayout(this);
    L_FormLabel = new QLabel(this);
    L_FormLabel->setObjectName(QStringLiteral("L_FormLabel"));
    L_FormLabel->setWordWrap(true);
    layout->addWidget(L_FormLabel);
    SE_Number = new QSpinBox(this);
    SE_Number->setObjectName(QStringLiteral("SE_Number"));
    // A new QSpinBox accepts just 0 to 99 and would clamp a preset of 250 to 99 or -5 to 0, so the
    // range is widened to the whole of int before any value is set.
    SE_Number->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    layout->addWidget(SE_Number);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Selecting the text lets the first typed digit replace the preset number.
void TForm_SelectIntNumber::ShowAndSelectIntNumber(int intNumber)
{
    SE_Number->setValue(intNumber);
    SE_Number->selectAll();
}

bool TForm_SelectIntNumber::SelectIntNumber(const QString& formCaption, const QString& formLabel, int& intNumber)
{
    auto form = std::make_unique<TForm_SelectIntNumber>();
    form->setWindowTitle(formCaption);
    form->L_FormLabel->setText(formLabel);
    form->ShowAndSelectIntNumber(intNumber);
    // Any result other than mrOk returns before intNumber is touched. The last argument joins both
    // texts, so "Pocet" and "Zadejte" give "Pocet: Zadejte".
    if (DialogService().execDialog(form.get(), mrCancel, formCaption + QStringLiteral(": ") + formLabel) != mrOk)
        return false;
    // A number typed and not yet taken by the spin edit still counts.
    form->SE_Number->interpretText();
    intNumber = form->SE_Number->value();
    return true;
}
