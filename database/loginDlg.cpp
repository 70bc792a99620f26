#include "database/loginDlg.h"

#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The width of SYS_USR.UserName; passwords are held to the same.
constexpr int MaxNameLength = 25;

} // namespace

TLoginDialogForm::TLoginDialogForm(QWidget* AOwner)
    : TOkCancelForm(AOwner)
{
    setObjectName(QStringLiteral("LoginDialogForm"));
    setWindowTitle(QStringLiteral("Přihlášení uživatele"));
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

    createButtons(56, 114);
}

void TLoginDialogForm::FormShow()
{
    if (EditUserName->text().isEmpty())
        EditUserName->setFocus();
    else
        EditPassword->setFocus();
}
