#pragma once

#include "foundation/ui/AbstractForm.h"

class QLineEdit;
class QPushButton;
class TGConfigurationContainer;

// The SMTP settings of the service's e-mail notices. The password box holds
// what the service sent, which is its placeholder and never the password;
// left as it is, it goes back unchanged and the service keeps the stored one.
class TSMTP_SettingsForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSMTP_SettingsForm")
public:
    explicit TSMTP_SettingsForm(QWidget* AOwner = nullptr);

    QLineEdit* E_Server = nullptr;
    QLineEdit* E_Port = nullptr;
    QLineEdit* E_User = nullptr;
    QLineEdit* E_Password = nullptr;
    QLineEdit* E_Sender = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    void LoadSettingsFromCCF(TGConfigurationContainer* ccf);
    // A port text that is not a number is saved as 25.
    void SaveSettingsToCCF(TGConfigurationContainer* ccf) const;

    // Shows the form modally over the node's values; on OK the node holds the form's.
    static bool Execute(QWidget* owner, TGConfigurationContainer* ccf);
};
