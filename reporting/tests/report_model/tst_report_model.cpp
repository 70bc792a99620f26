/*
 * Runs the report manager against a real database: loading, filtering by rights, import and
 * export, the tree and list views, and the dialogs of favourite lists. One Program lives for the
 * whole run and holds the database, the data module, the security object and the manager under
 * test. Tests store rows through a second manager or plain SQL, load them into p->manager, and
 * then compare the manager, the widgets, the tables and the recorded messages. Answers to dialogs
 * are queued before the call that asks for them and are used up in that order.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportFavourites.h"
#include "reporting/ReportModel.h"
#include "reporting/ReportStore.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// Only Osoba is described here, so that the categories' queries have a table to select from. The
// SYS_ tables that the tests fill and count are not part of this text.
const QString Structure = QStringLiteral(R"x(
ApplicationID = "TESTAPP"
ApplicationTitle = "Zkušební aplikace"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  Osoba {
    Title = "Osoby"
    Number = 1
    Fields [
      RC { Type = "varchar(10)" Title = "Rodné číslo" Primary = true Required = true }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// Names of custom rights; a test withdraws them by adding them to RightsSecurity::denied.
const QString RightCategories = QStringLiteral("Create_edit_delete_report_manager_categories");
const QString RightReports = QStringLiteral("Create_edit_delete_report_manager_reports");

// Grants every custom right except those named in denied, so an empty list means that all are
// granted. A test changes the list directly and the next query of a right sees it.
class RightsSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QStringList denied;
    bool getCustomRight(const QString& name) const override { return !denied.contains(name); }
};

// The caller owns the parsed container. Tests pass the raw pointer from get() on, so the result
// has to stay in a variable for as long as that pointer is used.
TGContainerPtr ccfOf(const QString& text)
{
    return ReadContainerText(text, QStringLiteral("test"));
}

// Turns both outcomes of a call into text, so one QCOMPARE can expect either a message or success.
// "none" means that nothing was thrown. An exception of a type other than the two caught here
// passes through to the test framework.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

struct Program {
    Program()
    {
        // The database has to be in use before the data module is created, and the module has to
        // exist before the security object can be installed on it and before exec() has a
        // connection.
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<RightsSecurity>(*module, QStringLiteral("EVA"));
        // All three users are stored with GAdmin 0, SPRAVCE too. Whether the current user counts
        // as an administrator is set by as() on the security object, not by these rows.
        for (const char* user : { "EVA", "JAN", "SPRAVCE" })
            exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, GAdmin) VALUES (?, ?, 1, 0)"),
                { App, QString::fromLatin1(user) });
    }
    // Brings tables, triggers, user, rights and dialogs back to one starting state. Whatever a
    // test changes beyond these, such as a renamed table, it has to restore itself.
    void reset()
    {
        manager = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        // Favourite entries go before their lists and reports before their categories, so no row
        // points at a deleted parent on the way.
        for (const char* table : { "SYS_RMFR", "SYS_RMFL", "SYS_RMRF", "SYS_RMCF", "SYS_RMCS", "SYS_RMCC", "SYS_RMRE",
                 "SYS_RMRC", "SYS_DB_LOG" })
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // The tests drop these triggers themselves, but a failed QVERIFY returns from the test at
        // once and would leave them behind, making the inserts and updates of later tests fail.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS NoReport"));
        exec(QStringLiteral("DROP TRIGGER IF EXISTS NoPublish"));
        as(QStringLiteral("EVA"), false);
        security->denied.clear();
        security->RMRightsCCF = TGConfigurationContainer::Create();
        // A new service drops recorded messages and unused answers, so a test can count messages
        // from zero and a leftover answer cannot reach the next test. It must also be registered,
        // because replacing the fixture's pointer alone would leave the old one in use.
        f.dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(f.dialogs);
    }
    ~Program()
    {
        // The manager goes before the module that holds the database connection. The fixture f is
        // the first member and so is destroyed last, after both.
        manager.reset();
        module.reset();
    }
    // Switches the user on the security object only. The manager's contents stay as they are until
    // a test loads or filters them again.
    void as(const QString& user, bool admin)
    {
        security->userName = user;
        security->admin = admin;
    }
    TADOConnection& c() { return *module->Connection; }
    void exec(const QString& sql, const QVariantList& values = {}) { c().Execute(sql, values); }
    // The first field of the first row, or an invalid QVariant when the query returns no row. With
    // COUNT(*) there is always one row.
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // The condition goes into the statement as written, so texts in it need their own SQL quotes.
    // The default 1 = 1 keeps the WHERE clause valid when all rows are wanted.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Rows stored as another window would have stored them.
    void storeCategory(const QString& title, const QString& owner, bool isPublic = false, int managerNumber = 0,
        const QStringList& reports = {}, const QString& reportOwner = QString(), bool publicReports = false)
    {
        // Objects made under this temporary manager vanish with it at the end of the method. Only
        // the rows remain, and p->manager knows nothing of them until load().
        auto other = TReportManager::CreateCustom(managerNumber, ReportClassOf(), nullptr);
        TReportCategory* c = TReportCategory::CreateCustom(other.get(), false, false, titleToName(title), title, owner,
            isPublic, nullptr, QStringLiteral("select RC from Osoba"));
        // Some tests call this twice with one title to put further reports into the same category,
        // for instance reports of a different owner.
        c->storeToDatabase();
        // Reports take the category's owner unless reportOwner is given: "Kat" of EVA with {
        // "Janova" } and reportOwner JAN gives JAN's report in EVA's category. The new report
        // hangs under c, so its pointer need not be kept.
        for (const QString& r : reports)
            TReport::CreateCustom(ReportClassOf(), c, false, false, QStringLiteral("COLUMNAL"), titleToName(r), r,
                reportOwner.isEmpty() ? owner : reportOwner, publicReports, false, QString(), false, QString(), nullptr)
                ->storeToDatabase();
    }
    // Categories come first because reports are put under categories that the manager already
    // holds. A report whose category is absent is left out, as loading() shows with Osirela. No
    // rights are applied here, so other users' items are loaded too.
    void load()
    {
        manager->loadUserDefinedCategoriesFromDatabase();
        manager->loadUserDefinedReportsFromDatabase();
    }
    // "title: report, report" per category of the manager.
    QStringList contents() const
    {
        QStringList out;
        for (int i = 0; i < manager->Count(); ++i) {
            TReportCategory* c = manager->Items(i);
            QStringList reports;
            for (int j = 0; j < c->Count(); ++j)
                reports << c->Items(j)->ReportTitle;
            // A category without reports still gives a line: its title, the colon and a trailing
            // space.
            out << c->categoryTitle + QStringLiteral(": ") + reports.join(QStringLiteral(", "));
        }
        return out;
    }
    // Writes a list of manager 0 by plain SQL, past the favourites code and its checks, so lists
    // of other users can be made whoever is current.
    void list(const QString& user, const QString& name, bool isPublic, const QList<QStringList>& entries = {})
    {
        exec(QStringLiteral("INSERT INTO SYS_RMFL (applicationID, UserName, ManagerNumber, ListName, GPublic) VALUES "
                            "(?, ?, 0, ?, ?)"),
            { App, user, name, isPublic ? 1 : 0 });
        // Each entry needs exactly three texts: the name shown in the list, the category's name
        // and the report's name. The last two are stored names and not titles, "Obedy" and "Denni"
        // for "Obědy" and "Denní".
        for (const QStringList& e : entries)
            exec(QStringLiteral("INSERT INTO SYS_RMFR (applicationID, UserName, ManagerNumber, ListName, "
                                "FavouriteReportName, CategoryName, ReportName) VALUES (?, ?, 0, ?, ?, ?, ?)"),
                { App, user, name, e[0], e[1], e[2] });
    }
    // Texts since the last reset(), oldest first; several tests rely on that order.
    QStringList messages() const { return f.dialogs->messageTexts(); }

    Fixture f;
    std::unique_ptr<TestModule> module;
    // Points to the object installed in the constructor; Program does not delete it.
    RightsSecurity* security = nullptr;
    std::unique_ptr<TReportManager> manager;
};

// The texts of a tree, children indented.
QStringList texts(QTreeWidget& tree)
{
    // Reads column 0 of two levels only, group and entry. Anything deeper would go unnoticed.
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree.topLevelItem(i);
        out << top->text(0);
        for (int j = 0; j < top->childCount(); ++j)
            out << QStringLiteral("  ") + top->child(j)->text(0);
    }
    return out;
}

} // namespace

class TestReportModel : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    void initTestCase() { p = std::make_unique<Program>(); }
    void cleanupTestCase() { p.reset(); }
    // Qt calls init() before each test function and also before each data row, so what one row of
    // a table-driven test stores does not reach the next.
    void init() { p->reset(); }

    // ------------------------------------------------------------ loading

    void loading()
    {
        // Zeta is stored before Alfa, and Beta before Alfa inside it, so the expected order can
        // only come from sorting. The third category belongs to manager 1 and must not appear in
        // manager 0.
        p->storeCategory(QStringLiteral("Zeta"), QStringLiteral("EVA"), false, 0, { "Beta", "Alfa" });
        p->storeCategory(QStringLiteral("Alfa"), QStringLiteral("JAN"), false, 0, { "Jedna" });
        p->storeCategory(QStringLiteral("Jiný manažer"), QStringLiteral("EVA"), false, 1, { "Cizí" });
        // A fixed category's row that this window does not make: its rows stay.
        {
            auto other = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
            TReportCategory* fixed
                = TReportCategory::CreateCustom(other.get(), true, true, "Pevna", "Pevná", "¤", false, nullptr, {});
            TReport::CreateCustom(ReportClassOf(), fixed, false, false, "COLUMNAL", "Osirela", "Osiřelá", "EVA", false,
                false, QString(), false, QString(), nullptr)
                ->storeToDatabase();
        }
        // The window's own fixed category and report stand first.
        TReportCategory* own
            = TReportCategory::CreateCustom(p->manager.get(), true, true, "Okno", "Okno", "¤", false, nullptr, {});
        TReport::CreateCustom(ReportClassOf(), own, true, true, "DESIGNED", "Pevny", "Pevný", "¤", false, false,
            QString(), false, QString(), nullptr);
        p->load();
        // Okno would stand between Alfa and Zeta by title, yet it comes first as a fixed category.
        // The category of manager 1 and the report Osirela are both absent.
        QCOMPARE(p->contents(), (QStringList { "Okno: Pevný", "Alfa: Jedna", "Zeta: Alfa, Beta" }));
        // Starts at 1 to pass over the fixed category. Reports read from the database arrive
        // without their configuration, so a long list loads without it.
        for (int i = 1; i < p->manager->Count(); ++i)
            for (int j = 0; j < p->manager->Items(i)->Count(); ++j)
                QVERIFY(!p->manager->Items(i)->Items(j)->reportCCFLoaded());
        QCOMPARE(p->manager->Items(2)->ownerName, QStringLiteral("EVA"));

        // Each operation names itself when its table cannot be read.
        auto second = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        // The table is renamed so that reading it fails, and renamed back before the check.
        // failureOf() catches the exception, so the second rename is reached, and a failed check
        // cannot leave later tests without the table, which reset() would not restore.
        p->exec(QStringLiteral("ALTER TABLE SYS_RMRE RENAME TO SYS_RMRE_X"));
        const QString reports = failureOf([&] { second->loadUserDefinedReportsFromDatabase(); });
        p->exec(QStringLiteral("ALTER TABLE SYS_RMRE_X RENAME TO SYS_RMRE"));
        QVERIFY2(
            reports.startsWith(QStringLiteral("Chyba v metodě TReportManager.loadUserDefinedReportsFromDatabase !")),
            qPrintable(reports));
        // The same with the category table. Here the whole message is compared, including the name
        // of the table that could not be opened.
        p->exec(QStringLiteral("ALTER TABLE SYS_RMRC RENAME TO SYS_RMRC_X"));
        const QString categories = failureOf([&] { second->loadUserDefinedCategoriesFromDatabase(); });
        p->exec(QStringLiteral("ALTER TABLE SYS_RMRC_X RENAME TO SYS_RMRC"));
        QCOMPARE(categories,
            QStringLiteral("Chyba v metodě TReportManager.loadUserDefinedCategoriesFromDatabase ! Nelze otevřít "
                           "tabulku: \"SYS_RMRC\" !"));
    }

    // ------------------------------------------------------------ rights

    void categoryRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("kept");
        // The outer element is the manager's number and Kat is the category's name. The same right
        // under 1 must therefore not help a category of manager 0.
        const QString visible = QStringLiteral("0 { CategoryRightList { Kat { Visible = true } } }");
        // An empty rights text leaves the empty container from reset() in place, so this row and
        // the next three test owner, public flag and administrator alone.
        QTest::newRow("another user's") << false << "JAN" << false << QString() << false;
        QTest::newRow("administrator") << true << "JAN" << false << QString() << true;
        QTest::newRow("own") << false << "EVA" << false << QString() << true;
        QTest::newRow("public") << false << "JAN" << true << QString() << true;
        QTest::newRow("visible by right") << false << "JAN" << false << visible << true;
        QTest::newRow("not visible by right")
            << false << "JAN" << false << "0 { CategoryRightList { Kat { Visible = false } } }" << false;
        QTest::newRow("right of another manager")
            << false << "JAN" << false << "1 { CategoryRightList { Kat { Visible = true } } }" << false;
        // An entry for the category without a Visible element counts as not visible.
        QTest::newRow("no Visible element")
            << false << "JAN" << false << "0 { CategoryRightList { Kat { } } }" << false;
    }
    void categoryRights()
    {
        QFETCH(bool, admin);
        QFETCH(QString, owner);
        QFETCH(bool, isPublic);
        QFETCH(QString, rights);
        QFETCH(bool, kept);
        // The report inside is public in all rows. "another user's" thus also shows that a public
        // report does not keep a category which the user may not see.
        p->storeCategory(QStringLiteral("Kat"), owner, isPublic, 0, { "Sestava" }, QString(), true);
        p->load();
        p->as(QStringLiteral("EVA"), admin);
        if (!rights.isEmpty())
            p->security->RMRightsCCF = ccfOf(rights);
        // Loading takes everything; this call is what removes items, judged by the user and rights
        // in force at this moment. That is why as() and RMRightsCCF are set before it and may be
        // set after load().
        p->manager->adjustReportManagerContentsAccordingToRights();
        QCOMPARE(p->manager->Count(), kept ? 1 : 0);
    }

    void reportRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("reportRight");
        QTest::addColumn<QStringList>("kept");
        // Vlastní belongs to EVA and is kept in each row. The other two reports share the owner
        // and the public flag of the row, so they show what those decide.
        QTest::newRow("another user's") << false << "JAN" << false << QString() << QStringList { "Vlastní" };
        QTest::newRow("administrator") << true << "JAN" << false << QString()
                                       << QStringList { "Cizí", "Druhá", "Vlastní" };
        QTest::newRow("public") << false << "JAN" << true << QString() << QStringList { "Cizí", "Druhá", "Vlastní" };
        // Rights name a report by its stored name, Cizi, and not by its title. Druhá has no
        // element in the list and is removed.
        QTest::newRow("by right") << false << "JAN" << false << "Cizi = true" << QStringList { "Cizí", "Vlastní" };
        QTest::newRow("right false") << false << "JAN" << false << "Cizi = false" << QStringList { "Vlastní" };
    }
    void reportRights()
    {
        QFETCH(bool, admin);
        QFETCH(QString, owner);
        QFETCH(bool, isPublic);
        QFETCH(QString, reportRight);
        QFETCH(QStringList, kept);
        // The category is JAN's but public, so it passes the filter in each row and only the
        // reports inside it are put to the test.
        p->storeCategory(QStringLiteral("Kat"), QStringLiteral("JAN"), true, 0, { "Cizí", "Druhá" }, owner, isPublic);
        {
            // storeCategory() gives all reports of a call one owner and one public flag. The
            // category is therefore built again in memory, just to hang a private report of EVA on
            // it and store that.
            auto other = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
            TReportCategory* c = TReportCategory::CreateCustom(
                other.get(), false, false, "Kat", "Kat", "JAN", true, nullptr, QStringLiteral("select RC from Osoba"));
            TReport::CreateCustom(ReportClassOf(), c, false, false, "COLUMNAL", "Vlastni", "Vlastní", "EVA", false,
                false, QString(), false, QString(), nullptr)
                ->storeToDatabase();
        }
        p->load();
        p->as(QStringLiteral("EVA"), admin);
        // In the first three rows reportRight is empty, which leaves an empty ReportRightList: the
        // category is mentioned but no report is.
        p->security->RMRightsCCF
            = ccfOf(QStringLiteral("0 { CategoryRightList { Kat { ReportRightList { %1 } } } }").arg(reportRight));
        p->manager->adjustReportManagerContentsAccordingToRights();
        QCOMPARE(p->manager->Count(), 1);
        QStringList titles;
        for (int i = 0; i < p->manager->Items(0)->Count(); ++i)
            titles << p->manager->Items(0)->Items(i)->ReportTitle;
        QCOMPARE(titles, kept);
    }

    // ------------------------------------------------------------ import and export

    void importRights()
    {
        TReport* replaced = nullptr;
        TGContainerPtr category = ccfOf(QStringLiteral("ContainerType = \"RM_CATEGORY\""));
        TGContainerPtr report = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"COLUMNAL\" "
                                                     "OwnerCategoryTitle = \"Kat\" OwnerCategoryName = \"Kat\""));
        // Both rights are withdrawn at once, so each message shows which one was consulted for the
        // container's type. The manager holds no category Kat, yet the report's refusal speaks of
        // the right: that check comes before the search for the parent.
        p->security->denied << RightCategories << RightReports;
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Nová", category.get(), {}, replaced); }),
            QStringLiteral("Nemáte právo vytvářet nové kategorie!"));
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Nová", report.get(), {}, replaced); }),
            QStringLiteral("Nemáte právo vytvářet nové sestavy!"));
        // A refused import must leave nothing in the table.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 0);

        // Neither a category nor a report, with and without a file.
        p->security->denied.clear();
        TGContainerPtr other = ccfOf(QStringLiteral("ContainerType = \"FILTER\""));
        // An unknown ContainerType gets one of two messages: without a file the title is quoted,
        // with a file its path is.
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Cizí", other.get(), {}, replaced); }),
            QStringLiteral("Chyba při načítání kategorie/sestavy \"Cizí\". Data neobsahují kategorii, ani sestavu!"));
        QCOMPARE(
            failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Cizí", other.get(), "/x/Cizí.RMR", replaced); }),
            QStringLiteral("Chyba při načítání kategorie/sestavy ze souboru:\r\n\"/x/Cizí.RMR\". \r\nDaný soubor není "
                           "obsahem kategorie, ani sestavy!"));
        // A report file without its parent's names.
        TGContainerPtr orphan = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"COLUMNAL\""));
        QCOMPARE(
            failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Sirotek", orphan.get(), "/x/S.RMR", replaced); }),
            QStringLiteral("Chyba pří načítání sestavy ze souboru!\rZe souboru sestavy: \"/x/S.RMR\" nelze načíst "
                           "název rodičovské kategorie!"));
        // Without a file path the report lacking its parent's names gets the general message, the
        // same one as the FILTER container above.
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Sirotek", orphan.get(), {}, replaced); }),
            QStringLiteral(
                "Chyba při načítání kategorie/sestavy \"Sirotek\". Data neobsahují kategorii, ani sestavu!"));
        // A whole content without its list.
        QCOMPARE(failureOf([&] { p->manager->LoadContentFromCCF(category.get(), "/x/vse.ccf"); }),
            QStringLiteral("Chyba při načítání kategorií a sestav ze souboru:\r\n\"/x/vse.ccf\". \r\nDaný soubor "
                           "neobsahuje seznam kategorií a sestav!"));
    }

    void importReportParent_data()
    {
        QTest::addColumn<QString>("ownerTitle");
        QTest::addColumn<QString>("ownerName");
        QTest::addColumn<bool>("found");
        // Parents are looked up by title, by stored name, and by the name made from the title.
        // Here the title alone matches; "Jinak" fits nothing and does no harm.
        QTest::newRow("by title") << "Výdeje jídel"
                                  << "Jinak" << true;
        QTest::newRow("by name, the title empty") << ""
                                                  << "Vydejejidel" << true;
        QTest::newRow("by name") << "Jiný titul"
                                 << "Vydejejidel" << true;
        // The two spaces make the title differ from the stored one, but the name made from it is
        // still Vydejejidel, and that finds the category.
        QTest::newRow("by the title's name") << "Výdeje  jídel"
                                             << "Jinak" << true;
        QTest::newRow("missing") << "Žádná"
                                 << "Zadna" << false;
        // Skrytá has a row, but the filter has taken it out of the manager, so it fails with the
        // same message as a category that does not exist.
        QTest::newRow("invisible") << "Skrytá"
                                   << "Skryta" << false;
    }
    void importReportParent()
    {
        QFETCH(QString, ownerTitle);
        QFETCH(QString, ownerName);
        QFETCH(bool, found);
        p->storeCategory(QStringLiteral("Výdeje jídel"), QStringLiteral("EVA"));
        p->storeCategory(QStringLiteral("Skrytá"), QStringLiteral("JAN"));
        p->load();
        p->manager->adjustReportManagerContentsAccordingToRights();
        // Just Výdeje jídel is left after the filter, which is why Items(0) below is the expected
        // parent.
        QCOMPARE(p->manager->Count(), 1);
        TGContainerPtr report = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"COLUMNAL\" "
                                                     "OwnerCategoryTitle = \"%1\" OwnerCategoryName = \"%2\"")
                                          .arg(ownerTitle, ownerName));
        TReport* replaced = nullptr;
        TReportManagerItem* made = nullptr;
        const QString failure = failureOf(
            [&] { made = p->manager->loadCategoryOrReportFromCCF("Nová sestava", report.get(), {}, replaced); });
        // The message quotes the title, or the stored name when the title is empty. The return is
        // needed because the checks after this block hold for a successful import only.
        if (!found) {
            const QString parent = ownerTitle.isEmpty() ? ownerName : ownerTitle;
            QCOMPARE(failure,
                QStringLiteral("Nelze nalézt rodičovskou kategorii s názvem: \"%1\"\r\nTato kategorie neexistuje nebo "
                               "na ní nemáte právo. Před načtením této sestavy je nutno nejprve získat přístup, "
                               "vytvořit nebo načíst rodičovskou kategorii!")
                    .arg(parent));
            QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 0);
            return;
        }
        QCOMPARE(failure, QStringLiteral("none"));
        auto* r = dynamic_cast<TReport*>(made);
        QVERIFY(r);
        // The report has to sit under the visible category even where the container's title or
        // name differs from it.
        QCOMPARE(r->ownerCategory(), p->manager->Items(0));
        // The stored name is made from the title passed in: "Nová sestava" loses its accents and
        // the space and becomes Novasestava. The owner is the current user.
        QCOMPARE(r->reportName, QStringLiteral("Novasestava"));
        QCOMPARE(r->ownerName, QStringLiteral("EVA"));
        QVERIFY(!replaced);
        // The row is there without any call to storeToDatabase(): the import stores the report
        // itself.
        QCOMPARE(
            p->count(QStringLiteral("SYS_RMRE"),
                QStringLiteral("CategoryName = 'Vydejejidel' AND ReportName = 'Novasestava' AND OwnerName = 'EVA'")),
            1);
    }

    void importReplacing()
    {
        // The two calls give one category with two reports, Moje of EVA and Janova of JAN, so that
        // replacing can be tried with both kinds of owner.
        p->storeCategory(QStringLiteral("Kat"), QStringLiteral("EVA"), true, 0, { "Moje" });
        p->storeCategory(QStringLiteral("Kat"), QStringLiteral("EVA"), true, 0, { "Janova" }, QStringLiteral("JAN"));
        p->load();
        // Kept to prove later that the object handed back in replaced is this very one.
        TReport* mine = p->manager->Items(0)->findReportByName(QStringLiteral("Moje"));
        QVERIFY(mine);
        // The stored reports are COLUMNAL and the container says DESIGNED with a new description,
        // so a replaced row can be told from an untouched one.
        TGContainerPtr file = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\" TypeCode = \"DESIGNED\" "
                                                   "Description = \"nová\" OwnerCategoryTitle = \"Kat\" "
                                                   "OwnerCategoryName = \"Kat\" LastChangeDateTime = datetime "
                                                   "\"2024-05-06 07:08:00\""));
        TReport* replaced = nullptr;
        // No: nothing imported.
        p->f.dialogs->answerMessage(mrNo);
        // Answering No is no error: the call returns null, leaves replaced null and keeps both
        // reports.
        QVERIFY(!p->manager->loadCategoryOrReportFromCCF("Moje", file.get(), {}, replaced));
        QVERIFY(!replaced);
        QCOMPARE(p->manager->Items(0)->Count(), 2);
        QCOMPARE(p->messages().size(), 1);
        // Only the start of the question is compared. The date sought next is the container's
        // LastChangeDateTime, 2024-05-06, written as 6.5.2024.
        QVERIFY2(p->messages()[0].startsWith(QStringLiteral("Sestava s názvem:  \"Moje\"  již v kategorii:  \"Kat\"   "
                                                            "existuje!\n\nPřejete si sestavu:  Moje  (")),
            qPrintable(p->messages()[0]));
        QVERIFY2(p->messages()[0].contains(QStringLiteral("6.5.2024")), qPrintable(p->messages()[0]));
        // Yes: the row is updated, the loaded report handed back.
        p->f.dialogs->answerMessage(mrYes);
        auto* made = dynamic_cast<TReport*>(p->manager->loadCategoryOrReportFromCCF("Moje", file.get(), {}, replaced));
        QVERIFY(made);
        // The manager has let go of the old report, so the test has to delete it. From then on
        // mine points to freed memory and must not be used.
        QCOMPARE(replaced, mine);
        delete replaced;
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName = 'Moje'")), 1);
        // Reads the row again, so the next two checks test what was stored and not what the import
        // left in memory.
        made->reloadFromDatabase();
        QCOMPARE(made->typeCode(), QStringLiteral("DESIGNED"));
        QCOMPARE(made->originalDescription(), QStringLiteral("nová"));

        // Another user's report: refused before the question; its owner
        // and an administrator may.
        const QString refusal = QStringLiteral("Sestavu s názvem: \"Janova\" v kategorii: \"Kat\" nelze nahradit!\r\n"
                                               "Pevnou sestavu nelze nahradit nikdy, sestavu jiného uživatele může "
                                               "nahradit pouze správce.");
        // The number of messages before the call; it must not grow, since the refusal has to come
        // without a question.
        const int asked = int(p->messages().size());
        QCOMPARE(
            failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Janova", file.get(), {}, replaced); }), refusal);
        QCOMPARE(int(p->messages().size()), asked);
        p->as(QStringLiteral("SPRAVCE"), true);
        // No is enough here. That the question is asked at all shows the user may replace the
        // report, and the answer leaves JAN's row unchanged for the next case.
        p->f.dialogs->answerMessage(mrNo);
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Janova", file.get(), {}, replaced); }),
            QStringLiteral("none"));
        QCOMPARE(int(p->messages().size()), asked + 1);
        // JAN is no administrator but owns the report, so the question comes for him as well.
        p->as(QStringLiteral("JAN"), false);
        p->f.dialogs->answerMessage(mrNo);
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Janova", file.get(), {}, replaced); }),
            QStringLiteral("none"));

        // A fixed report: never, not even by an administrator.
        TReport::CreateCustom(ReportClassOf(), p->manager->Items(0), true, true, "DESIGNED", "Pevna", "Pevná", "¤",
            false, false, QString(), false, QString(), nullptr);
        // An administrator may replace other users' reports, so a refusal now can only be due to
        // the report being fixed.
        p->as(QStringLiteral("SPRAVCE"), true);
        QVERIFY(failureOf([&] {
            p->manager->loadCategoryOrReportFromCCF("Pevná", file.get(), {}, replaced);
        }).startsWith(QStringLiteral("Sestavu s názvem: \"Pevná\" v kategorii: \"Kat\" nelze nahradit!")));
        // The fixed report has a row although the test never stores it explicitly, and the refused
        // import adds no second one.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName = 'Pevna'")), 1);
    }

    void importCategory()
    {
        // A stored name is refused, though the user cannot see it.
        p->storeCategory(QStringLiteral("Skrytá"), QStringLiteral("JAN"));
        p->load();
        p->manager->adjustReportManagerContentsAccordingToRights();
        QCOMPARE(p->manager->Count(), 0);
        // One container with the category's own data and a list of two reports, whose element
        // names Prvni and Druha become their names. It names no owner, and it is used for all
        // three imports below.
        TGContainerPtr file = ccfOf(QStringLiteral(
            "ContainerType = \"RM_CATEGORYANDREPORTS\" CatagoryContent { ContainerType = \"RM_CATEGORY\" "
            "OriginalSQLText = \"select RC from Osoba\" } ReportList { Prvni { ContainerType = \"RM_REPORT\" TypeCode "
            "= \"COLUMNAL\" } Druha { ContainerType = \"RM_REPORT\" TypeCode = \"DESIGNED\" } }"));
        TReport* replaced = nullptr;
        QCOMPARE(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Skrytá", file.get(), {}, replaced); }),
            QStringLiteral("Kategorie s názvem: \"Skrytá\" již existuje!\rTuto kategorii nelze načíst!"));

        // The second report failing: no row, no category.
        p->exec(QStringLiteral("CREATE TRIGGER NoReport BEFORE INSERT ON SYS_RMRE WHEN NEW.ReportName = 'Prvni' "
                               "BEGIN SELECT RAISE(ABORT, 'zakázáno'); END"));
        // The message comes partly from the database, so only the fact of a failure is checked.
        // Import is all or nothing: the checks below find neither the category nor the other
        // report, which the trigger would have let in.
        QVERIFY(failureOf([&] { p->manager->loadCategoryOrReportFromCCF("Nová", file.get(), {}, replaced); })
            != QStringLiteral("none"));
        QCOMPARE(p->manager->Count(), 0);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName = 'Nova'")), 0);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 0);
        // The same container is imported next and must succeed, so the trigger has to go first.
        p->exec(QStringLiteral("DROP TRIGGER NoReport"));

        // Otherwise the category and its reports are stored, the importer's.
        auto* c
            = dynamic_cast<TReportCategory*>(p->manager->loadCategoryOrReportFromCCF("Nová", file.get(), {}, replaced));
        // The loader returns the common base of categories and reports; the cast gives null if a
        // report came back instead.
        QVERIFY(c);
        QCOMPARE(c->ownerName, QStringLiteral("EVA"));
        QCOMPARE(c->Count(), 2);
        // The condition on the name is needed because the row of Skrytá is still in the table.
        QCOMPARE(
            p->count(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName = 'Nova' AND OwnerName = 'EVA'")), 1);
        QCOMPARE(
            p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("CategoryName = 'Nova' AND OwnerName = 'EVA'")), 2);
    }

    void wholeContentRoundTrip()
    {
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), false, 0, { "Denní", "Měsíční" });
        p->storeCategory(QStringLiteral("Večeře"), QStringLiteral("EVA"), false, 0, { "Souhrn" });
        // A fixed category joins the two stored ones to show what the export does with it.
        TReportCategory::CreateCustom(p->manager.get(), true, true, "Okno", "Okno", "¤", false, nullptr, {});
        p->load();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("vse.ccf"));
        p->manager->saveContentToFile(file);
        // The file is read as a plain container, so its contents are checked without the manager's
        // own import.
        TGContainerPtr saved = TGConfigurationContainer::Create();
        saved->loadFromFile(file);
        const TGConfigurationContainer* categories = saved->currentFindElement(RM::Categories);
        QVERIFY(categories);
        // Two and not three: the fixed category Okno is not exported.
        QCOMPARE(categories->currentCount(), 2);

        // Into an empty database.
        p->reset();
        // reset() has emptied the tables and replaced the manager, while the file lives on in dir.
        // The rows counted next can only come from this import.
        p->manager->loadContentFromFile(file);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 2);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 3);
        // A new manager loads from the tables, so contents() shows what was stored and not the
        // objects that the import created. After the swap, fresh keeps the old manager alive until
        // the test ends.
        auto fresh = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        std::swap(fresh, p->manager);
        p->load();
        QCOMPARE(p->contents(), (QStringList { "Obědy: Denní, Měsíční", "Večeře: Souhrn" }));

        // A single report through its file, over its stored row.
        TReport* daily = p->manager->Items(0)->Items(0);
        // Takes the directory only; the file name comes from the report's title, as the path
        // Denní.RMR below shows.
        daily->saveToFile(dir.path());
        p->f.dialogs->answerMessage(mrYes);
        TReport* replaced = nullptr;
        auto* made = dynamic_cast<TReport*>(
            p->manager->loadCategoryOrReportFromFile(dir.filePath(QStringLiteral("Denní.RMR")), replaced));
        QVERIFY(made);
        // As in importReplacing(), the old object is handed over and deleted by the test. The
        // total stays at 3, so the row was updated and not added.
        QCOMPARE(replaced, daily);
        QCOMPARE(made->ReportTitle, QStringLiteral("Denní"));
        delete replaced;
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE")), 3);
    }

    // ------------------------------------------------------------ views

    void treeViews()
    {
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), false, 0, { "Denní", "Skrytá" });
        // storeCategory() gives both reports to EVA, so one is passed to JAN by SQL. After the
        // filter, a hidden report in a visible category and a whole hidden category are both gone.
        p->exec(QStringLiteral("UPDATE SYS_RMRE SET OwnerName = 'JAN' WHERE ReportName = 'Skryta'"));
        p->storeCategory(QStringLiteral("Cizí"), QStringLiteral("JAN"), false, 0, { "Jeho" });
        p->load();
        p->manager->adjustReportManagerContentsAccordingToRights();
        QCOMPARE(p->contents(), QStringList { "Obědy: Denní" });

        QTreeWidget tree;
        int changes = 0;
        // Connected before the first fill so that a signal sent during it would be counted.
        QObject::connect(&tree, &QTreeWidget::currentItemChanged, &tree, [&] { ++changes; });
        p->manager->mapToTreeView(&tree, false);
        QCOMPARE(texts(tree), (QStringList { "Obědy", "  Denní" }));
        // The first category is made current even though the signal for it is held back.
        QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
        // The change signal stays quiet while the view is refilled.
        QCOMPARE(changes, 0);
        QVERIFY(tree.updatesEnabled());
        // Each node carries the object behind it, and findTreeNode() leads back from the category
        // to the same node.
        TReportViewItem* node = TReportViewItem::of(tree.topLevelItem(0));
        QCOMPARE(node->category(), p->manager->Items(0));
        QCOMPARE(p->manager->Items(0)->findTreeNode(&tree), tree.topLevelItem(0));
        TReportInfoItem* info = TReportViewItem::of(tree.topLevelItem(0)->child(0))->info();
        // For an ordinary report the favourite name is its title, and both favourite dialogs
        // return false without needing an answer.
        QVERIFY(!info->IsFavouriteReport());
        QCOMPARE(info->FavouriteReportName(), QStringLiteral("Denní"));
        QCOMPARE(info->OwnerCategory(), p->manager->Items(0));
        QVERIFY(!info->DeleteFavouriteReportDialog());
        QVERIFY(!info->RenameFavouriteReportDialog());
        // The tree is refilled and not added to. With true, the same nodes also show their owner
        // in brackets.
        p->manager->mapToTreeView(&tree, true);
        QCOMPARE(texts(tree), (QStringList { "Obědy  <EVA> <M>", "  Denní  <EVA>" }));

        // A favourite list: the hidden report and the hidden category show
        // nothing, not even a group.
        p->list(QStringLiteral("EVA"), QStringLiteral("Moje"), false,
            { { "Můj denní", "Obedy", "Denni" }, { "Skrytá", "Obedy", "Skryta" }, { "Jeho", "Cizi", "Jeho" },
                { "Ještě jednou", "Obedy", "Denni" } });
        p->manager->mapToTreeView_FL(&tree, false, QStringLiteral("Moje"), QStringLiteral("EVA"));
        // Two of the four entries are left. One report may appear twice under different names, and
        // entries are sorted by those names, so "Ještě jednou" precedes "Můj denní".
        QCOMPARE(texts(tree), (QStringList { "Obědy", "  Ještě jednou", "  Můj denní" }));
        // Fetched anew because the tree was refilled; the earlier pointer belonged to a node that
        // is gone.
        info = TReportViewItem::of(tree.topLevelItem(0)->child(1))->info();
        QVERIFY(info->IsFavouriteReport());
        QCOMPARE(info->FavouriteReportName(), QStringLiteral("Můj denní"));
        QCOMPARE(info->FRListName(), QStringLiteral("Moje"));
        QCOMPARE(info->FRUserName(), QStringLiteral("EVA"));
        // This leaves just the entry of the hidden category Cizí, so the tree has to end up
        // without a group.
        p->exec(QStringLiteral("DELETE FROM SYS_RMFR WHERE CategoryName = 'Obedy'"));
        p->manager->mapToTreeView_FL(&tree, false, QStringLiteral("Moje"), QStringLiteral("EVA"));
        QCOMPARE(tree.topLevelItemCount(), 0);
        // Clearing has to cope with a tree that has no items.
        TReportManager::clearTreeView(&tree);
    }

    void listViews()
    {
        // The reports are public and the category is not, so the attribute P checked below belongs
        // to the report.
        p->storeCategory(
            QStringLiteral("Obědy"), QStringLiteral("EVA"), false, 0, { "Denní", "Měsíční" }, QString(), true);
        p->load();
        QTreeWidget view;
        p->manager->mapToListView(&view, true);
        QVERIFY(!view.rootIsDecorated());
        QCOMPARE(view.columnCount(), 5);
        QCOMPARE(view.headerItem()->text(1), QStringLiteral("Atributy"));
        QCOMPARE(view.headerItem()->text(4), QStringLiteral("Poslední změna"));
        // Column 0 holds the title and stays visible in both modes, so the loop starts at 1.
        for (int i = 1; i < 5; ++i)
            QVERIFY(!view.isColumnHidden(i));
        QCOMPARE(view.topLevelItemCount(), 2);
        QTreeWidgetItem* first = view.topLevelItem(0);
        QCOMPARE(first->text(0), QStringLiteral("Denní"));
        QCOMPARE(first->text(1), QStringLiteral("P"));
        QCOMPARE(first->text(2), QStringLiteral("Obědy"));
        QCOMPARE(first->text(3), QStringLiteral("EVA"));
        QCOMPARE(view.currentItem(), first);
        // The same view with false keeps its five columns and merely hides the last four.
        p->manager->mapToListView(&view, false);
        for (int i = 1; i < 5; ++i)
            QVERIFY(view.isColumnHidden(i));

        // A report stored after loading: the manager does not hold it.
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), false, 0, { "Pozdní" });
        p->list(QStringLiteral("EVA"), QStringLiteral("Moje"), false,
            { { "Zkratka", "Obedy", "Mesicni" }, { "Nic", "Obedy", "Pozdni" } });
        // The entry Nic points to an existing row, but the manager was loaded before that row was
        // stored. The view is filled from the manager's reports, so one of two entries appears.
        p->manager->mapToListView_FL(&view, true, QStringLiteral("Moje"), QStringLiteral("EVA"));
        QCOMPARE(view.topLevelItemCount(), 1);
        // The first column shows the name of the entry, while the category column keeps the
        // category's title.
        QCOMPARE(view.topLevelItem(0)->text(0), QStringLiteral("Zkratka"));
        QCOMPARE(view.topLevelItem(0)->text(2), QStringLiteral("Obědy"));
        QVERIFY(TReportViewItem::of(view.topLevelItem(0))->info()->IsFavouriteReport());
    }

    void favouritesTree()
    {
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), true, 0, { "Denní" }, QString(), true);
        p->load();
        // A list without entries still shows as a node, unlike a category group, which disappears
        // when it has nothing to show.
        p->list(QStringLiteral("EVA"), QStringLiteral("Prázdný"), false);
        p->list(QStringLiteral("EVA"), QStringLiteral("Moje"), false,
            { { "B", "Obedy", "Denni" }, { "A", "Obedy", "Denni" } });
        p->list(QStringLiteral("JAN"), QStringLiteral("Moje"), true, { { "Janova", "Obedy", "Denni" } });
        p->list(QStringLiteral("JAN"), QStringLiteral("Soukromý"), false, { { "Tajná", "Obedy", "Denni" } });
        QTreeWidget tree;
        // Empty name and user mean all lists open to the current user: EVA's own and the public
        // ones of others.
        p->manager->mapToTreeViewFavourites(&tree, false, QString(), QString());
        // The two nodes "Moje" are different lists, EVA's and JAN's public one, so a title alone
        // does not identify a list. Entries stored as B, A come out sorted, and JAN's private
        // Soukromý is missing.
        QCOMPARE(texts(tree), (QStringList { "Moje", "  A", "  B", "Moje", "  Janova", "Prázdný" }));
        TFavouriteReportList* janList = TReportViewItem::of(tree.topLevelItem(1))->list();
        QCOMPARE(janList->UserName, QStringLiteral("JAN"));
        QVERIFY(janList->IsPublic);
        QCOMPARE(janList->ManagerNumber(), 0);
        // With a name and a user given, only that list is shown, here even though it is private to
        // JAN.
        p->manager->mapToTreeViewFavourites(&tree, false, QStringLiteral("Soukromý"), QStringLiteral("JAN"));
        QCOMPARE(texts(tree), (QStringList { "Soukromý", "  Tajná" }));

        // The menu of lists.
        QMenu menu;
        QStringList clicked;
        // The handler receives the action that was chosen; the test collects its text.
        p->manager->loadPopupMenuFavouriteReportLists(&menu, [&](QAction* a) { clicked << a->text(); });
        const QList<QAction*> actions = menu.actions();
        QStringList captions;
        QList<int> images;
        for (QAction* a : actions) {
            captions << a->text();
            images << FavouriteListImageIndex(a);
            QVERIFY(a->isCheckable());
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
        }
        QCOMPARE(captions, (QStringList { "<Všechny sestavy>", "Moje", "Moje", "Prázdný" }));
        // The first entry has no list and gives -1. JAN's public list gives 17, and EVA's two
        // private ones give 16.
        QCOMPARE(images, (QList<int> { -1, 16, 17, 16 }));
        // "<Všechny sestavy>" carries no list, so code that handles a click has to expect null
        // here.
        QVERIFY(!FavouriteListOfAction(actions[0]));
        QCOMPARE(FavouriteListOfAction(actions[2])->UserName, QStringLiteral("JAN"));
        // trigger() acts like a click without opening the menu: it runs the handler and, in the
        // exclusive group, checks this action.
        actions[3]->trigger();
        QCOMPARE(clicked, QStringList { "Prázdný" });
        QVERIFY(actions[3]->isChecked());
        // Refilled and cleared: each list object goes once (the sanitizers see to it).
        p->manager->loadPopupMenuFavouriteReportLists(&menu, {});
        // Four and not eight: refilling removes the old actions first. The pointers in actions are
        // stale from here on.
        QCOMPARE(menu.actions().size(), 4);
        TReportManager::clearPopupMenuFavouriteReportLists(&menu);
        QVERIFY(menu.actions().isEmpty());
        // The groups are children of the menu and not of its actions, so they have to be removed
        // separately or each refill would leave one behind.
        QVERIFY(menu.findChildren<QActionGroup*>().isEmpty());
    }

    // ------------------------------------------------------------ favourites

    void favouriteListDialogs()
    {
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), true, 0, { "Denní" });
        p->list(QStringLiteral("JAN"), QStringLiteral("Janův"), false, { { "Jeho", "Obedy", "Denni" } });
        p->list(QStringLiteral("EVA"), QStringLiteral("Můj"), false, { { "Moje", "Obedy", "Denni" } });
        p->list(QStringLiteral("EVA"), QStringLiteral("Druhý"), false);
        // Built by hand with the same manager number, name and user as the stored row, which is
        // how its methods find that row.
        TFavouriteReportList jan(0, QStringLiteral("Janův"), QStringLiteral("JAN"), false);
        // No answers are queued for these three calls: a list of another user is refused before
        // anything is asked.
        QCOMPARE(failureOf([&] { jan.DeleteFavouriteReportListDialog(); }),
            QStringLiteral("Nemáte právo zrušit seznam oblíbených sestav \"Janův\" jiného uživatele (JAN)!"));
        QCOMPARE(failureOf([&] { jan.RenameFavouriteReportListDialog(); }),
            QStringLiteral("Nemáte právo přejmenovat seznam oblíbených sestav \"Janův\" jiného uživatele (JAN)!"));
        QCOMPARE(failureOf([&] { jan.ChangePublicStatus(); }),
            QStringLiteral(
                "Nemáte právo zveřejňovat/zneveřejňovat seznam oblíbených sestav \"Janův\" jiného uživatele (JAN)!"));
        QVERIFY(!jan.IsPublic);
        // An administrator may.
        p->as(QStringLiteral("SPRAVCE"), true);
        // Turns the flag over, from false to true, in the object as well as in the row.
        jan.ChangePublicStatus();
        QVERIFY(jan.IsPublic);
        QCOMPARE(p->count(QStringLiteral("SYS_RMFL"), QStringLiteral("ListName = 'Janův' AND GPublic = 1")), 1);
        p->as(QStringLiteral("EVA"), false);

        // Renaming: empty and taken names ask again; the entries follow.
        TFavouriteReportList mine(0, QStringLiteral("Můj"), QStringLiteral("EVA"), false);
        // Confirming the unchanged name returns false and gives no message.
        p->f.dialogs->answerText(QStringLiteral("Můj"));
        QVERIFY(!mine.RenameFavouriteReportListDialog());
        // Three answers for one call: the empty name and EVA's own Druhý each bring a message and
        // a new question, and Janův is accepted. JAN also has a list of that name, so names have
        // to be unique per user only.
        p->f.dialogs->answerText(QString());
        p->f.dialogs->answerText(QStringLiteral("Druhý"));
        p->f.dialogs->answerText(QStringLiteral("Janův"));
        QVERIFY(mine.RenameFavouriteReportListDialog());
        QCOMPARE(p->messages(),
            (QStringList { "Název seznamu oblíbených sestav musí být zadán!",
                "Seznam oblíbených sestav s názvem \"Druhý\" již existuje!\nZadejte jiný název." }));
        QCOMPARE(mine.ListName, QStringLiteral("Janův"));
        // The user belongs in the condition, since JAN's list of the same name has an entry too.
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("UserName = 'EVA' AND ListName = 'Janův'")), 1);
        p->f.dialogs->answerText(QString(), mrCancel);
        QVERIFY(!mine.RenameFavouriteReportListDialog());

        // Publishing a failing statement leaves the flag as the row holds it.
        p->exec(QStringLiteral("CREATE TRIGGER NoPublish BEFORE UPDATE OF GPublic ON SYS_RMFL BEGIN SELECT "
                               "RAISE(ABORT, 'zakázáno'); END"));
        // The trigger rejects updates of GPublic only. The object must not keep a true that the
        // row never received.
        QVERIFY(failureOf([&] { mine.ChangePublicStatus(); }) != QStringLiteral("none"));
        QVERIFY(!mine.IsPublic);
        p->exec(QStringLiteral("DROP TRIGGER NoPublish"));

        // Deleting: No keeps it, Yes removes it with its entries.
        p->f.dialogs->answerMessage(mrNo);
        QVERIFY(!mine.DeleteFavouriteReportListDialog());
        p->f.dialogs->answerMessage(mrYes);
        QVERIFY(mine.DeleteFavouriteReportListDialog());
        // The one list left is Druhý; the deleted list took its entry along.
        QCOMPARE(p->count(QStringLiteral("SYS_RMFL"), QStringLiteral("UserName = 'EVA'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("UserName = 'EVA'")), 0);
        // The first two messages are from renaming and are skipped. The question stands twice,
        // once for No and once for Yes.
        QCOMPARE(p->messages().mid(2),
            (QStringList { "Opravdu si přejete zrušit seznam oblíbených sestav \"Janův\"?",
                "Opravdu si přejete zrušit seznam oblíbených sestav \"Janův\"?" }));
    }

    void favouriteEntryDialogs()
    {
        p->storeCategory(QStringLiteral("Obědy"), QStringLiteral("EVA"), true, 0, { "Denní" });
        p->load();
        TReport* daily = p->manager->Items(0)->Items(0);
        p->list(QStringLiteral("JAN"), QStringLiteral("Janův"), true, { { "Jeho", "Obedy", "Denni" } });
        p->list(QStringLiteral("EVA"), QStringLiteral("Můj"), false,
            { { "První", "Obedy", "Denni" }, { "Druhá", "Obedy", "Denni" } });
        // JAN's list is public, so EVA may see it, yet changing its entries is still refused.
        TReportInfoItem his(daily, true, QStringLiteral("Jeho"), QStringLiteral("Janův"), QStringLiteral("JAN"));
        QCOMPARE(failureOf([&] { his.DeleteFavouriteReportDialog(); }),
            QStringLiteral("Nemáte právo zrušit oblíbenou sestavu \"Jeho\" ze seznamu jiného uživatele (JAN)!"));
        QCOMPARE(failureOf([&] { his.RenameFavouriteReportDialog(); }),
            QStringLiteral("Nemáte právo přejmenovat oblíbenou sestavu \"Jeho\" ze seznamu jiného uživatele (JAN)!"));

        TReportInfoItem first(daily, true, QStringLiteral("První"), QStringLiteral("Můj"), QStringLiteral("EVA"));
        // A single space counts as an empty name, so the dialog asks again, and once more for
        // Druhá, which is taken within this list.
        p->f.dialogs->answerText(QStringLiteral(" "));
        p->f.dialogs->answerText(QStringLiteral("Druhá"));
        p->f.dialogs->answerText(QStringLiteral("Třetí"));
        QVERIFY(first.RenameFavouriteReportDialog());
        QCOMPARE(p->messages(),
            (QStringList { "Název oblíbené sestavy musí být zadán!",
                "Oblíbená sestava s názvem \"Druhá\" již v seznamu \"Můj\" existuje!\nZadejte jiný název." }));
        // The object takes the new name together with the row; the deletion below relies on it to
        // find the entry.
        QCOMPARE(first.FavouriteReportName(), QStringLiteral("Třetí"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("FavouriteReportName = 'Třetí'")), 1);

        p->f.dialogs->answerMessage(mrYes);
        QVERIFY(first.DeleteFavouriteReportDialog());
        QCOMPARE(p->messages().last(),
            QStringLiteral("Opravdu si přejete zrušit oblíbenou sestavu \"Třetí\" ze seznamu \"Můj\"?"));
        // Only Druhá remains, and the list itself stays: deleting an entry does not touch its
        // list.
        QCOMPARE(p->count(QStringLiteral("SYS_RMFR"), QStringLiteral("UserName = 'EVA'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMFL"), QStringLiteral("UserName = 'EVA'")), 1);
        // Two log rows match the two changes made, one rename and one deletion. reset() has
        // emptied the log beforehand.
        QCOMPARE(p->count(QStringLiteral("SYS_DB_LOG"), QStringLiteral("GSrcDescription = 'Manažer sestav'")), 2);
    }
};

// Supplies main() with the application object that the widgets need. The .moc file has to be
// included after the class, because a class with Q_OBJECT is declared in this .cpp and not in a
// header.
QTEST_MAIN(TestReportModel)
#include "tst_report_model.moc"
