#pragma once

#include "foundation/ui/AbstractForm.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The three password fields of a password change. The dialog checks nothing
// itself: its callers compare and store.
class TChangePasswordDialogForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TChangePasswordDialogForm")
public:
    static TChangePasswordDialogForm* CreateCustom(QWidget* AOwner, bool showOldPassword);

    QFrame* PanelOldPassword = nullptr;
    QLineEdit* EditOldPassword = nullptr;
    QLineEdit* EditNewPassword = nullptr;
    QLineEdit* EditVerifyPassword = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    void FormShow();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TChangePasswordDialogForm(QWidget* owner, bool showOldPassword);
    QWidget* m_owner = nullptr;
    bool m_showOldPassword = true;
};
