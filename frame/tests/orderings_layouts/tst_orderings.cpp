/*
 * Tests the ordering and grouping settings and their editor dialog against a small SQLite table
 * opened once for the whole run. Each settings test builds its own container, wraps it together
 * with the shared query in TOrderAndGroupingSettings, and then checks both the returned values and
 * what was left in the container. Editor tests put a form on top of those settings, trigger its
 * actions and read the list boxes. Dialogs that would wait for a user are answered by a scripted
 * service, whose answers have to be queued before the action that uses them. Field rights, origins
 * and labels set up at the start decide which names the tests expect.
 */
#include "frame/ADModule.h"
#include "frame/OrdGrpSet.h"

#include "database/DBSecurity.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

// Field rights by field name: a field in the set may not be read.
class ReadRightsSecurity : public TSecurity {
public:
    // Only the settings container is handed to the base class; the other two arguments stay null,
    // so tests through this class must not depend on what those would supply.
    explicit ReadRightsSecurity(TGConfigurationContainer* settings)
        : TSecurity(nullptr, nullptr, settings)
    {
        userName = QStringLiteral("Tester");
    }
    // The name is upper-cased before the lookup, so entries in denied must be written in capitals:
    // "PLAT" blocks a field called Plat, while an entry "Plat" would block nothing. A null field
    // counts as unreadable.
    bool getRightTFieldRead(const TField* field) const override
    {
        return field && !denied.count(field->FieldName().toUpper());
    }
    // Starts empty, which makes every non-null field readable until a test setup fills it.
    std::set<QString> denied;
};

// Data module that opens a SQLite file at a given path and installs the field rights above in
// place of real ones.
class FakeDataModule : public TAbstractDataModule {
public:
    explicit FakeDataModule(const QString& path)
        : m_path(path)
    {
    }
    bool checkMaintenanceLock() override { return false; }
    // Both flags are ignored. The connection is opened first, then the security object is
    // installed.
    int connectToDatabase(bool, bool) override
    {
        Connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_path);
        Connection->Open();
        auto sec = std::make_unique<ReadRightsSecurity>(&m_settings);
        // The raw pointer has to be taken before the move on the next line, since sec is null
        // afterwards.
        rights = sec.get();
        security = std::move(sec);
        return 2;
    }
    // Non-owning view of the object held by security, kept so that the setup can edit the denied
    // names. It is null until connectToDatabase has run and must not outlive security.
    ReadRightsSecurity* rights = nullptr;

private:
    QString m_path;
    TGConfigurationContainer m_settings;
};

// Turns a thrown Exception into its message so that failures can be compared as text. If nothing
// is thrown, a marker text comes back, which makes a comparison with an expected message fail
// instead of passing unnoticed. Exceptions of other types are not caught here and reach the test
// framework.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

// Reads the stored field list straight from a setting's container, bypassing the class under test.
// A missing entry and an empty list both give an empty string, so this helper can't tell them
// apart. The setting must not be null.
QString listOf(const TGConfigurationContainer* setting)
{
    return setting->currentGetStringDefault(QStringLiteral("orderFieldsList"), QString());
}

// Collects the visible texts from top to bottom, so comparisons check order as well as content.
// These are display labels such as "Jméno", not field names or origins.
QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without it. The query is shared by all tests and is not changed
// after initTestCase; settings containers are local to each test, so the tests don't depend on
// each other's order.
class TestOrderings : public QObject {
    Q_OBJECT

private:
    // Holds the database file. It is declared before the module and the query so that it is
    // destroyed after them, when the file is no longer in use.
    QTemporaryDir dir;
    std::unique_ptr<FakeDataModule> dm;
    // Uses the connection owned by dm, so it has to be released before dm.
    std::unique_ptr<TADOQuery> ds;
    // Replaced before each test, so queued answers and recorded messages don't carry over from one
    // test to the next.
    std::shared_ptr<TScriptedDialogService> dialogs;

