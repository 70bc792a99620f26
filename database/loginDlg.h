#pragma once

#include "foundation/ui/AbstractForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TLoginDialogForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TLoginDialogForm")
public:
    explicit TLoginDialogForm(QWidget* AOwner = nullptr);
    static TLoginDialogForm* Create(QWidget* AOwner) { return new TLoginDialogForm(AOwner); }

    QLabel* LabelApplicationTitle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditUserName = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    void FormShow();
    // Esc and the window's close button answer as Storno does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_owner = nullptr;
};
