#pragma once

#include "foundation/ui/OkCancelForm.h"

class QComboBox;
class QLineEdit;
class TPasswordPolicyManager;

// "Politika hesel": the minimum length, the character classes and the days
// a password stays valid, edited in place on the manager when OK closes it.
class TPasswordPolicySetupDialog : public TOkCancelForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPasswordPolicySetupDialog")
public:
    static TPasswordPolicySetupDialog* Create(QWidget* AOwner, TPasswordPolicyManager* manager);

    TPasswordPolicyManager* manager;
    QLineEdit* EditMinimumLength = nullptr;
    QComboBox* ComboBoxSecurityLevel = nullptr;
    QLineEdit* EditExpirationTime = nullptr;

    void accept() override;

protected:
    void FormShow() override { }

private:
    TPasswordPolicySetupDialog(QWidget* owner, TPasswordPolicyManager* manager);
};
