/*
 * Exercises TSecurity from stored rights to what a user sees. Rights sit in
 * TGConfigurationContainer trees, which are filled directly or read from a temporary SQLite
 * database, merged group by group into the user's own trees, asked through the getRight methods
 * and then applied to menus, grids, controls and SQL text. The helpers in the unnamed namespace
 * turn short outlines into rights trees and menus, and turn the resulting widget state back into a
 * string, so that a data row reads as input and expected output. Tests build their own TSecurity,
 * but the restriction builder and the wait cursor hook are set process-wide, so a test that sets
 * one has to take it away again.
 */
#include "database/DBSecurity.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What the tests tell TSecurity about the application. The ID has to agree with the applicationID
// 'APP' in the rows the database tests insert, otherwise those rows would count as another
// application's.
class Structure : public ISecurityStructure {
public:
    QString applicationID() const override { return QStringLiteral("APP"); }
    bool isSystemTable(const QString& t) const override { return t.startsWith(QLatin1String("SYS_"), Qt::CaseInsensitive); }
    bool getTableAndFieldNameFromField(const TField& f, QString& t, QString& n) const override
    {
        // An origin without a dot names no table; the answer is false and t and n keep their old
        // values.
        if (!f.Origin.contains(QLatin1Char('.')))
            return false;
        t = f.Origin.section(QLatin1Char('.'), 0, 0);
        // Takes the second section and nothing after it, so "T.F" gives T and F.
        n = f.Origin.section(QLatin1Char('.'), 1, 1);
        return true;
    }
};

// "T/F=READ,EDIT" paths: a table right "T=READ", a field right "T/F=EDIT",
// a restriction "T/F:RT=1" or "T/F:R=text".
TGContainerPtr dbRights(const QString& outline)
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    for (const QString& part : outline.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The path ends at the first "=" or ":", whichever comes first: "T/F:RT=1" gives "T/F" and
        // "T=READ,EDIT" gives "T".
        const QString path = part.section(QRegularExpression(QStringLiteral("[=:]")), 0, 0);
        const QStringList names = path.split(QLatin1Char('/'));
        TGConfigurationContainer* node = cc.get();
        // Nodes that exist are reused, so several parts can describe one field: "T=READ T/F:R=B"
        // ends with one node T that holds the right and a child F that holds the restriction.
        for (const QString& n : names) {
            if (!node->currentFindElement(n))
                node->currentAddItem(n, TGConfigurationContainer::Create());
            node = node->currentFindElement(n);
        }
        if (part.contains(QLatin1Char('='))) {
            // Everything after the first "=" is the value, further "=" signs included. A value
            // cannot hold a space, because spaces already separate the parts.
            const QString what = part.section(QLatin1Char('='), 1);
            // The three forms end as different items of the same node: a number in __RT__, a text
            // in __RESTRICTION__, or one True flag per listed right, so "READ,EDIT" sets __READ__
            // and __EDIT__.
            if (part.contains(QLatin1String(":RT=")))
                node->currentSetInteger(QStringLiteral("__RT__"), what.toInt(), true);
            else if (part.contains(QLatin1String(":R=")))
                node->currentSetString(QStringLiteral("__RESTRICTION__"), what, true);
            else
                for (const QString& r : what.split(QLatin1Char(',')))
                    node->currentSetBoolean(QStringLiteral("__") + r + QStringLiteral("__"), true, true);
        }
    }
    return cc;
}

// A menu tree from "File(a,-,b),Help(h)": a name with brackets is a sub-menu,
// "-" a separator; each item is named for the rights by its text.
void buildMenu(QWidget* parent, const QString& outline, QList<QAction*>& all)
{
    int depth = 0, start = 0;
    QStringList items;
    // Runs one step past the last character so that the final item is collected by the same branch
    // as those that end with a comma.
    for (int i = 0; i <= outline.size(); ++i) {
        // A comma inside brackets belongs to a sub-menu and must stay with it:
        // "File(a,-,b),Help(h)" splits into "File(a,-,b)" and "Help(h)". The inner commas are
        // split by the recursive call.
        if (i == outline.size() || (outline[i] == QLatin1Char(',') && depth == 0)) {
            // Empty items are dropped, so an empty outline builds an empty menu.
            if (i > start)
                items << outline.mid(start, i - start);
            start = i + 1;
        } else if (outline[i] == QLatin1Char('('))
            ++depth;
        else if (outline[i] == QLatin1Char(')'))
            --depth;
    }
    for (const QString& item : items) {
        const int open = item.indexOf(QLatin1Char('('));
        if (open < 0) {
            auto* a = new QAction(item, parent);
            // Rights to menu items are stored by object name, so the name has to equal the text
            // that the data rows grant.
            a->setObjectName(item);
            if (item == QLatin1String("-"))
                a->setSeparator(true);
            parent->addAction(a);
            all << a;
            continue;
        }
        // A sub-menu is represented by its menuAction(), which is what gets the name, the
        // visibility and the enabled state.
        auto* sub = new QMenu(item.left(open), parent);
        sub->menuAction()->setObjectName(item.left(open));
        parent->addAction(sub->menuAction());
        // The sub-menu's action goes in before its children, so the list runs in reading order;
        // menuItemWalk relies on that for its indexes.
        all << sub->menuAction();
        // Cuts out what lies between the outer brackets: "File(a,b)" has 9 characters with the
        // bracket at 4, so 3 characters from position 5 give "a,b".
        buildMenu(sub, item.mid(open + 1, item.size() - open - 2), all);
    }
}

