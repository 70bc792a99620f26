// A category's query opened for its fields on the Firebird test database.
#include "reporting/tests/report_store/ReportFirebirdFixture.h"

#include "database/ContainerText.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "reporting/ReportModel.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;
using namespace reportfbtest;

class TestReportCategoriesFirebird : public QObject, FirebirdReportFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the test. A failed open returns early without the row, and
    // openQueryForEdit() then skips itself on a null module, so a machine without a server reports
    // a skip and not a failure.
    void initTestCase()
    {
        if (!openFirebird(__FILE__, __LINE__))
            return;
        // This single row gives both later checks their meaning: the opened query is empty
        // although the table is not, and a count of 1 proves that the delete never ran.
        module->Connection->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES ('1', 'Nová', 'Eva')"));
    }
    void cleanupTestCase() { closeFirebird(); }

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
        // Osoba_RC = "1" matches the stored row, yet the result must be empty: only the field list
        // is wanted.
        c->openQueryForEdit(vars.get());
        QVERIFY(f->dialogs->messages.isEmpty());
        QVERIFY(c->query()->Active());
        QVERIFY(c->query()->IsEmpty());
        // RC and the alias Cele; the concatenation counts as one field.
        QCOMPARE(c->query()->GetFieldNames().size(), 2);
        QVERIFY(!c->query()->SQL().Text().contains(QStringLiteral("order by"), Qt::CaseInsensitive));

        TReportCategory* bad = TReportCategory::CreateCustom(
            manager.get(), false, false, "Spatna", "Špatná", "¤", false, nullptr, QStringLiteral("delete from Osoba"));
        // A statement that is no select leaves the query inactive and gives one message instead of
        // an exception.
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
