/*
 * Checks how the report manager's categories, reports and settings are stored as database rows and
 * carried to and from exchange files. Each test function, and each of its data rows, gets its own
 * Program, which sets up a database, a data module on it and the user EVA. Most cases write
 * through ReportStore and read back with plain SQL or the store's own loaders, so that a write and
 * its reading are checked against each other. Containers are compared as written text. The
 * exchange cases compare with golden containers and use temporary directories, and answers to
 * questions come from the fixture's recorded dialogs.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "database/DatabaseCreator.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportExchange.h"
#include "reporting/ReportStore.h"

#include <QFile>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Only OSOBA is declared here; the SYS_ tables that the cases query are not part of this text and
// have to come with the making of the database.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  OSOBA {
    Title = "Osoby"
    Number = 1
    Fields [
      ID { Type = "INTEGER" Title = "Číslo" Primary = true Required = true }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Owner of the rows written by Program's helpers. It differs from EVA, so a case can see an update
// change the owner, or a load under the other name find nothing.
const QString Owner = QStringLiteral("¤");

// Builds both the inputs and the golden values. As a golden text is parsed and written again
// before it is compared, its indentation and line breaks play no part in the result.
TGContainerPtr ccfOf(const QString& text)
{
    return ReadContainerText(text, QStringLiteral("test"));
}

// Comparing written text covers nested elements and their order in one step, and a failing
// comparison shows both texts.
QString textOf(const TGConfigurationContainer& ccf)
{
    return WriteContainerText(ccf);
}

// Turns a failure into text: the message of the exception, or "none" when f returns normally.
// Callers compare either the exact message or just that it is not "none". Something thrown that is
// neither of the two caught types passes through to the test runner.
QString failureOf(const std::function<void()>& f)
{
    // The handler for Exception stands first so that its own message is taken; the second one
    // decodes what() as UTF-8, which keeps accented letters.
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

// A COLUMNAL report's full contents.
TGContainerPtr columnalContents()
{
    // The square brackets make ReportCCF an unsorted container, so Jmeno stays before ID. In
    // braces the elements would be sorted by name and the order of the columns would be lost.
    return ccfOf(QStringLiteral(R"x(
ContainerType = "RM_REPORT"
TypeCode = "COLUMNAL"
Description = "Obědy za měsíc"
ReportCCF [
  Jmeno { TypeOfReportItem = 0 ColumnWidth = 120 }
  ID { TypeOfReportItem = 0 ColumnWidth = 40 }
  ReportTitle = "Přehled obědů"
]
)x"));
}

// A DESIGNED report with its template and the Slovak translation.
TGContainerPtr designedContents()
{
    // Template and Translations part ways in storage: the template goes to the definition column,
    // while the translation also has to be readable from the header alone. reportUpsertAndSplit
    // relies on both being here.
    return ccfOf(QStringLiteral(R"x(
ContainerType = "RM_REPORT"
TypeCode = "DESIGNED"
ReportCCF {
  Template = "<report/>"
  Translations { SK { "ţTITLE" = "Prehľad obedov" } }
}
)x"));
}

// The database and module of one case, with helpers that reach the tables by plain SQL. The order
// in the constructor matters: the database is made and put in use before the module is created,
// and the insert needs the module's connection.
struct Program {
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        // Settings, filters and favourites in the cases are stored under this user, who is active
        // and not an administrator.
        exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, GAdmin) VALUES (?, 'EVA', 1, 0)"),
            { App });
    }
    // The module goes before the fixture it works on. The order of the members gives the same
    // result, as module is declared after f; keep it so if members are added.
    ~Program() { module.reset(); }
    // Looks the connection up on each call; the reference is valid only while the module lives.
    TADOConnection& c() { return *module->Connection; }
    // Values are bound to the question marks in order, so the list must have as many entries as
    // the statement has marks.
    void exec(const QString& sql, const QVariantList& values = {}) { c().Execute(sql, values); }
    // Gives the first column of the first row; further rows are ignored, so a query should select
    // a single one. No row gives an invalid QVariant, which reads as 0 or as empty text, so a case
    // expecting such a value can't tell it from an absent row.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        // Value i goes to the parameter named p followed by i, so two values fill p0 and p1.
        for (int i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // Table and condition are put into the statement as they are, so text values in the condition
    // need their own quotes. The default condition is true for each row and keeps the WHERE clause
    // valid.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // The container of a BLOB column of the one row the query gives.
    TGContainerPtr blob(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        TGContainerPtr cc = TGConfigurationContainer::Create();
        // No row and a NULL column both give a null pointer, so check the result before using it
        // where either can happen.
        if (q.IsEmpty() || q.Fields()[0]->IsNull())
            return nullptr;
        cc->loadFromBlobField(q.Fields()[0]);
        return cc;
    }
    // Stores a category through the store itself, not by SQL. Without a title the name serves as
    // one. The manager number is left at the record's default, under which the cases then find the
    // row as manager 0.
    void category(const QString& name, const QString& title = QString(), bool fixed = false)
    {
        TCategoryRecord r;
        r.name = name;
        r.title = title.isEmpty() ? name : title;
        r.ownerName = Owner;
        r.fixed = fixed;
        TGContainerPtr contents
            = ccfOf(QStringLiteral("ContainerType = \"RM_CATEGORY\" OriginalSQLText = \"select 1\""));
        // The record holds a plain pointer and doesn't own the container, so contents has to live
        // until storeCategoryRow has returned.
        r.contents = contents.get();
        ReportStore::storeCategoryRow(r);
    }
    // The name doubles as the title, which is why a report stored here as Prehled later shows that
    // same text in ReportTitle. The caller keeps ownership of contents.
    void report(const QString& categoryName, const QString& name, const TGConfigurationContainer* contents)
    {
        TReportRecord r;
        r.categoryName = categoryName;
        r.name = name;
        r.title = name;
        r.ownerName = Owner;
        r.contents = contents;
        ReportStore::storeReportRow(r);
    }

    Fixture f;
    std::unique_ptr<TestModule> module;
};

} // namespace

// The private slots are the test functions; a slot whose name ends in _data supplies the rows for
// the slot of the same name without it.
class TestReportStore : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row too, so a row changed or a table dropped
    // by one case is met by the next only through a newly built Program.
    void init() { p = std::make_unique<Program>(); }
    void cleanup() { p.reset(); }

    // ------------------------------------------------------------ names

    void titleToName_data()
    {
        // Accented letters lose their accents one for one and keep their case, while blanks, tabs
        // and both kinds of quotes are dropped.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("Czech title") << "Přehled obědů"
                                     << "Prehledobedu";
        QTest::newRow("lower accents") << "áčďéěíóĺľńňŕřśšťůúýźžäëöü"
                                       << "acdeeiollnnrrsstuuyzzaeou";
        QTest::newRow("upper accents") << "ÁČĎÉĚÍÓĹĽŃŇŔŘŚŠŤŮÚÝŹŽÄËÖÜ"
                                       << "ACDEEIOLLNNRRSSTUUYZZAEOU";
        QTest::newRow("blanks, tab, quotes") << "a b\tc'd\"e"
                                             << "abcde";
        // Only the letters with a plain counterpart in the rows above are replaced. Letters such
        // as ß and Ø stay, and so do the slash and the bar, so a name is neither pure ASCII nor
        // fit as a file name in each case.
        QTest::newRow("other characters kept") << "ß-Ø_x/1|y"
                                               << "ß-Ø_x/1|y";
        QTest::newRow("case kept") << "Obědy OBĚDY"
                                   << "ObedyOBEDY";
        QTest::newRow("empty") << ""
                               << "";
    }
    void titleToName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        // The leading colons are needed: within the class the plain name means this slot and would
        // hide the global function.
        QCOMPARE(::titleToName(title), name);
    }

    // Setters leave no trace of a default value: empty text, false and zero either remove the
    // element or never create it, so a container holds only what differs from the defaults.
    void containerAccessors()
    {
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TReportContents r(ccf.get());
        r.setTypeCode(QStringLiteral("COLUMNAL"));
        r.setDescription(QStringLiteral("x"));
        // The description was set to "x" just before, so this call has to remove an existing
        // element, not merely skip writing one.
        r.setDescription(QString());
        r.setUseOwnSQLText(false);
        r.setOriginalSQLText(QString());
        r.setCreateDateTime(0);
        // Written text has line breaks; simplified() reduces them to single blanks before the
        // comparison.
        QCOMPARE(textOf(*ccf).simplified(), QStringLiteral("TypeCode = \"COLUMNAL\""));
        // With true the definition is created when absent, and the type code decides its kind:
        // unsorted for COLUMNAL and EXPORT, sorted for DESIGNED.
        QVERIFY(r.reportCCF(true)->isUnSortedContainer());
        r.setTypeCode(QStringLiteral("designed"));
        // The kind is chosen only on creation, so the old definition has to go before the new type
        // can show its effect. The type is given in lower case here and still counts as DESIGNED.
        ccf->currentDeleteItem(RM::ReportCCF);
        QVERIFY(!r.reportCCF(true)->isUnSortedContainer());
        r.setTypeCode(QStringLiteral("export"));
        ccf->currentDeleteItem(RM::ReportCCF);
        QVERIFY(r.reportCCF(true)->isUnSortedContainer());
        // An absent element reads as true here, so only a stored false turns the setting off.
        QVERIFY(r.usePVFromCategory());
        r.setUsePVFromCategory(false);
        QVERIFY(!r.usePVFromCategory());
        // The region part of a locale name is dropped and the language is written in capitals:
        // sk_SK gives the element SK.
        QCOMPARE(TranslationPath(QStringLiteral("sk_SK")), QStringLiteral("ReportCCF/Translations/SK"));
        r.translation(QStringLiteral("cs"), true)->currentSetString(RM::TranslatedTitle, QStringLiteral("T"), true);
        QCOMPARE(ccf->setContext(TranslationPath(QStringLiteral("cs")), false)->currentGetString(RM::TranslatedTitle),
            QStringLiteral("T"));
        // setContext moves the container's current position; without this step it would stay
        // inside the translation.
        ccf->setContext(QString(), false);

        TGContainerPtr settings = TGConfigurationContainer::Create();
        TCategorySettings s(settings.get());
        // The settings container is still empty, so these getters create what they return. They
        // create it unsorted because the order of its elements carries the order of sorting and
        // grouping.
        QVERIFY(s.orderSettings()->isUnSortedContainer());
        QVERIFY(s.groupingSettings()->isUnSortedContainer());
        QVERIFY(s.reportOrderSettings(QStringLiteral("R1"))->isUnSortedContainer());
        QVERIFY(s.reportGroupingSettings(QStringLiteral("R1"))->isUnSortedContainer());
        s.setPrintOnlySums(true);
        QVERIFY(s.printOnlySums());
        s.setPrintOnlySums(false);
        // Setting the flag to false removes the element, so the lookup gives a negative index.
        QVERIFY(settings->currentIndexOf(RM::PrintOnlySums) < 0);
    }

    // ------------------------------------------------------------ rows

    void categoryUpsert()
    {
        p->category(QStringLiteral("Obedy"), QStringLiteral("Obědy"));
        QCOMPARE(p->scalar("SELECT CategoryTitle FROM SYS_RMRC WHERE CategoryName = 'Obedy'").toString(),
            QStringLiteral("Obědy"));
        // The same name a second time updates the row. Its title stays as first inserted, while
        // owner, flags and contents take the new values.
        TCategoryRecord r;
        r.name = QStringLiteral("Obedy");
        r.title = QStringLiteral("Jiný titulek");
        r.ownerName = QStringLiteral("EVA");
        r.isPublic = true;
        TGContainerPtr contents = ccfOf(QStringLiteral("ContainerType = \"RM_CATEGORY\" Description = \"D\""));
        r.contents = contents.get();
        ReportStore::storeCategoryRow(r);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);
        // The last part is two flags put together: GPublic 1 and GSystem 0 read as "10".
        QCOMPARE(
            p->scalar("SELECT CategoryTitle || '|' || OwnerName || '|' || GPublic || GSystem FROM SYS_RMRC").toString(),
            QStringLiteral("Obědy|EVA|10"));
        QCOMPARE(textOf(*p->blob("SELECT CategoryCCF FROM SYS_RMRC")), textOf(*contents));
        QVERIFY(ReportStore::categoryRowExists(0, QStringLiteral("Obedy")));
        QVERIFY(!ReportStore::categoryRowExists(1, QStringLiteral("Obedy")));
        // Category names are told apart by case, so OBEDY is not the stored Obedy.
        QVERIFY(!ReportStore::categoryRowExists(0, QStringLiteral("OBEDY")));

        p->category(QStringLiteral("Pevna"), QString(), true);
        // The helper does pass contents, but for a fixed category they are not stored and the
        // column stays NULL.
        QVERIFY(p->scalar("SELECT CategoryCCF FROM SYS_RMRC WHERE CategoryName = 'Pevna'").isNull());
        QCOMPARE(p->scalar("SELECT GFixed FROM SYS_RMRC WHERE CategoryName = 'Pevna'").toInt(), 1);
    }

    void settingsRows()
    {
        // Settings rows refer to the category by a foreign key, so the category has to be there
        // first.
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        QVERIFY(!ReportStore::loadCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *settings));
        TCategorySettings(settings.get()).setPrintOnlySums(true);
        ReportStore::storeCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *settings);
        // The container is changed between the two stores, so that the comparison below can tell
        // an updated row from one left as it was.
        TCategorySettings(settings.get()).orderSettings()->currentSetString("Jmeno", "x", true);
        ReportStore::storeCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *settings);
        // User, manager number and category name identify the row, so the second store replaces
        // the first.
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS")), 1);
        TGContainerPtr back = TGConfigurationContainer::Create();
        QVERIFY(ReportStore::loadCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *back));
        QCOMPARE(textOf(*back), textOf(*settings));
        // A load that finds no row also empties the container it was given: back still held EVA's
        // settings, and the count that follows is 0.
        QVERIFY(!ReportStore::loadCategorySettings(Owner, 0, QStringLiteral("Obedy"), *back));
        QCOMPARE(back->currentCount(), 0);

        // The manager's own settings are kept per user and manager number, with no category.
        // ViewType goes from 2 to 1 between the stores, so reading 1 shows that the one row was
        // overwritten.
        TGContainerPtr window = ccfOf(QStringLiteral("ViewType = 2"));
        QVERIFY(!ReportStore::loadManagerSettings(QStringLiteral("EVA"), 0, *back));
        ReportStore::storeManagerSettings(QStringLiteral("EVA"), 0, *window);
        window->currentSetInteger(QStringLiteral("ViewType"), 1, true);
        ReportStore::storeManagerSettings(QStringLiteral("EVA"), 0, *window);
        QCOMPARE(p->count(QStringLiteral("SYS_RMCC")), 1);
        QVERIFY(ReportStore::loadManagerSettings(QStringLiteral("EVA"), 0, *back));
        QCOMPARE(back->currentGetInteger(QStringLiteral("ViewType")), 1);
    }

    // One contents container is spread over two columns: ContentsCCF holds the header with the
    // translations, ReportCCF the definition. Loading puts them together again, and without the
    // definition column it gives the header alone.
    void reportUpsertAndSplit()
    {
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr contents = designedContents();
        p->report(QStringLiteral("Obedy"), QStringLiteral("Prehled"), contents.get());
        TGContainerPtr header = p->blob("SELECT ContentsCCF FROM SYS_RMRE");
        QVERIFY(header);
        QCOMPARE(header->setContext(QStringLiteral("ReportCCF/Translations/SK"), false)
                     ->currentGetString(RM::TranslatedTitle),
            QStringLiteral("Prehľad obedov"));
        // The previous lookup left the position inside the translation; the next path has to start
        // from the top again.
        header->setContext(QString(), false);
        // The header keeps a ReportCCF element for the translations, but the template in it would
        // defeat reading the header without the definition.
        QVERIFY(header->setContext(RM::ReportCCF, false)->currentIndexOf(QStringLiteral("Template")) < 0);
        header->setContext(QString(), false);
        TGContainerPtr definition = p->blob("SELECT ReportCCF FROM SYS_RMRE");
        QCOMPARE(definition->currentGetString(QStringLiteral("Template")), QStringLiteral("<report/>"));

        // Header only without the definition column, the translation kept.
        auto row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("Prehled"), false, "T.op");
        TGContainerPtr back = TGConfigurationContainer::Create();
        // The false passed to openReportRow leaves the definition column out of the query, and the
        // load reports this by returning false. It is not a failure: back holds a usable header.
        QVERIFY(!ReportStore::loadReportContents(*row, *back, QStringLiteral("TReport.reloadFromDataSet")));
        TReportContents r(back.get());
        QCOMPARE(r.translation(QStringLiteral("sk"), false)->currentGetString(RM::TranslatedTitle),
            QStringLiteral("Prehľad obedov"));
        QVERIFY(r.reportCCF(false)->currentIndexOf(QStringLiteral("Template")) < 0);
        // Fully loaded with it.
        row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("Prehled"), true, "T.op");
        // The container still holds the header from the load before; the equal text below shows
        // that loading replaces old content and doesn't add to it.
        QVERIFY(ReportStore::loadReportContents(*row, *back, QStringLiteral("TReport.reloadFromDataSet")));
        QCOMPARE(textOf(*back), textOf(*contents));

        // The next store updates the row, the title as inserted.
        TReportRecord rec;
        // Category and report name match the existing row, so this is an update. The contents also
        // change type, from DESIGNED to COLUMNAL, and nothing of the old template or translation
        // may remain.
        rec.categoryName = QStringLiteral("Obedy");
        rec.name = QStringLiteral("Prehled");
        rec.title = QStringLiteral("Nový titulek");
        rec.ownerName = QStringLiteral("EVA");
        rec.modified = true;
        TGContainerPtr columnal = columnalContents();
        rec.contents = columnal.get();
        ReportStore::storeReportRow(rec);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 1);
        // The title is still the one the helper inserted, not the new one in the record; owner and
        // the modified flag did change.
        QCOMPARE(p->scalar("SELECT ReportTitle || '|' || OwnerName || '|' || GModified FROM SYS_RMRE").toString(),
            QStringLiteral("Prehled|EVA|1"));
        row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("Prehled"), true, "T.op");
        QVERIFY(ReportStore::loadReportContents(*row, *back, QStringLiteral("TReport.reloadFromDataSet")));
        QCOMPARE(textOf(*back), textOf(*columnal));
        // The unsorted kind of the definition has to survive the storing, otherwise the columns
        // would come back in alphabetical order.
        QVERIFY(TReportContents(back.get()).reportCCF(false)->isUnSortedContainer());
        QVERIFY(ReportStore::reportRowExists(0, QStringLiteral("Obedy"), QStringLiteral("Prehled")));
        QVERIFY(ReportStore::anyReportRowOfCategory(0, QStringLiteral("Obedy")));
        // Report names, too, are compared with regard to case.
        QVERIFY(!ReportStore::reportRowExists(0, QStringLiteral("Obedy"), QStringLiteral("prehled")));
    }

    void reportStoreRefusals()
    {
        p->category(QStringLiteral("Obedy"));
        // Without a type: the container's own missing-element error, no row.
        TGContainerPtr noType = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" ReportCCF { A = 1 }"));
        // The expected message is taken from an empty container asked for the same element, so the
        // case doesn't depend on its wording.
        TGContainerPtr probe = TGConfigurationContainer::Create();
        const QString missing = failureOf([&] { probe->currentGetString(RM::TypeCode); });
        // Guards the next comparison, which would also hold if neither call failed and both gave
        // "none".
        QVERIFY(missing != QStringLiteral("none"));
        QCOMPARE(failureOf([&] { p->report(QStringLiteral("Obedy"), QStringLiteral("R"), noType.get()); }), missing);
        // The type is needed before anything is posted, so the refusal leaves no row behind.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 0);
        // Without a definition: an empty ReportCCF.
        TGContainerPtr bare = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"COLUMNAL\""));
        p->report(QStringLiteral("Obedy"), QStringLiteral("R"), bare.get());
        // The column holds an empty container and not NULL, so readers get a definition with no
        // elements.
        TGContainerPtr definition = p->blob("SELECT ReportCCF FROM SYS_RMRE");
        QVERIFY(definition);
        QCOMPARE(definition->currentCount(), 0);
        // Too long a name: nothing is tried.
        const QString longName(41, QLatin1Char('x'));
        QCOMPARE(failureOf([&] { p->report(QStringLiteral("Obedy"), longName, bare.get()); }),
            QStringLiteral("Název \"%1\" je delší než 40 znaků!").arg(longName));
        // The one row is the report R stored above; the refused name added none.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 1);
        // A report of a category that has no row: the post fails, the edit is
        // cancelled and nothing stays.
        QVERIFY(failureOf([&] { p->report(QStringLiteral("Chybi"), QStringLiteral("R"), bare.get()); })
            != QStringLiteral("none"));
        // Still only R of Obedy. A row left in edit after the failed post would be a risk to later
        // stores, so the count is taken again.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 1);
    }

    void blobAndTableFailures()
    {
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr contents = columnalContents();
        p->report(QStringLiteral("Obedy"), QStringLiteral("R"), contents.get());
        TADOQuery q;
        q.setConnection(&p->c());
        // The cast keeps the column's name but changes its type, so the field is found and the
        // check for a BLOB is what fails.
        q.SQL().setText(QStringLiteral("SELECT CAST(ContentsCCF AS VARCHAR(200)) AS ContentsCCF FROM SYS_RMRE"));
        q.Open();
        TGContainerPtr back = TGConfigurationContainer::Create();
        QCOMPARE(
            failureOf([&] { ReportStore::loadReportContents(q, *back, QStringLiteral("TReport.reloadFromDataSet")); }),
            QStringLiteral("Chyba v metodě TReport.reloadFromDataSet ! Pole: \"ContentsCCF\", v tabulce: \"SYS_RMRE\", "
                           "není typu BLOB!"));
        // With the table gone, the query itself can't be opened, which gives the second kind of
        // error.
        p->exec(QStringLiteral("DROP TABLE SYS_RMCC"));
        TGContainerPtr settings = TGConfigurationContainer::Create();
        // failureOf would give only the message; the exception itself is needed here to see that
        // it carries the underlying database error.
        try {
            ReportStore::loadManagerSettings(QStringLiteral("EVA"), 0, *settings);
            QFAIL("no failure");
        } catch (const TReportManagerException& e) {
            QCOMPARE(e.Message(),
                QStringLiteral(
                    "Chyba v metodě TAbstractReportManagerForm.Create ! Nelze otevřít tabulku: \"SYS_RMCC\" !"));
            QVERIFY(e.inner());
        }
    }

    // Any stored number other than 0 counts as true, negative ones included, and NULL reads as
    // false. Code comparing a flag with 1 would fail on the rows 2 and -1.
    void flagsReadAsBooleans_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("read");
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("2") << QVariant(2) << true;
        QTest::newRow("-1") << QVariant(-1) << true;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("NULL") << QVariant() << false;
    }
    void flagsReadAsBooleans()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, read);
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr contents = columnalContents();
        p->report(QStringLiteral("Obedy"), QStringLiteral("R"), contents.get());
        if (stored.isNull()) {
            // The flags of SYS_RMRE are required; the report filters' is not.
            p->exec(QStringLiteral("INSERT INTO SYS_RMRF (applicationID, UserName, TypeNumber, BrowserClassName, "
                                   "ExtendedBrowserClassName, FilterName, GPublic) VALUES (?, 'EVA', 0, 'Obedy', 'R', "
                                   "'F', NULL)"),
                { App });
            TADOQuery q;
            q.setConnection(&p->c());
            q.SQL().setText(QStringLiteral("SELECT GPublic FROM SYS_RMRF"));
            q.Open();
            QCOMPARE(q.FieldByName(QStringLiteral("GPublic")).AsBoolean(), read);
            return;
        }
        // The value is written by SQL because the record's flags are booleans and couldn't carry 2
        // or -1.
        p->exec(QStringLiteral("UPDATE SYS_RMRE SET GPublic = ?"), { stored });
        auto row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("R"), false, "T.op");
        QCOMPARE(row->FieldByName(QStringLiteral("GPublic")).AsBoolean(), read);
    }

    // ------------------------------------------------------------ takeover

    void takeoverReadsFlagsAsBooleans_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("modified");
        QTest::addColumn<QString>("title"); // of the stored row afterwards
        QTest::addColumn<int>("reports");
        // Both flags are -1 and both have to count as true. Read as "equal to 1", the row would
        // pass for a user's report and be moved aside, giving two rows.
        QTest::newRow("system -1, modified -1: left") << -1 << -1 << "Uživatelův" << 1;
        QTest::newRow("system 2, modified 0: updated") << 2 << 0 << "Přehled obědů" << 1;
        // With the system flag 0 the row belongs to the user, so the count becomes 2: the shipped
        // report and the one moved aside.
        QTest::newRow("user's row: moved aside") << 0 << 0 << "Přehled obědů" << 2;
    }
    void takeoverReadsFlagsAsBooleans()
    {
        QFETCH(int, system);
        QFETCH(int, modified);
        QFETCH(QString, title);
        QFETCH(int, reports);
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr contents = columnalContents();
        p->report(QStringLiteral("Obedy"), QStringLiteral("Prehled"), contents.get());
        // The title is set by SQL since storing an existing report again wouldn't change it. It
        // marks the user's row, so the title found afterwards tells which of the two has the name
        // Prehled.
        p->exec(QStringLiteral("UPDATE SYS_RMRE SET ReportTitle = 'Uživatelův', GSystem = ?, GModified = ?"),
            { system, modified });
        // The helper doesn't mark the category as a system one; it is done here so that the rows
        // differ only in the report's flags.
        p->exec(QStringLiteral("UPDATE SYS_RMRC SET GSystem = 1"));
        // The shipped report has the name of the stored one but is DESIGNED, while the stored one
        // is COLUMNAL, so the type also shows whose contents the row holds.
        TGContainerPtr rdf = ccfOf(QStringLiteral(R"x(
M0 {
  ManagerNumber = 0
  Categories {
    Obedy {
      CategoryTitle = "Obědy"
      Contents { ContainerType = "RM_CATEGORY" }
      Reports {
        Prehled {
          ReportTitle = "Přehled obědů"
          Contents {
            ContainerType = "RM_REPORT"
            TypeCode = "DESIGNED"
            ReportCCF {
              Template = "<report/>"
              Translations { SK { "ţTITLE" = "Prehľad obedov" } }
            }
          }
        }
      }
    }
  }
}
)x"));
        // Works on the module's own connection, so the queries below see its changes.
        TDatabaseCreator creator(&p->c(), App);
        QStringList log;
        creator.addReportManagerCategoriesAndReportsFromCCFFile(rdf.get(), &log);
        // Looked up by name: in the third row the shipped report now has the name Prehled, and the
        // user's row goes on under another.
        QCOMPARE(p->scalar("SELECT ReportTitle FROM SYS_RMRE WHERE ReportName = 'Prehled'").toString(), title);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), reports);
        // Where the user's version was left, the contents are still COLUMNAL without a
        // translation, and the checks below don't apply.
        if (title != QStringLiteral("Přehled obědů"))
            return;
        // A shipped report reads header only, with its translated title.
        auto row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("Prehled"), false, "T.op");
        TGContainerPtr back = TGConfigurationContainer::Create();
        QVERIFY(!ReportStore::loadReportContents(*row, *back, QStringLiteral("TReport.reloadFromDataSet")));
        QCOMPARE(
            TReportContents(back.get()).translation(QStringLiteral("sk"), false)->currentGetString(RM::TranslatedTitle),
            QStringLiteral("Prehľad obedov"));
        QCOMPARE(TReportContents(back.get()).typeCode(), QStringLiteral("DESIGNED"));
    }

    // ------------------------------------------------------------ bound statements

    void boundExecuteSQL()
    {
        p->category(QStringLiteral("Obedy"));
        // Values are bound by name. The apostrophe in O'Neil would end the text early if it were
        // pasted into the statement.
        p->module->ExecuteSQL(QStringLiteral("UPDATE SYS_RMRC SET CategoryTitle = :title WHERE applicationID = :app"
                                             " AND CategoryName = :name AND ManagerNumber = :nr"),
            { { "title", QStringLiteral("O'Neil") }, { "app", App }, { "name", QStringLiteral("Obedy") }, { "nr", 0 } },
            QStringLiteral("Manažer sestav"), true);
        QCOMPARE(p->scalar("SELECT CategoryTitle FROM SYS_RMRC").toString(), QStringLiteral("O'Neil"));
        // The log shows the statement with its values written in as literals: the apostrophe is
        // doubled to 'O''Neil', texts are quoted and the number 0 is not.
        QCOMPARE(p->scalar("SELECT GEventType || '|' || GSrcDescription || '|' || GComment FROM SYS_DB_LOG "
                           "WHERE GSrcDescription = 'Manažer sestav'")
                     .toString()
                     .simplified(),
            QStringLiteral("UPDATE|Manažer sestav|UPDATE SYS_RMRC SET CategoryTitle = 'O''Neil' WHERE "
                           "applicationID = 'TESTAPP' AND CategoryName = 'Obedy' AND ManagerNumber = 0"));
        // With true as the last argument the failure is both logged and thrown on to the caller.
        QVERIFY(failureOf([&] {
            p->module->ExecuteSQL(QStringLiteral("UPDATE SYS_CHYBI SET X = :x"), { { "x", QStringLiteral("a:b") } },
                QStringLiteral("Manažer sestav"), true);
        }) != QStringLiteral("none"));
        // Only one error row exists at this point, so the query needs no ordering. The value a:b
        // has a colon, which must not be taken for the start of another parameter when the logged
        // text is put together.
        const QString error = p->scalar("SELECT GComment FROM SYS_DB_LOG WHERE GEventType = 'ERROR'").toString();
        QVERIFY2(error.endsWith(QStringLiteral("\r\n\r\nUPDATE SYS_CHYBI SET X = 'a:b'")), qPrintable(error));
        // Not raising: the error row only.
        p->module->ExecuteSQL(
            QStringLiteral("UPDATE SYS_CHYBI SET X = :x"), { { "x", 1 } }, QStringLiteral("Manažer sestav"), false);
        // One row from the raising call and one from this quiet call: the last argument governs
        // only the exception, not the logging.
        QCOMPARE(p->count(QStringLiteral("SYS_DB_LOG"), QStringLiteral("GEventType = 'ERROR'")), 2);
    }

    // ------------------------------------------------------------ foreign keys

    void foreignKeys()
    {
        // Builds one row in each dependent table, parents first: category, report, settings, the
        // two kinds of filters, a favourites list and a favourite in it. Each insert would fail
        // without its parent row.
        p->category(QStringLiteral("Obedy"));
        TGContainerPtr contents = columnalContents();
        p->report(QStringLiteral("Obedy"), QStringLiteral("R"), contents.get());
        TGContainerPtr settings = ccfOf(QStringLiteral("PrintOnlySums = true"));
        ReportStore::storeCategorySettings(QStringLiteral("EVA"), 0, QStringLiteral("Obedy"), *settings);
        // A category's filter holds the category name in BrowserClassName.
        p->exec(QStringLiteral("INSERT INTO SYS_RMCF (applicationID, UserName, TypeNumber, BrowserClassName, "
                               "FilterName, GPublic) VALUES (?, 'EVA', 0, 'Obedy', 'F', 0)"),
            { App });
        // A report's filter holds the category in BrowserClassName and the report in
        // ExtendedBrowserClassName, so it follows changes of both.
        p->exec(QStringLiteral("INSERT INTO SYS_RMRF (applicationID, UserName, TypeNumber, BrowserClassName, "
                               "ExtendedBrowserClassName, FilterName) VALUES (?, 'EVA', 0, 'Obedy', 'R', 'F')"),
            { App });
        p->exec(QStringLiteral("INSERT INTO SYS_RMFL (applicationID, UserName, ManagerNumber, ListName, GPublic) "
                               "VALUES (?, 'EVA', 0, 'Moje', 0)"),
            { App });
        // The favourite has two parents, the list Moje and the report R, and goes with whichever
        // is renamed or deleted.
        p->exec(QStringLiteral("INSERT INTO SYS_RMFR (applicationID, UserName, ManagerNumber, ListName, "
                               "FavouriteReportName, CategoryName, ReportName) VALUES (?, 'EVA', 0, 'Moje', 'Obl', "
                               "'Obedy', 'R')"),
            { App });

        // Renaming the category has to reach all five dependent tables, also those where the
        // column has another name.
        p->exec(QStringLiteral("UPDATE SYS_RMRC SET CategoryName = 'Jidla' WHERE CategoryName = 'Obedy'"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMCF"), QStringLiteral("BrowserClassName = 'Jidla'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRF"), QStringLiteral("BrowserClassName = 'Jidla'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("CategoryName = 'Jidla'")), 1);

        // Renaming cascades, but deleting is refused while the category still has a report.
        QVERIFY(failureOf([&] { p->exec(QStringLiteral("DELETE FROM SYS_RMRC WHERE CategoryName = 'Jidla'")); })
            != QStringLiteral("none"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);

        p->exec(QStringLiteral("UPDATE SYS_RMFL SET ListName = 'Nove' WHERE ListName = 'Moje'"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("ListName = 'Nove'")), 1);

        // Deleting the report takes its favourites and filters along; the favourites list itself
        // stays, though it is now empty.
        p->exec(QStringLiteral("DELETE FROM SYS_RMRE WHERE ReportName = 'R'"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR")), 0);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRF")), 0);
        QCOMPARE(p->count(QStringLiteral("SYS_RMFL")), 1);
        // With no report left the same deletion succeeds, and the category's settings go with it.
        p->exec(QStringLiteral("DELETE FROM SYS_RMRC WHERE CategoryName = 'Jidla'"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS")), 0);
    }

    // ------------------------------------------------------------ exchange

    void reportFileGolden()
    {
        // The file of a single report is its contents plus three elements naming the manager and
        // the category it came from.
        TGContainerPtr contents = columnalContents();
        TGContainerPtr file
            = ReportExchange::reportFileContent(*contents, 0, QStringLiteral("Obědy"), QStringLiteral("Obedy"));
        // The added elements stand in the outer, sorted container, so their place in this text
        // doesn't matter; the order within the square brackets does.
        const TGContainerPtr golden = ccfOf(QStringLiteral(R"x(
ContainerType = "RM_REPORT"
TypeCode = "COLUMNAL"
Description = "Obědy za měsíc"
ReportCCF [
  Jmeno { TypeOfReportItem = 0 ColumnWidth = 120 }
  ID { TypeOfReportItem = 0 ColumnWidth = 40 }
  ReportTitle = "Přehled obědů"
]
ManagerNumber = 0
OwnerCategoryTitle = "Obědy"
OwnerCategoryName = "Obedy"
)x"));
        QCOMPARE(textOf(*file), textOf(*golden));
        QCOMPARE(ReportExchange::classify(*file), ReportExchange::TImportKind::Report);

        QTemporaryDir dir;
        // The bar is kept in the file name, as only the two slashes are refused.
        const QString path
            = ReportExchange::exchangeFileName(dir.path(), QStringLiteral("x|y"), ReportExchange::ReportExtension);
        QCOMPARE(path, dir.path() + QStringLiteral("/x|y.RMR"));
        QVERIFY(ReportExchange::saveExchangeFile(path, *file));
        TGContainerPtr back = TGConfigurationContainer::Create();
        back->loadFromFile(path);
        QCOMPARE(textOf(*back), textOf(*golden));
        // The title comes back from the file name, without directory and extension, as the file
        // itself has no element for it outside the definition.
        QCOMPARE(ReportExchange::importTitle(path), QStringLiteral("x|y"));
    }

    void categoryFileGolden()
    {
        TGContainerPtr category
            = ccfOf(QStringLiteral("ContainerType = \"RM_CATEGORY\" OriginalSQLText = \"select 1\""));
        TGContainerPtr first = columnalContents();
        TGContainerPtr second = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"EXPORT\""));
        // The second argument is the manager number. It ends up only in the category part, while
        // each report gets the category's title and name.
        TGContainerPtr file
            = ReportExchange::categoryFileContent(*category, 2, QStringLiteral("Obědy"), QStringLiteral("Obedy"),
                { { QStringLiteral("Přehled obědů"), first.get() }, { QStringLiteral("a|b"), second.get() } });
        // The spelling CatagoryContent belongs to the file format; files are written and read with
        // it, so it can't be changed on one side alone.
        const TGContainerPtr golden = ccfOf(QStringLiteral(R"x(
ContainerType = "RM_CATEGORYANDREPORTS"
CatagoryContent {
  ContainerType = "RM_CATEGORY"
  OriginalSQLText = "select 1"
  ManagerNumber = 2
}
ReportList {
  "Přehled obědů" {
    ContainerType = "RM_REPORT"
    TypeCode = "COLUMNAL"
    Description = "Obědy za měsíc"
    ReportCCF [
      Jmeno { TypeOfReportItem = 0 ColumnWidth = 120 }
      ID { TypeOfReportItem = 0 ColumnWidth = 40 }
      ReportTitle = "Přehled obědů"
    ]
    OwnerCategoryTitle = "Obědy"
    OwnerCategoryName = "Obedy"
  }
  "a|b" {
    ContainerType = "RM_REPORT"
    TypeCode = "EXPORT"
    OwnerCategoryTitle = "Obědy"
    OwnerCategoryName = "Obedy"
  }
}
)x"));
        QCOMPARE(textOf(*file), textOf(*golden));
        QCOMPARE(ReportExchange::classify(*file), ReportExchange::TImportKind::CategoryAndReports);
        QTemporaryDir dir;
        // The directory is given with a trailing slash here and without one in reportFileGolden;
        // both have to give a single slash in the path.
        const QString path = ReportExchange::exchangeFileName(
            dir.path() + QLatin1Char('/'), QStringLiteral("Obědy"), ReportExchange::CategoryExtension);
        QCOMPARE(path, dir.path() + QStringLiteral("/Obědy.RMC"));
        QVERIFY(ReportExchange::saveExchangeFile(path, *file));
        TGContainerPtr back = TGConfigurationContainer::Create();
        back->loadFromFile(path);
        QCOMPARE(textOf(*back), textOf(*golden));
        const ReportExchange::TCategoryFile read = ReportExchange::readCategoryFile(*back);
        // The manager number belongs to the file, not to the category, so reading takes it out and
        // the contents can be stored as they are.
        QCOMPARE(read.category->currentIndexOf(RM::ManagerNumber), -1);
        QCOMPARE(int(read.reports.size()), 2);
        // The list is sorted by name, as the container keeps it.
        QCOMPARE(read.reports[0].first, QStringLiteral("a|b"));
        QCOMPARE(TReportContents(read.reports[0].second.get()).typeCode(), QStringLiteral("EXPORT"));

        // Titles that are one element name are refused, naming both.
        QCOMPARE(failureOf([&] {
            // Element names disregard case, also in accented letters, so the second report would
            // overwrite the first without this refusal.
            ReportExchange::categoryFileContent(*category, 0, "Obědy", "Obedy",
                { { QStringLiteral("Obědy"), first.get() }, { QStringLiteral("OBĚDY"), second.get() } });
        }),
            QStringLiteral("Sestavy \"Obědy\" a \"OBĚDY\" se liší jen velikostí písmen, do jednoho souboru je uložit "
                           "nelze!"));
        QCOMPARE(failureOf([&] {
            // The same rule holds for categories in a whole file. Both entries may point to one
            // container, since only the titles are compared.
            ReportExchange::wholeContent(
                { { QStringLiteral("Obědy"), file.get() }, { QStringLiteral("obědy"), file.get() } });
        }),
            QStringLiteral("Kategorie \"Obědy\" a \"obědy\" se liší jen velikostí písmen, do jednoho souboru je uložit "
                           "nelze!"));
        TGContainerPtr whole = ReportExchange::wholeContent({ { QStringLiteral("Obědy"), file.get() } });
        // The category's file content goes into the whole file unchanged, as an item of Categories
        // under its title.
        QCOMPARE(textOf(*whole->setContext(QStringLiteral("Categories"), false)->currentItems(0)), textOf(*golden));
    }

    void readCategoryFileRefusals()
    {
        // The first text lacks CatagoryContent and the second ReportList. Both parts are required,
        // even if the list is empty.
        for (const QString& text : { QStringLiteral("ContainerType = \"RM_CATEGORYANDREPORTS\" ReportList { }"),
                 QStringLiteral("ContainerType = \"RM_CATEGORYANDREPORTS\" CatagoryContent { }") }) {
            TGContainerPtr file = ccfOf(text);
            QVERIFY(failureOf([&] { ReportExchange::readCategoryFile(*file); }) != QStringLiteral("none"));
        }
    }

    void classification_data()
    {
        // Whatever isn't exactly one of the three known types gives Unknown, without an exception:
        // another text, another case, a number or no element at all.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // The kinds are passed as int so that the data table needs no registered type for the
        // enumeration.
        QTest::newRow("report") << "ContainerType = \"RM_REPORT\"" << int(ReportExchange::TImportKind::Report);
        QTest::newRow("category") << "ContainerType = \"RM_CATEGORY\"" << int(ReportExchange::TImportKind::Category);
        QTest::newRow("both") << "ContainerType = \"RM_CATEGORYANDREPORTS\""
                              << int(ReportExchange::TImportKind::CategoryAndReports);
        QTest::newRow("other") << "ContainerType = \"RM_OTHER\"" << int(ReportExchange::TImportKind::Unknown);
        QTest::newRow("lower case") << "ContainerType = \"rm_report\"" << int(ReportExchange::TImportKind::Unknown);
        QTest::newRow("not a string") << "ContainerType = 1" << int(ReportExchange::TImportKind::Unknown);
        QTest::newRow("none") << "TypeCode = \"DESIGNED\"" << int(ReportExchange::TImportKind::Unknown);
    }
    void classification()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(int(ReportExchange::classify(*ccfOf(text))), kind);
    }

    void fileNamesAndReplacing()
    {
        QTemporaryDir dir;
        // Both slashes are refused on each platform, as either could lead the path to another
        // directory.
        for (const QString& title : { QStringLiteral("a/b"), QStringLiteral("a\\b") })
            QCOMPARE(failureOf([&] { ReportExchange::exchangeFileName(dir.path(), title, ".RMR"); }),
                QStringLiteral("Název \"%1\" obsahuje znak \"/\" nebo \"\\\" a nemůže být názvem souboru!").arg(title));
        const QString path = ReportExchange::exchangeFileName(dir.path(), QStringLiteral("R"), ".RMR");
        TGContainerPtr first = ccfOf(QStringLiteral("A = 1"));
        TGContainerPtr second = ccfOf(QStringLiteral("A = 2"));
        QVERIFY(ReportExchange::saveExchangeFile(path, *first));
        // The file didn't exist yet, so nothing was asked.
        QVERIFY(p->f.dialogs->messages.isEmpty());
        // The answer is set before the call because the question is asked and answered within
        // saveExchangeFile.
        p->f.dialogs->answerMessage(mrNo);
        // Declining gives false and not an exception, and the content read back below is still
        // that of the first save, A = 1.
        QVERIFY(!ReportExchange::saveExchangeFile(path, *second));
        QCOMPARE(p->f.dialogs->messages.size(), 1);
        QCOMPARE(p->f.dialogs->messages[0].text,
            QStringLiteral("Soubor: \"%1\" již existuje.\nMá být tento soubor přepsán?").arg(path));
        // No is the default, so confirming without reading doesn't overwrite the file.
        QCOMPARE(p->f.dialogs->messages[0].defaultResult, mrNo);
        TGContainerPtr back = TGConfigurationContainer::Create();
        back->loadFromFile(path);
        QCOMPARE(back->currentGetInteger("A"), 1);
        p->f.dialogs->answerMessage(mrYes);
        QVERIFY(ReportExchange::saveExchangeFile(path, *second));
        back->loadFromFile(path);
        QCOMPARE(back->currentGetInteger("A"), 2);
        // After three attempts only the target is there; saving may leave no temporary or backup
        // file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "R.RMR" });
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below; without it the test doesn't link.
QTEST_MAIN(TestReportStore)
#include "tst_report_store.moc"
