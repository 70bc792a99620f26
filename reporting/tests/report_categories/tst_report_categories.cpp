/*
 * Tests the report manager's categories and reports against a prepared database: creating,
 * loading, storing, renaming, deleting, publishing, labelling and opening them. A single Program
 * holds the database, data module, security and manager for the whole run, and its reset() puts
 * rows, rights and language back before each test function. Cases build objects through category()
 * and report(), act on them, then compare the object with its rows, read by count() and scalar(),
 * and with the messages the fixture recorded. Scripted dialog answers must be set before the call
 * that asks for them. Refusals are compared as whole Czech sentences, so the cases depend on the
 * language that reset() selects.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "database/ContainerText.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "reporting/ReportContents.h"
#include "reporting/ReportModel.h"
#include "reporting/ReportStore.h"

#include <QFile>
#include <QtTest>

using namespace dmtest;
using namespace dbapptest;

namespace {

// The one application table the cases query. RC is its primary key, and the variable Osoba_RC used
// with PersonSql is named after the table and this column.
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
      Prijmeni { Type = "varchar(30)" Title = "Příjmení" }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// The owner a fixed category ends up with whatever owner it was created for; a label leaves this
// owner out.
const QString Owner = QStringLiteral("¤");

// Grants every custom right except the names listed in denied, so a case takes away one right by
// adding its name and gives it back by clearing the list. Administrator status is separate and set
// through admin.
class RightsSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    QStringList denied;
    bool getCustomRight(const QString& name) const override { return !denied.contains(name); }
};

// The result owns the container. Cases pass on a raw pointer from get(), so they keep the result
// in a local variable for as long as the call needs it.
TGContainerPtr ccfOf(const QString& text)
{
    return ReadContainerText(text, QStringLiteral("test"));
}

// Turns a raised failure into its text so that a case can compare it in one line. The word none
// stands for a call that raised nothing, which is why some cases only check that the result
// differs from it.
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

// The order of the members matters: the fixture is built first and destroyed last, so its database
// is there for the whole life of the module and the manager.
struct Program {
    // The steps depend on one another: the database must exist before it is selected, the module
    // must exist before security is attached to it, and exec() works only once the module has its
    // connection.
    Program()
    {
        f.makeDatabaseOnceFrom(Structure);
        f.useDatabase();
        module = TAbstractDataModule::Create<TestModule>();
        security = useSecurity<RightsSecurity>(*module, QStringLiteral("EVA"));
        // EVA is the user the security object is made for; JAN serves as the other owner in cases
        // about foreign categories. Neither is an administrator.
        for (const char* user : { "EVA", "JAN" })
            exec(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, GAdmin) VALUES (?, ?, 1, 0)"),
                { App, QString::fromLatin1(user) });
        // Two persons, inserted once and not restored by reset(). A case that must prove nothing
        // was deleted can therefore expect a count of exactly 2.
        exec(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES ('1', 'Nová'), ('2', 'Starý')"));
        manager = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
    }
    // Every case starts from the same rows; one module serves them all.
    void reset()
    {
        // The new manager is created before the assignment destroys the old one, and both happen
        // before the rows are deleted below.
        manager = TReportManager::CreateCustom(0, ReportClassOf(), nullptr);
        // changePublicStatus() leaves this trigger behind, and it would abort later updates of
        // GPublic. IF EXISTS keeps the statement valid in the cases that run before the trigger is
        // made.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS NoPublish"));
        // Report rows and category settings carry their category's name and go before the category
        // rows. The log is emptied too, so logRows() counts from zero in each case. SYS_USR and
        // Osoba are left alone because only the constructor fills them.
        for (const char* table : { "SYS_RMFR", "SYS_RMFL", "SYS_RMRF", "SYS_RMCF", "SYS_RMCS", "SYS_RMCC", "SYS_RMRE",
                 "SYS_RMRC", "SYS_DB_LOG" })
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        security->denied.clear();
        // deleteDialog() makes the user an administrator; without this line the ownership refusals
        // of later cases would not appear.
        security->admin = false;
        f.dialogs->messages.clear();
        f.dialogs->dialogs.clear();
        UseLanguage(QStringLiteral("cs"));
    }
    // The manager goes before the module whose connection its objects work on. The fixture member
    // follows after this body has run.
    ~Program()
    {
        manager.reset();
        module.reset();
        UseLanguage(QStringLiteral("cs"));
    }
    TADOConnection& c() { return *module->Connection; }
    void exec(const QString& sql, const QVariantList& values = {}) { c().Execute(sql, values); }
    // Gives the first column of the first row, or an invalid value when there is no row. An
    // invalid value also reports isNull(), so a case that expects a NULL column first checks that
    // the row exists.
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&c());
        q.SQL().setText(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // Table and condition become part of the SQL text and are not bound, so quotes belong in the
    // condition itself. Both are replaced in one arg() call, so a percent sign in the condition is
    // not taken for a placeholder.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Counts only log rows whose source is the report manager, so entries from other sources do
    // not disturb the result.
    int logRows() { return count(QStringLiteral("SYS_DB_LOG"), QStringLiteral("GSrcDescription = 'Manažer sestav'")); }
    // The name is derived from the title: Obědy gives Obedy. With store set to false the object is
    // registered with the manager but has no row, which suits cases that test the object alone or
    // set its flags by hand.
    TReportCategory* category(const QString& title, const QString& owner = QStringLiteral("EVA"),
        const QString& sql = QString(), bool store = true)
    {
        TReportCategory* c = TReportCategory::CreateCustom(
            manager.get(), false, false, titleToName(title), title, owner, false, nullptr, sql);
        if (store)
            c->storeToDatabase();
        return c;
    }
    // The report takes its owner from the category and is written at once, so the category passed
    // in should normally have a row under the same name already.
    TReport* report(TReportCategory* owner, const QString& title, const QString& type = QStringLiteral("COLUMNAL"))
    {
        TReport* r = TReport::CreateCustom(ReportClassOf(), owner, false, false, type, titleToName(title), title,
            owner->ownerName, false, false, QString(), false, QString(), nullptr);
        r->storeToDatabase();
        return r;
    }
    // Texts in the order they were shown since the last clearing. Cases that loop clear the list
    // themselves, as reset() runs only between test functions.
    QStringList messages() const
    {
        QStringList out;
        for (const TMessageRequest& m : f.dialogs->messages)
            out << m.text;
        return out;
    }

    Fixture f;
    std::unique_ptr<TestModule> module;
    // Points to the object that useSecurity() set up for the module; this struct does not free it,
    // and cases use it to change rights while they run.
    RightsSecurity* security = nullptr;
    std::unique_ptr<TReportManager> manager;
};

// The category and report dialogs answered as a case sets them.
class FakeDialogs : public IReportManagerDialogs {
public:
    // True plays a user who confirms, false one who cancels. The category is changed only on true,
    // as a real dialog would do.
    bool answer = true;
    QStringList log;
    // The call is logged before the answer is looked at, so cancelled dialogs appear in the log
    // too. The vars part records only whether a container was passed, as 0 or 1.
    bool editCategorySQL(TReportCategory& c, TGConfigurationContainer* vars) override
    {
        log << QStringLiteral("sql %1 vars=%2").arg(c.categoryName).arg(vars != nullptr);
        if (answer)
            c.setOriginalSQLText(QStringLiteral("select RC from Osoba"));
        return answer;
    }
    bool editCategoryProperties(TReportCategory& c, const QStringList& panels) override
    {
        log << QStringLiteral("properties %1 %2").arg(c.categoryName, panels.join(QLatin1Char(',')));
        if (answer)
            c.setDescription(QStringLiteral("Nový popis"));
        return answer;
    }
    // Changes nothing and writes no log entry; it is here because the interface requires it.
    bool editReportProperties(TReport&, TGConfigurationContainer*, TGConfigurationContainer*, const QStringList&) override
    {
        return answer;
    }
};

// Needs a value for Osoba_RC and ends with an order by, so one text serves three checks: a
// variable filled in, a variable missing, and the sorting removed.
const QString PersonSql
    = QStringLiteral("select RC, Prijmeni from Osoba where RC = :Osoba_RC order by Prijmeni");

} // namespace

// The database is built once for all cases, as only its rows need to be fresh. Qt Test calls
// init() before each test function, so a case may leave rows, rights and messages behind.
class TestReportCategories : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> p;

private Q_SLOTS:
    void initTestCase() { p = std::make_unique<Program>(); }
    void cleanupTestCase() { p.reset(); }
    void init() { p->reset(); }

    // ------------------------------------------------------------ query

    void openQueryForEdit()
    {
        TReportCategory* c = p->category(QStringLiteral("Osoby"), QStringLiteral("EVA"), PersonSql);
        // Person 1 exists in Osoba, so the empty result checked below does not come from a value
        // that matches nobody.
        TGContainerPtr vars = ccfOf(QStringLiteral("Osoba_RC = \"1\""));
        c->openQueryForEdit(vars.get());
        TADOQuery* q = c->query();
        QVERIFY(q->Active());
        QCOMPARE(q->GetFieldNames(), (QStringList { "RC", "Prijmeni" }));
        // Opening for edit supplies the fields and no data: the condition matches one row, yet
        // none is returned.
        QVERIFY(q->IsEmpty());
        QVERIFY(!q->SQL().Text().contains(QStringLiteral("order by"), Qt::CaseInsensitive));
        QVERIFY(p->f.dialogs->messages.isEmpty());
        QCOMPARE(q->LockType, ltReadOnly);
        QCOMPARE(q->CommandTimeout, 900);
        // With parameter checking off, a changed text is not scanned for names after a colon; the
        // variables have been dealt with by openQueryForEdit() itself.
        QVERIFY(!q->ParamCheck());
        // Open already: nothing again.
        c->openQueryForEdit(nullptr);
        // The second call passed no variables, and this text cannot be opened without Osoba_RC. A
        // query that is still active, with no variables given, shows that the call left it as it
        // was.
        QVERIFY(q->Active());
    }

    // A text that cannot be opened does not raise: the query stays closed and the user gets one
    // message. An empty text stays closed without a message, and a comment before the select does
    // no harm.
    void openQueryForEditFailures()
    {
        struct Case {
            const char* name;
            QString sql;
            bool opens;
        };
        // The first case uses the same text that opens in openQueryForEdit(); only the variable is
        // absent. The fourth begins with a valid select, so checking the first word alone would
        // let its delete through.
        const Case cases[] = {
            { "missing variable", PersonSql, false },
            { "broken text", QStringLiteral("select RC frm Osoba"), false },
            { "delete", QStringLiteral("delete from Osoba"), false },
            { "select then delete", QStringLiteral("select 1; delete from Osoba"), false },
            { "leading comment", QStringLiteral("/* osoby */ select RC from Osoba"), true },
            { "empty text", QString(), false },
        };
        for (const Case& k : cases) {
            p->f.dialogs->messages.clear();
            TReportCategory* c = p->category(QStringLiteral("Osoby"), QStringLiteral("EVA"), k.sql, false);
            c->openQueryForEdit(nullptr);
            QVERIFY2(c->query()->Active() == k.opens, k.name);
            // Checked for every text, including the two that contain a delete: both persons must
            // still be there.
            QCOMPARE(p->count(QStringLiteral("Osoba")), 2);
            const QStringList m = p->messages();
            if (k.opens || k.sql.isEmpty()) {
                QVERIFY2(m.isEmpty(), k.name);
            } else {
                QVERIFY2(m.size() == 1, k.name);
                // Only the beginning is compared, because the text after the line break depends on
                // the cause of the failure.
                QVERIFY2(m[0].startsWith(QStringLiteral("Daný SQL dotaz u kategorie: \"Osoby\" je chybný!\n")),
                    qPrintable(m[0]));
            }
            // Takes the category out of the manager, so the next round can create one with the
            // same name.
            delete c;
        }
    }

    void fixedCategoryKeepsItsFields()
    {
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("select RC, Prijmeni from Osoba"));
        q.Open();
        q.Close();
        // The address is kept so that the check after opening can tell this very field from a new
        // one with the same name.
        TField* rc = &q.AddField(QStringLiteral("RC"), ftString, 10);
        // The query belongs to the caller. Its own text is used and the SQL argument is passed
        // over, as constructors() checks.
        TReportCategory* c = TReportCategory::CreateCustom(
            p->manager.get(), true, false, QStringLiteral("Pevna"), QStringLiteral("Pevná"), "X", false, &q, "ignored");
        c->openQueryForEdit(nullptr);
        QVERIFY(q.Active());
        // The field given by the program is the one the query has.
        QCOMPARE(q.FindField(QStringLiteral("RC")), rc);
        QVERIFY(!q.ParamCheck());
    }

    // ------------------------------------------------------------ constructors

    void constructors()
    {
        // Without a manager nothing is created, and the failure names the offending parameter.
        QCOMPARE(failureOf([] { TReportCategory::CreateCustom(nullptr, false, false, "A", "A", "EVA", false, nullptr, ""); }),
            QStringLiteral("Chybný typ parametru: _ownerReportManager"));
        TADOQuery q;
        q.SQL().setText(QStringLiteral("select RC from Osoba"));
        // Several arguments are overruled for a fixed category: the owner EVA becomes the common
        // owner, system is switched on although false was passed, and the SQL text comes from the
        // query and not from the last argument.
        TReportCategory* fixed = TReportCategory::CreateCustom(
            p->manager.get(), true, false, QStringLiteral("Pevna"), QStringLiteral("Pevná"), "EVA", true, &q, "x");
        QCOMPARE(fixed->ownerName, Owner);
        QVERIFY(fixed->isSystem);
        QVERIFY(!fixed->isPublic);
        QVERIFY(!fixed->modified);
        QCOMPARE(fixed->originalSQLText(), QStringLiteral("select RC from Osoba"));
        QCOMPARE(fixed->query(), &q);
        // No store call was made: creating a fixed category writes its row. The count also proves
        // that the NULL read next comes from a row and not from an empty result.
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);
        QVERIFY(p->scalar("SELECT CategoryCCF FROM SYS_RMRC").isNull());
        delete fixed;
        // The public status of a fixed category lives in its row. Changing it there and creating
        // the object again shows that the value is read back and that no second row is inserted.
        p->exec(QStringLiteral("UPDATE SYS_RMRC SET GPublic = 1"));
        fixed = TReportCategory::CreateCustom(p->manager.get(), true, false, "Pevna", "Pevná", "", false, &q, "");
        QVERIFY(fixed->isPublic);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);

        TReportCategory* user = p->category(QStringLiteral("Obědy"), QStringLiteral("EVA"), QStringLiteral("select 1"));
        user->setDescription(QStringLiteral("Popis"));
        p->report(user, QStringLiteral("R1"));
        // A copy takes over description and SQL text but not the reports, and it gets the new
        // owner. It is not stored: the two category rows counted below are those of Pevna and
        // Obedy.
        TReportCategory* copy = TReportCategory::CreateAsCopy(p->manager.get(), user, "Kopie", "Kopie", "JAN");
        QCOMPARE(copy->description(), QStringLiteral("Popis"));
        QCOMPARE(copy->originalSQLText(), QStringLiteral("select 1"));
        QCOMPARE(copy->Count(), 0);
        QVERIFY(copy->modified && !copy->isPublic && !copy->isSystem && !copy->fixed);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 2);
        // Three objects against two rows: the fixed category, the user's category and the unsaved
        // copy, which was added at the end and so has index 2.
        QCOMPARE(p->manager->Count(), 3);
        QCOMPARE(p->manager->Items(2), copy);
        delete copy;
        QCOMPARE(p->manager->Count(), 2);
    }

    void loadFromDataSetRecord()
    {
        p->category(QStringLiteral("Obědy"));
        // An empty title makes the loaded category fall back on its name, Obedy. The value 2
        // checks that the public flag is read as true for a number other than 1.
        p->exec(QStringLiteral("UPDATE SYS_RMRC SET CategoryTitle = '', GPublic = 2, GSystem = 0, GModified = 0"));
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("SELECT * FROM SYS_RMRC"));
        q.Open();
        TReportCategory* c = TReportCategory::LoadFromDataSetRecord(p->manager.get(), q);
        QCOMPARE(c->categoryTitle, QStringLiteral("Obedy"));
        QVERIFY(c->isPublic);
        QVERIFY(!c->modified && !c->fixed && !c->isSystem);
        QCOMPARE(c->ownerName, QStringLiteral("EVA"));
    }

    void loadFromCCF()
    {
        // The key CatagoryContent must keep this spelling, as the loader finds the category's
        // contents under it. The manager number 3 differs from the manager used here, which does
        // not prevent loading.
        TGContainerPtr both = ccfOf(QStringLiteral(R"x(
ContainerType = "RM_CATEGORYANDREPORTS"
CatagoryContent { ContainerType = "RM_CATEGORY" OriginalSQLText = "select 1" ManagerNumber = 3 }
ReportList [
  "Zweite Übersicht" { ContainerType = "RM_REPORT" TypeCode = "EXPORT" }
  "Přehled obědů" { ContainerType = "RM_REPORT" TypeCode = "COLUMNAL" }
]
)x"));
        TReportCategory* c = TReportCategory::LoadFromCCF(p->manager.get(), "Obedy", "Obědy", "JAN", both.get(), ReportClassOf());
        QCOMPARE(c->originalSQLText(), QStringLiteral("select 1"));
        QCOMPARE(c->Count(), 2);
        // Reports keep the order of the list, not an alphabetical one. Each list key becomes the
        // title, and the name is derived from it without accents and spaces: Zweite Übersicht
        // gives ZweiteUbersicht.
        QCOMPARE(c->Items(0)->ReportTitle, QStringLiteral("Zweite Übersicht"));
        QCOMPARE(c->Items(0)->reportName, QStringLiteral("ZweiteUbersicht"));
        QCOMPARE(c->Items(1)->reportName, QStringLiteral("Prehledobedu"));
        QCOMPARE(c->Items(1)->ownerName, QStringLiteral("JAN"));
        QVERIFY(c->modified && !c->isPublic);
        // A container of type RM_CATEGORY is itself the category's contents, so it loads without
        // the outer level and brings no reports.
        TGContainerPtr plain = ccfOf(QStringLiteral("ContainerType = \"RM_CATEGORY\" Description = \"D\""));
        TReportCategory* d = TReportCategory::LoadFromCCF(p->manager.get(), "D", "D", "JAN", plain.get(), ReportClassOf());
        QCOMPARE(d->description(), QStringLiteral("D"));
        QCOMPARE(d->Count(), 0);
        QCOMPARE(p->manager->Count(), 2);
        // Each text lacks one of the two required parts, first the contents, then the report list.
        for (const QString& text : { QStringLiteral("ContainerType = \"RM_CATEGORYANDREPORTS\" ReportList { }"),
                 QStringLiteral("ContainerType = \"RM_CATEGORYANDREPORTS\" CatagoryContent { }") }) {
            TGContainerPtr broken = ccfOf(text);
            QVERIFY(failureOf([&] {
                TReportCategory::LoadFromCCF(p->manager.get(), "X", "X", "JAN", broken.get(), ReportClassOf());
            }) != QStringLiteral("none"));
            // A load that fails must not leave a half-built category in the manager, so the count
            // stays at the two loaded before.
            QCOMPARE(p->manager->Count(), 2);
        }
        TGContainerPtr other = ccfOf(QStringLiteral("ContainerType = \"RM_REPORT\""));
        QCOMPARE(failureOf([&] { TReportCategory::LoadFromCCF(p->manager.get(), "X", "X", "JAN", other.get(), ReportClassOf()); }),
            QStringLiteral("Chyba v metodě TReportCategory.loadFromCCF !\rPředaný konfigurační kontejner není obsahem "
                           "kategorie!"));
        QCOMPARE(p->manager->Count(), 2);
    }

    // ------------------------------------------------------------ labels

    void labelsAndAttributes()
    {
        struct Case {
            QString owner;
            // The letters are set on the object one by one below and are expected back in this
            // order: modified, system, public, fixed.
            QString flags; // M S P F
            bool changed;
            QString label;
            QString attributes;
        };
        // A label is the title, then owner, time of change and attributes, with empty parts left
        // out. An owner is set off by two spaces, the other parts by one. The time 14:07:30 on 5
        // March 2024 appears as 5.3.2024 14:07, without seconds or leading zeros in the date.
        const Case cases[] = {
            { Owner, "", false, "Obědy", "" },
            { "EVA", "", false, "Obědy  <EVA>", "" },
            { "", "", true, "Obědy <5.3.2024 14:07>", "" },
            { "EVA", "MSPF", true, "Obědy  <EVA> <5.3.2024 14:07> <MSPF>", "MSPF" },
            { Owner, "SP", false, "Obědy <SP>", "SP" },
        };
        for (const Case& k : cases) {
            TReportCategory* c = p->category(QStringLiteral("Obědy"), k.owner, QString(), false);
            c->modified = k.flags.contains('M');
            c->isSystem = k.flags.contains('S');
            c->isPublic = k.flags.contains('P');
            c->fixed = k.flags.contains('F');
            if (k.changed)
                c->setLastChangeDateTime(EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
            QCOMPARE(c->getDisplayLabel(false), QStringLiteral("Obědy"));
            QCOMPARE(c->getDisplayLabel(true), k.label);
            QCOMPARE(c->getCategoryAttributes(), k.attributes);
            // The argument true after the description gives the report its own SQL text, which
            // adds the letter Q after the attributes it shares with the category.
            TReport* r = TReport::CreateCustom(ReportClassOf(), c, false, c->isSystem, "COLUMNAL", "R", "Obědy",
                k.owner, c->isPublic, c->modified, QString(), true, QString(), nullptr);
            // Set afterwards and not passed to CreateCustom, because creating a report as fixed
            // also writes its row.
            r->fixed = c->fixed;
            if (k.changed)
                r->setLastChangeDateTime(EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
            QCOMPARE(r->getReportAttributes(), k.attributes + QLatin1Char('Q'));
            delete c;
        }
    }

    // ------------------------------------------------------------ dialogs

    void renameRefusals()
    {
        struct Case {
            bool fixed, system, right;
            QString text;
        };
        // The rows fix the order of the checks: fixed, system, missing right, foreign owner. JAN
        // owns the category in each row, so the first one has all four reasons at once and must
        // report only the first.
        const Case cases[] = {
            { true, true, false, "Pevnou (systémem definovanou) kategorii nelze přejmenovat!" },
            { false, true, false, "Systémovou kategorii nelze přejmenovat!" },
            { false, false, false, "Nemáte právo editovat kategorie!" },
            { false, false, true,
                "Na změnu názvu kategorie: \"Obědy\" nemáte právo.\r\nZměnit název kategorie může pouze její "
                "vlastník, nebo správce!" },
        };
        for (const Case& k : cases) {
            TReportCategory* c = p->category(QStringLiteral("Obědy"), QStringLiteral("JAN"), QString(), false);
            c->fixed = k.fixed;
            c->isSystem = k.system;
            p->security->denied.clear();
            if (!k.right)
                p->security->denied << QStringLiteral("Create_edit_delete_report_manager_categories");
            QCOMPARE(failureOf([&] { c->renameDialog(); }), k.text);
            QVERIFY(p->f.dialogs->dialogs.isEmpty());
            delete c;
        }
        // With the maintenance switch a system category may be renamed.
        p->security->denied.clear();
        SetLoginCommandLine(QStringList { QStringLiteral("REFEKTA"), QStringLiteral("-maintenance") });
        TReportCategory* c = p->category(QStringLiteral("Obědy"), QStringLiteral("EVA"), QString(), false);
        c->isSystem = true;
        // Cancel is enough here: the call returns false, but the one recorded dialog proves that
        // the system check was passed.
        p->f.dialogs->answerText(QString(), mrCancel);
        QVERIFY(!c->renameDialog());
        QCOMPARE(p->f.dialogs->dialogs.size(), 1);
        // Ends the replaced command line; otherwise the maintenance switch would still be on in
        // the cases that follow.
        SetLoginCommandLine(std::nullopt);
    }

    void renameDialog()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        p->report(c, QStringLiteral("R1"));
        c->setPrintOnlySums(true);
        c->storeSettingsCCFToDatabase();
        // Inserted directly, so the manager has no object for this category. The name clash can
        // then be found only by asking the database.
        p->exec(QStringLiteral("INSERT INTO SYS_RMRC (applicationID, ManagerNumber, CategoryName, CategoryTitle, "
                               "OwnerName, GSystem, GPublic, GFixed, GModified) VALUES (?, 0, 'Cizi', 'Cizí', 'JAN', 0, "
                               "0, 0, 0)"),
            { App });
        // Same name: nothing changes and no statement runs.
        p->f.dialogs->answerText(QStringLiteral("Obedy"));
        QVERIFY(!c->renameDialog());
        QCOMPARE(p->logRows(), 0);
        // Empty, then a name held by another user's hidden row, then Cancel.
        p->f.dialogs->answerText(QString());
        // All three answers are used up by one renameDialog() call: after a refused entry the
        // dialog is shown again, until a usable title or Cancel.
        p->f.dialogs->answerText(QStringLiteral("Cizí"));
        p->f.dialogs->answerText(QStringLiteral("x"), mrCancel);
        QVERIFY(!c->renameDialog());
        QCOMPARE(p->messages(),
            (QStringList { "Název kategorie musí být zadán!", "Kategorie s názvem: \"Cizi\" již existuje!\nZadejte "
                                                              "jiný název." }));
        // A new title: the row by its old key, its report and settings with it.
        p->f.dialogs->answerText(QStringLiteral("Jídla"));
        QVERIFY(c->renameDialog());
        QCOMPARE(c->categoryName, QStringLiteral("Jidla"));
        QCOMPARE(c->categoryTitle, QStringLiteral("Jídla"));
        QVERIFY(c->modified);
        // Title and flag are joined so that one comparison covers both: Jídla followed by 1 for
        // modified.
        QCOMPARE(p->scalar("SELECT CategoryTitle || GModified FROM SYS_RMRC WHERE CategoryName = 'Jidla'").toString(),
            QStringLiteral("Jídla1"));
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        QCOMPARE(p->count(QStringLiteral("SYS_RMCS"), QStringLiteral("CategoryName = 'Jidla'")), 1);
        // One log entry stands for the whole rename, although rows of three tables changed their
        // category name.
        QCOMPARE(p->logRows(), 1);
    }

    // Obstacles are added from the last check to the first, and each new one hides those before
    // it: foreign owner, then missing right, then fixed. Reports in the category refuse the
    // deletion as well, whether loaded or present only as rows.
    void deleteDialog()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        p->report(c, QStringLiteral("R1"));
        const QString full = QStringLiteral("Kategorie: \"Obědy\" obsahuje sestavy.\r\nZrušit lze pouze prázdnou "
                                            "kategorii!");
        QCOMPARE(failureOf([&] { c->deleteDialog(); }), full);
        // The report is not loaded (hidden): its row still refuses.
        delete c->Items(0);
        QCOMPARE(failureOf([&] { c->deleteDialog(); }), full);
        p->exec(QStringLiteral("DELETE FROM SYS_RMRE"));
        c->ownerName = QStringLiteral("JAN");
        QCOMPARE(failureOf([&] { c->deleteDialog(); }),
            QStringLiteral("Na zrušení kategorie: \"Obědy\" nemáte právo.\r\nZrušit kategorii může pouze její vlastník, "
                           "nebo správce!"));
        p->security->denied << QStringLiteral("Create_edit_delete_report_manager_categories");
        QCOMPARE(failureOf([&] { c->deleteDialog(); }), QStringLiteral("Nemáte právo rušit kategorie!"));
        c->fixed = true;
        QCOMPARE(failureOf([&] { c->deleteDialog(); }),
            QStringLiteral("Pevnou (systémem definovanou) kategorii nelze zrušit!"));
        c->fixed = false;
        p->security->denied.clear();
        // The owner is still JAN and the category is now a system one; an administrator gets past
        // both and reaches the question.
        p->security->admin = true;
        c->isSystem = true;
        p->f.dialogs->answerMessage(mrNo);
        QVERIFY(!c->deleteDialog());
        QCOMPARE(p->f.dialogs->messages.last().text, QStringLiteral("Opravdu si přejete zrušit kategorii s názvem: \"Obědy\" ?"));
        // No is the preselected answer, so confirming without reading does not delete.
        QCOMPARE(p->f.dialogs->messages.last().defaultResult, mrNo);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);
        p->f.dialogs->answerMessage(mrYes);
        QVERIFY(c->deleteDialog());
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 0);
    }

    void editDialogs()
    {
        // The case keeps its own share of the object, so it can change the answer and read the log
        // after handing it over.
        auto dialogs = std::make_shared<FakeDialogs>();
        SetReportManagerDialogs(dialogs);
        TReportCategory* c = p->category(QStringLiteral("Obědy"), QStringLiteral("EVA"), QString(), false);
        dialogs->answer = false;
        QVERIFY(!c->editDialog(nullptr, true));
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 0);
        dialogs->answer = true;
        TGContainerPtr vars = TGConfigurationContainer::Create();
        // A confirmed dialog stores the category by itself: no store call is made here, yet the
        // row exists and both times are set.
        QVERIFY(c->editDialog(vars.get(), true));
        QVERIFY(c->modified);
        QVERIFY(c->createDateTime() != 0);
        QVERIFY(c->lastChangeDateTime() != 0);
        QCOMPARE(p->count(QStringLiteral("SYS_RMRC")), 1);
        QVERIFY(c->editPropertiesDialog({ QStringLiteral("CP_Filter"), QStringLiteral("CP_Ordering") }));
        QCOMPARE(dialogs->log, (QStringList { "sql Obedy vars=0", "sql Obedy vars=1", "properties Obedy CP_Filter,CP_Ordering" }));
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("SELECT * FROM SYS_RMRC"));
        q.Open();
        // A second object is read from the row, so description and SQL text are proved to be in
        // the database and not merely in the edited object.
        TReportCategory* back = TReportCategory::LoadFromDataSetRecord(p->manager.get(), q);
        QCOMPARE(back->description(), QStringLiteral("Nový popis"));
        QCOMPARE(back->originalSQLText(), QStringLiteral("select RC from Osoba"));
        p->security->denied << QStringLiteral("Create_edit_delete_report_manager_categories");
        QCOMPARE(failureOf([&] { c->editDialog(nullptr, false); }), QStringLiteral("Nemáte právo editovat kategorie!"));
        QCOMPARE(failureOf([&] { c->editPropertiesDialog({}); }), QStringLiteral("Nemáte právo editovat kategorie!"));
        SetReportManagerDialogs(nullptr);
    }

    void changePublicStatus()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        p->security->denied << QStringLiteral("Publish_report_manager_categories");
        QCOMPARE(failureOf([&] { c->ChangePublicStatus(); }),
            QStringLiteral("Nemáte právo zveřejňovat/zneveřejňovat kategorie sestav!"));
        p->security->denied.clear();
        c->ChangePublicStatus();
        QVERIFY(c->isPublic);
        QCOMPARE(p->scalar("SELECT GPublic FROM SYS_RMRC").toInt(), 1);
        // Makes the database refuse the next change of the public flag, which the object cannot
        // foresee.
        p->exec(QStringLiteral("CREATE TRIGGER NoPublish BEFORE UPDATE OF GPublic ON SYS_RMRC "
                               "BEGIN SELECT RAISE(ABORT, 'zakazano'); END"));
        QVERIFY(failureOf([&] { c->ChangePublicStatus(); }) != QStringLiteral("none"));
        // The failed call leaves the flag as it was, so object and row still agree. Changing the
        // flag before the update succeeded would break this.
        QVERIFY(c->isPublic);
        QCOMPARE(p->scalar("SELECT GPublic FROM SYS_RMRC").toInt(), 1);
    }

    // ------------------------------------------------------------ reports

    void translatedTitles()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        TReport* r = TReport::CreateCustom(ReportClassOf(), c, false, false, "DESIGNED", "Prehled", "Přehled", "EVA",
            false, false, QStringLiteral("Popis"), false, QString(), nullptr);
        // Only the Slovak title is put in. Czech therefore shows the original title and
        // description, while Slovak shows Prehľad.
        TReportContents(r->contentsCCF()).translation("sk", true)->currentSetString(RM::TranslatedTitle, "Prehľad", true);
        UseLanguage(QStringLiteral("cs"));
        QCOMPARE(r->translatedReportTitle(), QStringLiteral("Přehled"));
        QCOMPARE(r->translatedDescription(), QStringLiteral("Popis"));
        UseLanguage(QStringLiteral("sk"));
        QCOMPARE(r->translatedReportTitle(), QStringLiteral("Prehľad"));
        QCOMPARE(r->getDisplayLabel(false), QStringLiteral("Prehľad"));
        r->setTranslatedReportTitle(QStringLiteral("Přehled"));
        // A translation equal to the original title is removed, not stored as a duplicate; an
        // index of -1 means there is no such entry.
        QCOMPARE(r->GetCurrentTranslationCCF()->currentIndexOf(RM::TranslatedTitle), -1);
        r->setTranslatedDescription(QStringLiteral("Opis"));
        QCOMPARE(r->translatedDescription(), QStringLiteral("Opis"));
        QCOMPARE(r->originalDescription(), QStringLiteral("Popis"));
        UseLanguage(QStringLiteral("cs"));
    }

    void reportLoadingAndStoring()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        TReport* r = p->report(c, QStringLiteral("R1"));
        // Changes the key in memory only, so the reload looks for a report that has no row.
        r->reportName = QStringLiteral("Chybi");
        QCOMPARE(failureOf([&] { r->reloadFromDatabase(); }),
            QStringLiteral("Chyba v metodě TReport.reloadFromDatabase ! Záznam s obsahem sestavy nebyl v databázi "
                           "nalezen!"));
        // Opened without the definition column, so the report loaded from it has its header only.
        // Storing it is refused until loadFromDatabaseIfNotAlreadyLoaded() has fetched the rest.
        auto row = ReportStore::openReportRow(0, QStringLiteral("Obedy"), QStringLiteral("R1"), false, "T.op");
        TReport* header = TReport::LoadFromDataSetRecord(ReportClassOf(), c, *row);
        QVERIFY(!header->reportCCFLoaded());
        QCOMPARE(failureOf([&] { header->storeToDatabase(); }),
            QStringLiteral("Chyba v metodě TReport.storeToDatabase ! Obsah sestavy není načten! Načtena je jen "
                           "hlavička sestavy!"));
        header->loadFromDatabaseIfNotAlreadyLoaded();
        QVERIFY(header->reportCCFLoaded());
        header->storeToDatabase();
        QCOMPARE(failureOf([] { TReport::LoadFromCCF(ReportClassOf(), nullptr, "A", "A", "EVA", nullptr); }),
            QStringLiteral("Chyba v metodě TReport.loadFromCCF !\rPředaný konfigurační kontejner není obsahem sestavy!"));
        QCOMPARE(TReport::supportedType_Count(), 4);
        QCOMPARE(TReport::getSupportedType_Code(3), QStringLiteral("OLAP_TABLE"));
        QCOMPARE(TReport::getSupportedType_Title(1), QStringLiteral("Sloupcová sestava"));
        // Valid indexes run from 0 to 3; the first one past the end gives an empty string and does
        // not raise.
        QCOMPARE(TReport::getSupportedType_Code(4), QString());
        QCOMPARE(r->getReportGeneratorClass().ClassName, QStringLiteral("TAbstractReportGenerator"));
    }

    void reportSaveToFile()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        TReport* r = p->report(c, QStringLiteral("Přehled"));
        QTemporaryDir dir;
        r->saveToFile(dir.path());
        TGContainerPtr back = TGConfigurationContainer::Create();
        // The file is named after the title, accents included, and not after the report's name.
        back->loadFromFile(dir.filePath(QStringLiteral("Přehled.RMR")));
        QCOMPARE(back->currentGetInteger(RM::ManagerNumber), 0);
        // The file carries the category's title and name, so a reader can tell where the report
        // belonged without the database.
        QCOMPARE(back->currentGetString(RM::OwnerCategoryTitle), QStringLiteral("Obědy"));
        QCOMPARE(back->currentGetString(RM::OwnerCategoryName), QStringLiteral("Obedy"));
        QCOMPARE(back->currentGetString(RM::TypeCode), QStringLiteral("COLUMNAL"));
        r->fixed = true;
        QCOMPARE(failureOf([&] { r->saveToFile(dir.path()); }),
            QStringLiteral("Pevnou (systémem definovanou) sestavu nelze uložit do souboru!"));
        c->fixed = true;
        QCOMPARE(failureOf([&] { c->saveToFile(dir.path()); }),
            QStringLiteral("Pevnou (systémem definovanou) kategorii nelze uložit do souboru!"));
    }

    void fixedReportWithQuery()
    {
        TReportCategory* c = p->category(QStringLiteral("Obědy"));
        TADOQuery q;
        q.setConnection(&p->c());
        q.SQL().setText(QStringLiteral("select RC from Osoba"));
        // The first round inserts the row of the fixed report, the second finds it there, so one
        // row is expected at the end. Deleting the object removes neither the row nor the caller's
        // query.
        for (int i = 0; i < 2; ++i) {
            TReport* r = TReport::CreateCustom(ReportClassOf(), c, true, true, "COLUMNAL", "Pevna", "Pevná", Owner,
                false, false, QString(), false, QString(), &q);
            // CreateCustom was given false and an empty SQL text; the query alone makes the report
            // use its own text.
            QVERIFY(r->useOwnSQLText());
            QCOMPARE(r->originalSQLText(), QStringLiteral("select RC from Osoba"));
            QCOMPARE(r->getReportQuery(), &q);
            QVERIFY(!q.ParamCheck());
            delete r;
        }
        QCOMPARE(p->count(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName = 'Pevna'")), 1);
    }
};

// Supplies main(). The moc include below is needed because the class with Q_OBJECT is declared in
// a source file and not in a header.
QTEST_MAIN(TestReportCategories)
#include "tst_report_categories.moc"
