#pragma once

// A client data module over a fresh database of one engine with a period
// of March 2026 and a user whose row restrictions a test sets.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ABrowser.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QMap>
#include <QtTest>

#include <memory>

namespace pltest {

using refektatest::Engine;

inline const QDateTime TestNow(QDate(2026, 3, 4), QTime(12, 0, 0));

struct PeriodState {
    TADOConnection* connection = nullptr;
    TDateTime first = EncodeDate(2026, 3, 1);
    TDateTime last = EncodeDate(2026, 3, 31);
};

class FakePeriod : public IRefektaPeriod {
public:
    explicit FakePeriod(std::shared_ptr<PeriodState> state)
        : m_state(std::move(state))
    {
    }
    void setConnection(TADOConnection* c) override { m_state->connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return m_state->first; }
    TDateTime lastDay() const override { return m_state->last; }
    QString description() const override { return QStringLiteral("březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->first); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->last); }
    bool selectPeriod(bool) override { return false; }

private:
    std::shared_ptr<PeriodState> m_state;
};

// The user's row restrictions by table, as the test sets them.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QMap<QString, QString> restrictions;
    QString getTableRestrictionFilter(const QString& tableName) const override { return restrictions.value(tableName); }
};

class TestModule : public TMainDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        SetClock([] { return TestNow; });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory(
            [state = period](const QString&, const QString&) { return std::make_unique<FakePeriod>(state); });
    }
    ~Fixture()
    {
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    // The module over a fresh database of the engine with the tables the
    // frames read; null (skipped) when the engine is absent.
    TestModule* open(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        const TGContainerPtr structure = frameTables();
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        return module.get();
    }

    static TGContainerPtr frameTables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            if (!kept.contains(tables->currentNames(i)))
                dropped << tables->currentNames(i);
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    TADOConnection& data() { return *module->Connection; }
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // The first column of the rows of a statement, trimmed.
    QStringList column(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields()[0]->AsString().trimmed();
        q.Close();
        return values;
    }
    // The key column of the rows a look-up dataset holds, in its order.
    static QStringList keys(TCustomADODataSet& ds, const QString& field)
    {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).AsString().trimmed();
        ds.First();
        return values;
    }
    // The date literal of the connected engine.
    QString day(int y, int m, int d) const { return module->dateToSQLConst(EncodeDate(y, m, d), false); }

    std::shared_ptr<PeriodState> period = std::make_shared<PeriodState>();
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

inline QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace pltest
