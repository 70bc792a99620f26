/*
 * Gives the tests of the payment code lists a working client data module. Fixture sets the
 * process-wide hooks in its constructor; open() prepares the database with the caller's seed,
 * points the configured connection at it and creates the module. Afterwards query() and scalar()
 * read through that module's connection. Two free helpers serve the cases: errorOf() turns an
 * exception into text, and choose() builds the scripted answer to a look-up dialog.
 */
#pragma once

// The client's data module over a copy of one fresh SQLite database with
// the rows a test seeds, for the lists and forms of the payment code lists.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "frame/LookBrws.h"
#include "frame/VelAboutDialog.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace banktest {

// The month is fixed and its SQL constants are written out, so no connection is needed; the text
// form suits SQLite, the engine that open() uses.
class FakePeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return EncodeDate(2024, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2024, 3, 31); }
    QString description() const override { return QStringLiteral("březen 2024"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return QStringLiteral("'2024-03-01 00:00:00'"); }
    QString lastDaySQLConst() const override { return QStringLiteral("'2024-03-31 00:00:00'"); }
    bool selectPeriod(bool) override { return false; }
};

class TestModule : public TMainDataModule { };

// Gives the message of a std::exception thrown by f, or "none" when f returns normally; anything
// thrown of another type passes through.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

// The client's data module over a copy of one fresh SQLite database.
class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
    }
    // The module is destroyed while the period factory and program type are still set; db, being a
    // member, outlives it.
    ~Fixture()
    {
        SetUrlOpener({});
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // Null means that no database was prepared or the module did not connect, and the caller has
    // to stop there.
    TestModule* open(const std::function<void(TADOConnection&)>& seed, const QString& name)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(refektatest::Engine::SQLite);
        if (!db->createPreparedOrSkip(__FILE__, __LINE__, name, seed))
            return nullptr;
        SetDialogService(dialogs);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        ccf = TGConfigurationContainer::Create();
        return module.get();
    }

    TADOConnection& data() { return *module->Connection; }
    // The query comes back open. The caller owns it and has to release it before the module, whose
    // connection it uses.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>(QStringLiteral("Q"));
        q->setConnection(&data());
        q->SQL().setText(sql);
        q->Open();
        return q;
    }
    QString scalar(const QString& sql)
    {
        auto q = query(sql);
        // The dash tells a result without rows from an empty text.
        return q->IsEmpty() ? QStringLiteral("-") : q->Fields()[0]->AsString();
    }

    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
    TGContainerPtr ccf;
};

// The look-up browser answered by choosing the row whose field holds value.
TScriptedDialogService::DialogAnswer choose(QStringList& captions, const QString& field, const QVariant& value)
{
    // The captions list is held by reference and must outlive the answer; field and value are
    // copied.
    return [&captions, field, value](QDialog* d) {
        captions << d->windowTitle();
        auto* b = qobject_cast<TLookUpClientServerBrowser*>(d);
        // A dialog of another class, or one without the wanted row, is cancelled. Its caption is
        // recorded by then, so the case can still see what was opened.
        if (!b || !b->mainDataSet()->Locate(field, value))
            return int(mrCancel);
        b->A_OKExecute();
        return int(mrOk);
    };
}

} // namespace banktest
