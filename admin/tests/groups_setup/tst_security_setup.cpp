/*
 * Checks the security set-up form: which buttons each security type enables, what OK and Storno
 * store, and how the password and password policy dialogs behave. Each test opens the form on a
 * fresh Env, queues scripted dialog answers and then clicks or calls an action, which runs them.
 * The outcome is read from the stored public variables ST, UseCurrentSystemUser and PP, from the
 * log and from the policy manager. One test goes further and creates the data module anew, to log
 * in with the password it has just set.
 */
#include "admin/tests/users_editor/UsersEditorFixture.h"

#include "admin/Administration.h"
#include "admin/PasswordPolicySetupDialog.h"
#include "admin/SecuritySetupForm.h"
#include "database/DBPublicVariables.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using namespace uetest;

namespace {

const QString SystemCategory = QStringLiteral("Systém");

QString variable(Env& e, const QString& name)
{
    return TDBPublicVariables::DBGetValueDefault(e.module->Connection.get(), App, name, QStringLiteral("<none>"));
}

// Builds an answer that runs later, when the password dialog opens. It captures both texts by
// value, because the arguments are gone by then. The dialog must hold both named fields.
TScriptedDialogService::DialogAnswer typePasswords(const QString& password, const QString& verify)
{
    return [=](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("EditNewPassword"))->setText(password);
        dialog->findChild<QLineEdit*>(QStringLiteral("EditVerifyPassword"))->setText(verify);
        return int(mrOk);
    };
}

} // namespace

