/*
 * Lets a user type a new password twice and hands it back when both texts agree. GetNewPassword
 * runs the dialog modally; B_OKClick is the gate that compares the texts and accepts, so the
 * caller's string changes only after a match.
 */
#include "domain/persons/F_NastaveniHesla.h"

#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSetPasswordDialog::TSetPasswordDialog(QWidget* AOwner)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("SetPasswordDialog"));
    setWindowTitle(QStringLiteral("Změna hesla uživatele"));
    auto* layout = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Zadejte nové heslo"), this);
    Label2 = new QLabel(QStringLiteral("Potvrďte nové heslo"), this);
    E_Heslo1 = new QLineEdit(this);
    E_Heslo1->setObjectName(QStringLiteral("E_Heslo1"));
    E_Heslo2 = new QLineEdit(this);
    E_Heslo2->setObjectName(QStringLiteral("E_Heslo2"));
    for (QLineEdit* e : { E_Heslo1, E_Heslo2 }) {
        // The mask character is the platform's: the texts never show.
        e->setEchoMode(QLineEdit::Password);
        e->clear();
    }
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setShortcut(QKeySequence(Qt::Key_F12));
    // Enter presses OK as F12 does, so both keys run the same comparison.
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(E_Heslo1, 0, 1);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(E_Heslo2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Storno, &QPushButton::clicked, this, &QDialog::reject);
}

// Compares the texts exactly, so "abc" and "Abc" differ. Two empty texts are equal and are
// accepted, so a caller can receive an empty password.
void TSetPasswordDialog::B_OKClick()
{
    if (E_Heslo1->text() != E_Heslo2->text()) {
        ErrorMsg(QStringLiteral("Zadaná hesla nejsou stejná! Zadejte je znovu!"));
        return;
    }
    accept();
}

// The dialog lives only for this call. On any result but Accepted the caller's password keeps its
// former value.
bool TSetPasswordDialog::GetNewPassword(QWidget* AOwner, const QString& caption, QString& password)
{
    TSetPasswordDialog dialog(AOwner);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (DialogService().execDialog(&dialog, QDialog::Rejected, dialog.windowTitle()) != QDialog::Accepted)
        return false;
    // Reading one field is enough, because B_OKClick accepts only equal texts.
    password = dialog.E_Heslo1->text();
    return true;
}
