#pragma once

#include "foundation/ui/OkCancelForm.h"

class QFrame;
class QLabel;
class QLineEdit;

// The three password fields of a password change. The dialog checks nothing
// itself: its callers compare and store.
class TChangePasswordDialogForm : public TOkCancelForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TChangePasswordDialogForm")
public:
    static TChangePasswordDialogForm* CreateCustom(QWidget* AOwner, bool showOldPassword);

    QFrame* PanelOldPassword = nullptr;
    QLineEdit* EditOldPassword = nullptr;
    QLineEdit* EditNewPassword = nullptr;
    QLineEdit* EditVerifyPassword = nullptr;

    void FormShow() override;

private:
    TChangePasswordDialogForm(QWidget* owner, bool showOldPassword);
    bool m_showOldPassword = true;
};