// Each private slot is a test with an Env of its own, so a type or password stored by one doesn't
// carry over to the next.
class TestSecuritySetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enablingPerChoice()
    {
        Env e;
        // A value outside the known types 0 to 2. The form must fall back to type 0 and not leave
        // every button unchecked.
        TDBPublicVariables::DBSetValue(e.module->Connection.get(), App, QStringLiteral("ST"), QStringLiteral("7"), {});
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        QCOMPARE(form->windowTitle(), QStringLiteral("Nastavení zabezpečení"));
        QCOMPARE(form->securityType(), 0);
        QVERIFY(form->RB_Type[0]->isChecked());
        QCOMPARE(form->RB_Type[0]->text(), QStringLiteral("Bez zabezpečení"));
        // Type 0 enables none of these four controls, type 1 just the password button, and type 2
        // the users, the policy and the system user box.
        for (int type = 0; type < 3; ++type) {
            form->RB_Type[type]->click();
            QCOMPARE(form->B_Password->isEnabled(), type == 1);
            QCOMPARE(form->B_Users->isEnabled(), type == 2);
            QCOMPARE(form->B_PasswordPolicy->isEnabled(), type == 2);
            QCOMPARE(form->CB_UseCurrentSystemUser->isEnabled(), type == 2);
        }
        QCOMPARE(form->A_OK->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(form->A_Cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    }

    void okStoresTheType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("st");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("caption");
        QTest::newRow("none") << 0 << false << "<none>" << "<none>" << "Bez zabezpečení";
        QTest::newRow("password") << 1 << false << "1" << "<none>" << "Zabezpečení heslem";
        QTest::newRow("users") << 2 << true << "2" << "1" << "Zabezpečení systémem uživatelů a práv";
    }
    void okStoresTheType()
    {
        QFETCH(int, type);
        QFETCH(bool, current);
        QFETCH(QString, st);
        QFETCH(QString, use);
        QFETCH(QString, caption);
        Env e;
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        // The fixture starts at type 2, so the first two rows change the type and the third
        // confirms it.
        QCOMPARE(form->securityType(), 2);
        form->RB_Type[type]->click();
        form->CB_UseCurrentSystemUser->setChecked(current);
        form->B_OK->click();
        QCOMPARE(form->result(), int(mrOk));
        QCOMPARE(variable(e, QStringLiteral("ST")), st);
        QCOMPARE(variable(e, QStringLiteral("UseCurrentSystemUser")), use);
        // The caption is matched together with the closing bar, for example "Zabezpečení heslem|",
        // so nothing may follow it in the message.
        QVERIFY(e.f.logRows(SystemCategory).contains(QStringLiteral("Nastavení typu zabezpečení na: ") + caption + '|'));
    }

    // The users editor writes at once: Storno keeps its change, not the type.
    void stornoKeepsTheEditorsChanges()
    {
        Env e;
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        form->RB_Type[0]->click();
        form->RB_Type[2]->click();
        // Runs when B_Users is clicked below. It creates a user from inside the editor, which
        // takes its name from the text answer queued next, and then closes the editor with Cancel.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            if (auto* editor = dynamic_cast<TDatabaseUsersEditorForm*>(dialog))
                editor->A_NewUserExecute();
            return int(mrCancel);
        });
        e.f.dialogs->answerText(QStringLiteral("novy"));
        form->RB_Type[1]->click();
        // The users button is enabled for type 2 alone, so the form has to be back on it before
        // the click.
        form->RB_Type[2]->click();
        form->B_Users->click();
        QVERIFY(e.users().contains(QStringLiteral("NOVY")));
        // Leaves an unsaved type in the form. After Storno ST is still "2", while the user NOVY is
        // already in the database.
        form->RB_Type[0]->click();
        form->B_Cancel->click();
        QCOMPARE(form->result(), int(mrCancel));
        QCOMPARE(variable(e, QStringLiteral("ST")), QStringLiteral("2"));
    }

    void passwordOnlySecurity()
    {
        Env e;
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        form->RB_Type[1]->click();
        // The two entries differ in the case of one letter, which is enough for the check to
        // refuse them. The refusal must reach both the caller and the log.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("Tajne1"), QStringLiteral("tajne1")));
        QCOMPARE(failureOf([&] { form->A_PasswordExecute(); }),
            QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
        QVERIFY(e.f.logRows(SystemCategory)
                    .contains(QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově "
                                             "zadanému heslu!|")));
        // No policy applies here.
        e.module->security->passwordPolicyManager->setMinimumLength(20);
        // "Tajne1" has six characters and is accepted although the policy now demands twenty.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("Tajne1"), QStringLiteral("Tajne1")));
        form->A_PasswordExecute();
        QVERIFY(e.f.logRows(SystemCategory).contains(QStringLiteral("Změněno heslo pro přístup do systému|")));
        // The password belongs to the built-in user's row, and its time of change stays null.
        QVERIFY(e.isNull(QStringLiteral("¤"), QStringLiteral("PasswdChangeTimeStamp")));
        form->B_OK->click();
        QCOMPARE(variable(e, QStringLiteral("ST")), QStringLiteral("1"));

        // The type-1 login takes the password in other letter case.
        form.reset();
        // The hooks were built on the module's security object and the form uses the hooks, so
        // they are released in the order form, hooks, module.
        e.hooks.reset();
        e.module.reset();
        QStringList edits;
        // Has to be queued before the module is created, as the login dialog opens during Create.
        // It fills the first edit field it finds and notes the names of all of them.
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                edits << edit->objectName();
            if (auto* password = dialog->findChild<QLineEdit*>())
                password->setText(QStringLiteral("TAJNE1"));
            return int(mrOk);
        });
        e.module = TAbstractDataModule::Create<TAbstractDataModule>();
        // A refused login shows up as a terminated application. The collected field names are
        // printed then, to show which dialog was really answered.
        QVERIFY2(!ApplicationTerminated(), qPrintable(edits.join(',')));
        QVERIFY(e.module->Connection->Connected());
        QCOMPARE(int(e.module->security->typeOfSecurity), 1);

        // Without the built-in user's row the database must be restructured.
        e.hooks = std::make_unique<RecordingDialogs>(e.module->security.get());
        e.execute(QStringLiteral("delete from SYS_USR where UserName = '¤'"));
        form.reset(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        // The entries match, so the failure comes from the missing row and not from the comparison
        // of the two fields.
        e.f.dialogs->answerDialog(typePasswords(QStringLiteral("x"), QStringLiteral("x")));
        QCOMPARE(failureOf([&] { form->A_PasswordExecute(); }),
            QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!"));
    }

    void passwordPolicy()
    {
        Env e;
        TPasswordPolicyManager& manager = *e.module->security->passwordPolicyManager;
        // Sets values that differ from those typed later, so that the test can tell what the
        // dialog shows from what it writes back.
        manager.setMinimumLength(5);
        manager.setSecurityLevel(1);
        manager.setExpirationTime(10);
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        // Storno changes nothing.
        e.f.dialogs->answerDialog([](QDialog* dialog) {
            // Clicking the real button and returning the dialog's own result tests its handling of
            // Cancel. A fixed return value would bypass it.
            dialog->findChild<QLineEdit*>(QStringLiteral("EditMinimumLength"))->setText(QStringLiteral("9"));
            dialog->findChild<QPushButton*>(QStringLiteral("B_Cancel"))->click();
            return dialog->result();
        });
        form->A_PasswordPolicyExecute();
        QCOMPARE(manager.MinimumLength(), 5);
        // The three setters above changed the manager in memory alone; nothing has reached the
        // stored variable yet.
        QCOMPARE(variable(e, QStringLiteral("PP")), QStringLiteral("<none>"));
        // OK writes the fields back and the manager into "PP".
        QStringList shown;
        e.f.dialogs->answerDialog([&](QDialog* dialog) {
            auto* length = dialog->findChild<QLineEdit*>(QStringLiteral("EditMinimumLength"));
            auto* level = dialog->findChild<QComboBox*>(QStringLiteral("ComboBoxSecurityLevel"));
            auto* days = dialog->findChild<QLineEdit*>(QStringLiteral("EditExpirationTime"));
            // Reads the fields before they are overwritten, to prove that the dialog opened with
            // the manager's values 5, 1 and 10. The last item is the number of levels offered.
            shown << length->text() << level->currentText() << days->text() << QString::number(level->count());
            length->setText(QStringLiteral("8"));
            level->setCurrentIndex(2);
            days->setText(QStringLiteral("30"));
            dialog->findChild<QPushButton*>(QStringLiteral("B_OK"))->click();
            return dialog->result();
        });
        form->A_PasswordPolicyExecute();
        QCOMPARE(shown, (QStringList { "5", "1 - Velká a malá písmena", "10", "4" }));
        // The parts are the minimum length, the level and the days of validity, in that order.
        QCOMPARE(variable(e, QStringLiteral("PP")), QStringLiteral("8;2;30"));
        // An empty field is 0; the field takes digits only.
        std::unique_ptr<TPasswordPolicySetupDialog> dialog(TPasswordPolicySetupDialog::Create(nullptr, &manager));
        dialog->EditExpirationTime->clear();
        // The dialog opened with 8 from the manager. The typed letter must be rejected, so OK
        // writes 8 back while the emptied field gives 0.
        QTest::keyClicks(dialog->EditMinimumLength, QStringLiteral("x"));
        QCOMPARE(dialog->EditMinimumLength->text(), QStringLiteral("8"));
        dialog->B_OK->click();
        QCOMPARE(manager.ExpirationTime(), 0);
        QCOMPARE(manager.MinimumLength(), 8);
    }

    void theAdministrationOpensTheSetUp()
    {
        Env e;
        RegisterSecurityDialogs();
        TAdministration administration;
        QVERIFY(administration.isAvailable(TAdministrationEntry::SecuritySetup));
        e.f.dialogs->answerDialog([](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("B_OK"))->click();
            return dialog->result();
        });
        // The call returns true when the form ends with OK and false when it ends with Cancel, as
        // the second round shows.
        QVERIFY(administration.securitySetupDialog(nullptr, e.module->security.get(), e.menu.get(), {}));
        e.f.dialogs->answerDialog([](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("B_Cancel"))->click();
            return dialog->result();
        });
        QVERIFY(!administration.securitySetupDialog(nullptr, e.module->security.get(), e.menu.get(), {}));
        QCOMPARE(e.f.dialogs->dialogs.constLast(), QStringLiteral("Nastavení zabezpečení"));
    }

    void screenshot()
    {
        // Saves pictures of both dialogs for viewing and is skipped without a target folder.
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Env e;
        std::unique_ptr<TSecuritySetupForm> form(TSecuritySetupForm::CreateCustom(nullptr, e.hooks.get(), nullptr, {}));
        form->show();
        QVERIFY(form->grab().save(folder + QStringLiteral("/security_setup.png")));
        std::unique_ptr<TPasswordPolicySetupDialog> dialog(
            TPasswordPolicySetupDialog::Create(nullptr, e.module->security->passwordPolicyManager.get()));
        dialog->show();
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/password_policy.png")));
    }
};

int main(int argc, char** argv)
{
    // Without a platform set by the caller the widgets are drawn off screen, so the tests need no
    // display. This must happen before QApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSecuritySetup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_security_setup.moc"
