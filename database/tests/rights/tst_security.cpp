#include "database/DBSecurity.h"

#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class Structure : public ISecurityStructure {
public:
    QString applicationID() const override { return QStringLiteral("APP"); }
    bool isSystemTable(const QString& t) const override { return t.startsWith(QLatin1String("SYS_")); }
    bool getTableAndFieldNameFromField(const TField& f, QString& t, QString& n) const override
    {
        if (!f.Origin.contains(QLatin1Char('.')))
            return false;
        t = f.Origin.section(QLatin1Char('.'), 0, 0);
        n = f.Origin.section(QLatin1Char('.'), 1, 1);
        return true;
    }
};

// "T/F=READ,EDIT" paths: a table right "T=READ", a field right "T/F=EDIT",
// a restriction "T/F:RT=1" or "T/F:R=text".
TGContainerPtr dbRights(const QString& spec)
{
    TGContainerPtr cc = TGConfigurationContainer::Create();
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString path = part.section(QRegularExpression(QStringLiteral("[=:]")), 0, 0);
        const QStringList names = path.split(QLatin1Char('/'));
        TGConfigurationContainer* node = cc.get();
        for (const QString& n : names) {
            if (!node->currentFindElement(n))
                node->currentAddItem(n, TGConfigurationContainer::Create());
            node = node->currentFindElement(n);
        }
        if (part.contains(QLatin1Char('='))) {
            const QString what = part.section(QLatin1Char('='), 1);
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

} // namespace

class TestSecurity : public QObject {
    Q_OBJECT

    Structure m_structure;

    static TGContainerPtr empty() { return TGConfigurationContainer::Create(); }

private slots:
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
        if (!stored.isEmpty())
            s.customRightsCCF->currentSetBoolean(stored, true, true);
        QCOMPARE(s.getCustomRight(asked), expected);
    }

    void customRightErrors()
    {
        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.admin = true;
        try {
            s.getCustomRight(QStringLiteral("edit_scripts")); // names compare exactly
            QFAIL("no error");
        } catch (const TSecurityException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Právo se jménem: \"edit_scripts\" není v aplikaci definováno!"));
        }
        s.addCustomRight(QStringLiteral("Touch"), QStringLiteral("Dotykový terminál"));
        QVERIFY(s.getCustomRight(QStringLiteral("Touch")));
        s.customRightList.clear();
        QVERIFY(!s.getCustomRight(QStringLiteral("Touch")));
    }

    void mergeFieldRestrictions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("rt");
        QTest::addColumn<QString>("restriction");
        QTest::newRow("0 joins A;B;C") << "T/F:R=A" << QStringList { "T/F:R=B", "T/F:R=C" } << 0 << "A;B;C";
        QTest::newRow("empty user takes the group's") << "" << QStringList { "T/F:R=B" } << 0 << "B";
        QTest::newRow("group 2 lifts") << "T/F:R=A" << QStringList { "T/F:RT=2" } << 2 << "";
        QTest::newRow("group 2 then restriction") << "T/F:R=A" << QStringList { "T/F:RT=2", "T/F:R=C" } << 2 << "";
        QTest::newRow("user 1 keeps own") << "T/F:RT=1 T/F:R=A" << QStringList { "T/F:R=B", "T/F:RT=2" } << 1 << "A";
        QTest::newRow("user 2 no restriction") << "T/F:RT=2" << QStringList { "T/F:R=B" } << 2 << "";
    }
    void mergeFieldRestrictions()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, groups);
        QFETCH(int, rt);
        QFETCH(QString, restriction);
        TGContainerPtr target = dbRights(user), c = empty(), m = empty(), r = empty();
        for (const QString& g : groups) {
            TGContainerPtr gdb = dbRights(g), e1 = empty(), e2 = empty(), e3 = empty();
            TSecurity::mergeGroupRights(e1.get(), e2.get(), gdb.get(), e3.get(), c.get(), m.get(), target.get(), r.get());
        }
        const TGConfigurationContainer* f = target->currentFindElement(QStringLiteral("T"))->currentFindElement(QStringLiteral("F"));
        QVERIFY(f);
        QCOMPARE(f->currentGetIntegerDefault(QStringLiteral("__RT__"), 0), rt);
        QCOMPARE(f->currentGetStringDefault(QStringLiteral("__RESTRICTION__"), QString()), restriction);
    }

    // Rights after merging the groups into the user's own; columns give the
    // checks' answers for table T, field F.
    void tableAndFieldRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected"); // read edit insert delete fieldRead fieldEdit tfRead tfEdit
        QTest::newRow("nothing") << "" << "" << "T" << false << "00000000";
        QTest::newRow("admin") << "" << "" << "T" << true << "11111111";
        QTest::newRow("system table") << "" << "" << "SYS_USR" << false << "11111111";
        QTest::newRow("group never revokes") << "T=EDIT" << "T=READ" << "T" << false << "11000000";
        QTest::newRow("group grants") << "" << "T=READ,DELETE T/F=READ" << "T" << false << "10011010";
        QTest::newRow("insert alone edits field") << "T=INSERT T/F=EDIT" << "" << "T" << false << "00100101";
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
        TGContainerPtr g = dbRights(group), e1 = empty(), e2 = empty(), e3 = empty();
        TSecurity::mergeGroupRights(e1.get(), e2.get(), g.get(), e3.get(), s.customRightsCCF.get(),
            s.menuRightsCCF.get(), s.DBRightsCCF.get(), s.RMRightsCCF.get());
        const QString f = QStringLiteral("F");
        QString got;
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
        gc->currentSetBoolean(QStringLiteral("Edit_scripts"), false, true);
        gc->currentSetBoolean(QStringLiteral("Publish_Filters"), true, true);
        gm->currentSetBoolean(QStringLiteral("miFile"), true, true);
        gm->currentSetBoolean(QStringLiteral("miEdit"), false, true);
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Sales"), true);
        grm->setBoolean(QStringLiteral("Visible"), true, true);
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Sales\\ReportRightList"), true);
        grm->setBoolean(QStringLiteral("Daily"), true, true);
        grm->setBoolean(QStringLiteral("Weekly"), false, true);
        grm->setContext(QStringLiteral("3\\CategoryRightList\\Stock\\ReportRightList"), true);
        grm->setBoolean(QStringLiteral("Items"), true, true);
        TSecurity::mergeGroupRights(gc.get(), gm.get(), gdb.get(), grm.get(), c.get(), m.get(), db.get(), rm.get());

        TGConfigurationContainer settings;
        TSecurity s(nullptr, &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        c->currentCopyTo(s.customRightsCCF.get(), true);
        rm->currentCopyTo(s.RMRightsCCF.get(), true);
        QVERIFY(s.getCustomRight(QStringLiteral("Edit_scripts")));
        QVERIFY(s.getCustomRight(QStringLiteral("Publish_Filters")));
        QVERIFY(m->currentGetBooleanDefault(QStringLiteral("miFile"), false));
        QVERIFY(!m->currentFindElement(QStringLiteral("miEdit"))); // False is never copied
        QVERIFY(s.getRightToCategory(3, QStringLiteral("Sales")));
        QVERIFY(!s.getRightToCategory(3, QStringLiteral("Stock")));
        QVERIFY(!s.getRightToCategory(4, QStringLiteral("Sales")));
        QVERIFY(s.getRightToReport(3, QStringLiteral("Sales"), QStringLiteral("Daily")));
        QVERIFY(!s.getRightToReport(3, QStringLiteral("Sales"), QStringLiteral("Weekly")));
        QVERIFY(s.getRightToReport(3, QStringLiteral("Stock"), QStringLiteral("Items"))); // without the category right
        QVERIFY(!s.getRightToReport(3, QStringLiteral("None"), QStringLiteral("Items")));
    }

    // ---- on a database

    std::unique_ptr<TADOConnection> openDb(QTemporaryDir& dir, bool withVar)
    {
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("s.db")));
        c->Open();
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
        QTest::newRow("ST 1") << QStringList { "ST=1", "SecurityType=2" } << 1 << false;
        QTest::newRow("older SecurityType") << QStringList { "ST=0", "SecurityType=2" } << 2 << false;
        QTest::newRow("ST not a number") << QStringList { "ST=x", "SecurityType=1" } << 1 << false;
        QTest::newRow("other application") << QStringList { "OTHER:ST=2" } << 0 << false;
        QTest::newRow("current user") << QStringList { "ST=2", "UseCurrentSystemUser=1" } << 2 << true;
        QTest::newRow("current user 2") << QStringList { "ST=2", "UseCurrentSystemUser=2" } << 2 << false;
    }
    void typeOfSecurity()
    {
        QFETCH(QStringList, vars);
        QFETCH(int, type);
        QFETCH(bool, current);
        QTemporaryDir dir;
        auto c = openDb(dir, true);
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
        QCOMPARE(int(s.typeOfSecurity), type);
        QCOMPARE(s.useCurrentSystemUser, current);
    }

    void typeOfSecurityWithoutVariables()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, false);
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        s.loadTypeOfSecurity();
        QCOMPARE(s.typeOfSecurity, stNoSecurity);
    }

    void typeOfSecurityFailedRead()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, false);
        c->Execute(QStringLiteral("CREATE TABLE SYS_VAR (applicationID CHAR(20), Other CHAR(20))"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        bool raised = false;
        try {
            s.loadTypeOfSecurity();
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
    }

    void userSettings()
    {
        QTemporaryDir dir;
        auto c = openDb(dir, true);
        c->Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('APP', 'NOVAK')"));
        c->Execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('OTHER', 'DVORAK')"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.userName = QStringLiteral("novak");
        settings.currentSetString(QStringLiteral("Grid"), QStringLiteral("wide"), true);
        s.storeUserSettingCCFToDatabase();
        settings.currentSetString(QStringLiteral("Grid"), QStringLiteral("changed"), true);
        s.loadUserSettingCCFFromDatabase();
        QCOMPARE(settings.currentGetStringDefault(QStringLiteral("Grid"), QString()), QStringLiteral("wide"));

        const QString missing = QStringLiteral("Chyba v metodě TSecurity.loadUserSettingCCFFromDatabase !\r\n"
                                               "Název uživatele nastavený v instanční proměnné UserName v tabulce uživatelů neexistuje!");
        for (const QString& user : { QStringLiteral("DVORAK"), QStringLiteral("NOBODY") }) {
            s.userName = user;
            try {
                s.loadUserSettingCCFFromDatabase();
                QFAIL("no error");
            } catch (const TSecurityException& e) {
                QCOMPARE(e.Message(), missing);
            }
            QCOMPARE(settings.currentCount(), 0);
        }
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
        auto group = [&](const QString& app, const QString& name, const QString& db, const QString& custom) {
            TGContainerPtr cc = empty(), m = empty(), rm = empty();
            if (!custom.isEmpty())
                cc->currentSetBoolean(custom, true, true);
            c->Execute(QStringLiteral("insert into SYS_GRP values (?, ?, ?, ?, ?, ?)"),
                { app, name, cc->saveToBytes(), m->saveToBytes(), dbRights(db)->saveToBytes(), rm->saveToBytes() });
        };
        group(QStringLiteral("APP"), QStringLiteral("A"), QStringLiteral("T=READ T/F:R=B"), QStringLiteral("Edit_scripts"));
        group(QStringLiteral("APP"), QStringLiteral("B"), QStringLiteral("T=EDIT"), QString());
        group(QStringLiteral("APP"), QStringLiteral("C"), QStringLiteral("T=DELETE"), QString());
        group(QStringLiteral("OTHER"), QStringLiteral("A"), QStringLiteral("T=INSERT"), QString());
        c->Execute(QStringLiteral("insert into SYS_GRPM values ('APP', 'A', 'NOVAK'), ('APP', 'B', 'NOVAK'), "
                                  "('APP', 'C', 'DVORAK'), ('OTHER', 'A', 'NOVAK')"));
        TGConfigurationContainer settings;
        TSecurity s(c.get(), &m_structure, &settings);
        s.typeOfSecurity = stSecurityByUsersAndRights;
        dbRights(QStringLiteral("T/F:R=A"))->currentCopyTo(s.DBRightsCCF.get(), true);
        s.loadGroupsRightsOfUser(QStringLiteral("NOVAK"), s.customRightsCCF.get(), s.menuRightsCCF.get(),
            s.DBRightsCCF.get(), s.RMRightsCCF.get());
        QVERIFY(s.getRightTableRead(QStringLiteral("T")));
        QVERIFY(s.getRightTableEdit(QStringLiteral("T")));
        QVERIFY(!s.getRightTableDelete(QStringLiteral("T")));
        QVERIFY(!s.getRightTableInsert(QStringLiteral("T")));
        QVERIFY(s.getCustomRight(QStringLiteral("Edit_scripts")));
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
        dbRights(QStringLiteral("T=READ,INSERT T/F=READ,EDIT T/G=READ"))->currentCopyTo(s.DBRightsCCF.get(), true);
        TField& f = q.FieldByName(QStringLiteral("F"));
        TField& g = q.FieldByName(QStringLiteral("G"));
        f.Origin = QStringLiteral("T.F");
        g.Origin = QStringLiteral("T.G");
        QVERIFY(s.getRightTFieldRead(&f));
        QVERIFY(s.getRightTFieldEdit(&f));
        QVERIFY(s.getRightTFieldRead(&g));
        QVERIFY(!s.getRightTFieldEdit(&g));
        QVERIFY(s.getRightDataSetRead(q));
        QVERIFY(!s.getRightDataSetEdit(q));
        QVERIFY(s.getRightDataSetInsert(q));
        g.Origin = QStringLiteral("U.G"); // a table without rights
        QVERIFY(!s.getRightTFieldRead(&g));
        s.admin = true;
        QVERIFY(s.getRightTFieldEdit(&g));
        try {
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
        s.userName = QStringLiteral("NOVÁK");
        s.password = QStringLiteral("secret");
        s.addCustomRight(QStringLiteral("Touch"), QStringLiteral("Dotyk"));
        s.DBRightsCCF->setContext(QStringLiteral("T"), true);
        s.DBRightsCCF->setBoolean(QStringLiteral("__READ__"), true, true);
        TGConfigurationContainer state;
        state.currentSetString(QStringLiteral("stale"), QStringLiteral("x"), true);
        s.storeToCCF(&state);
        QVERIFY(!state.currentFindElement(QStringLiteral("stale")));
        QVERIFY(!state.currentFindElement(QStringLiteral("password")));
        QByteArray bytes = state.saveToBytes();
        QVERIFY(!bytes.contains("secret"));

        TGConfigurationContainer settings2;
        TSecurity l(nullptr, &m_structure, &settings2);
        l.menuRightsCCF->currentSetBoolean(QStringLiteral("old"), true, true);
        l.loadFromCCF(&state);
        QCOMPARE(l.typeOfSecurity, stSecurityByUsersAndRights);
        QCOMPARE(l.userName, QStringLiteral("NOVÁK"));
        QVERIFY(l.password.isEmpty());
        QCOMPARE(int(l.customRightList.size()), 13);
        QCOMPARE(l.customRightList.back()->title, QStringLiteral("Dotyk"));
        QVERIFY(!l.menuRightsCCF->currentFindElement(QStringLiteral("old")));
        QVERIFY(l.getRightTableRead(QStringLiteral("T")));
        QVERIFY(!l.getRightTableEdit(QStringLiteral("T")));
    }
};

QTEST_GUILESS_MAIN(TestSecurity)
#include "tst_security.moc"
