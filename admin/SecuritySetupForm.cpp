/*
 * Lets an administrator choose one of three security types and opens the dialogs that belong to
 * the chosen one. The constructor builds the controls and then loads the type and the automatic
 * login flag from the public variables "ST" and "UseCurrentSystemUser"; A_OKExecute writes both
 * back. The checked radio button holds the type in between, and updateEnabling derives from it
 * which controls can be used. The password and the password policy are saved as soon as their own
 * dialogs close with OK, so cancelling this form does not take them back.
 */
#include "admin/SecuritySetupForm.h"

#include "admin/PasswordPolicySetupDialog.h"
#include "admin/SecurityDialogs.h"
#include "admin/changePasswordDlg.h"
#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

const QString SystemCategory = QStringLiteral("Systém");
// The index is the security type: it serves as the radio button's id, as the number stored in "ST"
// and as the choice of the log text. The order therefore has to stay as it is. The literals are
// narrow UTF-8 strings, hence fromUtf8 wherever they are used.
const char* const TypeCaptions[] = { "Bez zabezpečení", "Zabezpečení heslem", "Zabezpečení systémem uživatelů a práv" };

// Gives an empty ID when there is no security object or it has no structure, so the constructor
// can call it with null.
QString applicationIDOf(const TSecurity* security)
{
    return security && security->structure ? security->structure->applicationID() : QString();
}

} // namespace

