/*
 * Puts a real data module on a test database while the clock, the period, the row restrictions,
 * the settlement and the meal ordering stay in the test's hands. Fixture installs the process-wide
 * hooks in its constructor and removes them in its destructor; between the two, a module is
 * created and connected. ListFixture adds openWorld, whose database is filled by seed, and a
 * template that builds and shows a browser. A test calls openWorld first and gives up on null,
 * puts settings in with store, opens the browser, and can then compare rowsOf with personsWhere.
 * The fakes record calls and answer from plain fields that the test reads or changes.
 */
#pragma once

// The world of the person lists: a client data module over a database of
// one engine seeded with persons, working relations, divisions, memberships,
// media and access groups, a period of March 2026 and a user whose row
// restrictions a test sets; fakes of the accounting and the meal plans.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ABrowser.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include "domain/persons/B_HierarchieOsob.h"
#include "domain/persons/B_HierarchieOsobRefekta.h"
#include "domain/persons/B_PrehledPracovnichPomeru.h"
#include "domain/persons/PersonListServices.h"
#include "domain/persons/PersonsClasses.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GProgress.h"
#include "frame/AHierarchy.h"
#include "frame/ClassRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace pltest {

using refektatest::Engine;

// Fixed at noon, so "today" falls inside the 4th: relation 1008, which ends on that date, sits
// exactly on the boundary between running and ended.
inline const QDateTime TestNow(QDate(2026, 3, 4), QTime(12, 0, 0));

// Shared by the fixture and the periods its factory hands out. A test that changes first or last
// also changes a period that already exists.
struct PeriodState {
    TADOConnection* connection = nullptr;
    TDateTime first = EncodeDate(2026, 3, 1);
    TDateTime last = EncodeDate(2026, 3, 31);
};

class FakePeriod : public IRefektaPeriod {
public:
    explicit FakePeriod(std::shared_ptr<PeriodState> state)
        : m_state(std::move(state))
    {
    }
    // The connection lands in the shared state, so the latest call decides it for all periods made
    // from that state.
    void setConnection(TADOConnection* c) override { m_state->connection = c; }
    // Loads nothing: the dates are whatever PeriodState holds, which is also why loaded() can
    // answer true from the start.
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return m_state->first; }
    TDateTime lastDay() const override { return m_state->last; }
    QString description() const override { return QStringLiteral("březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Dereferences the shared connection, so setConnection must have been called with a live one
    // before either SQL constant is asked for.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->first); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_state->connection, false, m_state->last); }
    // Reports that no other period was chosen; tests move the period by writing to PeriodState
    // instead.
    bool selectPeriod(bool) override { return false; }

private:
    std::shared_ptr<PeriodState> m_state;
};

// The user's row restrictions by table, as the test sets them.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // Looked up by the exact table name. A table without an entry gets a default-constructed
    // string, so a test lists just the tables it wants to restrict.
    QMap<QString, QString> restrictions;
    QString getTableRestrictionFilter(const QString& tableName) const override { return restrictions.value(tableName); }
};

