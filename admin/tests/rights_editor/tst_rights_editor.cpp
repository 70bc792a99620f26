/*
 * Exercises the editor pages for database, custom, menu and report rights, and the read-only view
 * of a user's effective rights, against a SQLite file. A typical case takes a Fixture with its own
 * copy of the database, loads a rights container from a blob column of the NOVAK row into a page
 * and works the page through its widgets and handler methods. It then stores the page and reads
 * the container back through a new query, so the checks see what reached the database. The lists
 * or trees are filled before the rights are loaded, and a table is selected before its fields. The
 * dialog service and the restriction builder are shared by the process, so the Fixture resets them
 * when it ends.
 */
#include "admin/DBRightsPages.h"
#include "admin/EffectiveUserRightsForm.h"
#include "database/ContainerText.h"
#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "database/tests/login/LoginFixture.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The application ID of the test rows. The SQL texts below spell out 'TEST' themselves, so both
// have to change together.
const QString App = QStringLiteral("TEST");

// Three canteen tables (a memo, a date and an integer column among them)
// and a system table of the application's own.
const char* const Structure = R"x(
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
      Nazev { Type = "varchar(30)" Title = "Název druhu" }
    ]
  }
  JIDLO {
    Title = "jídla"
    Number = 2
    Fields [
      Kod { Type = "INTEGER" Title = "Kód jídla" Primary = true Required = true }
      Popis { Type = "MEMO" Title = "Popis" }
      Platnost { Type = "DATE" Title = "Platnost" }
    ]
  }
  CENIK {
    Title = "Ceník"
    Number = 3
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true Required = true }
    ]
  }
  INTERNI {
    Title = "Aaa interní"
    Number = 4
    System = true
    Fields [
      Kod { Type = "INTEGER" Title = "Kód" Primary = true }
    ]
  }
)x";

// A restriction check that refuses what the security's own rule refuses
// for an integer column: every bound of an element must be a whole number.
class IntegerRestrictions : public ISecurityRestrictionBuilder {
public:
    QString getFilterFromFieldRestrictionElement(const QString&, const QString&, TFieldType) const override
    {
        return {};
    }
    // Splits the text at semicolons into elements and each element at ".." into bounds: "1;3..5"
    // gives 1, 3 and 5. For "1..x" the bound x fails, and the message quotes the whole element.
    // Columns of another type get an empty filter and no check.
    QString getFilterFromFieldRestriction(const QString&, const QString& text, TFieldType type) const override
    {
        if (type != ftInteger)
            return {};
        for (const QString& element : text.split(QLatin1Char(';'))) {
            for (const QString& bound : element.split(QStringLiteral(".."))) {
                bool ok = bound.trimmed().isEmpty();
                bound.trimmed().toInt(&ok);
                // toInt fails for an empty bound as well, so the extra test for emptiness lets a
                // range with an open end such as "3.." through.
                if (!ok && !bound.trimmed().isEmpty())
                    throw Exception(QStringLiteral("Prvek omezení: \"%1\" nelze převést na celé číslo!").arg(element));
            }
        }
        // A condition that holds for every row. The case that installs this class looks only at
        // the exception.
        return QStringLiteral("1=1");
    }
    QString getDataSetRestrictionFilter(const TSecurity&, const TCustomADODataSet&) const override { return {}; }
    QString getSQLRestrictionFiler(const TSecurity&, const QString&) const override { return {}; }
    QString getTableRestrictionFilter(const TSecurity&, const QString&) const override { return {}; }
    bool checkFieldValueAccordingToRestrictionToken(
        const TField&, const QString&, const QString&, const QString&) const override
    {
        return true;
    }
    void checkDataSetRecordValueAccordingToRestriction(const TSecurity&, const TCustomADODataSet&) const override { }
};

