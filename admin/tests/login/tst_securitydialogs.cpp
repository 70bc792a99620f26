/*
 * Runs the password-change dialog of a security object with scripted answers and checks what it
 * leaves behind. A typical case sets the security type and policy on a LoginFixture, adds a user
 * row and queues the dialog answers before the call under test, because the dialogs open inside
 * that call. The result is read back from the fixture: stored password, change time, log rows and
 * shown messages. The last cases go through the security's login instead, which opens the same
 * form when an administrator's row holds no password and the directory has not confirmed one.
 */
#include "database/tests/login/LoginFixture.h"

#include "admin/SecurityDialogs.h"
#include "admin/changePasswordDlg.h"
#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "foundation/DateTimeValue.h"
#include "foundation/GStrUtil.h"

#include <QApplication>
#include <QTest>

namespace {

// A change-password dialog answer: types the three fields, presses the button.
TScriptedDialogService::DialogAnswer typePasswords(const QString& oldPassword, const QString& newPassword,
    const QString& verifyPassword, int result = mrOk, QString* caption = nullptr, bool* oldVisible = nullptr)
{
    // Captures by value, so the typed texts outlive this call. The two pointers are copied as
    // pointers, so the caller's variables must still exist when the dialog is answered.
    return [=](QDialog* d) {
        auto* form = qobject_cast<TChangePasswordDialogForm*>(d);
        // A dialog of another class is answered with cancel instead of being used through a null
        // form.
        if (!form)
            return int(mrCancel);
        if (caption)
            *caption = form->windowTitle();
        // isHidden reads the panel's own flag, while isVisible would also be false as long as the
        // dialog itself is not on the screen.
        if (oldVisible)
            *oldVisible = !form->PanelOldPassword->isHidden();
        form->EditOldPassword->setText(oldPassword);
        form->EditNewPassword->setText(newPassword);
        form->EditVerifyPassword->setText(verifyPassword);
        return result;
    };
}

// The expected log row in the form that logRows returns, text, source and user joined by bars. It
// fits only cases that run as NOVAK.
QString refusal(const QString& text)
{
    return text + QStringLiteral("|Systém|NOVAK");
}

} // namespace

// Qt Test calls the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TestSecurityDialogs : public QObject {
    Q_OBJECT

    // A logged-in NOVAK with the stored value given.
    static void loggedIn(LoginFixture& f, int type, const QVariant& stored, const QString& policy = {})
    {
        f.setSecurity(type, policy);
        // Type 1 keeps its password in a row named ¤, the other types in the row of the user. The
        // security's userName must equal the name of the row, or the dialog finds nothing to
        // change, as nothingWithoutRow shows.
        f.addUser({ type == 1 ? QStringLiteral("¤") : QStringLiteral("NOVAK"), stored });
        f.security->userName = type == 1 ? QStringLiteral("¤") : QStringLiteral("NOVAK");
    }

    // Turns the expected exception into a comparable text. When nothing is raised the result is
    // "none", which differs from the expected messages, so a missing refusal fails the comparison.
    // Exceptions of other types are not caught here.
    static QString raisedBy(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const TSecurityException& e) {
            return e.Message();
        }
        return QStringLiteral("none");
    }