class TestModule : public TMainDataModule {
public:
    // Names FakeSecurity as the class of the module's security object. The unchecked cast in
    // fakeSecurity() relies on this, so change the two together.
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

// Owns the database and the module. The pointer returned by open is borrowed and ends with the
// fixture.
class Fixture : public dmtest::Fixture {
public:
    Fixture()
    {
        // The hooks go in before any module exists, so that a module finds the fixed clock, the
        // application identity and the fake period while it is being created.
        SetClock([] { return TestNow; });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // The lambda keeps its own shared pointer to the state. That works because period has a
        // default initializer and is therefore set before this body runs.
        SetRefektaPeriodFactory(
            [state = period](const QString&, const QString&) { return std::make_unique<FakePeriod>(state); });
    }
    ~Fixture()
    {
        // The module goes first, while the clock and the period factory it may still use are in
        // place. The hooks are then cleared so the next test does not inherit them.
        module.reset();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    // The module over a fresh database of the engine with the tables the
    // frames read; null (skipped) when the engine is absent.
    TestModule* open(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        const TGContainerPtr structure = frameTables();
        // Passes the position of this call for the skip report. The caller must return at once on
        // null, since module has not been created at that point.
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        // The parameters are made with the configuration container standing in its Database
        // context. They are never handed to the module directly, so they have to be written before
        // Create.
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Puts the shared container back to its root, so that later readers do not start from the
        // Database context.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // SQLite is given as a file path, cut out of the Data Source part of the connection
        // string; another engine gets the whole string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        // A failed connection also gives null, though the fixture still holds the module until it
        // is destroyed.
        if (!module->Connection->Connected())
            return nullptr;
        return module.get();
    }

    // Works by exclusion: it collects the names of all tables not in the kept list and asks for
    // the structure without them. A frame that starts reading another table needs that table added
    // to the list.
    static TGContainerPtr frameTables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
            "HierarchieRozdeleni" };
        // Held in a local for the whole method because tables is a plain pointer obtained from it.
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            if (!kept.contains(tables->currentNames(i)))
                dropped << tables->currentNames(i);
        // Carries over the version stamp of the full structure, or 0 when it has none, so the
        // reduced structure keeps the same version.
        return refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    TADOConnection& data() { return *module->Connection; }
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        // Makes one placeholder per column, so two columns give "VALUES (?, ?)". The values must
        // come in column order and in the same number; table and column names go into the text as
        // they are.
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // The first column of the rows of a statement, trimmed.
    QStringList column(const QString& sql)
    {
        // Reads just the first field of a row, so a statement needing several values has to join
        // them in SQL, as logRows does. Trimming keeps the padding of fixed-width text out of
        // comparisons.
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(sql);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields()[0]->AsString().trimmed();
        q.Close();
        return values;
    }
    // The key column of the rows a look-up dataset holds, in its order.
    static QStringList keys(TCustomADODataSet& ds, const QString& field)
    {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).AsString().trimmed();
        // The dataset belongs to the caller and its cursor was moved by the loop. It is left on
        // the first row, not on the row where it stood before.
        ds.First();
        return values;
    }
    // The date literal of the connected engine.
    QString day(int y, int m, int d) const { return module->dateToSQLConst(EncodeDate(y, m, d), false); }

