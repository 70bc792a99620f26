/*
 * Checks named settings variants at three levels: TContainerManager over an in-memory container
 * tree, the form TForm_VyberPolozek_CS_MP built directly on such a tree, and ZobrazVyberPolozek,
 * which reads and writes the tree as a context variable in a database. One SQLite file, opened in
 * initTestCase, serves the whole run, so the tests that store something use different context
 * names to stay independent. No dialog waits for a user: init installs a scripted dialog service,
 * a test queues its answers before the action that opens the dialog, and cleanup fails if an
 * answer is left over. Many checks look at the tree or the database beside the form, to see what
 * was really stored.
 */
#include "client/settings/ContainerManager.h"
#include "client/settings/F_VyberPolozek_CS_MP.h"

#include "database/DBPublicVariables.h"
#include "database/DBSysConsts.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Operation = std::function<void(TContainerManager&)>;

// Passed as the default name to the manager and the form. ZobrazVyberPolozek takes no such
// argument, yet its tests expect the same name, so the two have to agree.
const QString kDefault = QStringLiteral("Základní nastavení");
// Element at the root of the tree that holds the name of the current variant. It lies beside the
// variants and so shares their name space.
const QString kCurrentItem = QStringLiteral("*CurrentContainerName*");

// Turns an Exception into its message, so that success and failure can be compared as one value:
// an empty string means nothing was thrown. Other exception types pass through and end the test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// The list starts with a line that is no variant, so a GetContainerList that appended instead of
// replacing would show up in each comparison.
QStringList variantsOf(const TContainerManager& m)
{
    QStringList list { QStringLiteral("stale") };
    m.GetContainerList(list);
    return list;
}

// A managed container holding the variants, each with a marker "v" of its name.
TGContainerPtr containerWith(const QStringList& variants, const QString& current)
{
    TGContainerPtr c = TGConfigurationContainer::Create();
    // A context path counts from the root, so the variants become siblings although the context is
    // not reset between two rounds.
    for (const QString& v : variants)
        c->setContext(v, true)->currentSetString(QStringLiteral("v"), v, true);
    // Back to the root; otherwise "other" and the name item would land inside the variant created
    // last.
    c->setContext(QString(), false);
    c->currentSetInteger(QStringLiteral("other"), 1, true); // an element that is no variant
    // With no current variant the item is left out rather than stored empty, because manager()
    // tells these two states apart.
    if (!current.isEmpty())
        c->currentSetString(kCurrentItem, current, true);
    return c;
}

