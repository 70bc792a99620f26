/*
 * Gives a case a connected TMainDataModule over a SQLite canteen database and reads back the rows
 * the lists store. The constructor sets process-wide state (application ID, program type, clock),
 * open() adds the database, the class registrations and the module, and the destructor clears the
 * global hooks again. A case calls open() first and returns when it gives null. The row writers
 * and readers all go through db, so they need a successful open().
 */
#pragma once

// The client's main data module over a seeded canteen database, with the
// accounting registered, a clock the case sets, and readers of the periods
// and log rows the lists leave.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/accounting/VelPeriod.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ClassRegistry.h"
#include "frame/ScriptingInterface.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace periodtest {

using namespace refektatest;

class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        setToday(QDate(2024, 6, 15));
    }
    ~Fixture()
    {
        // The members would be destroyed only after this body, so the module is released by hand
        // while the clock, period factory and services are still set.
        module.reset();
        SetClock(nullptr);
        SetRefektaPeriodFactory(nullptr);
        SetPeriodServices({});
        UnregisterPeriodBrowserClass(QStringLiteral("TRefektaPeriodBrowser"));
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }
    static void setToday(const QDate& day)
    {
        // The day is captured by value and the time is fixed at 10:00, so the clock stands still.
        // The last call wins, which lets a case change the day after open().
        SetClock([day] { return QDateTime(day, QTime(10, 0)); });
    }
    // The module over a fresh canteen database without periods; null when
    // the engine is absent.
    TMainDataModule* open()
    {
        canteen = std::make_unique<TCanteenFixture>(Engine::SQLite);
        db = canteen->createOrSkip(__FILE__, __LINE__);
        if (!db)
            return nullptr;
        // Cases compare the whole content of Obdobi, so any seeded period would spoil the expected
        // lists.
        db->Execute(QStringLiteral("DELETE FROM Obdobi"));
        registerAccountingClasses(registry);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The container keeps a current context; it goes back to the root here after the
        // parameters took the \Database one.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // The module connects by itself to the path that db already uses, so rows written through
        // either connection reach the same database.
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            // qFail records the failure but does not leave the function, hence the null that makes
            // the case return.
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return nullptr;
        }
        return module.get();
    }
    // A period row of REFEKTA (or another application); no end when last is null.
    void period(const QDate& first, const QDate& last, const QString& popis, int closed,
        const QString& app = QStringLiteral("REFEKTA"))
    {
        // An invalid last day is bound as an empty QVariant, which stores NULL in konecObdobi.
        db->Execute(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, konecObdobi, popis, Uzavreno) "
                                   "VALUES (?, ?, ?, ?, ?)"),
            { app, db->bindValue(first), last.isValid() ? db->bindValue(last) : QVariant(), popis, closed });
    }
    void month(int year, int month, int closed)
    {
        const QDate first(year, month, 1);
        // The last day is the day before the next month's first: month(2024, 2, 0) stores
        // 2024-02-01 to 2024-02-29 with the text "2/2024".
        period(first, first.addMonths(1).addDays(-1), QStringLiteral("%1/%2").arg(month).arg(year), closed);
    }
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(db);
        q.SQL().setText(sql);
        q.Open();
        // Gives the first column of the first row; a query without rows gives an invalid QVariant
        // instead of an error.
        return q.Eof() ? QVariant() : q.Fields().Fields(0)->Value();
    }
    // "yyyy-mm-dd|yyyy-mm-dd|popis|flag" of REFEKTA's periods in order.
    QStringList periods()
    {
        TADOQuery q;
        q.setConnection(db);
        q.SQL().setText(QStringLiteral("SELECT pocatekObdobi, konecObdobi, popis, Uzavreno FROM Obdobi WHERE aplikace "
                                       "= 'REFEKTA' ORDER BY pocatekObdobi"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            const TField* end = q.Fields().Fields(1);
            // An open-ended period leaves its second part empty, as in "2019-03-01||text|0".
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.Fields().Fields(0)->Value().toDateTime().date().toString(Qt::ISODate),
                           end->IsNull() ? QString() : end->Value().toDateTime().date().toString(Qt::ISODate),
                           q.Fields().Fields(2)->AsString(), q.Fields().Fields(3)->AsString());
        }
        return out;
    }
    // The log rows of the category "Období".
    QStringList logRows()
    {
        TADOQuery q;
        q.setConnection(db);
        // The second sort column keeps rows with an equal time stamp in a fixed order.
        q.SQL().setText(
            QStringLiteral("SELECT GDecription FROM SYS_LOG WHERE GCategory = 'Období' ORDER BY GTimeStamp, "
                           "GTimeStampAddValue"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields().Fields(0)->AsString().trimmed();
        return out;
    }
    // The logged user loses the administrator's rights and keeps on Obdobi
    // only the rights named.
    void restrictRights(bool edit, bool insert)
    {
        TSecurity* sec = module->security.get();
        sec->admin = false;
        TGContainerPtr table = TGConfigurationContainer::Create();
        table->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        table->currentSetBoolean(QStringLiteral("__EDIT__"), edit, true);
        table->currentSetBoolean(QStringLiteral("__INSERT__"), insert, true);
        // The container is moved into the rights, so table must not be used afterwards. A case
        // that calls this twice deletes the OBDOBI item in between.
        sec->DBRightsCCF->currentAddItem(QStringLiteral("OBDOBI"), std::move(table));
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    TFrameClassRegistry registry;
    std::unique_ptr<TCanteenFixture> canteen;
    // Borrowed from canteen and not deleted here; null until open() succeeds.
    TADOConnection* db = nullptr;
    // Declared last, so it would be destroyed before the canteen and the registry even without the
    // explicit reset.
    std::unique_ptr<TMainDataModule> module;
};

} // namespace periodtest
