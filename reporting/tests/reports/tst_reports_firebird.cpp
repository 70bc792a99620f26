// A report's query composed for printing on the Firebird test database.
#include "reporting/tests/report_store/ReportFirebirdFixture.h"

#include "database/ContainerText.h"
#include "frame/ADModule.h"
#include "frame/OrdGrpSet.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportModel.h"

#include <QtTest>

using namespace dmtest;
using namespace dbapptest;
using namespace reportfbtest;

namespace {

// Makes a named setting current with the given field list. Both later calls address the setting by
// name, so it has to be created first. Grouping and ordering settings share one type, which lets
// the test use this for both.
void useSetting(TOrderAndGroupingSettings* s, const QString& name, const QString& fields)
{
    s->createSetting(name);
    s->storeOrderSettingToCCF(name, fields);
    s->setCurrentSetting(name);
}

// Reads one field from every row in row order and leaves the cursor behind the last row. An empty
// result gives an empty list. Values are trimmed so that padding does not enter the comparisons.
QStringList column(TCustomADODataSet* ds, const QString& field)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(field).AsString().trimmed();
    return out;
}

} // namespace

// QObject stands first among the bases because moc requires it.
class TestReportsFirebird : public QObject, FirebirdReportFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failed opening ends only the filling; composedForPrinting looks at module itself and
        // skips when it is null.
        if (!openFirebird(__FILE__, __LINE__))
            return;
        // One row a statement: Firebird takes no list of rows.
        for (const QVariantList& row : { QVariantList { "1", "Nová", "Eva" }, QVariantList { "2", "Adámek", "Petr" },
                 QVariantList { "3", "Nová", "Alena" }, QVariantList { "4", "Adámek", "Jan" } })
            module->Connection->Execute(
                QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, ?, ?)"), row);
    }
    void cleanupTestCase() { closeFirebird(); }

    void composedForPrinting()
    {
        if (!module)
            QSKIP("no Firebird server");
        auto manager = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        // The text brings its own order by RC, which the settings replace further down, and the
        // parameter :Vynech, which the variables fill.
        TReportCategory* c
            = TReportCategory::CreateCustom(manager.get(), false, false, "Osoby", "Osoby", "¤", false, nullptr,
                QStringLiteral("select RC, Prijmeni, Prijmeni || ' ' || Jmeno as Cele from Osoba where RC <> :Vynech "
                               "order by RC"));
        c->storeToDatabase();
        TReport* r = TReport::CreateCustom(ReportClassOf(), c, false, false, "COLUMNAL", "Seznam", "Seznam", "¤", false,
            false, QString(), false, QString(), nullptr);
        // Leaves out row 4, Adámek Jan, so that rows 1, 2 and 3 remain.
        TGContainerPtr vars = ReadContainerText(QStringLiteral("Vynech = \"4\""), QStringLiteral("t"));
        c->openQueryForEdit(vars.get());
        manager->setCurrentCategoyAndReport(c, r);

        // The text's own order.
        r->openQueryForPrint(vars.get());
        QCOMPARE(column(c->query(), QStringLiteral("RC")), (QStringList { "1", "2", "3" }));

        // Grouping on the surname before ordering on the whole name.
        useSetting(manager->currentGoupingSettings(), QStringLiteral("Příjmení"), QStringLiteral("Prijmeni desc"));
        useSetting(manager->currentOrderSettings(), QStringLiteral("Jméno"), QStringLiteral("Cele"));
        r->openQueryForPrint(vars.get());
        // The value has taken the place of :Vynech as a quoted literal, and order by RC has given
        // way to the grouping field followed by the ordering field. Simplifying folds runs of
        // white space, so layout does not matter.
        QCOMPARE(c->query()->SQL().Text().simplified(),
            QStringLiteral("select RC, Prijmeni, Prijmeni || ' ' || Jmeno as Cele from Osoba where ( RC <> '4' ) "
                           "order by Prijmeni desc, Cele"));
        // Descending surnames put Nová before Adámek; within Nová the ascending Cele puts Alena,
        // row 3, before Eva, row 1.
        QCOMPARE(column(c->query(), QStringLiteral("Cele")), (QStringList { "Nová Alena", "Nová Eva", "Adámek Petr" }));

        // A missing variable raises.
        QVERIFY_THROWS_EXCEPTION(std::exception, r->openQueryForPrint(nullptr));
        manager->setCurrentCategoyAndReport(nullptr, nullptr);
    }
};

QTEST_MAIN(TestReportsFirebird)
#include "tst_reports_firebird.moc"
