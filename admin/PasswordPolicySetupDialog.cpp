/*
 * Lets the user edit the three values of a password policy in a fixed-size dialog. The constructor
 * loads them from the manager it is given, and accept writes them back to the same object before
 * closing with mrOk; leaving the dialog another way skips that write. Without a manager the fields
 * start blank and OK just closes the dialog.
 */
#include "admin/PasswordPolicySetupDialog.h"

#include "database/DBPasswordPolicyManager.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The horizontal layout is computed from this width: the buttons, for example, start at 440 - 176
// = 264.
constexpr int FormWidth = 440;

QLineEdit* digitsEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // At most nine digits, so the largest entry, 999999999, still fits an int. Empty text is
    // accepted as well and becomes 0 in numberOf. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    return edit;
}

// A text that is not a number gives 0.
int numberOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TPasswordPolicySetupDialog::TPasswordPolicySetupDialog(QWidget* owner, TPasswordPolicyManager* _manager)
    : TOkCancelForm(owner)
    , manager(_manager)
{
    setObjectName(QStringLiteral("PasswordPolicySetupDialog"));
    setWindowTitle(QStringLiteral("Politika hesel"));
    auto* title = new QLabel(QStringLiteral("Politika hesel"), this);
    title->setGeometry(8, 8, FormWidth - 16, 20);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    auto* l1 = new QLabel(QStringLiteral("Minimální délka hesla"), this);
    l1->setGeometry(8, 40, 160, 22);
    EditMinimumLength = digitsEdit(this, QStringLiteral("EditMinimumLength"));
    EditMinimumLength->setGeometry(176, 40, 60, 22);
    l1->setBuddy(EditMinimumLength);

    auto* l2 = new QLabel(QStringLiteral("Úroveň zabezpečení"), this);
    l2->setGeometry(8, 72, 160, 22);
    ComboBoxSecurityLevel = new QComboBox(this);
    ComboBoxSecurityLevel->setObjectName(QStringLiteral("ComboBoxSecurityLevel"));
    ComboBoxSecurityLevel->setGeometry(176, 72, FormWidth - 184, 22);
    ComboBoxSecurityLevel->addItems({ QStringLiteral("0 - Bez omezení"), QStringLiteral("1 - Velká a malá písmena"),
        QStringLiteral("2 - Velká a malá písmena, čísla"),
        QStringLiteral("3 - Velká a malá písmena, čísla, speciální znaky") });
    l2->setBuddy(ComboBoxSecurityLevel);

    auto* l3 = new QLabel(QStringLiteral("Platnost hesla"), this);
    l3->setGeometry(8, 104, 160, 22);
    EditExpirationTime = digitsEdit(this, QStringLiteral("EditExpirationTime"));
    EditExpirationTime->setGeometry(176, 104, 60, 22);
    l3->setBuddy(EditExpirationTime);
    auto* note = new QLabel(QStringLiteral("dnů     (0 = Bez omezení)"), this);
    note->setGeometry(244, 104, FormWidth - 252, 22);

    createButtons(FormWidth - 176, 140);
    // OK writes the fields into the manager before it closes.
    disconnect(B_OK, nullptr, this, nullptr);
    // With the earlier connections from B_OK to this dialog removed, accept alone handles the
    // click, so the values are written before the dialog closes.
    connect(B_OK, &QPushButton::clicked, this, &TPasswordPolicySetupDialog::accept);
    setFixedSize(FormWidth, 176);

    if (manager) {
        EditMinimumLength->setText(QString::number(manager->MinimumLength()));
        // The item's index is the level itself, so the order of the four items must not change. A
        // stored level outside 0 to 3 shows as the nearest one, 7 as 3, and OK then writes back
        // the level shown.
        ComboBoxSecurityLevel->setCurrentIndex(std::clamp(manager->SecurityLevel(), 0, 3));
        EditExpirationTime->setText(QString::number(manager->ExpirationTime()));
    }
}

TPasswordPolicySetupDialog* TPasswordPolicySetupDialog::Create(QWidget* AOwner, TPasswordPolicyManager* manager)
{
    return new TPasswordPolicySetupDialog(AOwner, manager);
}

void TPasswordPolicySetupDialog::accept()
{
    if (manager) {
        manager->setMinimumLength(numberOf(EditMinimumLength));
        // A combo box without a selection reports -1, which is written as level 0.
        manager->setSecurityLevel(std::max(0, ComboBoxSecurityLevel->currentIndex()));
        manager->setExpirationTime(numberOf(EditExpirationTime));
    }
    // Ends the dialog with the result code that callers compare with mrOk.
    done(mrOk);
}