TSecuritySetupForm::TSecuritySetupForm(QWidget* owner, TSecurityDialogs* _securityDialogs)
    : TAbstractForm(owner)
    , securityDialogs(_securityDialogs)
{
    setObjectName(QStringLiteral("SecuritySetupForm"));
    setWindowTitle(QStringLiteral("Nastavení zabezpečení"));
    RadioGroupSecurityType = new QGroupBox(QStringLiteral("Typ zabezpečení"), this);
    RadioGroupSecurityType->setObjectName(QStringLiteral("RadioGroupSecurityType"));
    RadioGroupSecurityType->setGeometry(8, 8, 300, 104);
    TypeGroup = new QButtonGroup(this);
    // The button id equals the type, which lets checkedId return the type directly. The rows are
    // 26 pixels apart: tops at 22, 48 and 74 within the box.
    for (int i = 0; i < 3; ++i) {
        RB_Type[i] = new QRadioButton(QString::fromUtf8(TypeCaptions[i]), RadioGroupSecurityType);
        RB_Type[i]->setObjectName(QStringLiteral("RB_Type%1").arg(i));
        RB_Type[i]->setGeometry(10, 22 + i * 26, 280, 22);
        TypeGroup->addButton(RB_Type[i], i);
    }
    // idClicked comes from a user's click and not from setChecked, so setSecurityType has to call
    // updateEnabling itself.
    connect(TypeGroup, &QButtonGroup::idClicked, this, [this] { updateEnabling(); });
    CB_UseCurrentSystemUser = new QCheckBox(QStringLiteral("Automaticky přihlásit aktuálního uživatele systému"), this);
    CB_UseCurrentSystemUser->setObjectName(QStringLiteral("CB_UseCurrentSystemUser"));
    CB_UseCurrentSystemUser->setGeometry(8, 144, 432, 22);

    // Takes the pointer by reference so that the member itself is set. The buttons share one
    // column at x 320 and differ in their top.
    auto button = [this](QPushButton*& b, const QString& name, const QString& caption, const QString& hint, int top) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setGeometry(320, top, 120, 25);
    };
    button(B_Password, QStringLiteral("B_Password"), QStringLiteral("&Heslo"), QStringLiteral("Nastavení hesla"), 14);
    button(B_Users, QStringLiteral("B_Users"), QStringLiteral("&Uživatelé"), QStringLiteral("Definice uživatelů a práv"),
        44);
    button(B_Groups, QStringLiteral("B_Groups"), QStringLiteral("&Skupiny"), QStringLiteral("Definice skupin a práv"),
        74);
    button(B_PasswordPolicy, QStringLiteral("B_PasswordPolicy"), QStringLiteral("Politika hesel"), QString(), 104);
    button(B_OK, QStringLiteral("B_OK"), QStringLiteral("&OK"),
        QStringLiteral("Zavřít formulář a uložit nastavený typ zabezpečení"), 150);
    button(B_Cancel, QStringLiteral("B_Cancel"), QStringLiteral("&Storno"),
        QStringLiteral("Zavřít formulář a zrušit  poslední změny aktuálního nastavení zabezpečení"), 180);
    // Moves OK and Storno out of the column into a bottom row, replacing the positions given
    // above: 232 + 100 leaves a gap of 8 before 340, and 440 leaves 10 to the form's width of 450.
    B_OK->setGeometry(232, 180, 100, 25);
    B_Cancel->setGeometry(340, 180, 100, 25);
    B_OK->setDefault(true);
    // The groups editor is not part of this program yet: its button stays
    // hidden rather than do nothing.
    B_Groups->setVisible(false);

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setShortcut(Qt::Key_F12);
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setShortcut(Qt::Key_Escape);
    // A shortcut works only when its action belongs to a widget, so both actions are added to the
    // form.
    addAction(A_OK);
    addAction(A_Cancel);
    // Wraps a method as a slot that lets no standard exception out into Qt's event loop: EAbort
    // ends the command silently, others are shown and the form stays open. The inner lambda copies
    // the method pointer because it runs long after this call has returned.
    auto guarded = [this](void (TSecuritySetupForm::*run)()) {
        return [this, run] {
            try {
                (this->*run)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(A_OK, &QAction::triggered, this, guarded(&TSecuritySetupForm::A_OKExecute));
    connect(A_Cancel, &QAction::triggered, this, guarded(&TSecuritySetupForm::A_CancelExecute));
    // The buttons trigger the actions, so a click and the shortcut take the same guarded path.
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
    connect(B_Password, &QPushButton::clicked, this, guarded(&TSecuritySetupForm::A_PasswordExecute));
    connect(B_Users, &QPushButton::clicked, this, guarded(&TSecuritySetupForm::A_UsersExecute));
    connect(B_Groups, &QPushButton::clicked, this, guarded(&TSecuritySetupForm::A_GroupsExecute));
    connect(B_PasswordPolicy, &QPushButton::clicked, this, guarded(&TSecuritySetupForm::A_PasswordPolicyExecute));
    setFixedSize(450, 216);

    TSecurity* security = securityDialogs ? securityDialogs->security : nullptr;
    const QString appID = applicationIDOf(security);
    TADOConnection* connection = security ? security->connection : nullptr;
    // Loading comes last, because setSecurityType enables and disables buttons that have to exist
    // by then.
    const QString type = TDBPublicVariables::DBGetValueDefault(connection, appID, QStringLiteral("ST"), QStringLiteral("0"));
    // Any text other than "1" or "2" counts as type 0; a stored "7" would select "Bez
    // zabezpečení".
    setSecurityType(type == QLatin1String("1") ? 1 : type == QLatin1String("2") ? 2 : 0);
    CB_UseCurrentSystemUser->setChecked(
        TDBPublicVariables::DBGetValueDefault(connection, appID, QStringLiteral("UseCurrentSystemUser"), QStringLiteral("0"))
        == QLatin1String("1"));
}

// The menu and the list of invisible items are set after construction, which is early enough
// because A_UsersExecute is what reads them. The caller owns the returned form.
TSecuritySetupForm* TSecuritySetupForm::CreateCustom(
    QWidget* AOwner, TSecurityDialogs* securityDialogs, QMenuBar* mainMenu, const QStringList& invisibleMenuItems)
{
    auto* form = new TSecuritySetupForm(AOwner, securityDialogs);
    form->mainMenu = mainMenu;
    form->invisibleMenuItems = invisibleMenuItems;
    return form;
}

int TSecuritySetupForm::securityType() const
{
    // checkedId is -1 when no button is checked; this is taken as type 0, so the result can always
    // index TypeCaptions.
    return std::max(0, TypeGroup->checkedId());
}

void TSecuritySetupForm::setSecurityType(int type)
{
    // A type out of range goes to the nearest valid one: 5 selects 2, -1 selects 0.
    RB_Type[std::clamp(type, 0, 2)]->setChecked(true);
    updateEnabling();
}

// Type 1 leaves just the password button usable, type 2 the users, groups, policy and automatic
// login, and type 0 none of them.
void TSecuritySetupForm::updateEnabling()
{
    const int type = securityType();
    B_Password->setEnabled(type == 1);
    B_Users->setEnabled(type == 2);
    B_Groups->setEnabled(type == 2);
    B_PasswordPolicy->setEnabled(type == 2);
    CB_UseCurrentSystemUser->setEnabled(type == 2);
}

// Needs a security object with a connection, unlike the constructor, which accepts null. The form
// closes after both values are written, so an exception on the way leaves it open with the choice
// intact.
void TSecuritySetupForm::A_OKExecute()
{
    TSecurity* security = securityDialogs->security;
    const QString appID = applicationIDOf(security);
    const int type = securityType();
    DB_AddRecordToLog(*security->connection, appID, security->userName,
        Format(QStringLiteral("Nastavení typu zabezpečení na: %s"), { QString::fromUtf8(TypeCaptions[type]) }),
        SystemCategory);
    // The default "0" is the same one the constructor reads with, so a value left at its default
    // loads back as type 0.
    TDBPublicVariables::DBSetValueDefault(security->connection, appID, QStringLiteral("ST"), QString::number(type),
        QStringLiteral("0"), QString());
    // The tick is stored whatever the type, even while the box is disabled, so it is still there
    // when type 2 is chosen later.
    TDBPublicVariables::DBSetValueDefault(security->connection, appID, QStringLiteral("UseCurrentSystemUser"),
        CB_UseCurrentSystemUser->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"),
        QString());
    done(mrOk);
}

void TSecuritySetupForm::A_CancelExecute()
{
    done(mrCancel);
}

// Sets the common password used with type 1. The old one is not asked for, and the new one is
// stored right away, without waiting for OK on this form.
void TSecuritySetupForm::A_PasswordExecute()
{
    TSecurity* security = securityDialogs->security;
    const QString appID = applicationIDOf(security);
    std::unique_ptr<TChangePasswordDialogForm> dialog(TChangePasswordDialogForm::CreateCustom(this, false));
    if (DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle()) != mrOk)
        return;
    const QString password = dialog->EditNewPassword->text();
    // A differing verification is logged and thrown before the database row is read; guarded shows
    // the message.
    if (password != dialog->EditVerifyPassword->text()) {
        DB_AddRecordToLog(*security->connection, appID, security->userName,
            QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!"),
            SystemCategory);
        throw TSecurityException(
            QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
    }
    TADOQuery q;
    q.setConnection(security->connection);
    q.SQL().Add(QStringLiteral("select * from ") + SYS_USR
        + QStringLiteral(" where (applicationID = :applicationID) and (UserName = :userName)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = appID;
    // The common password is kept in the user table, in the row of the implicit user named "¤".
    q.Parameters().ParamByName(QStringLiteral("userName")).Value = QStringLiteral("¤");
    q.Open();
    // The row is edited and never inserted here, so a database without it cannot take the
    // password.
    if (q.IsEmpty())
        throw TSecurityException(
            QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!"));
    try {
        q.Edit();
        // The stored form, so that the login accepts the password in any case.
        TField& passwd = q.FieldByName(QStringLiteral("Passwd"));
        // An empty password is stored as NULL, not as the stored form of an empty text.
        if (password.isEmpty())
            passwd.Clear();
        else
            passwd.setAsBytes(MakeStoredPassword(password));
        q.Post();
    } catch (...) {
        q.Cancel();
        throw;
    }
    // Logged after the Post, so the entry stands for a change that was really written.
    DB_AddRecordToLog(*security->connection, appID, security->userName,
        QStringLiteral("Změněno heslo pro přístup do systému"), SystemCategory);
}

void TSecuritySetupForm::A_UsersExecute()
{
    // The button follows the radio button and not the stored type, so users can be prepared before
    // OK saves type 2.
    securityDialogs->editUsers(this, mainMenu, invisibleMenuItems);
}

void TSecuritySetupForm::A_GroupsExecute()
{
}

void TSecuritySetupForm::A_PasswordPolicyExecute()
{
    TSecurity* security = securityDialogs->security;
    if (!security || !security->passwordPolicyManager)
        return;
    // The dialog works on the manager owned by the security object and only borrows the pointer.
    std::unique_ptr<TPasswordPolicySetupDialog> dialog(
        TPasswordPolicySetupDialog::Create(this, security->passwordPolicyManager.get()));
    if (DialogService().execDialog(dialog.get(), mrCancel, dialog->windowTitle()) != mrOk)
        return;
    // Written to the database just when the policy dialog ends with OK, under the same application
    // ID as the other settings.
    security->passwordPolicyManager->SaveToDB(security->connection, applicationIDOf(security));
}