    // An unsorted settings container, as a browser keeps its orderings.
    static TGContainerPtr orderSettings()
    {
        // Being unsorted matters to the expectations below: names are compared in the order in
        // which settings were created, for example "Podle jména" before "Jméno znovu". Callers
        // keep the returned pointer alive for as long as the settings object, which gets only the
        // raw pointer.
        auto c = TGConfigurationContainer::Create();
        c->SetisUnSortedContainer(true);
        return c;
    }

private slots:
    // Runs once before the tests. It leaves 25 fields in the query: ID, JMENO, PRIJMENI, PLAT,
    // FOTO and F01 to F20. Without the unreadable PLAT and the BLOB FOTO, 23 remain usable for
    // ordering, and the counts in the editor tests come from that number.
    void initTestCase()
    {
        const QString path = dir.filePath(QStringLiteral("o.db"));
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        dm = TAbstractDataModule::Create<FakeDataModule>(path);
        TADOConnection& c = *dm->Connection;
        // Twenty readable data fields, one that the user may not read and a BLOB.
        QStringList columns;
        // The number is padded to two digits, so the names run F01, F02 up to F20.
        for (int i = 1; i <= 20; ++i)
            columns << QStringLiteral("F%1 INTEGER").arg(i, 2, 10, QLatin1Char('0'));
        c.Execute(QStringLiteral("CREATE TABLE OSOBA (ID INTEGER PRIMARY KEY, JMENO VARCHAR(30), PRIJMENI VARCHAR(30), "
                                 "PLAT INTEGER, FOTO BLOB, %1)")
                      .arg(columns.join(QStringLiteral(", "))));
        c.Execute(QStringLiteral("INSERT INTO OSOBA (ID, JMENO, PRIJMENI) VALUES (1, 'Adam', 'Bílý')"));
        ds = std::make_unique<TADOQuery>();
        ds->setConnection(dm->Connection.get());
        // The column definitions are reused as a select list by cutting off the type, "F01
        // INTEGER" becoming "F01". A copy is made because replaceInStrings edits the list it is
        // called on.
        ds->SQL().setText(QStringLiteral("SELECT ID, JMENO, PRIJMENI, PLAT, FOTO, %1 FROM OSOBA")
                              .arg(QStringList(columns)
                                       .replaceInStrings(QStringLiteral(" INTEGER"), QString())
                                       .join(QStringLiteral(", "))));
        ds->Open();
        // The mixed-case origin differs from the form the query supplies for other fields, such as
        // OSOBA.F05. Tests use this to show that an origin is stored as the field holds it, yet is
        // found whatever the letter case.
        ds->FieldByName(QStringLiteral("JMENO")).Origin = QStringLiteral("Osoba.Jmeno");
        ds->FieldByName(QStringLiteral("JMENO")).setDisplayLabel(QStringLiteral("Jméno"));
        ds->FieldByName(QStringLiteral("PRIJMENI")).Origin = QStringLiteral("Osoba.Prijmeni");
        ds->FieldByName(QStringLiteral("PRIJMENI")).setDisplayLabel(QStringLiteral("Příjmení"));
        // PLAT gets a label of its own, so a test can look for "Plat" in the lists and prove that
        // it is absent because of rights.
        ds->FieldByName(QStringLiteral("PLAT")).setDisplayLabel(QStringLiteral("Plat"));
        // Written in capitals because the rights check compares upper-cased names.
        dm->rights->denied = { QStringLiteral("PLAT") };
    }