// Sets up one case: a private database file, the open NOVAK row, the table structure and a
// scripted dialog service. Nothing a case writes is seen by another.
struct Fixture {
    Fixture()
    {
        // Installed before a page exists, so that a dialog opened by a page is handled by the
        // script and does not wait for a person.
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        // One database with the tables serves every case as a copy.
        static QTemporaryDir templates;
        const QString copy = templates.filePath(QStringLiteral("template.db"));
        // Only the first Fixture of the run finds no template and builds it. The directory is
        // static, so the file stays until the process ends, and each later Fixture just copies it.
        if (!QFileInfo::exists(copy)) {
            TADOConnection c;
            c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + copy);
            c.Open();
            testdb::createSystemTables(
                c, { "SYS_DDEF", "SYS_USR", "SYS_GRP", "SYS_GRPM", "SYS_RMRC", "SYS_RMRE", "SYS_BVAR" }, { App });
            c.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, ADAuthentication) "
                                     "VALUES ('TEST', 'NOVAK', 1, 0)"));
            // A counter held in the database: the trigger adds one for each updated row of
            // SYS_USR. A case can thus tell that nothing was written even where the values would
            // look the same.
            c.Execute(QStringLiteral("CREATE TABLE UPDATES (N INTEGER)"));
            c.Execute(QStringLiteral("INSERT INTO UPDATES VALUES (0)"));
            c.Execute(QStringLiteral(
                "CREATE TRIGGER COUNT_UPDATES AFTER UPDATE ON SYS_USR BEGIN UPDATE UPDATES SET N = N + 1; END"));
            // Everything in the main file, so that a copy holds it all.
            c.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            c.Close();
        }
        QFile::copy(copy, dir.filePath(QStringLiteral("r.db")));
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("r.db"));
        connection.Open();
        // The structure's own export supplies the container layout that loadFromCCF expects. Only
        // its table list is emptied and filled from the text above, then a second structure is
        // loaded from the result.
        TDBStructure source(&connection, App);
        TGContainerPtr handed = TGConfigurationContainer::Create();
        source.storeToCCF(handed.get());
        handed->currentFindElement(QStringLiteral("dbStructureCCF"))->currentClear();
        ReadContainerText(QString::fromUtf8(Structure), QStringLiteral("test"))
            ->copyTo(handed->currentFindElement(QStringLiteral("dbStructureCCF")), true);
        structure = std::make_unique<TDBStructure>(&connection, App);
        structure->loadFromCCF(handed.get());
        openRow();
    }
    // The query is closed while its connection still exists. Both process-wide services are taken
    // back, so a restriction builder set by one case does not act in the next.
    ~Fixture()
    {
        row.reset();
        TSecurity::setRestrictionBuilder(nullptr);
        SetDialogService(nullptr);
    }
    // Replaces the query with a new one, so the values come from the database and not from the old
    // query's buffer. A pointer taken earlier from row is invalid afterwards, which is why the
    // cases pass f.row.get() anew in each call.
    void openRow()
    {
        row = std::make_unique<TADOQuery>();
        row->setConnection(&connection);
        row->SQL().Add(QStringLiteral("SELECT * FROM SYS_USR WHERE applicationID = 'TEST' AND UserName = 'NOVAK'"));
        row->Open();
    }
    // The count kept by the trigger on SYS_USR, read through a query of its own so that row is not
    // disturbed.
    int updates()
    {
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().Add(QStringLiteral("SELECT N FROM UPDATES"));
        q.Open();
        return q.Fields()[0]->AsInteger();
    }
    // The stored container of a rights column.
    TGContainerPtr stored(const QString& column)
    {
        // Without reopening, the container would come from the query the page has just edited.
        // This also replaces row, see openRow.
        openRow();
        TGContainerPtr c = TGConfigurationContainer::Create();
        LoadRightsContainer(row.get(), column, c.get());
        return c;
    }
    // Writes a container straight into a column of the row, past the pages, to give a case its
    // starting rights. Call it before the page loads them.
    void store(const QString& column, const TGConfigurationContainer& c)
    {
        row->Edit();
        c.storeToBlobField(&row->FieldByName(column));
        row->Post();
    }

    // Members are destroyed in reverse order, so the row and the structure go before the
    // connection they point to, and the directory goes last, after the connection to the file in
    // it.
    QTemporaryDir dir;
    std::shared_ptr<TScriptedDialogService> dialogs;
    TADOConnection connection;
    std::unique_ptr<TDBStructure> structure;
    std::unique_ptr<TADOQuery> row;
};

// The node at a path of names ("A\\B"); null when any is missing.
TGConfigurationContainer* nodeAt(TGConfigurationContainer* c, const QString& path)
{
    // Empty parts are skipped, so a leading backslash changes nothing: "\JIDLO\Kod" and
    // "JIDLO\Kod" lead to the same node. Once a name is missing, the pointer stays null to the end
    // of the path.
    for (const QString& name : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        c = c ? c->currentFindElement(name) : nullptr;
        // A name that holds a plain value also gives null, so a result that is not null can be
        // used as a container.
        if (c && !c->isContainer())
            return nullptr;
    }
    return c;
}

// Looks only at the first column of the top-level rows and returns the first match, or -1 when
// there is none.
int rowOf(QTreeWidget* list, const QString& text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            return i;
    return -1;
}

// Makes exactly the given rows selected, and the page reacts as to a user's selection: choosing a
// table fills LV_Fields. Each text must be in the list, because the index from rowOf is used
// unchecked.
void selectRows(QTreeWidget* list, const QStringList& texts)
{
    list->clearSelection();
    for (const QString& t : texts)
        list->topLevelItem(rowOf(list, t))->setSelected(true);
}

