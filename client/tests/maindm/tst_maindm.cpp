/*
 * Tests the client's main data module over a real database, while the clock, the period, the row
 * rights, the terminal driver and the dialog boxes are replaced. The fixture installs the
 * replacements, and its open() creates a test database, writes the connection into the
 * configuration and creates the module on it. Cases then add rows through the test database's own
 * connection and compare what the module returns. The fakes write into logs shared with the
 * fixture, so their calls can still be checked after the module has released them. The look-ups
 * and SQL conditions run on SQLite and Firebird, the other cases on SQLite alone.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/core/GlobalSettingsReader.h"
#include "client/core/TerminalDriverBinding.h"
#include "client/F_TerminalCommunication.h"
#include "client/RefektaDBStructure.h"
#include "client/mainDM.h"
#include "database/DBPlatform.h"
#include "database/DBPublicVariables.h"
#include "database/DBSecurityLogin.h"
#include "database/DBStructureFile.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/Format.h"
#include "foundation/ui/AgentExecutor.h"
#include "frame/AdministrationInterface.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QBuffer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace refektatest;

namespace {

// A now in the middle of a day leaves room for rows that lie before and after it on the same date.
const QDateTime TestNow(QDate(2026, 3, 4), QTime(12, 0, 0));

// The period a test sets, with its calls counted.
struct PeriodLog {
    // The connection handed over last. The SQL constants below are built with it, so
    // setConnection() has to come before firstDaySQLConst() and lastDaySQLConst().
    TADOConnection* connection = nullptr;
    int connections = 0;
    int defaultLoads = 0;
    // The range against which the access-group and division conditions are measured: 1 to 31 March
    // 2026, with both days included.
    TDateTime first = EncodeDate(2026, 3, 1);
    TDateTime last = EncodeDate(2026, 3, 31);
};

// Holds no state of its own. The receiver of the factory's pointer owns the fake, while the log is
// shared with the fixture and outlives it.
class FakePeriod : public IRefektaPeriod {
public:
    explicit FakePeriod(std::shared_ptr<PeriodLog> log) : m_log(std::move(log)) {}
    void setConnection(TADOConnection* c) override
    {
        m_log->connection = c;
        ++m_log->connections;
    }
    // Only counts the call; the days stay as the log has them, so a reload cannot move the period
    // during a case.
    void loadCurrentUserDefaultPeriod() override { ++m_log->defaultLoads; }
    bool loaded() const override { return true; }
    TDateTime firstDay() const override { return m_log->first; }
    TDateTime lastDay() const override { return m_log->last; }
    QString description() const override { return QStringLiteral("březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override {}
    // The connection decides how a date is spelled in SQL, which lets one fake serve both engines.
    QString firstDaySQLConst() const override { return DB_DateToSQLConst(*m_log->connection, false, m_log->first); }
    QString lastDaySQLConst() const override { return DB_DateToSQLConst(*m_log->connection, false, m_log->last); }
    bool selectPeriod(bool) override { return false; }

private:
    std::shared_ptr<PeriodLog> m_log;
};

// The user's row restriction of the access groups is what the test says.
class FakeSecurity : public TSecurity {
public:
    using TSecurity::TSecurity;
    // An SQL condition on the access-group table, where an empty text means no restriction. It is
    // read at each call, so a case may change it while the module is open.
    QString accessGroups;
    QString getTableRestrictionFilter(const QString& tableName) const override
    {
        // Other tables stay unrestricted, so that only this one filter can influence a result.
        return tableName == QLatin1String("PristupovaSkupinaOsob") ? accessGroups : QString();
    }
};

// The real module with its security class exchanged. The unchecked cast in fakeSecurity() holds
// because getSecurityClass() makes the module create a FakeSecurity.
class TestModule : public TMainDataModule {
public:
    TSecurityClass getSecurityClass() override { return SecurityClassOf<FakeSecurity>(); }
    FakeSecurity& fakeSecurity() { return static_cast<FakeSecurity&>(*security); }
};

// A driver that records its calls.
struct DriverLog {
    // One text per call with its arguments, in the order of the calls, so that a case compares the
    // whole course at once.
    QStringList calls;
    QString keyID;
    QByteArray templateBytes;
    // Makes a reading throw after its call has been logged, so the log still shows how far the
    // module came.
    bool readRaises = false;
};

// Construction and destruction are logged as bind and free, which lets a case see that the module
// releases its driver, even after an exception.
class FakeDriver : public ITerminalDriverBinding {
public:
    FakeDriver(std::shared_ptr<DriverLog> log, const QString& name) : m_log(std::move(log))
    {
        m_log->calls << QStringLiteral("bind %1").arg(name);
    }
    ~FakeDriver() override { m_log->calls << QStringLiteral("free"); }
    // Adding 100 makes the converted kind differ from the stored one: a stored 3 has to arrive at
    // registerTerminal() as 103, so passing on the raw value would be noticed.
    int getKindOfTerminalFromDBValue(int kodUrceni) override { return kodUrceni + 100; }
    int registerTerminal(const QString& code, int kind, const QString& parameters, int daysAhead) override
    {
        m_log->calls << QStringLiteral("register %1 %2 %3 %4").arg(code).arg(kind).arg(parameters).arg(daysAhead);
        // A fixed handle. The later calls log the handle they receive, so a 7 there shows that
        // this result was passed on.
        return 7;
    }
    void unRegisterTerminal(int handle) override { m_log->calls << QStringLiteral("unregister %1").arg(handle); }
    void beginCommunication(int handle, int reason, const QString& connectionString) override
    {
        // The string differs from one test database to the next, so only its emptiness is logged:
        // 0 means that a connection string was given.
        m_log->calls << QStringLiteral("begin %1 %2 %3").arg(handle).arg(reason).arg(connectionString.isEmpty());
    }
    void endCommunication(int handle) override { m_log->calls << QStringLiteral("end %1").arg(handle); }
    QString readCurrentKeyID(int handle, int timeoutMS, bool showSplash) override
    {
        m_log->calls << QStringLiteral("read %1 %2 %3").arg(handle).arg(timeoutMS).arg(showSplash);
        if (m_log->readRaises)
            throw TTerminalDriverInterfaceException(QStringLiteral("čtečka neodpovídá"));
        return m_log->keyID;
    }
    QByteArray readCurrentTemplate(int handle) override
    {
        m_log->calls << QStringLiteral("template %1").arg(handle);
        return m_log->templateBytes;
    }

private:
    std::shared_ptr<DriverLog> m_log;
};

// The module's parameters for SQLite take a file path, while the test database offers a connection
// string; this takes the path out of it.
QString sqlitePath(const QString& connectionString)
{
    return ConnectionStringValue(connectionString, QStringLiteral("Data Source"));
}

// The data-module fixture's program folder, boxes and seams, with the
// client's application ID, a fake period and driver, a fixed now, and the
// module's database.
class Fixture : public dmtest::Fixture {
public:
    // Installs the process-wide hooks before a module exists. Both logs are already there,
    // although they are declared at the end of the class, because member initialisers run before
    // the constructor's body. The factories keep shared pointers to them and can make a fake at a
    // later time.
    Fixture()
    {
        SetClock([] { return TestNow; });
        TAbstractDataModule::setApplicationID(TMainDataModule::ApplicationID);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        SetRefektaPeriodFactory([log = periodLog](const QString&, const QString&) {
            return std::make_unique<FakePeriod>(log);
        });
        SetTerminalDriverBindingFactory([log = driverLog](const QString& name) {
            return std::make_unique<FakeDriver>(log, name);
        });
    }
    // The module goes first, while the clock, the factories and the program type are still there
    // for its teardown. The database follows with the other members after this body, so it
    // outlives the module's connection.
    ~Fixture()
    {
        module.reset();
        // Set by a single case and not by the constructor. The runner is static, so without this
        // it would keep references to local variables of a finished case.
        TMainDataModule::SetAgentRunner(nullptr);
        SetTerminalDriverBindingFactory(nullptr);
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        SetClock(nullptr);
    }

    // The module over a fresh database of the engine; null (skipped) when
    // the engine is absent.
    TestModule* open(Engine engine)
    {
        db = std::make_unique<TRefektaTestDatabase>(engine);
        // On the server only the tables the module reads are made: a whole
        // canteen database takes the server several seconds.
        const TGContainerPtr structure = engine == Engine::Firebird ? moduleTables() : nullptr;
        // When the engine is absent the case is already marked as skipped here, and the caller has
        // nothing to do but return.
        if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
            return nullptr;
        // The connection goes into the Database branch of the main configuration, from which the
        // module takes it. This must therefore be done before Create().
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The container is shared, so its context is set back to the root; later look-ups by name
        // would otherwise start in the Database branch.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        // The two kinds of connection are described differently: type 0 goes with a file path,
        // type 3 with a complete connection string.
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            params->SetMDBDatabasePath(sqlitePath(db->connectionString()));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        module = TAbstractDataModule::Create<TestModule>();
        // The module is returned even when it is not connected; the printed box texts help to find
        // the reason when the checks of the case then fail.
        if (!module->Connection->Connected())
            qWarning() << messageTexts();
        return module.get();
    }
    // A connection apart from the module's own, so rows written through it do not pass through the
    // code under test. It needs an earlier open().
    TADOConnection& data() { return *db->connection(); }

    // Works by exclusion: the tables not listed in kept are gathered and dropped from the full
    // structure. A table that a case needs on Firebird or in the first-start case must be added to
    // the list. The full structure's version time stamp is handed on to the reduced one.
    static TGContainerPtr moduleTables()
    {
        const QStringList kept { "Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "PristupovaSkupinaOsob",
            "PrirazeniOsobDoPristSkup", "Rozdeleni", "RozdeleniOsob", "HierarchieRozdeleni", "Terminal" };
        const TGContainerPtr all = structureSource();
        const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
        QStringList dropped;
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            if (!kept.contains(tables->currentNames(i)))
                dropped << tables->currentNames(i);
        return structureWithout(dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
    }

    // Values are bound and not written into the statement, so a code such as K'4 needs no quoting.
    // Columns and values must agree in number and order; two columns give VALUES (?, ?).
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        data().Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    // "RC/OsobniCislo" of the working relations the condition keeps.
    QStringList employments(const QString& condition)
    {
        // Runs a condition that the module has built, so that condition has to use the alias P. An
        // empty one means no WHERE at all. The ordering makes the list comparable with a fixed
        // expectation, and trimmed() removes the blanks with which a fixed-width column may be
        // filled up.
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.SQL().Add(QStringLiteral("SELECT P.RC, P.OsobniCislo FROM PracovniPomer P"));
        if (!condition.isEmpty())
            q.SQL().Add(QStringLiteral("WHERE ") + condition);
        q.SQL().Add(QStringLiteral("ORDER BY P.RC, P.OsobniCislo"));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.FieldByName(QStringLiteral("RC")).AsString().trimmed() + QLatin1Char('/')
                    + q.FieldByName(QStringLiteral("OsobniCislo")).AsString().trimmed();
        q.Close();
        return rows;
    }
    std::shared_ptr<PeriodLog> periodLog = std::make_shared<PeriodLog>();
    std::shared_ptr<DriverLog> driverLog = std::make_shared<DriverLog>();
    std::unique_ptr<TRefektaTestDatabase> db;
    std::unique_ptr<TestModule> module;
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Three persons: 1 with the employments 100 (2020) and 101 (February 2026),
// 2 with 200, 3 with 300.
void seedPersons(Fixture& f)
{
    for (const char* rc : { "1", "2", "3" })
        f.insert(QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QString::fromLatin1(rc), QStringLiteral("Novák") });
    // Person 1 has two employments and neither has an end date, so a result must tell employments
    // apart and not only persons. The last number of each row is its ID.
    const QList<std::tuple<QString, QString, QDate, int>> employments {
        { "1", "100", QDate(2020, 1, 1), 1 },
        { "1", "101", QDate(2026, 2, 1), 2 },
        { "2", "200", QDate(2021, 1, 1), 3 },
        { "3", "300", QDate(2022, 1, 1), 4 },
    };
    for (const auto& [rc, oc, day, id] : employments)
        f.insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" }, { rc, oc, day, id });
}

// Without a returned value the column stays null and the card counts as still held. The start must
// repeat the start date of the employment, which is named by person, personal number and start
// together.
void addAssignment(Fixture& f, const QString& rc, const QString& oc, const QDate& start, const QString& card,
    const QDateTime& assigned, const QVariant& returned = {})
{
    f.insert(QStringLiteral("PrirazeniKarty"),
        { "RC", "OsobniCislo", "DatumNastupu", "KodKarty", "DatumPrideleni", "DatumVraceni", "Primarni" },
        { rc, oc, start, card, assigned, returned, 0 });
}

// The two codes are separate keys for the look-up, which searches one or the other. An empty
// QVariant leaves the second one null.
void addCard(Fixture& f, const QString& code, const QVariant& code2, int id)
{
    f.insert(QStringLiteral("Karta"), { "Kod", "Kod2", "ID", "OznaceniMedia" }, { code, code2, id, code });
}

} // namespace

class TestMainDM : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The template of the SQLite databases is made once, before any case
        // sets its program folder.
        TRefektaTestDatabase db(Engine::SQLite);
        QString why;
        QVERIFY2(db.create(why), qPrintable(why));
    }

    // ---- what depends on the engine: look-up and conditions, on each engine

    void lookupAndConditions_data()
    {
        // A data column needs a type known to Qt's meta-type system, so the engine travels as an
        // int.
        QTest::addColumn<int>("engine");
        QTest::newRow("SQLite") << int(Engine::SQLite);
        QTest::newRow("Firebird") << int(Engine::Firebird);
    }
    // Four groups of checks share one seeded database, so the server has to make it only once.
    // Rows of one group stay visible to the next, which matters when a row is added.
    void lookupAndConditions()
    {
        QFETCH(int, engine);
        Fixture f;
        TestModule* m = f.open(Engine(engine));
        if (!m)
            return;
        QVERIFY(m->Connection->Connected());
        seedPersons(f);

        // ---- the medium look-up; now is 4 March 2026 12:00
        addCard(f, "K1", "X1", 1);
        addCard(f, "K2", "X2", 2);
        addCard(f, "K3", QVariant(), 3);
        // The apostrophes in both codes would break a statement that takes the key as plain text
        // between quotes.
        addCard(f, "K'4", "X'4", 4);
        addCard(f, "K5", QVariant(), 5);
        // Returned today, before now: still the holder's today.
        addAssignment(f, "1", "100", QDate(2020, 1, 1), "K1", at(2026, 1, 1, 8), at(2026, 3, 4, 10));
        // Assigned later today than now: not yet.
        addAssignment(f, "2", "200", QDate(2021, 1, 1), "K2", at(2026, 3, 4, 13));
        // Two valid assignments: the earlier one wins.
        addAssignment(f, "3", "300", QDate(2022, 1, 1), "K3", at(2025, 5, 1));
        // Inserted after the other assignment of K3 but dated a year earlier, so the right answer
        // cannot come from the order of the rows.
        addAssignment(f, "2", "200", QDate(2021, 1, 1), "K3", at(2024, 1, 1));
        addAssignment(f, "1", "101", QDate(2026, 2, 1), "K'4", at(2026, 2, 1));
        // Returned yesterday.
        addAssignment(f, "3", "300", QDate(2022, 1, 1), "K5", at(2025, 1, 1), at(2026, 3, 3, 23, 59));
        // Returns are judged by the day and assignments by the time: at 12:00, K1 returned at
        // 10:00 still finds its holder, while K2 assigned for 13:00 finds nobody. The flag picks
        // the code to search, so X1 is found only with true and K1 only with false. An empty key
        // finds nothing.
        const struct {
            const char* key;
            bool kod2;
            const char* expected; // "RC/OsobniCislo/start" or "" for none
        } lookups[] = {
            { "K1", false, "1/100/2020-01-01" },
            { "K2", false, "" },
            { "K3", false, "2/200/2021-01-01" },
            { "K'4", false, "1/101/2026-02-01" },
            { "K5", false, "" },
            { "X1", false, "" },
            { "X1", true, "1/100/2020-01-01" },
            { "K1", true, "" },
            { "X'4", true, "1/101/2026-02-01" },
            { "", false, "" },
        };
        for (const auto& l : lookups) {
            // Start values that no row holds: after a miss they must be empty, which shows that
            // the look-up clears its results and does not merely leave them alone.
            QString rc = QStringLiteral("x"), oc = QStringLiteral("x");
            TDateTime start = 1;
            const bool found = m->findWorkingRelationAccordingToIDMedium(
                QString::fromUtf8(l.key), rc, oc, start, l.kod2);
            const QString got = found
                ? QStringLiteral("%1/%2/%3").arg(rc, oc, DateOf(start).toString(QStringLiteral("yyyy-MM-dd")))
                : QString();
            QVERIFY2(got == QString::fromUtf8(l.expected), qPrintable(QStringLiteral("%1 %2: %3").arg(
                QString::fromUtf8(l.key)).arg(l.kod2).arg(got)));
            if (!found)
                QVERIFY(rc.isEmpty() && oc.isEmpty() && start == 0);
        }

        // ---- the access-group condition; the period is March 2026
        for (const char* group : { "A", "B" })
            f.insert(QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { QString::fromLatin1(group), "" });
        // A null end stands for a membership without an end.
        const auto member = [&](const char* group, const char* rc, const char* oc, QDate start, QDate from,
                                const QVariant& to) {
            f.insert(QStringLiteral("PrirazeniOsobDoPristSkup"),
                { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
                { QString::fromLatin1(group), QString::fromLatin1(rc), QString::fromLatin1(oc), start, from, to });
        };
        member("A", "1", "100", QDate(2020, 1, 1), QDate(2026, 1, 1), QVariant()); // open end
        member("A", "2", "200", QDate(2021, 1, 1), QDate(2025, 1, 1), QDate(2026, 3, 1)); // ends on the first day
        member("A", "3", "300", QDate(2022, 1, 1), QDate(2025, 1, 1), QDate(2026, 2, 28)); // ended before
        member("B", "3", "300", QDate(2022, 1, 1), QDate(2025, 1, 1), QVariant()); // a group not allowed
        member("A", "1", "101", QDate(2026, 2, 1), QDate(2026, 4, 1), QVariant()); // begins after the period
        // Without a restriction the result is no condition at all, and employments() would then
        // leave out its WHERE.
        QCOMPARE(m->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("P"), false), QString());
        m->fakeSecurity().accessGroups = QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'");
        // Measured against 1 to 31 March with group A allowed: 1/100 is open, and 2/200 ends on 1
        // March and still counts. 3/300 ended in A on 28 February, and its open membership in B
        // does not help. 1/101 begins only on 1 April.
        QCOMPARE(f.employments(m->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("P"), false)),
            (QStringList { "1/100", "2/200" }));
        // With true the condition goes by the person: 1/101 is now included because person 1 is a
        // member through 1/100.
        QCOMPARE(f.employments(m->FiltrPodlePravaNaPristupoveSkupiny(QStringLiteral("P"), true)),
            (QStringList { "1/100", "1/101", "2/200" }));
        m->fakeSecurity().accessGroups.clear();

        // ---- the division condition: ROOT over D'1 and D2 (type 1)
        const auto link = [&](const char* up, const char* down) {
            f.insert(QStringLiteral("HierarchieRozdeleni"), { "TypNadrazene", "KodNadrazene", "TypPodrizene", "KodPodrizene" },
                { 1, QString::fromUtf8(up), 1, QString::fromUtf8(down) });
        };
        // Each division also gets a row that leads to itself, so that a search over the hierarchy
        // below ROOT includes ROOT as well as D'1 and D2.
        for (const char* d : { "ROOT", "D'1", "D2" })
            link(d, d);
        link("ROOT", "D'1");
        link("ROOT", "D2");
        const auto membership = [&](const char* division, const char* rc, const char* oc, QDate start, QDate from,
                                    const QVariant& to) {
            // The division type is fixed to 1, so a question for type 2 must come back empty
            // although a division D2 exists.
            f.insert(QStringLiteral("RozdeleniOsob"),
                { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
                { 1, QString::fromUtf8(division), QString::fromLatin1(rc), QString::fromLatin1(oc), start, from, to });
        };
        membership("D'1", "1", "100", QDate(2020, 1, 1), QDate(2026, 1, 1), QVariant());
        // Ends on 5 March; the questions for the 5th and the 6th below show that the last day
        // still belongs to the membership.
        membership("D'1", "1", "101", QDate(2026, 2, 1), QDate(2026, 3, 1), QDate(2026, 3, 5));
        // Lies within March but covers neither the 5th nor the 6th, so it is found for the whole
        // period and not for those days.
        membership("D2", "2", "200", QDate(2021, 1, 1), QDate(2026, 3, 10), QDate(2026, 3, 20));
        // Over before the period begins, so only the question for 15 February, its last day, finds
        // it.
        membership("ROOT", "3", "300", QDate(2022, 1, 1), QDate(2025, 1, 1), QDate(2026, 2, 15));
        // With period set, an overlap with March is enough; otherwise the membership must cover
        // the day. ROOT with subordinates gives 1/100 and 1/101 on 5 March, and only 1/100 on the
        // 6th, when 101 has ended. For D'1 on that same 6th, onlyRC brings 1/101 back, because
        // person 1 is still a member through 1/100.
        const struct {
            int type;
            const char* code;
            bool period;
            QDate day;
            bool subordinates;
            bool onlyRC;
            QStringList expected;
        } divisions[] = {
            { 1, "D'1", true, QDate(), false, false, { "1/100", "1/101" } },
            { 1, "ROOT", true, QDate(), true, false, { "1/100", "1/101", "2/200" } },
            { 1, "ROOT", true, QDate(), false, false, {} },
            { 1, "ROOT", false, QDate(2026, 3, 5), true, false, { "1/100", "1/101" } },
            { 1, "ROOT", false, QDate(2026, 3, 6), true, false, { "1/100" } },
            { 1, "ROOT", false, QDate(2026, 2, 15), true, false, { "1/100", "3/300" } },
            { 1, "D'1", false, QDate(2026, 3, 6), false, true, { "1/100", "1/101" } },
            { 1, "D2", true, QDate(), false, true, { "2/200" } },
            { 2, "D2", true, QDate(), false, false, {} },
            { 1, "", true, QDate(), false, false, {} },
        };
        for (const auto& d : divisions) {
            // An invalid date is passed as 0; the table has it only in rows with period set. The
            // alias must be the one employments() gives its table.
            const QString condition = m->FiltrPodleRozdeleni(d.type, QString::fromUtf8(d.code), d.period,
                d.day.isValid() ? EncodeDateTime(d.day) : 0, d.subordinates, QStringLiteral("P"), d.onlyRC);
            // On failure the message is the generated condition, which shows more than the
            // differing lists would.
            QVERIFY2(f.employments(condition) == d.expected, qPrintable(condition));
        }

        // ---- the personal number at a day
        QCOMPARE(m->VratOsobniCisloZamestnance(QStringLiteral("1"), EncodeDate(2026, 3, 4)), QStringLiteral("101"));
        // Employment 101 begins on this day while 100 has no end, so both are open and the later
        // start wins. One day earlier the answer is 100, and a day before both starts gives an
        // empty text.
        QCOMPARE(m->VratOsobniCisloZamestnance(QStringLiteral("1"), EncodeDate(2026, 2, 1)), QStringLiteral("101"));
        QCOMPARE(m->VratOsobniCisloZamestnance(QStringLiteral("1"), EncodeDate(2026, 1, 31)), QStringLiteral("100"));
        QCOMPARE(m->VratOsobniCisloZamestnance(QStringLiteral("1"), EncodeDate(2019, 12, 31)), QString());
        // The whole text has to be taken as one person's key; read as part of the statement it
        // would match other rows.
        QCOMPARE(m->VratOsobniCisloZamestnance(QStringLiteral("1' OR '1' = '1"), EncodeDate(2026, 3, 4)), QString());
    }

    // ---- the module on SQLite

    void connectReloadsPeriodAndSettings()
    {
        Fixture f;
        // Prepared here but stored only after the module has connected, so that T7 cannot have
        // come in with the first login.
        TGContainerPtr global = TGConfigurationContainer::Create();
        global->currentSetString(QStringLiteral("kodTerminaluProNacitaniKoduIDMedia"), QStringLiteral("T7"), true);
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m && m->Connection->Connected());
        QCOMPARE(MainDM(), m);
        // The canteen's upgrade steps join every restructuring.
        QVERIFY(dynamic_cast<TRefektaDBStructure*>(m->structure.get()));
        // One load, made by the connection during the module's creation.
        QCOMPARE(f.periodLog->defaultLoads, 1);
        QCOMPARE(f.periodLog->connection, m->Connection.get());
        QVERIFY(m->settings->FUserSettingsCCF);
        // A new login reloads the period and the global settings.
        TDBPublicBlobVariables::DBStoreCCF(
            &f.data(), TMainDataModule::ApplicationID, QStringLiteral("GlobalApplicationSettings"), global.get(), QString());
        // The settings were written past the module, through the other connection, so T7 can only
        // reach its copy if the new login reads them again.
        QCOMPARE(m->connectToDatabase(true, false), 2);
        QCOMPARE(f.periodLog->defaultLoads, 2);
        QCOMPARE(m->settings->FGlobalSettingsCCF->currentGetStringDefault(
                     QStringLiteral("kodTerminaluProNacitaniKoduIDMedia"), QString()),
            QStringLiteral("T7"));

        // The six rights, in order.
        QStringList rights;
        // Name and title are joined so that one list checks both. The client's rights come after
        // those already in the list, which is why only the last six are compared.
        for (const auto& r : m->security->customRightList)
            rights << r->name + QLatin1Char('|') + r->title;
        QCOMPARE(rights.mid(rights.size() - 6),
            (QStringList { "TS_REFEKTA|Objednávání - výběr refekty", "TS_PREHLED|Objednávání - přehled",
                "TS_UCET|Objednávání - účet", "TS_DOCHAZKA|Objednávání - docházka",
                "TS_OBJ_PO_UZAVERCE|Objednávání - objednání jídla po uzávěrce",
                "TS_ZRUS_PO_UZAVERCE|Objednávání - zrušení objednávky po uzávěrce" }));
    }

    // Each kind of consumer gets its own container: browser, script, report and row expressions.
    // The names are checked as texts because that is how those consumers refer to them.
    void variables()
    {
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        TGContainerPtr browser = TGConfigurationContainer::Create();
        m->addUserBrowserVariables(browser.get());
        // Without a restriction the browser gets a condition that is true for every row, so the
        // variable can stand in a WHERE clause as it is. The report's variable stays empty in the
        // same situation, as checked further down.
        QCOMPARE(browser->currentGetString(QStringLiteral("_AccessGroupRestrictionFilter")), QStringLiteral("0 = 0"));
        QCOMPARE(browser->currentGetDateTimeDefault(QStringLiteral("PocatekAktObdobi"), 0), EncodeDate(2026, 3, 1));
        QCOMPARE(browser->currentGetDateTimeDefault(QStringLiteral("KonecAktObdobi"), 0), EncodeDate(2026, 3, 31));
        QVERIFY(!browser->currentFindElement(QStringLiteral("AktualniDatum")));
        QVERIFY(!browser->currentFindElement(QStringLiteral("AktualniCas")));
        m->fakeSecurity().accessGroups = QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'");
        // The same container is filled a second time, so the new condition has to replace the
        // value already there.
        m->addUserBrowserVariables(browser.get());
        QCOMPARE(browser->currentGetString(QStringLiteral("_AccessGroupRestrictionFilter")),
            QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'"));

        TGContainerPtr script = TGConfigurationContainer::Create();
        m->addScriptVariables(script.get());
        QCOMPARE(script->currentGetString(QStringLiteral("Language")), QStringLiteral("CS"));
        QCOMPARE(script->currentGetDateTimeDefault(QStringLiteral("PocatekAktObdobi"), 0), EncodeDate(2026, 3, 1));
        QCOMPARE(script->currentGetDateTimeDefault(QStringLiteral("KonecAktObdobi"), 0), EncodeDate(2026, 3, 31));
        QCOMPARE(script->currentGetString(QStringLiteral("RIGHTS_FiltrNaPristupoveSkupiny")),
            QStringLiteral("PristupovaSkupinaOsob.Kod = 'A'"));
        QVERIFY(script->currentFindElement(QStringLiteral("IsExecutingByAgent")));
        QVERIFY(script->currentFindElement(QStringLiteral("COMPANY_NAME1")));

        m->fakeSecurity().accessGroups.clear();
        TGContainerPtr report = TGConfigurationContainer::Create();
        m->addReportVariables(report.get());
        QCOMPARE(report->currentGetString(QStringLiteral("Language")), QStringLiteral("CS"));
        QCOMPARE(report->currentGetString(QStringLiteral("RIGHTS_FiltrNaPristupoveSkupiny")), QString());
        for (const char* name : { "Rights_Osoba_Prijmeni", "Rights_Osoba_Jmeno", "Rights_Osoba_RC",
                 "Rights_PP_OsobniCislo", "Rights_PP_DatumNastupu", "Rights_PP_DatumUkonceni" }) {
            // The type is checked with the value, since a right stored as the text 1 would not be
            // the same to the reader of the variable.
            const TGConfigurationContainer* e = report->currentFindElement(QString::fromLatin1(name));
            QVERIFY2(e && e->isInteger() && e->asInteger() == 1, name);
        }
        QVERIFY(report->currentFindElement(QStringLiteral("COMPANY_LOGO_POINTER")));

        TExpressionEvaluator evaluator;
        m->addBrowserRowSettingVariables(&evaluator);
        QVERIFY(evaluator.getVariable(QStringLiteral("UserName")));
        // The current period is represented by its first day.
        QCOMPARE(evaluator.getValueOfVariable(QStringLiteral("AktualniObdobi")).toDate(), QDate(2026, 3, 1));
    }

    void installationTimestamp()
    {
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        // A new reader for each question goes to the database, so a value kept in the module's
        // settings cannot hide what is really stored.
        const auto stored = [&] {
            return TGlobalSettingsReader(&f.data(), TMainDataModule::ApplicationID).installationTimestamp();
        };
        m->setInstallationTimestamp(true);
        QCOMPARE(stored(), DateTimeFromQDateTime(TestNow));
        // Three days later the same call must leave the first value alone: the time stamp is
        // written once.
        SetClock([] { return TestNow.addDays(3); });
        m->setInstallationTimestamp(true);
        QCOMPARE(stored(), DateTimeFromQDateTime(TestNow));
        // Not loaded first: the stored one is still not overwritten by memory.
        m->setInstallationTimestamp(false);
        QCOMPARE(stored(), DateTimeFromQDateTime(TestNow));
        // Without a connection nothing happens.
        f.data().Execute(QStringLiteral("DELETE FROM SYS_BVAR"));
        // The stored row and the value in memory are both gone now, so only the closed connection
        // can keep the module from writing a new one.
        m->settings->setInstallationTimestamp(0);
        m->Connection->Close();
        m->setInstallationTimestamp(false);
        // The test's own connection is still open, and the reader throws when there is no time
        // stamp, which shows that none was written.
        QVERIFY_THROWS_EXCEPTION(Exception, stored());
    }

    void firstStartOnEmptyFile()
    {
        Fixture f;
        // The first start makes its tables from this file. The reduced structure keeps that short.
        Fixture::moduleTables()->saveToFile(StructureFileName());
        f.dialogs->answerMessage(mrYes); // the first start's question
        // Created without open(), so no connection is configured and the module has to go through
        // its first start. As a local declared after the fixture it is destroyed first, while the
        // hooks are still set.
        auto m = TAbstractDataModule::Create<TestModule>();
        QVERIFY(m->Connection->Connected());
        QVERIFY(f.messageTexts().value(0).startsWith(QStringLiteral("Toto je první start aplikace.")));
        TGlobalSettingsReader reader(m->Connection.get(), TMainDataModule::ApplicationID);
        // Nobody sets the time stamp in this case; the first start does so itself, from the
        // replaced clock.
        QCOMPARE(reader.installationTimestamp(), DateTimeFromQDateTime(TestNow));
    }

    void processingAgentArguments_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("plain") << "novak";
        // If the arguments were joined into one line and split again, the inner quote would end
        // the value too early and -ct:1 would pass for an argument of its own.
        QTest::newRow("a quote and blanks") << "Jan \"X\" -ct:1 ml.";
    }
    void processingAgentArguments()
    {
        QFETCH(QString, user);
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        m->security->userName = user;
        QString program, folder;
        QStringList arguments;
        // Takes the place of the agent's start and copies what would have been run. It writes into
        // local variables, so it has to be called before doAccountProcessing() returns, and the
        // fixture's destructor removes it.
        TMainDataModule::SetAgentRunner([&](TAgentExecutor& e) {
            program = e.AgentFileName;
            folder = e.AgentPath;
            arguments = e.AgentArguments;
        });
        m->doAccountProcessing();
        QCOMPARE(program, QStringLiteral("Refekta_Agent_Processing.exe"));
        QCOMPARE(folder, OsProgramFolder());
        QCOMPARE(arguments.size(), 4);
        // One entry of the list is one argument, however many blanks it has, so the name arrives
        // without added quotes.
        QCOMPARE(arguments.at(2), QStringLiteral("-user:") + user);
        // For a plain name the list must equal the split one-line form: novak gives 0, -alwayslog,
        // -user:novak and -ct: with the timeout. A name with a quote has no such form, so its
        // arguments are compared one by one.
        if (!user.contains(QLatin1Char('"')))
            QCOMPARE(arguments,
                SplitAgentParameters(Format(QStringLiteral("0 -alwayslog -user:\"%s\" -ct:\"%d\""),
                    { user, m->Connection->ConnectionTimeout })));
        else
            QCOMPARE(arguments.mid(0, 2), (QStringList { "0", "-alwayslog" }));
        QCOMPARE(arguments.at(3), QStringLiteral("-ct:%1").arg(m->Connection->ConnectionTimeout));
    }

    // Removes one obstacle after another in the order the module meets them: no terminal chosen,
    // no record for it, no driver, no parameters. After that a reading succeeds, one comes back
    // empty, and one fails in the driver.
    void readingTheMedium()
    {
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        // Turns a refusal into its message, so that it can be compared as text; a call that goes
        // through yields a text that none of the expected messages has.
        const auto failure = [&] {
            try {
                m->readCurrentIDMedium(5000, true);
            } catch (const Exception& e) {
                return e.Message();
            }
            return QStringLiteral("no failure");
        };
        QCOMPARE(failure(),
            QStringLiteral("V nastavení aplikace není nastaven terminál ze kterého se bude číst kód ID média!\r\n"
                           "Terminál je možno nastavit ve formuláři nastavení aplikace na záložce: Načítání ID média."));
        // The driver must not be bound as long as the settings are incomplete, so the log stays
        // empty up to the first full reading.
        QCOMPARE(f.driverLog->calls, QStringList {});
        m->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T1"));
        QCOMPARE(failure(),
            QStringLiteral("Chyba při načítání driveru a parametů terminálu s kódem: \"T1\". Záznam terminálu nelze "
                           "načíst!"));
        f.insert(QStringLiteral("Terminal"), { "Kod", "Popis", "Driver", "KodUrceni", "Parametry", "generovatMaxDnuDopredu" },
            { "T1", "Čtečka", "", 3, "COM1", 5 });
        QCOMPARE(failure(), QStringLiteral("Terminál s kódem: \"T1\" nemá nastavený driver!"));
        // Supplies the driver and takes the parameters away in one step, so that the next refusal
        // is reached.
        f.data().Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Zelt_R', Parametry = NULL"));
        QCOMPARE(failure(), QStringLiteral("Terminál s kódem: \"T1\" nemá nastavené parametry!"));
        QCOMPARE(f.driverLog->calls, QStringList {});

        f.data().Execute(QStringLiteral("UPDATE Terminal SET Parametry = 'COM1;9600'"));
        f.driverLog->keyID = QStringLiteral("K'1");
        QCOMPARE(m->readCurrentIDMedium(5000, true), QStringLiteral("K'1"));
        // The stored kind 3 arrives as 103, followed by the parameters and the 5 days from the
        // record, and the handle 7 runs through the later calls. The steps are undone in reverse:
        // the communication ends, the terminal is unregistered, and the driver is freed last.
        const QStringList sequence { "bind Zelt_R", "register T1 103 COM1;9600 5", "begin 7 16 0", "read 7 5000 1",
            "end 7", "unregister 7", "free" };
        QCOMPARE(f.driverLog->calls, sequence);

        f.driverLog->calls.clear();
        f.driverLog->keyID.clear();
        // An empty code is a normal result and not a failure.
        QCOMPARE(m->readCurrentIDMedium(2000, false), QString());
        f.driverLog->calls.clear();
        f.driverLog->readRaises = true;
        QCOMPARE(failure(), QStringLiteral("čtečka neodpovídá"));
        // The same course as after a good reading: an exception from the driver must not leave the
        // communication open, the terminal registered or the driver bound.
        QCOMPARE(f.driverLog->calls, sequence);
    }

    void terminalActionOpensTheForm()
    {
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        m->security->userName = QStringLiteral("novak");
        f.insert(QStringLiteral("Terminal"), { "Kod", "Popis", "Driver", "KodUrceni" }, { "T1", "Výdej", "Zelt_R", 4 });
        // Copied out while the form is open, so the checks need not touch it after
        // terminalsAction() has returned. The defaults of -1 and null stay visible when the form
        // was never met.
        struct {
            int action = -1, timeout = -1, count = -1;
            QString user;
            TADOConnection* connection = nullptr;
            TGConfigurationContainer* settings = nullptr;
        } seen;
        // Stands in for the user. Another dialog than the expected form is aborted and leaves seen
        // at its defaults, which the checks below then report.
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TTerminalCommunicationForm*>(d);
            if (!form)
                return int(mrAbort);
            seen = { form->actionType, form->agentConnectionTimeout, form->count(), form->userName, form->connection,
                form->ccf };
            return int(mrCancel);
        });
        m->terminalsAction(3);
        QCOMPARE(f.dialogs->dialogs, QStringList { "Generování (příprava) výdeje do výdejních terminálů" });
        QCOMPARE(seen.action, 3);
        // The single terminal inserted above.
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.user, QStringLiteral("novak"));
        QCOMPARE(seen.timeout, m->Connection->ConnectionTimeout);
        QCOMPARE(seen.connection, m->Connection.get());
        QVERIFY(seen.settings);
        // The pointers are compared, not the contents: the form must work on the user's own
        // settings, so that what it changes there is not lost in a copy.
        QCOMPARE(seen.settings, m->security->userSettingCCF->currentFindElement(QStringLiteral("TerminalCommunicationForm")));
    }

    void readingTheTemplate()
    {
        Fixture f;
        TestModule* m = f.open(Engine::SQLite);
        QVERIFY(m);
        m->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T1"));
        f.insert(QStringLiteral("Terminal"), { "Kod", "Popis", "Driver", "KodUrceni", "Parametry" },
            { "T1", "Čtečka", "Zelt_R", 1, "COM1" });
        addCard(f, "K1", QVariant(), 1);
        // Bytes already in the column show whether an empty reading leaves them alone.
        f.data().Execute(QStringLiteral("UPDATE Karta SET sablona = ?"), { QByteArray("old") });
        TADOQuery cards;
        cards.setConnection(m->Connection.get());
        cards.SQL().Add(QStringLiteral("SELECT Kod, sablona FROM Karta"));
        cards.Open();
        // The module is given only this field and has to reach the query's edit state through it,
        // so the query must stay open and on its row.
        TField& field = cards.FieldByName(QStringLiteral("sablona"));

        // The fake has no template yet. The result is then 0, the query is not switched to editing
        // and the old bytes stay.
        QCOMPARE(m->readCurrentTemplate(&field), 0);
        QCOMPARE(cards.State(), dsBrowse);
        QCOMPARE(field.AsBytes(), QByteArray("old"));
        // The stored kind 1 becomes 101, and the days ahead, not given for this terminal, arrive
        // as 0.
        QCOMPARE(f.driverLog->calls,
            (QStringList { "bind Zelt_R", "register T1 101 COM1 0", "begin 7 16 0", "template 7", "end 7",
                "unregister 7", "free" }));

        // The zero byte in the middle would cut the value to two bytes if it were handled as a C
        // string; the explicit length keeps all four here.
        f.driverLog->templateBytes = QByteArray("\x01\x02\x00\x03", 4);
        QCOMPARE(m->readCurrentTemplate(&field), 4);
        // The module fills the field and leaves the query in edit state, so the caller decides
        // whether the change is posted. Here it is dropped.
        QCOMPARE(cards.State(), dsEdit);
        QCOMPARE(field.AsBytes(), QByteArray("\x01\x02\x00\x03", 4));
        cards.Cancel();
    }
};

int main(int argc, char** argv)
{
    // Qt chooses its platform when the application object is constructed, so the variable has to
    // be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMainDM t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_maindm.moc"