private Q_SLOTS:
    void nothingWithoutSecurity()
    {
        LoginFixture f;
        // The row and its password are in place, so type 0 alone has to be the reason for the
        // false result.
        loggedIn(f, 0, EncodePassword(QStringLiteral("Heslo1")));
        f.security->userName = QStringLiteral("NOVAK");
        QVERIFY(!TSecurityDialogs(f.security.get()).changePasswordDialog());
        QVERIFY(f.dialogs->dialogs.isEmpty());
        QVERIFY(f.dialogs->messages.isEmpty());
    }

    void nothingWithoutRow()
    {
        LoginFixture f;
        loggedIn(f, 2, EncodePassword(QStringLiteral("Heslo1")));
        // Changed only after loggedIn has added the NOVAK row, so the security is active but its
        // user has no row.
        f.security->userName = QStringLiteral("JINY");
        QVERIFY(!TSecurityDialogs(f.security.get()).changePasswordDialog());
        QVERIFY(f.dialogs->dialogs.isEmpty());
    }

    void changed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("oldPassword");
        // The old password is accepted in another letter case for both stored forms, so hESLO1
        // passes for Heslo1. The invalid QVariant of the last row gives a null column, which an
        // empty old password matches.
        QTest::newRow("users, old in other case") << 2 << QVariant(EncodePassword("Heslo1")) << "hESLO1";
        QTest::newRow("users, new form in other case") << 2 << QVariant(MakeStoredPassword("Heslo1")) << "HESLO1";
        QTest::newRow("password security") << 1 << QVariant(EncodePassword("Heslo1")) << "Heslo1";
        QTest::newRow("no password yet") << 2 << QVariant() << "";
    }
    void changed()
    {
        QFETCH(int, type);
        QFETCH(QVariant, stored);
        QFETCH(QString, oldPassword);
        LoginFixture f;
        loggedIn(f, type, stored);
        QString caption;
        f.dialogs->answerDialog(
            typePasswords(oldPassword, QStringLiteral("Nove2"), QStringLiteral("Nove2"), mrOk, &caption));
        // Taken before the dialog runs, as the lower limit for the new time stamp.
        const TDateTime before = Now();
        QVERIFY(TSecurityDialogs(f.security.get()).changePasswordDialog());
        const QString user = f.security->userName;
        QCOMPARE(caption, type == 2 ? QStringLiteral("Změna hesla uživatele: NOVAK") : QStringLiteral("Změna hesla"));
        const QByteArray now = f.storedPasswd(user).toByteArray();
        QCOMPARE(CheckStoredPassword(now, QStringLiteral("Nove2"), false), TStoredPasswordMatch::Accepted);
        // Whatever form the old value had, the new one begins with byte 0xFF. The cast is needed
        // because a signed char would give -1 here and not 255.
        QCOMPARE(static_cast<unsigned char>(now.at(0)), 0xFF);
        // The security object in memory has to follow the database, in its password as well as in
        // its time stamp.
        QCOMPARE(f.security->password, QStringLiteral("Nove2"));
        // TDateTime counts days, so 1.0 / 86400 is one second. A stamp that lost its fraction of a
        // second still passes.
        QVERIFY(f.security->passwordChangeTimestamp >= before - 1.0 / 86400);
        QCOMPARE(f.storedChangeTime(user).toDouble(), f.security->passwordChangeTimestamp);
        QCOMPARE(f.logRows(),
            QStringList { (type == 2 ? QStringLiteral("Změněno heslo uživatele: NOVAK")
                                     : QStringLiteral("Změněno heslo pro přístup do systému"))
                + QStringLiteral("|Systém|") + user });
        QCOMPARE(f.messageTexts(),
            QStringList { QStringLiteral("Heslo uživatele: \"%1\" bylo úspěšně změněno.").arg(user) });
    }

    // Each row starts from NOVAK with the stored password Heslo1 and lets one check fail. An empty
    // logRow means that the refusal writes no log entry, which holds for the policy row.
    void refused_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("verifyPassword");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logRow");
        QTest::newRow("wrong old") << "Heslo2"
                                   << "Nove2"
                                   << "Nove2"
                                   << ""
                                   << "Původní heslo je chybné. Heslo nebylo změněno!"
                                   << refusal("Chybný pokus o změnu hesla. Zadané původní heslo bylo chybné!");
        // The old password may differ in letter case, but the verification may not: Nove2 against
        // NOVE2 is refused.
        QTest::newRow("check in other case")
            << "Heslo1"
            << "Nove2"
            << "NOVE2"
            << ""
            << "Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"
            << refusal("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!");
        // The first number of the policy is the minimum length. The four characters of "nove" are
        // below 6, and the text has neither a capital nor a digit, so both complaints arrive in
        // one message, joined by CR LF.
        QTest::newRow("policy")
            << "Heslo1"
            << "nove"
            << "nove"
            << "6;2;0"
            << "Minimální délka hesla je 6 znaků!\r\nHeslo musí obsahovat velká a malá písmena, číslice!"
            << "";
    }
    void refused()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, verifyPassword);
        QFETCH(QString, policy);
        QFETCH(QString, message);
        QFETCH(QString, logRow);
        LoginFixture f;
        loggedIn(f, 2, EncodePassword(QStringLiteral("Heslo1")), policy);
        f.dialogs->answerDialog(typePasswords(oldPassword, newPassword, verifyPassword));
        QCOMPARE(raisedBy([&] { TSecurityDialogs(f.security.get()).changePasswordDialog(); }), message);
        QCOMPARE(f.logRows(), logRow.isEmpty() ? QStringList() : QStringList { logRow });
        // The stored value must still be the old one. The comparison relies on EncodePassword
        // giving equal bytes for equal text.
        QCOMPARE(f.storedPasswd(QStringLiteral("NOVAK")), QVariant(EncodePassword(QStringLiteral("Heslo1"))));
        QVERIFY(!f.storedChangeTime(QStringLiteral("NOVAK")).isValid());
    }

    void cancelled()
    {
        LoginFixture f;
        loggedIn(f, 2, EncodePassword(QStringLiteral("Heslo1")));
        // The old password is right and the new ones agree, so the cancel button alone stops the
        // change.
        f.dialogs->answerDialog(
            typePasswords(QStringLiteral("Heslo1"), QStringLiteral("a"), QStringLiteral("a"), mrCancel));
        QVERIFY(!TSecurityDialogs(f.security.get()).changePasswordDialog());
        QVERIFY(f.logRows().isEmpty());
    }

    void emptyNewPasswordClears()
    {
        LoginFixture f;
        loggedIn(f, 2, EncodePassword(QStringLiteral("Heslo1")));
        // Puts the stored stamp far ahead of the clock before the dialog runs, to show that a
        // change does not move it back.
        f.connection.Execute(QStringLiteral("update SYS_USR set PasswdChangeTimeStamp = '2100-01-01 00:00:00'"));
        f.dialogs->answerDialog(typePasswords(QStringLiteral("Heslo1"), QString(), QString()));
        QVERIFY(TSecurityDialogs(f.security.get()).changePasswordDialog());
        // An empty new password makes the column null again instead of storing an encoded empty
        // text.
        QVERIFY(!f.storedPasswd(QStringLiteral("NOVAK")).isValid());
        // A later time stamp stays.
        QCOMPARE(f.storedChangeTime(QStringLiteral("NOVAK")).toDouble(), EncodeDate(2100, 1, 1));
        QCOMPARE(f.security->passwordChangeTimestamp, EncodeDate(2100, 1, 1));
    }

    void dialogWithoutOldPassword()
    {
        std::unique_ptr<TChangePasswordDialogForm> with(TChangePasswordDialogForm::CreateCustom(nullptr, true));
        std::unique_ptr<TChangePasswordDialogForm> without(TChangePasswordDialogForm::CreateCustom(nullptr, false));
        // The form is not shown here, so visibility is asked relative to it: isVisibleTo tells
        // whether the panel would appear together with the form.
        QVERIFY(with->PanelOldPassword->isVisibleTo(with.get()));
        QVERIFY(without->PanelOldPassword->isHidden());
        // Without the old password the form is shorter by the distance from the top of that panel
        // to the top of the next one, so the gap between them goes too.
        QCOMPARE(with->height() - without->height(),
            with->EditNewPassword->parentWidget()->y() - with->PanelOldPassword->y());
        QCOMPARE(with->EditOldPassword->maxLength(), 25);
        QCOMPARE(with->EditVerifyPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(with->windowTitle(), QStringLiteral("Změna hesla"));
    }

    void frameReachesDialogs()
    {
        LoginFixture f;
        // The factory is shared by the whole process. Clearing it first makes the case independent
        // of what ran before, and an empty factory yields a null pointer.
        SetSecurityDialogsFactory(nullptr);
        QVERIFY(!CreateSecurityDialogs(f.security.get()));
        RegisterSecurityDialogs();
        QVERIFY(HasSecurityDialogs());
        auto dialogs = CreateSecurityDialogs(f.security.get());
        QVERIFY(dynamic_cast<TSecurityDialogs*>(dialogs.get()));
        QVERIFY(!dialogs->changePasswordDialog()); // no security
    }

    // ---- the administrator's first login

    void administratorSetsPassword()
    {
        // One login and four password dialogs are answered in the order queued: verification in
        // another case, empty password, too short, accepted. Each failed attempt opens the form
        // again within the same login call.
        LoginFixture f;
        RegisterSecurityDialogs();
        f.setSecurity(2, QStringLiteral("6;0;0"));
        f.addUser({ QStringLiteral("SPRÁVCE"), QVariant(), 1, 1 });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("správce"), QString()));
        QString caption;
        // Starts as true, so the later check for false proves that the scripted answer really
        // looked at the panel.
        bool oldVisible = true;
        f.dialogs->answerDialog(typePasswords(
            QString(), QStringLiteral("Spravce1"), QStringLiteral("spravce1"), mrOk, &caption, &oldVisible));
        f.dialogs->answerDialog(typePasswords(QString(), QString(), QString()));
        f.dialogs->answerDialog(typePasswords(QString(), QStringLiteral("abc"), QStringLiteral("abc")));
        f.dialogs->answerDialog(typePasswords(QString(), QStringLiteral("Spravce1"), QStringLiteral("Spravce1")));
        QVERIFY(f.security->login(false));
        QVERIFY(f.security->admin);
        QVERIFY(!oldVisible);
        QCOMPARE(caption, QStringLiteral("Změna hesla uživatele: SPRÁVCE"));
        QCOMPARE(f.dialogs->dialogs.size(), 5);
        const QStringList texts = f.messageTexts();
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts.at(1), QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"));
        QCOMPARE(texts.at(3), QStringLiteral("Minimální délka hesla je 6 znaků!"));
        QCOMPARE(CheckStoredPassword(
                     f.storedPasswd(QStringLiteral("SPRÁVCE")).toByteArray(), QStringLiteral("Spravce1"), false),
            TStoredPasswordMatch::Accepted);
        QVERIFY(f.storedChangeTime(QStringLiteral("SPRÁVCE")).isValid());
        // Only the successful change is logged. The wrong verification leaves no row here, unlike
        // in refused, where changePasswordDialog is called directly.
        QCOMPARE(f.logRows(), QStringList { QStringLiteral("Změněno heslo uživatele: SPRÁVCE|Systém|SPRÁVCE") });

        // From now on the password is asked for.
        TSecurity next(&f.connection, &f.structure, &f.settings);
        // The second security shares only the database with the first, so it has to load its type
        // before login.
        next.loadTypeOfSecurity();
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("správce"), QString()));
        // The empty password that opened the first login is now refused with a message, and
        // cancelling that message ends the login.
        f.dialogs->answerMessage(mrCancel);
        QVERIFY(!next.login(false));
    }

    void administratorCancels()
    {
        LoginFixture f;
        RegisterSecurityDialogs();
        f.setSecurity(2);
        f.addUser({ QStringLiteral("SPRÁVCE"), QVariant(), 1, 1 });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("správce"), QString()));
        f.dialogs->answerDialog(typePasswords(QString(), QStringLiteral("x"), QStringLiteral("x"), mrCancel));
        // Cancelling the password dialog fails the whole login: no administrator right remains and
        // the user name is ¤.
        QVERIFY(!f.security->login(false));
        QVERIFY(!f.security->admin);
        QCOMPARE(f.security->userName, QStringLiteral("¤"));
        QVERIFY(!f.storedPasswd(QStringLiteral("SPRÁVCE")).isValid());
    }

    void directoryAdministratorNeedsNoPassword()
    {
        LoginFixture f;
        RegisterSecurityDialogs();
        f.setSecurity(2);
        // The row carries a fifth value of 1 that the two cases above leave out, and its password
        // comes from the directory.
        f.addUser({ QStringLiteral("SPRÁVCE"), QVariant(), 1, 1, 1 });
        f.directory->passwords[QStringLiteral("správce")] = QStringLiteral("Adresar1");
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("správce"), QStringLiteral("Adresar1")));
        QVERIFY(f.security->login(false));
        // The one dialog is the login itself. The password dialog is registered and could have
        // opened, although the stored password is null.
        QCOMPARE(f.dialogs->dialogs.size(), 1);
        QVERIFY(!f.storedPasswd(QStringLiteral("SPRÁVCE")).isValid());
    }
};

// The application object must exist before the cases create widgets. The number of failed cases
// becomes the exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSecurityDialogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_securitydialogs.moc"
