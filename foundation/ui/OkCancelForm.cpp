/*
 * Gives a form its OK and Storno buttons, which end it with mrOk or mrCancel, and places it over
 * its owner on showing.
 */
#include "OkCancelForm.h"

#include "GMessags.h"

#include "platform/ui/DialogService.h"

#include <QPushButton>

TOkCancelForm::TOkCancelForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
    , m_owner(AOwner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TOkCancelForm::createButtons(int left, int top)
{
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(left, top, 80, 25);
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setGeometry(left + 88, top, 80, 25);
    // Keeps Enter on B_OK, even when the focus is on B_Cancel.
    B_Cancel->setAutoDefault(false);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TOkCancelForm::reject()
{
    // Escape arrives here too, and so ends like Storno.
    done(mrCancel);
}

void TOkCancelForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    // Placed before FormShow(), which can therefore still move the form.
    PositionDialogOverOwner(this, m_owner);
    FormShow();
}
