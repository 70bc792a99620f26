/*
 * Replaces the application's process-wide hooks (clock, application ID, program type, period
 * factory) and opens a data module whose row restrictions come from a map. The expected order is
 * constructor, makeDatabase, open, and only then data, insert, type, division and column, because
 * these work through the module that open stores. The caller owns the database, not the fixture,
 * so fixtures can come and go over one database. The row helpers write by plain SQL, past the data
 * sets under test.
 */
#pragma once

// A client data module over a fresh database of one engine with the
// division tables and the address code lists, a user whose row
// restrictions a test sets, and a fixed today.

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

#include <QMap>
#include <QtTest>

#include <memory>

namespace divtest {

using refektatest::Engine;

// Lies inside the month that FakePeriod reports, so the clock and the period agree.
inline const QDate Today(2026, 3, 4);

// An open, already loaded period from 1 to 31 March 2026. The code under test cannot move or close
// it: setIsClosed does nothing and selectPeriod reports false.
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
    // Borrowed, not owned. It must be set before either SQL constant is asked for, since both
    // dereference it to write the date literal.
    TADOConnection* m_connection = nullptr;
};

// The user's row restrictions by table, whatever the case of its name.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QMap<QString, QString> restrictions; // by lower-case table name
    // The asked name is lowered but the stored keys are not: an entry "typrozdeleni" answers for
    // "TypRozdeleni", while an entry with capitals would not be found. A table without an entry
    // gets an empty filter.
    QString getTableRestrictionFilter(const QString& tableName) const override
    {
        return restrictions.value(tableName.toLower());
    }
};

class TestModule : public TMainDataModule {
public:
    // fakeSecurity casts without a check and relies on the module making its security object from
    // the class named here.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

class Fixture : public dmtest::Fixture {
public:
    // These settings are global to the process and must stand before open creates a module.
    Fixture()
    {
        SetClock([] { return QDateTime(Today, QTime(10, 30)); });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
    }
    ~Fixture()
    {
        // The module goes first, while the hooks it was made under still stand. Left to member
        // destruction, it would go only after they had been reset.
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    // A fresh database of the engine with the tables; null (skipped) when the
    // engine is absent.
    static std::unique_ptr<refektatest::TRefektaTestDatabase> makeDatabase(Engine engine)
    {
        auto db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        const TGContainerPtr structure = tables();
        // The structure stays in a local so that the raw pointer is valid during the call. On
        // false the skip is already recorded, and the caller only has to return.
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        return db;
    }

    // The module over the database; null when it does not connect.
    TestModule* open(refektatest::TRefektaTestDatabase& db, Engine engine)
    {
        // The parameters are created with the configuration container standing in its Database
        // section; the next call puts the container back at the root for later readers.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // SQLite is opened by file path, which is taken out of the connection string's "Data
        // Source" part. Another engine gets the whole string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db.connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db.connectionString());
        }
        // The fixture keeps ownership, so the returned pointer is good until the next open or the
        // fixture's end.
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        return module.get();
    }

    // Works by subtraction: every table of the full structure whose name is not in kept, whatever
    // its case, is dropped. A test that needs a further table must add it to kept. The source's
    // version time stamp is passed on.
    static TGContainerPtr tables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni", "Stat", "Okres", "Obec", "Mesto" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* t = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < t->currentCount(); ++i)
            if (!kept.contains(t->currentNames(i), Qt::CaseInsensitive))
                dropped << t->currentNames(i);
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    TADOConnection& data() { return *module->Connection; }
    // Table and column names go into the text and the values are bound by position, so values must
    // follow the order of columns. Two columns of Stat give "INSERT INTO Stat (Kod, Popis) VALUES
    // (?, ?)".
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    void type(int code, const QString& text, int active)
    {
        insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { code, text, active });
    }
    // A parent is named by type and code together, so it may be of another type than its child.
    // The defaults are nulls that still carry a type, int and string, and make a top-level
    // division.
    void division(int type, const QString& code, const QVariant& parentType = QVariant(QMetaType(QMetaType::Int)),
        const QVariant& parent = QVariant(QMetaType(QMetaType::QString)))
    {
        insert(QStringLiteral("Rozdeleni"),
            { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "RozdeleniRodice", "Rodic" },
            { type, code, QStringLiteral("popis ") + code, QDate(2020, 1, 1), parentType, parent });
    }
    // The first column of the rows of a statement, trimmed.
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        // Values are bound by index, so the text must be set before and hold a placeholder for
        // each value.
        for (int i = 0; i < values.size(); ++i)
            q.Parameters()[i].Value = values[i];
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString().trimmed();
        q.Close();
        return out;
    }
    // Walks the live data set and leaves it on its first row, so a caller that needs a certain row
    // must locate it afterwards.
    static QStringList keys(TCustomADODataSet& ds, const QString& field)
    {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).AsString().trimmed();
        ds.First();
        return values;
    }

    std::unique_ptr<TestModule> module;
};

} // namespace divtest
