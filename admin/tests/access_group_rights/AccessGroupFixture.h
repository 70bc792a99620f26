/*
 * Builds a seeded database, logs a user in to a real data module over it and opens the rights
 * editors, with helpers to read back what they stored. A case makes an Env, calls open(), and goes
 * on only when it returns true. Rights written with storeRights() come into play with the next
 * login(), which replaces the module and its dialog hooks. Editors borrow the menu, hooks and
 * settings from Env, so they have to be gone before it is. The free functions drive the
 * access-group page and turn exceptions and lists into values that are easy to compare.
 */
#pragma once

// The client's data module over the seeded canteen database with users and
// rights: ADMIN (administrator), KRAL and NOVAK (not), the group SKUPINA,
// the access groups A, B, C and O'B, and the employment kPrepaid a member of
// A, kBilled of B, both from 1 January 2024 on; the period is March 2024.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "admin/AccessGroupRights.h"
#include "admin/DBRightsPages.h"
#include "admin/ExtendedDatabaseGroupsEditorForm.h"
#include "admin/ExtendedDatabaseUsersEditorForm.h"
#include "admin/SecurityDialogs.h"
#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPasswordHash.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "frame/VelADMod.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>
#include <tuple>

namespace agtest {

using refektatest::Engine;
using refektatest::kBilled;
using refektatest::kPrepaid;

inline const QString App = QStringLiteral("REFEKTA");

// A fixed month with nothing to load, so loaded() is true from the start, and closing or selecting
// a period changes nothing.
class MarchPeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2024, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2024, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // The connection is dereferenced here and in lastDaySQLConst, so setConnection must have been
    // called with a live one before either is used.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    TADOConnection* m_connection = nullptr;
};

// The user "kral" with the password "x" gives the three arguments /U:kral, /P:x and /NEQ. The
// constructor and login() share it, so both start the program in the same way.
inline QStringList loginLine(const QString& user, const QString& password)
{
    return { QStringLiteral("/U:") + user, QStringLiteral("/P:") + password, QStringLiteral("/NEQ") };
}

class Env : public dmtest::Fixture {
public:
    explicit Env(const QString& user = QStringLiteral("admin"), const QString& password = QStringLiteral("Heslo1"))
        : dmtest::Fixture(loginLine(user, password))
        , canteen(Engine::SQLite)
    {
        // These settings are static and outlive any one module. They are made here because login()
        // creates the module later, and the destructor undoes the type of program and the
        // factories.
        TAbstractDataModule::setApplicationID(App);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // Both arguments are ignored, and each call hands over a new period that the caller owns.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<MarchPeriod>(); });
        menu = std::make_unique<QMenuBar>();
        menu->addMenu(QStringLiteral("&Soubor"))
            ->addAction(QStringLiteral("&Tisk"))
            ->setObjectName(QStringLiteral("A_Tisk"));
    }
    ~Env()
    {
        // The module goes while the period factory and the type of program are still set. Left to
        // the members' own destruction, it would go after this body, with both already reset.
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetSecurityDialogsFactory(nullptr);
    }

