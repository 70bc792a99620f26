#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QStringList>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMenuBar;
class QPushButton;
class QRadioButton;
class TSecurityDialogs;

// "Nastavení zabezpečení": the type of security, the automatic login of the
// system's user, the password of password-only security and the password
// policy. The editors and the policy write at once; the type only on OK.
class TSecuritySetupForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSecuritySetupForm")
public:
    static TSecuritySetupForm* CreateCustom(QWidget* AOwner, TSecurityDialogs* securityDialogs, QMenuBar* mainMenu,
        const QStringList& invisibleMenuItems);

    TSecurityDialogs* securityDialogs;
    QMenuBar* mainMenu = nullptr;
    QStringList invisibleMenuItems;

    QGroupBox* RadioGroupSecurityType = nullptr;
    QRadioButton* RB_Type[3] = { nullptr, nullptr, nullptr };
    QButtonGroup* TypeGroup = nullptr;
    QCheckBox* CB_UseCurrentSystemUser = nullptr;
    QPushButton *B_Password = nullptr, *B_Users = nullptr, *B_Groups = nullptr, *B_PasswordPolicy = nullptr,
                *B_OK = nullptr, *B_Cancel = nullptr;
    QAction *A_OK = nullptr, *A_Cancel = nullptr;

    int securityType() const;
    void setSecurityType(int type);
    void updateEnabling();

    void A_OKExecute();
    void A_CancelExecute();
    void A_PasswordExecute();
    void A_UsersExecute();
    void A_GroupsExecute();
    void A_PasswordPolicyExecute();

private:
    TSecuritySetupForm(QWidget* owner, TSecurityDialogs* securityDialogs);
};
