/*
 * Builds the surroundings in which one login runs, and lets a test prepare its input and read its
 * traces. The constructor opens the database, installs the scripted dialogs, the directory and the
 * command line through free functions, and only then creates the security object. A test adds
 * users, calls setSecurity to write and load the variables, runs the login and reads the stored
 * password, the log rows and the messages back. The installed services are shared by the whole
 * process and withdrawn by the destructor, so two fixtures must not live at the same time.
 */
#pragma once

// A fresh SQLite database with the system tables, a scripted dialog service,
// a settings store in a temporary folder and a directory that accepts the
// passwords the test gives it.

#include "database/DBSecurity.h"
#include "database/DBSecurityLogin.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/DirectoryCredentials.h"
#include "platform/ui/DialogService.h"

#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <map>
#include <memory>

class LoginStructure : public ISecurityStructure {
public:
    QString applicationID() const override { return QStringLiteral("APP"); }
    bool isSystemTable(const QString& t) const override { return t.startsWith(QLatin1String("SYS_")); }
    bool getTableAndFieldNameFromField(const TField&, QString&, QString&) const override { return false; }
};

class FakeDirectory : public TCredentialChecker {
public:
    // Keys are compared with letter case, so an account must be entered here exactly as the login
    // passes it. A missing account is refused.
    std::map<QString, QString> passwords; // account -> password
    QList<TCredentialRequest> requests;
    bool check(const TCredentialRequest& r) override
    {
        // Recorded before the decision, so refused requests count too.
        requests.append(r);
        const auto it = passwords.find(r.account);
        return it != passwords.end() && it->second == r.password;
    }
};

// Tests fill this by position: { name, passwd, 0 } is an inactive user, { name, passwd, 1, 0, 1 }
// one checked by the directory. Reordering the int fields would still compile and silently change
// those tests.
struct UserRow {
    QString name;
    QVariant passwd; // QByteArray, or null
    int active = 1;
    int admin = 0;
    int directory = 0;
};

class LoginFixture {
public:
    LoginFixture()
    {
        // Must come before the first settings object is made, since QSettings applies a path only
        // to objects created later.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        connection.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("l.db")));
        connection.Open();
        TGContainerPtr all = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(all.get());
        // Only the tables the login touches, as the system defines them.
        TGContainerPtr s = TGConfigurationContainer::Create();
        for (const char* t : { "SYS_DDEF", "SYS_USR", "SYS_GRP", "SYS_GRPM", "SYS_VAR", "SYS_LOG" })
            s->currentAddItem(QString::fromLatin1(t), all->currentFindElement(QString::fromLatin1(t))->clone());
        TDatabaseCreator creator(&connection, QStringLiteral("APP"));
        creator.createDatabase(s.get(), false, nullptr);
        connection.Execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('APP')"));
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        directory = std::make_shared<FakeDirectory>();
        SetCredentialChecker(directory);
        SetLoginCommandLine(QStringList {});
        security = std::make_unique<TSecurity>(&connection, &structure, &settings);
    }
    ~LoginFixture()
    {
        // The security object goes first, while the connection is open and the services are still
        // installed.
        security.reset();
        SetLoginCommandLine(std::nullopt);
        SetCredentialChecker(nullptr);
        SetDialogService(nullptr);
    }

    void setVariable(const QString& name, const QString& value)
    {
        connection.Execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values (?, ?, ?)"),
            { QStringLiteral("APP"), name, value });
    }
    // The security type and policy as the program loads them.
    void setSecurity(int type, const QString& policy = {}, bool currentUser = false)
    {
        setVariable(QStringLiteral("ST"), QString::number(type));
        // With an empty policy no PP row is written, so a test may insert its own.
        if (!policy.isEmpty())
            setVariable(QStringLiteral("PP"), policy);
        if (currentUser)
            setVariable(QStringLiteral("UseCurrentSystemUser"), QStringLiteral("1"));
        security->loadTypeOfSecurity();
    }
    void addUser(const UserRow& u)
    {
        connection.Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin, "
                                          "ADAuthentication, FirstName, Surname) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            { QStringLiteral("APP"), u.name, u.active, u.passwd, u.admin, u.directory, QStringLiteral("Jan"),
                QStringLiteral("Novák") });
    }
    // A column of the user's row; invalid when null or when there is no row.
    QVariant storedValue(const QString& column, const QString& name)
    {
        // The column goes into the statement as text because a column name cannot be a bound
        // parameter; the user name is bound.
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().Add(QStringLiteral("select ") + column
            + QStringLiteral(" from SYS_USR where applicationID = 'APP' and UserName = :u"));
        q.Parameters().ParamByName(QStringLiteral("u")).Value = name;
        q.Open();
        if (q.IsEmpty() || q.FieldByName(column).IsNull())
            return {};
        const TField& f = q.FieldByName(column);
        // Whatever is not a blob is read as a date, so only blob and date columns may be asked
        // for.
        return f.IsBlob() ? f.Value() : QVariant(f.AsDateTime());
    }
    QVariant storedPasswd(const QString& name) { return storedValue(QStringLiteral("Passwd"), name); }
    QVariant storedChangeTime(const QString& name)
    {
        return storedValue(QStringLiteral("PasswdChangeTimeStamp"), name);
    }
    // "description|category|user" of every application-log row, oldest first.
    QStringList logRows()
    {
        // GTimeStampAddValue orders the rows that carry the same time stamp.
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().Add(QStringLiteral(
            "select GDecription, GCategory, UserName from SYS_LOG order by GTimeStamp, GTimeStampAddValue"));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("GCategory")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("UserName")).AsString().trimmed();
        return rows;
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    // A login dialog answer: checks nothing, types the name and password, presses the button.
    static TScriptedDialogService::DialogAnswer typeLogin(const QString& name, const QString& password,
        int result = mrOk, QString* shownName = nullptr, QString* shownPassword = nullptr)
    {
        // The lambda copies the pointers, not the strings, so the strings must outlive the login.
        // Both boxes are read before they are overwritten, which shows what the login had filled
        // in.
        return [=](QDialog* d) {
            auto* user = d->findChild<QLineEdit*>(QStringLiteral("EditUserName"));
            auto* pass = d->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
            if (shownName)
                *shownName = user->text();
            if (shownPassword)
                *shownPassword = pass->text();
            user->setText(name);
            pass->setText(password);
            return result;
        };
    }

    // Members are destroyed in reverse order, so the connection closes its file before the folder
    // is deleted.
    QTemporaryDir dir;
    TADOConnection connection;
    LoginStructure structure;
    TGConfigurationContainer settings;
    std::shared_ptr<TScriptedDialogService> dialogs;
    std::shared_ptr<FakeDirectory> directory;
    std::unique_ptr<TSecurity> security;
};