    // The order of these members matters: they are destroyed in reverse, so the module would go
    // before its database even without the explicit reset.
    std::shared_ptr<PeriodState> period = std::make_shared<PeriodState>();
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

// Runs f and turns a std::exception into its message. A default-constructed string means nothing
// was thrown; other thrown types pass through to the caller.
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Time parts left out are zero, so at(2026, 3, 4) is midnight and at(2026, 3, 4, 12) equals
// TestNow.
inline QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The world of the lists, March 2026, today the 4th:
// 1001 active, in division A (type 2);       1002 ends 10 March, in B under A;
// 1003 ended 15 February;                    1004 has no working relation;
// 1005 active, but no employee kind (0);     1006 of person type 2, in A, with
//                                            a second relation ended in 2025;
// 1007 starts 20 March, in Z1 (type 3);      1008 ends on the 4th.
// Access group G1 holds 1001 and 1002. Media: 1001 K1 and K2 (primary), 1002
// K3 and K4 (neither primary).
struct Relation {
    const char* rc;
    const char* oc;
    QDate entry;
    // An invalid date marks an open-ended relation; seed stores it as NULL through day().
    QDate end;
    // Written to the column Zamestnanec as it stands.
    int kind;
};
// The pair of rc and oc must stay unique, because seed looks up the entry date of a membership by
// it. The position decides the ID: the first row gets 1, the last 8.
inline const Relation kRelations[] = {
    { "1001", "1", QDate(2020, 1, 1), QDate(), 1 },
    { "1002", "2", QDate(2021, 1, 1), QDate(2026, 3, 10), 1 },
    { "1003", "3", QDate(2019, 1, 1), QDate(2026, 2, 15), 1 },
    { "1005", "5", QDate(2022, 1, 1), QDate(), 0 },
    { "1006", "6", QDate(2020, 6, 1), QDate(), 2 },
    { "1006", "6b", QDate(2015, 1, 1), QDate(2025, 6, 30), 2 },
    { "1007", "7", QDate(2026, 3, 20), QDate(), 1 },
    { "1008", "8", QDate(2018, 1, 1), QDate(2026, 3, 4), 1 },
};

// The NULL keeps its date type, so the parameter is bound as a date and not as an untyped value.
// Inside Fixture the member day(y, m, d) hides this function.
inline QVariant day(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Does the same as Fixture::insert but takes the connection, because seed runs before there is a
// module.
inline void exec(TADOConnection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

// Fills the database in order of dependence: persons, relations, divisions, memberships, then the
// hierarchy, the access group and the media. It needs nothing but the connection, so it can be
// passed to the database helper as a plain function.
inline void seed(TADOConnection& c)
{
    for (const char* rc : { "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008" })
        exec(c, QStringLiteral("Osoba"), { "RC", "Jmeno", "Prijmeni" },
            { QString::fromLatin1(rc), QStringLiteral("J%1").arg(QString::fromLatin1(rc)),
                QStringLiteral("P%1").arg(QString::fromLatin1(rc)) });
    // One counter serves two tables: relations take 1 to 8 and the media go on from there, K1 with
    // 9, K2 with 10, K4 with 11 and K3 with 12.
    int id = 0;
    for (const Relation& r : kRelations)
        exec(c, QStringLiteral("PracovniPomer"),
            { "RC", "OsobniCislo", "DatumNastupu", "DatumUkonceni", "Zamestnanec", "ID" },
            { QString::fromLatin1(r.rc), QString::fromLatin1(r.oc), r.entry, day(r.end), r.kind, ++id });
    exec(c, QStringLiteral("S_TypOsoby"), { "kod", "popis" }, { 2, QStringLiteral("Brigádník") });
    exec(c, QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 2, QStringLiteral("Středisko"), 1 });
    exec(c, QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { 3, QStringLiteral("Oddělení"), 1 });
    // parentType counts only when parent is set. For A both parent columns become typed NULLs and
    // its 0 is ignored; B gets type 2 and parent A.
    struct Division {
        int type;
        const char *code, *name;
        int parentType;
        const char* parent;
    };
    for (const Division& d : { Division { 2, "A", "Alfa", 0, nullptr }, Division { 2, "B", "Beta", 2, "A" },
             Division { 3, "Y2", "Ypsilon", 0, nullptr }, Division { 3, "Z1", "Alfa tři", 0, nullptr } })
        exec(c, QStringLiteral("Rozdeleni"),
            { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "RozdeleniRodice", "Rodic" },
            { d.type, QString::fromLatin1(d.code), QString::fromUtf8(d.name), QDate(2000, 1, 1),
                d.parent ? QVariant(d.parentType) : QVariant(QMetaType(QMetaType::Int)),
                d.parent ? QVariant(QString::fromLatin1(d.parent)) : QVariant(QMetaType(QMetaType::QString)) });
    // Holds no entry date, since that is taken from kRelations and cannot drift from it.
    struct Membership {
        const char *rc, *oc;
        int type;
        const char* division;
        QDate from, to;
    };
    for (const Membership& m : { Membership { "1001", "1", 2, "A", QDate(2020, 1, 1), QDate() },
             Membership { "1002", "2", 2, "B", QDate(2021, 1, 1), QDate(2026, 3, 10) },
             Membership { "1006", "6", 2, "A", QDate(2020, 6, 1), QDate() },
             // Ended before the period: 1008 is unclassified in March.
             Membership { "1008", "8", 2, "A", QDate(2018, 1, 1), QDate(2026, 2, 28) },
             Membership { "1007", "7", 3, "Z1", QDate(2026, 3, 20), QDate() } }) {
        // Both keys must match: 1006 with "6" finds 1 June 2020, not the 2015 date of "6b".
        // Without a match the date stays invalid, so a new membership must name an existing
        // relation.
        QDate entry;
        for (const Relation& r : kRelations)
            if (qstrcmp(r.rc, m.rc) == 0 && qstrcmp(r.oc, m.oc) == 0)
                entry = r.entry;
        exec(c, QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { m.type, QString::fromLatin1(m.division), QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), entry,
                m.from, day(m.to) });
    }
    // Called once divisions and memberships are stored, so it works on the complete set. Keep
    // further inserts of either above this line.
    THierarchieOsobBrowser::regenerateHierarchyTable(&c);
    exec(c, QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" },
        { QStringLiteral("G1"), QStringLiteral("Skupina") });
    // The entry dates are repeated by hand here and in the media below; they must agree with
    // kRelations for the same pair.
    for (const auto& [rc, oc, entry] :
        { std::tuple { "1001", "1", QDate(2020, 1, 1) }, std::tuple { "1002", "2", QDate(2021, 1, 1) } })
        exec(c, QStringLiteral("PrirazeniOsobDoPristSkup"),
            { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
            { QStringLiteral("G1"), QString::fromLatin1(rc), QString::fromLatin1(oc), entry, QDate(2020, 1, 1) });
    struct Medium {
        const char *code, *code2, *rc, *oc;
        QDate entry;
        int primary;
    };
    // K4 is inserted before K3, so for 1002 the order by ID and the order by code differ, and a
    // test can see which one decides.
    for (const Medium& m : { Medium { "K1", "X1", "1001", "1", QDate(2020, 1, 1), 0 },
             Medium { "K2", "X2", "1001", "1", QDate(2020, 1, 1), 1 },
             Medium { "K4", "X4", "1002", "2", QDate(2021, 1, 1), 0 },
             Medium { "K3", "X3", "1002", "2", QDate(2021, 1, 1), 0 } }) {
        exec(c, QStringLiteral("Karta"), { "Kod", "Kod2", "OznaceniMedia", "ID" },
            { QString::fromLatin1(m.code), QString::fromLatin1(m.code2),
                QStringLiteral("M") + QString::fromLatin1(m.code), ++id });
        // The date of assignment is the same for all four media, so it cannot settle which medium
        // of a person is preferred; only Primarni, the code or the ID can.
        exec(c, QStringLiteral("PrirazeniKarty"),
            { "RC", "OsobniCislo", "DatumNastupu", "KodKarty", "DatumPrideleni", "Primarni" },
            { QString::fromLatin1(m.rc), QString::fromLatin1(m.oc), m.entry, QString::fromLatin1(m.code),
                QDateTime(QDate(2025, 1, 1), QTime(0, 0)), m.primary });
    }
}

// The settlement and the period checks as the list calls them.
class FakeAccounting : public IPersonListAccounting {
public:
    QStringList calls;
    // With "1002" here, settling 1002/2 adds "Chyba 2" to the errors and then throws "Selhalo 2",
    // which exercises both ways of reporting a failure.
    QString failingRC;
    // The answer to every closed-period question, whatever range is asked; the ranges themselves
    // are kept in checkedRanges.
    bool closed = false;
    QList<std::pair<TDateTime, TDateTime>> checkedRanges;
    void Vyuctovani_PracovniPomer(
        TADOConnection&, const QString& RC, const QString& oc, TDateTime, QStringList& errors) override
    {
        // Recorded before the failure check, so a failing relation also appears in calls.
        calls << RC + QLatin1Char('/') + oc;
        if (RC == failingRC) {
            errors << QStringLiteral("Chyba %1").arg(oc);
            throw Exception(QStringLiteral("Selhalo %1").arg(oc));
        }
    }
    // A constant that matches the default first day of PeriodState but does not follow it when a
    // test moves the period.
    TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection&) override { return EncodeDate(2026, 3, 1); }
    bool JeUzavreneObdobiVIntervalu(TADOConnection&, TDateTime od, TDateTime do_) override
    {
        checkedRanges << std::pair { od, do_ };
        return closed;
    }
};

class FakeOrdering : public IPersonListOrdering {
public:
    QStringList calls;
    void VygenerujObjednavkyOsoby(TADOConnection&, const QString& RC, const QString& oc, TDateTime, TDateTime od,
        TDateTime do_, QStringList&) override
    {
        // Keeps the person, the relation and both ends of the range without their time of day. The
        // entry date is not recorded, so a test cannot check it here.
        calls << QStringLiteral("%1/%2 %3-%4")
                     .arg(RC, oc, DateOf(od).toString(Qt::ISODate), DateOf(do_).toString(Qt::ISODate));
    }
};

// The person form as the list opens it: it records the person it shows.

class ListFixture : public Fixture {
public:
    ListFixture() { listCcf = TGConfigurationContainer::Create(); }
    ~ListFixture()
    {
        // The browser is destroyed while the module and the hooks still exist; the base destructor
        // releases the module afterwards. Clearing the hooks keeps fakes of one test out of the
        // next.
        list.reset();
        SetPersonListAccounting(nullptr);
        SetPersonListOrdering(nullptr);
        THierarchieOsobRefektaBrowser::SetRangeDialog(nullptr);
        THierarchieOsobRefektaBrowser::SetMediumReader(nullptr);
        THierarchieOsobRefektaBrowser::SetProgressObserver(nullptr);
    }

