#pragma once

// A program folder of its own for data-module tests: the executable's path,
// the host name, the common data folder, the command line, scripted boxes
// and dialogs, a scripted administration and an exit seam that records. Its
// database is a SQLite file restructured from a small structure file beside
// the program.

#include "FakeAdministration.h"

#include "database/tests/login/LoginFixture.h"

#include "database/ContainerText.h"
#include "database/DBPasswordHash.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityLogin.h"
#include "database/DBStructure.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace dmtest {

inline const QString App = QStringLiteral("TESTAPP");

// The structure file at a version; later versions add the table SKLAD.
inline QString structureText(const char* version, bool withSklad = false)
{
    return QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "%1"
DatabaseStructure {
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název" }
    ]
  }
  %2
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x")
        .arg(QString::fromUtf8(version),
            withSklad ? QStringLiteral(R"x(SKLAD {
    Title = "Sklad"
    Number = 2
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
    ]
  })x")
                      : QString());
}

inline const char* Version1 = "2024-03-05 14:30:00";
inline const char* Version2 = "2024-06-01 08:00:00";

class Fixture {
public:
    explicit Fixture(const QStringList& commandLine = {})
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        setProgramPath(dir.filePath(QStringLiteral("REFEKTA")));
        SetOsHostName(QStringLiteral("pc2"));
        SetOsCommonDataFolder(dir.filePath(QStringLiteral("common")));
        SetLoginCommandLine(commandLine);
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        administration = std::make_shared<AdministrationScript>();
        SetAdministrationFactory([script = administration] { return std::make_unique<FakeAdministration>(script); });
        SetApplicationExit([this](int code) { exitCodes << code; });
        TAbstractDataModule::setLibraryMode(false);
        TAbstractDataModule::setApplicationID(App);
        TAbstractDataModule::loadMainConfigurationContainerFromDisk();
        ResetApplicationTerminated();
    }
    ~Fixture()
    {
        TAbstractDataModule::setLibraryMode(false);
        SetApplicationExit(nullptr);
        SetAdministrationFactory(nullptr);
        SetDialogService(nullptr);
        SetLoginCommandLine(std::nullopt);
        SetOsCommonDataFolder({});
        SetOsHostName({});
        SetOsProgramFilePath({});
        TSecurity::setRestrictionBuilder(nullptr);
        // The next test starts from an empty container.
        TAbstractDataModule::loadMainConfigurationContainerFromDisk();
        ResetApplicationTerminated();
    }

    void setProgramPath(const QString& path)
    {
        SetOsProgramFilePath(path);
        programPath = path;
    }
    QString programFile(const QString& extension) const
    {
        return programPath + extension;
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("data.sqlite")); }
    static QString sqliteText(const QString& path)
    {
        return TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(path);
    }

    void writeStructure(const char* version, bool withSklad = false)
    {
        writeStructureText(structureText(version, withSklad));
    }
    void writeStructureText(const QString& text)
    {
        ReadContainerText(text, QStringLiteral("test"))->saveToFile(programFile(QStringLiteral(".sdf")));
    }
    void writeReports(const char* version)
    {
        ReadContainerText(QStringLiteral("ApplicationID = \"TESTAPP\" VersionTimeStamp = datetime \"%1\" "
                                         "ReportManagerStructure { } FormReports { } Scripts { }")
                              .arg(QString::fromUtf8(version)),
            QStringLiteral("test"))
            ->saveToFile(programFile(QStringLiteral(".rdf")));
    }
    void writeText(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A database restructured to the structure file at the version; the
    // structure file stays beside the program.
    void makeDatabase(const char* version = Version1) { makeDatabaseFrom(structureText(version)); }
    void makeDatabaseFrom(const QString& structure)
    {
        writeStructureText(structure);
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TDBStructure s(&c, App);
        QVERIFY(s.restructureDatabase(&c, QString(), 1, true, true, false));
        c.Close();
    }
    // The same, restructured only once in a program: later cases of the
    // same structure copy that first database, as restructuring is what
    // takes the time.
    void makeDatabaseOnceFrom(const QString& structure)
    {
        static QTemporaryDir templateDir;
        const QString templatePath = templateDir.filePath(
            QString::fromLatin1(QCryptographicHash::hash(structure.toUtf8(), QCryptographicHash::Sha1).toHex())
            + QStringLiteral(".sqlite"));
        if (!QFile::exists(templatePath)) {
            makeDatabaseFrom(structure);
            QFile::copy(databasePath(), templatePath);
        } else {
            writeStructureText(structure);
            QFile::copy(templatePath, databasePath());
        }
    }
    // The database as "\Database" of the main container.
    static void useDatabase(const QString& path)
    {
        auto p = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        p->setConnectionType(0);
        p->SetMDBDatabasePath(path);
    }
    void useDatabase() { useDatabase(databasePath()); }

    // Statements on the test's own connection to the database.
    void execute(const QString& sql, const QVariantList& values = {})
    {
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        c.Execute(sql, values);
        c.Close();
    }
    QVariant scalar(const QString& sql)
    {
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(sql);
        q.Open();
        const QVariant v = q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
        q.Close();
        c.Close();
        return v;
    }

    // Users and rights with the users given as "name:password:admin"; names
    // are kept in capitals, as the login looks them up.
    void useUsersAndRights(const QStringList& users)
    {
        execute(QStringLiteral("DELETE FROM SYS_VAR WHERE applicationID = ? AND Name = 'ST'"), { App });
        execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES (?, 'ST', '2')"), { App });
        for (const QString& u : users) {
            const QStringList p = u.split(QLatin1Char(':'));
            execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin) VALUES "
                                   "(?, ?, 1, ?, ?)"),
                { App, p.value(0).toUpper(), MakeStoredPassword(p.value(1)), p.value(2).toInt() });
        }
    }
    // A login dialog answer: types the name and password, presses the button.
    static TScriptedDialogService::DialogAnswer typeLogin(
        const QString& name, const QString& password, int result = mrOk)
    {
        return LoginFixture::typeLogin(name, password, result);
    }

    // "description|category|comment" of the application-log rows of a category, oldest first.
    QStringList logRows(const QString& category)
    {
        TADOConnection c;
        c.setConnectionString(sqliteText(databasePath()));
        c.Open();
        TADOQuery q;
        q.setConnection(&c);
        q.SQL().Add(QStringLiteral("SELECT GDecription, GComment FROM SYS_LOG WHERE GCategory = :c ORDER BY "
                                   "GTimeStamp, GTimeStampAddValue"));
        q.Parameters().ParamByName(QStringLiteral("c")).Value = category;
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed() + QLatin1Char('|')
                    + q.FieldByName(QStringLiteral("GComment")).AsString();
        q.Close();
        c.Close();
        return rows;
    }

    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    QTemporaryDir dir;
    QString programPath;
    std::shared_ptr<TScriptedDialogService> dialogs;
    std::shared_ptr<AdministrationScript> administration;
    QList<int> exitCodes;
};

// The module's security replaced by a test's own class of it, signed in as
// the user; the test steers it through the pointer returned.
template <class Security>
Security* useSecurity(TAbstractDataModule& module, const QString& userName)
{
    TSecurity& old = *module.security;
    auto fake = std::make_unique<Security>(old.connection, old.structure, old.userSettingCCF);
    fake->userName = userName;
    Security* result = fake.get();
    module.security = std::move(fake);
    return result;
}

} // namespace dmtest
