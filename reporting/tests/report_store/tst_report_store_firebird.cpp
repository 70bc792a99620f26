// The report rows and their keys on the Firebird test database: the
// upserts, the bound statement form and the foreign keys the model relies on.
#include "ReportFirebirdFixture.h"

#include "database/ContainerText.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportStore.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;
using namespace reportfbtest;

// The single test slot works step by step on one set of rows: the category, report, settings and
// favourite stored early on are what the key checks at its end rename and delete. Moving or
// dropping a step changes what the later counts find.
class TestReportStoreFirebird : public QObject, FirebirdReportFixture {
    Q_OBJECT

    QVariant scalar(const QString& sql)
    {
        // Gives the first field of the first row. With no row the result is an invalid QVariant,
        // which toInt() reads as 0 and toString() as an empty text, so a missing row fails a
        // comparison instead of crashing.
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().setText(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    int count(const QString& table, const QString& where)
    {
        // The condition is pasted in after AND, so it must not be empty, and one with a top-level
        // OR would need its own parentheses. Pass '1 = 1' to count all the application's rows.
        return scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE applicationID = 'REFEKTA' AND %2").arg(table, where))
            .toInt();
    }
    void exec(const QString& sql) { module->Connection->Execute(sql); }

private Q_SLOTS:
    void initTestCase()
    {
        // The store works on the module's connection: the Firebird one, under
        // the client's application, whose rows the database holds.
        if (!openFirebird(__FILE__, __LINE__))
            return;
        // The category, settings and favourite rows below carry EVA as their user, so her row goes
        // in first.
        exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, GAdmin) VALUES "
                            "('REFEKTA', 'EVA', 1, 0)"));
    }
    void cleanupTestCase() { closeFirebird(); }

    void upsertsBoundStatementAndKeys()
    {
        // initTestCase returns early when the database does not open. The slot therefore tests
        // module itself and ends as skipped, not as failed.
        if (!module)
            QSKIP("no Firebird server");
        TCategoryRecord category;
        category.name = QStringLiteral("Obedy");
        category.title = QStringLiteral("Obědy");
        category.ownerName = QStringLiteral("EVA");
        TGContainerPtr categoryContents
            = ReadContainerText(QStringLiteral("ContainerType = \"RM_CATEGORY\""), QStringLiteral("t"));
        // The record takes a plain pointer; categoryContents keeps the container and has to
        // outlive both store calls.
        category.contents = categoryContents.get();
        ReportStore::storeCategoryRow(category);
        category.title = QStringLiteral("Jiný");
        category.isPublic = true;
        ReportStore::storeCategoryRow(category);
        // Two stores under one name must leave a single row that holds the second call's title and
        // public flag, so the second store was an update.
        QCOMPARE(count(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName = 'Obedy'")), 1);
        QCOMPARE(scalar("SELECT TRIM(CategoryTitle) FROM SYS_RMRC WHERE CategoryName = 'Obedy'").toString(),
            QStringLiteral("Obědy"));
        QCOMPARE(scalar("SELECT GPublic FROM SYS_RMRC WHERE CategoryName = 'Obedy'").toInt(), 1);

        TGContainerPtr contents
            = ReadContainerText(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = "
                                               "\"COLUMNAL\" ReportCCF [ ID { TypeOfReportItem = 0 } ]"),
                QStringLiteral("t"));
        TReportRecord report;
        report.categoryName = QStringLiteral("Obedy");
        report.name = QStringLiteral("R");
        report.title = QStringLiteral("R");
        report.ownerName = QStringLiteral("EVA");
        report.contents = contents.get();
        ReportStore::storeReportRow(report);
        report.modified = true;
        ReportStore::storeReportRow(report);
        QCOMPARE(count(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName = 'R'")), 1);
        auto row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("R"), true, "T.op");
        TGContainerPtr back = TGConfigurationContainer::Create();
        QVERIFY(ReportStore::loadReportContents(*row, *back, QStringLiteral("TReport.reloadFromDataSet")));
        // Both containers are compared as text, which shows that the definition comes back from
        // the row unchanged.
        QCOMPARE(WriteContainerText(*back), WriteContainerText(*contents));
        QVERIFY(row->FieldByName(QStringLiteral("GModified")).AsBoolean());

        // The apostrophe would end a quoted literal if the title were pasted into the statement;
        // as a bound value it arrives as part of the text.
        module->ExecuteSQL(QStringLiteral("UPDATE SYS_RMRC SET CategoryTitle = :title WHERE applicationID = :app"
                                          " AND CategoryName = :name"),
            { { "title", QStringLiteral("O'Neil") }, { "app", Refekta }, { "name", QStringLiteral("Obedy") } },
            QStringLiteral("Manažer sestav"), true);
        QCOMPARE(scalar("SELECT TRIM(CategoryTitle) FROM SYS_RMRC WHERE CategoryName = 'Obedy'").toString(),
            QStringLiteral("O'Neil"));

        TGContainerPtr settings = ReadContainerText(QStringLiteral("PrintOnlySums = true"), QStringLiteral("t"));
        ReportStore::storeCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *settings);
        exec(QStringLiteral("INSERT INTO SYS_RMFL (applicationID, UserName, ManagerNumber, ListName, GPublic) "
                            "VALUES ('REFEKTA', 'EVA', 0, 'Moje', 0)"));
        exec(QStringLiteral("INSERT INTO SYS_RMFR (applicationID, UserName, ManagerNumber, ListName, "
                            "FavouriteReportName, CategoryName, ReportName) VALUES ('REFEKTA', 'EVA', 0, 'Moje', "
                            "'Obl', 'Obedy', 'R')"));
        // Renaming the key in the category row alone must carry the report, settings and favourite
        // rows along. The three counts look for them under the new name.
        exec(QStringLiteral("UPDATE SYS_RMRC SET CategoryName = 'Jidla' WHERE CategoryName = 'Obedy'"));
        QCOMPARE(count(QStringLiteral("SYS_RMRE"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        QCOMPARE(count(QStringLiteral("SYS_RMCS"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        QCOMPARE(count(QStringLiteral("SYS_RMFR"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        // Deleting is not passed on the way renaming is: while rows still refer to the category,
        // the database has to raise.
        bool refused = false;
        try {
            exec(QStringLiteral("DELETE FROM SYS_RMRC WHERE CategoryName = 'Jidla'"));
        } catch (const std::exception&) {
            refused = true;
        }
        QVERIFY(refused);
        // Deleting the report takes the favourite that points to it, while the favourite list
        // itself stays, hence 0 and 1.
        exec(QStringLiteral("DELETE FROM SYS_RMRE WHERE CategoryName = 'Jidla'"));
        QCOMPARE(count(QStringLiteral("SYS_RMFR"), QStringLiteral("1 = 1")), 0);
        QCOMPARE(count(QStringLiteral("SYS_RMFL"), QStringLiteral("1 = 1")), 1);
    }
};

// The class has Q_OBJECT inside a .cpp, so the generated .moc has to be included here, after the
// class.
QTEST_MAIN(TestReportStoreFirebird)
#include "tst_report_store_firebird.moc"
