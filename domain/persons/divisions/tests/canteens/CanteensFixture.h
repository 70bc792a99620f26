/*
 * Sets up the process-wide state a client data module expects and builds the module over a reduced
 * SQLite database. Constructing Fixture installs the clock, the application identity and the
 * period factory, and destroying it takes the clock, program type and factory back. open() then
 * makes the database, writes its path into the connection parameters and creates TestModule, which
 * asks for FakeSecurity as its security class. data(), insert() and rows() work through the
 * module's connection, so they may be used only after open() has returned true.
 */
#pragma once

// A client data module over a fresh SQLite database with the division,
// canteen and address tables, a user whose read rights a test takes away,
// and a fixed today.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QSet>
#include <QtTest>

#include <memory>

namespace canteentest {

// Lies inside the month that FakePeriod reports, 1 to 31 March 2026; move the two together.
inline const QDate Today(2026, 3, 4);

// An open period that is always loaded and cannot be changed. setConnection() must come before the
// two SQL constants, which dereference the connection to write the date in its dialect.
class FakePeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2026, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2026, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    TADOConnection* m_connection = nullptr;
};

// The tables the user may not read, by lower-case name.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Entries must be in lower case: the lookup lowers the table name it is asked about but not
    // the entries.
    QSet<QString> unreadable;
    // The set can only take a right away; for a table not in it the inherited answer still counts.
    bool getRightTableRead(const QString& tableName) const override
    {
        return !unreadable.contains(tableName.toLower()) && TSecurity::getRightTableRead(tableName);
    }
};

class TestModule : public TMainDataModule {
public:
    // Names the class of the security object; the unchecked cast in fakeSecurity() relies on that
    // object being a FakeSecurity.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        // These settings are global and have to stand before open() creates the module.
        SetClock([] { return QDateTime(Today, QTime(10, 30)); });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
    }
    ~Fixture()
    {
        // The module goes first, while the clock, program type and period factory it was made
        // under are still in place.
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    static TGContainerPtr tables()
    {
        // Names are compared without regard to case. The list covers the divisions, the address
        // look-ups, the meal types, the ordering rules and the terminals.
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni", "Stat", "Okres", "Obec", "Mesto", "TypDennihoJidla", "ObjednavaciPravidlo",
            "Terminal" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* t = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < t->currentCount(); ++i)
            if (!kept.contains(t->currentNames(i), Qt::CaseInsensitive))
                dropped << t->currentNames(i);
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    // The module over a fresh database; false when it does not connect.
    bool open()
    {
        database = std::make_unique<refektatest::TRefektaTestDatabase>(refektatest::Engine::SQLite);
        const TGContainerPtr structure = tables();
        if (!database->createOrSkip(__FILE__, __LINE__, structure.get()))
            return false;
        // The parameters are bound to the Database context of the global configuration. The
        // context is put back to the root right after, so that later readers do not start inside
        // it.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // Only the Data Source part of the connection string is handed over.
        params->SetMDBDatabasePath(ConnectionStringValue(database->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TestModule>();
        return module->Connection->Connected();
    }

    TADOConnection& data() { return *module->Connection; }
    // Columns and values pair up by position and must be equally long.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // The rows of a statement, their columns joined by '|', trimmed; an
    // empty value shows as '-'.
    QStringList rows(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList columns;
            // A null gives "-", while an empty string gives an empty cell, so the two stay
            // distinguishable in expected rows.
            for (TField* f : q.Fields())
                columns << (f->IsNull() ? QStringLiteral("-") : f->AsString().trimmed());
            out << columns.join(QLatin1Char('|'));
        }
        q.Close();
        return out;
    }

    // Declared before the module so that it is destroyed after it; the module holds a connection
    // into this database.
    std::unique_ptr<refektatest::TRefektaTestDatabase> database;
    std::unique_ptr<TestModule> module;
};

} // namespace canteentest
