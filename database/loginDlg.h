/*
 * Declares the login form, whose public edits let calling code preset the name and read what was
 * typed.
 */
#pragma once

#include "foundation/ui/OkCancelForm.h"

class QLabel;
class QLineEdit;

class TLoginDialogForm : public TOkCancelForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLoginDialogForm")
public:
    explicit TLoginDialogForm(QWidget* AOwner = nullptr);
    /* With a null AOwner no parent deletes the form, so the caller must. */
    static TLoginDialogForm* Create(QWidget* AOwner) { return new TLoginDialogForm(AOwner); }

    QLabel* LabelApplicationTitle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditUserName = nullptr;
    QLineEdit* EditPassword = nullptr;

    void FormShow() override;
};