    TestModule* openWorld(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        // Unlike Fixture::open, it passes seed along and does not cut the structure down to a few
        // tables. On null the caller must stop, as there is no module.
        if (!db->createPreparedOrSkip(__FILE__, __LINE__, QStringLiteral("personlist"), seed))
            return nullptr;
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        return module.get();
    }

    // Meant to be called before open<T>(), which hands this container to the browser.
    void store(const QString& key, const QVariant& value) { store(listCcf.get(), key, value); }
    static void store(TGConfigurationContainer* ccf, const QString& key, const QVariant& value)
    {
        TGConfigurationContainer* listCcf = ccf;
        // The type of the variant picks the setter, so the caller's literal matters: 5 is stored
        // as an integer, while 5.0 or a 64-bit number falls to the default branch and is stored as
        // text. So is a QDateTime; a plain QDate alone takes the date branch.
        switch (value.typeId()) {
        case QMetaType::QDate:
            listCcf->currentSetDateTime(
                key, EncodeDate(value.toDate().year(), value.toDate().month(), value.toDate().day()), true);
            break;
        case QMetaType::Bool:
            listCcf->currentSetBoolean(key, value.toBool(), true);
            break;
        case QMetaType::Int:
            listCcf->currentSetInteger(key, value.toInt(), true);
            break;
        default:
            listCcf->currentSetString(key, value.toString(), true);
        }
    }

