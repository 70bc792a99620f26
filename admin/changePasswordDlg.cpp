/*
 * Builds a fixed-size dialog of masked password fields, stacked from top to bottom by a running
 * offset, and empties them and places the focus in FormShow.
 */
#include "admin/changePasswordDlg.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int MaxPasswordLength = 25;
constexpr int PanelHeight = 56;
constexpr int FormWidth = 300;

QLineEdit* passwordPanel(QWidget* parent, int top, const QString& caption, const QString& name, QFrame** panelOut)
{
    auto* panel = new QFrame(parent);
    // Dropping the first four characters relies on names that start with "Edit": "EditNewPassword"
    // gives "PanelNewPassword".
    panel->setObjectName(QStringLiteral("Panel") + name.mid(4));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(8, top, FormWidth - 16, PanelHeight - 4);
    auto* label = new QLabel(caption, panel);
    label->setGeometry(8, 4, FormWidth - 32, 18);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setGeometry(8, 24, FormWidth - 32, 22);
    edit->setMaxLength(MaxPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    if (panelOut)
        *panelOut = panel;
    return edit;
}

} // namespace

TChangePasswordDialogForm::TChangePasswordDialogForm(QWidget* owner, bool showOldPassword)
    : TOkCancelForm(owner)
    , m_showOldPassword(showOldPassword)
{
    setObjectName(QStringLiteral("ChangePasswordDialogForm"));
    setWindowTitle(QStringLiteral("Změna hesla"));

    int top = 8;
    // The old password's panel is created even when it stays hidden, so EditOldPassword is valid
    // in both modes and FormShow can clear it without a test.
    EditOldPassword = passwordPanel(
        this, top, QStringLiteral("Původní heslo"), QStringLiteral("EditOldPassword"), &PanelOldPassword);
    // A hidden panel takes no room: the new password then starts at 8 instead of 64, and the form
    // is 160 high instead of 216.
    if (showOldPassword)
        top += PanelHeight;
    else
        PanelOldPassword->hide();
    EditNewPassword
        = passwordPanel(this, top, QStringLiteral("Nové heslo"), QStringLiteral("EditNewPassword"), nullptr);
    top += PanelHeight;
    EditVerifyPassword
        = passwordPanel(this, top, QStringLiteral("Kontrola hesla"), QStringLiteral("EditVerifyPassword"), nullptr);
    top += PanelHeight;

    createButtons(FormWidth - 176, top + 4);
    setFixedSize(FormWidth, top + 40);
}

TChangePasswordDialogForm* TChangePasswordDialogForm::CreateCustom(QWidget* AOwner, bool showOldPassword)
{
    return new TChangePasswordDialogForm(AOwner, showOldPassword);
}

void TChangePasswordDialogForm::FormShow()
{
    EditOldPassword->clear();
    EditNewPassword->clear();
    EditVerifyPassword->clear();
    // The focus must go to a visible field, so it follows the same flag that decided the layout.
    if (m_showOldPassword)
        EditOldPassword->setFocus();
    else
        EditNewPassword->setFocus();
}