    // Runs before each test and installs a fresh script, so a dialog opened by a test is answered
    // from that test's own queue.
    void init()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
    }

    void cleanup()
    {
        // An answer left in the queue means that an expected dialog never opened, so the test
        // fails even when its other checks passed.
        QCOMPARE(dialogs->pendingAnswers(), 0);
        SetDialogService(nullptr);
    }

    void cleanupTestCase()
    {
        // The query goes first because it works on the connection that belongs to the data module.
        ds.reset();
        dm.reset();
    }

    // Rows for splitting one list item into a name and a direction. The word desc counts as a
    // direction only when it is the last word and a name stands before it: "a b" stays whole, and
    // a lone "desc" is itself the name.
    void orderFieldListItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::newRow("DESC in capitals") << "Jmeno DESC"
                                          << "Jmeno" << true;
        QTest::newRow("one word") << "Jmeno"
                                  << "Jmeno" << false;
        QTest::newRow("two words, no desc") << "a b"
                                            << "a b" << false;
        QTest::newRow("desc alone is a name") << "desc"
                                              << "desc" << false;
        QTest::newRow("blanks around") << " Osoba.Jmeno  desc "
                                       << "Osoba.Jmeno" << true;
    }
    // Both parsers get the same item, so a row fails if they disagree about where the name ends
    // and the direction begins.
    void orderFieldListItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, field);
        QFETCH(bool, descending);
        QCOMPARE(TOrderAndGroupingSettings::getFieldNameFromOrderFieldsListItem(item), field);
        QCOMPARE(TOrderAndGroupingSettings::getDescendingOrderFromOrderFieldsListItem(item), descending);
    }

    // The opposite list flips each item separately, so "A,B desc" becomes "A desc,B" and not a
    // list with one direction throughout. Removing the flags leaves names and their order as they
    // were.
    void oppositeAndPlainLists()
    {
        QCOMPARE(TOrderAndGroupingSettings::getOpositeOrderSettingFieldsList(QStringLiteral("A,B desc")),
            QStringLiteral("A desc,B"));
        QCOMPARE(TOrderAndGroupingSettings::removeDescendingOrderFlagsFromOdrerFieldsList(
                     QStringLiteral("Osoba.Prijmeni desc,Osoba.Jmeno")),
            QStringLiteral("Osoba.Prijmeni,Osoba.Jmeno"));
    }

    void itemCheck_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("valid");
        QTest::newRow("origin, descending") << "Osoba.Jmeno desc" << true;
        QTest::newRow("origin in other letters") << "osoba.JMENO" << true;
        QTest::newRow("field name") << "PRIJMENI,ID DESC" << true;
        // A list with no text at all is valid, whereas an empty item between two commas, as in
        // "ID,,JMENO" below, is not.
        QTest::newRow("empty list") << "" << true;
        QTest::newRow("name of no field") << "Osoba.Nic" << false;
        QTest::newRow("second item of no field") << "ID,Nic desc" << false;
        QTest::newRow("empty item") << "ID,,JMENO" << false;
        QTest::newRow("two directions") << "JMENO desc desc" << false;
        // The whole item has to be a field name or origin with an optional desc, so a known name
        // at the start is not enough.
        QTest::newRow("more than a column") << "ID; DELETE FROM OSOBA" << false;
        // Ascending order is expressed by leaving the direction out; the word asc is not accepted.
        QTest::newRow("a word after the field") << "JMENO asc" << false;
    }
    // Checks the two forms of the same rule together: the one that returns a bool and the one that
    // throws. For a valid list the throwing form is called bare, since an escaping exception fails
    // the test by itself.
    void itemCheck()
    {
        QFETCH(QString, list);
        QFETCH(bool, valid);
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        QCOMPARE(s.isValidOrderFieldsList(list), valid);
        if (valid)
            s.checkOrderFieldsList(list);
        else
            QVERIFY(failureOf([&] { s.checkOrderFieldsList(list); }).startsWith(QStringLiteral("Položka řazení \"")));
    }

    // Covers both searches. The search by first field ignores direction and letter case and
    // returns the first match in container order; the search by list needs all items and
    // directions to agree.
    void findSettingsWithoutRegardToCase()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("Podle ID"));
        s.storeOrderSettingToCCF(QStringLiteral("Podle ID"), QStringLiteral("ID"));
        s.createSetting(QStringLiteral("Podle jména"));
        s.storeOrderSettingToCCF(QStringLiteral("Podle jména"), QStringLiteral("Osoba.Jmeno desc,Osoba.Prijmeni"));
        s.createSetting(QStringLiteral("Jméno znovu"));
        s.storeOrderSettingToCCF(QStringLiteral("Jméno znovu"), QStringLiteral("Osoba.Jmeno"));
        // Two settings start with Osoba.Jmeno, and the earlier one wins although its item is
        // descending.
        QCOMPARE(s.findOrderSettingByFirstOrderField(QStringLiteral("OSOBA.JMENO")), QStringLiteral("Podle jména"));
        QCOMPARE(s.findOrderSettingByFirstOrderField(QStringLiteral("id")), QStringLiteral("Podle ID"));
        // Osoba.Prijmeni occurs only as a second item, so it matches no setting.
        QCOMPARE(s.findOrderSettingByFirstOrderField(QStringLiteral("Osoba.Prijmeni")), QString());
        QCOMPARE(s.findOrderSettingByFieldsList(QStringLiteral("osoba.jmeno DESC,osoba.prijmeni")),
            QStringLiteral("Podle jména"));
        // A leading part of a stored list is not a match: the stored one goes on with
        // Osoba.Prijmeni.
        QCOMPARE(s.findOrderSettingByFieldsList(QStringLiteral("Osoba.Jmeno desc")), QString());
        QStringList names;
        // The return value is the position of the current setting, not a count. The last created
        // setting is current, hence 2 for three names.
        QCOMPARE(s.getListOfSettings(names), 2);
        QCOMPARE(names, QStringList({ "Podle ID", "Podle jména", "Jméno znovu" }));
    }

    // Follows repeated title clicks that switch between ascending and descending. The opposite
    // setting is created at the first need and found again later, so the number of settings stays
    // at two however often the title is clicked.
    void oppositeSettingOfTitleClicks()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("S"));
        s.storeOrderSettingToCCF(QStringLiteral("S"), QStringLiteral("Osoba.Jmeno"));
        // What the browser does on a click of the column title of Osoba.Jmeno.
        auto click = [&] {
            // This finds "S" each time, as it comes before "S_1" and direction is ignored. With
            // "S" current the click goes to the opposite; with "S_1" current it goes back to "S".
            const QString found = s.findOrderSettingByFirstOrderField(QStringLiteral("Osoba.Jmeno"));
            QVERIFY(!found.isEmpty());
            if (found != s.getCurrentSetting())
                s.setCurrentSetting(found);
            else
                s.setCurrentSetting(s.findOpositeOrderSetting(found));
        };
        // "S" is already current because creating a setting makes it so; the first click therefore
        // goes directly to the opposite.
        click();
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("S_1"));
        QString list;
        s.loadOrderSettingFromCCF(QStringLiteral("S_1"), list);
        QCOMPARE(list, QStringLiteral("Osoba.Jmeno desc"));
        // Flipping "Osoba.Jmeno desc" gives the list already stored in "S", so that setting is
        // returned and no new one is made.
        QCOMPARE(s.findOpositeOrderSetting(QStringLiteral("S_1")), QStringLiteral("S"));
        click();
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("S"));
        click();
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("S_1"));
        QStringList names;
        s.getListOfSettings(names);
        QCOMPARE(names, QStringList({ "S", "S_1" }));
        // A setting with an empty list has no opposite.
        s.createSetting(QStringLiteral("Prázdné"));
        QCOMPARE(s.findOpositeOrderSetting(QStringLiteral("Prázdné")), QString());
    }

    // The name is an in-out argument: the caller passes a wish and gets back the name really used.
    // An empty wish always gets a number, while any other name gets one only if it is taken.
    void createNewSettingNumbersTheName()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        QString name;
        s.createNewSetting(name);
        QCOMPARE(name, QStringLiteral("_1"));
        name.clear();
        s.createNewSetting(name);
        QCOMPARE(name, QStringLiteral("_2"));
        name = QStringLiteral("Jméno");
        s.createNewSetting(name);
        QCOMPARE(name, QStringLiteral("Jméno"));
        name = QStringLiteral("JMÉNO");
        s.createNewSetting(name);
        // "JMÉNO" clashes with "Jméno" because letter case is ignored; the typed capitals are kept
        // and a number is added.
        QCOMPARE(name, QStringLiteral("JMÉNO_1"));
        name = QStringLiteral("Jméno");
        s.createNewSetting(name);
        // "Jméno" is taken and "Jméno_1" clashes with the existing "JMÉNO_1", so the numbering
        // moves on to 2.
        QCOMPARE(name, QStringLiteral("Jméno_2"));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Jméno_2"));
    }

    // The number in each row is an index into the ops array of the test below, so rows and array
    // entries have to be changed together. The texts contain a bare carriage return between their
    // two sentences, and the comparison is exact.
    void failures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::newRow("createSetting, name taken") << 0
                                                   << "Nastavení řazení/skupinování s názvem: \"A\" nelze vytvořit!\r"
                                                      "Nastavení řazení/skupinování s takovým názvem již existuje!";
        QTest::newRow("setCurrentSetting, missing")
            << 1
            << "Nastavení řazení/skupinování s názvem: \"X\" nelze nastavit jako aktuální!\r"
               "Nastavení s takovým názvem neexistuje!";
        QTest::newRow("renameCurrentSetting, name taken")
            << 2
            << "Nastavení řazení/skupinování s názvem: \"B\" nelze přejmenovat na: \"a\" !\r"
               "Nastavení řazení/skupinování s takovým názvem již existuje!";
        QTest::newRow("renameCurrentSetting, none current")
            << 3
            << "Chyba v metodě TOrderAndGroupingSettings.renameCurrentSetting !\r"
               "Není nastaveno aktuální nastavení řazení/skupinování!";
        QTest::newRow("deletetSetting, missing") << 4
                                                 << "Nastavení řazení/skupinování s názvem: \"X\" nelze zrušit!\r"
                                                    "Nastavení s takovým názvem neexistuje!";
        QTest::newRow("storeOrderSettingToCCF, missing")
            << 5
            << "Aktuální řazení/skupinování nelze uložit do nastavení řazení/skupinování s názvem: \"X\"!\r"
               "Nastavení s takovým názvem neexistuje!";
        QTest::newRow("loadOrderSettingFromCCF, missing")
            << 6
            << "Řazení/skupinování nelze obnovit z nastavení s názvem: \"X\" !\r"
               "Nastavení s takovým názvem neexistuje!";
    }
    // Checks for each failing operation that the message is right and that nothing was changed
    // before the failure.
    void failures()
    {
        QFETCH(int, operation);
        QFETCH(QString, text);
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.createSetting(QStringLiteral("B"));
        // Creating "B" made it current, which the rename to the taken name "a" relies on. Row 3
        // needs the opposite state, with no current setting.
        if (operation == 3)
            s.setCurrentSetting(QString());
        // Passed to the failing load as its output argument; it must still hold this text
        // afterwards.
        QString list = QStringLiteral("kept");
        // The order is the numbering used by the data rows: 0 create, 1 set current, 2 and 3
        // rename, 4 delete, 5 store, 6 load.
        const std::function<void()> ops[] = {
            [&] { s.createSetting(QStringLiteral("A")); },
            [&] { s.setCurrentSetting(QStringLiteral("X")); },
            [&] { s.renameCurrentSetting(QStringLiteral("a")); },
            [&] { s.renameCurrentSetting(QStringLiteral("C")); },
            [&] { s.deletetSetting(QStringLiteral("X")); },
            [&] { s.storeOrderSettingToCCF(QStringLiteral("X"), QStringLiteral("ID")); },
            [&] { s.loadOrderSettingFromCCF(QStringLiteral("X"), list); },
        };
        // A deep comparison with this copy shows a half-finished change, such as a setting added
        // or a current name switched before the exception was thrown.
        const auto before = c->clone();
        QCOMPARE(failureOf(ops[operation]), text);
        QVERIFY(c->isEqual(before.get()));
        QCOMPARE(list, QStringLiteral("kept"));
    }

    // An empty name is silently ignored by store and load, unlike the name of a missing setting,
    // which makes them throw.
    void emptyNamesDoNothing()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.storeOrderSettingToCCF(QString(), QStringLiteral("ID"));
        QString list = QStringLiteral("kept");
        s.loadOrderSettingFromCCF(QString(), list);
        QCOMPARE(list, QStringLiteral("kept"));
        QCOMPARE(c->currentCount(), 0);
        QVERIFY(!s.getCurrentSettingCCF());
        // A current name whose setting is gone gives no container instead of failing.
        c->currentSetString(QStringLiteral("CurrentOrderSetting"), QStringLiteral("Pryč"), true);
        QVERIFY(!s.getCurrentSettingCCF());
        QStringList names;
        // With no setting of the current name in the container there is no position to report, so
        // the result is -1.
        QCOMPARE(s.getListOfSettings(names), -1);
    }

    // Traces which setting becomes current after each deletion. The return value is the container
    // of the setting that is current afterwards, or null when none remain.
    void deletingSettings()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.createSetting(QStringLiteral("B"));
        s.createSetting(QStringLiteral("C"));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("C"));
        // Deleting one that is not current still makes the first one current.
        QCOMPARE(s.deletetSetting(QStringLiteral("B")), c->currentFindElement(QStringLiteral("A")));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("A"));
        s.setCurrentSetting(QStringLiteral("C"));
        s.deletetSetting(QStringLiteral("A"));
        // With "A" and "B" gone, the first remaining setting is "C", so the current one doesn't
        // change here.
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("C"));
        QVERIFY(!s.deletetSetting(QStringLiteral("C")));
        QCOMPARE(s.getCurrentSetting(), QString());
        // The entry with the current name is removed from the container, not merely set to an
        // empty text.
        QVERIFY(c->currentIndexOf(QStringLiteral("CurrentOrderSetting")) < 0);
    }

    // Renaming keeps the field list, the position in the container and the current mark: "Nové"
    // takes the place of "A" ahead of "B".
    void renameKeepsTheSettingCurrent()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("ID"));
        s.createSetting(QStringLiteral("B"));
        s.setCurrentSetting(QStringLiteral("A"));
        s.renameCurrentSetting(QStringLiteral("Nové"));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Nové"));
        QCOMPARE(listOf(s.getCurrentSettingCCF()), QStringLiteral("ID"));
        QStringList names;
        QCOMPARE(s.getListOfSettings(names), 0);
        QCOMPARE(names, QStringList({ "Nové", "B" }));
    }

    // One setting is made per usable field, named by its display label, until the requested count
    // of new ones is reached. Fields whose label already names a setting are passed over without
    // using up the count.
    void defaultSettings()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        // The display name of ID names a setting already: ID is not counted.
        s.createSetting(QStringLiteral("ID"));
        // Clears the current name, so the later check shows that the creation picks one by itself.
        s.setCurrentSetting(QString());
        s.createDefaultListOfSettings(15);
        QStringList names;
        QCOMPARE(s.getListOfSettings(names), 0);
        // Jméno, Příjmení, F01..F13: PLAT may not be read and FOTO is a BLOB.
        QStringList expected { "ID", "Jméno", "Příjmení" };
        for (int i = 1; i <= 13; ++i)
            expected << QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(names, expected);
        // The first setting in the container becomes current, not the last one created.
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("ID"));
        // The field's origin is stored, not its label or plain name.
        QCOMPARE(listOf(c->currentFindElement(QStringLiteral("Jméno"))), QStringLiteral("Osoba.Jmeno"));
        // The query gives its fields their origins.
        QCOMPARE(listOf(c->currentFindElement(QStringLiteral("F05"))), QStringLiteral("OSOBA.F05"));
        QVERIFY(
            c->currentFindElement(QStringLiteral("F05"))->currentIndexOf(QStringLiteral("LastSavingDateTime")) >= 0);
        // Again: only what is still missing, up to the count.
        s.createDefaultListOfSettings(15);
        s.getListOfSettings(names);
        // The first call left 16 settings: the existing ID and 15 new ones. Of the 23 usable
        // fields only F14 to F20 are still without one, so the second call adds 7 and stops short
        // of 15.
        QCOMPARE(names.size(), 16 + 7);
        QCOMPARE(names.last(), QStringLiteral("F20"));
    }

    // With a null data set there are no fields to offer; the call returns without failing and
    // without writing a current name.
    void defaultSettingsOnEmptyContainerWithNoFields()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), nullptr);
        s.createDefaultListOfSettings(15);
        QCOMPARE(c->currentCount(), 0);
    }

    // ---------------------------------------------------------------- the editor

    void editorFillsTheListsOfTheCurrentSetting()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        // Storing doesn't check the names, so a list can hold items that no longer fit the data.
        // Here NIC matches no field and PLAT is unreadable, and the editor has to cope with both.
        // ID is given by its plain name, the other by its origin.
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("Osoba.Prijmeni desc,NIC,PLAT,ID"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QCOMPARE(form.windowTitle(), QStringLiteral("Editor řazení"));
        QCOMPARE(form.LabelSettings->text(), QStringLiteral("Nastavení řazení:"));
        QCOMPARE(form.HelpContext, 2030);
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A" }));
        QCOMPARE(form.ListBoxSettings->currentRow(), 0);
        // A missing field and one the user may not read are left out.
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "Příjmení", "ID" }));
        QVERIFY(TOrderAndGroupingEditorForm::isDescending(form.ListBoxSelectedFields->item(0)));
        QVERIFY(!TOrderAndGroupingEditorForm::isDescending(form.ListBoxSelectedFields->item(1)));
        QStringList available = itemsOf(form.ListBoxAvailableFields);
        // 23 usable fields less the two already selected, Příjmení and ID.
        QCOMPARE(available.size(), 21);
        QCOMPARE(available.first(), QStringLiteral("Jméno"));
        QVERIFY(!available.contains(QStringLiteral("Plat")));
        QVERIFY(!available.contains(QStringLiteral("FOTO")));
        QVERIFY(form.ListBoxAvailableFields->selectionMode() == QAbstractItemView::ExtendedSelection);
        QVERIFY(form.ListBoxSelectedFields->selectionMode() == QAbstractItemView::ExtendedSelection);
        // Drops: the selected list takes both lists' items, the available list only the selected one's.
        QVERIFY(form.ListBoxSelectedFields->acceptsDropFrom(form.ListBoxAvailableFields));
        QVERIFY(form.ListBoxSelectedFields->acceptsDropFrom(form.ListBoxSelectedFields));
        QVERIFY(form.ListBoxAvailableFields->acceptsDropFrom(form.ListBoxSelectedFields));
        QVERIFY(!form.ListBoxAvailableFields->acceptsDropFrom(form.ListBoxAvailableFields));
        QVERIFY(!form.ListBoxSelectedFields->acceptsDropFrom(form.ListBoxSettings));
    }

    // Moves fields between the two lists by drop and by action, and checks that PLAT doesn't slip
    // into the available list when items are returned to it.
    void editorInsertRemoveAndUnreadableFields()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QCOMPARE(form.ListBoxSelectedFields->count(), 0);
        // The rows are selected bottom first on purpose: the drop adds them in list order, ID
        // before Příjmení, not in the order of selection.
        form.ListBoxAvailableFields->item(2)->setSelected(true);
        form.ListBoxAvailableFields->item(0)->setSelected(true);
        form.dropOnSelected(form.ListBoxAvailableFields);
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "ID", "Příjmení" }));
        // A drop of the selected list on itself does nothing.
        form.ListBoxSelectedFields->item(0)->setSelected(true);
        form.dropOnSelected(form.ListBoxSelectedFields);
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "ID", "Příjmení" }));
        // Only ID was selected by the test, and only ID leaves. Inserted items therefore don't
        // arrive selected, or Příjmení would go too.
        form.A_Remove->trigger();
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "Příjmení" }));
        QStringList available = itemsOf(form.ListBoxAvailableFields);
        // ID comes back ahead of Jméno, and Příjmení is missing because it is still selected for
        // ordering.
        QCOMPARE(available.mid(0, 3), QStringList({ "ID", "Jméno", "F01" }));
        QVERIFY(!available.contains(QStringLiteral("Plat")));
        form.A_InsertAll->trigger();
        QCOMPARE(form.ListBoxAvailableFields->count(), 0);
        QCOMPARE(form.ListBoxSelectedFields->count(), 23);
        form.A_RemoveAll->trigger();
        QCOMPARE(form.ListBoxSelectedFields->count(), 0);
        available = itemsOf(form.ListBoxAvailableFields);
        QCOMPARE(available.size(), 23);
        QVERIFY(!available.contains(QStringLiteral("Plat")));
        // Edits live only in the list boxes until this call writes them to the current setting;
        // removing all fields stores an empty list.
        form.storeEdits();
        QCOMPARE(listOf(s.getCurrentSettingCCF()), QString());
    }

    // Without a current setting there is nowhere to store a list, so the available fields stay
    // empty and the insert action has nothing to move.
    void editorWithoutSettingMovesNothing()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QCOMPARE(form.ListBoxAvailableFields->count(), 0);
        form.A_InsertAll->trigger();
        QCOMPARE(form.ListBoxSelectedFields->count(), 0);
    }

    // The number is an index into the actions array of the test below, and the selected numbers
    // are rows before the move. A selection moves as one block by a common distance, so gaps
    // inside it are kept.
    void editorMovesBlocks_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("order");
        // Items A..E are the fields ID, Jméno, Příjmení, F01, F02.
        QTest::newRow("First, a gap kept") << 0 << QList<int> { 1, 3 } << "Jméno ID F01 Příjmení F02";
        QTest::newRow("First at the top stays") << 0 << QList<int> { 0, 2 } << "ID Jméno Příjmení F01 F02";
        // Rows 2 and 3 move up by one, and Jméno drops below them to row 3.
        QTest::newRow("Previous") << 1 << QList<int> { 2, 3 } << "ID Příjmení F01 Jméno F02";
        // Row 0 can't move up, so the whole block stays, row 3 included.
        QTest::newRow("Previous at the top") << 1 << QList<int> { 0, 3 } << "ID Jméno Příjmení F01 F02";
        QTest::newRow("Next") << 2 << QList<int> { 0, 2 } << "Jméno ID F01 Příjmení F02";
        QTest::newRow("Next at the bottom") << 2 << QList<int> { 1, 4 } << "ID Jméno Příjmení F01 F02";
        QTest::newRow("Last") << 3 << QList<int> { 0, 1 } << "Příjmení F01 F02 ID Jméno";
        // The lowest selected row, 2, needs two steps to reach the last row, 4. Row 0 moves by the
        // same two, giving rows 2 and 4.
        QTest::newRow("Last, a gap kept") << 3 << QList<int> { 0, 2 } << "Jméno F01 ID F02 Příjmení";
    }
    void editorMovesBlocks()
    {
        QFETCH(int, action);
        QFETCH(QList<int>, selected);
        QFETCH(QString, order);
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        // Origins and plain field names are mixed in the list; the editor resolves both to the
        // same labels.
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("ID,Osoba.Jmeno,Osoba.Prijmeni,F01,F02"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        for (int r : selected)
            form.ListBoxSelectedFields->item(r)->setSelected(true);
        // The order matches the action numbers in the rows: 0 first, 1 previous, 2 next, 3 last.
        QAction* actions[] = { form.A_First, form.A_Previous, form.A_Next, form.A_Last };
        actions[action]->trigger();
        QCOMPARE(itemsOf(form.ListBoxSelectedFields).join(QLatin1Char(' ')), order);
        // The moved items keep their selection.
        QStringList stillSelected;
        for (QListWidgetItem* item : form.ListBoxSelectedFields->selectedItems())
            stillSelected << item->text();
        // Keeping the selection lets the same action be triggered again for the same block. Only
        // the number of selected items is compared here.
        QCOMPARE(stillSelected.size(), selected.size());
    }

    // The new mark comes from the first selected item and is given to all selected ones, so a
    // mixed selection becomes uniform instead of each item flipping.
    void editorDescendingTakesTheFirstMarkInverted()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("ID desc,Osoba.Jmeno,Osoba.Prijmeni desc"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QListWidget* l = form.ListBoxSelectedFields;
        // Row 1 is ascending and row 2 descending. The inverse of row 1 is descending, so after
        // the first trigger both are descending, and the second trigger makes both ascending. Row
        // 0 is not selected and keeps its mark.
        l->item(1)->setSelected(true);
        l->item(2)->setSelected(true);
        form.A_Descending->trigger();
        QVERIFY(TOrderAndGroupingEditorForm::isDescending(l->item(0)));
        QVERIFY(TOrderAndGroupingEditorForm::isDescending(l->item(1)));
        QVERIFY(TOrderAndGroupingEditorForm::isDescending(l->item(2)));
        form.A_Descending->trigger();
        QVERIFY(!TOrderAndGroupingEditorForm::isDescending(l->item(1)));
        QVERIFY(!TOrderAndGroupingEditorForm::isDescending(l->item(2)));
        form.storeEdits();
        // ID was stored by its plain name and is written back by its origin, so saving can change
        // the text of a list without changing its meaning.
        QCOMPARE(listOf(s.getCurrentSettingCCF()), QStringLiteral("OSOBA.ID desc,Osoba.Jmeno,Osoba.Prijmeni"));
    }

    // Runs the naming dialog twice: first with a taken name, then cancelled. A cancelled retry has
    // to leave both the settings and the list box as they were.
    void editorNewWithATakenNameAsksAgain()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QStringList proposed, titles;
        int maxLength = 0;
        // The queued answers are used in order: this dialog, the warning, then the second dialog.
        // The function records what the dialog proposed before typing "a", which clashes with "A"
        // since letter case is ignored.
        dialogs->answerDialog([&](QDialog* d) -> int {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
            proposed << edit->text();
            titles << d->windowTitle();
            maxLength = edit->maxLength();
            edit->setText(QStringLiteral("a"));
            return mrOk;
        });
        dialogs->answerMessage(mrOk);
        // The name "B" is free, but the dialog ends with cancel, so the typed text must not be
        // used.
        dialogs->answerText(QStringLiteral("B"), mrCancel);
        form.A_New->trigger();
        QCOMPARE(proposed, QStringList({ "Nové nastavení" }));
        QCOMPARE(titles, QStringList({ "Vytvoření nového nastavení řazení/skupinování" }));
        QCOMPARE(maxLength, 30);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].type, TMsgDlgType::mtWarning);
        QCOMPARE(dialogs->messages[0].text,
            QStringLiteral("Nastavení řazení/skupinování s takovým názvem již existuje!\nZadejte jiný název."));
        // Two dialogs were opened for one trigger, which proves that the warning leads back to the
        // question.
        QCOMPARE(dialogs->dialogs.size(), 2);
        QStringList names;
        s.getListOfSettings(names);
        QCOMPARE(names, QStringList({ "A" }));
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A" }));

        dialogs->answerText(QStringLiteral("Nové"));
        form.A_New->trigger();
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("Nové"));
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A", "Nové" }));
        QCOMPARE(form.ListBoxSettings->currentRow(), 1);
        // A new setting has no fields selected, so all 23 usable ones are on offer.
        QCOMPARE(form.ListBoxAvailableFields->count(), 23);
        QCOMPARE(s.getCurrentSettingCCF()->currentIndexOf(QStringLiteral("LastSavingDateTime")) >= 0, true);
    }

    // Walks through rename and delete on two settings down to an empty container, checking after
    // each step that the list box and the current setting still agree.
    void editorRenameAndDelete()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("ID"));
        s.createSetting(QStringLiteral("B"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QCOMPARE(form.ListBoxSettings->currentRow(), 1);
        // A taken name warns and asks again, prefilled with what was typed.
        dialogs->answerText(QStringLiteral("a"));
        dialogs->answerMessage(mrOk);
        dialogs->answerText(QStringLiteral("C"));
        form.A_Rename->trigger();
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A", "C" }));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("C"));
        // Only the rejected name caused a message; the successful rename passes without one.
        QCOMPARE(dialogs->messages.size(), 1);
        // Delete asks with No as the default; No keeps the setting.
        dialogs->answerMessage(mrNo);
        form.A_Delete->trigger();
        QCOMPARE(dialogs->messages.last().text,
            QStringLiteral("Opravdu si přejete zrušit nastavení řazení/skupinování s názvem: \"C\" ?"));
        QCOMPARE(dialogs->messages.last().defaultResult, mrNo);
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A", "C" }));
        dialogs->answerMessage(mrYes);
        form.A_Delete->trigger();
        QCOMPARE(itemsOf(form.ListBoxSettings), QStringList({ "A" }));
        // After "C" is deleted the editor follows the new current setting and shows the field list
        // stored in "A".
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("A"));
        QCOMPARE(form.ListBoxSettings->currentRow(), 0);
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "ID" }));
        // Deleting the last setting leaves no current one and both lists empty.
        dialogs->answerMessage(mrYes);
        form.A_Delete->trigger();
        QCOMPARE(s.getCurrentSetting(), QString());
        QCOMPARE(form.ListBoxSettings->count(), 0);
        QCOMPARE(form.ListBoxSelectedFields->count(), 0);
        QCOMPARE(form.ListBoxAvailableFields->count(), 0);
    }

    // Choosing another setting saves the edits of the one being left. Without that step the field
    // inserted into "A" would be lost when the lists are refilled for "B".
    void editorClickStoresAndSwitches()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.createSetting(QStringLiteral("B"));
        s.storeOrderSettingToCCF(QStringLiteral("B"), QStringLiteral("Osoba.Jmeno"));
        s.setCurrentSetting(QStringLiteral("A"));
        TOrderAndGroupingEditorForm form(nullptr, &s);
        // The first available field is ID, which is why its origin is expected in "A" below.
        form.ListBoxAvailableFields->item(0)->setSelected(true);
        form.A_Insert->trigger();
        form.settingClicked(1);
        QCOMPARE(listOf(c->currentFindElement(QStringLiteral("A"))), QStringLiteral("OSOBA.ID"));
        QCOMPARE(s.getCurrentSetting(), QStringLiteral("B"));
        QCOMPARE(itemsOf(form.ListBoxSelectedFields), QStringList({ "Jméno" }));
    }

    // Compares the two ways out of the editor. Both scripts change the lists, but only OK writes
    // them to the setting and makes the call return true.
    void stornoKeepsTheStoredListOkStoresIt()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        s.createSetting(QStringLiteral("A"));
        s.storeOrderSettingToCCF(QStringLiteral("A"), QStringLiteral("Osoba.Jmeno"));
        // The script receives the dialog instead of a user seeing it, and the cast relies on the
        // editor being the dialog opened by the call below. The result is read after the last
        // action, which has set it.
        dialogs->answerDialog([](QDialog* d) {
            auto* form = static_cast<TOrderAndGroupingEditorForm*>(d);
            form->A_InsertAll->trigger();
            form->A_Storno->trigger();
            return d->result();
        });
        QVERIFY(!s.ExecuteOrderSettingsEditor(false));
        QCOMPARE(listOf(s.getCurrentSettingCCF()), QStringLiteral("Osoba.Jmeno"));
        // Replaces Jméno with the first available field, ID, then marks it descending. It is
        // selected again after the insert because the direction action works on selected items.
        dialogs->answerDialog([](QDialog* d) {
            auto* form = static_cast<TOrderAndGroupingEditorForm*>(d);
            form->ListBoxSelectedFields->item(0)->setSelected(true);
            form->A_Remove->trigger();
            form->ListBoxAvailableFields->item(0)->setSelected(true);
            form->A_Insert->trigger();
            form->ListBoxSelectedFields->item(0)->setSelected(true);
            form->A_Descending->trigger();
            form->A_OK->trigger();
            return d->result();
        });
        QVERIFY(s.ExecuteOrderSettingsEditor(false));
        QCOMPARE(listOf(s.getCurrentSettingCCF()), QStringLiteral("OSOBA.ID desc"));
    }

    void groupingModeTexts()
    {
        auto c = orderSettings();
        TOrderAndGroupingSettings s(c.get(), ds.get());
        dialogs->answerDialog([](QDialog* d) {
            auto* form = static_cast<TOrderAndGroupingEditorForm*>(d);
            // The checks sit in an inner function without a result because on failure QCOMPARE
            // executes a plain return, which the outer function, returning an int, couldn't
            // compile.
            [&] {
                QCOMPARE(form->windowTitle(), QStringLiteral("Editor skupinování"));
                QCOMPARE(form->LabelSettings->text(), QStringLiteral("Nastavení skupinování:"));
                QCOMPARE(form->A_Descending->toolTip(),
                    QStringLiteral("Zapnout / vypnout sestupné skupinování podle zvolených polí"));
                QCOMPARE(form->A_New->toolTip(), QStringLiteral("Nové nastavení skupinování"));
                QCOMPARE(form->A_Rename->toolTip(), QStringLiteral("Přejmenovat aktuální nastavení skupinování"));
                QCOMPARE(form->A_Delete->toolTip(), QStringLiteral("Zrušit aktuální nastavení skupinování"));
                QCOMPARE(form->A_OK->toolTip(), QStringLiteral("Zavřít editor a použít aktuální nastavení řazení"));
            }();
            return int(mrCancel);
        });
        QVERIFY(!s.ExecuteOrderSettingsEditor(true));
        // A failed check in the inner function leaves only that function, so the test has to ask
        // here whether it should stop.
        QVERIFY(!QTest::currentTestFailed());
        // Ordering mode keeps the ordering texts.
        TOrderAndGroupingEditorForm form(nullptr, &s);
        QCOMPARE(form.A_New->toolTip(), QStringLiteral("Nové nastavení řazení"));
        QCOMPARE(form.A_New->text(), QStringLiteral("&Nové"));
        QCOMPARE(form.A_New->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
        QCOMPARE(form.A_Descending->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
        QCOMPARE(form.A_RemoveAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
        QCOMPARE(form.A_Storno->toolTip(),
            QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení řazení"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included at the end, after the class; without it the program doesn't link.
QTEST_MAIN(TestOrderings)
#include "tst_orderings.moc"