// Texts of the five columns in order: row type, unit index, name, components, unit text. A cell
// without an item reads as empty, so a blank row gives five empty strings.
QStringList gridRow(const TForm_VyberPolozek_CS_MP& f, int row)
{
    QStringList cells;
    for (int c = 0; c < 5; ++c) {
        const QTableWidgetItem* item = f.SG_Polozky->item(row, c);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

// Sets the item's text directly, without a cell editor. The item must already exist, so a row is
// added through one of the add actions first.
void typeCell(TForm_VyberPolozek_CS_MP& f, int row, int column, const QString& text)
{
    f.SG_Polozky->item(row, column)->setText(text);
}

// The picker a scripted answer is given.
TForm_VyberPolozek_CS_MP* picker(QDialog* d)
{
    // QVERIFY can only return from a void function, so it is no use here. qFatal ends the run
    // before a scripted answer dereferences a null form.
    auto* f = qobject_cast<TForm_VyberPolozek_CS_MP*>(d);
    if (!f)
        qFatal("the dialog shown is not the picker");
    return f;
}

// Fires the form's choose action and hands back the result that the action left in the dialog,
// which is what a scripted answer has to return.
int choose(TForm_VyberPolozek_CS_MP* f)
{
    f->A_Vybrat->trigger();
    return f->result();
}

} // namespace

// Lets a std::function travel through the QVariant based test table, as addColumn and QFETCH in
// manager() require. The macro specialises a Qt template, so it stands outside any namespace and
// ahead of the first use.
Q_DECLARE_METATYPE(Operation)

class TestSettingsVariants : public QObject {
    Q_OBJECT

private:
    // Holds the database file and the settings files written by the tests; the directory is
    // removed with this object.
    QTemporaryDir m_dir;
    // One connection for the whole run, opened in initTestCase and closed in cleanupTestCase. What
    // one test stores is therefore still there for the next.
    std::unique_ptr<TADOConnection> m_c;
    // Replaced before each test function or data row. The test keeps its share of the pointer to
    // read what the service recorded: dialogs, messages and file requests.
    std::shared_ptr<TScriptedDialogService> m_dialogs;
    // Application id under which the variables are stored. The row inserted in initTestCase and
    // the calls to ZobrazVyberPolozek use the same one.
    const QString m_app = QStringLiteral("REFEKTA");

    QStringList messageTexts() const
    {
        return m_dialogs->messageTexts();
    }

    // Reads the variants of a context straight from the database into a new container, so a test
    // sees what was written and not what a form still holds in memory. The variable name has to
    // match the one ZobrazVyberPolozek uses.
    TGContainerPtr storedVariants(const QString& context)
    {
        TGContainerPtr c = TGConfigurationContainer::Create();
        TDBPublicContextBlobVariables::DBLoadCCF(
            m_c.get(), m_app, context, QStringLiteral("Select_MzdCas_Slozky"), c.get());
        return c;
    }

    // Puts a prepared tree where ZobrazVyberPolozek will find it. This allows content that the
    // form's own actions would not produce, such as a unit index that is no number.
    void storeVariants(const QString& context, const TGConfigurationContainer* c)
    {
        TDBPublicContextBlobVariables::DBStoreCCF(
            m_c.get(), m_app, context, QStringLiteral("Select_MzdCas_Slozky"), c, QString());
    }

    // The picker for the context, answered by `answer`, with a list holding one stale line.
    bool pick(const QString& context, const std::function<int(TForm_VyberPolozek_CS_MP*)>& answer, QStringList& list,
        QChar separator = QLatin1Char('|'))
    {
        // Queued before the call below, since ZobrazVyberPolozek does not return until its dialog
        // is answered. The answer is captured by value because the service keeps the lambda.
        m_dialogs->answerDialog([answer](QDialog* d) { return answer(picker(d)); });
        return ZobrazVyberPolozek(m_c.get(), m_app, context, list, separator);
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so nothing runs without
        // a directory for the database.
        QVERIFY(m_dir.isValid());
        m_c = std::make_unique<TADOConnection>();
        m_c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath("v.db"));
        m_c->Open();
        // The definitions of the system tables go into a container, where the loop below finds
        // them by table name and turns them into SQL. Just the two tables needed here are created.
        TGContainerPtr s = TGConfigurationContainer::Create();
        TDatabaseCreator::addSystemTablesDefinitions(s.get());
        TDatabaseCreator creator(m_c.get(), m_app);
        for (const QString& t : { SYS_DDEF, SYS_BVAR_CONTEXT }) {
            bool hasKey = false;
            m_c->Execute(creator.SQL_analyseTableDefinition(t, s->currentFindElement(t), hasKey));
        }
        // Registers the application id used by the loads and stores of this run.
        m_c->Execute(QStringLiteral("insert into SYS_DDEF (applicationID) values (:a)"), { m_app });
    }
    void init()
    {
        // A new service per test, so queued answers and recorded dialogs of an earlier test cannot
        // leak into this one.
        m_dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_dialogs);
    }
    void cleanup()
    {
        // An answer left in the queue means that a dialog the test counted on did not open, which
        // the test's own checks might miss.
        QCOMPARE(m_dialogs->pendingAnswers(), 0);
        SetDialogService(nullptr);
    }
    // Closes the connection while the directory with its file still exists; the directory goes
    // later, with the test object.
    void cleanupTestCase() { m_c.reset(); }

    // ---- the container manager

    void manager_data()
    {
        // The first three columns build the start state: variants and current make the tree,
        // defaultName goes to the manager. The expected columns describe the state after the
        // operation, and error is the exact message, empty when the operation must succeed.
        QTest::addColumn<QStringList>("variants");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("expectedVariants");
        QTest::addColumn<QString>("expectedCurrent");
        QTest::addColumn<QString>("error");
        // "v" of the current variant afterwards: "" for one made anew, "-" for none
        QTest::addColumn<QString>("marker");
        const QStringList abc { "A", "B", "C" };
        // For rows in which the manager's constructor alone does the work to be checked.
        const Operation nothing = [](TContainerManager&) {};
        // The constructor finds no variant, makes one under the default name and makes it current.
        // It is filled from the defaults and has no "v", hence the empty marker.
        QTest::newRow("default variant on an empty container")
            << QStringList() << "" << kDefault << nothing << QStringList { kDefault } << kDefault << ""
            << "";
        QTest::newRow("no default name: an empty container stays empty") << QStringList() << ""
                                                                         << "" << nothing << QStringList() << ""
                                                                         << ""
                                                                         << "-";
        // A default name does not make anything current by itself: with "A" present and no name
        // item, the manager reports no current variant.
        QTest::newRow("variants present: no default made")
            << QStringList { "A" } << "" << kDefault << nothing << QStringList { "A" } << ""
            << ""
            << "-";
        // The variant comes back under the same name but not with the same content: its marker was
        // the name before and is empty afterwards, which proves that it was made anew.
        QTest::newRow("deleting the only variant recreates the default")
            << QStringList { kDefault } << kDefault << kDefault
            << Operation([](TContainerManager& m) { m.DeleteCurrentContainer(); }) << QStringList { kDefault }
            << kDefault << ""
            << "";
        // "C" is third of three, so there is no next variant and the choice falls back to "B". The
        // marker shows that the content of "B" came along and not just its name.
        QTest::newRow("deleting the last current variant makes the previous one current")
            << abc << "C" << kDefault << Operation([](TContainerManager& m) { m.DeleteContainer("C"); })
            << QStringList { "A", "B" } << "B"
            << ""
            << "B";
        // Here a next variant exists and wins over the previous one: from A, B, C without "B" the
        // current one is "C", not "A".
        QTest::newRow("deleting a current variant in the middle makes the next one current")
            << abc << "B" << kDefault << Operation([](TContainerManager& m) { m.DeleteCurrentContainer(); })
            << QStringList { "A", "C" } << "C"
            << ""
            << "C";
        QTest::newRow("deleting a variant that is not current keeps the current one")
            << abc << "A" << kDefault << Operation([](TContainerManager& m) { m.DeleteContainer("C"); })
            << QStringList { "A", "B" } << "A"
            << ""
            << "A";
        // Without a default name nothing is recreated, so the manager has to cope with an empty
        // list and remove the name item as well.
        QTest::newRow("deleting the last variant without a default leaves none current")
            << QStringList { "A" } << "A"
            << "" << Operation([](TContainerManager& m) { m.DeleteContainer("A"); }) << QStringList() << ""
            << ""
            << "-";
        // The name item must follow the rename, or it would point to a variant that is gone. The
        // marker stays "A" because a rename moves the content unchanged; the list is sorted, so
        // "D" comes after "B".
        QTest::newRow("a rename keeps the variant current")
            << QStringList { "A", "B" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.RenameCurrentContainer("D"); }) << QStringList { "B", "D" } << "D"
            << ""
            << "A";
        QTest::newRow("renaming another variant keeps the current one")
            << QStringList { "A", "B" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.RenameContainer("B", "C"); }) << QStringList { "A", "C" } << "A"
            << ""
            << "A";
        // The marker is empty because the new variant starts from the defaults, not from a copy of
        // "A".
        QTest::newRow("a new variant as current")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.CreateContainer("B", true); }) << QStringList { "A", "B" } << "B"
            << ""
            << "";
        QTest::newRow("a new variant not as current")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.CreateContainer("B", false); }) << QStringList { "A", "B" } << "A"
            << ""
            << "A";
        // An empty name is a valid request to have no current variant: it returns null without an
        // exception and removes the name item, while "A" itself stays.
        QTest::newRow("an empty name leaves none current")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { QVERIFY(!m.SetCurrentContainer("")); }) << QStringList { "A" } << ""
            << ""
            << "-";
        // errors, each leaving everything as it was
        QTest::newRow("a new variant of an existing name")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.CreateContainer("a", true); }) << QStringList { "A" } << "A"
            << "Kontejner se stejným názvem již existuje."
            << "A";
        // The source is checked before the target is made, so no empty "B" may remain in the list.
        QTest::newRow("a copy of a missing variant")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.CreateContainerFromCopy("X", "B", true); }) << QStringList { "A" }
            << "A"
            << "Chyba v metodě CreateContainerFromCopy. Kontejner s názvem X neexistuje."
            << "A";
        QTest::newRow("renaming a missing variant")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.RenameContainer("X", "B"); }) << QStringList { "A" } << "A"
            << "Chyba v metodě RenameContainer. Kontejner s názvem X neexistuje."
            << "A";
        QTest::newRow("renaming onto an existing name")
            << QStringList { "A", "B" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.RenameContainer("A", "B"); }) << QStringList { "A", "B" } << "A"
            << "Název B již existuje."
            << "A";
        // "other" is an integer element and no variant, but it occupies the name at the root, so a
        // variant may not take it.
        QTest::newRow("renaming onto a non-variant element")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.RenameContainer("A", "other"); }) << QStringList { "A" } << "A"
            << "Název other již existuje."
            << "A";
        // The variant "A" exists but is not current. The manager must not pick it as a substitute,
        // and the message differs from the one for a missing name.
        QTest::newRow("renaming the current variant with none current")
            << QStringList { "A" } << "" << kDefault
            << Operation([](TContainerManager& m) { m.RenameCurrentContainer("B"); }) << QStringList { "A" } << ""
            << "Chyba v metodě RenameCurrentContainer. Žádný kontejner není nastaven jako aktuální."
            << "-";
        QTest::newRow("deleting a missing variant")
            << QStringList { "A" } << "A" << kDefault << Operation([](TContainerManager& m) { m.DeleteContainer("X"); })
            << QStringList { "A" } << "A"
            << "Chyba v metodě DeleteContainer. Kontejner s názvem X neexistuje."
            << "A";
        QTest::newRow("deleting the current variant with none current")
            << QStringList { "A" } << "" << kDefault
            << Operation([](TContainerManager& m) { m.DeleteCurrentContainer(); }) << QStringList { "A" } << ""
            << "Chyba v metodě DeleteCurrentContainer. Žádný kontejner není nastaven jako aktuální."
            << "-";
        // "other" exists in the tree, yet it is no variant and so counts as missing here, unlike
        // in the check for a free name. "A" must stay current after the failed call.
        QTest::newRow("making a missing variant current")
            << QStringList { "A" } << "A" << kDefault
            << Operation([](TContainerManager& m) { m.SetCurrentContainer("other"); }) << QStringList { "A" } << "A"
            << "Chyba v metodě SetCurrentContainer. Kontejner s názvem other neexistuje."
            << "A";
        // The directory does not exist either, so the expected message shows that the current
        // variant is checked before the file is touched.
        QTest::newRow("saving with no current variant")
            << QStringList { "A" } << "" << kDefault
            << Operation([](TContainerManager& m) { m.SaveCurrentContainerToFile("/nonexistent/x.stx"); })
            << QStringList { "A" } << ""
            << "Není nastaven žádný kontejner jako aktuální pro uložení do souboru."
            << "-";
        // A name item that matches no variant is kept as it is: the name still reads "Z", while
        // the container for it is null. Code that uses the current variant has to test the
        // container, not the name.
        QTest::newRow("saving with the current name of no variant")
            << QStringList { "A" } << "Z" << kDefault
            << Operation([](TContainerManager& m) { m.SaveCurrentContainerToFile("/nonexistent/x.stx"); })
            << QStringList { "A" } << "Z"
            << "Není nastaven žádný kontejner jako aktuální pro uložení do souboru."
            << "-";
    }
    void manager()
    {
        QFETCH(QStringList, variants);
        QFETCH(QString, current);
        QFETCH(QString, defaultName);
        QFETCH(Operation, operation);
        QFETCH(QStringList, expectedVariants);
        QFETCH(QString, expectedCurrent);
        QFETCH(QString, error);
        // The manager gets plain pointers to both containers, so they are declared before it and
        // outlive it.
        TGContainerPtr main = containerWith(variants, current);
        TGContainerPtr defaults = TGConfigurationContainer::Create();
        // The 7 tells a variant filled from the defaults apart from those built by containerWith,
        // which have no "d" and read as 0 below.
        defaults->currentSetInteger(QStringLiteral("d"), 7, true);
        TContainerManager m(main.get(), defaultName, defaults.get());
        // The manager's state is compared after failures too, so an operation that throws halfway
        // and leaves a partial change is caught by the lines below.
        QCOMPARE(failureOf([&] { operation(m); }), error);
        QCOMPARE(variantsOf(m), expectedVariants);
        // The count is checked against the same list because the manager offers it by a separate
        // method, which must likewise leave out "other" and the name item.
        QCOMPARE(m.containerCount(), int(expectedVariants.size()));
        QCOMPARE(m.currentContainerName(), expectedCurrent);
        // the name item is absent, not empty, when no variant is current
        QCOMPARE(main->currentFindElement(kCurrentItem) != nullptr, !expectedCurrent.isEmpty());
        QFETCH(QString, marker);
        TGConfigurationContainer* c = m.currentContainerCcf();
        if (marker == QLatin1String("-")) {
            // No current variant means a null container, also in the case where a name is set but
            // matches nothing.
            QVERIFY(!c);
        } else {
            QVERIFY(c);
            // a variant made anew holds the default values, the others their own content
            QCOMPARE(c->currentGetIntegerDefault(QStringLiteral("d"), 0), marker.isEmpty() ? 7 : 0);
            // Marker and name may differ on purpose: after "A" is renamed to "D", the current name
            // is "D" and the marker still "A".
            QCOMPARE(c->currentGetStringDefault(QStringLiteral("v"), QString()), marker);
        }
        // Elements that are no variants must survive each operation, deletion of the last variant
        // included.
        QCOMPARE(main->currentGetInteger(QStringLiteral("other")), 1);
    }

    // ContainerNameExists asks whether a name is taken at the root, whatever kind of element has
    // it and regardless of case: "a" matches "A". The list and the count cover variants alone, so
    // here they report one entry although three names are taken.
    void nonContainerNameCountsAsExisting()
    {
        TGContainerPtr main = containerWith({ "A" }, "A");
        TContainerManager m(main.get(), kDefault, nullptr);
        QVERIFY(m.ContainerNameExists(kCurrentItem));
        QVERIFY(m.ContainerNameExists("other"));
        QVERIFY(m.ContainerNameExists("a"));
        QVERIFY(!m.ContainerNameExists("B"));
        QCOMPARE(variantsOf(m), QStringList { "A" });
        QCOMPARE(m.containerCount(), 1);
    }

    // The defaults go in first and the source is laid over them. "v" is in both, so the source's
    // "A" replaces "default"; "d" is missing in the source, so the 7 of the defaults stays.
    void copyTakesTheSourceOverTheDefaults()
    {
        TGContainerPtr main = containerWith({ "A" }, "A");
        TGContainerPtr defaults = TGConfigurationContainer::Create();
        defaults->currentSetInteger(QStringLiteral("d"), 7, true);
        defaults->currentSetString(QStringLiteral("v"), QStringLiteral("default"), true);
        TContainerManager m(main.get(), kDefault, defaults.get());
        TGConfigurationContainer* copy = m.CreateContainerFromCopy("A", "B", true);
        QCOMPARE(copy, m.currentContainerCcf());
        QCOMPARE(copy->currentGetString(QStringLiteral("v")), QStringLiteral("A"));
        QCOMPARE(copy->currentGetInteger(QStringLiteral("d")), 7);
        QCOMPARE(m.currentContainerName(), QStringLiteral("B"));
        // "B" is the current variant, so the container returned by the rename has to be the one
        // the manager then reports as current.
        QCOMPARE(m.RenameContainer("B", "C"), m.currentContainerCcf());
    }

    void variantFileRoundTrip()
    {
        TGContainerPtr main = containerWith({ "A" }, "A");
        TContainerManager m(main.get(), kDefault, nullptr);
        TGConfigurationContainer* a = m.currentContainerCcf();
        // Adds a nested row beside the marker "v", so the round trip covers a subcontainer and not
        // just plain values.
        a->setUnSortedContext("001", true)->currentSetString(QStringLiteral("Nazev"), QStringLiteral("Mzda"), true);
        // Saving and comparing should see the whole variant, so its context goes back from the row
        // to the top.
        a->setContext(QString(), false);
        const QString file = m_dir.filePath("a.stx");
        m.SaveCurrentContainerToFile(file);
        // The file carries content without a variant name, so the caller supplies one. The last
        // argument decides whether the loaded variant becomes current: "B" does, "C" below does
        // not.
        m.LoadContainerFromFile(file, "B", true);
        QCOMPARE(m.currentContainerName(), QStringLiteral("B"));
        // No defaults were given to this manager, so the loaded variant must equal the saved one
        // with nothing added.
        QVERIFY(m.currentContainerCcf()->currentIsEqual(a));
        m.LoadContainerFromFile(file, "C", false);
        QCOMPARE(m.currentContainerName(), QStringLiteral("B"));
        QCOMPARE(variantsOf(m), (QStringList { "A", "B", "C" }));
        // a file that does not load leaves no variant behind
        const QString damaged = m_dir.filePath("damaged.stx");
        {
            // The inner scope closes the file, so its content is on disk before the load below
            // opens it.
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x02\x00\x01");
        }
        // Loading under a free name fails because of the content alone. Only the start of the
        // message is compared; the checks that follow make sure that "D" is not listed and "B" is
        // still current.
        QVERIFY(failureOf([&] {
            m.LoadContainerFromFile(damaged, "D", true);
        }).startsWith(QStringLiteral("Chyba při načítání konfiguračního kontejneru ze souboru")));
        QCOMPARE(variantsOf(m), (QStringList { "A", "B", "C" }));
        QCOMPARE(m.currentContainerName(), QStringLiteral("B"));
        // The file is the good one, so the refusal comes from the name: "a" clashes with "A"
        // because case is ignored.
        QVERIFY(failureOf([&] { m.LoadContainerFromFile(file, "a", true); })
            == QStringLiteral("Kontejner se stejným názvem již existuje."));
    }

    // ---- the settings form

    void actions_data()
    {
        // The name is the object name by which the action is looked up in the form. An ampersand
        // in a caption marks the mnemonic letter, and an empty shortcut or hint means that the
        // action must have none.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("hint");
        QTest::newRow("new") << "A_New_Setting"
                             << "&Nové"
                             << "Alt+N"
                             << "Vytvořit nové nastavení";
        QTest::newRow("copy") << "A_NewFromCopy_Setting"
                              << "Nové z &kopie"
                              << "Alt+K"
                              << "Vytvořit nové nastavení z kopie aktuálního";
        QTest::newRow("rename") << "A_Rename_Setting"
                                << "Přej&menovat"
                                << "Alt+M"
                                << "Přejmenovat nastavení";
        QTest::newRow("delete") << "A_Del_Setting"
                                << "&Zrušit"
                                << ""
                                << "Vymazat nastavení";
        QTest::newRow("load") << "A_LoadSetting"
                              << "Načíst ze souboru"
                              << ""
                              << "Načíst nové nastavení ze souboru a přidat jej do seznamu";
        QTest::newRow("save") << "A_SaveSetting"
                              << "Uložit do souboru"
                              << ""
                              << "Uložit aktuální nastavení do souboru";
        QTest::newRow("payroll item") << "A_Add_MP"
                                      << "Mzdová položka"
                                      << ""
                                      << "Přidat novou mzdovou položku";
        QTest::newRow("time component") << "A_Add_CS"
                                        << "Časová složka"
                                        << ""
                                        << "Přidat časovou složku";
        // The one action of this table that is expected without a status tip.
        QTest::newRow("deduction") << "A_Add_SR"
                                   << "Typ srážky"
                                   << ""
                                   << "";
        QTest::newRow("delete item") << "A_Delete"
                                     << "Smazat položku"
                                     << ""
                                     << "Smazat aktuálně vybranou položku";
        QTest::newRow("choose") << "A_Vybrat"
                                << "Vybrat"
                                << ""
                                << "Vybrat nastavení a uzavřít formulář";
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, hint);
        TGContainerPtr main = TGConfigurationContainer::Create();
        // The form is built on an empty tree and never shown; its actions and widgets work without
        // being visible.
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        QCOMPARE(f.windowTitle(), QStringLiteral("Výběr časových a mzdových položek"));
        // findChild goes by type and object name, so an action has to be a named child of the
        // form, not just a member of it.
        auto* a = f.findChild<QAction*>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        // Portable text does not depend on the platform or the language, so "Alt+N" compares the
        // same everywhere.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(a->statusTip(), hint);
    }

    void gridLayout()
    {
        TGContainerPtr main = TGConfigurationContainer::Create();
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        QTableWidget* g = f.SG_Polozky;
        QCOMPARE(g->columnCount(), 5);
        QStringList headings;
        for (int c = 0; c < 5; ++c)
            headings << g->horizontalHeaderItem(c)->text();
        QCOMPARE(headings, (QStringList { "", "", "Název", "Složky", "Jednotka" }));
        // The first two columns carry the row type and the unit index. They are data for the code,
        // not for the user, so they are hidden and have no heading.
        QVERIFY(g->isColumnHidden(0) && g->isColumnHidden(1));
        QCOMPARE(g->columnWidth(2), 150);
        QCOMPARE(g->columnWidth(3), 150);
        QCOMPARE(g->verticalHeader()->defaultSectionSize(), 21);
        // An empty grid still has one blank row with items in it, so emptiness is asked from the
        // form and not read from the row count.
        QVERIFY(f.gridIsEmpty());
        // an empty grid has no cell to select
        QCOMPARE(g->item(0, 2)->flags(), Qt::NoItemFlags);
        // The first added row takes over the blank one instead of following it, which is why the
        // payroll item is expected in row 0 below.
        f.A_Add_MP->trigger();
        f.A_Add_CS->trigger();
        f.A_Add_SR->trigger();
        // A new row starts with unit index 0, and the text in the last column is entry 0 of the
        // unit list for its type: "Částka" for MP, "Kalendářní dny" for CS.
        QCOMPARE(gridRow(f, 0), (QStringList { "MP", "0", "", "", "Částka" }));
        QCOMPARE(gridRow(f, 1), (QStringList { "CS", "0", "", "", "Kalendářní dny" }));
        QCOMPARE(gridRow(f, 2), (QStringList { "SR", "0", "", "", "Částka" }));
        // Adding moves the cursor to the name cell of the new row, so the user can type at once.
        QCOMPARE(g->currentRow(), 2);
        QCOMPARE(g->currentColumn(), 2);
        // The background depends on the row type, which is otherwise hidden from the user.
        QCOMPARE(g->item(0, 3)->background().color(), QColor(0xCC, 0xFF, 0xCC));
        QCOMPARE(g->item(1, 3)->background().color(), QColor(0xFF, 0xFF, 0xCC));
        QCOMPARE(g->item(2, 3)->background().color(), QColor(0xCC, 0xFF, 0xFF));
        QVERIFY(g->item(0, 2)->flags() & Qt::ItemIsEditable);
        // The unit cell is not edited as text. Its value comes from a list laid over the cell, so
        // the text always matches an index.
        QVERIFY(!(g->item(0, 4)->flags() & Qt::ItemIsEditable));
        QStringList units;
        // The order of the entries matters because rows store the index: with these lists, index 2
        // in a CS row means "Hodiny". Reordering them would change the meaning of stored variants.
        for (QComboBox* list : { f.CB_MP_Jednotka, f.CB_CS_Jednotka, f.CB_SR_Jednotka }) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            units << items.join(',');
        }
        QCOMPARE(units, (QStringList { "Částka,Počet jednotek", "Kalendářní dny,Dny,Hodiny", "Částka" }));
    }

    void unitListOverTheCell()
    {
        TGContainerPtr main = TGConfigurationContainer::Create();
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        f.A_Add_MP->trigger();
        f.A_Add_CS->trigger();
        // Making the unit cell current opens the list for that row's type. openUnitList does not
        // open anything; it tells which list is open, or null when none is.
        f.SG_Polozky->setCurrentCell(1, 4);
        QCOMPARE(f.openUnitList(), f.CB_CS_Jednotka);
        QCOMPARE(f.CB_CS_Jednotka->currentIndex(), 0);
        // The choice reaches the grid when the list is left: index 2 goes to the hidden column and
        // its text "Hodiny" to the last one. Both have to change together.
        f.CB_CS_Jednotka->setCurrentIndex(2);
        f.UnitListExit();
        QVERIFY(!f.openUnitList());
        QCOMPARE(gridRow(f, 1), (QStringList { "CS", "2", "", "", "Hodiny" }));
        // moving the row takes its unit along
        f.SG_Polozky->setCurrentCell(1, 2);
        // The two rows change places with their hidden columns, and the cursor follows the moved
        // row to row 0, so a repeated move acts on the same row.
        f.A_MoveUp->trigger();
        QCOMPARE(gridRow(f, 0), (QStringList { "CS", "2", "", "", "Hodiny" }));
        QCOMPARE(gridRow(f, 1), (QStringList { "MP", "0", "", "", "Částka" }));
        QCOMPARE(f.SG_Polozky->currentRow(), 0);
        f.A_MoveUp->trigger(); // the first row stays
        QCOMPARE(gridRow(f, 0).first(), QStringLiteral("CS"));
        f.A_MoveDown->trigger();
        QCOMPARE(f.SG_Polozky->currentRow(), 1);
        QCOMPARE(gridRow(f, 1), (QStringList { "CS", "2", "", "", "Hodiny" }));
        f.A_MoveDown->trigger(); // the last row stays
        QCOMPARE(gridRow(f, 1).first(), QStringLiteral("CS"));
        // Tab in a unit list goes back to the name
        f.SG_Polozky->setCurrentCell(0, 4);
        QCOMPARE(f.openUnitList(), f.CB_MP_Jednotka);
        // The key goes straight to the combo box, since the form is not on screen and has no focus
        // to rely on.
        QTest::keyClick(f.CB_MP_Jednotka, Qt::Key_Tab);
        QVERIFY(!f.openUnitList());
        QCOMPARE(f.SG_Polozky->currentColumn(), 2);
        // deleting rows: the current one goes; the last one is emptied
        f.A_Delete->trigger();
        QCOMPARE(f.SG_Polozky->rowCount(), 1);
        // After the moves row 0 was the MP row, so deleting it brings the CS row up from row 1.
        QCOMPARE(gridRow(f, 0).first(), QStringLiteral("CS"));
        f.A_Delete->trigger();
        QVERIFY(f.gridIsEmpty());
        QCOMPARE(gridRow(f, 0), (QStringList { "", "", "", "", "" }));
    }

    // ---- the picker over the context variable

    void firstCallShowsTheDefaultVariant()
    {
        // Nothing was stored for this context before, so the picker starts from an empty tree. The
        // stale line must be gone at the end although no row is returned, which shows that the
        // list is replaced and not appended to.
        QStringList list { QStringLiteral("stale") };
        QStringList shown;
        bool empty = false;
        QVERIFY(pick(
            "first",
            [&](TForm_VyberPolozek_CS_MP* f) {
                // Read while the dialog is open, because the form is not available once
                // ZobrazVyberPolozek has returned.
                for (int i = 0; i < f->CB_Setting->count(); ++i)
                    shown << f->CB_Setting->itemText(i);
                empty = f->gridIsEmpty();
                return choose(f);
            },
            list));
        QCOMPARE(shown, QStringList { kDefault });
        QVERIFY(empty);
        QVERIFY(list.isEmpty());
        TGContainerPtr stored = storedVariants("first");
        QCOMPARE(stored->currentGetString(kCurrentItem), kDefault);
        // The variant itself is stored, but the blank row of an empty grid is not, so it has no
        // elements.
        QCOMPARE(stored->currentFindElement(kDefault)->currentCount(), 0);
    }

    // A returned line joins type, unit index, name and components with the given separator, here
    // "#". The components text goes in as typed, so "100;200" and "S1+S2" are not split. The CS
    // row has no components and is left out of the result.
    void chosenRowsReturned()
    {
        QStringList list;
        QVERIFY(pick(
            "rows",
            [](TForm_VyberPolozek_CS_MP* f) {
                f->A_Add_MP->trigger();
                typeCell(*f, 0, 2, "Mzda");
                typeCell(*f, 0, 3, "100;200");
                f->A_Add_CS->trigger();
                typeCell(*f, 1, 2, "Dovolená");
                f->A_Add_SR->trigger();
                typeCell(*f, 2, 2, "Srážka");
                typeCell(*f, 2, 3, "S1+S2");
                return choose(f);
            },
            list, QLatin1Char('#')));
        QCOMPARE(list, (QStringList { "MP#0#Mzda#100;200", "SR#0#Srážka#S1+S2" }));
        // the row without components is stored all the same
        TGContainerPtr stored = storedVariants("rows");
        TGConfigurationContainer* v = stored->currentFindElement(kDefault);
        QCOMPARE(v->currentCount(), 3);
        // Rows are stored in grid order under three-digit numbers. The leading zeros keep the
        // order right in a sorted container, where "10" would otherwise come before "2".
        const QStringList names { "001", "002", "003" };
        const QStringList types { "MP", "CS", "SR" };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(v->currentNames(i), names[i]);
            QCOMPARE(v->currentItems(i)->currentGetString("TypPolozky"), types[i]);
            QCOMPARE(v->currentItems(i)->currentGetString("Jednotka"), QStringLiteral("0"));
        }
        QCOMPARE(v->currentItems(1)->currentGetString("Nazev"), QStringLiteral("Dovolená"));
        // The row that was not returned keeps its name and reads back with empty components, so
        // the user finds it again the next time.
        QCOMPARE(v->currentItems(1)->currentGetString("Slozky"), QString());
    }

    void unitIndexThatIsNoNumber()
    {
        TGContainerPtr stored = TGConfigurationContainer::Create();
        // The slash makes a nested path: the row "001" inside the default variant. No name item is
        // written to this tree, yet the rows are expected to show, so the form selects the variant
        // by itself.
        TGConfigurationContainer* row = stored->setContext(kDefault + "/001", true);
        row->currentSetString("TypPolozky", "MP", true);
        row->currentSetString("Jednotka", "x", true);
        row->currentSetString("Nazev", "N", true);
        row->currentSetString("Slozky", "S", true);
        TGConfigurationContainer* other = stored->setContext(kDefault + "/002", true);
        other->currentSetString("TypPolozky", "CS", true);
        // Name and components are left out of this row; the grid must show them as empty instead
        // of failing.
        other->currentSetString("Jednotka", "1", true); // the other elements missing
        stored->setContext(QString(), false);
        storeVariants("units", stored.get());
        QStringList list;
        QStringList first, second;
        QVERIFY(pick(
            "units",
            [&](TForm_VyberPolozek_CS_MP* f) {
                first = gridRow(*f, 0);
                second = gridRow(*f, 1);
                return choose(f);
            },
            list));
        // "x" cannot pick an entry from the unit list, so the unit text is blank. The raw value
        // stays in its column and is returned unchanged in the line below, so nothing is silently
        // replaced by 0.
        QCOMPARE(first, (QStringList { "MP", "x", "N", "S", "" }));
        // Index 1 in the CS list is "Dny". Having no components, this row is missing from the
        // returned list.
        QCOMPARE(second, (QStringList { "CS", "1", "", "", "Dny" }));
        QCOMPARE(list, QStringList { "MP|x|N|S" });
    }

    void closeBoxKeepsTheListButStoresVariants()
    {
        QStringList list { QStringLiteral("keep") };
        // The answer drives the whole session: it edits the default variant, creates another one,
        // edits that too and then closes the form without choosing.
        m_dialogs->answerDialog([](QDialog* d) {
            TForm_VyberPolozek_CS_MP* f = picker(d);
            f->A_Add_MP->trigger();
            typeCell(*f, 0, 3, "edited");
            // This action stores the rows of the variant shown before it switches to the new one,
            // which is why "edited" is found in the database later.
            f->A_New_Setting->trigger();
            f->A_Add_CS->trigger(); // in the new variant, never stored
            typeCell(*f, 0, 3, "lost");
            // Closing drops the rows of the variant on screen, so "lost" is not stored. The result
            // returned is that of a rejected dialog.
            f->reject();
            return f->result();
        });
        // Answers the name dialog that the new-variant action opens while the picker's own answer
        // is still running.
        m_dialogs->answerText(QStringLiteral("Druhé"));
        // False tells the caller that nothing was chosen, and its list keeps the old content. The
        // tree is written to the database all the same, as the checks below show.
        QVERIFY(!ZobrazVyberPolozek(m_c.get(), m_app, "close", list));
        QCOMPARE(list, QStringList { "keep" });
        TGContainerPtr stored = storedVariants("close");
        QCOMPARE(stored->currentGetString(kCurrentItem), QStringLiteral("Druhé"));
        QCOMPARE(stored->currentFindElement(QStringLiteral("Druhé"))->currentCount(), 0);
        // the edits stored by the new variant's action stay
        QCOMPARE(stored->currentFindElement(kDefault)->currentItems(0)->currentGetString("Slozky"),
            QStringLiteral("edited"));
    }

    void nameDialogs_data()
    {
        // The description is the dialog as the scripted service records it, title and prompt in
        // one string. Copy and rename are preset with the current variant's name, new with a fixed
        // text.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("new") << "A_New_Setting"
                             << "Nové nastavení: Název nového nastavení : "
                             << "Nové nastavení" << 60;
        QTest::newRow("copy") << "A_NewFromCopy_Setting"
                              << "Nové nastavení z kopie: Název nového nastavení : "
                              << "Základní nastavení" << 60;
        QTest::newRow("rename") << "A_Rename_Setting"
                                << "Změna názvu nastavení: Nový název nastavení :"
                                << "Základní nastavení" << 30;
    }
    // An empty and an existing name are refused and the dialog opens again
    // with its preset; renaming to the variant's own name is refused too.
    void nameDialogs()
    {
        QFETCH(QString, action);
        QFETCH(QString, description);
        QFETCH(QString, preset);
        QFETCH(int, maxLength);
        TGContainerPtr main = TGConfigurationContainer::Create();
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        // An edit not yet stored, so that the checks further down can tell whether the action
        // saved it before switching.
        f.A_Add_MP->trigger();
        typeCell(f, 0, 2, "kept");
        QStringList presets;
        QList<int> lengths;
        // Queues one answer for the name dialog. Text and result are captured by value because the
        // lambda runs later, when the dialog opens; what it sees goes into the two lists by
        // reference.
        auto answer = [&](const QString& text, int result) {
            m_dialogs->answerDialog([&, text, result](QDialog* d) {
                auto* edit = d->findChild<QLineEdit*>("Edit");
                presets << edit->text();
                lengths << edit->maxLength();
                edit->setText(text);
                return result;
            });
        };
        // One trigger uses up three answers: the empty name and the existing one are refused and
        // the dialog opens again, then "Nové" is accepted. That gives three dialogs but two
        // messages.
        answer("", mrOk);
        answer(kDefault, mrOk);
        answer("Nové", mrOk);
        f.findChild<QAction*>(action)->trigger();
        QCOMPARE(m_dialogs->dialogs, (QStringList { description, description, description }));
        QCOMPARE(presets, (QStringList { preset, preset, preset }));
        QCOMPARE(lengths, (QList<int> { maxLength, maxLength, maxLength }));
        QCOMPARE(messageTexts(),
            (QStringList { "Název nastavení musí být zadán!", "Nastavení s takovým názvem již existuje!" }));
        QCOMPARE(f.currentSettingName(), QStringLiteral("Nové"));
        QStringList items;
        for (int i = 0; i < f.CB_Setting->count(); ++i)
            items << f.CB_Setting->itemText(i);
        QCOMPARE(f.CB_Setting->currentText(), QStringLiteral("Nové"));
        const bool renamed = action == QLatin1String("A_Rename_Setting");
        // A rename leaves a single entry, while new and copy add one. The list is sorted, so
        // "Nové" stands before the default name although it was created later.
        QCOMPARE(items, renamed ? QStringList({ "Nové" }) : QStringList({ "Nové", kDefault }));
        // the edits of the variant shown before were stored first
        const TGConfigurationContainer* before = main->currentFindElement(renamed ? QStringLiteral("Nové") : kDefault);
        // The variant shown before is found under "Nové" after a rename and under its old name
        // otherwise; in both cases it must hold the one row typed above.
        QVERIFY(before && before->currentCount() == 1);
        QCOMPARE(before->currentItems(0)->currentGetString("Nazev"), QStringLiteral("kept"));
        // new starts empty, a copy and a renamed variant show the rows
        QCOMPARE(f.gridIsEmpty(), action == QLatin1String("A_New_Setting"));
        // cancelled: nothing changes
        answer("Jiné", mrCancel);
        f.findChild<QAction*>(action)->trigger();
        QCOMPARE(f.currentSettingName(), QStringLiteral("Nové"));
    }

    void deleteAsksFirst()
    {
        TGContainerPtr main = containerWith({ "A", "B" }, "B");
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        // Declining must leave "B" in place, which the second deletion below also relies on.
        m_dialogs->answerMessage(mrNo);
        f.A_Del_Setting->trigger();
        QCOMPARE(f.currentSettingName(), QStringLiteral("B"));
        QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Vymazat nastavení B?"));
        QCOMPARE(m_dialogs->messages.first().defaultResult, mrYes);
        m_dialogs->answerMessage(mrYes);
        // "B" is last in the list, so "A" before it becomes current, by the same rule as in
        // manager_data.
        f.A_Del_Setting->trigger();
        QCOMPARE(f.currentSettingName(), QStringLiteral("A"));
        QCOMPARE(f.CB_Setting->count(), 1);
        m_dialogs->answerMessage(mrYes);
        f.A_Del_Setting->trigger(); // the last one goes: the default comes back
        QCOMPARE(f.currentSettingName(), kDefault);
        // With the default variant back there is a current one again, so the actions that need one
        // must not stay disabled.
        QVERIFY(f.A_Rename_Setting->isEnabled());
    }

    void choosingAnotherVariantStoresTheEdits()
    {
        TGContainerPtr main = containerWith({ "A", "B" }, "A");
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        QCOMPARE(f.CB_Setting->currentText(), QStringLiteral("A"));
        f.A_Add_SR->trigger();
        // Changing the index acts like a choice by the user: the rows of "A" are stored, then
        // those of "B" are shown. "B" has just its marker "v", which is no row, so the grid is
        // empty.
        f.CB_Setting->setCurrentIndex(1);
        QCOMPARE(f.currentSettingName(), QStringLiteral("B"));
        QVERIFY(f.gridIsEmpty());
        QCOMPARE(main->currentFindElement("A")->currentItems(0)->currentGetString("TypPolozky"), QStringLiteral("SR"));
        // Going back must read the stored row again, since the grid was cleared in between.
        f.CB_Setting->setCurrentIndex(0);
        QCOMPARE(gridRow(f, 0).first(), QStringLiteral("SR"));
    }

    // Loading a variant from a file keeps the edits of the one shown.
    void loadFromFileKeepsTheEdits()
    {
        // The file holds the rows at its top level, without a variant around them. This is the
        // form in which a single variant is saved, so the name has to come from elsewhere.
        TGContainerPtr file = TGConfigurationContainer::Create();
        TGConfigurationContainer* row = file->setContext("001", true);
        row->currentSetString("TypPolozky", "CS", true);
        row->currentSetString("Jednotka", "2", true);
        row->currentSetString("Nazev", "Ze souboru", true);
        row->currentSetString("Slozky", "H1", true);
        file->setContext(QString(), false);
        const QString path = m_dir.filePath("mzdy.stx");
        file->saveToFile(path);

        TGContainerPtr main = TGConfigurationContainer::Create();
        TForm_VyberPolozek_CS_MP f(nullptr, main.get(), kDefault);
        // Left unsaved on purpose: loading switches to another variant, and this row must be
        // stored under the default one first.
        f.A_Add_MP->trigger();
        typeCell(f, 0, 2, "neuloženo");
        m_dialogs->answerFile(path);
        QString proposed;
        m_dialogs->answerDialog([&](QDialog* d) {
            // The dialog proposes the file name without directory and extension, so "mzdy.stx"
            // gives "mzdy". The answer accepts it unchanged.
            proposed = d->findChild<QLineEdit*>("Edit")->text();
            return int(mrOk);
        });
        f.A_LoadSetting->trigger();
        QCOMPARE(m_dialogs->files.size(), 1);
        QCOMPARE(m_dialogs->files.first().caption, QStringLiteral("Cesta k souboru nastavení"));
        QCOMPARE(m_dialogs->files.first().filter,
            QStringLiteral("Soubory nastavení (*.stx)|*.stx|Všechny soubory (*.*)|*.*"));
        QCOMPARE(m_dialogs->files.first().defaultExtension, QStringLiteral("stx"));
        QCOMPARE(m_dialogs->dialogs, QStringList { "Načtení nového nastavení: Název nového nastavení : " });
        QCOMPARE(proposed, QStringLiteral("mzdy"));
        QCOMPARE(f.currentSettingName(), QStringLiteral("mzdy"));
        // Unit index 2 from the file becomes "Hodiny", the third entry of the CS list.
        QCOMPARE(gridRow(f, 0), (QStringList { "CS", "2", "Ze souboru", "H1", "Hodiny" }));
        QCOMPARE(main->currentFindElement(kDefault)->currentItems(0)->currentGetString("Nazev"),
            QStringLiteral("neuloženo"));

        // and back to a file: the edits shown are stored first
        typeCell(f, 0, 2, "změněno");
        const QString out = m_dir.filePath("ven.stx");
        m_dialogs->answerFile(out);
        f.A_SaveSetting->trigger();
        QCOMPARE(m_dialogs->files.last().kind, TFileDialogKind::Save);
        QCOMPARE(m_dialogs->files.last().caption, QStringLiteral("Cesta pro uložení souboru nastavení"));
        // The save dialog proposes the name of the current variant as the file name.
        QCOMPARE(m_dialogs->files.last().fileName, QStringLiteral("mzdy"));
        TGContainerPtr back = TGConfigurationContainer::Create();
        back->loadFromFile(out);
        QCOMPARE(back->currentItems(0)->currentGetString("Nazev"), QStringLiteral("změněno"));
        // an existing file is overwritten only after a question
        m_dialogs->answerFile(out);
        // The file exists from the first save, so the form asks, and No must leave it untouched.
        // The preselected answer is No here, whereas deleting a variant preselects Yes.
        m_dialogs->answerMessage(mrNo);
        typeCell(f, 0, 2, "nepřepsáno");
        f.A_SaveSetting->trigger();
        QCOMPARE(m_dialogs->messages.last().defaultResult, mrNo);
        // Read again from disk: the earlier "změněno" must still be there although the grid now
        // says "nepřepsáno".
        back->loadFromFile(out);
        QCOMPARE(back->currentItems(0)->currentGetString("Nazev"), QStringLiteral("změněno"));
    }

    void contextsKeepSeparateVariants()
    {
        QStringList list;
        // Creates a second variant in the first context only, so that the two contexts differ
        // before they are compared.
        m_dialogs->answerDialog([](QDialog* d) {
            TForm_VyberPolozek_CS_MP* f = picker(d);
            f->A_New_Setting->trigger();
            return choose(f);
        });
        m_dialogs->answerText(QStringLiteral("Jen první"));
        QVERIFY(ZobrazVyberPolozek(m_c.get(), m_app, "kontext1", list));
        QStringList first, second;
        auto names = [](TForm_VyberPolozek_CS_MP* f, QStringList& into) {
            for (int i = 0; i < f->CB_Setting->count(); ++i)
                into << f->CB_Setting->itemText(i);
            return choose(f);
        };
        // The second context is opened after the first was stored and must show nothing but its
        // own default variant. Opening the first one again afterwards proves that this did not
        // overwrite it.
        QVERIFY(pick(
            "kontext2", [&](TForm_VyberPolozek_CS_MP* f) { return names(f, second); }, list));
        QVERIFY(pick(
            "kontext1", [&](TForm_VyberPolozek_CS_MP* f) { return names(f, first); }, list));
        QCOMPARE(second, QStringList { kDefault });
        // Both variants are back in sorted order, so the added one stands before the default.
        QCOMPARE(first, (QStringList { "Jen první", kDefault }));
    }
};

int main(int argc, char** argv)
{
    // The tests create widgets, so a QApplication has to exist before they run; a QCoreApplication
    // would not do.
    QApplication app(argc, argv);
    TestSettingsVariants t;
    // Runs the private slots of the class as tests and returns the number of failures as exit
    // code, so 0 means success.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settings_variants.moc"
