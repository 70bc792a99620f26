// The membership windows: the members of a division, the divisions of a
// working relation, the list of all memberships with its record form and
// the dates dialog, over one SQLite database with a fixed today.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/BI_RozdeleniOsoby.h"
#include "domain/persons/divisions/F_RozdeleniDatumy.h"
#include "domain/persons/divisions/F_RozdeleniOsoby.h"
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"
#include "domain/persons/divisions/SF_RozdeleniOsoby.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ClockSeam.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include "platform/ui/ComCtrls.h"
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QtTest>

#include <memory>

using refektatest::Engine;

namespace {

// The month comes first and the year last, so d(5, 31) is 31 May 2026 and d(1, 1, 2020) is 1
// January 2020. Swapping month and day compiles without a warning.
TDateTime d(int m, int day, int y = 2026)
{
    return EncodeDate(y, m, day);
}
// Fixed date that replaces the real one in these tests. A TDateTime counts days, so Today + 1 is
// 16 June and Today - 1 is 14 June. Expected rows spell these dates out as text, so changing Today
// means changing them too.
const TDateTime Today = d(6, 15);
const TDateTime Entry = d(1, 1, 2020);

// Pads the number to two digits: rc(2) gives "R02" and rc(10) gives "R10". seed() and membership()
// both build the key here, so their rows refer to the same person; the trigger in
// removalRightsAndErrors() spells out R03 by hand.
QString rc(int person)
{
    return QStringLiteral("R%1").arg(person, 2, 10, QLatin1Char('0'));
}

// Overrides the insert and delete rights for RozdeleniOsob alone. The table name is compared
// without regard to case, and a non-zero result means another table, for which the answer is true.
// A test flips canInsert or canDelete, and clear() sets both back to true.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    bool canInsert = true;
    bool canDelete = true;
    bool getRightTableInsert(const QString& table) const override
    {
        return table.compare(QStringLiteral("RozdeleniOsob"), Qt::CaseInsensitive) != 0 || canInsert;
    }
    bool getRightTableDelete(const QString& table) const override
    {
        return table.compare(QStringLiteral("RozdeleniOsob"), Qt::CaseInsensitive) != 0 || canDelete;
    }
};

// Makes the data module build its security object as FakeSecurity. The static_cast in
// fakeSecurity() depends on that override: with another class returned from getSecurityClass(),
// the cast would be invalid.
class TestModule : public TMainDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

