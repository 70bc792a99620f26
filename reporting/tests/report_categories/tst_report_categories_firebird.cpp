// A category's query opened for its fields on the Firebird test database.
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "reporting/ReportModel.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure { }
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

} // namespace

class TestReportCategoriesFirebird : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> f;
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
    std::unique_ptr<TADOConnection> firebird;

private Q_SLOTS:
    void initTestCase()
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(refektatest::Engine::Firebird);
        if (!db->createOrSkip(__FILE__, __LINE__))
            return;
        f = std::make_unique<Fixture>();
        f->makeDatabaseFrom(Structure);
        f->useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        // The module's own connection stays alive beside it (its security
        // object refers to it) and comes back before the module goes.
        firebird = db->openAnother();
        std::swap(module->Connection, firebird);
        TAbstractDataModule::setApplicationID(QStringLiteral("REFEKTA"));
        module->Connection->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES ('1', 'Nová', 'Eva')"));
    }
    void cleanupTestCase()
    {
        if (module && firebird)
            std::swap(module->Connection, firebird);
        firebird.reset();
        module.reset();
        f.reset();
        db.reset();
    }

    void openQueryForEdit()
    {
        if (!module)
            QSKIP("no Firebird server");
        auto manager = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        TReportCategory* c = TReportCategory::CreateCustom(manager.get(), false, false, "Osoby", "Osoby", "¤", false,
            nullptr,
            QStringLiteral("select RC, Prijmeni || ' ' || Jmeno as Cele from Osoba where RC = :Osoba_RC order by "
                           "Prijmeni"));
        TGContainerPtr vars = ReadContainerText(QStringLiteral("Osoba_RC = \"1\""), QStringLiteral("t"));
        c->openQueryForEdit(vars.get());
        QVERIFY(f->dialogs->messages.isEmpty());
        QVERIFY(c->query()->Active());
        QVERIFY(c->query()->IsEmpty());
        QCOMPARE(c->query()->GetFieldNames().size(), 2);
        QVERIFY(!c->query()->SQL().Text().contains(QStringLiteral("order by"), Qt::CaseInsensitive));

        TReportCategory* bad = TReportCategory::CreateCustom(
            manager.get(), false, false, "Spatna", "Špatná", "¤", false, nullptr, QStringLiteral("delete from Osoba"));
        bad->openQueryForEdit(nullptr);
        QVERIFY(!bad->query()->Active());
        QCOMPARE(f->dialogs->messages.size(), 1);
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().setText(QStringLiteral("SELECT COUNT(*) FROM Osoba"));
        q.Open();
        QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    }
};

QTEST_MAIN(TestReportCategoriesFirebird)
#include "tst_report_categories_firebird.moc"
