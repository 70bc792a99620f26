/*
 * Builds a fixed-size login form with a title, a name row and a masked password row, then picks
 * the starting focus each time FormShow runs. It only collects the two texts; no credentials are
 * checked here.
 */
#include "database/loginDlg.h"

#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The width of SYS_USR.UserName; passwords are held to the same.
constexpr int MaxNameLength = 25;

// Builds one caption and edit row at the given top. The edit is returned and the label handed back
// through the reference; both are children of form, which deletes them.
QLineEdit* labelledEdit(
    QWidget* form, int top, const QString& caption, const QString& number, const QString& name, QLabel*& label)
{
    label = new QLabel(caption, form);
    label->setObjectName(QStringLiteral("Label") + number);
    label->setGeometry(16, top, 60, 21);
    auto* edit = new QLineEdit(form);
    edit->setObjectName(name);
    edit->setGeometry(80, top, 180, 21);
    edit->setMaxLength(MaxNameLength);
    // The buddy link lets a shortcut in the caption, if it has one, move the focus to the edit.
    label->setBuddy(edit);
    return edit;
}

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

    EditUserName
        = labelledEdit(this, 44, QStringLiteral("Jméno:"), QStringLiteral("1"), QStringLiteral("EditUserName"), Label1);
    EditPassword
        = labelledEdit(this, 76, QStringLiteral("Heslo:"), QStringLiteral("2"), QStringLiteral("EditPassword"), Label2);
    EditPassword->setEchoMode(QLineEdit::Password);

    createButtons(56, 114);
}

// A name filled in before showing sends the focus straight to the password; an empty one must be
// typed first.
void TLoginDialogForm::FormShow()
{
    if (EditUserName->text().isEmpty())
        EditUserName->setFocus();
    else
        EditPassword->setFocus();
}
