#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks twice for a new password.
class TSetPasswordDialog : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TSetPasswordDialog")
public:
    explicit TSetPasswordDialog(QWidget* AOwner);

    // True and the first text on OK; false on Storno. Two different texts
    // keep the dialog open. An empty caption keeps the dialog's own.
    static bool GetNewPassword(QWidget* AOwner, const QString& caption, QString& password);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* E_Heslo1 = nullptr;
    QLineEdit* E_Heslo2 = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    void B_OKClick();
};
