/*
 * Builds the form for the mail server settings and moves their values between a configuration
 * container and the edit boxes. Execute makes the whole round: it creates the form, loads it, runs
 * it modally and writes back only after mrOk, so a cancelled form leaves the container as it was.
 * Loading and saving use the same keys and defaults on the container's current node, which the
 * caller has to select beforehand.
 */
#include "SCH_SMTP_SettingsForm.h"

#include "scheduler/model/SchedulerDefaults.h"

#include "foundation/ConfigurationContainer.h"

#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TSMTP_SettingsForm::TSMTP_SettingsForm(QWidget* AOwner) : TAbstractForm(AOwner)
{
    setObjectName(QStringLiteral("SMTP_SettingsForm"));
    setWindowTitle(QStringLiteral("Nastavení poštovního serveru"));
    auto* root = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    E_Server = edit(this, "E_Server");
    E_Port = edit(this, "E_Port");
    // Lets through digits and also an empty box, which SaveSettingsToCCF turns into the default
    // port.
    E_Port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), E_Port));
    E_Port->setMaxLength(5);
    E_Port->setText(QStringLiteral("25"));
    E_User = edit(this, "E_User");
    E_Password = edit(this, "E_Password");
    E_Password->setEchoMode(QLineEdit::Password);
    E_Sender = edit(this, "E_Sender");
    fields->addRow(QStringLiteral("SMTP Server"), E_Server);
    fields->addRow(QStringLiteral("SMTP Port"), E_Port);
    fields->addRow(QStringLiteral("Uživatel"), E_User);
    fields->addRow(QStringLiteral("Heslo"), E_Password);
    fields->addRow(QStringLiteral("Odesílatel"), E_Sender);
    root->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    // With auto-default off on both buttons, Enter in an edit box does not close the form.
    B_OK->setAutoDefault(false);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    root->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, [this] { done(mrOk); });
}

// A key missing from the node shows its default: an empty text, or DefaultSMTPPort and
// DefaultSMTPSender for the port and the sender.
void TSMTP_SettingsForm::LoadSettingsFromCCF(TGConfigurationContainer* ccf)
{
    E_Server->setText(ccf->currentGetStringDefault(QStringLiteral("SMTP_Server"), QString()));
    E_Port->setText(QString::number(ccf->currentGetIntegerDefault(QStringLiteral("SMTP_Port"), DefaultSMTPPort)));
    E_User->setText(ccf->currentGetStringDefault(QStringLiteral("SMTP_User"), QString()));
    E_Password->setText(ccf->currentGetStringDefault(QStringLiteral("SMTP_Password"), QString()));
    E_Sender->setText(ccf->currentGetStringDefault(QStringLiteral("SMTP_Sender"), DefaultSMTPSender));
}

void TSMTP_SettingsForm::SaveSettingsToCCF(TGConfigurationContainer* ccf) const
{
    bool ok = false;
    // An empty box makes toInt fail and clears ok; a text such as 587 is stored as that number.
    int port = E_Port->text().toInt(&ok);
    if (!ok)
        port = DefaultSMTPPort;
    // The last argument of each call is the default and has to equal the one LoadSettingsFromCCF
    // passes for the same key, so that both sides agree on what a missing key means.
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Server"), E_Server->text(), QString());
    ccf->currentSetIntegerDefault(QStringLiteral("SMTP_Port"), port, DefaultSMTPPort);
    ccf->currentSetStringDefault(QStringLiteral("SMTP_User"), E_User->text(), QString());
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Password"), E_Password->text(), QString());
    ccf->currentSetStringDefault(QStringLiteral("SMTP_Sender"), E_Sender->text(), DefaultSMTPSender);
}

bool TSMTP_SettingsForm::Execute(QWidget* owner, TGConfigurationContainer* ccf)
{
    TSMTP_SettingsForm form(owner);
    form.LoadSettingsFromCCF(ccf);
    // Any result other than mrOk counts as cancelled.
    if (DialogService().execDialog(&form, mrCancel, form.ClassName()) != mrOk)
        return false;
    form.SaveSettingsToCCF(ccf);
    return true;
}