QStringList texts(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class TestRightsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- database rights

    void listsAndNullRights()
    {
        // The system table INTERNI is titled "Aaa interní" and would stand first if it were
        // listed, so the expected order also shows that it is filtered out.
        Fixture f;
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        page.loadTableList();
        // No system table; titles by the collation, case ignored.
        QCOMPARE(texts(page.LV_Tables), (QStringList { "Ceník", "Druhy jídel", "jídla" }));
        QVERIFY(page.LV_Tables->selectedItems().isEmpty());
        page.loadTableRights(f.row.get());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(page.LV_Tables->topLevelItem(i)->text(1), QString());
        // The fields keep the order of the structure: Popis stays before Platnost, although
        // sorting by title would swap them.
        selectRows(page.LV_Tables, { "jídla" });
        QCOMPARE(texts(page.LV_Fields), (QStringList { "Kód jídla", "Popis", "Platnost" }));
        // Loaded without change: nothing is written.
        page.storeDatabaseRights(f.row.get());
        // The count shows that no update was sent at all, and the null column that no empty
        // container was written in its place.
        QCOMPARE(f.updates(), 0);
        QVERIFY(f.row->FieldByName(QStringLiteral("DBRightsCCF")).IsNull());
    }

    void toggleSelectedTablesAndTheHook()
    {
        Fixture f;
        TGContainerPtr initial = TGConfigurationContainer::Create();
        // setContext moves the container's current position, creating the path when its second
        // argument is true. The position has to return to the root before the container is stored.
        initial->setContext(QStringLiteral("CENIK"), true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        initial->setContext(QStringLiteral("\\"), false);
        f.store(QStringLiteral("DBRightsCCF"), *initial);
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        QStringList hooked;
        page.rowName = QStringLiteral("NOVAK");
        // Records kind, row name, table and new value of each call, so the list shows the order of
        // the calls as well as their number.
        page.tableRightHook = [&](int kind, const QString& rowName, const QString& table, bool value) {
            hooked << QStringLiteral("%1 %2 %3 %4").arg(kind).arg(rowName, table).arg(value);
        };
        page.loadTableList();
        page.loadTableRights(f.row.get());
        QCOMPARE(page.LV_Tables->topLevelItem(0)->text(1), QStringLiteral("R"));
        selectRows(page.LV_Tables, { "Ceník", "Druhy jídel", "jídla" });
        // Kind 0 is the read right. Ceník has it and the other two tables do not, yet the toggle
        // does not invert them one by one: all three end up off, and the hook is called even for
        // those already off.
        page.toggleTableRight(0);
        QCOMPARE(hooked, (QStringList { "0 NOVAK CENIK 0", "0 NOVAK DRUH 0", "0 NOVAK JIDLO 0" }));
        // Kind 2 is the insert right. It is off for all three tables, so this toggle turns it on
        // for all three.
        page.toggleTableRight(2);
        page.storeDatabaseRights(f.row.get());
        TGContainerPtr s = f.stored(QStringLiteral("DBRightsCCF"));
        for (const char* table : { "CENIK", "DRUH", "JIDLO" }) {
            TGConfigurationContainer* t = s->currentFindElement(QString::fromLatin1(table));
            QVERIFY(t);
            // A right that is off leaves no element at all, instead of one holding false.
            QVERIFY(!t->currentFindElement(QStringLiteral("__READ__")));
            QVERIFY(t->currentGetBoolean(QStringLiteral("__INSERT__")));
        }
        // Every right off: no node is left for the tables.
        page.toggleTableRight(2);
        page.storeDatabaseRights(f.row.get());
        QCOMPARE(f.stored(QStringLiteral("DBRightsCCF"))->currentCount(), 0);
    }

    void fieldRightsAndMarks()
    {
        Fixture f;
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        page.loadTableList();
        page.loadTableRights(f.row.get());
        selectRows(page.LV_Tables, { "jídla" });
        selectRows(page.LV_Fields, { "Kód jídla", "Platnost" });
        // Kind 1 is the edit right. It reaches rows 0 and 2 of the field list, while Popis between
        // them is not selected.
        page.toggleFieldRight(1);
        QCOMPARE(page.LV_Fields->topLevelItem(0)->text(1), QStringLiteral("E"));
        QCOMPARE(page.LV_Fields->topLevelItem(2)->text(1), QStringLiteral("E"));
        // A restriction marks the table, also without read right.
        selectRows(page.LV_Fields, { "Kód jídla" });
        // The commit trims the text and rebuilds the marks. After the letters of the rights comes
        // "!" for a text that is merged, 1 for RB_OnlyUser and 2 for RB_NoRestriction. The case
        // calls the commit itself after each change to the panel.
        page.E_Restriction->setText(QStringLiteral(" 1;3..5 "));
        page.commitFieldRestriction();
        QCOMPARE(page.E_Restriction->text(), QStringLiteral("1;3..5"));
        QCOMPARE(page.LV_Fields->topLevelItem(0)->text(1), QStringLiteral("E !"));
        QCOMPARE(page.LV_Tables->topLevelItem(rowOf(page.LV_Tables, "jídla"))->text(1), QStringLiteral("!"));
        page.RB_OnlyUser->setChecked(true);
        page.commitFieldRestriction();
        QCOMPARE(page.LV_Fields->topLevelItem(0)->text(1), QStringLiteral("E 1"));
        page.RB_NoRestriction->setChecked(true);
        page.commitFieldRestriction();
        // Refreshes the panel from the field's state. With no restriction chosen, the text box and
        // both labels are disabled.
        page.showFieldRestriction();
        QCOMPARE(page.LV_Fields->topLevelItem(0)->text(1), QStringLiteral("E 2"));
        QVERIFY(!page.E_Restriction->isEnabled());
        QVERIFY(!page.L_Restriction->isEnabled());
        QVERIFY(!page.L_FieldTitle->isEnabled());
        // Going back to merging shows that the text survived the other two types: "1;3..5" is
        // stored again without being typed anew.
        page.RB_Merge->setChecked(true);
        page.commitFieldRestriction();
        page.storeDatabaseRights(f.row.get());
        TGContainerPtr s = f.stored(QStringLiteral("DBRightsCCF"));
        TGConfigurationContainer* kod = nodeAt(s.get(), QStringLiteral("JIDLO\\Kod"));
        QVERIFY(kod);
        QCOMPARE(kod->currentGetString(QStringLiteral("__RESTRICTION__")), QStringLiteral("1;3..5"));
        // Type 0 leaves no element.
        QVERIFY(!kod->currentFindElement(QStringLiteral("__RT__")));
        QVERIFY(kod->currentGetBoolean(QStringLiteral("__EDIT__")));
    }

    void restrictionPanel()
    {
        Fixture f;
        // Has to be in place before the commit, which asks it to check the text. The Fixture's
        // destructor removes it.
        TSecurity::setRestrictionBuilder(std::make_shared<IntegerRestrictions>());
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        page.loadTableList();
        page.loadTableRights(f.row.get());
        selectRows(page.LV_Tables, { "jídla" });
        selectRows(page.LV_Fields, { "Popis" });
        // A memo column cannot be restricted.
        QVERIFY(page.P_Restriction->isHidden());
        // The type falls back to merging for a field without a type of its own, even while the
        // panel is hidden.
        QVERIFY(page.RB_Merge->isChecked());
        selectRows(page.LV_Fields, { "Kód jídla" });
        QVERIFY(!page.P_Restriction->isHidden());
        QCOMPARE(page.L_FieldTitle->text(), QStringLiteral("Kód jídla"));
        // The bound x is not a whole number, so the commit raises. The text stays in the box, but
        // neither the field's info nor its container takes it over, which means the check comes
        // before anything is stored.
        page.E_Restriction->setText(QStringLiteral("1..x"));
        QString raised;
        try {
            page.commitFieldRestriction();
        } catch (const Exception& e) {
            raised = e.Message();
        }
        QCOMPARE(raised, QStringLiteral("Prvek omezení: \"1..x\" nelze převést na celé číslo!"));
        QCOMPARE(page.E_Restriction->text(), QStringLiteral("1..x"));
        QVERIFY(page.fieldInfo(0)->fieldRestriction.isEmpty());
        QVERIFY(!page.fieldInfo(0)->ccf->currentFindElement(QStringLiteral("__RESTRICTION__")));
    }

    void groupsRestrictionType()
    {
        Fixture f;
        TDatabaseRightsPage page(TDatabaseRightsPage::GroupsEditor, f.structure.get());
        // The editor for groups has no merge button. It offers the single check box
        // CB_NoRestriction instead of the choice between three types.
        QVERIFY(!page.RB_Merge);
        page.loadTableList();
        page.loadTableRights(f.row.get());
        selectRows(page.LV_Tables, { "Ceník" });
        selectRows(page.LV_Fields, { "Kód" });
        page.CB_NoRestriction->setChecked(true);
        page.commitFieldRestriction();
        // Checking the box stores type 2. Clearing it removes the element again, as type 0 is
        // expressed by its absence.
        QCOMPARE(page.fieldInfo(0)->ccf->currentGetInteger(QStringLiteral("__RT__")), 2);
        page.CB_NoRestriction->setChecked(false);
        page.commitFieldRestriction();
        QVERIFY(!page.fieldInfo(0)->ccf->currentFindElement(QStringLiteral("__RT__")));
    }

    void setAllKeepsRestrictions()
    {
        Fixture f;
        TGContainerPtr initial = TGConfigurationContainer::Create();
        // Only a restriction is stored here, no right, so that the case can see whether setting
        // all rights overwrites its neighbour in the same node.
        initial->setContext(QStringLiteral("JIDLO\\Kod"), true)
            ->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("7"), true);
        initial->setContext(QStringLiteral("\\"), false);
        f.store(QStringLiteral("DBRightsCCF"), *initial);
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        int hooks = 0;
        // Adds 1 for a right turned on and 100 for one turned off. Three tables with four rights
        // each give 12, and a single call with false would push the sum to at least 100.
        page.tableRightHook = [&](int, const QString&, const QString&, bool value) { hooks += value ? 1 : 100; };
        page.loadTableList();
        page.loadTableRights(f.row.get());
        page.setAllDatabaseRights(true);
        QCOMPARE(hooks, 12);
        page.storeDatabaseRights(f.row.get());
        TGContainerPtr s = f.stored(QStringLiteral("DBRightsCCF"));
        for (const char* e : { "__READ__", "__EDIT__", "__INSERT__", "__DELETE__" })
            QVERIFY(nodeAt(s.get(), QStringLiteral("DRUH"))->currentGetBoolean(QString::fromLatin1(e)));
        TGConfigurationContainer* kod = nodeAt(s.get(), QStringLiteral("\\JIDLO\\Kod"));
        QVERIFY(kod->currentGetBoolean(QStringLiteral("__READ__")));
        QVERIFY(kod->currentGetBoolean(QStringLiteral("__EDIT__")));
        QCOMPARE(kod->currentGetString(QStringLiteral("__RESTRICTION__")), QStringLiteral("7"));
        QVERIFY(nodeAt(s.get(), QStringLiteral("\\JIDLO\\Popis"))->currentGetBoolean(QStringLiteral("__READ__")));
        // The page does not list the system table, so setting all rights creates no node for it.
        QVERIFY(!nodeAt(s.get(), QStringLiteral("\\INTERNI")));
    }

    void isTableRestricted_data()
    {
        // The element to add to the field. An empty name adds nothing, a value of -1 writes the
        // text "1", and any other value is written as an integer.
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("value"); // -1 a text
        QTest::addColumn<bool>("restricted");
        QTest::newRow("nothing") << QString() << 0 << false;
        QTest::newRow("a text") << QStringLiteral("__RESTRICTION__") << -1 << true;
        QTest::newRow("type 1") << QStringLiteral("__RT__") << 1 << true;
        QTest::newRow("type 2") << QStringLiteral("__RT__") << 2 << true;
        QTest::newRow("type 0") << QStringLiteral("__RT__") << 0 << false;
    }
    void isTableRestricted()
    {
        QFETCH(QString, element);
        QFETCH(int, value);
        QFETCH(bool, restricted);
        TGContainerPtr table = TGConfigurationContainer::Create();
        TGConfigurationContainer* field = table->setContext(QStringLiteral("Kod"), true);
        table->setContext(QStringLiteral("\\"), false);
        // The field has a plain right in every row, so the first row shows that a right alone does
        // not count as a restriction.
        field->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        if (value < 0)
            field->currentSetString(element, QStringLiteral("1"), true);
        else if (!element.isEmpty())
            field->currentSetInteger(element, value, true);
        // The check works on the table's container alone, so the case needs neither a database nor
        // a page.
        QCOMPARE(TDatabaseUsersEditorForm::isTableRestricted(table.get()), restricted);
    }

    void comments()
    {
        Fixture f;
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        page.loadTableList();
        // No descriptions have been stored yet. Loading them has to work all the same and leave
        // the label empty.
        page.loadDescriptions(&f.connection, App);
        selectRows(page.LV_Tables, { "jídla" });
        QCOMPARE(page.L_TableComment->text(), QString());
        TGContainerPtr d = TGConfigurationContainer::Create();
        d->setContext(QStringLiteral("JIDLO"), true)
            ->currentSetString(QStringLiteral("UserDescription"), QStringLiteral("Jídla v nabídce"), true);
        // The position is still at JIDLO from the call before, so this path starts with a
        // backslash to begin at the root.
        d->setContext(QStringLiteral("\\JIDLO\\Platnost"), true)
            ->currentSetString(QStringLiteral("UserDescription"), QStringLiteral("Od kdy"), true);
        d->setContext(QStringLiteral("\\"), false);
        TDBPublicBlobVariables::DBStoreCCF(&f.connection, App, QStringLiteral("DBObjectsDescriptions"), d.get(), {});
        page.loadDescriptions(&f.connection, App);
        // Going to another table and back lets the selection fill the labels anew from the
        // descriptions just loaded.
        selectRows(page.LV_Tables, { "Ceník" });
        selectRows(page.LV_Tables, { "jídla" });
        selectRows(page.LV_Fields, { "Platnost" });
        QCOMPARE(page.L_TableComment->text(), QStringLiteral("Jídla v nabídce"));
        QCOMPARE(page.L_FieldComment->text(), QStringLiteral("Od kdy"));
    }

    // ---- custom rights

    void customRights()
    {
        Fixture f;
        TSecurity security(&f.connection, nullptr, nullptr);
        // Each right has a name and a title. The list shows the title, while the stored container
        // is keyed by the name.
        security.addCustomRight(QStringLiteral("TISK"), QStringLiteral("Tisk sestav"));
        security.addCustomRight(QStringLiteral("EXPORT"), QStringLiteral("Export dat"));
        TGContainerPtr initial = TGConfigurationContainer::Create();
        // Keyed by the title "Tisk sestav" and not by the name TISK. Loading has to recognise this
        // form too and check the item.
        initial->currentSetBoolean(QStringLiteral("Tisk sestav"), true, true);
        f.store(QStringLiteral("CustomRightsCCF"), *initial);
        TCustomRightsPage page(&security);
        // After the rights every program registers, in the list's order.
        const int n = page.CLB_CustomRights->count();
        QCOMPARE(n, int(security.customRightList.size()));
        QCOMPARE(page.CLB_CustomRights->item(n - 2)->text(), QStringLiteral("Tisk sestav"));
        QCOMPARE(page.CLB_CustomRights->item(n - 1)->text(), QStringLiteral("Export dat"));
        page.loadCustomRights(f.row.get());
        QCOMPARE(page.CLB_CustomRights->item(n - 2)->checkState(), Qt::Checked);
        QCOMPARE(page.CLB_CustomRights->item(n - 1)->checkState(), Qt::Unchecked);
        QVERIFY(page.storeCustomRights(f.row.get()));
        TGContainerPtr s = f.stored(QStringLiteral("CustomRightsCCF"));
        // A count of 1 proves that the title was replaced by the name TISK and not kept beside it.
        QCOMPARE(s->currentCount(), 1);
        QVERIFY(s->currentGetBoolean(QStringLiteral("TISK")));
    }

    // ---- menu rights

    void menuTreeAndRoundTrip()
    {
        Fixture f;
        // The tree takes its captions from the menu texts without the ampersand, and the keys of
        // the stored rights from the object names. An item therefore needs its object name before
        // the tree is built.
        QMenuBar bar;
        QMenu* file = bar.addMenu(QStringLiteral("&Soubor"));
        file->setObjectName(QStringLiteral("MI_Soubor"));
        QAction* print = file->addAction(QStringLiteral("&Tisk"));
        print->setObjectName(QStringLiteral("A_Tisk"));
        file->addSeparator();
        QAction* hidden = file->addAction(QStringLiteral("Skryté"));
        hidden->setObjectName(QStringLiteral("A_Skryte"));
        QMenu* sub = file->addMenu(QStringLiteral("Podnabídka"));
        sub->setObjectName(QStringLiteral("MI_Pod"));
        QAction* leaf = bar.addAction(QStringLiteral("Kon&ec"));
        leaf->setObjectName(QStringLiteral("A_Konec"));
        TMenuRightsPage page;
        // The second argument lists object names to leave out, here A_Skryte.
        page.buildMenuTree(&bar, { QStringLiteral("A_Skryte") });
        QTreeWidgetItem* root = page.TV_Menu->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Hlavní menu aplikace"));
        QCOMPARE(root->childCount(), 2);
        QTreeWidgetItem* fileNode = root->child(0);
        QCOMPARE(fileNode->text(0), QStringLiteral("Soubor"));
        // The separator and the hidden item are left out; an empty sub-menu
        // is a leaf named by its menu.
        QCOMPARE(fileNode->childCount(), 2);
        QCOMPARE(fileNode->child(0)->text(0), QStringLiteral("Tisk"));
        QCOMPARE(TMenuRightsPage::elementName(fileNode->child(1)), QStringLiteral("MI_Pod"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("Konec"));
        // The rights are loaded after the tree is built, because they are shown on its nodes.
        // toggleMenuItemRight then works on the current item.
        page.loadMenuRights(f.row.get());
        page.TV_Menu->setCurrentItem(fileNode->child(0));
        page.toggleMenuItemRight();
        page.TV_Menu->setCurrentItem(fileNode->child(1));
        page.toggleMenuItemRight();
        page.TV_Menu->setCurrentItem(fileNode);
        page.toggleMenuItemRight(); // a sub-menu is not toggled
        page.storeMenuRights(f.row.get());
        TGContainerPtr s = f.stored(QStringLiteral("MenuRightsCCF"));
        // Two of the three toggles took effect, A_Tisk and MI_Pod. The one on Soubor, which has
        // children, left no element.
        QCOMPARE(s->currentCount(), 2);
        QVERIFY(!s->currentFindElement(QStringLiteral("A_Skryte")));
        // The security's menu walk shows what was stored.
        TSecurity security(&f.connection, nullptr, nullptr);
        // Set before the walk, so that the security works with users and rights. The container is
        // moved into it, so s must not be used after the next line.
        security.typeOfSecurity = stSecurityByUsersAndRights;
        security.menuRightsCCF = std::move(s);
        security.adjustMenuAccordingToMenuRights(&bar);
        QVERIFY(print->isVisible());
        QVERIFY(sub->menuAction()->isVisible());
        // Konec was never toggled and has no element in the container, and such an item is hidden.
        QVERIFY(!leaf->isVisible());
        page.setAllMenuRights(false);
        page.storeMenuRights(f.row.get());
        QCOMPARE(f.stored(QStringLiteral("MenuRightsCCF"))->currentCount(), 0);
    }

    // ---- report rights

    void reportTree()
    {
        Fixture f;
        // Columns are manager number, category name, title, owner and fixed flag, all as text and
        // converted when inserted. The rows stand in another order than the one expected from the
        // tree, and a null owner becomes a database null.
        const char* categories[][5] = {
            { "2", "SESTAVY", "Sestavy 2", "NOVAK", "0" },
            { "1", "SESTAVY", " Sestavy ", "NOVAK", "0" },
            { "1", "ADMIN", "Správa", nullptr, "1" },
        };
        for (const auto& c : categories)
            f.connection.Execute(QStringLiteral("INSERT INTO SYS_RMRC (ApplicationID, ManagerNumber, CategoryName, "
                                                "CategoryTitle, OwnerName, GFixed) VALUES ('TEST', ?, ?, ?, ?, ?)"),
                { QString::fromLatin1(c[0]).toInt(), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]),
                    c[3] ? QVariant(QString::fromUtf8(c[3])) : QVariant(), QString::fromLatin1(c[4]).toInt() });
        // Columns are manager number, category name, report name, title and fixed flag. The fixed
        // report comes last among those of manager 1, and B_PREHLED stands before A_SOUPIS, so
        // insertion order cannot produce the expected tree.
        const char* reports[][5] = {
            { "1", "SESTAVY", "B_PREHLED", "Přehled", "0" },
            { "1", "SESTAVY", "A_SOUPIS", "Soupis", "0" },
            { "1", "SESTAVY", "C_PEVNA", "Pevná", "1" },
            { "2", "SESTAVY", "JINA", "Jiná", "0" },
        };
        for (const auto& r : reports)
            f.connection.Execute(QStringLiteral("INSERT INTO SYS_RMRE (ApplicationID, ManagerNumber, CategoryName, "
                                                "ReportName, ReportTitle, OwnerName, GFixed) VALUES ('TEST', ?, ?, ?, "
                                                "?, NULL, ?)"),
                { QString::fromLatin1(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                    QString::fromUtf8(r[3]), QString::fromLatin1(r[4]).toInt() });
        TReportRightsPage page;
        // Builds managers, categories and reports as three levels of nodes. It comes before
        // loadReportRights, which ties the rights to these nodes.
        page.loadReportManagerStructure(&f.connection, App);
        QTreeWidget* t = page.TV_Reports;
        QCOMPARE(texts(t), (QStringList { "1", "2" }));
        QTreeWidgetItem* m1 = t->topLevelItem(0);
        // Fixed categories first, then by name; titles trimmed.
        QCOMPARE(m1->child(0)->text(0), QStringLiteral("Správa"));
        QCOMPARE(m1->child(1)->text(0), QStringLiteral("Sestavy"));
        QCOMPARE(m1->child(1)->childCount(), 3);
        QCOMPARE(m1->child(1)->child(0)->text(0), QStringLiteral("Pevná"));
        // Soupis precedes Přehled because the order follows the names A_SOUPIS and B_PREHLED. By
        // title it would be the other way round.
        QCOMPARE(m1->child(1)->child(1)->text(0), QStringLiteral("Soupis"));
        // Both managers have a category SESTAVY, so a report must be matched by number and name
        // together. Only JINA belongs to manager 2.
        QCOMPARE(t->topLevelItem(1)->child(0)->childCount(), 1);
        page.loadReportRights(f.row.get());
        t->setCurrentItem(m1->child(1)->child(1));
        page.toggleReportRight();
        // The same toggle works on a category node, where it sets the category's own right instead
        // of that of a report.
        t->setCurrentItem(t->topLevelItem(1)->child(0));
        page.toggleReportRight();
        QCOMPARE(m1->child(1)->child(1)->checkState(0), Qt::Checked);
        page.storeReportRights(f.row.get());
        TGContainerPtr s = f.stored(QStringLiteral("RMRightsCCF"));
        QVERIFY(nodeAt(s.get(), QStringLiteral("1\\CategoryRightList\\SESTAVY\\ReportRightList"))
                    ->currentGetBoolean(QStringLiteral("A_SOUPIS")));
        // The category of manager 2 has a path of its own.
        QVERIFY(nodeAt(s.get(), QStringLiteral("\\2\\CategoryRightList\\SESTAVY"))
                    ->currentGetBoolean(QStringLiteral("Visible")));
        // Allowing a report does not make its category visible; that right is separate.
        QVERIFY(!nodeAt(s.get(), QStringLiteral("\\1\\CategoryRightList\\SESTAVY"))
                     ->currentFindElement(QStringLiteral("Visible")));
        // Toggling twice after the store still works on the mapped nodes.
        t->setCurrentItem(m1->child(1)->child(1));
        // Takes back the only right under manager 1. Its nodes are then empty, and the store drops
        // them up to the node of the manager itself.
        page.toggleReportRight();
        page.storeReportRights(f.row.get());
        QVERIFY(!nodeAt(f.stored(QStringLiteral("RMRightsCCF")).get(), QStringLiteral("1")));
    }

    void reportTableThatCannotBeRead()
    {
        Fixture f;
        f.connection.Execute(QStringLiteral("INSERT INTO SYS_RMRC (ApplicationID, ManagerNumber, CategoryName, "
                                            "CategoryTitle, GFixed) VALUES ('TEST', 1, 'A', 'A', 0)"));
        // Dropped after the category is inserted, so the loading gets through the categories and
        // fails at the reports.
        f.connection.Execute(QStringLiteral("DROP TABLE SYS_RMRE"));
        TReportRightsPage page;
        QString raised;
        try {
            page.loadReportManagerStructure(&f.connection, App);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        // Only the start of the message, up to the carriage return, is fixed by the case; the rest
        // is left open.
        QVERIFY2(raised.startsWith(QStringLiteral("Nelze otevřít tabulku: \"SYS_RMRE\" !\r")), qPrintable(raised));
        // The tree keeps what was built before the failure: manager 1 with its one category.
        QCOMPARE(page.TV_Reports->topLevelItemCount(), 1);
        QCOMPARE(page.TV_Reports->topLevelItem(0)->childCount(), 1);
    }

    // ---- the effective view

    void effectiveRights_data()
    {
        // The group sets type 2 on JIDLO\Kod, and the user has the restriction "1" there. With
        // type 0 both are merged, giving type 2 and no text. With type 1 the user's own setting
        // wins, giving type 1 and the text "1".
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("restriction");
        QTest::newRow("merged: the group lifts it") << 0 << 2 << QString();
        QTest::newRow("only the user's") << 1 << 1 << QStringLiteral("1");
    }
    void effectiveRights()
    {
        QFETCH(int, userType);
        QFETCH(int, type);
        QFETCH(QString, restriction);
        Fixture f;
        f.connection.Execute(
            QStringLiteral("INSERT INTO SYS_GRP (applicationID, GroupName) VALUES ('TEST', 'KUCHYNE')"));
        f.connection.Execute(QStringLiteral(
            "INSERT INTO SYS_GRPM (applicationID, GroupName, UserName) VALUES ('TEST', 'KUCHYNE', 'NOVAK')"));
        TGContainerPtr group = TGConfigurationContainer::Create();
        group->setContext(QStringLiteral("JIDLO\\Kod"), true)->currentSetInteger(QStringLiteral("__RT__"), 2, true);
        group->setContext(QStringLiteral("\\CENIK"), true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        group->setContext(QStringLiteral("\\"), false);
        {
            // The query lives only in this block, so it is gone before the security reads the
            // group's rights.
            TADOQuery g;
            g.setConnection(&f.connection);
            g.SQL().Add(QStringLiteral("SELECT * FROM SYS_GRP WHERE applicationID = 'TEST'"));
            g.Open();
            StoreRightsContainer(&g, QStringLiteral("DBRightsCCF"), group.get());
        }
        TGContainerPtr own = TGConfigurationContainer::Create();
        TGConfigurationContainer* kod = own->setContext(QStringLiteral("JIDLO\\Kod"), true);
        kod->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("1"), true);
        // Type 0 is left out instead of written, the same form the editor page stores.
        if (userType)
            kod->currentSetInteger(QStringLiteral("__RT__"), userType, true);
        own->setContext(QStringLiteral("\\"), false);
        // A full copy taken before the form is built, to prove afterwards that merging did not
        // touch the caller's container.
        TGContainerPtr before = TGConfigurationContainer::Create();
        own->currentCopyTo(before.get(), true);
        TGContainerPtr empty = TGConfigurationContainer::Create();
        // Supplies the application ID under which the group and the membership were inserted, so
        // that the security finds them.
        struct TestStructure : LoginStructure {
            QString applicationID() const override { return QStringLiteral("TEST"); }
        } structureNames;
        TSecurity security(&f.connection, &structureNames, nullptr);
        QMenuBar bar;
        QAction* print = bar.addAction(QStringLiteral("Tisk"));
        print->setObjectName(QStringLiteral("A_Tisk"));
        // The user's database rights go in as the second container, and the other three are empty.
        // There is no parent, so the unique_ptr is the only owner of the form.
        std::unique_ptr<TEffectiveUserRightsForm> form(
            TEffectiveUserRightsForm::CreateCustom(nullptr, empty.get(), own.get(), empty.get(), empty.get(), {}, &bar,
                false, QStringLiteral("NOVAK"), &security, f.structure.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Efektivní práva uživatele: NOVAK"));
        TGConfigurationContainer* merged = nodeAt(form->databasePage->rights(), QStringLiteral("JIDLO\\Kod"));
        QVERIFY(merged);
        QCOMPARE(merged->currentGetIntegerDefault(QStringLiteral("__RT__"), 0), type);
        QCOMPARE(merged->currentGetStringDefault(QStringLiteral("__RESTRICTION__"), QString()), restriction);
        QCOMPARE(form->databasePage->tableInfo(0)->rightRead, true); // Ceník through the group
        // The caller's container stays as it was.
        QVERIFY(own->isEqual(before.get()));
        // Nothing acts but the trees and the close button.
        QVERIFY(!form->CB_Admin->isEnabled());
        QVERIFY(!form->customPage->CLB_CustomRights->isEnabled());
        QVERIFY(form->databasePage->E_Restriction->isReadOnly());
        QVERIFY(!form->databasePage->RB_Merge->isEnabled());
        QTreeWidgetItem* leaf = form->menuPage->TV_Menu->topLevelItem(0)->child(0);
        form->menuPage->TV_Menu->setCurrentItem(leaf);
        // Called directly, past the disabled widgets, so the refusal must come from the page
        // itself and not from the user interface.
        form->menuPage->toggleMenuItemRight();
        QVERIFY(!TMenuRightsPage::isShown(leaf));
        selectRows(form->databasePage->LV_Tables, { "Ceník" });
        // Read is on through the group, and the direct call must not turn it off.
        form->databasePage->toggleTableRight(0);
        QVERIFY(form->databasePage->tableInfo(0)->rightRead);
        form->B_Close->click();
        QCOMPARE(form->result(), int(mrCancel));
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("REFEKTA_SCREENSHOTS");
        // The case writes images only on request and is skipped otherwise. The folder must already
        // exist, because saving does not create it.
        if (folder.isEmpty())
            QSKIP("REFEKTA_SCREENSHOTS names no folder");
        Fixture f;
        TDatabaseRightsPage page(TDatabaseRightsPage::UsersEditor, f.structure.get());
        page.resize(760, 420);
        page.loadTableList();
        page.loadTableRights(f.row.get());
        selectRows(page.LV_Tables, { "jídla" });
        page.toggleTableRight(0);
        selectRows(page.LV_Fields, { "Kód jídla" });
        page.E_Restriction->setText(QStringLiteral("1;3..5"));
        page.commitFieldRestriction();
        page.show();
        QVERIFY(page.grab().save(folder + QStringLiteral("/rights_database.png")));
        struct TestStructure : LoginStructure {
            QString applicationID() const override { return QStringLiteral("TEST"); }
        } names;
        TSecurity security(&f.connection, &names, nullptr);
        QMenuBar bar;
        bar.addMenu(QStringLiteral("&Soubor"))->addAction(QStringLiteral("&Tisk"))->setObjectName("A_Tisk");
        TGContainerPtr empty = TGConfigurationContainer::Create();
        // Receives the rights just edited on the page, so the second picture shows them without a
        // store to the database.
        std::unique_ptr<TEffectiveUserRightsForm> form(
            TEffectiveUserRightsForm::CreateCustom(nullptr, empty.get(), page.rights(), empty.get(), empty.get(), {},
                &bar, false, QStringLiteral("NOVAK"), &security, f.structure.get()));
        form->PageControl->setCurrentIndex(2);
        form->show();
        QVERIFY(form->grab().save(folder + QStringLiteral("/rights_effective.png")));
    }

    // The info records need a container mapped to them before their visibility is read or set.
    // Without one they raise an exception naming the category or report, instead of assuming a
    // default.
    void visibleBeforeMapping()
    {
        TRMCategoryRightInfo category;
        category.name = QStringLiteral("SESTAVY");
        TRMReportRightInfo report;
        report.name = QStringLiteral("SOUPIS");
        // Returns the message of the exception, or an empty text when none is raised. Both return
        // statements must give a QString, or the type of the lambda cannot be deduced.
        auto message = [](const std::function<void()>& f) {
            try {
                f();
            } catch (const Exception& e) {
                return e.Message();
            }
            return QString();
        };
        QCOMPARE(message([&] { (void)category.visible(); }),
            QStringLiteral("Ke kategorii s názvem: \"SESTAVY\" není namapován kontejner s právy pro danou kategorii!"));
        QCOMPARE(message([&] { report.setVisible(true); }),
            QStringLiteral("K sestavě s názvem: \"SOUPIS\" není namapován kontejner s právy pro danou kategorii "
                           "sestav!"));
        // Text and number columns can carry a restriction, memo and binary ones cannot. This goes
        // with restrictionPanel, where the panel stays hidden for the memo column.
        QVERIFY(IsRestrictableFieldType(ftInteger));
        QVERIFY(IsRestrictableFieldType(ftFixedWideChar));
        QVERIFY(!IsRestrictableFieldType(ftMemo));
        QVERIFY(!IsRestrictableFieldType(ftBlob));
        QVERIFY(!IsRestrictableFieldType(ftBytes));
    }
};

// Supplies main with the application object that the widgets need. The .moc include has to follow
// the class, since it holds the definitions for its Q_OBJECT.
QTEST_MAIN(TestRightsEditor)
#include "tst_rights_editor.moc"