    // Hides Fixture::open(Engine) in this class. The new browser is built before reset destroys
    // the previous one, and the returned pointer stays owned by the fixture.
    template <class T> T* open()
    {
        list.reset(TAbstractBrowser::Create<T>(nullptr, listCcf.get(), QString(), nullptr));
        list->resize(900, 600);
        list->show();
        return static_cast<T*>(list.get());
    }

    QStringList rowsOf(const QString& column) { return rowsOf(list.get(), column); }
    // Sorts the values as text, so it shows which rows are listed but not their order. Duplicates
    // stay: a person listed with two relations appears twice. The cursor ends on the first row.
    static QStringList rowsOf(TAbstractBrowser* list, const QString& column)
    {
        QStringList values;
        TCustomADODataSet* ds = list->mainDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(column).AsString().trimmed();
        ds->First();
        values.sort();
        return values;
    }

    // Pastes the condition into the statement unchanged and bypasses the browser, which gives an
    // independent expected result. For example, RC < '1003' yields 1001 and 1002.
    QStringList personsWhere(const QString& condition)
    {
        return column(QStringLiteral("SELECT RC FROM Osoba WHERE %1 ORDER BY RC").arg(condition));
    }

    // Searches all levels, parents before their children, and returns the first item whose first
    // column equals the caption exactly, or null. The tree keeps ownership.
    static QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& caption)
    {
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }

    QStringList logRows()
    {
        // Joins three columns into one because column() reads a single field. The operator comes
        // from the module since engines differ, and one arg call fills all its places.
        // GTimeStampAddValue orders rows with equal time stamps.
        return column(QStringLiteral("SELECT GDecription %1 ' | ' %1 GCategory %1 ' | ' %1 GComment FROM SYS_LOG WHERE "
                                     "GCategory IN ('Vyúčtování', 'Stravovací plán') ORDER BY "
                                     "GTimeStamp, GTimeStampAddValue")
                          .arg(module->SQLStrConcatOperator()));
    }

    // Declared before list, so the container outlives the browser that was given a raw pointer to
    // it.
    TGContainerPtr listCcf, treeCcf;
    std::unique_ptr<TAbstractBrowser> list;
};

// Call it from a test's _data function; the test then runs once per engine and reads the value
// with QFETCH(Engine, engine).
inline void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("Firebird") << Engine::Firebird;
}

// Repeated spaces produce no empty entries, so "1001  1002" gives two words. The text is read as
// Latin-1, which suits plain keys but not UTF-8 literals with Czech letters.
inline QStringList split(const char* words)
{
    return QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace pltest
