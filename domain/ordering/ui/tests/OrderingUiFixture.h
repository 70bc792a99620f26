#pragma once

// The client's main data module over a seeded canteen database (SQLite),
// with the ordering windows registered, scripted dialogs, a security object
// the case may replace, and readers of the rows the windows leave.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/ordering/ui/OrderingClasses.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QSet>

#include <functional>
#include <memory>

namespace orderinguitest {

using namespace refektatest;

// Rights refused by name ("TABLE" for a table's edit right, "TABLE.FIELD"
// for a field's), everything else as the administrator has it.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QSet<QString> refusedTableEdit, refusedFieldEdit;
    bool getRightTableEdit(const QString& table) const override
    {
        return !refusedTableEdit.contains(table.toUpper()) && TSecurity::getRightTableEdit(table);
    }
    bool getRightFieldEdit(const QString& table, const QString& field) const override
    {
        return !refusedFieldEdit.contains((table + QLatin1Char('.') + field).toUpper())
            && TSecurity::getRightFieldEdit(table, field);
    }
    bool getRightTableFieldEdit(const QString& table, const QString& field) const override
    {
        return !refusedFieldEdit.contains((table + QLatin1Char('.') + field).toUpper())
            && TSecurity::getRightTableFieldEdit(table, field);
    }
};

class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::unique_ptr<IRefektaPeriod>(); });
    }
    ~Fixture()
    {
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // The module over a fresh canteen database; seed runs before the module
    // connects. Null when the engine is absent.
    TMainDataModule* open(const std::function<void(TCanteenFixture&)>& seed = {})
    {
        canteen = std::make_unique<TCanteenFixture>(Engine::SQLite);
        db = canteen->createOrSkip(__FILE__, __LINE__);
        if (!db)
            return nullptr;
        if (seed)
            seed(*canteen);
        registerOrderingClasses(registry);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        params->SetMDBDatabasePath(
            ConnectionStringValue(canteen->database().connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection || !module->Connection->Connected()) {
            QTest::qFail("the main data module did not connect", __FILE__, __LINE__);
            return nullptr;
        }
        ccf = TGConfigurationContainer::Create();
        return module.get();
    }

    // Replaces the module's security by a fake with every right.
    FakeSecurity* fakeSecurity()
    {
        std::unique_ptr<TSecurity> own = std::move(module->security);
        auto fake = std::make_unique<FakeSecurity>(module->Connection.get(), own->structure, own->userSettingCCF);
        fake->admin = true;
        FakeSecurity* raw = fake.get();
        module->security = std::move(fake);
        m_oldSecurity = std::move(own);
        return raw;
    }

    TADOConnection& data() { return *module->Connection; }
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(&data());
        q->SQL().setText(sql);
        q->Open();
        return q;
    }
    QVariant scalar(const QString& sql)
    {
        auto q = query(sql);
        return q->Eof() ? QVariant() : q->Fields().Fields(0)->Value();
    }
    QString text(const QString& sql)
    {
        const QVariant v = scalar(sql);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // The values of the dataset's field, row by row from the first.
    static QStringList column(TCustomADODataSet* ds, const QString& field)
    {
        QStringList out;
        const TBookmark at = ds->GetBookmark();
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(field).AsString();
        ds->GotoBookmark(at);
        return out;
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    TFrameClassRegistry registry;
    std::unique_ptr<TCanteenFixture> canteen;
    TADOConnection* db = nullptr;
    std::unique_ptr<TMainDataModule> module;
    TGContainerPtr ccf;

private:
    std::unique_ptr<TSecurity> m_oldSecurity;
};

} // namespace orderinguitest