    // False (the case skipped) when the database cannot be made.
    bool open()
    {
        TADOConnection* c = canteen.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return false;
        // Deleted before it is inserted, so one ST row remains whether or not the seeded database
        // had its own.
        c->Execute(QStringLiteral("DELETE FROM SYS_VAR WHERE applicationID = ? AND Name = 'ST'"), { App });
        c->Execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES (?, 'ST', '2')"), { App });
        // The last item is GAdmin, 1 for ADMIN and 0 for the other two. The password goes through
        // MakeStoredPassword, so the column never holds the typed text and a test can only compare
        // its bytes.
        for (const auto& [name, password, admin] : { std::tuple { "ADMIN", "Heslo1", 1 },
                 std::tuple { "KRAL", "Heslo2", 0 }, std::tuple { "NOVAK", "Heslo3", 0 } })
            c->Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin, "
                                      "ADAuthentication) VALUES (?, ?, 1, ?, ?, 0)"),
                { App, QString::fromLatin1(name), MakeStoredPassword(QString::fromLatin1(password)), admin });
        c->Execute(QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES (?, 'SKUPINA')"), { App });
        for (const char* code : { "A", "B", "C", "O'B" })
            canteen.insert(QStringLiteral("PristupovaSkupinaOsob"),
                { { "Kod", QString::fromLatin1(code) },
                    { "Popis", QStringLiteral("Skupina ") + QString::fromLatin1(code) } });
        // An employment is named by three columns together, RC, OsobniCislo and DatumNastupu.
        // PlatnostDo is left empty, which makes the membership open-ended.
        for (const auto& [e, code] : { std::pair { kPrepaid, "A" }, std::pair { kBilled, "B" } })
            canteen.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
                { { "Kod", QString::fromLatin1(code) }, { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo },
                    { "DatumNastupu", e.DatumNastupu }, { "PlatnostOd", QDate(2024, 1, 1) }, { "PlatnostDo", {} } });
        // The container has a current context. This call moves it to the database branch for the
        // parameters, and the next one puts it back at the root for whoever uses the container
        // afterwards.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The path is taken from the fixture's own connection string, so the module opens the same
        // file and the helpers below can read what it wrote.
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen.database().connectionString(), QStringLiteral("Data Source")));
        return login();
    }
    // The data module made again for the user, as a new start of the program.
    bool login(const QString& user = QString(), const QString& password = QString())
    {
        // The old module is destroyed before the new one is created, so two never live side by
        // side. Without a user the command line stays as it was, and login() brings the same user
        // back under the rights stored in the meantime.
        module.reset();
        if (!user.isEmpty())
            SetLoginCommandLine(loginLine(user, password));
        module = TAbstractDataModule::Create<TMainDataModule>();
        // Made after the module, since it needs its security object. users() and groups() pass
        // this pointer on, so an editor should be opened after the last login and not kept across
        // one.
        hooks = std::make_unique<TSecurityDialogs>(module->security.get());
        return module->Connection->Connected() && module->security;
    }

    // The caller owns the editor. A name opens it on that user's row alone, and an empty name
    // opens it on the whole list.
    std::unique_ptr<TExtendedDatabaseUsersEditorForm> users(const QString& onlyUserName = QString())
    {
        return std::unique_ptr<TExtendedDatabaseUsersEditorForm>(TExtendedDatabaseUsersEditorForm::CreateCustom(
            nullptr, onlyUserName, {}, menu.get(), hooks.get(), settings.get()));
    }
    std::unique_ptr<TExtendedDatabaseGroupsEditorForm> groups()
    {
        return std::unique_ptr<TExtendedDatabaseGroupsEditorForm>(
            TExtendedDatabaseGroupsEditorForm::CreateCustom(nullptr, {}, menu.get(), hooks.get(), settings.get()));
    }

    // The fixture's connection and not the module's, so the helpers see what has reached the
    // database and not what an editor still holds.
    TADOConnection& data() { return *canteen.connection(); }
    // The values are bound by position to p0, p1 and so on, so a statement with two of them has to
    // name :p0 and :p1. No row and a NULL both come back as an invalid QVariant.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        return q.IsEmpty() || q.Fields()[0]->IsNull() ? QVariant() : q.Fields()[0]->Value();
    }
    QStringList column(const QString& sql)
    {
        // Only the first field of each row is taken, trimmed, in the order the statement gives.
        QStringList out;
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        return out;
    }
    // What a users column holds, byte for byte; empty for NULL.
    QByteArray userBytes(const QString& user, const QString& columnName)
    {
        TADOQuery q;
        q.setConnection(&data());
        // A column name cannot be bound as a parameter, so it is joined into the text, while the
        // user name is bound.
        q.SQL().setText(QStringLiteral("select ") + columnName
            + QStringLiteral(" from SYS_USR where applicationID = 'REFEKTA' and UserName = :p0"));
        q.Parameters().ParamByName(QStringLiteral("p0")).Value = user;
        q.Open();
        return q.IsEmpty() || q.Fields()[0]->IsNull() ? QByteArray() : q.Fields()[0]->AsBytes();
    }
    // A rights column of a user or group as a container.
    TGContainerPtr rightsOf(const QString& table, const QString& key, const QString& name, const QString& columnName)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(
            QStringLiteral("select * from %1 where applicationID = 'REFEKTA' and %2 = :p0").arg(table, key));
        q.Parameters().ParamByName(QStringLiteral("p0")).Value = name;
        q.Open();
        TGContainerPtr c = TGConfigurationContainer::Create();
        // Without a row or a value the container stays empty, and at() then answers "-" for any
        // path in it.
        if (!q.IsEmpty() && !q.FieldByName(columnName).IsNull())
            c->loadFromBlobField(&q.FieldByName(columnName));
        return c;
    }
    // Puts the container in place of the whole column. The name is compared as it is stored, so it
    // is given in capitals, as in KRAL.
    void storeRights(const QString& user, const QString& columnName, const TGConfigurationContainer& c)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(QStringLiteral("select * from SYS_USR where applicationID = 'REFEKTA' and UserName = :p0"));
        q.Parameters().ParamByName(QStringLiteral("p0")).Value = user;
        q.Open();
        q.Edit();
        c.storeToBlobField(&q.FieldByName(columnName));
        q.Post();
    }
    // The string at a path of a container; "-" when it is not there.
    static QString at(
        const TGConfigurationContainer& c, const QString& table, const QString& field, const QString& item)
    {
        // Each step goes down only when the one before was found and is a container, so a gap at
        // any level ends in "-". An integer item comes back as its digits, so 1 gives "1", and
        // others are read as strings.
        const TGConfigurationContainer* t = c.currentFindElement(table);
        const TGConfigurationContainer* f = t && t->isContainer() ? t->currentFindElement(field) : nullptr;
        const TGConfigurationContainer* e = f && f->isContainer() ? f->currentFindElement(item) : nullptr;
        if (!e)
            return QStringLiteral("-");
        return e->isInteger() ? QString::number(e->asInteger()) : f->currentGetStringDefault(item, QString());
    }
    // The restriction on Kod is where the access groups of a user are kept. After group A has been
    // moved to the right this gives "A", and "-" when no restriction is stored.
    QString restrictionOf(const QString& user)
    {
        return at(*rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), user, QStringLiteral("DBRightsCCF")),
            QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("Kod"), QStringLiteral("__RESTRICTION__"));
    }

    // Declared first and so destroyed last among these members, which keeps the database there
    // until the others are gone.
    refektatest::TCanteenFixture canteen;
    std::unique_ptr<TMainDataModule> module;
    std::unique_ptr<TSecurityDialogs> hooks;
    std::unique_ptr<QMenuBar> menu;
    TGContainerPtr settings = TGConfigurationContainer::Create();
};

