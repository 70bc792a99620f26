/*
 * Builds the surroundings in which the accounting windows run during a test. The constructor of
 * Program sets the process-wide hooks: application, program type, clock and period factory. After
 * it, open() creates the database, points the configured connection at it, creates the data module
 * and swaps its security object for one that the case can steer. A case therefore calls open()
 * first and uses c(), scalar() and rows() after it returned true. The destructor drops the module
 * before it takes the hooks back.
 */
#pragma once

// The client's main data module over the seeded canteen database, with
// every right but those a case takes away, a scripted dialog service, a
// fixed today and the period of March 2024, for the accounting windows.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QtTest>

#include <memory>

namespace accuitest {

using namespace refektatest;

// Lies inside the default gPeriodMonth; the clock set by Program reports 10:00 on this day.
inline const QDate kToday(2024, 3, 20);
// The current period's month; a case may move it.
inline QDate gPeriodMonth(2024, 3, 1);

// The bounds are computed from gPeriodMonth at each call, so moving the month also changes period
// objects that already exist. The period counts as loaded and open whatever is called on it.
class FakePeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection* c) override { m_connection = c; }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDateTime(gPeriodMonth); }
    // One month on and one day back gives the last day for any length of month: 2024-03-01 becomes
    // 2024-04-01 and then 2024-03-31. This relies on gPeriodMonth being the first of a month.
    TDateTime lastDay() const override { return EncodeDateTime(gPeriodMonth.addMonths(1).addDays(-1)); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Needs setConnection() beforehand, because the connection is dereferenced here to write the
    // constant.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, firstDay()); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_connection, false, lastDay()); }
    bool selectPeriod(bool) override { return false; }

private:
    TADOConnection* m_connection = nullptr;
};

// Every right but those the case takes away.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Tables whose right of that kind is refused. Each check reads the lists afresh, so a case may
    // change them after open().
    QStringList noRead, noEdit, noInsert, noDelete;
    // The user's access groups as a condition on PristupovaSkupinaOsob; empty: not restricted.
    QString accessGroups;

    static bool in(const QStringList& l, const QString& t) { return l.contains(t, Qt::CaseInsensitive); }
    bool getRightTableRead(const QString& t) const override { return !in(noRead, t); }
    bool getRightTableEdit(const QString& t) const override { return !in(noEdit, t); }
    bool getRightTableInsert(const QString& t) const override { return !in(noInsert, t); }
    bool getRightTableDelete(const QString& t) const override { return !in(noDelete, t); }
    bool getRightDataSetRead(const TCustomADODataSet&) const override { return true; }
    bool getRightTFieldRead(const TField*) const override { return true; }
    bool getRightTFieldEdit(const TField*) const override { return true; }
    bool getRightTableFieldRead(const QString&, const QString&) const override { return true; }
    bool getRightTableFieldEdit(const QString&, const QString&) const override { return true; }
    bool getCustomRight(const QString&) const override { return true; }
    QString getDataSetRestrictionFilter(const TCustomADODataSet&) const override { return {}; }
    QString getTableRestrictionFilter(const QString& t) const override
    {
        // An empty result means no condition, which is what every other table gets.
        return t.compare(QLatin1String("PristupovaSkupinaOsob"), Qt::CaseInsensitive) == 0 ? accessGroups : QString();
    }
    void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet&) const override { }
};

struct Program : dmtest::Fixture {
    Program()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetClock([] { return QDateTime(kToday, QTime(10, 0)); });
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
    }
    // The module goes first, while the hooks it was created under are still set and the canteen
    // database still exists. The month is put back because it is a global that the next case would
    // inherit.
    ~Program()
    {
        module.reset();
        gPeriodMonth = QDate(2024, 3, 1);
        SetRefektaPeriodFactory(nullptr);
        SetClock(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }
    // False means that there is no database or that the module did not connect; in the second case
    // the test is already marked as failed. The pointer security and the container ccf are then
    // still null.
    bool open(Engine engine = Engine::SQLite)
    {
        canteen = std::make_unique<TCanteenFixture>(engine);
        db = canteen->createOrSkip(__FILE__, __LINE__);
        if (!db)
            return false;
        SetDialogService(dialogs);
        // The main container is moved to the \Database context for this call and back to the root
        // right after it, since later readers use the same container.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // SQLite is given as the path cut out of the Data Source part of the connection string;
        // another engine takes the whole string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(
                ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(canteen->database().connectionString());
        }
        // The class registration installs the program's period; the cases
        // run on the fixed one.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
        // The module connects while it is being created, so the parameters above have to be
        // complete by now.
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return false;
        }
        // The replacement takes its connection, structure and user settings from the old object,
        // so it is built before the assignment below replaces that one.
        TSecurity& old = *module->security;
        auto fake = std::make_unique<FakeSecurity>(old.connection, old.structure, old.userSettingCCF);
        fake->userName = QStringLiteral("EVA");
        security = fake.get();
        module->security = std::move(fake);
        ccf = TGConfigurationContainer::Create();
        return true;
    }
    TADOConnection& c() { return *module->Connection; }
    // Values go to the parameters p0, p1 and so on in list order. The result is the first column
    // of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // Each row's columns joined by '|', dates as ISO days, empty for NULL.
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (TField* f : q.Fields()) {
                const QVariant v = f->Value();
                if (f->IsNull())
                    cells << QString();
                else if (v.typeId() == QMetaType::QDateTime)
                    cells << v.toDateTime().date().toString(Qt::ISODate);
                else
                    cells << f->AsString();
            }
            // A row of 5, NULL and 2024-03-05 12:00 becomes "5||2024-03-05": the time of day is
            // dropped.
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    // Declared before the module, so it is destroyed after it.
    std::unique_ptr<TCanteenFixture> canteen;
    TADOConnection* db = nullptr;
    std::unique_ptr<TMainDataModule> module;
    // Not owned: the object belongs to the module and is gone once the module is reset.
    FakeSecurity* security = nullptr;
    TGContainerPtr ccf;
};

} // namespace accuitest