// The visible items in the same notation.
QString visibleMenu(const QWidget* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions()) {
        // A hidden sub-menu is skipped with its whole content, while a visible one without visible
        // items would come out as "File()". An expected text without "File" therefore proves that
        // the sub-menu itself was hidden.
        if (!a->isVisible())
            continue;
        out << (a->menu() ? a->text() + QLatin1Char('(') + visibleMenu(a->menu()) + QLatin1Char(')')
                          : a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out.join(QLatin1Char(','));
}

// Hidden on purpose; a control of a window never shown is not.
bool hidden(const QWidget* w)
{
    // isHidden() alone is also true for a top-level widget that has not been shown yet, such as
    // the grid of GridOverT. The attribute is set once something calls show() or hide(), so both
    // together mean an explicit hide.
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// A table T with the fields F, G and H over a grid, the grid's state read
// back as "F:rw,G:ro grid:rw shown".
struct GridOverT {
    // The connection is borrowed and has to outlive this object. The query is opened before the
    // grid is attached, so the grid has its columns by the time the constructor ends.
    explicit GridOverT(TADOConnection* c, const QString& sql = QStringLiteral("select F, G, H from T"))
    {
        q.setConnection(c);
        q.SQL().Add(sql);
        q.Open();
        source.setDataSet(&q);
        grid.setDataSource(&source);
    }
    QString state() const
    {
        // Columns appear in grid order and a removed column is simply missing. With none left the
        // text starts with a space, as in " grid:ro hidden".
        QStringList columns;
        for (int i = 0; i < grid.Columns().Count(); ++i)
            columns << grid.Columns()[i]->FieldName() + (grid.Columns()[i]->ReadOnly() ? ":ro" : ":rw");
        return columns.join(QLatin1Char(',')) + (grid.ReadOnly() ? " grid:ro" : " grid:rw")
            + (hidden(&grid) ? " hidden" : " shown");
    }
    // The order matters on destruction: the grid goes first, then the source it shows, then the
    // query behind both.
    TADOQuery q;
    TDataSource source;
    TDBGrid grid;
};

} // namespace

// QTest runs the private slots without parameters; a slot named with _data supplies the rows for
// the slot it is named after. openDb, tableT and usersDb stand among the slots too, but they take
// a parameter and return a value, so they are not run as tests.
class TestSecurity : public QObject {
    Q_OBJECT

    Structure m_structure;

    // A fresh root, used for the parts of a merge that a test does not look at and for targets
    // that start without any rights.
    static TGContainerPtr empty() { return TGConfigurationContainer::Create(); }

private slots:
    // Pins the state before anything is loaded. No connection is needed for that, and the first
    // and last entries fix the order of the built-in custom rights as well as their number.
    void initialState()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        QVERIFY(s.firstLogin);
        QCOMPARE(s.typeOfSecurity, stNoSecurity);
        QCOMPARE(s.userName, QStringLiteral("¤"));
        QVERIFY(!s.admin);
        QCOMPARE(int(s.customRightList.size()), 12);
        QCOMPARE(s.customRightList.front()->name, QStringLiteral("Publish_Filters"));
        QCOMPARE(s.customRightList.front()->title, QStringLiteral("Zveřejňovat filtry"));
        QCOMPARE(s.customRightList.back()->name, QStringLiteral("Edit_scripts"));
        QCOMPARE(s.customRightList.back()->title, QStringLiteral("Editovat skripty"));
    }

    void customRight_data()
    {
        // The type is the number of a TSecuritType: as the row names say, 0 is no security, 1 a
        // password and 2 users with rights. Under 0 and 1 the stored rights do not matter.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("stored"); // item name set True
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no security opens all") << 0 << false << QString() << "Edit_scripts" << true;
        QTest::newRow("password opens all") << 1 << false << QString() << "Edit_scripts" << true;
        QTest::newRow("users: not granted") << 2 << false << QString() << "Edit_scripts" << false;
        QTest::newRow("users: admin") << 2 << true << QString() << "Edit_scripts" << true;
        QTest::newRow("users: by name") << 2 << false << "Edit_scripts" << "Edit_scripts" << true;
        // A right may also be stored under its title, so "Editovat skripty" grants what is asked
        // as "Edit_scripts".
        QTest::newRow("users: by title (older data)") << 2 << false << "Editovat skripty" << "Edit_scripts" << true;
        QTest::newRow("users: other right") << 2 << false << "Publish_Filters" << "Edit_scripts" << false;
    }
    void customRight()
    {
        QFETCH(int, type);
        QFETCH(bool, admin);
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, expected);
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = TSecuritType(type);
        s.admin = admin;
        // An empty name stands for a user without any stored right; nothing is written then.
        if (!stored.isEmpty())
            s.customRightsCCF->currentSetBoolean(stored, true, true);
        QCOMPARE(s.getCustomRight(asked), expected);
    }

    void customRightErrors()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        // Neither the administrator flag nor the initial stNoSecurity helps with an unknown name:
        // the name is checked against customRightList before any right is granted.
        s.admin = true;
        try {
            s.getCustomRight(QStringLiteral("edit_scripts")); // names compare exactly
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Právo se jménem: \"edit_scripts\" není v aplikaci definováno!"));
        }
        // Adding the right makes its name known, and the administrator then gets it without a
        // stored flag.
        s.addCustomRight(QStringLiteral("Touch"), QStringLiteral("Dotykový terminál"));
        QVERIFY(s.getCustomRight(QStringLiteral("Touch")));
        // With an empty list the answer changes from an error to a plain refusal, even for the
        // administrator.
        s.customRightList.clear();
        QVERIFY(!s.getCustomRight(QStringLiteral("Touch")));
    }

    void mergeFieldRestrictions_data()
    {
        // The type in __RT__ decides how a group's restriction meets the user's own: 0 joins the
        // texts, 1 keeps the user's text, 2 means no restriction.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("rt");
        QTest::addColumn<QString>("restriction");
        // Groups are merged one after another into the same target: A becomes "A;B" after the
        // first and "A;B;C" after the second.
        QTest::newRow("0 joins A;B;C") << "T/F:R=A" << QStringList { "T/F:R=B", "T/F:R=C" } << 0 << "A;B;C";
        QTest::newRow("empty user takes the group's") << "" << QStringList { "T/F:R=B" } << 0 << "B";
        // One group of type 2 is enough to lift the restriction. The text is emptied and the 2 is
        // kept, which is what stops a later group from restricting again, as the next row shows.
        QTest::newRow("group 2 lifts") << "T/F:R=A" << QStringList { "T/F:RT=2" } << 2 << "";
        QTest::newRow("group 2 then restriction") << "T/F:R=A" << QStringList { "T/F:RT=2", "T/F:R=C" } << 2 << "";
        // Type 1 shields the user's text from both kinds of group: B is not joined to it and the 2
        // does not lift it.
        QTest::newRow("user 1 keeps own") << "T/F:RT=1 T/F:R=A" << QStringList { "T/F:R=B", "T/F:RT=2" } << 1 << "A";
        QTest::newRow("user 2 no restriction") << "T/F:RT=2" << QStringList { "T/F:R=B" } << 2 << "";
    }
    void mergeFieldRestrictions()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, groups);
        QFETCH(int, rt);
        QFETCH(QString, restriction);
        // These targets live outside the loop, so each group is merged on top of the result of
        // those before it.
        TGContainerPtr target = dbRights(user), c = empty(), m = empty(), r = empty();
        for (const QString& g : groups) {
            TGContainerPtr gdb = dbRights(g), e1 = empty(), e2 = empty(), e3 = empty();
            // The first four containers are the group's custom, menu, database and report rights,
            // the last four are the targets in the same order. The targets are changed in place.
            TSecurity::mergeGroupRights(e1.get(), e2.get(), gdb.get(), e3.get(), c.get(), m.get(), target.get(), r.get());
        }
        const TGConfigurationContainer* f = target->currentFindElement(QStringLiteral("T"))->currentFindElement(QStringLiteral("F"));
        QVERIFY(f);
        // The defaults match a node without these items, so an item that was never written reads
        // as type 0 with an empty text.
        QCOMPARE(f->currentGetIntegerDefault(QStringLiteral("__RT__"), 0), rt);
        QCOMPARE(f->currentGetStringDefault(QStringLiteral("__RESTRICTION__"), QString()), restriction);
    }

    // Rights after merging the groups into the user's own; columns give the
    // checks' answers for table T, field F.
    void tableAndFieldRights_data()
    {
        // Each digit answers one check, in the order in which the test asks them. The last two
        // combine the table with the field, while digits five and six look at the field alone.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected"); // read edit insert delete fieldRead fieldEdit tfRead tfEdit
        QTest::newRow("nothing") << "" << "" << "T" << false << "00000000";
        QTest::newRow("admin") << "" << "" << "T" << true << "11111111";
        // A system table is open to everybody without any stored right. The tighter rule for user
        // and group columns lies in the adjusting methods, see protectedUserColumns.
        QTest::newRow("system table") << "" << "" << "SYS_USR" << false << "11111111";
        // The user's EDIT and the group's READ add up to both. The field digits stay 0, because a
        // right to the table says nothing about its fields.
        QTest::newRow("group never revokes") << "T=EDIT" << "T=READ" << "T" << false << "11000000";
        QTest::newRow("group grants") << "" << "T=READ,DELETE T/F=READ" << "T" << false << "10011010";
        // For the combined edit answer either EDIT or INSERT on the table will do, so INSERT
        // together with EDIT on the field gives 1 in the last digit although the table's own edit
        // digit is 0.
        QTest::newRow("insert alone edits field") << "T=INSERT T/F=EDIT" << "" << "T" << false << "00100101";
        // The field rights count by themselves in digits five and six, but without a table right
        // both combined answers are 0.
        QTest::newRow("field edit without table right") << "T/F=READ,EDIT" << "" << "T" << false << "00001100";
        QTest::newRow("other table") << "U=READ,EDIT U/F=READ" << "" << "T" << false << "00000000";
    }
    void tableAndFieldRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, table);
        QFETCH(bool, admin);
        QFETCH(QString, expected);
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.admin = admin;
        dbRights(user)->currentCopyTo(s.DBRightsCCF.get(), true);
        // The group is merged straight into the containers of s, so the checks below see the
        // user's rights and the group's as one.
        TGContainerPtr g = dbRights(group), e1 = empty(), e2 = empty(), e3 = empty();
        TSecurity::mergeGroupRights(e1.get(), e2.get(), g.get(), e3.get(), s.customRightsCCF.get(),
            s.menuRightsCCF.get(), s.DBRightsCCF.get(), s.RMRightsCCF.get());
        const QString f = QStringLiteral("F");
        QString got;
        // The order of the calls is the order of the digits in the expected column; changing one
        // means changing both.
        for (bool b : { s.getRightTableRead(table), s.getRightTableEdit(table), s.getRightTableInsert(table),
                 s.getRightTableDelete(table), s.getRightFieldRead(table, f), s.getRightFieldEdit(table, f),
                 s.getRightTableFieldRead(table, f), s.getRightTableFieldEdit(table, f) })
            got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, expected);
    }

    void customMenuAndReportMerge()
    {
        TGContainerPtr c = empty(), m = empty(), db = empty(), rm = empty();
        c->currentSetBoolean(QStringLiteral("Edit_scripts"), true, true);
        TGContainerPtr gc = empty(), gm = empty(), gdb = empty(), grm = empty();
        // A False in the group must not take away the True the user already has.
        gc->currentSetBoolean(QStringLiteral("Edit_scripts"), false, true);
        gc->currentSetBoolean(QStringLiteral("Publish_Filters"), true, true);
        gm->currentSetBoolean(QStringLiteral("miFile"), true, true);
        gm->currentSetBoolean(QStringLiteral("miEdit"), false, true);
        // setContext chooses the node that the setBoolean calls after it write to. A category
        // carries its own Visible flag, and the flags of its reports lie one level deeper in
        // ReportRightList.
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Sales"), true);
        grm->setBoolean(QStringLiteral("Visible"), true, true);
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Sales\\ReportRightList"), true);
        grm->setBoolean(QStringLiteral("Daily"), true, true);
        grm->setBoolean(QStringLiteral("Weekly"), false, true);
        // Stock gets a report but no Visible flag, which tells the category check and the report
        // check apart.
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Stock\\ReportRightList"), true);
        grm->setBoolean(QStringLiteral("Items"), true, true);
        TSecurity::mergeGroupRights(gc.get(), gm.get(), gdb.get(), grm.get(), c.get(), m.get(), db.get(), rm.get());

        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        // Under the initial stNoSecurity getCustomRight grants everything, and the merged flags
        // would not be tested.
        s.typeOfSecurity = stSecurityByUsersAndRights;
        c->currentCopyTo(s.customRightsCCF.get(), true);
        rm->currentCopyTo(s.RMRightsCCF.get(), true);
        QVERIFY(s.getCustomRight(QStringLiteral("Edit_scripts")));
        QVERIFY(s.getCustomRight(QStringLiteral("Publish_Filters")));
        QVERIFY(m->currentGetBooleanDefault(QStringLiteral("miFile"), false));
        QVERIFY(!m->currentFindElement(QStringLiteral("miEdit"))); // False is never copied
        QVERIFY(s.getRightToCategory(3, QStringLiteral("Sales")));
        QVERIFY(!s.getRightToCategory(3, QStringLiteral("Stock")));
        // The number is part of the key: the same category name under 4 has no rights.
        QVERIFY(!s.getRightToCategory(4, QStringLiteral("Sales")));
        QVERIFY(s.getRightToReport(3, QStringLiteral("Sales"), QStringLiteral("Daily")));
        QVERIFY(!s.getRightToReport(3, QStringLiteral("Sales"), QStringLiteral("Weekly")));
        QVERIFY(s.getRightToReport(3, QStringLiteral("Stock"), QStringLiteral("Items"))); // without the category right
        // An unknown category is a refusal, not an error.
        QVERIFY(!s.getRightToReport(3, QStringLiteral("None"), QStringLiteral("Items")));
    }

    // ---- on a database

    std::unique_ptr<TADOConnection> openDb(QTemporaryDir& dir, bool withVar)
    {
        // Returns an open connection to a new file in dir. The callers declare dir before the
        // connection, so the connection is closed before the directory is removed.
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("s.db")));
        c->Open();
        // Without SYS_VAR the database has nowhere to keep the type of security, which is a case
        // of its own in the tests below.
        if (withVar)
            c->Execute(QStringLiteral("CREATE TABLE SYS_VAR (applicationID CHAR(20) NOT NULL, Name CHAR(25) NOT NULL, "
                                      "Val CHAR(100) NOT NULL, PRIMARY KEY (applicationID, Name))"));
        c->Execute(QStringLiteral("CREATE TABLE SYS_USR (applicationID CHAR(20) NOT NULL, UserName CHAR(25) NOT NULL, "
                                  "UserSettingCCF BLOB, PRIMARY KEY (applicationID, UserName))"));
        c->Execute(QStringLiteral("CREATE TABLE SYS_GRP (applicationID CHAR(20) NOT NULL, GroupName CHAR(25) NOT NULL, "
                                  "CustomRightsCCF BLOB, MenuRightsCCF BLOB, DBRightsCCF BLOB, RMRightsCCF BLOB, "
                                  "PRIMARY KEY (applicationID, GroupName))"));
        c->Execute(QStringLiteral("CREATE TABLE SYS_GRPM (applicationID CHAR(20) NOT NULL, GroupName CHAR(25) NOT NULL, "
                                  "UserName CHAR(25) NOT NULL)"));
        return c;
    }

    void typeOfSecurity_data()
    {
        QTest::addColumn<QStringList>("vars"); // name=value
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("current");
        QTest::newRow("none") << QStringList {} << 0 << false;
        QTest::newRow("ST 2") << QStringList { "ST=2" } << 2 << false;
        // A usable ST wins over SecurityType. With ST=0 or a text that is no number, the next rows
        // fall back to SecurityType.
        QTest::newRow("ST 1") << QStringList { "ST=1", "SecurityType=2" } << 1 << false;
        QTest::newRow("older SecurityType") << QStringList { "ST=0", "SecurityType=2" } << 2 << false;
        QTest::newRow("ST not a number") << QStringList { "ST=x", "SecurityType=1" } << 1 << false;
        // A variable of another application does not count, so the type stays 0.
        QTest::newRow("other application") << QStringList { "OTHER:ST=2" } << 0 << false;
        QTest::newRow("current user") << QStringList { "ST=2", "UseCurrentSystemUser=1" } << 2 << true;
        // The value 1 switches the flag on; 2 leaves it off, so this is not a test for any
        // non-zero number.
        QTest::newRow("current user 2") << QStringList { "ST=2", "UseCurrentSystemUser=2" } << 2 << false;
    }
    void typeOfSecurity()
    {
        QFETCH(QStringList, vars);
        QFETCH(int, type);
        QFETCH(bool, current);
        QTemporaryDir dir;
        auto c = openDb(dir, true);
        // The loop takes a copy because the application prefix is cut off below: "OTHER:ST=2"
        // becomes the application OTHER, the name ST and the value 2.
        for (QString v : vars) {
            QString app = QStringLiteral("APP");
            if (v.contains(QLatin1Char(':'))) {
                app = v.section(QLatin1Char(':'), 0, 0);
                v = v.section(QLatin1Char(':'), 1);
            }
            c->Execute(QStringLiteral("insert into SYS_VAR values (?, ?, ?)"),
                { app, v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1) });
        }
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.loadTypeOfSecurity();
        // Reading ST does not depend on a user being set; the application ID from m_structure
        // selects the rows.
        QCOMPARE(int(s.typeOfSecurity), type);
        QCOMPARE(s.useCurrentSystemUser, current);
    }

    void typeOfSecurityWithoutVariables()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, false);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        // Starts from the strictest type, so that the comparison proves the load put it back to
        // stNoSecurity and did not just leave the initial value.
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.loadTypeOfSecurity();
        QCOMPARE(s.typeOfSecurity, stNoSecurity);
    }

    void typeOfSecurityFailedRead()
    {
        QTemporaryDir dir;
        // The usual SYS_VAR is left out so that one with the wrong columns can take its place. The
        // table exists but cannot be read, which must not be taken for a missing table.
        auto c = openDb(dir, false);
        c->Execute(QStringLiteral("CREATE TABLE SYS_VAR (applicationID CHAR(20), Other CHAR(20))"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        // The exception is noted and not checked in the handler, because the state left behind
        // after it matters as well. The object began with stNoSecurity, so the stricter type below
        // was set by the failed load.
        bool raised = false;
        try {
            s.loadTypeOfSecurity();
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
        // A caller that goes on regardless still finds no open door.
        QCOMPARE(s.typeOfSecurity, stSecurityByUsersAndRights);
    }

    void typeOfSecurityEmptyDatabase()
    {
        QTemporaryDir dir;
        // Unlike openDb this creates no table at all, so the load has to cope without any of the
        // system tables.
        TADOConnection c;
        c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("e.db")));
        c.Open();
        TGConfigurationContainer settings;
        TSecurity s(&c, &m_structure, &settings);
        s.loadTypeOfSecurity();
        QCOMPARE(s.typeOfSecurity, stNoSecurity);
        QVERIFY(!s.useCurrentSystemUser);
    }

    void userSettings()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, true);
        // The row has to exist first, with no settings in it; the stored settings then go into
        // that row.
        c->Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('APP', 'NOVAK')"));
        c->Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('OTHER', 'DVORAK')"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        // The name differs in case from the stored 'NOVAK'; both storing and loading have to find
        // the row all the same.
        s.userName = QStringLiteral("novak");
        settings.currentSetString(QStringLiteral("Grid"), QStringLiteral("wide"), true);
        s.storeUserSettingCCFToDatabase();
        // Changes the settings in memory after storing, so that "wide" can only have come back
        // from the database.
        settings.currentSetString(QStringLiteral("Grid"), QStringLiteral("changed"), true);
        s.loadUserSettingCCFFromDatabase();
        QCOMPARE(settings.currentGetStringDefault(QStringLiteral("Grid"), QString()), QStringLiteral("wide"));

        const QString missing = QStringLiteral("Chyba v metodě TSecurity.loadUserSettingCCFFromDatabase !\r\n"
                                               "Název uživatele nastavený v instanční proměnné UserName v tabulce uživatelů neexistuje!");
        // DVORAK exists, but under another application, and NOBODY does not exist at all. Both
        // have to end in the same error.
        for (const QString& user : { QStringLiteral("DVORAK"), QStringLiteral("NOBODY") }) {
            s.userName = user;
            try {
                s.loadUserSettingCCFFromDatabase();
                QFAIL("no error");
            } catch (const TSecurityException& e) {
                QCOMPARE(e.Message(), missing);
            }
            // A failed load leaves the settings empty, so those of the user loaded before are not
            // carried over to the next one.
            QCOMPARE(settings.currentCount(), 0);
        }
        // Storing without a user name is refused with an error of its own, different from that for
        // an unknown user.
        s.userName.clear();
        try {
            s.storeUserSettingCCFToDatabase();
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TSecurity.storeUserSettingCCFToDatabase !\r\n"
                                                 "V instanční proměnné UserName není nastaven název uživetele!"));
        }
    }

    void groupsRightsOfUser()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, true);
        // Writes one group with its four rights containers saved as bytes. The values follow the
        // column order of SYS_GRP: custom, menu, database and report rights.
        auto group = [&](const QString& app, const QString& name, const QString& db, const QString& custom) {
            TGContainerPtr cc = empty(), m = empty(), rm = empty();
            if (!custom.isEmpty())
                cc->currentSetBoolean(custom, true, true);
            c->Execute(QStringLiteral("insert into SYS_GRP values (?, ?, ?, ?, ?, ?)"),
                { app, name, cc->saveToBytes(), m->saveToBytes(), dbRights(db)->saveToBytes(), rm->saveToBytes() });
        };
        // Each group grants a different table right, so a right that turns up below shows which
        // group it came from.
        group(QStringLiteral("APP"), QStringLiteral("A"), QStringLiteral("T=READ T/F:R=B"), QStringLiteral("Edit_scripts"));
        group(QStringLiteral("APP"), QStringLiteral("B"), QStringLiteral("T=EDIT"), QString());
        group(QStringLiteral("APP"), QStringLiteral("C"), QStringLiteral("T=DELETE"), QString());
        group(QStringLiteral("OTHER"), QStringLiteral("A"), QStringLiteral("T=INSERT"), QString());
        // NOVAK belongs to A and B here and to A of another application; C belongs to somebody
        // else. READ and EDIT must arrive, DELETE from C and INSERT from the other application
        // must not.
        c->Execute(QStringLiteral("insert into SYS_GRPM values ('APP', 'A', 'NOVAK'), ('APP', 'B', 'NOVAK'), "
                                  "('APP', 'C', 'DVORAK'), ('OTHER', 'A', 'NOVAK')"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        // The user's own restriction is in place before the groups are loaded, so it comes first
        // in the joined text "A;B".
        dbRights(QStringLiteral("T/F:R=A"))->currentCopyTo(s.DBRightsCCF.get(), true);
        QList<bool> cursor;
        // The hook notes each switch of the wait cursor. It holds a reference to the local list,
        // so it must not stay installed after this test.
        SetWaitCursorHook([&cursor](bool hourglass) { cursor << hourglass; });
        s.loadGroupsRightsOfUser(QStringLiteral("NOVAK"), s.customRightsCCF.get(), s.menuRightsCCF.get(),
            s.DBRightsCCF.get(), s.RMRightsCCF.get());
        s.userName = QStringLiteral("NOBODY");
        // The failing load is here for the cursor: the second true and false in the list show that
        // it is switched back even when the method leaves by an exception.
        QVERIFY_THROWS_EXCEPTION(TSecurityException, s.loadUserSettingCCFFromDatabase());
        // Taken away before the comparisons, since a failed one leaves the function at once.
        SetWaitCursorHook(nullptr);
        QCOMPARE(cursor, (QList<bool> { true, false, true, false }));
        QCOMPARE(WaitCounter(), 0);
        QVERIFY(s.getRightTableRead(QStringLiteral("T")));
        QVERIFY(s.getRightTableEdit(QStringLiteral("T")));
        QVERIFY(!s.getRightTableDelete(QStringLiteral("T")));
        QVERIFY(!s.getRightTableInsert(QStringLiteral("T")));
        QVERIFY(s.getCustomRight(QStringLiteral("Edit_scripts")));
        // Container paths use a backslash, unlike the slash in the outlines of dbRights.
        s.DBRightsCCF->setContext(QStringLiteral("T\\F"), false);
        QCOMPARE(s.DBRightsCCF->getStringDefault(QStringLiteral("__RESTRICTION__"), QString()), QStringLiteral("A;B"));
    }

    void datasetFieldRights()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, true);
        c->Execute(QStringLiteral("CREATE TABLE T (F INTEGER, G INTEGER)"));
        TADOQuery q;
        q.setConnection(c.get());
        q.SQL().Add(QStringLiteral("select F, G from T"));
        q.Open();
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        // typeOfSecurity keeps its initial stNoSecurity and some checks below still refuse: unlike
        // getCustomRight, the table and field checks go by the container and the administrator
        // flag.
        dbRights(QStringLiteral("T=READ,INSERT T/F=READ,EDIT T/G=READ"))->currentCopyTo(s.DBRightsCCF.get(), true);
        TField& f = q.FieldByName(QStringLiteral("F"));
        TField& g = q.FieldByName(QStringLiteral("G"));
        // The origin is what Structure splits into table and field; it is set by hand so that the
        // test does not depend on what the query reports.
        f.Origin = QStringLiteral("T.F");
        g.Origin = QStringLiteral("T.G");
        QVERIFY(s.getRightTFieldRead(&f));
        // F may be edited although the table has no EDIT, because INSERT on the table is enough
        // together with EDIT on the field.
        QVERIFY(s.getRightTFieldEdit(&f));
        QVERIFY(s.getRightTFieldRead(&g));
        QVERIFY(!s.getRightTFieldEdit(&g));
        QVERIFY(s.getRightDataSetRead(q));
        // For the whole data set the two rights are kept apart: INSERT on T allows inserting and
        // does not stand in for the missing EDIT.
        QVERIFY(!s.getRightDataSetEdit(q));
        QVERIFY(s.getRightDataSetInsert(q));
        g.Origin = QStringLiteral("U.G"); // a table without rights
        QVERIFY(!s.getRightTFieldRead(&g));
        s.admin = true;
        QVERIFY(s.getRightTFieldEdit(&g));
        try {
            // A null field is an error even for the administrator, so the parameter is checked
            // before the shortcut for him.
            s.getRightTFieldEdit(nullptr);
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TSecurity.getRightTFieldEdit !\r\n"
                                                 "Parametr \"field\" nesmí mít hodnotu nil!"));
        }
    }

    void stateContainer()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        // The accented letter checks that the name survives being stored and loaded again.
        s.userName = QStringLiteral("NOVÁK");
        s.password = QStringLiteral("secret");
        s.addCustomRight(QStringLiteral("Touch"), QStringLiteral("Dotyk"));
        s.DBRightsCCF->setContext(QStringLiteral("T"), true);
        s.DBRightsCCF->setBoolean(QStringLiteral("__READ__"), true, true);
        TGConfigurationContainer state;
        // Something left over from earlier use; storing has to clear the container and not write
        // over it.
        state.currentSetString(QStringLiteral("stale"), QStringLiteral("x"), true);
        s.storeToCCF(&state);
        QVERIFY(!state.currentFindElement(QStringLiteral("stale")));
        QVERIFY(!state.currentFindElement(QStringLiteral("password")));
        QByteArray bytes = state.saveToBytes();
        // Looks for the password's text in the saved bytes too, not just for an item of that one
        // name.
        QVERIFY(!bytes.contains("secret"));

        TGConfigurationContainer settings2;
        TSecurity l(nullptr, &m_structure, &settings2);
        // A right the loading object already had must not survive, or the rights of two users
        // would mix.
        l.menuRightsCCF->currentSetBoolean(QStringLiteral("old"), true, true);
        l.loadFromCCF(&state);
        QCOMPARE(l.typeOfSecurity, stSecurityByUsersAndRights);
        QCOMPARE(l.userName, QStringLiteral("NOVÁK"));
        // The password is not part of the state, so the loaded object has none.
        QVERIFY(l.password.isEmpty());
        // The 12 built-in rights and the added one. The stored list replaces the list of the new
        // object; appending to it would give 25.
        QCOMPARE(int(l.customRightList.size()), 13);
        QCOMPARE(l.customRightList.back()->title, QStringLiteral("Dotyk"));
        QVERIFY(!l.menuRightsCCF->currentFindElement(QStringLiteral("old")));
        QVERIFY(l.getRightTableRead(QStringLiteral("T")));
        QVERIFY(!l.getRightTableEdit(QStringLiteral("T")));
    }

    // ---- menus

    void menuWalk_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<QString>("expected");
        // Leading and trailing separators go, and those around the hidden x shrink to one: of
        // "-,a,-,-,x,-,b,-" remains "a,-,b".
        QTest::newRow("separators tidied") << 2 << false << "File(-,a,-,-,x,-,b,-)" << "a,b" << "File(a,-,b)";
        QTest::newRow("separator between hidden items") << 2 << false << "File(a,-,x,-,b)" << "a" << "File(a)";
        // A sub-menu lives by its allowed items. In Tools x is refused and a separator does not
        // count, so the whole sub-menu goes.
        QTest::newRow("sub-menu without allowed items") << 2 << false << "File(a),Tools(x,-,y)" << "a" << "File(a)";
        // One allowed item deep down keeps each sub-menu above it: y keeps Sub, and Sub keeps
        // File.
        QTest::newRow("nested sub-menu keeps parent") << 2 << false << "File(a,Sub(x,y),-,b)" << "y" << "File(Sub(y))";
        QTest::newRow("separator between sub-menus") << 2 << false << "File(S1(x),-,S2(y),-)" << "x,y" << "File(S1(x),-,S2(y))";
        // A separator is named "-", so a right of that name can exist; it still does not keep File
        // visible.
        QTest::newRow("granted separator keeps no parent") << 2 << false << "File(-),g" << "-,g" << "g";
        // A right to the sub-menu itself does not open it while none of its items is granted.
        QTest::newRow("sub-menu granted by name alone") << 2 << false << "File(a),b" << "File" << "";
        QTest::newRow("nothing granted") << 2 << false << "File(a,-,b),c" << "" << "";
        // The administrator sees each item without a stored right, but the separators are tidied
        // for him too.
        QTest::newRow("administrator, still tidied") << 2 << true << "File(-,a,-,-,b)" << "" << "File(a,-,b)";
        // Under password security stored menu rights are not needed and the menu stays whole.
        QTest::newRow("password security") << 1 << false << "File(a,-,b),c" << "" << "File(a,-,b),c";
        QTest::newRow("no security") << 0 << false << "File(a,-,b)" << "" << "File(a,-,b)";
    }
    void menuWalk()
    {
        QFETCH(int, type);
        QFETCH(bool, admin);
        QFETCH(QString, menu);
        QFETCH(QString, granted);
        QFETCH(QString, expected);
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = TSecuritType(type);
        s.admin = admin;
        for (const QString& name : granted.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.menuRightsCCF->currentSetBoolean(name, true, true);
        // Unless a row grants x, it is stored as False, so the walk has to read the value and not
        // just find the name.
        if (!granted.split(QLatin1Char(',')).contains(QLatin1String("x")))
            s.menuRightsCCF->currentSetBoolean(QStringLiteral("x"), false, true); // False grants nothing
        QMenuBar bar;
        QList<QAction*> all;
        buildMenu(&bar, menu, all);
        // With everything disabled beforehand, an enabled item at the end was enabled by the walk.
        for (QAction* a : all)
            a->setEnabled(false); // the walk decides
        // For a whole menu bar the answer is true even in the rows where nothing stays visible.
        QVERIFY(s.adjustMenuAccordingToMenuRights(&bar));
        QCOMPARE(visibleMenu(&bar), expected);
        // Visible and enabled go together for real items. Separators are left out, as their
        // enabled state is not part of the rule.
        for (const QAction* a : all)
            if (!a->isSeparator())
                QCOMPARE(a->isEnabled(), a->isVisible());
    }

    void menuItemWalk()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.menuRightsCCF->currentSetBoolean(QStringLiteral("b"), true, true);
        QMenuBar bar;
        QList<QAction*> all;
        // The list holds File at 0, a at 1, the separator at 2, b at 3, Tools at 4 and x at 5.
        buildMenu(&bar, QStringLiteral("File(a,-,b),Tools(x)"), all);
        all[3]->setVisible(false); // b, hidden by its window
        // Starting from one item the walk stays below it: File is adjusted and Tools keeps its x
        // for now. It also shows b again, since the right decides and not the earlier state.
        QVERIFY(s.adjustMenuAccordingToMenuRights(all[0]));
        QCOMPARE(visibleMenu(&bar), QStringLiteral("File(b),Tools(x)"));
        // For a single item the answer tells whether it stays; Tools has no allowed item, so it is
        // hidden, disabled and reported as false.
        QVERIFY(!s.adjustMenuAccordingToMenuRights(all[4]));
        QVERIFY(!all[4]->isVisible());
        QVERIFY(!all[4]->isEnabled());
        QVERIFY(s.getRightToMenuItem(all[3]));
        QVERIFY(!s.getRightToMenuItem(all[1]));
    }

    // ---- grids and controls

    std::unique_ptr<TADOConnection> tableT(QTemporaryDir& dir)
    {
        // The rows are chosen for restrictionBuilderHook: two have G = 2, two have F = 1, and just
        // one has both.
        auto c = openDb(dir, true);
        c->Execute(QStringLiteral("CREATE TABLE T (F INTEGER, G INTEGER, H INTEGER)"));
        c->Execute(QStringLiteral("insert into T values (1, 2, 3), (3, 2, 1), (1, 5, 0)"));
        return c;
    }

    void gridAdjustment_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("readOnlyGrid");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("result");
        QTest::newRow("administrator unchanged") << true << "" << false << "F:rw,G:rw,H:rw grid:rw shown" << true;
        // Without READ on the table the grid is hidden as a whole and its columns are left as they
        // were.
        QTest::newRow("no table read right") << false << "T/F=READ,EDIT" << false << "F:rw,G:rw,H:rw grid:rw hidden" << false;
        // With READ on the table but on none of the fields each column is removed, and the empty
        // grid is made read-only and hidden.
        QTest::newRow("no readable column") << false << "T=READ,EDIT" << false << " grid:ro hidden" << false;
        // H has no right and is removed, G may be read and is marked read-only, F keeps the grid
        // itself editable.
        QTest::newRow("mixed") << false << "T=READ,EDIT T/F=READ,EDIT T/G=READ" << false << "F:rw,G:ro grid:rw shown" << true;
        // F has EDIT, but the table has neither EDIT nor INSERT, so no column can be edited and
        // the grid becomes read-only too.
        QTest::newRow("no edit right") << false << "T=READ T/F=READ,EDIT T/G=READ T/H=READ" << false
                                       << "F:ro,G:ro,H:ro grid:ro shown" << true;
        QTest::newRow("insert right alone edits") << false << "T=READ,INSERT T/F=READ,EDIT T/G=READ T/H=READ,EDIT" << false
                                                  << "F:rw,G:ro,H:rw grid:rw shown" << true;
        // A grid that was read-only before stays so, and its columns get no mark of their own. The
        // unreadable H is removed all the same.
        QTest::newRow("read-only grid") << false << "T=READ,EDIT T/F=READ T/G=READ" << true << "F:rw,G:rw grid:ro shown" << true;
    }
    void gridAdjustment()
    {
        QFETCH(bool, admin);
        QFETCH(QString, rights);
        QFETCH(bool, readOnlyGrid);
        QFETCH(QString, expected);
        QFETCH(bool, result);
        QTemporaryDir dir;
        auto c = tableT(dir);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.admin = admin;
        dbRights(rights)->currentCopyTo(s.DBRightsCCF.get(), true);
        GridOverT g(c.get());
        // Has to be set before the adjustment, which takes an already read-only grid into account.
        g.grid.setReadOnly(readOnlyGrid);
        QCOMPARE(s.adjustDBGridAccordingToDBRights(&g.grid), result);
        QCOMPARE(g.state(), expected);
        // Removed columns and read-only marks outlast the next open.
        g.q.Close();
        g.q.Open();
        QCOMPARE(g.state(), expected);
    }

    void gridAdjustmentErrors()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        // First a grid without a source, then one whose source has no data set: both are errors
        // with a text of their own, not a silent "no right".
        TDBGrid grid;
        const QString line = QStringLiteral("Chyba v metodě TSecurity.adjustDBGridAccordingToDBRights !\r\n");
        try {
            s.adjustDBGridAccordingToDBRights(&grid);
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), line + QStringLiteral("Parametr \"DBGrid\" nemá nastavenou vlastnost DataSource!"));
        }
        TDataSource source;
        grid.setDataSource(&source);
        try {
            s.adjustDBGridAccordingToDBRights(&grid);
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), line + QStringLiteral("Parametr \"DBGrid\" namá přiřazen DataSet!"));
        }
    }

    void controlAdjustment_data()
    {
        // In the expected text "+" and "-" mean shown and hidden, for the button enabled and
        // disabled; rw and ro give the read-only state. After the bar follows the state of the
        // grid in the same form.
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("expected");
        QTest::newRow("administrator") << true << ""
                                       << "eF+rw eG+rw button+ lG+link tH+ cbH+rw other+ | F:rw,G:rw,H:rw grid:rw shown";
        // G may be read but not edited: its editor becomes read-only, the button inside the editor
        // is disabled and the label belonging to it stops being a link.
        QTest::newRow("field rights") << false << "T=READ,EDIT T/F=READ,EDIT T/G=READ T/H=READ"
                                      << "eF+rw eG+ro button- lG+plain tH+ cbH+ro other+ | F:rw,G:ro,H:ro grid:rw shown";
        // Controls of unreadable fields are hidden, the label of G together with its editor. The
        // plain line edit has no field and is left alone.
        QTest::newRow("unreadable fields") << false << "T=READ,EDIT T/F=READ,EDIT"
                                           << "eF+rw eG-ro button- lG-plain tH- cbH-ro other+ | F:rw grid:rw shown";
        QTest::newRow("no table rights") << false << ""
                                         << "eF-ro eG-ro button- lG-plain tH- cbH-ro other+ | F:rw,G:rw,H:rw grid:rw hidden";
    }
    void controlAdjustment()
    {
        QFETCH(bool, admin);
        QFETCH(QString, rights);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto c = tableT(dir);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.admin = admin;
        dbRights(rights)->currentCopyTo(s.DBRightsCCF.get(), true);

        QWidget form;
        GridOverT g(c.get());
        auto* eF = new TDBEdit(&form);
        auto* eG = new TDBEdit(&form);
        // A child of the editor, standing for a button inside it that has to follow the editor's
        // state.
        auto* button = new QWidget(eG);
        // The label is tied to eG as its buddy and is dressed as a link by hand, with underline,
        // cursor and a handler, so that the test can see whether all of it is undone.
        auto* lG = new QLabel(QStringLiteral("<a href=\"g\">G</a>"), &form);
        lG->setBuddy(eG);
        lG->setCursor(Qt::PointingHandCursor);
        QFont underlined = lG->font();
        underlined.setUnderline(true);
        lG->setFont(underlined);
        int clicks = 0;
        QObject::connect(lG, &QLabel::linkActivated, lG, [&clicks] { ++clicks; });
        auto* tH = new TDBText(&form);
        auto* panel = new QWidget(&form);
        auto* cbH = new TDBCheckBox(panel);
        auto* other = new QLineEdit(panel);
        // Puts the grid two levels below the form, so the adjustment has to go through the panel,
        // which is no data control itself.
        g.grid.setParent(panel);
        for (TDBControl* dc : std::initializer_list<TDBControl*> { eF, eG, tH, cbH })
            dc->setDataSource(&g.source);
        eF->setDataField(QStringLiteral("F"));
        eG->setDataField(QStringLiteral("G"));
        tH->setDataField(QStringLiteral("H"));
        cbH->setDataField(QStringLiteral("H"));

        bool editable = false;
        // For the form as a whole both answers are true in each row, even the one without any
        // table right; the effect shows on the single controls.
        QVERIFY(s.adjustControlAccordingToDBRights(&form, editable));
        QVERIFY(editable);
        auto vis = [](const QWidget* w) { return hidden(w) ? QStringLiteral("-") : QStringLiteral("+"); };
        auto ro = [](const TDBControl* d) { return d->ReadOnly() ? QStringLiteral("ro") : QStringLiteral("rw"); };
        const bool link = lG->font().underline() && lG->cursor().shape() == Qt::PointingHandCursor;
        // Sent after the adjustment to find out whether a click still reaches the handler.
        Q_EMIT lG->linkActivated(QStringLiteral("g"));
        const QString got = QStringLiteral("eF") + vis(eF) + ro(eF) + QStringLiteral(" eG") + vis(eG) + ro(eG)
            + QStringLiteral(" button") + (button->isEnabled() ? "+" : "-") + QStringLiteral(" lG") + vis(lG)
            + (link && clicks == 1 ? "link" : !link && clicks == 0 ? "plain" : "half") + QStringLiteral(" tH") + vis(tH)
            + QStringLiteral(" cbH") + vis(cbH) + ro(cbH) + QStringLiteral(" other") + vis(other) + QStringLiteral(" | ")
            + g.state();
        QCOMPARE(got, expected);

        // Starts as true so that a read-only editor has to overwrite it. For a single control the
        // two answers mean visible and editable, here on a control that was adjusted once already.
        bool e = true;
        QCOMPARE(s.adjustControlAccordingToDBRights(eG, e), !hidden(eG));
        QCOMPARE(e, !eG->ReadOnly());
        // The grid is a member of g and not a heap object, so it must not be left to a parent that
        // deletes its children.
        g.grid.setParent(nullptr);
    }

    // Generic grids over the user and group tables: the rights checks give
    // everybody everything on system tables, yet nobody but the
    // administrator may change who is administrator or what rights he has.
    std::unique_ptr<TADOConnection> usersDb(QTemporaryDir& dir)
    {
        // A database of its own, because SYS_USR needs the columns that openDb leaves out: the
        // administrator flag, the password and the containers with the rights.
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("u.db")));
        c->Open();
        c->Execute(QStringLiteral("CREATE TABLE SYS_USR (applicationID CHAR(20) NOT NULL, UserName CHAR(25) NOT NULL, "
                                  "GActive SMALLINT, Passwd BLOB, PasswdChangeTimeStamp TIMESTAMP, GAdmin SMALLINT, "
                                  "ADAuthentication SMALLINT, UserSettingCCF BLOB, CustomRightsCCF BLOB, MenuRightsCCF BLOB, "
                                  "DBRightsCCF BLOB, RMRightsCCF BLOB, FirstName CHAR(25), PRIMARY KEY (applicationID, UserName))"));
        c->Execute(QStringLiteral("CREATE TABLE SYS_GRP (applicationID CHAR(20) NOT NULL, GroupName CHAR(25) NOT NULL, "
                                  "CustomRightsCCF BLOB, MenuRightsCCF BLOB, DBRightsCCF BLOB, RMRightsCCF BLOB, "
                                  "GComment CHAR(100), PRIMARY KEY (applicationID, GroupName))"));
        c->Execute(QStringLiteral("CREATE TABLE SYS_GRPM (applicationID CHAR(20) NOT NULL, GroupName CHAR(25) NOT NULL, "
                                  "UserName CHAR(25) NOT NULL, PRIMARY KEY (applicationID, GroupName, UserName))"));
        c->Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName, GAdmin) values ('APP', 'NOVAK', 0)"));
        c->Execute(QStringLiteral("insert into SYS_GRP (applicationID, GroupName) values ('APP', 'KUCHYNE')"));
        c->Execute(QStringLiteral("insert into SYS_GRPM values ('APP', 'KUCHYNE', 'NOVAK')"));
        return c;
    }

    void protectedUserColumns_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Password, administrator flag, activity, kind of authentication and the four rights
        // containers are closed; the user's settings and name stay open, and so the grid stays
        // editable.
        QTest::newRow("users") << false << "select * from SYS_USR"
                               << "applicationID:rw,UserName:rw,GActive:ro,Passwd:ro,PasswdChangeTimeStamp:rw,GAdmin:ro,"
                                  "ADAuthentication:ro,UserSettingCCF:rw,CustomRightsCCF:ro,MenuRightsCCF:ro,"
                                  "DBRightsCCF:ro,RMRightsCCF:ro,FirstName:rw grid:rw shown";
        QTest::newRow("users, administrator") << true << "select UserName, GAdmin, DBRightsCCF from SYS_USR"
                                              << "UserName:rw,GAdmin:rw,DBRightsCCF:rw grid:rw shown";
        QTest::newRow("groups") << false << "select * from SYS_GRP"
                                << "applicationID:rw,GroupName:rw,CustomRightsCCF:ro,MenuRightsCCF:ro,DBRightsCCF:ro,"
                                   "RMRightsCCF:ro,GComment:rw grid:rw shown";
        // A membership brings the rights of the group with it, so each column is closed and the
        // grid becomes read-only as a result.
        QTest::newRow("memberships") << false << "select * from SYS_GRPM"
                                     << "applicationID:ro,GroupName:ro,UserName:ro grid:ro shown";
        // Neither the table name nor the column name may depend on case.
        QTest::newRow("names in other case") << false << "select UserName, GAdmin as gadmin from sys_usr"
                                             << "UserName:rw,gadmin:ro grid:rw shown";
        // Renaming does not get round the rule: Flag is judged as GAdmin of SYS_USR, the column it
        // comes from.
        QTest::newRow("joined and renamed") << false
                                            << "select G.GroupName, U.GAdmin as Flag from SYS_GRP G, SYS_USR U"
                                            << "GroupName:rw,Flag:ro grid:rw shown";
        // GroupName is closed here and open in the row above: it comes from the memberships here
        // and from the groups there.
        QTest::newRow("memberships joined") << false
                                            << "select U.FirstName, M.GroupName from SYS_USR U, SYS_GRPM M"
                                            << "FirstName:rw,GroupName:ro grid:rw shown";
    }
    void protectedUserColumns()
    {
        QFETCH(bool, admin);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto c = usersDb(dir);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.admin = admin;
        // The general check still says yes, so the read-only marks below come from the adjustment
        // and not from a missing right.
        QVERIFY(s.getRightTableFieldEdit(QStringLiteral("SYS_USR"), QStringLiteral("GAdmin")));
        GridOverT g(c.get(), sql);
        QVERIFY(s.adjustDBGridAccordingToDBRights(&g.grid));
        QCOMPARE(g.state(), expected);
    }

    void protectedUserControls()
    {
        QTemporaryDir dir;
        auto c = usersDb(dir);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        GridOverT g(c.get(), QStringLiteral("select * from SYS_USR"));
        QWidget form;
        auto* admin = new TDBCheckBox(&form);
        auto* name = new TDBEdit(&form);
        admin->setDataSource(&g.source);
        admin->setDataField(QStringLiteral("GAdmin"));
        name->setDataSource(&g.source);
        name->setDataField(QStringLiteral("FirstName"));
        bool editable = false;
        // True says that the check box stays visible; editable tells separately that it may not be
        // changed.
        QVERIFY(s.adjustControlAccordingToDBRights(admin, editable));
        QVERIFY(!editable);
        QVERIFY(admin->ReadOnly());
        // Another column of the same table, to show that the protection goes by column. It also
        // sets editable to true, so the false expected for the membership below has to be written
        // anew.
        QVERIFY(s.adjustControlAccordingToDBRights(name, editable));
        QVERIFY(editable);
        QVERIFY(!name->ReadOnly());

        GridOverT m(c.get(), QStringLiteral("select * from SYS_GRPM"));
        auto* group = new TDBEdit(&form);
        group->setDataSource(&m.source);
        group->setDataField(QStringLiteral("GroupName"));
        s.adjustControlAccordingToDBRights(group, editable);
        QVERIFY(!editable);
        QVERIFY(group->ReadOnly());
    }

    // ---- restrictions

    void fieldRestrictionString_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("expected");
        // The text is handed back as it was stored; splitting it into values and ranges is not
        // done here.
        QTest::newRow("own") << "T/F:R=A;1..5" << "A;1..5";
        // The type outranks the text: with 2 the stored A is ignored and the field counts as
        // unrestricted.
        QTest::newRow("type 2 lifts a stored text") << "T/F:RT=2 T/F:R=A" << "";
        QTest::newRow("type 1 keeps it") << "T/F:RT=1 T/F:R=A" << "A";
        QTest::newRow("other field") << "T/G:R=A" << "";
        // A missing table or field means no restriction, not an error.
        QTest::newRow("no table") << "" << "";
    }
    void fieldRestrictionString()
    {
        QFETCH(QString, rights);
        QFETCH(QString, expected);
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        // Neither a type of security nor a user is set; the restriction is read from the container
        // alone.
        dbRights(rights)->currentCopyTo(s.DBRightsCCF.get(), true);
        QCOMPARE(s.getFieldRestrictionString(QStringLiteral("T"), QStringLiteral("F")), expected);
    }

    void restrictionBuilderHook()
    {
        // A minimal builder whose answers are easy to recognise. Field F is fixed in it, so the
        // restriction "1" for table T becomes "(T.F = 1)".
        struct Builder : ISecurityRestrictionBuilder {
            QString getFilterFromFieldRestrictionElement(const QString&, const QString& e, TFieldType) const override { return e; }
            QString getFilterFromFieldRestriction(const QString& f, const QString& r, TFieldType) const override
            {
                return QStringLiteral("(%1 = %2)").arg(f, r);
            }
            QString getDataSetRestrictionFilter(const TSecurity&, const TCustomADODataSet&) const override { return "D"; }
            QString getSQLRestrictionFiler(const TSecurity& s, const QString&) const override
            {
                return getFilterFromFieldRestriction("T.F", s.getFieldRestrictionString("T", "F"), ftInteger);
            }
            QString getTableRestrictionFilter(const TSecurity& s, const QString& t) const override
            {
                return getFilterFromFieldRestriction(t + ".F", s.getFieldRestrictionString(t, "F"), ftInteger);
            }
            bool checkFieldValueAccordingToRestrictionToken(const TField&, const QString&, const QString&, const QString&) const override
            {
                // Refuses whatever it is asked, so a true from TSecurity shows that the builder
                // was not consulted.
                return false;
            }
            void checkDataSetRecordValueAccordingToRestriction(const TSecurity&, const TCustomADODataSet&) const override
            {
                throw TSecurityException(QStringLiteral("refused"));
            }
        };
        QTemporaryDir dir;
        auto c = tableT(dir);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        TADOQuery q;
        q.setConnection(c.get());
        q.SQL().Add(QStringLiteral("select * from T where G = 2"));

        // Without the builder nothing is dropped silently.
        TSecurity::setRestrictionBuilder(nullptr);
        QCOMPARE(s.getDataSetRestrictionFilter(q), QString());
        // With no restriction stored no builder is needed, and the SQL text stays as it is.
        s.setQueryMainTableRestrictionFilter(q);
        QCOMPARE(q.SQL().Text(), QStringLiteral("select * from T where G = 2"));
        // Now there is a restriction that nobody can turn into SQL. The query must fail, since
        // running it unchanged would show rows the user may not see.
        dbRights(QStringLiteral("T/F:R=1"))->currentCopyTo(s.DBRightsCCF.get(), true);
        try {
            s.setQueryMainTableRestrictionFilter(q);
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TSecurity.getTableRestrictionFilter !\r\n"
                                                 "Omezení záznamů nejsou v aplikaci k dispozici!"));
        }
        // A system table has no restriction to apply, so the missing builder does not matter for
        // it.
        QCOMPARE(s.getTableRestrictionFilter(QStringLiteral("SYS_USR")), QString());

        TSecurity::setRestrictionBuilder(std::make_shared<Builder>());
        // Joins "(T.F = 1)" to the condition that is already there; this has to happen before
        // Open.
        s.setQueryMainTableRestrictionFilter(q);
        q.Open();
        // Of the three rows (1, 2, 3) fits, (3, 2, 1) fails on F and (1, 5, 0) fails on G.
        QCOMPARE(q.RecordCount(), 1); // F = 1 and G = 2
        try {
            // The query is open now, and its SQL may not be changed any more. The error is a
            // general one and not a refusal of rights, so the handler for TSecurityException
            // stands first and fails the test.
            s.setQuerySQLRestrictionFilter(q);
            QFAIL("no error");
        } catch (const TSecurityException&) {
            QFAIL("a plain error expected");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Chyba v metodě TSecurity.setQuerySQLRestrictionFilter !\r\n"
                                                 "Operaci nelze vykonat nad otevřenou datovou sadou"));
        }
        QVERIFY_THROWS_EXCEPTION(TSecurityException, s.checkDataSetRecordValueAccordingToRestriction(q));
        // An empty restriction lets any value pass without asking the builder; with "5" its
        // refusal comes through.
        QVERIFY(TSecurity::checkFieldValueAccordingToRestrictionToken(q.FieldByName("F"), "T.F", "T", QString()));
        QVERIFY(!TSecurity::checkFieldValueAccordingToRestrictionToken(q.FieldByName("F"), "T.F", "T", "5"));
        // For the administrator the builder is passed over: its check would raise an error and its
        // filter would be "D", yet neither shows.
        s.admin = true;
        s.checkDataSetRecordValueAccordingToRestriction(q);
        QCOMPARE(s.getDataSetRestrictionFilter(q), QString());
        // The builder would otherwise stay in place for whatever runs after this test.
        TSecurity::setRestrictionBuilder(nullptr);
    }
};

// Provides main() with a QApplication, which the menus, grids and controls need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