// The codes a side of the page's shift form lists, in their order.
inline QStringList codesOf(TAbstractNestedShiftBrowser* browser)
{
    QStringList out;
    TCustomADODataSet* d = browser->mainDataSet();
    for (d->First(); !d->Eof(); d->Next())
        out << d->FieldByName(QStringLiteral("Kod")).AsString().trimmed();
    // Sorted, so a comparison does not depend on how the browser orders its rows. The walk above
    // leaves the dataset past its end, so a caller has to locate a row before using the current
    // one.
    out.sort();
    return out;
}

// Moves the groups of the codes across, one move each, as the buttons do
// with the current row.
inline void move(TAccessGroupsShiftForm* form, const QStringList& codes, bool toRight)
{
    for (const QString& code : codes) {
        // The code is looked for on the side it leaves, so a move to the right reads the left
        // browser. A failed QVERIFY2 returns from this function alone: the remaining codes are not
        // moved and the calling test runs on.
        TAbstractNestedShiftBrowser* from = toRight ? form->GetLeftBrowser() : form->GetRightBrowser();
        QVERIFY2(from->mainDataSet()->Locate(QStringLiteral("Kod"), code), qPrintable(code));
        toRight ? form->MoveSelectedRecordsRight() : form->MoveSelectedRecordsLeft();
    }
}

inline TScriptedDialogService::DialogAnswer typePasswords(const QString& password)
{
    // The password is captured by value because the lambda runs later, when the dialog comes up.
    // Both fields get the same text, so the two entries agree.
    return [=](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("EditNewPassword"))->setText(password);
        dialog->findChild<QLineEdit*>(QStringLiteral("EditVerifyPassword"))->setText(password);
        return int(mrOk);
    };
}

inline QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        // Gives the text of the exception, or "none" when nothing was thrown, so a test can
        // compare a refusal with one line. Exceptions not derived from std::exception pass
        // through.
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

// The editor on its access-group page, over the named user.
inline TAccessGroupsShiftForm* showAccessGroups(TDatabaseRightsEditorForm& editor, TAccessGroupsPage& page)
{
    // The page is switched to before its form is asked for. The form may be missing, so a test
    // that depends on the user's rights checks the pointer.
    editor.PageControl->setCurrentIndex(page.pageIndex);
    return page.shiftForm();
}

// The read rights a user needs to see the access groups.
inline void readableGroups(TGConfigurationContainer& rights)
{
    // The flags are added to what the container holds already, so a restriction on Kod set earlier
    // stays beside them.
    TGConfigurationContainer* table = NeedChildContainer(&rights, QStringLiteral("PristupovaSkupinaOsob"));
    table->currentSetBoolean(QStringLiteral("__READ__"), true, true);
    for (const char* field : { "Kod", "Popis" })
        NeedChildContainer(table, QString::fromLatin1(field))
            ->currentSetBoolean(QStringLiteral("__READ__"), true, true);
}

} // namespace agtest
