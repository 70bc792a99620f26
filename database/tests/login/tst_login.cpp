/*
 * Checks the password policy, the stored forms of a password, the login dialog and the login
 * itself, both by user and by a single password. The login tests follow one path: write variables
 * and users, queue the dialog answers, call login, then compare its result with the security
 * object, the log rows, the messages and the stored password. A slot ending in _data supplies the
 * rows for the slot of the same name. Every login test makes its own fixture, so no database
 * content passes from one to another. The program can also run as a second database writer, which
 * main decides before any test starts.
 */
#include "LoginFixture.h"

#include "database/tests/OtherProcessWriter.h"

#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/loginDlg.h"
#include "foundation/GStrUtil.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Has to stand above the two refusals built from it, because objects at this level are initialised
// in the order of their definitions.
const QString Category = QStringLiteral("Přihlášení/odh. uživatele");
// A whole row as logRows returns it: description, category, user. The name typed at login replaces
// %1, while the user column holds the sign ¤, the name the security object carries when nobody is
// logged in.
const QString UsersRefusal
    = QStringLiteral("Chybný pokus o přihlášení uživatele: %1 !|") + Category + QStringLiteral("|¤");
const QString PasswordRefusal
    = QStringLiteral("Chybný pokus o vstup do systému - zadané neplatné heslo!|") + Category + QStringLiteral("|¤");
const QString AskAgainUsers
    = QStringLiteral("Přihlášení uživatele je chybné!\nPřejete si jméno uživatele a heslo zadat znovu?");
const QString AskAgainPassword = QStringLiteral("Zadané heslo je chybné!\nPřejete si heslo zadat znovu?");
const QString Denied = QStringLiteral("Chybné přihlášení uživatele, přístup do systému odepřen!");
const QString NoBuiltInRow
    = QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!");

// How versions before the UTF-8 rotation stored a password: the code page
// 1250 bytes, the byte at 1-based position p rotated left by (p mod 256) mod 7.
QByteArray ansiStored(const QString& text)
{
    // Example: Čaj is C8 61 6A in code page 1250. Rotated left by 1, 2 and 3 bits it becomes 91 85
    // 53. The seventh byte has k = 0 and stays as it is.
    QByteArray b = ToCP1250(text);
    for (int i = 0; i < b.size(); ++i) {
        const int k = ((i + 1) % 256) % 7;
        const auto v = static_cast<unsigned char>(b[i]);
        b[i] = char(k == 0 ? v : static_cast<unsigned char>((v << k) | (v >> (8 - k))));
    }
    return b;
}

// The same text gives the same bytes each time, so tests may compare this form directly.
QVariant rotated(const QString& text)
{
    return EncodePassword(text);
}
// Salted, so two calls with one text differ. Tests recognise the result with isNewForm or verify
// it with CheckStoredPassword instead of comparing bytes.
QVariant hashed(const QString& text)
{
    return MakeStoredPassword(text);
}

