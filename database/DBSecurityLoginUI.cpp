/*
 * Decides whether the user gets in, by the type of security: free entry, one shared password, or a
 * user's own row with its rights. The first two make whoever enters an administrator under the
 * name "¤". The third loops: each round takes a name and password from the command line, the
 * system account or the dialog, checks them against SYS_USR and, once verified, copies the row
 * into the security object. The type of security and the password policy are used as they stand,
 * so both must be loaded before login is called.
 */
#include "database/DBSecurityLogin.h"

#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/DBSecurity.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "database/loginDlg.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>

#include <memory>
#include <vector>

// The login with its dialogs and messages, apart from the database core so
// that programs without windows link the core alone.

namespace {

const QString LoginCategory = QStringLiteral("Přihlášení/odh. uživatele");
const QString LoginCaption = QStringLiteral("Přihlášení uživatele");
const QString AccessDenied = QStringLiteral("Chybné přihlášení uživatele, přístup do systému odepřen!");
// Applies to both the shared password and the user login; the third refusal ends the login without
// another question.
constexpr int MaxAttempts = 3;

bool startsWithSwitch(const QString& parameter, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return parameter.startsWith(QLatin1Char('/') + n, Qt::CaseInsensitive)
        || parameter.startsWith(QLatin1Char('-') + n, Qt::CaseInsensitive);
}

bool isSwitch(const QString& parameter, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return parameter.compare(n, Qt::CaseInsensitive) == 0
        || parameter.compare(QLatin1Char('/') + n, Qt::CaseInsensitive) == 0
        || parameter.compare(QLatin1Char('-') + n, Qt::CaseInsensitive) == 0;
}

// The has flags tell a switch that is absent from one given with an empty value: "/U:" sets
// hasUser with an empty user, which then counts as a failed attempt.
struct TLoginSwitches {
    bool hasUser = false;
    QString user;
    bool hasPassword = false;
    QString password;
    bool noStoredUser = false;
    bool maintenance = false;
};

// Without lookupParams the /U: and /P: parameters are passed over, while /NSU and maintenance
// still count. When a switch is repeated, the last one wins.
TLoginSwitches readSwitches(bool lookupParams)
{
    TLoginSwitches s;
    for (const QString& p : LoginCommandLine()) {
        if (lookupParams && startsWithSwitch(p, "U:")) {
            s.hasUser = true;
            // The prefix is three characters long, the sign, the letter and the colon, so
            // "/U:novak" gives "novak".
            s.user = p.mid(3);
        } else if (lookupParams && startsWithSwitch(p, "P:")) {
            s.hasPassword = true;
            s.password = p.mid(3);
        } else if (p.compare(QLatin1String("/NSU"), Qt::CaseInsensitive) == 0
            || p.compare(QLatin1String("-NSU"), Qt::CaseInsensitive) == 0) {
            s.noStoredUser = true;
        } else if (isSwitch(p, "maintenance")) {
            s.maintenance = true;
        }
    }
    return s;
}

// The value of missing stands in both for a column the table lacks and for a null. It thereby sets
// the default of each flag: GActive is read with 1, so a row without it is active, and GAdmin with
// 0, so such a row is no administrator.
int intField(const TCustomADODataSet& q, const QString& name, int missing)
{
    const TField* f = q.FindField(name);
    if (!f)
        return missing;
    return f->IsNull() ? missing : f->AsInteger();
}

QByteArray bytesField(const TCustomADODataSet& q, const QString& name)
{
    const TField* f = q.FindField(name);
    return f && !f->IsNull() ? f->AsBytes() : QByteArray();
}

// Only prepares the query; the caller still adds the SQL text and parameters and calls Open.
void openReadOnly(TADOQuery& q, TADOConnection* connection)
{
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
}

// An older, reversible value goes once it has been read successfully; the
// new form is made from the stored text, which keeps its letter case.
void replaceStoredPassword(
    TADOConnection* connection, const QString& applicationID, const QString& rowUserName, const QString& text)
{
    // An empty result is not written, since an empty Passwd would count as no password at all.
    const QByteArray value = MakeStoredPassword(text);
    if (value.isEmpty())
        return;
    // The password was verified: a rewrite that fails (a read-only database)
    // leaves the older value for the next login and keeps nobody out.
    try {
        connection->Execute(QStringLiteral("update ") + SYS_USR
                + QStringLiteral(
                    " set Passwd = :Passwd where (applicationID = :applicationID) and (UserName = :UserName)"),
            { value, applicationID, rowUserName });
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Heslo uživatele %1 nebylo převedeno do nového tvaru: %2")
                                    .arg(rowUserName.trimmed(), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

// ---- TSecurity: the login

namespace {

// What a qualifying row of SYS_USR gives the security object once the
// password is verified.
struct TUserRow {
    QString rowUserName; // as stored, for statements on the row
    QString userName;
    QByteArray passwd;
    TDateTime changeTimestamp = 0.0;
    bool admin = false;
    bool directory = false;
    QString firstName, lastName;
    // Copied as bytes because the query is closed before the containers are filled from them.
    QByteArray settings, customRights, menuRights, dbRights, rmRights;
};

// An administrator of his own password who has none sets one before he goes
// on. The new value is written in the same step as the change time.
bool setFirstPassword(TSecurity& security, const QString& applicationID, const TUserRow& row)
{
    // An empty function means that the program has set no prompt. The administrator is then turned
    // away rather than let in without a password.
    const TNewPasswordPrompt prompt = NewPasswordPrompt();
    if (!prompt) {
        ErrorMsg(QStringLiteral("Správce nemá nastavené heslo a v tomto programu je nelze nastavit. "
                                "Přístup do systému odepřen!"));
        return false;
    }
    InfoMsg(QStringLiteral("Uživatel \"%1\" nemá nastavené heslo. Před pokračováním je nutno heslo zadat.")
                .arg(row.userName));
    const QString caption = QStringLiteral("Změna hesla uživatele") + QStringLiteral(": ") + row.userName;
    while (true) {
        QString newPassword, verifyPassword;
        if (!prompt(ApplicationMainForm(), caption, newPassword, verifyPassword))
            return false;
        // Gets the reason of the first test that fails, with the policy filling in its own; it is
        // shown below the chain and the prompt opens again. Only a cancelled prompt or an accepted
        // password leaves the loop.
        QString message;
        if (newPassword.isEmpty())
            message = QStringLiteral("Heslo nesmí být prázdné!");
        else if (newPassword != verifyPassword)
            message = QStringLiteral("Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!");
        else if (!security.passwordPolicyManager->ChceckPassword(newPassword, message))
            ;
        else {
            // Taken once, so that the row and the security object hold the same change time.
            const TDateTime now = Now();
            security.connection->Execute(QStringLiteral("update ") + SYS_USR
                    + QStringLiteral(" set Passwd = :Passwd, PasswdChangeTimeStamp = :PasswdChangeTimeStamp"
                                     " where (applicationID = :applicationID) and (UserName = :UserName)"),
                { MakeStoredPassword(newPassword), QDateTimeFromDateTime(now), applicationID, row.rowUserName });
            DB_AddRecordToLog(*security.connection, applicationID, row.userName,
                Format(QStringLiteral("Změněno heslo uživatele: %s"), { row.userName }), QStringLiteral("Systém"));
            security.password = newPassword;
            security.passwordChangeTimestamp = now;
            return true;
        }
        ErrorMsg(message);
    }
}

} // namespace

// True means that the user may go on and the members describe him; on false the caller must not
// rely on them. The names are cleared first because the modes without user rows do not fill them.
bool TSecurity::login(bool lookupParams)
{
    userFirstName.clear();
    userLastName.clear();
    const TLoginSwitches switches = readSwitches(lookupParams);
    const QString appID = applicationID();

    if (typeOfSecurity == stNoSecurity) {
        userName = QStringLiteral("¤");
        password.clear();
        admin = true;
        // Entry is free here, so settings that cannot be loaded do not stop it. Only
        // TSecurityException is absorbed; other exceptions reach the caller.
        try {
            loadUserSettingCCFFromDatabase();
        } catch (const TSecurityException&) {
        }
        return true;
    }

    // The shared password is kept in the row of the user "¤", and whoever knows it becomes
    // administrator.
    if (typeOfSecurity == stSecurityByPassword) {
        userName = QStringLiteral("¤");
        password.clear();
        TADOQuery q;
        openReadOnly(q, connection);
        q.SQL().Add(QStringLiteral("select applicationID, UserName, Passwd, UserSettingCCF from ") + SYS_USR);
        q.SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :UserName)"));
        q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = appID;
        q.Parameters().ParamByName(QStringLiteral("UserName")).Value = userName;
        q.Open();
        if (q.IsEmpty()) {
            ErrorMsg(QStringLiteral(
                "Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!"));
            // Only a maintenance start gets in, so that the database can be restructured.
            if (!switches.maintenance)
                return false;
            admin = true;
            return true;
        }
        const QByteArray stored = bytesField(q, QStringLiteral("Passwd"));
        const QString rowUserName = q.FieldByName(QStringLiteral("UserName")).AsString();
        // A password from the command line takes the place of the first prompt only. If it is
        // wrong, that attempt is spent and two prompts remain. Cancelling a prompt ends the login
        // at once, without a log record.
        for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
            QString entered;
            if (attempt == 1 && switches.hasPassword)
                entered = switches.password;
            else if (!InputPassword(ApplicationMainForm(), LoginCaption, QStringLiteral("Heslo") + QLatin1Char(':'), 25,
                         QLatin1Char('*'), entered))
                return false;
            QString oldText;
            const TStoredPasswordMatch match = CheckStoredPassword(stored, entered, true, &oldText);
            if (match != TStoredPasswordMatch::Refused) {
                if (match == TStoredPasswordMatch::AcceptedOldForm)
                    replaceStoredPassword(connection, appID, rowUserName, oldText);
                password = entered;
                admin = true;
                // Read straight from the field, so it has to happen while q is still open on the
                // row.
                userSettingCCF->loadFromBlobField(&q.FieldByName(QStringLiteral("UserSettingCCF")));
                return true;
            }
            // Logged before the limit is tested, so that the last refused attempt is recorded too.
            DB_AddRecordToLog(*connection, appID, userName,
                QStringLiteral("Chybný pokus o vstup do systému - zadané neplatné heslo!"), LoginCategory);
            if (attempt == MaxAttempts) {
                ErrorMsg(AccessDenied);
                return false;
            }
            if (!WarnQuestMsg(QStringLiteral("Zadané heslo je chybné!\r\nPřejete si heslo zadat znovu?"), true))
                return false;
        }
        return false;
    }

    // Any value outside the three known types refuses entry.
    if (typeOfSecurity != stSecurityByUsersAndRights)
        return false;

    // One dialog serves all rounds, and its name field is also where the command line and the
    // system account put their names, so the code below reads the name from one place.
    std::unique_ptr<TLoginDialogForm> dialog(TLoginDialogForm::Create(ApplicationMainForm()));
    dialog->EditUserName->setText(switches.noStoredUser ? QString() : loadLastLoggedUserNameFromRegistry());
    dialog->EditPassword->clear();
    // The user switch is good for one round. A /P: without /U: has no effect in this mode, as the
    // password is only taken along with the user.
    bool userSwitchPending = switches.hasUser;
    int failures = 0;
    // Security level 0 of the policy makes the password check ignore letter case; any other level
    // makes it strict.
    const bool caseSensitive = passwordPolicyManager->SecurityLevel() != 0;

    // Each round takes its name from the first source that applies: the user switch, the system
    // account, then the dialog. With a wrong /U:novak the first round fails, and if the user
    // agrees to try again, the second opens the dialog.
    while (true) {
        bool automatic = false;
        if (userSwitchPending) {
            dialog->EditUserName->setText(switches.user);
            dialog->EditPassword->setText(switches.hasPassword ? switches.password : QString());
            userSwitchPending = false;
            // A user named on the command line rules out the system account, for later rounds as
            // well.
            firstLogin = false;
        } else if (useCurrentSystemUser && firstLogin) {
            // No password is asked for or checked in this round; the name of the system account
            // alone has to match an active row.
            automatic = true;
            dialog->EditUserName->setText(CurrentSystemUserName());
        } else if (DialogService().execDialog(dialog.get(), mrCancel, LoginCaption) != mrOk) {
            firstLogin = false;
            return false;
        }
        const QString enteredName = dialog->EditUserName->text();
        const QString enteredPassword = automatic ? QString() : dialog->EditPassword->text();

        bool verified = false;
        TUserRow row;
        // An empty name skips the database and stays unverified. Outside the automatic round it
        // still counts as a failure.
        if (!enteredName.isEmpty()) {
            TWaitCursor wait;
            TADOQuery q;
            openReadOnly(q, connection);
            q.SQL().Add(QStringLiteral("select * from ") + SYS_USR);
            q.SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :UserName)"));
            q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = appID;
            q.Parameters().ParamByName(QStringLiteral("UserName")).Value = enteredName.toUpper();
            q.Open();
            // The row is compared again in code because a database may match names regardless of
            // letter case or trailing blanks. For "novak" the query asks for "NOVAK": a row "NOVAK
            // " passes after trimming, a row "Novak" does not.
            const bool qualifies = !q.IsEmpty() && intField(q, QStringLiteral("GActive"), 1) != 0
                && q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed() == appID
                && q.FieldByName(QStringLiteral("UserName")).AsString().trimmed() == enteredName.toUpper();
            if (qualifies) {
                // Kept untrimmed, since the updates of this row look it up by the stored name.
                row.rowUserName = q.FieldByName(QStringLiteral("UserName")).AsString();
                row.userName = row.rowUserName.trimmed();
                row.passwd = bytesField(q, QStringLiteral("Passwd"));
                row.directory = intField(q, QStringLiteral("ADAuthentication"), 0) != 0;
                row.admin = intField(q, QStringLiteral("GAdmin"), 0) == 1;
                if (const TField* f = q.FindField(QStringLiteral("PasswdChangeTimeStamp")); f && !f->IsNull())
                    row.changeTimestamp = f->AsDateTime();
                if (const TField* f = q.FindField(QStringLiteral("FirstName")))
                    row.firstName = f->AsString().trimmed();
                if (const TField* f = q.FindField(QStringLiteral("Surname")))
                    row.lastName = f->AsString().trimmed();
                row.settings = bytesField(q, QStringLiteral("UserSettingCCF"));
                row.customRights = bytesField(q, QStringLiteral("CustomRightsCCF"));
                row.menuRights = bytesField(q, QStringLiteral("MenuRightsCCF"));
                row.dbRights = bytesField(q, QStringLiteral("DBRightsCCF"));
                row.rmRights = bytesField(q, QStringLiteral("RMRightsCCF"));
                // The query and its tests have already confirmed the row, which is all an
                // automatic login needs.
                if (automatic) {
                    verified = true;
                } else if (row.directory) {
                    // The directory decides; its password is never stored here.
                    verified = CheckWindowsCredentials(enteredName, enteredPassword);
                } else {
                    // Receives the stored text of an older value, from which the new form is made;
                    // the entered text may differ from it in letter case.
                    QString oldText;
                    const TStoredPasswordMatch match
                        = CheckStoredPassword(row.passwd, enteredPassword, !caseSensitive, &oldText);
                    verified = match != TStoredPasswordMatch::Refused;
                    if (match == TStoredPasswordMatch::AcceptedOldForm)
                        replaceStoredPassword(connection, appID, row.rowUserName, oldText);
                }
            } else if (!automatic) {
                // A name without a qualifying row still goes through a password check, but its
                // outcome is not used and verified stays false.
                CheckStandInPassword(enteredPassword, !caseSensitive);
            }
        }

        if (verified) {
            // Has to come before setFirstPassword, which replaces both values with the new
            // password and its time; set afterwards, they would go back to the old ones.
            password = enteredPassword;
            passwordChangeTimestamp = row.changeTimestamp;
            // Directory users are left out, as their password is not kept in the row. The name and
            // the administrator flag are assigned only after this step, so giving up here needs to
            // undo just the password and its time.
            if (row.admin && !row.directory && row.passwd.isEmpty() && !setFirstPassword(*this, appID, row)) {
                password.clear();
                passwordChangeTimestamp = 0.0;
                firstLogin = false;
                return false;
            }
            userName = row.userName;
            admin = row.admin;
            userFirstName = row.firstName;
            userLastName = row.lastName;
            const std::pair<TGConfigurationContainer*, const QByteArray*> blobs[] = { { userSettingCCF, &row.settings },
                { customRightsCCF.get(), &row.customRights }, { menuRightsCCF.get(), &row.menuRights },
                { DBRightsCCF.get(), &row.dbRights }, { RMRightsCCF.get(), &row.rmRights } };
            // Each container is cleared even when its column is empty; otherwise the rights or
            // settings of an earlier login would stay in force for this user.
            for (const auto& b : blobs) {
                b.first->currentClear();
                if (!b.second->isEmpty())
                    b.first->loadFromBytes(*b.second);
            }
            // Remembers the name as it stands in the dialog, not the trimmed upper-case one of the
            // row.
            if (!switches.noStoredUser)
                storeLastLoggedUserNameToRegistry(dialog->EditUserName->text());
            // Adds the rights of the user's groups to his own. It must follow the loop above,
            // whose clearing would wipe them out again.
            loadGroupsRightsOfUser(
                userName, customRightsCCF.get(), menuRightsCCF.get(), DBRightsCCF.get(), RMRightsCCF.get());
            firstLogin = false;
            return true;
        }

        // A failed automatic round is neither logged nor counted and asks nothing; the dialog
        // simply opens next, with all attempts left.
        if (!automatic) {
            DB_AddRecordToLog(*connection, appID, userName,
                QStringLiteral("Chybný pokus o přihlášení uživatele") + QStringLiteral(": ") + enteredName
                    + QStringLiteral(" !"),
                LoginCategory);
            if (++failures >= MaxAttempts) {
                ErrorMsg(AccessDenied);
                firstLogin = false;
                return false;
            }
            if (!WarnQuestMsg(QStringLiteral("Přihlášení uživatele je chybné!\r\nPřejete si jméno uživatele a heslo "
                                             "zadat znovu?"),
                    true)) {
                firstLogin = false;
                return false;
            }
        }
        // After a failed automatic round this is what leads on to the dialog; without it the same
        // system account would be tried again without end.
        firstLogin = false;
    }
}
