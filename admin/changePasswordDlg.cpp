#include "admin/changePasswordDlg.h"

#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int MaxPasswordLength = 25;
constexpr int PanelHeight = 56;
constexpr int FormWidth = 300;

QLineEdit* passwordPanel(QWidget* parent, int top, const QString& caption, const QString& name, QFrame** panelOut)
{
    auto* panel = new QFrame(parent);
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
    : TAbstractForm(owner)
    , m_owner(owner)
    , m_showOldPassword(showOldPassword)
{
    setObjectName(QStringLiteral("ChangePasswordDialogForm"));
    setWindowTitle(QStringLiteral("Změna hesla"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    int top = 8;
    EditOldPassword = passwordPanel(this, top, QStringLiteral("Původní heslo"), QStringLiteral("EditOldPassword"),
        &PanelOldPassword);
    if (showOldPassword)
        top += PanelHeight;
    else
        PanelOldPassword->hide();
    EditNewPassword = passwordPanel(this, top, QStringLiteral("Nové heslo"), QStringLiteral("EditNewPassword"), nullptr);
    top += PanelHeight;
    EditVerifyPassword
        = passwordPanel(this, top, QStringLiteral("Kontrola hesla"), QStringLiteral("EditVerifyPassword"), nullptr);
    top += PanelHeight;

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(FormWidth - 176, top + 4, 80, 25);
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setGeometry(FormWidth - 88, top + 4, 80, 25);
    B_Cancel->setAutoDefault(false);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    setFixedSize(FormWidth, top + 40);
}

TChangePasswordDialogForm* TChangePasswordDialogForm::CreateCustom(QWidget* AOwner, bool showOldPassword)
{
    return new TChangePasswordDialogForm(AOwner, showOldPassword);
}

void TChangePasswordDialogForm::FormShow()
{
    PositionDialogOverOwner(this, m_owner);
    EditOldPassword->clear();
    EditNewPassword->clear();
    EditVerifyPassword->clear();
    if (m_showOldPassword)
        EditOldPassword->setFocus();
    else
        EditNewPassword->setFocus();
}

void TChangePasswordDialogForm::reject()
{
    done(mrCancel);
}

void TChangePasswordDialogForm::showEvent(QShowEvent* event)
{
    TAbstractForm::showEvent(event);
    FormShow();
}