// A null value becomes an empty array and gives false; the size test stands first so that b[0] is
// not read then. The cast is needed because a signed char holding FF would compare as -1.
bool isNewForm(const QVariant& v)
{
    const QByteArray b = v.toByteArray();
    return b.size() == 81 && static_cast<unsigned char>(b[0]) == 0xFF;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. Q_OBJECT in a source file
// requires the generated tst_login.moc to be included at the end.
class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- password policy

    void securityLevel_data()
    {
        // The levels build on each other: 1 needs an upper-case and a lower-case letter, 2 adds a
        // digit, 3 adds a special character to all of these. A missing lower level is not made up
        // for by a higher one, so a special character without a digit stays at 1.
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("level");
        QTest::newRow("upper, lower, digit") << "Heslo1" << 2;
        QTest::newRow("special in place of digit") << "Heslo!" << 1;
        QTest::newRow("digit and special") << "Heslo1!" << 3;
        QTest::newRow("no upper-case letter") << "heslo1!" << 0;
        QTest::newRow("special without digit stays 1") << "Ab !" << 1;
        QTest::newRow("blank is special") << "Ab 1" << 3;
        QTest::newRow("Czech letters") << "Čížek" << 1;
        // A digit and a special character are present, yet without a lower-case letter the result
        // is 0.
        QTest::newRow("only upper") << "ABC1!" << 0;
        QTest::newRow("empty") << "" << 0;
        // U+0663 is the Arabic-Indic digit three, so digits are recognised by their Unicode class
        // and not by the range 0 to 9.
        QTest::newRow("non-Latin digits count") << QString::fromUtf8("Ab\u0663") << 2;
    }
    void securityLevel()
    {
        QFETCH(QString, password);
        QFETCH(int, level);
        QCOMPARE(TPasswordPolicyManager::getPasswordSecurityLevel(password), level);
    }

    void checkPassword_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // Each broken rule adds its own line, joined by CR LF with none at the end.
        QTest::newRow("length and composition, two lines")
            << 8 << 2 << "abc" << false
            << "Minimální délka hesla je 8 znaků!\r\nHeslo musí obsahovat velká a malá písmena, číslice!";
        QTest::newRow("length only") << 8 << 0 << "abc" << false << "Minimální délka hesla je 8 znaků!";
        QTest::newRow("level 1") << 0 << 1 << "abc" << false << "Heslo musí obsahovat velká a malá písmena!";
        // Abc1 lacks only the special character, but the message names everything that level 3
        // demands.
        QTest::newRow("level 3") << 0 << 3 << "Abc1" << false
                                 << "Heslo musí obsahovat velká a malá písmena, číslice, speciální znaky!";
        // Four characters against a minimum of 4: the limit itself is enough.
        QTest::newRow("satisfied") << 4 << 3 << "Ab1!" << true << "";
        QTest::newRow("no policy, empty") << 0 << 0 << "" << true << "";
        QTest::newRow("length counts characters") << 3 << 0 << "žžž" << true << "";
    }
    void checkPassword()
    {
        QFETCH(int, minimum);
        QFETCH(int, level);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        TPasswordPolicyManager m;
        m.setMinimumLength(minimum);
        m.setSecurityLevel(level);
        // The text starts filled so that the test notices a check that leaves it alone: a
        // satisfied policy has to clear it, and a message has to replace it.
        QString out = QStringLiteral("previous");
        QCOMPARE(m.ChceckPassword(password, out), ok);
        QCOMPARE(out, message);
    }

    void storedPolicy_data()
    {
        QTest::addColumn<QString>("pp"); // empty: no variable
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("missing") << QString() << QList<int> { 0, 0, 0 };
        // The words are length, level and days. One that is no number counts as 0 and does not
        // stop the reading of the next, so 30 still arrives.
        QTest::newRow("word not a number") << "8;x;30" << QList<int> { 8, 0, 30 };
        QTest::newRow("all three") << "10;3;90" << QList<int> { 10, 3, 90 };
        // Words missing at the end count as 0.
        QTest::newRow("short") << "6" << QList<int> { 6, 0, 0 };
    }
    void storedPolicy()
    {
        QFETCH(QString, pp);
        QFETCH(QList<int>, expected);
        LoginFixture f;
        // Only the null string of the first row means that there is no variable.
        if (!pp.isNull())
            f.setVariable(QStringLiteral("PP"), pp);
        TPasswordPolicyManager m;
        m.LoadFromDB(&f.connection, QStringLiteral("APP"));
        QCOMPARE((QList<int> { m.MinimumLength(), m.SecurityLevel(), m.ExpirationTime() }), expected);
        // The security object reads the same variable with the security type.
        f.setSecurity(2);
        const auto* p = f.security->passwordPolicyManager.get();
        QCOMPARE((QList<int> { p->MinimumLength(), p->SecurityLevel(), p->ExpirationTime() }), expected);
    }

    void policyStorage()
    {
        LoginFixture f;
        TPasswordPolicyManager m;
        m.setMinimumLength(8);
        m.setExpirationTime(30);
        m.SaveToDB(&f.connection, QStringLiteral("APP"));
        // A second object does the loading, so the values can only have come from the database.
        TPasswordPolicyManager back;
        back.LoadFromDB(&f.connection, QStringLiteral("APP"));
        QCOMPARE(back.MinimumLength(), 8);
        QCOMPARE(back.SecurityLevel(), 0);
        QCOMPARE(back.ExpirationTime(), 30);
        TPasswordPolicyManager none;
        // Saving a policy of zeros has to remove the row that m wrote. The update changes nothing
        // and serves as a count: 0 affected rows means that no PP row is left.
        none.SaveToDB(&f.connection, QStringLiteral("APP"));
        QCOMPARE(f.connection.Execute(QStringLiteral("update SYS_VAR set Val = Val where Name = 'PP'")), 0);

        TGConfigurationContainer cc;
        // Put in beforehand, so leaving the level out is not enough: saving level 0 has to remove
        // an older SL as well.
        cc.currentSetInteger(QStringLiteral("SL"), 3, true);
        m.SaveToCCF(&cc);
        QCOMPARE(cc.currentGetIntegerDefault(QStringLiteral("ML"), -1), 8);
        QVERIFY(!cc.currentFindElement(QStringLiteral("SL"))); // 0 is left out
        QCOMPARE(cc.currentGetIntegerDefault(QStringLiteral("ET"), -1), 30);
        TPasswordPolicyManager fromCC;
        // Preset to 2, so a missing SL has to reset the level to 0 instead of keeping the value.
        fromCC.setSecurityLevel(2);
        fromCC.LoadFromCCF(&cc);
        QCOMPARE(fromCC.MinimumLength(), 8);
        QCOMPARE(fromCC.SecurityLevel(), 0);
        QCOMPARE(fromCC.ExpirationTime(), 30);
    }

    void expiry_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("changed");
        QTest::addColumn<bool>("expired");
        // The whole part counts days and the fraction is the time of day, here 18:00.
        const double today = 46000.75; // afternoon
        // 46000.75 - 29.65 = 45971.10, which is day 45971 and 29 days before day 46000, so one day
        // remains.
        QTest::newRow("last valid day") << 2 << 30 << today - 29.65 << false;
        QTest::newRow("day of expiry") << 2 << 30 << today - 30.0 << true;
        // 45970.99 is only 29.76 days back, but its day 45970 is 30 days before day 46000. Whole
        // days are compared, and the hour of the change gains nothing.
        QTest::newRow("changed late the day 30 days ago") << 2 << 30 << (46000.0 - 30.0 + 0.99) << true;
        QTest::newRow("no expiration time") << 2 << 0 << today - 400 << false;
        // Zero stands for no recorded change. Taken as a date it would lie 46000 days back and
        // expire at once.
        QTest::newRow("never changed") << 2 << 30 << 0.0 << false;
        // The same age would be far too old under type 2; under type 1 the expiration time has no
        // effect.
        QTest::newRow("password security") << 1 << 30 << today - 400 << false;
    }
    void expiry()
    {
        QFETCH(int, type);
        QFETCH(int, days);
        QFETCH(double, changed);
        QFETCH(bool, expired);
        TPasswordPolicyManager m;
        m.setExpirationTime(days);
        // The present time is passed in, so the result does not depend on the clock. It has to
        // equal today in the data slot.
        QCOMPARE(m.passwordExpired(type, changed, 46000.75), expired);
    }

    // ---- stored form

    void storedForm()
    {
        const QByteArray a = MakeStoredPassword(QStringLiteral("Tajné1"));
        const QByteArray b = MakeStoredPassword(QStringLiteral("Tajné1"));
        QVERIFY(isNewForm(a));
        QVERIFY(a != b); // salted
        // An empty password is stored as empty bytes and not as a hash, which is why empty stored
        // bytes accept an empty entry below and refuse x.
        QVERIFY(MakeStoredPassword(QString()).isEmpty());
        QCOMPARE(CheckStoredPassword(a, QStringLiteral("Tajné1"), false), TStoredPasswordMatch::Accepted);
        QCOMPARE(CheckStoredPassword(a, QStringLiteral("TAJNÉ1"), false), TStoredPasswordMatch::Refused);
        // The third argument set to true ignores letter case. It does not ignore accents, so
        // tajne1 is refused in the next check.
        QCOMPARE(CheckStoredPassword(a, QStringLiteral("tajné1"), true), TStoredPasswordMatch::Accepted);
        QCOMPARE(CheckStoredPassword(a, QStringLiteral("tajne1"), true), TStoredPasswordMatch::Refused);
        // One byte short of the 81 of the new form: a damaged value is refused even with the right
        // password.
        QCOMPARE(CheckStoredPassword(a.left(80), QStringLiteral("Tajné1"), true), TStoredPasswordMatch::Refused);
        QCOMPARE(CheckStoredPassword(QByteArray(), QString(), true), TStoredPasswordMatch::Accepted);
        QCOMPARE(CheckStoredPassword(QByteArray(), QStringLiteral("x"), true), TStoredPasswordMatch::Refused);
        QString old;
        // An old form reports the stored text in its original case through the last argument,
        // whatever case was typed. The login needs that text to make the new form.
        QCOMPARE(CheckStoredPassword(ansiStored(QStringLiteral("Žluť")), QStringLiteral("žluť"), true, &old),
            TStoredPasswordMatch::AcceptedOldForm);
        QCOMPARE(old, QStringLiteral("Žluť"));
        // Even the exact text is refused here: the code page 1250 form is accepted only when
        // letter case is ignored.
        QCOMPARE(CheckStoredPassword(ansiStored(QStringLiteral("Žluť")), QStringLiteral("Žluť"), false),
            TStoredPasswordMatch::Refused);
    }

    // The function returns 32 bytes, the length of one SHA-256 result, so the expected value is
    // the first 32 bytes of the published vector.
    void pbkdf2Vectors()
    {
        // RFC 7914, section 11.
        QCOMPARE(Pbkdf2HmacSha256("passwd", "salt", 1).toHex(),
            QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
        // A key longer than the block is hashed first.
        QCOMPARE(Pbkdf2HmacSha256(QByteArray(80, 'k'), "salt", 2).size(), 32);
        // Both keys exceed the 64-byte block of SHA-256. If a long key were cut to the block
        // instead of hashed, 80 and 79 equal letters would give the same result.
        QVERIFY(Pbkdf2HmacSha256(QByteArray(80, 'k'), "salt", 2) != Pbkdf2HmacSha256(QByteArray(79, 'k'), "salt", 2));
    }

    void loginDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("focused");
        QTest::newRow("name filled in") << "novak"
                                        << "EditPassword";
        QTest::newRow("no name") << ""
                                 << "EditUserName";
    }
    void loginDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, focused);
        // Created without a parent, so the test owns the dialog and has to delete it.
        std::unique_ptr<TLoginDialogForm> d(TLoginDialogForm::Create(nullptr));
        QCOMPARE(d->windowTitle(), QStringLiteral("Přihlášení uživatele"));
        QCOMPARE(d->size(), QSize(278, 152));
        QCOMPARE(d->Label1->text(), QStringLiteral("Jméno:"));
        QCOMPARE(d->Label2->text(), QStringLiteral("Heslo:"));
        QCOMPARE(d->EditUserName->maxLength(), 25);
        QCOMPARE(d->EditPassword->maxLength(), 25);
        QCOMPARE(d->EditPassword->echoMode(), QLineEdit::Password);
        QVERIFY(d->B_OK->isDefault());
        d->EditUserName->setText(name);
        // Called directly, without showing the window. The name has to be set first, because
        // FormShow chooses the focus by it.
        d->FormShow();
        // focusWidget names the child that was last given the focus inside the dialog, so this
        // works although no window is active.
        QCOMPARE(d->focusWidget()->objectName(), focused);
        d->B_Cancel->click();
        QCOMPARE(d->result(), int(mrCancel));
    }

    // ---- security by users and rights

    void switchesRight()
    {
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        // One switch has a dash and a small letter, the other a slash and a capital, so both
        // spellings are covered.
        SetLoginCommandLine(QStringList { QStringLiteral("-u:novak"), QStringLiteral("/P:Heslo1") });
        QVERIFY(f.security->login(true));
        QVERIFY(f.dialogs->dialogs.isEmpty());
        // The name comes from the row in the database, not from the switch. The remembered name
        // checked at the end keeps the spelling that was entered, novak.
        QCOMPARE(f.security->userName, QStringLiteral("NOVAK"));
        QCOMPARE(f.security->userFirstName, QStringLiteral("Jan"));
        QCOMPARE(f.security->userLastName, QStringLiteral("Novák"));
        QVERIFY(!f.security->admin);
        QVERIFY(!f.security->firstLogin);
        QVERIFY(f.logRows().isEmpty());
        QCOMPARE(OpenSettingsStore(QStringLiteral("APP"))->value(QStringLiteral("LastLoggedUserName")).toString(),
            QStringLiteral("novak"));
    }

    void switchesWrong()
    {
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        SetLoginCommandLine(QStringList { QStringLiteral("/U:novak"), QStringLiteral("/P:spatne") });
        QString shownName, shownPassword;
        // No message answer is queued, so the scripted service returns the default, mrOk, and the
        // login goes on to the dialog.
        f.dialogs->answerDialog(LoginFixture::typeLogin(
            QStringLiteral("novak"), QStringLiteral("Heslo1"), mrOk, &shownName, &shownPassword));
        QVERIFY(f.security->login(true));
        QCOMPARE(f.logRows(), QStringList { UsersRefusal.arg(QStringLiteral("novak")) });
        QCOMPARE(f.messageTexts(), QStringList { AskAgainUsers });
        QCOMPARE(f.dialogs->messages.first().defaultResult, mrOk);
        QCOMPARE(f.dialogs->dialogs.size(), 1);
        // The refused switches are offered in the dialog for correction, the wrong password
        // included.
        QCOMPARE(shownName, QStringLiteral("novak"));
        QCOMPARE(shownPassword, QStringLiteral("spatne"));
    }

    void switchesIgnoredUnlessAsked()
    {
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        // The switches are correct on purpose: if login(false) used them, it would succeed without
        // opening the dialog.
        SetLoginCommandLine(QStringList { QStringLiteral("/U:novak"), QStringLiteral("/P:Heslo1") });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QString(), QString(), mrCancel));
        QVERIFY(!f.security->login(false));
        QCOMPARE(f.dialogs->dialogs.size(), 1);
        QVERIFY(f.logRows().isEmpty()); // Storno is no refusal
    }

    void letterCase_data()
    {
        // The policy is written as length;level;days and only the level differs between the rows.
        // At level 0 letter case is ignored, from level 1 on it has to match.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("level 0, rotated, other case") << rotated("Heslo1") << "0;0;0"
                                                      << "hESLO1" << true;
        QTest::newRow("level 1, rotated, other case") << rotated("Heslo1") << "0;1;0"
                                                      << "hESLO1" << false;
        QTest::newRow("level 1, rotated, exact") << rotated("Heslo1") << "0;1;0"
                                                 << "Heslo1" << true;
        QTest::newRow("level 0, new form, other case") << hashed("Heslo1") << "0;0;0"
                                                       << "HESLO1" << true;
        QTest::newRow("level 0, new form, Czech letters") << hashed("Žlutý1") << "0;0;0"
                                                          << "žLUTÝ1" << true;
        QTest::newRow("level 2, new form, other case") << hashed("Heslo1") << "0;2;0"
                                                       << "heslo1" << false;
        QTest::newRow("level 2, new form, exact") << hashed("Heslo1") << "0;2;0"
                                                  << "Heslo1" << true;
        QTest::newRow("level 0, ANSI form, other case") << QVariant(ansiStored("Čaj")) << "0;0;0"
                                                        << "čaj" << true;
        // The text is exact and still refused: at level 1 letter case counts, and the code page
        // 1250 form is not accepted then.
        QTest::newRow("level 1, ANSI form") << QVariant(ansiStored("Čaj")) << "0;1;0"
                                            << "Čaj" << false;
        // A null password is matched by an empty entry at any of the levels tried, and by nothing
        // else.
        QTest::newRow("no password, empty entered") << QVariant() << "0;1;0"
                                                    << "" << true;
        QTest::newRow("no password, something entered") << QVariant() << "0;0;0"
                                                        << "x" << false;
        QTest::newRow("wrong") << hashed("Heslo1") << "0;0;0"
                               << "Heslo2" << false;
    }
    void letterCase()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, policy);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        LoginFixture f;
        f.setSecurity(2, policy);
        f.addUser({ QStringLiteral("NOVAK"), stored });
        // Typed as Novak against the row NOVAK, so the user is found regardless of letter case.
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("Novak"), entered));
        // Declines the offer to try again, so a refused row ends after one attempt. In the
        // accepted rows this answer stays unused.
        f.dialogs->answerMessage(mrCancel);
        QCOMPARE(f.security->login(false), accepted);
        QCOMPARE(f.logRows().size(), accepted ? 0 : 1);
        if (accepted) {
            QCOMPARE(f.security->userName, QStringLiteral("NOVAK"));
            // The security object keeps the password as typed, even where the stored text has
            // other letter case.
            QCOMPARE(f.security->password, entered);
        }
    }

    void inactiveUser()
    {
        LoginFixture f;
        f.setSecurity(2);
        // The third value is the active flag. The password is right, so only that flag can cause
        // the refusal.
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")), 0 });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1")));
        f.dialogs->answerMessage(mrCancel);
        QVERIFY(!f.security->login(false));
        // Log and message are the same as for a wrong password, so they do not reveal that the
        // account exists but is inactive.
        QCOMPARE(f.logRows(), QStringList { UsersRefusal.arg(QStringLiteral("novak")) });
        QCOMPARE(f.messageTexts(), QStringList { AskAgainUsers });
        QCOMPARE(f.security->userName, QStringLiteral("¤"));
    }

    // A refusal takes the time of one hash whether the name has a user or
    // not, so that its length tells nothing of which names exist.
    void everyRefusalRunsTheHash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("active");
        QTest::newRow("wrong password") << "novak" << 1;
        QTest::newRow("unknown name") << "nikdo" << 1;
        QTest::newRow("inactive user") << "novak" << 0;
    }
    void everyRefusalRunsTheHash()
    {
        QFETCH(QString, name);
        QFETCH(int, active);
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")), active });
        f.dialogs->answerDialog(LoginFixture::typeLogin(name, QStringLiteral("spatne")));
        f.dialogs->answerMessage(mrCancel);
        // Taken after addUser, because the count goes on over the whole process and only the
        // difference made by this login matters.
        const quint64 before = PasswordVerifierCount();
        QVERIFY(!f.security->login(false));
        // Exactly one: none would make a missing or inactive user answer faster, two would make it
        // slower than a wrong password.
        QCOMPARE(PasswordVerifierCount() - before, quint64(1));
        QCOMPARE(f.logRows(), QStringList { UsersRefusal.arg(name) });
    }

    void threeRefusals()
    {
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("a")));
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("nikdo"), QStringLiteral("Heslo1")));
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("c")));
        // The right answer comes fourth and must stay unused, because the login gives up after
        // three refusals. The count of 3 dialogs proves it.
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1")));
        QVERIFY(!f.security->login(false));
        QCOMPARE(f.dialogs->dialogs.size(), 3);
        QCOMPARE(f.logRows(),
            (QStringList { UsersRefusal.arg(QStringLiteral("novak")), UsersRefusal.arg(QStringLiteral("nikdo")),
                UsersRefusal.arg(QStringLiteral("novak")) }));
        // The first two refusals offer another try; the third ends with the denial alone.
        QCOMPARE(f.messageTexts(), (QStringList { AskAgainUsers, AskAgainUsers, Denied }));
        QCOMPARE(f.dialogs->messages.last().type, TMsgDlgType::mtError);
        QVERIFY(!f.security->admin);
    }

    void oldPasswordRewritten()
    {
        LoginFixture f;
        f.setSecurity(2);
        // No policy is set, so level 0 applies and the upper-cased entry below is accepted.
        f.addUser({ QStringLiteral("NOVAK"), rotated(QStringLiteral("Tajne1")) });
        // Entered in other case: the new form is made from the stored text.
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("TAJNE1")));
        QVERIFY(f.security->login(false));
        const QVariant after = f.storedPasswd(QStringLiteral("NOVAK"));
        QVERIFY(isNewForm(after));

        // The next login reads the new form and leaves it as it is.
        TSecurity again(&f.connection, &f.structure, &f.settings);
        // setSecurity wrote no PP row, so this is the first. The second security object loads
        // level 1, where case counts; had the hash been made from the typed TAJNE1, its first
        // attempt below would pass.
        f.setVariable(QStringLiteral("PP"), QStringLiteral("0;1;0"));
        again.loadTypeOfSecurity();
        QCOMPARE(again.passwordPolicyManager->SecurityLevel(), 1);
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("TAJNE1")));
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Tajne1")));
        QVERIFY(again.login(false));
        QCOMPARE(f.logRows().size(), 1); // the exact case is kept: the upper-cased try was refused
        // Equal bytes prove that nothing was written, since a new hash would carry another salt.
        QCOMPARE(f.storedPasswd(QStringLiteral("NOVAK")), after);
    }

    void oldAnsiPasswordRewritten()
    {
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), QVariant(ansiStored(QStringLiteral("Řepa"))) });
        // Typed with a small ř while the stored text starts with Ř. The exact check at the end
        // passes only if the hash was made from the stored text.
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("řepa")));
        QVERIFY(f.security->login(false));
        const QByteArray now = f.storedPasswd(QStringLiteral("NOVAK")).toByteArray();
        QVERIFY(isNewForm(now));
        QCOMPARE(CheckStoredPassword(now, QStringLiteral("Řepa"), false), TStoredPasswordMatch::Accepted);
    }

    void directoryUser()
    {
        LoginFixture f;
        f.setSecurity(2, QStringLiteral("0;2;0"));
        // The last value marks a user checked by the directory, so the row needs no password.
        f.addUser({ QStringLiteral("NOVAK"), QVariant(), 1, 0, 1 });
        // In small letters, because the directory receives the name as typed and not as stored.
        f.directory->passwords[QStringLiteral("novak")] = QStringLiteral("Adresar1");
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("spatne")));
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Adresar1")));
        QVERIFY(f.security->login(false));
        QCOMPARE(f.directory->requests.size(), 2);
        QCOMPARE(f.directory->requests.last().account, QStringLiteral("novak"));
        QCOMPARE(f.logRows(), QStringList { UsersRefusal.arg(QStringLiteral("novak")) });
        QCOMPARE(f.security->password, QStringLiteral("Adresar1"));
        // A password confirmed by the directory is not copied into the database.
        QVERIFY(!f.storedPasswd(QStringLiteral("NOVAK")).isValid());
    }

    void directoryUserIgnoresStoredPassword()
    {
        LoginFixture f;
        f.setSecurity(2);
        // The stored password would match the entry, but the directory knows no accounts in this
        // test. The refusal shows that it alone decides.
        f.addUser({ QStringLiteral("NOVAK"), rotated(QStringLiteral("Stare1")), 1, 0, 1 });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Stare1")));
        f.dialogs->answerMessage(mrCancel);
        QVERIFY(!f.security->login(false));
        QCOMPARE(f.directory->requests.size(), 1);
        QCOMPARE(f.storedPasswd(QStringLiteral("NOVAK")), rotated(QStringLiteral("Stare1"))); // never rewritten
    }

    void automaticAttempt()
    {
        const QString system = CurrentSystemUserName();
        // 25 is also the longest name the login dialog takes.
        if (system.isEmpty() || system.size() > 25)
            QSKIP("The real user of the process has no usable name here.");
        LoginFixture f;
        f.setSecurity(2, QString(), true);
        QVERIFY(f.security->useCurrentSystemUser);
        // The user is stored in capitals while the system may report other letter case; the name
        // is still found. The old form of the password is the probe: an attempt that verified it
        // would also have rewritten it.
        f.addUser({ system.toUpper(), rotated(QStringLiteral("Tajne1")) });
        QVERIFY(f.security->login(false));
        QVERIFY(f.dialogs->dialogs.isEmpty());
        QCOMPARE(f.security->userName, system.toUpper());
        QCOMPARE(
            f.storedPasswd(system.toUpper()), rotated(QStringLiteral("Tajne1"))); // nothing verified, nothing rewritten
    }

    void automaticAttemptFails()
    {
        LoginFixture f;
        f.setSecurity(2, QString(), true);
        // The only user is NOVAK, so the automatic attempt finds nobody unless the process itself
        // runs under that name.
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1")));
        QVERIFY(f.security->login(false));
        QCOMPARE(f.dialogs->dialogs.size(), 1); // the automatic attempt is not counted and not logged
        QVERIFY(f.logRows().isEmpty());
        QVERIFY(f.messageTexts().isEmpty());
        // Once per run: a second login asks at once.
        f.dialogs->answerDialog(LoginFixture::typeLogin(QString(), QString(), mrCancel));
        QVERIFY(!f.security->login(false));
        QCOMPARE(f.dialogs->dialogs.size(), 2);
    }

    void rememberedUser_data()
    {
        QTest::addColumn<bool>("nsu");
        QTest::newRow("remembered") << false;
        QTest::newRow("/NSU") << true;
    }
    void rememberedUser()
    {
        QFETCH(bool, nsu);
        LoginFixture f;
        f.setSecurity(2);
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")) });
        // Written before the login, so this is the name the dialog should offer.
        OpenSettingsStore(QStringLiteral("APP"))
            ->setValue(QStringLiteral("LastLoggedUserName"), QStringLiteral("jiny"));
        if (nsu)
            SetLoginCommandLine(QStringList { QStringLiteral("-nsu") });
        // Receives the name that stood in the dialog before the scripted answer replaced it.
        QString shown;
        f.dialogs->answerDialog(
            LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1"), mrOk, &shown));
        QVERIFY(f.security->login(false));
        QCOMPARE(shown, nsu ? QString() : QStringLiteral("jiny"));
        // The switch works both ways: the dialog starts empty, and the new name is not remembered,
        // so jiny stays. It is honoured by login(false) too, unlike the switches for name and
        // password.
        QCOMPARE(OpenSettingsStore(QStringLiteral("APP"))->value(QStringLiteral("LastLoggedUserName")).toString(),
            nsu ? QStringLiteral("jiny") : QStringLiteral("novak"));
    }

    void rightsAndSettingsLoaded()
    {
        LoginFixture f;
        f.setSecurity(2);
        // The fourth value makes the user an administrator.
        f.addUser({ QStringLiteral("NOVAK"), hashed(QStringLiteral("Heslo1")), 1, 1 });
        TGConfigurationContainer rights;
        rights.currentSetBoolean(QStringLiteral("Edit_scripts"), true, true);
        QByteArray bytes;
        rights.saveToBytes(bytes);
        // Has no condition on the user, which is enough while the table holds a single row.
        f.connection.Execute(QStringLiteral("update SYS_USR set CustomRightsCCF = ?, PasswdChangeTimeStamp = "
                                            "'2026-01-02 00:00:00'"),
            { bytes });
        // A right left over from before the login has to vanish, so the loaded rights must replace
        // the container and not be merged into it.
        f.security->customRightsCCF->currentSetBoolean(QStringLiteral("Stale"), true, true);
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("novak"), QStringLiteral("Heslo1")));
        QVERIFY(f.security->login(false));
        QVERIFY(f.security->admin);
        QVERIFY(f.security->customRightsCCF->currentFindElement(QStringLiteral("Edit_scripts")));
        QVERIFY(!f.security->customRightsCCF->currentFindElement(QStringLiteral("Stale")));
        QCOMPARE(f.security->passwordChangeTimestamp, EncodeDate(2026, 1, 2));
    }

    void administratorWithoutPromptRefused()
    {
        LoginFixture f;
        f.setSecurity(2);
        // An administrator without a password, for whom an empty entry would otherwise match. With
        // no prompt through which to set a new one, the login has to fail and leave no rights
        // behind.
        f.addUser({ QStringLiteral("SPRÁVCE"), QVariant(), 1, 1 });
        SetNewPasswordPrompt(nullptr);
        f.dialogs->answerDialog(LoginFixture::typeLogin(QStringLiteral("správce"), QString()));
        QVERIFY(!f.security->login(false));
        QVERIFY(!f.security->admin);
        QCOMPARE(f.security->userName, QStringLiteral("¤"));
    }

    // ---- security by password

    void byPassword_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QStringList>("typed"); // answers of the password box; "-" cancels
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("refusals");
        QTest::newRow("/P: right") << QStringList { "/P:heslo" } << QStringList {} << true << 0;
        // The switch counts as the first refusal, then the box opens. HESLO fits Heslo because no
        // policy is set and letter case is ignored.
        QTest::newRow("/P: wrong, then typed") << QStringList { "-p:x" } << QStringList { "HESLO" } << true << 1;
        QTest::newRow("typed") << QStringList {} << QStringList { "Heslo" } << true << 0;
        QTest::newRow("cancelled") << QStringList {} << QStringList { "-" } << false << 0;
        // The fourth answer is right and must not be reached.
        QTest::newRow("three wrong") << QStringList {} << QStringList { "a", "b", "c", "Heslo" } << false << 3;
    }
    void byPassword()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QStringList, typed);
        QFETCH(bool, result);
        QFETCH(int, refusals);
        LoginFixture f;
        f.setSecurity(1);
        // In security by password the one password belongs to the row of the user ¤.
        f.addUser({ QStringLiteral("¤"), rotated(QStringLiteral("Heslo")) });
        SetLoginCommandLine(parameters);
        for (const QString& t : typed)
            f.dialogs->answerText(t, t == QLatin1String("-") ? mrCancel : mrOk);
        QCOMPARE(f.security->login(true), result);
        // Whoever knows the password becomes administrator, since this type has no separate users.
        QCOMPARE(f.security->admin, result);
        // The list constructor with a count repeats the row, so 0 refusals give an empty list.
        QCOMPARE(f.logRows(), QStringList(refusals, PasswordRefusal));
        if (refusals == 3)
            QCOMPARE(f.messageTexts(), (QStringList { AskAgainPassword, AskAgainPassword, Denied }));
        // Only a successful login rewrites the rotated form; after a refusal or a cancelled box
        // the old bytes stay.
        QCOMPARE(isNewForm(f.storedPasswd(QStringLiteral("¤"))), result);
        if (result)
            QCOMPARE(
                CheckStoredPassword(f.storedPasswd(QStringLiteral("¤")).toByteArray(), QStringLiteral("Heslo"), false),
                TStoredPasswordMatch::Accepted);
    }

    // Another program commits while the password box waits: the refusal
    // row and the rewrite of an older stored password still reach the
    // database.
    void byPasswordAfterAnotherProgramWrote_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("result");
        QTest::newRow("refused") << "spatne" << false;
        QTest::newRow("accepted, older form rewritten") << "Heslo" << true;
    }
    void byPasswordAfterAnotherProgramWrote()
    {
        QFETCH(QString, typed);
        QFETCH(bool, result);
        LoginFixture f;
        f.setSecurity(1);
        f.addUser({ QStringLiteral("¤"), rotated(QStringLiteral("Heslo")) });
        // Opens the same database file from a process of its own, as a second program would.
        testdb::OtherProcessWriter other(
            QStringLiteral("Provider=SQLite;Data Source=") + f.dir.filePath(QStringLiteral("l.db")));
        QVERIFY(other.started());
        QString written;
        // Runs while the login waits for the box, so the commit falls between its reading and its
        // writing. A read left open by the login would, in SQLite, either block this commit or
        // make its own later write fail.
        f.dialogs->answerDialog([&](QDialog* d) {
            written = other.execute(
                QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values ('APP', 'OTHER', '1')"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
            // Falls back to the first line edit when none has the name Edit.
            if (!edit)
                edit = d->findChild<QLineEdit*>();
            edit->setText(typed);
            return int(mrOk);
        });
        if (!result)
            f.dialogs->answerMessage(mrCancel);
        QCOMPARE(f.security->login(true), result);
        // Checked after the login because the text is filled inside the answer. Without ok nothing
        // was committed in between, and the other checks would prove little.
        QCOMPARE(written, QStringLiteral("ok"));
        QCOMPARE(f.logRows(), result ? QStringList() : QStringList { PasswordRefusal });
        QCOMPARE(isNewForm(f.storedPasswd(QStringLiteral("¤"))), result);
    }

    void byPasswordWithoutBuiltInRow_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::newRow("refused") << false;
        QTest::newRow("maintenance") << true;
    }
    void byPasswordWithoutBuiltInRow()
    {
        QFETCH(bool, maintenance);
        LoginFixture f;
        // No user is added, so the row ¤ that this security type reads is missing.
        f.setSecurity(1);
        if (maintenance)
            SetLoginCommandLine(QStringList { QStringLiteral("MAINTENANCE") });
        QCOMPARE(f.security->login(true), maintenance);
        QCOMPARE(f.security->admin, maintenance);
        // The error is shown in both cases. The word MAINTENANCE, given without a slash, only
        // decides whether the login goes on as administrator so that the database can be repaired.
        QCOMPARE(f.messageTexts(), QStringList { NoBuiltInRow });
        QCOMPARE(f.dialogs->messages.first().type, TMsgDlgType::mtError);
    }

    void noSecurity()
    {
        LoginFixture f;
        // Type 0 asks for nothing and grants administrator rights; the name stays ¤ because no
        // user was chosen.
        f.setSecurity(0);
        QVERIFY(f.security->login(true));
        QVERIFY(f.security->admin);
        QCOMPARE(f.security->userName, QStringLiteral("¤"));
        QVERIFY(f.dialogs->messages.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // OtherProcessWriter needs a second process, and this program can serve as one. A result of 0
    // or more is the exit code of that role; a negative one means an ordinary test run. It is
    // asked first, so the writer starts without QApplication.
    const int writer = testdb::runOtherWriterIfAsked(argc, argv);
    if (writer >= 0)
        return writer;
    // The tests create widgets, which require a QApplication to exist before them.
    QApplication app(argc, argv);
    TestLogin t;
    // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_login.moc"
