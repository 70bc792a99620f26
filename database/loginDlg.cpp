#include "database/loginDlg.h"

#include "foundation/ui/GMessags.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The width of SYS_USR.UserName; passwords are held to the same.
constexpr int MaxNameLength = 25;

} // namespace

TLoginDialogForm::TLoginDialogForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
    , m_owner(AOwner)
{
    setObjectName(QStringLiteral("LoginDialogForm"));
    setWindowTitle(QStringLiteral("Přihlášení uživatele"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(278, 152);

    LabelApplicationTitle = new QLabel(_(ApplicationTitle()), this);
    LabelApplicationTitle->setObjectName(QStringLiteral("LabelApplicationTitle"));
    LabelApplicationTitle->setAlignment(Qt::AlignCenter);
    LabelApplicationTitle->setGeometry(8, 8, 262, 24);
    QFont titleFont = LabelApplicationTitle->font();
    titleFont.setBold(true);
    LabelApplicationTitle->setFont(titleFont);

    Label1 = new QLabel(QStringLiteral("Jméno:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 44, 60, 21);
    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setGeometry(80, 44, 180, 21);
    EditUserName->setMaxLength(MaxNameLength);
    Label1->setBuddy(EditUserName);

    Label2 = new QLabel(QStringLiteral("Heslo:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 76, 60, 21);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setGeometry(80, 76, 180, 21);
    EditPassword->setMaxLength(MaxNameLength);
    EditPassword->setEchoMode(QLineEdit::Password);
    Label2->setBuddy(EditPassword);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(56, 114, 80, 25);
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setGeometry(144, 114, 80, 25);
    B_Cancel->setAutoDefault(false);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TLoginDialogForm::FormShow()
{
    PositionDialogOverOwner(this, m_owner);
    if (EditUserName->text().isEmpty())
        EditUserName->setFocus();
    else
        EditPassword->setFocus();
}

void TLoginDialogForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    FormShow();
}

void TLoginDialogForm::reject()
{
    done(mrCancel);
}
