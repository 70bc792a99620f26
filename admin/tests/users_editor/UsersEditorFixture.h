/*
 * Builds the surroundings in which the users editor can be driven from a test. An Env makes a
 * database, logs in by answers queued for the dialogs, and then hands its menu, hooks and settings
 * to the form that editor() creates. A test runs the form's actions and checks the outcome through
 * the Env's own queries on the module's connection, so the check doesn't lean on what the form
 * displays. An answer has to be queued before the call that asks for it. failureOf turns a raised
 * exception into text that can be compared.
 */
#pragma once

// The users editor over a file database with users and rights, the
// administrator "ADMIN" logged in, and security dialogs that record every
// hook they are told.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "admin/DBRightsPages.h"
#include "admin/DatabaseUsersEditorForm.h"
#include "admin/SecurityDialogs.h"
#include "database/DBPasswordHash.h"
#include "database/DBPasswordPolicyManager.h"
#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "platform/ui/DBCtrls.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QtTest>

#include <memory>

namespace uetest {

using namespace dmtest;

// The overrides don't call the base class, so for these hooks the recorded line is the sole
// effect. A line is the hook's name and its arguments separated by spaces, with flags as 1 or 0,
// e.g. "user_setTableRead KRÁL T 1".
class RecordingDialogs : public TSecurityDialogs {
public:
    using TSecurityDialogs::TSecurityDialogs;
    QStringList calls;
    // Optional. It runs after the line has been appended, so the callback already finds its own
    // call in the list, and an exception it throws goes on to whoever called the hook.
    std::function<void(const QString&)> onCall;
    void record(const QString& call)
    {
        calls << call;
        if (onCall)
            onCall(call);
    }
    static QString b(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
    void user_onCreate(const QString& n, bool c, const QString& s) override
    {
        // The strings go into one arg() call, which replaces the markers in a single pass: a name
        // that itself contains "%2" stays as it is.
        record(QStringLiteral("user_onCreate %1 %2 %3").arg(n, b(c), s));
    }
    void user_onRename(const QString& o, const QString& n) override
    {
        record(QStringLiteral("user_onRename %1 %2").arg(o, n));
    }
    void user_onDelete(const QString& n) override { record(QStringLiteral("user_onDelete ") + n); }
    void user_onSetPassword(const QString& u, const QString& p) override
    {
        record(QStringLiteral("user_onSetPassword %1 %2").arg(u, p));
    }
    void user_setTableRead(const QString& u, const QString& t, bool v) override
    {
        record(QStringLiteral("user_setTableRead %1 %2 %3").arg(u, t, b(v)));
    }
    void user_setTableEdit(const QString& u, const QString& t, bool v) override
    {
        record(QStringLiteral("user_setTableEdit %1 %2 %3").arg(u, t, b(v)));
    }
    void user_setTableInsert(const QString& u, const QString& t, bool v) override
    {
        record(QStringLiteral("user_setTableInsert %1 %2 %3").arg(u, t, b(v)));
    }
    void user_setTableDelete(const QString& u, const QString& t, bool v) override
    {
        record(QStringLiteral("user_setTableDelete %1 %2 %3").arg(u, t, b(v)));
    }
    void user_OnAddToGroup(const QString& u, const QString& g) override
    {
        record(QStringLiteral("user_OnAddToGroup %1 %2").arg(u, g));
    }
    void user_OnRemoveFromGroup(const QString& u, const QString& g) override
    {
        record(QStringLiteral("user_OnRemoveFromGroup %1 %2").arg(u, g));
    }
};

// An empty result means that nothing was thrown. The "std: " prefix keeps a foreign exception from
// being equal to a message expected of the editor. Exceptions of other types pass through.
inline QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("std: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

class Env {
public:
    // The users are "name:password:admin"; ADMIN logs in unless another is named.
    explicit Env(const QStringList& users = { QStringLiteral("admin:Heslo1:1"), QStringLiteral("král:Heslo2:0"),
                     QStringLiteral("čeněk::0") },
        const QString& login = QStringLiteral("admin"), const QString& password = QStringLiteral("Heslo1"))
    {
        // Restructuring is the slow part of making a database: it is done
        // once, and each case starts from a copy.
        static QTemporaryDir templateFolder;
        // The static folder is shared by the Envs of the whole run. The first one makes the
        // database and copies it out before its users are put in, so the template doesn't carry
        // one test's users into the next. Later ones copy it in; QFile::copy doesn't overwrite, so
        // the target must not exist yet.
        const QString templateFile = templateFolder.filePath(QStringLiteral("data.sqlite"));
        if (!QFileInfo::exists(templateFile)) {
            f.makeDatabase(Version1);
            QVERIFY(QFile::copy(f.databasePath(), templateFile));
        } else {
            f.writeStructure(Version1);
            QVERIFY(QFile::copy(templateFile, f.databasePath()));
        }
        f.useDatabase();
        f.useUsersAndRights(users);
        // Queued before the module is created, because the login is answered during creation.
        f.dialogs->answerDialog(Fixture::typeLogin(login, password));
        module = TAbstractDataModule::Create<TAbstractDataModule>();
        // Built on a raw pointer to the module's security object, hence after the module; the
        // destructor releases the two in the opposite order.
        hooks = std::make_unique<RecordingDialogs>(module->security.get());
        menu = std::make_unique<QMenuBar>();
        menu->addMenu(QStringLiteral("&Soubor"))->addAction(QStringLiteral("&Tisk"))->setObjectName(QStringLiteral("A_Tisk"));
        // Drops whatever was shown during login, so that messages() starts empty for the test.
        f.dialogs->messages.clear();
    }
    ~Env()
    {
        hooks.reset();
        module.reset();
    }

    std::unique_ptr<TDatabaseUsersEditorForm> editor()
    {
        // The caller owns the form, but the form gets plain pointers to the menu, hooks and
        // settings. The Env must therefore outlive it: declare the Env first and the editor after
        // it.
        return std::unique_ptr<TDatabaseUsersEditorForm>(
            TDatabaseUsersEditorForm::CreateCustom(nullptr, {}, menu.get(), hooks.get(), settings.get()));
    }
    void execute(const QString& sql, const QVariantList& values = {}) { module->Connection->Execute(sql, values); }
    QVariant scalar(const QString& sql)
    {
        // Gives the first column of the first row, or an invalid QVariant when there is no row.
        // count() turns that into 0, so there a missing row and a stored 0 look the same.
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().Add(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    QByteArray bytes(const QString& user, const QString& column)
    {
        TADOQuery q;
        q.setConnection(module->Connection.get());
        // A column name can't be a bound parameter, so it is joined into the text; the user name
        // is bound.
        q.SQL().Add(QStringLiteral("select ") + column
            + QStringLiteral(" from SYS_USR where applicationID = 'TESTAPP' and UserName = :u"));
        q.Parameters().ParamByName(QStringLiteral("u")).Value = user;
        q.Open();
        // No row, NULL and an empty value all give an empty array. Two equal results prove a copy
        // only if one of them is also known to be non-empty.
        return q.IsEmpty() || q.Fields()[0]->IsNull() ? QByteArray() : q.Fields()[0]->AsBytes();
    }
    // True needs a row for the user as well: an unknown name counts 0 rows and gives false, which
    // bytes() can't tell apart.
    bool isNull(const QString& user, const QString& column)
    {
        return count(QStringLiteral("select count(*) from SYS_USR where applicationID = 'TESTAPP' and UserName = '")
                   + user + QStringLiteral("' and ") + column + QStringLiteral(" is null"))
            == 1;
    }
    QStringList users()
    {
        QStringList out;
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().Add(QStringLiteral("select UserName from SYS_USR where applicationID = 'TESTAPP' order by UserName"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        return out;
    }
    QStringList groupsOf(const QString& user)
    {
        QStringList out;
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().Add(QStringLiteral("select GroupName from SYS_GRPM where applicationID = 'TESTAPP' and UserName = :u "
                                   "order by GroupName"));
        q.Parameters().ParamByName(QStringLiteral("u")).Value = user;
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        return out;
    }
    void addGroups(const QStringList& groups)
    {
        // Written straight to the table, past the editor, so no hook is recorded for this
        // preparation.
        for (const QString& g : groups)
            execute(QStringLiteral("insert into SYS_GRP (applicationID, GroupName) values ('TESTAPP', ?)"), { g });
    }
    void addMember(const QString& group, const QString& user)
    {
        execute(QStringLiteral("insert into SYS_GRPM (applicationID, GroupName, UserName) values ('TESTAPP', ?, ?)"),
            { group, user });
    }
    // A container with one Boolean into a column of the user's row.
    void storeContainer(const QString& user, const QString& column, const QString& name)
    {
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().Add(QStringLiteral("select * from SYS_USR where applicationID = 'TESTAPP' and UserName = :u"));
        q.Parameters().ParamByName(QStringLiteral("u")).Value = user;
        q.Open();
        TGContainerPtr c = TGConfigurationContainer::Create();
        c->currentSetBoolean(name, true, true);
        // The row must be in edit state before the field is filled, and Post is what writes it.
        // The user has to exist already, under the name as stored, e.g. "KRÁL".
        q.Edit();
        c->storeToBlobField(&q.FieldByName(column));
        q.Post();
    }
    // Moves the editor to the user.
    static void select(TDatabaseUsersEditorForm& e, const QString& user)
    {
        // The editor's actions work on the current row of Q_Users, so a test positions it here
        // first.
        QVERIFY(e.Q_Users->Locate(QStringLiteral("UserName"), user));
    }
    QStringList messages() const { return f.messageTexts(); }

    // Declared first and so destroyed last, after the members that were built on top of it.
    Fixture f;
    std::unique_ptr<TAbstractDataModule> module;
    std::unique_ptr<RecordingDialogs> hooks;
    std::unique_ptr<QMenuBar> menu;
    TGContainerPtr settings = TGConfigurationContainer::Create();
};

} // namespace uetest