// June 2026, open.
class FakePeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return d(6, 1); }
    TDateTime lastDay() const override { return d(6, 30); }
    QString description() const override { return QStringLiteral("6/2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    // Formats through the global main data module, so this works only while a module exists; the
    // same goes for lastDaySQLConst().
    QString firstDaySQLConst() const override { return MainDataModule()->dateToSQLConst(firstDay(), false); }
    QString lastDaySQLConst() const override { return MainDataModule()->dateToSQLConst(lastDay(), false); }
    bool selectPeriod(bool) override { return false; }
};

// Ten persons R01..R10, each with the working relation "1".."10" (entry
// 1.1.2020) but: 6 ended yesterday, 7 ends today, 8 enters tomorrow; R01
// has a second relation "1b". Types: 1 without rules (divisions D1..D4, D3
// dissolved before June, D4 within it), 2 no overlaps (E1..E3), 3 no gaps
// (G1), 6 all three rules (H1), -1 work places (W1).
class Fixture : public dmtest::Fixture {
public:
    // Sets the global state that the data module and the windows read, and has to run before
    // open() creates the module. The clock stands at noon, not midnight, so a "today" taken from
    // it without dropping the time would not equal Today in the comparisons.
    Fixture()
    {
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<FakePeriod>(); });
        SetClockForTests([] { return Today + 0.5; });
    }
    // The module goes first, while the fixed clock and the period factory it ran with are still in
    // place. Only then are the global settings put back, so that nothing created later in the
    // process sees them.
    ~Fixture()
    {
        module.reset();
        SetClockForTests({});
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    TestModule* open()
    {
        // Builds a small SQLite database, points the configuration at it, connects the module and
        // seeds the rows. The result is null when the database can't be created or the module
        // doesn't connect; fixture() then discards the whole object.
        db = std::make_unique<refektatest::TRefektaTestDatabase>(Engine::SQLite);
        const QStringList kept { "Osoba", "PracovniPomer", "Obdobi", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob" };
        const TGContainerPtr all = refektatest::structureSource();
        const TGConfigurationContainer* t = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        // Collects each name of the full structure that isn't in kept, so structureWithout()
        // leaves these out and the database is created with little beyond what the membership
        // windows need. A window that starts to use another table needs its name in kept.
        for (qint32 i = 0; i < t->currentCount(); ++i)
            if (!kept.contains(t->currentNames(i)))
                dropped << t->currentNames(i);
        const TGContainerPtr structure = refektatest::structureWithout(
            dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        // Installed before the module is created, so that a message or dialog raised while
        // connecting already goes to the test's dialog service and can't block the run.
        SetDialogService(dialogs);
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // Returns the shared configuration container to its root. The call above moved it to the
        // Database node, and later readers would otherwise start from there.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        params->setConnectionType(0);
        // Takes the path out of the connection string of the database just created, so the module
        // opens that same file and not one named in the configuration.
        params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        module = TAbstractDataModule::Create<TestModule>();
        if (!module->Connection->Connected())
            return nullptr;
        seed();
        return module.get();
    }

    TADOConnection& data() { return *module->Connection; }
    void exec(const QString& sql, const QVariantList& values = {}) { data().Execute(sql, values); }
    // Turns the TDateTime value 0, used here for "no date", into an SQL NULL. Without this an open
    // end would be stored as a real date far in the past and the membership would look ended.
    static QVariant day(TDateTime v) { return v == 0 ? QVariant() : QVariant(QDateTimeFromDateTime(v)); }

    // Runs once per database, from open(). The deletes go from memberships to divisions to types,
    // so that no row is left pointing at one already gone. Persons, relations, types and divisions
    // then stay for all tests, and clear() leaves them alone.
    void seed()
    {
        exec(QStringLiteral("delete from RozdeleniOsob"));
        exec(QStringLiteral("delete from Rozdeleni"));
        exec(QStringLiteral("delete from TypRozdeleni"));
        for (int p = 1; p <= 10; ++p) {
            exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, ?, ?)"),
                { rc(p), QStringLiteral("Jan%1").arg(p), QStringLiteral("Novak%1").arg(p) });
            const TDateTime entry = p == 8 ? Today + 1 : Entry;
            // A 0 passes through day() and is stored as NULL, an open relation. Person 6 gets 14
            // June and person 7 gets 15 June, which gives the filters one relation on each side of
            // the "still active today" limit.
            const TDateTime end = p == 6 ? Today - 1 : p == 7 ? Today : 0;
            exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni, ID) values "
                                "(?, ?, ?, ?, ?)"),
                { rc(p), QString::number(p), day(entry), day(end), p });
        }
        // Same person and entry date as relation "1" but its own number, which shows whether a
        // window works by person or by relation. ID 11 follows the 1 to 10 used in the loop, and
        // the missing end date leaves the relation open.
        exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) values (?, ?, ?, ?)"),
            { rc(1), QStringLiteral("1b"), day(Entry), 11 });
        // Each row is the type code and then the three rule flags in the column order of the
        // insert: no overlaps, no gaps, no change in a closed period. So { 3, 0, 1, 0 } is type 3,
        // which forbids gaps only.
        const int types[][4] = { { 1, 0, 0, 0 }, { 2, 1, 0, 0 }, { 3, 0, 1, 0 }, { 6, 1, 1, 1 }, { -1, 0, 0, 0 } };
        for (const auto& t : types)
            exec(QStringLiteral("insert into TypRozdeleni (Kod, Popis, ZakazatDuplicitu, ZakazatMezery, "
                                "ZakazatZmenuVUzavObdobi, Aktivni) values (?, ?, ?, ?, ?, 1)"),
                { t[0], QStringLiteral("Typ %1").arg(t[0]), t[1], t[2], t[3] });
        // Leaves the division open when no date is given, since 0 becomes NULL. The creation date,
        // 1 January 2019, is also the start of the oldest memberships the tests insert, so no
        // membership predates its division.
        auto division = [this](int type, const char* code, TDateTime dissolved = 0) {
            exec(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, DatumZruseni) "
                                "values (?, ?, ?, ?, ?)"),
                { type, QString::fromLatin1(code), QStringLiteral("Popis ") + QString::fromLatin1(code),
                    day(d(1, 1, 2019)), day(dissolved) });
        };
        division(1, "D1");
        division(1, "D2");
        division(1, "D3", d(5, 31));
        division(1, "D4", d(6, 10));
        division(2, "E1");
        division(2, "E2");
        division(2, "E3");
        division(3, "G1");
        division(6, "H1");
        division(-1, "W1");
    }
    // Puts the shared database, the rights and the stored choices back before each test. A test
    // that changes something else, such as a person or a division, must undo it itself or extend
    // this method.
    void clear()
    {
        // Has to precede the delete below, which a leftover trigger could abort. The tests give
        // their delete trigger and their update trigger the same name, so this one statement
        // removes either.
        exec(QStringLiteral("drop trigger if exists NoDelete"));
        exec(QStringLiteral("delete from RozdeleniOsob"));
        exec(QStringLiteral("delete from Obdobi"));
        exec(QStringLiteral("delete from SYS_DB_LOG"));
        exec(QStringLiteral("delete from SYS_LOG"));
        dialogs->messages.clear();
        dialogs->dialogs.clear();
        module->fakeSecurity().canInsert = true;
        module->fakeSecurity().canDelete = true;
        module->settings->setPotvrzovatPresunMeziSeznamy(true);
        // Empties the stored options of the dates dialog and of the record form. Otherwise the
        // start of 1 July saved by datesDialog() would turn up as the default in the next test
        // that opens the dialog.
        for (TGConfigurationContainer* c : { TForm_RozdeleniDatumy::settingsContext(),
                 NeedChildContainer(NeedChildContainer(module->security->userSettingCCF, QStringLiteral("DBForms")),
                     QStringLiteral("TRozdeleniOsobyFormular")) })
            c->currentClear();
    }
    // Writes the row directly with SQL, so no rule of the type is applied and a test can start
    // from any state. The personal number defaults to the person's number; pass "1b" for the
    // second relation. A 0 in dO means an open end.
    void membership(
        int type, const char* division, int person, TDateTime od, TDateTime dO, const QString& oc = QString())
    {
        // DatumNastupu must repeat the entry date that seed() gave the relation: 16 June 2026 for
        // person 8 and 1 January 2020 for the others. If seed() changes, this line has to follow.
        exec(QStringLiteral("insert into RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, "
                            "PlatnostOd, PlatnostDo) values (?, ?, ?, ?, ?, ?, ?)"),
            { type, QString::fromLatin1(division), rc(person), oc.isEmpty() ? QString::number(person) : oc,
                day(person == 8 ? Today + 1 : Entry), day(od), day(dO) });
    }
    // "division:person:from|to" of the memberships of a type, in order.
    QStringList rows(int type)
    {
        TADOQuery q;
        q.setConnection(&data());
        // Personal numbers are text, since "1b" is one of them, so the database orders them as
        // text: "1" and "10" come before "2".
        q.SQL().setText(QStringLiteral("select Rozdeleni, OsobniCislo, PlatnostOd, PlatnostDo from RozdeleniOsob "
                                       "where KodTypuRozdeleni = :t order by Rozdeleni, OsobniCislo, PlatnostOd"));
        q.Parameters().ParamByName(QStringLiteral("t")).Value = type;
        q.Open();
        QStringList list;
        for (q.First(); !q.Eof(); q.Next()) {
            // Reads from the current record of q, so it is only meaningful inside this loop. A
            // NULL becomes "-", hence an open membership ends in "|-", as in "D1:2:2026-01-01|-".
            auto text = [&q](const char* name) {
                TField& f = q.FieldByName(QString::fromLatin1(name));
                return f.IsNull() ? QStringLiteral("-")
                                  : QDateTimeFromDateTime(f.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
            };
            list << q.FieldByName(QStringLiteral("Rozdeleni")).AsString() + QLatin1Char(':')
                    + q.FieldByName(QStringLiteral("OsobniCislo")).AsString() + QLatin1Char(':') + text("PlatnostOd")
                    + QLatin1Char('|') + text("PlatnostDo");
        }
        return list;
    }
    // The application log as "category|description|comment".
    QStringList appLog()
    {
        TADOQuery q;
        q.setConnection(&data());
        // Only rows of the membership category are read, oldest first. GTimeStampAddValue settles
        // the order of rows with an equal time stamp, so last() in a test is the newest entry.
        q.SQL().setText(QStringLiteral("select GCategory, GDecription, GComment from SYS_LOG where GCategory = "
                                       "'Skupiny/rozdělení' order by GTimeStamp, GTimeStampAddValue"));
        q.Open();
        QStringList list;
        for (q.First(); !q.Eof(); q.Next())
            list << q.Fields()[0]->AsString() + QLatin1Char('|') + q.Fields()[1]->AsString() + QLatin1Char('|')
                    + q.Fields()[2]->AsString();
        return list;
    }
    // Gives the source text of each database log row, oldest first and without padding. The tests
    // use it to check which window or unit a change was logged under.
    QStringList dbLogSources()
    {
        TADOQuery q;
        q.setConnection(&data());
        q.SQL().setText(
            QStringLiteral("select GSrcDescription from SYS_DB_LOG order by GTimeStamp, GTimeStampAddValue"));
        q.Open();
        QStringList list;
        for (q.First(); !q.Eof(); q.Next())
            list << q.Fields()[0]->AsString().trimmed();
        return list;
    }
    QStringList messageTexts() const
    {
        return dialogs->messageTexts();
    }

    // Declared before module, so it is also destroyed after it: the database must not go away
    // while the module still holds a connection.
    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

// A master record over one row: a division or a working relation.
struct Master {
    // Opens the query with values bound by position, so they must be listed in the order in which
    // the parameters appear in the SQL. The text is set first because the parameters come from it.
    Master(TADOConnection& c, const QString& sql, const QVariantList& values)
    {
        q.setConnection(&c);
        q.SQL().setText(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Parameters()[i].Value = values[i];
        q.Open();
        source.setDataSet(&q);
    }
    TADOQuery q;
    // Windows are given the address of this member. A Master must therefore stay where it is and
    // outlive each window built on it; the tests ensure that by declaring the master before the
    // form.
    TDataSource source;
};

// A division is identified by its type and code together, so both are needed to get a single row.
std::unique_ptr<Master> divisionMaster(Fixture& f, int type, const QString& code)
{
    return std::make_unique<Master>(f.data(),
        QStringLiteral("select * from Rozdeleni where KodTypuRozdeleni = :t and Kod = :k"),
        QVariantList { type, code });
}

// Without oc the person's number is used, so relationMaster(*f, 1) is relation "1" and never "1b".
std::unique_ptr<Master> relationMaster(Fixture& f, int person, const QString& oc = QString())
{
    return std::make_unique<Master>(f.data(),
        QStringLiteral("select * from PracovniPomer where RC = :rc and OsobniCislo = :oc"),
        QVariantList { rc(person), oc.isEmpty() ? QString::number(person) : oc });
}

// Walks the browser's own data set, so the active filters apply and the current record is moved to
// the end. A test that needs a certain record afterwards must locate it again. The values are
// sorted as text, so expected lists must be sorted too.
QStringList column(TAbstractBrowser* b, const char* field)
{
    QStringList out;
    TCustomADODataSet* ds = b->mainDataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QString::fromLatin1(field)).AsString();
    out.sort();
    return out;
}

// Sorts as text to match column(): the numbers 1, 3 and 10 with "1b" added come out as "1", "10",
// "1b", "3".
QStringList numbers(std::initializer_list<int> list, const QStringList& more = {})
{
    QStringList out = more;
    for (int i : list)
        out << QString::number(i);
    out.sort();
    return out;
}

// R01's second working relation, never a member.
const QStringList Second { QStringLiteral("1b") };

// Replaces the grid selection by locating each key and marking the row it lands on. A failed
// QVERIFY2 leaves only this helper: the failure is recorded, but the calling test goes on with the
// rows selected so far.
void select(TAbstractNestedShiftBrowser* b, const char* field, const QStringList& keys)
{
    b->DBGrid->SelectedRows().Clear();
    for (const QString& key : keys) {
        QVERIFY2(b->mainDataSet()->Locate(QString::fromLatin1(field), key), qPrintable(key));
        b->DBGrid->SelectedRows().setCurrentRowSelected(true);
    }
}

// Runs fn and returns the text of the exception, or an empty string when none was thrown.
// Comparing the result with QString() is therefore the check that the action succeeded. An
// exception not derived from std::exception passes through.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// Each test takes the shared fixture, inserts memberships with SQL, builds a window over a master
// record, works its controls and then compares lists, stored rows, messages and logs. Dialogs open
// inside the call under test, so their answers are queued before that call. The _data methods
// supply the table rows for the test of the same name.
class TestMemberships : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> m_fixture;
    // Settings container handed to the windows, new for each test. Windows built within one test
    // share it, which is how a second form can be checked for picking up the choices of the first.
    TGContainerPtr ccf;

    // Builds the fixture on first use and keeps it, since creating a database for each test would
    // be slow. If opening fails, the fixture is dropped and null is returned, so a later test
    // tries again and the caller must check the pointer. The old ccf is replaced here, so no
    // window may survive from one test to the next.
    Fixture* fixture()
    {
        if (!m_fixture) {
            m_fixture = std::make_unique<Fixture>();
            if (!m_fixture->open()) {
                m_fixture.reset();
                return nullptr;
            }
        }
        m_fixture->clear();
        ccf = TGConfigurationContainer::Create();
        return m_fixture.get();
    }
    // Follows the same path below the user's settings that Fixture::clear() empties: DBForms, then
    // TRozdeleniOsobyFormular. If one of them changes, the other must too.
    static TGConfigurationContainer* recordFormSettings(Fixture* f)
    {
        return NeedChildContainer(NeedChildContainer(f->module->security->userSettingCCF, QStringLiteral("DBForms")),
            QStringLiteral("TRozdeleniOsobyFormular"));
    }
    // The form is created without an owner, so the returned pointer owns it. It works with the
    // addresses of ccf and of the master's data source, which both have to outlive it.
    template <class T> std::unique_ptr<T> shiftForm(Master& master)
    {
        return std::unique_ptr<T>(TAbstractShiftForm::Create<T>(nullptr, ccf.get(), &master.source));
    }
    // The memberships that the left list of the members form shows for
    // person filters: current members of D2 (1) and D1 (2); a membership of
    // D1 ending today (3), of D2 starting tomorrow (4), of D1 ended
    // yesterday (5); ended ones of D1 (6, 7, 8); a type-2 member (9).
    void leftListMemberships(Fixture* f)
    {
        f->membership(1, "D2", 1, d(1, 1), 0);
        f->membership(1, "D1", 2, d(1, 1), 0);
        f->membership(1, "D1", 3, d(1, 1), Today);
        f->membership(1, "D2", 4, Today + 1, 0);
        f->membership(1, "D1", 5, d(1, 1), Today - 1);
        for (int p : { 6, 7, 8 })
            f->membership(1, "D1", p, d(1, 1, 2019), d(1, 31, 2019));
        // This membership is of another type, so it must not count in the lists of type 1: person
        // 9 stays on offer in all the left-list cases.
        f->membership(2, "E1", 9, d(1, 1), 0);
    }

private slots:
    // Closes the module and the database once the last test has run, without waiting for the test
    // object to be destroyed.
    void cleanupTestCase() { m_fixture.reset(); }

    // The master is D1. Membership counts per relation: person 1 is hidden as a member of D2, yet
    // the same person's relation "1b" is offered. Person 3, whose membership ends today, and
    // person 4, whose membership starts tomorrow, both count as not being members now.
    void membersLeftList_data()
    {
        QTest::addColumn<bool>("neclenove");
        QTest::addColumn<bool>("aktivniPP");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("unassigned, all") << true << false << numbers({ 3, 4, 5, 6, 7, 8, 9, 10 }, Second);
        // With the box off only current members of D1 itself are left out. That is person 2 alone;
        // person 1 comes back, being in D2.
        QTest::newRow("all but members here") << false << false << numbers({ 1, 3, 4, 5, 6, 7, 8, 9, 10 }, Second);
        // The active filter removes 6, who left yesterday, and 8, who enters tomorrow. Relation 7
        // ends today and still counts as active in this list, unlike in the right list.
        QTest::newRow("unassigned, active relations") << true << true << numbers({ 3, 4, 5, 7, 9, 10 }, Second);
        QTest::newRow("active relations, not members here")
            << false << true << numbers({ 1, 3, 4, 5, 7, 9, 10 }, Second);
    }
    void membersLeftList()
    {
        QFETCH(bool, neclenove);
        QFETCH(bool, aktivniPP);
        QFETCH(QStringList, offered);
        Fixture* f = fixture();
        QVERIFY(f);
        leftListMemberships(f);
        auto master = divisionMaster(*f, 1, QStringLiteral("D1"));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        QVERIFY(form->CheckBoxNeclenove->isChecked());
        QVERIFY(form->RB_LeftVsichni->isChecked());
        // The defaults were just checked, box on and all relations shown, so a click is made only
        // when the data row asks for the other state. A click in each case would reverse the
        // choice.
        if (!neclenove)
            form->CheckBoxNeclenove->click();
        if (aktivniPP)
            form->RB_LeftAktivniPP->click();
        QCOMPARE(column(form->LeftBrowser, "OsobniCislo"), offered);
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("CheckBoxNeclenove_checked"), true), neclenove);
        QCOMPARE(ccf->currentGetIntegerDefault(QStringLiteral("RGLeft_ItemIndex"), 0), aktivniPP ? 1 : 0);
        // A new form takes the choice from the settings.
        auto again = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        QCOMPARE(again->CheckBoxNeclenove->isChecked(), neclenove);
        QCOMPARE(again->RB_LeftAktivniPP->isChecked(), aktivniPP);
        QCOMPARE(column(again->LeftBrowser, "OsobniCislo"), offered);
    }

    // All shows each person with a membership row in D1, past ones included: 6, 7 and 8 were
    // members only in January 2019. The other two choices look at the working relation and not at
    // the membership, so person 5 is active although the membership ended yesterday.
    void membersRightList_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("shown");
        // 6 ended yesterday, 7 ends today (no longer active), 8 enters tomorrow.
        QTest::newRow("Všichni") << 0 << numbers({ 2, 3, 5, 6, 7, 8 });
        QTest::newRow("Aktivní") << 1 << numbers({ 2, 3, 5 });
        QTest::newRow("Neaktivní") << 2 << numbers({ 6, 7, 8 });
    }
    void membersRightList()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, shown);
        Fixture* f = fixture();
        QVERIFY(f);
        leftListMemberships(f);
        auto master = divisionMaster(*f, 1, QStringLiteral("D1"));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        // The order of the buttons must match the stored index, because choice serves both as the
        // position here and as the expected RGRight_ItemIndex.
        QRadioButton* buttons[] = { form->RB_RightVsichni, form->RB_RightAktivni, form->RB_RightNeaktivni };
        buttons[choice]->click();
        QCOMPARE(column(form->RightBrowser, "OsobniCislo"), shown);
        QCOMPARE(ccf->currentGetIntegerDefault(QStringLiteral("RGRight_ItemIndex"), 0), choice);
        QCOMPARE(form->P_Nevybrane->text(), QStringLiteral("Osoby pro výběr členů"));
        QCOMPARE(form->P_Vybrane->text(), QStringLiteral("Členové"));
        QCOMPARE(form->A_MoveRight->toolTip(), QStringLiteral("Přidá vybrané osoby mezi členy skupiny"));
        QCOMPARE(form->A_MoveAllLeft->toolTip(), QStringLiteral("Zruší všem zobrazeným osobám členství ve skupině"));
    }

    void membersFollowMasterRecord()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        leftListMemberships(f);
        Master master(f->data(), QStringLiteral("select * from Rozdeleni where KodTypuRozdeleni = 1 order by Kod"), {});
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(master);
        QVERIFY(master.q.Locate(QStringLiteral("Kod"), QStringLiteral("D1")));
        form->CheckBoxNeclenove->click(); // only this division's members count
        QVERIFY(!column(form->LeftBrowser, "OsobniCislo").contains(QStringLiteral("2")));
        // Moving the master record is enough; nothing is refreshed by hand. For D2 the current
        // member is 1, so 2 is offered again. Person 4, who starts tomorrow, is in both lists: not
        // a member yet, but already with a membership row.
        QVERIFY(master.q.Locate(QStringLiteral("Kod"), QStringLiteral("D2")));
        QCOMPARE(column(form->LeftBrowser, "OsobniCislo"), numbers({ 2, 3, 4, 5, 6, 7, 8, 9, 10 }, Second));
        QCOMPARE(column(form->RightBrowser, "OsobniCislo"), numbers({ 1, 4 }));
    }

    void personDivisions()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // Relation 1 is now in D2 and was in D1 until the end of 2025. On the left D2 is hidden as
        // current while D1 is offered again; on the right both appear. D4 is offered because it
        // was dissolved on 10 June, within the period. The E1 row is for the switch to type 2
        // below.
        f->membership(1, "D2", 1, d(1, 1), 0);
        f->membership(1, "D1", 1, d(1, 1, 2025), d(12, 31, 2025));
        f->membership(2, "E1", 1, d(1, 1), 0);
        auto master = relationMaster(*f, 1);
        auto form = shiftForm<TSForm_RozdeleniOsoby>(*master);
        form->SetTypRozdeleni(1);
        QCOMPARE(form->property("TypRozdeleni").toInt(), 1);
        QVERIFY(form->CB_JenPlatnaRozdeleni->isChecked());
        QVERIFY(form->CB_JenPlatnaRozdeleni->font().bold());
        // D3 was dissolved before the period; an ended membership hides nothing.
        QCOMPARE(column(form->LeftBrowser, "Kod"), (QStringList { "D1", "D4" }));
        QCOMPARE(column(form->RightBrowser, "Rozdeleni"), (QStringList { "D1", "D2" }));
        form->CB_JenPlatnaRozdeleni->click();
        QVERIFY(!form->CB_JenPlatnaRozdeleni->font().bold());
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("JenPlatnaRozdeleni"), true), false);
        QCOMPARE(column(form->LeftBrowser, "Kod"), (QStringList { "D1", "D3", "D4" }));
        // Ended, the membership of D2 offers D2 again.
        f->exec(
            QStringLiteral("update RozdeleniOsob set PlatnostDo = ? where Rozdeleni = 'D2'"), { Fixture::day(Today) });
        // The update went straight to the database, so the lists have to be reloaded to see it. An
        // end date equal to today already makes the division available again.
        form->RefreshDataSets();
        QCOMPARE(column(form->LeftBrowser, "Kod"), (QStringList { "D1", "D2", "D3", "D4" }));
        // Through the property, as the person form switches its pages.
        form->setProperty("TypRozdeleni", 2);
        form->RefreshDataSets();
        QCOMPARE(column(form->LeftBrowser, "Kod"), (QStringList { "E2", "E3" }));
        QCOMPARE(column(form->RightBrowser, "Rozdeleni"), (QStringList { "E1" }));
        QCOMPARE(form->P_Nevybrane->text(), QStringLiteral("Není členem"));
        QCOMPARE(form->P_Vybrane->text(), QStringLiteral("Je členem"));
    }

    void personDivisionsAddAndRemove()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        f->module->settings->setPotvrzovatPresunMeziSeznamy(false);
        auto master = relationMaster(*f, 2);
        QWidget host;
        TSForm_RozdeleniOsoby* form
            = TSForm_RozdeleniOsoby::CreateNastedShiftFormRozdeleni(nullptr, ccf.get(), 1, &host, &master->source);
        // Declared after host, so the form is deleted first and takes itself off its parent. In
        // the opposite order host would delete its child and this pointer would delete it a second
        // time.
        std::unique_ptr<TSForm_RozdeleniOsoby> owned(form);
        QCOMPARE(form->TypRozdeleni, 1);
        QCOMPARE(form->parentWidget(), &host);
        // Accepts the dialog without touching it, so its defaults apply: the first membership
        // starts on the entry date and a further one ends the one before it.
        f->dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        select(form->LeftBrowser, "Kod", { QStringLiteral("D1"), QStringLiteral("D4") });
        form->MoveSelectedRecordsRight();
        // The first membership of the type starts on the entry date; the
        // second continues it from today.
        QCOMPARE(f->rows(1), (QStringList { "D1:2:2020-01-01|2026-06-14", "D4:2:2026-06-15|-" }));
        QCOMPARE(f->messageTexts(), QStringList {});
        select(form->RightBrowser, "Rozdeleni", { QStringLiteral("D4") });
        form->MoveSelectedRecordsLeft();
        // Removing a membership deletes its row and nothing more. D1 keeps the end of 14 June that
        // it got when D4 was added; it isn't opened again.
        QCOMPARE(f->rows(1), (QStringList { "D1:2:2020-01-01|2026-06-14" }));
        QCOMPARE(f->dbLogSources().last(), QStringLiteral("Rozdělení osoby <TSForm_RozdeleniOsoby>"));
        // Without the delete right the removal itself refuses.
        f->module->fakeSecurity().canDelete = false;
        QCOMPARE(errorOf([&] { form->moveRecordLeft(); }),
            QStringLiteral("Na rušení záznamů v tabulce: \"RozdeleniOsob\" nemáte právo!"));
        QCOMPARE(f->rows(1), (QStringList { "D1:2:2020-01-01|2026-06-14" }));
    }

    void batchWithRefusals()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // Three break "no overlaps" with a membership that starts next month.
        for (int p : { 3, 4, 5 })
            f->membership(2, "E2", p, d(7, 1), d(12, 31));
        auto master = divisionMaster(*f, 2, QStringLiteral("E1"));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        QStringList all = numbers({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
        QCOMPARE(column(form->LeftBrowser, "OsobniCislo"), numbers({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, Second));
        // All ten relations are selected but not "1b". Persons 3, 4 and 5 are in E2 from 1 July,
        // so an open membership of E1 from 15 June would overlap it and type 2 refuses them.
        select(form->LeftBrowser, "OsobniCislo", all);
        // The answers are queued in the order in which the move asks: confirm, choose dates, offer
        // to show the errors, show them. The dates are asked once for the whole batch.
        f->dialogs->answerMessage(mrYes);
        f->dialogs->answerDialog([](QDialog* dialog) {
            auto* dates = qobject_cast<TForm_RozdeleniDatumy*>(dialog);
            if (!dates)
                return int(mrCancel);
            dates->CB_PvniZaznamDleNastupu->click(); // the memberships start today
            dates->B_OK->click();
            return dates->result();
        });
        f->dialogs->answerMessage(mrYes);
        QString viewed;
        f->dialogs->answerDialog([&viewed](QDialog* viewer) {
            viewed = viewer->windowTitle();
            return int(mrOk);
        });
        form->MoveSelectedRecordsRight();
        QStringList expected;
        // The three refusals don't stop the others. Persons 6 and 8 are added too, although one
        // relation ended yesterday and the other starts tomorrow.
        for (int p : { 1, 2, 6, 7, 8, 9, 10 })
            expected << QStringLiteral("E1:%1:2026-06-15|-").arg(p);
        // Both lists are sorted again because the orders differ. The query puts "1" before "10",
        // but in the joined text "E1:10:" sorts before "E1:1:", as the digit 0 comes before the
        // colon.
        expected.sort();
        QStringList got = f->rows(2).filter(QStringLiteral("E1:"));
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(f->messageTexts(),
            (QStringList {
                "Přidat označené osoby mezi členy?", "Při vkládání osob došlo k chybám\nZobrazit tyto chyby?" }));
        QCOMPARE(viewed, QStringLiteral("Chyby při vkládání osob do rozdělení"));
        const QStringList log = f->appLog();
        // The whole batch leaves a single row, with the three refusals in its comment. The seven
        // successful additions write none in this category.
        QCOMPARE(log.size(), 1);
        QVERIFY(
            log.first().startsWith(QStringLiteral("Skupiny/rozdělení|Chyby při vkládání osob do rozdělení|Chyby :\r")));
        QCOMPARE(log.first().count(QStringLiteral("nelze přiřadit rozdělení E1 typu 2.")), 3);
        for (int p : { 3, 4, 5 })
            QVERIFY(log.first().contains(QStringLiteral("RČ: %1, OČ: %2,").arg(rc(p)).arg(p)));
        // The next move starts with an empty list.
        f->dialogs->messages.clear();
        f->dialogs->answerMessage(mrYes);
        f->dialogs->answerDialog([](QDialog*) { return int(mrOk); });
        select(form->LeftBrowser, "OsobniCislo", { QStringLiteral("3") });
        // Declines to see the errors, so no viewer opens. The log row is still written, as the
        // count of two below shows, and holds only this move's own refusal.
        f->dialogs->answerMessage(mrNo);
        form->MoveSelectedRecordsRight();
        QCOMPARE(f->appLog().size(), 2);
        QCOMPARE(f->appLog().last().count(QStringLiteral("nelze přiřadit")), 1);
        QCOMPARE(f->messageTexts().size(), 2);
    }

    void removalWithoutQuestion()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // Switches off the question before a move. The removal then runs without any message or
        // dialog, so no answer is queued for it.
        f->module->settings->setPotvrzovatPresunMeziSeznamy(false);
        f->membership(1, "D1", 2, d(1, 1), 0);
        f->membership(1, "D1", 3, d(1, 1), 0);
        auto master = divisionMaster(*f, 1, QStringLiteral("D1"));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        select(form->RightBrowser, "OsobniCislo", { QStringLiteral("2") });
        form->MoveSelectedRecordsLeft();
        QCOMPARE(f->messageTexts(), QStringList {});
        QCOMPARE(f->dialogs->dialogs, QStringList {});
        QCOMPARE(f->rows(1), (QStringList { "D1:3:2026-01-01|-" }));
        // A successful removal writes one row of its own, with the person's name, number, division
        // and type. The comment column stays empty, hence the closing bar.
        QCOMPARE(f->appLog(),
            (QStringList {
                "Skupiny/rozdělení|Zrušeno členství osoby: Jan2 Novak2 (o.č.: 2), v rozdělení: D1 (Typ: 1)|" }));
        QCOMPARE(f->dbLogSources(), (QStringList { "Členové rozdělení <TSForm_ClenoveRozdeleni>" }));
        // Adding still asks for the dates; Storno there adds nothing.
        select(form->LeftBrowser, "OsobniCislo", { QStringLiteral("4") });
        f->dialogs->answerDialog([](QDialog* dialog) {
            static_cast<TForm_RozdeleniDatumy*>(dialog)->B_Storno->click();
            return dialog->result();
        });
        form->MoveSelectedRecordsRight();
        QCOMPARE(f->dialogs->dialogs, (QStringList { "Nastavení datumů pro přiřazení rozdělení" }));
        QCOMPARE(f->messageTexts(), QStringList {});
        QCOMPARE(f->rows(1), (QStringList { "D1:3:2026-01-01|-" }));
    }

    void removalRightsAndErrors()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        for (int p : { 2, 3, 4 })
            f->membership(1, "D1", p, d(1, 1), 0);
        auto master = divisionMaster(*f, 1, QStringLiteral("D1"));
        // The right is changed before a form is built, and the next case builds a new form, so
        // that its actions are set up with the rights then in force.
        f->module->fakeSecurity().canDelete = false;
        {
            auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
            QVERIFY(!form->A_MoveLeft->isEnabled());
            QVERIFY(!form->A_MoveAllLeft->isEnabled());
            QVERIFY(form->A_MoveRight->isEnabled());
            // Calls the method directly, past the disabled action. The right is checked again
            // inside the move, so the refusal comes as an exception and all three rows stay.
            QCOMPARE(errorOf([&] { form->MoveAllRecordsLeft(); }),
                QStringLiteral("Na rušení záznamů v tabulce: \"RozdeleniOsob\" nemáte právo!"));
            QCOMPARE(f->rows(1).size(), 3);
        }
        f->module->fakeSecurity().canDelete = true;
        f->module->fakeSecurity().canInsert = false;
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        QVERIFY(!form->A_MoveRight->isEnabled());
        QCOMPARE(errorOf([&] { form->MoveSelectedRecordsRight(); }),
            QStringLiteral("Na vkládání nových záznamů do tabulky: \"RozdeleniOsob\" nemáte právo!"));
        // A database error shows its box and the batch goes on.
        f->exec(QStringLiteral("create trigger NoDelete before delete on RozdeleniOsob when old.RC = 'R03' "
                               "begin select raise(abort, 'zamceno'); end"));
        // The trigger blocks R03 only. Persons 2 and 4 are removed even so, which leaves one row,
        // two messages (the question and one error box) and two log rows, one for each completed
        // removal.
        select(form->RightBrowser, "OsobniCislo", numbers({ 2, 3, 4 }));
        f->dialogs->answerMessage(mrYes);
        form->MoveSelectedRecordsLeft();
        QCOMPARE(f->rows(1), (QStringList { "D1:3:2026-01-01|-" }));
        const QStringList texts = f->messageTexts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QStringLiteral("Zrušit označené osoby ze seznamu členů?"));
        QVERIFY2(texts[1].startsWith(QStringLiteral("Chyba při mazání člena rozdělení.\n")), qPrintable(texts[1]));
        QVERIFY(texts[1].contains(QStringLiteral("zamceno")));
        QCOMPARE(f->appLog().size(), 2);
    }

    // The edit mask keeps its separators in the text, so an emptied date arrives as blanks and
    // dots and not as an empty string. Both such forms have to be stored as NULL, an open end,
    // while a complete date is stored as typed.
    void clearingTheEnd_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty mask") << QStringLiteral("  .  .    ") << QStringLiteral("D1:2:2026-01-01|-");
        QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("D1:2:2026-01-01|-");
        QTest::newRow("a date") << QStringLiteral("30.06.2026") << QStringLiteral("D1:2:2026-01-01|2026-06-30");
    }
    void clearingTheEnd()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture* f = fixture();
        QVERIFY(f);
        f->membership(1, "D1", 2, d(1, 1), d(3, 31));
        auto master = divisionMaster(*f, 1, QStringLiteral("D1"));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        TCustomADODataSet* ds = form->RightBrowser->mainDataSet();
        QCOMPARE(ds->FieldByName(QStringLiteral("PlatnostDo")).EditMask, QStringLiteral("!99/99/0000;1; "));
        ds->Edit();
        // Goes through the field's text conversion, as typing in the grid would. Setting a date
        // value directly would bypass what is tested here.
        ds->FieldByName(QStringLiteral("PlatnostDo")).setText(typed);
        ds->Post();
        QCOMPARE(f->rows(1), QStringList { stored });
    }

    // Two memberships follow each other: 1 January to 31 March, then from 1 April. An end of 15
    // April would share 1 to 15 April with the second one. An end of 20 March leaves 21 to 31
    // March uncovered, which type 2 accepts and type 3 refuses.
    void editedDates_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("newEnd");
        QTest::addColumn<QString>("refusal");
        const QString head = QStringLiteral("Nejsou splněna pravidla nastavená pro daný typ rozdělení:\r\n");
        QTest::newRow("into an overlap") << 2 << d(4, 15) << head + QStringLiteral("Duplicita záznamů. ");
        QTest::newRow("narrowing without a gap rule") << 2 << d(3, 20) << QString();
        QTest::newRow("opening a gap") << 3 << d(3, 20) << head + QStringLiteral("Mezery v časové posloupnosti. ");
    }
    void editedDates()
    {
        QFETCH(int, type);
        QFETCH(double, newEnd);
        QFETCH(QString, refusal);
        Fixture* f = fixture();
        QVERIFY(f);
        const char* division = type == 2 ? "E1" : "G1";
        f->membership(type, division, 2, d(1, 1), d(3, 31));
        f->membership(type, division, 2, d(4, 1), 0);
        auto master = divisionMaster(*f, type, QString::fromLatin1(division));
        auto form = shiftForm<TSForm_ClenoveRozdeleni>(*master);
        TCustomADODataSet* ds = form->RightBrowser->mainDataSet();
        // Both rows belong to the same person and division, so only the start date tells them
        // apart.
        QVERIFY(ds->Locate(QStringLiteral("PlatnostOd"), QDateTimeFromDateTime(d(1, 1))));
        ds->Edit();
        ds->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(newEnd);
        const QString raised = errorOf([&] { ds->Post(); });
        QCOMPARE(raised, refusal);
        // A refused change must leave the old end, 31 March, in the database; an accepted one must
        // show the new end.
        const QString end
            = QDateTimeFromDateTime(refusal.isEmpty() ? newEnd : d(3, 31)).toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(f->rows(type),
            (QStringList { QStringLiteral("%1:2:2026-01-01|%2").arg(QLatin1String(division), end),
                QStringLiteral("%1:2:2026-04-01|-").arg(QLatin1String(division)) }));
        // After a refusal the data set stays in edit mode, so a user could correct the date. The
        // test cancels the edit before the form is destroyed.
        QCOMPARE(ds->State(), refusal.isEmpty() ? dsBrowse : dsEdit);
        if (!refusal.isEmpty())
            ds->Cancel();
    }

    void narrowingOverAClosedPeriod()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // The membership covers the closed March both before and after its end is set to 30 June.
        // Nothing changes within the closed period, so the type's third rule lets the edit
        // through.
        f->membership(6, "H1", 1, d(1, 1), 0);
        f->exec(
            QStringLiteral("insert into Obdobi (aplikace, pocatekObdobi, konecObdobi, Uzavreno) values (?, ?, ?, 1)"),
            { TMainDataModule::ApplicationID, Fixture::day(d(3, 1)), Fixture::day(d(3, 31)) });
        auto master = relationMaster(*f, 1);
        auto form = shiftForm<TSForm_RozdeleniOsoby>(*master);
        form->SetTypRozdeleni(6);
        TCustomADODataSet* ds = form->RightBrowser->mainDataSet();
        QCOMPARE(ds->RecordCount(), 1);
        ds->Edit();
        ds->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(d(6, 30));
        QCOMPARE(errorOf([&] { ds->Post(); }), QString());
        QCOMPARE(f->rows(6), (QStringList { "H1:1:2026-01-01|2026-06-30" }));
    }

    void allMembershipsBrowser()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // One row for each thing the list has to tell apart: relation "1", the same person's
        // relation "1b", a work place of type -1, and another person. The work place appears in
        // neither state of the box, and person 2 is never listed.
        f->membership(1, "D1", 1, d(1, 1), 0);
        f->membership(2, "E1", 1, d(1, 1), 0, QStringLiteral("1b"));
        f->membership(-1, "W1", 1, d(1, 1), 0);
        f->membership(1, "D2", 2, d(1, 1), 0);
        auto master = relationMaster(*f, 1);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        std::unique_ptr<TRozdeleniOsobyBrowser> b(
            TAbstractBrowser::Create<TRozdeleniOsobyBrowser>(nullptr, ccf.get(), QString(), &extra));
        b->mainDataSet()->Open();
        QVERIFY(!b->CB_VsechnyPracovniPomery->isChecked());
        QCOMPARE(column(b.get(), "Rozdeleni"), QStringList { "D1" });
        b->CB_VsechnyPracovniPomery->click();
        QCOMPARE(column(b.get(), "Rozdeleni"), (QStringList { "D1", "E1" }));
        QCOMPARE(ccf->currentGetIntegerDefault(QStringLiteral("VsechnyPracovniPomery"), 0), 1);
        // Reopening the data set must keep the wider choice and not fall back to the relation of
        // the master record.
        b->mainDataSet()->Close();
        b->mainDataSet()->Open();
        QCOMPARE(column(b.get(), "Rozdeleni"), (QStringList { "D1", "E1" }));
        b->CB_VsechnyPracovniPomery->click();
        QCOMPARE(column(b.get(), "Rozdeleni"), QStringList { "D1" });
        // column() has walked to the end, where the last row stays current. With the box off there
        // is only the one for D1, so this reads the name of type 1.
        QCOMPARE(
            b->mainDataSet()->FieldByName(QStringLiteral("PopisTypuRozdeleni")).AsString(), QStringLiteral("Typ 1"));
    }

    void recordForm()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // E2 is open since January and E3 is booked for July. A new membership from 15 June can
        // end E2 on 14 June, but it also has to end before 1 July.
        f->membership(2, "E2", 1, d(1, 1), 0);
        f->membership(2, "E3", 1, d(7, 1), d(7, 31));
        auto master = relationMaster(*f, 1);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        std::unique_ptr<TRozdeleniOsobyBrowser> b(
            TAbstractBrowser::Create<TRozdeleniOsobyBrowser>(nullptr, ccf.get(), QString(), &extra));
        b->mainDataSet()->Open();
        // This node is passed to the form, yet the checks at the end show that the form's ccf is
        // the user's own node. Options must therefore be read there and not below the test's
        // container.
        TGConfigurationContainer* node = NeedChildContainer(ccf.get(), QStringLiteral("TRozdeleniOsobyFormular"));
        std::unique_ptr<TRozdeleniOsobyFormular> form(
            TAbstractBrowserForm::Create<TRozdeleniOsobyFormular>(b.get(), node, b->mainDataSet()));
        QStringList steps;
        // Runs while showBrowserForm() is open. QVERIFY and QCOMPARE can't be used in a function
        // that returns a value, so each result is added to steps and compared as one list
        // afterwards.
        f->dialogs->answerDialog([&](QDialog* dialog) {
            dialog->show();
            TCustomADODataSet* ds = form->mainDataSet();
            steps << QString::number(ds->State() == dsInsert);
            steps << ds->FieldByName(QStringLiteral("RC")).AsString();
            steps << QString::number(form->DBLCB_TypRozdeleni->isEnabled());
            // Nothing has been chosen yet, so the missing type is reported first. Once the type is
            // set, the next attempt reports the missing division. The record stays in insert mode
            // after each refusal.
            steps << errorOf([&] { form->postCurrentRecord(); });
            ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(2);
            steps << errorOf([&] { form->postCurrentRecord(); });
            // Ending E2 the day before is refused with the new one: E3 overlaps.
            ds->FieldByName(QStringLiteral("Rozdeleni")).setAsString(QStringLiteral("E1"));
            ds->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(Today);
            form->CB_PrvniPodleNastupu->setChecked(false);
            steps << errorOf([&] { form->postCurrentRecord(); });
            // Read straight after the refusal: E2 still has an open end and E1 isn't there, so the
            // ending of the old membership and the new row are stored together or not at all.
            steps << f->rows(2).join(QLatin1Char(' '));
            // Ended before E3 begins, it posts and E2 ends the day before.
            ds->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(d(6, 30));
            steps << errorOf([&] { form->postCurrentRecord(); });
            steps << f->rows(2).join(QLatin1Char(' '));
            steps << QString::number(form->DBLCB_TypRozdeleni->isEnabled());
            dialog->hide();
            return int(mrOk);
        });
        form->showBrowserForm(bfNewRecord);
        QCOMPARE(steps,
            (QStringList { "1", rc(1), "1", "Není zadán typ rozdělení!", "Není zadáno rozdělení!",
                "Nejsou splněna pravidla nastavená pro daný typ rozdělení:\r\nDuplicita záznamů. ",
                "E2:1:2026-01-01|- E3:1:2026-07-01|2026-07-31", "",
                "E1:1:2026-06-15|2026-06-30 E2:1:2026-01-01|2026-06-14 E3:1:2026-07-01|2026-07-31", "0" }));
        // Kept with the user's record-form settings.
        QCOMPARE(form->ccf, recordFormSettings(f));
        // Differs from the default of true, so it proves that the box unticked in the dialog was
        // stored.
        QCOMPARE(form->ccf->currentGetBooleanDefault(QStringLiteral("PrvniPodleNastupu"), true), false);
        QCOMPARE(form->ccf->currentGetBooleanDefault(QStringLiteral("PokracovatVPoslednim"), true), true);
    }

    // The ending of the open membership fails: the box shows, nothing of
    // the new membership is written, and the failure's log row outlives the
    // rollback.
    void recordFormEndingFails()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        f->membership(1, "D1", 1, d(1, 1), 0);
        // Ending the open D1 is an update and the new D2 an insert, so this trigger makes exactly
        // the first step fail.
        f->exec(QStringLiteral("create trigger NoDelete before update on RozdeleniOsob "
                               "begin select raise(abort, 'zamceno'); end"));
        auto master = relationMaster(*f, 1);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        std::unique_ptr<TRozdeleniOsobyBrowser> b(
            TAbstractBrowser::Create<TRozdeleniOsobyBrowser>(nullptr, ccf.get(), QString(), &extra));
        b->mainDataSet()->Open();
        std::unique_ptr<TRozdeleniOsobyFormular> form(
            TAbstractBrowserForm::Create<TRozdeleniOsobyFormular>(b.get(), ccf.get(), b->mainDataSet()));
        QString posted = QStringLiteral("not run");
        f->dialogs->answerDialog([&](QDialog* dialog) {
            dialog->show();
            TCustomADODataSet* ds = form->mainDataSet();
            ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(1);
            ds->FieldByName(QStringLiteral("Rozdeleni")).setAsString(QStringLiteral("D2"));
            ds->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(Today);
            posted = errorOf([&] { form->postCurrentRecord(); });
            // The post failed and left the new record pending. It is dropped here so that the
            // dialog can close without trying to save it again.
            form->cancelCurrentRecord();
            dialog->hide();
            return int(mrCancel);
        });
        form->showBrowserForm(bfNewRecord);
        QCOMPARE(f->rows(1), QStringList { "D1:1:2026-01-01|-" });
        const QStringList texts = f->messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Chyba při vkládání osoby do rozdělení.\nChyba Příkaz nad tabulkou RozdeleniOsob se nezdařil.\nzamceno")),
            qPrintable(texts[0]));
        QCOMPARE(f->dbLogSources(), QStringList { "RozdeleniUtils" });
    }

    // An existing membership opened in the record form: only its dates
    // change, under the type's rules.
    void recordFormEdit()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        f->membership(2, "E1", 1, d(1, 1), d(3, 31));
        f->membership(2, "E2", 1, d(4, 1), 0);
        auto master = relationMaster(*f, 1);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        std::unique_ptr<TRozdeleniOsobyBrowser> b(
            TAbstractBrowser::Create<TRozdeleniOsobyBrowser>(nullptr, ccf.get(), QString(), &extra));
        b->mainDataSet()->Open();
        // The form edits the browser's current record, so the right row has to be located before
        // the form is built.
        QVERIFY(b->mainDataSet()->Locate(QStringLiteral("Rozdeleni"), QStringLiteral("E1")));
        std::unique_ptr<TRozdeleniOsobyFormular> form(
            TAbstractBrowserForm::Create<TRozdeleniOsobyFormular>(b.get(), ccf.get(), b->mainDataSet()));
        QStringList steps;
        f->dialogs->answerDialog([&](QDialog* dialog) {
            dialog->show();
            TCustomADODataSet* ds = form->mainDataSet();
            ds->Edit();
            // The type can't be changed on an existing membership, so its box must be disabled,
            // which gives the "0" in the expected steps.
            steps << QString::number(form->DBLCB_TypRozdeleni->isEnabled());
            ds->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(d(4, 15));
            steps << errorOf([&] { form->postCurrentRecord(); });
            steps << QString::number(ds->State() == dsEdit);
            // No second Edit() is needed, as the refused post left the record in edit mode. An end
            // of 15 March leaves a gap before E2 starts on 1 April, which type 2 allows.
            ds->FieldByName(QStringLiteral("PlatnostDo")).setAsDateTime(d(3, 15));
            steps << errorOf([&] { form->postCurrentRecord(); });
            dialog->hide();
            return int(mrOk);
        });
        form->showBrowserForm(bfEditRecord);
        QCOMPARE(steps,
            (QStringList {
                "0", "Nejsou splněna pravidla nastavená pro daný typ rozdělení:\r\nDuplicita záznamů. ", "1", "" }));
        QCOMPARE(f->rows(2), (QStringList { "E1:1:2026-01-01|2026-03-15", "E2:1:2026-04-01|-" }));
    }

    void recordFormFirstByEntryDate()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        auto master = relationMaster(*f, 2);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        std::unique_ptr<TRozdeleniOsobyBrowser> b(
            TAbstractBrowser::Create<TRozdeleniOsobyBrowser>(nullptr, ccf.get(), QString(), &extra));
        b->mainDataSet()->Open();
        TGConfigurationContainer* node = NeedChildContainer(ccf.get(), QStringLiteral("TRozdeleniOsobyFormular"));
        // Stored before the form is created, so the test can check that the form reads the option:
        // the box must come up unticked.
        recordFormSettings(f)->currentSetBooleanDefault(QStringLiteral("PokracovatVPoslednim"), false, true);
        std::unique_ptr<TRozdeleniOsobyFormular> form(
            TAbstractBrowserForm::Create<TRozdeleniOsobyFormular>(b.get(), node, b->mainDataSet()));
        // Stands until the dialog callback has run. An empty string means a post without error, so
        // starting with one would hide a dialog that never opened.
        QString posted = QStringLiteral("not run");
        bool pokracovat = true;
        f->dialogs->answerDialog([&](QDialog* dialog) {
            dialog->show();
            pokracovat = form->CB_PokracovatVPoslednim->isChecked();
            TCustomADODataSet* ds = form->mainDataSet();
            ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setAsInteger(3);
            ds->FieldByName(QStringLiteral("Rozdeleni")).setAsString(QStringLiteral("G1"));
            ds->FieldByName(QStringLiteral("PlatnostOd")).setAsDateTime(Today);
            posted = errorOf([&] { form->postCurrentRecord(); });
            dialog->hide();
            return int(mrOk);
        });
        form->showBrowserForm(bfNewRecord);
        QVERIFY(!pokracovat);
        QCOMPARE(posted, QString());
        // Today was entered as the start, but the relation has no membership of type 3 yet. Its
        // first one therefore starts on the entry date, 1 January 2020.
        QCOMPARE(f->rows(3), QStringList { "G1:2:2020-01-01|-" });
    }

    void datesDialog()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        // With nothing stored the options are: start today without a time, no end, continue in the
        // last record, and first record by entry date.
        TRozdeleniDatumyVolby v = TForm_RozdeleniDatumy::NactiVolby();
        QCOMPARE(v.platnostOd, Today);
        QCOMPARE(v.platnostDo, 0.0);
        QVERIFY(!v.sKoncem && v.pokracovatVZaznamu && v.prvniDleNastupu);
        f->dialogs->answerDialog([](QDialog* dialog) {
            auto* dates = static_cast<TForm_RozdeleniDatumy*>(dialog);
            if (dates->DTP_PlatnostDo->isEnabled() || !dates->CB_PokracovatVZaznamu->isChecked())
                return int(mrAbort);
            dates->DTP_PlatnostOd->setDate(QDate(2026, 7, 1));
            dates->CB_PlatnostDo->click();
            // Returning mrAbort from the callback makes Execute() report failure, so a control in
            // the wrong state fails the check outside the dialog.
            if (!dates->DTP_PlatnostDo->isEnabled())
                return int(mrAbort);
            dates->DTP_PlatnostDo->setDate(QDate(2026, 7, 31));
            dates->CB_PokracovatVZaznamu->click();
            dates->B_OK->click();
            return dates->result();
        });
        QVERIFY(TForm_RozdeleniDatumy::Execute(nullptr));
        v = TForm_RozdeleniDatumy::NactiVolby();
        QCOMPARE(v.platnostOd, d(7, 1));
        QCOMPARE(v.platnostDo, d(7, 31));
        QVERIFY(v.sKoncem && !v.pokracovatVZaznamu && v.prvniDleNastupu);
        // Without an end the stored end is 0; Storno stores no dates.
        f->dialogs->answerDialog([](QDialog* dialog) {
            auto* dates = static_cast<TForm_RozdeleniDatumy*>(dialog);
            // The box comes up ticked from the options saved last time, so this click removes the
            // end date.
            dates->CB_PlatnostDo->click();
            dates->B_OK->click();
            return dates->result();
        });
        QVERIFY(TForm_RozdeleniDatumy::Execute(nullptr));
        QCOMPARE(TForm_RozdeleniDatumy::NactiVolby().platnostDo, 0.0);
        f->dialogs->answerDialog([](QDialog* dialog) {
            auto* dates = static_cast<TForm_RozdeleniDatumy*>(dialog);
            // Changes the date and then leaves with Storno, to show that the value is discarded:
            // the stored start is still 1 July 2026.
            dates->DTP_PlatnostOd->setDate(QDate(2027, 1, 1));
            dates->B_Storno->click();
            return dates->result();
        });
        QVERIFY(!TForm_RozdeleniDatumy::Execute(nullptr));
        QCOMPARE(TForm_RozdeleniDatumy::NactiVolby().platnostOd, d(7, 1));
    }

    void registeredForTheRecordForms()
    {
        Fixture* f = fixture();
        QVERIFY(f);
        TFrameClassRegistry registry;
        registerPersonsClasses(registry);
        auto master = relationMaster(*f, 1);
        TBrowserExtraData extra;
        extra.dataSource = &master->source;
        // The factory is looked up by class name, as the record forms do it, and returns a plain
        // pointer that the test has to own. The casts below check what kind of window each name
        // gives.
        std::unique_ptr<TAbstractNonModalForm> browser(registry.nonModalFormFactory(
            QStringLiteral("TRozdeleniOsobyBrowser"))(nullptr, ccf.get(), QString(), &extra));
        QVERIFY(qobject_cast<TAbstractNestedBrowser*>(browser.get()));
        std::unique_ptr<TAbstractNonModalForm> person(registry.nonModalFormFactory(
            QStringLiteral("TSForm_RozdeleniOsoby"))(nullptr, ccf.get(), QString(), &extra));
        auto* shift = qobject_cast<TAbstractShiftForm*>(person.get());
        QVERIFY(shift);
        QCOMPARE(shift->MasterDataSource, &master->source);
        // QObject::setProperty() returns true only for a property declared in the class. A
        // misspelt name would create a dynamic property, return false and leave the division type
        // unchanged.
        QVERIFY(person->setProperty("TypRozdeleni", 2));
        QCOMPARE(static_cast<TSForm_RozdeleniOsoby*>(shift)->TypRozdeleni, 2);
        auto division = divisionMaster(*f, 1, QStringLiteral("D1"));
        extra.dataSource = &division->source;
        std::unique_ptr<TAbstractNonModalForm> members(registry.nonModalFormFactory(
            QStringLiteral("TSForm_ClenoveRozdeleni"))(nullptr, ccf.get(), QString(), &extra));
        QVERIFY(qobject_cast<TSForm_ClenoveRozdeleni*>(members.get()));
        QCOMPARE(members->windowTitle(), QStringLiteral("Členové rozdělení"));
    }
};

// Supplies main() with the application object that the windows need. The .moc file has to be
// included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestMemberships)
#include "tst_memberships.moc"
